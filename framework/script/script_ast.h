#pragma once

// Inner workings of the script engine: tokens, the syntax tree and the
// execution context. Only the engine's own units include this header.

#include "script_value.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TScriptModule;

namespace script {

// The library every script sees after the registered modules.
std::shared_ptr<TScriptModule> MakeStandardScriptLibrary();

// Longest text a script may build (characters).
constexpr qsizetype MaxScriptTextLength = qsizetype(16) * 1024 * 1024;
// Most memory the texts and arrays of one run may hold together.
constexpr qint64 MaxScriptMemory = qint64(256) * 1024 * 1024;
// Most elements of one static array type (all its dimensions together).
constexpr qint64 MaxStaticArrayItems = 1000000;

struct TPos
{
    int line = 0;
    int column = 0;
    QString text() const { return QStringLiteral("%1:%2").arg(line).arg(column); }
};

// A compile error with its place in the text.
struct TCompileError
{
    QString message;
    TPos pos;
};

enum class TokKind { End, Ident, Int, Float, String, Symbol };

struct TToken
{
    TokKind kind = TokKind::End;
    QString text;  // identifier as written, symbol, string value
    QString upper; // identifiers and symbols in upper case
    qint64 intValue = 0;
    double floatValue = 0;
    TPos pos;
};

// Splits a text into tokens; throws TCompileError on a character or literal
// that cannot start a token.
std::vector<TToken> Tokenize(const QString &text);

// ---- types ----

enum class TBaseType { Variant, String, Integer, Float, Boolean, DateTime, Object, Array };

struct TTypeDesc
{
    TBaseType base = TBaseType::Variant;
    // Arrays: static bounds (dynamic when !isStatic), element type.
    bool isStatic = false;
    int low = 0;
    int high = -1;
    std::shared_ptr<TTypeDesc> element;

    TScriptValue DefaultValue() const;
    // The value converted for storing in a variable of this type.
    TScriptValue Coerce(const TScriptValue &value) const;
};
using TTypeRef = std::shared_ptr<const TTypeDesc>;

// Known type names (any case); null when the name is no type.
TTypeRef FindType(const QString &upperName);

// ---- declarations of functions, shared by the library and script code ----

struct TParamDecl
{
    QString name;
    TTypeRef type;
    bool byRef = false;
    bool hasDefault = false;
    TScriptValue defaultValue;
};

struct TExec;
struct TStmt;

using TNativeHandler = std::function<TScriptValue(TScriptArgs &args)>;

struct TFunctionDecl
{
    QString name;      // as declared
    QString upperName; // lookup key
    bool isFunction = true;
    TTypeRef resultType;
    std::vector<TParamDecl> params;
    // Library and module functions.
    TNativeHandler native;
    QString declaration, category, description;

