// The rights editor (6119) on Firebird and the offscreen platform: the
// columns of each node for one user, granting and taking the view right, the
// rows a node takes from its ancestor with their stored flags, the copy of a
// user's rights and the removal of a subtree's rights.
#include "users_forms_fixture.h"

#include "form_console.h"
#include "tree/shell_tree_dlg.h"
#include "users/shell_users_dialogs.h"
#include "tree/shell_tree_rights_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTreeWidget>

namespace {

// Users ALLA (in A, which is in B) and BORIS; the group C; the tree
//   root -1 ── 100 Касса ─┬─ 101 ПКО ── 102 ПКО за день
//                         └─ 103 РКО ── 105 РКО за день
//              104 Банк
// with the rows 1: A on 100 (read BORIS), 2: C on 103, 3: B on 105 with
// only own, 5: ALLA on 104.
class RightsEditorTest : public UsersFormsTest
{
protected:
    // Rows go in through Direct first and the administrator logs in last, so that the rights and
    // the tree loaded at login already contain them. A test that adds or changes stored rows
    // afterwards works against what this login has loaded.
    void SetUp() override
    {
        UsersFormsTest::SetUp();
        // The ftype value separates the two kinds of entry: '0' for the users ALLA and BORIS, '1'
        // for the groups A, B and C.
        for (const auto &[id, name, type] :
             {std::tuple{10, "ALLA", "0"}, std::tuple{11, "BORIS", "0"}, std::tuple{20, "A", "1"},
              std::tuple{21, "B", "1"}, std::tuple{22, "C", "1"}})
            Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (%1, '%2', '%3', 0)")
                       .arg(id)
                       .arg(QLatin1String(name), QLatin1String(type)));
        // Membership row 10 puts ALLA (10) into A (20), and row 11 puts A itself into B (21). ALLA
        // therefore reaches B only through A, while BORIS and C have no membership row at all.
        for (const auto &[id, group, member] : {std::tuple{10, 20, 10}, std::tuple{11, 21, 20}})
            Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (%1, %2, %3)")
                       .arg(id)
                       .arg(group)
                       .arg(member));
        // Stores num as 0 for the nodes it inserts; a test that needs a node number sets one
        // itself. The last argument is the position among the siblings.
        const auto node = [&](int id, int parent, const char *name, int order) {
            Direct(
                QStringLiteral("insert into tree (tree_id, parent_id, name, num, forder) values (%1, %2, '%3', 0, %4)")
                    .arg(id)
                    .arg(parent)
                    .arg(QString::fromUtf8(name))
                    .arg(order));
        };
        node(100, TreeRootID, "Касса", 1);
        node(101, 100, "ПКО", 1);
        node(102, 101, "ПКО за день", 1);
        node(103, 100, "РКО", 2);
        node(105, 103, "РКО за день", 1);
        node(104, TreeRootID, "Банк", 2);
        // The rows it writes are enabled and not administering; they differ in group, node and
        // only_own. The id is given explicitly because tests check by it which row granted a right
        // and which row was deleted.
        const auto right = [&](int id, int group, int tree, const char *onlyOwn) {
            Direct(QStringLiteral("insert into tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) "
                                  "values (%1, %2, %3, '1', '0', '%4')")
                       .arg(id)
                       .arg(group)
                       .arg(tree)
                       .arg(QLatin1String(onlyOwn)));
        };
        right(1, 20, 100, "0");
        right(2, 22, 103, "0");
        right(3, 21, 105, "1");
        right(5, 10, 104, "0");
        Direct(
            QStringLiteral("insert into tree_rights_add (id, parent_id, group_id, r, w) values (1, 1, 11, '1', '0')"));
        LogInWithTree(QStringLiteral("ADMINISTRATOR"));
    }

    // Opens the session, then loads the rights, the tree and the nodes below the root, in that
    // order. Calling it again inside a test switches to another user with freshly loaded rights
    // and tree, so node pointers have to be looked up after the call.
    void LogInWithTree(const QString &name)
    {
        LogIn(name);
        LoadTreeRights(session);
        LoadTaskTree(session);
        TaskTreeRoot()->LoadSubtree();
    }

    // Creates the editor without a parent, shows it and only then chooses the user whose rights it
    // displays. The caller owns the returned form; the tests put it into a unique_ptr.
    TFormKorvelTreeRights *OpenEditor(qint64 user)
    {
        auto *form = static_cast<TFormKorvelTreeRights *>(
            TFormKorvelTreeRights::Class().CreateKeyed(nullptr, QStringLiteral("test"), session));
        form->show();
        form->SetUser(TObjectID::fromInt(user));
        return form;
    }

    // Returns a reference into the form's own columns, so tests fetch the line again after a
    // change instead of keeping it. The node must have a line, because the result of LineOf is
    // used as an index unchecked.
    const TRightsLine &Line(TFormKorvelTreeRights *form, int node)
    {
        return form->Columns().Lines().at(form->Columns().LineOf(TObjectID::fromInt(node)));
    }
    int LineOf(TFormKorvelTreeRights *form, int node) { return form->Columns().LineOf(TObjectID::fromInt(node)); }

    // Reads the stored flag rather than what the form displays. Comparing the result with "1" also
    // proves that the group has a row on that node.
    QString Enabled(int group, int tree)
    {
        return Scalar(QStringLiteral("select enabled from tree_rights where group_id = %1 and tree_id = %2")
                          .arg(group)
                          .arg(tree))
            .toString();
    }
};

} // namespace

