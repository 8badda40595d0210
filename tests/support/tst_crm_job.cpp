// The support job on a new database: its columns, its change history, the
// status rules, the time arithmetic and the rules of its references.

#include "support_fixture.h"

#include "fwobject.h"
#include "shell_states.h"
#include "sql/sql_session.h"

namespace {

using CrmJob = SupportTest;

// Builds the expected text of one change. An empty old value is not left out: it leaves two spaces
// between "с" and "на", and the comparisons rely on that.
QString Entry(const QString &label, const QString &from, const QString &to)
{
    return label + QStringLiteral(" изменен с ") + from + QStringLiteral(" на ") + to;
}

// Drops the author and the time, so whole histories can be compared without depending on the
// clock.
QStringList Texts(TpdCrmJob *job)
{
    QStringList texts;
    for (const TCrmHistoryEntry &entry : TpdCrmJob::SplitHistory(job->History()))
        texts << entry.Text;
    return texts;
}

TEST_F(CrmJob, EveryColumnIsStoredAndReadBack)
{
    // The organisation object is freed at the end of this statement; the test needs only its
    // identifier.
    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
    const TObjectID type = IssueType(QStringLiteral("ERR"));
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    const TObjectID pdr = Department(QStringLiteral("Поддержка"));
    auto job = MakeOwned(New<TpdCrmJob>());
    job->SetDat(TDateTime::fromQDateTime(QDateTime(WorkDay, QTime(9, 30))));
    job->SetCrmIssueTypeId(type);
    // Priority and status both get index 4 but have different names, "На потом" and "На проверке",
    // so reading one through the other's list would show below.
    job->SetPriorityIndex(4);
    job->SetStatusIndex(4);
    job->SetDescription(QStringLiteral("Описание"));
    job->SetComment(QStringLiteral("Комментарий"));
    job->SetAttachment(QStringLiteral("D:\\crm\\a.txt"));
    job->SetAttachmentSource(QStringLiteral("C:\\a.txt"));
    job->SetDatSpecified(TDateTime::fromDate(WorkDay.addDays(3)));
    job->SetOrgId(org);
    job->SetEmployesReportedId(me);
    job->SetPdrAssignId(pdr);
    job->SetEmployesAssignId(other);
    job->SetEmployesCompletedId(other);
    job->SetEmploesVerifiedId(me);
    job->SetResolution(QStringLiteral("Сделано"));
    job->SetTimeMin(30);
    job->SetAlarm(1.5);
    job->SetState(7);
    job->Save();
    session->Commit();
    const TObjectID id = job->GetID();

    auto read = MakeOwned(TPDObject::CreateById<TpdCrmJob>(session, id));
    EXPECT_EQ(read->CrmIssueType()->Kod(), QStringLiteral("ERR"));
    EXPECT_EQ(read->PriorityIndex(), 4);
    EXPECT_EQ(read->Priority()->GetName(), QStringLiteral("На потом"));
    EXPECT_EQ(read->StatusIndex(), 4);
    EXPECT_EQ(read->Status()->GetName(), QStringLiteral("На проверке"));
    EXPECT_EQ(read->Comment(), QStringLiteral("Комментарий"));
    EXPECT_EQ(read->AttachmentSource(), QStringLiteral("C:\\a.txt"));
    EXPECT_EQ(read->DatSpecified().date(), WorkDay.addDays(3));
    EXPECT_EQ(read->OrgId(), org);
    EXPECT_EQ(read->PdrAssignId(), pdr);
    EXPECT_EQ(read->EmployesAssign()->Name(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(read->EmploesVerifiedId(), me);
    EXPECT_EQ(read->TimeMin(), 30);
    // The job had no problem time, so setting 30 minutes of work made it 0:30. The value is
    // derived by SetTimeMin, not set by the test.
    EXPECT_EQ(read->ProblemTimeMin(), 30);
    EXPECT_EQ(read->State(), 7);
    // Filling the object from its row must not count as an edit, or every job merely read would
    // look unsaved.
    EXPECT_FALSE(read->GetModified());
    // A new job records no history, and loading runs no rule.
    EXPECT_TRUE(read->History().isEmpty());

    // The monitor line's column keeps its spelling.
    EXPECT_NO_THROW(session->ExecAutonomous(
        QStringLiteral("update crm_job set flow_monitor_line_is = null where crm_job_id = ") + IDToStr(id)));
    // The expected text is 14 characters long, so only the end of the revision string is checked.
    EXPECT_EQ(TpdCrmJob::GetRevision().right(14), QStringLiteral("$Revision:1.0$"));
}

TEST_F(CrmJob, SendingAnEditedJobToAnotherEmployeeRecordsOneEntryByTheEditor)
{
    const TObjectID first = Employee(QStringLiteral("Петров П.П."));
    const TObjectID second = Employee(QStringLiteral("Сидоров С.С."));
    auto job = MakeOwned(StoredJob(TObjectID(), first));
    // The mode is set after the job was stored and reloaded, so the first assignment is not in the
    // history and only the next change is.
    job->SetHistoryMode(1);
    EXPECT_EQ(job->HistoryAuthor(), QStringLiteral("Иванов И.И."));
    // The stamp holds whole seconds and can lie up to a second before the change. A change at
    // 10:00:05.7 is stamped 10:00:05, which is still not earlier than this bound of about
    // 10:00:04.7.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    job->SetEmployesAssignId(second);
    job->Save();
    session->Commit();

    auto read = MakeOwned(Reloaded(job.get()));
    const QList<TCrmHistoryEntry> entries = TpdCrmJob::SplitHistory(read->History());
    // An assertion, not an expectation, because entries[0] below would be out of range in an empty
    // list.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Author, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(entries[0].Text, Entry(QStringLiteral("Направить сотруднику"), QStringLiteral("Петров П.П."),
                                     QStringLiteral("Сидоров С.С.")));
    const QDateTime stamp = QDateTime::fromString(entries[0].Time, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    EXPECT_TRUE(stamp.isValid()) << entries[0].Time.toStdString();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime());

    // A second change is appended after the separator.
    read->SetHistoryMode(1);
    // The job had no department, so the old value in the entry is empty. This change is checked in
    // memory and never saved.
    read->SetPdrAssignId(Department(QStringLiteral("Отдел 1")));
    // Separators stand between entries, so two entries hold exactly one.
    EXPECT_EQ(read->History().count(TpdCrmJob::HistorySeparator), 1);
    EXPECT_EQ(Texts(read.get()).last(),
              Entry(QStringLiteral("Направить в подразделение"), QString(), QStringLiteral("Отдел 1")));
}

TEST_F(CrmJob, OnlyModeOneOnAnIdleJobRecordsHistory)
{
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    // Each mode gets a new job, since assigning the same employee to a job that already has him
    // would be no change and would prove nothing.
    for (int mode : {0, 2, 3}) {
        auto job = MakeOwned(StoredJob());
        job->SetHistoryMode(mode);
        job->SetEmployesAssignId(other);
        EXPECT_TRUE(job->History().isEmpty()) << mode;
        // The mode governs only the record of the change; the assignment itself still takes
        // effect.
        EXPECT_EQ(job->EmployesAssignId(), other);
    }
    auto job = MakeOwned(StoredJob());
    job->SetHistoryMode(1);
    // With mode 1 on, the loading flag alone must hold back both the history entry and the end
    // date that the done-by rule would set.
    job->SetLoading(true);
    job->SetEmployesCompletedId(other);
    job->SetLoading(false);
    EXPECT_TRUE(job->History().isEmpty());
    EXPECT_TRUE(job->DateEnd().isEmpty());
    // Called directly once loading is over, AddHistory does add its entry, so the empty history
    // above came from the flag and not from a job unable to record.
    job->AddHistory(QStringLiteral("Поле"), QStringLiteral("а"), QStringLiteral("б"));
    EXPECT_EQ(Texts(job.get()), QStringList{Entry(QStringLiteral("Поле"), QStringLiteral("а"), QStringLiteral("б"))});
}

TEST_F(CrmJob, DoneAndVerifiedByTakeTheWorkingDateAndTheirLabels)
{
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    struct Case
    {
        void (TpdCrmJob::*set)(TObjectID);
        QString label;
    };
    // Both setters follow the same rule and differ only in the label, so one body runs them
    // through a member pointer. Each pass takes a new job, as the date and history of the first
    // would spoil the second.
    for (const Case &c : {Case{&TpdCrmJob::SetEmployesCompletedId, QStringLiteral("Выполнил")},
                          Case{&TpdCrmJob::SetEmploesVerifiedId, QStringLiteral("Проверил")}}) {
        auto job = MakeOwned(StoredJob());
        job->SetHistoryMode(1);
        (job.get()->*c.set)(other);
        // The working date is fixed at 16 March 2026 by the fixture, which tells it apart from the
        // computer's current date.
        EXPECT_EQ(job->DateEnd().date(), WorkDay) << c.label.toStdString();
        EXPECT_EQ(Texts(job.get()), QStringList{Entry(c.label, QString(), QStringLiteral("Петров П.П."))});
        // Setting the same employee again changes nothing.
        job->SetDateEnd(TDateTime());
        (job.get()->*c.set)(other);
        EXPECT_TRUE(job->DateEnd().isEmpty());
        EXPECT_EQ(Texts(job.get()).size(), 1);
    }
}

TEST_F(CrmJob, DoneByNameTakesTheUserClearsTheAssignmentAndRecordsEachChange)
{
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    const TObjectID pdr = Department(QStringLiteral("Поддержка"));
    auto stored = MakeOwned(StoredJob(TObjectID(), other));
    // The department is saved before history is switched on, so the reloaded job has names to show
    // as old values but no entries yet.
    stored->SetPdrAssignId(pdr);
    stored->Save();
    session->Commit();
    auto job = MakeOwned(Reloaded(stored.get()));
    job->SetHistoryMode(1);
    job->SetStatusByName(QStringLiteral("Выполнено"));

    EXPECT_EQ(job->StatusIndex(), TpdCrmJob::stDone);
    // The employee comes from the login: SetUp made the logged-in user work as this one.
    EXPECT_EQ(job->EmployesCompletedId(), me);
    EXPECT_TRUE(job->EmployesAssignId().isNull());
    EXPECT_TRUE(job->PdrAssignId().isNull());
    // Today's date first, then the working date of the done-by rule.
    EXPECT_EQ(job->DateEnd().date(), WorkDay);
    // The list fixes the order of the steps as well as their texts: done-by first, then the two
    // assignments being cleared, and the status last. Moving a step inside SetStatusByName changes
    // the history and fails here.
    EXPECT_EQ(Texts(job.get()),
              (QStringList{Entry(QStringLiteral("Выполнил"), QString(), QStringLiteral("Иванов И.И.")),
                           Entry(QStringLiteral("Направить сотруднику"), QStringLiteral("Петров П.П."), QString()),
                           Entry(QStringLiteral("Направить в подразделение"), QStringLiteral("Поддержка"), QString()),
                           Entry(QStringLiteral("Статус"), QStringLiteral("Новое"), QStringLiteral("Выполнено"))}));
}

TEST_F(CrmJob, StatusNamesRunTheirOwnSteps)
{
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    {
        auto job = MakeOwned(StoredJob(TObjectID(), other));
        job->SetHistoryMode(1);
        job->SetStatusByName(QStringLiteral("Завершено"));
        // This status fills verified-by and keeps the assignee, whereas "Выполнено" fills done-by
        // and clears the assignment.
        EXPECT_EQ(job->EmploesVerifiedId(), me);
        EXPECT_EQ(job->EmployesAssignId(), other);
        EXPECT_EQ(job->DateEnd().date(), WorkDay);
        // Only the last entry is compared, because the verified-by change was recorded before it.
        EXPECT_EQ(Texts(job.get()).last(),
                  Entry(QStringLiteral("Статус"), QStringLiteral("Новое"), QStringLiteral("Завершено")));
    }
    {
        auto job = MakeOwned(StoredJob(TObjectID(), other));
        job->SetHistoryMode(1);
        job->SetStatusByName(QStringLiteral("Отложить"));
        // Postponing a job moves it from the other employee to the current one.
        EXPECT_EQ(job->EmployesAssignId(), me);
        EXPECT_TRUE(job->EmployesCompletedId().isNull());
        // Only today's date: no done-by or verified-by change.
        EXPECT_EQ(job->DateEnd().date(), QDate::currentDate());
        // The two entries are the new assignment and the status; the end date leaves none.
        EXPECT_EQ(Texts(job.get()).size(), 2);
    }
    {
        auto job = MakeOwned(StoredJob(TObjectID(), other));
        job->SetHistoryMode(1);
        job->SetStatusByName(QStringLiteral("На проверке"));
        EXPECT_EQ(job->EmployesAssignId(), other);
        // This name has no step of its own, so the status change is the only entry.
        EXPECT_EQ(Texts(job.get()),
                  QStringList{Entry(QStringLiteral("Статус"), QStringLiteral("Новое"), QStringLiteral("На проверке"))});
        // The same name again is no change.
        job->SetStatusByName(QStringLiteral("На проверке"));
        EXPECT_EQ(Texts(job.get()).size(), 1);
        // A name outside the status list raises an exception and is not ignored.
        EXPECT_THROW(job->SetStatusByName(QStringLiteral("Непонятно")), Exception);
    }
    {
        // The index set directly runs none of the steps.
        auto job = MakeOwned(StoredJob(TObjectID(), other));
        job->SetHistoryMode(1);
        job->SetStatusIndex(TpdCrmJob::stDone);
        EXPECT_EQ(job->EmployesAssignId(), other);
        EXPECT_TRUE(job->EmployesCompletedId().isNull());
        EXPECT_TRUE(job->DateEnd().isEmpty());
        EXPECT_TRUE(job->History().isEmpty());
        // Skipping the steps and the history does not skip the change mark, so the new index is
        // still known to need saving.
        EXPECT_TRUE(job->GetModified());
    }
}

TEST_F(CrmJob, RecordStateSetsTheStatusFromItsIntegerCode)
{
    // Stores a record state with the given code and returns its identifier; the code is text,
    // which is why a non-numeric one is possible.
    const auto state = [&](const QString &code) {
        auto condition = MakeOwned(New<TpdCondition>());
        condition->SetName(QStringLiteral("Состояние ") + code);
        condition->SetCode(code);
        condition->Save();
        session->Commit();
        return condition->GetID();
    };
    const TObjectID three = state(QStringLiteral("3"));
    const TObjectID text = state(QStringLiteral("x1"));
    auto job = MakeOwned(StoredJob());
    // The text code "3" becomes status index 3. Done-by stays empty, so a record state only moves
    // the status and fills in nobody.
    job->SetConditionID(three);
    EXPECT_EQ(job->StatusIndex(), 3);
    EXPECT_TRUE(job->EmployesCompletedId().isNull());
    try {
        job->SetConditionID(text);
        // FAIL returns from the test, so this line is reached only when no exception was thrown.
        FAIL() << "a text code was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x1' не является целым числом"));
    }
    // The code is converted before the status is touched, so a failed conversion leaves the
    // earlier 3 in place.
    EXPECT_EQ(job->StatusIndex(), 3);
    // Loading takes the stored status as it is.
    job->SetLoading(true);
    job->SetConditionID(three);
    job->SetLoading(false);
}