    int MinArgs() const;
};
using TFunctionRef = std::shared_ptr<const TFunctionDecl>;

// Reads a declaration string such as "function F(a: Integer; b: string = 'x'):
// string". Lenient as registrations are written: "," may separate parameters,
// parameter names may be words the language reserves, a missing result type
// means Variant, unknown type names mean Variant.
TFunctionDecl ParseDeclaration(const QString &declaration);

// ---- syntax tree ----

enum class TFlow { Normal, Break, Continue, Exit };

struct TNode
{
    TPos pos;
    virtual ~TNode() = default;
};

struct TExpr : TNode
{
    virtual TScriptValue Eval(TExec &ex) const = 0;
    // Address of the variable the expression names (by-reference arguments);
    // null when it names none.
    virtual TScriptValue *Ref(TExec &ex) const;
    virtual void Assign(TExec &ex, const TScriptValue &value) const;
    virtual bool IsAddressable() const { return false; }
};
using TExprPtr = std::unique_ptr<TExpr>;

struct TStmt : TNode
{
    virtual TFlow Exec(TExec &ex) const = 0;
};
using TStmtPtr = std::unique_ptr<TStmt>;

struct TScriptFunction
{
    TFunctionDecl decl;
    std::vector<TTypeRef> slotTypes; // parameters first, then Result, then locals
    int resultSlot = -1;
    TStmtPtr body;
    bool forwardOnly = true;
};

// A name the script uses but does not declare: bound per run to a host
// variable, a host object, a library or module function or a class.
struct TExternal
{
    QString name;
    QString upperName;
    TPos firstUse;
    struct Call
    {
        TPos pos;
        int argCount;
    };
    std::vector<Call> calls; // call sites with an argument list
};

struct TProgram
{
    std::vector<TTypeRef> globalTypes;
    std::vector<QString> globalNames;
    QHash<QString, int> globalIndex;                 // upper name -> slot
    std::vector<std::pair<int, TExprPtr>> constInits; // typed constants and initialised vars
    std::vector<std::unique_ptr<TScriptFunction>> functions;
    std::vector<TExternal> externals;
    TStmtPtr main;
};

// Parses a whole script; throws TCompileError.
std::shared_ptr<const TProgram> ParseProgram(const QString &text);

// ---- run time ----

enum class TBindKind { None, Variable, Function };

struct TBinding
{
    TBindKind kind = TBindKind::None;
    TScriptValue *variable = nullptr;
    TTypeRef type; // variables: conversion on assignment
    TFunctionRef function;
};

struct TFrame
{
    std::vector<TScriptValue> values;
    std::vector<TScriptValue *> refs;
};

struct TExec
{
    const TProgram *program = nullptr;
    std::vector<TScriptValue> globals;
    std::vector<TBinding> bindings;
    TFrame *frame = nullptr;
    qint64 steps = 0;
    qint64 stepLimit = 0;
    int depth = 0;
    TPos errorPos;
    bool errorPosSet = false;
    QString lastExceptionMessage;
    // The frames of the script functions being run, outermost first.
    std::vector<TFrame *> frames;
    // Bytes of texts and arrays made since memory was last measured.
    qint64 madeSinceMeasure = 0;
    // Where the run's stack starts and how far it may grow.
    quintptr stackBase = 0;
    quintptr stackBudget = 0;

    void Step();
    // A native loop of that many rounds counts against the step limit.
    void Steps(qint64 count);
    // A text or array of that many bytes was made: counts against the step
    // limit (copying takes time) and, now and then, the memory the run holds
    // is measured against MaxScriptMemory.
    void Made(qint64 bytes);
    // The texts and arrays the run's variables hold, each shared one once.
    qint64 HeldBytes() const;
    // Stops the run before a deeper call would overrun the thread's stack.
    void CheckStack() const;
};

// Memory a value keeps alive beyond its own slot (a text's characters, an
// array's elements).
qint64 ScriptValueBytes(const TScriptValue &value);
// For library functions: the run in progress is told that a result of that
// many bytes is about to be made; raises the engine's stop when it cannot be.
// Without a run (a function called from the host) nothing is counted.
void ReserveScriptResult(qint64 bytes);
// Raises the engine's stop for a text longer than MaxScriptTextLength.
void CheckScriptTextLength(qint64 length);

// Raised when a script exceeds the engine's limits; a script's own
// try/except does not catch it.
struct TScriptLimitError
{
    QString message;
};

// Marks where a run's stack starts and how far calls may take it (half the
// thread's stack, at most 4 MB).
struct TScriptStackScope
{
    explicit TScriptStackScope(TExec &ex);
};

// The run in progress on this thread (nested runs restore the outer one).
struct TCurrentExecScope
{
    explicit TCurrentExecScope(TExec *ex);
    ~TCurrentExecScope();
    TExec *saved;
};
// The message of the error an except block is handling; empty outside one.
QString CurrentScriptExceptionMessage();

// Calls a function declaration with evaluated argument expressions.
TScriptValue CallFunction(TExec &ex, const TFunctionDecl &decl, const TScriptFunction *scriptFunction,
                          const std::vector<TExprPtr> &args, const TPos &pos);

// Upper case used for every name of the language.
inline QString Upper(const QString &name)
{
    return name.toUpper();
}

// Binary operators, shared by expressions and the library.
enum class TOp { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge, In };
TScriptValue ApplyBinary(TOp op, const TScriptValue &a, const TScriptValue &b);
// Equality and order by the variant rules: -1, 0, 1; 2 when unordered (Null).
int CompareValues(const TScriptValue &a, const TScriptValue &b);

} // namespace script