TEST_F(RightsEditorTest, ColumnsShowTheRowThatGivesTheRightAndTheAncestorInheritedFrom)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    struct Case
    {
        int node;
        bool view;
        // Group through which the right comes, empty when the user's own row gives it or nothing
        // does.
        const char *group;
        const char *inherited;
        // Identifier of the tree_rights row that gives the right, 0 when there is none.
        qint64 row;
    };
    // A node with rows of its own does not look further up. So 103 is denied: it has row 2 for C,
    // which ALLA is not in, and row 1 on 100 no longer counts there. Node 102 has no rows and
    // neither has 101, so the search reaches 100 and finds row 1. On 105, row 3 belongs to B,
    // which contains A, which contains ALLA.
    const Case cases[] = {
        {100, true, "A", "", 1},      // through his group
        {101, true, "A", "Касса", 1}, // inherited from the parent
        {102, true, "A", "Касса", 1}, // and across several levels
        {103, false, "", "", 0},      // another group's row only
        {105, true, "B", "", 3},      // through the group of his group
        {104, true, "", "", 5},       // his own row
    };
    for (const Case &c : cases) {
        const TRightsLine &line = Line(form.get(), c.node);
        EXPECT_EQ(line.View, c.view) << c.node;
        EXPECT_EQ(line.GroupName, QString::fromUtf8(c.group)) << c.node;
        EXPECT_EQ(line.InheritedFrom, QString::fromUtf8(c.inherited)) << c.node;
        EXPECT_EQ(line.RowID, TObjectID::fromInt(c.row)) << c.node;
    }
    // Row 3 was stored with only_own '1', and the line carries the flag of the row that gives the
    // right.
    EXPECT_EQ(Line(form.get(), 105).OnlyOwn, QStringLiteral("1"));
    EXPECT_EQ(Line(form.get(), 101).InheritedID, TObjectID::fromInt(100));
    // The tree widget must show the same as the computed line: column 1 is the check box of the
    // view right, column 4 the name of the ancestor inherited from.
    QTreeWidgetItem *item = form->ItemOf(LineOf(form.get(), 101));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checkState(1), Qt::Checked);
    EXPECT_EQ(item->text(4), QStringLiteral("Касса"));

    form->cbExpanded->setChecked(true);
    EXPECT_TRUE(form->ItemOf(LineOf(form.get(), 101))->isExpanded());
    // Unchecking collapses 101, yet the top-level item has to stay open, or the user would see
    // nothing but the root.
    form->cbExpanded->setChecked(false);
    EXPECT_FALSE(form->ItemOf(LineOf(form.get(), 101))->isExpanded());
    EXPECT_TRUE(form->tvRights->topLevelItem(0)->isExpanded()) << "the root open one level";

    // ALLA may view 105 through row 3, but its parent 103 is denied to her, so 105 is hidden along
    // with it. A hidden node keeps its line with Shown false and merely has no widget item, which
    // is why LineOf still works and ItemOf returns null.
    form->cbOnlyVisible->setChecked(true);
    EXPECT_FALSE(Line(form.get(), 103).Shown);
    EXPECT_FALSE(Line(form.get(), 105).Shown) << "the subtree of an invisible node goes with it";
    EXPECT_EQ(form->ItemOf(LineOf(form.get(), 105)), nullptr);
    EXPECT_TRUE(Line(form.get(), 102).Shown);

    form->cbSimple->setChecked(true);
    EXPECT_TRUE(form->tvRights->isColumnHidden(3));
    // isVisibleTo asks whether the panel would be visible whenever the form is, so the check does
    // not depend on the state of the form's window.
    EXPECT_FALSE(form->pnlLower->isVisibleTo(form.get()));
}

