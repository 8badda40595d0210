// The offset's rules: the first line's debt sets the document, closing lines
// close other debts up to what is left, and saving balances the document
// against the closing total.

#include "offset_fixture.h"

namespace {

class OffsetRulesTest : public OffsetTest
{
protected:
    // The first line of a new offset on the debt, recomputed.
    TpdFinMoneyLine2Org *FirstOn(TpdFinMoneyDoc2 *doc, TObjectID debt)
    {
        TpdFinMoneyLine2Org *line = NewLine(doc);
        line->SetMoneyControlId(debt);
        ApplyOffsetDebt(doc, line);
        return line;
    }

    TpdFinMoneyLine2Org *CloseWith(TpdFinMoneyDoc2 *doc, TObjectID debt)
    {
        TpdFinMoneyLine2Org *line = NewLine(doc);
        line->SetMoneyControlId(debt);
        ApplyOffsetClosingDebt(doc, line);
        return line;
    }
};

struct OffsetCase
{
    const char *name;
    bool usd;
    int firstDK;
    double firstAmount;
    std::vector<double> closing; // credit debts for a debit first debt, else debit
    std::vector<double> closed;  // what each closing line closes
    double rest;                 // PSumOst after the picks
    double saved;                // Psum once the save balanced it
};

TEST_F(OffsetRulesTest, ClosingLinesCloseUpToTheFirstLinesAmount)
{
    const OffsetCase cases[] = {
        {"two lines short of the debt", false, 1, -500, {200, 100}, {200, 100}, 200, 300},
        {"a big debt closes only what is left", false, 1, -500, {200, 800}, {200, 300}, 0, 500},
        {"nothing left for a third debt", false, 1, -500, {500, 50}, {500, 0}, 0, 500},
        {"a credit debt closed by debit debts", false, 2, 400, {-150, -100}, {150, 100}, 150, 250},
        {"in dollars", true, 1, -90, {60, 60}, {60, 30}, 0, 90},
    };
    int id = 100;
    for (const OffsetCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TObjectID currency = c.usd ? USD : BYN;
        auto doc = Offset();
        TpdFinMoneyLine2Org *first = FirstOn(doc.get(), Debt(++id, currency, c.firstDK, c.firstAmount));
        EXPECT_EQ(doc->CurrencyId(), currency) << "the document takes the debt's currency";
        EXPECT_DOUBLE_EQ(doc->Psum(), std::fabs(c.firstAmount));
        EXPECT_DOUBLE_EQ(doc->PSumOst(), std::fabs(c.firstAmount));
        EXPECT_DOUBLE_EQ(first->PsumCur(), std::fabs(c.firstAmount));
        // A debit debt (negative rest) is paid by an incoming amount.
        EXPECT_DOUBLE_EQ(c.firstDK == 1 ? first->PsumIn() : first->PsumOut(), std::fabs(c.firstAmount));
        EXPECT_DOUBLE_EQ(c.firstDK == 1 ? first->PsumOut() : first->PsumIn(), 0);
        for (size_t i = 0; i < c.closing.size(); ++i) {
            TpdFinMoneyLine2Org *line =
                CloseWith(doc.get(), Debt(++id, currency, c.firstDK == 1 ? 2 : 1, c.closing[i]));
            EXPECT_DOUBLE_EQ(line->PsumCur(), c.closed[i]) << i;
            EXPECT_DOUBLE_EQ(c.closing[i] > 0 ? line->PsumOut() : line->PsumIn(), c.closed[i]) << i;
            EXPECT_EQ(line->CurrencyId(), currency);
        }
        EXPECT_DOUBLE_EQ(doc->PSumOst(), c.rest);
        const bool balanced = c.rest == 0;
        EXPECT_EQ(BalanceOffset(doc.get()), balanced);
        EXPECT_DOUBLE_EQ(doc->Psum(), c.saved);
        EXPECT_DOUBLE_EQ(first->PsumCur(), c.saved);
        EXPECT_DOUBLE_EQ(c.firstDK == 1 ? first->PsumIn() : first->PsumOut(), c.saved);
        EXPECT_DOUBLE_EQ(doc->PSumOst(), 0);
        EXPECT_TRUE(BalanceOffset(doc.get())) << "the adjusted document saves";
    }
}

TEST_F(OffsetRulesTest, ARepeatedPickAndAChangedSumRecomputeTheRest)
{
    auto doc = Offset();
    TpdFinMoneyLine2Org *first = FirstOn(doc.get(), Debt(1, BYN, 1, -500));
    TpdFinMoneyLine2Org *closing = CloseWith(doc.get(), Debt(2, BYN, 2, 200));
    EXPECT_DOUBLE_EQ(doc->PSumOst(), 300);
    closing->SetPsumCur(120);
    RecalcOffsetRest(doc.get());
    EXPECT_DOUBLE_EQ(doc->PSumOst(), 380);
    // The same debt again: the line starts from 0 and takes what is left.
    ApplyOffsetClosingDebt(doc.get(), closing);
    EXPECT_DOUBLE_EQ(closing->PsumCur(), 200);
    EXPECT_DOUBLE_EQ(doc->PSumOst(), 300);
    EXPECT_TRUE(IsOffsetFirstLine(doc.get(), first));
    EXPECT_FALSE(IsOffsetFirstLine(doc.get(), closing));
    EXPECT_DOUBLE_EQ(OffsetClosingTotal(doc.get()), 200);
}

} // namespace
