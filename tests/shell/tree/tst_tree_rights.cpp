// Rights on task-tree nodes on Firebird: the user's rows through the union
// statement, the nearest node with rows, administrators of nodes, additional
// rights and the owner names the framework turns into owner conditions.
#include "schema_fixture.h"

#include "shell_module.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "shell_users.h"

namespace {

// Users ANNA (in groups A and B), BORIS (in C), VERA (in D, which is in C
// and holds C in turn: a cycle), and the tree
//   root -1 ── 100 ─┬─ 101 ── 102
//                   └─ 103
//              104, 105, 106
// with the rights rows
//   1: A on 100 enabled, additional rights: read BORIS, read+write C
//   2: C on 103 enabled               (another group's row only)
//   3: A on 102 enabled, read EVERYONE; 4: B on 102 disabled
//   5: ANNA on 104 enabled, not admin; 6: A on 104 disabled, admin
//   7: A on 105 enabled, admin, only own, read BORIS
class TreeRightsTest : public SchemaTest
{
protected:
    void RegisterModules() override
    {
        RegisterShellModule();
        // The rights below stand alone unless a test keeps the rights a new
        // database gives (the administrators' on the root decide every node
        // without rows of its own).
        QString script = KeepNewDatabaseRights()
                             ? QString()
                             : QStringLiteral("DELETE FROM tree_rights_add;\nDELETE FROM tree_rights;\n");
        // The two-string arg call fills %2 and %3 in one pass after the id. Names go into the
        // literal unescaped, so a name with a quote would break the script. Type '0' marks a user
        // and '1' a group.
        const auto user = [&](int id, const char *name, const char *type) {
            script += QStringLiteral("INSERT INTO user_groups (group_id, name, ftype, status) VALUES (%1, '%2', '%3', 0);\n")
                          .arg(id)
                          .arg(QLatin1String(name), QLatin1String(type));
        };
        // memberId may be a user or a group, as both live in user_groups; that is how one group
        // comes to sit inside another.
        const auto member = [&](int id, int group, int memberId) {
            script += QStringLiteral("INSERT INTO user_group_members (id, group_id, member_id) VALUES (%1, %2, %3);\n")
                          .arg(id)
                          .arg(group)
                          .arg(memberId);
        };
        user(10, "ANNA", "0");
        user(11, "BORIS", "0");
        user(12, "VERA", "0");
        user(20, "A", "1");
        user(21, "B", "1");
        user(22, "C", "1");
        user(23, "D", "1");
        member(10, 20, 10);
        member(11, 21, 10);
        member(12, 22, 11);
        member(13, 23, 12);
        // D becomes a member of C here and the next row makes C a member of D. A climb from VERA
        // goes to D, then C, then D again, so it ends only if visited groups are remembered.
        member(14, 22, 23);
        member(15, 23, 22);
        // Parents are inserted before their children. The last argument counts up among siblings:
        // 100, 104, 105 and 106 under the root get 1 to 4, while 101 and 103 under 100 get 1 and
        // 2.
        script += TreeNodeInsertSQL(100, TreeRootID, QStringLiteral("Касса"), QString(), QString(), 0, 1)
                  + TreeNodeInsertSQL(101, 100, QStringLiteral("ПКО"), QString(), QString(), 8001, 1)
                  + TreeNodeInsertSQL(102, 101, QStringLiteral("ПКО за день"), QString(), QString(), 8002, 1)
                  + TreeNodeInsertSQL(103, 100, QStringLiteral("РКО"), QString(), QString(), 8003, 2)
                  + TreeNodeInsertSQL(104, TreeRootID, QStringLiteral("Банк"), QString(), QString(), 8004, 2)
                  + TreeNodeInsertSQL(105, TreeRootID, QStringLiteral("Склад"), QString(), QString(), 8005, 3)
                  + TreeNodeInsertSQL(106, TreeRootID, QStringLiteral("Отчёты"), QString(), QString(), 8006, 4);
        const auto right = [&](int id, int group, int node, char enabled, char admin, char onlyOwn) {
            script += QStringLiteral("INSERT INTO tree_rights (id, group_id, tree_id, enabled, fadmin, only_own) "
                                     "VALUES (%1, %2, %3, '%4', '%5', '%6');\n")
                          .arg(id)
                          .arg(group)
                          .arg(node)
                          .arg(QChar::fromLatin1(enabled))
                          .arg(QChar::fromLatin1(admin))
                          .arg(QChar::fromLatin1(onlyOwn));
        };
        // parent is the id of a tree_rights row, not of a node, so additional rights belong to one
        // group's row on a node.
        const auto add = [&](int id, int parent, int group, char r, char w) {
            script += QStringLiteral("INSERT INTO tree_rights_add (id, parent_id, group_id, r, w) "
                                     "VALUES (%1, %2, %3, '%4', '%5');\n")
                          .arg(id)
                          .arg(parent)
                          .arg(group)
                          .arg(QChar::fromLatin1(r))
                          .arg(QChar::fromLatin1(w));
        };
        right(1, 20, 100, '1', '0', '0');
        add(1, 1, 11, '1', '0');
        add(2, 1, 22, '1', '1');
        // ANNA is not in C, so this row grants her nothing. It still counts as a row on 103, which
        // is what separates that node from its parent.
        right(2, 22, 103, '1', '0', '0');
        right(3, 20, 102, '1', '0', '0');
        add(3, 3, EveryoneGroupID, '1', '0');
        right(4, 21, 102, '0', '0', '0');
        // Neither of the two rows on 104 is both enabled and admin. Together they would look like
        // an administrator's right, so they catch code that combines flags across rows.
        right(5, 10, 104, '1', '0', '0');
        right(6, 20, 104, '0', '1', '0');
        right(7, 20, 105, '1', '1', '1');
        add(4, 7, 11, '1', '0');
        RegisterSchemaScript(QStringLiteral("test.rights"), 950, script);
    }

