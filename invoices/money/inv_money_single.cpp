/*
 * Makes money lines from a document's head and tests the cash rest. RebuildSingleMoneyLine keeps
 * only the debt link of the former lines, deletes them and lets AppendHeadLine create the new one,
 * then puts the document's sum on it and brings the totals up to date.
 */
#include "money/inv_money_single.h"

#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "txt/fw_pd_txt.h"

#include <cmath>

TpdFinMoneyLine2Org *AppendHeadLine(TpdFinMoneyDoc2 *doc, double course, TObjectID debt, TObjectID article)
{
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->SetCurrencyId(doc->CurrencyId());
    line->SetOrgId(doc->OrgId());
    line->SetTypeOpl(doc->TypeOpl());
    // Loading: the rate and the debt are taken as given, nothing follows them.
    line->SetLoading(true);
    line->SetCurrencyId(doc->CurrencyId());
    line->SetCourse(course);
    line->SetMoneyControlId(debt);
    line->SetLoading(false);
    line->SetFinArticleID(article);
    line->FillSumFromMoneyControl();
    return line;
}

void RebuildSingleMoneyLine(TpdFinMoneyDoc2 *doc)
{
    if (!doc->HasID())
        doc->Save();
    TpdFlowLineDatNumList *lines = doc->GetLines();
    TObjectID debt;
    // The debt must be noted before the lines are deleted. With several lines the first one that
    // names a debt wins.
    for (TpdFinMoneyLine2Org *old : doc->MoneyLines()) {
        if (debt.isNull())
            debt = old->StoredMoneyControlId();
    }
    lines->DeleteAllAndSave();
    TpdFinMoneyLine2Org *line = AppendHeadLine(doc, doc->Course(), debt, doc->FinArticleID());
    if (doc->GetDirection() == 1)
        line->SetPsumIn(doc->Psum());
    else
        line->SetPsumOut(doc->Psum());
    if (!debt.isNull()) {
        TpdMoneyControl *record = line->MoneyControl();
        // Example: a sum of 100 at a rate of 2.5 leaves the remark 100/2.5.
        if (record->CurrencyId() != doc->CurrencyId())
            record->SetInfo(FloatToStrG(doc->Psum()) + QLatin1Char('/') + FloatToStrG(doc->Course()));
        record->SetTypeOpl(line->TypeOpl());
        record->Save();
    }
    line->Save();
    doc->RecalcTotals();
    doc->UpdatePsumDoc();
    line->Save();
}

bool CashRestBelowZero(TpdFinMoneyDoc2 *doc)
{
    if (doc->TypeOpl() != 0)
        return false;
    // The rest found is also stored on the document, so the check itself changes it. Documents of
    // a payment kind other than 0 never get this far.
    const double rest = doc->CalcCashRest() + doc->PsumDoc();
    doc->SetSumInKassa(rest);
    // Rounding keeps floating-point residue from counting as a shortage: -0.000001 rounds to zero,
    // while -0.00001 is still below it.
    return std::round(rest * 1e5) / 1e5 < 0;
}
