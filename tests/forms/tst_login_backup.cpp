/*
 * Runs backups and restores of a real database file through the login frame and checks what is
 * left on disk. A backup packs the file named by the frame's server name into a zip; a restore
 * unpacks the database item into that file's folder and points the server name at the result.
 * Outcomes come back in two ways: some refusals are thrown as Exception, while successes and other
 * failures are added to messages, which the tests clear between operations. The server name
 * decides which file is saved or replaced, but the table check connects through account, so the
 * two must be kept in step when a restore changes the file name.
 */
#include "login_fixture.h"

#include "login/login_ib.h"
#include "zip/fw_zip.h"

#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <memory>

// Backup and restore of a local database file through the InterBase frame.
class LoginBackupTest : public LoginTest
{
protected:
    // The base SetUp has to run first, because the frame is created with its owner and pointed at
    // its database.
    void SetUp() override
    {
        LoginTest::SetUp();
        frame.reset(static_cast<TFrameSDIBLogin *>(TFrameSDIBLogin::Class().Create(&owner)));
        frame->SetServerName(database);
    }
    void TearDown() override
    {
        // The frame was created with the base fixture's owner, so it goes before the base is torn
        // down.
        frame.reset();
        LoginTest::TearDown();
    }

    // Looks the table up in the system tables over a connection of its own, which lasts only for
    // the call, as an open one would make the next backup or restore fail. Unquoted names are
    // stored in upper case, so a table created as kept must be asked for as KEPT.
    bool HasTable(const QString &name)
    {
        TDBConnection connection;
        connection.Open(account);
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = '") + name
                     + QLatin1Char('\''));
        query.Open();
        return query.Value(0).toInt() == 1;
    }

    std::unique_ptr<TFrameSDIBLogin> frame;
};

TEST_F(LoginBackupTest, BackupAndRestoreBringTheSavedDatabaseBack)
{
    Direct(QStringLiteral("create table kept (id integer)"));
    const QString archive = DataFile(QStringLiteral("copy.zip"));
    frame->BackupTo(archive);
    ASSERT_EQ(messages, QStringList{QStringLiteral("База сохранена в файл ") + archive});
    // The item carries the bare file name without folders, which lets a restore place it beside
    // the current database.
    EXPECT_EQ(ZipItemNames(archive), QStringList{QStringLiteral("base.fdb")});

    // This table exists only after the backup, so its absence later proves that the old contents
    // really came back.
    Direct(QStringLiteral("create table added_later (id integer)"));
    messages.clear();
    frame->RestoreFrom(archive);
    ASSERT_EQ(messages, QStringList{QStringLiteral("База восстановлена ") + database});
    EXPECT_EQ(frame->ServerName(), database);
    EXPECT_TRUE(HasTable(QStringLiteral("KEPT")));
    EXPECT_FALSE(HasTable(QStringLiteral("ADDED_LATER")));
    // The replaced database is kept with .bak added to its full name, base.fdb.bak, whereas an
    // older archive has its extension replaced.
    EXPECT_TRUE(QFileInfo::exists(database + QStringLiteral(".bak")));

    // A second backup into the same archive keeps the first as "copy.bak".
    messages.clear();
    frame->BackupTo(archive);
    EXPECT_TRUE(QFileInfo::exists(DataFile(QStringLiteral("copy.bak"))));
    EXPECT_TRUE(QFileInfo::exists(archive));
}

TEST_F(LoginBackupTest, OnlyALocalDatabaseFileCanBeSavedOrRestored)
{
    const QString notLocal = QStringLiteral("Операция сохранения/восстановления доступна только в локальном режиме.");
    // Besides an empty name and a remote one, a path with a localhost prefix is refused although
    // the file is on this machine, and so is a local path whose folder does not exist.
    for (const QString &server : {QString(), QStringLiteral("acct:base"), QStringLiteral("localhost:") + database,
                                  DataFile(QStringLiteral("missing/base.fdb"))}) {
        frame->SetServerName(server);
        try {
            frame->BackupTo(DataFile(QStringLiteral("a.zip")));
            ADD_FAILURE() << "backup of " << server.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), notLocal);
        }
        try {
            frame->RestoreFrom(DataFile(QStringLiteral("a.zip")));
            ADD_FAILURE() << "restore of " << server.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), notLocal);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("a.zip"))));
}

