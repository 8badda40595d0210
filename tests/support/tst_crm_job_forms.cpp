// The job dialog, the job card and list, the book forms and the new-job
// search on a new database: opening rules per kind of user, saving, the
// attachment paths with their questions and failures, and the scheduled
// search through the update registry.

#include "support_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "forms/crm_book_forms.h"
#include "forms/crm_new_task.h"
#include "model/flow_registry.h"
#include "modal_run.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Fixture for the tests below. Besides the attachment folder it keeps no state of its own; the
// queues and records they use, such as picked, dialogs.answers, dialogs.questions and openedFiles,
// come from outside this class. A test fills picked and dialogs.answers before the call that
// consumes them.
class CrmJobForms : public SupportTest
{
protected:
    // A field counts as closed when its "readOnly" property is true or the widget is disabled. A
    // widget without that property yields an invalid QVariant, which reads as false, so its
    // enabled state decides. An unknown name fails the test here and returns false, so the
    // caller's check may report nothing more.
    static bool ReadOnlyField(TFormCrmJobDlg *dialog, const QString &name)
    {
        QWidget *field = dialog->Field(name);
        EXPECT_NE(field, nullptr) << name.toStdString();
        return field && (field->property("readOnly").toBool() || !field->isEnabled());
    }

    // Joins columns 0 and 2 of the top-level rows as "name|text", in display order, so last() is
    // the bottom row. Column 1 is left out of the comparison.
    static QStringList HistoryRows(QTreeWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(2);
        return rows;
    }

    // Creates the directory on disk before making the type that points to it, and leaves its path
    // in folder as a side effect. A second call in the same test would overwrite that path.
    TObjectID TypeWithFolder(const QString &kod)
    {
        folder = FilePath(QStringLiteral("attach_") + kod);
        QDir().mkpath(folder);
        return IssueType(kod, folder);
    }

    // Empty until TypeWithFolder runs, so a test that builds paths from it has to call that first.
    QString folder;
};

TEST_F(CrmJobForms, FormsNodesAndTheSearchAreRegistered)
{
    ASSERT_NE(FindFormClass(QStringLiteral("TFormCrmJob")), nullptr);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormCrmIssueType")), nullptr);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormCrmProgram")), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormCrmJobDlg"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormCrmJobDlgFrame"), true), nullptr);
    // The two columns are joined in SQL so that one scalar checks both: node 20002 must read
    // "support|TFormCrmJob".
    for (const auto &[num, form] : {std::pair{20001, "TFormCrmIssueType"}, std::pair{20002, "TFormCrmJob"},
                                    std::pair{20003, "TFormCrmProgram"}}) {
        EXPECT_EQ(Scalar(QStringLiteral("select dll || '|' || form from tree where num = %1").arg(num)).toString(),
                  QStringLiteral("support|") + QString::fromLatin1(form));
    }
    EXPECT_EQ(TFormCrmJob::Class().GetPackageName(), QStringLiteral("crm_.bpl"));
    EXPECT_TRUE(TFormCrmJobDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.0$")));
    const TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const int index = registry->IndexOf(QStringLiteral("FindNewTask"));
    // Must stop the test on failure, because the index is used for Item() right below.
    ASSERT_GE(index, 0);
    EXPECT_EQ(registry->Item(index)->Caption, QStringLiteral("Поиск новых заданий"));
    // Compares addresses: the entry must point at the very class object that TpdCrmJob::Class()
    // returns.
    EXPECT_EQ(registry->Item(index)->PDClass, &TpdCrmJob::Class());
}

