#pragma once

// Salary: employees earn a share of the incoming money of their articles,
// with a monthly salary pro-rated by the days worked as the floor. A rate
// record per employee, own organisation and article; one accrual document
// per employee, organisation and month whose automatic lines are rebuilt
// from the counting money documents, while manual lines (bonuses,
// deductions) are kept and always added.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_cur.h"
#include "articles/fin_article.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "org/ref_org.h"
#include "rates/ref_currency.h"
#include "staff/ref_employes.h"

class TpdFinProcessIn;

// The period of a date as "MM.YYYY", or "YYYY.MM" when yearFirst.
QString SalaryPeriodText(TDateTime date, bool yearFirst);
// The first and last day of the month a "MM.YYYY" text names; anything else
// raises "Неверно указан период: ..." so nothing is saved.
void ParseSalaryPeriod(const QString &text, TDateTime &first, TDateTime &last);
// The first day of the month of the date, and of the month after it.
TDateTime SalaryMonthStart(TDateTime date);
TDateTime SalaryNextMonth(TDateTime date);

class TpdEmployesSalary : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdEmployesSalary, TPDObject)
    Q_PROPERTY(TObjectID EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(double Percent READ Percent WRITE SetPercent)
    Q_PROPERTY(double MinSalary READ MinSalary WRITE SetMinSalary)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(TpdCurrency *Currency READ Currency)
    Q_PROPERTY(TObjectID FinArticleId READ FinArticleId WRITE SetFinArticleId)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(QString Owner READ Owner WRITE SetOwner)
    Q_PROPERTY(TDateTime ChangeTime READ ChangeTime WRITE SetChangeTime)

public:
    static QString GetClassCaption() { return QStringLiteral("Сотрудники для зарплаты"); }

    TObjectID EmployesId() const { return ObjectIDDef(m_employes, m_employesId); }
    void SetEmployesId(TObjectID value) { SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    double Percent() const { return m_percent; }
    void SetPercent(double value) { SetFloatValue(m_percent, value); }
    double MinSalary() const { return m_minSalary; }
    void SetMinSalary(double value) { SetFloatValue(m_minSalary, value); }
    TObjectID CurrencyId() const { return ObjectIDDef(m_currency, m_currencyId); }
    void SetCurrencyId(TObjectID value) { SetRefIDValue(SyncRefID(m_currencyId, m_currency), m_currency, value); }
    TpdCurrency *Currency() { return GetRefObject(m_currency, m_currencyId); }
    TObjectID FinArticleId() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    QString Owner() const { return m_owner; }
    void SetOwner(const QString &value) { SetStringValue(m_owner, value); }
    TDateTime ChangeTime() const { return m_changeTime; }
    void SetChangeTime(TDateTime value) { SetDateTimeValue(m_changeTime, value); }

    // Raises the rate-conflict error when another record of the employee has
    // another salary or currency, or the same article and organisation.
    void CheckConsistency();

protected:
    TpdEmployesSalary() = default;

private:
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    double m_percent = 0;
    double m_minSalary = 0;
    TObjectID m_currencyId;
    TpdCurrency *m_currency = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    QString m_owner;
    TDateTime m_changeTime;
};

class TpdEmployesSalaryList : public TTypedPDList<TpdEmployesSalary>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdEmployesSalaryList, TPDList)

public:
    // The records of one employee in one own organisation.
    static TpdEmployesSalaryList *CreateByOrgEmployee(TFWObject *owner, TObjectID orgId, TObjectID employesId);

protected:
    TpdEmployesSalaryList() = default;
};

class IDMEmployesSalary
{
public:
    virtual ~IDMEmployesSalary() = default;
    virtual bool ConflictExists(TObjectID orgId, TObjectID articleId, TObjectID currencyId, TObjectID employesId,
                                TObjectID id, double minSalary) = 0;
};

class TdmEmployesSalary : public TSQLObject3, public IDMEmployesSalary
{
    Q_GADGET
    FW_DM_CLASS(TdmEmployesSalary)

public:
    QString GetTableName() override { return QStringLiteral("employes_salary"); }
    QString GetIDFieldName() override { return QStringLiteral("employes_salary_id"); }
    bool ConflictExists(TObjectID orgId, TObjectID articleId, TObjectID currencyId, TObjectID employesId, TObjectID id,
                        double minSalary) override;

protected:
    explicit TdmEmployesSalary(TDMSession *session);
};

