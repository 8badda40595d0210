/*
 * Turns the text of a Pascal-like script into a TProgram tree by recursive descent. The
 * constructor tokenises the whole text, then Parse reads the header, the declarations and the main
 * block while one position moves forward through the tokens. Globals and constants become numbered
 * program slots, and parameters and locals become slots of the current routine. Names that are not
 * local are collected on the way and settled by Resolve at the end, so a routine can use globals
 * and routines declared after it. The first error throws TCompileError, so no partial tree is
 * returned.
 */
#include "script_nodes.h"

#include <limits>

#include "fw_errors.h"

#include <QSet>

namespace script {

namespace {

// Bounds the recursion, and so the stack used, on deeply nested text. ParseStatement, ParseExpr
// and ParseFactor each take a level, so one pair of parentheses costs two: in a top-level
// assignment 98 nested pairs around a number pass and 99 fail.
constexpr int MaxNesting = 200;

// Built once, on the first call. The tokenizer delivers these words as plain identifiers, so code
// that reads a name has to ask this set. BREAK, EXIT and TRUE are not in it and are recognised by
// the parser where they occur.
const QSet<QString> &ReservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("AND"),      QStringLiteral("ARRAY"),   QStringLiteral("BEGIN"),  QStringLiteral("CASE"),
        QStringLiteral("CONST"),    QStringLiteral("DIV"),     QStringLiteral("DO"),     QStringLiteral("DOWNTO"),
        QStringLiteral("ELSE"),     QStringLiteral("END"),     QStringLiteral("EXCEPT"), QStringLiteral("FINALLY"),
        QStringLiteral("FOR"),      QStringLiteral("FUNCTION"), QStringLiteral("IF"),    QStringLiteral("IN"),
        QStringLiteral("MOD"),      QStringLiteral("NIL"),     QStringLiteral("NOT"),    QStringLiteral("OF"),
        QStringLiteral("OR"),       QStringLiteral("PROCEDURE"), QStringLiteral("PROGRAM"), QStringLiteral("RAISE"),
        QStringLiteral("REPEAT"),   QStringLiteral("SHL"),     QStringLiteral("SHR"),    QStringLiteral("THEN"),
        QStringLiteral("TO"),       QStringLiteral("TRY"),     QStringLiteral("TYPE"),   QStringLiteral("UNTIL"),
        QStringLiteral("USES"),     QStringLiteral("VAR"),     QStringLiteral("WHILE"),  QStringLiteral("XOR"),
        QStringLiteral("WITH"),     QStringLiteral("ON"),
    };
    return words;
}

// One row of an operator table. The word flag decides whether AcceptOp compares the token as a
// word, such as DIV, or as a symbol, such as +.
struct TOpToken
{
    const char *text;
    bool word; // reserved word, else symbol
    TOp op;
};

// One parser serves one text and one Parse call, because the token position and the name tables
// are not reset.
class TParser
{
public:
    explicit TParser(const QString &text) : m_tokens(Tokenize(text)), m_program(std::make_shared<TProgram>()) {}

    std::shared_ptr<TProgram> Parse();

private:
    // ---- tokens ----
    const TToken &Cur() const { return m_tokens[m_i]; }
    const TToken &Peek(int k = 1) const { return m_tokens[std::min(m_i + size_t(k), m_tokens.size() - 1)]; }
    bool IsSym(const char *s) const { return Cur().kind == TokKind::Symbol && Cur().text == QLatin1String(s); }
    // The kind test keeps a string literal such as 'begin' from being taken for the word. Pass w
    // in upper case, since it is compared with the folded spelling.
    bool IsWord(const char *w) const { return Cur().kind == TokKind::Ident && Cur().upper == QLatin1String(w); }
    // The Accept functions step over the token on a match and otherwise leave the position alone,
    // so a caller can try alternatives in turn.
    bool AcceptSym(const char *s)
    {
        if (!IsSym(s))
            return false;
        ++m_i;
        return true;
    }
    bool AcceptWord(const char *w)
    {
        if (!IsWord(w))
            return false;
        ++m_i;
        return true;
    }
    // Reports at the current token. Code that has already read past the culprit throws
    // TCompileError itself with a position it saved earlier.
    [[noreturn]] void Error(const QString &message) const { throw TCompileError{message, Cur().pos}; }
    [[noreturn]] void Expected(const QString &what) const
    {
        const QString found = Cur().kind == TokKind::End ? QStringLiteral("конец текста") : QLatin1Char('\'') + TokenText(Cur()) + QLatin1Char('\'');
        Error(QStringLiteral("Ожидается %1, найдено %2").arg(what, found));
    }
    static QString TokenText(const TToken &t)
    {
        if (t.kind == TokKind::String)
            return t.text;
        if (t.kind == TokKind::Int)
            return QString::number(t.intValue);
        if (t.kind == TokKind::Float)
            return QString::number(t.floatValue);
        return t.text;
    }
    void ExpectSym(const char *s)
    {
        if (!AcceptSym(s))
            Expected(QLatin1Char('\'') + QLatin1String(s) + QLatin1Char('\''));
    }
    void ExpectWord(const char *w)
    {
        if (!AcceptWord(w))
            Expected(QString::fromLatin1(w).toLower());
    }
    // Returns the name as the script spells it, for messages. Lookups need Upper(name).
    QString ExpectIdent()
    {
        if (Cur().kind != TokKind::Ident || ReservedWords().contains(Cur().upper))
            Expected(QStringLiteral("идентификатор"));
        return m_tokens[m_i++].text;
    }

    // Counts one level for the lifetime of a parse function, so each way out of it, by return or
    // by exception, gives the level back.
    struct NestGuard
    {
        TParser &p;
        explicit NestGuard(TParser &parser) : p(parser)
        {
            // If this throws, the destructor does not run and the count stays one too high. That
            // does no harm, as the error ends the whole parse.
            if (++p.m_nesting > MaxNesting)
                p.Error(QStringLiteral("Слишком глубокая вложенность выражений"));
        }
        ~NestGuard() { --p.m_nesting; }
    };

