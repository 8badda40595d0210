/*
 * Checks how the settings of a Microsoft SQL Server are read from a packed container and how a
 * report session is opened with such values. The load tests write bytes to a temporary mssql.bin,
 * let LoadMsSqlSettings unpack and decode them, and look at the global MsSqlSettings. The
 * connection tests pass their values straight to ConnectMsSqlSession and look at the tray notices
 * and at what ReportSession returns. Settings, tray handler, session and object factories outlive
 * a single test, so the fixture puts them back in TearDown.
 */
#include "fw_errors.h"
#include "login/shell_login.h"
#include "login/shell_startup.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "session/shell_state.h"
#include "sql/sd_session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The text inside the mssql element is the server's caption. The spaces around it are deliberate:
// the first test expects the caption without them.
const QString ReportServerXml =
    QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><main>"
                   "<mssql Fuser=\"%1\" Fpass=\"%2\" FDATABASE=\"%3\"> Отчёты бухгалтерии </mssql></main></root>");

// All three values go through one arg call, which fills the places in a single pass, so a percent
// sign followed by a digit in an encoded value is not taken for another place.
QString reportServerDocument(const QString &user, const QString &password, const QString &database)
{
    return ReportServerXml.arg(EncodeConstValue(user), EncodeConstValue(password), EncodeConstValue(database));
}

// Replaces whatever the file held. A failed ASSERT_TRUE leaves only this helper, not the calling
// test; the file is flushed and closed when the local QFile goes out of scope.
void writeContainerBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The tray notices, as the shell's tray shows them.
class ReportSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        container = folder.filePath(QStringLiteral("mssql.bin"));
        MsSqlSettings = {};
        // The handler captures the fixture, so it must not stay installed once the test object is
        // gone. Title and text are joined with a colon and a space, the form the tests compare
        // against.
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            notices << title + QStringLiteral(": ") + text;
            kinds << kind;
        });
    }
    void TearDown() override
    {
        // The handler goes first, so nothing the later steps might report reaches the lists.
        // Sessions are freed before the factories are released.
        SetTrayHintHandler(nullptr);
        FreeSessions();
        MsSqlSettings = {};
        TSDMSObjectFactory::ReleaseInstance();
        TSDIBObjectFactory::ReleaseInstance();
    }

    QTemporaryDir folder;
    QString container;
    QStringList notices;
    QList<int> kinds;
};

} // namespace

TEST_F(ReportSessionTest, SettingsAreReadDecodedFromTheContainer)
{
    writeContainerBytes(container,
                        TKorvelBin::Pack({{QStringLiteral("mssql.xml"),
                                           reportServerDocument(QStringLiteral("reporter"), QStringLiteral("Секрет 42"),
                                                                QStringLiteral("mshost\\SQL:reports"))}}));
    QString failure;
    ASSERT_TRUE(LoadMsSqlSettings(container, &failure)) << failure.toStdString();
    EXPECT_EQ(MsSqlSettings.caption, QStringLiteral("Отчёты бухгалтерии"));
    EXPECT_EQ(MsSqlSettings.user, QStringLiteral("reporter"));
    EXPECT_EQ(MsSqlSettings.password, QStringLiteral("Секрет 42"));
    EXPECT_EQ(MsSqlSettings.database, QStringLiteral("mshost\\SQL:reports"));
}

