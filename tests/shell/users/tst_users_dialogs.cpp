// The list of users and groups (6105), the properties dialog and the picker
// on Firebird and the offscreen platform: the delete cascade, the membership
// rules, the new user's password and the roll-back of a cancelled dialog.
#include "users_forms_fixture.h"

#include "login/shell_startup.h"
#include "users/shell_users_dialogs.h"
#include "users/shell_users_forms.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Tests seed rows with AddRow or plain SQL, drive the widgets and slots of a form or dialog from
// code, and then compare both what the views show and what the tables hold. Modal dialogs go
// through RunModal, which takes the steps to perform on the open dialog and the call that opens
// it. Message boxes are answered from dialogs.answers and recorded in dialogs.questions and
// dialogs.messages, while RaisedMessage gives the text of an error that was raised instead. The
// logged-in user and FiscalMode are shared state that the dialogs depend on, so a test sets them
// before the step that depends on them.
class UsersDialogsTest : public UsersFormsTest
{
protected:
    // Two tests switch fiscal mode on and leave it on. Resetting it here works even when an ASSERT
    // ends a test early, so the four-character rule does not carry over into the next one.
    void TearDown() override
    {
        FiscalMode = false;
        UsersFormsTest::TearDown();
    }

    // The caller owns the form and keeps it in a unique_ptr.
    TFormUserGroupDetails *OpenDetails() { return Open<TFormUserGroupDetails>(node); }

    // Replaces the selection instead of adding to it. Names are compared with column 0 exactly,
    // and a name that is not in the view is passed over silently, so a misspelt one simply selects
    // nothing.
    static void Select(QTreeWidget *view, const QStringList &names)
    {
        view->clearSelection();
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (names.contains(view->topLevelItem(i)->text(0)))
                view->topLevelItem(i)->setSelected(true);
    }

    // Names come back in display order, which lets a test check sorting by comparing positions.
    // Only top-level items are read.
    static QStringList Shown(QTreeWidget *view)
    {
        QStringList names;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            names << view->topLevelItem(i)->text(0);
        return names;
    }

    // Runs the properties dialog of a user or group with act on it while it is open.
    int Properties(qint64 id, const std::function<void(TFormUserGroupDetail *)> &act, bool mayEdit = true)
    {
        // The dialog gets plain pointers to object and members. Both are declared before it, so
        // they are destroyed after it; keep that order.
        TFWPtr<TpdUserGroup> object(Fresh(id));
        TFWPtr<TpdUserGroupMemberList> members(TpdUserGroupMemberList::CreateAll(session));
        TFormUserGroupDetail dialog(object.get(), mayEdit, true, members.get());
        // The dialog is built directly here and not through Execute, so its pages have to be
        // loaded by hand before it runs.
        dialog.LoadDetails();
        return RunModal<TFormUserGroupDetail>(act, [&] { return dialog.Run(); });
    }

    // The new-user dialog through its class operation.
    int NewUser(const std::function<void(TFormUserGroupDetail *)> &act)
    {
        TFWPtr<TpdUserGroupMemberList> members(TpdUserGroupMemberList::CreateAll(session));
        // Execute takes a plain pointer, so the new object is created as one and handed to owner
        // on the next line, which keeps it for the whole call.
        TpdUserGroup *object = TFWObject::Create<TpdUserGroup>(session);
        TFWPtr<TpdUserGroup> owner(object);
        // The result tells whether anything was stored: mrCancel for a dialog that was only
        // cancelled, mrOk once Apply has succeeded, even if the dialog is then closed with Cancel.
        return RunModal<TFormUserGroupDetail>(
            act, [&] { return TFormUserGroupDetail::Execute(false, object, true, false, members.get()); });
    }

    // A fixture member, so it outlives the forms that test bodies open on it.
    FakeTreeNode node{-6105, 6105, nullptr};
};

} // namespace

