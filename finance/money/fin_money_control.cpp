/*
 * Keeps records of invoiced and paid money and derives rests, rates and national equivalents from
 * them. Payments come either from columns read along with a list or from a fresh query over the
 * payment lines. SaveMoneyControlOfDocument and DeleteWithContract keep the contract's invoiced
 * total and the continued parent record in step with a record. The list methods build their
 * conditions as SQL text and pass them through ListWhere to the mapper's SelectWhere.
 * RegisterMoneyControl ties the record class to its mapper, so it comes before any of this.
 */
#include "money/fin_money_control.h"

#include "accounts/fin_balance_article.h"
#include "contracts/fin_contract.h"
#include "document/flow_pd_doc.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_services.h"
#include "fw_words.h"
#include "processes/fin_process.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <cmath>

namespace {

// Exchange rates of finance documents are of this kind.
constexpr int FinRateKind = 2;

// The national currency is a stored constant holding an id as text, which may carry blanks around
// it. Callers handle a null id themselves: RoundNational leaves the value unrounded and KursAt
// takes 1 as the national rate.
TObjectID AccountingCurrencyID(TDMSession *session)
{
    return StrToID(ReadConstant(session, QStringLiteral("CURRENCY")).trimmed());
}

// Gives the date in the session's own format with the quotes included, ready to be placed into a
// condition.
QString DateLiteral(TDMSession *session, TDateTime date)
{
    return QLatin1Char('\'') + session->DateToStrSession(date) + QLatin1Char('\'');
}

// "a and b and ..." of the non-empty parts.
QString JoinAnd(const QStringList &parts)
{
    // An optional filter passes an empty string and drops out, and with no part left the result is
    // empty. Nothing is bracketed here, so a part containing "or" has to bring its own brackets,
    // as the dates in ContractsCondition do.
    QStringList present;
    for (const QString &part : parts) {
        if (!part.isEmpty())
            present << part;
    }
    return present.join(QStringLiteral(" and "));
}

QString IDEquals(const QString &column, TObjectID id)
{
    return column + QStringLiteral(" = ") + IDToStr(id);
}

QString NotOnMoneyDoc(TObjectID moneyDocId)
{
    // Without a document there is nothing to exclude. Otherwise the subquery refers to the outer
    // row as money_control, so the select it is added to must use the table under that name,
    // without an alias.
    if (moneyDocId.isNull())
        return QString();
    return QStringLiteral("not exists (select 1 from fin_money_doc_contract l where l.money_doc_id = ") +
           IDToStr(moneyDocId) + QStringLiteral(" and l.money_control_id = money_control.money_control_id)");
}

TpdMoneyControlList *ListWhere(TFWObject *owner, const TPDClass *itemClass, const QString &where, const QString &order)
{
    // The lambda runs the select on the mapper and the helper builds the list from its result.
    // Conditions and order go in as finished SQL text.
    return CreateListFromMapper<IDMMoneyControl, TpdMoneyControlList>(
        owner, itemClass, [&](IDMMoneyControl *dm) { dm->SelectWhere(where, order); });
}

} // namespace

// --- TpdMoneyControl ---

const QStringList &TpdMoneyControl::TypeOplNames()
{
    // The position of a name is the stored TypeOpl: 0, 1 and 2 in this order. Inserting a name in
    // the middle would change the meaning of the stored records.
    static const QStringList names{QStringLiteral("касса"), QStringLiteral("банк"), QStringLiteral("зачет")};
    return names;
}

const TPDClass *TpdMoneyControl::ContractClass()
{
    // Looked up by name, so the result is null when no such class is registered; Contract() then
    // gives null as well.
    return FindPDClass(QStringLiteral("TpdContract"));
}

void TpdMoneyControl::SetCurrencyId(TObjectID value)
{
    // The rate is looked up only for a real change to a non-null currency on an idle record.
    // Otherwise the course stays, so a stored rate is not replaced while the record is being
    // filled. The lookup uses the invoice date the record holds at this moment.
    if (!SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) || !IsIdle() || value.isNull())
        return;
    if (TpdCurrency *currency = Currency())
        SetCourse(currency->GetCourse(FinRateKind, m_datInvoice));
}

void TpdMoneyControl::SetPsumAccount(double value)
{
    // Rounds to the record's currency, so the currency has to be set before the sum. When the
    // record is not idle the value is taken exactly as given.
    SetFloatValue(m_psumAccount, IsIdle() ? RoundCur(value) : value);
}

TPDObject *TpdMoneyControl::Contract()
{
    const TPDClass *contractClass = ContractClass();
    if (!contractClass)
        return nullptr;
    return GetRefObject(*contractClass, m_contract, m_contractId);
}

