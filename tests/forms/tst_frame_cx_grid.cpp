// The grid frame on the embedded database: what creation fixes, list and SQL
// mode from the definition files, the filter frame the frame owns, marks,
// deleting several rows with every row checked first, and the small commands.
#include "list_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "filter/filter_frame.h"
#include "filter/filter_list.h"
#include "frames/frame_base_cx_grid.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

// Items in list mode, with marks and designed columns.
class TItemsFrame : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TItemsFrame(QWidget *owner = nullptr) : TFrameBasecxGrid(owner)
    {
        // Grid() can be used here because the base constructor has already run. The virtual
        // overrides below are different: during the base constructor they are not yet in effect,
        // so what depends on them has to be settled after construction.
        for (const char *field : {"Kod", "Name", "Amount"}) {
            TGridColumn column;
            column.Caption = QString::fromLatin1(field);
            column.FieldName = QString::fromLatin1(field);
            column.Tag = 2;
            Grid()->AddColumn(column);
        }
    }
    const TPDClass *GetPDObjectClass() const override { return &TpdTestItem::Class(); }
    // This override is what makes pmMark and the ColumnChecked column visible in the creation
    // test; the SQL frame leaves it out and has both hidden.
    bool UsesMarks() const override { return true; }
};

// Items in SQL mode (its column file makes it so), without marks.
class TItemsSqlFrame : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    using TFrameBasecxGrid::TFrameBasecxGrid;
    const TPDClass *GetPDObjectClass() const override { return &TpdTestItem::Class(); }
};

namespace {

// The name AMOUNT ties three places together: this row, the variable and parameter in the script
// below, and the IndexOf lookup in the filter test. Renaming it in one place breaks the others.
const QString AmountFilter = QStringLiteral("1\t1\tAMOUNT\tСумма от\t\t\t0\t\t0\t0\t0\t0\t0\t\t-1\t\n");
// An amount of 0 adds no condition. With 2 entered the script yields " and amount >= :AMOUNT",
// which the main script splices in through ExternalFilter before its order by.
const QString AmountFilterScript =
    QStringLiteral("Result := '';\nif AMOUNT <> 0 then Result := Result + ' and amount >= :AMOUNT';\n");

// Notes the books asked for; it has none of them.
class BookRequests : public IReferenceFormServices
{
public:
    // Returning null after noting the number lets a test see which book was requested without any
    // form being opened. The other overrides refuse or do nothing for the same reason.
    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        books << num;
        return nullptr;
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &) override { return false; }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return nullptr;
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 0; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }
    QList<int> books;
};

} // namespace

