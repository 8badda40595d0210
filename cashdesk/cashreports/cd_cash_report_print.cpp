/*
 * Registers the printed form of a cash report and builds the SQL that seeds a new database for
 * cash reports. One script creates the journal's node, the report's process, the processes of the
 * cash operations and services, the print entry and the constants that point to those processes.
 * The identifiers are fixed negative numbers built from the journal numbers, so the inserts, the
 * later updates and the constants can name the same rows without reading anything back.
 */
#include "cashreports/cd_cash_report_print.h"

#include "cashdesk_schema.h"
#include "cashreports/cd_cash_report.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "receipts/cd_check_journal.h"
#include "shell_session.h"

namespace {

// The new database's identifiers: the report process under the journal's
// node, the cash operations' processes under the checks journal's.
constexpr qint64 ReportProcessID = -(qint64(12017) * 100 + 1);
// The suffixes 41 to 45 keep clear of 1, 2 and 3, which the check cards' script uses under the
// same journal number. For example, 12016 * 100 + 41 gives -1201641.
constexpr qint64 CashInProcessID = -(qint64(12016) * 100 + 41);
constexpr qint64 CollectionProcessID = -(qint64(12016) * 100 + 42);
constexpr qint64 CashOutProcessID = -(qint64(12016) * 100 + 43);
constexpr qint64 ServiceSaleProcessID = -(qint64(12016) * 100 + 44);
constexpr qint64 ServiceRefundProcessID = -(qint64(12016) * 100 + 45);
// The first of a descending run: seven constants take -1201750 down to -1201756. A new constant
// goes at the end of the list, otherwise the identifiers of those after it shift.
constexpr qint64 FirstConstantID = -(qint64(12017) * 100 + 50);

// Builds one insert with the value written as quoted text. Neither kod nor value is escaped, so
// kod has to be a plain literal without quotes.
QString ConstantSQL(qint64 id, const char *kod, qint64 value)
{
    return QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (%1, '%2', 0, "
                          "'%3', 0);\n")
        .arg(id)
        .arg(QString::fromLatin1(kod))
        .arg(value);
}

} // namespace

TFormFinCheckReportPrint::TFormFinCheckReportPrint(QWidget *owner) : TFormFinDocPrint(owner)
{
    setWindowTitle(QStringLiteral("Кассовый отчет"));
}

void RegisterCashReportPrintAndSeed()
{
    // The form goes into two registries, each asked first, so a repeated call adds no second
    // entry.
    if (!FindReportForm(TFormFinCheckReportPrint::Class().ClassName()))
        RegisterFlowReportForm(TFormFinCheckReportPrint::Class(), QStringLiteral("Кассовый отчет"));
    if (!FindFormClass(TFormFinCheckReportPrint::Class().ClassName()))
        RegisterFormClass(TFormFinCheckReportPrint::Class(), QStringLiteral("Кассовый отчет"));
    const int journal = TFormFinCheckReport::GetTreeID();
    const int checks = TFormFinCheck::GetTreeID();
    // The cash operations open in the one-line card: it prints the deposit
    // or withdrawal on the register. The services open in the full card.
    QString sql =
        TreeNodeInsertSQL(-journal, CashdeskFolderID, QStringLiteral("Кассовые отчеты"),
                          QString::fromLatin1(CashdeskLibrary), TFormFinCheckReport::Class().ClassName(), journal, 17) +
        JournalProcessSQL(ReportProcessID, journal, FinCheckReportProcessKod, "Кассовый отчет", "TpdFinCheckReport",
                          "TFormFinCheckReportDlg") +
        JournalProcessSQL(CashInProcessID, checks, "FIN_CHECK_IN", "Внесение наличных", "TpdFinCheck",
                          "TFormFinCheckShortDlg") +
        JournalProcessSQL(CollectionProcessID, checks, "FIN_CHECK_INC", "Инкассация", "TpdFinCheck",
                          "TFormFinCheckShortDlg") +
        JournalProcessSQL(CashOutProcessID, checks, "FIN_CHECK_OUT", "Выдача наличных", "TpdFinCheck",
                          "TFormFinCheckShortDlg") +
        JournalProcessSQL(ServiceSaleProcessID, checks, "SS", "Продажа услуг", "TpdFinCheck", "TFormFinCheckDlg") +
        JournalProcessSQL(ServiceRefundProcessID, checks, "RS", "Возврат услуг", "TpdFinCheck", "TFormFinCheckDlg") +
        // The report keeps its document log (the emergency close, annulments).
        QStringLiteral("UPDATE flow_process_in SET is_loged = 1 WHERE id = %1;\n").arg(ReportProcessID) +
        // Picked by the card, not offered when a check is added in the journal.
        QStringLiteral("UPDATE flow_process_in SET is_auto = 1 WHERE id IN (%1, %2, %3);\n")
            .arg(CashInProcessID)
            .arg(CollectionProcessID)
            .arg(CashOutProcessID) +
        PrintEntrySeedSQL(QStringLiteral("tree_num = %1").arg(journal), QStringLiteral("Кассовый отчет"),
                          TFormFinCheckReportPrint::Class().ClassName(), QString::fromLatin1(FinCheckReportTemplate));
    // Several codes may share a process: FIN_CHECK_INC and FIN_CHECK_OPER1 both hold -1201642. The
    // OPER numbers set their own order, collection, deposit, withdrawal, which differs from the
    // order of the identifiers.
    const std::pair<const char *, qint64> constants[] = {
        {"FIN_CHECK_REPORT", ReportProcessID},    {"FIN_CHECK_IN", CashInProcessID},
        {"FIN_CHECK_INC", CollectionProcessID},   {"FIN_CHECK_OUT", CashOutProcessID},
        {"FIN_CHECK_OPER1", CollectionProcessID}, {"FIN_CHECK_OPER2", CashInProcessID},
        {"FIN_CHECK_OPER3", CashOutProcessID},
    };
    qint64 id = FirstConstantID;
    for (const auto &[kod, value] : constants)
        sql += ConstantSQL(id--, kod, value);
    RegisterSchemaScript(QStringLiteral("cashdesk.cashreports.tree"), CashdeskDataOrder + 30, sql);
}
