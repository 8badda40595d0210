// The cash desk's reference books on an embedded database: credit checks
// with their open rest and finders, the services with their checks before
// posting, and the payment types found by name or by code and held by key.

#include "fin_fixture.h"

#include "kassabooks/fin_kassa_books.h"
#include "rates/ref_currency.h"

namespace {

class KassaBooks : public FinTest
{
protected:
    void SetUp() override
    {
        FinTest::SetUp();
        usd = NewCurrency(QStringLiteral("USD"));
        eur = NewCurrency(QStringLiteral("EUR"));
    }

    TObjectID NewCurrency(const QString &kod)
    {
        auto *currency = New<TpdCurrency>();
        currency->SetKod(kod);
        currency->SetName(kod);
        currency->Save();
        return currency->GetID();
    }

    static TDateTime Day(int day) { return TDateTime::fromDate(QDate(2026, 5, day)); }

    // A stored check; its open rest is the amount unless given.
    TObjectID NewCheck(const QString &number, int day, TObjectID currency, double amount,
                       std::optional<double> rest = std::nullopt, TObjectID moneyControl = TObjectID())
    {
        auto *check = New<TpdScsSpCreditCheck>();
        check->SetNumCreditCheck(number);
        check->SetDatOper(Day(day));
        check->SetCurrencyId(currency);
        check->SetPsumCurr(amount);
        if (rest)
            check->SetPsumOstCurr(*rest);
        check->SetMoneyControlId(moneyControl);
        check->Save();
        return check->GetID();
    }

    TpdTypePay *NewTypePay(double code, const QString &shortName, const QString &name)
    {
        auto *type = New<TpdTypePay>();
        type->SetShortName(shortName);
        type->SetName(name);
        type->SetCode(code);
        type->Save();
        return type;
    }

    static QStringList Numbers(TPDList *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << static_cast<TpdScsSpCreditCheck *>(list->GetItem(i))->NumCreditCheck();
        result.sort();
        return result;
    }

    TObjectID usd;
    TObjectID eur;
};

} // namespace

TEST_F(KassaBooks, MappersAgreeWithTheSchema)
{
    for (const TPDClass *pdClass : {&TpdScsSpCreditCheck::Class(), &TpdScsSpUslugi::Class(), &TpdTypePay::Class()}) {
        SCOPED_TRACE(pdClass->ClassName().toStdString());
        EXPECT_EQ(StructureProposals(*pdClass), QStringList());
    }
}

// A new amount opens the whole of it; loading keeps the stored rest, and a
// check being loaded does not reopen itself.
TEST_F(KassaBooks, CreditCheckAmountOpensItsRestOnlyWhenIdle)
{
    auto *check = New<TpdScsSpCreditCheck>();
    check->SetPsumCurr(150);
    EXPECT_DOUBLE_EQ(check->PsumOstCurr(), 150);
    check->SetPsumOstCurr(40);
    check->SetPsumCurr(150);
    EXPECT_DOUBLE_EQ(check->PsumOstCurr(), 40) << "the same amount changes nothing";

    const TObjectID id = NewCheck(QStringLiteral("7"), 3, usd, 150, 40);
    TFWPtr<TpdScsSpCreditCheck> back(TPDObject::CreateById<TpdScsSpCreditCheck>(session, id));
    EXPECT_DOUBLE_EQ(back->PsumCurr(), 150);
    EXPECT_DOUBLE_EQ(back->PsumOstCurr(), 40);

    back->SetLoading(true);
    back->SetPsumCurr(90);
    back->SetLoading(false);
    EXPECT_DOUBLE_EQ(back->PsumOstCurr(), 40);
}

