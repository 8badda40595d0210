// The database structure update: the download check against a loopback
// update server with a signed information file and script digests, the
// script containers of "UPDATE" through the embedded statement runner and
// the command-line tool, and the version rules of both.

#include "constants_fixture.h"
#include "embedded_db.h"
#include "scripted_dialogs.h"

#include "db/db_monitor.h"
#include "fw_services.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update.h"
#include "db_update/shell_db_update_diff.h"
#include "db_update/shell_db_update_form.h"
#include "db_update/shell_package_update.h"
#include "db_update/shell_program_install.h"
#include "zip/fw_zip.h"
#include "users_forms_fixture.h"
#include "list_form_columns.h"
#include "form_console.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "rs_reg_data.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTabBar>
#include <QLabel>
#include <QPushButton>
#include <QCheckBox>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

// A loopback update server: files by path, everything else 404.
class TFakeUpdateServer : public QObject
{
public:
    // Port 0 lets the system pick a free port, so test programs can run side by side; Base reads
    // the chosen number back. The answers are given from the event loop, so the code under test
    // has to run one while it waits.
    TFakeUpdateServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    // The address ends in "/db/", so a file name appended to it, such as "upgrade_ib.inf", is
    // requested as "/db/upgrade_ib.inf". That full path is the key used in files.
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1/db/").arg(m_server.serverPort()); }

    QHash<QByteArray, QByteArray> files;
    // Paths in the order asked for, also those answered with 404, so a test can prove that a
    // script was not even requested.
    QList<QByteArray> requested;

private:
    void Read(QTcpSocket *socket)
    {
        // A request may arrive in pieces. They are collected by socket until the blank line that
        // ends the headers; a body after it is not looked at.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // From "GET /db/upgrade_ib.inf HTTP/1.1" the second word is taken. A line without spaces
        // gives an empty path, which ends as a 404 unless files has an empty key.
        const QByteArray path = buffer.left(buffer.indexOf("\r\n")).split(' ').value(1);
        // Ends the life of the buffer reference taken above, so the path has to be copied out
        // before this step.
        m_buffers.remove(socket);
        requested << path;
        const bool found = files.contains(path);
        const QByteArray body = found ? files.value(path) : QByteArray("not found");
        socket->write((found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n")) +
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Qt closes the connection after the bytes already written have gone out, so the body is
        // not cut off. The close then triggers the deleteLater set up when the socket was
        // accepted.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// An EC key of the update publisher made for the test.
class TPublisherKey
{
public:
    // Each object generates a key pair of its own, so a second TPublisherKey in a test plays a
    // publisher whose signatures must not pass.
    TPublisherKey() : m_key(EVP_EC_gen("P-256"), EVP_PKEY_free) {}

    QByteArray PublicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char *data = nullptr;
        // Gives a pointer into the BIO's own memory, not a copy. The QByteArray built from it
        // copies the bytes before the BIO is released on return.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, int(size));
    }

    QByteArray Sign(const QByteArray &bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
        size_t size = 0;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        // With no output buffer this call only reports the largest size a signature may have. The
        // second call writes it and sets size to the real length, which for an EC key can be a
        // little shorter, hence the resize at the end.
        EVP_DigestSign(context.get(), nullptr, &size, data, size_t(bytes.size()));
        QByteArray signature(qsizetype(size), '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, data,
                       size_t(bytes.size()));
        signature.resize(qsizetype(size));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

class DbUpdateTest : public ConstantsDBTest
{
protected:
    // Only the users and constants parts are named for the database. The difference tests count on
    // that: a table such as TREE has to be missing.
    DbUpdateTest() : ConstantsDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants")}) {}

    void SetUp() override
    {
        ConstantsDBTest::SetUp();
        SetUserDialogs(&dialogs);
        SetShowMsgHandler([this](const QString &text) { messages << text; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            trays << title + "|" + text + "|" + QString::number(kind);
        });
        savedVersion = GetProgramVersion();
        SetProgramVersion(QStringLiteral("3.2.1.2"));
        // The scripts of the tests leave their traces in this table: which rows it holds tells
        // which scripts ran, in what order and whether they were rolled back.
        Direct("create table upd_log (id integer, txt varchar(50))");
        LogIn();
    }

    void TearDown() override
    {
        // The monitor and the handlers capture this fixture or locals of a test by reference, so
        // they are taken off before the base class tears down and before those objects go.
        SQLMonitorProc = nullptr;
        SetProgramVersion(savedVersion);
        SetTrayHintHandler(nullptr);
        SetShowMsgHandler(nullptr);
        SetUserDialogs(nullptr);
        ConstantsDBTest::TearDown();
    }

    void LogIn()
    {
        // Without emptying the cache the constants could come from objects read earlier and not
        // from the rows a test has just written with plain SQL.
        ObjectCacheClear();
        LoadSessionConstants(session);
    }

    void StoreVersion(const QString &version, const QString &build)
    {
        // Adds rows and does not replace earlier ones, so a test calls it once or empties the
        // constants table first.
        Stored("OLD_VER_NUM", version);
        Stored("OLD_VER_BUILD", build);
        LogIn();
    }

    // Until this is called no publisher key is configured, and the "no key configured" case
    // depends on that. A failed write is recorded as a failure but leaves only this function.
    void InstallKey(const TPublisherKey &key) { ASSERT_TRUE(WriteTestFile(UpdatePublicKeyFile(), key.PublicPem())); }

    // The information file, signed, with the scripts by version and their digests.
    void Publish(const TPublisherKey &signer, const QString &version, const QMap<int, QByteArray> &scripts,
                 const QMap<int, QByteArray> &wrongDigests = {})
    {
        QByteArray info = "#version=" + version.toLatin1() + "\r\n";
        // For script 3212 this stores "/db/scripts/3212.sql" and adds the lines
        // "#url3212=scripts/3212.sql" and "#sha2563212=" with the digest. Paths in the information
        // file are relative to the base address.
        for (auto it = scripts.cbegin(); it != scripts.cend(); ++it) {
            const QByteArray path = "scripts/" + QByteArray::number(it.key()) + ".sql";
            server.files.insert("/db/" + path, it.value());
            info += "#url" + QByteArray::number(it.key()) + "=" + path + "\r\n";
            // An entry in wrongDigests supplies other bytes to take the digest of, so the file
            // announces a digest its script does not have; without an entry the script's own bytes
            // count.
            info += "#sha256" + QByteArray::number(it.key()) + "=" +
                    Sha256Hex(wrongDigests.value(it.key(), it.value())) + "\r\n";
        }
        server.files.insert("/db/upgrade_ib.inf", info);
        // Signed last, over the finished bytes. A test that changes the information file
        // afterwards therefore leaves a signature that no longer fits.
        server.files.insert("/db/upgrade_ib.inf.sig", signer.Sign(info));
    }

    // Hides the Rows of ConstantsDBTest, which counts constants by code. Here the argument is a
    // table name.
    int Rows(const QString &table) { return Scalar("select count(*) from " + table).toInt(); }
    bool TableExists(const QString &table)
    {
        // Firebird keeps unquoted names in upper case in its system tables, so the name is raised
        // before it is compared.
        return Scalar("select count(*) from rdb$relations where rdb$relation_name = '" + table.toUpper() + "'")
                   .toInt() > 0;
    }

    ScriptedDialogs dialogs;
    QStringList messages;
    QStringList trays;
    QString savedVersion;
    TFakeUpdateServer server;
    TPublisherKey key;
};

} // namespace

TEST(DbUpdateRules, VersionNumbersAndTheInformationFile)
{
    EXPECT_EQ(DbVersionNumber("3.2.1.1"), 3211);
    EXPECT_EQ(DbVersionNumber(""), 0);
    EXPECT_EQ(DbVersionNumber("3.x"), 0);
    const TUpdateInfoFile info("#VERSION=3.2.1.2\r\n#url3210=a.sql\n#url3211=\n#url3212=c.sql\n#url999=old.sql\n"
                               "#url03212=padded.sql\nnoise\n");
    EXPECT_EQ(info.Version(), "3.2.1.2") << "names compare without case";
    // The lower bound is left out and the upper one included. From 3209 to 3212 that gives 3210
    // and 3212, since 3211 has no value, and the zero-padded 03212 does not add a second 3212.
    // From 3212 to 4000 nothing is left.
    EXPECT_EQ(info.ScriptVersions(3209, 3212), (QList<qint64>{3210, 3212})) << "empty values are skipped";
    // The result is ordered by number and not by place in the file: 999 is written after 3212 but
    // comes first.
    EXPECT_EQ(info.ScriptVersions(0, 3212), (QList<qint64>{999, 3210, 3212}));
    EXPECT_EQ(info.ScriptVersions(3212, 4000), QList<qint64>());
    EXPECT_TRUE(TUpdateInfoFile("").Version().isEmpty());
}

TEST(DbUpdateRules, SignatureNeedsTheKeyAndTheExactBytes)
{
    TPublisherKey publisher, stranger;
    const QByteArray data = "#version=1.0\r\n";
    // CheckUpdateSignature answers with the reason for refusing, so an empty text means the
    // signature holds. Every other call in this test has to give a reason, down to a single added
    // space.
    EXPECT_TRUE(CheckUpdateSignature(data, publisher.Sign(data), publisher.PublicPem()).isEmpty());
    EXPECT_FALSE(CheckUpdateSignature(data + " ", publisher.Sign(data), publisher.PublicPem()).isEmpty());
    EXPECT_FALSE(CheckUpdateSignature(data, stranger.Sign(data), publisher.PublicPem()).isEmpty());
    EXPECT_FALSE(CheckUpdateSignature(data, publisher.Sign(data), QByteArray()).isEmpty()) << "no key configured";
    EXPECT_FALSE(CheckUpdateSignature(data, QByteArray(), publisher.PublicPem()).isEmpty());
    EXPECT_FALSE(CheckUpdateSignature(data, publisher.Sign(data), "not a key").isEmpty());
}

TEST_F(DbUpdateTest, OneVersionBehindIsBroughtUpWithQuestionNoticeAndStoredVersion)
{
    // The database stands at 3211, server and program at 3212. Script 3211 is published too but is
    // not above the database's version, so only 3212 may be fetched and run.
    StoreVersion("3.2.1.1", "3211");
    InstallKey(key);
    Publish(key, "3.2.1.2",
            {{3211, "insert into upd_log values (1, 'old');\n"},
             {3212, "insert into upd_log values (2, 'a');\ncreate table upd_new (id integer);\n"}});
    QStringList monitored;
    // The monitor is told the text of the statements as they run, which proves that the update
    // goes through the session's own statement runner.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *, TFWObject *) {
        monitored << text;
    };
    dialogs.answers = {mrYes};

    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::Updated);
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions.first(),
              "Информация: Для версии 3.2.1.2 изменилась структура базы данных. Желаете обновить?");
    EXPECT_EQ(Scalar("select txt from upd_log").toString(), "a") << "only the scripts above the database's version";
    EXPECT_EQ(Rows("upd_log"), 1);
    EXPECT_TRUE(TableExists("upd_new"));
    // The script is split into statements before it runs: the text seen here has lost its
    // semicolon and its neighbour.
    EXPECT_TRUE(monitored.contains("insert into upd_log values (2, 'a')"));
    EXPECT_EQ(trays, QStringList{"Внимание!|Идет обновление структуры базы данных. Подождите.|2"});
    EXPECT_EQ(messages, QStringList{"База успешно обновлена до версии 3.2.1.2 Сборка 3212"});
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.2") << "the version alone, not joined with the build";
    EXPECT_EQ(StoredValue("OLD_VER_BUILD").toString(), "3212");
    EXPECT_FALSE(server.requested.contains("/db/scripts/3211.sql"));

    // Now level with the program: no question the next time.
    LogIn();
    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::UpToDate);
    EXPECT_EQ(dialogs.questions.size(), 1);
}

