// The common and personal settings forms on the offscreen platform, and the
// department and employee values the shell takes from the reference books.

#include "layout_check.h"
#include "login_fixture.h"
#include "nsi_form_fixture.h"

#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "settings/ref_settings_forms.h"
#include "ref_test_dates.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "shell_users.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QSpinBox>
#include <QTest>

#include <optional>

namespace {

// The pickers with some books missing from the task tree.
class SettingsPickers : public FakePickers
{
public:
    // The base's answer is dropped. A number listed in missing gives null, as if the tree had no
    // such book, and every other number gives the same shared node.
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        FakePickers::FindTreeNode(num, filterName);
        return missing.contains(num) ? nullptr : &book;
    }
    // Book numbers to hide, empty unless a test fills it.
    QList<int> missing;
};

// Gives the settings forms a logged-in session and replaces what would wait for a person or leave
// the form: message boxes, reference books, tray hints and the file chooser. Each replacement
// records its calls or answers from a member that the test sets beforehand.
class SettingsForms : public LoggedInRefTest
{
protected:
    void SetUp() override
    {
        LoggedInRefTest::SetUp();
        SetUserDialogs(&dialogs);
        SetFormMessageHook(nullptr);
        // The current services are remembered before they are replaced below; TearDown has nothing
        // else to restore them from.
        shellPickers = &ReferenceFormServices();
        // Every book opens as a list form of the registry.
        pickers.book.form = QStringLiteral("TFormKursType");
        SetReferenceFormServices(&pickers);
        // Each hint is kept as one string of title, text and icon number, so a test can compare
        // all three at once.
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
        // Records what was asked for and the value the form passed, then returns chosen as it
        // stands at that moment, so a test sets it before clicking.
        SetSettingsChooser([this](TSettingsChoice kind, const QString &current) {
            chooserAsked << QStringLiteral("%1 %2").arg(kind == TSettingsChoice::Folder ? "folder" : "file", current);
            return chosen;
        });
    }

    void TearDown() override
    {
        // The forms go first, while the replaced services and the session they were opened with
        // still exist. Closed forms are in the list as well, so closing must not delete them.
        for (TFormBase *form : std::as_const(forms))
            delete form;
        SetSettingsChooser(nullptr);
        SetTrayHintHandler(nullptr);
        SetReferenceFormServices(shellPickers);
        SetUserDialogs(nullptr);
        // Saving the common settings changes these globals, and without clearing them the folder
        // of one test would reach the next.
        ReportsFolder.clear();
        ReportsFolderSave.clear();
        LoggedInRefTest::TearDown();
    }

    // Creates the form without a parent and records it, so TearDown owns it. The cast is unchecked
    // and relies on F::Class() creating an F.
    template<class F>
    F *Open()
    {
        auto *form = static_cast<F *>(F::Class().CreateKeyed(nullptr, QStringLiteral("t")));
        forms << form;
        form->show();
        return form;
    }

    // A stored constant row as the database holds it (common: indication 0).
    QString Stored(const QString &code, int indication = 0)
    {
        // A null value comes out as an empty string, so comparing with an empty QString is how the
        // tests say that nothing was stored. Personal values are read with indication 1.
        return Scalar(QStringLiteral("select fvalue from constants where kod = '%1' and indication = %2")
                          .arg(code)
                          .arg(indication))
            .toString();
    }

    // The person is saved first because the employee refers to its ID. What comes back is the
    // employee's ID, not the person's.
    TObjectID NewEmployee(const QString &surname)
    {
        TFWPtr<TpdPeople> person(New<TpdPeople>());
        person->SetSurname(surname);
        person->SetName(surname);
        person->Save();
        TFWPtr<TpdEmployes> employee(New<TpdEmployes>());
        // The number is the first three letters of the surname, such as Дир for Директоров, so
        // surnames used in one test should differ there.
        employee->SetTabNum(surname.left(3));
        employee->SetPeopleID(person->GetID());
        employee->Save();
        session->Commit();
        return employee->GetID();
    }

    // Commits the new user, so that a following LogIn under that name can find the row.
    void AddUser(const QString &name)
    {
        TFWPtr<TpdUserGroup> user(New<TpdUserGroup>());
        user->SetName(name);
        user->SetNewPassword(QStringLiteral("pw"));
        user->Save();
        session->Commit();
    }