class TpdFinSalaryLine;
class TpdFinSalaryLineList;

class TpdFinSalary : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinSalary, TpdFlowDocCur)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID OrgSobstvId READ OrgSobstvId WRITE SetOrgSobstvId)
    Q_PROPERTY(TpdOrg *OrgSobstv READ OrgSobstv)
    Q_PROPERTY(TObjectID EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(double PsumCalc READ PsumCalc WRITE SetPsumCalc)
    Q_PROPERTY(double PsumMin READ PsumMin WRITE SetPsumMin)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(TObjectID MoneyControlID READ MoneyControlID WRITE SetMoneyControlID)
    Q_PROPERTY(TpdMoneyControl *MoneyControl READ MoneyControl)
    Q_PROPERTY(double PSumPercent READ PSumPercent WRITE SetPSumPercent)
    Q_PROPERTY(double Rest READ Rest)
    Q_PROPERTY(double DayAll READ DayAll WRITE SetDayAll)
    Q_PROPERTY(double DayWork READ DayWork WRITE SetDayWork)
    Q_PROPERTY(double PSumOklad READ PSumOklad WRITE SetPSumOklad)
    Q_PROPERTY(QString DocInfo READ DocInfo)
    Q_PROPERTY(TDateTime DatCalc READ DatCalc WRITE SetDatCalc)
    Q_PROPERTY(double PSumFin READ PSumFin WRITE SetPSumFin)

public:
    static QString GetClassCaption() { return QStringLiteral("Начисления з/п"); }

    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID OrgSobstvId() const { return ObjectIDDef(m_orgSobstv, m_orgSobstvId); }
    void SetOrgSobstvId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgSobstvId, m_orgSobstv), m_orgSobstv, value); }
    TpdOrg *OrgSobstv() { return GetRefObject(m_orgSobstv, m_orgSobstvId); }
    TObjectID EmployesId() const { return ObjectIDDef(m_employes, m_employesId); }
    // A new employee on an idle document takes the salary from the rate.
    void SetEmployesId(TObjectID value);
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    double PsumCalc() const { return m_psumCalc; }
    void SetPsumCalc(double value) { SetDocSum(m_psumCalc, value); }
    double PsumMin() const { return m_psumMin; }
    void SetPsumMin(double value) { SetDocSum(m_psumMin, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetDocSum(m_psum, value); }
    TObjectID MoneyControlID() const { return ObjectIDDef(m_moneyControl, m_moneyControlID); }
    void SetMoneyControlID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_moneyControlID, m_moneyControl), m_moneyControl, value);
    }
    TpdMoneyControl *MoneyControl() { return GetRefObject(m_moneyControl, m_moneyControlID); }
    double PSumPercent() const { return m_psumPercent; }
    void SetPSumPercent(double value) { SetFloatValue(m_psumPercent, value); }
    // The unpaid rest of the debt record; 0 without one.
    double Rest();
    double DayAll() const { return m_dayAll; }
    void SetDayAll(double value) { SetFloatValue(m_dayAll, value); }
    double DayWork() const { return m_dayWork; }
    void SetDayWork(double value) { SetFloatValue(m_dayWork, value); }
    double PSumOklad() const { return m_psumOklad; }
    void SetPSumOklad(double value) { SetFloatValue(m_psumOklad, value); }
    // "№ 5 от 01.03.2026" for a stored document, empty for a new one.
    QString DocInfo();
    TDateTime DatCalc() const { return m_datCalc; }
    void SetDatCalc(TDateTime value) { SetDateTimeValue(m_datCalc, value); }
    double PSumFin() const { return m_psumFin; }
    void SetPSumFin(double value) { SetFloatValue(m_psumFin, value); }

    const TPDClass *LineClass() override;
    QList<TpdFinSalaryLine *> SalaryLines();

    // Currency, monthly salary (in the document's currency) and percent
    // from the employee's rate record in the organisation.
    void FillFromRate();
    // Rebuilds the automatic lines from the counting money documents and
    // counts the days worked up to the working date; manual lines stay.
    void Calculate();
    // PsumCalc, PsumMin, Psum (the larger) and PSumFin (plus manual lines).
    void RecalcTotals() override;
    // Raises when another document of the employee and organisation starts
    // on the same day.
    void CheckPeriodUnique();
    // Puts PSumFin on the balance as a debt to the employee; the record's
    // identifier goes into MoneyControlID.
    void PutOnBalance();
    // Refuses a paid document; the debt record goes before the document.
    void Delete() override;

