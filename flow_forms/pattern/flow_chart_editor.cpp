/*
 * Runs the modal flow-chart editor with its block, link and union dialogs, plus helpers for the
 * ";"-separated custom data. EditFlowChart loads a copy of the caller's chart into TFChartEditor2
 * and writes it back on OK. An event filter sees the chart's mouse and key events first: it makes
 * blocks and links, zooms and draws rubber bands, and lets the rest through to the chart's own
 * handling. The toolbar holds the settings for new items and mirrors the selection. A command
 * switches undo recording off, changes the chart, switches it on again and takes one snapshot
 * through RecordState.
 */
#include "pattern/flow_chart_editor.h"

#include "pattern/flow_chart_editor_form.h"
#include "pattern/flow_pd_pattern.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// Custom data

namespace {

// The position just after the n-th ";" (0 for field 0); -1 when the text has
// fewer.
qsizetype FieldStart(const QString &text, int field)
{
    // Each pass steps over one separator. In "a;b;c" field 2 finds ";" at 1, then at 3, and so
    // starts at 4. Field 0 needs no search and starts at 0 even in an empty text.
    qsizetype start = 0;
    for (int i = 0; i < field; ++i) {
        const qsizetype pos = text.indexOf(QLatin1Char(';'), start);
        if (pos < 0)
            return -1;
        start = pos + 1;
    }
    return start;
}

} // namespace