    // QLineEdit sends textEdited for typing but not for setText, so the signal is sent by hand to
    // make the change count as the user's.
    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    static void PressDelete(QWidget *widget)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        // sendEvent delivers at once and straight to the widget, so no focus is needed and the
        // event may live on the stack.
        QApplication::sendEvent(widget, &press);
    }

    IReferenceFormServices *shellPickers = nullptr;
    SettingsPickers pickers;
    ScriptedDialogs dialogs;
    QStringList chooserAsked;
    QStringList hints;
    QString chosen;
    // Every form opened by the test, closed ones included, until TearDown deletes them.
    QList<TFormBase *> forms;
};

} // namespace

// Goes through one form from loading to two saves: a full one, and one refused for its closing
// date and then repeated with a date that is allowed.
TEST_F(SettingsForms, CommonSettingsShowPickAndSaveForAnAdministrator)
{
    const TObjectID boss = NewEmployee(QStringLiteral("Директоров"));
    const TObjectID keeper = NewEmployee(QStringLiteral("Бухгалтерова"));
    // The closing date checks at the end are measured against this day, 10 March 2026.
    SetDateWork(Day(2026, 3, 10));
    // The head is an employee read as a TpdMol by the same ID. The temporary pointer holds it
    // until the end of this statement, which covers the call.
    SetBoss(session, TFWPtr<TpdMol>(TPDObject::CreateById<TpdMol>(session, boss)).get());
    session->Commit();

    auto *form = Open<TFormConstantsGlobal>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Общие настройки"));
    EXPECT_FALSE(form->SharedLocked());
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    EXPECT_EQ(form->edBoss->text(), QStringLiteral("Директоров"));
    EXPECT_EQ(form->edCurrency->text(),
              TFWPtr<TpdCurrency>(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()))->FullName());
    bool number = false;
    form->edCurrentId->text().toDouble(&number);
    EXPECT_TRUE(number) << form->edCurrentId->text().toStdString();
    EXPECT_TRUE(form->edCurrentId->isReadOnly());
    // isVisibleTo asks whether the box itself is hidden, whatever the state of the window around
    // it.
    EXPECT_FALSE(form->cbReverseCourse->isVisibleTo(form));

    // The chief accountant is picked from the employees' list, like the head.
    pickers.answer = IDToStr(keeper);
    // Triggering the action looks up book 6039 and takes the prepared answer. The form then shows
    // the surname for that ID, not the ID.
    form->edBookKeeper->PickAction()->trigger();
    EXPECT_EQ(pickers.books, QList<int>{6039});
    EXPECT_EQ(form->edBookKeeper->text(), QStringLiteral("Бухгалтерова"));
    EXPECT_TRUE(form->BtnSave()->isEnabled());
    // Delete empties the head.
    PressDelete(form->edBoss);
    EXPECT_EQ(form->edBoss->text(), QString());

    // Without the organisations' node: the error box, nothing picked.
    pickers.missing = {6001};
    form->edOrg->PickAction()->trigger();
    // The box names the number of the book that was not found, 6001.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не могу найти справочник организаций - 6001")});

    // A chosen folder gets its trailing separator; the list file is a "*.list".
    chosen = QStringLiteral("/srv/reports");
    static_cast<QAbstractButton *>(form->btnReportsFolder)->click();
    EXPECT_EQ(form->edReportsFolder->text(), QStringLiteral("/srv/reports/"));
    chosen = QStringLiteral("/srv/reports/main.list");
    static_cast<QAbstractButton *>(form->btnReportsList)->click();
    EXPECT_EQ(form->edReportsList->text(), QStringLiteral("/srv/reports/main.list"));
    // The second request, for the list file, must ask for a file and not a folder. value(1) gives
    // an empty string when there was no second request, so the check fails instead of reading past
    // the end.
    EXPECT_TRUE(chooserAsked.value(1).startsWith(QStringLiteral("file ")));

    Type(form->edMaxWindows, QStringLiteral("много"));
    Type(form->edIncObjectId, QStringLiteral("7"));
    form->cbOptimizerMode->setCurrentText(QStringLiteral("rule"));
    form->BtnSave()->click();
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    EXPECT_EQ(Stored(QStringLiteral("MAX_MDIWINDOWS")), QStringLiteral("10")) << "not a number saves 10";
    EXPECT_EQ(Stored(QStringLiteral("INC_OBJECT_ID")), QStringLiteral("7"));
    EXPECT_EQ(Stored(QStringLiteral("BOOK_KEEPER")), IDToStr(keeper));
    EXPECT_TRUE(StrToID(Stored(QStringLiteral("BOSS"))).isNull()) << "emptied";
    EXPECT_EQ(Stored(QStringLiteral("REPORTS_FOLDER")), QStringLiteral("/srv/reports/"));
    EXPECT_EQ(Stored(QStringLiteral("REPORTS_LIST")), QStringLiteral("/srv/reports/main.list"));
    EXPECT_EQ(Stored(QStringLiteral("OPTIMIZER_MODE")), QStringLiteral("rule"));
    EXPECT_EQ(ReportsFolder, QStringLiteral("/srv/reports/")) << "the running program takes the folder at once";

    // A closing date after the working date refuses the save.
    form->edDateClose->SetDate(Day(2026, 3, 11));
    // A valid change made together with the bad date shows whether a refused save writes part of
    // the form: the stored value must stay 10.
    Type(form->edMaxWindows, QStringLiteral("12"));
    dialogs.messages.clear();
    form->BtnSave()->click();
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Ошибка: Дата закрытия операций в базе не может быть больше рабочей даты!")});
    EXPECT_TRUE(form->Modified());
    EXPECT_EQ(Stored(QStringLiteral("MAX_MDIWINDOWS")), QStringLiteral("10"));
    EXPECT_EQ(Stored(QStringLiteral("DATE_CLOSE")), QString());
    // The same day as the working date is allowed, so the limit is inclusive. This save also
    // writes the 12 held back before.
    form->edDateClose->SetDate(Day(2026, 3, 10));
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("DATE_CLOSE")), QStringLiteral("10.03.2026"));
    EXPECT_EQ(Stored(QStringLiteral("MAX_MDIWINDOWS")), QStringLiteral("12"));
}

