#pragma once

// Cash-desk receipts and the register shifts that hold them. A receipt is a
// currency document whose lines carry an amount in the receipt currency and
// the same amount converted into the currency the customer pays in; the
// header keeps the rates, the cross rate between the two currencies and the
// bank commission. Edits keep the converted amounts consistent, but only on
// an idle receipt: loading one recomputes nothing.

#include "document/flow_pd_doc_cur.h"
#include "kassabooks/fin_kassa_books.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"

class TpdFinCheck;
class TpdFinCheckList;
class TpdFinCheckLine;
class TpdFinCheckReport;

// A cash-desk setting read as a number (the user's own value first); an
// empty or unreadable text counts as 0.
double CashDeskNumber(const QString &key);
// A number of decimal places from a cash-desk setting: whole, 0 to 9.
int CashDeskDigits(const QString &key);
// A cash-desk switch (the user's own value first).
bool CashDeskFlag(const QString &key);

// The sale record kinds a receipt line pays.
inline const QString SaleTableTicket = QStringLiteral("SCS_SALE");
inline const QString SaleTableFinPay = QStringLiteral("FIN_PAY");
// The name of the line holding the bank commission of a card receipt.
inline const QString CommissionLineName = QStringLiteral("Комиссия банка");

class TpdFinCheck : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinCheck, TpdFlowDocCur)
    Q_PROPERTY(TObjectID FinCheckTypeId READ FinCheckTypeId WRITE SetFinCheckTypeId)
    Q_PROPERTY(TpdFormBaseNsi *FinCheckType READ FinCheckType)
    Q_PROPERTY(TObjectID FinCheckReportId READ FinCheckReportId WRITE SetFinCheckReportId)
    Q_PROPERTY(TpdFinCheckReport *FinCheckReport READ FinCheckReport)
    Q_PROPERTY(TObjectID TypePayId READ TypePayId WRITE SetTypePayId)
    Q_PROPERTY(TpdTypePay *TypePay READ TypePay)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(QString CheckXmlName READ CheckXmlName WRITE SetCheckXmlName)
    Q_PROPERTY(double Accepted READ Accepted WRITE SetAccepted)
    Q_PROPERTY(TObjectID CurrencyPayId READ CurrencyPayId WRITE SetCurrencyPayId)
    Q_PROPERTY(TpdCurrency *CurrencyPay READ CurrencyPay)
    Q_PROPERTY(double CoursePay READ CoursePay WRITE SetCoursePay)
    Q_PROPERTY(double CrossCourse READ CrossCourse WRITE SetCrossCourse)
    Q_PROPERTY(double CommissionCourse READ CommissionCourse WRITE SetCommissionCourse)
    Q_PROPERTY(double PSumLine READ PSumLine WRITE SetPSumLine)
    Q_PROPERTY(QString InfoLine READ InfoLine WRITE SetInfoLine)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID PeopleClientId READ PeopleClientId WRITE SetPeopleClientId)
    Q_PROPERTY(TpdPeople *PeopleClient READ PeopleClient)
    Q_PROPERTY(QString PeopleClientName READ PeopleClientName WRITE SetPeopleClientName)
    Q_PROPERTY(QString PeopleClientPassport READ PeopleClientPassport WRITE SetPeopleClientPassport)
    Q_PROPERTY(TObjectID EmployeeId READ EmployeeId WRITE SetEmployeeId)
    Q_PROPERTY(TpdEmployes *Employee READ Employee)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdFinCheck *Parent READ ParentCheck)
    Q_PROPERTY(TpdFinCheckList *Childs READ Childs)
    Q_PROPERTY(double Psum READ Psum)
    Q_PROPERTY(double PsumPay READ PsumPay)
    Q_PROPERTY(double PSumDiscount READ PSumDiscount)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString CreationInfo READ CreationInfo WRITE SetCreationInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.15$"); }
    static QString GetClassCaption() { return QStringLiteral("Чеки"); }

    TObjectID FinCheckTypeId() const;
    void SetFinCheckTypeId(TObjectID value);
    TpdFormBaseNsi *FinCheckType();
    TObjectID FinCheckReportId() const;
    void SetFinCheckReportId(TObjectID value);
    TpdFinCheckReport *FinCheckReport();
    TObjectID TypePayId() const;
    // A new payment kind on an idle receipt sets the payment type from it.
    void SetTypePayId(TObjectID value);
    TpdTypePay *TypePay();
    // 0 cash, 1 payment card.
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value) { SetIntegerValue(m_typeOpl, value); }
    QString CheckXmlName() const { return m_checkXmlName; }
    void SetCheckXmlName(const QString &value) { SetStringValue(m_checkXmlName, value); }
    double Accepted() const { return m_accepted; }
    void SetAccepted(double value) { SetFloatValue(m_accepted, value); }
    TObjectID CurrencyPayId() const;
    // Re-reads the payment rate, the commission and the cross rate.
    void SetCurrencyPayId(TObjectID value);
    TpdCurrency *CurrencyPay();
    double CoursePay() const { return m_coursePay; }
    void SetCoursePay(double value) { SetFloatValue(m_coursePay, value); }
    double CrossCourse() const { return m_crossCourse; }
    // A new cross rate on an idle receipt converts every line again.
    void SetCrossCourse(double value);
    double CommissionCourse() const { return m_commissionCourse; }
    // Re-reads the cross rate, converts the lines and updates the bank
    // commission line of a card receipt.
    void SetCommissionCourse(double value);
    double PSumLine() const { return m_psumLine; }
    void SetPSumLine(double value) { SetFloatValue(m_psumLine, value); }
    QString InfoLine() const { return m_infoLine; }
    void SetInfoLine(const QString &value) { SetStringValue(m_infoLine, value); }
    TObjectID OrgId() const;
    void SetOrgId(TObjectID value);
    TpdOrg *Org();
    TObjectID PeopleClientId() const;
    // A customer chosen on an idle receipt brings his organisation.
    void SetPeopleClientId(TObjectID value);
    TpdPeople *PeopleClient();
    QString PeopleClientName() const { return m_peopleClientName; }
    void SetPeopleClientName(const QString &value) { SetStringValue(m_peopleClientName, value); }
    QString PeopleClientPassport() const { return m_peopleClientPassport; }
    void SetPeopleClientPassport(const QString &value) { SetStringValue(m_peopleClientPassport, value); }
    TObjectID EmployeeId() const;
    void SetEmployeeId(TObjectID value);
    TpdEmployes *Employee();
    TObjectID ParentId() const;
    void SetParentId(TObjectID value);
    TpdFinCheck *ParentCheck();
    // The receipts continuing this one, loaded on first use and kept.
    TpdFinCheckList *Childs();
    // The lines' totals; 0 while the receipt is loaded, copied or saved.
    double Psum();
    double PsumPay();
    double PSumDiscount();
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString CreationInfo() const { return m_creationInfo; }
    void SetCreationInfo(const QString &value) { SetStringValue(m_creationInfo, value); }

    const TPDClass *LineClass() override;
    int LineCount() { return GetLines()->GetCount(); }
    TpdFinCheckLine *Line(int index);
    TpdFinCheckLine *AddLine();

    // An amount in the payment currency: by the currency's rounding step for
    // cash, to its decimal places otherwise.
    double RoundPaySum(double value);
    // An amount of the receipt currency converted into the payment currency.
    double PayAmount(double value);
    // The commission percent of the settings for the payment way and the
    // currencies (idle receipts only).
    void SetCommissionBySettings();
    // The payment currency's rate on the receipt date; 1 when missing.
    double CalcCoursePay();
    // The factor between the receipt and the payment currency, the
    // commission included when the customer pays foreign money in national.
    double CalcCrossCourse();
    // Every line converted again with the current cross rate.
    void RecalcLines();
    // The bank commission line of a saved card receipt, added or updated.
    void UpdateCommissionLine();
    // Whether a fiscal register printed the receipt.
    bool IsPrinted();
    // The header of another receipt as a new receipt on the working date,
    // nothing accepted yet; no lines.
    void CopyFromCheck(TpdFinCheck *source);
    // The same, with copies of the source's lines.
    void CopyFrom(TPDObject *source) override;
    // The first save notes who made the receipt and when.
    void Save() override;
    // Asks before deleting a receipt with lines; the lines' sale records
    // are released only when the receipt really goes.
    void Delete() override;
    // Marked deleted: the service payments it paid are released.
    void SetConditionID(TObjectID value) override;
    void SetCurrencyId(TObjectID value) override;
    void SetDat(TDateTime value) override;
    // "DDMM_NN": day and month of the date, the identifier's last two digits.
    QString GetFileSuffix() override;