// Returns the text between two separators: in "0;42;x" field 1 starts at 2, the next ";" is at 4,
// and the two characters "42" come back. The last field runs to the end of the text. A missing
// field, a negative number and an empty field all give an empty string, so a caller can't tell
// them apart.
QString GetDataField(const QString &text, int field)
{
    if (field < 0)
        return QString();
    const qsizetype start = FieldStart(text, field);
    if (start < 0)
        return QString();
    const qsizetype end = text.indexOf(QLatin1Char(';'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

// Returns a copy of the text with one field replaced; a negative field number gives the text back
// as it was. For "a;b", field 3 and value "x", one separator is present and two are added, giving
// "a;b;;", and the value goes in at position 5: "a;b;;x". The value is inserted as it stands, so
// it must hold no ";" of its own, or the fields after it would shift.
QString SetDataField(const QString &text, int field, const QString &value)
{
    if (field < 0)
        return text;
    QString result = text.isEmpty() ? QStringLiteral(";;;;;;;;;;;") : text;
    // A text with fewer fields gets the missing separators, so that the
    // value lands in its own field and no other field moves.
    const int have = int(result.count(QLatin1Char(';')));
    if (have < field)
        result += QString(field - have, QLatin1Char(';'));
    // After the padding the field surely exists, so FieldStart can't return -1 here and the
    // replace below has a valid position.
    const qsizetype start = FieldStart(result, field);
    const qsizetype end = result.indexOf(QLatin1Char(';'), start);
    result.replace(start, (end < 0 ? result.size() : end) - start, value);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Hooks

TFlowChartEditorHooks &FlowChartEditorHooks()
{
    // One set of hooks for the whole program, made at the first call. The helpers below test a
    // hook before using it and fall back to the ordinary Qt dialog when it is not set, so a hook
    // set here acts on each editor and dialog opened afterwards.
    static TFlowChartEditorHooks hooks;
    return hooks;
}

namespace {

// Display time of a tool tip in milliseconds. It is shared by the whole program, which is why the
// editor remembers the value it found and puts it back when the mouse leaves the chart, when the
// dialog is done and when it is destroyed.
int g_hintHidePause = 2500;

// Every dialog of this code that returns a choice through Accepted is run here, so a hook can
// answer in place of the modal loop. Callers compare the result with QDialog::Accepted.
int ExecDialog(QDialog *dialog)
{
    if (FlowChartEditorHooks().ExecDialog)
        return FlowChartEditorHooks().ExecDialog(dialog);
    return dialog->exec();
}

// The colour goes in as the starting choice and comes out as the chosen one. Qt reports a
// cancelled colour dialog as an invalid colour; then the argument keeps its value and false is
// returned, so callers can pass a working copy and drop it.
bool PickColor(QColor &color, QWidget *parent)
{
    if (FlowChartEditorHooks().PickColor)
        return FlowChartEditorHooks().PickColor(color);
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

// Works like PickColor for a font. The Qt dialog has no say over the text colour, so without a
// hook the colour comes back unchanged and goes on with the new font.
bool PickFont(QFont &font, QColor &color, QWidget *parent)
{
    if (FlowChartEditorHooks().PickFont)
        return FlowChartEditorHooks().PickFont(font, color);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

void ShowMessage(const QString &text, QWidget *parent)
{
    if (FlowChartEditorHooks().ShowMessage)
        FlowChartEditorHooks().ShowMessage(text);
    else
        QMessageBox::warning(parent, QString(), text);
}

} // namespace

int FlowHintHidePause()
{
    return g_hintHidePause;
}

void SetFlowHintHidePause(int msecs)
{
    g_hintHidePause = msecs;
}

// ---------------------------------------------------------------------------------------------
// TUndoManager

void TUndoManager::SetLimit(int limit)
{
    // At least one snapshot is kept, the present state; with a limit of 1 there is nothing before
    // it to go back to. Lowering the limit drops no snapshots here, the next SaveState that adds
    // one does that.
    m_limit = std::clamp(limit, 1, MaxLimit);
}

// Snapshots lie end to end in m_stream and m_sizes holds their lengths, oldest first: sizes 100
// and 120 mean a stream of 220 bytes whose last 120 are the newest chart. The two must change
// together. The newest snapshot stands for the chart as it is now, so undo is possible from two
// snapshots on. Returns whether it is.
bool TUndoManager::SaveState()
{
    if (!m_chart)
        return m_canUndo;
    const QByteArray state = m_chart->SaveToBytes();
    if (!m_sizes.isEmpty()) {
        // The size is compared first, so the tail of the stream is looked at only when a match is
        // possible. Thanks to this test callers may ask for a snapshot after a command that
        // changed nothing, or twice after one that did.
        const int last = m_sizes.last();
        if (last == state.size() && QByteArrayView(m_stream).last(last) == QByteArrayView(state))
            return m_canUndo;
    }
    // Oldest snapshots leave from the front until there is room for one more. With a limit of 30
    // and 30 held, one goes and the new one makes 30 again, which allows 29 steps back.
    while (m_sizes.size() >= m_limit) {
        m_stream.remove(0, m_sizes.first());
        m_sizes.removeFirst();
    }
    m_stream.append(state);
    m_sizes << int(state.size());
    m_canUndo = m_sizes.size() > 1;
    return m_canUndo;
}

// The newest snapshot is the present state, so it is dropped and the one before it is loaded but
// stays on the stack as the new present state. From A, B, C the chart goes back to B and A, B
// remain. The dropped state is gone, there is no redo. The caller must keep recording off
// meanwhile, as UndoLast does.
void TUndoManager::Undo()
{
    if (!m_canUndo || !m_chart || m_sizes.size() < 2)
        return;
    const int last = m_sizes.takeLast();
    m_stream.chop(last);
    const int previous = m_sizes.last();
    m_chart->LoadFromBytes(m_stream.right(previous));
    m_canUndo = m_sizes.size() > 1;
}

// ---------------------------------------------------------------------------------------------
// TFlowColorPanel

TFlowColorPanel::TFlowColorPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    // Qt fills the widget with its palette's Window colour only when this is on; SetColor works
    // through that palette entry, so without it the chosen colour would not show.
    setAutoFillBackground(true);
    setMinimumSize(16, 16);
    SetColor(Qt::black);
}

void TFlowColorPanel::SetColor(const QColor &color)
{
    m_color = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    update();
}

// Counts as a click only when the button comes up inside the panel, so a press can be taken back
// by moving off it. The button is passed on because the palette gives left and right different
// meanings.
void TFlowColorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->position().toPoint()))
        Guarded([&] { emit Clicked(event->button()); });
}

// Qt delivers the first press and release before the double click, so Clicked has already been
// sent once when this signal goes out. Receivers of both must cope with that order.
void TFlowColorPanel::mouseDoubleClickEvent(QMouseEvent *)
{
    Guarded([&] { emit DoubleClicked(); });
}

// ---------------------------------------------------------------------------------------------
// The drag outline: drawn inverting what lies under it.

namespace {

// The item's position stays at the origin, so Path is given straight in scene coordinates. It is
// added to the chart's scene but is not among the chart's blocks or links, so it is neither saved
// nor found by the loops over them.
class TOutlineItem : public QGraphicsItem
{
public:
    QPainterPath Path;
    bool Dotted = false;

    QRectF boundingRect() const override { return Path.boundingRect().adjusted(-2, -2, 2, 2); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->save();
        // White XORed with what lies beneath flips each colour bit: the line shows white on black
        // and black on white, so it needs no colour of its own to suit the chart.
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // A pen width of 0 and the cosmetic flag keep the line one device pixel wide whatever the
        // zoom.
        QPen pen(Qt::white, 0, Dotted ? Qt::DotLine : Qt::SolidLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(Path);
        painter->restore();
    }
    void SetPath(const QPainterPath &path)
    {
        // Has to come before Path changes, because boundingRect is computed from Path and the
        // scene must note the old rectangle first. The other way round the old outline could stay
        // on the screen.
        prepareGeometryChange();
        Path = path;
        update();
    }
};

// The position of a name is the number of its TFlowShape. Both the toolbar menu and the combo box
// of the block dialog pass that position on to SetShape, so the order may not change apart from
// the enum.
const QStringList &ShapeNames()
{
    static const QStringList names{QStringLiteral("None"),           QStringLiteral("Rectangle"),
                                   QStringLiteral("Ellipse"),        QStringLiteral("Round Rect"),
                                   QStringLiteral("Diamond"),        QStringLiteral("North Triangle"),
                                   QStringLiteral("South Triangle"), QStringLiteral("East Triangle"),
                                   QStringLiteral("West Triangle"),  QStringLiteral("Hexagon")};
    return names;
}

// Nine cells read row by row: index = vertical * 3 + horizontal. "Right" is 1 * 3 + 2 = 5, and
// going back 5 % 3 = 2 is the right column and 5 / 3 = 1 the middle row. The same index serves
// text and image layouts.
const QStringList &LayoutNames()
{
    static const QStringList names{
        QStringLiteral("Top-Left"),    QStringLiteral("Top"),    QStringLiteral("Top-Right"),
        QStringLiteral("Left"),        QStringLiteral("Center"), QStringLiteral("Right"),
        QStringLiteral("Bottom-Left"), QStringLiteral("Bottom"), QStringLiteral("Bottom-Right")};
    return names;
}

// The position of a name is its TFlowArrowType; the link dialog stores the combo box index as the
// arrow's type.
const QStringList &ArrowNames()
{
    static const QStringList names{QStringLiteral("None"), QStringLiteral("Arrow"), QStringLiteral("Ellipse Arrow"),
                                   QStringLiteral("Rect Arrow")};
    return names;
}

// The position of a name is its TFlowLinkStyle. The toolbar menu numbers its entries from 1, so
// there the tag is this position plus one, while the link dialog uses the position itself.
const QStringList &StyleNames()
{
    static const QStringList names{QStringLiteral("Straight"), QStringLiteral("Curved"),
                                   QStringLiteral("Rect Horizontal"), QStringLiteral("Rect Vertical")};
    return names;
}

// Positions of the image list's glyphs.
constexpr int ImageShapeNone = 75;
// The runs that BuildImages draws: nine shapes at 0 to 8, ten line widths at 9 to 18, four link
// styles at 19 to 22, nine text layouts at 57 to 65, nine image layouts at 66 to 74 and the empty
// shape at 75. The pictures from 23 to 56 stay transparent.
constexpr int ImageShapeFirst = 0;
constexpr int ImageLineFirst = 9;
constexpr int ImageStyleFirst = 19;
constexpr int ImageTextFirst = 57;
constexpr int ImageImageFirst = 66;
constexpr int ImageCount = 76;

// Limits in percent for stepwise zooming. The floor above 0 matters beyond looks: a zoom of 0
// means "fit to window" to the chart, and stepping down must not arrive there.
constexpr int ZoomMin = 20;
constexpr int ZoomMax = 490;
constexpr int ZoomStep = 10;
constexpr int UnionHintPause = 5000;

// Sixteen colours for two rows of eight. Each bright colour of the second row sits under its dark
// counterpart: red has index 10 and so lands in row 1, column 2, below dark red at index 2.
QList<QColor> PaletteColors()
{
    return {Qt::black,    Qt::darkGray,    Qt::darkRed, Qt::darkYellow, Qt::darkGreen, Qt::darkCyan,
            Qt::darkBlue, Qt::darkMagenta, Qt::white,   Qt::lightGray,  Qt::red,       Qt::yellow,
            Qt::green,    Qt::cyan,        Qt::blue,    Qt::magenta};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TFChartEditor2

TFChartEditor2::TFChartEditor2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("ExpressFlowChart Editor"));
    resize(800, 600);
    BuildImages();

    auto *layout = new QVBoxLayout(this);
    auto *toolbarHost = new QWidget(this);
    layout->addWidget(toolbarHost);
    Chart = new TFlowChart(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    layout->addWidget(Chart, 1);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    BuildToolbar(toolbarHost);
    BuildMenus();

    // Blocks and links can be made only by a chart, so the copy buffer is a second chart that is
    // not shown. m_buffer lists its items in the order they were copied.
    m_bufferChart = new TFlowChart(this);
    m_bufferChart->hide();
    m_undo.SetChart(Chart);
    m_undo.SetLimit(30);
    m_savedHintPause = FlowHintHidePause();
    m_objectFont.Font = Chart->ChartFont();
    m_connectFont.Font = Chart->ChartFont();

    // The chart asks this before selecting an item, so that a tool that is pressed down does not
    // also select what is clicked.
    Chart->AllowSelect = [this](QGraphicsItem *item) { return AllowSelect(item); };
    // Mouse events arrive at the view's viewport, key events at the view itself, so the filter
    // sits on both. Mouse tracking makes moves arrive without a pressed button too, and the union
    // hints depend on that.
    Chart->viewport()->installEventFilter(this);
    Chart->installEventFilter(this);
    Chart->viewport()->setMouseTracking(true);
    connect(Chart, &TFlowChart::Changed, this, [this] { Guarded([&] { ChartChanged(); }); });
    connect(Chart, &TFlowChart::SelectionChanged, this, [this] { Guarded([&] { SelectionChanged(); }); });
    UpdateCommands();
    UpdateZoomCommands();
}

// The chart is a child widget and lives on until the base class deletes its children, after this
// body and after the editor's own members are gone. Its hook captures this editor and is therefore
// cleared first.
TFChartEditor2::~TFChartEditor2()
{
    Chart->AllowSelect = nullptr;
    if (m_outline) {
        // Taking an item out of a scene hands its ownership to the caller, hence the delete after
        // it.
        Chart->Scene()->removeItem(m_outline);
        delete m_outline;
        m_outline = nullptr;
    }
    ClearBuffer();
    SetFlowHintHidePause(m_savedHintPause);
}

// All places are filled with transparent 16 x 16 pictures first, so each index up to ImageCount is
// valid and the drawing below can replace them in any order.
void TFChartEditor2::BuildImages()
{
    m_images.clear();
    for (int i = 0; i < ImageCount; ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        m_images << pixmap;
    }
    auto draw = [this](int index, const std::function<void(QPainter &)> &paint) {
        QPainter painter(&m_images[index]);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::black);
        paint(painter);
    };
    const QRectF box(2, 2, 12, 12);
    // Shape 0 has no outline and gets the dotted frame further down, so the run starts with shape
    // 1 at picture 0 and ends with the hexagon, shape 9, at picture 8.
    for (int shape = 1; shape < FlowShapeCount; ++shape)
        draw(ImageShapeFirst + shape - 1, [&](QPainter &p) { p.drawPath(TFlowBlock::ShapePath(shape, box)); });
    draw(ImageShapeNone, [&](QPainter &p) {
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawRect(box);
    });
    for (int width = 1; width <= 10; ++width) {
        draw(ImageLineFirst + width - 1, [&](QPainter &p) {
            // The drawn width stops at 8 to leave some of the 16-pixel picture free, so the
            // pictures for 8, 9 and 10 pixels look alike and the menu text tells them apart.
            p.setPen(QPen(Qt::black, std::min(width, 8)));
            p.drawLine(QPointF(1, 8), QPointF(15, 8));
        });
    }
    for (int style = 0; style < 4; ++style) {
        draw(ImageStyleFirst + style, [&](QPainter &p) {
            QPainterPath path(QPointF(2, 14));
            if (style == flsCurved)
                path.cubicTo(QPointF(2, 2), QPointF(14, 14), QPointF(14, 2));
            else if (style == flsRectHorizontal)
                path.lineTo(8, 14), path.lineTo(8, 2), path.lineTo(14, 2);
            else if (style == flsRectVertical)
                path.lineTo(2, 8), path.lineTo(14, 8), path.lineTo(14, 2);
            else
                path.lineTo(14, 2);
            p.drawPath(path);
        });
    }
    for (int layout = 0; layout < 9; ++layout) {
        for (int base : {ImageTextFirst, ImageImageFirst}) {
            draw(base + layout, [&](QPainter &p) {
                p.drawRect(QRectF(1.5, 1.5, 13, 13));
                // The layout index is split into column and row as everywhere else: layout 5 gives
                // column 2 and row 1, so the 4 x 4 cell starts at x = 10 and y = 6 inside the
                // frame.
                const QRectF cell(2 + (layout % 3) * 4, 2 + (layout / 3) * 4, 4, 4);
                p.fillRect(cell, base == ImageTextFirst ? Qt::black : Qt::darkBlue);
            });
        }
    }
}

// Builds the drop-down of one setting button. The tag of an entry is firstTag plus its position
// and is kept both in the action's data, where SetTag looks for the icon, and in the handler.
// Starting at 0 makes the tag a shape or layout number, starting at 1 makes it a line width or a
// style plus one. A missing picture leaves the entry without an icon.
QMenu *TFChartEditor2::SettingMenu(QToolButton *button, const QStringList &names, const QList<int> &images,
                                   int firstTag)
{
    auto *menu = new QMenu(this);
    for (int i = 0; i < names.size(); ++i) {
        QAction *action = menu->addAction(names.at(i));
        const int image = images.value(i, -1);
        if (image >= 0 && image < m_images.size())
            action->setIcon(QIcon(m_images.at(image)));
        action->setData(firstTag + i);
        connect(action, &QAction::triggered, this,
                [this, button, tag = firstTag + i] { Guarded([&] { SettingChosen(button, tag); }); });
    }
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

// Makes the buttons, the colour panels and the setting menus and wires them up. The state of these
// controls is also the editor's store of settings: ApplyBlockSettings and ApplyLinkSettings read
// tags and panel colours from here, for new items and for the selection alike.
void TFChartEditor2::BuildToolbar(QWidget *host)
{
    auto *row = new QHBoxLayout(host);
    row->setContentsMargins(0, 0, 0, 0);
    auto tool = [&](const QString &name, const QString &text, bool checkable) {
        auto *button = new QToolButton(host);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(text);
        button->setCheckable(checkable);
        row->addWidget(button);
        return button;
    };
    btnCreateObject = tool(QStringLiteral("btnCreateObject"), QStringLiteral("Object"), true);
    btnCreateConnectDirect = tool(QStringLiteral("btnCreateConnectDirect"), QStringLiteral("Connect"), true);
    btnCreateConnectReturn = tool(QStringLiteral("btnCreateConnectReturn"), QStringLiteral("Return"), true);
    btnZoom = tool(QStringLiteral("btnZoom"), QStringLiteral("Zoom"), true);
    btnFit = tool(QStringLiteral("btnFit"), QStringLiteral("Fit"), true);
    sbShape = tool(QStringLiteral("sbShape"), QStringLiteral("Shape"), false);
    sbLine = tool(QStringLiteral("sbLine"), QStringLiteral("Line"), false);
    sbTextPosition = tool(QStringLiteral("sbTextPosition"), QStringLiteral("Text Layout"), false);
    sbImagePosition = tool(QStringLiteral("sbImagePosition"), QStringLiteral("Image Layout"), false);
    sbStyle = tool(QStringLiteral("sbStyle"), QStringLiteral("Style"), false);
    sbObjectFont = tool(QStringLiteral("sbObjectFont"), QStringLiteral("Object Font"), false);
    sbConnectFont = tool(QStringLiteral("sbConnectFont"), QStringLiteral("Connection Font"), false);
    pColor = new TFlowColorPanel(host);
    pColor->setObjectName(QStringLiteral("pColor"));
    pColor->SetColor(Qt::black);
    row->addWidget(pColor);
    pBkColor = new TFlowColorPanel(host);
    pBkColor->setObjectName(QStringLiteral("pBkColor"));
    pBkColor->SetColor(Qt::white);
    row->addWidget(pBkColor);
    auto *paletteBox = new QWidget(host);
    auto *grid = new QGridLayout(paletteBox);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(1);
    const QList<QColor> colors = PaletteColors();
    for (int i = 0; i < colors.size(); ++i) {
        auto *panel = new TFlowColorPanel(paletteBox);
        panel->SetColor(colors.at(i));
        panel->setFixedSize(12, 12);
        grid->addWidget(panel, i / 8, i % 8);
        connect(panel, &TFlowColorPanel::Clicked, this,
                [this, panel](Qt::MouseButton button) { PaletteClicked(panel, button); });
        Palette << panel;
    }
    row->addWidget(paletteBox);
    row->addStretch(1);

    // ShapeNames starts with "None", whose picture lies at the end of the list, so the list of
    // pictures has to be put together to match: 75, then 0 to 8.
    QList<int> shapeImages{ImageShapeNone};
    for (int i = 0; i < 9; ++i)
        shapeImages << ImageShapeFirst + i;
    pmShape = SettingMenu(sbShape, ShapeNames(), shapeImages, 0);
    QStringList lineNames;
    QList<int> lineImages;
    for (int width = 1; width <= 10; ++width) {
        lineNames << (width == 1 ? QStringLiteral("1 pixel") : QStringLiteral("%1 pixels").arg(width));
        lineImages << ImageLineFirst + width - 1;
    }
    pmLine = SettingMenu(sbLine, lineNames, lineImages, 1);
    pmStyle = SettingMenu(sbStyle, StyleNames(), {19, 20, 21, 22}, 1);
    QList<int> textImages, imageImages;
    for (int i = 0; i < 9; ++i) {
        textImages << ImageTextFirst + i;
        imageImages << ImageImageFirst + i;
    }
    pmTextPosition = SettingMenu(sbTextPosition, LayoutNames(), textImages, 0);
    pmImagePosition = SettingMenu(sbImagePosition, LayoutNames(), imageImages, 0);
    // Starting values: a rectangle with a one-pixel line, text in the centre (1 * 3 + 1 = 4),
    // image at the top left (0) and a straight link (tag 1, style 0). They follow the menus
    // because SetTag takes the button's picture from its menu.
    SetTag(sbShape, fcsRectangle);
    SetTag(sbLine, 1);
    SetTag(sbTextPosition, 4);
    SetTag(sbImagePosition, 0);
    SetTag(sbStyle, 1);

    // The object, connect, return and zoom buttons keep each other up by hand: one going down
    // lifts the other three, while all four may be up at once. Lifting a button runs its own
    // handler with down = false, which for this one does nothing.
    connect(btnCreateObject, &QToolButton::toggled, this, [this](bool down) {
        Guarded([&] {
            if (down) {
                btnCreateConnectDirect->setChecked(false);
                btnCreateConnectReturn->setChecked(false);
                btnZoom->setChecked(false);
            }
        });
    });
    connect(btnCreateConnectDirect, &QToolButton::toggled, this,
            [this](bool down) { Guarded([&] { LinkButtonToggled(btnCreateConnectDirect, down); }); });
    connect(btnCreateConnectReturn, &QToolButton::toggled, this,
            [this](bool down) { Guarded([&] { LinkButtonToggled(btnCreateConnectReturn, down); }); });
    // The cursor belongs to the zoom button's state, so whichever way the button is lifted, by the
    // user, by another tool or by SetFit, this handler puts the normal cursor back.
    connect(btnZoom, &QToolButton::toggled, this, [this](bool down) {
        Guarded([&] {
            if (down) {
                btnCreateObject->setChecked(false);
                btnCreateConnectDirect->setChecked(false);
                btnCreateConnectReturn->setChecked(false);
                Chart->ClearSelection();
                Chart->viewport()->setCursor(Qt::CrossCursor);
            } else {
                Chart->viewport()->unsetCursor();
            }
        });
    });
    // Bound to clicked and not to toggled: SetFit sets the button's check itself, and only a
    // user's click may start it, otherwise the call would come back into itself.
    connect(btnFit, &QToolButton::clicked, this, [this](bool down) { Guarded([&] { SetFit(down); }); });
    connect(sbObjectFont, &QToolButton::clicked, this, [this] { Guarded([&] { FontButtonClicked(false); }); });
    connect(sbConnectFont, &QToolButton::clicked, this, [this] { Guarded([&] { FontButtonClicked(true); }); });
    connect(pColor, &TFlowColorPanel::Clicked, this, [this] { Guarded([&] { ColorPanelClicked(pColor); }); });
    connect(pBkColor, &TFlowColorPanel::Clicked, this, [this] { Guarded([&] { ColorPanelClicked(pBkColor); }); });
    connect(pColor, &TFlowColorPanel::DoubleClicked, this,
            [this] { Guarded([&] { ColorPanelDoubleClicked(pColor); }); });
    connect(pBkColor, &TFlowColorPanel::DoubleClicked, this,
            [this] { Guarded([&] { ColorPanelDoubleClicked(pBkColor); }); });
}

// Creates the actions once and shares them between the menu bar and the context menu, so
// UpdateCommands enables or disables a command in both places with a single call.
void TFChartEditor2::BuildMenus()
{
    auto action = [this](const QString &text, std::function<void()> run, const QKeySequence &key = {}) {
        auto *a = new QAction(text, this);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WindowShortcut);
        }
        connect(a, &QAction::triggered, this, [run] { Guarded([&] { run(); }); });
        // Adding the action to the dialog ties its shortcut to this window, independent of the
        // menus that show it as well.
        addAction(a);
        return a;
    };
    auto slot = [this](void (TFChartEditor2::*method)()) { return [this, method] { (this->*method)(); }; };
    miOpen = action(QStringLiteral("&Open"), slot(&TFChartEditor2::OpenFile));
    miSaveAs = action(QStringLiteral("Save &As ..."), slot(&TFChartEditor2::SaveFileAs));
    miUndo = action(QStringLiteral("&Undo"), slot(&TFChartEditor2::UndoLast), QKeySequence(Qt::CTRL | Qt::Key_Z));
    miCut = action(QStringLiteral("Cu&t"), slot(&TFChartEditor2::CutSelection));
    miCopy = action(QStringLiteral("&Copy"), slot(&TFChartEditor2::CopySelection));
    miPaste = action(QStringLiteral("&Paste"), slot(&TFChartEditor2::PasteBuffer));
    miDelete = action(QStringLiteral("&Delete"), slot(&TFChartEditor2::DeleteSelection));
    miSelectAll = action(QStringLiteral("Select &All"), [this] { Chart->SelectAll(); });
    miClearSelection = action(QStringLiteral("C&lear Selection"), [this] { Chart->ClearSelection(); });
    miRemovePoint = action(QStringLiteral("&Remove Point"), slot(&TFChartEditor2::RemovePoint));
    miBringToFront = action(QStringLiteral("&Bring To Front"), slot(&TFChartEditor2::BringSelectionToFront));
    miSendToBack = action(QStringLiteral("&Send To Back"), slot(&TFChartEditor2::SendSelectionToBack));
    miNewUnion = action(QStringLiteral("&New Union"), slot(&TFChartEditor2::NewUnion));
    miAddToUnion = action(QStringLiteral("&Add To Union"), slot(&TFChartEditor2::AddToUnion));
    miRemoveFromUnion = action(QStringLiteral("&Remove From Union"), slot(&TFChartEditor2::RemoveFromUnion));
    miClearUnion = action(QStringLiteral("&Clear Union"), slot(&TFChartEditor2::ClearUnion));
    miClearAllUnions = action(QStringLiteral("Clear &All Unions"), slot(&TFChartEditor2::ClearAllUnions));
    miProperties = action(QStringLiteral("&Properties"), slot(&TFChartEditor2::EditItem));
    miZoomIn = action(QStringLiteral("Zoom &In"), slot(&TFChartEditor2::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_I));
    miZoomOut = action(QStringLiteral("Zoom &Out"), slot(&TFChartEditor2::ZoomOut), QKeySequence(Qt::CTRL | Qt::Key_U));
    // The handler reads miFit when the action is triggered, long after the assignment. For a
    // checkable action Qt flips the check before it sends triggered, so isChecked already gives
    // the wanted new state.
    miFit = action(
        QStringLiteral("&Fit"), [this] { SetFit(miFit->isChecked()); }, QKeySequence(Qt::CTRL | Qt::Key_F));
    miFit->setCheckable(true);
    miActualSize =
        action(QStringLiteral("&Actual Size"), slot(&TFChartEditor2::ActualSize), QKeySequence(Qt::CTRL | Qt::Key_Q));
    miContents = action(
        QStringLiteral("&Contents"),
        [] {
            // Looked for in the working folder, then beside the program; a
            // missing file does nothing.
            for (const QString &folder : {QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
                const QString path = QDir(folder).filePath(TFChartEditor2::HelpFileName());
                if (QFileInfo::exists(path)) {
                    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
                    return;
                }
            }
        },
        QKeySequence(Qt::Key_F1));

    auto *bar = new QMenuBar(this);
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addActions({miOpen, miSaveAs});
    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({miUndo, miCut, miCopy, miPaste, miDelete, miSelectAll, miClearSelection, miRemovePoint,
                      miBringToFront, miSendToBack, miProperties});
    QMenu *unions = bar->addMenu(QStringLiteral("&Union"));
    unions->addActions({miNewUnion, miAddToUnion, miRemoveFromUnion, miClearUnion, miClearAllUnions});
    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->addActions({miZoomIn, miZoomOut, miFit, miActualSize});
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->addAction(miContents);
    static_cast<QVBoxLayout *>(layout())->setMenuBar(bar);

    pmChart = new QMenu(this);
    pmChart->addActions({miCut, miCopy, miPaste, miDelete});
    pmChart->addSeparator();
    pmChart->addActions({miRemovePoint, miBringToFront, miSendToBack});
    pmChart->addSeparator();
    pmChart->addActions({miNewUnion, miAddToUnion, miRemoveFromUnion, miClearUnion, miClearAllUnions});
    pmChart->addSeparator();
    pmChart->addAction(miProperties);
}

// The current value of a setting button lives in a dynamic property; a button that was never given
// one reads as 0.
int TFChartEditor2::Tag(const QToolButton *button)
{
    return button->property("tag").toInt();
}

// Stores the value and copies the picture of the matching menu entry to the button's face. A value
// without an entry, such as a line width of 12 taken from a block, is stored all the same and
// leaves the picture as it was.
void TFChartEditor2::SetTag(QToolButton *button, int tag)
{
    button->setProperty("tag", tag);
    if (!button->menu())
        return;
    for (QAction *action : button->menu()->actions()) {
        if (action->data().toInt() == tag) {
            // The glyph on the button face.
            QPixmap face(16, 16);
            // The glyphs are drawn on a transparent ground, so the face is first filled with the
            // button's own colour.
            face.fill(button->palette().color(QPalette::Button));
            QPainter painter(&face);
            painter.drawPixmap(0, 0, action->icon().pixmap(16, 16));
            painter.end();
            button->setIcon(action->icon().isNull() ? QIcon() : QIcon(face));
        }
    }
}

// The chosen value stays on the button for items made later and is applied to the selection right
// away. The pairs given to ApplyToSelected are codes for blocks and links, where -1 leaves that
// kind alone.
void TFChartEditor2::SettingChosen(QToolButton *button, int tag)
{
    SetTag(button, tag);
    if (button == sbShape)
        ApplyToSelected(1, -1);
    else if (button == sbLine)
        ApplyToSelected(2, -1);
    else if (button == sbTextPosition)
        ApplyToSelected(5, -1);
    else if (button == sbImagePosition)
        ApplyToSelected(6, -1);
    else if (button == sbStyle)
        ApplyToSelected(-1, 1);
}

// Copies toolbar settings to a block. Code 0 takes all of them, which is how a new block gets its
// look; 1 is the shape, 2 the line width, 3 the line colour, 4 the background, 5 the text layout,
// 6 the image layout and 7 the font. Other codes change nothing.
void TFChartEditor2::ApplyBlockSettings(TFlowBlock *block, int code)
{
    const bool all = code == 0;
    if (all || code == 1)
        block->SetShape(Tag(sbShape));
    if (all || code == 2)
        block->SetLineWidth(Tag(sbLine));
    if (all || code == 3)
        block->SetShapeColor(pColor->Color());
    if (all || code == 4)
        block->SetBkColor(pBkColor->Color());
    if (all || code == 5) {
        block->SetHorzTextPos(Tag(sbTextPosition) % 3);
        block->SetVertTextPos(Tag(sbTextPosition) / 3);
    }
    if (all || code == 6) {
        block->SetHorzImagePos(Tag(sbImagePosition) % 3);
        block->SetVertImagePos(Tag(sbImagePosition) / 3);
    }
    if (all || code == 7) {
        block->SetFont(m_objectFont.Font);
        block->SetFontColor(m_objectFont.Color);
    }
}

// The counterpart for links: 0 takes everything, 1 the style, 2 the colour, 9 the font and 10 the
// fill of both arrows. The style tag counts from 1 and the stored style from 0, so tag 3 becomes
// flsRectHorizontal, 2.
void TFChartEditor2::ApplyLinkSettings(TFlowLink *link, int code)
{
    const bool all = code == 0;
    if (all || code == 1)
        link->SetStyle(Tag(sbStyle) - 1);
    if (all || code == 2)
        link->SetColor(pColor->Color());
    if (all || code == 9) {
        link->SetFont(m_connectFont.Font);
        link->SetFontColor(m_connectFont.Color);
    }
    if (all || code == 10) {
        // Arrows are handed out by value. Changing the copy and setting it back keeps the arrow's
        // type and size and replaces only its colour.
        TFlowArrow source = link->SourceArrow();
        source.Color = pBkColor->Color();
        link->SetSourceArrow(source);
        TFlowArrow target = link->TargetArrow();
        target.Color = pBkColor->Color();
        link->SetTargetArrow(target);
    }
}

// Shows the pattern for one undo step. The setters make the chart report changes, and each report
// leads to RecordState. With m_recordUndo off no half-done state is stored. EndUpdate, which sends
// the signals held back, comes before the flag is set again, and the closing RecordState takes one
// snapshot of the finished result, or none if the bytes are the same.
void TFChartEditor2::ApplyToSelected(int blockCode, int linkCode)
{
    m_recordUndo = false;
    Chart->BeginUpdate();
    if (blockCode >= 0) {
        for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
            ApplyBlockSettings(Chart->SelectedBlock(i), blockCode);
    }
    if (linkCode >= 0) {
        for (int i = 0; i < Chart->SelectedLinkCount(); ++i)
            ApplyLinkSettings(Chart->SelectedLink(i), linkCode);
    }
    Chart->EndUpdate();
    m_recordUndo = true;
    RecordState();
}

// The left button sets the line colour of blocks and links, the right one the background of blocks
// and the arrow fill of links. The panels keep the colour for new items in both cases.
void TFChartEditor2::PaletteClicked(TFlowColorPanel *panel, Qt::MouseButton button)
{
    Guarded([&] {
        if (button == Qt::LeftButton) {
            pColor->SetColor(panel->Color());
            ApplyToSelected(3, 2);
        } else if (button == Qt::RightButton) {
            pBkColor->SetColor(panel->Color());
            // With nothing selected the background panel stands for the chart itself, as
            // RefreshToolbar shows it, so the colour goes to the chart. The snapshot is left to
            // ApplyToSelected below, which runs its RecordState even when there is no item to
            // change.
            if (Chart->SelectedCount() == 0) {
                m_recordUndo = false;
                Chart->SetColor(panel->Color());
                m_recordUndo = true;
            }
            ApplyToSelected(4, 10);
        }
    });
}

// A single click on a panel chooses nothing new; it gives the panel's present colour to the
// selection, using the same codes as the palette.
void TFChartEditor2::ColorPanelClicked(TFlowColorPanel *panel)
{
    if (panel == pColor)
        ApplyToSelected(3, 2);
    else
        ApplyToSelected(4, 10);
}

// Lets the user pick a colour for the panel and then goes the way of a single click. Cancelling
// leaves the panel, the chart and the selection as they were.
void TFChartEditor2::ColorPanelDoubleClicked(TFlowColorPanel *panel)
{
    QColor color = panel->Color();
    if (!PickColor(color, this))
        return;
    panel->SetColor(color);
    if (panel == pBkColor && Chart->SelectedCount() == 0) {
        m_recordUndo = false;
        Chart->SetColor(color);
        m_recordUndo = true;
    }
    ColorPanelClicked(panel);
}

// The dialog opens with the font of the first selected item of that kind, or with the one kept for
// new items. The accepted font becomes the kept one as well as the font of all selected blocks or
// links.
void TFChartEditor2::FontButtonClicked(bool links)
{
    TFlowFont font = links ? m_connectFont : m_objectFont;
    if (!links && Chart->SelectedBlockCount() > 0)
        font = {Chart->SelectedBlock(0)->Font(), Chart->SelectedBlock(0)->FontColor()};
    if (links && Chart->SelectedLinkCount() > 0)
        font = {Chart->SelectedLink(0)->Font(), Chart->SelectedLink(0)->FontColor()};
    if (!PickFont(font.Font, font.Color, this))
        return;
    if (links) {
        m_connectFont = font;
        ApplyToSelected(-1, 9);
    } else {
        m_objectFont = font;
        ApplyToSelected(7, -1);
    }
}

// Lifting the other buttons sends toggled again and comes back here with down = false, and the
// first test ends that round.
void TFChartEditor2::LinkButtonToggled(QToolButton *button, bool down)
{
    if (!down)
        return;
    QToolButton *other = button == btnCreateConnectDirect ? btnCreateConnectReturn : btnCreateConnectDirect;
    other->setChecked(false);
    btnCreateObject->setChecked(false);
    btnZoom->setChecked(false);
    // Exactly two blocks and no link selected means the ends are known already. The link is made
    // on the spot, tied to linked point 0 of both blocks, and the buttons come up again. In any
    // other case the selection is cleared and the button stays down until a drag on the chart
    // gives the two ends.
    if (Chart->SelectedBlockCount() == 2 && Chart->SelectedLinkCount() == 0) {
        // Two chosen blocks are joined at once.
        TFlowBlock *from = Chart->SelectedBlock(0);
        TFlowBlock *to = Chart->SelectedBlock(1);
        btnCreateConnectDirect->setChecked(false);
        btnCreateConnectReturn->setChecked(false);
        m_recordUndo = false;
        Chart->BeginUpdate();
        TFlowLink *link = Chart->CreateLink(from, 0, to, 0);
        ApplyLinkSettings(link, 0);
        Chart->EndUpdate();
        m_recordUndo = true;
        RecordState();
        return;
    }
    Chart->ClearSelection();
}

// The one gate to the undo stack. Commands close it with m_recordUndo while they work, and until
// the dialog has been shown nothing is recorded, so loading the chart is not a step to undo. The
// commands are refreshed whether or not a snapshot was taken.
void TFChartEditor2::RecordState()
{
    // The first snapshot is the chart as the editor shows it.
    if (m_recordUndo && m_shownOnce)
        m_undo.SaveState();
    UpdateCommands();
}

// Catches changes that no editor command makes, such as blocks moved by the chart's own mouse
// handling after MousePress let the event through.
void TFChartEditor2::ChartChanged()
{
    RecordState();
}

void TFChartEditor2::SelectionChanged()
{
    RefreshToolbar();
}

// Refuses any selection while one of the four tools is down. This also binds the editor's own
// calls: a new block or link can be selected because FinishCreation lifts the tool button before
// it creates the item.
bool TFChartEditor2::AllowSelect(QGraphicsItem *) const
{
    return !btnZoom->isChecked() && !btnCreateObject->isChecked() && !btnCreateConnectDirect->isChecked() &&
           !btnCreateConnectReturn->isChecked();
}

// Brings the toolbar in line with the first selected block and the first selected link. Since new
// items read the same controls, they then take over the look of the item selected last. With both
// kinds selected the link comes second, so its colours are the ones left in the two panels.
void TFChartEditor2::RefreshToolbar()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    // Clears the flag on each way out of the method, an exception included. A flag left on would
    // keep the toolbar from following the selection for good.
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_refreshing};
    // The block tool is an exception because pressing the mouse with it clears the selection.
    // Without the test that would put the chart's colour into the panel just before the new block
    // takes its background from there.
    if (Chart->SelectedCount() == 0 && !btnCreateObject->isChecked())
        pBkColor->SetColor(Chart->Color());
    if (TFlowBlock *block = Chart->SelectedBlock(0)) {
        SetTag(sbShape, block->Shape());
        SetTag(sbLine, block->LineWidth());
        pColor->SetColor(block->ShapeColor());
        pBkColor->SetColor(block->BkColor());
        SetTag(sbTextPosition, block->VertTextPos() * 3 + block->HorzTextPos());
        SetTag(sbImagePosition, block->VertImagePos() * 3 + block->HorzImagePos());
        m_objectFont = {block->Font(), block->FontColor()};
    }
    if (TFlowLink *link = Chart->SelectedLink(0)) {
        SetTag(sbStyle, link->Style() + 1);
        pColor->SetColor(link->Color());
        pBkColor->SetColor(link->SourceArrow().Color);
        m_connectFont = {link->Font(), link->FontColor()};
    }
    UpdateCommands();
}

// Works out afresh which commands apply, from the selection, the copy buffer, the undo stack and
// the point pressed last. The last of these changes without any signal from the chart, so the
// mouse code calls this after setting m_downChart.
void TFChartEditor2::UpdateCommands()
{
    const bool any = Chart->SelectedCount() > 0;
    const int blocks = Chart->SelectedBlockCount();
    miCut->setEnabled(any);
    miCopy->setEnabled(any);
    miClearSelection->setEnabled(any);
    miDelete->setEnabled(any);
    miProperties->setEnabled(any);
    miPaste->setEnabled(!m_buffer.isEmpty());
    miBringToFront->setEnabled(blocks > 0);
    miSendToBack->setEnabled(blocks > 0);
    miNewUnion->setEnabled(blocks >= 2);
    miAddToUnion->setEnabled(Chart->HasUnions() && blocks > 0);
    bool inUnion = false;
    bool isMain = false;
    for (int i = 0; i < blocks; ++i) {
        inUnion = inUnion || !Chart->UnionsOf(Chart->SelectedBlock(i)).isEmpty();
        isMain = isMain || Chart->SelectedBlock(i)->IsUnion();
    }
    miRemoveFromUnion->setEnabled(inUnion);
    miClearUnion->setEnabled(isMain);
    miClearAllUnions->setEnabled(Chart->HasUnions());
    miUndo->setEnabled(m_undo.CanUndo());
    // Removing a point needs a selected link with a point at the place pressed last. A free end is
    // left out: no block holds it, so the link's end would be lost. The test is the same as in
    // RemovePoint, and the two have to stay alike.
    bool onPoint = false;
    for (int i = 0; i < Chart->SelectedLinkCount() && !onPoint; ++i) {
        const TFlowLink *link = Chart->SelectedLink(i);
        const int index = link->PointAt(m_downChart);
        const bool freeEnd = (index == 0 && !link->Source()) || (index == link->PointCount() - 1 && !link->Target());
        onPoint = index >= 0 && !freeEnd;
    }
    miRemovePoint->setEnabled(onPoint);
}

// --- Copy buffer ------------------------------------------------------------------------------

void TFChartEditor2::ClearBuffer()
{
    // Links first: a block's copy takes its links with it.
    for (const TBuferItem &item : std::as_const(m_buffer)) {
        if (item.Kind == 1)
            m_bufferChart->DeleteLink(static_cast<TFlowLink *>(item.Item));
    }
    for (const TBuferItem &item : std::as_const(m_buffer)) {
        if (item.Kind == 0)
            m_bufferChart->DeleteBlock(static_cast<TFlowBlock *>(item.Item));
    }
    m_buffer.clear();
}

// Replaces the buffer with copies of the selection. Blocks go first, since the links need the map
// from a block to its copy. If a link is selected together with its source but not its target, the
// map gives null for the target and the copy ends in a free point there.
void TFChartEditor2::CopySelection()
{
    ClearBuffer();
    QHash<const TFlowBlock *, TFlowBlock *> copies;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i) {
        const TFlowBlock *block = Chart->SelectedBlock(i);
        TFlowBlock *copy = m_bufferChart->CreateBlock(block->Rect(), block->Shape());
        copy->AssignFrom(*block);
        copies.insert(block, copy);
        TBuferItem item;
        item.SetItem(copy);
        item.SetKind(0);
        m_buffer << item;
    }
    for (int i = 0; i < Chart->SelectedLinkCount(); ++i) {
        const TFlowLink *link = Chart->SelectedLink(i);
        TFlowLink *copy = m_bufferChart->CreateLink(copies.value(link->Source()), link->SourcePoint(),
                                                    copies.value(link->Target()), link->TargetPoint());
        // Takes over the points too, which is what gives an end without a copied block its place.
        copy->AssignFrom(*link);
        TBuferItem item;
        item.SetItem(copy);
        item.SetKind(1);
        m_buffer << item;
    }
    UpdateCommands();
}