TEST_F(CrmJobForms, ANewJobTakesItsDefaults)
{
    // Made before the default type, so a dialog that simply took the first type would fail the
    // check against def.
    IssueType(QStringLiteral("ERR"));
    const TObjectID def = IssueType(QStringLiteral("TASK"), QString(), 1);
    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
    auto job = MakeOwned(New<TpdCrmJob>());
    // One second of slack, so that a job time kept without its milliseconds does not compare as
    // earlier than this moment.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The organisation travels as text in the last argument and is expected back as the job's
    // OrgId.
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emAdd, IDToStr(org));
    TpdCrmJob *shown = dialog->Job();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(shown->EmployesReportedId(), me);
    EXPECT_EQ(shown->PriorityIndex(), 2);
    EXPECT_EQ(dialog->PriorityBox()->currentText(), QStringLiteral("Средний"));
    EXPECT_GE(shown->Dat().toQDateTime(), before);
    EXPECT_EQ(shown->DatSpecified().date(), WorkDay);
    EXPECT_EQ(shown->OrgId(), org);
    EXPECT_EQ(shown->CrmIssueTypeId(), def);
    EXPECT_EQ(dialog->Pages()->currentIndex(), 1);
    // isVisibleTo asks whether the bar would show if the dialog did, so the answer does not depend
    // on the dialog being on screen.
    EXPECT_FALSE(dialog->NavigationBar()->isVisibleTo(dialog));
    // 16.03.2026 is a Monday.
    EXPECT_EQ(dialog->WeekdayLabel(0)->text(), QStringLiteral("Пнд"));
    // A new job records no history.
    EXPECT_EQ(shown->HistoryMode(), 0);
    // The same assignment does leave a history row in the card test, where the history mode is set
    // to 1 first.
    shown->SetEmployesAssignId(Employee(QStringLiteral("Петров П.П.")));
    EXPECT_TRUE(shown->History().isEmpty());
}

TEST_F(CrmJobForms, AStoredJobShowsItsNumberAndCaption)
{
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(IssueType(QStringLiteral("ERR")));
    job->Save();
    // The type's code followed by the id padded with zeros to ten digits: id 7 gives
    // ERR0000000007.
    const QString number = QStringLiteral("ERR%1").arg(job->GetID().toInt(), 10, 10, QLatin1Char('0'));
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emView);
    EXPECT_EQ(dialog->NumberText(), number);
    EXPECT_TRUE(dialog->windowTitle().startsWith(number + QStringLiteral(" Задание")))
        << dialog->windowTitle().toStdString();
}

// Receiving depends on the assignee and on the edit mode. The cases vary one at a time: my job in
// edit mode becomes received, another employee's job in edit mode stays new, and so does my job in
// view mode.
TEST_F(CrmJobForms, OpeningToEditReceivesOnlyTheUsersOwnNewJob)
{
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    auto mine = MakeOwned(StoredJob(TObjectID(), me));
    auto theirs = MakeOwned(StoredJob(TObjectID(), other));
    TFormCrmJobDlg *dialog = OpenDialog(mine.get(), emEdit);
    EXPECT_EQ(dialog->Job()->StatusIndex(), TpdCrmJob::stReceived);
    EXPECT_EQ(dialog->StatusBox()->currentText(), QStringLiteral("Получено"));
    // By index: no history, no rules.
    EXPECT_TRUE(dialog->Job()->History().isEmpty());
    // The new status has so far been checked on the dialog's job alone; applying and committing
    // come before the stored row is read back.
    EXPECT_TRUE(dialog->ApplyChanges());
    session->Commit();
    EXPECT_EQ(MakeOwned(Reloaded(mine.get()))->StatusIndex(), TpdCrmJob::stReceived);

    EXPECT_EQ(OpenDialog(theirs.get(), emEdit)->Job()->StatusIndex(), TpdCrmJob::stNew);
    // The temporary job lives until the end of the full expression, so the status is read while
    // the object behind the dialog still exists.
    EXPECT_EQ(OpenDialog(MakeOwned(StoredJob(TObjectID(), me)).get(), emView)->Job()->StatusIndex(), TpdCrmJob::stNew);
}

