/*
 * Checks what the shell reads at startup from its ini files, the environment and the remembered
 * log-in data, along with version comparison and the termination signal. ConfigTest points the
 * program folder at a temporary directory, so a file put there by Write is the one the reading
 * functions find. Settings are read anew on each call, which lets a test change a file or the
 * KORVEL_DATABASE variable and simply read again. The version and signal tests use no fixture and
 * work on process-wide state directly.
 */
#include "fw_services.h"
#include "rs_storage.h"
#include "login/login_frame.h"
#include "login/login_module.h"
#include "login/shell_config.h"
#include "login/shell_login.h"
#include "rs_reg_data.h"
#include "login/shell_signals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProgramFolder(dir.path());
        rsSetSecretFolder(dir.filePath(QStringLiteral("secret")));
        // The variable wins over Settings.ini, so one inherited from the surrounding environment
        // would upset the tests of the default and of the ini path.
        qunsetenv("KORVEL_DATABASE");
    }
    // KORVEL_DATABASE is not cleared here; a test that sets it clears it itself.
    void TearDown() override
    {
        SetProgramFolder(QString());
        SetProgramIniFileName(QString());
    }
    // Overwrites the whole file, so a second call with the same name leaves nothing of the first.
    // A failed ASSERT_TRUE ends only this helper.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray Read(const QString &name)
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ConfigTest, MissingFilesGiveTheDefaults)
{
    const TShellSettings settings = ReadShellSettings();
    EXPECT_EQ(settings.locale, 1049);
    EXPECT_EQ(settings.restoreFormNum, 0);
    EXPECT_TRUE(settings.restoreFormUser.isEmpty());
    EXPECT_TRUE(settings.pdr.isNull());
    EXPECT_EQ(settings.exchangePassword, QStringLiteral("quillbent"));
    EXPECT_EQ(settings.database, DefaultDatabaseFile());
    EXPECT_EQ(settings.service.nameSpace, QStringLiteral("http://www.korvel.example/ServiceXmlData"));
    EXPECT_EQ(settings.service.timeOutSeconds, 120);
    EXPECT_EQ(settings.service.maxAnswerBytes, qint64(64) * 1024 * 1024);

    const TUpgradeSettings upgrade = ReadUpgradeSettings();
    EXPECT_FALSE(upgrade.present);
    // These addresses hold only while upgrade.ini is missing. Once the file exists, an absent url
    // reads as empty, as the proxy test shows for repUrl.
    EXPECT_EQ(upgrade.appUrl, QStringLiteral("http://"));
    EXPECT_EQ(upgrade.repUrl, QStringLiteral("http://"));

    const TModuleList modules = ReadModuleList();
    EXPECT_FALSE(modules.present);
    EXPECT_TRUE(modules.entries.isEmpty());
}

TEST_F(ConfigTest, SettingsIniIsReadWithoutRegardToCase)
{
    // Section and key names are spelled in mixed case on purpose, such as [MAIN] and
    // restoreformnum.
    Write(QStringLiteral("Settings.ini"),
          QByteArray("[MAIN]\r\nrestoreformnum = 6001\r\nRestoreFormUser=anna\r\nPdr=12,5\r\nLocale=1033\r\n"
                     "[Database]\r\nPath=/data/korvel.fdb\r\n[Exchange]\r\nPassword=other\r\n"
                     "ServiceNamespace=urn:office-exchange\r\nServiceTimeOut=30\r\nServiceMaxAnswerMB=200\r\n"));
    const TShellSettings settings = ReadShellSettings();
    EXPECT_EQ(settings.restoreFormNum, 6001);
    EXPECT_EQ(settings.restoreFormUser, QStringLiteral("anna"));
    // The decimal comma is accepted, and the raw value counts ten-thousandths: 12,5 becomes 12.5 *
    // 10000 = 125000.
    EXPECT_EQ(settings.pdr.raw(), 125000);
    EXPECT_EQ(settings.locale, 1033);
    EXPECT_EQ(settings.database, QStringLiteral("/data/korvel.fdb"));
    EXPECT_EQ(settings.exchangePassword, QStringLiteral("other"));
    EXPECT_EQ(settings.service.nameSpace, QStringLiteral("urn:office-exchange"));
    EXPECT_EQ(settings.service.timeOutSeconds, 30);
    // The ini value is in megabytes, the setting in bytes: 200 * 1024 * 1024 = 209715200.
    EXPECT_EQ(settings.service.maxAnswerBytes, qint64(200) * 1024 * 1024);

    // Settings.ini still names /data/korvel.fdb here, so this shows the variable winning over a
    // path that is present.
    qputenv("KORVEL_DATABASE", "/elsewhere/k.fdb");
    EXPECT_EQ(ReadShellSettings().database, QStringLiteral("/elsewhere/k.fdb"));
    qunsetenv("KORVEL_DATABASE");
}

