#pragma once

// The stored half of service contracts and their price agreements: the
// fields their mappers read and write, the mappers, and the contract
// finders (valid in the working period, the other contracts newest first).

#include "bank/ref_bank_acc.h"
#include "books/fin_small_books.h"
#include "contracts/fin_contract.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "services/fin_raboty.h"
#include "staff/ref_pdr.h"
#include "units/ref_units.h"

class TpdFinEntContract : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntContract, TpdFlowDoc)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString MailAddressFact READ MailAddressFact WRITE SetMailAddressFact)
    Q_PROPERTY(QString InfoContact READ InfoContact WRITE SetInfoContact)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TpdOrgBankAcc *CurrentBankAcc READ CurrentBankAcc)
    Q_PROPERTY(QString CurrentBankAccInfo READ CurrentBankAccInfo)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(QString BankAccInfo READ BankAccInfo)
    Q_PROPERTY(QString PersonalInfo READ PersonalInfo WRITE SetPersonalInfo)
    Q_PROPERTY(TPickObject *ReasonContract READ ReasonContract)
    Q_PROPERTY(QString DocOsnNum READ DocOsnNum WRITE SetDocOsnNum)
    Q_PROPERTY(TDateTime DocOsnDat READ DocOsnDat WRITE SetDocOsnDat)
    Q_PROPERTY(TDateTime DocOsnDatBeg READ DocOsnDatBeg WRITE SetDocOsnDatBeg)
    Q_PROPERTY(TDateTime DocOsnDatEnd READ DocOsnDatEnd WRITE SetDocOsnDatEnd)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TObjectID ParentContractId READ ParentContractId WRITE SetParentContractId)
    Q_PROPERTY(TpdFinEntContract *ParentContract READ ParentContract)
    Q_PROPERTY(QString NumFull READ NumFull)
    Q_PROPERTY(QString NumContract READ NumContract)
    Q_PROPERTY(QString ReasonContractStr READ ReasonContractStr)
    Q_PROPERTY(QString DatNum READ DatNum)
    Q_PROPERTY(QString Director READ Director WRITE SetDirector)
    Q_PROPERTY(TpdFormBaseNsi *ContractType READ ContractType)
    Q_PROPERTY(TObjectID ContractTypeID READ ContractTypeID WRITE SetContractTypeID)
    Q_PROPERTY(QString Attachment READ Attachment WRITE SetAttachment)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Договор на услуги"); }
    // The bases the head acts on, by their stored index.
    static const QStringList &ReasonContractNames();

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    // A new counterparty on an idle contract with exactly one account in the
    // national currency pays from it.
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString MailAddressFact() const { return m_mailAddressFact; }
    void SetMailAddressFact(const QString &value) { SetStringValue(m_mailAddressFact, value); }
    QString InfoContact() const { return m_infoContact; }
    void SetInfoContact(const QString &value) { SetStringValue(m_infoContact, value); }
    QString Address() const { return m_address; }
    void SetAddress(const QString &value) { SetStringValue(m_address, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    // The period's days without their time; on an idle contract the end is
    // never before the start and the finance contract takes both.
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value);
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value);
    TDateTime DatReg() const { return m_datReg; }
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    void SetBankAccId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value); }
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    // The own organisation's first account in the national currency, read once.
    TpdOrgBankAcc *CurrentBankAcc();
    QString BankAccInfo();
    QString CurrentBankAccInfo();
    // "р/с №…, в <bank>, в городе <city> код <code>, <address>"; empty for none.
    static QString FormatBankAccInfo(TpdOrgBankAcc *account);
    QString PersonalInfo() const { return m_personalInfo; }
    void SetPersonalInfo(const QString &value) { SetStringValue(m_personalInfo, value); }
    TPickObject *ReasonContract();
    QString DocOsnNum() const { return m_docOsnNum; }
    void SetDocOsnNum(const QString &value) { SetStringValue(m_docOsnNum, value); }
    TDateTime DocOsnDat() const { return m_docOsnDat; }
    void SetDocOsnDat(TDateTime value) { SetDateTimeValue(m_docOsnDat, value); }
    TDateTime DocOsnDatBeg() const { return m_docOsnDatBeg; }
    void SetDocOsnDatBeg(TDateTime value) { SetDateTimeValue(m_docOsnDatBeg, value); }
    TDateTime DocOsnDatEnd() const { return m_docOsnDatEnd; }
    void SetDocOsnDatEnd(TDateTime value) { SetDateTimeValue(m_docOsnDatEnd, value); }
    // The stored pairing: a finance contract not saved yet is not paired.
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value);
    // The paired finance contract; a new one while none is paired.
    TpdContract *Contract();
    TObjectID ParentContractId() const { return ObjectIDDef(m_parentContract, m_parentContractId); }
    // A main contract on an idle contract hands its counterparty, account,
    // basis and contact, and makes the finance contract its appendix.
    void SetParentContractId(TObjectID value);
    TpdFinEntContract *ParentContract();
    // "(<department's number>)-<year of registration>-<number>".
    QString NumFull();
    // "<number>/<month of registration>".
    QString NumContract() const;
    // "№ <number> от <registration date>".
    QString DatNum() const;
    // The basis with its document and validity.
    QString ReasonContractStr();
    QString Director() const { return m_director; }
    void SetDirector(const QString &value) { SetStringValue(m_director, value); }
    TObjectID ContractTypeID() const { return ObjectIDDef(m_contractType, m_contractTypeID); }
    void SetContractTypeID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_contractTypeID, m_contractType), m_contractType, value);
    }
    TpdFormBaseNsi *ContractType() { return GetRefObject(m_contractType, m_contractTypeID); }
    QString Attachment() const { return m_attachment; }
    void SetAttachment(const QString &value) { SetStringValue(m_attachment, value); }

    double GetNumberValue() override { return m_num; }
    // The contract type's code: print forms choose their variant by it.
    QString GetPrintKind() override;
    // Loads the newest contract other than the one given; false when none.
    bool LoadLastOther(TObjectID id);
    // The department of the newest other contract, when there is one.
    void TakePdrFromLastContract();
    // Picking the basis "Устава" on an idle contract clears the basis document.
    void ReasonContractChanged();

    // The finance contract opened, then the process's close.
    bool Close() override;
    // The next number, status 1, a copy of the finance contract named
    // "Копия …" and copies of the service price lines.
    void CopyFrom(TPDObject *source) override;
    // The finance contract deleted when nothing else holds it, the price
    // lines, then the document (its number given back).
    void Delete() override;