// Covers three kinds of user on opening: a colleague, the reporter of the job and the
// administrator. The login has to change before the dialog opens, since the fields are checked as
// the opening left them.
TEST_F(CrmJobForms, AColleagueChangesTheResultButNotSomeoneElsesDescription)
{
    // Stored before the login changes, so that the job is reported by someone other than the
    // colleague.
    auto job = MakeOwned(StoredJob());
    const TObjectID colleague = LogInAsColleague(QStringLiteral("PETROV"), QStringLiteral("Петров П.П."));
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    for (const char *name : {"lcEmployesReportedId", "mmDescription", "lcCrmIssueTypeId", "lcEmployesAssignId",
                             "edDatSpecified", "lcEmployesCompletedId"})
        EXPECT_TRUE(ReadOnlyField(dialog, QString::fromLatin1(name))) << name;
    for (const char *name : {"mmResolution", "edTimeMin", "mmComment"})
        EXPECT_FALSE(ReadOnlyField(dialog, QString::fromLatin1(name))) << name;
    EXPECT_TRUE(dialog->StatusBox()->isEnabled());
    EXPECT_FALSE(dialog->PriorityBox()->isEnabled());

    // The completing employee's field is closed to the colleague, yet choosing this status fills
    // it with his own id.
    dialog->ChooseStatus(QStringLiteral("Выполнено"));
    EXPECT_EQ(dialog->Job()->EmployesCompletedId(), colleague);
    EXPECT_EQ(HistoryRows(dialog->HistoryList()).last(),
              QStringLiteral("Петров П.П.|Статус изменен с Новое на Выполнено"));
    EXPECT_TRUE(dialog->ApplyChanges());
    session->Commit();
    auto read = MakeOwned(Reloaded(job.get()));
    EXPECT_EQ(read->StatusIndex(), TpdCrmJob::stDone);
    // One choice of status leaves two history entries; the status change is the later one, as the
    // list's last row showed.
    EXPECT_EQ(TpdCrmJob::SplitHistory(read->History()).size(), 2);

    // The reporter of his own job edits its description.
    auto own = MakeOwned(New<TpdCrmJob>());
    // Built by hand instead of through StoredJob, so that the colleague himself is the reporter.
    own->SetDat(TDateTime::Now());
    own->SetEmployesReportedId(colleague);
    own->Save();
    EXPECT_FALSE(ReadOnlyField(OpenDialog(own.get(), emEdit), QStringLiteral("mmDescription")));
    // The administrator edits every field of anyone's job.
    LogIn(QStringLiteral("ADMINISTRATOR"));
    TFormCrmJobDlg *admin = OpenDialog(job.get(), emEdit);
    EXPECT_FALSE(ReadOnlyField(admin, QStringLiteral("lcEmployesReportedId")));
    EXPECT_FALSE(ReadOnlyField(admin, QStringLiteral("mmDescription")));
}

TEST_F(CrmJobForms, TheSpecifiedDateMayNotPrecedeTheJobsDay)
{
    auto job = MakeOwned(StoredJob());
    // The time of day matters here. A specified date is midnight, so on the same day 00:00 is
    // earlier than 15:30, and a comparison of full moments would refuse a date that must be
    // accepted.
    job->SetDat(TDateTime::fromQDateTime(QDateTime(WorkDay, QTime(15, 30))));
    job->Save();
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    dialog->Job()->SetDatSpecified(TDateTime::fromDate(WorkDay.addDays(-1)));
    // ApplyChanges refuses by an error whose text Refusal returns. The dialog stays usable
    // afterwards: the corrected date is applied through the same one.
    EXPECT_EQ(Refusal([&] { dialog->ApplyChanges(); }), QStringLiteral("Дата назначения меньше даты документа"));
    dialog->Job()->SetDatSpecified(TDateTime::fromDate(WorkDay));
    EXPECT_TRUE(dialog->ApplyChanges());
}

