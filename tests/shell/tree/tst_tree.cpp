// The task tree on Firebird: nodes, children, numbers, the subtree and the
// node rows other modules add to a new database.
#include "form_nodes.h"
#include "schema_fixture.h"

#include "shell_module.h"
#include "shell_schema.h"
#include "shell_tree.h"
#include "tree/shell_tree_rights.h"

#include "db/db_monitor.h"

namespace {

// A module of the test adds its nodes as a new database's rows, as the
// business modules do: a branch under the root and a numbered list form.
class TreeTest : public SchemaTest
{
protected:
    void RegisterModules() override
    {
        RegisterShellModule();
        // The shipped form nodes are taken out first, because the tests count rows and numbered
        // nodes and expect none besides the root, the administration folder and the nodes added
        // here.
        UnregisterShippedFormNodes();
        // Builds the branch the tests share: 100 under the root, with 101, 102 and 103 below it,
        // and 104 below 102. The optional arguments after the order are description, icon and
        // state, so 104 has icon 7 and state -60012.
        RegisterSchemaScript(QStringLiteral("test.tree"), 950,
                             TreeNodeInsertSQL(100, TreeRootID, QStringLiteral("Справочники"), QString(), QString(), 0, 2)
                                 + TreeNodeInsertSQL(101, 100, QStringLiteral("Банки"), QStringLiteral("sprstd_.bpl"),
                                                     QStringLiteral("TFormBanks"), 6021, 5)
                                 + TreeNodeInsertSQL(102, 100, QStringLiteral("Валюты"), QStringLiteral("sprstd_.bpl"),
                                                     QStringLiteral("TFormCurrency"), 6009, 1)
                                 + TreeNodeInsertSQL(103, 100, QStringLiteral("Арендаторы"), QString(), QString(), 0, 5)
                                 + TreeNodeInsertSQL(104, 102, QStringLiteral("Курсы валют"),
                                                     QStringLiteral("sprstd_.bpl"), QStringLiteral("TFormKurs"), 6024, 1,
                                                     QStringLiteral("it's the rates"), 7, -60012)
                                 + QStringLiteral("INSERT INTO icon (icon_id, description) VALUES (7, 'папка');\n"));
    }
    void TearDown() override
    {
        // The root is a global that would outlive the test, so it is dropped while the session it
        // was loaded with still exists. The script is unregistered so that later fixtures do not
        // get its rows.
        SetTaskTreeRoot(nullptr);
        UnregisterSchemaScripts(QStringLiteral("test.tree"));
        SchemaTest::TearDown();
    }

    static QStringList Names(TpdTreeList *list)
    {
        QStringList names;
        for (int i = 0; i < list->GetCount(); ++i)
            names << list->GetItem(i)->Name();
        return names;
    }
};

} // namespace

TEST_F(TreeTest, ChildrenComeByOrderThenNameAndKnowTheirParent)
{
    LoadTaskTree(session);
    ASSERT_NE(TaskTreeRoot(), nullptr);
    EXPECT_EQ(TaskTreeRoot()->GetID(), TObjectID::fromInt(TreeRootID));
    EXPECT_EQ(TaskTreeRoot()->Name(), QStringLiteral("Задачи"));
    EXPECT_TRUE(TaskTreeRoot()->ParentID().isNull());
    EXPECT_EQ(TaskTreeRoot()->GetParent(), nullptr);

    TpdTree *books = TaskTreeRoot()->Children()->GetItem(0);
    // Валюты has order 1 and comes first. Арендаторы and Банки share order 5, so the name decides
    // between them.
    EXPECT_EQ(Names(books->Children()),
              (QStringList{QStringLiteral("Валюты"), QStringLiteral("Арендаторы"), QStringLiteral("Банки")}));
    TpdTree *currencies = books->Children()->GetItem(0);
    EXPECT_EQ(currencies->ParentID(), books->GetID());
    EXPECT_EQ(currencies->GetParent(), books) << "the node holding it is its parent";
    // The list runs from the node itself up to the root, so it is never empty for a stored node.
    EXPECT_EQ(books->GetAncestorIds(), QStringLiteral("100, -1"));

    TpdTree *rates = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(104));
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->Description(), QStringLiteral("it's the rates"));
    EXPECT_EQ(rates->Form(), QStringLiteral("TFormKurs"));
    EXPECT_EQ(rates->GetAncestorIds(), QStringLiteral("104, 102, 100, -1"));
    EXPECT_EQ(FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(999)), nullptr);

    // The framework's lookups walk the same tree.
    EXPECT_EQ(TpdTree::FromRightsNode(FindTreeNodeByNum(6024)), rates);
}