// Every column goes to the table and comes back, the referenced objects
// through their identifiers; the info text names number, date and currency.
TEST_F(KassaBooks, CreditCheckKeepsItsTransactionData)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Плательщик")));
    auto *check = New<TpdScsSpCreditCheck>();
    EXPECT_EQ(check->Info(), QString()) << "an unsaved check has no info";
    check->SetNumCreditCheck(QStringLiteral("000123"));
    check->SetBillNumber(QStringLiteral("B-1"));
    check->SetDatOper(Day(12));
    check->SetCurrencyId(eur);
    check->SetPsumCurr(99.5);
    check->SetOrgID(org->GetID());
    check->SetTransactionType(105);
    check->SetOrderNumber(QStringLiteral("ORD-1"));
    check->SetConfirmationDate(TDateTime::fromQDateTime(QDateTime(QDate(2026, 5, 13), QTime(10, 30))));
    check->SetProtocolType(QStringLiteral("3DS"));
    check->SetCardTypeID(12);
    check->SetCardType(QStringLiteral("VISA"));
    check->SetCardSubtype(QStringLiteral("Gold"));
    check->SetCVC2Exist(QStringLiteral("Y"));
    check->SetLastName(QStringLiteral("Иванов"));
    check->SetFirstName(QStringLiteral("Пётр"));
    check->SetMiddleName(QStringLiteral("Сергеевич"));
    check->SetAddress(QStringLiteral("Минск, ул. Лесная, 1"));
    check->SetEmail(QStringLiteral("p@example.org"));
    check->SetApprovalCode(QStringLiteral("A1"));
    check->SetResponseCode(QStringLiteral("00"));
    check->SetRecommendation(QStringLiteral("ok"));
    check->SetErrorMessage(QStringLiteral("none"));
    check->SetComment(QStringLiteral("примечание"));
    check->SetCurrencyRate(3.1234);
    check->SetCountryCode(QStringLiteral("BY"));
    check->SetIPaddress(QStringLiteral("10.0.0.1"));
    check->SetBankissuer(QStringLiteral("Банк"));
    check->SetProcessingSystemCode(QStringLiteral("PS"));
    check->SetProcessingSystemCodeDescription(QStringLiteral("PS desc"));
    check->SetProcessingSystemName(QStringLiteral("PS name"));
    check->SetClientIP(QStringLiteral("10.0.0.2"));
    check->SetCardholder(QStringLiteral("PETR IVANOV"));
    check->SetOrderState(QStringLiteral("DEPOSITED"));
    check->SetCustomerMessage(QStringLiteral("спасибо"));
    check->SetPacketDate(Day(14));
    check->SetCheckValue(QStringLiteral("ABCD"));
    check->Save();

    TFWPtr<TpdScsSpCreditCheck> back(TPDObject::CreateById<TpdScsSpCreditCheck>(session, check->GetID()));
    EXPECT_EQ(back->Info(), QStringLiteral("№ 000123 на 12.05.2026 EUR"));
    EXPECT_EQ(back->Org()->GetID(), org->GetID());
    EXPECT_EQ(back->BillNumber(), QStringLiteral("B-1"));
    EXPECT_EQ(back->TransactionType(), 105);
    EXPECT_EQ(back->OrderNumber(), QStringLiteral("ORD-1"));
    EXPECT_EQ(back->ConfirmationDate(), check->ConfirmationDate());
    EXPECT_EQ(back->ProtocolType(), QStringLiteral("3DS"));
    EXPECT_EQ(back->CardTypeID(), 12);
    EXPECT_EQ(back->CardType() + back->CardSubtype() + back->CVC2Exist(), QStringLiteral("VISAGoldY"));
    EXPECT_EQ(back->LastName() + QLatin1Char(' ') + back->FirstName() + QLatin1Char(' ') + back->MiddleName(),
              QStringLiteral("Иванов Пётр Сергеевич"));
    EXPECT_EQ(back->Address(), check->Address());
    EXPECT_EQ(back->Email(), check->Email());
    EXPECT_EQ(back->ApprovalCode() + back->ResponseCode(), QStringLiteral("A100"));
    EXPECT_EQ(back->Recommendation() + back->ErrorMessage() + back->Comment(), QStringLiteral("oknoneпримечание"));
    EXPECT_DOUBLE_EQ(back->CurrencyRate(), 3.1234);
    EXPECT_EQ(back->CountryCode() + back->IPaddress() + back->Bankissuer(), QStringLiteral("BY10.0.0.1Банк"));
    EXPECT_EQ(back->ProcessingSystemCode() + back->ProcessingSystemCodeDescription() + back->ProcessingSystemName(),
              QStringLiteral("PSPS descPS name"));
    EXPECT_EQ(back->ClientIP() + back->Cardholder() + back->OrderState() + back->CustomerMessage(),
              QStringLiteral("10.0.0.2PETR IVANOVDEPOSITEDспасибо"));
    EXPECT_EQ(back->PacketDate(), Day(14));
    EXPECT_EQ(back->CheckValue(), QStringLiteral("ABCD"));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("scs_sp_credit_check"), QStringLiteral("money_control_id is null")), 1);
}

