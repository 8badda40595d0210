#pragma once

// The journals of the invoices module: invoices received and issued
// ("Счета-фактуры") and proformas ("Проформа").

#include "journal/flow_journal.h"

class TFormAccount : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormAccount, TFormFlowcxDoc2)

public:
    explicit TFormAccount(QWidget *owner = nullptr);
    static int GetTreeID() { return 12018; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    bool PrintSelectedTogether() override { return true; }
    // The invoices of the working period on the node's processes, read
    // through their own finder.
    bool FilterByTreeProcesses() override { return false; }
    // A row whose invoice has no registration date.
    bool RowInError(int sourceRow) const;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

class TFormFinProforma : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinProforma, TFormFlowcxDoc2)

public:
    explicit TFormFinProforma(QWidget *owner = nullptr);
    static int GetTreeID() { return 12062; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The node's part of the condition comes from the journal's script.
    bool FilterByTreeProcesses() override { return false; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The journals in the form registry; safe to call again.
void RegisterInvoiceJournals();