    // ---- declarations ----
    TTypeRef ParseType();
    void ParseVarSection(bool global);
    void ParseConstSection(bool global);
    void ParseRoutine();
    int AddGlobal(const QString &name, TTypeRef type, const TPos &pos);
    int AddLocal(const QString &name, TTypeRef type, const TPos &pos);

    // ---- statements ----
    TStmtPtr ParseStatement();
    void ParseStatementList(TBlockStmt &block, std::initializer_list<const char *> terminators);
    TStmtPtr ParseCompound();
    TStmtPtr ParseIf();
    TStmtPtr ParseCase();
    TStmtPtr ParseFor();
    TStmtPtr ParseWhile();
    TStmtPtr ParseRepeat();
    TStmtPtr ParseTry();

    // ---- expressions ----
    template<size_t N>
    bool AcceptOp(const TOpToken (&ops)[N], TOp &op);
    template<size_t N>
    TExprPtr ParseChain(const TOpToken (&ops)[N], TExprPtr (TParser::*operand)());
    TExprPtr ParseExpr();
    TExprPtr ParseSimple();
    TExprPtr ParseTerm();
    TExprPtr ParseFactor();
    TExprPtr ParseDesignator();
    std::vector<TExprPtr> ParseArgs();
    TExprPtr NameRef(const QString &name, const TPos &pos);

    void Resolve();

    std::vector<TToken> m_tokens;
    // Moves past a token only after that token was matched as something other than End. Cur() has
    // no bounds check, so new code must keep to this.
    size_t m_i = 0;
    int m_nesting = 0;
    std::shared_ptr<TProgram> m_program;
    // The routine being parsed, or null in global declarations and the main block. NameRef,
    // ParseTry and Exit with a value depend on it.
    TScriptFunction *m_function = nullptr;
    QHash<QString, int> m_locals; // current routine: upper name -> slot
    // Points at functions owned by m_program or, briefly, by ParseRoutine. The objects sit behind
    // unique_ptr, so their addresses hold while the vector grows.
    QHash<QString, TScriptFunction *> m_functions;
    // Name nodes for Resolve to settle. The pointers do not own the nodes, which keep their
    // address when the owning pointer is moved through the tree.
    std::vector<TNameExpr *> m_unresolved;
    QHash<QString, int> m_externalIndex;
};

// The slot is the position in globalTypes, and globalNames and globalIndex are extended in the
// same step, so all three must stay aligned. Names differing only in case collide.
int TParser::AddGlobal(const QString &name, TTypeRef type, const TPos &pos)
{
    const QString key = Upper(name);
    if (m_program->globalIndex.contains(key))
        throw TCompileError{QStringLiteral("Идентификатор %1 уже объявлен").arg(name), pos};
    const int slot = int(m_program->globalTypes.size());
    m_program->globalTypes.push_back(std::move(type));
    m_program->globalNames.push_back(name);
    m_program->globalIndex.insert(key, slot);
    return slot;
}

// Slots are numbered in order of declaration within m_function, which must be set. The name lives
// in m_locals only, which is cleared for each routine, so two routines can use the same local
// names.
int TParser::AddLocal(const QString &name, TTypeRef type, const TPos &pos)
{
    const QString key = Upper(name);
    if (m_locals.contains(key))
        throw TCompileError{QStringLiteral("Идентификатор %1 уже объявлен").arg(name), pos};
    const int slot = int(m_function->slotTypes.size());
    m_function->slotTypes.push_back(std::move(type));
    m_locals.insert(key, slot);
    return slot;
}

// Reads a named type or an array and leaves the position after it. Brackets make a static array,
// and array of T without them a dynamic one.
TTypeRef TParser::ParseType()
{
    if (AcceptWord("ARRAY")) {
        std::vector<std::pair<int, int>> dims;
        if (AcceptSym("[")) {
            do {
                // Array bounds are whole number literals with an optional minus, not expressions,
                // so a named constant is refused here.
                auto bound = [&]() -> qint64 {
                    bool negative = AcceptSym("-");
                    if (Cur().kind != TokKind::Int)
                        Expected(QStringLiteral("целое число"));
                    const qint64 v = m_tokens[m_i++].intValue;
                    return negative ? -v : v;
                };
                const TPos pos = Cur().pos;
                const qint64 low = bound();
                ExpectSym("..");
                const qint64 high = bound();
                // By the time the difference is taken, both bounds are known to fit an int, so it
                // cannot overflow 64 bits. The bounds are inclusive: 1..10 has a difference of 9
                // but ten items, hence the >= in the last test.
                if (high < low || low < std::numeric_limits<int>::min() || high > std::numeric_limits<int>::max()
                    || high - low >= MaxStaticArrayItems)
                    throw TCompileError{QStringLiteral("Неверные границы массива"), pos};
                dims.emplace_back(int(low), int(high));
            } while (AcceptSym(","));
            ExpectSym("]");
        }
        const TPos elementPos = Cur().pos;
        ExpectWord("OF");
        TTypeRef element = ParseType();
        // Static arrays are made whole when a variable is: all dimensions
        // together, nested static element types included, stay bounded.
        qint64 items = 1;
        // Multiplies in the static arrays already inside the element type. For array[1..1000] of
        // array[1..1000] of Integer this gives 1000, and the loop below raises it to 1000000. The
        // walk stops at a dynamic array.
        for (const TTypeDesc *t = element.get(); t && t->base == TBaseType::Array && t->isStatic; t = t->element.get())
            items *= qint64(t->high) - t->low + 1;
        for (const auto &[low, high] : dims) {
            items *= qint64(high) - low + 1;
            if (items > MaxStaticArrayItems)
                throw TCompileError{QStringLiteral("Слишком большой массив"), elementPos};
        }
        if (dims.empty()) {
            auto t = std::make_shared<TTypeDesc>();
            t->base = TBaseType::Array;
            t->element = std::const_pointer_cast<TTypeDesc>(element);
            return t;
        }
        // Wraps from the last dimension outwards, so array[1..2, 1..3] of T is the same as
        // array[1..2] of array[1..3] of T: the 1..3 array is made first and becomes the element of
        // the 1..2 array.
        for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
            auto t = std::make_shared<TTypeDesc>();
            t->base = TBaseType::Array;
            t->isStatic = true;
            t->low = it->first;
            t->high = it->second;
            t->element = std::const_pointer_cast<TTypeDesc>(element);
            element = t;
        }
        return element;
    }
    if (Cur().kind != TokKind::Ident)
        Expected(QStringLiteral("тип"));
    TTypeRef type = FindType(Cur().upper);
    if (!type)
        Error(QStringLiteral("Неизвестный тип %1").arg(Cur().text));
    ++m_i;
    // string[20]
    if (type->base == TBaseType::String && AcceptSym("[")) {
        if (Cur().kind != TokKind::Int)
            Expected(QStringLiteral("целое число"));
        ++m_i;
        ExpectSym("]");
    }
    return type;
}

