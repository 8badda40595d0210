// The line arithmetic of invoices, direct and reverse, the header totals and
// the setters that change other fields.

#include "invoices_fixture.h"

#include "rates/ref_currency.h"

namespace {

class InvoiceLinesTest : public InvoicesTest
{
protected:
    template<class L>
    TFWPtr<L> Line()
    {
        return MakeOwned(New<L>());
    }

    // Joins the five values into one text, so a single comparison checks them together and a
    // failure shows the whole line. Numbers are printed with up to six significant digits and no
    // trailing zeros, so 36.0 reads as 36 and smaller differences do not show.
    static QString Sums(const TpdFinAccountLine *line)
    {
        return QStringLiteral("%1|%2|%3|%4|%5")
            .arg(line->Kol())
            .arg(line->PriceInCur())
            .arg(line->Psum())
            .arg(line->PsumNds())
            .arg(line->SumWithNDSInCur());
    }
};

} // namespace

// Each row sets the fields in order on a new line; the result is
// "Kol|PriceInCur|Psum|PsumNds|SumWithNDSInCur".
TEST_F(InvoiceLinesTest, LineSumsFollowTheChangedFieldByTheClassMethod)
{
    // One assignment by property name. The order of steps matters, because a setter may
    // recalculate the fields set before it.
    struct Step
    {
        const char *field;
        double value;
    };
    // The reverse flag picks the line class: the direct one works from price to sums, the reverse
    // one from the sum with VAT back to the net sum and price.
    struct Case
    {
        bool reverse;
        std::vector<Step> steps;
        const char *sums;
    };
    // Direct: 3 × 10 = 30 net, 20% gives 6 VAT and 36 in all; an entered VAT of 5 moves the total
    // to 35, while an entered total of 40 keeps the net 30 and makes the VAT 10. Reverse: 120 at
    // 20% holds 120 × 20 / 120 = 20 VAT, leaving 100 net, or 25 each for a quantity of 4. At 10%
    // the VAT is 120 × 10 / 110 = 10.91. The reverse sums come out in kopecks although these lines
    // have no invoice.
    const Case cases[] = {
        {false, {{"Kol", 3}, {"PriceInCur", 10}, {"RateNds", 20}}, "3|10|30|6|36"},
        {false, {{"Kol", 3}, {"PriceInCur", 10}, {"RateNds", 20}, {"PsumNds", 5}}, "3|10|30|5|35"},
        {false, {{"Kol", 3}, {"PriceInCur", 10}, {"RateNds", 20}, {"SumWithNDSInCur", 40}}, "3|10|30|10|40"},
        // The rate first: a price after it takes VAT at once.
        {false, {{"RateNds", 10}, {"Kol", 2}, {"PriceInCur", 5}}, "2|5|10|1|11"},
        // A net sum or a price in the national currency recalculates nothing.
        {false, {{"Kol", 2}, {"PriceInCur", 5}, {"Psum", 12}, {"PriceInNDE", 9}}, "2|5|12|0|10"},
        {true, {{"RateNds", 20}, {"SumWithNDSInCur", 120}}, "1|100|100|20|120"},
        {true, {{"Kol", 4}, {"RateNds", 20}, {"SumWithNDSInCur", 120}}, "4|25|100|20|120"},
        // A new rate extracts the VAT again from the sum with VAT.
        {true, {{"RateNds", 20}, {"SumWithNDSInCur", 120}, {"RateNds", 10}}, "1|109.09|109.09|10.91|120"},
        // A price is not entered in the reverse method.
        {true, {{"RateNds", 20}, {"SumWithNDSInCur", 120}, {"PriceInCur", 7}}, "1|7|100|20|120"},
        // VAT kopecks round half up.
        {true, {{"RateNds", 20}, {"SumWithNDSInCur", 10.03}}, "1|8.36|8.36|1.67|10.03"},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdFinAccountLine> line(c.reverse ? static_cast<TpdFinAccountLine *>(New<TpdFinAccountByLine>())
                                                 : New<TpdFinAccountLine>());
        // Collects the steps as they are applied, so a failure names the row of the table that
        // broke.
        QString steps;
        for (const Step &step : c.steps) {
            SetPropValueByPath(line.get(), QString::fromLatin1(step.field), step.value);
            steps +=
                QString::fromLatin1(step.field) + QLatin1Char('=') + QString::number(step.value) + QLatin1Char(' ');
        }
        EXPECT_EQ(Sums(line.get()), QString::fromLatin1(c.sums))
            << (c.reverse ? "reverse " : "direct ") << steps.toStdString();
        EXPECT_TRUE(line->Modified());
    }
}