TEST_F(DbUpdateTest, QuestionOnlyWhenBelowBothServerAndProgram)
{
    InstallKey(key);
    Publish(key, "3.2.1.2", {{3212, "insert into upd_log values (1, 'x');\n"}});
    struct TCase
    {
        const char *database;
        const char *program;
        TDbUpdateOutcome expected;
    };
    const TCase cases[] = {
        {"3.2.1.2", "3.2.1.3", TDbUpdateOutcome::UpToDate},   // level with the server
        {"3.2.1.1", "3.2.1.1", TDbUpdateOutcome::UpToDate},   // level with the program
        {"3.2.1.10", "3.2.1.11", TDbUpdateOutcome::UpToDate}, // "10" is above "2" number by number
        {"3.2.1.1", "3.2.1.2", TDbUpdateOutcome::Declined},
    };
    int id = 0;
    // The constants are emptied for each case because Stored only adds rows; a version left from
    // the case before would otherwise still be there to read.
    for (const TCase &c : cases) {
        Direct("delete from constants");
        Stored("OLD_VER_NUM", c.database);
        LogIn();
        SetProgramVersion(c.program);
        dialogs.questions.clear();
        dialogs.answers = {mrNo};
        EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), c.expected) << c.database << " " << ++id;
        // The number of questions separates the two results: a declined update asked once, while
        // an up-to-date database must not trouble the user at all.
        EXPECT_EQ(dialogs.questions.size(), c.expected == TDbUpdateOutcome::Declined ? 1 : 0) << c.database;
    }
    EXPECT_EQ(Rows("upd_log"), 0);
}

TEST_F(DbUpdateTest, MissingVersionEmptyAnswerUnreachableServerOrOtherKindRunNothing)
{
    InstallKey(key);
    EXPECT_EQ(CheckDbStructureUpdate(session, QString()), TDbUpdateOutcome::NotRun) << "no base address";
    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::NotRun) << "404";
    server.files.insert("/db/upgrade_ib.inf", "");
    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::NotRun) << "empty answer";
    server.files.insert("/db/upgrade_ib.inf", "#url3212=x.sql\r\n");
    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::NotRun) << "no #version";
    // Listening for a moment yields a port number that is free; closing the server again leaves an
    // address where connections are refused.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(CheckDbStructureUpdate(session, QStringLiteral("http://127.0.0.1:%1/").arg(port)),
              TDbUpdateOutcome::NotRun);

    TDMSession *oracle = TSDOraObjectFactory::Instance()->CreateSession();
    // The information file depends on the kind of the session's database. A kind without such a
    // file gets an empty name.
    EXPECT_EQ(UpdateInfoFileName(oracle), "upgrade_ora.inf");
    EXPECT_EQ(UpdateInfoFileName(session), "upgrade_ib.inf");
    EXPECT_EQ(UpdateInfoFileName(TSDMSObjectFactory::Instance()->CreateSession()), "");
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(StoredValue("OLD_VER_NUM").isNull());
}

