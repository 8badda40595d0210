#pragma once

// The stored half of invoices, their lines and sales (invoices made from a
// proforma): the fields their mappers read and write, the mappers on the
// invoice and line tables, and the finders the invoices' journals and
// procedures run. An invoice keeps its exchange rate unstored.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "accounts/fin_balance_article.h"
#include "orgs/fin_analytics.h"
#include "services/fin_raboty.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

class TpdContract;
class TPutDoc;

class TpdFinAccount : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAccount, TpdFlowDocCur)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString NumReg READ NumReg WRITE SetNumReg)
    Q_PROPERTY(TDateTime DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(TObjectID OrgFromId READ OrgFromId WRITE SetOrgFromId)
    Q_PROPERTY(TObjectID OrgToId READ OrgToId WRITE SetOrgToId)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double PsumNdsNde READ PsumNdsNde WRITE SetPsumNdsNde)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(QString BlankSeries READ BlankSeries WRITE SetBlankSeries)
    Q_PROPERTY(QString BlankNum READ BlankNum WRITE SetBlankNum)
    Q_PROPERTY(TObjectID MoneyControlID READ MoneyControlID WRITE SetMoneyControlID)
    Q_PROPERTY(TObjectID FinBalanceID READ FinBalanceID WRITE SetFinBalanceID)
    Q_PROPERTY(TObjectID FinBalanceKtID READ FinBalanceKtID WRITE SetFinBalanceKtID)
    Q_PROPERTY(TObjectID FinAnalyticsID READ FinAnalyticsID WRITE SetFinAnalyticsID)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TObjectID PdrId READ PdrId WRITE SetPdrId)
    Q_PROPERTY(double PsumWithNds READ PsumWithNds)
    Q_PROPERTY(QString OrgFromKod READ OrgFromKod WRITE SetOrgFromKod)
    Q_PROPERTY(QString OrgToKod READ OrgToKod WRITE SetOrgToKod)
    Q_PROPERTY(QString OrgFromName READ OrgFromName WRITE SetOrgFromName)
    Q_PROPERTY(QString OrgToName READ OrgToName WRITE SetOrgToName)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString FinAccountTypeName READ FinAccountTypeName)
    Q_PROPERTY(QString OrgCommonName READ GetOrgCommonName)
    Q_PROPERTY(TObjectID OrgFilter READ GetOrgFilter)
    Q_PROPERTY(TpdBalanceArticle *FinBalance READ FinBalance)
    Q_PROPERTY(TpdBalanceArticle *FinBalanceKt READ FinBalanceKt)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(TpdPdr *Pdr READ Pdr)
    Q_PROPERTY(TpdFinAnalytics *FinAnalytics READ FinAnalytics)
    Q_PROPERTY(QString FinBalanceKod READ FinBalanceKod)
    Q_PROPERTY(QString FinBalanceKtKod READ FinBalanceKtKod)
    Q_PROPERTY(QString FinAnalyticsName READ FinAnalyticsName)
    Q_PROPERTY(QString MolName READ MolName)
    Q_PROPERTY(QString PdrName READ PdrName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.3$"); }

    TObjectID FinArticleID() const { return m_finArticleID; }
    // A new article (not 0) on an idle invoice goes to every line, and the
    // lines are saved at once.
    void SetFinArticleID(TObjectID value);
    QString NumReg() const { return m_numReg; }
    void SetNumReg(const QString &value) { SetStringValue(m_numReg, value); }
    TDateTime DatWire() const { return m_datWire; }
    // A new registration date on an idle invoice without lines re-reads the rate.
    void SetDatWire(TDateTime value);
    TObjectID OrgFromId() const { return m_orgFromId; }
    // Another counterparty on an idle invoice drops the contract.
    void SetOrgFromId(TObjectID value) { SetCounterparty(m_orgFromId, value); }
    TObjectID OrgToId() const { return m_orgToId; }
    void SetOrgToId(TObjectID value) { SetCounterparty(m_orgToId, value); }
    TObjectID ContractId() const { return m_contractId; }
    void SetContractId(TObjectID value) { SetIDValue(m_contractId, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetFloatValue(m_psum, value); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value) { SetFloatValue(m_psumNde, value); }
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double value) { SetFloatValue(m_rateNds, value); }
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value) { SetDocSum(m_psumNds, value); }
    double PsumNdsNde() const { return m_psumNdsNde; }
    void SetPsumNdsNde(double value) { SetFloatValue(m_psumNdsNde, value); }
    // The sum with VAT, rounded by the invoice currency.
    double PsumWithNds();
    // The organisations by code: a code of no organisation is refused.
    QString OrgFromKod() { return OrgKod(m_orgFromId); }
    void SetOrgFromKod(const QString &value) { SetOrgByKod(&TpdFinAccount::SetOrgFromId, m_orgFromId, value); }
    QString OrgToKod() { return OrgKod(m_orgToId); }
    void SetOrgToKod(const QString &value) { SetOrgByKod(&TpdFinAccount::SetOrgToId, m_orgToId, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString BlankSeries() const { return m_blankSeries; }
    void SetBlankSeries(const QString &value) { SetStringValue(m_blankSeries, value); }
    QString BlankNum() const { return m_blankNum; }
    void SetBlankNum(const QString &value) { SetStringValue(m_blankNum, value); }
    TObjectID MoneyControlID() const { return m_moneyControlID; }
    void SetMoneyControlID(TObjectID value) { SetIDValue(m_moneyControlID, value); }
    TObjectID FinBalanceID() const { return m_finBalanceID; }
    void SetFinBalanceID(TObjectID value) { SetIDValue(m_finBalanceID, value); }
    TObjectID FinBalanceKtID() const { return m_finBalanceKtID; }
    void SetFinBalanceKtID(TObjectID value) { SetIDValue(m_finBalanceKtID, value); }
    TObjectID FinAnalyticsID() const { return m_finAnalyticsID; }
    void SetFinAnalyticsID(TObjectID value) { SetIDValue(m_finAnalyticsID, value); }
    TObjectID MolId() const { return m_molId; }
    // A new person on an idle invoice gives the department.
    void SetMolId(TObjectID value);
    TObjectID PdrId() const { return m_pdrId; }
    void SetPdrId(TObjectID value) { SetIDValue(m_pdrId, value); }
    // The referenced records the card shows by their codes and names.
    TpdBalanceArticle *FinBalance() { return GetRefObject(m_finBalance, m_finBalanceID); }
    TpdBalanceArticle *FinBalanceKt() { return GetRefObject(m_finBalanceKt, m_finBalanceKtID); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    TpdPdr *Pdr() { return GetRefObject(m_pdr, m_pdrId); }
    TpdFinAnalytics *FinAnalytics() { return GetRefObject(m_finAnalytics, m_finAnalyticsID); }
    // Their codes and names as a card's head shows them (empty without one).
    QString FinBalanceKod() { return m_finBalanceID.isNull() ? QString() : FinBalance()->Kod(); }
    QString FinBalanceKtKod() { return m_finBalanceKtID.isNull() ? QString() : FinBalanceKt()->Kod(); }
    QString FinAnalyticsName() { return m_finAnalyticsID.isNull() ? QString() : FinAnalytics()->Name(); }
    QString MolName() { return m_molId.isNull() ? QString() : Mol()->Name(); }
    QString PdrName() { return m_pdrId.isNull() ? QString() : Pdr()->Name(); }

    const TPDClass *LineClass() override;
    // "_" + supplier + "_" + date + "_№" + number.
    QString GetDisplayText() const override;
    // "№ " + registration number + " от " + date.
    QString GetDocCaption() override;
    // The card checks the registration number itself.
    bool AllowsDuplicateNumber() override { return true; }
    QString OrgFromName() const { return OrgName(m_orgFromId); }
    QString OrgToName() const { return OrgName(m_orgToId); }
    // On an idle invoice: an empty text clears the organisation, another
    // text takes the organisation of that code (none when no organisation
    // has it); the invoice is marked modified.
    void SetOrgFromName(const QString &value) { SetOrgByText(&TpdFinAccount::SetOrgFromId, m_orgFromId, value); }
    void SetOrgToName(const QString &value) { SetOrgByText(&TpdFinAccount::SetOrgToId, m_orgToId, value); }
    // The article's short name; set as the organisations' names are, by the
    // article of that short name.
    QString FinArticleShortName() const;
    void SetFinArticleShortName(const QString &value);
    // The currency's code: an empty text clears the currency, another code
    // takes the currency of that code.
    QString CurrencyKod();
    void SetCurrencyKod(const QString &value);
    // The name of the flow type of the invoice's business process.
    QString FinAccountTypeName();
    // The counterparty's name: the recipient unless it is the own
    // organisation, else the supplier.
    virtual QString GetOrgCommonName() const;
    // The lines' net and VAT sums into the header.
    void RecalcTotals() override;
    // The total (in the contract's currency) goes onto the contract's
    // invoiced sum when the process has closed the invoice, and back off
    // when it has re-opened it.
    bool Close() override;
    void Open() override;
    // The counterparty whose debt the invoice is: the supplier here.
    virtual TObjectID GetOrgFilter() const { return m_orgFromId; }
    // The invoice as debt control reads it; owned by the caller.
    virtual TPutDoc *CreatePutDoc();
    // A copy is a new invoice of the working date with the next number, no
    // registration, blank number or debt record, and copies of the lines.
    void CopyFrom(TPDObject *source) override;

protected:
    TpdFinAccount() = default;
    // Adds sign times the total to the contract's invoiced sum.
    void MoveContractSum(int sign);

private:
    void SetCounterparty(TObjectID &field, TObjectID value);
    QString OrgKod(TObjectID id);
    QString OrgName(TObjectID id) const;
    void SetOrgByKod(void (TpdFinAccount::*setId)(TObjectID), TObjectID current, const QString &kod);
    void SetOrgByText(void (TpdFinAccount::*setId)(TObjectID), TObjectID current, const QString &text);

    TObjectID m_finArticleID;
    QString m_numReg;
    TDateTime m_datWire;
    TObjectID m_orgFromId;
    TObjectID m_orgToId;
    TObjectID m_contractId;
    double m_psum = 0;
    double m_psumNde = 0;
    double m_rateNds = 0;
    double m_psumNds = 0;
    double m_psumNdsNde = 0;
    QString m_rem;
    QString m_blankSeries;
    QString m_blankNum;
    TObjectID m_moneyControlID;
    TObjectID m_finBalanceID;
    TObjectID m_finBalanceKtID;
    TObjectID m_finAnalyticsID;
    TObjectID m_molId;
    TObjectID m_pdrId;
    TpdBalanceArticle *m_finBalance = nullptr;
    TpdBalanceArticle *m_finBalanceKt = nullptr;
    TpdEmployes *m_mol = nullptr;
    TpdPdr *m_pdr = nullptr;
    TpdFinAnalytics *m_finAnalytics = nullptr;
};

// The invoice variant whose lines are TpdFinAccountByLine.
class TpdFinAccountBy : public TpdFinAccount
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAccountBy, TpdFinAccount)

public:
    const TPDClass *LineClass() override;

protected:
    TpdFinAccountBy() = default;
};

