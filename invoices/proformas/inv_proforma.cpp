/*
 * Implements the proforma, its lines and their database mappers. While an object is idle its
 * setters chain: a client person sets the customer, the customer fills a missing payer, and the
 * payer picks a bank account in the proforma's currency. On a line, the service brings the unit
 * and the unit brings the price from the service's rate. On an object that is not idle the setters
 * store the value and leave the dependent fields alone. RegisterProformas pairs the classes with
 * their mappers and gives the sale invoice two functions that read a proforma by identifier.
 */
#include "proformas/inv_proforma.h"

#include "bank/ref_bank_acc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "invoicestore/fin_account_store.h"
#include "books/fin_small_books.h"
#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"
#include "services/fin_raboty.h"
#include "staff/ref_employes.h"
#include "rates/inv_uslugi_cost.h"
#include "rates/ref_amount.h"
#include "rates/ref_currency.h"
#include "staff/ref_people.h"
#include "units/ref_units.h"
#include "shell_session.h"
#include "sql/sql_session.h"

// --- TpdFinProforma ---

TpdContract *TpdFinProforma::Contract()
{
    // Each reference is kept as an identifier and a pointer. The getters hand both to GetRefObject
    // and the setters hand both to SyncRefID and SetRefIDValue, so neither member should be
    // assigned alone.
    return GetRefObject(m_contract, m_contractId);
}

TpdOrg *TpdFinProforma::OrgPlat()
{
    return GetRefObject(m_orgPlat, m_orgPlatId);
}

TpdOrg *TpdFinProforma::Org()
{
    return GetRefObject(m_org, m_orgId);
}

TpdMoneyControl *TpdFinProforma::MoneyControl()
{
    return GetRefObject(m_moneyControl, m_moneyControlID);
}

TpdOrgBankAcc *TpdFinProforma::BankAccIn()
{
    return GetRefObject(m_bankAccIn, m_bankAccInId);
}

TpdOrgBankAcc *TpdFinProforma::BankAccOut()
{
    return GetRefObject(m_bankAccOut, m_bankAccOutId);
}

TpdFinTypeCost *TpdFinProforma::TypeCost()
{
    return GetRefObject(m_typeCost, m_typeCostId);
}

TpdPeople *TpdFinProforma::PeopleClient()
{
    return GetRefObject(m_peopleClient, m_peopleClientId);
}

TpdEmployes *TpdFinProforma::Employee()
{
    return GetRefObject(m_employee, m_employeeId);
}

TpdFinUslugi *TpdFinProformaLine::Uslugi()
{
    return GetRefObject(m_uslugi, m_uslugiId);
}

TpdEDIZ *TpdFinProformaLine::EdIz()
{
    return GetRefObject(m_edIz, m_edIzId);
}

// On an idle proforma dated 10 March, a due date of 5 March is stored as 10 March and one of 15
// March stays. When the proforma is not idle the value is stored as given, even if it is earlier.
void TpdFinProforma::SetDatEnd(TDateTime value)
{
    // A payment due before the proforma is written is due on its date.
    if (IsIdle() && value.value() < Dat().value())
        value = Dat();
    if (SetDateTimeValue(m_datEnd, value))
        SetModified(true);
}

void TpdFinProforma::SetOrgId(TObjectID value)
{
    // A payer that is already set survives a change of customer, since only a null payer is
    // filled. SetOrgPlatId then goes on to the bank account.
    if (SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) && IsIdle() && OrgPlatId().isNull())
        SetOrgPlatId(value);
}

void TpdFinProforma::SetOrgPlatId(TObjectID value)
{
    // SetRefIDValue must stay the first operand because it does the storing: with IsIdle() in
    // front, an object that is not idle would lose the value. Without a currency the account is
    // left as it was.
    if (SetRefIDValue(SyncRefID(m_orgPlatId, m_orgPlat), m_orgPlat, value) && IsIdle() && !CurrencyId().isNull())
        SetBankAccOutId(TpdOrgBankAccList::GetFirstIdByOrgCurrency(GetSession(), value, CurrencyId()));
}

