/*
 * Registers the three books in turn, each guarding itself against repeated calls.
 */
#include "orgs/fin_orgs.h"

#include "orgs/fin_analytics.h"
#include "orgs/fin_bank_serv.h"
#include "orgs/fin_main_org.h"

void RegisterFinanceOrgBooks()
{
    RegisterMainOrgBook();
    RegisterBankServices();
    RegisterFinAnalytics();
}
