/*
 * Drives a grid and an in-memory dataset together and checks what each shows after the other
 * changes. The fixture joins a small dataset to a visible grid; tests sort, group, filter, select
 * and edit through the grid, or move and change records through the dataset, then read the grid's
 * model and panes. Two numberings meet in the checks: source rows count from 0 in dataset order,
 * record numbers from 1, and the model maps display rows to source rows. The last test runs the
 * main operations on 100,000 rows.
 */
#include "grid/grid_delegate.h"
#include "grid/grid_record_card.h"
#include "grid/grid_view.h"
#include "tst_grid_util.h"

#include "dataset/fw_mem_dataset.h"
#include "rs_storage.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A grid over six rows with bands "Документ" (fixed left), "Суммы" and "Прочее".
class GridViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("Num"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
        ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
        ds.AddFieldDef(QStringLiteral("Cur"), TFieldType::String, 3);
        ds.AddFieldDef(QStringLiteral("Rem"), TFieldType::Memo);
        // Values stand in the order of the field definitions above. The tests lean on these
        // numbers: Sum adds up to 143.75, "Акт" occurs twice (records 2 and 6), and Cur makes
        // three groups, BYR with 2 rows, EUR with 1 and USD with 3.
        ds.SetRows({{1, QStringLiteral("Счёт"), 10.0, QStringLiteral("USD"), QStringLiteral("первый\nвторая строка")},
                    {2, QStringLiteral("Акт"), 20.0, QStringLiteral("BYR"), QString()},
                    {3, QStringLiteral("Заказ"), 5.5, QStringLiteral("USD"), QStringLiteral("срочно")},
                    {4, QStringLiteral("Договор"), 100.0, QStringLiteral("EUR"), QString()},
                    {5, QStringLiteral("Платёж"), 1.25, QStringLiteral("BYR"), QString()},
                    {6, QStringLiteral("Акт"), 7.0, QStringLiteral("USD"), QString()}});
        ds.Open();
        grid.resize(800, 400);
        BuildColumns(grid);
        grid.SetDataSet(&ds);
        // Shown here because isVisible() on a pane is true only when its parents are visible too.
        grid.show();
    }

    // Kept apart from SetUp so that the layout tests can give a second grid the same bands and
    // columns. The last argument of GridCol is the index of a band, so the bands are added first.
    void BuildColumns(TGridView &g)
    {
        g.AddBand({QStringLiteral("Документ"), true, TGridFixedKind::Left});
        g.AddBand({QStringLiteral("Суммы"), true, TGridFixedKind::None});
        g.AddBand({QStringLiteral("Прочее"), true, TGridFixedKind::None});
        g.AddColumn(GridCol(QStringLiteral("Num"), TGridColumnKind::Number, 0));
        g.AddColumn(GridCol(QStringLiteral("Name"), TGridColumnKind::Text, 0));
        TGridColumn sum = GridCol(QStringLiteral("Sum"), TGridColumnKind::Currency, 1);
        sum.FooterSummary = TGridSummaryKind::Sum;
        g.AddColumn(sum);
        g.AddColumn(GridCol(QStringLiteral("Cur"), TGridColumnKind::CurrencyIso, 1));
        g.AddColumn(GridCol(QStringLiteral("Rem"), TGridColumnKind::Memo, 2));
    }

    // Looks the index up afresh on each call, since removing a column shifts the ones after it.
    // The result is -1 when no column has the field.
    int C(const char *name) const { return grid.FindColumn(QString::fromLatin1(name)); }

    // Declared before the grid, so it is destroyed after it: the grid never outlives the dataset
    // it is attached to.
    TMemDataset ds;
    TGridView grid;
};

} // namespace

