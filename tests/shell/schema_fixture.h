#pragma once

// An embedded database that has received the schema a new database gets
// (every registered script), a session of the InterBase factory on it, the
// packed shared data of the build and scripted answers to questions.

#include "../framework/tst_sql_fixture.h"

#include "db/db_schema.h"
#include "scripted_dialogs.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "sql/sql_object.h"

#include <QCoreApplication>

class SchemaTest : public SDTest
{
protected:
    // The session's `sequences` table comes from the fixture unless a module
    // of the test brings its own.
    explicit SchemaTest(bool ownSequencesTable = true) : m_ownSequences(ownSequencesTable) {}

    // The registration of the modules under test (their classes and scripts).
    virtual void RegisterModules() = 0;

    void SetUp() override
    {
        // The modules first: their scripts are what the database is made of.
        RegisterModules();
        static bool loaded = false;
        if (!loaded) {
            KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath()
                                     + QStringLiteral("/../../bin/korvel.bin"));
            loaded = true;
        }
        PackedMode = true;
        SDTest::SetUp();
        SetUserDialogs(&dialogs);
        session = OpenSession(QStringLiteral("ANNA"));
        SetMainSession(session);
    }

    // Every registered script, in the order a new database runs them.
    QByteArray DatabaseKey() const override
    {
        return QByteArrayLiteral("schema\n") + (m_ownSequences ? "own sequences\n" : "module sequences\n") +
               SchemaScriptsKey(SchemaScripts());
    }
    void FillDatabase(TDBConnection &connection) override
    {
        if (m_ownSequences)
            SDTest::FillDatabase(connection);
        ApplySchema(connection);
    }

    void TearDown() override
    {
        SetMainSession(nullptr);
        SetUserDialogs(nullptr);
        SDTest::TearDown();
    }

    // Count of rows a condition selects in a table, read on a connection of its own.
    int Rows(const QString &table, const QString &condition = QStringLiteral("0=0"))
    {
        return Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition).toInt();
    }

    // What the structure check of a class's mapper would change in the
    // schema's table (nothing when the two agree).
    QStringList StructureProposals(const TPDClass &pdClass)
    {
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&pdClass));
        QStringList ddl;
        QStringList info;
        mapper->SyncStructure(&ddl, &info);
        return ddl;
    }

    TSDSession *session = nullptr;
    ScriptedDialogs dialogs;

private:
    bool m_ownSequences;
};
