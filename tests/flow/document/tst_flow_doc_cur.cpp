// Currency documents: the rate following currency and date, rounding of
// money fields only while edited, the line helpers and the totals.

#include "flow_doc_fixture.h"

namespace {

// Adds two dollar rates and an empty document to the base fixture. GoogleTest builds a new fixture
// object for each test, so every test starts with its own unsaved document.
class FlowDocCurTest : public FlowDocTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the inserts and the new document below rely on it.
        FlowDocTest::SetUp();
        // USD at 3.2 from the first of March; EUR has no rate at all.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (1, '2026-03-01', -840, 3.2, 1, 2)"));
        // A second rate from the first of April lets the tests tell which date was used: 5 March
        // must give 3.2 and 2 April must give 3.4.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (2, '2026-04-01', -840, 3.4, 1, 2)"));
        doc.reset(New<TpdTestFlowDoc>());
    }

    // Appends a named line to the fixture's document. The moment of the call matters in the totals
    // test, where a line's calculator takes the document's rate as it stands then.
    TpdTestFlowLine *Line()
    {
        auto *line = static_cast<TpdTestFlowLine *>(doc->GetLines()->Append());
        line->SetName(QStringLiteral("строка"));
        return line;
    }

    TFWPtr<TpdTestFlowDoc> doc;
};

} // namespace

TEST_F(FlowDocCurTest, RateFollowsCurrencyAndDateWhileEdited)
{
    EXPECT_DOUBLE_EQ(doc->Course(), 1) << "a new document keeps a rate of 1";
    doc->SetDat(Day(2026, 3, 5));
    // The date is already 5 March, so choosing the currency finds the rate in force since 1 March.
    doc->SetCurrencyId(USD);
    EXPECT_DOUBLE_EQ(doc->Course(), 3.2);
    doc->SetCourse(3.25);
    // Info has nothing to do with the rate. Editing it must not trigger another lookup, which
    // would bring 3.2 back over the typed 3.25.
    doc->SetInfo(QStringLiteral("typed"));
    EXPECT_DOUBLE_EQ(doc->Course(), 3.25) << "a typed rate stays";
    // Unlike Info, the date decides the rate, so the typed 3.25 is given up for the April rate.
    doc->SetDat(Day(2026, 4, 2));
    EXPECT_DOUBLE_EQ(doc->Course(), 3.4) << "a new date reads the rate again";
    doc->SetCurrencyId(EUR);
    EXPECT_DOUBLE_EQ(doc->Course(), 1) << "a missing rate becomes 1";
    doc->SetCurrencyId(BYN);
    EXPECT_DOUBLE_EQ(doc->Course(), 1);
    EXPECT_EQ(doc->GetNationalCurrency()->Kod(), QStringLiteral("BYN"));
    EXPECT_EQ(doc->GetBaseCurrency()->Kod(), QStringLiteral("USD"));
    EXPECT_DOUBLE_EQ(doc->GetRateToBase(), doc->Currency()->GetCrossCourse(doc->GetBaseCurrency(), 2, doc->Dat()));

    // Values arriving with a load change nothing else.
    doc->SetLoading(true);
    // The rate is set first so that the later setters have a chance to spoil it. While edited,
    // choosing USD would read 3.4 for 2 April and the new date would then read 3.2; under loading
    // 2.5 has to survive both.
    doc->SetCourse(2.5);
    doc->SetCurrencyId(USD);
    doc->SetDat(Day(2026, 3, 10));
    doc->SetLoading(false);
    EXPECT_DOUBLE_EQ(doc->Course(), 2.5);
    EXPECT_EQ(doc->Currency()->Kod(), QStringLiteral("USD"));

    // Saved and loaded, the stored rate stays.
    doc->Save();
    session->Commit();
    TFWPtr<TpdTestFlowDoc> loaded(TPDObject::CreateById<TpdTestFlowDoc>(session, doc->GetID()));
    EXPECT_DOUBLE_EQ(loaded->Course(), 2.5);
    EXPECT_EQ(loaded->CurrencyId(), USD);
}

