#pragma once

// Proformas: pro-forma invoices for services to a paying organisation, in a
// currency, with lines priced through their sum objects. Closing one books
// its sum with VAT as the payer's debt; an issued invoice made from it
// continues that debt record.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "bank/ref_bank_acc.h"
#include "books/fin_small_books.h"
#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"
#include "services/fin_raboty.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"
#include "units/ref_units.h"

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
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TpdOrg *OrgPlat READ OrgPlat)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TpdOrgBankAcc *BankAccIn READ BankAccIn)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOut READ BankAccOut)
    Q_PROPERTY(TpdFinTypeCost *TypeCost READ TypeCost)
    Q_PROPERTY(TpdPeople *PeopleClient READ PeopleClient)
    Q_PROPERTY(TpdEmployes *Employee READ Employee)
    Q_PROPERTY(QString DatNum READ DatNum)
    Q_PROPERTY(QString BankAccOutBankAcc READ BankAccOutBankAcc WRITE SetBankAccOutBankAcc)
    Q_PROPERTY(
        QString ContractContractEnclosureName READ ContractContractEnclosureName WRITE SetContractContractEnclosureName)
    Q_PROPERTY(QString PSumWithNdsPropis READ PSumWithNdsPropis)
    Q_PROPERTY(QString PSumNdsPropis READ PSumNdsPropis)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }

    // Never before the proforma's date; marks the proforma modified.
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value);
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    TpdContract *Contract();
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID OrgPlatId() const { return ObjectIDDef(m_orgPlat, m_orgPlatId); }
    TpdOrg *OrgPlat();
    // A new payer on an idle proforma in a currency pays from its first
    // account in that currency.
    void SetOrgPlatId(TObjectID value);
    // A customer on an idle proforma without payer pays too.
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    TpdOrg *Org();
    void SetOrgId(TObjectID value);
    TObjectID MoneyControlID() const { return ObjectIDDef(m_moneyControl, m_moneyControlID); }
    TpdMoneyControl *MoneyControl();
    void SetMoneyControlID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlID, m_moneyControl), m_moneyControl, value);
    }
    TObjectID BankAccInId() const { return ObjectIDDef(m_bankAccIn, m_bankAccInId); }
    TpdOrgBankAcc *BankAccIn();
    void SetBankAccInId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankAccInId, m_bankAccIn), m_bankAccIn, value); }
    TObjectID BankAccOutId() const { return ObjectIDDef(m_bankAccOut, m_bankAccOutId); }
    TpdOrgBankAcc *BankAccOut();
    void SetBankAccOutId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_bankAccOutId, m_bankAccOut), m_bankAccOut, value);
    }
    TObjectID TypeCostId() const { return ObjectIDDef(m_typeCost, m_typeCostId); }
    TpdFinTypeCost *TypeCost();
    void SetTypeCostId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeCostId, m_typeCost), m_typeCost, value); }
    TObjectID PeopleClientId() const { return ObjectIDDef(m_peopleClient, m_peopleClientId); }
    TpdPeople *PeopleClient();
    // A client person on an idle proforma brings the person's organisation.
    void SetPeopleClientId(TObjectID value);
    TObjectID EmployeeId() const { return ObjectIDDef(m_employee, m_employeeId); }
    TpdEmployes *Employee();
    void SetEmployeeId(TObjectID value) { SetRefIDValue(SyncRefID(m_employeeId, m_employee), m_employee, value); }
    // "№" + number + " от " + date.
    QString DatNum() const;
    // The payer's account number; another number takes the account of that
    // number (one that is not found aborts the edit silently), an empty one
    // none.
    QString BankAccOutBankAcc();
    void SetBankAccOutBankAcc(const QString &value);
    // The contract's display name; an empty text clears the contract.
    QString ContractContractEnclosureName();
    void SetContractContractEnclosureName(const QString &value);
    // The sums in words in the proforma's currency.
    QString PSumWithNdsPropis();
    QString PSumNdsPropis();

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
    TpdContract *m_contract = nullptr;
    QString m_info;
    TObjectID m_orgPlatId;
    TpdOrg *m_orgPlat = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_moneyControlID;
    TpdMoneyControl *m_moneyControl = nullptr;
    TObjectID m_bankAccInId;
    TpdOrgBankAcc *m_bankAccIn = nullptr;
    TObjectID m_bankAccOutId;
    TpdOrgBankAcc *m_bankAccOut = nullptr;
    TObjectID m_typeCostId;
    TpdFinTypeCost *m_typeCost = nullptr;
    TObjectID m_peopleClientId;
    TpdPeople *m_peopleClient = nullptr;
    TObjectID m_employeeId;
    TpdEmployes *m_employee = nullptr;
};

class TpdFinProformaLine : public TpdFlowLineSumNDE
{
    Q_GADGET
    FW_PD_CLASS(TpdFinProformaLine, TpdFlowLineSumNDE)
    Q_PROPERTY(QString UslugaInfo READ UslugaInfo WRITE SetUslugaInfo)
    Q_PROPERTY(TObjectID UslugiId READ UslugiId WRITE SetUslugiId)
    Q_PROPERTY(TObjectID EdIzId READ EdIzId WRITE SetEdIzId)
    Q_PROPERTY(TpdFinUslugi *Uslugi READ Uslugi)
    Q_PROPERTY(TpdEDIZ *EdIz READ EdIz)
    Q_PROPERTY(double Kol READ Kol)
    Q_PROPERTY(double PCost READ PCost)
    Q_PROPERTY(double Nds READ Nds)
    Q_PROPERTY(double PSum READ PSum)
    Q_PROPERTY(double PSumNds READ PSumNds)
    Q_PROPERTY(double PSumWithNds READ PSumWithNds)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    QString UslugaInfo() const { return m_uslugaInfo; }
    void SetUslugaInfo(const QString &value) { SetStringValue(m_uslugaInfo, value); }
    TObjectID UslugiId() const { return ObjectIDDef(m_uslugi, m_uslugiId); }
    TpdFinUslugi *Uslugi();
    // A service on an idle line without a unit brings the service's unit.
    void SetUslugiId(TObjectID value);
    TObjectID EdIzId() const { return ObjectIDDef(m_edIz, m_edIzId); }
    TpdEDIZ *EdIz();
    // A unit on an idle line with a service prices the line from the
    // service's rate (see PriceFromRate).
    void SetEdIzId(TObjectID value);
    // The rate of the line's service for the proforma's price type and
    // currency, converted from the rate service's unit to the line's unit,
    // becomes the line's price; without a rate the price stays.
    void PriceFromRate();

    // The sum object's values, for lists and printed forms.
    double Kol() { return GetSumNde()->Kol(); }
    double PCost() { return GetSumNde()->PCost(); }
    double Nds() { return GetSumNde()->Nds(); }
    double PSum() { return GetSumNde()->PSum(); }
    double PSumNds() { return GetSumNde()->PSumNds(); }
    double PSumWithNds() { return GetSumNde()->GetPSumWithNds(); }

    const TPDClass *DocClass() override { return &TpdFinProforma::Class(); }

protected:
    TpdFinProformaLine() = default;

private:
    QString m_uslugaInfo;
    TObjectID m_uslugiId;
    TpdFinUslugi *m_uslugi = nullptr;
    TObjectID m_edIzId;
    TpdEDIZ *m_edIz = nullptr;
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
