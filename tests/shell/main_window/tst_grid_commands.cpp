// The "Таблица" toolbar of the main window on the focused grid of the active
// list window, for both list-form generations, on the offscreen platform.
#include "shell_window_fixture.h"

#include "../../forms/list_fakes.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "list/form_base_db_grid.h"
#include "list/list_services.h"
#include "main_window/shell_grid_commands.h"

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>

namespace {

// Runs the toolbar commands of the main window against a grid filled from a small model of three
// rows. Show opens a list window and puts the focus in its grid, Tick lets the toolbar catch up
// with that focus, and Click triggers a command as a button would. The tests then read the result
// from the grid and from the button's enabled and checked states. Calling Tick after Show matters,
// since the tests do not wait for the window's own timer.
class GridCommandsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetListServices(&services);
        // Needs the window made by the base SetUp. The fixture keeps a plain pointer and does not
        // delete the object itself.
        commands = new TShellGridCommands(window.get());
        model.setColumnCount(2);
        model.setHorizontalHeaderLabels({QStringLiteral("Код"), QStringLiteral("Имя")});
        // The rows come in the order 3, 1, 2 and в, а, б, so neither column starts out sorted in
        // either direction.
        for (const auto &[kod, name] : {std::pair{"3", "в"}, std::pair{"1", "а"}, std::pair{"2", "б"}})
            model.appendRow({new QStandardItem(QLatin1String(kod)), new QStandardItem(QString::fromUtf8(name))});
        window->resize(900, 700);
        window->show();
    }

    // The list windows go first, while the main window, the services and the model behind their
    // grids still exist. The services are withdrawn only after the base class has finished.
    void TearDown() override
    {
        qDeleteAll(window->MdiArea()->subWindowList());
        MainWindowTest::TearDown();
        SetListServices(nullptr);
    }

    // A list window of the form's generation, active, its grid focused on
    // the cell of column 1.
    template<class F>
    TGridView *Show()
    {
        auto *form = new F(window->MdiArea());
        QMdiSubWindow *sub = window->MdiArea()->addSubWindow(form);
        sub->show();
        window->MdiArea()->setActiveSubWindow(sub);
        TGridView *grid = form->Grid();
        // The order counts: the default columns are made from the source model, and the current
        // cell can be set only once the model has columns and rows. Focus comes last, when the
        // window is already shown and active.
        grid->SetSourceModel(&model);
        grid->CreateDefaultColumns();
        grid->Table()->setCurrentIndex(grid->Model()->index(0, 1));
        grid->Table()->setFocus();
        return grid;
    }

    // The 300 ms tick: the window's own states, then the grid commands'.
    void Tick()
    {
        window->Timer1Timer();
        commands->UpdateStates();
    }

    // A disabled action ignores trigger(), so this works only for commands that the last update
    // left enabled. Tests that want to get past the button call Run instead.
    void Click(TGridCommand command) { commands->ActionOf(command)->trigger(); }

    // 1 for ascending, -1 for descending, 0 when the column is not among the sort keys.
    static int SortState(TGridView *grid, int column)
    {
        for (const TGridModel::SortKey &key : grid->Model()->SortKeys()) {
            if (key.Column == column)
                return key.Order == Qt::AscendingOrder ? 1 : -1;
        }
        return 0;
    }

    FakeListServices services;
    QStandardItemModel model;
    TShellGridCommands *commands = nullptr;
};

} // namespace

TEST_F(GridCommandsTest, NothingWithoutAGridInFocus)
{
    Tick();
    EXPECT_EQ(commands->FocusedGrid(), nullptr);
    for (TGridCommand command : {TGridCommand::SortAsc, TGridCommand::BestFit, TGridCommand::GroupPanel})
        EXPECT_FALSE(commands->ActionOf(command)->isEnabled());
    // A window that is no list form.
    auto *plain = new TFormShellTestWindow(window->MdiArea());
    window->MdiArea()->addSubWindow(plain)->show();
    Tick();
    EXPECT_FALSE(commands->ActionOf(TGridCommand::SortAsc)->isEnabled());
    // There is no expectation here: without a grid in focus the command must simply return.
    commands->Run(TGridCommand::GroupPanel);
}

