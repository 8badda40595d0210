// The reference book with a folder tree: the tree at the left chooses the
// folder whose contents the grid shows.
#include "folder_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_base_spr.h"
#include "list/folder_tree_model.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTreeView>

#include <memory>

namespace {

// The form under test, a real descendant of TFormBaseSpr built on TpdTestFolder. Whatever opening
// must find already set goes into the constructor or the static flag, because Open returns only
// after the list has loaded and an empty book has received its first folder.
class TSprFoldersForm : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TSprFoldersForm, TFormBaseSpr)

public:
    explicit TSprFoldersForm(QWidget *owner = nullptr) : TFormBaseSpr(owner)
    {
        // The object class tells the list which records it holds, so it is set in the constructor,
        // ahead of any loading.
        ListController().SetObjectClass(&TpdTestFolder::Class());
        setWindowTitle(QStringLiteral("Статьи"));
    }
    // The override reads a static flag because no instance exists yet when a test has to choose
    // the numbering.
    bool NumbersNewItems() const override { return numbers; }
    static inline bool numbers = false;
};

void Key(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // As typed: the grid has the focus, so it is asked before the form's shortcuts.
    QApplication::setActiveWindow(target->window());
    // sendEvent delivers the press before it returns, so a test can check the grid and the tree on
    // its next line. No release is sent.
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Drops data on the node of the tree as a drag from inside the program does.
bool DropOnNode(TFormBaseSpr *form, TObjectID node, const QString &format, const QByteArray &ids)
{
    QTreeView *tree = form->Tree();
    const QModelIndex index = form->TreeModel()->FindID(node);
    // The point is in viewport coordinates, which is why both events go to the viewport and not to
    // the tree. A node under a collapsed parent has an empty rectangle, so tests expand the tree
    // before they aim at a nested node.
    const QPoint at = tree->visualRect(index).center();
    QMimeData data;
    data.setData(format, ids);
    QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    // Qt offers a drop only where the drag was accepted on entering, so a refused format ends here
    // with false.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    // True means only that the drag was accepted on entering. The drop itself may still have been
    // refused, so callers check the parent or the recorded error as well.
    return true;
}

} // namespace

class FormBaseSprTest : public FolderListTest
{
protected:
    TSprFoldersForm *Open(TParamsCxGrid *params) { return OpenList<TSprFoldersForm>(params); }
    static TObjectID TreeNode(TFormBaseSpr *form) { return form->TreeFolderID(); }
    void TearDown() override
    {
        // The flag is static and outlives the form, so it is put back here or the next test would
        // open a numbering book.
        TSprFoldersForm::numbers = false;
        FolderListTest::TearDown();
    }
};

