#pragma once

// Inventory documents and their lines. A document records one movement of
// goods between a source and a target holder (a department with its
// materially responsible person) or an organisation; its process decides
// which kind it is. Lines carry signed quantities: a positive line brings
// goods to the target holder, a negative line consumes the lot it names.
// A line recomputes its price, sums and VAT whenever one of them is edited,
// in the calculation mode it keeps (Redirect).

#include "document/flow_pd_doc_cur.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "books/tmc_books.h"
#include "contracts/fin_contract.h"
#include "doc/tmc_oborot.h"
#include "money/fin_money_control.h"
#include "orgs/fin_analytics.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "workinvoices/inv_work_invoice.h"
#include "workorders/inv_work_order.h"

class TpdTmcDocDetail;
class TpdTmcDocDetailList;
class TPickObject;

// The calculation modes of a line (Redirect).
enum TTmcRedirect
{
    trDirect = 0,    // the sum from quantity and price
    trFromSum = 1,   // the price and VAT from the sum
    trFromTotal = 2, // the sum and price from the total with VAT inside
};

// The change codes a line's amount writers recompute with.
enum TTmcChange
{
    tcKol = 1,
    tcPCost = 2,
    tcPsum = 4,
    tcRateNDS = 6,
    tcPSumNDS = 7,
    tcPSumTotal = 9,
};

