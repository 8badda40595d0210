// Service payments on Firebird: rates, cross rate and amounts by currency
// pairing and payment kind, the commission percent and amount, the
// service's price, and the payment state read from the receipts paying it.

#include "receipts/receipts_fixture.h"

#include "finpay/fin_pay.h"

namespace {

class FinPayTest : public ReceiptTest
{
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        invoice = NewTypePay(QStringLiteral("IN"), 1);
        other = NewTypePay(QStringLiteral("BN"), 1);
    }

    // A payment of count services at cost in the fare currency, paid in pay.
    TFWPtr<TpdFinPay> NewPay(TObjectID typePay, TObjectID fare, TObjectID pay, double cost, double count = 1)
    {
        auto payment = MakeOwned(New<TpdFinPay>());
        payment->SetTypePayId(typePay);
        payment->SetCurFareId(fare);
        payment->SetCurrencyId(pay);
        payment->SetAddDat(Day(2026, 3, 10));
        payment->SetPCount(count);
        payment->SetPCost(cost);
        return payment;
    }

    // A saved receipt with a line of psum paying the payment.
    TObjectID PayBy(TpdFinPay *payment, double psum, TObjectID shift = TObjectID())
    {
        auto check = NewCheck(BYN);
        check->SetFinCheckReportId(shift);
        TpdFinCheckLine *line = AddLine(check.get(), psum);
        line->SetSaleID(payment->GetID());
        line->SetSaleTable(SaleTableFinPay);
        AddLine(check.get(), 1000, QStringLiteral("Другое"));
        check->Save();
        return check->GetID();
    }

    TObjectID invoice;
    TObjectID other;
};

struct RateCase
{
    const char *what;
    bool byCash;
    TObjectID fare;
    TObjectID pay;
    double cost;
    double course;
    double crossCourse;
    double psum;
    double psumCurrOpl;
};

} // namespace

// The factor from the fare to the payment currency and the amounts it
// gives: the ratio of the rates, the commission added when foreign money is
// paid in national, a national fare multiplied by the payment currency's
// rate, cash rounded by the step and other kinds to the decimals.
TEST_F(FinPayTest, RatesAndAmountsByCurrencyPairing)
{
    Setting(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("2"));
    Setting(QStringLiteral("NDE_RATE_ROUNDTO"), QStringLiteral("4"));
    const RateCase cases[] = {
        {"USD fare paid in national cash", true, USD, BYN, 10.1, 1, 3.06, 20.2, 61.8},
        {"USD fare paid in national otherwise", false, USD, BYN, 10.1, 1, 3.06, 20.2, 61.81},
        {"national fare paid in USD: times the rate", false, BYN, USD, 10, 3, 3, 20, 60},
        {"national fare paid in national", true, BYN, BYN, 10.02, 1, 1, 20.05, 20.05},
        {"USD fare paid in EUR", false, USD, EUR, 10, 3.6, 0.83333, 20, 16.67},
        {"EUR fare paid in USD", false, EUR, USD, 10, 3, 1.2, 20, 24},
    };
    for (const RateCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto payment = NewPay(c.byCash ? cash : invoice, c.fare, c.pay, c.cost, 2);
        EXPECT_DOUBLE_EQ(payment->Course(), c.course);
        EXPECT_DOUBLE_EQ(payment->CrossCourse(), c.crossCourse);
        EXPECT_NEAR(payment->Psum(), c.psum, 1e-9);
        EXPECT_NEAR(payment->PsumCurrOpl(), c.psumCurrOpl, 1e-9);
    }
}

struct KindCase
{
    const char *what;
    int kind; // cash, invoice, card, another
    TObjectID fare;
    TObjectID pay;
    double expected;
};

