/*
 * Points process-wide settings (registry folder, program folder, ini name, message handler) at a
 * temporary directory before each test and resets them to empty or null afterwards. The folders
 * come first because the ini path, the database path and the account are built from them, and the
 * database is created last. Test bodies then reach files through ProgramFile and DataFile, look
 * into the store with StoreContents and run SQL with the same account through Direct.
 */
#pragma once

#include "../framework/tst_db_fixture.h"

#include "fw_services.h"
#include "login/login_frame.h"
#include "rs_reg_data.h"
#include "sql/sd_session.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A program folder, a per-user store and an embedded database of the test's
// own; messages of ShowMsg are collected.
class LoginTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseTestEngineFolders(); }

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, but TearDown still runs.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("prog"));
        QDir(m_dir.path()).mkpath(QStringLiteral("data"));
        rsSetRegistryFolder(m_dir.filePath(QStringLiteral("reg")));
        SetProgramFolder(m_dir.filePath(QStringLiteral("prog")));
        SetProgramIniFileName(ProgramFile(QStringLiteral("korvel.ini")));
        // The handler captures this, so TearDown has to remove it before the fixture is destroyed.
        SetShowMsgHandler([this](const QString &text) { messages << text; });
        database = DataFile(QStringLiteral("base.fdb"));
        account.database = database;
        account.userName = QStringLiteral("SYSDBA");
        account.password = QStringLiteral("masterkey");
        MakeTestDatabase(account, QByteArrayLiteral("empty"), [](TDBConnection &) {});
    }

    void TearDown() override
    {
        TSDIBObjectFactory::ReleaseInstance();
        TSDOraObjectFactory::ReleaseInstance();
        SetShowMsgHandler(nullptr);
        SetProgramIniFileName(QString());
        SetProgramFolder(QString());
        rsSetRegistryFolder(QString());
        // A global that outlives the fixture; a test that sets it must not affect the next one.
        LoginLoadDefaults = false;
    }

    QString ProgramFile(const QString &name) const { return m_dir.filePath(QStringLiteral("prog/") + name); }
    QString DataFile(const QString &name) const { return m_dir.filePath(QStringLiteral("data/") + name); }

    static void WriteFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(name);
        // ASSERT only leaves WriteFile; the calling test goes on with the failure recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray ReadFile(const QString &name)
    {
        QFile file(name);
        // A file that cannot be opened reads the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Every file of the per-user store, joined.
    QByteArray StoreContents() const
    {
        // The directory iterator promises no order, so search the result for content, not
        // position.
        QByteArray all;
        QDir dir(m_dir.filePath(QStringLiteral("reg")));
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            all += ReadFile(it.next());
        return all;
    }

    // Runs one statement on a connection of its own and commits.
    void Direct(const QString &sql) { RunCommitted(account, sql); }

    QDialog owner;
    QString database;
    TDBConnectParams account;
    QStringList messages;

private:
    QTemporaryDir m_dir;
};
