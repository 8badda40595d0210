/*
 * Extends the shared grid with an ordered selection, header filter lists, a window of hidden
 * columns and bands, and an Enter-key walk through the cells. Events of the three tables arrive in
 * eventFilter, which hands header events to HeaderEvent and key presses to KeyPressed before the
 * base class sees them. Selection changes feed m_selectionOrder, from which SelectedSourceRows
 * builds its answer. Options take effect through ApplyOptions, which SetOptions runs on each call.
 * Items dragged out of the customising window come back through HeaderEvent to
 * DropCustomizingItem. The free functions at the end switch a grid between browsing, editing and
 * read only.
 */
#include "db_grid.h"

#include "db_grid_menus.h"

#include "form_base_db.h"
#include "fw_errors.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

const char *const DBGridCustomizingMime = "application/x-korvel-dbgrid-customizing";

namespace {

const QColor kInfoBk(0xFF, 0xFF, 0xE1);
// A column's value list stops here: it is a choice, not a report.
constexpr int kMaxFilterValues = 1000;

// The index is not range checked here, so callers test it against ColumnCount() first or take it
// from a loop over the columns.
bool IsRowNumber(const TGridView *grid, int column)
{
    return grid->Column(column).Kind == TGridColumnKind::RowNumber;
}

// Dragged items carry the grid they belong to, so that another grid's
// header ignores them.
QByteArray CustomizingPayload(const TqrbDBGrid *grid, int column, int band)
{
    // Three numbers separated by spaces: column 5 travels as the grid's address followed by "5
    // -1", band 2 as the address followed by "-1 2". The address is only compared as text, never
    // turned back into a pointer. HeaderEvent splits on the space and insists on exactly three
    // parts, so a new field has to be added on both sides.
    return QByteArray::number(quintptr(grid)) + ' ' + QByteArray::number(column) + ' ' + QByteArray::number(band);
}

// The list inside the customising window. It is a drag source only, and it replaces the standard
// item data with the private format, so that the headers can recognise what is dropped on them.
class TCustomizingList : public QListWidget
{
public:
    TCustomizingList(TqrbDBGrid *grid, QWidget *parent) : QListWidget(parent), m_grid(grid)
    {
        setDragEnabled(true);
        setDragDropMode(QAbstractItemView::DragOnly);
    }

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(DBGridCustomizingMime)}; }
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override
    {
        // Null tells the view that there is nothing to drag. Otherwise the caller takes ownership
        // of the returned object.
        if (items.isEmpty())
            return nullptr;
        auto *data = new QMimeData;
        data->setData(QString::fromLatin1(DBGridCustomizingMime),
                      CustomizingPayload(m_grid, items.first()->data(Qt::UserRole).toInt(),
                                         items.first()->data(Qt::UserRole + 1).toInt()));
        return data;
    }

private:
    TqrbDBGrid *m_grid;
};

} // namespace

// ---------------------------------------------------------------------------
// TqrbDBGrid

TqrbDBGrid::TqrbDBGrid(QWidget *parent) : TGridView(parent)
{
    for (TGridTable *t : {Table(), LeftPane(), RightPane()}) {
        t->installEventFilter(this);
        t->viewport()->installEventFilter(this);
        t->BandedHeader()->viewport()->installEventFilter(this);
        // Qt delivers drag and drop events only to widgets that accept drops; without this
        // HeaderEvent would not see an item from the customising window.
        t->BandedHeader()->viewport()->setAcceptDrops(true);
    }
    m_filterMenu = new QMenu(this);
    m_filterMenu->setObjectName(QStringLiteral("ColumnFilterMenu"));
    connect(Table()->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TqrbDBGrid::TrackSelection);
    // QItemSelectionModel forgets its selection on a model reset without emitting
    // selectionChanged, so TrackSelection hears nothing of it. The order is therefore compared
    // here with what is selected after the reset.
    connect(Model(), &QAbstractItemModel::modelReset, this, [this] {
        // Rows no longer shown leave the order; the rest keep their places.
        QSet<int> selected;
        for (const QModelIndex &index : Table()->selectionModel()->selectedRows())
            selected.insert(Model()->SourceRowOf(index.row()));
        m_selectionOrder.removeIf([&](int row) { return !selected.contains(row); });
    });
}

