/*
 * Exercises an editable lines grid sitting on a dialog, using key presses, mouse clicks and direct
 * calls, and checks what reaches the dataset, the object list and the testitem table. Before each
 * test the fixture fills the table with four items, loads them into one object list, puts that
 * list under the frame's dataset and shows the dialog. An edit starts in the dataset and, once
 * posted, is visible in the list's objects, which is where the tests look for it. The list is
 * owned by the fixture and outlives the dialog, so a test can rebuild the dialog over the same
 * rows. Tests that post lines without committing roll the session back at the end.
 */
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "frames/frame_base_grid.h"
#include "fw_pdlist.h"
#include "grid/db_grid.h"
#include "rs_prop_saver.h"
#include "select_builders.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QComboBox>
#include <QClipboard>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Lines of test items as a module's frame gives them: the code without a tab
// stop, the name and the amount.
class TItemLinesFrame : public TFrameBaseGrid
{
    Q_OBJECT

public:
    explicit TItemLinesFrame(QWidget *owner = nullptr) : TFrameBaseGrid(owner)
    {
        // The object name becomes part of the path the layout is stored under, after the owner
        // form's class name, so changing it changes where a layout is looked for.
        setObjectName(QStringLiteral("FrameLines"));
        // The order is relied on by tests that address columns by number: Kod is 0, Name 1 and
        // Amount 2, and copied rows list their values in this order.
        AddLineColumn(QStringLiteral("Kod"), false);
        AddLineColumn(QStringLiteral("Name"), true);
        AddLineColumn(QStringLiteral("Amount"), true, TFieldType::Float);
    }
    // Adds the field to the dataset and a grid column tied to it by name. Tests also call it after
    // construction; they close the dataset first and open it again once the column is there.
    void AddLineColumn(const QString &field, bool focusable, TFieldType type = TFieldType::String)
    {
        Dataset()->AddField(field, type);
        TGridColumn column;
        column.FieldName = field;
        column.Caption = field;
        column.Focusable = focusable;
        DBGrid()->AddColumn(column);
    }
};

// The dialog the frame sits on.
class TLinesOwnerForm : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TLinesOwnerForm, TFormBaseDB)

public:
    explicit TLinesOwnerForm(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        auto *layout = new QVBoxLayout(ClientArea());
        // The client area owns the frame through Qt parentage, so the frame is destroyed together
        // with the dialog.
        frame = new TItemLinesFrame(ClientArea());
        layout->addWidget(frame);
    }
    // Not owned through this pointer; it is valid as long as the dialog lives.
    TItemLinesFrame *frame;
};

// Holds one list and one dialog over it. The helpers go through the frame pointer, so they act on
// whichever dialog NewForm built last.
class FrameBaseGridTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // The table has to be filled before the list is loaded from it. The tests count on ids 1
        // to 4, with item 3 reading K3, Item 3 and amount 3.
        FillItems(4);
        list.reset(TPDList::CreateAll(session, &TpdTestItem::Class()));
        NewForm();
    }
    void TearDown() override
    {
        // The dialog goes first because its dataset still refers to the list; the base fixture
        // goes last because both were set up with its session.
        form.reset();
        list.reset();
        // This switch is global, so it is put back here even if a test stopped between turning it
        // on and off.
        UseDefaultSettings = false;
        ListFormTest::TearDown();
    }
    void NewForm()
    {
        // The old dialog is destroyed before the new one is built. Its frame saves the layout on
        // the way out, and the new frame must be able to find it; assigning the new dialog
        // straight away would construct it first.
        form.reset();
        form = std::make_unique<TLinesOwnerForm>();
        form->SetFormSession(session);
        frame = form->frame;
        // The dataset gets a plain pointer and the fixture keeps ownership. The list is set before
        // opening, since the rows come from it.
        frame->Dataset()->SetPDList(list.get());
        frame->Dataset()->Open();
        form->show();
        // Qt gives keyboard focus to widgets of the active window, and several tests depend on
        // focus really arriving at the table.
        QApplication::setActiveWindow(form.get());
        Table()->setFocus();
    }
    TGridTable *Table() const { return frame->DBGrid()->Table(); }
    // Sends the key to the table itself, even when an open cell editor has the focus.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Table(), Qt::Key(key), mods); }
    // Makes a cell current without touching the selection, so moving around does not disturb rows
    // a test has selected. The row is a view row counted from 0.
    void FocusCell(int row, int column)
    {
        Table()->selectionModel()->setCurrentIndex(Table()->model()->index(row, column), QItemSelectionModel::NoUpdate);
    }
    // Counts rows in the table rather than in the dataset, so a delete can be checked on both
    // sides.
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }

    // Declared before the dialog, so that member destruction, which runs in reverse order, also
    // frees the list last.
    TFWPtr<TPDList> list;
    std::unique_ptr<TLinesOwnerForm> form;
    // Points into the current dialog; NewForm replaces it, and a copy kept from before that call
    // would dangle.
    TItemLinesFrame *frame = nullptr;
};

