// Update jobs: their run, record and chain, the lists of a user and of a
// process, and the job table's numbering and column check.

#include "flow_fixture.h"

#include "db/db_datetime.h"
#include "model/flow_dm_update.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "script/korvel_bin.h"
#include "login/shell_login.h"
#include "txt/fw_codepage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <map>

namespace {

// The procedures the tests register: each name answers what the test set.
struct ProcCall
{
    // Holds the arguments as TestProc received them. The session is not among them, so a test
    // cannot tell from this record which session a job ran in.
    QString name, url, path, params;
    TObjectID userGroupID, mailExportID;
    int onlyError = 0;
};
// Keyed by procedure name and read with at(), so a name without an entry throws std::out_of_range.
// SetUp gives the three test names a function that returns true; a test replaces an entry to make
// that job fail or throw.
std::map<QString, std::function<bool()>> g_answers;
// Calls in the order they happened, chained jobs included. The list is global, so SetUp empties
// it, and a test that runs jobs in several phases clears it between them.
QList<ProcCall> g_calls;

// The arguments carry no procedure name, so the number N is how a call knows which job it stands
// for: TestProc<1> records itself as TestJobB. N indexes names and must stay between 0 and 2.
template<int N>
bool TestProc(const TSessionContext &, const QString &url, const QString &path, const QString &params,
              TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    static const QString names[] = {QStringLiteral("TestJobA"), QStringLiteral("TestJobB"), QStringLiteral("TestJobC")};
    // Recorded before the answer runs, so a call that throws still shows in g_calls. The exception
    // test counts on this order.
    g_calls << ProcCall{names[N], url, path, params, userGroupID, mailExportID, onlyError};
    return g_answers.at(names[N])();
}

void RegisterTestProcs()
{
    // The initialiser of a static runs once in a process, so the names are registered a single
    // time however many tests call this from SetUp.
    static const bool done = [] {
        TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
        // The revision text is given raw, with its dollar marks; Version() is expected to strip
        // it, here to 1.46. TestJobB carries two marks in one string, and TestJobC leaves the last
        // two arguments out.
        registry->RegisterProc(QStringLiteral("TestJobA"), TestProc<0>, QStringLiteral("Проверка А"), nullptr,
                               QStringLiteral("$REVISION:1.46$"));
        registry->RegisterProc(QStringLiteral("TestJobB"), TestProc<1>, QStringLiteral("Проверка Б"), nullptr,
                               QStringLiteral("$Revision:2.3$ $Revision:x$"));
        registry->RegisterProc(QStringLiteral("TestJobC"), TestProc<2>, QStringLiteral("Проверка В"));
        return true;
    }();
    Q_UNUSED(done);
}

// Reduces the record to names, so that one comparison checks which jobs ran, how often and in what
// order.
QStringList CalledNames()
{
    QStringList names;
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (const ProcCall &call : std::as_const(g_calls))
        names << call.name;
    return names;
}

// Works with two sessions: the inherited one writes and commits the jobs, and jobs, opened for
// ANNA, loads and runs them. A job passes from one to the other through its committed row, not
// through a shared object.
class UpdateTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        RegisterTestProcs();
        g_calls.clear();
        // The map outlives a test, so an answer set by an earlier test would still be in force
        // without this reset.
        for (const char *name : {"TestJobA", "TestJobB", "TestJobC"})
            g_answers[QString::fromLatin1(name)] = [] { return true; };
        jobs = OpenSession(QStringLiteral("ANNA"));
        // From here on the session is freed by installing nullptr in TearDown, so no test may free
        // jobs itself.
        InstallServiceSession(jobs);
    }
    void TearDown() override
    {
        // The session came from the base fixture, so it goes before the base class tears down.
        InstallServiceSession(nullptr); // frees the job session
        FlowTest::TearDown();
    }

    // Stores a job whose URL, path, parameters and version are built from its name, such as
    // p=TestJobA, so a test can tell whose fields reached the procedure. The row is committed,
    // through the given session or else the fixture's own, before the key is returned, which lets
    // another session load it.
    TObjectID NewJob(const QString &name, const QString &user = QString(), int typeProc = 0, TDMSession *in = nullptr)
    {
        TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>(in));
        // The name has to come first. Changing it clears the version and sets both pick values to
        // 0, as the renaming test shows, so a later SetName would wipe what the lines below set.
        job->SetName(name);
        job->SetNameRus(QStringLiteral("Задание ") + name);
        job->SetUser(user);
        job->TypeProc()->SetValueIndex(typeProc);
        job->SetURL(QStringLiteral("http://x/") + name);
        job->SetPath(QStringLiteral("/tmp/") + name);
        job->SetParams(QStringLiteral("p=") + name);
        job->SetUpdateVersion(QStringLiteral("v") + name);
        // Set to 1 rather than 0, so that a value lost on the way to the procedure would show.
        job->SetOnlyError(1);
        job->Save();
        (in ? in : session)->Commit();
        return job->GetID();
    }

    // Writes the link by SQL, past the model, so any shape can be made, a job that names itself or
    // a circle included.
    void Chain(TObjectID from, TObjectID to)
    {
        Direct(QStringLiteral("update korvel_update set next_proc_id = %1 where korvel_update_id = %2")
                   .arg(to.toInt())
                   .arg(from.toInt()));
    }

    // Loads the job by key in the service session, so the run works from the stored row. An
    // exception from Run passes on to the caller.
    void RunJob(TObjectID id)
    {
        TFWPtr<TpdKorvelUpdate> job(TPDObject::CreateById<TpdKorvelUpdate>(jobs, id));
        job->Run();
    }

    // The log is decoded from code page 1251. A file that cannot be opened, such as one not
    // written yet, reads as an empty text, so an empty result also stands for no log at all.
    QString TimerLog()
    {
        QFile file(QDir(ProgramFolder()).filePath(QStringLiteral("timer.log")));
        return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()) : QString();
    }

    // Reads the stored value rather than that of a loaded job. A null column gives a null
    // QVariant, which the tests take as the sign that no successful run was recorded.
    QVariant Column(TObjectID id, const QString &column)
    {
        return Scalar(
            QStringLiteral("select %1 from korvel_update where korvel_update_id = %2").arg(column).arg(id.toInt()));
    }

    TSDSession *jobs = nullptr;
};

