/*
 * Computes the value of a formula given as text. ToPostfix reads the text once and puts operands
 * and operators into postfix order; EvaluateAt then walks that sequence with a small stack of
 * values. Calls and indexed words are kept as raw text and evaluated by recursion, which is why IF
 * computes just the branch it takes. Names and functions unknown here go to the OnGetVariable and
 * OnFunction handlers. Errors in the structure or in a conversion are thrown as exceptions, so a
 * caller gets either a value or an exception.
 */
#include "wire_parser.h"

#include "fw_types.h"
#include "fw_variant.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The most values that may wait on the stack within one level of evaluation; one more is a formula
// error, not a write past the array.
constexpr int StackSize = 32;
// Bounds the recursion through arguments and indexed words. The outer formula has depth 0, so
// depth 64 is still accepted and 65 is refused.
constexpr int MaxDepth = 64;

// Neg and Pos are the signs before an operand, kept apart from the two-operand Sub and Add. Open
// marks a "(" on the operator stack and is not put into the output.
enum class Op
{
    Int,
    Frac,
    Round,
    Str,
    Mul,
    Div,
    Mod,
    And,
    Or,
    Not,
    Add,
    Sub,
    Neg,
    Pos,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    Open
};

enum class Kind
{
    Number,
    Quoted,
    Bracketed,
    Word,
    Indexed,
    Call,
    Percent,
    Operator
};

struct Item
{
    // The op field has a meaning for the Operator kind alone; operands leave it at its default.
    Kind kind;
    QString text;  // the operand as written; for a call or an indexed word its name
    QString inner; // the argument list of a call, the bracket content of an indexed word
    Op op = Op::Open;
};

[[noreturn]] void FormulaError(const QString &formula)
{
    throw Exception(QStringLiteral("Ошибка в формуле  ") + formula);
}

int OperatorPriority(Op op)
{
    // A lower number binds tighter. AND and OR share the level of multiplication, above the
    // comparisons, so comparisons joined by them need parentheses: A = 1 AND B = 2 groups as (A =
    // (1 AND B)) = 2.
    switch (op) {
    case Op::Int:
    case Op::Frac:
    case Op::Round:
    case Op::Str: return 0;
    case Op::Mul:
    case Op::Div:
    case Op::Mod:
    case Op::And:
    case Op::Or:
    case Op::Not: return 1;
    case Op::Add:
    case Op::Sub:
    case Op::Neg:
    case Op::Pos: return 2;
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: return 3;
    case Op::Open: break;
    }
    // The open parenthesis ranks above the other numbers, so the popping loop in ToPostfix stops
    // at it.
    return 5;
}

bool IsPrefix(Op op)
{
    return op == Op::Int || op == Op::Frac || op == Op::Round || op == Op::Str || op == Op::Not || op == Op::Neg ||
           op == Op::Pos;
}

bool KeywordOperator(const QString &word, Op &op)
{
    static const std::array<std::pair<const char *, Op>, 8> keywords{{{"INT", Op::Int},
                                                                      {"FRAC", Op::Frac},
                                                                      {"ROUND", Op::Round},
                                                                      {"STR", Op::Str},
                                                                      {"MOD", Op::Mod},
                                                                      {"AND", Op::And},
                                                                      {"OR", Op::Or},
                                                                      {"NOT", Op::Not}}};
    // op is changed only on a match, in upper or lower case alike.
    for (const auto &[name, value] : keywords) {
        if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            op = value;
            return true;
        }
    }
    return false;
}

bool IsWordDelimiter(QChar c)
{
    // A comma is not among these, so 1,5 stays a single operand.
    switch (c.unicode()) {
    case '\r':
    case ' ':
    case '(':
    case ')':
    case '*':
    case '+':
    case '-':
    case '/':
    case '<':
    case '=':
    case '>':
    case '[': return true;
    default: return false;
    }
}

