#pragma once

// Work invoices: a client billed for works of the price list. Each line names
// a work, a quantity and the employee who did it; its price comes from the
// price list of the document's date and department, less the client's
// discount, with the price list's VAT rate. Lines may come from work orders,
// which keep their own discount and stay linked to the line. Closing a
// non-cash invoice books the client's debt.

#include "contracts/fin_contract.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "money/fin_money_control.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "works/inv_works.h"

#include <functional>

class TpdFinEntAccountsDocOpl;
class TpdFinEntContract;
class TpdFinEntPriceDocList;
class TpdFlowType;

// What a line takes from the work order it came from.
struct TWorkOrderTerms
{
    bool found = false;
    double discount = 0;
    bool extra = false;
    TObjectID orgId;
    TDateTime dat;
    TObjectID pdrId;
};

// The work orders' side of their invoice lines; the work orders register
// their own. Without them an order is read as a plain order without mark-up.
struct TWorkOrderLinks
{
    std::function<TWorkOrderTerms(TDMSession *, TObjectID)> terms;
    // The order's sums follow its lines; it is saved.
    std::function<void(TDMSession *, TObjectID)> linesChanged;
    // The order back to status 2 (its line left the invoice); saved.
    std::function<void(TDMSession *, TObjectID)> returned;
};
void SetWorkOrderLinks(const TWorkOrderLinks &links);
const TWorkOrderLinks &WorkOrderLinks();

// The previous document with a blank: ID left out, series and number ("" any
// non-empty one).
struct TFinEntAccountsDocParam
{
    TObjectID ID;
    QString BlankSerie;
    QString BlankNum;
};

class TpdFinEntAccountsDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAccountsDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString BlankSerie READ BlankSerie WRITE SetBlankSerie)
    Q_PROPERTY(QString BlankNum READ BlankNum WRITE SetBlankNum)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumSNds READ PsumSNds WRITE SetPsumSNds)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(double PsumNal READ PsumNal WRITE SetPsumNal)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TDateTime PayDat READ PayDat WRITE SetPayDat)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(QString WarrantyDoc READ WarrantyDoc WRITE SetWarrantyDoc)
    Q_PROPERTY(QString WarrantyFio READ WarrantyFio WRITE SetWarrantyFio)
    Q_PROPERTY(TObjectID BaseNsiPurposeID READ BaseNsiPurposeID WRITE SetBaseNsiPurposeID)
    Q_PROPERTY(TpdBaseNsi *BaseNsiPurpose READ BaseNsiPurpose)
    Q_PROPERTY(double Dolg READ Dolg)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Счет за работу"); }

    // The document the previous-blank query finds; an empty one for none.
    static TpdFinEntAccountsDoc *CreateByParam(TFWObject *owner, const TFinEntAccountsDocParam &param);

    QString BlankSerie() const { return m_blankSerie; }
    void SetBlankSerie(const QString &value) { SetStringValue(m_blankSerie, value); }
    QString BlankNum() const { return m_blankNum; }
    void SetBlankNum(const QString &value) { SetStringValue(m_blankNum, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    // A client on an idle document drops the contract and takes the sum of
    // the client's organisation discounts.
    void SetOrgId(TObjectID value);
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    void SetContractId(TObjectID value);
    double Discount() const { return m_discount; }
    void SetDiscount(double value) { SetFloatValue(m_discount, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetFloatValue(m_psum, value); }
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value) { SetFloatValue(m_psumNds, value); }
    double PsumSNds() const { return m_psumSNds; }
    void SetPsumSNds(double value) { SetFloatValue(m_psumSNds, value); }
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    double PsumNal() const { return m_psumNal; }
    void SetPsumNal(double value) { SetFloatValue(m_psumNal, value); }
    // The hidden marker: 1 books the debt under own organisation 1 and keeps
    // the document out of the journal until its X view is on.
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    TDateTime DatReg() const { return m_datReg; }
    void SetDatReg(TDateTime value) { SetDateTimeValue(m_datReg, value); }
    TDateTime PayDat() const { return m_payDat; }
    void SetPayDat(TDateTime value) { SetDateTimeValue(m_payDat, value); }
    TObjectID PdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    void SetPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    QString WarrantyDoc() const { return m_warrantyDoc; }
    void SetWarrantyDoc(const QString &value) { SetStringValue(m_warrantyDoc, value); }
    QString WarrantyFio() const { return m_warrantyFio; }
    void SetWarrantyFio(const QString &value) { SetStringValue(m_warrantyFio, value); }
    TObjectID BaseNsiPurposeID() const { return ObjectIDDef(m_purpose, m_purposeId); }
    TpdBaseNsi *BaseNsiPurpose() { return GetRefObject(m_purpose, m_purposeId); }
    void SetBaseNsiPurposeID(TObjectID value) { SetRefIDValue(SyncRefID(m_purposeId, m_purpose), m_purpose, value); }

    // The payment lines, loaded on first use.
    TPDList *LinesOplata();
    double Dolg() { return GetDolg(); }
    virtual double GetDolg() { return 0; }
    // After the client, the contract or the totals changed.
    virtual void InvalidateDebt() {}
    // The national currency, loaded once.
    virtual TpdCurrency *GetNationalCurrency();
    virtual void RecalcTotals() {}

    // The payment lines first, then the document with its lines.
    void Delete() override;
    // Every line saved, then the process's close.
    bool Close() override;
    // Status 1, the next number, no debt record.
    void CopyFrom(TPDObject *source) override;
    const TPDClass *LineClass() override;
    bool AllowsDuplicateNumber() override { return true; }

protected:
    TpdFinEntAccountsDoc() = default;

private:
    QString m_blankSerie;
    QString m_blankNum;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    double m_discount = 0;
    QString m_info;
    double m_psum = 0;
    double m_psumNds = 0;
    double m_psumSNds = 0;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
    double m_psumNal = 0;
    int m_x = 0;
    TDateTime m_datReg;
    TDateTime m_payDat;
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    QString m_warrantyDoc;
    QString m_warrantyFio;
    TObjectID m_purposeId;
    TpdBaseNsi *m_purpose = nullptr;
    TPDList *m_linesOplata = nullptr;
    TpdCurrency *m_national = nullptr;
};

// The non-cash work invoice the forms edit and print.
class TpdFinEntAccountsDocBn : public TpdFinEntAccountsDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAccountsDocBn, TpdFinEntAccountsDoc)
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Счет за работу (б/н)"); }

    TpdOrg *CurrentOrg();
    // The service contract of the document's finance contract; null for none.
    TpdFinEntContract *FinEntContract();
    // The price lists of the department and date ("CreateByDatPdr").
    TpdFinEntPriceDocList *FinEntPriceDoc();

    bool KeepOwner() const override { return true; }
    // Refused while lines remain; the debt record forgets the invoice first.
    void Delete() override;
    // The lines' sums, then the debt dropped.
    void RecalcTotals() override;
    // The rest of the client's debt records in the national currency
    // without the marker, rounded.
    double GetDolg() override;
    void InvalidateDebt() override;