TEST_F(LoginBackupTest, BackupOfAMissingOrOpenFileFails)
{
    // Here the folder exists and only the file is missing, so the name passes as local and the
    // failure arrives as a message, not as an exception.
    frame->SetServerName(DataFile(QStringLiteral("none.fdb")));
    frame->BackupTo(DataFile(QStringLiteral("a.zip")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при сохранении. Файл базы данных ")
                                    + DataFile(QStringLiteral("none.fdb")) + QStringLiteral(" не найден")});

    messages.clear();
    frame->SetServerName(database);
    // The connection stays open until the end of the test, which keeps the file in use during the
    // backup.
    TDBConnection open;
    open.Open(account);
    frame->BackupTo(DataFile(QStringLiteral("a.zip")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при сохранении. Файл базы данных ") + database
                                    + QStringLiteral(" используется и не может быть сохранен")});
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("a.zip"))));
}

TEST_F(LoginBackupTest, RestoreOfAFileInUseMovesNothing)
{
    const QString archive = DataFile(QStringLiteral("copy.zip"));
    // The archive must be made before the connection is opened, since a backup refuses a file in
    // use as well.
    frame->BackupTo(archive);
    TDBConnection open;
    open.Open(account);
    try {
        frame->RestoreFrom(archive);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл базы данных ") + database
                                   + QStringLiteral(" используется и не может быть заменен"));
    }
    EXPECT_TRUE(QFileInfo::exists(database));
    // No .bak means that the check for use comes before the database is moved aside.
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral(".bak")));
}

TEST_F(LoginBackupTest, FailedRestoresPutThePreviousFileBack)
{
    const QByteArray before = ReadFile(database);
    struct Case
    {
        const char *name;
        QString itemFile;
        QByteArray content;
        QString message;
    };
    // The 10 KB and 1 KB items fall under the 50 KB limit. The 80 KB item passes it and fails only
    // because its content is no database; its expected text is empty, so just the common beginning
    // of the message is compared.
    const QList<Case> cases{
        {"too small", QStringLiteral("base.fdb"), QByteArray(10 * 1024, 'x'),
         QStringLiteral("Размер восстановленного файла меньше 50 kb.")},
        {"not a database", QStringLiteral("base.fdb"), QByteArray(80 * 1024, 'x'), QString()},
        {"other name, too small", QStringLiteral("other.gdb"), QByteArray(1024, 'x'),
         QStringLiteral("Размер восстановленного файла меньше 50 kb.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = DataFile(QStringLiteral("src/") + c.itemFile);
        QDir().mkpath(DataFile(QStringLiteral("src")));
        WriteFile(source, c.content);
        const QString archive = DataFile(QStringLiteral("bad.zip"));
        // The archive name is reused, so the old file is removed to leave only the current case's
        // item in it.
        QFile::remove(archive);
        ZipFileList(archive, {source}, QString());
        messages.clear();
        frame->RestoreFrom(archive);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Ошибка при восстановлении ") + c.message))
            << messages[0].toStdString();
        // A byte comparison shows that the previous file is back, not merely that some file of
        // that name exists.
        EXPECT_EQ(ReadFile(database), before);
        EXPECT_EQ(frame->ServerName(), database);
        // The third case unpacks under another name, and that file must not stay behind after the
        // failure.
        EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("other.gdb"))));
    }
}