TqrbDBGrid::~TqrbDBGrid()
{
    // The window deletes itself when closed, and the QPointer is then null, which delete accepts.
    // A window still open goes here, while the members its handlers use still exist.
    delete m_customizing;
}

void TqrbDBGrid::ClearSelection()
{
    // A caller that must clear a kept selection switches m_notDeleteSelection off around the call
    // and restores it after, as Esc in KeyPressed and SetDBGridEditingOptions do.
    if (!m_notDeleteSelection)
        TGridView::ClearSelection();
}

QList<int> TqrbDBGrid::SelectedSourceRows() const
{
    // The base class decides which rows count; m_selectionOrder decides only their sequence. With
    // order 7, 3, 9 and base rows 3, 5, 7 the first loop yields 7, 3 and skips 9, and the second
    // appends 5, which was never recorded. No selected row is lost if the order has gaps, and
    // stale entries do no harm.
    const QList<int> shown = TGridView::SelectedSourceRows();
    if (SelectedCount() == 0)
        return shown;
    const QSet<int> selected(shown.cbegin(), shown.cend());
    QList<int> out;
    for (int row : m_selectionOrder) {
        if (selected.contains(row) && !out.contains(row))
            out << row;
    }
    for (int row : shown) {
        if (!out.contains(row))
            out << row;
    }
    return out;
}

// Keeps m_selectionOrder in step with the selection model. Source rows are stored rather than view
// rows, because sorting and filtering change the view row of a record.
void TqrbDBGrid::TrackSelection(const QItemSelection &selected, const QItemSelection &deselected)
{
    for (const QItemSelectionRange &range : deselected) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            // A range can cover just some columns of a row, so the row leaves the order only when
            // it is no longer selected as a whole.
            if (!Table()->selectionModel()->isRowSelected(r))
                m_selectionOrder.removeAll(Model()->SourceRowOf(r));
        }
    }
    for (const QItemSelectionRange &range : selected) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const int sourceRow = Model()->SourceRowOf(r);
            // A negative source row stands for no record and is not kept. The contains test leaves
            // a row at its first place when it is reported again.
            if (sourceRow >= 0 && !m_selectionOrder.contains(sourceRow))
                m_selectionOrder << sourceRow;
        }
    }
}

// Decides what a mouse or key event does to the selection. With the kept selection on, NoUpdate
// lets the focus move while the selected rows stay. Shift does not extend a range here: after a
// click on row 3, Shift and a click on row 8 toggles row 8 alone.
QItemSelectionModel::SelectionFlags TqrbDBGrid::SelectionCommand(const QModelIndex &index, const QEvent *event,
                                                                 QItemSelectionModel::SelectionFlags standard) const
{
    if (!m_notDeleteSelection)
        return standard;
    // Only a click with Ctrl or Shift changes the kept selection, and only
    // by the clicked row; the pending change is the press itself.
    if (event && event->type() == QEvent::MouseButtonPress && index.isValid() && !HighlightActive() &&
        !Model()->IsGroupRow(index.row())) {
        const auto modifiers = static_cast<const QMouseEvent *>(event)->modifiers();
        if (modifiers & (Qt::ControlModifier | Qt::ShiftModifier))
            return QItemSelectionModel::Toggle | QItemSelectionModel::Rows;
    }
    return QItemSelectionModel::NoUpdate;
}

