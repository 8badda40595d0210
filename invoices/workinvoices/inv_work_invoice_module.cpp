/*
 * Builds the SQL that gives a new database its work-invoice rows and registers the module's
 * classes, procedures and forms with the program. The seed is one string of statements that grows
 * in order: tree nodes, the task, the non-cash process with its flow type and settings, its close,
 * open and print entries, then the write-off process. Later statements refer to earlier rows by
 * fixed negative identifiers, so the order matters. Form, class and procedure names go into the
 * rows as plain strings and have to match what the registration calls announce.
 */
#include "workinvoices/inv_work_invoice_module.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "invoices_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "print/fin_doc_print.h"
#include "seed/inv_seed.h"
#include "shell_session.h"
#include "workinvoices/inv_work_invoice.h"
#include "workinvoices/inv_work_invoice_forms.h"
#include "workinvoices/inv_work_invoice_procs.h"
#include "workinvoices/inv_work_invoice_settings.h"

#include <tuple>

namespace {

const char WorkInvoicesLibrary[] = "invoices";
constexpr qint64 WorkInvoiceTaskID = -1800801;
// The flow types of cash and non-cash work invoices, named by the settings.
constexpr qint64 CashTypeID = -1801301;
// The settings below reuse the numbers of the types they name. The two sets go into different
// tables, flow_type and constants, so equal values do not collide.
constexpr qint64 NonCashTypeID = -1801302;
constexpr qint64 CashTypeSettingID = -1801301;
constexpr qint64 NonCashTypeSettingID = -1801302;

// The number serves three times in the seed: 18008 gives the node identifier -18008, the number
// 18008 itself and, as the remainder by 1000, 8. It has to stay unique here and equal to the
// form's GetTreeID().
struct TWorkInvoiceNode
{
    int num;
    const char *name;
    const char *form;
};

constexpr TWorkInvoiceNode WorkInvoiceNodes[] = {
    {18008, "Счета клиентам", "TFormFinEntAccountsDocBN"},
    {18011, "Акт выполненных работ", "TFormFinEntAccountsDocRepAct"},
    {18012, "Счет фактура по НДС", "TFormFinEntAccountsDocRepNds"},
    {18013, "Константы по таможне", "TFormFinEntConstants"},
    {18016, "Счета за работу", "TFormFinEntAccountsDoc"},
};

} // namespace

QString WorkInvoicesSeedSQL()
{
    QString sql;
    for (const TWorkInvoiceNode &node : WorkInvoiceNodes)
        sql += TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.name),
                                 QString::fromLatin1(WorkInvoicesLibrary), QString::fromLatin1(node.form), node.num,
                                 node.num % 1000);
    // The debt of a closed invoice is booked under the task of its process.
    sql += QStringLiteral("INSERT INTO task (task_id, kod, name) VALUES (%1, '18008', 'Счета клиентам');\n")
               .arg(WorkInvoiceTaskID);
    sql += JournalProcessSQL(WorkInvoiceProcessID, 18008, WorkInvoiceProcessKod, "Счет за работу (б/н)",
                             "TpdFinEntAccountsDocBn", "TFormFinEntAccountsDocDlgBn");
    // An UPDATE that matches no row changes nothing and raises no error, so this has to follow the
    // statement that creates the process. CloseAccountsDocBn sets RequireTask when it books the
    // debt, which is why the process carries a task.
    sql += QStringLiteral("UPDATE flow_process_in SET task_id = %1 WHERE id = %2;\n")
               .arg(WorkInvoiceTaskID)
               .arg(WorkInvoiceProcessID);
    // The non-cash invoices are of their flow type, and the settings name
    // both types before anyone visits them.
    sql += QStringLiteral("INSERT INTO flow_type (flow_type_id, kod, name, short_name) VALUES (%1, 20, 'Наличные', "
                          "'Нал');\n"
                          "INSERT INTO flow_type (flow_type_id, kod, name, short_name) VALUES (%2, 21, "
                          "'Безналичные', 'Б/н');\n")
               .arg(CashTypeID)
               .arg(NonCashTypeID);
    sql += QStringLiteral("UPDATE flow_process_in SET flow_type_id = %1 WHERE id = %2;\n")
               .arg(NonCashTypeID)
               .arg(WorkInvoiceProcessID);
    // The type identifier is stored as quoted text: FIN_ENT_ACCOUNTS_BN gets '-1801302'.
    for (const auto &[settingID, code, typeID] :
         {std::tuple{CashTypeSettingID, "FIN_ENT_ACCOUNTS_NAL", CashTypeID},
          std::tuple{NonCashTypeSettingID, "FIN_ENT_ACCOUNTS_BN", NonCashTypeID}})
        sql += QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (%1, '%2', 0, "
                              "'%3', 0);\n")
                   .arg(settingID)
                   .arg(QLatin1String(code))
                   .arg(typeID);
    // The last argument is the key under which RegisterWorkInvoiceProcs registers the procedure;
    // rename both together. Close books the debt and open removes it, so the entries belong as a
    // pair.
    sql += ProcessEntrySQL(WorkInvoiceProcessID, fekClose, "Задолженность по счетам клиентов", "CloseAccountsDocBn");
    sql += ProcessEntrySQL(WorkInvoiceProcessID, fekOpen, "Задолженность по счетам клиентов", "OpenAccountsDocBn");
    // The second form's identifier below works out as -1800801 * 100 - 18 = -180080118.
    const QString process = QStringLiteral("id = ") + QString::number(WorkInvoiceProcessID);
    sql += PrintEntrySeedSQL(process, QStringLiteral("Акт выполненных работ"),
                             QStringLiteral("TFormFinEntAccountsDocRepAct"),
                             QStringLiteral("TFormFinEntAccountsDocRepAct.frf"));
    // The process's second printed form takes an identifier of its own.
    sql += QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, file_path) "
                          "VALUES (%1, %2, 'Счет фактура по НДС', 'TFormFinEntAccountsDocRepNds', %3, "
                          "'TFormFinEntAccountsDocRepNds.frf');\n")
               .arg(WorkInvoiceProcessID * 100 - 18)
               .arg(WorkInvoiceProcessID)
               .arg(int(fekPrint));
    // Write-offs of works: the plain work invoices of their own journal,
    // numbered apart and printed as an act of works done.
    sql += JournalProcessSQL(WriteOffProcessID, 18016, WriteOffProcessKod, "Списание", "TpdFinEntAccountsDoc",
                             "TFormFinEntAccountsDocDlg");
    // Write-offs get a print entry but no close or open entry here, so this seed attaches no debt
    // booking to them.
    sql += PrintEntrySeedSQL(QStringLiteral("id = ") + QString::number(WriteOffProcessID),
                             QStringLiteral("Акт выполненных работ"), QStringLiteral("TFormFinEntAccountsDocRepAct"),
                             QStringLiteral("TFormFinEntAccountsDocRepAct.frf"));
    return sql;
}

void RegisterWorkInvoices()
{
    // Repeated calls do nothing. The flag is set before the work starts, so a nested call returns
    // at once too.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterWorkInvoiceClasses();
    RegisterWorkInvoiceProcs();
    RegisterWorkInvoiceForms();
    RegisterFinEntConstantsForm();
    // The seed text is built now, at registration, and handed over as a finished string.
    RegisterSchemaScript(QStringLiteral("invoices.workinvoices.seed"), InvoicesDataOrder + 20, WorkInvoicesSeedSQL());
}
