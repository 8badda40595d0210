#pragma once

// Reconciliation acts: the state of settlements with a counterparty (or a
// group of them) for a period, optionally for one contract. An act keeps
// four kinds of lines - debts of money control, the money-document lines
// that pay them, accounting entries and corrections typed by hand - and one
// turnover row per contract currency: opening balance, debit and credit
// turnover, closing balance. Opening balances are carried from the previous
// act of the counterparty, or counted from the database when the setting
// FIN_ACT_NOT_USE_APPLYED is on.

#include "contracts/fin_contract.h"
#include "document/flow_pd_doc_cur.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

class TpdActSverkiLineList;
class TSQLParams;
class TpdFinActSverkiDocOborotList;

// The act mapper's own statements.
class IdmActSverkiDoc
{
public:
    virtual ~IdmActSverkiDoc() = default;
    // Opens the act of the latest period end before date (see the mapper).
    virtual void SelectLastBefore(TObjectID orgTreeId, TObjectID orgId, TObjectID contractId, TDateTime date) = 0;
    virtual bool NumberExistsInYear(const QString &numText, TDateTime dat, TObjectID contractId, TObjectID orgTreeId,
                                    TObjectID orgId, TObjectID processId, TObjectID id) = 0;
    // Kind 1 debit, any other credit.
    virtual double SumTurnover(int kind, TObjectID currencyId, TObjectID actId) = 0;
};

class IdmActSverkiLine
{
public:
    virtual ~IdmActSverkiLine() = default;
    virtual void SelectMoneyDocLines(TObjectID actId) = 0;
    virtual void SelectManualLines(TObjectID actId) = 0;
    virtual void SelectWireLines(TObjectID actId) = 0;
};

class IdmFinActSverkiDocOborot
{
public:
    virtual ~IdmFinActSverkiDocOborot() = default;
    virtual void SelectByAct(TObjectID actId) = 0;
};

class TpdActSverkiDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdActSverkiDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TpdActSverkiLineList *LinesVyp READ LinesVyp)
    Q_PROPERTY(TpdFinActSverkiDocOborotList *LinesOborot READ LinesOborot)
    Q_PROPERTY(TpdActSverkiLineList *LinesManual READ LinesManual)
    Q_PROPERTY(TpdActSverkiLineList *LinesWire READ LinesWire)
    Q_PROPERTY(TDateTime DatBeg READ DatBeg WRITE SetDatBeg)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgTreeId READ OrgTreeId WRITE SetOrgTreeId)
    Q_PROPERTY(TpdOrgTree *OrgTree READ OrgTree)
    Q_PROPERTY(TObjectID ContractId READ ContractId WRITE SetContractId)
    Q_PROPERTY(TpdContract *Contract READ Contract)
    Q_PROPERTY(TDateTime DatDolgEnd READ DatDolgEnd WRITE SetDatDolgEnd)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TObjectID EmployesID READ EmployesID WRITE SetEmployesID)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdActSverkiDoc *Parent READ ParentAct)
    Q_PROPERTY(QString DocInfo READ DocInfo)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.10$"); }
    static QString GetClassCaption() { return QStringLiteral("Акт сверки"); }
    static QString NotFilledMessage() { return QStringLiteral("Документ не заполнен."); }
    static QString NoCounterpartyMessage() { return QStringLiteral("Контрагент не задан."); }
    // The period question of CheckFilledAndPeriod for the previous act's end.
    static QString PeriodQuestion(TDateTime previousEnd);

    TpdActSverkiLineList *LinesVyp();
    TpdFinActSverkiDocOborotList *LinesOborot();
    TpdActSverkiLineList *LinesManual();
    TpdActSverkiLineList *LinesWire();
    // The account lines (the inherited Lines).
    TpdActSverkiLineList *AccountLines();

    TDateTime DatBeg() const { return m_datBeg; }
    void SetDatBeg(TDateTime value) { SetDateTimeValue(m_datBeg, value); }
    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value);
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID OrgTreeId() const { return ObjectIDDef(m_orgTree, m_orgTreeId); }
    void SetOrgTreeId(TObjectID value);
    TpdOrgTree *OrgTree() { return GetRefObject(m_orgTree, m_orgTreeId); }
    TObjectID ContractId() const { return ObjectIDDef(m_contract, m_contractId); }
    void SetContractId(TObjectID value);
    TpdContract *Contract() { return GetRefObject(m_contract, m_contractId); }
    TDateTime DatDolgEnd() const { return m_datDolgEnd; }
    void SetDatDolgEnd(TDateTime value) { SetDateTimeValue(m_datDolgEnd, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    TObjectID EmployesID() const { return ObjectIDDef(m_employes, m_employesId); }
    void SetEmployesID(TObjectID value);
    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetParentId(TObjectID value);
    TpdActSverkiDoc *ParentAct() { return GetRefObject(m_parent, m_parentId); }
    QString DocInfo();

    void Delete() override;
    QString GetDocInfo() override { return DocInfo(); }
    void SetDat(TDateTime value) override;
    const TPDClass *LineClass() override;
    // Fills the lines from the database and recalculates the turnovers.
    virtual void FillLines(bool recalcBalances);

    // Proposes DatBeg and Num from the previous act (or the contract's
    // start, or KASSIR_DATA) while DatBeg is empty or KASSIR_DATA.
    void SetDefaultPeriod();
    // Raises on an unfilled act; asks about a gap to the previous act and
    // aborts silently unless answered Yes.
    void CheckFilledAndPeriod();
    bool CheckNumExists();
    // Keeps one turnover row per currency of the previous act's non-zero
    // closing balances and of the lines.
    void RecalcOborot(bool recalcBalances);
    double CalcOpeningBalance(TpdFinActSverkiDocOborotList *previousRows, bool notUsePrevious, TObjectID currencyId,
                              TObjectID previousId);
    double GetTurnover(int kind, TObjectID currencyId);
    void TakeBalanceFromParent();
    // The act of the latest DatEnd before date of the organisation (or of
    // any organisation of the group) and of the contract (when not 0), as a
    // new object without identifier when there is none. The caller frees it.
    static TpdActSverkiDoc *CreateLastBefore(TFWObject *owner, TObjectID orgTreeId, TObjectID orgId,
                                             TObjectID contractId, TDateTime date);

    void Load(TObjectID id) override;
    // The line lists and turnover rows are read again on next access.
    void DropActLists();

protected:
    TpdActSverkiDoc() = default;
    // Deletes every line (and the turnover rows when asked) in the database.
    void DeleteLines(bool accountAndManual, bool turnover);
    // The script variables and parameter values every fill passes.
    struct TFillValues
    {
        QVariantList names;
        QVariantList values;
    };
    TFillValues FillScriptValues(bool notUsePrevious);
    TObjectID TaskIdOfProcess();

private:
    template<class L>
    L *ActLineList(L *&list, void (IdmActSverkiLine::*select)(TObjectID));
    void AddAccountLine(TpdMoneyControl *debt);
    void AddPaymentLine(TpdFinMoneyLine2Org *source);

    TDateTime m_datBeg;
    TDateTime m_datEnd;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgTreeId;
    TpdOrgTree *m_orgTree = nullptr;
    TObjectID m_contractId;
    TpdContract *m_contract = nullptr;
    TDateTime m_datDolgEnd;
    QString m_info;
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TObjectID m_parentId;
    TpdActSverkiDoc *m_parent = nullptr;
    TpdActSverkiLineList *m_linesVyp = nullptr;
    TpdActSverkiLineList *m_linesManual = nullptr;
    TpdActSverkiLineList *m_linesWire = nullptr;
    TpdFinActSverkiDocOborotList *m_linesOborot = nullptr;
};

// The new kind of act: three merge scripts insert its account, payment and
// entry lines in the database themselves, stamped with the automatic line
// state of the journal; the program only recalculates the turnovers.
class TpdActSverkiDoc2 : public TpdActSverkiDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdActSverkiDoc2, TpdActSverkiDoc)

public:
    static QString GetClassCaption() { return QStringLiteral("Акт сверки новый"); }

    void FillLines(bool recalcBalances) override;

protected:
    TpdActSverkiDoc2() = default;

private:
    // Runs one merge script: first counting the rows it would insert, then,
    // with that many identifiers reserved, inserting them.
    void RunMergeScript(const TPDClass *table, const QString &name, const TFillValues &script, TSQLParams &params);
};

class TpdActSverkiDocList : public TTypedPDList<TpdActSverkiDoc, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdActSverkiDocList, TpdFlowDocDatNumList)

protected:
    TpdActSverkiDocList() = default;
};

class TpdActSverkiLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdActSverkiLine, TpdFlowLineCur)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID MoneyDocId READ MoneyDocId WRITE SetMoneyDocId)
    Q_PROPERTY(TpdFinMoneyDoc2 *MoneyDoc READ MoneyDoc)
    Q_PROPERTY(TObjectID MoneyControlId READ MoneyControlId WRITE SetMoneyControlId)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(TObjectID MoneyDocContractId READ MoneyDocContractId WRITE SetMoneyDocContractId)
    Q_PROPERTY(TpdFinMoneyLine2Org *MoneyDocContract READ MoneyDocContract)
    Q_PROPERTY(TObjectID WireID READ WireID WRITE SetWireID)
    Q_PROPERTY(double PsumAccount READ PsumAccount WRITE SetPsumAccount)
    Q_PROPERTY(double PsumOplCurrDog READ PsumOplCurrDog WRITE SetPsumOplCurrDog)
    Q_PROPERTY(double PsumOplCurr READ PsumOplCurr WRITE SetPsumOplCurr)
    Q_PROPERTY(TObjectID CurrencyOplId READ CurrencyOplId WRITE SetCurrencyOplId)
    Q_PROPERTY(TpdCurrency *CurrencyOpl READ CurrencyOpl)
    Q_PROPERTY(TObjectID CurrencyDogId READ CurrencyDogId WRITE SetCurrencyDogId)
    Q_PROPERTY(TpdCurrency *CurrencyDog READ CurrencyDog)
    Q_PROPERTY(TDateTime DatLine READ DatLine WRITE SetDatLine)
    Q_PROPERTY(double PsumAccountNds READ PsumAccountNds WRITE SetPsumAccountNds)
    Q_PROPERTY(double PercentAccountNds READ PercentAccountNds WRITE SetPercentAccountNds)
    Q_PROPERTY(QString NumDoc READ NumDoc WRITE SetNumDoc)
    Q_PROPERTY(double CourseOplDog READ CourseOplDog WRITE SetCourseOplDog)
    Q_PROPERTY(double OplDt READ OplDt)
    Q_PROPERTY(double OplKt READ OplKt)
    Q_PROPERTY(double AccountDt READ AccountDt)
    Q_PROPERTY(double AccountKt READ AccountKt)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Линии акта сверки"); }

    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value.left(500)); }
    TObjectID MoneyDocId() const { return m_moneyDocId; }
    void SetMoneyDocId(TObjectID value);
    TpdFinMoneyDoc2 *MoneyDoc();
    TObjectID MoneyControlId() const { return ObjectIDDef(m_moneyControl, m_moneyControlId); }
    void SetMoneyControlId(TObjectID value);
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlId); }
    TObjectID MoneyDocContractId() const { return m_moneyDocContractId; }
    void SetMoneyDocContractId(TObjectID value);
    TpdFinMoneyLine2Org *MoneyDocContract();
    TObjectID WireID() const { return m_wireId; }
    void SetWireID(TObjectID value) { SetIDValue(m_wireId, value); }
    double PsumAccount() const { return m_psumAccount; }
    void SetPsumAccount(double value);
    double PsumOplCurrDog() const { return m_psumOplCurrDog; }
    void SetPsumOplCurrDog(double value) { SetFloatValue(m_psumOplCurrDog, value); }
    double PsumOplCurr() const { return m_psumOplCurr; }
    void SetPsumOplCurr(double value);
    TObjectID CurrencyOplId() const { return ObjectIDDef(m_currencyOpl, m_currencyOplId); }
    void SetCurrencyOplId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_currencyOplId, m_currencyOpl), m_currencyOpl, value);
    }
    TpdCurrency *CurrencyOpl() { return GetRefObject(m_currencyOpl, m_currencyOplId); }
    TObjectID CurrencyDogId() const { return ObjectIDDef(m_currencyDog, m_currencyDogId); }
    void SetCurrencyDogId(TObjectID value);
    TpdCurrency *CurrencyDog() { return GetRefObject(m_currencyDog, m_currencyDogId); }
    TDateTime DatLine() const { return m_datLine; }
    void SetDatLine(TDateTime value);
    double PsumAccountNds() const { return m_psumAccountNds; }
    void SetPsumAccountNds(double value) { SetFloatValue(m_psumAccountNds, value); }
    double PercentAccountNds() const { return m_percentAccountNds; }
    void SetPercentAccountNds(double value);
    QString NumDoc() const { return m_numDoc; }
    void SetNumDoc(const QString &value) { SetStringValue(m_numDoc, value); }
    double CourseOplDog() const { return m_courseOplDog; }
    void SetCourseOplDog(double value) { SetFloatValue(m_courseOplDog, value); }
    double OplDt() const { return m_psumOplCurrDog > 0 ? m_psumOplCurrDog : 0; }
    double OplKt() const { return m_psumOplCurrDog < 0 ? -m_psumOplCurrDog : 0; }
    double AccountDt() const { return m_psumAccount < 0 ? -m_psumAccount : 0; }
    double AccountKt() const { return m_psumAccount > 0 ? m_psumAccount : 0; }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }

    const TPDClass *DocClass() override { return &TpdActSverkiDoc::Class(); }
    TpdActSverkiDoc *Act() { return dynamic_cast<TpdActSverkiDoc *>(Doc()); }

