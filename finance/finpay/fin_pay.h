#pragma once

// Service payments of the cash desk: a count of services of the price list
// at a price in the service's ("fare") currency, converted into the
// currency the customer pays in, with a commission. Receipts pay them
// through lines naming the payment; whether and how far it is paid is
// derived from those receipts, never stored.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc.h"
#include "kassabooks/fin_kassa_books.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"

class TpdFinPay : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinPay, TpdFlowDoc)
    Q_PROPERTY(TObjectID CurFareId READ CurFareId WRITE SetCurFareId)
    Q_PROPERTY(TpdCurrency *CurFare READ CurFare)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID ScsSpUslugiId READ ScsSpUslugiId WRITE SetScsSpUslugiId)
    Q_PROPERTY(TpdScsSpUslugi *ScsSpUslugi READ ScsSpUslugi)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(double PCount READ PCount WRITE SetPCount)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumReadOnly READ PsumReadOnly)
    Q_PROPERTY(double PsumCurrOpl READ PsumCurrOpl WRITE SetPsumCurrOpl)
    Q_PROPERTY(double CrossCourse READ CrossCourse WRITE SetCrossCourse)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(TObjectID TypePayId READ TypePayId WRITE SetTypePayId)
    Q_PROPERTY(TpdTypePay *TypePay READ TypePay)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdFinPay *Parent READ ParentPay)
    Q_PROPERTY(QString NumDoc READ NumDoc WRITE SetNumDoc)
    Q_PROPERTY(TDateTime DatDoc READ DatDoc WRITE SetDatDoc)
    Q_PROPERTY(QString BankDoc READ BankDoc WRITE SetBankDoc)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString AddInf READ AddInf WRITE SetAddInf)
    Q_PROPERTY(QString AddNum READ AddNum WRITE SetAddNum)
    Q_PROPERTY(QString Reason READ Reason WRITE SetReason)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TDateTime AddDat READ AddDat WRITE SetAddDat)
    Q_PROPERTY(int Payed READ Payed)
    Q_PROPERTY(QString FullInfo READ FullInfo)
    Q_PROPERTY(double Com READ Com WRITE SetCom)
    Q_PROPERTY(double PsumCom READ PsumCom WRITE SetPsumCom)
    Q_PROPERTY(TDateTime SheduleDat READ SheduleDat WRITE SetSheduleDat)
    Q_PROPERTY(double PsumNotPayed READ PsumNotPayed)
    Q_PROPERTY(double PsumNotPayedWithCom READ PsumNotPayedWithCom)
    Q_PROPERTY(bool IsInFinCheckReport READ IsInFinCheckReport)
    Q_PROPERTY(TObjectID FinCheckId READ FinCheckId)
    Q_PROPERTY(double CommissionCourse READ CommissionCourse)
    Q_PROPERTY(double Balance READ Balance)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // The payment states of Payed.
    enum
    {
        NotPayed = 0,
        PartlyPayed = 1,
        FullyPayed = 2
    };

    TObjectID CurFareId() const;
    void SetCurFareId(TObjectID value);
    TpdCurrency *CurFare();
    TObjectID CurrencyId() const;
    void SetCurrencyId(TObjectID value);
    TpdCurrency *Currency();
    TObjectID ScsSpUslugiId() const;
    // A service with a currency prices the payment.
    void SetScsSpUslugiId(TObjectID value);
    TpdScsSpUslugi *ScsSpUslugi();
    double PCost() const { return m_pcost; }
    void SetPCost(double value);
    double PCount() const { return m_pcount; }
    // Never 0: 0 becomes 1.
    void SetPCount(double value);
    double Psum() const { return m_psum; }
    void SetPsum(double value);
    double PsumReadOnly();
    double PsumCurrOpl() const { return m_psumCurrOpl; }
    void SetPsumCurrOpl(double value);
    double CrossCourse() const { return m_crossCourse; }
    // Converts the amount again.
    void SetCrossCourse(double value);
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    TObjectID TypePayId() const;
    void SetTypePayId(TObjectID value);
    TpdTypePay *TypePay();
    TObjectID ParentId() const;
    void SetParentId(TObjectID value);
    TpdFinPay *ParentPay();
    QString NumDoc() const { return m_numDoc; }
    void SetNumDoc(const QString &value) { SetStringValue(m_numDoc, value); }
    TDateTime DatDoc() const { return m_datDoc; }
    void SetDatDoc(TDateTime value) { SetDateTimeValue(m_datDoc, value); }
    QString BankDoc() const { return m_bankDoc; }
    void SetBankDoc(const QString &value) { SetStringValue(m_bankDoc, value); }
    TObjectID OrgId() const;
    void SetOrgId(TObjectID value);
    TpdOrg *Org();
    QString AddInf() const { return m_addInf; }
    void SetAddInf(const QString &value) { SetStringValue(m_addInf, value); }
    QString AddNum() const { return m_addNum; }
    void SetAddNum(const QString &value) { SetStringValue(m_addNum, value); }
    QString Reason() const { return m_reason; }
    void SetReason(const QString &value) { SetStringValue(m_reason, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TDateTime AddDat() const { return m_addDat; }
    // The payment date: the rates are read again for it.
    void SetAddDat(TDateTime value);
    int Payed();
    QString FullInfo() const;
    double Com() const { return m_com; }
    // The commission amount follows the percent.
    void SetCom(double value);
    double PsumCom() const { return m_psumCom; }
    void SetPsumCom(double value) { SetFloatValue(m_psumCom, value); }
    TDateTime SheduleDat() const { return m_sheduleDat; }
    void SetSheduleDat(TDateTime value) { SetDateTimeValue(m_sheduleDat, value); }
    double PsumNotPayed();
    double PsumNotPayedWithCom();
    bool IsInFinCheckReport();
    // The first receipt paying the payment; 0 when none.
    TObjectID FinCheckId();
    // The commission percent of the settings for the payment kind.
    double CommissionCourse();
    // What the receipts leave unpaid; 0 while no receipt pays anything.
    double Balance();

    // The rates of the two currencies on the payment date and the factor
    // between them.
    void RecalcRates();
    // The amount from price and count, and its payment-currency value.
    void RecalcSums();
    double CalcCommission();
    double CalcSumWithoutCommission();
    // Whether the payment has parts: further payments continue it.
    bool CheckIsMain();
    // An amount in a currency, by its rounding step for cash ("CA"), to its
    // decimal places for any other kind.
    double RoundByKind(TpdCurrency *currency, double value);

protected:
    TpdFinPay() = default;

private:
    // Price times count rounded in the fare currency by the kind.
    double PriceTotal();
    // Whether the named query of fin_pay returns a row for the payment.
    bool HasRow(const QString &queryName);

    TObjectID m_curFareId;
    TpdCurrency *m_curFare = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_scsSpUslugiId;
    TpdScsSpUslugi *m_scsSpUslugi = nullptr;
    double m_pcost = 0;
    double m_pcount = 0;
    double m_psum = 0;
    double m_psumCurrOpl = 0;
    double m_crossCourse = 0;
    double m_course = 0;
    TObjectID m_typePayId;
    TpdTypePay *m_typePay = nullptr;
    TObjectID m_parentId;
    TpdFinPay *m_parent = nullptr;
    QString m_numDoc;
    TDateTime m_datDoc;
    QString m_bankDoc;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    QString m_addInf;
    QString m_addNum;
    QString m_reason;
    QString m_info;
    TDateTime m_addDat;
    double m_com = 0;
    double m_psumCom = 0;
    TDateTime m_sheduleDat;
};

class TpdFinPayList : public TTypedPDList<TpdFinPay, TpdFlowDocList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinPayList, TpdFlowDocList)

protected:
    TpdFinPayList() = default;
};

// Every column declared for table-structure synchronisation; the owner
// column is 32 characters wide.
class TdmFinPay : public TSQLpdFlowDoc3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinPay)

public:
    QString GetTableName() override { return QStringLiteral("fin_pay"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_pay_id"); }

protected:
    explicit TdmFinPay(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    void DeclareColumns() override;
};

// The class, its mapper and table; safe to call again.
void RegisterFinPay();