// Reads declarations until a reserved word or another token that cannot start a name, so the
// caller sees the word that opens the next section. The names in one declaration share a single
// type object.
void TParser::ParseVarSection(bool global)
{
    // var a, b: T [= init];
    while (Cur().kind == TokKind::Ident && !ReservedWords().contains(Cur().upper)) {
        std::vector<std::pair<QString, TPos>> names;
        do {
            const TPos pos = Cur().pos;
            names.emplace_back(ExpectIdent(), pos);
        } while (AcceptSym(","));
        ExpectSym(":");
        TTypeRef type = ParseType();
        TExprPtr init;
        if (AcceptSym("="))
            init = ParseExpr();
        ExpectSym(";");
        for (auto &[name, pos] : names) {
            if (global) {
                const int slot = AddGlobal(name, type, pos);
                if (init && names.size() == 1)
                    m_program->constInits.emplace_back(slot, std::move(init));
            } else {
                if (init)
                    throw TCompileError{QStringLiteral("Локальные переменные нельзя инициализировать"), pos};
                AddLocal(name, type, pos);
            }
        }
    }
}

// A global constant takes a slot like a variable, and its expression joins constInits in source
// order without being evaluated here. With no type given, the slot is a VARIANT.
void TParser::ParseConstSection(bool global)
{
    // const X = expr;  const X: T = expr;
    while (Cur().kind == TokKind::Ident && !ReservedWords().contains(Cur().upper)) {
        const TPos pos = Cur().pos;
        const QString name = ExpectIdent();
        TTypeRef type = FindType(QStringLiteral("VARIANT"));
        if (AcceptSym(":"))
            type = ParseType();
        ExpectSym("=");
        TExprPtr value = ParseExpr();
        ExpectSym(";");
        if (!global)
            throw TCompileError{QStringLiteral("Локальные константы не поддерживаются"), pos};
        const int slot = AddGlobal(name, type, pos);
        m_program->constInits.emplace_back(slot, std::move(value));
    }
}

// Reads the heading into a new TScriptFunction, then either registers it as a forward declaration
// or reads its variables and body. On success m_function is null again, which returns the parser
// to global scope.
void TParser::ParseRoutine()
{
    const bool isFunction = Cur().upper == QLatin1String("FUNCTION");
    ++m_i;
    if (m_function)
        Error(QStringLiteral("Вложенные процедуры не поддерживаются"));
    const TPos namePos = Cur().pos;
    const QString name = ExpectIdent();
    const QString key = Upper(name);
    if (m_program->globalIndex.contains(key))
        throw TCompileError{QStringLiteral("Идентификатор %1 уже объявлен").arg(name), namePos};

    auto function = std::make_unique<TScriptFunction>();
    TFunctionDecl &decl = function->decl;
    decl.name = name;
    decl.upperName = key;
    decl.isFunction = isFunction;
    decl.resultType = FindType(QStringLiteral("VARIANT"));
    // Has to be set before the parameters are read, because AddLocal puts their slots into
    // m_function.
    m_function = function.get();
    m_locals.clear();

    if (AcceptSym("(")) {
        while (!AcceptSym(")")) {
            bool byRef = false;
            if (IsWord("VAR") || IsWord("OUT")) {
                byRef = true;
                ++m_i;
            } else {
                // A const parameter is handled as a plain value parameter; the word is just
                // skipped.
                AcceptWord("CONST");
            }
            std::vector<std::pair<QString, TPos>> names;
            do {
                const TPos pos = Cur().pos;
                names.emplace_back(ExpectIdent(), pos);
            } while (AcceptSym(","));
            TTypeRef type = FindType(QStringLiteral("VARIANT"));
            if (AcceptSym(":"))
                type = ParseType();
            TParamDecl param;
            param.type = type;
            param.byRef = byRef;
            if (AcceptSym("=")) {
                TExprPtr value = ParseExpr();
                // The default must have been reduced to a constant node by the parser. A signed
                // number such as -1 qualifies because ParseFactor folds the sign, but 1 + 1 does
                // not, as it stays a binary node.
                auto *constant = dynamic_cast<TConstExpr *>(value.get());
                if (!constant)
                    Error(QStringLiteral("Значение по умолчанию должно быть константой"));
                param.hasDefault = true;
                param.defaultValue = type->Coerce(constant->value);
            }
            // Parameters are the first locals, so parameter number i has slot i. In function F(a,
            // b: Integer): Integer, a is 0, b is 1 and Result is 2. A default value is copied to
            // each name in the group.
            for (auto &[paramName, pos] : names) {
                param.name = paramName;
                decl.params.push_back(param);
                AddLocal(paramName, type, pos);
            }
            if (!IsSym(")"))
                ExpectSym(";");
        }
    }
    if (isFunction) {
        ExpectSym(":");
        decl.resultType = ParseType();
    }
    ExpectSym(";");

    TScriptFunction *previous = m_functions.value(key);
    // A forward heading is stored with forwardOnly still set. Parse refuses the program if no body
    // has cleared the flag by the end of the text.
    if (AcceptWord("FORWARD")) {
        ExpectSym(";");
        if (!previous) {
            m_functions.insert(key, function.get());
            m_program->functions.push_back(std::move(function));
        }
        m_function = nullptr;
        return;
    }
    if (previous && !previous->forwardOnly)
        throw TCompileError{QStringLiteral("Идентификатор %1 уже объявлен").arg(name), namePos};

    if (isFunction) {
        // Result goes through AddLocal, so a parameter called Result is reported as a duplicate.
        // The function's own name is then a second key for the same slot.
        function->resultSlot = AddLocal(QStringLiteral("Result"), decl.resultType, namePos);
        // Assigning to the function's own name sets its result.
        m_locals.insert(key, function->resultSlot);
    }
    for (;;) {
        if (AcceptWord("VAR"))
            ParseVarSection(false);
        else if (IsWord("CONST"))
            ParseConstSection(false);
        else if (IsWord("FUNCTION") || IsWord("PROCEDURE"))
            Error(QStringLiteral("Вложенные процедуры не поддерживаются"));
        else
            break;
    }
    if (!IsWord("BEGIN"))
        Expected(QStringLiteral("begin"));
    function->forwardOnly = false;
    // After a forward declaration the program already owns an object for this routine and
    // m_functions points at it. The heading and slots are copied into that object, and the new one
    // is discarded on return.
    if (previous) {
        // The body completes the forward declaration, which calls already point at.
        previous->decl = function->decl;
        previous->slotTypes = function->slotTypes;
        previous->resultSlot = function->resultSlot;
        previous->forwardOnly = false;
        // The switch must come before the body is parsed, since NameRef reads slot types from
        // m_function and an on handler may add a slot to it.
        m_function = previous;
    } else {
        m_functions.insert(key, function.get());
        m_program->functions.push_back(std::move(function));
        m_function = m_program->functions.back().get();
    }
    m_function->body = ParseCompound();
    ExpectSym(";");
    m_function = nullptr;
    m_locals.clear();
}