// The test starts a alone; b runs because a names it as the next job. The checks then go from the
// arguments the procedure got to the stored times and the exact layout of the log.
TEST_F(UpdateTest, ASuccessfulRunIsRecordedInTheTableAndTheTimerLogAndStartsTheChainedJob)
{
    const TObjectID a = NewJob(QStringLiteral("TestJobA"));
    const TObjectID b = NewJob(QStringLiteral("TestJobB"));
    Chain(a, b);
    // There is no where clause, so both jobs get the user; the name ANNA has to reach the
    // procedure as group key 901.
    Direct(QStringLiteral("update korvel_update set user_message = 'ANNA', mail_export_id = null"));
    // The lower bound for date_done. Rounding to milliseconds keeps the finer digits of the clock
    // out of the comparison below.
    const TDateTime before = RoundToMSecs(TDateTime::Now());

    RunJob(a);

    // An assertion that ends the test, because g_calls.first() below needs a list that is not
    // empty.
    ASSERT_EQ(CalledNames(), (QStringList{QStringLiteral("TestJobA"), QStringLiteral("TestJobB")}));
    const ProcCall &call = g_calls.first();
    EXPECT_EQ(call.url, QStringLiteral("http://x/TestJobA"));
    EXPECT_EQ(call.path, QStringLiteral("/tmp/TestJobA"));
    EXPECT_EQ(call.params, QStringLiteral("p=TestJobA"));
    EXPECT_EQ(call.userGroupID, TObjectID::fromInt(901)) << "the user named by UserMessage";
    EXPECT_EQ(call.onlyError, 1);
    for (const TObjectID id : {a, b}) {
        const QVariant done = Column(id, QStringLiteral("date_done"));
        ASSERT_FALSE(done.isNull());
        EXPECT_GE(done.value<TDateTime>(), before) << done.typeName();
    }
    // Still the text NewJob stored and not the registered 1.46: a run does not put the procedure's
    // version into this column.
    EXPECT_EQ(Column(a, QStringLiteral("update_version")).toString(), QStringLiteral("vTestJobA"));

    const QString log = TimerLog();
    // A record opens with one line end and closes with three, so four in a row mark the border
    // between two records. The last record has just its three and is not split further.
    const QStringList records = log.split(QStringLiteral("\r\n\r\n\r\n\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 2) << log.toStdString();
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("Запуск проц-ры: Задание TestJobA(TestJobA)"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Время: "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Пользователь: ANNA"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Время запуска : ")));
    // The label is 16 characters long, so mid(16) leaves the time alone: 10 characters of date, a
    // space and 8 of clock time make 19.
    EXPECT_EQ(lines[4].mid(16).size(), 19) << "dd.MM.yyyy hh:mm:ss";
    EXPECT_EQ(lines[5], QString());
    EXPECT_EQ(lines[6], QString());
    EXPECT_TRUE(log.endsWith(QStringLiteral("\r\n\r\n\r\n")));
}

// Takes one job through three bad outcomes: its procedure returns false, it throws, and its name
// is unknown to the registry. After false the next job still starts; in the other two cases the
// run ends there.
TEST_F(UpdateTest, AFailedRunRecordsNothingButChainsWhileAnExceptionStopsEverything)
{
    const TObjectID a = NewJob(QStringLiteral("TestJobA"));
    const TObjectID b = NewJob(QStringLiteral("TestJobB"));
    Chain(a, b);
    Direct(QStringLiteral("update korvel_update set user_message = 'NOBODY'"));

    g_answers[QStringLiteral("TestJobA")] = [] { return false; };
    RunJob(a);
    EXPECT_EQ(CalledNames(), (QStringList{QStringLiteral("TestJobA"), QStringLiteral("TestJobB")}));
    EXPECT_EQ(g_calls.first().userGroupID, TObjectID()) << "an unknown user or group is 0";
    EXPECT_TRUE(Column(a, QStringLiteral("date_done")).isNull());
    EXPECT_FALSE(Column(b, QStringLiteral("date_done")).isNull());
    // Job b succeeded and did write a record, so the log is searched for the name of a instead of
    // being expected empty.
    EXPECT_FALSE(TimerLog().contains(QStringLiteral("TestJobA")));

    // Calls, dates and log are all cleared here. Job b left a date and a log record, and the last
    // checks expect neither.
    g_calls.clear();
    Direct(QStringLiteral("update korvel_update set date_done = null"));
    QFile::remove(QDir(ProgramFolder()).filePath(QStringLiteral("timer.log")));
    g_answers[QStringLiteral("TestJobA")] = []() -> bool { throw Exception(QStringLiteral("нет связи")); };
    EXPECT_THROW(RunJob(a), Exception);
    EXPECT_EQ(CalledNames(), QStringList{QStringLiteral("TestJobA")}) << "no chained job after an exception";

    // An unknown procedure fails with the registry's message.
    Direct(QStringLiteral("update korvel_update set Name = 'NoSuchJob' where korvel_update_id = %1").arg(a.toInt()));
    jobs->Rollback(); // the failed run left its copies in the session's cache
    g_calls.clear();
    EXPECT_THROW(RunJob(a), Exception);
    // The name lookup fails before a procedure is reached, so neither a nor the chained b is
    // called.
    EXPECT_TRUE(g_calls.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("korvel_update"), QStringLiteral("date_done is not null")), 0);
    EXPECT_TRUE(TimerLog().isEmpty());
}

// Takes the last case as the hardest: a starts b, b starts c, and c names b, which has already
// run, so the walk ends after three calls. A check for a return to the first job alone would go
// round between b and c without end.
TEST_F(UpdateTest, ChainsThatLeadBackEndWithEveryJobRunOnce)
{
    const TObjectID a = NewJob(QStringLiteral("TestJobA"));
    const TObjectID b = NewJob(QStringLiteral("TestJobB"));
    const TObjectID c = NewJob(QStringLiteral("TestJobC"));
    const struct
    {
        const char *name;
        QList<std::pair<TObjectID, TObjectID>> links;
        QStringList expected;
    } cases[] = {
        {"self", {{a, a}}, {QStringLiteral("TestJobA")}},
        {"two name each other", {{a, b}, {b, a}}, {QStringLiteral("TestJobA"), QStringLiteral("TestJobB")}},
        {"three in a circle",
         {{a, b}, {b, c}, {c, a}},
         {QStringLiteral("TestJobA"), QStringLiteral("TestJobB"), QStringLiteral("TestJobC")}},
        {"a circle further on",
         {{a, b}, {b, c}, {c, b}},
         {QStringLiteral("TestJobA"), QStringLiteral("TestJobB"), QStringLiteral("TestJobC")}},
    };
    // Inside the loop c is the case and hides the job key c above; the links took their keys from
    // that job before the loop began.
    for (const auto &c : cases) {
        // Removes the links of the case before, which could otherwise lead the chain on to jobs
        // this case does not expect.
        Direct(QStringLiteral("update korvel_update set next_proc_id = null"));
        for (const auto &[from, to] : c.links)
            Chain(from, to);
        g_calls.clear();
        RunJob(a);
        EXPECT_EQ(CalledNames(), c.expected) << c.name;
    }
}

// Takes the recording query out of the loaded container, so the procedure itself succeeds and the
// failure comes when its result is to be stored.
TEST_F(UpdateTest, AMissingRecordingQueryFailsAfterTheProcedureRan)
{
    const TObjectID a = NewJob(QStringLiteral("TestJobA"));
    QTemporaryDir dir;
    const QString container = dir.filePath(QStringLiteral("remove.bin"));
    {
        // The inner block closes the file at its end, so the bytes are written out before
        // LoadFromFile reads them.
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TKorvelBin::Pack({{QStringLiteral("SQL\\korvel_update\\UpdateKorvelUpdateProc.sql"), QString()}}));
    }
    KorvelBin().LoadFromFile(container);
    // The container is shared by the whole process. The guard loads the usual one again however
    // the test ends, or later tests would run without the query.
    const auto restore = qScopeGuard([] {
        KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/korvel.bin"));
    });
    EXPECT_ANY_THROW(RunJob(a));
    EXPECT_EQ(CalledNames(), QStringList{QStringLiteral("TestJobA")});
    EXPECT_TRUE(Column(a, QStringLiteral("date_done")).isNull());
}

TEST_F(UpdateTest, RenamingTheProcedureStartsTheJobAfreshAndRefreshReadsTheRegistry)
{
    TFWPtr<TpdKorvelUpdate> job(New<TpdKorvelUpdate>());
    job->SetName(QStringLiteral("TestJobA"));
    EXPECT_EQ(job->Info(), QStringLiteral("Проверка А"));
    EXPECT_EQ(job->Version(), QStringLiteral("1.46")) << "the mark in any letter case and every $ removed";
    // These three values differ from the cleared state, so the reset made by the next rename can
    // be seen.
    job->SetUpdateVersion(QStringLiteral("7"));
    job->TypeObject()->SetValueIndex(kurDaily);
    job->TypeProc()->SetValueIndex(2);

    job->SetName(QStringLiteral("TestJobB"));
    EXPECT_EQ(job->UpdateVersion(), QString());
    EXPECT_EQ(job->TypeObject()->ValueIndex(), 0);
    EXPECT_EQ(job->TypeProc()->ValueIndex(), 0);
    EXPECT_EQ(job->Info(), QStringLiteral("Проверка Б"));
    // Both marks and all dollar signs go, and the rest stays: $Revision:2.3$ $Revision:x$ becomes
    // 2.3 x.
    EXPECT_EQ(job->Version(), QStringLiteral("2.3 x"));

    job->SetUpdateVersion(QStringLiteral("8"));
    job->SetName(QStringLiteral("NotRegistered"));
    EXPECT_EQ(job->Info(), QStringLiteral("Проверка Б")) << "an unknown name keeps the old facts";
    EXPECT_EQ(job->Version(), QStringLiteral("2.3 x"));
    job->SetName(QStringLiteral("testjoba"));
    EXPECT_EQ(job->Info(), QStringLiteral("Проверка Б")) << "the name must match exactly";

    // Loading is not renaming.
    job->SetName(QStringLiteral("TestJobA"));
    job->SetUpdateVersion(QStringLiteral("9"));
    job->TypeObject()->SetValueIndex(kurAtLogin);
    job->Save();
    session->Commit();
    // Loaded through the other session, so the values come from the committed row. If loading went
    // through the rename logic, the version would be empty and the pick value 0.
    TFWPtr<TpdKorvelUpdate> loaded(TPDObject::CreateById<TpdKorvelUpdate>(jobs, job->GetID()));
    EXPECT_EQ(loaded->UpdateVersion(), QStringLiteral("9"));
    EXPECT_EQ(loaded->TypeObject()->ValueIndex(), kurAtLogin);
    EXPECT_EQ(loaded->TypeObject()->GetName(), QStringLiteral("при входе"));
}

// The second argument of CreateForUser narrows the list to the session's user, the third to one
// TypeProc index, where 0 means no narrowing. With true and 0, ANNA gets her own job, that of BUH
// and the one without a user; with false and 2, the two jobs of type 2 come whoever they belong
// to.
TEST_F(UpdateTest, CreateForUserKeepsTheJobsOfEverybodyTheUserAndTheUsersGroups)
{
    NewJob(QStringLiteral("TestJobA"), QString(), 1);
    NewJob(QStringLiteral("TestJobA"), QStringLiteral("ANNA"), 2);
    NewJob(QStringLiteral("TestJobB"), QStringLiteral("BUH"), 1);
    NewJob(QStringLiteral("TestJobB"), QStringLiteral("KASSA"), 1);
    NewJob(QStringLiteral("TestJobC"), QStringLiteral("BORIS"), 2);
    // Sorted, so that the order of the list plays no part. The job for everybody has an empty user
    // and comes first.
    auto users = [](TpdKorvelUpdateList *list) {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->User();
        result.sort();
        return result;
    };
    TFWPtr<TpdKorvelUpdateList> mine(TpdKorvelUpdateList::CreateForUser(jobs, true, 0));
    EXPECT_EQ(users(mine.get()), (QStringList{QString(), QStringLiteral("ANNA"), QStringLiteral("BUH")}));
    // Filling in the facts from the registry must not mark a job as changed.
    for (int i = 0; i < mine->GetCount(); ++i) {
        EXPECT_FALSE(mine->Item(i)->Info().isEmpty()) << "procedure facts refreshed";
        EXPECT_FALSE(mine->Item(i)->GetModified());
    }
    TFWPtr<TpdKorvelUpdateList> sending(TpdKorvelUpdateList::CreateForUser(jobs, false, 2));
    EXPECT_EQ(users(sending.get()), (QStringList{QStringLiteral("ANNA"), QStringLiteral("BORIS")}));
    TFWPtr<TpdKorvelUpdateList> all(TpdKorvelUpdateList::CreateForUser(jobs, false, 0));
    EXPECT_EQ(all->GetCount(), 5);
}

TEST_F(UpdateTest, ClosingADocumentOfAProcessRunsItsLinkedJobsInListOrder)
{
    TFWPtr<TpdProcessIn> process(NewProcess(QStringLiteral("P1"), 0, QStringLiteral("TpdOrg"), QString()));
    const TObjectID c = NewJob(QStringLiteral("TestJobC"));
    const TObjectID a = NewJob(QStringLiteral("TestJobA"));
    // Made for KASSA while the service session is ANNA's, and still expected to run: the link to
    // the process decides, not the user of the job.
    const TObjectID hidden = NewJob(QStringLiteral("TestJobB"), QStringLiteral("KASSA"));
    // Linked in the order C, A, B, which is not the order of the names, so a list sorted by name
    // would fail.
    for (const TObjectID job : {c, a, hidden}) {
        TFWPtr<TpdFlowProcessUpdate> link(New<TpdFlowProcessUpdate>());
        link->SetFlowProcessInId(process->GetID());
        link->SetKorvelUpdateId(job);
        // The reference has to resolve as soon as the key is set, before the link is saved.
        EXPECT_EQ(link->KorvelUpdate()->GetID(), job);
        link->Save();
    }
    session->Commit();

    TFWPtr<TpdFlowProcessUpdateList> links(TpdFlowProcessUpdateList::CreateForProcess(session, process->GetID()));
    ASSERT_EQ(links->GetCount(), 3);
    EXPECT_EQ(links->Item(0)->KorvelUpdateId(), c);
    EXPECT_EQ(links->Item(1)->KorvelUpdateId(), a);

    RunProcessUpdates(session, process->GetID());
    EXPECT_EQ(CalledNames(),
              (QStringList{QStringLiteral("TestJobC"), QStringLiteral("TestJobA"), QStringLiteral("TestJobB")}));
    EXPECT_EQ(Rows(QStringLiteral("korvel_update"), QStringLiteral("date_done is not null")), 3);

    g_calls.clear();
    RunProcessUpdates(session, TObjectID::fromInt(999));
    EXPECT_TRUE(g_calls.isEmpty()) << "a process without links runs nothing";
}

// A process linked to update jobs is deleted with its links; the jobs stay.
TEST_F(UpdateTest, DeletingAProcessDeletesItsJobLinksButNotTheJobs)
{
    TFWPtr<TpdProcessIn> process(NewProcess(QStringLiteral("P2"), 0, QStringLiteral("TpdOrg"), QString()));
    const TObjectID job = NewJob(QStringLiteral("TestJobA"));
    TFWPtr<TpdFlowProcessUpdate> link(New<TpdFlowProcessUpdate>());
    link->SetFlowProcessInId(process->GetID());
    link->SetKorvelUpdateId(job);
    link->Save();
    session->Commit();

    process->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"), QStringLiteral("kod = 'P2'")), 0);
    // Counted without a condition: the one link in the table was made above, so 0 means that it
    // went with the process.
    EXPECT_EQ(Rows(QStringLiteral("flow_process_update")), 0);
    EXPECT_EQ(Rows(QStringLiteral("korvel_update")), 1);
}

TEST_F(UpdateTest, NewJobsAreNumberedAboveTheLargestKeyAndTwoSessionsNeverShareOne)
{
    EXPECT_EQ(NewJob(QStringLiteral("TestJobA")), TObjectID::fromInt(1)) << "the first job of an empty table";
    // Inserted past the model with key 7, which leaves 2 to 6 free. The next job gets 7 + 1 = 8.
    Direct(QStringLiteral("insert into korvel_update (korvel_update_id, Name) values (7, 'X')"));
    EXPECT_EQ(NewJob(QStringLiteral("TestJobA")), TObjectID::fromInt(8)) << "free lower keys are not taken";

    // Two sessions insert before either commits.
    TFWPtr<TpdKorvelUpdate> first(New<TpdKorvelUpdate>(session));
    first->SetName(QStringLiteral("first"));
    first->Save();
    // The row with key 9 is not committed yet, but this session must get 10: numbering takes in
    // keys given to other sessions as well.
    TFWPtr<TpdKorvelUpdate> second(New<TpdKorvelUpdate>(jobs));
    second->SetName(QStringLiteral("second"));
    second->Save();
    EXPECT_EQ(first->GetID(), TObjectID::fromInt(9));
    EXPECT_EQ(second->GetID(), TObjectID::fromInt(10));
    session->Commit();
    jobs->Commit();

    // A job whose insert was rolled back leaves no gap.
    TFWPtr<TpdKorvelUpdate> dropped(New<TpdKorvelUpdate>(session));
    dropped->SetName(QStringLiteral("dropped"));
    dropped->Save();
    EXPECT_EQ(dropped->GetID(), TObjectID::fromInt(11));
    session->Rollback();
    // Made through the other session, so the 11 given up by the rollback is seen to be handed out
    // again across sessions.
    EXPECT_EQ(NewJob(QStringLiteral("TestJobA"), QString(), 0, jobs), TObjectID::fromInt(11));
}

// First the three tables must already fit their declarations, so that no statement is proposed.
// Then two columns are dropped, and the mere use of the job class in a new session has to bring
// them back.
TEST_F(UpdateTest, TheJobTableGetsItsMissingColumnsOnceAndANewDatabaseNeedsNoChange)
{
    const QList<const TPDClass *> classes{&TpdKorvelUpdate::Class(), &TpdFlowProcessUpdate::Class(),
                                          &TpdFlowMailExport::Class()};
    for (const TPDClass *pdClass : classes) {
        TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
        auto *mapper = static_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_EQ(ddl, QStringList()) << pdClass->ClassName().toStdString();
        fresh->Free();
    }

    Direct(QStringLiteral("alter table korvel_update drop only_error"));
    Direct(QStringLiteral("alter table korvel_update drop Minutes"));
    // Firebird keeps unquoted names in capitals, so the catalogue is asked for KORVEL_UPDATE and
    // MINUTES although the statements above write them otherwise.
    auto hasColumn = [this](const char *name) {
        return Scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                     "'KORVEL_UPDATE' and rdb$field_name = '%1'")
                          .arg(QString::fromLatin1(name)))
                   .toInt() == 1;
    };
    ASSERT_FALSE(hasColumn("ONLY_ERROR"));
    // Opened after the columns were dropped, so the check made at its first statement finds them
    // missing.
    TSDSession *user = OpenSession(QStringLiteral("ANNA"));
    TFWPtr<TpdKorvelUpdate> job(TFWObject::Create<TpdKorvelUpdate>(user));
    job->SetName(QStringLiteral("TestJobA"));
    job->SetOnlyError(1);
    job->SetMinutes(15);
    job->Save(); // the key query is the first statement
    user->Commit();
    EXPECT_TRUE(hasColumn("ONLY_ERROR"));
    EXPECT_TRUE(hasColumn("MINUTES"));
    EXPECT_EQ(Column(job->GetID(), QStringLiteral("only_error")).toInt(), 1);
    EXPECT_EQ(Column(job->GetID(), QStringLiteral("Minutes")).toInt(), 15);

    TSDSession *later = OpenSession(QStringLiteral("ANNA"));
    auto *mapper = static_cast<TSQLObjectBase *>(later->GetDMObjectForClass(&TpdKorvelUpdate::Class()));
    QStringList ddl, info;
    mapper->SyncStructure(&ddl, &info);
    EXPECT_EQ(ddl, QStringList()) << "the added columns match their declaration";
    later->Free();
    // The job lives in the user session and has to go before that session is freed; the pointer's
    // own destructor would run after Free.
    job.reset();
    user->Free();
}

} // namespace
