/*
 * Registers the printed check form and the seed script that gives a database its nodes for the
 * checks journal and three reference books. The script also adds the process of checks and the
 * print entry, both tied to the journal by its tree number. Everything happens in
 * RegisterFinCheckPrintAndSeed; the form class itself only sets its title.
 */
#include "receipts/cd_check_print.h"

#include "books/cd_books_forms.h"
#include "cashdesk_schema.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "receipts/cd_check_journal.h"
#include "shell_session.h"

TFormFinCheckPrint::TFormFinCheckPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Чек"));
}

void RegisterFinCheckPrintAndSeed()
{
    // The same class goes into two registries, the report forms and the ordinary forms. Each is
    // checked separately, so being present in one does not keep it out of the other.
    if (!FindReportForm(TFormFinCheckPrint::Class().ClassName()))
        RegisterFlowReportForm(TFormFinCheckPrint::Class(), QStringLiteral("Чек"));
    if (!FindFormClass(TFormFinCheckPrint::Class().ClassName()))
        RegisterFormClass(TFormFinCheckPrint::Class(), QStringLiteral("Чек"));
    const QString library = QString::fromLatin1(CashdeskLibrary);
    // The tree number also supplies the negative identifiers: 12016 gives -12016 for the node and
    // -(12016 * 100 + 1) = -1201601 for the process. Changing it would change all of these
    // together, along with the print entry's condition.
    const int journal = TFormFinCheck::GetTreeID();
    // After the cash desk's folder; the process of checks numbers from a
    // sequence of its own and prints the check.
    RegisterSchemaScript(
        QStringLiteral("cashdesk.receipts.tree"), CashdeskDataOrder + 10,
        TreeNodeInsertSQL(-journal, CashdeskFolderID, QStringLiteral("Чеки"), library,
                          TFormFinCheck::Class().ClassName(), journal, 16) +
            TreeNodeInsertSQL(-TFormScsSpUslugi::GetTreeID(), CashdeskFolderID, QStringLiteral("Услуги"), library,
                              TFormScsSpUslugi::Class().ClassName(), TFormScsSpUslugi::GetTreeID(), 31) +
            TreeNodeInsertSQL(-TFormTypePay::GetTreeID(), CashdeskFolderID, QStringLiteral("Типы оплат"), library,
                              TFormTypePay::Class().ClassName(), TFormTypePay::GetTreeID(), 32) +
            TreeNodeInsertSQL(-TFormScsSpCreditCheck::GetTreeID(), CashdeskFolderID, QStringLiteral("Карты"), library,
                              TFormScsSpCreditCheck::Class().ClassName(), TFormScsSpCreditCheck::GetTreeID(), 33) +
            JournalProcessSQL(-(qint64(journal) * 100 + 1), journal, FinCheckProcessKod, "Чек", "TpdFinCheck", "") +
            PrintEntrySeedSQL(QStringLiteral("tree_num = %1").arg(journal), QStringLiteral("Чек"),
                              TFormFinCheckPrint::Class().ClassName(), QString::fromLatin1(FinCheckPrintTemplate)));
}