void TpdMoneyControl::SetTypeOpl(int value)
{
    // The pick object follows the number when it exists already; when it does not, TypeOplDataSet
    // gives it the current number on creation.
    SetIntegerValue(m_typeOpl, value);
    if (m_typeOplDataSet)
        m_typeOplDataSet->SetValueIndex(value);
}

TPickObject *TpdMoneyControl::TypeOplDataSet()
{
    if (!m_typeOplDataSet) {
        // Making the pick object is not a change by the user, so the modified flag is remembered
        // here and put back below. The callback is attached after the first index is set, so that
        // setting does not come back through SetTypeOpl.
        const bool modified = Modified();
        m_typeOplDataSet = TPickObject::CreateWithNames(this, TypeOplNames());
        m_typeOplDataSet->SetValueIndex(m_typeOpl);
        m_typeOplDataSet->OnSetName = [this](int, int index) { SetTypeOpl(index); };
        SetModified(modified);
    }
    return m_typeOplDataSet;
}

double TpdMoneyControl::RoundCur(double value)
{
    // A record without a currency keeps the value unrounded.
    TpdCurrency *currency = Currency();
    return currency ? currency->RoundSum(value) : value;
}

double TpdMoneyControl::RoundNational(double value)
{
    TDMSession *session = GetSession();
    const TObjectID id = AccountingCurrencyID(session);
    if (id.isNull())
        return value;
    // In the national currency the record's own currency object does the rounding, which spares
    // loading a second one. Otherwise the national currency is loaded for this call and freed with
    // the guard.
    if (id == CurrencyId())
        return RoundCur(value);
    TFWPtr<TpdCurrency> national(TPDObject::CreateById<TpdCurrency>(session, id));
    return national->RoundSum(value);
}

void TpdMoneyControl::Load(TObjectID id)
{
    // Reading the row can hand over stored payments through TakeStoredPayments. The flag is
    // cleared after that, so a record loaded on its own asks the payment lines instead.
    inherited::Load(id);
    m_storedPayments = false;
}

void TpdMoneyControl::Save()
{
    inherited::Save();
    // After a save the stored payments may be out of date, so the next question goes to the
    // payment lines. The child is forgotten as well: GetChild on a record without an id remembers
    // "none", which need no longer hold once the record has one.
    m_storedPayments = false;
    m_childLooked = false;
    m_child = nullptr;
}

void TpdMoneyControl::TakeStoredPayments(double psumOpl, TDateTime datOpl)
{
    // Called by the mapper for a row that brings its payments along. Until the next Load or Save
    // the record answers with these values and sends no query, which matters for long lists.
    m_storedPayments = true;
    m_psumOpl = psumOpl;
    m_datOpl = datOpl;
}

void TpdMoneyControl::EnsurePayments()
{
    if (m_storedPayments)
        return;
    // Asked every time: a record held while payments come sees them.
    m_psumOpl = 0;
    m_datOpl = TDateTime();
    // A record that continues another one counts the payments of its parent too, so even a record
    // without an id can have some. With neither id there is nothing to ask, and the sum stays 0
    // with an empty date.
    const TObjectID id = GetID();
    const TObjectID parent = ParentID();
    if (id.isNull() && parent.isNull())
        return;
    MapperInterface<IDMMoneyControl>(this)->Payments(id, parent, m_psumOpl, m_datOpl);
}

double TpdMoneyControl::PsumOpl()
{
    EnsurePayments();
    return m_psumOpl;
}

TDateTime TpdMoneyControl::DatOpl()
{
    EnsurePayments();
    return m_datOpl;
}

double TpdMoneyControl::SaldoD()
{
    // The side depends on both the type of the record and the sign of the rest: a debit record
    // with a rest of 100 and a credit record with -100 both give 100 here, while a debit record
    // with -100 gives 0.
    const double rest = PsumOst();
    if ((IsDebet() && rest > 0) || (IsCredit() && rest < 0))
        return RoundCur(std::fabs(rest));
    return 0;
}

double TpdMoneyControl::SaldoK()
{
    const double rest = PsumOst();
    if ((IsDebet() && rest < 0) || (IsCredit() && rest > 0))
        return std::fabs(rest);
    return 0;
}

double TpdMoneyControl::SaldoDCur()
{
    // Goes by the sign alone, without the type of the record: a rest of -30 gives 30 here and 0 in
    // SaldoKCur, a rest of 30 the reverse.
    const double rest = PsumOst();
    return rest < 0 ? RoundCur(std::fabs(rest)) : 0;
}

double TpdMoneyControl::SaldoKCur()
{
    const double rest = PsumOst();
    return rest > 0 ? RoundCur(std::fabs(rest)) : 0;
}