TEST_F(UsersDialogsTest, TheListSortsGroupsFirstAndHidesTheAdministrationFromOthers)
{
    AddRow(QStringLiteral("CASHIERS"), true);
    AddRow(QStringLiteral("ALLA"), false, {EveryoneGroupID});
    std::unique_ptr<TFormUserGroupDetails> form(OpenDetails());
    const QStringList names = Shown(form->lvUsers);
    // The two rows added above plus the built-in EVERYONE, ADMINISTRATORS and ADMINISTRATOR make
    // five. More rows are allowed, because the checks below compare positions only.
    ASSERT_GE(names.size(), 5);
    // By name alone ADMINISTRATOR would come before CASHIERS, so this order can only come from the
    // group rule. The next check shows that names are sorted inside the groups. It also catches a
    // missing CASHIERS, whose index would be -1 and would pass here.
    EXPECT_LT(names.indexOf(QStringLiteral("CASHIERS")), names.indexOf(QStringLiteral("ADMINISTRATOR")))
        << "groups before users";
    EXPECT_LT(names.indexOf(QStringLiteral("ADMINISTRATORS")), names.indexOf(QStringLiteral("CASHIERS")));
    EXPECT_TRUE(form->Admin());
    EXPECT_TRUE(form->aAddUser->isVisible());
    // Whether the password action is enabled follows the selection, so it is read again after each
    // Select.
    Select(form->lvUsers, {QStringLiteral("CASHIERS")});
    EXPECT_FALSE(form->aChangePassword->isEnabled()) << "a group has no password";
    Select(form->lvUsers, {QStringLiteral("ALLA")});
    EXPECT_TRUE(form->aChangePassword->isEnabled());

    // The form stays open while the user changes. Reload has to pick up the new user's rights,
    // hiding the four editing actions and leaving the properties reachable.
    LogIn(QStringLiteral("ALLA"));
    form->Reload();
    EXPECT_FALSE(form->Admin());
    for (QAction *item : {form->aAddUser, form->aAddGroup, form->aDelete, form->aChangePassword})
        EXPECT_FALSE(item->isVisible()) << item->text().toStdString();
    EXPECT_TRUE(form->aProperties->isVisible());
}

TEST_F(UsersDialogsTest, DeletingSkipsTheSystemRowsAndTakesWhatHangsOnAUser)
{
    const qint64 group = AddRow(QStringLiteral("CASHIERS"), true);
    // The apostrophe would end a quoted SQL literal early if the cascade put the name into a
    // statement unescaped. The user also belongs to two groups, so more than one membership row
    // has to go.
    const qint64 alla = AddRow(QStringLiteral("O'BRIEN"), false, {EveryoneGroupID, group});
    const qint64 boris = AddRow(QStringLiteral("BORIS"), false, {EveryoneGroupID});
    Direct(QStringLiteral("insert into constants (id, kod, user_id, fvalue) values (901, 'SCALE_TO', %1, '90')")
               .arg(alla));
    // The group_id column of the rights tables holds the id of a user here, so the cascade has to
    // clear rights for users as well as for groups.
    Direct(QStringLiteral("insert into tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) "
                          "values (901, %1, -1, '1', '0', '0')")
               .arg(alla));
    // This row hangs on tree_rights row 901 through parent_id, while its own group_id is -1. A
    // delete by group_id alone would miss it; it has to go together with its parent.
    Direct(
        QStringLiteral("insert into tree_rights_add (id, parent_id, group_id, r, w) values (901, 901, -1, '1', '1')"));
    // The opposite case: the parent is not a row of BORIS, and only group_id ties the entry to
    // him.
    Direct(QStringLiteral("insert into tree_rights_add (id, parent_id, group_id, r, w) values (902, -2, %1, '1', '0')")
               .arg(boris));

    std::unique_ptr<TFormUserGroupDetails> form(OpenDetails());
    // Two built-in rows and two ordinary users are selected together. The built-in ones must be
    // skipped without stopping the deletion of the others.
    Select(form->lvUsers, {QStringLiteral("EVERYONE"), QStringLiteral("O'BRIEN"), QStringLiteral("BORIS"),
                           QStringLiteral("ADMINISTRATOR")});
    dialogs.answers = {mrOk, mrYes};
    form->DeleteExecute();

    // The notice is one fixed text: it names ADMINISTRATORS although that group is not selected,
    // and it appears once although two built-in rows are.
    const QString notice = QStringLiteral("Группы EVERYONE, ADMINISTRATORS и пользователь ADMINISTRATOR являются "
                                          "системными и не могут быть удалены");
    EXPECT_EQ(dialogs.questions.filter(notice).size(), 1) << "the notice once";
    EXPECT_TRUE(
        dialogs.questions.first().endsWith(QStringLiteral("Вы действительно хотите удалить пользователя или группу?")));
    // A deleted user keeps its row with status 1, while its memberships and rights are removed
    // physically.
    for (qint64 id : {alla, boris}) {
        EXPECT_EQ(Stored(id, QStringLiteral("status")), QStringLiteral("1")) << id;
        // The id is looked for in both columns, since a row of this table can refer to it as the
        // group or as the member.
        EXPECT_EQ(Rows(QStringLiteral("user_group_members"), QStringLiteral("group_id = %1 or member_id = %1").arg(id)),
                  0);
        EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("group_id = %1").arg(id)), 0);
        EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("group_id = %1").arg(id)), 0);
    }
    EXPECT_EQ(Rows(QStringLiteral("constants"), QStringLiteral("user_id = %1").arg(alla)), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("id = 901")), 0) << "with its row";
    EXPECT_EQ(Stored(EveryoneGroupID, QStringLiteral("status")), QStringLiteral("0"));
    EXPECT_EQ(Stored(AdministratorUserID, QStringLiteral("status")), QStringLiteral("0"));
    // The group O'BRIEN belonged to must not be dragged along with him.
    EXPECT_EQ(Rows(QStringLiteral("user_groups"), QStringLiteral("group_id = %1").arg(group)), 1);
    EXPECT_FALSE(Shown(form->lvUsers).contains(QStringLiteral("BORIS"))) << "the list is read again";

    dialogs.questions.clear();
    dialogs.answers = {mrCancel};
    // The list was filled anew after the deletion, so the row has to be selected again.
    Select(form->lvUsers, {QStringLiteral("CASHIERS")});
    form->DeleteExecute();
    EXPECT_EQ(Stored(group, QStringLiteral("status")), QStringLiteral("0")) << "not confirmed";
}

