// The one-line receipt cards on the fake register: what a new and a stored
// check show, the one line a save makes, a deposit printed and booked, a
// payout refused for want of cash before anything is printed, the buttons
// the cash-rest switch hides, the reasons button without its book, and the
// no-check card booking the operation with a notice.

#include "receipts/cd_print_fixture.h"

#include "cashdesk_module.h"
#include "checkcards/cd_check_cards.h"
#include "checkcards/cd_check_short_dlg.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "orgs/org_forms_fixture.h"
#include "rates/ref_currency.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The scripted pickers of a database that may lack the reasons book.
class ReasonPicks : public ScriptedPicks
{
public:
    using ScriptedPicks::ScriptedPicks;
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        return num == 12014 && !reasonsBook ? nullptr : ScriptedPicks::FindTreeNode(num, filterName);
    }
    bool reasonsBook = true;
};

class CheckShortTest : public PrintCheckTest
{
protected:
    void RegisterModules() override
    {
        PrintCheckTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        PrintCheckTest::SetUp();
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
        const quint16 port = server.port;
        SetCheckPrinterFactory([port] { return std::make_unique<TestPrinter>(port); });
        realPicks = &ReferenceFormServices();
        picks = std::make_unique<ReasonPicks>(*realPicks);
        SetReferenceFormServices(picks.get());
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("Квитанции"));
        sequence->Save();
        auto deposits = MakeOwned(NewProcess(QStringLiteral("KV"), 12016, QStringLiteral("TpdFinCheck")));
        deposits->SetName(QStringLiteral("Внесение наличных"));
        deposits->SetSequenceID(sequence->GetID());
        deposits->Save();
        depositProcess = deposits->GetID();
        auto out = MakeOwned(New<TpdFlowType>());
        out->SetName(QStringLiteral("Расход"));
        out->SetShortName(QStringLiteral("-"));
        out->SetKod(2);
        out->Save();
        auto payouts = MakeOwned(NewProcess(QStringLiteral("KVO"), 12016, QStringLiteral("TpdFinCheck")));
        payouts->SetName(QStringLiteral("Выдача наличных"));
        payouts->SetSequenceID(sequence->GetID());
        payouts->SetFlowTypeId(out->GetID());
        payouts->Save();
        payoutProcess = payouts->GetID();
        SetConstant(QStringLiteral("SCS_CHECK_MONEY_REST"), QStringLiteral("1"));
        session->Commit();
        LoadSessionConstants(session);
    }

    void TearDown() override
    {
        SetCheckPrinterFactory({});
        SetReferenceFormServices(realPicks);
        SetTrayHintHandler({});
        SetExceptionHandler({});
        SetUserDialogs(nullptr);
        PrintCheckTest::TearDown();
    }

    // A new check of the process in the national currency, not stored.
    TFWPtr<TpdFinCheck> NewShortCheck(TObjectID process)
    {
        auto check = MakeOwned(New<TpdFinCheck>());
        check->SetFlowProcessInID(process);
        check->SetCurrencyId(PrintNational);
        check->SetCurrencyPayId(PrintNational);
        check->SetTypePayId(cashType);
        return check;
    }

    // Runs the card C on the check; act gets the card; a card left open is cancelled.
    template<class C>
    void RunCard(TpdFinCheck *check, int mode, const std::function<void(C *)> &act)
    {
        RunDocCard<C>(check, mode, act, [this](C *card) {
            // Changes left are dropped.
            dialogs.answers = {mrNo};
            card->reject();
            dialogs.answers.clear();
        });
    }

    static void TypeSum(TFormFinCheckShortDlg *card, double sum)
    {
        card->Check()->SetPSumLine(sum);
        card->ShowFields();
    }

    IReferenceFormServices *realPicks = nullptr;
    std::unique_ptr<ReasonPicks> picks;
    ScriptedDialogs dialogs;
    QStringList errors;
    QStringList hints;
    TObjectID depositProcess;
    TObjectID payoutProcess;
};

} // namespace

TEST_F(CheckShortTest, CardsAreRegisteredAndChosenByTheProcessForm)
{
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinCheckShortDlg"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinCheckShortNotCheckDlg"), true), nullptr);
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("TFormFinCheckShortNotCheckDlg"), QStringLiteral("TFormFinCheckShortNotCheckDlg")},
        {QStringLiteral("fin_.bpl;TFormFinCheckShortNotCheckDlg;1"), QStringLiteral("TFormFinCheckShortNotCheckDlg")},
        {QStringLiteral("TFormFinCheckShortDlg"), QStringLiteral("TFormFinCheckShortDlg")},
        {QStringLiteral("x TFormFinCheckShortDlg y"), QStringLiteral("TFormFinCheckShortDlg")},
        {QStringLiteral("TFormFinCheckDlg"), QStringLiteral("TFormFinCheckDlg")},
        {QString(), QStringLiteral("TFormFinCheckDlg")}};
    for (const auto &[form, card] : cases)
        EXPECT_EQ(CheckCardClassName(form), card) << form.toStdString();
}

