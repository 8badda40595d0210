/*
 * Compiles script texts, binds the names they leave undeclared to host variables, functions or
 * classes, and runs them. A text goes through the program cache to a shared syntax tree, Link
 * fills one binding per external name of that tree, and Execute runs the tree with a fresh TExec
 * that is kept afterwards so that Value can read the script's globals. The function registry and
 * the program cache are shared by the whole process, each behind its own mutex; the variables,
 * bindings and error texts belong to one TScript and have no lock.
 */
#include "script_engine.h"

#include "fw_errors.h"
#include "script_functions.h"
#include "script_nodes.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

using namespace script;

// ---- modules ----

struct TScriptModuleAccess
{
    // Gives the registry the shared declarations with their handlers; Functions() copies out only
    // the descriptive texts.
    static const std::vector<std::shared_ptr<const TFunctionDecl>> &Functions(const TScriptModule &m)
    {
        return m.m_functions;
    }
};

TScriptModule::~TScriptModule() = default;

TScriptValue TScriptModule::CallMethod(const QString &upperName, TScriptArgs &)
{
    throw Exception(QStringLiteral("Функция %1 не реализована").arg(upperName));
}

void TScriptModule::AddMethod(const QString &declaration, const QString &category, const QString &description)
{
    auto decl = std::make_shared<TFunctionDecl>(ParseDeclaration(declaration));
    const QString upper = decl->upperName;
    // The handler holds a plain pointer to the module, not a share in it. Bindings of linked
    // scripts keep the declaration alive but not the module, so the module must outlive their last
    // call.
    decl->native = [this, upper](TScriptArgs &args) { return CallMethod(upper, args); };
    decl->category = category;
    decl->description = description;
    m_functions.push_back(std::move(decl));
}

void TScriptModule::AddMethod(const QString &declaration, Handler handler, const QString &category,
                              const QString &description)
{
    auto decl = std::make_shared<TFunctionDecl>(ParseDeclaration(declaration));
    decl->native = std::move(handler);
    decl->category = category;
    decl->description = description;
    m_functions.push_back(std::move(decl));
}

QList<TScriptFunctionInfo> TScriptModule::Functions() const
{
    QList<TScriptFunctionInfo> list;
    for (const auto &f : m_functions)
        list.append({f->name, f->declaration, f->category, f->description});
    return list;
}

namespace {

struct TModuleRegistry
{
    // The framework's own functions are there from the start.
    TModuleRegistry() { modules.push_back(TFunctions::Instance()); }

    QMutex mutex;
    std::vector<std::shared_ptr<TScriptModule>> modules;
    std::shared_ptr<TScriptModule> standard;
    QHash<QString, TFunctionRef> table;
    bool tableValid = false;

    void Rebuild()
    {
        table.clear();
        auto addAll = [&](const TScriptModule &module) {
            for (const auto &f : TScriptModuleAccess::Functions(module)) {
                // The first declaration of a name wins. Modules are added in order of registration
                // and the standard library last, so a module can hide a standard function but not
                // one of TFunctions, which is registered first.
                if (!table.contains(f->upperName))
                    table.insert(f->upperName, f);
            }
        };
        for (const auto &m : modules)
            addAll(*m);
        if (!standard)
            standard = MakeStandardScriptLibrary();
        addAll(*standard);
        tableValid = true;
    }

    TFunctionRef Find(const QString &upperName)
    {
        QMutexLocker lock(&mutex);
        if (!tableValid)
            Rebuild();
        // The caller gets its own share of the declaration, so a binding stays valid when the
        // table is rebuilt later.
        return table.value(upperName);
    }
};

TModuleRegistry &Registry()
{
    static TModuleRegistry registry;
    return registry;
}

} // namespace

void RegisterScriptModule(const std::shared_ptr<TScriptModule> &module)
{
    auto &r = Registry();
    QMutexLocker lock(&r.mutex);
    for (const auto &m : r.modules) {
        if (m == module)
            return;
    }
    r.modules.push_back(module);
    // The table is only marked stale and rebuilt by the next Find. Scripts already linked keep the
    // functions they were bound to until they are linked again.
    r.tableValid = false;
}

