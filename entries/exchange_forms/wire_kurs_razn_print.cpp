#include "exchange_forms/wire_kurs_razn_print.h"

#include "db/db_schema.h"
#include "entries_schema.h"
#include "form_registry.h"

TFormWireKursRaznDocPrint::TFormWireKursRaznDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Расчёт курсовой разницы"));
}

void RegisterWireKursRaznPrint()
{
    const TReportFormClass &form = TFormWireKursRaznDocPrint::Class();
    if (!FindReportForm(form.ClassName()))
        RegisterFlowReportForm(form, QStringLiteral("Расчёт курсовой разницы"));
    if (!FindFormClass(form.ClassName()))
        RegisterFormClass(form, QStringLiteral("Расчёт курсовой разницы"));
    RegisterSchemaScript(QStringLiteral("entries.exchange.print"), EntriesDataOrder + 3,
                         PrintEntrySeedSQL(QStringLiteral("id = %1").arg(WireKursRaznProcessID),
                                           QStringLiteral("Расчёт курсовой разницы"), form.ClassName(),
                                           QStringLiteral("TFormWireKursRaznDocPrint\\KursRaznDoc.frf")));
}
