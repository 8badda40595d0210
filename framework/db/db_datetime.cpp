/*
 * Converts date-times between a day count with a fraction and whole days with milliseconds,
 * rounding to the nearest millisecond on the way.
 */
#include "db_datetime.h"

#include <cmath>

namespace {
constexpr qint64 MSecsPerDay = 86400000;
}

TDBTimeParts SplitDateTime(TDateTime value, bool withTime)
{
    // Truncates toward zero: -1.25 gives day -1 and 21600000 ms (6:00), and JoinDateTime subtracts
    // the fraction again to get -1.25.
    const double whole = std::trunc(value.value());
    TDBTimeParts parts;
    parts.days = qint64(whole);
    if (!withTime) {
        return parts;
    }
    // Before the base date the fraction still counts forward from midnight.
    qint64 msecs = std::llround(std::fabs(value.value() - whole) * double(MSecsPerDay));
    // A time within half a millisecond of midnight rounds to 86400000, which is no valid time of
    // day, so it becomes 0 of the following day.
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        parts.days += 1;
    }
    parts.msecs = int(msecs);
    return parts;
}

TDateTime JoinDateTime(TDBTimeParts parts)
{
    const double days = double(parts.days);
    const double fraction = parts.msecs / double(MSecsPerDay);
    return TDateTime(days >= 0 ? days + fraction : days - fraction);
}

TDateTime RoundToMSecs(TDateTime value)
{
    return JoinDateTime(SplitDateTime(value));
}

TDateTime TDBDateTimeValue(const QVariant &value)
{
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>()) {
        return value.value<TDateTime>();
    }
    if (type == qMetaTypeId<TDate>()) {
        return value.value<TDate>();
    }
    if (type == qMetaTypeId<TTime>()) {
        return value.value<TTime>();
    }
    switch (type) {
    case QMetaType::QDate:
        return TDateTime::fromDate(value.toDate());
    case QMetaType::QTime:
        return TDateTime::fromTime(value.toTime());
    case QMetaType::QDateTime:
        return TDateTime::fromQDateTime(value.toDateTime());
    default:
        // A variant that does not convert to a number gives 0, the base date.
        return TDateTime(value.toDouble());
    }
}
