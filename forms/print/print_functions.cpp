/*
 * Holds one process-wide table of template functions keyed by upper-cased name, so registering,
 * removing and finding agree on any letter case. A name is refused before anything is inserted,
 * which leaves the table as it was.
 */
#include "print_functions.h"

#include "fw_errors.h"
#include "script/script_engine.h"

#include <QHash>
#include <QRegularExpression>

namespace {

QHash<QString, TPrintFunction> &PrintFunctions()
{
    // Built on first call, so a module may register before this file's own statics would have been
    // ready.
    static QHash<QString, TPrintFunction> functions;
    return functions;
}

} // namespace

void RegisterPrintFunction(const QString &name, TPrintFunction function)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_]\\w*$"));
    if (!identifier.match(name).hasMatch() || !function)
        throw Exception(QStringLiteral("Неверное имя функции шаблона \"%1\"").arg(name));
    const QString key = name.toUpper();
    bool taken = PrintFunctions().contains(key);
    // A script function of that name would hide it from every template.
    for (const TScriptFunctionInfo &info : ScriptFunctionList())
        taken = taken || info.name.toUpper() == key;
    if (taken)
        throw Exception(QStringLiteral("Функция шаблона %1 уже зарегистрирована").arg(name));
    PrintFunctions().insert(key, std::move(function));
}

void UnregisterPrintFunction(const QString &name)
{
    PrintFunctions().remove(name.toUpper());
}

// A miss gives an empty function; test it before calling.
TPrintFunction FindPrintFunction(const QString &name)
{
    return PrintFunctions().value(name.toUpper());
}