// An invoice made from a proforma.
class TpdFinAccountSale : public TpdFinAccount
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAccountSale, TpdFinAccount)
    Q_PROPERTY(TObjectID ProformaId READ ProformaId WRITE SetProformaId)
    Q_PROPERTY(QString ProformaName READ ProformaName WRITE SetProformaName)

public:
    // The module keeping proformas tells a proforma's debt record and
    // contract (null ids for a proforma it does not find).
    using TProformaLinks = void (*)(TDMSession *session, TObjectID proformaId, TObjectID &moneyControlId,
                                    TObjectID &contractId);
    static void SetProformaLinks(TProformaLinks links) { s_proformaLinks = links; }
    // The module keeping proformas tells a proforma's process name.
    using TProformaName = QString (*)(TDMSession *session, TObjectID proformaId);
    static void SetProformaNameLink(TProformaName link) { s_proformaName = link; }

    TObjectID ProformaId() const { return m_proformaId; }
    // A proforma set on an idle invoice gives it its debt record and
    // contract; none clears the contract.
    void SetProformaId(TObjectID value);
    // The proforma's process name; an empty text clears the proforma.
    QString ProformaName();
    void SetProformaName(const QString &value);

    // The client here.
    TObjectID GetOrgFilter() const override { return OrgToId(); }
    // "№" + number + " от " + date + " " + recipient.
    QString GetDisplayText() const override;

