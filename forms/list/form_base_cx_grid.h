#pragma once

#include "dataset/fw_dataset.h"
#include "form_base_db.h"
#include "list_behaviour.h"
#include "list_controller.h"
#include "list_filter_hook.h"
#include "list_grid_kind.h"
#include "list_params.h"
#include "list_settings.h"

#include <QMarginsF>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QMenu;
class QPrinter;
class QSplitter;
class QTabBar;
class QTabWidget;
class QToolBar;
class TDataSet;
class TDataSetModel;
class TDetailAdapter;
class TGridView;
class TPDClass;
class TPDList;
class TPDListClass;
class TPDListDataset;
class TPDObject;
class TSQLQuery;
class TpdReportBandList;
class TpdReportColumnList;
class TpdReportVColumnList;
class TBookmarkClass;
class TFormBaseBookmark;

// The list form most reference books, journals and lists are built on. Rows
// come either from a list of domain objects (object mode) or from the list's
// named query script (SQL mode, when the list has a column file and a
// script); the definition files of the list switch its features on. It opens
// as a child window from the task tree or modally as a picker.
class TFormBaseCxGrid : public TFormBaseDB, private IListView
{
    Q_OBJECT
    FORM_CLASS(TFormBaseCxGrid, TFormBaseDB)

    // The list engine, with the behaviour the form makes (CreateBehaviour);
    // the form is its view. Declared first: the grid kind below is made for
    // its generation.
    std::unique_ptr<TListController> m_list = std::make_unique<TListController>();
    // The generation's grid, made with the controller and before the controls.
    std::unique_ptr<TListGridKind> m_kind = TListGridKind::Make(this, m_list->Generation());

public:
    explicit TFormBaseCxGrid(QWidget *owner = nullptr);
    ~TFormBaseCxGrid() override;

    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.9$ "); }

    // Nothing found: an empty list of the rows' class, so that a list built
    // from it still has the rows' fields.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

    // --- virtual operations ---
    virtual TpdReportColumnList *GetColumnList();
    TpdReportBandList *GetBandList();
    virtual QVariant GetSelectedValue();
    bool GetMultiSelect() const;
    void SetMultiSelect(bool multi);
    virtual void UpdateListActions();
    // The list's definition files give it bookmark tabs.
    virtual bool HasBookmarks() const;
    // The name the list's settings, layouts and scripts are kept under: the form's class.
    QString GetSettingsName() const;

    // --- state ---
    // The list itself: its condition and parameters, mode and flags, the
    // loaded rows, the selection walk and the sheets.
    TListController &ListController() const { return *m_list; }
    // The kind of grid the rows show in (the generation's).
    TListGridKind &GridKind() const { return *m_kind; }
    bool HasRecordCard = false;
    int CurrentSheetIndex = 0;
    bool FirstShowDone = false;
    std::function<void(QVariant &value)> OnGetSelected;
    std::function<void(TFormBaseCxGrid *form)> OnSaveSettings;
    // A double click in a detail view (the view, its source row and column).
    std::function<void(TGridView *view, int sourceRow, int column)> OnDetailDblClick;
    // The view action ("Просмотр", F3): none in the base form.
    std::function<void()> OnViewRecord;