// Nothing is filled in beforehand, so the single row counted here was written by opening the form.
// With numbering on, its name is the number 1 instead of the caption, while the window title stays
// as it was.
TEST_F(FormBaseSprTest, AnEmptyBookGetsOneFolderNamedLikeTheForm)
{
    TParamsCxGrid params;
    TSprFoldersForm::numbers = true;
    // The form is declared after params and is therefore destroyed before it. The other tests keep
    // the same order.
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    EXPECT_EQ(Count(), 1);
    // Numbered through the code property of the class (here its name).
    EXPECT_EQ(Count(QStringLiteral("type_zap = 1 and name = '1' and parent_id is null")), 1);
    EXPECT_EQ(form->TreeModel()->NodeCount(), 1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Статьи"));
    EXPECT_TRUE(form->ListController().Dataset()->Active());
}

TEST_F(FormBaseSprTest, TheTreeChoosesTheFolderAndKeysWalkIt)
{
    // The rows used throughout: at the root folders A (1) and B (2) and item r1 (3); in A the
    // folder A1 (4) and the items a1 (5) and a2; in A1 the item x (7); in B the item b1 (8). That
    // makes eight records, of which three are tree nodes.
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    ASSERT_EQ(form->TreeModel()->NodeCount(), 3);
    EXPECT_TRUE(form->TreeMode());
    EXPECT_EQ(form->TreeModeItem()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    EXPECT_EQ(form->InsertGroupItem()->text(), QStringLiteral("Добавить группу"));
    EXPECT_TRUE(form->PanelCenter()->isAncestorOf(form->GridPanel()));
    EXPECT_TRUE(form->PanelCenter()->isAncestorOf(form->ListSet()));
    // The first node at start.
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(1));
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));

    // A click on a node loads its folder.
    form->Tree()->setCurrentIndex(form->TreeModel()->FindID(TObjectID::fromInt(2)));
    EXPECT_EQ(Names(form.get()), QStringList{"b1"});
    EXPECT_EQ(form->CurrentFolderID(), TObjectID::fromInt(2));

    // Enter and Ctrl+Down open a folder row; Backspace and Ctrl+Up go up.
    form->Tree()->setCurrentIndex(form->TreeModel()->FindID(TObjectID::fromInt(1)));
    // Enter acts on the current row, so the cursor is first put on folder A1.
    ASSERT_TRUE(form->ListController().LocateID(4));
    Key(form->Grid()->Table(), Qt::Key_Return);
    EXPECT_EQ(Names(form.get()), QStringList{"x"});
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(4));
    Key(form->Grid()->Table(), Qt::Key_Backspace);
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));
    // Going up leaves the cursor on the folder just left, which is why Ctrl+Down below opens
    // folder 4 again without another LocateID.
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 4);
    Key(form->Grid()->Table(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(4));
    Key(form->Grid()->Table(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(1));

    // Enter on an item runs the grid's double click and stays in the grid.
    int doubleClicks = 0;
    QObject::connect(form->Grid(), &TGridView::rowDoubleClicked, form.get(), [&] { ++doubleClicks; });
    // Row 5 is an item, so the same key must reach the double click signal once and leave the tree
    // on node 1.
    ASSERT_TRUE(form->ListController().LocateID(5));
    Key(form->Grid()->Table(), Qt::Key_Return);
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(1));
}

TEST_F(FormBaseSprTest, NewRowsTakeTheFolderAndFoldersReloadTheTree)
{
    FillTree();
    TParamsCxGrid params;
    // The edit right is granted before the form opens, here and in the deletion test.
    rights.editOwners = {QStringLiteral("ANNA")};
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    ASSERT_EQ(TreeNode(form.get()), TObjectID::fromInt(1));

    // The action leaves a new row unposted in the dataset, already marked as a folder by TypeZap
    // 1. Only the name is filled in by hand, so the parent 1 found after Post came from the chosen
    // node.
    form->InsertGroupItem()->trigger();
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("TypeZap"))->AsInteger(), 1);
    form->ListController().Dataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("A2"));
    form->ListController().Dataset()->Post();
    EXPECT_EQ(Count(QStringLiteral("name = 'A2' and type_zap = 1 and parent_id = 1")), 1);
    // Posting a folder reloads the tree, from three nodes to four, and the reload must keep node 1
    // chosen.
    EXPECT_EQ(form->TreeModel()->NodeCount(), 4);
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(1));

    // With no node chosen the root rows show, and a new row gets no parent.
    form->Tree()->setCurrentIndex(QModelIndex());
    form->RunAction(TFormBaseCxGrid::TListAction::Refresh, form.get());
    EXPECT_EQ(Names(form.get()), (QStringList{"A", "B", "r1"}));
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form.get());
    ASSERT_TRUE(form->ListController().Dataset()->IsEditing());
    // Null and 0 both count as no parent, so either is accepted.
    EXPECT_TRUE(form->ListController().Dataset()->FieldByName(QStringLiteral("ParentId"))->IsNull() ||
                form->ListController().Dataset()->FieldByName(QStringLiteral("ParentId"))->AsFloat() == 0);
    EXPECT_EQ(form->ListController().Dataset()->FieldByName(QStringLiteral("TypeZap"))->AsInteger(), 0);
    // The row is dropped so that the form does not close with an unfinished insert.
    form->ListController().Dataset()->Cancel();
}

