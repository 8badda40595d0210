#pragma once

// Money documents: money that comes in or goes out through a cash desk, a
// bank account or an offset, in the document's currency and rate, with the
// lines that distribute it over debt records. The kinds differ in direction
// (1 incoming, 2 outgoing), in how they hold money (a cashier or a bank
// account) and in extra sums (the bank's commission on card payments).
//
// Setters store a value and mark the document modified only when it
// changed; what follows from a change (rates, national sums, VAT, cleared
// references, totals) runs only on an idle document, so loading, copying
// and assigning never recompute.

#include "document/flow_pd_doc_cur.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "bank/ref_bank_acc.h"
#include "org/ref_org.h"
#include "orgs/fin_analytics.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

class TpdFinMoneyLine2Org;
class TpdFinMoneyLine2OrgList;
class TpdMoneyControl;

// Lines mode of a document: how its lines take part in distribution.
namespace MoneyLinesMode {
inline constexpr int Normal = 0;
// Lines take the whole debt and show the debt's number (card payments).
inline constexpr int FullDebt = 1;
// Lines copied or added by program code: no distribution.
inline constexpr int Program = 3;
} // namespace MoneyLinesMode

class TpdFinMoneyDoc2 : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2, TpdFlowDocCur)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumDoc READ PsumDoc WRITE SetPsumDoc)
    Q_PROPERTY(double PSumCurr READ PSumCurr WRITE SetPSumCurr)
    Q_PROPERTY(double WireKurs READ WireKurs)
    Q_PROPERTY(TDateTime DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(TObjectID OrgSobstvID READ OrgSobstvID WRITE SetOrgSobstvID)
    Q_PROPERTY(TpdOrg *OrgSobstv READ OrgSobstv)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TpdOrg *CurrentOrg READ CurrentOrg)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(TObjectID FinAnalyticsID READ FinAnalyticsID WRITE SetFinAnalyticsID)
    Q_PROPERTY(TpdFinAnalytics *FinAnalytics READ FinAnalytics)
    Q_PROPERTY(int TypeOpl READ TypeOpl WRITE SetTypeOpl)
    Q_PROPERTY(TPickObject *TypeOplDataSet READ TypeOplDataSet)
    Q_PROPERTY(TObjectID FinBalanceID READ FinBalanceID WRITE SetFinBalanceID)
    Q_PROPERTY(TpdBalanceArticle *FinBalance READ FinBalance)
    Q_PROPERTY(TObjectID FinBalanceMolID READ FinBalanceMolID WRITE SetFinBalanceMolID)
    Q_PROPERTY(TpdBalanceArticle *FinBalanceMol READ FinBalanceMol)
    Q_PROPERTY(double PSumOst READ PSumOst WRITE SetPSumOst)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(QString Foundation READ Foundation WRITE SetFoundation)
    Q_PROPERTY(TObjectID MolSrcId READ MolSrcId WRITE SetMolSrcId)
    Q_PROPERTY(TpdEmployes *MolSrc READ MolSrc)
    Q_PROPERTY(TObjectID PdrSrcId READ PdrSrcId WRITE SetPdrSrcId)
    Q_PROPERTY(TpdPdr *PdrSrc READ PdrSrc)
    Q_PROPERTY(TObjectID MolTgtId READ MolTgtId WRITE SetMolTgtId)
    Q_PROPERTY(TpdEmployes *MolTgt READ MolTgt)
    Q_PROPERTY(TObjectID PdrTgtId READ PdrTgtId WRITE SetPdrTgtId)
    Q_PROPERTY(TpdPdr *PdrTgt READ PdrTgt)
    Q_PROPERTY(TObjectID ParentDocId READ ParentDocId WRITE SetParentDocId)
    Q_PROPERTY(TObjectID FinKassirLineId READ FinKassirLineId WRITE SetFinKassirLineId)
    Q_PROPERTY(QString ContrAgentName READ ContrAgentName)
    Q_PROPERTY(double SumInKassa READ SumInKassa WRITE SetSumInKassa)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(QString Employes READ Employes WRITE SetEmployes)
    Q_PROPERTY(TObjectID DocIDPay READ DocIDPay WRITE SetDocIDPay)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(QString Distrib READ Distrib WRITE SetDistrib)
    Q_PROPERTY(QString LinesInfo READ LinesInfo)
    Q_PROPERTY(QString OrgNumDat READ OrgNumDat)
    Q_PROPERTY(bool NotCreateNum READ NotCreateNum WRITE SetNotCreateNum)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Разноска"); }

    double Psum() const { return m_psum; }
    double PsumDoc() const { return m_psumDoc; }
    void SetPsumDoc(double value) { SetMoneyDocSum(m_psumDoc, value); }
    double PSumCurr() const { return m_psumCurr; }
    void SetPSumCurr(double value) { SetFloatValue(m_psumCurr, value); }
    double WireKurs() const { return m_psum == 0 ? 0 : m_psumCurr / m_psum; }
    TDateTime DatWire() const { return m_datWire; }
    void SetDatWire(TDateTime value) { SetDateTimeValue(m_datWire, value); }
    TObjectID OrgSobstvID() const { return ObjectIDDef(m_orgSobstv, m_orgSobstvId); }
    TpdOrg *OrgSobstv() { return GetRefObject(m_orgSobstv, m_orgSobstvId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    // The session's own organisation.
    TpdOrg *CurrentOrg();
    TObjectID FinArticleID() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    TObjectID FinAnalyticsID() const { return ObjectIDDef(m_finAnalytics, m_finAnalyticsId); }
    // On an idle document the analytics' article becomes the document's.
    void SetFinAnalyticsID(TObjectID value);
    TpdFinAnalytics *FinAnalytics() { return GetRefObject(m_finAnalytics, m_finAnalyticsId); }
    // 0 "касса", 1 "банк", 2 "зачет".
    int TypeOpl() const { return m_typeOpl; }
    void SetTypeOpl(int value);
    TPickObject *TypeOplDataSet();
    bool IsCash() const { return m_typeOpl == 0; }
    TObjectID FinBalanceID() const { return ObjectIDDef(m_finBalance, m_finBalanceId); }
    void SetFinBalanceID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finBalanceId, m_finBalance), m_finBalance, value);
    }
    TpdBalanceArticle *FinBalance() { return GetRefObject(m_finBalance, m_finBalanceId); }
    TObjectID FinBalanceMolID() const { return ObjectIDDef(m_finBalanceMol, m_finBalanceMolId); }
    void SetFinBalanceMolID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finBalanceMolId, m_finBalanceMol), m_finBalanceMol, value);
    }
    TpdBalanceArticle *FinBalanceMol() { return GetRefObject(m_finBalanceMol, m_finBalanceMolId); }
    double PSumOst() const { return m_psumOst; }
    void SetPSumOst(double value) { SetFloatValue(m_psumOst, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString Foundation() const { return m_foundation; }
    void SetFoundation(const QString &value) { SetStringValue(m_foundation, value); }
    TObjectID MolSrcId() const { return ObjectIDDef(m_molSrc, m_molSrcId); }
    void SetMolSrcId(TObjectID value);
    TpdEmployes *MolSrc() { return GetRefObject(m_molSrc, m_molSrcId); }
    TObjectID PdrSrcId() const { return ObjectIDDef(m_pdrSrc, m_pdrSrcId); }
    void SetPdrSrcId(TObjectID value);
    TpdPdr *PdrSrc() { return GetRefObject(m_pdrSrc, m_pdrSrcId); }
    TObjectID MolTgtId() const { return ObjectIDDef(m_molTgt, m_molTgtId); }
    void SetMolTgtId(TObjectID value);
    TpdEmployes *MolTgt() { return GetRefObject(m_molTgt, m_molTgtId); }
    TObjectID PdrTgtId() const { return ObjectIDDef(m_pdrTgt, m_pdrTgtId); }
    void SetPdrTgtId(TObjectID value);
    TpdPdr *PdrTgt() { return GetRefObject(m_pdrTgt, m_pdrTgtId); }
    TObjectID ParentDocId() const { return m_parentDocId; }
    void SetParentDocId(TObjectID value) { SetIDValue(m_parentDocId, value); }
    TObjectID FinKassirLineId() const { return m_finKassirLineId; }
    void SetFinKassirLineId(TObjectID value) { SetIDValue(m_finKassirLineId, value); }
    QString ContrAgentName();
    double SumInKassa() const { return m_sumInKassa; }
    void SetSumInKassa(double value) { m_sumInKassa = value; }
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double value);
    double PsumNds() const { return m_psumNds; }
    virtual void SetPsumNds(double value) { SetMoneyDocSum(m_psumNds, value); }
    QString Employes() const { return m_employes; }
    void SetEmployes(const QString &value) { SetStringValue(m_employes, value); }
    TObjectID DocIDPay() const { return m_docIdPay; }
    void SetDocIDPay(TObjectID value) { SetIDValue(m_docIdPay, value); }
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    QString Distrib() const { return m_distrib; }
    void SetDistrib(const QString &value) { SetStringValue(m_distrib, value.left(1)); }
    bool Distributes() const { return m_distrib == QLatin1String("T"); }
    QString LinesInfo();
    QString OrgNumDat();
    bool NotCreateNum() const { return m_notCreateNum; }
    void SetNotCreateNum(bool value) { m_notCreateNum = value; }

    int LinesMode() const { return m_linesMode; }
    void SetLinesMode(int value) { m_linesMode = value; }

    // --- the document's operations, in their slot order ---
    virtual bool ClearsCashierOnOwnOrgChange() { return true; }
    virtual void SetOrgId(TObjectID value);
    virtual void SetOrgSobstvID(TObjectID value);
    virtual void SetPsum(double value);
    virtual bool TakesOrgFromPdr() { return true; }
    virtual bool LinesUseDocDate() { return true; }
    // PsumDoc from Psum with the kind's sign.
    virtual void UpdatePsumDoc() { SetPsumDoc(m_psum); }
    // The part of Psum not yet given to lines; the stored value on an
    // unmodified document.
    virtual double CalcPSumOst();
    // 1 incoming, 2 outgoing.
    virtual int GetDirection() { return 1; }
    // Money at the holder after this document; 0 on a document that is not idle.
    virtual double CalcCashRest();
    // The cashier, or the own bank account of a bank document.
    virtual TObjectID GetMoneyHolderId() { return MolTgtId(); }
    // Appends the VAT line to a document without lines; then SumInKassa.
    virtual void AddNdsLine(bool incoming);

    // VAT contained in Psum at RateNds; 0 on a document that is not idle.
    double CalcNds();
    // With takeNewRate the rate at Dat first; every line's national sum
    // anew; the lines and the document saved.
    void RecalcLineRates(bool takeNewRate);
    // Asks whether the only line (and the VAT line) should take Psum.
    void OfferSumRecalc();
    // Lines whose contract differs from their debt's take the debt's.
    void SyncLineContracts();

    // The loaded lines of the document's line class.
    QList<TpdFinMoneyLine2Org *> MoneyLines();
    const TPDClass *LineClass() override;
    bool OwnsLines() override { return true; }

    void SetDat(TDateTime value) override;
    void SetCurrencyId(TObjectID value) override;
    void SetCourse(double value) override;
    void SetFlowProcessInID(TObjectID value) override;
    void SetMonitorLineID(TObjectID value) override;
    void RecalcTotals() override;
    // Refused while the document's cashier report is closed.
    bool CanReopen() override;
    void InitNew() override;
    void AfterImport() override;
    void CopyFrom(TPDObject *source) override;

protected:
    TpdFinMoneyDoc2() = default;

    // The document-sum rule: a cash document rounds before comparing, other
    // payment ways compare first; both round on an idle document only.
    bool SetMoneyDocSum(double &field, double value);
    // PSumCurr from Psum at Course (reverse when the session quotes so).
    void UpdatePSumCurr();
    // The cash desk's ledger account from the cashier's first cash service.
    void FillCashLedgerAccount();
    // Stores the value only; the kinds' setters use it.
    bool StoreOrgId(TObjectID value) { return SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    bool StoreOrgSobstvID(TObjectID value)
    {
        return SetRefIDValue(SyncRefID(m_orgSobstvId, m_orgSobstv), m_orgSobstv, value);
    }
    // A new line of the document's line class, added to its lines.
    TpdFinMoneyLine2Org *AppendLine();
    double RoundDoc(double value);

private:
    double m_psum = 0;
    double m_psumDoc = 0;
    double m_psumCurr = 0;
    TDateTime m_datWire;
    TObjectID m_orgSobstvId;
    TpdOrg *m_orgSobstv = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TpdOrg *m_currentOrg = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_finAnalyticsId;
    TpdFinAnalytics *m_finAnalytics = nullptr;
    int m_typeOpl = 0;
    TPickObject *m_typeOplDataSet = nullptr;
    TObjectID m_finBalanceId;
    TpdBalanceArticle *m_finBalance = nullptr;
    TObjectID m_finBalanceMolId;
    TpdBalanceArticle *m_finBalanceMol = nullptr;
    double m_psumOst = 0;
    QString m_rem;
    QString m_foundation;
    TObjectID m_molSrcId;
    TpdEmployes *m_molSrc = nullptr;
    TObjectID m_pdrSrcId;
    TpdPdr *m_pdrSrc = nullptr;
    TObjectID m_molTgtId;
    TpdEmployes *m_molTgt = nullptr;
    TObjectID m_pdrTgtId;
    TpdPdr *m_pdrTgt = nullptr;
    TObjectID m_parentDocId;
    TObjectID m_finKassirLineId;
    double m_sumInKassa = 0;
    double m_rateNds = 0;
    double m_psumNds = 0;
    QString m_employes;
    TObjectID m_docIdPay;
    int m_x = 0;
    QString m_distrib;
    bool m_notCreateNum = false;
    int m_linesMode = MoneyLinesMode::Normal;
};

class TpdFinMoneyDoc2Tov : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Tov, TpdFinMoneyDoc2)

