// The amount object of document lines: the chains of recalculation, the
// negative mark, the idle rule and the second currency.

#include "rates/ref_amount.h"
#include "rates/ref_currency.h"
#include "staff/ref_posts.h"

#include <gtest/gtest.h>

namespace {

// An owning line (any domain object will do) and currencies without a database.
class AmountTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A null session is enough, since the amount object uses the line only for its loading and
        // modified states.
        line = TFWObject::Create<TpdPost>(nullptr);
        cents = TFWObject::Create<TpdCurrency>(nullptr);
        // The identifier is what makes this currency round. unstored has the same two places but
        // no identifier, so its amounts stay as given.
        cents->SetID(TObjectID::fromInt(1));
        cents->SetRoundTo(2);
        unstored = TFWObject::Create<TpdCurrency>(nullptr);
        unstored->SetRoundTo(2);
    }
    void TearDown() override
    {
        line->Free();
        cents->Free();
        unstored->Free();
    }

    TpdPost *line = nullptr;
    TpdCurrency *cents = nullptr;
    TpdCurrency *unstored = nullptr;
};

} // namespace

TEST_F(AmountTest, QuantityPriceAndVat)
{
    for (bool negative : {false, true}) {
        TSumObject *sum = TSumObject::Create(line, nullptr, 1, false);
        sum->SetNds(20);
        sum->SetKol(2);
        // Set before the price, because the mark acts only from the next recalculation. SetPCost
        // then gives 2 * 10 = 20, VAT 4 and total 24, all with the sign, while rate and price stay
        // positive.
        sum->SetNegative(negative);
        sum->SetPCost(10);
        const double s = negative ? -1 : 1;
        EXPECT_DOUBLE_EQ(sum->PSum(), 20 * s);
        EXPECT_DOUBLE_EQ(sum->PSumNds(), 4 * s);
        EXPECT_DOUBLE_EQ(sum->GetPSumWithNds(), 24 * s);
        EXPECT_DOUBLE_EQ(sum->Nds(), 20);
        EXPECT_DOUBLE_EQ(sum->PCost(), 10);
        // The total is derived from sum and VAT, so an attempt to set it to 99 leaves it at 24.
        sum->SetPSumWithNds(99);
        EXPECT_DOUBLE_EQ(sum->GetPSumWithNds(), 24 * s);
        sum->Free();
    }
}

TEST_F(AmountTest, SecondCurrencyFollowsTheRate)
{
    for (bool negative : {false, true}) {
        // The rate is 3, so each amount is three times the first one: 20, 4 and 24 become 60, 12
        // and 72.
        TSumObjectWithNde *sum = TSumObjectWithNde::Create(line, nullptr, nullptr, 3, false);
        sum->SetNds(20);
        sum->SetKol(2);
        sum->SetNegative(negative);
        sum->SetPCost(10);
        const double s = negative ? -1 : 1;
        EXPECT_DOUBLE_EQ(sum->PSumNde(), 60 * s);
        EXPECT_DOUBLE_EQ(sum->PSumNdsNde(), 12 * s);
        EXPECT_DOUBLE_EQ(sum->GetPSumWithNdsNde(), 72 * s);
        EXPECT_DOUBLE_EQ(sum->PCostNde(), 0); // the second price follows only with its mark
        sum->Free();
    }
    // The last argument is the mark that lets the second price follow: 7 * 3 = 21.
    TSumObjectWithNde *priced = TSumObjectWithNde::Create(line, nullptr, nullptr, 3, true);
    priced->SetKol(1);
    priced->SetPCost(7);
    EXPECT_DOUBLE_EQ(priced->PCostNde(), 21);
    priced->Free();
}

