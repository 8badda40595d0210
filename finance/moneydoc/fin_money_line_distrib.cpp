// Distribution of a money document over debts: a line chooses a debt record,
// takes its open amount in the document's currency (capped by what is left of
// the document), converts between the document's, the debt's and the national
// currency, and a distributing line without a debt becomes a prepayment with
// a debt record of its own.

#include "moneydoc/fin_money_line.h"

#include "fw_ptr.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <algorithm>
#include <cmath>

namespace {

// Finance documents take their rates of this kind.
constexpr int LineRateKind = 2;

// Decides the null case before comparing, so two missing references match: a line and a document
// both without a currency count as having the same one.
bool SameLineRef(TObjectID a, TObjectID b)
{
    return a.isNull() ? b.isNull() : a == b;
}

// Without a stored currency there is no precision to round to, and the value passes through
// unchanged.
double RoundLineSum(TpdCurrency *currency, double value)
{
    return currency && currency->HasID() ? currency->RoundSum(value) : value;
}

// A record as the database has it now (its payments read afresh).
TFWPtr<TpdMoneyControl> FreshLineDebt(TFWObject *owner, TObjectID id)
{
    // A null identifier and a record that is no longer there both give an empty pointer, so
    // callers must test the result. The record is a separate object, not the one the line holds,
    // whose payments may be out of date.
    if (id.isNull())
        return TFWPtr<TpdMoneyControl>();
    TFWPtr<TpdMoneyControl> record = MakeOwned(TFWObject::Create<TpdMoneyControl>(owner));
    record->Load(id);
    if (!record->HasID())
        return TFWPtr<TpdMoneyControl>();
    return record;
}

} // namespace

// --- helpers ---

TpdCurrency *TpdFinMoneyLine2Org::DocCurrency()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    return doc && !doc->CurrencyId().isNull() ? doc->Currency() : nullptr;
}

TpdCurrency *TpdFinMoneyLine2Org::IdleDocCurrency()
{
    // Only an idle line rounds its amounts: a line being read needs no currency.
    return IsIdle() ? DocCurrency() : nullptr;
}

TpdMoneyControl *TpdFinMoneyLine2Org::StoredDebt()
{
    // Tested before MoneyControl is called, so a line without a link asks for no reference object.
    // An attached debt object that has no identifier yet also counts as no debt here.
    if (m_moneyControlId.isNull() && !m_moneyControl)
        return nullptr;
    TpdMoneyControl *debt = MoneyControl();
    return debt && debt->HasID() ? debt : nullptr;
}

// Factor from the document's currency to the line's. With a document rate of 90 and a line rate of
// 100 it is 0.9, so 1000 in the document is 900 on the line; under reverse rates the two change
// places and it is 100 / 90. Callers that divide by it must handle 0.
double TpdFinMoneyLine2Org::CrossCourse()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    const TObjectID currency = CurrencyId();
    if (!doc || currency.isNull() || SameLineRef(currency, doc->CurrencyId()))
        return 1;
    double dividend = doc->Course();
    double divisor = m_course;
    if (GetUseReverseCourse())
        std::swap(dividend, divisor);
    return divisor == 0 ? 0 : dividend / divisor;
}

// --- amounts ---

void TpdFinMoneyLine2Org::SetPsumIn(double value)
{
    // An unchanged amount ends here, which also stops the chain of recalculations that follows a
    // real change.
    if (!SetSumInCurrency(m_psumIn, IdleDocCurrency(), value))
        return;
    UpdatePSumOst();
    // While a line is being read, PsumCur comes from its stored value and must not be derived
    // again.
    if (IsIdle())
        RecalcPsumCur();
}

void TpdFinMoneyLine2Org::SetPsumOut(double value)
{
    if (!SetSumInCurrency(m_psumOut, IdleDocCurrency(), value))
        return;
    UpdatePSumOst();
    if (IsIdle())
        RecalcPsumCur();
}

