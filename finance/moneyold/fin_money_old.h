#pragma once

// Money documents of the first kind: bank statements, cash orders and
// salary payments kept as one header (table fin_money_doc) with contract
// lines (fin_money_doc_contract). Each line says which organisation and
// contract an amount came from or went to, under which article and in which
// currency. The kinds differ in the line class, the posting date, the money
// rest before the document and the debt control of their lines.
//
// What follows from a change (rates, VAT, cleared references) runs only on
// an idle object: loading, copying, saving and assigning only store values.

#include "document/flow_pd_doc.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "bank/ref_bank_acc.h"
#include "contracts/fin_contract.h"
#include "money/fin_money_control.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "turnover/fin_money_oborot.h"

class TpdFinMoneyDoc;
class TpdFinMoneyDocContractList;

// The rate kind money documents read (the bank's rate).
inline constexpr int MoneyRateKind = 2;

// A contract line of a first-kind money document.
class TpdFinMoneyDocContract : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDocContract, TPDObject)
    Q_PROPERTY(TObjectID MoneyDocId READ MoneyDocId WRITE SetMoneyDocId)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TObjectID FinArticleId READ FinArticleId WRITE SetFinArticleId)
    Q_PROPERTY(TObjectID CurrencyID READ CurrencyID WRITE SetCurrencyID)
    Q_PROPERTY(TObjectID MoneyOborotID READ MoneyOborotID WRITE SetMoneyOborotID)
    Q_PROPERTY(double PsumIn READ PsumIn WRITE SetPsumIn)
    Q_PROPERTY(double PsumOut READ PsumOut WRITE SetPsumOut)
    Q_PROPERTY(double PSumCur READ PSumCur WRITE SetPSumCur)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(double RateNDS READ RateNDS WRITE SetRateNDS)
    Q_PROPERTY(double PSumNDS READ PSumNDS WRITE SetPSumNDS)
    Q_PROPERTY(double PsumMoneyControlIn READ PsumMoneyControlIn WRITE SetPsumMoneyControlIn)
    Q_PROPERTY(QString ContractName READ ContractName WRITE SetContractName)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName)
    Q_PROPERTY(TObjectID DocOrgID READ DocOrgID)
    Q_PROPERTY(QString MoneyDocInfo READ MoneyDocInfo)
    Q_PROPERTY(double PSumInOut READ PSumInOut)
    Q_PROPERTY(double PSumCurReport READ PSumCurReport)
    Q_PROPERTY(double PSumInCurRep READ PSumInCurRep)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии банковской выписки"); }

    TObjectID MoneyDocId() const { return m_moneyDocId; }
    void SetMoneyDocId(TObjectID value) { SetIDValue(m_moneyDocId, value); }
    TObjectID OrgID() const { return ObjectIDDef(m_org, m_orgId); }
    // On an idle line another organisation clears the contract.
    void SetOrgID(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    // On an idle line the contract's article, and the currency of the line's
    // debt record (when it keeps one) or of the contract.
    void SetContractId(TObjectID value);
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    TObjectID FinArticleId() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    TObjectID CurrencyID() const { return ObjectIDDef(m_currency, m_currencyId); }
    // On an idle line the cross rate against the document's currency.
    void SetCurrencyID(TObjectID value);
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID MoneyOborotID() const { return m_moneyOborotId; }
    void SetMoneyOborotID(TObjectID value) { SetIDValue(m_moneyOborotId, value); }
    double PsumIn() const { return m_psumIn; }
    void SetPsumIn(double value) { SetAmount(m_psumIn, value); }
    double PsumOut() const { return m_psumOut; }
    void SetPsumOut(double value) { SetAmount(m_psumOut, value); }
    double PSumCur() const { return m_psumCur; }
    void SetPSumCur(double value);
    double Course() const { return m_course; }
    // Compared to six digits; on an idle line the line-currency amount follows.
    void SetCourse(double value);
    TDateTime Dat() const { return m_dat; }
    // On an idle line the cross rate on the new date.
    void SetDat(TDateTime value);
    double RateNDS() const { return m_rateNds; }
    void SetRateNDS(double value);
    double PSumNDS() const { return m_psumNds; }
    void SetPSumNDS(double value) { SetFloatValue(m_psumNds, value); }
    double PsumMoneyControlIn() const { return m_psumMoneyControlIn; }
    void SetPsumMoneyControlIn(double value) { SetFloatValue(m_psumMoneyControlIn, value); }

    QString ContractName();
    // Only an empty text is taken: it clears the contract.
    void SetContractName(const QString &value);
    QString OrgName();
    QString CurrencyKod();
    QString FinArticleShortName();
    TObjectID DocOrgID();
    QString MoneyDocInfo();
    double PSumInOut() const { return m_psumIn + m_psumOut; }
    double PSumCurReport();
    double PSumInCurRep();

    // --- the line's operations, in their slot order ---
    // The owning document: the document whose line list holds the line, else
    // the stored document of MoneyDocId (null without one).
    virtual TpdFinMoneyDoc *GetMoneyDoc();
    virtual TObjectID GetMoneyControlIDValue();
    virtual TpdMoneyControl *GetMoneyControlValue();
    virtual void FillMoneyControlID(TObjectID id);
    virtual bool HasMoneyControl() { return false; }

    // Whether the line may be edited or deleted: always without a debt
    // record; never when the record's contract is paid by kind 1; otherwise
    // only while the record continues no other.
    bool CanChangeLine();
    // The document's organisation and posting date through the change
    // rules, then the line is written.
    void Save() override;

protected:
    TpdFinMoneyDocContract() = default;
    // The owning document: the one whose line list holds the line, else the
    // stored document of MoneyDocId loaded as docClass (null without one).
    TpdFinMoneyDoc *MoneyDocAs(const TPDClass &docClass);
    void StoreContractId(TObjectID value) { SetRefIDValue(SyncRefID(m_contractId, m_contract), m_contract, value); }
    // Rounds in the line currency (unchanged without one).
    double RoundLine(double value);

private:
    void SetAmount(double &field, double value);
    // The cross rate of the line currency against the document's on the date.
    double CrossRateOn(TDateTime date);
    void UpdateVatFromCur();

    TObjectID m_moneyDocId;
    TpdFinMoneyDoc *m_loadedDoc = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_moneyOborotId;
    double m_psumIn = 0;
    double m_psumOut = 0;
    double m_psumCur = 0;
    double m_course = 0;
    TDateTime m_dat;
    double m_rateNds = 0;
    double m_psumNds = 0;
    double m_psumMoneyControlIn = 0;
};

