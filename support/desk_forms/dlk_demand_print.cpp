/*
 * Puts the printed demand form into the report and window registries, and registers the script
 * that seeds its print entry, all from one registration call.
 */
#include "desk_forms/dlk_demand_print.h"

#include "db/db_schema.h"
#include "form_registry.h"
#include "support_schema.h"

TFormDlkDemandDocPrint::TFormDlkDemandDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Заявка"));
}

void RegisterDlkDemandPrint()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    const TReportFormClass &form = TFormDlkDemandDocPrint::Class();
    // Each registry is searched on its own, so a class already present in one can still be added
    // to the other.
    if (!FindReportForm(form.ClassName()))
        RegisterFlowReportForm(form, QStringLiteral("Заявка"));
    if (!FindFormClass(form.ClassName()))
        RegisterFormClass(form, QStringLiteral("Заявка"));
    // After the demands' process.
    RegisterSchemaScript(QStringLiteral("support.desk.print"), SupportDataOrder + 2,
                         PrintEntrySeedSQL(QStringLiteral("kod = 'DLK_DEMAND_DOC'"), QStringLiteral("Заявка"),
                                           form.ClassName(), QStringLiteral("TFormDlkDemandDocPrint\\Demand.frf")));
}