TEST_F(UsersDialogsTest, ACancelledNewUserLeavesNothingAndAnAppliedOneIsStored)
{
    // The counts are taken before the dialog opens, because whatever it writes while open has to
    // be gone after Cancel.
    const int rows = Rows(QStringLiteral("user_groups"));
    const int members = Rows(QStringLiteral("user_group_members"));
    EXPECT_EQ(NewUser([](TFormUserGroupDetail *dialog) {
                  EXPECT_EQ(dialog->edName->text(), QStringLiteral("New user"));
                  // EVERYONE is among the groups before anything is applied, so cancelling has to
                  // undo that membership as well as the user.
                  EXPECT_TRUE(Shown(dialog->lvGroups).contains(QStringLiteral("EVERYONE")));
                  EXPECT_FALSE(dialog->tabMembers->isEnabled()) << "a user contains nobody";
                  dialog->btnCancelClick();
              }),
              mrCancel);
    EXPECT_EQ(Rows(QStringLiteral("user_groups")), rows);
    EXPECT_EQ(Rows(QStringLiteral("user_group_members")), members);

    // Four Apply attempts in one open dialog: different passwords, an empty password, an empty
    // name, and valid input. Each refusal must leave the dialog usable for the next attempt.
    EXPECT_EQ(
        NewUser([this](TFormUserGroupDetail *dialog) {
            dialog->edName->setText(QStringLiteral("petrov"));
            dialog->edPassword->setText(QStringLiteral("pw1"));
            dialog->edConfirm->setText(QStringLiteral("pw2"));
            // The flag is set by hand after filling the fields from code. The Apply that succeeds
            // has to clear it again, which is checked below.
            dialog->SetModified(true);
            dialog->btnApplyClick();
            EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Ошибка!: Пароль и его подтверждение не совпадают!"));
            dialog->edConfirm->setText(QString());
            dialog->edPassword->setText(QString());
            // Unlike the mismatch above, which is shown as a message, an empty password arrives as
            // a raised error, hence the RaisedMessage wrapper.
            EXPECT_EQ(RaisedMessage([&] { dialog->btnApplyClick(); }), QStringLiteral("Пароль не может быть пустым!"));
            // The password fields are still empty at this point, yet the message is about the
            // name. That fixes the order of the checks: name first, then password.
            dialog->edName->setText(QString());
            dialog->btnApplyClick();
            EXPECT_EQ(dialogs.messages.last(),
                      QStringLiteral("Ошибка сохранения: Не введено имя пользователя или группы"));
            dialog->edName->setText(QStringLiteral("petrov"));
            dialog->edPassword->setText(QStringLiteral("pw1"));
            dialog->edConfirm->setText(QStringLiteral("pw1"));
            dialog->btnApplyClick();
            EXPECT_FALSE(dialog->Modified());
            // Cancel only closes the dialog here. The user was already stored by Apply and must
            // survive it.
            dialog->btnCancelClick();
        }),
        mrOk)
        << "Apply was used";
    // The name was typed as petrov, and the search uses capitals. If nothing is found the
    // conversion gives 0, which the ASSERT below rejects.
    const qint64 id = Scalar(QStringLiteral("select group_id from user_groups where name = 'PETROV'")).toLongLong();
    ASSERT_NE(id, 0) << "the name upper-cased";
    EXPECT_TRUE(Member(EveryoneGroupID, id));
    // The name is part of the text that is checked, so the password has to be stored for the
    // upper-cased PETROV and not for the name as typed.
    EXPECT_TRUE(UserPasswordMatches(Stored(id, QStringLiteral("fpassword")),
                                    UserPasswordText(QStringLiteral("PETROV"), QStringLiteral("pw1"))));
}

