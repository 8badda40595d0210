/*
 * Keeps received and issued invoices with their lines: calculation, links to organisations,
 * contracts and articles, mappers, tables and registration. A changed line field recalculates the
 * line, from the price up to the sum with VAT or, for the By classes, from that sum down to the
 * price; RecalcTotals then adds the lines into the header. Closing adds the header's total to the
 * contract and opening takes it off again, so the totals have to be current before either. Many
 * setters have side effects that run just while the object is idle, which keeps reading and
 * copying from setting them off.
 */
#include "invoicestore/fin_account_store.h"

#include "articles/fin_article.h"
#include "contracts/fin_contract.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"
#include "model/flow_process.h"
#include "money/fin_money_control.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "staff/ref_employes.h"

#include <cmath>

namespace {

// The rate kind invoices are converted by.
constexpr int InvoiceRateKind = 2;

} // namespace

// --- classes ---

const TPDClass *TpdFinAccount::LineClass()
{
    // The document's methods cast its lines to TpdFinAccountLine without checking, so an override
    // has to name that class or one derived from it.
    return &TpdFinAccountLine::Class();
}

// Changing a counterparty drops the contract, which was chosen for the former one. Code filling an
// idle invoice therefore has to set the organisations first and the contract after them.
void TpdFinAccount::SetCounterparty(TObjectID &field, TObjectID value)
{
    // SetIDValue stands first so that the id is stored in any state; just the clearing of the
    // contract depends on being idle.
    if (SetIDValue(field, value) && IsIdle())
        SetContractId(TObjectID());
}

// PdrId follows the employee's own record, and a null employee clears it. A different PdrId has to
// be set after the employee, or it is overwritten here.
void TpdFinAccount::SetMolId(TObjectID value)
{
    if (!SetIDValue(m_molId, value) || !IsIdle())
        return;
    SetPdrId(value.isNull() ? TObjectID()
                            : TFWPtr<TpdEmployes>(TPDObject::CreateById<TpdEmployes>(GetSession(), value))->PdrID());
}

QString TpdFinAccount::OrgKod(TObjectID id)
{
    if (id.isNull())
        return QString();
    return TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(GetSession(), id))->Kod();
}

// The setter comes in as a member pointer, so one routine can serve several organisation fields.
// An unknown code throws before the setter runs and the field keeps its former organisation.
void TpdFinAccount::SetOrgByKod(void (TpdFinAccount::*setId)(TObjectID), TObjectID current, const QString &kod)
{
    // An empty code leaves the organisation alone, whereas an empty text in SetOrgByText clears
    // it.
    if (kod.isEmpty() || kod == OrgKod(current))
        return;
    TFWPtr<TpdOrg> org(TpdOrg::CreateByKod(GetSession(), kod));
    if (!org->HasID())
        throw Exception(QStringLiteral("Организация с кодом '") + kod + QStringLiteral("' не найдена!"));
    (this->*setId)(org->GetID());
}

// The text is compared with the organisation's name but looked up as a code: the field shows a
// name and accepts a typed code. Without the early return an untouched name would itself be looked
// up as a code.
void TpdFinAccount::SetOrgByText(void (TpdFinAccount::*setId)(TObjectID), TObjectID current, const QString &text)
{
    if (!IsIdle() || text == OrgName(current))
        return;
    TObjectID id;
    if (!text.isEmpty()) {
        TFWPtr<TpdOrg> org(TFWObject::Create<TpdOrg>(GetSession()));
        org->LoadByKod(text);
        id = org->GetID();
    }
    (this->*setId)(id);
    // Marks the invoice even when the lookup led to the id it already had.
    SetModified(true);
}

namespace {

// The short name of an article; empty for none.
QString ArticleShortName(TDMSession *session, TObjectID id)
{
    if (id.isNull())
        return QString();
    return TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, id))->ShortName();
}

// The article of a short name; none for an empty text or a name no article has.
TObjectID ArticleByShortName(TDMSession *session, const QString &text)
{
    if (text.isEmpty())
        return TObjectID();
    TFWPtr<TpdArticle> article(TFWObject::Create<TpdArticle>(session));
    return article->LoadByShortName(text) ? article->GetID() : TObjectID();
}

} // namespace

QString TpdFinAccount::FinArticleShortName() const
{
    return ArticleShortName(GetSession(), m_finArticleID);
}

