#include "fw_types.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

QString IDToStr(TObjectID id)
{
    const qint64 raw = id.raw();
    // Work on the magnitude as unsigned so that the smallest value is safe.
    const quint64 magnitude = raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
    const quint64 whole = magnitude / TObjectID::Scale;
    const quint64 fraction = magnitude % TObjectID::Scale;
    QString text = raw < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    if (fraction != 0) {
        QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text;
}

TObjectID StrToID(const QString &text)
{
    const QString s = text.trimmed();
    // Plain decimals are read exactly, so that large identifiers keep every digit.
    static const QRegularExpression plain(QStringLiteral("^([+-]?)(\\d+)(?:[.,](\\d*))?$"));
    const auto m = plain.match(s);
    if (m.hasMatch()) {
        const QString wholeText = m.captured(2);
        QString fractionText = m.captured(3);
        bool ok = false;
        const qint64 whole = wholeText.toLongLong(&ok);
        if (!ok)
            return TObjectID();
        const bool roundUp = fractionText.size() > 4 && fractionText.at(4) >= QLatin1Char('5');
        fractionText = fractionText.left(4).leftJustified(4, QLatin1Char('0'));
        qint64 raw = 0;
        if (qMulOverflow(whole, TObjectID::Scale, &raw) ||
            qAddOverflow(raw, fractionText.toLongLong() + (roundUp ? 1 : 0), &raw))
            return TObjectID();
        if (m.captured(1) == QLatin1String("-"))
            raw = -raw;
        return TObjectID::fromRaw(raw);
    }
    // Other number forms (an exponent) go through floating point.
    bool ok = false;
    QString normalized = s;
    normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = normalized.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) >= 9.2e14)
        return TObjectID();
    return TObjectID::fromRaw(qint64(std::llround(value * TObjectID::Scale)));
}

namespace {
const QDate &baseDate()
{
    static const QDate base(1899, 12, 30);
    return base;
}
constexpr double MSecsPerDay = 86400000.0;
} // namespace

TDateTime TDateTime::fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return TDateTime();
    const double days = double(baseDate().daysTo(dt.date()));
    const double fraction = dt.time().msecsSinceStartOfDay() / MSecsPerDay;
    // Before the base date the fraction still counts forward from midnight.
    return TDateTime(days >= 0 ? days + fraction : days - fraction);
}

TDateTime TDateTime::fromDate(const QDate &date)
{
    return date.isValid() ? TDateTime(double(baseDate().daysTo(date))) : TDateTime();
}

TDateTime TDateTime::fromTime(const QTime &time)
{
    return time.isValid() ? TDateTime(time.msecsSinceStartOfDay() / MSecsPerDay) : TDateTime();
}

QDate TDateTime::date() const
{
    // Far beyond any calendar (or not a number): no date rather than a
    // conversion the platform does not define.
    if (!(std::fabs(m_days) < 1e15))
        return QDate();
    return baseDate().addDays(qint64(std::trunc(m_days)));
}

QTime TDateTime::time() const
{
    const double fraction = std::fabs(m_days - std::trunc(m_days));
    qint64 msecs = std::llround(fraction * MSecsPerDay);
    if (msecs >= qint64(MSecsPerDay))
        msecs = qint64(MSecsPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

QDateTime TDateTime::toQDateTime() const
{
    return QDateTime(date(), time());
}

TDateTime TDateTime::Now()
{
    // The zone's offset changes only at a whole second, and reading it asks
    // the system for the zone file: it is read once a second, so that stamping
    // many objects does not pay for it on each. The sum is the one
    // fromQDateTime makes of the same local time.
    constexpr qint64 MSecsPerDayInt = 86400000;
    constexpr qint64 EpochDays = 25569; // 1970-01-01 counted from the base date
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local qint64 offsetMSecs = 0;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = utc / 1000;
    if (second != offsetSecond || utc < 0) {
        offsetMSecs = qint64(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
        offsetSecond = second;
    }
    const qint64 local = utc + offsetMSecs;
    if (local < 0)
        return fromQDateTime(QDateTime::currentDateTime());
    const qint64 day = local / MSecsPerDayInt;
    return TDateTime(double(EpochDays + day) + double(local - day * MSecsPerDayInt) / MSecsPerDay);
}

TDate TDate::Today()
{
    return TDate(fromDate(QDate::currentDate()));
}

QString DateToStr(TDateTime value)
{
    return value.isEmpty() ? QString() : value.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QString DateTimeToStr(TDateTime value)
{
    return value.isEmpty() ? QString() : value.toQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

int IndexOfText(const QString &text, const QStringList &list)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString GetRevisionNumber(const QString &revisionText)
{
    QString result = revisionText;
    result.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    result.remove(QLatin1Char('$'));
    return result;
}
