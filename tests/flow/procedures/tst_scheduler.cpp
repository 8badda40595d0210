// The scheduler of the user's update jobs on a real database: the jobs of the
// user, his groups and everybody in weight order, the count-downs of the
// periodic jobs under a modal window, the daily rules by a clock of the
// test, the log-in and exit passes and the menu entries.

#include "flow_fixture.h"

#include "model/flow_pd_update.h"
#include "procedures/flow_scheduler.h"
#include "fw_context.h"
#include "fw_services.h"
#include "login/shell_login.h"
#include "smtp_fake.h"
#include "txt/fw_codepage.h"
#include "shell_jobs.h"

#include <QDir>
#include <QFile>

namespace {

// SchedProc is registered as a plain function and cannot reach the fixture, so the tags of the
// runs are collected at file scope, in the order of the calls. SetUp empties the list, since it
// outlives a single test.
QStringList g_runs;
// The tags whose runs are to throw. A test fills the list just before the pass that should fail.
QStringList g_failing;

template<int N>
bool SchedProc(const TSessionContext &, const QString &, const QString &, const QString &params, TObjectID, TObjectID,
               int)
{
    // The tag is recorded before the throw, so a failed run shows in g_runs as well. That lets a
    // test tell a job that failed from one that was not started.
    g_runs << params;
    if (g_failing.contains(params))
        throw Exception(QStringLiteral("сбой ") + params);
    return true;
}

void RegisterSchedulerProcs()
{
    // The initialiser of a static local runs once in the process. SetUp calls this function before
    // each test, while the registry is a singleton that outlives the tests, so the name is
    // registered a single time.
    static const bool done = [] {
        TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("SchedTestProc"), SchedProc<0>,
                                                     QStringLiteral("Проверка планировщика"));
        return true;
    }();
    Q_UNUSED(done);
}

// The date is counted from the real current date. With an invalid time QDateTime takes midnight,
// so At(-3, QTime()) is the start of the day three days ago.
TDateTime At(int daysFromToday, const QTime &time)
{
    return TDateTime::fromQDateTime(QDateTime(QDate::currentDate().addDays(daysFromToday), time));
}

} // namespace

class SchedulerTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterSchedulerProcs();
        g_runs.clear();
        g_failing.clear();
        jobs = OpenSession(QStringLiteral("ANNA"));
        InstallServiceSession(jobs);
        // The lambda reads the member on each call, so a test moves the scheduler's clock by
        // assigning to now, even after the jobs are loaded.
        scheduler.SetClock([this] { return now; });
        SetJobScheduler(&scheduler);
    }
    // The jobs are freed while the job session is still installed. The global pointer then goes
    // back to the program's scheduler, because the one of the fixture is destroyed with the test
    // object.
    void TearDown() override
    {
        scheduler.FreeJobs();
        SetJobScheduler(&KorvelScheduler());
        InstallServiceSession(nullptr);
        FlowTest::TearDown();
    }

    // A job whose procedure records its tag (the job's parameter text).
    TObjectID Job(const QString &tag, int runType, const QString &user = QString(), double sortIndex = 0)
    {
        // The job is saved and committed in the fixture's session, so that the scheduler, which
        // reads through the job session, can find it. Columns that have no parameter here are
        // filled afterwards with Set.
        TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>());
        job->SetName(QStringLiteral("SchedTestProc"));
        job->SetNameRus(QStringLiteral("Задание ") + tag);
        job->SetParams(tag);
        job->TypeObject()->SetValueIndex(runType);
        job->SetUser(user);
        job->SetSortIndex(sortIndex);
        job->Save();
        session->Commit();
        return job->GetID();
    }

    // The value goes into the statement as it stands, so a date or a text must bring its own SQL
    // quotes, as in '2020-01-01', while a number is passed bare. The tests call this before
    // LoadJobs, so the loaded jobs carry the values.
    void Set(TObjectID id, const QString &column, const QString &value)
    {
        Direct(QStringLiteral("update korvel_update set %1 = %2 where korvel_update_id = %3")
                   .arg(column, value)
                   .arg(id.toInt()));
    }

    QStringList Loaded() const
    {
        QStringList tags;
        for (int i = 0; i < scheduler.Jobs()->GetCount(); ++i)
            tags << scheduler.Jobs()->Item(i)->Params();
        return tags;
    }

    TSDSession *jobs = nullptr;
    // The job session the fixture installs belongs to the program's context.
    TKorvelScheduler scheduler{ProgramContext()};
    // Noon today, unless a test assigns another moment.
    TDateTime now = At(0, QTime(12, 0));
};

