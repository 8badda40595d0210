/*
 * Builds the header and footer popup menus once and opens them for whatever grid element lies
 * under a point. ShowPopupMenu finds the element and calls PopupFor or PopupForSummary, which
 * store the grid and column, bring the items up to date and show the menu. The click handlers read
 * the stored grid and column only when an item is chosen, so the same two menus can serve every
 * grid. The manager that owns them is made on first use and deleted when the application object
 * goes.
 */
#include "db_grid_menus.h"

#include "db_grid.h"
#include "fw_errors.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>

namespace {

// For items that are not looked up by tag. Tags that are looked up start at 0, so -1 cannot be
// mistaken for one of them.
constexpr int kNoTag = -1;

// The horizontal alignment in force: the column's own if set, else right for numbers, currency and
// the row number, and left for the rest. The vertical part is masked out, so the result can be
// compared with kAlignments.
Qt::Alignment ColumnAlignment(const TGridColumn &column)
{
    if (column.Alignment & Qt::AlignHorizontal_Mask)
        return column.Alignment & Qt::AlignHorizontal_Mask;
    const bool number = column.Kind == TGridColumnKind::Number || column.Kind == TGridColumnKind::Currency ||
                        column.Kind == TGridColumnKind::RowNumber;
    return number ? Qt::AlignRight : Qt::AlignLeft;
}

// The index is the tag of the item in the alignment submenu, so the order must match the captions
// in TDBGridHeaderPopupMenu::CreateItems.
const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};

} // namespace

// ---------------------------------------------------------------------------
// TDBGridCustomPopupMenu

TDBGridCustomPopupMenu::TDBGridCustomPopupMenu(QObject *parent) : QObject(parent), m_menu(new QMenu) {}

// The QMenu is a widget and has no parent, because this object is not a widget; it must be deleted
// by hand. Submenus are its children and go with it.
TDBGridCustomPopupMenu::~TDBGridCustomPopupMenu()
{
    delete m_menu;
}

// The caption "-" gives a separator, and its tag and handler are then ignored. Handlers run
// through Guarded, and the connection ends with this object.
QAction *TDBGridCustomPopupMenu::AddItem(const QString &caption, int tag, std::function<void()> onClick)
{
    if (caption == QLatin1String("-"))
        return m_menu->addSeparator();
    QAction *action = m_menu->addAction(caption);
    action->setData(tag);
    if (onClick)
        connect(action, &QAction::triggered, this, [onClick] { Guarded(onClick); });
    return action;
}

QAction *TDBGridCustomPopupMenu::AddSubItem(QAction *parent, const QString &caption, int tag,
                                            std::function<void()> onClick)
{
    QMenu *sub = parent->menu();
    if (!sub) {
        // The submenu is made with the first sub-item. QAction::setMenu does not take ownership,
        // so the main menu is given as its parent.
        sub = new QMenu(m_menu);
        parent->setMenu(sub);
    }
    QAction *action = sub->addAction(caption);
    action->setData(tag);
    if (onClick)
        connect(action, &QAction::triggered, this, [onClick] { Guarded(onClick); });
    return action;
}

// Returns the first match, or null. A parent without a submenu is treated like no parent: the
// top-level items are searched.
QAction *TDBGridCustomPopupMenu::ItemByTag(int tag, QAction *parent) const
{
    const QList<QAction *> actions = parent && parent->menu() ? parent->menu()->actions() : m_menu->actions();
    for (QAction *a : actions) {
        // A separator carries no data, which reads as 0, so without this check it would be taken
        // for the item with tag 0.
        if (!a->isSeparator() && a->data().toInt() == tag)
            return a;
    }
    return nullptr;
}