// The values are stored and committed as the administrator, then ANNA logs in and tries each way
// of changing them: picking, the Delete key, typing and the buttons.
TEST_F(SettingsForms, OutsideTheAdministratorsTheSharedFieldsCannotBeChanged)
{
    const TObjectID boss = NewEmployee(QStringLiteral("Директоров"));
    SetBoss(session, TFWPtr<TpdMol>(TPDObject::CreateById<TpdMol>(session, boss)).get());
    SetReportsFolder(QStringLiteral("/srv/shared/"));
    SetMaxMDIWindows(15);
    session->Commit();
    AddUser(QStringLiteral("ANNA"));
    LogIn(QStringLiteral("ANNA"));

    auto *form = Open<TFormConstantsGlobal>();
    ASSERT_TRUE(form->SharedLocked());
    for (TSettingsPickEdit *edit :
         {form->edOrg, form->edCurrency, form->edBaseCurrency, form->edBoss, form->edBookKeeper, form->edKursType}) {
        EXPECT_TRUE(edit->Locked()) << edit->objectName().toStdString();
        // The action is triggered although the field is locked. The lock itself has to stop it,
        // which the empty list of opened books shows.
        edit->PickAction()->trigger();
    }
    EXPECT_TRUE(pickers.books.isEmpty()) << "no book opens";
    PressDelete(form->edBoss);
    EXPECT_EQ(form->edBoss->text(), QStringLiteral("Директоров"));
    // The cast gives the list one element type: edDateClose is of a class derived from QLineEdit,
    // and a braced list of mixed pointer types can't be deduced.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(form->edDateClose), form->edMaxWindows, form->edIncObjectId,
                            form->edReportsFolder, form->edReportsFolderSave, form->edReportsList})
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_FALSE(form->btnReportsFolder->isEnabled());
    EXPECT_FALSE(form->cbIdKind->isEnabled());
    EXPECT_FALSE(form->cbOptimizerMode->isEnabled());
    // None of the blocked attempts may mark the form as changed, or closing it would ask about
    // saving.
    EXPECT_FALSE(form->Modified());

    // What is left to him is saved, the shared values stay.
    form->cbOpenForms->click();
    ASSERT_TRUE(form->BtnSave()->isEnabled());
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("OPEN_FORMS")), QStringLiteral("1"));
    // A save by an ordinary user must not overwrite the locked values with blanks or defaults, so
    // all three are compared with what was stored before the login.
    EXPECT_EQ(Stored(QStringLiteral("BOSS")), IDToStr(boss));
    EXPECT_EQ(Stored(QStringLiteral("REPORTS_FOLDER")), QStringLiteral("/srv/shared/"));
    EXPECT_EQ(Stored(QStringLiteral("MAX_MDIWINDOWS")), QStringLiteral("15"));
}