// ANNA gets her own job, the job of her group BUH and the two without a user. Their weights 1, 3,
// 4 and 5 give buh, anna, menu, all. The jobs are created in another order, so the order of
// insertion would not pass. KASSA with weight 0 and BORIS with weight 2 must be absent.
TEST_F(SchedulerTest, LoadsTheJobsOfTheUserHisGroupsAndEverybodyByWeight)
{
    Job(QStringLiteral("all"), kurByHand, QString(), 5);
    Job(QStringLiteral("anna"), kurAtLogin, QStringLiteral("ANNA"), 3);
    Job(QStringLiteral("buh"), kurEveryMinutes, QStringLiteral("BUH"), 1);
    Job(QStringLiteral("kassa"), kurAtExit, QStringLiteral("KASSA"), 0);
    const TObjectID boris = Job(QStringLiteral("boris"), kurDaily, QStringLiteral("BORIS"), 2);
    const TObjectID menu = Job(QStringLiteral("menu"), kurByHand, QString(), 4);
    Set(boris, QStringLiteral("in_main_form"), QStringLiteral("1"));
    Set(menu, QStringLiteral("in_main_form"), QStringLiteral("1"));
    Set(menu, QStringLiteral("date_done"), QStringLiteral("'2026-02-01 10:30:00'"));

    EXPECT_FALSE(scheduler.HasJobs());
    scheduler.LoadJobs();
    ASSERT_TRUE(scheduler.HasJobs());
    EXPECT_EQ(Loaded(), (QStringList{QStringLiteral("buh"), QStringLiteral("anna"), QStringLiteral("menu"),
                                     QStringLiteral("all")}));

    // Only the loaded jobs marked for the main window: the other user's is not.
    const QList<TJobMenuEntry> entries = scheduler.MenuEntries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].caption, QStringLiteral("Задание menu"));
    // The hint shows the date alone: the stored 10:30 does not appear in it.
    EXPECT_EQ(entries[0].hint, QStringLiteral("Время последнего выполнения: 01.02.2026"));
    EXPECT_EQ(entries[0].id, menu);
    scheduler.RunJob(menu);
    // The list holds this one tag, which also shows that loading the jobs and building the menu
    // started nothing.
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("menu")});

    // The job session going frees the list first.
    InstallServiceSession(nullptr);
    EXPECT_FALSE(scheduler.HasJobs());
    // The session is gone with the call above, so the pointer is dropped and nothing can use it by
    // mistake.
    jobs = nullptr;
}

// With intervals of 1 and 5 minutes, ticks 1 to 4 run "every" alone. Tick 5 is modal and runs
// nothing, but it uses up the turn of "fifth", which starts a new count of five. So ticks 6 to 9
// run "every" alone, and tick 10 runs both.
TEST_F(SchedulerTest, PeriodicJobsCountDownAndARunDueUnderAModalWindowWaitsAWholeInterval)
{
    const TObjectID every = Job(QStringLiteral("every"), kurEveryMinutes, QString(), 1);
    const TObjectID fifth = Job(QStringLiteral("fifth"), kurEveryMinutes, QString(), 2);
    Set(every, QStringLiteral("minutes"), QStringLiteral("1"));
    Set(fifth, QStringLiteral("minutes"), QStringLiteral("5"));
    scheduler.LoadJobs();

    // The list is emptied before the tick, so the result holds the runs of that one tick and not a
    // running total.
    auto tick = [this](bool modal) {
        g_runs.clear();
        scheduler.Tick(modal);
        return g_runs;
    };
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(tick(false), QStringList{QStringLiteral("every")}) << "tick " << i;
    // The fifth tick, due for "fifth", comes under a modal window.
    EXPECT_TRUE(tick(true).isEmpty());
    for (int i = 6; i <= 9; ++i)
        EXPECT_EQ(tick(false), QStringList{QStringLiteral("every")}) << "tick " << i;
    EXPECT_EQ(tick(false), (QStringList{QStringLiteral("every"), QStringLiteral("fifth")})) << "five ticks later";
}

