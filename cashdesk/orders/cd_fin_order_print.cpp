/*
 * Puts the order forms into the program's registries and supplies the rows a new database needs
 * for them. RegisterFinOrderForms handles the journal, the card and the print form, then passes on
 * the script built by FinOrderSeedSQL.
 */
#include "orders/cd_fin_order_print.h"

#include "cashdesk_schema.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "orders/cd_fin_order_dlg.h"
#include "orders/cd_fin_order_journal.h"
#include "shell_session.h"

TFormFinOrderPrint::TFormFinOrderPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Заказ"));
}

QString FinOrderSeedSQL()
{
    const int journal = TFormFinOrder::GetTreeID();
    // The IDs derive from the tree ID: 12054 gives -12054 for the node and -(12054 * 100 + 1) =
    // -1205401 for the process. The print entry refers to the process by its kod, not by that
    // number.
    return TreeNodeInsertSQL(-journal, CashdeskFolderID, QStringLiteral("Заказ"), QString::fromLatin1(CashdeskLibrary),
                             TFormFinOrder::Class().ClassName(), journal, 40) +
           JournalProcessSQL(-(qint64(journal) * 100 + 1), journal, FinOrderProcessKod, "Заказ", "TpdFinOrder",
                             "TFormFinOrderDlg") +
           PrintEntrySeedSQL(QStringLiteral("kod = '%1'").arg(QLatin1String(FinOrderProcessKod)),
                             QStringLiteral("Заказ"), TFormFinOrderPrint::Class().ClassName(),
                             QString::fromLatin1(FinOrderPrintTemplate));
}

void RegisterFinOrderForms()
{
    RegisterFinOrderJournal();
    RegisterFinOrderDlg();
    // The print form goes into two registries, each checked on its own, so a repeated call adds
    // nothing twice.
    if (!FindReportForm(TFormFinOrderPrint::Class().ClassName()))
        RegisterFlowReportForm(TFormFinOrderPrint::Class(), QStringLiteral("Заказ"));
    if (!FindFormClass(TFormFinOrderPrint::Class().ClassName()))
        RegisterFormClass(TFormFinOrderPrint::Class(), QStringLiteral("Заказ"));
    // After the cash desk's folder.
    RegisterSchemaScript(QStringLiteral("cashdesk.orders.seed"), CashdeskDataOrder + 40, FinOrderSeedSQL());
}
