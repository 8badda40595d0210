/*
 * Compares and converts QVariant values by their kind rather than their exact stored type. Small
 * tests sort a value into empty, text, number, date or list; ToFloat and ToString bring it to a
 * common form, and Equals, Compare and ToType build on them. Two identifiers are compared as such,
 * without the detour through floating point that could lose digits.
 */
#include "fw_variant.h"

#include <cmath>

namespace Variant {

namespace {

int TypeId(const QVariant &v)
{
    return v.metaType().id();
}

bool IsIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatType(int id)
{
    return id == QMetaType::Double || id == QMetaType::Float;
}

bool IsDateTimeType(int id)
{
    return id == qMetaTypeId<TDateTime>() || id == qMetaTypeId<TDate>() || id == qMetaTypeId<TTime>();
}

double DateTimeValue(const QVariant &v)
{
    const int id = TypeId(v);
    // The three date classes are separate metatypes, and QVariant does not convert between them by
    // inheritance, so the value is read by its exact type.
    if (id == qMetaTypeId<TDate>())
        return v.value<TDate>().value();
    if (id == qMetaTypeId<TTime>())
        return v.value<TTime>().value();
    return v.value<TDateTime>().value();
}

// Accepts either decimal separator but no grouping: "12,5" gives 12.5, while "1,234.5" turns into
// "1.234.5" and fails, as does an empty text.
bool TextToFloat(const QString &text, double &value)
{
    QString s = text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = s.toDouble(&ok);
    return ok;
}

// A whole value below 1e15 prints as an integer, so 3.0 gives "3" and negative zero gives "0". For
// the rest 15 digits hide binary noise: 0.1 + 0.2 gives "0.3".
QString FloatToText(double value)
{
    // Up to 15 significant digits, no exponent for ordinary magnitudes.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'g', 15);
    return text;
}

} // namespace

// Both values as numbers; false when either has none.
static bool BothNumbers(const QVariant &a, const QVariant &b, double &x, double &y)
{
    bool okA = false;
    bool okB = false;
    x = ToFloat(a, &okA);
    y = ToFloat(b, &okB);
    return okA && okB;
}

bool IsEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool IsArray(const QVariant &v)
{
    return TypeId(v) == QMetaType::QVariantList;
}

bool IsNumeric(const QVariant &v)
{
    const int id = TypeId(v);
    return IsIntegerType(id) || IsFloatType(id) || id == QMetaType::Bool || id == qMetaTypeId<TObjectID>()
        || IsDateTimeType(id);
}

bool IsString(const QVariant &v)
{
    const int id = TypeId(v);
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// Identifiers, dates and booleans give false here even when their value is zero.
bool IsNumericZero(const QVariant &v)
{
    const int id = TypeId(v);
    if (IsIntegerType(id) || IsFloatType(id))
        return v.toDouble() == 0.0;
    return false;
}

QString ToString(const QVariant &v)
{
    if (IsEmpty(v))
        return QString();
    const int id = TypeId(v);
    if (id == QMetaType::QString)
        return v.toString();
    if (id == qMetaTypeId<TObjectID>())
        return IDToStr(v.value<TObjectID>());
    if (IsDateTimeType(id)) {
        const TDateTime dt(DateTimeValue(v));
        // A whole number of days has no time part: 2.0 gives "01.01.1900" and 2.5 gives
        // "01.01.1900 12:00:00". Zero is the empty date and gives an empty text.
        if (dt.value() == std::trunc(dt.value()))
            return DateToStr(dt);
        return DateTimeToStr(dt);
    }
    if (id == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (IsIntegerType(id))
        return QString::number(v.toLongLong());
    if (IsFloatType(id))
        return FloatToText(v.toDouble());
    if (IsArray(v)) {
        QStringList parts;
        for (const QVariant &item : v.toList())
            parts << ToString(item);
        return parts.join(QLatin1Char(';'));
    }
    return v.toString();
}

// An empty value counts as 0 and sets ok to true, whereas unreadable text or a list returns 0 with
// ok false; callers that must tell these apart need ok. True is -1, so it equals the number -1 and
// not 1.
double ToFloat(const QVariant &v, bool *ok)
{
    double value = 0.0;
    bool good = true;
    const int id = TypeId(v);
    if (IsEmpty(v))
        value = 0.0;
    else if (id == qMetaTypeId<TObjectID>())
        value = v.value<TObjectID>().toDouble();
    else if (IsDateTimeType(id))
        value = DateTimeValue(v);
    else if (id == QMetaType::Bool)
        value = v.toBool() ? -1.0 : 0.0;
    else if (IsIntegerType(id) || IsFloatType(id))
        value = v.toDouble();
    else if (IsString(v))
        good = TextToFloat(v.toString(), value);
    else
        good = false;
    if (ok)
        *ok = good;
    return good ? value : 0.0;
}

bool Equals(const QVariant &a, const QVariant &b)
{
    const bool emptyA = IsEmpty(a);
    const bool emptyB = IsEmpty(b);
    // An empty value equals an empty text and any numeric kind of value zero, such as 0, False or
    // the empty date. It does not equal a list, even one without items.
    if (emptyA || emptyB) {
        if (emptyA && emptyB)
            return true;
        const QVariant &other = emptyA ? b : a;
        if (IsString(other))
            return other.toString().isEmpty();
        if (IsNumeric(other))
            return ToFloat(other) == 0.0;
        return false;
    }
    if (IsArray(a) || IsArray(b)) {
        if (!(IsArray(a) && IsArray(b)))
            return false;
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        // Items follow the same rules as single values, so a list holding a null equals a list
        // holding 0.
        for (int i = 0; i < la.size(); ++i) {
            if (!Equals(la.at(i), lb.at(i)))
                return false;
        }
        return true;
    }
    const int idA = TypeId(a);
    const int idB = TypeId(b);
    if (idA == qMetaTypeId<TObjectID>() && idB == idA)
        return a.value<TObjectID>() == b.value<TObjectID>();
    // Two texts are compared exactly, before the numeric branch: "5" and "5,0" differ, though the
    // number 5 equals both.
    if (IsString(a) && IsString(b))
        return a.toString() == b.toString();
    double x = 0;
    double y = 0;
    // One numeric side is enough to compare as numbers; if the other side cannot be read as one,
    // the values are unequal.
    if (IsNumeric(a) || IsNumeric(b))
        return BothNumbers(a, b, x, y) && x == y;
    return ToString(a) == ToString(b);
}

int Compare(const QVariant &a, const QVariant &b)
{
    const bool emptyA = IsEmpty(a);
    const bool emptyB = IsEmpty(b);
    // Empty values sort before all others, zero included: null against 0 gives -1 here, while
    // Equals takes the two as equal.
    if (emptyA || emptyB)
        return emptyA == emptyB ? 0 : (emptyA ? -1 : 1);
    if (TypeId(a) == qMetaTypeId<TObjectID>() && TypeId(b) == TypeId(a)) {
        const auto x = a.value<TObjectID>();
        const auto y = b.value<TObjectID>();
        return x < y ? -1 : (x == y ? 0 : 1);
    }
    double x = 0;
    double y = 0;
    // When one side has no number, as with 5 against "abc", both are ordered by their texts in the
    // user's locale.
    if ((IsNumeric(a) || IsNumeric(b)) && BothNumbers(a, b, x, y))
        return x < y ? -1 : (x == y ? 0 : 1);
    const int c = QString::localeAwareCompare(ToString(a), ToString(b));
    return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

QVariant ToType(const QVariant &v, QMetaType type)
{
    const int id = type.id();
    if (TypeId(v) == id)
        return v;
    if (id == QMetaType::QString)
        return ToString(v);
    if (id == qMetaTypeId<TObjectID>()) {
        // Text goes through StrToID and integers through fromInt, so large identifiers are not
        // rounded by a double on the way.
        if (IsString(v))
            return QVariant::fromValue(StrToID(v.toString()));
        if (IsIntegerType(TypeId(v)))
            return QVariant::fromValue(TObjectID::fromInt(v.toLongLong()));
        bool ok = false;
        const double value = ToFloat(v, &ok);
        if (!ok)
            return QVariant();
        // Rounds to four decimals: 12.34567 becomes raw 123457, which is 12.3457. An empty value
        // arrives as 0 and gives the null identifier.
        return QVariant::fromValue(TObjectID::fromRaw(std::llround(value * TObjectID::Scale)));
    }
    // The source is taken as a number of days, so the text "2,5" converts, while "01.01.1900" is
    // no number and gives an invalid variant.
    if (IsDateTimeType(id)) {
        bool ok = false;
        const double value = ToFloat(v, &ok);
        if (!ok)
            return QVariant();
        if (id == qMetaTypeId<TDate>())
            return QVariant::fromValue(TDate(value));
        if (id == qMetaTypeId<TTime>())
            return QVariant::fromValue(TTime(value));
        return QVariant::fromValue(TDateTime(value));
    }
    if (id == QMetaType::Bool) {
        // Blank text means false. Other words fall through to the number test: "2" gives true and
        // "yes" an invalid variant.
        if (IsString(v)) {
            const QString s = v.toString().trimmed();
            if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                return true;
            if (s.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0 || s.isEmpty())
                return false;
        }
        bool ok = false;
        const double value = ToFloat(v, &ok);
        return ok ? QVariant(value != 0.0) : QVariant();
    }
    if (IsIntegerType(id) || IsFloatType(id)) {
        bool ok = false;
        const double value = ToFloat(v, &ok);
        if (!ok)
            return QVariant();
        QVariant result(value);
        // Integer targets round to the nearest whole number, halves away from zero: 2.5 gives 3
        // and -2.5 gives -3. The convert call then sets the exact type asked for.
        if (IsIntegerType(id))
            result = QVariant(qint64(std::llround(value)));
        result.convert(type);
        return result;
    }
    // Remaining types rely on Qt's own conversion; a failed one gives an invalid variant instead
    // of a default value.
    QVariant result = v;
    return result.convert(type) ? result : QVariant();
}

QVariant UpperCase(const QVariant &v)
{
    // A byte array or single character comes back as a QString; values that are not text pass
    // through unchanged.
    return IsString(v) ? QVariant(v.toString().toUpper()) : v;
}

} // namespace Variant