class TpdFinMoneyDocContractList : public TTypedPDList<TpdFinMoneyDocContract>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyDocContractList, TPDList)

public:
    // The lines of the documents of an organisation that are not in status 1,
    // of the contract and its appendices (contract 0: any), posted between
    // the dates (only when from is positive), not yet in a reconciliation act.
    // The items are of itemClass (none: plain lines).
    static TpdFinMoneyDocContractList *CreateForAct(TFWObject *owner, TDateTime dateTo, TDateTime dateFrom,
                                                    TObjectID contractId, TObjectID orgId,
                                                    const TPDClass *itemClass = nullptr);
    // The lines whose document lies in the working period, with the caller's
    // condition over the line (alias a) and its document (alias b).
    static TpdFinMoneyDocContractList *CreateByFilter(TFWObject *owner, const QString &condition,
                                                      const TPDClass *itemClass = nullptr);
    // The line that wrote the turnover record (none or one).
    static TpdFinMoneyDocContractList *CreateByOborot(TFWObject *owner, TObjectID oborotId);
    // The other payments of a debt record, newest first.
    static TpdFinMoneyDocContractList *CreateOfMoneyControl(TFWObject *owner, TObjectID lineId,
                                                            TObjectID moneyControlId);

protected:
    TpdFinMoneyDocContractList() = default;
};