protected:
    TpdFinEntContract() = default;

private:
    double m_num = 0;
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TpdOrgBankAcc *m_currentBankAcc = nullptr;
    bool m_currentBankAccRead = false;
    TpdContract *m_contract = nullptr;
    TpdFinEntContract *m_parentContract = nullptr;
    TpdFormBaseNsi *m_contractType = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    QString m_mailAddressFact;
    QString m_infoContact;
    QString m_address;
    QString m_name;
    QString m_rem;
    TDateTime m_datBeg;
    TDateTime m_datEnd;
    TDateTime m_datReg;
    TObjectID m_bankAccId;
    QString m_personalInfo;
    TPickObject *m_reasonContract = nullptr;
    QString m_docOsnNum;
    TDateTime m_docOsnDat;
    TDateTime m_docOsnDatBeg;
    TDateTime m_docOsnDatEnd;
    TObjectID m_contractId;
    TObjectID m_parentContractId;
    QString m_director;
    TObjectID m_contractTypeID;
    QString m_attachment;
};

class TpdFinEntContractList : public TTypedPDList<TpdFinEntContract>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntContractList, TPDList)

public:
    // The contracts valid in the user's working period under the condition.
    static TpdFinEntContractList *CreateByPeriodFilter(TFWObject *owner, const QString &condition);

protected:
    TpdFinEntContractList() = default;
};

class TpdFinEntAgreementPricingList;

class TpdFinEntAgreementPricing : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAgreementPricing, TPDObject)
    Q_PROPERTY(double Quantity READ Quantity WRITE SetQuantity)
    Q_PROPERTY(double FixedPrice READ FixedPrice WRITE SetFixedPrice)
    Q_PROPERTY(TDateTime DateFrom READ DateFrom WRITE SetDateFrom)
    Q_PROPERTY(TDateTime DateTo READ DateTo WRITE SetDateTo)
    Q_PROPERTY(TObjectID FinEntContractId READ FinEntContractId WRITE SetFinEntContractId)
    Q_PROPERTY(TpdFinEntContract *FinEntContract READ FinEntContract)
    Q_PROPERTY(TObjectID TypeCostId READ TypeCostId WRITE SetTypeCostId)
    Q_PROPERTY(TpdFinEntTypeCost *TypeCost READ TypeCost)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID DiscountTypeId READ DiscountTypeId WRITE SetDiscountTypeId)
    Q_PROPERTY(TpdFinDiscountType *DiscountType READ DiscountType)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double Price READ Price WRITE SetPrice)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    // Quantity and price on an idle line give its sum.
    double Quantity() const { return m_quantity; }
    void SetQuantity(double value);
    double FixedPrice() const { return m_fixedPrice; }
    void SetFixedPrice(double value) { SetFloatValue(m_fixedPrice, value); }
    TDateTime DateFrom() const { return m_dateFrom; }
    void SetDateFrom(TDateTime value) { SetDateTimeValue(m_dateFrom, value); }
    TDateTime DateTo() const { return m_dateTo; }
    void SetDateTo(TDateTime value) { SetDateTimeValue(m_dateTo, value); }
    // The references load on first use, so that lists and grids show
    // their names ("Ediz.NameShort", "Currency.Kod", ...).
    TObjectID FinEntContractId() const { return ObjectIDDef(m_finEntContract, m_finEntContractId); }
    void SetFinEntContractId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finEntContractId, m_finEntContract), m_finEntContract, value);
    }
    TpdFinEntContract *FinEntContract() { return GetRefObject(m_finEntContract, m_finEntContractId); }
    TObjectID TypeCostId() const { return ObjectIDDef(m_typeCost, m_typeCostId); }
    void SetTypeCostId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeCostId, m_typeCost), m_typeCost, value); }
    TpdFinEntTypeCost *TypeCost() { return GetRefObject(m_typeCost, m_typeCostId); }
    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    void SetEdizId(TObjectID value) { SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value); }
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID DiscountTypeId() const { return ObjectIDDef(m_discountType, m_discountTypeId); }
    void SetDiscountTypeId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_discountTypeId, m_discountType), m_discountType, value);
    }
    TpdFinDiscountType *DiscountType() { return GetRefObject(m_discountType, m_discountTypeId); }
    double Discount() const { return m_discount; }
    void SetDiscount(double value) { SetFloatValue(m_discount, value); }
    double Price() const { return m_price; }
    void SetPrice(double value);
    double PSum() const { return m_psum; }
    void SetPSum(double value) { SetFloatValue(m_psum, value); }
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }

protected:
    TpdFinEntAgreementPricing() = default;

private:
    double m_quantity = 0;
    double m_fixedPrice = 0;
    TDateTime m_dateFrom;
    TDateTime m_dateTo;
    TObjectID m_finEntContractId;
    TpdFinEntContract *m_finEntContract = nullptr;
    TObjectID m_typeCostId;
    TpdFinEntTypeCost *m_typeCost = nullptr;
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_discountTypeId;
    TpdFinDiscountType *m_discountType = nullptr;
    double m_discount = 0;
    double m_price = 0;
    double m_psum = 0;
    int m_x = 0;
    QString m_name;
};

// A price agreement on one rendered service.
class TpdFinEntAgreementPricingUslugi : public TpdFinEntAgreementPricing
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAgreementPricingUslugi, TpdFinEntAgreementPricing)
    Q_PROPERTY(TObjectID FinUslugiId READ FinUslugiId WRITE SetFinUslugiId)
    Q_PROPERTY(TpdFinUslugi *FinUslugi READ FinUslugi)

public:
    TObjectID FinUslugiId() const { return ObjectIDDef(m_finUslugi, m_finUslugiId); }
    // A service on an idle line brings its unit.
    void SetFinUslugiId(TObjectID value);
    TpdFinUslugi *FinUslugi() { return GetRefObject(m_finUslugi, m_finUslugiId); }

protected:
    TpdFinEntAgreementPricingUslugi() = default;

private:
    TObjectID m_finUslugiId;
    TpdFinUslugi *m_finUslugi = nullptr;
};

class TpdFinEntAgreementPricingList : public TTypedPDList<TpdFinEntAgreementPricing>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntAgreementPricingList, TPDList)

public:
    // " and ( x = 0 or x is null ) ": the lines not marked X only.
    static QString UnmarkedFilter() { return QStringLiteral(" and ( x = 0 or x is null ) "); }
    // The lines of lineClass of the contract under the extra condition.
    static TpdFinEntAgreementPricingList *CreateByFinEntContractId(TFWObject *owner, const TPDClass &lineClass,
                                                                   TObjectID contractId, const QString &filter);

protected:
    TpdFinEntAgreementPricingList() = default;
};

class IDMFinEntContract
{
public:
    virtual ~IDMFinEntContract() = default;
    // Valid in the working period (the open bounds left out) under the condition.
    virtual void SelectByPeriodFilter(const QString &condition) = 0;
    // The contracts other than id, newest first.
    virtual void SelectLastOther(TObjectID id) = 0;
};

class TdmFinEntContract : public TSQLpdFlowDoc3, public IDMFinEntContract
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntContract)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_contract"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_contract_id"); }
    QString GetNumRegColumn() override { return QStringLiteral("num"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat_beg"); }
    void SelectByPeriodFilter(const QString &condition) override;
    void SelectLastOther(TObjectID id) override;

protected:
    explicit TdmFinEntContract(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    void DeclareColumns() override;
};

class TdmFinEntAgreementPricing : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntAgreementPricing)

public:
    QString GetTableName() override { return QStringLiteral("fin_agreement_pricing"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_agreement_pricing_id"); }

protected:
    explicit TdmFinEntAgreementPricing(TDMSession *session);
};

class TdmFinEntAgreementPricingUslugi : public TdmFinEntAgreementPricing
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntAgreementPricingUslugi)

protected:
    explicit TdmFinEntAgreementPricingUslugi(TDMSession *session);
};

// The classes and their mappers, the tables, and the journal's node of a new database.
void RegisterEntContracts();