void TpdFinMoneyLine2Org::SetPsumBankPercent(double value)
{
    if (SetSumInCurrency(m_psumBankPercent, IdleDocCurrency(), value))
        UpdatePSumOst();
}

double TpdFinMoneyLine2Org::CalcPSumOst()
{
    if (m_psumIn == 0 && m_psumOut == 0)
        return 0;
    // One side counts, PsumIn if it is not 0, else PsumOut: 1000 less a bank percent of 15 and VAT
    // of 150 leaves 835.
    return RoundLineSum(DocCurrency(), PSumInOut() - m_psumBankPercent - m_psumNds);
}

void TpdFinMoneyLine2Org::RecalcPsumCur()
{
    // PsumCur writes the document-side sums back itself.
    if (m_writingPsumCur)
        return;
    SetPsumCur(CrossCourse() * (m_psumIn + m_psumOut));
    // SetPsumCur returns early when its value is unchanged or the line has no debt, so the
    // national sum is refreshed here as well.
    RecalcNde(true);
}

void TpdFinMoneyLine2Org::SetCourse(double value)
{
    // A rate of 0 is stored but recalculates nothing, since no amount can be converted with it.
    if (!SetFloatValue(m_course, value) || !IsIdle() || value == 0)
        return;
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // In the same currency the cross rate is 1 whatever the rate, so PsumCur stays and just the
    // national sum follows.
    if (doc && !SameLineRef(CurrencyId(), doc->CurrencyId())) {
        TpdMoneyControl *debt = StoredDebt();
        // The debt decides which side holds the amount; without a debt the document's direction
        // does, where 2 means PsumOut.
        const bool credit = debt ? debt->IsCredit() : doc->GetDirection() == 2;
        SetPsumCur(credit ? CrossCourse() * std::fabs(m_psumOut) : std::fabs(m_psumIn) * CrossCourse());
    }
    RecalcNde(true);
}

void TpdFinMoneyLine2Org::SetPsumCur(double value)
{
    if (!IsIdle()) {
        SetFloatValue(m_psumCur, value);
        return;
    }
    TpdMoneyControl *debt = StoredDebt();
    // The debt's currency takes precedence for rounding. The comparison is made after rounding, so
    // a change too small to survive it ends here.
    if (!SetFloatValue(m_psumCur, RoundLineSum(debt ? debt->Currency() : LineCurrency(), value)))
        return;
    // The guard holds the flag through each return below. MakePrePay writes the document-side
    // sums, whose setters lead to RecalcPsumCur; with the flag set it returns and does not come
    // back here.
    TFlagGuard writing(m_writingPsumCur);
    if (!debt) {
        // A line of a document not yet stored cannot be saved with a record.
        TpdFinMoneyDoc2 *doc = MoneyDoc();
        if (m_psumCur == 0 || !IsDistributionLine() || !doc || !doc->HasID()) {
            // A debt object never stored is let go.
            if (m_moneyControl && !m_moneyControl->HasID())
                SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, TObjectID());
            return;
        }
        MakePrePay();
        // MakePrePay has replaced the link, so the debt is read again; without one there is
        // nothing more to do.
        debt = StoredDebt();
        if (!debt)
            return;
    }
    if (m_psumCur == 0 && IsDistributionLine())
        TakeBackPrePay();
    // TakeBackPrePay may have dropped the debt, so the earlier pointer must not be used; without a
    // debt the line's own currency does the rounding.
    debt = StoredDebt();
    SetFloatValue(m_psumCur, RoundLineSum(debt ? debt->Currency() : LineCurrency(), m_psumCur));
    RecalcNde(true);
}