TEST_F(LoginBackupTest, RestoreOfAnArchiveWithSeveralItemsTakesItsDatabase)
{
    Direct(QStringLiteral("create table kept (id integer)"));
    const QString copy = DataFile(QStringLiteral("src/saved.fdb"));
    QDir().mkpath(DataFile(QStringLiteral("src")));
    ASSERT_TRUE(QFile::copy(database, copy));
    WriteFile(DataFile(QStringLiteral("src/readme.txt")), "notes");
    const QString archive = DataFile(QStringLiteral("several.zip"));
    ZipFileList(archive, {DataFile(QStringLiteral("src/readme.txt")), copy}, QString());

    frame->RestoreFrom(archive);
    // The restored file takes the item's own name in the folder of the current database, so
    // base.fdb gives way to saved.fdb as the server.
    const QString restored = DataFile(QStringLiteral("saved.fdb"));
    ASSERT_EQ(messages, QStringList{QStringLiteral("База восстановлена ") + restored});
    EXPECT_EQ(frame->ServerName(), restored);
    EXPECT_FALSE(QFileInfo::exists(DataFile(QStringLiteral("readme.txt"))));
    // The table check connects through account, which would otherwise still open base.fdb, where
    // KEPT exists too, and prove nothing.
    account.database = restored;
    EXPECT_TRUE(HasTable(QStringLiteral("KEPT")));

    // Two databases in one archive: which to take is not guessed.
    const QString two = DataFile(QStringLiteral("two.zip"));
    // At 60 KB the second item is above the size limit, so only the number of database items can
    // be the reason for the refusal.
    WriteFile(DataFile(QStringLiteral("src/other.gdb")), QByteArray(60 * 1024, 'x'));
    ZipFileList(two, {copy, DataFile(QStringLiteral("src/other.gdb"))}, QString());
    messages.clear();
    frame->RestoreFrom(two);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при восстановлении В архиве нет одного файла базы данных: ")
                                    + two});
    EXPECT_TRUE(QFileInfo::exists(restored));
}

// An archive whose database item is named to lead out of the database folder
// touches no file at all: neither the one it names nor the database.
TEST_F(LoginBackupTest, RestoreRefusesItemNamesLeadingOutOfTheFolder)
{
    // This folder lies beside the database folder, and the link makes it reachable under a name
    // that looks local.
    const QString outside = DataFile(QStringLiteral("../outside"));
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, DataFile(QStringLiteral("link"))));
    const QByteArray before = ReadFile(database);
    // The item is large enough to pass the size limit, so the name alone must cause the refusal.
    const QByteArray page(80 * 1024, 'x');
    // The names cover parent steps, also hidden behind a subfolder (sub/../../victim.fdb comes
    // down to ../victim.fdb), backslashes, a link, an absolute path and a drive letter.
    const QStringList names{QStringLiteral("../victim.fdb"), QStringLiteral("sub/../../victim.fdb"),
                            QStringLiteral("..\\victim.fdb"), QStringLiteral("link/victim.fdb"),
                            DataFile(QStringLiteral("../victim.fdb")), QStringLiteral("C:/victim.fdb")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The names can lead to two places, the parent folder and the link's target. Each gets a
        // .bak too, because a restore that moved the file there aside would overwrite that copy.
        for (const QString &victim : {DataFile(QStringLiteral("../victim.fdb")), outside + QStringLiteral("/victim.fdb")}) {
            WriteFile(victim, "victim");
            WriteFile(victim + QStringLiteral(".bak"), "victim's copy");
        }
        const QString archive = DataFile(QStringLiteral("hostile.zip"));
        QFile::remove(archive);
        {
            // The archive is written through QuaZip directly, so that the item can bear exactly
            // the name under test. The block ends before the restore, so the archive is closed by
            // then.
            QuaZip zip(archive);
            ASSERT_TRUE(zip.open(QuaZip::mdCreate));
            QuaZipFile item(&zip);
            ASSERT_TRUE(item.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            item.write(page);
            item.close();
            zip.close();
        }
        messages.clear();
        frame->RestoreFrom(archive);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], QStringLiteral("Ошибка при восстановлении Файл архива ведёт за пределы папки базы данных: ")
                                   + name);
        for (const QString &victim : {DataFile(QStringLiteral("../victim.fdb")), outside + QStringLiteral("/victim.fdb")}) {
            EXPECT_EQ(ReadFile(victim), "victim");
            EXPECT_EQ(ReadFile(victim + QStringLiteral(".bak")), "victim's copy");
        }
        EXPECT_EQ(ReadFile(database), before);
        // The name is checked before the database is moved aside. A check made later could still
        // put the contents back, but this order leaves no .bak at all.
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral(".bak"))) << "the database was not moved either";
        EXPECT_EQ(frame->ServerName(), database);
    }
}
