#pragma once

// The behaviour of a list, without a widget: the condition and parameters of
// the list's load, loading and refreshing with the current record kept, the
// record operations with their rights and locks, the selection of rows and the
// sheets of named layouts. A list form binds it to its grid (the view); a test
// drives it alone. Both generations of list forms use it, told apart by their
// generation flags.

#include "fw_dm.h"
#include "fw_ptr.h"
#include "fw_types.h"
#include "list_settings.h"
#include "sql/sql_params.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IListFilterFrame;
class TListBehaviour;
class TDataSet;
class TDMSession;
class TFormTreeNode;
class TParamsCxGrid;
class TPDClass;
class TPDList;
class TPDListClass;
class TPDListDataset;
class TPDObject;
class TSQLQuery;

// What sets the two generations of list forms apart where their behaviour differs.
struct TListGeneration
{
    // Detail levels under the grid and the record card's own query.
    bool DetailLevels = true;
    // The filter frame opens at start for every user (else for administrators only).
    bool FilterFrameForAll = true;
    // Restoring a sheet's layout honours the form's reset of its settings.
    bool LayoutHonoursSettingsReset = true;
    // Picker parameters choose several rows unless told otherwise.
    bool MultiSelectByDefault = true;
    // Per-user layout and sheet files end with ".grid".
    bool GridLayoutFiles = false;
    // The rows show in the DB grid (a selection that survives clicks, its own
    // header and footer menus, browsing and editing option sets).
    bool DBGridControl = false;
    // The list script's parameter pairs end with "CurrentUser".
    bool UserInListParams = true;
    // The tree script gets the user's session values besides "FilterName"
    // and "DateWorkTomorrow".
    bool SessionValuesInTreeScript = true;

    static TListGeneration CxGrid() { return {}; }
    static TListGeneration DBGrid() { return {false, false, false, false, true, true, false, false}; }
};

// The rows a user picked in the view, and what the controller asks of the
// view about them. Without a view the controller keeps them itself.
class IListSelection
{
public:
    virtual ~IListSelection() = default;
    // Selected source rows in selection order.
    virtual QList<int> SelectedRows() const = 0;
    virtual void ClearSelection() = 0;
    // A way back to the present selection (visiting rows moves the current row).
    virtual std::function<void()> KeepSelection() = 0;
};

// What the controller asks of the view that shows its list (a list form).
class IListView
{
public:
    virtual ~IListView() = default;
    virtual TDMSession *ViewSession() const = 0;
    // The open parameters when they are list parameters.
    virtual TParamsCxGrid *ViewParams() const = 0;
    // The task-tree node of the list.
    virtual TFormTreeNode *ViewNode() const = 0;
    virtual TListSettingsFiles ViewSettingsFiles() const = 0;
    // The name the list's settings and scripts are kept under.
    virtual QString ViewSettingsName() const = 0;
    virtual bool ViewReadOnly() const = 0;
    // The view was opened to edit (a picker opened for editing).
    virtual bool OpenedToEdit() const = 0;
    virtual bool ViewMultiSelect() const = 0;
    // The view filters the rows itself: a refresh keeps its controls live.
    virtual bool ViewFiltered() const = 0;
    virtual bool ViewBookmarksShown() const = 0;
    // The bookmark tab's condition, beginning with its own " and ".
    virtual QString ViewBookmarkCondition() const = 0;
    virtual IListFilterFrame *ViewFilterFrame() const = 0;
    // The engine's load is done (the view fits its columns and details to it).
    virtual void ViewListLoaded() = 0;
    // After a reload or refresh (actions, filter text, card).
    virtual void ViewListRefreshed() = 0;
    // A list of the bookmark tabs' cache is freed by a reload.
    virtual void ViewListFreed(TPDList *list) = 0;
};

// The sheets of a list: named layouts of the same list, one of them shown.
class TListSheets
{
public:
    TListSheets();
    QStringList Captions() const { return m_captions; }
    int Count() const { return m_captions.size(); }
    int Current() const { return m_current; }
    QString CurrentCaption() const;
    QString Caption(int index) const { return m_captions.value(index); }
    // The caption of the sheet whose layout is shown (null before the first switch).
    QString ShownCaption() const { return m_shown; }
    void SetShownCaption(const QString &caption) { m_shown = caption; }

