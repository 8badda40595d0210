/*
 * Turns script text into tokens, maps type names to type descriptors, and parses one-line function
 * declarations into TFunctionDecl. ParseDeclaration ties these together: it takes the tokens from
 * Tokenize, looks up types with FindType, reads default values with LiteralOf and converts them
 * with Coerce. The parser walks the tokens by index and relies on the End token that closes the
 * list. Tokenize reports errors as TCompileError with a position, which ParseDeclaration turns
 * into an Exception naming the declaration.
 */
#include "script_ast.h"

#include "fw_errors.h"

namespace script {

namespace {

// QChar::isLetter follows Unicode, so Cyrillic letters can start a name as well as Latin ones.
bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// Each pass of the main loop skips one blank or comment, or adds one token. The branch order
// matters: comment openers are tested before symbols, otherwise "(*" would come out as "(" and
// "*".
std::vector<TToken> Tokenize(const QString &text)
{
    std::vector<TToken> tokens;
    const int n = int(text.size());
    int i = 0;
    int line = 1;
    int lineStart = 0;
    // Columns count from 1: with lineStart 10, offset 14 is column 5. The result is right only for
    // an offset on the current line, so positions are taken before a scan that may cross line
    // ends.
    auto posAt = [&](int at) { return TPos{line, at - lineStart + 1}; };
    // Takes the offset of the line feed itself; the next line starts one character after it.
    auto newline = [&](int at) {
        ++line;
        lineStart = at + 1;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            newline(i);
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Comments: { }, (* *), //
        if (c == QLatin1Char('{') || (c == QLatin1Char('(') && i + 1 < n && text.at(i + 1) == QLatin1Char('*'))) {
            const bool brace = c == QLatin1Char('{');
            const TPos start = posAt(i);
            // Skipping both characters of "(*" keeps its star from being taken for the start of
            // "*)", so "(*)" is still an open comment.
            i += brace ? 1 : 2;
            bool closed = false;
            while (i < n) {
                // Line feeds inside a comment must be counted here, or the positions of later
                // tokens would be too low.
                if (text.at(i) == QLatin1Char('\n'))
                    newline(i);
                // Only the closer of the same style ends the comment, and the first one does:
                // comments do not nest.
                if (brace && text.at(i) == QLatin1Char('}')) {
                    ++i;
                    closed = true;
                    break;
                }
                if (!brace && text.at(i) == QLatin1Char('*') && i + 1 < n && text.at(i + 1) == QLatin1Char(')')) {
                    i += 2;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                throw TCompileError{QStringLiteral("Незакрытый комментарий"), start};
            continue;
        }
        // Stops at the line feed without consuming it, so the main loop counts the line.
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        TToken tok;
        tok.pos = posAt(i);
        if (IsIdentStart(c)) {
            const int start = i;
            while (i < n && IsIdentPart(text.at(i)))
                ++i;
            tok.kind = TokKind::Ident;
            tok.text = text.mid(start, i - start);
            // Keywords and type names are compared through the upper-case form, while text keeps
            // the spelling of the source.
            tok.upper = Upper(tok.text);
            tokens.push_back(std::move(tok));
            continue;
        }
        // A "$" starts a number only when a hex digit follows; otherwise it reaches the symbol
        // check and is rejected there.
        if (c.isDigit() || (c == QLatin1Char('$') && i + 1 < n && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(text.at(i + 1)))) {
            const int start = i;
            if (c == QLatin1Char('$')) {
                ++i;
                while (i < n && QString(QStringLiteral("0123456789abcdefABCDEF")).contains(text.at(i)))
                    ++i;
                bool ok = false;
                // The "$" is left out of the conversion: "$1F" gives 31. A value beyond the signed
                // 64-bit range is an error here, unlike a decimal one, which becomes a float.
                tok.intValue = text.mid(start + 1, i - start - 1).toLongLong(&ok, 16);
                if (!ok)
                    throw TCompileError{QStringLiteral("Неверное число"), tok.pos};
                tok.kind = TokKind::Int;
                tokens.push_back(std::move(tok));
                continue;
            }
            while (i < n && text.at(i).isDigit())
                ++i;
            bool isFloat = false;
            // "1..5" is a range, not a fraction.
            if (i + 1 < n && text.at(i) == QLatin1Char('.') && text.at(i + 1).isDigit()) {
                isFloat = true;
                ++i;
                while (i < n && text.at(i).isDigit())
                    ++i;
            }
            if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
                // Looks ahead with j and moves i only when a digit follows the exponent sign.
                // "2e-3" is one float, while "2e" gives the integer 2 and then the name "e".
                int j = i + 1;
                if (j < n && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && text.at(j).isDigit()) {
                    isFloat = true;
                    i = j;
                    while (i < n && text.at(i).isDigit())
                        ++i;
                }
            }
            const QString digits = text.mid(start, i - start);
            bool ok = false;
            // A whole number too large for 64 bits falls through to the float conversion:
            // 9223372036854775807 stays Int, 9223372036854775808 becomes Float.
            if (!isFloat) {
                tok.intValue = digits.toLongLong(&ok);
                if (ok) {
                    tok.kind = TokKind::Int;
                    tokens.push_back(std::move(tok));
                    continue;
                }
            }
            tok.floatValue = digits.toDouble(&ok);
            if (!ok)
                throw TCompileError{QStringLiteral("Неверное число"), tok.pos};
            tok.kind = TokKind::Float;
            tokens.push_back(std::move(tok));
            continue;
        }
        // Strings: 'it''s' and character codes #13#10, joined when adjacent.
        if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            QString value;
            // Pieces join only when they touch: 'a'#13#10'b' is one token of four characters,
            // while a blank between two pieces ends the first token.
            while (i < n && (text.at(i) == QLatin1Char('\'') || text.at(i) == QLatin1Char('#'))) {
                if (text.at(i) == QLatin1Char('#')) {
                    ++i;
                    const int start = i;
                    bool hex = false;
                    if (i < n && text.at(i) == QLatin1Char('$')) {
                        hex = true;
                        ++i;
                    }
                    const int digitsStart = i;
                    while (i < n && (hex ? QString(QStringLiteral("0123456789abcdefABCDEF")).contains(text.at(i))
                                         : text.at(i).isDigit()))
                        ++i;
                    bool ok = false;
                    const uint code = text.mid(digitsStart, i - digitsStart).toUInt(&ok, hex ? 16 : 10);
                    // The conversion fails when no digits follow "#" or "#$". The upper limit is
                    // what one 16-bit QChar can hold, so #65535 passes and #65536 does not.
                    if (!ok || code > 0xFFFF || i == start)
                        throw TCompileError{QStringLiteral("Неверный код символа"), posAt(start - 1)};
                    value += QChar(char16_t(code));
                    continue;
                }
                ++i;
                bool closed = false;
                while (i < n) {
                    const QChar ch = text.at(i);
                    if (ch == QLatin1Char('\'')) {
                        // A doubled quote adds one quote and the scan goes on. In '''' the first
                        // quote opens, the middle two give one character and the last closes.
                        if (i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
                            value += ch;
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // Leaves closed false, so a string cannot run over a line end. The error
                    // points at the start of the whole token, not of the unclosed piece.
                    if (ch == QLatin1Char('\n'))
                        break;
                    value += ch;
                    ++i;
                }
                if (!closed)
                    throw TCompileError{QStringLiteral("Незакрытая строка"), tok.pos};
            }
            tok.kind = TokKind::String;
            tok.text = value;
            tokens.push_back(std::move(tok));
            continue;
        }
        // Tried before the single characters, otherwise ":=" would be split into ":" and "=".
        static const char *const twoChar[] = {":=", "<=", ">=", "<>", ".."};
        tok.kind = TokKind::Symbol;
        bool matched = false;
        if (i + 1 < n) {
            const QString two = text.mid(i, 2);
            for (const char *t : twoChar) {
                if (two == QLatin1String(t)) {
                    tok.text = two;
                    i += 2;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            if (!QString(QStringLiteral("+-*/=<>()[].,;:^@")).contains(c))
                throw TCompileError{QStringLiteral("Недопустимый символ '%1'").arg(c), tok.pos};
            tok.text = c;
            ++i;
        }
        tok.upper = tok.text;
        tokens.push_back(std::move(tok));
    }
    // Added even for empty text, so the list is never empty and a parser can test the current
    // token without comparing its index with the size.
    TToken end;
    end.kind = TokKind::End;
    end.pos = posAt(i);
    tokens.push_back(end);
    return tokens;
}

// ---- types ----

TScriptValue TTypeDesc::DefaultValue() const
{
    // Gives the starting value for each base type.
    switch (base) {
    case TBaseType::Variant:
        return TScriptValue();
    case TBaseType::String:
        return TScriptValue(QString());
    case TBaseType::Integer:
        return TScriptValue(qint64(0));
    case TBaseType::Float:
        return TScriptValue(0.0);
    case TBaseType::Boolean:
        return TScriptValue(false);
    case TBaseType::DateTime:
        return TScriptValue::MakeDate(0);
    case TBaseType::Object:
        return TScriptValue::MakeNull();
    case TBaseType::Array:
        // A static array gets its declared bounds and the element type's own default, so nested
        // static arrays are built recursively. A dynamic one has bounds 0 to -1, meaning no
        // elements.
        if (isStatic)
            return TScriptValue::MakeArray(low, high, element ? element->DefaultValue() : TScriptValue());
        return TScriptValue::MakeArray(0, -1);
    }
    return TScriptValue();
}

// Returns a value that already has the right kind unchanged and converts the others: Int 3 becomes
// 3.0 for a Float type. Objects and arrays are not converted; a wrong kind throws.
TScriptValue TTypeDesc::Coerce(const TScriptValue &value) const
{
    switch (base) {
    case TBaseType::Variant:
        return value;
    case TBaseType::String:
        return value.isText() ? value : TScriptValue(value.toString());
    case TBaseType::Integer:
        return value.kind() == TScriptValue::Int ? value : TScriptValue(value.toInt());
    case TBaseType::Float:
        return value.kind() == TScriptValue::Float ? value : TScriptValue(value.toDouble());
    case TBaseType::Boolean:
        return value.kind() == TScriptValue::Bool ? value : TScriptValue(value.toBool());
    case TBaseType::DateTime:
        return value.kind() == TScriptValue::Date ? value : TScriptValue::MakeDate(value.toDouble());
    case TBaseType::Object:
        // An empty value is stored as null, so an object variable holds either an object or null.
        if (value.isObject() || value.isNull() || value.isEmpty())
            return value.isEmpty() ? TScriptValue::MakeNull() : value;
        throw Exception(QStringLiteral("Несовместимые типы: ожидается объект"));
    case TBaseType::Array:
        if (value.isArray())
            return value;
        throw Exception(QStringLiteral("Несовместимые типы: ожидается массив"));
    }
    return value;
}

// Expects an upper-case name and returns an empty reference for an unknown one, leaving the choice
// of a substitute to the caller.
TTypeRef FindType(const QString &upperName)
{
    static const QHash<QString, TTypeRef> types = [] {
        QHash<QString, TTypeRef> t;
        auto add = [&](TBaseType base, std::initializer_list<const char *> names) {
            // Names of one group share a single descriptor, and the table lives until the program
            // ends. Changing a returned descriptor would change the type for all users of those
            // names.
            auto desc = std::make_shared<TTypeDesc>();
            desc->base = base;
            for (const char *name : names)
                t.insert(QString::fromLatin1(name), desc);
        };
        add(TBaseType::Variant, {"VARIANT", "OLEVARIANT"});
        add(TBaseType::String,
            {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "SHORTSTRING", "CHAR", "ANSICHAR", "WIDECHAR"});
        add(TBaseType::Integer, {"INTEGER", "CARDINAL", "WORD", "BYTE", "INT64", "LONGINT", "LONGWORD",
                                 "SMALLINT", "SHORTINT", "DWORD", "UINT64", "NATIVEINT"});
        add(TBaseType::Float,
            {"DOUBLE", "EXTENDED", "REAL", "SINGLE", "CURRENCY", "TOBJECTID", "OBJECTID", "COMP"});
        add(TBaseType::Boolean, {"BOOLEAN", "BYTEBOOL", "WORDBOOL", "LONGBOOL"});
        add(TBaseType::DateTime, {"TDATETIME", "TDATE", "TTIME"});
        add(TBaseType::Object, {"TOBJECT", "TSTRINGLIST", "TSTRINGS", "EXCEPTION"});
        return t;
    }();
    return types.value(upperName);
}

// ---- declarations ----

int TFunctionDecl::MinArgs() const
{
    // The position of the last parameter without a default, not the number of such parameters: for
    // (a; b = 1; c) the result is 3, because c can only be reached by passing b.
    int count = 0;
    for (size_t i = 0; i < params.size(); ++i) {
        if (!params[i].hasDefault)
            count = int(i) + 1;
    }
    return count;
}

namespace {

// Reads one literal with an optional sign from position i and leaves i on the token after it.
// Names other than the listed constants are refused, since no other constants are known here.
TScriptValue LiteralOf(const std::vector<TToken> &t, size_t &i)
{
    bool negative = false;
    if (t[i].kind == TokKind::Symbol && (t[i].text == QLatin1String("-") || t[i].text == QLatin1String("+"))) {
        negative = t[i].text == QLatin1String("-");
        ++i;
    }
    const TToken &tok = t[i];
    ++i;
    switch (tok.kind) {
    case TokKind::Int:
        return TScriptValue(negative ? -tok.intValue : tok.intValue);
    case TokKind::Float:
        return TScriptValue(negative ? -tok.floatValue : tok.floatValue);
    case TokKind::String:
        return TScriptValue(tok.text);
    case TokKind::Ident:
        if (tok.upper == QLatin1String("TRUE"))
            return TScriptValue(true);
        if (tok.upper == QLatin1String("FALSE"))
            return TScriptValue(false);
        if (tok.upper == QLatin1String("NIL") || tok.upper == QLatin1String("NULL"))
            return TScriptValue::MakeNull();
        if (tok.upper == QLatin1String("MAXINT"))
            return TScriptValue(qint64(2147483647));
        break;
    default:
        break;
    }
    throw Exception(QStringLiteral("Неверное значение по умолчанию в объявлении"));
}

} // namespace

// Accepts a function or procedure heading with an optional parameter list, result type and one
// closing semicolon. Throws Exception when the text does not fit.
TFunctionDecl ParseDeclaration(const QString &declaration)
{
    TFunctionDecl decl;
    decl.declaration = declaration;
    std::vector<TToken> t;
    try {
        t = Tokenize(declaration);
    } catch (const TCompileError &e) {
        throw Exception(QStringLiteral("Неверное объявление функции \"%1\": %2").arg(declaration, e.message));
    }
    // Does not return; the declared result type only lets callers write "return fail()".
    auto fail = [&]() -> TFunctionDecl {
        throw Exception(QStringLiteral("Неверное объявление функции \"%1\"").arg(declaration));
    };
    size_t i = 0;
    // The kind is checked first because a string token holding "(" has the same text as the
    // symbol.
    auto isSym = [&](const char *s) { return t[i].kind == TokKind::Symbol && t[i].text == QLatin1String(s); };
    if (t[i].kind != TokKind::Ident)
        return fail();
    if (t[i].upper == QLatin1String("FUNCTION"))
        decl.isFunction = true;
    else if (t[i].upper == QLatin1String("PROCEDURE"))
        decl.isFunction = false;
    else
        return fail();
    ++i;
    if (t[i].kind != TokKind::Ident)
        return fail();
    decl.name = t[i].text;
    decl.upperName = t[i].upper;
    ++i;
    auto variant = FindType(QStringLiteral("VARIANT"));
    // Stays in force when no result type is written, which includes procedures.
    decl.resultType = variant;
    if (isSym("(")) {
        ++i;
        // Semicolons and commas between groups are skipped without checking their number. Reaching
        // End means the closing bracket is absent, and the test for it keeps the index inside the
        // list.
        while (!isSym(")")) {
            if (t[i].kind == TokKind::End)
                return fail();
            if (isSym(";") || isSym(",")) {
                ++i;
                continue;
            }
            bool byRef = false;
            // A modifier counts only when another name follows, so in "(out: Integer)" the word
            // out is the parameter's name. Reading t[i + 1] stays within the list because a name
            // is followed at least by End.
            if (t[i].kind == TokKind::Ident
                && (t[i].upper == QLatin1String("VAR") || t[i].upper == QLatin1String("CONST")
                    || t[i].upper == QLatin1String("OUT"))
                && t[i + 1].kind == TokKind::Ident) {
                byRef = t[i].upper != QLatin1String("CONST");
                ++i;
            }
            std::vector<QString> names;
            while (t[i].kind == TokKind::Ident) {
                names.push_back(t[i].text);
                ++i;
                if (isSym(","))
                    ++i;
                else
                    break;
            }
            if (names.empty())
                return fail();
            TTypeRef type = variant;
            if (isSym(":")) {
                ++i;
                if (t[i].kind != TokKind::Ident)
                    return fail();
                // "array of const" and friends take any value.
                if (t[i].upper == QLatin1String("ARRAY")) {
                    // Skips "array" and "of" in a run, then the element type name if there is one;
                    // type stays Variant.
                    while (t[i].kind == TokKind::Ident && (t[i].upper == QLatin1String("ARRAY") || t[i].upper == QLatin1String("OF")))
                        ++i;
                    if (t[i].kind == TokKind::Ident)
                        ++i;
                } else {
                    type = FindType(t[i].upper);
                    // An unknown type name is not an error: the parameter accepts a Variant.
                    if (!type)
                        type = variant;
                    ++i;
                }
            }
            TParamDecl param;
            param.type = type;
            param.byRef = byRef;
            if (isSym("=")) {
                ++i;
                param.hasDefault = true;
                // Converting once here gives the default the parameter's own kind, so "x: Double =
                // 1" stores 1.0 and not the integer 1.
                param.defaultValue = type->Coerce(LiteralOf(t, i));
            }
            // A group such as "a, b: Integer = 0" becomes two parameters with the same type,
            // passing mode and default.
            for (const QString &name : names) {
                param.name = name;
                decl.params.push_back(param);
            }
        }
        ++i;
    }
    if (isSym(":")) {
        ++i;
        if (t[i].kind != TokKind::Ident)
            return fail();
        auto type = FindType(t[i].upper);
        decl.resultType = type ? type : variant;
        ++i;
    }
    if (isSym(";"))
        ++i;
    // Anything left after the heading, such as a second declaration, makes the whole text invalid.
    if (t[i].kind != TokKind::End)
        return fail();
    return decl;
}

} // namespace script