// The table keeps neither the price nor the sum with VAT: reading a line
// gives them back from the stored sums.
TEST_F(InvoiceLinesTest, ALoadedLineDerivesItsPriceAndSumWithVat)
{
    auto account = Invoice<TpdFinAccount>(process);
    TpdFinAccountLine *line = AddLine(account.get(), 4, 7.5, 20);
    account->RecalcTotals();
    account->Save();
    // The VAT is changed behind the object's back from the calculated 6 to 5. A total of 35 then
    // proves that loading adds the stored sums; working from the 20% rate would give 36. The price
    // comes back as 30 / 4 = 7.5.
    Exec(QStringLiteral("update fin_account_line set psum = 30, psum_nds = 5 where acc_line_id = ") +
         IDToStr(line->GetID()));
    // Both classes read the same row and must agree, so the reverse method must not recalculate on
    // loading. Deriving the two missing fields must not mark the line as modified either.
    for (bool reverse : {false, true}) {
        TFWPtr<TpdFinAccountLine> back(reverse ? TPDObject::CreateById<TpdFinAccountByLine>(session, line->GetID())
                                               : TPDObject::CreateById<TpdFinAccountLine>(session, line->GetID()));
        EXPECT_EQ(Sums(back.get()), QStringLiteral("4|7.5|30|5|35")) << reverse;
        EXPECT_FALSE(back->Modified()) << reverse;
    }
}

// Lines of an invoice round by its currency; lines of no invoice keep
// every digit.
TEST_F(InvoiceLinesTest, LinesRoundByTheInvoiceCurrency)
{
    auto account = Invoice<TpdFinAccount>(process);
    TpdFinAccountLine *line = AddLine(account.get(), 3, 0.333, 20);
    TpdCurrency *currency = account->Currency();
    ASSERT_NE(currency, nullptr);
    // Guards the checks below: if the currency left 0.999 as it is, they would pass without
    // proving that any rounding takes place.
    ASSERT_NE(currency->RoundSum(0.999), 0.999) << "the fixture's currency rounds";
    // The net sum is rounded from 3 × 0.333 = 0.999, not from the rounded price. With two decimals
    // that is 1.00, where three times 0.33 would give 0.99.
    EXPECT_DOUBLE_EQ(line->Psum(), currency->RoundSum(0.999));
    EXPECT_DOUBLE_EQ(line->PriceInCur(), currency->RoundSum(0.333));

    TFWPtr<TpdFinAccountLine> loose(New<TpdFinAccountLine>());
    loose->SetKol(3);
    loose->SetPriceInCur(0.333);
    EXPECT_DOUBLE_EQ(loose->Psum(), 0.999);
}

// The lines give 30 net with 6 VAT and 50 net with 5 VAT, so the header must show 80, 11 and 91.
// The different rates show that VAT is summed by line and not taken from one rate. The
// organisation filter is the counterparty for a plain invoice and for a sale alike.
TEST_F(InvoiceLinesTest, TotalsAndTheSumWithVatFollowTheLines)
{
    auto account = Invoice<TpdFinAccount>(process);
    AddLine(account.get(), 3, 10, 20);
    AddLine(account.get(), 1, 50, 10);
    account->RecalcTotals();
    EXPECT_DOUBLE_EQ(account->Psum(), 80);
    EXPECT_DOUBLE_EQ(account->PsumNds(), 11);
    EXPECT_DOUBLE_EQ(account->PsumWithNds(), 91);
    EXPECT_EQ(account->GetOrgFilter(), counterparty);
    EXPECT_EQ(Invoice<TpdFinAccountSale>(process)->GetOrgFilter(), counterparty);
}