TEST_F(GridViewTest, BandsGatherTheirColumnsAndFixedBandsStayInAPane)
{
    // Columns stand by band; the row number leads.
    const QList<int> visual = grid.VisualColumns();
    // Index 0 is the row number column. BuildColumns does not add it; the grid brings it itself.
    EXPECT_EQ(visual, (QList<int>{0, C("Num"), C("Name"), C("Sum"), C("Cur"), C("Rem")}));
    EXPECT_GT(grid.Table()->BandedHeader()->BandHeight(), 0);

    // The left pane shows the row number and the fixed band, nothing else.
    TGridTable *left = grid.LeftPane();
    EXPECT_TRUE(left->isVisible());
    EXPECT_FALSE(left->isColumnHidden(0));
    EXPECT_FALSE(left->isColumnHidden(C("Name")));
    EXPECT_TRUE(left->isColumnHidden(C("Sum")));
    // The pane is exactly as wide as the columns it shows: the row number and the two columns of
    // band 0.
    EXPECT_EQ(grid.LeftPaneWidth(), grid.ColumnWidth(0) + grid.ColumnWidth(C("Num")) + grid.ColumnWidth(C("Name")));
    EXPECT_EQ(left->width(), grid.LeftPaneWidth());
    EXPECT_FALSE(grid.RightPane()->isVisible());

    // A column moved into another band joins it; a hidden band hides its columns.
    grid.MoveColumn(C("Rem"), 1, 0);
    // Rem went to position 0 of band 1, so it now stands before Sum and Cur, which keep their
    // order.
    EXPECT_EQ(grid.VisualColumns(), (QList<int>{0, C("Num"), C("Name"), C("Rem"), C("Sum"), C("Cur")}));
    // This is a copy of the band; a change to it takes effect only through SetBand.
    TGridBand sums = grid.Band(1);
    sums.Fixed = TGridFixedKind::Right;
    grid.SetBand(1, sums);
    EXPECT_TRUE(grid.RightPane()->isVisible());
    EXPECT_EQ(grid.VisualColumns().last(), C("Cur"));
    sums.Visible = false;
    grid.SetBand(1, sums);
    EXPECT_FALSE(grid.IsColumnShown(C("Sum")));
    EXPECT_TRUE(grid.Table()->isColumnHidden(C("Sum")));
    // The hidden band was the only one fixed on the right, so its pane goes as well.
    EXPECT_FALSE(grid.RightPane()->isVisible());

    grid.SetShowBands(false);
    EXPECT_EQ(grid.Table()->BandedHeader()->BandHeight(), 0);
}

// Columns removed together take their widths with them; the others keep
// theirs, and the row number is never removed.
TEST_F(GridViewTest, RemovedColumnsTakeTheirWidthsAndTheOthersKeepTheirs)
{
    // Each column gets a different width, so a width that slid over to a neighbour would show up
    // below.
    grid.SetColumnWidth(C("Num"), 41);
    grid.SetColumnWidth(C("Name"), 142);
    grid.SetColumnWidth(C("Sum"), 83);
    grid.SetColumnWidth(C("Cur"), 64);
    grid.SetColumnWidth(C("Rem"), 125);
    // The list is out of order, names Sum twice, and holds the row number column (0) and an index
    // past the end (99). Only Num and Sum may go, so 6 columns become 4. C() is evaluated for the
    // whole list before anything is removed, so the indexes all belong to the old numbering.
    grid.RemoveColumns({C("Sum"), 0, C("Num"), C("Sum"), 99});
    ASSERT_EQ(grid.ColumnCount(), 4);
    EXPECT_EQ(grid.Column(0).Kind, TGridColumnKind::RowNumber);
    EXPECT_EQ(C("Num"), -1);
    EXPECT_EQ(C("Sum"), -1);
    EXPECT_EQ(grid.ColumnWidth(C("Name")), 142);
    EXPECT_EQ(grid.ColumnWidth(C("Cur")), 64);
    EXPECT_EQ(grid.ColumnWidth(C("Rem")), 125);
    EXPECT_EQ(grid.VisualColumns(), (QList<int>{0, C("Name"), C("Cur"), C("Rem")}));
    // A list with nothing but the row number column in it changes nothing.
    grid.RemoveColumns({0});
    EXPECT_EQ(grid.ColumnCount(), 4);
}

