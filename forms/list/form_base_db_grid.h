#pragma once

// The older generation of list forms: the one list form TFormBaseCxGrid with
// that generation's flags and the DB grid as its grid kind. Only where the
// two generations differ does the kind answer on its own: single selection
// by default, the grid's kept selection and option sets, fixed-size layout
// files with the design snapshot, the filter frame at start for
// administrators only, sorting and the grid's own filter from the menu, and
// the picker's result in selection order.

#include "form_base_cx_grid.h"
#include "grid/db_grid_layout.h"
#include "list_grid_kind.h"

#include <QByteArray>
#include <QMap>

class TqrbDBGrid;

// The DB grid's side of a list form of the older generation.
class TDBGridKind : public TListGridKind
{
public:
    explicit TDBGridKind(TFormBaseCxGrid *form) : TListGridKind(form) {}

    // The kind of a form whose rows show in the DB grid; null for another kind.
    static TDBGridKind *Of(const TFormBaseCxGrid *form);

    TqrbDBGrid *DBGrid() const;

    TGridView *CreateGrid(QWidget *parent) override;
    // The DB grid switches its whole option set (selection, search, buttons).
    void SetEditing(bool editing) override;
    void BuildRecordCard(TpdReportVColumnList *rows) override;
    void ApplyColumnCaptions(TpdReportColumnList *columns) override;
    // No detail levels: the columns go on the grid alone, with its images.
    bool BuildColumns(TpdReportColumnList *columns, TpdReportBandList *bands, bool admin) override;
    void ControlsBuilt() override;
    void Created() override;
    void Showing() override;
    void Shown(bool firstShow) override;
    void Reloaded() override { AfterLoad(); }
    bool SaveLayout(const QString &listSetName) override;
    bool LoadLayout(const QString &listSetName) override;
    void Closed() override;
    void MultiSelectChanged(bool multi) override;
    bool SelectedValue(QVariant &value) override;
    bool DisablesCtrlEnter() const override;
    bool GridKey(QKeyEvent *event) override;
    void Entered() override;
    void Left() override;
    void Localized() override;
    void ActionsUpdated() override;
    // A4 with margins of 20 mm at the left and 10 mm elsewhere.
    QMarginsF PrintMargins() const override { return QMarginsF(20, 10, 10, 10); }
    TParamsCxGrid *CreateMDIParams() const override;
    // A numbered list without a script is the form's to give: here it
    // raises the abstract-call error naming the form's class.
    TPDList *NumberedListWithoutScript() override;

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
    // shown band and has a field name.
    void FocusFirstColumn();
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

private:
    void AdaptActions();
    void SaveProperties() const;
    void LoadProperties();
    void ApplyCardProperties();
    void ApplyFontSize();
    void AfterLoad();
    void CurrentColumnChanged(const QModelIndex &current, const QModelIndex &previous);

    TDBGridDesignSnapshot m_snapshot;
    bool m_fullCollapse = false;
    // The saved properties as read from the file.
    QMap<QByteArray, QByteArray> m_properties;
    bool m_revertingColumn = false;
};

// The list form of the older generation: the one list form with the DB
// grid's generation. Forms of this generation derive from it or pass the
// generation themselves.
class TFormBaseDBGrid : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseDBGrid, TFormBaseCxGrid)

public:
    explicit TFormBaseDBGrid(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$ "); }

    TqrbDBGrid *DBGrid() const;

    // --- selection (class level; one row is picked unless asked otherwise) ---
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
};

// The older list form under its generic name; it adds nothing.
class TFormBaseList : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseList, TFormBaseDBGrid)

public:
    explicit TFormBaseList(QWidget *owner = nullptr) : TFormBaseDBGrid(owner) {}
};

// The lock check of the list forms' unit: 0 goes on; 1, 2 and 3 show their
// message under "Предупреждение"; any other result stops without one.
bool CheckListLockResult(int lockResult);