    // --- hooks for what is docked on the form (a detail, the folder tree) ---
    // The record actions whose handlers may be replaced. A handler gets who
    // runs it: the action itself, the list form, or none.
    enum class TListAction
    {
        Refresh,
        Delete,
        Insert,
        Edit,
        Form,
        Copy
    };
    using TListActionHandler = std::function<void(QObject *sender)>;
    // Replaces the action's handler and gives the previous one, which the new
    // one may call; an empty handler leaves the action doing nothing.
    TListActionHandler SetActionHandler(TListAction action, TListActionHandler handler);
    TListActionHandler ActionHandler(TListAction action) const;
    // Runs the action's present handler.
    void RunAction(TListAction action, QObject *sender);
    QAction *ListAction(TListAction action) const;
    // The after-scroll event of the dataset the rows show from (in either
    // mode); gives the previous one, which the new one may call.
    TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler);
    TDataSet::TDataSetNotify AfterScroll() const { return m_afterScroll; }
    // The adapter docked on the form, set by the subclass that creates it;
    // the folder tree reaches the detail's panel and menu item through it.
    TDetailAdapter *DetailAdapter = nullptr;

    // --- parts ---
    TGridView *Grid() const { return m_grid; }
    // The grid's detail views (level k at index k - 1).
    QList<TGridView *> DetailViews() const { return m_detailViews; }
    QTabWidget *DetailTabs() const { return m_detailTabs; }
    TSQLQuery *CardQuery() const { return m_cardQuery.get(); }
    QTabBar *ListSet() const { return m_listSet; }
    // What holds the grid (with its filter frame and detail levels) in the client area.
    QWidget *GridPanel() const { return m_filterSplitter; }
    // The grid's popup menu.
    QMenu *MainMenu() const { return m_mainMenu; }
    QToolBar *ToolButtonsPanel() const { return m_toolbar; }
    QGroupBox *FilterResultPanel() const { return m_filterResult; }
    IListFilterFrame *FilterFrame() const { return m_filterFrame.get(); }
    TFormBaseBookmark *Bookmarks() const { return m_bookmarks; }
    // The open parameters when they are list parameters (the MDI kind included).
    TParamsCxGrid *GridParams() const;
    // The task-tree node of the list: the parameters' node, else the form's.
    TFormTreeNode *ListNode() const;
    TListSettingsFiles SettingsFiles() const;
    QAction *Action(const QString &name) const;

    // --- operations ---
    // The refresh action: with a sender and list parameters the list is
    // loaded anew, otherwise reopened; the current record is kept.
    void RefreshExecute(bool fromAction = true);
    void SetViewOnly(bool value);
    void SetCxGridReadOnly(bool readOnly);
    // From the focused column (itself first with includeCurrent) to the next
    // visible, focusable column in a visible band, with its editor open;
    // after the last one the row is posted, the next row becomes current
    // and, unless the grid is in auto-edit, the edit action runs.
    void FocusNextColumn(bool includeCurrent);
    // The administrator's settings of the levels: the names of the levels and
    // views that can be saved, and saving one of them ("Levels.ini" for a
    // level, view name + ".ini" for a view, in the levels folder).
    QStringList SettingsObjectNames() const;
    QString SaveObjectSettings(const QString &name);

    virtual const TBookmarkClass &GetBookmarkFormClass() const;
    // An empty list entered with auto-edit gets its first row: the new row's
    // object and the form's head object.
    virtual void InitEmptyListRow(TPDObject *newObject, TPDObject *headObject)
    {
        Q_UNUSED(newObject);
        Q_UNUSED(headObject);
    }

    // --- record actions (what they do is the behaviour's) ---
    void EditExecute();
    // Shows just the object (a copy of it) and runs the edit action.
    void EditSingleObject(TPDObject *object);
    // Switches editing in the grid's cells on or off.
    void SetGridEditing(bool editing);
    bool GridEditing() const { return m_gridEditing; }
    // Brings the sheet tabs in line with the list's sheets.
    void ShowSheets();
    // Insert, or copy of the current row into a new one (copy).
    void InsertExecute(bool copy = false);
    void CopyExecute();
    void DeleteExecute();
    // Posts a pending edit.
    void SaveExecute();
    void LikeFindExecute();
    void ExportExecute();
    // The print preview of the list (A4 portrait, PrintMargins).
    void PrintExecute();
    // The page margins of the printed list in millimetres.
    virtual QMarginsF PrintMargins() const { return m_kind->PrintMargins(); }
    // Lays the visible columns and the rows out on the printer.
    void PrintGrid(QPrinter *printer);
    void ShowPDExecute();
    // Opens a settings reference book with the settings name as filter value.
    void OpenSettingsBook(int bookNum);

    // --- sheets ---
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();
    void MoveSheet(int from, int to);
    // The next (1) or previous (-1) sheet; stops at the ends.
    void StepSheet(int step);

    // --- selection (class level) ---
    static bool ExecuteSelect(const TFormClass &formClass, TParamsCxGrid &params);
    static bool SelectRecordEx(const TFormClass &formClass, const QString &keyField, QVariant &value,
                               TFormTreeNode *treeNode, int listNumber, const QVariant &filterValue,
                               const QString &caption, bool readOnly, bool multiSelect, const QString &condition,
                               TDMSession *session, bool autoCommit, TFWObject *filterObject);

    bool DisablesCtrlEnter() const override { return m_kind->DisablesCtrlEnter(); }
    // Enter in the grid while a row is edited moves to the next cell, not to the next control.
    bool KeepsEnterKey() const override;
    void Localize() override;
    void SaveListSettings(const QString &listSetName) override;
    void LoadListSettings(const QString &listSetName) override;
    QString GetListSetName() const override;

