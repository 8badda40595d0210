// The local exchange database on the embedded engine: made from its template,
// backed up into archives and restored from them without ever losing the
// current file to a bad archive.
#include "fw_dm.h"
#include "fw_exchange_db.h"
#include "fw_services.h"
#include "tst_db_fixture.h"
#include "zip/fw_zip.h"

namespace {

// The exchange session as the shell sets it up: an attachment to the file.
class TExchangeTestSession : public TDMSession
{
    Q_GADGET
    FW_META

public:
    // If Open throws, the base Connect is never reached, so the session does not go on to connect
    // without an attachment.
    void Connect() override
    {
        connection.Open(ExchangeConnectParams());
        TDMSession::Connect();
    }
    // The mirror of Connect: the attachment is closed first, then the base class ends its part of
    // the session.
    void Disconnect() override
    {
        connection.Close();
        TDMSession::Disconnect();
    }
    // Public, because MarkDatabase runs its transactions directly on this attachment.
    TDBConnection connection;

protected:
    // The protected constructor and the friend declaration leave creation to TFWObject::Create;
    // such an object is ended with Free(), not with delete.
    TExchangeTestSession() = default;
    friend class TFWObject;
};

// Serves as MainSession and carries the user name. The tests expect that name, anna, in the
// exchange session and at the start of generated archive names.
class TUserHolder : public TDMSession
{
    Q_GADGET
    FW_META

protected:
    TUserHolder() = default;
    friend class TFWObject;
};

// A file that cannot be opened reads as empty bytes, so a missing file and an empty one look the
// same to a comparison.
QByteArray ReadAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExchangeDatabase : public DBTest
{
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(program);
        user = TFWObject::Create<TUserHolder>(nullptr);
        user->UserName = QStringLiteral("anna");
        // The exchange session is given no name of its own here, yet the first test expects anna
        // in it after the restore, so MainSession has to be set before a test body runs.
        MainSession = user;
        session = TFWObject::Create<TExchangeTestSession>(nullptr);
        // The DB folder is not made here; the first restore has to put expimp.gdb into it.
        SetExchangeDatabase(session, dir.filePath(QStringLiteral("DB")));
        SetExchangeProgramFolder(program);
        // Restoring an empty database depends on this file: the test that deletes it expects the
        // restore to raise.
        CreateExchangeTemplate(QDir(program).filePath(QStringLiteral("empty_db.zip")));
        // The handler captures the fixture, so TearDown has to take it out before the fixture
        // goes.
        SetShowMsgHandler([this](const QString &text) { messages << text; });
    }
    void TearDown() override
    {
        SetShowMsgHandler(nullptr);
        // Dialog handlers installed by a test capture its locals by reference, and those are
        // already gone when TearDown runs.
        SetExchangeDialogs(nullptr, nullptr);
        session->Free();
        // The exchange code is made to drop its session pointer, which no longer points to a live
        // object after Free(). MainSession is likewise cleared before the user is freed.
        SetExchangeDatabase(nullptr, QString());
        SetExchangeProgramFolder(QString());
        MainSession = nullptr;
        user->Free();
        DBTest::TearDown();
    }
    // A row that tells this database from a fresh one.
    void MarkDatabase()
    {
        // The table is committed in a transaction of its own, because Firebird lets statements use
        // a new table only after the creating transaction commits.
        TDBTransaction transaction(session->connection);
        run(transaction, QStringLiteral("create table mark (id integer)"));
        transaction.Commit();
        TDBTransaction insert(session->connection);
        run(insert, QStringLiteral("insert into mark values (7)"));
        insert.Commit();
    }
    // Works whether the session is connected or not, since it opens its own attachment. It looks
    // the table up in the system catalogue, where a query on the table itself would fail in a
    // fresh database. Firebird stores unquoted names in upper case, hence MARK for the table
    // created as mark.
    bool HasMark()
    {
        TDBConnection check;
        check.Open(ExchangeConnectParams());
        TDBTransaction transaction(check);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'MARK'"));
        query.Open();
        return query.AsInteger(0) == 1;
    }
    // Builds an archive holding one file named entry with the given bytes. The bytes need not be a
    // database, which is how the bad archives are made.
    QString Zip(const QString &name, const QString &entry, const QByteArray &bytes)
    {
        QTemporaryDir source;
        QFile file(QDir(source.path()).filePath(entry));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out the buffered bytes before the file is packed.
        file.close();
        const QString archive = dir.filePath(name);
        ZipFiles(archive, source.path(), entry, QString(), false);
        return archive;
    }

