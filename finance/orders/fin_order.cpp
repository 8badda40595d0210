/*
 * Keeps a customer order's sums, customer data and conversion flag in step as single fields
 * change, and maps the order to its table. The follow-up work in the setters runs only while the
 * order is idle, so loading puts stored values back without recalculating, querying or saving. A
 * new discount percent gives the discount sum, which in turn gives the amount to pay; a new price
 * goes straight to the amount to pay. Registration ties the order class to its mapper and supplies
 * the table script, whose columns must agree with those the mapper declares.
 */
#include "orders/fin_order.h"

#include "books/fin_small_books.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_words.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"

namespace {

// The inventory documents' table the conversion flag is shared with.
const char InventoryTable[] = "TMC_DOC";

QVariant OrderIDValue(const TPDObject *order)
{
    return IDValue(order->GetID());
}

// Runs a named query of the orders' table with its values bound; true when
// it gave a row.
bool RunOrderQuery(TDMSession *session, const QString &name, const QVariantMap &vars)
{
    // The two lists run in parallel: a name and its value must sit at the same index. QVariantMap
    // iterates in key order, so OrderID comes before X however the caller wrote them.
    QVariantList names;
    QVariantList values;
    TSQLParams params;
    for (auto it = vars.begin(); it != vars.end(); ++it) {
        names << it.key();
        values << it.value();
        params.SetValue(it.key(), it.value());
    }
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinOrder::Class(), query.get(), values, names, name, &params);
    // The answer is taken before Close, while the result set is still open. A statement that opens
    // no result set counts as no row.
    const bool found = query->Active() && !query->IsEmpty();
    query->Close();
    return found;
}

} // namespace

// --- TpdFinOrder ---

int TpdFinOrder::RoundDigits()
{
    return GetFinEntRoundOrder(GetSession());
}

double TpdFinOrder::RoundSum(double value)
{
    return double(fwRoundTo(value, RoundDigits()));
}

// Rounding comes before the store, so the returned flag speaks of the rounded sum, and callers
// recalculate on that.
bool TpdFinOrder::SetOrderSum(double &field, double value)
{
    return SetFloatValue(field, IsIdle() ? RoundSum(value) : value);
}

// The price is unrounded, so the difference is rounded again in SetPSumOpl. With two decimals,
// 100.556 less 10.06 is 90.496 and is kept as 90.50.
void TpdFinOrder::RecalcOpl()
{
    SetPSumOpl(m_psumPrice - m_psumDiscount);
}

void TpdFinOrder::SetDiscount(double value)
{
    // Read before the first store, which may itself mark the order modified.
    const bool wasModified = GetModified();
    if (!SetFloatValue(m_discount, value) || !IsIdle())
        return;
    // A price of 200 at 15 percent gives a discount of 30, and SetPSumDiscount then brings the
    // amount to pay to 170. This must come before Save, so that the percent and its sums are
    // written together.
    SetPSumDiscount(m_psumPrice * m_discount / 100);
    // A stored order keeps its discount at once, as modified as it was
    // before; a new one is written by whoever saves it.
    if (HasID()) {
        Save();
        SetModified(wasModified);
    }
}

void TpdFinOrder::SetDatFakt(TDateTime value)
{
    SetDateTimeValue(m_datFakt, value);
}

void TpdFinOrder::ApplyDiscountBySum()
{
    // The customer is handed too: a customer just picked is not stored yet.
    TFWPtr<TpdFinDiscountTypeList> types(ListBySQLFile<TpdFinDiscountTypeList>(
        this, TpdFinDiscountType::Class(), QStringLiteral("CreateBySum2"),
        {{QStringLiteral("OrderID"), OrderIDValue(this)}, {QStringLiteral("OrgID"), IDValue(OrgID())}}, true));
    // Only the first row counts, so the query's own ordering decides which discount wins.
    // SetDiscount may save a stored order here.
    if (types->GetCount() > 0)
        SetDiscount(types->Item(0)->Percent());
}