protected:
    TpdFinAccountSale() = default;

private:
    static inline TProformaLinks s_proformaLinks = nullptr;
    static inline TProformaName s_proformaName = nullptr;
    TObjectID m_proformaId;
};

class TpdFinAccountList : public TTypedPDList<TpdFinAccount>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinAccountList, TPDList)

public:
    // The invoices of docClass dated in the user's working period under the condition.
    static TpdFinAccountList *CreateByWorkPeriod(TFWObject *owner, const QString &condition, const TPDClass &docClass);
    // The invoices of docClass registered from dateFrom to dateTo in status 4 or 3.
    static TpdFinAccountList *CreateByPeriodStatus(TFWObject *owner, TDateTime dateFrom, TDateTime dateTo,
                                                   const TPDClass &docClass);
    // The invoices dated in the user's working period under the condition.
    static TpdFinAccountList *CreateByCondition(TFWObject *owner, const QString &condition)
    {
        return CreateByWorkPeriod(owner, condition, TpdFinAccount::Class());
    }
    // The condition keeping the invoices of the processes of a task-tree node.
    static QString BuildTreeCondition(TDMSession *session, TObjectID treeId);
    // The invoices registered from dateFrom to dateTo (both included) in status 4 or 3.
    static TpdFinAccountList *CreateByWirePeriod(TFWObject *owner, TDateTime dateFrom, TDateTime dateTo)
    {
        return CreateByPeriodStatus(owner, dateFrom, dateTo, TpdFinAccount::Class());
    }

