#pragma once

#include "fw_errors.h"
#include "fw_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The dataset layer on which list forms, record dialogs and data-aware editors
// are written: a cursor over rows with typed fields, the browse/edit/insert
// states, the usual before/after events, locate and bookmarks.
//
// TDataSet keeps the state machine, the cursor, the fields and the events; a
// concrete dataset supplies the rows through the protected Internal* calls.
// Rows can be read at any position without moving the cursor (ValueAt), which
// is what a Qt view needs: it asks only for the rows it shows.

class TDataSet;
class TField;

enum class TFieldType {
    Unknown,
    String,   // text cut to the field's Size when Size > 0
    Memo,     // long text, never cut
    Integer,  // 32-bit
    LargeInt, // 64-bit
    Boolean,
    Float,
    Currency, // a float shown and edited as money
    Date,
    Time,
    DateTime,
    Blob,     // QByteArray
    Graphic,  // a picture as bytes (no data supplied by object lists)
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

enum class TLocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TLocateOptions)

// What an error handler of Post, Edit or Delete decides.
enum class TDataAction { Fail, Abort, Retry };

// A field's description: what a dataset can offer before any field exists.
struct TFieldDef
{
    QString Name;
    TFieldType DataType = TFieldType::Unknown;
    int Size = 0;
    bool Required = false;
    bool ReadOnly = false;
};

// A remembered record. Datasets decide what identifies a record (a list
// position, a stable row key); Hint is the row where it was when taken.
struct TBookmark
{
    qint64 Key = -1;
    int Hint = -1;
    bool IsNull() const { return Key < 0; }
};

// One column of a dataset. Values are read from and written to the current
// record of its dataset; reading at other rows goes through TDataSet::ValueAt.
class TField
{
public:
    using TFieldNotify = std::function<void(TField *field)>;
    using TFieldValidate = std::function<void(TField *field, const QVariant &value)>;

    TDataSet *DataSet() const { return m_dataSet; }
    const QString &FieldName() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    int Index() const;
    bool IsPersistent() const { return m_persistent; }

    // Caption shown in grids; the field name when not set.
    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString &label) { m_displayLabel = label; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Required() const { return m_required; }
    void SetRequired(bool required) { m_required = required; }
    // Free number for the owner's use (object lists: a writable path field).
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // Floats: "0.00" style (digits after the point, "," anywhere for thousands
    // groups); dates and times: a Qt date format. Empty: the general form.
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool IsNumeric() const;

    // Value of the current record, in the field's own type (null when none).
    QVariant AsVariant() const;
    bool IsNull() const { return AsVariant().isNull(); }
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    QString DisplayText() const;

    // Writing needs the dataset in edit or insert state and a writable field.
    void SetAsVariant(const QVariant &value);
    void SetAsString(const QString &value) { SetAsVariant(value); }
    void SetAsInteger(int value) { SetAsVariant(value); }
    void SetAsLargeInt(qint64 value) { SetAsVariant(value); }
    void SetAsFloat(double value) { SetAsVariant(value); }
    void SetAsBoolean(bool value) { SetAsVariant(value); }
    void SetAsDateTime(TDateTime value) { SetAsVariant(QVariant::fromValue(value)); }
    void Clear() { SetAsVariant(QVariant()); }

    // A value in this field's type: the rules every write and every dataset's
    // raw values go through. Raises a clear error when the text or number does
    // not fit (an empty text gives null for every non-string type).
    QVariant Convert(const QVariant &value) const;
    // The text of a value of this field as grids show it.
    QString FormatValue(const QVariant &value) const;

    // Before a value is stored (may raise to refuse it), and after.
    TFieldValidate OnValidate;
    TFieldNotify OnChange;
    // Text typed for the field in a view: when set, it takes the text in
    // place of the field storing it, so a read-only field (a path into a
    // referenced record) can be typed into and the text turned into what it
    // names.
    using TFieldSetText = std::function<void(TField *field, const QString &text)>;
    TFieldSetText OnSetText;

private:
    friend class TDataSet;
    TField(TDataSet *dataSet, const TFieldDef &def, bool persistent);

    TDataSet *m_dataSet;
    QString m_name;
    TFieldType m_type;
    int m_size;
    bool m_required;
    bool m_readOnly;
    bool m_persistent;
    bool m_visible = true;
    int m_tag = 0;
    QString m_displayLabel;
    QString m_displayFormat;
};

