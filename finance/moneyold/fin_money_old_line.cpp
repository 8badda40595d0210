/*
 * Carries the arithmetic of a contract line in a money document and its tie to a debt record.
 * While the line is idle its setters cascade: a new organisation drops the contract, a new
 * contract brings its finance article and currency, a new currency or date brings a course, and a
 * new course recalculates the currency sum and its VAT. Outside that state these setters just
 * store what they get. Classes that keep a debt record add the link to it, and the bank ones can
 * also create the record from the line.
 */
#include "fw_errors.h"
#include "fw_ptr.h"
#include "moneyold/fin_money_old.h"
#include "shell_session.h"

#include <cmath>

namespace {

// Sums and courses are compared at six decimals, so 1.0000004 and 1 count as equal and
// floating-point noise does not start a recalculation.
double Round6(double value)
{
    return std::round(value * 1e6) / 1e6;
}

QString DateTimeText(TDateTime value)
{
    return value.toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

// --- TpdFinMoneyDocContract ---

double TpdFinMoneyDocContract::RoundLine(double value)
{
    // Without a currency there is no rounding rule to apply, so the value passes through
    // unrounded.
    return CurrencyID().isNull() ? value : Currency()->RoundSum(value);
}

// Prefers the document that owns the line's list, so edits not yet saved there are seen. A line
// outside such a list loads its document by identifier, and the result is null when it has none.
TpdFinMoneyDoc *TpdFinMoneyDocContract::MoneyDocAs(const TPDClass &docClass)
{
    if (auto *list = dynamic_cast<TpdFinMoneyDocContractList *>(Parent())) {
        if (auto *doc = dynamic_cast<TpdFinMoneyDoc *>(list->Parent()))
            return doc;
    }
    if (m_moneyDocId.isNull())
        return nullptr;
    // The loaded document is kept between calls and replaced once m_moneyDocId names another one.
    if (!m_loadedDoc || m_loadedDoc->GetID() != m_moneyDocId) {
        if (m_loadedDoc)
            m_loadedDoc->Free();
        m_loadedDoc = static_cast<TpdFinMoneyDoc *>(docClass.CreateById(this, m_moneyDocId));
    }
    return m_loadedDoc;
}

TpdFinMoneyDoc *TpdFinMoneyDocContract::GetMoneyDoc()
{
    return MoneyDocAs(TpdFinMoneyDoc::Class());
}

// Throws unless a derived class overrides it, so callers test HasMoneyControl() first, as
// SetContractId and CanChangeLine do.
TObjectID TpdFinMoneyDocContract::GetMoneyControlIDValue()
{
    throw Exception(QStringLiteral("The function GetMoneyControlIDValue must be defined"));
}

TpdMoneyControl *TpdFinMoneyDocContract::GetMoneyControlValue()
{
    throw Exception(QStringLiteral("The function GetMoneyControlValue must be defined"));
}

void TpdFinMoneyDocContract::FillMoneyControlID(TObjectID)
{
    throw Exception(QStringLiteral("The function FillMoneyControlID must be defined"));
}

// The course counts document currency per unit of the line's currency, since the line divides its
// amount by it. It is 1 when the document or either currency is missing, or when both currencies
// are the same.
double TpdFinMoneyDocContract::CrossRateOn(TDateTime date)
{
    TpdFinMoneyDoc *doc = GetMoneyDoc();
    if (!doc || CurrencyID().isNull() || doc->CurrencyId().isNull())
        return 1;
    if (CurrencyID() == doc->CurrencyId())
        return 1;
    return Currency()->GetCrossCourse(doc->Currency(), MoneyRateKind, date);
}

void TpdFinMoneyDocContract::SetOrgID(TObjectID value)
{
    // A contract belongs to the previous organisation, so a real change of organisation clears it.
    if (SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) && IsIdle())
        SetContractId(TObjectID());
}

void TpdFinMoneyDocContract::SetContractId(TObjectID value)
{
    // Clearing the contract ends here, which leaves the finance article and the currency as they
    // were.
    if (!SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value) || !IsIdle() || value.isNull())
        return;
    TpdContract *contract = Contract();
    if (!contract->FinArticleID().isNull())
        SetFinArticleId(contract->FinArticleID());
    TObjectID currency = contract->CurrencyID();
    // The currency of an existing debt record wins over the contract's, so the line stays in the
    // currency of the debt it settles.
    if (HasMoneyControl() && !GetMoneyControlIDValue().isNull()) {
        TpdMoneyControl *record = GetMoneyControlValue();
        if (record && record->HasID())
            currency = record->CurrencyId();
    }
    // Comes last because a changed currency looks up the course and may recalculate the sums.
    SetCurrencyID(currency);
}