TEST_F(GridViewTest, RowNumbersAreRecordNumbersAndTakeNoFocus)
{
    // Records 2 and 6 are both "Акт" and come first; the check below expects the tie to keep
    // dataset order, so record 2 leads.
    grid.SortBy(C("Name"), Qt::AscendingOrder);
    TGridModel *m = grid.Model();
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("2")); // "Акт" is record 2
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("№ пп"));
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);

    // Moving left from the first real column does not land on the row number.
    grid.Table()->setFocus();
    grid.Table()->setCurrentIndex(m->index(0, C("Num")));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // sendEvent delivers the key at once, so the current cell can be checked on the next line
    // without running the event loop.
    QApplication::sendEvent(grid.Table(), &left);
    EXPECT_EQ(grid.Table()->currentIndex().column(), C("Num"));

    grid.SetShowRowNumbers(false);
    EXPECT_TRUE(grid.Table()->isColumnHidden(0));
}

TEST_F(GridViewTest, FollowsTheDatasetCursorBothWays)
{
    // Source row 3 is record 4. In the other direction, the record with Num 6 is the last one,
    // source row 5.
    ASSERT_TRUE(grid.SetCurrentSourceRow(3));
    EXPECT_EQ(ds.RecNo(), 4);
    ds.Locate(QStringLiteral("Num"), 6);
    EXPECT_EQ(grid.CurrentSourceRow(), 5);

    // Grouped, moving the dataset opens the group of its row.
    grid.GroupBy(C("Cur"));
    ds.Locate(QStringLiteral("Num"), 2);
    EXPECT_EQ(grid.CurrentSourceRow(), 1);
    // Record 2 is the first BYR row, so the display row just above it must be the header of its
    // group.
    EXPECT_TRUE(grid.Model()->IsGroupRow(grid.Table()->currentIndex().row() - 1));
}

TEST_F(GridViewTest, GroupRowsOpenByKeyboardAndDoubleClick)
{
    grid.GroupBy(C("Cur"));
    TGridModel *m = grid.Model();
    // The groups start closed, so only their three header rows are there: BYR, EUR and USD.
    ASSERT_EQ(m->rowCount(), 3);
    grid.Table()->setCurrentIndex(m->index(0, C("Num")));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(grid.Table(), &right);
    EXPECT_EQ(m->rowCount(), 5); // BYR opened: two rows
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier);
    QApplication::sendEvent(grid.Table(), &minus);
    EXPECT_EQ(m->rowCount(), 3);
    // Row 2 is the USD header. Opening its 3 records turns 3 rows into 6. The click aims at the
    // Sum column because the main table shows it, while Num and Name are shown by the left pane.
    const QRect cell = grid.Table()->visualRect(m->index(2, C("Sum")));
    QTest::mouseDClick(grid.Table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(m->rowCount(), 6);
    // Painting group rows and the preview line does not disturb anything.
    grid.SetPreviewColumn(C("Rem"), 2);
    // The preview takes room in addition to the row's own cells, so the row must be strictly
    // higher than the preview alone.
    EXPECT_GT(grid.RowHeight(), grid.PreviewHeight());
    EXPECT_FALSE(grid.grab().isNull());
}

