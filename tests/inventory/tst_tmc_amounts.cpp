// The amounts of an inventory line: the calculation table over the three
// modes and the change codes, the sign of each line class, the quantity
// rounded to the unit after the sign, and the quantity a consumed lot still
// has.

#include "inventory_fixture.h"

namespace {

// The six amounts in the order the table lists them. The same layout holds a line's starting state
// and the state expected after one change.
struct Amounts
{
    double kol, pcost, psum, rate, nds, total;
};

// One change to one line. Mode 0 is direct, 1 works from the sum and 2 from the total; change is
// the tc code of the field that is written.
struct AmountCase
{
    const char *what;
    int mode;
    int change;
    double value;
    Amounts start;
    Amounts expected;
};

// Kol 2 at 10 with 20 % VAT on top.
constexpr Amounts Base{2, 10, 20, 20, 4, 24};

// Supplies a line in a known state and a way to change one field of it, so that a test sees the
// effect of a single recalculation.
class TmcAmounts : public InventoryTest
{
protected:
    // A line of a new receipt with the amounts as read from the database.
    TpdTmcDocDetail *LineWith(TpdTmcDoc *doc, int mode, const Amounts &a)
    {
        auto *line = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
        // While loading, the setters store values as given. Without it each setter would recompute
        // the others, and the starting state would depend on the order of the calls below.
        line->SetLoading(true);
        // Bolt is counted in whole units, so a fractional quantity in the table would be rounded
        // when written.
        line->SetTmcId(bolt);
        line->SetRedirect(mode);
        line->SetKol(a.kol);
        line->SetPCost(a.pcost);
        line->SetPsum(a.psum);
        line->SetRateNDS(a.rate);
        line->SetPSumNDS(a.nds);
        line->SetPSumTotal(a.total);
        // Switched off before the line is handed out, or the change under test would recompute
        // nothing.
        line->SetLoading(false);
        return line;
    }

    static void Write(TpdTmcDocDetail *line, int change, double value)
    {
        // A code outside these six changes nothing.
        switch (change) {
        case tcKol: line->SetKol(value); break;
        case tcPCost: line->SetPCost(value); break;
        case tcPsum: line->SetPsum(value); break;
        case tcRateNDS: line->SetRateNDS(value); break;
        case tcPSumNDS: line->SetPSumNDS(value); break;
        case tcPSumTotal: line->SetPSumTotal(value); break;
        }
    }
};

} // namespace