// ---- statements ----

void TParser::ParseStatementList(TBlockStmt &block, std::initializer_list<const char *> terminators)
{
    // The terminator is left for the caller, which expects it by name. End of text also stops the
    // list, so a missing end is reported by the caller and does not loop.
    auto atEnd = [&]() {
        if (Cur().kind == TokKind::End)
            return true;
        for (const char *t : terminators) {
            if (IsWord(t))
                return true;
        }
        return false;
    };
    while (!atEnd()) {
        // Empty statements between semicolons are skipped without making a node.
        if (AcceptSym(";"))
            continue;
        block.items.push_back(ParseStatement());
        if (atEnd())
            break;
        // This also guarantees progress: ParseStatement can return an empty statement without
        // moving, for instance at a stray until, and the missing semicolon then ends the parse
        // with an error.
        if (!AcceptSym(";"))
            Expected(QStringLiteral("';'"));
    }
}

// Sets its own position because Parse calls it directly for the main block, without passing
// through ParseStatement.
TStmtPtr TParser::ParseCompound()
{
    const TPos pos = Cur().pos;
    ExpectWord("BEGIN");
    auto block = std::make_unique<TBlockStmt>();
    block->pos = pos;
    ParseStatementList(*block, {"END"});
    ExpectWord("END");
    return block;
}

TStmtPtr TParser::ParseStatement()
{
    NestGuard guard(*this);
    const TPos pos = Cur().pos;
    TStmtPtr result;
    // None of these tokens is consumed, as they belong to the enclosing construct. In if a then
    // else b, the then part becomes an empty block and ParseIf still finds the else.
    if (IsSym(";") || IsWord("END") || IsWord("ELSE") || IsWord("UNTIL") || IsWord("EXCEPT") || IsWord("FINALLY")) {
        result = std::make_unique<TBlockStmt>(); // empty statement
    } else if (IsWord("BEGIN")) {
        result = ParseCompound();
    } else if (IsWord("IF")) {
        result = ParseIf();
    } else if (IsWord("CASE")) {
        result = ParseCase();
    } else if (IsWord("FOR")) {
        result = ParseFor();
    } else if (IsWord("WHILE")) {
        result = ParseWhile();
    } else if (IsWord("REPEAT")) {
        result = ParseRepeat();
    } else if (IsWord("TRY")) {
        result = ParseTry();
    } else if (IsWord("WITH")) {
        Error(QStringLiteral("Оператор with не поддерживается"));
    } else if (AcceptWord("RAISE")) {
        auto raise = std::make_unique<TRaiseStmt>();
        // A bare raise leaves value null.
        if (!IsSym(";") && !IsWord("END") && !IsWord("ELSE") && Cur().kind != TokKind::End)
            raise->value = ParseExpr();
        result = std::move(raise);
    } else if (Cur().kind == TokKind::Ident
               && (Cur().upper == QLatin1String("BREAK") || Cur().upper == QLatin1String("CONTINUE")
                   || Cur().upper == QLatin1String("EXIT"))
               && !m_locals.contains(Cur().upper) && !m_program->globalIndex.contains(Cur().upper)) {
        auto flow = std::make_unique<TFlowStmt>();
        const QString word = Cur().upper;
        ++m_i;
        flow->flow = word == QLatin1String("BREAK") ? TFlow::Break
                     : word == QLatin1String("CONTINUE") ? TFlow::Continue
                                                          : TFlow::Exit;
        // Exit() means the same as Exit. With a value, the slot of the function's result is noted
        // in the node. A procedure or the main block has no such slot, so a value there is an
        // error.
        if (word == QLatin1String("EXIT") && AcceptSym("(")) {
            if (!AcceptSym(")")) {
                flow->value = ParseExpr();
                ExpectSym(")");
                if (!m_function || m_function->resultSlot < 0)
                    throw TCompileError{QStringLiteral("Exit со значением допустим только в функции"), pos};
                flow->resultSlot = m_function->resultSlot;
            }
        }
        result = std::move(flow);
    } else {
        // Whatever is left starts with a name. The designator is read first, and the next token
        // tells an assignment from a call used as a statement.
        TExprPtr target = ParseDesignator();
        if (AcceptSym(":=")) {
            auto assign = std::make_unique<TAssignStmt>();
            assign->target = std::move(target);
            assign->value = ParseExpr();
            result = std::move(assign);
        } else {
            // Catches x = 5 written for x := 5, so that the message asks for ':=' and not for a
            // semicolon.
            if (IsSym("="))
                Expected(QStringLiteral("':='"));
            auto stmt = std::make_unique<TExprStmt>();
            stmt->expr = std::move(target);
            result = std::move(stmt);
        }
    }
    // Set here for each kind of statement, so the functions called above need not do it.
    result->pos = pos;
    return result;
}

