/*
 * Connects the buttons of the table toolbar to the grid that has the focus in the active list
 * window. The constructor finds the window's actions by name and wires each one found to Run,
 * which asks Serves whether the command applies, takes the grid and the column from FocusedGrid
 * and FocusedColumn, and acts on the grid. UpdateStates then brings the buttons in line with the
 * grid; it also runs on the window's Timer1, after the window's own handler.
 */
#include "main_window/shell_grid_commands.h"

#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/form_base_db_grid.h"
#include "main_window/shell_main_window.h"

#include <QAction>
#include <QTimer>

namespace {

struct TGridCommandItem
{
    TGridCommand command;
    const char *name;
    bool card; // the card grid has it too
    bool checkable;
};

// The names must be spelt exactly as CreateGridBar in the main window spells them, since the
// constructor looks the actions up by them and skips a name it does not find. Serves refuses a
// command that is absent from this table.
const TGridCommandItem GridCommandItems[] = {
    {TGridCommand::SortAsc, "dxBarButtonGridSordAsc", true, false},
    {TGridCommand::SortDesc, "dxBarButtonGridSortDesc", true, false},
    {TGridCommand::Group, "dxBarButtonGridGroup", false, false},
    {TGridCommand::BestFit, "dxBarButtonGridBestFit", true, false},
    {TGridCommand::AlignLeft, "dxBarButtonGridAlighLeft", false, false},
    {TGridCommand::AlignCenter, "dxBarButtonGridAlignCenter", false, false},
    {TGridCommand::AlignRight, "dxBarButtonGridAlignRight", false, false},
    {TGridCommand::Customize, "dxBarButtonGridCustomize", true, false},
    {TGridCommand::Hide, "dxBarButtonGridHide", true, false},
    {TGridCommand::Expand, "dxBarButtonGridExpand", true, false},
    {TGridCommand::Collapse, "dxBarButtonGridCollapse", true, false},
    {TGridCommand::GroupPanel, "dxBarButtonGridGroupPanel", true, true},
    {TGridCommand::Footer, "dxBarButtonGridPanelItog", true, true},
    {TGridCommand::GroupFooters, "dxBarButtonGridPanelSum", false, true},
};

const TGridCommandItem *ItemOf(TGridCommand command)
{
    for (const TGridCommandItem &item : GridCommandItems) {
        if (item.command == command)
            return &item;
    }
    return nullptr;
}

// A click on a sort button: an unsorted column takes the button's order, a
// column sorted that way becomes unsorted, the other order stays.
void ToggleSort(TGridView *grid, int column, Qt::SortOrder order)
{
    TGridModel *model = grid->Model();
    QList<TGridModel::SortKey> keys = model->SortKeys();
    const auto found = std::find_if(keys.begin(), keys.end(),
                                    [column](const TGridModel::SortKey &key) { return key.Column == column; });
    if (found == keys.end()) {
        grid->SortBy(column, order);
    } else if (found->Order == order) {
        // Dropping one key leaves the rest in their order: with column 3 ascending and column 5
        // descending, the ascending button on column 3 leaves column 5 as it was. The list is a
        // local copy, so the change reaches the model through SetSortKeys.
        keys.erase(found);
        model->SetSortKeys(keys);
    }
}

void Align(TGridView *grid, int column, Qt::Alignment alignment)
{
    // The column is read, changed and written back whole, so its other settings stay as they are;
    // the old alignment is replaced, not combined.
    TGridColumn value = grid->Column(column);
    value.Alignment = alignment | Qt::AlignVCenter;
    grid->UpdateColumn(column, value);
}

} // namespace

TShellGridCommands::TShellGridCommands(TMainForm *window) : QObject(window), m_window(window)
{
    for (const TGridCommandItem &item : GridCommandItems) {
        QAction *action = window->Action(QLatin1String(item.name));
        if (!action)
            continue;
        action->setCheckable(item.checkable);
        const TGridCommand command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { Guarded([&] { Run(command); }); });
        m_actions << qMakePair(command, action);
    }
    // After the window's own tick, which enables them all for any view.
    connect(window->Timer1(), &QTimer::timeout, this, [this] { UpdateStates(); });
}

QAction *TShellGridCommands::ActionOf(TGridCommand command) const
{
    for (const auto &[c, action] : m_actions) {
        if (c == command)
            return action;
    }
    return nullptr;
}

