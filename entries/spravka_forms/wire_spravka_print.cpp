/*
 * Sets the window titles of two report forms and registers each for its own process, with a
 * caption, a template path, a key and an order number.
 */
#include "spravka_forms/wire_spravka_print.h"

#include "entries_schema.h"
#include "exchange_forms/wire_kurs_razn_print.h"
#include "spravka_forms/wire_spravka_forms.h"

TFormWireSpravkaDocPrint::TFormWireSpravkaDocPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Справка"));
}

TFormWireBalanceTransferPrint::TFormWireBalanceTransferPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Бухгалтерская справка"));
}

void RegisterWireSpravkaPrint()
{
    // The process ID ties a form to its documents, so the two calls must not swap theirs; keys and
    // order numbers differ as well.
    RegisterWireDocPrint(TFormWireSpravkaDocPrint::Class(), QStringLiteral("Справка"), WireSpravkaProcessID,
                         QStringLiteral("TFormWireSpravkaDocPrint\\SpravkaDoc.frf"),
                         QStringLiteral("entries.spravka.print"), EntriesDataOrder + 4);
    RegisterWireDocPrint(TFormWireBalanceTransferPrint::Class(), QStringLiteral("Бухгалтерская справка"),
                         WireTransferProcessID, QStringLiteral("TFormWireBalanceTransferPrint\\BalanceTransfer.frf"),
                         QStringLiteral("entries.transfer.print"), EntriesDataOrder + 5);
}