void TpdFinProforma::SetCurrencyId(TObjectID value)
{
    // The comparison needs the old currency, so the inherited setter runs last. Setting the same
    // currency again keeps both accounts. GetOrgId() is the own organisation, not the customer
    // that OrgId() returns.
    if (value != CurrencyId() && IsIdle()) {
        SetBankAccInId(TpdOrgBankAccList::GetFirstIdByOrgCurrency(GetSession(), GetOrgId(), value));
        SetBankAccOutId(TObjectID());
    }
    inherited::SetCurrencyId(value);
}

void TpdFinProforma::SetPeopleClientId(TObjectID value)
{
    // Clearing the person leaves the customer as it is, while a new person replaces a customer
    // already chosen.
    if (!SetRefIDValue(SyncRefID(m_peopleClientId, m_peopleClient), m_peopleClient, value) || !IsIdle() ||
        value.isNull())
        return;
    TFWPtr<TpdPeople> person(TPDObject::CreateById<TpdPeople>(GetSession(), value));
    SetOrgId(person->OrgID());
}

QString TpdFinProforma::ContractContractEnclosureName()
{
    if (ContractId().isNull())
        return QString();
    return TFWPtr<TpdContract>(TPDObject::CreateById<TpdContract>(GetSession(), m_contractId))->GetDisplayText();
}

void TpdFinProforma::SetContractContractEnclosureName(const QString &value)
{
    // Any other text is ignored, so a contract can be cleared through this property but not
    // chosen. SetModified runs only if clearing changed the reference.
    if (value.isEmpty() && SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, TObjectID()))
        SetModified(true);
}

QString TpdFinProforma::PSumWithNdsPropis()
{
    // Currency() is dereferenced below, so a proforma without a currency has to leave here with an
    // empty text.
    if (CurrencyId().isNull())
        return QString();
    return Currency()->SumInWords(PSumWithNds(), false, false, QStringLiteral(" "), true);
}

QString TpdFinProforma::PSumNdsPropis()
{
    if (CurrencyId().isNull())
        return QString();
    return Currency()->SumInWords(PSumNds(), false, false, QStringLiteral(" "), true);
}

QString TpdFinProforma::BankAccOutBankAcc()
{
    if (BankAccOutId().isNull())
        return QString();
    return TFWPtr<TpdOrgBankAcc>(TPDObject::CreateById<TpdOrgBankAcc>(GetSession(), m_bankAccOutId))->BankAcc();
}

void TpdFinProforma::SetBankAccOutBankAcc(const QString &value)
{
    if (value.isEmpty()) {
        SetBankAccOutId(TObjectID());
        return;
    }
    // Writing back the number already shown ends here, which keeps the chosen account and saves
    // the search by key.
    if (value == BankAccOutBankAcc())
        return;
    TFWPtr<TpdOrgBankAcc> account(TFWObject::Create<TpdOrgBankAcc>(GetSession()));
    // Abort leaves the method, so after an unknown number the previous account is still set.
    if (!account->LoadByKeyValue(value))
        Abort();
    SetBankAccOutId(account->GetID());
}

void TpdFinProforma::CopyFrom(TPDObject *source)
{
    inherited::CopyFrom(source);
    // The number and the debt record are set after the inherited copy, so values it took from the
    // source do not remain. A source of another class gets no further than these head fields.
    SetNum(GetNextNumber());
    SetMoneyControlID(TObjectID());
    auto *from = dynamic_cast<TpdFinProforma *>(source);
    if (!from)
        return;
    TpdFlowLineDatNumList *lines = GetLines();
    lines->Clear();
    TpdFlowLineDatNumList *sourceLines = from->GetLines();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        // The casts are unchecked and rely on LineClass(), which gives TpdFinProformaLine as the
        // line class of a proforma.
        auto *sourceLine = static_cast<TpdFinProformaLine *>(sourceLines->Item(i));
        auto *line = static_cast<TpdFinProformaLine *>(lines->Append());
        line->AssignProperties(sourceLine, sourceLine->metaObject());
        // Kol, PCost, Nds and the sums are published on the line without a WRITE accessor, so
        // AssignProperties cannot carry them. They are copied from one sum object to the other
        // instead.
        TSumObjectWithNde *sum = line->GetSumNde();
        TSumObjectWithNde *sourceSum = sourceLine->GetSumNde();
        sum->SetKol(sourceSum->Kol());
        sum->SetPCost(sourceSum->PCost());
        sum->SetPCostNde(sourceSum->PCostNde());
        sum->SetPSum(sourceSum->PSum());
        sum->SetPSumNde(sourceSum->PSumNde());
        sum->SetNds(sourceSum->Nds());
        // Set after AssignProperties, so that a document identifier copied from the source line
        // gives way to this proforma's.
        line->SetDocId(GetID());
    }
}