TEST_F(FrameBaseGridTest, ConstructionGivesTheActionsMenuAndDefaults)
{
    struct Row
    {
        const char *name;
        const char *caption;
        const char *hint;
        QKeySequence shortcut;
        const char *category;
    };
    // An empty key sequence stands for an action without a shortcut, and an empty category for one
    // without a category.
    const Row rows[] = {
        {"aRefresh", "Обновить", "Зачитать данные из базы", QKeySequence(Qt::CTRL | Qt::Key_R), "База данных"},
        {"aEdit", "Редактировать", "Редактировать текущую запись", QKeySequence(Qt::Key_F4), "База данных"},
        {"aInsert", "Добавить", "Добавить", QKeySequence(Qt::Key_Insert), "База данных"},
        {"aDelete", "Удалить", "Удалить текущую запись", QKeySequence(), "База данных"},
        {"aCopy", "Копировать", "Копировать текущую строку в новую", QKeySequence(Qt::Key_F5), "База данных"},
        {"aForm", "Подробнее", "Подробнее", QKeySequence(Qt::Key_F3), ""},
    };
    for (const Row &row : rows) {
        QAction *action = frame->Action(QString::fromLatin1(row.name));
        // Stops the test at a missing action, since the checks below dereference it.
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text(), QString::fromUtf8(row.caption)) << row.name;
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(row.hint)) << row.name;
        EXPECT_EQ(action->shortcut(), row.shortcut) << row.name;
        EXPECT_EQ(action->property("category").toString(), QString::fromUtf8(row.category)) << row.name;
    }
    EXPECT_FALSE(frame->Action(QStringLiteral("aCopy"))->isEnabled());
    EXPECT_FALSE(frame->HasHandler(QStringLiteral("aForm")));

    // Turns the menu into text so that order, separators and visibility are compared in one go: a
    // separator becomes "-", and an entry that is not visible gets "(hidden)" added, so a hidden
    // separator reads "-(hidden)".
    QStringList items;
    for (QAction *item : frame->PopupMenu()->actions())
        items << (item->isSeparator() ? QStringLiteral("-") : item->text()) + (item->isVisible() ? "" : "(hidden)");
    EXPECT_EQ(items, (QStringList{"Редактировать", "Добавить", "Копировать(hidden)", "Удалить", "-(hidden)",
                                  "Обновить(hidden)", "Показать ПД", "Фильтр", "Экспорт...", "-(hidden)",
                                  "Подробнее(hidden)"}));
    EXPECT_EQ(frame->Action(QStringLiteral("btFilter"))->shortcut(), QKeySequence(Qt::Key_F11));

    EXPECT_TRUE(frame->ConfirmDelete());
    EXPECT_FALSE(frame->AutoCommit());
    EXPECT_FALSE(frame->DeleteSelection());
    EXPECT_FALSE(frame->IsReadOnly());
    EXPECT_EQ(frame->palette().color(QPalette::Window), SchemeColor);
    EXPECT_EQ(frame->DBGrid()->font().pointSize(), 8);
    struct LargeFont : FakeListServices
    {
        int DefaultFontSize() override { return 13; }
    } large;
    // The font size is taken while a frame is constructed, so the second frame is built between
    // the two calls. The fixture's own services go back at once because the replacement is a local
    // object.
    SetListServices(&large);
    TItemLinesFrame bigger;
    SetListServices(&listServices);
    EXPECT_EQ(bigger.DBGrid()->font().pointSize(), 13) << "the user's default size";
    // The path joins the owner form's class and the frame's object name with an underscore, which
    // keeps equally named frames on different forms apart.
    EXPECT_EQ(frame->RegistryRootPath(), UserRegistryRoot + QStringLiteral("\\TLinesOwnerForm_FrameLines"));
    EXPECT_TRUE(frame->PropSaver()->Active()) << "manual load and save";
    EXPECT_FALSE(frame->Storage()->Active());
}

