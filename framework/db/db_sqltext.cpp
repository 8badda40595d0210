/*
 * Reads SQL as text, without running it: cuts off the next statement, finds or replaces ":name"
 * parameters, classifies a text, and quotes or checks pieces of SQL. SQLScanner is the common
 * base: its users keep their own index, and Next moves that index while telling code from
 * literals, quoted names and comments. SQLQuotedEnd does a similar job for a single quoted piece
 * without a scanner, and both recognise q'...' literals through SQLAltQuoteClose. ParseNamedParams
 * puts a mutex-guarded cache in front of ScanNamedParams; the scanners themselves share nothing
 * between calls.
 */
#include "db_sqltext.h"

#include "fw_errors.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Walks SQL text and tells plain code from literals, quoted names and
// comments. The state carries over from one line to the next, so a literal or
// a block comment may span lines.
class SQLScanner
{
public:
    enum State
    {
        Code,
        Literal,
        AltLiteral,
        QuotedName,
        BlockComment,
        LineComment
    };

    State state() const { return m_state; }
    // A line comment does not count, since it ends with its line; the other non-code states
    // continue into the next one.
    bool InsideText() const { return m_state != Code && m_state != LineComment; }

    // Consumes what starts at i; true when the character at i is plain code.
    bool Next(const QString &text, qsizetype &i)
    {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (m_state) {
        case Code: {
            // Tested before anything else, because the leading q would otherwise pass as plain
            // code and its quote would open an ordinary literal.
            const QChar close = SQLAltQuoteClose(text, i);
            if (!close.isNull()) {
                m_state = AltLiteral;
                m_altClose = close;
                // Skips the q, the quote and the opening delimiter together, so in q'!a!' the
                // first "!" is not taken for the closing one.
                i += 3;
                return false;
            }
            if (c == QLatin1Char('\'')) {
                m_state = Literal;
            } else if (c == QLatin1Char('"')) {
                m_state = QuotedName;
            } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
                m_state = LineComment;
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                m_state = BlockComment;
                ++i;
            } else {
                // The only path that returns true. The index has already moved, so callers save it
                // beforehand to look at the character.
                ++i;
                return true;
            }
            ++i;
            return false;
        }
        case Literal:
        case QuotedName: {
            const QChar quote = m_state == Literal ? QLatin1Char('\'') : QLatin1Char('"');
            if (c == quote) {
                if (next == quote) {
                    ++i; // a doubled quote stands for itself
                } else {
                    m_state = Code;
                }
            }
            ++i;
            return false;
        }
        case AltLiteral:
            // Only the closing delimiter with a quote right after it ends the
            // text; quotes alone are part of it.
            if (c == m_altClose && next == QLatin1Char('\'')) {
                m_state = Code;
                ++i;
            }
            ++i;
            return false;
        case BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                m_state = Code;
                ++i;
            }
            ++i;
            return false;
        case LineComment:
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                m_state = Code;
            }
            ++i;
            return false;
        }
        return false;
    }

    // Needed by callers that feed lines without their line breaks: Next would never see the
    // character that ends a line comment.
    void EndLine()
    {
        if (m_state == LineComment) {
            m_state = Code;
        }
    }

private:
    // m_altClose has a meaning only while the state is AltLiteral.
    State m_state = Code;
    QChar m_altClose;
};

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString joinLines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The first words of the statement in upper case, skipping blanks and comments.
QStringList leadingWords(const QString &sql, int count)
{
    QStringList words;
    SQLScanner scanner;
    qsizetype i = 0;
    while (i < sql.size() && words.size() < count) {
        const qsizetype at = i;
        if (!scanner.Next(sql, i)) {
            continue;
        }
        const QChar c = sql.at(at);
        if (c.isSpace()) {
            continue;
        }
        // Any other character ends the search, so "(select 1)" yields no words.
        if (!isNameStart(c)) {
            break;
        }
        qsizetype end = at;
        while (end < sql.size() && isNameChar(sql.at(end))) {
            ++end;
        }
        words.append(sql.mid(at, end - at).toUpper());
        // Jumping past the word without the scanner is fine, as name characters do not change its
        // state.
        i = end;
    }
    return words;
}

} // namespace

