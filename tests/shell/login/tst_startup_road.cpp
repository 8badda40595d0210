/*
 * Runs the program's start, log-in, work and close against a real database file in a temporary
 * folder, and checks the windows, sessions and stored values that result. The fixture prepares
 * files, environment, schema scripts and handlers; a test then writes its settings, calls
 * StartProgram, sets its hooks and calls FormCreate, which does the start and returns false when
 * it stops. Questions take their answers from dialogs.answers, messages gather in shown, and
 * timers answer windows that block the test. Sessions, handlers and environment variables are
 * global, so a second start within a test must first drop startup, window and sessions, in that
 * order.
 */
#include "form_nodes.h"
#include "../../framework/tst_db_fixture.h"
#include "embedded_db.h"
#include "layout_check.h"
#include "shell_window_fixture.h"

#include "db/db_schema.h"
#include "fw_exchange_db.h"
#include "lang_texts.h"
#include "login/login_frame.h"
#include "login/login_module.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "form_small_dialogs.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "select_builders.h"
#include "form_glue/shell_form_glue.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "login/shell_login.h"
#include "shell_module.h"
#include "shell_schema.h"
#include "login/shell_splash.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "shell_states.h"
#include "tree/shell_tree_search.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"
#include "sql/sd_session.h"

#include <QBuffer>
#include <optional>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QDir>
#include <QTimer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// The whole program on a temporary folder: its files beside it, a database
// that does not exist yet, the administrator's password from the environment
// and scripted answers to its questions.
class StartupRoadTest : public MainWindowTest
{
protected:
    // Runs once for the whole suite; the base class goes first, and the engine folders are set
    // before a test can open a database.
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        UseTestEngineFolders();
    }

    // A failed assertion in here skips the test's body, but TearDown still runs, so TearDown has
    // to cope with a set-up that stopped half way.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Drops the window the base class may have made, because each test makes its own in
        // StartProgram once its settings are written.
        window.reset();
        const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/");
        // Copies and not the originals, so that a test may damage or delete them. They are looked
        // for two levels above the test program's folder.
        for (const char *name : {"settings.bin", "korvel.bin"})
            ASSERT_TRUE(QFile::copy(bin + QLatin1String(name), dir.filePath(QLatin1String(name)))) << name;
        // This is only a path. The file appears during FormCreate, which is how the tests tell a
        // first start from a later one.
        database = dir.filePath(QStringLiteral("db/korvel.fdb"));
        // The variable takes bytes, so the path is converted to the file system's encoding; a
        // temporary folder with non-Latin letters in its name would otherwise be lost.
        qputenv("KORVEL_DATABASE", QFile::encodeName(database));
        // Holds Cyrillic letters beside the Latin ones, so log-ins with it also test how non-ASCII
        // passwords are encoded.
        qputenv("KORVEL_ADMIN_PASSWORD", "Adm1n-пароль");
        SetProgramIniFileName(dir.filePath(QStringLiteral("korvel.ini")));
        RegisterLoginModule();
        // SetUp runs before each test, but this registration is made once for the whole process
        // and TearDown does not take it back. The log-in module, on the other hand, is registered
        // and unregistered around each test.
        static bool shellRegistered = false;
        if (!shellRegistered) {
            RegisterShellModule();
            shellRegistered = true;
        }
        // The tests compare the whole tree with a fixed list of four nodes, so it may hold no form
        // nodes beyond those they expect.
        UnregisterShippedFormNodes();
        // The identifier sequences come with the reference books' module,
        // which this test program does not hold.
        RegisterSchemaScript(QStringLiteral("road-test-sequences"), 150,
                             QStringLiteral("create table sequences (id numeric(18,0), name varchar(250), "
                                            "fvalue numeric(18,0));"));
        // Adds folder 7000 and, inside it, the form node 7001. The form's identifier and its form
        // number are both 7001, so FindByNum(7001) and TObjectID::fromInt(7001) lead to the same
        // node.
        RegisterSchemaScript(QStringLiteral("road-test"), 900,
                             TreeNodeInsertSQL(7000, -1, QStringLiteral("Документы"), QString(), QString(), 0) +
                                 TreeNodeInsertSQL(7001, 7000, QStringLiteral("Тестовая форма"), QString(),
                                                   QStringLiteral("TFormShellTestWindow"), 7001));
        PackedMode = true;
        // Messages are collected instead of being shown, so none of them blocks the test. The
        // handler holds a pointer to this fixture and must be removed before the fixture goes.
        SetShowMsgHandler([this](const QString &text) { shown << text; });
    }

    // Undoes SetUp roughly from the inside out: first the objects that use the sessions, then the
    // sessions, then the registrations and the database file, and the global settings last.
    void TearDown() override
    {
        // Goes before the window, because startup was built on a plain pointer to it.
        startup.reset();
        window.reset();
        FreeSessions();
        // The scripts are taken out by the names they were registered under; SetUp registers them
        // anew for the next test.
        UnregisterSchemaScripts(QStringLiteral("road-test"));
        UnregisterSchemaScripts(QStringLiteral("road-test-sequences"));
        UnregisterLoginModule();
        TSDIBObjectFactory::ReleaseInstance();
        // Comes after FreeSessions, so that no session of the program still holds the file.
        DropDatabaseFile(database);
        // The handler captured this fixture, which is destroyed right after TearDown.
        SetShowMsgHandler(nullptr);
        qunsetenv("KORVEL_DATABASE");
        qunsetenv("KORVEL_ADMIN_PASSWORD");
        SetProgramIniFileName(QString());
        MainWindowTest::TearDown();
    }

    // Stores a switched-on auto-log-in for the administrator of the INTERBASE kind. FormCreate
    // reads it, so call this first; a wrong password here leads to the refused log-in and the
    // log-in window.
    void EnableAutoLogin(const QString &password)
    {
        WriteAutoLoginSettings({true, QStringLiteral("INTERBASE"), QStringLiteral("ADMINISTRATOR"), password});
    }

    // Makes the window and the startup object but does not start anything. FormCreate is left to
    // the test so that it can set hooks or clear messages in between. When called a second time,
    // startup must be reset first, as assigning a new window destroys the old one it points to.
    void StartProgram()
    {
        window = std::make_unique<TMainForm>();
        startup = std::make_unique<TShellStartup>(window.get());
    }

    // Goes by the path of the database file and not through MainSession, so the tests use it to
    // see what the program has really committed.
    QVariant Scalar(const QString &sql) { return ScalarIn(database, sql); }

    // Full path of the test database; the program gets the same path from the environment.
    QString database;
    // Texts of the messages in the order they came. They add up over the whole test, so a test
    // with several starts clears the list itself.
    QStringList shown;
    // Uses the window held by the base class, so it must be gone before that window is.
    std::unique_ptr<TShellStartup> startup;
};

// Cancels every log-in window that shows, counting them.
class LoginWindowCanceller
{
public:
    // Looks every 20 ms at the top-level windows. The timer also fires inside the event loop of a
    // modal log-in window, which is what lets it close a window that is blocking the test. The
    // object has to exist before the call that opens the window.
    LoginWindowCanceller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // A rejected window is hidden, so the visibility check keeps it from being counted
                // again at the next tick.
                if (auto *login = qobject_cast<TFormInternalLogin *>(w); login && login->isVisible()) {
                    ++shownWindows;
                    login->reject();
                }
            }
        });
        m_timer.start(20);
    }
    // Counts openings of the window, so 1 means that it was not offered again after being given
    // up.
    int shownWindows = 0;