public:
    static QString GetClassCaption() { return QStringLiteral("Разноска (товары)"); }
    bool ClearsCashierOnOwnOrgChange() override { return false; }
    bool TakesOrgFromPdr() override { return false; }

protected:
    TpdFinMoneyDoc2Tov() = default;
};

class TpdFinMoneyDoc2Out : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Out, TpdFinMoneyDoc2)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Движение денежных средств"); }
    void UpdatePsumDoc() override { SetPsumDoc(-Psum()); }
    int GetDirection() override { return 2; }

protected:
    TpdFinMoneyDoc2Out() = default;
};

class TpdFinMoneyDoc2OutTov : public TpdFinMoneyDoc2Out
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2OutTov, TpdFinMoneyDoc2Out)

public:
    static QString GetClassCaption() { return QStringLiteral("Движение денежных средств (товары)"); }
    bool ClearsCashierOnOwnOrgChange() override { return false; }
    bool TakesOrgFromPdr() override { return false; }

protected:
    TpdFinMoneyDoc2OutTov() = default;
};

// A bank statement document: incoming, although it derives from the outgoing kind.
class TpdFinMoneyDoc2Bank : public TpdFinMoneyDoc2Out
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Bank, TpdFinMoneyDoc2Out)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrg READ BankAccOrg)
    Q_PROPERTY(QString BankAccOrgBankKod READ BankAccOrgBankKod WRITE SetBankAccOrgBankKod)
    Q_PROPERTY(QString BankAccOrgBankAcc READ BankAccOrgBankAcc WRITE SetBankAccOrgBankAcc)

