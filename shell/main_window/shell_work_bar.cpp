// The working date, period and department of the status bar and the filter
// period of the "Фильтр" toolbar, as the user changes them.

#include "login/shell_startup.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "main_window/shell_main_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

const QDate ZeroDate(1899, 12, 30);

bool IsSet(const QDate &date)
{
    return date.isValid() && date > ZeroDate;
}

// The date of a bar field: the empty date when it shows none.
TDateTime BarDate(const QDate &date)
{
    return IsSet(date) ? TDateTime::fromDate(date) : TDateTime(EmptyDateValue);
}

// Gives an empty text for an unset date, so a cleared filter field is stored as an empty constant.
QString FilterDateText(const QDate &date)
{
    return IsSet(date) ? DateToStr(TDateTime::fromDate(date)) : QString();
}

} // namespace

// Year "2024" with quarter "2" gives 01.04.2024 to 30.06.2024. A filled quarter wins over the
// month, and with neither the whole year is taken. periodFrom and periodTo are written only when
// the result is true.
bool FilterPeriodOf(const QString &yearText, const QString &quarterText, int month, const QDate &from, const QDate &to,
                    QDate &periodFrom, QDate &periodTo)
{
    bool ok = false;
    int year = yearText.trimmed().toInt(&ok);
    // A text that is not a number and a negative year count as no year, which lets the dates below
    // supply it: first from, then to.
    if (!ok || year < 0)
        year = 0;
    if (year == 0 && IsSet(from))
        year = from.year();
    if (year == 0 && IsSet(to))
        year = to.year();
    if (year == 0)
        return false;

    int first = 1;
    int last = 12;
    if (!quarterText.trimmed().isEmpty()) {
        int quarter = quarterText.trimmed().toInt(&ok);
        // A filled but unusable quarter, such as "IV" or "7", counts as the first.
        if (!ok || quarter < 1 || quarter > 4)
            quarter = 1;
        first = 3 * quarter - 2;
        last = 3 * quarter;
    } else if (month >= 1 && month <= 12) {
        first = month;
        last = month;
    }
    periodFrom = QDate(year, first, 1);
    const QDate lastMonth(year, last, 1);
    // The first day is already counted, hence the minus one: 01.02.2024 plus 28 days is
    // 29.02.2024.
    periodTo = lastMonth.addDays(lastMonth.daysInMonth() - 1);
    return true;
}

// Fields are found by object name and absent ones are skipped, so the bars must be built before.
// Call it once: a second call would connect each handler again.
void TShellStartup::ConnectWorkBars()
{
    auto dateEdit = [this](const char *name) { return m_window->findChild<QDateEdit *>(QLatin1String(name)); };
    auto onDate = [this](QDateEdit *edit, void (TShellStartup::*handler)(const QDate &)) {
        if (edit)
            connect(edit, &QDateEdit::dateChanged, this,
                    [this, handler](const QDate &date) { Guarded([&] { (this->*handler)(date); }); });
    };
    onDate(dateEdit("WorkDate"), &TShellStartup::WorkDateEdited);
    onDate(dateEdit("PeriodFrom"), &TShellStartup::PeriodBeginEdited);
    onDate(dateEdit("PeriodTo"), &TShellStartup::PeriodEndEdited);

    // Both dates share one handler, which reads both fields itself and so needs no argument.
    for (const char *name : {"BarFilterFrom", "BarFilterTo"}) {
        if (QDateEdit *edit = dateEdit(name))
            connect(edit, &QDateEdit::dateChanged, this, [this] { Guarded([this] { FilterDateChanged(); }); });
    }
    if (auto *year = m_window->findChild<QLineEdit *>(QStringLiteral("dxBarFilterYear")))
        // The year counts once typed, not at every digit.
        connect(year, &QLineEdit::editingFinished, this, [this] { Guarded([this] { FilterYearChanged(); }); });
    // currentIndexChanged also fires when code sets the index, which is why the filter handlers
    // check m_filterGuard.
    if (auto *quarter = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterQuarter")))
        connect(quarter, &QComboBox::currentIndexChanged, this,
                [this] { Guarded([this] { FilterQuarterChanged(); }); });
    if (auto *month = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterMonth")))
        connect(month, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { FilterMonthChanged(); }); });
    // textActivated comes only from the user's choice, so filling the list or selecting an entry
    // in code does not store a department.
    if (auto *department = m_window->findChild<QComboBox *>(QStringLiteral("Department")))
        connect(department, &QComboBox::textActivated, this,
                [this](const QString &name) { Guarded([&] { DepartmentChosen(name); }); });
}

void TShellStartup::WorkDateEdited(const QDate &date)
{
    if (!MainSession || !IsSet(date))
        return;
    // Commit is the last step, so an exception in the steps between leaves without it.
    TTransactionGuard transaction(MainSession);
    SetDateWork(TDateTime::fromDate(date));
    FitPeriodToWorkingDate();
    PeriodChanged();
    transaction.Commit();
}

void TShellStartup::PeriodBeginEdited(const QDate &date)
{
    // The end that was not edited is read back from the session; a cleared field goes in as
    // EmptyDateValue.
    if (MainSession)
        PeriodEdited(BarDate(date), GetDateWPeriodEnd());
}