    // "Лист n" with the smallest n no sheet has.
    QString NewCaption() const;
    int Add(const QString &caption);
    void Rename(int index, const QString &caption);
    // Drops the sheet; the last one stays.
    bool Remove(int index);
    bool Move(int from, int to);
    // Makes index current; gives the caption shown before (null for none).
    QString Select(int index);
    // The index step sheets away, or -1 past the ends.
    int Step(int step) const;
    void Reset(const QStringList &captions, int current);

    // The sheet file: the captions and which one is current.
    bool Read(const QString &fileName);
    void Write(const QString &fileName) const;

private:
    QStringList m_captions;
    int m_current = 0;
    QString m_shown;
};

class TListController
{
public:
    explicit TListController(TListGeneration generation = TListGeneration::CxGrid());
    virtual ~TListController();
    TListController(const TListController &) = delete;
    TListController &operator=(const TListController &) = delete;

    const TListGeneration &Generation() const { return m_generation; }

    // --- what the list is made of ---
    // The session of the rows: the view's, else the one set.
    virtual TDMSession *Session() const;
    const TPDClass *ObjectClass() const;
    const TPDListClass *ListClass() const;
    const TPDClass *RowClass() const;
    // The classes set on the list (the behaviour's answer unless it has its own).
    const TPDClass *GivenObjectClass() const;
    const TPDListClass *GivenListClass() const;
    TParamsCxGrid *Params() const;
    TFormTreeNode *Node() const;
    TListSettingsFiles SettingsFiles() const;
    QString SettingsName() const;
    void SetSession(TDMSession *session) { m_session = session; }
    void SetClasses(const TPDClass *objectClass, const TPDListClass *listClass = nullptr);
    void SetObjectClass(const TPDClass *objectClass) { m_objectClass = objectClass; }
    void SetListClass(const TPDListClass *listClass) { m_listClass = listClass; }
    void SetParams(TParamsCxGrid *params) { m_params = params; }
    void SetNode(TFormTreeNode *node) { m_node = node; }
    void SetSettingsName(const QString &name) { m_settingsName = name; }

    // --- the behaviour: what this list does (see TListBehaviour) ---
    // Made on first use by the factory (a form's virtual factory, called
    // once the form is fully made), else the engine's own behaviour.
    TListBehaviour &Behaviour() const;
    void SetBehaviourFactory(std::function<std::unique_ptr<TListBehaviour>()> factory);
    // Replaces the behaviour at once.
    void SetBehaviour(std::unique_ptr<TListBehaviour> behaviour);
    bool BehaviourMade() const { return m_behaviour != nullptr; }

    // The view that shows the list (none for a list driven alone).
    void SetView(IListView *view) { m_view = view; }
    IListView *View() const { return m_view; }

    // --- the behaviour's answers, as the engine asks them ---
    void AddSQLParams(QStringList &params);
    QString WhereCondition();
    QString TreeScriptCondition();
    QString SQLFileName() const;
    QString DetailSQLFileName(int level) const;
    TPDList *CreateDefaultList();
    TPDList *CreateNumberedList();
    void LoadList();
    void Reopen();
    bool CheckRightsAlways() const;
    bool IsAutoEdit() const;
    bool HasInsertRight();
    bool CheckInsertRight();
    bool HasRecordRight();
    bool IsReadOnly() const;
    // Editing of a read-only list allowed (a list opened to edit whose behaviour allows it).
    bool EditAllowedReadOnly() const;
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // The engine's own answers, which a behaviour's defaults give.
    QString BaseWhereCondition();
    QString BaseTreeScriptCondition();
    TPDList *BaseCreateDefaultList();
    void BaseLoadList();
    bool BaseHasInsertRight();
    bool BaseCheckInsertRight();
    bool BaseHasRecordRight();