void TpdFinOrder::SetDatSettling(TDateTime value)
{
    // The paid sum is a copy made at this moment. If the amount to pay later goes from 170 to 220,
    // PSumDolg shows 50.
    if (SetDateTimeValue(m_datSettling, value) && IsIdle())
        SetPSumPaid(m_psumOpl);
}

void TpdFinOrder::SetOrgID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_orgID, m_org), m_org, value) || !IsIdle())
        return;
    // The contact person goes first: applying the discount may save the order, which would
    // otherwise store the former customer's contact with the new customer.
    SetEmployesID(TObjectID());
    ApplyDiscountBySum();
}

void TpdFinOrder::SetMemberID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_memberID, m_member), m_member, value) || !IsIdle())
        return;
    // A null identifier clears the subdivision without calling Member(), whose result is
    // dereferenced here.
    SetPdrId(value.isNull() ? TObjectID() : Member()->PdrID());
}

void TpdFinOrder::SetPSumPrice(double value)
{
    if (SetFloatValue(m_psumPrice, value) && IsIdle())
        RecalcOpl();
}

void TpdFinOrder::SetPSumDiscount(double value)
{
    // During loading the stored amount to pay stands, whatever order the columns are read in.
    if (SetOrderSum(m_psumDiscount, value) && IsIdle())
        RecalcOpl();
}

void TpdFinOrder::SetX(int value)
{
    if (m_x == value)
        return;
    // The table is looked for first because both queries below concern inventory documents, which
    // an installation may not have.
    if (IsIdle() && MapperInterface<IDMFinOrder>(this)->HasInventoryDocuments()) {
        TDMSession *session = GetSession();
        // Any returned row refuses the change, whatever it holds: a query giving one row with a
        // count of 0 would refuse too.
        if (RunOrderQuery(session, QStringLiteral("CountTmcForOrder"),
                          {{QStringLiteral("OrderID"), OrderIDValue(this)}}))
            throw Exception(QStringLiteral("Преобразование невозможно"));
        RunOrderQuery(session, QStringLiteral("SetXTmc"),
                      {{QStringLiteral("X"), value}, {QStringLiteral("OrderID"), OrderIDValue(this)}});
    }
    SetIntegerValue(m_x, value);
}

double TpdFinOrder::PSumDolg()
{
    // An overpaid order gives a negative debt: 170 to pay and 200 paid is -30.
    return RoundSum(m_psumOpl - m_psumPaid);
}

void TpdFinOrder::CopyFrom(TPDObject *source)
{
    // The base copy runs first, so the number, date and empty folder set below are what remain.
    TpdFlowDocDatNum::CopyFrom(source);
    SetNum(GetNextNumber());
    SetDat(GetDateWork());
    SetFolder(QString());
}

// --- TdmFinOrder ---

bool TdmFinOrder::HasInventoryDocuments()
{
    // Firebird keeps unquoted table names in upper case, so the name searched for must be upper
    // case too. A match tells only that the table exists, not that this order has documents.
    return SelectValue(this, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = :name"),
                       {{QStringLiteral("name"), QString::fromLatin1(InventoryTable)}})
        .isValid();
}

