#include "db/db_schema.h"
#include "finance_schema.h"
#include "kassir/fin_kassir_doc.h"
#include "shell_session.h"

// The cash book's journal and its printed form in the finance folder of a
// new database.
void RegisterKassirTree()
{
    const QString library = QString::fromLatin1(FinanceLibrary);
    RegisterSchemaScript(QStringLiteral("finance.kassir.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-12055, FinanceFolderID, QStringLiteral("Книга учета денежных операций"),
                                           library, QStringLiteral("TFormFinKassirDoc"), 12055, 55) +
                             TreeNodeInsertSQL(-12069, FinanceFolderID, QStringLiteral("Кассовая книга"), library,
                                               QStringLiteral("TFormFinRepKassirDoc"), 12069, 69));
}
