/*
 * Keeps the user's update jobs in one list and decides on each tick which of them to run. LoadJobs
 * must have filled the list first; without it the running methods do nothing. A job may cause the
 * list to be loaded again or freed, so the methods collect the jobs they need before running the
 * first one. InstallKorvelScheduler makes the one scheduler of the program and hands it to the
 * shell.
 */
#include "procedures/flow_scheduler.h"

#include "fw_context.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "shell_jobs.h"

#include <QDir>

#include <cmath>
#include <memory>

namespace {

// Strictly later: at exactly the set time a job is not yet due.
bool TimeOfDayAfter(TDateTime now, TDateTime time)
{
    return now.time() > time.time();
}

} // namespace

// The context is held by reference and used again at each load, so it must outlive the scheduler.
TKorvelScheduler::TKorvelScheduler(const TSessionContext &context)
    : m_context(context), m_clock([] { return TDateTime::Now(); })
{}

TKorvelScheduler::~TKorvelScheduler() = default;

void TKorvelScheduler::LoadJobs()
{
    // The old list goes first; if loading raises, the scheduler is left without jobs rather than
    // with outdated ones.
    m_jobs.reset();
    TDMSession *jobs = m_context.Job();
    TFWPtr<TpdKorvelUpdateList> list(TpdKorvelUpdateList::CreateForUser(jobs, true, 0));
    list->Sort(QStringLiteral("SortIndex"));
    // Zero makes the next tick start a full interval, so a reload restarts all count-downs.
    for (int i = 0; i < list->GetCount(); ++i)
        list->Item(i)->MinutesLeft = 0;
    m_jobs = std::move(list);
}

void TKorvelScheduler::FreeJobs()
{
    m_jobs.reset();
}

bool TKorvelScheduler::DailyJobDue(TpdKorvelUpdate *job, TDateTime now)
{
    const TDateTime done = job->DateDone();
    // With a run date of 10 May and a time of 09:00, a job last done on 11 May is due on 12 May
    // from just after 09:00.
    if (job->DateRun().value() > 0) {
        // From its date on, once a day, after its time of day.
        return now.date() >= job->DateRun().date() && TimeOfDayAfter(now, job->TimeRun()) &&
               (done.isEmpty() || done.date() < now.date());
    }
    const bool laterDay = done.value() < std::floor(now.value());
    const bool otherDayOfMonth = done.isEmpty() || done.date().day() != now.date().day();
    return laterDay && TimeOfDayAfter(now, job->TimeRun()) && otherDayOfMonth;
}

void TKorvelScheduler::RunLogged(TpdKorvelUpdate *job)
{
    // EAbort ends a job quietly, without a log entry. A failure to write the log is dropped as
    // well, so that it cannot stop the tick.
    try {
        job->Run();
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        // A job of the background tells of its failure in the timer log; the
        // other jobs of the tick still run.
        try {
            AppendTextToFile(QDir(ProgramFolder()).filePath(QStringLiteral("timer.log")),
                             QStringLiteral("\r\nОшибка проц-ры: ") + job->NameRus() + QLatin1Char('(') + job->Name() +
                                 QStringLiteral(")\r\n") + e.message() + QStringLiteral("\r\n"));
        } catch (const Exception &) {}
    }
}

void TKorvelScheduler::Tick(bool modalOpen)
{
    if (!m_jobs)
        return;
    // The list may change while a job runs (the job list form reloads it):
    // each pass works on the jobs it started with.
    QList<TpdKorvelUpdate *> periodic;
    QList<TpdKorvelUpdate *> daily;
    for (int i = 0; i < m_jobs->GetCount(); ++i) {
        TpdKorvelUpdate *job = m_jobs->Item(i);
        const int runType = job->TypeObject()->ValueIndex();
        if (runType == kurEveryMinutes)
            periodic << job;
        else if (runType == kurDaily)
            daily << job;
    }
    TpdKorvelUpdateList *list = m_jobs.get();
    for (TpdKorvelUpdate *job : std::as_const(periodic)) {
        // Another list means that the collected pointers belong to jobs already released, so the
        // tick ends. Daily jobs not reached stay due for a later tick.
        if (m_jobs.get() != list)
            return;
        // With 5 minutes the count is set to 5 and falls to 4 on the first tick; the fifth tick
        // finds 1 and runs the job. With 1 minute the job runs on every tick.
        if (job->MinutesLeft == 0)
            job->MinutesLeft = job->Minutes();
        if (!modalOpen && job->MinutesLeft == 1) {
            // Reset before the run, because the job object may be gone afterwards if the run
            // reloads the list.
            job->MinutesLeft = 0;
            RunLogged(job);
        } else {
            --job->MinutesLeft;
        }
    }
    if (modalOpen)
        return;
    // Read once, after the periodic jobs, so all daily jobs of a tick are judged by the same time.
    const TDateTime now = m_clock();
    for (TpdKorvelUpdate *job : std::as_const(daily)) {
        if (m_jobs.get() != list)
            return;
        if (DailyJobDue(job, now))
            RunLogged(job);
    }
}

