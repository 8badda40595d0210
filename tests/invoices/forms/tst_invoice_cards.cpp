// The cards of invoices and proformas offscreen: a new invoice's defaults,
// the checks before saving in their order (stops and warnings), the
// contract filters, and the proforma card's refusals.

#include "invoice_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "forms/inv_account_cards.h"
#include "forms/inv_proforma_card.h"
#include "scripted_dialogs.h"

#include <QGroupBox>
#include <QScopeGuard>

namespace {

// Fixture for the card tests. It replaces the user dialogs and the tray hints with recorders, so a
// card that asks or warns does not wait for a person, and each test can compare the collected
// texts.
class InvoiceCards : public InvoiceFormsTest
{
protected:
    // The base part is set up first and torn down last, so the two hooks are in place only while
    // the base fixture is ready.
    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        // A hint is kept as one string, "title: text", which is the form the expected trayHints
        // are written in. The third argument is not recorded.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
    }

    void TearDown() override
    {
        // Both hooks lead into this object: the handler captures this, and the dialogs pointer is
        // the address of a member. They must be cleared before the test object is destroyed, or a
        // later dialog or hint would reach freed memory.
        SetTrayHintHandler(nullptr);
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    // Opens the document's card in the given mode, runs act on it and then closes it as cancelled.
    // The answer No is scripted only after act, so it replaces whatever act left there and serves
    // a question raised by the closing itself.
    template<class C>
    void RunCard(TPDObject *doc, int mode, const std::function<void(C *)> &act)
    {
        RunDocCard<C>(doc, mode, act, [this](C *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    ScriptedDialogs dialogs;
    // Grows through the whole test, so a test that opens several cards has to clear it between
    // them.
    QStringList hints;
};

} // namespace

TEST_F(InvoiceCards, ANewReceivedInvoiceTakesTheNationalCurrencyAndItsNumberAsText)
{
    // Only the process is set and nothing is saved, so the currency and the number checked below
    // can't come from the test's own data.
    TFWPtr<TpdFinAccountBy> account = MakeOwned(New<TpdFinAccountBy>());
    account->SetFlowProcessInID(TObjectID::fromInt(AccountInProcess));
    RunCard<TFormAccountDlg>(account.get(), emAdd, [&](TFormAccountDlg *card) {
        TpdFinAccount *edited = card->Account();
        ASSERT_NE(edited, nullptr);
        EXPECT_EQ(edited->CurrencyId(), GetCurrencyId());
        EXPECT_GT(edited->Num(), 0);
        // Num is a floating-point value. With 15 significant digits a number such as 1234567 stays
        // "1234567", where the default six digits would give "1.23457e+06".
        EXPECT_EQ(edited->NumReg(), QString::number(edited->Num(), 'g', 15));
        // A condition that is false for every row: with no organisation chosen yet, the contract
        // list stays empty instead of offering all contracts.
        EXPECT_EQ(card->ContractFilter(), QStringLiteral(" 0<>0 "));
        // isVisibleTo asks whether the group would show if the card did, so the result does not
        // depend on the card itself being on screen.
        EXPECT_EQ(card->WireGroup()->isVisibleTo(card), IsAccountant());
    });
}

// Each case: what the invoice lacks, the refusal that stops the saving and
// the warnings shown on the way.
TEST_F(InvoiceCards, TheChecksBeforeSavingComeInTheirOrder)
{
    // One row of the table. The four flags say which fields are filled, and sale picks the invoice
    // type, the card and the side our own organisation stands on. An empty refusal means that the
    // check lets the saving go on; messages are expected from the dialogs, trayHints from the
    // tray.
    struct Case
    {
        const char *name;
        bool sale;
        bool currency, supplier, recipient, datWire;
        TDateTime dat;
        const char *refusal;
        QStringList messages;
        QStringList trayHints;
    };
    const QString noWire = QStringLiteral("Внимание: Не введена дата проведения");
    const QString outside = QStringLiteral("Внимание: Документ не попадает в рабочий период");
    // The two warning cases have an empty refusal, so a warning alone does not stop the saving.
    // The "no currency" case lacks the supplier too and still expects the currency text, which
    // fixes the order of these two checks. The last case leaves dat empty while datWire is filled.
    const Case cases[] = {
        {"complete", false, true, true, true, true, Day(2026, 3, 5), "", {}, {}},
        {"no registration date warns", false, true, true, true, false, Day(2026, 3, 5), "", {noWire}, {}},
        {"outside the period warns", false, true, true, true, true, Day(2026, 4, 5), "", {}, {outside}},
        {"no currency stops", false, false, false, true, true, Day(2026, 3, 5), "Не введена валюта", {}, {}},
        {"no supplier stops", false, true, false, true, true, Day(2026, 3, 5), "Не введён поставщик", {}, {}},
        {"an issued invoice needs its recipient",
         true,
         true,
         true,
         false,
         true,
         Day(2026, 3, 5),
         "Не введён получатель",
         {},
         {}},
        {"an issued invoice needs its date",
         true,
         true,
         true,
         true,
         true,
         TDateTime(),
         "Не введена дата проведения",
         {},
         {}},
    };
    for (const Case &c : cases) {
        // The recorders belong to the fixture, not to the case, so texts of the previous card
        // would otherwise count for this one.
        dialogs.messages.clear();
        hints.clear();
        // Both branches of the conditional need one type, so each new document is released from
        // its typed owner and taken over at once by a TFWPtr of the common base.
        TFWPtr<TpdFinAccount> account = c.sale ? TFWPtr<TpdFinAccount>(MakeOwned(New<TpdFinAccountSale>()).release())
                                               : TFWPtr<TpdFinAccount>(MakeOwned(New<TpdFinAccountBy>()).release());
        account->SetFlowProcessInID(TObjectID::fromInt(c.sale ? AccountOutProcess : AccountInProcess));
        account->SetProcessStatusID(TObjectID::fromInt(1));
        account->SetCurrencyId(c.currency ? BYN : TObjectID());
        account->SetDat(c.dat);
        account->SetDatWire(c.datWire ? Day(2026, 3, 6) : TDateTime());
        // In an issued invoice our organisation is the supplier and the counterparty the
        // recipient; in a received one they change places. An empty id stands for the missing
        // side.
        account->SetOrgFromId(c.supplier ? (c.sale ? own : counterparty) : TObjectID());
        account->SetOrgToId(c.recipient ? (c.sale ? counterparty : own) : TObjectID());
        // The first five cases get different numbers, such as "V-comple" and "V-no reg", so the
        // message about a repeated number can't mix with their expected ones. The two issued cases
        // share "V-an iss", but both end in a refusal and expect no message.
        account->SetNumReg(QStringLiteral("V-") + QString::fromLatin1(c.name).left(6));
        // The incomplete invoice is stored and committed before the card opens it for editing, so
        // the missing fields are met by the card's check and not by this Save.
        account->Save();
        session->Commit();
        const auto check = [&](TFormAccountDlg *card) {
            // Dialog messages raised while the card was opening are dropped here, so only those of
            // ValidateInput are compared. The hints are left alone, so one shown during the
            // opening counts as well.
            dialogs.messages.clear();
            EXPECT_EQ(Refusal([&] { card->ValidateInput(); }), QString::fromUtf8(c.refusal)) << c.name;
            EXPECT_EQ(dialogs.messages, c.messages) << c.name;
            EXPECT_EQ(hints, c.trayHints) << c.name;
        };
        if (c.sale)
            RunCard<TFormAccountSaleDlg>(account.get(), emEdit, [&](TFormAccountSaleDlg *card) { check(card); });
        else
            RunCard<TFormAccountDlg>(account.get(), emEdit, check);
    }
}

TEST_F(InvoiceCards, ARepeatedRegistrationNumberIsWarnedAbout)
{
    TFWPtr<TpdFinAccountBy> first = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    TFWPtr<TpdFinAccountBy> second = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    // The helper gives each invoice its own number, so the repetition has to be made by hand. Both
    // invoices also share their process and dates.
    second->SetNumReg(first->NumReg());
    second->Save();
    session->Commit();
    RunCard<TFormAccountDlg>(second.get(), emEdit, [&](TFormAccountDlg *card) {
        // The empty refusal together with one message shows that a repeated number is only
        // reported and does not stop the saving.
        EXPECT_EQ(Refusal([&] { card->ValidateInput(); }), QString());
        EXPECT_EQ(dialogs.messages, QStringList{"Информация: Номер документа должен быть уникален"});
        // A single arg call replaces both places of %1. The filter keeps contracts without a
        // parent in which the counterparty stands on either side.
        EXPECT_EQ(card->ContractFilter(),
                  QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =%1 or  org_kontr_id =%1)")
                      .arg(IDToStr(counterparty)));
    });
}

TEST_F(InvoiceCards, TheIssuedInvoiceCardsRevisionIsCleaned)
{
    // The dollar signs and the "Revision:" label, in any letter case, must be gone. The endsWith
    // check also rules out a blank left behind the number.
    const QString revision = TFormAccountSaleDlg::GetRevision();
    EXPECT_FALSE(revision.contains(QLatin1Char('$')));
    EXPECT_FALSE(revision.contains(QStringLiteral("revision:"), Qt::CaseInsensitive));
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.31.3"))) << revision;
}

// The proforma card refuses in its order: the head, the pay-by date, then
// each line; a line is refused without a currency.
TEST_F(InvoiceCards, TheProformaCardRefusesInItsOrder)
{
    // Saved with a process, a status and a date only. The steps below fill one missing field at a
    // time, so each refusal shows which check comes next.
    TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
    proforma->SetProcessStatusID(TObjectID::fromInt(1));
    proforma->SetDat(Day(2026, 3, 14));
    proforma->Save();
    session->Commit();
    // The fixed ids 81 and 82 let the steps below choose this bank account and this service; the
    // account belongs to our own organisation.
    Direct(QStringLiteral("insert into org_bank_acc (bank_acc_id, org_id, currency_id, bank_acc, owner) values "
                          "(81, %1, -933, '3012000000001', 'ADMINISTRATOR')")
               .arg(IDToStr(own)));
    Direct(QStringLiteral("insert into fin_uslugi (fin_uslugi_id, kod, name) values (82, 'S', 'Хостинг')"));
    session->Commit();
    RunCard<TFormFinProformaDlg>(proforma.get(), emEdit, [&](TFormFinProformaDlg *card) {
        TpdFinProforma *edited = card->Proforma();
        ASSERT_NE(edited, nullptr);
        // Only the start of the filter is compared, because a date follows the quote. It keeps
        // employees without a leaving date or with one not before that date.
        EXPECT_TRUE(card->EmployeeFilter().startsWith(QStringLiteral(" (a.dat_out is null or a.dat_out>='")));
        EXPECT_EQ(card->ContractFilter(), QStringLiteral(" 0<>0 "));
        // The list has its own guard: a line can't even be inserted before the currency is known,
        // and its text differs from the one ValidateInput gives for the same gap.
        EXPECT_EQ(Refusal([&] { card->ListController().Dataset()->Insert(); }), QStringLiteral("Не выбрана валюта!"));
        const auto validate = [&] { return Refusal([&] { card->ValidateInput(); }); };
        EXPECT_EQ(validate(), QStringLiteral("Не заполнена валюта документа"));
        edited->SetCurrencyId(BYN);
        // The account is emptied explicitly, so the next check meets none whatever setting the
        // currency may have put there.
        edited->SetBankAccInId(TObjectID());
        EXPECT_EQ(validate(), QStringLiteral("Не заполнен собственный р/с"));
        edited->SetBankAccInId(TObjectID::fromInt(81));
        EXPECT_EQ(validate(), QStringLiteral("Не заполнена организация"));
        edited->SetOrgId(counterparty);
        // Choosing the organisation also makes it the payer. That is why the payer has to be
        // cleared again to reach its own refusal.
        EXPECT_EQ(edited->OrgPlatId(), counterparty);
        edited->SetOrgPlatId(TObjectID());
        EXPECT_EQ(validate(), QStringLiteral("Не заполнена организация-плательщик"));
        edited->SetOrgPlatId(counterparty);
        EXPECT_EQ(validate(), QString());
        EXPECT_EQ(card->ContractFilter(),
                  QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =%1 or  org_kontr_id =%1)")
                      .arg(IDToStr(counterparty)));

        const auto apply = [&] { return Refusal([&] { card->ApplyChanges(); }); };
        // Pay-by 20 March lies before the issue date of 25 March, so ApplyChanges refuses. Moving
        // the date back to 14 March clears this and lets the line checks be reached.
        edited->SetDatEnd(Day(2026, 3, 20));
        edited->SetDat(Day(2026, 3, 25));
        EXPECT_EQ(apply(), QStringLiteral("Дата оплаты не может быть меньше даты выписки!"));
        edited->SetDat(Day(2026, 3, 14));
        auto *line = static_cast<TpdFinProformaLine *>(edited->GetLines()->Append());
        // The line is checked in the order quantity, service, sum. With quantity 2 and a service
        // but no price yet, the sum is still 0 and is refused; a price of 10 makes it 2 x 10 = 20.
        line->GetSumNde()->SetKol(0);
        EXPECT_EQ(apply(), QStringLiteral("В линии док-та не указано кол-во"));
        line->GetSumNde()->SetKol(2);
        EXPECT_EQ(apply(), QStringLiteral("В линии док-та не указан тип услуги"));
        line->SetUslugiId(TObjectID::fromInt(82));
        EXPECT_EQ(apply(), QStringLiteral("В линии док-та сумма равна 0"));
        line->GetSumNde()->SetPCost(10);
        // A new line has no VAT: its sum with VAT is its sum.
        EXPECT_DOUBLE_EQ(line->PSumWithNds(), 20);
    });
}

// The processes of a new database close and re-open their documents: a
// received invoice goes on the balance and off it again; a proforma goes on
// it and becomes an issued invoice of its process, which closes in turn.
TEST_F(InvoiceCards, TheSeededProcessesCloseAndReopenTheirDocuments)
{
    // One unit at 100 with 20% VAT gives 120, the amount the balance record has to carry after
    // closing.
    TFWPtr<TpdFinAccountBy> received =
        Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6), {{1, 100, 20, "Аренда"}});
    ASSERT_TRUE(received->Close());
    session->Commit();
    ASSERT_FALSE(received->MoneyControlID().isNull());
    // The cast to integer drops the decimals, so the type and the amount compare as plain text
    // such as "2:120". The id is appended at the end.
    const QString record = QStringLiteral("select type_dk || ':' || cast(psum_account as integer) from money_control "
                                          "where money_control_id = ");
    EXPECT_EQ(Scalar(record + IDToStr(received->MoneyControlID())).toString(), QStringLiteral("2:120"));
    // Opening clears the link in the document, so the id is kept beforehand. It then serves to
    // show that the record itself is deleted and not merely unlinked.
    const TObjectID booked = received->MoneyControlID();
    received->Open();
    session->Commit();
    EXPECT_TRUE(received->MoneyControlID().isNull());
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from money_control where money_control_id = ") + IDToStr(booked)),
              0);

    TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
    proforma->SetProcessStatusID(TObjectID::fromInt(1));
    proforma->SetCurrencyId(BYN);
    proforma->SetDat(Day(2026, 3, 14));
    proforma->SetOrgId(counterparty);
    auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
    line->SetUslugaInfo(QStringLiteral("Хостинг"));
    line->GetSumNde()->SetKol(2);
    line->GetSumNde()->SetPCost(25);
    // The totals are taken from the line before the head is saved, and the head is saved before
    // its lines. Here 2 x 25 gives 50, booked below with a minus as "1:-50".
    proforma->RecalcTotals();
    proforma->Save();
    proforma->GetLines()->SaveAll();
    session->Commit();
    ASSERT_TRUE(proforma->Close());
    session->Commit();
    ASSERT_FALSE(proforma->MoneyControlID().isNull());
    EXPECT_EQ(Scalar(record + IDToStr(proforma->MoneyControlID())).toString(), QStringLiteral("1:-50"));
    // Closing returns no invoice, so it is looked up by its reference to the proforma and then
    // loaded by id. The checks that follow therefore see what was stored.
    const QVariant issued =
        Scalar(QStringLiteral("select acc_id from fin_account where fin_proforma_id = ") + IDToStr(proforma->GetID()));
    ASSERT_TRUE(issued.isValid());
    TFWPtr<TpdFinAccountSale> account =
        MakeOwned(TPDObject::CreateById<TpdFinAccountSale>(session, IDFromValue(issued)));
    EXPECT_EQ(account->FlowProcessInID(), TObjectID::fromInt(AccountOutProcess));
    EXPECT_EQ(account->GetLines()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(account->Psum(), 50);
    account->SetDatWire(Day(2026, 3, 15));
    account->Save();
    ASSERT_TRUE(account->Close());
    session->Commit();
    // The invoice's debt continues the proforma's.
    ASSERT_FALSE(account->MoneyControlID().isNull());
    EXPECT_EQ(Scalar(QStringLiteral("select parent_id from money_control where money_control_id = ") +
                     IDToStr(account->MoneyControlID()))
                  .toString(),
              IDToStr(proforma->MoneyControlID()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(InvoiceCards, ANewLineTakesTheArticleOfTheInvoicesAnalytics)
{
    // Analytics 92 points to article 91, and the invoice is given only the analytics. The new line
    // can get 91 only by way of that row.
    Direct(QStringLiteral("insert into fin_article (fin_article_id, kod, short_name, type_zap) values (91, '91', "
                          "'Аренда', 0)"));
    Direct(QStringLiteral("insert into fin_analytics (fin_analytics_id, kod, name, fin_article_id) values (92, 'A', "
                          "'Склад', 91)"));
    session->Commit();
    TFWPtr<TpdFinAccountBy> account = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    account->SetFinAnalyticsID(TObjectID::fromInt(92));
    account->Save();
    session->Commit();
    RunCard<TFormAccountDlg>(account.get(), emEdit, [&](TFormAccountDlg *card) {
        TDataSet *lines = card->ListController().Dataset();
        lines->Insert();
        auto *line = dynamic_cast<TpdFinAccountLine *>(card->ListController().Dataset()->GetCurrentObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->FinArticleID(), TObjectID::fromInt(91));
        // The inserted line is dropped, so no unfinished row is left in the list when the card
        // closes.
        lines->Cancel();
    });
}