void TpdFinMoneyDocContract::SetContractName(const QString &value)
{
    // Only an empty text has an effect: it clears the contract. Any other text is ignored, as no
    // lookup by name is done.
    if (value.isEmpty())
        SetContractId(TObjectID());
}

void TpdFinMoneyDocContract::SetCurrencyID(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) && IsIdle())
        SetCourse(CrossRateOn(GetMoneyDoc() ? GetMoneyDoc()->Dat() : m_dat));
}

void TpdFinMoneyDocContract::SetDat(TDateTime value)
{
    if (SetDateTimeValue(m_dat, value) && IsIdle())
        SetCourse(CrossRateOn(value));
}

void TpdFinMoneyDocContract::SetCourse(double value)
{
    // A course that differs only past the sixth decimal is dropped, which keeps the currency sum
    // from being recalculated.
    if (IsIdle() && Round6(value) == Round6(m_course))
        return;
    if (!SetFloatValue(m_course, value) || !IsIdle())
        return;
    // The incoming amount is used if it is not 0, otherwise the outgoing one. An amount of 300 at
    // course 4 gives a currency sum of 75; course 0 gives 0 instead of a division by zero.
    const double amount = m_psumIn != 0 ? m_psumIn : m_psumOut;
    SetPSumCur(m_course == 0 ? 0 : amount / m_course);
}

void TpdFinMoneyDocContract::SetAmount(double &field, double value)
{
    if (!SetFloatValue(field, value) || !IsIdle())
        return;
    if (m_rateNds + 100 != 0)
        SetPSumNDS(RoundLine(m_rateNds * m_psumCur / (100 + m_rateNds)));
    // Written directly, because SetPSumCur would run UpdateVatFromCur and overwrite the VAT set
    // just above.
    SetFloatValue(m_psumCur, m_course == 0 ? 0 : value / m_course);
}

// Here VAT is added on top of the currency sum: 200 at a rate of 20 gives 40.
void TpdFinMoneyDocContract::UpdateVatFromCur()
{
    SetPSumNDS(RoundLine(m_psumCur * m_rateNds / 100));
}

void TpdFinMoneyDocContract::SetPSumCur(double value)
{
    if (IsIdle() && Round6(value) == Round6(m_psumCur))
        return;
    // Outside the idle state the sum is stored unrounded and the VAT is left alone.
    if (!IsIdle()) {
        SetFloatValue(m_psumCur, value);
        return;
    }
    SetFloatValue(m_psumCur, RoundLine(value));
    UpdateVatFromCur();
}

void TpdFinMoneyDocContract::SetRateNDS(double value)
{
    if (SetFloatValue(m_rateNds, value) && IsIdle())
        UpdateVatFromCur();
}

QString TpdFinMoneyDocContract::ContractName()
{
    if (ContractId().isNull())
        return QString();
    TpdContract *contract = Contract();
    // A contract numbered 0 is treated as having no name, and so is an appendix whose parent is
    // numbered 0 or absent.
    if (contract->Num() == 0)
        return QString();
    const QString own = QString::number(contract->Num()) + QStringLiteral(" от ") + DateTimeText(contract->Dat());
    // An appendix is a leaf under a contract; a contract is a root, with
    // appendices (a group) or without.
    if (contract->TypeZap() == 0 && !contract->ParentId().isNull()) {
        TpdContract *parent = contract->ParentContract();
        if (!parent || parent->Num() == 0)
            return QString();
        return QStringLiteral("Прил. № ") + own + QStringLiteral(" Дог. № ") + QString::number(parent->Num()) +
               QStringLiteral(" от ") + DateTimeText(parent->Dat());
    }
    return QStringLiteral("Дог. № ") + own;
}

