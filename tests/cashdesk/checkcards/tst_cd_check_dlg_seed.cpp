// The journal's own process of checks in a new database opens its checks in
// the full card, numbers them and prints them.

// The print fixture takes the journal class as declared.
#include "journal/flow_journal.h"

#include "print/fin_print_fixture.h"

#include "cashdesk_module.h"
#include "checkcards/cd_check_cards.h"
#include "form_registry.h"
#include "model/flow_process.h"
#include "receipts/cd_check_print.h"

namespace {

class CheckCardSeedTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterCashdeskModule();
    }
};

} // namespace

TEST_F(CheckCardSeedTest, TheChecksProcessOpensTheFullCardNumbersAndPrints)
{
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinCheckProcessKod)));
    ASSERT_TRUE(process->HasID());
    EXPECT_EQ(process->TreeNum(), 12016);
    EXPECT_EQ(process->Form(), QStringLiteral("TFormFinCheckDlg"));
    EXPECT_EQ(CheckCardClassName(process->Form()), QStringLiteral("TFormFinCheckDlg"));
    EXPECT_NE(FindDocDialogForm(process->Form(), true), nullptr);
    EXPECT_FALSE(process->SequenceName().isEmpty());
    TpdProcessOutList *entries = process->ProcessPrintList();
    ASSERT_EQ(entries->GetCount(), 1);
    EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormFinCheckPrint"));
}