// Each row starts from stored amounts and writes one field. The direct mode keeps the price when
// the quantity changes: 3 at 10 is 30, and with the VAT still 4 the total is 34. The other modes
// keep the sum: 20 over 4 gives a price of 5.
TEST_F(TmcAmounts, EachModeRecomputesEachChangeInTheTablesOrder)
{
    const AmountCase cases[] = {
        {"direct: quantity gives the sum", 0, tcKol, 3, Base, {3, 10, 30, 20, 4, 34}},
        {"from sum: quantity gives the price", 1, tcKol, 4, Base, {4, 5, 20, 20, 4, 24}},
        {"from total: quantity gives the price", 2, tcKol, 4, Base, {4, 5, 20, 20, 4, 24}},
        {"direct: price gives the sum, VAT kept", 0, tcPCost, 12, Base, {2, 12, 24, 20, 4, 28}},
        {"from sum: price gives sum and VAT", 1, tcPCost, 12, Base, {2, 12, 24, 20, 4.8, 28.8}},
        {"from total: price as from sum", 2, tcPCost, 12, Base, {2, 12, 24, 20, 4.8, 28.8}},
        {"direct: no quantity, the price is the sum", 0, tcPCost, 7, {0, 0, 0, 0, 0, 0}, {0, 7, 7, 0, 0, 7}},
        {"direct: sum gives price and rate", 0, tcPsum, 30, Base, {2, 15, 30, 40.0 / 3, 4, 34}},
        {"from sum: sum gives price, VAT, total", 1, tcPsum, 30, Base, {2, 15, 30, 20, 6, 36}},
        {"from total: sum as from sum", 2, tcPsum, 30, Base, {2, 15, 30, 20, 6, 36}},
        {"direct: rate takes VAT out of the total", 0, tcRateNDS, 10, Base, {2, 10, 20, 10, 2.18, 22.18}},
        {"from sum: rate gives VAT on the sum", 1, tcRateNDS, 10, Base, {2, 10, 20, 10, 2, 22}},
        {"from total: rate splits the total", 2, tcRateNDS, 10, Base, {2, 10, 21.82, 10, 2.18, 24}},
        {"direct: VAT gives the rate", 0, tcPSumNDS, 5, Base, {2, 10, 20, 25, 5, 25}},
        {"from sum: VAT leaves the rate", 1, tcPSumNDS, 5, Base, {2, 10, 20, 20, 5, 25}},
        {"from total: VAT comes out of the sum", 2, tcPSumNDS, 5, Base, {2, 9.5, 19, 20, 5, 24}},
        {"direct: total changes nothing else", 0, tcPSumTotal, 30, Base, {2, 10, 20, 20, 4, 30}},
        {"from sum: VAT of the old sum first",
         1,
         tcPSumTotal,
         120,
         {1, 50, 50, 20, 10, 60},
         {1, 110, 110, 20, 10, 120}},
        {"from total: price of the old sum first", 2, tcPSumTotal, 30, Base, {2, 10, 25, 20, 5, 30}},
        {"a zero total is made of the parts first", 2, tcPSumNDS, 5, {2, 10, 20, 20, 4, 0}, {2, 10, 20, 20, 5, 25}},
        {"no quantity: reverse quantity clears the sum", 1, tcKol, 0, Base, {0, 10, 0, 20, 4, 24}},
    };
    for (const AmountCase &c : cases) {
        // A new document for each row, so that no amounts carry over.
        auto doc = NewDoc();
        TpdTmcDocDetail *line = LineWith(doc.get(), c.mode, c.start);
        Write(line, c.change, c.value);
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(line->Kol(), c.expected.kol);
        // In the last mode a new total of 30 leaves the price at 10, because it is taken from the
        // old sum, 20 over 2, before the sum becomes 25.
        EXPECT_NEAR(line->PCost(), c.expected.pcost, 1e-9);
        // A total of 120 in the mode from the sum first takes VAT on the old sum, 20 % of 50 or
        // 10, and leaves a sum of 110.
        EXPECT_NEAR(line->Psum(), c.expected.psum, 1e-9);
        // In the direct mode the rate follows the amounts: a sum of 30 with VAT of 4 gives 4 / 30,
        // or 13.33 %.
        EXPECT_NEAR(line->RateNDS(), c.expected.rate, 1e-6);
        // Taking 10 % out of a total of 24 is 24 * 10 / 110, stored as 2.18 after rounding to two
        // places.
        EXPECT_NEAR(line->PSumNDS(), c.expected.nds, 1e-9);
        // A total of zero in the last mode is first made of sum and VAT, 20 + 5 = 25; taking the
        // VAT out again then leaves the sum at 20.
        EXPECT_NEAR(line->PSumTotal(), c.expected.total, 1e-9);
    }
}

// The rate would be the VAT divided by the sum, which has no value for a sum of zero, so the rate
// of 20 is kept.
TEST_F(TmcAmounts, VatSumOnAZeroSumLeavesTheRate)
{
    auto doc = NewDoc();
    TpdTmcDocDetail *line = LineWith(doc.get(), 0, {0, 0, 0, 20, 0, 0});
    line->SetPSumNDS(5);
    EXPECT_DOUBLE_EQ(line->RateNDS(), 20);
}

TEST_F(TmcAmounts, LoadingStoresTheAmountsAsRead)
{
    auto doc = NewDoc();
    // The amounts disagree on purpose: 2 at 10 is 20 and not 21, and 99 is no sum of the parts. A
    // recalculation during loading would show.
    TpdTmcDocDetail *line = LineWith(doc.get(), 0, {2, 10, 21, 20, 4, 99});
    EXPECT_DOUBLE_EQ(line->Psum(), 21);
    EXPECT_DOUBLE_EQ(line->PSumTotal(), 99);
}