private:
    QTimer m_timer;
};

// Lists the texts of the first column from the top down, each parent before its children and
// collapsed branches included. With folder 7000 holding form 7001 the result has the folder's name
// followed by the form's.
QStringList treeTexts(TShellTreeWindow *view)
{
    QStringList names;
    for (QTreeWidgetItemIterator it(view); *it; ++it)
        names << (*it)->text(0);
    return names;
}

} // namespace

// Follows one whole session: creating the database, logging in, showing the tree, opening a form
// and closing. The later checks build on the earlier ones, so their order matters.
TEST_F(StartupRoadTest, FirstStartLogInTreeNodeAndClose)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    // On failure the collected messages are printed, as they hold the program's own reason for
    // stopping.
    ASSERT_TRUE(startup->FormCreate()) << shown.join(QLatin1Char('\n')).toStdString();

    // First start: the database with the schema of every module.
    EXPECT_TRUE(QFileInfo::exists(database));
    // Log-in: both sessions, the user, the stamp of the log-in.
    ASSERT_NE(MainSession, nullptr);
    EXPECT_TRUE(MainSession->Connected());
    ASSERT_NE(ServiceSession(), nullptr);
    EXPECT_TRUE(ServiceSession()->Connected());
    // The service session must be a connection of its own and not a second name for the main one.
    EXPECT_NE(ServiceSession(), MainSession);
    ASSERT_NE(SessionUser(), nullptr);
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("ADMINISTRATOR"));
    EXPECT_EQ(MainSession->UserName, QStringLiteral("ADMINISTRATOR"));
    EXPECT_EQ(UserRegistryRoot, QStringLiteral("Software\\Tellarn\\Корвел 3\\ADMINISTRATOR"));
    // The administrator's row has the number -3, here and in the other tests. A time that is not
    // null shows that the log-in was stamped in the database.
    EXPECT_FALSE(Scalar(QStringLiteral("select logintime from user_groups where group_id = -3")).isNull());
    EXPECT_TRUE(Scalar(QStringLiteral("select clientversion from user_groups where group_id = -3"))
                    .toString()
                    .contains(QStringLiteral(" Build ")));
    // The window shows the user name, a space and the path of the database.
    EXPECT_EQ(window->CurrentUserText(), QStringLiteral("ADMINISTRATOR ") + database);
    // The exchange database: set up beside the program, not connected.
    ASSERT_NE(ExchangeSession(), nullptr);
    EXPECT_FALSE(ExchangeSession()->Connected());
    EXPECT_TRUE(static_cast<TSDSession *>(ExchangeSession())
                    ->ParamValue(QStringLiteral("REMOTE DATABASE"))
                    .endsWith(QStringLiteral("/DB/expimp.gdb")));
    EXPECT_TRUE(static_cast<TSDSession *>(ExchangeSession())->Params.contains(QStringLiteral("PASSWORD=quillbent")));

    // The tree the administrator may see; the administration menus are on.
    EXPECT_EQ(treeTexts(window->TreeView()),
              (QStringList{QStringLiteral("Задачи"), QStringLiteral("Документы"), QStringLiteral("Тестовая форма"),
                           QStringLiteral("Администрирование")}));
    EXPECT_TRUE(window->Action(QStringLiteral("btEdit"))->isEnabled());
    EXPECT_TRUE(window->Menu(QStringLiteral("dxBarSubItemAdmin"))->menuAction()->isVisible());

    // A node opens its form; opening it again brings the same window.
    window->show();
    // Looks the node up by its form number; the window then builds the form's object name from it,
    // so 7001 gives Form7001.
    TFormTreeNode *node = startup->Tree().FindByNum(7001);
    ASSERT_NE(node, nullptr);
    TFormBase *form = window->OpenTreeNode(node);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("Form7001"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Тестовая форма"));
    // Compares pointers: the second call must return the same form and not an equal new one.
    EXPECT_EQ(window->OpenTreeNode(node), form);
    // Makes the test node the current one before the close, which keeps the position in the tree.
    window->TreeView()->setCurrentItem(window->TreeView()->ItemOf(node->ID()));

    // Closing asks, closes the windows, keeps the tree node and lets the sessions go.
    dialogs.answers = {mrYes};
    // The close asks one question, and the single answer given above serves it.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Выйти из программы?")});
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    // The close disconnects the sessions but leaves the objects in place, so MainSession can still
    // be asked. A test that starts again has to call FreeSessions itself.
    EXPECT_FALSE(MainSession->Connected());
    EXPECT_FALSE(ServiceSession()->Connected());
}

// Checks that the services the forms reach through global accessors are the shell's own while a
// user is logged in, and are taken away when the window closes.
TEST_F(StartupRoadTest, FormHooksFollowTheLoggedInSession)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    EXPECT_EQ(EditRights(), &ShellFormServices());
    EXPECT_EQ(ListServices().CurrentUserName(), QStringLiteral("ADMINISTRATOR"));
    EXPECT_TRUE(ListServices().IsAdministrator());
    const std::unique_ptr<TDataSet> users = OpenSelect(MainSession, QStringLiteral("select name from user_groups"));
    EXPECT_GE(users->RecordCount(), 3);

    dialogs.answers = {mrYes};
    window->close();
    EXPECT_EQ(EditRights(), nullptr);
    // ListServices returns a reference, so it has an object to give even after the close. The cast
    // brings both addresses to the same interface before they are compared; without it they would
    // be pointers to different types.
    EXPECT_NE(&ListServices(), static_cast<IListServices *>(&ShellFormServices()));
    // The session object is still there but no longer connected, so a query must throw instead of
    // returning an empty result.
    EXPECT_THROW(OpenSelect(MainSession, QStringLiteral("select name from user_groups")), Exception);
}

// Starts twice on the same database. The first run stores the tree position at its close, the
// second has to find the database, log in and restore that position.
TEST_F(StartupRoadTest, TheNextStartLogsInToTheExistingDatabaseAndSelectsTheLastNode)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    // Loads the tree with node 7001 selected; this is the position that the close has to keep.
    window->LoadTaskTree(TObjectID::fromInt(7001));
    dialogs.answers = {mrYes};
    window->close();
    // Startup goes before the window it points to, and the sessions last, so that the second start
    // finds nothing left over from the first.
    startup.reset();
    window.reset();
    FreeSessions();

    // The administrator's password is not asked again; the tree opens where it was left.
    qunsetenv("KORVEL_ADMIN_PASSWORD");
    // With the variable gone, the stored auto-log-in is the only source of the password.
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    // Checked for null first, as the next line reads the node.
    ASSERT_NE(window->TreeView()->SelectedNode(), nullptr);
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(7001));
}