protected:
    TpdFinAccountList() = default;
};

class TpdFinAccountLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAccountLine, TpdFlowLineDatNum)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString FinArticleName READ FinArticleName WRITE SetFinArticleName)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(double PSumUch READ PSumUch WRITE SetPSumUch)
    Q_PROPERTY(double PsumNdsNde READ PsumNdsNde WRITE SetPsumNdsNde)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double PsumNde READ PsumNde WRITE SetPsumNde)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(TObjectID PrimaryDocArticleId READ PrimaryDocArticleId WRITE SetPrimaryDocArticleId)
    Q_PROPERTY(QString JobName READ JobName WRITE SetJobName)
    Q_PROPERTY(TObjectID FinBalanceID READ FinBalanceID WRITE SetFinBalanceID)
    Q_PROPERTY(TObjectID FinRabotyId READ FinRabotyId WRITE SetFinRabotyId)
    Q_PROPERTY(TObjectID FinUslugiId READ FinUslugiId WRITE SetFinUslugiId)
    Q_PROPERTY(double PriceInCur READ PriceInCur WRITE SetPriceInCur)
    Q_PROPERTY(double PriceInNDE READ PriceInNDE WRITE SetPriceInNDE)
    Q_PROPERTY(double SumWithNDSInCur READ SumWithNDSInCur WRITE SetSumWithNDSInCur)
    Q_PROPERTY(TpdBalanceArticle *FinBalance READ FinBalance)
    Q_PROPERTY(TpdRaboty *FinRaboty READ FinRaboty)
    Q_PROPERTY(TpdFinUslugi *FinUslugi READ FinUslugi)