// The database the log-in window offers: a file named by the variable or by
// "Settings.ini" wins over the one remembered from an earlier run; without
// either the remembered one stays.
TEST_F(ConfigTest, TheLogInOffersTheNamedDatabaseOverTheRememberedOne)
{
    rsSetRegistryFolder(dir.filePath(QStringLiteral("registry")));
    RegisterLoginModule();
    // Runs on every way out, including a failed ASSERT, so neither the module, the registry folder
    // nor the variable leaks into later tests.
    const auto cleanup = qScopeGuard([] {
        UnregisterLoginModule();
        rsSetRegistryFolder(QString());
        qunsetenv("KORVEL_DATABASE");
    });
    const QString remembered = dir.filePath(QStringLiteral("old/korvel.fdb"));
    {
        // This window exists only to be closed: leaving the block stores the path, which the
        // windows below then find as the remembered one.
        TFormInternalLogin window;
        ASSERT_NE(window.Frame(), nullptr);
        window.Frame()->SetServerName(remembered);
    }
    const QString fromIni = dir.filePath(QStringLiteral("ini/korvel.fdb"));
    const QString fromVariable = dir.filePath(QStringLiteral("env/korvel.fdb"));
    struct Case
    {
        const char *name;
        QString variable;
        QString iniPath;
        QString offered;
    };
    // The four cases are all combinations of variable and setting, each given or not. The last
    // column is the path the window must offer.
    for (const Case &c :
         {Case{"neither", QString(), QString(), remembered}, Case{"setting", QString(), fromIni, fromIni},
          Case{"variable over setting", fromVariable, fromIni, fromVariable},
          Case{"variable", fromVariable, QString(), fromVariable}}) {
        SCOPED_TRACE(c.name);
        // A case without a path writes an empty file, which also wipes the path left by the
        // previous case.
        Write(QStringLiteral("Settings.ini"),
              c.iniPath.isEmpty() ? QByteArray() : ("[Database]\r\nPath=" + c.iniPath + "\r\n").toUtf8());
        if (c.variable.isEmpty())
            qunsetenv("KORVEL_DATABASE");
        else
            qputenv("KORVEL_DATABASE", QFile::encodeName(c.variable));
        // Created after the file and the variable are in place, since a new window has to pick
        // them up for each case.
        TFormInternalLogin window;
        ASSERT_NE(window.Frame(), nullptr);
        EXPECT_EQ(window.Frame()->ServerName(), c.offered);
        // Shown in the window, the whole path in the field's hint.
        EXPECT_EQ(window.Frame()->edServerName->toolTip(), c.offered);
        // A path that does not come from the remembered name must also be among the field's list
        // items.
        if (c.offered != remembered)
            EXPECT_TRUE(window.Frame()->edServerName->Items().contains(c.offered));
        // Closing remembers what was offered; the next case starts from the old file again.
        window.Frame()->SetServerName(remembered);
    }
}

