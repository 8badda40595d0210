// The functions report scripts call, run through the script engine as a
// report script calls them.

#include "flow_forms_fixture.h"
#include "report/flow_report_functions.h"

#include "fw_words.h"
#include "script/script_engine.h"
#include "session/shell_constants.h"

#include <gtest/gtest.h>

namespace {

// Builds a fresh engine for the script, so nothing one case sets in it can reach the next. The
// answer is whatever the script assigned to Result, read back as text. An exception raised while
// the script runs is not caught here, which the EXPECT_ANY_THROW checks below rely on.
QString RunText(const QString &text)
{
    TScript script;
    script.SetText(text);
    script.Execute();
    return script.ResultText();
}

// Sets the program-wide decimal separator for one block.
struct SystemSeparator
{
    // The initializer list copies the current separator before the body overwrites it; the other
    // way round, the destructor would put back the test's own value.
    explicit SystemSeparator(QChar separator) : saved(ScriptFormatSettings().DecimalSeparator)
    {
        ScriptFormatSettings().DecimalSeparator = separator;
    }
    // Runs on leaving the block by an exception as well, so one failing case cannot change how
    // later cases read numbers.
    ~SystemSeparator() { ScriptFormatSettings().DecimalSeparator = saved; }
    QChar saved;
};

} // namespace

TEST(ReportFunctions, RegisteredAsWritten)
{
    // Repeated at the start of each plain test, so that any of them can run alone; registering
    // again within one process therefore has to be harmless.
    RegisterReportScriptFunctions();
    QStringList declarations;
    // The lookup below compares whole strings: the blanks before a bracket, the letter case and
    // the closing semicolon (which GetOrgParam's line lacks) all count. Further declarations in
    // the same category do not fail the test.
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        if (info.category == QLatin1String("Korvel"))
            declarations << info.declaration;
    for (const char *expected :
         {"function GetOrgParam(aID: ObjectID; aParamNameEng: string): String",
          "function PSumToTextCurrency (PSum: double; aCurrencyID: TObjectID; bracket: boolean = True; aUSD: Boolean = "
          "False; aDelimiter: string; aShowZero: Boolean = False ): string;",
          "function IntToText (PSum: double; aCurrencyID: TObjectID): string;",
          "function FormatSum(aSum: string; aRoundTo: integer; aShowZero: Boolean = False ): string;",
          "function GetConst(aName: string; aIsGlobal: Boolean = False ): string;",
          "function ParseText(aStr: string; aDelimiter: string;)",
          "function StartOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;",
          "function EndOfAMonth(Const AYear: Word; Const AMonth: Word): TDateTime;",
          "function DayOfTheYear(const AValue: TDateTime): Word;"})
        EXPECT_TRUE(declarations.contains(QString::fromUtf8(expected))) << expected;
}

TEST(ReportFunctions, FormatSumWithEitherSystemSeparator)
{
    RegisterReportScriptFunctions();
    struct Case
    {
        char system;
        const char *call;
        const char *expected;
    };
    // The input may use the system separator or a dot, while the result has a dot and blanks
    // between thousands: under ',' both '1234,5' and '1234.5' give "1 234.50". Under '.' the text
    // '1234,5' is no number and comes back as it was, like any other text that cannot be read.
    // Zero gives an empty text unless the third argument is True, and with no decimals it then
    // keeps a leading blank, " 0". Rounding to 0 or to -1 turns 1234.5 into "1 235".
    for (const Case &c : {
             Case{',', "FormatSum('1234,5', 2)", "1 234.50"},
             Case{',', "FormatSum('1234,5', 0)", "1 235"},
             Case{',', "FormatSum('1234.5', 2)", "1 234.50"},
             Case{',', "FormatSum('-1234567,891', 2)", "-1 234 567.89"},
             Case{',', "FormatSum('0', 2)", ""},
             Case{',', "FormatSum('0', 2, True)", "0.00"},
             Case{',', "FormatSum('0', 0, True)", " 0"},
             Case{',', "FormatSum('сто', 2)", "сто"},
             Case{',', "FormatSum('', 2)", ""},
             Case{'.', "FormatSum('1234.5', 2)", "1 234.50"},
             Case{'.', "FormatSum('1234.5', -1)", "1 235"},
             Case{'.', "FormatSum('1234,5', 2)", "1234,5"},
             Case{'.', "FormatSum('12 345', 2)", "12 345"},
         }) {
        // Lives for one pass of the loop, so it is still in force when the setting is compared
        // after the script has run.
        SystemSeparator separator{QLatin1Char(c.system)};
        EXPECT_EQ(RunText(QStringLiteral("Result := ") + QString::fromUtf8(c.call) + QStringLiteral(";")),
                  QString::fromUtf8(c.expected))
            << c.system << " " << c.call;
        // No program-wide setting is left changed.
        EXPECT_EQ(ScriptFormatSettings().DecimalSeparator, QLatin1Char(c.system));
    }
}

