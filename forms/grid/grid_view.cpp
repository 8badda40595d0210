/*
 * Joins three tables over one model into a widget: a main table that holds the shown columns and
 * scrolls, and two panes laid over its edges that repeat the fixed ones. The panes share the main
 * table's selection model and follow its scrolling and widths. ApplyColumns turns the column and
 * band descriptions into hidden, sized and ordered sections; m_arranging marks such changes so
 * that the header signals they raise are not taken for the user's. The current row travels both
 * ways between table and dataset, with m_syncingCursor breaking the loop, and a timer hands it to
 * the record card.
 */
#include "grid_view.h"

#include "dataset/fw_dataset_model.h"
#include "fw_errors.h"
#include "grid_delegate.h"
#include "grid_record_card.h"
#include "rs_storage.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <algorithm>
#include <utility>

// The constructor decodes these bytes as UTF-8 for the panel's label, so the literal has to be
// stored in that encoding.
const char *const GridGroupPanelHint = "Переместите заголовок колонки сюда для группировки по этой колонке";

namespace {

const QString kRowNumberName = QStringLiteral("ColumnPP");
constexpr int kDefaultWidth = 100;
constexpr int kRowNumberWidth = 36;
// Pixels a group row's expand sign moves right per nesting level; the preview text uses the same
// step as its left inset.
constexpr int kGroupIndent = 16;

// The footer bar: one summary cell under each column that has one.
class TGridFooter : public QWidget
{
public:
    explicit TGridFooter(TGridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
    {
        // The cells lose 4 of the 10 extra pixels to their inset above and below, which leaves 6
        // for the frame and some room around the text.
        setFixedHeight(fontMetrics().height() + 10);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        TGridModel *model = m_grid->Model();
        TGridTable *table = m_grid->Table();
        // The viewport and the panes are placed in the table's coordinates. The footer sits under
        // the table in a layout without margins, so the same x values hold here.
        const QRect vp = table->viewport()->geometry();
        const int left = vp.left() + m_grid->LeftPaneWidth();
        // QRect::right() is the last pixel inside, hence the + 1 that makes both branches give the
        // first pixel past the scrolling area.
        const int right = m_grid->RightPane()->isVisible() ? m_grid->RightPane()->x() : vp.right() + 1;
        // The scrolling columns first, clipped between the panes; the fixed ones over them.
        for (int pass = 0; pass < 3; ++pass) {
            const TGridTable::PaneKind pane = pass == 0 ? TGridTable::Main
                : pass == 1                 ? TGridTable::LeftPane
                                            : TGridTable::RightPane;
            // Saving the painter here and restoring it after the columns drops the clip of the
            // first pass, which would otherwise cut off the fixed cells.
            p.save();
            if (pane == TGridTable::Main)
                p.setClipRect(QRect(left, 0, qMax(0, right - left), height()));
            for (int c = 0; c < model->ColumnCount(); ++c) {
                if (!m_grid->IsColumnShown(c) || model->Column(c).FooterSummary == TGridSummaryKind::None)
                    continue;
                const bool inLeft = m_grid->ColumnInPane(c, TGridTable::LeftPane);
                const bool inRight = m_grid->ColumnInPane(c, TGridTable::RightPane);
                // Each column belongs to one pane and is drawn in that pane's pass only, so a
                // fixed cell is painted after the scrolling cells it covers.
                const TGridTable::PaneKind own = inLeft ? TGridTable::LeftPane
                    : inRight                           ? TGridTable::RightPane
                                                        : TGridTable::Main;
                if (own != pane)
                    continue;
                const QRect cell = m_grid->FooterCellRect(c).adjusted(1, 2, -1, -2);
                qDrawShadePanel(&p, cell, palette(), true, 1);
                p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, model->FooterText(c));
            }
            p.restore();
        }
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const int found = m_grid->FooterColumnAt(event->pos());
        if (found >= 0)
            m_grid->ShowFooterMenu(found, event->globalPos());
    }

private:
    TGridView *m_grid;
};

// Starts the style option for column captions and band captions alike, so both look like raised
// header sections; the callers set the alignment that tells them apart.
QStyleOptionHeader HeaderOption(const QHeaderView *header, const QRect &rect, const QString &text)
{
    QStyleOptionHeader opt;
    opt.initFrom(header);
    opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
    opt.orientation = Qt::Horizontal;
    opt.rect = rect;
    opt.text = text;
    opt.position = QStyleOptionHeader::Middle;
    return opt;
}

} // namespace

// ---------------------------------------------------------------------------
// TGridHeader

TGridHeader::TGridHeader(TGridView *grid, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), m_grid(grid)
{
    // A QHeaderView made by hand is not clickable by default, and without this sectionClicked
    // would not reach HeaderClicked.
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setMinimumSectionSize(16);
}

// Height of the band strip above the column captions. It is 0 when bands are switched off or there
// are none, and then the captions take the whole header and paintEvent draws no strip.
int TGridHeader::BandHeight() const
{
    return m_grid->ShowBands() && m_grid->BandCount() > 0 ? fontMetrics().height() + 8 : 0;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // With a 16 pixel font and a base hint of 20, the captions get 24 and the strip another 24, so
    // the header is 48 high with bands and 24 without them.
    size.setHeight(qMax(size.height(), fontMetrics().height() + 8) + BandHeight());
    return size;
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The section is drawn below the band strip only; paintEvent fills the strip afterwards,
    // because one band caption spans several sections.
    QStyleOptionHeader opt = HeaderOption(this, rect.adjusted(0, BandHeight(), 0, 0),
                                          model()->headerData(logicalIndex, Qt::Horizontal).toString());
    opt.section = logicalIndex;
    opt.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const TGridModel *grid = m_grid->Model();
    // A negative index means the column is not sorted and gets no arrow. For sorted ones ascending
    // maps to SortDown, the pairing QHeaderView itself uses.
    const int sortIndex = grid->SortIndex(logicalIndex);
    if (sortIndex >= 0)
        opt.sortIndicator = grid->SortKeys().at(sortIndex).Order == Qt::AscendingOrder ? QStyleOptionHeader::SortDown
                                                                                       : QStyleOptionHeader::SortUp;
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    const QRect button = FilterButtonRect(logicalIndex);
    if (!button.isEmpty()) {
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = button.adjusted(2, 2, -2, -2);
        // A null filter value stands for no filter, so the highlight colour marks the columns that
        // are being filtered.
        if (!m_grid->Model()->ColumnFilter(logicalIndex).isNull())
            arrow.palette.setColor(QPalette::ButtonText, palette().color(QPalette::Highlight));
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, this);
    }
}

// Places the filter arrow at the right end of a caption, centred in the part below the band strip.
// An empty rectangle means there is no button, which is also the answer for a hidden section or a
// negative index.
QRect TGridHeader::FilterButtonRect(int logicalIndex) const
{
    if (logicalIndex < 0 || !m_grid->HeaderFilterButton(logicalIndex) || isSectionHidden(logicalIndex))
        return {};
    const QRect section(sectionViewportPosition(logicalIndex), BandHeight(), sectionSize(logicalIndex),
                        height() - BandHeight());
    // Half the width limits the button in narrow columns: a section 60 wide gets a side of 14, one
    // 20 wide gets 10, so half of the caption stays free.
    const int side = qMin(14, section.width() / 2);
    return QRect(section.right() - side, section.top() + (section.height() - side) / 2, side, side);
}

// Lets the base class paint the sections, then walks them in visual order and lays one band
// caption over each run of neighbouring visible columns of the same band. A band whose columns are
// apart would get one caption per run.
void TGridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    const int bandHeight = BandHeight();
    if (bandHeight == 0)
        return;
    QPainter painter(viewport());
    // -2 means no run has begun. It has to differ from -1, which is a real run: columns without a
    // band, painted as a strip with an empty caption.
    int runBand = -2, runStart = 0, runEnd = 0;
    auto flush = [&] {
        if (runBand == -2 || runEnd <= runStart)
            return;
        const QString caption = runBand >= 0 ? m_grid->Band(runBand).Caption : QString();
        QStyleOptionHeader opt = HeaderOption(this, QRect(runStart, 0, runEnd - runStart, bandHeight), caption);
        opt.textAlignment = Qt::AlignCenter;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    };
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        // A hidden section is passed over without ending the run, so the visible columns on either
        // side of it still share one caption.
        if (isSectionHidden(logical))
            continue;
        const int band = m_grid->BandOfColumn(logical);
        const int x = sectionViewportPosition(logical);
        // A change of band closes the run before it. Widths 50, 70 and 40 in bands 0, 0 and 1 from
        // x 0 give a caption over 0 to 120 here and one over 120 to 160 at the end.
        if (band != runBand) {
            flush();
            runBand = band;
            runStart = x;
        }
        runEnd = x + sectionSize(logical);
    }
    // The last run has no following column to close it.
    flush();
}

