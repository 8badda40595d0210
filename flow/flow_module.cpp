#include "flow_module.h"

#include "flow_books.h"
#include "flow_dm_doc.h"
#include "flow_dm_export.h"
#include "flow_pd_export.h"
#include "flow_pd_pattern.h"
#include "flow_dm_update.h"
#include "flow_procedures.h"
#include "flow_process.h"
#include "flow_web_import.h"
#include "flow_scheduler.h"
#include "flow_shell_procs.h"
#include "flow_update_procs.h"
#include "flow_web_service.h"
#include "flow_xml_export.h"

void RegisterFlowModule()
{
    // The module list may start the engine both as a resident module and by
    // its line in "login.ini".
    static const bool registered = [] {
        RegisterFlowBooks();
        RegisterFlowProcesses();
        RegisterFlowDocMappers();
        RegisterFlowSchema();
        InstallFlowBrowserRegistry();
        RegisterFlowUpdates();
        RegisterFlowExports();
        RegisterFlowProcedures();
        RegisterXmlExportProcedures();
        RegisterWebServiceProcedures();
        RegisterMaintenanceProcedures();
        RegisterWebImportProcedures();
        RegisterShellProcedures();
        RegisterFlowPatterns();
        InstallKorvelScheduler();
        return true;
    }();
    Q_UNUSED(registered);
}