protected:
    TpdFinCheck() = default;

private:
    TObjectID NationalId();
    // Runs a link-releasing query of the receipt table for one line.
    void ReleaseSale(const QString &queryName, TpdFinCheckLine *line);
    template<class F>
    double SumOfLines(F &&amount);

    TObjectID m_finCheckTypeId;
    TpdFormBaseNsi *m_finCheckType = nullptr;
    TObjectID m_finCheckReportId;
    TpdFinCheckReport *m_finCheckReport = nullptr;
    TObjectID m_typePayId;
    TpdTypePay *m_typePay = nullptr;
    int m_typeOpl = 0;
    QString m_checkXmlName;
    double m_accepted = 0;
    TObjectID m_currencyPayId;
    TpdCurrency *m_currencyPay = nullptr;
    double m_coursePay = 0;
    double m_crossCourse = 0;
    double m_commissionCourse = 0;
    double m_psumLine = 0;
    QString m_infoLine;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_peopleClientId;
    TpdPeople *m_peopleClient = nullptr;
    QString m_peopleClientName;
    QString m_peopleClientPassport;
    TObjectID m_employeeId;
    TpdEmployes *m_employee = nullptr;
    TObjectID m_parentId;
    TpdFinCheck *m_parent = nullptr;
    TpdFinCheckList *m_childs = nullptr;
    QString m_info;
    QString m_creationInfo;
};

