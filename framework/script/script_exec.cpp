/*
 * Runs a parsed script by walking its syntax tree: a statement's Exec returns a TFlow telling the
 * enclosing loop or call how to go on, and an expression offers Eval for its value, Ref for its
 * storage and Assign for writing. The state of a run is in TExec: globals, call frames, host
 * bindings, step and memory counts and the place of an error. TScriptStackScope must set the stack
 * base before CheckStack can measure depth, and TCurrentExecScope makes the run known to library
 * helpers on the same thread. Script errors are thrown as Exception, exceeded limits as
 * TScriptLimitError.
 */
#include "script_nodes.h"

#include "fw_errors.h"
#include "script_object.h"

#include <QSet>

#include <pthread.h>

#include <cmath>
#include <limits>

namespace script {

namespace {

// Script and native calls both count, as each creates a DepthGuard: the 400th nested call is let
// in, the 401st is refused.
constexpr int MaxCallDepth = 400;
// Bounds the list that one integer range such as [1..n] builds in TSetExpr::Eval, since a set is
// stored item by item.
constexpr int MaxSetExpansion = 100000;

// Raises an error that a script's own try..except can catch, because TTryStmt catches Exception.
// Callers rely on it not returning, so several functions end with it instead of a return.
[[noreturn]] void Fail(const QString &message)
{
    throw Exception(message);
}

QString ToText(const TScriptValue &v)
{
    return v.toString();
}

// Brings an operand to a number before arithmetic: Empty counts as 0, Bool and text are converted,
// and Int, Float and Date pass unchanged. The result's kind matters to callers, because Arithmetic
// and IntOperand choose by it.
TScriptValue Numeric(const TScriptValue &v)
{
    switch (v.kind()) {
    case TScriptValue::Empty:
        return TScriptValue(qint64(0));
    case TScriptValue::Bool:
        return TScriptValue(v.toInt());
    case TScriptValue::String: {
        // An integer reading is tried first so that text holding a whole number stays Int and
        // keeps exact 64-bit arithmetic; other text becomes a double.
        qint64 i = 0;
        if (ScriptTextToInt(v.toString(), i))
            return TScriptValue(i);
        return TScriptValue(v.toDouble());
    }
    default:
        return v;
    }
}

// Two integers stay integers for +, - and * while the result fits in 64 bits; otherwise the
// operation is done again in double, trading precision for range. Division is left out of the
// integer branch, so 7 / 2 gives 3.5. Null operands must be dealt with before the call, as
// ApplyBinary does.
TScriptValue Arithmetic(TOp op, const TScriptValue &a0, const TScriptValue &b0)
{
    const TScriptValue a = Numeric(a0);
    const TScriptValue b = Numeric(b0);
    const bool aDate = a.kind() == TScriptValue::Date;
    const bool bDate = b.kind() == TScriptValue::Date;
    if (a.kind() == TScriptValue::Int && b.kind() == TScriptValue::Int && op != TOp::Div) {
        const qint64 x = a.toInt(), y = b.toInt();
        qint64 r = 0;
        switch (op) {
        case TOp::Add:
            if (!qAddOverflow(x, y, &r))
                return TScriptValue(r);
            return TScriptValue(double(x) + double(y));
        case TOp::Sub:
            if (!qSubOverflow(x, y, &r))
                return TScriptValue(r);
            return TScriptValue(double(x) - double(y));
        case TOp::Mul:
            if (!qMulOverflow(x, y, &r))
                return TScriptValue(r);
            return TScriptValue(double(x) * double(y));
        default:
            break;
        }
    }
    const double x = a.toDouble(), y = b.toDouble();
    switch (op) {
    case TOp::Add:
        // A date moved by a number of days is still a date.
        return aDate || bDate ? TScriptValue::MakeDate(x + y) : TScriptValue(x + y);
    case TOp::Sub:
        // Date minus number is a date, but date minus date is a plain number of days: 45010 -
        // 45000 gives 10, not a calendar date.
        return aDate && !bDate ? TScriptValue::MakeDate(x - y) : TScriptValue(x - y);
    case TOp::Mul:
        return TScriptValue(x * y);
    case TOp::Div:
        if (y == 0.0)
            Fail(QStringLiteral("Деление на ноль"));
        return TScriptValue(x / y);
    default:
        break;
    }
    return TScriptValue();
}

// Expects a value already passed through Numeric. The test is on the kind, not on the fraction, so
// 4.0 is refused just like 4.5.
qint64 IntOperand(const TScriptValue &v)
{
    if (v.kind() == TScriptValue::Float || v.kind() == TScriptValue::Date)
        Fail(QStringLiteral("Операция допустима только для целых чисел"));
    return v.toInt();
}

} // namespace

// Returns -1, 0 or 1 for ordered values and 2 for values that have no order. Callers must test for
// the exact codes: a check such as "greater than 0" would take 2 for "greater".
int CompareValues(const TScriptValue &a, const TScriptValue &b)
{
    // Null equals only Null. Against anything else the result is 2, which makes <, <=, > and >=
    // all false and <> true.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull() ? 0 : 2;
    if (a.isObject() || b.isObject() || a.isArray() || b.isArray()) {
        // Objects are equal only when both sides are the same instance; their contents are not
        // looked at.
        const bool same = a.isObject() && b.isObject() && a.toObject() == b.toObject();
        return same ? 0 : 2;
    }
    if (a.kind() == TScriptValue::Bool && b.kind() == TScriptValue::Bool) {
        const int x = a.toBool() ? 1 : 0, y = b.toBool() ? 1 : 0;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Text is compared as text only when neither side is a number: '10' is below '9' here, while
    // '10' against the number 9 falls through to the numeric comparison and is greater.
    if ((a.isText() || a.isEmpty()) && (b.isText() || b.isEmpty())) {
        const int c = ToText(a).compare(ToText(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Integers are compared without going through double, which cannot tell 9007199254740992 from
    // 9007199254740993.
    if (a.kind() == TScriptValue::Int && b.kind() == TScriptValue::Int) {
        const qint64 x = a.toInt(), y = b.toInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = Numeric(a).toDouble(), y = Numeric(b).toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Comparisons and "in" are answered first because they give a Boolean even for Null. For the
// remaining operators a Null on either side makes the result Null, so the code after that check
// need not think of it.
TScriptValue ApplyBinary(TOp op, const TScriptValue &a, const TScriptValue &b)
{
    switch (op) {
    case TOp::Eq:
        return TScriptValue(CompareValues(a, b) == 0);
    case TOp::Ne:
        return TScriptValue(CompareValues(a, b) != 0);
    case TOp::Lt:
        return TScriptValue(CompareValues(a, b) == -1);
    case TOp::Le: {
        const int c = CompareValues(a, b);
        return TScriptValue(c == -1 || c == 0);
    }
    case TOp::Gt:
        return TScriptValue(CompareValues(a, b) == 1);
    case TOp::Ge: {
        const int c = CompareValues(a, b);
        return TScriptValue(c == 1 || c == 0);
    }
    case TOp::In: {
        if (!b.isArray())
            Fail(QStringLiteral("Правая часть in должна быть множеством"));
        // Uses the same equality as the = operator and stops at the first match, so duplicates in
        // the set do no harm and Null is found in a set that holds Null.
        for (const auto &item : b.arrayItems()) {
            if (CompareValues(a, item) == 0)
                return TScriptValue(true);
        }
        return TScriptValue(false);
    }
    default:
        break;
    }
    if (a.isNull() || b.isNull())
        return TScriptValue::MakeNull();
    switch (op) {
    case TOp::Add:
        // Plus joins only when both sides are text or Empty and at least one is text. '5' + 1
        // therefore goes to Arithmetic and gives 6, and Empty + Empty gives the number 0.
        if ((a.isText() || a.isEmpty()) && (b.isText() || b.isEmpty()) && !(a.isEmpty() && b.isEmpty())) {
            const QString x = ToText(a), y = ToText(b);
            // Checked on the sum of the lengths before joining, so that an overlong text is
            // refused without being built.
            CheckScriptTextLength(qint64(x.size()) + y.size());
            return TScriptValue(x + y);
        }
        return Arithmetic(op, a, b);
    case TOp::Sub:
    case TOp::Mul:
    case TOp::Div:
        return Arithmetic(op, a, b);
    case TOp::IntDiv:
    case TOp::Mod: {
        const qint64 x = IntOperand(Numeric(a)), y = IntOperand(Numeric(b));
        if (y == 0)
            Fail(QStringLiteral("Деление на ноль"));
        // The lowest 64-bit integer divided by -1 does not fit in 64 bits, and the C++ operators /
        // and % are undefined for it. The remainder is 0 for every x, and the quotient is computed
        // as 0 - x, turning to double in that single overflowing case.
        if (y == -1) {
            if (op == TOp::Mod)
                return TScriptValue(qint64(0));
            qint64 r = 0;
            return qSubOverflow(qint64(0), x, &r) ? TScriptValue(-double(x)) : TScriptValue(r);
        }
        return TScriptValue(op == TOp::IntDiv ? x / y : x % y);
    }
    case TOp::And:
    case TOp::Or:
    case TOp::Xor:
        // One Boolean operand makes the operation logical; otherwise it works on bits, so 6 and 3
        // gives 2.
        if (a.kind() == TScriptValue::Bool || b.kind() == TScriptValue::Bool) {
            const bool x = a.toBool(), y = b.toBool();
            return TScriptValue(op == TOp::And ? (x && y) : op == TOp::Or ? (x || y) : (x != y));
        }
        {
            const qint64 x = IntOperand(Numeric(a)), y = IntOperand(Numeric(b));
            return TScriptValue(op == TOp::And ? (x & y) : op == TOp::Or ? (x | y) : (x ^ y));
        }
    case TOp::Shl:
    case TOp::Shr: {
        const qint64 x = IntOperand(Numeric(a)), y = IntOperand(Numeric(b));
        // C++ leaves shifts by a negative count or by 64 and more undefined, so these give 0.
        if (y < 0 || y > 63)
            return TScriptValue(qint64(0));
        // Shifting goes through unsigned, so shr fills with zero bits instead of the sign: -8 shr
        // 1 gives 9223372036854775804, not -4.
        return TScriptValue(op == TOp::Shl ? qint64(quint64(x) << y) : qint64(quint64(x) >> y));
    }
    default:
        break;
    }
    return TScriptValue();
}

// ---- run time ----

namespace {
// One run per thread is current, which lets library functions reach its limits without being
// handed the TExec.
thread_local TExec *t_current = nullptr;
}

// Remembers the run that was current, so that a script started from inside another one gives the
// place back when its scope ends, also when it ends by an exception.
TCurrentExecScope::TCurrentExecScope(TExec *ex) : saved(t_current)
{
    t_current = ex;
}

TCurrentExecScope::~TCurrentExecScope()
{
    t_current = saved;
}

// Gives an empty string when no script runs on this thread.
QString CurrentScriptExceptionMessage()
{
    return t_current ? t_current->lastExceptionMessage : QString();
}

// The counter is not reset here, so once the limit is passed each later step throws too, including
// those in a finally part.
void TExec::Step()
{
    if (++steps > stepLimit)
        throw TScriptLimitError{QStringLiteral("Скрипт выполняется слишком долго и прерван")};
}

// Charges count steps plus one: Steps(0) still costs a step, and a negative count is treated as 0.
void TExec::Steps(qint64 count)
{
    steps += qMax<qint64>(count, 0);
    Step();
}

namespace {

// Copying a kilobyte of text costs about as much as one round of a loop.
constexpr qint64 BytesPerStep = 1024;

[[noreturn]] void OutOfMemory()
{
    throw TScriptLimitError{QStringLiteral("Недостаточно памяти для выполнения скрипта")};
}

// Adds up the memory behind a value, recursing into arrays. seen holds the addresses of the
// buffers already counted, so data shared by several values counts once; the same set must be
// passed for all values of one measurement. Capacity is used rather than size because reserved
// room takes memory as well.
void AddValueBytes(const TScriptValue &v, QSet<const void *> &seen, qint64 &total)
{
    if (v.isText()) {
        const QString text = v.toString();
        if (!text.isEmpty() && !seen.contains(text.constData())) {
            seen.insert(text.constData());
            total += qint64(text.capacity()) * qint64(sizeof(QChar));
        }
    } else if (const TScriptArray *array = v.arrayData()) {
        if (seen.contains(array))
            return;
        seen.insert(array);
        total += qint64(array->items.capacity()) * qint64(sizeof(TScriptValue));
        for (const TScriptValue &item : array->items)
            AddValueBytes(item, seen, total);
    }
}

} // namespace

qint64 ScriptValueBytes(const TScriptValue &value)
{
    QSet<const void *> seen;
    qint64 total = 0;
    AddValueBytes(value, seen, total);
    return total;
}

// Walks all places where the run keeps values, with one seen set for them all. Only a frame's
// values are visited and not its refs, because a by-reference parameter points at a variable that
// belongs elsewhere.
qint64 TExec::HeldBytes() const
{
    QSet<const void *> seen;
    qint64 total = 0;
    for (const TScriptValue &v : globals)
        AddValueBytes(v, seen, total);
    for (const TFrame *f : frames) {
        for (const TScriptValue &v : f->values)
            AddValueBytes(v, seen, total);
    }
    for (const TBinding &b : bindings) {
        if (b.kind == TBindKind::Variable && b.variable)
            AddValueBytes(*b.variable, seen, total);
    }
    return total;
}

// Charges newly made data to both limits. The cost in steps is one per whole kilobyte plus one, so
// 3000 bytes cost 3 steps and a loop that copies large texts reaches the step limit sooner.
void TExec::Made(qint64 bytes)
{
    if (bytes <= 0)
        return;
    // One value larger than the whole limit is refused at once, without waiting for the next
    // measurement.
    if (bytes > MaxScriptMemory)
        OutOfMemory();
    Steps(bytes / BytesPerStep);
    // Measuring walks every variable: it is done once per quarter of the
    // limit made, so that its cost stays a fraction of the copying.
    madeSinceMeasure += bytes;
    if (madeSinceMeasure < MaxScriptMemory / 4)
        return;
    madeSinceMeasure = 0;
    const qint64 held = HeldBytes();
    // The measuring walk is itself charged, in proportion to what the script holds.
    Steps(held / BytesPerStep);
    // The new bytes are added on top because the value may not be stored in a variable yet, so
    // HeldBytes may not have seen it.
    if (held + bytes > MaxScriptMemory)
        OutOfMemory();
}

// Relies on a stack that grows towards lower addresses: the depth is the distance from stackBase
// down to this frame. It complements MaxCallDepth, since the stack used by one call depends on how
// deeply its expressions and statements nest.
void TExec::CheckStack() const
{
    const quintptr here = quintptr(__builtin_frame_address(0));
    if (stackBase > here && stackBase - here > stackBudget)
        throw TScriptLimitError{QStringLiteral("Слишком глубокая рекурсия в скрипте")};
}

// The size limit holds even when no script is running; steps and total memory are charged only if
// there is a run on this thread.
void ReserveScriptResult(qint64 bytes)
{
    if (bytes > MaxScriptMemory)
        OutOfMemory();
    if (t_current)
        t_current->Made(bytes);
}

void CheckScriptTextLength(qint64 length)
{
    if (length > MaxScriptTextLength)
        throw TScriptLimitError{QStringLiteral("Слишком длинная строка в скрипте")};
}

// Takes its own frame address as the base, so it must be created on the thread that runs the
// script and near the start of the run; anything above it is not counted.
TScriptStackScope::TScriptStackScope(TExec &ex)
{
    // Half the thread's stack, at most 4 MB: what lies below stays for the
    // library and the host. The size is asked once per thread: for the main
    // thread the system reads it from the process's memory map, which cost
    // more than a short script's whole run.
    thread_local quintptr size = [] {
        // Used when the system does not tell the stack size; half of it gives a budget of 512 KB.
        quintptr found = 1024 * 1024;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            size_t stackSize = 0;
            if (pthread_attr_getstacksize(&attr, &stackSize) == 0 && stackSize > 0)
                found = quintptr(stackSize);
            pthread_attr_destroy(&attr);
        }
        return found;
    }();
    ex.stackBase = quintptr(__builtin_frame_address(0));
    ex.stackBudget = qMin<quintptr>(size / 2, 4 * 1024 * 1024);
}

// A null result means the expression has no storage of its own. Callers must check it: a
// by-reference argument then fails, and TIndexExpr::Assign tries the value instead.
TScriptValue *TExpr::Ref(TExec &) const
{
    return nullptr;
}

void TExpr::Assign(TExec &, const TScriptValue &) const
{
    Fail(QStringLiteral("Левой части нельзя присвоить значение"));
}

// Goes through refs rather than values, so a by-reference parameter reads the caller's variable
// while an ordinary local reads its own slot.
TScriptValue TLocalExpr::Eval(TExec &ex) const
{
    return *ex.frame->refs[size_t(slot)];
}

TScriptValue *TLocalExpr::Ref(TExec &ex) const
{
    return ex.frame->refs[size_t(slot)];
}

void TLocalExpr::Assign(TExec &ex, const TScriptValue &value) const
{
    *ex.frame->refs[size_t(slot)] = type->Coerce(value);
}

namespace {

// Counts one call level and puts the caller's frame back when the call ends, normally or by an
// exception. Both limits are checked before the count goes up, because a constructor that throws
// gets no destructor call to take it down again.
struct DepthGuard
{
    TExec &ex;
    TFrame *savedFrame;
    explicit DepthGuard(TExec &e) : ex(e), savedFrame(e.frame)
    {
        if (ex.depth + 1 > MaxCallDepth)
            throw TScriptLimitError{QStringLiteral("Слишком глубокая рекурсия в скрипте")};
        ex.CheckStack();
        ++ex.depth;
    }
    ~DepthGuard()
    {
        --ex.depth;
        ex.frame = savedFrame;
    }
};

} // namespace

// Calls either a script function, when scriptFunction is given, or the native handler of decl.
// Arguments are evaluated from left to right while ex.frame is still the caller's, so local names
// in them mean the caller's variables. Omitted parameters take their defaults.
TScriptValue CallFunction(TExec &ex, const TFunctionDecl &decl, const TScriptFunction *scriptFunction,
                          const std::vector<TExprPtr> &args, const TPos &pos)
{
    ex.Step();
    const size_t n = decl.params.size();
    if (args.size() > n || int(args.size()) < decl.MinArgs())
        Fail(QStringLiteral("Неверное число параметров при вызове %1").arg(decl.name));
    Q_UNUSED(pos);
    // Gives the address of the caller's variable for a by-reference parameter; a constant or a
    // computed value has none and is refused.
    auto argumentRef = [&](size_t k) {
        TScriptValue *p = args[k]->Ref(ex);
        if (!p)
            Fail(QStringLiteral("Параметр %1 функции %2 должен быть переменной").arg(decl.params[k].name, decl.name));
        return p;
    };
    if (scriptFunction) {
        TFrame frame;
        const size_t count = scriptFunction->slotTypes.size();
        // Sized once before the addresses are taken: refs point into values, and a later resize
        // would leave them dangling. Slots 0 to n-1 are the parameters, the rest the function's
        // own variables.
        frame.values.resize(count);
        frame.refs.resize(count);
        for (size_t k = 0; k < n; ++k) {
            const TParamDecl &param = decl.params[k];
            if (k < args.size() && param.byRef) {
                frame.refs[k] = argumentRef(k);
                continue;
            }
            frame.values[k] = k < args.size() ? param.type->Coerce(args[k]->Eval(ex)) : param.defaultValue;
            frame.refs[k] = &frame.values[k];
        }
        // Placed after the arguments, which need the caller's frame, and before the locals, so
        // that recursion that is too deep stops before they are allocated.
        DepthGuard guard(ex);
        for (size_t s = n; s < count; ++s) {
            frame.values[s] = scriptFunction->slotTypes[s]->DefaultValue();
            frame.refs[s] = &frame.values[s];
            ex.Made(ScriptValueBytes(frame.values[s]));
        }
        ex.frame = &frame;
        // Registers the frame for HeldBytes. FramePop takes it out on every way out, before the
        // local frame itself is destroyed.
        ex.frames.push_back(&frame);
        struct FramePop
        {
            TExec &ex;
            ~FramePop() { ex.frames.pop_back(); }
        } pop{ex};
        // The returned flow is dropped here, which is how Exit ends the function without ending
        // its caller.
        scriptFunction->body->Exec(ex);
        return scriptFunction->resultSlot >= 0 ? *frame.refs[size_t(scriptFunction->resultSlot)] : TScriptValue();
    }
    // Native functions get pointers for all parameters: by-reference ones to the caller's
    // variable, the others to a temporary in values that lives until the call returns.
    std::vector<TScriptValue> values(n);
    TScriptArgs refs(n);
    for (size_t k = 0; k < n; ++k) {
        const TParamDecl &param = decl.params[k];
        if (k < args.size() && param.byRef) {
            refs[k] = argumentRef(k);
            continue;
        }
        values[k] = k < args.size() ? param.type->Coerce(args[k]->Eval(ex)) : param.defaultValue;
        refs[k] = &values[k];
    }
    DepthGuard guard(ex);
    try {
        TScriptValue result = decl.native(refs);
        // Whatever a library or module function made counts against the
        // limits: its result and the variables it changed.
        qint64 made = ScriptValueBytes(result);
        // Only by-reference arguments that were really passed are measured; an omitted one is just
        // a temporary holding the default.
        for (size_t k = 0; k < n; ++k) {
            if (decl.params[k].byRef && k < args.size()) {
                if (refs[k]->isText())
                    CheckScriptTextLength(refs[k]->toString().size());
                made += ScriptValueBytes(*refs[k]);
            }
        }
        if (result.isText())
            CheckScriptTextLength(result.toString().size());
        ex.Made(made);
        return decl.isFunction ? decl.resultType->Coerce(result) : TScriptValue();
    } catch (const std::bad_alloc &) {
        throw TScriptLimitError{QStringLiteral("Недостаточно памяти для выполнения скрипта")};
    }
}

// An External name may be a host variable or a library function. What it is gets looked up in the
// run's bindings at each evaluation, since the tree stores only an index.
TScriptValue TNameExpr::Eval(TExec &ex) const
{
    switch (kind) {
    case Global:
        return ex.globals[size_t(index)];
    case ScriptFunction:
        return CallFunction(ex, function->decl, function, args, pos);
    case External: {
        const TBinding &b = ex.bindings[size_t(index)];
        if (b.kind == TBindKind::Function)
            return CallFunction(ex, *b.function, nullptr, args, pos);
        if (hasArgs)
            Fail(QStringLiteral("%1 не является функцией").arg(name));
        return *b.variable;
    }
    case Unresolved:
        break;
    }
    Fail(QStringLiteral("Неизвестный идентификатор %1").arg(name));
}

// Gives storage for globals and host variables only. Function calls give nullptr, so their results
// cannot be passed by reference.
TScriptValue *TNameExpr::Ref(TExec &ex) const
{
    if (hasArgs)
        return nullptr;
    if (kind == Global)
        return &ex.globals[size_t(index)];
    if (kind == External) {
        const TBinding &b = ex.bindings[size_t(index)];
        return b.kind == TBindKind::Variable ? b.variable : nullptr;
    }
    return nullptr;
}

void TNameExpr::Assign(TExec &ex, const TScriptValue &value) const
{
    if (!hasArgs) {
        if (kind == Global) {
            // Conversion to the declared type happens on writing, so readers of a global can rely
            // on its type.
            ex.globals[size_t(index)] = type->Coerce(value);
            return;
        }
        if (kind == External) {
            const TBinding &b = ex.bindings[size_t(index)];
            if (b.kind == TBindKind::Variable) {
                *b.variable = b.type ? b.type->Coerce(value) : value;
                return;
            }
        }
    }
    Fail(QStringLiteral("%1 нельзя присвоить значение").arg(name));
}

// Null passes through unchanged. Negating the lowest 64-bit integer overflows and gives a double
// instead.
TScriptValue TUnaryExpr::Eval(TExec &ex) const
{
    const TScriptValue v = operand->Eval(ex);
    if (v.isNull())
        return v;
    switch (op) {
    case Neg:
        if (v.kind() == TScriptValue::Int) {
            qint64 r = 0;
            if (!qSubOverflow(qint64(0), v.toInt(), &r))
                return TScriptValue(r);
            return TScriptValue(-double(v.toInt()));
        }
        if (v.kind() == TScriptValue::Date)
            return TScriptValue::MakeDate(-v.toDouble());
        return TScriptValue(-Numeric(v).toDouble());
    case Not:
        // Not is logical for Booleans and text but inverts bits for integers: not 5 gives -6.
        if (v.kind() == TScriptValue::Bool || v.isText())
            return TScriptValue(!v.toBool());
        return TScriptValue(~IntOperand(Numeric(v)));
    case Plus:
        return Numeric(v);
    }
    return v;
}

TScriptValue TBinaryExpr::Eval(TExec &ex) const
{
    TScriptValue a = first->Eval(ex);
    for (const Term &term : rest) {
        // Boolean and/or stop early, as the language's default evaluation
        // does: (False and x) and y never evaluates x.
        if (a.kind() == TScriptValue::Bool) {
            // Skips only this term and not the rest of the chain, because a later operator may
            // still change the result: in True or x xor y, held as one chain, x is skipped but xor
            // y is applied.
            if (term.op == TOp::And && !a.toBool())
                continue;
            if (term.op == TOp::Or && a.toBool())
                continue;
        }
        a = ApplyBinary(term.op, a, term.operand->Eval(ex));
        // Text built by joining is charged for its full length at each step, so a loop that keeps
        // lengthening a string pays for the repeated copying.
        if (a.isText())
            ex.Made(qint64(a.toString().size()) * qint64(sizeof(QChar)));
    }
    return a;
}

namespace {

// Strings count from 1, so 'abc'[2] is 'b', and an index outside the text is an error. Array
// indexes are handed on unchanged.
TScriptValue IndexValue(const TScriptValue &base, const TScriptValue &index)
{
    if (base.isText()) {
        const QString s = base.toString();
        const qint64 i = index.toInt();
        if (i < 1 || i > s.size())
            Fail(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        return TScriptValue(QString(s.at(qsizetype(i - 1))));
    }
    if (base.isArray())
        return base.arrayItem(int(index.toInt()));
    if (base.isObject()) {
        TScriptValue v;
        if (base.toObject()->GetIndexed(QString(), index, v))
            return v;
        Fail(QStringLiteral("Объект %1 не имеет индексного свойства").arg(base.toObject()->ClassName()));
    }
    if (base.isNull() || base.isEmpty())
        Fail(QStringLiteral("Обращение по индексу к пустому значению"));
    Fail(QStringLiteral("Значение не является массивом"));
}

} // namespace

TScriptValue TIndexExpr::Eval(TExec &ex) const
{
    TScriptValue v = base->Eval(ex);
    for (const auto &index : indices)
        v = IndexValue(v, index->Eval(ex));
    return v;
}

// Walks down to the element's own storage. A character of a string has none, so s[1] gives nullptr
// and cannot be passed by reference.
TScriptValue *TIndexExpr::Ref(TExec &ex) const
{
    TScriptValue *p = base->Ref(ex);
    if (!p)
        return nullptr;
    for (const auto &index : indices) {
        if (!p->isArray())
            return nullptr;
        p = &p->arrayItemRef(int(index->Eval(ex).toInt()));
    }
    return p;
}

void TIndexExpr::Assign(TExec &ex, const TScriptValue &value) const
{
    // Everything but the last index selects the element whose part changes.
    TScriptValue *p = base->Ref(ex);
    TScriptValue holder;
    if (!p) {
        // A base without storage, such as a function result, is accepted only if it is an object:
        // a change to a temporary array or string would be lost with holder.
        holder = base->Eval(ex);
        if (!holder.isObject())
            Fail(QStringLiteral("Левой части нельзя присвоить значение"));
        p = &holder;
    }
    // For a[1, 2] := v this loop moves to a[1], and the last index then picks the element 2 that
    // is written.
    for (size_t k = 0; k + 1 < indices.size(); ++k) {
        if (!p->isArray())
            Fail(QStringLiteral("Значение не является массивом"));
        p = &p->arrayItemRef(int(indices[k]->Eval(ex).toInt()));
    }
    const TScriptValue index = indices.back()->Eval(ex);
    if (p->isArray()) {
        p->arrayItemRef(int(index.toInt())) = value;
        return;
    }
    if (p->isText()) {
        QString s = p->toString();
        const qint64 i = index.toInt();
        if (i < 1 || i > s.size())
            Fail(QStringLiteral("Индекс %1 вне границ строки").arg(i));
        // Exactly one character replaces one, so the length of the string cannot change here. The
        // edited copy is then written back to the variable.
        const QString c = value.toString();
        if (c.size() != 1)
            Fail(QStringLiteral("Ожидается один символ"));
        s[qsizetype(i - 1)] = c.at(0);
        *p = TScriptValue(s);
        return;
    }
    if (p->isObject()) {
        if (!p->toObject()->SetIndexed(QString(), index, value))
            Fail(QStringLiteral("Объект %1 не имеет индексного свойства").arg(p->toObject()->ClassName()));
        return;
    }
    Fail(QStringLiteral("Значение не является массивом"));
}

namespace {

// The pointer is borrowed from the value, so callers keep that value in a local variable while
// they use the object.
TScriptObject *ObjectOf(const TScriptValue &v, const QString &member)
{
    if (!v.isObject())
        Fail(QStringLiteral("Обращение к %1 у значения, которое не является объектом").arg(member));
    return v.toObject();
}

} // namespace

TScriptValue TMemberExpr::Eval(TExec &ex) const
{
    const TScriptValue b = base->Eval(ex);
    TScriptObject *object = ObjectOf(b, name);
    TScriptValue result;
    if (!indices.empty()) {
        // An indexed property of that name is tried first with a single index. Failing that, the
        // plain property is read and the indexes are applied to its value one after another.
        if (indices.size() == 1 && object->GetIndexed(upperName, indices[0]->Eval(ex), result))
            return result;
        if (!object->GetProperty(upperName, result))
            Fail(QStringLiteral("Неизвестное свойство %1 класса %2").arg(name, object->ClassName()));
        for (size_t k = 0; k < indices.size(); ++k)
            result = IndexValue(result, indices[k]->Eval(ex));
        return result;
    }
    // A name without arguments is read as a property first and called as a method only if there is
    // none, so a method without parameters may be written without brackets.
    if (!hasArgs && object->GetProperty(upperName, result))
        return result;
    std::vector<TScriptValue> values;
    values.reserve(args.size());
    // Arguments are passed as copies, so a method of an object cannot change the caller's
    // variables through them.
    for (const auto &arg : args)
        values.push_back(arg->Eval(ex));
    ex.Step();
    if (object->CallMethod(upperName, values, result))
        return result;
    Fail(QStringLiteral("Неизвестное свойство или метод %1 класса %2").arg(name, object->ClassName()));
}

void TMemberExpr::Assign(TExec &ex, const TScriptValue &value) const
{
    const TScriptValue b = base->Eval(ex);
    TScriptObject *object = ObjectOf(b, name);
    if (!indices.empty()) {
        if (indices.size() == 1 && object->SetIndexed(upperName, indices[0]->Eval(ex), value))
            return;
        Fail(QStringLiteral("Свойству %1 класса %2 нельзя присвоить значение").arg(name, object->ClassName()));
    }
    if (hasArgs || !object->SetProperty(upperName, value))
        Fail(QStringLiteral("Свойству %1 класса %2 нельзя присвоить значение").arg(name, object->ClassName()));
}

TScriptValue TSetExpr::Eval(TExec &ex) const
{
    std::vector<TScriptValue> values;
    for (const auto &item : items) {
        TScriptValue low = item.low->Eval(ex);
        if (!item.high) {
            values.push_back(low);
            continue;
        }
        const TScriptValue high = item.high->Eval(ex);
        if (low.isText() && high.isText() && low.toString().size() == 1 && high.toString().size() == 1) {
            for (char16_t c = low.toString().at(0).unicode(); c <= high.toString().at(0).unicode(); ++c) {
                values.emplace_back(QString(QChar(c)));
                // Without this stop the 16-bit counter would wrap from 0xFFFF to 0 and a range
                // ending there would not finish.
                if (c == 0xFFFF)
                    break;
            }
            continue;
        }
        const qint64 from = low.toInt(), to = high.toInt();
        // 1..100000 has a difference of 99999 and is accepted with 100000 items; 0..100000 is
        // refused. A range whose end lies below its start adds nothing.
        if (to - from >= MaxSetExpansion)
            Fail(QStringLiteral("Слишком большой диапазон множества"));
        for (qint64 v = from; v <= to; ++v)
            values.emplace_back(v);
    }
    return TScriptValue::MakeArray(values);
}

// ---- statements ----

TFlow TAssignStmt::Exec(TExec &ex) const
{
    target->Assign(ex, value->Eval(ex));
    return TFlow::Normal;
}

TFlow TExprStmt::Exec(TExec &ex) const
{
    expr->Eval(ex);
    return TFlow::Normal;
}

TFlow TBlockStmt::Exec(TExec &ex) const
{
    for (const auto &item : items) {
        TFlow flow = TFlow::Normal;
        try {
            flow = item->Exec(ex);
        } catch (...) {
            // The exception passes the innermost block first, so the first one to record keeps its
            // place and outer blocks leave it alone. ErrorPos thus names the exact statement and
            // not the loop or call around it.
            if (!ex.errorPosSet) {
                ex.errorPos = item->pos;
                ex.errorPosSet = true;
            }
            throw;
        }
        if (flow != TFlow::Normal)
            return flow;
    }
    return TFlow::Normal;
}

TFlow TIfStmt::Exec(TExec &ex) const
{
    if (condition->Eval(ex).toBool())
        return then ? then->Exec(ex) : TFlow::Normal;
    return otherwise ? otherwise->Exec(ex) : TFlow::Normal;
}

TFlow TWhileStmt::Exec(TExec &ex) const
{
    while (condition->Eval(ex).toBool()) {
        // Each round costs a step, so even a loop with an empty body runs into the limit.
        ex.Step();
        const TFlow flow = body ? body->Exec(ex) : TFlow::Normal;
        if (flow == TFlow::Break)
            break;
        if (flow == TFlow::Exit)
            return flow;
    }
    return TFlow::Normal;
}

TFlow TRepeatStmt::Exec(TExec &ex) const
{
    for (;;) {
        ex.Step();
        // Any flow other than Break and Exit goes on to the condition below, which is tested after
        // the body, so the body runs at least once.
        const TFlow flow = body.Exec(ex);
        if (flow == TFlow::Break)
            break;
        if (flow == TFlow::Exit)
            return flow;
        if (condition->Eval(ex).toBool())
            break;
    }
    return TFlow::Normal;
}

TFlow TForStmt::Exec(TExec &ex) const
{
    // Both bounds are evaluated once, before the first round; changing them in the body has no
    // effect on the number of rounds.
    const qint64 first = from->Eval(ex).toInt();
    const qint64 last = to->Eval(ex).toInt();
    if (down ? first < last : first > last)
        return TFlow::Normal;
    for (qint64 i = first;; down ? --i : ++i) {
        ex.Step();
        // The loop counts in i and only copies it to the script's variable, so an assignment to
        // that variable in the body lasts until the next round and does not alter the count.
        variable->Assign(ex, TScriptValue(i));
        const TFlow flow = body ? body->Exec(ex) : TFlow::Normal;
        if (flow == TFlow::Break)
            break;
        if (flow == TFlow::Exit)
            return flow;
        // Tested before i moves on, so a loop ending at the largest or smallest 64-bit integer
        // stops without overflowing. After a full run the variable keeps the last value unless the
        // body changed it.
        if (i == last)
            break;
    }
    return TFlow::Normal;
}

// The selector is evaluated once and labels are tried in order; the first match wins and later
// labels are not evaluated.
TFlow TCaseStmt::Exec(TExec &ex) const
{
    const TScriptValue v = selector->Eval(ex);
    for (const auto &branch : branches) {
        for (const auto &label : branch.labels) {
            const TScriptValue low = label.low->Eval(ex);
            bool hit = false;
            if (label.high) {
                const int a = CompareValues(v, low);
                const int b = CompareValues(v, label.high->Eval(ex));
                // Tests for the exact codes so that 2, the answer for values without order, does
                // not match: a Null selector falls into no range.
                hit = (a == 0 || a == 1) && (b == 0 || b == -1);
            } else {
                hit = CompareValues(v, low) == 0;
            }
            if (hit)
                return branch.body ? branch.body->Exec(ex) : TFlow::Normal;
        }
    }
    return otherwise ? otherwise->Exec(ex) : TFlow::Normal;
}

TFlow TFlowStmt::Exec(TExec &ex) const
{
    if (value) {
        TScriptValue v = value->Eval(ex);
        // Outside a function there is no frame: the value is still evaluated for its effects but
        // not kept.
        if (resultSlot >= 0 && ex.frame)
            *ex.frame->refs[size_t(resultSlot)] = v;
    }
    return flow;
}

TFlow TTryStmt::Exec(TExec &ex) const
{
    if (finally) {
        TFlow flow = TFlow::Normal;
        try {
            flow = body.Exec(ex);
        } catch (...) {
            // The finally part runs for every kind of exception, limits included. Its flow is
            // ignored here, so an Exit inside it does not swallow the exception.
            handler.Exec(ex);
            throw;
        }
        const TFlow after = handler.Exec(ex);
        // A jump out of the finally part takes precedence over the one the body was making.
        return after != TFlow::Normal ? after : flow;
    }
    QString message;
    const int depth = ex.depth;
    TFrame *frame = ex.frame;
    try {
        // EAbort is let through first, so that a script's except part cannot hold up an abort.
        // Running out of memory becomes a limit error instead of a message for the script.
        return body.Exec(ex);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        message = e.message();
    } catch (const std::bad_alloc &) {
        throw TScriptLimitError{QStringLiteral("Недостаточно памяти для выполнения скрипта")};
    }
    // The error is handled here: its place no longer counts.
    ex.errorPosSet = false;
    ex.depth = depth;
    ex.frame = frame;
    const QString saved = ex.lastExceptionMessage;
    // Set while the handler runs so that a bare raise and CurrentScriptExceptionMessage find it;
    // afterwards the outer message returns, which lets handlers nest.
    ex.lastExceptionMessage = message;
    TFlow flow = TFlow::Normal;
    if (ons.empty()) {
        flow = handler.Exec(ex);
    } else {
        const On &on = ons.front();
        if (on.variable)
            on.variable->Assign(ex, TScriptValue::MakeObject(MakeScriptException(message)));
        flow = on.body ? on.body->Exec(ex) : TFlow::Normal;
    }
    ex.lastExceptionMessage = saved;
    return flow;
}

// Without a value the message being handled is thrown again as a new Exception. An object is
// reduced to its MESSAGE property, or to its class name if it has none, because only text travels
// with the exception.
TFlow TRaiseStmt::Exec(TExec &ex) const
{
    if (!value)
        Fail(ex.lastExceptionMessage);
    const TScriptValue v = value->Eval(ex);
    if (v.isObject()) {
        TScriptValue message;
        if (v.toObject()->GetProperty(QStringLiteral("MESSAGE"), message))
            Fail(message.toString());
        Fail(v.toObject()->ClassName());
    }
    Fail(v.toString());
}

} // namespace script
