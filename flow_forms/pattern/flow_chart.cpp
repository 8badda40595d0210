/*
 * Draws and edits a chart of blocks joined by links in a Qt graphics view, and stores it as bytes.
 * The chart owns its items in two lists, whose order is both the stacking order and the numbering
 * used in the stored form. Item setters report through NotifyChanged, and BeginUpdate with
 * EndUpdate gathers such reports into one signal. A moved block makes its tied links recompute
 * their ends. The mouse handlers turn presses and moves into calls of the same setters. Loading
 * parses the whole input into plain structs first and builds the items after that.
 */
#include "pattern/flow_chart.h"

#include <QDataStream>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>
#include <QSaveFile>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int MarkSize = 5;
constexpr int NearDistance = 4;
// Added to a link's index to get its z value. Block indexes start at 0, so links lie above the
// blocks for as long as there are fewer than a million of those.
constexpr qreal LinkZBase = 1000000;

int Clamp(int value, int low, int high)
{
    return std::clamp(value, low, high);
}

// What a stored chart may hold. The chart's setters keep every item inside
// these bounds, so whatever the chart saves, its loader takes back.
constexpr int CoordLimit = 1000000;                // a block's corner
constexpr int SizeLimit = 1000000;                 // a block's width and height
// A corner at 1000000 plus a width of 1000000 puts the far side at 2000000, so a link end tied
// there still passes the loader's range check.
constexpr int PointLimit = CoordLimit + SizeLimit; // any point of a link, ends on a far block side too
constexpr int LineWidthLimit = 9999999;            // what the block dialog accepts
constexpr int ImageLimit = 1000000;
constexpr int FontSizeLimit = 10000;

// Normalizing comes first, so a rectangle given inside out has a positive size before clamping.
// Corner and size are clamped apart: left 1200000 with width 50 becomes left 1000000 with width
// 50, so the block is shifted, not cut.
QRect BoundedRect(const QRect &rect)
{
    const QRect r = rect.normalized();
    return QRect(Clamp(r.left(), -CoordLimit, CoordLimit), Clamp(r.top(), -CoordLimit, CoordLimit),
                 Clamp(r.width(), 0, SizeLimit), Clamp(r.height(), 0, SizeLimit));
}

QPoint BoundedPoint(const QPoint &point)
{
    return QPoint(Clamp(point.x(), -PointLimit, PointLimit), Clamp(point.y(), -PointLimit, PointLimit));
}

// The eight selection marks of a rectangle: corners and side middles,
// clockwise from the top-left corner.
QList<QRectF> MarkRects(const QRectF &rect)
{
    const qreal h = MarkSize / 2.0;
    const qreal cx = rect.center().x();
    const qreal cy = rect.center().y();
    // This order fixes the mark numbers that mouseMoveEvent uses to decide which sides a resize
    // moves: 0 is top-left, 2 top-right, 4 bottom-right, 6 bottom-left, and the odd numbers are
    // the side middles.
    const QList<QPointF> centres{
        rect.topLeft(),     QPointF(cx, rect.top()),    rect.topRight(),   QPointF(rect.right(), cy),
        rect.bottomRight(), QPointF(cx, rect.bottom()), rect.bottomLeft(), QPointF(rect.left(), cy)};
    QList<QRectF> result;
    for (const QPointF &c : centres)
        result << QRectF(c.x() - h, c.y() - h, MarkSize, MarkSize);
    return result;
}

// Positions a box of the given size inside another. An image 16 wide in a block 100 wide starts 42
// from the left when centred and 84 when set to the right. A centred image larger than the block
// hangs over both sides, as the offset turns negative.
QRectF PlacedRect(const QRectF &box, const QSizeF &size, int horz, int vert)
{
    qreal x = box.left();
    if (horz == fhpCenter)
        x = box.left() + (box.width() - size.width()) / 2;
    else if (horz == fhpRight)
        x = box.right() - size.width();
    qreal y = box.top();
    if (vert == fvpCenter)
        y = box.top() + (box.height() - size.height()) / 2;
    else if (vert == fvpBottom)
        y = box.bottom() - size.height();
    return QRectF(QPointF(x, y), size);
}

int AlignmentOf(int horz, int vert)
{
    int result = horz == fhpLeft ? Qt::AlignLeft : horz == fhpRight ? Qt::AlignRight : Qt::AlignHCenter;
    result |= vert == fvpTop ? Qt::AlignTop : vert == fvpBottom ? Qt::AlignBottom : Qt::AlignVCenter;
    return result;
}

// The arrow at the end of a line coming from `from` to `tip`.
QPainterPath ArrowPath(const TFlowArrow &arrow, const QPointF &from, const QPointF &tip)
{
    QPainterPath path;
    if (arrow.Type == fatNone)
        return path;
    const qreal angle = std::atan2(tip.y() - from.y(), tip.x() - from.x());
    // Qt applies the operation added last first: the shape turns about its tip at the origin, then
    // moves to the line's end. For a line going straight down from (0, 0) to (0, 50), a triangle
    // of width 10 and height 6 gets its base corners at (3, 40) and (-3, 40).
    QTransform t;
    t.translate(tip.x(), tip.y());
    t.rotateRadians(angle);
    const qreal w = arrow.Width;
    const qreal h = arrow.Height;
    // Drawn along +x ending at the origin, then turned to the line.
    if (arrow.Type == fatArrow) {
        QPolygonF poly{QPointF(0, 0), QPointF(-w, -h / 2), QPointF(-w, h / 2)};
        path.addPolygon(poly);
        path.closeSubpath();
    } else if (arrow.Type == fatEllipse) {
        path.addEllipse(QRectF(-w, -h / 2, w, h));
    } else {
        path.addRect(QRectF(-w, -h / 2, w, h));
    }
    return t.map(path);
}

// Measures without word wrap. The 10000 by 10000 area is just room for the layout, so line breaks
// in the text are what makes the box taller.
QRectF TextBox(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    return metrics.boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TFlowBlock

TFlowBlock::TFlowBlock(TFlowChart *chart) : m_chart(chart)
{
    // The font is copied once, at creation. The block is not yet in the chart's list or the scene;
    // CreateBlock does that.
    m_font.Font = chart->ChartFont();
}

// Searches the chart's list, so the result changes when blocks are restacked or deleted, and is -1
// for a block outside the list. Stored links and unions refer to blocks by this number.
int TFlowBlock::Index() const
{
    return int(m_chart->m_blocks.indexOf(const_cast<TFlowBlock *>(this)));
}

// Redraws the item and reports to the chart. It does not tell the scene about new bounds, so
// setters that alter those call prepareGeometryChange beforehand.
void TFlowBlock::Changed()
{
    update();
    m_chart->NotifyChanged();
}

void TFlowBlock::SetRect(const QRect &rect)
{
    const QRect normal = BoundedRect(rect);
    if (normal == m_rect)
        return;
    // The scene must be told while boundingRect still gives the old area, or its item index goes
    // stale and remains of the old picture can stay. The links follow after m_rect is set, because
    // UpdateEnds reads the new sides through LinkedPoint.
    prepareGeometryChange();
    m_rect = normal;
    m_chart->LinksOfBlockMoved(this);
    m_chart->UpdateSceneRect();
    Changed();
}

void TFlowBlock::MoveBy(int dx, int dy)
{
    // The size is kept, and the corner stops at the coordinate limit because SetRect clamps it.
    SetRect(m_rect.translated(dx, dy));
}

void TFlowBlock::SetShape(int shape)
{
    shape = Clamp(shape, 0, FlowShapeCount - 1);
    if (shape == m_shape)
        return;
    prepareGeometryChange();
    m_shape = shape;
    Changed();
}

void TFlowBlock::SetLineWidth(int width)
{
    width = Clamp(width, 1, LineWidthLimit);
    if (width == m_lineWidth)
        return;
    // The margin in boundingRect grows with the line width, so a thicker line changes the item's
    // geometry.
    prepareGeometryChange();
    m_lineWidth = width;
    Changed();
}

// Makes a setter that skips equal values. It suits members that boundingRect does not read, as it
// has no prepareGeometryChange call; a member that affects the bounds needs a setter of its own.
#define FLOW_SETTER(Setter, member, Type)                                                                              \
    void TFlowBlock::Setter(Type value)                                                                                \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Changed();                                                                                                     \
    }