TEST_F(FrameBaseGridTest, LayoutIsKeptPerOwnerAndFrameAndSurvivesNewColumns)
{
    // Loading with nothing stored must pass quietly and leave the columns as they are.
    frame->LoadGridLayout(); // nothing stored yet
    const int amount = frame->DBGrid()->FindColumn(QStringLiteral("Amount"));
    frame->DBGrid()->SetColumnVisible(amount, false);
    // Destroying the first dialog stores the layout with Amount hidden; the new frame starts with
    // its designed columns until it loads that layout.
    NewForm(); // the old frame saved its layout on the way out
    frame->Dataset()->Close();
    // Qty is unknown to the stored layout. Loading must still hide Amount and leave the new column
    // visible.
    frame->AddLineColumn(QStringLiteral("Qty"), true, TFieldType::Integer); // the grid gained a column since
    frame->Dataset()->Open();
    frame->LoadGridLayout();
    EXPECT_FALSE(frame->DBGrid()->Column(frame->DBGrid()->FindColumn(QStringLiteral("Amount"))).Visible);
    EXPECT_TRUE(frame->DBGrid()->Column(frame->DBGrid()->FindColumn(QStringLiteral("Qty"))).Visible);
    // Loading a layout must not detach the grid from its dataset.
    EXPECT_EQ(frame->DBGrid()->DataSet(), frame->Dataset());

    // Another frame name on the same owner keeps a layout of its own.
    frame->setObjectName(QStringLiteral("OtherLines"));
    NewForm();
    frame->setObjectName(QStringLiteral("OtherLines"));
    frame->LoadGridLayout();
    // The index found on the first frame still fits, because the constructor adds the columns in
    // the same order and Qty was only appended after them.
    EXPECT_TRUE(frame->DBGrid()->Column(amount).Visible);
}

TEST_F(FrameBaseGridTest, ResetOrUnreadableLayoutLeavesTheGridAsDesigned)
{
    frame->DBGrid()->SetColumnVisible(frame->DBGrid()->FindColumn(QStringLiteral("Amount")), false);
    NewForm();
    // With this switch on, loading ignores the stored layout and also deletes it, so Amount stays
    // visible although the previous dialog saved it as hidden.
    UseDefaultSettings = true;
    frame->LoadGridLayout();
    EXPECT_TRUE(frame->DBGrid()->Column(frame->DBGrid()->FindColumn(QStringLiteral("Amount"))).Visible);
    EXPECT_FALSE(frame->Storage()->ValueExists(QStringLiteral("\\Config\\DBGrid"))) << "the stored values go";
    // Off again, or the second half would drop the stored bytes instead of trying to read them.
    UseDefaultSettings = false;

    frame->Storage()->WriteBinary(QStringLiteral("\\Config\\DBGrid"), QByteArray("no layout at all"));
    // Written out so that the second dialog, which has its own frame, can read the bytes.
    frame->Storage()->Save();
    TrsStorage *storage = frame->Storage();
    Q_UNUSED(storage);
    // The first dialog is hidden rather than destroyed, since a frame saves its layout as it goes
    // and could replace the bytes just written.
    form->hide();
    std::unique_ptr<TLinesOwnerForm> second = std::make_unique<TLinesOwnerForm>();
    second->frame->Dataset()->SetPDList(list.get());
    second->frame->Dataset()->Open();
    // Unreadable bytes raise an exception instead of being ignored, and the grid must still be
    // tied to its dataset after that.
    EXPECT_THROW(second->frame->LoadGridLayout(), Exception);
    EXPECT_EQ(second->frame->DBGrid()->DataSet(), second->frame->Dataset()) << "the grid stays on its data";
    second->frame->Dataset()->Close();
    second.reset();
}

TEST_F(FrameBaseGridTest, EnterOnTheLastColumnResumesEditingOnTheNextRowAndPostsOnTheLast)
{
    const int name = frame->DBGrid()->FindColumn(QStringLiteral("Name"));
    const int amount = frame->DBGrid()->FindColumn(QStringLiteral("Amount"));
    const QList<int> shown = frame->ShownColumns();
    // IsLast takes a position among the shown columns and tells whether no column that takes the
    // focus stands there or further on. With Kod, Name and Amount at 0, 1 and 2, position 2 still
    // finds Amount, while 3 and anything beyond the end, such as 100, find none.
    EXPECT_FALSE(frame->IsLast(shown.indexOf(name) + 1)) << "the amount follows";
    EXPECT_FALSE(frame->IsLast(shown.indexOf(amount)));
    EXPECT_TRUE(frame->IsLast(shown.indexOf(amount) + 1));
    EXPECT_TRUE(frame->IsLast(100));

    // Amount is the last column that takes the focus, so Enter here has to leave the row. Record
    // numbers count from 1, so going from view row 0 to the next one gives RecNo 2.
    FocusCell(0, amount);
    frame->EditExecute();
    ASSERT_TRUE(frame->Dataset()->IsEditing());
    Key(Qt::Key_Return);
    EXPECT_EQ(frame->Dataset()->RecNo(), 2) << "the row was posted and the next one taken up";
    // The request to go on editing is used up by the column change on the new row; left set, it
    // would start another edit later.
    EXPECT_FALSE(frame->ResumeEdit()) << "the next column change edited again";
    EXPECT_TRUE(frame->Dataset()->IsEditing());
    // Ends the edit Enter started, so the next part begins in browse state.
    frame->Dataset()->Cancel();

    // Row 3 is the last of four, so there is no row to go on to: Enter posts the line, stays on
    // record 4 and does not edit again.
    FocusCell(3, amount);
    frame->EditExecute();
    frame->Dataset()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Последняя"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(frame->Dataset()->IsEditing());
    EXPECT_EQ(frame->Dataset()->RecNo(), 4);
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(3))->Name(), QStringLiteral("Последняя"));
    // AutoCommit is off by default, so the posted line can still be undone here.
    session->Rollback();

    FocusCell(1, name);
    frame->EditExecute();
    Key(Qt::Key_Escape);
    EXPECT_FALSE(frame->Dataset()->IsEditing());
}