TEST_F(TreeTest, SubtreeLoadsWithOneStatementAndKeepsListsLoadedBefore)
{
    // A root apart from the global one, owned by the test, so that the statement count starts from
    // a tree whose other lists are not loaded.
    auto root = MakeOwned(TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(TreeRootID)));
    TpdTree *books = FindTreeNodeById(root.get(), TObjectID::fromInt(100));
    ASSERT_NE(books, nullptr);
    // A list loaded before, with an edit not saved yet, stays as it is.
    TpdTreeList *loaded = books->Children();
    // The unsaved name serves as a mark: had the load replaced the list or its items, the name
    // would read Валюты again.
    loaded->GetItem(0)->SetName(QStringLiteral("Валюты мира"));

    // The statements a load of the subtree runs.
    const auto statementsOfLoad = [&root] {
        // Counts through the global SQL monitor routine and puts the earlier one back afterwards.
        // The monitor lambda refers to this local counter, so it must not stay installed when the
        // count is over.
        int statements = 0;
        const TSQLMonitorRoutine saved = SQLMonitorProc;
        SQLMonitorProc = [&](TFWObject *, const QString &, const QString &, const TSQLMonitorParams *, TFWObject *) {
            ++statements;
        };
        root->LoadSubtree();
        SQLMonitorProc = saved;
        return statements;
    };
    EXPECT_EQ(statementsOfLoad(), 1) << "one statement for the whole tree, not one for each node";

    EXPECT_EQ(books->Children(), loaded);
    EXPECT_EQ(Names(loaded),
              (QStringList{QStringLiteral("Валюты мира"), QStringLiteral("Арендаторы"), QStringLiteral("Банки")}));
    TpdTree *currencies = loaded->GetItem(0);
    // The kept list does not stop the load at its level: nodes below its items are still filled
    // in.
    ASSERT_TRUE(currencies->ChildrenLoaded());
    EXPECT_EQ(Names(currencies->Children()), QStringList{QStringLiteral("Курсы валют")});
    TpdTree *rates = currencies->Children()->GetItem(0);
    EXPECT_EQ(rates->GetParent(), currencies);
    EXPECT_EQ(rates->GetAncestorIds(), QStringLiteral("104, 102, 100, -1"));
    EXPECT_EQ(rates->Description(), QStringLiteral("it's the rates"));
    // A leaf gets an empty list rather than none, so asking it for children needs no further
    // query. That is why the second load runs 0 statements.
    for (TpdTree *leaf : {loaded->GetItem(1), loaded->GetItem(2), rates}) {
        EXPECT_TRUE(leaf->ChildrenLoaded()) << leaf->Name().toStdString();
        EXPECT_EQ(leaf->Children()->GetCount(), 0) << leaf->Name().toStdString();
    }
    EXPECT_EQ(statementsOfLoad(), 0) << "loaded again, every list is there";
}

TEST_F(TreeTest, NodeLoadsItsIconAndRecordStateOnDemand)
{
    auto *rates = TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(104));
    EXPECT_EQ(rates->IconID(), TObjectID::fromInt(7));
    ASSERT_NE(rates->Icon(), nullptr);
    EXPECT_EQ(rates->Icon()->Description(), QStringLiteral("папка"));
    ASSERT_NE(rates->Condition(), nullptr);
    EXPECT_EQ(rates->Condition()->Name(), QStringLiteral("Добавлен"));
    // Setting the identifier must drop the state object loaded above, or Condition() would go on
    // answering with the name of -60012.
    rates->SetConditionID(TObjectID::fromInt(-60011));
    EXPECT_EQ(rates->Condition()->Name(), QStringLiteral("Удален")) << "a new identifier drops the loaded state";
    rates->Free();
}

TEST_F(TreeTest, NodeLoadedAloneFindsItsParentAndAncestors)
{
    auto *rates = TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(104));
    // No task tree is loaded here, so the node has to find its ancestors through the stored parent
    // identifiers.
    EXPECT_EQ(rates->GetAncestorIds(), QStringLiteral("104, 102, 100, -1"));
    ASSERT_NE(rates->GetParent(), nullptr);
    EXPECT_EQ(rates->GetParent()->Name(), QStringLiteral("Валюты"));
    EXPECT_FALSE(rates->Modified()) << "loading the parent changes nothing";
    rates->Free();
}