// Tries five sets of dates that must be refused, then two that must pass, and checks after each
// refusal that another changed field was not written either.
TEST_F(SettingsForms, PersonalSettingsCheckTheDatesInOrderAndSaveTheUsersOwn)
{
    const TObjectID mol = NewEmployee(QStringLiteral("Кладовщиков"));
    SetMol(session, TFWPtr<TpdMol>(TPDObject::CreateById<TpdMol>(session, mol)).get());
    // The second refused case depends on this date: its working date, 20 February, lies before 28
    // February.
    SetDateClose(Day(2026, 2, 28));
    session->Commit();
    TFWPtr<TpdOrgTree> group(NewGroup(QStringLiteral("Поставщики")));
    session->Commit();

    auto *form = Open<TFormConstantsBso>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройки пользователя"));
    EXPECT_EQ(form->edMol->text(), QStringLiteral("Кладовщиков"));
    EXPECT_TRUE(form->edMol->isReadOnly());
    EXPECT_EQ(form->seFont->value(), 8) << "no font size: 8";
    EXPECT_EQ(form->seScale->value(), 100) << "no scale: 100";
    EXPECT_FALSE(form->Modified());

    // Besides testing the picker, this leaves an unsaved change in the form, which serves below to
    // show that refused saves write nothing.
    pickers.answer = IDToStr(group->GetID());
    form->edOrgTree->PickAction()->trigger();
    EXPECT_EQ(pickers.books, QList<int>{6004});
    EXPECT_EQ(form->edOrgTree->text(), QStringLiteral("Поставщики"));
    EXPECT_TRUE(form->Modified());

    // One refused combination: the working date, the two ends of the period and the text that must
    // follow the error prefix.
    struct Case
    {
        TDateTime work, begin, end;
        const char *message;
    };
    // A default date stands for an empty field, that is, for a period open on that side.
    const TDateTime none;
    // The first row breaks two rules: 10 March is after 1 March, and the working date 5 March is
    // before the beginning. Expecting the message about the order of the dates fixes which check
    // comes first. The last two rows have one end each: 5 March is before 6 March, and 5 April is
    // after 31 March.
    const Case refused[] = {
        {Day(2026, 3, 5), Day(2026, 3, 10), Day(2026, 3, 1), "Начальная дата периода не может быть больше конечной"},
        {Day(2026, 2, 20), none, none, "Дата закрытия операций в базе не может быть больше рабочей даты"},
        {Day(2026, 3, 5), Day(2026, 3, 6), Day(2026, 3, 31), "Рабочая дата должна попадать в рабочий период"},
        {Day(2026, 3, 5), Day(2026, 3, 6), none, "Рабочая дата должна попадать в рабочий период"},
        {Day(2026, 4, 5), none, Day(2026, 3, 31), "Рабочая дата должна попадать в рабочий период"},
    };
    for (const Case &c : refused) {
        form->edDateWork->SetDate(c.work);
        form->edPeriodBegin->SetDate(c.begin);
        form->edPeriodEnd->SetDate(c.end);
        // Cleared for each case, so exactly one message has to come from this save.
        dialogs.messages.clear();
        form->BtnSave()->click();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: ") + QString::fromUtf8(c.message)})
            << c.message;
        EXPECT_TRUE(form->Modified());
        // The picked group is still waiting in the form, so an empty stored value means the whole
        // save was held back, not just the dates.
        EXPECT_EQ(Stored(QStringLiteral("ORG_TREE"), 1), QString()) << "nothing written";
    }

    // A one-sided period holds a working date on its side; none holds any.
    int workChanges = 0, periodChanges = 0;
    // The handlers refer to the two local counters, so they must be removed before the test
    // returns.
    OnDateWorkChange = [&workChanges] { ++workChanges; };
    OnWorkPeriodChange = [&periodChanges] { ++periodChanges; };
    // 20 March lies after the beginning, 1 March, and the period has no end, so the save is
    // accepted.
    form->edDateWork->SetDate(Day(2026, 3, 20));
    form->edPeriodBegin->SetDate(Day(2026, 3, 1));
    form->edPeriodEnd->SetDate(none);
    form->seFont->setValue(11);
    form->BtnSave()->click();
    // The list was not cleared after the loop: the one message is from the last refused case, so
    // this save added none.
    EXPECT_TRUE(dialogs.messages.size() == 1) << dialogs.messages.join(u'\n').toStdString();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(Stored(QStringLiteral("DATE_WORK"), 1), QStringLiteral("20.03.2026"));
    EXPECT_EQ(Stored(QStringLiteral("DATE_WPERIOD_BEGIN"), 1), QStringLiteral("01.03.2026"));
    EXPECT_EQ(Stored(QStringLiteral("ORG_TREE"), 1), IDToStr(group->GetID()));
    EXPECT_EQ(Stored(QStringLiteral("MOL"), 1), IDToStr(mol)) << "written back as loaded";
    EXPECT_EQ(Stored(QStringLiteral("DEFAULT_FONT"), 1), QStringLiteral("11"));
    EXPECT_EQ(Stored(QStringLiteral("SCALE_TO"), 1), QStringLiteral("100"));
    // At least one call is required, not exactly one, as a save may report the change more than
    // once.
    EXPECT_GE(workChanges, 1);
    EXPECT_GE(periodChanges, 1);

    // With the beginning removed as well the period is empty on both sides, and even a date years
    // ahead passes.
    form->edDateWork->SetDate(Day(2040, 1, 1));
    form->edPeriodBegin->SetDate(none);
    form->BtnSave()->click();
    EXPECT_EQ(Stored(QStringLiteral("DATE_WORK"), 1), QStringLiteral("01.01.2040")) << "no period: any date";
    OnDateWorkChange = nullptr;
    OnWorkPeriodChange = nullptr;
}

