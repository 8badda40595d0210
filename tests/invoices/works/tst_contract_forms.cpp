// The contract dialogs offscreen: the card's OK checks in their order with
// the number pick, the dialog's advance check, viewing that writes nothing,
// and the attachment opened only as an existing file.

#include "works_fixture.h"

#include "contracts/inv_contract_forms.h"
#include "entcontracts/fin_ent_contract.h"
#include "fw_user_dialogs.h"
#include "org/ref_org_frames.h"
#include "process/proc_operations.h"
#include "scripted_dialogs.h"
#include "services/fin_raboty.h"

#include <QAction>

#include <QTemporaryFile>

namespace {

// Drives the contract dialogs without a user and checks what they refuse, show and write. A test
// stores a contract through Stored, opens a dialog on it with RunDocCard and works inside the
// callback, where field changes and checks alternate. Results are copied into locals there and
// mostly compared after the dialog has closed. Questions the dialogs ask go to the scripted
// dialogs member, which takes its replies from answers and records the texts in questions. SetUp
// and TearDown install and remove that member around each test.
class ContractForms : public WorksTest
{
protected:
    void SetUp() override
    {
        WorksTest::SetUp();
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is taken away before the
        // fixture is destroyed; otherwise it would point at a dead object.
        SetUserDialogs(nullptr);
        WorksTest::TearDown();
    }

    // A stored contract of the contracts' process with the number.
    TFWPtr<TpdFinEntContract> Stored(double num)
    {
        // Saving does not check that the number is free, so a test can store the same number twice
        // and leave the conflict for the dialog to find. The finance contract is left unset, which
        // other tests rely on.
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetFlowProcessInID(TObjectID::fromInt(-1800401));
        contract->SetProcessStatusID(TObjectID::fromInt(1));
        contract->SetNum(num);
        // Registration and start fall on the same day, which the card accepts: it refuses a
        // registration of 5 March against a start of 1 March, but not 1 March against 1 March.
        contract->SetDatReg(Day(2026, 3, 1));
        contract->SetDatBeg(Day(2026, 3, 1));
        contract->SetOrgId(counterparty);
        contract->Save();
        session->Commit();
        return contract;
    }

    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ContractForms, TheCardChecksItsFieldsInOrderAndPicksAFreeNumber)
{
    TFWPtr<TpdFinEntContract> taken = Stored(1);
    // Both contracts carry number 1, so the one being edited starts with a number that is already
    // taken.
    TFWPtr<TpdFinEntContract> contract = Stored(1);
    QStringList refusals;
    double picked = 0;
    RunDocCard<TFormFinEntContractDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractDlg *card) {
            TpdFinEntContract *edited = card->Contract();
            ASSERT_NE(edited, nullptr);
            dialogs.answers = {mrYes};
            // The registration after the start.
            edited->SetDatReg(Day(2026, 3, 5));
            // The first call passes two checks in a row: the number question is answered with yes
            // and a new number is set, then the dates are refused. A call reports just the first
            // failing check, so the list of refusals gives the order of the checks.
            refusals << Refusal([&] { card->ValidateInput(); });
            picked = edited->Num();
            edited->SetDatReg(TDateTime());
            refusals << Refusal([&] { card->ValidateInput(); });
            edited->SetDatReg(Day(2026, 3, 1));
            // With this basis chosen the card wants its document number, date and start date. They
            // are filled one at a time below, so the refusal moves on by one field per call.
            edited->ReasonContract()->SetValueIndex(1);
            refusals << Refusal([&] { card->ValidateInput(); });
            edited->SetDocOsnNum(QStringLiteral("4"));
            refusals << Refusal([&] { card->ValidateInput(); });
            edited->SetDocOsnDat(Day(2026, 1, 1));
            refusals << Refusal([&] { card->ValidateInput(); });
            edited->SetDocOsnDatBeg(Day(2026, 1, 1));
            refusals << Refusal([&] { card->ValidateInput(); });
            edited->SetInfoContact(QStringLiteral("тел. 123"));
            // With the contact given nothing is left to refuse, and the result is the empty string
            // that ends the expected list.
            refusals << Refusal([&] { card->ValidateInput(); });
            card->close();
        },
        [](TFormFinEntContractDlg *card) { card->close(); });
    EXPECT_EQ(refusals, (QStringList{"Дата регистрации должна быть меньше начальной даты!",
                                     "Не указана дата регистрации!", "Не указан Документ №!",
                                     "Не указана дата основания!", "Не указана дата начала действия основания!",
                                     "Не указаны данные для контакта!", QString()}));
    // Asked once; the rest are the closing dialog's own questions.
    EXPECT_EQ(dialogs.questions.value(0),
              QStringLiteral("Подтверждение: Номер документа не уникален. Подобрать следующий?"));
    // ValidateInput ran seven times, yet the number was questioned once, because the number picked
    // in the first call was free for the six later ones.
    EXPECT_EQ(dialogs.questions.filter(QStringLiteral("не уникален")).size(), 1);
    EXPECT_NE(picked, 1);
}