FLOW_SETTER(SetShapeColor, m_shapeColor, const QColor &)
FLOW_SETTER(SetBkColor, m_bkColor, const QColor &)
FLOW_SETTER(SetTransparent, m_transparent, bool)
FLOW_SETTER(SetText, m_text, const QString &)
FLOW_SETTER(SetFont, m_font.Font, const QFont &)
FLOW_SETTER(SetFontColor, m_font.Color, const QColor &)
FLOW_SETTER(SetCustomData, m_customData, const QString &)
#undef FLOW_SETTER

void TFlowBlock::SetHorzTextPos(int pos)
{
    pos = Clamp(pos, 0, 2);
    if (pos != m_horzTextPos) {
        m_horzTextPos = pos;
        Changed();
    }
}

void TFlowBlock::SetVertTextPos(int pos)
{
    pos = Clamp(pos, 0, 2);
    if (pos != m_vertTextPos) {
        m_vertTextPos = pos;
        Changed();
    }
}

void TFlowBlock::SetImageIndex(int index)
{
    // -1 stands for no image. An index past the end of the image list is kept, and paint draws
    // nothing for it until SetImages supplies a longer list.
    index = Clamp(index, -1, ImageLimit);
    if (index != m_imageIndex) {
        m_imageIndex = index;
        Changed();
    }
}

void TFlowBlock::SetHorzImagePos(int pos)
{
    pos = Clamp(pos, 0, 2);
    if (pos != m_horzImagePos) {
        m_horzImagePos = pos;
        Changed();
    }
}

void TFlowBlock::SetVertImagePos(int pos)
{
    pos = Clamp(pos, 0, 2);
    if (pos != m_vertImagePos) {
        m_vertImagePos = pos;
        Changed();
    }
}

// Sets the flag without asking CanSelect or AllowSelect; that check sits in SelectItem. Selection
// is not stored with the chart, so it has its own signal and does not count as a change.
void TFlowBlock::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    update();
    m_chart->NotifySelection();
}

// Maps a number to a point on the block's rectangle, four to a side, clockwise from the
// bottom-left corner. In a block at (0, 0), 80 wide and 40 high, index 5 gives side 5 / 4 = 1 and
// k = 1, so the point is (20, 0). The far sides are taken as left + width and top + height, one
// more than QRect::right() and bottom() return.
QPoint TFlowBlock::LinkedPoint(int index) const
{
    index = Clamp(index, 0, FlowLinkedPointCount - 1);
    const int x0 = m_rect.left();
    const int y0 = m_rect.top();
    const int w = m_rect.width();
    const int h = m_rect.height();
    const int k = index % 4;
    switch (index / 4) {
    case 0: // left side, upwards from the bottom-left corner
        return QPoint(x0, y0 + h - k * h / 4);
    case 1: // top side, rightwards
        return QPoint(x0 + k * w / 4, y0);
    case 2: // right side, downwards
        return QPoint(x0 + w, y0 + k * h / 4);
    default: // bottom side, leftwards
        return QPoint(x0 + w - k * w / 4, y0 + h);
    }
}