void TGridHeader::mousePressEvent(QMouseEvent *event)
{
    // The band captions do not sort or move columns.
    if (event->position().y() < BandHeight()) {
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->position().y() < BandHeight() && !(event->buttons() & Qt::LeftButton)) {
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void TGridHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->position().y() < BandHeight()) {
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void TGridHeader::contextMenuEvent(QContextMenuEvent *event)
{
    const int logical = logicalIndexAt(event->pos());
    if (logical >= 0 && event->pos().y() >= BandHeight())
        m_grid->ShowHeaderMenu(logical, event->globalPos());
}

// ---------------------------------------------------------------------------
// TGridTable

TGridTable::TGridTable(TGridView *grid, PaneKind kind, QWidget *parent)
    : QTableView(parent), m_grid(grid), m_kind(kind), m_header(new TGridHeader(grid, this))
{
    // The table view takes this header in place of its own, and BandedHeader hands out the same
    // object with its band functions.
    setHorizontalHeader(m_header);
    // Columns are dragged in the main table only; ArrangeColumns copies the resulting order to the
    // panes.
    m_header->setSectionsMovable(kind == Main);
}

// Gives the box of a group row's expand sign in viewport coordinates. Painting and the mouse test
// both use it, so the place that reacts is the place that is drawn.
QRect TGridTable::ExpandSignRect(int row) const
{
    const int level = qMax(0, m_grid->Model()->GroupLevel(row));
    // The left pane covers the start of the main table, so the sign is moved past it. With a pane
    // 36 wide, level 2 puts the sign at 36 + 4 + 2 * 16 = 72.
    const int inset = m_kind == Main ? m_grid->LeftPaneWidth() : 0;
    const int y = rowViewportPosition(row);
    return QRect(inset + 4 + level * kGroupIndent, y + (rowHeight(row) - 9) / 2, 9, 9);
}

// Lets the base class draw the cells, then paints group rows and preview lines over them across
// the whole viewport, since neither follows the column borders.
void TGridTable::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    const TGridModel *model = m_grid->Model();
    const int preview = m_grid->PreviewHeight();
    // Without groups and without a preview there is nothing to add to the cells, and the row loop
    // is saved.
    if (model->rowCount() == 0 || (model->GroupColumns().isEmpty() && preview == 0))
        return;
    const int first = rowAt(event->rect().top());
    if (first < 0)
        return;
    int last = rowAt(event->rect().bottom());
    // rowAt gives -1 below the last row, so a repaint that reaches past the rows ends at the last
    // one.
    if (last < 0)
        last = model->rowCount() - 1;
    QPainter p(viewport());
    const int width = viewport()->width();
    const QColor gridColor = palette().color(QPalette::Mid);
    const int probe = m_header->logicalIndex(0);
    for (int r = first; r <= last; ++r) {
        const int y = rowViewportPosition(r);
        const int h = rowHeight(r);
        // Rows are selected whole, so one column answers for all of them. The column at visual
        // position 0 is asked, and qMax covers a header without sections.
        const bool selected = selectionModel() && selectionModel()->isSelected(model->index(r, qMax(0, probe)));
        if (model->IsGroupRow(r)) {
            p.fillRect(QRect(0, y, width, h - 1), selected ? palette().highlight() : palette().button());
            p.setPen(gridColor);
            p.drawLine(0, y + h - 1, width, y + h - 1);
            // The panes paint just the strip and its line. The sign and the caption are drawn
            // once, by the main table, to the right of the left pane.
            if (m_kind != Main)
                continue;
            const QRect sign = ExpandSignRect(r);
            p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
            p.drawRect(sign.adjusted(0, 0, -1, -1));
            p.drawLine(sign.left() + 2, sign.center().y(), sign.right() - 2, sign.center().y());
            // The upright stroke turns the minus into a plus for a closed group.
            if (!model->IsExpanded(r))
                p.drawLine(sign.center().x(), sign.top() + 2, sign.center().x(), sign.bottom() - 2);
            // The text begins 6 pixels after the sign and stops 4 before the edge: with the sign
            // ending at 80 in a width of 400 it runs from 86 for 310 pixels.
            const QRect text(sign.right() + 6, y, width - sign.right() - 10, h);
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(bold).elidedText(model->GroupText(r), Qt::ElideRight, text.width()));
            p.setFont(font());
        } else if (preview > 0) {
            // The preview takes the bottom of the row and leaves the last pixel to the grid line.
            // A row at 100, 50 high with a preview of 28, fills 122 to 148 and draws its line at
            // 149.
            const QRect area(0, y + h - preview, width, preview - 1);
            p.fillRect(area, selected ? palette().highlight() : palette().base());
            p.setPen(gridColor);
            p.drawLine(0, y + h - 1, width, y + h - 1);
            if (m_kind != Main)
                continue;
            const QString text = model->data(model->index(r, 0), GridPreviewRole).toString();
            p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Link));
            p.drawText(area.adjusted(m_grid->LeftPaneWidth() + kGroupIndent, 1, -4, 0),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        }
    }
}

void TGridTable::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // Only the main table shows signs, so a press in a pane at the same place is an ordinary press
    // on the row.
    const bool sign = index.isValid() && m_grid->Model()->IsGroupRow(index.row()) && m_kind == Main
        && event->button() == Qt::LeftButton && ExpandSignRect(index.row()).contains(pos);
    // The press is handled like any other first, and the toggle follows when the base class no
    // longer works on the rows it may change.
    QTableView::mousePressEvent(event);
    if (sign)
        m_grid->ToggleGroup(index.row());
}

// A double click anywhere on a group row opens or closes it, in the panes too. The base class is
// not called then, so no doubleClicked signal is raised for it.
void TGridTable::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && m_grid->Model()->IsGroupRow(index.row())) {
        m_grid->ToggleGroup(index.row());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TGridTable::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    TGridModel *model = m_grid->Model();
    // On a group row the keys work the group instead of moving between cells; while an editor is
    // open they are left to the base class.
    if (current.isValid() && model->IsGroupRow(current.row()) && state() != EditingState) {
        const bool expanded = model->IsExpanded(current.row());
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Right:
            // The key is consumed even when the group is open already, so that Right does not slip
            // into the next column.
            if (!expanded)
                m_grid->ToggleGroup(current.row());
            return;
        case Qt::Key_Minus:
        case Qt::Key_Left:
            if (expanded)
                m_grid->ToggleGroup(current.row());
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_grid->ToggleGroup(current.row());
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TGridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The base class picks the target, and the result is corrected only when its column takes no
    // focus.
    const QModelIndex result = QTableView::moveCursor(action, modifiers);
    if (!result.isValid() || m_grid->Column(result.column()).Focusable)
        return result;
    // Columns that take no focus are stepped over to the next one that does.
    const QList<int> visual = m_grid->VisualColumns();
    // The search goes to the right in visual order. Home lands on the row number, which takes no
    // focus, and so ends on the first focusable column after it; Left from that column comes back
    // to it.
    for (int i = int(visual.indexOf(result.column())) + 1; i < visual.size(); ++i) {
        const int c = visual.at(i);
        if (m_grid->IsColumnShown(c) && m_grid->Column(c).Focusable)
            return model()->index(result.row(), c);
    }
    // With nothing focusable further right, the new row is kept and the column stays the one the
    // cursor was in.
    const QModelIndex current = currentIndex();
    return current.isValid() ? model()->index(result.row(), current.column()) : result;
}

// The command of the base class passes through the grid's SelectionCommand first and
// AllowedSelection second. The second can only take flags away, so a refused row stays refused
// whatever the first returned.
QItemSelectionModel::SelectionFlags TGridTable::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    return m_grid->AllowedSelection(index,
                                    m_grid->SelectionCommand(index, event, QTableView::selectionCommand(index, event)));
}

void TGridTable::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QScrollBar *bar = horizontalScrollBar();
    // Remembered because the base class scrolls sideways for a column that a pane already shows,
    // and that has to be undone.
    const int before = bar->value();
    QTableView::scrollTo(index, hint);
    if (m_kind != Main) {
        bar->setValue(0); // a pane's columns always start at its left edge
        return;
    }
    if (!index.isValid())
        return;
    const int c = index.column();
    if (m_grid->ColumnInPane(c, LeftPane) || m_grid->ColumnInPane(c, RightPane)) {
        // A fixed column is in sight at any scroll position, so only the vertical part of the
        // scrolling is kept.
        bar->setValue(before);
        return;
    }
    // Keep the cell out from under the fixed panes.
    const int x = columnViewportPosition(c);
    const int w = columnWidth(c);
    const int leftEdge = m_grid->LeftPaneWidth();
    // The cell has to fit between the two panes. With a viewport of 400 and panes of 36 and 80,
    // the free part runs from 36 to 320; a cell at 300 that is 60 wide needs a scroll of 40. When
    // the cell is wider than the free part, qMin stops its left edge at the left pane: at 50 and
    // 500 wide it moves by 14, not by 230. These are pixels because SetupTable chooses
    // ScrollPerPixel.
    const int rightEdge = viewport()->width() - m_grid->RightPaneWidth();
    if (x < leftEdge)
        bar->setValue(bar->value() - (leftEdge - x));
    else if (x + w > rightEdge)
        bar->setValue(bar->value() + qMin(x + w - rightEdge, x - leftEdge));
}

// ---------------------------------------------------------------------------
// TGridView