// The sequence gives 1, 2, … 100, every one of them taken: the hundredth
// pick is the last one tried, and the record keeps it.
TEST_F(ContractForms, TheCardGivesUpWhenAHundredPicksFindNoFreeNumber)
{
    for (int num = 1; num <= 100; ++num)
        Stored(num);
    TFWPtr<TpdFinEntContract> contract = Stored(1);
    QString refusal;
    double kept = 0;
    RunDocCard<TFormFinEntContractDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractDlg *card) {
            // One yes covers the whole search: the picks after the first are made without asking
            // again, as the count of one question below confirms.
            dialogs.answers = {mrYes};
            refusal = Refusal([&] { card->ValidateInput(); });
            kept = card->Contract()->Num();
            card->close();
        },
        [](TFormFinEntContractDlg *card) { card->close(); });
    EXPECT_EQ(refusal, QStringLiteral("Подобрать не удалось. Обратитесь к администратору"));
    EXPECT_EQ(kept, 100);
    EXPECT_EQ(dialogs.questions.filter(QStringLiteral("не уникален")).size(), 1);
}

TEST_F(ContractForms, TheDialogRefusesANegativePaymentTermWithoutAdvance)
{
    // Gives the counterparty its single parameter, the one row that the dialog's page is expected
    // to list.
    OrgParam(counterparty, QStringLiteral("UNN"), QStringLiteral("190000001"));
    TFWPtr<TpdFinEntContract> contract = Stored(5);
    QString refusal;
    int params = -1;
    RunDocCard<TFormFinEntContractNewDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractNewDlg *card) {
            // The counterparty's parameters are shown on their page.
            params = card->OrgParams()->List() ? card->OrgParams()->List()->GetCount() : 0;
            // Stored sets no finance contract, so the id found here was assigned while the dialog
            // opened for editing. Viewing must not do this, which a separate test checks.
            EXPECT_FALSE(card->Contract()->ContractId().isNull());
            card->Contract()->Contract()->SetDayPay(-1);
            refusal = Refusal([&] { card->ApplyChanges(); });
            card->close();
        },
        [](TFormFinEntContractNewDlg *card) { card->close(); });
    EXPECT_EQ(refusal, QStringLiteral("Не заполнен авансовый платеж"));
    EXPECT_EQ(params, 1);
}

TEST_F(ContractForms, ViewingAContractWritesNothing)
{
    TFWPtr<TpdFinEntContract> contract = Stored(6);
    const int before = CountOf(QStringLiteral("select count(*) from fin_contract"));
    // The counts after viewing mean something only if no contract is linked to a finance contract
    // beforehand, so this stops the test when the starting state is different.
    ASSERT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_contract where contract_id is not null")), 0);
    RunDocCard<TFormFinEntContractNewDlg>(
        contract.get(), emView, [](TFormFinEntContractNewDlg *card) { card->close(); },
        [](TFormFinEntContractNewDlg *card) { card->close(); });
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_contract")), before);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_contract where contract_id is not null")), 0);
}

