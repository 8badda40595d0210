// The DB grid: the kept selection, its option sets, the header and footer
// menus of the program's menu manager, the read-only look, the walk to the
// next editable column and the export.
#include "grid/db_grid.h"
#include "grid/db_grid_menus.h"
#include "list/list_dialogs.h"
#include "list/list_export.h"
#include "list_fakes.h"
#include "scripted_dialogs.h"
#include "tst_grid_util.h"

#include "dataset/fw_mem_dataset.h"
#include "form_base_db.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shows a grid of six data columns in two bands over four rows. Source rows count from 0 while
// dataset record numbers count from 1, and column 0 is the grid's own row number, so tests look
// columns up by name instead of relying on the order they were added.
class DBGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("Num"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
        ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
        ds.AddFieldDef(QStringLiteral("Qty"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Dt"), TFieldType::Date);
        ds.AddFieldDef(QStringLiteral("Doc"), TFieldType::String, 20);
        // The values serve several tests: Qty 2 occurs twice, giving three groups or filter values
        // for four rows, and Sum adds up to 42.5.
        ds.SetRows({{1, QStringLiteral("Счёт"), 10.0, 1, QDate(2026, 1, 5), QStringLiteral("a")},
                    {2, QStringLiteral("Акт"), 20.0, 2, QDate(2026, 2, 5), QStringLiteral("b")},
                    {3, QStringLiteral("Заказ"), 5.5, 2, QDate(2026, 3, 5), QStringLiteral("c")},
                    {4, QStringLiteral("Договор"), 7.0, 3, QDate(2026, 4, 5), QStringLiteral("d")}});
        ds.Open();
        grid.resize(900, 400);
        grid.AddBand({QStringLiteral("Документ"), true, TGridFixedKind::None});
        grid.AddBand({QStringLiteral("Суммы"), true, TGridFixedKind::None});
        grid.AddColumn(GridCol(QStringLiteral("Num"), TGridColumnKind::Number, 0));
        grid.AddColumn(GridCol(QStringLiteral("Name"), TGridColumnKind::Text, 0));
        grid.AddColumn(GridCol(QStringLiteral("Sum"), TGridColumnKind::Currency, 1));
        TGridColumn qty = GridCol(QStringLiteral("Qty"), TGridColumnKind::Number, 1);
        // Puts Qty on the second line of its band. It is added before Dt and Doc, yet the focus
        // walk reaches it after them.
        qty.RowIndex = 1;
        grid.AddColumn(qty);
        grid.AddColumn(GridCol(QStringLiteral("Dt"), TGridColumnKind::Date, 1));
        grid.AddColumn(GridCol(QStringLiteral("Doc"), TGridColumnKind::Button, 1));
        grid.SetDataSet(&ds);
        grid.SetMultiSelect(true);
        SetDefaultDBGridOptions(&grid);
        grid.show();
        grid.activateWindow();
        // Clicks are aimed at cell rectangles, so the window has to be on screen with its layout
        // done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    int C(const char *name) const { return grid.FindColumn(QString::fromLatin1(name)); }

    // A grid built with the switch on starts without a selection.
    void KeepSelection()
    {
        // Cleared before the switch goes on, because ClearSelection leaves the selection alone
        // afterwards.
        grid.ClearSelection();
        grid.SetNotDeleteSelection(true);
    }

    QPoint CellCenter(int row, const char *column) const
    {
        // The row is a row of the view; after sorting or grouping it may differ from the source
        // row.
        return grid.Table()->visualRect(grid.Model()->index(row, C(column))).center();
    }

    void Click(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid.Table()->viewport(), Qt::LeftButton, modifiers, CellCenter(row, "Name"));
    }

    // Asks for the rows only when the count is not zero, so "nothing selected" compares equal to
    // an empty list whatever SelectedSourceRows gives then.
    QList<int> Selected() const { return grid.SelectedCount() ? grid.SelectedSourceRows() : QList<int>(); }

    QPoint HeaderPoint(const char *column) const
    {
        TGridHeader *header = grid.Table()->BandedHeader();
        const int c = C(column);
        // Mid-section and four pixels above the header's lower edge, then turned into global
        // coordinates, which ShowPopupMenu takes.
        const QPoint local(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() - 4);
        return header->viewport()->mapToGlobal(local);
    }

    // Captions of a menu's items as "caption/tag", separators as "-".
    static QStringList Items(QMenu *menu)
    {
        QStringList out;
        for (QAction *a : menu->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('/') + a->data().toString());
        return out;
    }

    static QAction *Item(TDBGridCustomPopupMenu *menu, const QString &text)
    {
        QAction *a = menu->ItemByText(text);
        // ASSERT cannot be used in a function that returns a value, so a missing item is recorded
        // as a failure and null is returned.
        EXPECT_NE(a, nullptr) << text.toStdString();
        return a;
    }

    // Declared before grid and so destroyed after it; the grid holds on to a dataset that is still
    // alive.
    TMemDataset ds;
    TqrbDBGrid grid;
};

} // namespace