TEST_F(GridViewTest, MultiSelectionGivesSourceRowsInDisplayOrder)
{
    grid.SetMultiSelect(true);
    // By falling Sum the source rows stand as 3 (100), 1 (20), 0 (10), 5 (7), 2 (5.5), 4 (1.25).
    grid.SortBy(C("Sum"), Qt::DescendingOrder);
    QItemSelectionModel *selection = grid.Table()->selectionModel();
    TGridModel *m = grid.Model();
    grid.ClearSelection(); // the current row was selected when the grid opened
    // Display rows 0 and 1 are source rows 3 and 1, and display row 4 in the next line is source
    // row 2. Each range spans all columns, yet SelectedCount counts rows, not cells.
    selection->select(QItemSelection(m->index(0, 0), m->index(1, m->columnCount() - 1)), QItemSelectionModel::Select);
    selection->select(QItemSelection(m->index(4, 0), m->index(4, m->columnCount() - 1)), QItemSelectionModel::Select);
    EXPECT_EQ(grid.SelectedSourceRows(), (QList<int>{3, 1, 2}));
    EXPECT_EQ(grid.SelectedCount(), 3);
    // The selection follows its rows through a new sort and a regrouping.
    grid.SortBy(C("Sum"), Qt::AscendingOrder);
    EXPECT_EQ(grid.SelectedSourceRows(), (QList<int>{2, 1, 3}));
    // Groups are to open from the start, so that the selected records still have display rows
    // after the regrouping.
    grid.Model()->SetExpandGroupsByDefault(true);
    grid.GroupBy(C("Cur"));
    EXPECT_EQ(grid.SelectedSourceRows().size(), 3);

    grid.SetMultiSelect(false);
    ASSERT_TRUE(grid.SetCurrentSourceRow(2));
    // With multi-selection off, the selection is just the current row.
    EXPECT_EQ(grid.SelectedSourceRows(), (QList<int>{2}));
}

TEST_F(GridViewTest, FooterShowsSummariesAndFollowsTheRows)
{
    grid.SetShowFooter(true);
    EXPECT_EQ(grid.Model()->FooterText(C("Sum")), QStringLiteral("143.75"));
    // The "0" in the format is the place of the number: with six records the text reads "Кол-во:
    // 6".
    grid.SetFooterSummary(C("Sum"), TGridSummaryKind::Count, QStringLiteral("Кол-во: 0"));
    EXPECT_EQ(grid.Model()->FooterText(C("Sum")), QStringLiteral("Кол-во: 6"));
    ds.SetRecNo(1);
    // Nothing is called on the grid after this; the footer has to follow the dataset on its own,
    // from 6 to 5.
    ds.Delete();
    EXPECT_EQ(grid.Model()->FooterText(C("Sum")), QStringLiteral("Кол-во: 5"));
    const QRect cell = grid.FooterCellRect(C("Sum"));
    EXPECT_EQ(cell.width(), grid.ColumnWidth(C("Sum")));
    // Sum is in a band that is not fixed, so its footer cell may not start under the left pane.
    EXPECT_GE(cell.left(), grid.LeftPaneWidth());
}

TEST_F(GridViewTest, RecordCardShowsTheCurrentRowAfterTheDelay)
{
    // Each entry gives a caption, a field and whether it is a heading. "Номер" comes before the
    // first heading, so the card puts it under a top item of its own, "Описание"; with "Суммы"
    // that makes two top items.
    grid.SetRecordCardRows({{QStringLiteral("Номер"), QStringLiteral("Num"), false},
                            {QStringLiteral("Суммы"), QString(), true},
                            {QStringLiteral("Сумма"), QStringLiteral("Sum"), false}});
    TGridRecordCard *card = grid.RecordCard();
    ASSERT_EQ(card->topLevelItemCount(), 2);
    EXPECT_EQ(card->topLevelItem(0)->text(0), QStringLiteral("Описание"));
    EXPECT_EQ(card->topLevelItem(0)->child(0)->text(0), QStringLiteral("Номер"));
    EXPECT_EQ(card->topLevelItem(1)->child(0)->text(0), QStringLiteral("Сумма"));

    // The delay never runs out by itself here: the test plays the clock and
    // fires the card's timer when the delay would have passed.
    grid.SetRecordCardDelay(24 * 60 * 60 * 1000);
    // QTimer's timeout is a private signal, so it is raised through the meta-object instead of
    // with emit. The ASSERT inside leaves only this lambda; the test itself goes on.
    const auto delayPassed = [this] {
        ASSERT_TRUE(grid.RecordCardTimer()->isActive());
        QMetaObject::invokeMethod(grid.RecordCardTimer(), "timeout");
    };
    grid.SetRecordCardVisible(true);
    int requests = 0;
    // Counts the loads, so that a second load with the same values would not go unnoticed.
    QObject::connect(&grid, &TGridView::recordCardRequested, [&requests](int) { ++requests; });
    for (int r = 0; r < 6; ++r)
        grid.SetCurrentSourceRow(r); // quick moves load the card once
    // All six moves are done, but the delay has not passed, so the card is still empty. Once it
    // passes, only the last row (source row 5, Num 6) is loaded.
    EXPECT_EQ(card->ValueText(QStringLiteral("Num")), QString());
    EXPECT_EQ(requests, 0);
    delayPassed();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(card->ValueText(QStringLiteral("Num")), QStringLiteral("6"));
    // The signal was raised by hand, which does not stop a QTimer, so the handler behind it must
    // have stopped the timer.
    EXPECT_FALSE(grid.RecordCardTimer()->isActive());

    // With the splitter closed the card waits, and catches up when opened.
    grid.Splitter()->setSizes({800, 0});
    grid.SetCurrentSourceRow(2);
    delayPassed();
    EXPECT_EQ(card->ValueText(QStringLiteral("Num")), QStringLiteral("6"));
    EXPECT_EQ(requests, 1);
    grid.Splitter()->setSizes({600, 200});
    // No row is moved in between: opening the splitter alone must start the timer again, as
    // delayPassed checks first. The card then loads source row 2, whose sum is 5.5.
    delayPassed();
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(card->ValueText(QStringLiteral("Sum")), QStringLiteral("5.5"));
}

