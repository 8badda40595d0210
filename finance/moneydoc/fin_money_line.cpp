/*
 * Holds the parts of a payment line that do not choose or split debts: its descriptive text, net
 * amount, counterparty, kind of line and national-currency sum. Setters recompute dependent values
 * just on an idle line, so a line being read keeps its stored values. IsDistributionLine is the
 * test on which the debt handling relies.
 */
#include "moneydoc/fin_money_line.h"

#include "settings/fin_settings.h"

void TpdFinMoneyLine2Org::SetInfo(const QString &value)
{
    if (SetStringValue(m_info, value))
        UpdateFullInfo();
}

void TpdFinMoneyLine2Org::SetAddInfo(const QString &value)
{
    if (SetStringValue(m_addInfo, value))
        UpdateFullInfo();
}

void TpdFinMoneyLine2Org::UpdateFullInfo()
{
    if (!IsIdle())
        return;
    // "A" and "B" give "A/B"; without additional text there is no slash.
    SetFullInfo(m_addInfo.isEmpty() ? m_info : m_info + QLatin1Char('/') + m_addInfo);
}

bool TpdFinMoneyLine2Org::SetSumInCurrency(double &field, TpdCurrency *currency, double value)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // A value that rounds to the stored one counts as unchanged, so setters such as SetPsumIn stop
    // there.
    if (doc && doc->IsCash() && IsIdle() && currency && currency->HasID())
        return SetFloatValue(field, currency->RoundSum(value));
    return TpdFlowLineCur::SetSumInCurrency(field, currency, value);
}

void TpdFinMoneyLine2Org::SetPsumNds(double value)
{
    if (SetFloatValue(m_psumNds, value))
        UpdatePSumOst();
}

void TpdFinMoneyLine2Org::UpdatePSumOst()
{
    if (IsIdle())
        SetPSumOst(CalcPSumOst());
}

double TpdFinMoneyLine2Org::GetDocCourse()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc ? doc->Course() : 1;
}

TObjectID TpdFinMoneyLine2Org::OrgId()
{
    if (IsIdle()) {
        if (TpdFinMoneyDoc2 *doc = dynamic_cast<TpdFinMoneyDoc2 *>(OwningDoc()))
            return doc->OrgId();
    }
    return ObjectIDDef(m_org, m_orgId);
}

bool TpdFinMoneyLine2Org::IsDistributionLine()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc || !doc->Distributes() || doc->LinesMode() == MoneyLinesMode::Program)
        return false;
    // A line with no article yet still distributes; the excluded articles come from the settings.
    const TObjectID article = FinArticleID();
    if (article.isNull())
        return true;
    TDMSession *session = GetSession();
    return article != GetFinArticleNdsId(session) && article != GetFinArticleNdsInId(session) &&
           article != GetArticleBankKomId(session);
}

TObjectID TpdFinMoneyLine2Org::MoneyControlId()
{
    return IsDistributionLine() ? StoredMoneyControlId() : TObjectID();
}

QString TpdFinMoneyLine2Org::LineType()
{
    auto *list = dynamic_cast<TPDList *>(Parent());
    // A line outside a list, or in an empty one, counts as the first.
    const bool first = !list || list->GetCount() == 0 || list->GetItem(0) == this;
    return first ? QStringLiteral("Задолженность") : QStringLiteral("Закрытие задолженности");
}

void TpdFinMoneyLine2Org::RecalcNde(bool useDocDate)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (CurrencyId().isNull() && doc)
        SetCurrencyId(doc->CurrencyId());
    TDateTime date = m_dat;
    if (doc && (useDocDate || date.isEmpty()))
        date = doc->Dat();
    TpdCurrency *national = GetNationalCurrency();
    if (CurrencyId().isNull() || !national)
        return;
    // The rate must be set first, as the next line reads it: 100 at 90.5 gives 9050.
    SetKursForNde(LineCurrency()->GetCrossCourse(national, 2, date));
    SetPsumNde(national->RoundSum(m_psumCur * m_kursForNde));
}