TEST_F(GridCommandsTest, SortButtonsToggleTheirOwnOrderOnBothGenerations)
{
    // The first window stays open while the second generation is tested, so Show has to move both
    // activation and focus to the new grid.
    for (bool old : {true, false}) {
        TGridView *grid = old ? Show<TFormBaseDBGrid>() : Show<TFormBaseCxGrid>();
        Tick();
        // Fatal, because the clicks below would otherwise act on another grid.
        ASSERT_EQ(commands->FocusedGrid(), grid);
        ASSERT_EQ(commands->FocusedColumn(), 1);
        // Each button only switches its own order on and off. The state goes from 0 to 1 with
        // SortAsc, stays 1 with SortDesc, returns to 0 with SortAsc, then goes to -1 and back to 0
        // with two clicks on SortDesc.
        Click(TGridCommand::SortAsc);
        EXPECT_EQ(SortState(grid, 1), 1) << old;
        Click(TGridCommand::SortDesc);
        EXPECT_EQ(SortState(grid, 1), 1) << "the other order stays " << old;
        Click(TGridCommand::SortAsc);
        EXPECT_EQ(SortState(grid, 1), 0) << old;
        Click(TGridCommand::SortDesc);
        EXPECT_EQ(SortState(grid, 1), -1) << old;
        // In descending order the codes run 3, 2, 1, so 3 stands in the first row.
        EXPECT_EQ(grid->Model()->index(0, 1).data().toString(), QStringLiteral("3"));
        Click(TGridCommand::SortDesc);
        EXPECT_EQ(SortState(grid, 1), 0) << old;
    }
}

TEST_F(GridCommandsTest, OldGridTakesEveryCommand)
{
    TGridView *grid = Show<TFormBaseDBGrid>();
    // The old form's grid must be a TqrbDBGrid; the checks of the customising window below go
    // through this type.
    auto *db = qobject_cast<TqrbDBGrid *>(grid);
    ASSERT_NE(db, nullptr);
    Tick();
    for (TGridCommand command : {TGridCommand::Group, TGridCommand::AlignLeft, TGridCommand::Customize,
                                 TGridCommand::Hide, TGridCommand::GroupPanel})
        EXPECT_TRUE(commands->ActionOf(command)->isEnabled());

    Click(TGridCommand::AlignRight);
    EXPECT_TRUE(grid->Column(1).Alignment & Qt::AlignRight);
    Click(TGridCommand::AlignCenter);
    EXPECT_TRUE(grid->Column(1).Alignment & Qt::AlignHCenter);
    Click(TGridCommand::AlignLeft);
    EXPECT_TRUE(grid->Column(1).Alignment & Qt::AlignLeft);
    Click(TGridCommand::Hide);
    EXPECT_FALSE(grid->IsColumnShown(1));
    // Column 1 is shown again because the grouping below works on it.
    grid->SetColumnVisible(1, true);

    // The group panel button shows the new state; grouping is its own button.
    Click(TGridCommand::GroupPanel);
    EXPECT_TRUE(grid->ShowGroupPanel());
    EXPECT_TRUE(commands->ActionOf(TGridCommand::GroupPanel)->isChecked());
    EXPECT_TRUE(grid->Model()->GroupColumns().isEmpty());
    Click(TGridCommand::Group);
    EXPECT_EQ(grid->Model()->GroupColumns(), QList<int>{1});
    // With grouping on, row 0 is a group row, so its expanded state shows the effect of both
    // buttons.
    Click(TGridCommand::Collapse);
    EXPECT_FALSE(grid->Model()->IsExpanded(0));
    Click(TGridCommand::Expand);
    EXPECT_TRUE(grid->Model()->IsExpanded(0));

    // The starting state is read rather than assumed, so the test checks only that a click inverts
    // it.
    const bool footer = grid->ShowFooter();
    Click(TGridCommand::Footer);
    EXPECT_EQ(grid->ShowFooter(), !footer);
    EXPECT_EQ(commands->ActionOf(TGridCommand::Footer)->isChecked(), !footer) << "the new state";

    Click(TGridCommand::Customize);
    EXPECT_TRUE(db->CustomizingShown());
    Click(TGridCommand::Customize);
    EXPECT_FALSE(db->CustomizingShown());

    // The group footers: the group row's summary goes and comes back, the
    // button showing the new state.
    grid->AddGroupSummary({QString(), QString(), TGridSummaryKind::Count, QStringLiteral("Кол-во: 0")});
    // The summary was added directly to the grid, so the toolbar needs an update before its button
    // can be used.
    Tick();
    ASSERT_TRUE(commands->ActionOf(TGridCommand::GroupFooters)->isEnabled());
    ASSERT_TRUE(grid->Model()->GroupText(0).contains(QStringLiteral("Кол-во: 1")));
    Click(TGridCommand::GroupFooters);
    EXPECT_FALSE(grid->ShowGroupFooters());
    EXPECT_FALSE(commands->ActionOf(TGridCommand::GroupFooters)->isChecked());
    EXPECT_FALSE(grid->Model()->GroupText(0).contains(QStringLiteral("Кол-во")));
    Click(TGridCommand::GroupFooters);
    EXPECT_TRUE(grid->Model()->GroupText(0).contains(QStringLiteral("Кол-во: 1")));
    EXPECT_TRUE(commands->ActionOf(TGridCommand::GroupFooters)->isChecked());
}

