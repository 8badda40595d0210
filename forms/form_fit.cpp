/*
 * Measures by how many pixels the trees, tables and grids of a window fall short of showing their
 * columns and first rows, then enlarges the window by the largest shortfall and shifts it into its
 * work area. FitWindowToWorkArea reads the column widths as they stand, so FitItemViewColumns has
 * to run before it if fitted widths are to count. Grids are measured apart from the other views
 * because their side panes add to the width.
 */
#include "form_fit.h"

#include "grid/grid_view.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

namespace {

// Rows a window shows at most without asking: more belong to scrolling.
constexpr int FitRows = 12;

bool InsideGrid(const QWidget *widget, const QWidget *content)
{
    for (const QWidget *up = widget->parentWidget(); up && up != content; up = up->parentWidget()) {
        if (qobject_cast<const TGridView *>(up))
            return true;
    }
    return false;
}

// The lists and trees of content a user sees, the grids' own tables left out.
QList<QAbstractItemView *> PlainViews(QWidget *content)
{
    QList<QAbstractItemView *> views;
    for (QAbstractItemView *view : content->findChildren<QAbstractItemView *>()) {
        // isVisibleTo asks whether the view would show once content does, so this also works
        // before the window is first shown.
        if ((qobject_cast<QTreeView *>(view) || qobject_cast<QTableView *>(view)) && view->isVisibleTo(content) &&
            !InsideGrid(view, content))
            views << view;
    }
    return views;
}

QHeaderView *ColumnHeader(QAbstractItemView *view)
{
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    return nullptr;
}

// What a view of rows lacks to show columns of the given width and its rows.
QSize Shortfall(const QAbstractScrollArea *area, int columnsWidth, int headerHeight, int rows, int rowHeight)
{
    const int frame = 2 * area->frameWidth();
    // With 30 rows of 20 pixels, a header of 24 and a frame of 1, shownRows is 12 and the height
    // comes to 24 + 240 + 2 = 266; an area 200 high then lacks 66. Rows beyond the twelve also
    // call for the scroll bar's width.
    const int shownRows = qMin(rows, FitRows);
    int width = columnsWidth + frame;
    if (rows > shownRows)
        width += area->verticalScrollBar()->sizeHint().width();
    const int height = headerHeight + shownRows * rowHeight + frame;
    return QSize(qMax(0, width - area->width()), qMax(0, height - area->height()));
}

QSize ViewShortfall(QAbstractItemView *view)
{
    QHeaderView *header = ColumnHeader(view);
    if (!header)
        return QSize();
    int columns = header->length();
    if (auto *table = qobject_cast<QTableView *>(view); table && table->verticalHeader()->isVisibleTo(table))
        columns += table->verticalHeader()->width();
    // For a tree this counts the rows directly under the root, not those of expanded branches.
    const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
    // sizeHintForRow gives -1 when there is no row, so the font height is the floor.
    const int rowHeight = qMax(view->sizeHintForRow(0), view->fontMetrics().height());
    return Shortfall(view, columns, header->isVisibleTo(view) ? header->sizeHint().height() : 0, rows, rowHeight);
}

QSize GridShortfall(TGridView *grid)
{
    TGridTable *table = grid->Table();
    const int columns = table->horizontalHeader()->length() + grid->LeftPaneWidth() + grid->RightPaneWidth();
    const int rows = grid->Model()->rowCount();
    return Shortfall(table, columns, table->horizontalHeader()->height(), rows, qMax(1, grid->RowHeight()));
}

} // namespace

QRect WindowWorkArea(const QWidget *window)
{
    if (const auto *sub = qobject_cast<const QMdiSubWindow *>(window); sub && sub->mdiArea())
        return sub->mdiArea()->viewport()->rect();
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitItemViewColumns(QWidget *content)
{
    for (QAbstractItemView *view : PlainViews(content)) {
        QHeaderView *header = ColumnHeader(view);
        if (!header)
            continue;
        for (int column = 0; column < header->count(); ++column) {
            // Sections that stretch, are fixed or follow their contents are sized by the header
            // itself, so just the user-resizable ones are set here.
            if (header->isSectionHidden(column) || header->sectionResizeMode(column) != QHeaderView::Interactive)
                continue;
            if (auto *tree = qobject_cast<QTreeView *>(view))
                tree->resizeColumnToContents(column);
            else
                static_cast<QTableView *>(view)->resizeColumnToContents(column);
        }
    }
}

void FitWindowToWorkArea(QWidget *window, QWidget *content)
{
    const bool subWindow = qobject_cast<QMdiSubWindow *>(window) != nullptr;
    if (!window || (!window->isWindow() && !subWindow))
        return;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const QRect area = WindowWorkArea(window);
    if (area.isEmpty())
        return;
    // Pending layout changes are applied first, or the sizes measured below could be stale.
    if (content->layout())
        content->layout()->activate();
    // The largest lack in each direction counts, not the sum: views lacking 40 x 0 and 10 x 60
    // give 40 x 60.
    QSize lack(0, 0);
    for (QAbstractItemView *view : PlainViews(content))
        lack = lack.expandedTo(ViewShortfall(view));
    for (TGridView *grid : content->findChildren<TGridView *>()) {
        if (grid->isVisibleTo(content))
            lack = lack.expandedTo(GridShortfall(grid));
    }
    // A top-level window's frame takes room of the area too.
    const QSize frame = subWindow ? QSize(0, 0) : window->frameGeometry().size() - window->size();
    // The work area is applied last, so it wins over both the lack and the size hint.
    const QSize wanted = (window->size() + lack).expandedTo(window->sizeHint()).boundedTo(area.size() - frame);
    if (wanted != window->size())
        window->resize(wanted);
    const QRect placed = subWindow ? window->geometry() : window->frameGeometry();
    if (area.contains(placed))
        return;
    // The outer qMax keeps the left edge inside when the window is wider than the area. In an area
    // 1000 wide starting at 0, a window 300 wide at 900 moves to 700.
    const int x = qMax(area.left(), qMin(placed.left(), area.left() + area.width() - placed.width()));
    const int y = qMax(area.top(), qMin(placed.top(), area.top() + area.height() - placed.height()));
    window->move(x, y);
}
