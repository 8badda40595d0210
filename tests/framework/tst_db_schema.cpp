/*
 * Checks how a schema script is cut into single statements and how registered scripts are applied
 * to a database. The splitting test works on a string alone; the fixture tests register scripts
 * under a module name and an order number, open a connection and call ApplySchema. Registrations
 * outlive the fixture object, so TearDown takes them back before another test applies its own.
 */
#include "db/db_schema.h"
#include "tst_db_fixture.h"

TEST(SchemaScript, SplitsAtTheTerminatorOutsideQuotesAndComments)
{
    // Eight lines give four statements: the two SET TERM lines only switch the terminator, and the
    // empty text between the last two semicolons is dropped.
    const QString script = QStringLiteral(
        "create table t (id integer, note varchar(20) default 'a;b');\n"
        "-- a comment; with a semicolon\n"
        "insert into t values (1, 'x'';y');\n"
        "/* block; comment */\n"
        "SET TERM ^ ;\n"
        "create procedure p returns (n integer) as begin n = 1; suspend; end^\n"
        "SET TERM ; ^\n"
        "insert into \"T;\" values (2);;\n");
    const QStringList statements = SplitSchemaScript(script);
    ASSERT_EQ(statements.size(), 4) << statements.join(QStringLiteral("\n|")).toStdString();
    EXPECT_EQ(statements[0], QStringLiteral("create table t (id integer, note varchar(20) default 'a;b')"));
    EXPECT_EQ(statements[1], QStringLiteral("-- a comment; with a semicolon\ninsert into t values (1, 'x'';y')"));
    // SET TERM made ^ the terminator, so the semicolons of the procedure body stay in the text and
    // only ^ is cut off.
    EXPECT_TRUE(statements[2].endsWith(QStringLiteral("as begin n = 1; suspend; end")));
    EXPECT_EQ(statements[3], QStringLiteral("insert into \"T;\" values (2)"));
}

class SchemaTest : public DBTest
{
protected:
    void TearDown() override
    {
        // Both names are removed after every test, also when only schema-test-a was registered, so
        // an unknown name has to be accepted here.
        UnregisterSchemaScripts(QStringLiteral("schema-test-b"));
        UnregisterSchemaScripts(QStringLiteral("schema-test-a"));
        DBTest::TearDown();
    }
};

TEST_F(SchemaTest, AppliesScriptsInOrderAndFillsNewTables)
{
    // Registered out of order: the table's script has the lower order.
    RegisterSchemaScript(QStringLiteral("schema-test-b"), 20,
                         QStringLiteral("insert into schema_t (id, name) values (1, 'Администратор');\n"
                                        "SET TERM ^ ;\n"
                                        "create procedure schema_p returns (n integer) as\n"
                                        "begin select count(*) from schema_t into :n; suspend; end^\n"
                                        "SET TERM ; ^\n"));
    RegisterSchemaScript(QStringLiteral("schema-test-a"), 10,
                         QStringLiteral("create table schema_t (id integer not null primary key, name varchar(40));"));

    TDBConnection connection;
    connection.Open(params);
    ApplySchema(connection);

    // A transaction of its own sees only committed work, so this also checks that ApplySchema
    // committed.
    TDBTransaction transaction(connection, TDBTransactionOptions::Work());
    transaction.Start();
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select n from schema_p"));
    query.Open();
    ASSERT_FALSE(query.Eof());
    // The count is 1 only if the table was made first, then the row.
    EXPECT_EQ(query.AsInteger(0), 1);
    transaction.Commit();
}

TEST_F(SchemaTest, FailureNamesTheModuleAndStatement)
{
    RegisterSchemaScript(QStringLiteral("schema-test-a"), 10, QStringLiteral("create table broken (id nosuchtype);"));
    TDBConnection connection;
    connection.Open(params);
    try {
        ApplySchema(connection);
        // FAIL returns from the test and throws nothing by default, so the handler below does not
        // take it for the expected error.
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("schema-test-a"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("create table broken"))) << e.message().toStdString();
    }
}