protected:
    TpdFinSalary() = default;
    void InitNew() override;

private:
    TDateTime m_datEnd;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_orgSobstvId;
    TpdOrg *m_orgSobstv = nullptr;
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    double m_psumCalc = 0;
    double m_psumMin = 0;
    double m_psum = 0;
    TObjectID m_moneyControlID;
    TpdMoneyControl *m_moneyControl = nullptr;
    double m_psumPercent = 0;
    double m_dayAll = 0;
    double m_dayWork = 0;
    double m_psumOklad = 0;
    TDateTime m_datCalc;
    double m_psumFin = 0;
};

class TpdFinSalaryList : public TTypedPDList<TpdFinSalary, TpdFlowDocCurList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinSalaryList, TpdFlowDocCurList)

protected:
    TpdFinSalaryList() = default;
};

class IDMFinSalary
{
public:
    virtual ~IDMFinSalary() = default;
    virtual bool PeriodDocExists(TDateTime dat, TObjectID employesId, TObjectID orgId, TObjectID id) = 0;
};

class TdmFinSalary : public TdmFlowDocCur3, public IDMFinSalary
{
    Q_GADGET
    FW_DM_CLASS(TdmFinSalary)

public:
    QString GetTableName() override { return QStringLiteral("fin_salary"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_salary_id"); }
    bool PeriodDocExists(TDateTime dat, TObjectID employesId, TObjectID orgId, TObjectID id) override;

protected:
    explicit TdmFinSalary(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override;
};

class TpdFinSalaryLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdFinSalaryLine, TpdFlowLineCur)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID FlowProcessInId READ FlowProcessInId WRITE SetFlowProcessInId)
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(TObjectID FinArticleId READ FinArticleId WRITE SetFinArticleId)
    Q_PROPERTY(TpdArticle *FinArticle READ FinArticle)
    Q_PROPERTY(TObjectID CurrencyLineId READ CurrencyLineId WRITE SetCurrencyLineId)
    Q_PROPERTY(TpdCurrency *CurrencyLine READ CurrencyLine)
    Q_PROPERTY(double CourseLine READ CourseLine WRITE SetCourseLine)
    Q_PROPERTY(double PsumCurr READ PsumCurr WRITE SetPsumCurr)
    Q_PROPERTY(double Psum READ Psum WRITE SetPsum)
    Q_PROPERTY(TObjectID MoneyDocID READ MoneyDocID WRITE SetMoneyDocID)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    static QString GetClassCaption() { return QStringLiteral("Линии начисления з/п"); }

    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID FlowProcessInId() const { return ObjectIDDef(m_process, m_processId); }
    void SetFlowProcessInId(TObjectID value) { SetRefIDValue(SyncRefID(m_processId, m_process), m_process, value); }
    TpdProcessIn *FlowProcessIn() { return GetRefObject(m_process, m_processId); }
    TObjectID FinArticleId() const { return ObjectIDDef(m_finArticle, m_finArticleId); }
    void SetFinArticleId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_finArticleId, m_finArticle), m_finArticle, value);
    }
    TpdArticle *FinArticle() { return GetRefObject(m_finArticle, m_finArticleId); }
    TObjectID CurrencyLineId() const { return ObjectIDDef(m_currencyLine, m_currencyLineId); }
    void SetCurrencyLineId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_currencyLineId, m_currencyLine), m_currencyLine, value);
    }
    TpdCurrency *CurrencyLine() { return GetRefObject(m_currencyLine, m_currencyLineId); }
    double CourseLine() const { return m_courseLine; }
    void SetCourseLine(double value) { SetFloatValue(m_courseLine, value); }
    double PsumCurr() const { return m_psumCurr; }
    void SetPsumCurr(double value) { SetLineSum(m_psumCurr, value); }
    double Psum() const { return m_psum; }
    void SetPsum(double value) { SetLineSum(m_psum, value); }
    TObjectID MoneyDocID() const { return m_moneyDocID; }
    // A new money document on an idle line brings its rate (0 without one).
    void SetMoneyDocID(TObjectID value);
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }

    // Automatic lines come from a money document's process; manual ones have none.
    bool IsManual() const { return FlowProcessInId().isNull(); }
    const TPDClass *DocClass() override { return &TpdFinSalary::Class(); }

