/*
 * Gives scripts a fixed set of text, rounding, date and SQL filter functions, and lets C++ code
 * call the date and filter ones directly. The constructor declares the signatures; CallMethod
 * later gets an upper-case name with the arguments and runs the matching C++ function. Date text
 * goes through one shared session link, so installing a link changes what both direct callers and
 * scripts get. Where the link has no callback, a fixed format is used instead.
 */
#include "script_functions.h"

#include "fw_words.h"
#include "script_value.h"

#include <cmath>

namespace {

// Built on the first call, so the link can be set or read even during static initialisation of
// other units.
TScriptSessionLink &SessionLink()
{
    static TScriptSessionLink link;
    return link;
}

// The opening quote arrives with op and only the closing one is added here, so op has to end in a
// quote: field D with " >= '" gives D >= '01.01.2024'.
QString Quoted(const QString &field, const char *op, TDateTime value)
{
    return field + QLatin1String(op) + ScriptDateToStrSession(value) + QLatin1Char('\'');
}

} // namespace

// Replaces the link as a whole: a callback left empty in the new link returns to its fallback and
// does not keep the former function.
void SetScriptSessionLink(TScriptSessionLink link)
{
    SessionLink() = std::move(link);
}

QString ScriptDateToStrSession(TDateTime value)
{
    if (SessionLink().DateToStrSession)
        return SessionLink().DateToStrSession(value);
    return ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy"), value.value());
}

QString ScriptDateTimeToStrSession(TDateTime value)
{
    if (SessionLink().DateTimeToStrSession)
        return SessionLink().DateTimeToStrSession(value);
    return ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value.value());
}

TDMSession *ScriptSession()
{
    return SessionLink().Session ? SessionLink().Session() : nullptr;
}

QString FilterByPeriod(const QString &field, TDateTime begin, TDateTime end)
{
    QString condition;
    if (begin.value() > 0)
        condition = Quoted(field, " >= '", begin);
    // The two bounds are independent. With no begin the condition starts at the upper bound, so
    // "and" appears only when there is something before it.
    if (end.value() > 0) {
        if (!condition.isEmpty())
            condition += QStringLiteral(" and  ") + Quoted(field, " <= '", end);
        else
            condition = Quoted(field, " <= '", end);
    }
    // A neutral condition rather than an empty text keeps the result usable inside a larger WHERE
    // clause.
    return condition.isEmpty() ? QStringLiteral("0=0") : condition;
}

TFunctions::TFunctions()
{
    const QString category = QStringLiteral("Korvel");
    AddMethod(QStringLiteral("function DateToStrSession(e: Extended): String"), category,
              QStringLiteral("Дата в формате dd.mm.yyyy"));
    AddMethod(QStringLiteral("function DateTimeToStrSession(e: Extended): String"), category,
              QStringLiteral("Дата и время в формате dd.mm.yyyy hh24:mm:ss"));
    AddMethod(QStringLiteral("function fwRoundTo(e: Extended, to: Integer): Extended"), category,
              QStringLiteral("Округление"));
    // CallMethod reads these parameters by position: the six aInword texts are 2 to 7, the two
    // flags 8 and 9, delimiter 10 and aShowZero 11. Change the order in both places together.
    AddMethod(QStringLiteral("function PSumToText(PSum: double; aRoundTo: Integer; aInword1, aInword3, aInword5, "
                             "aInword1_100, aInword3_100, aInword5_100: string; bracket: boolean; aUSD: Boolean; "
                             "delimiter: string; aShowZero: Boolean = False): string"),
              category, QStringLiteral("Сумма прописью"));
    AddMethod(QStringLiteral("function GetMonth(aMonthNum: integer; aCase: Boolean): String"), category,
              QStringLiteral("Название месяца прописью aMonthNum - номер месяца, aCase - в род. падеже"));
    AddMethod(QStringLiteral("function FilterByPeriod(aDatField: string; aDatBeg: TDateTime; aDatEnd: TDateTime): string"),
              category, QStringLiteral("Фильтр по периоду"));
    AddMethod(QStringLiteral("function FilterByPeriodStr(aDatField: string; aDatBeg: string; aDatEnd: string): string"),
              category, QStringLiteral("Фильтр по периоду"));
    AddMethod(QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: string): string"), category,
              QStringLiteral("StringReplace"));
}

const std::shared_ptr<TFunctions> &TFunctions::Instance()
{
    static const std::shared_ptr<TFunctions> instance = std::make_shared<TFunctions>();
    return instance;
}

// Compares with upper-case literals, so the name must already be upper-cased. Arguments are read
// without a size check: the list needs an entry for each parameter the chosen branch uses,
// including aShowZero, which has a default in its declaration.
TScriptValue TFunctions::CallMethod(const QString &upperName, TScriptArgs &a)
{
    auto text = [&](size_t i) { return a[i]->toString(); };
    if (upperName == QLatin1String("DATETOSTRSESSION"))
        return TScriptValue(ScriptDateToStrSession(TDateTime(a[0]->toDouble())));
    if (upperName == QLatin1String("DATETIMETOSTRSESSION"))
        return TScriptValue(ScriptDateTimeToStrSession(TDateTime(a[0]->toDouble())));
    if (upperName == QLatin1String("FWROUNDTO"))
        return TScriptValue(double(fwRoundTo(a[0]->toDouble(), int(a[1]->toInt()))));
    if (upperName == QLatin1String("PSUMTOTEXT"))
        return TScriptValue(PSumToText(a[0]->toDouble(), int(a[1]->toInt()), text(2), text(3), text(4), text(5),
                                       text(6), text(7), a[8]->toBool(), a[9]->toBool(), text(10), a[11]->toBool()));
    if (upperName == QLatin1String("GETMONTH"))
        return TScriptValue(GetMonth(int(a[0]->toInt()), a[1]->toBool()));
    if (upperName == QLatin1String("FILTERBYPERIOD"))
        return TScriptValue(FilterByPeriod(text(0), a[1]->toDateTime(), a[2]->toDateTime()));
    if (upperName == QLatin1String("FILTERBYPERIODSTR")) {
        // A text that is not a date counts as 0.
        double begin = 0, end = 0;
        // Resetting to 0 discards whatever a failed parse left behind. FilterByPeriod then omits
        // that bound, so two unreadable texts give "0=0".
        if (!ScriptTextToDateTime(text(1), begin))
            begin = 0;
        if (!ScriptTextToDateTime(text(2), end))
            end = 0;
        return TScriptValue(FilterByPeriod(text(0), TDateTime(begin), TDateTime(end)));
    }
    if (upperName == QLatin1String("STRINGREPLACE")) {
        QString s = text(0);
        const QString oldPattern = text(1);
        // QString::replace with an empty pattern would insert the new text around every character,
        // so an empty pattern leaves the string unchanged. Otherwise all matches are replaced
        // regardless of case: "abAB" with "ab" to "x" gives "xx".
        if (!oldPattern.isEmpty())
            s.replace(oldPattern, text(2), Qt::CaseInsensitive);
        return TScriptValue(s);
    }
    return TScriptModule::CallMethod(upperName, a);
}
