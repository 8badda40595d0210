// Folder navigation docked on a DB-grid list: one level at a time, the path
// in the caption, marks kept across levels, the folder-aware commands and the
// folder tree at the left.
#include "folder_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/db_grid.h"
#include "form_registry.h"
#include "list/folder_tree_model.h"
#include "reference_pickers.h"
#include "rs_storage.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>

#include <memory>

namespace {

// Sends the press straight to target with sendEvent, so its handler has finished when Key returns
// and the caller can check the result on its next line. No release event follows.
void Key(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // As typed: the grid has the focus, so it is asked before the form's shortcuts.
    QApplication::setActiveWindow(target->window());
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Marks the current row as Ctrl+Enter does: a toggle the grid may refuse.
void Mark(TGridView *grid)
{
    const QModelIndex current = grid->Table()->currentIndex();
    // The wanted flags go through AllowedSelection first and its answer is what the selection
    // model gets, so the grid's refusal of folder rows applies here as well. Because of Toggle, a
    // second call on the same row takes the mark off again.
    grid->Table()->selectionModel()->select(
        current, grid->AllowedSelection(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows));
}

void DoubleClick(TGridView *grid)
{
    // The point (5, 5) is at the top left of the viewport, so the click lands on the first visible
    // row whatever the current row is. A caller that wants a certain folder opened must have it on
    // that row, as A1 is among A1, a1, a2.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(grid->Table()->viewport(), &click);
}

// A record dialog that names the new record and confirms it, or cancels.
class TFolderItemDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFolderItemDlg, TFormBaseDB)

public:
    using TFormBaseDB::TFormBaseDB;
};

// The list's own book as the picker sees it: the node of the form's number,
// the selection answered by the test and every request kept.
class FolderBooks : public IReferenceFormServices
{
public:
    // node is read without a check, so it must be set before the list looks for its own node. Any
    // other number finds nothing.
    TFormTreeNode *FindTreeNode(int num, const QString &) override { return num == node->Num() ? node : nullptr; }
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        pickedFrom = formClass.ClassName();
        // The request is kept before the choice is looked at, so a cancelled pick counts too. The
        // copy holds what the list asked with, since KeyValue is overwritten by the answer further
        // down.
        requests.append(params);
        // An invalid choice plays the user's Cancel: false is returned and KeyValue stays as it
        // came.
        if (!choice.isValid())
            return false;
        params.KeyValue = choice;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return nullptr;
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return &TpdTestFolder::Class(); }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }

    // Borrowed from the test, which keeps the node alive as long as the service is installed.
    TFormTreeNode *node = nullptr;
    // Either a bare ID or a list holding one; the tests hand over both shapes.
    QVariant choice;
    QString pickedFrom;
    QList<TSelectParams> requests;
};

} // namespace

// Adds nothing to the fixture; it gives the tests below a suite name of their own.
class ListFoldersTest : public FolderListTest
{};