protected:
    TpdFinEntAccountsDocBn() = default;

private:
    TpdMoneyControlList *m_debts = nullptr;
    TpdFinEntContract *m_finEntContract = nullptr;
    bool m_finEntContractRead = false;
    TpdFinEntPriceDocList *m_priceDocs = nullptr;
};

class TpdFinEntAccountsLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAccountsLine, TpdFlowLineDatNum)
    Q_PROPERTY(TObjectID FinEntRabotyId READ FinEntRabotyId WRITE SetFinEntRabotyId)
    Q_PROPERTY(TpdFinEntRaboty *FinEntRaboty READ FinEntRaboty)
    Q_PROPERTY(QString RabotyName READ RabotyName)
    Q_PROPERTY(QString RabotyUnit READ RabotyUnit)
    Q_PROPERTY(QString RegNum READ RegNum WRITE SetRegNum)
    Q_PROPERTY(TDateTime RegDat READ RegDat WRITE SetRegDat)
    Q_PROPERTY(TObjectID EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TObjectID Employes2Id READ Employes2Id WRITE SetEmployes2Id)
    Q_PROPERTY(TpdEmployes *Employes2 READ Employes2)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double Cost READ Cost WRITE SetCost)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PercentNds READ PercentNds WRITE SetPercentNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumSNds READ PsumSNds)
    Q_PROPERTY(TDateTime PayDat READ PayDat WRITE SetPayDat)
    Q_PROPERTY(TObjectID ProizvLineId READ ProizvLineId WRITE SetProizvLineId)
    Q_PROPERTY(TObjectID FinOrderId READ FinOrderId WRITE SetFinOrderId)
    Q_PROPERTY(double Discount READ Discount WRITE SetDiscount)
    Q_PROPERTY(double CostPrice READ CostPrice WRITE SetCostPrice)
    Q_PROPERTY(int CostModified READ CostModified WRITE SetCostModified)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии счета за работу"); }

    TObjectID FinEntRabotyId() const { return ObjectIDDef(m_raboty, m_rabotyId); }
    TpdFinEntRaboty *FinEntRaboty() { return GetRefObject(m_raboty, m_rabotyId); }
    // A work on an idle line is priced from the price list.
    void SetFinEntRabotyId(TObjectID value);
    // The work's name and unit, for the printed forms.
    QString RabotyName();
    QString RabotyUnit();
    QString RegNum() const { return m_regNum; }
    void SetRegNum(const QString &value) { SetStringValue(m_regNum, value); }
    TDateTime RegDat() const { return m_regDat; }
    void SetRegDat(TDateTime value) { SetDateTimeValue(m_regDat, value); }
    TObjectID EmployesId() const { return ObjectIDDef(m_employes, m_employesId); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    void SetEmployesId(TObjectID value) { SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value); }
    TObjectID Employes2Id() const { return ObjectIDDef(m_employes2, m_employes2Id); }
    TpdEmployes *Employes2() { return GetRefObject(m_employes2, m_employes2Id); }
    void SetEmployes2Id(TObjectID value) { SetRefIDValue(SyncRefID(m_employes2Id, m_employes2), m_employes2, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // Rounded on an idle line; a changed sum of an order's line updates the
    // order.
    double Psum() const { return m_psum; }
    void SetPsum(double value);
    // Rounded on an idle line, where it recomputes the sums.
    double Cost() const { return m_cost; }
    void SetCost(double value);
    // On an idle line: the discount determined again, then the sums.
    double Kol() const { return m_kol; }
    void SetKol(double value);
    double PercentNds() const { return m_percentNds; }
    void SetPercentNds(double value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value);
    double PsumSNds() const { return m_psum + m_psumNds; }
    TDateTime PayDat() const { return m_payDat; }
    void SetPayDat(TDateTime value) { SetDateTimeValue(m_payDat, value); }
    TObjectID ProizvLineId() const { return m_proizvLineId; }
    void SetProizvLineId(TObjectID value) { SetIDValue(m_proizvLineId, value); }
    TObjectID FinOrderId() const { return m_finOrderId; }
    void SetFinOrderId(TObjectID value) { SetIDValue(m_finOrderId, value); }
    double Discount() const { return m_discount; }
    void SetDiscount(double value);
    double CostPrice() const { return m_costPrice; }
    void SetCostPrice(double value) { SetFloatValue(m_costPrice, value); }
    // 1: the price was set by hand and the discount no longer changes it.
    int CostModified() const { return m_costModified; }
    void SetCostModified(int value) { SetIntegerValue(m_costModified, value); }

    // Psum := Kol × Cost; PsumNds by the rate.
    void RecalcSum();
    // The sums, then (unless set by hand) the price less the discount.
    void RecalcWithDiscount();
    // The larger of the organisation's and the quantity discount.
    void DetermineDiscount();

    // A line of a work order leaves the invoice and goes back to its order;
    // any other line is deleted.
    void Delete() override;
    const TPDClass *DocClass() override { return &TpdFinEntAccountsDoc::Class(); }

protected:
    TpdFinEntAccountsLine() = default;

private:
    double Rounded(double value);
    TpdFinEntAccountsDoc *AccountsDoc();
    TWorkOrderTerms OrderTerms();

    TObjectID m_rabotyId;
    TpdFinEntRaboty *m_raboty = nullptr;
    QString m_regNum;
    TDateTime m_regDat;
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TObjectID m_employes2Id;
    TpdEmployes *m_employes2 = nullptr;
    QString m_info;
    double m_cost = 0;
    double m_kol = 0;
    double m_psum = 0;
    double m_percentNds = 0;
    double m_psumNds = 0;
    TDateTime m_payDat;
    TObjectID m_proizvLineId;
    TObjectID m_finOrderId;
    double m_discount = 0;
    double m_costPrice = 0;
    int m_costModified = 0;
    TpdCurrency *m_national = nullptr;
};

class TpdFinEntAccountsDocOpl : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntAccountsDocOpl, TpdFlowLineDatNum)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double PsumOplCurr READ PsumOplCurr WRITE SetPsumOplCurr)
    Q_PROPERTY(double PsumOplNde READ PsumOplNde WRITE SetPsumOplNde)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии оплаты наличного счета за работу"); }

    TObjectID CurrencyId() const { return m_currencyId; }
    // On an idle line the rate against the base currency on the document's date.
    void SetCurrencyId(TObjectID value);
    double PsumOplCurr() const { return m_psumOplCurr; }
    void SetPsumOplCurr(double value);
    double PsumOplNde() const { return m_psumOplNde; }
    void SetPsumOplNde(double value) { SetFloatValue(m_psumOplNde, value); }
    double Course() const { return m_course; }
    void SetCourse(double value);
    const TPDClass *DocClass() override { return &TpdFinEntAccountsDoc::Class(); }

