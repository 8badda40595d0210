/*
 * Maps credit checks, priced services and payment types onto three tables and gives each its own
 * rules. A mapper constructor ties property names to columns and the script near the end creates
 * those columns, so both lists and the Q_PROPERTY names have to change together. A finder appends
 * a condition to the mapper's select-all statement and opens it; a fetch through the same mapper
 * then fills the object. RegisterKassaBooks pairs the object classes with their mappers, which the
 * loading code relies on to reach a finder interface from an object.
 */
#include "kassabooks/fin_kassa_books.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_user_dialogs.h"
#include "nsi/ref_nsi_books.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <cmath>

// --- credit checks ---

void TpdScsSpCreditCheck::SetPsumCurr(double value)
{
    // The rest is reset only when SetFloatValue returns true and the object is idle. With an
    // amount of 100 and a rest of 40, setting 150 on an idle check makes the rest 150, not 90; on
    // a check that is not idle the rest stays 40.
    if (SetFloatValue(m_psumCurr, value) && IsIdle())
        SetPsumOstCurr(value);
}

TpdCurrency *TpdScsSpCreditCheck::Currency()
{
    // Passes the object pointer and the identifier kept beside it as a pair; the three getters
    // below resolve their references in the same way.
    return GetRefObject(m_currency, m_currencyId);
}

TpdMoneyControl *TpdScsSpCreditCheck::MoneyControl()
{
    return GetRefObject(m_moneyControl, m_moneyControlId);
}

TpdFinMoneyDocContract *TpdScsSpCreditCheck::MoneyDocContract()
{
    return GetRefObject(m_moneyDocContract, m_moneyDocContractId);
}

TpdOrg *TpdScsSpCreditCheck::Org()
{
    return GetRefObject(m_org, m_orgId);
}

QString TpdScsSpCreditCheck::Info()
{
    // The identifier decides, not the number: a check with its number filled in but no identifier
    // still gives an empty text.
    if (!HasID())
        return QString();
    // Currency() is dereferenced only after the identifier proves not null. Without a currency the
    // text ends with the space that follows the date.
    const QString currency = CurrencyId().isNull() ? QString() : Currency()->Kod();
    return QStringLiteral("№ ") + m_numCreditCheck + QStringLiteral(" на ") + DateToStr(m_datOper) + QLatin1Char(' ') +
           currency;
}

// The condition is appended straight to GetSelectAllSQL, so that statement must not bring a WHERE
// of its own; the other finders in this file rest on the same. dat_oper is matched by equality, so
// a time of day that the literal left out would keep the row from being found.
void SelectCreditCheckByDatNumCurrency(TSQLObjectBase *mapper, TDateTime datOper, const QString &number,
                                       TObjectID currencyId)
{
    // The date goes as the connection's own literal, as the column is
    // compared in the database's format; the number a user typed is bound.
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() + QStringLiteral(" where dat_oper = '") +
                   mapper->Session()->DateToStrSession(datOper) +
                   QStringLiteral("' and num_credit_check = :num and currency_id = :currency"),
               {{QStringLiteral("num"), number}, {QStringLiteral("currency"), IDValue(currencyId)}});
}

void SelectCreditChecksByMoneyControl(TSQLObjectBase *mapper, TObjectID moneyControlId)
{
    // The identifier becomes part of the statement text through IDToStr, so there is nothing to
    // bind and the parameter list is empty.
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() + QStringLiteral(" where MONEY_CONTROL_ID = ") + IDToStr(moneyControlId), {});
}

void SelectOpenCreditChecksByCurrency(TSQLObjectBase *mapper, TObjectID currencyId)
{
    // A null rest fails the comparison with 0 and its row is left out, while a rest of -5 is
    // selected. The index scs_sp_credit_check_open covers the two columns tested here.
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() + QStringLiteral(" where currency_id = ") + IDToStr(currencyId) +
                   QStringLiteral(" and psum_ost_curr <> 0"),
               {});
}

