/*
 * Keeps service contracts, each paired with a general finance contract, along with their price
 * lines, SQL mappers and table scripts. Setters on the contract pass dates, organizations and the
 * parent on to the paired object, and derive further fields only while the object is idle. Copying
 * and deleting treat contract, pair and price lines together, in an order set by the ids and
 * foreign keys between them. The mappers bind published properties to the columns created by the
 * script at the end, so a new field needs a property, a column declaration and a script column.
 * RegisterEntContracts has to run before the classes can be stored.
 */
#include "entcontracts/fin_ent_contract.h"

#include "bank/ref_banks.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "nsi/ref_nsi.h"
#include "services/fin_raboty.h"
#include "shell_session.h"
#include "sql/sql_params.h"

#include <cmath>

// --- classes ---

const QStringList &TpdFinEntContract::ReasonContractNames()
{
    // The position in this list is what the reason_contract column stores, and index 0 is treated
    // specially below. Reordering the names would change the meaning of saved contracts; new ones
    // belong at the end.
    static const QStringList names{QStringLiteral("Устава"), QStringLiteral("Приказа"), QStringLiteral("Доверенности")};
    return names;
}

TPickObject *TpdFinEntContract::ReasonContract()
{
    // Built on first use. The handler is attached after creation, so only later changes of the
    // choice reach ReasonContractChanged.
    if (!m_reasonContract) {
        m_reasonContract = TPickObject::CreateWithNames(this, ReasonContractNames());
        m_reasonContract->OnSetName = [this](int, int) { ReasonContractChanged(); };
    }
    return m_reasonContract;
}

void TpdFinEntContract::ReasonContractChanged()
{
    // Only a switch to index 0, the charter, clears the document details, since an order or a
    // power of attorney needs its number and dates. The idle test keeps the stored details from
    // being wiped while the object is not idle.
    if (!IsIdle() || ReasonContract()->ValueIndex() != 0)
        return;
    SetDocOsnNum(QString());
    SetDocOsnDat(TDateTime());
    SetDocOsnDatBeg(TDateTime());
    SetDocOsnDatEnd(TDateTime());
}

namespace {

TDateTime DayOf(TDateTime value)
{
    // Drops the time of day, which is the fraction of the value: 45000.75 becomes 45000.
    return TDateTime(std::floor(value.value()));
}

QString ShortDate(TDateTime value)
{
    return value.isEmpty() ? QString() : value.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString NumberText(double value)
{
    // Fixed notation with no decimals: 17.0 gives "17", and a large number does not turn into an
    // exponent form.
    return QString::number(value, 'f', 0);
}

} // namespace

void TpdFinEntContract::SetDatBeg(TDateTime value)
{
    // Nothing is derived when the setter reports no change or the object is not idle.
    if (!SetDateTimeValue(m_datBeg, DayOf(value)) || !IsIdle())
        return;
    // The end date follows a start moved past it: with an end on the 5th, a start set to the 10th
    // makes the end the 10th too. Going through SetDatEnd also updates the paired contract.
    if (m_datEnd.value() < m_datBeg.value())
        SetDatEnd(m_datBeg);
    // The pair gets the field, not the argument, so both hold the date without its time.
    Contract()->SetDatBeg(m_datBeg);
}

void TpdFinEntContract::SetDatEnd(TDateTime value)
{
    if (SetDateTimeValue(m_datEnd, DayOf(value)) && IsIdle())
        Contract()->SetDatEnd(m_datEnd);
}

void TpdFinEntContract::SetOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value) || !IsIdle() || value.isNull())
        return;
    // An account is filled in only if the organization has exactly one in the contract's currency.
    // With none or several the present choice stays for the user to decide.
    TFWPtr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrgCurrency(GetSession(), value, GetCurrencyId()));
    if (accounts->GetCount() == 1)
        SetBankAccId(accounts->Item(0)->GetID());
}

void TpdFinEntContract::SetParentContractId(TObjectID value)
{
    // Clearing the parent leaves the fields taken from it as they are; only a real parent id
    // starts the copying below.
    if (!SetRefIDValue(SyncRefID(m_parentContractId, m_parentContract), m_parentContract, value) || !IsIdle() ||
        value.isNull())
        return;
    TpdFinEntContract *main = ParentContract();
    // May pick the organization's single account by itself; SetBankAccId further down then puts
    // the parent's account in its place, so it has to come later.
    SetOrgId(main->OrgId());
    // A parent without a paired finance contract has no organizations to offer, so the pair keeps
    // its own.
    if (!main->ContractId().isNull()) {
        Contract()->SetOrgKontrID(main->Contract()->OrgKontrID());
        Contract()->SetOrgID(main->Contract()->OrgID());
    }
    // The two hierarchies run side by side: this contract points at the parent service contract,
    // and its pair points at that parent's pair.
    Contract()->SetParentId(main->ContractId());
    SetBankAccId(main->BankAccId());
    SetPersonalInfo(main->PersonalInfo());
    // Must precede the document fields. Switching to index 0 clears them, so a later call would
    // erase the validity dates just copied from a parent based on its charter.
    ReasonContract()->SetValueIndex(main->ReasonContract()->ValueIndex());
    SetDirector(main->Director());
    SetDocOsnNum(main->DocOsnNum());
    SetDocOsnDat(main->DocOsnDat());
    SetDocOsnDatBeg(main->DocOsnDatBeg());
    SetDocOsnDatEnd(main->DocOsnDatEnd());
    SetInfoContact(main->InfoContact());
}

