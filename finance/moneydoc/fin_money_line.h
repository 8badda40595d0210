#pragma once

// A line of a money document: one payment of a debt record, or, in a
// document that does not distribute, one amount with its article and ledger
// account. The amounts are in three currencies: the document's (PsumIn,
// PsumOut), the line's, which is the debt's (PsumCur), and the national one
// (PsumNde). Here the line keeps its data and its net amount; choosing
// debts and prepayments belong to the distribution.

#include "moneydoc/fin_money_doc.h"

#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"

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
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TDateTime MoneyControlDat READ MoneyControlDat WRITE SetMoneyControlDat)
    Q_PROPERTY(double PsumMoneyControlIn READ PsumMoneyControlIn WRITE SetPsumMoneyControlIn)
    Q_PROPERTY(QString LineType READ LineType)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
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
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *LineCurrency() { return GetRefObject(m_currency, m_currencyId); }
    double Course() const { return m_course; }
    void SetCourse(double value) { SetFloatValue(m_course, value); }
    double PsumCur() const { return m_psumCur; }
    void SetPsumCur(double value) { SetFloatValue(m_psumCur, value); }
    double KursForNde() const { return m_kursForNde; }
    void SetKursForNde(double value) { SetFloatValue(m_kursForNde, value); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value) { SetFloatValue(m_psumNde, value); }
    // On an idle line of a document, the document's counterparty.
    TObjectID OrgId();
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, OrgId()); }
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value) { SetIDValue(m_contractId, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    // 0 for a line that takes no part in distribution.
    TObjectID MoneyControlId();
    TObjectID StoredMoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    TDateTime MoneyControlDat() const { return m_moneyControlDat; }
    void SetMoneyControlDat(TDateTime value) { SetDateTimeValue(m_moneyControlDat, value); }
    double PsumMoneyControlIn() const { return m_psumMoneyControlIn; }
    void SetPsumMoneyControlIn(double value) { SetFloatValue(m_psumMoneyControlIn, value); }
    QString LineType();
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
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
    TObjectID BaseNsiInfoId() const { return m_baseNsiInfoId; }
    void SetBaseNsiInfoId(TObjectID value) { SetIDValue(m_baseNsiInfoId, value); }

    // The document's rate.
    virtual double GetDocCourse();
    double GetCourse() override { return m_course; }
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

protected:
    TpdFinMoneyLine2Org() = default;

private:
    void UpdateFullInfo();
    void UpdatePSumOst();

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
};

class TpdFinMoneyLine2OrgList : public TTypedPDList<TpdFinMoneyLine2Org, TpdFlowLineDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyLine2OrgList, TpdFlowLineDatNumList)

public:
    // Lines whose debt record has no source document, of the person when
    // molId is not 0, else of the organisation.
    static TpdFinMoneyLine2OrgList *CreateWithoutSourceDoc(TFWObject *owner, TObjectID orgId, TObjectID molId);

protected:
    TpdFinMoneyLine2OrgList() = default;
};