TEST_F(FrameBaseGridTest, InsertAndClipboardKeys)
{
    frame->DBGrid()->SetMultiSelect(true);
    FocusCell(1, frame->DBGrid()->FindColumn(QStringLiteral("Name")));
    frame->DBGrid()->ClearSelection();
    // Row 2 is selected before row 1 on purpose: the copied text must start with K3 and then K2,
    // not follow the order on screen. Values are parted by tabs and rows by line breaks, and the
    // Rows flag widens the one cell to its whole row.
    for (int row : {2, 1})
        Table()->selectionModel()->select(Table()->model()->index(row, 1),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("K3\tItem 3\t3\nK2\tItem 2\t2"))
        << "the selected rows in the order they were selected";

    Key(Qt::Key_Insert);
    EXPECT_EQ(frame->Dataset()->State(), TDataSetState::Insert);
    EXPECT_EQ(Table()->currentIndex().column(), frame->DBGrid()->FindColumn(QStringLiteral("Name")))
        << "the code takes no tab stop: the name gets the focus";
    // Insert is pressed again while the new line is unposted. Four items and one pending line make
    // 5; a second line would make 6.
    Key(Qt::Key_Insert);
    EXPECT_EQ(frame->Dataset()->RecordCount(), 5) << "no second row while the first is pending";
    frame->Dataset()->Post();

    session->Rollback();
}