QAction *TDBGridCustomPopupMenu::ItemByText(const QString &text) const
{
    for (QAction *a : m_menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Grid and column must be stored before UpdateItems, which reads them. QMenu::popup returns at
// once, so a handler may run after the grid is gone; the QPointer is null by then, which is why
// the handlers test Grid().
void TDBGridCustomPopupMenu::PopupFor(TqrbDBGrid *grid, int column, const QPoint &globalPos)
{
    m_grid = grid;
    m_column = column;
    UpdateItems();
    m_menu->popup(globalPos);
}

// ---------------------------------------------------------------------------
// Header menu

void TDBGridHeaderPopupMenu::CreateItems()
{
    m_asc = AddItem(QStringLiteral("Сортировка по возрастанию"), 1, [this] { Sort(Qt::AscendingOrder); });
    m_desc = AddItem(QStringLiteral("Сортировка по убыванию"), 2, [this] { Sort(Qt::DescendingOrder); });
    // The two sort items are in no action group, so both can be unchecked for an unsorted column.
    // A click flips the check mark by itself; UpdateItems sets it right at the next opening.
    m_asc->setCheckable(true);
    m_desc->setCheckable(true);
    AddItem(QStringLiteral("-"), kNoTag, {});
    m_group = AddItem(QStringLiteral("Группировать по этой колонке"), kNoTag, [this] {
        if (Grid())
            Grid()->GroupBy(Column());
    });
    AddItem(QStringLiteral("Скрыть колонку"), kNoTag, [this] {
        if (!Grid())
            return;
        Grid()->SetColumnVisible(Column(), false);
        if (Grid()->CustomizingShown())
            Grid()->ShowCustomizing(true);
    });
    m_customize = AddItem(QStringLiteral("Настройка колонок..."), kNoTag, [this] {
        if (Grid())
            Grid()->ShowCustomizing(!Grid()->CustomizingShown());
    });
    m_customize->setCheckable(true);
    AddItem(QStringLiteral("-"), kNoTag, {});
    m_align = AddItem(QStringLiteral("Выравнивание"), kNoTag, {});
    // An action group is exclusive by default, so one alignment at a time is checked.
    auto *radio = new QActionGroup(this);
    const char *const captions[] = {"по левому краю", "по правому краю", "по центру"};
    for (int tag = 0; tag < 3; ++tag) {
        QAction *item = AddSubItem(m_align, QString::fromUtf8(captions[tag]), tag, [this, tag] { Align(tag); });
        item->setCheckable(true);
        item->setActionGroup(radio);
    }
    AddItem(QStringLiteral("Автоподбор ширины"), kNoTag, [this] {
        if (Grid())
            Grid()->BestFit(Column());
    });
    AddItem(QStringLiteral("-"), kNoTag, {});
    AddItem(QStringLiteral("Автоподбор ширины (все колонки)"), kNoTag, [this] {
        if (Grid())
            Grid()->BestFit();
    });
}

// Without a grid, or with a column outside it, the items keep their last state.
void TDBGridHeaderPopupMenu::UpdateItems()
{
    TqrbDBGrid *grid = Grid();
    if (!grid || Column() < 0 || Column() >= grid->ColumnCount())
        return;
    const TGridColumn &column = grid->Column(Column());
    const int sortAt = grid->Model()->SortIndex(Column());
    const Qt::SortOrder order = sortAt >= 0 ? grid->Model()->SortKeys().at(sortAt).Order : Qt::AscendingOrder;
    // An unsorted column has the sort index -1; the order then falls back to ascending, so both
    // marks also test sortAt.
    m_asc->setChecked(sortAt >= 0 && order == Qt::AscendingOrder);
    m_desc->setChecked(sortAt >= 0 && order == Qt::DescendingOrder);
    m_asc->setEnabled(column.Sortable);
    m_desc->setEnabled(column.Sortable);
    m_group->setEnabled(column.Groupable && column.Kind != TGridColumnKind::RowNumber);
    m_customize->setChecked(grid->CustomizingShown());
    const Qt::Alignment alignment = ColumnAlignment(column);
    for (int tag = 0; tag < 3; ++tag)
        ItemByTag(tag, m_align)->setChecked(alignment == kAlignments[tag]);
}

void TDBGridHeaderPopupMenu::Sort(Qt::SortOrder order)
{
    TqrbDBGrid *grid = Grid();
    if (!grid || !grid->Column(Column()).Sortable)
        return;
    // Grouped columns keep their order; every other sort mark goes.
    const QList<int> grouped = grid->Model()->GroupColumns();
    QList<TGridModel::SortKey> keys = grid->Model()->SortKeys();
    // Keeps only the keys of grouped columns other than this one. With grouping by column 2 and
    // keys 2 ascending, 5 descending, sorting column 7 ascending leaves 2 ascending, 7 ascending:
    // the key of 5 goes and the grouping key stays in front.
    keys.removeIf([&](const TGridModel::SortKey &k) { return !grouped.contains(k.Column) || k.Column == Column(); });
    keys << TGridModel::SortKey{Column(), order};
    grid->Model()->SetSortKeys(keys);
}

void TDBGridHeaderPopupMenu::Align(int tag)
{
    TqrbDBGrid *grid = Grid();
    if (!grid || tag < 0 || tag > 2)
        return;
    TGridColumn column = grid->Column(Column());
    // Replaces the whole alignment, the vertical part included, so the text is also centred
    // vertically from then on.
    column.Alignment = kAlignments[tag] | Qt::AlignVCenter;
    grid->UpdateColumn(Column(), column);
}

// ---------------------------------------------------------------------------
// Footer menu

void TDBGridFooterPopupMenu::CreateItems()
{
    auto *radio = new QActionGroup(this);
    // The tag of each item is the number of its summary kind; UpdateItems and Choose turn it back
    // into the kind. The "-" entry only makes a separator, and its kind is not used.
    const std::pair<const char *, TGridSummaryKind> items[] = {
        {"Summary", TGridSummaryKind::Sum}, {"Minimum", TGridSummaryKind::Min},     {"Maximum", TGridSummaryKind::Max},
        {"Count", TGridSummaryKind::Count}, {"Average", TGridSummaryKind::Average}, {"-", TGridSummaryKind::None},
        {"None", TGridSummaryKind::None},
    };
    for (const auto &[caption, kind] : items) {
        const int tag = int(kind);
        QAction *item = AddItem(QString::fromLatin1(caption), tag, [this, tag] { Choose(tag); });
        if (item->isSeparator())
            continue;
        item->setCheckable(true);
        item->setActionGroup(radio);
    }
}

// Column mode. The summary fields are reset before the base call, because that call runs
// UpdateItems; otherwise the item from an earlier PopupForSummary would still be in force.
void TDBGridFooterPopupMenu::PopupFor(TqrbDBGrid *grid, int column, const QPoint &globalPos)
{
    m_summaryItem = -1;
    m_groupRow = -1;
    TDBGridCustomPopupMenu::PopupFor(grid, column, globalPos);
}

void TDBGridFooterPopupMenu::PopupForSummary(TqrbDBGrid *grid, int column, int summaryItem, int groupRow,
                                             const QPoint &globalPos)
{
    m_summaryItem = summaryItem;
    m_groupRow = groupRow;
    // Calls the base version by name: a plain PopupFor would reach the override above and reset
    // the summary item to -1.
    TDBGridCustomPopupMenu::PopupFor(grid, column, globalPos);
}

void TDBGridFooterPopupMenu::UpdateItems()
{
    TqrbDBGrid *grid = Grid();
    if (!grid)
        return;
    const QList<TGridGroupSummary> items = grid->Model()->GroupSummaries();
    // In summary mode the check mark shows the kind of that group summary, in column mode the
    // column's footer summary.
    const TGridSummaryKind current = m_summaryItem >= 0 && m_summaryItem < items.size()
                                         ? items.at(m_summaryItem).Kind
                                         : grid->Column(Column()).FooterSummary;
    // Takes an item for granted for every number from 0 to Average, so a kind added in that range
    // needs an entry in CreateItems too, or ItemByTag returns null here.
    for (int tag = 0; tag <= int(TGridSummaryKind::Average); ++tag) {
        QAction *item = ItemByTag(tag);
        item->setChecked(TGridSummaryKind(tag) == current);
        item->setEnabled(grid->Model()->SummaryAllowed(Column(), TGridSummaryKind(tag)));
    }
}

// Works on the same target that UpdateItems showed: the group summary if one was set, else the
// column's footer.
void TDBGridFooterPopupMenu::Choose(int kind)
{
    TqrbDBGrid *grid = Grid();
    if (!grid)
        return;
    if (m_summaryItem >= 0) {
        QList<TGridGroupSummary> items = grid->Model()->GroupSummaries();
        // Checked again because the summaries may have changed while the menu was open. The choice
        // is then dropped; it does not fall through to the column's footer.
        if (m_summaryItem >= items.size())
            return;
        items[m_summaryItem].Kind = TGridSummaryKind(kind);
        grid->Model()->SetGroupSummaries(items);
        return;
    }
    // The present format is passed back, so only the kind of summary changes.
    grid->SetFooterSummary(Column(), TGridSummaryKind(kind), grid->Column(Column()).FooterFormat);
}

// ---------------------------------------------------------------------------
// Manager

TDBGridPopupMenuManager::TDBGridPopupMenuManager()
    : m_header(TDBGridCustomPopupMenu::Create<TDBGridHeaderPopupMenu>(this)),
      m_footer(TDBGridCustomPopupMenu::Create<TDBGridFooterPopupMenu>(this))
{}

TDBGridPopupMenuManager *TDBGridPopupMenuManager::AccessInstance(int request)
{
    static TDBGridPopupMenuManager *instance = nullptr;
    switch (request) {
    case 0: return instance;
    case 1:
        if (!instance) {
            instance = new TDBGridPopupMenuManager;
            // Its menus are widgets: they go before the application does.
            qAddPostRoutine([] {
                // Runs when the application object is destroyed. Deleting the manager deletes its
                // two child menu objects, and they delete their QMenus. Request 2 must follow, or
                // request 0 would go on returning a pointer to the deleted manager.
                delete AccessInstance(0);
                AccessInstance(2);
            });
        }
        return instance;
    case 2: instance = nullptr; return nullptr;
    default: throw Exception(QStringLiteral("Illegal request %1 in AccessInstance").arg(request));
    }
}

TDBGridPopupMenuManager *GetGridPopupMenuManager()
{
    return TDBGridPopupMenuManager::AccessInstance(1);
}

// ---------------------------------------------------------------------------

bool ShowPopupMenu(TqrbDBGrid *grid)
{
    return ShowPopupMenu(grid, QCursor::pos());
}

// The first header or group row that contains the point decides the answer, even when that answer
// is false. An ordinary data row decides nothing, and the search goes on to the next table and at
// last to the footer.
bool ShowPopupMenu(TqrbDBGrid *grid, const QPoint &globalPos)
{
    TDBGridPopupMenuManager *manager = GetGridPopupMenuManager();
    // The panes lie over the scrolling table: they are asked first.
    for (TGridTable *table : {grid->LeftPane(), grid->RightPane(), grid->Table()}) {
        if (!table->isVisible())
            continue;
        TGridHeader *header = table->BandedHeader();
        const QPoint inHeader = header->mapFromGlobal(globalPos);
        if (header->rect().contains(inHeader)) {
            const int column = header->logicalIndexAt(inHeader);
            // The top of the header holds the bands, which have no menu. With a BandHeight of 20,
            // a point at y 19 is on a band and one at y 20 on a column header.
            if (column < 0 || inHeader.y() < header->BandHeight())
                return false;
            manager->HeaderMenu()->PopupFor(grid, column, globalPos);
            return true;
        }
        const QPoint inRows = table->viewport()->mapFromGlobal(globalPos);
        if (!table->viewport()->rect().contains(inRows))
            continue;
        const QModelIndex index = table->indexAt(inRows);
        if (!index.isValid() || !grid->Model()->IsGroupRow(index.row()))
            continue;
        // A group row's summary of the field under the cursor.
        const QString field = grid->Column(index.column()).FieldName;
        const QList<TGridGroupSummary> items = grid->Model()->GroupSummaries();
        for (int i = 0; i < items.size(); ++i) {
            // A summary without a field of its own is matched by its linked field. The first match
            // is used, and its index is what the footer menu keeps.
            const QString summed = items.at(i).FieldName.isEmpty() ? items.at(i).LinkedField : items.at(i).FieldName;
            if (!field.isEmpty() && summed.compare(field, Qt::CaseInsensitive) == 0) {
                manager->FooterMenu()->PopupForSummary(grid, index.column(), i, index.row(), globalPos);
                return true;
            }
        }
        // The point is on a group row, but the column has no summary there, so no menu is shown.
        return false;
    }
    QWidget *footer = grid->FooterBar();
    const QPoint inFooter = footer->mapFromGlobal(globalPos);
    if (!footer->isVisible() || !footer->rect().contains(inFooter))
        return false;
    const int column = grid->FooterColumnAt(inFooter);
    if (column < 0)
        return false;
    manager->FooterMenu()->PopupFor(grid, column, globalPos);
    return true;
}
