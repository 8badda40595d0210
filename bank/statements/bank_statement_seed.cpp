#include "statements/bank_statement_seed.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "shell_session.h"

namespace {

constexpr int StatementNode = 12057;
constexpr qint64 StatementProcessID = -1205701;
constexpr qint64 ImportedProcessID = -1205702;

// A procedure entry of a seeded process; the identifier follows from the
// process's and the entry's place.
QString EntrySQL(const QString &processCondition, int slot, int kind, const char *proc, const char *name)
{
    return QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                          "SELECT id * 100 - %1, id, '%2', '%3', %4, 0 FROM flow_process_in WHERE %5;\n")
        .arg(slot)
        .arg(QString::fromUtf8(name), QString::fromLatin1(proc))
        .arg(kind)
        .arg(processCondition);
}

// The node of the statements, the process of typed statements and the one
// of imported statements (each numbered by its own sequence, both closing
// with the balance recalculation and check and re-opening with the removal
// of the money documents made from their lines), the state an import gives
// a statement whose paid document matches no payment order, and the free
// lines of bank credit money documents.
QString StatementSeedSQL()
{
    const QString statements = QStringLiteral("id in (%1, %2)").arg(StatementProcessID).arg(ImportedProcessID);
    return TreeNodeInsertSQL(-StatementNode, FinanceFolderID, QStringLiteral("Выписка банка"),
                             QString::fromLatin1(BankLibrary), QStringLiteral("TFormBankMoneyDoc"), StatementNode, 57) +
           JournalProcessSQL(StatementProcessID, StatementNode, "BANK_STATEMENT", "Выписка банка", "TpdBankMoneyDoc",
                             "TFormBankMoneyDocDlg") +
           JournalProcessSQL(ImportedProcessID, StatementNode, "BANK_STATEMENT_IMP", "Выписка банка импортированная",
                             "TpdBankMoneyDocAuto", "TFormBankMoneyDocDlg") +
           EntrySQL(statements, 1, fekClose, "RecalcOstByMoneyBankDoc", "Пересчет остатков") +
           EntrySQL(statements, 2, fekClose, "CalcOstByMoneyBankDoc", "Проверка остатков") +
           EntrySQL(statements, 3, fekOpen, "DeleteExportBankToMoneyDoc2", "Удаление денежного документа") +
           EntrySQL(QStringLiteral("kod = 'FIN_MD_BANK_OUT' and id < 0"), 57, fekClose, "CreateMoneyDoc2BankLine",
                    "Создание линии выписки") +
           EntrySQL(QStringLiteral("kod = 'FIN_MD_BANK_OUT' and id < 0"), 58, fekOpen, "DeleteMoneyDoc2BankLine",
                    "Удаление линий выписки") +
           QStringLiteral("INSERT INTO flow_condition (flow_condition_id, tree_num, name, code, type_condition, "
                          "type_object, is_auto, is_blocked, is_can_del, is_can_open, is_tree_admin, owner, "
                          "changetime) VALUES (-1205701, %1, 'Ошибка импорта выписки', 'BANKMONEYDOC_ERROR', 1, 1, "
                          "1, 0, 0, 1, 0, 'ADMINISTRATOR', CURRENT_TIMESTAMP);\n")
               .arg(StatementNode);
}

} // namespace

void RegisterBankStatementSeed()
{
    RegisterSchemaScript(QStringLiteral("bank.statements.data"), BankDataOrder, StatementSeedSQL());
}
