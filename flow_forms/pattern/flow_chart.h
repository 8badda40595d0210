#pragma once

// The flow-chart component of the process schemes: blocks of ten shapes with
// text, image and a custom-data text, links between the 16 linked points of
// blocks (or with free ends), unions of blocks around a main item, selection
// with marks, hit testing, dragging, resizing and zoom, on a graphics scene.
//
// Chart coordinates are the scene's: whole pixels at zoom 100. A chart is
// saved whole into a versioned binary of our own ("KFLC"), used both for the
// pattern's BLOB and for ".flc" files; the same chart always gives the same
// bytes, which the editor's undo relies on to skip repeated snapshots.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QGraphicsScene;
class TFlowChart;
class TFlowLink;

// Shape types of a block (the numbers are stored).
enum TFlowShape
{
    fcsNone = 0,
    fcsRectangle = 1,
    fcsEllipse = 2,
    fcsRoundRect = 3,
    fcsDiamond = 4,
    fcsNorthTriangle = 5,
    fcsSouthTriangle = 6,
    fcsEastTriangle = 7,
    fcsWestTriangle = 8,
    fcsHexagon = 9
};
constexpr int FlowShapeCount = 10;

// Horizontal (0 left, 1 centre, 2 right) and vertical (0 top, 1 centre,
// 2 bottom) positions of a text or an image in its block.
enum TFlowHorzPos
{
    fhpLeft = 0,
    fhpCenter = 1,
    fhpRight = 2
};
enum TFlowVertPos
{
    fvpTop = 0,
    fvpCenter = 1,
    fvpBottom = 2
};

// Styles of a link.
enum TFlowLinkStyle
{
    flsStraight = 0,
    flsCurved = 1,
    flsRectHorizontal = 2,
    flsRectVertical = 3
};

// Arrow types of a link end.
enum TFlowArrowType
{
    fatNone = 0,
    fatArrow = 1,
    fatEllipse = 2,
    fatRect = 3
};

// A block has 16 linked points, numbered clockwise from its bottom-left
// corner up the left side, four to a side: 2 is the middle of the left side,
// 6 of the top, 10 of the right and 14 of the bottom.
constexpr int FlowLinkedPointCount = 16;

// What lies at a point of the chart (flags, several may be set).
enum TFlowHitFlag
{
    fhtNowhere = 0,
    fhtOnObject = 0x01,     // inside a block
    fhtByObject = 0x02,     // within a few pixels of a block's outline
    fhtOnConnection = 0x04, // on a link's line
    fhtOnConLabel = 0x08,   // on a link's text
    fhtOnArrowSrc = 0x10,   // on the source arrow of a link
    fhtOnArrowDst = 0x20,   // on the destination arrow of a link
    fhtOnSelPoint = 0x40    // on a selection mark
};

// One arrow of a link.
struct TFlowArrow
{
    int Type = fatNone;
    int Width = 10;
    int Height = 10;
    QColor Color = Qt::white;
    bool operator==(const TFlowArrow &other) const = default;
};

// Fonts of blocks and links carry a colour, as the control's did.
struct TFlowFont
{
    QFont Font;
    QColor Color = Qt::black;
};

// A block of the chart. Made and freed only by its chart.
class TFlowBlock : public QGraphicsItem
{
public:
    TFlowChart *Chart() const { return m_chart; }
    // The block's position in the chart's list (also the saving order).
    int Index() const;

    QRect Rect() const { return m_rect; }
    void SetRect(const QRect &rect);
    int Left() const { return m_rect.left(); }
    int Top() const { return m_rect.top(); }
    int Width() const { return m_rect.width(); }
    int Height() const { return m_rect.height(); }
    void MoveBy(int dx, int dy);