double TpdMoneyControl::KursAt(TDateTime date, bool fixedRate)
{
    TDMSession *session = GetSession();
    const TObjectID national = AccountingCurrencyID(session);
    // The national currency against itself needs no lookup.
    if (CurrencyId() == national)
        return 1;
    // A course of 0 counts as not set, so even with fixedRate the rate of the given date is looked
    // up then. A record without a currency goes on with a rate of 0.
    double rate = fixedRate ? m_course : 0;
    if (rate == 0) {
        TpdCurrency *currency = Currency();
        rate = currency ? currency->GetCourse(FinRateKind, date) : 0;
    }
    double nationalRate = 1;
    // The national currency has a rate of its own, and the result is the ratio of the two worked
    // out by CalcCourseRatio. Without the constant it counts as 1.
    if (!national.isNull()) {
        TFWPtr<TpdCurrency> accounting(TPDObject::CreateById<TpdCurrency>(session, national));
        nationalRate = accounting->GetCourse(FinRateKind, date);
    }
    return CalcCourseRatio(session, rate, nationalRate);
}

double TpdMoneyControl::KursAccount()
{
    // A course kept in the record goes first; the rate of the invoice date is used when there is
    // none.
    return KursAt(m_datInvoice, true);
}

double TpdMoneyControl::KursOpl()
{
    return KursAt(DatOpl(), true);
}

double TpdMoneyControl::PsumAccountNde()
{
    return RoundNational(KursAccount() * m_psumAccount);
}

double TpdMoneyControl::PsumOplNde()
{
    return RoundNational(KursOpl() * PsumOpl());
}

// The national equivalent of the rest: the invoiced sum at the invoice's rate
// plus the payments at the payment date's rate.
double TpdMoneyControl::SaldoDNde()
{
    // SaldoD decides whether this side has a balance at all. The two national parts are then added
    // with their signs: 200 invoiced and -150 paid give 50. A record settled in its own currency
    // gives 0 even when the national parts differ.
    if (SaldoD() == 0)
        return 0;
    return RoundNational(std::fabs(PsumAccountNde() + PsumOplNde()));
}

double TpdMoneyControl::SaldoKNde()
{
    if (SaldoK() == 0)
        return 0;
    return RoundNational(std::fabs(PsumAccountNde() + PsumOplNde()));
}

double TpdMoneyControl::CostPrice() const
{
    // Credit records and those with X equal to 1 have no cost here. The others give the invoiced
    // sum without its sign.
    if (IsCredit() || m_x == 1)
        return 0;
    return std::fabs(m_psumAccount);
}

double TpdMoneyControl::Paid()
{
    if (IsCredit() || m_x == 1)
        return 0;
    // The payment beyond the invoiced sum, both without sign: 130 paid on an invoice of 100 gives
    // 30, and 70 paid gives -30.
    return std::fabs(PsumOpl()) - CostPrice();
}

QString TpdMoneyControl::GroupItem()
{
    // Builds one text from the own organization, the currency code and the payment type. A missing
    // organization or currency leaves its place empty, and value() gives an empty text for a type
    // outside the list.
    TpdOrg *own = OrgSobstv();
    TpdCurrency *currency = Currency();
    return (own ? own->Name() : QString()) + QLatin1Char(' ') + (currency ? currency->Kod() : QString()) +
           QLatin1Char(' ') + TypeOplNames().value(m_typeOpl);
}

QString TpdMoneyControl::ContractInfo()
{
    TPDObject *contract = Contract();
    if (!contract)
        return QString();
    // The contract is held as a general object, so its texts are read by property name. Renaming
    // Rem or ContractInfo in the contract class would not be noticed by the compiler.
    return GetPropValueByPath(contract, QStringLiteral("Rem")).toString() + QLatin1Char(' ') +
           GetPropValueByPath(contract, QStringLiteral("ContractInfo")).toString();
}

TpdMoneyControl *TpdMoneyControl::GetChild()
{
    if (m_childLooked)
        return m_child;
    // Set before the lookup, so "no child" is remembered too and the query is not repeated. Save
    // clears it.
    m_childLooked = true;
    if (!HasID())
        return nullptr;
    const TObjectID childId = MapperInterface<IDMMoneyControl>(this)->ChildOf(GetID());
    if (!childId.isNull())
        m_child = TPDObject::CreateById<TpdMoneyControl>(this, childId);
    return m_child;
}

// Contracts keep their invoiced total to six decimals.
static double RoundContractSum(double value)
{
    return double(fwRoundTo(value, 6));
}