TEST_F(CrmJobForms, ArrowKeysMoveADateByADayAndSundayIsRed)
{
    auto job = MakeOwned(StoredJob());
    // A Saturday. Up leads to Sunday the 22nd, and two steps down from there lead to Friday the
    // 20th, so the red colour is seen both appearing and going away.
    job->SetDatSpecified(TDateTime::fromDate(QDate(2026, 3, 21)));
    job->Save();
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    EXPECT_EQ(dialog->WeekdayLabel(0)->text(), QStringLiteral("Сбт"));
    auto *date = qobject_cast<TqrbDBDateEdit *>(dialog->Field(QStringLiteral("edDatSpecified")));
    ASSERT_NE(date, nullptr);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the result can be read on the
    // next line and an event on the stack is fine. It also spares the test from giving the field
    // the focus.
    QApplication::sendEvent(date, &up);
    EXPECT_EQ(dialog->Job()->DatSpecified().date(), QDate(2026, 3, 22));
    EXPECT_EQ(dialog->WeekdayLabel(0)->text(), QStringLiteral("Вск"));
    EXPECT_EQ(dialog->WeekdayLabel(0)->palette().color(QPalette::WindowText), QColor(Qt::red));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(date, &down);
    // The second step passes Saturday and reaches Friday; the label has to drop the red it had on
    // Sunday.
    QApplication::sendEvent(date, &down);
    EXPECT_EQ(dialog->WeekdayLabel(0)->text(), QStringLiteral("Птн"));
    EXPECT_NE(dialog->WeekdayLabel(0)->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(CrmJobForms, AnAttachmentMustComeFromTheTypesFolder)
{
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(TypeWithFolder(QStringLiteral("ERR")));
    job->Save();
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    // One queued path answers one file question. Once the queue is empty the question counts as
    // cancelled, which the end of this test relies on.
    picked << QStringLiteral("/elsewhere/a.txt");
    // The refusal names the folder of the job's type, so a change of that folder or of the wording
    // shows up here.
    EXPECT_EQ(Refusal([&] { dialog->AttachFile(); }), QStringLiteral("Файл должен находится в директории ") + folder);
    EXPECT_TRUE(dialog->Job()->Attachment().isEmpty());
    // No file is written at this path, so the check concerns where the path lies and not whether
    // the file exists.
    const QString inside = folder + QStringLiteral("/a.txt");
    picked << inside;
    dialog->AttachFile();
    EXPECT_EQ(dialog->Job()->Attachment(), inside);
    dialog->OpenAttachment();
    // The recorded list must equal exactly one path, so a second opening or an altered path would
    // fail.
    EXPECT_EQ(openedFiles, QStringList{inside});
    // A cancelled pick changes nothing.
    dialog->AttachFile();
    EXPECT_EQ(dialog->Job()->Attachment(), inside);
}

// Runs three rounds on one dialog, each building on the attachment left by the one before: a first
// copy, the same name with changed contents, then another name.
TEST_F(CrmJobForms, ACopyGoesIntoTheTypesFolderWithItsQuestions)
{
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(TypeWithFolder(QStringLiteral("ERR")));
    job->Save();
    const QString source = FilePath(QStringLiteral("report.txt"));
    WriteText(source, "first");
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    picked << source;
    dialog->AttachCopy();
    const QString copy = folder + QStringLiteral("/report.txt");
    EXPECT_EQ(dialog->Job()->Attachment(), copy);
    // The job keeps both paths: Attachment points to the copy in the type's folder,
    // AttachmentSource to the file the user picked.
    EXPECT_EQ(dialog->Job()->AttachmentSource(), source);
    EXPECT_EQ(ReadText(copy), "first");
    // Nothing is asked while the job has no attachment and the name is free in the folder.
    EXPECT_TRUE(dialogs.questions.isEmpty());

    // The same name: "Заменить файл?"; No leaves everything as it was.
    WriteText(source, "second");
    picked << source;
    dialogs.answers << mrNo;
    dialog->AttachCopy();
    // The part before the colon is empty for this question, whereas the save question in the
    // new-job search has "Вопрос" there.
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral(": Заменить файл?")});
    EXPECT_EQ(ReadText(copy), "first");
    picked << source;
    dialogs.answers << mrYes;
    dialog->AttachCopy();
    EXPECT_EQ(ReadText(copy), "second");
    EXPECT_EQ(dialog->Job()->Attachment(), copy);

    // Another name: "Удалить файл …?" and Yes deletes the old copy.
    const QString other = FilePath(QStringLiteral("photo.png"));
    WriteText(other, "png");
    picked << other;
    dialogs.answers << mrYes;
    dialog->AttachCopy();
    // Only the last question is compared, because the list already holds the replace questions of
    // the second round. The path in it is that of the old copy, not of the new file.
    EXPECT_EQ(dialogs.questions.last(), QStringLiteral(": Удалить файл ") + copy + QStringLiteral("?"));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(dialog->Job()->Attachment(), folder + QStringLiteral("/photo.png"));
}

TEST_F(CrmJobForms, ACopyNeverReplacesAnotherJobsFile)
{
    const TObjectID type = TypeWithFolder(QStringLiteral("ERR"));
    // The file is in the folder already but is not this job's attachment. That is the difference
    // from the replace question, which concerns the job's own earlier copy.
    WriteText(folder + QStringLiteral("/report.txt"), "someone else's");
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(type);
    job->Save();
    const QString source = FilePath(QStringLiteral("report.txt"));
    WriteText(source, "mine");
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    picked << source;
    dialog->AttachCopy();
    // The number goes between the base name and the extension, so the file keeps its type:
    // report.txt becomes "report (1).txt".
    EXPECT_EQ(dialog->Job()->Attachment(), folder + QStringLiteral("/report (1).txt"));
    EXPECT_EQ(ReadText(folder + QStringLiteral("/report.txt")), "someone else's");
    EXPECT_EQ(ReadText(folder + QStringLiteral("/report (1).txt")), "mine");
}

