#pragma once

#include "fw_types.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Variant values of keys, property paths and list searches are QVariant. These
// helpers give them one set of rules: an invalid QVariant is the empty value,
// numbers (integers, doubles, identifiers, dates, Booleans) compare by value, a
// number and a text compare as numbers when the text is one, and a QVariantList
// is an array of values.
namespace Variant {

bool IsEmpty(const QVariant &v);
bool IsArray(const QVariant &v);
bool IsNumeric(const QVariant &v);
bool IsString(const QVariant &v);
// True for an integer or floating-point value of 0 (not for a text "0").
bool IsNumericZero(const QVariant &v);

// Text of a value: numbers in general format, identifiers with IDToStr, dates
// with DateToStr (with the time when there is one), Booleans as True/False,
// the empty value as an empty text, arrays as their items joined with ";".
QString ToString(const QVariant &v);
// Number of a value; ok is false when it has none (a text that is no number).
double ToFloat(const QVariant &v, bool *ok = nullptr);

// Equality: empty equals empty, an empty text and 0; arrays item by item;
// numbers by value; texts exactly, with case; a text and a number as numbers.
bool Equals(const QVariant &a, const QVariant &b);
// Order for sorting: the empty value first, numbers by value, texts as text.
int Compare(const QVariant &a, const QVariant &b);

// The value converted to a property's type (texts to numbers, numbers to
// identifiers and dates); an invalid QVariant when it cannot be.
QVariant ToType(const QVariant &v, QMetaType type);

// Text values in upper case, other values unchanged.
QVariant UpperCase(const QVariant &v);

inline QVariant ArrayOf(const QVariantList &items)
{
    return QVariant(items);
}

} // namespace Variant
