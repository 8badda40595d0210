#pragma once

// The operations controller of the monitors: one command on a monitor line.
// The line's document is made and edited in its process's card (insert,
// edit, view), the line steps forward along its pattern (close) and back
// (re-open), is deleted with its document, or a new monitor starts from a
// pattern. The base's run, transaction, rights and dialog machinery stay;
// only the operations below answer for the line.

#include "process/proc_operations.h"

#include <QList>

class TPDListDataset;
class TpdFlowMonitorLine;
class TpdFlowMonitorLineList;

// Pages of the three-page monitor, in page order.
enum TFlowMonitorPage
{
    fmpWork = 0,   // "В работе"
    fmpClosed = 1, // "Обработанные"
    fmpMine = 2,   // "Все мои документы"
};

class TProcOperationsPattern : public TProcOperationsBase
{
public:
    TProcOperationsPattern();
    ~TProcOperationsPattern() override;

    // The datasets of a monitor's pages, in page order (not owned; up to three).
    void SetPageDatasets(const QList<TPDListDataset *> &datasets) { m_pages = datasets; }
    const QList<TPDListDataset *> &PageDatasets() const { return m_pages; }

    // Handed to a new monitor's lines (the support module's organisation).
    TObjectID ObjectID;
    // The pattern of a new monitor; 0 lets the user pick one.
    TObjectID PatternID;

    // The current line: loaded by the dataset's current row on first use.
    TpdFlowMonitorLine *Line();

    // --- the base's operations ---
    TpdProcessIn *GetProcessIn(TpdFlowDoc *doc) override;
    void RestorePosition(TpdFlowDoc *doc) override;
    TObjectID GetSourceDocumentID() override;
    TpdFlowDoc *GetDocument() override;
    QString GetDialogFormName() override;
    bool CheckEditRights() override;
    bool CloseDocument(TpdFlowDoc *doc) override;
    bool ReopenDocument(TpdFlowDoc *doc) override;
    bool DeleteDocument(TpdFlowDoc *doc) override;
    bool CheckEditable(TpdFlowDoc *doc) override;
    bool ConfirmDelete(TpdFlowDoc *doc) override;
    void EditDocument(TpdFlowDoc *doc) override;
    void CreateFromPattern() override;
    void RefreshAfterExecute(TpdFlowDoc *doc) override;
    void AdjustOperation() override;

private:
    // The step forward of a line; a non-document child steps on at once.
    void StepForward(TpdFlowMonitorLine *line);
    // The step back of a line; removing a line steps back into its parent.
    void StepBack(TpdFlowMonitorLine *line);
    void RemoveLine(TpdFlowMonitorLine *line);
    // A saved child of the line at pattern object patternObjectID; status -1
    // takes the status of the object's type.
    TObjectID OpenChild(TpdFlowMonitorLine *line, TObjectID patternObjectID, int status, TObjectID docID);
    TpdFlowMonitorLine *LoadLine(TObjectID id);
    // Refreshes the entries of the refresh list held by a list; false when
    // the list held none of them.
    bool RefreshListItems(TPDList *list);
    void RefreshPages();

    TFWPtr<TpdFlowMonitorLine> m_line;
    TFWPtr<TpdProcessIn> m_processIn;
    QList<TPDListDataset *> m_pages;
};

// The task-tree node of a line's pattern object; null without a number.
TFormTreeNode *PatternLineNode(TpdFlowMonitorLine *line);