// The check of a date, number and currency; any other of the three misses
// and leaves identifier 0. A number with a quote is only a number.
TEST_F(KassaBooks, LoadCreditCheckMatchesDateNumberAndCurrency)
{
    const TObjectID id = NewCheck(QStringLiteral("55"), 3, usd, 10);
    NewCheck(QStringLiteral("55"), 4, usd, 20);
    NewCheck(QStringLiteral("55"), 3, eur, 30);
    NewCheck(QStringLiteral("5'5"), 3, usd, 40);

    struct Case
    {
        const char *number;
        int day;
        bool dollars;
        double amount;
    };
    const Case cases[] = {{"55", 3, true, 10},  {"55", 4, true, 20}, {"55", 3, false, 30},
                          {"5'5", 3, true, 40}, {"56", 3, true, 0},  {"55", 5, true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.number) + " day " + std::to_string(c.day));
        std::unique_ptr<TpdScsSpCreditCheck> check(
            LoadCreditCheck(session, QString::fromUtf8(c.number), c.dollars ? usd : eur, Day(c.day)));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->HasID(), c.amount != 0);
        EXPECT_DOUBLE_EQ(check->PsumCurr(), c.amount);
    }
    std::unique_ptr<TpdScsSpCreditCheck> first(LoadCreditCheck(session, QStringLiteral("55"), usd, Day(3)));
    EXPECT_EQ(first->GetID(), id);
}

// The open checks of a currency: a rest of exactly 0 is left out, a
// negative one kept, other currencies ignored; the current item is a check.
TEST_F(KassaBooks, OpenChecksOfACurrencyKeepNegativeRests)
{
    NewCheck(QStringLiteral("open"), 1, usd, 100);
    NewCheck(QStringLiteral("closed"), 1, usd, 100, 0.0);
    NewCheck(QStringLiteral("over"), 1, usd, 100, -5.0);
    NewCheck(QStringLiteral("euro"), 1, eur, 100);

    std::unique_ptr<TpdScsSpCreditCheckList> list(CreateCreditCheckListByCurrency(session, usd));
    EXPECT_EQ(Numbers(list.get()), (QStringList{QStringLiteral("open"), QStringLiteral("over")}));
    list->First();
    ASSERT_NE(CurrentCreditCheck(list.get()), nullptr);
    EXPECT_EQ(CurrentCreditCheck(list.get()), list->GetItem(0));
    EXPECT_EQ(CurrentCreditCheck(nullptr), nullptr);
}