int TFlowBlock::NearestLinkedPoint(const QPoint &point) const
{
    int best = 0;
    // -1 means nothing has been measured yet. The strict comparison below keeps the lower number
    // when two points are equally near.
    qint64 bestDistance = -1;
    for (int i = 0; i < FlowLinkedPointCount; ++i) {
        const QPoint d = LinkedPoint(i) - point;
        // Squared in 64 bits: a difference of 2000000 gives 4000000000000, far beyond a 32-bit
        // int.
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Membership is kept one way: this block lists the other, which knows nothing of it, so UnionsOf
// has to search. The pointers are not owned, and DeleteBlock takes a block out of the other unions
// before freeing it. Null, the block itself and repeats are ignored.
void TFlowBlock::AddToUnion(TFlowBlock *block)
{
    if (!block || block == this || m_unionItems.contains(block))
        return;
    m_unionItems << block;
    update();
    m_chart->NotifyChanged();
}

void TFlowBlock::RemoveFromUnion(TFlowBlock *block)
{
    if (m_unionItems.removeAll(block) > 0) {
        update();
        m_chart->NotifyChanged();
    }
}

void TFlowBlock::ClearUnion()
{
    if (m_unionItems.isEmpty())
        return;
    m_unionItems.clear();
    update();
    m_chart->NotifyChanged();
}

// Copies look, place and data through the setters, so links tied to this block follow its new
// rectangle, and the bracket leaves listeners with at most one Changed. Selection and union
// members stay as they were.
void TFlowBlock::AssignFrom(const TFlowBlock &other)
{
    m_chart->BeginUpdate();
    SetRect(other.m_rect);
    SetShape(other.m_shape);
    SetLineWidth(other.m_lineWidth);
    SetShapeColor(other.m_shapeColor);
    SetBkColor(other.m_bkColor);
    SetTransparent(other.m_transparent);
    SetText(other.m_text);
    SetHorzTextPos(other.m_horzTextPos);
    SetVertTextPos(other.m_vertTextPos);
    SetImageIndex(other.m_imageIndex);
    SetHorzImagePos(other.m_horzImagePos);
    SetVertImagePos(other.m_vertImagePos);
    SetFont(other.m_font.Font);
    SetFontColor(other.m_font.Color);
    SetCustomData(other.m_customData);
    m_chart->EndUpdate();
}

QPainterPath TFlowBlock::ShapePath(int shape, const QRectF &r)
{
    QPainterPath path;
    const qreal l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    const qreal cx = r.center().x(), cy = r.center().y();
    const qreal qx = r.width() / 4, qy = r.height() / 4;
    auto polygon = [&path](const QList<QPointF> &points) {
        path.addPolygon(QPolygonF(points));
        path.closeSubpath();
    };
    switch (shape) {
    case fcsEllipse: path.addEllipse(r); break;
    case fcsRoundRect: path.addRoundedRect(r, r.width() / 4, r.height() / 4); break;
    case fcsDiamond: polygon({QPointF(cx, t), QPointF(rt, cy), QPointF(cx, b), QPointF(l, cy)}); break;
    case fcsNorthTriangle: polygon({QPointF(cx, t), QPointF(rt, b), QPointF(l, b)}); break;
    case fcsSouthTriangle: polygon({QPointF(l, t), QPointF(rt, t), QPointF(cx, b)}); break;
    case fcsEastTriangle: polygon({QPointF(l, t), QPointF(rt, cy), QPointF(l, b)}); break;
    case fcsWestTriangle: polygon({QPointF(rt, t), QPointF(rt, b), QPointF(l, cy)}); break;
    // The slanted sides take a quarter of the width each: in a block 80 wide the flat top runs
    // from 20 to 60.
    case fcsHexagon:
        polygon({QPointF(l + qx, t), QPointF(rt - qx, t), QPointF(rt, cy), QPointF(rt - qx, b), QPointF(l + qx, b),
                 QPointF(l, cy)});
        break;
    default: // none and rectangle
        path.addRect(r);
        break;
    }
    Q_UNUSED(qy);
    return path;
}

QRectF TFlowBlock::boundingRect() const
{
    // Room for the pen and the selection marks, which reach outside the rectangle. With line width
    // 1 the marks decide: 5 + 2 = 7 units on each side.
    const qreal margin = std::max<qreal>(m_lineWidth, MarkSize) + 2;
    return QRectF(m_rect).adjusted(-margin, -margin, margin, margin);
}

QPainterPath TFlowBlock::shape() const
{
    QPainterPath path;
    // The full rectangle whatever the figure, so the empty corners around an ellipse or a diamond
    // belong to the block, just as in BlockAt.
    path.addRect(QRectF(m_rect));
    return path;
}

void TFlowBlock::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r(m_rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath path = ShapePath(m_shape, r);
    // A block without a shape gets no outline, and its background is filled unless it is
    // transparent. Image and text are drawn in either case.
    if (m_shape != fcsNone) {
        painter->setPen(QPen(m_shapeColor, m_lineWidth));
        painter->setBrush(m_transparent ? QBrush(Qt::NoBrush) : QBrush(m_bkColor));
        painter->drawPath(path);
    } else if (!m_transparent) {
        painter->fillRect(r, m_bkColor);
    }
    const QList<QPixmap> images = m_chart->m_images;
    if (m_imageIndex >= 0 && m_imageIndex < images.size()) {
        const QPixmap &image = images.at(m_imageIndex);
        painter->drawPixmap(PlacedRect(r, image.size(), m_horzImagePos, m_vertImagePos).topLeft(), image);
    }
    if (!m_text.isEmpty()) {
        painter->setFont(m_font.Font);
        painter->setPen(m_font.Color);
        painter->drawText(r.adjusted(2, 2, -2, -2), AlignmentOf(m_horzTextPos, m_vertTextPos) | Qt::TextWordWrap,
                          m_text);
    }
    // The marks come last so that image and text do not cover them.
    if (m_selected && !m_chart->HideSelection) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        for (const QRectF &mark : MarkRects(r))
            painter->drawRect(mark);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// TFlowLink

TFlowLink::TFlowLink(TFlowChart *chart) : m_chart(chart)
{
    m_font.Font = chart->ChartFont();
    m_sourceArrow.Color = Qt::white;
    m_targetArrow.Color = Qt::white;
}

int TFlowLink::Index() const
{
    return int(m_chart->m_links.indexOf(const_cast<TFlowLink *>(this)));
}

void TFlowLink::Changed()
{
    update();
    m_chart->NotifyChanged();
}

// Moves tied ends onto their blocks' linked points and leaves free ends where they are. It works
// on a copy, so the scene is told of new geometry just when a point differs. It sends no Changed;
// the callers report that. m_points must not be empty, as first() and last() need an element.
void TFlowLink::UpdateEnds()
{
    QList<QPoint> points = m_points;
    if (m_source)
        points.first() = m_source->LinkedPoint(m_sourcePoint);
    if (m_target)
        points.last() = m_target->LinkedPoint(m_targetPoint);
    if (points != m_points) {
        prepareGeometryChange();
        m_points = points;
        update();
    }
}

// A null block frees the end, which then stays at its last position. A given block pulls the end
// to its linked point at once.
void TFlowLink::SetSource(TFlowBlock *block, int point)
{
    m_source = block;
    m_sourcePoint = Clamp(point, 0, FlowLinkedPointCount - 1);
    UpdateEnds();
    Changed();
}

void TFlowLink::SetTarget(TFlowBlock *block, int point)
{
    m_target = block;
    m_targetPoint = Clamp(point, 0, FlowLinkedPointCount - 1);
    UpdateEnds();
    Changed();
}

void TFlowLink::SetPoint(int index, const QPoint &point)
{
    if (index < 0 || index >= m_points.size() || m_points.at(index) == BoundedPoint(point))
        return;
    prepareGeometryChange();
    m_points[index] = BoundedPoint(point);
    // Puts a tied end back on its block, so setting point 0 of a link that has a source does not
    // shift the line.
    UpdateEnds();
    Changed();
}

void TFlowLink::AddPoint(const QPoint &point)
{
    // Inserts before the last point, so the end stays the end: A, B with P added becomes A, P, B.
    InsertPoint(int(m_points.size()) - 1, point);
}

void TFlowLink::InsertPoint(int index, const QPoint &point)
{
    // The range 1 to size - 1 places the new point between the two ends, so it cannot take the
    // place of a tied one.
    index = Clamp(index, 1, int(m_points.size()) - 1);
    prepareGeometryChange();
    m_points.insert(index, BoundedPoint(point));
    Changed();
}

void TFlowLink::RemovePoint(int index)
{
    // A line keeps its two ends.
    if (index < 0 || index >= m_points.size() || m_points.size() <= 2)
        return;
    prepareGeometryChange();
    m_points.removeAt(index);
    // If an end was removed, its neighbour is the end now and has to jump to the linked point when
    // a block is tied there.
    UpdateEnds();
    Changed();
}

// Tests a square reaching 4 units each way and returns the first match, or -1. A mouse press uses
// it to find the point to drag.
int TFlowLink::PointAt(const QPoint &point) const
{
    for (int i = 0; i < m_points.size(); ++i) {
        const QPoint d = m_points.at(i) - point;
        if (std::abs(d.x()) <= NearDistance && std::abs(d.y()) <= NearDistance)
            return i;
    }
    return -1;
}

void TFlowLink::SetStyle(int style)
{
    style = Clamp(style, 0, 3);
    if (style == m_style)
        return;
    prepareGeometryChange();
    m_style = style;
    Changed();
}

void TFlowLink::SetColor(const QColor &color)
{
    if (color != m_color) {
        m_color = color;
        Changed();
    }
}

void TFlowLink::SetText(const QString &text)
{
    if (text != m_text) {
        // The label is part of boundingRect, so text and font alter the geometry, while the
        // colours do not.
        prepareGeometryChange();
        m_text = text;
        Changed();
    }
}

void TFlowLink::SetFont(const QFont &font)
{
    if (font != m_font.Font) {
        prepareGeometryChange();
        m_font.Font = font;
        Changed();
    }
}

void TFlowLink::SetFontColor(const QColor &color)
{
    if (color != m_font.Color) {
        m_font.Color = color;
        Changed();
    }
}

void TFlowLink::SetSourceArrow(const TFlowArrow &arrow)
{
    // Clamped before the comparison, so an oversized arrow that ends up equal to the present one
    // reports no change. The limits are those the loader checks, and the size feeds the margin in
    // boundingRect.
    TFlowArrow value = arrow;
    value.Type = Clamp(value.Type, 0, 3);
    value.Width = Clamp(value.Width, 0, 255);
    value.Height = Clamp(value.Height, 0, 255);
    if (value == m_sourceArrow)
        return;
    prepareGeometryChange();
    m_sourceArrow = value;
    Changed();
}

void TFlowLink::SetTargetArrow(const TFlowArrow &arrow)
{
    TFlowArrow value = arrow;
    value.Type = Clamp(value.Type, 0, 3);
    value.Width = Clamp(value.Width, 0, 255);
    value.Height = Clamp(value.Height, 0, 255);
    if (value == m_targetArrow)
        return;
    prepareGeometryChange();
    m_targetArrow = value;
    Changed();
}

void TFlowLink::SetSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    update();
    m_chart->NotifySelection();
}

// Copies the line and its look but not the blocks it is tied to: UpdateEnds pulls tied ends
// straight back to this link's own blocks. The extra NotifyChanged covers the points, which are
// copied without a reporting setter.
void TFlowLink::AssignFrom(const TFlowLink &other)
{
    m_chart->BeginUpdate();
    prepareGeometryChange();
    m_points = other.m_points;
    UpdateEnds();
    SetStyle(other.m_style);
    SetColor(other.m_color);
    SetText(other.m_text);
    SetFont(other.m_font.Font);
    SetFontColor(other.m_font.Color);
    SetSourceArrow(other.m_sourceArrow);
    SetTargetArrow(other.m_targetArrow);
    m_chart->NotifyChanged();
    m_chart->EndUpdate();
}

// Skips tied ends because their blocks place them. In a link with a source, a free target and
// three points, a move by (10, 0) shifts points 1 and 2, while point 0 waits for its block.
void TFlowLink::MoveFreePointsBy(int dx, int dy)
{
    prepareGeometryChange();
    for (int i = 0; i < m_points.size(); ++i) {
        if ((i == 0 && m_source) || (i == m_points.size() - 1 && m_target))
            continue;
        m_points[i] = BoundedPoint(m_points.at(i) + QPoint(dx, dy));
    }
    Changed();
}

QPainterPath TFlowLink::LinePath() const
{
    QPainterPath path(m_points.first());
    for (int i = 1; i < m_points.size(); ++i) {
        const QPointF p = m_points.at(i - 1);
        const QPointF q = m_points.at(i);
        switch (m_style) {
        case flsCurved: {
            // A smooth curve through the points: each piece bends towards
            // the middles of its neighbours.
            const QPointF prev = i >= 2 ? QPointF(m_points.at(i - 2)) : p;
            const QPointF next = i + 1 < m_points.size() ? QPointF(m_points.at(i + 1)) : q;
            // Two pieces that meet get the same direction at their shared point. For (0, 0), (60,
            // 0), (60, 60) the first piece has the control points (10, 0) and (50, -10), and the
            // second starts with (70, 10): both pass (60, 0) along (10, 10). At the ends of the
            // line the missing neighbour is replaced by the end itself.
            path.cubicTo(p + (q - prev) / 6, q - (next - p) / 6, q);
            break;
        }
        case flsRectHorizontal:
            // Goes sideways first: from (0, 0) to (50, 30) the corner lies at (50, 0). The
            // vertical style puts it at (0, 30).
            path.lineTo(q.x(), p.y());
            path.lineTo(q);
            break;
        case flsRectVertical:
            path.lineTo(p.x(), q.y());
            path.lineTo(q);
            break;
        default: path.lineTo(q); break;
        }
    }
    return path;
}

// Centres the label on the middle of the drawn line, so it moves with the points and the style.
// Nothing is cached; boundingRect, shape, paint and HitTest work it out anew.
QRectF TFlowLink::LabelRect() const
{
    if (m_text.isEmpty())
        return QRectF();
    const QRectF box = TextBox(m_text, m_font.Font);
    const QPointF middle = LinePath().pointAtPercent(0.5);
    return QRectF(middle.x() - box.width() / 2, middle.y() - box.height() / 2, box.width(), box.height());
}

namespace {

// The point of the line the arrow at an end points from.
QPointF ArrowFrom(const QPainterPath &line, bool atStart)
{
    const qreal length = line.length();
    if (length <= 0)
        return line.pointAtPercent(0);
    const qreal step = std::min<qreal>(1.0, 10.0 / length);
    return line.pointAtPercent(atStart ? step : 1.0 - step);
}

} // namespace

QRectF TFlowLink::boundingRect() const
{
    // The largest arrow side serves as the margin all round. MarkSize is the least value, so the
    // marks on the points fit too.
    const qreal margin =
        std::max({m_sourceArrow.Width, m_sourceArrow.Height, m_targetArrow.Width, m_targetArrow.Height, MarkSize}) + 4;
    QRectF rect = LinePath().boundingRect().adjusted(-margin, -margin, margin, margin);
    return rect.united(LabelRect());
}

QPainterPath TFlowLink::shape() const
{
    const QPainterPath line = LinePath();
    QPainterPathStroker stroker;
    // A stroke of twice NearDistance catches a press up to 4 units to either side of the thin
    // line.
    stroker.setWidth(2 * NearDistance);
    QPainterPath result = stroker.createStroke(line);
    result.addPath(ArrowPath(m_sourceArrow, ArrowFrom(line, true), line.pointAtPercent(0)));
    result.addPath(ArrowPath(m_targetArrow, ArrowFrom(line, false), line.pointAtPercent(1)));
    const QRectF label = LabelRect();
    if (!label.isEmpty())
        result.addRect(label);
    return result;
}

void TFlowLink::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath line = LinePath();
    painter->setPen(QPen(m_color, 1));
    // A brush would fill the area enclosed by the bends of the line.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(line);
    painter->setBrush(m_sourceArrow.Color);
    painter->drawPath(ArrowPath(m_sourceArrow, ArrowFrom(line, true), line.pointAtPercent(0)));
    painter->setBrush(m_targetArrow.Color);
    painter->drawPath(ArrowPath(m_targetArrow, ArrowFrom(line, false), line.pointAtPercent(1)));
    if (!m_text.isEmpty()) {
        painter->setFont(m_font.Font);
        painter->setPen(m_font.Color);
        painter->drawText(LabelRect(), Qt::AlignCenter, m_text);
    }
    if (m_selected && !m_chart->HideSelection) {
        painter->setPen(QPen(Qt::black, 1));
        painter->setBrush(Qt::white);
        for (const QPoint &point : m_points)
            painter->drawRect(QRectF(point.x() - MarkSize / 2.0, point.y() - MarkSize / 2.0, MarkSize, MarkSize));
    }
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// TFlowChart

TFlowChart::TFlowChart(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this))
{
    m_font = font();
    setScene(m_scene);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setMouseTracking(true);
    UpdateSceneRect();
}

TFlowChart::~TFlowChart()
{
    // The items go before the scene; no signals from a dying chart.
    blockSignals(true);
    Clear();
}

// The chart owns the returned block until DeleteBlock or Clear frees it. Members are set directly,
// as the block is not in the scene yet, and one NotifyChanged covers the creation. Appending to
// the list puts the block above the others.
TFlowBlock *TFlowChart::CreateBlock(const QRect &rect, int shape)
{
    auto *block = new TFlowBlock(this);
    block->m_rect = BoundedRect(rect);
    block->m_shape = Clamp(shape, 0, FlowShapeCount - 1);
    m_blocks << block;
    m_scene->addItem(block);
    Restack();
    UpdateSceneRect();
    NotifyChanged();
    return block;
}

// Either block may be null, which leaves that end free. A given block must belong to this chart,
// since saving writes its list index and the loader looks it up among this chart's blocks.
TFlowLink *TFlowChart::CreateLink(TFlowBlock *source, int sourcePoint, TFlowBlock *target, int targetPoint)
{
    auto *link = new TFlowLink(this);
    link->m_source = source;
    link->m_sourcePoint = Clamp(sourcePoint, 0, FlowLinkedPointCount - 1);
    link->m_target = target;
    link->m_targetPoint = Clamp(targetPoint, 0, FlowLinkedPointCount - 1);
    link->UpdateEnds();
    m_links << link;
    m_scene->addItem(link);
    Restack();
    UpdateSceneRect();
    NotifyChanged();
    return link;
}

// The pointer is looked up in the list before it is used, so null or a link the chart does not
// hold is ignored. The selection flag is read before the link is freed, to be reported afterwards.
void TFlowChart::DeleteLink(TFlowLink *link)
{
    if (!link || !m_links.contains(link))
        return;
    const bool selected = link->m_selected;
    m_links.removeAll(link);
    if (m_dragLink == link) {
        m_dragLink = nullptr;
        m_drag = dmNone;
    }
    m_scene->removeItem(link);
    delete link;
    Restack();
    NotifyChanged();
    if (selected)
        NotifySelection();
}

void TFlowChart::DeleteBlock(TFlowBlock *block)
{
    if (!block || !m_blocks.contains(block))
        return;
    BeginUpdate();
    // DeleteLink alters m_links, hence the loop over a copy. Links tied to the block go with it,
    // as they would otherwise point to a freed block.
    const QList<TFlowLink *> links = m_links;
    for (TFlowLink *link : links) {
        if (link->m_source == block || link->m_target == block)
            DeleteLink(link);
    }
    // The union lists hold bare pointers, so the block has to leave them before it is freed.
    for (TFlowBlock *other : std::as_const(m_blocks))
        other->m_unionItems.removeAll(block);
    const bool selected = block->m_selected;
    m_blocks.removeAll(block);
    if (m_resizeBlock == block) {
        m_resizeBlock = nullptr;
        m_drag = dmNone;
    }
    m_scene->removeItem(block);
    delete block;
    Restack();
    NotifyChanged();
    if (selected)
        NotifySelection();
    EndUpdate();
}

// Links go before the blocks they point to, and the selection is counted while the items still
// exist. A chart that is already empty returns at once and sends no signal.
void TFlowChart::Clear()
{
    if (m_blocks.isEmpty() && m_links.isEmpty())
        return;
    BeginUpdate();
    const bool hadSelection = SelectedCount() > 0;
    m_drag = dmNone;
    m_dragLink = nullptr;
    m_resizeBlock = nullptr;
    for (TFlowLink *link : std::as_const(m_links)) {
        m_scene->removeItem(link);
        delete link;
    }
    m_links.clear();
    for (TFlowBlock *block : std::as_const(m_blocks)) {
        m_scene->removeItem(block);
        delete block;
    }
    m_blocks.clear();
    NotifyChanged();
    if (hadSelection)
        NotifySelection();
    EndUpdate();
}

void TFlowChart::BringToFront(TFlowBlock *block)
{
    const int index = int(m_blocks.indexOf(block));
    if (index < 0 || index == m_blocks.size() - 1)
        return;
    // The end of the list is the top of the stack. The move also changes the indexes that
    // SaveToBytes writes, so the new order survives a reload.
    m_blocks.move(index, m_blocks.size() - 1);
    Restack();
    NotifyChanged();
}

void TFlowChart::SendToBack(TFlowBlock *block)
{
    const int index = int(m_blocks.indexOf(block));
    // Covers both a block already at the back (0) and one that is not in the chart (-1).
    if (index <= 0)
        return;
    m_blocks.move(index, 0);
    Restack();
    NotifyChanged();
}

// Copies the list order into Qt's z values, so it has to follow a change of order. BlockAt and
// LinkAt search the same lists from the end, which makes the item drawn on top the one found
// first.
void TFlowChart::Restack()
{
    for (int i = 0; i < m_blocks.size(); ++i)
        m_blocks.at(i)->setZValue(i);
    for (int i = 0; i < m_links.size(); ++i)
        m_links.at(i)->setZValue(LinkZBase + i);
}

int TFlowChart::SelectedBlockCount() const
{
    return int(std::count_if(m_blocks.begin(), m_blocks.end(), [](TFlowBlock *b) { return b->m_selected; }));
}

TFlowBlock *TFlowChart::SelectedBlock(int index) const
{
    for (TFlowBlock *block : m_blocks) {
        // The short circuit lowers index at selected blocks alone: index 1 becomes 0 at the first
        // selected block, and the second one is returned. A negative or too large index gives
        // null.
        if (block->m_selected && index-- == 0)
            return block;
    }
    return nullptr;
}

int TFlowChart::SelectedLinkCount() const
{
    return int(std::count_if(m_links.begin(), m_links.end(), [](TFlowLink *l) { return l->m_selected; }));
}

TFlowLink *TFlowChart::SelectedLink(int index) const
{
    for (TFlowLink *link : m_links) {
        if (link->m_selected && index-- == 0)
            return link;
    }
    return nullptr;
}

void TFlowChart::ClearSelection()
{
    BeginUpdate();
    // Calls SetSelected directly, since deselecting needs no permission.
    for (TFlowBlock *block : std::as_const(m_blocks))
        block->SetSelected(false);
    for (TFlowLink *link : std::as_const(m_links))
        link->SetSelected(false);
    EndUpdate();
}

void TFlowChart::SelectAll()
{
    BeginUpdate();
    // Goes through SelectItem, so CanSelect and AllowSelect can leave items out. The bracket
    // merges the selection reports into one.
    for (TFlowBlock *block : std::as_const(m_blocks))
        SelectItem(block, true);
    for (TFlowLink *link : std::as_const(m_links))
        SelectItem(link, true);
    EndUpdate();
}

bool TFlowChart::SelectItem(QGraphicsItem *item, bool selected)
{
    // Permission is asked for selecting alone, so deselecting cannot be refused. An AllowSelect
    // that is not set lets the item through.
    if (selected && (!CanSelect || (AllowSelect && !AllowSelect(item))))
        return false;
    if (auto *block = dynamic_cast<TFlowBlock *>(item))
        block->SetSelected(selected);
    else if (auto *link = dynamic_cast<TFlowLink *>(item))
        link->SetSelected(selected);
    else
        return false;
    return true;
}

void TFlowChart::DeleteSelection()
{
    if (!CanDelete)
        return;
    BeginUpdate();
    // Copies are walked because the deletions alter the lists. DeleteBlock may take further,
    // unselected links with it, but the loop over links is finished by then, so no freed pointer
    // is visited.
    const QList<TFlowLink *> links = m_links;
    for (TFlowLink *link : links) {
        if (link->m_selected)
            DeleteLink(link);
    }
    const QList<TFlowBlock *> blocks = m_blocks;
    for (TFlowBlock *block : blocks) {
        if (block->m_selected)
            DeleteBlock(block);
    }
    EndUpdate();
}

TFlowBlock *TFlowChart::BlockAt(const QPoint &point) const
{
    for (auto it = m_blocks.crbegin(); it != m_blocks.crend(); ++it) {
        // The extra unit takes in the far sides: a block at 0 with width 80 covers 0 to 79 as a
        // QRect, yet its linked points on the right lie at 80.
        if (QRect((*it)->m_rect.topLeft(), (*it)->m_rect.size() + QSize(1, 1)).contains(point))
            return *it;
    }
    return nullptr;
}

TFlowLink *TFlowChart::LinkAt(const QPoint &point) const
{
    for (auto it = m_links.crbegin(); it != m_links.crend(); ++it) {
        if ((*it)->shape().contains(QPointF(point)))
            return *it;
    }
    return nullptr;
}

// Collects flags over the whole chart instead of stopping at the topmost item, so several can be
// set: a point where a link crosses a block gives both fhtOnConnection and fhtOnObject.
int TFlowChart::HitTest(const QPoint &point) const
{
    int result = fhtNowhere;
    const QPointF p(point);
    for (TFlowLink *link : m_links) {
        const QPainterPath line = link->LinePath();
        QPainterPathStroker stroker;
        stroker.setWidth(2 * NearDistance);
        if (stroker.createStroke(line).contains(p))
            result |= fhtOnConnection;
        if (link->LabelRect().contains(p))
            result |= fhtOnConLabel;
        if (ArrowPath(link->m_sourceArrow, ArrowFrom(line, true), line.pointAtPercent(0)).contains(p))
            result |= fhtOnArrowSrc;
        if (ArrowPath(link->m_targetArrow, ArrowFrom(line, false), line.pointAtPercent(1)).contains(p))
            result |= fhtOnArrowDst;
        if (link->m_selected && link->PointAt(point) >= 0)
            result |= fhtOnSelPoint;
    }
    for (TFlowBlock *block : m_blocks) {
        const QRectF r(block->m_rect);
        if (r.adjusted(0, 0, 1, 1).contains(p))
            result |= fhtOnObject;
        else if (r.adjusted(-NearDistance, -NearDistance, NearDistance, NearDistance).contains(p))
            result |= fhtByObject;
        // Marks reach outside the block, so they are tested apart from its rectangle, with one
        // unit of slack as in mousePressEvent.
        if (block->m_selected) {
            for (const QRectF &mark : MarkRects(r)) {
                if (mark.adjusted(-1, -1, 1, 1).contains(p))
                    result |= fhtOnSelPoint;
            }
        }
    }
    return result;
}

QList<TFlowBlock *> TFlowChart::UnionMainItems() const
{
    QList<TFlowBlock *> result;
    for (TFlowBlock *block : m_blocks) {
        if (block->IsUnion())
            result << block;
    }
    return result;
}

bool TFlowChart::HasUnions() const
{
    return std::any_of(m_blocks.begin(), m_blocks.end(), [](TFlowBlock *b) { return b->IsUnion(); });
}

// A block can sit in several unions, as AddToUnion checks just the one it adds to.
QList<TFlowBlock *> TFlowChart::UnionsOf(const TFlowBlock *block) const
{
    QList<TFlowBlock *> result;
    for (TFlowBlock *main : m_blocks) {
        if (main->HasInUnion(block))
            result << main;
    }
    return result;
}

void TFlowChart::SetColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    // A cached background would go on showing the old colour.
    resetCachedContent();
    viewport()->update();
    NotifyChanged();
}

