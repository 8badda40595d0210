/*
 * Keeps the amounts of a payment in step while it is edited, and reads its payment state from
 * receipts. Price and count give a sum in the fare currency, and the cross rate turns that into
 * the sum in the payment currency. Setters pass a change along this chain only while IsIdle()
 * holds; otherwise they just store the value. Rates depend on both currencies, the date and the
 * payment kind, and the kind also decides how sums are rounded. The end of the code maps the
 * fields to columns and registers the class with its table.
 */
#include "finpay/fin_pay.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_ptr.h"
#include "kassabooks/fin_kassa_books.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "receipts/fin_check.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

// --- references ---

TObjectID TpdFinPay::CurFareId() const
{
    return ObjectIDDef(m_curFare, m_curFareId);
}
void TpdFinPay::SetCurFareId(TObjectID value)
{
    // The fare currency is one side of the cross rate, so a change here runs RecalcRates, which
    // carries on through SetCrossCourse to the sum in the payment currency.
    if (SetRefIDValue(SyncRefID(m_curFareId, m_curFare), m_curFare, value) && IsIdle())
        RecalcRates();
}
TpdCurrency *TpdFinPay::CurFare()
{
    return GetRefObject(m_curFare, m_curFareId);
}

TObjectID TpdFinPay::CurrencyId() const
{
    return ObjectIDDef(m_currency, m_currencyId);
}
void TpdFinPay::SetCurrencyId(TObjectID value)
{
    if (SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value) && IsIdle())
        RecalcRates();
}
TpdCurrency *TpdFinPay::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

TObjectID TpdFinPay::ScsSpUslugiId() const
{
    return ObjectIDDef(m_scsSpUslugi, m_scsSpUslugiId);
}
// Choosing a service fills in the fare currency, the count and the price from it. A service
// without a currency fills in nothing, since its price could not be rounded or converted.
void TpdFinPay::SetScsSpUslugiId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_scsSpUslugiId, m_scsSpUslugi), m_scsSpUslugi, value) || !IsIdle() || value.isNull())
        return;
    TpdScsSpUslugi *service = ScsSpUslugi();
    if (service->CurrencyId().isNull())
        return;
    // The currency and the count go in before the price, because SetPCost rounds in the fare
    // currency and multiplies by the count at once.
    SetCurFareId(service->CurrencyId());
    if (m_pcount == 0)
        SetPCount(1);
    SetPCost(service->PSum());
}
TpdScsSpUslugi *TpdFinPay::ScsSpUslugi()
{
    return GetRefObject(m_scsSpUslugi, m_scsSpUslugiId);
}

TObjectID TpdFinPay::TypePayId() const
{
    return ObjectIDDef(m_typePay, m_typePayId);
}
// Only stores the reference. The kind is read again whenever a sum is next rounded or a commission
// rate is looked up.
void TpdFinPay::SetTypePayId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_typePayId, m_typePay), m_typePay, value);
}
TpdTypePay *TpdFinPay::TypePay()
{
    return GetRefObject(m_typePay, m_typePayId);
}

TObjectID TpdFinPay::ParentId() const
{
    return ObjectIDDef(m_parent, m_parentId);
}
void TpdFinPay::SetParentId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}
TpdFinPay *TpdFinPay::ParentPay()
{
    return GetRefObject(m_parent, m_parentId);
}

TObjectID TpdFinPay::OrgId() const
{
    return ObjectIDDef(m_org, m_orgId);
}
void TpdFinPay::SetOrgId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value);
}
TpdOrg *TpdFinPay::Org()
{
    return GetRefObject(m_org, m_orgId);
}

// --- amounts ---

double TpdFinPay::RoundByKind(TpdCurrency *currency, double value)
{
    // Only the kind "CA" rounds by the currency's step. A payment without a kind is rounded the
    // ordinary way, and the null test keeps TypePay() from being called for it.
    const bool cash = !TypePayId().isNull() && TypePay()->ShortName() == QLatin1String("CA");
    return cash ? currency->RoundSumByStep(false, value) : currency->RoundSum(value);
}

void TpdFinPay::SetPCost(double value)
{
    if (!SetFloatValue(m_pcost, value) || !IsIdle())
        return;
    // Written straight to the field, so the rounding does not enter the setter again.
    m_pcost = CurFare()->RoundSum(m_pcost);
    RecalcSums();
}

void TpdFinPay::SetPCount(double value)
{
    if (!SetFloatValue(m_pcount, value) || !IsIdle())
        return;
    // A count of zero becomes 1 while editing, so the price total is not wiped out. When not idle,
    // zero is stored as it is.
    if (m_pcount == 0)
        m_pcount = 1;
    RecalcSums();
}