TEST_F(FlowDocCurTest, MoneyIsRoundedWhenEditedAndKeptAsStoredWhenLoaded)
{
    // The currency is set before the amounts, since the rounding of PSum follows it: 10.126
    // becomes 10.13.
    doc->SetCurrencyId(USD);
    doc->SetPSum(10.126);
    EXPECT_DOUBLE_EQ(doc->PSum(), 10.13);
    // The flag is cleared so that only the next assignment could raise it. The new value differs
    // from 10.13 by 0.0000001, which is below six decimal places.
    doc->SetModified(false);
    doc->SetPSum(10.1300001);
    EXPECT_FALSE(doc->GetModified()) << "equal to 6 digits is no change";
    doc->SetPSumNde(3.456);
    EXPECT_DOUBLE_EQ(doc->PSumNde(), 3.46) << "national sums round by the national currency";

    // The same 10.126 that was rounded above now stays whole, because loading switches the
    // rounding off.
    doc->SetLoading(true);
    doc->SetPSum(10.126);
    doc->SetLoading(false);
    EXPECT_DOUBLE_EQ(doc->PSum(), 10.126);
    doc->Save();
    session->Commit();
    // A fresh object is read from the database, so the third decimal has passed both the save and
    // the load without rounding.
    TFWPtr<TpdTestFlowDoc> loaded(TPDObject::CreateById<TpdTestFlowDoc>(session, doc->GetID()));
    EXPECT_DOUBLE_EQ(loaded->PSum(), 10.126) << "a value read from the database stays as stored";
}

TEST_F(FlowDocCurTest, LineHelpersRoundByTheDocumentsCurrencies)
{
    // Date and currency together give the document the rate 3.2 that the line's figures below are
    // worked out with.
    doc->SetDat(Day(2026, 3, 5));
    doc->SetCurrencyId(USD);
    TpdTestFlowLine *line = Line();
    EXPECT_DOUBLE_EQ(line->GetCourse(), 3.2);
    EXPECT_EQ(line->GetCurrency(), doc->Currency());
    EXPECT_EQ(line->GetNationalCurrency(), doc->GetNationalCurrency());

    EXPECT_TRUE(line->SetExtra(1.234));
    EXPECT_DOUBLE_EQ(line->Extra, 1.23);
    // The amount is rounded first and converted afterwards: 2.555 becomes 2.56, and 2.56 * 3.2 =
    // 8.192 gives 8.19. Converting the raw 2.555 would give 8.176 and so 8.18.
    EXPECT_TRUE(line->SetExtraWithNational(2.555));
    EXPECT_DOUBLE_EQ(line->Extra, 2.56);
    EXPECT_DOUBLE_EQ(line->ExtraNational, 8.19) << "2.56 times 3.2, to kopecks";

    // This switch is not part of the document or the line, so it is turned off again below. With
    // it on, the national amount is 8.0 / 3.2 = 2.5.
    SetUseReverseCourse(true);
    EXPECT_TRUE(line->SetExtraWithNational(8.0));
    EXPECT_DOUBLE_EQ(line->ExtraNational, 2.5) << "rates quoted inversely divide";
    // The inverse mode is still on, so a zero rate would be a divisor. The helper gives 0 for the
    // national amount and still reports true.
    doc->SetCourse(0);
    EXPECT_TRUE(line->SetExtraWithNational(9.0));
    EXPECT_DOUBLE_EQ(line->ExtraNational, 0) << "no rate, no national amount";
    SetUseReverseCourse(false);

    // Loading is set on the line itself, not on its document. Extra takes 4.4444 unrounded, and
    // ExtraNational is left with the 0 from the step before.
    line->SetLoading(true);
    EXPECT_TRUE(line->SetExtraWithNational(4.4444));
    line->SetLoading(false);
    EXPECT_DOUBLE_EQ(line->Extra, 4.4444);
    EXPECT_DOUBLE_EQ(line->ExtraNational, 0) << "a load touches only the field itself";
}

