// Receipts on Firebird: the payment amounts, cross rates and commission in
// every pairing of receipt and payment currency, the hand-changed payment
// amount, the bank commission line, storage without recomputation, copies,
// printing, and deleting with the release of the sale links.

#include "receipts_fixture.h"

#include "fiscal/fin_fiscal.h"
#include "fw_errors.h"
#include "shell_states.h"

#include <cmath>

namespace {

struct PairCase
{
    const char *what;
    TObjectID currency;
    TObjectID pay;
    int typeOpl;
    TDateTime dat;
    double psum;
    double course;
    double coursePay;
    double crossCourse;
    double psumPay;
};

} // namespace

// The cross rate and the converted line in every pairing: divided for a
// national receipt paid in foreign money, multiplied otherwise, the
// commission added when foreign money is paid in national, cash rounded by
// the step and cards to the decimals; a missing rate counts as 1.
TEST_F(ReceiptTest, LinesConvertInEveryCurrencyPairing)
{
    Setting(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("2"));
    Setting(QStringLiteral("FIN_CHECK_PROC_NDE"), QStringLiteral("2"));
    Setting(QStringLiteral("FIN_CHECK_PROC"), QStringLiteral("1.5"));
    Setting(QStringLiteral("NDE_RATE_ROUNDTO"), QStringLiteral("4"));
    const TDateTime day = Day(2026, 3, 10);
    const PairCase cases[] = {
        {"national paid in USD", BYN, USD, 0, day, 30, 1, 3, 3, 10},
        {"national paid in USD, cents", BYN, USD, 0, day, 31, 1, 3, 3, 10.33},
        {"USD paid in national cash: step", USD, BYN, 0, day, 10.1, 3, 1, 3.06, 30.9},
        {"USD paid in national by card: decimals", USD, BYN, 1, day, 10.1, 3, 1, 3.06, 30.91},
        {"USD paid in USD", USD, USD, 0, day, 12.3456, 3, 3, 1, 12.35},
        {"EUR paid in USD", EUR, USD, 0, day, 10, 3.6, 3, 1.2, 12},
        {"USD paid in EUR", USD, EUR, 0, day, 12, 3, 3.6, 0.83333, 10},
        {"national in national", BYN, BYN, 0, day, 10.02, 1, 1, 1, 10},
        {"no USD rate yet", BYN, USD, 0, Day(2026, 2, 1), 30, 1, 1, 1, 30},
    };
    for (const PairCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto check = MakeOwned(New<TpdFinCheck>());
        check->SetTypeOpl(c.typeOpl);
        check->SetDat(c.dat);
        check->SetCurrencyId(c.currency);
        check->SetCurrencyPayId(c.pay);
        EXPECT_DOUBLE_EQ(check->Course(), c.course);
        EXPECT_DOUBLE_EQ(check->CoursePay(), c.coursePay);
        EXPECT_DOUBLE_EQ(check->CrossCourse(), c.crossCourse);
        TpdFinCheckLine *line = AddLine(check.get(), c.psum);
        EXPECT_NEAR(line->PsumPay(), c.psumPay, 1e-9);
        EXPECT_DOUBLE_EQ(line->PsumPayOrig(), line->PsumPay());
        line->SetPSumCom(c.psum);
        EXPECT_NEAR(line->PSumComPay(), c.psumPay, 1e-9);
    }
}

// A cross rate of 0 counts as 1, and a new cross rate converts the lines again.
TEST_F(ReceiptTest, CrossRateChangeConvertsEveryLine)
{
    auto check = NewCheck(USD, USD);
    TpdFinCheckLine *first = AddLine(check.get(), 10);
    TpdFinCheckLine *second = AddLine(check.get(), 4);
    second->SetPSumCom(2);
    check->SetCrossCourse(0);
    EXPECT_DOUBLE_EQ(first->PsumPay(), 10);
    check->SetCrossCourse(2.5);
    EXPECT_DOUBLE_EQ(first->PsumPay(), 25);
    EXPECT_DOUBLE_EQ(second->PsumPay(), 10);
    EXPECT_DOUBLE_EQ(second->PSumComPay(), 5);
    EXPECT_DOUBLE_EQ(check->Psum(), 14);
    EXPECT_DOUBLE_EQ(check->PsumPay(), 35);
}