    QTemporaryDir dir;
    QString program;
    TUserHolder *user = nullptr;
    TExchangeTestSession *session = nullptr;
    QStringList messages;
};

} // namespace

TEST_F(ExchangeDatabase, RestoreEmptyMakesTheFileFromTheTemplateAndConnects)
{
    RestoreEmptyExchangeDatabase();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("DB/expimp.gdb"))));
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->UserName, QStringLiteral("anna"));
    // The mark makes the second restore provable: without it, a call that left the old file in
    // place would look the same.
    MarkDatabase();

    // Again: the connected file is replaced by an empty one.
    RestoreEmptyExchangeDatabase();
    EXPECT_TRUE(session->Connected());
    EXPECT_FALSE(HasMark());
}

TEST_F(ExchangeDatabase, AMissingTemplateRaisesAndKeepsTheFile)
{
    RestoreEmptyExchangeDatabase();
    MarkDatabase();
    // Removed only now, since the first restore needs the template.
    QFile::remove(QDir(program).filePath(QStringLiteral("empty_db.zip")));
    try {
        RestoreEmptyExchangeDatabase();
        // FAIL() records the failure and returns from the test, so the catch below does not take
        // it for the expected exception.
        FAIL() << "restored without a template";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка при восстановлении пустой базы"));
    }
    EXPECT_TRUE(HasMark());
}