TEST_F(DBGridTest, KeptSelectionChangesOnlyWithCtrlShiftOrCtrlEnter)
{
    KeepSelection();
    // Created after KeepSelection so that clearing the initial selection is not counted.
    QSignalSpy counts(&grid, &TqrbDBGrid::selectedCountChanged);
    Click(1);
    EXPECT_EQ(grid.CurrentSourceRow(), 1);
    EXPECT_TRUE(Selected().isEmpty()) << "a plain click only moves the focus";
    Click(2, Qt::ControlModifier);
    // Shift adds just the clicked row, not a range: row 1, between rows 2 and 0, stays out.
    Click(0, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QList<int>{2, 0})) << "in the order the rows were selected";
    Click(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), QList<int>{0}) << "a selected row leaves";
    Click(3);
    // Moving the focus by key, like the plain click before it, leaves the selection as it was.
    QTest::keyClick(grid.Table(), Qt::Key_Up);
    EXPECT_EQ(grid.CurrentSourceRow(), 2);
    EXPECT_EQ(Selected(), QList<int>{0});

    // Ctrl+Enter toggles the focused row and tells the count.
    QTest::keyClick(grid.Table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QList<int>{0, 2}));
    // The Ctrl and Shift clicks above changed the selection without this signal; the single
    // emission comes from Ctrl+Enter and carries the new count, 2.
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.at(0).at(0).toInt(), 2);

    // Neither code nor the dataset clears it; Esc does.
    grid.ClearSelection();
    // Record number 4 is source row 3.
    ds.SetRecNo(4);
    EXPECT_EQ(grid.CurrentSourceRow(), 3);
    // Sorting moves the rows in the view, but the selection is reported by source row and so reads
    // the same afterwards.
    grid.Model()->SortBy(C("Name"), Qt::AscendingOrder);
    EXPECT_EQ(Selected(), (QList<int>{0, 2}));
    QTest::keyClick(grid.Table(), Qt::Key_Escape);
    EXPECT_TRUE(Selected().isEmpty());
    // One emission from Ctrl+Enter and one from Esc; ClearSelection, the record move and the sort
    // added none.
    EXPECT_EQ(counts.size(), 2);
    EXPECT_TRUE(grid.NotDeleteSelection());

    // An incremental search under way: Esc ends it and keeps the selection.
    Click(0);
    QTest::keyClick(grid.Table(), Qt::Key_Return, Qt::ControlModifier);
    for (const QChar ch : QStringLiteral("зак")) {
        // QTest::keyClick takes Latin characters only, so each Cyrillic letter is sent as the text
        // of a hand-made key event.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(grid.Table(), &key);
    }
    EXPECT_TRUE(grid.HighlightActive());
    // The match is read from the current row's Name cell, whichever column holds the focus.
    EXPECT_EQ(grid.Model()->data(grid.Table()->currentIndex().siblingAtColumn(C("Name"))).toString(),
              QStringLiteral("Заказ"))
        << "the search ignores case";
    // The same key cleared the selection earlier. During a search it only ends the search, so the
    // row selected above is still counted.
    QTest::keyClick(grid.Table(), Qt::Key_Escape);
    EXPECT_FALSE(grid.HighlightActive());
    EXPECT_EQ(grid.SelectedCount(), 1);
}