// The stored chart holds image indexes but not the pictures, so a new set redraws the scene
// without reporting a change.
void TFlowChart::SetImages(const QList<QPixmap> &images)
{
    m_images = images;
    m_scene->update();
}

// A percentage, with 0 for fitting the drawing to the window: 150 scales by 1.5. Negative values
// become 0 and so fit as well.
void TFlowChart::SetZoom(int zoom)
{
    m_zoom = std::max(0, zoom);
    ApplyZoom();
}

void TFlowChart::ApplyZoom()
{
    if (m_zoom == 0) {
        const QRectF bounds = m_scene->itemsBoundingRect();
        // An empty drawing gives fitInView nothing to scale to, so the plain 1:1 view is set.
        if (bounds.isEmpty()) {
            setTransform(QTransform());
        } else {
            fitInView(bounds, Qt::KeepAspectRatio);
        }
    } else {
        setTransform(QTransform::fromScale(m_zoom / 100.0, m_zoom / 100.0));
    }
}

void TFlowChart::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    // A fixed zoom does not depend on the window's size, but the fitted one has to be worked out
    // again.
    if (m_zoom == 0)
        ApplyZoom();
}

void TFlowChart::UpdateSceneRect()
{
    // The scene starts at the chart's origin and grows with the drawing.
    QRectF rect(0, 0, 1, 1);
    rect = rect.united(m_scene->itemsBoundingRect());
    // Leaves 50 units beyond the drawing: items ending at (300, 200) give a scene of 350 by 250.
    m_scene->setSceneRect(QRectF(0, 0, rect.right() + 50, rect.bottom() + 50));
}