    void SetUp() override
    {
        // The base fixture comes first because LogIn reads everything through the session.
        SchemaTest::SetUp();
        LogIn(QStringLiteral("ANNA"));
    }

    void TearDown() override
    {
        // The rights, the tree and the session user are global and would otherwise leak into the
        // next test. They are dropped before the base fixture is torn down.
        SetUserTreeRights(nullptr);
        SetAllTreeRightsAdd(nullptr);
        SetTaskTreeRoot(nullptr);
        ClearSessionState();
        // The script differs between the two fixtures, with or without the leading deletes, so
        // each test has to register its own.
        UnregisterSchemaScripts(QStringLiteral("test.rights"));
        SchemaTest::TearDown();
    }

    // What the start-up after log-in loads.
    void LogIn(const QString &name)
    {
        // The user and the group lists must be set before the rights are loaded: LoadTreeRights
        // gets only the session and has to take the current user from the global state.
        SetSessionUser(TPDObject::CreateByKeyValue<TpdUserGroup>(session, name));
        SetAllUserGroups(TpdUserGroupList::CreateEvery(session));
        SetAllUserGroupMembers(TpdUserGroupMemberList::CreateAll(session));
        LoadTreeRights(session);
        LoadTaskTree(session);
        // Loads all levels at once so that Node can find deep nodes such as 102. A new log-in
        // replaces the tree, so node pointers taken earlier must be looked up again.
        TaskTreeRoot()->LoadSubtree();
    }

    TpdTree *Node(int id) { return FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(id)); }

    virtual bool KeepNewDatabaseRights() const { return false; }
};

// Runs the same seed without the two deletes, so the seven rows above stand beside the rights a
// new database already has.
class NewDatabaseRightsTest : public TreeRightsTest
{
protected:
    bool KeepNewDatabaseRights() const override { return true; }
};

} // namespace

TEST_F(TreeRightsTest, OtherGroupsRowsComeDisabledFromTheUnionStatement)
{
    EXPECT_EQ(UserTreeRights()->GetCount(), 7) << "every row of the table";
    for (int i = 0; i < UserTreeRights()->GetCount(); ++i) {
        TpdTreeRights *row = UserTreeRights()->GetItem(i);
        if (row->GetID() == TObjectID::fromInt(2)) {
            EXPECT_EQ(row->Enabled(), QStringLiteral("0")) << "group C's row reads disabled for ANNA";
        }
        if (row->GetID() == TObjectID::fromInt(1)) {
            EXPECT_EQ(row->Enabled(), QStringLiteral("1"));
        }
    }
    // The second half selects the literal '0' in place of enabled, and its condition negates the
    // first, so a row appears in one half only. The text is compared exactly, down to the double
    // space after the table name and the space before the last bracket.
    EXPECT_EQ(TSQLpdTreeRights::UserRightsSQL({TObjectID::fromInt(10), TObjectID::fromInt(20)}, false),
              QStringLiteral("select id, fadmin, tree_id, group_id, enabled, only_own from tree_rights  where "
                             "group_id=10 or group_id=20 union select id, fadmin, tree_id, group_id, '0', only_own "
                             "from tree_rights  where not (group_id=10 or group_id=20 )"));
}