TpdFinEntContract *TpdFinEntContract::ParentContract()
{
    return GetRefObject(m_parentContract, m_parentContractId);
}

void TpdFinEntContract::SetContractId(TObjectID value)
{
    // The object just saved as the pair stays loaded.
    if (m_contract && m_contract->GetID() == value) {
        // Only the id is updated, as going through SetRefIDValue is meant for a different object.
        // CopyFrom takes this path after saving the pair it has just filled.
        SetIDValue(m_contractId, value);
        return;
    }
    SetRefIDValue(m_contractId, m_contract, value);
}

TpdContract *TpdFinEntContract::Contract()
{
    return GetRefObject(m_contract, m_contractId);
}

TpdOrgBankAcc *TpdFinEntContract::CurrentBankAcc()
{
    // The flag is set before the search, so a search that finds nothing is remembered too and is
    // not repeated at each call.
    if (!m_currentBankAccRead) {
        m_currentBankAccRead = true;
        TPDObject *own = GetOrg(GetSession());
        if (own && own->HasID())
            m_currentBankAcc = TpdOrgBankAcc::CreateByOrgCurrency(GetSession(), own->GetID(), GetCurrencyId());
        // The account was created with the session as its owner; here it is handed over to this
        // contract.
        if (m_currentBankAcc)
            m_currentBankAcc->SetParent(this);
    }
    return m_currentBankAcc;
}

QString TpdFinEntContract::FormatBankAccInfo(TpdOrgBankAcc *account)
{
    if (!account || !account->HasID())
        return QString();
    // Bank and city are both optional. Their values are left out when missing but the labels stay:
    // account 123 without a bank gives "р/с №123, в , в городе  код , ".
    TpdBanks *bank = account->BankId().isNull() ? nullptr : account->Bank();
    const QString city = bank && !bank->CityId().isNull() ? bank->City()->Name() : QString();
    return QStringLiteral("р/с №") + account->BankAcc() + QStringLiteral(", в ") + (bank ? bank->Name() : QString()) +
           QStringLiteral(", в городе ") + city + QStringLiteral(" код ") + (bank ? bank->Kod() : QString()) +
           QStringLiteral(", ") + (bank ? bank->Adress() : QString());
}

QString TpdFinEntContract::BankAccInfo()
{
    return BankAccId().isNull() ? QString() : FormatBankAccInfo(BankAcc());
}

QString TpdFinEntContract::CurrentBankAccInfo()
{
    return FormatBankAccInfo(CurrentBankAcc());
}

// Department 5, registered in 2020, number 17 gives "(5)-2020-17"; without a department the
// brackets stay empty, "()-2020-17".
QString TpdFinEntContract::NumFull()
{
    const QString pdr = PdrId().isNull() ? QString() : QString::number(Pdr()->Num());
    return QStringLiteral("(") + pdr + QStringLiteral(")-") + QString::number(m_datReg.date().year()) +
           QStringLiteral("-") + NumberText(m_num);
}

// The second part is the registration month without a leading zero: number 17 registered in March
// is "17/3".
QString TpdFinEntContract::NumContract() const
{
    return NumberText(m_num) + QStringLiteral("/") + QString::number(m_datReg.date().month());
}

QString TpdFinEntContract::DatNum() const
{
    return QStringLiteral("№ ") + NumberText(m_num) + QStringLiteral(" от ") + ShortDate(m_datReg);
}

QString TpdFinEntContract::ReasonContractStr()
{
    const int index = ReasonContract()->ValueIndex();
    // value() returns an empty string for an index outside the list, such as -1, where direct
    // indexing would be invalid.
    QString text = ReasonContractNames().value(index);
    // The charter is named alone, while the others carry number and date: index 1 with number 5 of
    // 1 February 2020 reads "Приказа №5 от 01.02.2020г.".
    if (index != 0)
        text +=
            QStringLiteral(" №") + m_docOsnNum + QStringLiteral(" от ") + ShortDate(m_docOsnDat) + QStringLiteral("г.");
    // The validity part applies to every kind of reason but hangs on the start date; an end date
    // alone is not shown.
    if (!m_docOsnDatBeg.isEmpty()) {
        text += QStringLiteral(" действует с ") + ShortDate(m_docOsnDatBeg);
        if (!m_docOsnDatEnd.isEmpty())
            text += QStringLiteral(" по ") + ShortDate(m_docOsnDatEnd);
        text += QStringLiteral("г.");
    }
    return text;
}