TEST_F(ConfigTest, UpgradeIniProxyKindsAndDefaults)
{
    // The type is matched without regard to case. Server, port and bypass are left out, so the
    // values expected below are the defaults.
    Write(QStringLiteral("upgrade.ini"),
          QByteArray("[proxy]\ntype=PROXY\n[app]\nurl=http://upd/app.inf\nautocheck=1\n[db]\nurl=http://upd/db\n"));
    TUpgradeSettings upgrade = ReadUpgradeSettings();
    EXPECT_TRUE(upgrade.present);
    EXPECT_EQ(upgrade.proxyKind, TUpgradeSettings::pkProxy);
    EXPECT_EQ(upgrade.proxyServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(upgrade.proxyPort, 8080);
    EXPECT_EQ(upgrade.proxyBypass, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(upgrade.appUrl, QStringLiteral("http://upd/app.inf"));
    EXPECT_TRUE(upgrade.appAutoCheck);
    EXPECT_TRUE(upgrade.repUrl.isEmpty());
    EXPECT_FALSE(upgrade.repAutoCheck);
    EXPECT_EQ(upgrade.dbUrl, QStringLiteral("http://upd/db"));

    // An unknown type falls back to a direct connection, and the server given with it is not taken
    // over: the default address stays instead of x.
    Write(QStringLiteral("upgrade.ini"), QByteArray("[proxy]\ntype=socks\nserver=x\n"));
    upgrade = ReadUpgradeSettings();
    EXPECT_EQ(upgrade.proxyKind, TUpgradeSettings::pkDirect);
    EXPECT_EQ(upgrade.proxyServer, QStringLiteral("127.0.0.1"));
}

TEST_F(ConfigTest, ModuleListSkipsCommentsAndEmptyLinesButKeepsLineNumbers)
{
    // Lines count from zero over the whole file: 0 is a comment, 1 reference, 2 empty, 3 flow, 4 a
    // comment, 5 reference again. The repeated name is kept as an entry of its own.
    Write(QStringLiteral("login.ini"), QByteArray("; modules\r\nreference\r\n\r\nflow\r\n;old\r\nreference\r\n"));
    const TModuleList list = ReadModuleList();
    EXPECT_TRUE(list.present);
    EXPECT_EQ(list.lineCount, 6);
    ASSERT_EQ(list.entries.size(), 3);
    EXPECT_EQ(list.entries[0].line, 1);
    EXPECT_EQ(list.entries[0].name, QStringLiteral("reference"));
    EXPECT_EQ(list.entries[1].line, 3);
    EXPECT_EQ(list.entries[2].line, 5);
}

TEST_F(ConfigTest, Windows1251IniFilesAreRead)
{
    // "Пользователь" in Windows-1251.
    Write(QStringLiteral("Settings.ini"),
          QByteArray("[Main]\nRestoreFormUser=\xCF\xEE\xEB\xFC\xE7\xEE\xE2\xE0\xF2\xE5\xEB\xFC\n"));
    EXPECT_EQ(ReadShellSettings().restoreFormUser, QStringLiteral("Пользователь"));
}

TEST_F(ConfigTest, IniWritesKeepOtherLines)
{
    Write(QStringLiteral("k.ini"), QByteArray("; note\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"));
    TIniFile ini(dir.filePath(QStringLiteral("k.ini")));
    // Section a finds [A], and the new key goes after x=1, ahead of the blank line. Y finds y,
    // whose spelling stays while its value changes. Section C does not exist and is added at the
    // end, with true written as 1.
    ini.WriteString(QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("B"), QStringLiteral("Y"), QStringLiteral("4"));
    ini.WriteBool(QStringLiteral("C"), QStringLiteral("On"), true);
    ini.UpdateFile();
    EXPECT_EQ(Read(QStringLiteral("k.ini")),
              QByteArray("; note\r\n[A]\r\nx=1\r\nZ=3\r\n\r\n[B]\r\ny=4\r\n[C]\r\nOn=1\r\n"));
}

TEST_F(ConfigTest, AutoLoginPasswordIsStoredProtectedAndPlainValuesStillWork)
{
    SetProgramIniFileName(dir.filePath(QStringLiteral("korvel.ini")));
    WriteAutoLoginSettings({true, QStringLiteral("INTERBASE"), QStringLiteral("ANNA"), QStringLiteral("тайна-42")});
    const QByteArray file = Read(QStringLiteral("korvel.ini"));
    EXPECT_TRUE(file.contains("GUser=ANNA"));
    EXPECT_TRUE(file.contains("FZfacUtfu="));
    // The key followed at once by the line end would mean an empty password, so this and the next
    // check together require a value that is not the plain text.
    EXPECT_FALSE(file.contains("FZfacUtfu=\r"));
    EXPECT_FALSE(file.contains(QStringLiteral("тайна").toUtf8()));

    TAutoLoginSettings settings = ReadAutoLoginSettings();
    EXPECT_TRUE(settings.enable);
    EXPECT_EQ(settings.type, QStringLiteral("INTERBASE"));
    EXPECT_EQ(settings.user, QStringLiteral("ANNA"));
    EXPECT_EQ(settings.password, QStringLiteral("тайна-42"));

    // Written by hand in the clear: used unchanged.
    Write(QStringLiteral("korvel.ini"), QByteArray("[AUTOLOGIN]\nEnable=1\nType=INTERBASE\nGUser=B\nFZfacUtfu=plain\n"));
    EXPECT_EQ(ReadAutoLoginSettings().password, QStringLiteral("plain"));

    // Protected for another operating-system user: no password.
    WriteAutoLoginSettings({true, QStringLiteral("INTERBASE"), QStringLiteral("ANNA"), QStringLiteral("x")});
    // The file stays as written and only the secret folder changes. The stored value must then
    // give an empty password, not be handed back as it stands like the plain one above.
    rsSetSecretFolder(dir.filePath(QStringLiteral("other-user")));
    EXPECT_TRUE(ReadAutoLoginSettings().password.isEmpty());
}

TEST(Versions, AreComparedNumberByNumber)
{
    struct Case
    {
        const char *a, *b;
        int result;
    };
    const Case cases[] = {{"3.10", "3.9", 1},      {"3.9", "3.10", -1},   {"3.0.0.0", "3", 0},
                          {"3.0.1", "3.0.0.9", 1}, {"3.1.0.0", "3.1", 0}, {"", "0", 0},
                          {"3.1b", "3.1a", 1},     {"10.0", "9.99", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.result) << c.a << " vs " << c.b;
}

TEST(Versions, BuildIsTheVersionWithoutDots)
{
    SetProgramVersion(QStringLiteral("3.0.12.1"));
    EXPECT_EQ(GetProgramVersion(), QStringLiteral("3.0.12.1"));
    // The parts are joined without padding: 3, 0, 12 and 1 give 30121.
    EXPECT_EQ(GetProgramBuild(), QStringLiteral("30121"));
}

TEST(TerminationSignal, ReachesTheHandlerThroughTheEventLoop)
{
    int received = 0;
    // Must be installed before the raise, because the default action of SIGTERM ends the process.
    // The lambda refers to a local, so the handler is removed before the test returns.
    InstallTerminationHandler([&received](int signal) { received = signal; });
    ::raise(SIGTERM);
    QElapsedTimer timer;
    timer.start();
    // The handler is called from event processing, so the loop has to run for it to arrive. After
    // five seconds without it the loop gives up and the check below fails on 0.
    while (!received && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(received, SIGTERM);
    RemoveTerminationHandler();
}