TGridView::TGridView(QWidget *parent)
    : QWidget(parent), m_model(new TGridModel(this)), m_delegate(new TGridDelegate(this))
{
    // The widget is built from the top down: the group panel, then a splitter with the table area
    // and the record card. Panel, footer and card start hidden and are shown by their own setters.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_groupPanel = new QLabel(QString::fromUtf8(GridGroupPanelHint), this);
    m_groupPanel->setObjectName(QStringLiteral("GroupPanel"));
    m_groupPanel->setFrameShape(QFrame::StyledPanel);
    m_groupPanel->setContentsMargins(6, 4, 6, 4);
    m_groupPanel->hide();
    layout->addWidget(m_groupPanel);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(m_splitter);
    auto *area = new QWidget(m_splitter);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->setSpacing(0);
    m_table = new TGridTable(this, TGridTable::Main, area);
    m_footer = new TGridFooter(this, area);
    m_footer->hide();
    areaLayout->addWidget(m_table);
    areaLayout->addWidget(m_footer);
    m_card = new TGridRecordCard(m_splitter);
    m_card->setMinimumWidth(200);
    m_card->hide();
    m_splitter->addWidget(area);
    m_splitter->addWidget(m_card);
    // Extra width goes to the table side; the card keeps its size when the window grows.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setChildrenCollapsible(true);

    // The panes are children of the main table, so they move with it and are placed in its
    // coordinates.
    m_left = new TGridTable(this, TGridTable::LeftPane, m_table);
    m_right = new TGridTable(this, TGridTable::RightPane, m_table);
    SetupTable(m_table);
    SetupTable(m_left);
    SetupTable(m_right);
    for (TGridTable *pane : {m_left, m_right}) {
        // One selection model makes a click in any of the three tables select in all of them. Qt
        // accepts it only from a view of the same model, so SetupTable has to come first.
        pane->setSelectionModel(m_table->selectionModel());
        // Focus stays in the main table, whose cursor the rest of this class reads.
        pane->setFocusPolicy(Qt::NoFocus);
        pane->setFrameShape(QFrame::NoFrame);
        pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        pane->hide();
        // Pane and viewport are siblings inside the table; the viewport has to be the lower one or
        // its cells would cover the pane.
        m_table->viewport()->stackUnder(pane);
        // Two connections keep the vertical positions equal whichever table is scrolled. They do
        // not loop, because setValue with the present value emits nothing.
        connect(pane->verticalScrollBar(), &QScrollBar::valueChanged, m_table->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, pane->verticalScrollBar(),
                &QScrollBar::setValue);
        connect(pane->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int c) { HeaderClicked(c, QApplication::keyboardModifiers()); });
        connect(pane->horizontalHeader(), &QHeaderView::sectionResized, this, &TGridView::SectionResized);
    }
    QHeaderView *header = m_table->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &TGridView::SectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &TGridView::SectionMoved);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int c) { HeaderClicked(c, QApplication::keyboardModifiers()); });
    // Footer cells stand under their columns, so a sideways scroll moves them as well.
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
    connect(m_model, &TGridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    // Sort arrows and filter marks are read from the model while painting, so the headers need no
    // more than a repaint when the arrangement changes.
    connect(m_model, &TGridModel::arrangementChanged, this, [this] {
        for (TGridTable *t : {m_table, m_left, m_right})
            t->horizontalHeader()->viewport()->update();
    });
    // A reset empties the selection, so it is noted as source rows before and put back after.
    // Slots run in the order they were connected, which restores the rows before the widths are
    // fitted.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &TGridView::RememberSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TGridView::RestoreSelection);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { FitFirstRows(); });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { FitFirstRows(); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { FitFirstRows(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, &TGridView::CurrentChanged);
    // Reports the move of the current row that CurrentChanged held back while rows were leaving
    // the source. By now the removal is over and receivers find the rows settled.
    connect(m_model, &TGridModel::sourceRowsRemoved, this, [this] {
        if (!m_currentMovedByRemoval)
            return;
        m_currentMovedByRemoval = false;
        emit currentSourceRowChanged(CurrentSourceRow());
        m_cardTimer.start();
    });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        emit selectionChanged();
        // Group strips and preview lines are painted across the whole viewport, past the last
        // column, so the whole viewport is repainted to follow the selection.
        for (TGridTable *t : {m_table, m_left, m_right})
            t->viewport()->update();
    });
    for (TGridTable *t : {m_table, m_left, m_right}) {
        connect(t, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
            // Group rows have no source row and raise no signal; the signal carries the source
            // row, which stays right under sorting and grouping.
            const int sourceRow = m_model->SourceRowOf(index.row());
            if (sourceRow >= 0)
                emit rowDoubleClicked(sourceRow, index.column());
        });
    }
    // The filter watches the table to place the panes again when its size changes, and the header
    // viewports to catch a column dragged out of the header.
    m_table->installEventFilter(this);
    m_table->viewport()->installEventFilter(this);
    for (TGridTable *t : {m_table, m_left, m_right})
        t->BandedHeader()->viewport()->installEventFilter(this);

    // Each start() begins the wait anew, so running quickly through the rows fills the card once,
    // when the cursor has rested for a second.
    m_cardTimer.setInterval(1000);
    connect(&m_cardTimer, &QTimer::timeout, this, &TGridView::CardTimerFired);

    // This makes the row number column 0, which DropColumns, MoveColumn and SetReadOnly rely on
    // when they leave index 0 alone.
    InsertRowNumberColumn();
    UpdateRowHeight();
}

TGridView::~TGridView()
{
    // A table being destroyed still sends events to its filters, while its
    // own part is already gone: this view stops watching before the tables go.
    for (TGridTable *t : {m_table, m_left, m_right}) {
        t->removeEventFilter(this);
        t->viewport()->removeEventFilter(this);
        t->BandedHeader()->viewport()->removeEventFilter(this);
    }
    // The tables go before the model they show.
    delete m_splitter;
    delete m_dataSetModel;
}

// Gives the three tables the same model, delegate and behaviour. What they share has to stay
// equal, since the panes are meant to look like parts of the main table.
void TGridView::SetupTable(TGridTable *table)
{
    table->setModel(m_model);
    table->setItemDelegate(m_delegate);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Pixel scrolling lets the tables pass bar values to each other unchanged, and scrollTo and
    // UpdatePanes do their sums in pixels.
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setWordWrap(false);
    table->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The view's own sorting is off because header clicks go to HeaderClicked, which changes the
    // sort keys of the model.
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    // Every row has one height: nothing is measured per row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setMinimumSectionSize(1);
}

void TGridView::InsertRowNumberColumn()
{
    TGridColumn column;
    column.Name = kRowNumberName;
    column.Caption = QStringLiteral("№ пп");
    column.Kind = TGridColumnKind::RowNumber;
    column.Width = kRowNumberWidth;
    column.MinWidth = kRowNumberWidth;
    column.ReadOnly = true;
    column.Sortable = false;
    column.Groupable = false;
    column.Movable = false;
    column.Focusable = false;
    column.Band = -1;
    // SetColumns replaces the whole list, so the row number becomes its first and only column and
    // later ones are added behind it.
    m_model->SetColumns({column});
    ApplyColumns();
}

// --- Data ----------------------------------------------------------------------

void TGridView::SetSourceModel(QAbstractItemModel *model)
{
    QAbstractItemModel *previous = m_model->sourceModel();
    m_model->setSourceModel(model);
    // The card follows the grid's source if it had none or was on the previous one. A card with a
    // model of its own keeps it, which is why the previous source is read before the change.
    if (!m_card->SourceModel() || m_card->SourceModel() == previous)
        m_card->SetSourceModel(model);
    ApplyColumns();
}

// Wraps the dataset in a model and shows that; null empties the grid. The old wrapper is deleted
// only after the grid and the card have moved to the new one, so neither is left on a deleted
// model.
void TGridView::SetDataSet(TDataSet *dataSet)
{
    TDataSetModel *old = m_dataSetModel;
    m_dataSetModel = dataSet ? new TDataSetModel(dataSet, this) : nullptr;
    if (m_dataSetModel)
        connect(m_dataSetModel, &TDataSetModel::currentRowChanged, this, &TGridView::DataSetScrolled);
    SetSourceModel(m_dataSetModel);
    delete old;
    // The signal connected above tells of later moves only, so the record the dataset stands on
    // now is taken over here.
    if (dataSet && dataSet->Active())
        DataSetScrolled(dataSet->CurrentRow());
}

TDataSet *TGridView::DataSet() const
{
    return m_dataSetModel ? m_dataSetModel->DataSet() : nullptr;
}

// Moves the grid's cursor after the dataset's. The flag keeps CurrentChanged from sending the same
// row back, and a call that comes while the grid itself moves the dataset is dropped.
void TGridView::DataSetScrolled(int row)
{
    if (m_syncingCursor || row < 0)
        return;
    m_syncingCursor = true;
    SetCurrentSourceRow(row);
    m_syncingCursor = false;
}

// --- Bands -----------------------------------------------------------------------

int TGridView::AddBand(const TGridBand &band)
{
    m_bands.append(band);
    ApplyColumns();
    // The first band makes the header taller, so the table has to lay itself out again. The index
    // returned is the one columns name in their Band.
    m_table->doItemsLayout();
    return int(m_bands.size()) - 1;
}

void TGridView::SetBand(int band, const TGridBand &value)
{
    if (band < 0 || band >= m_bands.size())
        return;
    m_bands[band] = value;
    ApplyColumns();
}

void TGridView::SetBands(const QList<TGridBand> &bands)
{
    m_bands = bands;
    ApplyColumns();
    m_table->doItemsLayout();
}

// Compares the caption exactly, case included, and gives the first match or -1.
int TGridView::FindBand(const QString &caption) const
{
    for (int i = 0; i < m_bands.size(); ++i) {
        if (m_bands.at(i).Caption == caption)
            return i;
    }
    return -1;
}

void TGridView::SetShowBands(bool show)
{
    // Nothing is done for an unchanged value; RestoreLayout turns the flag over beforehand to get
    // past this.
    if (m_showBands == show)
        return;
    m_showBands = show;
    for (TGridTable *t : {m_table, m_left, m_right}) {
        // The height hint of the header includes the band strip, so every header has to be
        // measured again before the panes are placed.
        t->horizontalHeader()->updateGeometry();
        t->doItemsLayout();
    }
    UpdatePanes();
}

// Gives the band a column is treated as being in. -1 means none: the row number, an index out of
// range, or a grid without bands. An index that names no band counts as the first one, so with two
// bands both 5 and -1 give 0.
int TGridView::BandOfColumn(int column) const
{
    if (column < 0 || column >= ColumnCount() || Column(column).Kind == TGridColumnKind::RowNumber || m_bands.isEmpty())
        return -1;
    const int band = Column(column).Band;
    return band >= 0 && band < m_bands.size() ? band : 0;
}