protected:
    TpdFinEntAccountsDocOpl() = default;

private:
    void RecalcNde();

    TObjectID m_currencyId;
    double m_psumOplCurr = 0;
    double m_psumOplNde = 0;
    double m_course = 0;
};

class TpdFinEntAccountsDocList : public TTypedPDList<TpdFinEntAccountsDoc, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntAccountsDocList, TpdFlowDocDatNumList)

public:
    // "CreateByTmc" with the journal's condition.
    static TpdFinEntAccountsDocList *CreateByTmc(TFWObject *owner, const TPDClass &itemClass, const QString &condition);
    // "CreateOpenedByOrg": the client's invoices still open.
    static TpdFinEntAccountsDocList *CreateOpenedByOrg(TFWObject *owner, const TPDClass &itemClass, TObjectID orgId);

protected:
    TpdFinEntAccountsDocList() = default;
};

class TpdFinEntAccountsDocBnList : public TpdFinEntAccountsDocList
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntAccountsDocBnList, TpdFinEntAccountsDocList)

protected:
    TpdFinEntAccountsDocBnList() = default;
};

class TpdFinEntAccountsLineList : public TTypedPDList<TpdFinEntAccountsLine, TpdFlowLineDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntAccountsLineList, TpdFlowLineDatNumList)