class TpdFinCheckList : public TTypedPDList<TpdFinCheck, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinCheckList, TpdFlowDocCurList)

public:
    // The receipts of one shift.
    static TpdFinCheckList *CreateByReport(TFWObject *owner, TObjectID reportId);
    // The receipts a named query of the receipt table returns for a service
    // payment ("PayID").
    static TpdFinCheckList *CreateByFinPay(TFWObject *owner, TObjectID payId);

protected:
    TpdFinCheckList() = default;
};

class TpdFinCheckLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinCheckLine, TpdFlowLineCur)
    Q_PROPERTY(TpdFinCheck *Doc READ FinCheck)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumPay READ PsumPay WRITE SetPsumPay)
    Q_PROPERTY(double PsumPayOrig READ PsumPayOrig WRITE SetPsumPayOrig)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(QString Info1 READ Info1 WRITE SetInfo1)
    Q_PROPERTY(QString Info2 READ Info2 WRITE SetInfo2)
    Q_PROPERTY(TObjectID SaleID READ SaleID WRITE SetSaleID)
    Q_PROPERTY(QString SaleTable READ SaleTable WRITE SetSaleTable)
    Q_PROPERTY(double PSumCom READ PSumCom WRITE SetPSumCom)
    Q_PROPERTY(double PSumComPay READ PSumComPay WRITE SetPSumComPay)
    Q_PROPERTY(int Status READ Status)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.7$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии чека"); }

    TpdFinCheck *FinCheck();
    double Psum() const { return m_psum; }
    // Converts the amount into the payment currency and remembers it as
    // the original payment amount.
    void SetPsum(double value);
    double PsumPay() const { return m_psumPay; }
    void SetPsumPay(double value);
    double PsumPayOrig() const { return m_psumPayOrig; }
    void SetPsumPayOrig(double value) { SetFloatValue(m_psumPayOrig, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    QString Info1() const { return m_info1; }
    void SetInfo1(const QString &value) { SetStringValue(m_info1, value); }
    QString Info2() const { return m_info2; }
    void SetInfo2(const QString &value) { SetStringValue(m_info2, value); }
    TObjectID SaleID() const { return m_saleId; }
    void SetSaleID(TObjectID value) { SetIDValue(m_saleId, value); }
    QString SaleTable() const { return m_saleTable; }
    void SetSaleTable(const QString &value) { SetStringValue(m_saleTable, value); }
    double PSumCom() const { return m_psumCom; }
    void SetPSumCom(double value);
    double PSumComPay() const { return m_psumComPay; }
    void SetPSumComPay(double value);
    // 1 when the payment amount differs from the one computed from Psum.
    int Status() const { return m_psumPay != m_psumPayOrig ? 1 : 0; }

    const TPDClass *DocClass() override { return &TpdFinCheck::Class(); }

protected:
    TpdFinCheckLine() = default;

private:
    // Stores a payment-currency amount, rounded as the receipt rounds when idle.
    bool SetPaySum(double &field, double value);

    double m_psum = 0;
    double m_psumPay = 0;
    double m_psumPayOrig = 0;
    TDateTime m_dat;
    QString m_name;
    QString m_num;
    QString m_info1;
    QString m_info2;
    TObjectID m_saleId;
    QString m_saleTable;
    double m_psumCom = 0;
    double m_psumComPay = 0;
};

class TpdFinCheckLineList : public TTypedPDList<TpdFinCheckLine, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinCheckLineList, TpdFlowLineCurList)