TEST_F(DbUpdateTest, UnsignedOrAlteredDownloadsRunNothing)
{
    StoreVersion("3.2.1.0", "3210");
    const QMap<int, QByteArray> scripts = {{3211, "insert into upd_log values (1, 'a');\n"},
                                           {3212, "insert into upd_log values (2, 'b');\n"}};
    TPublisherKey stranger;
    struct TCase
    {
        const char *name;
        std::function<void()> prepare;
    };
    // The order of the cases matters. The first runs before a key is installed; the second
    // installs it, and it stays for those after it. Each case publishes afresh, which brings back
    // the files the one before removed or changed.
    const TCase cases[] = {
        {"no key configured", [&] { Publish(key, "3.2.1.2", scripts); }},
        {"signed by another key",
         [&] {
             InstallKey(key);
             Publish(stranger, "3.2.1.2", scripts);
         }},
        {"information file changed after signing",
         [&] {
             Publish(key, "3.2.1.2", scripts);
             server.files["/db/upgrade_ib.inf"] += "#url3213=evil.sql\r\n";
         }},
        {"no signature",
         [&] {
             Publish(key, "3.2.1.2", scripts);
             server.files.remove("/db/upgrade_ib.inf.sig");
         }},
        {"second script does not match its digest",
         [&] {
             // Script 3211 matches its digest and only 3212 does not. The table must still stay
             // empty, so 3211 may not run while later files are unchecked.
             Publish(key, "3.2.1.2", scripts, {{3212, "insert into upd_log values (9, 'z');\n"}});
         }},
        {"a script is missing",
         [&] {
             Publish(key, "3.2.1.2", scripts);
             server.files.remove("/db/scripts/3212.sql");
         }},
    };
    for (const TCase &c : cases) {
        c.prepare();
        messages.clear();
        dialogs.answers = {mrYes};
        EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::Refused) << c.name;
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages.first().startsWith("Обновление структуры базы данных не выполнено: ")) << c.name;
        EXPECT_EQ(Rows("upd_log"), 0) << c.name << ": nothing runs before every check held";
        EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.0") << c.name;
    }
    // The "update is running" notice belongs to the start of the scripts, so a refused download
    // must not show it.
    EXPECT_TRUE(trays.isEmpty());
}

TEST_F(DbUpdateTest, FailingStatementRollsItsScriptBackAndStopsTheRun)
{
    StoreVersion("3.2.1.0", "3210");
    InstallKey(key);
    // Script 3211 succeeds and its row stays. In 3212 the second statement fails, which takes back
    // its first one too, and 3213 is not started, so list(txt) gives "kept" alone.
    Publish(key, "3.2.1.3",
            {{3211, "insert into upd_log values (1, 'kept');\n"},
             {3212, "insert into upd_log values (2, 'lost');\ninsert into no_such_table values (1);\n"},
             {3213, "insert into upd_log values (3, 'never');\n"}});
    SetProgramVersion(QStringLiteral("3.2.1.3"));
    dialogs.answers = {mrYes};

    EXPECT_EQ(CheckDbStructureUpdate(session, server.Base()), TDbUpdateOutcome::Failed);
    EXPECT_EQ(messages, QStringList{"Внимание! Произошла ошибка при обновлении структуры базы данных."});
    EXPECT_EQ(Scalar("select list(txt) from upd_log").toString(), "kept")
        << "the failed script rolled back, the later one not run";
    // The stored version moves only after a complete run. It stays at 3210 here although the
    // changes of 3211 are already in the database.
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.0");
    EXPECT_EQ(StoredValue("OLD_VER_BUILD").toString(), "3210");
}

// ---------------------------------------------------------------------------
// Script containers

namespace {

class DbContainersTest : public DbUpdateTest
{
protected:
    void SetUp() override
    {
        DbUpdateTest::SetUp();
        // RunDbUpdateScripts takes two sessions: the first decides by its kind whether containers
        // run at all, as the Oracle case shows. The update folder is made here so that the tests
        // can put containers into it.
        second = OpenSession(QStringLiteral("ADMINISTRATOR"));
        QDir().mkpath(DbUpdateFolder());
    }

    // Packs name and text pairs into one container. The file name carries the number by which
    // containers are chosen and ordered; the entry name decides whether its text is run as a
    // script.
    void Container(const QString &fileName, const QList<QPair<QString, QString>> &entries)
    {
        ASSERT_TRUE(WriteTestFile(DbUpdateFolder() + fileName, TKorvelBin::Pack(entries)));
    }

    // A log that does not exist reads as an empty text, so a test comparing its content fails with
    // a plain difference.
    QString Log() const
    {
        QFile file(DbUpdateFolder() + "log.txt");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TSDSession *second = nullptr;
};

// Records how the tool was started: its arguments one a line and the
// account of its environment; prints the script it was given.
const char FakeTool[] = "#!/bin/sh\n"
                        "dir=$(dirname \"$0\")\n"
                        "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$dir/tool_args.txt\"\n"
                        "printf '%s|%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" >> \"$dir/tool_env.txt\"\n"
                        "echo \"ran $3\"\n";

} // namespace

TEST_F(DbContainersTest, OnlyContainersAboveTheOldAndUpToTheNewNumberRunInAscendingOrder)
{
    StoreVersion("1.0", "10");
    // O = 1010, N = 32123212; by name "10000000.bin" would come before "2000.bin".
    Container("1010.bin", {{"SQL\\a.sql", "insert into upd_log values (0, 'equal to old');\n"}});
    Container("32123212.bin", {{"SQL\\d.SQL", "update upd_log set txt = txt || '+d';\n"}});
    Container("10000000.bin", {{"SQL\\c.sql", "update upd_log set txt = txt || '+c';\n"}});
    // Only entries whose name ends in .sql run, in either case: readme.txt is passed over here,
    // while d.SQL in another container is taken.
    Container("2000.bin", {{"SQL\\b.sql", "insert into upd_log values (1, 'b');\n"},
                           {"readme.txt", "insert into upd_log values (8, 'not a script');\n"}});
    Container("32123213.bin", {{"SQL\\e.sql", "insert into upd_log values (2, 'above new');\n"}});
    Container("next.bin", {{"SQL\\f.sql", "insert into upd_log values (3, 'not a number');\n"}});

    EXPECT_TRUE(RunDbUpdateScripts(second, session, QString()));
    // The text proves the order. 2000.bin inserts "b", and the other two append to it. Run by
    // name, 10000000.bin would find no row to update and the result would be "b+d".
    EXPECT_EQ(Scalar("select list(txt) from upd_log").toString(), "b+c+d") << "ascending numbers, not names";
    const QString done = "Обновления БД|Скрипты обновлений для версии 3.2.1.2 сборка 3212 файл %1 успешно запущены|1";
    EXPECT_EQ(trays, (QStringList{done.arg("2000.bin"), done.arg("10000000.bin"), done.arg("32123212.bin")}));
    // The script is handed over through this working file, which must be gone after the run.
    EXPECT_FALSE(QFile::exists(DbUpdateFolder() + "update.sql"));
    EXPECT_TRUE(Log().contains("update upd_log set txt = txt || '+d'"));
    EXPECT_FALSE(Log().contains("masterkey"));
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.2");
    EXPECT_EQ(StoredValue("OLD_VER_BUILD").toString(), "3212");

    // Level with the program and no file: nothing at all.
    LogIn();
    trays.clear();
    // False means that nothing was run, not that something failed: old and new numbers are equal
    // and no file was chosen.
    EXPECT_FALSE(RunDbUpdateScripts(second, session, QString()));
    EXPECT_TRUE(trays.isEmpty());
}

TEST_F(DbContainersTest, LogTellsTheVersionsAndAFailingContainerKeepsThem)
{
    StoreVersion("3.2.1.1", "3211");
    Container("32120001.bin", {{"SQL\\ok.sql", "insert into upd_log values (1, 'ok');\n"}});
    Container("32120002.bin", {{"SQL\\bad.sql", "insert into upd_log values (2, 'lost');\ninsert into nothing values "
                                                "(1);\n"}});
    Container("32120003.bin", {{"SQL\\later.sql", "insert into upd_log values (3, 'never');\n"}});

    EXPECT_FALSE(RunDbUpdateScripts(second, session, QString()));
    // The old number is 32113211, so all three containers are due. The first stays applied, the
    // second is rolled back and ends the run, and the third is not reached.
    EXPECT_EQ(Scalar("select list(txt) from upd_log").toString(), "ok");
    ASSERT_EQ(trays.size(), 2);
    EXPECT_TRUE(trays.last().startsWith("Обновления БД|Ошибка запуска скриптов обновлений для версии 3.2.1.2 сборка "
                                        "3212 файл 32120002.bin \r\n"));
    EXPECT_TRUE(trays.last().endsWith("|3"));
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.1");
    EXPECT_EQ(StoredValue("OLD_VER_BUILD").toString(), "3211");

    // The four lines of a run that stops before any container: no old version.
    Direct("delete from constants");
    // With no stored version the old version and build both count as 0. The run then stops before
    // the containers, although they are still in the folder and below the new number.
    LogIn();
    EXPECT_FALSE(RunDbUpdateScripts(second, session, QString()));
    EXPECT_EQ(Log(), "Версия старая: 0\r\nСборка старая: 0\r\nВерсия новая: 3212\r\nСборка новая: 3212\r\n");
}

TEST_F(DbContainersTest, ChosenFileRunsEveryEntryGoesOnAfterAnErrorAndStoresTheVersions)
{
    StoreVersion("3.2.1.2", "3212");
    DeveloperMode = true;
    const QString chosen = ProgramFile("chosen.bin");
    // The middle entry fails on purpose. A chosen file goes on to the next entry and still counts
    // as run, unlike a numbered container, whose failure ends the run.
    ASSERT_TRUE(
        WriteTestFile(chosen, TKorvelBin::Pack({{"SQL\\one.sql", "insert into upd_log values (1, 'one');\n"},
                                                {"SQL\\bad.sql", "insert into nothing values (1);\n"},
                                                {"SQL\\two.sql", "insert into upd_log values (2, 'two');\n"}})));

    EXPECT_TRUE(RunDbUpdateScripts(second, session, chosen)) << "a file runs also when the versions are level";
    EXPECT_EQ(Scalar("select list(txt) from upd_log").toString(), "one,two");
    // One notice for each entry: success, error, success. The file is not named in them, since
    // there is no numbered container to tell apart.
    ASSERT_EQ(trays.size(), 3);
    EXPECT_EQ(trays.at(0), "Обновления БД|Скрипты обновлений для версии 3.2.1.2 сборка 3212 успешно запущены|1");
    EXPECT_TRUE(trays.at(1).endsWith("|3"));
    EXPECT_FALSE(trays.at(1).contains("файл"));
    EXPECT_TRUE(Log().contains("File:\r\ninsert into upd_log values (2, 'two');\nSQL:\r\nSQL\\TWO.SQL") ||
                Log().contains("File:\r\ninsert into upd_log values (2, 'two');\nSQL:\r\nSQL\\two.sql"))
        << Log().toStdString();
    EXPECT_TRUE(QFile::exists(DbUpdateFolder() + "SQL-one.sql") || QFile::exists(DbUpdateFolder() + "SQL-ONE.SQL"))
        << "developer mode keeps the entries";
    // A chosen file that cannot be read gives false and does not fall back to the containers of
    // the folder.
    EXPECT_FALSE(RunDbUpdateScripts(second, session, ProgramFile("missing.bin")));
}

TEST_F(DbContainersTest, OnlyTheInterBaseKindRunsContainers)
{
    StoreVersion("3.2.1.1", "3211");
    Container("32120000.bin", {{"SQL\\b.sql", "insert into upd_log values (1, 'b');\n"}});
    auto *oracle = static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession());
    EXPECT_FALSE(RunDbUpdateScripts(oracle, session, QString()));
    EXPECT_FALSE(RunDbUpdateScripts(nullptr, session, QString()));
    EXPECT_EQ(Rows("upd_log"), 0);
}

