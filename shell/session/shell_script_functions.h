#pragma once

// The user's working values for report scripts, filter conditions and query
// files: the working date and period as date literals of the main session's
// SQL dialect, the materially responsible person, department, own
// organisation and base currency as identifier texts.

#include "script/script_engine.h"

class TFunctionsConst : public TScriptModule
{
public:
    TFunctionsConst();

protected:
    TScriptValue CallMethod(const QString &upperName, TScriptArgs &args) override;
};

// Adds the module to the script engine once, and sets the program's
// formatting (date ".", time ":", thousands one blank).
void RegisterShellScriptFunctions();