    // --- the condition and parameters ---
    // The scripts' name/value lines of a load; the values the query binds
    // are kept as SQLParams.
    QStringList BuildSQLParams();
    // The bound values of the last BuildSQLParams, and only of it.
    const TSQLParams &SQLParams() const { return m_sqlParams; }
    void AddSessionSQLParams(QStringList &params) { AddSessionSQLParams(Session(), params); }
    // The user's working period, date, organisation values and identifier as
    // name/value lines of the scripts, dates in the session's form; frames
    // use them without a list.
    static void AddSessionSQLParams(TDMSession *session, QStringList &params);
    // Appends " or ( " + IDsCondition + " ) " and consumes it.
    void GetIDsCondition(QString &text);
    // A one-shot condition for the next load; user values named ":NAME" in it.
    void SetLikeFilter(const QString &condition, const QVariantMap &values = {});
    QString LikeFilter() const { return m_likeFilter; }
    // " (upper(F1) like :NAME escape '\' or ...) " with the typed text as NAME:
    // "%" and "_" match themselves, "*" stands for any text (as in the filters).
    static QString LikeFindCondition(const QStringList &fields, const QString &text, QVariantMap &values,
                                     const QString &paramName = QStringLiteral("LIKE_FIND"));

    // --- state ---
    // An extra condition of the owner's (code, never user text).
    std::function<void(QString &condition)> OnGetCondition;
    bool SQLMode = false;
    bool ListEnabled = false;
    bool ConfirmDelete = true;
    bool ViewOnly = false;
    int ListNumber = 0;
    QString IDsCondition;

    // --- the loaded rows ---
    TPDListDataset *Dataset() const { return m_dataset.get(); }
    TSQLQuery *ListQuery() const { return m_listQuery.get(); }
    const QList<TSQLQuery *> &DetailQueries() const { return m_detailQueries; }
    // Makes one query per detail level file present.
    void CreateDetailQueries();
    TPDList *LoadedList() const { return m_loadedList; }
    // The dataset the rows are shown from: the list dataset, or the list query in SQL mode.
    TDataSet *GridDataSet() const;
    bool HasGridDataSet() const { return m_gridDataSet != nullptr; }
    void SetGridDataSet(TDataSet *dataSet);
    // Called when the dataset the rows come from changes.
    std::function<void(TDataSet *)> OnGridDataSetChanged;
    void AttachList(TPDList *list);
    void FreeLoadedList();
    // Shows just the object (a copy of it) in object mode.
    void ShowSingleObject(TPDObject *object);
    TSQLQuery *NewSessionQuery();

    // The refresh: from an action with list parameters the list is loaded
    // anew, otherwise the dataset is reopened; the current record is kept.
    void Refresh(bool fromAction = true);
    QVariant CurrentID() const;
    bool LocateID(const QVariant &id);
    bool LocateRecord(const QString &keyFields, const QVariant &keyValues);
    QVariant RowID(int sourceRow) const;
    TPDObject *CurrentObject() const;

    // --- rights and record operations ---
    bool ChecksRights() const { return Params() || CheckRightsAlways(); }
    // The list parameters' switch; a grid frame's controller has a switch of its own.
    virtual bool AutoCommit() const;
    bool HasRowRight(int sourceRow);
    static QString LockResultText(int lockResult);
    // Starts editing the current row in object mode (rights and lock checked).
    bool Edit();
    // Appends a row, a copy of the current one with copy.
    bool Insert(bool copy);
    void Post();
    // Deletes the selected rows, or the current one: every row is checked
    // first (rights, CanDelete, lock); the rows that fail stay and are
    // reported, the others are deleted and committed once. True when the
    // rows went to their deletion (confirmed and allowed).
    bool Delete();
    // The question before the checked rows are deleted, when ConfirmDelete
    // is on; whether the deletion goes on.
    virtual bool ConfirmRowsDelete();
    // Called on the dataset's edit/insert start and end (the view's look).
    std::function<void(bool editing)> OnEditingChanged;
    // Deletes checked objects (their before-delete step, then the delete);
    // with autoCommit in one transaction of session, committed at the end: a
    // failure rolls all of them back and is added to refused.
    static void DeleteObjects(TDMSession *session, const QList<TPDObject *> &objects, bool autoCommit,
                              QStringList &refused);
    // A row's object read afresh from the database for a delete, kept in
    // loaded; nullptr, with the row named in refused, when another user
    // deleted the row meanwhile or its object may not be deleted.
    static TPDObject *LoadDeletable(const TPDClass *rowClass, TDMSession *session, const QVariant &id,
                                    QStringList &refused, std::vector<TFWPtr<TPDObject>> &loaded);
    // "<id>: reason", a line of the report of rows that were not deleted.
    static QString RefusedLine(const QVariant &id, const QString &reason);
    // "Не удалены записи:" and the lines, when there are any.
    static void ReportRefused(const QStringList &refused);