protected:
    // True makes the saved layouts be ignored.
    virtual bool IgnoreSavedLayout() const { return false; }
    virtual TpdReportVColumnList *GetVColumnList();
    virtual void LoadLevelSettings();
    virtual bool ApplyReadOnlyLook() const { return true; }
    virtual bool LoadListSetOnTabChange() const { return true; }
    // Forwards a detail view's double click to OnDetailDblClick.
    virtual void DetailCellDblClick(TGridView *view, int sourceRow, int column);
    // The bookmark tabs of the list (owned by the form), of the class the form names.
    virtual TFormBaseBookmark *CreateBookmarks();
    QString SheetFileName() const;
    // Shows or hides a column; the row number and missing columns stay as they are.
    void SetCxColumnVisible(int column, bool visible);
    static bool SelectRecordWith(const TFormClass &formClass, const QString &keyField, QVariant &value,
                                 const std::function<void(TFormBaseCxGrid *)> &onCreateForm = nullptr);
    // The selections above on parameters the caller made (of a descendant class).
    static bool SelectWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                 QVariant &value, const std::function<void(TFormBaseCxGrid *)> &onCreateForm);
    static bool SelectWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                 QVariant &value, const QString &defaultField, const QVariant &defaultValue,
                                 bool multiSelect, const QString &condition, TFormTreeNode *treeNode,
                                 TDMSession *session, bool autoCommit);
    static bool SelectExWithParams(TParamsCxGrid &params, const TFormClass &formClass, const QString &keyField,
                                   QVariant &value, TFormTreeNode *treeNode, int listNumber,
                                   const QVariant &filterValue, const QString &caption, bool readOnly, bool multiSelect,
                                   const QString &condition, TDMSession *session, bool autoCommit,
                                   TFWObject *filterObject);
    static bool SelectRecord(const TFormClass &formClass, const QString &keyField, QVariant &value,
                             const QString &defaultField, const QVariant &defaultValue, bool multiSelect,
                             const QString &condition, TFormTreeNode *treeNode, TDMSession *session, bool autoCommit);
    // A form of the older generation: the same engine with that generation's flags.
    TFormBaseCxGrid(QWidget *owner, const TListGeneration &generation);
    // The behaviour of the list (see TListBehaviour): a form that lists
    // something of its own makes its own. Called once, after the form is
    // made, when the list is first asked.
    virtual std::unique_ptr<TListBehaviour> CreateBehaviour();
    // The form was made with the older DB grid's generation: where a form of
    // both generations behaves apart, it asks this.
    bool OlderGeneration() const { return m_list->Generation().DBGridControl; }
    // The parameters a list opened as a child window makes for itself.
    virtual TParamsCxGrid *CreateMDIParams() const { return m_kind->CreateMDIParams(); }
    // A loaded list opens its rows again (a new layout shows them), on the same "ID".
    void ReopenKeepingID();

    void FormCreate() override;
    void FormShow() override;
    void InitWithParams(TParamsBase *params, const QString &key) override;
    void closeEvent(QCloseEvent *event) override;
    bool ControlKey(QKeyEvent *event) override;
    // The focus came into the grid (auto-edit starts editing a row) or left
    // it (a row being edited is stored); not before the first show.
    virtual void GridEnter();
    virtual void GridExit();

    // Adds a column the form designs itself (kept by field in object mode;
    // in SQL mode kept only with keepInSQLMode).
    int AddDesignedColumn(const QString &caption, const QString &fieldName, bool keepInSQLMode = false);