TEST_F(ReportSessionTest, SettingsThatCannotBeReadSayWhyAndLeaveNoServer)
{
    // An intact container, used only as the source of the "cut short" case, which drops its last
    // three bytes.
    const QByteArray good = TKorvelBin::Pack(
        {{QStringLiteral("mssql.xml"), reportServerDocument(QStringLiteral("u"), QStringLiteral("p"), QString())}});
    struct Case
    {
        const char *name;
        std::optional<QByteArray> bytes; // none: no file
        // Only the beginning of the message is compared, which lets the "cut short" text end in a
        // colon with the detail after it left open.
        const char *failure;
    };
    // A document that cannot be parsed gives the same message as a container without mssql.xml.
    // Only a well-formed document lacking the mssql element is reported as naming no server.
    const Case cases[] = {
        {"missing", std::nullopt, "Файл настройки mssql.bin не найден"},
        {"cut short", good.left(good.size() - 3), "Файл настройки mssql.bin повреждён: "},
        {"another entry", TKorvelBin::Pack({{QStringLiteral("settings.xml"), QStringLiteral("<root/>")}}),
         "Файл настройки mssql.bin не содержит mssql.xml"},
        {"broken document", TKorvelBin::Pack({{QStringLiteral("mssql.xml"), QStringLiteral("<root><main><mssql")}}),
         "Файл настройки mssql.bin не содержит mssql.xml"},
        {"no server", TKorvelBin::Pack({{QStringLiteral("mssql.xml"), QStringLiteral("<root><main/></root>")}}),
         "В файле настройки mssql.bin не указан сервер"},
    };
    for (const Case &c : cases) {
        // Without this the bytes of the previous case would still be there, and a case without
        // bytes would not meet a missing file.
        QFile::remove(container);
        if (c.bytes)
            writeContainerBytes(container, *c.bytes);
        MsSqlSettings = {};
        QString failure;
        EXPECT_FALSE(LoadMsSqlSettings(container, &failure)) << c.name;
        EXPECT_TRUE(failure.startsWith(QString::fromUtf8(c.failure))) << c.name << ": " << failure.toStdString();
        EXPECT_TRUE(MsSqlSettings.caption.isEmpty() && MsSqlSettings.user.isEmpty()) << c.name;
    }
}

TEST_F(ReportSessionTest, AServerThatCannotBeReachedIsToldWithoutThePasswordAndKeptForALaterTry)
{
    EXPECT_FALSE(ConnectMsSqlSession(QStringLiteral("reporter"), QStringLiteral("Секрет 42"), QStringLiteral("Отчёты"),
                                     QStringLiteral("mshost:reports")));
    // Must stop the test on failure, since first() below needs a filled list.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().startsWith(QStringLiteral(
        "Подключение к серверу: Ошибка подключения к Отчёты : Соединение с сервером Microsoft SQL Server")))
        << notices.first().toStdString();
    EXPECT_FALSE(notices.first().contains(QStringLiteral("Секрет")));
    EXPECT_EQ(kinds.first(), 3);
    // The dynamic_cast also checks the class: without a factory argument the session has to be a
    // TSDMSSession. It is still there after the failed connection.
    auto *session = dynamic_cast<TSDMSSession *>(ReportSession());
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->Connected());
    // The list is compared in order. The password stands here in the clear, which is why the
    // notice is checked separately for not showing it.
    EXPECT_EQ(session->Params, (QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                                            QStringLiteral("USER NAME=reporter"), QStringLiteral("PASSWORD=Секрет 42"),
                                            QStringLiteral("REMOTE DATABASE=mshost:reports")}));

    // Connecting again replaces the session; without a database no address
    // is given.
    EXPECT_FALSE(ConnectMsSqlSession(QStringLiteral("sa"), QString(), QStringLiteral("Отчёты"), QString()));
    // Four entries are the five above less REMOTE DATABASE, so the empty password still takes an
    // entry.
    auto *second = static_cast<TSDSession *>(ReportSession());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Params.size(), 4);
    EXPECT_TRUE(second->ParamValue(QStringLiteral("REMOTE DATABASE")).isEmpty());

    // The end of the program lets it go.
    FreeSessions();
    EXPECT_EQ(ReportSession(), nullptr);
}

TEST_F(ReportSessionTest, ASessionOfAnotherServerIsRefusedByItsClass)
{
    // The last argument chooses the factory that makes the session. A session of the wrong class
    // is not kept, unlike one whose server merely cannot be reached.
    EXPECT_FALSE(ConnectMsSqlSession(QStringLiteral("sa"), QStringLiteral("p"), QStringLiteral("Отчёты"),
                                     QStringLiteral("mshost:reports"), TSDIBObjectFactory::Instance()));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Подключение к серверу: Ошибка подключения к Отчёты : "
                                                  "TSDIBSession.Connect. Session id not TSDMSSession")});
    EXPECT_EQ(ReportSession(), nullptr);
}