TEST_F(ListFoldersTest, FoldersOpenAndCloseWithThePathInTheCaption)
{
    // The IDs used throughout follow this tree of eight records. The root holds folders A (1) and
    // B (2) and item r1 (3); A holds folder A1 (4) and items a1 (5) and a2 (6); A1 holds x (7); B
    // holds b1 (8).
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    TFormBaseParent *folders = form->Folders();
    ASSERT_TRUE(folders->HierarchyOn());
    // A top-level record may carry 0 or NULL as its parent, so the root condition has to accept
    // both. The text is compared exactly, including the spaces at both ends.
    EXPECT_EQ(folders->FolderCondition(), QStringLiteral(" (parent_id = 0 or parent_id is null) "));
    EXPECT_EQ(Names(form.get()), (QStringList{"A", "B", "r1"}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    "));

    // The kind column shows folder and item images, first.
    const int kind = form->Grid()->FindColumn(QStringLiteral("DBGridTypeZap111"));
    // Must be above zero, which rules out a negative answer as well as column 0; the check of the
    // visual order below leans on this.
    ASSERT_GT(kind, 0);
    const TGridColumn &column = form->Grid()->Column(kind);
    EXPECT_EQ(column.Kind, TGridColumnKind::Image);
    EXPECT_EQ(column.FieldName, QStringLiteral("TypeZap"));
    EXPECT_TRUE(column.Caption.isEmpty());
    EXPECT_EQ(column.Width, 60);
    EXPECT_EQ(column.Tag, 1);
    ASSERT_EQ(column.Items.size(), 3);
    EXPECT_EQ(column.Items.at(0).ImageIndex, 11);
    EXPECT_EQ(column.Items.at(1).ImageIndex, 12);
    // kind is the column's index, while VisualColumns() gives the index found at a place on
    // screen. If there were no entry 1, value() would return 0, and as kind is above 0 that would
    // fail as well.
    EXPECT_EQ(form->Grid()->VisualColumns().value(1), kind);

    // Opening a folder (what Enter on a folder row does).
    ASSERT_TRUE(form->ListController().LocateID(1));
    // OpenFolder takes the current row, so the LocateID before it decides which folder opens.
    ASSERT_TRUE(folders->OpenFolder());
    // The flag is raised by OpenFolder itself: it is up here although no key was pressed.
    EXPECT_TRUE(folders->EnterHandled());
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));
    EXPECT_EQ(folders->FolderCondition(), QStringLiteral(" parent_id = 1"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));

    // A double click on a folder opens it too.
    ASSERT_TRUE(form->ListController().LocateID(4));
    DoubleClick(form->Grid());
    EXPECT_EQ(Names(form.get()), (QStringList{"x"}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A\\A1"));

    // Enter on an item opens nothing.
    EXPECT_FALSE(folders->OpenFolder());
    EXPECT_EQ(Names(form.get()), (QStringList{"x"}));

    // Backspace goes up with the cursor on the folder left.
    Key(form->Grid()->Table(), Qt::Key_Backspace);
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));
    // The cursor returns to record 4, the folder A1 just left, so repeated Backspace retraces the
    // path: next it stands on 1, the folder A.
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 4);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));
    Key(form->Grid()->Table(), Qt::Key_Backspace);
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    "));
    // At the root there is nowhere to go.
    EXPECT_FALSE(folders->GoUp());
}

// Opens folders by real key events. The grid handles Enter first, and EnterHandled tells the form
// that this press has been used, so that one key press does not act twice.
TEST_F(ListFoldersTest, EnterOpensAFolderRowAndTheFormDoesNotTakeIt)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    TFormBaseParent *folders = form->Folders();

    // Enter on an item opens nothing.
    ASSERT_TRUE(form->ListController().LocateID(3));
    Key(form->Grid()->Table(), Qt::Key_Return);
    EXPECT_EQ(Names(form.get()), (QStringList{"A", "B", "r1"}));
    // An item leaves the flag down, so the form remains free to act on Enter itself.
    EXPECT_FALSE(folders->EnterHandled());

    // Enter on a folder row opens it, the path follows.
    ASSERT_TRUE(form->ListController().LocateID(1));
    Key(form->Grid()->Table(), Qt::Key_Return);
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));
    ASSERT_TRUE(folders->EnterHandled());
    // The same key press reaching the form is swallowed once.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Stands for the same press travelling on from the grid to the form. The form has to lower the
    // flag as it drops the press; a flag left up would swallow a later, unrelated Enter.
    QApplication::sendEvent(form.get(), &again);
    EXPECT_FALSE(folders->EnterHandled());

    // The keypad's Enter opens as well.
    ASSERT_TRUE(form->ListController().LocateID(4));
    Key(form->Grid()->Table(), Qt::Key_Enter);
    EXPECT_EQ(Names(form.get()), QStringList{"x"});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A\\A1"));
}