// The copy must come before the deletion, as it reads the selection. Only the deletion changes the
// chart, so the whole command is one step to undo.
void TFChartEditor2::CutSelection()
{
    CopySelection();
    m_recordUndo = false;
    Chart->DeleteSelection();
    m_recordUndo = true;
    RecordState();
}

// Puts new copies of the buffer into the chart, each moved by 5 right and 5 down, and leaves them
// as the selection. The buffer itself is not moved: pasting twice puts both sets in the same
// place. Blocks come before links so that a link finds the pasted block for its end.
void TFChartEditor2::PasteBuffer()
{
    if (m_buffer.isEmpty())
        return;
    constexpr int Offset = 5;
    m_recordUndo = false;
    Chart->BeginUpdate();
    Chart->ClearSelection();
    QHash<const TFlowBlock *, TFlowBlock *> pasted;
    for (const TBuferItem &item : std::as_const(m_buffer)) {
        if (item.Kind != 0)
            continue;
        const auto *copy = static_cast<const TFlowBlock *>(item.Item);
        TFlowBlock *block = Chart->CreateBlock(copy->Rect(), copy->Shape());
        block->AssignFrom(*copy);
        // The moved rectangle is set last, so it stands whatever AssignFrom copies.
        block->SetRect(copy->Rect().translated(Offset, Offset));
        Chart->BringToFront(block);
        Chart->SelectItem(block, true);
        pasted.insert(copy, block);
    }
    for (const TBuferItem &item : std::as_const(m_buffer)) {
        if (item.Kind != 1)
            continue;
        const auto *copy = static_cast<const TFlowLink *>(item.Item);
        TFlowLink *link = Chart->CreateLink(pasted.value(copy->Source()), copy->SourcePoint(),
                                            pasted.value(copy->Target()), copy->TargetPoint());
        link->AssignFrom(*copy);
        // The points came unshifted with AssignFrom and are moved by the same offset as the
        // blocks, so the shape of the line is kept.
        for (int i = 0; i < copy->PointCount(); ++i)
            link->SetPoint(i, copy->Point(i) + QPoint(Offset, Offset));
        Chart->SelectItem(link, true);
    }
    Chart->EndUpdate();
    m_recordUndo = true;
    RecordState();
}