QPoint TFlowChart::ChartPoint(const QPoint &viewportPoint) const
{
    // Rounds down and not towards zero, so chart units keep the same width on both sides of the
    // origin: -0.5 becomes -1 and 0.5 becomes 0.
    const QPointF p = mapToScene(viewportPoint);
    return QPoint(qFloor(p.x()), qFloor(p.y()));
}

QPoint TFlowChart::ViewportPoint(const QPoint &chartPoint) const
{
    return mapFromScene(QPointF(chartPoint));
}

void TFlowChart::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, m_color);
}

// UpdateEnds reports nothing itself; SetRect, which calls this, sends one Changed for the block
// and its links together.
void TFlowChart::LinksOfBlockMoved(TFlowBlock *block)
{
    for (TFlowLink *link : std::as_const(m_links)) {
        if (link->m_source == block || link->m_target == block)
            link->UpdateEnds();
    }
}

// Brackets can nest, and signals wait for the outermost EndUpdate. A call needs its EndUpdate on
// early returns too, or the chart stays silent.
void TFlowChart::BeginUpdate()
{
    ++m_updateDepth;
}

void TFlowChart::EndUpdate()
{
    // A surplus EndUpdate is ignored. The pending flags are cleared before the signal goes out, so
    // a slot that changes the chart again has its own report kept and not wiped.
    if (m_updateDepth > 0 && --m_updateDepth == 0) {
        if (m_changedPending) {
            m_changedPending = false;
            emit Changed();
        }
        if (m_selectionPending) {
            m_selectionPending = false;
            emit SelectionChanged();
        }
    }
}

