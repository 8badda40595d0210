#pragma once

#include "db/db_connection.h"
#include "db_templates.h"
#include "db/db_query.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The engine's lock and sort files go to a temporary folder of this process,
// so parallel test processes never share them.
inline void UseTestEngineFolders()
{
    static QTemporaryDir engineDir;
    static bool set = false;
    if (!set) {
        QDir(engineDir.path()).mkpath(QStringLiteral("lock"));
        QDir(engineDir.path()).mkpath(QStringLiteral("tmp"));
        qputenv("FIREBIRD_LOCK", QFile::encodeName(engineDir.filePath(QStringLiteral("lock"))));
        qputenv("FIREBIRD_TMP", QFile::encodeName(engineDir.filePath(QStringLiteral("tmp"))));
        set = true;
    }
}

// Each test gets an embedded database of its own in a temporary folder,
// dropped afterwards: a copy of the template that DatabaseKey() names and
// FillDatabase() makes from an empty database (empty here).
class DBTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseTestEngineFolders(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        params.database = m_dir.filePath(QStringLiteral("test.fdb"));
        params.userName = QStringLiteral("SYSDBA");
        params.password = QStringLiteral("masterkey");
        MakeTestDatabase(params, DatabaseKey(), [this](TDBConnection &connection) { FillDatabase(connection); });
    }

    virtual QByteArray DatabaseKey() const { return QByteArrayLiteral("empty"); }
    virtual void FillDatabase(TDBConnection &) {}

    void TearDown() override
    {
        TDBConnection dropper;
        dropper.Open(params);
        dropper.DropDatabase();
        EXPECT_FALSE(QFile::exists(params.database));
    }

    TDBConnectParams params;

private:
    QTemporaryDir m_dir;
};

// Runs one statement with named values in the transaction.
inline void run(TDBTransaction &transaction, const QString &sql, const QVariantMap &values = {})
{
    TDBQuery query(transaction);
    query.SetSQL(sql);
    for (auto it = values.begin(); it != values.end(); ++it) {
        query.SetParam(it.key(), it.value());
    }
    query.Execute();
}

// Runs one statement on a connection of its own and commits.
inline void RunCommitted(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, sql);
    transaction.Commit();
}

// A database file as a hostile peer could send it: its ON CONNECT trigger
// never ends, so an ordinary attachment to it never returns.
inline void CreateLoopingConnectDatabase(const TDBConnectParams &account, const QString &fileName)
{
    TDBConnectParams params = account;
    params.database = fileName;
    TDBConnection creator;
    creator.CreateDatabase(params);
    TDBTransaction transaction(creator);
    run(transaction, QStringLiteral("create trigger loop_on_connect active on connect as\n"
                                    "declare i integer = 0;\n"
                                    "begin\n"
                                    "  while (1 = 1) do i = 1 - i;\n"
                                    "end"));
    transaction.Commit();
    creator.Close();
}