TEST_F(ExchangeDatabase, BackupPacksTheFileIntoTheFolderAndRestoreBringsItBack)
{
    RestoreEmptyExchangeDatabase();
    MarkDatabase();
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString archive = BackupExchangeDatabase(out, true, QString());
    // Inside the folder, though it was given without a final separator.
    EXPECT_TRUE(archive.startsWith(out + QLatin1Char('/') + QStringLiteral("anna_")));
    EXPECT_TRUE(archive.endsWith(QStringLiteral(".zip")));
    EXPECT_TRUE(QFile::exists(archive));
    // A finished backup ends the session and takes the database file away. The mark found after
    // the restore can therefore come only from the archive.
    EXPECT_FALSE(session->Connected());
    EXPECT_FALSE(QFile::exists(ExchangeDatabaseFile()));

    EXPECT_TRUE(RestoreExchangeDatabase(archive));
    EXPECT_TRUE(HasMark());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ExchangeDatabase, AnExistingNamedArchiveIsReplacedOnlyWhenTheUserAgrees)
{
    const QString out = dir.filePath(QStringLiteral("out/"));
    QDir().mkpath(out);
    const QString named = out + QStringLiteral("office.zip");
    QFile old(named);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old archive");
    old.close();
    QStringList asked;
    // Captured by reference, so changing it later changes the answer without installing the dialog
    // again.
    bool agree = false;
    SetExchangeDialogs(
        [&](const QString &text) {
            asked << text;
            return agree;
        },
        nullptr);

    RestoreEmptyExchangeDatabase();
    const QString first = BackupExchangeDatabase(out, true, QStringLiteral("office"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Файл ") + named + QStringLiteral(" существует. Перетереть?")});
    // A refusal leaves the old archive as it was, and the result is not the named path.
    EXPECT_NE(first, named);
    EXPECT_EQ(ReadAll(named), QByteArray("old archive"));

    agree = true;
    RestoreEmptyExchangeDatabase();
    EXPECT_EQ(BackupExchangeDatabase(out, true, QStringLiteral("office")), named);
    // The old content was plain text, so a successful restore shows that a real archive took its
    // place.
    EXPECT_TRUE(RestoreExchangeDatabase(named));
}

TEST_F(ExchangeDatabase, TheSaveDialogChoosesTheArchiveAndTheOutcomeIsShown)
{
    QString chosen;
    SetExchangeDialogs(nullptr, [&](const QString &folder, const QString &defaultName) {
        EXPECT_EQ(folder, dir.path());
        EXPECT_TRUE(defaultName.startsWith(QStringLiteral("anna_")));
        return chosen;
    });
    RestoreEmptyExchangeDatabase();
    // With false as the second argument the save dialog picks the path; chosen is still empty
    // here, which counts as a cancel.
    EXPECT_EQ(BackupExchangeDatabase(dir.path(), false, QString()), QString()); // cancelled
    // Unlike a finished backup, a cancelled one leaves the database file in place.
    EXPECT_TRUE(QFile::exists(ExchangeDatabaseFile()));

    chosen = dir.filePath(QStringLiteral("saved.zip"));
    EXPECT_EQ(BackupExchangeDatabase(dir.path(), false, QString()), chosen);
    EXPECT_EQ(messages, QStringList{QStringLiteral("База сохранена в файл ") + chosen});

    // Nothing left to save: the failure is shown, not raised.
    messages.clear();
    EXPECT_EQ(BackupExchangeDatabase(dir.path(), false, QString()), QString());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Ошибка при сохранении базы в ") + chosen});
}

TEST_F(ExchangeDatabase, ABadArchiveNeverCostsTheCurrentFile)
{
    RestoreEmptyExchangeDatabase();
    MarkDatabase();
    // With the session detached, the file can be read as a fixed reference for the comparisons
    // below.
    session->Disconnect();
    const QByteArray before = ReadAll(ExchangeDatabaseFile());
    // Four ways to be bad: no file at all, an archive without expimp.gdb, an expimp.gdb that is
    // not a database, and a file that is no archive despite its first bytes.
    const QString bad[] = {
        dir.filePath(QStringLiteral("missing.zip")),
        Zip(QStringLiteral("other.zip"), QStringLiteral("readme.txt"), "no database here"),
        Zip(QStringLiteral("fake.zip"), QStringLiteral("expimp.gdb"), "not a database at all"),
        dir.filePath(QStringLiteral("garbage.zip")),
    };
    QFile garbage(bad[3]);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip entry, so a look at the first four bytes alone would
    // accept it.
    garbage.write("PK\x03\x04 this is no archive");
    garbage.close();
    for (const QString &archive : bad) {
        // Cleared for each archive, so the comparison below demands exactly one message per
        // failure.
        messages.clear();
        EXPECT_FALSE(RestoreExchangeDatabase(archive)) << archive.toStdString();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Не могу разархивировать ") + archive
                                        + QStringLiteral(" в каталог ") + ExchangeFolder()});
        EXPECT_EQ(ReadAll(ExchangeDatabaseFile()), before) << archive.toStdString();
    }
    // Trying to open a missing archive must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.zip"))));
    // Comes after the byte comparisons because HasMark attaches to the file, and an attachment can
    // change its header.
    EXPECT_TRUE(HasMark());
    // No temporary folders are left behind.
    EXPECT_EQ(QDir(ExchangeFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("expimp.gdb")});
}

// A peer's archive whose database has an ON CONNECT trigger that never ends:
// the restore checks the file without running the trigger.
TEST_F(ExchangeDatabase, RestoreChecksAPeerFileWithoutRunningItsTriggers)
{
    QTemporaryDir peer;
    const QString peerFile = QDir(peer.path()).filePath(QStringLiteral("peer.gdb"));
    CreateLoopingConnectDatabase(params, peerFile);
    const QString archive = Zip(QStringLiteral("peer.zip"), QStringLiteral("expimp.gdb"), ReadAll(peerFile));
    // If the check ran the trigger, this call would not return, so a regression shows as a hang
    // and not as a failed expectation.
    EXPECT_TRUE(RestoreExchangeDatabase(archive));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // The peer's file is in place (the check's attachment touched its header).
    EXPECT_EQ(QFileInfo(ExchangeDatabaseFile()).size(), QFileInfo(peerFile).size());
}

#include "tst_exchange_db.moc"
