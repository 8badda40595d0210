// The standard functions of the script language: texts, numbers, dates,
// variants and arrays. Nothing here touches a file, a process, the network or
// a window: scripts only compute.

#include "script_engine.h"

#include "db/db_sqltext.h"
#include "fw_errors.h"
#include "script_ast.h"

#include <QDate>
#include <QTime>

#include <climits>
#include <cmath>
#include <limits>

namespace {

using Args = TScriptArgs;

// Bounds the element count in VarArrayCreate and the new length in SetLength. SetLength tests it
// before it looks at the kind of value, so the same bound holds for texts there.
constexpr int MaxArrayLength = 10000000;
// Widths and precisions of Format beyond any allowed text length.
constexpr qint64 MaxFormatNumber = script::MaxScriptTextLength + 1;

// This reader and the next two index without a bounds check, so i must lie within the parameters
// of the declaration the handler is registered with. The result is a separate value: changing it
// leaves the argument alone, and a var parameter has to be written through *a[i].
QString Text(const Args &a, size_t i)
{
    return a[i]->toString();
}

qint64 Int(const Args &a, size_t i)
{
    return a[i]->toInt();
}

double Float(const Args &a, size_t i)
{
    return a[i]->toDouble();
}

[[noreturn]] void Fail(const QString &message)
{
    throw Exception(message);
}

// The time part is cut off before the conversion, so a value just short of midnight, such as
// 45000.9999999999, stays on day 45000 however the conversion rounds times.
QDate TruncatedDateOf(double days)
{
    return TDateTime(std::trunc(days)).date();
}

// Turns a calendar date into the day number scripts use for dates. QDate does the validation, so
// 31.2.2024 ends in Fail instead of rolling over into March.
double EncodeDate(qint64 y, qint64 m, qint64 d)
{
    const QDate date{int(y), int(m), int(d)};
    if (!date.isValid())
        Fail(QStringLiteral("Неверная дата %1.%2.%3").arg(d).arg(m).arg(y));
    return TDateTime::fromDate(date).value();
}

// Format(Fmt, [Args]): %[index:][-][width][.precision]type with the types
// d u x s f e g n m and %%.
QString FormatText(const QString &format, const std::vector<TScriptValue> &args)
{
    const auto &fs = ScriptFormatSettings();
    QString out;
    // Position of the argument to be taken next. A '*' and a conversion each advance it, and an
    // index prefix moves it, so the three share one cursor.
    size_t next = 0;
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // Covers the literal text gathered since the previous specifier plus the one character
        // that %% would add.
        script::CheckScriptTextLength(qint64(out.size()) + 1);
        ++i;
        if (i < n && format.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // Reads an optional number at i and leaves i behind it. The result -1 means that no number
        // was there, which the callers tell apart from an explicit 0. For "12" v goes from -1 to 1
        // and then to 12.
        auto number = [&]() -> int {
            if (i < n && format.at(i) == QLatin1Char('*')) {
                ++i;
                if (next >= args.size())
                    Fail(QStringLiteral("Недостаточно аргументов для формата '%1'").arg(format));
                // The clamp comes before the narrowing to int, so a huge argument can't wrap into
                // a small width. A negative one becomes -1 and counts as no number given.
                return int(std::clamp<qint64>(args[next++].toInt(), -1, MaxFormatNumber));
            }
            // Widths past any text's length saturate instead of overflowing.
            qint64 v = -1;
            while (i < n && format.at(i).isDigit()) {
                v = qMin<qint64>((v < 0 ? 0 : v * 10) + format.at(i).digitValue(), MaxFormatNumber);
                ++i;
            }
            return int(v);
        };
        // The first number may be an argument index or a width, and only the character after it
        // decides. In "%1:5d" the 1 is followed by a colon, so it becomes the index and 5 is read
        // as the width; in "%5d" the 5 is the width at once.
        int value = number();
        if (i < n && format.at(i) == QLatin1Char(':')) {
            // Later specifiers go on from here: "%1:s %s" takes arguments 1 and 2, counted from 0.
            // A colon without a number selects argument 0. An index past the end is caught by the
            // size test before the argument is fetched.
            next = size_t(std::max(0, value));
            ++i;
            value = number();
        }
        bool left = false;
        // A minus is accepted only where no number has been read yet. In "%-5s" the first call
        // returns -1, the minus sets left, and the next call reads 5. In "%5-d" the minus is taken
        // for the type letter and rejected as such.
        if (value < 0 && i < n && format.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
            value = number();
        }
        const int width = value;
        int precision = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            // A dot without digits means precision 0, while no dot at all leaves -1, which selects
            // the default of each type.
            precision = std::max(0, number());
        }
        // Every piece is at most as long as its width or precision allows
        // (plus the digits of a number): check before making it.
        script::CheckScriptTextLength(qint64(out.size()) + std::max(width, precision));
        // The text may end inside a specifier, as in "%5", and the type letter must not be read
        // past the end.
        if (i >= n)
            Fail(QStringLiteral("Неверный формат '%1'").arg(format));
        const QChar type = format.at(i).toLower();
        if (next >= args.size())
            Fail(QStringLiteral("Недостаточно аргументов для формата '%1'").arg(format));
        const TScriptValue &arg = args[next++];
        QString piece;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            piece = QString::number(arg.toInt());
            // The zeros go between the sign and the digits: -42 with precision 5 is split into "-"
            // and "42", padded to "00042" and joined to "-00042". Padding the whole piece would
            // put zeros before the minus.
            if (precision > 0) {
                const bool negative = piece.startsWith(QLatin1Char('-'));
                const QString digits = negative ? piece.mid(1) : piece;
                piece = (negative ? QStringLiteral("-") : QString()) + digits.rightJustified(precision, QLatin1Char('0'));
            }
            break;
        }
        case 'x':
            // The unsigned cast shows a negative number in 64-bit two's complement, so -1 prints
            // as sixteen F digits and no minus sign appears.
            piece = QString::number(quint64(arg.toInt()), 16).toUpper();
            if (precision > 0)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        case 's':
            piece = arg.toString();
            // For texts the precision is a maximum length. Precision 0 is valid and gives an empty
            // piece, hence the test against 0 inclusive.
            if (precision >= 0)
                piece = piece.left(precision);
            break;
        case 'f':
        case 'm':
            // Types f and m share this branch, with two decimals unless a precision is given. The
            // point is replaced by the separator from the script's format settings.
            piece = ScriptNumberText(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
            piece.replace(QLatin1Char('.'), fs.DecimalSeparator);
            break;
        case 'n': {
            // The precision is spelled out as a mask: 3 gives "#,##0.000", none gives "#,##0.00",
            // and 0 gives "#,##0" with no point at all.
            piece = ScriptFormatFloat(QStringLiteral("#,##0") + (precision == 0 ? QString() : QStringLiteral(".") + QString(precision < 0 ? 2 : precision, QLatin1Char('0'))),
                                      arg.toDouble());
            break;
        }
        case 'e':
            // The precision of e counts the digit before the point too, so one less is passed on:
            // "%.3e" asks for 2 decimals, and a missing precision asks for 14.
            piece = ScriptNumberText(arg.toDouble(), 'E', precision < 0 ? 14 : std::max(0, precision - 1));
            piece.replace(QLatin1Char('.'), fs.DecimalSeparator);
            break;
        case 'g':
            piece = ScriptFloatToStr(arg.toDouble());
            break;
        default:
            Fail(QStringLiteral("Неверный формат '%1'").arg(format));
        }
        // The width is a minimum and never cuts: "abc" with width 5 gets two spaces in front, or
        // behind it after a minus, and with width 2 it stays whole.
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        // The earlier test knew only the width and precision. A %s without either can bring in a
        // text of any length, so the real size is tested before it is appended.
        script::CheckScriptTextLength(qint64(out.size()) + piece.size());
        out += piece;
    }
    return out;
}