protected:
    TpdActSverkiLine() = default;

private:
    void RecalcNds();
    void RecalcCourse();

    QString m_info;
    TObjectID m_moneyDocId;
    TpdFinMoneyDoc2 *m_moneyDoc = nullptr;
    TObjectID m_moneyControlId;
    TpdMoneyControl *m_moneyControl = nullptr;
    TObjectID m_moneyDocContractId;
    TpdFinMoneyLine2Org *m_moneyDocContract = nullptr;
    TObjectID m_wireId;
    double m_psumAccount = 0;
    double m_psumOplCurrDog = 0;
    double m_psumOplCurr = 0;
    TObjectID m_currencyOplId;
    TpdCurrency *m_currencyOpl = nullptr;
    TObjectID m_currencyDogId;
    TpdCurrency *m_currencyDog = nullptr;
    TDateTime m_datLine;
    double m_psumAccountNds = 0;
    double m_percentAccountNds = 0;
    QString m_numDoc;
    double m_courseOplDog = 0;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
};

class TpdActSverkiLineList : public TTypedPDList<TpdActSverkiLine, TpdFlowLineCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdActSverkiLineList, TpdFlowLineCurList)

public:
    // Lines of one money document in one contract currency become one line
    // (sums added), in the list only; sorted by currency and document.
    void MergeSameMoneyDoc();

protected:
    TpdActSverkiLineList() = default;
};

// A turnover row of an act: one currency's opening balance, turnovers and
// closing balance.
class TpdFinActSverkiDocOborot : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFinActSverkiDocOborot, TPDObject)
    Q_PROPERTY(TObjectID ActSverkiDocId READ ActSverkiDocId WRITE SetActSverkiDocId)
    Q_PROPERTY(TpdActSverkiDoc *ActSverkiDoc READ ActSverkiDoc)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(double BalanceIn READ BalanceIn WRITE SetBalanceIn)
    Q_PROPERTY(double OborotDt READ OborotDt WRITE SetOborotDt)
    Q_PROPERTY(double OborotKt READ OborotKt WRITE SetOborotKt)
    Q_PROPERTY(double BalanceOut READ BalanceOut WRITE SetBalanceOut)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Оборотные линии акта сверки"); }

    TObjectID ActSverkiDocId() const { return ObjectIDDef(m_act, m_actId); }
    void SetActSverkiDocId(TObjectID value) { SetRefIDValue(SyncRefID(m_actId, m_act), m_act, value); }
    TpdActSverkiDoc *ActSverkiDoc() { return GetRefObject(m_act, m_actId); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    double BalanceIn() const { return m_balanceIn; }
    void SetBalanceIn(double value) { SetFloatValue(m_balanceIn, value); }
    double OborotDt() const { return m_oborotDt; }
    void SetOborotDt(double value) { SetFloatValue(m_oborotDt, value); }
    double OborotKt() const { return m_oborotKt; }
    void SetOborotKt(double value) { SetFloatValue(m_oborotKt, value); }
    double BalanceOut() const { return m_balanceOut; }
    void SetBalanceOut(double value) { SetFloatValue(m_balanceOut, value); }

protected:
    TpdFinActSverkiDocOborot() = default;

private:
    TObjectID m_actId;
    TpdActSverkiDoc *m_act = nullptr;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    double m_balanceIn = 0;
    double m_oborotDt = 0;
    double m_oborotKt = 0;
    double m_balanceOut = 0;
};

class TpdFinActSverkiDocOborotList : public TTypedPDList<TpdFinActSverkiDocOborot>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinActSverkiDocOborotList, TPDList)

public:
    TpdFinActSverkiDocOborot *OfCurrency(TObjectID currencyId);

protected:
    TpdFinActSverkiDocOborotList() = default;
};

// The first of count identifiers of rows of the class, IncObjectID apart,
// taken from the program's own allocation for rows a statement inserts
// itself; no object the program saves is given any of them.
TObjectID TakeRowIDs(TDMSession *session, const TPDClass &rowClass, qint64 count);

// The classes, their mappers, the tables and the journal's seed rows.
void RegisterActSverki();
