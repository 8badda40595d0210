/*
 * Runs tests on a database filled with the schema scripts of the modules given to the constructor,
 * with a session opened as ADMINISTRATOR. One selection, ModuleScripts(), feeds both the database
 * key and the fill, so the two cannot drift apart. TearDown resets the session state and the
 * developer flag before the base class tears down.
 */
#pragma once

// An embedded database with the schema scripts of the shell modules a test
// names (as a new database gets them) and a session of the administrator.

#include "../framework/tst_sql_fixture.h"

#include "db/db_schema.h"
#include "shell_module.h"
#include "session/shell_state.h"

class ShellDBTest : public SDTest
{
protected:
    explicit ShellDBTest(QStringList modules) : m_modules(std::move(modules)) {}

    void SetUp() override
    {
        // Modules register first, because DatabaseKey() and FillDatabase() read the list of
        // registered scripts.
        RegisterShellModule();
        SDTest::SetUp();
        session = OpenSession(QStringLiteral("ADMINISTRATOR"));
    }

    QByteArray DatabaseKey() const override { return SDTest::DatabaseKey() + '\n' + SchemaScriptsKey(ModuleScripts()); }
    void FillDatabase(TDBConnection &connection) override
    {
        SDTest::FillDatabase(connection);
        for (const TSchemaScript &script : ModuleScripts()) {
            for (const QString &statement : SplitSchemaScript(script.text)) {
                // One transaction per statement, so that a later statement can use a table an
                // earlier one created and committed.
                TDBTransaction transaction(connection);
                run(transaction, statement);
                transaction.Commit();
            }
        }
    }

    void TearDown() override
    {
        ClearSessionState();
        DeveloperMode = false;
        SDTest::TearDown();
    }

    bool AlterLogWritten() const { return QFile::exists(ProgramFile(QStringLiteral("alter.log"))); }

    TSDSession *session = nullptr;

private:
    QList<TSchemaScript> ModuleScripts() const
    {
        QList<TSchemaScript> result;
        for (const TSchemaScript &script : SchemaScripts()) {
            if (m_modules.contains(script.module))
                result << script;
        }
        return result;
    }

    QStringList m_modules;
};