    int Shape() const { return m_shape; }
    void SetShape(int shape);
    int LineWidth() const { return m_lineWidth; }
    void SetLineWidth(int width);
    QColor ShapeColor() const { return m_shapeColor; }
    void SetShapeColor(const QColor &color);
    QColor BkColor() const { return m_bkColor; }
    void SetBkColor(const QColor &color);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value);

    QString Text() const { return m_text; }
    void SetText(const QString &text);
    int HorzTextPos() const { return m_horzTextPos; }
    void SetHorzTextPos(int pos);
    int VertTextPos() const { return m_vertTextPos; }
    void SetVertTextPos(int pos);

    // Index into the chart's image list; -1 for none.
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    int HorzImagePos() const { return m_horzImagePos; }
    void SetHorzImagePos(int pos);
    int VertImagePos() const { return m_vertImagePos; }
    void SetVertImagePos(int pos);

    QFont Font() const { return m_font.Font; }
    void SetFont(const QFont &font);
    QColor FontColor() const { return m_font.Color; }
    void SetFontColor(const QColor &color);

    // The program's own data ("field0;field1;...").
    QString CustomData() const { return m_customData; }
    void SetCustomData(const QString &text);

    bool Selected() const { return m_selected; }
    void SetSelected(bool value);

    // The linked point (0..15) in chart coordinates.
    QPoint LinkedPoint(int index) const;
    // The linked point nearest to a chart point.
    int NearestLinkedPoint(const QPoint &point) const;

    // Unions: a block holding other blocks is the main item of a union.
    bool IsUnion() const { return !m_unionItems.isEmpty(); }
    int UnionItemCount() const { return int(m_unionItems.size()); }
    TFlowBlock *UnionItem(int index) const { return m_unionItems.value(index); }
    bool HasInUnion(const TFlowBlock *block) const { return m_unionItems.contains(block); }
    void AddToUnion(TFlowBlock *block);
    void RemoveFromUnion(TFlowBlock *block);
    void ClearUnion();

    // Copies every property but the position in the chart, selection and
    // unions.
    void AssignFrom(const TFlowBlock &other);

    // QGraphicsItem
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The outline of a shape in a rectangle (also the editor's drag outline).
    static QPainterPath ShapePath(int shape, const QRectF &rect);

private:
    friend class TFlowChart;
    explicit TFlowBlock(TFlowChart *chart);
    void Changed();

    TFlowChart *m_chart;
    QRect m_rect;
    int m_shape = fcsRectangle;
    int m_lineWidth = 1;
    QColor m_shapeColor = Qt::black;
    QColor m_bkColor = Qt::white;
    bool m_transparent = false;
    QString m_text;
    int m_horzTextPos = fhpCenter;
    int m_vertTextPos = fvpCenter;
    int m_imageIndex = -1;
    int m_horzImagePos = fhpLeft;
    int m_vertImagePos = fvpTop;
    TFlowFont m_font;
    QString m_customData;
    bool m_selected = false;
    QList<TFlowBlock *> m_unionItems;
};

// A link of the chart. Either end may be free (a point). Made and freed only
// by its chart.
class TFlowLink : public QGraphicsItem
{
public:
    TFlowChart *Chart() const { return m_chart; }
    int Index() const;

    TFlowBlock *Source() const { return m_source; }
    TFlowBlock *Target() const { return m_target; }
    int SourcePoint() const { return m_sourcePoint; }
    int TargetPoint() const { return m_targetPoint; }
    // Ties an end to a block's linked point; a null block frees the end at
    // its present position.
    void SetSource(TFlowBlock *block, int point);
    void SetTarget(TFlowBlock *block, int point);

    // Every point of the line, the two ends included (the end of a tied side
    // follows its block). At least two.
    int PointCount() const { return int(m_points.size()); }
    QPoint Point(int index) const { return m_points.value(index); }
    QList<QPoint> Points() const { return m_points; }
    void SetPoint(int index, const QPoint &point);
    // Adds an intermediate point before the destination end.
    void AddPoint(const QPoint &point);
    void InsertPoint(int index, const QPoint &point);
    void RemovePoint(int index);
    // The index of the point within a few pixels of a chart point, else -1.
    int PointAt(const QPoint &point) const;

    int Style() const { return m_style; }
    void SetStyle(int style);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    QString Text() const { return m_text; }
    void SetText(const QString &text);
    QFont Font() const { return m_font.Font; }
    void SetFont(const QFont &font);
    QColor FontColor() const { return m_font.Color; }
    void SetFontColor(const QColor &color);

    TFlowArrow SourceArrow() const { return m_sourceArrow; }
    void SetSourceArrow(const TFlowArrow &arrow);
    TFlowArrow TargetArrow() const { return m_targetArrow; }
    void SetTargetArrow(const TFlowArrow &arrow);

    bool Selected() const { return m_selected; }
    void SetSelected(bool value);

    // Copies style, colour, text, font, arrows and the points; not the ends'
    // blocks.
    void AssignFrom(const TFlowLink &other);

    // Moves every point not tied to a block.
    void MoveFreePointsBy(int dx, int dy);

    // QGraphicsItem
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // The drawn line through the points in the link's style.
    QPainterPath LinePath() const;
    QRectF LabelRect() const;

private:
    friend class TFlowChart;
    friend class TFlowBlock;
    explicit TFlowLink(TFlowChart *chart);
    void UpdateEnds();
    void Changed();

    TFlowChart *m_chart;
    TFlowBlock *m_source = nullptr;
    TFlowBlock *m_target = nullptr;
    int m_sourcePoint = 0;
    int m_targetPoint = 0;
    QList<QPoint> m_points{QPoint(), QPoint()};
    int m_style = flsStraight;
    QColor m_color = Qt::black;
    QString m_text;
    TFlowFont m_font;
    TFlowArrow m_sourceArrow;
    TFlowArrow m_targetArrow;
    bool m_selected = false;
};

// The chart: a graphics view over its own scene.
class TFlowChart : public QGraphicsView
{
    Q_OBJECT

public:
    // The stored format: magic "KFLC" and its version.
    static constexpr quint16 FormatVersion = 1;

    explicit TFlowChart(QWidget *parent = nullptr);
    ~TFlowChart() override;