// Runs the jobs directly and not through RunLogged, so an exception reaches the caller and the
// remaining jobs are not run.
void TKorvelScheduler::RunJobsOfRunType(int runType)
{
    if (!m_jobs)
        return;
    QList<TpdKorvelUpdate *> due;
    for (int i = 0; i < m_jobs->GetCount(); ++i)
        if (m_jobs->Item(i)->TypeObject()->ValueIndex() == runType)
            due << m_jobs->Item(i);
    for (TpdKorvelUpdate *job : std::as_const(due))
        job->Run();
}

QList<TJobMenuEntry> TKorvelScheduler::MenuEntries() const
{
    QList<TJobMenuEntry> entries;
    if (!m_jobs)
        return entries;
    for (int i = 0; i < m_jobs->GetCount(); ++i) {
        TpdKorvelUpdate *job = m_jobs->Item(i);
        if (job->InMainForm() == 1)
            entries << TJobMenuEntry{job->NameRus(),
                                     QStringLiteral("Время последнего выполнения: ") + DateToStr(job->DateDone()),
                                     job->GetID()};
    }
    return entries;
}

// An unknown ID does nothing. As in RunJobsOfRunType, a failure goes to the caller, here the one
// who chose the job.
void TKorvelScheduler::RunJob(TObjectID id)
{
    if (!m_jobs)
        return;
    QList<TpdKorvelUpdate *> chosen;
    for (int i = 0; i < m_jobs->GetCount(); ++i)
        if (m_jobs->Item(i)->GetID() == id)
            chosen << m_jobs->Item(i);
    for (TpdKorvelUpdate *job : std::as_const(chosen))
        job->Run();
}

bool SendJobTestMail(const TSessionContext &context, TObjectID mailExportID, const QString &jobName, bool showError)
{
    TFWPtr<TpdFlowMailExport> list(TPDObject::CreateById<TpdFlowMailExport>(context.Job(), mailExportID));
    // A missing mailing list raises whatever showError says; that flag is just passed on to the
    // sending.
    if (!list->HasID())
        throw Exception(QStringLiteral("Не найден список адресов рассылки ") + IDToStr(mailExportID));
    return list->SendMail(QStringLiteral("Тестовое письмо\r\n") + jobName + QStringLiteral("\r\nВремя: ") +
                              DateTimeToStr(TDateTime::Now()),
                          QString(), nullptr, showError, -1);
}

namespace {

std::unique_ptr<TKorvelScheduler> &ProgramScheduler()
{
    static std::unique_ptr<TKorvelScheduler> scheduler;
    return scheduler;
}

} // namespace

// Dereferences the pointer without a test, so InstallKorvelScheduler must have run before.
TKorvelScheduler &KorvelScheduler()
{
    return *ProgramScheduler();
}

void InstallKorvelScheduler(const TSessionContext &context)
{
    // Made once: a second start of the module keeps the scheduler and its jobs.
    std::unique_ptr<TKorvelScheduler> &scheduler = ProgramScheduler();
    // On a second call the new context is not used; the scheduler keeps the one it was made with.
    // The shell gets a plain pointer, and the static keeps ownership.
    if (!scheduler)
        scheduler = std::make_unique<TKorvelScheduler>(context);
    SetJobScheduler(scheduler.get());
}
