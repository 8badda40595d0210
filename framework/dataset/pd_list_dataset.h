#pragma once

#include "fw_dataset.h"

#include <functional>

class TPDList;
class TPDObject;
class TFWObject;

// Shows a list of domain objects as a dataset: one record per item, one field
// per published property of the item class (or per declared field, named by a
// property path such as "Org.Name"). Nothing is copied: every read goes to the
// object's property, every write through its setter, so the object's change
// tracking sees the edit. Posting saves the object through its mapper,
// deleting deletes its record at once, and cancelling an edit reloads the
// object from the mapper's cached copy or its stored record.
//
// The dataset keeps the list's cursor on its current record. It does not
// watch the list: code that adds or removes items behind its back calls
// Refresh. The list must outlive the dataset or be detached first
// (SetPDList(nullptr)).
class TPDListDataset : public TDataSet
{
public:
    TPDListDataset();
    ~TPDListDataset() override;

    // Closes when open, attaches the list, and opens again when it was open
    // and a list is given.
    void SetPDList(TPDList *list);
    TPDList *PDList() const { return m_list; }

    // Size of every string field this dataset defines; longer texts are
    // delivered cut to it.
    int StringWidth() const { return m_stringWidth; }
    void SetStringWidth(int width) { m_stringWidth = width; }
    // Names kept with a form's definition for its designer; nothing reads them.
    QString pdClassName;
    QString BplName;

    // The object of the current record (null when there is none).
    TPDObject *GetCurrentObject() const;
    int GetListPosition() const;
    // Moves to the item at index (and the list's cursor with it).
    void SetListPosition(int index);
    // Appends a copy of object as a new item, saves it and moves to it
    // (browse state only).
    void AppendObject(TPDObject *object);
    // Reloads the current object from its mapper by its own identifier.
    void ReloadCurrent();
    // Close, open, edit.
    void ReopenForEdit();
    // Writes every writable field's value back to itself (in edit or insert
    // state), which marks the record changed.
    void RewriteFields();

    // "ID" (in any case) finds the item by its identifier in the list, whether
    // or not an ID field is shown; other keys search as every dataset does.
    bool Locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = {});

    // The field type a published property is shown as; Unknown for a
    // property that gets no field (objects, pointers, other types).
    static TFieldType FieldTypeOf(const QMetaProperty &property);

    // The value of a declared field no property answers (a calculated one)
    // for the item of a row; such fields read null without it.
    std::function<QVariant(TPDObject *item, const TField *field)> OnCalcValue;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    QVariant InternalGetValue(int row, const TField *field) const override;
    void InternalSetValue(int row, TField *field, const QVariant &value) override;
    int InternalInsertPosition(bool append) const override;
    void InternalEdit(int row) override;
    void InternalInsert(int position) override;
    void InternalPost(int row, bool inserting) override;
    void InternalCancel(int row, bool inserting) override;
    void InternalDelete(int row) override;
    void InternalBindField(TField *field) override;

private:
    class CursorLink : public TDataLink
    {
    public:
        explicit CursorLink(TPDListDataset *owner) : m_owner(owner) {}
        void DataSetScrolled(int row) override;

    private:
        TPDListDataset *m_owner;
    };

    TPDObject *ObjectAt(int row) const;
    void SyncListPosition(int row) const;
    void DeleteObjectAt(int row);

    TPDList *m_list = nullptr;
    int m_stringWidth = 250;
    CursorLink m_cursorLink{this};
};