// The main window opens at the size and with the tree width it was closed with.
TEST_F(StartupRoadTest, TheMainWindowsPlacementAndTreeWidthAreKeptBetweenSessions)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Measured from the free area of the screen and not from 0,0, so that a task bar on the top or
    // left edge does not cover the chosen place.
    const QRect placed(available.topLeft() + QPoint(30, 40), QSize(640, 480));
    // The first pass changes size and place, the second expects to find them. Both go through a
    // complete start and close, since the values have to outlive the objects.
    for (const int session : {1, 2}) {
        SCOPED_TRACE(session);
        StartProgram();
        ASSERT_TRUE(startup->FormCreate());
        window->show();
        auto *splitter = window->findChild<QSplitter *>(QStringLiteral("SplitterTree"));
        ASSERT_NE(splitter, nullptr);
        if (session == 1) {
            // Makes sure the default differs from the chosen place; if they were equal, the second
            // pass would succeed without anything being kept.
            EXPECT_NE(window->geometry(), placed);
            window->setGeometry(placed);
            // The two parts and the handle add up to the window's width, so the splitter has no
            // reason to scale them. With a handle of 5 pixels the parts are 180 and 640 - 180 - 5
            // = 455.
            splitter->setSizes({180, placed.width() - 180 - splitter->handleWidth()});
        } else {
            EXPECT_EQ(window->geometry(), placed);
            EXPECT_EQ(splitter->sizes().value(0), 180);
        }
        dialogs.answers = {mrYes};
        window->close();
        startup.reset();
        window.reset();
        FreeSessions();
        // The variable is needed for the first start, which creates the database; the second start
        // runs without it.
        qunsetenv("KORVEL_ADMIN_PASSWORD");
    }
}

// Logs in a second time beside a working session and fails twice, first with a wrong password and
// then as a blocked user. Both times the sessions made for the attempt must go and the old ones
// stay as they were.
TEST_F(StartupRoadTest, AFailedLogInFreesBothSessionsAndSaysWhy)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    TDMSession *previous = MainSession;
    // The number of sessions before the attempts. Comparing with it shows whether a failed attempt
    // left one behind.
    const int sessions = TSDIBObjectFactory::Instance()->GetChildCount();

    TFormInternalLogin login;
    // The kind is given in small letters although it is registered as INTERBASE, so the search
    // must ignore case.
    ASSERT_TRUE(login.SelectKind(QStringLiteral("interbase")));
    ASSERT_NE(login.Frame(), nullptr);
    EXPECT_EQ(login.Frame()->ServerName(), database);
    try {
        login.DoLogin(QStringLiteral("ADMINISTRATOR"), QStringLiteral("wrong"));
        // Reached only when the log-in succeeds by mistake; without it a missing exception would
        // pass unnoticed.
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз"));
    }
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetChildCount(), sessions);
    // The global session must still be the one from before the attempt and still connected, so
    // that the running program can go on.
    EXPECT_EQ(MainSession, previous);
    EXPECT_TRUE(previous->Connected());
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("ADMINISTRATOR"));

    // A blocked user gets the system's own words.
    {
        // Committed below, because the log-in that follows opens sessions of its own and would not
        // see a change that is still pending in MainSession.
        TpdUserGroup *user = TPDObject::CreateById<TpdUserGroup>(MainSession, TObjectID::fromInt(-3));
        user->SetGType(UserTypeBlocked);
        user->Save();
        MainSession->Commit();
        user->Free();
    }
    try {
        // The password is the right one this time, so being blocked is the only reason left for a
        // refusal.
        login.DoLogin(QStringLiteral("ADMINISTRATOR"), QStringLiteral("Adm1n-пароль"));
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Пользователь заблокирован. Вход невозможен!"));
    }
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetChildCount(), sessions);
}

// Covers the path in which auto-log-in cannot even be tried, the user gives up the window and
// confirms leaving. FormCreate must then return false with no user logged in.
TEST_F(StartupRoadTest, AutoLogInForAnUnknownKindShowsTheWindowAndGivingUpAsksToClose)
{
    WriteAutoLoginSettings({true, QStringLiteral("NOSUCHKIND"), QStringLiteral("ADMINISTRATOR"), QString()});
    StartProgram();
    // The window opens (the auto-log-in names no registered kind); it is
    // cancelled, and the close question ends the program.
    LoginWindowCanceller canceller;
    // Yes to the close question ends the start. After No the choice would come again, as the test
    // for the change of user shows.
    dialogs.answers = {mrYes};
    EXPECT_FALSE(startup->FormCreate());
    EXPECT_EQ(canceller.shownWindows, 1);
    EXPECT_TRUE(window->CloseConfirmed());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Выйти из программы?")});
    EXPECT_EQ(SessionUser(), nullptr);
}

// The list of modules is read before the database is touched, so a name that cannot be loaded must
// leave no database behind. The line starting with a semicolon in the list is a remark and is
// skipped.
TEST_F(StartupRoadTest, AnUnknownModuleStopsTheStartWithItsName)
{
    ASSERT_TRUE(WriteTestFile(dir.filePath(QStringLiteral("login.ini")), QByteArray("; modules\nnosuchmodule\n")));
    StartProgram();
    EXPECT_FALSE(startup->FormCreate());
    // Stops the test when there is no message, because the next line reads the first one.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Не могу загрузить nosuchmodule\r\n"))) << shown[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(database));
}

TEST_F(StartupRoadTest, MissingSettingsContainerStopsTheStart)
{
    QFile::remove(dir.filePath(QStringLiteral("settings.bin")));
    StartProgram();
    EXPECT_FALSE(startup->FormCreate());
    EXPECT_EQ(shown, QStringList{QStringLiteral(
                         "Файл настройки settings.bin не найден!\r\nТребуется повторная переустановка приложения!")});
}

// Puts three kinds of broken content in place of the container and starts the program on each.
// Each start must fail with exactly one message and leave the file byte for byte as it was.
TEST_F(StartupRoadTest, ADamagedSettingsContainerStopsTheStartWithAMessageAndStaysForInspection)
{
    const QString path = dir.filePath(QStringLiteral("settings.bin"));
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray good = original.readAll();
    original.close();
    // More than 16 bytes make both cuts real ones: the first 8 bytes and the first half are then
    // each shorter than the whole container.
    ASSERT_GT(good.size(), 16);
    // The buffer is not cleared when it is made, so the loop below has to fill every byte of it.
    QByteArray random(4096, Qt::Uninitialized);
    // The bytes look random but are the same in each run, so a failure can be repeated. The first
    // three are 13, 151 and 38, and the row repeats after 251 bytes.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    const QList<QPair<const char *, QByteArray>> cases{
        {"cut short", good.left(good.size() / 2)}, {"header only", good.left(8)}, {"random bytes", random}};
    for (const auto &[name, bytes] : cases) {
        ASSERT_TRUE(WriteTestFile(path, bytes)) << name;
        startup.reset(); // before the window it works on
        StartProgram();
        // Messages of the earlier cases would otherwise be counted with this one's.
        shown.clear();
        EXPECT_FALSE(startup->FormCreate()) << name;
        ASSERT_EQ(shown.size(), 1) << name;
        EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\r\nТребуется повторная переустановка приложения!")))
            << name << ": " << shown[0].toStdString();
        EXPECT_FALSE(shown[0].trimmed().startsWith(QStringLiteral("\r\n"))) << name << ": the message says why";
        QFile left(path);
        ASSERT_TRUE(left.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(left.readAll(), bytes) << name << ": the file stays as it was for inspection";
    }
}