QString TpdFinProforma::DatNum() const
{
    // Fifteen digits keep a long number out of exponent form, so 1234567 is printed whole.
    return QStringLiteral("№") + QString::number(Num(), 'g', 15) + QStringLiteral(" от ") + DateToStr(Dat());
}

const TPDClass *TpdFinProforma::LineClass()
{
    return &TpdFinProformaLine::Class();
}

void TpdFinProforma::Delete()
{
    // The line rows refer to the proforma through fin_proforma_id, so they are removed while its
    // row still exists.
    GetLines()->DeleteAllAndSave();
    inherited::Delete();
}

// --- TpdFinProformaLine ---

void TpdFinProformaLine::SetUslugiId(TObjectID value)
{
    // A line that already has a unit keeps both its unit and its price. Otherwise SetEdIzId below
    // also prices the line, which works because the new service is stored by then.
    if (!SetRefIDValue(SyncRefID(m_uslugiId, m_uslugi), m_uslugi, value) || !IsIdle() || value.isNull() ||
        !EdIzId().isNull())
        return;
    TFWPtr<TpdFinUslugi> service(TPDObject::CreateById<TpdFinUslugi>(GetSession(), value));
    SetEdIzId(service->EdIzId());
}

void TpdFinProformaLine::SetEdIzId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_edIzId, m_edIz), m_edIz, value) && IsIdle() && !UslugiId().isNull())
        PriceFromRate();
}

void TpdFinProformaLine::PriceFromRate()
{
    // The price type and the currency come from the proforma, so a line that is not attached to
    // one keeps its price.
    auto *proforma = dynamic_cast<TpdFinProforma *>(Doc());
    if (!proforma)
        return;
    TFWPtr<TpdFinUslugiCostList> rates(TpdFinUslugiCostList::CreateByUslugiTypeCostCurrency(
        GetSession(), UslugiId(), proforma->TypeCostId(), proforma->CurrencyId()));
    if (rates->GetCount() == 0)
        return;
    // When several rates match, the first one in the list's order is used.
    TpdFinUslugiCost *rate = rates->Item(0);
    TFWPtr<TpdEDIZRecalcList> conversions(
        TpdEDIZRecalcList::CreateByUnits(GetSession(), EdIzId(), rate->Uslugi()->EdIzId()));
    // A rate of 120 with Nom 1 and DeNom 60 gives a price of 120 * 1 / 60 = 2. Without a
    // conversion record, or with a zero DeNom, the rate's price is taken unconverted.
    double price = rate->CostCur();
    if (conversions->GetCount() > 0 && conversions->Item(0)->DeNom() != 0)
        price = price * conversions->Item(0)->Nom() / conversions->Item(0)->DeNom();
    GetSum()->SetPCost(price);
}

// --- TpdFinProformaList ---

TpdFinProformaList *TpdFinProformaList::CreateOpenOfOrg(TFWObject *owner, TObjectID orgId)
{
    // The query is chosen by the lambda, so the condition for an open proforma stands in
    // TdmFinProforma::OpenOpenOfOrg and is changed there.
    return CreateListFromMapper<IDMFinProforma, TpdFinProformaList>(
        owner, &TpdFinProforma::Class(), [&](IDMFinProforma *dm) { dm->OpenOpenOfOrg(orgId); });
}