TEST_F(CrmJobForms, AFailedCopyIsReportedAndKeepsThePreviousAttachment)
{
    auto job = MakeOwned(StoredJob());
    // This path is never created on disk, unlike the one from TypeWithFolder, so the copy has
    // nowhere to go.
    job->SetCrmIssueTypeId(IssueType(QStringLiteral("ERR"), FilePath(QStringLiteral("missing/folder"))));
    job->SetAttachment(QStringLiteral("/old/copy.txt"));
    job->Save();
    const QString source = FilePath(QStringLiteral("report.txt"));
    WriteText(source, "text");
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    picked << source;
    // Queued for a question about the old attachment, should one come up, since the new file has
    // another name.
    dialogs.answers << mrNo;
    const QString refusal = Refusal([&] { dialog->AttachCopy(); });
    // The comparison stops at the colon after the target path; whatever reason follows is left
    // open.
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Не удалось скопировать файл ") + source + QStringLiteral(" в ") +
                                   FilePath(QStringLiteral("missing/folder/report.txt")) + QStringLiteral(": ")))
        << refusal.toStdString();
    // A failure must leave no half-made change: the attachment stays the old path and the source
    // stays empty, though a file was picked.
    EXPECT_EQ(dialog->Job()->Attachment(), QStringLiteral("/old/copy.txt"));
    EXPECT_TRUE(dialog->Job()->AttachmentSource().isEmpty());
}

TEST_F(CrmJobForms, NextMakesANewJobForTheUserFromTheCurrentOne)
{
    // The first job is assigned to another employee, so a count by assignee with the same
    // description finds the new job alone.
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    auto job = MakeOwned(StoredJob(TObjectID(), other));
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    dialog->NextJob();
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from crm_job where employes_assign_id = ") + IDToStr(me) +
                      QStringLiteral(" and description = 'Не печатается счет'")),
              1);
    // Two in all: the original is still there and exactly one job was added.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from crm_job")), 2);
}