class TpdTmcDoc : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDoc, TpdFlowDocCur)
    Q_PROPERTY(QString NumReg READ NumReg WRITE SetNumReg)
    Q_PROPERTY(TDateTime DatReg READ DatReg WRITE SetDatReg)
    Q_PROPERTY(TDateTime DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TObjectID MolSrcId READ MolSrcId WRITE SetMolSrcId)
    Q_PROPERTY(TpdMol *MolSrc READ MolSrc)
    Q_PROPERTY(TObjectID PdrSrcId READ PdrSrcId WRITE SetPdrSrcId)
    Q_PROPERTY(TpdPdr *PdrSrc READ PdrSrc)
    Q_PROPERTY(TObjectID PdrTgtId READ PdrTgtId WRITE SetPdrTgtId)
    Q_PROPERTY(TpdPdr *PdrTgt READ PdrTgt)
    Q_PROPERTY(TObjectID MolTgtId READ MolTgtId WRITE SetMolTgtId)
    Q_PROPERTY(TpdMol *MolTgt READ MolTgt)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(double PSum READ PSum WRITE SetPSum)
    Q_PROPERTY(double PSumNDS READ PSumNDS WRITE SetPSumNDS)
    Q_PROPERTY(double PSumTotal READ PSumTotal)
    Q_PROPERTY(TObjectID MoneyControlID READ MoneyControlID WRITE SetMoneyControlID)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ GetMoneyControl)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TObjectID BalanceArticleKtID READ BalanceArticleKtID WRITE SetBalanceArticleKtID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleKt READ BalanceArticleKt)
    Q_PROPERTY(TObjectID FinAnalyticsID READ FinAnalyticsID WRITE SetFinAnalyticsID)
    Q_PROPERTY(TpdFinAnalytics *FinAnalytics READ FinAnalytics)
    Q_PROPERTY(QString SubRepSrc READ SubRepSrc WRITE SetSubRepSrc)
    Q_PROPERTY(QString SubRepTgt READ SubRepTgt WRITE SetSubRepTgt)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(TPickObject *TypeOpl READ TypeOpl)
    Q_PROPERTY(TDateTime Opl READ Opl WRITE SetOpl)
    Q_PROPERTY(TObjectID FinEntAccountsDocID READ FinEntAccountsDocID WRITE SetFinEntAccountsDocID)
    Q_PROPERTY(TpdFinEntAccountsDoc *FinEntAccountsDoc READ FinEntAccountsDoc)
    Q_PROPERTY(int X READ X WRITE SetX)
    Q_PROPERTY(int Xmov READ Xmov WRITE SetXmov)
    Q_PROPERTY(int IsFixed READ IsFixed WRITE SetIsFixed)
    Q_PROPERTY(QString SupplierName READ GetSupplierName)
    Q_PROPERTY(QString RecipientName READ GetRecipientName)
    Q_PROPERTY(QString ContractName READ ContractName WRITE SetContractName)
    Q_PROPERTY(TpdTmcDocDetailList *ListDetail READ GetListDetail)
    Q_PROPERTY(TpdTmcDocDetailList *ListDetailIn READ ListDetailIn)
    Q_PROPERTY(TpdTmcDocDetailList *ListDetailOut READ ListDetailOut)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    // The payment kinds of TypeOpl by index.
    static const QStringList &TypeOplNames();

    QString NumReg() const { return m_numReg; }
    void SetNumReg(const QString &value) { SetStringValue(m_numReg, value); }
    TDateTime DatReg() const { return m_datReg; }
    TDateTime DatWire() const { return m_datWire; }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    // A new organisation on an idle document clears the contract.
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    TObjectID MolSrcId() const { return ObjectIDDef(m_molSrc, m_molSrcId); }
    // A person set on an idle document brings their department.
    void SetMolSrcId(TObjectID value);
    TpdMol *MolSrc() { return GetRefObject(m_molSrc, m_molSrcId); }
    TObjectID PdrSrcId() const { return ObjectIDDef(m_pdrSrc, m_pdrSrcId); }
    // A department that is not the person's clears the person (idle only).
    void SetPdrSrcId(TObjectID value);
    TpdPdr *PdrSrc() { return GetRefObject(m_pdrSrc, m_pdrSrcId); }
    TObjectID PdrTgtId() const { return ObjectIDDef(m_pdrTgt, m_pdrTgtId); }
    void SetPdrTgtId(TObjectID value);
    TpdPdr *PdrTgt() { return GetRefObject(m_pdrTgt, m_pdrTgtId); }
    TObjectID MolTgtId() const { return ObjectIDDef(m_molTgt, m_molTgtId); }
    void SetMolTgtId(TObjectID value);
    TpdMol *MolTgt() { return GetRefObject(m_molTgt, m_molTgtId); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    double PSum() const { return m_psum; }
    void SetPSum(double value) { SetDocSum(m_psum, value); }
    double PSumNDS() const { return m_psumNds; }
    void SetPSumNDS(double value) { SetDocSum(m_psumNds, value); }
    double PSumTotal() const { return m_psum + m_psumNds; }
    TObjectID MoneyControlID() const { return m_moneyControlId; }
    void SetMoneyControlID(TObjectID value) { SetIDValue(m_moneyControlId, value); }
    TObjectID BalanceArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_article, m_articleId); }
    TObjectID BalanceArticleKtID() const { return ObjectIDDef(m_articleKt, m_articleKtId); }
    void SetBalanceArticleKtID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_articleKtId, m_articleKt), m_articleKt, value);
    }
    TpdBalanceArticle *BalanceArticleKt() { return GetRefObject(m_articleKt, m_articleKtId); }
    TObjectID FinAnalyticsID() const { return ObjectIDDef(m_finAnalytics, m_finAnalyticsId); }
    void SetFinAnalyticsID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finAnalyticsId, m_finAnalytics), m_finAnalytics, value);
    }
    TpdFinAnalytics *FinAnalytics() { return GetRefObject(m_finAnalytics, m_finAnalyticsId); }
    QString SubRepSrc() const { return m_subRepSrc; }
    void SetSubRepSrc(const QString &value) { SetStringValue(m_subRepSrc, value); }
    QString SubRepTgt() const { return m_subRepTgt; }
    // On an idle document with lines the lots follow, or the old value stays
    // when later documents moved the goods ("Существует движение по").
    void SetSubRepTgt(const QString &value);
    TObjectID DocID() const { return m_docId; }
    void SetDocID(TObjectID value) { SetIDValue(m_docId, value); }
    TPickObject *TypeOpl();
    TDateTime Opl() const { return m_opl; }
    void SetOpl(TDateTime value) { SetDateTimeValue(m_opl, value); }
    // The invoice for work whose lines produce goods.
    TObjectID FinEntAccountsDocID() const { return ObjectIDDef(m_accountsDoc, m_accountsDocId); }
    // A new invoice on an idle document rebuilds the produced lines from the
    // invoice's lines.
    void SetFinEntAccountsDocID(TObjectID value);
    TpdFinEntAccountsDoc *FinEntAccountsDoc() { return GetRefObject(m_accountsDoc, m_accountsDocId); }
    int X() const { return m_x; }
    void SetX(int value) { SetIntegerValue(m_x, value); }
    int Xmov() const { return m_xmov; }
    void SetXmov(int value) { SetIntegerValue(m_xmov, value); }
    int IsFixed() const { return m_isFixed; }
    void SetIsFixed(int value) { SetIntegerValue(m_isFixed, value); }
    // Empty without a contract; an appendix with its contract in front.
    QString ContractName();
    // An empty name clears the contract.
    void SetContractName(const QString &value);
    // The positive lines, as the document's line class.
    TpdTmcDocDetailList *ListDetailIn();
    // Every line read as an issue line, keeping those with Kol <= 0.
    TpdTmcDocDetailList *ListDetailOut();
    // The three detail lists are reloaded on next use.
    void FreeDetailLists();
    // The detail lists and the engine's lines are reloaded on next use.
    void ReloadLines()
    {
        FreeDetailLists();
        DropLines();
    }

    // --- the document's own slots, in their order ---
    virtual QString GetRecipientName();
    virtual QString GetSupplierName();
    // Before Dat: a warning and Dat follows; DatWire always follows.
    virtual void SetDatReg(TDateTime value);
    virtual void SetDatWire(TDateTime value) { SetDateTimeValue(m_datWire, value); }
    // The positive lines (an issue: every line); lines appended get the
    // document's identifier.
    virtual TpdTmcDocDetailList *GetListDetail();
    // No debt-control record is read for an inventory document.
    virtual TpdMoneyControl *GetMoneyControl() { return nullptr; }
    virtual bool PostsOnClose() { return true; }
    // The checks of a close, the contract's invoiced sum, then the posting.
    virtual void DoClose();
    // The contract's invoiced sum taken back, then the posting.
    virtual void DoOpen();
    virtual bool UnpostsOnOpen() { return true; }
    // Posts the lines into stock lots (with onlyIncoming the lines with Kol
    // >= 0 only): a positive line makes or joins the target holder's lot, a
    // negative one consumes the lot it names.
    virtual void PostToOborot(bool onlyIncoming);
    // Takes the posting back: a lot later documents use stays and the line
    // is marked fixed; otherwise the lot is deleted or reduced.
    virtual void UnpostFromOborot();
    // Whether later documents use the lot of the line ("CheckDeleteLine").
    virtual bool IsLineUsed(TObjectID lineId);

    // --- inherited operations ---
    const TPDClass *LineClass() override;
    QString GetDocCaption() override;
    // PSum and PSumNDS become the sums over ListDetail.
    void RecalcTotals() override;
    bool Close() override;
    void Open() override;
    using TpdFlowDoc::CopyFrom;
    void CopyFrom(TPDObject *source) override;
    bool NumberExists(const QVariant &number, TDateTime dat) override;
    double GetNumberValue() override { return Num(); }
    void Save() override;
    // Refuses a document outside the user's working period.
    void BeforeSave() override;
    void Delete() override;

    // The payment date becomes the latest of the lines' ("CreateMaxOplLine")
    // and the document is saved.
    void UpdateOplFromLines();
    // Whether a date lies in the user's working period (a date <= 0 always
    // does; an unset bound is open).
    static bool IsInWorkPeriod(TDateTime date);
    // The contract's invoiced sum in its own currency for the document's sum.
    double SumInContractCurrency();
    // A produced line for an invoice line not yet producing one, by the
    // first card of its work ("CreateByRabotyID"): appended to ListDetailIn
    // and saved, paid on the invoice's payment date (a work order's line on
    // its own). Its identifier, or none without a card.
    TObjectID CreateLineFromAccountsLine(TpdFinEntAccountsLine *accountsLine);

