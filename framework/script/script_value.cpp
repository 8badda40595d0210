/*
 * Implements the script engine's variant value and the text conversions it relies on. A value
 * carries a kind tag plus a payload, and the conversion methods switch on that tag, passing text
 * to the parsers and floats and dates to the formatters. Dates are doubles counting days, with the
 * time of day in the fraction. Arrays sit behind a shared pointer and are copied just before a
 * write. The formatters read one shared settings object at call time, so changing it alters later
 * output. Failed conversions throw, while the text parsers report failure by returning false.
 */
#include "script_value.h"
#include "script_ast.h"

#include "fw_errors.h"
#include "script_object.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>

// Returns a reference to one static object built on the first call, so a write through it is seen
// by the formatters here on their next call.
TScriptFormatSettings &ScriptFormatSettings()
{
    static TScriptFormatSettings settings;
    return settings;
}

TScriptValue TScriptValue::MakeNull()
{
    TScriptValue v;
    v.m_kind = Null;
    return v;
}

TScriptValue TScriptValue::MakeDate(double days)
{
    TScriptValue v(days);
    v.m_kind = Date;
    return v;
}

TScriptValue TScriptValue::MakeArray(int low, int high)
{
    return MakeArray(low, high, TScriptValue());
}

TScriptValue TScriptValue::MakeArray(int low, int high, const TScriptValue &fill)
{
    TScriptValue v;
    v.m_kind = Array;
    v.m_array = std::make_shared<TScriptArray>();
    v.m_array->low = low;
    // Both bounds are inclusive: low 1 and high 3 give 3 items. A high bound of low - 1 or less
    // gives an empty array, because the count is clamped at zero before the cast to the unsigned
    // size_t.
    v.m_array->items.assign(size_t(std::max(0, high - low + 1)), fill);
    return v;
}

TScriptValue TScriptValue::MakeArray(const std::vector<TScriptValue> &items, int low)
{
    TScriptValue v;
    v.m_kind = Array;
    v.m_array = std::make_shared<TScriptArray>();
    v.m_array->low = low;
    v.m_array->items = items;
    return v;
}

TScriptValue TScriptValue::MakeObject(std::shared_ptr<TScriptObject> object)
{
    // An empty pointer becomes Null, so a value built here with kind Object has a target. toString
    // and toVariant depend on that, as they call m_object without checking it.
    if (!object)
        return MakeNull();
    TScriptValue v;
    v.m_kind = Object;
    v.m_object = std::move(object);
    return v;
}

QString ScriptFloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3 rather than
    // 0.30000000000000004.
    QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // 1e+20 -> 1E20, 1.5e-07 -> 1.5E-7
        QString mantissa = text.left(e);
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        if (exponent.startsWith(QLatin1Char('+')) || negative)
            exponent.remove(0, 1);
        // Stops at one remaining character, so an exponent made up of zeros would still keep a
        // digit.
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = mantissa + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    // Done last, since the code above works on the dot form that QString::number produces whatever
    // the locale.
    text.replace(QLatin1Char('.'), ScriptFormatSettings().DecimalSeparator);
    return text;
}

QString ScriptDateTimeToStr(double days)
{
    const auto &fs = ScriptFormatSettings();
    const double whole = std::trunc(days);
    // A whole day count prints as a date alone, while any fraction adds the time: 45000.0 gives
    // the date, 45000.25 the date followed by 06:00 in the long time format.
    if (days != whole)
        return ScriptFormatDateTime(fs.ShortDateFormat + QLatin1Char(' ') + fs.LongTimeFormat, days);
    return ScriptFormatDateTime(fs.ShortDateFormat, days);
}

bool ScriptTextToDouble(const QString &text, double &value)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // Comma and dot both count as the decimal point, whatever the settings say: "1,5" and "1.5"
    // give 1.5. Grouped input such as "1,234.5" turns into "1.234.5" and is rejected.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (s.startsWith(QLatin1Char('$'))) {
        qint64 i = 0;
        if (!ScriptTextToInt(s, i))
            return false;
        value = double(i);
        return true;
    }
    bool ok = false;
    value = s.toDouble(&ok);
    return ok;
}