TEST_F(RightsEditorTest, GrantingAndTakingTheViewRightWritesAndCommits)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    // Node 103 already has a row, C's, so it inherits nothing and no ancestor's rows need copying;
    // the only new row is ALLA's own.
    form->SetView(LineOf(form.get(), 103), true);
    // The test commits nothing between SetView and this query, so finding the row shows that
    // SetView commits by itself.
    const qint64 row =
        Scalar(QStringLiteral("select id from tree_rights where group_id = 10 and tree_id = 103")).toLongLong();
    ASSERT_NE(row, 0) << "committed";
    EXPECT_EQ(Enabled(10, 103), QStringLiteral("1"));
    // A newly granted row comes with one additional row for group -1 that allows both reading and
    // writing.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("parent_id = %1 and group_id = -1 and r = '1' and w = '1'").arg(row)),
              1);
    EXPECT_TRUE(Line(form.get(), 103).View);
    EXPECT_TRUE(Line(form.get(), 105).View) << "its own rows still give it through B";

    // Unchecking where the right comes from a group takes the group's row.
    form->SetView(LineOf(form.get(), 100), false);
    // ALLA has no row of her own on 100; her right there comes from row 1 of group A. Taking it
    // away deletes row 1 for the whole group, together with the additional row that pointed to it.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("id = 1")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = 1")), 0);
    EXPECT_FALSE(Line(form.get(), 100).View) << "the root's rows are the administrators'";
    // 102 had inherited from 100. With row 1 gone the search goes on to the root, whose rows do
    // not give ALLA the right.
    EXPECT_FALSE(Line(form.get(), 102).View);
}

TEST_F(RightsEditorTest, ANodeTakesItsAncestorsStoredRowsBeforeAChange)
{
    // The administrator's list reads A's rows disabled; the copies keep the stored flag.
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    // BORIS is in no group and appears only as a reader in the additional row of A's row, which
    // does not give him the view right.
    EXPECT_FALSE(Line(form.get(), 102).View);
    // Two steps are expected: first the rows of 100, the nearest ancestor with rows, are copied to
    // 102, then BORIS's row is added. With his row alone, 102 would stop inheriting and the
    // members of A would lose the node.
    form->SetView(LineOf(form.get(), 102), true);
    EXPECT_EQ(Enabled(20, 102), QStringLiteral("1")) << "A's row copied as stored";
    const qint64 copy =
        Scalar(QStringLiteral("select id from tree_rights where group_id = 20 and tree_id = 102")).toLongLong();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = %1 and group_id = 11").arg(copy)), 1)
        << "with its additional rights";
    EXPECT_EQ(Enabled(11, 102), QStringLiteral("1"));
    EXPECT_TRUE(Line(form.get(), 102).View);
    // The node now has its own rows, so nothing is displayed as inherited any more.
    EXPECT_TRUE(Line(form.get(), 102).InheritedFrom.isEmpty());
}

TEST_F(RightsEditorTest, TheLoggedInUsersOwnChangeWorksAtOnce)
{
    LogInWithTree(QStringLiteral("ALLA"));
    // Looked up after the second login, since that login loads the task tree anew.
    TpdTree *node = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(103));
    EXPECT_FALSE(UserTreeRights()->IsNodeEnabled(node));
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    // The edited user is the one logged in. The rights object that the running session consults
    // must follow the stored change without a new login, so the same node pointer is asked before
    // and after.
    form->SetView(LineOf(form.get(), 103), true);
    EXPECT_TRUE(UserTreeRights()->IsNodeEnabled(node));
}