// Goes through an archive that must be refused whole, one that is unpacked and deleted, and a
// folder without its main container.
TEST_F(StartupRoadTest, ProgramArchivesAreUnpackedOnlyInsideTheProgramFolder)
{
    // An archive with an item that climbs out of the program folder.
    const QString archive = dir.filePath(QStringLiteral("korvel.zip"));
    {
        // The block ends the archive object before the program opens the same file.
        QuaZip zip(archive);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        // The harmless item comes first on purpose: its absence afterwards shows that the names
        // are checked before anything is written, and not item by item while unpacking.
        for (const char *name : {"inside.txt", "../outside.txt"}) {
            QuaZipFile file(&zip);
            // An archive takes one item at a time, so each item is closed before the next is
            // opened.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name))));
            file.write("x");
            file.close();
        }
        zip.close();
    }
    // This is where the second item would land, in the parent of the program folder. The file is
    // removed beforehand, as a leftover of an earlier run would look like a failure.
    const QString outside = QFileInfo(dir.path()).dir().filePath(QStringLiteral("outside.txt"));
    QFile::remove(outside);
    EXPECT_THROW(UnpackProgramData(true), Exception);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("inside.txt"))));

    // A sound archive is unpacked and removed; the containers load.
    QFile::remove(archive);
    {
        QuaZip zip(archive);
        ASSERT_TRUE(zip.open(QuaZip::mdCreate));
        QuaZipFile file(&zip);
        // The item lies in a folder that the program folder does not have yet, so unpacking has to
        // create it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("Form/readme.txt"))));
        file.write("x");
        file.close();
        zip.close();
    }
    UnpackProgramData(true);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Form/readme.txt"))));
    EXPECT_FALSE(QFileInfo::exists(archive));

    // Without "korvel.bin" the packed mode cannot start.
    QFile::remove(dir.filePath(QStringLiteral("korvel.bin")));
    // The archive is already gone at this point, so the missing container alone causes the error.
    try {
        UnpackProgramData(true);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл ") + dir.path() + QStringLiteral("/korvel.bin не найден!"));
    }
}

// Swaps the main session's database parameter for an alias and sets the exchange database up
// again. The connection itself is not touched, only the list of parameters.
TEST_F(StartupRoadTest, ExchangeDatabaseOfAServerAliasIsTheServersEmptyAlias)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    auto *main = static_cast<TSDSession *>(MainSession);
    // Kept so that the session gets its real parameters back before the clean-up.
    const QStringList saved = main->Params;
    // The old line is removed before the new one is added, so that the list holds a single value
    // for the key.
    main->Params.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("REMOTE DATABASE=")); });
    // A server and an alias, with no folder in it, in place of the file path that the program
    // started with.
    main->Params << QStringLiteral("REMOTE DATABASE=dbhost:korvel");
    SetupExchangeDatabase();
    EXPECT_EQ(static_cast<TSDSession *>(ExchangeSession())->ParamValue(QStringLiteral("REMOTE DATABASE")),
              QStringLiteral("localhost:empty"));
    main->Params = saved;
}

// Changes from the administrator to a new user without rights while a form is open. The run is
// scripted: an empty pick, the question answered No, a pick with a wrong password, then the same
// pick with the right one.
TEST_F(StartupRoadTest, ChangeOfUserClosesTheWindowsAndChecksThePassword)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    TObjectID anna;
    {
        TpdUserGroup *user = TFWObject::Create<TpdUserGroup>(MainSession);
        user->SetName(QStringLiteral("ANNA"));
        // The user's name goes into the encoded text together with the password, so the name used
        // here must match the one that is set above.
        user->SetPassword(EncodeUserPassword(UserPasswordText(QStringLiteral("ANNA"), QStringLiteral("pw"))));
        user->Save();
        // The change of user has to find this record in the database, so it is committed before
        // the start of the change.
        MainSession->Commit();
        // The identifier is copied before Free, after which the object may not be used.
        anna = user->GetID();
        user->Free();
    }
    window->show();
    ASSERT_NE(window->OpenTreeNode(startup->Tree().FindByNum(7001)), nullptr);

    // Nothing picked first: the close question is answered No, and the
    // choice comes again; then a wrong password, then the right one.
    QList<TObjectID> picks = {TObjectID(), anna, anna};
    // Gives out the three picks in order. The list holds no fourth, so the change must end with
    // the third. The hook refers to a local list and is therefore removed before the test ends.
    startup->Hooks().PickUser = [&picks] { return picks.takeFirst(); };
    dialogs.answers = {mrNo};
    int prompts = 0;
    QTimer answering;
    // Fires while the password prompt runs its own event loop; the test itself stands still in
    // LoginAndStart at that time.
    QObject::connect(&answering, &QTimer::timeout, [&prompts] {
        auto *prompt = qobject_cast<TFormBaseParameter *>(QApplication::activeModalWidget());
        if (!prompt)
            return;
        // The counter is read before it is raised: the first prompt finds 0 and gets the wrong
        // password, the second finds 1 and gets the right one.
        prompt->edParam->setText(prompts++ == 0 ? QStringLiteral("wrong") : QStringLiteral("pw"));
        prompt->OkButton()->click();
    });
    answering.start(10);
    const bool changed = startup->LoginAndStart(true, nullptr);
    answering.stop();
    startup->Hooks().PickUser = nullptr;

    ASSERT_TRUE(changed);
    // Two prompts for three picks: the empty pick led to the close question and not to a password.
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Неверный пароль.")});
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Выйти из программы?")});
    // The question was answered No, so the window must not count as being closed.
    EXPECT_FALSE(window->CloseConfirmed());
    ASSERT_NE(SessionUser(), nullptr);
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("ANNA"));
    EXPECT_EQ(MainSession->UserName, QStringLiteral("ANNA"));
    EXPECT_TRUE(MainSession->Connected());
    EXPECT_EQ(UserRegistryRoot, QStringLiteral("Software\\Tellarn\\Корвел 3\\ANNA"));
    // The form of node 7001 was open under the administrator and must not stay open for the next
    // user.
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    // No rights, no administrator: the tree keeps its root only and the
    // administration is off.
    EXPECT_EQ(treeTexts(window->TreeView()), QStringList{QStringLiteral("Задачи")});
    EXPECT_FALSE(window->Action(QStringLiteral("btEdit"))->isEnabled());
    EXPECT_FALSE(window->Menu(QStringLiteral("dxBarSubItemAdmin"))->menuAction()->isVisible());
    EXPECT_FALSE(Scalar(QStringLiteral("select logintime from user_groups where name = 'ANNA'")).isNull());
}