void TFChartEditor2::DeleteSelection()
{
    m_recordUndo = false;
    Chart->DeleteSelection();
    m_recordUndo = true;
    RecordState();
}

// Takes the point under the last press out of each selected link that has one there. PointAt gives
// -1 where no point is near, and such a link is left alone, as is a free end.
void TFChartEditor2::RemovePoint()
{
    m_recordUndo = false;
    Chart->BeginUpdate();
    for (int i = 0; i < Chart->SelectedLinkCount(); ++i) {
        TFlowLink *link = Chart->SelectedLink(i);
        const int index = link->PointAt(m_downChart);
        const bool freeEnd = (index == 0 && !link->Source()) || (index == link->PointCount() - 1 && !link->Target());
        if (index >= 0 && !freeEnd)
            link->RemovePoint(index);
    }
    Chart->EndUpdate();
    m_recordUndo = true;
    RecordState();
}

// The blocks are gathered first because bringing one to the front changes its place in the chart's
// list while SelectedBlock is still being asked by index. Taking them in order keeps their order
// among themselves: with A and B chosen, A, B, C becomes B, C, A and then C, A, B.
void TFChartEditor2::BringSelectionToFront()
{
    m_recordUndo = false;
    QList<TFlowBlock *> blocks;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
        blocks << Chart->SelectedBlock(i);
    for (TFlowBlock *block : blocks)
        Chart->BringToFront(block);
    m_recordUndo = true;
    RecordState();
}