TEST_F(FrameBaseGridTest, DeleteAsksAndDeletesTheCurrentOrTheSelectedRows)
{
    // Makes each delete permanent at once, so a rollback at the end of this test would not bring
    // the rows back.
    frame->SetAutoCommit(true);
    frame->LocateID(TObjectID::fromInt(2));
    // Queues the reply to the confirmation, which is taken instead of a person's click.
    answers.answers = {mrNo};
    Key(Qt::Key_Delete);
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить строку?"});
    EXPECT_EQ(Count(), 4) << "declined";

    answers.answers = {mrYes};
    Key(Qt::Key_Delete);
    EXPECT_EQ(Count(), 3) << "deleted and committed at once";
    EXPECT_EQ(frame->Dataset()->RecordCount(), 3);

    // Deleting the selection with none selected deletes nothing.
    frame->SetDeleteSelection(true);
    // No question is asked from here on, so no answers are queued for the two deletes below.
    frame->SetConfirmDelete(false);
    frame->DBGrid()->SetMultiSelect(true);
    frame->DBGrid()->ClearSelection();
    frame->LocateID(TObjectID::fromInt(3));
    frame->DeleteExecute();
    // With deletion by selection on, an empty selection must not fall back to the current row,
    // which here is id 3.
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(frame->CurrentID(), TObjectID::fromInt(3));

    // Rows 4 and 1 selected: both go, the current row is found again.
    TqrbDBGrid *grid = frame->DBGrid();
    // After id 2 went, source rows 0, 1 and 2 hold ids 1, 3 and 4. Source rows are turned into
    // view rows before selecting, because the two differ once the grid sorts or groups.
    QItemSelectionModel *selection = Table()->selectionModel();
    for (int sourceRow : {2, 0}) // ids 4 and 1 after id 2 went
        selection->select(Table()->model()->index(grid->Model()->RowOfSource(sourceRow), 1),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Made current after the selection, so the current row is not one of those deleted. Its
    // position changes from 1 to 0 when id 1 goes, so it has to be found again by id.
    frame->LocateID(TObjectID::fromInt(3));
    frame->DeleteExecute();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(frame->CurrentID(), TObjectID::fromInt(3));
}

TEST_F(FrameBaseGridTest, TheDialogsReadOnlySwitchReachesTheFrame)
{
    // Set on the dialog, not on the frame, to check that the dialog passes the switch down.
    form->SetReadOnly(true);
    EXPECT_TRUE(frame->IsReadOnly());
    EXPECT_TRUE(frame->DBGrid()->IsReadOnly() || frame->DBGrid()->HasReadOnlyLook(2));
    for (const char *item : {"pmInsert", "pmEdit", "pmDelete"})
        EXPECT_FALSE(frame->Action(QString::fromLatin1(item))->isEnabled()) << item;
    // The key is sent to the table directly, so the disabled menu entry alone would not prove that
    // the key path refuses as well.
    Key(Qt::Key_Insert);
    EXPECT_FALSE(frame->Dataset()->IsEditing()) << "a read-only frame inserts nothing";

    form->SetReadOnly(false);
    for (const char *item : {"pmInsert", "pmEdit", "pmDelete"})
        EXPECT_TRUE(frame->Action(QString::fromLatin1(item))->isEnabled()) << item;

    // A closed dataset has no row to edit, yet a line could still be added, so the two entries
    // must part ways once the menu is updated.
    frame->Dataset()->Close();
    frame->UpdateMenuItems();
    EXPECT_TRUE(frame->Action(QStringLiteral("pmInsert"))->isEnabled());
    EXPECT_FALSE(frame->Action(QStringLiteral("pmEdit"))->isEnabled()) << "no rows";
}

TEST_F(FrameBaseGridTest, StoredDataAndFilterCommands)
{
    listServices.admin = false;
    // The call must throw; reaching the line after it counts as a failure.
    try {
        frame->ShowPDClick();
        ADD_FAILURE() << "only administrators see stored data";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Данная функция доступно только для администратора."));
    }
    // Compared with the state found at the start, so the test holds whichever way the filter is
    // set by default. Two triggers must lead back to it.
    const bool before = frame->DBGrid()->FilterActive();
    frame->Action(QStringLiteral("btFilter"))->trigger();
    EXPECT_EQ(frame->DBGrid()->FilterActive(), !before);
    EXPECT_EQ(frame->Action(QStringLiteral("btFilter"))->isChecked(), !before);
    frame->Action(QStringLiteral("btFilter"))->trigger();
    EXPECT_EQ(frame->DBGrid()->FilterActive(), before);
}

// A new line cancelled while its cell editor is open (Esc from the grid, or
// the dataset cancelled by the code) leaves the lines as they were.
TEST_F(FrameBaseGridTest, CancellingANewLineWithItsEditorOpenLeavesTheLinesAsTheyWere)
{
    const int name = frame->DBGrid()->FindColumn(QStringLiteral("Name"));
    // Esc goes through the grid's key handling, Cancel straight to the dataset; both must end in
    // the same state. The second round also starts from what the first left behind.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "Cancel");
        FocusCell(1, name);
        Key(Qt::Key_Insert);
        ASSERT_EQ(frame->Dataset()->State(), TDataSetState::Insert);
        Table()->edit(Table()->currentIndex());
        ASSERT_TRUE(Table()->IsEditing());
        // The typing below goes to the focused widget, which has to exist for the open cell editor
        // to receive it.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New"));
        // Esc is sent to the table, not to the editor that has the focus, so the grid's handling
        // is what gets tested.
        if (byKey)
            Key(Qt::Key_Escape);
        else
            frame->Dataset()->Cancel();
        // Lets queued events run first, so that late effects of closing the editor are seen by the
        // checks.
        QApplication::processEvents();
        EXPECT_FALSE(frame->Dataset()->IsEditing());
        // The pending line has to leave the dataset, the grid's model and, checked after the loop,
        // the object list; a leftover in one of them would put rows and objects out of step.
        EXPECT_EQ(frame->Dataset()->RecordCount(), 4);
        EXPECT_EQ(frame->DBGrid()->Model()->rowCount(), 4);
        EXPECT_FALSE(Table()->IsEditing());
        // The grid's current row and the dataset's must agree again, or the next edit would go to
        // another line than the one shown.
        EXPECT_EQ(frame->DBGrid()->CurrentSourceRow(), frame->Dataset()->CurrentRow());
    }
    EXPECT_EQ(list->GetCount(), 4);
}

// aCopy appends a copy of the current line with the focus on its first
// editable column; aInsert an empty one; no current line, no copy.
TEST_F(FrameBaseGridTest, CopyAppendsTheCurrentLineAndFocusesItsFirstEditableColumn)
{
    const int name = frame->DBGrid()->FindColumn(QStringLiteral("Name"));
    const int amount = frame->DBGrid()->FindColumn(QStringLiteral("Amount"));
    QAction *copy = frame->Action(QStringLiteral("aCopy"));
    // RunHandler refuses while the action is disabled and reports that by returning false.
    EXPECT_FALSE(frame->RunHandler(QStringLiteral("aCopy"))) << "disabled until a module enables it";
    copy->setEnabled(true);
    // Starts on Amount so that the jump to Name can be seen; starting on Name would prove nothing.
    FocusCell(2, amount);
    ASSERT_TRUE(frame->RunHandler(QStringLiteral("aCopy")));
    TPDListDataset *data = frame->Dataset();
    ASSERT_EQ(data->State(), TDataSetState::Insert);
    EXPECT_EQ(data->RecordCount(), 5);
    // The same row is 5 as a record number, counted from 1, and 4 as a source row, counted from 0.
    EXPECT_EQ(data->RecNo(), 5) << "appended";
    EXPECT_EQ(data->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Item 3"));
    EXPECT_EQ(data->FieldByName(QStringLiteral("Amount"))->AsFloat(), 3.0);
    EXPECT_EQ(Table()->currentIndex().column(), name) << "the code takes no tab stop";
    EXPECT_EQ(frame->DBGrid()->CurrentSourceRow(), 4);
    // The copy takes the field values but not the id, so posting it would not overwrite item 3.
    EXPECT_TRUE(data->GetCurrentObject()->GetID().isNull()) << "a new object, not the source";
    data->Cancel();
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(2))->Name(), QStringLiteral("Item 3"));

    // The dataset is closed while the list is emptied beneath it and then opened on no rows.
    data->Close();
    list->Clear();
    data->Open();
    // True here says that the handler ran, not that it copied something; the dataset not being in
    // edit shows that it did nothing.
    EXPECT_TRUE(frame->RunHandler(QStringLiteral("aCopy")));
    EXPECT_FALSE(data->IsEditing()) << "nothing to copy";
}