TEST_F(GridCommandsTest, CardGridTakesOnlyItsOwnCommands)
{
    TGridView *grid = Show<TFormBaseCxGrid>();
    Tick();
    ASSERT_EQ(commands->FocusedGrid(), grid);
    for (TGridCommand command :
         {TGridCommand::Group, TGridCommand::AlignLeft, TGridCommand::AlignCenter, TGridCommand::AlignRight})
        EXPECT_FALSE(commands->ActionOf(command)->isEnabled());
    EXPECT_TRUE(commands->ActionOf(TGridCommand::GroupPanel)->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("dxBarButtonGridPanelSum"))->isEnabled());

    const Qt::Alignment before = grid->Column(1).Alignment;
    // Run skips the disabled button, which shows that the command itself refuses this grid:
    // alignment and grouping stay as they were.
    commands->Run(TGridCommand::AlignRight);
    commands->Run(TGridCommand::Group);
    EXPECT_EQ(grid->Column(1).Alignment, before);
    EXPECT_TRUE(grid->Model()->GroupColumns().isEmpty());

    Click(TGridCommand::GroupPanel);
    EXPECT_TRUE(grid->ShowGroupPanel());
    const bool footer = grid->ShowFooter();
    Click(TGridCommand::Footer);
    EXPECT_EQ(grid->ShowFooter(), !footer);
    Click(TGridCommand::Hide);
    EXPECT_FALSE(grid->IsColumnShown(1));

    // The view's customising window lists every column; its check box shows
    // a hidden one again.
    Click(TGridCommand::Customize);
    ASSERT_TRUE(grid->CustomizingShown());
    auto *list = grid->findChild<QListWidget *>(QStringLiteral("CustomizingList"));
    ASSERT_NE(list, nullptr);
    QListWidgetItem *hidden = nullptr;
    // The entry is found by the column number stored in its user data, so its position in the list
    // does not matter.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == 1)
            hidden = list->item(i);
    }
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->checkState(), Qt::Unchecked);
    // Changing the check box takes effect at once, with no confirming step.
    hidden->setCheckState(Qt::Checked);
    EXPECT_TRUE(grid->IsColumnShown(1));
    // A second click on the same button closes the window again.
    Click(TGridCommand::Customize);
    EXPECT_FALSE(grid->CustomizingShown());
}