protected:
    TpdTmcDoc() = default;
    // The parties the process's flow-type code needs.
    void CheckParties();
    // The whole part of the process's flow-type code; 0 without one.
    int FlowTypeCode();
    bool StoreDatReg(TDateTime value) { return SetDateTimeValue(m_datReg, value); }
    // Whether ListDetail holds every line rather than the positive ones.
    virtual bool ListDetailHoldsAll() { return false; }

private:
    TpdTmcDocDetailList *LoadDetail(const TPDClass &lineClass, bool allLines);
    // The produced lines made again from the invoice's lines.
    void RebuildLinesFromAccounts();
    QString HolderName(TpdPdr *pdr, TpdMol *mol);

    QString m_numReg;
    TDateTime m_datReg;
    TDateTime m_datWire;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TObjectID m_molSrcId;
    TpdMol *m_molSrc = nullptr;
    TObjectID m_pdrSrcId;
    TpdPdr *m_pdrSrc = nullptr;
    TObjectID m_pdrTgtId;
    TpdPdr *m_pdrTgt = nullptr;
    TObjectID m_molTgtId;
    TpdMol *m_molTgt = nullptr;
    QString m_rem;
    double m_psum = 0;
    double m_psumNds = 0;
    TObjectID m_moneyControlId;
    TObjectID m_articleId;
    TpdBalanceArticle *m_article = nullptr;
    TObjectID m_articleKtId;
    TpdBalanceArticle *m_articleKt = nullptr;
    TObjectID m_finAnalyticsId;
    TpdFinAnalytics *m_finAnalytics = nullptr;
    QString m_subRepSrc = QStringLiteral("F");
    QString m_subRepTgt = QStringLiteral("F");
    TObjectID m_docId;
    TPickObject *m_typeOpl = nullptr;
    TDateTime m_opl;
    TObjectID m_accountsDocId;
    TpdFinEntAccountsDoc *m_accountsDoc = nullptr;
    int m_x = 0;
    int m_xmov = 0;
    int m_isFixed = 0;
    TpdTmcDocDetailList *m_listDetail = nullptr;
    TpdTmcDocDetailList *m_listDetailIn = nullptr;
    TpdTmcDocDetailList *m_listDetailOut = nullptr;
};