// The column kinds while editing: a plain column opens its cell editor, a
// drop-down column its list, a button column presses its button when the
// change does not come from the grid or its field is empty and read-only.
// Alt+Down runs the column change for the focused column; a double click
// edits only while editing (aForm's handler first).
TEST_F(FrameBaseGridTest, ColumnChangesAltDownAndDoubleClickFollowTheColumnKinds)
{
    TPDListDataset *data = frame->Dataset();
    data->Close();
    frame->AddLineColumn(QStringLiteral("Qty"), true, TFieldType::Integer);
    TqrbDBGrid *grid = frame->DBGrid();
    const int name = grid->FindColumn(QStringLiteral("Name"));
    const int kod = grid->FindColumn(QStringLiteral("Kod"));
    const int qty = grid->FindColumn(QStringLiteral("Qty"));
    // A changed column description takes effect when it is handed back through UpdateColumn;
    // editing this local one alone changes nothing in the grid.
    TGridColumn qtyColumn = grid->Column(qty);
    qtyColumn.Kind = TGridColumnKind::Lookup;
    for (int value = 0; value < 7; ++value)
        qtyColumn.Items.append({value, QStringLiteral("Кол-во %1").arg(value)});
    grid->UpdateColumn(qty, qtyColumn);
    TGridColumn kodColumn = grid->Column(kod);
    kodColumn.Kind = TGridColumnKind::Button;
    // The constructor made Kod skip the focus; the button cases below need it to take it.
    kodColumn.Focusable = true;
    grid->UpdateColumn(kod, kodColumn);
    data->Open();
    QList<QPair<int, int>> clicks;
    // Records each press as column and source row, so the second line's button shows up as kod and
    // 1.
    QObject::connect(grid, &TGridView::columnButtonClicked, [&clicks](int column, int sourceRow) {
        clicks.append({column, sourceRow});
    });
    auto openEditor = [this] { return Table()->IsEditing(); };
    // Finds a combo box in the table whose drop-down list is open. Both visibility checks are
    // needed, since an editor can be on screen with its list closed.
    auto openPopup = [this]() -> QComboBox * {
        for (QComboBox *combo : Table()->viewport()->findChildren<QComboBox *>())
            if (combo->isVisible() && combo->view()->isVisible())
                return combo;
        return nullptr;
    };
    const QPoint cell = Table()->visualRect(Table()->model()->index(1, name)).center();

    // Browsing: double clicks and Alt+Down do nothing.
    FocusCell(1, name);
    // The dataset is in browse state, and neither a double click nor Alt+Down may start an edit;
    // aEdit has to do that first.
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_FALSE(openEditor());
    EXPECT_FALSE(data->IsEditing());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(openEditor());
    EXPECT_FALSE(data->IsEditing());

    FocusCell(1, name);
    frame->EditExecute();
    ASSERT_TRUE(data->IsEditing());
    EXPECT_TRUE(openEditor()) << "aEdit runs the column change";
    // Closed after each step, so that an editor found open next was opened by the step being
    // checked.
    frame->CloseCellEditor();
    ASSERT_FALSE(openEditor());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(openEditor()) << "Alt+Down on the focused column";
    frame->CloseCellEditor();
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_TRUE(openEditor()) << "a double click edits the cell";
    frame->CloseCellEditor();
    int viewed = 0;
    frame->SetHandler(QStringLiteral("aForm"), [&viewed] { ++viewed; });
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_EQ(viewed, 1) << "aForm's handler takes the double click";
    frame->CloseCellEditor();

    // A drop-down column opens its list.
    FocusCell(1, qty);
    QComboBox *combo = openPopup();
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    frame->CloseCellEditor();

    // A button column: from the grid only when its field is empty and read-only.
    clicks.clear();
    // The move counts as a change coming from the grid, so a filled field leaves the button alone.
    FocusCell(1, kod);
    EXPECT_TRUE(clicks.isEmpty()) << "the field holds a value";
    EXPECT_FALSE(openEditor()) << "a button column shows no editor";
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{kod, 1}})) << "Alt+Down presses the button";
    // Leaves the button column first, because making the same cell current again would not be a
    // column change.
    FocusCell(1, name);
    TField *kodField = data->FieldByName(QStringLiteral("Kod"));
    // The dataset is still editing, so the field can be emptied; data->Cancel at the end drops the
    // change.
    kodField->Clear();
    clicks.clear();
    FocusCell(1, kod);
    EXPECT_TRUE(clicks.isEmpty()) << "empty but writable";
    FocusCell(1, name);
    // Being empty is not enough: the button is pressed on entry once the field is read-only too,
    // as nothing could be typed into it.
    kodField->SetReadOnly(true);
    FocusCell(1, kod);
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{kod, 1}})) << "empty and read-only";
    kodField->SetReadOnly(false);
    data->Cancel();
}