TEST_F(DbContainersTest, ToolGetsTheAccountThroughItsEnvironmentOnly)
{
    StoreVersion("3.2.1.1", "3211");
    const QString tool = ProgramFile("isql-fb");
    ASSERT_TRUE(WriteTestFile(tool, FakeTool));
    // The written script is an ordinary file; without the owner's execute permission the system
    // would refuse to start it.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(FindIsqlTool(), tool) << "the program folder first";
    Container("32120000.bin", {{"SQL\\b.sql", "insert into upd_log values (1, 'б');\n"}});

    const QString database = QStringLiteral("DbHost:/Data/Korvel.FDB");
    // The account goes to the runner apart from the database name. The fake tool records arguments
    // and environment in separate files, so the checks below can tell which way the account
    // travelled.
    std::unique_ptr<IDbUpdateScriptRunner> runner =
        MakeIsqlRunner(tool, database, QStringLiteral("SYSDBA"), QStringLiteral("s3cret-pw"));
    EXPECT_TRUE(RunDbUpdateScripts(second, session, QString(), runner.get()));

    QFile args(ProgramFile("tool_args.txt"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(arguments, (QStringList{"-q", "-i", QFileInfo(DbUpdateFolder() + "update.sql").absoluteFilePath(), "-ch",
                                      "WIN1251", database}))
        << "the database's case is kept; no account on the command line";
    // The tool wrote user and password as one line, joined by a bar. Exactly one line also shows
    // that the tool was started once.
    QFile env(ProgramFile("tool_env.txt"));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_EQ(env.readAll(), "SYSDBA|s3cret-pw\n");
    EXPECT_TRUE(Log().startsWith("ran ")) << "the tool's output goes into log.txt";
    EXPECT_FALSE(Log().contains("s3cret-pw"));
    // A tool that ends without an error counts as success for the run, so the true result above
    // says nothing about rows; the table stays empty because this tool only prints.
    EXPECT_EQ(Rows("upd_log"), 0) << "the fake tool ran nothing";
}

TEST_F(DbContainersTest, ToolThatCannotStartEndsTheRunWithItsNotice)
{
    StoreVersion("3.2.1.1", "3211");
    Container("32120000.bin", {{"SQL\\b.sql", "insert into upd_log values (1, 'b');\n"}});
    std::unique_ptr<IDbUpdateScriptRunner> runner =
        MakeIsqlRunner(ProgramFile("no-such-tool"), "h:/db.fdb", "SYSDBA", "pw");
    // A tool that cannot be started is handled like a failing container: one error notice, false,
    // and the stored version stays as it was.
    EXPECT_FALSE(RunDbUpdateScripts(second, session, QString(), runner.get()));
    ASSERT_EQ(trays.size(), 1);
    EXPECT_TRUE(trays.first().contains("Could not execute command line!"));
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.1");
}

TEST_F(DbContainersTest, RealToolRunsAScriptOnADatabaseThisProcessDoesNotHold)
{
    const QString tool = QStandardPaths::findExecutable("isql-fb");
    if (tool.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed";
    // The real tool is a process of its own, so it gets a database made for it. The block closes
    // the connection before the tool opens the file.
    const QString other = ProgramFile("other.fdb");
    {
        TDBConnection connection;
        TDBConnectParams create = params;
        create.database = other;
        connection.CreateDatabase(create);
        connection.Close();
    }
    const QString script = DbUpdateFolder() + "update.sql";
    ASSERT_TRUE(WriteTestFile(script, "create table tool_made (id integer);\ncommit;\n"));
    std::unique_ptr<IDbUpdateScriptRunner> runner = MakeIsqlRunner(tool, other, params.userName, "any");
    // The runner is called directly here, without containers or version rules, and the result is
    // looked up in the other database and not through the session.
    runner->Run(script, QString());
    // The script's lower-case tool_made is unquoted, so it has to be looked for as TOOL_MADE.
    EXPECT_EQ(ScalarIn(other, "select count(*) from rdb$relations where rdb$relation_name = 'TOOL_MADE'").toInt(), 1);
}

// ---------------------------------------------------------------------------
// The form "Обновление базы данных" and the differences

namespace {

class DbUpdateFormTest : public DbUpdateTest
{
protected:
    void SetUp() override
    {
        DbUpdateTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // Form settings are kept under a temporary folder, so a test neither reads nor changes
        // those of the machine it runs on.
        rsSetRegistryFolder(files.path());
        SetListServices(&services);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetMainSession(session);
    }

    void TearDown() override
    {
        // The forms go first, while the session and the list services they were opened with are
        // still set.
        qDeleteAll(forms);
        SetMainSession(nullptr);
        SetExceptionHandler(nullptr);
        SetListServices(nullptr);
        DbUpdateTest::TearDown();
    }

    TFormKorvelDBUpdate *Open()
    {
        auto *params = new TParamsCxGridMDI;
        TFormBaseDB *form =
            TFormBaseDB::CreateWithParams(TFormKorvelDBUpdate::Class(), params, QStringLiteral("DEF"), session);
        // The fixture owns the forms and deletes them in TearDown. If a form deleted itself on
        // close, the one closed by a test would be deleted twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        forms << form;
        form->show();
        return static_cast<TFormKorvelDBUpdate *>(form);
    }

    // The differences, as "kind|table|sql" rows in list order.
    QStringList Differences()
    {
        // The wrapper releases the list on return; the rows are plain strings by then. Kind, table
        // and SQL are joined by bars so that a test can match on their beginning.
        TFWPtr<TpdKorvelDBUpdateList> list(TpdKorvelDBUpdateList::CreateDifferences(session));
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i)
            rows << QString::number(list->Item(i)->Kind()) + "|" + list->Item(i)->Table() + "|" + list->Item(i)->Sql();
        return rows;
    }

    static QStringList Matching(const QStringList &rows, const QString &part) { return rows.filter(part); }

    QTemporaryDir files;
    ShellListServices services;
    QStringList errors;
    QList<QWidget *> forms;
};

} // namespace

TEST_F(DbUpdateFormTest, DifferencesOfAMissingTableAndAMissingColumn)
{
    // The task tree's tables are not in this database; drop a column of the constants.
    Direct("alter table constants drop is_encoded");
    const QStringList rows = Differences();
    ASSERT_FALSE(rows.isEmpty());
    // Kind 0 marks a table that is missing altogether and kind 2 a missing column. A missing table
    // gives one CREATE TABLE row and not one row for each column.
    const QStringList newTree = Matching(rows, "0|TREE|");
    ASSERT_EQ(newTree.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(newTree.first().contains("CREATE TABLE TREE"));
    const QStringList column = Matching(rows, "|CONSTANTS|");
    ASSERT_EQ(column.size(), 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(column.first().startsWith("2|CONSTANTS|ALTER TABLE CONSTANTS ADD IS_ENCODED"));
    int lastKind = 0;
    QSet<QString> seen;
    for (const QString &row : rows) {
        // Kinds must not fall from one row to the next. With tables as 0 and columns as 2, running
        // the list from top to bottom creates tables before anything is added to them.
        const int kind = row.section('|', 0, 0).toInt();
        EXPECT_GE(kind, lastKind) << "ordered by kind";
        lastKind = kind;
        // Takes everything from the third field on, so a bar inside the SQL text itself does not
        // cut the statement short.
        const QString sql = row.section('|', 2);
        EXPECT_TRUE(sql.endsWith(';')) << sql.toStdString();
        EXPECT_FALSE(sql.contains(";;"));
        EXPECT_EQ(sql, sql.toUpper());
        EXPECT_FALSE(seen.contains(sql)) << "no statement twice";
        seen.insert(sql);
    }
    // A transient row is never stored.
    TFWPtr<TpdKorvelDBUpdateList> list(TpdKorvelDBUpdateList::CreateDifferences(session));
    // These rows are worked out by comparison and have no stored record. Save and Delete must pass
    // without an error, and Lock answers 0.
    list->Item(0)->Save();
    list->Item(0)->Delete();
    EXPECT_EQ(list->Item(0)->Lock(), 0);
}

TEST_F(DbUpdateFormTest, OutsideDeveloperModeOnlyTheVersionsAndTheirStore)
{
    StoreVersion("3.2.1.1", "3211");
    TFormKorvelDBUpdate *form = Open();
    EXPECT_EQ(form->lblPrgVersion->text(), "3.2.1.2");
    EXPECT_EQ(form->lblPrgBuild->text(), "3212");
    EXPECT_EQ(form->lblDbVersion->text(), "3.2.1.1");
    EXPECT_EQ(form->lblDbBuild->text(), "3211");
    EXPECT_EQ(form->lblLog->text(), ProgramFile("update_3_2_1_2_BUILD_3212.log"));
    EXPECT_FALSE(form->Grid()->isVisible());
    EXPECT_FALSE(form->btUpdate->isVisible());
    EXPECT_FALSE(form->btUpdateAll->isVisible());
    EXPECT_FALSE(form->btSaveToFile->isVisible());
    EXPECT_FALSE(form->ListSet()->isVisible());
    EXPECT_TRUE(form->btUpdateVersion->isVisible());
    // Outside developer mode the comparison is not just hidden: the data set behind the grid holds
    // no rows.
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 0);

    form->btUpdateVersion->click();
    EXPECT_EQ(form->lblDbVersion->text(), "3.2.1.2");
    // The button shows the new version at once but the test commits on its own, so that the row is
    // certain to be stored before it is read back.
    session->Commit();
    EXPECT_EQ(StoredValue("OLD_VER_NUM").toString(), "3.2.1.2");
    EXPECT_EQ(StoredValue("OLD_VER_BUILD").toString(), "3212");
    LogIn();
    EXPECT_EQ(Open()->lblDbBuild->text(), "3212") << "reopened: the program's build as the database's";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DbUpdateFormTest, DeveloperModeListsAndAppliesTheDifferences)
{
    DeveloperMode = true;
    Direct("alter table constants drop is_encoded");
    TFormKorvelDBUpdate *form = Open();
    EXPECT_TRUE(form->Grid()->isVisible());
    EXPECT_TRUE(form->btUpdateAll->isVisible());
    const QStringList tables = GridFieldTexts(form, "Table");
    EXPECT_TRUE(tables.contains("TREE"));
    EXPECT_TRUE(tables.contains("CONSTANTS"));

    QString saved = ProgramFile("diff.txt");
    // Answers in place of the file dialog, which would otherwise wait for a user. It holds a
    // reference to a local, so it is taken off as soon as the file is saved.
    SetFileNameHook([&](TFileDialogKind, const QString &, const QString &) { return saved; });
    form->btSaveToFile->click();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ALTER TABLE CONSTANTS ADD IS_ENCODED"));
    SetFileNameHook(nullptr);

    QStringList shown;
    form->OnShowErrors = [&](const QString &text) { shown << text; };
    form->btUpdateAll->click();
    // The button for all rows makes the missing tables but leaves column rows alone. Those have to
    // be selected and applied one by one, as the next step does.
    EXPECT_TRUE(TableExists("TREE")) << "new tables are made";
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'CONSTANTS' and "
                     "rdb$field_name = 'IS_ENCODED'")
                  .toInt(),
              0)
        << "new columns are not added by Обновить все";
    EXPECT_FALSE(form->SuccessLog().isEmpty());

    // The column's row selected and applied alone.
    const int row = int(GridFieldTexts(form, "Table").indexOf("CONSTANTS"));
    ASSERT_GE(row, 0);
    ASSERT_TRUE(form->Grid()->SetCurrentSourceRow(row));
    form->btUpdate->click();
    EXPECT_EQ(Scalar("select count(*) from rdb$relation_fields where rdb$relation_name = 'CONSTANTS' and "
                     "rdb$field_name = 'IS_ENCODED'")
                  .toInt(),
              1);
    EXPECT_FALSE(GridFieldTexts(form, "Table").contains("CONSTANTS")) << "refreshed after the command";

    // The log file is written when the form closes and the box is ticked, so it is read only after
    // close. The form object itself lives on until TearDown.
    form->cbSaveLog->setChecked(true);
    form->close();
    QFile log(TFormKorvelDBUpdate::LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("ALTER TABLE CONSTANTS ADD IS_ENCODED"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DbUpdateFormTest, UpdateAllCollectsTheErrorsAndGoesOn)
{
    DeveloperMode = true;
    // Opened before the table is made, so its list still contains the CREATE TABLE TREE row, which
    // now has to fail.
    TFormKorvelDBUpdate *form = Open();
    // Another program made one of the missing tables meanwhile: its row fails.
    Direct("create table tree (tree_id integer)");
    QStringList shown;
    form->OnShowErrors = [&](const QString &text) { shown << text; };
    form->btUpdateAll->click();
    // Errors are gathered and shown once at the end of the run and not one window for each. The
    // single SQL heading shows that just one row failed, and FLOW_CONDITION proves that the run
    // went past it.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().count("/********** SQL *********/"), 1) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().startsWith("/********** SQL *********/\r\n CREATE TABLE TREE ("));
    EXPECT_TRUE(shown.first().contains("/********** ERROR *********/"));
    EXPECT_TRUE(TableExists("FLOW_CONDITION")) << "the other rows still ran";
}

// ---------------------------------------------------------------------------
// Program and report packages

namespace {

// Packages use a different information file from database scripts: "#url" and "#sha256" carry no
// number, since each file describes a single package.
class PackageUpdateTest : public DbUpdateTest
{
protected:
    // A package with its signed information file under /app/ or /rep/.
    void PublishPackage(const QByteArray &folder, const QString &version, const QByteArray &name,
                        const QByteArray &bytes, const QByteArray &digestOf = QByteArray())
    {
        server.files.insert("/" + folder + "/" + name, bytes);
        // The test is for null and not for empty, so a digest of empty bytes could be asked for on
        // purpose. Left out, the package's own bytes are used.
        const QByteArray info = "#version=" + version.toLatin1() + "\r\n#url=" + name +
                                "\r\n#sha256=" + Sha256Hex(digestOf.isNull() ? bytes : digestOf) + "\r\n";
        server.files.insert("/" + folder + "/info.inf", info);
        server.files.insert("/" + folder + "/info.inf.sig", key.Sign(info));
    }

    QString InfoAddress(const char *folder) const
    {
        // Turns the server's ".../db/" into ".../app/info.inf" or ".../rep/info.inf". The package
        // checks take the full address of the file, not a base address.
        return server.Base().replace("/db/", "/" + QString::fromLatin1(folder) + "/info.inf");
    }
};

} // namespace

TEST_F(PackageUpdateTest, NewerProgramIsPlacedForTheNextStartOnlyWhenChecked)
{
    InstallKey(key);
    EXPECT_EQ(CheckProgramUpdate("http://"), TPackageUpdateOutcome::NotRun);
    PublishPackage("app", "3.2.1.2", "korvel-3.2.1.2.tar.gz", "program bytes");
    EXPECT_EQ(CheckProgramUpdate(InfoAddress("app")), TPackageUpdateOutcome::UpToDate);
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // A newer version whose digest is taken from other bytes. The user agrees to the download, yet
    // the package must be refused and must not appear in the pending folder.
    PublishPackage("app", "3.2.1.3", "korvel-3.2.1.3.tar.gz", "program bytes", "other bytes");
    dialogs.answers = {mrYes};
    EXPECT_EQ(CheckProgramUpdate(InfoAddress("app")), TPackageUpdateOutcome::Refused) << "wrong digest";
    EXPECT_FALSE(QFileInfo::exists(PendingProgramFolder() + "korvel-3.2.1.3.tar.gz"));

    PublishPackage("app", "3.2.1.3", "korvel-3.2.1.3.tar.gz", "program bytes");
    dialogs.answers = {mrNo};
    EXPECT_EQ(CheckProgramUpdate(InfoAddress("app")), TPackageUpdateOutcome::Declined);
    dialogs.answers = {mrYes};
    EXPECT_EQ(CheckProgramUpdate(InfoAddress("app")), TPackageUpdateOutcome::Installed);
    // "Installed" means here that the package lies in the pending folder under its own name; the
    // program's files are replaced at the next start.
    QFile placed(PendingProgramFolder() + "korvel-3.2.1.3.tar.gz");
    ASSERT_TRUE(placed.open(QIODevice::ReadOnly));
    EXPECT_EQ(placed.readAll(), "program bytes");
    EXPECT_EQ(dialogs.questions.last(), "Вопрос: Доступна новая версия программы 3.2.1.3. Загрузить и установить?");
}

TEST_F(PackageUpdateTest, ReportsAreUnpackedIntoTheReportsFolderAndTheirVersionStored)
{
    const qint64 user = AddUser("IVAN");
    SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(user)));
    // The version of the reports is kept as the user's own constant, so it is stored with the user
    // and read back with indication 1. The session needs that user set before the constants are
    // loaded.
    Stored("REPORTS_VERSION", "1.0", user);
    LogIn();
    InstallKey(key);
    QTemporaryDir source, reports;
    ASSERT_TRUE(WriteTestFile(source.filePath("Invoice.fr3"), "<template/>"));
    const QString archive = ProgramFile("reports.zip");
    ZipFiles(archive, source.path(), "*", QString(), true);
    QFile zip(archive);
    ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
    PublishPackage("rep", "1.1", "reports.zip", zip.readAll());

    dialogs.answers = {mrYes};
    EXPECT_EQ(CheckReportsUpdate(session, InfoAddress("rep"), reports.path()), TPackageUpdateOutcome::Installed);
    QFile unpacked(reports.filePath("Invoice.fr3"));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), "<template/>");
    EXPECT_EQ(StoredValue("REPORTS_VERSION", 1).toString(), "1.1");

    LogIn();
    EXPECT_EQ(CheckReportsUpdate(session, InfoAddress("rep"), reports.path()), TPackageUpdateOutcome::UpToDate);
    server.files["/rep/info.inf.sig"] = "broken";
    // Raising the version to 1.2 keeps the check from ending at "up to date" against the stored
    // 1.1, so it is the bad signature that has to stop it.
    server.files["/rep/info.inf"].replace("1.1", "1.2");
    dialogs.answers = {mrYes};
    EXPECT_EQ(CheckReportsUpdate(session, InfoAddress("rep"), reports.path()), TPackageUpdateOutcome::Refused);
    EXPECT_EQ(StoredValue("REPORTS_VERSION", 1).toString(), "1.1");
}