TEST_F(CrmJob, MinutesOfWorkAddUpWithinOneDay)
{
    auto job = MakeOwned(StoredJob());
    // Times are fractions of a day: 1/24 plus 45/1440 is 1:45. Adding 30 minutes of work below
    // carries into the hour and gives 2:15.
    job->SetProblemTime(TDateTime(1.0 / 24 + 45.0 / 1440));
    EXPECT_EQ(job->ProblemTimeHour(), 1);
    EXPECT_EQ(job->ProblemTimeMin(), 45);
    job->SetTimeMin(30);
    EXPECT_EQ(job->ProblemTimeHour(), 2);
    EXPECT_EQ(job->ProblemTimeMin(), 15);

    // Work minutes are brought back to 0 before the new time is set, so the 20 below count in
    // full. In the other order this reset could alter the 23:50.
    job->SetTimeMin(0);
    job->SetProblemTime(TDateTime(23.0 / 24 + 50.0 / 1440));
    job->SetTimeMin(20);
    // 23:50 plus 20 minutes is 24:10, stored as one whole day and ten minutes. The tolerance of
    // 1e-9 day is under a tenth of a millisecond and only absorbs rounding.
    EXPECT_NEAR(job->ProblemTime().value(), 1 + 10.0 / 1440, 1e-9);
    // The hour is read within the day, so 24:10 shows hour 0 and minute 10.
    EXPECT_EQ(job->ProblemTimeHour(), 0);
    EXPECT_EQ(job->ProblemTimeMin(), 10);
    // Raising the minutes from 20 to 25 adds just the difference of 5. It is added to 0:10, the
    // part within the day, so the result is 0:15 and the whole day is gone.
    job->SetTimeMin(25);
    EXPECT_NEAR(job->ProblemTime().value(), 15.0 / 1440, 1e-9);

    // Replaces the hour and keeps the minutes: 0:15 becomes 5:15, and the minute setter below
    // makes it 5:40.
    job->SetProblemTimeHour(5);
    EXPECT_EQ(job->ProblemTimeHour(), 5);
    EXPECT_EQ(job->ProblemTimeMin(), 15);
    job->SetProblemTimeMin(40);
    EXPECT_NEAR(job->ProblemTime().value(), 5.0 / 24 + 40.0 / 1440, 1e-9);

    // Loading stores the minutes without adding them.
    job->SetLoading(true);
    job->SetTimeMin(90);
    // While loading, the hour setter has no effect: the hour read below is still 5, not 9.
    job->SetProblemTimeHour(9);
    job->SetLoading(false);
    EXPECT_EQ(job->ProblemTimeHour(), 5);
    EXPECT_EQ(job->TimeMin(), 90);
}