TEST_F(DBGridTest, WithoutTheSwitchClicksSelectAsUsualAndAnEmptyListTogglesNothing)
{
    // KeepSelection has not been called yet, so each plain click replaces the selection with the
    // clicked row.
    Click(1);
    EXPECT_EQ(Selected(), QList<int>{1});
    Click(3);
    EXPECT_EQ(Selected(), QList<int>{3});
    grid.ClearSelection();
    EXPECT_EQ(grid.SelectedCount(), 0);

    KeepSelection();
    QSignalSpy counts(&grid, &TqrbDBGrid::selectedCountChanged);
    // Reopening makes the grid take up the empty row set. Ctrl+Enter then has no row to toggle and
    // must not announce a count.
    ds.SetRows({});
    ds.Close();
    ds.Open();
    QTest::keyClick(grid.Table(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(grid.SelectedCount(), 0);
    EXPECT_TRUE(counts.isEmpty());
}

// Switches the grid from browsing to editing and back, and compares option sets to show that the
// round trip restores what was there before.
TEST_F(DBGridTest, EditingAndBrowsingOptions)
{
    // Kept as the reference for the comparison after editing is switched off again.
    TDBGridOptions browse = grid.Options();
    EXPECT_TRUE(browse & TDBGridOption::AutoSearch);
    EXPECT_TRUE(browse & TDBGridOption::MultiSelect);
    EXPECT_FALSE(browse & TDBGridOption::Editing);
    EXPECT_FALSE(grid.Table()->editTriggers() & QAbstractItemView::AnyKeyPressed) << "typing searches";
    EXPECT_TRUE(grid.Table()->horizontalHeader()->sectionsMovable());

    KeepSelection();
    // A kept selection is needed here: ClearSelection would not remove it, but switching to
    // editing must, and the switch itself stays on.
    Click(1, Qt::ControlModifier);
    ASSERT_EQ(grid.SelectedCount(), 1);
    SetDBGridEditingOptions(&grid, true);
    EXPECT_EQ(grid.SelectedCount(), 0) << "editing starts without a selection";
    EXPECT_TRUE(grid.NotDeleteSelection());
    const TDBGridOptions editing = grid.Options();
    EXPECT_FALSE(editing & TDBGridOption::AutoSearch);
    for (TDBGridOption o :
         {TDBGridOption::Editing, TDBGridOption::EnterThrough, TDBGridOption::Tabs, TDBGridOption::ShowButtonAlways})
        EXPECT_TRUE(editing & o) << int(o);
    // Key presses belong to one mode at a time: they start the search while browsing and open an
    // editor while editing.
    EXPECT_TRUE(grid.Table()->editTriggers() & QAbstractItemView::AnyKeyPressed);
    EXPECT_TRUE(grid.Table()->tabKeyNavigation());
    EXPECT_TRUE(grid.ButtonsAlwaysShown());

    SetDBGridEditingOptions(&grid, false);
    // Comparing the whole set also catches an editing option left behind, not just the ones listed
    // above.
    EXPECT_EQ(grid.Options(), browse);
    // Multi-selection switched by the list form stays through the switches.
    grid.SetMultiSelect(false);
    SetDBGridEditingOptions(&grid, true);
    SetDBGridEditingOptions(&grid, false);
    EXPECT_FALSE(grid.MultiSelect());
    EXPECT_FALSE(grid.Options() & TDBGridOption::MultiSelect);
    EXPECT_FALSE(grid.ButtonsAlwaysShown());
}

TEST_F(DBGridTest, HeaderMenuSortsGroupsHidesAlignsAndCustomizes)
{
    // The manager and its menus are shared by the whole program, so the same menu objects serve
    // every grid and are bound to one when shown.
    TDBGridPopupMenuManager *manager = GetGridPopupMenuManager();
    EXPECT_EQ(TDBGridPopupMenuManager::AccessInstance(1), manager);
    try {
        TDBGridPopupMenuManager::AccessInstance(7);
        ADD_FAILURE() << "an unknown request must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal request 7 in AccessInstance"));
    }
    TDBGridHeaderPopupMenu *menu = manager->HeaderMenu();
    // Kept to check by address that showing the menu fills in its state without building it again.
    QMenu *built = menu->Menu();

    // The grid is 900 by 400 and has four rows, so this point lies under the last row; false means
    // no menu was shown.
    EXPECT_FALSE(ShowPopupMenu(&grid, grid.mapToGlobal(QPoint(890, 390)))) << "below the rows";
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Sum")));
    EXPECT_EQ(menu->Column(), C("Sum"));
    EXPECT_EQ(menu->Grid(), &grid);
    EXPECT_EQ(menu->Menu(), built) << "built once";
    // Items with tag -1 cannot be told apart by tag, so the test finds them by caption; the sort
    // and alignment items have tags of their own.
    EXPECT_EQ(Items(built),
              (QStringList{"Сортировка по возрастанию/1", "Сортировка по убыванию/2", "-",
                           "Группировать по этой колонке/-1", "Скрыть колонку/-1", "Настройка колонок.../-1", "-",
                           "Выравнивание/-1", "Автоподбор ширины/-1", "-", "Автоподбор ширины (все колонки)/-1"}));
    QAction *align = Item(menu, QStringLiteral("Выравнивание"));
    ASSERT_TRUE(align->menu());
    EXPECT_EQ(Items(align->menu()), (QStringList{"по левому краю/0", "по правому краю/1", "по центру/2"}));
    EXPECT_TRUE(menu->ItemByTag(1, align)->isChecked()) << "numbers stand right";
    // ShowPopupMenu returns with the menu still open, so it is hidden before the next step.
    built->hide();

    // Sorting on one column drops the marks of the other ungrouped ones.
    grid.GroupBy(C("Qty"));
    grid.SortBy(C("Qty"), Qt::DescendingOrder);
    // The last argument adds this key to the existing ones, leaving Qty and Name both sorted
    // before the menu is used.
    grid.SortBy(C("Name"), Qt::AscendingOrder, true);
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Sum")));
    Item(menu, QStringLiteral("Сортировка по убыванию"))->trigger();
    built->hide();
    // Qty survives because the grid is grouped by it, Name is dropped, and Sum is added in
    // descending order, which leaves two keys.
    const QList<TGridModel::SortKey> keys = grid.Model()->SortKeys();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).Column, C("Qty"));
    EXPECT_EQ(keys.at(1), (TGridModel::SortKey{C("Sum"), Qt::DescendingOrder}));
    // Shown again because the check marks are tested for the state after the sort.
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Sum")));
    EXPECT_TRUE(Item(menu, QStringLiteral("Сортировка по убыванию"))->isChecked());
    EXPECT_FALSE(Item(menu, QStringLiteral("Сортировка по возрастанию"))->isChecked());
    Item(menu, QStringLiteral("Группировать по этой колонке"))->trigger();
    EXPECT_EQ(grid.Model()->GroupColumns(), (QList<int>{C("Qty"), C("Sum")})) << "grouped last";
    menu->ItemByTag(2, align)->trigger();
    // The mask removes the vertical bits, so only the horizontal choice made by tag 2 is compared.
    EXPECT_EQ(grid.Column(C("Sum")).Alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    built->hide();

    // The customising window brings hidden columns back.
    grid.Model()->SetGroupColumns({});
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Name")));
    Item(menu, QStringLiteral("Скрыть колонку"))->trigger();
    built->hide();
    EXPECT_FALSE(grid.IsColumnShown(C("Name")));
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Num")));
    EXPECT_FALSE(Item(menu, QStringLiteral("Настройка колонок..."))->isChecked());
    Item(menu, QStringLiteral("Настройка колонок..."))->trigger();
    built->hide();
    ASSERT_TRUE(grid.CustomizingShown());
    QListWidget *hidden = grid.CustomizingList();
    ASSERT_EQ(hidden->count(), 1);
    EXPECT_EQ(hidden->item(0)->text(), QStringLiteral("Name"));
    // Ticking an entry shows its column at once; the entry itself may go later, so its removal is
    // awaited with events running.
    hidden->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(grid.IsColumnShown(C("Name")));
    QTRY_COMPARE(hidden->count(), 0);
    ASSERT_TRUE(ShowPopupMenu(&grid, HeaderPoint("Num")));
    EXPECT_TRUE(Item(menu, QStringLiteral("Настройка колонок..."))->isChecked());
    // The same item closes the window it opened, and its check mark tells whether the window is
    // shown.
    Item(menu, QStringLiteral("Настройка колонок..."))->trigger();
    built->hide();
    EXPECT_FALSE(grid.CustomizingShown());
}

