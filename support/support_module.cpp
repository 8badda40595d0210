#include "support_module.h"

#include "jobs/crm_job.h"
#include "support_schema.h"

void RegisterSupportModule()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterSupportSchema();
    RegisterCrmJobs();
}