// The steps share one invoice and their order matters: the contract check with an unchanged
// counterparty must come before the change that drops the contract, and the rate check relies on
// the lines added here.
TEST_F(InvoiceLinesTest, SettersWithSideEffects)
{
    auto account = Invoice<TpdFinAccount>(process, contractByn);
    TpdFinAccountLine *first = AddLine(account.get(), 1, 10, 20, articleA);
    TpdFinAccountLine *second = AddLine(account.get(), 1, 20, 20, articleA);
    account->Save();

    // A new counterparty drops the contract; the same one keeps it.
    account->SetOrgFromId(counterparty);
    EXPECT_EQ(account->ContractId(), contractByn);
    account->SetOrgToId(counterparty);
    EXPECT_TRUE(account->ContractId().isNull());

    // The header's article goes to the lines, which are saved at once; 0 leaves them.
    account->SetFinArticleID(articleB);
    EXPECT_EQ(first->FinArticleID(), articleB);
    // Counts rows in the table, with no Save by the test after the article was set, so the setter
    // itself must have written both lines.
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_account_line where fin_article_id = %1").arg(IDToStr(articleB)))
            .toInt(),
        2);
    account->SetFinArticleID(TObjectID());
    EXPECT_EQ(second->FinArticleID(), articleB);

    // With lines the registration date keeps the rate.
    account->SetCourse(3.5);
    account->SetDatWire(Day(2026, 4, 1));
    EXPECT_DOUBLE_EQ(account->Course(), 3.5);
    auto empty = Invoice<TpdFinAccount>(process);
    empty->SetCourse(3.5);
    empty->SetDatWire(Day(2026, 4, 1));
    EXPECT_DOUBLE_EQ(empty->Course(), empty->Currency()->GetCourse(2, Day(2026, 4, 1)));
}

// Choosing the person fills in the department, and clearing the person clears it again, so no
// department is left over from an earlier choice.
TEST_F(InvoiceLinesTest, ThePersonGivesTheDepartmentAndCodesGiveTheOrganisations)
{
    auto account = Invoice<TpdFinAccount>(process);
    account->SetMolId(cashier);
    EXPECT_EQ(account->PdrId(), department);
    account->SetMolId(TObjectID());
    EXPECT_TRUE(account->PdrId().isNull());

    const TObjectID coded = Saved(NewOrg(QStringLiteral("Поставщик"), QStringLiteral("П-1")));
    account->SetOrgFromKod(QStringLiteral("П-1"));
    EXPECT_EQ(account->OrgFromId(), coded);
    EXPECT_EQ(account->OrgFromKod(), QStringLiteral("П-1"));
    // An unknown code raises an error before the reference is touched, so the recipient remains
    // the own organisation, as checked below.
    EXPECT_EQ(ErrorOf([&] { account->SetOrgToKod(QStringLiteral("НЕТ")); }),
              QStringLiteral("Организация с кодом 'НЕТ' не найдена!"));
    EXPECT_EQ(account->OrgToId(), own);
}