// End (exclusive) of the quoted text starting at pos: the next single quote
// that is not doubled, or the end of the text.
int ReadQuoted(const QString &s, int pos)
{
    // In 'it''s' the doubled quote at 3 and 4 is skipped as a pair, and the quote at 6 ends the
    // text, giving 7.
    int i = pos + 1;
    while (i < s.size()) {
        if (s[i] == QLatin1Char('\'')) {
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// End (exclusive) of the bracketed reference starting at pos: the matching
// "]", brackets inside single- or double-quoted parts not counted.
int ReadBracketed(const QString &s, int pos)
{
    int depth = 0;
    QChar quote;
    for (int i = pos; i < s.size(); ++i) {
        const QChar c = s[i];
        // Inside quotes nothing but the same quote character has an effect, so an apostrophe
        // within double quotes does not end them. A reference that never closes runs to the end of
        // the text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i + 1;
        }
    }
    return s.size();
}

// A word from pos: leading blanks and control characters skipped, then up to
// the next delimiter outside a double-quoted part. Returns the word's end;
// start receives its beginning.
int ReadToken(const QString &s, int pos, int &start)
{
    while (pos < s.size() && s[pos].unicode() <= ' ')
        ++pos;
    start = pos;
    bool quoted = false;
    while (pos < s.size()) {
        const QChar c = s[pos];
        // The double quotes stay in the word; they merely stop blanks and other delimiters from
        // ending it.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && IsWordDelimiter(c))
            break;
        ++pos;
    }
    return pos;
}

// Index of the ")" closing the "(" at pos, parentheses inside single quotes
// not counted; -1 when it never closes.
int MatchParenthesis(const QString &s, int pos)
{
    int depth = 0;
    for (int i = pos; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            // One less than the end, because the loop's own step then lands on the character after
            // the quoted text.
            i = ReadQuoted(s, i) - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// An argument list split at the commas of its outer level (commas inside
// single quotes or inner parentheses do not split), blanks around each
// argument dropped.
QStringList SplitArguments(const QString &s)
{
    // For a, f(b, c), 'x,y' the result is three arguments: a, then f(b, c), then 'x,y' with its
    // quotes.
    QStringList result;
    int depth = 0;
    int from = 0;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'')) {
            i = ReadQuoted(s, i) - 1;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            result << s.mid(from, i - from).trimmed();
            from = i + 1;
        }
    }
    // The last argument has no comma after it. An empty list therefore still gives one empty
    // argument.
    result << s.mid(from).trimmed();
    return result;
}

std::vector<Item> ToPostfix(const QString &s)
{
    std::vector<Item> output;
    std::vector<Op> stack;
    // Tells a sign from a subtraction: true at the start, after an operator and after "(", false
    // after an operand or ")".
    bool expectOperand = true;
    auto pushOperator = [&](Op op) {
        // A prefix operator pops nothing, since its operand is still to come. In 2 - -3 popping
        // the subtraction at the second minus would apply it before its right side exists.
        if (!IsPrefix(op)) {
            // Popping on equal priority makes operators group from the left: 8 - 3 - 2 becomes 8 3
            // - 2 - and gives 3, not 7.
            while (!stack.empty() && OperatorPriority(op) >= OperatorPriority(stack.back())) {
                output.push_back({Kind::Operator, {}, {}, stack.back()});
                stack.pop_back();
            }
        }
        stack.push_back(op);
        expectOperand = true;
    };
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        // A null character at the end of the text, so the two-character tests below fail without
        // reading past it.
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (c.unicode() <= ' ') {
            ++i;
        } else if (c == QLatin1Char(';')) {
            // A semicolon met between items ends the formula; the rest is not read.
            break;
        } else if (c == QLatin1Char('(')) {
            stack.push_back(Op::Open);
            expectOperand = true;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // Sends out what was opened inside the parentheses. Reaching the bottom without
            // finding an Open means that the ")" has no partner.
            while (!stack.empty() && stack.back() != Op::Open) {
                output.push_back({Kind::Operator, {}, {}, stack.back()});
                stack.pop_back();
            }
            if (stack.empty())
                FormulaError(s);
            stack.pop_back();
            expectOperand = false;
            ++i;
        } else if (c == QLatin1Char('<') && next == QLatin1Char('>')) {
            // Pairs are tested before single characters; otherwise "<>" would be read as two
            // operators.
            pushOperator(Op::Ne);
            i += 2;
        } else if ((c == QLatin1Char('<') || c == QLatin1Char('>')) && next == QLatin1Char('=')) {
            pushOperator(c == QLatin1Char('<') ? Op::Le : Op::Ge);
            i += 2;
        } else if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
            const bool minus = c == QLatin1Char('-');
            // In 2 - -3 * 4 the first minus is Sub and the second Neg. Neg binds looser than Mul,
            // so the order is 2 3 4 * Neg Sub, that is 2 - (-12) = 14.
            pushOperator(expectOperand ? (minus ? Op::Neg : Op::Pos) : (minus ? Op::Sub : Op::Add));
            ++i;
        } else if (QStringLiteral("*/<=>").contains(c)) {
            // The operators stand in the same order as the characters of the string; the index
            // found in one is used in the other.
            static const Op ops[] = {Op::Mul, Op::Div, Op::Lt, Op::Eq, Op::Gt};
            pushOperator(ops[QStringLiteral("*/<=>").indexOf(c)]);
            ++i;
        } else {
            // An operand; a "%" and the character after it stay at its front.
            const int begin = i;
            int pos = i;
            Kind kind = Kind::Word;
            // In %d[Name] the operand is read on from the bracket, and the whole text, prefix
            // included, becomes the name of the variable. A lone "%" at the end of the formula is
            // treated as a word.
            if (c == QLatin1Char('%') && i + 1 < s.size()) {
                kind = Kind::Percent;
                pos += 2;
            }
            int end = 0;
            int wordStart = pos;
            if (pos < s.size() && s[pos] == QLatin1Char('\'')) {
                end = ReadQuoted(s, pos);
                kind = kind == Kind::Percent ? kind : Kind::Quoted;
            } else if (pos < s.size() && s[pos] == QLatin1Char('[')) {
                end = ReadBracketed(s, pos);
                kind = kind == Kind::Percent ? kind : Kind::Bracketed;
            } else {
                end = ReadToken(s, pos, wordStart);
            }
            i = end;
            if (kind == Kind::Percent) {
                output.push_back({Kind::Percent, s.mid(begin, end - begin), {}});
                expectOperand = false;
                continue;
            }
            const QString word = s.mid(wordStart, end - wordStart);
            if (kind != Kind::Word) {
                output.push_back({kind, word, {}});
                expectOperand = false;
                continue;
            }
            if (word.isEmpty())
                continue;
            const QChar first = word[0];
            Op op;
            // The order of these tests decides the meaning: keywords come before calls, so
            // INT(2.7) is the prefix operator INT in front of a parenthesised value, not a
            // function call. Whether a number is well formed is found out later, in TextNumber.
            if (first.isDigit() || first == QLatin1Char(',') || first == QLatin1Char('.')) {
                output.push_back({Kind::Number, word, {}});
            } else if (KeywordOperator(word, op)) {
                pushOperator(op);
                continue;
            } else if (end < s.size() && s[end] == QLatin1Char('(')) {
                const int close = MatchParenthesis(s, end);
                if (close < 0)
                    FormulaError(s);
                // Keeps the text between the parentheses unparsed and continues after the closing
                // one.
                output.push_back({Kind::Call, word, s.mid(end + 1, close - end - 1)});
                i = close + 1;
            } else if (end < s.size() && s[end] == QLatin1Char('[')) {
                const int close = ReadBracketed(s, end);
                // Drops the closing bracket if there is one: for A[2] the content is 2. An
                // unclosed bracket takes the rest of the text as its content.
                const int contentEnd = s[close - 1] == QLatin1Char(']') && close - 1 > end ? close - 1 : close;
                output.push_back({Kind::Indexed, word, s.mid(end + 1, contentEnd - end - 1)});
                i = close;
            } else {
                output.push_back({Kind::Word, word, {}});
            }
            expectOperand = false;
        }
    }
    while (!stack.empty()) {
        // An Open still on the stack means a "(" that was never closed.
        if (stack.back() == Op::Open)
            FormulaError(s);
        output.push_back({Kind::Operator, {}, {}, stack.back()});
        stack.pop_back();
    }
    return output;
}