public:
    // The invoice lines that came from the work order.
    static TpdFinEntAccountsLineList *CreateByOrder(TFWObject *owner, TObjectID orderId);

protected:
    TpdFinEntAccountsLineList() = default;
};

class IDMFinEntAccountsDoc
{
public:
    virtual ~IDMFinEntAccountsDoc() = default;
    virtual void OpenPreviousBlank(const TFinEntAccountsDocParam &param) = 0;
};

class TdmFinEntAccountsDoc : public TdmFlowDocDatNum3, public IDMFinEntAccountsDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntAccountsDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_accounts_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_accounts_doc_id"); }
    void OpenPreviousBlank(const TFinEntAccountsDocParam &param) override;

protected:
    explicit TdmFinEntAccountsDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class IDMFinEntAccountsLine
{
public:
    virtual ~IDMFinEntAccountsLine() = default;
    virtual void OpenByOrder(TObjectID orderId) = 0;
};

class TdmFinEntAccountsLine : public TdmFlowLineDatNum3, public IDMFinEntAccountsLine
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntAccountsLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_accounts_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_accounts_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_ent_accounts_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_ENT_ACCOUNTS_DOC"); }
    void OpenByOrder(TObjectID orderId) override;

protected:
    explicit TdmFinEntAccountsLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinEntAccountsDocOpl : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntAccountsDocOpl)

public:
    QString GetTableName() override { return QStringLiteral("fin_ent_accounts_doc_opl"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_ent_accounts_doc_opl_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_ent_accounts_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_ENT_ACCOUNTS_DOC"); }

protected:
    explicit TdmFinEntAccountsDocOpl(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// Runs a named query of the invoice lines' table with its values bound
// (statements that change the lines).
void RunAccountsLineQuery(TDMSession *session, const QString &name, const QVariantMap &vars);

// The settings of work invoices.
TpdFlowType *GetFinEntAccountsNal(TDMSession *session);
void SetFinEntAccountsNal(TDMSession *session, TpdFlowType *value);
TpdFlowType *GetFinEntAccountsBn(TDMSession *session);
void SetFinEntAccountsBn(TDMSession *session, TpdFlowType *value);
QString GetFinEntLicense();
void SetFinEntLicense(const QString &value);

// The classes, their mappers and tables.
void RegisterWorkInvoiceClasses();