TEST_F(UsersDialogsTest, FiscalModeWantsFourCharactersOfANewUser)
{
    // Set before the dialog opens, because the label already shows the minimum length when the
    // steps start.
    FiscalMode = true;
    NewUser([](TFormUserGroupDetail *dialog) {
        EXPECT_EQ(dialog->lblPassword->text(), QStringLiteral("Пароль (мин. 4 символа)"));
        dialog->edName->setText(QStringLiteral("KASSIR"));
        // Three characters, one short of the limit. The confirmation is the same, so the refusal
        // can only be about the length.
        dialog->edPassword->setText(QStringLiteral("abc"));
        dialog->edConfirm->setText(QStringLiteral("abc"));
        dialog->SetModified(true);
        EXPECT_EQ(RaisedMessage([&] { dialog->btnApplyClick(); }),
                  QStringLiteral("Пароль в фискальном режиме минимум 4 символа!"));
        dialog->btnCancelClick();
    });
    EXPECT_EQ(Rows(QStringLiteral("user_groups"), QStringLiteral("name = 'KASSIR'")), 0);
}

TEST_F(UsersDialogsTest, EveryoneStaysAndAGroupLosesOnlyItsOwnMembers)
{
    // The last argument of AddRow lists the groups a row joins. This builds a chain: OUTER
    // contains CASHIERS, which contains SENIORS, ALLA and BORIS.
    const qint64 outer = AddRow(QStringLiteral("OUTER"), true);
    const qint64 group = AddRow(QStringLiteral("CASHIERS"), true, {outer});
    const qint64 inner = AddRow(QStringLiteral("SENIORS"), true, {group});
    const qint64 alla = AddRow(QStringLiteral("ALLA"), false, {EveryoneGroupID, group});
    const qint64 boris = AddRow(QStringLiteral("BORIS"), false, {EveryoneGroupID, group});

    Direct(QStringLiteral("update user_groups set employes_id = 7 where group_id = %1").arg(alla));
    // The update above went past the objects, so a cached ALLA would still lack the employee.
    // Clearing the cache makes the dialog read the row again.
    ObjectCacheClear();
    Properties(alla, [this](TFormUserGroupDetail *dialog) {
        EXPECT_EQ(dialog->edEmployee->text(), QStringLiteral("Иванов И.И."));
        Select(dialog->lvGroups, {QStringLiteral("EVERYONE")});
        // The refusal is shown as a message and not raised, so the raised text is empty and the
        // message is checked separately.
        EXPECT_EQ(RaisedMessage([&] { dialog->RemoveGroups(); }), QString());
        EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Ошибка: Нельзя исключать из группы EVERYONE"));
        dialog->btnCancelClick();
    });
    EXPECT_TRUE(Member(EveryoneGroupID, alla));

    // The same membership is now removed from the group's side. Only the selected member may go:
    // BORIS stays in the group, and the group stays in OUTER.
    Properties(group, [&](TFormUserGroupDetail *dialog) {
        Select(dialog->lvMembers, {QStringLiteral("ALLA")});
        EXPECT_EQ(RaisedMessage([&] { dialog->RemoveMembers(); }), QString());
        EXPECT_FALSE(Shown(dialog->lvMembers).contains(QStringLiteral("ALLA")));
        EXPECT_TRUE(Shown(dialog->lvGroups).contains(QStringLiteral("OUTER"))) << "its own groups untouched";
        // Apply stores the removal, so the Cancel that follows must not bring ALLA back.
        EXPECT_EQ(RaisedMessage([&] { dialog->btnApplyClick(); }), QString());
        dialog->btnCancelClick();
    });
    EXPECT_FALSE(Member(group, alla));
    EXPECT_TRUE(Member(group, boris));
    EXPECT_TRUE(Member(outer, group));

    // The picker of "Входит в" never offers what would close a cycle.
    Properties(group, [&](TFormUserGroupDetail *dialog) {
        // Two modal dialogs are nested. While the properties dialog is open, AddGroups opens the
        // picker, and the inner steps run on it before AddGroups returns.
        RunModal<TFormUserGroupSelect>(
            [&](TFormUserGroupSelect *picker) {
                const QStringList offered = Shown(picker->lvAvailable);
                // SENIORS is already inside CASHIERS, so putting CASHIERS into SENIORS would make
                // each contain the other.
                EXPECT_FALSE(offered.contains(QStringLiteral("SENIORS"))) << "its member";
                EXPECT_FALSE(offered.contains(QStringLiteral("CASHIERS"))) << "itself";
                EXPECT_FALSE(offered.contains(QStringLiteral("BORIS"))) << "a user";
                EXPECT_FALSE(offered.contains(QStringLiteral("OUTER"))) << "already chosen";
                EXPECT_TRUE(Shown(picker->lvChosen).contains(QStringLiteral("OUTER")));
                // A group that may be joined has to be offered, so the refusals above cannot pass
                // merely because the list is empty.
                EXPECT_TRUE(offered.contains(QStringLiteral("ADMINISTRATORS")));
                Select(picker->lvAvailable, {QStringLiteral("ADMINISTRATORS")});
                picker->AddSelected();
                Select(picker->lvChosen, {QStringLiteral("OUTER")});
                picker->RemoveSelected();
                // The picker is accepted with one group added and one removed. The properties
                // dialog is then cancelled, and both changes must be undone: CASHIERS is not in
                // ADMINISTRATORS and is still in OUTER.
                picker->accept();
            },
            [&] {
                EXPECT_EQ(RaisedMessage([&] { dialog->AddGroups(); }), QString());
                return 0;
            });
        dialog->btnCancelClick();
    });
    EXPECT_FALSE(Member(AdministratorsGroupID, group)) << "cancelled: rolled back";
    EXPECT_TRUE(Member(outer, group));
    // Only the row itself matters, as a name that the picker must leave out; its id is not needed.
    Q_UNUSED(inner);
}