TEST_F(TmcAmounts, SignsFollowTheLineClass)
{
    auto doc = NewDoc();
    auto *in = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
    in->SetPsum(100);
    EXPECT_DOUBLE_EQ(in->Psum(), -100) << "without a quantity the typed value is negated";
    in->SetKol(-2);
    // A receipt line stores its quantity as positive even when a negative one is typed.
    EXPECT_DOUBLE_EQ(in->Kol(), 2);
    in->SetPsum(-100);
    // With a quantity present the sum takes the quantity's sign, and the price follows as 100 / 2.
    EXPECT_DOUBLE_EQ(in->Psum(), 100);
    EXPECT_DOUBLE_EQ(in->PCost(), 50);
    EXPECT_DOUBLE_EQ(in->Cost(), 50);

    auto out = NewDoc<TpdTmcDocOut>(12);
    auto *line = static_cast<TpdTmcDocOutDetail *>(out->GetListDetail()->Append());
    line->SetKol(3);
    line->SetPCost(10);
    // An issue line turns the typed quantity negative, and the sum follows as -3 * 10 while the
    // price stays positive.
    EXPECT_DOUBLE_EQ(line->Kol(), -3);
    EXPECT_DOUBLE_EQ(line->Psum(), -30);
    EXPECT_DOUBLE_EQ(line->PSumTotal(), -30);
    line->SetKol(4);
    EXPECT_DOUBLE_EQ(line->Psum(), -40) << "an issue's quantity only recomputes the sum";
    EXPECT_DOUBLE_EQ(line->PSumTotal(), -30);
    EXPECT_DOUBLE_EQ(line->PSumMinus(), 40);
    // PSumMinus shows the sum of an issue with its sign turned. Writing 45 stores -45, and the
    // price becomes 45 / 4 = 11.25.
    line->SetPSumMinus(45);
    EXPECT_DOUBLE_EQ(line->Psum(), -45);
    EXPECT_DOUBLE_EQ(line->PCost(), 11.25);

    auto posting = NewDoc<TpdTmcDocOutPosting>();
    auto *raw = static_cast<TpdTmcDocDetail *>(posting->GetListDetail()->Append());
    raw->SetKol(-4);
    raw->SetPsum(8);
    // A line of the posting's general list keeps the signs as typed, even a negative quantity
    // beside a positive sum.
    EXPECT_DOUBLE_EQ(raw->Kol(), -4);
    EXPECT_DOUBLE_EQ(raw->Psum(), 8);
}

// Copper keeps three decimals and bolt none. The issue of 2.5 bolts must give -3, so a half is
// rounded away from zero on both sides; rounding halves upwards after the sign would give -2.
TEST_F(TmcAmounts, QuantityIsRoundedToTheUnitAfterTheSign)
{
    struct Case
    {
        bool issue;
        TObjectID tmc;
        double typed;
        double stored;
    };
    const Case cases[] = {
        {false, copper, 1.23456, 1.235},
        {true, copper, 1.23456, -1.235},
        {false, bolt, 2.5, 3},
        {true, bolt, 2.5, -3},
    };
    for (const Case &c : cases) {
        // Both branches need one pointer type, so the issue document is released into a pointer to
        // its base class.
        auto doc = c.issue ? TFWPtr<TpdTmcDoc>(NewDoc<TpdTmcDocOut>(12).release()) : NewDoc();
        auto *line = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
        line->SetTmcId(c.tmc);
        line->SetKol(c.typed);
        EXPECT_DOUBLE_EQ(line->Kol(), c.stored) << c.typed;
    }
}