TEST_F(GridViewTest, LayoutRoundTripsThroughStorageAndFile)
{
    // The steps up to SaveLayout touch width, order, visibility, sorting, grouping, footer,
    // filter, selection mode and bands, so that a setting lost on the way makes the comparison
    // fail.
    grid.SetColumnWidth(C("Name"), 170);
    grid.MoveColumn(C("Cur"), 1, 0);
    grid.SetColumnVisible(C("Rem"), false);
    grid.SortBy(C("Sum"), Qt::DescendingOrder);
    grid.GroupBy(C("Cur"));
    grid.SetFooterSummary(C("Sum"), TGridSummaryKind::Average);
    grid.Model()->SetColumnFilter(C("Name"), QStringLiteral("акт"));
    grid.SetMultiSelect(true);
    grid.SetShowBands(false);
    TGridBand other = grid.Band(2);
    other.Fixed = TGridFixedKind::Right;
    grid.SetBand(2, other);
    const TGridLayout saved = grid.SaveLayout();

    // Comparing whole layouts covers every saved setting; the other checks make sure the loaded
    // values really act on the copy. The filter "акт" leaves 2 data rows, records 2 and 6, so it
    // matches without regard to case.
    auto check = [&](TGridView &copy) {
        EXPECT_EQ(copy.SaveLayout(), saved);
        EXPECT_EQ(copy.ColumnWidth(copy.FindColumn(QStringLiteral("Name"))), 170);
        EXPECT_EQ(copy.Model()->GroupColumns(), (QList<int>{copy.FindColumn(QStringLiteral("Cur"))}));
        EXPECT_EQ(copy.Model()->DataRowCount(), 2);
        EXPECT_TRUE(copy.MultiSelect());
        EXPECT_FALSE(copy.ShowBands());
    };
    TrsStorage storage;
    grid.SaveLayoutToStorage(storage, QStringLiteral("\\Config\\Лист 1"));
    {
        TGridView copy;
        BuildColumns(copy);
        copy.SetDataSet(&ds);
        ASSERT_TRUE(copy.LoadLayoutFromStorage(storage, QStringLiteral("\\Config\\Лист 1")));
        check(copy);
        // A name that was not saved gives false rather than an exception.
        EXPECT_FALSE(copy.LoadLayoutFromStorage(storage, QStringLiteral("\\Config\\Лист 2")));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Итоги.grid"));
    grid.SaveLayoutToFile(path);
    {
        TGridView copy;
        BuildColumns(copy);
        // A column the layout does not know keeps its place at the end.
        copy.AddColumn(GridCol(QStringLiteral("Extra"), TGridColumnKind::Text, 2));
        copy.SetDataSet(&ds);
        ASSERT_TRUE(copy.LoadLayoutFile(path));
        EXPECT_EQ(copy.VisualColumns().last(), copy.FindColumn(QStringLiteral("Extra")));
        EXPECT_EQ(copy.Model()->GroupColumns().size(), 1);
    }
}

// A grid whose layout file is not there yet is fitted to its rows when they
// come (lists load after their layout); a saved layout keeps its widths.
TEST_F(GridViewTest, WithoutASavedLayoutTheColumnsFitTheRowsThatComeLater)
{
    QTemporaryDir dir;
    TMemDataset later;
    later.AddFieldDef(QStringLiteral("Num"), TFieldType::Integer);
    later.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 200);
    const QString longName = QStringLiteral("Общество с ограниченной ответственностью «Длинное имя»");
    // The rows are handed over now, but the dataset stays closed, so a grid attached to it has
    // none to show until Open.
    later.SetRows({{1, longName}, {2, QStringLiteral("Акт")}});
    // True when the Name column is at least as wide as the long name drawn in the table's font.
    const auto fitted = [&](TGridView &g) {
        const int name = g.FindColumn(QStringLiteral("Name"));
        return g.ColumnWidth(name) >= g.Table()->fontMetrics().horizontalAdvance(longName);
    };
    const auto build = [&](TGridView &g) {
        g.AddBand({QStringLiteral("Документ"), true, TGridFixedKind::None});
        g.AddColumn(GridCol(QStringLiteral("Num"), TGridColumnKind::Number, 0));
        g.AddColumn(GridCol(QStringLiteral("Name"), TGridColumnKind::Text, 0));
        g.resize(900, 300);
        g.show();
        g.SetDataSet(&later);
    };
    {
        TGridView fresh;
        build(fresh);
        // The result is false because the file is missing, and the grid has no rows to fit its
        // columns to. The fit therefore has to wait for Open.
        EXPECT_FALSE(fresh.LoadLayoutFile(dir.filePath(QStringLiteral("Лист 1.grid"))));
        EXPECT_FALSE(fitted(fresh)) << "no rows yet";
        later.Open();
        EXPECT_TRUE(fitted(fresh)) << "fitted when the rows came";
        // 70 is far too narrow for the long name, so a fit done by mistake in the second grid
        // would be seen at once.
        fresh.SetColumnWidth(fresh.FindColumn(QStringLiteral("Name")), 70);
        fresh.SaveLayoutToFile(dir.filePath(QStringLiteral("Лист 1.grid")));
        // Closed again so that the second grid also loads its layout before any rows come.
        later.Close();
    }
    TGridView saved;
    build(saved);
    EXPECT_TRUE(saved.LoadLayoutFile(dir.filePath(QStringLiteral("Лист 1.grid"))));
    later.Open();
    EXPECT_EQ(saved.ColumnWidth(saved.FindColumn(QStringLiteral("Name"))), 70) << "the saved width stays";
}