// Rounds the sum but leaves price, count and the payment currency's sum alone. It may therefore be
// less than the price total, and PsumNotPayed returns the difference.
void TpdFinPay::SetPsum(double value)
{
    if (SetFloatValue(m_psum, value) && IsIdle())
        m_psum = CurFare()->RoundSum(m_psum);
}

void TpdFinPay::SetPsumCurrOpl(double value)
{
    if (SetFloatValue(m_psumCurrOpl, value) && IsIdle())
        m_psumCurrOpl = RoundByKind(Currency(), m_psumCurrOpl);
}

void TpdFinPay::SetCrossCourse(double value)
{
    // A sum of 100 at a cross rate of 2.5 becomes 250 in the payment currency, before rounding.
    if (SetFloatValue(m_crossCourse, value) && IsIdle())
        SetPsumCurrOpl(RoundByKind(Currency(), m_crossCourse * m_psum));
}

void TpdFinPay::SetAddDat(TDateTime value)
{
    if (!SetDateTimeValue(m_addDat, value) || !IsIdle())
        return;
    // Without a payment currency the payment is taken to be in the fare currency. The new date is
    // already stored, so the rates that SetCurrencyId computes are for that date.
    if (CurrencyId().isNull())
        SetCurrencyId(CurFareId());
    RecalcRates();
    // SetCrossCourse updates this sum only when SetFloatValue reports true for the rate, so the
    // sum is set here in either case.
    SetPsumCurrOpl(RoundByKind(Currency(), m_crossCourse * m_psum));
}

void TpdFinPay::SetCom(double value)
{
    // The commission is a percentage of the sum in the payment currency: 2 percent of 1000 gives
    // 20.
    if (SetFloatValue(m_com, value) && IsIdle())
        SetPsumCom(RoundByKind(Currency(), m_psumCurrOpl * m_com / 100));
}

// Takes both rates at AddDat, keeps the payment currency's own rate in Course, and stores the
// cross rate last, because that setter recomputes the payment sum. With a fare rate of 90 and a
// payment rate of 100 the cross rate is 0.9; a payment rate of zero gives 1 instead of a division
// by zero.
void TpdFinPay::RecalcRates()
{
    const double f = CurFare()->GetCourse(2, m_addDat);
    const double p = Currency()->GetCourse(2, m_addDat);
    SetCourse(p);
    // A national fare is multiplied by the payment currency's rate itself;
    // any other fare goes through the ratio of the two rates.
    double cross = f == 1 ? p : (p != 0 ? f / p : 1);
    cross = RoundToDigits(5, cross);
    const TObjectID national = GetCurrencyId();
    // Paying a foreign fare in the national currency raises the cross rate by the commission
    // percentage: 90 with 2 percent becomes 91.8. The result is rounded to the number of digits in
    // the cash desk setting.
    if (CurrencyId() == national && CurrencyId() != CurFareId())
        cross =
            RoundToDigits(CashDeskDigits(QStringLiteral("NDE_RATE_ROUNDTO")), cross + CommissionCourse() * cross / 100);
    SetCrossCourse(cross);
}

void TpdFinPay::RecalcSums()
{
    if (!IsIdle())
        return;
    // Psum comes first, because the next step converts it. A price of 12.5 and a count of 4 give
    // 50, and a cross rate of 2 then gives 100.
    SetPsum(RoundByKind(CurFare(), m_pcost * m_pcount));
    if (!CurrencyId().isNull())
        SetPsumCurrOpl(RoundByKind(Currency(), m_crossCourse * m_psum));
}

double TpdFinPay::PriceTotal()
{
    // Computed from price and count each time, not read from Psum, which can be set separately.
    return RoundByKind(CurFare(), m_pcost * m_pcount);
}

double TpdFinPay::PsumReadOnly()
{
    return IsIdle() ? PriceTotal() : 0;
}

double TpdFinPay::PsumNotPayed()
{
    // With a price total of 50 and a Psum of 30 this returns 20; a Psum above the total gives a
    // negative result.
    return IsIdle() ? PriceTotal() - m_psum : 0;
}

double TpdFinPay::PsumNotPayedWithCom()
{
    return IsIdle() ? PriceTotal() - m_psum - m_psumCom : 0;
}

double TpdFinPay::CalcCommission()
{
    if (!IsIdle())
        return 0;
    // Works from price and count instead of the stored sums, and stores nothing. The total is
    // rounded by step here for any payment kind.
    return RoundByKind(Currency(), CurFare()->RoundSumByStep(false, m_pcost * m_pcount) * m_com / 100);
}