// A name that no article has gives a null id, which clears the header's article; SetFinArticleID
// then leaves the articles of the lines as they were.
void TpdFinAccount::SetFinArticleShortName(const QString &value)
{
    if (!IsIdle() || value == FinArticleShortName())
        return;
    SetFinArticleID(ArticleByShortName(GetSession(), value));
    SetModified(true);
}

QString TpdFinAccount::CurrencyKod()
{
    return CurrencyId().isNull() ? QString() : Currency()->Kod();
}

// An empty code clears the currency here, while SetOrgByKod ignores an empty code. The comparison
// with the current code saves a lookup.
void TpdFinAccount::SetCurrencyKod(const QString &value)
{
    if (value.isEmpty()) {
        SetCurrencyId(TObjectID());
        return;
    }
    if (value == CurrencyKod())
        return;
    TFWPtr<TpdCurrency> currency(TFWObject::Create<TpdCurrency>(GetSession()));
    currency->LoadByKod(value);
    SetCurrencyId(currency->GetID());
}

QString TpdFinAccount::FinAccountTypeName()
{
    return FlowProcessInID().isNull() ? QString() : FlowProcessIn()->FlowTypeName();
}

QString TpdFinAccount::OrgName(TObjectID id) const
{
    if (id.isNull())
        return QString();
    return TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(GetSession(), id))->Name();
}

// Picks the other side of the invoice. If GetOrgId gives 1, an invoice from 5 to 1 shows
// organisation 5, and one from 1 to 7 shows organisation 7.
QString TpdFinAccount::GetOrgCommonName() const
{
    return m_orgToId != GetOrgId() ? OrgToName() : OrgFromName();
}

QString TpdFinAccount::GetDisplayText() const
{
    // The number is a double; format 'g' with 15 digits prints 125 without trailing zeros and
    // still keeps 12.5. From sixteen digits on it would switch to exponent form.
    return QStringLiteral("_") + OrgFromName() + QStringLiteral("_") + DateToStr(Dat()) + QStringLiteral("_№") +
           QString::number(Num(), 'g', 15);
}

QString TpdFinAccountSale::GetDisplayText() const
{
    // Names the organisation the invoice goes to, where the received invoice names the one it
    // comes from.
    return QStringLiteral("№") + QString::number(Num(), 'g', 15) + QStringLiteral(" от ") + DateToStr(Dat()) +
           QLatin1Char(' ') + OrgToName();
}

// The money control and the contract come from the proforma by way of the s_proformaLinks hook, so
// this unit needs no knowledge of the proforma class. The organisations have to be set earlier,
// since changing them clears the contract again.
void TpdFinAccountSale::SetProformaId(TObjectID value)
{
    if (!SetIDValue(m_proformaId, value) || !IsIdle())
        return;
    TObjectID moneyControlId;
    TObjectID contractId;
    if (!value.isNull() && s_proformaLinks)
        s_proformaLinks(GetSession(), value, moneyControlId, contractId);
    // Both setters run even when the proforma is null or no hook is installed; the ids are null
    // then, and the links of the former proforma go away.
    SetMoneyControlID(moneyControlId);
    SetContractId(contractId);
}

QString TpdFinAccountSale::ProformaName()
{
    // Without a hook the name is empty, even though the id may be set.
    return m_proformaId.isNull() || !s_proformaName ? QString() : s_proformaName(GetSession(), m_proformaId);
}

// Emptying the text removes the proforma together with its links. Any other text is ignored,
// because a proforma is chosen by its id and not by its name.
void TpdFinAccountSale::SetProformaName(const QString &value)
{
    if (value.isEmpty())
        SetProformaId(TObjectID());
}

QString TpdFinAccountLine::FinArticleName() const
{
    return ArticleShortName(GetSession(), m_finArticleID);
}

void TpdFinAccountLine::SetFinArticleName(const QString &value)
{
    if (value == FinArticleName())
        return;
    SetFinArticleID(ArticleByShortName(GetSession(), value));
    SetModified(true);
}

QString TpdFinAccount::GetDocCaption()
{
    // Shows the registration number NumReg, while GetDisplayText shows Num.
    return QStringLiteral("№ ") + m_numReg + QStringLiteral(" от ") + DateToStr(Dat());
}

