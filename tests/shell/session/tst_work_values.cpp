// The filter period of the year, quarter and month fields, and the script
// functions that give scripts the user's working values.

#include "constants_fixture.h"

#include "script/script_engine.h"
#include "script/script_value.h"
#include "session/shell_script_functions.h"
#include "login/shell_startup.h"
#include "fw_dm.h"

namespace {

TEST(FilterPeriod, YearQuarterAndMonthRules)
{
    const QDate none;
    const QDate from2011(2011, 5, 17);
    const QDate to2013(2013, 2, 1);
    // A valid QDate that nevertheless counts as no date, so its year 100 must not be taken for the
    // filter's year.
    const QDate emptyDate(100, 1, 1);
    struct Case
    {
        const char *year;
        const char *quarter;
        int month;
        QDate from, to;
        QDate periodFrom, periodTo;
    };
    // Quarter 2 starts in month (2 - 1) * 3 + 1 = 4 and ends on the last day of month 6. February
    // 2012 ends on the 29th because the year is a leap year. In the last row the year is blank and
    // the start date is empty, so 2013 comes from the end date, and quarter 3 gives 1 July to 30
    // September.
    const Case cases[] = {
        {"2012", "2", 0, none, none, QDate(2012, 4, 1), QDate(2012, 6, 30)},
        {"2012", "", 0, none, none, QDate(2012, 1, 1), QDate(2012, 12, 31)},
        {"2012", "", 2, none, none, QDate(2012, 2, 1), QDate(2012, 2, 29)},
        {"2011", "", 11, none, none, QDate(2011, 11, 1), QDate(2011, 11, 30)},
        // A quarter wins over a month; one that is not a number counts as 1.
        {"2012", "4", 2, none, none, QDate(2012, 10, 1), QDate(2012, 12, 31)},
        {"2012", "x", 0, none, none, QDate(2012, 1, 1), QDate(2012, 3, 31)},
        // No year of its own: that of "Период с", else of "по".
        {"20x2", "", 0, from2011, to2013, QDate(2011, 1, 1), QDate(2011, 12, 31)},
        {"", "3", 0, emptyDate, to2013, QDate(2013, 7, 1), QDate(2013, 9, 30)},
    };
    for (const Case &c : cases) {
        QDate periodFrom, periodTo;
        ASSERT_TRUE(FilterPeriodOf(QString::fromUtf8(c.year), QString::fromUtf8(c.quarter), c.month, c.from, c.to,
                                   periodFrom, periodTo))
            << c.year << " " << c.quarter;
        EXPECT_EQ(periodFrom, c.periodFrom) << c.year << " " << c.quarter << " " << c.month;
        EXPECT_EQ(periodTo, c.periodTo) << c.year << " " << c.quarter << " " << c.month;
    }
    // Filled beforehand, so that a write by the refused call would show. A valid quarter is no
    // help when there is no year to put it in.
    QDate untouched(2000, 1, 1), alsoUntouched(2000, 1, 1);
    EXPECT_FALSE(
        FilterPeriodOf(QStringLiteral("abc"), QStringLiteral("2"), 0, emptyDate, none, untouched, alsoUntouched))
        << "no year anywhere: nothing happens";
    EXPECT_EQ(untouched, QDate(2000, 1, 1));
}

class ShellScriptFunctions : public ConstantsDBTest
{
protected:
    ShellScriptFunctions() : ConstantsDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants")}) {}

    void SetUp() override
    {
        ConstantsDBTest::SetUp();
        // Must come before a script is compiled, as the scripts in these tests call the functions
        // by name.
        RegisterShellScriptFunctions();
        user = AddUser("IVAN");
        SetMainSession(session);
    }

    void TearDown() override
    {
        // Cleared before the base tear-down, so the global no longer refers to this test's session
        // while that runs.
        SetMainSession(nullptr);
        ConstantsDBTest::TearDown();
    }

    // Sets the user before the load, which decides whose rows are read. Values put in with Stored
    // must therefore be there before this call.
    void LogIn()
    {
        ObjectCacheClear();
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(user)));
        LoadSessionConstants(session);
    }

    // Evaluates one expression by assigning it to a declared String variable: DateWork becomes the
    // script "Result := DateWork;". The variable is then read back as text.
    static QString Run(const QString &text)
    {
        TScript script;
        script.AddVariable(QStringLiteral("Result"), QStringLiteral("String"), QString());
        script.SetText(QStringLiteral("Result := ") + text + QLatin1Char(';'));
        EXPECT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
        script.Execute();
        return script.GetVariable(QStringLiteral("Result")).toString();
    }

    qint64 user = 0;
};

} // namespace