TEST_F(FormBaseSprTest, FolderModeOffShowsAllAndOnAgainFindsTheRecordsFolder)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    form->TreeModeItem()->trigger();
    EXPECT_FALSE(form->TreeMode());
    // With the tree off, the grid lists all eight records, folders and items together.
    EXPECT_EQ(Names(form.get()).size(), 8);
    // Record 8 lies in folder 2 while the tree last stood on node 1, so ending on node 2 shows
    // that the record, not the earlier node, decided the folder.
    ASSERT_TRUE(form->ListController().LocateID(8));
    form->TreeModeItem()->trigger();
    EXPECT_TRUE(form->TreeMode());
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(2));
    EXPECT_EQ(Names(form.get()), QStringList{"b1"});
}

TEST_F(FormBaseSprTest, ANonEmptyFolderIsDeletedAfterOneQuestion)
{
    FillTree();
    TParamsCxGrid params;
    rights.editOwners = {QStringLiteral("ANNA")};
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    // Folder A1 holds x, so it counts as not empty.
    ASSERT_TRUE(form->ListController().LocateID(4));
    answers.answers = {mrNo};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form.get());
    ASSERT_EQ(answers.questions.size(), 1);
    EXPECT_TRUE(answers.questions.first().endsWith(QStringLiteral("Папка не пустая. Удалить её со всем содержимым?")));
    EXPECT_EQ(Count(), 8);

    // The refused deletion left the cursor on folder 4, so the second attempt needs no new
    // LocateID.
    answers.answers = {mrYes};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form.get());
    // The list of questions keeps growing over both attempts: two in all means one for each, with
    // no second question for the contents.
    EXPECT_EQ(answers.questions.size(), 2);
    // Folder A1 and its item x are gone, 8 - 2 = 6 records, and the tree falls from three nodes to
    // two.
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(form->TreeModel()->NodeCount(), 2);
    EXPECT_EQ(Names(form.get()), (QStringList{"a1", "a2"}));
}

TEST_F(FormBaseSprTest, OkOnAFolderKeepsThePickerOpen)
{
    FillTree();
    // One row is picked, as the book's pickers ask by default.
    TParamsDBGrid params;
    params.KeyField = QStringLiteral("ID");
    bool stayed = false;
    // The callback works on the open picker. A failed ASSERT inside it leaves only the lambda, so
    // stayed and chosen are checked again outside.
    const bool chosen = Select(TSprFoldersForm::Class(), params, [&](TFormBaseCxGrid *list) {
        ASSERT_TRUE(list->ListController().LocateID(4));
        list->OkButton()->click();
        // Read straight after the click: OK on folder 4 must not have closed the window. The
        // second OK, on item 5, ends the choice.
        stayed = list->isVisible();
        ASSERT_TRUE(list->ListController().LocateID(5));
        list->OkButton()->click();
    });
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(params.SelectedValue.toLongLong(), 5);
}

TEST_F(FormBaseSprTest, ASelectionKeyPutsTheTreeOnTheRecordsFolder)
{
    FillTree();
    struct Case
    {
        const char *name;
        QVariant key;
        int node;
        bool keyKept;
        int row; // the row the grid stands on (0: not asked)
    };
    // An array follows its first key: for {8, 5} the tree goes to folder 2, where 8 lies, and not
    // to folder 1, where 5 lies. An unknown key such as 999 leaves the tree on its first node but
    // is kept.
    const Case cases[] = {
        {"an item in a folder", 7, 4, true, 7},
        {"the first of an array", QVariantList{8, 5}, 2, true, 8},
        // A record at the root: the tree stays at its first node, the key is dropped.
        {"a record at the root", 3, 1, false, 0},
        {"a key naming no record", 999, 1, true, 0},
    };
    for (const Case &c : cases) {
        // Opening may clear KeyValue, so each case gets its own parameters.
        TParamsCxGrid params;
        params.KeyField = QStringLiteral("ID");
        params.KeyValue = c.key;
        std::unique_ptr<TSprFoldersForm> form(Open(&params));
        EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(c.node)) << c.name;
        EXPECT_EQ(params.KeyValue.isValid(), c.keyKept) << c.name;
        if (c.row != 0) {
            EXPECT_EQ(form->ListController().CurrentID().toInt(), c.row) << c.name;
        }
    }
}