TObjectID TpdMoneyControl::SaveMoneyControlOfDocument(int typeDK, TpdContract *contract, TpdFlowDoc *doc,
                                                      const TMoneyControlOfDoc &values)
{
    TDMSession *session = doc->GetSession();
    // The organization check and the contract's total need a saved contract and a known
    // organization. Without them the record is still written, and a given contract is still noted
    // in it further down.
    const bool checkContract = contract && contract->HasID() && !values.OrgID.isNull();
    const bool moveContract = checkContract && values.AddToContract;

    // Every check and every load comes before the first write, so that a
    // refusal leaves the contract and the records as they were.
    if (checkContract && contract->OrgKontrID() != values.OrgID &&
        contract->ParentContract()->OrgKontrID() != values.OrgID)
        throw Exception(QStringLiteral("Организация счёта не совпадает с организацией договора."));
    const TObjectID processId = doc->FlowProcessInID();
    // doc->FlowProcessIn() is used only when the process id is set, so the order of the two tests
    // matters.
    if (values.RequireTask && (processId.isNull() || doc->FlowProcessIn()->TaskID().isNull()))
        throw Exception(QStringLiteral("Не определена задача в ") + doc->FlowProcessName());

    // An existing record is loaded and rewritten, otherwise a new one is made. Both are freed with
    // the guard at the end, which is why the caller gets the id and not the object.
    TFWPtr<TpdMoneyControl> record(values.RecordID.isNull()
                                       ? TFWObject::Create<TpdMoneyControl>(session)
                                       : TPDObject::CreateById<TpdMoneyControl>(session, values.RecordID));
    TFWPtr<TpdFinProcessIn> process;
    if (!processId.isNull())
        process.reset(TPDObject::CreateById<TpdFinProcessIn>(session, processId));
    TFWPtr<TpdMoneyControl> parent;
    if (!values.ParentID.isNull())
        parent.reset(TPDObject::CreateById<TpdMoneyControl>(session, values.ParentID));

    // A record saved before already counts in a contract: the same contract
    // moves by the change only, another one gives the stored sum back.
    double toContract = values.PSum;
    TFWPtr<TpdContract> oldContract;
    if (moveContract && record->HasID()) {
        const TObjectID oldContractId = record->ContractId();
        if (oldContractId == contract->GetID())
            toContract -= record->PsumAccount();
        else if (!oldContractId.isNull())
            oldContract.reset(TPDObject::CreateById<TpdContract>(session, oldContractId));
    }

    // Has to run before the record takes its new sum below, since PsumAccount() must still be the
    // amount that was counted in the old contract.
    if (oldContract) {
        oldContract->SetPSumAccount(RoundContractSum(oldContract->PSumAccount() - record->PsumAccount()));
        oldContract->Save();
    }
    if (moveContract) {
        contract->SetPSumAccount(contract->PSumAccount() + toContract);
        contract->Save();
    }

    // Without a process the article already in the record stays as it is.
    if (process)
        record->SetArticleID(process->ArticleID());
    record->SetParentID(values.ParentID);
    // The currency goes first: on an idle record it fetches a rate, which a given Course then
    // replaces, and SetPsumAccount rounds by this currency. In another order the given course
    // could be overwritten or the sum rounded by the old currency.
    record->SetCurrencyId(values.CurrencyID);
    if (values.Course != 0)
        record->SetCourse(values.Course);
    record->SetPsumAccount(values.PSum);
    record->SetX(values.X);
    record->SetOrgID(values.OrgID);
    record->SetTypeDKFull(typeDK);
    record->SetFineDatEnd(values.FineDatEnd);
    record->SetFine(values.Fine);
    record->SetFineMax(values.FineMax);
    if (contract)
        record->SetContractId(contract->GetID());
    // The id and the table name together tell which document the record belongs to.
    // DeleteWithContract looks at IdAccount of a continuing record to see whether a document
    // stands behind it.
    record->SetIdAccount(doc->GetID());
    record->SetTableName(doc->GetDMObject()->TableName().toUpper());
    record->SetInfo(values.Info);
    record->SetNumDoc(values.NumDoc);
    record->SetDatInvoice(values.DatInvoice);
    record->SetFlowProcessInId(processId);
    record->SetOrgSobstvID(values.OrgSobstvID);
    record->SetTypeOpl(values.TypeOpl);
    record->SetDocType(2);

    // The continued record is marked as taken over; DeleteWithContract sets the mark back to 1
    // when the continuing record goes.
    if (parent) {
        parent->SetDocType(0);
        parent->Save();
    }
    // Without an own organization in the values, the one from GetOrgId() replaces the null set
    // above, so this has to follow that line.
    if (values.OrgSobstvID.isNull())
        record->SetOrgSobstvID(GetOrgId());
    record->Save();
    return record->GetID();
}