TEST_F(ShellScriptFunctions, ScriptsReadTheUsersWorkingValues)
{
    // The first five values belong to the user; the organisation and the base currency are common
    // rows, so the functions have to find both kinds.
    Stored("DATE_WORK", "15.07.2012", user);
    Stored("DATE_WPERIOD_BEGIN", "01.07.2012", user);
    Stored("DATE_WPERIOD_END", "31.07.2012", user);
    Stored("MOL", "12", user);
    Stored("PDR", "5", user);
    Stored("ORG", "120");
    // The minus sign is part of the id and must come through to the script.
    Stored("BASE_CURRENCY", "-840");
    LogIn();
    // Expected dates are built with the session's own formatting, so the comparisons do not depend
    // on the exact form of the literal. The check after it makes sure that the date itself is in
    // there.
    auto literal = [this](int year, int month, int day) {
        return session->DateToStrSession(TDateTime::fromDate(QDate(year, month, day)));
    };
    EXPECT_TRUE(literal(2012, 7, 15).contains(QStringLiteral("15.07.2012")));
    EXPECT_EQ(Run(QStringLiteral("DateWork")), literal(2012, 7, 15));
    EXPECT_EQ(Run(QStringLiteral("DateWPeriodBegin")), literal(2012, 7, 1));
    EXPECT_EQ(Run(QStringLiteral("DateWPeriodEnd")), literal(2012, 7, 31));
    EXPECT_EQ(Run(QStringLiteral("CurrentMol")), QStringLiteral("12"));
    EXPECT_EQ(Run(QStringLiteral("CurrentPdr")), QStringLiteral("5"));
    EXPECT_EQ(Run(QStringLiteral("currentorg")), QStringLiteral("120")) << "names match without regard to case";
    EXPECT_EQ(Run(QStringLiteral("BASECURRENCYID")), QStringLiteral("-840"));
    // A query text built from them.
    EXPECT_EQ(Run(QStringLiteral("'dat between ' + DateWPeriodBegin + ' and ' + DateWPeriodEnd")),
              QStringLiteral("dat between ") + literal(2012, 7, 1) + QStringLiteral(" and ") + literal(2012, 7, 31));
}

TEST_F(ShellScriptFunctions, AUserWithoutPeriodMolOrDepartmentGetsTheEmptyDateAndZero)
{
    LogIn();
    // A missing period end comes out as the literal of the empty date, not as an empty string, so
    // a condition built from it still has a date on both sides.
    const QString empty = session->DateToStrSession(TDateTime(EmptyDateValue));
    EXPECT_EQ(Run(QStringLiteral("DateWPeriodBegin")), empty);
    EXPECT_EQ(Run(QStringLiteral("DateWPeriodEnd")), empty);
    EXPECT_EQ(Run(QStringLiteral("CurrentMol")), QStringLiteral("0"));
    EXPECT_EQ(Run(QStringLiteral("CurrentPdr")), QStringLiteral("0"));
}

TEST_F(ShellScriptFunctions, TheEditorListsTheSevenFunctionsWithTheirTexts)
{
    QStringList listed;
    for (const TScriptFunctionInfo &info : ScriptFunctionList()) {
        // The list may hold functions of other categories, so just this one is collected.
        if (info.category == QLatin1String("Korvel"))
            listed << info.declaration + QStringLiteral(" | ") + info.description;
    }
    // Looked up one by one, so the order in the list does not matter.
    for (const char *expected :
         {"function DateWPeriodBegin: String | Начало рабочего периода",
          "function DateWPeriodEnd: String | Конец рабочего периода", "function DateWork: String | Рабочая дата",
          "function CurrentMol: String | Текущий пользователь", "function CurrentPdr: String | Текущее подразделение",
          "function CurrentOrg: String | Собственная организация", "function BaseCurrencyID: String | Базовая валюта"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(expected))) << expected;
    // Registered again (a second log-in's module start): still one of each.
    RegisterShellScriptFunctions();
    // Names are counted without regard to case, so a second entry that differs only in case would
    // be noticed too.
    int dateWork = 0;
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        dateWork += info.name.compare(QLatin1String("DateWork"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    EXPECT_EQ(dateWork, 1);
    EXPECT_EQ(ScriptFormatSettings().DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(ScriptFormatSettings().TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(ScriptFormatSettings().ThousandSeparator, QLatin1Char(' '));
}