// Tells whether a column belongs to a pane by the Fixed kind of its band. A valid column is in
// just one of the three; without bands everything but the row number scrolls. Visibility is not
// looked at, so callers test IsColumnShown too.
bool TGridView::ColumnInPane(int column, TGridTable::PaneKind pane) const
{
    if (column < 0 || column >= ColumnCount())
        return false;
    if (Column(column).Kind == TGridColumnKind::RowNumber)
        return pane == TGridTable::LeftPane;
    const int band = BandOfColumn(column);
    const TGridFixedKind fixed = band >= 0 ? m_bands.at(band).Fixed : TGridFixedKind::None;
    switch (pane) {
    case TGridTable::LeftPane:
        return fixed == TGridFixedKind::Left;
    case TGridTable::RightPane:
        return fixed == TGridFixedKind::Right;
    default:
        return fixed == TGridFixedKind::None;
    }
}

// --- Columns -----------------------------------------------------------------------

int TGridView::AddColumn(const TGridColumn &column)
{
    const int at = m_model->AddColumn(column);
    ApplyColumns();
    return at;
}

void TGridView::UpdateColumn(int column, const TGridColumn &value)
{
    if (column < 0 || column >= ColumnCount())
        return;
    // A remembered width goes before the column's own Width in ApplyColumns, so a new Width has to
    // be written there to show. A width of 0 or an unchanged one leaves what the user has set.
    if (value.Width != Column(column).Width && value.Width > 0)
        m_widths.insert(column, value.Width);
    m_model->UpdateColumn(column, value);
    ApplyColumns();
}

void TGridView::AddColumns(const QList<TGridColumn> &columns)
{
    m_model->AddColumns(columns);
    ApplyColumns();
}

void TGridView::RemoveColumns(QList<int> columns)
{
    if (DropColumns(columns))
        ApplyColumns();
}

void TGridView::RemoveColumn(int column)
{
    if (DropColumns({column}))
        ApplyColumns();
}

// Removes a set of columns and renumbers what is stored by column index. It returns false when
// nothing valid was left to remove, so that the callers skip ApplyColumns. Duplicates, index 0 and
// indexes out of range are ignored.
bool TGridView::DropColumns(QList<int> columns)
{
    // The row number stays.
    columns.erase(std::remove_if(columns.begin(), columns.end(),
                                 [this](int column) { return column <= 0 || column >= ColumnCount(); }),
                  columns.end());
    // The lookups below are binary searches and need sorted input; a duplicate left in would shift
    // later columns by one too many.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    if (columns.isEmpty())
        return false;
    const auto gone = [&columns](int c) { return std::binary_search(columns.cbegin(), columns.cend(), c); };
    const auto shift = [&columns](int c) {
        // A column moves down by the number of removed ones before it: with 2 and 4 removed, 3
        // becomes 2 and 5 becomes 3.
        return c - int(std::lower_bound(columns.cbegin(), columns.cend(), c) - columns.cbegin());
    };
    QHash<int, int> widths;
    for (auto it = m_widths.cbegin(); it != m_widths.cend(); ++it) {
        if (!gone(it.key()))
            widths.insert(shift(it.key()), it.value());
    }
    m_widths = widths;
    QSet<int> looks;
    for (int c : std::as_const(m_readOnlyLook)) {
        if (!gone(c))
            looks.insert(shift(c));
    }
    m_readOnlyLook = looks;
    m_model->RemoveColumns(columns);
    return true;
}

void TGridView::ClearColumns()
{
    m_widths.clear();
    m_readOnlyLook.clear();
    // Taken as a copy, since SetColumns replaces the list it comes from; the row number keeps its
    // present settings that way.
    const TGridColumn rowNumber = Column(0);
    m_model->SetColumns({rowNumber});
    ApplyColumns();
}

// Adds the columns the model derives from its source to those already there; nothing is cleared
// first.
void TGridView::CreateDefaultColumns()
{
    for (const TGridColumn &column : TGridModel::DefaultColumns(m_model->sourceModel()))
        m_model->AddColumn(column);
    ApplyColumns();
}

// A column is on screen when both it and its band are visible; the row number depends on its own
// switch instead of a band. An index out of range is not shown.
bool TGridView::IsColumnShown(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return false;
    const TGridColumn &c = Column(column);
    if (c.Kind == TGridColumnKind::RowNumber)
        return m_showRowNumbers && c.Visible;
    const int band = BandOfColumn(column);
    return c.Visible && (band < 0 || m_bands.at(band).Visible);
}

void TGridView::SetColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= ColumnCount() || Column(column).Kind == TGridColumnKind::RowNumber)
        return;
    TGridColumn c = Column(column);
    c.Visible = visible;
    m_model->UpdateColumn(column, c);
    ApplyColumns();
    FillColumnChooser();
}

void TGridView::ShowCustomizing(bool show)
{
    if (!show) {
        if (m_columnChooser)
            m_columnChooser->close();
        return;
    }
    if (!m_columnChooser) {
        m_columnChooser = new QDialog(this, Qt::Tool);
        m_columnChooser->setWindowTitle(QStringLiteral("Настройка колонок"));
        m_columnChooser->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(m_columnChooser);
        auto *list = new QListWidget(m_columnChooser);
        list->setObjectName(QStringLiteral("CustomizingList"));
        layout->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            Guarded([&] { SetColumnVisible(item->data(Qt::UserRole).toInt(), item->checkState() == Qt::Checked); });
        });
    }
    FillColumnChooser();
    m_columnChooser->show();
}

bool TGridView::CustomizingShown() const
{
    return m_columnChooser && m_columnChooser->isVisible();
}

void TGridView::FillColumnChooser()
{
    auto *list = m_columnChooser ? m_columnChooser->findChild<QListWidget *>() : nullptr;
    if (!list)
        return;
    // Filling the list sets check marks, and each would raise itemChanged and switch a column's
    // visibility.
    const QSignalBlocker blocker(list);
    list->clear();
    for (int c = 0; c < ColumnCount(); ++c) {
        const TGridColumn column = Column(c);
        if (column.Kind == TGridColumnKind::RowNumber)
            continue;
        auto *item = new QListWidgetItem(column.Caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(column.Visible ? Qt::Checked : Qt::Unchecked);
        // The row number is left out of the list, so list row 0 is column 1; the column index is
        // stored with the item instead of being taken from its row.
        item->setData(Qt::UserRole, c);
    }
}

void TGridView::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= ColumnCount() || width <= 0)
        return;
    // The width is remembered for a hidden column too, and ApplyColumns uses it when the column
    // appears. For a shown one setColumnWidth raises SectionResized, which passes it to the panes.
    m_widths.insert(column, qMax(width, Column(column).MinWidth));
    if (IsColumnShown(column))
        m_table->setColumnWidth(column, m_widths.value(column));
}

// Takes the width on screen if there is one, then the remembered width, then the column's own, and
// at last 100 pixels.
int TGridView::ColumnWidth(int column) const
{
    if (IsColumnShown(column) && m_table->columnWidth(column) > 0)
        return m_table->columnWidth(column);
    const int width = m_widths.value(column, Column(column).Width);
    return width > 0 ? width : kDefaultWidth;
}

void TGridView::SetColumnReadOnly(int column, bool readOnly, bool readOnlyLook)
{
    if (column < 0 || column >= ColumnCount() || Column(column).Kind == TGridColumnKind::RowNumber)
        return;
    TGridColumn c = Column(column);
    c.ReadOnly = readOnly;
    m_model->UpdateColumn(column, c);
    // The look is added only along with the lock and removed when the column becomes editable.
    // Locking without the look leaves an earlier look as it is.
    if (readOnly && readOnlyLook)
        m_readOnlyLook.insert(column);
    else if (!readOnly)
        m_readOnlyLook.remove(column);
    for (TGridTable *t : {m_table, m_left, m_right})
        t->viewport()->update();
}

void TGridView::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Starts behind the row number. Columns that take no focus stay read-only when the grid is
    // opened for editing, and get the read-only look only when the grid itself is locked.
    for (int c = 1; c < ColumnCount(); ++c)
        SetColumnReadOnly(c, readOnly || !Column(c).Focusable, readOnly);
}

// Puts a column into a band at a position counted among that band's columns, hidden ones included.
// A position out of range means after the band's last column.
void TGridView::MoveColumn(int column, int band, int position)
{
    if (column <= 0 || column >= ColumnCount())
        return;
    TGridColumn c = Column(column);
    c.Band = band;
    // The new band is stored first, because the search below asks BandOfColumn for it.
    m_model->UpdateColumn(column, c);
    // Place it among the band's columns, then let the bands gather.
    QList<int> visual = VisualColumns();
    visual.removeAll(column);
    QList<int> inBand;
    for (int v : std::as_const(visual)) {
        if (BandOfColumn(v) == BandOfColumn(column))
            inBand << v;
    }
    // With order 0, 1, 2, 3 and columns 1 and 2 in the band, moving 3 to position 0 inserts it
    // before 1 and gives 0, 3, 1, 2. An empty band leaves the column at the end until
    // ArrangeColumns gathers the bands.
    int at = int(visual.size());
    if (position >= 0 && position < inBand.size())
        at = int(visual.indexOf(inBand.at(position)));
    else if (!inBand.isEmpty())
        at = int(visual.indexOf(inBand.last())) + 1;
    visual.insert(at, column);
    m_arranging = true;
    QHeaderView *header = m_table->horizontalHeader();
    // Places are filled from the left, so each move only shifts sections that have not been placed
    // yet. ArrangeColumns and RestoreLayout work the same way.
    for (int i = 0; i < visual.size(); ++i)
        header->moveSection(header->visualIndex(visual.at(i)), i);
    m_arranging = false;
    ApplyColumns();
}

// Column indexes from left to right as the main header has them, hidden ones included.
QList<int> TGridView::VisualColumns() const
{
    QList<int> out;
    const QHeaderView *header = m_table->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        out << header->logicalIndex(v);
    return out;
}

void TGridView::SetShowRowNumbers(bool show)
{
    m_showRowNumbers = show;
    ApplyColumns();
}

