#pragma once

// Node classes of the script syntax tree (internal to the engine).

#include "script_ast.h"

namespace script {

struct TConstExpr : TExpr
{
    TScriptValue value;
    TScriptValue Eval(TExec &) const override { return value; }
};

// A variable of the running function (parameters, Result, locals).
struct TLocalExpr : TExpr
{
    int slot = 0;
    TTypeRef type;
    TScriptValue Eval(TExec &ex) const override;
    TScriptValue *Ref(TExec &ex) const override;
    void Assign(TExec &ex, const TScriptValue &value) const override;
    bool IsAddressable() const override { return true; }
};

// A name resolved after the whole text is read: a global variable, a
// function of the script, or an external name bound at run time.
struct TNameExpr : TExpr
{
    enum Kind { Unresolved, Global, ScriptFunction, External } kind = Unresolved;
    QString name;
    int index = 0; // global slot or external index
    TTypeRef type; // globals
    const TScriptFunction *function = nullptr;
    std::vector<TExprPtr> args;
    bool hasArgs = false; // written with parentheses

    TScriptValue Eval(TExec &ex) const override;
    TScriptValue *Ref(TExec &ex) const override;
    void Assign(TExec &ex, const TScriptValue &value) const override;
    bool IsAddressable() const override { return !hasArgs; }
};

struct TUnaryExpr : TExpr
{
    enum Op { Neg, Not, Plus } op = Neg;
    TExprPtr operand;
    TScriptValue Eval(TExec &ex) const override;
};

// A left-associative chain first op1 e1 op2 e2 ... of one precedence level
// (a relation is a chain of one). Kept flat so that a text of many thousand
// terms is neither evaluated nor destroyed by deep recursion.
struct TBinaryExpr : TExpr
{
    struct Term
    {
        TOp op = TOp::Add;
        TExprPtr operand;
    };
    TExprPtr first;
    std::vector<Term> rest;
    TScriptValue Eval(TExec &ex) const override;
};

// base[i] and base[i, j]: strings (1-based characters), arrays, and the
// default indexed property of objects.
struct TIndexExpr : TExpr
{
    TExprPtr base;
    std::vector<TExprPtr> indices;
    TScriptValue Eval(TExec &ex) const override;
    TScriptValue *Ref(TExec &ex) const override;
    void Assign(TExec &ex, const TScriptValue &value) const override;
    bool IsAddressable() const override { return base->IsAddressable(); }
};

// base.Name, base.Name(args), base.Name[i]
struct TMemberExpr : TExpr
{
    TExprPtr base;
    QString name;      // as written
    QString upperName; // lookup
    bool hasArgs = false;
    std::vector<TExprPtr> args;
    std::vector<TExprPtr> indices; // base.Name[i]
    TScriptValue Eval(TExec &ex) const override;
    void Assign(TExec &ex, const TScriptValue &value) const override;
};

// [a, b, c..d]: an array value (the sets and open arrays of the language).
struct TSetExpr : TExpr
{
    struct Item
    {
        TExprPtr low, high;
    };
    std::vector<Item> items;
    TScriptValue Eval(TExec &ex) const override;
};

// ---- statements ----

struct TAssignStmt : TStmt
{
    TExprPtr target, value;
    TFlow Exec(TExec &ex) const override;
};

struct TExprStmt : TStmt
{
    TExprPtr expr;
    TFlow Exec(TExec &ex) const override;
};

struct TBlockStmt : TStmt
{
    std::vector<TStmtPtr> items;
    TFlow Exec(TExec &ex) const override;
};

struct TIfStmt : TStmt
{
    TExprPtr condition;
    TStmtPtr then, otherwise;
    TFlow Exec(TExec &ex) const override;
};

struct TWhileStmt : TStmt
{
    TExprPtr condition;
    TStmtPtr body;
    TFlow Exec(TExec &ex) const override;
};

struct TRepeatStmt : TStmt
{
    TBlockStmt body;
    TExprPtr condition;
    TFlow Exec(TExec &ex) const override;
};

struct TForStmt : TStmt
{
    TExprPtr variable, from, to;
    bool down = false;
    TStmtPtr body;
    TFlow Exec(TExec &ex) const override;
};

struct TCaseStmt : TStmt
{
    struct Label
    {
        TExprPtr low, high;
    };
    struct Branch
    {
        std::vector<Label> labels;
        TStmtPtr body;
    };
    TExprPtr selector;
    std::vector<Branch> branches;
    TStmtPtr otherwise;
    TFlow Exec(TExec &ex) const override;
};

struct TFlowStmt : TStmt
{
    TFlow flow = TFlow::Break;
    TExprPtr value;      // Exit(value)
    int resultSlot = -1; // where Exit(value) stores it; -1 in the main block
    TFlow Exec(TExec &ex) const override;
};

struct TTryStmt : TStmt
{
    TBlockStmt body;
    bool finally = false;
    TBlockStmt handler; // except or finally part
    // except on E: Exception do ...
    struct On
    {
        TExprPtr variable; // null without a name
        TStmtPtr body;
    };
    std::vector<On> ons;
    TFlow Exec(TExec &ex) const override;
};

struct TRaiseStmt : TStmt
{
    TExprPtr value; // null: raise the current error again
    TFlow Exec(TExec &ex) const override;
};

} // namespace script