QString TpdFinEntContract::GetPrintKind()
{
    return ContractTypeID().isNull() ? QString() : ContractType()->Kod();
}

// Proposes the department of the other contract with the highest id. If there is no other
// contract, the department is left alone.
void TpdFinEntContract::TakePdrFromLastContract()
{
    TFWPtr<TpdFinEntContract> last(TFWObject::Create<TpdFinEntContract>(GetSession()));
    if (last->LoadLastOther(GetID()))
        SetPdrId(last->PdrId());
}

bool TpdFinEntContract::Close()
{
    Contract()->SetDatClose(TDateTime());
    // Without a stored pair Contract() is a fresh object, and saving it would add a finance
    // contract that this one does not refer to.
    if (!ContractId().isNull())
        Contract()->Save();
    return inherited::Close();
}

void TpdFinEntContract::CopyFrom(TPDObject *source)
{
    // Brings over the source's fields first; the number, status and pair that must not be shared
    // are replaced right after it.
    inherited::CopyFrom(source);
    SetNum(GetNextNumber());
    SetProcessStatusID(FlowStatus::InWork);
    // Detaches the copy from the source's finance contract, so that Contract() below yields a new
    // object and not the source's own.
    SetContractId(TObjectID());
    auto *from = dynamic_cast<TpdFinEntContract *>(source);
    if (!from)
        return;
    if (!from->ContractId().isNull()) {
        TpdContract *copy = Contract();
        copy->Assign(from->Contract());
        copy->SetName(QStringLiteral("Копия ") + copy->Name());
        // Saved before SetContractId because the id to refer to is taken from the saved object.
        copy->Save();
        SetContractId(copy->GetID());
    }
    // The price lines need this contract's id, so it must be stored before they are written.
    if (!HasID())
        Save();
    TFWPtr<TpdFinEntAgreementPricingList> lines(TpdFinEntAgreementPricingList::CreateByFinEntContractId(
        GetSession(), TpdFinEntAgreementPricingUslugi::Class(), from->GetID(), QString()));
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinEntAgreementPricing *line = lines->Item(i);
        // With its id cleared, a line read from the source is saved as a new row under this
        // contract, and the source's row stays as it was.
        line->SetID(TObjectID());
        line->SetFinEntContractId(GetID());
        line->Save();
    }
}

void TpdFinEntContract::Delete()
{
    const TObjectID contractId = ContractId();
    if (!contractId.isNull()) {
        // Loaded as a separate object while the id is still known, so it survives the clearing of
        // the reference below.
        TFWPtr<TpdContract> contract(TPDObject::CreateById<TpdContract>(GetSession(), contractId));
        SetContractId(TObjectID());
        // The row must let go of the finance contract in the database first; otherwise the
        // contract_id foreign key would block its deletion.
        SaveKeepingModified();
        // A finance contract other records still refer to stays, paired again.
        try {
            // The attempt has a save scope of its own, and Done is reached only if the deletion
            // went through.
            TSaveScope scope(GetSession());
            contract->Delete();
            scope.Done();
        } catch (const Exception &) {
            SetContractId(contractId);
        }
    }
    TFWPtr<TpdFinEntAgreementPricingList> lines(TpdFinEntAgreementPricingList::CreateByFinEntContractId(
        GetSession(), TpdFinEntAgreementPricingUslugi::Class(), GetID(), QString()));
    // The lines refer to this contract by foreign key, so they go before its own row.
    lines->DeleteAllAndSave();
    inherited::Delete();
}

// --- price lines ---

void TpdFinEntAgreementPricing::SetQuantity(double value)
{
    // Changing quantity or price recomputes the sum, 3 at 2.5 giving 7.5, and replaces a sum
    // entered by hand. While the object is not idle the sum is left alone, so a stored one is not
    // overwritten. Discount and fixed price play no part here.
    if (SetFloatValue(m_quantity, value) && IsIdle())
        SetPSum(m_quantity * m_price);
}

void TpdFinEntAgreementPricing::SetPrice(double value)
{
    if (SetFloatValue(m_price, value) && IsIdle())
        SetPSum(m_quantity * m_price);
}

void TpdFinEntAgreementPricingUslugi::SetFinUslugiId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_finUslugiId, m_finUslugi), m_finUslugi, value) || !IsIdle() || value.isNull())
        return;
    // Choosing a service replaces the line's unit with the service's own, even if another had been
    // set.
    SetEdizId(FinUslugi()->EdIzId());
}