TEST_F(FlowDocCurTest, LineSumsTakeTheRateOfTheirMomentAndTotalsAddThemUp)
{
    // Some totals get values by hand, so the zeros checked below must come from RecalcTotals
    // overwriting them and not from the fields having been empty.
    doc->SetPSum(5);
    doc->SetPSumNds(1);
    doc->SetPSumWithNds(6);
    doc->SetPSumNde(7);
    doc->RecalcTotals();
    for (double total :
         {doc->PSum(), doc->PSumNds(), doc->PSumWithNds(), doc->PSumNde(), doc->PSumNdsNde(), doc->PSumWithNdsNde()})
        EXPECT_DOUBLE_EQ(total, 0) << "no lines, no totals";

    // Date and currency must be in place before the first line's calculator is asked for, because
    // it takes the rate at that moment.
    doc->SetDat(Day(2026, 3, 5));
    doc->SetCurrencyId(USD);
    TpdTestFlowLine *first = Line();
    // GetSumNde and GetSum hand out the same calculator, the first under its derived type, so what
    // is set through one is visible through the other.
    TSumObjectWithNde *sum = first->GetSumNde();
    EXPECT_EQ(static_cast<TSumObject *>(sum), first->GetSum());
    EXPECT_DOUBLE_EQ(sum->Kurs(), 3.2);
    EXPECT_EQ(sum->Currency(), doc->Currency());
    sum->SetNds(20);
    sum->SetKol(2);
    // Quantity 2 at a price of 10.5 makes the 21 checked further down.
    sum->SetPCost(10.5);
    doc->SetCourse(4);
    EXPECT_DOUBLE_EQ(first->GetSum()->Kurs(), 3.2) << "the calculator keeps the rate it was made with";
    TpdTestFlowLine *second = Line();
    // This calculator is first asked for after the rate went to 4, so the two lines of one
    // document now work with different rates, 3.2 and 4.
    EXPECT_DOUBLE_EQ(second->GetSum()->Kurs(), 4);
    second->GetSumNde()->SetNds(10);
    second->GetSumNde()->SetKol(1);
    second->GetSumNde()->SetPCost(3.33);

    doc->RecalcTotals();
    // The expected totals are added up from the calculators instead of being written as figures,
    // so the test checks the adding alone and not how each line rounds.
    const auto lines = {first->GetSumNde(), second->GetSumNde()};
    double pSum = 0, nds = 0, with = 0, nde = 0, ndsNde = 0, withNde = 0;
    for (TSumObjectWithNde *s : lines) {
        pSum += s->PSum();
        nds += s->PSumNds();
        with += s->GetPSumWithNds();
        nde += s->PSumNde();
        ndsNde += s->PSumNdsNde();
        withNde += s->GetPSumWithNdsNde();
    }
    EXPECT_DOUBLE_EQ(first->GetSum()->PSum(), 21);
    // The comparison leaves a tiny margin, because sums of doubles may differ in their last
    // digits.
    EXPECT_NEAR(doc->PSum(), pSum, 1e-9);
    EXPECT_NEAR(doc->PSumNds(), nds, 1e-9);
    EXPECT_NEAR(doc->PSumWithNds(), with, 1e-9);
    EXPECT_NEAR(doc->PSumNde(), nde, 1e-9);
    EXPECT_NEAR(doc->PSumNdsNde(), ndsNde, 1e-9);
    EXPECT_NEAR(doc->PSumWithNdsNde(), withNde, 1e-9);
    // Both rates, 3.2 and 4, are above 1, so the national total has to be the larger one.
    EXPECT_GT(doc->PSumNde(), doc->PSum()) << "national amounts come through the rate";

    // The line's amounts go through its columns and come back unchanged.
    doc->Save();
    session->Commit();
    TFWPtr<TpdTestFlowDoc> loaded(TPDObject::CreateById<TpdTestFlowDoc>(session, doc->GetID()));
    ASSERT_EQ(loaded->GetLines()->GetCount(), 2);
    auto *back = static_cast<TpdTestFlowLine *>(loaded->GetLines()->GetItem(0));
    // The test does not count on the order in which the lines come back. It picks the line by its
    // amount: the first has 21 and the second 3.33.
    if (back->GetSum()->PSum() != first->GetSum()->PSum())
        back = static_cast<TpdTestFlowLine *>(loaded->GetLines()->GetItem(1));
    // Each path goes through the line's Sum property to a field of the calculator, the same form
    // of path that the mapper ties to its columns.
    for (const char *path :
         {"Sum.PSum", "Sum.Nds", "Sum.PSumNds", "Sum.PSumNde", "Sum.PSumNdsNde", "Sum.Kol", "Sum.PCost"}) {
        EXPECT_DOUBLE_EQ(GetPropValueByPath(back, QString::fromLatin1(path)).toDouble(),
                         GetPropValueByPath(first, QString::fromLatin1(path)).toDouble())
            << path;
    }
}
