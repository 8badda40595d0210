// The one-line receipts in a new database: their processes under the
// checks journal, each naming its card, numbering from its own sequence and
// printing the check; a receipt of a seeded process prints from the journal.

// The print fixture takes the journal class as declared.
#include "journal/flow_journal.h"

#include "print/fin_print_fixture.h"

#include "cashdesk_module.h"
#include "checkcards/cd_check_cards.h"
#include "form_registry.h"
#include "model/flow_process.h"
#include "receipts/cd_check_journal.h"
#include "receipts/fin_check.h"

namespace {

// Checks the two seeded processes of one-line receipts, then stores a receipt of one of them and
// prints it from the checks journal. The fixture adds the cash desk module to the print fixture's
// modules, and the tests look the processes up by code in the session.
class CheckCardsSeedTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterCashdeskModule();
    }
};

} // namespace

TEST_F(CheckCardsSeedTest, ReceiptProcessesNameTheirCardsNumberingAndPrintEntry)
{
    for (const auto &[kod, card] : {std::pair{"FIN_CHECK_SHORT", "TFormFinCheckShortDlg"},
                                    {"FIN_CHECK_SHORT_NC", "TFormFinCheckShortNotCheckDlg"}}) {
        SCOPED_TRACE(kod);
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(kod)));
        // A missing process ends the whole test here, so the second pair is not tried after the
        // first fails.
        ASSERT_TRUE(process->HasID());
        EXPECT_EQ(process->TreeNum(), 12016);
        EXPECT_EQ(process->PDSClass(), QStringLiteral("TpdFinCheck"));
        EXPECT_FALSE(process->SequenceName().isEmpty());
        // The form text is not compared directly: the card class is picked out of it, so text
        // around the class name, as in "fin_.bpl;TFormFinCheckShortNotCheckDlg;1", would do no
        // harm.
        const QString cardName = CheckCardClassName(process->Form());
        EXPECT_EQ(cardName, QString::fromLatin1(card));
        EXPECT_NE(FindDocDialogForm(cardName, true), nullptr);
        TpdProcessOutList *entries = process->ProcessPrintList();
        ASSERT_EQ(entries->GetCount(), 1);
        EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormFinCheckPrint"));
        const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
        // Backslashes are turned in a copy of the path, as QFileInfo does not take them for
        // separators outside Windows.
        EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    }
}

TEST_F(CheckCardsSeedTest, AReceiptPrintsFromTheJournal)
{
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QStringLiteral("FIN_CHECK_SHORT")));
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(process->GetID());
    check->SetProcessStatusID(FlowStatus::InWork);
    check->SetDat(Day(2026, 3, 12));
    // Comes after the process is set, as each process numbers its own checks; the first number is
    // 1.
    check->SetNum(check->GetNextNumber());
    check->SetCurrencyId(TObjectID::fromInt(-933));
    TpdFinCheckLine *line = check->AddLine();
    line->SetName(QStringLiteral("Внесение размена"));
    line->SetPsum(200);
    check->Save();
    session->Commit();
    EXPECT_EQ(check->Num(), 1);
    auto *journal = Journal<TFormFinCheck>();
    ASSERT_TRUE(Locate(journal, check->GetID()));
    const QString text = PrintFrom(journal, "TFormFinCheckPrint");
    EXPECT_PRINTED(text, QStringLiteral("Чек № 1 от 12.03.2026"));
    // The line's name shows that the print carries the check's lines as well as its head.
    EXPECT_PRINTED(text, QStringLiteral("Внесение размена"));
}