// An else goes to the nearest if, because the inner ParseStatement takes it before control returns
// here. Without an else, otherwise stays null.
TStmtPtr TParser::ParseIf()
{
    ExpectWord("IF");
    auto stmt = std::make_unique<TIfStmt>();
    stmt->condition = ParseExpr();
    ExpectWord("THEN");
    stmt->then = ParseStatement();
    if (AcceptWord("ELSE"))
        stmt->otherwise = ParseStatement();
    return stmt;
}

// Builds the branches in source order. At the end of the text the loop does not spin, because
// reading a label there raises an error.
TStmtPtr TParser::ParseCase()
{
    ExpectWord("CASE");
    auto stmt = std::make_unique<TCaseStmt>();
    stmt->selector = ParseExpr();
    ExpectWord("OF");
    while (!IsWord("END") && !IsWord("ELSE")) {
        if (AcceptSym(";"))
            continue;
        TCaseStmt::Branch branch;
        do {
            // A single value leaves high null. The labels 2, 5..7 become two entries, one with low
            // 2 and one with low 5 and high 7.
            TCaseStmt::Label label;
            label.low = ParseExpr();
            if (AcceptSym(".."))
                label.high = ParseExpr();
            branch.labels.push_back(std::move(label));
        } while (AcceptSym(","));
        ExpectSym(":");
        branch.body = ParseStatement();
        stmt->branches.push_back(std::move(branch));
        // The semicolon may be missing before end or else, but not between two branches.
        if (!IsWord("END") && !IsWord("ELSE"))
            ExpectSym(";");
    }
    // The else part is a statement list up to end, unlike the else of an if, which takes one
    // statement.
    if (AcceptWord("ELSE")) {
        auto block = std::make_unique<TBlockStmt>();
        ParseStatementList(*block, {"END"});
        stmt->otherwise = std::move(block);
    }
    ExpectWord("END");
    return stmt;
}

// The loop variable goes through NameRef, so it may be a local or a name that Resolve settles
// later. It has to be a plain name, since no index or member is read after it.
TStmtPtr TParser::ParseFor()
{
    ExpectWord("FOR");
    auto stmt = std::make_unique<TForStmt>();
    const TPos pos = Cur().pos;
    const QString name = ExpectIdent();
    stmt->variable = NameRef(name, pos);
    ExpectSym(":=");
    stmt->from = ParseExpr();
    if (AcceptWord("DOWNTO"))
        stmt->down = true;
    else
        ExpectWord("TO");
    stmt->to = ParseExpr();
    ExpectWord("DO");
    stmt->body = ParseStatement();
    return stmt;
}

TStmtPtr TParser::ParseWhile()
{
    ExpectWord("WHILE");
    auto stmt = std::make_unique<TWhileStmt>();
    stmt->condition = ParseExpr();
    ExpectWord("DO");
    stmt->body = ParseStatement();
    return stmt;
}

// The body needs no begin and end, because until closes the list.
TStmtPtr TParser::ParseRepeat()
{
    ExpectWord("REPEAT");
    auto stmt = std::make_unique<TRepeatStmt>();
    ParseStatementList(stmt->body, {"UNTIL"});
    ExpectWord("UNTIL");
    stmt->condition = ParseExpr();
    return stmt;
}

// The body stops at except or finally, and one of them has to follow. A finally part is stored in
// handler with the finally flag set, a plain except part in handler without it, and an on clause
// in ons.
TStmtPtr TParser::ParseTry()
{
    ExpectWord("TRY");
    auto stmt = std::make_unique<TTryStmt>();
    ParseStatementList(stmt->body, {"EXCEPT", "FINALLY"});
    if (AcceptWord("FINALLY")) {
        stmt->finally = true;
        ParseStatementList(stmt->handler, {"END"});
    } else {
        ExpectWord("EXCEPT");
        if (IsWord("ON")) {
            // on E: Exception do statement; only one handler, any class.
            ++m_i;
            TTryStmt::On on;
            const TPos pos = Cur().pos;
            const QString first = ExpectIdent();
            // With no colon, as in on Exception do, the identifier just read is the class name and
            // on.variable stays null.
            if (AcceptSym(":")) {
                ExpectIdent();
                const QString key = Upper(first);
                TTypeRef type = FindType(QStringLiteral("TOBJECT"));
                if (m_function) {
                    // An existing local of that name is reused, so two handlers in one routine can
                    // both use E. A new slot is added while the body is being parsed, so the slot
                    // count is final only once the body has been read.
                    const int slot = m_locals.contains(key) ? m_locals.value(key) : AddLocal(first, type, pos);
                    auto local = std::make_unique<TLocalExpr>();
                    local->slot = slot;
                    local->type = type;
                    on.variable = std::move(local);
                } else {
                    // In the main block the variable is a global, created at its first use and
                    // shared by later handlers with the same name.
                    if (!m_program->globalIndex.contains(key))
                        AddGlobal(first, type, pos);
                    on.variable = NameRef(first, pos);
                }
            }
            ExpectWord("DO");
            on.body = ParseStatement();
            AcceptSym(";");
            if (AcceptWord("ELSE"))
                Error(QStringLiteral("В блоке except допустим один обработчик on"));
            if (IsWord("ON"))
                Error(QStringLiteral("В блоке except допустим один обработчик on"));
            stmt->ons.push_back(std::move(on));
        } else {
            ParseStatementList(stmt->handler, {"END"});
        }
    }
    ExpectWord("END");
    return stmt;
}