TpdFinEntAgreementPricingList *TpdFinEntAgreementPricingList::CreateByFinEntContractId(TFWObject *owner,
                                                                                       const TPDClass &lineClass,
                                                                                       TObjectID contractId,
                                                                                       const QString &filter)
{
    // The contract is bound; the filter is one of the program's own texts.
    TSQLParams params;
    params.SetValue(QStringLiteral("FinEntContractId"), IDValue(contractId));
    // Values and names are matched by position, so both lists must keep the same order. The line
    // class decides what objects the rows become; the contract's copy and delete both ask for
    // service lines.
    return TPDList::CreateBySQLFile<TpdFinEntAgreementPricingList>(
        owner, &lineClass, QVariantList{IDValue(contractId), filter},
        QVariantList{QStringLiteral("FinEntContractId"), QStringLiteral("aFilter")},
        QStringLiteral("CreateByFinEntContractId"), &params);
}

bool TpdFinEntContract::LoadLastOther(TObjectID id)
{
    // The select sorts by descending id, so the single fetch gets the newest other contract; false
    // means there was none.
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
    // The base declares its columns first. The status, flow_process_in_id and condition_id columns
    // of the script are not listed below.
    TSQLpdFlowDoc3::DeclareColumns();
    const QMetaObject *pd = &TpdFinEntContract::staticMetaObject;
    const QString none;
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, none, QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, none, QStringLiteral("Changetime"));
    // The two numbers mirror the column type in the script: 6 and 18 stand for NUMERIC(18,6),
    // while 0 and 250 on a text stand for VARCHAR(250). Change both places together.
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
    // The dotted path reaches into the pick object, so the column holds the chosen index and not
    // its wording.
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
    // An always true start lets each condition below begin with "and", whichever of them are
    // present.
    QString where = QStringLiteral(" 0=0");
    // Together the two tests select contracts overlapping the working period. For a period of 1 to
    // 31 March, a contract from 15 February to 10 March is found, while one ending on 1 March at
    // midnight is not, as the comparison is strict. A bound of zero is open and adds no test; a
    // set bound leaves out rows whose date is null.
    if (begin.value() > 0)
        where += QStringLiteral(" and dat_end>'") + Session()->DateToStrSession(begin) + QStringLiteral("' ");
    if (end.value() > 0)
        where += QStringLiteral(" and dat_beg<'") + Session()->DateToStrSession(end) + QStringLiteral("' ");
    // A blank condition is skipped, since a trailing "and" would break the statement.
    if (!condition.trimmed().isEmpty())
        where += QStringLiteral(" and ") + condition;
    RunSQL(GetSelectAllSQL() + QStringLiteral(" where") + where, nullptr, QString(), nullptr);
}

void TdmFinEntContract::SelectLastOther(TObjectID id)
{
    // The contract being edited is excluded, otherwise it could itself turn out to be the newest
    // one. No row limit is set; the caller fetches just the first.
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
    CreateSyncedParam(pd, QStringLiteral("PSum"), 6, 18, none, QStringLiteral("Psum"));
    CreateSyncedParam(pd, QStringLiteral("X"), 0, 9, none, QStringLiteral("X"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, none, QStringLiteral("Name"));
}

// The base constructor has already declared the common columns; only the service reference is
// added. Both kinds of line fit one table, where fin_uslugi_id may stay null.
TdmFinEntAgreementPricingUslugi::TdmFinEntAgreementPricingUslugi(TDMSession *session)
    : TdmFinEntAgreementPricing(session)
{
    CreateSyncedParam(&TpdFinEntAgreementPricingUslugi::staticMetaObject, QStringLiteral("FinUslugiId"), 0, 0,
                      QStringLiteral("fin_uslugi"), QStringLiteral("fin_uslugi_id"));
}

// --- registration ---

namespace {

// Contracts come before price lines, which refer to them. The other referenced tables,
// fin_contract among them, must already exist when this runs. Foreign keys follow each CREATE
// TABLE, which also allows the parent key to point at its own table.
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
    // Each stored class is tied to its own mapper; the service line needs its own pair because its
    // mapper has one column more than the base.
    factory->RegisterClasses(TpdFinEntContract::Class(), TdmFinEntContract::Class());
    factory->RegisterClasses(TpdFinEntAgreementPricing::Class(), TdmFinEntAgreementPricing::Class());
    factory->RegisterClasses(TpdFinEntAgreementPricingUslugi::Class(), TdmFinEntAgreementPricingUslugi::Class());
    // The order value places this script among the document tables; it has to stay behind the
    // scripts creating the tables it refers to.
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
