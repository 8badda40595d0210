#include "entcontracts/fin_ent_contract.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"

// --- classes ---

const QStringList &TpdFinEntContract::ReasonContractNames()
{
    static const QStringList names{QStringLiteral("Устава"), QStringLiteral("Приказа"), QStringLiteral("Доверенности")};
    return names;
}

TPickObject *TpdFinEntContract::ReasonContract()
{
    if (!m_reasonContract)
        m_reasonContract = TPickObject::CreateWithNames(this, ReasonContractNames());
    return m_reasonContract;
}

bool TpdFinEntContract::LoadLastOther(TObjectID id)
{
    MapperInterface<IDMFinEntContract>(this)->SelectLastOther(id);
    return GetDMInterface()->FetchObject(this);
}

TpdFinEntContractList *TpdFinEntContractList::CreateByPeriodFilter(TFWObject *owner, const QString &condition)
{
    return CreateListFromMapper<IDMFinEntContract, TpdFinEntContractList>(
        owner, &TpdFinEntContract::Class(), [&](IDMFinEntContract *dm) { dm->SelectByPeriodFilter(condition); });
}

// --- mappers ---

void TdmFinEntContract::DeclareColumns()
{
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntContract::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Num"), 6, 18, none, QStringLiteral("Num"));
    CreateSyncedParam(pd, QStringLiteral("PdrId"), 0, 0, QStringLiteral("PDR"), QStringLiteral("pdr_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgId"), 0, 0, QStringLiteral("ORG"), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("MailAddressFact"), 0, 250, none, QStringLiteral("mail_address_fact"));
    CreateSyncedParam(pd, QStringLiteral("InfoContact"), 0, 250, none, QStringLiteral("info_contact"));
    CreateSyncedParam(pd, QStringLiteral("Address"), 0, 100, none, QStringLiteral("address"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, none, QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Rem"), 0, 250, none, QStringLiteral("Rem"));
    CreateSyncedParam(pd, QStringLiteral("DatBeg"), 0, 0, none, QStringLiteral("dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DatEnd"), 0, 0, none, QStringLiteral("dat_end"));
    CreateSyncedParam(pd, QStringLiteral("DatReg"), 0, 0, none, QStringLiteral("dat_reg"));
    CreateSyncedParam(pd, QStringLiteral("BankAccId"), 0, 0, QStringLiteral("ORG_BANK_ACC"),
                      QStringLiteral("bank_acc_id"));
    CreateSyncedParam(pd, QStringLiteral("PersonalInfo"), 0, 250, none, QStringLiteral("personal_info"));
    CreateSyncedParam(pd, QStringLiteral("ReasonContract.ValueIndex"), 0, 1, none, QStringLiteral("reason_contract"));
    CreateSyncedParam(pd, QStringLiteral("DocOsnNum"), 0, 250, none, QStringLiteral("doc_osn_num"));
    CreateSyncedParam(pd, QStringLiteral("DocOsnDat"), 0, 0, none, QStringLiteral("doc_osn_dat"));
    CreateSyncedParam(pd, QStringLiteral("DocOsnDatBeg"), 0, 0, none, QStringLiteral("doc_osn_dat_beg"));
    CreateSyncedParam(pd, QStringLiteral("DocOsnDatEnd"), 0, 0, none, QStringLiteral("doc_osn_dat_end"));
    CreateSyncedParam(pd, QStringLiteral("ContractId"), 0, 0, QStringLiteral("FIN_CONTRACT"),
                      QStringLiteral("contract_id"));
    CreateSyncedParam(pd, QStringLiteral("ParentContractId"), 0, 0, QStringLiteral("fin_ent_contract"),
                      QStringLiteral("parent_contract_id"));
    CreateSyncedParam(pd, QStringLiteral("Director"), 0, 250, none, QStringLiteral("Director"));
    CreateSyncedParam(pd, QStringLiteral("ContractTypeID"), 0, 0, QStringLiteral("BASE_NSI"),
                      QStringLiteral("contract_type_id"));
    CreateSyncedParam(pd, QStringLiteral("Attachment"), 0, 250, none, QStringLiteral("Attachment"));
}

void TdmFinEntContract::SelectByPeriodFilter(const QString &condition)
{
    const TDateTime begin = GetDateWPeriodBegin();
    const TDateTime end = GetDateWPeriodEnd();
    QString where = QStringLiteral(" 0=0");
    if (begin.value() > 0)
        where += QStringLiteral(" and dat_end>'") + Session()->DateToStrSession(begin) + QStringLiteral("' ");
    if (end.value() > 0)
        where += QStringLiteral(" and dat_beg<'") + Session()->DateToStrSession(end) + QStringLiteral("' ");
    if (!condition.trimmed().isEmpty())
        where += QStringLiteral(" and ") + condition;
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where") + where, nullptr, QString(), nullptr);
}

void TdmFinEntContract::SelectLastOther(TObjectID id)
{
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where ") + GetIDFieldName() + QStringLiteral("<>") + IDToStr(id) +
               QStringLiteral(" order by ") + GetIDFieldName() + QStringLiteral(" desc"),
           nullptr, QString(), nullptr);
}

TdmFinEntAgreementPricing::TdmFinEntAgreementPricing(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFinEntAgreementPricing::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Quantity"), 6, 18, none, QStringLiteral("Quantity"));
    CreateSyncedParam(pd, QStringLiteral("FixedPrice"), 6, 18, none, QStringLiteral("fixed_price"));
    CreateSyncedParam(pd, QStringLiteral("DateFrom"), 0, 0, none, QStringLiteral("date_from"));
    CreateSyncedParam(pd, QStringLiteral("DateTo"), 0, 0, none, QStringLiteral("date_to"));
    CreateSyncedParam(pd, QStringLiteral("FinEntContractId"), 0, 0, QStringLiteral("fin_ent_contract"),
                      QStringLiteral("fin_ent_contract_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeCostId"), 0, 0, QStringLiteral("fin_ent_type_cost"),
                      QStringLiteral("fin_ent_type_cost_id"));
    CreateSyncedParam(pd, QStringLiteral("EdizId"), 0, 0, QStringLiteral("ediz"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QStringLiteral("currency"),
                      QStringLiteral("currency_id"));
    CreateSyncedParam(pd, QStringLiteral("DiscountTypeId"), 0, 0, QStringLiteral("fin_discount_type"),
                      QStringLiteral("fin_discount_type_id"));
    CreateSyncedParam(pd, QStringLiteral("Discount"), 6, 18, none, QStringLiteral("Discount"));
    CreateSyncedParam(pd, QStringLiteral("Price"), 6, 18, none, QStringLiteral("Price"));
    CreateSyncedParam(pd, QStringLiteral("Psum"), 6, 18, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 9, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, none, QStringLiteral("Name"));
}

TdmFinEntAgreementPricingUslugi::TdmFinEntAgreementPricingUslugi(TDMSession *session)
    : TdmFinEntAgreementPricing(session)
{
    CreateSyncedParam(&TpdFinEntAgreementPricingUslugi::staticMetaObject, QStringLiteral("FinUslugiId"), 0, 0,
                      QStringLiteral("fin_uslugi"), QStringLiteral("fin_uslugi_id"));
}

// --- registration ---

namespace {

const char ContractTablesScript[] = R"sql(
CREATE TABLE fin_ent_contract (
  fin_ent_contract_id NUMERIC(18,0) NOT NULL,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  Changetime TIMESTAMP,
  owner VARCHAR(32),
  Num NUMERIC(18,6),
  pdr_id NUMERIC(18,0),
  org_id NUMERIC(18,0),
  mail_address_fact VARCHAR(250),
  info_contact VARCHAR(250),
  address VARCHAR(100),
  Name VARCHAR(250),
  Rem VARCHAR(250),
  dat_beg TIMESTAMP,
  dat_end TIMESTAMP,
  dat_reg TIMESTAMP,
  bank_acc_id NUMERIC(18,0),
  personal_info VARCHAR(250),
  reason_contract NUMERIC(1,0),
  doc_osn_num VARCHAR(250),
  doc_osn_dat TIMESTAMP,
  doc_osn_dat_beg TIMESTAMP,
  doc_osn_dat_end TIMESTAMP,
  contract_id NUMERIC(18,0),
  parent_contract_id NUMERIC(18,0),
  Director VARCHAR(250),
  contract_type_id NUMERIC(18,0),
  Attachment VARCHAR(250),
  PRIMARY KEY (fin_ent_contract_id));
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (pdr_id) REFERENCES pdr;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (bank_acc_id) REFERENCES org_bank_acc;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (contract_id) REFERENCES fin_contract;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (parent_contract_id) REFERENCES fin_ent_contract;
ALTER TABLE fin_ent_contract ADD FOREIGN KEY (contract_type_id) REFERENCES base_nsi;
CREATE INDEX fin_ent_contract_org ON fin_ent_contract (org_id);
CREATE TABLE fin_agreement_pricing (
  fin_agreement_pricing_id NUMERIC(18,0) NOT NULL,
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Quantity NUMERIC(18,6),
  fixed_price NUMERIC(18,6),
  date_from TIMESTAMP,
  date_to TIMESTAMP,
  fin_ent_contract_id NUMERIC(18,0),
  fin_ent_type_cost_id NUMERIC(18,0),
  ediz_id NUMERIC(18,0),
  currency_id NUMERIC(18,0),
  fin_discount_type_id NUMERIC(18,0),
  Discount NUMERIC(18,6),
  Price NUMERIC(18,6),
  Psum NUMERIC(18,6),
  X NUMERIC(9,0),
  Name VARCHAR(250),
  fin_uslugi_id NUMERIC(18,0),
  PRIMARY KEY (fin_agreement_pricing_id));
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (fin_ent_contract_id) REFERENCES fin_ent_contract;
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (fin_ent_type_cost_id) REFERENCES fin_ent_type_cost;
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (currency_id) REFERENCES currency;
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (fin_discount_type_id) REFERENCES fin_discount_type;
ALTER TABLE fin_agreement_pricing ADD FOREIGN KEY (fin_uslugi_id) REFERENCES fin_uslugi;
CREATE INDEX fin_agreement_pricing_contract ON fin_agreement_pricing (fin_ent_contract_id);
)sql";

} // namespace

void RegisterEntContracts()
{
    RegisterPDClass(TpdFinEntContract::Class(), TpdFinEntContract::GetClassCaption());
    RegisterPDClass(TpdFinEntAgreementPricing::Class(), QString());
    RegisterPDClass(TpdFinEntAgreementPricingUslugi::Class(), QString());
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdFinEntContract::Class(), TdmFinEntContract::Class());
    factory->RegisterClasses(TpdFinEntAgreementPricing::Class(), TdmFinEntAgreementPricing::Class());
    factory->RegisterClasses(TpdFinEntAgreementPricingUslugi::Class(), TdmFinEntAgreementPricingUslugi::Class());
    RegisterSchemaScript(QStringLiteral("finance.entcontracts"), FinanceDocumentsOrder + 53,
                         QString::fromUtf8(ContractTablesScript));
    // The journal's node and the process its contracts are made by, numbered
    // by a sequence of its own; the process names the contract card.
    RegisterSchemaScript(QStringLiteral("finance.entcontracts.tree"), FinanceDocumentsDataOrder,
                         TreeNodeInsertSQL(-18004, FinanceFolderID, QStringLiteral("Договора"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormFinEntContract"),
                                           18004, 84) +
                             JournalProcessSQL(-1800401, 18004, "FIN_ENT_CONTRACT", "Договор на услуги",
                                               "TpdFinEntContract", "TFormFinEntContractNewDlg"));
}
