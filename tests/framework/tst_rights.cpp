// Task-tree lookups and the rights checks over a tree and rights held in memory.
#include "fw_rights.h"

#include <QMap>
#include <QSet>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Supplies a task tree, rights and user data from memory and checks node lookups, rights checks,
// owner filters and group lists against them. FakeServices hands out the root, the rights and the
// current user; the fixture installs it through SetTreeRightsServices, so the functions under test
// reach everything through that one global setting. Tests steer the outcome by changing the public
// fields of the fakes between calls. Nodes are known to the rights by their address, so a grant
// holds for one node object and not for its number.
class FakeNode : public TTreeRightsNode
{
public:
    FakeNode(int num, QString filterName = QString(), QString filterSQL = QString())
        : num(num), filterName(std::move(filterName)), filterSQL(std::move(filterSQL))
    {
    }
    int Num() const override { return num; }
    QString FilterName() const override { return filterName; }
    QString FilterSQL() const override { return filterSQL; }
    // A new list of plain pointers on each call; the nodes stay owned by this one.
    QList<TTreeRightsNode *> Children() const override
    {
        QList<TTreeRightsNode *> list;
        for (const auto &child : children)
            list << child.get();
        return list;
    }
    // The returned pointer stays valid while more children are added, because the vector moves the
    // owning pointers and not the nodes. It ends when the child is removed.
    FakeNode *Add(int childNum, const QString &childFilter = QString())
    {
        children.push_back(std::make_unique<FakeNode>(childNum, childFilter));
        return children.back().get();
    }

    int num;
    QString filterName;
    QString filterSQL;
    std::vector<std::unique_ptr<FakeNode>> children;
};

// Rights by node: enabled nodes, additional-right names, owner names.
class FakeRights : public ITreeRights
{
public:
    bool IsNodeEnabled(const TTreeRightsNode *node) const override { return enabled.contains(node); }
    // Without a node the answer is yes. Otherwise the node must be enabled and must list the name,
    // compared with case.
    bool HasAddRight(const TTreeRightsNode *node, const QString &name) const override
    {
        return !node || (enabled.contains(node) && addRights.value(node).contains(name));
    }
    QString GetOwnerNames(const TTreeRightsNode *node) const override { return owners.value(node); }

    QSet<const TTreeRightsNode *> enabled;
    QMap<const TTreeRightsNode *, QStringList> addRights;
    QMap<const TTreeRightsNode *, QString> owners;
};

class FakeServices : public ITreeRightsServices
{
public:
    TTreeRightsNode *TreeRoot() override { return root; }
    ITreeRights *TreeRights() override { return &rights; }
    QString CurrentUserName() override { return user; }
    QStringList CurrentUserAllGroups() override { return groups; }
    // Climbs from the group to its parent until a group has none, so the result starts with the
    // group itself. A group missing from the map gives just its own name; a cycle in the map would
    // never end.
    QStringList CollectGroupNames(const QString &group) override
    {
        QStringList names{group};
        for (QString above = parents.value(group); !above.isEmpty(); above = parents.value(above))
            names << above;
        return names;
    }

    TTreeRightsNode *root = nullptr;
    FakeRights rights;
    QString user = QStringLiteral("anna");
    QStringList groups{QStringLiteral("CASHIERS")};
    QMap<QString, QString> parents;
};

class Rights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.root = &root;
        SetTreeRightsServices(&services);
    }
    // The services are a member of the fixture, so the global pointer is cleared before they are
    // destroyed.
    void TearDown() override { SetTreeRightsServices(nullptr); }

    FakeNode root{0};
    FakeServices services;
};

} // namespace

TEST_F(Rights, FindTreeNodeSearchesDepthFirstByNumberAndSettingsName)
{
    FakeNode *books = root.Add(10);
    FakeNode *orgsA = books->Add(20, QStringLiteral("ORG_A"));
    FakeNode *orgsB = root.Add(30)->Add(20, QStringLiteral("ORG_B"));
    FakeNode *last = root.Add(40)->Add(20, QStringLiteral("ORG_C"));

    // Three nodes have number 20. Without a settings name the first one met in depth-first order
    // wins.
    EXPECT_EQ(FindTreeNodeByNum(20), orgsA);
    EXPECT_EQ(FindTreeNodeByNum(20, QStringLiteral("ORG_B")), orgsB);
    EXPECT_EQ(FindTreeNodeByNum(10), books);
    // No node has both: the outcome of the last subtree searched.
    EXPECT_EQ(FindTreeNodeByNum(20, QStringLiteral("NONE")), last);
    // Frees the node that last points to. Its replacement has no 20 below it, so the last subtree
    // now yields null, although two nodes numbered 20 remain in earlier ones.
    root.children.pop_back();
    root.Add(50);
    EXPECT_EQ(FindTreeNodeByNum(20, QStringLiteral("NONE")), nullptr);
    EXPECT_EQ(FindTreeNodeByNum(99), nullptr);
    EXPECT_EQ(FindTreeNode(nullptr, 20), nullptr);
    EXPECT_EQ(GetTreeRoot(), &root);
}

