#pragma once

#include "tst_db_fixture.h"

#include "fw_dm.h"
#include "fw_services.h"
#include "sql/sd_session.h"

#include <QFile>
#include <QTemporaryDir>

// What the sessions asked of the user interface.
class TFakeDBErrorUI : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *, const Exception &error) override { dialogs << error.message(); }
    void FatalDatabaseError(const QString &message) override { fatal << message; }

    QStringList dialogs;
    QStringList fatal;
};

// An embedded database with the shared `sequences` table, sessions of the
// InterBase factory on it, and a program folder of the test's own (where
// "errors.log" and "alter.log" go).
class SDTest : public DBTest
{
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        ASSERT_TRUE(m_programDir.isValid());
        SetProgramFolder(m_programDir.path());
        SetDBErrorUI(&ui);
        // Every test has a database of its own: an identifier block reserved
        // in an earlier test's database would hand out identifiers this
        // database's sequence gives again.
        ResetIDBlock();
    }

    QByteArray DatabaseKey() const override { return QByteArrayLiteral("sequences"); }
    void FillDatabase(TDBConnection &connection) override
    {
        TDBTransaction transaction(connection);
        run(transaction, QStringLiteral("create table sequences (id numeric(18,0), name varchar(100), "
                                        "fvalue numeric(18,0))"));
        transaction.Commit();
    }

    void TearDown() override
    {
        TSDIBObjectFactory::ReleaseInstance();
        TSDOraObjectFactory::ReleaseInstance();
        TSDMSObjectFactory::ReleaseInstance();
        SetDBErrorUI(nullptr);
        SetProgramFolder(QString());
        DBTest::TearDown();
    }

    QStringList SessionParams() const
    {
        return {QStringLiteral("USER NAME=") + params.userName, QStringLiteral("PASSWORD=") + params.password,
                QStringLiteral("REMOTE DATABASE=") + params.database, QStringLiteral("SQL Dialect=3"),
                QStringLiteral("LOCAL CHARSET=WIN1251")};
    }

    TSDSession *OpenSession(const QString &user = QStringLiteral("anna"))
    {
        auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        session->Params = SessionParams();
        session->UserName = user;
        session->SetConnected(true);
        return session;
    }

    // Runs a statement on a connection of its own and commits.
    void Direct(const QString &sql) { RunCommitted(params, sql); }

    // The first column of the first row of a SELECT, on a connection of its own.
    QVariant Scalar(const QString &sql)
    {
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(sql);
        query.Open();
        return query.Eof() ? QVariant() : query.Value(0);
    }

    QString ProgramFile(const QString &name) const { return m_programDir.filePath(name); }

    TFakeDBErrorUI ui;

private:
    QTemporaryDir m_programDir;
};