// A service found by its code in any letter case; a duplicate code only
// warns, a priced service without currency is refused, a free one saves.
TEST_F(KassaBooks, ServiceChecksBeforePosting)
{
    auto *first = New<TpdScsSpUslugi>();
    first->SetKod(QStringLiteral("Svc-1"));
    first->SetName(QStringLiteral("Копирование"));
    first->SetPSum(2.5);
    first->SetCurrencyId(usd);
    first->SetPercentNds(20);
    first->CheckBeforePost();
    first->Save();
    EXPECT_TRUE(dialogs.messages.isEmpty());

    TFWPtr<TpdScsSpUslugi> found(TPDObject::CreateByKeyValue<TpdScsSpUslugi>(session, QStringLiteral("svc-1")));
    EXPECT_EQ(found->GetID(), first->GetID());
    EXPECT_EQ(found->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(found->PercentNds(), 20);

    auto *twin = New<TpdScsSpUslugi>();
    twin->SetKod(QStringLiteral("SVC-1"));
    twin->SetPSum(3);
    QString refusal;
    try {
        twin->CheckBeforePost();
    } catch (const Exception &e) {
        refusal = e.message();
    }
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Код не уникален.")});
    EXPECT_EQ(refusal, QStringLiteral("Укажите валюту услуги"));

    twin->SetKod(QStringLiteral("SVC-2"));
    twin->SetPSum(0);
    EXPECT_NO_THROW(twin->CheckBeforePost());
    twin->Save();
    EXPECT_TRUE(twin->HasID());
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// The code is the key text; a new code takes the short name as the book's
// code, but not while the type is being loaded.
TEST_F(KassaBooks, PaymentTypeCodeIsItsKey)
{
    TpdTypePay *card = NewTypePay(3, QStringLiteral("КК"), QStringLiteral("Кредитная карта"));
    EXPECT_EQ(card->GetKeyValue().toString(), QStringLiteral("3"));
    EXPECT_EQ(card->Kod(), QStringLiteral("КК"));
    card->TypeAddInf()->SetValueIndex(3);
    card->SetIsConfirmPay(1);
    card->Save();

    TFWPtr<TpdTypePay> back(TPDObject::CreateById<TpdTypePay>(session, card->GetID()));
    EXPECT_EQ(back->TypeAddInf()->GetName(), QStringLiteral("Кредитная карточка"));
    EXPECT_EQ(back->IsConfirmPay(), 1);
    back->SetShortName(QStringLiteral("CARD"));
    EXPECT_EQ(back->Kod(), QStringLiteral("КК")) << "only a new code copies the short name";
    back->SetCode(4);
    EXPECT_EQ(back->Kod(), QStringLiteral("CARD"));
    back->SetLoading(true);
    back->SetShortName(QStringLiteral("X"));
    back->SetCode(5);
    back->SetLoading(false);
    EXPECT_EQ(back->Kod(), QStringLiteral("CARD"));
}

// Look-up by short name or name in any case first, then by the number the
// text gives; anything else finds nothing.
TEST_F(KassaBooks, PaymentTypeLookUpByNameThenByCode)
{
    const TObjectID cash = NewTypePay(1, QStringLiteral("Нал"), QStringLiteral("Наличные"))->GetID();
    const TObjectID card = NewTypePay(3, QStringLiteral("КК"), QStringLiteral("Кредитная карта"))->GetID();
    // A short name that reads as the other type's code: the name wins.
    const TObjectID named = NewTypePay(7, QStringLiteral("1"), QStringLiteral("Один"))->GetID();

    struct Case
    {
        const char *text;
        TObjectID expected;
    };
    const Case cases[] = {{"нал", cash},      {"НАЛИЧНЫЕ", cash},   {"кк", card},     {"3", card},
                          {" 3 ", card},      {"1", named},         {"7", named},     {"один", named},
                          {"9", TObjectID()}, {"абв", TObjectID()}, {"", TObjectID()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TFWPtr<TpdTypePay> type(New<TpdTypePay>());
        EXPECT_EQ(type->LoadByKeyValue(QString::fromUtf8(c.text)), !c.expected.isNull());
        EXPECT_EQ(type->GetID(), c.expected);
    }
}

// A payment type held as another object's reference changes to the type of
// the new short name; a free-standing one is renamed.
TEST_F(KassaBooks, PaymentTypeShortNameAssignsByKeyWhenHeld)
{
    const TObjectID cash = NewTypePay(1, QStringLiteral("Нал"), QStringLiteral("Наличные"))->GetID();
    const TObjectID card = NewTypePay(3, QStringLiteral("КК"), QStringLiteral("Кредитная карта"))->GetID();

    TFWPtr<TpdTypePay> free(TPDObject::CreateById<TpdTypePay>(session, cash));
    free->SetShortName(QStringLiteral("Cash"));
    EXPECT_EQ(free->GetID(), cash);
    EXPECT_EQ(free->ShortName(), QStringLiteral("Cash"));

    // A type created as a reference (as a receipt holds its payment type).
    TFWPtr<TpdTypePay> holder(New<TpdTypePay>());
    TpdTypePay *ref = nullptr;
    ref = holder->GetRefObject(ref, cash);
    ASSERT_TRUE(ref->AutoCreated());
    ref->SetShortName(QStringLiteral("кк"));
    EXPECT_EQ(ref->GetID(), card);
    EXPECT_EQ(ref->ShortName(), QStringLiteral("КК"));
}