void TqrbDBGrid::ToggleCurrentRow()
{
    const QModelIndex current = Table()->currentIndex();
    if (!current.isValid() || Model()->IsGroupRow(current.row()))
        return;
    // The base class may refuse the change, for instance by its selection rules; a command without
    // Toggle means the row stays as it is.
    const auto command = AllowedSelection(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    if (!(command & QItemSelectionModel::Toggle))
        return;
    Table()->selectionModel()->select(current, command);
    Table()->viewport()->update();
}

bool TqrbDBGrid::HighlightActive() const
{
    return m_highlight;
}

void TqrbDBGrid::EndHighlight()
{
    if (!m_highlight)
        return;
    m_highlight = false;
    Table()->keyboardSearch(QString());
}

// Answers true when the key is used up and must not reach the table. The order of the tests
// matters: Ctrl ends a search first, then come the keys of the kept selection, then Enter through
// the cells, and last the search flag.
bool TqrbDBGrid::KeyPressed(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl)
        EndHighlight();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (m_notDeleteSelection) {
        if (enter && ctrl) {
            if (Model()->DataRowCount() > 0) {
                ToggleCurrentRow();
                emit selectedCountChanged(SelectedCount());
            }
            // The key is consumed even when the grid has no data rows, so that Ctrl+Enter gets no
            // second meaning from the table.
            return true;
        }
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            // Esc works in two steps: the first press ends a running search and leaves the
            // selection alone, the next one clears the selection.
            if (HighlightActive()) {
                EndHighlight();
            } else {
                // ClearSelection does nothing while the flag is on, so it is lowered for this one
                // call.
                m_notDeleteSelection = false;
                ClearSelection();
                m_notDeleteSelection = true;
                emit selectedCountChanged(SelectedCount());
            }
            return true;
        }
    }
    if (enter && !ctrl && (m_options & TDBGridOption::EnterThrough) && !Table()->IsEditing() &&
        Table()->currentIndex().isValid() && !Model()->IsGroupRow(Table()->currentIndex().row())) {
        // Enter counts as handled whatever the walk answers, since false may also mean that the
        // row was posted and the focus went down a row.
        FocusNextEditableColumn(this, DataSet(), Table()->currentIndex().column(), false, true);
        return true;
    }
    // Typing in a browsing grid searches; the search is on until Esc, Ctrl,
    // a key that types nothing or a click.
    if ((m_options & TDBGridOption::AutoSearch) && !(m_options & TDBGridOption::Editing) && !ctrl &&
        !event->text().isEmpty() && event->text().at(0).isPrint())
        m_highlight = true;
    else if (event->text().isEmpty() || !event->text().at(0).isPrint())
        EndHighlight();
    // A typed character is only noted in m_highlight; the event goes on so that the table carries
    // out the search itself.
    return false;
}

// Handles events of one header viewport and answers true when they are consumed. A left press
// counts only below the band strip and inside a filter button; an empty rectangle contains no
// point, so a press beside the columns falls through to the base class.
bool TqrbDBGrid::HeaderEvent(TGridTable *table, QEvent *event)
{
    TGridHeader *header = table->BandedHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (mouse->button() != Qt::LeftButton || pos.y() < header->BandHeight())
            return false;
        const int column = header->logicalIndexAt(pos);
        const QRect button = column < 0 ? QRect() : header->FilterButtonRect(column);
        if (!button.contains(pos))
            return false;
        ShowColumnFilterMenu(column, header->viewport()->mapToGlobal(button.bottomLeft()));
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. Both have
        // to be accepted, or Qt does not go on to deliver the drop.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        const QByteArray data = drag->mimeData()->data(QString::fromLatin1(DBGridCustomizingMime));
        if (data.isEmpty() || data.split(' ').value(0) != QByteArray::number(quintptr(this)))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QList<QByteArray> parts = drop->mimeData()->data(QString::fromLatin1(DBGridCustomizingMime)).split(' ');
        if (parts.size() != 3 || parts.at(0) != QByteArray::number(quintptr(this)))
            return false;
        DropCustomizingItem(parts.at(1).toInt(), parts.at(2).toInt(), table, drop->position().toPoint());
        drop->acceptProposedAction();
        return true;
    }
    default: return false;
    }
}

bool TqrbDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    for (TGridTable *t : {Table(), LeftPane(), RightPane()}) {
        if (watched != t->BandedHeader()->viewport())
            continue;
        bool consumed = false;
        // consumed starts as false, so an event that HeaderEvent does not finish handling still
        // takes the normal path below.
        Guarded([&] { consumed = HeaderEvent(t, event); });
        if (consumed)
            return true;
        break;
    }
    if (event->type() == QEvent::MouseButtonPress)
        EndHighlight();
    if (event->type() == QEvent::KeyPress && (watched == Table() || watched == LeftPane() || watched == RightPane())) {
        bool consumed = false;
        Guarded([&] { consumed = KeyPressed(static_cast<QKeyEvent *>(event)); });
        if (consumed)
            return true;
    }
    return TGridView::eventFilter(watched, event);
}