// Enter on the last column with a group row next: the line is posted, the
// focus goes on and aEdit runs.
TEST_F(FrameBaseGridTest, EnterOnTheLastColumnBeforeAGroupRowPostsAndEditsOnward)
{
    // Gives ids 1 and 2 the quantity 1 and ids 3 and 4 the quantity 2, which makes two groups of
    // two lines.
    Direct(QStringLiteral("update testitem set qty = iif(id > 2, 2, 1)"));
    TPDListDataset *data = frame->Dataset();
    data->Close();
    // Loaded again so the objects carry the new quantities. The old list is freed while the
    // dataset is closed, and the new one is set before it opens.
    list.reset(TPDList::CreateAll(session, &TpdTestItem::Class()));
    frame->AddLineColumn(QStringLiteral("Qty"), false, TFieldType::Integer);
    data->SetPDList(list.get());
    data->Open();
    TqrbDBGrid *grid = frame->DBGrid();
    grid->GroupBy(grid->FindColumn(QStringLiteral("Qty")));
    // Group rows count as view rows, so the item rows must be expanded for the row numbers below
    // to hold.
    grid->Model()->ExpandAll();
    TGridModel *model = grid->Model();
    // Rows: group 1, items 1 and 2, group 2, items 3 and 4.
    ASSERT_TRUE(model->IsGroupRow(0));
    ASSERT_TRUE(model->IsGroupRow(3));
    const int amount = grid->FindColumn(QStringLiteral("Amount"));
    // View row 2 is item 2, the last line of the first group: group row 0 and item 1 stand above
    // it, which leaves source row 1.
    Table()->selectionModel()->setCurrentIndex(model->index(2, amount), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(grid->CurrentSourceRow(), 1);
    frame->EditExecute();
    ASSERT_TRUE(data->IsEditing());
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Перед группой"));
    Key(Qt::Key_Return);
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(1))->Name(), QStringLiteral("Перед группой"))
        << "the line was posted";
    // View row 3 is the second group's header, so 3 or more means the focus left the posted line.
    EXPECT_GE(Table()->currentIndex().row(), 3) << "the focus went on past the group row";
    EXPECT_TRUE(data->IsEditing()) << "aEdit ran";
    EXPECT_FALSE(frame->ResumeEdit());
    data->Cancel();
    session->Rollback();
}

