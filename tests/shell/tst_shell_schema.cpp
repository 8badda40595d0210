/*
 * Registers the shell module, applies its schema to a fresh Firebird database and reads back what
 * the scripts leave there: the built-in users, the administrator's membership and an empty
 * constants table.
 */
#include "../framework/tst_db_fixture.h"

#include "db/db_schema.h"
#include "shell_module.h"

// What a new database receives from the shell: every script the module
// registers, run in order as the first start runs them.
class ShellSchema : public DBTest
{
};

TEST_F(ShellSchema, ANewDatabaseGetsTheTablesAndTheBuiltInUsers)
{
    // ApplySchema gets nothing but the connection, so the module's scripts have to be registered
    // before it runs.
    RegisterShellModule();
    TDBConnection connection;
    connection.Open(params);
    ApplySchema(connection);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL("select group_id, name, ftype, fpassword from user_groups order by group_id desc");
    query.Open();
    QStringList rows;
    while (!query.Eof()) {
        // One string per row, such as "-3 ADMINISTRATOR 0 []", where empty brackets mean that no
        // password text came back.
        rows << QString::number(query.AsInt64("group_id")) + " " + query.AsString("name") + " "
                    + query.AsString("ftype") + " [" + query.AsString("fpassword") + "]";
        query.Next();
    }
    EXPECT_EQ(rows, (QStringList{"-1 EVERYONE 1 []", "-2 ADMINISTRATORS 1 []", "-3 ADMINISTRATOR 0 []"}));
    query.SetSQL("select count(*) from user_group_members where group_id = -2 and member_id = -3");
    query.Open();
    EXPECT_EQ(query.Value(0).toInt(), 1);
    query.SetSQL("select count(*) from constants");
    query.Open();
    EXPECT_EQ(query.Value(0).toInt(), 0);
    query.Close();
    transaction.Commit();
}
