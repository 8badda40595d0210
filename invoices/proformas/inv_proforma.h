#pragma once

// Proformas: pro-forma invoices for services to a paying organisation, in a
// currency, with lines priced through their sum objects. Closing one books
// its sum with VAT as the payer's debt; an issued invoice made from it
// continues that debt record.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"

class TpdFinProforma : public TpdFlowDocSumNde
{
    Q_GADGET
    FW_PD_CLASS(TpdFinProforma, TpdFlowDocSumNde)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID OrgPlatId READ OrgPlatId WRITE SetOrgPlatId)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TObjectID MoneyControlID READ MoneyControlID WRITE SetMoneyControlID)
    Q_PROPERTY(TObjectID BankAccInId READ BankAccInId WRITE SetBankAccInId)
    Q_PROPERTY(TObjectID BankAccOutId READ BankAccOutId WRITE SetBankAccOutId)
    Q_PROPERTY(TObjectID TypeCostId READ TypeCostId WRITE SetTypeCostId)
    Q_PROPERTY(TObjectID PeopleClientId READ PeopleClientId WRITE SetPeopleClientId)
    Q_PROPERTY(TObjectID EmployeeId READ EmployeeId WRITE SetEmployeeId)
    Q_PROPERTY(QString DatNum READ DatNum)
    Q_PROPERTY(QString BankAccOutBankAcc READ BankAccOutBankAcc WRITE SetBankAccOutBankAcc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }

    // Never before the proforma's date; marks the proforma modified.
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value);
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value) { SetIDValue(m_contractId, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID OrgPlatId() const { return m_orgPlatId; }
    // A new payer on an idle proforma in a currency pays from its first
    // account in that currency.
    void SetOrgPlatId(TObjectID value);
    // A customer on an idle proforma without payer pays too.
    TObjectID OrgId() const { return m_orgId; }
    void SetOrgId(TObjectID value);
    TObjectID MoneyControlID() const { return m_moneyControlID; }
    void SetMoneyControlID(TObjectID value) { SetIDValue(m_moneyControlID, value); }
    TObjectID BankAccInId() const { return m_bankAccInId; }
    void SetBankAccInId(TObjectID value) { SetIDValue(m_bankAccInId, value); }
    TObjectID BankAccOutId() const { return m_bankAccOutId; }
    void SetBankAccOutId(TObjectID value) { SetIDValue(m_bankAccOutId, value); }
    TObjectID TypeCostId() const { return m_typeCostId; }
    void SetTypeCostId(TObjectID value) { SetIDValue(m_typeCostId, value); }
    TObjectID PeopleClientId() const { return m_peopleClientId; }
    void SetPeopleClientId(TObjectID value) { SetIDValue(m_peopleClientId, value); }
    TObjectID EmployeeId() const { return m_employeeId; }
    void SetEmployeeId(TObjectID value) { SetIDValue(m_employeeId, value); }
    // "№" + number + " от " + date.
    QString DatNum() const;
    // The payer's account number; another number takes the account of that
    // number (one that is not found aborts the edit silently), an empty one
    // none.
    QString BankAccOutBankAcc();
    void SetBankAccOutBankAcc(const QString &value);

    // A new currency on an idle proforma is paid to the own organisation's
    // first account in it, from no payer's account yet.
    void SetCurrencyId(TObjectID value) override;
    // A copy has the next number, no debt record and copies of the lines
    // with their sums and VAT rates.
    void CopyFrom(TPDObject *source) override;

    const TPDClass *LineClass() override;
    // The lines go first, their deletions saved.
    void Delete() override;

protected:
    TpdFinProforma() = default;

private:
    TDateTime m_datEnd;
    TObjectID m_contractId;
    QString m_info;
    TObjectID m_orgPlatId;
    TObjectID m_orgId;
    TObjectID m_moneyControlID;
    TObjectID m_bankAccInId;
    TObjectID m_bankAccOutId;
    TObjectID m_typeCostId;
    TObjectID m_peopleClientId;
    TObjectID m_employeeId;
};

class TpdFinProformaLine : public TpdFlowLineSumNDE
{
    Q_GADGET
    FW_PD_CLASS(TpdFinProformaLine, TpdFlowLineSumNDE)
    Q_PROPERTY(QString UslugaInfo READ UslugaInfo WRITE SetUslugaInfo)
    Q_PROPERTY(TObjectID UslugiId READ UslugiId WRITE SetUslugiId)
    Q_PROPERTY(TObjectID EdIzId READ EdIzId WRITE SetEdIzId)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    QString UslugaInfo() const { return m_uslugaInfo; }
    void SetUslugaInfo(const QString &value) { SetStringValue(m_uslugaInfo, value); }
    TObjectID UslugiId() const { return m_uslugiId; }
    void SetUslugiId(TObjectID value) { SetIDValue(m_uslugiId, value); }
    TObjectID EdIzId() const { return m_edIzId; }
    void SetEdIzId(TObjectID value) { SetIDValue(m_edIzId, value); }

    const TPDClass *DocClass() override { return &TpdFinProforma::Class(); }

protected:
    TpdFinProformaLine() = default;

private:
    QString m_uslugaInfo;
    TObjectID m_uslugiId;
    TObjectID m_edIzId;
};

class TpdFinProformaList : public TTypedPDList<TpdFinProforma, TpdFlowDocSumNdeList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinProformaList, TpdFlowDocSumNdeList)

public:
    // The payer's proformas whose debt record no invoice continues yet.
    static TpdFinProformaList *CreateOpenOfOrg(TFWObject *owner, TObjectID orgId);

protected:
    TpdFinProformaList() = default;
};

class IDMFinProforma
{
public:
    virtual ~IDMFinProforma() = default;
    virtual void OpenByMoneyControl(TObjectID moneyControlId) = 0;
    virtual void OpenOpenOfOrg(TObjectID orgId) = 0;
};

class TdmFinProforma : public TdmFlowDocSum3, public IDMFinProforma
{
    Q_GADGET
    FW_DM_CLASS(TdmFinProforma)

public:
    QString GetTableName() override { return QStringLiteral("fin_proforma"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_proforma_id"); }
    void OpenByMoneyControl(TObjectID moneyControlId) override;
    void OpenOpenOfOrg(TObjectID orgId) override;

protected:
    explicit TdmFinProforma(TDMSession *session) : TdmFlowDocSum3(session) {}
    void DeclareColumns() override;
};

class TdmFinProformaLine : public TdmFlowLineSumNde3Kol
{
    Q_GADGET
    FW_DM_CLASS(TdmFinProformaLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_proforma_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_proforma_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_proforma_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_PROFORMA"); }

protected:
    explicit TdmFinProformaLine(TDMSession *session) : TdmFlowLineSumNde3Kol(session) {}
    void DeclareColumns() override;
};

// The classes and their mappers.
void RegisterProformas();
