// The checks in a new database: the journal's and the books' nodes under
// the cash desk's folder, the process of checks with its numbering and its
// print entry, and the printed check from the journal.

#include "print/fin_print_fixture.h"

#include "cashdesk_module.h"
#include "model/flow_process.h"
#include "receipts/cd_check_journal.h"
#include "receipts/cd_check_print.h"
#include "receipts/fin_check.h"

namespace {

class CheckPrintTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterCashdeskModule();
    }
};

} // namespace

// The nodes open their forms; the process of checks numbers from its own
// sequence and has one print entry whose files are shipped.
TEST_F(CheckPrintTest, NewDatabaseHasTheNodesProcessAndPrintEntry)
{
    for (const auto &[num, form] : {std::pair{12016, "TFormFinCheck"},
                                    {11001, "TFormScsSpUslugi"},
                                    {6037, "TFormTypePay"},
                                    {11008, "TFormScsSpCreditCheck"}}) {
        SCOPED_TRACE(num);
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(num);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(FindTreeFormClass(node)->ClassName().toLatin1().constData(), form);
        EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = %1 and parent_id = -1000900").arg(num)), 1);
    }
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinCheckProcessKod)));
    ASSERT_TRUE(process->HasID());
    EXPECT_EQ(process->TreeNum(), 12016);
    EXPECT_FALSE(process->SequenceName().isEmpty());
    TpdProcessOutList *entries = process->ProcessPrintList();
    ASSERT_EQ(entries->GetCount(), 1);
    EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormFinCheckPrint"));
    const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
    EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/')))) << file.toStdString();
}

// A check numbered by its process prints its head, its lines and total.
TEST_F(CheckPrintTest, TheJournalPrintsTheCheck)
{
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinCheckProcessKod)));
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(process->GetID());
    check->SetProcessStatusID(FlowStatus::InWork);
    check->SetDat(Day(2026, 3, 10));
    check->SetNum(check->GetNextNumber());
    check->SetCurrencyId(TObjectID::fromInt(-933));
    for (const auto &[sum, name] : {std::pair{30.5, "Билет"}, {4.0, "Сбор"}}) {
        TpdFinCheckLine *line = check->AddLine();
        line->SetName(QString::fromUtf8(name));
        line->SetNum(QStringLiteral("7"));
        line->SetInfo1(QStringLiteral("Иванов"));
        line->SetInfo2(QStringLiteral("Минск"));
        line->SetPsum(sum);
    }
    check->Save();
    session->Commit();
    EXPECT_EQ(check->Num(), 1);

    auto *journal = Journal<TFormFinCheck>();
    ASSERT_TRUE(Locate(journal, check->GetID()));
    const QString text = PrintFrom(journal, "TFormFinCheckPrint");
    EXPECT_PRINTED(text, QStringLiteral("Чек № 1 от 10.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Билет 7"));
    EXPECT_PRINTED(text, QStringLiteral("Сбор 7"));
    EXPECT_PRINTED(text, QStringLiteral("Иванов"));
    EXPECT_PRINTED(text, QStringLiteral("Минск"));
    EXPECT_PRINTED(text, QStringLiteral("Сумма прописью: "));
}