// ---------------------------------------------------------------------------
// Installing a downloaded program package at the next start

namespace {

// A package item as a hostile publisher could write it.
struct TPackageItem
{
    QString name;
    QByteArray data;
    // When set, data is the target of the link and not the content of a file.
    bool symlink = false;
};

// Builds the archive item by item so that names and attributes stay just as given, including paths
// that leave the folder. An empty result means the archive could not be made.
QByteArray PackageArchive(const QList<TPackageItem> &items)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("package.zip");
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const TPackageItem &item : items) {
        QuaZipNewInfo info(item.name);
        // The upper 16 bits of a zip item's external attributes hold the Unix mode; 0120777 there
        // is a symbolic link with full permissions.
        if (item.symlink)
            info.externalAttr = (0120777u << 16);
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, info))
            return QByteArray();
        file.write(item.data);
        file.close();
    }
    // Closing writes the archive's directory, without which the file read back below would not be
    // a complete zip. The bytes are in memory before the temporary folder is removed.
    zip.close();
    QFile file(archive);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file of a folder with its bytes, the update's working folder left out.
QMap<QString, QByteArray> FolderFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Folders themselves are not listed, so an empty one left behind is invisible to a comparison
    // of two results and has to be checked for by name.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        QFile file(it.filePath());
        if (!path.startsWith("UPDATE/") && file.open(QIODevice::ReadOnly))
            files.insert(path, file.readAll());
    }
    return files;
}

