// The users list (6060) on Firebird and the offscreen platform: its lists and
// condition, the view-only rule, the grid's new row with its password and
// EVERYONE membership, the delete rule and the password change rules.
#include "users_forms_fixture.h"

#include "grid/grid_view.h"
#include "form_registry.h"
#include "users/shell_users_forms.h"

#include <QAbstractItemDelegate>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>

namespace {

// Tests open the list under one of its list numbers, then read rows through the grid's dataset and
// settings through its columns and actions. What is shown and allowed depends on the user set by
// LogIn and on services.nodeAdmin, so both are set before the form that should reflect them is
// opened. Inserting a row and changing a password ask for input through prompts, which
// PromptScript answers in order. Results are then read back from the tables, so a test sees what
// was stored and not only what the form holds.
class UsersListTest : public UsersFormsTest
{
protected:
    // Number 1 lists users, 2 groups, 4 both, and 3 users for viewing only. The caller owns the
    // form.
    TFormUserGroups *OpenList(int listNumber = 0) { return Open<TFormUserGroups>(node, listNumber); }

    // Reads the dataset and not the painted cells, so the result is exactly the rows that the
    // list's condition let through.
    static QStringList Names(TFormBaseCxGrid *form)
    {
        QStringList names;
        TDataSet *data = form->ListController().GridDataSet();
        const TField *field = data->FieldByName(QStringLiteral("Name"));
        for (int row = 0; row < data->RecordCount(); ++row)
            names << data->ValueAt(row, field).toString();
        return names;
    }

    // Shared by the forms a test opens; as a fixture member it outlives them.
    FakeTreeNode node{-6060, 6060, nullptr};
};

} // namespace

TEST_F(UsersListTest, NewDatabaseKeepsTheAdministrationNodesInTheirFolder)
{
    EXPECT_EQ(Scalar(QStringLiteral("select name from tree where tree_id = %1").arg(AdministrationFolderID)).toString(),
              QStringLiteral("Администрирование"));
    EXPECT_EQ(Scalar(QStringLiteral("select parent_id from tree where tree_id = %1").arg(AdministrationFolderID))
                  .toLongLong(),
              TreeRootID);
    // Each pair ties a node number to the form name stored in its row. The name must also be found
    // among the registered form classes, so the stored text and the registration have to change
    // together.
    for (const auto &[num, form] : {std::pair{6060, "TFormUserGroups"}, std::pair{6105, "TFormUserGroupDetails"}}) {
        EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = %1").arg(num)).toString(),
                  QString::fromLatin1(form));
        EXPECT_EQ(Scalar(QStringLiteral("select parent_id from tree where num = %1").arg(num)).toLongLong(),
                  AdministrationFolderID);
        EXPECT_NE(FindFormClass(QString::fromLatin1(form)), nullptr) << form;
    }
    EXPECT_EQ(TFormUserGroups::Class().GetRevision(), QStringLiteral("$Revision:1.10$")) << "its own revision only";
}