// Brings the three tables in line with the column and band descriptions. Visibility and widths
// come first, then the order, then the panes, whose sizes are added up from the widths set here.
void TGridView::ApplyColumns()
{
    // Hiding and sizing raise sectionResized; the flag keeps SectionResized from storing those
    // values as the user's. ArrangeColumns sets and clears the flag itself, so it is called after
    // the flag is cleared.
    m_arranging = true;
    for (int c = 0; c < ColumnCount(); ++c) {
        const bool shown = IsColumnShown(c);
        // The main table keeps the fixed columns too. They lie under the panes and hold the room
        // that the panes cover.
        m_table->setColumnHidden(c, !shown);
        m_left->setColumnHidden(c, !shown || !ColumnInPane(c, TGridTable::LeftPane));
        m_right->setColumnHidden(c, !shown || !ColumnInPane(c, TGridTable::RightPane));
        if (shown) {
            // A remembered width wins over the column's own, 100 stands in when neither is given,
            // and MinWidth is the floor for each of them.
            int width = m_widths.value(c, Column(c).Width);
            if (width <= 0)
                width = kDefaultWidth;
            width = qMax(width, Column(c).MinWidth);
            for (TGridTable *t : {m_table, m_left, m_right})
                t->setColumnWidth(c, width);
        }
    }
    m_arranging = false;
    ArrangeColumns();
    UpdatePanes();
    m_footer->update();
}

void TGridView::ArrangeColumns()
{
    // The row number first; then the bands fixed at the left, the scrolling
    // ones and those fixed at the right, each band's columns together in
    // the order they have.
    const QList<int> current = VisualColumns();
    QList<int> desired;
    for (int c : current) {
        if (Column(c).Kind == TGridColumnKind::RowNumber)
            desired << c;
    }
    // With band 0 scrolling and band 1 fixed left, columns 1, 2 and 3 in bands 0, 1 and 0 come out
    // as 2, 1, 3 behind the row number.
    for (TGridFixedKind pass : {TGridFixedKind::Left, TGridFixedKind::None, TGridFixedKind::Right}) {
        for (int b = 0; b < m_bands.size(); ++b) {
            if (m_bands.at(b).Fixed != pass)
                continue;
            for (int c : current) {
                if (BandOfColumn(c) == b)
                    desired << c;
            }
        }
    }
    // Takes up whatever no band claimed. Without bands this is every column but the row number, in
    // the order it had.
    for (int c : current) {
        if (!desired.contains(c))
            desired << c;
    }
    m_arranging = true;
    // The order is read from the main table and given to all three, so a column has the same
    // visual index everywhere.
    for (TGridTable *t : {m_table, m_left, m_right}) {
        QHeaderView *header = t->horizontalHeader();
        for (int i = 0; i < desired.size(); ++i) {
            if (header->visualIndex(desired.at(i)) != i)
                header->moveSection(header->visualIndex(desired.at(i)), i);
        }
    }
    m_arranging = false;
}

void TGridView::SectionMoved(int logical, int, int newVisual)
{
    // Moves made by this class are skipped here; without the test each moveSection would start
    // another arrangement.
    if (m_arranging)
        return;
    // A column dropped among another band's columns joins that band.
    const QHeaderView *header = m_table->horizontalHeader();
    int neighbour = -1;
    // The nearest visible column with a band is looked for on the left first and on the right only
    // if there is none. A column dropped on the border of two bands thus joins the left one, and
    // one dropped beside the row number takes its band from the right.
    for (int v = newVisual - 1; v >= 0 && neighbour < 0; --v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c) && BandOfColumn(c) >= 0)
            neighbour = c;
    }
    for (int v = newVisual + 1; v < header->count() && neighbour < 0; ++v) {
        const int c = header->logicalIndex(v);
        if (!header->isSectionHidden(c) && BandOfColumn(c) >= 0)
            neighbour = c;
    }
    if (neighbour >= 0 && Column(logical).Movable && BandOfColumn(neighbour) != BandOfColumn(logical)) {
        TGridColumn c = Column(logical);
        c.Band = BandOfColumn(neighbour);
        m_model->UpdateColumn(logical, c);
        ApplyColumns();
        return;
    }
    // The band is unchanged, but the bands are still gathered and the new order is copied to the
    // panes.
    ArrangeColumns();
    UpdatePanes();
    m_footer->update();
}

void TGridView::SectionResized(int logical, int, int newSize)
{
    // Hiding a section reports size 0, which must not replace the width the column is to come back
    // with.
    if (m_arranging || newSize <= 0)
        return;
    m_widths.insert(logical, newSize);
    // Each setColumnWidth reports back to this method; the flag stops that while the new width
    // goes to the other tables.
    m_arranging = true;
    for (TGridTable *t : {m_table, m_left, m_right}) {
        if (t->columnWidth(logical) != newSize)
            t->setColumnWidth(logical, newSize);
    }
    m_arranging = false;
    UpdatePanes();
    m_footer->update();
}

// Adds up the shown columns fixed at the left as the main table has them, the row number included.
// The sum is both the pane's width and the strip of the main viewport that it hides.
int TGridView::LeftPaneWidth() const
{
    int width = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (IsColumnShown(c) && ColumnInPane(c, TGridTable::LeftPane))
            width += m_table->columnWidth(c);
    }
    return width;
}

int TGridView::RightPaneWidth() const
{
    int width = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (IsColumnShown(c) && ColumnInPane(c, TGridTable::RightPane))
            width += m_table->columnWidth(c);
    }
    return width;
}

// Lays the panes over the main table's edges, headers included, and takes over its scroll state.
// It has to run after anything that changes column widths, order or the size of the viewport.
void TGridView::UpdatePanes()
{
    const QRect vp = m_table->viewport()->geometry();
    const int headerHeight = m_table->horizontalHeader()->height();
    const int total = m_table->horizontalHeader()->length();
    const int leftWidth = LeftPaneWidth();
    const int rightWidth = RightPaneWidth();
    if (leftWidth > 0) {
        // The pane starts at the top of the header: with a viewport at 24 that is 300 high and a
        // header of 24, it is placed at 0 with a height of 324. Its own header then lines up with
        // the main one.
        m_left->setGeometry(vp.left(), vp.top() - headerHeight, qMin(leftWidth, vp.width()), vp.height() + headerHeight);
        m_left->show();
    } else {
        m_left->hide();
    }
    if (rightWidth > 0) {
        // The right pane ends where the columns end, or at the viewport's edge if they reach
        // beyond it. For a viewport of 400 and a pane of 80, columns of 350 in all give x 270, and
        // columns of 900 give 320.
        const int x = vp.left() + qMin(vp.width(), total) - rightWidth;
        m_right->setGeometry(qMax(vp.left(), x), vp.top() - headerHeight, rightWidth, vp.height() + headerHeight);
        m_right->show();
    } else {
        m_right->hide();
    }
    for (TGridTable *pane : {m_left, m_right}) {
        // The range is copied before the value, as a value outside the pane's own range would be
        // cut to it.
        pane->verticalScrollBar()->setRange(m_table->verticalScrollBar()->minimum(), m_table->verticalScrollBar()->maximum());
        pane->verticalScrollBar()->setValue(m_table->verticalScrollBar()->value());
        pane->horizontalScrollBar()->setValue(0);
    }
    m_footer->update();
}

void TGridView::UpdateRowHeight()
{
    // With a 16 pixel font a row is 16 + 6 = 22 high; a preview of two lines with a spacing of 16
    // adds 2 * 16 + 4 and makes it 58.
    const int height = m_table->fontMetrics().height() + 6 + PreviewHeight();
    for (TGridTable *t : {m_table, m_left, m_right})
        t->verticalHeader()->setDefaultSectionSize(height);
}

int TGridView::RowHeight() const
{
    return m_table->verticalHeader()->defaultSectionSize();
}

int TGridView::PreviewHeight() const
{
    if (m_model->PreviewColumn() < 0)
        return 0;
    return m_model->PreviewLines() * m_table->fontMetrics().lineSpacing() + 4;
}

// Fits the columns to what is there now. If there are no rows yet only the captions count, so the
// flag asks FitFirstRows to do it once more when the first rows arrive.
void TGridView::BestFitWhenFilled()
{
    BestFit();
    m_fitWhenFilled = m_model->rowCount() == 0;
}

void TGridView::FitFirstRows()
{
    if (!m_fitWhenFilled || m_model->rowCount() == 0)
        return;
    // Cleared before fitting, so later inserts and resets leave widths the user may have changed.
    m_fitWhenFilled = false;
    BestFit();
}

// Sizes one column, or all shown ones for a negative index, to the widest of its caption and its
// cell texts. Only up to 100 rows from the first one in view are measured, which bounds the time
// on long lists.
void TGridView::BestFit(int column)
{
    const QFontMetrics fm = m_table->fontMetrics();
    // rowAt gives -1 in an empty table; the row range is then empty and the caption alone decides.
    const int firstRow = qMax(0, m_table->rowAt(0));
    const int lastRow = qMin(m_model->rowCount(), firstRow + 100);
    for (int c = 0; c < ColumnCount(); ++c) {
        if ((column >= 0 && c != column) || !IsColumnShown(c))
            continue;
        const TGridColumn &col = Column(c);
        // A caption 80 wide asks for 104, and a cell text of 130 asks for 142, so the column
        // becomes 142 unless its MinWidth is larger.
        int width = fm.horizontalAdvance(col.Caption) + 24;
        for (int r = firstRow; r < lastRow; ++r) {
            if (m_model->IsGroupRow(r))
                continue;
            int w = fm.horizontalAdvance(m_model->data(m_model->index(r, c)).toString()) + 12;
            if (col.Kind == TGridColumnKind::Check || col.Kind == TGridColumnKind::Image)
                w = 28;
            else if (col.Kind == TGridColumnKind::CurrencyIso || col.Kind == TGridColumnKind::Lookup)
                w += 20;
            width = qMax(width, w);
        }
        SetColumnWidth(c, qMax(width, col.MinWidth));
    }
}

