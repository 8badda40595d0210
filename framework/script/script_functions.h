#pragma once

#include "fw_types.h"
#include "script_engine.h"

#include <functional>

class TDMSession;

// Date literals of the main session's SQL dialect, and the session the
// script functions that read the database work in (a script is called by
// name and is handed none). The session layer installs them when it sets the
// main session; until then dates are written "dd.mm.yyyy" and date-times
// "dd.mm.yyyy hh:nn:ss", the form every dialect uses for plain dates, and
// there is no session.
struct TScriptSessionLink
{
    std::function<QString(TDateTime)> DateToStrSession;
    std::function<QString(TDateTime)> DateTimeToStrSession;
    std::function<TDMSession *()> Session;
};
void SetScriptSessionLink(TScriptSessionLink link);
QString ScriptDateToStrSession(TDateTime value);
QString ScriptDateTimeToStrSession(TDateTime value);
// The session of the link; none when no session is set.
TDMSession *ScriptSession();

// Condition of a date field over a period: field >= 'begin' and  field <=
// 'end' (two blanks after "and"), each bound only when above 0; "0=0" for none.
QString FilterByPeriod(const QString &field, TDateTime begin, TDateTime end);

// The framework's script functions, category "Korvel": DateToStrSession,
// DateTimeToStrSession, fwRoundTo, PSumToText, GetMonth, FilterByPeriod,
// FilterByPeriodStr, StringReplace. The module joins the engine's list when
// the engine is first used and stays until the program ends.
class TFunctions : public TScriptModule
{
public:
    TFunctions();

    static const std::shared_ptr<TFunctions> &Instance();

protected:
    TScriptValue CallMethod(const QString &upperName, TScriptArgs &args) override;
};