bool TpdMoneyControl::DeleteWithContract(TpdContract *contract)
{
    // A record that was never saved has no row to delete and counts in no contract through one, so
    // this is a success and not a refusal.
    if (!HasID())
        return true;
    // A document's record continuing this one keeps it.
    if (TpdMoneyControl *child = GetChild(); child && !child->IdAccount().isNull())
        return false;
    TDMSession *session = GetSession();
    // Taken before the deletion, because the parent is brought back only after the record is gone.
    const TObjectID parentID = ParentID();
    // The record goes first: when the database refuses (a payment still
    // points at it), neither the contract nor the continued record has been
    // touched. A refused deletion is an answer here, not an error to show;
    // the guard gives the session its dialogs back on every way out.
    {
        TFlagGuard silent(session->SilentErrors);
        try {
            Delete();
        } catch (const Exception &) {
            return false;
        }
    }
    // The sum is still in memory after the deletion and is taken out of the contract's total: 500
    // with a record of 120 leaves 380. The contract comes from the caller and is not checked
    // against the one noted in the record.
    if (contract && contract->HasID()) {
        contract->SetPSumAccount(RoundContractSum(contract->PSumAccount() - m_psumAccount));
        contract->Save();
    }
    // Gives the parent back the mark that SaveMoneyControlOfDocument changed to 0, so it stands on
    // its own again.
    if (!parentID.isNull()) {
        TFWPtr<TpdMoneyControl> parent(TPDObject::CreateById<TpdMoneyControl>(session, parentID));
        parent->SetDocType(1);
        parent->Save();
    }
    return true;
}

// --- TpdMoneyControlList ---

QString TpdMoneyControlList::OpenCondition(bool onlyUninvoiced, int typeDK, TObjectID orgId, TObjectID moneyDocId)
{
    // Keeps records not yet invoiced and those with a rest: a sum of 0 with a rest of 0 stays, 100
    // with a rest of 40 stays, 100 with a rest of 0 goes. With onlyUninvoiced only the first kind
    // is left.
    return JoinAnd({IDEquals(QStringLiteral("org_id"), orgId), QStringLiteral("type_dk = %1").arg(typeDK),
                    onlyUninvoiced ? QStringLiteral("psum_account = 0") : QString(),
                    QStringLiteral("not (psum_account <> 0 and psum_ost = 0)"), NotOnMoneyDoc(moneyDocId)});
}

TpdMoneyControlList *TpdMoneyControlList::CreateOpen(TFWObject *owner, bool onlyUninvoiced, int typeDK, TObjectID orgId,
                                                     TObjectID moneyDocId)
{
    return ListWhere(owner, &TpdMoneyControl::Class(), OpenCondition(onlyUninvoiced, typeDK, orgId, moneyDocId),
                     QStringLiteral("dat_invoice, money_control_id"));
}

TpdMoneyControlList *TpdMoneyControlList::CreateOpenOfOrg(TFWObject *owner, const TPDClass *itemClass, int typeDK,
                                                          TObjectID contractId, TObjectID orgId)
{
    // The organization is always part of the condition, while a null contract means the records of
    // all its contracts. The class of the items can be chosen by the caller; null gives the plain
    // record. The newest invoices come first.
    const QString where =
        JoinAnd({QStringLiteral("type_dk = %1").arg(typeDK), IDEquals(QStringLiteral("org_id"), orgId),
                 contractId.isNull() ? QString() : IDEquals(QStringLiteral("contract_id"), contractId),
                 QStringLiteral("psum_ost <> 0")});
    return ListWhere(owner, itemClass ? itemClass : &TpdMoneyControl::Class(), where,
                     QStringLiteral("dat_invoice desc, money_control_id desc"));
}

QString TpdMoneyControlList::FilteredCondition(int typeDK, int sign, int x, TObjectID moneyDocId, TObjectID currencyId,
                                               TObjectID contractId, TObjectID orgId)
{
    // The sign asked for is the opposite of the sign of the rest: 1 selects rests below 0, -1
    // those above 0, and 0 leaves the matter open. A typeDK of 0 takes both types, and a null x in
    // the table counts as 0.
    QString bySign;
    if (sign > 0)
        bySign = QStringLiteral("psum_ost < 0");
    else if (sign < 0)
        bySign = QStringLiteral("psum_ost > 0");
    return JoinAnd({IDEquals(QStringLiteral("org_id"), orgId),
                    contractId.isNull() ? QString() : IDEquals(QStringLiteral("contract_id"), contractId),
                    currencyId.isNull() ? QString() : IDEquals(QStringLiteral("currency_id"), currencyId),
                    typeDK == 0 ? QString() : QStringLiteral("type_dk = %1").arg(typeDK), bySign,
                    QStringLiteral("coalesce(x, 0) = %1").arg(x), NotOnMoneyDoc(moneyDocId),
                    QStringLiteral("psum_ost <> 0")});
}