private:
    // The administrator's settings panel ("Грида").
    void ShowSettingsPanel();
    // The administrator entry "Фильтра": the list of the filter's rows.
    void FilterSettingsExecute();
    void ChangeOwnerExecute();
    // Exchange export of the selected rows (with sub-objects: "Выгрузить")
    // and import of an archive.
    void ExchangeExport(bool withSubObjects);
    void ExchangeImport();
    void FilterExecute();
    void SearchExecute();
    void BuildControls();
    void CreateActions();
    void CreateActionTable();
    void BindActionHandlers();
    void BuildMainMenu();
    void ConnectGridEvents();
    void BuildToolbar();
    QAction *AddMenuItem(QMenu *menu, const char *name, const QString &caption, std::function<void()> handler,
                         const QKeySequence &shortcut = {});
    void ApplyAdminMenus();
    void CellDblClick();
    void GridFocusChanged(QWidget *old, QWidget *now);
    void SetupDatasetEvents();
    void SetupRowColors(TDataSet *dataSet);
    void PrepareShow();
    void BuildSQLColumns();
    void ShowCurrentSheet();
    void OpenListOnShow();
    friend class TListGridKind;
    friend class TDBGridKind;
    void ConnectListView();

    // The list's view (IListView).
    TDMSession *ViewSession() const override;
    TParamsCxGrid *ViewParams() const override;
    TFormTreeNode *ViewNode() const override;
    TListSettingsFiles ViewSettingsFiles() const override;
    QString ViewSettingsName() const override;
    bool ViewReadOnly() const override;
    bool OpenedToEdit() const override;
    bool ViewMultiSelect() const override;
    bool ViewFiltered() const override;
    bool ViewBookmarksShown() const override;
    QString ViewBookmarkCondition() const override;
    IListFilterFrame *ViewFilterFrame() const override;
    void ViewListLoaded() override;
    void ViewListRefreshed() override;
    void ViewListFreed(TPDList *list) override;
    void SetupSheets();
    void ReadSheetFile();
    void ListSetChange(int index);
    TPDList *SelectedObjectsCopy(bool withSubObjects);
    void ApplyConstructionSettings();
    void CreateFilterFrame();
    // Shows or hides the filter frame; hiding it after a change reloads the list.
    void ShowFilterFrame(bool show);
    void CreateDetailLevels();
    void SetupRecordCard();
    void LoadCard(int sourceRow);
    void SetGridDataSet(TDataSet *dataSet);
    void BindAfterScroll(TDataSet *dataSet);
    void FreeLoadedList();
    void RunDetailQueries();
    void UpdateDetailFilters();
    void ShowFilterDescription();
    void SaveSheetsOnClose();
    TSQLQuery *NewSessionQuery();

    TGridView *m_grid = nullptr;
    QTabWidget *m_detailTabs = nullptr;
    QList<TGridView *> m_detailViews;
    QSplitter *m_filterSplitter = nullptr;
    QTabBar *m_listSet = nullptr;
    QToolBar *m_toolbar = nullptr;
    QGroupBox *m_filterResult = nullptr;
    std::unique_ptr<TSQLQuery> m_cardQuery;
    TDataSetModel *m_cardModel = nullptr;
    TFWPtr<TpdReportColumnList> m_columnList;
    TFWPtr<TpdReportBandList> m_bandList;
    TFWPtr<TpdReportVColumnList> m_vcolumnList;
    std::unique_ptr<IListFilterFrame> m_filterFrame;
    TFormBaseBookmark *m_bookmarks = nullptr;
    std::unique_ptr<TParamsCxGrid> m_mdiParams;
    std::unique_ptr<IListSelection> m_gridSelection;
    bool m_likeEnabled = true;
    bool m_columnsBuilt = false;
    bool m_gridEditing = false;
    bool m_sheetChangeSuppressed = false;
    QMenu *m_sheetMenu = nullptr;
    QGroupBox *m_settingsPanel = nullptr;
    QHash<int, TListActionHandler> m_actionHandlers;
    TDataSet::TDataSetNotify m_afterScroll;

protected:
    // The actions by name ("aRefresh", "aEdit", ...) and the grid popup menu.
    QHash<QString, QAction *> m_actions;
    QMenu *m_mainMenu = nullptr;
};