class TpdTmcDocList : public TTypedPDList<TpdTmcDoc, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcDocList, TpdFlowDocCurList)

public:
    // The documents whose dat_reg lies in the user's working period, plus
    // the condition.
    static TpdTmcDocList *CreateInWorkPeriod(TFWObject *session, const QString &condition);
    // The documents registered from dateFrom to dateTo whose status is 4 or 3.
    static TpdTmcDocList *CreateByPeriodStatus(TFWObject *session, TDateTime dateFrom, TDateTime dateTo);
    // The condition of the processes of one task-tree node.
    static QString GetTreeCondition(TFWObject *session, TObjectID treeId);

protected:
    TpdTmcDocList() = default;
};

// An issue from stock: its lines consume lots.
class TpdTmcDocOut : public TpdTmcDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocOut, TpdTmcDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    const TPDClass *LineClass() override;
    // Only stored: an issue's registration date moves nothing else.
    void SetDatReg(TDateTime value) override;
    // Every consumed lot is recomputed from the lines that use it.
    void PostToOborot(bool onlyIncoming) override;
    // Nothing: the recomputation counts only the lines that exist.
    void UnpostFromOborot() override {}
    bool IsLineUsed(TObjectID lineId) override
    {
        Q_UNUSED(lineId);
        return false;
    }
    // "Этот тип документов не копируется !"
    void CopyFrom(TPDObject *source) override;

protected:
    TpdTmcDocOut() = default;
    bool ListDetailHoldsAll() override { return true; }
};

// A posting of materials by technology card: its dialog posts it, the
// close and re-open of its process do not.
class TpdTmcDocOutPosting : public TpdTmcDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocOutPosting, TpdTmcDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    const TPDClass *LineClass() override;
    // The produced lines are posted first, then each material line is priced
    // at its lot's average and consumes it.
    void PostToOborot(bool onlyIncoming) override;
    bool PostsOnClose() override { return false; }
    bool UnpostsOnOpen() override { return false; }

protected:
    TpdTmcDocOutPosting() = default;
};