TEST_F(GridViewTest, ABrokenLayoutFileIsDroppedAndTheGridStartsAfresh)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Лист 1.grid"));
    EXPECT_FALSE(grid.LoadLayoutFile(path)); // missing: best fit only
    // Gives the grid something to lose: starting afresh must also clear the group summaries set
    // before.
    grid.AddGroupSummary({QString(), QStringLiteral("Sum"), TGridSummaryKind::Sum, QString()});
    // One text without any section, one whose column count is not a number, and one with a version
    // that is not accepted.
    const char *broken[] = {"garbage without sections", "[Grid]\nVersion=1\nColumns=x\n", "[Grid]\nVersion=7\n"};
    for (const char *text : broken) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing writes out the buffered text; the grid opens the file by its path right after.
        file.close();
        EXPECT_FALSE(grid.LoadLayoutFile(path)) << text;
        // The bad file is deleted, so it cannot fail again at the next start.
        EXPECT_FALSE(QFile::exists(path)) << text;
        EXPECT_TRUE(grid.Model()->GroupSummaries().isEmpty());
    }
    // FromText reports bad input, here a negative width, by an exception, while LoadLayoutFile
    // answers false.
    EXPECT_THROW(TGridLayout::FromText("[Grid]\nVersion=1\nColumns=1\n[Column0]\nWidth=-5\n"), Exception);
    // Texts with line breaks and backslashes survive the file.
    TGridLayout layout;
    // The strings hold a backslash, both kinds of line break and an equals sign, which all mean
    // something in a text made of key=value lines.
    layout.Columns << TGridLayoutColumn{QStringLiteral("a\\b\nc=d"), 0, 0, 10, true, -1, Qt::AscendingOrder, -1,
                                        TGridSummaryKind::None, true, QStringLiteral("x\ry")};
    EXPECT_EQ(TGridLayout::FromText(layout.ToText()), layout);
}