void TFlowChart::NotifyChanged()
{
    if (m_updateDepth > 0)
        m_changedPending = true;
    else
        emit Changed();
}

void TFlowChart::NotifySelection()
{
    if (m_updateDepth > 0)
        m_selectionPending = true;
    else
        emit SelectionChanged();
}

// --- Default mouse handling: select, drag, resize ---------------------------------------------

void TFlowChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint point = ChartPoint(event->position().toPoint());
    const bool toggle = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    m_dragStart = m_dragLast = point;
    m_dragMoved = false;
    m_drag = dmNone;
    // A mark of a selected block resizes it; a point of a selected link moves it.
    if (CanDrag && !toggle) {
        // Marks are tried before items because they stick out over the block's edge, where another
        // item may lie. With Shift or Ctrl held this step is skipped, so the press goes on to the
        // selection.
        for (auto it = m_blocks.crbegin(); it != m_blocks.crend(); ++it) {
            if (!(*it)->m_selected)
                continue;
            const QList<QRectF> marks = MarkRects(QRectF((*it)->m_rect));
            for (int i = 0; i < marks.size(); ++i) {
                if (marks.at(i).adjusted(-1, -1, 1, 1).contains(QPointF(point))) {
                    m_drag = dmResize;
                    m_resizeBlock = *it;
                    m_resizeHandle = i;
                    // Stays open for the length of the drag; the matching EndUpdate is in
                    // mouseReleaseEvent, so listeners hear of the resize once, at its end.
                    BeginUpdate();
                    return;
                }
            }
        }
        for (auto it = m_links.crbegin(); it != m_links.crend(); ++it) {
            const int index = (*it)->m_selected ? (*it)->PointAt(point) : -1;
            if (index >= 0) {
                m_drag = dmLinkPoint;
                m_dragLink = *it;
                m_dragPoint = index;
                BeginUpdate();
                return;
            }
        }
    }
    // Links are drawn above blocks, so they are asked first.
    QGraphicsItem *item = LinkAt(point);
    if (!item)
        item = BlockAt(point);
    if (!item) {
        // A press on empty space with Shift or Ctrl held keeps the selection.
        if (!toggle)
            ClearSelection();
        return;
    }
    const bool selected = dynamic_cast<TFlowBlock *>(item) ? static_cast<TFlowBlock *>(item)->m_selected
                                                           : static_cast<TFlowLink *>(item)->m_selected;
    // A toggle starts no drag. With MultiSelect off the modifier is ignored from here on, and the
    // press selects as usual.
    if (toggle && MultiSelect) {
        SelectItem(item, !selected);
        return;
    }
    // Pressing an item that is already selected leaves the selection alone, so a group can be
    // dragged by one of its members.
    if (!selected) {
        BeginUpdate();
        ClearSelection();
        SelectItem(item, true);
        EndUpdate();
    }
    // A refused selection still enters dmMove, but mouseMoveEvent shifts selected items, and none
    // is selected then.
    if (CanDrag) {
        m_drag = dmMove;
        BeginUpdate();
    }
}

void TFlowChart::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag == dmNone) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPoint point = ChartPoint(event->position().toPoint());
    // Movement is counted in whole chart units, so at a high zoom several events may pass before
    // delta differs from zero. m_dragLast stays put until then, and no movement is lost.
    const QPoint delta = point - m_dragLast;
    if (delta.isNull())
        return;
    m_dragLast = point;
    m_dragMoved = true;
    if (m_drag == dmMove) {
        // Blocks go first, and SetRect pulls tied link ends along. The loop over links then moves
        // free points alone, so a link between two selected blocks is not shifted twice at its
        // ends.
        for (TFlowBlock *block : std::as_const(m_blocks)) {
            if (block->m_selected)
                block->MoveBy(delta.x(), delta.y());
        }
        for (TFlowLink *link : std::as_const(m_links)) {
            if (link->m_selected)
                link->MoveFreePointsBy(delta.x(), delta.y());
        }
    } else if (m_drag == dmResize && m_resizeBlock) {
        QRect r = m_resizeBlock->m_rect;
        const int h = m_resizeHandle;
        // By the numbering of MarkRects, 0, 6 and 7 lie on the left side, 2, 3 and 4 on the right,
        // 0, 1 and 2 at the top, 4, 5 and 6 at the bottom. A corner is in two groups: dragging
        // mark 4 moves the right and the bottom side.
        if (h == 0 || h == 6 || h == 7)
            r.setLeft(r.left() + delta.x());
        if (h == 2 || h == 3 || h == 4)
            r.setRight(r.right() + delta.x());
        if (h == 0 || h == 1 || h == 2)
            r.setTop(r.top() + delta.y());
        if (h == 4 || h == 5 || h == 6)
            r.setBottom(r.bottom() + delta.y());
        // A size under 4 either way is not applied, which also stops a side from being pulled past
        // the opposite one.
        if (r.width() >= 4 && r.height() >= 4)
            m_resizeBlock->SetRect(r);
    } else if (m_drag == dmLinkPoint && m_dragLink) {
        m_dragLink->SetPoint(m_dragPoint, m_dragLink->Point(m_dragPoint) + delta);
    }
}

void TFlowChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_drag == dmNone) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    m_drag = dmNone;
    m_resizeBlock = nullptr;
    m_dragLink = nullptr;
    // Moving link points does not widen the scene during the drag, so it is measured here, before
    // the held-back Changed goes out.
    UpdateSceneRect();
    EndUpdate();
}

void TFlowChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Passes on the place, not an item, and does so over empty ground too; BlockAt or LinkAt can
    // find what lies there.
    if (event->button() == Qt::LeftButton)
        emit ItemDoubleClicked(ChartPoint(event->position().toPoint()));
}

// --- Storing ---------------------------------------------------------------------------------