TEST_F(CrmJob, ProgramFillsAnEmptyDescriptionAndPersonGivesTheOrganisation)
{
    auto program = MakeOwned(New<TpdCrmProgram>());
    program->SetKod(QStringLiteral("K3"));
    program->SetName(QStringLiteral("Корвел"));
    program->SetDescription(QStringLiteral("Бухгалтерия"));
    program->Save();
    session->Commit();

    // A new job has no description, so it takes the program's. The stored job below already has
    // one, which must not be overwritten.
    auto empty = MakeOwned(New<TpdCrmJob>());
    empty->SetCrmProgramID(program->GetID());
    EXPECT_EQ(empty->Description(), QStringLiteral("Бухгалтерия"));
    auto described = MakeOwned(StoredJob());
    described->SetCrmProgramID(program->GetID());
    EXPECT_EQ(described->Description(), QStringLiteral("Не печатается счет"));

    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
    auto job = MakeOwned(New<TpdCrmJob>());
    // The organisation is never set on this job; it is taken from the person, who was stored with
    // it.
    job->SetPeopleClientID(Person(QStringLiteral("Клиент К.К."), org));
    EXPECT_EQ(job->OrgId(), org);
}

TEST_F(CrmJob, AVanishedRecordGivesAnEmptyText)
{
    const TObjectID gone = Employee(QStringLiteral("Уволен У.У."));
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    auto job = MakeOwned(StoredJob());
    // Assigned under the loading flag, so that putting the employee in place records nothing and
    // the history below starts empty.
    job->SetLoading(true);
    job->SetEmployesAssignId(gone);
    job->SetLoading(false);
    // The row is deleted beneath the job, which goes on holding the identifier. The job was not
    // saved with it, so no stored job refers to the deleted employee.
    session->ExecAutonomous(QStringLiteral("delete from employes where id = ") + IDToStr(gone));
    session->Commit();
    job->SetHistoryMode(1);
    job->SetEmployesAssignId(other);
    // The old name can no longer be found. The change must still be recorded, with an empty old
    // value, and must not fail.
    EXPECT_EQ(Texts(job.get()),
              QStringList{Entry(QStringLiteral("Направить сотруднику"), QString(), QStringLiteral("Петров П.П."))});
}

