#pragma once

// The older generation of list forms: the one list engine of TFormBaseCxGrid
// with that generation's flags and a DB grid as its view. Only where the two
// generations differ does this class answer on its own: single selection by
// default, the grid's kept selection and option sets, fixed-size layout files
// with the design snapshot, the filter frame at start for administrators
// only, sorting and the grid's own filter from the menu, and the picker's
// result in selection order.

#include "form_base_cx_grid.h"
#include "grid/db_grid_layout.h"

#include <QByteArray>
#include <QMap>

class TBookmarkClass;
class TqrbDBGrid;

class TFormBaseDBGrid : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseDBGrid, TFormBaseCxGrid)

public:
    explicit TFormBaseDBGrid(QWidget *owner = nullptr);
    ~TFormBaseDBGrid() override;

    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$ "); }

    TqrbDBGrid *DBGrid() const;

    // --- virtual operations of this generation ---
    // The first column walk also takes columns without a field name.
    virtual bool StopOnAllColumns() const { return false; }
    // An empty list entered with auto-edit gets its first row: the new row's
    // object and the form's head object.
    virtual void InitEmptyListRow(TPDObject *newObject, TPDObject *headObject)
    {
        Q_UNUSED(newObject);
        Q_UNUSED(headObject);
    }

    // The class of the bookmark tabs the list creates when it has a bookmark file.
    virtual const TBookmarkClass &GetBookmarkFormClass() const;
    TFormBaseBookmark *CreateBookmarks() override;

    // A numbered list without a script is the subclass's to give: here it
    // raises the abstract-call error naming the class.
    TPDList *CreateNumberedList() override;

    // --- overrides of the engine's answers ---
    // A4 with margins of 20 mm at the left and 10 mm elsewhere.
    QMarginsF PrintMargins() const override { return QMarginsF(20, 10, 10, 10); }
    void SetMultiSelect(bool multi) override;
    QVariant GetSelectedValue() override;
    void UpdateListActions() override;
    bool DisablesCtrlEnter() const override;
    void SaveListSettings(const QString &listSetName) override;
    void LoadListSettings(const QString &listSetName) override;
    void Localize() override;

    // --- this generation's actions ---
    // Unsorted or ascending goes descending, descending goes ascending.
    void SortExecute();
    // The grid's own filter switched as a whole (aFilter's check follows it).
    void GridFilterExecute();
    // The column customising window shown or closed.
    void PropertiesExecute();
    // Clears the selection, a kept one too.
    void CancelSelection();
    // The first column, in band, row and column order, that is shown in a
    // shown band and has a field name (any, with StopOnAllColumns).
    using TFormBaseCxGrid::FocusNextColumn;
    void FocusNextColumn();
    // 0 goes on; 1, 2 and 3 show their message under "Предупреждение"; any
    // other result stops without one.
    static bool CheckDBLockResult(int lockResult);
    // The focus comes to a column while a row is edited (fromGrid: the grid
    // moved it itself). A button column opens its button, and the focus
    // stays where it was; a change the grid makes does so only for a
    // required pick: the column's field exists, is empty and read only.
    // Other columns open their cell editor. Answers whether the button opened.
    bool ChangeColumn(int column, bool fromGrid);

    const TDBGridDesignSnapshot &DesignSnapshot() const { return m_snapshot; }
    // The per-user file of the form's saved properties ("cxPropStore.grid"):
    // the multi-select switch and the record card's widths.
    QString PropStoreFileName() const;
    // The list definition's ".ini": [Init] refuses users the list is not
    // for (raised in the list's words), [Grid] FullCollapse collapses every
    // group row after each load.
    void ApplyListIni();
    bool FullCollapse() const { return m_fullCollapse; }

    // --- selection (class level; the engine's ExecuteSelect serves) ---
    static bool SelectRecordWith(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                 const std::function<void(TFormBaseCxGrid *)> &onCreateForm = nullptr);
    static bool SelectRecord(const TFormClass &formClass, const QString &keyField, QVariant &value,
                             const QString &defaultField = QString(), const QVariant &defaultValue = QString(),
                             bool multiSelect = false, const QString &condition = QString(),
                             TFormTreeNode *treeNode = nullptr, TDMSession *session = nullptr, bool autoCommit = true);
    static bool SelectRecordEx(const TFormClass &formClass, const QString &keyField, QVariant &value,
                               TFormTreeNode *treeNode, int listNumber, const QVariant &filterValue,
                               const QString &caption, bool readOnly, bool multiSelect, const QString &condition,
                               TDMSession *session, bool autoCommit, TFWObject *filterObject);

protected:
    void FormCreate() override;
    void FormShow() override;
    TParamsCxGrid *CreateMDIParams() const override { return new TParamsDBGridMDI; }
    bool ControlKey(QKeyEvent *event) override;
    // The saved properties are written whenever the form closes, with or
    // without sheets.
    void closeEvent(QCloseEvent *event) override;
    // Entering the grid silvers its headers; with auto-edit a row is edited,
    // and an empty list gets its first row (InitEmptyListRow). Leaving it
    // stores a pending edit and gives the headers their colour back.
    void GridEnter() override;
    void GridExit() override;

private:
    void AdaptActions();
    void SaveProperties() const;
    void LoadProperties();
    void ApplyCardProperties();
    void ApplyFontSize();
    bool GridKey(QKeyEvent *event);
    void AfterLoad();
    void CurrentColumnChanged(const QModelIndex &current, const QModelIndex &previous);

    TDBGridDesignSnapshot m_snapshot;
    bool m_fullCollapse = false;
    // The saved properties as read from the file.
    QMap<QByteArray, QByteArray> m_properties;
    bool m_revertingColumn = false;
};

// The older list form under its generic name; it adds nothing.
class TFormBaseList : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseList, TFormBaseDBGrid)

public:
    explicit TFormBaseList(QWidget *owner = nullptr) : TFormBaseDBGrid(owner) {}
};

// The lock check of the list forms' unit.
inline bool CheckListLockResult(int lockResult)
{
    return TFormBaseDBGrid::CheckDBLockResult(lockResult);
}