TEST(ReportFunctions, TextsAndDates)
{
    RegisterReportScriptFunctions();
    struct Case
    {
        const char *script;
        const char *expected;
    };
    // In ParseText every piece ends in a line break, the last one too, so an empty text still
    // gives one empty line. Each character of the delimiter string splits by itself: ';,' never
    // occurs whole in 'a;;b', yet the text falls into "a", "" and "b". EndOfAMonth is the last
    // millisecond of the month, and 1 March 2024 is day 31 + 29 + 1 = 61.
    for (const Case &c : {
             Case{"Result := ParseText('a;b;c', ';');", "a\r\nb\r\nc\r\n"},
             Case{"Result := ParseText('a;;b', ';,');", "a\r\n\r\nb\r\n"},
             Case{"Result := ParseText('', ';');", "\r\n"},
             Case{"Result := FormatDateTime('dd.mm.yyyy hh:nn:ss', StartOfAMonth(2024, 2));", "01.02.2024 00:00:00"},
             Case{"Result := FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', EndOfAMonth(2024, 2));",
                  "29.02.2024 23:59:59.999"},
             Case{"Result := FormatDateTime('dd.mm.yyyy', EndOfAMonth(2023, 2));", "28.02.2023"},
             Case{"Result := FormatDateTime('dd.mm.yyyy', EndOfAMonth(2023, 12));", "31.12.2023"},
             Case{"Result := IntToStr(DayOfTheYear(EncodeDate(2024, 1, 1)));", "1"},
             Case{"Result := IntToStr(DayOfTheYear(EncodeDate(2024, 3, 1)));", "61"},
             Case{"Result := IntToStr(DayOfTheYear(EncodeDate(2023, 12, 31)));", "365"},
         })
        EXPECT_EQ(RunText(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected)) << c.script;
    // A month out of range is an error; it does not roll over into January of the next year.
    EXPECT_ANY_THROW(RunText(QStringLiteral("Result := StartOfAMonth(2024, 13);")));
}

class ReportFunctionsOnDatabase : public FlowTest
{};

TEST_F(ReportFunctionsOnDatabase, OrganisationCurrencyAndConstants)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Альфа")));
    const TObjectID unn = NewParam(QStringLiteral("UNN"), QStringLiteral("УНН"), Root);
    NewValue(org->GetID(), unn, QStringLiteral("190000001"));
    const TObjectID currency = NewCurrency(QStringLiteral("RUX"));
    SetConstValue("REPORT_TEST_COMMON", QStringLiteral("общее"));
    SetUserConstValue("REPORT_TEST_OWN", QStringLiteral("своё"));
    // Committed before the first script runs, so the rows can be found even by a function that
    // reads through another transaction.
    session->Commit();

    // The expected amounts in words come from the stored currency's own SumInWords. The cases thus
    // check that the script function finds the currency and passes the arguments on in the right
    // order, not the wording itself.
    TFWPtr<TpdCurrency> stored(TPDObject::CreateById<TpdCurrency>(session, currency));
    const QString orgId = IDToStr(org->GetID());
    const QString currencyId = IDToStr(currency);
    struct Case
    {
        QString script;
        QString expected;
    };
    // The parameter name is matched without regard to case ('unn' finds UNN), and an unknown
    // parameter or organisation gives an empty text. IntToText cuts the fraction off, so 1234.99
    // is written out as 1234. GetConst without its flag sees just the user's own constants; with
    // True it finds the common one and the user's own.
    for (const Case &c : {
             Case{"Result := GetOrgParam('" + orgId + "', 'unn');", QStringLiteral("190000001")},
             Case{"Result := GetOrgParam('" + orgId + "', 'OKPO');", QString()},
             Case{QStringLiteral("Result := GetOrgParam('987654', 'UNN');"), QString()},
             Case{"Result := PSumToTextCurrency(1234.05, '" + currencyId + "', False, False, ' ');",
                  stored->SumInWords(1234.05, false, false, QStringLiteral(" "), false)},
             Case{"Result := PSumToTextCurrency(0, '" + currencyId + "', True, False, ' ', True);",
                  stored->SumInWords(0, true, false, QStringLiteral(" "), true)},
             Case{"Result := IntToText(1234.99, '" + currencyId + "');",
                  IntegerToWords(false, TObjectID::fromInt(1234))},
             Case{QStringLiteral("Result := IntToText(1234, '987654');"), QString()},
             Case{QStringLiteral("Result := GetConst('REPORT_TEST_COMMON');"), QString()},
             Case{QStringLiteral("Result := GetConst('REPORT_TEST_COMMON', True);"), QStringLiteral("общее")},
             Case{QStringLiteral("Result := GetConst('REPORT_TEST_OWN');"), QStringLiteral("своё")},
             Case{QStringLiteral("Result := GetConst('REPORT_TEST_OWN', True);"), QStringLiteral("своё")},
         })
        EXPECT_EQ(RunText(c.script), c.expected) << c.script.toStdString();
    // Without this the comparisons above would also pass if both sides were empty.
    EXPECT_FALSE(stored->SumInWords(1234.05, false, false, QStringLiteral(" "), false).isEmpty());
    // A currency that is not stored cannot be written out.
    EXPECT_ANY_THROW(RunText(QStringLiteral("Result := PSumToTextCurrency(1, '987654', False, False, ' ');")));
}