// The copy is a new document: it gets its own number and the work date, and gives up money
// control, blank number and wire date, which belong to the source alone.
void TpdFinAccount::CopyFrom(TPDObject *source)
{
    // Has to come first: it brings over the source's fields, and the setters below replace the
    // ones that must not be shared.
    inherited::CopyFrom(source);
    SetNum(GetNextNumber());
    SetMoneyControlID(TObjectID());
    SetBlankNum(QString());
    SetDatWire(TDateTime());
    SetDat(GetDateWork());
    auto *from = dynamic_cast<TpdFinAccount *>(source);
    // A source of another class ends here, with the common fields copied and this invoice's lines
    // untouched.
    if (!from)
        return;
    TpdFlowLineDatNumList *lines = GetLines();
    // Lines that came in earlier would otherwise stay in front of the copied ones and count twice
    // in the totals.
    lines->Clear();
    TpdFlowLineDatNumList *sourceLines = from->GetLines();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinAccountLine *>(lines->Append());
        // The source line's own metaObject is passed, so the properties of a derived line class
        // are copied as well. AssignProperties holds the line in its loading state, which keeps
        // the copied sums from being recalculated one by one.
        line->AssignProperties(sourceLines->Item(i), sourceLines->Item(i)->metaObject());
        // Has to follow the copying, which may bring the source document's id into the line.
        line->SetDocId(GetID());
    }
}

// The rate of the new wire date is taken just while the invoice has no lines; once there are some,
// the rate stays as it is. The date itself is stored in any case.
void TpdFinAccount::SetDatWire(TDateTime value)
{
    if (!SetDateTimeValue(m_datWire, value) || !IsIdle() || GetLines()->GetCount() > 0 || !Currency())
        return;
    SetCourse(Currency()->GetCourse(InvoiceRateKind, value));
}

// Gives the article to the lines as well, replacing what they had, and saves them at once. A
// caller thus writes to the database by setting this property, including other unsaved changes of
// the lines. A null article leaves the lines' articles alone, but the saving still takes place.
void TpdFinAccount::SetFinArticleID(TObjectID value)
{
    if (!SetIDValue(m_finArticleID, value) || !IsIdle())
        return;
    TpdFlowLineDatNumList *lines = GetLines();
    if (!value.isNull())
        for (int i = 0; i < lines->GetCount(); ++i)
            static_cast<TpdFinAccountLine *>(lines->Item(i))->SetFinArticleID(value);
    lines->SaveAll();
}

double TpdFinAccount::PsumWithNds()
{
    // Adding doubles can leave a tail, as 0.1 + 0.2 gives 0.30000000000000004; the currency's
    // rounding removes it. Without a currency the bare sum is returned.
    const double sum = m_psum + m_psumNds;
    return Currency() ? Currency()->RoundSum(sum) : sum;
}

// Replaces the header's sum and VAT with the sums over the lines; with no lines both become 0.
// Nothing is saved here. It has to run after the lines change and before Close, which uses the
// header's values as they stand.
void TpdFinAccount::RecalcTotals()
{
    double psum = 0;
    double psumNds = 0;
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        const auto *line = static_cast<const TpdFinAccountLine *>(lines->Item(i));
        psum += line->Psum();
        psumNds += line->PsumNds();
    }
    SetPsum(psum);
    SetPsumNds(psumNds);
}

// Adds the invoice's total with VAT to the contract's account sum, or takes it off for sign -1,
// and saves the contract. The amount is worked out anew each time, so opening takes off what
// closing added as long as sums, currencies, contract, wire date and rates are the same as then.
void TpdFinAccount::MoveContractSum(int sign)
{
    if (ContractId().isNull())
        return;
    TFWPtr<TpdContract> contract(TPDObject::CreateById<TpdContract>(GetSession(), ContractId()));
    double total = m_psum + m_psumNds;
    // A total in another currency is converted at the rate of the wire date: 1200 at a factor of
    // 0.5 moves the contract by 600. If either currency is missing, the total goes in unconverted.
    if (!contract->CurrencyID().isNull() && !CurrencyId().isNull() && contract->CurrencyID() != CurrencyId())
        total *= contract->Currency()->GetCrossCourse(Currency(), InvoiceRateKind, m_datWire);
    contract->SetPSumAccount(contract->PSumAccount() + sign * total);
    contract->Save();
}