TdmScsSpCreditCheck::TdmScsSpCreditCheck(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("scs_sp_credit_check"), QStringLiteral("scs_sp_credit_check_id"),
                 &TpdScsSpCreditCheck::staticMetaObject)
{
    const QMetaObject *pd = &TpdScsSpCreditCheck::staticMetaObject;
    // refTable names the referenced table for a reference column and is null for a plain one; the
    // loop below turns that null into an empty QString.
    struct Column
    {
        const char *property;
        int scale;
        int size;
        const char *refTable;
        const char *column;
    };
    // The compiler does not check the property strings, so a renamed Q_PROPERTY must be renamed
    // here too. Non-zero sizes repeat the widths in the table script: NumCreditCheck has 250 for
    // VARCHAR(250), TransactionType 3 for NUMERIC(3,0). Dates, sums, the rate and references pass
    // 0.
    static const Column columns[] = {
        {"NumCreditCheck", 0, 250, nullptr, "num_credit_check"},
        {"BillNumber", 0, 250, nullptr, "bill_number"},
        {"DatOper", 0, 0, nullptr, "dat_oper"},
        {"PsumCurr", 0, 0, nullptr, "psum_curr"},
        {"PsumOstCurr", 0, 0, nullptr, "psum_ost_curr"},
        {"CurrencyId", 0, 0, "currency", "currency_id"},
        {"MoneyControlId", 0, 0, "money_control", "money_control_id"},
        {"MoneyDocContractID", 0, 0, "fin_money_doc_contract", "money_doc_contract_id"},
        {"OrgID", 0, 0, "org", "org_id"},
        {"TransactionType", 0, 3, nullptr, "transaction_type"},
        {"OrderNumber", 0, 10, nullptr, "order_number"},
        {"ConfirmationDate", 0, 0, nullptr, "confirmation_date"},
        {"ProtocolType", 0, 10, nullptr, "protocol_type"},
        {"CardTypeID", 0, 2, nullptr, "card_type_id"},
        {"CardType", 0, 50, nullptr, "card_type"},
        {"CardSubtype", 0, 50, nullptr, "card_subtype"},
        {"CVC2Exist", 0, 1, nullptr, "cvc2_exist"},
        {"LastName", 0, 50, nullptr, "last_name"},
        {"FirstName", 0, 50, nullptr, "first_name"},
        {"MiddleName", 0, 50, nullptr, "middle_name"},
        {"Address", 0, 100, nullptr, "address"},
        {"Email", 0, 50, nullptr, "email"},
        {"ApprovalCode", 0, 20, nullptr, "approval_code"},
        {"ResponseCode", 0, 20, nullptr, "response_code"},
        {"Recommendation", 0, 250, nullptr, "Recommendation"},
        {"ErrorMessage", 0, 250, nullptr, "ErrorMessage"},
        {"Comment", 0, 250, nullptr, "FComment"},
        {"CurrencyRate", 0, 0, nullptr, "currency_rate"},
        {"CountryCode", 0, 20, nullptr, "country_code"},
        {"IPaddress", 0, 20, nullptr, "ipaddress"},
        {"Bankissuer", 0, 250, nullptr, "Bankissuer"},
        {"ProcessingSystemCode", 0, 250, nullptr, "proc_sys_code"},
        {"ProcessingSystemCodeDescription", 0, 250, nullptr, "proc_sys_code_desc"},
        {"ProcessingSystemName", 0, 250, nullptr, "proc_sys_name"},
        {"ClientIP", 0, 250, nullptr, "clientip"},
        {"Cardholder", 0, 250, nullptr, "cardholder"},
        {"OrderState", 0, 250, nullptr, "orderstate"},
        {"CustomerMessage", 0, 250, nullptr, "customermessage"},
        {"PacketDate", 0, 0, nullptr, "packetdate"},
        {"CheckValue", 0, 250, nullptr, "checkvalue"},
    };
    for (const Column &c : columns)
        CreateSyncedParam(pd, QString::fromLatin1(c.property), c.scale, c.size,
                          c.refTable ? QString::fromLatin1(c.refTable) : QString(), QString::fromLatin1(c.column));
}