// Saves the line, creates a debt record from the document's data, links it and saves the line
// again. It runs inside SetPsumCur and relies on the flag set there. The caller has checked that
// the document is stored, which the record needs because it keeps the document's identifier.
void TpdFinMoneyLine2Org::MakePrePay()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    SetIsPrePay(true);
    Save();
    TFWPtr<TpdMoneyControl> record = MakeOwned(TFWObject::Create<TpdMoneyControl>(GetSession()));
    record->SetOrgSobstvID(doc->OrgSobstvID());
    record->SetFlowProcessInId(doc->FlowProcessInID());
    record->SetOrgID(doc->OrgId());
    record->SetX(doc->X());
    record->SetTypeOpl(doc->TypeOpl());
    record->SetDatInvoice(doc->DatWire());
    record->SetNumDoc(doc->NumStr());
    record->SetCurrencyId(CurrencyId());
    record->SetCourse(doc->Course());
    record->SetPsumAccount(0);
    record->SetContractId(ContractId());
    record->SetArticleID(FinArticleID());
    record->SetTypeDKFull(doc->GetDirection() == 2 ? 2 : 1);
    record->SetParentID(doc->DocIDPay());
    // Table name and document identifier together mark the record as made by this kind of line:
    // the name is that of the lines' table, the identifier that of the document. Delete checks
    // both before it removes a record, and TakeBackPrePay checks the identifier.
    record->SetTableName(GetDMObject()->TableName().toUpper());
    record->SetIdDoc(doc->GetID());
    // Must come before the link is set, which needs the identifier of the stored record.
    record->Save();
    // Stored as it is: choosing a debt would refill the amount.
    SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, record->GetID());
    if (doc->GetDirection() == 2)
        SetPsumOut(m_psumCur);
    else
        SetPsumIn(m_psumCur);
    Save();
    SetPsumMoneyControlIn(0);
    Save();
}

// Order matters: the line first lets go of the record and is saved, then the record is read
// afresh, so that its rest no longer includes this line's link. Only then can the rest show
// whether anything else uses it. If the record has to stay, the link is put back and saved.
void TpdFinMoneyLine2Org::TakeBackPrePay()
{
    TpdMoneyControl *debt = StoredDebt();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    // Only the record made for this line's document is ours to remove: a
    // debt the line merely paid stays whatever its rest.
    if (!debt || !doc || !m_isPrePay || !SameLineRef(debt->IdDoc(), doc->GetID()) || !debt->IdAccount().isNull())
        return;
    const TObjectID debtId = debt->GetID();
    debt->Save();
    SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, TObjectID());
    Save();
    TFWPtr<TpdMoneyControl> record = FreshLineDebt(GetSession(), debtId);
    const auto restore = [&] {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, debtId);
        Save();
    };
    if (!record)
        return;
    // Compares to five decimals, so remainders of floating-point arithmetic count as 0: 0.000004
    // gives 0, while 0.00001 gives 1 and keeps the record.
    if (std::round(record->PsumOst() * 1e5) != 0) {
        // Other payments still hold the record.
        restore();
        return;
    }
    if (!record->DeleteWithContract(ContractId().isNull() ? nullptr : Contract())) {
        // The link is restored before the exception leaves, so the stored line still points to its
        // debt.
        restore();
        throw Exception(QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    }
    // Cleared only after the record is deleted; a line whose link was restored remains a
    // prepayment.
    SetIsPrePay(false);
    Save();
}

// --- choosing a debt ---