// Moves the first statement, without its ";", from script to statement. "select 1; select 2" gives
// the statement "select 1" and leaves " select 2", each ending in a newline. Without a ";" in
// plain code the whole text becomes the statement and script ends up empty.
void ExtractNextStatement(QString &script, QString &statement)
{
    QStringList lines = script.split(QLatin1Char('\n'));
    // split() yields an extra empty piece after a final newline, and one for an empty text.
    if (script.endsWith(QLatin1Char('\n')) || script.isEmpty()) {
        lines.removeLast();
    }
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }

    QStringList statementLines;
    // One scanner serves all lines, so a ";" in a literal or block comment that spans lines does
    // not end the statement.
    SQLScanner scanner;
    while (!lines.isEmpty()) {
        const QString line = lines.takeFirst();
        // Read before the line is scanned, because scanning may close the text that was open at
        // its start.
        const bool continuesText = scanner.InsideText();
        qsizetype end = -1;
        for (qsizetype i = 0; i < line.size();) {
            const qsizetype at = i;
            if (scanner.Next(line, i) && line.at(at) == QLatin1Char(';')) {
                end = at;
                break;
            }
        }
        if (end < 0) {
            // A line inside a literal belongs to it even when blank.
            if (continuesText || !isBlank(line)) {
                statementLines.append(line);
            }
            scanner.EndLine();
            continue;
        }
        const QString before = line.left(end);
        const QString after = line.mid(end + 1);
        if (continuesText || !isBlank(before)) {
            statementLines.append(before);
        }
        // The rest of the line goes back to the front for the next call.
        if (!isBlank(after)) {
            lines.prepend(after);
        }
        break;
    }
    script = joinLines(lines);
    statement = joinLines(statementLines);
}