void TFChartEditor2::SendSelectionToBack()
{
    m_recordUndo = false;
    QList<TFlowBlock *> blocks;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
        blocks << Chart->SelectedBlock(i);
    // Goes through the blocks backwards for the same reason of order: with A and B chosen in C, A,
    // B, first B goes back, giving B, C, A, and then A, giving A, B, C.
    for (auto it = blocks.crbegin(); it != blocks.crend(); ++it)
        Chart->SendToBack(*it);
    m_recordUndo = true;
    RecordState();
}

// --- Unions -----------------------------------------------------------------------------------

void TFChartEditor2::NewUnion()
{
    TFlowBlock *first = Chart->SelectedBlock(0);
    if (!first)
        return;
    m_recordUndo = false;
    for (int i = 1; i < Chart->SelectedBlockCount(); ++i) {
        TFlowBlock *block = Chart->SelectedBlock(i);
        if (!(block->IsUnion() && block->HasInUnion(first)))
            first->AddToUnion(block);
    }
    m_recordUndo = true;
    RecordState();
}

// Asks which union is meant, offering one that concerns the first selected block, and adds the
// selected blocks to its main item. The main item itself and blocks already in the union are
// passed over.
void TFChartEditor2::AddToUnion()
{
    if (!Chart->HasUnions() || Chart->SelectedBlockCount() == 0)
        return;
    TFlowUnionDialog dialog(Chart, Chart->SelectedBlock(0), this);
    if (ExecDialog(&dialog) != QDialog::Accepted || !dialog.Chosen())
        return;
    TFlowBlock *main = dialog.Chosen();
    m_recordUndo = false;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i) {
        TFlowBlock *block = Chart->SelectedBlock(i);
        if (block != main && !main->HasInUnion(block))
            main->AddToUnion(block);
    }
    m_recordUndo = true;
    RecordState();
}

// Opens the dialog only if at least one selected block belongs to some union, the condition under
// which the command is enabled too. The chosen union applies to the whole selection.
void TFChartEditor2::RemoveFromUnion()
{
    bool inUnion = false;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
        inUnion = inUnion || !Chart->UnionsOf(Chart->SelectedBlock(i)).isEmpty();
    if (!inUnion)
        return;
    TFlowUnionDialog dialog(Chart, Chart->SelectedBlock(0), this);
    if (ExecDialog(&dialog) != QDialog::Accepted || !dialog.Chosen())
        return;
    TFlowBlock *main = dialog.Chosen();
    m_recordUndo = false;
    QList<TFlowBlock *> blocks;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
        blocks << Chart->SelectedBlock(i);
    for (TFlowBlock *block : blocks)
        main->RemoveFromUnion(block);
    m_recordUndo = true;
    RecordState();
}

void TFChartEditor2::ClearUnion()
{
    m_recordUndo = false;
    for (int i = 0; i < Chart->SelectedBlockCount(); ++i)
        Chart->SelectedBlock(i)->ClearUnion();
    m_recordUndo = true;
    RecordState();
}

void TFChartEditor2::ClearAllUnions()
{
    m_recordUndo = false;
    for (TFlowBlock *block : Chart->Blocks())
        block->ClearUnion();
    m_recordUndo = true;
    RecordState();
}

// Unions have no stored number; it is the place of the main item in block order, counted from 1 as
// in TFlowUnionDialog, and so can change when blocks are reordered. A block that leads union 1 and
// belongs to 2 and 3 gives "Main Item of the Union 1 and Child Item of the Unions 2, 3". A block
// outside all unions gives an empty text.
QString TFChartEditor2::UnionHint(const TFlowBlock *block) const
{
    if (!block)
        return QString();
    const QList<TFlowBlock *> mains = Chart->UnionMainItems();
    QString hint;
    if (block->IsUnion())
        hint = QStringLiteral("Main Item of the Union ") + QString::number(mains.indexOf(block) + 1);
    const QList<TFlowBlock *> owners = Chart->UnionsOf(block);
    if (!owners.isEmpty()) {
        hint += hint.isEmpty() ? QStringLiteral("Child Item of the ") : QStringLiteral(" and Child Item of the ");
        hint += owners.size() == 1 ? QStringLiteral("Union ") : QStringLiteral("Unions ");
        QStringList numbers;
        for (TFlowBlock *owner : owners)
            numbers << QString::number(mains.indexOf(owner) + 1);
        hint += numbers.join(QStringLiteral(", "));
    }
    return hint;
}

// Runs on each mouse move without a drag, so it acts only when the block under the mouse changes;
// otherwise the tip would be shown anew with each pixel. Over a block in a union the display time
// is raised to UnionHintPause, and elsewhere the remembered time returns.
void TFChartEditor2::ShowHint(const QPoint &viewportPoint)
{
    TFlowBlock *block = Chart->BlockAt(Chart->ChartPoint(viewportPoint));
    if (block == m_hintBlock)
        return;
    m_hintBlock = block;
    const QString hint = UnionHint(block);
    if (hint.isEmpty()) {
        SetFlowHintHidePause(m_savedHintPause);
        QToolTip::hideText();
        return;
    }
    SetFlowHintHidePause(UnionHintPause);
    QToolTip::showText(Chart->viewport()->mapToGlobal(viewportPoint), hint, Chart->viewport(), QRect(),
                       FlowHintHidePause());
}

// --- Editing ----------------------------------------------------------------------------------

void TFChartEditor2::EditItem()
{
    const int hit = Chart->HitTest(m_downChart);
    if ((hit & (fhtOnObject | fhtByObject)) && Chart->SelectedBlockCount() > 0) {
        // Recording stays on here, because EditBlockObject bundles its changes in one update of
        // its own. If the chart's signal has already led to a snapshot, the RecordState below
        // meets the same bytes and adds none.
        if (EditBlockObject(Session, Chart, Chart->SelectedBlock(0))) {
            RecordState();
            RefreshToolbar();
        }
        return;
    }
    if ((hit & (fhtOnConnection | fhtOnConLabel | fhtOnArrowSrc | fhtOnArrowDst)) && Chart->SelectedLinkCount() > 0) {
        TFlowLink *link = Chart->SelectedLink(0);
        TFlowLinkDialog dialog(link, this);
        if (ExecDialog(&dialog) == QDialog::Accepted) {
            m_recordUndo = false;
            dialog.Apply(link);
            m_recordUndo = true;
            RecordState();
            RefreshToolbar();
        }
    }
}

// Recording is off while the old state is loaded, since a change reported during the load would
// otherwise be pushed as a new step on top of the one just restored.
void TFChartEditor2::UndoLast()
{
    if (!m_undo.CanUndo())
        return;
    m_recordUndo = false;
    m_undo.Undo();
    m_recordUndo = true;
    UpdateCommands();
}

// --- Zoom -------------------------------------------------------------------------------------

void TFChartEditor2::SetZoomChecked(int zoom)
{
    Chart->SetZoom(std::clamp(zoom, ZoomMin, ZoomMax));
    UpdateZoomCommands();
}

// Not available while the chart is fitted: its zoom is then 0, and a step from there would jump to
// the lowest zoom instead of growing the picture.
void TFChartEditor2::ZoomIn()
{
    if (!m_fit)
        SetZoomChecked(Chart->Zoom() + ZoomStep);
}

void TFChartEditor2::ZoomOut()
{
    if (!m_fit)
        SetZoomChecked(Chart->Zoom() - ZoomStep);
}

// The toolbar button and the menu entry show the same state and are both set here, whichever was
// used. Setting a check from code sends neither clicked nor triggered, so this does not start
// itself again. Leaving the fit goes to 100, not to the zoom that was set before it.
void TFChartEditor2::SetFit(bool fit)
{
    m_fit = fit;
    btnFit->setChecked(fit);
    miFit->setChecked(fit);
    if (fit) {
        btnZoom->setChecked(false);
        Chart->SetZoom(0);
    } else {
        Chart->SetZoom(100);
    }
    UpdateZoomCommands();
}

void TFChartEditor2::ActualSize()
{
    if (!m_fit)
        SetZoomChecked(100);
}