double TpdFinPay::CalcSumWithoutCommission()
{
    return IsIdle() ? PriceTotal() - m_psumCom : 0;
}

// Returns a percentage, not a rate. Kinds "CA" and "IN" have one only when a foreign fare is paid
// in the national currency, while "CC" always reads a setting, chosen by whether the payment
// currency is national. Any other kind, or none, gives 0.
double TpdFinPay::CommissionCourse()
{
    if (!IsIdle() || TypePayId().isNull())
        return 0;
    const QString kind = TypePay()->ShortName();
    const TObjectID national = GetCurrencyId();
    if (kind == QLatin1String("CA") || kind == QLatin1String("IN"))
        return CurrencyId() == national && CurFareId() != national
                   ? CashDeskNumber(QStringLiteral("FIN_CHECK_COMISSION_COURSE"))
                   : 0;
    if (kind == QLatin1String("CC"))
        return CashDeskNumber(CurrencyId() != national ? QStringLiteral("FIN_CHECK_PROC")
                                                       : QStringLiteral("FIN_CHECK_PROC_NDE"));
    return 0;
}

QString TpdFinPay::FullInfo() const
{
    QString text = m_info.trimmed();
    if (!m_reason.trimmed().isEmpty())
        text += QLatin1Char(' ') + m_reason;
    return text;
}

// --- the payment state from the receipts ---

bool TpdFinPay::HasRow(const QString &queryName)
{
    // A payment without an identifier cannot be found by the query, so the answer is false without
    // asking the database.
    if (!HasID())
        return false;
    TFWPtr<TpdFinPayList> rows(ListBySQLFile<TpdFinPayList>(GetSession(), TpdFinPay::Class(), queryName,
                                                            {{QStringLiteral("PayID"), IDValue(GetID())}}, true));
    return rows->GetCount() > 0;
}

// When not idle, the state is judged from the payment's own sum alone. Otherwise it comes from the
// receipts, and only if the cash desk is in use.
int TpdFinPay::Payed()
{
    if (!IsIdle())
        return m_psumCurrOpl != 0 ? FullyPayed : NotPayed;
    if (!CashDeskFlag(QStringLiteral("SCS_USE_KASSA")))
        return NotPayed;
    // The full payment query must be asked first. A row from the second query is reported as
    // partly paid, and no row from either as not paid.
    if (HasRow(QStringLiteral("CheckIsPayed")))
        return FullyPayed;
    return HasRow(QStringLiteral("CheckIsNotPayed")) ? PartlyPayed : NotPayed;
}

bool TpdFinPay::IsInFinCheckReport()
{
    return HasRow(QStringLiteral("CheckIsInFinCheckReport"));
}

bool TpdFinPay::CheckIsMain()
{
    return HasRow(QStringLiteral("CheckIsMain"));
}

TObjectID TpdFinPay::FinCheckId()
{
    if (!HasID())
        return TObjectID();
    TFWPtr<TpdFinCheckList> checks(TpdFinCheckList::CreateByFinPay(GetSession(), GetID()));
    return checks->GetCount() > 0 ? checks->Item(0)->GetID() : TObjectID();
}

// Returns what is left of Psum after the receipts: a Psum of 100 with lines of 30 and 20 gives 50,
// and an overpayment gives a negative figure. With nothing paid it returns 0, not the full sum.
double TpdFinPay::Balance()
{
    if (!IsIdle() || !HasID())
        return 0;
    TFWPtr<TpdFinCheckList> checks(TpdFinCheckList::CreateByFinPay(GetSession(), GetID()));
    double paid = 0;
    for (int i = 0; i < checks->GetCount(); ++i) {
        TpdFinCheck *check = checks->Item(i);
        for (int j = 0; j < check->LineCount(); ++j) {
            TpdFinCheckLine *line = check->Line(j);
            // A receipt can hold lines of other sales, and an identifier alone does not say which
            // table it belongs to, so both the identifier and the table are compared.
            if (line->SaleID() == GetID() && line->SaleTable() == SaleTableFinPay)
                paid += line->Psum();
        }
    }
    return paid > 0 ? m_psum - paid : 0;
}

// --- storage ---

