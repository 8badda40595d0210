#pragma once

// The document journal: the list form of one kind of flow document. It shows
// the documents of a task-tree node with their status, process and record
// state, runs every document operation through the operations controller,
// prints one or several documents, changes a document's state or process,
// opens the document log, and makes and deletes accounting entries.
//
// TFormFlowcxDoc is the journal of both list generations: it takes the
// generation as a value (the cx grid unless told), and where the older
// DB-grid journals look or behave otherwise it asks that value. On its own
// it shows the status and process columns, the entry commands and the
// administrator's procedure runs; a journal that routes its record commands
// through the operations controller says so once (RouteThroughController),
// which TFormFlowcxDoc2 here and TFormFlowDoc2 (flow_journal_db.h) do for
// every module journal.

#include "fw_ptr.h"
#include "list/form_base_cx_grid.h"
#include "list/list_bookmarks.h"
#include "process/proc_operations.h"

#include <QKeySequence>
#include <QList>
#include <QPoint>

#include <functional>
#include <vector>

class QMenu;
class TpdFlowDoc;

// The accounting operations of a process, as the entries module answers
// them; without one installed a process has none.
using TProcessAccountingOpsHook = std::function<QList<TObjectID>(TDMSession *session, TObjectID processID)>;
void SetProcessAccountingOpsHook(TProcessAccountingOpsHook hook);

// Identifiers of the procedure-entry kinds the administrator may run by hand.
enum TFlowRunProcKind
{
    frpExport = 0,
    frpOpen = 3,
    frpClose = 4,
};

// The status tabs of the DB-grid journals: in work (in work or imported),
// processed (every other status) and all.
class TFlowDocBookmark : public TFormBaseBookmark
{
    BOOKMARK_CLASS(TFlowDocBookmark)

public:
    TFlowDocBookmark() = default;
    // The tab "Все"; none when the tabs come from a bookmark script.
    int GetAllTabIndex() override { return Scripted ? -1 : 2; }
    void FillTabNames(QStringList &names) override;
    int GetTabOfObject(TPDObject *object) override;
    QString GetTabCondition() override;
};

class TFormFlowcxDoc : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowcxDoc, TFormBaseCxGrid)