TEST_F(UsersDialogsTest, ThePickerKeepsEveryone)
{
    const qint64 alla = AddRow(QStringLiteral("ALLA"), false, {EveryoneGroupID});
    TFWPtr<TpdUserGroup> user(Fresh(alla));
    // Both pickers below work on this one list, so it is declared before them and outlives them.
    TFWPtr<TpdUserGroupList> chosen(TpdUserGroupList::CreateGroupsOf(session, user.get()));
    TFormUserGroupSelect picker(nullptr, chosen.get(), true);
    Select(picker.lvChosen, {QStringLiteral("EVERYONE")});
    picker.RemoveSelected();
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Ошибка: Нельзя исключать из группы EVERYONE"));
    // The whole list is compared, so EVERYONE must still be there and must be the only chosen
    // group.
    EXPECT_EQ(Shown(picker.lvChosen), QStringList{QStringLiteral("EVERYONE")});

    // The only difference from the first picker is the last argument. With false the chosen groups
    // cannot be removed at all, so the button is off from the start.
    TFormUserGroupSelect fixed(nullptr, chosen.get(), false);
    EXPECT_FALSE(fixed.btnRemove->isEnabled());
}

TEST_F(UsersDialogsTest, ThePasswordPromptChecksItsConfirmation)
{
    QString password;
    EXPECT_EQ(RunModal<TFormChangePassword>(
                  [this](TFormChangePassword *prompt) {
                      EXPECT_EQ(prompt->edPassword->echoMode(), QLineEdit::Password);
                      prompt->edPassword->setText(QStringLiteral("abc"));
                      prompt->edConfirm->setText(QStringLiteral("abd"));
                      // A mismatch must leave the prompt open, so that correcting the confirmation
                      // and pressing OK again is enough.
                      prompt->OkClick();
                      EXPECT_EQ(dialogs.messages.last(),
                                QStringLiteral("Ошибка!: Пароль и его подтверждение не совпадают!"));
                      EXPECT_TRUE(prompt->isVisible());
                      prompt->edConfirm->setText(QStringLiteral("abc"));
                      prompt->OkClick();
                  },
                  [&] { return TFormChangePassword::Execute(password); }),
              mrOk);
    // The accepted password comes back through the reference passed to Execute, apart from the
    // mrOk result.
    EXPECT_EQ(password, QStringLiteral("abc"));

    // The same abc that was accepted above is refused once fiscal mode is on, so the rule is
    // applied when OK is pressed.
    FiscalMode = true;
    RunModal<TFormChangePassword>(
        [](TFormChangePassword *prompt) {
            prompt->edPassword->setText(QStringLiteral("abc"));
            prompt->edConfirm->setText(QStringLiteral("abc"));
            EXPECT_EQ(RaisedMessage([&] { prompt->OkClick(); }),
                      QStringLiteral("Пароль в фискальном режиме минимум 4 символа!"));
            // OK was refused, so the prompt has to be closed here for the modal call to return.
            prompt->reject();
        },
        [&] { return TFormChangePassword::Execute(password); });
}