namespace {

constexpr char Magic[4] = {'K', 'F', 'L', 'C'};

// Plain copies of what a stored chart holds, filled before the chart is touched.
struct StoredBlock
{
    QRect Rect;
    int Shape = 0, LineWidth = 1, HorzText = 1, VertText = 1, Image = -1, HorzImage = 0, VertImage = 0;
    QRgb ShapeColor = 0, BkColor = 0, FontColor = 0;
    bool Transparent = false;
    QString Text, CustomData;
    QFont Font;
};

struct StoredLink
{
    // -1 stands for a free end; other values are positions in the stored block list.
    int Source = -1, Target = -1, SourcePoint = 0, TargetPoint = 0, Style = 0;
    QRgb Color = 0, FontColor = 0;
    QString Text;
    QFont Font;
    QList<QPoint> Points;
    TFlowArrow Arrows[2];
};

struct StoredUnion
{
    int Main = 0;
    QList<int> Items;
};

// Fixes the byte layout of a stored chart. Stream version and byte order are pinned, so the layout
// does not vary with the Qt release or the machine. Reader pins the same two and has to stay in
// step.
class Writer
{
public:
    explicit Writer(QByteArray *bytes) : m_stream(bytes, QIODevice::WriteOnly)
    {
        m_stream.setVersion(QDataStream::Qt_6_0);
        m_stream.setByteOrder(QDataStream::LittleEndian);
    }
    void Raw(const char *data, int size) { m_stream.writeRawData(data, size); }
    void U8(int v) { m_stream << quint8(v); }
    void U16(int v) { m_stream << quint16(v); }
    void I32(int v) { m_stream << qint32(v); }
    void U32(quint32 v) { m_stream << v; }
    void Color(const QColor &c) { m_stream << quint32(c.rgba()); }
    void Str(const QString &s)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length counts UTF-8 bytes, not characters: a text of two Cyrillic letters takes 4
        // bytes for the length and 4 for the text.
        U32(quint32(utf8.size()));
        Raw(utf8.constData(), int(utf8.size()));
    }
    void Font(const QFont &f)
    {
        Str(f.family());
        // Qt gives -1 for whichever of the point and pixel sizes is not in use. Both are written,
        // and Reader::Font picks the positive one.
        m_stream << std::min(f.pointSizeF(), double(FontSizeLimit));
        I32(std::min(f.pixelSize(), FontSizeLimit));
        I32(f.weight());
        // Three flags share one byte: italic with strike-out is 1 + 4 = 5. Bold needs no flag, as
        // the weight carries it.
        U8((f.italic() ? 1 : 0) | (f.underline() ? 2 : 0) | (f.strikeOut() ? 4 : 0));
    }
    void Point(const QPoint &p)
    {
        I32(p.x());
        I32(p.y());
    }

private:
    QDataStream m_stream;
};

// Reads back what Writer wrote and checks the bytes left before it reads. The first failure sticks
// in m_ok, after which numbers come out as zero or the low bound, so the loader can read on and
// test Ok at the end. The byte array is held by reference and must outlive the reader.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes), m_stream(bytes)
    {
        m_stream.setVersion(QDataStream::Qt_6_0);
        m_stream.setByteOrder(QDataStream::LittleEndian);
    }
    bool Ok() const { return m_ok && m_stream.status() == QDataStream::Ok; }
    qint64 Left() const { return m_bytes.size() - m_stream.device()->pos(); }
    bool AtEnd() const { return Left() == 0; }
    void Fail() { m_ok = false; }
    bool Need(qint64 size)
    {
        if (!Ok() || size < 0 || size > Left())
            m_ok = false;
        return m_ok;
    }
    int U8()
    {
        quint8 v = 0;
        if (Need(1))
            m_stream >> v;
        return v;
    }
    int U16()
    {
        quint16 v = 0;
        if (Need(2))
            m_stream >> v;
        return v;
    }
    int I32()
    {
        qint32 v = 0;
        if (Need(4))
            m_stream >> v;
        return v;
    }
    quint32 U32()
    {
        quint32 v = 0;
        if (Need(4))
            m_stream >> v;
        return v;
    }
    double F64()
    {
        double v = 0;
        if (Need(8))
            m_stream >> v;
        return v;
    }
    int Range(int low, int high)
    {
        const int v = I32();
        if (v < low || v > high)
            m_ok = false;
        // After a failure the caller gets the low bound and not the stray value.
        return m_ok ? v : low;
    }
    // A count of items each taking at least minSize bytes.
    int Count(int minSize)
    {
        const quint32 v = U32();
        // Refuses a count that the remaining bytes cannot hold, before anything is allocated for
        // it: with 800 bytes left and 82 per block, 9 blocks pass (738) and 10 do not (820). The
        // product is formed in 64 bits, so a huge count cannot wrap.
        if (!Ok() || qint64(v) * minSize > Left()) {
            m_ok = false;
            return 0;
        }
        return int(v);
    }
    QString Str()
    {
        const int size = Count(1);
        if (!Ok())
            return QString();
        QByteArray utf8(size, Qt::Uninitialized);
        m_stream.readRawData(utf8.data(), size);
        return QString::fromUtf8(utf8);
    }
    QFont Font()
    {
        QFont f;
        f.setFamily(Str());
        const double pointSize = F64();
        const int pixelSize = I32();
        const int weight = I32();
        const int flags = U8();
        if (!Ok())
            return f;
        // Pixels win when both sizes are positive. With neither in range the whole load fails.
        if (pixelSize > 0 && pixelSize <= FontSizeLimit)
            f.setPixelSize(pixelSize);
        else if (pointSize > 0 && pointSize <= FontSizeLimit)
            f.setPointSizeF(pointSize);
        else
            m_ok = false;
        if (weight < 1 || weight > 1000)
            m_ok = false;
        else
            f.setWeight(QFont::Weight(weight));
        f.setItalic(flags & 1);
        f.setUnderline(flags & 2);
        f.setStrikeOut(flags & 4);
        return f;
    }
    QPoint Point()
    {
        const int x = I32();
        const int y = I32();
        return QPoint(x, y);
    }
    QRgb Color() { return U32(); }
    void Magic(char *out) { Need(4) && m_stream.readRawData(out, 4) == 4; }

private:
    const QByteArray &m_bytes;
    QDataStream m_stream;
    bool m_ok = true;
};

// Lower bounds for one stored block and one stored link, 82 and 101 bytes. They must not exceed
// the smallest record SaveToBytes can write, or Count would refuse good input.
constexpr int MinBlockSize = 4 * 4 + 4 * 7 + 3 * 4 + 1 + 4 + 4 + 17;
constexpr int MinLinkSize = 4 * 5 + 8 + 4 + 17 + 4 + 16 + 2 * 16;

} // namespace

// The order and width of the fields are the format: LoadFromBytes reads the same sequence, so a
// change here needs its counterpart there. Blocks come before links and unions, which name them by
// index. Selection, zoom and pictures are not written.
QByteArray TFlowChart::SaveToBytes() const
{
    QByteArray bytes;
    Writer w(&bytes);
    w.Raw(Magic, 4);
    w.U16(FormatVersion);
    w.Color(m_color);
    w.Font(m_font);
    w.U32(quint32(m_blocks.size()));
    for (const TFlowBlock *b : m_blocks) {
        w.I32(b->m_rect.left());
        w.I32(b->m_rect.top());
        w.I32(b->m_rect.width());
        w.I32(b->m_rect.height());
        w.I32(b->m_shape);
        w.I32(b->m_lineWidth);
        w.I32(b->m_horzTextPos);
        w.I32(b->m_vertTextPos);
        w.I32(b->m_imageIndex);
        w.I32(b->m_horzImagePos);
        w.I32(b->m_vertImagePos);
        w.Color(b->m_shapeColor);
        w.Color(b->m_bkColor);
        w.Color(b->m_font.Color);
        w.U8(b->m_transparent ? 1 : 0);
        w.Str(b->m_text);
        w.Str(b->m_customData);
        w.Font(b->m_font.Font);
    }
    w.U32(quint32(m_links.size()));
    for (const TFlowLink *l : m_links) {
        w.I32(l->m_source ? l->m_source->Index() : -1);
        w.I32(l->m_target ? l->m_target->Index() : -1);
        w.I32(l->m_sourcePoint);
        w.I32(l->m_targetPoint);
        w.I32(l->m_style);
        w.Color(l->m_color);
        w.Color(l->m_font.Color);
        w.Str(l->m_text);
        w.Font(l->m_font.Font);
        w.U32(quint32(l->m_points.size()));
        for (const QPoint &p : l->m_points)
            w.Point(p);
        // Source first, then target; the loader puts them into Arrows[0] and Arrows[1] in that
        // order.
        for (const TFlowArrow *a : {&l->m_sourceArrow, &l->m_targetArrow}) {
            w.I32(a->Type);
            w.I32(a->Width);
            w.I32(a->Height);
            w.Color(a->Color);
        }
    }
    const QList<TFlowBlock *> mains = UnionMainItems();
    w.U32(quint32(mains.size()));
    for (const TFlowBlock *main : mains) {
        w.I32(main->Index());
        w.U32(quint32(main->m_unionItems.size()));
        for (const TFlowBlock *item : main->m_unionItems)
            w.I32(item->Index());
    }
    return bytes;
}