TEST_F(RightsEditorTest, CopyingAUsersRightsAndRemovingASubtreesRights)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    dialogs.answers = {mrNo};
    // The callback supplies the user to copy from. Answering No ends the copy with an exception,
    // whose text RaisedMessage returns for the comparison.
    EXPECT_EQ(RaisedMessage([&] { form->CopyUserRights([] { return TObjectID::fromInt(10); }); }),
              QStringLiteral("Отменено пользователем"));
    dialogs.answers = {mrYes};
    // ALLA's only own row is row 5 on 104. BORIS gets a row of his own there, not a membership,
    // hence the empty group name below.
    form->CopyUserRights([] { return TObjectID::fromInt(10); });
    session->Commit();
    EXPECT_EQ(Enabled(11, 104), QStringLiteral("1")) << "ALLA's row copied to BORIS";
    EXPECT_TRUE(Line(form.get(), 104).View);
    EXPECT_EQ(Line(form.get(), 104).GroupName, QString());

    // Removes the rows of 100 itself and of the nodes below it, here rows 1, 2 and 3, whichever
    // group they belong to. Node 104 lies beside 100 and keeps its two rows, ALLA's and the copy
    // made for BORIS.
    form->DeleteNestedRights(LineOf(form.get(), 100));
    session->Commit();
    for (int node : {100, 103, 105})
        EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = %1").arg(node)), 0) << node;
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 104")), 2) << "outside the subtree";
    // With no rows left on 105, 103 and 100, the nearest ancestor that has any is the root.
    EXPECT_EQ(Line(form.get(), 105).InheritedFrom, QStringLiteral("Задачи"));
}

TEST_F(RightsEditorTest, TheLowerPanelShowsAndWritesTheStoredRows)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    // Node 101 has no rows, so the panel lists those of 100: the single row of group A.
    form->ShowPanel(LineOf(form.get(), 101));
    EXPECT_EQ(form->lblInherited->text(), QStringLiteral("Права наследованы!"));
    ASSERT_EQ(form->PanelRows()->GetCount(), 1);
    EXPECT_EQ(form->PanelRows()->GetItem(0)->Enabled(), QStringLiteral("1"))
        << "as stored, though the administrator's own list reads it disabled";
    EXPECT_EQ(form->lvPanelUsers->topLevelItem(0)->checkState(1), Qt::Checked);

    // The arguments after the line and the row index are the enabled, administering and only-own
    // flags. Because the row shown is inherited, the edit must first copy it to 101 and change the
    // copy; writing to row 1 would change the rights of 100 and of the other nodes inheriting from
    // it.
    form->EditPanelUser(LineOf(form.get(), 101), 0, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"));
    EXPECT_EQ(Enabled(20, 101), QStringLiteral("1")) << "the node took its own copy, committed";
    EXPECT_EQ(Scalar(QStringLiteral("select fadmin from tree_rights where group_id = 20 and tree_id = 101")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select fadmin from tree_rights where id = 1")).toString(), QStringLiteral("0"))
        << "the parent's row stays";
    EXPECT_TRUE(Line(form.get(), 101).InheritedFrom.isEmpty());

    // 101 has its own rows by now, so BORIS is simply added beside A's copy. ShowPanel is called
    // again before the rows are counted.
    form->AddPanelUser(LineOf(form.get(), 101), TObjectID::fromInt(11));
    session->Commit();
    EXPECT_EQ(Enabled(11, 101), QStringLiteral("1"));
    form->ShowPanel(LineOf(form.get(), 101));
    ASSERT_EQ(form->PanelRows()->GetCount(), 2);
    form->RemovePanelUser(LineOf(form.get(), 101), 0);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 101")), 1);

    // Owners of ALLA's own row on 104.
    const int bank = LineOf(form.get(), 104);
    // Row 5 on 104 is ALLA's own and starts without additional rows, so the counts below begin at
    // zero.
    form->ShowPanel(bank);
    ASSERT_EQ(form->PanelRows()->GetCount(), 1);
    // Index 0 is the user row that the owner is attached to, here row 5. An owner added in the
    // panel may read and write at first, unlike one added through the node dialog's picker.
    form->AddPanelOwner(bank, 0, TObjectID::fromInt(22));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("parent_id = 5 and group_id = 22 and r = '1' and w = '1'")),
              1);
    EXPECT_EQ(form->lvPanelOwners->topLevelItemCount(), 0) << "no user line chosen yet";
    // The two indexes are the user row and the owner within it; the flags that follow are read and
    // write, so only w changes, from '1' to '0'.
    form->EditPanelOwner(bank, 0, 0, QStringLiteral("1"), QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = 5 and group_id = 22 and w = '0'")),
              1);
    form->ShowPanel(bank);
    form->RemovePanelOwner(bank, 0, 0);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = 5")), 0);
}