TEST_F(UsersListTest, ListNumbersChooseTheRowsAndANonAdministratorSeesNoAdministrators)
{
    // One row for each visibility rule: a group, a user who belongs to the administrators, and an
    // ordinary user who is only in CASHIERS.
    const qint64 group = AddRow(QStringLiteral("CASHIERS"), true);
    const qint64 boss = AddRow(QStringLiteral("BOSS"), false, {AdministratorsGroupID});
    AddRow(QStringLiteral("IVAN"), false, {group});

    std::unique_ptr<TFormUserGroups> users(OpenList(1));
    EXPECT_TRUE(Names(users.get()).contains(QStringLiteral("IVAN")));
    EXPECT_FALSE(Names(users.get()).contains(QStringLiteral("CASHIERS")));
    EXPECT_FALSE(users->ListController().ViewOnly) << "the administrator edits";
    std::unique_ptr<TFormUserGroups> groups(OpenList(2));
    EXPECT_TRUE(Names(groups.get()).contains(QStringLiteral("CASHIERS")));
    EXPECT_FALSE(Names(groups.get()).contains(QStringLiteral("IVAN")));
    std::unique_ptr<TFormUserGroups> all(OpenList(4));
    EXPECT_TRUE(Names(all.get()).contains(QStringLiteral("CASHIERS")));
    EXPECT_TRUE(Names(all.get()).contains(QStringLiteral("IVAN")));

    std::unique_ptr<TFormUserGroups> logins(OpenList(3));
    EXPECT_TRUE(logins->ListController().ViewOnly) << "list 3 is only looked at";
    EXPECT_FALSE(Names(logins.get()).contains(QStringLiteral("CASHIERS")));
    // isVisibleTo asks about the panel relative to its form, so the answer does not depend on the
    // form being on screen.
    EXPECT_FALSE(logins->ToolButtonsPanel()->isVisibleTo(logins.get()));
    EXPECT_FALSE(logins->Grid()->IsColumnShown(logins->ServerPassColumn()));
    EXPECT_FALSE(logins->Grid()->IsColumnShown(logins->StatusColumn()));
    for (QAction *action : logins->MainMenu()->actions()) {
        // The caption may hold an ampersand that marks the shortcut letter, so it is removed
        // before comparing.
        const QString caption = QString(action->text()).remove(QLatin1Char('&'));
        if (caption == QStringLiteral("Обновить") || caption == QStringLiteral("Администратор")) {
            EXPECT_FALSE(action->isVisible()) << caption.toStdString();
        }
        if (caption == QStringLiteral("Выделить все")) {
            EXPECT_FALSE(action->isVisible()) << "only a built-in user keeps the selection items";
        }
    }

    // A new form is opened after the log-in, so both its rows and its view-only state belong to
    // IVAN.
    LogIn(QStringLiteral("IVAN"));
    std::unique_ptr<TFormUserGroups> plain(OpenList(0));
    const QStringList seen = Names(plain.get());
    EXPECT_TRUE(seen.contains(QStringLiteral("IVAN")));
    // BOSS is an ordinary row hidden only because of his membership, while the two names below are
    // the built-in rows themselves.
    EXPECT_FALSE(seen.contains(QStringLiteral("BOSS"))) << "a member of the administrators stays hidden";
    EXPECT_FALSE(seen.contains(QStringLiteral("ADMINISTRATOR")));
    EXPECT_FALSE(seen.contains(QStringLiteral("ADMINISTRATORS")));
    EXPECT_TRUE(plain->ListController().ViewOnly) << "neither an administrator nor the node's";
    Q_UNUSED(boss);

    // IVAN is still logged in. The right on the node alone is enough to lift the view-only state.
    services.nodeAdmin = true;
    std::unique_ptr<TFormUserGroups> nodeAdmin(OpenList(0));
    EXPECT_FALSE(nodeAdmin->ListController().ViewOnly);
}

TEST_F(UsersListTest, TheGridShowsStatusesEmployeesAndNoServerPassword)
{
    const qint64 ivan = AddRow(QStringLiteral("IVAN"));
    // Employee 7 is the one the lookup should show by name. The server password is filled as well,
    // so the row has a value in that column.
    Direct(QStringLiteral("update user_groups set employes_id = 7, server_pass = 'x' where group_id = %1").arg(ivan));
    std::unique_ptr<TFormUserGroups> form(OpenList(1));
    TGridView *grid = form->Grid();

    const TGridColumn &status = grid->Column(form->StatusColumn());
    EXPECT_EQ(status.Kind, TGridColumnKind::Image);
    // The item with index 2 is read next, so a shorter list has to stop the test here.
    ASSERT_EQ(status.Items.size(), 3);
    EXPECT_EQ(status.Items.at(2).Text, QStringLiteral("Заблокирован"));
    EXPECT_EQ(status.Items.at(2).ImageIndex, 2);

    const TGridColumn &employee = grid->Column(form->EmployeeColumn());
    EXPECT_EQ(employee.Caption, QStringLiteral("Сотрудник"));
    ASSERT_EQ(employee.Items.size(), 1);
    EXPECT_EQ(employee.Items.first().Text, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(form->Employees()->RecordCount(), 1);

    // The mask is applied by the column's delegate when text is displayed, so it is checked there
    // and not in the dataset.
    auto *delegate =
        qobject_cast<QStyledItemDelegate *>(grid->Table()->itemDelegateForColumn(form->ServerPassColumn()));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(QStringLiteral("secret"), QLocale()), QStringLiteral("******"));
    EXPECT_EQ(grid->Column(form->ServerPassColumn()).Caption, QStringLiteral("Web пароль"));
    // The column gives the index of its band, and the band gives the caption.
    EXPECT_EQ(grid->Band(grid->Column(form->ServerPassColumn()).Band).Caption, QStringLiteral("Описание"));
}