TpdMoneyControlList *TpdMoneyControlList::CreateMoneyControlListFiltered(TFWObject *owner, int typeDK, int sign, int x,
                                                                         TObjectID moneyDocId, TObjectID currencyId,
                                                                         TObjectID contractId, TObjectID orgId)
{
    return ListWhere(owner, &TpdMoneyControl::Class(),
                     FilteredCondition(typeDK, sign, x, moneyDocId, currencyId, contractId, orgId),
                     QStringLiteral("dat_invoice, money_control_id"));
}

TpdMoneyControlList *
TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(TFWObject *owner, int typeDK, int x, const QString &numDoc,
                                                        const QString &datInvoice, TObjectID flowProcInId,
                                                        TObjectID currencyId, TObjectID contractId, TObjectID orgId)
{
    // The conditions are in the named query, not here, so the parameter names have to match those
    // it uses. The texts are trimmed first, so stray blanks do not become part of the comparison.
    return ListBySQLFile<TpdMoneyControlList>(owner, TpdMoneyControl::Class(), QStringLiteral("CreateByFlowProcIn"),
                                              {{QStringLiteral("aOrgID"), orgId.toDouble()},
                                               {QStringLiteral("aContractID"), contractId.toDouble()},
                                               {QStringLiteral("aCurrencyID"), currencyId.toDouble()},
                                               {QStringLiteral("aFlowProcInID"), flowProcInId.toDouble()},
                                               {QStringLiteral("TypeDK"), typeDK},
                                               {QStringLiteral("DatInvoice"), datInvoice.trimmed()},
                                               {QStringLiteral("NumDoc"), numDoc.trimmed()},
                                               {QStringLiteral("aX"), x}},
                                              true);
}

QString TpdMoneyControlList::PeriodCondition(TDMSession *session, bool onlyOpen, TObjectID orgId, TDateTime datEnd,
                                             TDateTime datBeg)
{
    const QString org = orgId.isNull() ? QString() : IDEquals(QStringLiteral("org_id"), orgId);
    // A date whose value is 0 or less means no bound on that side, so an empty TDateTime switches
    // the bound off.
    const bool withBeg = datBeg.value() > 0;
    const bool withEnd = datEnd.value() > 0;
    const QString beg = withBeg ? DateLiteral(session, datBeg) : QString();
    const QString end = withEnd ? DateLiteral(session, datEnd) : QString();
    // Both the invoice date and the payment date have to fall within the bounds. For March, an
    // invoice of 10 March paid on 5 April is not taken by this part.
    const QString inPeriod =
        JoinAnd({onlyOpen ? QStringLiteral("psum_ost <> 0") : QString(), org,
                 withBeg ? QStringLiteral("dat_invoice >= %1 and dat_opl >= %1").arg(beg) : QString(),
                 withEnd ? QStringLiteral("dat_invoice <= %1 and dat_opl <= %1").arg(end) : QString()});
    // A start date also brings in the debts carried over: records invoiced earlier whose rest is
    // not 0. They are taken even without onlyOpen.
    const QString openBefore =
        withBeg ? JoinAnd({QStringLiteral("psum_ost <> 0"), org, QStringLiteral("dat_invoice < %1").arg(beg)})
                : QString();
    // With no filter at all a condition that is always true is returned, so the text is never
    // empty and can be placed after "where" or joined to another condition.
    const QString first = inPeriod.isEmpty() ? QStringLiteral("0=0") : inPeriod;
    if (openBefore.isEmpty())
        return first;
    // The outer brackets keep the "or" together when something is added with "and".
    return QStringLiteral("((%1) or (%2))").arg(first, openBefore);
}

TpdMoneyControlList *TpdMoneyControlList::CreateForPeriod(TFWObject *owner, bool onlyOpen, TObjectID orgId,
                                                          TDateTime datEnd, TDateTime datBeg)
{
    TDMSession *session = FindSession(owner);
    return ListWhere(owner, &TpdMoneyControl::Class(), PeriodCondition(session, onlyOpen, orgId, datEnd, datBeg),
                     QStringLiteral("org_id, dat_invoice, money_control_id"));
}

