#pragma once

// The finance balance: one row per posting of a primary-document line under
// a balance setting, with a debit and a credit account and sum and the
// line's analytics. The rows are made outside the client; the client reads
// them for reports and for the organisation balance, and deletes those of a
// primary document when the document is re-opened.
//
// Contracts and primary documents live in units that build on this one:
// their objects are found through the class registry by name, and their
// texts read through their published properties, so that a row shows them
// once those units are loaded and shows empty texts before.

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "books/fin_small_books.h"
#include "operations/fin_type_calc.h"
#include "orgs/fin_analytics.h"
#include "processes/fin_process.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "sql/sql_object.h"
#include "staff/ref_employes.h"

#include <functional>

class TSQLDialect;

// The descriptive texts of a contract row that the balance rows show.
enum class TContractText
{
    ContractInfo,
    EnclosureOnlyInfo,
    GetInfoText,
    GetParentNumberInfo,
    GetParentInfoText,
    ContractName,
    ContractEnclosureName
};
// Gives a text of the contract row of an identifier (never 0).
using TContractTextSource = std::function<QString(TDMSession *session, TObjectID contractId, TContractText text)>;
// The contracts unit hands its texts over when it starts (empty: none).
// Without a source a text is read from the published property of that name
// of the class "TpdContract", when such a class is registered. Answers the
// source it replaces.
TContractTextSource SetContractTextSource(TContractTextSource source);
// The name of a text, as the contract class publishes it.
QString ContractTextName(TContractText text);