public:
    // The sum fields by the code RecalcOnChange is given when one changes.
    enum SumField
    {
        sfKol = 1,
        sfPriceInCur,
        sfPriceInNDE,
        sfPsum,
        sfPSumUch,
        sfRateNds,
        sfPsumNds,
        sfPsumNdsNde,
        sfSumWithNDSInCur
    };

    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.3$"); }

    TObjectID FinArticleID() const { return m_finArticleID; }
    void SetFinArticleID(TObjectID value) { SetIDValue(m_finArticleID, value); }
    // The article's short name; another text takes the article of that
    // short name, an empty one none.
    QString FinArticleName() const;
    void SetFinArticleName(const QString &value);
    double Kol() const { return m_kol; }
    void SetKol(double value) { SetSum(m_kol, value, sfKol); }
    double PSumUch() const { return m_pSumUch; }
    void SetPSumUch(double value) { SetSum(m_pSumUch, value, sfPSumUch); }
    double PsumNdsNde() const { return m_psumNdsNde; }
    void SetPsumNdsNde(double value) { SetSum(m_psumNdsNde, value, sfPsumNdsNde); }
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value) { SetSum(m_psumNds, value, sfPsumNds); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetSum(m_psum, value, sfPsum); }
    double PsumNde() const { return m_psumNde; }
    void SetPsumNde(double value) { SetFloatValue(m_psumNde, value); }
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double value) { SetSum(m_rateNds, value, sfRateNds); }
    // Not stored: derived from the stored sums when a line is read.
    double PriceInCur() const { return m_priceInCur; }
    void SetPriceInCur(double value) { SetSum(m_priceInCur, value, sfPriceInCur); }
    double PriceInNDE() const { return m_priceInNde; }
    void SetPriceInNDE(double value) { SetSum(m_priceInNde, value, sfPriceInNDE); }
    double SumWithNDSInCur() const { return m_sumWithNds; }
    void SetSumWithNDSInCur(double value) { SetSum(m_sumWithNds, value, sfSumWithNDSInCur); }
    TObjectID PrimaryDocArticleId() const { return m_primaryDocArticleId; }
    void SetPrimaryDocArticleId(TObjectID value) { SetIDValue(m_primaryDocArticleId, value); }
    QString JobName() const { return m_jobName; }
    void SetJobName(const QString &value) { SetStringValue(m_jobName, value); }
    TObjectID FinBalanceID() const { return m_finBalanceID; }
    void SetFinBalanceID(TObjectID value) { SetIDValue(m_finBalanceID, value); }
    TObjectID FinRabotyId() const { return m_finRabotyId; }
    void SetFinRabotyId(TObjectID value) { SetIDValue(m_finRabotyId, value); }
    TObjectID FinUslugiId() const { return m_finUslugiId; }
    void SetFinUslugiId(TObjectID value) { SetIDValue(m_finUslugiId, value); }
    // The referenced records the card's columns show.
    TpdBalanceArticle *FinBalance() { return GetRefObject(m_finBalance, m_finBalanceID); }
    TpdRaboty *FinRaboty() { return GetRefObject(m_finRaboty, m_finRabotyId); }
    TpdFinUslugi *FinUslugi() { return GetRefObject(m_finUslugi, m_finUslugiId); }

    const TPDClass *DocClass() override { return &TpdFinAccount::Class(); }

    // Recomputes the sums that follow the changed field (quantity and price
    // give the sums); on a line being read only the unstored fields.
    virtual void RecalcOnChange(int field);
    // Rounds the sums by the invoice currency (unchanged without an invoice).
    virtual void RoundSums();
    // Assigning is not editing: the sums are taken as they are.
    void AssignProperties(const TPDObject *source, const QMetaObject *typeInfo) override;

protected:
    TpdFinAccountLine() = default;
    // Rounds to kopecks, half up (towards zero below 0).
    static double RoundKop(double value);
    // Whether a recalculation is running: setters it calls recalculate nothing.
    bool m_recalculating = false;