namespace {

// The node dialog on the same tree: its rights page, the copy of inherited
// rows, the apply to the children and the number that takes another node's rights.
class NodeDialogTest : public RightsEditorTest
{
protected:
    // The edited object and the parameters are kept in fixture members, so they do not disappear
    // when this function returns the dialog. Editing is started here, and tests receive a dialog
    // that has its rights loaded.
    std::unique_ptr<TFormTreeDlg> OpenDialog(int id)
    {
        node.reset(TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(id)));
        params.EditObject = node.get();
        params.EditMode = emEdit;
        params.Session = session;
        std::unique_ptr<TFormTreeDlg> dialog(static_cast<TFormTreeDlg *>(
            TFormBaseDB::CreateWithParams(TFormTreeDlg::Class(), &params, QStringLiteral("DEF"), session)));
        // The unique_ptr owns the dialog. If Qt also deleted it on closing, it would be destroyed
        // twice.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->OpenEditing();
        return dialog;
    }

    // Counts the stored rights rows of a node. The default condition is true for any row, which
    // keeps the "and" in the query valid when the caller adds nothing.
    int RowsOf(int tree, const QString &more = QStringLiteral("0=0"))
    {
        return Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = %1 and %2").arg(tree).arg(more));
    }

    TFWPtr<TpdTree> node;
    TParamsEdit params;
};

} // namespace

TEST_F(NodeDialogTest, InheritedRowsAreCopiedOnTheFirstChangeWhenAskedTo)
{
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(102);
    EXPECT_TRUE(dialog->Inherited());
    EXPECT_EQ(dialog->lblInherited->text(), QStringLiteral("Права наследованы от родительского узла:  Касса"))
        << "the nearest ancestor with rows, two levels up";
    ASSERT_EQ(dialog->Rights()->GetCount(), 1);

    dialogs.answers = {mrYes};
    // The dialog holds the row inherited from 100 under index 0. The first edit asks whether to
    // copy the ancestor's rows; after Yes the change goes to the copy, and Inherited() turns
    // false.
    dialog->EditRow(0, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"));
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().contains(QStringLiteral("Скопировать права родительского узла?")));
    EXPECT_FALSE(dialog->Inherited());
    EXPECT_TRUE(dialog->lblInherited->text().isEmpty());
    // The dialog writes within the session's transaction, so the test commits before it counts
    // rows.
    session->Commit();
    EXPECT_EQ(RowsOf(102, QStringLiteral("group_id = 20 and fadmin = '1' and enabled = '1'")), 1)
        << "the copy takes the change";
    EXPECT_EQ(RowsOf(100, QStringLiteral("fadmin = '0'")), 1) << "the parent's row stays as it was";
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("group_id = 11 and parent_id in (select id from tree_rights where tree_id = 102)")),
              1)
        << "with its additional rights";

    // Uses 101 because 102 has its own rows by now and would not ask again.
    std::unique_ptr<TFormTreeDlg> other = OpenDialog(101);
    dialogs.answers = {mrNo};
    other->EditRow(0, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_FALSE(other->Inherited());
    EXPECT_EQ(RowsOf(101), 0) << "No copies nothing";
}

TEST_F(NodeDialogTest, OwnersNeedAUserLineFirst)
{
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(104);
    ASSERT_EQ(dialog->Rights()->GetCount(), 1);
    // 104 has only ALLA's row, so removing index 0 empties the list. An owner is always attached
    // to a user row, and with none left AddOwners raises the message instead of adding anything.
    dialog->RemoveUsers({0});
    EXPECT_EQ(dialog->Rights()->GetCount(), 0);
    EXPECT_EQ(RaisedMessage([&] { dialog->AddOwners(-1); }), QStringLiteral("Добавьте вначале пользователей"));
}