    // --- the selection ---
    void SetSelection(IListSelection *selection) { m_selection = selection; }
    IListSelection &Selection() const;
    bool MultiSelect() const;
    void SetMultiSelect(bool multi);
    // Selected source rows in selection order (with multi-select), else the current row.
    QList<int> SelectedRows() const;
    using TSelectedProc = std::function<void(TPDObject *object, const QVariant &param)>;
    // Runs proc for every selected row's object (or the current one); in SQL
    // mode their identifiers make IDsCondition for the next load.
    void ForEachSelected(const QVariant &param, bool keepSelection, const TSelectedProc &proc, bool refreshAfter);
    QString GetSelectedIDs(const QString &fieldName);
    // The key field's value(s) of the selection for a picker.
    QVariant SelectedValue(const std::function<bool(QVariant &)> &custom = nullptr);

    // --- sheets ---
    TListSheets &Sheets() { return m_sheets; }
    const TListSheets &Sheets() const { return m_sheets; }

protected:
    // A delete reads the list's rows afresh first (another user may have
    // deleted one). The rows of a grid frame are its record's own, often
    // not stored yet: they are taken as the list holds them.
    virtual bool RereadsListRows() const { return true; }

private:
    QString ConsumeLikeFilter(bool bind);
    struct TVictim
    {
        QVariant ID;
        TPDObject *Object;
    };
    bool CheckDeleteRows(const QList<int> &rows, QList<TVictim> &victims, QStringList &refused,
                         std::vector<TFWPtr<TPDObject>> &loaded);
    void DeleteQueryRows(const QList<TVictim> &victims, QStringList &refused);
    void DeleteListRows(const QList<TVictim> &victims);
    void SetupDatasetEvents();
    void BeginRowTransaction();
    void EndRowTransaction(bool commit);

    TListGeneration m_generation;
    std::function<std::unique_ptr<TListBehaviour>()> m_makeBehaviour;
    mutable std::unique_ptr<TListBehaviour> m_behaviour;
    IListView *m_view = nullptr;
    TDMSession *m_session = nullptr;
    const TPDClass *m_objectClass = nullptr;
    const TPDListClass *m_listClass = nullptr;
    TParamsCxGrid *m_params = nullptr;
    TFormTreeNode *m_node = nullptr;
    QString m_settingsName;
    bool m_readOnly = false;
    bool m_multiSelect = false;

    QString m_likeFilter;
    QVariantMap m_likeValues;
    QVariantMap m_boundLikeValues;
    TSQLParams m_sqlParams;

    std::unique_ptr<TPDListDataset> m_dataset;
    std::unique_ptr<TSQLQuery> m_listQuery;
    QList<TSQLQuery *> m_detailQueries;
    TDataSet *m_gridDataSet = nullptr;
    TPDList *m_loadedList = nullptr;
    bool m_deletingRows = false;

    std::unique_ptr<IListSelection> m_ownSelection;
    IListSelection *m_selection = nullptr;
    TListSheets m_sheets;
    // With automatic commit, the change of a grid row in progress; last, so
    // that it ends before anything it may touch.
    std::optional<TTransactionGuard> m_rowTransaction;
};
