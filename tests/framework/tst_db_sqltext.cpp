/*
 * Checks the text helpers that prepare SQL before it reaches the engine. One cuts a script into
 * statements, one replaces named parameters with "?" and records what each marker stood for, one
 * decides whether a text runs whole or as a script, and one admits only plain identifiers. Apart
 * from the first splitting test, the checks run from tables of cases, and a failure prints the SQL
 * or name that caused it. No database is needed, since these functions work on strings alone.
 */
#include "db/db_sqltext.h"
#include "fw_errors.h"

#include <gtest/gtest.h>

namespace {

// The script is taken by value because ExtractNextStatement removes each statement from the string
// it is given. The loop stops once only whitespace is left, so a trailing line end does not count
// as one more statement; every extraction has to shorten the script or the loop would not end.
QStringList splitAll(QString script)
{
    QStringList statements;
    while (!script.trimmed().isEmpty()) {
        QString statement;
        ExtractNextStatement(script, statement);
        statements.append(statement);
    }
    return statements;
}

} // namespace

TEST(ExtractNextStatement, TakesOneStatementAtATime)
{
    QString script = QStringLiteral("UPDATE a SET x=1; UPDATE b SET y=2");
    QString statement;
    ExtractNextStatement(script, statement);
    // The semicolon is dropped and a line end added. The remainder gets its line end in the same
    // call, and the second extraction does not double it.
    EXPECT_EQ(statement, QStringLiteral("UPDATE a SET x=1\n"));
    EXPECT_EQ(script, QStringLiteral(" UPDATE b SET y=2\n"));
    ExtractNextStatement(script, statement);
    EXPECT_EQ(statement, QStringLiteral(" UPDATE b SET y=2\n"));
    EXPECT_EQ(script, QString());
}