private:
    void SetSum(double &field, double value, int code)
    {
        if (SetFloatValue(field, value))
            RecalcOnChange(code);
    }

    TObjectID m_finArticleID;
    double m_priceInCur = 0;
    double m_priceInNde = 0;
    double m_sumWithNds = 0;
    double m_kol = 0;
    double m_pSumUch = 0;
    double m_psumNdsNde = 0;
    double m_psumNds = 0;
    double m_psum = 0;
    double m_psumNde = 0;
    double m_rateNds = 0;
    TObjectID m_primaryDocArticleId;
    QString m_jobName;
    TObjectID m_finBalanceID;
    TObjectID m_finRabotyId;
    TObjectID m_finUslugiId;
    TpdBalanceArticle *m_finBalance = nullptr;
    TpdRaboty *m_finRaboty = nullptr;
    TpdFinUslugi *m_finUslugi = nullptr;
};

class TpdFinAccountByLine : public TpdFinAccountLine
{
    Q_GADGET
    FW_PD_CLASS(TpdFinAccountByLine, TpdFinAccountLine)

public:
    const TPDClass *DocClass() override { return &TpdFinAccountBy::Class(); }
    // The sum with VAT gives the VAT and the net sum.
    void RecalcOnChange(int field) override;

protected:
    TpdFinAccountByLine() = default;
};

class TpdFinAccountLineList : public TTypedPDList<TpdFinAccountLine, TpdFlowLineDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinAccountLineList, TpdFlowLineDatNumList)

public:
    // The lines of one invoice, of lineClass.
    static TpdFinAccountLineList *CreateByAccount(TFWObject *owner, TObjectID accountId, const TPDClass &lineClass);

protected:
    TpdFinAccountLineList() = default;
};

class IDMFinAccount
{
public:
    virtual ~IDMFinAccount() = default;
    // The invoices registered between the dates in status 4 or 3.
    virtual void SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo) = 0;
    // The condition an invoice journal appends to keep the processes of its node.
    virtual QString TreeCondition(TObjectID treeId) = 0;
};

class IDMFinAccountLine
{
public:
    virtual ~IDMFinAccountLine() = default;
    virtual void SelectByAccount(TObjectID accountId) = 0;
};

class TdmFinAccount : public TdmFlowDocCur3, public IDMFinAccount
{
    Q_GADGET
    FW_DM_CLASS(TdmFinAccount)

public:
    QString GetTableName() override { return QStringLiteral("fin_account"); }
    QString GetIDFieldName() override { return QStringLiteral("acc_id"); }
    QString GetProcessColumn() override { return QStringLiteral("process_in_id"); }
    QString GetDatRegColumn() override { return QStringLiteral("dat_wire"); }
    // An invoice is unique by the number written on the paper invoice.
    QString GetNumRegColumn() override { return QStringLiteral("num_reg"); }
    bool MapsCourse() override { return false; }

    void SelectByPeriodStatus(TDateTime dateFrom, TDateTime dateTo) override;
    QString TreeCondition(TObjectID treeId) override;

protected:
    explicit TdmFinAccount(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
    // Dated (column dat) in the working period, each bound left out when unset.
    void OpenInWorkPeriod(const QString &condition) override;
};

class TdmFinAccountSale : public TdmFinAccount
{
    Q_GADGET
    FW_DM_CLASS(TdmFinAccountSale)

public:
    // The documents made from a proforma are its sales.
    QString GetDocIdColumn() override { return QStringLiteral("fin_proforma_id"); }

protected:
    explicit TdmFinAccountSale(TDMSession *session) : TdmFinAccount(session) {}
    void DeclareColumns() override;
};

class TdmFinAccountLine : public TdmFlowLineDatNum3, public IDMFinAccountLine
{
    Q_GADGET
    FW_DM_CLASS(TdmFinAccountLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_account_line"); }
    QString GetIDFieldName() override { return QStringLiteral("acc_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("acc_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_ACCOUNT"); }
    void SelectByAccount(TObjectID accountId) override;

protected:
    explicit TdmFinAccountLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The classes and their mappers, and the tables of a new database.
void RegisterInvoiceStore();