// Accepts decimal digits or hexadecimal after "$": "$1F" gives 31 and "-$10" gives -16. The result
// is false for other text and for numbers beyond 64 bits. The output is overwritten even then, so
// callers must test the result before using it.
bool ScriptTextToInt(const QString &text, qint64 &value)
{
    const QString s = text.trimmed();
    bool ok = false;
    if (s.startsWith(QLatin1Char('$')))
        value = s.mid(1).toLongLong(&ok, 16);
    else if (s.startsWith(QLatin1String("-$")))
        value = -s.mid(2).toLongLong(&ok, 16);
    else
        value = s.toLongLong(&ok, 10);
    return ok;
}

namespace {

// Being noreturn, it may end a switch case without a break or return, as in the String branch of
// toBool, which would otherwise run on into the Null case.
[[noreturn]] void ConversionError(const QString &text, const char *what)
{
    throw Exception(QStringLiteral("Не удалось преобразовать '%1' в %2").arg(text, QString::fromUtf8(what)));
}

QDate DateOf(double days)
{
    return TDateTime(days).date();
}

QTime TimeOf(double days)
{
    // The fraction's sign is dropped, so the time runs forward from midnight for negative day
    // counts too: -1.25 means 06:00, the same as 1.25.
    double fraction = std::fabs(days - std::trunc(days));
    qint64 ms = qint64(std::llround(fraction * 86400000.0));
    // Rounding can reach a full day: a fraction of 0.9999999999 gives 86400000 ms, which is no
    // valid QTime. Clamping keeps it at 23:59:59.999 of the same day, so the time stays in step
    // with the date from DateOf.
    if (ms >= 86400000)
        ms = 86399999;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

} // namespace

QString TScriptValue::toString() const
{
    switch (m_kind) {
    case Empty:
    case Null:
        return QString();
    case Bool:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case Int:
        return QString::number(m_int);
    case Float:
        return ScriptFloatToStr(m_float);
    case Date:
        return ScriptDateTimeToStr(m_float);
    case String:
        return m_text;
    case Array:
        throw Exception(QStringLiteral("Массив нельзя преобразовать в строку"));
    case Object:
        return m_object->ClassName();
    }
    return QString();
}

double TScriptValue::toDouble() const
{
    switch (m_kind) {
    case Empty:
        return 0.0;
    case Null:
        throw Exception(QStringLiteral("Значение Null нельзя преобразовать в число"));
    case Bool:
        // True converts to -1, not 1, following the Variant convention. toInt does the same, and
        // the text "True" below gives the same number.
        return m_int ? -1.0 : 0.0;
    case Int:
        return double(m_int);
    case Float:
    case Date:
        return m_float;
    case String: {
        double v = 0;
        if (m_text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1.0;
        if (m_text.trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0.0;
        // Number parsing goes first, so text that fits both readings is a number: "12.05" is
        // 12.05, not a day and month. Text such as "12.05.2024" or "6:30" fails as a number and is
        // then tried as a date or time.
        if (!ScriptTextToDouble(m_text, v)) {
            if (ScriptTextToDateTime(m_text, v))
                return v;
            ConversionError(m_text, "число");
        }
        return v;
    }
    case Array:
    case Object:
        throw Exception(QStringLiteral("Значение нельзя преобразовать в число"));
    }
    return 0.0;
}

qint64 TScriptValue::toInt() const
{
    switch (m_kind) {
    case Int:
        return m_int;
    case Bool:
        return m_int ? -1 : 0;
    case String: {
        qint64 v = 0;
        if (ScriptTextToInt(m_text, v))
            return v;
        break;
    }
    default:
        break;
    }
    const double d = toDouble();
    // The limit lies slightly below 2^63, about 9.223e18, so the cast below cannot overflow.
    // Infinity and NaN are refused by the same test.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        throw Exception(QStringLiteral("Число %1 вне допустимого диапазона").arg(ScriptFloatToStr(d)));
    // Variant conversion rounds half to even.
    return qint64(std::nearbyint(d));
}

bool TScriptValue::toBool() const
{
    switch (m_kind) {
    case Empty:
        return false;
    case Bool:
    case Int:
        return m_int != 0;
    case Float:
    case Date:
        return m_float != 0.0;
    case String: {
        const QString s = m_text.trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (ScriptTextToDouble(s, d))
            return d != 0.0;
        ConversionError(m_text, "логическое значение");
    }
    case Null:
        throw Exception(QStringLiteral("Значение Null нельзя преобразовать в логическое"));
    case Array:
    case Object:
        throw Exception(QStringLiteral("Значение нельзя преобразовать в логическое"));
    }
    return false;
}

int TScriptValue::arrayLow() const
{
    return m_kind == Array ? m_array->low : 0;
}

// The upper bound is inclusive. An empty array gives low - 1, and a value that is no array gives
// -1 against a low of 0, so a loop from low to high runs zero times in both cases.
int TScriptValue::arrayHigh() const
{
    return m_kind == Array ? m_array->low + int(m_array->items.size()) - 1 : -1;
}

const TScriptValue &TScriptValue::arrayItem(int index) const
{
    if (m_kind != Array)
        throw Exception(QStringLiteral("Значение не является массивом"));
    // Script indexes start at the array's own low bound: with low 1, index 1 is items[0].
    const int i = index - m_array->low;
    if (i < 0 || i >= int(m_array->items.size()))
        throw Exception(QStringLiteral("Индекс %1 вне границ массива").arg(index));
    return m_array->items[size_t(i)];
}

// Gives this value its own copy of the array when others share it, and must run before any change
// to m_array. The copy is one level deep; a nested array is separated when it is itself written
// to.
void TScriptValue::detachArray()
{
    if (m_array.use_count() > 1)
        m_array = std::make_shared<TScriptArray>(*m_array);
}

TScriptValue &TScriptValue::arrayItemRef(int index)
{
    // Called for its checks alone: it throws for a non-array or a bad index before detachArray
    // spends time on a copy.
    arrayItem(index);
    detachArray();
    // The reference points into the vector, so a later setArrayLength on this value may invalidate
    // it.
    return m_array->items[size_t(index - m_array->low)];
}

void TScriptValue::setArrayLength(int length)
{
    // A value of another kind is replaced by a zero-based array, and its old content is lost. An
    // existing array keeps its low bound and the items that still fit, and new slots hold default
    // values.
    if (m_kind != Array) {
        *this = MakeArray(0, length - 1);
        return;
    }
    detachArray();
    m_array->items.resize(size_t(std::max(0, length)));
}

std::vector<TScriptValue> TScriptValue::arrayItems() const
{
    return m_kind == Array ? m_array->items : std::vector<TScriptValue>{};
}

QVariant TScriptValue::toVariant() const
{
    switch (m_kind) {
    case Empty:
        return QVariant();
    case Null:
        // A nullptr variant keeps Null distinct from Empty, which maps to an invalid QVariant;
        // fromVariant reverses both.
        return QVariant::fromValue(nullptr);
    case Bool:
        return QVariant(m_int != 0);
    case Int:
        return QVariant(m_int);
    case Float:
        return QVariant(m_float);
    case Date:
        return QVariant::fromValue(TDateTime(m_float));
    case String:
        return QVariant(m_text);
    // Nested arrays convert recursively. A QVariantList has no lower bound, so the low index is
    // not carried over.
    case Array: {
        QVariantList list;
        for (const auto &item : m_array->items)
            list.append(item.toVariant());
        return list;
    }
    case Object:
        // An object passes as its class name, so converting the result back gives a string rather
        // than the object.
        return QVariant(m_object->ClassName());
    }
    return QVariant();
}

TScriptValue TScriptValue::fromVariant(const QVariant &value)
{
    if (!value.isValid())
        return TScriptValue();
    const int type = value.typeId();
    if (type == QMetaType::Nullptr)
        return MakeNull();
    // These types get their ids from qMetaTypeId at run time, so they cannot be case labels and
    // are compared before the switch.
    if (type == qMetaTypeId<TDateTime>())
        return MakeDate(value.value<TDateTime>().value());
    if (type == qMetaTypeId<TDate>())
        return MakeDate(value.value<TDate>().value());
    if (type == qMetaTypeId<TTime>())
        return MakeDate(value.value<TTime>().value());
    if (type == qMetaTypeId<TObjectID>())
        return TScriptValue(value.value<TObjectID>().toDouble());
    switch (type) {
    case QMetaType::Bool:
        return TScriptValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return TScriptValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return TScriptValue(value.toDouble());
    case QMetaType::QDate:
        return MakeDate(TDateTime::fromDate(value.toDate()).value());
    case QMetaType::QDateTime:
        return MakeDate(TDateTime::fromQDateTime(value.toDateTime()).value());
    case QMetaType::QVariantList: {
        std::vector<TScriptValue> items;
        for (const auto &item : value.toList())
            items.push_back(fromVariant(item));
        return MakeArray(items);
    }
    case QMetaType::QStringList: {
        std::vector<TScriptValue> items;
        for (const auto &item : value.toStringList())
            items.emplace_back(item);
        return MakeArray(items);
    }
    default:
        break;
    }
    // Types without a branch above become whatever text QVariant makes of them.
    return TScriptValue(value.toString());
}

// Date and time patterns: d dd ddd dddd, m mm mmm mmmm (minutes after h),
// yy yyyy, h hh, n nn, s ss, z zzz, am/pm, "/" and ":" separators, quoted text.
QString ScriptFormatDateTime(const QString &format, double days)
{
    const auto &fs = ScriptFormatSettings();
    const QDate date = DateOf(days);
    const QTime time = TimeOf(days);
    const QLocale ru(QLocale::Russian);
    QString out;
    const int n = int(format.size());
    // Tells minutes from months: "hh:mm" prints minutes but "dd.mm" prints the month. Another
    // field letter clears the flag, so in "h:mm dd.mm" the second "mm" is the month again.
    bool lastWasHour = false;
    for (int i = 0; i < n;) {
        // A short pattern can ask for long names: the text is checked as it grows.
        script::CheckScriptTextLength(out.size());
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        int run = 1;
        // Counts repeats of the same letter regardless of case, so "Dd" is a run of two. The run
        // length picks the form of the field and is consumed in one step at the bottom of the
        // loop.
        while (i + run < n && format.at(i + run).toLower() == lc)
            ++run;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is copied without reading its letters as fields. With no closing quote
            // the rest of the format is literal, and i then passes n, which ends the loop.
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == QLatin1Char('a') && format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        switch (lc.unicode()) {
        case 'c':
            out += ScriptDateTimeToStr(days);
            break;
        case 'd':
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
            else if (run == 3)
                out += ru.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else if (run == 4)
                out += ru.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else
                out += ScriptFormatDateTime(fs.ShortDateFormat, std::trunc(days));
            break;
        case 'm':
            // Just "m" and "mm" can mean minutes; three or more letters name the month even
            // straight after an hour.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute())
                                : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'));
            } else if (run == 3) {
                out += ru.standaloneMonthName(date.month(), QLocale::ShortFormat);
            } else {
                out += ru.standaloneMonthName(date.month(), QLocale::LongFormat);
            }
            break;
        case 'y':
            // One or two letters give the last two digits, three or more at least four: 2024
            // prints as "24" or "2024".
            if (run <= 2)
                out += QStringLiteral("%1").arg(date.year() % 100, 2, 10, QLatin1Char('0'));
            else
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'h':
            out += run == 1 ? QString::number(time.hour()) : QStringLiteral("%1").arg(time.hour(), 2, 10, QLatin1Char('0'));
            break;
        case 'n':
            out += run == 1 ? QString::number(time.minute())
                            : QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0'));
            break;
        case 's':
            out += run == 1 ? QString::number(time.second())
                            : QStringLiteral("%1").arg(time.second(), 2, 10, QLatin1Char('0'));
            break;
        case 'z':
            out += run < 3 ? QString::number(time.msec()) : QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'));
            break;
        case 't':
            out += ScriptFormatDateTime(run == 1 ? QStringLiteral("hh:nn") : fs.LongTimeFormat, days);
            break;
        case '/':
            out += QString(run, fs.DateSeparator);
            break;
        case ':':
            out += QString(run, fs.TimeSeparator);
            break;
        default:
            out += format.mid(i, run);
            break;
        }
        // Separators between "h" and "m" do not break the pair (h:mm is minutes).
        if (QStringLiteral("cdmyhnszt").contains(lc))
            lastWasHour = lc == QLatin1Char('h');
        i += run;
    }
    return out;
}

namespace {

// One section of a FormatFloat pattern applied to a non-negative value.
QString FormatFloatSection(const QString &pattern, double value)
{
    const auto &fs = ScriptFormatSettings();
    // Split the pattern into the literal pieces and the digit placeholders.
    int firstDigit = -1, point = -1;
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool thousands = false;
    int expAt = -1;
    QString prefix, suffix;
    // Sorts the pattern into text before the first placeholder, digit counts, and text after the
    // last one. A later placeholder clears suffix, so what remains at the end is the trailing
    // text. For "#,##0.0# kg" the scan ends with minInt 1, minFrac 1, maxFrac 2, grouping on and
    // the suffix " kg".
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = pattern.indexOf(c, i + 1);
            const QString lit = pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            (firstDigit < 0 ? prefix : suffix) += lit;
            i = end < 0 ? int(pattern.size()) : end;
            continue;
        }
        // An E starts an exponent when a sign follows it; otherwise it is ordinary text.
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < pattern.size()
            && (pattern.at(i + 1) == QLatin1Char('+') || pattern.at(i + 1) == QLatin1Char('-'))) {
            expAt = i;
            suffix.clear();
            break;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            if (point < 0) {
                // A "#" ahead of the first "0" asks for no digit, but after a "0" it counts as a
                // required place: "#0" needs one digit, "0#" two.
                if (c == QLatin1Char('0') || minInt > 0)
                    ++minInt;
            } else {
                ++maxFrac;
                if (c == QLatin1Char('0'))
                    minFrac = maxFrac;
            }
            suffix.clear();
        } else if (c == QLatin1Char('.')) {
            if (point < 0)
                point = i;
            if (firstDigit < 0)
                firstDigit = i;
            suffix.clear();
        } else if (c == QLatin1Char(',')) {
            thousands = true;
        } else {
            (firstDigit < 0 ? prefix : suffix) += c;
        }
    }
    // A pattern without placeholders prints its text alone and ignores the value, which lets a
    // zero section be a plain word.
    if (firstDigit < 0)
        return prefix;
    if (expAt >= 0) {
        QString t = ScriptNumberText(value, 'E', maxFrac);
        t.replace(QLatin1Char('.'), fs.DecimalSeparator);
        return prefix + t;
    }
    QString text = ScriptNumberText(value, 'f', maxFrac);
    QString intPart = text, fracPart;
    const int dot = int(text.indexOf(QLatin1Char('.')));
    if (dot >= 0) {
        intPart = text.left(dot);
        fracPart = text.mid(dot + 1);
    }
    // Conversion used maxFrac places, and optional zeros are now removed down to minFrac: with
    // "0.0#", 1.5 goes from "1.50" to "1.5", while 2 stays "2.0".
    while (fracPart.size() > minFrac && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a required integer digit the lone zero goes, so "#.##" prints 0.5 as ".5".
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    // Padding comes before grouping so that added zeros are grouped too: 7 with "0,000" becomes
    // "0007" and then 0, separator, 007.
    intPart = intPart.rightJustified(minInt, QLatin1Char('0'));
    if (thousands && fs.ThousandSeparator != QChar() && intPart.size() > 3) {
        QString grouped;
        grouped.reserve(intPart.size() + intPart.size() / 3);
        for (qsizetype k = 0; k < intPart.size(); ++k) {
            // A separator goes in wherever the number of digits left is a multiple of three:
            // 1234567 breaks before the 2 and before the 5.
            if (k > 0 && (intPart.size() - k) % 3 == 0)
                grouped += fs.ThousandSeparator;
            grouped += intPart.at(k);
        }
        intPart = grouped;
    }
    QString result = intPart;
    if (!fracPart.isEmpty())
        result += fs.DecimalSeparator + fracPart;
    return prefix + result + suffix;
}

} // namespace