TEST_F(FormBaseSprTest, DroppedRowsMoveIntoTheFolderButNeverUnderThemselves)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    ASSERT_TRUE(form->ListController().LocateID(5));
    EXPECT_EQ(form->CollectDraggedIDs(), QStringList{"5"});

    // DropOnTree takes no target and moves the rows into the node chosen in the tree, so the node
    // has to be set first.
    form->Tree()->setCurrentIndex(form->TreeModel()->FindID(TObjectID::fromInt(2)));
    form->DropOnTree({QStringLiteral("5")});
    EXPECT_EQ(ParentOf(5), QStringLiteral("2"));
    EXPECT_EQ(Names(form.get()), (QStringList{"a1", "b1"}));

    // A folder dropped below itself, from the grid or inside the tree.
    form->Tree()->setCurrentIndex(form->TreeModel()->FindID(TObjectID::fromInt(4)));
    // Folder 4 lies inside folder 1, so this move would close a loop. It must throw and leave
    // folder 1 at the root, which ParentOf reports as 0.
    EXPECT_THROW(form->DropOnTree({QStringLiteral("1")}), Exception);
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));
    EXPECT_THROW(form->MoveTreeNode(TObjectID::fromInt(1), TObjectID::fromInt(4)), Exception);
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));

    // Inside the tree a folder moves under another.
    form->MoveTreeNode(TObjectID::fromInt(4), TObjectID::fromInt(2));
    EXPECT_EQ(ParentOf(4), QStringLiteral("2"));
    EXPECT_EQ(form->TreeModel()->PathNames(form->TreeModel()->FindID(TObjectID::fromInt(4))), (QStringList{"B", "A1"}));
}

TEST_F(FormBaseSprTest, DragsCarryGridRowsAndTreeFoldersOntoTheNodeDroppedOn)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TSprFoldersForm> form(Open(&params));
    // Node 4 is nested under node 1 and has a rectangle to drop on only while its parent is
    // expanded.
    form->Tree()->expandAll();

    // A grid row goes into the folder it is dropped on, which the grid then shows.
    ASSERT_TRUE(form->ListController().LocateID(5));
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> rows(form->DragData(true));
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->hasFormat(TFormBaseSpr::GridRowsFormat));
    ASSERT_TRUE(DropOnNode(form.get(), TObjectID::fromInt(2), TFormBaseSpr::GridRowsFormat,
                           rows->data(TFormBaseSpr::GridRowsFormat)));
    EXPECT_EQ(ParentOf(5), QStringLiteral("2"));
    // The tree stood on node 1 before the drop, so the drop itself moved it to node 2.
    EXPECT_EQ(TreeNode(form.get()), TObjectID::fromInt(2));
    EXPECT_EQ(Names(form.get()), (QStringList{"a1", "b1"}));

    // A folder of the tree goes under the node dropped on, never under itself.
    ASSERT_TRUE(DropOnNode(form.get(), TObjectID::fromInt(2), TFormBaseSpr::TreeFolderFormat, "4"));
    EXPECT_EQ(ParentOf(4), QStringLiteral("2"));
    // Folder 4 now hangs under folder 2, so the tree is expanded again to give it a rectangle
    // there.
    form->Tree()->expandAll();
    // The drag is accepted because its format is known, so the helper returns true. The loop is
    // found only at the drop, and its message lands in errors instead of being thrown through the
    // event handler.
    ASSERT_TRUE(DropOnNode(form.get(), TObjectID::fromInt(4), TFormBaseSpr::TreeFolderFormat, "2"));
    EXPECT_EQ(errors, QStringList{QStringLiteral("Добавление записи в себя невозможно.")});
    errors.clear();
    EXPECT_EQ(ParentOf(2), QStringLiteral("0"));

    // Anything else is not taken, and nothing is dropped on the grid.
    EXPECT_FALSE(DropOnNode(form.get(), TObjectID::fromInt(1), QStringLiteral("text/plain"), "1"));
    EXPECT_FALSE(form->Grid()->Table()->acceptDrops());
}

#include "tst_form_base_spr.moc"
