// The main window's side of the scheduled jobs: the scheduler timer's tick
// (stopped while it runs, started again after a failure, nothing under a
// running service job, the modal-window test), the start-up's hooks, the
// menu "Прочее", the job list opened with the scheduler stopped, and the
// one-off fetch of the message board from a SOAP service on 127.0.0.1.

#include "shell_fixture.h"
#include "shell_window_fixture.h"

#include "net/fw_service_client.h"
#include "session/shell_constants.h"
#include "shell_jobs.h"
#include "main_window/shell_scheduler.h"
#include "login/shell_startup.h"
#include "shell_users.h"
#include "main_window/shell_web_message.h"
#include "soap_fake.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

namespace {

// Records what the main window asks of the scheduler.
class FakeScheduler : public IJobScheduler
{
public:
    // Counts the calls, so a test can tell a fresh load from jobs that simply stayed loaded;
    // FreeJobs leaves the count alone.
    void LoadJobs() override
    {
        ++loads;
        loaded = true;
    }
    void FreeJobs() override { loaded = false; }
    bool HasJobs() const override { return loaded; }
    void Tick(bool modalOpen) override
    {
        // Noted before the callback runs, so a tick whose onTick throws still leaves its entry in
        // the list.
        ticks << modalOpen;
        if (onTick)
            onTick();
    }
    void RunJobsOfRunType(int runType) override { passes << runType; }
    QList<TJobMenuEntry> MenuEntries() const override { return entries; }
    void RunJob(TObjectID id) override { runs << id; }

    bool loaded = false;
    int loads = 0;
    QList<bool> ticks;
    QList<int> passes;
    QList<TObjectID> runs;
    QList<TJobMenuEntry> entries;
    // Runs in the middle of a tick, which lets a test look at the timer at that moment or make the
    // job fail. Calling an empty std::function throws, hence the test in Tick.
    std::function<void()> onTick;
};

} // namespace

// Gives each test a new main window over a fake scheduler, scripted dialogs and a temporary
// program folder. Tests call the hooks and the tick functions directly instead of waiting for a
// timer to fire.
class SchedulerWindowTest : public ShellDBTest
{
protected:
    SchedulerWindowTest() : ShellDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants")}) {}

    static void SetUpTestSuite()
    {
        if (!FindFormClass(QStringLiteral("TFormShellTestWindow")))
            RegisterFormClass(TFormShellTestWindow::Class(), QStringLiteral("Окно теста"));
    }

    void SetUp() override
    {
        // The replacements go in before the window is built, so whatever it reads from them during
        // construction is already the test's own. InstallScheduler comes last because it needs the
        // window; it fills the hooks the tests call.
        ShellDBTest::SetUp();
        rsSetRegistryFolder(dir.path());
        SetProgramFolder(dir.path());
        SetUserDialogs(&dialogs);
        previous = JobScheduler();
        SetJobScheduler(&scheduler);
        savedSettings = ServiceClientSettings();
        SetServiceClientSettings(TServiceClientSettings{SoapFake::NameSpace, 2});
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (901, 'ANNA', '0', 0)"));
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (902, 'BORIS', '0', 0)"));
        window = std::make_unique<TMainForm>();
        window->SetTaskTree(&tree);
        InstallScheduler(window.get(), hooks);
    }

    void TearDown() override
    {
        // The window goes first, while the fake scheduler and the dialogs are still installed.
        // Only then are the globals put back, since they point at members of this fixture. The
        // null test covers a SetUp that threw before the window existed.
        if (window && !window->Closed())
            window->CloseWithoutQuestion();
        window.reset();
        SetServiceClientSettings(savedSettings);
        SetJobScheduler(previous);
        SetUserDialogs(nullptr);
        SetProgramFolder(QString());
        ShellDBTest::TearDown();
    }

    // ANNA (901) has a log-in of the exchange service, BORIS (902) none.
    void LogIn(int id)
    {
        auto *user = TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(id));
        if (id == 901) {
            user->SetServerLogin(QStringLiteral("anna-web"));
            user->SetServerPass(QStringLiteral("секрет-доски"));
        }
        SetSessionUser(user);
        // Each log-in builds a new list of constants, so a test that changes KORVEL_URL calls
        // LogIn again afterwards.
        SetSessionConstants(TpdConstantsList::CreateForUser(session, TObjectID::fromInt(id)));
    }

    void Constant(const QString &code, const QString &value)
    {
        // The first arg fills only %1; the second fills %2 and %3 in one pass, so a percent sign
        // inside the code or the value is not taken for a place marker. Ids count up from 101,
        // which keeps rows of one test apart.
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                              "'%3', 0)")
                   .arg(++constantID)
                   .arg(code, value));
    }

    // Null as long as the main window has no notice among its children, so callers test the
    // pointer before they use it.
    TKorvelWebMessage *Notice() const { return window->findChild<TKorvelWebMessage *>(); }

    FakeScheduler scheduler;
    IJobScheduler *previous = nullptr;
    TServiceClientSettings savedSettings;
    MemTaskTree tree;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    TStartupHooks hooks;
    // Declared after the scheduler, tree, dialogs and hooks, so it would be destroyed before them
    // even if TearDown had not reset it.
    std::unique_ptr<TMainForm> window;
    int constantID = 100;
};