void UnregisterScriptModule(const TScriptModule *module)
{
    auto &r = Registry();
    QMutexLocker lock(&r.mutex);
    std::erase_if(r.modules, [&](const auto &m) { return m.get() == module; });
    r.tableValid = false;
}

QList<TScriptFunctionInfo> ScriptFunctionList()
{
    auto &r = Registry();
    QMutexLocker lock(&r.mutex);
    if (!r.standard)
        r.standard = MakeStandardScriptLibrary();
    QList<TScriptFunctionInfo> list;
    // Hidden functions are listed as well: a name declared by two modules appears twice, although
    // scripts reach only the first.
    for (const auto &m : r.modules)
        list += m->Functions();
    list += r.standard->Functions();
    return list;
}

// ---- compiled programs by text ----

namespace {

constexpr int MaxCachedPrograms = 512;

struct TCacheEntry
{
    std::shared_ptr<const TProgram> program;
    TCompileError error;
};

struct TProgramCache
{
    QMutex mutex;
    QHash<QString, TCacheEntry> entries;
};

TProgramCache &Cache()
{
    static TProgramCache cache;
    return cache;
}

TCacheEntry CompileCached(const QString &text)
{
    auto &cache = Cache();
    {
        QMutexLocker lock(&cache.mutex);
        auto it = cache.entries.constFind(text);
        if (it != cache.entries.cend())
            return it.value();
    }
    // Parsing runs outside the lock so that a long script does not hold up other threads. Two
    // threads may parse the same text at once; the later insert replaces the earlier entry, and
    // both callers hold a usable program.
    TCacheEntry entry;
    try {
        entry.program = ParseProgram(text);
    } catch (const TCompileError &e) {
        // Failures are cached like successes: an entry with a null program carries the error, so a
        // broken text is not parsed again on each attempt.
        entry.error = e;
    }
    QMutexLocker lock(&cache.mutex);
    // A full cache is emptied whole: with 512 entries held, the next insert leaves just one.
    // Scripts in use keep their programs through their own shared pointers.
    if (cache.entries.size() >= MaxCachedPrograms)
        cache.entries.clear();
    cache.entries.insert(text, entry);
    return entry;
}

} // namespace

int ScriptCacheSize()
{
    QMutexLocker lock(&Cache().mutex);
    return int(Cache().entries.size());
}

void ClearScriptCache()
{
    QMutexLocker lock(&Cache().mutex);
    Cache().entries.clear();
}

// ---- TScript ----

namespace {

struct THostVariable
{
    QString name;
    TTypeRef type;
    TScriptValue value;
};

constexpr qint64 DefaultStepLimit = 20000000;

} // namespace

// The state builds up in steps: text, then program, then bindings. While compiled is true, the
// program is set and the bindings match it and the current variables.
struct TScript::TData
{
    QString text;
    // Bindings point straight at the value inside a variable, so each variable has its own
    // allocation: growth of the vector must not move it.
    std::vector<std::unique_ptr<THostVariable>> variables;
    QHash<QString, int> variableIndex;
    // Class objects named by the script, kept for the bindings.
    std::vector<std::unique_ptr<TScriptValue>> constants;

    std::shared_ptr<const TProgram> program;
    std::vector<TBinding> bindings;
    bool compiled = false;
    QString errorMsg;
    QString errorPos;
    qint64 stepLimit = DefaultStepLimit;
    std::unique_ptr<TExec> lastRun;

    void Invalidate()
    {
        compiled = false;
        bindings.clear();
    }

    THostVariable *FindVariable(const QString &name) const
    {
        const auto it = variableIndex.constFind(Upper(name));
        return it == variableIndex.cend() ? nullptr : variables[size_t(it.value())].get();
    }

    THostVariable &PutVariable(const QString &name, TTypeRef type, const TScriptValue &value)
    {
        const QString key = Upper(name);
        const auto it = variableIndex.constFind(key);
        THostVariable *v = nullptr;
        if (it == variableIndex.cend()) {
            variables.push_back(std::make_unique<THostVariable>());
            variableIndex.insert(key, int(variables.size() - 1));
            v = variables.back().get();
        } else {
            v = variables[size_t(it.value())].get();
            // A binding copies the variable's type but points at its value. A new type therefore
            // needs a new link, while a new value is seen without one.
            if (v->type != type)
                Invalidate();
        }
        v->name = name;
        v->type = std::move(type);
        v->value = v->type->Coerce(value);
        return *v;
    }