TEST_F(SchedulerTest, DailyRules)
{
    // The rule is a static function of a job and a moment, so one job in memory is enough: it is
    // not saved, and neither the scheduler's list nor its clock takes part.
    TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>());
    const TDateTime six = TDateTime::fromTime(QTime(18, 0));
    // An empty dateRun selects the rules without a date, and an empty done means a job that has
    // not run yet. The month-old case uses fixed dates, 15 January and 15 February, because an
    // offset in days from today would not reliably give the same day of the month.
    const struct
    {
        const char *what;
        TDateTime dateRun, done, now;
        bool due;
    } cases[] = {
        {"no date: done yesterday after its time, now past its time", TDateTime(), At(-1, QTime(18, 5)),
         At(0, QTime(18, 1)), true},
        {"no date: before its time", TDateTime(), At(-1, QTime(18, 5)), At(0, QTime(17, 59)), false},
        {"no date: already done today", TDateTime(), At(0, QTime(18, 1)), At(0, QTime(18, 2)), false},
        {"no date: never done", TDateTime(), TDateTime(), At(0, QTime(18, 1)), true},
        {"no date: done a month ago on the same day of the month", TDateTime(),
         TDateTime::fromQDateTime(QDateTime(QDate(2026, 1, 15), QTime(9, 0))),
         TDateTime::fromQDateTime(QDateTime(QDate(2026, 2, 15), QTime(19, 0))), false},
        {"date: from its date on, past its time, not done today", At(-3, QTime()), At(-1, QTime(18, 30)),
         At(0, QTime(18, 1)), true},
        {"date: done today already (every tick otherwise)", At(-3, QTime()), At(0, QTime(18, 0, 30)),
         At(0, QTime(23, 0)), false},
        {"date: before its time of day", At(-3, QTime()), TDateTime(), At(0, QTime(17, 0)), false},
        {"date: before its date", At(1, QTime()), TDateTime(), At(0, QTime(19, 0)), false},
        {"date: on its date, never done", At(0, QTime()), TDateTime(), At(0, QTime(19, 0)), true},
    };
    for (const auto &c : cases) {
        // All three fields are set anew on each pass, so nothing of the previous case stays in the
        // shared job.
        job->SetTimeRun(six);
        job->SetDateRun(c.dateRun);
        job->SetDateDone(c.done);
        EXPECT_EQ(TKorvelScheduler::DailyJobDue(job.get(), c.now), c.due) << c.what;
    }
}

TEST_F(SchedulerTest, DailyJobsRunOnceByTheClockAndNeverUnderAModalWindow)
{
    const TObjectID daily = Job(QStringLiteral("daily"), kurDaily, QString(), 1);
    const TObjectID dated = Job(QStringLiteral("dated"), kurDaily, QString(), 2);
    // 1899-12-30 is day zero of the TDateTime count, so the column holds only a time of day, one
    // minute past midnight.
    Set(daily, QStringLiteral("time_run"), QStringLiteral("'1899-12-30 00:01:00'"));
    Set(dated, QStringLiteral("time_run"), QStringLiteral("'1899-12-30 00:01:00'"));
    Set(dated, QStringLiteral("date_run"), QStringLiteral("'2020-01-01'"));
    scheduler.LoadJobs();
    // The last second of today is past 00:01 whatever the real time of the run. The date stays the
    // real one, so a run recorded by either clock falls on the same day.
    now = At(0, QTime(23, 59, 59));

    // A modal tick does not use up the day: both jobs run on the next free tick. Periodic jobs
    // behave otherwise and lose their turn.
    scheduler.Tick(true);
    EXPECT_TRUE(g_runs.isEmpty());
    scheduler.Tick(false);
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("daily"), QStringLiteral("dated")}));
    // The runs recorded today: neither runs again today.
    scheduler.Tick(false);
    EXPECT_EQ(g_runs.size(), 2);
    // The completion is read back from the table, so it was stored and not just kept in the loaded
    // job.
    EXPECT_FALSE(
        Scalar(QStringLiteral("select date_done from korvel_update where korvel_update_id = %1").arg(dated.toInt()))
            .isNull());
}