// The mode must outlive the form: the first one is closed and destroyed, and the second gets fresh
// parameters, so it can know the choice only from what was stored.
TEST_F(ListFoldersTest, FolderModeOffShowsEveryItemAndIsStored)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    ASSERT_TRUE(form->ListController().LocateID(1));
    form->Folders()->OpenFolder();
    QAction *item = form->MainMenu()->findChild<QAction *>(QStringLiteral("pmIsParented"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    item->trigger();
    EXPECT_FALSE(form->Folders()->HierarchyOn());
    EXPECT_FALSE(item->isChecked());
    // The mode is switched off while A is open, and the current parent is dropped with it instead
    // of being kept for later.
    EXPECT_EQ(form->Folders()->GetCurrentParentID(), TObjectID());
    // Without folders the list filters by record type instead of parent. Type 0 or NULL is an
    // item, so five of the eight records remain, gathered from every level, and the three folders
    // vanish.
    EXPECT_EQ(form->Folders()->FolderCondition(), QStringLiteral("type_zap = 0 or type_zap is null"));
    EXPECT_EQ(Names(form.get()), (QStringList{"a1", "a2", "b1", "r1", "x"}));
    // Enter opens nothing outside folder mode.
    Key(form->Grid()->Table(), Qt::Key_Backspace);
    EXPECT_EQ(Names(form.get()).size(), 5);
    form->close();
    form.reset();

    // The next opening starts without folders.
    TParamsCxGrid again;
    std::unique_ptr<TFolderListForm> next(OpenFolders(&again));
    EXPECT_FALSE(next->Folders()->HierarchyOn());
    EXPECT_EQ(Names(next.get()), (QStringList{"a1", "a2", "b1", "r1", "x"}));
    // Switching back on starts at the root, not in the folder that was open when the mode went
    // off.
    next->MainMenu()->findChild<QAction *>(QStringLiteral("pmIsParented"))->trigger();
    EXPECT_EQ(Names(next.get()), (QStringList{"A", "B", "r1"}));
}

// A mark lives in one of two places: the grid's selection for rows of the level shown, or
// MarkedIDs for rows of other levels. Each change of level moves marks between them, and
// SelectedValues joins the two.
TEST_F(ListFoldersTest, MarksSurviveOtherLevelsAndFoldersCannotBeMarked)
{
    FillTree();
    TParamsCxGrid params;
    params.MultiSelect = true;
    params.KeyField = QStringLiteral("ID");
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    auto *grid = qobject_cast<TqrbDBGrid *>(form->Grid());
    ASSERT_NE(grid, nullptr);
    grid->SetNotDeleteSelection(true);
    // Clears whatever is selected after opening, because the counts below are absolute: 0 after
    // the refused folder, 1 after r1.
    TDBGridKind::Of(form.get())->CancelSelection();

    // An item may be marked, a folder not.
    ASSERT_TRUE(form->ListController().LocateID(1));
    Mark(grid);
    EXPECT_EQ(grid->SelectedCount(), 0);
    ASSERT_TRUE(form->ListController().LocateID(3));
    Mark(grid);
    EXPECT_EQ(grid->SelectedCount(), 1);

    // Into A: the root's mark is kept and a1 is marked too.
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    EXPECT_EQ(form->Folders()->MarkedIDs(), QStringList{"3"});
    // The grid's own selection is empty again, since row 3 is not among the rows of A. Its mark
    // survives as an ID.
    EXPECT_EQ(grid->SelectedCount(), 0);
    ASSERT_TRUE(form->ListController().LocateID(5));
    Mark(grid);
    // Marks of the level shown come first, then the remembered ones: 5 is selected in the grid and
    // 3 comes from MarkedIDs. At the root the same two IDs come out as 3, 5.
    EXPECT_EQ(form->Folders()->SelectedValues().toList(), (QVariantList{"5", "3"}));
    EXPECT_EQ(form->GetSelectedValue().toList(), (QVariantList{"5", "3"}));

    // Back at the root r1 is marked again and a1 is remembered.
    ASSERT_TRUE(form->Folders()->GoUp());
    // ID 3 has left the remembered list because its row is on screen and selected again, while 5
    // has taken its place. Without that exchange 3 would be returned twice.
    EXPECT_EQ(form->Folders()->MarkedIDs(), QStringList{"5"});
    ASSERT_EQ(grid->SelectedSourceRows().size(), 1);
    // Row numbers change with each load, so the selected row is turned back into its record ID
    // before it is compared.
    EXPECT_EQ(form->ListController().RowID(grid->SelectedSourceRows().first()).toInt(), 3);
    EXPECT_EQ(form->Folders()->SelectedValues().toList(), (QVariantList{"3", "5"}));
}

// One TFormBaseParent serves all sheets and keeps a level for each, indexed by sheet. Changing the
// sheet must swap the path, the caption and the rows together.
TEST_F(ListFoldersTest, EachSheetKeepsItsOwnPath)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    TFormBaseParent *folders = form->Folders();
    EXPECT_EQ(folders->CurrentLevel(), 0);
    ASSERT_TRUE(form->ListController().LocateID(2));
    ASSERT_TRUE(folders->OpenFolder());
    EXPECT_EQ(Names(form.get()), QStringList{"b1"});

    // NewSheet asks for the sheet's name, so the answer has to be ready before the call.
    fileDialogs.inputAnswers = {QStringLiteral("Второй")};
    form->NewSheet();
    ASSERT_EQ(form->ListSet()->count(), 2);
    ASSERT_EQ(form->ListSet()->currentIndex(), 1);
    EXPECT_EQ(folders->CurrentLevel(), 1);
    EXPECT_EQ(folders->LevelCount(), 2);
    // The new sheet starts at the root and does not inherit the path \B of the sheet it was opened
    // from.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    "));
    EXPECT_EQ(Names(form.get()), (QStringList{"A", "B", "r1"}));
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(folders->OpenFolder());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));

    form->ListSet()->setCurrentIndex(0);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\B"));
    EXPECT_EQ(Names(form.get()), QStringList{"b1"});
    form->ListSet()->setCurrentIndex(1);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a1", "a2"}));
    // A negative index counts as the first sheet.
    EXPECT_EQ(folders->Level(-1).Names, QStringList{"B"});
}