// Covers the three answers to the question on closing, and both ways to leave: the window's own
// close and the Exit button.
TEST_F(SettingsForms, ClosingAModifiedFormAsksAndCancelKeepsIt)
{
    auto *form = Open<TFormConstantsBso>();
    form->seScale->setValue(120);
    ASSERT_TRUE(form->Modified());
    dialogs.answers = {mrCancel};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.questions,
              QStringList{QStringLiteral("Сообщение: Документ был изменён.\r\nСохранить изменения?")});
    // The form still holds its unsaved 120 after Cancel, so closing it again asks again, and this
    // time the answer is No.
    dialogs.answers = {mrNo};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Stored(QStringLiteral("SCALE_TO"), 1), QString()) << "No saves nothing";

    // The first form is closed but not deleted; this one is opened afresh, so 130 is a new change.
    auto *again = Open<TFormConstantsBso>();
    again->seScale->setValue(130);
    dialogs.answers = {mrYes};
    again->BtnExit()->click();
    EXPECT_FALSE(again->isVisible());
    EXPECT_EQ(Stored(QStringLiteral("SCALE_TO"), 1), QStringLiteral("130"));
}

TEST_F(SettingsForms, DepartmentsAndTheUsersEmployeeForTheShell)
{
    // The departments are created out of alphabetical order, one with a small first letter. Plain
    // comparison by character code would put касса last, while the expected order ignores case and
    // has it second.
    for (const auto &[name, num] : {std::pair{"Склад", 1}, std::pair{"Администрация", 2}, std::pair{"касса", 3}}) {
        TFWPtr<TpdPdr> pdr(New<TpdPdr>());
        pdr->SetName(QString::fromUtf8(name));
        pdr->SetNum(num);
        pdr->Save();
    }
    session->Commit();
    QStringList names;
    for (const auto &department : DepartmentsByName(session))
        names << department.second;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Администрация"), QStringLiteral("касса"), QStringLiteral("Склад")}));
    // The lookup ignores case and surrounding spaces, so this text finds Склад.
    const TObjectID store = FindDepartmentByName(session, QStringLiteral("  склад "));
    EXPECT_FALSE(store.isNull());
    // Index 2 is the third name in the sorted list, Склад.
    EXPECT_EQ(store, DepartmentsByName(session).value(2).first);
    EXPECT_TRUE(FindDepartmentByName(session, QStringLiteral("Нет такого")).isNull());

    // The user's employee becomes his "MOL" only when he has one that exists.
    StoreUserMol(session);
    EXPECT_TRUE(GetMolId().isNull());
    const TObjectID mol = NewEmployee(QStringLiteral("Кладовщиков"));
    // An ID that no employee has: the user has a value set, but it leads nowhere and must not be
    // taken over.
    SessionUser()->SetMolID(TObjectID::fromInt(987654));
    StoreUserMol(session);
    EXPECT_TRUE(GetMolId().isNull()) << "no such employee";
    SessionUser()->SetMolID(mol);
    StoreUserMol(session);
    EXPECT_EQ(GetMolId(), mol);
    // Drops whatever the calls above left uncommitted in the session.
    session->Rollback();
}