void TShellStartup::PeriodEndEdited(const QDate &date)
{
    if (MainSession)
        PeriodEdited(GetDateWPeriodBegin(), BarDate(date));
}

// Relies on the callers having checked MainSession. Here the period leads and the working date
// follows; WorkDateEdited goes the other way.
void TShellStartup::PeriodEdited(TDateTime begin, TDateTime end)
{
    TTransactionGuard transaction(MainSession);
    SetDateWPeriod(begin, end);
    // The working date moved into the period is kept with it.
    FitWorkingDateToPeriod();
    PeriodChanged();
    transaction.Commit();
}

void TShellStartup::StoreFilterPeriod()
{
    if (!MainSession)
        return;
    auto *from = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterFrom"));
    auto *to = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterTo"));
    // The two ends are stored as a pair in one transaction, so nothing is written when either
    // field is missing.
    if (!from || !to)
        return;
    TTransactionGuard transaction(MainSession);
    SetUserConstStr(QStringLiteral("BAR_FILTER_FROM"), FilterDateText(from->date()));
    SetUserConstStr(QStringLiteral("BAR_FILTER_TO"), FilterDateText(to->date()));
    transaction.Commit();
}

void TShellStartup::FilterYearChanged()
{
    if (m_filterGuard)
        return;
    auto *year = m_window->findChild<QLineEdit *>(QStringLiteral("dxBarFilterYear"));
    auto *quarter = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterQuarter"));
    auto *month = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterMonth"));
    auto *from = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterFrom"));
    auto *to = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterTo"));
    if (!year || !quarter || !month || !from || !to)
        return;
    QDate periodFrom, periodTo;
    // The month list starts with January at index 0, so index + 1 is the month number; no
    // selection (-1) becomes 0, which FilterPeriodOf takes as no month.
    if (!FilterPeriodOf(year->text(), quarter->currentText(), month->currentIndex() + 1, from->date(), to->date(),
                        periodFrom, periodTo))
        return;
    {
        // Without the guard each setDate would run FilterDateChanged, which clears the year,
        // quarter and month the period was just made from.
        const QScopedValueRollback filling(m_filterGuard, true);
        from->setDate(periodFrom);
        to->setDate(periodTo);
    }
    // The guard also kept the date handler from storing, so the finished period is stored here,
    // once.
    StoreFilterPeriod();
}

void TShellStartup::FilterQuarterChanged()
{
    // The cleared states differ: the month list has none selected (-1), while the quarter list
    // goes back to its entry 0.
    FilterPartChosen(QStringLiteral("dxBarFilterQuarter"), QStringLiteral("dxBarFilterMonth"), -1);
}

void TShellStartup::FilterMonthChanged()
{
    FilterPartChosen(QStringLiteral("dxBarFilterMonth"), QStringLiteral("dxBarFilterQuarter"), 0);
}

void TShellStartup::FilterPartChosen(const QString &chosenName, const QString &otherName, int otherCleared)
{
    if (m_filterGuard)
        return;
    auto *chosen = m_window->findChild<QComboBox *>(chosenName);
    auto *other = m_window->findChild<QComboBox *>(otherName);
    // Quarter and month exclude each other, but choosing an empty entry leaves the other one
    // alone.
    if (chosen && other && !chosen->currentText().isEmpty()) {
        const QScopedValueRollback filling(m_filterGuard, true);
        other->setCurrentIndex(otherCleared);
    }
    // Must stay outside the guarded block, as FilterYearChanged returns at once while the guard is
    // set.
    FilterYearChanged();
}

void TShellStartup::FilterDateChanged()
{
    if (m_filterGuard)
        return;
    StoreFilterPeriod();
    auto *from = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterFrom"));
    auto *to = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterTo"));
    // With both dates empty the constants are already cleared, and the year, quarter and month
    // stay.
    if (!(from && IsSet(from->date())) && !(to && IsSet(to->date())))
        return;
    // A date set by hand replaces the year, quarter and month. The guard stops the index changes
    // below from computing a new period over it. A month chosen later takes its year from the
    // dates: with 15.03.2023 as the start, May gives 01.05.2023 to 31.05.2023.
    const QScopedValueRollback filling(m_filterGuard, true);
    if (auto *year = m_window->findChild<QLineEdit *>(QStringLiteral("dxBarFilterYear")))
        year->clear();
    if (auto *quarter = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterQuarter")))
        quarter->setCurrentIndex(0);
    if (auto *month = m_window->findChild<QComboBox *>(QStringLiteral("dxBarFilterMonth")))
        month->setCurrentIndex(-1);
}

void TShellStartup::DepartmentChosen(const QString &name)
{
    if (!m_hooks.FindDepartment)
        return;
    const TObjectID id = m_hooks.FindDepartment(MainSession, name);
    // An unknown name and the department already in use change nothing, so the file is not
    // rewritten.
    if (id.isNull() || id == m_settings.pdr)
        return;
    // The choice is kept in three places that must agree: these settings, the workstation's value
    // for the running program and "Settings.ini" for the next start.
    m_settings.pdr = id;
    SetWorkstationPdrId(id);
    TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Pdr"), IDToStr(id));
    ini.UpdateFile();
}