// The payment currency follows the receipt currency, or is the national one
// with the setting on, and brings the settings' commission with it.
TEST_F(ReceiptTest, PaymentCurrencyAndCommissionFollowTheSettings)
{
    Setting(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("2.5"));
    Setting(QStringLiteral("NDE_RATE_ROUNDTO"), QStringLiteral("3"));
    EXPECT_EQ(NewCheck(USD)->CurrencyPayId(), USD);

    Setting(QStringLiteral("FIN_CHECK_PAY_NDE"), QStringLiteral("1"));
    auto check = NewCheck(USD);
    EXPECT_EQ(check->CurrencyPayId(), BYN);
    EXPECT_DOUBLE_EQ(check->CommissionCourse(), 2.5);
    // 3 + 2.5 % to three decimals.
    EXPECT_DOUBLE_EQ(check->CrossCourse(), 3.075);
    check->SetCurrencyId(BYN);
    EXPECT_DOUBLE_EQ(check->CrossCourse(), 1);

    // Decimals that are no number round to whole units; too many are capped.
    Setting(QStringLiteral("NDE_RATE_ROUNDTO"), QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(NewCheck(USD)->CrossCourse(), 3);
    Setting(QStringLiteral("NDE_RATE_ROUNDTO"), QStringLiteral("1e10"));
    EXPECT_DOUBLE_EQ(NewCheck(USD)->CrossCourse(), 3.075);
}

struct CommissionCase
{
    const char *what;
    int typeOpl;
    TObjectID currency;
    TObjectID pay;
    double expected;
};

// The commission percent by payment way and currencies; an unchanged
// percent elsewhere, and 0 for a setting that is no number.
TEST_F(ReceiptTest, CommissionBySettings)
{
    Setting(QStringLiteral("FIN_CHECK_PROC"), QStringLiteral("1.5"));
    Setting(QStringLiteral("FIN_CHECK_PROC_NDE"), QStringLiteral("2"));
    Setting(QStringLiteral("FIN_CHECK_COMISSION_COURSE"), QStringLiteral("2.5"));
    const CommissionCase cases[] = {
        {"card paid in foreign money", 1, BYN, USD, 1.5},
        {"card paid in national", 1, USD, BYN, 2},
        {"cash, foreign paid in national", 0, USD, BYN, 2.5},
        {"cash, foreign paid in foreign: unchanged", 0, USD, EUR, 7},
        {"cash, national paid in national: unchanged", 0, BYN, BYN, 7},
    };
    for (const CommissionCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto check = NewCheck(c.currency, c.pay, c.typeOpl);
        check->SetCommissionCourse(7);
        check->SetCommissionBySettings();
        EXPECT_DOUBLE_EQ(check->CommissionCourse(), c.expected);
    }
    Setting(QStringLiteral("FIN_CHECK_PROC"), QStringLiteral("abc"));
    auto check = NewCheck(BYN, USD, 1);
    check->SetCommissionCourse(7);
    check->SetCommissionBySettings();
    EXPECT_DOUBLE_EQ(check->CommissionCourse(), 0);
    // Not idle: nothing changes.
    check->SetCommissionCourse(7);
    check->SetLoading(true);
    check->SetCommissionBySettings();
    check->SetLoading(false);
    EXPECT_DOUBLE_EQ(check->CommissionCourse(), 7);
}

// The payment type comes from the payment kind; the customer brings his
// organisation.
TEST_F(ReceiptTest, PaymentKindAndCustomerFillTheirFields)
{
    auto check = NewCheck(BYN);
    check->SetTypePayId(card);
    EXPECT_EQ(check->TypeOpl(), 1);
    check->SetTypePayId(cash);
    EXPECT_EQ(check->TypeOpl(), 0);

    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Клиент")))->GetID();
    auto person = MakeOwned(New<TpdPeople>());
    person->SetOrgID(org);
    person->Save();
    check->SetPeopleClientId(person->GetID());
    EXPECT_EQ(check->OrgId(), org);
}

// A payment amount changed by hand marks the line and counts as a
// discount; writing the amount again starts over. Totals read 0 while the
// receipt is not idle.
TEST_F(ReceiptTest, HandChangedPaymentIsADiscount)
{
    auto check = NewCheck(BYN, USD);
    TpdFinCheckLine *line = AddLine(check.get(), 30);
    AddLine(check.get(), 60);
    EXPECT_EQ(line->Status(), 0);
    line->SetPsumPay(9.123);
    EXPECT_DOUBLE_EQ(line->PsumPay(), 9.12);
    EXPECT_EQ(line->Status(), 1);
    EXPECT_NEAR(check->PSumDiscount(), 0.88, 1e-9);
    EXPECT_NEAR(check->PsumPay(), 29.12, 1e-9);
    check->SetLoading(true);
    EXPECT_EQ(check->Psum(), 0);
    EXPECT_EQ(check->PsumPay(), 0);
    EXPECT_EQ(check->PSumDiscount(), 0);
    check->SetLoading(false);
    line->SetPsum(33);
    EXPECT_DOUBLE_EQ(line->PsumPay(), 11);
    EXPECT_EQ(line->Status(), 0);
    EXPECT_DOUBLE_EQ(check->PSumDiscount(), 0);
}

// The bank commission line of a saved card receipt: added from the total
// without it, then updated from the total with it, so going back to a
// percent gives the commission of the grown total. Cash receipts and new
// receipts get none.
TEST_F(ReceiptTest, BankCommissionLineCountsItselfOnceItExists)
{
    auto check = NewCheck(BYN, BYN, 1);
    AddLine(check.get(), 150);
    AddLine(check.get(), 50);
    check->SetCommissionCourse(1);
    EXPECT_EQ(check->LineCount(), 2) << "a new receipt has no line yet";
    check->Save();

    check->SetCommissionCourse(1.5);
    ASSERT_EQ(check->LineCount(), 3);
    TpdFinCheckLine *commission = check->Line(2);
    EXPECT_EQ(commission->Name(), CommissionLineName);
    EXPECT_EQ(commission->Dat(), check->Dat());
    EXPECT_DOUBLE_EQ(commission->PsumPay(), 3);
    check->SetCommissionCourse(2);
    EXPECT_EQ(check->LineCount(), 3);
    EXPECT_DOUBLE_EQ(commission->PsumPay(), 4.06);
    check->SetCommissionCourse(1.5);
    EXPECT_DOUBLE_EQ(commission->PsumPay(), 3.06);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line"),
                   QStringLiteral("name = 'Комиссия банка' and psumpay = 3.06 and fin_check_id = %1")
                       .arg(IDToStr(check->GetID()))),
              1);

    auto cashCheck = NewCheck(BYN, BYN, 0);
    AddLine(cashCheck.get(), 100);
    cashCheck->Save();
    cashCheck->SetCommissionCourse(2);
    EXPECT_EQ(cashCheck->LineCount(), 1);
}