TEST_F(Rights, OpenAndAddRightsComeFromTheRightsUnlessTheUserIsAnAdministrator)
{
    FakeNode *cash = root.Add(10);
    FakeNode *bank = root.Add(20);
    services.rights.enabled << cash;
    services.rights.addRights[cash] = {QStringLiteral("anna"), QStringLiteral("boris")};

    EXPECT_TRUE(CanOpenTreeNode(cash));
    EXPECT_FALSE(CanOpenTreeNode(bank));
    EXPECT_TRUE(HasTreeNodeAddRight(cash));
    EXPECT_FALSE(HasTreeNodeAddRight(bank));
    // An empty name and the current user's own name in any case are answered with yes, even on
    // this node, which grants nothing. Other names are looked up with case, as boris and BORIS
    // show below.
    EXPECT_TRUE(UserHasTreeNodeAddRight(bank, QString()));
    EXPECT_TRUE(UserHasTreeNodeAddRight(bank, QStringLiteral("ANNA")));
    EXPECT_TRUE(UserHasTreeNodeAddRight(cash, QStringLiteral("boris")));
    EXPECT_FALSE(UserHasTreeNodeAddRight(cash, QStringLiteral("BORIS")));
    EXPECT_FALSE(UserHasTreeNodeAddRight(bank, QStringLiteral("boris")));

    // Takes effect on the very next check, so the groups are asked for anew each time.
    services.groups << QStringLiteral("ADMINISTRATORS");
    EXPECT_TRUE(CanOpenTreeNode(bank));
    EXPECT_TRUE(HasTreeNodeAddRight(bank));
    // A named user's right is that user's, administrator or not.
    EXPECT_FALSE(UserHasTreeNodeAddRight(bank, QStringLiteral("boris")));

    SetTreeRightsServices(nullptr);
    // Without services the answer is no, even for the node that was open before.
    EXPECT_FALSE(CanOpenTreeNode(cash));
}

TEST_F(Rights, OwnerFilterQuotesNamesAndFollowsTheOwnRecordsAndAllRecordsMarks)
{
    FakeNode node(10);
    // Owners come one per line. The user is added, duplicates and empty lines drop out, and the
    // names are sorted without regard to case, so petrov and Ivanov become anna, Ivanov, petrov. A
    // line with & leaves only the user's own records; one with % replaces the list by 0=0. The
    // node's own SQL is appended in either case.
    const struct
    {
        const char *user;
        const char *owners;
        const char *filterSQL;
        // Quotes inside a name are doubled, so O'Brien becomes 'O''Brien' and the name stays
        // within its literal.
        const char *expected;
    } cases[] = {
        {"anna", "", "", "owner in ('anna')"},
        {"anna", "petrov\nIvanov\n", "", "owner in ('anna','Ivanov','petrov')"},
        {"anna", "Ivanov\r\nanna\r\nIvanov", "", "owner in ('anna','Ivanov')"},
        // Owner columns compare with case: both spellings stay.
        {"anna", "ANNA", "", "owner in ('ANNA','anna')"},
        {"O'Brien", "Mary Ann", "", "owner in ('Mary Ann','O''Brien')"},
        {"O'Brien", "&", "", "owner in ('O''Brien')"},
        {"anna", "petrov\n&", " and kind = 1", "owner in ('anna') and kind = 1"},
        {"anna", "petrov\n%", "", "0=0"},
        {"anna", "%", " and kind = 1", "0=0 and kind = 1"},
        // A "%" in the user's own name opens nothing.
        {"100%", "", "", "owner in ('100%')"},
        {"100%", "&", "", "owner in ('100%')"},
        {"x') or 1=1 --", "", "", "owner in ('x'') or 1=1 --')"},
    };
    for (const auto &c : cases) {
        services.user = QString::fromUtf8(c.user);
        services.rights.owners[&node] = QString::fromUtf8(c.owners);
        node.filterSQL = QString::fromUtf8(c.filterSQL);
        EXPECT_EQ(GetOwnerFilter(&node), QString::fromUtf8(c.expected)) << c.user << " / " << c.owners;
    }
}

TEST_F(Rights, RightsAddInListNamesTheGroupAndAllAbove)
{
    services.parents[QStringLiteral("CASHIERS")] = QStringLiteral("ACCOUNTS");
    services.parents[QStringLiteral("ACCOUNTS")] = QStringLiteral("O'OFFICE");
    // The names keep the order of the climb and are not sorted as in the owner filter. The leading
    // space lets the text follow a column name directly.
    EXPECT_EQ(GetRightsAddInList(QStringLiteral("CASHIERS")), QStringLiteral(" in ('CASHIERS','ACCOUNTS','O''OFFICE')"));
    EXPECT_EQ(GetRightsAddInList(QStringLiteral("ACCOUNTS")), QStringLiteral(" in ('ACCOUNTS','O''OFFICE')"));
    // An empty group gives no clause at all, not an empty pair of brackets.
    EXPECT_EQ(GetRightsAddInList(QString()), QString());
}

TEST_F(Rights, ChecksWaitWhileTheRightsAreReloaded)
{
    FakeNode *cash = root.Add(10);
    services.rights.enabled << cash;
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<bool> answer{false};
    // Taken before the thread starts, so the check cannot slip through early.
    TreeRightsLock().lock();
    std::unique_ptr<QThread> reader(QThread::create([&] {
        started = true;
        answer = CanOpenTreeNode(cash);
        done = true;
    }));
    reader->start();
    // However far the reader got, it cannot pass the lock held here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    EXPECT_FALSE(done);
    // The "reload" withdraws the right before letting the check go on.
    services.rights.enabled.clear();
    // The right was withdrawn while the lock was held. A check that had read the rights before
    // waiting would answer true.
    TreeRightsLock().unlock();
    // The thread has ended once this succeeds, so its results are final.
    ASSERT_TRUE(reader->wait(5000));
    // The answer starts out false, so this flag is what shows that the check really ran.
    EXPECT_TRUE(done);
    EXPECT_FALSE(answer);
}