TEST_F(CrmJob, NumberIsTheTypeCodeAndTenDigits)
{
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(IssueType(QStringLiteral("ERR")));
    // The identifier is replaced under the loading flag and never saved; it only gives the number
    // a known value. 123 is padded to 0000000123 and follows the type code ERR.
    job->SetLoading(true);
    job->SetID(TObjectID::fromInt(123));
    job->SetLoading(false);
    EXPECT_EQ(job->NumberText(), QStringLiteral("ERR0000000123"));
}

} // namespace

namespace {

TEST_F(CrmJob, ALongHistoryDropsItsOldestEntriesAndStillSaves)
{
    const TObjectID first = Employee(QStringLiteral("Петров П.П."));
    const TObjectID second = Employee(QStringLiteral("Сидоров С.С."));
    auto job = MakeOwned(StoredJob());
    job->SetHistoryMode(1);
    // The two employees alternate, so each of the 60 assignments is a real change with its own
    // entry. The last, i = 59, is odd and goes from first to second, which the final entry must
    // show.
    for (int i = 0; i < 60; ++i)
        job->SetEmployesAssignId(i % 2 ? second : first);
    EXPECT_LE(job->History().size(), TpdCrmJob::HistorySize);
    const QList<TCrmHistoryEntry> entries = TpdCrmJob::SplitHistory(job->History());
    // More than 10 shows that trimming keeps a good part of the history, and it guards first() and
    // last() against an empty list. Fewer than 60 shows that entries were dropped.
    ASSERT_GT(entries.size(), 10);
    EXPECT_LT(entries.size(), 60);
    // Whole entries only, the newest last.
    EXPECT_EQ(entries.first().Author, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(entries.last().Text, Entry(QStringLiteral("Направить сотруднику"), QStringLiteral("Петров П.П."),
                                         QStringLiteral("Сидоров С.С.")));
    job->Save();
    session->Commit();
    // Reading the same text back shows that a history at its limit still fits the column and is
    // not cut on saving.
    EXPECT_EQ(MakeOwned(Reloaded(job.get()))->History(), job->History());
}

} // namespace