// --- Sorting, grouping, summaries, preview ---------------------------------------------

void TGridView::HeaderClicked(int column, Qt::KeyboardModifiers modifiers)
{
    if (column < 0 || column >= ColumnCount() || !Column(column).Sortable)
        return;
    const int at = m_model->SortIndex(column);
    if (modifiers & Qt::ControlModifier) {
        QList<TGridModel::SortKey> keys = m_model->SortKeys();
        if (at >= 0)
            keys.removeAt(at);
        m_model->SetSortKeys(keys);
        return;
    }
    const Qt::SortOrder order = at >= 0 && m_model->SortKeys().at(at).Order == Qt::AscendingOrder
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m_model->SortBy(column, order, modifiers & Qt::ShiftModifier);
}

void TGridView::ShowHeaderMenu(int column, const QPoint &globalPos)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const TGridColumn &c = Column(column);
    QMenu menu(this);
    const int sortAt = m_model->SortIndex(column);
    QAction *asc = menu.addAction(QStringLiteral("Сортировка по возрастанию"));
    QAction *desc = menu.addAction(QStringLiteral("Сортировка по убыванию"));
    asc->setCheckable(true);
    desc->setCheckable(true);
    asc->setChecked(sortAt >= 0 && m_model->SortKeys().at(sortAt).Order == Qt::AscendingOrder);
    desc->setChecked(sortAt >= 0 && m_model->SortKeys().at(sortAt).Order == Qt::DescendingOrder);
    asc->setEnabled(c.Sortable);
    desc->setEnabled(c.Sortable);
    menu.addSeparator();
    QAction *group = menu.addAction(QStringLiteral("Группировать по этой колонке"));
    group->setCheckable(true);
    group->setChecked(m_model->GroupIndex(column) >= 0);
    group->setEnabled(c.Groupable);
    QAction *hide = menu.addAction(QStringLiteral("Скрыть колонку"));
    hide->setEnabled(c.Kind != TGridColumnKind::RowNumber);
    menu.addSeparator();
    QAction *fit = menu.addAction(QStringLiteral("Автоподбор ширины"));
    menu.addSeparator();
    QAction *fitAll = menu.addAction(QStringLiteral("Автоподбор ширины (все колонки)"));
    // A checkable action has already changed its mark when exec returns, so isChecked below tells
    // the state wanted: a mark means group, no mark means ungroup. A dismissed menu gives null,
    // which matches none of the actions.
    QAction *chosen = menu.exec(globalPos);
    if (chosen == asc)
        m_model->SortBy(column, Qt::AscendingOrder);
    else if (chosen == desc)
        m_model->SortBy(column, Qt::DescendingOrder);
    else if (chosen == group)
        group->isChecked() ? m_model->GroupBy(column) : m_model->Ungroup(column);
    else if (chosen == hide)
        SetColumnVisible(column, false);
    else if (chosen == fit)
        BestFit(column);
    else if (chosen == fitAll)
        BestFit();
}

void TGridView::ShowFooterMenu(int column, const QPoint &globalPos)
{
    QMenu menu(this);
    auto *kinds = new QActionGroup(&menu);
    // The entry with a null caption stands for the separator; the loop turns it into one instead
    // of an action.
    const std::pair<const char *, TGridSummaryKind> items[] = {
        {"Summary", TGridSummaryKind::Sum},     {"Minimum", TGridSummaryKind::Min},
        {"Maximum", TGridSummaryKind::Max},     {"Count", TGridSummaryKind::Count},
        {"Average", TGridSummaryKind::Average}, {nullptr, TGridSummaryKind::None},
        {"None", TGridSummaryKind::None},
    };
    for (const auto &[caption, kind] : items) {
        if (!caption) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromLatin1(caption));
        action->setCheckable(true);
        action->setActionGroup(kinds);
        // The kind travels with the action as a number and is read back after exec; the format the
        // column had is kept.
        action->setData(int(kind));
        action->setChecked(Column(column).FooterSummary == kind);
        action->setEnabled(m_model->SummaryAllowed(column, kind));
    }
    if (QAction *chosen = menu.exec(globalPos))
        SetFooterSummary(column, TGridSummaryKind(chosen->data().toInt()), Column(column).FooterFormat);
}

void TGridView::SetShowFooter(bool show)
{
    m_showFooter = show;
    m_footer->setVisible(show);
}

void TGridView::SetFooterSummary(int column, TGridSummaryKind kind, const QString &format)
{
    if (column < 0 || column >= ColumnCount())
        return;
    TGridColumn c = Column(column);
    c.FooterSummary = kind;
    c.FooterFormat = format;
    // A summary changes neither widths nor order, so ApplyColumns is not needed and the footer is
    // just painted again.
    m_model->UpdateColumn(column, c);
    m_footer->update();
}

void TGridView::SetPreviewColumn(int column, int lines)
{
    m_model->SetPreviewColumn(column, lines);
    // The preview lines are part of every row's height, so the height is worked out again.
    UpdateRowHeight();
}

// Gives a column's footer cell in the footer's coordinates. A fixed column is placed through its
// pane; a scrolling one moves with the main table and may lie partly outside the footer.
QRect TGridView::FooterCellRect(int column) const
{
    const QRect vp = m_table->viewport()->geometry();
    int x;
    if (ColumnInPane(column, TGridTable::LeftPane))
        x = m_left->x() + m_left->columnViewportPosition(column);
    else if (ColumnInPane(column, TGridTable::RightPane))
        x = m_right->x() + m_right->columnViewportPosition(column);
    else
        x = vp.left() + m_table->columnViewportPosition(column);
    return QRect(m_table->x() + x, 0, m_table->columnWidth(column), m_footer->height());
}

int TGridView::FooterColumnAt(const QPoint &pos) const
{
    // A scrolling column that contains the point is only remembered, and the search goes on in
    // case a fixed column covers it there.
    int found = -1;
    for (int c = 0; c < ColumnCount(); ++c) {
        if (IsColumnShown(c) && Column(c).Kind != TGridColumnKind::RowNumber && FooterCellRect(c).contains(pos)) {
            found = c;
            // Fixed columns lie over the scrolling ones: they win.
            if (ColumnInPane(c, TGridTable::LeftPane) || ColumnInPane(c, TGridTable::RightPane))
                break;
        }
    }
    return found;
}

void TGridView::ToggleGroup(int row)
{
    if (m_model->IsGroupRow(row))
        m_model->SetExpanded(row, !m_model->IsExpanded(row));
}

void TGridView::EmitButtonClicked(const QModelIndex &index)
{
    const int sourceRow = m_model->SourceRowOf(index.row());
    if (sourceRow >= 0)
        emit columnButtonClicked(index.column(), sourceRow);
}

// Finds the icon for a cell from the source's raw value. An image column without Items uses the
// value as an index into the images; otherwise the item whose value has the same text, without
// regard to case, names the index. A null value or no match gives an empty icon.
QIcon TGridView::CellImage(const QModelIndex &index) const
{
    const int column = index.column();
    if (column < 0 || column >= ColumnCount())
        return QIcon();
    const TGridColumn &c = Column(column);
    const QVariant raw = index.data(GridRawValueRole);
    if (raw.isNull() || !raw.isValid())
        return QIcon();
    if (c.Kind == TGridColumnKind::Image && c.Items.isEmpty())
        return Image(raw.toInt());
    for (const TGridLookupItem &item : c.Items) {
        if (item.Value.toString().compare(raw.toString(), Qt::CaseInsensitive) == 0)
            return Image(item.ImageIndex);
    }
    return QIcon();
}

void TGridView::SetImages(const QList<QIcon> &images)
{
    m_images = images;
    for (TGridTable *t : {m_table, m_left, m_right})
        t->viewport()->update();
}

// --- Rows and selection ---------------------------------------------------------------

int TGridView::CurrentSourceRow() const
{
    return m_model->SourceRowOf(m_table->currentIndex().row());
}

// Makes a source row current and scrolls to it; false means the model gave no grid row for it.
// RevealSourceRow is asked for the row first because the index below needs a row that is present
// in the grid.
bool TGridView::SetCurrentSourceRow(int sourceRow)
{
    const int row = m_model->RevealSourceRow(sourceRow);
    if (row < 0)
        return false;
    int column = m_table->currentIndex().column();
    // The cursor keeps its column if that still takes focus; otherwise it goes to the first shown
    // one, from the left, that does.
    if (column < 0 || !IsColumnShown(column) || !Column(column).Focusable) {
        column = 0;
        for (int c : VisualColumns()) {
            if (IsColumnShown(c) && Column(c).Focusable) {
                column = c;
                break;
            }
        }
    }
    const QModelIndex index = m_model->index(row, column);
    m_table->selectionModel()->setCurrentIndex(
        index, SelectionCommand(index, nullptr, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows));
    m_table->scrollTo(index);
    return true;
}