TEST_F(TreeRightsTest, NearestNodeWithRowsDecides)
{
    struct Case
    {
        int node;
        bool enabled;
        bool admin;
        const char *why;
    };
    // The search climbs to the first node that has rows at all, enabled or not. For 102 it stops
    // at once on rows 3 and 4, and one enabled row is enough. For 103 it stops on row 2, which
    // reads '0', so the enabled row on 100 is never asked.
    const Case cases[] = {
        {100, true, false, "group A's row"},
        {101, true, false, "no rows: the parent's answer"},
        {102, true, false, "A enabled, B disabled: enabled"},
        {103, false, false, "another group's row only cuts the parent off"},
        {104, true, false, "enabled and admin in different rows"},
        {105, true, true, "enabled and admin in one row"},
        {106, false, false, "no rows up to the root"},
        {-1, false, false, "the root has no rows"},
    };
    for (const Case &c : cases) {
        TpdTree *node = Node(c.node);
        ASSERT_NE(node, nullptr) << c.node;
        // Each case is checked twice, on the loaded list and through the free functions, which
        // must agree for an ordinary user.
        EXPECT_EQ(UserTreeRights()->IsNodeEnabled(node), c.enabled) << c.node << ": " << c.why;
        EXPECT_EQ(UserTreeRights()->IsNodeAdmin(node), c.admin) << c.node << ": " << c.why;
        EXPECT_EQ(CanOpenTreeNode(node->RightsNode()), c.enabled) << c.node;
        EXPECT_EQ(IsTreeNodeAdmin(node), c.admin) << c.node;
    }
    // Without a node there is no right to open, whereas HasAddRight answers true for a null node.
    EXPECT_FALSE(UserTreeRights()->IsNodeEnabled(nullptr));
}

TEST_F(TreeRightsTest, AdditionalRightsLetTheHolderChangeRecordsOfListedUsersAndGroupMembers)
{
    // Node 101 has no rows, so row 1 on node 100 answers. Its write right is given to C alone;
    // BORIS is listed directly with read only and passes here through his membership in C.
    TpdTree *cashDay = Node(101);
    EXPECT_TRUE(UserTreeRights()->HasAddRight(cashDay, QStringLiteral("BORIS"))) << "BORIS is in C";
    EXPECT_TRUE(UserTreeRights()->HasAddRight(cashDay, QStringLiteral("VERA"))) << "VERA is in D, which is in C";
    EXPECT_TRUE(UserTreeRights()->HasAddRight(cashDay, QStringLiteral("C")));
    EXPECT_FALSE(UserTreeRights()->HasAddRight(cashDay, QStringLiteral("ANNA")));
    EXPECT_FALSE(UserTreeRights()->HasAddRight(cashDay, QStringLiteral("NOBODY")));
    EXPECT_FALSE(UserTreeRights()->HasAddRight(Node(102), QStringLiteral("BORIS"))) << "read only there";
    EXPECT_TRUE(UserTreeRights()->HasAddRight(nullptr, QStringLiteral("BORIS")));

    EXPECT_FALSE(HasTreeNodeAddRight(cashDay->RightsNode())) << "ANNA herself is not listed";
    // ANNA's own name is accepted in any case even though HasAddRight refuses it: a user may
    // change her own records without being listed.
    EXPECT_TRUE(UserHasTreeNodeAddRight(cashDay->RightsNode(), QStringLiteral("anna")));
    EXPECT_TRUE(UserHasTreeNodeAddRight(cashDay->RightsNode(), QStringLiteral("VERA")));
}

TEST_F(TreeRightsTest, OwnerNamesBecomeTheOwnerCondition)
{
    // C is expanded into its users, reaching VERA through D, and the group names themselves are
    // left out. BORIS is listed both directly and through C but appears once.
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(100)), QStringLiteral("BORIS\nVERA"));
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(101)), QStringLiteral("BORIS\nVERA")) << "from the parent";
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(103)), QStringLiteral("BORIS\nVERA"))
        << "disabled rows do not cut the parent off here";
    // Row 3 gives read to EVERYONE, which is returned as the single mark % and becomes the always
    // true condition 0=0 below.
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(102)), QStringLiteral("%"));
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(105)), QStringLiteral("&")) << "only own wins over the reads";
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(Node(106)), QString());
    EXPECT_EQ(UserTreeRights()->GetOwnerNames(nullptr), QString());

    // The user's own name is added to the listed ones. The mark & and an empty list both end as
    // the user's own records alone, as 105 and 106 show.
    EXPECT_EQ(GetOwnerFilter(Node(101)->RightsNode()), QStringLiteral("owner in ('ANNA','BORIS','VERA')"));
    EXPECT_EQ(GetOwnerFilter(Node(102)->RightsNode()), QStringLiteral("0=0"));
    EXPECT_EQ(GetOwnerFilter(Node(105)->RightsNode()), QStringLiteral("owner in ('ANNA')"));
    EXPECT_EQ(GetOwnerFilter(Node(106)->RightsNode()), QStringLiteral("owner in ('ANNA')"));
}