// Every column is stored and read back as it was, whatever the rates are
// by then: loading recomputes nothing. The creation note is written once,
// by the first save that succeeds.
TEST_F(ReceiptTest, StorageKeepsValuesAndRecomputesNothing)
{
    auto refused = NewCheck(BYN);
    refused->SetFinCheckReportId(TObjectID::fromInt(424242));
    EXPECT_THROW(refused->Save(), Exception);
    EXPECT_EQ(refused->CreationInfo(), QString());
    session->Rollback();

    auto parent = NewCheck(BYN);
    parent->Save();
    auto check = NewCheck(BYN, USD, 1);
    check->SetCheckXmlName(QStringLiteral("check_1.xml"));
    check->SetAccepted(50);
    check->SetCommissionCourse(1.25);
    check->SetPeopleClientName(QStringLiteral("Иванов И.И."));
    check->SetPeopleClientPassport(QStringLiteral("MP1234567"));
    check->SetParentId(parent->GetID());
    check->SetInfo(QStringLiteral("примечание"));
    check->SetTypePayId(card);
    TpdFinCheckLine *line = AddLine(check.get(), 30);
    line->SetNum(QStringLiteral("555-1"));
    line->SetInfo1(QStringLiteral("рейс 1"));
    line->SetInfo2(QStringLiteral("место 2"));
    line->SetSaleID(TObjectID::fromInt(77));
    line->SetSaleTable(SaleTableFinPay);
    line->SetPsumPay(9.5);
    check->Save();
    const QString creation = check->CreationInfo();
    EXPECT_TRUE(creation.startsWith(QStringLiteral("ANNA "))) << creation.toStdString();
    session->Commit();
    Direct(QStringLiteral("update currency_kurs set kurs = 5 where currency_id = -840"));
    Direct(QStringLiteral("update fin_check set creationinfo = 'X 01.01.2026 10:00:00'"));

    auto back = Loaded(check->GetID());
    EXPECT_EQ(back->CurrencyId(), BYN);
    EXPECT_EQ(back->CurrencyPayId(), USD);
    EXPECT_DOUBLE_EQ(back->CoursePay(), 3);
    EXPECT_DOUBLE_EQ(back->CrossCourse(), 3);
    EXPECT_DOUBLE_EQ(back->CommissionCourse(), 1.25);
    EXPECT_EQ(back->TypeOpl(), 1);
    EXPECT_EQ(back->TypePayId(), card);
    EXPECT_EQ(back->CheckXmlName(), QStringLiteral("check_1.xml"));
    EXPECT_DOUBLE_EQ(back->Accepted(), 50);
    EXPECT_EQ(back->PeopleClientName(), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(back->PeopleClientPassport(), QStringLiteral("MP1234567"));
    EXPECT_EQ(back->ParentId(), parent->GetID());
    EXPECT_EQ(back->Info(), QStringLiteral("примечание"));
    ASSERT_EQ(back->LineCount(), 1);
    TpdFinCheckLine *stored = back->Line(0);
    EXPECT_DOUBLE_EQ(stored->Psum(), 30);
    EXPECT_DOUBLE_EQ(stored->PsumPay(), 9.5);
    EXPECT_DOUBLE_EQ(stored->PsumPayOrig(), 10);
    EXPECT_EQ(stored->Status(), 1);
    EXPECT_EQ(stored->Num(), QStringLiteral("555-1"));
    EXPECT_EQ(stored->Info1(), QStringLiteral("рейс 1"));
    EXPECT_EQ(stored->Info2(), QStringLiteral("место 2"));
    EXPECT_EQ(stored->SaleID(), TObjectID::fromInt(77));
    EXPECT_EQ(stored->SaleTable(), SaleTableFinPay);
    EXPECT_EQ(stored->FinCheck(), back.get());

    back->SetInfo(QStringLiteral("ещё"));
    back->Save();
    EXPECT_EQ(back->CreationInfo(), QStringLiteral("X 01.01.2026 10:00:00"));
    EXPECT_EQ(parent->Childs()->GetCount(), 1);
    EXPECT_EQ(parent->Childs()->Item(0)->GetID(), check->GetID());
    EXPECT_EQ(StructureProposals(TpdFinCheck::Class()), QStringList());
    EXPECT_EQ(StructureProposals(TpdFinCheckLine::Class()), QStringList());
    EXPECT_EQ(StructureProposals(TpdFinCheckReport::Class()), QStringList());
}

// A copy for an additional payment takes the header on the working date
// with its rates, nothing accepted; the document copy brings the lines.
TEST_F(ReceiptTest, CopiesTakeTheHeaderAndOnTheDocumentCopyTheLines)
{
    auto source = NewCheck(BYN, USD);
    source->SetAccepted(100);
    source->SetInfo(QStringLiteral("первый"));
    AddLine(source.get(), 30);
    AddLine(source.get(), 60);
    source->Save();
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                          "values (3, '2026-03-15', -840, 4, 1, 2)"));

    auto header = MakeOwned(New<TpdFinCheck>());
    header->CopyFromCheck(source.get());
    EXPECT_FALSE(header->HasID());
    EXPECT_EQ(header->Dat(), Day(2026, 3, 20));
    EXPECT_DOUBLE_EQ(header->Accepted(), 0);
    EXPECT_EQ(header->Info(), QStringLiteral("первый"));
    EXPECT_DOUBLE_EQ(header->CoursePay(), 4);
    EXPECT_DOUBLE_EQ(header->CrossCourse(), 4);
    EXPECT_EQ(header->LineCount(), 0);

    auto copy = MakeOwned(New<TpdFinCheck>());
    copy->CopyFrom(source.get());
    ASSERT_EQ(copy->LineCount(), 2);
    EXPECT_DOUBLE_EQ(copy->Line(1)->Psum(), 60);
    EXPECT_DOUBLE_EQ(copy->Line(1)->PsumPay(), 20) << "the line is copied, not converted";
    copy->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line"), QStringLiteral("fin_check_id = %1").arg(IDToStr(copy->GetID()))),
              2);
    EXPECT_EQ(Rows(QStringLiteral("fin_check_line"), QStringLiteral("fin_check_id = %1").arg(IDToStr(source->GetID()))),
              2);
}

