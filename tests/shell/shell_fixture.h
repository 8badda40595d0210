#pragma once

// An embedded database with the schema scripts of the shell modules a test
// names (as a new database gets them) and a session of the administrator.

#include "../framework/tst_sql_fixture.h"

#include "db/db_schema.h"
#include "shell_module.h"
#include "shell_state.h"

class ShellDBTest : public SDTest
{
protected:
    explicit ShellDBTest(QStringList modules) : m_modules(std::move(modules)) {}

    void SetUp() override
    {
        SDTest::SetUp();
        RegisterShellModule();
        TDBConnection connection;
        connection.Open(params);
        for (const TSchemaScript &script : SchemaScripts()) {
            if (!m_modules.contains(script.module))
                continue;
            for (const QString &statement : SplitSchemaScript(script.text)) {
                TDBTransaction transaction(connection);
                run(transaction, statement);
                transaction.Commit();
            }
        }
        session = OpenSession(QStringLiteral("ADMINISTRATOR"));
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
    QStringList m_modules;
};
