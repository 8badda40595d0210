// A document's record state changed by dropping its list row onto the task
// tree's node of that state, on Firebird and the offscreen platform.
#include "tree_edit_fixture.h"

#include "fw_ptr.h"
#include "list/form_base_cx_grid.h"
#include "list/list_services.h"
#include "tree/shell_tree_drag.h"

#include "../../forms/list_fakes.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>

namespace {

// Each test opens a list window holding one document, makes drag data from its current row and
// passes it to the tree's drag object at the position of a node. It then compares the stored state
// and the balloons shown.
class StateDropTest : public TreeEditTest
{
protected:
    void SetUp() override
    {
        TreeEditTest::SetUp();
        SetListServices(&services);
        // The drop target is found by position, so the tree must have a size, be shown and have
        // its nodes expanded.
        window->resize(800, 600);
        window->show();
        drag = window->findChild<TShellTreeDrag *>();
        ASSERT_NE(drag, nullptr);
        window->TreeView()->expandAll();
    }
    void TearDown() override
    {
        // The list windows go first because they are attached to list, then the list itself, then
        // the services. The base class destroys the main window last.
        qDeleteAll(window->MdiArea()->subWindowList());
        list.reset();
        SetListServices(nullptr);
        TreeEditTest::TearDown();
    }

    // A list window of node nodeId showing the document docId.
    TFormBaseCxGrid *ShowList(qint64 nodeId, qint64 docId)
    {
        // Adding the form to the MDI area puts it into a sub-window that owns it, so TearDown
        // deletes it by deleting the sub-windows.
        auto *form = new TFormBaseCxGrid(window->MdiArea());
        form->setObjectName(QStringLiteral("FormList%1").arg(docId));
        form->SetTreeNode(tree.FindById(TObjectID::fromInt(nodeId)));
        QMdiSubWindow *sub = window->MdiArea()->addSubWindow(form);
        sub->show();
        // The filter lets through a single document, which makes it the list's current object and
        // so the one that is dragged.
        list.reset(
            TPDList::CreateByFilter<TPDList>(session, QStringLiteral("ID = %1").arg(docId), &TpdStateDoc::Class()));
        form->ListController().AttachList(list.get());
        return form;
    }

    QPoint NodePos(qint64 id)
    {
        // An item under a collapsed parent has an empty rectangle, and its centre would not hit
        // the node.
        window->TreeView()->expandAll();
        QTreeWidgetItem *item = window->TreeView()->ItemOf(TObjectID::fromInt(id));
        return window->TreeView()->visualItemRect(item).center();
    }

    // The drop as the tree's event handler runs it: errors go to the handler.
    bool DropOn(const QMimeData *data, qint64 node)
    {
        // Stays false when Drop throws, so a failed drop and a refused one look the same to the
        // caller; the errors list tells them apart.
        bool done = false;
        Guarded([&] { done = drag->Drop(data, NodePos(node)); });
        return done;
    }

    // A document without a state has a null condition_id, which is returned as 0.
    qint64 State(qint64 doc)
    {
        return Scalar(QStringLiteral("select condition_id from statedoc where id = %1").arg(doc)).toLongLong();
    }

    FakeListServices services;
    TShellTreeDrag *drag = nullptr;
    TFWPtr<TPDList> list;
};

} // namespace

TEST_F(StateDropTest, RowDroppedOnTheStateNodeOfItsListTakesThatState)
{
    TFormBaseCxGrid *form = ShowList(101, 1);
    ASSERT_NE(form->ListController().CurrentObject(), nullptr);
    std::unique_ptr<QMimeData> data(NewListRowDragData(form));
    EXPECT_TRUE(drag->DragOver(data.get(), NodePos(101)));
    // A notice is recorded as title, text and kind joined by bars. Node 101 carries state 900,
    // whose name appears in the text.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Изменение состояния|Новое состояние: Оплачен|2")});
    // Nodes without a state take nothing, and the balloon goes, once.
    EXPECT_FALSE(drag->DragOver(data.get(), NodePos(102)));
    EXPECT_FALSE(drag->DragOver(data.get(), NodePos(104)));
    // Leaving 101 for 102 sends one empty notice, which takes the balloon away. Moving on to 104
    // adds no second one.
    EXPECT_EQ(notices,
              (QStringList{QStringLiteral("Изменение состояния|Новое состояние: Оплачен|2"), QStringLiteral("||0")}));
    EXPECT_FALSE(DropOn(data.get(), 102));
    EXPECT_EQ(State(1), 0);

    notices.clear();
    EXPECT_TRUE(DropOn(data.get(), 101));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(State(1), 900);
    EXPECT_EQ(notices.value(0), QStringLiteral("Состояние изменено|Новое состояние: Оплачен|1"));
}

TEST_F(StateDropTest, AListOfAnotherNodeIsNoSource)
{
    // The same document as in the first test, but listed under 104. Node 101 accepts rows only
    // from its own list, so both the hover and the drop are refused.
    TFormBaseCxGrid *form = ShowList(104, 1);
    std::unique_ptr<QMimeData> data(NewListRowDragData(form));
    EXPECT_FALSE(drag->DragOver(data.get(), NodePos(101)));
    EXPECT_FALSE(DropOn(data.get(), 101));
    EXPECT_EQ(State(1), 0);
}

TEST_F(StateDropTest, AnAutomaticStateIsNotChangedByHand)
{
    TFormBaseCxGrid *form = ShowList(101, 2);
    std::unique_ptr<QMimeData> data(NewListRowDragData(form));
    EXPECT_FALSE(DropOn(data.get(), 101));
    EXPECT_EQ(State(2), 901);
    // Document 2 is in state 901, which the fixture inserts as automatic. The refusal names this
    // current state, not the state of the target node.
    EXPECT_EQ(notices, QStringList{QStringLiteral("Состояние|Изменение состояния \"Проведён\" запрещено|3")});
}

TEST_F(StateDropTest, ADocumentLockedByAnotherUserKeepsItsState)
{
    TFormBaseCxGrid *form = ShowList(101, 1);
    std::unique_ptr<QMimeData> data(NewListRowDragData(form));
    // Another connection holds the row.
    TDBConnection other;
    other.Open(params);
    TDBTransaction held(other);
    TDBQuery update(held);
    // The update stays uncommitted, so its transaction holds the row while the drop tries to write
    // the same one.
    update.SetSQL(QStringLiteral("update statedoc set name = 'занят' where id = 1"));
    update.Execute();
    EXPECT_FALSE(DropOn(data.get(), 101));
    // Releases the row, after which the stored state shows that the refused drop left nothing
    // behind.
    held.Rollback();
    EXPECT_EQ(State(1), 0);
    EXPECT_FALSE(notices.contains(QStringLiteral("Состояние изменено|Новое состояние: Оплачен|1")));
}