protected:
    TpdFinSalaryLine() = default;

private:
    TDateTime m_dat;
    TObjectID m_processId;
    TpdProcessIn *m_process = nullptr;
    TObjectID m_finArticleId;
    TpdArticle *m_finArticle = nullptr;
    TObjectID m_currencyLineId;
    TpdCurrency *m_currencyLine = nullptr;
    double m_courseLine = 0;
    double m_psumCurr = 0;
    double m_psum = 0;
    TObjectID m_moneyDocID;
    QString m_info;
};

class TdmFinSalaryLine : public TdmFlowLineCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinSalaryLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_salary_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_salary_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("fin_salary_id"); }
    QString GetDocTable() override { return QStringLiteral("FIN_SALARY"); }

protected:
    explicit TdmFinSalaryLine(TDMSession *session) : TdmFlowLineCur3(session) {}
    void DeclareColumns() override;
};

// The payable item of the settlement sheet for one accrual document: the
// salary owed to the employee, paid out of the cash desk of OrgSobstv.
class TpdFinMoneyDocPaySalary : public TpdFinMoneyDocPay
{
    Q_GADGET
    FW_PD_CLASS(TpdFinMoneyDocPaySalary, TpdFinMoneyDocPay)

public:
    // The item wraps (and owns) the salary document.
    static TpdFinMoneyDocPaySalary *CreateFor(TFWObject *owner, TpdFinSalary *salary);
    TpdFinSalary *Salary() const { return m_salary; }

    bool GetModified() const override { return true; }
    void SetModified(bool value) override;
    TObjectID GetID() const override;
    void Save() override {}

    bool GetOnlyMol() override { return true; }
    TObjectID GetFinArticleID() override;
    TPDObject *GetMolSrc() override;
    TPDObject *GetMolTgt() override;
    TObjectID GetMoneyProcessID() override;
    TObjectID GetProcessID() override;
    TPDObject *GetOrgSobstv() override;
    double GetPSumMoneyRest() override { return m_psumMoneyRest; }
    void SetPSumMoneyRest(double value) override { m_psumMoneyRest = value; }
    TDateTime GetDat() override;
    double GetCourse() override;
    TPDObject *GetCurrency() override;
    TPDObject *GetMoneyControl() override;
    TPDObject *GetOrg() override;
    double GetPSumMoneyAll() override;
    void SetPSumMoneyAll(double value) override { m_psumMoneyAll = value; }
    double GetPSumMoneyOpl() override { return m_psumMoneyOpl; }
    void SetPSumMoneyOpl(double value) override { m_psumMoneyOpl = value; }
    double GetPsumSNdsCurr() override;
    void SetPsumSNdsCurr(double value) override;
    // "Выдано деньгами: ..." of a paying money document.
    static QString MoneyDocInfo(TpdFinMoneyDoc2 *doc);
    bool UseMoneyDocIn() override { return true; }
    int GetDirection() override { return 2; }

protected:
    TpdFinMoneyDocPaySalary() = default;

private:
    TpdFinSalary *m_salary = nullptr;
    bool m_forwarding = false;
    TpdEmployes *m_molTgt = nullptr;
    TpdFinProcessIn *m_process = nullptr;
    double m_psumMoneyAll = 0;
    double m_psumMoneyOpl = 0;
    double m_psumMoneyRest = 0;
};

// Creates the accrual of the month starting on monthStart for the rate
// record (nothing when one exists): filled from the rate, calculated, put
// on the balance and closed when its month has ended. True when created.
bool CreateMonthSalaryDoc(TDMSession *session, TpdEmployesSalary *rate, TObjectID process, TDateTime monthStart);
// The monthly generation: recalculates the documents in work (closing those
// whose month has ended), then gives every rate record's employee one
// document per month from the month after his last one up to the working
// month. Raises "Бизнес операция для ЗП не найдена." without a process on
// the journal's task-tree node (its identifier).
void GenerateMonthlySalary(TDMSession *session, TPDList *shown, TObjectID treeId);

// The classes, mappers, named queries' users and procedures of salary.
void RegisterSalary();