// Checks the rules that keep the working date and the period together, by calling them directly
// with dates counted from today.
TEST_F(StartupRoadTest, WorkingDateFollowsTodayAndThePeriodFollowsIt)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    const QDate today = QDate::currentDate();
    // Gives the date so many days from today, so day(-5) is five days ago; the test thus does not
    // depend on the calendar.
    auto day = [&today](int offset) { return TDateTime::fromDate(today.addDays(offset)); };

    // A working date of days ago and a period that ended before it: the
    // date becomes today and the period loses its end.
    SetDateWork(day(-5));
    SetDateWPeriod(day(-60), day(-30));
    startup->RollWorkingDate();
    EXPECT_EQ(GetDateWork(), day(0));
    EXPECT_EQ(GetDateWPeriodBegin(), day(-60));
    // A date value of zero or less stands for a date that is not set.
    EXPECT_LE(GetDateWPeriodEnd().value(), 0) << "no end";
    // The same day again changes nothing.
    startup->RollWorkingDate();
    EXPECT_EQ(GetDateWork(), day(0));
    EXPECT_EQ(GetDateWPeriodBegin(), day(-60));

    // A period that begins after the working date: its begin moves to it.
    SetDateWPeriod(day(3), day(10));
    // The working date is day 0, so the period 3 to 10 becomes 0 to 10; its end stays where it
    // was.
    startup->FitPeriodToWorkingDate();
    EXPECT_EQ(GetDateWPeriodBegin(), day(0));
    EXPECT_EQ(GetDateWPeriodEnd(), day(10));

    // The working date brought into the period.
    SetDateWPeriod(day(-20), day(-10));
    // The working date 0 lies after the period -20 to -10, so it moves to the nearer edge, which
    // is -10.
    startup->FitWorkingDateToPeriod();
    EXPECT_EQ(GetDateWork(), day(-10));
    SetDateWPeriod(day(2), TDateTime());
    // Now the working date is -10 and the period starts at 2 with no end, so the date moves up to
    // the begin. The change is announced, and the next check reads that notice.
    startup->FitWorkingDateToPeriod();
    EXPECT_EQ(GetDateWork(), day(2));
    EXPECT_TRUE(startup->LastNotice().startsWith(QStringLiteral("Изменение рабочей даты: Рабочая дата изменена на ")));
    // An empty notice takes the shown one away.
    ShowTrayHint(QString(), QString(), 0);
    EXPECT_TRUE(startup->LastNotice().isEmpty());
    EXPECT_TRUE(window->StatusMessage().isEmpty());
    MainSession->Rollback();
}

namespace {

QDate Day(int year, int month, int day)
{
    return QDate(year, month, day);
}

// What a date editor of the bars shows for a date that is not set. The filter toolbar test meets
// it as 01.01.0100.
const QDate BarEmptyDate(100, 1, 1);

// The administrator's own constant as the database holds it.
QString OwnConstant(const QString &database, const char *code)
{
    return ScalarIn(database, QStringLiteral("select fvalue from constants where indication = 1 and user_id = -3 "
                                             "and kod = '") +
                                  QLatin1String(code) + QLatin1Char('\''))
        .toString();
}

} // namespace

// Each step puts the dates into a known state, changes one editor as the user would, and then
// compares three places: the session's values, the editors and the constants in the database.
TEST_F(StartupRoadTest, StatusBarKeepsTheWorkingDateAndPeriodConsistentAndCommitsThem)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    auto *work = window->findChild<QDateEdit *>(QStringLiteral("WorkDate"));
    auto *begin = window->findChild<QDateEdit *>(QStringLiteral("PeriodFrom"));
    auto *end = window->findChild<QDateEdit *>(QStringLiteral("PeriodTo"));
    ASSERT_TRUE(work && begin && end);
    auto stored = [this](const char *code) { return OwnConstant(database, code); };

    // A working date after the period: the period loses its end.
    SetDateWPeriod(TDateTime::fromDate(Day(2012, 1, 1)), TDateTime::fromDate(Day(2012, 6, 30)));
    // Setting the date in the editor sends its change signal, which starts the same handling as
    // typing. 15 July lies after the end of 30 June, so the end is dropped.
    work->setDate(Day(2012, 7, 15));
    EXPECT_EQ(GetDateWork().date(), Day(2012, 7, 15));
    EXPECT_LE(GetDateWPeriodEnd().value(), 0);
    EXPECT_EQ(end->date(), BarEmptyDate) << "an end that is not set shows empty";
    EXPECT_EQ(begin->date(), Day(2012, 1, 1));
    EXPECT_EQ(stored("DATE_WORK"), QStringLiteral("15.07.2012")) << "committed";
    EXPECT_EQ(stored("DATE_WPERIOD_BEGIN"), QStringLiteral("01.01.2012"));

    // A working date before the period: the begin becomes the working date.
    SetDateWPeriod(TDateTime::fromDate(Day(2012, 8, 1)), TDateTime::fromDate(Day(2012, 12, 31)));
    // The 16th and not the 15th again, because an editor that already shows a date sends no signal
    // when it is set to the same one.
    work->setDate(Day(2012, 7, 16));
    EXPECT_EQ(GetDateWPeriodBegin().date(), Day(2012, 7, 16));
    EXPECT_EQ(begin->date(), Day(2012, 7, 16));
    EXPECT_EQ(end->date(), Day(2012, 12, 31));
    EXPECT_EQ(stored("DATE_WPERIOD_BEGIN"), QStringLiteral("16.07.2012"));

    // An end before the working date brings the working date to it.
    SetDateWPeriod(TDateTime::fromDate(Day(2012, 1, 1)), TDateTime(EmptyDateValue));
    SetDateWork(TDateTime::fromDate(Day(2012, 3, 20)));
    // The period runs from 1 January without an end and the working date is 20 March. An end of 10
    // March would leave the date outside, so it moves back to 10 March.
    end->setDate(Day(2012, 3, 10));
    EXPECT_EQ(GetDateWPeriodEnd().date(), Day(2012, 3, 10));
    EXPECT_EQ(GetDateWork().date(), Day(2012, 3, 10));
    EXPECT_EQ(work->date(), Day(2012, 3, 10));
    EXPECT_EQ(stored("DATE_WPERIOD_END"), QStringLiteral("10.03.2012"));
    EXPECT_EQ(stored("DATE_WORK"), QStringLiteral("10.03.2012")) << "the moved working date is kept too";

    // A begin after the end is taken as it is; the working date follows the begin.
    begin->setDate(Day(2012, 5, 1));
    // The begin of 1 May is later than the end of 10 March. The end is not corrected, and the
    // working date goes from 10 March to 1 May.
    EXPECT_EQ(GetDateWPeriodBegin().date(), Day(2012, 5, 1));
    EXPECT_EQ(GetDateWPeriodEnd().date(), Day(2012, 3, 10));
    EXPECT_EQ(GetDateWork().date(), Day(2012, 5, 1));
    EXPECT_EQ(stored("DATE_WPERIOD_BEGIN"), QStringLiteral("01.05.2012"));
}