// Runs the search three times: answered with No, answered with Yes, and once more when no new job
// is left. The jobs' status links the runs, because opening a job to edit makes it received and
// takes it out of the search.
TEST_F(CrmJobForms, TheNewJobSearchStepsThroughTheJobs)
{
    TObjectID mol = me;
    const TObjectID other = Employee(QStringLiteral("Петров П.П."));
    auto first = MakeOwned(StoredJob(TObjectID(), mol));
    // The first and third jobs get the priority shown as "Средний", while the second keeps the
    // stored "Срочно". It is still listed second, so the lines do not follow priority.
    first->SetPriorityIndex(2);
    first->Save();
    auto second = MakeOwned(StoredJob(TObjectID(), mol));
    auto third = MakeOwned(StoredJob(TObjectID(), mol));
    third->SetPriorityIndex(2);
    third->Save();
    // Assigned to someone else, so it must not appear in the message, in the dialog's three ids or
    // among the received jobs.
    auto notMine = MakeOwned(StoredJob(TObjectID(), other));
    session->Commit();
    const TSessionContext context(session);
    const auto run = [&] {
        return TFlowUpdateFactory::Instance()->RunUpdateProc(QStringLiteral("FindNewTask"), context, QString(),
                                                             QString(), QString(), TObjectID(), TObjectID(), 0);
    };
    dialogs.answers << mrNo;
    // True means that new jobs were found, even though the user declined to read them; the last
    // run returns false.
    EXPECT_TRUE(run());
    ASSERT_EQ(dialogs.questions.size(), 1);
    // The two-argument arg() fills both places in one pass, so a job with id 5 would read "Задание
    // #5 Ст. Средний от Иванов И.И.".
    const QString line = QStringLiteral("\nЗадание #%1 Ст. %2 от Иванов И.И.");
    EXPECT_EQ(dialogs.questions.first(), QStringLiteral(": Получено новое сообщение") +
                                             line.arg(IDToStr(first->GetID()), QStringLiteral("Средний")) +
                                             line.arg(IDToStr(second->GetID()), QStringLiteral("Срочно")) +
                                             line.arg(IDToStr(third->GetID()), QStringLiteral("Средний")) +
                                             QStringLiteral("\nПрочитать?"));

    // Yes: the dialog over the three jobs; stepping saves a changed job on Yes.
    dialogs.answers << mrYes << mrYes << mrYes;
    QList<TObjectID> shown;
    RunWithModal<TFormCrmJobDlg, bool>(
        [&](TFormCrmJobDlg *dialog) {
            EXPECT_TRUE(dialog->NavigationBar()->isVisible());
            EXPECT_EQ(dialog->JobIDs().size(), 3);
            shown << dialog->Job()->GetID();
            // Being received on opening already counts as a change, so stepping away asks to save
            // although the test edited nothing.
            dialog->findChild<QPushButton *>(QStringLiteral("btnNextJob"))->click();
            shown << dialog->Job()->GetID();
            dialog->findChild<QPushButton *>(QStringLiteral("btnLast"))->click();
            shown << dialog->Job()->GetID();
            // Already on the last job, so this click stays there and asks nothing; the third id
            // therefore appears twice in shown.
            dialog->findChild<QPushButton *>(QStringLiteral("btnNextJob"))->click();
            shown << dialog->Job()->GetID();
            // Closing with OK saves the third job without a question, which is why three jobs are
            // received but two save questions are recorded.
            dialog->OkButton()->click();
        },
        run);
    EXPECT_EQ(shown, (QList<TObjectID>{first->GetID(), second->GetID(), third->GetID(), third->GetID()}));
    // Skips the two search messages, one from each run so far.
    EXPECT_EQ(dialogs.questions.mid(2), (QStringList{QStringLiteral("Вопрос: Сохранить изменения?"),
                                                     QStringLiteral("Вопрос: Сохранить изменения?")}));
    // Each job opened to edit was received and saved.
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from crm_job where status = 1")), 3);
    dialogs.questions.clear();
    EXPECT_FALSE(run());
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

TEST_F(CrmJobForms, TheCardShowsTheJobWithItsCaptionAndHistory)
{
    auto job = MakeOwned(StoredJob());
    job->SetCrmIssueTypeId(IssueType(QStringLiteral("ERR")));
    // Has to come before the assignment below, since the change is recorded only while the mode is
    // on; it gives the single history row checked later.
    job->SetHistoryMode(1);
    job->SetEmployesAssignId(Employee(QStringLiteral("Петров П.П.")));
    job->Save();
    session->Commit();
    TParamsEdit params;
    // Declared before the card, so it is destroyed after it; params and the card work on this
    // object through a plain pointer.
    auto stored = MakeOwned(Reloaded(job.get()));
    params.EditObject = stored.get();
    params.EditMode = emEdit;
    params.Session = session;
    std::unique_ptr<TFormCrmJobDlgFrame> card(static_cast<TFormCrmJobDlgFrame *>(
        TFormBaseDB::CreateWithParams(TFormCrmJobDlgFrame::Class(), &params, QStringLiteral("DEF"), session)));
    card->OpenEditing();
    card->AfterOpenEditing();
    // The card's caption has the code, a slash and the plain id, without the padding to ten digits
    // that the dialog's number has.
    EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("ERR/") + IDToStr(job->GetID()) +
                                             QStringLiteral(" линии CRM документа")))
        << card->windowTitle().toStdString();
    EXPECT_EQ(card->Pages()->tabText(0), QStringLiteral("Задание"));
    EXPECT_EQ(card->Pages()->tabText(2), QStringLiteral("История"));
    EXPECT_EQ(card->Pages()->tabPosition(), QTabWidget::South);
    EXPECT_EQ(card->HistoryList()->topLevelItemCount(), 1);
    EXPECT_EQ(card->HistoryList()->columnWidth(1), 110);
    // The job is assigned to another employee, and the card receives it all the same, unlike the
    // dialog, which leaves such a job new.
    EXPECT_EQ(card->Job()->StatusIndex(), TpdCrmJob::stReceived);
    // Its attachment takes any path.
    picked << QStringLiteral("/anywhere/file.doc");
    card->AttachFile();
    EXPECT_EQ(card->Job()->Attachment(), QStringLiteral("/anywhere/file.doc"));
}

TEST_F(CrmJobForms, TheIssueTypeListAsksForTheFolder)
{
    IssueType(QStringLiteral("ERR"));
    auto *list = Open<TFormCrmIssueType>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Тип работ"));
    const QStringList captions = VisibleCaptions(list->Grid());
    for (const char *caption : {"Наименование", "Примечание", "По умолчанию", "Каталог"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    // The same queue answers the folder question as well as the file questions.
    picked << QStringLiteral("/srv/crm/err");
    list->PickFolder();
    EXPECT_EQ(folderCaptions, QStringList{QStringLiteral("Выбирите директорию")});
    // No separate save is called between picking and committing, so PickFolder itself has to put
    // the folder into the row.
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select attachment from crm_issue_type where kod = 'ERR'")).toString(),
              QStringLiteral("/srv/crm/err"));
    // A cancelled question keeps the folder.
    list->PickFolder();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select attachment from crm_issue_type where kod = 'ERR'")).toString(),
              QStringLiteral("/srv/crm/err"));
}