void TdmFinOrder::DeclareColumns()
{
    // The first name in each call is a property of TpdFinOrder and the last a column of fin_order;
    // renaming either means changing it here as well.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdFinOrder::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("DatSettling"), 0, 0, none, QStringLiteral("dat_settling"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("EmployesID"), 0, 0, QStringLiteral("PEOPLE"), QStringLiteral("employes_id"));
    CreateSyncedParam(pd, QStringLiteral("ContractID"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Folder"), 0, 250, none, QStringLiteral("Folder"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 2000, none, QStringLiteral("rem"));
    // The pair 6, 18 mirrors NUMERIC(18,6) in the table script, as 0, 250 mirrors VARCHAR(250);
    // change both sides together.
    CreateSyncedParam(pd, QStringLiteral("Discount"), 6, 18, none, QStringLiteral("Discount"));
    CreateSyncedParam(pd, QStringLiteral("PSumPrice"), 6, 18, none, QStringLiteral("psum_price"));
    CreateSyncedParam(pd, QStringLiteral("PSumDiscount"), 6, 18, none, QStringLiteral("psum_discount"));
    CreateSyncedParam(pd, QStringLiteral("PSumOpl"), 6, 18, none, QStringLiteral("psum_opl"));
    CreateSyncedParam(pd, QStringLiteral("PSumForDiscount"), 6, 18, none, QStringLiteral("psum_for_discount"));
    CreateSyncedParam(pd, QStringLiteral("PSumForDiscountCalc"), 6, 18, none, QStringLiteral("psum_for_discount_calc"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 9, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("PSumPaid"), 6, 18, none, QStringLiteral("psum_paid"));
    CreateSyncedParam(pd, QStringLiteral("ClientName"), 0, 250, none, QStringLiteral("client_name"));
    CreateSyncedParam(pd, QStringLiteral("ClientPhone"), 0, 250, none, QStringLiteral("client_phone"));
    CreateSyncedParam(pd, QStringLiteral("MemberID"), 0, 0, QStringLiteral("EMPLOYES"), QStringLiteral("member_id"));
    CreateSyncedParam(pd, QStringLiteral("DatPlan"), 0, 0, none, QStringLiteral("dat_plan"));
    CreateSyncedParam(pd, QStringLiteral("DatFakt"), 0, 0, none, QStringLiteral("dat_fakt"));
    CreateSyncedParam(pd, QStringLiteral("PlanTime"), 0, 250, none, QStringLiteral("plan_time"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
}

namespace {

// The referenced tables must exist before this script runs. The foreign keys name no delete
// action, so a customer or employee still used by an order cannot be deleted.
const char OrderTableScript[] = R"sql(
CREATE TABLE fin_order (
  fin_order_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  Changetime TIMESTAMP,
  owner VARCHAR(32),
  Dat TIMESTAMP,
  Num NUMERIC(18,6),
  dat_end TIMESTAMP,
  dat_settling TIMESTAMP,
  org_id NUMERIC(18,0),
  employes_id NUMERIC(18,0),
  contract_id NUMERIC(18,0),
  Folder VARCHAR(250),
  rem VARCHAR(2000),
  Discount NUMERIC(18,6),
  psum_price NUMERIC(18,6),
  psum_discount NUMERIC(18,6),
  psum_opl NUMERIC(18,6),
  psum_for_discount NUMERIC(18,6),
  psum_for_discount_calc NUMERIC(18,6),
  X NUMERIC(9,0),
  psum_paid NUMERIC(18,6),
  client_name VARCHAR(250),
  client_phone VARCHAR(250),
  member_id NUMERIC(18,0),
  dat_plan TIMESTAMP,
  dat_fakt TIMESTAMP,
  plan_time VARCHAR(250),
  pdr_id NUMERIC(18,0),
  PRIMARY KEY (fin_order_id));
ALTER TABLE fin_order ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_order ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_order ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_order ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_order ADD FOREIGN KEY (employes_id) REFERENCES people;
ALTER TABLE fin_order ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_order ADD FOREIGN KEY (member_id) REFERENCES employes;
ALTER TABLE fin_order ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
CREATE INDEX fin_order_dat ON fin_order (Dat);
CREATE INDEX fin_order_org ON fin_order (org_id);
)sql";

} // namespace

void RegisterFinOrders()
{
    RegisterPDClass(TpdFinOrder::Class(), QString());
    // SetX gets IDMFinOrder through this pairing of class and mapper.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinOrder::Class(), TdmFinOrder::Class());
    RegisterSchemaScript(QStringLiteral("finance.orders"), FinanceDocumentsOrder + 50,
                         QString::fromUtf8(OrderTableScript));
}