void TpdFinMoneyLine2Org::SetMoneyControlId(TObjectID value)
{
    // A line being read stops after taking the link, so its stored amount, rate and date are not
    // replaced by the debt's current ones.
    if (!SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value) || !IsIdle())
        return;
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdMoneyControl *debt = StoredDebt();
    SetMoneyControlDat(debt ? debt->DatInvoice() : TDateTime());
    SetPsumMoneyControlIn(debt ? debt->PsumOst() : 0);
    // The debt's currency as it is: a change of currency of a paid debt is
    // another matter (SetCurrencyId).
    const TObjectID currency = debt ? debt->CurrencyId() : (doc ? doc->CurrencyId() : TObjectID());
    SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, currency);
    if (debt && !value.isNull())
        SetContractId(debt->ContractId());
    // Written directly, not through SetDat, which would set the document's rate and recalculate
    // the amounts.
    if (debt)
        SetDateTimeValue(m_dat, debt->DatInvoice());
    // Also written directly, to avoid recalculating the old amount. It has to precede
    // FillSumFromMoneyControl, which converts the debt's rest at this rate and takes a rate of 0
    // as nothing to pay.
    if (doc && !currency.isNull())
        SetFloatValue(m_course, LineCurrency()->GetCourse(LineRateKind, doc->Dat()));
    // Text already entered on the line is kept.
    if (debt && m_info.isEmpty())
        SetInfo(debt->Info());
    FillSumFromMoneyControl();
}

double TpdFinMoneyLine2Org::MoneyControlSum()
{
    if (!IsIdle())
        return 0;
    TpdMoneyControl *debt = StoredDebt();
    if (!debt || debt->CurrencyId().isNull())
        return 0;
    return debt->Currency()->RoundSum(debt->PsumOst());
}

void TpdFinMoneyLine2Org::FillSumFromMoneyControl()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TpdMoneyControl *debt = StoredDebt();
    if (!doc || !debt)
        return;
    // The side to be filled is cleared first, so the line's earlier amount there does not reduce
    // what the document has left. If no amount results below, that side stays at 0.
    const bool debit = debt->IsDebet();
    if (debit)
        SetPsumIn(0);
    else
        SetPsumOut(0);
    double open = 0;
    if (m_course != 0) {
        open = std::fabs(MoneyControlSum());
        if (!SameLineRef(CurrencyId(), doc->CurrencyId())) {
            const double cross = CrossCourse();
            // CrossCourse leads from document to line currency, so the way back divides: a rest of
            // 900 at 0.9 is 1000 in the document.
            open = cross == 0 ? 0 : RoundLineSum(DocCurrency(), open / cross);
        }
    }
    double amount = open;
    // In these two cases the debt's open amount is taken without a cap: the mode asks for the full
    // debt, or an outgoing document has no sum yet to limit it.
    const bool whole = doc->LinesMode() == MoneyLinesMode::FullDebt || (doc->GetDirection() == 2 && doc->Psum() == 0);
    if (!whole) {
        double given = 0;
        bool listed = false;
        for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
            given += line->PsumIn() + line->PsumOut();
            listed = listed || line == this;
        }
        // A new line may not be in the document's list yet; its own remaining amounts are then
        // added, and a listed line is not counted twice.
        if (!listed)
            given += m_psumIn + m_psumOut;
        // An over-allocated document gives a debt nothing, never a negative sum.
        amount = std::max(0.0, std::min(open, doc->Psum() - given));
    }
    if (amount == 0)
        return;
    if (debit)
        SetPsumIn(amount);
    else
        SetPsumOut(amount);
}

// --- other setters ---

void TpdFinMoneyLine2Org::SetCurrencyId(TObjectID value)
{
    // Kept for putting the currency back if other lines turn out to pay the same debt.
    const TObjectID old = CurrencyId();
    if (!SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) || !IsIdle())
        return;
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    const double docCourse = doc ? doc->Course() : 1;
    TpdMoneyControl *debt = StoredDebt();
    if (!debt) {
        SetCourse(docCourse);
        return;
    }
    TFWPtr<TpdFinMoneyLine2OrgList> others(
        TpdFinMoneyLine2OrgList::CreateByMoneyControl(GetSession(), GetID(), debt->GetID()));
    if (others->GetCount() > 0) {
        // Other documents pay the debt in its currency: the line keeps it.
        SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, old);
        return;
    }
    SetCourse(docCourse);
    debt->SetCurrencyId(value);
    // The debt is stored at once, so its new currency stays even if the line itself is not saved
    // afterwards.
    debt->Save();
}

