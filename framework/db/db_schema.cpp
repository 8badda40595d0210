/*
 * Collects schema scripts in one mutex-guarded list, cuts them into statements and runs these on a
 * connection. ApplySchema works from the sorted copy that SchemaScripts returns, so a script
 * registered after that copy is taken does not run. Each text goes through SplitSchemaScript,
 * which relies on SQLQuotedEnd to step over quoted text, and every resulting statement gets a
 * transaction of its own.
 */
#include "db_schema.h"

#include "db_connection.h"
#include "db_error.h"
#include "db_query.h"
#include "db_sqltext.h"

#include <QMutex>
#include <QRegularExpression>

#include <algorithm>

namespace {

struct Registry
{
    QMutex lock;
    QList<TSchemaScript> scripts;
};

// A function-local static is built on the first call, so static initialisers elsewhere can
// register scripts whatever order they run in.
Registry &registry()
{
    static Registry r;
    return r;
}

// The statement without the comments in front of it.
QString withoutLeadingComments(const QString &statement)
{
    QString s = statement.trimmed();
    // Loops because several comments may follow one another. An unclosed block comment, or a line
    // comment with no newline after it, leaves an empty text.
    for (;;) {
        if (s.startsWith(QStringLiteral("--"))) {
            const qsizetype end = s.indexOf(QLatin1Char('\n'));
            s = end < 0 ? QString() : s.mid(end + 1).trimmed();
        } else if (s.startsWith(QStringLiteral("/*"))) {
            const qsizetype end = s.indexOf(QStringLiteral("*/"));
            s = end < 0 ? QString() : s.mid(end + 2).trimmed();
        } else {
            return s;
        }
    }
}

// "SET TERM ^ ;" (or with the current terminator at its end) changes the terminator.
bool isSetTerm(const QString &statement, QString &newTerminator)
{
    // The splitter has already removed the current terminator, so "SET TERM ^ ;" arrives here as
    // "SET TERM ^".
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(statement);
    if (!m.hasMatch())
        return false;
    newTerminator = m.captured(1);
    return true;
}

} // namespace

void RegisterSchemaScript(const QString &module, int order, const QString &script)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    // Replacing the text in place keeps the entry's position, so its turn among scripts of equal
    // order does not change.
    for (TSchemaScript &s : r.scripts) {
        if (s.module == module && s.order == order) {
            s.text = script;
            return;
        }
    }
    r.scripts.append(TSchemaScript{module, order, script});
}

void UnregisterSchemaScripts(const QString &module)
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    r.scripts.removeIf([&module](const TSchemaScript &s) { return s.module == module; });
}

QList<TSchemaScript> SchemaScripts()
{
    Registry &r = registry();
    QMutexLocker locker(&r.lock);
    // Sorting a copy leaves the registration order in the registry intact and lets callers run the
    // scripts without holding the lock.
    QList<TSchemaScript> result = r.scripts;
    std::stable_sort(result.begin(), result.end(),
                     [](const TSchemaScript &a, const TSchemaScript &b) { return a.order < b.order; });
    return result;
}

// With "SET TERM ^ ;", then "CREATE ... BEGIN a; b; END^", then "SET TERM ; ^", the result is the
// single CREATE statement with both inner semicolons.
QStringList SplitSchemaScript(const QString &script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;

    auto finish = [&] {
        const QString statement = current.trimmed();
        current.clear();
        // Only the test uses the stripped text: a kept statement retains its leading comments,
        // while a piece made of comments alone is dropped.
        const QString bare = withoutLeadingComments(statement);
        if (bare.isEmpty())
            return;
        QString newTerminator;
        if (isSetTerm(bare, newTerminator))
            terminator = newTerminator;
        else
            statements.append(statement);
    };

    while (i < n) {
        const QChar c = script.at(i);
        // Quoted literals (q'x...x' ones too) and quoted names are copied whole.
        const qsizetype quotedEnd = SQLQuotedEnd(script, i);
        if (quotedEnd > i) {
            current += script.mid(i, quotedEnd - i);
            i = quotedEnd;
            continue;
        }
        // Comments are copied whole, before the terminator test, so a ";" in them ends nothing.
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            qsizetype stop = i;
            while (stop < n && script.at(stop) != QLatin1Char('\n') && script.at(stop) != QLatin1Char('\r'))
                ++stop;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (script.mid(i, terminator.size()) == terminator) {
            // Past the terminator that ended the statement, which SET TERM may change.
            i += terminator.size();
            finish();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement may come without a terminator.
    finish();
    return statements;
}

void ApplySchema(TDBConnection &connection)
{
    for (const TSchemaScript &script : SchemaScripts()) {
        for (const QString &statement : SplitSchemaScript(script.text)) {
            TDBTransaction transaction(connection, TDBTransactionOptions::Service());
            try {
                transaction.Start();
                // Declared inside the try block, so the query is destroyed before the handler
                // rolls its transaction back.
                TDBQuery query(transaction);
                query.SetSQL(statement);
                query.Execute();
                transaction.Commit();
            } catch (const Exception &e) {
                // Start itself may have failed, leaving nothing to roll back.
                if (transaction.IsActive())
                    transaction.Rollback();
                throw Exception(QStringLiteral("Не удалось создать структуру базы данных (%1): %2\n%3")
                                    .arg(script.module, e.message(), statement));
            }
        }
    }
}
