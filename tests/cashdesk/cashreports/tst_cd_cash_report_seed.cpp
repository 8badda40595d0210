// Cash reports in a new database: the journal's node, the process of
// reports with its numbering, log and print entry, the processes of the cash
// operations and the constants naming them, and the printed report.

#include "print/fin_print_fixture.h"

#include "cashdesk_module.h"
#include "cashreports/cd_cash_report.h"
#include "cashreports/cd_cash_report_print.h"
#include "model/flow_process.h"
#include "receipts/fin_check.h"
#include "shell_session.h"

namespace {

// Checks the cash-report data a new database is seeded with, then uses that data the way a cashier
// would. The fixture adds the cash desk module to the modules of the print fixture, and its lookup
// by code gives the tests the seeded processes. One test only reads the seed. The other two store
// a report of the seeded process, commit it and find it by ID in the journal, which then prints it
// or closes and re-opens it.
class CashReportSeedTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterCashdeskModule();
    }

    // The caller owns the result. The first test checks HasID() on it, not the pointer, to learn
    // whether the code was found.
    TFWPtr<TpdProcessIn> Process(const QString &kod)
    {
        return TFWPtr<TpdProcessIn>(TpdProcessIn::CreateByKod(session, kod));
    }
};

} // namespace

TEST_F(CashReportSeedTest, NewDatabaseHasTheJournalProcessesAndConstants)
{
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(12017);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(FindTreeFormClass(node)->ClassName().toLatin1().constData(), "TFormFinCheckReport");
    // Number and parent are matched in one condition, so a node 12017 hung under another parent
    // gives 0 rows and fails.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 12017 and parent_id = -1000900")), 1);

    TFWPtr<TpdProcessIn> reports = Process(QString::fromLatin1(FinCheckReportProcessKod));
    ASSERT_TRUE(reports->HasID());
    EXPECT_EQ(reports->TreeNum(), 12017);
    EXPECT_EQ(reports->PDSClass(), QStringLiteral("TpdFinCheckReport"));
    EXPECT_EQ(reports->Form(), QStringLiteral("TFormFinCheckReportDlg"));
    EXPECT_FALSE(reports->SequenceName().isEmpty());
    EXPECT_EQ(reports->IsLoged(), 1);
    TpdProcessOutList *entries = reports->ProcessPrintList();
    // Stops the test unless there is exactly one entry, because Item(0) is read next.
    ASSERT_EQ(entries->GetCount(), 1);
    EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormFinCheckReportPrint"));
    const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
    // The path may hold backslashes, which QFileInfo takes for ordinary characters outside
    // Windows. The replacement works on a copy, so a failure prints the path as it was built.
    EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')))) << file.toStdString();

    // Each constant names a process of its own kind; the money operations
    // offer the collection, the deposit and the withdrawal.
    for (const auto &[constant, kod] : {std::pair{"FIN_CHECK_REPORT", "FIN_CHECK_REPORT"},
                                        {"FIN_CHECK_IN", "FIN_CHECK_IN"},
                                        {"FIN_CHECK_INC", "FIN_CHECK_INC"},
                                        {"FIN_CHECK_OUT", "FIN_CHECK_OUT"},
                                        {"FIN_CHECK_OPER1", "FIN_CHECK_INC"},
                                        {"FIN_CHECK_OPER2", "FIN_CHECK_IN"},
                                        {"FIN_CHECK_OPER3", "FIN_CHECK_OUT"}}) {
        SCOPED_TRACE(constant);
        TFWPtr<TpdProcessIn> process = Process(QString::fromLatin1(kod));
        ASSERT_TRUE(process->HasID());
        // A constant holds the ID of its process as text: FIN_CHECK_OPER1 must equal the ID of
        // FIN_CHECK_INC. Spaces around the stored value are ignored.
        EXPECT_EQ(GetConstStr(QString::fromLatin1(constant)).trimmed(), IDToStr(process->GetID()));
    }
    // The three cash operations open the one-line card, while SS and RS below open the full one.
    for (const char *kod : {"FIN_CHECK_IN", "FIN_CHECK_INC", "FIN_CHECK_OUT"})
        EXPECT_EQ(Process(QString::fromLatin1(kod))->Form(), QStringLiteral("TFormFinCheckShortDlg")) << kod;
    for (const char *kod : {"SS", "RS"})
        EXPECT_EQ(Process(QString::fromLatin1(kod))->Form(), QStringLiteral("TFormFinCheckDlg")) << kod;
}

