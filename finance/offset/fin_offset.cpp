/*
 * Balances an offset document, whose first line holds the debt being offset and whose further
 * lines close it with other debts. Choosing the first debt sets the document's currency and sum,
 * each closing debt then takes what is still uncovered, and a final balancing step cuts or raises
 * the document to the closing total.
 */
#include "offset/fin_offset.h"

#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"

#include <algorithm>
#include <cmath>

namespace {

// The side of the line that pays the debt: outgoing for a debt whose rest
// is 0 or more, incoming below. A debt this very line has settled keeps the
// side of its invoiced amount, so a second pass does not turn the line over.
void SetPaidAmount(TpdFinMoneyLine2Org *line, double amount)
{
    double rest = line->MoneyControlSum();
    if (rest == 0 && !line->StoredMoneyControlId().isNull())
        rest = line->MoneyControl()->PsumAccount();
    if (rest >= 0)
        line->SetPsumOut(amount);
    else
        line->SetPsumIn(amount);
}

// The debt's own currency, or the line's while no debt is chosen.
TObjectID DebtCurrency(TpdFinMoneyLine2Org *line)
{
    return line->StoredMoneyControlId().isNull() ? line->CurrencyId() : line->MoneyControl()->CurrencyId();
}

bool SameSum(double a, double b)
{
    // Differences under 0.000005 count as equal.
    return std::round((a - b) * 1e5) == 0;
}

} // namespace

TpdFinMoneyLine2Org *OffsetFirstLine(TpdFinMoneyDoc2 *doc)
{
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    return lines.isEmpty() ? nullptr : lines.first();
}

bool IsOffsetFirstLine(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *line)
{
    return line && OffsetFirstLine(doc) == line;
}

double OffsetClosingTotal(TpdFinMoneyDoc2 *doc)
{
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    double total = 0;
    // Starts at 1 to leave out the first line, the debt being closed.
    for (int i = 1; i < lines.size(); ++i)
        total += lines.at(i)->PsumCur();
    return total;
}

void RecalcOffsetRest(TpdFinMoneyDoc2 *doc)
{
    doc->SetPSumOst(doc->Psum() - OffsetClosingTotal(doc));
}

void ApplyOffsetDebt(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *first)
{
    const TObjectID currency = DebtCurrency(first);
    doc->SetCurrencyId(currency);
    doc->SetPsum(std::fabs(first->PsumMoneyControlIn()));
    doc->SetPSumOst(doc->Psum());
    doc->Save();
    first->SetCurrencyId(currency);
    const double amount = std::fabs(first->MoneyControlSum());
    SetPaidAmount(first, amount);
    // Passing through 0 makes a nonzero amount arrive as a change even if the line already held
    // it.
    first->SetPsumCur(0);
    first->SetPsumCur(amount);
    first->Save();
}

void ApplyOffsetClosingDebt(TpdFinMoneyDoc2 *doc, TpdFinMoneyLine2Org *line)
{
    line->SetCurrencyId(DebtCurrency(line));
    // Zeroed before the total is taken, so the line's old amount does not count against itself.
    // With a document sum of 100, other closing lines of 70 and a debt of 50, the line gets 30.
    line->SetPsumCur(0);
    const double amount = std::min(doc->Psum() - OffsetClosingTotal(doc), std::fabs(line->PsumMoneyControlIn()));
    SetPaidAmount(line, amount);
    line->SetPsumCur(amount);
    line->Save();
    RecalcOffsetRest(doc);
}

// Returns true if nothing had to change. With a sum of 100 and closing lines of 80, the document
// and first line drop to 80, the rest becomes 0 and the result is false. It calls no Save itself.
bool BalanceOffset(TpdFinMoneyDoc2 *doc)
{
    const double closing = OffsetClosingTotal(doc);
    if (SameSum(doc->Psum(), closing))
        return true;
    TpdFinMoneyLine2Org *first = OffsetFirstLine(doc);
    if (first)
        first->SetPsumCur(closing);
    doc->SetPsum(closing);
    if (first)
        SetPaidAmount(first, closing);
    RecalcOffsetRest(doc);
    return false;
}