TEST_F(AmountTest, RoundsOnlyWhileTheLineIsIdle)
{
    TSumObject *sum = TSumObject::Create(line, cents, 1, false);
    sum->SetNds(20);
    // While the line is loading, the sum is taken as given: neither rounded nor used to work out
    // VAT, which stays 0.
    line->SetLoading(true);
    sum->SetPSum(12.3456);
    EXPECT_DOUBLE_EQ(sum->PSum(), 12.3456);
    EXPECT_DOUBLE_EQ(sum->PSumNds(), 0);
    line->SetLoading(false);
    // With the line idle again, 12.3455 is rounded to 12.35, and 20 percent of that is 2.47.
    sum->SetPSum(12.3455);
    EXPECT_DOUBLE_EQ(sum->PSum(), 12.35);
    EXPECT_DOUBLE_EQ(sum->PSumNds(), 2.47);
    sum->Free();

    TSumObject *plain = TSumObject::Create(line, unstored, 1, false);
    plain->SetPSum(12.3456);
    EXPECT_DOUBLE_EQ(plain->PSum(), 12.3456);
    plain->Free();
}

TEST_F(AmountTest, UnchangedValuesMarkNothing)
{
    TSumObject *sum = TSumObject::Create(line, cents, 1, false);
    sum->SetPCost(10);
    // Both marks are cleared after the set-up, so that only the calls below can set them. Those
    // three repeat the values already held, quantity 0 and no negative mark being the initial
    // state.
    line->SetModified(false);
    sum->SetModified(false);
    sum->SetPCost(10);
    sum->SetKol(0);
    sum->SetNegative(false);
    EXPECT_FALSE(line->GetModified());
    sum->SetKol(1);
    EXPECT_TRUE(line->GetModified());
    sum->Free();
}

TEST_F(AmountTest, NegativeMarkActsFromTheNextRecalculation)
{
    TSumObject *sum = TSumObject::Create(line, cents, 1, false);
    sum->SetKol(1);
    sum->SetPCost(100);
    sum->SetNds(10);
    // Changes no amount by itself: sum and VAT keep their plus sign.
    sum->SetNegative(true);
    EXPECT_DOUBLE_EQ(sum->PSum(), 100);
    EXPECT_DOUBLE_EQ(sum->PSumNds(), 10);
    // A new VAT rate recalculates only the VAT, so it turns to -20 while the sum remains 100.
    sum->SetNds(20);
    EXPECT_DOUBLE_EQ(sum->PSumNds(), -20);
    EXPECT_DOUBLE_EQ(sum->PSum(), 100);
    sum->Free();
}

TEST_F(AmountTest, RateChangeRecomputesTheSecondCurrencyWithoutMarking)
{
    TSumObjectWithNde *sum = TSumObjectWithNde::Create(line, cents, cents, 2, false);
    sum->SetNds(20);
    sum->SetKol(3);
    sum->SetPCost(10);
    line->SetModified(false);
    sum->SetModified(false);
    // The same rate again, so the line stays unmarked.
    sum->SetKurs(2);
    EXPECT_FALSE(line->GetModified());
    // The first currency holds price 10, sum 30 and VAT 6; times 2.5 they give 25, 75 and 15. The
    // price follows here although the object was created without the mark, and the line ends up
    // modified.
    sum->SetKurs(2.5);
    EXPECT_DOUBLE_EQ(sum->PCostNde(), 25);
    EXPECT_DOUBLE_EQ(sum->PSumNde(), 75);
    EXPECT_DOUBLE_EQ(sum->PSumNdsNde(), 15);
    EXPECT_TRUE(line->GetModified());
    sum->Free();
}

TEST_F(AmountTest, VatRateKeepsSixDecimals)
{
    struct Case
    {
        double rate;
        double expected;
    };
    // The pairs lie on both sides of half a unit in the sixth decimal: 19.9999996 goes up to 20,
    // 19.9999994 down to 19.999999. The tolerance is far smaller than that difference, so an
    // unrounded rate would fail.
    for (const Case &c : {Case{19.9999996, 20}, Case{19.9999994, 19.999999}, Case{-19.9999996, -20}}) {
        TSumObject *sum = TSumObject::Create(line, nullptr, 1, false);
        sum->SetNds(c.rate);
        EXPECT_NEAR(sum->Nds(), c.expected, 1e-12) << c.rate;
        sum->Free();
    }
}