public:
    static QString GetRevision() { return TpdFinMoneyDoc2::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Разноска Б/В"); }

    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    // On an idle document the account's currency, then the cash rest.
    void SetBankAccId(TObjectID value);
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    TObjectID BankAccOrgId() const { return ObjectIDDef(m_bankAccOrg, m_bankAccOrgId); }
    // On an idle document the account's organisation and bank code.
    void SetBankAccOrgId(TObjectID value);
    TpdOrgBankAcc *BankAccOrg() { return GetRefObject(m_bankAccOrg, m_bankAccOrgId); }
    QString BankAccOrgBankKod() const { return m_bankAccOrgBankKod; }
    void SetBankAccOrgBankKod(const QString &value);
    QString BankAccOrgBankAcc();
    void SetBankAccOrgBankAcc(const QString &value);
    // The own organisation's only bank account, when it has exactly one.
    void SelectSingleOwnBankAcc();

    void SetOrgId(TObjectID value) override;
    void SetOrgSobstvID(TObjectID value) override;
    void SetCurrencyId(TObjectID value) override;
    void UpdatePsumDoc() override { SetPsumDoc(Psum()); }
    int GetDirection() override { return 1; }
    TObjectID GetMoneyHolderId() override { return TypeOpl() != 0 ? BankAccId() : MolTgtId(); }

protected:
    TpdFinMoneyDoc2Bank() = default;

private:
    // The counterparty's account of this bank code and number; 0 for none.
    TObjectID FindCounterpartyAccount(const QString &bankKod, const QString &bankAcc);
    void StoreBankAccOrgId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_bankAccOrgId, m_bankAccOrg), m_bankAccOrg, value);
    }

    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TObjectID m_bankAccOrgId;
    TpdOrgBankAcc *m_bankAccOrg = nullptr;
    QString m_bankAccOrgBankKod;
};