void TqrbDBGrid::SetOption(TDBGridOption option, bool on)
{
    // Starts from Options() and not from m_options, so a multi-select state set directly on the
    // grid survives. After SetMultiSelect(true), switching Tabs on still passes MultiSelect along;
    // the stored flags could lack it, and ApplyOptions would then turn it off.
    SetOptions(on ? Options() | option : Options() & ~TDBGridOptions(option));
}

TDBGridOptions TqrbDBGrid::Options() const
{
    return (m_options & ~TDBGridOptions(TDBGridOption::MultiSelect)) |
           (MultiSelect() ? TDBGridOptions(TDBGridOption::MultiSelect) : TDBGridOptions());
}

void TqrbDBGrid::SetOptions(TDBGridOptions options)
{
    m_options = options;
    ApplyOptions();
}

// Carries the stored flags over to the widgets. It can run repeatedly: each setting is derived
// from m_options alone, and SetMultiSelect is called only when the state really differs.
void TqrbDBGrid::ApplyOptions()
{
    const bool editing = m_options & TDBGridOption::Editing;
    const QAbstractItemView::EditTriggers triggers =
        editing ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                      QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked
                : QAbstractItemView::EditTriggers(QAbstractItemView::EditKeyPressed);
    // The side panes get the same editing, Tab and sizing behaviour as the main table; moving
    // sections is set for the main table only.
    for (TGridTable *t : {Table(), LeftPane(), RightPane()}) {
        t->setEditTriggers(triggers);
        t->setTabKeyNavigation(m_options & TDBGridOption::Tabs);
        t->horizontalHeader()->setSectionResizeMode(m_options & TDBGridOption::ColumnSizing ? QHeaderView::Interactive
                                                                                            : QHeaderView::Fixed);
    }
    Table()->horizontalHeader()->setSectionsMovable(m_options & TDBGridOption::ColumnMoving);
    SetButtonsAlwaysShown(m_options & TDBGridOption::ShowButtonAlways);
    if (MultiSelect() != bool(m_options & TDBGridOption::MultiSelect))
        SetMultiSelect(m_options & TDBGridOption::MultiSelect);
    if (!(m_options & TDBGridOption::AutoSearch))
        EndHighlight();
}

void TqrbDBGrid::ShowHeaderMenu(int column, const QPoint &globalPos)
{
    if (column >= 0 && column < ColumnCount())
        GetGridPopupMenuManager()->HeaderMenu()->PopupFor(this, column, globalPos);
}

void TqrbDBGrid::ShowFooterMenu(int column, const QPoint &globalPos)
{
    if (column >= 0 && column < ColumnCount())
        GetGridPopupMenuManager()->FooterMenu()->PopupFor(this, column, globalPos);
}

// --- filter buttons and drops ------------------------------------------------------------

void TqrbDBGrid::SetShowFilterButtons(bool show)
{
    m_showFilterButtons = show;
    for (TGridTable *t : {Table(), LeftPane(), RightPane()})
        t->BandedHeader()->viewport()->update();
}

bool TqrbDBGrid::HeaderFilterButton(int column) const
{
    return m_showFilterButtons && column >= 0 && column < ColumnCount() && !IsRowNumber(this, column);
}

