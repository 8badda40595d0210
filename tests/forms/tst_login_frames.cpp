/*
 * Checks the InterBase and Oracle login frames: how their classes are registered, what they pass
 * on when connecting, and where their field values come from and go to. A frame fills its fields
 * from the saved store and the program's ini files when it is created, so a test writes those
 * first and builds the frame afterwards. Saving is checked by searching the raw store or by
 * building a second frame that must show the same values. The owner widget and the database belong
 * to the fixture and outlive the frames, which are locals of each test.
 */
#include "login_fixture.h"

#include "login/login_connect.h"
#include "login/login_error_dialog.h"
#include "login/login_ib.h"
#include "login/login_module.h"
#include "login/login_ora.h"
#include "rs_storage.h"

#include <QFileInfo>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <QPushButton>

#include <memory>

namespace {

// Returns the concrete type, because tests need members such as edServerName that the base pointer
// does not offer. The cast is not checked at run time; it holds because the frame is created
// through this very class object.
std::unique_ptr<TFrameSDIBLogin> MakeIBFrame(QWidget *owner)
{
    return std::unique_ptr<TFrameSDIBLogin>(static_cast<TFrameSDIBLogin *>(TFrameSDIBLogin::Class().Create(owner)));
}

std::unique_ptr<TFrameSDORALogin> MakeOraFrame(QWidget *owner)
{
    return std::unique_ptr<TFrameSDORALogin>(
        static_cast<TFrameSDORALogin *>(TFrameSDORALogin::Class().Create(owner)));
}

} // namespace

TEST(LoginFrameRegistry, ListsEachClassOnceInRegistrationOrder)
{
    RegisterLoginModule();
    // Registers the same class a second time. The list must still hold two entries, with INTERBASE
    // in first place.
    RegisterLoginFrame(TFrameSDIBLogin::Class());
    const auto classes = LoginFrameClasses();
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[0]->GetDBTypeName(), QStringLiteral("INTERBASE"));
    EXPECT_EQ(classes[1]->GetDBTypeName(), QStringLiteral("ORACLE"));
    // Lower case finds the class registered as ORACLE, and comparing addresses shows that it is
    // the same class object, not an equal one.
    EXPECT_EQ(FindLoginFrameClass(QStringLiteral("oracle")), &TFrameSDORALogin::Class());
    // Also leaves the shared registry empty for the tests that run after this one.
    UnregisterLoginModule();
    EXPECT_TRUE(LoginFrameClasses().isEmpty());
    EXPECT_EQ(FindLoginFrameClass(QStringLiteral("INTERBASE")), nullptr);
}

TEST_F(LoginTest, InterBaseFrameLogsInToAnEmbeddedDatabase)
{
    auto frame = MakeIBFrame(&owner);
    EXPECT_EQ(frame->objectName(), QStringLiteral("FrameSDIBLogin"));
    EXPECT_EQ(frame->RegistryPath(), QStringLiteral("Software\\Tellarn\\Корвел 3\\ROOT\\QDialog_FrameSDIBLogin"));
    // The frame is never shown, so isVisible would be false for any field. isVisibleTo tells
    // whether the field would appear if the frame did, which makes this a real check that it is
    // hidden.
    EXPECT_FALSE(frame->edUserName->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->UserName(), QStringLiteral("SYSDBA"));
    frame->SetServerName(database);

    TDMSession *session = frame->Connect();
    ASSERT_NE(session, nullptr);
    EXPECT_NE(dynamic_cast<TSDIBSession *>(session), nullptr);
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(session->ParamValue(QStringLiteral("SQL Dialect")), QStringLiteral("3"));
    EXPECT_EQ(session->ParamValue(QStringLiteral("LOCAL CHARSET")), QStringLiteral("WIN1251"));
    EXPECT_EQ(session->ParamValue(QStringLiteral("REMOTE DATABASE")), database);
    // Starting and committing a transaction shows that the session can work with the database,
    // beyond reporting itself connected.
    session->EnsureTransaction();
    session->Commit();
    // The session returned by Connect is the caller's to release, and that is done through Free.
    session->Free();
}