// The footer menu works on a column's own summary when opened on the footer bar, and on a group
// summary when opened on a group row. SummaryItem tells which: -1 for the column, otherwise an
// index into the group summaries.
TEST_F(DBGridTest, FooterMenuInColumnAndSummaryGroupModes)
{
    TDBGridFooterPopupMenu *menu = GetGridPopupMenuManager()->FooterMenu();
    grid.SetShowFooter(true);
    QWidget *footer = grid.FooterBar();
    // Cell positions are taken from the footer, so the test waits until it is on screen.
    QTRY_VERIFY(footer->isVisible());
    auto footerPoint = [&](const char *column) { return footer->mapToGlobal(grid.FooterCellRect(C(column)).center()); };
    EXPECT_EQ(Items(menu->Menu()),
              (QStringList{"Summary/1", "Minimum/2", "Maximum/3", "Count/4", "Average/5", "-", "None/0"}));
    struct Case
    {
        const char *Column;
        bool Sum, Min, Count; // Average follows Sum, Maximum follows Minimum
    };
    // One column of each kind: a currency allows every summary, text only a count, and a date a
    // minimum and maximum but no sum or average.
    const Case cases[] = {{"Sum", true, true, true}, {"Name", false, false, true}, {"Dt", false, true, true}};
    for (const Case &k : cases) {
        ASSERT_TRUE(ShowPopupMenu(&grid, footerPoint(k.Column))) << k.Column;
        EXPECT_EQ(menu->Column(), C(k.Column));
        EXPECT_EQ(menu->SummaryItem(), -1);
        EXPECT_EQ(menu->ItemByTag(1)->isEnabled(), k.Sum) << k.Column;
        EXPECT_EQ(menu->ItemByTag(5)->isEnabled(), k.Sum) << k.Column;
        EXPECT_EQ(menu->ItemByTag(2)->isEnabled(), k.Min) << k.Column;
        EXPECT_EQ(menu->ItemByTag(3)->isEnabled(), k.Min) << k.Column;
        EXPECT_TRUE(menu->ItemByTag(4)->isEnabled());
        EXPECT_TRUE(menu->ItemByTag(0)->isChecked()) << "no summary yet";
        menu->Menu()->hide();
    }
    ASSERT_TRUE(ShowPopupMenu(&grid, footerPoint("Sum")));
    menu->ItemByTag(5)->trigger();
    menu->Menu()->hide();
    EXPECT_EQ(grid.Column(C("Sum")).FooterSummary, TGridSummaryKind::Average);
    // 10 + 20 + 5.5 + 7 is 42.5, over four rows.
    EXPECT_DOUBLE_EQ(grid.Model()->FooterValue(C("Sum")).toDouble(), 42.5 / 4);

    // A group row's summary of the column under the cursor.
    grid.AddGroupSummary({QString(), QStringLiteral("Sum"), TGridSummaryKind::Sum, QString()});
    grid.GroupBy(C("Qty"));
    // Computed after grouping, when view row 0 has become the first group row.
    const QPoint groupRow = grid.Table()->viewport()->mapToGlobal(CellCenter(0, "Sum"));
    ASSERT_TRUE(grid.Model()->IsGroupRow(0));
    ASSERT_TRUE(ShowPopupMenu(&grid, groupRow));
    EXPECT_EQ(menu->SummaryItem(), 0);
    EXPECT_TRUE(menu->ItemByTag(1)->isChecked());
    menu->ItemByTag(3)->trigger();
    menu->Menu()->hide();
    EXPECT_EQ(grid.Model()->GroupSummaries().at(0).Kind, TGridSummaryKind::Max);
    // The first group is Qty 1 with a single row of 10.0. Its sum is 10 as well, so the check of
    // Kind above is what proves the change.
    EXPECT_EQ(grid.Model()->GroupSummaryValue(0, 0).toDouble(), 10.0);
    // A group row offers the menu only under a column that has a group summary; here only Sum has
    // one.
    EXPECT_FALSE(ShowPopupMenu(&grid, grid.Table()->viewport()->mapToGlobal(CellCenter(0, "Name"))))
        << "no summary of that column";
}

