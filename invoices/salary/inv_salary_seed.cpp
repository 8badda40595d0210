/*
 * Builds, as one SQL string, the rows that salary needs in a new database: tree nodes, business
 * processes with their entries, print entries and the setting that chooses how salary is paid.
 * Statements are appended in the order they must run, since later ones refer to rows made earlier.
 * Form, class and procedure names are written as plain text, so renaming a registered one means
 * changing it here too. RegisterSalarySeed passes the finished string to the schema registry.
 */
#include "salary/inv_salary_seed.h"

#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "finance_schema.h"
#include "invoices_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi_books.h"
#include "print/fin_doc_print.h"

namespace {

// Seeded identifiers are negative and built from the node number: node 12088, first process, gives
// -(12088 * 100 + 1) = -1208801. The task may share the value because it lives in another table.
constexpr qint64 SalaryProcessID = -1208801;
constexpr qint64 SalaryTaskID = -1208801;
// Two processes of one journal, node 12023: the last two digits, 01 and 02, tell them apart.
constexpr qint64 SalaryCashInID = -1202301;
constexpr qint64 SalaryCashOutID = -1202302;
constexpr qint64 SalaryPaySettingID = -1208890;
// The outgoing cash order of "Движение наличных денежных средств" (node 12059,
// second process): the paysheet pays salary by it.
constexpr qint64 CashOrderOutProcessID = -(qint64(12059) * 100 + 2);

// Makes one procedure entry of the accrual process. Its id is the process id times 100 minus the
// kind, so a kind of 2 would give -120880102; each kind can therefore occur once per process.
QString EntrySQL(TFlowEntryKind kind, const QString &proc)
{
    return QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, in_ext, "
                          "Disable) VALUES (%1, %2, %3, %4, %5, 0, 0);\n")
        .arg(SalaryProcessID * 100 - int(kind))
        .arg(SalaryProcessID)
        .arg(SQLQuoted(QStringLiteral("Начисление з/п")), SQLQuoted(proc))
        .arg(int(kind));
}

} // namespace

QString SalarySeedSQL()
{
    // The node's id is its number negated, and the last argument is the number modulo 1000, here
    // 12088 % 1000 = 88. The nodes below with literal numbers follow the same rule.
    QString sql = TreeNodeInsertSQL(-SalaryJournalNode, FinanceFolderID, QStringLiteral("Начисление з/п"),
                                    QStringLiteral("invoices"), QStringLiteral("TFormFinSalaryNew"), SalaryJournalNode,
                                    SalaryJournalNode % 1000);
    sql += TreeNodeInsertSQL(-12087, FinanceFolderID, QStringLiteral("Сотрудники для зарплаты"),
                             QStringLiteral("invoices"), QStringLiteral("TFormFinEmployesSalary"), 12087, 87);
    // The money reports: a money document printed for a cashier, the rests.
    sql += TreeNodeInsertSQL(-12075, FinanceFolderID, QStringLiteral("Печать доверенности"), QStringLiteral("invoices"),
                             QStringLiteral("TFormRepFinMoneyDoc"), 12075, 75);
    sql += TreeNodeInsertSQL(-51085, FinanceFolderID, QStringLiteral("Остатки в кассе"), QStringLiteral("invoices"),
                             QStringLiteral("TFormFinRepMoneyRest"), 51085, 85);
    // The accrued salary is a debt booked under the task of its process.
    sql +=
        QStringLiteral("INSERT INTO task (task_id, kod, name) VALUES (%1, '12088', 'Зарплата');\n").arg(SalaryTaskID);
    sql += JournalProcessSQL(SalaryProcessID, SalaryJournalNode, SalaryProcessKod, "Начисление з/п", "TpdFinSalary",
                             "TFormFinSalatyNewDlg");
    // Has to come after the task insert and after the process is made: the update matches by id
    // and would change nothing if the row were not there yet.
    sql += QStringLiteral("UPDATE flow_process_in SET task_id = %1 WHERE id = %2;\n")
               .arg(SalaryTaskID)
               .arg(SalaryProcessID);
    // These names are looked up among the procedures that RegisterSalaryProcs registers.
    sql += EntrySQL(fekClose, QStringLiteral("CloseFinSalary"));
    sql += EntrySQL(fekOpen, QStringLiteral("OpenFinSalary"));
    sql +=
        PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(SalaryProcessID), QStringLiteral("Начисление з/п"),
                          QStringLiteral("TFormRepFinSalary"), QStringLiteral("TFormRepFinSalary.frf"));
    // The salary cash documents, printed as money documents.
    sql += TreeNodeInsertSQL(-SalaryCashJournalNode, FinanceFolderID, QStringLiteral("Зарплата"),
                             QStringLiteral("invoices"), QStringLiteral("TFormSalary"), SalaryCashJournalNode,
                             SalaryCashJournalNode % 1000);
    sql += JournalProcessSQL(SalaryCashInID, SalaryCashJournalNode, SalaryCashInKod, "Начисление зарплаты",
                             "TpdFinKassa", "TFormSalaryDlgIn");
    sql += JournalProcessSQL(SalaryCashOutID, SalaryCashJournalNode, SalaryCashOutKod, "Выдача зарплаты", "TpdFinKassa",
                             "TFormSalaryDlgOut");
    // One condition covers both salary cash processes, so they share a caption, form and template.
    sql += PrintEntrySeedSQL(QStringLiteral("id in (%1, %2)").arg(SalaryCashInID).arg(SalaryCashOutID),
                             QStringLiteral("Денежный документ"), QStringLiteral("TFormRepFinMoneyDoc"),
                             QStringLiteral("TFormRepFinMoneyDoc.frf"));
    // The offset is a money document of "Денежные операции", printed as one.
    sql += JournalProcessSQL(MoneyOffsetProcessID, 12085, MoneyOffsetProcessKod, "Взаимозачет", "TpdFinMoneyDoc2",
                             "TFormFinMoneyDoc2VzDlg2");
    sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(MoneyOffsetProcessID),
                             QStringLiteral("Денежный документ"), QStringLiteral("TFormRepFinMoneyDoc"),
                             QStringLiteral("TFormRepFinMoneyDoc.frf"));
    // A new database pays salary by outgoing cash orders, so that the
    // paysheet works before anyone visits the settings.
    sql += QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (%1, "
                          "'FIN_MONEY_DOC_SALARY', 0, '%2', 0);\n")
               .arg(SalaryPaySettingID)
               .arg(CashOrderOutProcessID);
    return sql;
}

void RegisterSalarySeed()
{
    // The SQL is composed at registration; InvoicesDataOrder keeps the data apart from the tables,
    // which are registered under InvoicesOrder.
    RegisterSchemaScript(QStringLiteral("invoices.salary.seed"), InvoicesDataOrder, SalarySeedSQL());
}
