#include "flow_forms_module.h"

#include "report/flow_base_report_pattern.h"
#include "report/flow_base_report_pattern_int.h"
#include "exchange/flow_exchange_forms.h"
#include "exchange/flow_export_routes.h"
#include "flow_forms_ui.h"
#include "exchange/flow_jobs_forms.h"
#include "pattern/flow_monitor_forms.h"
#include "pattern/flow_pattern_dialog.h"
#include "pattern/flow_pattern_forms.h"
#include "process/flow_process_forms.h"
#include "journal/flow_print_services.h"
#include "process/flow_ref_forms.h"
#include "report/flow_report_functions.h"
#include "report/flow_report_mail.h"
#include "report/flow_reports_archive.h"
#include "flow_sql_console.h"
#include "form_registry.h"
#include "print/print_qr.h"
#include "process/proc_operations.h"

void RegisterFlowFormsModule()
{
    RegisterReportScriptFunctions();
    // The task tree opens report nodes through the runner by class name.
    const QString name = TFormBaseReportPatternInt::Class().ClassName();
    const QString caption = QStringLiteral("Базовая форма для отчетов");
    if (!FindFormClass(name))
        RegisterFormClass(TFormBaseReportPatternInt::Class(), caption);
    if (!FindReportForm(name))
        RegisterReportForm(TFormBaseReportPatternInt::Class(), caption);
    // Templates of the printed forms may place QR codes while the runner runs.
    RegisterQRCodeObject();
    // The engine's e-mail export (its menu item and the hidden entries'
    // e-mail delivery) sends through the mailing lists.
    InstallReportMailHook();
    // The engine's questions and the documents opened from report rows go
    // through the forms.
    InstallFlowFormsUI();
    InstallProcOperationsHooks();
    RegisterSqlConsoleForm();
    RegisterExportRouteForms();
    RegisterProcessForms();
    RegisterReportPatternForm();
    RegisterReportsArchiveForms();
    // Documents print through the print entries of their process.
    InstallFlowPrintServices();
    RegisterExchangeForms();
    RegisterJobsForms();
    RegisterPatternForms();
    RegisterPatternDialog();
    RegisterMonitorForms();
    RegisterFlowRefForms();
}

void UnregisterFlowFormsModule()
{
    UnregisterQRCodeObject();
    RemoveReportMailHook();
    UnregisterExchangeForms();
    UnregisterFlowRefForms();
}
