// The finance engine's dialogs open as the money-document cards: the module
// installs them, and closing a card without saving answers "cancelled".

#include "moneycards/money_cards_fixture.h"

#include "exports/fin_finance_forms_ui.h"
#include "form_base.h"

namespace {

class FinanceFormsUITest : public MoneyCardsTest
{};

} // namespace

TEST_F(FinanceFormsUITest, TheModuleInstallsTheCardsAndACancelledCardAnswersNo)
{
    ASSERT_NE(dynamic_cast<TFinanceFormsUI *>(FinanceUI()), nullptr);
    auto doc = MakeOwned(New<TpdFinMoneyDoc2Transfer>());
    doc->SetFlowProcessInID(processId);
    doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
    doc->Save();
    QString title;
    const bool saved = RunWithModal<QDialog, bool>(
        [&](QDialog *card) {
            title = card->windowTitle();
            dialogs.answers = {mrNo};
            card->reject();
        },
        [&] { return FinanceUI()->EditTransfer(doc.get(), 0); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(title.contains(QStringLiteral("Переброска денег"))) << title.toStdString();
}
