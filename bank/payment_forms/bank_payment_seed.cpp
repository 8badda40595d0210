/*
 * Builds the SQL that fills a new database with the task-tree nodes, processes and process entries
 * of the payment documents, and registers it as a schema script. The text is one chain of
 * statements joined in the order they have to run. Fixed negative identifiers tie the parts
 * together: a process is inserted under its constant and later statements select it by the same
 * constant.
 */
#include "payment_forms/bank_payment_seed.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "print/fin_doc_print.h"
#include "shell_session.h"

namespace {

// The seeded processes have negative identifiers, and PaymentEntrySQL relies on that: its id < 0
// filter would drop a positive one.
constexpr qint64 NationalOrderProcessID = -4600301;
constexpr qint64 CurrencyOrderProcessID = -4600302;
constexpr qint64 RequestProcessID = -4600401;
constexpr qint64 ReestrProcessID = -4600201;

// A procedure entry on the seeded processes the condition selects; its
// identifier follows from the process's and the slot.
QString PaymentEntrySQL(const QString &processCondition, int slot, int kind, const char *proc, const char *name)
{
    // The identifier is the process's times 100 less the slot: process -4600301 with slot 1 gives
    // -460030101. Slots must stay between 1 and 99 and differ within a process, because slot 100
    // would run into the next process's range. Each arg call fills the lowest markers left, so the
    // calls must follow the marker numbers. The brackets around the condition keep an OR inside it
    // from escaping the id < 0 test.
    return QStringLiteral("INSERT INTO flow_process_out (id, process_in_id, Name, proc_export, type_object, Disable) "
                          "SELECT id * 100 - %1, id, '%2', '%3', %4, 0 FROM flow_process_in WHERE (%5) AND id < 0;\n")
        .arg(slot)
        .arg(QString::fromUtf8(name), QString::fromLatin1(proc))
        .arg(kind)
        .arg(processCondition);
}

} // namespace

QString BankPaymentSeedSQL()
{
    const QString library = QString::fromLatin1(BankLibrary);
    // The two order processes get the statement line entries; the wider condition below adds the
    // requests for the print entry.
    const QString orders = QStringLiteral("id in (%1, %2)").arg(NationalOrderProcessID).arg(CurrencyOrderProcessID);
    const QString all = QStringLiteral("id in (%1, %2, %3)")
                            .arg(NationalOrderProcessID)
                            .arg(CurrencyOrderProcessID)
                            .arg(RequestProcessID);
    // The entries are inserted by selecting from flow_process_in, so the process rows must come
    // first; with them missing, the selects would find nothing and add no entry. The update sets
    // is_auto only where it is still null, which keeps a value already given.
    return TreeNodeInsertSQL(-46000, FinanceFolderID, QStringLiteral("Платежные документы"), library,
                             QStringLiteral("TFormBankPdDoc"), 46000, 46) +
           TreeNodeInsertSQL(-46002, FinanceFolderID, QStringLiteral("Реестр платёжных требований"), library,
                             QStringLiteral("TFormBankReestr"), 46002, 46.02) +
           TreeNodeInsertSQL(-46003, FinanceFolderID, QStringLiteral("Платежные поручения"), library,
                             QStringLiteral("TFormBankDocPP"), 46003, 46.03) +
           TreeNodeInsertSQL(-46004, FinanceFolderID, QStringLiteral("Платежные требования"), library,
                             QStringLiteral("TFormBankPdDocPT"), 46004, 46.04) +
           JournalProcessSQL(NationalOrderProcessID, 46003, "BANK_PP", "Платежное поручение", "TpdBankPdDocCur",
                             "TFormBankDocDlg") +
           JournalProcessSQL(CurrencyOrderProcessID, 46003, "BANK_PP_CUR", "Платежное поручение в валюте",
                             "TpdBankPdDocCur", "TFormBankDocCurrDlg") +
           JournalProcessSQL(RequestProcessID, 46004, "BANK_PT", "Платежное требование", "TpdBankPdDocPT",
                             "TFormBankDocDlgTr") +
           JournalProcessSQL(ReestrProcessID, 46002, "BANK_REESTR", "Реестр платёжных требований", "TpdBankReestr",
                             "TFormBankReestrDlg") +
           // Offered on their nodes: the node's choice skips automatic processes only.
           QStringLiteral("UPDATE flow_process_in SET is_auto = 0 WHERE (%1 OR id = %2) AND is_auto IS NULL;\n")
               .arg(all)
               .arg(ReestrProcessID) +
           PaymentEntrySQL(orders, 1, fekClose, "CreateMoneyBankLine", "Создание линии выписки") +
           PaymentEntrySQL(orders, 2, fekOpen, "DeleteMoneyBankLine", "Удаление линий выписки") +
           PrintEntrySeedSQL(all, QStringLiteral("Платежное поручение"), QStringLiteral("TFormBankRepPP"),
                             QStringLiteral("TFormBankRepPP.frf"));
}

// The SQL text is built here, at registration.
void RegisterBankPaymentSeed()
{
    // After the statements' rows: the free lines belong to their tables.
    RegisterSchemaScript(QStringLiteral("bank.payment.data"), BankDataOrder + 5, BankPaymentSeedSQL());
}