// Everything happens in the constructor: it registers the handlers with the base class, and the
// class adds no fields of its own.
class TStandardLibrary : public TScriptModule
{
public:
    TStandardLibrary();
};

// Each registration pairs a declaration in script syntax with a handler that finds its arguments
// in the order of that declaration, so the two must be changed together. Handlers capture nothing
// and keep no state between calls. A procedure returns an empty TScriptValue and hands its results
// back through its var arguments.
TStandardLibrary::TStandardLibrary()
{
    const QString text = QStringLiteral("Строки");
    const QString numbers = QStringLiteral("Числа");
    const QString dates = QStringLiteral("Даты");
    const QString variants = QStringLiteral("Variant и массивы");
    // The declaration is read as Latin-1, so it must not contain Cyrillic or other wider
    // characters; the category, already a QString, may.
    auto add = [&](const char *decl, Handler h, const QString &category) {
        AddMethod(QString::fromLatin1(decl), std::move(h), category);
    };

    // ---- texts ----
    add("function Length(S: Variant): Integer", [](Args &a) {
        const TScriptValue &v = *a[0];
        // Arrays give their element count. Any other value is measured by its text in UTF-16
        // units, so the number 123 has length 3.
        return TScriptValue(qint64(v.isArray() ? v.arrayCount() : v.toString().size()));
    }, text);
    // A start below 1 is moved to 1 without shortening the count, so Copy('abc', 0, 2) gives 'ab'.
    // The count is limited to the text length before it is narrowed, and a range running past the
    // end is simply cut: Copy('hello', 4, 10) gives 'lo'.
    add("function Copy(S: string; Index: Integer; Count: Integer = MaxInt): string", [](Args &a) {
        const QString s = Text(a, 0);
        qint64 index = Int(a, 1), count = Int(a, 2);
        if (index < 1)
            index = 1;
        if (count <= 0 || index > s.size())
            return TScriptValue(QString());
        return TScriptValue(s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size()))));
    }, text);
    add("function Pos(SubStr: string; S: string): Integer", [](Args &a) {
        const QString sub = Text(a, 0);
        // indexOf finds an empty text at 0, which would be reported as position 1; the script gets
        // 0, not found, instead. For other texts the added 1 turns a miss of -1 into 0 and makes
        // hits 1-based.
        if (sub.isEmpty())
            return TScriptValue(qint64(0));
        return TScriptValue(qint64(Text(a, 1).indexOf(sub) + 1));
    }, text);
    // Strips every code unit up to and including the space, so tabs, line breaks and other control
    // characters go as well, while a non-breaking space stays. For a text of blanks alone b
    // reaches e, the second loop doesn't run and the result is empty.
    add("function Trim(S: string): string", [](Args &a) {
        QString s = Text(a, 0);
        int b = 0, e = int(s.size());
        while (b < e && s.at(b).unicode() <= ' ')
            ++b;
        while (e > b && s.at(e - 1).unicode() <= ' ')
            --e;
        return TScriptValue(s.mid(b, e - b));
    }, text);
    add("function TrimLeft(S: string): string", [](Args &a) {
        QString s = Text(a, 0);
        int b = 0;
        while (b < s.size() && s.at(b).unicode() <= ' ')
            ++b;
        return TScriptValue(s.mid(b));
    }, text);
    add("function TrimRight(S: string): string", [](Args &a) {
        QString s = Text(a, 0);
        int e = int(s.size());
        while (e > 0 && s.at(e - 1).unicode() <= ' ')
            --e;
        return TScriptValue(s.left(e));
    }, text);
    // Both names get the same handler. The conversion follows Unicode, so Cyrillic letters change
    // case under either name.
    for (const char *decl : {"function UpperCase(S: string): string", "function AnsiUpperCase(S: string): string"})
        add(decl, [](Args &a) { return TScriptValue(Text(a, 0).toUpper()); }, text);
    for (const char *decl : {"function LowerCase(S: string): string", "function AnsiLowerCase(S: string): string"})
        add(decl, [](Args &a) { return TScriptValue(Text(a, 0).toLower()); }, text);
    add("function QuotedStr(S: string): string", [](Args &a) { return TScriptValue(SQLQuoted(Text(a, 0))); },
        text);
    // Scripts should rely on the sign of the result alone; its size carries no meaning.
    add("function CompareText(S1: string; S2: string): Integer", [](Args &a) {
        return TScriptValue(qint64(Text(a, 0).compare(Text(a, 1), Qt::CaseInsensitive)));
    }, text);
    add("function AnsiCompareText(S1: string; S2: string): Integer", [](Args &a) {
        return TScriptValue(qint64(Text(a, 0).compare(Text(a, 1), Qt::CaseInsensitive)));
    }, text);
    add("function CompareStr(S1: string; S2: string): Integer", [](Args &a) {
        return TScriptValue(qint64(Text(a, 0).compare(Text(a, 1), Qt::CaseSensitive)));
    }, text);
    add("function SameText(S1: string; S2: string): Boolean", [](Args &a) {
        return TScriptValue(Text(a, 0).compare(Text(a, 1), Qt::CaseInsensitive) == 0);
    }, text);
    add("function StringOfChar(C: string; Count: Integer): string", [](Args &a) {
        const QString c = Text(a, 0);
        const qint64 count = Int(a, 1);
        if (c.isEmpty() || count <= 0)
            return TScriptValue(QString());
        // The length is tested before the text is allocated. Only the first character of C is
        // repeated.
        script::CheckScriptTextLength(count);
        return TScriptValue(QString(qsizetype(count), c.at(0)));
    }, text);
    // The result is a single UTF-16 unit, which is why codes above 0xFFFF are refused rather than
    // split into a surrogate pair.
    add("function Chr(X: Integer): string", [](Args &a) {
        const qint64 code = Int(a, 0);
        if (code < 0 || code > 0xFFFF)
            Fail(QStringLiteral("Неверный код символа %1").arg(code));
        return TScriptValue(QString(QChar(char16_t(code))));
    }, text);
    add("function Ord(X: Variant): Integer", [](Args &a) {
        const TScriptValue &v = *a[0];
        // Text is handled first because a digit must give its character code: Ord('5') is 53, not
        // 5. Exactly one UTF-16 unit is required, so an empty text fails, and so does a character
        // that needs a surrogate pair.
        if (v.isText()) {
            const QString s = v.toString();
            if (s.size() != 1)
                Fail(QStringLiteral("Ord ожидает один символ"));
            return TScriptValue(qint64(s.at(0).unicode()));
        }
        if (v.kind() == TScriptValue::Bool)
            return TScriptValue(qint64(v.toBool() ? 1 : 0));
        return TScriptValue(v.toInt());
    }, text);
    add("procedure Delete(var S: string; Index: Integer; Count: Integer)", [](Args &a) {
        QString s = Text(a, 0);
        const qint64 index = Int(a, 1), count = Int(a, 2);
        // An index outside the text or a count below 1 leaves the text as it is. The count is
        // limited before narrowing, and remove stops at the end of the text.
        if (index >= 1 && index <= s.size() && count > 0)
            s.remove(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size())));
        *a[0] = TScriptValue(s);
        return TScriptValue();
    }, text);
    add("procedure Insert(Source: string; var S: string; Index: Integer)", [](Args &a) {
        QString s = Text(a, 1);
        const QString source = Text(a, 0);
        script::CheckScriptTextLength(qint64(s.size()) + source.size());
        qint64 index = Int(a, 2);
        // Positions outside the text are pulled to its nearest end: 0 inserts at the front, and
        // 100 in 'abc' becomes 4, which appends.
        index = std::clamp<qint64>(index, 1, s.size() + 1);
        s.insert(qsizetype(index - 1), source);
        *a[1] = TScriptValue(s);
        return TScriptValue();
    }, text);
    add("function Format(Fmt: string; Args: array of const): string", [](Args &a) {
        const TScriptValue &v = *a[1];
        // A lone value that isn't an array is treated as a list of one argument.
        return TScriptValue(FormatText(Text(a, 0), v.isArray() ? v.arrayItems() : std::vector<TScriptValue>{v}));
    }, text);

    // ---- numbers ----
    add("function IntToStr(Value: Int64): string", [](Args &a) { return TScriptValue(QString::number(Int(a, 0))); }, numbers);
    // Digits is a minimum: 255 with 4 gives 00FF, and longer numbers are not cut. Negative values
    // appear in 64-bit two's complement.
    add("function IntToHex(Value: Int64; Digits: Integer): string", [](Args &a) {
        const qint64 digits = Int(a, 1);
        script::CheckScriptTextLength(digits);
        const QString s = QString::number(quint64(Int(a, 0)), 16).toUpper();
        return TScriptValue(digits > s.size() ? s.rightJustified(qsizetype(digits), QLatin1Char('0')) : s);
    }, numbers);
    add("function FloatToStr(Value: Extended): string", [](Args &a) { return TScriptValue(ScriptFloatToStr(Float(a, 0))); }, numbers);
    add("function StrToInt(S: string): Integer", [](Args &a) {
        qint64 v = 0;
        if (!ScriptTextToInt(Text(a, 0), v))
            Fail(QStringLiteral("'%1' не является целым числом").arg(Text(a, 0)));
        return TScriptValue(v);
    }, numbers);
    add("function StrToIntDef(S: string; Default: Integer): Integer", [](Args &a) {
        qint64 v = 0;
        // The default is converted only when the text can't be read as a number.
        return TScriptValue(ScriptTextToInt(Text(a, 0), v) ? v : Int(a, 1));
    }, numbers);
    add("function StrToFloat(S: string): Extended", [](Args &a) {
        double v = 0;
        if (!ScriptTextToDouble(Text(a, 0), v))
            Fail(QStringLiteral("'%1' не является числом").arg(Text(a, 0)));
        return TScriptValue(v);
    }, numbers);
    add("function StrToFloatDef(S: string; Default: Extended): Extended", [](Args &a) {
        double v = 0;
        return TScriptValue(ScriptTextToDouble(Text(a, 0), v) ? v : Float(a, 1));
    }, numbers);
    add("function FormatFloat(Format: string; Value: Extended): string", [](Args &a) {
        return TScriptValue(ScriptFormatFloat(Text(a, 0), Float(a, 1)));
    }, numbers);
    add("function Round(X: Extended): Int64", [](Args &a) {
        const double v = Float(a, 0);
        // Converting a double outside the qint64 range is undefined in C++. The bound lies a
        // little under 2^63, about 9.22e18, and infinities and NaN are refused with it.
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
            Fail(QStringLiteral("Число вне допустимого диапазона"));
        // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5
        // gives 4.
        return TScriptValue(qint64(std::nearbyint(v)));
    }, numbers);
    add("function Trunc(X: Extended): Int64", [](Args &a) {
        const double v = Float(a, 0);
        if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
            Fail(QStringLiteral("Число вне допустимого диапазона"));
        // Cuts towards zero, so -2.7 gives -2.
        return TScriptValue(qint64(std::trunc(v)));
    }, numbers);
    // The result stays a floating-point number, so the range test of Trunc isn't needed here.
    add("function Int(X: Extended): Extended", [](Args &a) { return TScriptValue(std::trunc(Float(a, 0))); }, numbers);
    add("function Frac(X: Extended): Extended", [](Args &a) {
        const double v = Float(a, 0);
        // The sign is kept: -2.75 gives -0.75.
        return TScriptValue(v - std::trunc(v));
    }, numbers);
    add("function Abs(X: Variant): Variant", [](Args &a) {
        const TScriptValue &v = *a[0];
        // Integers stay integers. The smallest qint64 has no positive counterpart, and negating it
        // would overflow, so that one value takes the floating-point path below.
        if (v.kind() == TScriptValue::Int && v.toInt() != std::numeric_limits<qint64>::min())
            return TScriptValue(v.toInt() < 0 ? qint64(0) - v.toInt() : v.toInt());
        return TScriptValue(std::fabs(v.toDouble()));
    }, numbers);
    add("function Sqrt(X: Extended): Extended", [](Args &a) {
        if (Float(a, 0) < 0)
            Fail(QStringLiteral("Корень из отрицательного числа"));
        return TScriptValue(std::sqrt(Float(a, 0)));
    }, numbers);
    // Uses the script's own multiplication, so the result has the same type as X * X written in a
    // script.
    add("function Sqr(X: Variant): Variant", [](Args &a) { return script::ApplyBinary(script::TOp::Mul, *a[0], *a[0]); }, numbers);
    add("function Power(Base: Extended; Exponent: Extended): Extended", [](Args &a) {
        return TScriptValue(std::pow(Float(a, 0), Float(a, 1)));
    }, numbers);
    add("function Max(A: Variant; B: Variant): Variant", [](Args &a) {
        // Only a result of -1 picks B. Equality, or any other outcome of the comparison, returns A
        // with its own type.
        return script::CompareValues(*a[0], *a[1]) == -1 ? *a[1] : *a[0];
    }, numbers);
    add("function Min(A: Variant; B: Variant): Variant", [](Args &a) {
        return script::CompareValues(*a[0], *a[1]) == 1 ? *a[1] : *a[0];
    }, numbers);
    // N is dereferenced without a test, so this relies on the default in the declaration filling
    // a[1] when a script omits it. The addition is the script's own operator, as in X := X + N.
    add("procedure Inc(var X: Variant; N: Integer = 1)", [](Args &a) {
        *a[0] = script::ApplyBinary(script::TOp::Add, *a[0], *a[1]);
        return TScriptValue();
    }, numbers);
    add("procedure Dec(var X: Variant; N: Integer = 1)", [](Args &a) {
        *a[0] = script::ApplyBinary(script::TOp::Sub, *a[0], *a[1]);
        return TScriptValue();
    }, numbers);
    add("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string", [](Args &a) {
        const bool b = a[0]->toBool();
        if (a[1]->toBool())
            return TScriptValue(b ? QStringLiteral("True") : QStringLiteral("False"));
        // Without UseBoolStrs, true is written as -1, not 1.
        return TScriptValue(b ? QStringLiteral("-1") : QStringLiteral("0"));
    }, numbers);
    add("function MaxInt: Integer", [](Args &) { return TScriptValue(qint64(2147483647)); }, numbers);

    // ---- dates ----
    add("function Now: TDateTime", [](Args &) { return TScriptValue::MakeDate(TDateTime::Now().value()); }, dates);
    add("function Date: TDateTime", [](Args &) { return TScriptValue::MakeDate(std::trunc(TDateTime::Now().value())); }, dates);
    add("function Time: TDateTime", [](Args &) {
        // The clock is read once, so both terms of the subtraction belong to the same moment even
        // around midnight.
        const double now = TDateTime::Now().value();
        return TScriptValue::MakeDate(now - std::trunc(now));
    }, dates);
    add("function DateToStr(D: TDateTime): string", [](Args &a) {
        // The settings are looked up at each call and not at registration, so a changed date
        // format applies to the next call.
        return TScriptValue(ScriptFormatDateTime(ScriptFormatSettings().ShortDateFormat, Float(a, 0)));
    }, dates);
    add("function TimeToStr(D: TDateTime): string", [](Args &a) {
        return TScriptValue(ScriptFormatDateTime(ScriptFormatSettings().LongTimeFormat, Float(a, 0)));
    }, dates);
    add("function DateTimeToStr(D: TDateTime): string", [](Args &a) { return TScriptValue(ScriptDateTimeToStr(Float(a, 0))); }, dates);
    // The three names share one parser, and its value is returned as it comes, with no part of it
    // cut off for a particular name.
    for (const char *decl : {"function StrToDate(S: string): TDateTime", "function StrToDateTime(S: string): TDateTime",
                             "function StrToTime(S: string): TDateTime"}) {
        add(decl, [](Args &a) {
            double v = 0;
            if (!ScriptTextToDateTime(Text(a, 0), v))
                Fail(QStringLiteral("'%1' не является датой").arg(Text(a, 0)));
            return TScriptValue::MakeDate(v);
        }, dates);
    }
    add("function FormatDateTime(Format: string; DateTime: TDateTime): string", [](Args &a) {
        return TScriptValue(ScriptFormatDateTime(Text(a, 0), Float(a, 1)));
    }, dates);
    add("function EncodeDate(Year: Word; Month: Word; Day: Word): TDateTime", [](Args &a) {
        return TScriptValue::MakeDate(EncodeDate(Int(a, 0), Int(a, 1), Int(a, 2)));
    }, dates);
    add("function EncodeTime(Hour: Word; Min: Word; Sec: Word; MSec: Word): TDateTime", [](Args &a) {
        const QTime t(int(Int(a, 0)), int(Int(a, 1)), int(Int(a, 2)), int(Int(a, 3)));
        if (!t.isValid())
            Fail(QStringLiteral("Неверное время"));
        // A day is 1.0 and has 86400000 milliseconds: 6:00 is 21600000 of them, which gives 0.25.
        // Hour 24 is already rejected as invalid.
        return TScriptValue::MakeDate(t.msecsSinceStartOfDay() / 86400000.0);
    }, dates);
    add(
        "procedure DecodeDate(D: TDateTime; var Year: Word; var Month: Word; var Day: Word)",
        [](Args &a) {
            const QDate d = TruncatedDateOf(Float(a, 0));
            *a[1] = TScriptValue(qint64(d.year()));
            *a[2] = TScriptValue(qint64(d.month()));
            *a[3] = TScriptValue(qint64(d.day()));
            return TScriptValue();
        },
        dates);
    add("procedure DecodeTime(D: TDateTime; var Hour: Word; var Min: Word; var Sec: Word; var MSec: Word)", [](Args &a) {
        // The whole value goes in here, unlike in DecodeDate, because the fraction holds the time.
        const QTime t = TDateTime(Float(a, 0)).time();
        *a[1] = TScriptValue(qint64(t.hour()));
        *a[2] = TScriptValue(qint64(t.minute()));
        *a[3] = TScriptValue(qint64(t.second()));
        *a[4] = TScriptValue(qint64(t.msec()));
        return TScriptValue();
    }, dates);
    // Qt counts Monday as 1 to Sunday as 7, while scripts expect Sunday as 1. Sunday: 7 % 7 + 1 =
    // 1; Monday: 1 % 7 + 1 = 2; Saturday: 6 % 7 + 1 = 7.
    add(
        "function DayOfWeek(D: TDateTime): Integer",
        [](Args &a) { return TScriptValue(qint64(TruncatedDateOf(Float(a, 0)).dayOfWeek() % 7 + 1)); }, dates);
    add(
        "function YearOf(D: TDateTime): Integer",
        [](Args &a) { return TScriptValue(qint64(TruncatedDateOf(Float(a, 0)).year())); }, dates);
    add(
        "function MonthOf(D: TDateTime): Integer",
        [](Args &a) { return TScriptValue(qint64(TruncatedDateOf(Float(a, 0)).month())); }, dates);
    add(
        "function DayOf(D: TDateTime): Integer",
        [](Args &a) { return TScriptValue(qint64(TruncatedDateOf(Float(a, 0)).day())); }, dates);
    // The time is set aside, the date moved, and the time added back. addMonths falls back to the
    // last day of a shorter month, so 31 January plus one month is 28 or 29 February. A negative
    // number goes back in time.
    add("function IncMonth(D: TDateTime; NumberOfMonths: Integer = 1): TDateTime", [](Args &a) {
        const double v = Float(a, 0);
        const double time = v - std::trunc(v);
        const QDate d = TruncatedDateOf(v).addMonths(int(Int(a, 1)));
        return TScriptValue::MakeDate(TDateTime::fromDate(d).value() + time);
    }, dates);
    add("function IncDay(D: TDateTime; NumberOfDays: Integer = 1): TDateTime", [](Args &a) {
        // Days are whole units of the value, so the time of day survives the addition.
        return TScriptValue::MakeDate(Float(a, 0) + double(Int(a, 1)));
    }, dates);
    add("function IsLeapYear(Year: Word): Boolean", [](Args &a) { return TScriptValue(QDate::isLeapYear(int(Int(a, 0)))); }, dates);
    add(
        "function DaysInMonth(D: TDateTime): Integer",
        [](Args &a) { return TScriptValue(qint64(TruncatedDateOf(Float(a, 0)).daysInMonth())); }, dates);

    // ---- variants and arrays ----
    add("function VarToStr(V: Variant): string", [](Args &a) { return TScriptValue(a[0]->toString()); }, variants);
    add("function VarIsNull(V: Variant): Boolean", [](Args &a) { return TScriptValue(a[0]->isNull()); }, variants);
    add("function VarIsEmpty(V: Variant): Boolean", [](Args &a) { return TScriptValue(a[0]->isEmpty()); }, variants);
    add("function VarIsArray(V: Variant): Boolean", [](Args &a) { return TScriptValue(a[0]->isArray()); }, variants);
    add("function Null: Variant", [](Args &) { return TScriptValue::MakeNull(); }, variants);
    // A default TScriptValue is the unassigned state, distinct from Null: VarIsEmpty reports the
    // one, VarIsNull the other, and Assigned is false for both.
    add("function Unassigned: Variant", [](Args &) { return TScriptValue(); }, variants);
    add("function varVariant: Integer", [](Args &) { return TScriptValue(qint64(12)); }, variants);
    add("function Assigned(V: Variant): Boolean", [](Args &a) {
        return TScriptValue(!a[0]->isNull() && !a[0]->isEmpty());
    }, variants);
    add("function VarArrayOf(Values: array of Variant): Variant", [](Args &a) {
        // An array is returned as it is, and a single value is wrapped into an array of one, the
        // same leniency as in Format.
        return a[0]->isArray() ? *a[0] : TScriptValue::MakeArray(std::vector<TScriptValue>{*a[0]});
    }, variants);
    add("function VarArrayCreate(Bounds: array of Integer; VarType: Integer): Variant", [](Args &a) {
        const TScriptValue &b = *a[0];
        if (!b.isArray() || b.arrayCount() != 2)
            Fail(QStringLiteral("VarArrayCreate ожидает две границы"));
        // The two bounds are fetched relative to the low bound of their own array, so it needn't
        // start at 0.
        const qint64 low = b.arrayItem(b.arrayLow()).toInt(), high = b.arrayItem(b.arrayLow() + 1).toInt();
        // A high bound one below the low one is allowed and gives an empty array: for 0 and -1 the
        // count is -1 - 0 + 1 = 0. Both bounds must also fit in an int, since they are narrowed
        // when the array is made.
        if (high - low + 1 > MaxArrayLength || high < low - 1 || low < INT_MIN || high > INT_MAX)
            Fail(QStringLiteral("Неверные границы массива"));
        // The size in bytes is announced before the array is allocated, so this call has to stay
        // ahead of MakeArray.
        script::ReserveScriptResult((high - low + 1) * qint64(sizeof(TScriptValue)));
        return TScriptValue::MakeArray(int(low), int(high));
    }, variants);
    add("function VarArrayLowBound(A: Variant; Dim: Integer = 1): Integer", [](Args &a) {
        // Unlike Low and High, the two bound functions refuse a value that isn't an array.
        if (!a[0]->isArray())
            Fail(QStringLiteral("Значение не является массивом"));
        return TScriptValue(qint64(a[0]->arrayLow()));
    }, variants);
    add("function VarArrayHighBound(A: Variant; Dim: Integer = 1): Integer", [](Args &a) {
        if (!a[0]->isArray())
            Fail(QStringLiteral("Значение не является массивом"));
        return TScriptValue(qint64(a[0]->arrayHigh()));
    }, variants);
    add("function Low(A: Variant): Integer", [](Args &a) {
        // For anything but an array, Low is 1 and High is the text length, matching 1-based
        // characters. A loop from Low to High over an empty text runs from 1 to 0, so not at all.
        return TScriptValue(qint64(a[0]->isArray() ? a[0]->arrayLow() : 1));
    }, variants);
    add("function High(A: Variant): Integer", [](Args &a) {
        return TScriptValue(qint64(a[0]->isArray() ? a[0]->arrayHigh() : a[0]->toString().size()));
    }, variants);
    add("procedure SetLength(var A: Variant; NewLength: Integer)", [](Args &a) {
        const qint64 length = Int(a, 1);
        // Tested before either branch, so nothing is resized for a bad length and the narrowing to
        // int below can't lose digits.
        if (length < 0 || length > MaxArrayLength)
            Fail(QStringLiteral("Неверная длина %1").arg(length));
        TScriptValue &v = *a[0];
        // An unassigned variable becomes a text here, not an array. Growing pads with spaces, so
        // 'ab' set to 4 ends in two spaces, and shrinking drops the tail.
        if (v.isText() || v.isEmpty()) {
            QString s = v.toString();
            s.resize(qsizetype(length), QLatin1Char(' '));
            v = TScriptValue(s);
        } else {
            // The reservation counts the full new length, not just the growth over the old one.
            script::ReserveScriptResult(length * qint64(sizeof(TScriptValue)));
            v.setArrayLength(int(length));
        }
        return TScriptValue();
    }, variants);
    // The message is fetched when the script calls the function, so it belongs to the exception
    // current at that moment.
    add("function ExceptionMessage: string", [](Args &) { return TScriptValue(script::CurrentScriptExceptionMessage()); }, variants);
}

} // namespace

namespace script {

// TStandardLibrary is local to this source file, so other code receives it through its base type.
// Each call builds a new, fully registered instance and shares its ownership with the caller.
std::shared_ptr<TScriptModule> MakeStandardScriptLibrary()
{
    return std::make_shared<TStandardLibrary>();
}

} // namespace script