// AutoEdit: entering the grid, a mouse press or an arrow key (without Alt)
// starts editing; the header is silver while the grid has the focus and
// button face after it, and leaving the grid posts a pending edit.
TEST_F(FrameBaseGridTest, AutoEditStartsOnEnterMouseAndArrowsAndTheHeaderShowsTheFocus)
{
    // A second widget that can take the focus, so that the grid can really be entered and left.
    auto *outside = new QLineEdit(form->ClientArea());
    form->ClientArea()->layout()->addWidget(outside);
    outside->show();
    TPDListDataset *data = frame->Dataset();
    const QColor silver(0xC0, 0xC0, 0xC0), buttonFace(0xF0, 0xF0, 0xF0);
    auto header = [this] { return frame->DBGrid()->Table()->BandedHeader()->palette().color(QPalette::Button); };
    outside->setFocus();
    // Focus changes may arrive with later events, so these checks wait for the state instead of
    // reading it once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == outside; }));
    EXPECT_EQ(header(), buttonFace);

    // Without AutoEdit, entering the grid only colours the header.
    Table()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header() == silver; }));
    EXPECT_FALSE(data->IsEditing());
    outside->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return header() == buttonFace; }));

    frame->SetAutoEdit(true);
    Table()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data->IsEditing(); }));
    data->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("При выходе"));
    // Read before leaving the grid, so that the posted value is looked up in the line that was
    // edited.
    const int row = data->CurrentRow();
    outside->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !data->IsEditing(); }));
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(row))->Name(), QStringLiteral("При выходе"))
        << "the pending edit was posted on the way out";
    EXPECT_EQ(header(), buttonFace);

    struct Case
    {
        const char *name;
        std::function<void()> act;
        bool edits;
    };
    // A press on the current row: one on another row moves the dataset, which
    // leaves the edit it would start.
    auto currentCell = [this] { return Table()->visualRect(Table()->currentIndex()).center(); };
    const Case cases[] = {
        {"mouse", [&] { QTest::mouseClick(Table()->viewport(), Qt::LeftButton, Qt::NoModifier, currentCell()); }, true},
        {"arrow", [&] { Key(Qt::Key_Down); }, true},
        {"Alt+arrow", [&] { Key(Qt::Key_Up, Qt::AltModifier); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outside->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == outside; }));
        Table()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return data->IsEditing(); })); // entering starts it
        // Entering the grid has already started an edit, so it is cancelled first; only then does
        // a new edit show that the click or key itself began it.
        data->Cancel();
        ASSERT_FALSE(data->IsEditing());
        c.act();
        EXPECT_EQ(data->IsEditing(), c.edits);
        frame->CloseCellEditor();
        // Not every case ends in an edit: Alt with an arrow must leave the dataset browsing.
        if (data->IsEditing())
            data->Cancel();
    }
    frame->SetAutoEdit(false);
    session->Rollback();
}

// The reference editors anywhere inside the frame get their lists, through
// the program's select runner in the program's session, once the lines have
// rows; the current line's value is chosen. Editors outside the frame and a
// frame without lines are left alone.
TEST_F(FrameBaseGridTest, FillReferenceEditsFillsEveryReferenceEditorOfTheFrame)
{
    // The editors name their class by text, so it has to be registered under that name to be
    // found.
    RegisterPDClass(TpdTestItem::Class(), QStringLiteral("Позиция"));
    QList<TDMSession *> sessions;
    SetSelectRunner([&sessions](TDMSession *s, const QString &sql) {
        sessions << s;
        auto *sqlSession = static_cast<TSQLSession *>(s);
        // The pointer frees the query if executing it throws; after that, ownership passes to the
        // caller as a dataset.
        std::unique_ptr<TSQLQuery> query(sqlSession->CreateQuery());
        sqlSession->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        return std::unique_ptr<TDataSet>(query.release());
    });
    // The runner refers to a local list of sessions, so it must be removed even when a failed
    // ASSERT leaves the test early.
    auto restore = qScopeGuard([] {
        SetSelectRunner(nullptr);
        UnregisterPDClass(TpdTestItem::Class());
    });
    // The editor shows the item's name but takes the amount as its key, so a line whose amount is
    // 3 selects Item 3.
    auto reference = [](QWidget *parent) {
        auto *edit = new TqrbDBNsiEdit(parent);
        edit->SelectPDClass = QStringLiteral("TpdTestItem");
        edit->SelectFieldName = QStringLiteral("a.Name");
        edit->SelectFieldID = QStringLiteral("Amount");
        return edit;
    };
    auto *inner = new QWidget(frame);
    // Sits two widgets below the frame, so a search through direct children alone would miss it.
    TqrbDBNsiEdit *nested = reference(new QWidget(inner));
    TqrbDBNsiEdit *direct = reference(frame);
    TqrbDBNsiEdit *outside = reference(form.get());
    frame->Dataset()->SetRecNo(3);
    frame->FillReferenceEdits();
    for (TqrbDBNsiEdit *edit : {nested, direct}) {
        ASSERT_EQ(edit->count(), 4);
        EXPECT_EQ(edit->itemText(0), QStringLiteral("Item 1"));
        EXPECT_EQ(edit->currentText(), QStringLiteral("Item 3")) << "the third line's amount 3 is item 3";
    }
    EXPECT_EQ(outside->count(), 0) << "only the frame's own editors";
    // Two entries mean one query for each of the frame's two editors, both in the program's
    // session, and none for the editor outside.
    EXPECT_EQ(sessions, (QList<TDMSession *>{MainSession, MainSession}));

    // The editor follows the line it is bound to.
    frame->Dataset()->SetRecNo(1);
    EXPECT_EQ(nested->currentText(), QStringLiteral("Item 1"));

    TPDListDataset *data = frame->Dataset();
    data->Close();
    list->Clear();
    data->Open();
    // Emptied by hand because the first fill left four entries; a count of 0 afterwards shows that
    // nothing was filled again.
    nested->clear();
    sessions.clear();
    frame->FillReferenceEdits();
    EXPECT_EQ(nested->count(), 0) << "no lines, no lists";
    EXPECT_TRUE(sessions.isEmpty());
}

} // namespace

#include "tst_frame_base_grid.moc"
