#pragma once

#include "fw_errors.h"

#include <QString>
#include <QVariant>

#include <functional>

// A value of a formula could not be read as what the operation needs (a
// number, a date, a time).
class EFormulaConvertError : public Exception
{
public:
    using Exception::Exception;
};

// Evaluates one infix formula of an entry setting: numbers (with "," or "."
// as the decimal separator), quoted texts, bracketed references, names,
// function calls and the operators below, and gives one value.
//
// The formula is first rewritten into postfix order, then evaluated on a
// value stack of 32 positions; a function call stays whole in the postfix
// form and its arguments are evaluated only when the call is reached.
//
// Priorities (smaller binds tighter): INT FRAC ROUND STR 0; * / MOD AND OR
// NOT 1; + - and the signs 2; = <> < > <= >= 3. Keywords in any case.
//
// Decisions where the rules leave room:
// - a prefix operator (a sign, INT, FRAC, ROUND, STR, NOT) is pushed without
//   moving anything off the operator stack, so "2 * -3" is -6, "10 - -5" is
//   15 and "ROUND -2.5" is -2: a stored negative value substituted after an
//   operator evaluates as arithmetic says;
// - an operator without its operand, a formula needing more than 32 stack
//   positions, or arguments nested deeper than 64 calls raise
//   "Ошибка в формуле  " with the formula;
// - a name, a reference, an array access or a function the evaluator does
//   not know raises an error naming it when the hook it needs is unset;
// - a "%"-prefixed operand goes to OnGetVariable as written;
// - MOD by zero raises "Деление на ноль в формуле".
class TParser
{
public:
    // Fills value for a name (in upper case) or for the content of a
    // bracketed reference (as written).
    using GetVariableHook = std::function<void(const QString &name, QVariant &value)>;
    // Fills result for a function the evaluator does not know: the name in
    // upper case and up to three argument texts as written (unevaluated,
    // blanks around them dropped); a missing argument is an empty text.
    using FunctionHook = std::function<void(const QString &name, const QVariant &arg1, const QVariant &arg2,
                                            const QVariant &arg3, QVariant &result)>;

    GetVariableHook OnGetVariable;
    FunctionHook OnFunction;

    void Evaluate(const QString &formula, QVariant &result);
    QVariant Evaluate(const QString &formula);

private:
    QVariant EvaluateAt(const QString &formula, int depth);
};