class ProgramInstallTest : public PackageUpdateTest
{
protected:
    void SetUp() override
    {
        PackageUpdateTest::SetUp();
        InstallKey(key);
        programFile = ProgramFilePath("korvel");
        ASSERT_TRUE(WriteTestFile(programFile, "#!/bin/sh\nexit 0\n"));
        QFile::setPermissions(programFile, QFile::permissions(programFile) | QFile::ExeOwner);
        ASSERT_TRUE(WriteTestFile(ProgramFilePath("libshell.so"), "old shell"));
        ASSERT_TRUE(QDir().mkpath(ProgramFilePath("data")));
        ASSERT_TRUE(WriteTestFile(ProgramFilePath("data/list.xml"), "old list"));
        ASSERT_TRUE(WriteTestFile(ProgramFilePath("Settings.ini"), "[Main]\nPdr=10000\n"));
        // Taken after the last file is written. The tests compare the folder with this picture to
        // prove that nothing changed or that everything came back.
        oldFiles = FolderFiles(ProgramFolder());
    }

    // The new version: two files replaced, one added in a new folder.
    QByteArray GoodPackage(const QByteArray &program = "#!/bin/sh\nexit 0\n") const
    {
        // Settings.ini is left out on purpose: a file the package does not mention has to survive
        // the installation.
        return PackageArchive({{"korvel", program},
                               {"libshell.so", "new shell"},
                               {"data/list.xml", "new list"},
                               {"plugins/extra.so", "new plugin"}});
    }