// A receipt counts as printed once a fiscal operation names it; the file
// suffix is day, month and the identifier's last two digits.
TEST_F(ReceiptTest, PrintedOnceAFiscalOperationNamesIt)
{
    auto check = NewCheck(BYN);
    check->SetDat(Day(2026, 3, 5));
    check->Save();
    EXPECT_FALSE(check->IsPrinted());
    auto operation = MakeOwned(New<TpdFiscalOperations>());
    operation->SetFinCheckId(check->GetID());
    operation->Save();
    EXPECT_TRUE(check->IsPrinted());
    EXPECT_EQ(operation->FinCheck()->GetID(), check->GetID());
    const QString id = IDToStr(check->GetID());
    EXPECT_EQ(check->GetFileSuffix(), QStringLiteral("0503_") + id.right(2));
}

namespace {

class ReceiptDeletion : public ReceiptTest
{
protected:
    void SetUp() override
    {
        ReceiptTest::SetUp();
        // The cash desk's ticket sales, as far as a receipt line touches them.
        Direct(QStringLiteral("create table scs_sale (scs_sale_id numeric(18,0) not null primary key, "
                              "fin_check_line_id numeric(18,0))"));
    }

    // A saved receipt with a ticket line, a service-payment line and a
    // plain line; the ticket sale 1 names the ticket line.
    TFWPtr<TpdFinCheck> CheckWithSales()
    {
        auto check = NewCheck(BYN);
        TpdFinCheckLine *ticket = AddLine(check.get(), 10);
        ticket->SetSaleID(TObjectID::fromInt(1));
        ticket->SetSaleTable(SaleTableTicket);
        TpdFinCheckLine *pay = AddLine(check.get(), 20);
        pay->SetSaleID(TObjectID::fromInt(2));
        pay->SetSaleTable(SaleTableFinPay);
        AddLine(check.get(), 5);
        check->Save();
        Direct(QStringLiteral("insert into scs_sale values (1, %1)").arg(IDToStr(ticket->GetID())));
        Direct(QStringLiteral("insert into scs_sale values (2, %1)").arg(IDToStr(pay->GetID())));
        session->Commit();
        return check;
    }

