#pragma once

// The main window's side of the scheduled jobs: the scheduler timer
// (TimerProc, one tick a minute), the log-in and exit passes, the menu
// "Прочее" of the jobs, the commands that open the job list (task-tree node
// 6112) with the scheduler stopped, and the one-off fetch of the exchange
// service's message board (TimerMessage) into the scrolling notice.

#include <QString>

class TMainForm;
struct TStartupHooks;

// Connects the window's timers and commands and sets the start-up's
// scheduler hooks (StartScheduler, StopScheduler, RunLogonJobs, RunExitJobs,
// BuildJobsMenu); those that need the window do nothing once it is gone.
void InstallScheduler(TMainForm *window, TStartupHooks &hooks);

// The tick of TimerProc: the timer stops while the jobs run and starts again
// afterwards, also after a failure; nothing without loaded jobs; a job never
// starts while a modal window is open or a service job is running.
void SchedulerTick(TMainForm *window);

// The tick of TimerMessage: while the window is hidden or the user has no
// log-in of the exchange service nothing happens and the timer goes on;
// otherwise the board is fetched (GetData "GetBoard") and shown in the
// scrolling notice, and the timer stops for good whatever came of it.
void MessageBoardTick(TMainForm *window);

// The exchange service's address: the constant "KORVEL_URL", else the
// installation's default address.
QString ExchangeServiceAddress();

// "Прочее" filled with one command per loaded job marked for the main
// window; the menu is hidden when it has none.
void BuildJobsMenu(TMainForm *window);

// Opens the job list (node 6112) with the scheduler stopped; the scheduler
// starts again (its jobs reloaded) when the list closes.
void OpenJobList(TMainForm *window);
