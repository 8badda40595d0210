#pragma once

// The scheduler of the logged-in user's update jobs: the jobs of the user, of
// his groups and of everybody, loaded from the job session in the order of
// their weight, run by the main window's minute tick (every N minutes, daily
// at a time), at log-in, at exit and from the menu "Прочее".

#include "model/flow_pd_update.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "shell_jobs.h"

#include <functional>

class TSessionContext;

class TKorvelScheduler : public IJobScheduler
{
public:
    // The jobs are loaded from and run in the job session of context.
    explicit TKorvelScheduler(const TSessionContext &context);
    ~TKorvelScheduler() override;

    // The current time (tests drive the ticks with their own).
    void SetClock(std::function<TDateTime()> clock) { m_clock = std::move(clock); }

    void LoadJobs() override;
    void FreeJobs() override;
    bool HasJobs() const override { return static_cast<bool>(m_jobs); }
    // First the jobs run every N minutes, each by its count-down of minutes
    // (a run due under a modal window is skipped and waits a whole interval
    // again), then the daily jobs. A failing job is written to "timer.log"
    // and the others still run.
    void Tick(bool modalOpen) override;
    void RunJobsOfRunType(int runType) override;
    QList<TJobMenuEntry> MenuEntries() const override;
    void RunJob(TObjectID id) override;

    TpdKorvelUpdateList *Jobs() const { return m_jobs.get(); }

    // Whether a daily job is due at now (the caller tests the modal window).
    static bool DailyJobDue(TpdKorvelUpdate *job, TDateTime now);

private:
    void RunLogged(TpdKorvelUpdate *job);

    const TSessionContext &m_context;
    TFWPtr<TpdKorvelUpdateList> m_jobs;
    std::function<TDateTime()> m_clock;
};

// The test mail of a job: "Тестовое письмо", the job's name and the time,
// through the mailing list (loaded in the context's job session). False when
// it could not be sent (shown with its error when showError is set).
bool SendJobTestMail(const TSessionContext &context, TObjectID mailExportID, const QString &jobName, bool showError);

// The program's scheduler, made by InstallKorvelScheduler for the context
// its jobs run in and installed as the shell's job scheduler.
TKorvelScheduler &KorvelScheduler();
void InstallKorvelScheduler(const TSessionContext &context);