// A new check takes the working date, the next number, the process name
// as its description and cash; a stored one shows its line's sum and name
// without becoming modified.
TEST_F(CheckShortTest, OpeningFillsANewCheckAndShowsAStoredOnesLine)
{
    SetDateWork(TDateTime::fromDate(QDate(2026, 3, 10)));
    auto check = NewShortCheck(depositProcess);
    check->SetTypeOpl(1);
    RunCard<TFormFinCheckShortDlg>(check.get(), emAdd, [&](TFormFinCheckShortDlg *card) {
        TpdFinCheck *shown = card->Check();
        EXPECT_EQ(shown->Dat(), TDateTime::fromDate(QDate(2026, 3, 10)));
        EXPECT_EQ(shown->Num(), 1);
        EXPECT_EQ(shown->InfoLine(), QStringLiteral("Внесение наличных"));
        EXPECT_EQ(card->DescriptionEdit()->text(), QStringLiteral("Внесение наличных"));
        EXPECT_EQ(shown->TypeOpl(), 0);
        TypeSum(card, -12);
        EXPECT_EQ(card->WordsLabel()->text(),
                  shown->CurrencyPay()->SumInWords(12, false, false, QStringLiteral(" "), true));
        EXPECT_FALSE(card->WordsLabel()->text().isEmpty());
    });

    const TObjectID stored = NewCheck(depositProcess);
    auto loaded = Loaded(stored);
    RunCard<TFormFinCheckShortDlg>(loaded.get(), emEdit, [&](TFormFinCheckShortDlg *card) {
        EXPECT_EQ(card->Check()->PSumLine(), 50);
        EXPECT_EQ(card->Check()->InfoLine(), QStringLiteral("Билет"));
        EXPECT_EQ(card->DescriptionEdit()->text(), QStringLiteral("Билет"));
        EXPECT_EQ(card->Check()->Num(), loaded->Num());
        EXPECT_FALSE(card->IsModified());
    });
}

// Saving a check without lines makes its one line with the sum's absolute
// value, the description and the check's date.
TEST_F(CheckShortTest, SaveMakesTheOneLineWithTheAbsoluteSum)
{
    SetDateWork(TDateTime::fromDate(QDate(2026, 3, 11)));
    auto check = NewShortCheck(depositProcess);
    TObjectID id;
    RunCard<TFormFinCheckShortDlg>(check.get(), emAdd, [&](TFormFinCheckShortDlg *card) {
        TypeSum(card, -75.5);
        card->DescriptionEdit()->setText(QStringLiteral("Размен"));
        card->btnOkClick();
        id = card->Check()->GetID();
    });
    session->Commit();
    ASSERT_FALSE(id.isNull());
    auto saved = Loaded(id);
    ASSERT_EQ(saved->LineCount(), 1);
    EXPECT_EQ(saved->Line(0)->Psum(), 75.5);
    EXPECT_EQ(saved->Line(0)->Name(), QStringLiteral("Размен"));
    EXPECT_EQ(saved->Line(0)->Dat(), TDateTime::fromDate(QDate(2026, 3, 11)));
}

// "Пробить Чек" prints a deposit of the sum with the description as its
// remark; the check joins the day's report, is booked and the card closes.
TEST_F(CheckShortTest, DepositIsPrintedBookedAndClosesTheCard)
{
    const TObjectID report = OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    const TObjectID id = NewCheck(depositProcess);
    auto check = Loaded(id);
    int result = 0;
    TParamsFlowEdit params;
    params.EditObject = check.get();
    params.EditMode = emEdit;
    params.Session = session;
    result = RunWithModal<TFormFinCheckShortDlg, int>(
        [&](TFormFinCheckShortDlg *card) {
            EXPECT_TRUE(card->PrintButton()->isVisible());
            EXPECT_TRUE(card->PrintButton()->isEnabled());
            EXPECT_FALSE(card->CopyButton()->isVisible());
            card->DescriptionEdit()->setText(QStringLiteral("Внесение"));
            card->PrintButton()->click();
        },
        [&] { return ExecuteEditDialog(TFormFinCheckShortDlg::Class(), &params); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(server.Received().contains(L(QStringLiteral("Внесение"))));
    EXPECT_EQ(Loaded(id)->FinCheckReportId(), report);
    EXPECT_EQ(
        Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1 and psumm = 100").arg(IDToStr(id))),
        1);
}

// A payout above the register's cash of the currency is refused with the
// cash shown; nothing reaches the register and the card stays open. With
// the cash there it is printed.
TEST_F(CheckShortTest, PayoutAboveTheCashAtHandIsRefusedBeforePrinting)
{
    OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    Direct(QStringLiteral("update fiscal_rest set psumm = 60.25 where currency_kod = 'BYR'"));
    session->Commit();
    const TObjectID id = NewCheck(payoutProcess);
    auto check = Loaded(id);
    server.Clear();
    RunCard<TFormFinCheckShortDlg>(check.get(), emEdit, [&](TFormFinCheckShortDlg *card) {
        card->PrintButton()->click();
        EXPECT_TRUE(card->isVisible());
    });
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("Недостаточно наличных средств в кассе. \r\nВсего в наличии BYR сумма ") +
                                  ScriptFormatFloat(QStringLiteral(",0.#######"), 60.25));
    EXPECT_TRUE(server.Received().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(id))), 0);

    errors.clear();
    Direct(QStringLiteral("update fiscal_rest set psumm = 100 where currency_kod = 'BYR'"));
    session->Commit();
    auto again = Loaded(id);
    RunCard<TFormFinCheckShortDlg>(again.get(), emEdit,
                                   [&](TFormFinCheckShortDlg *card) { card->PrintButton()->click(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_FALSE(server.Received().isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(id))), 1);
}