class TpdFinMoneyDoc2BankCredit : public TpdFinMoneyDoc2Bank
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2BankCredit, TpdFinMoneyDoc2Bank)

public:
    static QString GetRevision() { return TpdFinMoneyDoc2::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    void UpdatePsumDoc() override { SetPsumDoc(-Psum()); }
    int GetDirection() override { return 2; }

protected:
    TpdFinMoneyDoc2BankCredit() = default;
};

// A card payment: the bank keeps a commission of each line.
class TpdFinMoneyDoc2CrCheck : public TpdFinMoneyDoc2Bank
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2CrCheck, TpdFinMoneyDoc2Bank)
    Q_PROPERTY(double BankCom READ BankCom WRITE SetBankCom)
    Q_PROPERTY(double PSumBankCom READ PSumBankCom WRITE SetPSumBankCom)
    Q_PROPERTY(double PSumCom READ PSumCom WRITE SetPSumCom)
    Q_PROPERTY(double PSumIn READ PSumIn)

public:
    static QString GetRevision() { return TpdFinMoneyDoc2::GetRevision() + QStringLiteral(".$Revision:1.3$"); }
    static QString GetClassCaption() { return QStringLiteral("Разноска К/Ч"); }

    double BankCom() const { return m_bankCom; }
    // Each line's commission at the new rate, and their total.
    void SetBankCom(double value);
    double PSumBankCom() const { return m_psumBankCom; }
    void SetPSumBankCom(double value) { SetMoneyDocSum(m_psumBankCom, value); }
    double PSumCom() const { return m_psumCom; }
    // The commission of the commission-VAT card, typed in its head; not stored.
    void SetPSumCom(double value) { SetMoneyDocSum(m_psumCom, value); }
    double PSumIn() const { return Psum() - m_psumBankCom; }

    double CalcPSumOst() override { return 0; }
    void AddNdsLine(bool incoming) override;
    void CopyFrom(TPDObject *source) override;

