// The rights editor (6119) on Firebird and the offscreen platform: the
// columns of each node for one user, granting and taking the view right, the
// rows a node takes from its ancestor with their stored flags, the copy of a
// user's rights and the removal of a subtree's rights.
#include "users_forms_fixture.h"

#include "shell_tree_rights_form.h"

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
    // The rows go in by plain SQL before the log-in at the end, because the log-in step loads the
    // rights and the tree from them.
    void SetUp() override
    {
        UsersFormsTest::SetUp();
        for (const auto &[id, name, type] :
             {std::tuple{10, "ALLA", "0"}, std::tuple{11, "BORIS", "0"}, std::tuple{20, "A", "1"},
              std::tuple{21, "B", "1"}, std::tuple{22, "C", "1"}})
            Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status) values (%1, '%2', '%3', 0)")
                       .arg(id)
                       .arg(QLatin1String(name), QLatin1String(type)));
        // Each pair is group, then member: 10 is in 20 and 20 is in 21, so ALLA reaches B through
        // A.
        for (const auto &[id, group, member] : {std::tuple{10, 20, 10}, std::tuple{11, 21, 20}})
            Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (%1, %2, %3)")
                       .arg(id)
                       .arg(group)
                       .arg(member));
        // Node names are Cyrillic and need fromUtf8; the user and group names above are plain
        // Latin and get by with Latin-1.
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
        // Enabled is '1' and fadmin '0' in each of these rows, so they differ just in group, node
        // and the only-own flag.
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
        // An additional right hangs on a row of tree_rights through parent_id: here BORIS may
        // read, but not write, under row 1.
        Direct(
            QStringLiteral("insert into tree_rights_add (id, parent_id, group_id, r, w) values (1, 1, 11, '1', '0')"));
        LogInWithTree(QStringLiteral("ADMINISTRATOR"));
    }

    // Can be called again within a test to change the user: the rights and the tree are then
    // loaded anew for the new session user.
    void LogInWithTree(const QString &name)
    {
        LogIn(name);
        LoadTreeRights(session);
        LoadTaskTree(session);
        TaskTreeRoot()->LoadSubtree();
    }

    // The caller owns the returned form, and the tests put it into a unique_ptr. SetUser chooses
    // whose rights are edited, which need not be the user who is logged in.
    TFormKorvelTreeRights *OpenEditor(qint64 user)
    {
        auto *form = static_cast<TFormKorvelTreeRights *>(
            TFormKorvelTreeRights::Class().CreateKeyed(nullptr, QStringLiteral("test")));
        form->show();
        form->SetUser(TObjectID::fromInt(user));
        return form;
    }

    // Refers into the form's present list of lines, so the tests ask again after a change instead
    // of keeping the reference. The node must be in the list, as at() needs a valid index.
    const TRightsLine &Line(TFormKorvelTreeRights *form, int node)
    {
        return form->Columns().Lines().at(form->Columns().LineOf(TObjectID::fromInt(node)));
    }
    int LineOf(TFormKorvelTreeRights *form, int node) { return form->Columns().LineOf(TObjectID::fromInt(node)); }

    // Reads the table and not the form, so it shows the stored flag; without such a row the result
    // is an empty string.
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
        const char *group;
        const char *inherited;
        qint64 row;
    };
    // For 102 the search climbs over 101, which has no rows, to row 1 on 100. Node 103 has a row
    // of its own for C, so row 1 no longer reaches it and ALLA gets nothing there.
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
    EXPECT_EQ(Line(form.get(), 105).OnlyOwn, QStringLiteral("1"));
    EXPECT_EQ(Line(form.get(), 101).InheritedID, TObjectID::fromInt(100));
    // Column 1 carries the view check box and column 4 the name of the ancestor the right comes
    // from.
    QTreeWidgetItem *item = form->ItemOf(LineOf(form.get(), 101));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checkState(1), Qt::Checked);
    EXPECT_EQ(item->text(4), QStringLiteral("Касса"));

    // ALLA can view 105 through B but not its parent 103, so hiding 103 takes 105 away too, and a
    // hidden line has no tree item.
    form->cbOnlyVisible->setChecked(true);
    EXPECT_FALSE(Line(form.get(), 103).Shown);
    EXPECT_FALSE(Line(form.get(), 105).Shown) << "the subtree of an invisible node goes with it";
    EXPECT_EQ(form->ItemOf(LineOf(form.get(), 105)), nullptr);
    EXPECT_TRUE(Line(form.get(), 102).Shown);

    // isVisibleTo asks about the panel's own state relative to the form, so the answer does not
    // depend on the form being on screen.
    form->cbSimple->setChecked(true);
    EXPECT_TRUE(form->tvRights->isColumnHidden(3));
    EXPECT_FALSE(form->pnlLower->isVisibleTo(form.get()));
}