QString TpdMoneyControlList::ContractsCondition(TDMSession *session, const QString &contractIds, bool onlySettled,
                                                TObjectID orgId, TDateTime datEnd, TDateTime datBeg)
{
    const bool withBeg = datBeg.value() > 0;
    const bool withEnd = datEnd.value() > 0;
    const QString beg = withBeg ? DateLiteral(session, datBeg) : QString();
    const QString end = withEnd ? DateLiteral(session, datEnd) : QString();
    QString dates;
    // Here one of the two dates within the bounds is enough, unlike PeriodCondition. For March, an
    // invoice of 10 March paid on 5 April is taken, and so is one of February that still has a
    // rest.
    if (withBeg && withEnd) {
        dates = QStringLiteral("((dat_invoice between %1 and %2) or (dat_opl between %1 and %2) or "
                               "(psum_ost <> 0 and dat_invoice < %1))")
                    .arg(beg, end);
    } else if (withBeg) {
        dates = QStringLiteral("(dat_invoice >= %1 or dat_opl >= %1 or (psum_ost <> 0 and dat_invoice < %1))").arg(beg);
    } else if (withEnd) {
        dates = QStringLiteral("(dat_invoice <= %1 or dat_opl <= %1 or (psum_ost <> 0 and dat_invoice < %1))").arg(end);
    }
    // The contract ids arrive as text from the caller, so they pass StrictIDList, with the
    // beginning of its error message, before they enter the SQL.
    const QString where =
        JoinAnd({dates, onlySettled ? QStringLiteral("psum_ost = 0") : QString(),
                 orgId.isNull() ? QString() : IDEquals(QStringLiteral("org_id"), orgId),
                 InCondition(QStringLiteral("contract_id"),
                             StrictIDList(contractIds, QStringLiteral("Неверный список договоров: ")))});
    return where.isEmpty() ? QStringLiteral("0=0") : where;
}

TpdMoneyControlList *TpdMoneyControlList::CreateForContracts(TFWObject *owner, const QString &contractIds,
                                                             bool onlySettled, TObjectID orgId, TDateTime datEnd,
                                                             TDateTime datBeg)
{
    TDMSession *session = FindSession(owner);
    return ListWhere(owner, &TpdMoneyControl::Class(),
                     ContractsCondition(session, contractIds, onlySettled, orgId, datEnd, datBeg),
                     QStringLiteral("org_id, dat_invoice, contract_id"));
}

// --- TdmMoneyControl ---

