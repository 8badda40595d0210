#include "tst_db_fixture.h"

#include "db/db_backup.h"

#include <QFile>

// A database file an engine has open must be told from one it has not: the
// restore of the log-in frame moves the file only in the latter case.
TEST_F(DBTest, DatabaseFileInUseWhileAttached)
{
    EXPECT_FALSE(IsDatabaseFileInUse(params.database));
    {
        TDBConnection connection;
        connection.Open(params);
        EXPECT_TRUE(IsDatabaseFileInUse(params.database));
    }
    EXPECT_FALSE(IsDatabaseFileInUse(params.database));
    EXPECT_FALSE(IsDatabaseFileInUse(params.database + QStringLiteral(".missing")));
}

TEST_F(DBTest, CheckDatabaseFileOpensADatabaseAndRefusesOtherFiles)
{
    EXPECT_NO_THROW(CheckDatabaseFile(params.database, params));
    EXPECT_FALSE(IsDatabaseFileInUse(params.database)); // detached again

    const QString junk = params.database + QStringLiteral(".junk");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
    file.close();
    EXPECT_THROW(CheckDatabaseFile(junk, params), EDBError);
    QFile::remove(junk);
}

// Checking a file of unknown origin runs none of its code: an ON CONNECT
// trigger that never ends does not hold the check up.
TEST_F(DBTest, CheckDatabaseFileSkipsTheFilesTriggers)
{
    const QString peer = params.database + QStringLiteral(".peer.fdb");
    CreateLoopingConnectDatabase(params, peer);
    TDBConnectParams account = params;
    account.userName = QStringLiteral("ANNA"); // the check needs no rights of its own
    EXPECT_NO_THROW(CheckDatabaseFile(peer, account, 20));
    EXPECT_FALSE(IsDatabaseFileInUse(peer));
    QFile::remove(peer);
}

TEST(DBBackup, PickDatabaseItem)
{
    struct Case
    {
        QStringList items;
        QString expected;
    };
    const QList<Case> cases{
        {{QStringLiteral("base.gdb")}, QStringLiteral("base.gdb")},
        {{QStringLiteral("copy.dat")}, QStringLiteral("copy.dat")}, // the only item, whatever its name
        {{QStringLiteral("readme.txt"), QStringLiteral("BASE.FDB")}, QStringLiteral("BASE.FDB")},
        {{QStringLiteral("data/"), QStringLiteral("data/base.gdb")}, QStringLiteral("data/base.gdb")},
        {{QStringLiteral("a.gdb"), QStringLiteral("b.fdb")}, QString()}, // which one? none
        {{QStringLiteral("a.txt"), QStringLiteral("b.txt")}, QString()},
        {{}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PickDatabaseItem(c.items), c.expected) << c.items.join(QLatin1Char(',')).toStdString();
}