bool TpdFinAccount::Close()
{
    // The contract moves once the process has closed the invoice: a refused
    // close has then not touched it, whatever the procedures committed.
    TSaveScope scope(GetSession());
    // A refused close leaves the scope without Done, as an exception would; Done is reached after
    // both the process and the contract have gone through.
    if (!inherited::Close())
        return false;
    MoveContractSum(1);
    scope.Done();
    return true;
}

void TpdFinAccount::Open()
{
    TSaveScope scope(GetSession());
    inherited::Open();
    // Follows the opening itself, so an exception there leaves the contract untouched.
    MoveContractSum(-1);
    scope.Done();
}

// Prepares a payment document from the invoice: the sum without VAT, the currency, the
// registration number and date, and the parent of the contract, which stays null when the invoice
// has no contract.
TPutDoc *TpdFinAccount::CreatePutDoc()
{
    TObjectID contractParent;
    if (!ContractId().isNull())
        contractParent =
            TFWPtr<TpdContract>(TPDObject::CreateById<TpdContract>(GetSession(), ContractId()))->ParentId();
    TPutDoc *put = TPutDoc::Create(GetSession(), m_psum, GetID(), CurrencyId(), m_numReg, Dat(), contractParent,
                                   GetOrgFilter(), FlowProcessInID());
    put->SetMoneyControlId(m_moneyControlID);
    // Has to stay last, after the setter above it, so that the prepared document counts as
    // unchanged until someone edits it.
    put->SetModified(false);
    return put;
}

const TPDClass *TpdFinAccountBy::LineClass()
{
    // The choice of line is what turns the calculation round: these lines start from the sum with
    // VAT.
    return &TpdFinAccountByLine::Class();
}

double TpdFinAccountLine::RoundKop(double value)
{
    // Adds half a step and cuts off the rest: 10.567 becomes 1056.7, then 1057.2, then 1057 and so
    // 10.57. The step is 0.01 whatever the currency; RoundSums applies the currency's own rounding
    // later.
    return std::trunc(value / 0.01 + 0.5) * 0.01;
}

// Copying sets the properties one after another, and an idle line would recalculate from a
// half-copied state at each of them. The loading state prevents that. Its former value is put
// back, not simply false, so that a copy made during loading leaves the line loading.
void TpdFinAccountLine::AssignProperties(const TPDObject *source, const QMetaObject *typeInfo)
{
    const bool loading = Loading();
    SetLoading(true);
    try {
        inherited::AssignProperties(source, typeInfo);
    } catch (...) {
        // The state has to be restored on failure too, or the line would take later edits for
        // loading and stop recalculating.
        SetLoading(loading);
        throw;
    }
    SetLoading(loading);
}

// Rounds the line's amounts and prices by the document's currency; a line without a document or
// currency keeps its unrounded values. Both callers hold m_recalculating meanwhile, so the setters
// used here start no new calculation. Sums and price are rounded separately: with two decimals, 3
// pieces at 0.333 give a sum of 1.00 and a price of 0.33, so count times price need not equal the
// sum.
void TpdFinAccountLine::RoundSums()
{
    auto *doc = dynamic_cast<TpdFlowDocCur *>(OwningDoc());
    TpdCurrency *currency = doc ? doc->Currency() : nullptr;
    if (!currency)
        return;
    // The first entry spells out std::pair and thereby fixes the element type for the braced ones
    // after it. A further amount has to be a double getter with a matching setter.
    for (auto [get, set] : {std::pair{&TpdFinAccountLine::Psum, &TpdFinAccountLine::SetPsum},
                            {&TpdFinAccountLine::PsumNds, &TpdFinAccountLine::SetPsumNds},
                            {&TpdFinAccountLine::PSumUch, &TpdFinAccountLine::SetPSumUch},
                            {&TpdFinAccountLine::PsumNde, &TpdFinAccountLine::SetPsumNde},
                            {&TpdFinAccountLine::PsumNdsNde, &TpdFinAccountLine::SetPsumNdsNde},
                            {&TpdFinAccountLine::PriceInNDE, &TpdFinAccountLine::SetPriceInNDE},
                            {&TpdFinAccountLine::PriceInCur, &TpdFinAccountLine::SetPriceInCur},
                            {&TpdFinAccountLine::SumWithNDSInCur, &TpdFinAccountLine::SetSumWithNDSInCur}})
        (this->*set)(currency->RoundSum((this->*get)()));
}