QString TpdFinMoneyDocContract::OrgName()
{
    return OrgID().isNull() ? QString() : Org()->Name();
}

QString TpdFinMoneyDocContract::CurrencyKod()
{
    return CurrencyID().isNull() ? QString() : Currency()->Kod();
}

QString TpdFinMoneyDocContract::FinArticleShortName()
{
    return FinArticleId().isNull() ? QString() : FinArticle()->Kod();
}

TObjectID TpdFinMoneyDocContract::DocOrgID()
{
    TpdFinMoneyDoc *doc = GetMoneyDoc();
    return doc ? doc->OrgId() : TObjectID();
}

QString TpdFinMoneyDocContract::MoneyDocInfo()
{
    TpdFinMoneyDoc *doc = GetMoneyDoc();
    if (!doc)
        return QString();
    return QString::number(doc->Num()) + QStringLiteral(" от ") +
           doc->Dat().toQDateTime().toString(QStringLiteral("dd.MM.yyyy"));
}

// Restates the line in the document's reporting terms through both courses: 50 at line course 2
// with document course 4 gives 25, rounded by the document's currency if it has one. A document
// course of 0 gives 0.
double TpdFinMoneyDocContract::PSumCurReport()
{
    TpdFinMoneyDoc *doc = GetMoneyDoc();
    if (!doc || doc->Course() == 0)
        return 0;
    const double value = m_course * m_psumCur / doc->Course();
    return doc->CurrencyId().isNull() ? value : doc->Currency()->RoundSum(value);
}

double TpdFinMoneyDocContract::PSumInCurRep()
{
    double rate = m_course;
    // A line without a course falls back to its currency's rate on the line's own date; if that is
    // 0 too, the result is 0.
    if (rate == 0 && !CurrencyID().isNull())
        rate = Currency()->GetCourse(MoneyRateKind, m_dat);
    return rate == 0 ? 0 : m_psumCur / rate;
}

// A line with a debt record is locked when the record's contract has TypeOpl 1 or the record has a
// parent. Without a stored record the line stays editable.
bool TpdFinMoneyDocContract::CanChangeLine()
{
    if (!HasMoneyControl() || GetMoneyControlIDValue().isNull())
        return true;
    TpdMoneyControl *record = GetMoneyControlValue();
    if (!record || !record->HasID())
        return true;
    if (!record->ContractId().isNull()) {
        auto *contract = dynamic_cast<TpdContract *>(record->Contract());
        if (contract && contract->TypeOpl() == 1)
            return false;
    }
    return record->ParentID().isNull();
}

void TpdFinMoneyDocContract::Save()
{
    // The document's identifier, organisation and wire date are copied in before saving, so the
    // row agrees with its document. These go through the cascading setters: on an idle line a
    // different organisation clears the contract, and a different date looks up the course again.
    if (TpdFinMoneyDoc *doc = GetMoneyDoc()) {
        if (doc->HasID())
            SetMoneyDocId(doc->GetID());
        SetOrgID(doc->OrgId());
        SetDat(doc->DatWire());
    }
    TPDObject::Save();
}

// --- totals ---

namespace {

template<class F>
double SumLines(TpdFinMoneyDocContractList *lines, F &&value)
{
    // Plain addition without rounding or conversion, so lines in different currencies are added as
    // bare numbers. An empty list gives 0.
    double sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += value(lines->Item(i));
    return sum;
}

} // namespace

double SumContractLinesPSumCur(TpdFinMoneyDocContractList *lines)
{
    return SumLines(lines, [](TpdFinMoneyDocContract *line) { return line->PSumCur(); });
}

double SumContractLinesPsumIn(TpdFinMoneyDocContractList *lines)
{
    return SumLines(lines, [](TpdFinMoneyDocContract *line) { return line->PsumIn(); });
}

double SumContractLinesPSumNDS(TpdFinMoneyDocContractList *lines)
{
    return SumLines(lines, [](TpdFinMoneyDocContract *line) { return line->PSumNDS(); });
}