// ---- expressions ----

TExprPtr Binary(TOp op, TExprPtr left, TExprPtr right, const TPos &pos)
{
    auto e = std::make_unique<TBinaryExpr>();
    e->pos = pos;
    e->first = std::move(left);
    // A relation uses the same node type as a chain, with exactly one entry in rest.
    e->rest.push_back({op, std::move(right)});
    return e;
}

// The order of rows does not matter: AcceptOp compares whole tokens, so "<" never matches the
// token "<=".
constexpr TOpToken RelationOps[] = {{"=", false, TOp::Eq},  {"<>", false, TOp::Ne}, {"<", false, TOp::Lt},
                                    {"<=", false, TOp::Le}, {">", false, TOp::Gt},  {">=", false, TOp::Ge},
                                    {"IN", true, TOp::In}};
// These tables set the precedence: relations bind loosest, then this row, then MulOps. As AND is
// in MulOps, a = 1 and b = 2 reads as a = (1 and b) followed by an unexpected "=", so scripts need
// parentheses around each comparison.
constexpr TOpToken AddOps[] = {{"+", false, TOp::Add}, {"-", false, TOp::Sub}, {"OR", true, TOp::Or},
                               {"XOR", true, TOp::Xor}};
constexpr TOpToken MulOps[] = {{"*", false, TOp::Mul},    {"/", false, TOp::Div},  {"DIV", true, TOp::IntDiv},
                               {"MOD", true, TOp::Mod},   {"AND", true, TOp::And}, {"SHL", true, TOp::Shl},
                               {"SHR", true, TOp::Shr}};

template<size_t N>
bool TParser::AcceptOp(const TOpToken (&ops)[N], TOp &op)
{
    for (const TOpToken &t : ops) {
        if (t.word ? AcceptWord(t.text) : AcceptSym(t.text)) {
            op = t.op;
            return true;
        }
    }
    return false;
}

// Relations do not chain: a = b = c is an error, as in the language.
TExprPtr TParser::ParseExpr()
{
    NestGuard guard(*this);
    TExprPtr left = ParseSimple();
    // The position kept for the node is that of the operator, not of the left operand.
    const TPos pos = Cur().pos;
    TOp op;
    if (AcceptOp(RelationOps, op))
        return Binary(op, std::move(left), ParseSimple(), pos);
    return left;
}

// Left-associative chains: term {+ - or xor term}, factor {* / div mod and shl shr factor}.
template<size_t N>
TExprPtr TParser::ParseChain(const TOpToken (&ops)[N], TExprPtr (TParser::*operand)())
{
    TExprPtr left = (this->*operand)();
    // The chain is one flat node: a - b + c becomes first a with the entries - b and + c, to be
    // applied from left to right. A long sum therefore adds no nesting, however many terms it has.
    std::unique_ptr<TBinaryExpr> chain;
    for (;;) {
        const TPos pos = Cur().pos;
        TOp op;
        // With no operator at all the operand is returned as it is. A lone constant thus stays a
        // TConstExpr, which the check on default parameters relies on.
        if (!AcceptOp(ops, op))
            return chain ? TExprPtr(std::move(chain)) : std::move(left);
        if (!chain) {
            chain = std::make_unique<TBinaryExpr>();
            chain->pos = pos;
            chain->first = std::move(left);
        }
        chain->rest.push_back({op, (this->*operand)()});
    }
}

TExprPtr TParser::ParseSimple()
{
    return ParseChain(AddOps, &TParser::ParseTerm);
}

TExprPtr TParser::ParseTerm()
{
    return ParseChain(MulOps, &TParser::ParseFactor);
}