// To be called after each change of zoom or fit, as the chart's signals do not cover the zoom.
void TFChartEditor2::UpdateZoomCommands()
{
    const int zoom = Chart->Zoom();
    miZoomIn->setEnabled(!m_fit && zoom < ZoomMax);
    miZoomOut->setEnabled(!m_fit && zoom > ZoomMin);
    miActualSize->setEnabled(!m_fit && zoom != 100);
    btnZoom->setEnabled(!m_fit);
}

// --- Files ------------------------------------------------------------------------------------

void TFChartEditor2::OpenFile()
{
    QString name;
    if (FlowChartEditorHooks().ChooseFile)
        name = FlowChartEditorHooks().ChooseFile(false);
    else
        name = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Flow Chart (*.flc)"));
    if (name.isEmpty())
        return;
    // The state after loading is recorded before the message appears and whatever the result, so
    // even a load that failed and emptied the chart can be undone.
    const bool loaded = Chart->LoadFromFile(name);
    RecordState();
    if (!loaded)
        ShowMessage(QStringLiteral("Файл \"%1\" не является схемой процесса или поврежден.").arg(name), this);
}

void TFChartEditor2::SaveFileAs()
{
    QString name;
    if (FlowChartEditorHooks().ChooseFile) {
        name = FlowChartEditorHooks().ChooseFile(true);
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Flow Chart (*.flc)"));
        dialog.setDefaultSuffix(QStringLiteral("flc"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            name = dialog.selectedFiles().first();
    }
    if (name.isEmpty())
        return;
    // The file dialog adds the suffix by itself, a name from the hook may come without one.
    // "scheme" becomes "scheme.flc", while a name that has some other suffix keeps it.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".flc");
    if (!Chart->SaveToFile(name))
        ShowMessage(QStringLiteral("Не удалось записать файл \"%1\".").arg(name), this);
}

// The commands are refreshed first because "Remove Point" depends on the place of the click, which
// the caller has just stored in m_downChart. The chosen command reads that place again after the
// menu has closed.
void TFChartEditor2::ShowContextMenu(const QPoint &globalPos)
{
    UpdateCommands();
    if (FlowChartEditorHooks().PopupMenu)
        FlowChartEditorHooks().PopupMenu(pmChart, globalPos);
    else
        pmChart->popup(globalPos);
}

// --- Mouse and keys ---------------------------------------------------------------------------

void TFChartEditor2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_objectFont.Font = Chart->ChartFont();
        m_connectFont.Font = Chart->ChartFont();
        m_undo.SaveState();
        RefreshToolbar();
    }
}

// OK, Cancel and closing the window all pass through here, so an outline left by an unfinished
// drag is removed and the tool tip time restored in each case.
void TFChartEditor2::done(int result)
{
    CancelDrag();
    SetFlowHintHidePause(m_savedHintPause);
    QDialog::done(result);
}

// Returning true keeps the event from the chart; false lets its own selecting, dragging and
// resizing go on. The handlers below decide this event by event.
bool TFChartEditor2::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    if (watched == Chart->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: Guarded([&] { handled = MousePress(static_cast<QMouseEvent *>(event)); }); break;
        case QEvent::MouseMove: Guarded([&] { handled = MouseMove(static_cast<QMouseEvent *>(event)); }); break;
        case QEvent::MouseButtonRelease:
            Guarded([&] { handled = MouseRelease(static_cast<QMouseEvent *>(event)); });
            break;
        // Qt sends this instead of the second press, so MousePress has not run for it and the
        // place has to be stored here for EditItem. Since the event is taken, the chart inside the
        // editor does not report the double click itself.
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && m_drag == dkNone) {
                m_downChart = Chart->ChartPoint(mouse->position().toPoint());
                Guarded([&] { EditItem(); });
                handled = true;
            }
            break;
        }
        case QEvent::Leave:
            // Forgetting the block lets the hint appear again when the mouse comes back to the
            // same one.
            m_hintBlock = nullptr;
            SetFlowHintHidePause(m_savedHintPause);
            break;
        default: break;
        }
    } else if (watched == Chart) {
        if (event->type() == QEvent::KeyPress)
            Guarded([&] { handled = KeyPress(static_cast<QKeyEvent *>(event)); });
        else if (event->type() == QEvent::KeyRelease)
            Guarded([&] { handled = KeyRelease(static_cast<QKeyEvent *>(event)); });
    }
    return handled || QDialog::eventFilter(watched, event);
}

// Decides who owns a press. True means the editor starts something of its own: an item being
// drawn, a zoom step or a rubber band. False hands the press to the chart, which then selects and
// drags. A right press only notes the place, the menu opens on release.
bool TFChartEditor2::MousePress(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const QPoint chartPoint = Chart->ChartPoint(pos);
    if (event->button() == Qt::RightButton) {
        m_downChart = chartPoint;
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // m_down is kept in viewport pixels, so the small distances that separate a drag from a click
    // mean the same at each zoom. m_downChart is the same place in chart coordinates, for hit
    // tests and commands.
    m_down = m_last = pos;
    m_downChart = chartPoint;
    if (btnCreateObject->isChecked()) {
        m_drag = dkObject;
        Chart->ClearSelection();
        return true;
    }
    if (btnCreateConnectDirect->isChecked() || btnCreateConnectReturn->isChecked()) {
        m_drag = dkLink;
        return true;
    }
    if (btnZoom->isChecked()) {
        const bool out = event->modifiers() & Qt::AltModifier;
        SetZoomChecked(Chart->Zoom() + (out ? -ZoomStep : ZoomStep));
        return true;
    }
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int hit = Chart->HitTest(chartPoint);
    if (hit == fhtNowhere && !shift)
        Chart->ClearSelection();
    // Being near a block's outline (fhtByObject) is left out on purpose of this mask: a press just
    // outside a block starts a rubber band. Shift keeps the present selection so that the band can
    // add to it.
    const int onItem = fhtOnObject | fhtOnConnection | fhtOnConLabel | fhtOnArrowSrc | fhtOnArrowDst | fhtOnSelPoint;
    if (!(hit & onItem)) {
        m_drag = dkRubber;
        if (!shift)
            Chart->ClearSelection();
        return true;
    }
    UpdateCommands();
    return false;
}

// Draws what releasing the button now would give: the shape chosen in the toolbar, a straight line
// for a link or a dotted rectangle for the rubber band.
void TFChartEditor2::UpdateOutline(const QPoint &viewportPoint)
{
    const QPoint from = Chart->ChartPoint(m_down);
    const QPoint to = Chart->ChartPoint(viewportPoint);
    const QRectF rect = QRectF(QPointF(from), QPointF(to)).normalized();
    QPainterPath path;
    bool dotted = false;
    if (m_drag == dkObject) {
        path = TFlowBlock::ShapePath(Tag(sbShape), rect);
    } else if (m_drag == dkLink) {
        const QPoint d = viewportPoint - m_down;
        // Up to 5 pixels in both directions no line is shown, because FinishCreation makes no link
        // from so short a drag either.
        if (std::abs(d.x()) <= 5 && std::abs(d.y()) <= 5) {
            path = QPainterPath();
        } else {
            path.moveTo(from);
            path.lineTo(to);
        }
    } else {
        path.addRect(rect);
        dotted = true;
    }
    // Made at the first move of a drag and reused until CancelDrag removes it. The high z value
    // keeps it above the items. m_outline is set nowhere else to an item, so the cast below holds.
    if (!m_outline) {
        auto *outline = new TOutlineItem;
        outline->setZValue(1e9);
        Chart->Scene()->addItem(outline);
        m_outline = outline;
    }
    auto *outline = static_cast<TOutlineItem *>(m_outline);
    outline->Dotted = dotted;
    outline->SetPath(path);
}

// Without a drag of the editor's own, moves serve the hints and go on to the chart, which may be
// dragging something itself. Otherwise the place is remembered, as a key press can end the drag
// and brings no mouse position with it.
bool TFChartEditor2::MouseMove(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == dkNone) {
        ShowHint(pos);
        return false;
    }
    m_last = pos;
    UpdateOutline(pos);
    return true;
}

bool TFChartEditor2::MouseRelease(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        const QPoint chartPoint = Chart->ChartPoint(pos);
        m_downChart = chartPoint;
        // A right click with nothing selected takes the item under the mouse, a link before a
        // block, so that the menu has something to act on. An existing selection is left as it is.
        if (Chart->SelectedCount() == 0) {
            if (TFlowLink *link = Chart->LinkAt(chartPoint))
                Chart->SelectItem(link, true);
            else if (TFlowBlock *block = Chart->BlockAt(chartPoint))
                Chart->SelectItem(block, true);
        }
        ShowContextMenu(Chart->viewport()->mapToGlobal(pos));
        return true;
    }
    // A left release that ends no drag of the editor's goes to the chart, which needs it to finish
    // moving or resizing.
    if (event->button() != Qt::LeftButton || m_drag == dkNone)
        return false;
    m_last = pos;
    if (m_drag == dkRubber)
        FinishRubberBand(pos, event->modifiers() & Qt::ShiftModifier);
    else
        FinishCreation(pos);
    return true;
}

bool TFChartEditor2::KeyPress(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    // During a drag a key ends it at the last known mouse place, and Escape drops it. Shift is let
    // pass for the rubber band, where it changes the selection. A block needs 6 pixels in both
    // directions, a link in one: a drag of 40 by 2 makes a link but no block. These limits match
    // those in FinishCreation.
    if (m_drag != dkNone) {
        const QPoint d = m_last - m_down;
        if (m_drag == dkRubber) {
            if (key == Qt::Key_Escape)
                CancelDrag();
            else if (key != Qt::Key_Shift)
                FinishRubberBand(m_last, mods & Qt::ShiftModifier);
        } else if (m_drag == dkObject) {
            if (key == Qt::Key_Escape || std::abs(d.x()) < 6 || std::abs(d.y()) < 6)
                CancelDrag();
            else
                FinishCreation(m_last);
        } else {
            if (key == Qt::Key_Escape || (std::abs(d.x()) <= 5 && std::abs(d.y()) <= 5))
                CancelDrag();
            else
                FinishCreation(m_last);
        }
        return true;
    }
    if (key == Qt::Key_Alt && btnZoom->isChecked()) {
        Chart->viewport()->setCursor(Qt::UpArrowCursor);
        return false;
    }
    if (key == Qt::Key_Menu) {
        // The menu key has no mouse event, so the place of the cursor stands in for a click, for
        // the commands that ask what lies there.
        m_downChart = Chart->ChartPoint(Chart->viewport()->mapFromGlobal(QCursor::pos()));
        ShowContextMenu(QCursor::pos());
        return true;
    }
    if (key == Qt::Key_Insert && (mods & Qt::ControlModifier)) {
        if (miCopy->isEnabled())
            CopySelection();
        return true;
    }
    if (key == Qt::Key_Insert && (mods & Qt::ShiftModifier)) {
        if (miPaste->isEnabled())
            PasteBuffer();
        return true;
    }
    // Has to stand before the plain Delete test, which does not look at the modifiers and would
    // otherwise take Shift+Delete as well. The key is used up even when there is nothing to cut.
    if (key == Qt::Key_Delete && (mods & Qt::ShiftModifier)) {
        if (miCut->isEnabled())
            CutSelection();
        return true;
    }
    // Deletes without a snapshot; KeyRelease takes it when the key comes up. Shift+Delete is left
    // out there because CutSelection has already recorded its step.
    if (key == Qt::Key_Delete) {
        m_recordUndo = false;
        Chart->DeleteSelection();
        m_recordUndo = true;
        return true;
    }
    return false;
}