TEST_F(NodeDialogTest, ApplyingToTheChildrenLeavesThemInheriting)
{
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(100);
    ASSERT_FALSE(dialog->Inherited());
    // Sets only_own on row 1 and leaves the other flags as stored, which is enough to mark the
    // rights as changed.
    dialog->EditRow(0, QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"));
    EXPECT_TRUE(dialog->RightsChanged());

    dialogs.answers = {mrCancel};
    // After Cancel the change is still pending, so the second ApplyChanges asks the same question
    // again and can be answered differently.
    EXPECT_FALSE(dialog->ApplyChanges()) << "Cancel keeps the dialog";
    EXPECT_TRUE(dialog->RightsChanged());

    dialogs.answers = {mrYes};
    EXPECT_TRUE(dialog->ApplyChanges());
    session->Commit();
    EXPECT_TRUE(
        dialogs.questions.last().endsWith(QStringLiteral("Применить назначенные права ко всем дочерним узлам?")));
    // Of these nodes 103 and 105 had rows of their own, 2 and 3, which must be deleted; 101 and
    // 102 had none. Nothing is copied down: without rows all four inherit the changed row of 100.
    for (int child : {101, 102, 103, 105})
        EXPECT_EQ(RowsOf(child), 0) << child;
    EXPECT_EQ(RowsOf(100, QStringLiteral("only_own = '1'")), 1);
}

TEST_F(NodeDialogTest, ANumberOfAnotherNodeTakesItsRights)
{
    // SetUp stores 0 as the number of the nodes it inserts, so 104 needs a distinct one to be
    // found by.
    Direct(QStringLiteral("update tree set num = 8004 where tree_id = 104"));
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(102);
    // 0 is what the other nodes of this tree carry, so it must not be taken for the number of one
    // of them.
    dialog->NumberEntered(QStringLiteral("0"));
    EXPECT_TRUE(dialog->Inherited()) << "0 changes nothing";
    dialog->NumberEntered(QStringLiteral("8004"));
    EXPECT_EQ(dialog->lblInherited->text(), QStringLiteral("Права наследованы от родительского узла:  Банк"));
    ASSERT_EQ(dialog->Rights()->GetCount(), 1);
    // The list held A's row inherited from 100; now it holds ALLA's row from 104 in its place.
    // After the commit, 102 has that row as its own, found by the count below.
    EXPECT_EQ(dialog->Rights()->GetItem(0)->GroupId(), TObjectID::fromInt(10));
    session->Commit();
    EXPECT_EQ(RowsOf(102, QStringLiteral("group_id = 10")), 1);
}

TEST_F(NodeDialogTest, ThePickerSetsTheUsersAndOwnersOfTheNode)
{
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(104);
    // Builds the function that operates the picker while it is open: it moves one name to the
    // chosen side, moves another back and accepts. The names and the helper are captured by value
    // because the function runs after pick has returned.
    const auto pick = [](const QString &add, const QString &remove) {
        // Selects the items with exactly this name and deselects the others, so nothing selected
        // earlier is moved too. An empty name matches no named item, which makes the removal step
        // do nothing.
        const auto select = [](QTreeWidget *view, const QString &name) {
            for (int i = 0; i < view->topLevelItemCount(); ++i)
                view->topLevelItem(i)->setSelected(view->topLevelItem(i)->text(0) == name);
        };
        return [=](TFormUserGroupSelect *picker) {
            select(picker->lvAvailable, add);
            picker->AddSelected();
            select(picker->lvChosen, remove);
            picker->RemoveSelected();
            picker->accept();
        };
    };
    // The picker opens with ALLA as chosen. Adding BORIS and removing ALLA in one pass leaves a
    // single row, BORIS's.
    RunModal<TFormUserGroupSelect>(pick(QStringLiteral("BORIS"), QStringLiteral("ALLA")), [&] {
        dialog->AddUsers();
        return 0;
    });
    ASSERT_EQ(dialog->Rights()->GetCount(), 1);
    EXPECT_EQ(dialog->Rights()->GetItem(0)->GroupId(), TObjectID::fromInt(11));
    RunModal<TFormUserGroupSelect>(pick(QStringLiteral("C"), QString()), [&] {
        dialog->AddOwners(0);
        return 0;
    });
    session->Commit();
    // A user added by the picker starts with viewing enabled and neither administering nor
    // restricted to own documents.
    EXPECT_EQ(RowsOf(104, QStringLiteral("group_id = 11 and enabled = '1' and fadmin = '0' and only_own = '0'")), 1);
    EXPECT_EQ(RowsOf(104, QStringLiteral("group_id = 10")), 0);
    // The additional row points to BORIS's new row by its identifier. Owners from the picker get
    // reading only, r '1' and w '0'.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("group_id = 22 and r = '1' and w = '0' and parent_id = %1")
                       .arg(dialog->Rights()->GetItem(0)->GetID().toInt())),
              1);
    EXPECT_TRUE(dialog->RightsChanged());
}