bool IsText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool IsWhole(const QVariant &v)
{
    const int id = v.typeId();
    // Booleans are not counted as whole, so Arithmetic returns a double when one takes part.
    return id == QMetaType::Int || id == QMetaType::LongLong || id == QMetaType::UInt || id == QMetaType::ULongLong;
}

double Number(const QVariant &v)
{
    bool ok = false;
    const double value = Variant::ToFloat(v, &ok);
    if (!ok)
        throw EFormulaConvertError(QLatin1Char('\'') + Variant::ToString(v) + QStringLiteral("' не является числом"));
    return value;
}

double TextNumber(const QString &text)
{
    return Number(QVariant(text));
}

// Nearest whole number, a half going to the even neighbour.
double RoundHalfEven(double x)
{
    // For 2.5 the lower neighbour 2 is even and is taken; 3.5 goes to 4. Since floor goes down,
    // -2.5 has the lower neighbour -3, which is odd, and gives -2.
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff < 0.5)
        return lower;
    if (diff > 0.5)
        return lower + 1.0;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int ToInt32(double x)
{
    const double r = RoundHalfEven(x);
    // The range is tested before the cast, because converting a double outside the range of int is
    // undefined in C++. The finite test catches NaN, for which both comparisons would be false.
    if (!std::isfinite(r) || r < std::numeric_limits<qint32>::min() || r > std::numeric_limits<qint32>::max())
        throw EFormulaConvertError(QLatin1Char('\'') + Variant::ToString(x) +
                                   QStringLiteral("' не является целым числом"));
    return int(r);
}