// Follows the cursor to another row: moves the dataset to that record, then reports the row and
// starts the card's timer. A move between cells of one row is not a change.
void TGridView::CurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    if (current.row() == previous.row() && current.isValid() == previous.isValid())
        return;
    // Rows leaving the source move the current row along: the dataset is in
    // the middle of its delete or cancel then, and moving its cursor would
    // start another one on the same row. It places its cursor itself.
    if (m_model->RemovingSourceRows()) {
        // Noted for the sourceRowsRemoved handler, which sends the notice when the removal is
        // done.
        m_currentMovedByRemoval = true;
        return;
    }
    const int sourceRow = m_model->SourceRowOf(current.row());
    // The dataset is moved only if it stands on another record. A group row has no source row, and
    // a move that came from the dataset itself must not be sent back.
    if (TDataSet *dataSet = DataSet(); dataSet && sourceRow >= 0 && !m_syncingCursor && dataSet->Active()
        && dataSet->CurrentRow() != sourceRow) {
        m_syncingCursor = true;
        // Record numbers count from 1 and source rows from 0, so row 0 is record 1.
        const bool moved = Guarded([&] { dataSet->SetRecNo(sourceRow + 1); });
        m_syncingCursor = false;
        // A record that could not be left (its post failed) stays current.
        if (!moved) {
            // The way back is queued because the selection model is still reporting the present
            // move; changing its current index here would nest one change in the other.
            QMetaObject::invokeMethod(this, [this, row = dataSet->CurrentRow()] { DataSetScrolled(row); },
                                      Qt::QueuedConnection);
            return;
        }
    }
    emit currentSourceRowChanged(sourceRow);
    m_cardTimer.start();
}

void TGridView::SetMultiSelect(bool multi)
{
    m_multiSelect = multi;
    const auto mode = multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    for (TGridTable *t : {m_table, m_left, m_right})
        t->setSelectionMode(mode);
    if (!multi) {
        const QModelIndex current = m_table->currentIndex();
        // Going back to single selection leaves just the current row selected.
        m_table->selectionModel()->clearSelection();
        if (current.isValid())
            m_table->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Gives the selected data rows as source rows in the order the grid shows them, not in source
// order. If no data row is selected, the current row stands in for the selection.
QList<int> TGridView::SelectedSourceRows() const
{
    std::vector<int> rows;
    for (const QItemSelectionRange &range : m_table->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end());
    // Ranges may share rows; 2 to 4 and 3 to 5 give 2, 3, 4, 5 once each.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> out;
    for (int r : rows) {
        const int sourceRow = m_model->SourceRowOf(r);
        if (sourceRow >= 0)
            out << sourceRow;
    }
    if (out.isEmpty() && CurrentSourceRow() >= 0)
        out << CurrentSourceRow();
    return out;
}

// Counts data rows only. With nothing selected it is 0, unlike SelectedSourceRows, which falls
// back to the current row.
int TGridView::SelectedCount() const
{
    int count = 0;
    for (const QItemSelectionRange &range : m_table->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            count += m_model->IsGroupRow(r) ? 0 : 1;
    }
    return count;
}

void TGridView::SelectAll()
{
    if (m_multiSelect)
        m_table->selectAll();
}

void TGridView::SetButtonsAlwaysShown(bool shown)
{
    m_buttonsAlwaysShown = shown;
    for (TGridTable *t : {m_table, m_left, m_right})
        t->viewport()->update();
}

void TGridView::ClearSelection()
{
    m_table->selectionModel()->clearSelection();
}

// Runs before a reset, while grid rows can still be turned into source rows. The cursor of an
// active dataset goes before the grid's own, and a list of rows is needed only with multiple
// selection.
void TGridView::RememberSelection()
{
    m_keptCurrent = DataSet() && DataSet()->Active() ? DataSet()->CurrentRow() : CurrentSourceRow();
    m_keptSelection.clear();
    if (m_multiSelect) {
        for (const QItemSelectionRange &range : m_table->selectionModel()->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                const int sourceRow = m_model->SourceRowOf(r);
                if (sourceRow >= 0)
                    m_keptSelection << sourceRow;
            }
        }
    }
}

// Puts the cursor and the selection back after a reset, looking up where each kept source row
// stands now. Rows that have no place in the grid any more are left out.
void TGridView::RestoreSelection()
{
    QItemSelectionModel *selection = m_table->selectionModel();
    if (m_keptCurrent >= 0) {
        const int row = m_model->RowOfSource(m_keptCurrent);
        if (row >= 0) {
            int column = qMax(0, m_table->currentIndex().column());
            if (!IsColumnShown(column) || !Column(column).Focusable) {
                for (int c : VisualColumns()) {
                    if (IsColumnShown(c) && Column(c).Focusable) {
                        column = c;
                        break;
                    }
                }
            }
            const QModelIndex index = m_model->index(row, column);
            // With a kept selection the cursor moves without selecting anything, since the rows
            // are selected together further down; otherwise the current row is selected at once.
            selection->setCurrentIndex(
                index,
                m_keptSelection.isEmpty()
                    ? SelectionCommand(index, nullptr, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows)
                    : QItemSelectionModel::NoUpdate);
        }
    }
    if (!m_keptSelection.isEmpty()) {
        std::vector<int> rows;
        for (int sourceRow : std::as_const(m_keptSelection)) {
            const int row = m_model->RowOfSource(sourceRow);
            if (row >= 0)
                rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        QItemSelection kept;
        const int lastColumn = ColumnCount() - 1;
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            // Neighbouring rows are joined into one range, so 2, 3, 4 and 7 become 2 to 4 and 7 to
            // 7. Sorting comes first because source order may differ from grid order.
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            // The range spans the first to the last column because select is called without the
            // Rows flag and would not widen it.
            kept.append(QItemSelectionRange(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn)));
            i = j + 1;
        }
        selection->select(kept, QItemSelectionModel::ClearAndSelect);
    }
    m_keptCurrent = -1;
    m_keptSelection.clear();
    UpdatePanes();
}

// --- Record card -------------------------------------------------------------------------

void TGridView::SetRecordCardRows(const QList<TGridCardRow> &rows)
{
    m_card->SetRows(rows);
}

void TGridView::SetRecordCardVisible(bool visible)
{
    m_card->setVisible(visible);
    if (visible) {
        // The card gets 200 pixels and the table the rest: 1000 splits into 800 and 200. The floor
        // of 400 gives the table a share even when the splitter is still narrow.
        const int total = qMax(m_splitter->width(), 400);
        m_splitter->setSizes({total - 200, 200});
        m_cardTimer.start();
    }
}

bool TGridView::RecordCardVisible() const
{
    // isHidden tells whether the card was switched off; isVisible would also be false while the
    // window itself is not shown.
    return !m_card->isHidden();
}

void TGridView::SetRecordCardDelay(int msec)
{
    m_cardTimer.setInterval(qMax(0, msec));
}

void TGridView::CardTimerFired()
{
    // While the card is hidden or its splitter closed the timer keeps
    // running, so that the card catches up as soon as it is opened.
    if (m_card->isHidden() || m_splitter->sizes().value(1) == 0)
        return;
    // The timer repeats, so it is stopped once the card is being served; the next change of row
    // starts it again.
    m_cardTimer.stop();
    const int sourceRow = CurrentSourceRow();
    emit recordCardRequested(sourceRow);
    // A source row of the grid means nothing in another model, so a card with its own source is
    // left to whoever answers the signal above.
    if (m_card->SourceModel() == m_model->sourceModel())
        m_card->ShowRow(sourceRow);
}

// --- Layout ------------------------------------------------------------------------------------

TGridLayout TGridView::SaveLayout() const
{
    TGridLayout layout;
    layout.ShowBands = m_showBands;
    layout.ShowFooter = m_showFooter;
    layout.MultiSelect = m_multiSelect;
    const QList<int> visual = VisualColumns();
    const QList<TGridModel::SortKey> keys = m_model->SortKeys();
    for (int c = 0; c < ColumnCount(); ++c) {
        const TGridColumn &column = Column(c);
        if (column.Kind == TGridColumnKind::RowNumber)
            continue;
        TGridLayoutColumn l;
        l.Name = column.EffectiveName();
        l.Band = column.Band;
        // The position counts all sections, hidden ones and the row number too; only the order
        // matters when it is read back.
        l.Position = int(visual.indexOf(c));
        l.Width = ColumnWidth(c);
        l.Visible = column.Visible;
        l.SortIndex = m_model->SortIndex(c);
        if (l.SortIndex >= 0)
            l.SortOrder = keys.at(l.SortIndex).Order;
        l.GroupIndex = m_model->GroupIndex(c);
        l.Footer = column.FooterSummary;
        const QVariant filter = m_model->ColumnFilter(c);
        // The flag tells a filter on an empty text from no filter, which the text alone could not.
        l.HasFilter = !filter.isNull();
        l.Filter = filter.toString();
        layout.Columns << l;
    }
    for (const TGridBand &band : m_bands)
        layout.Bands << TGridLayoutBand{band.Caption, band.Visible, band.Fixed};
    return layout;
}