// Reads one operand: a literal, a parenthesised expression, a set, a signed or negated factor,
// nil, true, false or a designator.
TExprPtr TParser::ParseFactor()
{
    NestGuard guard(*this);
    // The reference stays valid because m_tokens does not change after construction. The attempts
    // below step forward only when they match, so tok is still the current token when the
    // identifier case tests it.
    const TToken &tok = Cur();
    const TPos pos = tok.pos;
    auto constant = [&](TScriptValue v) {
        auto c = std::make_unique<TConstExpr>();
        c->pos = pos;
        c->value = std::move(v);
        return c;
    };
    switch (tok.kind) {
    case TokKind::Int:
        ++m_i;
        return constant(TScriptValue(tok.intValue));
    case TokKind::Float:
        ++m_i;
        return constant(TScriptValue(tok.floatValue));
    case TokKind::String:
        ++m_i;
        return constant(TScriptValue(tok.text));
    case TokKind::End:
        Expected(QStringLiteral("выражение"));
    default:
        break;
    }
    // The parentheses leave no node of their own, since the tree already shows the grouping. Each
    // member or index that follows wraps the expression so far.
    if (AcceptSym("(")) {
        TExprPtr e = ParseExpr();
        ExpectSym(")");
        // (expr).Member and (expr)[i]
        while (IsSym(".") || IsSym("[")) {
            if (AcceptSym("[")) {
                auto index = std::make_unique<TIndexExpr>();
                index->pos = pos;
                index->base = std::move(e);
                do
                    index->indices.push_back(ParseExpr());
                while (AcceptSym(","));
                ExpectSym("]");
                e = std::move(index);
            } else {
                ++m_i;
                auto member = std::make_unique<TMemberExpr>();
                member->pos = Cur().pos;
                member->name = ExpectIdent();
                member->upperName = Upper(member->name);
                member->base = std::move(e);
                if (IsSym("(")) {
                    member->hasArgs = true;
                    member->args = ParseArgs();
                }
                e = std::move(member);
            }
        }
        return e;
    }
    if (AcceptSym("[")) {
        auto set = std::make_unique<TSetExpr>();
        set->pos = pos;
        // An empty set [] is accepted and has no items. In [1, 3..5] the first item has a null
        // high.
        if (!AcceptSym("]")) {
            do {
                TSetExpr::Item item;
                item.low = ParseExpr();
                if (AcceptSym(".."))
                    item.high = ParseExpr();
                set->items.push_back(std::move(item));
            } while (AcceptSym(","));
            ExpectSym("]");
        }
        return set;
    }
    if (AcceptWord("NOT")) {
        auto e = std::make_unique<TUnaryExpr>();
        e->pos = pos;
        e->op = TUnaryExpr::Not;
        // NOT takes a single factor, so not a = b means (not a) = b.
        e->operand = ParseFactor();
        return e;
    }
    // Both branches step over the sign, so the token just behind the position tells which one it
    // was.
    if (AcceptSym("-") || (IsSym("+") && (++m_i, true))) {
        const bool negative = m_tokens[m_i - 1].text == QLatin1String("-");
        TExprPtr operand = ParseFactor();
        // Folding the sign into a number makes -5 a plain constant, with its Int or Float kind
        // kept. The recursion handles repeated signs: - -5 becomes 5.
        if (auto *c = dynamic_cast<TConstExpr *>(operand.get()); c && c->value.isNumber()) {
            if (negative)
                c->value = c->value.kind() == TScriptValue::Int ? TScriptValue(qint64(0) - c->value.toInt())
                                                                : TScriptValue(-c->value.toDouble());
            return operand;
        }
        auto e = std::make_unique<TUnaryExpr>();
        e->pos = pos;
        e->op = negative ? TUnaryExpr::Neg : TUnaryExpr::Plus;
        e->operand = std::move(operand);
        return e;
    }
    if (AcceptWord("NIL"))
        return constant(TScriptValue::MakeNull());
    if (tok.kind == TokKind::Ident && !ReservedWords().contains(tok.upper)) {
        // A local named True hides the constant, and the name then goes on to ParseDesignator.
        if (tok.upper == QLatin1String("TRUE") && !m_locals.contains(tok.upper)) {
            ++m_i;
            return constant(TScriptValue(true));
        }
        if (tok.upper == QLatin1String("FALSE") && !m_locals.contains(tok.upper)) {
            ++m_i;
            return constant(TScriptValue(false));
        }
        return ParseDesignator();
    }
    Expected(QStringLiteral("выражение"));
}

// An empty pair of parentheses gives no arguments. The caller sets hasArgs separately, so F() and
// F remain distinct in the tree.
std::vector<TExprPtr> TParser::ParseArgs()
{
    std::vector<TExprPtr> args;
    ExpectSym("(");
    if (AcceptSym(")"))
        return args;
    do
        args.push_back(ParseExpr());
    while (AcceptSym(","));
    ExpectSym(")");
    return args;
}

// Locals are bound at once, because a routine's locals are declared before its body. Any other
// name is queued, since its global or routine may come later in the text.
TExprPtr TParser::NameRef(const QString &name, const TPos &pos)
{
    const QString key = Upper(name);
    if (m_function && m_locals.contains(key)) {
        auto local = std::make_unique<TLocalExpr>();
        local->pos = pos;
        local->slot = m_locals.value(key);
        local->type = m_function->slotTypes[size_t(local->slot)];
        return local;
    }
    auto ref = std::make_unique<TNameExpr>();
    ref->pos = pos;
    ref->name = name;
    m_unresolved.push_back(ref.get());
    return ref;
}

// Reads a name followed by any run of calls, indexes and members, wrapping the expression once per
// step: A.B[1].C is member C of member B, with index 1, of A.
TExprPtr TParser::ParseDesignator()
{
    const TPos pos = Cur().pos;
    const QString name = ExpectIdent();
    TExprPtr e;
    const QString key = Upper(name);
    // F(...) inside F calls it; a bare F there names its result.
    const bool local = m_function && m_locals.contains(key) && m_function->decl.upperName != key;
    // For an ordinary local the "(" is left unread, so the caller reports it as unexpected. The
    // function's own name is excepted to allow recursion.
    if (IsSym("(") && !local) {
        auto ref = std::make_unique<TNameExpr>();
        ref->pos = pos;
        ref->name = name;
        ref->hasArgs = true;
        ref->args = ParseArgs();
        m_unresolved.push_back(ref.get());
        e = std::move(ref);
    } else {
        e = NameRef(name, pos);
    }
    for (;;) {
        if (AcceptSym("[")) {
            auto index = std::make_unique<TIndexExpr>();
            index->pos = pos;
            index->base = std::move(e);
            do
                index->indices.push_back(ParseExpr());
            while (AcceptSym(","));
            ExpectSym("]");
            e = std::move(index);
        } else if (AcceptSym(".")) {
            auto member = std::make_unique<TMemberExpr>();
            member->pos = Cur().pos;
            if (Cur().kind != TokKind::Ident)
                Expected(QStringLiteral("идентификатор"));
            // The reserved word check of ExpectIdent is bypassed here, as the dot already makes
            // clear that a member name follows.
            member->name = m_tokens[m_i++].text; // members may be reserved words (Text, Create, ...)
            member->upperName = Upper(member->name);
            member->base = std::move(e);
            if (IsSym("(")) {
                member->hasArgs = true;
                member->args = ParseArgs();
            } else if (AcceptSym("[")) {
                // Indexes right after a member stay in the member node, so List.Strings[2] keeps
                // the name and index together, as GetIndexed takes them. A second pair of brackets
                // becomes a TIndexExpr around it.
                do
                    member->indices.push_back(ParseExpr());
                while (AcceptSym(","));
                ExpectSym("]");
            }
            e = std::move(member);
        } else if (IsSym("^")) {
            Error(QStringLiteral("Указатели не поддерживаются"));
        } else {
            return e;
        }
    }
}