// A report numbered by its process prints its head and its checks.
TEST_F(CashReportSeedTest, TheJournalPrintsTheReport)
{
    TFWPtr<TpdProcessIn> reports = Process(QString::fromLatin1(FinCheckReportProcessKod));
    auto report = MakeOwned(New<TpdFinCheckReport>());
    report->SetFlowProcessInID(reports->GetID());
    report->SetProcessStatusID(FlowStatus::InWork);
    report->SetDat(Day(2026, 3, 14));
    // The process is set before the number is asked for, since numbering belongs to the process.
    // In a new database the first number is 1, which is checked after the commit.
    report->SetNum(report->GetNextNumber());
    report->SetFrNum(QStringLiteral("ФР-17"));
    report->SetZNum(4);
    report->Save();
    TFWPtr<TpdProcessIn> collection = Process(QStringLiteral("FIN_CHECK_INC"));
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(collection->GetID());
    check->SetDat(Day(2026, 3, 14));
    check->SetNum(7);
    check->SetCurrencyId(TObjectID::fromInt(-933));
    check->SetCurrencyPayId(TObjectID::fromInt(-933));
    // Ties the check to the report saved above; the printed collection and its sum come from this
    // check.
    check->SetFinCheckReportId(report->GetID());
    TpdFinCheckLine *line = check->AddLine();
    line->SetPsum(125.5);
    line->SetPsumPay(125.5);
    check->Save();
    session->Commit();
    EXPECT_EQ(report->Num(), 1);

    auto *journal = Journal<TFormFinCheckReport>();
    ASSERT_TRUE(Locate(journal, report->GetID()));
    const QString text = PrintFrom(journal, "TFormFinCheckReportPrint");
    EXPECT_PRINTED(text, QStringLiteral("Кассовый отчет № 1 от 14.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Регистратор №: ФР-17"));
    EXPECT_PRINTED(text, QStringLiteral("№ Z-отчета: 4"));
    EXPECT_PRINTED(text, QStringLiteral("Инкассация"));
    // Only the whole part of 125.5 is looked for, so the decimal separator and the number of
    // decimals do not matter.
    EXPECT_PRINTED(text, QStringLiteral("125"));
}

// A report of the seeded process is closed from its journal and re-opened
// there; both changes are committed.
TEST_F(CashReportSeedTest, AReportIsClosedAndReopenedFromItsJournal)
{
    TFWPtr<TpdProcessIn> reports = Process(QString::fromLatin1(FinCheckReportProcessKod));
    auto report = MakeOwned(New<TpdFinCheckReport>());
    report->SetFlowProcessInID(reports->GetID());
    report->SetProcessStatusID(FlowStatus::InWork);
    report->SetDat(Day(2026, 3, 14));
    report->SetNum(report->GetNextNumber());
    report->SetFrNum(QStringLiteral("ФР-17"));
    report->Save();
    session->Commit();
    // Reads the status from the database, not from the report in memory. The rollback first drops
    // whatever the journal left uncommitted, so a change it failed to commit would show the old
    // status.
    const auto status = [this, &report] {
        session->Rollback();
        TFWPtr<TpdFinCheckReport> stored(TPDObject::CreateById<TpdFinCheckReport>(session, report->GetID()));
        return stored->ProcessStatusID();
    };

    auto *journal = Journal<TFormFinCheckReport>();
    ASSERT_TRUE(Locate(journal, report->GetID()));
    // The scripted Yes has to be in place before the call that asks for it; it is set again for
    // the re-opening.
    dialogs.answers = {mrYes};
    journal->FinishWorkExecute();
    EXPECT_EQ(status(), FlowStatus::Closed);

    // The journal is re-read and the report located again, so that the re-opening starts from the
    // closed row.
    journal->RefreshExecute(true);
    ASSERT_TRUE(Locate(journal, report->GetID()));
    dialogs.answers = {mrYes};
    journal->ResumeWorkExecute();
    EXPECT_EQ(status(), FlowStatus::InWork);
}