// A production order: a posting tied to a work order.
class TpdTmcDocOutPostingOrder : public TpdTmcDocOutPosting
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocOutPostingOrder, TpdTmcDocOutPosting)
    Q_PROPERTY(TObjectID FinEntOrderId READ FinEntOrderId WRITE SetFinEntOrderId)
    Q_PROPERTY(TpdFinEntOrder *FinEntOrder READ FinEntOrder)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID FinEntOrderId() const { return ObjectIDDef(m_order, m_orderId); }
    void SetFinEntOrderId(TObjectID value) { SetRefIDValue(SyncRefID(m_orderId, m_order), m_order, value); }
    TpdFinEntOrder *FinEntOrder() { return GetRefObject(m_order, m_orderId); }
    // Set on an idle document, the order's work lines take the date and the
    // target person where they have none, and the order its price sum and
    // its date done.
    void SetDatReg(TDateTime value) override;

protected:
    TpdTmcDocOutPostingOrder() = default;

private:
    TObjectID m_orderId;
    TpdFinEntOrder *m_order = nullptr;
};

class TpdTmcDocDetail : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocDetail, TpdFlowLineCur)
    Q_PROPERTY(TObjectID TmcId READ TmcId WRITE SetTmcId)
    Q_PROPERTY(TpdTmc *Tmc READ Tmc)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PCost READ PCost WRITE SetPCost)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double RateNDS READ RateNDS WRITE SetRateNDS)
    Q_PROPERTY(double PSumNDS READ PSumNDS WRITE SetPSumNDS)
    Q_PROPERTY(double PSumTotal READ PSumTotal WRITE SetPSumTotal)
    Q_PROPERTY(double PsumNde READ PsumNde)
    Q_PROPERTY(double PSumTotalNde READ PSumTotalNde)
    Q_PROPERTY(double PWear READ PWear WRITE SetPWear)
    Q_PROPERTY(int PercentWear READ PercentWear WRITE SetPercentWear)
    Q_PROPERTY(double PValue READ PValue)
    Q_PROPERTY(double Cost READ Cost)
    Q_PROPERTY(TObjectID OborotId READ OborotId WRITE SetOborotId)
    Q_PROPERTY(TpdTmcOborot *Oborot READ Oborot)
    Q_PROPERTY(TObjectID TmcDocDetailID READ TmcDocDetailID WRITE SetTmcDocDetailID)
    Q_PROPERTY(TObjectID TmcReasonWoffId READ TmcReasonWoffId WRITE SetTmcReasonWoffId)
    Q_PROPERTY(TpdTmcReasonWoff *TmcReasonWoff READ TmcReasonWoff)
    Q_PROPERTY(TObjectID FinArticleId READ FinArticleId WRITE SetFinArticleId)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TObjectID TmcTechKartDocID READ TmcTechKartDocID WRITE SetTmcTechKartDocID)
    Q_PROPERTY(TpdTmcTechKartDoc *TmcTechKartDoc READ TmcTechKartDoc)
    Q_PROPERTY(TObjectID FinEntAccountsLineID READ FinEntAccountsLineID WRITE SetFinEntAccountsLineID)
    Q_PROPERTY(TpdFinEntAccountsLine *FinEntAccountsLine READ FinEntAccountsLine)
    Q_PROPERTY(TDateTime Opl READ Opl WRITE SetOpl)
    Q_PROPERTY(TDateTime WriteOff READ WriteOff WRITE SetWriteOff)
    Q_PROPERTY(int IsFixed READ IsFixed WRITE SetIsFixed)
    Q_PROPERTY(int Redirect READ Redirect WRITE SetRedirect)
    Q_PROPERTY(QString TmcFullName READ TmcFullName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID TmcId() const { return ObjectIDDef(m_tmc, m_tmcId); }
    // A new item on an idle line without a balance article brings the item's.
    void SetTmcId(TObjectID value);
    TpdTmc *Tmc() { return GetRefObject(m_tmc, m_tmcId); }
    double Kol() const { return m_kol; }
    void SetKol(double value);
    double PCost() const { return m_pcost; }
    void SetPCost(double value);
    double Psum() const { return m_psum; }
    void SetPsum(double value);
    double RateNDS() const { return m_rateNds; }
    void SetRateNDS(double value);
    double PSumNDS() const { return m_psumNds; }
    void SetPSumNDS(double value);
    double PSumTotal() const { return m_psumTotal; }
    void SetPSumTotal(double value);
    double PsumNde() { return GetCourse() * m_psum; }
    double PSumTotalNde() { return GetCourse() * m_psumTotal; }
    double PWear() const { return m_pwear; }
    void SetPWear(double value) { SetFloatValue(m_pwear, value); }
    int PercentWear() const { return m_percentWear; }
    void SetPercentWear(int value);
    double PValue() const { return m_psum - m_pwear; }
    // Psum / Kol rounded to the document currency; 0 without a quantity.
    double Cost();
    TObjectID OborotId() const { return ObjectIDDef(m_oborot, m_oborotId); }
    void SetOborotId(TObjectID value) { SetRefIDValue(SyncRefID(m_oborotId, m_oborot), m_oborot, value); }
    TpdTmcOborot *Oborot() { return GetRefObject(m_oborot, m_oborotId); }
    TObjectID TmcDocDetailID() const { return m_parentLineId; }
    void SetTmcDocDetailID(TObjectID value) { SetIDValue(m_parentLineId, value); }
    TObjectID TmcReasonWoffId() const { return ObjectIDDef(m_reason, m_reasonId); }
    void SetTmcReasonWoffId(TObjectID value) { SetRefIDValue(SyncRefID(m_reasonId, m_reason), m_reason, value); }
    TpdTmcReasonWoff *TmcReasonWoff() { return GetRefObject(m_reason, m_reasonId); }
    TObjectID FinArticleId() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    TObjectID BalanceArticleID() const { return ObjectIDDef(m_article, m_articleId); }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(SyncRefID(m_articleId, m_article), m_article, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_article, m_articleId); }
    TObjectID TmcTechKartDocID() const { return ObjectIDDef(m_card, m_cardId); }
    // A card on an idle line brings its goods item.
    void SetTmcTechKartDocID(TObjectID value);
    TpdTmcTechKartDoc *TmcTechKartDoc() { return GetRefObject(m_card, m_cardId); }
    TObjectID FinEntAccountsLineID() const { return ObjectIDDef(m_accountsLine, m_accountsLineId); }
    void SetFinEntAccountsLineID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_accountsLineId, m_accountsLine), m_accountsLine, value);
    }
    TpdFinEntAccountsLine *FinEntAccountsLine() { return GetRefObject(m_accountsLine, m_accountsLineId); }
    TDateTime Opl() const { return m_opl; }
    // When every line of the document is paid, the document's date follows.
    void SetOpl(TDateTime value);
    TDateTime WriteOff() const { return m_writeOff; }
    void SetWriteOff(TDateTime value) { SetDateTimeValue(m_writeOff, value); }
    int IsFixed() const { return m_isFixed; }
    void SetIsFixed(int value) { SetIntegerValue(m_isFixed, value); }
    int Redirect() const { return m_redirect; }
    void SetRedirect(int value) { SetIntegerValue(m_redirect, value); }
    QString TmcFullName();

    // --- the line's own slots, in their order ---
    // Recomputes the dependent amounts after the change (TTmcChange).
    virtual void RecalcSums(int change);
    virtual int GetKolSign() { return 1; }
    // Stores an amount; changed on an idle line it takes the class's sign
    // (minus the value while Kol is 0). True when it changed.
    virtual bool SetSignedField(double &field, double value);
    // Deletes the line's lot unless later documents use it.
    virtual void DeleteOborot();

    const TPDClass *DocClass() override { return &TpdTmcDoc::Class(); }
    // The rate and currency of the document holding the line in any of its lists.
    double GetCourse() override;
    TpdCurrency *GetCurrency() override;
    // A line of a detail list takes its document's identifier.
    TObjectID GetDocId() override;
    // Child lines first, the lot reduced, the line, then its lot.
    void Delete() override;
    void DeleteChildLines();
    // The document that holds the line in one of its lists, or its own.
    TpdTmcDoc *TmcDoc();