TEST_F(LoginTest, ConnectParamsLeaveOutAnEmptyServer)
{
    // An empty server yields no REMOTE DATABASE entry at all, rather than one with an empty value.
    // The lists are compared whole, so the order of the entries counts as well.
    EXPECT_EQ(TLoginSqlSdIBConnect::Params(QStringLiteral("u"), QString(), QStringLiteral("p")),
              (QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                           QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p")}));
    EXPECT_EQ(TLoginSqlSdOraConnect::Params(QStringLiteral("u"), QStringLiteral("orcl"), QStringLiteral("p")),
              (QStringList{QStringLiteral("USER NAME=u"), QStringLiteral("PASSWORD=p"),
                           QStringLiteral("REMOTE DATABASE=orcl")}));
}

TEST_F(LoginTest, ConnectRefusesASessionOfAnotherKind)
{
    TDMSession *ora = TSDOraObjectFactory::Instance()->CreateSession();
    try {
        // The session's kind is what gets refused here; the exact message, naming the class and
        // the method, shows that the error comes from that check and not from a failed connection.
        TLoginSqlSdIBConnect::Connect(ora, QString(), database, QString());
        // FAIL returns from the test and throws nothing, so the handler below cannot mistake it
        // for the expected error.
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TLoginSqlSdIBConnect.Connect. Session id not TSDIBSession"));
    }
    TDMSession *ib = TSDIBObjectFactory::Instance()->CreateSession();
    try {
        TLoginSqlSdOraConnect::Connect(ib, QString(), QString(), QString());
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TLoginSqlSdOraConnect.Connect. Session id not TSDORASession"));
    }
}

TEST_F(LoginTest, OracleFrameReportsThatNoOracleServerCanBeReached)
{
    auto frame = MakeOraFrame(&owner);
    frame->SetUserName(QStringLiteral("scott"));
    frame->SetServerName(QStringLiteral("orcl"));
    // Not an engine error: no dialog, the error itself goes to the caller.
    EXPECT_THROW(frame->Connect(), Exception);
    // No watcher is queued in this test, so a modal dialog would have kept Connect from returning.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LoginTest, InterBaseFrameKeepsServerAndRecentValuesButNotTheAccount)
{
    {
        auto frame = MakeIBFrame(&owner);
        frame->ChooseDatabaseFile(DataFile(QStringLiteral("old.fdb")));
        // Choosing a file puts it at the head of the recent list: old.fdb first and the database
        // second gives the database, then old.fdb.
        frame->ChooseDatabaseFile(database);
        frame->SaveSettings();
    }
    const QByteArray stored = StoreContents();
    // The raw contents are searched instead of single keys, so the account would be found in plain
    // form under whatever name it was written.
    EXPECT_FALSE(stored.contains("masterkey"));
    EXPECT_FALSE(stored.contains("SYSDBA"));
    auto frame = MakeIBFrame(&owner);
    EXPECT_EQ(frame->ServerName(), database);
    EXPECT_EQ(frame->edServerName->Items(), (QStringList{database, DataFile(QStringLiteral("old.fdb"))}));
}

TEST_F(LoginTest, InterBaseFrameTakesServerAndAccountFromTheProgramIni)
{
    const QString password = QStringLiteral("s3cret");
    // The ini file holds the password in protected form, while the frame must hand back the
    // readable one.
    WriteFile(ProgramFile(QStringLiteral("korvel.ini")),
              ("[IB]\nServerName=" + database + "\nUserName=KORVEL\nPassword=" + ProtectSecret(password) + "\n")
                  .toUtf8());
    auto frame = MakeIBFrame(&owner);
    EXPECT_EQ(frame->ServerName(), database);
    EXPECT_EQ(frame->UserName(), QStringLiteral("KORVEL"));
    EXPECT_EQ(frame->Password(), password);
}

TEST_F(LoginTest, ServerTextForAChosenFile)
{
    // After C++ escaping the path starts with \\acct. The host and the file name are kept; the
    // share and the folders are dropped.
    EXPECT_EQ(TFrameSDIBLogin::ServerTextForFile(QStringLiteral("\\\\acct\\share\\data\\base.gdb")),
              QStringLiteral("acct:base"));
    // The name is cut at its first dot, not its last: base.old.gdb becomes base. A local path, as
    // in the next check, comes back unchanged.
    EXPECT_EQ(TFrameSDIBLogin::ServerTextForFile(QStringLiteral("\\\\acct\\share\\base.old.gdb")),
              QStringLiteral("acct:base"));
    EXPECT_EQ(TFrameSDIBLogin::ServerTextForFile(database), database);
}

TEST_F(LoginTest, OraclePasswordIsStoredOnlyProtected)
{
    const QString password = QStringLiteral("Tiger_42");
    {
        auto frame = MakeOraFrame(&owner);
        frame->SetUserName(QStringLiteral("scott"));
        frame->SetPassword(password);
        frame->SetServerName(QStringLiteral("orcl"));
    } // saved when the frame goes
    const QByteArray stored = StoreContents();
    // Finding the user name proves that the frame did save. Without it, the missing password could
    // simply mean an empty store.
    EXPECT_TRUE(stored.contains("scott"));
    EXPECT_FALSE(stored.contains(password.toUtf8()));
    auto frame = MakeOraFrame(&owner);
    EXPECT_EQ(frame->UserName(), QStringLiteral("scott"));
    EXPECT_EQ(frame->Password(), password);
    EXPECT_EQ(frame->ServerName(), QStringLiteral("orcl"));
}

TEST_F(LoginTest, OraclePasswordSavedPlainIsReadOnceThenStoredProtected)
{
    const QString password = QStringLiteral("OldPlain_7");
    {
        // Writes straight to the place where the Oracle frame keeps its fields, bypassing the
        // frame, so that the password lands there unprotected. The storage is given a pointer to
        // this object, which is declared first and so is destroyed after it.
        TrsRegData data;
        data.SetRootKey(rkCurrentUser);
        data.SetRootPath(QStringLiteral("Software\\Tellarn\\Корвел 3\\ROOT\\QDialog_FrameSDORALogin"));
        TrsStorage storage;
        storage.SetStorageData(&data);
        storage.WriteString(QStringLiteral("\\edPassword.Text"), password);
        storage.WriteString(QStringLiteral("\\edUserName.Text"), QStringLiteral("scott"));
        storage.Save();
    }
    // Makes sure the plain password really is in the store; otherwise the later check that it has
    // gone would prove nothing.
    ASSERT_TRUE(StoreContents().contains(password.toUtf8()));
    auto frame = MakeOraFrame(&owner);
    EXPECT_EQ(frame->Password(), password);
    EXPECT_FALSE(StoreContents().contains(password.toUtf8())); // rewritten at once
    // Built after the rewrite, so this frame has to read the protected form and still return the
    // same password.
    auto again = MakeOraFrame(&owner);
    EXPECT_EQ(again->Password(), password);
}

TEST_F(LoginTest, SecretsRoundTripAndPlainValuesPassThrough)
{
    // Starts as true so that the false checked below must have been set by the call. The later
    // true is proved the same way, since the flag is false by then.
    bool wasProtected = true;
    EXPECT_EQ(UnprotectSecret(QStringLiteral("plain"), &wasProtected), QStringLiteral("plain"));
    EXPECT_FALSE(wasProtected);
    const QString stored = ProtectSecret(QStringLiteral("пароль"));
    EXPECT_FALSE(stored.contains(QStringLiteral("пароль")));
    EXPECT_EQ(UnprotectSecret(stored, &wasProtected), QStringLiteral("пароль"));
    EXPECT_TRUE(wasProtected);
    // Empty stays empty, so an unset password does not turn into a stored value that looks like
    // one.
    EXPECT_TRUE(ProtectSecret(QString()).isEmpty());
    // Protected for another user: no password rather than garbage.
    rsSetRegistryFolder(DataFile(QStringLiteral("other-user")));
    // The stored text is the same one that was readable a moment ago. Only the registry folder has
    // changed, so the protection depends on that folder.
    EXPECT_TRUE(UnprotectSecret(stored).isEmpty());
}

TEST_F(LoginTest, OracleFrameTakesFieldsFromTheProgramIniAndTheLoadDefaultsFlag)
{
    // The password is plain here, whereas the InterBase test uses a protected one: the ini file
    // may hold either form.
    WriteFile(ProgramFile(QStringLiteral("korvel.ini")),
              "[ORA]\nUserName=scott\nPassword=tiger\nServerName=orcl\n");
    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLoadDefaults=1\n");
    auto frame = MakeOraFrame(&owner);
    EXPECT_EQ(frame->UserName(), QStringLiteral("scott"));
    EXPECT_EQ(frame->Password(), QStringLiteral("tiger"));
    EXPECT_EQ(frame->ServerName(), QStringLiteral("orcl"));
    // A global flag, not a member of the frame; it reflects LoadDefaults=1 from Settings.ini.
    EXPECT_TRUE(LoginLoadDefaults);
}

TEST_F(LoginTest, FramesSpeakEnglishForAnotherLocale)
{
    WriteFile(ProgramFile(QStringLiteral("Settings.ini")), "[Main]\nLocale=1033\n");
    auto frame = MakeIBFrame(&owner);
    EXPECT_EQ(frame->btnSave->text(), QStringLiteral("Backup"));
    EXPECT_EQ(frame->gbBackup->title(), QStringLiteral("Backup/restore"));
    try {
        // No server name has been set in this frame, and the request is refused with an exception.
        // Its text follows the locale like the captions do, and the trailing blank is part of it.
        frame->BackupTo(DataFile(QStringLiteral("a.zip")));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Backup/restore is available in local connection mode. "));
    }
}

TEST_F(LoginTest, FieldsAreSavedWhenTheDialogCloses)
{
    auto frame = MakeIBFrame(&owner);
    frame->SetServerName(database);
    owner.show();
    owner.close();
    // The frame is still alive at this point, so the save was caused by closing the owner and not
    // by the frame's destruction.
    EXPECT_TRUE(StoreContents().contains(database.toUtf8()));
}

TEST_F(LoginTest, BackupButtonsOnlyBeforeTheMainWindowExists)
{
    {
        auto frame = MakeIBFrame(&owner);
        EXPECT_TRUE(frame->btnSave->isEnabled());
        EXPECT_TRUE(frame->btnRestore->isEnabled());
    }
    // Merely existing is enough; the window is never shown. The second frame is created after it,
    // so its buttons must come up disabled.
    QMainWindow mainWindow;
    auto frame = MakeIBFrame(&owner);
    EXPECT_FALSE(frame->btnSave->isEnabled());
    EXPECT_FALSE(frame->btnRestore->isEnabled());
}

TEST_F(LoginTest, ButtonsAskForTheirFilesAndACancelDoesNothing)
{
    auto frame = MakeIBFrame(&owner);
    frame->SetServerName(database);
    QList<QPair<int, QString>> asked;
    QString answer;
    // Takes the place of the real file dialog. The answer is captured by reference, so changing
    // the variable changes what the next click receives, and an empty string means that the user
    // cancelled.
    frame->FileDialog = [&](TFrameSDIBLogin::DialogKind kind, const QString &folder) {
        asked.append({kind, folder});
        return answer;
    };
    frame->btnSave->click();
    EXPECT_TRUE(messages.isEmpty());
    answer = DataFile(QStringLiteral("via-button.zip"));
    frame->btnSave->click();
    // Exactly one message in the list: the successful save added it and the cancelled one before
    // added nothing.
    EXPECT_EQ(messages, QStringList{QStringLiteral("База сохранена в файл ") + answer});

    answer = DataFile(QStringLiteral("chosen.fdb"));
    frame->edServerName->Button()->click();
    EXPECT_EQ(frame->ServerName(), answer);
    EXPECT_EQ(frame->edServerName->Items().first(), answer);
    const QString dataFolder = QFileInfo(database).absolutePath();
    // Cancelled save, completed save, database choice: the cancelled request counts too, because
    // the dialog was still asked.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[0], (QPair<int, QString>{TFrameSDIBLogin::SaveArchive, dataFolder}));
    EXPECT_EQ(asked[2], (QPair<int, QString>{TFrameSDIBLogin::ChooseDatabase, dataFolder}));
    // The chosen file does not exist: the next choice starts in the program folder.
    frame->edServerName->Button()->click();
    EXPECT_EQ(asked[3].second, ProgramFolder());
}

TEST_F(LoginTest, IniValuesInEitherEncodingAndAnyLetterCase)
{
    const QString ini = ProgramFile(QStringLiteral("any.ini"));
    // Several rules in one file: a key counts only inside its own section, so Name under Other is
    // ignored; letter case does not matter; blanks around key and value are dropped; both kinds of
    // line ending work.
    WriteFile(ini, "; comment\n[Other]\nName=wrong\n[MAIN]\r\n name = Сервер  \r\nFlag=1\nOff=false\nBad=x\n");
    EXPECT_EQ(ReadIniString(ini, QStringLiteral("main"), QStringLiteral("NAME")), QStringLiteral("Сервер"));
    EXPECT_EQ(ReadIniString(ini, QStringLiteral("Main"), QStringLiteral("Missing"), QStringLiteral("d")),
              QStringLiteral("d"));
    // Each default is the opposite of the value in the file, so here and in the next check the
    // result must come from the file. Bad=x is neither true nor false and gives back the default.
    EXPECT_TRUE(ReadIniBool(ini, QStringLiteral("Main"), QStringLiteral("Flag"), false));
    EXPECT_FALSE(ReadIniBool(ini, QStringLiteral("Main"), QStringLiteral("Off"), true));
    EXPECT_TRUE(ReadIniBool(ini, QStringLiteral("Main"), QStringLiteral("Bad"), true));
    // These bytes are not valid UTF-8, as D1 would need a continuation byte after it and E5 is
    // none. The reader has to fall back to the other encoding to get the same word as before.
    WriteFile(ini, "[Main]\nName=\xD1\xE5\xF0\xE2\xE5\xF0\n"); // Windows-1251
    EXPECT_EQ(ReadIniString(ini, QStringLiteral("Main"), QStringLiteral("Name")), QStringLiteral("Сервер"));
}