    // The package as the download leaves it, signed by signer.
    void PlacePending(const QByteArray &package, const TPublisherKey &signer, const QString &version = "3.2.1.3")
    {
        // Puts the package, its information file and the signature where a finished download
        // would, so a test can skip the server. A failed write leaves only this function.
        const QByteArray info =
            "#version=" + version.toLatin1() + "\r\n#url=korvel.zip\r\n#sha256=" + Sha256Hex(package) + "\r\n";
        ASSERT_TRUE(QDir().mkpath(PendingProgramFolder()));
        ASSERT_TRUE(WriteTestFile(PendingProgramFolder() + "korvel.zip", package));
        ASSERT_TRUE(WriteTestFile(PendingProgramInfoFile(), info));
        ASSERT_TRUE(WriteTestFile(PendingProgramSignatureFile(), signer.Sign(info)));
    }

    TProgramInstallResult Install(const TProgramTrialStart &start)
    {
        // Wraps the start so that every attempt to run the program is counted and its path
        // checked. The return value stands for the exit code of the started program, and -1 for a
        // start that failed.
        return InstallPendingProgram(programFile, [&](const QString &file) {
            ++trials;
            EXPECT_EQ(file, programFile);
            return start(file);
        });
    }

    QString LastMessage() const { return messages.isEmpty() ? QString() : messages.last(); }

    QString programFile;
    QMap<QString, QByteArray> oldFiles;
    int trials = 0;
};

} // namespace

TEST_F(ProgramInstallTest, DownloadedPackageReplacesTheProgramAndKeepsTheOldFilesUntilTheStartIsConfirmed)
{
    PublishPackage("app", "3.2.1.3", "korvel-3.2.1.3.zip", GoodPackage());
    dialogs.answers = {mrYes};
    ASSERT_EQ(CheckProgramUpdate(InfoAddress("app")), TPackageUpdateOutcome::Installed);
    EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles) << "the download changes nothing";

    // The callback runs in the middle of the installation, after the new files are in place and
    // before they are accepted, so it is the one moment when new files and old copies exist
    // together.
    const TProgramInstallResult result = Install([&](const QString &) {
        EXPECT_EQ(FolderFiles(ProgramFolder()).value("libshell.so"), "new shell");
        EXPECT_EQ(FolderFiles(ProgramFolder()).value("plugins/extra.so"), "new plugin");
        EXPECT_TRUE(QFileInfo(programFile).isExecutable()) << "the program file keeps its permissions";
        const QMap<QString, QByteArray> kept = FolderFiles(ProgramInstallFolder() + "old");
        EXPECT_EQ(kept.value("korvel"), oldFiles.value("korvel"));
        EXPECT_EQ(kept.value("libshell.so"), "old shell");
        EXPECT_EQ(kept.value("data/list.xml"), "old list");
        // A second start meanwhile leaves the files to this one.
        EXPECT_EQ(InstallPendingProgram(programFile, [](const QString &) { return 1; }).outcome,
                  TProgramInstallOutcome::None);
        EXPECT_EQ(FolderFiles(ProgramFolder()).value("libshell.so"), "new shell");
        // Without this call the installation would not count as accepted, whatever exit code
        // follows. The 7 is then handed through as the code to end with.
        ConfirmProgramInstall(); // the new program's main window is up
        return 7;
    });
    EXPECT_EQ(result.outcome, TProgramInstallOutcome::Confirmed);
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_TRUE(result.EndsThisStart());
    EXPECT_EQ(trials, 1);
    const QMap<QString, QByteArray> now = FolderFiles(ProgramFolder());
    EXPECT_EQ(now.value("korvel"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(now.value("data/list.xml"), "new list");
    EXPECT_EQ(now.value("Settings.ini"), oldFiles.value("Settings.ini")) << "files the package lacks stay";
    EXPECT_FALSE(QFileInfo::exists(ProgramInstallFolder())) << "the old copies go";
    EXPECT_FALSE(QFileInfo::exists(PendingProgramFolder()));
    EXPECT_TRUE(messages.filter("не установлено").isEmpty()) << messages.join('\n').toStdString();

    // The next start has nothing to do.
    EXPECT_EQ(Install([](const QString &) { return 0; }).outcome, TProgramInstallOutcome::None);
    EXPECT_EQ(trials, 1);
}

TEST_F(ProgramInstallTest, FailedStartOfTheNewProgramRestoresTheOldFiles)
{
    PlacePending(GoodPackage(), key);
    // Without a confirmation the new files may not stay. The failed start puts the old ones back,
    // and this process goes on as the old program.
    const TProgramInstallResult result = Install([](const QString &) { return -1; });
    EXPECT_EQ(result.outcome, TProgramInstallOutcome::Restored);
    EXPECT_FALSE(result.EndsThisStart()) << "the old program carries on";
    EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles);
    EXPECT_FALSE(QFileInfo::exists(ProgramFilePath("plugins"))) << "the folder made for the package goes";
    EXPECT_TRUE(QFileInfo(programFile).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(ProgramInstallFolder()));
    EXPECT_FALSE(QFileInfo::exists(PendingProgramFolder())) << "a package that failed is not tried again";
    EXPECT_EQ(LastMessage(), "Новая версия программы 3.2.1.3 не запустилась. Восстановлена прежняя версия программы.");
}