// Observer of a dataset: grids and editors. While the dataset's controls are
// disabled links hear nothing; re-enabling sends one DataSetChanged.
class TDataLink
{
public:
    virtual ~TDataLink();
    TDataSet *DataSet() const { return m_dataSet; }
    // Attaches to a dataset (or detaches with null).
    void SetDataSet(TDataSet *dataSet);

    // Opened, closed, or its fields changed: everything must be read again.
    virtual void ActiveChanged() {}
    // Rows changed in a way not told otherwise: read everything again.
    virtual void DataSetChanged() {}
    // Structural changes come in pairs around the change itself.
    virtual void RowsAboutToBeInserted(int first, int count) { Q_UNUSED(first); Q_UNUSED(count); }
    virtual void RowsInserted(int first, int count) { Q_UNUSED(first); Q_UNUSED(count); }
    virtual void RowsAboutToBeRemoved(int first, int count) { Q_UNUSED(first); Q_UNUSED(count); }
    virtual void RowsRemoved(int first, int count) { Q_UNUSED(first); Q_UNUSED(count); }
    // A value of one row changed; field is null when the whole row may have.
    virtual void RecordChanged(int row, TField *field) { Q_UNUSED(row); Q_UNUSED(field); }
    // The cursor moved to another row.
    virtual void DataSetScrolled(int row) { Q_UNUSED(row); }
    // The state went between browse and edit or insert.
    virtual void EditingChanged() {}

private:
    friend class TDataSet;
    TDataSet *m_dataSet = nullptr;
};

class TDataSet
{
public:
    using TDataSetNotify = std::function<void(TDataSet *dataSet)>;
    using TDataSetError = std::function<TDataAction(TDataSet *dataSet, const Exception &error)>;

    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // --- Opening ---------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::Inactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool IsEditing() const { return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert; }

    // --- Fields ----------------------------------------------------------
    // Definitions the dataset offers (filled when it opens, or set up front
    // by datasets that are defined by hand).
    const QList<TFieldDef> &FieldDefs() const { return m_fieldDefs; }
    // A field declared before opening; it outlives Close. When any exists,
    // only declared fields are shown; otherwise one field per definition.
    TField *AddField(const QString &name, TFieldType type, int size = 0);
    // Removes every declared field (only while closed).
    void ClearFields();
    int FieldCount() const { return int(m_fields.size()); }
    TField *Field(int index) const { return m_fields.at(index).get(); }
    // By name, without regard to case; names may be dotted paths.
    TField *FindField(const QString &name) const;
    // As FindField, but a missing name is an error.
    TField *FieldByName(const QString &name) const;
    QStringList FieldNames() const;

    // --- Cursor ----------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves by distance rows; answers how many rows it actually moved.
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // 1-based number of the current record; 0 when there is none.
    int RecNo() const;
    // Moves to record n (1 .. RecordCount); other numbers do nothing.
    void SetRecNo(int recNo);
    // 0-based row of the current record, -1 when there is none.
    int CurrentRow() const { return m_row; }

    // --- Editing ---------------------------------------------------------
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit when it changed something, cancels it otherwise.
    void CheckBrowseMode();
    // Append, set the values in field order, post.
    void AppendRecord(const QVariantList &values);
    bool Modified() const { return m_modified; }
    virtual bool CanModify() const { return true; }