void TpdFinMoneyLine2Org::SetDat(TDateTime value)
{
    if (SetDateTimeValue(m_dat, value) && IsIdle()) {
        // Changing the date replaces a rate entered by hand with the document's.
        if (TpdFinMoneyDoc2 *doc = MoneyDoc())
            SetCourse(doc->Course());
    }
}

void TpdFinMoneyLine2Org::SetOrgId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) && IsIdle())
        SetContractId(TObjectID());
}

void TpdFinMoneyLine2Org::SetContractId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value) || !IsIdle())
        return;
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    TObjectID article;
    if (!value.isNull())
        article = Contract()->FinArticleID();
    if (article.isNull() && doc)
        article = doc->FinArticleID();
    // Runs with a null article too, so a contract and document without one clear the line's
    // article.
    SetFinArticleID(article);
}

QString TpdFinMoneyLine2Org::ContractName()
{
    return ContractId().isNull() ? QString() : Contract()->GetContractNumberPath();
}

void TpdFinMoneyLine2Org::SetContractName(const QString &value)
{
    // The setter serves only to clear: other text is ignored, and a line linked to a debt keeps
    // its contract.
    if (value.isEmpty() && StoredMoneyControlId().isNull())
        SetContractId(TObjectID());
}

QString TpdFinMoneyLine2Org::EnclosureName()
{
    if (ContractId().isNull() || Contract()->ParentId().isNull())
        return QString();
    return Contract()->EnclosureOnlyInfo();
}

void TpdFinMoneyLine2Org::SetEnclosureName(const QString &value)
{
    // Clearing the enclosure removes the whole contract reference, and does so just when the
    // contract has a parent, that is, when an enclosure is shown.
    if (value.isEmpty() && StoredMoneyControlId().isNull() && !ContractId().isNull() &&
        !Contract()->ParentId().isNull())
        SetContractId(TObjectID());
}

QString TpdFinMoneyLine2Org::FinArticleShortName()
{
    return FinArticleID().isNull() ? QString() : FinArticle()->ShortName();
}

void TpdFinMoneyLine2Org::SetFinArticleShortName(const QString &value)
{
    if (value == FinArticleShortName())
        return;
    if (value.isEmpty()) {
        SetFinArticleID(TObjectID());
        return;
    }
    TFWPtr<TpdArticle> article(TFWObject::Create<TpdArticle>(GetSession()));
    // A code that is not found leaves the present article in place.
    if (article->LoadByKod(value))
        SetFinArticleID(article->GetID());
}

// --- a new line, articles, deletion ---

void TpdFinMoneyLine2Org::InitNew()
{
    TpdFlowLineCur::InitNew();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    // Currency, rate and date are written past their own setters, so the new line does not start
    // recalculating before it has an amount.
    SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, doc->CurrencyId());
    SetFloatValue(m_course, doc->Course());
    SetDateTimeValue(m_dat, doc->Dat());
    // In a distributing document the amount comes later, from the chosen debt or from entry;
    // otherwise the line takes the document's rest at once.
    if (doc->Distributes())
        return;
    SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, TObjectID());
    const double rest = doc->CalcPSumOst();
    if (doc->GetDirection() == 2)
        SetPsumOut(rest);
    else
        SetPsumIn(rest);
    FillArticleFromDoc();
}

void TpdFinMoneyLine2Org::FillArticleFromDoc()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (!doc)
        return;
    if (!doc->FinArticleID().isNull()) {
        SetFinArticleID(doc->FinArticleID());
        return;
    }
    const TObjectID docId = GetDocId();
    if (docId.isNull())
        return;
    TFWPtr<TpdFlowLineDatNumList> lines(
        TpdFlowLineDatNumList::CreateByDoc(GetSession(), TpdFinMoneyLine2Org::Class(), docId));
    auto *current = dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetCurrent());
    // The list's current line may be this one, which has nothing to offer itself; the loop then
    // takes the first other line.
    if (current && SameLineRef(current->GetID(), GetID()))
        current = nullptr;
    for (int i = 0; !current && i < lines->GetCount(); ++i) {
        auto *line = dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
        if (line && !SameLineRef(line->GetID(), GetID()))
            current = line;
    }
    if (!current)
        return;
    SetFinArticleID(current->FinArticleID());
    SetFinBalanceID(current->FinBalanceID());
}