// A copy: the next number, the working date, no registration, blank number
// or debt record, and a copy of every line with its sums.
TEST_F(InvoiceLinesTest, ACopyIsANewInvoiceWithCopiesOfTheLines)
{
    auto source = Invoice<TpdFinAccount>(process);
    source->SetBlankNum(QStringLiteral("000123"));
    source->SetMoneyControlID(TObjectID());
    AddLine(source.get(), 3, 10, 20, articleA);
    AddLine(source.get(), 1, 5, 0, articleB);
    source->RecalcTotals();
    source->Save();

    // CopyFrom fills a new object, and the checks before Save look at it in memory. Reading it
    // back by ID afterwards shows what was really stored, lines included.
    auto copy = MakeOwned(New<TpdFinAccount>());
    copy->CopyFrom(source.get());
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(copy->Dat(), GetDateWork());
    EXPECT_EQ(copy->DatWire().value(), 0);
    EXPECT_TRUE(copy->BlankNum().isEmpty());
    EXPECT_TRUE(copy->MoneyControlID().isNull());
    EXPECT_EQ(copy->OrgFromId(), counterparty);
    copy->Save();
    auto back = MakeOwned(TPDObject::CreateById<TpdFinAccount>(session, copy->GetID()));
    ASSERT_EQ(back->GetLines()->GetCount(), 2);
    QStringList lines;
    for (int i = 0; i < 2; ++i) {
        auto *line = static_cast<TpdFinAccountLine *>(back->GetLines()->Item(i));
        lines << QStringLiteral("%1:%2:%3").arg(line->Psum()).arg(line->PsumNds()).arg(IDToStr(line->FinArticleID()));
    }
    // The lines are sorted as text, so the check does not depend on the order they load in. "30:6"
    // comes before "5:0" because the character 3 precedes 5.
    lines.sort();
    EXPECT_EQ(lines.join(QLatin1Char('|')), QStringLiteral("30:6:%1|5:0:%2").arg(IDToStr(articleA), IDToStr(articleB)));
    // The source must still own its two lines: the copy gets rows of its own and does not take
    // them over.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_account_line where acc_id = ") + IDToStr(source->GetID()))
                  .toInt(),
              2);
}

TEST_F(InvoiceLinesTest, TheJournalsFindersKeepTheNodeAndTheRegistrationPeriod)
{
    // The condition is a fragment that starts with "and", so it has to be appended to an existing
    // where clause.
    EXPECT_EQ(TpdFinAccountList::BuildTreeCondition(session, TObjectID::fromInt(12018)),
              QStringLiteral(" and process_in_id in (select ID from FLOW_PROCESS_IN where tree_id = 12018)"));
    const TObjectID closedProcess = InvoiceProcess("TpdFinAccount", {});
    // Days 1 and 15 are the two ends of the period searched below and both count, while day 31
    // falls outside it. That gives the expected 2.
    for (int day : {1, 15, 31}) {
        auto account = Invoice<TpdFinAccount>(closedProcess);
        account->SetDatWire(Day(2026, 3, day));
        account->SetProcessStatusID(FlowStatus::Exported);
        account->Save();
    }
    // This invoice has a date inside the period but is not set to Exported, so it must be left
    // out. If the finder went by date alone, the count would be 3.
    auto open = Invoice<TpdFinAccount>(closedProcess);
    open->SetDatWire(Day(2026, 3, 15));
    open->Save();
    TFWPtr<TpdFinAccountList> wired(TpdFinAccountList::CreateByWirePeriod(session, Day(2026, 3, 1), Day(2026, 3, 15)));
    EXPECT_EQ(wired->GetCount(), 2);
}

TEST_F(InvoiceLinesTest, CaptionsNameTheCounterparty)
{
    // The captions name the other party, so the session first has to know which organisation is
    // its own.
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    auto received = Invoice<TpdFinAccount>(process);
    received->SetNum(7);
    const QString date = DateToStr(Day(2026, 3, 10));
    EXPECT_EQ(received->GetDisplayText(), QStringLiteral("_КОНТРАГЕНТ_") + date + QStringLiteral("_№7"));
    // The document caption shows 15 and not the 7 given to SetNum, while the display text above
    // shows the 7. The two captions use different numbers of the same invoice.
    EXPECT_EQ(received->GetDocCaption(), QStringLiteral("№ 15 от ") + date);
    EXPECT_EQ(received->GetOrgCommonName(), QStringLiteral("КОНТРАГЕНТ"))
        << "the recipient is the own one; names are kept in capitals";
    auto issued = Invoice<TpdFinAccountSale>(process);
    issued->SetNum(8);
    // An issued invoice puts the number first and the counterparty last, the reverse of the
    // received one's order, and still names the counterparty and not the own organisation.
    EXPECT_EQ(issued->GetDisplayText(), QStringLiteral("№8 от ") + date + QStringLiteral(" КОНТРАГЕНТ"));
    EXPECT_EQ(issued->GetOrgCommonName(), QStringLiteral("КОНТРАГЕНТ"));
    EXPECT_TRUE(received->AllowsDuplicateNumber());
}