// Works upwards from the price: 3 pieces at 100 with 20 percent VAT give a sum of 300, VAT of 60
// and 360 in all. The field tells which value was changed and so which others have to follow.
void TpdFinAccountLine::RecalcOnChange(int field)
{
    // The price is tried again for as long as it is 0, so count and sum may be read in either
    // order: with count 3 present, the arrival of 300 gives 100. A zero count is skipped, as it
    // would divide by zero.
    if (!IsIdle()) {
        // A line being read gets back the fields the table does not keep.
        if (m_priceInCur == 0 && m_kol != 0)
            SetPriceInCur(RoundKop(m_psum / m_kol));
        // Worked out again as fields arrive: with 300 read it is 300, and once the VAT of 60 is
        // there it becomes 360.
        if (m_psum != 0)
            SetSumWithNDSInCur(m_psum + m_psumNds);
        return;
    }
    // The setters below report their own changes back to this method. Without the flag, VAT and
    // sum with VAT would keep recalculating each other.
    if (m_recalculating)
        return;
    TFlagGuard guard(m_recalculating);
    switch (field) {
    case sfKol:
    case sfPriceInCur:
        SetPsum(m_kol * m_priceInCur);
        SetPsumNds(m_rateNds * m_psum / 100);
        SetSumWithNDSInCur(m_psum + m_psumNds);
        break;
    // A new rate leaves count, price and sum alone; VAT and the sum with VAT follow.
    case sfRateNds:
        SetPsumNds(m_psum * m_rateNds / 100);
        SetSumWithNDSInCur(m_psum + m_psumNds);
        break;
    case sfPsumNds: SetSumWithNDSInCur(m_psum + m_psumNds); break;
    // An entered sum with VAT changes the VAT and not the price: 370 over a sum of 300 makes the
    // VAT 70, and the rate stays as it was.
    case sfSumWithNDSInCur: SetPsumNds(m_sumWithNds - m_psum); break;
    default: break;
    }
    // Comes after the switch so that the steps there work with unrounded values, and still under
    // the flag, since it sets the fields once more.
    RoundSums();
    SetModified(true);
}

// Works downwards: 120 with VAT at 20 percent gives VAT of 20, a sum of 100 and, for 4 pieces, a
// price of 25. The sum with VAT is the fixed point here; no case in the switch changes it.
void TpdFinAccountByLine::RecalcOnChange(int field)
{
    // Takes the VAT contained in a sum: 120 at 20 percent is 120 - 120 * 100 / 120 = 20. A rate of
    // 0 gives 0.
    const auto vatOf = [this](double sum) { return RoundKop(sum - sum * 100 / (RateNds() + 100)); };
    // A line being read gets its sum with VAT and its price from the stored sum, VAT and count,
    // anew with each report, so the last field to arrive settles them.
    if (!IsIdle()) {
        SetSumWithNDSInCur(Psum() + PsumNds());
        if (Kol() != 0)
            SetPriceInCur(RoundKop(Psum() / Kol()));
        return;
    }
    if (m_recalculating)
        return;
    TFlagGuard guard(m_recalculating);
    // Each case goes on into the next, as the sum with VAT works down to the price.
    switch (field) {
    // On a fresh line, with neither sum nor count, the count becomes 1 so that a price can be
    // derived; otherwise the count stays as entered.
    case sfSumWithNDSInCur:
        if (Psum() == 0 && Kol() == 0)
            SetKol(1);
        [[fallthrough]];
    // A changed rate enters here: the sum with VAT stays, and VAT, sum and price are worked out
    // again from it.
    case sfRateNds: SetPsumNds(vatOf(SumWithNDSInCur())); [[fallthrough]];
    // An entered VAT is kept as it is and just taken off the sum with VAT.
    case sfPsumNds: SetPsum(SumWithNDSInCur() - PsumNds()); [[fallthrough]];
    // A changed count affects the price alone: a sum of 100 for 4 pieces instead of 1 lowers it
    // from 100 to 25.
    case sfKol:
        if (Kol() != 0)
            SetPriceInCur(RoundKop(Psum() / Kol()));
        break;
    case sfPsum:
        if (Kol() != 0)
            SetPriceInCur(RoundKop(Psum() / Kol()));
        if (Psum() != 0)
            SetPsumNds(vatOf(SumWithNDSInCur()));
        break;
    // The price has no case of its own, being a result in this calculation: setting it leads to
    // rounding but moves no sum upwards.
    default: break;
    }
    RoundSums();
    SetModified(true);
}