bool TFChartEditor2::KeyRelease(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt) {
        if (btnZoom->isChecked())
            Chart->viewport()->setCursor(Qt::CrossCursor);
        else
            Chart->viewport()->unsetCursor();
        return false;
    }
    if (event->key() == Qt::Key_Delete && !(event->modifiers() & Qt::ShiftModifier)) {
        RecordState();
        return true;
    }
    return false;
}

// Ends a drag in each case, also the successful one: FinishCreation and FinishRubberBand call it
// before they do their work. It removes the outline and lifts the tool button, so a tool serves
// for one item. Without a drag it changes nothing.
void TFChartEditor2::CancelDrag()
{
    const TDragKind kind = m_drag;
    m_drag = dkNone;
    if (m_outline) {
        Chart->Scene()->removeItem(m_outline);
        delete m_outline;
        m_outline = nullptr;
    }
    if (kind == dkObject)
        btnCreateObject->setChecked(false);
    if (kind == dkLink) {
        btnCreateConnectDirect->setChecked(false);
        btnCreateConnectReturn->setChecked(false);
    }
}

// The kind of drag and the pressed link button are read first, because CancelDrag resets both. The
// item is then made with the buttons up, which AllowSelect needs to let it be selected.
void TFChartEditor2::FinishCreation(const QPoint &viewportPoint)
{
    const TDragKind kind = m_drag;
    const bool direct = btnCreateConnectDirect->isChecked();
    CancelDrag();
    const QPoint d = viewportPoint - m_down;
    if (kind == dkObject && std::abs(d.x()) > 5 && std::abs(d.y()) > 5)
        CreateBlockAt(QRect(m_down, viewportPoint));
    else if (kind == dkLink && (std::abs(d.x()) > 5 || std::abs(d.y()) > 5))
        CreateLinkBetween(m_down, viewportPoint, direct);
}

