#pragma once

// A line of a money document: one payment of a debt record, or, in a
// document that does not distribute, one amount with its article and ledger
// account. The amounts are in three currencies: the document's (PsumIn,
// PsumOut), the line's, which is the debt's (PsumCur), and the national one
// (PsumNde). Choosing a debt fills the amount from the debt's rest, capped by
// what is left of the document; a distributing line without a debt becomes a
// prepayment with a debt record of its own (fin_money_line_distrib.cpp).

#include "moneydoc/fin_money_doc.h"

#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "nsi/ref_nsi.h"

class TpdFinMoneyLine2Org : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyLine2Org, TpdFlowLineCur)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString AddInfo READ AddInfo WRITE SetAddInfo)
    Q_PROPERTY(QString FullInfo READ FullInfo WRITE SetFullInfo)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ LineCurrency)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(double PsumCur READ PsumCur WRITE SetPsumCur)
    Q_PROPERTY(double KursForNde READ KursForNde WRITE SetKursForNde)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(QString ContractName READ ContractName WRITE SetContractName)
    Q_PROPERTY(QString EnclosureName READ EnclosureName WRITE SetEnclosureName)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    // The link as stored, whether or not the line distributes: the mapper
    // writes this one, so a line read outside distribution keeps its debt.
    Q_PROPERTY(TObjectID StoredMoneyControlId READ StoredMoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TDateTime MoneyControlDat READ MoneyControlDat WRITE SetMoneyControlDat)
    Q_PROPERTY(QString MoneyControlInfo READ MoneyControlInfo)
    Q_PROPERTY(double MoneyControlSum READ MoneyControlSum)
    Q_PROPERTY(double PsumMoneyControlIn READ PsumMoneyControlIn WRITE SetPsumMoneyControlIn)
    Q_PROPERTY(QString LineType READ LineType)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(double PSumInOut READ PSumInOut)
    Q_PROPERTY(TObjectID FinBalanceID READ FinBalanceID WRITE SetFinBalanceID)
    Q_PROPERTY(TpdBalanceArticle *FinBalance READ FinBalance)
    Q_PROPERTY(double PsumBankPercent READ PsumBankPercent WRITE SetPsumBankPercent)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PSumOst READ PSumOst WRITE SetPSumOst)
    Q_PROPERTY(TObjectID ParentID READ ParentID WRITE SetParentID)
    Q_PROPERTY(int HasParentID READ HasParentID)
    Q_PROPERTY(bool IsPrePay READ IsPrePay WRITE SetIsPrePay)
    Q_PROPERTY(TObjectID BaseNsiInfoId READ BaseNsiInfoId WRITE SetBaseNsiInfoId)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiInfo READ BaseNsiInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.5$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия разноски"); }

    const TPDClass *DocClass() override { return &TpdFinMoneyDoc2::Class(); }
    TpdFinMoneyDoc2 *MoneyDoc() { return dynamic_cast<TpdFinMoneyDoc2 *>(Doc()); }

    QString Info() const { return m_info; }
    void SetInfo(const QString &value);
    QString AddInfo() const { return m_addInfo; }
    void SetAddInfo(const QString &value);
    QString FullInfo() const { return m_fullInfo; }
    void SetFullInfo(const QString &value) { SetStringValue(m_fullInfo, value); }
    double PsumIn() const { return m_psumIn; }
    void SetPsumIn(double value);
    double PsumOut() const { return m_psumOut; }
    void SetPsumOut(double value);
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    // On an idle line the rate follows; a debt paid by other documents
    // keeps its currency, and the line its old one.
    void SetCurrencyId(TObjectID value);
    TpdCurrency *LineCurrency() { return GetRefObject(m_currency, m_currencyId); }
    double Course() const { return m_course; }
    void SetCourse(double value);
    double PsumCur() const { return m_psumCur; }
    // Distribution: a distributing line without a debt becomes a
    // prepayment; a prepayment taken back to 0 loses its debt record.
    void SetPsumCur(double value);
    double KursForNde() const { return m_kursForNde; }
    void SetKursForNde(double value) { SetFloatValue(m_kursForNde, value); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value) { SetFloatValue(m_psumNde, value); }
    // On an idle line of a document, the document's counterparty.
    TObjectID OrgId();
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, OrgId()); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value);
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    QString ContractName();
    void SetContractName(const QString &value);
    QString EnclosureName();
    void SetEnclosureName(const QString &value);
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value);
    // 0 for a line that takes no part in distribution.
    TObjectID MoneyControlId();
    TObjectID StoredMoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    // Choosing a debt on an idle line takes its date, rest, currency,
    // contract and rate, then the amount (FillSumFromMoneyControl).
    void SetMoneyControlId(TObjectID value);
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    TDateTime MoneyControlDat() const { return m_moneyControlDat; }
    void SetMoneyControlDat(TDateTime value) { SetDateTimeValue(m_moneyControlDat, value); }
    QString MoneyControlInfo();
    // The debt's rest in its currency; 0 on a line that is not idle.
    double MoneyControlSum();
    double PsumMoneyControlIn() const { return m_psumMoneyControlIn; }
    void SetPsumMoneyControlIn(double value) { SetFloatValue(m_psumMoneyControlIn, value); }
    QString LineType();
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    QString FinArticleShortName();
    void SetFinArticleShortName(const QString &value);
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value) { SetIntegerValue(m_typeOpl, value); }
    double PSumInOut() const { return m_psumIn != 0 ? m_psumIn : m_psumOut; }
    TObjectID FinBalanceID() const { return ObjectIDDef(m_finBalance, m_finBalanceId); }
    void SetFinBalanceID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finBalanceId, m_finBalance), m_finBalance, value);
    }
    TpdBalanceArticle *FinBalance() { return GetRefObject(m_finBalance, m_finBalanceId); }
    double PsumBankPercent() const { return m_psumBankPercent; }
    void SetPsumBankPercent(double value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value);
    double PSumOst() const { return m_psumOst; }
    void SetPSumOst(double value) { SetFloatValue(m_psumOst, value); }
    TObjectID ParentID() const { return m_parentId; }
    void SetParentID(TObjectID value) { SetIDValue(m_parentId, value); }
    int HasParentID() const { return m_parentId.isNull() ? 0 : 1; }
    bool IsPrePay() const { return m_isPrePay; }
    void SetIsPrePay(bool value) { SetBooleanValue(m_isPrePay, value); }
    TObjectID BaseNsiInfoId() const { return ObjectIDDef(m_baseNsiInfo, m_baseNsiInfoId); }
    void SetBaseNsiInfoId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_baseNsiInfoId, m_baseNsiInfo), m_baseNsiInfo, value);
    }
    // The terminal of a card payment (a record of the terminals' book).
    TpdFormBaseNsi *BaseNsiInfo() { return GetRefObject(m_baseNsiInfo, m_baseNsiInfoId); }

    // The document's rate.
    virtual double GetDocCourse();
    double GetCourse() override { return m_course; }
    TpdCurrency *GetCurrency() override { return CurrencyId().isNull() ? nullptr : LineCurrency(); }
    // A cash document rounds the new value before comparing it.
    bool SetSumInCurrency(double &field, TpdCurrency *currency, double value) override;
    // Whether the line distributes: a distributing document outside lines
    // mode 3, and none of the VAT and bank-commission articles.
    bool IsDistributionLine();
    // The net amount: the sum less bank percent and VAT, rounded to the
    // document currency; 0 without a sum.
    double CalcPSumOst();
    // KursForNde: the line currency's rate (kind 2) at the document's date
    // (useDocDate) or the line's own (the document's without one); PsumNde
    // from PsumCur at that rate, rounded to the national currency.
    void RecalcNde(bool useDocDate);

    // Document currency to line currency: 1 in the same currency, else the
    // document's rate over the line's (inverted under reverse rates; 0 when
    // the divisor is 0).
    double CrossCourse();
    // The amount from the chosen debt: its open amount in the document's
    // currency, capped by the document's unallocated sum.
    void FillSumFromMoneyControl();
    // PsumCur from PsumIn + PsumOut at the cross rate, then the national sum.
    void RecalcPsumCur();
    // The document's article, else the article and account of the current
    // one of the document's other lines.
    void FillArticleFromDoc();

    void InitNew() override;
    // A prepayment made for this line gives up its debt record; a debt this
    // line merely paid is left alone.
    void Delete() override;