// The line totals.
double SumContractLinesPSumCur(TpdFinMoneyDocContractList *lines);
double SumContractLinesPsumIn(TpdFinMoneyDocContractList *lines);
double SumContractLinesPSumNDS(TpdFinMoneyDocContractList *lines);
double SumContractLinesPsumOut(TpdFinMoneyDocContractList *lines);
// False when the user's working period starts after the date or ends before
// it; an unset bound is open.
bool IsDateInWorkPeriod(TDateTime date);

class TpdFinMoneyDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDoc, TpdFlowDoc)
    Q_PROPERTY(double Num READ Num WRITE SetNum)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TDateTime DatWire READ DatWire WRITE SetDatWire)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgAfterId READ OrgAfterId WRITE SetOrgAfterId)
    Q_PROPERTY(TpdOrg *OrgAfter READ OrgAfter)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID BankAccOrgId READ BankAccOrgId WRITE SetBankAccOrgId)
    Q_PROPERTY(TpdOrgBankAcc *BankAccOrgP READ BankAccOrgP)
    Q_PROPERTY(QString BankAccOrg READ BankAccOrg WRITE SetBankAccOrg)
    Q_PROPERTY(double BankKodOrg READ BankKodOrg WRITE SetBankKodOrg)
    Q_PROPERTY(TObjectID PdrSrcId READ PdrSrcId WRITE SetPdrSrcId)
    Q_PROPERTY(TObjectID MolSrcId READ MolSrcId WRITE SetMolSrcId)
    Q_PROPERTY(double MolSrcStatus READ MolSrcStatus WRITE SetMolSrcStatus)
    Q_PROPERTY(TObjectID PdrTgtId READ PdrTgtId WRITE SetPdrTgtId)
    Q_PROPERTY(TObjectID MolTgtId READ MolTgtId WRITE SetMolTgtId)
    Q_PROPERTY(double MolTgtStatus READ MolTgtStatus WRITE SetMolTgtStatus)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(double Course READ Course WRITE SetCourse)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(double RateNds READ RateNds WRITE SetRateNds)
    Q_PROPERTY(double PsumNds READ PsumNds WRITE SetPsumNds)
    Q_PROPERTY(QString Rem READ Rem WRITE SetRem)
    Q_PROPERTY(QString FioPass READ FioPass WRITE SetFioPass)
    Q_PROPERTY(QString Passport READ Passport WRITE SetPassport)
    Q_PROPERTY(TObjectID DocRemID READ DocRemID WRITE SetDocRemID)
    Q_PROPERTY(TObjectID FinArticleID READ FinArticleID WRITE SetFinArticleID)
    Q_PROPERTY(QString FinArticleShortName READ FinArticleShortName WRITE SetFinArticleShortName)
    Q_PROPERTY(double LeaveDB READ LeaveDB)
    Q_PROPERTY(double PSumNDE READ PSumNDE)
    Q_PROPERTY(double PSumNDSNDE READ PSumNDSNDE)
    Q_PROPERTY(double KursBase READ KursBase)
    Q_PROPERTY(double PSumBase READ PSumBase)
    Q_PROPERTY(double PSumDocMinusPSumLinesIn READ PSumDocMinusPSumLinesIn)
    Q_PROPERTY(double PSumDocMinusPSumLinesOut READ PSumDocMinusPSumLinesOut)
    Q_PROPERTY(QString SrcTgt READ SrcTgt)
    Q_PROPERTY(QString StatusMolTgtText READ StatusMolTgtText WRITE SetStatusMolTgtText)
    Q_PROPERTY(QString OrgName READ OrgName WRITE SetOrgName)
    Q_PROPERTY(QString OrgAfterName READ OrgAfterName)
    Q_PROPERTY(QString CurrencyKod READ CurrencyKod WRITE SetCurrencyKod)
    Q_PROPERTY(QString PdrSrcName READ PdrSrcName WRITE SetPdrSrcName)
    Q_PROPERTY(QString PdrTgtName READ PdrTgtName WRITE SetPdrTgtName)
    Q_PROPERTY(QString MolSrcName READ MolSrcName WRITE SetMolSrcName)
    Q_PROPERTY(QString MolTgtName READ MolTgtName WRITE SetMolTgtName)
    Q_PROPERTY(QString BankAccDB READ BankAccDB WRITE SetBankAccDB)
    Q_PROPERTY(QString BankKod READ BankKod)
    Q_PROPERTY(QString BankName READ BankName)
    Q_PROPERTY(QString AccName READ AccName)
    Q_PROPERTY(QString AccCurrency READ AccCurrency)
    Q_PROPERTY(QString AccNameOrg READ AccNameOrg)
    Q_PROPERTY(QString BankNameOrg READ BankNameOrg)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Банковская выписка"); }

    // The texts of MolTgtStatus by index.
    static const QStringList &StatusMolNames();

    double Num() const { return m_num; }
    void SetNum(double value) { SetFloatValue(m_num, value); }
    TDateTime Dat() const { return m_dat; }
    // Negative dates are stored as 0; then UpdateWireDate (also on loading).
    void SetDat(TDateTime value);
    TDateTime DatWire() const { return m_datWire; }
    // Negative dates are stored as 0; on an idle document the rate on the date.
    void SetDatWire(TDateTime value);
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    // On an idle document every line's contract and the counterparty's
    // account fields are cleared.
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID OrgAfterId() const { return ObjectIDDef(m_orgAfter, m_orgAfterId); }
    void SetOrgAfterId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgAfterId, m_orgAfter), m_orgAfter, value); }
    TpdOrg *OrgAfter() { return GetRefObject(m_orgAfter, m_orgAfterId); }
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    // On an idle document the account's currency.
    void SetBankAccId(TObjectID value);
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    TObjectID BankAccOrgId() const { return ObjectIDDef(m_bankAccOrgP, m_bankAccOrgId); }
    // On an idle document the account's number and its bank's code.
    void SetBankAccOrgId(TObjectID value);
    TpdOrgBankAcc *BankAccOrgP() { return GetRefObject(m_bankAccOrgP, m_bankAccOrgId); }
    QString BankAccOrg() const { return m_bankAccOrg; }
    // On an idle document the account of that number sets the organisation
    // and the account; an empty text clears the account.
    void SetBankAccOrg(const QString &value);
    double BankKodOrg() const { return m_bankKodOrg; }
    void SetBankKodOrg(double value) { SetFloatValue(m_bankKodOrg, value); }
    TObjectID PdrSrcId() const { return ObjectIDDef(m_pdrSrc, m_pdrSrcId); }
    void SetPdrSrcId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrSrcId, m_pdrSrc), m_pdrSrc, value); }
    TpdPdr *PdrSrc() { return GetRefObject(m_pdrSrc, m_pdrSrcId); }
    TObjectID MolSrcId() const { return ObjectIDDef(m_molSrc, m_molSrcId); }
    void SetMolSrcId(TObjectID value) { SetRefIDValue(SyncRefID(m_molSrcId, m_molSrc), m_molSrc, value); }
    TpdEmployes *MolSrc() { return GetRefObject(m_molSrc, m_molSrcId); }
    double MolSrcStatus() const { return m_molSrcStatus; }
    void SetMolSrcStatus(double value) { SetFloatValue(m_molSrcStatus, value); }
    TObjectID PdrTgtId() const { return ObjectIDDef(m_pdrTgt, m_pdrTgtId); }
    void SetPdrTgtId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrTgtId, m_pdrTgt), m_pdrTgt, value); }
    TpdPdr *PdrTgt() { return GetRefObject(m_pdrTgt, m_pdrTgtId); }
    TObjectID MolTgtId() const { return ObjectIDDef(m_molTgt, m_molTgtId); }
    void SetMolTgtId(TObjectID value) { SetRefIDValue(SyncRefID(m_molTgtId, m_molTgt), m_molTgt, value); }
    TpdEmployes *MolTgt() { return GetRefObject(m_molTgt, m_molTgtId); }
    double MolTgtStatus() const { return m_molTgtStatus; }
    void SetMolTgtStatus(double value) { SetFloatValue(m_molTgtStatus, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    // The rate of the currency on DatWire, read on first use after creation
    // and kept until it is set.
    double Course();
    void SetCourse(double value);
    double Psum() const { return m_psum; }
    void SetPsum(double value);
    double RateNds() const { return m_rateNds; }
    void SetRateNds(double value);
    double PsumNds() const { return m_psumNds; }
    void SetPsumNds(double value) { SetFloatValue(m_psumNds, value); }
    QString Rem() const { return m_rem; }
    void SetRem(const QString &value) { SetStringValue(m_rem, value); }
    QString FioPass() const { return m_fioPass; }
    void SetFioPass(const QString &value) { SetStringValue(m_fioPass, value); }
    QString Passport() const { return m_passport; }
    void SetPassport(const QString &value) { SetStringValue(m_passport, value); }
    TObjectID DocRemID() const { return m_docRemId; }
    void SetDocRemID(TObjectID value) { SetIDValue(m_docRemId, value); }

    // The first line's article (0 without lines); setting it sets every line's.
    TObjectID FinArticleID();
    void SetFinArticleID(TObjectID value);
    QString FinArticleShortName();
    void SetFinArticleShortName(const QString &value);
    double LeaveDB() { return GetLeaveDB(); }
    double PSumNDE() { return Course() * m_psum; }
    double PSumNDSNDE() { return Course() * m_psumNds; }
    double KursBase();
    double PSumBase() { return KursBase() * m_psum; }
    double PSumDocMinusPSumLinesIn();
    double PSumDocMinusPSumLinesOut();
    QString SrcTgt() { return GetSrcTgt(); }
    QString StatusMolTgtText() const;
    void SetStatusMolTgtText(const QString &value);
    QString OrgName();
    void SetOrgName(const QString &value);
    QString OrgAfterName();
    QString CurrencyKod();
    void SetCurrencyKod(const QString &value);
    QString PdrSrcName();
    void SetPdrSrcName(const QString &value);
    QString PdrTgtName();
    void SetPdrTgtName(const QString &value);
    QString MolSrcName();
    void SetMolSrcName(const QString &value);
    QString MolTgtName();
    void SetMolTgtName(const QString &value);
    QString BankAccDB();
    // The own account of that number becomes BankAccId.
    void SetBankAccDB(const QString &value);
    QString BankKod();
    QString BankName();
    QString AccName();
    QString AccCurrency();
    QString AccNameOrg();
    QString BankNameOrg();

    // The lines, loaded on first use; appended lines get the document's
    // identifier, article and currency.
    TpdFinMoneyDocContractList *MoneyDocContractList();
    // The document's turnover records, loaded on first use.
    TpdFinMoneyOborotList *MoneyOborotList();

    // --- the document's operations, in their slot order ---
    virtual void InitContractLine(TFWObject *sender, TPDObject *line, int kind);
    virtual QString GetSrcTgt() { return QString(); }
    virtual void UpdateWireDate() {}
    virtual double GetLeaveDB() { return 0; }
    virtual void EmptyHook() {}
    virtual void SetCurrencyId(TObjectID value);
    virtual void RemoveEmptyLines();
    virtual const TPDClass &GetContractLineClass() { return TpdFinMoneyDocContract::Class(); }
    // No other first-kind document has the number (any process, any year).
    virtual bool IsNumberUnique();
    virtual void WriteMoneyOborot() {}

    // Psum from the lines' incoming total, else their outgoing total.
    static void SetPsumFromContractLines(TpdFinMoneyDoc *document);

    // The contracts' paid totals move by the lines before the engine's close
    // and re-open.
    bool Close() override;
    void Open() override;
    void CopyFrom(TPDObject *source) override;
    // The lines and the turnover records go first.
    void Delete() override;
    void Clear() override;
    QString GetDocCaption() override;
    double GetNumberValue() override { return m_num; }

protected:
    TpdFinMoneyDoc() = default;

    // Rounds in the document currency (unchanged without one).
    double RoundDoc(double value);
    // The rate of the document currency on the date (kind 2; 1 for the national).
    double RateOn(TDateTime date);
    void StoreBankAccOrg(const QString &value) { SetStringValue(m_bankAccOrg, value); }
    // Raises the refusal when a line may not be deleted.
    void CheckLinesDeletable();
    // Drops the cached lines and turnover records.
    void DropCachedLists();

private:
    // Moves each contract's paid total by the lines: +1 closing, -1 re-opening.
    void MoveContractSums(int sign);
    void UpdateVat();

    double m_num = 0;
    TDateTime m_dat;
    TDateTime m_datWire;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgAfterId;
    TpdOrg *m_orgAfter = nullptr;
    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TObjectID m_bankAccOrgId;
    TpdOrgBankAcc *m_bankAccOrgP = nullptr;
    QString m_bankAccOrg;
    double m_bankKodOrg = 0;
    TObjectID m_pdrSrcId;
    TpdPdr *m_pdrSrc = nullptr;
    TObjectID m_molSrcId;
    TpdEmployes *m_molSrc = nullptr;
    double m_molSrcStatus = 0;
    TObjectID m_pdrTgtId;
    TpdPdr *m_pdrTgt = nullptr;
    TObjectID m_molTgtId;
    TpdEmployes *m_molTgt = nullptr;
    double m_molTgtStatus = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    double m_course = 0;
    bool m_courseKnown = false;
    double m_psum = 0;
    double m_rateNds = 0;
    double m_psumNds = 0;
    QString m_rem;
    QString m_fioPass;
    QString m_passport;
    TObjectID m_docRemId;
    TpdFinMoneyDocContractList *m_lines = nullptr;
    TpdFinMoneyOborotList *m_oborots = nullptr;
};

class TpdFinMoneyDocList : public TTypedPDList<TpdFinMoneyDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinMoneyDocList, TPDList)