void TqrbDBGrid::ShowColumnFilterMenu(int column, const QPoint &globalPos)
{
    if (column < 0 || column >= ColumnCount() || IsRowNumber(this, column))
        return;
    // The menu object is reused. clear() deletes the actions it owns, and their connections, which
    // captured the previous column, go with them.
    m_filterMenu->clear();
    const QString current = Model()->ColumnFilter(column).toString();
    QAction *all = m_filterMenu->addAction(QStringLiteral("(Все)"));
    connect(all, &QAction::triggered, this, [this, column] { Guarded([&] { SetColumnFilterValue(column, {}); }); });
    QStringList values;
    QSet<QString> seen;
    const int rows = Model()->sourceModel() ? Model()->sourceModel()->rowCount() : 0;
    // Walks the source model and not the shown rows, so values hidden by the current filter can
    // still be chosen. The limit counts distinct values and applies before sorting: a column with
    // more offers the first 1000 met, in sorted order.
    for (int r = 0; r < rows && values.size() < kMaxFilterValues; ++r) {
        const QString text = Model()->DisplayText(r, column);
        // Values that differ only in case become one entry with the spelling met first, matching
        // the case-insensitive check mark below. Empty texts get no entry.
        if (!text.isEmpty() && !seen.contains(text.toCaseFolded())) {
            seen.insert(text.toCaseFolded());
            values << text;
        }
    }
    std::sort(values.begin(), values.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    for (const QString &value : std::as_const(values)) {
        QAction *item = m_filterMenu->addAction(value);
        item->setCheckable(true);
        item->setChecked(!current.isEmpty() && value.compare(current, Qt::CaseInsensitive) == 0);
        // popup() returns at once and the choice comes later, so column and value are captured by
        // copy.
        connect(item, &QAction::triggered, this, [this, column, value] {
            Guarded([&] {
                SetColumnFilterValue(column, value);
                SetFilterActive(true);
            });
        });
    }
    m_filterMenu->popup(globalPos);
}

bool TqrbDBGrid::AcceptsHeaderDrop(const QPoint &globalPos) const
{
    // frameGeometry() is in screen coordinates for a window and includes its title bar, so a
    // header released on the title also counts.
    return (CustomizingShown() && m_customizing->frameGeometry().contains(globalPos)) ||
           TGridView::AcceptsHeaderDrop(globalPos);
}

void TqrbDBGrid::DropHeader(int column, const QPoint &globalPos)
{
    if (CustomizingShown() && m_customizing->frameGeometry().contains(globalPos))
        DropColumnOnCustomizing(column);
    else
        TGridView::DropHeader(column, globalPos);
}

void TqrbDBGrid::DropColumnOnCustomizing(int column)
{
    if (column < 0 || column >= ColumnCount() || IsRowNumber(this, column))
        return;
    SetColumnVisible(column, false);
    FillCustomizing();
}

// A valid band index wins over the column; when neither is valid, nothing changes and the list is
// not refilled.
void TqrbDBGrid::DropCustomizingItem(int column, int band, TGridTable *table, const QPoint &headerPos)
{
    if (band >= 0 && band < BandCount()) {
        TGridBand b = Band(band);
        b.Visible = true;
        SetBand(band, b);
    } else if (column >= 0 && column < ColumnCount() && !IsRowNumber(this, column)) {
        TGridHeader *header = table->BandedHeader();
        // The target is looked up before the column is shown, because showing it shifts the
        // sections under the point. A drop on the band strip gives -1: the column shows again
        // without being moved.
        const int target = headerPos.y() >= header->BandHeight() ? header->logicalIndexAt(headerPos) : -1;
        SetColumnVisible(column, true);
        if (target >= 0 && target != column && !IsRowNumber(this, target)) {
            // The position is counted without the moved column. If the band shows 4, 2, 7 and
            // column 7 is dropped on 2, inBand is 4, 2 and MoveColumn gets 1.
            QList<int> inBand;
            for (int c : VisualColumns()) {
                if (c != column && BandOfColumn(c) == BandOfColumn(target))
                    inBand << c;
            }
            MoveColumn(column, Column(target).Band, int(inBand.indexOf(target)));
        }
    } else {
        return;
    }
    FillCustomizing();
}

// --- customising window ------------------------------------------------------------

void TqrbDBGrid::ShowCustomizing(bool show)
{
    if (!show) {
        if (m_customizing)
            m_customizing->close();
        return;
    }
    if (!m_customizing) {
        m_customizing = new QDialog(this, Qt::Tool);
        m_customizing->setWindowTitle(QStringLiteral("Настройка колонок"));
        // Closing destroys the window and the QPointer turns null, so the next
        // ShowCustomizing(true) builds a new one.
        m_customizing->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(m_customizing);
        auto *list = new TCustomizingList(this, m_customizing);
        list->setObjectName(QStringLiteral("CustomizingList"));
        layout->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            if (item->checkState() != Qt::Checked)
                return;
            const int column = item->data(Qt::UserRole).toInt();
            const int band = item->data(Qt::UserRole + 1).toInt();
            if (band >= 0 && band < BandCount()) {
                TGridBand b = Band(band);
                b.Visible = true;
                SetBand(band, b);
            } else {
                SetColumnVisible(column, true);
            }
            // FillCustomizing clears the list and so deletes the item whose change is being
            // handled. The queued call puts that off until this handler has returned.
            QMetaObject::invokeMethod(this, &TqrbDBGrid::FillCustomizing, Qt::QueuedConnection);
        });
    }
    FillCustomizing();
    m_customizing->show();
}

