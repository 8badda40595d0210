/*
 * Setting an amount stores it and passes the change on: quantity and price lead to the sum, the
 * sum and the VAT rate to the VAT sum. The steps call each other through virtual methods, so
 * TSumObjectWithNde hangs its second-currency amounts onto the same chain. Store ends the chain at
 * a value that did not change; CanRecalc ends it while the owning line is busy, leaving the raw
 * value in place.
 */
#include "rates/ref_amount.h"

#include "rates/ref_currency.h"

#include <cmath>

// --- TSumObject ---

TSumObject *TSumObject::Create(TPDObject *line, TpdCurrency *currency, double kurs, bool recalcSecondPrice)
{
    auto *object = TFWObject::Create<TSumObject>(line);
    object->m_currency = currency;
    object->m_kurs = kurs;
    object->m_recalcSecondPrice = recalcSecondPrice;
    return object;
}

double TSumObject::RoundBy(const TpdCurrency *currency, double value)
{
    return currency ? currency->RoundSum(value) : value;
}

bool TSumObject::CanRecalc() const
{
    // An object without a parent, or whose parent is not a TPDObject, counts as idle.
    const auto *line = dynamic_cast<const TPDObject *>(Parent());
    return !line || line->IsIdle();
}

bool TSumObject::Store(double &field, double value)
{
    if (field == value)
        return false;
    field = value;
    SetModified(true);
    return true;
}

void TSumObject::SetKol(double value)
{
    if (Store(m_kol, value))
        RecalcSum();
}

void TSumObject::SetPCost(double value)
{
    if (!Store(m_pCost, value))
        return;
    if (CanRecalc())
        m_pCost = R(m_pCost);
    RecalcSum();
}

void TSumObject::RecalcSum()
{
    if (CanRecalc())
        SetPSum(m_pCost * m_kol);
}

void TSumObject::SetPSum(double value)
{
    // An unchanged sum stops here, so the VAT sum is not recomputed.
    if (!Store(m_pSum, value))
        return;
    // The sign comes from Negative alone: with it set, both 50 and -50 become -50.
    if (CanRecalc())
        m_pSum = Sign() * std::fabs(R(m_pSum));
    RecalcNds();
}

void TSumObject::SetNds(double value)
{
    if (Store(m_nds, value))
        RecalcNds();
}

void TSumObject::RecalcNds()
{
    if (!CanRecalc())
        return;
    // The rate to six decimals, its sign kept.
    const double rounded = std::trunc(std::fabs(m_nds) * 1e6 + 0.5) / 1e6;
    m_nds = m_nds < 0 ? -rounded : rounded;
    // A sum of 200 at a rate of 20 gives 40 here.
    SetPSumNds(Sign() * std::fabs(R(m_pSum * m_nds / 100)));
}

void TSumObject::SetPSumNds(double value)
{
    if (!Store(m_pSumNds, value))
        return;
    if (CanRecalc())
        m_pSumNds = Sign() * std::fabs(R(m_pSumNds));
}

double TSumObject::GetPSumWithNds() const
{
    return R(m_pSum + m_pSumNds);
}

void TSumObject::SetPSumWithNds(double)
{
}

void TSumObject::SetNegative(bool value)
{
    if (m_negative == value)
        return;
    m_negative = value;
    SetModified(true);
}

void TSumObject::SetKurs(double value)
{
    if (m_kurs == value)
        return;
    m_kurs = value;
    KursChanged();
}

// --- TSumObjectWithNde ---

TSumObjectWithNde *TSumObjectWithNde::Create(TPDObject *line, TpdCurrency *currency, TpdCurrency *secondCurrency,
                                             double kurs, bool recalcSecondPrice)
{
    auto *object = TFWObject::Create<TSumObjectWithNde>(line);
    object->SetupCurrency(currency);
    object->m_secondCurrency = secondCurrency;
    object->m_kurs = kurs;
    object->m_recalcSecondPrice = recalcSecondPrice;
    return object;
}

void TSumObjectWithNde::RecalcNds()
{
    // The base call comes first because it rounds the rate, which the VAT sum below reads through
    // Nds().
    TSumObject::RecalcNds();
    if (!CanRecalc())
        return;
    SetPSumNde(Sign() * std::fabs(PSum()) * m_kurs);
    // Needed although SetPSumNde also sets this VAT sum: when only the rate changed, the sum is
    // equal and SetPSumNde returns before reaching it.
    SetPSumNdsNde(Sign() * std::fabs(m_pSumNde) * Nds() / 100);
}

void TSumObjectWithNde::KursChanged()
{
    if (!CanRecalc())
        return;
    SetPCostNde(PCost() * m_kurs);
    SetPSumNde(PSum() * m_kurs);
}

void TSumObjectWithNde::RecalcSum()
{
    // The base call already reaches the second-currency sum through SetPSum and the overridden
    // RecalcNds; only the price is left to do here.
    TSumObject::RecalcSum();
    if (CanRecalc() && m_recalcSecondPrice)
        SetPCostNde(PCost() * m_kurs);
}

void TSumObjectWithNde::SetPCostNde(double value)
{
    if (!Store(m_pCostNde, value))
        return;
    if (CanRecalc())
        m_pCostNde = Sign() * std::fabs(R2(m_pCostNde));
}

void TSumObjectWithNde::SetPSumNde(double value)
{
    if (!Store(m_pSumNde, value))
        return;
    if (!CanRecalc())
        return;
    m_pSumNde = R2(m_pSumNde);
    SetPSumNdsNde(m_pSumNde * Nds() / 100);
}

void TSumObjectWithNde::SetPSumNdsNde(double value)
{
    if (!Store(m_pSumNdsNde, value))
        return;
    if (CanRecalc())
        m_pSumNdsNde = R2(m_pSumNdsNde);
}

double TSumObjectWithNde::GetPSumWithNdsNde() const
{
    return R2(m_pSumNde + m_pSumNdsNde);
}
