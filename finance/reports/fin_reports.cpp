/*
 * Registers the report classes with their captions, once per process, before any report list is
 * created.
 */
#include "reports/fin_reports.h"

#include "reports/fin_money_rest.h"
#include "reports/fin_rep_mcosv.h"
#include "sql/sql_session.h"

void RegisterFinanceReports()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinRepMCOSVWork::Class(), TpdFinRepMCOSVWork::GetClassCaption());
    RegisterPDClass(TpdFinRepMCOSVSaldo::Class(), TpdFinRepMCOSVSaldo::GetClassCaption());
    RegisterPDClass(TpdFinRepMCOSV::Class(), TpdFinRepMCOSV::GetClassCaption());
    RegisterPDClass(TpdFinRepMoneyRest::Class(), TpdFinRepMoneyRest::GetClassCaption());
    // Only the statement rows get a mapper; the sheet and money-rest rows are built in memory.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinRepMCOSVSaldo::Class(), TdmFinRepMcosvSaldo::Class());
}