TEST_F(SettingsForms, BothFormsHaveTheirNodesInANewDatabase)
{
    EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = 6051")).toString(),
              QStringLiteral("TFormConstantsGlobal"));
    EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = 6050")).toString(),
              QStringLiteral("TFormConstantsBso"));
    // As with the sequences form, the parent's revision comes first and the form's own part
    // follows.
    EXPECT_EQ(TFormConstantsGlobal::Class().GetRevision(),
              TFormBaseConstants::Class().GetRevision() + QStringLiteral("$Revision:1.2$"));
}

// Makes reading the organisation fail inside the database and expects the form to open all the
// same, with one notice at once and another later, and with the reports folder moved.
TEST_F(SettingsForms, AnUnreadableOrganisationMovesTheReportsFolderWithTwoNotices)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Своя")));
    // The organisation is set while its name can still be read; the table is changed after the
    // commit.
    SetOrg(session, org.get());
    SetReportsFolder(QStringLiteral("/nowhere/"));
    session->Commit();
    // The name the organisation is read with can no longer be read.
    Direct(QStringLiteral("alter table org alter column name to name_gone"));
    // The new name column is computed by casting text that starts with the letter x to an integer,
    // which can't succeed, so any query that reads the name fails.
    Direct(QStringLiteral("alter table org add name computed by (cast('x' || name_gone as integer))"));
    // Reconnecting starts a connection that sees the changed table. The object cache is cleared
    // next, or the organisation could still be served from memory with its old name.
    session->SetConnected(false);
    session->SetConnected(true);
    ObjectCacheClear();
    LogIn(QStringLiteral("ADMINISTRATOR"));

    auto *form = Open<TFormConstantsGlobal>();
    // Stops the test unless there is exactly one hint, because the next line reads the first
    // element.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0], QStringLiteral("Ошибка|Директория /nowhere/ не найдена|3"));
    // Builds the expected path the way it is stored: Reports under the program's folder, with the
    // trailing separator.
    const QString folder = WithTrailingSeparator(QDir(ProgramFolder()).filePath(QStringLiteral("Reports")));
    EXPECT_EQ(Stored(QStringLiteral("REPORTS_FOLDER")), folder);
    EXPECT_EQ(form->edReportsFolder->text(), folder);
    EXPECT_TRUE(form->isVisible()) << "the window is not held up";
    // The second notice comes after the window is up, so this keeps the event loop running until
    // it arrives, for at most 8 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(hints.size(), 2, 8000);
    EXPECT_EQ(hints[1], QStringLiteral("Внимание|Директория для сохранения отчетов изменена на ") + folder + "|2");
}

TEST_F(SettingsForms, BothFormsShowEveryTextAndEditorInFullAtEitherFontSize)
{
    for (const bool larger : {false, true}) {
        SCOPED_TRACE(larger ? "larger font" : "default font");
        // The optional keeps the larger font object alive to the end of this pass, and it is
        // created before the forms are opened so that they are built with it.
        std::optional<TLargerFont> font;
        if (larger)
            font.emplace();
        auto *common = Open<TFormConstantsGlobal>();
        // Comparing with an empty list makes a failure print the problems found. Each form and
        // font size has its own name, so the four layouts are kept apart.
        EXPECT_EQ(LayoutProblems(common,
                                 larger ? QStringLiteral("settings_common_large") : QStringLiteral("settings_common")),
                  QStringList());
        auto *own = Open<TFormConstantsBso>();
        EXPECT_EQ(LayoutProblems(own, larger ? QStringLiteral("settings_own_large") : QStringLiteral("settings_own")),
                  QStringList());
    }
}
