#pragma once

// The steps both document-journal generations share. A journal of either
// generation is a grid list form (the DB-grid one is the same list engine),
// so each step works on the form it is given: the documents of its rows, the
// node's list condition, the state, process, log and entry commands, the
// procedure runs and the filling of an operations controller.

#include "fw_ptr.h"
#include "fw_types.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QAction;
class QIcon;
class QMouseEvent;
class QPoint;
class TFormBaseCxGrid;
struct TGridColumn;
class TProcOperationsDoc;
class TGridFormOperationsList;
class TpdFlowDoc;

class TFlowJournalSteps
{
public:
    explicit TFlowJournalSteps(TFormBaseCxGrid *form) : m_form(form) {}

    // The list shows no rows.
    bool ListIsEmpty() const { return ListIsEmpty(m_form); }
    static bool ListIsEmpty(const TFormBaseCxGrid *form);
    // The document of a source row, loaded anew (owned by the caller): by its
    // process in SQL mode, else by the journal's domain class.
    TpdFlowDoc *LoadRowDocument(int sourceRow) const;
    // The document of the current row (owned by the caller); null on an empty list.
    TpdFlowDoc *LoadCurrentDocument() const;
    // The documents of the selected rows (the current row when none is
    // selected) in selection order.
    std::vector<TFWPtr<TpdFlowDoc>> SelectedDocuments() const;
    // The selection is cleared, the work committed in one guarded step, the list refreshed.
    void RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh = true) const;

    // The node's part of the list condition: its processes, its state, or
    // the tree script of a clone or a node with a filter name.
    QString TreeCondition(bool filterByTreeProcesses) const;

    // The status images: imported, in work, closed, queued, exported, posted.
    static QList<QIcon> StatusImages();
    // The status column's items (value, description, image) in the order given.
    static void FillStatusItems(TGridColumn &column, const QList<int> &order);

    // "Статус": the classes of the selected rows decide; mixed ones refuse.
    void Status(const std::function<void()> &finish, const std::function<void()> &resume) const;
    // "Состояние": a state picked for the selected documents; blocked ones keep theirs.
    void Condition() const;
    // "Изменить Б/П": a process of the class picked for the selected documents.
    void ChangeProcess(const QString &pdsClass) const;
    // The log items are the administrators': others lose them, Shift+L too.
    void HideLogForUsers() const;
    // "Лог", "Лог печатных форм" and the node's process list.
    void Log() const;
    void PrintLog() const;
    void ProcessList() const;
    // The state column's items: the states of the journal class's node.
    void FillStateItems(TGridColumn &column, int treeNum) const;

    // Accounting entries and the administrator's procedure runs and status change.
    void MakeEntries() const;
    void DeleteEntries() const;
    void ShowEntries() const;
    void RunProcs(int entryKind) const;
    void ChangeStatus() const;

    // The designed columns of the fields kept in SQL mode too.
    void KeepColumns(const QStringList &fields) const;
    // The record actions run the controller's kinds; a double click opens
    // the selected documents by the open rule.
    void RouteRecordCommands(const std::function<void(int kind)> &run, std::function<void()> openSelected) const;
    // The action's handler replaced (guarded).
    void Rebind(QAction *action, std::function<void()> handler) const;

    // The controller's fields that both journals fill alike: session, kind,
    // node, the list and its selection mode. In SQL mode the current row
    // gives process and document (false: an empty list, nothing to run).
    bool FillOperation(TProcOperationsDoc &op, TGridFormOperationsList &list, int kind) const;

    // A move with the left button held, far enough from where it was
    // pressed on a row, drags the current row's "ID" (true: it did).
    bool DragRow(QMouseEvent *move, const QPoint &pressPos, bool allowed) const;

    static TObjectID IdOf(const QVariant &value);
    static bool InWork(int status) { return status == 1 || status == 5; }

private:
    TFormBaseCxGrid *m_form;
};
