/*
 * Ties the scheduled jobs and the message board to two timers of the main window. InstallScheduler
 * connects the timers, the job list commands and the start-up hooks; the job timer is first
 * started by StartScheduler, which loads the jobs before it. Each tick goes through SchedulerTick
 * to the scheduler kept in one shared slot, and with that slot empty no job runs. OpenJobList
 * halts the job timer while the list is open and ends in StartScheduler, so the jobs are read
 * again.
 */
#include "main_window/shell_scheduler.h"

#include "fw_errors.h"
#include "net/fw_service_client.h"
#include "session/shell_constants.h"
#include "../public/shell_jobs.h"
#include "main_window/shell_main_window.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "main_window/shell_web_message.h"
#include "main_window/shell_window_memory.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#ifndef KORVEL_SERVICE_URL
#define KORVEL_SERVICE_URL "https://exchange.korvel.example/Service.asmx"
#endif

namespace {

// Returns a reference to the pointer, so SetJobScheduler writes and JobScheduler reads the same
// variable. The slot does not own the scheduler: nothing here deletes it, and null stands for
// none.
IJobScheduler *&SchedulerSlot()
{
    static IJobScheduler *scheduler = nullptr;
    return scheduler;
}

constexpr int JobListNode = 6112;

// Opens the job list on a click of the status bar's progress item.
class TProgressClick : public QObject
{
public:
    // The watched item is also the parent, so Qt deletes the filter together with it.
    TProgressClick(QObject *watched, TMainForm *window) : QObject(watched), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The release of any mouse button counts. The event is passed on afterwards, so the
        // progress bar still gets it.
        if (event->type() == QEvent::MouseButtonRelease)
            Guarded([this] { OpenJobList(m_window); });
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm *m_window;
};

// Loads the jobs before the timer starts, so the first tick works on the fresh list. The timer
// starts even without a scheduler; SchedulerTick then returns early.
void StartScheduler(TMainForm *window)
{
    if (IJobScheduler *scheduler = JobScheduler())
        scheduler->LoadJobs();
    window->TimerProc()->start();
}

// The commands "Таймер" (Администратор > Настройка) and "Почта" and the
// progress item open the job list.
void AddJobListCommands(TMainForm *window)
{
    if (QMenu *admin = window->Menu(QStringLiteral("dxBarSubItemAdmin"))) {
        // AddSettingsCommands makes this submenu before InstallScheduler runs, so it is looked up
        // by object name to keep one "Настройка" menu instead of two.
        QMenu *settings = admin->findChild<QMenu *>(QStringLiteral("dxBarSubItemAdminSettings"));
        if (!settings) {
            settings = admin->addMenu(QStringLiteral("Настройка"));
            settings->setObjectName(QStringLiteral("dxBarSubItemAdminSettings"));
        }
        auto *timer = new QAction(QStringLiteral("Таймер"), settings);
        timer->setObjectName(QStringLiteral("dxBarButtonUpdate"));
        settings->addAction(timer);
        QObject::connect(timer, &QAction::triggered, window, [window] { Guarded([window] { OpenJobList(window); }); });
    }
    if (QMenu *mail = window->Menu(QStringLiteral("dxBarMailIn"))) {
        auto *open = new QAction(QStringLiteral("Почта"), mail);
        open->setObjectName(QStringLiteral("dxBarMailInOpen"));
        mail->addAction(open);
        QObject::connect(open, &QAction::triggered, window, [window] { Guarded([window] { OpenJobList(window); }); });
    }
    if (auto *progress = window->findChild<QProgressBar *>(QStringLiteral("dxBarProgress")))
        progress->installEventFilter(new TProgressClick(progress, window));
}

} // namespace

void SetJobScheduler(IJobScheduler *scheduler)
{
    SchedulerSlot() = scheduler;
}

IJobScheduler *JobScheduler()
{
    return SchedulerSlot();
}

QString ExchangeServiceAddress()
{
    // Without session constants the lookup is skipped. A constant of blanks counts as unset: it is
    // trimmed to nothing and the default address is taken.
    const QString address = SessionConstants() ? GetConstStr(QStringLiteral("KORVEL_URL")).trimmed() : QString();
    return address.isEmpty() ? QStringLiteral(KORVEL_SERVICE_URL) : address;
}

void SchedulerTick(TMainForm *window)
{
    QTimer *timer = window->TimerProc();
    timer->stop();
    // Runs on every way out, early returns and exceptions included. start() begins a full interval
    // anew, so the next tick is counted from the end of the jobs.
    const auto restart = qScopeGuard([timer] { timer->start(); });
    IJobScheduler *scheduler = JobScheduler();
    if (!scheduler || !scheduler->HasJobs())
        return;
    // A job waiting for the exchange service lets the timers fire: no second
    // job starts meanwhile.
    if (ServiceJobRunning())
        return;
    scheduler->Tick(QApplication::activeModalWidget() != nullptr);
}