// The steps depend on each other: the year typed first stays in force for the quarters and the
// month that follow.
TEST_F(StartupRoadTest, FilterToolbarSetsItsPeriodByYearQuarterOrMonthAndKeepsIt)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    auto *year = window->findChild<QLineEdit *>(QStringLiteral("dxBarFilterYear"));
    auto *quarter = window->findChild<QComboBox *>(QStringLiteral("dxBarFilterQuarter"));
    auto *month = window->findChild<QComboBox *>(QStringLiteral("dxBarFilterMonth"));
    auto *from = window->findChild<QDateEdit *>(QStringLiteral("BarFilterFrom"));
    auto *to = window->findChild<QDateEdit *>(QStringLiteral("BarFilterTo"));
    ASSERT_TRUE(year && quarter && month && from && to);
    EXPECT_EQ(year->maxLength(), 4);
    auto stored = [this](const char *code) { return OwnConstant(database, code); };
    // Joins both dates into one text, so that each check compares the whole period at once.
    auto period = [&] { return from->date().toString(u"dd.MM.yyyy") + u'-' + to->date().toString(u"dd.MM.yyyy"); };

    year->setText(QStringLiteral("2012"));
    EXPECT_EQ(period(), QStringLiteral("01.01.0100-01.01.0100")) << "not while typing";
    // Setting the text from code does not send this signal, so the test sends it in place of the
    // user leaving the field.
    emit year->editingFinished();
    EXPECT_EQ(period(), QStringLiteral("01.01.2012-31.12.2012"));
    EXPECT_EQ(stored("BAR_FILTER_FROM"), QStringLiteral("01.01.2012"));
    EXPECT_EQ(stored("BAR_FILTER_TO"), QStringLiteral("31.12.2012"));

    quarter->setCurrentIndex(quarter->findText(QStringLiteral("2")));
    // Quarter 2 starts in month 3 * 2 - 2 = 4 and runs for three months, April to June; quarter 4
    // starts in month 10.
    EXPECT_EQ(period(), QStringLiteral("01.04.2012-30.06.2012"));
    // A month after a quarter clears the quarter, and the other way round.
    month->setCurrentIndex(month->findText(QStringLiteral("февраль")));
    EXPECT_EQ(quarter->currentText(), QString());
    // 2012 is a leap year, so February must end on the 29th.
    EXPECT_EQ(period(), QStringLiteral("01.02.2012-29.02.2012"));
    quarter->setCurrentIndex(quarter->findText(QStringLiteral("4")));
    EXPECT_EQ(month->currentIndex(), -1);
    EXPECT_EQ(period(), QStringLiteral("01.10.2012-31.12.2012"));
    EXPECT_EQ(stored("BAR_FILTER_TO"), QStringLiteral("31.12.2012"));

    // A year that is not a number counts as 0: the year of "Период с" is used.
    year->setText(QStringLiteral("20x"));
    emit year->editingFinished();
    // Quarter 4 is still chosen and the begin still lies in 2012, so the result is the same period
    // as before.
    EXPECT_EQ(period(), QStringLiteral("01.10.2012-31.12.2012"));

    // A date changed directly is kept and clears year, quarter and month,
    // whose handlers stay quiet meanwhile (the period stays as set).
    from->setDate(Day(2013, 2, 5));
    EXPECT_EQ(year->text(), QString());
    EXPECT_EQ(quarter->currentText(), QString());
    EXPECT_EQ(month->currentIndex(), -1);
    // The begin is now later than the end, and the toolbar leaves it so.
    EXPECT_EQ(period(), QStringLiteral("05.02.2013-31.12.2012"));
    EXPECT_EQ(stored("BAR_FILTER_FROM"), QStringLiteral("05.02.2013"));
    EXPECT_EQ(stored("BAR_FILTER_TO"), QStringLiteral("31.12.2012"));
    MainSession->Rollback();
}

// Starts with department 3 in the settings, chooses it again and then chooses department 12. Only
// a real change may write the settings.
TEST_F(StartupRoadTest, ChoosingAnotherDepartmentWritesItToTheSettingsOnce)
{
    const QString ini = dir.filePath(QStringLiteral("Settings.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Main]\nPdr=3\nLocale=1049\n");
    }
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    // The hooks are set before FormCreate, because the list of departments is filled during the
    // start.
    startup->Hooks().Departments = [](TDMSession *) {
        return QList<QPair<TObjectID, QString>>{{TObjectID::fromInt(3), QStringLiteral("Касса")},
                                                {TObjectID::fromInt(12), QStringLiteral("Склад")}};
    };
    QStringList asked;
    // Notes each name it is asked for, so the test can see that both choices were looked up, the
    // unchanged one too.
    startup->Hooks().FindDepartment = [&asked](TDMSession *, const QString &name) {
        asked << name;
        return name == QStringLiteral("Склад") ? TObjectID::fromInt(12) : TObjectID::fromInt(3);
    };
    const bool started = startup->FormCreate();
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("Department"));
    // This local name hides the fixture's list of messages for the rest of the test.
    const bool shown = combo && combo->count() == 2 && combo->currentText() == QStringLiteral("Касса");

    if (combo) {
        // The workstation's department again: nothing is written.
        QFile::remove(ini);
        // The signal is sent by hand, as a list box sends it only when the user picks an entry.
        // With the file deleted just before, any write would show as a new file.
        emit combo->textActivated(QStringLiteral("Касса"));
        EXPECT_FALSE(QFile::exists(ini));
        emit combo->textActivated(QStringLiteral("Склад"));
    }
    ASSERT_TRUE(started);
    EXPECT_TRUE(shown) << "the listed departments with the workstation's one chosen";
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Касса"), QStringLiteral("Склад")}));
    EXPECT_EQ(startup->WorkstationDepartment(), TObjectID::fromInt(12));
    // The forms read the choice through the session's accessor.
    EXPECT_EQ(GetWorkstationPdrId(), TObjectID::fromInt(12));
    // The file was deleted above, so the value can only come from the second choice.
    EXPECT_EQ(TIniFile(ini).ReadString(QStringLiteral("Main"), QStringLiteral("Pdr")), QStringLiteral("12"));
    EXPECT_EQ(ReadShellSettings().pdr, TObjectID::fromInt(12));
}

// Compares program and database versions in both directions and once as equals.
TEST_F(StartupRoadTest, ProgramAndDatabaseVersionsAreComparedNumberByNumber)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    struct Case
    {
        const char *program, *database, *notice;
    };
    // As text, 3.10 would come before 3.9; number by number, 10 is greater than 9. In the last
    // pair the missing parts count as zero, so the versions are equal. An empty notice means that
    // none is expected.
    const Case cases[] = {
        {"3.10", "3.9", "Необходимо обновить базу данных."},
        {"3.9", "3.10", "Необходимо обновить программу."},
        {"3.10.0.0", "3.10", ""},
    };
    for (const Case &c : cases) {
        SetProgramVersion(QString::fromLatin1(c.program));
        SetConstStr(QStringLiteral("OLD_VER_NUM"), QString::fromLatin1(c.database));
        // The notice of the case before is still there, so an equal version is recognised by the
        // notice staying the same and not by its being empty.
        const QString before = startup->LastNotice();
        startup->CheckProgramVersion();
        if (*c.notice) {
            EXPECT_TRUE(startup->LastNotice().startsWith(
                QStringLiteral("Внимание!: Версия программы и базы данных не совпадают.")))
                << startup->LastNotice().toStdString();
            EXPECT_TRUE(startup->LastNotice().contains(QString::fromUtf8(c.notice))) << c.program;
        } else {
            EXPECT_EQ(startup->LastNotice(), before) << c.program;
        }
    }
    // The version is a setting of the whole program, so the test's value is taken back for the
    // tests that follow.
    SetProgramVersion(QString());
    MainSession->Rollback();
}

