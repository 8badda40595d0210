#pragma once

// The salary windows: the rate records ("Сотрудники для зарплаты") and the
// accrual journal ("Начисление з/п") whose "Рассчитать" keeps every employee
// supplied with one accrual per month up to the working month.

#include "journal/flow_card_db.h"
#include "journal/flow_journal_db.h"
#include "list/form_base_db_grid.h"

class QLineEdit;
class QPushButton;
class TpdEmployesSalary;
class TpdFinSalary;
class TqrbDBButtonEdit;

class TFormFinEmployesSalary : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinEmployesSalary, TFormBaseDBGrid)

public:
    explicit TFormFinEmployesSalary(QWidget *owner = nullptr);
    static int GetTreeID() { return 12087; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The checks before a record is posted: employee, organisation and
    // currency given ("Строка не заполнена"), then the rate consistency.
    static void CheckBeforePost(TpdEmployesSalary *rate);
    // Picks an own organisation into the current row.
    void PickOwnOrg();
    // The employee's non-working days (book 6062).
    void ShowFreezes();

protected:
    void FormCreate() override;

private:
    TpdEmployesSalary *CurrentRate() const;
    TObjectID m_insertOrg;
};

// The accrual journal's tabs: documents in work or queued for export,
// processed ones ("Обработан") and all.
class TFinSalaryBookmark : public TFlowDocBookmark
{
    BOOKMARK_CLASS(TFinSalaryBookmark)

public:
    TFinSalaryBookmark() = default;
    void FillTabNames(QStringList &names) override;
    // No document belongs to a particular tab.
    int GetTabOfObject(TPDObject *) override { return 0; }
};

class TpdFinMoneyDocPaySalary;
class TFormFrameSalaryLine;

// The settlement sheet that pays an accrual out ("Оплата ЗП"): it edits the
// payable item in the session and answers whether OK was pressed. The
// program installs the cash desk's card when this module starts; without
// one the journal offers no payment.
using TSalaryPaySheet = std::function<bool(TDMSession *session, TpdFinMoneyDocPaySalary *item)>;
void SetSalaryPaySheet(TSalaryPaySheet sheet);

// The pattern report of one accrual ("Отчет по ЗП").
inline constexpr char SalaryReportCode[] = "TFormRepFinSalaryAll";

class TFormFinSalaryNew : public TFormFlowDocCur
{
    Q_OBJECT
    FORM_CLASS(TFormFinSalaryNew, TFormFlowDocCur)

public:
    explicit TFormFinSalaryNew(QWidget *owner = nullptr);
    ~TFormFinSalaryNew() override;
    static int GetTreeID() { return 12088; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCur::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Рассчитать": the monthly generation over the documents shown, a
    // commit when the list commits by itself, then a refresh.
    void CalculateExecute();
    const TBookmarkClass &GetBookmarkFormClass() const override { return TFinSalaryBookmark::Class(); }
    // "Разноска платежей": the current accrual reloaded as its process's
    // class, paid in the settlement sheet, committed after OK (rolled back
    // otherwise) when the list commits by itself, then shown again.
    void PayExecute();
    QAction *PayAction() const { return m_pay; }
    // "Отчет по ЗП": the salary report of the current accrual (nothing without one).
    void ShowReportExecute();
    // The lines of the current document under the grid (null before the first show).
    TFormFrameSalaryLine *LinesAdapter() const { return m_lines.get(); }

protected:
    void FormShow() override;

private:
    QAction *m_pay = nullptr;
    std::unique_ptr<TFormFrameSalaryLine> m_lines;
};

// The accrual card: the employee, organisation and month ("MM.20YY") of the
// accrual, its lines and sums, and "Рассчитать".
class TFormFinSalatyNewDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinSalatyNewDlg, TFormFlowDocCurDlg)

public:
    explicit TFormFinSalatyNewDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinSalary *Salary() const;
    QLineEdit *PeriodEdit() const { return m_period; }
    QPushButton *CalcButton() const { return m_calc; }

    void OpenEditing() override;
    // "Документ не заполнен." without date, organisation, currency or employee.
    bool ValidateInput() override;
    // The dates from the period, the period check, the base's saving, then
    // the debt record of the accrued sum.
    bool ApplyChanges() override;
    // "Рассчитать": the month of the period, validation, the calculation,
    // the lines and head again.
    void CalculateExecute();
    // Dat and DatEnd from the period text; a text that names no month raises.
    void ApplyPeriod();
    // An own organisation into OrgId (the organisation) or OrgSobstvId ("Касса").
    void PickOwnOrg(bool cashDesk);

protected:
    void FormShow() override;

private:
    TqrbDBButtonEdit *AddBookRow(const QString &name, const QString &caption, const QString &shown,
                                 const QString &idField, int bookNum);
    QLineEdit *m_period = nullptr;
    QPushButton *m_calc = nullptr;
};

void RegisterSalaryForms();