void TdmFinPay::DeclareColumns()
{
    // The base class goes first; the status, process and condition columns of the table are not
    // declared here and are left to it.
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdFinPay::staticMetaObject;
    const QString none;
    // The fourth argument equals the VARCHAR length in the table script below, and is 0 for
    // columns of other types. Change a text column's length in both places.
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("CurFareId"), 0, 0, QStringLiteral("CURRENCY"), QStringLiteral("cur_fare_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("CURRENCY"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("ScsSpUslugiId"), 0, 0, QStringLiteral("SCS_SP_USLUGI"),
                      QStringLiteral("scs_sp_uslugi_id"));
    CreateSyncedParam(pd, QStringLiteral("PCost"), 0, 0, none, QStringLiteral("PCost"));
    CreateSyncedParam(pd, QStringLiteral("PCount"), 0, 0, none, QStringLiteral("PCount"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 0, 0, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("PsumCurrOpl"), 0, 0, none, QStringLiteral("psum_curr_opl"));
    // The cross rate is stored in the column kurs, while the column course holds the payment
    // currency's own rate.
    CreateSyncedParam(pd, QStringLiteral("CrossCourse"), 0, 0, none, QStringLiteral("kurs"));
    CreateSyncedParam(pd, QStringLiteral("Course"), 0, 0, none, QStringLiteral("course"));
    CreateSyncedParam(pd, QStringLiteral("TypePayId"), 0, 0, QStringLiteral("SCS_TYPE_PAY"),
                      QStringLiteral("type_pay_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("FIN_PAY"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("NumDoc"), 0, 250, none, QStringLiteral("num_doc"));
    CreateSyncedParam(pd, QStringLiteral("DatDoc"), 0, 0, none, QStringLiteral("dat_doc"));
    CreateSyncedParam(pd, QStringLiteral("BankDoc"), 0, 250, none, QStringLiteral("bank_doc"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("AddInf"), 0, 250, none, QStringLiteral("add_inf"));
    CreateSyncedParam(pd, QStringLiteral("AddNum"), 0, 20, none, QStringLiteral("add_num"));
    CreateSyncedParam(pd, QStringLiteral("Reason"), 0, 250, none, QStringLiteral("Reason"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 500, none, QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("AddDat"), 0, 0, none, QStringLiteral("add_dat"));
    CreateSyncedParam(pd, QStringLiteral("Com"), 0, 0, none, QStringLiteral("Com"));
    CreateSyncedParam(pd, QStringLiteral("PsumCom"), 0, 0, none, QStringLiteral("psum_com"));
    CreateSyncedParam(pd, QStringLiteral("SheduleDat"), 0, 0, none, QStringLiteral("shedule_dat"));
}

namespace {

// The column names must match those in DeclareColumns. The foreign keys need their tables to exist
// already, except for parent_id, which points back to this table.
const char FinPayTableScript[] = R"sql(
CREATE TABLE fin_pay (
  fin_pay_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(32),
  cur_fare_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  scs_sp_uslugi_id NUMERIC(18,0),
  PCost NUMERIC(18,6),
  PCount NUMERIC(18,6),
  Psum NUMERIC(18,6),
  psum_curr_opl NUMERIC(18,6),
  kurs NUMERIC(18,6),
  course NUMERIC(18,6),
  type_pay_id NUMERIC(18,0),
  parent_id NUMERIC(18,0),
  num_doc VARCHAR(250),
  dat_doc TIMESTAMP,
  bank_doc VARCHAR(250),
  org_id NUMERIC(18,0),
  add_inf VARCHAR(250),
  add_num VARCHAR(20),
  Reason VARCHAR(250),
  info VARCHAR(500),
  add_dat TIMESTAMP,
  Com NUMERIC(18,6),
  psum_com NUMERIC(18,6),
  shedule_dat TIMESTAMP,
  PRIMARY KEY (fin_pay_id));
ALTER TABLE fin_pay ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_pay ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_pay ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_pay ADD FOREIGN KEY (cur_fare_id) REFERENCES currency;
ALTER TABLE fin_pay ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_pay ADD FOREIGN KEY (scs_sp_uslugi_id) REFERENCES scs_sp_uslugi;
ALTER TABLE fin_pay ADD FOREIGN KEY (type_pay_id) REFERENCES scs_type_pay;
ALTER TABLE fin_pay ADD FOREIGN KEY (parent_id) REFERENCES fin_pay;
ALTER TABLE fin_pay ADD FOREIGN KEY (org_id) REFERENCES org;
)sql";

} // namespace

void RegisterFinPay()
{
    // Makes repeated calls harmless: the classes and the script are registered once per run of the
    // program.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinPay::Class(), QString());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinPay::Class(), TdmFinPay::Class());
    RegisterSchemaScript(QStringLiteral("finance.finpay.tables"), FinanceDocumentsOrder + 55,
                         QString::fromUtf8(FinPayTableScript));
}