TEST_F(GridViewTest, ReadOnlyLookAndButtonColumns)
{
    grid.SetReadOnly(true);
    TGridModel *m = grid.Model();
    EXPECT_FALSE(m->flags(m->index(0, C("Name"))) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.HasReadOnlyLook(C("Name")));
    grid.SetReadOnly(false);
    EXPECT_TRUE(m->flags(m->index(0, C("Name"))) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.HasReadOnlyLook(C("Name")));

    TGridColumn name = grid.Column(C("Name"));
    name.Kind = TGridColumnKind::Button;
    // Column() was copied into a local variable, so the new kind reaches the grid only through
    // this call.
    grid.UpdateColumn(C("Name"), name);
    grid.SetColumnReadOnly(C("Name"), true);
    QList<QPair<int, int>> clicks;
    QObject::connect(&grid, &TGridView::columnButtonClicked,
                     [&clicks](int column, int sourceRow) { clicks.append({column, sourceRow}); });
    grid.SetCurrentSourceRow(2);
    // The ellipsis of a read-only button column still calls its picker. The
    // column sits in the fixed band, so the click goes to the left pane.
    TGridTable *pane = grid.LeftPane();
    const QRect cell = pane->visualRect(m->index(2, C("Name")));
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier, TGridDelegate::ButtonRect(cell).center());
    // Exactly one signal for one click. The grid is unsorted here, so display row 2 is also source
    // row 2.
    EXPECT_EQ(clicks, (QList<QPair<int, int>>{{C("Name"), 2}}));
}