double SumContractLinesPsumOut(TpdFinMoneyDocContractList *lines)
{
    return SumLines(lines, [](TpdFinMoneyDocContract *line) { return line->PsumOut(); });
}

// Both bounds are inclusive, and a bound that is not above 0 is open.
bool IsDateInWorkPeriod(TDateTime date)
{
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    if (begin.value() > 0 && begin > date)
        return false;
    return !(end.value() > 0 && end < date);
}

// --- lines that keep a debt record ---

TpdMoneyControl *TpdBankSrcContract::GetMoneyControlValue()
{
    return MoneyControlId().isNull() ? nullptr : MoneyControl();
}

// On an idle line the contract and the open rest are taken over at the moment of choice. Later
// changes to the record do not update them, and clearing the reference does not reset them.
void TpdBankSrcContract::SetMoneyControlId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value) || !IsIdle() ||
        value.isNull())
        return;
    TpdMoneyControl *record = MoneyControl();
    if (!record->HasID())
        return;
    StoreContractId(record->ContractId());
    SetPsumMoneyControlIn(record->PsumOst());
}

// The debt's open rest converted by the line's course; 0 without a record or when the record has
// no currency.
double TpdBankSrcContract::SumSrc()
{
    if (MoneyControlId().isNull())
        return 0;
    TpdMoneyControl *record = MoneyControl();
    if (record->CurrencyId().isNull())
        return 0;
    return RoundLine(record->PsumOst() * Course());
}

void TpdBankSrcContract::CreateMoneyControl()
{
    if (PsumIn() == 0 && PsumOut() == 0)
        throw Exception(QStringLiteral("Не введено суммы"));
    // An existing record is kept, so calling this twice does not create a second debt.
    if (!MoneyControlId().isNull())
        return;
    TpdFinMoneyDoc *doc = GetMoneyDoc();
    if (!doc)
        return;
    TFWPtr<TpdMoneyControl> record = MakeOwned(TFWObject::Create<TpdMoneyControl>(this));
    record->SetFlowProcessInId(doc->FlowProcessInID());
    record->SetDatInvoice(doc->Dat());
    record->SetNumDoc(QString::number(doc->Num()));
    record->SetOrgID(doc->OrgId());
    record->SetCurrencyId(CurrencyID());
    record->SetPsumAccount(0);
    record->SetContractId(ContractId());
    // The incoming side decides: 1 if there is an incoming amount, otherwise 2.
    record->SetTypeDKFull(PsumIn() != 0 ? 1 : 2);
    // The record is saved before the line takes its identifier, and the line is saved before the
    // document.
    record->Save();
    SetMoneyControlId(record->GetID());
    Save();
    doc->Save();
}

QString TpdBankDKContract::BalanceArticleKod()
{
    return BalanceArticleId().isNull() ? QString() : BalanceArticle()->Kod();
}

TpdMoneyControl *TpdKassaDKContract::GetMoneyControlValue()
{
    return MoneyControlId().isNull() ? nullptr : MoneyControl();
}

QString TpdKassaDKContract::BalanceArticleKod()
{
    return BalanceArticleId().isNull() ? QString() : BalanceArticle()->Kod();
}

// An empty code succeeds with a null identifier, which lets callers clear the article. An unknown
// code returns false and leaves id untouched; if several articles match, the first is taken.
bool FindBalanceArticleByKod(TFWObject *owner, const QString &kod, TObjectID &id)
{
    if (kod.isEmpty()) {
        id = TObjectID();
        return true;
    }
    TFWPtr<TpdBalanceArticleList> found(TpdBalanceArticleList::CreateByKod(owner, kod));
    if (found->GetCount() == 0)
        return false;
    id = found->Item(0)->GetID();
    return true;
}

void TpdBankDKContract::SetBalanceArticleKod(const QString &value)
{
    TObjectID id;
    // An unknown code keeps the article chosen before.
    if (FindBalanceArticleByKod(this, value, id))
        SetBalanceArticleId(id);
}

void TpdKassaDKContract::SetBalanceArticleKod(const QString &value)
{
    TObjectID id;
    if (FindBalanceArticleByKod(this, value, id))
        SetBalanceArticleId(id);
}
