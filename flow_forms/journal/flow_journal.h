#pragma once

// The document journal: the list form of one kind of flow document. It shows
// the documents of a task-tree node with their status, process and record
// state, runs every document operation through the operations controller,
// prints one or several documents, changes a document's state or process,
// opens the document log, and makes and deletes accounting entries.
//
// TFormFlowcxDoc adds the status and process columns, the entry commands, the
// administrator's procedure runs and status change; TFormFlowcxDoc2 is the
// base of every module journal.

#include "fw_ptr.h"
#include "list/form_base_cx_grid.h"
#include "process/proc_operations.h"

#include <QList>

#include <functional>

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

class TFormFlowcxDoc : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowcxDoc, TFormBaseCxGrid)

public:
    explicit TFormFlowcxDoc(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }

    // --- commands ---
    // "Завершить работу с документом" and "Возобновить работу с документом":
    // the operations of the controller in the journals that route them.
    virtual void FinishWorkExecute() {}
    virtual void ResumeWorkExecute() {}
    // "Сформировать проводки", "Удалить проводки", "Показать проводки".
    void MakeEntriesExecute();
    void DeleteEntriesExecute();
    void ShowEntriesExecute();
    // "Запустить про-ры": runs one procedure entry of the kind on the selected documents.
    void RunProcsExecute(int entryKind);
    // "Изменить статус".
    void ChangeStatusExecute();

    // The documents of the selected rows (the current row when none is
    // selected) in selection order, each loaded anew; the caller owns them.
    std::vector<TFWPtr<TpdFlowDoc>> SelectedDocuments();
    // The document of a source row, loaded anew (owned by the caller).
    TpdFlowDoc *LoadRowDocument(int sourceRow);
    // The list shows no rows.
    bool ListIsEmpty() const;

protected:
    void FormShow() override;
    // The selection is cleared, the work committed in one guarded step, the list refreshed.
    void RunOnSelected(const std::function<void(TpdFlowDoc *doc)> &proc, bool refresh = true);

private:
    QAction *m_entryItems[3] = {};
};

class TFormFlowcxDoc2 : public TFormFlowcxDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFlowcxDoc2, TFormFlowcxDoc)

public:
    explicit TFormFlowcxDoc2(QWidget *owner = nullptr);

    // --- virtual operations, in their order ---
    virtual QVariant GetParentKey() { return QVariant(); }
    virtual TPDObject *GetCurrentObject();
    virtual std::unique_ptr<TProcOperationsDoc> GetOperationsClass();
    virtual bool GetNoCloseAfterEdit() { return false; }
    virtual bool PrintSelectedTogether() { return false; }
    virtual int GetDialogMode() { return 0; }
    virtual TObjectID GetDefaultProcessInID() { return TObjectID(); }
    virtual bool FilterByTreeProcesses() { return true; }

    QString GetWhereCondition() override;

    // Runs one controller operation on the journal.
    void RunOperation(int kind, bool noConfirm);
    // Prints the current document or the selected ones.
    void PrintDocuments(bool withExtra, int extra, bool singleOnly);
    // The flow document of the current row (owned by the caller); SQL mode raises.
    TpdFlowDoc *GetDocumentOfRow();

    void FinishWorkExecute() override { RunOperation(pkClose, false); }
    void ResumeWorkExecute() override { RunOperation(pkReopen, false); }
    // "Статус", "Состояние", "Изменить Б/П", "Лог", "Лог печатных форм", the process list.
    void StatusExecute();
    void ConditionExecute();
    void ChangeProcessExecute();
    void LogExecute();
    void PrintLogExecute();
    void ProcessListExecute();
    // The double-click rule on the documents of the selected rows.
    void OpenSelectedDocuments();
    // Dragging a row does not start right after a double click until the mouse left the view.
    bool DragAllowed() const { return !m_afterDoubleClick; }

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The open rule on one document.
    void OpenDocument(TpdFlowDoc *doc);
    TObjectID PrintCondition();

    bool m_afterDoubleClick = false;
    QPoint m_pressPos;
};
