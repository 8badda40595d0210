#pragma once

// Editors of references to reference-book records: the pick editor (a list
// of the book's names with their identifiers beside them), the button editor
// (shows a field of the referenced record, its button picks another record
// from the book's list form) and the lookup editor (a many-column list of the
// book loaded when first opened, with buttons that edit the referenced record
// or add one). The lists, the picking and the dialogs come from the reference
// routines through the program-wide hooks below; an editor whose hook is
// empty does nothing.

#include "qrb_edits.h"

#include <QComboBox>
#include <QList>
#include <QStringList>

#include <memory>

class QAction;
class TDMSession;
class TDataSetModel;
class TqrbDBLookupEdit;

// --- Hooks -------------------------------------------------------------------------

// What a button editor hands to its picker.
struct TReferencePickArgs
{
    // The session of the form the editor sits in: the pick is made there.
    TDMSession *Session = nullptr;
    TDataSet *DataSet = nullptr;
    int SelectTreeNum = 0;
    QString SelectFieldID;
    QString SelectFieldRefresh;
    int SelectPDListNum = 0;
    QString SelectPDListValue;
    QString SelectTitle;
    bool SelectReadOnly = false;
};

using TReferencePickHook = std::function<void(const TReferencePickArgs &args)>;
using TLookupEditHook = std::function<void(TqrbDBLookupEdit *edit)>;
using TLookupEditButtonHook = std::function<void(TqrbDBLookupEdit *edit, int button)>;

// Called by TqrbDBButtonEdit (filled by the filter routines).
extern TReferencePickHook DBReferencePickHook;
// Called by TqrbcxDBButtonEdit (filled by the reference-book pickers).
extern TReferencePickHook ReferencePickHook;
// Called by TqrbDBLookupEdit::Prepare, its buttons 1 and 2 and its first drop-down.
extern TLookupEditHook LookupEditInitHook;
extern TLookupEditButtonHook LookupEditButtonHook;
extern TLookupEditHook LookupEditPopupHook;

// --- Pick editor ---------------------------------------------------------------------

// A drop-down of the names of a reference book with a parallel list of
// identifiers; choosing a name writes its identifier into SelectFieldID of
// the record. Filled by FillNsiEditList.
class TqrbDBNsiEdit : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(bool TabStopFreeze READ TabStopFreeze WRITE SetTabStopFreeze)
    Q_PROPERTY(bool IsEnglish READ IsEnglish WRITE SetIsEnglish)
    Q_PROPERTY(QString SelectFieldID MEMBER SelectFieldID)
    Q_PROPERTY(QString SelectPDClass MEMBER SelectPDClass)
    Q_PROPERTY(QString SelectFieldName MEMBER SelectFieldName)
    Q_PROPERTY(QString SelectFilter MEMBER SelectFilter)
    Q_PROPERTY(QString SelectFilterOrder MEMBER SelectFilterOrder)
    Q_PROPERTY(int Tag MEMBER Tag)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBNsiEdit(QWidget *parent = nullptr);

    QString SelectFieldID;
    QString SelectPDClass;
    QString SelectFieldName;
    QString SelectFilter;
    QString SelectFilterOrder;
    // Editors with a non-zero tag are left alone by the dialogs' filling.
    int Tag = 0;

    // Takes the names (column "Name") and identifiers (column "ID") of the
    // rows, skipping rows without a name, and binds the editor to the record.
    void FillItems(TDataSet *rows, TDataSet *dataSource);
    // Chooses the entry of the record's identifier (none when no entry has it).
    void SelectItemByFieldValue();
    const QStringList &IDList() const { return m_ids; }
    void showPopup() override;

protected:
    // The English flag of the Delete key's refresh.
    virtual bool DeleteRefreshEnglish() const { return false; }
    void keyPressEvent(QKeyEvent *event) override;

    TqrbEditCore m_core;
    QStringList m_ids;

private:
    void ItemChanged(int index);
    bool m_selecting = false;
};

class TqrbcxDBNsiEdit : public TqrbDBNsiEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBNsiEdit(QWidget *parent = nullptr);
    // Empties the identifiers and the drop-down.
    void ClearItems();

protected:
    bool DeleteRefreshEnglish() const override { return IsEnglish(); }
};

// --- Button editor ---------------------------------------------------------------------

// Shows the data field (a field of the referenced record, such as
// "Currency.Kod"); its button, or Alt+Down, asks the hook to pick a record of
// book SelectTreeNum into SelectFieldID. Delete on an empty or wholly
// selected text clears the reference.
class TqrbDBButtonEdit : public TqrbDBEdit
{
    Q_OBJECT
    Q_PROPERTY(QString SelectFieldID READ SelectFieldID WRITE SetSelectFieldID)
    Q_PROPERTY(int SelectTreeNum MEMBER SelectTreeNum)
    Q_PROPERTY(int SelectPDListNum MEMBER SelectPDListNum)
    Q_PROPERTY(QString SelectPDListValue MEMBER SelectPDListValue)
    Q_PROPERTY(QString SelectTitle MEMBER SelectTitle)
    Q_PROPERTY(bool SelectReadOnly MEMBER SelectReadOnly)

public:
    explicit TqrbDBButtonEdit(QWidget *parent = nullptr);

    QString SelectFieldID() const { return m_core.ExitIDField; }
    void SetSelectFieldID(const QString &value) { m_core.ExitIDField = value; }
    int SelectTreeNum = 0;
    int SelectPDListNum = 0;
    QString SelectPDListValue;
    QString SelectTitle;
    bool SelectReadOnly = false;