class TpdBalance : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBalance, TPDObject)
    Q_PROPERTY(TObjectID PrimaryDocArticleID READ PrimaryDocArticleID WRITE SetPrimaryDocArticleID)
    Q_PROPERTY(TObjectID PrimaryDocDetailID READ PrimaryDocDetailID WRITE SetPrimaryDocDetailID)
    Q_PROPERTY(TObjectID BalanceArticleSrID READ BalanceArticleSrID WRITE SetBalanceArticleSrID)
    Q_PROPERTY(TObjectID BalanceArticleObID READ BalanceArticleObID WRITE SetBalanceArticleObID)
    Q_PROPERTY(TObjectID BalanceSettingID READ BalanceSettingID WRITE SetBalanceSettingID)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TObjectID ContractID READ ContractID WRITE SetContractID)
    Q_PROPERTY(TObjectID EnclosureID READ EnclosureID WRITE SetEnclosureID)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(TObjectID FinAnaliticaId READ FinAnaliticaId WRITE SetFinAnaliticaId)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double Kurs READ Kurs WRITE SetKurs)
    Q_PROPERTY(double PSumSr READ PSumSr WRITE SetPSumSr)
    Q_PROPERTY(double PSumOb READ PSumOb WRITE SetPSumOb)
    Q_PROPERTY(double PSumSrNde READ PSumSrNde WRITE SetPSumSrNde)
    Q_PROPERTY(double PSumObNde READ PSumObNde WRITE SetPSumObNde)
    Q_PROPERTY(QString DocInfo READ DocInfo WRITE SetDocInfo)
    Q_PROPERTY(QString DocProcess READ DocProcess WRITE SetDocProcess)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleSr READ BalanceArticleSr)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleOb READ BalanceArticleOb)
    Q_PROPERTY(TpdBalanceSetting *BalanceSetting READ BalanceSetting)
    Q_PROPERTY(TpdPrimaryDocArticle *PrimaryDocArticle READ PrimaryDocArticle)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(TpdFinAnalitica *FinAnalitica READ FinAnalitica)
    Q_PROPERTY(TpdMol *Mol READ Mol)
    Q_PROPERTY(TpdBalanceArticle *CurrentArticle READ CurrentArticle)
    Q_PROPERTY(double CurrentPsumSr READ CurrentPsumSr)
    Q_PROPERTY(double CurrentPsumOb READ CurrentPsumOb)
    Q_PROPERTY(double CurrentPsumSrNde READ CurrentPsumSrNde)
    Q_PROPERTY(double CurrentPsumObNde READ CurrentPsumObNde)
    Q_PROPERTY(double CurrentPsum READ CurrentPsum)
    Q_PROPERTY(double CurrentPsumNDE READ CurrentPsumNDE)
    Q_PROPERTY(TObjectID BalanceArticleCorID READ BalanceArticleCorID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleCor READ BalanceArticleCor)
    Q_PROPERTY(double Psum READ Psum)
    Q_PROPERTY(double PsumNDE READ PsumNDE)
    Q_PROPERTY(QString TypeBalNameSr READ TypeBalNameSr)
    Q_PROPERTY(QString TypeBalNameOb READ TypeBalNameOb)
    Q_PROPERTY(QString BalanceArticleSrName READ BalanceArticleSrName)
    Q_PROPERTY(QString BalanceArticleObName READ BalanceArticleObName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString BalanceSettingName READ BalanceSettingName)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString PrimaryDocInfo READ PrimaryDocInfo)
    Q_PROPERTY(TObjectID PrimaryDocDetaiFinArticleID READ PrimaryDocDetaiFinArticleID)
    Q_PROPERTY(QString ContractInfo READ ContractInfo)
    Q_PROPERTY(QString EnclosureInfo READ EnclosureInfo)
    Q_PROPERTY(QString ContractInfoReport READ ContractInfoReport)
    Q_PROPERTY(QString EnclosureInfoReport READ EnclosureInfoReport)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Фин баланс"); }

    // --- stored ---
    TObjectID PrimaryDocArticleID() const { return m_primaryDocArticleId; }
    void SetPrimaryDocArticleID(TObjectID value) { SetRefIDValue(m_primaryDocArticleId, m_primaryDocArticle, value); }
    TObjectID PrimaryDocDetailID() const { return m_primaryDocDetailId; }
    void SetPrimaryDocDetailID(TObjectID value) { SetRefIDValue(m_primaryDocDetailId, m_primaryDocDetail, value); }
    TObjectID BalanceArticleSrID() const { return m_srId; }
    void SetBalanceArticleSrID(TObjectID value) { SetRefIDValue(m_srId, m_sr, value); }
    TObjectID BalanceArticleObID() const { return m_obId; }
    void SetBalanceArticleObID(TObjectID value) { SetRefIDValue(m_obId, m_ob, value); }
    TObjectID BalanceSettingID() const { return m_settingId; }
    void SetBalanceSettingID(TObjectID value) { SetRefIDValue(m_settingId, m_setting, value); }
    TObjectID CurrencyID() const { return m_currencyId; }
    void SetCurrencyID(TObjectID value) { SetRefIDValue(m_currencyId, m_currency, value); }
    TObjectID OrgID() const { return m_orgId; }
    void SetOrgID(TObjectID value) { SetRefIDValue(m_orgId, m_org, value); }
    TObjectID ContractID() const { return m_contractId; }
    void SetContractID(TObjectID value) { SetRefIDValue(m_contractId, m_contract, value); }
    TObjectID EnclosureID() const { return m_enclosureId; }
    void SetEnclosureID(TObjectID value) { SetRefIDValue(m_enclosureId, m_enclosure, value); }
    TObjectID FinArticleID() const { return m_finArticleId; }
    void SetFinArticleID(TObjectID value) { SetRefIDValue(m_finArticleId, m_finArticle, value); }
    TObjectID FinAnaliticaId() const { return m_finAnaliticaId; }
    void SetFinAnaliticaId(TObjectID value) { SetRefIDValue(m_finAnaliticaId, m_finAnalitica, value); }
    TObjectID MolID() const { return m_molId; }
    void SetMolID(TObjectID value) { SetRefIDValue(m_molId, m_mol, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    double Kurs() const { return m_kurs; }
    void SetKurs(double value) { SetFloatValue(m_kurs, value); }
    double PSumSr() const { return m_psumSr; }
    void SetPSumSr(double value) { SetFloatValue(m_psumSr, value); }
    double PSumOb() const { return m_psumOb; }
    void SetPSumOb(double value) { SetFloatValue(m_psumOb, value); }
    double PSumSrNde() const { return m_psumSrNde; }
    void SetPSumSrNde(double value) { SetFloatValue(m_psumSrNde, value); }
    double PSumObNde() const { return m_psumObNde; }
    void SetPSumObNde(double value) { SetFloatValue(m_psumObNde, value); }
    QString DocInfo() const { return m_docInfo; }
    void SetDocInfo(const QString &value) { SetStringValue(m_docInfo, value); }
    QString DocProcess() const { return m_docProcess; }
    void SetDocProcess(const QString &value) { SetStringValue(m_docProcess, value); }

    // --- referenced objects, loaded on first use ---
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TpdBalanceArticle *BalanceArticleSr() { return GetRefObject(m_sr, m_srId); }
    TpdBalanceArticle *BalanceArticleOb() { return GetRefObject(m_ob, m_obId); }
    TpdBalanceSetting *BalanceSetting() { return GetRefObject(m_setting, m_settingId); }
    TpdPrimaryDocArticle *PrimaryDocArticle() { return GetRefObject(m_primaryDocArticle, m_primaryDocArticleId); }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    TpdFinAnalitica *FinAnalitica() { return GetRefObject(m_finAnalitica, m_finAnaliticaId); }
    TpdMol *Mol() { return GetRefObject(m_mol, m_molId); }
    // Of the classes "TpdPrimaryDocDetail" and "TpdContract"; null while no
    // such class is registered.
    TPDObject *PrimaryDocDetail();
    TPDObject *Contract();
    TPDObject *Enclosure();

    // --- the current account ---
    // The account the row was read for (0 for none); set by the list.
    TObjectID CurrentArticleID() const { return m_currentId; }
    void SetCurrentArticleID(TObjectID value) { SetRefIDValue(m_currentId, m_current, value); }
    TpdBalanceArticle *CurrentArticle() { return GetRefObject(m_current, m_currentId); }
    double CurrentPsumSr() { return CurrentDebit(m_psumSr); }
    double CurrentPsumOb() { return CurrentCredit(m_psumOb); }
    double CurrentPsumSrNde() { return CurrentDebit(m_psumSrNde); }
    double CurrentPsumObNde() { return CurrentCredit(m_psumObNde); }
    double CurrentPsum() const;
    double CurrentPsumNDE() const;
    TObjectID BalanceArticleCorID() const;
    TpdBalanceArticle *BalanceArticleCor();

    // --- derived ---
    double Psum() { return SignedSum(m_psumSr, m_psumOb); }
    double PsumNDE() { return SignedSum(m_psumSrNde, m_psumObNde); }
    QString TypeBalNameSr();
    QString TypeBalNameOb();
    QString BalanceArticleSrName();
    QString BalanceArticleObName();
    QString CurrencyKod();
    QString OrgName();
    QString BalanceSettingName();
    QString FinArticleShortName();
    QString FlowProcessName();
    QString PrimaryDocInfo();
    TObjectID PrimaryDocDetaiFinArticleID();
    QString ContractInfo();
    QString EnclosureInfo();
    QString ContractInfoReport();
    QString EnclosureInfoReport();

protected:
    TpdBalance() = default;

    // A value of the line's primary document ("Num", "Dat", ...); invalid
    // without one.
    QVariant PrimaryDocValue(const QString &property);
    // A text of the contract row of an identifier; empty for 0.
    QString ContractText(TObjectID contractId, TContractText text);

private:
    TPDObject *ObjectOfClass(const char *className, TPDObject *&ref, TObjectID id);
    double CurrentDebit(double sum);
    double CurrentCredit(double sum);
    double SignedSum(double debit, double credit);

    TObjectID m_primaryDocArticleId;
    TObjectID m_primaryDocDetailId;
    TObjectID m_srId;
    TObjectID m_obId;
    TObjectID m_settingId;
    TObjectID m_currencyId;
    TObjectID m_orgId;
    TObjectID m_contractId;
    TObjectID m_enclosureId;
    TObjectID m_finArticleId;
    TObjectID m_finAnaliticaId;
    TObjectID m_molId;
    TObjectID m_currentId;
    TDateTime m_dat;
    double m_kurs = 0;
    double m_psumSr = 0;
    double m_psumOb = 0;
    double m_psumSrNde = 0;
    double m_psumObNde = 0;
    QString m_docInfo;
    QString m_docProcess;

    TpdPrimaryDocArticle *m_primaryDocArticle = nullptr;
    TPDObject *m_primaryDocDetail = nullptr;
    TpdBalanceArticle *m_sr = nullptr;
    TpdBalanceArticle *m_ob = nullptr;
    TpdBalanceSetting *m_setting = nullptr;
    TpdCurrency *m_currency = nullptr;
    TpdOrg *m_org = nullptr;
    TPDObject *m_contract = nullptr;
    TPDObject *m_enclosure = nullptr;
    TpdArticle *m_finArticle = nullptr;
    TpdFinAnalitica *m_finAnalitica = nullptr;
    TpdMol *m_mol = nullptr;
    TpdBalanceArticle *m_current = nullptr;
};

// A row of the extended balance queries and of the reports that add opening,
// turnover and closing sums. The contract and the financial article are the
// row's own (the document's contract and the line's article in the rows
// with document data).
class TpdBalanceExt : public TpdBalance
{
    Q_GADGET
    FW_PD_CLASS(TpdBalanceExt, TpdBalance)
    Q_PROPERTY(TObjectID BalanceArticleID READ BalanceArticleID WRITE SetBalanceArticleID)
    Q_PROPERTY(TObjectID FlowProcessInID READ FlowProcessInID WRITE SetFlowProcessInID)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(TpdFinProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(int Priznak READ Priznak WRITE SetPriznak)
    Q_PROPERTY(double SumDebetBeg READ SumDebetBeg WRITE SetSumDebetBeg)
    Q_PROPERTY(double SumKreditBeg READ SumKreditBeg WRITE SetSumKreditBeg)
    Q_PROPERTY(double SumDebetOborot READ SumDebetOborot WRITE SetSumDebetOborot)
    Q_PROPERTY(double SumKreditOborot READ SumKreditOborot WRITE SetSumKreditOborot)
    Q_PROPERTY(double SumDebetEnd READ SumDebetEnd WRITE SetSumDebetEnd)
    Q_PROPERTY(double SumKreditEnd READ SumKreditEnd WRITE SetSumKreditEnd)
    Q_PROPERTY(TDateTime DatDoc READ DatDoc)
    Q_PROPERTY(TDateTime DatRegDoc READ DatRegDoc)
    Q_PROPERTY(QString NumDoc READ NumDoc)
    Q_PROPERTY(QString PrimaryDocInfoForReport2 READ PrimaryDocInfoForReport2)
    Q_PROPERTY(QString ContractName READ ContractName)
    Q_PROPERTY(QString EnclosureName READ EnclosureName)
    Q_PROPERTY(QString BalanceArticleName READ BalanceArticleName)
    Q_PROPERTY(QString ProcessInName READ ProcessInName)
    Q_PROPERTY(QString FinArticleName READ FinArticleName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID BalanceArticleID() const { return m_accountId; }
    void SetBalanceArticleID(TObjectID value) { SetRefIDValue(m_accountId, m_account, value); }
    TObjectID FlowProcessInID() const { return m_processId; }
    void SetFlowProcessInID(TObjectID value) { SetRefIDValue(m_processId, m_process, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_account, m_accountId); }
    TpdFinProcessIn *FlowProcessIn() { return GetRefObject(m_process, m_processId); }
    int Priznak() const { return m_priznak; }
    void SetPriznak(int value) { SetIntegerValue(m_priznak, value); }
    double SumDebetBeg() const { return m_debetBeg; }
    void SetSumDebetBeg(double value) { SetFloatValue(m_debetBeg, value); }
    double SumKreditBeg() const { return m_kreditBeg; }
    void SetSumKreditBeg(double value) { SetFloatValue(m_kreditBeg, value); }
    double SumDebetOborot() const { return m_debetOborot; }
    void SetSumDebetOborot(double value) { SetFloatValue(m_debetOborot, value); }
    double SumKreditOborot() const { return m_kreditOborot; }
    void SetSumKreditOborot(double value) { SetFloatValue(m_kreditOborot, value); }
    // The closing sums are computed by reports: setting them leaves the row unmodified.
    double SumDebetEnd() const { return m_debetEnd; }
    void SetSumDebetEnd(double value) { m_debetEnd = value; }
    double SumKreditEnd() const { return m_kreditEnd; }
    void SetSumKreditEnd(double value) { m_kreditEnd = value; }

    TDateTime DatDoc();
    TDateTime DatRegDoc();
    QString NumDoc();
    QString PrimaryDocInfoForReport2();
    QString ContractName() { return ContractText(ContractID(), TContractText::ContractName); }
    QString EnclosureName() { return ContractText(EnclosureID(), TContractText::ContractEnclosureName); }
    QString BalanceArticleName();
    QString ProcessInName();
    QString FinArticleName() { return FinArticleShortName(); }

protected:
    TpdBalanceExt() = default;

private:
    TObjectID m_accountId;
    TObjectID m_processId;
    TpdBalanceArticle *m_account = nullptr;
    TpdFinProcessIn *m_process = nullptr;
    int m_priznak = 0;
    double m_debetBeg = 0;
    double m_kreditBeg = 0;
    double m_debetOborot = 0;
    double m_kreditOborot = 0;
    double m_debetEnd = 0;
    double m_kreditEnd = 0;
};

class TpdBalanceList : public TTypedPDList<TpdBalance>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdBalanceList, TPDList)

public:
    // Firebird refuses an "in" list of more values.
    static constexpr int MaxInListValues = 1500;

    // The rows of the primary-document lines of an identifier list ("1,2" or
    // "(1,2)"; anything but numbers is dropped, none reads line 0). A long
    // list is read in parts of at most MaxInListValues.
    static TpdBalanceList *CreateByDetails(TFWObject *owner, const QString &idList, const TPDClass *pdClass = nullptr);
    // The rows of one account between two dates, with an optional currency,
    // organisation and article lists and an extra condition; every row's
    // current account is that account.
    static TpdBalanceList *CreateForReport(TFWObject *owner, const QString &condition, const QString &finArticleList,
                                           const QString &orgList, TObjectID currencyId, TObjectID accountId,
                                           TDateTime dateTo, TDateTime dateFrom, const TPDClass *pdClass = nullptr);

protected:
    TpdBalanceList() = default;
};

class IDMBalance
{
public:
    virtual ~IDMBalance() = default;
    // Rows of the lines of a list (already made of numbers).
    virtual void SelectByDetails(const QString &idList) = 0;
    virtual void SelectForAccount(const QString &condition, const QString &finArticleList, const QString &orgList,
                                  TObjectID currencyId, TObjectID accountId, TDateTime dateTo, TDateTime dateFrom) = 0;
    virtual void SelectByPrimaryDoc(TObjectID primaryDocId) = 0;
    virtual void SelectBySourceDoc(TObjectID docId) = 0;
    // Either date may be empty (no bound).
    virtual void SelectByPeriod(TDateTime dateFrom, TDateTime dateTo) = 0;
    // Without an account list: the accounts bound to task-tree node 12024.
    virtual void SelectByPeriodAndAccounts(TDateTime dateFrom, TDateTime dateTo, const QString &accountList,
                                           const QString &condition) = 0;
    virtual void SelectWithDocData(const QString &condition, const QString &orgList, const QString &accountList,
                                   TObjectID currencyId, const QString &contractList) = 0;
    virtual void SelectWithDocDataInPeriod(TDateTime dateFrom, TDateTime dateTo, TObjectID currencyId,
                                           const QString &orgList, const QString &accountList) = 0;
    // The credit (debit) sums of an account before a date: the currency's
    // total (0 without a currency) and the national total.
    virtual void CreditTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                                   double &sum, double &sumNde) = 0;
    virtual void DebitTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                                  double &sum, double &sumNde) = 0;
};