double Snapped(double x)
{
    // Removes the noise of binary fractions: 0.29 * 100 is slightly below 29 as a double and would
    // otherwise be cut to 28 by INT.
    const double whole = std::round(x);
    return std::fabs(x - whole) < 1e-10 ? whole : x;
}

QVariant Arithmetic(Op op, const QVariant &l, const QVariant &r)
{
    const bool whole = IsWhole(l) && IsWhole(r);
    const double x = Number(l);
    const double y = Number(r);
    double value = 0.0;
    switch (op) {
    // OR adds and AND multiplies, so 1 OR 1 gives 2; a nonzero result counts as true in IF and
    // NOT.
    case Op::Add:
    case Op::Or: value = x + y; break;
    case Op::Sub: value = x - y; break;
    default: value = x * y; break;
    }
    // Below this bound a double holds whole numbers exactly, so the result can go back to an
    // integer without loss. Larger results stay doubles.
    if (whole && std::fabs(value) < 9e15)
        return QVariant(qint64(value));
    return QVariant(value);
}

int CompareValues(const QVariant &l, const QVariant &r)
{
    // Text order applies when both sides are text or empty: '10' comes before '9'. If one side is
    // a number, the other is converted, and '10' is greater than 9.
    const bool textL = IsText(l) || Variant::IsEmpty(l);
    const bool textR = IsText(r) || Variant::IsEmpty(r);
    if (textL && textR)
        return QString::compare(Variant::ToString(l), Variant::ToString(r));
    const double x = Number(l);
    const double y = Number(r);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QVariant Binary(Op op, const QVariant &l, const QVariant &r)
{
    switch (op) {
    case Op::Add:
        // Two texts are joined; a text with a number is added, so '2' + 3 gives 5.
        if (IsText(l) && IsText(r))
            return QVariant(l.toString() + r.toString());
        return Arithmetic(op, l, r);
    case Op::Sub:
    case Op::Mul:
    case Op::And:
    case Op::Or: return Arithmetic(op, l, r);
    case Op::Div: {
        const double y = Number(r);
        // Division by zero gives 0, and the left side is not even converted. MOD by zero throws
        // instead.
        if (y == 0.0)
            return QVariant(0);
        return QVariant(Number(l) / y);
    }
    case Op::Mod: {
        // Both sides are first rounded to whole numbers, so 7.5 MOD 2 is 8 MOD 2, which is 0.
        const int x = ToInt32(Number(l));
        const int y = ToInt32(Number(r));
        if (y == 0)
            throw Exception(QStringLiteral("Деление на ноль в формуле"));
        // The remainder by -1 is 0 for each x; it is answered directly because the smallest int
        // divided by -1 overflows.
        return QVariant(y == -1 ? 0 : x % y);
    }
    default: break;
    }
    // The arithmetic operators have returned by now; what is left are the comparisons, which give
    // 1 or 0.
    const int c = CompareValues(l, r);
    bool holds = false;
    switch (op) {
    case Op::Eq: holds = c == 0; break;
    case Op::Ne: holds = c != 0; break;
    case Op::Lt: holds = c < 0; break;
    case Op::Gt: holds = c > 0; break;
    case Op::Le: holds = c <= 0; break;
    default: holds = c >= 0; break;
    }
    return QVariant(holds ? 1 : 0);
}

QVariant Prefix(Op op, const QVariant &v)
{
    switch (op) {
    // Cuts toward zero: -2.7 gives -2, and FRAC below gives -0.7 for the same value.
    case Op::Int: return QVariant(std::trunc(Snapped(Number(v))));
    case Op::Frac: {
        const double x = Snapped(Number(v));
        return QVariant(x - std::trunc(x));
    }
    case Op::Round: return QVariant(ToInt32(Number(v)));
    case Op::Str: return QVariant(Variant::ToString(v));
    case Op::Not: return QVariant(Number(v) == 0.0 ? 1 : 0);
    case Op::Neg:
        // Whole numbers stay whole within the same bound that Arithmetic uses; others are negated
        // as doubles.
        if (IsWhole(v) && std::llabs(v.toLongLong()) < 9000000000000000LL)
            return QVariant(-v.toLongLong());
        return QVariant(-Number(v));
    // A leading plus returns its operand unchanged, text included.
    default: return v;
    }
}

QString Unquoted(const QString &quoted)
{
    QString body = quoted.mid(1);
    // A quotation that ran to the end of the formula has no closing quote to drop.
    if (body.endsWith(QLatin1Char('\'')))
        body.chop(1);
    return body.replace(QStringLiteral("''"), QStringLiteral("'"));
}

QVariant StrToDate(const QString &text)
{
    const QString s = text.trimmed();
    // The day comes first, with or without leading zeros, as in 05.03.2024 or 5.3.2024.
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate date = QDate::fromString(s, QLatin1String(format));
        if (date.isValid())
            return QVariant::fromValue(TDate(TDateTime::fromDate(date)));
    }
    throw EFormulaConvertError(QLatin1Char('\'') + text + QStringLiteral("' не является датой"));
}