namespace {

bool isConditionWord(const QString &word)
{
    static const QStringList words = {QStringLiteral("WHERE"), QStringLiteral("HAVING"), QStringLiteral("ON"),
                                      QStringLiteral("WHEN")};
    return words.contains(word, Qt::CaseInsensitive);
}

bool isValueListWord(const QString &word)
{
    return word.compare(QLatin1String("SET"), Qt::CaseInsensitive) == 0 ||
           word.compare(QLatin1String("VALUES"), Qt::CaseInsensitive) == 0;
}

// Fills three parallel lists with one entry per marker. "update t set a = :x where b = :y" becomes
// "update t set a = ? where b = ?" with positions X and Y, compared false and true, offsets 17 and
// 29.
TParsedSQL ScanNamedParams(const QString &sql)
{
    TParsedSQL parsed;
    const QStringList words = leadingWords(sql, 2);
    const QString first = words.value(0);
    static const QStringList noParams = {
        QStringLiteral("CREATE"), QStringLiteral("ALTER"),   QStringLiteral("RECREATE"),
        QStringLiteral("DROP"),   QStringLiteral("DECLARE"), QStringLiteral("COMMENT"),
        QStringLiteral("GRANT"),  QStringLiteral("REVOKE"),  QStringLiteral("SET")};
    // These statements are passed on unchanged with no parameters, so colons inside a procedure or
    // trigger body survive.
    if (noParams.contains(first)) {
        parsed.sql = sql;
        return parsed;
    }
    const bool block = first == QLatin1String("EXECUTE") && words.value(1) == QLatin1String("BLOCK");

    SQLScanner scanner;
    // Whether a condition holds at each open parenthesis level.
    QList<bool> condition{false};
    qsizetype i = 0;
    parsed.sql.reserve(sql.size());
    while (i < sql.size()) {
        const qsizetype at = i;
        if (!scanner.Next(sql, i)) {
            parsed.sql += QStringView(sql).mid(at, i - at);
            continue;
        }
        const QChar c = sql.at(at);
        if (c == QLatin1Char('(')) {
            // A parenthesis inherits the state around it, and closing it restores that state, so a
            // WHERE inside a subquery does not leak out.
            condition.append(condition.last());
        } else if (c == QLatin1Char(')')) {
            // The bottom level stays even with an unbalanced ")", because last() needs an element.
            if (condition.size() > 1)
                condition.removeLast();
        } else if (isNameStart(c) && (at == 0 || !isNameChar(sql.at(at - 1)))) {
            qsizetype end = at;
            while (end < sql.size() && isNameChar(sql.at(end))) {
                ++end;
            }
            const QString word = sql.mid(at, end - at);
            parsed.sql += word;
            i = end;
            // Only an AS outside parentheses starts the body; one within the parameter list, as in
            // a cast, does not. Parameters before it are still converted.
            if (block && condition.size() == 1 && word.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) {
                parsed.sql += QStringView(sql).mid(i); // the block's body keeps its own ":variables"
                return parsed;
            }
            if (isConditionWord(word))
                condition.last() = true;
            else if (isValueListWord(word))
                condition.last() = false;
            continue;
        } else if (c == QLatin1Char(':') && i < sql.size() && isNameStart(sql.at(i))) {
            qsizetype end = i;
            while (end < sql.size() && isNameChar(sql.at(end))) {
                ++end;
            }
            // Repeated names are kept, so ":id" written twice gives two entries.
            parsed.positions.append(sql.mid(i, end - i).toUpper());
            parsed.compared.append(condition.last());
            // Taken before the "?" is appended, which makes it the index of the marker itself.
            parsed.offsets.append(parsed.sql.size());
            parsed.sql += QLatin1Char('?');
            i = end;
            continue;
        }
        parsed.sql += c;
    }
    return parsed;
}

} // namespace

TParsedSQL ParseNamedParams(const QString &sql)
{
    // Mappers and sessions run the same few hundred texts over and over.
    static QMutex lock;
    static QHash<QString, TParsedSQL> kept;
    constexpr qsizetype MaxKept = 2048;
    {
        QMutexLocker locker(&lock);
        const auto found = kept.constFind(sql);
        if (found != kept.constEnd())
            return *found;
    }
    // Scanned without the lock so other threads are not held up. Two threads may scan the same
    // text at once; the later insert just stores an equal result.
    TParsedSQL parsed = ScanNamedParams(sql);
    QMutexLocker locker(&lock);
    // A full cache is emptied as a whole, which bounds its size without tracking use. Callers hold
    // copies, so they are not affected.
    if (kept.size() >= MaxKept)
        kept.clear();
    kept.insert(sql, parsed);
    return parsed;
}

// Unlike ParseNamedParams, this hands the name over in its original case and also looks inside DDL
// and block bodies. Inserted text is not scanned again.
QString ReplaceNamedParams(const QString &sql,
                           const std::function<std::optional<QString>(const QString &name)> &replace)
{
    QString out;
    out.reserve(sql.size() + 32);
    SQLScanner scanner;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype at = i;
        // Next must run first: it moves i past the colon, so sql.at(i) is the first character of
        // the name.
        if (scanner.Next(sql, i) && sql.at(at) == QLatin1Char(':') && i < sql.size() && isNameStart(sql.at(i))) {
            qsizetype end = i;
            while (end < sql.size() && isNameChar(sql.at(end)))
                ++end;
            if (const std::optional<QString> value = replace(sql.mid(i, end - i))) {
                out += *value;
                i = end;
                continue;
            }
        }
        // When replace returns nothing, only the colon is copied here, and the name follows as
        // ordinary code.
        out += sql.mid(at, i - at);
    }
    return out;
}