    // The editor's buttons (one at creation); forms may add more.
    const QList<QAction *> &Buttons() const { return m_buttons; }
    QAction *AddButton(const QString &hint);
    // Any button, and the click key: the hook of the editor's generation.
    void ButtonClick();

protected:
    virtual const TReferencePickHook &PickHook() const { return DBReferencePickHook; }
    virtual bool ClearRefreshEnglish() const { return false; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ClearReference();
    QList<QAction *> m_buttons;
};

class TqrbcxDBButtonEdit : public TqrbDBButtonEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBButtonEdit(QWidget *parent = nullptr);

protected:
    const TReferencePickHook &PickHook() const override { return ReferencePickHook; }
    bool ClearRefreshEnglish() const override { return IsEnglish(); }
};

class TqrbDBButtonEditLabeled : public TqrbLabeled<TqrbDBButtonEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBButtonEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBButtonEdit>(parent) {}
};

using TqrbButtonEdit = TqrbDBButtonEdit;
using TqrbcxButtonEdit = TqrbcxDBButtonEdit;

// --- Lookup editor ---------------------------------------------------------------------

// A column of the lookup editor's drop-down.
struct TLookupColumn
{
    QString FieldName;
    QString Caption;
    int Width = 0;
};

// A many-column drop-down over a reference book's table keyed by "ID". Until
// it is first opened it shows only the current value (a one-row placeholder
// list made by the init hook); the first drop-down asks the popup hook to
// load the book. Button 1 edits the referenced record, button 2 adds one.
class TqrbDBLookupEdit : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(bool TabStopFreeze READ TabStopFreeze WRITE SetTabStopFreeze)
    Q_PROPERTY(QString DataFieldID READ DataFieldID WRITE SetDataFieldID)
    Q_PROPERTY(QString DataFieldName MEMBER DataFieldName)
    Q_PROPERTY(QString SelectPDClass MEMBER SelectPDClass)
    Q_PROPERTY(QString SelectFieldList MEMBER SelectFieldList)
    Q_PROPERTY(QString SelectNameList MEMBER SelectNameList)
    Q_PROPERTY(QString SelectWithList MEMBER SelectWithList)
    Q_PROPERTY(QString SelectFieldCaptionList MEMBER SelectFieldCaptionList)
    Q_PROPERTY(QString SelectFilter MEMBER SelectFilter)
    Q_PROPERTY(QString SelectDlgFormName MEMBER SelectDlgFormName)
    Q_PROPERTY(bool HideEditButton READ HideEditButton WRITE SetHideEditButton)
    Q_PROPERTY(bool HideInsButton READ HideInsButton WRITE SetHideInsButton)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBLookupEdit(QWidget *parent = nullptr);
    ~TqrbDBLookupEdit() override;

    QString DataFieldID() const { return DataField(); }
    void SetDataFieldID(const QString &value);
    QString DataFieldName;
    QString SelectPDClass;
    QString SelectFieldList;
    QString SelectNameList;
    QString SelectWithList;
    QString SelectFieldCaptionList;
    QString SelectFilter;
    QString SelectDlgFormName;
    // Handed to the dialog when a record is added.
    QVariant NewRecordValue;

    bool HideEditButton() const;
    void SetHideEditButton(bool value);
    bool HideInsButton() const;
    void SetHideInsButton(bool value);
    // Button 0 is the drop-down, 1 edit, 2 add.
    bool ButtonVisible(int index) const;
    QAction *Button(int index) const;

    // Sets the editor up after its Select properties are set: the init hook
    // builds the list; the key field is "ID".
    void Prepare();

    // The list (ListSource), its columns and the width of the drop-down.
    TDataSet *ListSource() const { return m_list.get(); }
    // placeholder: the one-row list that shows only the current value.
    void SetListSource(std::unique_ptr<TDataSet> list, bool placeholder);
    bool ListIsPlaceholder() const { return m_placeholder; }
    const QList<TLookupColumn> &ListColumns() const { return m_columns; }
    void SetListColumns(const QList<TLookupColumn> &columns);
    void ClearListColumns() { SetListColumns({}); }
    int DropDownWidth() const { return m_dropDownWidth; }
    void SetDropDownWidth(int value) { m_dropDownWidth = value; }
    QString KeyFieldNames() const { return QStringLiteral("ID"); }

    // Shows the list row of the record's identifier.
    void SelectCurrent();
    void ButtonClick(int index);
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

    TqrbEditCore m_core;

private:
    void RowChosen(int index);
    void ApplyColumns();
    void ClearReference();
    void FitPopupWidth();

    std::unique_ptr<TDataSet> m_list;
    TDataSetModel *m_model;
    bool m_placeholder = false;
    QList<TLookupColumn> m_columns;
    int m_dropDownWidth = 0;
    QAction *m_editButton;
    QAction *m_addButton;
    bool m_dropDownVisible = true;
    bool m_selecting = false;
};

// --- Lookup presets -----------------------------------------------------------------------

// Organisations; newRecordValue goes to the dialog when one is added.
void SetupOrgLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue);
// Currencies (no add button).
void SetupCurrencyLookup(TqrbDBLookupEdit *edit);
// Contracts; newRecordValue is the organisation of the document.
void SetupContractLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue);
// Countries (no edit and add buttons).
void SetupCountryLookup(TqrbDBLookupEdit *edit);
// Mailing addresses of the mail export.
void SetupMailAddressLookup(TqrbDBLookupEdit *edit);
// Cities; newRecordValue is the country of the record.
void SetupCityLookup(TqrbDBLookupEdit *edit, const QVariant &newRecordValue);