    // --- Items ---
    int BlockCount() const { return int(m_blocks.size()); }
    TFlowBlock *Block(int index) const { return m_blocks.value(index); }
    const QList<TFlowBlock *> &Blocks() const { return m_blocks; }
    int LinkCount() const { return int(m_links.size()); }
    TFlowLink *Link(int index) const { return m_links.value(index); }
    const QList<TFlowLink *> &Links() const { return m_links; }

    TFlowBlock *CreateBlock(const QRect &rect, int shape);
    // Either block may be null: that end is then a free point (set it with
    // SetPoint).
    TFlowLink *CreateLink(TFlowBlock *source, int sourcePoint, TFlowBlock *target, int targetPoint);
    // Frees the block and every link tied to it.
    void DeleteBlock(TFlowBlock *block);
    void DeleteLink(TFlowLink *link);
    // Removes everything; colour, font and zoom stay.
    void Clear();

    // Bring to front / send to back of a block (its place in the list).
    void BringToFront(TFlowBlock *block);
    void SendToBack(TFlowBlock *block);

    // --- Selection ---
    int SelectedBlockCount() const;
    TFlowBlock *SelectedBlock(int index) const;
    int SelectedLinkCount() const;
    TFlowLink *SelectedLink(int index) const;
    int SelectedCount() const { return SelectedBlockCount() + SelectedLinkCount(); }
    void ClearSelection();
    void SelectAll();
    // Selects through the allow hook; false when it refused.
    bool SelectItem(QGraphicsItem *item, bool selected);
    // Deletes the selected links and blocks (when CanDelete).
    void DeleteSelection();

    // --- Hit testing (chart coordinates) ---
    TFlowBlock *BlockAt(const QPoint &point) const;
    TFlowLink *LinkAt(const QPoint &point) const;
    int HitTest(const QPoint &point) const;

    // --- Unions ---
    // The main items in block order.
    QList<TFlowBlock *> UnionMainItems() const;
    bool HasUnions() const;
    // The main items whose union holds the block.
    QList<TFlowBlock *> UnionsOf(const TFlowBlock *block) const;

    // --- Look ---
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    QFont ChartFont() const { return m_font; }
    void SetChartFont(const QFont &font) { m_font = font; }
    // The images blocks name by index (not stored in the chart's bytes).
    QList<QPixmap> Images() const { return m_images; }
    void SetImages(const QList<QPixmap> &images);

    // 0 fits the whole chart to the window, otherwise a percentage.
    int Zoom() const { return m_zoom; }
    void SetZoom(int zoom);
    // A point of the viewport in chart coordinates.
    QPoint ChartPoint(const QPoint &viewportPoint) const;
    QPoint ViewportPoint(const QPoint &chartPoint) const;

    // --- Options ---
    bool CanDelete = true;
    bool CanDrag = true;
    bool CanSelect = true;
    bool MultiSelect = true;
    bool HideSelection = false;
    // Asked before an item is selected; refusing keeps it unselected.
    std::function<bool(QGraphicsItem *item)> AllowSelect;

    // --- Storing ---
    QByteArray SaveToBytes() const;
    // Bytes that are not our format, are cut short or come from a newer
    // version give an empty chart and false.
    bool LoadFromBytes(const QByteArray &bytes);
    bool SaveToFile(const QString &fileName) const;
    bool LoadFromFile(const QString &fileName);

    // Signals of one change are kept back while an update is open.
    void BeginUpdate();
    void EndUpdate();

    QGraphicsScene *Scene() const { return m_scene; }

signals:
    // Something stored in the chart changed (not the selection or the zoom).
    void Changed();
    // The set of selected items changed.
    void SelectionChanged();
    // The chart was double-clicked with the left button, on an item or not
    // (chart coordinates).
    void ItemDoubleClicked(const QPoint &point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    friend class TFlowBlock;
    friend class TFlowLink;
    void NotifyChanged();
    void NotifySelection();
    void ApplyZoom();
    void Restack();
    void UpdateSceneRect();
    void LinksOfBlockMoved(TFlowBlock *block);

    QGraphicsScene *m_scene;
    QList<TFlowBlock *> m_blocks;
    QList<TFlowLink *> m_links;
    QColor m_color = Qt::white;
    QFont m_font;
    QList<QPixmap> m_images;
    int m_zoom = 100;
    int m_updateDepth = 0;
    bool m_changedPending = false;
    bool m_selectionPending = false;

    // Dragging and resizing by the default mouse handling.
    enum TDragMode
    {
        dmNone,
        dmMove,
        dmResize,
        dmLinkPoint
    };
    TDragMode m_drag = dmNone;
    QPoint m_dragStart;
    QPoint m_dragLast;
    TFlowBlock *m_resizeBlock = nullptr;
    int m_resizeHandle = -1;
    TFlowLink *m_dragLink = nullptr;
    int m_dragPoint = -1;
    bool m_dragMoved = false;
};
