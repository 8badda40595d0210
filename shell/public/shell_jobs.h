#pragma once

// The scheduled jobs of the logged-in user as the main window sees them: the
// module that keeps the jobs (the flow engine) installs a scheduler, and the
// main window's scheduler timer, its log-in and exit passes and its menu
// "Прочее" work through it.

#include "fw_types.h"

#include <QList>
#include <QString>

// A job offered in the main window's menu "Прочее".
struct TJobMenuEntry
{
    QString caption;
    QString hint;
    TObjectID id;
};

class IJobScheduler
{
public:
    virtual ~IJobScheduler() = default;
    // Loads the logged-in user's jobs afresh (his own, his groups' and
    // everybody's), in run order; the count-downs start at 0.
    virtual void LoadJobs() = 0;
    // Forgets the loaded jobs (a change of user).
    virtual void FreeJobs() = 0;
    virtual bool HasJobs() const = 0;
    // One minute of the scheduler: runs the jobs that are due. modalOpen: a
    // modal window is open, and no job starts under it.
    virtual void Tick(bool modalOpen) = 0;
    // Runs every loaded job of a run type (2 at log-in, 3 at exit) in list
    // order; the first failure stops the pass and reaches the caller.
    virtual void RunJobsOfRunType(int runType) = 0;
    // The loaded jobs marked for the main window's menu, in list order.
    virtual QList<TJobMenuEntry> MenuEntries() const = 0;
    // Runs every loaded job with that identifier.
    virtual void RunJob(TObjectID id) = 0;
};

// The installed scheduler (null: none; the main window then runs no jobs).
void SetJobScheduler(IJobScheduler *scheduler);
IJobScheduler *JobScheduler();