TEST_F(UsersListTest, AFailingEmployeesLookupStopsTheOpeningSilently)
{
    // Without the table the employee lookup fails while the form is being opened.
    Direct(QStringLiteral("drop table employes"));
    // The form is created directly and not through OpenList, so that the exception itself can be
    // checked. EAbort means a silent stop: neither a message nor a logged error may follow.
    EXPECT_THROW(TFormUserGroups::Class().CreateMDI(&area, &node, session), EAbort);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(UsersListTest, ANewGridRowAsksItsPasswordAndJoinsEveryone)
{
    std::unique_ptr<TFormUserGroups> form(OpenList(1));
    TDataSet *data = form->ListController().GridDataSet();
    const int before = Rows(QStringLiteral("user_groups"));

    // Each case holds the replies to the prompts in order and the error expected from Post. An
    // empty error means that the refusal is silent.
    struct Case
    {
        const char *name;
        QStringList answers;
        QString error;
    };
    // A null string stands for a cancelled prompt. The first case gives a single reply because no
    // second prompt may follow a cancelled one.
    const Case refused[] = {
        {"cancelled first", {QString()}, QString()},
        {"cancelled second", {QStringLiteral("s1"), QString()}, QString()},
        {"different", {QStringLiteral("s1"), QStringLiteral("s2")}, QStringLiteral("Неправильно")},
        {"empty", {QStringLiteral(""), QStringLiteral("")}, QStringLiteral("Пароль не может быть пустым!")},
    };
    for (const Case &c : refused) {
        form->InsertExecute();
        ASSERT_EQ(data->State(), TDataSetState::Insert) << c.name;
        data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("NEWBIE"));
        PromptScript prompts(c.answers);
        // EAbort is caught inside, so RaisedMessage reports only errors that carry a text for the
        // user. A cancelled prompt therefore yields an empty string.
        const QString raised = RaisedMessage([&] {
            try {
                data->Post();
            } catch (const EAbort &) {}
        });
        EXPECT_EQ(raised, c.error) << c.name;
        EXPECT_EQ(Rows(QStringLiteral("user_groups")), before) << c.name << ": nothing stored";
        // A refused Post leaves the new row unsaved in the dataset. It is dropped here so that the
        // next case starts with a fresh insert.
        data->Cancel();
    }

    form->InsertExecute();
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("NEWBIE"));
    PromptScript prompts({QStringLiteral("secret"), QStringLiteral("secret")});
    data->Post();
    // The prompts must come in this order, the new password first and its confirmation second. The
    // trailing spaces belong to the captions.
    EXPECT_EQ(prompts.captions,
              (QStringList{QStringLiteral("Новый пароль "), QStringLiteral("Подтверждение пароля ")}));
    EXPECT_TRUE(prompts.allMasked);
    const qint64 id = Scalar(QStringLiteral("select group_id from user_groups where name = 'NEWBIE'")).toLongLong();
    ASSERT_NE(id, 0) << "stored and committed";
    // The test set only the name, so the type, the permission to change the password and the owner
    // are filled in by the form.
    EXPECT_EQ(Stored(id, QStringLiteral("ftype")), QStringLiteral("0"));
    EXPECT_EQ(Stored(id, QStringLiteral("can_change_pass")), QStringLiteral("1"));
    EXPECT_EQ(Stored(id, QStringLiteral("owner")), QStringLiteral("ANNA"));
    EXPECT_TRUE(UserPasswordMatches(Stored(id, QStringLiteral("fpassword")),
                                    UserPasswordText(QStringLiteral("NEWBIE"), QStringLiteral("secret"))));
    // The membership is a row in another table, so posting the grid row has to store more than the
    // user.
    EXPECT_TRUE(Member(EveryoneGroupID, id));
    EXPECT_FALSE(form->NewRecord());
    EXPECT_EQ(data->State(), TDataSetState::Browse);
}

TEST_F(UsersListTest, OnlyTheCreatorDeletesAUserOfOneGroup)
{
    // MINE meets both conditions for deletion. JOINED fails because it is in a second group, and
    // THEIRS because BORIS is its owner.
    const qint64 mine = AddRow(QStringLiteral("MINE"), false, {EveryoneGroupID});
    const qint64 joined = AddRow(QStringLiteral("JOINED"), false, {EveryoneGroupID, AdministratorsGroupID});
    const qint64 theirs = AddRow(QStringLiteral("THEIRS"), false, {EveryoneGroupID}, 1, QStringLiteral("BORIS"));
    // Makes sure that the second membership was really stored; without it the refusal of JOINED
    // would have another cause.
    ASSERT_EQ(Rows(QStringLiteral("user_group_members"), QStringLiteral("member_id = %1").arg(joined)), 2);
    std::unique_ptr<TFormUserGroups> form(OpenList(1));
    const QString refusal = QStringLiteral("нет прав на удаление пользователя.");
    for (qint64 id : {joined, theirs}) {
        // Deletion works on the current row, so the cursor is moved first and the current object
        // is checked before anything is deleted.
        ASSERT_TRUE(form->ListController().LocateID(id));
        ASSERT_EQ(form->ListController().CurrentObject()->GetID(), TObjectID::fromInt(id));
        EXPECT_EQ(RaisedMessage([&] { form->DeleteExecute(); }), refusal) << id;
        EXPECT_EQ(Stored(id, QStringLiteral("status")), QStringLiteral("0"));
    }
    ASSERT_TRUE(form->ListController().LocateID(mine));
    dialogs.answers = {mrYes, mrYes, mrOk};
    EXPECT_EQ(RaisedMessage([&] { form->DeleteExecute(); }), QString());
    // The row stays in the table; deletion only changes its status from 0 to 1.
    EXPECT_EQ(Stored(mine, QStringLiteral("status")), QStringLiteral("1")) << "marked deleted";
}