TpdFinAccountList *TpdFinAccountList::CreateByWorkPeriod(TFWObject *owner, const QString &condition,
                                                         const TPDClass &docClass)
{
    return CreateFlowDocListByWhere<TpdFinAccountList>(owner, condition, docClass);
}

// Lets callers build the filter without knowing the process column. The text is empty when the
// session's mapper does not offer IDMFinAccount, and the filter then restricts nothing.
QString TpdFinAccountList::BuildTreeCondition(TDMSession *session, TObjectID treeId)
{
    auto *dm = dynamic_cast<IDMFinAccount *>(session->GetDMObjectForClass(&TpdFinAccount::Class()));
    return dm ? dm->TreeCondition(treeId) : QString();
}

// The class passed in decides which mapper runs the selection, so it has to be one registered with
// an invoice mapper.
TpdFinAccountList *TpdFinAccountList::CreateByPeriodStatus(TFWObject *owner, TDateTime dateFrom, TDateTime dateTo,
                                                           const TPDClass &docClass)
{
    return CreateListFromMapper<IDMFinAccount, TpdFinAccountList>(
        owner, &docClass, [&](IDMFinAccount *dm) { dm->SelectByPeriodStatus(dateFrom, dateTo); });
}

TpdFinAccountLineList *TpdFinAccountLineList::CreateByAccount(TFWObject *owner, TObjectID accountId,
                                                              const TPDClass &lineClass)
{
    // The line class has to fit the invoice: it decides whether the lines read calculate upwards
    // or downwards.
    return CreateListFromMapper<IDMFinAccountLine, TpdFinAccountLineList>(
        owner, &lineClass, [&](IDMFinAccountLine *dm) { dm->SelectByAccount(accountId); });
}

// --- mappers ---