// The list names the same module twice, among a remark, an empty line and Windows line ends. The
// module must be started a single time.
TEST_F(StartupRoadTest, ModulesOfTheListStartOnceBeforeTheLogIn)
{
    // The module table outlives the test.
    static int started = 0;
    // The counter is static and the function captures nothing, because the table keeps the
    // function after this test has returned. It is registered with its file ending, while the list
    // names it without.
    RegisterFormModule(QStringLiteral("road_module.so"), [] { ++started; });
    ASSERT_TRUE(WriteTestFile(dir.filePath(QStringLiteral("login.ini")),
                              QByteArray("; the modules\r\nroad_module\r\n\r\nroad_module\r\n")));
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(started, 1);
    EXPECT_NE(FindLoadedLibrary(QStringLiteral("road_module")), 0);
    EXPECT_EQ(SessionUser()->Name(), QStringLiteral("ADMINISTRATOR"));
}

// Needs neither a database nor a start: the window takes its language from the settings file when
// it is constructed. The file must therefore be written, or removed, before each window is made.
TEST_F(StartupRoadTest, LogInWindowSpeaksTheLocaleOfTheSettings)
{
    const QString settingsFile = dir.filePath(QStringLiteral("Settings.ini"));
    ASSERT_TRUE(WriteTestFile(settingsFile, QByteArray("[Main]\r\nLocale=1033\r\n")));
    TFormInternalLogin english;
    EXPECT_EQ(english.windowTitle(), QStringLiteral("Korvel"));
    EXPECT_EQ(english.btnCancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(english.btMore->text(), QStringLiteral("Settings"));
    EXPECT_TRUE(english.PanelInfo->text().isEmpty());
    EXPECT_EQ(english.Kinds(), (QStringList{QStringLiteral("INTERBASE"), QStringLiteral("ORACLE")}));

    // Without a settings file the window falls back to Russian.
    QFile::remove(settingsFile);
    TFormInternalLogin russian;
    EXPECT_EQ(russian.windowTitle(), QStringLiteral("АСУ Корвел"));
    EXPECT_EQ(russian.btnCancel->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(russian.btMore->text(), QStringLiteral("Настройки"));
    // The button switches between two views and changes its own caption to lead back.
    russian.btMore->click();
    EXPECT_EQ(russian.btMore->text(), QStringLiteral("<<Назад"));
}

// First checks the built-in pictures, then adds two icons to the database and gives one to the
// test node, and at last searches for nodes by text and number.
TEST_F(StartupRoadTest, NodesShowTheirIconsAndTheSearchFindsNodes)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    // A new database's folders and forms show the theme's pictures.
    {
        TFormTreeNode *form = startup->Tree().FindByNum(7001);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(startup->Tree().ImageIndex(form), int(iiForm));
        EXPECT_EQ(startup->Tree().ImageIndex(startup->Tree().Root()), int(iiFolder));
        EXPECT_FALSE(window->TreeView()->ItemOf(form->ID())->icon(0).isNull());
        EXPECT_FALSE(window->TreeView()->ItemOf(startup->Tree().Root()->ID())->icon(0).isNull());
    }
    // Two icons more, the first without a picture; the test node shows the second.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    image.save(&buffer, "PNG");
    // The icon without a picture comes first to see that it still takes up a place in the list;
    // otherwise the numbers of the icons after it would shift.
    for (const QByteArray &picture : {QByteArray(), png}) {
        TpdIcon *icon = TFWObject::Create<TpdIcon>(MainSession);
        icon->SetIcon(picture);
        icon->SetDescription(picture.isEmpty() ? QStringLiteral("без картинки") : QStringLiteral("красная"));
        icon->Save();
        icon->Free();
    }
    MainSession->Commit();
    // The icon saved last is taken as the one with the greatest number. The commit above is needed
    // for this query to see it.
    const QVariant second = Scalar(QStringLiteral("select max(icon_id) from icon"));
    auto *main = static_cast<TSDSession *>(MainSession);
    std::unique_ptr<TSQLQuery> query(main->CreateQuery());
    TSQLParams params;
    params.SetValue(QStringLiteral("ICON"), second);
    main->ExecuteSQL(query.get(), QStringLiteral("update tree set icon_id = :ICON where tree_id = 7001"), &params,
                     nullptr);
    MainSession->Commit();

    // The order matters: first the pictures, then the nodes with their new icon number, then the
    // view that draws them.
    startup->LoadTreeIcons();
    startup->Tree().Reload();
    window->LoadTaskTree(TObjectID());
    ASSERT_EQ(window->TreeView()->Images().size(), InitialIconCount + 2);
    EXPECT_TRUE(window->TreeView()->Images().at(InitialIconCount).isNull());
    // The node is looked up again, as the tree was reloaded since the first search.
    TFormTreeNode *node = startup->Tree().FindByNum(7001);
    ASSERT_NE(node, nullptr);
    // The database's icons follow the built-in ones: the one without a picture sits at
    // InitialIconCount and the red one a place after it.
    EXPECT_EQ(startup->Tree().ImageIndex(node), InitialIconCount + 1);
    EXPECT_FALSE(window->TreeView()->ItemOf(node->ID())->icon(0).isNull());

    // The node search lists every node and filters by name or number.
    TFormKorvelTreeSearchDlg search(startup->Tree().AllNodes());
    search.show();
    EXPECT_EQ(LayoutProblems(&search, QStringLiteral("tree_search")), QStringList());
    // The same four nodes that the tree shows to the administrator, the root included.
    EXPECT_EQ(search.VisibleRows(), 4);
    // In small letters, although the node's name starts with a capital: the filter must ignore
    // case.
    search.edFilter->setText(QStringLiteral("тестовая"));
    EXPECT_EQ(search.VisibleRows(), 1);
    EXPECT_EQ(search.CurrentID(), TObjectID::fromInt(7001));
    search.edFilter->setText(QStringLiteral("7001"));
    EXPECT_EQ(search.CurrentID(), TObjectID::fromInt(7001));
    search.edFilter->setText(QStringLiteral("нет такого"));
    EXPECT_EQ(search.VisibleRows(), 0);
    // With no row left there is no current node, and the identifier must be null and not that of
    // the last hit.
    EXPECT_TRUE(search.CurrentID().isNull());

    // "Найти" selects the chosen node in the tree.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TFormKorvelTreeSearchDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Поиск узла"));
        dialog->edFilter->setText(QStringLiteral("Документы"));
        dialog->accept();
    });
    window->Action(QStringLiteral("pmFind"))->trigger();
    ASSERT_NE(window->TreeView()->SelectedNode(), nullptr);
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(7000));
}

// A refused auto-log-in must report its reason as an error and then offer the window, instead of
// ending the program at once.
TEST_F(StartupRoadTest, ARefusedAutoLogInSaysWhyAndOpensTheWindow)
{
    EnableAutoLogin(QStringLiteral("wrong"));
    StartProgram();
    QStringList errors;
    // The handler refers to a local list, so it is removed again before the test ends.
    SetExceptionHandler([&errors](const QString &message) { errors << message; });
    LoginWindowCanceller canceller;
    dialogs.answers = {mrYes};
    EXPECT_FALSE(startup->FormCreate());
    SetExceptionHandler(nullptr);
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Имя пользователя или пароль введены неправильно. Повторите еще раз")});
    EXPECT_EQ(canceller.shownWindows, 1);
    // Only giving up the window asks whether to leave.
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Выйти из программы?")});
    // No session of the refused attempt may remain as the global one.
    EXPECT_EQ(MainSession, nullptr);
}

