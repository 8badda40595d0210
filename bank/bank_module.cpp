#include "bank_module.h"

#include "docs/bank_pd_doc.h"
#include "payment_forms/bank_payment_module.h"
#include "statements/bank_statements_module.h"

void RegisterBankModule()
{
    RegisterBankPdDocs();
    RegisterBankStatementsModule();
    RegisterBankPaymentModule();
}