TpdScsSpCreditCheck *LoadCreditCheck(TDMSession *session, const QString &number, TObjectID currencyId,
                                     TDateTime datOper)
{
    // Held by an owning pointer until the end, so an exception from the selection or the fetch
    // destroys the new object instead of leaking it.
    auto check = MakeOwned(TFWObject::Create<TpdScsSpCreditCheck>(session));
    // The finder takes date, number, currency, while this function takes number, currency, date;
    // keep the reordering when touching either signature.
    MapperInterface<IDMCreditCheck>(check.get())->SelectByDatNumCurrency(datOper, number, currencyId);
    // Reads from the selection just opened, so it must come second. The result is not tested:
    // without a matching row the object is returned all the same, and the caller has to look at
    // its identifier.
    check->GetDMInterface()->FetchObject(check.get());
    return check.release();
}

TpdScsSpCreditCheckList *CreateCreditCheckListByCurrency(TDMSession *session, TObjectID currencyId)
{
    // The lambda decides which rows the list gets by opening the finder's selection; currencyId is
    // captured by value.
    return CreateListFromMapper<IDMCreditCheck, TpdScsSpCreditCheckList>(
        session, &TpdScsSpCreditCheck::Class(),
        [currencyId](IDMCreditCheck *dm) { dm->SelectOpenByCurrency(currencyId); });
}

TpdScsSpCreditCheck *CurrentCreditCheck(TPDList *list)
{
    // Gives null for a null list, for a null current object and for a current object of another
    // class.
    return list ? dynamic_cast<TpdScsSpCreditCheck *>(list->GetCurrent()) : nullptr;
}

// --- cash-desk services ---

TpdCurrency *TpdScsSpUslugi::Currency()
{
    return GetRefObject(m_currency, m_currencyId);
}

void TpdScsSpUslugi::CheckBeforePost()
{
    // A duplicate code brings a warning and the method goes on, so it does not by itself refuse
    // the service. The service's own identifier goes with the code, which lets the search tell
    // this row from others.
    if (MapperInterface<IDMBaseNsi>(this)->KodExists(Kod(), GetID()))
        ShowUserMessage(QStringLiteral("Внимание"), QStringLiteral("Код не уникален."), TMsgKind::Warning);
    // A price of 0 passes without a currency; a price of 150, or a negative one, throws when the
    // currency is missing.
    if (m_psum != 0 && CurrencyId().isNull())
        throw Exception(QStringLiteral("Укажите валюту услуги"));
}

