#include "finance_module.h"

#include "accounts/fin_accounts.h"
#include "finance_schema.h"

void RegisterFinanceModule()
{
    RegisterFinanceSchema();
    RegisterAccountBooks();
}