TEST_F(DBGridTest, ReadOnlyLookAndButtonColumns)
{
    // Column gives a copy here, so the changed column has to be written back with UpdateColumn.
    TGridColumn num = grid.Column(C("Num"));
    num.Focusable = false;
    grid.UpdateColumn(C("Num"), num);
    SetDBGridReadOnly(&grid, true);
    EXPECT_EQ(grid.Table()->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xE1));
    // Starts at 1 to leave out the row number column, which is checked separately at the end.
    for (int c = 1; c < grid.ColumnCount(); ++c) {
        EXPECT_TRUE(grid.Column(c).ReadOnly) << c;
        EXPECT_TRUE(grid.HasReadOnlyLook(c)) << c;
    }
    EXPECT_TRUE(grid.Column(C("Doc")).ButtonsHidden);
    EXPECT_FALSE(grid.Model()->flags(grid.Model()->index(0, C("Dt"))) & Qt::ItemIsEditable) << "no date editor";

    SetDBGridReadOnly(&grid, false);
    // Lifting the read-only state does not make every column writable: Num was made unfocusable
    // above and stays read only.
    EXPECT_TRUE(grid.Column(C("Num")).ReadOnly) << "no tab stop: read only";
    EXPECT_FALSE(grid.Column(C("Name")).ReadOnly);
    EXPECT_FALSE(grid.HasReadOnlyLook(C("Name")));
    EXPECT_FALSE(grid.Column(C("Doc")).ButtonsHidden);
    EXPECT_EQ(grid.Column(0).Kind, TGridColumnKind::RowNumber);
    EXPECT_TRUE(grid.Column(0).ReadOnly) << "the row number stays as it is";
}

namespace {
// A form that keeps its "Name" control editable in edit and view modes.
class TKeepNameForm : public TFormBaseDB
{
public:
    void Bind(TParamsBase *params) { InitWithParams(params, QString()); }
    // Answers by name alone and ignores the mode; the following test shows that the grid's
    // read-only switch weighs the mode as well.
    bool KeepControlEditable(const QString &controlName) const override { return controlName == QLatin1String("Name"); }
};
} // namespace