    int Checks() { return Rows(QStringLiteral("fin_check")); }
    int Lines() { return Rows(QStringLiteral("fin_check_line")); }
    int LinkedSales() { return Rows(QStringLiteral("scs_sale"), QStringLiteral("fin_check_line_id is not null")); }
    int PaidLines() { return Rows(QStringLiteral("fin_check_line"), QStringLiteral("sale_table = 'FIN_PAY'")); }
};

} // namespace

// Without lines nothing is asked; with lines the question decides, and
// only a real deletion releases the sale links before the lines go.
TEST_F(ReceiptDeletion, AsksForLinesAndReleasesLinksOnlyWhenDeleted)
{
    auto empty = NewCheck(BYN);
    empty->Save();
    session->Commit();
    empty->Delete();
    session->Commit();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(Checks(), 0);

    auto check = CheckWithSales();
    dialogs.answers = {mrNo};
    check->Delete();
    session->Commit();
    ASSERT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: В документе существуют линии. Удалить?")});
    EXPECT_EQ(dialogs.defaults, QList<int>{mbNo});
    EXPECT_EQ(Checks(), 1);
    EXPECT_EQ(Lines(), 3);
    EXPECT_EQ(LinkedSales(), 2);

    dialogs.answers = {mrYes};
    check->Delete();
    session->Commit();
    EXPECT_EQ(Checks(), 0);
    EXPECT_EQ(Lines(), 0);
    EXPECT_EQ(LinkedSales(), 1) << "only the ticket sale is released";
    EXPECT_EQ(Rows(QStringLiteral("scs_sale"), QStringLiteral("scs_sale_id = 1 and fin_check_line_id is null")), 1);
}

