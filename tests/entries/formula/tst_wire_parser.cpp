/*
 * Pins down the formula language of TParser: arithmetic, comparison, text and date functions, the
 * types of results and the wording of errors. Most formulas go straight to Evaluate, while
 * expected errors go through Message, which turns the exception into its text. Names and functions
 * the parser does not know are passed to two hooks that the caller sets on the instance, and are
 * errors without them. Several tests reuse one parser on purpose, since a formula must not leave
 * anything behind for the next.
 */
#include "formula/wire_parser.h"

#include "fw_types.h"
#include "fw_variant.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// What a formula gives: a number, a text, or an error whose message starts
// with the text given.
struct Case
{
    const char *formula;
    // Selects which field holds the expectation: number for Number, text for the other two.
    enum
    {
        Number,
        Text,
        Error
    } kind;
    double number = 0;
    const char *text = "";
};

// Gives a fixed marker when the formula evaluates without error, so a missing error shows up as a
// readable mismatch. Only Exception is caught; another kind of exception would fail the calling
// test.
QString Message(TParser &parser, const QString &formula)
{
    try {
        parser.Evaluate(formula);
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(WireParser, EvaluatesTheDocumentedAndTheDecidedCases)
{
    // clang-format off
    const Case cases[] = {
        {"", Case::Number, 0},
        {"1,5 + 2.5", Case::Number, 4},
        {"2 + 3 * 4", Case::Number, 14},
        {"(2 + 3) * 4", Case::Number, 20},
        {"10 - 4 - 3", Case::Number, 3},
        {"7 / 0", Case::Number, 0},
        {"7 / 2", Case::Number, 3.5},
        {"ROUND 2.5", Case::Number, 2},
        {"ROUND(3.5)", Case::Number, 4},
        {"ROUND(-2.5)", Case::Number, -2},
        {"round 1.5", Case::Number, 2},
        {"INT 2.99999999999999", Case::Number, 3},
        {"INT 2.7", Case::Number, 2},
        {"INT(-2.7)", Case::Number, -2},
        {"FRAC 5.00000000001", Case::Number, 0},
        {"FRAC 5.25", Case::Number, 0.25},
        {"FRAC(-5.25)", Case::Number, -0.25},
        {"INT 2.7 + 1", Case::Number, 3},
        {"3 > 2", Case::Number, 1},
        {"(3 > 2) AND (1 = 2)", Case::Number, 0},
        {"(3 > 2) OR (1 = 2)", Case::Number, 1},
        {"(3 > 2) or (1 = 1)", Case::Number, 2},
        {"NOT 0", Case::Number, 1},
        {"not 5", Case::Number, 0},
        {"2 <> 3", Case::Number, 1},
        {"2 >= 3", Case::Number, 0},
        {"3 <= 3", Case::Number, 1},
        {"'10' > 9", Case::Number, 1},
        {"'b' > 'a'", Case::Number, 1},
        {"'10' < '9'", Case::Number, 1},
        {"7 MOD 3", Case::Number, 1},
        {"7 mod 3 + 1", Case::Number, 2},
        {"IF(0, COPY('abc', 'x', 1), 5)", Case::Number, 5},
        {"IF(2 > 1, 'yes', COPY('abc', 'x', 1))", Case::Text, 0, "yes"},
        {"IF(0.9, 1, 2)", Case::Number, 2},
        {"COPY('abcdef', 2, 3)", Case::Text, 0, "bcd"},
        {"COPY('abcdef', 5, 10)", Case::Text, 0, "ef"},
        {"COPY('a,(b', 2, 2)", Case::Text, 0, ",("},
        {"'it''s'", Case::Text, 0, "it's"},
        {"'ab' + 'cd'", Case::Text, 0, "abcd"},
        {"STR 12.5", Case::Text, 0, "12.5"},
        {"12 * 2 ; 1 + garbage (", Case::Number, 24},
        {"12 * 2;", Case::Error, 0, "'2;' не является числом"},
        {"IF(1, 2", Case::Error, 0, "Ошибка в формуле  IF(1, 2"},
        {"IF('x', 1, 2)", Case::Error, 0, "'x' не является числом"},
        {"COPY('abc', 'x', 1)", Case::Error, 0, "'x' не является числом"},
        {"1 + 'abc'", Case::Error, 0, "'abc' не является числом"},
        {"2x + 1", Case::Error, 0, "'2x' не является числом"},
        {"STRTODATE('31.02.2026')", Case::Error, 0, "'31.02.2026' не является датой"},
        {"STRTOTIME('25:00:00')", Case::Error, 0, "'25:00:00' не является временем"},
        // Decided: a sign right after an operator is arithmetic, so a stored
        // negative value substituted into a formula keeps its meaning.
        {"10 - -5", Case::Number, 15},
        {"2 * -3", Case::Number, -6},
        {"2 * -3 + 1", Case::Number, -5},
        {"ROUND -2.5", Case::Number, -2},
        {"-2 + 3", Case::Number, 1},
        {"2 * NOT 0", Case::Number, 2},
        // Decided: a missing operand, an unbalanced parenthesis and more than
        // 32 stack positions are formula errors.
        {"2 +", Case::Error, 0, "Ошибка в формуле  2 +"},
        {"* 2", Case::Error, 0, "Ошибка в формуле  * 2"},
        {"(2 + 3", Case::Error, 0, "Ошибка в формуле  (2 + 3"},
        {"2 + 3)", Case::Error, 0, "Ошибка в формуле  2 + 3)"},
        {"7 MOD 0", Case::Error, 0, "Деление на ноль в формуле"},
        {"ROUND 3000000000", Case::Error, 0, "'3000000000' не является целым числом"},
    };
    // clang-format on
    TParser parser;
    // Two texts compare as text, so '10' is less than '9', while a text against a number compares
    // as numbers. IF evaluates only the chosen branch, so a faulty COPY in the other one does no
    // harm, and a condition of 0.9 counts as false. All rows share one parser, so the rows after
    // an error also show that it recovered.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        const QString formula = QString::fromUtf8(c.formula);
        if (c.kind == Case::Error) {
            // The message is compared whole, including the operand or formula it quotes.
            EXPECT_EQ(Message(parser, formula), QString::fromUtf8(c.text));
            continue;
        }
        QVariant result;
        // An unexpected exception ends the test here, because the checks below need a result.
        ASSERT_NO_THROW(parser.Evaluate(formula, result));
        if (c.kind == Case::Text) {
            EXPECT_EQ(result.typeId(), QMetaType::QString);
            EXPECT_EQ(result.toString(), QString::fromUtf8(c.text));
        } else {
            // The type is checked apart from the value, so a number handed back as text does not
            // pass.
            EXPECT_NE(result.typeId(), QMetaType::QString);
            EXPECT_NEAR(Variant::ToFloat(result), c.number, 1e-12);
        }
    }
}

// Comparisons and ROUND give an integer, division gives a double and the two words give booleans
// in either case. Callers that look at the type of a result depend on this.
TEST(WireParser, GivesTheDocumentedValueTypes)
{
    TParser parser;
    EXPECT_EQ(parser.Evaluate(QStringLiteral("ROUND 7.5")).typeId(), QMetaType::Int);
    EXPECT_EQ(parser.Evaluate(QStringLiteral("1 = 1")).typeId(), QMetaType::Int);
    EXPECT_EQ(parser.Evaluate(QStringLiteral("TRUE")), QVariant(true));
    EXPECT_EQ(parser.Evaluate(QStringLiteral("false")), QVariant(false));
    EXPECT_EQ(parser.Evaluate(QStringLiteral("7 / 2")).typeId(), QMetaType::Double);
}

TEST(WireParser, ReadsDatesAndTimesInTheFixedFormatsWhateverTheLocale)
{
    const QLocale before;
    // The United States format puts the month first, so a parser that followed the default locale
    // would not read this text as 5 March.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TParser parser;
    const QVariant date = parser.Evaluate(QStringLiteral("STRTODATE('05.03.2026')"));
    const QVariant time = parser.Evaluate(QStringLiteral("STRTOTIME('13:45:10')"));
    // The default locale belongs to the whole process, so it is put back before the checks.
    QLocale::setDefault(before);
    EXPECT_EQ(date.value<TDate>().date(), QDate(2026, 3, 5));
    EXPECT_EQ(time.value<TTime>().time(), QTime(13, 45, 10));
}

TEST(WireParser, HandsNamesReferencesAndUnknownFunctionsToTheHooks)
{
    TParser parser;
    QStringList asked;
    // The hook gets bracket content without its outer brackets. With B as -5 and other names as
    // 12.5, the first formula is 12.5 - 12.5 * -5 = 75.
    parser.OnGetVariable = [&](const QString &name, QVariant &value) {
        asked << name;
        value = name == QLatin1String("B") ? QVariant(-5.0) : QVariant(12.5);
    };
    QStringList calls;
    // Arguments arrive as unevaluated source text, so "1 + 2" stays as written and a comma inside
    // quotes or parentheses does not split. The hook takes three arguments, and the fourth one in
    // the call to sum is not passed on.
    parser.OnFunction = [&](const QString &name, const QVariant &a1, const QVariant &a2, const QVariant &a3,
                            QVariant &result) {
        calls << name + QLatin1Char('|') + a1.toString() + QLatin1Char('|') + a2.toString() + QLatin1Char('|') +
                     a3.toString();
        result = 2;
    };
    // Bracket content as written (nested brackets, brackets in quotes);
    // words in upper case.
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(QStringLiteral("[PSumTotal] - [.Sum[']']] * b"))), 75.0);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("PSumTotal"), QStringLiteral(".Sum[']']"), QStringLiteral("B")}));
    // A stored negative value after a minus.
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(
                         QStringLiteral("[A] - [B]").replace(QStringLiteral("[B]"), QStringLiteral("-5")))),
                     17.5);
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(QStringLiteral("sum(1 + 2, 'a,b', (3, 4), 9) * 3"))), 6.0);
    // An index after a name becomes a call to GETARRAY with the name and the index as its first
    // two arguments. The name keeps its case here, unlike function names, which arrive in upper
    // case.
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(QStringLiteral("Rates[2]"))), 2.0);
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(QStringLiteral("NoArgs()"))), 2.0);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("SUM|1 + 2|'a,b'|(3, 4)"), QStringLiteral("GETARRAY|Rates|2|"),
                                  QStringLiteral("NOARGS|||")}));
}

