#include "db/db_schema.h"
#include "finance_schema.h"
#include "kassir/fin_kassir_doc.h"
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
                             QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES "
                                            "(-1205501, 'FIN_KASSIR_DOC', 0, 0, 0);\n"
                                            "INSERT INTO flow_process_in (id, kod, name, pd_class, form, sequences_id, "
                                            "tree_id, tree_num) VALUES (-1205501, 'FIN_KASSIR_DOC', 'Отчет кассира', "
                                            "'TpdFinKassirDoc', 'TFormFinKassirDocDlg', -1205501, -12055, 12055);\n"));
}
