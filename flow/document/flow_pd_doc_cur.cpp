/*
 * Keeps the rate of a currency document in step with its currency and date, and carries that rate
 * and currency down to the lines. Amounts come back up the other way: each line's calculator is
 * made on first use, and RecalcTotals adds the calculators' amounts into the header fields. Edits
 * on an idle object trigger the rate lookup and the rounding, while loading leaves stored values
 * alone.
 */
#include "document/flow_pd_doc_cur.h"

// --- TpdFlowDocCur ---

void TpdFlowDocCur::AfterConstruction()
{
    TpdFlowDocDatNum::AfterConstruction();
    if (HasCourse())
        m_course = 1;
}

void TpdFlowDocCur::SetCurrencyId(TObjectID value)
{
    if (m_currencyId == value)
        return;
    // The identifier is assigned directly, so the modified flag has to be set by hand further
    // down.
    m_currencyId = value;
    // The object is reloaded in place: the lines' calculators hold it.
    if (m_currency) {
        if (value.isNull())
            m_currency->Clear();
        else
            m_currency->Load(value);
    }
    SetModified(true);
    // While a row is being loaded the rate stored with it must survive, so it is looked up again
    // only after an edit.
    if (IsIdle())
        UpdateCourse();
}

TpdCurrency *TpdFlowDocCur::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

TpdCurrency *TpdFlowDocCur::CurrencyOf(TObjectID id)
{
    auto *currency = TFWObject::Create<TpdCurrency>(this);
    if (!id.isNull())
        currency->Load(id);
    return currency;
}

TpdCurrency *TpdFlowDocCur::GetNationalCurrency()
{
    // Loaded once per document: a later change of the constant is not seen by a document that
    // already holds the object.
    if (!m_national)
        m_national = CurrencyOf(GetCurrencyId());
    return m_national;
}

TpdCurrency *TpdFlowDocCur::GetBaseCurrency()
{
    if (!m_base)
        m_base = CurrencyOf(GetBaseCurrencyId());
    return m_base;
}

double TpdFlowDocCur::GetRateToNational()
{
    return Currency()->GetCrossCourse(GetNationalCurrency(), 2, Dat());
}

double TpdFlowDocCur::GetRateToBase()
{
    return Currency()->GetCrossCourse(GetBaseCurrency(), 2, Dat());
}

void TpdFlowDocCur::UpdateCourse()
{
    const double rate = GetRateToNational();
    // With a rate of 1 a conversion leaves the amount as it is, where 0 would wipe it out.
    SetCourse(rate == 0 ? 1 : rate);
}

bool TpdFlowDocCur::SetDocSum(double &field, double value)
{
    if (!SetFloatValue(field, value))
        return false;
    // Rounds the field in place after it is stored. The currency is passed as a function, so it
    // need not be loaded before the helper asks for it.
    RoundMoneyWhenIdle(this, field, [this] { return Currency(); });
    return true;
}

bool TpdFlowDocCur::SetNationalSum(double &field, double value)
{
    if (!SetFloatValue(field, value))
        return false;
    RoundMoneyWhenIdle(this, field, [this] { return GetNationalCurrency(); });
    return true;
}

void TpdFlowDocCur::SetDat(TDateTime value)
{
    const TDateTime old = Dat();
    TpdFlowDocDatNum::SetDat(value);
    // Compares with what the base setter really stored, not with the argument.
    if (Dat() != old && IsIdle())
        UpdateCourse();
}

// --- sum documents ---

namespace {

template<class F>
double SumOfLines(TpdFlowDocDatNum *doc, F &&amount)
{
    double total = 0;
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        // Lines of other kinds are skipped. GetSum may create the calculator here, which fixes its
        // rate at this moment.
        if (auto *line = dynamic_cast<TpdFlowLineSum *>(lines->GetItem(i)))
            total += amount(line->GetSum());
    }
    return total;
}

} // namespace

void TpdFlowDocSum::RecalcTotals()
{
    SetPSum(SumOfLines(this, [](TSumObject *sum) { return sum->PSum(); }));
    SetPSumNds(SumOfLines(this, [](TSumObject *sum) { return sum->PSumNds(); }));
    // Summed from the lines' own totals with VAT, not from the two header fields just set, which
    // may have been rounded.
    SetPSumWithNds(SumOfLines(this, [](TSumObject *sum) { return sum->GetPSumWithNds(); }));
}

void TpdFlowDocSumNde::RecalcTotals()
{
    TpdFlowDocSum::RecalcTotals();
    // Gives null for a calculator without national amounts; such a line adds 0 to the three totals
    // below.
    const auto nde = [](TSumObject *sum) { return dynamic_cast<TSumObjectWithNde *>(sum); };
    SetPSumNde(SumOfLines(this, [&](TSumObject *sum) { return nde(sum) ? nde(sum)->PSumNde() : 0.0; }));
    SetPSumNdsNde(SumOfLines(this, [&](TSumObject *sum) { return nde(sum) ? nde(sum)->PSumNdsNde() : 0.0; }));
    SetPSumWithNdsNde(
        SumOfLines(this, [&](TSumObject *sum) { return nde(sum) ? nde(sum)->GetPSumWithNdsNde() : 0.0; }));
}

// --- lines ---

TpdFlowDocCur *TpdFlowLineCur::CurrencyDoc()
{
    // Null when the line's document is not a currency document, so callers must test the result.
    return dynamic_cast<TpdFlowDocCur *>(Doc());
}

double TpdFlowLineCur::GetCourse()
{
    TpdFlowDocCur *doc = CurrencyDoc();
    return doc ? doc->Course() : 1;
}

TpdCurrency *TpdFlowLineCur::GetCurrency()
{
    TpdFlowDocCur *doc = CurrencyDoc();
    return doc ? doc->Currency() : nullptr;
}

TpdCurrency *TpdFlowLineCur::GetNationalCurrency()
{
    TpdFlowDocCur *doc = CurrencyDoc();
    return doc ? doc->GetNationalCurrency() : nullptr;
}

bool TpdFlowLineCur::SetSumAndNational(double &field, double &nationalField, double value)
{
    if (!SetFloatValue(field, value))
        return false;
    // During loading only the field itself is stored; the national amount is not derived from it.
    if (IsIdle()) {
        RoundMoneyWhenIdle(this, field, [this] { return GetCurrency(); });
        const double course = GetCourse();
        double factor = course;
        // For an amount of 100 and a rate of 4, the direct factor gives 400 and the reverse one,
        // 0.25, gives 25. A zero rate gives 0 instead of a division by zero.
        if (GetUseReverseCourse())
            factor = course == 0 ? 0 : 1 / course;
        // Uses the amount already rounded above, so the national sum matches the figure the line
        // keeps.
        SetFloatValue(nationalField, field * factor);
        RoundMoneyWhenIdle(this, nationalField, [this] { return GetNationalCurrency(); });
    }
    return true;
}

TSumObject *TpdFlowLineSum::GetSum()
{
    if (!m_sum)
        m_sum = CreateSum();
    return m_sum;
}

TSumObject *TpdFlowLineSum::CreateSum()
{
    return TSumObject::Create(this, GetCurrency(), GetCourse(), false);
}

TSumObject *TpdFlowLineSumNDE::CreateSum()
{
    // GetSumNde casts the result statically, so an override in a derived line must also return a
    // TSumObjectWithNde.
    return TSumObjectWithNde::Create(this, GetCurrency(), GetNationalCurrency(), GetCourse(), false);
}