TEST_F(ListFoldersTest, InsertAsksAtTheRootAndSavesIntoTheCurrentFolder)
{
    FillTree();
    TParamsCxGrid params;
    // setup is a static hook that receives the folder object while the form is being opened, so it
    // has to be assigned before OpenFolders.
    TFolderListForm::setup = [](TFormBaseParent *folders) { folders->ItemDialogClass = &TFolderItemDlg::Class(); };
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    ASSERT_TRUE(form->ListController().AutoCommit());

    // Declining the root question adds nothing.
    answers.answers = {mrNo};
    form->RunAction(TFormBaseCxGrid::TListAction::Insert, form.get());
    ASSERT_EQ(answers.questions.size(), 1);
    EXPECT_TRUE(answers.questions.first().contains(QStringLiteral("корневой узел")));
    EXPECT_EQ(Count(), 8);

    // Inside a folder nothing is asked; OK keeps the named record there.
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    // The first function works the dialog once it is on screen; the second starts the action that
    // opens it and returns after the dialog has closed.
    const int result = RunWithModal<TFormBaseDB, int>(
        [](TFormBaseDB *dialog) {
            dialog->DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("new"));
            dialog->OkButton()->click();
        },
        [&] {
            form->RunAction(TFormBaseCxGrid::TListAction::Insert, form.get());
            return 0;
        });
    Q_UNUSED(result);
    // The list of questions keeps growing during the test, so a size still at 1, the declined root
    // question, shows that nothing was asked inside A.
    EXPECT_EQ(answers.questions.size(), 1);
    // Read from the database and not from the form: the parent 1 came from the folder open at the
    // time, as the dialog filled in nothing but the name.
    EXPECT_EQ(Count(QStringLiteral("name = 'new' and parent_id = 1 and (type_zap = 0 or type_zap is null)")), 1);
    EXPECT_EQ(form->ListController().GridDataSet()->FieldByName(QStringLiteral("Name"))->AsString(),
              QStringLiteral("new"));
    EXPECT_EQ(Count(), 9);

    // A folder created and cancelled leaves nothing behind.
    RunWithModal<TFormBaseDB, int>([](TFormBaseDB *dialog) { dialog->CancelButton()->click(); },
                                   [&] {
                                       form->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddRoute"))->trigger();
                                       return 0;
                                   });
    EXPECT_EQ(Count(), 9);
}

TEST_F(ListFoldersTest, CancelledInsertWithoutAutoCommitLeavesNoEmptyRecord)
{
    FillTree();
    TParamsCxGrid params;
    params.AutoCommit = false;
    TFolderListForm::setup = [](TFormBaseParent *folders) { folders->ItemDialogClass = &TFolderItemDlg::Class(); };
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    ASSERT_FALSE(form->ListController().AutoCommit());
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    RunWithModal<TFormBaseDB, int>([](TFormBaseDB *dialog) { dialog->CancelButton()->click(); },
                                   [&] {
                                       form->RunAction(TFormBaseCxGrid::TListAction::Insert, form.get());
                                       return 0;
                                   });
    // Makes a leftover visible: a blank record still pending in the transaction would become
    // permanent with this commit and the count would be 9 instead of 8.
    session->Commit();
    EXPECT_EQ(Count(), 8);
}