    bool Link();
};

// Binding k belongs to external k of the program. The order of the tests decides which meaning
// wins: a host variable hides a function, and a function hides a class. The first name that cannot
// be bound ends the link with its message and position.
bool TScript::TData::Link()
{
    bindings.assign(program->externals.size(), TBinding());
    constants.clear();
    for (size_t k = 0; k < program->externals.size(); ++k) {
        const TExternal &ext = program->externals[k];
        TBinding &b = bindings[k];
        auto fail = [&](const QString &message, const TPos &pos) {
            errorMsg = message;
            errorPos = pos.text();
            return false;
        };
        if (THostVariable *v = FindVariable(ext.name)) {
            b.kind = TBindKind::Variable;
            b.variable = &v->value;
            b.type = v->type;
        } else if (TFunctionRef f = Registry().Find(ext.upperName)) {
            b.kind = TBindKind::Function;
            b.function = f;
            for (const auto &call : ext.calls) {
                // For a function declared with two parameters, a call with three arguments fails
                // here, before anything runs; too few are caught by MinArgs.
                if (call.argCount > int(f->params.size()) || call.argCount < f->MinArgs())
                    return fail(QStringLiteral("Неверное число параметров при вызове %1").arg(f->name), call.pos);
            }
            // A name used without an argument list leaves no call site for the loop above to
            // check, so required parameters are tested separately.
            if (int(ext.calls.size()) == 0 && f->MinArgs() > 0)
                return fail(QStringLiteral("Недостаточно параметров при вызове %1").arg(f->name), ext.firstUse);
        } else if (auto cls = FindScriptClass(ext.upperName)) {
            constants.push_back(std::make_unique<TScriptValue>(TScriptValue::MakeObject(cls)));
            b.kind = TBindKind::Variable;
            b.variable = constants.back().get();
        } else if (ext.upperName == QLatin1String("RESULT")) {
            // Query scripts leave their SQL in Result without declaring it.
            THostVariable &v = PutVariable(ext.name, FindType(QStringLiteral("VARIANT")), TScriptValue());
            b.kind = TBindKind::Variable;
            b.variable = &v.value;
            b.type = v.type;
        } else {
            return fail(QStringLiteral("Неизвестный идентификатор: %1").arg(ext.name), ext.firstUse);
        }
        if (b.kind == TBindKind::Variable && !ext.calls.empty())
            return fail(QStringLiteral("%1 не является функцией").arg(ext.name), ext.calls.front().pos);
    }
    return true;
}

TScript::TScript() : d(std::make_unique<TData>()) {}

TScript::~TScript() = default;

void TScript::Clear()
{
    const qint64 limit = d->stepLimit;
    d = std::make_unique<TData>();
    d->stepLimit = limit;
}

void TScript::SetText(const QString &text)
{
    // Setting the same text again keeps the program and its bindings, so repeated runs skip both
    // parsing and linking.
    if (text == d->text && d->program)
        return;
    d->text = text;
    d->program.reset();
    d->Invalidate();
}

QString TScript::Text() const
{
    return d->text;
}

void TScript::AddVariable(const QString &name, const QString &typeName, const QVariant &value)
{
    AddVariableValue(name, typeName, TScriptValue::fromVariant(value));
}

void TScript::AddVariableValue(const QString &name, const QString &typeName, const TScriptValue &value)
{
    TTypeRef type = FindType(Upper(typeName.trimmed()));
    if (!type)
        throw Exception(QStringLiteral("Неизвестный тип %1 переменной %2").arg(typeName, name));
    // This must be asked before PutVariable, after which the name is found in either case. A new
    // name needs a new link because it may hide a function or supply an identifier that was
    // unknown.
    const bool known = d->FindVariable(name) != nullptr;
    d->PutVariable(name, type, value);
    if (!known)
        d->Invalidate();
}

void TScript::AddObject(const QString &name, QStringList *list)
{
    AddObject(name, std::make_shared<TScriptStringList>(list));
}

void TScript::AddObject(const QString &name, std::shared_ptr<TScriptObject> object)
{
    AddVariableValue(name, QStringLiteral("TObject"), TScriptValue::MakeObject(std::move(object)));
}