public:
    // The documents of a task-tree node in the working period; the condition
    // goes over the document (alias d).
    static TpdFinMoneyDocList *CreateOfTreeNode(TFWObject *owner, const TPDClass &itemClass, const QString &condition,
                                                int treeNum);
    // Posted between the dates, both included, in status 4 or 3.
    static TpdFinMoneyDocList *CreateFiltered(TFWObject *owner, TDateTime dateTo, TDateTime dateFrom);
    // The money documents made from a document.
    static TpdFinMoneyDocList *CreateOfDoc(TFWObject *owner, const TPDClass &itemClass, TObjectID docId);

protected:
    TpdFinMoneyDocList() = default;
};

// --- kinds ---

class TpdFinBankContract : public TpdFinMoneyDocContract
{
    Q_GADGET
    FW_PD_CLASS(TpdFinBankContract, TpdFinMoneyDocContract)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия банка"); }

protected:
    TpdFinBankContract() = default;
};

// Lines that keep a debt record.
class TpdBankSrcContract : public TpdFinBankContract
{
    Q_GADGET
    FW_PD_CLASS(TpdBankSrcContract, TpdFinBankContract)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(double SumSrc READ SumSrc)
    Q_PROPERTY(TpdFinMoneyDoc *MoneyDoc READ GetMoneyDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии банковской выписки"); }

    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    // The record's rest times the line's rate, rounded in the line currency.
    double SumSrc();

    TObjectID GetMoneyControlIDValue() override { return MoneyControlId(); }
    TpdMoneyControl *GetMoneyControlValue() override;
    void FillMoneyControlID(TObjectID id) override { SetMoneyControlId(id); }
    bool HasMoneyControl() override { return true; }
    // On an idle line a record sets the contract and the rest when bound.
    virtual void SetMoneyControlId(TObjectID value);
    // A debt record for a line without one ("Не введено суммы" without amounts).
    virtual void CreateMoneyControl();
    virtual bool ReservedTrue() { return true; }

protected:
    TpdBankSrcContract() = default;

private:
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

class TpdBankDKContract : public TpdBankSrcContract
{
    Q_GADGET
    FW_PD_CLASS(TpdBankDKContract, TpdBankSrcContract)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии банковской выписки"); }

    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    void SetBalanceArticleKod(const QString &value);

protected:
    TpdBankDKContract() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
};

class TpdKassaDKContract : public TpdFinMoneyDocContract
{
    Q_GADGET
    FW_PD_CLASS(TpdKassaDKContract, TpdFinMoneyDocContract)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия кассовых операций"); }

    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    void SetBalanceArticleKod(const QString &value);
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlId, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }

    TObjectID GetMoneyControlIDValue() override { return MoneyControlId(); }
    TpdMoneyControl *GetMoneyControlValue() override;
    void FillMoneyControlID(TObjectID id) override { SetMoneyControlId(id); }
    bool HasMoneyControl() override { return true; }

protected:
    TpdKassaDKContract() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
};

class TpdKassaInOutOrgContract : public TpdFinMoneyDocContract
{
    Q_GADGET
    FW_PD_CLASS(TpdKassaInOutOrgContract, TpdFinMoneyDocContract)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия по кассе пост. выб. орг."); }

protected:
    TpdKassaInOutOrgContract() = default;
};

// A bank statement: the bank account's rest; one turnover record per line.
class TpdBank : public TpdFinMoneyDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBank, TpdFinMoneyDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Банк"); }