TEST_F(NodeDialogTest, TheColumnSettingsFileIsChosenInTheSharedFolder)
{
    std::unique_ptr<TFormTreeDlg> dialog = OpenDialog(104);
    QString filter;
    // The hook answers in place of the file dialog and keeps the filter it was called with, so the
    // test can check which files are offered.
    SetFileNameHook([&](TFileDialogKind, const QString &f, const QString &) {
        filter = f;
        return QStringLiteral("/srv/reports/bank.column");
    });
    dialog->ChooseColumnSettings();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.column")));
    EXPECT_EQ(dialog->Node()->FormSettings(), QStringLiteral("/srv/reports/bank.column"));
    // An empty name is what a cancelled file dialog returns.
    SetFileNameHook([](TFileDialogKind, const QString &, const QString &) { return QString(); });
    dialog->ChooseColumnSettings();
    EXPECT_EQ(dialog->Node()->FormSettings(), QString()) << "a cancelled choice stores an empty name";
    // The hook is global and would otherwise answer the file dialogs of later tests.
    SetFileNameHook(nullptr);
}

// The constraint can be added because BORIS has no row in tree_rights at this point, only one in
// tree_rights_add. It then refuses exactly the second step of SetView.
TEST_F(RightsEditorTest, AChangeThatFailsAfterItsFirstWriteLeavesTheRightsAsTheyWere)
{
    // BORIS's row on 102 is refused; the copy of A's rows to 102, written
    // first, must not outlive the failure.
    Direct(QStringLiteral("alter table tree_rights add constraint tst_no_boris check (group_id <> 11)"));
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    EXPECT_THROW(form->SetView(LineOf(form.get(), 102), true), Exception);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 102")), 0);

    // The next change commits; nothing of the failed one goes with it.
    std::unique_ptr<TFormKorvelTreeRights> other(OpenEditor(10));
    // ALLA is not affected by the constraint. Had the copies for 102 stayed in the open
    // transaction, this commit would have stored them, and the last count would show it.
    other->SetView(LineOf(other.get(), 103), true);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("group_id = 10 and tree_id = 103")), 1);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 102")), 0);
}

TEST_F(RightsEditorTest, AChangeRefusedAfterItCopiedTheAncestorsRowsLeavesNoneOfThem)
{
    // One identifier per row, each from the service connection: the refusal
    // of the third one (BORIS's own row, after A's row and its reader were
    // copied to 102) is no failure of the work connection, which keeps the
    // copies until the change rolls them back.
    const int mode = UseSeparateID;
    // Restores the global mode on each way out of the test, including an exception.
    const auto restore = qScopeGuard([mode] { UseSeparateID = mode; });
    UseSeparateID = IDModePerTable;
    ResetIDBlock();
    Direct(QStringLiteral("create exception e_third_id 'third identifier refused'"));
    // Counts the writes to sequences in a context variable, which Firebird keeps per connection.
    // The first write finds no value, takes 0 and stores 1, the second stores 2, and the third
    // reaches 3 and raises the exception.
    Direct(QStringLiteral("create trigger sequences_third_id for sequences before insert or update as "
                          "declare n integer; begin "
                          "n = cast(coalesce(rdb$get_context('USER_SESSION', 'ids'), '0') as integer) + 1; "
                          "rdb$set_context('USER_SESSION', 'ids', n); "
                          "if (n = 3) then exception e_third_id; end"));
    // Whole-table counts also catch copies that ended up on a node other than 102.
    const int before = Rows(QStringLiteral("tree_rights"));
    const int addBefore = Rows(QStringLiteral("tree_rights_add"));
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    EXPECT_THROW(form->SetView(LineOf(form.get(), 102), true), Exception);
    // Commits whatever SetView left pending. Without this, copies that had not been rolled back
    // could stay unnoticed.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 102")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights")), before);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add")), addBefore);
}