void TpdFinMoneyLine2Org::Delete()
{
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    if (IsDistributionLine()) {
        if (TpdMoneyControl *debt = StoredDebt()) {
            // Noted before the link is cleared, because the record is looked up by it afterwards.
            const TObjectID debtId = debt->GetID();
            // Only the prepayment record made for this line's document goes
            // with the line; an invoice's record stays whatever the schema
            // would allow.
            const bool ownPrePay = m_isPrePay && doc && SameLineRef(debt->IdDoc(), doc->GetID()) &&
                                   debt->IdAccount().isNull() &&
                                   debt->TableName().compare(GetDMObject()->TableName(), Qt::CaseInsensitive) == 0;
            SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, TObjectID());
            if (HasID()) {
                // The line is stored without its link before the record is deleted, so no stored
                // reference from this line points to it.
                Save();
                if (ownPrePay) {
                    if (TFWPtr<TpdMoneyControl> record = FreshLineDebt(GetSession(), debtId))
                        record->DeleteWithContract(ContractId().isNull() ? nullptr : Contract());
                }
            }
        }
    }
    // Done after the link is gone, so clearing the amount does not reach the debt that a
    // distributing line has just released.
    if (doc && doc->GetDirection() == 2)
        SetPsumOut(0);
    else
        SetPsumIn(0);
    TpdFlowLineCur::Delete();
}

QString TpdFinMoneyLine2Org::MoneyControlInfo()
{
    TpdMoneyControl *debt = StoredDebt();
    if (m_moneyControlDat.isEmpty() && debt)
        m_moneyControlDat = debt->DatInvoice();
    TpdFinMoneyDoc2 *doc = MoneyDoc();
    const QString number = debt ? debt->NumDoc() : QString();
    // In full-debt mode the bare number is shown, or the line's own text when there is none; in
    // the other modes the process name, set between spaces, precedes the number.
    if (doc && doc->LinesMode() == MoneyLinesMode::FullDebt)
        return number.isEmpty() ? m_info : number;
    QString text;
    if (debt && !debt->FlowProcessInId().isNull())
        text = QLatin1Char(' ') + debt->FlowProcessIn()->Name() + QLatin1Char(' ');
    return text + number;
}

// --- the list ---

TpdFinMoneyLine2OrgList *TpdFinMoneyLine2OrgList::CreateByMoneyControl(TFWObject *owner, TObjectID lineId,
                                                                       TObjectID moneyControlId)
{
    return ListBySQLFile<TpdFinMoneyLine2OrgList>(
        owner, TpdFinMoneyLine2Org::Class(), QStringLiteral("CreateByMoneyControl"),
        {{QStringLiteral("ID"), lineId.toDouble()}, {QStringLiteral("MoneyControlId"), moneyControlId.toDouble()}},
        true);
}

double TpdFinMoneyLine2OrgList::SumPsumCurExceptFirst()
{
    double sum = 0;
    // Starts at 1: the first line stands for the debt itself, as in LineType, and the later ones
    // for its payments. A list of one line or none gives 0.
    for (int i = 1; i < GetCount(); ++i)
        sum += GetItem(i)->PsumCur();
    return sum;
}

double TpdFinMoneyLine2OrgList::SumPsumInOut()
{
    double sum = 0;
    // Adds both sides without a sign, so incoming and outgoing amounts do not cancel out: 100 in
    // and 40 out give 140.
    for (int i = 0; i < GetCount(); ++i)
        sum += GetItem(i)->PsumIn() + GetItem(i)->PsumOut();
    return sum;
}