TEST_F(ListFoldersTest, DeletingAFolderAsksOnceAndAnEmptiedFolderIsLeft)
{
    FillTree();
    TParamsCxGrid params;
    rights.editOwners = {QStringLiteral("ANNA")};
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));

    // Declined: nothing goes.
    ASSERT_TRUE(form->ListController().LocateID(1));
    answers.answers = {mrNo};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form.get());
    ASSERT_EQ(answers.questions.size(), 1);
    // Only the end is compared, because the question begins with a text of its own before the
    // colon.
    EXPECT_TRUE(
        answers.questions.first().endsWith(QStringLiteral(": Папка не пустая. Удалить её со всем содержимым?")));
    EXPECT_EQ(Count(), 8);

    // Accepted once: the folder goes with everything in it.
    answers.answers = {mrYes};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form.get());
    // One question was declined and one accepted, so a single Yes covers the folder with all
    // levels below it. A, A1, a1, a2 and x go, leaving 8 - 5 = 3 records.
    EXPECT_EQ(answers.questions.size(), 2);
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(Names(form.get()), (QStringList{"B", "r1"}));

    // The last record of a folder deleted: back to the parent, on the folder.
    ASSERT_TRUE(form->ListController().LocateID(2));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    answers.answers = {mrYes};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form.get());
    // b1 is gone but B itself stays, which leaves B and r1. The list steps up by itself instead of
    // showing an empty level, and the cursor lands on B.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(form->Folders()->GetCurrentParentID(), TObjectID());
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 2);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    "));
}

TEST_F(ListFoldersTest, MovingRecordsRefusesAFolderIntoItsOwnSubtree)
{
    FillTree();
    // The move commands are offered to administrators; without this the two menu items asserted
    // below would not exist.
    listServices.admin = true;
    TParamsCxGrid params;
    params.MultiSelect = true;
    // Declared before the form, because the callback holds a reference to it and the form must go
    // first.
    std::vector<std::pair<TObjectID, TObjectID>> moves;
    TFolderListForm::setup = [&moves](TFormBaseParent *folders) {
        folders->OnItemsMoved = [&moves](TObjectID newTop, TObjectID previousTop) {
            moves.emplace_back(newTop, previousTop);
        };
    };
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    ASSERT_NE(form->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddToDefinedGroup")), nullptr);
    ASSERT_NE(form->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddToRoute")), nullptr);

    // An item of A into B.
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    ASSERT_TRUE(form->ListController().LocateID(5));
    // No row is marked here, so the current row is the one that moves.
    form->Folders()->MoveSelectedTo(TObjectID::fromInt(2));
    EXPECT_EQ(ParentOf(5), QStringLiteral("2"));
    ASSERT_EQ(moves.size(), 1u);
    // The pair is the new folder, then the one the record came from: a1 went from A (1) to B (2).
    EXPECT_EQ(moves.back(), std::make_pair(TObjectID::fromInt(2), TObjectID::fromInt(1)));
    EXPECT_EQ(Names(form.get()), (QStringList{"A1", "a2"}));

    // A folder into a folder below itself: refused, nothing moves.
    ASSERT_TRUE(form->Folders()->GoUp());
    ASSERT_TRUE(form->ListController().LocateID(1));
    // Folder 4 is a child of 1, so the move would cut A and its subtree off from the root. Moving
    // A into itself, tried next, falls under the same rule.
    EXPECT_THROW(form->Folders()->MoveSelectedTo(TObjectID::fromInt(4)), Exception);
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));
    EXPECT_THROW(form->Folders()->MoveSelectedTo(TObjectID::fromInt(1)), Exception);
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));
    // EXPECT_THROW does not keep the exception, so the refused move is repeated to compare its
    // message.
    try {
        form->Folders()->MoveSelectedTo(TObjectID::fromInt(4));
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Добавление записи в себя невозможно."));
    }

    // Marked rows in turn: r1 moves, then A is refused and r1 stays moved.
    qobject_cast<TqrbDBGrid *>(form->Grid())->SetNotDeleteSelection(true);
    TDBGridKind::Of(form.get())->CancelSelection();
    ASSERT_TRUE(form->ListController().LocateID(3));
    Mark(form->Grid());
    // Removes the rule that keeps folders from being marked, so that A can be selected along with
    // r1.
    form->Grid()->SetCanSelectRow(nullptr);
    ASSERT_TRUE(form->ListController().LocateID(1));
    Mark(form->Grid());
    ASSERT_EQ(form->Grid()->SelectedCount(), 2);
    EXPECT_THROW(form->Folders()->MoveSelectedTo(TObjectID::fromInt(4)), Exception);
    // Shows what was already committed. r1 still has parent 4 after the rollback, so rows are
    // moved and saved one by one, and a refusal halfway does not undo the earlier ones.
    session->Rollback();
    EXPECT_EQ(ParentOf(3), QStringLiteral("4"));
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));

    // To the root.
    TDBGridKind::Of(form.get())->CancelSelection();
    ASSERT_TRUE(form->ListController().LocateID(1));
    ASSERT_TRUE(form->Folders()->OpenFolder());
    ASSERT_TRUE(form->ListController().LocateID(4));
    form->Folders()->MoveToRoot();
    EXPECT_EQ(ParentOf(4), QStringLiteral("0"));
    // The root is reported as an empty TObjectID, while the record itself stores 0 as its parent.
    EXPECT_EQ(moves.back(), std::make_pair(TObjectID(), TObjectID::fromInt(1)));
}