TdmScsSpUslugi::TdmScsSpUslugi(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("scs_sp_uslugi"), QStringLiteral("scs_sp_uslugi_id"),
                 &TpdScsSpUslugi::staticMetaObject)
{
    // EdizId and CurrencyId name the table they refer to; the other rows pass an empty table name.
    // Kod, which CheckBeforePost reads, is inherited and has no row here.
    const QMetaObject *pd = &TpdScsSpUslugi::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("PercentNds"), 0, 0, QString(), QStringLiteral("percent_nds"));
    CreateSyncedParam(pd, QStringLiteral("PercentTax"), 0, 0, QString(), QStringLiteral("percent_tax"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("ediz"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("PSum"), 0, 0, QString(), QStringLiteral("psum"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("currency"),
                      QStringLiteral("currency_id"));
}

// --- payment types ---

const QStringList &TpdTypePay::TypeAddInfNames()
{
    // The position in this list is the number stored in type_add_inf, so a new name goes at the
    // end: inserting one in the middle would give stored rows another meaning.
    static const QStringList names{QString(),
                                   QStringLiteral("Номер БСО"),
                                   QStringLiteral("Фин. документ"),
                                   QStringLiteral("Кредитная карточка"),
                                   QStringLiteral("Банковский чек"),
                                   QStringLiteral("Доп. документ")};
    return names;
}

TPickObject *TpdTypePay::TypeAddInf()
{
    // Built on the first request and kept, so later calls return the same pick object with its
    // chosen index.
    if (!m_typeAddInf)
        m_typeAddInf = TPickObject::CreateWithNames(this, TypeAddInfNames());
    return m_typeAddInf;
}

void TpdTypePay::SetCode(double value)
{
    // StoreKod gets the short name as it stands at this moment, not the number being set. When
    // both change on an idle type, set the short name first.
    if (SetFloatValue(m_code, value) && IsIdle())
        StoreKod(m_shortName);
}

QVariant TpdTypePay::GetKeyValue() const
{
    // Up to 15 significant digits, with no trailing zeros and a point as separator whatever the
    // locale, so LoadByKeyValue can read the text back as a number.
    return QString::number(m_code, 'g', 15);
}

bool TpdTypePay::LoadByKeyValue(const QVariant &value)
{
    const QString text = Variant::ToString(value);
    auto *dm = MapperInterface<IDMTypePay>(this);
    // Names go first: for the text "3", a type whose short name is "3" wins over the type with
    // code 3. This search gets the text untrimmed.
    dm->SelectByName(text);
    if (GetDMInterface()->FetchObject(this))
        return true;
    // Accepts a decimal comma and outer spaces: " 12,0 " becomes "12.0" and then 12. An empty text
    // does not parse, so it ends in false below.
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool isNumber = false;
    const double code = number.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(code))
        return false;
    // Opens a second selection on the same mapper, in place of the name search that gave no row.
    dm->SelectByCode(code);
    return GetDMInterface()->FetchObject(this);
}

TSQLpdTypePay::TSQLpdTypePay(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("scs_type_pay"), QStringLiteral("scs_type_pay_id"),
                 &TpdTypePay::staticMetaObject)
{
    const QMetaObject *pd = &TpdTypePay::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Code"), 0, 5, QString(), QStringLiteral("code"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 10, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    // The dotted path leads through the TypeAddInf property to the index inside the pick object,
    // so the index is what the column holds, not the name.
    CreateSyncedParam(pd, QStringLiteral("TypeAddInf.ValueIndex"), 0, 1, QString(), QStringLiteral("type_add_inf"));
    CreateSyncedParam(pd, QStringLiteral("DateClose"), 0, 0, QString(), QStringLiteral("date_close"));
    CreateSyncedParam(pd, QStringLiteral("IsCreateInvoice"), 0, 1, QString(), QStringLiteral("IS_CREATE_INVOICE"));
    CreateSyncedParam(pd, QStringLiteral("IsAddInInvoice"), 0, 1, QString(), QStringLiteral("IS_ADD_IN_INVOICE"));
    CreateSyncedParam(pd, QStringLiteral("IsConfirmPay"), 0, 1, QString(), QStringLiteral("IS_CONFIRM_PAY"));
    CreateSyncedParam(pd, QStringLiteral("TypeKassaCheck"), 0, 1, QString(), QStringLiteral("type_kassa_check"));
    CreateSyncedParam(pd, QStringLiteral("ExpXml"), 0, 1, QString(), QStringLiteral("exp_xml"));
}

void TSQLpdTypePay::SelectByName(const QString &text)
{
    // Both sides are put in upper case, the columns by the database and the text by UpperCp1251,
    // so the two must agree on Cyrillic letters. The parameter is used twice in the statement but
    // given once.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(short_name) = :text or upper(Name) = :text"),
               {{QStringLiteral("text"), UpperCp1251(text)}});
}

void TSQLpdTypePay::SelectByCode(double code)
{
    // The code is bound as a number, so it is compared by value and not by how it was typed.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where code = :code"), {{QStringLiteral("code"), code}});
}

// --- registration ---

