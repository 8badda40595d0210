#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Firebird's alternative literal q'x...x' (also Q'...'): when one starts at
// i, the character that closes it (")", "}", "]", ">" for the opening
// brackets, else the delimiter itself); a null character otherwise. A "q"
// that ends a longer name starts none.
QChar SQLAltQuoteClose(const QString &text, qsizetype i);

// Where a quoted piece that starts at i ends: one past the closing quote of a
// '...' literal ('' inside), a "..." name ("" inside) or a q'x...x' literal;
// the end of the text when it is never closed; -1 when none starts at i.
qsizetype SQLQuotedEnd(const QString &text, qsizetype i);

// Takes the first statement off a script. Statements end at a ";" that stands
// outside quoted literals (q'x...x' ones too), quoted names and comments;
// the rest of that line is put back as the script's first line. Blank lines
// between statements are dropped (lines inside a literal are kept as they are). Both texts come back
// as lines, each followed by a line break.
void ExtractNextStatement(QString &script, QString &statement);

// A statement with its named parameters turned into the engine's positional
// markers: every ":name" outside quotes and comments becomes "?", and
// positions lists the upper-case name of each marker in order. Statements that
// define stored code or schema (CREATE, ALTER, RECREATE, DROP, ...) take no
// parameters and are left alone; in an EXECUTE BLOCK only the header before
// its body is searched, since the body names its own variables with ":".
//
// compared tells for each marker whether it stands in a condition (after
// WHERE, HAVING, ON or WHEN, also inside parentheses there, until SET or
// VALUES starts a list of values again): such a value is compared with a
// column, never written into one. offsets gives each marker's place in sql.
// The result is kept per text, so a statement run again is not scanned again.
struct TParsedSQL
{
    QString sql;
    QStringList positions;
    QList<bool> compared;
    QList<qsizetype> offsets;
};
TParsedSQL ParseNamedParams(const QString &sql);

// The text with every ":name" outside quotes and comments that replace
// answers for put in its place (the name comes as written); names it gives
// no answer for stay as they are.
QString ReplaceNamedParams(const QString &sql,
                           const std::function<std::optional<QString>(const QString &name)> &replace);

// How a session runs a text: a SELECT is opened; a block (BEGIN, DECLARE, or
// Firebird's EXECUTE BLOCK) runs whole; anything else is a script taken
// statement by statement.
enum class TSQLTextKind { Select, Block, Script };
TSQLTextKind ClassifySQLText(const QString &sql);

// An SQL string literal: the text in single quotes, a quote inside doubled.
QString SQLQuoted(const QString &text);

// A plain SQL name (table, column, sequence): a letter or "_" followed by
// letters, digits, "_" or "$". Such names are written into statements as they
// are, so nothing else may pass.
bool IsSQLName(const QString &name);
// The name unchanged, or an Exception "Недопустимое имя в SQL: " + name.
const QString &CheckSQLName(const QString &name);
