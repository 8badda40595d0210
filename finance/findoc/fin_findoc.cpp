/*
 * Gives a register of financial documents its monthly period, its caption and its re-opening rule,
 * and registers the register and document classes. SetPeriod turns a year and month into the two
 * stored dates; Month and Year are derived back from DatBegin, so no separate month or year is
 * kept that could disagree with it.
 */
#include "findoc/fin_findoc.h"

#include "document/flow_pd_export.h"
#include "findoc/fin_findoc_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"

#include <QDate>
#include <QLocale>

// --- TpdFinDocReestr ---

const QStringList &TpdFinDocReestr::MonthNames()
{
    // The order is the calendar's, because Month uses the month number less 1 as the index: March
    // is 3 and reads entry 2.
    static const QStringList names{QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                   QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                   QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                   QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    return names;
}

TDateTime TpdFinDocReestr::MonthFirstDay(int year, int month)
{
    return TDateTime::fromDate(QDate(year, month, 1));
}

TDateTime TpdFinDocReestr::MonthLastDay(int year, int month)
{
    const QDate first(year, month, 1);
    // Counting from the first day handles leap years: in February 2024, 1 February plus 29 - 1
    // days gives the 29th.
    return TDateTime::fromDate(first.addDays(first.daysInMonth() - 1));
}

QString TpdFinDocReestr::Month() const
{
    if (m_datBegin.isEmpty())
        return QString();
    return MonthNames().value(m_datBegin.date().month() - 1);
}

int TpdFinDocReestr::Year() const
{
    return m_datBegin.isEmpty() ? 0 : m_datBegin.date().year();
}

void TpdFinDocReestr::SetPeriod(int year, int month)
{
    // The check precedes both setters, so a refused month or year leaves the old period whole.
    if (month < 1 || month > 12 || !QDate::isValid(year, month, 1))
        throw Exception(QStringLiteral("Неверно задан месяц или год"));
    SetDatBegin(MonthFirstDay(year, month));
    SetDatEnd(MonthLastDay(year, month));
}

bool TpdFinDocReestr::CanReopen()
{
    // This loads the entire export queue, not just entries of this register, so another register's
    // pending export blocks re-opening too.
    TFWPtr<TpdExportList> queue(TPDList::CreateAll<TpdExportList>(GetSession(), &TpdExport::Class()));
    if (queue->GetCount() > 0)
        throw Exception(QStringLiteral("Очередь на экспорт не пуста. Возобновление работы невозможно."));
    return true;
}

QString TpdFinDocReestr::GetDocCaption()
{
    return QStringLiteral("№ ") + QString::number(Num(), 'g', QLocale::FloatingPointShortest) + QStringLiteral(" от ") +
           DateToStr(Dat());
}

void RegisterFinDocuments()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinDocReestr::Class(), TpdFinDocReestr::GetClassCaption());
    RegisterPDClass(TpdFinDoc::Class(), TpdFinDoc::GetClassCaption());
    RegisterFinDocMappers();
    RegisterFinDocSchema();
}
