#include "finance_module.h"

#include "accounts/fin_accounts.h"
#include "articles/fin_articles.h"
#include "books/fin_small_books.h"
#include "finance_schema.h"
#include "money/fin_money_control.h"
#include "operations/fin_operations.h"
#include "orgs/fin_orgs.h"
#include "processes/fin_process.h"

void RegisterFinanceModule()
{
    RegisterFinanceSchema();
    RegisterAccountBooks();
    RegisterSmallFinanceBooks();
    RegisterArticleBooks();
    RegisterFinanceOrgBooks();
    RegisterOperationBooks();
    RegisterFinanceProcesses();
    RegisterMoneyControl();
}
