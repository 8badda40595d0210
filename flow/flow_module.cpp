#include "flow_module.h"

#include "model/flow_books.h"
#include "document/flow_dm_doc.h"
#include "document/flow_dm_export.h"
#include "document/flow_pd_export.h"
#include "pattern/flow_pd_pattern.h"
#include "model/flow_dm_update.h"
#include "procedures/flow_procedures.h"
#include "model/flow_process.h"
#include "exchange/flow_web_import.h"
#include "procedures/flow_scheduler.h"
#include "procedures/flow_shell_procs.h"
#include "procedures/flow_update_procs.h"
#include "exchange/flow_web_service.h"
#include "exchange/flow_xml_export.h"
#include "fw_context.h"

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
        // The scheduled jobs run in the program's context: its job session is
        // the shell's service session.
        InstallKorvelScheduler(ProgramContext());
        return true;
    }();
    Q_UNUSED(registered);
}