// A new row cancelled while a cell editor is open on it: the row, its editor
// and nothing else go, whatever order the rows stand in and wherever the row
// was made; the cursor lands on a remaining row of the dataset.
TEST_F(GridViewTest, CancellingANewRowWithItsEditorOpenRemovesOnlyThatRow)
{
    struct Case
    {
        const char *name;
        bool append;            // else inserted before record 3
        const char *sortColumn; // nullptr: the dataset's order
        Qt::SortOrder order;
        const char *editColumn; // "Name" sits in the fixed pane
    };
    // The cases mix the place of the new record, the sort order and the pane of the editor,
    // because display row and source row differ in each. All of them run on one grid, so each must
    // leave the six records as it found them.
    const Case cases[] = {
        {"appended, unsorted", true, nullptr, Qt::AscendingOrder, "Sum"},
        {"appended, in the fixed pane", true, nullptr, Qt::AscendingOrder, "Name"},
        {"inserted in the middle", false, nullptr, Qt::AscendingOrder, "Sum"},
        {"appended, sorted descending", true, "Num", Qt::DescendingOrder, "Sum"},
        {"inserted, sorted by name", false, "Name", Qt::AscendingOrder, "Name"},
    };
    grid.activateWindow();
    // A widget gets the keyboard focus only in an active window, and the keys below go to the
    // focus widget.
    QApplication::setActiveWindow(&grid);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sortColumn)
            grid.SortBy(C(c.sortColumn), c.order);
        else
            grid.Model()->ClearSort();
        // Puts the cursor on record 3, which Insert uses as its place. Append adds the row at the
        // end instead.
        ds.SetRecNo(3);
        if (c.append)
            ds.Append();
        else
            ds.Insert();
        ASSERT_EQ(grid.Model()->rowCount(), 7);
        const int newRow = ds.CurrentRow();
        ASSERT_EQ(grid.CurrentSourceRow(), newRow);
        // A column hidden in the left pane is shown by the main table, so this picks the view in
        // which the cell can be edited: the left pane for "Name", the main table for "Sum".
        TGridTable *table = grid.LeftPane()->isColumnHidden(C(c.editColumn)) ? grid.Table() : grid.LeftPane();
        const QModelIndex cell = grid.Model()->index(grid.Table()->currentIndex().row(), C(c.editColumn));
        table->setFocus();
        table->edit(cell);
        ASSERT_TRUE(table->IsEditing());
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        // Leaves typed text in the editor that has not been stored when the record is cancelled.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));

        ds.Cancel();
        // Lets work that was queued during the cancel run before the checks, so that a late update
        // of the removed row would show up here.
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();

        EXPECT_EQ(ds.RecordCount(), 6);
        EXPECT_EQ(grid.Model()->rowCount(), 6);
        EXPECT_FALSE(table->IsEditing());
        // Every remaining record stands once in the grid.
        QList<int> shown;
        for (int r = 0; r < grid.Model()->rowCount(); ++r)
            shown << grid.Model()->SourceRowOf(r);
        // Sorted because the display order differs from case to case; only a missing or doubled
        // row matters.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, (QList<int>{0, 1, 2, 3, 4, 5}));
        QList<int> nums;
        ds.First();
        while (!ds.Eof()) {
            nums << ds.FieldByName(QStringLiteral("Num"))->AsInteger();
            ds.Next();
        }
        EXPECT_EQ(nums, (QList<int>{1, 2, 3, 4, 5, 6}));
        // The cursor link must have survived the cancel: record 2 is source row 1.
        ds.SetRecNo(2);
        EXPECT_EQ(grid.CurrentSourceRow(), 1);
    }
}

TEST(GridViewSpeed, AHundredThousandRowsOpenScrollAndSortWithoutAPause)
{
    TMemDataset ds;
    // Names run backwards, from "Строка 99999" in row 0 to "Строка 0" in the last row, so sorting
    // has to move the rows. The sums take only the 977 values from 0 to 976.
    FillHundredThousand(
        ds, [](int i) { return QStringLiteral("Строка %1").arg(99999 - i); }, [](int i) { return double(i % 977); });
    TGridView grid;
    grid.resize(900, 600);
    grid.SetDataSet(&ds);
    grid.CreateDefaultColumns();
    grid.SetShowFooter(true);
    // The default columns follow the row number in field order: 1 is ID, 2 is Name and 3 is Sum.
    grid.SetFooterSummary(3, TGridSummaryKind::Sum);
    grid.show();
    QApplication::processEvents();

    grid.Table()->scrollToBottom();
    // grab() paints the grid at once, so the rows at the bottom are really drawn.
    EXPECT_FALSE(grid.grab().isNull());
    grid.Table()->verticalScrollBar()->setValue(grid.Table()->verticalScrollBar()->maximum() / 2);
    EXPECT_FALSE(grid.grab().isNull());

    grid.SortBy(2, Qt::AscendingOrder);
    QApplication::processEvents();
    EXPECT_EQ(grid.Model()->DisplayText(grid.Model()->SourceRowOf(0), 2), QStringLiteral("Строка 0"));

    grid.GroupBy(3);
    QApplication::processEvents();
    EXPECT_FALSE(grid.grab().isNull());
    // One closed header row for each of the 977 different sums.
    EXPECT_EQ(grid.Model()->rowCount(), 977);
}