    double GetLeaveDB() override;
    const TPDClass &GetContractLineClass() override { return TpdFinBankContract::Class(); }
    void WriteMoneyOborot() override;

protected:
    TpdBank() = default;
};

// A statement of money leaving: its lines keep debt records, made on close.
class TpdBankSrc : public TpdBank
{
    Q_GADGET
    FW_PD_CLASS(TpdBankSrc, TpdBank)

public:
    static QString GetRevision() { return QString(); }
    static QString GetClassCaption()
    {
        return QStringLiteral("PD-класс по банковской выписке выбытия денежных средств");
    }

    const TPDClass &GetContractLineClass() override { return TpdBankSrcContract::Class(); }
    bool Close() override;
    void Delete() override;
    void Load(TObjectID id) override;

protected:
    TpdBankSrc() = default;
};

class TpdBankDK : public TpdBankSrc
{
    Q_GADGET
    FW_PD_CLASS(TpdBankDK, TpdBankSrc)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)

public:
    static QString GetRevision() { return QString(); }

    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    // Looked up among the accounts of the own bank account.
    void SetBalanceArticleKod(const QString &value);
    const TPDClass &GetContractLineClass() override { return TpdBankDKContract::Class(); }

protected:
    TpdBankDK() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
};

// Salary payments: the posting date follows the document date.
class TpdFinKassa : public TpdFinMoneyDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdFinKassa, TpdFinMoneyDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Зарплата"); }
    void UpdateWireDate() override { SetDatWire(Dat()); }

