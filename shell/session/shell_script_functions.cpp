/*
 * Gives scripts the session's working dates and identifiers as functions without parameters, each
 * returning text. The constructor declares the signatures and CallMethod answers them by name, so
 * a new function needs an entry in both. Dates pass through SessionDate and identifiers through
 * IDToStr. Registration also sets the script engine's shared formatting.
 */
#include "session/shell_script_functions.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "script/script_value.h"
#include "session/shell_constants.h"

#include <memory>

namespace {

const QString Category = QStringLiteral("Korvel");

// The form of the date text depends on the main session, so without one the call throws instead of
// returning a text in some default form.
QString SessionDate(TDateTime date)
{
    if (!MainSession)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return MainSession->DateToStrSession(date);
}

} // namespace

TFunctionsConst::TFunctionsConst()
{
    AddMethod(QStringLiteral("function DateWPeriodBegin: String"), Category, QStringLiteral("Начало рабочего периода"));
    AddMethod(QStringLiteral("function DateWPeriodEnd: String"), Category, QStringLiteral("Конец рабочего периода"));
    AddMethod(QStringLiteral("function DateWork: String"), Category, QStringLiteral("Рабочая дата"));
    AddMethod(QStringLiteral("function CurrentMol: String"), Category, QStringLiteral("Текущий пользователь"));
    AddMethod(QStringLiteral("function CurrentPdr: String"), Category, QStringLiteral("Текущее подразделение"));
    AddMethod(QStringLiteral("function CurrentOrg: String"), Category, QStringLiteral("Собственная организация"));
    AddMethod(QStringLiteral("function BaseCurrencyID: String"), Category, QStringLiteral("Базовая валюта"));
}

TScriptValue TFunctionsConst::CallMethod(const QString &upperName, TScriptArgs &args)
{
    // Names are compared in upper case: DateWork has to arrive as DATEWORK to match. A name not
    // found in this chain goes on to the base class.
    if (upperName == QLatin1String("DATEWPERIODBEGIN"))
        return TScriptValue(SessionDate(GetDateWPeriodBegin()));
    if (upperName == QLatin1String("DATEWPERIODEND"))
        return TScriptValue(SessionDate(GetDateWPeriodEnd()));
    if (upperName == QLatin1String("DATEWORK"))
        return TScriptValue(SessionDate(GetDateWork()));
    if (upperName == QLatin1String("CURRENTMOL"))
        return TScriptValue(IDToStr(GetMolId()));
    if (upperName == QLatin1String("CURRENTPDR"))
        return TScriptValue(IDToStr(GetPdrId()));
    if (upperName == QLatin1String("CURRENTORG"))
        return TScriptValue(IDToStr(GetOrgId()));
    if (upperName == QLatin1String("BASECURRENCYID"))
        return TScriptValue(IDToStr(GetBaseCurrencyId()));
    return TScriptModule::CallMethod(upperName, args);
}

void RegisterShellScriptFunctions()
{
    TScriptFormatSettings &format = ScriptFormatSettings();
    format.DateSeparator = QLatin1Char('.');
    format.TimeSeparator = QLatin1Char(':');
    format.ThousandSeparator = QLatin1Char(' ');

    static std::shared_ptr<TFunctionsConst> module;
    // The static pointer doubles as the "already registered" mark: a repeated call sets the
    // formats again but adds no second module.
    if (!module) {
        module = std::make_shared<TFunctionsConst>();
        RegisterScriptModule(module);
    }
}
