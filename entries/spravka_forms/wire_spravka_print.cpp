#include "spravka_forms/wire_spravka_print.h"

#include "entries_schema.h"
#include "exchange_forms/wire_kurs_razn_print.h"

TFormWireSpravkaDocPrint::TFormWireSpravkaDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Справка"));
}

void RegisterWireSpravkaPrint()
{
    RegisterWireDocPrint(TFormWireSpravkaDocPrint::Class(), QStringLiteral("Справка"), WireSpravkaProcessID,
                         QStringLiteral("TFormWireSpravkaDocPrint\\SpravkaDoc.frf"),
                         QStringLiteral("entries.spravka.print"), EntriesDataOrder + 4);
}