TEST_F(SchedulerWindowTest, TickStopsTheTimerWhileItRunsAndStartsItAgainAfterAFailure)
{
    QTimer *timer = window->TimerProc();
    EXPECT_FALSE(timer->isActive()) << "off until the jobs start";

    // No jobs loaded: nothing runs, the timer goes on.
    timer->start();
    SchedulerTick(window.get());
    EXPECT_TRUE(scheduler.ticks.isEmpty());
    EXPECT_TRUE(timer->isActive());

    hooks.StartScheduler();
    EXPECT_EQ(scheduler.loads, 1);
    EXPECT_TRUE(timer->isActive());
    // Starts as true, so the check below also fails if the callback is never reached.
    bool activeDuringTick = true;
    scheduler.onTick = [&] {
        activeDuringTick = timer->isActive();
        throw Exception(QStringLiteral("задание упало"));
    };
    EXPECT_THROW(SchedulerTick(window.get()), Exception);
    EXPECT_FALSE(activeDuringTick);
    EXPECT_TRUE(timer->isActive()) << "started again after the failure";
    // Later ticks must not throw again.
    scheduler.onTick = nullptr;

    // A job waiting for the exchange service: no second job starts.
    {
        // The guard marks a service job as running for as long as it lives; the closing brace ends
        // that before the next ticks.
        const TServiceJobGuard running;
        SchedulerTick(window.get());
    }
    // The single false comes from the tick that threw. Neither the tick before the jobs were
    // loaded nor the one under the guard reached the scheduler.
    EXPECT_EQ(scheduler.ticks, QList<bool>{false});

    // A modal dialog open: the tick says so.
    QDialog dialog;
    // Qt applies a modality only when the window is shown, so it is set first. show() returns at
    // once, where exec() would block the test.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    SchedulerTick(window.get());
    dialog.close();
    SchedulerTick(window.get());
    // In order: the failed tick, the tick under the dialog, the tick after it closed.
    EXPECT_EQ(scheduler.ticks, (QList<bool>{false, true, false}));

    hooks.StopScheduler();
    EXPECT_FALSE(timer->isActive());
}

TEST_F(SchedulerWindowTest, LogonAndExitPassesAndTheJobsMenu)
{
    QMenu *menu = window->Menu(QStringLiteral("dxBarProcUpdate"));
    ASSERT_NE(menu, nullptr);

    // Nothing loaded: no exit pass and the menu stays as it is.
    hooks.RunExitJobs();
    hooks.BuildJobsMenu();
    EXPECT_TRUE(scheduler.passes.isEmpty());

    hooks.StartScheduler();
    hooks.RunLogonJobs();
    hooks.RunExitJobs();
    // Logon asks for run type 2 and exit for 3. There is one 3 although RunExitJobs ran twice,
    // because the first call came before the jobs were loaded.
    EXPECT_EQ(scheduler.passes, (QList<int>{2, 3}));

    scheduler.entries = {
        {QStringLiteral("Курсы валют"), QStringLiteral("Время последнего выполнения: 01.02.2026"),
         TObjectID::fromInt(41)},
        {QStringLiteral("Почта"), QStringLiteral("Время последнего выполнения: "), TObjectID::fromInt(42)}};
    hooks.BuildJobsMenu();
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Курсы валют"));
    EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("Время последнего выполнения: 01.02.2026"));
    EXPECT_TRUE(menu->menuAction()->isVisible());
    // The second action must run job 42 and not 41, which shows that each menu item carries the id
    // of its own entry.
    actions[1]->trigger();
    EXPECT_EQ(scheduler.runs, QList<TObjectID>{TObjectID::fromInt(42)});

    scheduler.entries.clear();
    hooks.BuildJobsMenu();
    EXPECT_TRUE(menu->actions().isEmpty());
    EXPECT_FALSE(menu->menuAction()->isVisible()) << "an empty menu goes";
}

