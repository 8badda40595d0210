/*
 * Registers a printed document form and a schema script that seeds its print entry on a process.
 * The general routine takes the form, caption, process, template and script place as arguments;
 * the last routine calls it for the exchange-difference document.
 */
#include "exchange_forms/wire_kurs_razn_print.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "form_registry.h"

TFormWireKursRaznDocPrint::TFormWireKursRaznDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Расчёт курсовой разницы"));
}

void RegisterWireDocPrint(const TReportFormClass &form, const QString &caption, qint64 processId,
                          const QString &templatePath, const QString &scriptName, int order)
{
    // Each registry is asked by class name before adding; the schema script below is registered on
    // every call.
    if (!FindReportForm(form.ClassName()))
        RegisterFlowReportForm(form, caption);
    if (!FindFormClass(form.ClassName()))
        RegisterFormClass(form, caption);
    RegisterSchemaScript(
        scriptName, order,
        PrintEntrySeedSQL(QStringLiteral("id = %1").arg(processId), caption, form.ClassName(), templatePath));
}

void RegisterWireKursRaznPrint()
{
    RegisterWireDocPrint(TFormWireKursRaznDocPrint::Class(), QStringLiteral("Расчёт курсовой разницы"),
                         WireKursRaznProcessID, QStringLiteral("TFormWireKursRaznDocPrint\\KursRaznDoc.frf"),
                         QStringLiteral("entries.exchange.print"), EntriesDataOrder + 3);
}
