#include "db/db_schema.h"
#include "finance_schema.h"
#include "kassir/fin_kassir_doc.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"

// The cash book's journal with the process its reports are made by, and the
// printed cash book, in the finance folder of a new database. The rows take
// negative identifiers derived from the node number.
void RegisterKassirTree()
{
    const QString library = QString::fromLatin1(FinanceLibrary);
    RegisterSchemaScript(QStringLiteral("finance.kassir.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12055, FinanceFolderID, QStringLiteral("Книга учета денежных операций"),
                                           library, QStringLiteral("TFormFinKassirDoc"), 12055, 55) +
                             TreeNodeInsertSQL(-12069, FinanceFolderID, QStringLiteral("Кассовая книга"), library,
                                               QStringLiteral("TFormFinRepKassirDoc"), 12069, 69) +
                             JournalProcessSQL(-1205501, 12055, "FIN_KASSIR_DOC", "Отчет кассира", "TpdFinKassirDoc",
                                               "TFormFinKassirDocDlg"));
}