TEST_F(DBGridTest, ReadOnlyLeavesTheColumnsAFormOpenedToEditKeeps)
{
    for (const int mode : {emEdit, emView, emAdd}) {
        // Undoes the previous pass, so each mode starts from writable columns.
        SetDBGridReadOnly(&grid, false);
        // Declared before the form and so outlives it, since the form is bound to its address.
        TParamsEdit params;
        params.EditMode = mode;
        TKeepNameForm form;
        form.Bind(&params);
        SetDBGridReadOnly(&grid, true, &form);
        // Only emEdit leaves Name writable; in view and add modes the form's wish has no effect.
        // Sum, which the form does not name, is read only in each mode.
        EXPECT_EQ(grid.Column(C("Name")).ReadOnly, mode != emEdit) << mode;
        EXPECT_EQ(grid.HasReadOnlyLook(C("Name")), mode != emEdit) << mode;
        EXPECT_TRUE(grid.Column(C("Sum")).ReadOnly) << mode;
        EXPECT_TRUE(grid.Column(C("Doc")).ButtonsHidden) << mode;
    }
}

TEST_F(DBGridTest, HeaderDraggedOntoTheGroupPanelGroupsAndOntoTheCustomizingWindowHides)
{
    grid.SetShowGroupPanel(true);
    // Lets the group panel get its geometry before the drag aims at its centre.
    QCoreApplication::processEvents();
    TGridHeader *header = grid.Table()->BandedHeader();
    QWidget *port = header->viewport();
    const QList<int> visual = grid.VisualColumns();
    auto drag = [&](const char *column, QWidget *target) {
        const int c = C(column);
        const QPoint from(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() - 4);
        // Every mouse event goes to the header's viewport, as it would while the button is held,
        // so the target's centre is converted to that widget's coordinates, even if it lies
        // outside.
        const QPoint to = port->mapFromGlobal(target->mapToGlobal(target->rect().center()));
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, from);
        // Moves by quarters of the way, so the header sees a drag in progress and not a single
        // jump.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(port, from + (to - from) * step / 4);
        QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, to);
    };
    drag("Name", grid.GroupPanel());
    EXPECT_EQ(grid.Model()->GroupColumns(), QList<int>{C("Name")});
    // Dropping on the panel groups the column without also moving its section in the header.
    EXPECT_EQ(grid.VisualColumns(), visual) << "the section stays where it was";
    drag("Qty", grid.GroupPanel());
    EXPECT_EQ(grid.Model()->GroupColumns(), (QList<int>{C("Name"), C("Qty")})) << "grouped last";
    // A refused drop returns false: a column can be grouped once, and the row number not at all.
    EXPECT_FALSE(grid.DropColumnOnGroupPanel(C("Qty"))) << "already grouped";
    EXPECT_FALSE(grid.DropColumnOnGroupPanel(0)) << "the row number";
    grid.Model()->SetGroupColumns({});

    // The customising window takes a header dragged onto it.
    grid.ShowCustomizing(true);
    ASSERT_TRUE(grid.CustomizingShown());
    QWidget *window = grid.CustomizingList()->window();
    // Placed 40 pixels to the right of the grid, so that the drop point cannot also hit the header
    // or the group panel.
    window->move(grid.mapToGlobal(QPoint(grid.width() + 40, 0)));
    QCoreApplication::processEvents();
    drag("Sum", window);
    EXPECT_FALSE(grid.IsColumnShown(C("Sum")));
    QListWidget *list = grid.CustomizingList();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Sum"));
    // The group panel is still shown, so this confirms the drop was taken as hiding only.
    EXPECT_TRUE(grid.Model()->GroupColumns().isEmpty());

    // The item dragged back onto the header shows in front of the column
    // under the drop point, in that column's band.
    std::unique_ptr<QMimeData> data(list->model()->mimeData({list->model()->index(0, 0)}));
    ASSERT_TRUE(data);
    // Three pixels into Num's section, near its left edge, so the dropped column is placed in
    // front of Num.
    const QPoint onNum(header->sectionViewportPosition(C("Num")) + 3, header->height() - 4);
    QDragEnterEvent enter(onNum, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(onNum), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(grid.IsColumnShown(C("Sum")));
    // Sum started in band 1; dropping it over Num moves it to band 0.
    EXPECT_EQ(grid.Column(C("Sum")).Band, 0);
    const QList<int> now = grid.VisualColumns();
    EXPECT_EQ(now.indexOf(C("Sum")) + 1, now.indexOf(C("Num")));
    QTRY_COMPARE(list->count(), 0);

    // Another grid's item is not taken.
    TqrbDBGrid other;
    QMimeData foreign;
    foreign.setData(QString::fromLatin1(DBGridCustomizingMime),
                    QByteArray::number(quintptr(&other)) + " " + QByteArray::number(C("Qty")) + " -1");
    // Hidden first, so that a wrongly accepted drop would show up as a visible column.
    grid.SetColumnVisible(C("Qty"), false);
    QDropEvent alien(QPointF(onNum), Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    alien.setAccepted(false);
    QCoreApplication::sendEvent(port, &alien);
    EXPECT_FALSE(grid.IsColumnShown(C("Qty")));
    grid.ShowCustomizing(false);
}

// The filter menu lists the distinct values of a column after an entry for all of them; choosing
// an entry sets or clears that column's filter.
TEST_F(DBGridTest, AHeaderFilterButtonListsTheColumnsValuesAndFilters)
{
    TGridHeader *header = grid.Table()->BandedHeader();
    EXPECT_TRUE(header->FilterButtonRect(C("Qty")).isEmpty()) << "no buttons unless asked";
    grid.SetShowFilterButtons(true);
    EXPECT_TRUE(header->FilterButtonRect(0).isEmpty()) << "the row number has none";
    const QRect button = header->FilterButtonRect(C("Qty"));
    ASSERT_FALSE(button.isEmpty());
    // Clicks the button's own rectangle, which lies in the header, so the click must open the menu
    // and not reach the sorting.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    QMenu *menu = grid.ColumnFilterMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(grid.Model()->SortKeys().isEmpty()) << "the button does not sort";
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    // Qty 2 stands in two rows but is listed once.
    EXPECT_EQ(texts, (QStringList{"(Все)", "1", "2", "3"}));
    // Switched off so that the check below proves that choosing a value turns it on again.
    grid.SetFilterActive(false);
    // Entry 0 is "(Все)", so entry 2 is the value 2, which two of the four rows have.
    menu->actions().at(2)->trigger();
    menu->hide();
    EXPECT_EQ(grid.Model()->ColumnFilter(C("Qty")).toString(), QStringLiteral("2"));
    EXPECT_TRUE(grid.FilterActive()) << "choosing a value switches the filter on";
    EXPECT_EQ(grid.Model()->DataRowCount(), 2);

    grid.ShowColumnFilterMenu(C("Qty"), grid.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(menu->actions().at(2)->isChecked());
    EXPECT_FALSE(menu->actions().at(1)->isChecked());
    EXPECT_EQ(menu->actions().size(), 4) << "values come from every row, filtered or not";
    menu->actions().at(0)->trigger();
    menu->hide();
    // The entry for all values removes the column's filter, leaving it null, and the four rows are
    // back.
    EXPECT_TRUE(grid.Model()->ColumnFilter(C("Qty")).isNull());
    EXPECT_EQ(grid.Model()->DataRowCount(), 4);

    // A click beside the button still sorts as before.
    const int c = C("Name");
    // Four pixels from the section's left edge, clear of the filter button.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(c) + 4, header->height() - 4));
    ASSERT_EQ(grid.Model()->SortKeys().size(), 1);
    EXPECT_EQ(grid.Model()->SortKeys().at(0).Column, c);
}

TEST_F(DBGridTest, FocusWalksBandsRowsAndColumnsThenTakesUpTheNextRow)
{
    // The order goes band by band, then line by line within a band: Qty is on the second line of
    // band 1, so it follows Sum, Dt and Doc.
    EXPECT_EQ(DBGridWalkOrder(&grid), (QList<int>{C("Num"), C("Name"), C("Sum"), C("Dt"), C("Doc"), C("Qty")}));
    TGridColumn name = grid.Column(C("Name"));
    // From here Name cannot take the focus, and Dt is hidden below, so the walk has to step over
    // both.
    name.Focusable = false;
    grid.UpdateColumn(C("Name"), name);
    grid.SetBand(1, {QStringLiteral("Суммы"), true, TGridFixedKind::None});
    grid.SetColumnVisible(C("Dt"), false);
    grid.SetCurrentSourceRow(1);
    struct Case
    {
        const char *From;
        bool Stay;
        const char *To;
    };
    // Num goes to Sum past the unfocusable Name, Sum to Doc past the hidden Dt, and Doc down to
    // Qty on the second line. With Stay set, a column that can take the focus keeps it.
    const Case cases[] = {{"Num", false, "Sum"}, {"Num", true, "Num"}, {"Sum", false, "Doc"}, {"Doc", false, "Qty"}};
    for (const Case &k : cases) {
        EXPECT_TRUE(FocusNextEditableColumn(&grid, &ds, C(k.From), k.Stay, true)) << k.From;
        EXPECT_EQ(grid.Table()->currentIndex().column(), C(k.To)) << k.From;
        // Closes any editor the step opened, so that the next case does not start with one.
        grid.Table()->closePersistentEditor(grid.Table()->currentIndex());
    }

    // After the last column: post, the next row, the edit action.
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Акт 2"));
    int edits = 0;
    // False means that no further column was found in this row, although the focus has moved on to
    // row 2.
    EXPECT_FALSE(FocusNextEditableColumn(&grid, &ds, C("Qty"), false, false, [&] { ++edits; }));
    EXPECT_FALSE(ds.IsEditing());
    EXPECT_EQ(grid.CurrentSourceRow(), 2);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(ds.ValueAt(1, ds.FieldByName(QStringLiteral("Name"))).toString(), QStringLiteral("Акт 2"));
    // With automatic editing the action is not run.
    EXPECT_FALSE(FocusNextEditableColumn(&grid, &ds, C("Qty"), false, true, [&] { ++edits; }));
    EXPECT_EQ(grid.CurrentSourceRow(), 3);
    EXPECT_EQ(edits, 1);
    // On the last row nothing follows.
    EXPECT_FALSE(FocusNextEditableColumn(&grid, &ds, C("Qty"), false, false, [&] { ++edits; }));
    EXPECT_EQ(grid.CurrentSourceRow(), 3);
    EXPECT_EQ(edits, 1);
}

TEST_F(DBGridTest, ExportAsksAboutTheSelectionAndKeepsHtmNames)
{
    QTemporaryDir dir;
    // Both fakes are installed globally as pointers to locals, so they are taken out again at the
    // end of the test.
    FakeListFileDialogs files;
    ScriptedDialogs dialogs;
    SetListFileDialogs(&files);
    SetUserDialogs(&dialogs);
    // With nothing selected, the export skips the question about selected rows and only asks
    // whether to open the file.
    grid.ClearSelection();
    struct Case
    {
        QString Name;
        int Filter;
        QString Written;
    };
    // The filter number decides the format and the extension. An HTML name keeps .HTM or .Html in
    // its own letter case, while c.txt becomes c.htm and d.xls becomes d.xlsx.
    const Case cases[] = {
        {QStringLiteral("a.HTM"), 2, QStringLiteral("a.HTM")},
        {QStringLiteral("b.Html"), 2, QStringLiteral("b.Html")},
        {QStringLiteral("c.txt"), 2, QStringLiteral("c.htm")},
        {QStringLiteral("d.xls"), 1, QStringLiteral("d.xlsx")},
    };
    for (const Case &k : cases) {
        files.saveName = dir.filePath(k.Name);
        files.saveFilter = k.Filter;
        dialogs.answers = {mrNo};
        ExportDBGridToFile(&grid, &grid);
        EXPECT_TRUE(QFile::exists(dir.filePath(k.Written))) << k.Written.toStdString();
    }
    EXPECT_TRUE(files.filters.at(0).contains(QStringLiteral("Файл Microsoft Excel|*.xlsx|Файл HTML|*.htm;*.html")));
    // Four exports, one question each.
    EXPECT_EQ(dialogs.questions, QStringList(4, QStringLiteral("Вопрос: Открыть файл ?")));

    // With rows selected, No exports them all; Yes opens the file.
    dialogs.questions.clear();
    KeepSelection();
    Click(2, Qt::ControlModifier);
    // The name has no extension; filter 3, the text format, adds .txt.
    files.saveName = dir.filePath(QStringLiteral("rows"));
    files.saveFilter = 3;
    // Answers are used in the order of the questions: No to exporting only the selected rows, then
    // Yes to opening the file.
    dialogs.answers = {mrNo, mrYes};
    ExportDBGridToFile(&grid, &grid);
    EXPECT_EQ(dialogs.questions,
              (QStringList{"Вопрос: Экспортировать только выделенные записи ?", "Вопрос: Открыть файл ?"}));
    EXPECT_EQ(files.opened, QStringList{dir.filePath(QStringLiteral("rows.txt"))});
    QFile text(dir.filePath(QStringLiteral("rows.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    // One line for each of the four rows at least, although a single row is selected; the lower
    // bound leaves room for a heading line.
    EXPECT_GE(text.readAll().count('\n'), 4) << "every row";
    SetUserDialogs(nullptr);
    SetListFileDialogs(nullptr);
}