TEST_F(UsersDialogsTest, BuiltInRowsKeepTheirMembershipPages)
{
    // Gathers the three states compared below: whether groups can be added, whether members can be
    // added, and whether the description is locked.
    const auto readOnly = [](TFormUserGroupDetail *dialog) {
        return std::tuple{dialog->btnAddGroup->isEnabled(), dialog->btnAddMember->isEnabled(),
                          dialog->edDescription->isReadOnly()};
    };
    // Each entry holds an id, then whether groups and members may be added. No built-in row can
    // join further groups, and only ADMINISTRATORS accepts new members.
    for (const auto &[id, groups, members] :
         {std::tuple{EveryoneGroupID, false, false}, std::tuple{AdministratorUserID, false, false},
          std::tuple{AdministratorsGroupID, false, true}}) {
        Properties(id, [&](TFormUserGroupDetail *dialog) {
            const auto [addGroup, addMember, description] = readOnly(dialog);
            EXPECT_EQ(addGroup, groups) << id;
            EXPECT_EQ(addMember, members) << id;
            EXPECT_TRUE(description) << id;
            dialog->btnCancelClick();
        });
    }
    const qint64 alla = AddRow(QStringLiteral("ALLA"), false, {EveryoneGroupID});
    // An ordinary user opened with mayEdit false, so what is locked here comes from the missing
    // right and not from a built-in row.
    Properties(
        alla,
        [](TFormUserGroupDetail *dialog) {
            EXPECT_FALSE(dialog->btnAddGroup->isEnabled()) << "without the right to edit";
            EXPECT_FALSE(dialog->cbCanChangePass->isEnabled());
            EXPECT_FALSE(dialog->edServerLogin->isReadOnly()) << "the server log-in stays editable";
            dialog->btnCancelClick();
        },
        false);
}

TEST_F(UsersDialogsTest, TheListAddsAGroupAndChangesAPassword)
{
    const qint64 alla = AddRow(QStringLiteral("ALLA"), false, {EveryoneGroupID});
    std::unique_ptr<TFormUserGroupDetails> form(OpenDetails());
    const int shown = form->lvUsers->topLevelItemCount();
    RunModal<TFormUserGroupDetail>(
        [](TFormUserGroupDetail *dialog) {
            EXPECT_EQ(dialog->edName->text(), QStringLiteral("New group"));
            // Asks whether the field would show once the dialog is shown. A group has no password,
            // so the field must be hidden.
            EXPECT_FALSE(dialog->edPassword->isVisibleTo(dialog));
            dialog->btnCancelClick();
        },
        [&] {
            form->AddGroupExecute();
            return 0;
        });
    // Cancelling has to clean three places: the object list behind the form, the table, and the
    // rows on screen.
    EXPECT_EQ(form->List()->FindByName(QStringLiteral("New group")), nullptr) << "the list forgets a cancelled one";
    EXPECT_EQ(Rows(QStringLiteral("user_groups"), QStringLiteral("name = 'New group'")), 0);
    EXPECT_EQ(form->lvUsers->topLevelItemCount(), shown);

    Select(form->lvUsers, {QStringLiteral("ALLA")});
    RunModal<TFormChangePassword>(
        [](TFormChangePassword *prompt) {
            prompt->edPassword->setText(QStringLiteral("fresh"));
            prompt->edConfirm->setText(QStringLiteral("fresh"));
            prompt->OkClick();
        },
        [&] {
            // The password is stored by the action itself, with no Apply in between, so the table
            // can be read as soon as it returns.
            form->ChangePasswordExecute();
            return 0;
        });
    EXPECT_TRUE(UserPasswordMatches(Stored(alla, QStringLiteral("fpassword")),
                                    UserPasswordText(QStringLiteral("ALLA"), QStringLiteral("fresh"))));
}