// Calls FormShow once for each state of the report server's settings file: missing, damaged and
// right. In none of them may the program lose its own connection.
TEST_F(StartupRoadTest, TheFirstShowOpensTheReportServerOfItsSettingsAndGoesOnWithoutIt)
{
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    ASSERT_TRUE(startup->FormCreate());
    // Builds a real container with the server's settings. User, password and database are stored
    // encoded, as the program expects to decode them.
    const QByteArray settings = TKorvelBin::Pack(
        {{QStringLiteral("mssql.xml"),
          QStringLiteral("<root><main><mssql Fuser=\"%1\" Fpass=\"%2\" FDATABASE=\"%3\">Отчёты</mssql></main></root>")
              .arg(EncodeConstValue(QStringLiteral("reporter")), EncodeConstValue(QStringLiteral("Секрет 42")),
                   EncodeConstValue(QStringLiteral("mshost:reports")))}});
    struct Case
    {
        const char *name;
        std::optional<QByteArray> bytes; // none: no file
        const char *notice;              // empty: no notice
        const char *status;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "", "Ошибка подключения к серверу отчётов : Файл настройки mssql.bin не найден"},
        {"damaged", settings.left(settings.size() - 2),
         "Подключение к серверу: Ошибка подключения к серверу отчётов : Файл настройки mssql.bin повреждён: ",
         "Ошибка подключения к серверу отчётов : Файл настройки mssql.bin повреждён: "},
        // This build reaches no Microsoft SQL Server: the settings are right,
        // the server refuses.
        {"unreachable server", settings,
         "Подключение к серверу: Ошибка подключения к Отчёты : Соединение с сервером Microsoft SQL Server",
         "Ошибка подключения к Отчёты"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the file, so nothing of the case before is read.
        QFile::remove(dir.filePath(QStringLiteral("mssql.bin")));
        if (c.bytes) {
            QFile file(dir.filePath(QStringLiteral("mssql.bin")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.bytes);
        }
        const QString before = startup->LastNotice();
        startup->FormShow();
        // A missing file is reported in the status bar only; the notice must then be the one from
        // before.
        if (*c.notice)
            EXPECT_TRUE(startup->LastNotice().startsWith(QString::fromUtf8(c.notice)))
                << startup->LastNotice().toStdString();
        else
            EXPECT_EQ(startup->LastNotice(), before);
        // The settings hold a password, and an error text built from them must not show it.
        EXPECT_FALSE(startup->LastNotice().contains(QStringLiteral("Секрет")));
        EXPECT_TRUE(window->StatusMessage().startsWith(QString::fromUtf8(c.status)))
            << window->StatusMessage().toStdString();
        // Only the last case has settings that can be read, so only there a report session is
        // made. A case without a file compares as unequal.
        EXPECT_EQ(ReportSession() != nullptr, c.bytes == settings);
        // The program goes on with its own sessions.
        EXPECT_TRUE(MainSession->Connected());
    }
    // The refused server's session stays for the reports to try again.
    ASSERT_NE(ReportSession(), nullptr);
    EXPECT_EQ(ReportSession()->ClassName(), QStringLiteral("TSDMSSession"));
    EXPECT_FALSE(ReportSession()->Connected());

    dialogs.answers = {mrYes};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(MainSession->Connected());
}

// Opens the window with the default and with a larger font and checks the layout of each of its
// views, so that no text is cut off.
TEST_F(StartupRoadTest, LogInWindowShowsEveryTextAndEditorInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // Filled only in the second pass. It is declared before the window, so the window is
        // destroyed first and lives its whole life under one font.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        TFormInternalLogin login;
        login.show();
        const QString suffix = larger ? QStringLiteral("_large") : QString();
        // The result is a list of the problems found; comparing it with an empty list prints them
        // when the test fails. The suffix gives the pictures of the two font sizes different
        // names.
        EXPECT_EQ(LayoutProblems(&login, QStringLiteral("login") + suffix), QStringList());
        // The welcome text in place of the frame.
        login.btMore->click();
        EXPECT_TRUE(login.PanelInfo->isVisible());
        EXPECT_EQ(LayoutProblems(&login, QStringLiteral("login_info") + suffix), QStringList());
        // The second click brings the log-in frame back before the next view is checked.
        login.btMore->click();
        // The progress of the modules loading after the log-in.
        login.ShowModuleProgress(true);
        // Uses a long module name at step 3 of 10, so the progress line is checked with a text
        // that needs room.
        login.SetModuleProgress(QStringLiteral("Загрузка модуля справочников и документооборота"), 3, 10);
        EXPECT_EQ(LayoutProblems(&login, QStringLiteral("login_progress") + suffix), QStringList());
    }
}

// Stands outside the fixture, as the splash window needs neither program folder nor database.
TEST(Splash, ShowsItsCaptionAndStepInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        TfrmLoading splash;
        EXPECT_GE(splash.width(), 420);
        EXPECT_GE(splash.height(), 220);
        EXPECT_EQ(splash.minimumSize(), splash.maximumSize()) << "a fixed size";
        splash.SetCaption(QStringLiteral("Korvel ") + MsgLoading + QStringLiteral("..."));
        splash.ShowStatus(MsgLoadingPersonalSettings);
        splash.show();
        const QString suffix = larger ? QStringLiteral("_large") : QString();
        EXPECT_EQ(LayoutProblems(&splash, QStringLiteral("splash") + suffix), QStringList());
        // The text is changed while the window is visible, so the layout has to hold for a later
        // step too and not only for the first.
        splash.ShowStatus(MsgStartingTimerProcedures);
        EXPECT_EQ(LayoutProblems(&splash), QStringList());
    }
}

// The workstation's "Settings.ini" [Fr] Fiscal=1 switches the fiscal mode on
// at log-in, so that the register's check runs; without it neither happens.
class FiscalSettingRoadTest : public StartupRoadTest, public ::testing::WithParamInterface<bool>
{};

// Runs once for each value of the setting and compares both effects, the global mode and the
// number of checks made.
TEST_P(FiscalSettingRoadTest, TheWorkstationsFiscalSettingRunsTheRegistersCheck)
{
    const bool fiscal = GetParam();
    {
        QFile file(dir.filePath(QStringLiteral("Settings.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(fiscal ? "[Fr]\nFiscal=1\n" : "[Fr]\nFiscal=0\n");
    }
    EnableAutoLogin(QStringLiteral("Adm1n-пароль"));
    StartProgram();
    int checks = 0;
    // The check is replaced by a counter, so no register is needed. It is set before FormCreate,
    // as the check belongs to the log-in.
    startup->Hooks().CheckFiscalRegister = [&checks] { ++checks; };
    ASSERT_TRUE(startup->FormCreate()) << shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FiscalMode, fiscal);
    EXPECT_EQ(checks, fiscal ? 1 : 0);
    // The mode is global and would otherwise still be on for the tests that follow.
    FiscalMode = false;
}

// Bool gives false and then true, so both contents of the settings file are tried.
INSTANTIATE_TEST_SUITE_P(OnAndOff, FiscalSettingRoadTest, ::testing::Bool());