TEST_F(RightsEditorTest, GrantingAndTakingTheViewRightWritesAndCommits)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    // Node 103 already has C's row, so granting adds a row for ALLA herself beside it.
    form->SetView(LineOf(form.get(), 103), true);
    // A missing row gives a null value, which converts to 0 and stops the test at the assertion
    // below.
    const qint64 row =
        Scalar(QStringLiteral("select id from tree_rights where group_id = 10 and tree_id = 103")).toLongLong();
    ASSERT_NE(row, 0) << "committed";
    EXPECT_EQ(Enabled(10, 103), QStringLiteral("1"));
    // The new row comes with one additional right that lets EVERYONE (-1) read and write.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"),
                   QStringLiteral("parent_id = %1 and group_id = -1 and r = '1' and w = '1'").arg(row)),
              1);
    EXPECT_TRUE(Line(form.get(), 103).View);
    EXPECT_TRUE(Line(form.get(), 105).View) << "its own rows still give it through B";

    // Unchecking where the right comes from a group takes the group's row.
    form->SetView(LineOf(form.get(), 100), false);
    // ALLA's right on 100 came from row 1 of group A, so the row goes for the whole group,
    // together with the additional right attached to it.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("id = 1")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = 1")), 0);
    EXPECT_FALSE(Line(form.get(), 100).View) << "the root's rows are the administrators'";
    // Neither 102 nor 101 has rows, so both depended on the row removed from 100.
    EXPECT_FALSE(Line(form.get(), 102).View);
}

TEST_F(RightsEditorTest, ANodeTakesItsAncestorsStoredRowsBeforeAChange)
{
    // The administrator's list reads A's rows disabled; the copies keep the stored flag.
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    // BORIS is not in A, so the row that 102 inherits from 100 does not help him.
    EXPECT_FALSE(Line(form.get(), 102).View);
    // A node with rows of its own stops inheriting. If BORIS's row were added alone, group A would
    // lose 102, so the inherited rows are copied to the node first.
    form->SetView(LineOf(form.get(), 102), true);
    EXPECT_EQ(Enabled(20, 102), QStringLiteral("1")) << "A's row copied as stored";
    const qint64 copy =
        Scalar(QStringLiteral("select id from tree_rights where group_id = 20 and tree_id = 102")).toLongLong();
    // The copied additional right points at the new row's id and no longer at row 1.
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = %1 and group_id = 11").arg(copy)), 1)
        << "with its additional rights";
    EXPECT_EQ(Enabled(11, 102), QStringLiteral("1"));
    EXPECT_TRUE(Line(form.get(), 102).View);
    EXPECT_TRUE(Line(form.get(), 102).InheritedFrom.isEmpty());
}

TEST_F(RightsEditorTest, TheLoggedInUsersOwnChangeWorksAtOnce)
{
    LogInWithTree(QStringLiteral("ALLA"));
    TpdTree *node = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(103));
    // The one row on 103 belongs to C, and ALLA is not in that group.
    EXPECT_FALSE(UserTreeRights()->IsNodeEnabled(node));
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(10));
    form->SetView(LineOf(form.get(), 103), true);
    // The same node object answers differently without another log-in or reload of the tree.
    EXPECT_TRUE(UserTreeRights()->IsNodeEnabled(node));
}

TEST_F(RightsEditorTest, CopyingAUsersRightsAndRemovingASubtreesRights)
{
    std::unique_ptr<TFormKorvelTreeRights> form(OpenEditor(11));
    // The answers are given to the confirmation in place of a person; a refusal arrives as an
    // exception with the text checked here.
    dialogs.answers = {mrNo};
    EXPECT_EQ(RaisedMessage([&] { form->CopyUserRights([] { return TObjectID::fromInt(10); }); }),
              QStringLiteral("Отменено пользователем"));
    dialogs.answers = {mrYes};
    form->CopyUserRights([] { return TObjectID::fromInt(10); });
    session->Commit();
    // Row 5 on 104 is the one row stored for ALLA herself; what she gets through A and B belongs
    // to those groups.
    EXPECT_EQ(Enabled(11, 104), QStringLiteral("1")) << "ALLA's row copied to BORIS";
    EXPECT_TRUE(Line(form.get(), 104).View);
    EXPECT_EQ(Line(form.get(), 104).GroupName, QString());

    // Clears rows 1, 2 and 3 on 100, 103 and 105. Node 104 is a sibling of 100 and keeps ALLA's
    // row and BORIS's copy.
    form->DeleteNestedRights(LineOf(form.get(), 100));
    session->Commit();
    for (int node : {100, 103, 105})
        EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = %1").arg(node)), 0) << node;
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 104")), 2) << "outside the subtree";
    // With no rows left on 105, 103 or 100, the search climbs up to the root, whose name is shown.
    EXPECT_EQ(Line(form.get(), 105).InheritedFrom, QStringLiteral("Задачи"));
}