protected:
    TpdFinMoneyLine2Org() = default;

private:
    void UpdateFullInfo();
    void UpdatePSumOst();
    TpdCurrency *DocCurrency();
    // The document currency on an idle line, else none.
    TpdCurrency *IdleDocCurrency();
    // The line's debt record, stored, or null.
    TpdMoneyControl *StoredDebt();
    // The line turns into a prepayment with a new debt record.
    void MakePrePay();
    // A prepayment at 0 whose record has no rest loses the record.
    void TakeBackPrePay();

    QString m_info;
    QString m_addInfo;
    QString m_fullInfo;
    double m_psumIn = 0;
    double m_psumOut = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_course = 0;
    double m_psumCur = 0;
    double m_kursForNde = 0;
    double m_psumNde = 0;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TDateTime m_dat;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
    TDateTime m_moneyControlDat;
    double m_psumMoneyControlIn = 0;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    int m_typeOpl = 0;
    TObjectID m_finBalanceId;
    TpdBalanceArticle *m_finBalance = nullptr;
    double m_psumBankPercent = 0;
    double m_psumNds = 0;
    double m_psumOst = 0;
    TObjectID m_parentId;
    bool m_isPrePay = false;
    TObjectID m_baseNsiInfoId;
    TpdFormBaseNsi *m_baseNsiInfo = nullptr;
    // Set while PsumCur is being written, so the sums it writes back do not
    // write it again.
    bool m_writingPsumCur = false;
};

class TpdFinMoneyLine2OrgList : public TTypedPDList<TpdFinMoneyLine2Org, TpdFlowLineDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyLine2OrgList, TpdFlowLineDatNumList)

public:
    // Lines whose debt record has no source document, of the person when
    // molId is not 0, else of the organisation.
    static TpdFinMoneyLine2OrgList *CreateWithoutSourceDoc(TFWObject *owner, TObjectID orgId, TObjectID molId);
    // Lines of other documents paying the debt, this line left out (the
    // named query "CreateByMoneyControl").
    static TpdFinMoneyLine2OrgList *CreateByMoneyControl(TFWObject *owner, TObjectID lineId, TObjectID moneyControlId);

    double SumPsumCurExceptFirst();
    double SumPsumInOut();

protected:
    TpdFinMoneyLine2OrgList() = default;
};
