/*
 * Holds what the receipt cards have in common: where the receipt printer comes from, which card
 * suits a process, and the registration of the cards with their seed data. The printer factory is
 * one shared object that SetCheckPrinterFactory writes and NewCheckPrinter reads on every call, so
 * a replacement takes effect from the next printer on.
 */
#include "checkcards/cd_check_cards.h"

#include "cashdesk_schema.h"
#include "checkcards/cd_check_dlg.h"
#include "checkcards/cd_check_short_dlg.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "receipts/cd_check_journal.h"
#include "receipts/cd_check_print.h"
#include "receipts/cd_print_check.h"

namespace {

// Returns a reference to a local static, so the setter and the reader work on one object, which
// exists from the first call whatever the start-up order.
TCheckPrinterFactory &PrinterFactory()
{
    static TCheckPrinterFactory factory;
    return factory;
}

// The one-line receipts' processes under the checks journal, each with its
// own numbering and the printed check; after the journal's node.
void RegisterCheckCardsSeed()
{
    const int journal = TFormFinCheck::GetTreeID();
    // Suffix 1 belongs to the journal's own process, so these start at 2 and count down: journal
    // 12016 gives -1201602 and -1201603. The last update fills in the full card just where that
    // process has no form yet, so a form already chosen stays.
    const qint64 first = -(qint64(journal) * 100 + 2);
    RegisterSchemaScript(
        QStringLiteral("cashdesk.checkcards.processes"), CashdeskDataOrder + 20,
        JournalProcessSQL(first, journal, "FIN_CHECK_SHORT", "Квитанции", "TpdFinCheck", "TFormFinCheckShortDlg") +
            JournalProcessSQL(first - 1, journal, "FIN_CHECK_SHORT_NC", "Квитанции без чека", "TpdFinCheck",
                              "TFormFinCheckShortNotCheckDlg") +
            PrintEntrySeedSQL(QStringLiteral("kod in ('FIN_CHECK_SHORT', 'FIN_CHECK_SHORT_NC')"), QStringLiteral("Чек"),
                              TFormFinCheckPrint::Class().ClassName(), QString::fromLatin1(FinCheckPrintTemplate)) +
            // The journal's own process of checks opens them in the full card.
            QStringLiteral("UPDATE flow_process_in SET form = 'TFormFinCheckDlg' WHERE id = %1 AND "
                           "(form IS NULL OR form = '');\n")
                .arg(-(qint64(journal) * 100 + 1)));
}

void RegisterDocDialogOnce(const TFormClass &formClass, const QString &caption)
{
    if (!FindDocDialogForm(formClass.ClassName(), true))
        RegisterDocDialogForm(formClass, caption);
}

} // namespace

void SetCheckPrinterFactory(TCheckPrinterFactory factory)
{
    PrinterFactory() = std::move(factory);
}

std::unique_ptr<TPrintCheck> NewCheckPrinter()
{
    if (PrinterFactory())
        return PrinterFactory()();
    return std::make_unique<TPrintCheck>();
}

// Looks for the class name anywhere in the text, with case respected, so extra text around the
// name does no harm. An empty or unknown form falls through to the full card.
QString CheckCardClassName(const QString &processForm)
{
    // The no-check card's name contains the one-line card's: it is asked first.
    for (const char *name : {"TFormFinCheckShortNotCheckDlg", "TFormFinCheckShortDlg"})
        if (processForm.contains(QLatin1String(name)))
            return QLatin1String(name);
    return QStringLiteral("TFormFinCheckDlg");
}

// The dialogs are registered behind a check for an existing entry.
void RegisterCheckCards()
{
    RegisterCheckCard();
    RegisterDocDialogOnce(TFormFinCheckShortDlg::Class(), QStringLiteral("Квитанции"));
    RegisterDocDialogOnce(TFormFinCheckShortNotCheckDlg::Class(), QStringLiteral("Квитанции без чека"));
    RegisterCheckCardsSeed();
}