TEST_F(SchedulerWindowTest, TheJobListOpensWithTheSchedulerStoppedAndRestartsItWhenClosed)
{
    MemTreeNode *admin = tree.Add(10, 0, QStringLiteral("Администрирование"), tree.root);
    tree.Add(11, 6112, QStringLiteral("Планировщик"), admin, QStringLiteral("TFormShellTestWindow"));
    hooks.StartScheduler();
    ASSERT_TRUE(window->TimerProc()->isActive());

    QAction *timer = window->findChild<QAction *>(QStringLiteral("dxBarButtonUpdate"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->text(), QStringLiteral("Таймер"));
    timer->trigger();
    // Looked up by the node's id, 11, and not by its number, 6112.
    TFormBase *form = window->FindNodeWindow(TObjectID::fromInt(11));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(window->TimerProc()->isActive());
    // Still 1: opening the list stops the timer but loads nothing.
    EXPECT_EQ(scheduler.loads, 1);

    // Destroying the form is enough to restart the scheduler, and it happens within the delete:
    // the checks below run without a turn of the event loop.
    delete form;
    EXPECT_TRUE(window->TimerProc()->isActive());
    EXPECT_EQ(scheduler.loads, 2) << "the jobs are loaded afresh";
}

TEST_F(SchedulerWindowTest, TheBoardIsFetchedOnceForAUserWithAServiceLogIn)
{
    SoapFake fake;
    fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
    fake.Script(QStringLiteral("GetData"), QStringLiteral("GetBoard"),
                SoapFake::Data(QStringLiteral("<error><message code=\"5\" text=\"Скидки недели\"/></error>")));
    // Written before the log-ins below. The address carries the port the fake is listening on, so
    // it can't be a fixed text.
    Constant(QStringLiteral("KORVEL_URL"), fake.Url());
    QTimer *timer = window->TimerMessage();
    ASSERT_TRUE(timer->isActive()) << "on from the start";

    // Hidden window, then a user without a service log-in: nothing asked,
    // the timer goes on.
    LogIn(901);
    // Each of the two idle ticks lacks just one condition: here the user has a log-in but the
    // window is hidden, next the window is visible but BORIS has no log-in.
    MessageBoardTick(window.get());
    window->show();
    LogIn(902);
    MessageBoardTick(window.get());
    EXPECT_TRUE(fake.Requests(QStringLiteral("GetData")).isEmpty());
    EXPECT_TRUE(timer->isActive());

    LogIn(901);
    EXPECT_EQ(ExchangeServiceAddress(), fake.Url());
    MessageBoardTick(window.get());
    const QList<SoapFake::Request> asked = fake.Requests(QStringLiteral("GetData"));
    // Fatal on a wrong count, because the next lines index the first request.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].dataType, QStringLiteral("GetBoard"));
    EXPECT_EQ(asked[0].Element(QStringLiteral("login")), QStringLiteral("anna-web"));
    ASSERT_NE(Notice(), nullptr);
    EXPECT_TRUE(Notice()->isVisible());
    EXPECT_EQ(Notice()->Web()->Text(), QStringLiteral("Скидки недели"));
    EXPECT_EQ(Notice()->Web()->ScrollAmount(), 3);
    EXPECT_FALSE(timer->isActive()) << "stopped for good";
}

TEST_F(SchedulerWindowTest, BoardFailuresAndRefusalsAreSwallowedAndStopTheTimer)
{
    window->show();
    LogIn(901);
    QTimer *timer = window->TimerMessage();

    // The service refuses (error code -1): nothing shown.
    {
        SoapFake fake;
        fake.ScriptGet(QStringLiteral("/service"), SoapFake::Reply{200, "<html/>", false, {}});
        fake.Script(QStringLiteral("GetData"), QStringLiteral("GetBoard"),
                    SoapFake::Data(QStringLiteral("<error><message code=\"-1\" text=\"Нет доступа\"/></error>")));
        Constant(QStringLiteral("KORVEL_URL"), fake.Url());
        // Logged in again because KORVEL_URL was written after the first log-in.
        LogIn(901);
        MessageBoardTick(window.get());
        EXPECT_EQ(fake.Requests(QStringLiteral("GetData")).size(), 1);
        // Either outcome counts as nothing shown: no notice at all, or one with an empty text.
        EXPECT_TRUE(!Notice() || Notice()->Web()->Text().isEmpty());
        EXPECT_FALSE(timer->isActive());
    }

    // An address that does not answer: swallowed, no notice.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening makes the system pick a free port. Its number has to be read before close(), after
    // which serverPort() gives 0; with the port closed again, a connection to it is refused.
    const QString address = QStringLiteral("http://127.0.0.1:%1/service").arg(closed.serverPort());
    closed.close();
    // The row from the first half is changed in place; a second insert would leave two rows with
    // the same Kod.
    Direct(QStringLiteral("update constants set fvalue = '%1' where kod = 'KORVEL_URL'").arg(address));
    LogIn(901);
    // The refusal above stopped the timer. It is started again so that the last check proves this
    // tick stopped it too.
    timer->start();
    EXPECT_NO_THROW(MessageBoardTick(window.get()));
    EXPECT_TRUE(!Notice() || Notice()->Web()->Text().isEmpty());
    EXPECT_FALSE(timer->isActive());
}