TdmMoneyControl::TdmMoneyControl(TDMSession *session) : TSQLObject3(session)
{
    // Each call ties a property of TpdMoneyControl, by its name, to a column of the table, so a
    // renamed property has to be renamed here too. The columns psum_opl and dat_opl are left out
    // on purpose of this list: ReadFields takes them from the result separately.
    const QMetaObject *pd = &TpdMoneyControl::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("FlowProcessInId"), 0, 0, QStringLiteral("FLOW_PROCESS_IN"),
                      QStringLiteral("flow_process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("PsumAccount"), 6, 18, none, QStringLiteral("psum_account"));
    CreateSyncedParam(pd, QStringLiteral("IdAccount"), 0, 18, none, QStringLiteral("id_account"));
    CreateSyncedParam(pd, QStringLiteral("IdDoc"), 0, 18, none, QStringLiteral("id_doc"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("ParentID"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("DatInvoice"), 0, 0, none, QStringLiteral("dat_invoice"));
    CreateSyncedParam(pd, QStringLiteral("TypeDKFull"), 0, 1, none, QStringLiteral("type_dk"));
    CreateSyncedParam(pd, QStringLiteral("NumDoc"), 0, 250, none, QStringLiteral("num_doc"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("FineDatEnd"), 0, 0, none, QStringLiteral("fine_dat_end"));
    CreateSyncedParam(pd, QStringLiteral("Fine"), 6, 18, none, QStringLiteral("fine"));
    CreateSyncedParam(pd, QStringLiteral("FineMax"), 6, 18, none, QStringLiteral("fine_max"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 9, none, QStringLiteral("x"));
    CreateSyncedParam(pd, QStringLiteral("OrgSobstvID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_sobstv_id"));
    CreateSyncedParam(pd, QStringLiteral("ArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeOpl"), 0, 1, none, QStringLiteral("type_opl"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 6, 18, none, QStringLiteral("course"));
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 250, none, QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("DocType"), 0, 9, none, QStringLiteral("doc_type"));
}

void TdmMoneyControl::NewResult()
{
    TSQLObject3::NewResult();
    // -2 means not looked up yet. A new result can have other columns in another order, so
    // positions found for the previous one must not be used again.
    m_psumOplColumn = -2;
    m_datOplColumn = -2;
}

void TdmMoneyControl::ReadFields(TPDObject *object)
{
    TSQLObject3::ReadFields(object);
    auto *record = dynamic_cast<TpdMoneyControl *>(object);
    const TSQLQuery *query = ReadingQuery();
    // The payments are taken only for a money record that is being read from an open query; in
    // other cases the base class has done all there is to do.
    if (!record || !Reading() || !query)
        return;
    // Looked up once per result and not for each row. A missing column gives a negative position,
    // which the test below recognizes.
    if (m_psumOplColumn == -2) {
        m_psumOplColumn = query->ColumnIndex(QStringLiteral("psum_opl"));
        m_datOplColumn = query->ColumnIndex(QStringLiteral("dat_opl"));
    }
    // A result without the kept columns (a named query's own select) leaves
    // the record to ask the payment lines.
    if (m_psumOplColumn < 0 || m_datOplColumn < 0)
        return;
    TDateTime datOpl;
    if (!query->RawDateTime(m_datOplColumn, datOpl))
        datOpl = TDateTime();
    // A null sum counts as 0 and an unreadable date as empty, so a record without payments is
    // still marked as having its payments and sends no query later.
    const QVariant psumOpl = query->RawValue(m_psumOplColumn);
    record->TakeStoredPayments(psumOpl.isNull() ? 0 : psumOpl.toDouble(), datOpl);
}

void TdmMoneyControl::SelectWhere(const QString &where, const QString &order)
{
    // Both texts are added as they come, so quoting of dates and checking of id lists belong to
    // the methods that build the condition.
    QString sql = GetSelectAllSQL();
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    OpenSelect(this, sql, {});
}

void TdmMoneyControl::Payments(TObjectID id, TObjectID parentId, double &sum, TDateTime &lastDate)
{
    // Each of the two sums is made 0 when null; otherwise the difference would be null and sum()
    // would skip the line. Lines with 100 in and 30 out give 70. The lines of the record and of
    // its parent are added together, and the latest date of them all is returned.
    auto query = SelectApart(this,
                             QStringLiteral("select sum(coalesce(psum_in, 0) - coalesce(psum_out, 0)), max(dat) "
                                            "from fin_money_doc_contract where money_control_id = :id or "
                                            "money_control_id = :parent"),
                             {{QStringLiteral("id"), IDValue(id)}, {QStringLiteral("parent"), IDValue(parentId)}});
    sum = 0;
    lastDate = TDateTime();
    if (query->IsEmpty())
        return;
    query->First();
    // sum() without matching lines still gives one row, holding null, so the null test is needed
    // besides the test for an empty result.
    const QVariant total = query->RawValue(0);
    sum = total.isNull() ? 0 : total.toDouble();
    if (!query->RawDateTime(1, lastDate))
        lastDate = TDateTime();
}

TObjectID TdmMoneyControl::ChildOf(TObjectID id)
{
    // With several continuing records the one with the lowest id is taken, so the answer does not
    // change from call to call.
    const QVariant child =
        SelectValue(this,
                    QStringLiteral("select first 1 money_control_id from money_control where parent_id = :id order by "
                                   "money_control_id"),
                    {{QStringLiteral("id"), IDValue(id)}});
    return child.isNull() ? TObjectID() : IDFromValue(child);
}

// --- TPutDoc ---

TPutDoc *TPutDoc::Create(TFWObject *owner, double psum, TObjectID docId, TObjectID currencyId, const QString &numDoc,
                         TDateTime dat, TObjectID contractParentId, TObjectID orgSrcId, TObjectID flowProcessInId)
{
    // Carries the values of a document from one place to another. The money record is not among
    // the arguments: its id is set later and the object is loaded when first asked for.
    TPutDoc *put = TFWObject::Create<TPutDoc>(owner);
    put->m_psum = psum;
    put->m_docId = docId;
    put->m_currencyId = currencyId;
    put->m_numDoc = numDoc;
    put->m_dat = dat;
    put->m_contractParentId = contractParentId;
    put->m_orgSrcId = orgSrcId;
    put->m_flowProcessInId = flowProcessInId;
    return put;
}

void TPutDoc::SetMoneyControlId(TObjectID value)
{
    if (m_moneyControlId == value)
        return;
    m_moneyControlId = value;
    // The loaded record belongs to the former id and is freed, so pointers got from MoneyControl()
    // before must not be used after a change of id. Setting the same id again keeps the object.
    if (m_moneyControl) {
        m_moneyControl->Free();
        m_moneyControl = nullptr;
    }
}

TpdMoneyControl *TPutDoc::MoneyControl()
{
    // Loaded on the first request and kept until the id changes; without an id the result is null.
    if (!m_moneyControl && !m_moneyControlId.isNull())
        m_moneyControl = TPDObject::CreateById<TpdMoneyControl>(this, m_moneyControlId);
    return m_moneyControl;
}

// --- registration ---

void RegisterMoneyControl()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a repeated call does nothing and a call coming back from
    // within does not register twice.
    registered = true;
    RegisterPDClass(TpdMoneyControl::Class(), TpdMoneyControl::GetClassCaption());
    RegisterPDClass(TPutDoc::Class(), QString());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdMoneyControl::Class(), TdmMoneyControl::Class());
    RegisterMoneySchema();
}