// Turns two corners into a rectangle whichever way the mouse went. Corners at 100, 80 and 40, 20
// in chart coordinates give left 40, top 20, width 60 and height 60. The incoming rectangle may be
// inside out, since only its two corners are read.
void TFChartEditor2::CreateBlockAt(const QRect &viewportRect)
{
    const QPoint a = Chart->ChartPoint(viewportRect.topLeft());
    const QPoint b = Chart->ChartPoint(viewportRect.bottomRight());
    const QRect rect(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
    m_recordUndo = false;
    // The open update does more than join signals. Clearing the selection and selecting the new
    // block would each refresh the toolbar from the chart or from the still plain block, and
    // ApplyBlockSettings would then read those values instead of the user's settings.
    Chart->BeginUpdate();
    TFlowBlock *block = Chart->CreateBlock(rect, Tag(sbShape));
    Chart->ClearSelection();
    Chart->SelectItem(block, true);
    ApplyBlockSettings(block, 0);
    // The new block is counted already, so the first one in an empty chart is "Object 1".
    if (block->Text().isEmpty())
        block->SetText(QStringLiteral("Object ") + QString::number(Chart->BlockCount()));
    Chart->EndUpdate();
    m_recordUndo = true;
    RecordState();
}

// Takes viewport points and ties each end to the block found there; where there is none the end
// stays a free point at that place.
void TFChartEditor2::CreateLinkBetween(const QPoint &from, const QPoint &to, bool direct)
{
    const QPoint a = Chart->ChartPoint(from);
    const QPoint b = Chart->ChartPoint(to);
    TFlowBlock *source = Chart->BlockAt(a);
    TFlowBlock *target = Chart->BlockAt(b);
    m_recordUndo = false;
    Chart->BeginUpdate();
    // A direct link runs from the middle of the source's bottom side (14) to the middle of the
    // target's top side (6). A return link leaves at the top (6) and enters at the middle of the
    // right side (10).
    TFlowLink *link = Chart->CreateLink(source, direct ? 14 : 6, target, direct ? 6 : 10);
    if (!source)
        link->SetPoint(0, a);
    if (!target)
        link->SetPoint(link->PointCount() - 1, b);
    TFlowArrow sourceArrow;
    sourceArrow.Type = direct ? fatEllipse : fatRect;
    sourceArrow.Width = sourceArrow.Height = 10;
    TFlowArrow targetArrow;
    targetArrow.Type = fatArrow;
    targetArrow.Width = targetArrow.Height = 10;
    link->SetSourceArrow(sourceArrow);
    link->SetTargetArrow(targetArrow);
    Chart->ClearSelection();
    Chart->SelectItem(link, true);
    // Follows the arrows because it puts the toolbar's fill colour into them; set afterwards, the
    // new arrows would bring back their default white.
    ApplyLinkSettings(link, 0);
    Chart->EndUpdate();
    m_recordUndo = true;
    RecordState();
}

// Chooses the blocks that lie wholly inside the band and the links whose drawn line does. The
// selection is toggled: with Shift an already selected item is dropped, and without it everything
// was cleared first, so toggling selects. Nothing stored in the chart changes, hence no snapshot.
void TFChartEditor2::FinishRubberBand(const QPoint &viewportPoint, bool shift)
{
    CancelDrag();
    const QRect rect = QRect(Chart->ChartPoint(m_down), Chart->ChartPoint(viewportPoint)).normalized();
    Chart->BeginUpdate();
    if (!shift)
        Chart->ClearSelection();
    for (TFlowBlock *block : Chart->Blocks()) {
        if (rect.contains(block->Rect()))
            Chart->SelectItem(block, !block->Selected());
    }
    for (TFlowLink *link : Chart->Links()) {
        if (QRectF(rect).contains(link->LinePath().boundingRect()))
            Chart->SelectItem(link, !link->Selected());
    }
    Chart->EndUpdate();
    UpdateCommands();
}

// ---------------------------------------------------------------------------------------------
// EditFlowChart

bool EditFlowChart(TDMSession *session, TFlowChart *chart, const QString &caption)
{
    TFChartEditor2 editor(QApplication::activeWindow());
    editor.Session = session;
    const QByteArray bytes = chart->SaveToBytes();
    editor.Chart->SetImages(chart->Images());
    editor.Chart->SetColor(chart->Color());
    editor.Chart->SetChartFont(chart->ChartFont());
    editor.Chart->SetZoom(100);
    editor.Chart->LoadFromBytes(bytes);
    editor.setWindowTitle(caption.isEmpty() ? QStringLiteral("ExpressFlowChart Editor") : caption);
    if (ExecDialog(&editor) != QDialog::Accepted)
        return false;
    chart->LoadFromBytes(editor.Chart->SaveToBytes());
    chart->SetColor(editor.Chart->Color());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFEditObject2

TFEditObject2::TFEditObject2(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edit Object"));
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    layout->addWidget(tabs);
    auto *general = new QWidget(tabs);
    tabs->addTab(general, QStringLiteral("General"));
    auto *form = new QFormLayout(general);

    cbTextPosition = new QComboBox(general);
    cbTextPosition->addItems(LayoutNames());
    form->addRow(QStringLiteral("Text Layout"), cbTextPosition);
    cbShapeStyle = new QComboBox(general);
    cbShapeStyle->addItems(ShapeNames());
    form->addRow(QStringLiteral("Shape Type"), cbShapeStyle);
    seShapeWidth = new QLineEdit(general);
    seShapeWidth->installEventFilter(this);
    form->addRow(QStringLiteral("Line Width"), seShapeWidth);
    sbFont = new QToolButton(general);
    sbFont->setText(QStringLiteral("Font"));
    form->addRow(QString(), sbFont);
    pColor = new TFlowColorPanel(general);
    form->addRow(QStringLiteral("Shape Color"), pColor);
    pBkColor = new TFlowColorPanel(general);
    form->addRow(QStringLiteral("BackGroud Color"), pBkColor);
    cbTransparent = new QCheckBox(QStringLiteral("Transparent"), general);
    form->addRow(QString(), cbTransparent);
    auto *objectRow = new QWidget(general);
    auto *objectLayout = new QHBoxLayout(objectRow);
    objectLayout->setContentsMargins(0, 0, 0, 0);
    edpFlowObject = new QLineEdit(objectRow);
    edpFlowObject->setReadOnly(true);
    edpFlowObjectButton = new QToolButton(objectRow);
    edpFlowObjectButton->setText(QStringLiteral("..."));
    objectLayout->addWidget(edpFlowObject, 1);
    objectLayout->addWidget(edpFlowObjectButton);
    form->addRow(QStringLiteral("Бизнес объект"), objectRow);
    lblNodeNumber = new QLabel(QStringLiteral("Номер узла"), general);
    form->addRow(lblNodeNumber);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // These signals come from the user's actions alone. Filling the controls from code, as
    // EditBlockObject does before showing the dialog, sends none of them and so marks nothing as
    // changed.
    connect(cbTextPosition, &QComboBox::activated, this, [this] { TextPositionChanged = true; });
    connect(cbShapeStyle, &QComboBox::activated, this, [this] { ShapeChanged = true; });
    connect(seShapeWidth, &QLineEdit::textEdited, this, [this] { WidthChanged = true; });
    connect(cbTransparent, &QCheckBox::clicked, this, [this] { TransparentChanged = true; });
    connect(sbFont, &QToolButton::clicked, this, [this] {
        Guarded([&] {
            QFont font = ChosenFont;
            QColor color = ChosenFontColor;
            if (PickFont(font, color, this)) {
                ChosenFont = font;
                ChosenFontColor = color;
                FontChanged = true;
            }
        });
    });
    // The flag comes in by reference and is set only after an accepted choice; a cancelled colour
    // dialog leaves the property unmarked.
    auto colorPick = [this](TFlowColorPanel *panel, bool &changed) {
        Guarded([&] {
            QColor color = panel->Color();
            if (PickColor(color, this)) {
                panel->SetColor(color);
                changed = true;
            }
        });
    };
    connect(pColor, &TFlowColorPanel::Clicked, this, [this, colorPick] { colorPick(pColor, ColorChanged); });
    connect(pBkColor, &TFlowColorPanel::Clicked, this, [this, colorPick] { colorPick(pBkColor, BkColorChanged); });
    connect(edpFlowObjectButton, &QToolButton::clicked, this, [this] { Guarded([&] { PickFlowObject(); }); });
}

// The dialog owns the chosen object, so a caller must be done with it before the dialog goes out
// of scope.
TFEditObject2::~TFEditObject2()
{
    if (FlowObject)
        FlowObject->Free();
}

// Accepts whole numbers from 1 to 9999999. The empty text passes too, so that the field can be
// cleared for retyping. A leading "+" is refused by hand because the number conversion would take
// it.
bool TFEditObject2::AcceptsWidthText(const QString &text)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= 1 && value <= 9999999 && !text.startsWith(QLatin1Char('+'));
}

// An empty or unusable text counts as 1. This also covers text pasted into the field, which the
// key filter does not check.
int TFEditObject2::ShapeWidth() const
{
    bool ok = false;
    const int value = seShapeWidth->text().toInt(&ok);
    return ok && value >= 1 ? value : 1;
}

bool TFEditObject2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == seShapeWidth && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Editing and moving keys pass; a typed character only when the
        // text it gives stays a whole width.
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            // Works out the text the key would give before it is typed. With "12" and the cursor
            // after the 1, typing 5 gives "152" and passes; with the whole "12" selected, typing 0
            // gives "0" and the key is swallowed.
            QString text = seShapeWidth->text();
            const int start =
                seShapeWidth->hasSelectedText() ? seShapeWidth->selectionStart() : seShapeWidth->cursorPosition();
            const int length = seShapeWidth->hasSelectedText() ? int(seShapeWidth->selectedText().size()) : 0;
            text.replace(start, length, typed);
            if (!AcceptsWidthText(text))
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A null id chooses nothing: a new empty object takes the place of the old one and the field is
// cleared.
void TFEditObject2::SetFlowObject(TObjectID id)
{
    // A fresh object for each choice: a failed load leaves nothing of an
    // earlier one behind.
    TFWPtr<TpdFlowObject> object(TFWObject::Create<TpdFlowObject>(Session));
    if (!id.isNull())
        object->Load(id);
    // An id that was asked for but not found ends here, before FlowObject is touched, so the
    // earlier choice and its name stay in the dialog.
    if (!id.isNull() && object->GetID().isNull())
        return;
    if (FlowObject)
        FlowObject->Free();
    // Ownership passes from the local pointer to the dialog; the earlier object was freed just
    // above, so exactly one is held.
    FlowObject = object.release();
    if (FlowObject->GetID().isNull()) {
        edpFlowObject->clear();
        return;
    }
    edpFlowObject->setText(FlowObject->Name());
    setWindowTitle(FlowObject->ObjectType()->GetName());
}

// KeyValue works both ways: it goes in as the present object's id, or empty, and comes back as the
// chosen key. The document class and object type that EditBlockObject took from the incoming
// blocks go along with the request.
void TFEditObject2::PickFlowObject()
{
    constexpr int FlowObjectBook = 1017;
    TSelectParams params;
    params.Session = Session;
    params.KeyField = QStringLiteral("ID");
    params.AutoCommit = true;
    params.KeyValue =
        FlowObject && !FlowObject->GetID().isNull() ? QVariant::fromValue(FlowObject->GetID()) : QVariant();
    params.FilterValue = FlowPdClass;
    params.ListNumber = FlowObjectType != 0 ? 1 : 2;
    const bool chosen = FlowChartEditorHooks().PickFlowObject
                            ? FlowChartEditorHooks().PickFlowObject(FlowObjectBook, params)
                            : SelectFromReferenceBook(FlowObjectBook, params);
    if (!chosen)
        return;
    // The key may come back as a list, of which the first entry counts.
    const QVariant value = params.KeyValue.metaType().id() == QMetaType::QVariantList
                               ? params.KeyValue.toList().value(0)
                               : params.KeyValue;
    SetFlowObject(IDFromValue(value));
}

// ---------------------------------------------------------------------------------------------
// EditBlockObject

bool EditBlockObject(TDMSession *session, TFlowChart *chart, TFlowBlock *block)
{
    // The incoming blocks fix the document class handed on and the object type.
    QString pdClass;
    int objectType = 0;
    bool first = true;
    for (TFlowLink *link : chart->Links()) {
        if (link->Target() != block)
            continue;
        const QString notDefined = QStringLiteral("Связные объекты не определены.");
        if (!link->Source())
            throw Exception(notDefined);
        // Field 1 of the custom data holds the id of the bound object. It is written at the end of
        // this function, so a block edited now can serve later as the source for the next one.
        const TObjectID id = StrToID(GetDataField(link->Source()->CustomData(), 1));
        if (id.isNull())
            throw Exception(notDefined);
        TFWPtr<TpdFlowObject> source(TFWObject::Create<TpdFlowObject>(session));
        source->Load(id);
        if (source->GetID().isNull())
            throw Exception(notDefined);
        // A flag of its own is needed, as an empty class from the first source is a value to
        // compare with and not a sign that none was seen. The object type is taken from the first
        // source and not compared.
        if (first) {
            pdClass = source->FlowPdClassOut();
            objectType = source->ObjectTypeInt();
            first = false;
        } else if (source->FlowPdClassOut() != pdClass) {
            throw Exception(QStringLiteral("Входящие объекты имеют разные ПД для связки."));
        }
    }

    TFEditObject2 dialog(QApplication::activeWindow());
    dialog.Session = session;
    dialog.FlowPdClass = pdClass;
    dialog.FlowObjectType = objectType;
    dialog.cbTextPosition->setCurrentIndex(block->VertTextPos() * 3 + block->HorzTextPos());
    dialog.cbShapeStyle->setCurrentIndex(block->Shape());
    dialog.seShapeWidth->setText(QString::number(block->LineWidth()));
    dialog.ChosenFont = block->Font();
    dialog.ChosenFontColor = block->FontColor();
    dialog.pColor->SetColor(block->ShapeColor());
    dialog.pBkColor->SetColor(block->BkColor());
    dialog.cbTransparent->setChecked(block->Transparent());
    dialog.SetFlowObject(StrToID(GetDataField(block->CustomData(), 1)));
    if (ExecDialog(&dialog) != QDialog::Accepted)
        return false;

    // Changes go to the whole selection. The block the dialog was opened on is put in front if it
    // is not selected, so it gets them in any case.
    QList<TFlowBlock *> blocks;
    for (int i = 0; i < chart->SelectedBlockCount(); ++i)
        blocks << chart->SelectedBlock(i);
    if (!blocks.contains(block))
        blocks.prepend(block);
    TpdFlowObject *object = dialog.FlowObject;
    const bool bound = object && !object->GetID().isNull();
    chart->BeginUpdate();
    for (TFlowBlock *target : blocks) {
        if (dialog.ShapeChanged)
            target->SetShape(dialog.cbShapeStyle->currentIndex());
        if (dialog.WidthChanged)
            target->SetLineWidth(dialog.ShapeWidth());
        if (dialog.ColorChanged)
            target->SetShapeColor(dialog.pColor->Color());
        if (dialog.BkColorChanged)
            target->SetBkColor(dialog.pBkColor->Color());
        if (dialog.TextPositionChanged) {
            target->SetHorzTextPos(dialog.cbTextPosition->currentIndex() % 3);
            target->SetVertTextPos(dialog.cbTextPosition->currentIndex() / 3);
        }
        if (dialog.FontChanged) {
            target->SetFont(dialog.ChosenFont);
            target->SetFontColor(dialog.ChosenFontColor);
        }
        if (dialog.TransparentChanged)
            target->SetTransparent(dialog.cbTransparent->isChecked());
        // Each of the blocks shows the object's type, an empty line and its name, even if the
        // object was not changed in this session of the dialog.
        if (bound)
            target->SetText(object->ObjectType()->GetName() + QStringLiteral("\n\n") + object->Name());
    }
    // Only the block the dialog was opened on is bound to the object.
    if (bound)
        block->SetCustomData(SetDataField(block->CustomData(), 1, IDToStr(object->GetID())));
    chart->EndUpdate();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFlowLinkDialog

TFlowLinkDialog::TFlowLinkDialog(TFlowLink *link, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connection Properties"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    cbStyle = new QComboBox(this);
    cbStyle->addItems(StyleNames());
    cbStyle->setCurrentIndex(link->Style());
    form->addRow(QStringLiteral("Style"), cbStyle);
    pColor = new TFlowColorPanel(this);
    pColor->SetColor(link->Color());
    form->addRow(QStringLiteral("Color"), pColor);
    edText = new QLineEdit(link->Text(), this);
    form->addRow(QStringLiteral("Text"), edText);
    // The pointers come in by reference, so one piece of code makes the row for either arrow and
    // leaves its controls in the dialog's fields, where Apply reads them.
    auto arrowRow = [&](const QString &caption, const TFlowArrow &arrow, QComboBox *&type, QSpinBox *&width,
                        QSpinBox *&height) {
        type = new QComboBox(this);
        type->addItems(ArrowNames());
        type->setCurrentIndex(arrow.Type);
        width = new QSpinBox(this);
        width->setRange(0, 255);
        width->setValue(arrow.Width);
        height = new QSpinBox(this);
        height->setRange(0, 255);
        height->setValue(arrow.Height);
        auto *row = new QHBoxLayout;
        row->addWidget(type, 1);
        row->addWidget(width);
        row->addWidget(height);
        form->addRow(caption, row);
    };
    arrowRow(QStringLiteral("Source Arrow"), link->SourceArrow(), cbSourceArrow, seSourceWidth, seSourceHeight);
    arrowRow(QStringLiteral("Destination Arrow"), link->TargetArrow(), cbTargetArrow, seTargetWidth, seTargetHeight);
    // One panel serves both arrows. It starts with the source arrow's colour, and Apply gives its
    // colour to both.
    pArrowColor = new TFlowColorPanel(this);
    pArrowColor->SetColor(link->SourceArrow().Color);
    form->addRow(QStringLiteral("Arrow Color"), pArrowColor);
    // The list counts from 1 and the link from 0: "Point 7" is linked point 6, the middle of the
    // top side. For a free end the box is disabled, as there is no block whose points could be
    // chosen.
    auto pointBox = [&](int current, bool tied) {
        auto *box = new QComboBox(this);
        for (int i = 0; i < FlowLinkedPointCount; ++i)
            box->addItem(QStringLiteral("Point %1").arg(i + 1));
        box->setCurrentIndex(current);
        box->setEnabled(tied);
        return box;
    };
    cbSourcePoint = pointBox(link->SourcePoint(), link->Source() != nullptr);
    form->addRow(QStringLiteral("Source Point"), cbSourcePoint);
    cbTargetPoint = pointBox(link->TargetPoint(), link->Target() != nullptr);
    form->addRow(QStringLiteral("Destination Point"), cbTargetPoint);
    for (TFlowColorPanel *panel : {pColor, pArrowColor}) {
        connect(panel, &TFlowColorPanel::Clicked, this, [this, panel] {
            Guarded([&] {
                QColor color = panel->Color();
                if (PickColor(color, this))
                    panel->SetColor(color);
            });
        });
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Writes the controls to the link within one update, so listeners hear of one change. The caller
// takes care of undo recording.
void TFlowLinkDialog::Apply(TFlowLink *link) const
{
    TFlowChart *chart = link->Chart();
    chart->BeginUpdate();
    link->SetStyle(cbStyle->currentIndex());
    link->SetColor(pColor->Color());
    link->SetText(edText->text());
    TFlowArrow source{cbSourceArrow->currentIndex(), seSourceWidth->value(), seSourceHeight->value(),
                      pArrowColor->Color()};
    TFlowArrow target{cbTargetArrow->currentIndex(), seTargetWidth->value(), seTargetHeight->value(),
                      pArrowColor->Color()};
    link->SetSourceArrow(source);
    link->SetTargetArrow(target);
    // Setting the same block again moves the end to the chosen linked point. A free end is passed
    // over, because it has no block for the point to belong to.
    if (link->Source())
        link->SetSource(link->Source(), cbSourcePoint->currentIndex());
    if (link->Target())
        link->SetTarget(link->Target(), cbTargetPoint->currentIndex());
    chart->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TFlowUnionDialog

TFlowUnionDialog::TFlowUnionDialog(TFlowChart *chart, TFlowBlock *start, QWidget *parent)
    : QDialog(parent), m_mains(chart->UnionMainItems())
{
    setWindowTitle(QStringLiteral("Select Union"));
    auto *layout = new QVBoxLayout(this);
    cbUnion = new QComboBox(this);
    int current = 0;
    for (int i = 0; i < m_mains.size(); ++i) {
        TFlowBlock *main = m_mains.at(i);
        cbUnion->addItem(QStringLiteral("Union %1").arg(i + 1));
        if (start && (main == start || main->HasInUnion(start)) && current == 0)
            current = i;
    }
    // Without any union the box has no current entry, and Chosen then gives null.
    cbUnion->setCurrentIndex(m_mains.isEmpty() ? -1 : current);
    layout->addWidget(cbUnion);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// An index of -1 lies outside the list, for which value returns a null pointer. Callers test for
// that besides the dialog's result.
TFlowBlock *TFlowUnionDialog::Chosen() const
{
    return m_mains.value(cbUnion->currentIndex());
}