protected:
    TpdFinMoneyDoc2CrCheck() = default;

private:
    double m_bankCom = 0;
    double m_psumBankCom = 0;
    double m_psumCom = 0;
};

class TpdFinMoneyDoc2Assist : public TpdFinMoneyDoc2CrCheck
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Assist, TpdFinMoneyDoc2CrCheck)

public:
    static QString GetClassCaption() { return QStringLiteral("Разноска ассист"); }

protected:
    TpdFinMoneyDoc2Assist() = default;
};

// Lines take their own date for the national rate.
class TpdFinMoneyDoc2Report : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Report, TpdFinMoneyDoc2)

public:
    bool LinesUseDocDate() override { return false; }

protected:
    TpdFinMoneyDoc2Report() = default;
};

// Takes over a parent document: its payments leave their debts.
class TpdFinMoneyDoc2Transfer : public TpdFinMoneyDoc2
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc2Transfer, TpdFinMoneyDoc2)
    Q_PROPERTY(TObjectID MoneyDocParentId READ MoneyDocParentId WRITE SetMoneyDocParentId)
    Q_PROPERTY(TpdFinMoneyDoc2 *MoneyDocParent READ MoneyDocParent)

public:
    TObjectID MoneyDocParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetMoneyDocParentId(TObjectID value);
    TpdFinMoneyDoc2 *MoneyDocParent() { return GetRefObject(m_parent, m_parentId); }

protected:
    TpdFinMoneyDoc2Transfer() = default;

private:
    TObjectID m_parentId;
    TpdFinMoneyDoc2 *m_parent = nullptr;
};

class TpdFinMoneyDoc2List : public TTypedPDList<TpdFinMoneyDoc2, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyDoc2List, TpdFlowDocCurList)

public:
    static TpdFinMoneyDoc2List *CreateByDatWireTo(TFWObject *owner, TDateTime date);
    // articleIds: identifiers the program listed ("1, 2"), may be empty.
    static TpdFinMoneyDoc2List *CreateForSalary(TFWObject *owner, const QString &articleIds, TObjectID orgId,
                                                TObjectID molId, TDateTime datBeg, TDateTime datEnd);
    static TpdFinMoneyDoc2List *CreateByKassirDoc(TFWObject *owner, TObjectID kassirDocId);
    // byDocIdPay: doc_id_pay = id, else parent_doc_id = id; process 0 for any.
    static TpdFinMoneyDoc2List *CreateByDocIDPayOrParent(TFWObject *owner, const TPDClass &itemClass, bool byDocIdPay,
                                                         TObjectID id, TObjectID processId);
    // holder 0: every holder of the payment way.
    static TpdFinMoneyDoc2List *CreateForKassirDoc(TFWObject *owner, int typeOpl, TObjectID holderId,
                                                   TObjectID currencyId, TDateTime date);
    static TpdFinMoneyDoc2List *CreateByPeriod(TFWObject *owner, TDateTime datBeg, TDateTime datEnd);
    static TpdFinMoneyDoc2List *CreateByPeriodCashOrBank(TFWObject *owner, bool bank, TObjectID id,
                                                         TObjectID currencyId, TDateTime datBeg, TDateTime datEnd);

    TpdFinMoneyDoc2 *CurrentDoc() { return dynamic_cast<TpdFinMoneyDoc2 *>(GetCurrent()); }