TEST_F(CrmJobForms, TheJobListShowsTheJobsAndTheirCard)
{
    auto job = MakeOwned(StoredJob());
    auto *list = Open<TFormCrmJob>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("CRM задания"));
    EXPECT_EQ(Column(list, QStringLiteral("EmployesReportedName")), QStringList{QStringLiteral("Иванов И.И.")});
    // The callback has to close the dialog, because RunDialog does not return while it is open.
    RunWithModal<TFormCrmJobDlg, bool>([](TFormCrmJobDlg *dialog) { dialog->reject(); },
                                       [&] { return list->RunDialog(emView); });
}

} // namespace

namespace {

TEST_F(CrmJobForms, SavingStartsTheJobsPatternOnceForItsOrganisation)
{
    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
    // OneObjectPattern returns a pair; its first part is the pattern's id.
    const TObjectID pattern = OneObjectPattern(QStringLiteral("Обработка заявки"), QStringLiteral("Заявка")).first;
    auto job = MakeOwned(StoredJob(org));
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    dialog->Job()->SetFlowPatternID(pattern);
    EXPECT_TRUE(dialog->ApplyChanges());
    session->Commit();
    auto read = MakeOwned(Reloaded(job.get()));
    // Stops the test when no run was started, before the line is dereferenced below.
    ASSERT_FALSE(read->FlowMonitorLineID().isNull());
    EXPECT_EQ(read->FlowMonitorLine()->OrgID(), org);
    EXPECT_EQ(read->FlowMonitorLine()->FlowPatternId(), pattern);
    // A job with its line starts no second run.
    EXPECT_TRUE(OpenDialog(read.get(), emEdit)->ApplyChanges());
    session->Commit();
    // Counts the whole table, so a second run started by the repeated save would show up even if
    // the job still pointed to its first line.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_monitor_line")), 1);
}

} // namespace

namespace {

TEST_F(CrmJobForms, ATypedClientNameSetsThePersonAndHisOrganisation)
{
    const TObjectID org = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
    const TObjectID other = MakeOwned(NewOrg(QStringLiteral("Лютик")))->GetID();
    const TObjectID client = Person(QStringLiteral("Клиентов К.К."), org);
    // A namesake in the other organisation: the typed name alone fits both people, and the job's
    // organisation has to decide between them.
    Person(QStringLiteral("Клиентов К.К."), other);
    auto job = MakeOwned(StoredJob(org));
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    // Editable while no client person gives the organisation.
    EXPECT_TRUE(dialog->Field(QStringLiteral("lcOrgId"))->isEnabled());
    // Part of the name in lower case is enough; the field then shows the full stored name.
    dialog->TypeClient(QStringLiteral("клиентов"));
    EXPECT_EQ(dialog->Job()->PeopleClientID(), client);
    EXPECT_EQ(dialog->Job()->OrgId(), org);
    // From here the person determines the organisation, so the field closes to keep the two from
    // disagreeing.
    EXPECT_FALSE(dialog->Field(QStringLiteral("lcOrgId"))->isEnabled());
    auto *edit = qobject_cast<TqrbDBButtonEdit *>(dialog->Field(QStringLiteral("edPeopleClient")));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Клиентов К.К."));
    EXPECT_EQ(edit->SelectPDListValue, IDToStr(org));
    // In view mode the counterparty stays read-only.
    EXPECT_FALSE(OpenDialog(job.get(), emView)->Field(QStringLiteral("lcOrgId"))->isEnabled());
}

} // namespace