// Works in two passes: the input is read and checked into plain structs, then the chart is emptied
// and rebuilt. Bad input returns false and leaves the chart empty, not as it was.
bool TFlowChart::LoadFromBytes(const QByteArray &bytes)
{
    Reader r(bytes);
    char magic[4] = {};
    r.Magic(magic);
    if (!r.Ok() || memcmp(magic, Magic, 4) != 0)
        r.Fail();
    // Versions from 1 to the current one are read with the same layout below. A wrong one does not
    // return here; the failure sticks, and the loops that follow are not entered.
    const int version = r.U16();
    if (version < 1 || version > FormatVersion)
        r.Fail();
    const QRgb chartColor = r.Color();
    const QFont chartFont = r.Font();
    QList<StoredBlock> blocks;
    const int blockCount = r.Count(MinBlockSize);
    for (int i = 0; i < blockCount && r.Ok(); ++i) {
        StoredBlock b;
        const int x = r.Range(-CoordLimit, CoordLimit);
        const int y = r.Range(-CoordLimit, CoordLimit);
        const int w = r.Range(0, SizeLimit);
        const int h = r.Range(0, SizeLimit);
        b.Rect = QRect(x, y, w, h);
        b.Shape = r.Range(0, FlowShapeCount - 1);
        b.LineWidth = r.Range(1, LineWidthLimit);
        b.HorzText = r.Range(0, 2);
        b.VertText = r.Range(0, 2);
        b.Image = r.Range(-1, ImageLimit);
        b.HorzImage = r.Range(0, 2);
        b.VertImage = r.Range(0, 2);
        b.ShapeColor = r.Color();
        b.BkColor = r.Color();
        b.FontColor = r.Color();
        const int transparent = r.U8();
        if (transparent > 1)
            r.Fail();
        b.Transparent = transparent == 1;
        b.Text = r.Str();
        b.CustomData = r.Str();
        b.Font = r.Font();
        blocks << b;
    }
    QList<StoredLink> links;
    const int linkCount = r.Count(MinLinkSize);
    for (int i = 0; i < linkCount && r.Ok(); ++i) {
        StoredLink l;
        // Checked against the number of blocks just read, so the lookups in m_blocks during the
        // rebuild find the block or, for -1, none.
        l.Source = r.Range(-1, blockCount - 1);
        l.Target = r.Range(-1, blockCount - 1);
        l.SourcePoint = r.Range(0, FlowLinkedPointCount - 1);
        l.TargetPoint = r.Range(0, FlowLinkedPointCount - 1);
        l.Style = r.Range(0, 3);
        l.Color = r.Color();
        l.FontColor = r.Color();
        l.Text = r.Str();
        l.Font = r.Font();
        const int pointCount = r.Count(8);
        // A line needs a first and a last point, which UpdateEnds and LinePath take for granted.
        if (pointCount < 2)
            r.Fail();
        for (int k = 0; k < pointCount && r.Ok(); ++k) {
            const int px = r.Range(-PointLimit, PointLimit);
            const int py = r.Range(-PointLimit, PointLimit);
            l.Points << QPoint(px, py);
        }
        for (TFlowArrow &a : l.Arrows) {
            a.Type = r.Range(0, 3);
            a.Width = r.Range(0, 255);
            a.Height = r.Range(0, 255);
            a.Color = QColor::fromRgba(r.Color());
        }
        links << l;
    }
    QList<StoredUnion> unions;
    // 8 bytes is a union without items: its main block and a count of 0.
    const int unionCount = r.Count(8);
    for (int i = 0; i < unionCount && r.Ok(); ++i) {
        StoredUnion u;
        u.Main = r.Range(0, blockCount - 1);
        const int itemCount = r.Count(4);
        for (int k = 0; k < itemCount && r.Ok(); ++k)
            u.Items << r.Range(0, blockCount - 1);
        unions << u;
    }
    // Left-over bytes mean that the input does not have this layout, so they fail the load too.
    if (!r.AtEnd())
        r.Fail();

    // The bracket joins the clearing and the rebuild into one report, so no signal goes out for a
    // half-built chart.
    BeginUpdate();
    Clear();
    if (!r.Ok()) {
        EndUpdate();
        return false;
    }
    m_color = QColor::fromRgba(chartColor);
    m_font = chartFont;
    resetCachedContent();
    // Creating the blocks in stored order on a cleared chart makes list positions equal the stored
    // numbers, which the links and unions below rely on.
    for (const StoredBlock &b : blocks) {
        TFlowBlock *block = CreateBlock(b.Rect, b.Shape);
        // The values were range-checked while reading, so the members are set without setters. The
        // new bounds must then be announced by hand, as the line width affects them.
        block->prepareGeometryChange();
        block->m_lineWidth = b.LineWidth;
        block->m_horzTextPos = b.HorzText;
        block->m_vertTextPos = b.VertText;
        block->m_imageIndex = b.Image;
        block->m_horzImagePos = b.HorzImage;
        block->m_vertImagePos = b.VertImage;
        block->m_shapeColor = QColor::fromRgba(b.ShapeColor);
        block->m_bkColor = QColor::fromRgba(b.BkColor);
        block->m_font.Color = QColor::fromRgba(b.FontColor);
        block->m_transparent = b.Transparent;
        block->m_text = b.Text;
        block->m_customData = b.CustomData;
        block->m_font.Font = b.Font;
    }
    for (const StoredLink &l : links) {
        // value() gives null for -1, which makes a free end.
        TFlowLink *link = CreateLink(m_blocks.value(l.Source), l.SourcePoint, m_blocks.value(l.Target), l.TargetPoint);
        link->prepareGeometryChange();
        link->m_points = l.Points;
        // Tied ends are worked out again from their blocks, so the stored end points count for
        // free ends alone.
        link->UpdateEnds();
        link->m_style = l.Style;
        link->m_color = QColor::fromRgba(l.Color);
        link->m_font.Color = QColor::fromRgba(l.FontColor);
        link->m_text = l.Text;
        link->m_font.Font = l.Font;
        link->m_sourceArrow = l.Arrows[0];
        link->m_targetArrow = l.Arrows[1];
    }
    for (const StoredUnion &u : unions) {
        // AddToUnion drops repeats and a block listed in its own union.
        for (int item : u.Items)
            m_blocks.at(u.Main)->AddToUnion(m_blocks.at(item));
    }
    UpdateSceneRect();
    if (m_zoom == 0)
        ApplyZoom();
    m_scene->update();
    viewport()->update();
    NotifyChanged();
    EndUpdate();
    return true;
}

bool TFlowChart::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
    // leaves the old file intact. A write error shows up as commit returning false.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(SaveToBytes());
    return file.commit();
}

bool TFlowChart::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    // A chart file is small; anything beyond this is not ours.
    constexpr qint64 MaxFileSize = 256 * 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize) {
        // Empty input fails the parse, so the chart is cleared here just as it is for damaged
        // content.
        LoadFromBytes(QByteArray());
        return false;
    }
    return LoadFromBytes(file.readAll());
}