namespace {

// The text from `from` on starts with the word (any case) followed by a
// character that cannot continue a name.
bool startsWithWord(QStringView text, qsizetype from, QLatin1StringView word)
{
    if (text.size() - from < word.size() || text.mid(from, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    return text.size() - from == word.size() || !isNameChar(text.at(from + word.size()));
}

} // namespace

// Skips leading blanks but not comments, so a text that opens with a comment is a Script, as is
// "EXECUTE PROCEDURE ...".
TSQLTextKind ClassifySQLText(const QString &sql)
{
    const QStringView text(sql);
    qsizetype at = 0;
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    if (text.mid(at).startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        return TSQLTextKind::Select;
    }
    if (text.mid(at).startsWith(QLatin1String("BEGIN"), Qt::CaseInsensitive) ||
        text.mid(at).startsWith(QLatin1String("DECLARE"), Qt::CaseInsensitive)) {
        return TSQLTextKind::Block;
    }
    if (startsWithWord(text, at, QLatin1StringView("EXECUTE"))) {
        // 7 is the length of "EXECUTE".
        qsizetype next = at + 7;
        const qsizetype blank = next;
        while (next < text.size() && text.at(next).isSpace())
            ++next;
        if (next > blank && startsWithWord(text, next, QLatin1StringView("BLOCK")))
            return TSQLTextKind::Block;
    }
    return TSQLTextKind::Script;
}

QString SQLQuoted(const QString &text)
{
    QString quoted = text;
    // Doubling each quote keeps it inside the literal: it's becomes 'it''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool IsSQLName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    // An empty name fails the pattern, which needs at least one character.
    return name.size() <= 63 && pattern.match(name).hasMatch();
}

// Returns its own argument for use inside an expression; the reference lives no longer than the
// string passed in.
const QString &CheckSQLName(const QString &name)
{
    if (!IsSQLName(name)) {
        throw Exception(QStringLiteral("Недопустимое имя в SQL: ") + name);
    }
    return name;
}

// Gives the closing delimiter of a q'...' literal that starts at i, or a null QChar when none
// starts there.
QChar SQLAltQuoteClose(const QString &text, qsizetype i)
{
    if (i < 0 || i + 2 >= text.size())
        return QChar();
    const QChar q = text.at(i);
    if ((q != QLatin1Char('q') && q != QLatin1Char('Q')) || text.at(i + 1) != QLatin1Char('\''))
        return QChar();
    // "xq'...'" is the name xq followed by a plain literal.
    if (i > 0) {
        const QChar before = text.at(i - 1);
        if (before.isLetterOrNumber() || before == QLatin1Char('_') || before == QLatin1Char('$'))
            return QChar();
    }
    const QChar open = text.at(i + 2);
    if (open.isSpace())
        return QChar();
    switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '{': return QLatin1Char('}');
    case '[': return QLatin1Char(']');
    case '<': return QLatin1Char('>');
    // Characters without a bracket partner close themselves, as in q'!text!'.
    default: return open;
    }
}

// Returns the index just past the closing quote, -1 when no quoted text starts at i, and the
// text's length when it is never closed. For q'[a]' at 0 the result is 6.
qsizetype SQLQuotedEnd(const QString &text, qsizetype i)
{
    const qsizetype n = text.size();
    if (i < 0 || i >= n)
        return -1;
    const QChar close = SQLAltQuoteClose(text, i);
    if (!close.isNull()) {
        for (qsizetype j = i + 3; j + 1 < n; ++j) {
            if (text.at(j) == close && text.at(j + 1) == QLatin1Char('\''))
                return j + 2;
        }
        return n;
    }
    const QChar quote = text.at(i);
    if (quote != QLatin1Char('\'') && quote != QLatin1Char('"'))
        return -1;
    qsizetype j = i + 1;
    while (j < n) {
        if (text.at(j) == quote) {
            // A doubled quote is part of the text, so 'a''b' is one piece of six characters.
            if (j + 1 < n && text.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}