// Each expected list gives the whole split, so a semicolon wrongly taken as an end shows up as an
// extra item. The last case guards the q'...' rule: in xq'a;' the q belongs to a longer word, so
// an ordinary literal follows.
TEST(ExtractNextStatement, EndsOnlyAtSemicolonsOutsideTextAndComments)
{
    struct Case
    {
        const char *script;
        QStringList statements;
    } cases[] = {
        {"insert into t values ('a;b');\ninsert into t values ('c')",
         {"insert into t values ('a;b')\n", "insert into t values ('c')\n"}},
        {"insert into t values ('it''s; fine'); delete from t",
         {"insert into t values ('it''s; fine')\n", " delete from t\n"}},
        {"update \"odd;name\" set x = 1;", {"update \"odd;name\" set x = 1\n"}},
        {"-- first; comment\nselect 1 from d;\n/* a; b\n c; */ select 2 from d;",
         {"-- first; comment\nselect 1 from d\n", "/* a; b\n c; */ select 2 from d\n"}},
        // A literal spanning lines keeps its blank line; blank lines elsewhere go.
        {"\n\ninsert into t values ('one\n\ntwo;');\r\n\r\nselect 3 from d\r\n",
         {"insert into t values ('one\n\ntwo;')\n", "select 3 from d\n"}},
        // An empty statement between two semicolons comes back empty; callers skip it.
        {"a;;b", {"a\n", "", "b\n"}},
        // Firebird's q'x...x' literals: a quote or ";" inside does not end them.
        {"insert into t values (q'{it's; x}'); delete from t",
         {"insert into t values (q'{it's; x}')\n", " delete from t\n"}},
        {"insert into t values (Q'!a\n'; b!');x", {"insert into t values (Q'!a\n'; b!')\n", "x\n"}},
        {"select xq'a;' from d;", {"select xq'a;' from d\n"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(splitAll(QString::fromUtf8(c.script)), c.statements) << c.script;
    }
}

// Names come back upper-cased, Cyrillic included, with one entry per marker in order of
// appearance, so a name used twice is listed twice. In EXECUTE BLOCK only the header's :x becomes
// a marker; :x and :z in the body are the block's own variables and must reach the engine
// untouched, as must the body of CREATE PROCEDURE.
TEST(ParseNamedParams, FindsNamesOutsideQuotesAndComments)
{
    struct Case
    {
        const char *sql;
        const char *engineSQL;
        QStringList positions;
    } cases[] = {
        {"select * from t where id=:ID and owner = :owner",
         "select * from t where id=? and owner = ?",
         {"ID", "OWNER"}},
        {"update t set a=:a, b=:a where c=':x' and \"d:e\"=1 -- :f\n/* :g */",
         "update t set a=?, b=? where c=':x' and \"d:e\"=1 -- :f\n/* :g */",
         {"A", "A"}},
        {"insert into t values (:имя, :n_2$)", "insert into t values (?, ?)", {"ИМЯ", "N_2$"}},
        {"execute block (x integer = :x) returns (y integer) as declare z integer; begin z = :x; y = :z; suspend; end",
         "execute block (x integer = ?) returns (y integer) as declare z integer; begin z = :x; y = :z; suspend; end",
         {"X"}},
        {"create procedure p (a integer) as begin insert into t values (:a); end",
         "create procedure p (a integer) as begin insert into t values (:a); end",
         {}},
        {"select cast('12:30' as time) from d", "select cast('12:30' as time) from d", {}},
        {"select q'{it's :x}' from d where a = :a", "select q'{it's :x}' from d where a = ?", {"A"}},
    };
    for (const Case &c : cases) {
        const TParsedSQL parsed = ParseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.sql, QString::fromUtf8(c.engineSQL)) << c.sql;
        EXPECT_EQ(parsed.positions, c.positions) << c.sql;
    }
}

// There is one flag per marker: true where the value stands in a condition (WHERE, ON, HAVING),
// false where it is selected, written or passed as an argument. The flag follows the clause around
// the marker, so the MERGE case goes from true in ON back to false in SET and VALUES.
TEST(ParseNamedParams, TellsComparedValuesFromWrittenOnes)
{
    struct Case
    {
        const char *sql;
        QList<bool> compared;
    } cases[] = {
        {"select * from t where kod = :kod", {true}},
        {"select :a from t where x in (select y from z where w = :b)", {false, true}},
        {"update t set a = :a, b = (select c from d where e = :e) where id = :id", {false, true, true}},
        {"insert into t (a, b) values (:a, :b)", {false, false}},
        {"update or insert into t (a) values (:a) matching (a)", {false}},
        {"merge into t using s on (t.id = :id) when matched then update set a = :a "
         "when not matched then insert (a) values (:b)",
         {true, false, false}},
        {"select * from t join u on u.id = t.u_id and u.kod = :kod having count(*) > :n", {true, true}},
        {"select * from proc(:x) where y = :y", {false, true}},
        {"delete from t where upper(kod) = :kod", {true}},
    };
    for (const Case &c : cases) {
        const TParsedSQL parsed = ParseNamedParams(QString::fromUtf8(c.sql));
        EXPECT_EQ(parsed.compared, c.compared) << c.sql;
        // The offsets point into the rewritten SQL, not the source text, which is why the loop
        // below looks for "?" in parsed.sql. The sizes must match first, or a missing offset would
        // go unnoticed.
        ASSERT_EQ(parsed.offsets.size(), parsed.positions.size()) << c.sql;
        for (const qsizetype offset : parsed.offsets)
            EXPECT_EQ(parsed.sql.at(offset), QLatin1Char('?')) << c.sql;
    }
}

// Leading whitespace and letter case do not matter, and any whitespace may separate EXECUTE from
// BLOCK. BLOCK has to be a whole word: "(" may follow it directly, but "blocks" and "executeblock"
// fall through to Script, as does EXECUTE PROCEDURE.
TEST(ClassifySQLText, SelectsOpenBlocksRunWholeTheRestIsAScript)
{
    EXPECT_EQ(ClassifySQLText(QStringLiteral("  \n select 1 from d")), TSQLTextKind::Select);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("DECLARE x NUMBER; BEGIN NULL; END;")), TSQLTextKind::Block);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("begin null; end;")), TSQLTextKind::Block);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("execute\n block as begin end")), TSQLTextKind::Block);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("insert into t values (1); insert into t values (2)")),
              TSQLTextKind::Script);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("execute procedure p")), TSQLTextKind::Script);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("\t EXECUTE BLOCK(x int = 1) as begin end")), TSQLTextKind::Block);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("execute blocks")), TSQLTextKind::Script);
    EXPECT_EQ(ClassifySQLText(QStringLiteral("executeblock")), TSQLTextKind::Script);
}

// CheckSQLName hands an accepted name back unchanged, so it can be used inline while building SQL,
// and throws for a refused one. Digits and "$" pass after the first character; empty, quoted and
// dotted names do not.
TEST(SQLNames, OnlyPlainNamesPass)
{
    for (const char *good : {"SEQUENCES", "objectid_doc", "S_T$1", "_x"}) {
        EXPECT_TRUE(IsSQLName(QString::fromLatin1(good))) << good;
        EXPECT_EQ(CheckSQLName(QString::fromLatin1(good)), QString::fromLatin1(good));
    }
    for (const char *bad : {"", "1abc", "a b", "a'--", "t;drop table x", "\"q\"", "a.b"}) {
        EXPECT_FALSE(IsSQLName(QString::fromLatin1(bad))) << bad;
        EXPECT_THROW(CheckSQLName(QString::fromLatin1(bad)), Exception) << bad;
    }
}