protected:
    TpdTmcDocDetail() = default;
    double RoundCurrency(double value);
    // Kol to the places of the item's unit.
    void SetKolRounded();
    // What the lot still has for this line ("GetKolForOborotId"); the new
    // negative quantity is cut to it.
    void LimitKolByLot();

    // Direct stores the calculation uses: no sign, no recomputing.
    void StorePsum(double value) { SetFloatValue(m_psum, value); }
    void StorePCost(double value) { SetFloatValue(m_pcost, value); }
    void StoreRateNDS(double value) { SetFloatValue(m_rateNds, value); }
    void StorePSumNDS(double value) { SetFloatValue(m_psumNds, value); }
    void StorePSumTotal(double value) { SetFloatValue(m_psumTotal, value); }
    void TotalFromParts() { StorePSumTotal(m_psum + m_psumNds); }
    void NdsFromSum() { StorePSumNDS(RoundCurrency(m_rateNds * m_psum / 100)); }
    void NdsFromTotal() { StorePSumNDS(RoundCurrency(m_psumTotal - m_psumTotal * 100 / (m_rateNds + 100))); }
    void CostFromSum(int change);
    void RateFromSums();

private:
    TObjectID m_tmcId;
    TpdTmc *m_tmc = nullptr;
    double m_kol = 0;
    double m_pcost = 0;
    double m_psum = 0;
    double m_rateNds = 0;
    double m_psumNds = 0;
    double m_psumTotal = 0;
    double m_pwear = 0;
    int m_percentWear = 0;
    TObjectID m_oborotId;
    TpdTmcOborot *m_oborot = nullptr;
    TObjectID m_parentLineId;
    TObjectID m_reasonId;
    TpdTmcReasonWoff *m_reason = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_articleId;
    TpdBalanceArticle *m_article = nullptr;
    TObjectID m_cardId;
    TpdTmcTechKartDoc *m_card = nullptr;
    TObjectID m_accountsLineId;
    TpdFinEntAccountsLine *m_accountsLine = nullptr;
    TDateTime m_opl;
    TDateTime m_writeOff;
    int m_isFixed = 0;
    int m_redirect = 0;
    bool m_recalcing = false;
};