public:
    explicit TFormFlowcxDoc(QWidget *owner = nullptr, const TListGeneration &generation = TListGeneration::CxGrid());

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // --- virtual operations of a routed journal, in their order ---
    virtual QVariant GetParentKey() { return QVariant(); }
    virtual TPDObject *GetCurrentObject();
    virtual std::unique_ptr<TProcOperationsDoc> GetOperationsClass();
    virtual bool GetNoCloseAfterEdit() { return false; }
    // False: a copy chooses its process; true keeps its source's (the
    // controller honours it for the DB-grid generation only).
    virtual bool GetCopyKeepsProcess() { return false; }
    virtual bool PrintSelectedTogether() { return false; }
    virtual int GetDialogMode() { return 0; }
    virtual TObjectID GetDefaultProcessInID() { return TObjectID(); }
    virtual bool FilterByTreeProcesses() { return true; }
    // The documents' column naming their process, as the node's process
    // condition names it.
    virtual QString ProcessColumn() const { return QStringLiteral("FLOW_PROCESS_IN_ID"); }

    const TBookmarkClass &GetBookmarkFormClass() const override;

    // --- commands ---
    // "Завершить работу с документом" and "Возобновить работу с документом":
    // the controller's operations in a routed journal; else the DB-grid
    // journal closes or re-opens the selected documents itself in one
    // transaction, all or nothing, and the cx one leaves them to its module.
    virtual void FinishWorkExecute();
    virtual void ResumeWorkExecute();
    // "Сформировать проводки", "Удалить проводки", "Показать проводки".
    void MakeEntriesExecute();
    void DeleteEntriesExecute();
    void ShowEntriesExecute();
    // "Запустить про-ры": runs one procedure entry of the kind on the selected documents.
    void RunProcsExecute(int entryKind);
    // "Изменить статус".
    void ChangeStatusExecute();
    // Runs one controller operation on the journal.
    void RunOperation(int kind, bool noConfirm);
    // Prints the current document or the selected ones.
    void PrintDocuments(bool withExtra, int extra, bool singleOnly);
    // "Статус": the classes of the selected rows decide; mixed ones refuse.
    void StatusExecute();
    // "Состояние": a state picked for the selected documents; blocked ones keep theirs.
    void ConditionExecute();
    // "Изменить Б/П": a process of the current document's process class (in
    // the DB-grid journal's SQL mode, of the journal's class) picked for the
    // selected documents.
    void ChangeProcessExecute();
    // "Лог", "Лог печатных форм" and the node's process list.
    void LogExecute();
    void PrintLogExecute();
    void ProcessListExecute();
    // "Очистить лог" of the DB-grid journals: the current document's log removed.
    void ClearLogExecute();
    // "Подробнее" of the DB-grid journals: the popup item "Окно режимов", when the menu has one.
    void ModesExecute();
    // The double-click rule on the documents of the selected rows.
    void OpenSelectedDocuments();
    // Dragging a row does not start right after a double click until the
    // mouse left the view (the cx grid's rule; the DB grid always drags).
    bool DragAllowed() const { return !m_afterDoubleClick; }

    // --- the documents of the rows ---
    // The list shows no rows.
    bool ListIsEmpty() const;
    // The document of a source row, loaded anew (owned by the caller): by its
    // process in SQL mode, else by the journal's domain class.
    TpdFlowDoc *LoadRowDocument(int sourceRow);
    // The document of the current row (owned by the caller); null on an empty list.
    TpdFlowDoc *LoadCurrentDocument();
    // The flow document of the current row (owned by the caller); SQL mode raises.
    TpdFlowDoc *GetDocumentOfRow();
    // The documents of the selected rows (the current row when none is
    // selected) in selection order, each loaded anew; the caller owns them.
    std::vector<TFWPtr<TpdFlowDoc>> SelectedDocuments();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void Localize() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The record commands, the status, state, printing and log commands go
    // through the operations controller; called once by a constructor.
    void RouteThroughController();
    // The selection is cleared, the work committed in one guarded step, the list refreshed.
    void RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh = true);

private:
    // Adds an action of the form (in target's menu when given) with its guarded handler.
    QAction *AddCommand(QMenu *target, const char *name, const QString &caption, std::function<void()> handler,
                        const QKeySequence &keys = {});
    // The action's handler replaced (guarded).
    void Rebind(QAction *action, std::function<void()> handler);
    // The designed columns of the fields kept in SQL mode too.
    void KeepColumns(const QStringList &fields);
    // The state printed documents take, when the node has one.
    TObjectID PrintCondition();
    // The open rule of the cx journal on one document.
    void OpenDocument(TpdFlowDoc *doc);
    // One direct close (true) or re-open of the current or selected documents.
    void RunDirect(bool close);
    // Closes or re-opens one document; false (with its message) when it fails.
    bool DirectOne(TpdFlowDoc *doc, int sourceRow, bool close);
    // A move with the left button held, far enough from where it was
    // pressed on a row, drags the current row's "ID" (true: it did).
    bool DragRow(QMouseEvent *move);

    QAction *m_entryItems[3] = {};
    bool m_routed = false;
    bool m_afterDoubleClick = false;
    QPoint m_pressPos;
};

// What a journal's list does: a routed journal adds its node's part to the
// condition; the DB-grid journals delete through the controller when routed
// and otherwise refuse a document out of work. The older journals' lists
// (flow_journal_db.h) build on it.
class TFormFlowcxDoc::TBehaviour : public TFormBehaviour<TFormFlowcxDoc, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    QString WhereCondition() override;
    void DeleteRecords() override;

private:
    // The node's part of the list condition: its processes, its state, or
    // the tree script of a clone or a node with a filter name.
    QString TreeCondition();
};

// The journal whose commands go through the operations controller: the base
// of the module journals of the cx grid.
class TFormFlowcxDoc2 : public TFormFlowcxDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFlowcxDoc2, TFormFlowcxDoc)

public:
    explicit TFormFlowcxDoc2(QWidget *owner = nullptr);
};