TEST_F(ContractForms, AnAttachmentOpensOnlyAsAnExistingFile)
{
    // The cases are an empty path, a missing file, a directory that exists but is not a file, and
    // text with shell characters. All four must end in the same refusal.
    for (const QString &path :
         {QString(), QStringLiteral("/nonexistent/file.rtf"), QDir::tempPath(), QStringLiteral("calc.exe & del *")})
        EXPECT_TRUE(Refusal([&] { OpenAttachment(path); }).startsWith(QStringLiteral("Файл не найден: ")))
            << path.toStdString();
}

TEST_F(ContractForms, TheSpecificationAddsServiceLinesAndHidesMarkedOnes)
{
    auto service = MakeOwned(New<TpdFinUslugi>());
    service->SetKod(QStringLiteral("S1"));
    service->SetName(QStringLiteral("Поддержка"));
    service->SetEdIzId(Unit(QStringLiteral("час")));
    service->Save();
    TFWPtr<TpdFinEntContract> contract = Stored(8);
    contract->SetDatEnd(Day(2026, 6, 30));
    contract->Save();
    auto marked = MakeOwned(New<TpdFinEntAgreementPricingUslugi>());
    marked->SetFinEntContractId(contract->GetID());
    // The mark keeps this line out of the grid at first, which is why the dialog opens with a
    // count of 0 although one line is stored.
    marked->SetX(1);
    marked->Save();
    session->Commit();
    int shownBefore = -1;
    int shownMarked = -1;
    RunDocCard<TFormFinEntContractNewDlgUslugi>(
        contract.get(), emEdit,
        [&](TFormFinEntContractNewDlgUslugi *card) {
            EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Спецификация")));
            shownBefore = card->Lines()->LineCount();
            card->Lines()->AppendServices({service->GetID()});
            // Triggering this action brings the marked line into view. Together with the service
            // line just appended the count goes from 0 to 2.
            card->findChild<QAction *>(QStringLiteral("aX"))->trigger();
            shownMarked = card->Lines()->LineCount();
            // The new line has the service's unit, in the dialog's transaction.
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_agreement_pricing where fin_uslugi_id = ") +
                              IDToStr(service->GetID()) + QStringLiteral(" and ediz_id = ") +
                              IDToStr(service->EdIzId()) + QStringLiteral(" and fin_ent_contract_id = ") +
                              IDToStr(contract->GetID())),
                      1);
            card->close();
        },
        [](TFormFinEntContractNewDlgUslugi *card) { card->close(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shownBefore, 0);
    EXPECT_EQ(shownMarked, 2);
}

TEST_F(ContractForms, TheGoodsSpecificationAddsALineOfTheContractsCurrency)
{
    TFWPtr<TpdFinEntContract> contract = Stored(9);
    int lines = -1;
    RunDocCard<TFormFinEntContractAgreementPricingDlg>(
        contract.get(), emEdit,
        [&](TFormFinEntContractAgreementPricingDlg *card) {
            // The currency is set on the finance contract before the insert, because the new line
            // takes its currency from there. The query below finds it by the stored id -933.
            card->Contract()->Contract()->SetCurrencyID(BYN);
            card->LinesFrame()->RunAction(QStringLiteral("aInsert"));
            lines = card->LinesFrame()->LineCount();
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_agreement_pricing where currency_id = -933 "
                                             "and fin_ent_contract_id = ") +
                              IDToStr(contract->GetID())),
                      1);
            EXPECT_TRUE(card->Contract()->Modified());
            card->close();
        },
        [](TFormFinEntContractAgreementPricingDlg *card) { card->close(); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines, 1);
}