// The commission percent by payment kind.
TEST_F(FinPayTest, CommissionPercentByKind)
{
    Setting(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("2"));
    Setting(QStringLiteral("FIN_CHECK_PROC"), QStringLiteral("1.5"));
    Setting(QStringLiteral("FIN_CHECK_PROC_NDE"), QStringLiteral("2.5"));
    const KindCase cases[] = {
        {"cash, foreign fare paid in national", 0, USD, BYN, 2},
        {"invoice, foreign fare paid in national", 1, USD, BYN, 2},
        {"cash, foreign fare paid in foreign", 0, USD, USD, 0},
        {"cash, national fare paid in national", 0, BYN, BYN, 0},
        {"card paid in foreign money", 2, BYN, USD, 1.5},
        {"card paid in national", 2, USD, BYN, 2.5},
        {"another kind", 3, USD, BYN, 0},
    };
    const TObjectID kinds[] = {cash, invoice, card, other};
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(NewPay(kinds[c.kind], c.fare, c.pay, 10)->CommissionCourse(), c.expected);
    }
    Setting(QStringLiteral("FIN_CHECK_PROC_NDE"), QStringLiteral(""));
    EXPECT_DOUBLE_EQ(NewPay(card, USD, BYN, 10)->CommissionCourse(), 0);
}

// A count of 0 is 1; a service with a currency prices the payment, one
// without changes nothing; the commission follows its percent.
TEST_F(FinPayTest, ServiceCountAndCommission)
{
    auto payment = NewPay(cash, BYN, BYN, 10, 3);
    EXPECT_DOUBLE_EQ(payment->Psum(), 30);
    payment->SetPCount(0);
    EXPECT_DOUBLE_EQ(payment->PCount(), 1);
    EXPECT_DOUBLE_EQ(payment->Psum(), 10);

    auto bare = MakeOwned(New<TpdScsSpUslugi>());
    bare->SetName(QStringLiteral("Без валюты"));
    bare->SetKod(QStringLiteral("U1"));
    bare->SetPSum(99);
    bare->Save();
    payment->SetScsSpUslugiId(bare->GetID());
    EXPECT_DOUBLE_EQ(payment->PCost(), 10);
    EXPECT_EQ(payment->CurFareId(), BYN);

    auto priced = MakeOwned(New<TpdScsSpUslugi>());
    priced->SetName(QStringLiteral("Бронирование"));
    priced->SetKod(QStringLiteral("U2"));
    priced->SetPSum(5.555);
    priced->SetCurrencyId(USD);
    priced->Save();
    auto fresh = MakeOwned(New<TpdFinPay>());
    fresh->SetTypePayId(invoice);
    fresh->SetCurrencyId(BYN);
    fresh->SetAddDat(Day(2026, 3, 10));
    fresh->SetScsSpUslugiId(priced->GetID());
    EXPECT_EQ(fresh->CurFareId(), USD);
    EXPECT_DOUBLE_EQ(fresh->PCount(), 1);
    EXPECT_DOUBLE_EQ(fresh->PCost(), 5.56);
    EXPECT_DOUBLE_EQ(fresh->Psum(), 5.56);
    EXPECT_DOUBLE_EQ(fresh->CrossCourse(), 3);
    EXPECT_NEAR(fresh->PsumCurrOpl(), 16.68, 1e-9);

    fresh->SetCom(10);
    EXPECT_NEAR(fresh->PsumCom(), 1.67, 1e-9);
    EXPECT_NEAR(fresh->CalcCommission(), 0.56, 1e-9);
    EXPECT_NEAR(fresh->CalcSumWithoutCommission(), 5.56 - 1.67, 1e-9);
    EXPECT_NEAR(fresh->PsumNotPayedWithCom(), -1.67, 1e-9);
    EXPECT_DOUBLE_EQ(fresh->PsumReadOnly(), 5.56);
    fresh->SetInfo(QStringLiteral("  заметка  "));
    fresh->SetReason(QStringLiteral("виза"));
    EXPECT_EQ(fresh->FullInfo(), QStringLiteral("заметка виза"));

    fresh->SetLoading(true);
    EXPECT_EQ(fresh->PsumReadOnly(), 0);
    EXPECT_EQ(fresh->CalcCommission(), 0);
    EXPECT_EQ(fresh->PsumNotPayed(), 0);
    EXPECT_EQ(fresh->Payed(), TpdFinPay::FullyPayed) << "an amount to pay while loading";
    fresh->SetLoading(false);
}