TEST_F(TreeTest, NodesAreFoundByNumberAndRepeatedNumbersAreKept)
{
    TpdTree *banks = TpdTree::CreateByNum(session, 6021);
    EXPECT_EQ(banks->GetID(), TObjectID::fromInt(101));
    // The key value of a node is its number, not its identifier 101.
    EXPECT_EQ(banks->GetKeyValue().toInt(), 6021);
    banks->Free();
    // An unknown number gives an object with a null identifier, not a null pointer, so it has to
    // be tested by GetID() and still be freed.
    TpdTree *none = TpdTree::CreateByNum(session, 4242);
    EXPECT_TRUE(none->GetID().isNull());
    none->Free();

    // A copied node keeps its number; nothing refuses the repetition.
    auto *copy = TFWObject::Create<TpdTree>(session);
    copy->SetName(QStringLiteral("Банки (копия)"));
    copy->SetNum(6021);
    copy->SetParentID(TObjectID::fromInt(103));
    copy->Save();
    session->Commit();
    TpdTreeList *both = TpdTreeList::CreateByNum(session, 6021);
    EXPECT_EQ(both->GetCount(), 2);
    both->Free();
    auto *dm = static_cast<TSQLpdTree *>(session->GetDMObjectForClass(&TpdTree::Class()));
    // The second argument names a node to leave out. For 6021 the copy remains besides 101, so the
    // number exists; 6009 belongs to 102 alone, so it does not.
    EXPECT_TRUE(dm->NumExists(6021, TObjectID::fromInt(101)));
    EXPECT_FALSE(dm->NumExists(6009, TObjectID::fromInt(102)));
    copy->Free();

    TpdTreeList *numbered = TpdTreeList::CreateNumbered(session);
    // 6021 twice, 6009 and 6024 make four; folders with number 0 are left out.
    EXPECT_EQ(numbered->GetCount(), 4);
    numbered->Free();
}

TEST_F(TreeTest, ChildrenTakeOnlyNoneAndShortNamesHaveNoParentNumber)
{
    auto *books = TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(100));
    TpdTreeList *children = books->Children();
    EXPECT_EQ(children->GetCount(), 3);
    // The setter accepts null alone, which drops the loaded list. Another list is refused with an
    // exception and still belongs to the caller, who frees it.
    auto *other = TFWObject::Create<TpdTreeList>(session);
    try {
        books->SetChildren(other);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Can't assign value for Children property"));
    }
    other->Free();
    books->SetChildren(nullptr);
    EXPECT_FALSE(books->ChildrenLoaded());
    EXPECT_EQ(books->Children()->GetCount(), 3) << "loaded again on the next use";

    // The result is the first ten characters of the name: Справочники has eleven and loses its
    // last letter, while Банки with five gives an empty string.
    EXPECT_EQ(books->ParentNum(), QStringLiteral("Справочник"));
    books->SetName(QStringLiteral("Банки"));
    EXPECT_EQ(books->ParentNum(), QString());
    books->SetName(QStringLiteral("0123456789 Касса"));
    EXPECT_EQ(books->ParentNum(), QStringLiteral("0123456789"));
    QString caption;
    EXPECT_TRUE(books->GetPropertyCaption(QStringLiteral("DLL"), caption));
    EXPECT_EQ(caption, QStringLiteral("модуль"));
    books->Free();
}

TEST_F(TreeTest, DeletingANodeDeletesItsSubtree)
{
    // The whole tree is loaded, then 100 is deleted through a second object, so the rows go while
    // other objects for them are still in memory.
    LoadTaskTree(session);
    TaskTreeRoot()->LoadSubtree();
    TpdTree *currencies = FindTreeNodeById(TaskTreeRoot(), TObjectID::fromInt(102));
    ASSERT_TRUE(currencies->ChildrenLoaded());
    auto *books = TPDObject::CreateById<TpdTree>(session, TObjectID::fromInt(100));
    books->Delete();
    session->Commit();
    books->Free();
    EXPECT_EQ(Rows(QStringLiteral("tree")), 2) << "only the root and the administration folder stay";
}

TEST_F(TreeTest, SchemaTablesAgreeWithTheMappers)
{
    // No proposals means that table and mapper agree; the two rights tables are covered along with
    // the tree itself.
    for (const TPDClass *pdClass : {&TpdTree::Class(), &TpdTreeRights::Class(), &TpdTreeRightsAdd::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
}