void TdmFinAccount::DeclareColumns()
{
    // The columns common to flow documents come from the base, and the invoice's own follow.
    // Amounts pass 6, 18, matching NUMERIC(18,6) in the script; a table name marks a reference and
    // goes with a foreign key there.
    TdmFlowDocCur3::DeclareColumns();
    const QMetaObject *pd = &TpdFinAccount::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("NumReg"), 0, 250, none, QStringLiteral("num_reg"));
    CreateSyncedParam(pd, QStringLiteral("DatWire"), 0, 0, none, QStringLiteral("dat_wire"));
    CreateSyncedParam(pd, QStringLiteral("OrgFromId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_from_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgToId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_to_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("PsumNde"), 6, 18, none, QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("RateNds"), 6, 18, none, QStringLiteral("rate_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("PsumNdsNde"), 6, 18, none, QStringLiteral("psum_nds_nde"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, none, QStringLiteral("rem"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("BlankSeries"), 0, 250, none, QStringLiteral("bl_serie"));
    CreateSyncedParam(pd, QStringLiteral("BlankNum"), 0, 250, none, QStringLiteral("bl_num"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlID"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_ID"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceKtID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_KT_ID"));
    CreateSyncedParam(pd, QStringLiteral("FinAnalyticsID"), 0, 0, QStringLiteral("fin_analytics"),
                      QStringLiteral("fin_analytics_id"));
    CreateSyncedParam(pd, QStringLiteral("MolId"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
}

// Selects by the document date dat, while SelectByPeriodStatus goes by the wire date.
void TdmFinAccount::OpenInWorkPeriod(const QString &condition)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where 0=0 and ") +
               BuildWorkPeriodWhere(Session(), QStringLiteral("dat"), condition),
           nullptr, QString(), nullptr);
}

// Both ends of the period are included. The brackets around the two states are needed because
// "and" binds tighter than "or": without them, invoices in state 3 would come back whatever their
// date.
void TdmFinAccount::SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where dat_wire <= '") + Session()->DateToStrSession(dateTo) +
               QStringLiteral("' and ") + QStringLiteral(" dat_wire >= '") + Session()->DateToStrSession(dateFrom) +
               QStringLiteral("' and ( ") + QStringLiteral(" status = ") + QString::number(4) +
               QStringLiteral(" or status = ") + QString::number(3) + QStringLiteral(")"),
           nullptr, QString(), nullptr);
}

// Begins with " and ", so it can be appended to an existing condition but cannot start one. The
// inner select gathers the processes belonging to the tree.
QString TdmFinAccount::TreeCondition(TObjectID treeId)
{
    // The process is kept in the table's own process column.
    return QStringLiteral(" and ") + GetProcessColumn() +
           QStringLiteral(" in (select ID from FLOW_PROCESS_IN where tree_id = ") + IDToStr(treeId) +
           QStringLiteral(")");
}

void TdmFinAccountSale::DeclareColumns()
{
    TdmFinAccount::DeclareColumns();
    // No referenced table is named, since the script sets no key on this column either.
    CreateSyncedParam(&TpdFinAccountSale::staticMetaObject, QStringLiteral("ProformaId"), 0, 0, QString(),
                      QStringLiteral("fin_proforma_id"));
}

void TdmFinAccountLine::DeclareColumns()
{
    // PriceInCur and SumWithNDSInCur have no column here; RecalcOnChange derives them while a line
    // is read. Some columns differ from their properties: PSumUch is kept in psum_uh and JobName
    // in lines_accounts.
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinAccountLine::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FinArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("Kol"), 6, 18, none, QStringLiteral("Kol"));
    CreateSyncedParam(pd, QStringLiteral("PSumUch"), 6, 18, none, QStringLiteral("psum_uh"));
    CreateSyncedParam(pd, QStringLiteral("PsumNdsNde"), 6, 18, none, QStringLiteral("psum_nds_nde"));
    CreateSyncedParam(pd, QStringLiteral("PsumNds"), 6, 18, none, QStringLiteral("psum_nds"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("PsumNde"), 6, 18, none, QStringLiteral("psum_nde"));
    CreateSyncedParam(pd, QStringLiteral("RateNds"), 6, 18, none, QStringLiteral("rate_nds"));
    CreateSyncedParam(pd, QStringLiteral("PrimaryDocArticleId"), 0, 0, none, QStringLiteral("primary_doc_article_id"));
    CreateSyncedParam(pd, QStringLiteral("JobName"), 0, 250, none, QStringLiteral("lines_accounts"));
    CreateSyncedParam(pd, QStringLiteral("FinBalanceID"), 0, 0, QStringLiteral("FIN_BALANCE_ARTICLE"),
                      QStringLiteral("BALANCE_ARTICLE_ID"));
    CreateSyncedParam(pd, QStringLiteral("FinRabotyId"), 0, 0, QStringLiteral("FIN_RABOTY"),
                      QStringLiteral("fin_raboty_id"));
    CreateSyncedParam(pd, QStringLiteral("FinUslugiId"), 0, 0, QStringLiteral("FIN_USLUGI"),
                      QStringLiteral("fin_uslugi_id"));
}

void TdmFinAccountLine::SelectByAccount(TObjectID accountId)
{
    // No order is asked for, so callers must not rely on the sequence of the lines.
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where acc_id=") + IDToStr(accountId), nullptr, QString(), nullptr);
}

// --- registration ---

namespace {

// fin_proforma_id names a proforma of the invoices side: no key until its table exists.
const char InvoiceTablesScript[] = R"sql(
CREATE TABLE fin_account (
  acc_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  dat TIMESTAMP,
  num NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  num_reg VARCHAR(250),
  dat_wire TIMESTAMP,
  org_from_id NUMERIC(18,0),
  org_to_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  psum NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  rate_nds NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  psum_nds_nde NUMERIC(18,6),
  rem VARCHAR(250),
  bl_serie VARCHAR(250),
  bl_num VARCHAR(250),
  money_control_id NUMERIC(18,0),
  BALANCE_ARTICLE_ID NUMERIC(18,0),
  BALANCE_ARTICLE_KT_ID NUMERIC(18,0),
  fin_analytics_id NUMERIC(18,0),
  mol_id NUMERIC(18,0),
  pdr_id NUMERIC(18,0),
  fin_proforma_id NUMERIC(18,0),
  PRIMARY KEY (acc_id));
ALTER TABLE fin_account ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_account ADD FOREIGN KEY (process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_account ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_account ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_account ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_account ADD FOREIGN KEY (org_from_id) REFERENCES org;
ALTER TABLE fin_account ADD FOREIGN KEY (org_to_id) REFERENCES org;
ALTER TABLE fin_account ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_account ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE fin_account ADD FOREIGN KEY (BALANCE_ARTICLE_ID) REFERENCES fin_balance_article;
ALTER TABLE fin_account ADD FOREIGN KEY (BALANCE_ARTICLE_KT_ID) REFERENCES fin_balance_article;
ALTER TABLE fin_account ADD FOREIGN KEY (fin_analytics_id) REFERENCES fin_analytics;
ALTER TABLE fin_account ADD FOREIGN KEY (mol_id) REFERENCES employes;
ALTER TABLE fin_account ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
CREATE INDEX fin_account_dat ON fin_account (dat);
CREATE INDEX fin_account_dat_wire ON fin_account (dat_wire);
CREATE INDEX fin_account_proforma ON fin_account (fin_proforma_id);
CREATE TABLE fin_account_line (
  acc_line_id NUMERIC(18,0) NOT NULL,
  changetime TIMESTAMP,
  owner VARCHAR(250),
  acc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  fin_article_id NUMERIC(18,0),
  Kol NUMERIC(18,6),
  psum_uh NUMERIC(18,6),
  psum_nds_nde NUMERIC(18,6),
  psum_nds NUMERIC(18,6),
  psum NUMERIC(18,6),
  psum_nde NUMERIC(18,6),
  rate_nds NUMERIC(18,6),
  primary_doc_article_id NUMERIC(18,0),
  lines_accounts VARCHAR(250),
  BALANCE_ARTICLE_ID NUMERIC(18,0),
  fin_raboty_id NUMERIC(18,0),
  fin_uslugi_id NUMERIC(18,0),
  PRIMARY KEY (acc_line_id));
ALTER TABLE fin_account_line ADD FOREIGN KEY (acc_id) REFERENCES fin_account;
ALTER TABLE fin_account_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE fin_account_line ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
ALTER TABLE fin_account_line ADD FOREIGN KEY (BALANCE_ARTICLE_ID) REFERENCES fin_balance_article;
ALTER TABLE fin_account_line ADD FOREIGN KEY (fin_raboty_id) REFERENCES fin_Raboty;
ALTER TABLE fin_account_line ADD FOREIGN KEY (fin_uslugi_id) REFERENCES fin_uslugi;
CREATE INDEX fin_account_line_acc ON fin_account_line (acc_id);
)sql";

} // namespace

// Makes the five classes known with their captions, pairs them with mappers and hands over the
// table script.
void RegisterInvoiceStore()
{
    RegisterPDClass(TpdFinAccount::Class(), QStringLiteral("Счета полученные. Прямой расчёт"));
    RegisterPDClass(TpdFinAccountBy::Class(), QStringLiteral("Счета полученные. Обратный расчёт"));
    RegisterPDClass(TpdFinAccountSale::Class(), QStringLiteral("Счета выставленные"));
    RegisterPDClass(TpdFinAccountLine::Class(), QStringLiteral("Линия. Прямой расчёт"));
    RegisterPDClass(TpdFinAccountByLine::Class(), QStringLiteral("Линия. Обратный расчёт"));
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinAccount::Class(), TdmFinAccount::Class());
    // Both kinds of received invoice share a mapper, as they differ in calculation and not in
    // columns; the same holds for the two line classes below.
    factory->RegisterClasses(TpdFinAccountBy::Class(), TdmFinAccount::Class());
    // Issued invoices need their own mapper for the additional proforma column.
    factory->RegisterClasses(TpdFinAccountSale::Class(), TdmFinAccountSale::Class());
    factory->RegisterClasses(TpdFinAccountLine::Class(), TdmFinAccountLine::Class());
    factory->RegisterClasses(TpdFinAccountByLine::Class(), TdmFinAccountLine::Class());
    // The script refers to contracts, articles, organisations, money control and more, so its
    // order number has to place it behind the scripts creating those tables.
    RegisterSchemaScript(QStringLiteral("finance.invoices"), FinanceDocumentsOrder + 51,
                         QString::fromUtf8(InvoiceTablesScript));
}