TEST_F(ListFoldersTest, MoveToFolderPicksAFolderOfTheListsOwnBook)
{
    FillTree();
    listServices.admin = true;
    RegisterFormClass(TFolderListForm::Class(), QStringLiteral("Папки"));
    auto unregister = qScopeGuard([] { UnRegisterFormClass(TFolderListForm::Class()); });
    FakeTreeNode node(1, 4242, nullptr);
    node.form = QStringLiteral("TFolderListForm");
    FolderBooks books;
    books.node = &node;
    // The service pointer is global and books is a local. The guard is declared after books and
    // therefore runs before books is destroyed, so no dangling pointer is left behind.
    SetReferenceFormServices(&books);
    auto uninstall = qScopeGuard([] { SetReferenceFormServices(nullptr); });
    TParamsCxGrid params;
    params.TreeNode = &node;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    QAction *move = form->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddToDefinedGroup"));
    ASSERT_NE(move, nullptr);

    // Cancelled: nothing moves.
    ASSERT_TRUE(form->ListController().LocateID(3));
    move->trigger();
    ASSERT_EQ(books.requests.size(), 1);
    EXPECT_EQ(books.pickedFrom, QStringLiteral("TFolderListForm"));
    // The picker is limited to folders, type 1, so that an item cannot be chosen as the target.
    EXPECT_EQ(books.requests.first().Condition, QStringLiteral(" type_zap = 1 "));
    EXPECT_EQ(books.requests.first().KeyField, QStringLiteral("ID"));
    EXPECT_EQ(ParentOf(3), QStringLiteral("0"));

    // The picked folder (as the picker gives it: an array) takes the row.
    books.choice = QVariantList{2};
    move->trigger();
    EXPECT_EQ(ParentOf(3), QStringLiteral("2"));
    EXPECT_EQ(Names(form.get()), (QStringList{"A", "B"}));

    // A folder picked for itself is refused in the system's words.
    ASSERT_TRUE(form->ListController().LocateID(1));
    // A bare value this time, where the earlier pick was a list of one; the command has to accept
    // both.
    books.choice = 1;
    errors.clear();
    move->trigger();
    // Started from the menu, the refusal is reported through errors and does not reach the test as
    // an exception. A direct call, like MoveToFolder at the end, throws.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Добавление записи в себя невозможно.")});
    errors.clear();
    EXPECT_EQ(ParentOf(1), QStringLiteral("0"));

    // Without a node of its own the list cannot pick.
    form.reset();
    TParamsCxGrid bare;
    std::unique_ptr<TFolderListForm> other(OpenFolders(&bare));
    ASSERT_TRUE(other->ListController().LocateID(2));
    EXPECT_THROW(other->Folders()->MoveToFolder(), Exception);
    // Three requests in all: the cancelled one, the pick of B and the pick of A. The list without
    // a node fails before it asks the picker.
    EXPECT_EQ(books.requests.size(), 3);
}