// Fixture for both modes: SQL frames get their rows from definition files written by
// WriteSqlFrame, list frames from AllItems.
class FrameCxGridTest : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // The filter frames go in after the base fixture is ready and come out before it is torn
        // down, so the two steps mirror each other.
        InstallListFilterFrames();
    }
    void TearDown() override
    {
        RemoveListFilterFrames();
        ListFormTest::TearDown();
    }

    // Scalar does not see another session's uncommitted work, as the automatic commit test shows,
    // so a changed count here also proves a commit.
    int Count() { return Scalar(QStringLiteral("select count(*) from testitem")).toInt(); }
    // Returns the ids in row order. A missing or closed dataset gives an empty list, so "not
    // loaded yet" and "loaded without rows" look alike to the caller.
    static QList<int> Ids(TFrameBasecxGrid *frame)
    {
        QList<int> ids;
        TDataSet *data = frame->DataSet();
        if (!data || !data->Active())
            return ids;
        const TField *field = data->FindField(QStringLiteral("ID"));
        for (int row = 0; row < data->RecordCount(); ++row)
            ids << data->ValueAt(row, field).toInt();
        return ids;
    }
    // The SQL frame's column file and its script (amount up to the master's value).
    void WriteSqlFrame(const QString &extraCondition = QString())
    {
        // The definitions are filed under the class name, so renaming TItemsSqlFrame means
        // changing this string as well.
        const QString name = QStringLiteral("TItemsSqlFrame");
        WriteDefinition(name, name + QStringLiteral(".column"),
                        QStringLiteral("1\tКод\tKOD\t60\tОсновное\t0\t1\t0\n"
                                       "2\tНаименование\tNAME\t200\tОсновное\t0\t2\t0\n"));
        // The number passed to Reload arrives as :DocID, so Reload(3) keeps amounts up to 3.
        // extraCondition lands inside the quoted script literal: it must continue the where
        // clause, and a bare single quote in it would end the literal. The order by stays last so
        // that the id lists compare in a fixed order.
        WriteDefinition(
            name, name + QStringLiteral(".sql"),
            QStringLiteral("Result := 'select id, kod, name, amount from testitem where amount <= :DocID ") +
                extraCondition + QStringLiteral("' + ExternalFilter + ' order by id';"));
    }
    // Definitions must be written before this call, since creation fixes the mode and LoadSettings
    // follows at once. The frame comes back shown but without rows; a test has to call Reload to
    // get them.
    std::unique_ptr<TItemsSqlFrame> NewSqlFrame()
    {
        std::unique_ptr<TItemsSqlFrame> frame(TFrameBasecxGrid::Create<TItemsSqlFrame>(nullptr));
        frame->SetSession(session);
        frame->LoadSettings(FormFolder + QStringLiteral("/frames"));
        // Qt reports a child widget as visible only when its parents are shown too, so the filter
        // frame's isVisible checks depend on this.
        frame->show();
        return frame;
    }
    // A list of every item, given to a list-mode frame as an adapter would.
    TPDList *AllItems()
    {
        // The fixture owns the list and the frame gets a plain pointer. A second call destroys the
        // previous list, so a frame must not still be using it.
        m_items.reset(TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdTestItem::Class()));
        // The condition is true for every row and exists to carry the order by. Sorted by id,
        // source row n holds id n + 1, which the row numbers in the tests rely on.
        m_items->LoadByFilter(QStringLiteral("0=0 order by id"), &TpdTestItem::Class());
        return m_items.get();
    }
    // As a fixture member it outlives the frames, which are local to the test bodies and are
    // destroyed first.
    TFWPtr<TPDList> m_items;
};

TEST_F(FrameCxGridTest, CreationFixesTheModeTheActionsAndTheMarkItems)
{
    // The column file has to be there before Create: the mode is checked below without
    // LoadSettings having been called.
    WriteSqlFrame();
    listServices.admin = true;
    std::unique_ptr<TItemsSqlFrame> sql(TFrameBasecxGrid::Create<TItemsSqlFrame>(nullptr));
    sql->SetSession(session);
    EXPECT_TRUE(sql->SqlMode);
    // A SQL frame has no master value for :DocID yet, so refreshing waits for Reload. The list
    // frame below starts with it allowed.
    EXPECT_FALSE(sql->RefreshAllowed);
    EXPECT_TRUE(sql->FirstLoad);
    EXPECT_TRUE(sql->ConfirmDelete());
    EXPECT_FALSE(sql->AutoCommit());
    EXPECT_FALSE(sql->Action("pmMark")->isVisible());
    EXPECT_FALSE(sql->Action("pmLineSel")->isVisible());
    EXPECT_FALSE(sql->Grid()->IsColumnShown(sql->Grid()->FindColumn(QStringLiteral("ColumnChecked"))));
    EXPECT_TRUE(sql->Action("btAdmin")->isVisible());

    // The flag is switched between the two creations so that one frame shows btAdmin and the other
    // hides it.
    listServices.admin = false;
    std::unique_ptr<TItemsFrame> list(TFrameBasecxGrid::Create<TItemsFrame>(nullptr));
    list->SetSession(session);
    EXPECT_FALSE(list->SqlMode);
    EXPECT_TRUE(list->RefreshAllowed);
    EXPECT_FALSE(list->Action("btAdmin")->isVisible());
    EXPECT_TRUE(list->Action("pmMark")->isVisible());
    EXPECT_TRUE(list->Grid()->IsColumnShown(list->Grid()->FindColumn(QStringLiteral("ColumnChecked"))));
    // Column 0 holds the row number, ahead of the designed columns. The caption loop in the next
    // test starts at 1 to skip it.
    EXPECT_EQ(list->Grid()->Column(0).Caption, QStringLiteral("№ пп"));

    // An empty Key stands for a command without a shortcut, and the comparison below then requires
    // that the action has none.
    struct Item
    {
        const char *Name;
        const char *Caption;
        QKeySequence Key;
    };
    const Item items[] = {{"aRefresh", "Обновить", QKeySequence(Qt::CTRL | Qt::Key_R)},
                          {"aEdit", "Редактировать", QKeySequence(Qt::Key_F4)},
                          {"aInsert", "Добавить", QKeySequence(Qt::Key_Insert)},
                          {"aDelete", "Удалить", QKeySequence(Qt::Key_Delete)},
                          {"aCopy", "Копировать", QKeySequence(Qt::Key_F5)},
                          {"aForm", "Подробнее", QKeySequence(Qt::Key_F3)},
                          {"aSelectAll", "Выделить все", QKeySequence(Qt::CTRL | Qt::Key_A)},
                          {"aUnSelectAll", "Отменить выделение", QKeySequence(Qt::SHIFT | Qt::Key_Escape)},
                          {"aMark", "Выбрать", QKeySequence(Qt::CTRL | Qt::Key_M)},
                          {"aUnMark", "Снять", QKeySequence(Qt::CTRL | Qt::Key_U)},
                          {"btCopyText", "Копировать текст", {}},
                          {"btPasteText", "Вставить текст", {}},
                          {"btFilter", "Фильтр", QKeySequence(Qt::Key_F11)},
                          {"btExport", "Экспорт...", {}},
                          {"btColumnSet", "Настройка внешних колонок", {}},
                          {"btFilterSettings", "Настройка фильтра", {}},
                          {"btShowPD", "Показать ПД", {}}};
    for (const Item &item : items) {
        QAction *action = list->Action(QString::fromLatin1(item.Name));
        // A fatal check, because the next lines dereference the action.
        ASSERT_NE(action, nullptr) << item.Name;
        EXPECT_EQ(action->text(), QString::fromUtf8(item.Caption)) << item.Name;
        EXPECT_EQ(action->shortcut(), item.Key) << item.Name;
    }
    EXPECT_FALSE(list->Action("aCopy")->isEnabled());
}