    // --- Searching and bookmarks -----------------------------------------
    // keyFields: names separated by ";"; keyValues: one value, or a list with
    // one value per field. Moves to the first matching row; answers whether
    // one was found.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});
    // The row of the first match from row `from`, without moving; -1 if none.
    int FindRow(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {},
                int from = 0) const;
    // Value(s) of resultFields in the first row matching the keys; null if none.
    QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;

    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark &bookmark);
    bool BookmarkValid(const TBookmark &bookmark) const;
    // Order of two bookmarks by row; null bookmarks compare equal to each other.
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const;

    // Reads the rows again from their source, keeping the current record
    // where it can.
    void Refresh();

    // --- Controls --------------------------------------------------------
    // Nested: links hear nothing until the outermost EnableControls, which
    // sends one DataSetChanged when anything happened meanwhile.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AddDataLink(TDataLink *link);
    void RemoveDataLink(TDataLink *link);

    // --- Reading without moving the cursor (views) -----------------------
    QVariant ValueAt(int row, const TField *field) const;
    QString DisplayTextAt(int row, const TField *field) const;

    // --- Events ----------------------------------------------------------
    TDataSetNotify BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotify BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotify BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotify BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotify BeforeRefresh, AfterRefresh;
    // A new record exists; defaults set here do not count as changes.
    TDataSetNotify OnNewRecord;
    TDataSetError OnPostError, OnEditError, OnDeleteError;

protected:
    // --- What a concrete dataset supplies --------------------------------
    // Fill the field definitions (AddFieldDef) and prepare the rows.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    virtual int InternalRecordCount() const = 0;
    // The raw value of a field at a row (any row below the count).
    virtual QVariant InternalGetValue(int row, const TField *field) const = 0;
    // Stores an already converted value into the row being edited.
    virtual void InternalSetValue(int row, TField *field, const QVariant &value) = 0;
    // The row where a new record goes: append asks for the end, insert for
    // the current row (datasets that can only append answer the count).
    virtual int InternalInsertPosition(bool append) const;
    virtual void InternalEdit(int row) { Q_UNUSED(row); }
    // Creates the new (empty) row at position.
    virtual void InternalInsert(int position) = 0;
    virtual void InternalPost(int row, bool inserting) = 0;
    // Undoes the edit of the row; for an insert, removes the new row.
    virtual void InternalCancel(int row, bool inserting) = 0;
    virtual void InternalDelete(int row) = 0;
    virtual void InternalRefresh() {}
    // Bookmarks: the default key is the row itself.
    virtual qint64 InternalBookmarkKey(int row) const { return row; }
    virtual int InternalBookmarkRow(const TBookmark &bookmark) const;
    // Called when the dataset opens with declared fields: check them against
    // the definitions (raise on a mismatch), mark read-only ones.
    virtual void InternalBindField(TField *field) { Q_UNUSED(field); }

    void AddFieldDef(const TFieldDef &def) { m_fieldDefs.append(def); }
    void ClearFieldDefs() { m_fieldDefs.clear(); }

    // The rows changed behind the dataset's back: clamp the cursor and tell
    // the views to read everything again.
    void DataChangedExternally();
    void CheckActive() const;

private:
    friend class TField;
    friend class TDataLink;

    void CreateFields();
    void DestroyDefaultFields();
    QVariant CurrentValue(const TField *field) const;
    void SetCurrentValue(TField *field, const QVariant &value);
    void BeginInsertAppend(bool append);
    void SetState(TDataSetState state);
    void MoveTo(int row);
    void FireNotify(const TDataSetNotify &event);
    void CheckOperation(const std::function<void()> &operation, const TDataSetError &onError);
    void CheckRequiredFields();
    QList<TField *> KeyFieldList(const QString &keyFields) const;
    bool RowMatches(int row, const QList<TField *> &fields, const QVariantList &values,
                    TLocateOptions options) const;

    template<class F>
    void Notify(F &&f)
    {
        if (m_disableCount > 0) {
            m_pendingChange = true;
            return;
        }
        const auto links = m_links;
        for (TDataLink *link : links)
            f(link);
    }

    TDataSetState m_state = TDataSetState::Inactive;
    QList<TFieldDef> m_fieldDefs;
    std::vector<std::unique_ptr<TField>> m_fields;
    QList<TDataLink *> m_links;
    int m_row = -1;
    bool m_bof = true;
    bool m_eof = true;
    bool m_modified = false;
    bool m_inNewRecord = false;
    int m_disableCount = 0;
    bool m_pendingChange = false;
};

// Closes and opens a dataset.
void ReopenDataSet(TDataSet *dataSet);