TEST_F(CheckShortTest, ButtonsFollowTheCashRestSwitchModeAndPrintedState)
{
    const TObjectID id = NewCheck(depositProcess);
    auto check = Loaded(id);
    RunCard<TFormFinCheckShortDlg>(check.get(), emView, [&](TFormFinCheckShortDlg *card) {
        EXPECT_FALSE(card->PrintButton()->isVisible());
        EXPECT_TRUE(card->CopyButton()->isVisible());
        EXPECT_FALSE(card->CopyButton()->isEnabled());
    });
    FiscalMode = false;
    RunCard<TFormFinCheckShortDlg>(check.get(), emEdit, [&](TFormFinCheckShortDlg *card) {
        EXPECT_TRUE(card->PrintButton()->isVisible());
        EXPECT_FALSE(card->PrintButton()->isEnabled());
    });
    FiscalMode = true;
    Direct(QStringLiteral("update constants set fvalue = '0' where kod = 'SCS_CHECK_MONEY_REST'"));
    session->Commit();
    LoadSessionConstants(session);
    RunCard<TFormFinCheckShortNotCheckDlg>(check.get(), emEdit, [&](TFormFinCheckShortNotCheckDlg *card) {
        EXPECT_FALSE(card->PrintButton()->isVisible());
        EXPECT_FALSE(card->CopyButton()->isVisible());
    });
}

// A picked reason goes before the description, the caret after it; a
// cancelled pick changes nothing; without the book the cashier is told.
TEST_F(CheckShortTest, ReasonsButtonPutsTheReasonFirstOrSaysTheBookIsMissing)
{
    auto check = NewShortCheck(depositProcess);
    picks->answers = {QStringLiteral("Размен"), QVariant()};
    RunCard<TFormFinCheckShortDlg>(check.get(), emAdd, [&](TFormFinCheckShortDlg *card) {
        card->DescriptionEdit()->setText(QStringLiteral("купюр"));
        card->DescriptionEdit()->setCursorPosition(0);
        card->edRemPayButtonClick();
        EXPECT_EQ(card->DescriptionEdit()->text(), QStringLiteral("Размен купюр"));
        EXPECT_EQ(card->Check()->InfoLine(), QStringLiteral("Размен купюр"));
        EXPECT_EQ(card->DescriptionEdit()->cursorPosition(), 12);
        EXPECT_TRUE(card->IsModified());
        card->edRemPayButtonClick();
        EXPECT_EQ(card->DescriptionEdit()->text(), QStringLiteral("Размен купюр"));
        picks->reasonsBook = false;
        card->DescriptionEdit()->setCursorPosition(0);
        card->edRemPayButtonClick();
        EXPECT_EQ(card->DescriptionEdit()->text(), QStringLiteral("Размен купюр"));
        EXPECT_EQ(card->DescriptionEdit()->cursorPosition(), 0);
    });
    EXPECT_EQ(picks->asked,
              (QStringList{QStringLiteral("name list 0 filter "), QStringLiteral("name list 0 filter ")}));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Не могу найти справочник оснований - 12014")});
}

// "Провести" books the operation in the day's report without printing, closes the card and tells the cashier in the tray.
TEST_F(CheckShortTest, NoCheckCardBooksWithoutPrinting)
{
    const TObjectID report = OpenReport(TDateTime::fromDate(QDate(2026, 3, 10)));
    const TObjectID id = NewCheck(depositProcess);
    auto check = Loaded(id);
    server.Clear();
    RunCard<TFormFinCheckShortNotCheckDlg>(check.get(), emEdit, [&](TFormFinCheckShortNotCheckDlg *card) {
        EXPECT_EQ(card->PrintButton()->text(), QStringLiteral("Провести"));
        card->PrintButton()->click();
        EXPECT_FALSE(card->isVisible());
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The register is asked its number only: no document is opened on it.
    EXPECT_EQ(server.Received().toHex(' '), (ReadNumberBytes()).toHex(' '));
    EXPECT_EQ(Loaded(id)->FinCheckReportId(), report);
    EXPECT_EQ(Rows(QStringLiteral("fiscal_operations"), QStringLiteral("fin_check_id = %1").arg(IDToStr(id))), 1);
    EXPECT_EQ(hints, QStringList{QStringLiteral("Корвел: Сделана запись в фискальную таблицу")});
}