protected:
    TpdFinCheckLineList() = default;
};

// One shift of one fiscal register: its receipts are the ones naming it.
class TpdFinCheckReport : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinCheckReport, TpdFlowDocDatNum)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(QString FrNum READ FrNum WRITE SetFrNum)
    Q_PROPERTY(TDateTime FrDat READ FrDat WRITE SetFrDat)
    Q_PROPERTY(TDateTime FrOpenDat READ FrOpenDat WRITE SetFrOpenDat)
    Q_PROPERTY(int ZNum READ ZNum WRITE SetZNum)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Кассовый отчет"); }

    TObjectID PdrId() const;
    void SetPdrId(TObjectID value);
    TpdPdr *Pdr();
    TObjectID MolId() const;
    void SetMolId(TObjectID value);
    TpdEmployes *Mol();
    QString FrNum() const { return m_frNum; }
    void SetFrNum(const QString &value) { SetStringValue(m_frNum, value); }
    // When the Z report closed the shift; empty while it is open.
    TDateTime FrDat() const { return m_frDat; }
    void SetFrDat(TDateTime value) { SetDateTimeValue(m_frDat, value); }
    TDateTime FrOpenDat() const { return m_frOpenDat; }
    void SetFrOpenDat(TDateTime value) { SetDateTimeValue(m_frOpenDat, value); }
    int ZNum() const { return m_zNum; }
    void SetZNum(int value) { SetIntegerValue(m_zNum, value); }

    // The receipts of the shift, loaded on first use and owned by it.
    TpdFinCheckList *Checks();
    // The next Z-report number of the register; 0 when the query finds none.
    void SetNextZNum();
    // A copy starts as an open shift of no register yet.
    void CopyFrom(TPDObject *source) override;
    // The receipts go first, each asking as a receipt does.
    void Delete() override;
    bool OwnsLines() override { return false; }
    QString GetFileSuffix() override;

protected:
    TpdFinCheckReport() = default;

private:
    TObjectID m_pdrId;
    TpdPdr *m_pdr = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    QString m_frNum;
    TDateTime m_frDat;
    TDateTime m_frOpenDat;
    int m_zNum = 0;
    TpdFinCheckList *m_checks = nullptr;
};

class TpdFinCheckReportList : public TTypedPDList<TpdFinCheckReport, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinCheckReportList, TpdFlowDocDatNumList)

protected:
    TpdFinCheckReportList() = default;
};

// "DDMM_NN" of a document date and identifier.
QString CashDeskFileSuffix(TDateTime dat, TObjectID id);

// The classes, their mappers and tables; safe to call again.
void RegisterFinCheckDocuments();