bool TqrbDBGrid::CustomizingShown() const
{
    return m_customizing && m_customizing->isVisible();
}

QListWidget *TqrbDBGrid::CustomizingList() const
{
    return m_customizing ? m_customizing->findChild<QListWidget *>() : nullptr;
}

// Rebuilds the list from the current visibility, hidden bands first and then hidden columns.
// Without an open window it does nothing, so the drop methods may call it freely.
void TqrbDBGrid::FillCustomizing()
{
    QListWidget *list = CustomizingList();
    if (!list)
        return;
    // Setting the flags, state and data of each new item would otherwise fire itemChanged and run
    // the check handler while the list is being filled.
    const QSignalBlocker blocker(list);
    list->clear();
    auto add = [list](const QString &text, int column, int band) {
        auto *item = new QListWidgetItem(text, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(Qt::Unchecked);
        // Exactly one of the two numbers is a real index and the other is -1. The drag payload and
        // the check handler read the same two roles.
        item->setData(Qt::UserRole, column);
        item->setData(Qt::UserRole + 1, band);
    };
    for (int b = 0; b < BandCount(); ++b) {
        if (!Band(b).Visible)
            add(Band(b).Caption, -1, b);
    }
    for (int c = 0; c < ColumnCount(); ++c) {
        if (!IsRowNumber(this, c) && !Column(c).Visible)
            add(Column(c).Caption, c, -1);
    }
}

// ---------------------------------------------------------------------------
// Shared routines

void SetDefaultDBGridOptions(TqrbDBGrid *grid)
{
    // Replaces the whole set, so flags not named here, such as Editing, go off. MultiSelect is
    // carried over from the grid, since ApplyOptions would otherwise switch it off.
    grid->SetOptions(TDBGridOption::AutoSearch | TDBGridOption::MultiSort | TDBGridOption::ColumnMoving |
                     TDBGridOption::ColumnSizing | TDBGridOption::BandMoving | TDBGridOption::BandSizing |
                     TDBGridOption::ExtMultiSelect | TDBGridOption::TabThrough | TDBGridOption::VertThrough |
                     (grid->MultiSelect() ? TDBGridOption::MultiSelect : TDBGridOptions()));
    grid->Table()->setAutoScroll(true);
}

void SetDBGridEditingOptions(TqrbDBGrid *grid, bool editing)
{
    TDBGridOptions options = grid->Options();
    const TDBGridOptions editOnly =
        TDBGridOption::Editing | TDBGridOption::EnterThrough | TDBGridOption::Tabs | TDBGridOption::ShowButtonAlways;
    if (editing) {
        // The selection has to go even when the grid keeps it, so the flag is lowered for the
        // clear and then put back as it was.
        const bool keep = grid->NotDeleteSelection();
        grid->SetNotDeleteSelection(false);
        grid->ClearSelection();
        grid->SetNotDeleteSelection(keep);
        options = (options & ~TDBGridOptions(TDBGridOption::AutoSearch)) | editOnly;
    } else {
        // All four editing flags go off and AutoSearch comes on, whatever the set was before
        // editing began; the other flags are left as they are.
        options = (options & ~editOnly) | TDBGridOption::AutoSearch;
    }
    grid->SetOptions(options);
}

void SetDBGridColumnReadOnly(TqrbDBGrid *grid, int column, bool readOnly)
{
    if (column < 0 || column >= grid->ColumnCount() || IsRowNumber(grid, column))
        return;
    if (grid->Column(column).Kind == TGridColumnKind::Button) {
        TGridColumn c = grid->Column(column);
        c.ButtonsHidden = readOnly;
        grid->Model()->UpdateColumn(column, c);
    }
    // Read only, date columns included, opens no editor at all.
    grid->SetColumnReadOnly(column, readOnly, readOnly);
}

void SetDBGridReadOnly(TqrbDBGrid *grid, bool readOnly, const TFormBaseDB *form)
{
    QPalette palette = grid->Table()->palette();
    palette.setColor(QPalette::Base, readOnly ? kInfoBk : QApplication::palette().color(QPalette::Base));
    for (TGridTable *t : {grid->Table(), grid->LeftPane(), grid->RightPane()})
        t->setPalette(palette);
    // Exceptions apply only when locking, and only for a form that has edit parameters and is in
    // emEdit; in other modes every column but the row number is locked.
    const bool keepTagged = readOnly && form && form->EditParams() && form->GetEditMode() == emEdit;
    for (int c = grid->ColumnCount() - 1; c >= 0; --c) {
        if (IsRowNumber(grid, c))
            continue;
        if (readOnly) {
            // A kept column is skipped, not unlocked: it stays in the state it already had.
            if (keepTagged && form->KeepControlEditable(grid->Column(c).EffectiveName()))
                continue;
            SetDBGridColumnReadOnly(grid, c, true);
        } else {
            SetDBGridColumnReadOnly(grid, c, !grid->Column(c).Focusable);
        }
    }
}

QList<int> DBGridWalkOrder(const TGridView *grid)
{
    const QList<int> visual = grid->VisualColumns();
    QList<int> bands;
    for (int b = 0; b < grid->BandCount(); ++b)
        bands << b;
    // A grid without bands is treated as one group numbered -1, the value the columns' band is
    // compared with below.
    if (bands.isEmpty())
        bands << -1;
    QList<int> order;
    for (int band : std::as_const(bands)) {
        QList<int> inBand;
        for (int c : visual) {
            if (!IsRowNumber(grid, c) && grid->BandOfColumn(c) == band)
                inBand << c;
        }
        // The sort has to be stable, since columns with equal RowIndex must keep their shown
        // order. Shown as 3, 1, 2 with column 3 in row 1 and the others in row 0, they come out as
        // 1, 2, 3.
        std::stable_sort(inBand.begin(), inBand.end(),
                         [grid](int a, int b) { return grid->Column(a).RowIndex < grid->Column(b).RowIndex; });
        order += inBand;
    }
    return order;
}

// Walks forward from the given column and never wraps within the row. All moves use NoUpdate, so
// the focus travels without touching the selection. A column missing from the walk order, such as
// the row number, ends the call with nothing changed.
bool FocusNextEditableColumn(TqrbDBGrid *grid, TDataSet *dataSet, int column, bool stayOnColumn, bool autoEdit,
                             const std::function<void()> &editAction)
{
    const QList<int> order = DBGridWalkOrder(grid);
    int at = int(order.indexOf(column));
    if (at < 0)
        return false;
    TGridTable *table = grid->Table();
    QItemSelectionModel *selection = table->selectionModel();
    const int row = table->currentIndex().isValid() ? table->currentIndex().row() : 0;
    if (!stayOnColumn)
        ++at;
    int firstSkipped = -1;
    for (;; ++at) {
        if (at >= order.size()) {
            // Past the last band: the row is stored and the next one taken up.
            if (table->currentIndex().isValid())
                selection->setCurrentIndex(table->currentIndex().siblingAtColumn(0), QItemSelectionModel::NoUpdate);
            if (dataSet && dataSet->IsEditing())
                dataSet->Post();
            // Post can change the rows, so the position is read again after it. On the last row
            // the walk ends here: with 5 rows and current row 4, 4 + 1 reaches the count.
            const QModelIndex current = table->currentIndex();
            if (!current.isValid() || current.row() + 1 >= grid->Model()->rowCount())
                return false;
            const QModelIndex first = current.siblingAtColumn(order.isEmpty() ? 0 : order.first());
            selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            // The focus is first set to the first walk column of the current row, and a Down key
            // then moves it, so that the table changes rows as it does for the user. sendEvent is
            // synchronous, which lets the event live on the stack.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(table, &down);
            if (!autoEdit && editAction)
                editAction();
            return false;
        }
        const int c = order.at(at);
        const int band = grid->BandOfColumn(c);
        const bool bandShown = band < 0 || grid->Band(band).Visible;
        if (bandShown && grid->Column(c).Visible && grid->Column(c).Focusable) {
            const QModelIndex index = grid->Model()->index(row, c);
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
            // A focusable column that is read only still receives the focus and ends the walk with
            // true; it just opens no editor.
            if (index.flags() & Qt::ItemIsEditable)
                table->edit(index);
            return true;
        }
        if (c == firstSkipped)
            return false;
        if (firstSkipped < 0)
            firstSkipped = c;
    }
}
