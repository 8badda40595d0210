/*
 * Registers the bank module's parts in one call, the payment documents and their tables first.
 */
#include "bank_module.h"

#include "docs/bank_pd_doc.h"
#include "payment_forms/bank_payment_module.h"
#include "statement_forms/bank_statement_journal.h"
#include "statements/bank_statements_module.h"

void RegisterBankModule()
{
    RegisterBankPdDocs();
    RegisterBankStatementsModule();
    RegisterBankPaymentModule();
    RegisterBankStatementForms();
}