protected:
    TpdFinKassa() = default;
};

class TpdFinKassaList : public TTypedPDList<TpdFinKassa>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinKassaList, TPDList)

public:
    // The salary payments of a task-tree node posted in the working period;
    // the condition goes over the document (alias d, unless "0=0").
    static TpdFinKassaList *CreateKassaListByNum(TFWObject *owner, const QString &condition, int treeNum);

protected:
    TpdFinKassaList() = default;
};

// Cash orders: the cash rest of the source person.
class TpdKassa : public TpdFinKassa
{
    Q_GADGET
    FW_PD_CLASS(TpdKassa, TpdFinKassa)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Касса пост. выб. мол."); }
    double GetLeaveDB() override;

protected:
    TpdKassa() = default;
};

class TpdKassaDK : public TpdKassa
{
    Q_GADGET
    FW_PD_CLASS(TpdKassaDK, TpdKassa)
    Q_PROPERTY(TObjectID BalanceArticleId READ BalanceArticleId WRITE SetBalanceArticleId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticle READ BalanceArticle)
    Q_PROPERTY(QString BalanceArticleKod READ BalanceArticleKod WRITE SetBalanceArticleKod)
    Q_PROPERTY(TObjectID BalanceArticleMolId READ BalanceArticleMolId WRITE SetBalanceArticleMolId)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleMol READ BalanceArticleMol)
    Q_PROPERTY(QString BalanceArticleMolKod READ BalanceArticleMolKod WRITE SetBalanceArticleMolKod)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Касса пост. выб. мол. (дебет/кредит)"); }

    TObjectID BalanceArticleId() const { return ObjectIDDef(m_balance, m_balanceId); }
    void SetBalanceArticleId(TObjectID value) { SetRefIDValue(SyncRefID(m_balanceId, m_balance), m_balance, value); }
    TpdBalanceArticle *BalanceArticle() { return GetRefObject(m_balance, m_balanceId); }
    QString BalanceArticleKod();
    void SetBalanceArticleKod(const QString &value);
    TObjectID BalanceArticleMolId() const { return ObjectIDDef(m_balanceMol, m_balanceMolId); }
    void SetBalanceArticleMolId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_balanceMolId, m_balanceMol), m_balanceMol, value);
    }
    TpdBalanceArticle *BalanceArticleMol() { return GetRefObject(m_balanceMol, m_balanceMolId); }
    QString BalanceArticleMolKod();
    void SetBalanceArticleMolKod(const QString &value);

    // Whenever assigned: the only account bound to a cash service becomes
    // BalanceArticleId.
    void SetCurrencyId(TObjectID value) override;
    const TPDClass &GetContractLineClass() override { return TpdKassaDKContract::Class(); }
    void Delete() override;

