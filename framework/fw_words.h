#pragma once

#include "fw_types.h"

#include <QString>

// The system's rounding: half away from zero, with the tenfold remainder first
// brought to four decimals so that 2.675 (stored as 2.67499...) rounds to 2.68.
// Negative digit counts round to tens, hundreds, ...
long double fwRoundTo(long double value, int digits);

// Words for 0 .. 999 at a scale: 1 units, 2 thousands, 3 millions, 4 milliards,
// 5 trillions; each word ends with a blank.
QString TriadToWords(int number, int scale, bool english);

// Words for the whole number held in amount (scaled by 10 000 like an
// identifier); empty below 1.
QString IntegerToWords(bool english, TObjectID amount);

// An amount in words with the unit and hundredth word forms for 1, 2-4 and 5+.
QString PSumToText(double psum, int roundTo, const QString &inword1, const QString &inword3,
                   const QString &inword5, const QString &inword1_100, const QString &inword3_100,
                   const QString &inword5_100, bool bracket, bool usd, const QString &delimiter,
                   bool showZero = false);

// Russian month name: genitive when genitiveCase, nominative otherwise; empty
// for a number outside 1 .. 12.
QString GetMonth(int month, bool genitiveCase);

// Word form of a number by its last digit and last two digits: 1 for 1 (not
// 11), 2 for 2-4 (not 12-14), 3 otherwise.
int WordForm(qint64 number);
