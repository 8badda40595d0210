/*
 * Registers the support schema, jobs, forms, print and import procedures and the monitor in one
 * pass, guarded by a static flag.
 */
#include "support_module.h"

#include "desk/dlk_desk.h"
#include "desk_forms/dlk_book_forms.h"
#include "desk_forms/dlk_demand_forms.h"
#include "desk_forms/dlk_demand_print.h"
#include "forms/crm_book_forms.h"
#include "forms/crm_job_forms.h"
#include "forms/crm_new_task.h"
#include "import/dlk_import.h"
#include "jobs/crm_job.h"
#include "monitor/crm_monitor.h"
#include "support_schema.h"

void RegisterSupportModule()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls below, so a call made again from within one of them would also return
    // at once.
    registered = true;
    RegisterSupportSchema();
    RegisterCrmJobs();
    RegisterDlkDesk();
    RegisterDlkBookForms();
    RegisterDlkDemandForms();
    RegisterDlkDemandPrint();
    RegisterDlkImportProcedures();
    RegisterCrmBookForms();
    RegisterCrmJobForms();
    RegisterFindNewTask();
    RegisterCrmMonitor();
}
