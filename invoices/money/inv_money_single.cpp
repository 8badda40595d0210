#include "money/inv_money_single.h"

#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "txt/fw_pd_txt.h"

#include <cmath>

void RebuildSingleMoneyLine(TpdFinMoneyDoc2 *doc)
{
    if (!doc->HasID())
        doc->Save();
    TpdFlowLineDatNumList *lines = doc->GetLines();
    TObjectID debt;
    for (TpdFinMoneyLine2Org *old : doc->MoneyLines()) {
        if (debt.isNull())
            debt = old->StoredMoneyControlId();
    }
    lines->DeleteAllAndSave();
    auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->Append());
    line->SetDocId(doc->GetID());
    line->SetCurrencyId(doc->CurrencyId());
    line->SetOrgId(doc->OrgId());
    line->SetTypeOpl(doc->TypeOpl());
    line->SetLoading(true);
    line->SetCurrencyId(doc->CurrencyId());
    line->SetCourse(doc->Course());
    line->SetMoneyControlId(debt);
    line->SetLoading(false);
    line->SetFinArticleID(doc->FinArticleID());
    line->FillSumFromMoneyControl();
    if (doc->GetDirection() == 1)
        line->SetPsumIn(doc->Psum());
    else
        line->SetPsumOut(doc->Psum());
    if (!debt.isNull()) {
        TpdMoneyControl *record = line->MoneyControl();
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
    const double rest = doc->CalcCashRest() + doc->PsumDoc();
    doc->SetSumInKassa(rest);
    return std::round(rest * 1e5) / 1e5 < 0;
}