QString ScriptNumberText(double value, char format, int precision)
{
    // A double has no more than a few hundred meaningful decimals; asking the
    // conversion for millions takes long, so the rest are written as zeros.
    constexpr int Computed = 400;
    if (precision <= Computed || !std::isfinite(value))
        return QString::number(value, format, precision);
    QString text = QString::number(value, format, Computed);
    const QString zeros(precision - Computed, QLatin1Char('0'));
    // In exponent form the extra zeros belong to the mantissa, so they go in before the E; in 'f'
    // form they are appended. With a precision of 402, two zeros are added.
    const qsizetype exponent = format == 'f' ? -1 : text.indexOf(QLatin1Char(format == 'e' ? 'e' : 'E'));
    if (exponent < 0)
        text += zeros;
    else
        text.insert(exponent, zeros);
    return text;
}

QString ScriptFormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return ScriptFloatToStr(value);
    // Sections: positive;negative;zero (quoted text may hold ';').
    QStringList sections;
    QString current;
    QChar quote;
    // The quote marks stay in the section text, because FormatFloatSection needs them to recognise
    // literals. The separating ";" itself is dropped.
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    sections.append(current);
    // An empty or absent section falls back to the first one.
    if (value == 0.0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return FormatFloatSection(sections.at(2), 0.0);
    // The negative section gets the absolute value and must show the sign itself: "0.00;(0.00)"
    // prints -5 as (5.00), with the configured decimal separator.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return FormatFloatSection(sections.at(1), -value);
    const QString text = FormatFloatSection(sections.at(0), std::fabs(value));
    // A negative value that rounds to zero is written without the sign.
    bool allZero = true;
    for (const QChar c : text) {
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    }
    return value < 0 && !allZero ? QLatin1Char('-') + text : text;
}