TEST_F(TmcAmounts, ANegativeLineTakesNoMoreThanItsLotHas)
{
    // Ten came in, four went out already: six are left for a new line.
    auto receipt = NewDoc(11);
    const TObjectID lot = NewLot(bolt, 10, 100);
    TpdTmcDocDetail *in = AddLine(receipt.get(), bolt, 10, 10);
    in->SetOborotId(lot);
    receipt->Save();
    auto earlier = NewDoc<TpdTmcDocOut>(12);
    TpdTmcDocDetail *taken = AddLine(earlier.get(), bolt, 4, 10);
    taken->SetOborotId(lot);
    // Stored, because the rest of the lot is worked out from saved lines.
    earlier->Save();

    auto issue = NewDoc<TpdTmcDocOut>(12);
    auto *line = static_cast<TpdTmcDocDetail *>(issue->GetListDetail()->Append());
    line->SetTmcId(bolt);
    // The lot is set before the quantity, since the limit is applied when the quantity is written.
    line->SetOborotId(lot);
    line->SetKol(10);
    EXPECT_DOUBLE_EQ(line->Kol(), -6);
    line->SetKol(5);
    EXPECT_DOUBLE_EQ(line->Kol(), -5) << "within the rest nothing is cut";

    // The earlier issue line does not count against itself.
    auto again = Reloaded<TpdTmcDocOut>(earlier->GetID());
    TpdTmcDocDetail *own = again->GetListDetail()->Item(0);
    // Without its own 4 the lot has 10 free, so 9 fits; counting them would cut it to 6. The 5 on
    // the issue above were not saved and take nothing either.
    own->SetKol(9);
    EXPECT_DOUBLE_EQ(own->Kol(), -9);
}

TEST_F(TmcAmounts, WearAndDerivedValues)
{
    auto doc = NewDoc();
    doc->SetCourse(2.5);
    TpdTmcDocDetail *line = AddLine(doc.get(), copper, 4, 25);
    line->SetPercentWear(30);
    EXPECT_DOUBLE_EQ(line->PWear(), 30);
    EXPECT_DOUBLE_EQ(line->PValue(), 70);
    // 4 at 25 is 100, and the course of 2.5 makes it 250. The total is the same, as the line has
    // no VAT.
    EXPECT_DOUBLE_EQ(line->PsumNde(), 250);
    EXPECT_DOUBLE_EQ(line->PSumTotalNde(), 250);
    // The group's name comes before the item's own, joined by a full stop and a space; bolt below
    // shows its name alone.
    EXPECT_EQ(line->TmcFullName(), QStringLiteral("Металлы. Медь"));
    EXPECT_EQ(line->BalanceArticleID(), ledger) << "the item's account";
    TpdTmcDocDetail *plain = AddLine(doc.get(), bolt, 3, 1);
    EXPECT_EQ(plain->TmcFullName(), QStringLiteral("Болт"));
    EXPECT_DOUBLE_EQ(plain->Cost(), 1);
    plain->SetPsum(10);
    // The cost is the sum over the quantity, 10 / 3.
    EXPECT_DOUBLE_EQ(plain->Cost(), 3.33) << "rounded to the currency";
}

TEST_F(TmcAmounts, MissingItemLotAndCardReadAsEmpty)
{
    auto doc = NewDoc();
    auto *line = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
    // Loading mode lets the ids of records that do not exist be stored as they would be read from
    // a table.
    line->SetLoading(true);
    line->SetTmcId(TObjectID::fromInt(987654));
    line->SetOborotId(TObjectID::fromInt(987655));
    line->SetTmcTechKartDocID(TObjectID::fromInt(987656));
    line->SetLoading(false);
    EXPECT_EQ(line->TmcFullName(), QString());
    // A missing lot or card is read as an empty object and not a null pointer, so callers can
    // chain calls on it.
    EXPECT_DOUBLE_EQ(line->Oborot()->Kol(), 0);
    EXPECT_TRUE(line->TmcTechKartDoc()->TmcId().isNull());
    line->SetKol(1.23456);
    EXPECT_DOUBLE_EQ(line->Kol(), 1.23456) << "no unit, no rounding";
}
