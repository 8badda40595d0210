/*
 * Runs the registration steps of salary and money once per process, in a fixed order that starts
 * with the schema and ends with the seed rows.
 */
#include "salary/inv_salary_module.h"

#include "money/inv_money_dialogs.h"
#include "money/inv_money_offset.h"
#include "money/inv_money_procs.h"
#include "money/inv_money_reports.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_cash.h"
#include "salary/inv_salary_forms.h"
#include "salary/inv_salary_print.h"
#include "salary/inv_salary_procs.h"
#include "salary/inv_salary_schema.h"
#include "salary/inv_salary_seed.h"

void RegisterSalaryAndMoney()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the steps, not after them, so a call made from inside one of them returns at
    // once.
    registered = true;
    RegisterSalarySchema();
    RegisterSalary();
    RegisterSalaryProcs();
    RegisterMoneyProcs();
    RegisterMoneyReports();
    RegisterMoneyDialogs();
    RegisterMoneyOffsetDialog();
    RegisterSalaryForms();
    RegisterSalaryCashForms();
    RegisterSalaryPrintForms();
    RegisterSalarySeed();
}