// The state read from the receipts: nothing without the cash-desk setting,
// else paid, partly paid or not; the balance, the first receipt and the
// shift test follow the receipt lines naming the payment.
TEST_F(FinPayTest, PaymentStateFromTheReceipts)
{
    auto payment = NewPay(cash, BYN, BYN, 20);
    payment->Save();
    EXPECT_DOUBLE_EQ(payment->Balance(), 0);
    EXPECT_EQ(payment->FinCheckId(), TObjectID());
    EXPECT_FALSE(payment->IsInFinCheckReport());
    EXPECT_FALSE(payment->CheckIsMain()) << "no parts yet";
    Setting(QStringLiteral("SCS_USE_KASSA"), QStringLiteral("1"));
    EXPECT_EQ(payment->Payed(), TpdFinPay::NotPayed);

    const TObjectID first = PayBy(payment.get(), 15);
    EXPECT_DOUBLE_EQ(payment->Balance(), 5);
    EXPECT_EQ(payment->FinCheckId(), first);
    EXPECT_EQ(payment->Payed(), TpdFinPay::PartlyPayed);
    EXPECT_FALSE(payment->IsInFinCheckReport());

    auto shift = MakeOwned(New<TpdFinCheckReport>());
    shift->SetFrNum(QStringLiteral("FR-1"));
    shift->Save();
    PayBy(payment.get(), 5, shift->GetID());
    EXPECT_DOUBLE_EQ(payment->Balance(), 0);
    EXPECT_EQ(payment->FinCheckId(), first);
    EXPECT_EQ(payment->Payed(), TpdFinPay::FullyPayed);
    EXPECT_TRUE(payment->IsInFinCheckReport());

    Setting(QStringLiteral("SCS_USE_KASSA"), QStringLiteral("0"));
    EXPECT_EQ(payment->Payed(), TpdFinPay::NotPayed);

    auto followUp = NewPay(cash, BYN, BYN, 5);
    followUp->SetParentId(payment->GetID());
    followUp->Save();
    EXPECT_FALSE(followUp->CheckIsMain());
    EXPECT_TRUE(payment->CheckIsMain()) << "a part continues it";
    EXPECT_EQ(followUp->ParentPay()->GetID(), payment->GetID());
}

// Every column is stored and read back without recomputation.
TEST_F(FinPayTest, StorageKeepsTheValues)
{
    auto payment = NewPay(card, USD, BYN, 10);
    payment->SetNumDoc(QStringLiteral("Д-1"));
    payment->SetDatDoc(Day(2026, 3, 1));
    payment->SetBankDoc(QStringLiteral("Б-2"));
    payment->SetAddInf(QStringLiteral("доп"));
    payment->SetAddNum(QStringLiteral("N-3"));
    payment->SetSheduleDat(Day(2026, 4, 1));
    payment->SetCom(1);
    payment->Save();
    session->Commit();
    Direct(QStringLiteral("update currency_kurs set kurs = 5 where currency_id = -840"));
    auto back = MakeOwned(TPDObject::CreateById<TpdFinPay>(session, payment->GetID()));
    EXPECT_EQ(back->CurFareId(), USD);
    EXPECT_EQ(back->CurrencyId(), BYN);
    EXPECT_DOUBLE_EQ(back->CrossCourse(), payment->CrossCourse());
    EXPECT_DOUBLE_EQ(back->PsumCurrOpl(), payment->PsumCurrOpl());
    EXPECT_DOUBLE_EQ(back->PsumCom(), payment->PsumCom());
    EXPECT_EQ(back->NumDoc(), QStringLiteral("Д-1"));
    EXPECT_EQ(back->DatDoc(), Day(2026, 3, 1));
    EXPECT_EQ(back->BankDoc(), QStringLiteral("Б-2"));
    EXPECT_EQ(back->AddNum(), QStringLiteral("N-3"));
    EXPECT_EQ(back->AddDat(), Day(2026, 3, 10));
    EXPECT_EQ(back->SheduleDat(), Day(2026, 4, 1));
    EXPECT_EQ(back->GetOwner(), QStringLiteral("ANNA"));
    EXPECT_EQ(StructureProposals(TpdFinPay::Class()), QStringList());
}
