#pragma once

#include "script_object.h"
#include "script_value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace script {
struct TFunctionDecl;
}

// The script engine of query files, filter, tree and bookmark scripts and
// report scripts: an interpreter of the PascalScript dialect those files are
// written in. A script only computes: the language and its library reach no
// file, process or network, and the engine stops a script that runs away
// (step, recursion and memory limits).
//
// A text is parsed once into a syntax tree that is kept by text, so that a
// query file run on every call is compiled only the first time.

// One function as registered: declaration text, category and description
// (what a script editor shows).
struct TScriptFunctionInfo
{
    QString name;
    QString declaration;
    QString category;
    QString description;
};

// An extension module: a set of functions that every script sees. Each is
// registered with its declaration string (default parameters included), a
// category and a description; calls come to CallMethod with the name in upper
// case, or to the handler given at registration. A module stays alive while
// scripts that call it run (keep it registered until the program ends or the
// module's unit stops).
class TScriptModule
{
public:
    using Handler = std::function<TScriptValue(TScriptArgs &args)>;

    virtual ~TScriptModule();

    void AddMethod(const QString &declaration, const QString &category, const QString &description);
    void AddMethod(const QString &declaration, Handler handler, const QString &category = QString(),
                   const QString &description = QString());

    QList<TScriptFunctionInfo> Functions() const;

protected:
    // The module's one dispatcher for methods registered without a handler.
    virtual TScriptValue CallMethod(const QString &upperName, TScriptArgs &args);

private:
    friend struct TScriptModuleAccess;
    std::vector<std::shared_ptr<const script::TFunctionDecl>> m_functions;
};

// The program's list of extension modules (the global script unit). A module
// joins when its unit starts and leaves when it stops; the first module that
// declares a name serves it, before the standard library.
void RegisterScriptModule(const std::shared_ptr<TScriptModule> &module);
void UnregisterScriptModule(const TScriptModule *module);
// Every function a script can call: modules first, then the standard library.
QList<TScriptFunctionInfo> ScriptFunctionList();

class TScript
{
public:
    TScript();
    ~TScript();
    TScript(const TScript &) = delete;
    TScript &operator=(const TScript &) = delete;

    // Forgets the text, the variables and the objects.
    void Clear();
    void SetText(const QString &text);
    QString Text() const;

    // A variable the script sees by name (any case), of a type named as in
    // the language ("string", "Integer", "double", "TDateTime", "Boolean",
    // "Variant", ...). Adding a name again replaces its type and value.
    void AddVariable(const QString &name, const QString &typeName, const QVariant &value);
    void AddVariableValue(const QString &name, const QString &typeName, const TScriptValue &value);
    // A string list the host keeps; the script reads and changes it in place.
    void AddObject(const QString &name, QStringList *list);
    void AddObject(const QString &name, std::shared_ptr<TScriptObject> object);

    // Parses (or takes from the cache) and binds every name; on failure
    // ErrorMsg and ErrorPos ("line:column") tell what and where.
    bool Compile();
    QString ErrorMsg() const;
    QString ErrorPos() const;

    // Runs the compiled script (compiling first when needed). A compile error
    // raises its message; a run-time error passes through, with ErrorPos set
    // to the statement that failed.
    void Execute();

    // A variable after the run: the script's own globals, then the host's.
    TScriptValue Value(const QString &name) const;
    QVariant GetVariable(const QString &name) const { return Value(name).toVariant(); }
    void SetVariable(const QString &name, const QVariant &value);
    // The text of the variable Result.
    QString ResultText() const { return Value(QStringLiteral("Result")).toString(); }

    // Most loop rounds and calls one run may take (default 20 million).
    void SetStepLimit(qint64 limit);

private:
    struct TData;
    std::unique_ptr<TData> d;
};

// Number of different texts held compiled, and emptying the cache.
int ScriptCacheSize();
void ClearScriptCache();