TEST_F(ListFoldersTest, FindInFoldersOpensTheFolderOfTheRecord)
{
    FillTree();
    TParamsCxGrid params;
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    fileDialogs.inputAnswers = {QStringLiteral("7")};
    form->MainMenu()->findChild<QAction *>(QStringLiteral("pmFind"))->trigger();
    ASSERT_EQ(fileDialogs.inputs.size(), 1);
    EXPECT_TRUE(fileDialogs.inputs.first().startsWith(QStringLiteral("Введите параметр: Введите ключ поиска")));
    // Record 7 lies in A1, so that folder opens without A being opened on the way. The current
    // parent and the path of names are separate state, and only the first changes here.
    EXPECT_EQ(form->Folders()->GetCurrentParentID(), TObjectID::fromInt(4));
    EXPECT_EQ(form->ListController().CurrentID().toInt(), 7);
    // The path is left as it was.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    "));

    fileDialogs.inputAnswers = {QStringLiteral("999")};
    EXPECT_THROW(form->Folders()->FindInFolders(), Exception);
    // Each run of the search takes an answer, so it is supplied again. The direct call throws; the
    // menu command puts the message into errors.
    fileDialogs.inputAnswers = {QStringLiteral("999")};
    form->MainMenu()->findChild<QAction *>(QStringLiteral("pmFind"))->trigger();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), QStringLiteral("Объект не найден."));
    errors.clear();
}

