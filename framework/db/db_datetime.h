#pragma once

#include "fw_types.h"

#include <QVariant>

// A date-time as the database keeps it: whole days from 30.12.1899 and the
// time of day in milliseconds. The database holds no finer time, so a value
// that is to be compared with what was stored must be rounded the same way.
struct TDBTimeParts
{
    qint64 days = 0;
    int msecs = 0;
};

// Splits a date-time, rounding the time to the nearest millisecond (a time
// that rounds up to midnight moves to the next day when withTime is set;
// without it only the day is kept).
TDBTimeParts SplitDateTime(TDateTime value, bool withTime = true);
// The inverse: the same arithmetic as TDateTime::fromQDateTime, so a value
// taken from QDateTime survives a trip through the database bit for bit.
TDateTime JoinDateTime(TDBTimeParts parts);

// The value the database will give back for this date-time.
TDateTime RoundToMSecs(TDateTime value);

// A variant holding TDateTime, TDate, TTime, QDate, QDateTime, QTime or a
// number of days, as TDateTime.
TDateTime TDBDateTimeValue(const QVariant &value);