// Reads day, month, year with an optional time, or a time alone, and writes days just when it
// returns true. "15.03.24 06:00" gives the day number of 15 March 2024 plus 0.25.
bool ScriptTextToDateTime(const QString &text, double &days)
{
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // Day, month and year separated by the date separator (or "/", "-"),
    // optionally followed by hours, minutes and seconds.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,2})[./-](\d{1,2})[./-](\d{2,4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
    auto m = re.match(s);
    if (m.hasMatch()) {
        int year = m.captured(3).toInt();
        // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950. The test uses the text
        // length, so a year written as "0049" is left as it is.
        if (m.captured(3).size() <= 2)
            year += year < 50 ? 2000 : 1900;
        const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
        // The pattern limits just the number of digits, so impossible dates such as 31.02.2024 are
        // rejected here.
        if (!date.isValid())
            return false;
        double result = TDateTime::fromDate(date).value();
        if (!m.captured(4).isEmpty()) {
            // Missing seconds are captured as an empty string, which toInt turns into 0.
            const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            if (!time.isValid())
                return false;
            result += time.msecsSinceStartOfDay() / 86400000.0;
        }
        days = result;
        return true;
    }
    m = timeOnly.match(s);
    if (m.hasMatch()) {
        const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!time.isValid())
            return false;
        // A time alone is a fraction of day zero: "18:00" gives 0.75.
        days = time.msecsSinceStartOfDay() / 86400000.0;
        return true;
    }
    return false;
}