// Settles each queued name in a fixed order: a global if the name has no parentheses, then a
// script routine, then an external name. It must run after the whole text is read, when the tables
// are complete.
void TParser::Resolve()
{
    for (TNameExpr *ref : m_unresolved) {
        const QString key = Upper(ref->name);
        if (!ref->hasArgs) {
            const auto global = m_program->globalIndex.constFind(key);
            if (global != m_program->globalIndex.cend()) {
                ref->kind = TNameExpr::Global;
                ref->index = global.value();
                ref->type = m_program->globalTypes[size_t(ref->index)];
                continue;
            }
        }
        if (TScriptFunction *f = m_functions.value(key)) {
            if (f->forwardOnly)
                throw TCompileError{QStringLiteral("Процедура %1 объявлена, но не описана").arg(f->decl.name), ref->pos};
            // A name without parentheses counts as a call with zero arguments, so it fails here if
            // MinArgs is above zero.
            const int count = int(ref->args.size());
            if (count > int(f->decl.params.size()) || count < f->decl.MinArgs())
                throw TCompileError{QStringLiteral("Неверное число параметров при вызове %1").arg(f->decl.name), ref->pos};
            ref->kind = TNameExpr::ScriptFunction;
            ref->function = f;
            continue;
        }
        // Without this test, calling a global variable would fall through and be recorded as an
        // external function.
        if (ref->hasArgs && m_program->globalIndex.contains(key))
            throw TCompileError{QStringLiteral("%1 не является функцией").arg(ref->name), ref->pos};
        auto found = m_externalIndex.constFind(key);
        int index = 0;
        // An external gets one entry however often and in whatever letter case it is used. The
        // entry keeps the spelling and position of its first use in queue order.
        if (found == m_externalIndex.cend()) {
            index = int(m_program->externals.size());
            TExternal external;
            external.name = ref->name;
            external.upperName = key;
            external.firstUse = ref->pos;
            m_program->externals.push_back(external);
            m_externalIndex.insert(key, index);
        } else {
            index = found.value();
        }
        // The reference is taken after the possible push_back, which may move the vector's
        // elements.
        TExternal &external = m_program->externals[size_t(index)];
        // Each use with parentheses records its position and argument count. A bare use records no
        // call.
        if (ref->hasArgs)
            external.calls.push_back({ref->pos, int(ref->args.size())});
        ref->kind = TNameExpr::External;
        ref->index = index;
    }
}

// The program and uses headers are optional, and declaration sections may come in any order and
// repeat. Forward declarations are checked before Resolve, and the finished tree is returned.
std::shared_ptr<TProgram> TParser::Parse()
{
    if (AcceptWord("PROGRAM")) {
        ExpectIdent();
        ExpectSym(";");
    }
    if (AcceptWord("USES")) {
        // Units are the engine's own; the list is read and ignored.
        do {
            if (Cur().kind != TokKind::Ident && Cur().kind != TokKind::String)
                Expected(QStringLiteral("имя модуля"));
            ++m_i;
        } while (AcceptSym(","));
        ExpectSym(";");
    }
    for (;;) {
        if (AcceptWord("VAR"))
            ParseVarSection(true);
        else if (AcceptWord("CONST"))
            ParseConstSection(true);
        else if (IsWord("FUNCTION") || IsWord("PROCEDURE"))
            ParseRoutine();
        else if (IsWord("TYPE"))
            Error(QStringLiteral("Объявления типов не поддерживаются"));
        else
            break;
    }
    // The main block is wrapped in a block statement in both cases, so callers find the same shape
    // whether or not the text has a begin.
    auto main = std::make_unique<TBlockStmt>();
    main->pos = Cur().pos;
    if (IsWord("BEGIN") && m_i + 0 < m_tokens.size()) {
        // begin ... end.  (a text of bare statements is accepted too)
        auto block = ParseCompound();
        main->items.push_back(std::move(block));
        AcceptSym(".");
        if (Cur().kind != TokKind::End) {
            // The dot may be missing only if the text ends right there. Any text after end without
            // a dot is an error.
            if (m_tokens[m_i - 1].text != QLatin1String("."))
                Expected(QStringLiteral("'.'"));
            // Text after the final "end." is ignored, as the compiler does.
        }
    } else {
        // With no terminators the list runs to the end of the text.
        ParseStatementList(*main, {});
        if (Cur().kind != TokKind::End)
            Expected(QStringLiteral("конец текста"));
    }
    m_program->main = std::move(main);
    // Catches a forward declaration without a body even if nothing calls it. The error points at
    // the start of the main block.
    for (const auto &f : m_program->functions) {
        if (f->forwardOnly)
            throw TCompileError{QStringLiteral("Процедура %1 объявлена, но не описана").arg(f->decl.name), m_program->main->pos};
    }
    Resolve();
    return m_program;
}

} // namespace

// The result is const, so callers can share one parsed program without changing it. A syntax error
// leaves as a TCompileError exception and is not turned into a null result.
std::shared_ptr<const TProgram> ParseProgram(const QString &text)
{
    TParser parser(text);
    return parser.Parse();
}

} // namespace script