TEST_F(SchedulerTest, AFailingJobIsLoggedOnTheTickButStopsALogInPass)
{
    const TObjectID first = Job(QStringLiteral("first"), kurAtLogin, QString(), 1);
    Job(QStringLiteral("second"), kurAtLogin, QString(), 2);
    Job(QStringLiteral("exit"), kurAtExit, QString(), 3);
    const TObjectID tick1 = Job(QStringLiteral("tick1"), kurEveryMinutes, QString(), 4);
    const TObjectID tick2 = Job(QStringLiteral("tick2"), kurEveryMinutes, QString(), 5);
    for (const TObjectID id : {tick1, tick2})
        Set(id, QStringLiteral("minutes"), QStringLiteral("1"));
    Q_UNUSED(first);
    scheduler.LoadJobs();

    // The pass picks the jobs of the given type out of the one loaded list and keeps their weight
    // order. The exit job and the two periodic ones are not touched by it.
    scheduler.RunJobsOfRunType(kurAtLogin);
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    scheduler.RunJobsOfRunType(kurAtExit);
    EXPECT_EQ(g_runs.last(), QStringLiteral("exit"));

    g_runs.clear();
    g_failing = QStringList{QStringLiteral("first")};
    // The exception leaves the pass and reaches the caller, so "second", which has the greater
    // weight, is not started.
    EXPECT_THROW(scheduler.RunJobsOfRunType(kurAtLogin), Exception);
    EXPECT_EQ(g_runs, QStringList{QStringLiteral("first")}) << "the pass stops";

    g_runs.clear();
    g_failing = QStringList{QStringLiteral("tick1")};
    // On a tick the exception is caught per job: tick1 fails, tick2 still runs, and the caller
    // sees nothing. The trace is left in timer.log.
    EXPECT_NO_THROW(scheduler.Tick(false));
    EXPECT_EQ(g_runs, (QStringList{QStringLiteral("tick1"), QStringLiteral("tick2")}));
    QFile log(QDir(ProgramFolder()).filePath(QStringLiteral("timer.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in code page 1251, so it is decoded before the search. The text is
    // searched and not compared whole, as the file may hold other entries too.
    const QString text = FromCp1251(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Ошибка проц-ры: Задание tick1(SchedTestProc)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("сбой tick1")));
}

TEST_F(SchedulerTest, TheTestMailGoesThroughTheJobsMailingList)
{
    SmtpFake smtp;
    TFWPtr<TpdFlowMailExport> list(New<TpdFlowMailExport>());
    list->SetSmtpHost(QStringLiteral("127.0.0.1"));
    list->SetSmtpPort(smtp.Port());
    list->SetFromMail(QStringLiteral("office@korvel.by"));
    list->SetAddress(QStringLiteral("admin@korvel.by"));
    list->SetSubject(QStringLiteral("Планировщик"));
    list->Save();
    // The commit makes the mailing list visible to the job session, through which the mail is
    // sent.
    session->Commit();

    ASSERT_TRUE(SendJobTestMail(jobs->Context(), list->GetID(), QStringLiteral("Курсы валют"), false));
    ASSERT_EQ(smtp.Messages().size(), 1);
    const QString mail = FromCp1251(smtp.Messages().first());
    EXPECT_TRUE(mail.contains(QStringLiteral("Тестовое письмо\r\nКурсы валют\r\nВремя: "))) << mail.toStdString();

    // A server that is gone: false, nothing thrown.
    const int closedPort = [] {
        // The server lives only inside the lambda. Its port was free a moment ago and has no
        // listener once the object is destroyed, so the connection is refused.
        SmtpFake gone;
        return gone.Port();
    }();
    TFWPtr<TpdFlowMailExport> gone(New<TpdFlowMailExport>());
    gone->SetSmtpHost(QStringLiteral("127.0.0.1"));
    gone->SetSmtpPort(closedPort);
    gone->SetFromMail(QStringLiteral("office@korvel.by"));
    gone->SetAddress(QStringLiteral("admin@korvel.by"));
    gone->Save();
    session->Commit();
    EXPECT_FALSE(SendJobTestMail(jobs->Context(), gone->GetID(), QStringLiteral("Курсы валют"), false));
    // An ID under which the test saved no list is an exception, unlike a server that cannot be
    // reached, which gives false.
    EXPECT_THROW(SendJobTestMail(jobs->Context(), TObjectID::fromInt(424242), QStringLiteral("x"), false), Exception);
}