// A failing release stops the deletion with the database's error and
// leaves the receipt whole.
TEST_F(ReceiptDeletion, AFailingReleaseLeavesTheReceiptWhole)
{
    auto check = CheckWithSales();
    Direct(QStringLiteral("drop table scs_sale"));
    dialogs.answers = {mrYes};
    EXPECT_THROW(check->Delete(), Exception);
    session->Rollback();
    EXPECT_EQ(Checks(), 1);
    EXPECT_EQ(Lines(), 3);
}

// Marked deleted, a loaded receipt releases the service payments it paid;
// another state, or a receipt being loaded, releases nothing.
TEST_F(ReceiptDeletion, MarkedDeletedReleasesServicePayments)
{
    auto makeCondition = [this](int kind) {
        auto condition = MakeOwned(New<TpdCondition>());
        condition->SetName(QStringLiteral("Состояние %1").arg(kind));
        condition->TypeCondition()->SetValueIndex(kind);
        condition->Save();
        return condition->GetID();
    };
    const TObjectID printed = makeCondition(TpdCondition::tcPrinted);
    const TObjectID deleted = makeCondition(TpdCondition::tcDeleted);
    auto check = CheckWithSales();
    auto loaded = Loaded(check->GetID());
    loaded->SetConditionID(printed);
    session->Commit();
    EXPECT_EQ(PaidLines(), 1);

    loaded->SetLoading(true);
    loaded->SetConditionID(deleted);
    loaded->SetLoading(false);
    session->Commit();
    EXPECT_EQ(PaidLines(), 1);

    loaded->SetConditionID(printed);
    loaded->SetConditionID(deleted);
    loaded->Save();
    session->Commit();
    EXPECT_EQ(PaidLines(), 0);
    EXPECT_EQ(LinkedSales(), 2) << "ticket sales stay linked";
    EXPECT_EQ(Checks(), 1);
}