// Applies a saved layout to the columns and bands that exist; it adds and removes none. Settings
// are gathered per column first, then order, sorting, grouping and filters are applied, and
// ApplyColumns brings the tables in line at the end.
void TGridView::RestoreLayout(const TGridLayout &layout)
{
    KeepColumnWidths();
    // Bands are matched by index, and whichever list is longer has its surplus ignored.
    for (int b = 0; b < layout.Bands.size() && b < m_bands.size(); ++b) {
        m_bands[b].Caption = layout.Bands.at(b).Caption;
        m_bands[b].Visible = layout.Bands.at(b).Visible;
        m_bands[b].Fixed = layout.Bands.at(b).Fixed;
    }
    QList<QPair<int, int>> positions; // (position, column)
    QList<QPair<int, TGridModel::SortKey>> sorts;
    QList<QPair<int, int>> groups;
    QHash<int, QVariant> filters;
    for (const TGridLayoutColumn &l : layout.Columns) {
        int c = -1;
        // Columns are matched by name without regard to case, and the first match is taken. An
        // entry for a column this grid does not have is skipped.
        for (int i = 0; i < ColumnCount(); ++i) {
            if (Column(i).Kind != TGridColumnKind::RowNumber
                && Column(i).EffectiveName().compare(l.Name, Qt::CaseInsensitive) == 0) {
                c = i;
                break;
            }
        }
        if (c < 0)
            continue;
        TGridColumn column = Column(c);
        // A band that does not exist here leaves the column in the one it has.
        if (l.Band >= 0 && l.Band < m_bands.size())
            column.Band = l.Band;
        column.Visible = l.Visible;
        column.FooterSummary = l.Footer;
        m_model->UpdateColumn(c, column);
        if (l.Width > 0)
            m_widths.insert(c, l.Width);
        if (l.Position >= 0)
            positions << qMakePair(l.Position, c);
        if (l.SortIndex >= 0)
            sorts << qMakePair(l.SortIndex, TGridModel::SortKey{c, l.SortOrder});
        if (l.GroupIndex >= 0)
            groups << qMakePair(l.GroupIndex, c);
        if (l.HasFilter)
            filters.insert(c, l.Filter);
    }
    // Only the saved index is compared, and the stable sort keeps entries with equal indexes in
    // the layout's order. Saved positions 3, 1 and 2 for columns a, b and c give b, c, a.
    auto byFirst = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(positions.begin(), positions.end(), byFirst);
    std::stable_sort(sorts.begin(), sorts.end(), byFirst);
    std::stable_sort(groups.begin(), groups.end(), byFirst);

    // The saved order first, then the columns the layout did not know.
    QList<int> order;
    for (int c : VisualColumns()) {
        if (Column(c).Kind == TGridColumnKind::RowNumber)
            order << c;
    }
    for (const auto &p : std::as_const(positions))
        order << p.second;
    // Columns missing from the layout follow at the end in their present order, so each column
    // gets a place.
    for (int c : VisualColumns()) {
        if (!order.contains(c))
            order << c;
    }
    m_arranging = true;
    QHeaderView *header = m_table->horizontalHeader();
    for (int i = 0; i < order.size(); ++i)
        header->moveSection(header->visualIndex(order.at(i)), i);
    m_arranging = false;

    QList<TGridModel::SortKey> keys;
    for (const auto &s : std::as_const(sorts))
        keys << s.second;
    QList<int> groupColumns;
    for (const auto &g : std::as_const(groups))
        groupColumns << g.second;
    // Sort keys, groups and filters go to the model in one call, by column index; the indexes
    // collected above still hold, as no column was added or removed meanwhile.
    m_model->SetArrangement(keys, groupColumns, filters);

    m_showBands = !layout.ShowBands; // forces the header to be laid out again
    SetShowBands(layout.ShowBands);
    SetShowFooter(layout.ShowFooter);
    SetMultiSelect(layout.MultiSelect);
    ApplyColumns();
}

void TGridView::SaveLayoutToStorage(TrsStorage &storage, const QString &section) const
{
    SaveLayout().SaveToStorage(storage, section);
}

bool TGridView::LoadLayoutFromStorage(TrsStorage &storage, const QString &section)
{
    TGridLayout layout;
    // Without a stored layout the grid is left as it was.
    if (!layout.LoadFromStorage(storage, section))
        return false;
    RestoreLayout(layout);
    return true;
}

void TGridView::SaveLayoutToFile(const QString &path) const
{
    SaveLayout().SaveToFile(path);
}

bool TGridView::LoadLayoutFile(const QString &path)
{
    if (!QFile::exists(path)) {
        // With no saved widths the columns are fitted to their contents instead, at once or when
        // rows arrive.
        BestFitWhenFilled();
        return false;
    }
    try {
        RestoreLayout(TGridLayout::LoadFromFile(path));
        return true;
    } catch (const std::exception &) {
        // A layout that cannot be read is dropped; the grid starts afresh.
        BestFitWhenFilled();
        ClearGroupSummaries();
        QFile::remove(path);
        return false;
    }
}

// --- Events --------------------------------------------------------------------------------------

void TGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    UpdatePanes();
}

bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    // The panes are placed by hand, so every change of the table or its viewport has to place them
    // again. The event itself still goes on to the table.
    if ((watched == m_table || watched == m_table->viewport())
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        UpdatePanes();
    for (TGridTable *t : {m_table, m_left, m_right}) {
        // Events that HeaderDragEvent sends to the header itself must reach it and not be taken
        // for a new drag.
        if (watched != t->BandedHeader()->viewport() || m_replayingHeader)
            continue;
        bool consumed = false;
        // If the handler throws, consumed stays false and the header gets the event as usual.
        Guarded([&] { consumed = HeaderDragEvent(t, event); });
        if (consumed)
            return true;
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A header pressed and released outside the header, over something that
// takes columns, is dropped there instead of moving or sorting.
bool TGridView::HeaderDragEvent(TGridTable *table, QEvent *event)
{
    TGridHeader *header = table->BandedHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Each press forgets the one before. Only a left press on a column caption is noted, and
        // the press still goes to the header, so clicks, moves and resizing work as usual.
        m_headerPressColumn = -1;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (mouse->button() != Qt::LeftButton || pos.y() < header->BandHeight())
            return false;
        const int column = header->logicalIndexAt(pos);
        if (column < 0)
            return false;
        m_headerPressTable = table;
        m_headerPressColumn = column;
        m_headerPressPos = pos;
        return false;
    }
    case QEvent::MouseButtonRelease: {
        // Taking the column and clearing it in one step ends the drag however this release turns
        // out. A release that belongs to another table's press is left alone.
        const int column = std::exchange(m_headerPressColumn, -1);
        if (column < 0 || m_headerPressTable != table)
            return false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Elsewhere the header finishes its own move or click.
        if (!AcceptsHeaderDrop(global))
            return false;
        // The header's own move ends where it began: the section keeps its
        // place and the release sorts nothing.
        m_replayingHeader = true;
        QMouseEvent back(QEvent::MouseMove, m_headerPressPos, header->viewport()->mapToGlobal(m_headerPressPos),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &back);
        // The header adds its offset to x, so at offset 150 the point -151 becomes -1, before the
        // first section, and no section counts as clicked. The y of the press is kept because
        // mouseReleaseEvent drops releases over the band strip.
        const QPoint nowhere(-header->offset() - 1, m_headerPressPos.y());
        QMouseEvent release(QEvent::MouseButtonRelease, nowhere, header->viewport()->mapToGlobal(nowhere),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &release);
        m_replayingHeader = false;
        // The drop comes last, when the header has finished its drag and the flag is cleared,
        // since grouping may change the columns.
        DropHeader(column, global);
        return true;
    }
    default: return false;
    }
}

bool TGridView::AcceptsHeaderDrop(const QPoint &globalPos) const
{
    // Only a visible panel takes columns; the point is turned into the panel's coordinates for the
    // test.
    return m_groupPanel->isVisible() && m_groupPanel->rect().contains(m_groupPanel->mapFromGlobal(globalPos));
}

void TGridView::DropHeader(int column, const QPoint &globalPos)
{
    Q_UNUSED(globalPos);
    DropColumnOnGroupPanel(column);
}

void TGridView::SetHeaderColor(const QColor &color)
{
    for (TGridTable *t : {m_table, m_left, m_right}) {
        QHeaderView *header = t->BandedHeader();
        QPalette palette = header->palette();
        // An invalid colour brings back the application's own header colour.
        const QColor base = color.isValid() ? color : QApplication::palette(header).color(QPalette::Button);
        palette.setColor(QPalette::Button, base);
        header->setPalette(palette);
        header->viewport()->update();
    }
}

QColor TGridView::HeaderColor() const
{
    return m_table->BandedHeader()->palette().color(QPalette::Button);
}

// Builds the text of the selected rows with tabs between cells and line ends between rows, in the
// column order on screen. Two rows of two cells read a, tab, b, line end, c, tab, d; hidden
// columns and the row number are left out.
QString TGridView::SelectedRowsText() const
{
    QList<int> columns;
    for (int c : VisualColumns()) {
        if (IsColumnShown(c) && Column(c).Kind != TGridColumnKind::RowNumber)
            columns << c;
    }
    QStringList lines;
    for (int row : SelectedSourceRows()) {
        if (row < 0)
            continue;
        QStringList cells;
        for (int c : std::as_const(columns))
            cells << m_model->DisplayText(row, c);
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void TGridView::SetShowGroupPanel(bool show)
{
    m_showGroupPanel = show;
    m_groupPanel->setVisible(show);
}

// Groups by a column dropped on the panel. False means it was refused: the row number, a column
// that may not be grouped, or one that already is.
bool TGridView::DropColumnOnGroupPanel(int column)
{
    if (column < 0 || column >= ColumnCount() || Column(column).Kind == TGridColumnKind::RowNumber ||
        !Column(column).Groupable || m_model->GroupColumns().contains(column))
        return false;
    GroupBy(column);
    return true;
}

TGridView::CanSelectHook TGridView::SetCanSelectRow(CanSelectHook hook)
{
    // The earlier hook is returned, so a caller can put it back or call it from its own.
    return std::exchange(m_canSelect, std::move(hook));
}

// Takes the selecting flags out of a command for a row that the hook refuses. Commands that only
// clear or do nothing pass unchanged, and so do group rows, which have no source row to ask about.
QItemSelectionModel::SelectionFlags TGridView::AllowedSelection(const QModelIndex &index,
                                                                QItemSelectionModel::SelectionFlags command) const
{
    if (!m_canSelect || !index.isValid() || !(command & (QItemSelectionModel::Select | QItemSelectionModel::Toggle)))
        return command;
    const int sourceRow = m_model->SourceRowOf(index.row());
    if (sourceRow < 0 || CanSelectRow(sourceRow))
        return command;
    // A refused row that is selected may still be toggled off.
    if ((command & QItemSelectionModel::Toggle) && m_table->selectionModel()->isRowSelected(index.row()))
        return command;
    // A Clear flag stays in the command, so a plain click on a refused row still drops the old
    // selection and selects nothing.
    return command & ~(QItemSelectionModel::Select | QItemSelectionModel::Toggle);
}
