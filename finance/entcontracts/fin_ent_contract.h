#pragma once

// The stored half of service contracts and their price agreements: the
// fields their mappers read and write, the mappers, and the contract
// finders (valid in the working period, the other contracts newest first).

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"
#include "org/ref_org.h"

class TpdFinEntContract : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntContract, TpdFlowDoc)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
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
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(QString PersonalInfo READ PersonalInfo WRITE SetPersonalInfo)
    Q_PROPERTY(TPickObject *ReasonContract READ ReasonContract)
    Q_PROPERTY(QString DocOsnNum READ DocOsnNum WRITE SetDocOsnNum)
    Q_PROPERTY(TDateTime DocOsnDat READ DocOsnDat WRITE SetDocOsnDat)
    Q_PROPERTY(TDateTime DocOsnDatBeg READ DocOsnDatBeg WRITE SetDocOsnDatBeg)
    Q_PROPERTY(TDateTime DocOsnDatEnd READ DocOsnDatEnd WRITE SetDocOsnDatEnd)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TObjectID ParentContractId READ ParentContractId WRITE SetParentContractId)
    Q_PROPERTY(QString Director READ Director WRITE SetDirector)
    Q_PROPERTY(TObjectID ContractTypeID READ ContractTypeID WRITE SetContractTypeID)
    Q_PROPERTY(QString Attachment READ Attachment WRITE SetAttachment)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Договор на услуги"); }
    // The bases the head acts on, by their stored index.
    static const QStringList &ReasonContractNames();

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TObjectID PdrId() const { return m_pdrId; }
    void SetPdrId(TObjectID value) { SetIDValue(m_pdrId, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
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
    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    TDateTime DatReg() const { return m_datReg; }
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    TObjectID BankAccId() const { return m_bankAccId; }
    void SetBankAccId(TObjectID value) { SetIDValue(m_bankAccId, value); }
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
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value) { SetIDValue(m_contractId, value); }
    TObjectID ParentContractId() const { return m_parentContractId; }
    void SetParentContractId(TObjectID value) { SetIDValue(m_parentContractId, value); }
    QString Director() const { return m_director; }
    void SetDirector(const QString &value) { SetStringValue(m_director, value); }
    TObjectID ContractTypeID() const { return m_contractTypeID; }
    void SetContractTypeID(TObjectID value) { SetIDValue(m_contractTypeID, value); }
    QString Attachment() const { return m_attachment; }
    void SetAttachment(const QString &value) { SetStringValue(m_attachment, value); }

    double GetNumberValue() override { return m_num; }
    // Loads the newest contract other than the one given; false when none.
    bool LoadLastOther(TObjectID id);

protected:
    TpdFinEntContract() = default;

private:
    double m_num = 0;
    TObjectID m_pdrId;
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

class TpdFinEntAgreementPricing : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAgreementPricing, TPDObject)
    Q_PROPERTY(double Quantity READ Quantity WRITE SetQuantity)
    Q_PROPERTY(double FixedPrice READ FixedPrice WRITE SetFixedPrice)
    Q_PROPERTY(TDateTime DateFrom READ DateFrom WRITE SetDateFrom)
    Q_PROPERTY(TDateTime DateTo READ DateTo WRITE SetDateTo)
    Q_PROPERTY(TObjectID FinEntContractId READ FinEntContractId WRITE SetFinEntContractId)
    Q_PROPERTY(TObjectID TypeCostId READ TypeCostId WRITE SetTypeCostId)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TObjectID DiscountTypeId READ DiscountTypeId WRITE SetDiscountTypeId)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double Price READ Price WRITE SetPrice)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    double Quantity() const { return m_quantity; }
    void SetQuantity(double value) { SetFloatValue(m_quantity, value); }
    double FixedPrice() const { return m_fixedPrice; }
    void SetFixedPrice(double value) { SetFloatValue(m_fixedPrice, value); }
    TDateTime DateFrom() const { return m_dateFrom; }
    void SetDateFrom(TDateTime value) { SetDateTimeValue(m_dateFrom, value); }
    TDateTime DateTo() const { return m_dateTo; }
    void SetDateTo(TDateTime value) { SetDateTimeValue(m_dateTo, value); }
    TObjectID FinEntContractId() const { return m_finEntContractId; }
    void SetFinEntContractId(TObjectID value) { SetIDValue(m_finEntContractId, value); }
    TObjectID TypeCostId() const { return m_typeCostId; }
    void SetTypeCostId(TObjectID value) { SetIDValue(m_typeCostId, value); }
    TObjectID EdizId() const { return m_edizId; }
    void SetEdizId(TObjectID value) { SetIDValue(m_edizId, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    TObjectID DiscountTypeId() const { return m_discountTypeId; }
    void SetDiscountTypeId(TObjectID value) { SetIDValue(m_discountTypeId, value); }
    double Discount() const { return m_discount; }
    void SetDiscount(double value) { SetFloatValue(m_discount, value); }
    double Price() const { return m_price; }
    void SetPrice(double value) { SetFloatValue(m_price, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetFloatValue(m_psum, value); }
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
    TObjectID m_typeCostId;
    TObjectID m_edizId;
    TObjectID m_currencyId;
    TObjectID m_discountTypeId;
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

public:
    TObjectID FinUslugiId() const { return m_finUslugiId; }
    void SetFinUslugiId(TObjectID value) { SetIDValue(m_finUslugiId, value); }

protected:
    TpdFinEntAgreementPricingUslugi() = default;

private:
    TObjectID m_finUslugiId;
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