namespace {

// Builds one script for three tables. The foreign keys and indexes of each table follow its own
// NsiTableScript part because they name that table. The referenced tables, such as currency, org
// and ediz, have to exist before this script runs.
void RegisterKassaBooksSchema()
{
    // After the money tables: a check refers to the debt record and to the
    // contract line of the money document that allocated it.
    RegisterSchemaScript(
        QStringLiteral("finance.kassabooks"), FinanceDocumentsOrder + 40,
        NsiTableScript(QStringLiteral("scs_sp_credit_check"), QStringLiteral("scs_sp_credit_check_id"),
                       QStringLiteral(R"sql(
  num_credit_check VARCHAR(250),
  bill_number VARCHAR(250),
  dat_oper TIMESTAMP,
  psum_curr NUMERIC(18,6),
  psum_ost_curr NUMERIC(18,6),
  currency_id NUMERIC(18,0),
  money_control_id NUMERIC(18,0),
  money_doc_contract_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  transaction_type NUMERIC(3,0),
  order_number VARCHAR(10),
  confirmation_date TIMESTAMP,
  protocol_type VARCHAR(10),
  card_type_id NUMERIC(2,0),
  card_type VARCHAR(50),
  card_subtype VARCHAR(50),
  cvc2_exist VARCHAR(1),
  last_name VARCHAR(50),
  first_name VARCHAR(50),
  middle_name VARCHAR(50),
  address VARCHAR(100),
  email VARCHAR(50),
  approval_code VARCHAR(20),
  response_code VARCHAR(20),
  Recommendation VARCHAR(250),
  ErrorMessage VARCHAR(250),
  FComment VARCHAR(250),
  currency_rate NUMERIC(18,6),
  country_code VARCHAR(20),
  ipaddress VARCHAR(20),
  Bankissuer VARCHAR(250),
  proc_sys_code VARCHAR(250),
  proc_sys_code_desc VARCHAR(250),
  proc_sys_name VARCHAR(250),
  clientip VARCHAR(250),
  cardholder VARCHAR(250),
  orderstate VARCHAR(250),
  customermessage VARCHAR(250),
  packetdate TIMESTAMP,
  checkvalue VARCHAR(250))sql")) +
            QStringLiteral(R"sql(ALTER TABLE scs_sp_credit_check ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE scs_sp_credit_check ADD FOREIGN KEY (money_control_id) REFERENCES money_control;
ALTER TABLE scs_sp_credit_check ADD FOREIGN KEY (money_doc_contract_id) REFERENCES fin_money_doc_contract;
ALTER TABLE scs_sp_credit_check ADD FOREIGN KEY (org_id) REFERENCES org;
CREATE INDEX scs_sp_credit_check_num ON scs_sp_credit_check (num_credit_check);
CREATE INDEX scs_sp_credit_check_open ON scs_sp_credit_check (currency_id, psum_ost_curr);
)sql") + NsiTableScript(QStringLiteral("scs_sp_uslugi"), QStringLiteral("scs_sp_uslugi_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  percent_nds NUMERIC(18,6),
  percent_tax NUMERIC(18,6),
  ediz_id NUMERIC(18,0),
  psum NUMERIC(18,6),
  currency_id NUMERIC(18,0))sql")) +
            QStringLiteral(R"sql(ALTER TABLE scs_sp_uslugi ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
ALTER TABLE scs_sp_uslugi ADD FOREIGN KEY (currency_id) REFERENCES currency;
)sql") + NsiTableScript(QStringLiteral("scs_type_pay"), QStringLiteral("scs_type_pay_id"), QStringLiteral(R"sql(
  code NUMERIC(5,0),
  short_name VARCHAR(10),
  Name VARCHAR(250),
  type_add_inf NUMERIC(1,0),
  date_close TIMESTAMP,
  IS_CREATE_INVOICE NUMERIC(1,0),
  IS_ADD_IN_INVOICE NUMERIC(1,0),
  IS_CONFIRM_PAY NUMERIC(1,0),
  type_kassa_check NUMERIC(1,0),
  exp_xml NUMERIC(1,0))sql")) +
            QStringLiteral(R"sql(CREATE INDEX scs_type_pay_code ON scs_type_pay (code);
)sql"));
}

} // namespace

void RegisterKassaBooks()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the work starts, so a call made from within one of the registrations below would
    // return at once.
    registered = true;
    RegisterPDClass(TpdScsSpCreditCheck::Class(), TpdScsSpCreditCheck::GetClassCaption());
    RegisterPDClass(TpdScsSpUslugi::Class(), TpdScsSpUslugi::GetClassCaption());
    RegisterPDClass(TpdTypePay::Class(), TpdTypePay::GetClassCaption());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    // These pairs let LoadCreditCheck and LoadByKeyValue get from an object to its finder
    // interface. A mapper registered here for a class must therefore implement the interface that
    // the class's loading code asks for.
    factory->RegisterClasses(TpdScsSpCreditCheck::Class(), TdmScsSpCreditCheck::Class());
    factory->RegisterClasses(TpdScsSpUslugi::Class(), TdmScsSpUslugi::Class());
    factory->RegisterClasses(TpdTypePay::Class(), TSQLpdTypePay::Class());
    RegisterKassaBooksSchema();
}
