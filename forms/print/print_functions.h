#pragma once

// Template functions that modules add to every printed form: a module
// registers its functions when it starts and unregisters them when it stops.
// A template reaches them after its report form's own functions and the
// common ones of the report forms.

#include "print_engine.h"

// Answers a call; raises its own error for arguments it cannot use.
using TPrintFunction = std::function<QVariant(const TPrintFunctionCall &call)>;

// Names are matched in any letter case. A name already registered, or one the
// script library serves, raises "Функция шаблона %1 уже зарегистрирована".
void RegisterPrintFunction(const QString &name, TPrintFunction function);
// Forgetting a name never registered does nothing.
void UnregisterPrintFunction(const QString &name);
// The function registered under name, or an empty one.
TPrintFunction FindPrintFunction(const QString &name);