namespace {

TEST_F(CrmJobForms, LookupsOfferProductsAndEmployeesValidOnTheWorkingDate)
{
    const auto program = [&](const QString &kod, TDateTime to) {
        auto product = MakeOwned(New<TpdCrmProgram>());
        product->SetKod(kod);
        product->SetName(kod);
        product->SetDateTo(to);
        product->Save();
    };
    // The four products mark the edges of the rule: no end date and an end on the working date
    // itself are still valid, as is a later one, while an end one day earlier is not.
    program(QStringLiteral("OPEN"), TDateTime());
    program(QStringLiteral("TODAY"), TDateTime::fromDate(WorkDay));
    program(QStringLiteral("LATER"), TDateTime::fromDate(WorkDay.addDays(30)));
    program(QStringLiteral("EXPIRED"), TDateTime::fromDate(WorkDay.addDays(-1)));
    auto gone = MakeOwned(New<TpdEmployes>());
    gone->SetPeopleID(Person(QStringLiteral("Уволенный У.У.")));
    gone->SetTabNum(QStringLiteral("99"));
    // Left the day before the working date, so his name must not be offered.
    gone->SetDatOut(TDateTime::fromDate(WorkDay.addDays(-1)));
    gone->Save();
    auto job = MakeOwned(StoredJob());
    TFormCrmJobDlg *dialog = OpenDialog(job.get(), emEdit);
    // Puts the field's own SelectFilter into a query and returns the first column. The filter is
    // appended as it is, so the table in the passed SQL must carry the name the filter expects.
    // Sorting by that column makes the result independent of the order of creation.
    const auto names = [&](const QString &lookup, const QString &sql) {
        auto *edit = qobject_cast<TqrbDBLookupEdit *>(dialog->Field(lookup));
        EXPECT_NE(edit, nullptr);
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            sql + QStringLiteral(" where ") + edit->SelectFilter + QStringLiteral(" order by 1"),
                            nullptr, nullptr);
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next())
            rows << query->Field(0)->AsString();
        return rows;
    };
    EXPECT_EQ(names(QStringLiteral("lcCrmProgramID"), QStringLiteral("select kod from crm_program")),
              (QStringList{"LATER", "OPEN", "TODAY"}));
    // The name is kept in people, so a subquery fetches it and leaves employes as the one table in
    // the outer query, for the filter to apply to.
    EXPECT_EQ(names(QStringLiteral("lcEmployesAssignId"),
                    QStringLiteral("select (select name from people where id=employes.people_id) from employes")),
              QStringList{QStringLiteral("Иванов И.И.")});
}

} // namespace

namespace {

TEST_F(CrmJobForms, ProgramsAreAddedInTheirDialog)
{
    auto *list = Open<TFormCrmProgram>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Программы"));
    for (const char *caption : {"Наименование", "Версия", "Сокращение", "Описание", "Действует до"})
        EXPECT_TRUE(VisibleCaptions(list->Grid()).contains(QString::fromUtf8(caption))) << caption;
    // Collected inside the callback and compared after it, since the dialog is at hand only while
    // it runs.
    QStringList captions;
    RunWithModal<TFormCrmProgramDlg, bool>(
        [&](TFormCrmProgramDlg *dialog) {
            for (QLabel *label : dialog->findChildren<QLabel *>())
                captions << label->text();
            // The values go in through the dataset rather than the edit widgets, so this covers
            // saving, not typing.
            TDataSet *head = dialog->DatasetHead();
            head->FieldByName(QStringLiteral("Kod"))->SetAsString(QStringLiteral("K3"));
            head->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Корвел"));
            head->FieldByName(QStringLiteral("ShortName"))->SetAsString(QStringLiteral("КРВ"));
            dialog->OkButton()->click();
        },
        [&] { return list->RunOperation(emAdd); });
    for (const char *caption : {"Код", "Наименование", "Версия", "Сокращение", "Описание", "Действует до"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select name || '|' || short_name from crm_program where kod = 'K3'")).toString(),
              QStringLiteral("Корвел|КРВ"));
}

} // namespace

namespace {

TEST_F(CrmJobForms, TheListEditsTheCurrentJobInTheDialogAndCommits)
{
    auto job = MakeOwned(StoredJob(TObjectID(), me));
    auto *list = Open<TFormCrmJob>();
    // Stays -1 if the callback never runs, which the check below would then catch.
    int mode = -1;
    RunWithModal<TFormCrmJobDlg, bool>(
        [&](TFormCrmJobDlg *dialog) {
            mode = dialog->GetEditMode();
            dialog->Job()->SetResolution(QStringLiteral("Исправлено"));
            dialog->OkButton()->click();
        },
        [&] { return list->RunDialog(emEdit); });
    EXPECT_EQ(mode, int(emEdit));
    // The test calls no Commit of its own before this read. Status 1 comes from opening the user's
    // own new job to edit, and OK stored it together with the resolution.
    EXPECT_EQ(Scalar(QStringLiteral("select resolution || '|' || status from crm_job where crm_job_id = ") +
                     IDToStr(job->GetID()))
                  .toString(),
              QStringLiteral("Исправлено|1"));
}

} // namespace