TGridView *TShellGridCommands::FocusedGrid() const
{
    TFormBase *active = m_window ? m_window->ActiveChildForm() : nullptr;
    if (!qobject_cast<TFormBaseCxGrid *>(active))
        return nullptr;
    QWidget *focus = active->focusWidget();
    // A panel the command showed or hid may take the focus along: the grid
    // keeps it.
    if (!focus)
        return m_lastGrid && m_lastGrid->window() == active->window() && active->isAncestorOf(m_lastGrid)
                   ? m_lastGrid.data()
                   : nullptr;
    // Climbs from the focused widget, because the focus may sit in a child of the grid. A focus
    // elsewhere in the form ends at the form itself and gives null, without forgetting m_lastGrid.
    for (QWidget *w = focus; w && w != active; w = w->parentWidget()) {
        if (auto *grid = qobject_cast<TGridView *>(w)) {
            m_lastGrid = grid;
            return grid;
        }
    }
    return nullptr;
}

bool TShellGridCommands::OldGeneration() const
{
    // The generation, not the class: a journal of the DB grid is the one journal class.
    return TDBGridKind::Of(qobject_cast<TFormBaseCxGrid *>(m_window->ActiveChildForm())) != nullptr;
}

int TShellGridCommands::FocusedColumn() const
{
    TGridView *grid = FocusedGrid();
    if (!grid)
        return -1;
    // The cell of the focused pane comes first. When none of the three tables has both the focus
    // and a valid cell, the main table's current cell counts, so a command can still have a
    // column.
    for (TGridTable *table : {grid->Table(), grid->LeftPane(), grid->RightPane()}) {
        if (table && table->hasFocus() && table->currentIndex().isValid())
            return table->currentIndex().column();
    }
    const QModelIndex current = grid->Table()->currentIndex();
    return current.isValid() ? current.column() : -1;
}

bool TShellGridCommands::Serves(TGridCommand command) const
{
    TGridView *grid = FocusedGrid();
    const TGridCommandItem *item = ItemOf(command);
    if (!grid || !item)
        return false;
    // OldGeneration reads m_window unchecked; a grid was found above, so the window exists here.
    return item->card || OldGeneration();
}

void TShellGridCommands::Run(TGridCommand command)
{
    // Asked again at the click, as the window's Timer1Timer enables these buttons for any focused
    // item view before UpdateStates has narrowed them.
    if (!Serves(command))
        return;
    TGridView *grid = FocusedGrid();
    const int column = FocusedColumn();
    const bool needsColumn = command == TGridCommand::SortAsc || command == TGridCommand::SortDesc ||
                             command == TGridCommand::Group || command == TGridCommand::Hide ||
                             command == TGridCommand::AlignLeft || command == TGridCommand::AlignCenter ||
                             command == TGridCommand::AlignRight;
    // Column 0 is refused along with -1 for none, so the commands listed above act from column 1
    // on.
    if (needsColumn && column < 1)
        return;
    switch (command) {
    case TGridCommand::SortAsc: ToggleSort(grid, column, Qt::AscendingOrder); break;
    case TGridCommand::SortDesc: ToggleSort(grid, column, Qt::DescendingOrder); break;
    case TGridCommand::Group: grid->GroupBy(column); break;
    case TGridCommand::BestFit: grid->BestFit(); break;
    case TGridCommand::AlignLeft: Align(grid, column, Qt::AlignLeft); break;
    case TGridCommand::AlignCenter: Align(grid, column, Qt::AlignHCenter); break;
    case TGridCommand::AlignRight: Align(grid, column, Qt::AlignRight); break;
    case TGridCommand::Customize: grid->ShowCustomizing(!grid->CustomizingShown()); break;
    case TGridCommand::Hide: grid->SetColumnVisible(column, false); break;
    case TGridCommand::Expand: grid->Model()->ExpandAll(); break;
    case TGridCommand::Collapse: grid->Model()->CollapseAll(); break;
    // Taken from the grid's own state, not from the button, whose check mark has already flipped
    // with the click.
    case TGridCommand::GroupPanel: grid->SetShowGroupPanel(!grid->ShowGroupPanel()); break;
    case TGridCommand::Footer: grid->SetShowFooter(!grid->ShowFooter()); break;
    case TGridCommand::GroupFooters: grid->SetShowGroupFooters(!grid->ShowGroupFooters()); break;
    }
    UpdateStates();
}

void TShellGridCommands::UpdateStates()
{
    TGridView *grid = FocusedGrid();
    // setChecked emits toggled, while Run hangs on triggered, so setting the marks here does not
    // start a command.
    for (const auto &[command, action] : std::as_const(m_actions)) {
        action->setEnabled(Serves(command));
        if (command == TGridCommand::GroupPanel)
            action->setChecked(grid && grid->ShowGroupPanel());
        else if (command == TGridCommand::Footer)
            action->setChecked(grid && grid->ShowFooter());
        else if (command == TGridCommand::GroupFooters)
            action->setChecked(grid && grid->ShowGroupFooters());
    }
}