TEST_F(FrameCxGridTest, SqlModeLoadsFromItsFilesOnlyOnceRefreshIsAllowedAndPrefersTheDialectScript)
{
    // The items are numbered from 1, and amount equals id: item 3 has id 3, name "Item 3" and
    // amount 3. The id lists expected below follow from that.
    FillItems(5);
    WriteSqlFrame();
    std::unique_ptr<TItemsSqlFrame> frame = NewSqlFrame();
    EXPECT_TRUE(QDir(FormFolder + QStringLiteral("/frames")).exists());
    EXPECT_EQ(frame->SettingsFolder(), FormFolder + QStringLiteral("/frames"));
    // Columns from the column file: the designed ones gave way.
    QStringList captions;
    // The hidden ColumnChecked column is still part of ColumnCount, so the shown test is needed to
    // leave just the two columns of the file.
    for (int c = 1; c < frame->Grid()->ColumnCount(); ++c)
        if (frame->Grid()->IsColumnShown(c))
            captions << frame->Grid()->Column(c).Caption;
    EXPECT_EQ(captions, (QStringList{"Код", "Наименование"}));

    // Nothing until refreshing is allowed.
    frame->RunAction(QStringLiteral("aRefresh"));
    // The command ran while RefreshAllowed was still false, so the dataset was not opened and Ids
    // gives an empty list.
    EXPECT_EQ(Ids(frame.get()), QList<int>{});
    // Reload both passes the master value and allows refreshing: amount <= 3 gives ids 1, 2 and 3.
    frame->Reload(3);
    EXPECT_TRUE(frame->RefreshAllowed);
    EXPECT_EQ(Ids(frame.get()), (QList<int>{1, 2, 3}));
    // Source row 1 is id 2. The reload below brings in a fourth row, and the position must still
    // be on id 2 afterwards.
    frame->Grid()->SetCurrentSourceRow(1);
    frame->Reload(4);
    EXPECT_EQ(Ids(frame.get()), (QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(frame->CurrentRowID().toInt(), 2) << "the current row is kept";

    // The InterBase session takes the "ib" script when it exists.
    WriteDefinition(QStringLiteral("TItemsSqlFrame"), QStringLiteral("TItemsSqlFrame.sqlib"),
                    QStringLiteral("Result := 'select id, kod, name, amount from testitem where amount >= :DocID "
                                   "order by id';"));
    // The file was written after the frame had already loaded twice, so the script name is looked
    // up anew and not kept from the first load.
    EXPECT_TRUE(frame->SQLFileName().endsWith(QStringLiteral(".sqlib")));
    // The same value 4 now meets the opposite comparison, amount >= 4, and gives 4 and 5 instead
    // of 1 to 4. This shows which script ran.
    frame->Reload(4);
    EXPECT_EQ(Ids(frame.get()), (QList<int>{4, 5}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The first refresh in SQL mode moves the rows from the frame's own dataset
// to its query: the own dataset's controls come back on with the rest, the
// query keeps the after-scroll event a module bound to the rows, and the
// stored-data command works without objects behind the rows.
TEST_F(FrameCxGridTest, SqlModeQueryRowsKeepTheScrollEventFreeTheControlsAndShowStoredData)
{
    FillItems(3);
    WriteSqlFrame();
    std::unique_ptr<TItemsSqlFrame> frame = NewSqlFrame();
    int scrolls = 0;
    // The event is bound before the first Reload, while the rows still belong to the frame's own
    // dataset. That is the case in which it has to be carried over.
    frame->Dataset()->AfterScroll = [&scrolls](TDataSet *) { ++scrolls; };
    frame->Reload(3);
    ASSERT_NE(frame->QueryDataset(), nullptr);
    // Two accessors differ by one letter's case: Dataset() is the frame's own dataset, DataSet()
    // the one that holds the rows now. After the first refresh they are no longer the same object.
    ASSERT_EQ(frame->DataSet(), frame->QueryDataset());
    EXPECT_FALSE(frame->Dataset()->ControlsDisabled()) << "the dataset let go";
    EXPECT_FALSE(frame->QueryDataset()->ControlsDisabled());
    // Loading may scroll as well, so the count starts again here and the single move below must
    // give exactly 1.
    scrolls = 0;
    ASSERT_TRUE(frame->Grid()->SetCurrentSourceRow(2));
    EXPECT_EQ(scrolls, 1);
    frame->Reload(2);
    EXPECT_FALSE(frame->QueryDataset()->ControlsDisabled()) << "a second refresh stays on the query";
    EXPECT_EQ(Ids(frame.get()), (QList<int>{1, 2}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // Query rows have no objects: "Показать ПД" asks for its book all the same.
    BookRequests books;
    SetReferenceFormServices(&books);
    // The services pointer refers to a local object. The guard is declared after books, so it runs
    // first and clears the pointer before books is destroyed, even when a check ends the test
    // early.
    auto restore = qScopeGuard([] { SetReferenceFormServices(nullptr); });
    // The command is refused with an error for anyone but an administrator, as the last test
    // shows.
    listServices.admin = true;
    frame->Action("btShowPD")->trigger();
    EXPECT_EQ(books.books, QList<int>{6113});
    // The book lookup returned null, so errors the command may have reported are dropped here.
    errors.clear();
}

TEST_F(FrameCxGridTest, FilterFrameAllowsAndRunsTheRefreshAndKeepsItsValues)
{
    FillItems(5);
    WriteSqlFrame();
    const QString name = QStringLiteral("TItemsSqlFrame");
    // Both filter files must be written before the frame is made, because LoadSettings runs inside
    // NewSqlFrame.
    WriteDefinition(name, name + QStringLiteral(".filter"), AmountFilter);
    WriteDefinition(name, name + QStringLiteral(".filter.sql"), AmountFilterScript);
    std::unique_ptr<TItemsSqlFrame> frame = NewSqlFrame();
    TcxFrameFilter *filter = frame->FilterFrame();
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isVisible());
    // Vertical coordinates grow downwards, so the smaller top is the higher widget.
    EXPECT_LT(filter->geometry().top(), frame->Grid()->geometry().top()) << "above the grid";

    // The first reload marks the filter changed but loads nothing before OK.
    frame->Reload(4);
    // Reload(4) is not lost: its value waits in the frame until OK is pressed.
    EXPECT_TRUE(filter->FilterChanged);
    EXPECT_EQ(Ids(frame.get()), QList<int>{});
    filter->Rows().SetText(filter->Rows().IndexOf(QStringLiteral("AMOUNT")), QStringLiteral("2"));
    filter->OKButton()->click();
    // Both limits apply together: amount <= 4 from the earlier Reload and amount >= 2 from the
    // filter give 2, 3 and 4.
    EXPECT_EQ(Ids(frame.get()), (QList<int>{2, 3, 4}));
    filter->CloseButton()->click();
    EXPECT_FALSE(filter->isVisible());
    // Close merely hid the filter frame; the command shows the same object again, so the pointer
    // taken earlier is still good.
    frame->Action("aGridFilter")->trigger();
    EXPECT_TRUE(filter->isVisible());
    // The filter frame goes with its owner, so filter must not be used from here on.
    frame.reset();

    // The values wait for the next frame of the class.
    std::unique_ptr<TItemsSqlFrame> again = NewSqlFrame();
    // No OK was pressed on this second frame: the text is already there after loading. Row 0 is
    // the one row in the filter file.
    EXPECT_EQ(again->FilterFrame()->Rows().Text(0), QStringLiteral("2"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FrameCxGridTest, MarksToggleByTheHashCellAndStayGreen)
{
    FillItems(4);
    std::unique_ptr<TItemsFrame> frame(TFrameBasecxGrid::Create<TItemsFrame>(nullptr));
    frame->SetSession(session);
    frame->show();
    frame->SetList(AllItems());
    TGridView *grid = frame->Grid();
    const int hash = grid->FindColumn(QStringLiteral("ColumnChecked"));
    const QModelIndex cell = grid->Model()->index(1, hash);
    // Emitting the table's signal stands in for a mouse press on the cell, so no screen position
    // is needed.
    emit grid->Table()->pressed(cell);
    // Marks are kept as source row numbers, not ids: row 1 here is the item with id 2.
    EXPECT_EQ(frame->MarkedRecords, QList<int>{1});
    EXPECT_EQ(cell.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // The colour number has red in its lowest byte. 65280 is 0xFF00, so red is 0, green 255 and
    // blue 0.
    EXPECT_EQ(grid->RowColorsHook()(1).first, QColor(65280 & 0xff, (65280 >> 8) & 0xff, (65280 >> 16) & 0xff));
    // An invalid colour means the hook sets none for an unmarked row.
    EXPECT_FALSE(grid->RowColorsHook()(0).first.isValid());
    emit grid->Table()->pressed(cell);
    EXPECT_TRUE(frame->MarkedRecords.isEmpty()) << "a second click unmarks";

    // "Выбрать" and "Снять" act on the selected rows; the marks outlive scrolling.
    frame->SetMultiSelect(true);
    SelectRows(grid, {0, 2, 3});
    frame->Action("aMark")->trigger();
    grid->SetCurrentSourceRow(3);
    grid->SetCurrentSourceRow(0);
    EXPECT_EQ(frame->MarkedRecords, (QList<int>{0, 2, 3}));
    SelectRows(grid, {2});
    frame->Action("aUnMark")->trigger();
    // Unmarking takes away just the selected row 2; rows 0 and 3 keep their marks although they
    // are no longer selected.
    EXPECT_EQ(frame->MarkedRecords, (QList<int>{0, 3}));
    EXPECT_EQ(grid->Model()->index(2, hash).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST_F(FrameCxGridTest, ListModeDeletesTheSelectedRowsAfterOneQuestionAndReturnsToTheCurrentRow)
{
    FillItems(5);
    std::unique_ptr<TItemsFrame> frame(TFrameBasecxGrid::Create<TItemsFrame>(nullptr));
    frame->SetSession(session);
    frame->show();
    // Without automatic commit the count below could not change, since it is read outside the
    // frame's session.
    frame->SetAutoCommit(true);
    frame->SetList(AllItems());
    frame->SetMultiSelect(true);
    // The current row is set apart from the selection: id 4 is not among the rows to be deleted,
    // so the frame can return to it.
    frame->LocateRowID(4);
    SelectRows(frame->Grid(), {0, 1, 2});
    // A single answer is queued for three rows; the question list below confirms that it was asked
    // once.
    answers.answers = {mrYes};
    frame->Action("aDelete")->trigger();
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить строку?"});
    EXPECT_EQ(Count(), 2) << "committed";
    EXPECT_EQ(Ids(frame.get()), (QList<int>{4, 5}));
    EXPECT_EQ(frame->CurrentRowID().toInt(), 4);

    // No keeps the rows.
    answers.answers = {mrNo};
    frame->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 2);
}

// The rows of a frame may live in a session of their own (the object its
// dialog edits), while the program's session holds other pending work. With
// automatic commit every change of a row ends that row's session only: a
// post and a delete of one row or of several are committed there, and the
// program's session keeps its work uncommitted.
TEST_F(FrameCxGridTest, AutoCommitEndsTheRowsOwnSessionAndLeavesTheProgramsWorkAlone)
{
    FillItems(5);
    // Declared before the list, and the list before the frame, so that destruction runs the other
    // way: frame, list, then session.
    TFWPtr<TSDSession> rows(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TPDList> items(TPDList::CreateFromDM<TPDList>(rows.get(), nullptr, &TpdTestItem::Class()));
    items->LoadByFilter(QStringLiteral("0=0 order by id"), &TpdTestItem::Class());
    // An unsaved change in the program's session on id 5, a row the frame does not touch. It shows
    // whether a commit or rollback reaches the wrong session.
    TFWPtr<TpdTestItem> pending(TPDObject::CreateById<TpdTestItem>(session, TObjectID::fromInt(5)));
    pending->SetName(QStringLiteral("Главная"));
    pending->Save();
    ASSERT_TRUE(session->InTransaction());
    const auto stored = [this](int id) {
        return Scalar(QStringLiteral("select name from testitem where id = %1").arg(id)).toString();
    };

    std::unique_ptr<TItemsFrame> frame(TFrameBasecxGrid::Create<TItemsFrame>(nullptr));
    // The frame is given the program's session although its rows live in the other one, so the
    // commits must follow the list's session and not this one.
    frame->SetSession(session);
    frame->show();
    frame->SetAutoCommit(true);
    frame->SetList(items.get());
    // Declared last, so it runs first on leaving: the frame lets go of the list before either is
    // destroyed, also when an ASSERT returns early.
    auto release = qScopeGuard([&] { frame->SetList(nullptr); });

    ASSERT_TRUE(frame->LocateRowID(4));
    frame->Action("aEdit")->trigger();
    frame->DataSet()->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Строка"));
    frame->DataSet()->Post();
    EXPECT_EQ(stored(4), QStringLiteral("Строка")) << "the post committed the rows' session";

    ASSERT_TRUE(frame->LocateRowID(1));
    // One answer for each delete command: the first for the single row, the second for the two
    // rows together.
    answers.answers = {mrYes, mrYes};
    frame->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 4) << "the delete committed the rows' session";
    frame->SetMultiSelect(true);
    SelectRows(frame->Grid(), {0, 1}); // ids 2 and 3
    frame->Action("aDelete")->trigger();
    EXPECT_EQ(Count(), 2) << "several rows went in one commit of their session";
    EXPECT_EQ(Ids(frame.get()), (QList<int>{4, 5}));
    EXPECT_FALSE(rows->InTransaction());

    EXPECT_TRUE(session->InTransaction()) << "the program's session was neither committed nor rolled back";
    // Read before the rollback, this shows that the new name was still uncommitted. The same
    // reading after it shows that the name had not reached the table.
    EXPECT_EQ(stored(5), QStringLiteral("Item 5"));
    session->Rollback();
    EXPECT_EQ(stored(5), QStringLiteral("Item 5"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(FrameCxGridTest, SqlModeChecksEverySelectedRowBeforeDeletingAndNamesTheOnesThatFail)
{
    FillItems(5);
    WriteSqlFrame();
    std::unique_ptr<TItemsSqlFrame> frame = NewSqlFrame();
    frame->SetAutoCommit(true);
    // With :DocID 5 all five items load, so rows 0, 1 and 2 are ids 1, 2 and 3.
    frame->Reload(5);
    frame->SetMultiSelect(true);
    SelectRows(frame->Grid(), {0, 1, 2});
    // Row 2 went meanwhile: the others are still deleted, 2 is named.
    Direct(QStringLiteral("delete from testitem where id = 2"));
    answers.answers = {mrYes};
    frame->Action("aDelete")->trigger();
    EXPECT_EQ(answers.questions, QStringList{"Вопрос: Удалить запис(и)ь?"});
    // The preset button is No, so a careless Enter does not delete.
    EXPECT_EQ(answers.defaults, QList<int>{mbNo});
    // Ids 1 and 3 were deleted by the frame and 2 by the direct statement; one missing row did not
    // hold back the other two.
    EXPECT_EQ(Scalar("select list(id) from (select id from testitem order by id)").toString(), QStringLiteral("4,5"));
    // A fatal check, because first() on an empty list is not allowed.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages.first().contains(QStringLiteral("2: "))) << answers.messages.first().toStdString();
    EXPECT_EQ(Ids(frame.get()), (QList<int>{4, 5}));

    // Only refused rows: no question, one message, nothing deleted.
    SelectRows(frame->Grid(), {0});
    Direct(QStringLiteral("delete from testitem where id = 4"));
    frame->Action("aDelete")->trigger();
    // Still the one question from the first deletion. The check of the rows comes before the
    // question, and with no row left to delete there is nothing to ask.
    EXPECT_EQ(answers.questions.size(), 1);
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST_F(FrameCxGridTest, ForEachSelectedGoesLastFirstAndTheSmallCommandsKeepTheirRules)
{
    FillItems(4);
    std::unique_ptr<TItemsFrame> frame(TFrameBasecxGrid::Create<TItemsFrame>(nullptr));
    frame->SetSession(session);
    frame->show();
    frame->SetList(AllItems());
    frame->SetMultiSelect(true);
    SelectRows(frame->Grid(), {0, 2, 3});
    QStringList seen;
    // The 7 is handed unchanged to the callback with each object and shows up after the slash in
    // the expected texts.
    frame->ForEachSelected(7, false, false, [&seen](TPDObject *object, const QVariant &value) {
        seen << static_cast<TpdTestItem *>(object)->Name() + "/" + value.toString();
    });
    // Rows 0, 2 and 3 are visited as 3, 2, 0. Going backwards, a callback that removes its row
    // does not shift the rows still to come.
    EXPECT_EQ(seen, (QStringList{"Item 4/7", "Item 3/7", "Item 1/7"}));
    EXPECT_EQ(frame->Grid()->SelectedCount(), 0);

    // Paste only while a row is edited; copy takes the focused cell.
    const int name = frame->Grid()->FindColumn(QStringLiteral("Name"));
    // Sets the focused cell to Name in row 0, which copy reads and paste later writes.
    frame->Grid()->Table()->setCurrentIndex(frame->Grid()->Model()->index(0, name));
    frame->Action("btCopyText")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Item 1"));
    QApplication::clipboard()->setText(QStringLiteral("Pasted"));
    frame->Action("btPasteText")->trigger();
    // The row was not being edited, so the paste left the name alone.
    EXPECT_EQ(static_cast<TpdTestItem *>(frame->CurrentObject())->Name(), QStringLiteral("Item 1"));
    frame->Action("aEdit")->trigger();
    ASSERT_TRUE(frame->DataSet()->IsEditing());
    frame->Action("btPasteText")->trigger();
    EXPECT_EQ(static_cast<TpdTestItem *>(frame->CurrentObject())->Name(), QStringLiteral("Pasted"));
    // Drops the pasted text and ends editing, so that the double click checks below start from a
    // row at rest.
    frame->DataSet()->Cancel();

    // A double click edits while editing is enabled, else runs the view.
    int views = 0;
    // The handler counts the runs of the view command, so the test can tell which of the two a
    // double click chose.
    frame->SetHandler(QStringLiteral("aForm"), [&views] { ++views; });
    frame->SetReadOnly(true);
    EXPECT_FALSE(frame->Action("aEdit")->isEnabled());
    emit frame->Grid()->rowDoubleClicked(0, name);
    EXPECT_EQ(views, 1);
    EXPECT_FALSE(frame->DataSet()->IsEditing());
    frame->SetReadOnly(false);
    emit frame->Grid()->rowDoubleClicked(0, name);
    // The count staying at 1 shows that the second double click went to editing and did not run
    // the view as well.
    EXPECT_EQ(views, 1);
    EXPECT_TRUE(frame->DataSet()->IsEditing());
    frame->DataSet()->Cancel();

    // Without a filter frame, and the property browser for administrators only.
    frame->Action("aGridFilter")->trigger();
    frame->Action("btShowPD")->trigger();
    // The two refusals arrive by different ways: the missing filter as a form message, the
    // administrator check as an error.
    EXPECT_EQ(formMessages, QStringList{"Фильтр не настроен."});
    EXPECT_EQ(errors, QStringList{"Данная функция доступно только для администратора."});
    errors.clear();
}

#include "tst_frame_cx_grid.moc"