// --- mappers ---

void TdmFinProforma::DeclareColumns()
{
    TdmFlowDocSum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinProforma::staticMetaObject;
    const QString none;
    // Each call pairs a published property, given by name, with a column of fin_proforma. A
    // property renamed in the class has to be renamed here too, as the compiler does not check the
    // text.
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgPlatId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_plat_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("MoneyControlID"), 0, 0, QStringLiteral("MONEY_CONTROL"),
                      QStringLiteral("money_control_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccInId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_in_id"));
    CreateSyncedParam(pd, QStringLiteral("BankAccOutId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_out_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeCostId"), 0, 0, QStringLiteral("FIN_TYPE_COST"),
                      QStringLiteral("fin_type_cost_id"));
    CreateSyncedParam(pd, QStringLiteral("PeopleClientId"), 0, 0, QStringLiteral("PEOPLE"),
                      QStringLiteral("people_client_id"));
    CreateSyncedParam(pd, QStringLiteral("EmployeeId"), 0, 0, QStringLiteral("EMPLOYES"),
                      QStringLiteral("employee_id"));
}

void TdmFinProforma::OpenByMoneyControl(TObjectID moneyControlId)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where money_control_id=") + IDToStr(moneyControlId), nullptr, QString(),
           nullptr);
}

void TdmFinProforma::OpenOpenOfOrg(TObjectID orgId)
{
    // The text continues the select of all rows, so that select must end with the table name for
    // the alias "a" to fit. The organisation is matched on the debt record, not on the proforma's
    // own columns. A proforma with a null money_control_id never satisfies "in" and is not listed.
    RunSQL(GetSelectAllSQL() + QStringLiteral(" a where  a.money_control_id in ") +
               QStringLiteral("(select money_control_id from money_control b ") + QStringLiteral("where b.org_id = ") +
               IDToStr(orgId) + QStringLiteral("  and b.id_account is null)"),
           nullptr, QString(), nullptr);
}

void TdmFinProformaLine::DeclareColumns()
{
    TdmFlowLineSumNde3Kol::DeclareColumns();
    const QMetaObject *pd = &TpdFinProformaLine::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("UslugaInfo"), 0, 500, QString(), QStringLiteral("usluga_info"));
    CreateSyncedParam(pd, QStringLiteral("UslugiId"), 0, 0, QStringLiteral("FIN_USLUGI"),
                      QStringLiteral("fin_uslugi_id"));
    CreateSyncedParam(pd, QStringLiteral("EdIzId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
}

// --- registration ---

namespace {

// Loads a temporary proforma and returns its two identifiers through the reference parameters.
// TpdFinAccountSale receives this function as a pointer.
void ProformaLinks(TDMSession *session, TObjectID proformaId, TObjectID &moneyControlId, TObjectID &contractId)
{
    TFWPtr<TpdFinProforma> proforma(TFWObject::Create<TpdFinProforma>(session));
    proforma->Load(proformaId);
    moneyControlId = proforma->MoneyControlID();
    contractId = proforma->ContractId();
}

QString ProformaProcessName(TDMSession *session, TObjectID proformaId)
{
    TFWPtr<TpdFinProforma> proforma(TFWObject::Create<TpdFinProforma>(session));
    proforma->Load(proformaId);
    return proforma->FlowProcessName();
}

} // namespace

void RegisterProformas()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinProforma::Class(), QStringLiteral("Проформа"));
    RegisterPDClass(TpdFinProformaLine::Class(), QStringLiteral("Линия проформы"));
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // Both classes need a mapper pair here as well as the registration above, so a new persistent
    // class takes two calls.
    factory->RegisterClasses(TpdFinProforma::Class(), TdmFinProforma::Class());
    factory->RegisterClasses(TpdFinProformaLine::Class(), TdmFinProformaLine::Class());
    TpdFinAccountSale::SetProformaLinks(&ProformaLinks);
    TpdFinAccountSale::SetProformaNameLink(&ProformaProcessName);
}