// Reads and writes the columns one by one; serves TpdBalance and TpdBalanceExt.
class TSQLBalance : public TSQLObject, public IDMBalance
{
    Q_GADGET
    FW_DM_CLASS(TSQLBalance)

public:
    QString GetTableName() override { return QStringLiteral("fin_balance"); }
    QString GetIDFieldName() override { return QStringLiteral("balance_id"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

    void SelectByDetails(const QString &idList) override;
    void SelectForAccount(const QString &condition, const QString &finArticleList, const QString &orgList,
                          TObjectID currencyId, TObjectID accountId, TDateTime dateTo, TDateTime dateFrom) override;
    void SelectByPrimaryDoc(TObjectID primaryDocId) override;
    void SelectBySourceDoc(TObjectID docId) override;
    void SelectByPeriod(TDateTime dateFrom, TDateTime dateTo) override;
    void SelectByPeriodAndAccounts(TDateTime dateFrom, TDateTime dateTo, const QString &accountList,
                                   const QString &condition) override;
    void SelectWithDocData(const QString &condition, const QString &orgList, const QString &accountList,
                           TObjectID currencyId, const QString &contractList) override;
    void SelectWithDocDataInPeriod(TDateTime dateFrom, TDateTime dateTo, TObjectID currencyId, const QString &orgList,
                                   const QString &accountList) override;
    void CreditTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                           double &sum, double &sumNde) override;
    void DebitTotalBefore(TDateTime date, TObjectID accountId, TObjectID currencyId, const QString &condition,
                          double &sum, double &sumNde) override;

    // The select of the rows with document data up to its first condition:
    // the article joined as a written-out left outer join, or with Oracle's
    // "(+)" condition on an Oracle session.
    static QString DocDataSelect(const TSQLDialect &dialect);

protected:
    explicit TSQLBalance(TDMSession *session) : TSQLObject(session) {}

private:
    void TotalBefore(const QString &column, const QString &accountColumn, TDateTime date, TObjectID accountId,
                     TObjectID currencyId, const QString &condition, double &sum, double &sumNde);
    QString Quoted(TDateTime date);
};

// The classes, the mapper and the table. Safe to call again.
void RegisterBalanceBooks();