TEST_F(UsersListTest, PasswordChangeRights)
{
    const qint64 boss = AddRow(QStringLiteral("BOSS"), false, {AdministratorsGroupID});
    // The number after the groups is CanChangePass: 1 for IVAN and 0 for PETR. This is the only
    // difference between them when they change their own password.
    const qint64 ivan = AddRow(QStringLiteral("IVAN"), false, {EveryoneGroupID}, 1);
    const qint64 petr = AddRow(QStringLiteral("PETR"), false, {EveryoneGroupID}, 0);
    struct Case
    {
        const char *current;
        qint64 target;
        bool nodeAdmin;
        bool allowed;
    };
    // The entries pair up so that one condition changes at a time. IVAN may not change PETR's
    // password with nodeAdmin false but may with true, while for PETR's own password both values
    // are refused.
    const Case cases[] = {
        {"BOSS", AdministratorUserID, false, false}, // another member of the administrators, even by an administrator
        {"ADMINISTRATOR", boss, false, true},        // a built-in user is never refused
        {"BOSS", ivan, false, true},
        {"BOSS", boss, false, true},
        {"IVAN", petr, false, false},
        {"IVAN", petr, true, true},
        {"IVAN", AdministratorUserID, true, false},
        {"IVAN", EveryoneGroupID, true, false}, // a built-in row only by an administrator
        {"IVAN", ivan, false, true},
        {"PETR", petr, false, false}, // his own only with CanChangePass 1
        {"PETR", petr, true, false},  // administering the node changes nothing there
    };
    for (const Case &c : cases) {
        // The check takes the acting user from SessionUser(), so the log-in has to change before
        // each case.
        LogIn(QString::fromLatin1(c.current));
        TFWPtr<TpdUserGroup> target(Fresh(c.target));
        // The node right is passed as an argument here, so services.nodeAdmin plays no part in
        // this table.
        const QString raised =
            RaisedMessage([&] { CheckPasswordChangeRight(target.get(), SessionUser(), c.nodeAdmin); });
        EXPECT_EQ(raised, c.allowed ? QString() : QStringLiteral("Нет прав на данную операцию  \"Изменить пароль\""))
            << c.current << " -> " << c.target;
    }
}

TEST_F(UsersListTest, ChangePasswordOfTheSelectedRowsCommitsTheNewForm)
{
    const qint64 ivan = AddRow(QStringLiteral("IVAN"));
    std::unique_ptr<TFormUserGroups> form(OpenList(1));
    // The row is made current first, because the action changes the password of the rows picked in
    // the grid.
    ASSERT_TRUE(form->ListController().LocateID(ivan));
    const QString before = Stored(ivan, QStringLiteral("fpassword"));
    {
        // Each script lives in its own block, so the first one is gone before the second takes
        // over the prompts.
        PromptScript prompts({QStringLiteral("one"), QStringLiteral("two")});
        EXPECT_EQ(RaisedMessage([&] { form->ChangePasswordExecute(); }), QStringLiteral("Неправильно"));
    }
    // A mismatch must leave the stored value exactly as it was, not merely still valid for the old
    // password.
    EXPECT_EQ(Stored(ivan, QStringLiteral("fpassword")), before);
    {
        PromptScript prompts({QStringLiteral("new pass"), QStringLiteral("new pass")});
        form->ChangePasswordExecute();
    }
    // The value is read from the table and checked against the user's name together with the new
    // password, so a change held only in the form would not pass.
    EXPECT_TRUE(UserPasswordMatches(Stored(ivan, QStringLiteral("fpassword")),
                                    UserPasswordText(QStringLiteral("IVAN"), QStringLiteral("new pass"))));
    EXPECT_EQ(form->ChangePasswordAction()->text(), QStringLiteral("Изменить пароль"));
}