protected:
    TpdFinMoneyDoc2List() = default;
};

// The abstract item the payment form lists: each kind of payable document
// answers through the operations below (the salary lines fill them).
class TpdFinMoneyDocPay : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDocPay, TPDObject)
    Q_PROPERTY(QString ExtraMesage READ GetExtraMesage)
    Q_PROPERTY(bool OnlyMol READ GetOnlyMol)
    Q_PROPERTY(int TypeOpl READ GetTypeOpl)
    Q_PROPERTY(TObjectID FinArticleID READ GetFinArticleID)
    Q_PROPERTY(TPDObject *MolSrc READ GetMolSrc)
    Q_PROPERTY(TPDObject *MolTgt READ GetMolTgt)
    Q_PROPERTY(TObjectID MoneyProcessID READ GetMoneyProcessID)
    Q_PROPERTY(TObjectID ProcessID READ GetProcessID)
    Q_PROPERTY(TPDObject *OrgSobstv READ GetOrgSobstv)
    Q_PROPERTY(double PSumMoneyRest READ GetPSumMoneyRest WRITE SetPSumMoneyRest)
    Q_PROPERTY(TDateTime Dat READ GetDat)
    Q_PROPERTY(double Course READ GetCourse)
    Q_PROPERTY(TPDObject *Currency READ GetCurrency)
    Q_PROPERTY(TPDObject *MoneyControl READ GetMoneyControl)
    Q_PROPERTY(TPDObject *Org READ GetOrg)
    Q_PROPERTY(double PSumMoneyAll READ GetPSumMoneyAll WRITE SetPSumMoneyAll)
    Q_PROPERTY(double PSumMoneyOpl READ GetPSumMoneyOpl WRITE SetPSumMoneyOpl)
    Q_PROPERTY(double PsumSNdsCurr READ GetPsumSNdsCurr WRITE SetPsumSNdsCurr)

public:
    static QString GetClassCaption() { return QStringLiteral("Оплата документов"); }

    // The operations a payable kind must give raise "Абстрактная операция"
    // with the operation's name here.

    virtual QString GetExtraMesage() { return QString(); }
    virtual bool GetOnlyMol() { return false; }
    virtual int GetTypeOpl() { return 0; }
    virtual TObjectID GetFinArticleID();
    virtual TPDObject *GetMolSrc();
    virtual TPDObject *GetMolTgt();
    // The process of FIN_MONEY_DOC_IN when UseMoneyDocIn, else of FIN_MONEY_DOC_OUT.
    virtual TObjectID GetMoneyProcessID();
    virtual TObjectID GetProcessID();
    virtual TPDObject *GetOrgSobstv();
    virtual double GetPSumMoneyRest();
    virtual void SetPSumMoneyRest(double value);
    virtual TDateTime GetDat();
    virtual double GetCourse();
    virtual TPDObject *GetCurrency();
    virtual TPDObject *GetMoneyControl();
    virtual TPDObject *GetOrg();
    virtual double GetPSumMoneyAll();
    virtual double GetPSumMoneyOpl();
    virtual void SetPSumMoneyAll(double value);
    virtual void SetPSumMoneyOpl(double value);
    virtual double GetPsumSNdsCurr();
    virtual void SetPsumSNdsCurr(double value);
    // The remark a paying money document of the item takes.
    virtual QString GetMoneyDocInfo(TpdFinMoneyDoc2 *doc)
    {
        Q_UNUSED(doc);
        return QString();
    }
    virtual bool UseMoneyDocIn();
    virtual int GetDirection();

protected:
    TpdFinMoneyDocPay() = default;
};

class TpdFinMoneyDocPayList : public TTypedPDList<TpdFinMoneyDocPay>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyDocPayList, TPDList)

protected:
    TpdFinMoneyDocPayList() = default;
};

// The classes and mappers of money documents and their lines, the cashier
// reports' tables, the processes of a new database; safe to call again.
void RegisterMoneyDocuments();