protected:
    TpdKassaDK() = default;

private:
    TObjectID m_balanceId;
    TpdBalanceArticle *m_balance = nullptr;
    TObjectID m_balanceMolId;
    TpdBalanceArticle *m_balanceMol = nullptr;
};

// A cash order with the texts of its printed form.
class TpdKassaDKOrder : public TpdKassaDK
{
    Q_GADGET
    FW_PD_CLASS(TpdKassaDKOrder, TpdKassaDK)
    Q_PROPERTY(QString Osnovanie READ Osnovanie)
    Q_PROPERTY(QString CurrencyWholeName READ CurrencyWholeName)
    Q_PROPERTY(QString PSumPropis READ PSumPropis)
    Q_PROPERTY(QString PSumWithNDSPropis READ PSumWithNDSPropis)
    Q_PROPERTY(QString MonthPropis READ MonthPropis)
    Q_PROPERTY(TpdBalanceArticle *BalanceArticleCorrespondent READ BalanceArticleCorrespondent)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Касса пост. выб. мол. (дебет/кредит) для отчета"); }

    QString Osnovanie();
    QString CurrencyWholeName();
    QString PSumPropis();
    QString PSumWithNDSPropis();
    QString MonthPropis() const;
    // The first line's balance account; null without lines.
    TpdBalanceArticle *BalanceArticleCorrespondent();

protected:
    TpdKassaDKOrder() = default;
};

class TpdKassaInOutOrg : public TpdFinMoneyDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdKassaInOutOrg, TpdFinMoneyDoc)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Касса пост. выб. орг."); }
    QString GetSrcTgt() override { return OrgName(); }
    void UpdateWireDate() override { SetDatWire(Dat()); }
    double GetLeaveDB() override;
    const TPDClass &GetContractLineClass() override { return TpdKassaInOutOrgContract::Class(); }

protected:
    TpdKassaInOutOrg() = default;
};

// A balance account by its code into id: an empty code gives 0; false (id
// untouched) when no account has the code.
bool FindBalanceArticleByKod(TFWObject *owner, const QString &kod, TObjectID &id);
// The only balance account bound to a cash service (the currency does not
// restrict the list); 0 when there is none or more than one.
TObjectID SingleCashServiceAccount(TFWObject *owner, TObjectID currencyId);

// The classes and mappers of first-kind money documents; safe to call again.
void RegisterOldMoneyDocuments();