class TpdTmcDocDetailList : public TTypedPDList<TpdTmcDocDetail, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdTmcDocDetailList, TpdFlowLineCurList)

public:
    // The lines of a document as lineClass; without allLines the positive ones.
    static TpdTmcDocDetailList *CreateByDoc(TFWObject *owner, TObjectID docId, bool allLines,
                                            const TPDClass &lineClass = TpdTmcDocDetail::Class());
    double SumPsum();
    double SumPWear();
    double SumPSumNDS();
    double SumPSumTotal();

protected:
    TpdTmcDocDetailList() = default;
};

// A line of an issue: its quantity and sums are negative.
class TpdTmcDocOutDetail : public TpdTmcDocDetail
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocOutDetail, TpdTmcDocDetail)
    Q_PROPERTY(double PSumMinus READ PSumMinus WRITE SetPSumMinus)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // |Psum| while there is a quantity, else Psum.
    double PSumMinus() const;
    void SetPSumMinus(double value);

    int GetKolSign() override { return -1; }
    // A new quantity only recomputes Psum = Kol x PCost.
    void RecalcSums(int change) override;
    // An issue line never deletes the lot it consumed.
    void DeleteOborot() override {}
    const TPDClass *DocClass() override { return &TpdTmcDocOut::Class(); }

protected:
    TpdTmcDocOutDetail() = default;
};

// A line of a posting by technology card: stored as entered, without a sign.
class TpdTmcDocOutPostingDetail : public TpdTmcDocDetail
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcDocOutPostingDetail, TpdTmcDocDetail)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    int GetKolSign() override { return 0; }
    bool SetSignedField(double &field, double value) override { return SetFloatValue(field, value); }
    const TPDClass *DocClass() override { return &TpdTmcDocOutPosting::Class(); }

protected:
    TpdTmcDocOutPostingDetail() = default;
};

void RegisterTmcDocs();
