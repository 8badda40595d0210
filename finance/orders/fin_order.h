#pragma once

// The customer's order for works or services: the customer (an organisation
// with a contact person, or a client's name and phone), the employee in
// charge and his subdivision, the planned and actual dates, the price, the
// discount, the amount to pay, what was paid and the open debt. Its sums
// are kept rounded to the order rounding setting; the price and the
// discount percent are kept as given. The conversion flag X is shared with
// the order's inventory documents.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"

#include "contracts/fin_contract.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"

class TpdFinOrder : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinOrder, TpdFlowDocDatNum)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TDateTime DatSettling READ DatSettling WRITE SetDatSettling)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID EmployesID READ EmployesID WRITE SetEmployesID)
    Q_PROPERTY(TpdPeople *Employes READ Employes)
    Q_PROPERTY(TObjectID ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString Folder READ Folder WRITE SetFolder)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double PSumPrice READ PSumPrice WRITE SetPSumPrice)
    Q_PROPERTY(double PSumDiscount READ PSumDiscount WRITE SetPSumDiscount)
    Q_PROPERTY(double PSumOpl READ PSumOpl WRITE SetPSumOpl)
    Q_PROPERTY(double PSumForDiscount READ PSumForDiscount WRITE SetPSumForDiscount)
    Q_PROPERTY(double PSumForDiscountCalc READ PSumForDiscountCalc WRITE SetPSumForDiscountCalc)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(double PSumPaid READ PSumPaid WRITE SetPSumPaid)
    Q_PROPERTY(QString ClientName READ ClientName WRITE SetClientName)
    Q_PROPERTY(QString ClientPhone READ ClientPhone WRITE SetClientPhone)
    Q_PROPERTY(TObjectID MemberID READ MemberID WRITE SetMemberID)
    Q_PROPERTY(TpdEmployes *Member READ Member)
    Q_PROPERTY(TDateTime DatPlan READ DatPlan WRITE SetDatPlan)
    Q_PROPERTY(TDateTime DatFakt READ DatFakt WRITE SetDatFakt)
    Q_PROPERTY(QString PlanTime READ PlanTime WRITE SetPlanTime)
    Q_PROPERTY(double PSumDolg READ PSumDolg)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // --- the order's own virtual operations, in this order ---
    // PSumDiscount from the price and the percent; a loaded order is then
    // saved at once, its modified flag kept as it was.
    virtual void SetDiscount(double value);
    virtual void SetDatFakt(TDateTime value);
    // The first discount type the named query "CreateBySum2" gives the
    // order becomes its discount; none changes nothing.
    virtual void ApplyDiscountBySum();

    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    QString Folder() const { return m_folder; }
    void SetFolder(const QString &value) { SetStringValue(m_folder, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString ClientName() const { return m_clientName; }
    void SetClientName(const QString &value) { SetStringValue(m_clientName, value); }
    QString ClientPhone() const { return m_clientPhone; }
    void SetClientPhone(const QString &value) { SetStringValue(m_clientPhone, value); }
    TDateTime DatPlan() const { return m_datPlan; }
    void SetDatPlan(TDateTime value) { SetDateTimeValue(m_datPlan, value); }
    QString PlanTime() const { return m_planTime; }
    void SetPlanTime(const QString &value) { SetStringValue(m_planTime, value); }
    TObjectID ContractID() const { return ObjectIDDef(m_contract, m_contractID); }
    void SetContractID(TObjectID value) { SetRefIDValue(SyncRefID(m_contractID, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractID); }
    TObjectID EmployesID() const { return ObjectIDDef(m_employes, m_employesID); }
    void SetEmployesID(TObjectID value) { SetRefIDValue(SyncRefID(m_employesID, m_employes), m_employes, value); }
    TpdPeople *Employes() { return GetRefObject(m_employes, m_employesID); }
    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    TDateTime DatSettling() const { return m_datSettling; }
    // Settling marks the order fully paid.
    void SetDatSettling(TDateTime value);
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgID); }
    // Another customer drops the contact person and applies its sum discount.
    void SetOrgID(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgID); }
    TObjectID MemberID() const { return ObjectIDDef(m_member, m_memberID); }
    // The employee in charge brings his subdivision.
    void SetMemberID(TObjectID value);
    TpdEmployes *Member() { return GetRefObject(m_member, m_memberID); }
    double Discount() const { return m_discount; }
    double PSumPrice() const { return m_psumPrice; }
    void SetPSumPrice(double value);
    double PSumDiscount() const { return m_psumDiscount; }
    void SetPSumDiscount(double value);
    double PSumOpl() const { return m_psumOpl; }
    void SetPSumOpl(double value) { SetOrderSum(m_psumOpl, value); }
    double PSumForDiscount() const { return m_psumForDiscount; }
    void SetPSumForDiscount(double value) { SetOrderSum(m_psumForDiscount, value); }
    double PSumForDiscountCalc() const { return m_psumForDiscountCalc; }
    void SetPSumForDiscountCalc(double value) { SetOrderSum(m_psumForDiscountCalc, value); }
    double PSumPaid() const { return m_psumPaid; }
    void SetPSumPaid(double value) { SetOrderSum(m_psumPaid, value); }
    int X() const { return m_x; }
    // Refused with "Преобразование невозможно" (the old value kept) while
    // the order has inventory documents that cannot take the flag;
    // otherwise the flag goes to the others too.
    void SetX(int value);
    TDateTime DatFakt() const { return m_datFakt; }
    // The open debt: the amount to pay less what was paid, rounded.
    double PSumDolg();

    // The flow document's copy, then the next number, the working date and no folder.
    void CopyFrom(TPDObject *source) override;

protected:
    TpdFinOrder() = default;
    // The order rounding setting's decimals.
    int RoundDigits();
    double RoundSum(double value);
    // Stores a sum rounded when the order is idle (stored sums stay as read).
    bool SetOrderSum(double &field, double value);
    // The amount to pay from the price and the discount sum.
    void RecalcOpl();

private:
    TDateTime m_datEnd;
    QString m_folder;
    QString m_rem;
    QString m_clientName;
    QString m_clientPhone;
    TDateTime m_datPlan;
    QString m_planTime;
    TObjectID m_contractID;
    TpdContract *m_contract = nullptr;
    TObjectID m_employesID;
    TpdPeople *m_employes = nullptr;
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    TDateTime m_datSettling;
    TObjectID m_orgID;
    TpdOrg *m_org = nullptr;
    TObjectID m_memberID;
    TpdEmployes *m_member = nullptr;
    double m_discount = 0;
    double m_psumPrice = 0;
    double m_psumDiscount = 0;
    double m_psumOpl = 0;
    double m_psumForDiscount = 0;
    double m_psumForDiscountCalc = 0;
    double m_psumPaid = 0;
    int m_x = 0;
    TDateTime m_datFakt;
};

class TpdFinOrderList : public TTypedPDList<TpdFinOrder>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinOrderList, TPDList)

protected:
    TpdFinOrderList() = default;
};

class IDMFinOrder
{
public:
    virtual ~IDMFinOrder() = default;
    // Whether the inventory documents' table is there to be asked.
    virtual bool HasInventoryDocuments() = 0;
};

class TdmFinOrder : public TdmFlowDocDatNum3, public IDMFinOrder
{
    Q_GADGET
    FW_DM_CLASS(TdmFinOrder)

public:
    QString GetTableName() override { return QStringLiteral("fin_order"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_order_id"); }
    bool HasInventoryDocuments() override;

protected:
    explicit TdmFinOrder(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

// The order's class and mapper, its table and named queries' table.
void RegisterFinOrders();