void MessageBoardTick(TMainForm *window)
{
    TpdUserGroup *user = SessionUser();
    // These returns come before the stop below, so the timer keeps asking until all the conditions
    // hold.
    if (!window->isVisible() || !user || user->ServerLogin().isEmpty())
        return;
    // One attempt only, whatever comes of it.
    window->TimerMessage()->stop();
    try {
        const QString address = ExchangeServiceAddress();
        // The exception only serves to leave the block: the handler below swallows it, so its text
        // is not shown.
        if (!IsUrlReachable(address, 5))
            throw Exception(address + QStringLiteral(" недоступен"));
        QString board;
        QString transactNum;
        CreateServiceClient(address)->GetData(user->ServerLogin(), user->ServerPass(), QStringLiteral("GetBoard"),
                                              board, transactNum);
        if (board.isEmpty() || GetServiceErrorCode(board) == -1)
            return;
        // InstallWindowFeatures makes the notice as a child of the window, so that one is reused;
        // a second would put another click filter on the application.
        auto *notice = window->findChild<TKorvelWebMessage *>();
        if (!notice) {
            notice = new TKorvelWebMessage(window);
        }
        notice->show();
        notice->ShowMarquee(GetServiceErrorText(board), QStringLiteral("#000000"), 3);
    } catch (const EAbort &) {
    } catch (const Exception &) {
        // The board is a courtesy: a failure is not shown.
    }
}

void BuildJobsMenu(TMainForm *window)
{
    IJobScheduler *scheduler = JobScheduler();
    QMenu *menu = window->Menu(QStringLiteral("dxBarProcUpdate"));
    if (!scheduler || !scheduler->HasJobs() || !menu)
        return;
    // Emptied first, so that a second call replaces the commands and does not double them. The
    // early return above leaves the menu as it was.
    menu->clear();
    for (const TJobMenuEntry &entry : scheduler->MenuEntries()) {
        QAction *action = menu->addAction(entry.caption);
        action->setToolTip(entry.hint);
        action->setStatusTip(entry.hint);
        action->setData(QVariant::fromValue(entry.id));
        const TObjectID id = entry.id;
        QObject::connect(action, &QAction::triggered, window, [id] {
            Guarded([id] {
                // The scheduler is looked up at the click, not captured, so a command left in the
                // menu does not call one that has since been replaced.
                if (IJobScheduler *current = JobScheduler())
                    current->RunJob(id);
            });
        });
    }
    menu->menuAction()->setVisible(!menu->isEmpty());
}

void OpenJobList(TMainForm *window)
{
    // Every outcome below has to start the timer again: an exception, no form, or the end of the
    // form. A new way out needs the same, or the jobs stay halted.
    window->TimerProc()->stop();
    TFormBase *form = nullptr;
    try {
        form = window->OpenTreeNode(FindWindowTreeNode(window, JobListNode));
    } catch (...) {
        StartScheduler(window);
        throw;
    }
    if (!form) {
        StartScheduler(window);
        return;
    }
    QObject::connect(form, &QObject::destroyed, window, [window] { Guarded([window] { StartScheduler(window); }); });
}

void InstallScheduler(TMainForm *window, TStartupHooks &hooks)
{
    QTimer *timerProc = window->TimerProc();
    QObject::connect(timerProc, &QTimer::timeout, window, [window] { Guarded([window] { SchedulerTick(window); }); });
    QTimer *timerMessage = window->TimerMessage();
    // The board waits until the window is shown to a user with a service
    // log-in: the timer goes on ticking until then.
    timerMessage->setSingleShot(false);
    QObject::connect(timerMessage, &QTimer::timeout, window,
                     [window] { Guarded([window] { MessageBoardTick(window); }); });
    timerMessage->start();
    AddJobListCommands(window);

    // The hooks' owner may outlive the window or go before it: the steps
    // that need the window do nothing once it is gone.
    const QPointer<TMainForm> guarded(window);
    hooks.StartScheduler = [guarded] {
        if (guarded)
            StartScheduler(guarded);
    };
    hooks.StopScheduler = [guarded] {
        if (guarded)
            guarded->TimerProc()->stop();
    };
    // Needs only the slot, not the window. Run type 2 is the log-on pass, 3 the exit pass.
    hooks.RunLogonJobs = [] {
        if (IJobScheduler *scheduler = JobScheduler())
            scheduler->RunJobsOfRunType(2);
    };
    hooks.RunExitJobs = [] {
        IJobScheduler *scheduler = JobScheduler();
        if (scheduler && scheduler->HasJobs())
            scheduler->RunJobsOfRunType(3);
    };
    hooks.BuildJobsMenu = [guarded] {
        if (guarded)
            BuildJobsMenu(guarded);
    };
    // Captures nothing, because the window is already being destroyed at this signal; the jobs are
    // reached through the slot.
    QObject::connect(window, &QObject::destroyed, [] {
        if (IJobScheduler *scheduler = JobScheduler())
            scheduler->FreeJobs();
    });
}
