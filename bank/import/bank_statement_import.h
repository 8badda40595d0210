#pragma once

// Readers of the statements the banks send: BPS as XML, Priorbank (also
// Belinvest and MTBank) as keyed text, MTBank also as sectioned text, Idea
// Bank as keyed text for a period. Each reader reads and checks the whole file in memory first - every
// statement, document, number and date it needs - and only then stores: a
// file that fails the checks imports nothing and says why, naming the file
// and the place.
//
// While storing, a document of the file finds the free line a payment order
// left (its order then moves to status 6), the counterparty's account and
// organisation are looked up, and the balances the statement computes are
// compared with the bank's; what could not be resolved goes into the
// statement's import log.
//
// The readers open no window: the choice of the process, the progress and
// the notices go through the interface the bank forms install.

#include "import/bank_statement_files.h"

#include <QString>
#include <QStringList>

class TDMSession;
class TpdBankMoneyDoc;
class TpdOrg;

class IStatementImportUI
{
public:
    virtual ~IStatementImportUI() = default;
    // A business process of the class, picked by the user; 0 when none.
    virtual TObjectID PickProcess(const QString &className) = 0;
    virtual void Progress(const QString &text, int percent) = 0;
    // A tray notice; icon 1 information, 3 error.
    virtual void Notice(const QString &title, const QString &text, int icon) = 0;
};

// The interface in use (null: no pick, no progress, notices dropped).
void SetStatementImportUI(IStatementImportUI *ui);
IStatementImportUI *StatementImportUI();

struct TStatementImportResult
{
    bool imported = false;
    TObjectID lastId;
};

TStatementImportResult ImportBpsStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ);
TStatementImportResult ImportPriorStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ);
TStatementImportResult ImportIdeaStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ);
// MTBank's sectioned statement; counterparties missing from the reference
// books are made (account, organisation with its payer number, bank).
TStatementImportResult ImportMtbStatement(TDMSession *session, const QString &fileName, TpdBankMoneyDoc *templ);

// Stores the organisation's value of the parameter of that code.
void SetOrgParamValue(TpdOrg *org, const QString &code, const QString &value);