QVariant StrToTime(const QString &text)
{
    const QString s = text.trimmed();
    // The seconds may be left out, and the hour may have a single digit.
    for (const char *format : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"}) {
        const QTime time = QTime::fromString(s, QLatin1String(format));
        if (time.isValid())
            return QVariant::fromValue(TTime(TDateTime::fromTime(time)));
    }
    throw EFormulaConvertError(QLatin1Char('\'') + text + QStringLiteral("' не является временем"));
}

} // namespace

void TParser::Evaluate(const QString &formula, QVariant &result)
{
    result = EvaluateAt(formula, 0);
}

QVariant TParser::Evaluate(const QString &formula)
{
    return EvaluateAt(formula, 0);
}

QVariant TParser::EvaluateAt(const QString &formula, int depth)
{
    if (depth > MaxDepth)
        FormulaError(formula);
    const std::vector<Item> postfix = ToPostfix(formula);
    std::array<QVariant, StackSize> stack;
    // An empty formula, or an empty argument evaluated by recursion, pushes nothing and so yields
    // this 0.
    stack[0] = QVariant(0);
    int top = -1;
    auto push = [&](const QVariant &v) {
        if (top + 1 >= StackSize)
            FormulaError(formula);
        stack[++top] = v;
    };
    // The handler receives name, while shown keeps the spelling of the formula for the error
    // message. A handler that sets nothing leaves an invalid value, which is pushed as it is.
    auto variable = [&](const QString &name, const QString &shown) {
        if (!OnGetVariable)
            throw Exception(QStringLiteral("Неизвестное имя \"") + shown + QStringLiteral("\" в формуле"));
        QVariant value;
        OnGetVariable(name, value);
        return value;
    };
    for (const Item &item : postfix) {
        switch (item.kind) {
        case Kind::Number: push(TextNumber(item.text)); break;
        case Kind::Quoted: push(Unquoted(item.text)); break;
        case Kind::Bracketed: {
            // Strips the brackets. The case of the content is kept here, unlike that of plain
            // words, which reach the handler in upper case.
            const QString content =
                item.text.mid(1, item.text.endsWith(QLatin1Char(']')) ? item.text.size() - 2 : item.text.size() - 1);
            push(variable(content, item.text));
            break;
        }
        case Kind::Percent: push(variable(item.text, item.text)); break;
        case Kind::Word:
            // The two constants are tested first, so the handler is not asked for them.
            if (item.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                push(QVariant(true));
            else if (item.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                push(QVariant(false));
            else
                push(variable(item.text.toUpper(), item.text));
            break;
        case Kind::Indexed:
            // A[2] is rewritten as GETARRAY(A, 2) and evaluated as a formula, so it ends in the
            // call branch and reaches OnFunction under that name.
            push(EvaluateAt(QStringLiteral("GETARRAY(") + item.text + QStringLiteral(", ") + item.inner +
                                QLatin1Char(')'),
                            depth + 1));
            break;
        case Kind::Call: {
            const QString name = item.text.toUpper();
            const QStringList args = SplitArguments(item.inner);
            // Missing arguments become empty text, and those after the third are not used. An IF
            // without its third argument therefore gives 0 when the condition fails.
            const QString a1 = args.value(0);
            const QString a2 = args.value(1);
            const QString a3 = args.value(2);
            if (name == QLatin1String("IF")) {
                // The condition is cut to a whole number, so 0.5 counts as false.
                const double condition = TextNumber(Variant::ToString(EvaluateAt(a1, depth + 1)));
                push(EvaluateAt(std::trunc(condition) != 0.0 ? a2 : a3, depth + 1));
            } else if (name == QLatin1String("COPY")) {
                const QString text = Variant::ToString(EvaluateAt(a1, depth + 1));
                // Positions count from 1 and smaller ones are raised to 1: COPY('ABCDE', 2, 3)
                // gives BCD. A count of zero or less, or a start past the end, gives empty text.
                const int start = std::max(1, ToInt32(Number(EvaluateAt(a2, depth + 1))));
                const int count = ToInt32(Number(EvaluateAt(a3, depth + 1)));
                push(count <= 0 || start > text.size() ? QString() : text.mid(start - 1, count));
            } else if (name == QLatin1String("STRTODATE")) {
                push(StrToDate(Variant::ToString(EvaluateAt(a1, depth + 1))));
            } else if (name == QLatin1String("STRTOTIME")) {
                push(StrToTime(Variant::ToString(EvaluateAt(a1, depth + 1))));
            } else {
                if (!OnFunction)
                    throw Exception(QStringLiteral("Неизвестная функция \"") + item.text +
                                    QStringLiteral("\" в формуле"));
                QVariant result;
                // The arguments are passed as formula text, not as values; evaluating them is left
                // to the handler.
                OnFunction(name, QVariant(a1), QVariant(a2), QVariant(a3), result);
                push(result);
            }
            break;
        }
        case Kind::Operator:
            if (IsPrefix(item.op)) {
                if (top < 0)
                    FormulaError(formula);
                stack[top] = Prefix(item.op, stack[top]);
            } else {
                if (top < 1)
                    FormulaError(formula);
                // The right operand lies on top; the left one below it is overwritten with the
                // result. A missing operand, as in "2 *", has been refused above.
                const QVariant right = stack[top--];
                stack[top] = Binary(item.op, stack[top], right);
            }
            break;
        }
    }
    return stack[0];
}