// The real child process: the new program file started with the trial mark.
TEST_F(ProgramInstallTest, NewProgramIsStartedAsAChildProcessAndJudgedByItsEnd)
{
    QTemporaryDir seen;
    const QByteArray mark = QFile::encodeName(seen.filePath("mark"));
    struct Case
    {
        const char *what;
        int exitCode;
        TProgramInstallOutcome outcome;
        bool packageWaits;
    };
    // Neither run confirms the installation, so the exit code decides: 3 counts as a failure and
    // drops the package, while 0 means the user left early, so it waits for another try. The old
    // files return in both cases.
    for (const Case &c : {Case{"fails", 3, TProgramInstallOutcome::Restored, false},
                          Case{"log-in given up", 0, TProgramInstallOutcome::Abandoned, true}}) {
        SCOPED_TRACE(c.what);
        // Removes the mark of the case before, so that finding it afterwards proves this start and
        // not the last one.
        QFile::remove(QString::fromLocal8Bit(mark));
        // The package's program is a small shell script that writes the trial variable into the
        // mark file and ends with the wanted code; a "1" there shows the variable was set for it.
        PlacePending(GoodPackage("#!/bin/sh\necho \"$KORVEL_PROGRAM_TRIAL\" > '" + mark + "'\nexit " +
                                 QByteArray::number(c.exitCode) + "\n"),
                     key);
        const TProgramInstallResult result = Install(RunProgramTrialStart);
        EXPECT_EQ(result.outcome, c.outcome);
        QFile started(QString::fromLocal8Bit(mark));
        ASSERT_TRUE(started.open(QIODevice::ReadOnly)) << "the new program file ran";
        EXPECT_EQ(started.readAll(), "1\n");
        EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles);
        EXPECT_EQ(QFileInfo::exists(PendingProgramFolder() + "korvel.zip"), c.packageWaits);
    }
}

// The process that had the new program on trial ended (power cut, killed):
// the next start puts the old files back before anything runs them.
TEST_F(ProgramInstallTest, InstallationCutShortIsUndoneByTheNextStart)
{
    PlacePending(GoodPackage(), key);
    QTemporaryDir cut;
    // Copies the whole program folder during the trial, including the UPDATE folder with the
    // record of the installation. The original folder is tidied when the call returns, but the
    // copy stays half installed.
    Install([&](const QString &) {
        // The program folder as it stands during the trial.
        QDirIterator it(ProgramFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(ProgramFolder()).relativeFilePath(it.next());
            QDir().mkpath(QFileInfo(cut.filePath(path)).path());
            QFile::copy(it.filePath(), cut.filePath(path));
        }
        return 0;
    });
    SetProgramFolder(cut.path());
    programFile = ProgramFilePath("korvel");
    // The lock was copied along with the rest and belongs to an installation begun by this still
    // running process. It is removed because a process that had ended would no longer hold it.
    QFile::remove(ProgramFilePath("UPDATE/install.lock"));
    ASSERT_EQ(FolderFiles(ProgramFolder()).value("libshell.so"), "new shell");

    const TProgramInstallResult result = Install([](const QString &) { return 5; });
    // The files are put back first and only then is the old program started, in a new process,
    // whose exit code 5 is passed on. That makes two starts: the trial that was cut short and this
    // one.
    EXPECT_EQ(result.outcome, TProgramInstallOutcome::Restarted);
    EXPECT_EQ(result.exitCode, 5) << "the restored program ran in a start of its own";
    EXPECT_EQ(trials, 2);
    QMap<QString, QByteArray> restored = FolderFiles(ProgramFolder());
    EXPECT_EQ(restored, oldFiles);
    EXPECT_FALSE(QFileInfo::exists(ProgramInstallFolder()));
    EXPECT_EQ(LastMessage(),
              "Установка версии программы 3.2.1.3 не была завершена. Восстановлена прежняя версия программы.");
}

TEST_F(ProgramInstallTest, PackageFailingItsSignatureIsNeverInstalled)
{
    TPublisherKey stranger;
    struct Case
    {
        const char *what;
        std::function<void()> spoil;
        QString reason;
    };
    const QList<Case> cases = {
        {"another publisher", [&] { PlacePending(GoodPackage(), stranger); }, "Подпись файла обновлений неверна."},
        {"information file altered",
         [&] {
             PlacePending(GoodPackage(), key);
             QFile info(PendingProgramInfoFile());
             ASSERT_TRUE(info.open(QIODevice::Append));
             // Added after signing, so the signature no longer covers the bytes; the higher
             // version in the new line must not count.
             info.write("#version=9.9.9.9\r\n");
         },
         "Подпись файла обновлений неверна."},
        {"signature missing",
         [&] {
             PlacePending(GoodPackage(), key);
             QFile::remove(PendingProgramSignatureFile());
         },
         "Сервер обновлений не дал подписи файла обновлений."},
        {"package swapped",
         [&] {
             PlacePending(GoodPackage(), key);
             // Name, information file and signature are all still right here. Only the digest in
             // the signed file shows that the package is a different one.
             ASSERT_TRUE(WriteTestFile(PendingProgramFolder() + "korvel.zip", GoodPackage("#!/bin/sh\nrm -rf ~\n")));
         },
         "контрольная сумма пакета korvel.zip неверна."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        c.spoil();
        const TProgramInstallResult result = Install([](const QString &) { return 0; });
        EXPECT_EQ(result.outcome, TProgramInstallOutcome::Refused);
        EXPECT_FALSE(result.EndsThisStart());
        EXPECT_EQ(LastMessage(), "Обновление программы не установлено: " + c.reason);
        EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles);
        EXPECT_FALSE(QFileInfo::exists(ProgramInstallFolder()));
        EXPECT_FALSE(QFileInfo::exists(PendingProgramFolder())) << "a refused package is dropped";
    }
    // The refusals come before any start: in none of the cases was the program called.
    EXPECT_EQ(trials, 0);

    // A signed package not newer than the program is not installed either.
    PlacePending(GoodPackage(), key, GetProgramVersion());
    // Equal versions are not an error, so the result is None and not Refused, but the package is
    // dropped all the same.
    EXPECT_EQ(Install([](const QString &) { return 0; }).outcome, TProgramInstallOutcome::None);
    EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles);
    EXPECT_FALSE(QFileInfo::exists(PendingProgramFolder()));
}

TEST_F(ProgramInstallTest, PackageWithAPathLeavingTheProgramFolderChangesNothing)
{
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(ProgramFilePath("links")));
    // A link inside the program folder that leads out of it. A path such as links/out/evil.so
    // looks harmless as text and shows where it ends only when the link is followed.
    ASSERT_TRUE(QFile::link(outside.path(), ProgramFilePath("links/out")));
    oldFiles = FolderFiles(ProgramFolder());
    struct Case
    {
        const char *what;
        TPackageItem item;
        const char *reason;
    };
    const QList<Case> cases = {
        {"parent", {"../evil.so", "x"}, "не распакован"},
        {"nested parent", {"data/../../evil.so", "x"}, "не распакован"},
        {"absolute", {outside.filePath("evil.so"), "x"}, "не распакован"},
        {"link item", {"plugins/out", outside.path().toUtf8(), true}, "не распакован"},
        {"through a link of the program folder", {"links/out/evil.so", "x"}, "ведет за пределы папки программы"},
        {"the update's own folder", {"UPDATE/install/install.lst", "x"}, "попадает в папку обновлений"},
        {"a file in the place of a folder", {"data", "x"}, "не может заменить папку"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // Two proper files come before the bad item. They must not be installed either, so the
        // whole package has to be judged before the first file is replaced.
        QList<TPackageItem> items = {{"korvel", "#!/bin/sh\nexit 9\n"}, {"libshell.so", "new shell"}};
        items << c.item;
        PlacePending(PackageArchive(items), key);
        const TProgramInstallResult result = Install([](const QString &) { return 0; });
        EXPECT_EQ(result.outcome, TProgramInstallOutcome::Refused);
        EXPECT_TRUE(LastMessage().startsWith("Обновление программы не установлено: ")) << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().contains(c.reason)) << LastMessage().toStdString();
        EXPECT_EQ(FolderFiles(ProgramFolder()), oldFiles);
        EXPECT_TRUE(FolderFiles(outside.path()).isEmpty());
        // Nor may a bad path be shortened to fit: "../evil.so" must not turn up as evil.so inside
        // the program folder.
        EXPECT_FALSE(QFileInfo::exists(ProgramFilePath("evil.so")));
        EXPECT_FALSE(QFileInfo::exists(ProgramInstallFolder()));
    }
    EXPECT_EQ(trials, 0);
}