TEST_F(TreeRightsTest, GroupNamesClimbEveryGroupAboveAndStopAtACycle)
{
    QStringList names;
    TpdTreeRightsAddList::CollectGroupNames(names, AllUserGroups()->FindByName(QStringLiteral("VERA")));
    EXPECT_EQ(names.first(), QStringLiteral("VERA"));
    EXPECT_TRUE(names.contains(QStringLiteral("C")));
    EXPECT_TRUE(names.contains(QStringLiteral("D")));
    EXPECT_EQ(GetRightsAddInList(QStringLiteral("ANNA")), QStringLiteral(" in ('ANNA','A','B')"));
    // A name that matches no user yields a list of just itself. Its quotes are doubled, so the
    // text stays one SQL literal and cannot end the list early.
    EXPECT_EQ(GetRightsAddInList(QStringLiteral("x' or 'y")), QStringLiteral(" in ('x'' or ''y')"));
}

TEST_F(TreeRightsTest, AdministratorsOpenEverythingAndRightsReloadOnLogIn)
{
    EXPECT_FALSE(CanOpenTreeNode(Node(106)->RightsNode()));
    LogIn(AdministratorUserName);
    // The rights of a new database were deleted in this fixture and 106 has no rows up to the
    // root, so the answer comes from being the administrator and not from a row.
    EXPECT_TRUE(CanOpenTreeNode(Node(106)->RightsNode()));
    EXPECT_TRUE(IsTreeNodeAdmin(Node(103)));
    // Opening a node and seeing its records are decided apart: the owner condition still follows
    // the rows, and none of them gives the administrator other users' records.
    EXPECT_EQ(GetOwnerFilter(Node(100)->RightsNode()), QStringLiteral("owner in ('ADMINISTRATOR')"))
        << "A's additional rights are not the administrator's";
}

TEST_F(TreeRightsTest, NodeRightsAreDeletedWithTheirAdditionalRights)
{
    TpdTree *cash = Node(100);
    // Removes rows 2, 3 and 4 on the nodes below 100, and with row 3 its additional right for
    // EVERYONE.
    cash->DeleteDescendantRights();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id in (102, 103)")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 100")), 1) << "its own rows stay";
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add"), QStringLiteral("parent_id = 3")), 0);

    // Row 1 goes with additional rights 1 and 2. Of the four seeded, 3 went in the step before, so
    // only 4, which hangs on row 7, is left.
    TpdTree::DeleteNodeRights(cash);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree_rights"), QStringLiteral("tree_id = 100")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tree_rights_add")), 1) << "only row 7's";
}

TEST_F(NewDatabaseRightsTest, AdministratorsOpenAndAdministerEveryNodeWithEveryonesRecords)
{
    // ANNA has rows of her groups on some nodes only; nodes without rows
    // of hers stay closed to her (the administrators' row is not hers).
    EXPECT_FALSE(CanOpenTreeNode(Node(106)->RightsNode()));
    EXPECT_TRUE(CanOpenTreeNode(Node(101)->RightsNode()));

    LogIn(AdministratorUserName);
    // The list includes 103, whose only row belongs to C, so another group's row does not shut the
    // administrator out.
    for (int id : {100, 101, 102, 103, 104, 105, 106}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(CanOpenTreeNode(Node(id)->RightsNode()));
        EXPECT_TRUE(IsTreeNodeAdmin(Node(id)));
    }
    // Node 106 has no rows of its own, so the kept rights on the root decide. Without them the
    // administrator would get only his own records.
    EXPECT_EQ(GetOwnerFilter(Node(106)->RightsNode()), QStringLiteral("0=0")) << "everyone's records";
    EXPECT_EQ(GetOwnerFilter(TaskTreeRoot()->RightsNode()), QStringLiteral("0=0"));
}