void TScript::SetVariable(const QString &name, const QVariant &value)
{
    // The variable must exist already and keeps its type. The link stays valid, so a host can set
    // values and call Execute repeatedly without compiling again.
    THostVariable *v = d->FindVariable(name);
    if (!v)
        throw Exception(QStringLiteral("Неизвестная переменная %1").arg(name));
    v->value = v->type->Coerce(TScriptValue::fromVariant(value));
}

void TScript::SetStepLimit(qint64 limit)
{
    d->stepLimit = limit;
}

bool TScript::Compile()
{
    d->errorMsg.clear();
    d->errorPos.clear();
    // Invalidate leaves the program in place, so after a change of variables only the linking is
    // repeated.
    if (!d->program) {
        TCacheEntry entry = CompileCached(d->text);
        if (!entry.program) {
            d->errorMsg = entry.error.message;
            d->errorPos = entry.error.pos.text();
            return false;
        }
        d->program = entry.program;
    }
    d->compiled = d->Link();
    return d->compiled;
}

QString TScript::ErrorMsg() const
{
    return d->errorMsg;
}

QString TScript::ErrorPos() const
{
    return d->errorPos;
}

void TScript::Execute()
{
    if (!d->compiled && !Compile())
        throw Exception(d->errorMsg);
    d->errorMsg.clear();
    d->errorPos.clear();
    // Script globals start afresh in each run, but the bindings point at the host variables
    // themselves, so what a script assigns to those is still there after the run.
    auto ex = std::make_unique<TExec>();
    ex->program = d->program.get();
    ex->bindings = d->bindings;
    ex->stepLimit = d->stepLimit;
    const TProgram &program = *d->program;
    auto fail = [&](const QString &message) {
        d->errorMsg = message;
        if (ex->errorPosSet)
            d->errorPos = ex->errorPos.text();
    };
    TCurrentExecScope current(ex.get());
    TScriptStackScope stack(*ex);
    try {
        try {
            ex->globals.reserve(program.globalTypes.size());
            for (const auto &type : program.globalTypes) {
                ex->globals.push_back(type->DefaultValue());
                ex->Made(script::ScriptValueBytes(ex->globals.back()));
            }
            // Initialisers run after all globals have their default values. The position is set
            // for each one, so an error names the initialiser, and is switched off before the main
            // body so that a later error does not report it.
            for (const auto &[slot, init] : program.constInits) {
                ex->errorPos = init->pos;
                ex->errorPosSet = true;
                ex->globals[size_t(slot)] = program.globalTypes[size_t(slot)]->Coerce(init->Eval(*ex));
            }
            ex->errorPosSet = false;
            program.main->Exec(*ex);
        } catch (const std::bad_alloc &) {
            // Thrown from the inner try so that the outer handler below receives it; handlers of
            // the same try would not. Running out of memory is then reported like any other
            // exceeded limit.
            throw TScriptLimitError{QStringLiteral("Недостаточно памяти для выполнения скрипта")};
        }
    } catch (const TScriptLimitError &e) {
        // The order matters: fail reads the position through ex, which is null after the move. The
        // TExec itself lives on in lastRun, so the pointer held by the scope above stays valid
        // until it is closed.
        fail(e.message);
        d->lastRun = std::move(ex);
        throw Exception(e.message);
    } catch (const Exception &e) {
        fail(e.message());
        d->lastRun = std::move(ex);
        // Rethrowing the caught object keeps its actual class for the host, which a copy made as
        // Exception would lose.
        throw;
    }
    d->lastRun = std::move(ex);
}

TScriptValue TScript::Value(const QString &name) const
{
    // After a run the script's own globals come first and hide host variables of the same name;
    // before any run only host variables are found. If a run stopped after making 3 globals, slot
    // 4 gives an empty value and the host variables are not searched.
    if (d->lastRun && d->program) {
        const auto it = d->program->globalIndex.constFind(Upper(name));
        // A run stopped while making its variables has only some of them.
        if (it != d->program->globalIndex.cend())
            return size_t(it.value()) < d->lastRun->globals.size() ? d->lastRun->globals[size_t(it.value())]
                                                                  : TScriptValue();
    }
    if (THostVariable *v = d->FindVariable(name))
        return v->value;
    return TScriptValue();
}