// The messages quote the name as the user typed it, not in the upper case the hooks receive, and
// keep the brackets of a bracketed name.
TEST(WireParser, WithoutHooksNamesAndFunctionsAreClearErrors)
{
    TParser parser;
    EXPECT_EQ(Message(parser, QStringLiteral("Total + 1")), QStringLiteral("Неизвестное имя \"Total\" в формуле"));
    EXPECT_EQ(Message(parser, QStringLiteral("[Sum]")), QStringLiteral("Неизвестное имя \"[Sum]\" в формуле"));
    EXPECT_EQ(Message(parser, QStringLiteral("Avg(1)")), QStringLiteral("Неизвестная функция \"Avg\" в формуле"));
}

TEST(WireParser, HostileFormulasFailCleanlyAndLeaveNoState)
{
    TParser parser;
    // 40 nested sums need more than 32 stack positions.
    QString deep;
    // Each level leaves a number and a pending plus waiting for the parenthesis to close. The
    // parentheses are balanced, so depth is the only reason for the error.
    for (int i = 0; i < 40; ++i)
        deep += QStringLiteral("1 + (");
    deep += QStringLiteral("1") + QString(40, QLatin1Char(')'));
    EXPECT_EQ(Message(parser, deep), QStringLiteral("Ошибка в формуле  ") + deep);
    // Calls nested far deeper than any setting: an error, not a crash.
    QString calls = QStringLiteral("1");
    // Each call sits in the chosen branch of the one around it, so evaluation really has to
    // descend through all 500.
    for (int i = 0; i < 500; ++i)
        calls = QStringLiteral("IF(1, ") + calls + QStringLiteral(", 0)");
    EXPECT_TRUE(Message(parser, calls).startsWith(QStringLiteral("Ошибка в формуле  ")));
    // The result of these broken formulas is not compared. What counts is that Message returns,
    // with an error text or its marker.
    for (const char *text : {"'unterminated", "[open", "((((", "))", "%", "IF(", "COPY(,,,,)", "\n\t;", "- - -"})
        EXPECT_NO_FATAL_FAILURE(Message(parser, QString::fromUtf8(text)));
    // The same instance evaluates the next formula from a clean stack.
    EXPECT_DOUBLE_EQ(Variant::ToFloat(parser.Evaluate(QStringLiteral("2 + 2"))), 4.0);
}