TEST_F(ListFoldersTest, MenuFollowsReadOnlyAndRights)
{
    FillTree();
    TParamsCxGrid params;
    // Set through the hook because ReadOnly must be known when the menu is built: the editing
    // commands are then absent, not merely disabled.
    TFolderListForm::setup = [](TFormBaseParent *folders) { folders->ReadOnly = true; };
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    QMenu *menu = form->MainMenu();
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("pmIsParented")), nullptr);
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("pmFind")), nullptr);
    for (const char *name : {"pmAddToDefinedGroup", "pmAddToRoute", "pmAddGroup", "pmAddRoute"})
        EXPECT_EQ(menu->findChild<QAction *>(QString::fromLatin1(name)), nullptr) << name;
    // The handler converts to false when none is installed, so the shared list actions have
    // nothing to run either.
    EXPECT_FALSE(bool(form->ActionHandler(TFormBaseCxGrid::TListAction::Delete)));
    EXPECT_FALSE(bool(form->ActionHandler(TFormBaseCxGrid::TListAction::Insert)));
    EXPECT_FALSE(bool(form->ActionHandler(TFormBaseCxGrid::TListAction::Edit)));
    form.reset();

    // Editable, but the user administers nothing: no moves.
    TFolderListForm::setup = nullptr;
    TParamsCxGrid again;
    std::unique_ptr<TFolderListForm> plain(OpenFolders(&again));
    EXPECT_EQ(plain->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddToDefinedGroup")), nullptr);
    QAction *add = plain->MainMenu()->findChild<QAction *>(QStringLiteral("pmAddGroup"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
}

TEST_F(ListFoldersTest, TreePanelFollowsTheFolderShown)
{
    FillTree();
    WriteTreeQuery();
    TParamsCxGrid params;
    TFolderListForm::setup = [](TFormBaseParent *folders) { folders->ShowTree = true; };
    std::unique_ptr<TFolderListForm> form(OpenFolders(&params));
    TFormBaseParent *folders = form->Folders();
    ASSERT_NE(folders->Tree(), nullptr);
    // The tree holds folders alone: A, A1 and B.
    EXPECT_EQ(folders->TreeModel()->NodeCount(), 3);
    EXPECT_EQ(folders->TreeMenu()->actions().size(), 2);
    EXPECT_EQ(form->MainMenu()->findChild<QAction *>(QStringLiteral("pmFind")), nullptr);
    EXPECT_NE(folders->TreeToolbar()->findChild<QAction *>(QStringLiteral("TreeButton")), nullptr);

    // A node chosen in the tree: its folder shows, the path names the chain.
    const QModelIndex a1 = folders->TreeModel()->FindLocate(TObjectID::fromInt(4));
    ASSERT_TRUE(a1.isValid());
    // Changing the tree's current node is enough to load the list. The path comes from the node's
    // ancestors, so it reads \A\A1 although A was never opened in the list.
    folders->Tree()->setCurrentIndex(a1);
    EXPECT_EQ(Names(form.get()), QStringList{"x"});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A\\A1"));

    // Going up moves the tree along.
    ASSERT_TRUE(folders->GoUp());
    EXPECT_EQ(folders->TreeModel()->Row(folders->Tree()->currentIndex()).ID, TObjectID::fromInt(1));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Папки    \\A"));

    // Deleting a non-empty folder from the tree is refused.
    EXPECT_THROW(folders->DeleteFolder(), Exception);
    EXPECT_EQ(Count(), 8);
    // An empty one goes, and the tree with it.
    folders->Tree()->setCurrentIndex(folders->TreeModel()->FindLocate(TObjectID::fromInt(2)));
    // b1 is removed behind the form's back after B was loaded, so the folder counts as empty
    // although the list had already read a row for it.
    Direct(QStringLiteral("delete from testfolder where id = 8"));
    folders->DeleteFolder();
    EXPECT_EQ(Count(QStringLiteral("id = 2")), 0);
    EXPECT_EQ(folders->TreeModel()->NodeCount(), 2);
    EXPECT_EQ(folders->GetCurrentParentID(), TObjectID());
}

TEST(FolderHierarchy, ClimbsStopOnCyclesAndTheTreeKeepsEveryNode)
{
    // 1 <- 2 <- 3, and 4 <-> 5 caught in a cycle.
    const QHash<int, int> parents{{1, 0}, {2, 1}, {3, 2}, {4, 5}, {5, 4}};
    // Plain functions over a hash, so no database is needed. An ID that is missing from the hash
    // gives 0, the same as a top-level record.
    const THierarchyParentOf parentOf = [&](TObjectID id) {
        return TObjectID::fromInt(parents.value(int(id.toInt())));
    };
    // Climbs 3, 2, 1 and stops there because the parent of 1 is 0.
    EXPECT_EQ(HierarchyTopFolder(TObjectID::fromInt(3), parentOf), TObjectID::fromInt(1));
    EXPECT_EQ(HierarchyTopFolder(TObjectID::fromInt(1), parentOf), TObjectID::fromInt(1));
    const TObjectID top = HierarchyTopFolder(TObjectID::fromInt(4), parentOf);
    // Either member of the cycle will do, as neither is a real top. What counts is that the climb
    // ends.
    EXPECT_TRUE(top == TObjectID::fromInt(4) || top == TObjectID::fromInt(5));
    EXPECT_TRUE(HierarchyIsWithin(TObjectID::fromInt(3), TObjectID::fromInt(1), parentOf));
    // A folder counts as within itself, which is what lets one test refuse both a move into itself
    // and a move into its subtree.
    EXPECT_TRUE(HierarchyIsWithin(TObjectID::fromInt(1), TObjectID::fromInt(1), parentOf));
    EXPECT_FALSE(HierarchyIsWithin(TObjectID::fromInt(1), TObjectID::fromInt(3), parentOf));
    // The climb goes 4, 5, 4 without meeting 1 and has to answer false instead of running on.
    EXPECT_FALSE(HierarchyIsWithin(TObjectID::fromInt(4), TObjectID::fromInt(1), parentOf));

    TFolderTreeModel model;
    std::vector<TFolderTreeRow> rows;
    // QHash iterates in no defined order, so a child may be handed over before its parent and
    // SetRows must cope with that.
    for (auto it = parents.cbegin(); it != parents.cend(); ++it)
        rows.push_back(
            {TObjectID::fromInt(it.key()), TObjectID::fromInt(it.value()), 1, QString::number(it.key()), {}});
    model.SetRows(rows);
    EXPECT_EQ(model.NodeCount(), 5);
    int shown = 0;
    // A std::function and not auto, since the lambda has to call itself by name.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            ++shown;
            walk(model.index(r, 0, parent));
        }
    };
    walk(QModelIndex());
    // NodeCount says how many nodes are stored, the walk how many can be reached from the top.
    // Records 4 and 5 have no way up to a root, so the model must hang them somewhere visible to
    // reach 5.
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(model.PathNames(model.FindID(TObjectID::fromInt(3))), (QStringList{"1", "2", "3"}));
}

#include "tst_list_folders.moc"
