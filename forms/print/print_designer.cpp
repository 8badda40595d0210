/*
 * Lets the user edit a print template as a drawing. m_template holds the current state; the items
 * in the scene and the property panel are views of it. An edit makes a changed copy and pushes a
 * TCommand, whose redo hands the copy to ApplyTemplate, and that refreshes items, selection and
 * panel. Mouse drags go the other way: the items change first, and CommitGeometry reads them back
 * on release. Two flags stop feedback: m_applying while the template is put into the scene,
 * m_panelEditing while a panel field is the source of the change.
 */
#include "print_designer.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"
#include "print_output.h"
#include "print_preview.h"

#include <QAction>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSpinBox>
#include <QSplitter>
#include <QStyleOptionGraphicsItem>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUndoCommand>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The scene's items paint at this many device pixels a millimetre under a
// matching scale, so that fonts get whole pixel sizes at every zoom.
constexpr double PaintScale = 8;
// How near the mouse must be to an edge or corner to size (millimetres).
constexpr double GripSize = 1.5;

// Pairs a band kind with the caption shown in the band menu, in the band's title strip and in the
// panel.
struct TDesignBandKind
{
    TPrintBandKind kind;
    const char *caption;
};

// The order matters: the panel fills its list of kinds in this order and turns the chosen index
// back into a kind, so index 3 means MasterData. A kind that is not listed gets an empty caption
// and shows as index 0 in the panel.
const TDesignBandKind DesignBandKinds[] = {
    {TPrintBandKind::ReportTitle, "Заголовок отчета"},
    {TPrintBandKind::PageHeader, "Заголовок страницы"},
    {TPrintBandKind::ColumnHeader, "Заголовок колонки"},
    {TPrintBandKind::MasterData, "Данные 1 уровня"},
    {TPrintBandKind::DetailData, "Данные 2 уровня"},
    {TPrintBandKind::GroupHeader, "Заголовок группы"},
    {TPrintBandKind::GroupFooter, "Подвал группы"},
    {TPrintBandKind::ColumnFooter, "Подвал колонки"},
    {TPrintBandKind::PageFooter, "Подвал страницы"},
    {TPrintBandKind::ReportSummary, "Подвал отчета"},
    {TPrintBandKind::Child, "Дочерний"},
};

QString BandCaption(TPrintBandKind kind)
{
    for (const TDesignBandKind &k : DesignBandKinds)
        if (k.kind == kind)
            return QString::fromUtf8(k.caption);
    return QString();
}

// Rounds to the nearest multiple of the grid step. With a step of 0.5, 1.3 / 0.5 = 2.6 rounds to 3
// and gives 1.5. Negative values stay negative, so callers that need a lower bound apply it
// themselves.
double Snap(double value)
{
    return std::round(value / TPrintDesigner::GridStep) * TPrintDesigner::GridStep;
}

// The start of a new object's name; InsertObject and Paste pass it to FreeName, which adds the
// number.
QString ObjectPrefix(TPrintObjectKind kind)
{
    switch (kind) {
    case TPrintObjectKind::Text: return QStringLiteral("Memo");
    case TPrintObjectKind::Line: return QStringLiteral("Line");
    case TPrintObjectKind::Rect: return QStringLiteral("Shape");
    case TPrintObjectKind::Picture: return QStringLiteral("Picture");
    case TPrintObjectKind::QRCode: return QStringLiteral("QRCode");
    }
    return QStringLiteral("Object");
}

// A name no object or band of the template has yet: prefix and a number.
QString FreeName(const TPrintTemplate &t, const QString &prefix)
{
    // Names are compared in upper case, and bands and objects share one set: an object "memo1"
    // blocks "Memo1", and a band named "Line1" blocks that name for a line.
    QSet<QString> used;
    for (const TPrintBand &band : t.bands) {
        used.insert(band.name.toUpper());
        for (const TPrintObject &o : band.objects)
            used.insert(o.name.toUpper());
    }
    // Takes the lowest free number, so gaps are filled: with Memo1 and Memo3 in use the result is
    // Memo2. The loop ends because the set of used names is finite.
    for (int n = 1;; ++n)
        if (!used.contains((prefix + QString::number(n)).toUpper()))
            return prefix + QString::number(n);
}

// A missing file is not an error: the designer starts with a blank template and the first save
// writes the file. An exception from reading an existing file passes on to whoever creates the
// designer.
TPrintTemplate LoadInitial(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return TPrintTemplate();
    return TPrintTemplate::LoadFromFile(fileName);
}

} // namespace

// One undo step: the template before and after it, and what was selected.
class TPrintDesigner::TCommand : public QUndoCommand
{
public:
    // Each selection holds indexes into the template of its own side, so the two must be applied
    // together. The key groups steps for merging; -1 is Qt's value for a command that is never
    // merged.
    TCommand(TPrintDesigner *designer, const QString &text, TPrintTemplate before, TPrintTemplate after,
             std::vector<TPlace> selectedBefore, std::vector<TPlace> selectedAfter, int key)
        : QUndoCommand(text), m_designer(designer), m_before(std::move(before)), m_after(std::move(after)),
          m_selectedBefore(std::move(selectedBefore)), m_selectedAfter(std::move(selectedAfter)), m_key(key)
    {}
    // QUndoStack::push calls redo at once, so pushing a command is also what applies the change
    // for the first time. Callers therefore leave m_template alone and change only their copy.
    void redo() override { m_designer->ApplyTemplate(m_after, m_selectedAfter); }
    void undo() override { m_designer->ApplyTemplate(m_before, m_selectedBefore); }
    int id() const override { return m_key; }
    bool mergeWith(const QUndoCommand *other) override
    {
        // The stack offers only commands with the same id, and the commands pushed here are all of
        // this class, so the cast holds.
        const auto *next = static_cast<const TCommand *>(other);
        // Without this test, typing a name for one object and then for another would become a
        // single step, because both fields have the same key. A changed selection starts a new
        // step.
        if (next->m_selectedBefore != m_selectedAfter)
            return false;
        // The state before the first step is kept and the end state is replaced, so one undo goes
        // back over the whole run of edits.
        m_after = next->m_after;
        m_selectedAfter = next->m_selectedAfter;
        // Typing a letter and deleting it again leads back to the starting template. The stack
        // drops an obsolete command, so no step without effect remains.
        setObsolete(m_after == m_before);
        return true;
    }

private:
    TPrintDesigner *m_designer;
    TPrintTemplate m_before, m_after;
    std::vector<TPlace> m_selectedBefore, m_selectedAfter;
    int m_key;
};

// A band: its title in the gap above it and its area, sized by dragging the
// bottom edge.
class TPrintDesigner::TBandItem : public QGraphicsItem
{
public:
    // The index is the band's position both in m_template.bands and in m_bands. It does not change
    // during the item's life; when the counts differ, Rebuild creates new items instead.
    TBandItem(TPrintDesigner *designer, int index) : m_designer(designer), m_index(index)
    {
        setFlag(ItemIsSelectable);
        setAcceptHoverEvents(true);
    }
    int Index() const { return m_index; }
    void SetSize(double newWidth, double newHeight)
    {
        if (newWidth == width && newHeight == height)
            return;
        // Qt requires this call before the bounding rectangle changes; otherwise the scene's index
        // and the repainted area would still follow the old size.
        prepareGeometryChange();
        width = newWidth;
        height = newHeight;
    }
    double width = 0;
    double height = 0;
    QString title;
    // In template order, so an object's position here equals its Index(). The items are children
    // of the band and are deleted with it; the vector only refers to them.
    std::vector<TObjectItem *> objects;

    // The origin is the top left corner of the band's area. The title strip lies above it at
    // negative y, so object positions and the band's height do not include the title.
    QRectF boundingRect() const override { return QRectF(0, -BandGap, width, height + BandGap); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->save();
        const QRectF strip(0, -BandGap, width, BandGap);
        painter->fillRect(strip, isSelected() ? QColor(160, 190, 230) : QColor(225, 225, 235));
        // From here to restore() one millimetre is 8 units, so the coordinates of the text are
        // multiplied by PaintScale.
        painter->scale(1 / PaintScale, 1 / PaintScale);
        QFont font(QStringLiteral("Arial"));
        // int(3.2 * 8) gives 25 pixels, which the scale turns into letters of about 3.1 mm.
        font.setPixelSize(int(3.2 * PaintScale));
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(QRectF(PaintScale, -BandGap * PaintScale, width * PaintScale, BandGap * PaintScale),
                          Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->restore();
        QPen pen(isSelected() ? QColor(40, 90, 200) : QColor(170, 170, 170));
        // A cosmetic pen keeps its width in screen pixels. An ordinary pen of width 1 would be
        // drawn a whole millimetre thick, because the scene's unit is the millimetre.
        pen.setCosmetic(true);
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(0, 0, width, height));
    }

protected:
    // The zone lies mostly inside the band: with a height of 10 it reaches from y = 8.5 to y =
    // 10.5.
    bool OnEdge(const QPointF &p) const { return p.y() >= height - GripSize && p.y() <= height + 0.5; }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override
    {
        setCursor(OnEdge(event->pos()) ? Qt::SizeVerCursor : Qt::ArrowCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // Decided once at the press; the move and release handlers follow this flag, even when the
        // mouse leaves the edge zone during the drag.
        m_sizing = event->button() == Qt::LeftButton && OnEdge(event->pos());
        QGraphicsItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (!m_sizing)
            return QGraphicsItem::mouseMoveEvent(event);
        // The position is measured from the band's top, which stays still while its bottom is
        // dragged, so y is directly the new height. Dragging above the top stops at 0.
        SetSize(width, std::max(0.0, Snap(event->pos().y())));
        // Shifts the bands below at once. The template itself is still unchanged; it takes the
        // height only on release.
        m_designer->Layout();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        QGraphicsItem::mouseReleaseEvent(event);
        // The flag is cleared before the commit, so it is off even if the commit fails. A click
        // that sized nothing commits nothing.
        if (std::exchange(m_sizing, false))
            Guarded([this] { m_designer->CommitGeometry(); });
    }

private:
    TPrintDesigner *m_designer;
    int m_index;
    bool m_sizing = false;
};

// An object of a band, drawn as the engine prints it with its text
// unexpanded; moved with the mouse and sized by its bottom right corner.
class TPrintDesigner::TObjectItem : public QGraphicsItem
{
public:
    // Being a child of the band item makes the object's position relative to the band's area, as
    // in the template, and lets it follow when Layout moves the band.
    TObjectItem(TPrintDesigner *designer, TBandItem *band, int index)
        : QGraphicsItem(band), m_designer(designer), m_band(band), m_index(index)
    {
        // Without ItemSendsGeometryChanges Qt would not report position changes to itemChange, and
        // dragged objects would neither snap to the grid nor stop at the band's edges.
        setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
        setAcceptHoverEvents(true);
    }
    int Band() const { return m_band->Index(); }
    int Index() const { return m_index; }
    QSizeF size;

    // Takes a copy of the template's object, so that painting does not depend on m_template, which
    // is replaced with each change.
    void SetObject(const TPrintObject &object)
    {
        prepareGeometryChange();
        m_object = object;
        size = QSizeF(object.width, object.height);
        // ApplyTemplate and Rebuild call this with m_applying set, so itemChange leaves the
        // position unsnapped and a template with off-grid places keeps them.
        setPos(object.left, object.top);
        // Cleared first, so that no picture of earlier data is left over. It stays null when the
        // data cannot be decoded or no class for QR codes is registered; paint then draws text
        // instead.
        m_picture = QImage();
        if (object.kind == TPrintObjectKind::Picture && !object.pictureData.isEmpty())
            m_picture = QImage::fromData(object.pictureData);
        else if (object.kind == TPrintObjectKind::QRCode)
            if (const TPrintObjectClass *offered = FindPrintObjectClass(object.kind); offered && offered->picture)
                m_picture = offered->picture(object, object.text);
        update();
    }

    QRectF boundingRect() const override
    {
        // The panel accepts negative widths and heights, and normalized() still gives a proper
        // rectangle for them. The margins make room for the outline and for the half of the grip
        // that sticks out at the bottom right.
        return QRectF(QPointF(0, 0), size).normalized().adjusted(-0.5, -0.5, GripSize / 2, GripSize / 2);
    }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        // Wraps the object in a prepared report of one page and one item, so that the painter of
        // finished reports draws it. The item points to m_object, which is enough because the
        // report lives only during this call.
        TPreparedReport shown;
        shown.pages.resize(1);
        TPreparedItem item;
        item.object = &m_object;
        item.rect = QRectF(QPointF(0, 0), size);
        item.text = m_object.text;
        switch (m_object.kind) {
        case TPrintObjectKind::Text: item.kind = TPreparedKind::Text; break;
        case TPrintObjectKind::Line: item.kind = TPreparedKind::Line; break;
        case TPrintObjectKind::Rect: item.kind = TPreparedKind::Rect; break;
        case TPrintObjectKind::Picture:
            // Without an image the item is drawn as text: the field name in brackets, or nothing
            // when no field is set.
            item.kind = m_picture.isNull() ? TPreparedKind::Text : TPreparedKind::Image;
            item.image = m_picture;
            // A picture from a field shows the field's name until printed.
            item.text = m_object.pictureField.isEmpty() ? QString()
                                                        : QLatin1Char('[') + m_object.pictureField + QLatin1Char(']');
            break;
        case TPrintObjectKind::QRCode:
            item.kind = m_picture.isNull() ? TPreparedKind::Text : TPreparedKind::Code;
            item.image = m_picture;
            if (m_picture.isNull())
                item.text = QStringLiteral("QR");
            break;
        }
        shown.pages[0].items.push_back(item);
        painter->save();
        painter->scale(1 / PaintScale, 1 / PaintScale);
        PaintPreparedPage(*painter, shown, 0, PaintScale);
        painter->restore();
        QPen pen(isSelected() ? QColor(40, 90, 200) : QColor(200, 200, 200));
        pen.setCosmetic(true);
        pen.setStyle(isSelected() ? Qt::SolidLine : Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(QPointF(0, 0), size));
        if (isSelected())
            painter->fillRect(Grip(), QColor(40, 90, 200));
    }

protected:
    QRectF Grip() const
    {
        // Centred on the bottom right corner: for an object of 50 x 5 mm it covers 49.25 to 50.75
        // across and 4.25 to 5.75 down.
        return QRectF(size.width() - GripSize / 2, size.height() - GripSize / 2, GripSize, GripSize);
    }
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // The mouse moves objects on the grid and inside the band's left and
        // top edges; the template's own places stay as they are.
        if (change == ItemPositionChange && !m_designer->m_applying) {
            // The value is the position the item is about to take, and the returned point replaces
            // it. Snapping comes before the limit, so a drag beyond the left or top edge ends
            // exactly at 0.
            const QPointF p = value.toPointF();
            return QPointF(std::max(0.0, Snap(p.x())), std::max(0.0, Snap(p.y())));
        }
        return QGraphicsItem::itemChange(change, value);
    }
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override
    {
        // The sizing cursor appears only on a selected object, matching the press handler, which
        // starts sizing only there.
        setCursor(isSelected() && Grip().contains(event->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override
    {
        // The selection is tested before the base handler can change it, so the click that selects
        // an object never starts sizing it. A press on the grip skips the base handler, which
        // would begin a move.
        m_sizing = event->button() == Qt::LeftButton && isSelected() && Grip().contains(event->pos());
        if (m_sizing)
            event->accept();
        else
            QGraphicsItem::mousePressEvent(event);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override
    {
        if (!m_sizing)
            return QGraphicsItem::mouseMoveEvent(event);
        // The size is part of the bounding rectangle, so the scene must hear of the change first.
        prepareGeometryChange();
        const bool line = m_object.kind == TPrintObjectKind::Line;
        // A line may lie flat; other objects keep a grid step.
        const double least = line ? 0 : TPrintDesigner::GridStep;
        // The item's origin is the object's top left corner, so the mouse position is directly the
        // new size. Dragging past that corner stops at the least size.
        size = QSizeF(std::max(least, Snap(event->pos().x())), std::max(least, Snap(event->pos().y())));
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override
    {
        m_sizing = false;
        QGraphicsItem::mouseReleaseEvent(event);
        // Serves moving and sizing alike. CommitGeometry reads all items, so several objects
        // dragged together become one undo step, and a plain click yields an equal template, for
        // which Change pushes nothing.
        Guarded([this] { m_designer->CommitGeometry(); });
    }

private:
    TPrintDesigner *m_designer;
    TBandItem *m_band;
    int m_index;
    TPrintObject m_object;
    QImage m_picture;
    bool m_sizing = false;
};

// The property panel: rows for the selected objects, the selected band, or
// the page when nothing is selected. Every edit is one undo step (typing in
// one field merges into one).
class TPrintDesigner::TPanel : public QWidget
{
public:
    using TSetter = std::function<void(TPrintTemplate &t, const QVariant &value)>;
    using TObjectSetter = std::function<void(TPrintObject &o, const QVariant &value)>;
    using TBandSetter = std::function<void(TPrintBand &b, const QVariant &value)>;

    // A panel belongs to the selection it was made for; when the selection changes, RefreshPanel
    // builds another one.
    TPanel(TPrintDesigner *designer, std::vector<TPlace> selection)
        : m_designer(designer), m_selection(std::move(selection)), m_form(new QFormLayout(this))
    {
        setObjectName(QStringLiteral("PropertyPanel"));
    }

    // Turns a setter for one object into a setter for the template, applied to each selected
    // object. The lambda keeps its own copy of the places; as these are indexes and not pointers,
    // it works on whatever copy Change passes to it. Bands, whose second number is -1, are
    // skipped.
    TSetter Objects(TObjectSetter set) const
    {
        return [selection = m_selection, set](TPrintTemplate &t, const QVariant &value) {
            for (const TPlace &p : selection)
                if (p.second >= 0)
                    set(t.bands[p.first].objects[p.second], value);
        };
    }
    // The counterpart for bands: the place {1, -1} sets bands[1], while {1, 0}, an object, is
    // passed over.
    TSetter Bands(TBandSetter set) const
    {
        return [selection = m_selection, set](TPrintTemplate &t, const QVariant &value) {
            for (const TPlace &p : selection)
                if (p.second < 0)
                    set(t.bands[p.first], value);
        };
    }

    void Heading(const QString &text)
    {
        auto *label = new QLabel(QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()), this);
        m_form->addRow(label);
    }
    // The key is kept as a bare pointer by the handler, so it must be a string literal or
    // otherwise outlive the panel. It names the widget and also decides which edits merge.
    // textEdited reports only the user's typing, not text set by code.
    void Line(const char *key, const QString &caption, const QString &value, TSetter set)
    {
        auto *edit = new QLineEdit(value, this);
        connect(edit, &QLineEdit::textEdited, this,
                [this, key, caption, set](const QString &text) { Edit(key, caption, set, text); });
        Add(key, caption, edit);
    }
    void Memo(const char *key, const QString &caption, const QString &value, TSetter set)
    {
        auto *edit = new QPlainTextEdit(value, this);
        edit->setMaximumHeight(90);
        // textChanged also fires for text set by code, so it is connected only after the starting
        // text is in place.
        connect(edit, &QPlainTextEdit::textChanged, this,
                [this, key, caption, set, edit] { Edit(key, caption, set, edit->toPlainText()); });
        Add(key, caption, edit);
    }
    void Number(const char *key, const QString &caption, double value, double min, double max, TSetter set)
    {
        auto *edit = new QDoubleSpinBox(this);
        edit->setRange(min, max);
        edit->setDecimals(2);
        edit->setSingleStep(TPrintDesigner::GridStep);
        edit->setValue(value);
        // Connected after setValue, so that opening a panel does not count as an edit. The box
        // shows two decimals within its range; a template value outside these limits stays as it
        // is until the user changes the field.
        connect(edit, &QDoubleSpinBox::valueChanged, this,
                [this, key, caption, set](double v) { Edit(key, caption, set, v); });
        Add(key, caption, edit);
    }
    void Whole(const char *key, const QString &caption, int value, int min, int max, TSetter set)
    {
        auto *edit = new QSpinBox(this);
        edit->setRange(min, max);
        edit->setValue(value);
        connect(edit, &QSpinBox::valueChanged, this, [this, key, caption, set](int v) { Edit(key, caption, set, v); });
        Add(key, caption, edit);
    }
    void Flag(const char *key, const QString &caption, bool value, TSetter set)
    {
        auto *edit = new QCheckBox(this);
        edit->setChecked(value);
        // Connected after setChecked, so the starting state makes no undo step.
        connect(edit, &QCheckBox::toggled, this, [this, key, caption, set](bool on) { Edit(key, caption, set, on); });
        Add(key, caption, edit);
    }
    // A choice among items: the value is the chosen item's index.
    void Choice(const char *key, const QString &caption, const QStringList &items, int index, TSetter set)
    {
        auto *edit = new QComboBox(this);
        edit->addItems(items);
        edit->setCurrentIndex(index);
        // activated reports only picks by the user, including a second pick of the item already
        // shown.
        connect(edit, &QComboBox::activated, this, [this, key, caption, set](int i) { Edit(key, caption, set, i); });
        Add(key, caption, edit);
    }
    // A text that may be typed or picked from the items.
    void Pick(const char *key, const QString &caption, const QStringList &items, const QString &value, TSetter set)
    {
        auto *edit = new QComboBox(this);
        edit->setEditable(true);
        edit->addItems(items);
        edit->setCurrentText(value);
        // One signal covers both typing and picking from the list. It is connected last, because
        // filling the list and setting the text would trigger it too.
        connect(edit, &QComboBox::currentTextChanged, this,
                [this, key, caption, set](const QString &text) { Edit(key, caption, set, text); });
        Add(key, caption, edit);
    }
    // A colour by name ("#rrggbb", "red"); empty for none where allowed.
    void Colour(const char *key, const QString &caption, const QColor &value, bool allowNone, TSetter set)
    {
        auto *edit = new QLineEdit(value.isValid() ? value.name() : QString(), this);
        edit->setPlaceholderText(allowNone ? QStringLiteral("нет") : QString());
        connect(edit, &QLineEdit::textEdited, this, [this, key, caption, set, edit, allowNone](const QString &text) {
            // Checked at each keystroke. An unfinished entry such as "#1" turns the text red and
            // leaves the last valid colour in the template. An empty field is passed on as an
            // invalid QColor, which stands for no colour, but only where that is allowed.
            const QColor colour = QColor::fromString(text.trimmed());
            const bool ok = colour.isValid() || (allowNone && text.trimmed().isEmpty());
            edit->setStyleSheet(ok ? QString() : QStringLiteral("color: red"));
            if (ok)
                Edit(key, caption, set, QVariant::fromValue(colour));
        });
        Add(key, caption, edit);
    }
    // A command row (a button) that runs at once.
    void Command(const char *key, const QString &caption, std::function<void()> run)
    {
        auto *button = new QPushButton(caption, this);
        connect(button, &QPushButton::clicked, this, [run = std::move(run)] { Guarded(run); });
        button->setObjectName(QLatin1String(key));
        m_form->addRow(button);
    }

private:
    // Gives the widget the same key that Edit uses for merging, so one name identifies the field
    // in both roles.
    void Add(const char *key, const QString &caption, QWidget *edit)
    {
        edit->setObjectName(QLatin1String(key));
        m_form->addRow(caption, edit);
    }
    void Edit(const char *key, const QString &caption, const TSetter &set, const QVariant &value)
    {
        // While the flag is set, RefreshPanel leaves this panel in place. Otherwise each keystroke
        // would replace the panel along with the field being typed in. The guard puts the old
        // value back even when the change throws.
        const bool was = std::exchange(m_designer->m_panelEditing, true);
        const auto restore = qScopeGuard([this, was] { m_designer->m_panelEditing = was; });
        // The key's hash is cut to 30 bits and raised by one, so the id lies between 1 and
        // 0x40000000 and can never be the -1 that forbids merging. Edits of one field thus share
        // an id, and mergeWith joins them.
        Guarded([&] {
            m_designer->Change(
                caption, [&set, &value](TPrintTemplate &t) { set(t, value); },
                int(qHash(QLatin1String(key)) & 0x3fffffff) + 1);
        });
    }

    TPrintDesigner *m_designer;
    std::vector<TPlace> m_selection;
    QFormLayout *m_form;
};

// Loads the template, builds tool bar, scene, preview and panel area, and only then calls Rebuild
// and RefreshPanel, because both work on widgets created earlier in the constructor.
TPrintDesigner::TPrintDesigner(const QString &fileName, QWidget *parent)
    : QDialog(parent), m_fileName(fileName), m_template(LoadInitial(fileName)), m_undo(new QUndoStack(this)),
      m_scene(new QGraphicsScene(this)), m_view(new QGraphicsView(m_scene)), m_tabs(new QTabWidget(this)),
      m_panelArea(new QScrollArea(this)), m_error(new QLabel(this)), m_preview(new TPrintPreview(this))
{
    setWindowTitle(Caption + QStringLiteral(" - ") + QFileInfo(fileName).fileName());
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("DesignerToolBar"));
    // Makes a tool bar button that runs its command through Guarded, and returns the action so
    // that a shortcut can be added to it.
    const auto add = [this, bar](const char *name, const QString &caption, std::function<void()> run) {
        QAction *action = bar->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [run = std::move(run)] { Guarded(run); });
        return action;
    };
    // Keys that act on the scene's selection work while the scene has the
    // focus, so that they keep their meaning in the panel's fields.
    const auto sceneKey = [this](QAction *action, const QKeySequence &key) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        m_view->addAction(action);
    };
    add("actSave", QStringLiteral("Сохранить"), [this] { Save(); })->setShortcut(QKeySequence::Save);
    QAction *undo = m_undo->createUndoAction(this, QStringLiteral("Отменить"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_undo->createRedoAction(this, QStringLiteral("Повторить"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcut(QKeySequence::Redo);
    // The step's name goes into the hint: the tool bar keeps its width.
    const auto shortText = [](QAction *action, const QString &caption) {
        return [action, caption](const QString &step) {
            action->setText(caption);
            action->setToolTip(step.isEmpty() ? caption : caption + QLatin1Char(' ') + step);
        };
    };
    // Connected after the stack has made its own link to the action. Slots run in the order of
    // connection, so this plain caption replaces the longer text the stack sets.
    connect(m_undo, &QUndoStack::undoTextChanged, undo, shortText(undo, QStringLiteral("Отменить")));
    connect(m_undo, &QUndoStack::redoTextChanged, redo, shortText(redo, QStringLiteral("Повторить")));
    bar->addAction(undo);
    bar->addAction(redo);
    bar->addSeparator();
    add("actText", QStringLiteral("Текст"), [this] { InsertObject(TPrintObjectKind::Text); });
    add("actLine", QStringLiteral("Линия"), [this] { InsertObject(TPrintObjectKind::Line); });
    add("actRect", QStringLiteral("Прямоугольник"), [this] { InsertObject(TPrintObjectKind::Rect); });
    add("actPicture", QStringLiteral("Рисунок"), [this] { InsertObject(TPrintObjectKind::Picture); });
    // The button exists only when a class for QR codes is registered; it also supplies the
    // caption.
    if (const TPrintObjectClass *qr = FindPrintObjectClass(TPrintObjectKind::QRCode))
        add("actQRCode", qr->description, [this] { InsertObject(TPrintObjectKind::QRCode); });
    auto *bandMenu = new QMenu(this);
    for (const TDesignBandKind &k : DesignBandKinds) {
        const TPrintBandKind kind = k.kind;
        bandMenu->addAction(QString::fromUtf8(k.caption), this, [this, kind] { Guarded([&] { AddBand(kind); }); });
    }
    QAction *bandAction = bar->addAction(QStringLiteral("Бэнд"));
    bandAction->setObjectName(QStringLiteral("actBand"));
    bandAction->setMenu(bandMenu);
    // The action has no command of its own, so a click has to open the menu straight away.
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(bandAction)))
        button->setPopupMode(QToolButton::InstantPopup);
    add("actBandUp", QStringLiteral("Выше"), [this] { MoveBand(-1); });
    add("actBandDown", QStringLiteral("Ниже"), [this] { MoveBand(1); });
    bar->addSeparator();
    sceneKey(add("actDelete", QStringLiteral("Удалить"), [this] { DeleteSelection(); }), QKeySequence::Delete);
    sceneKey(add("actCopy", QStringLiteral("Копировать"), [this] { CopySelection(); }), QKeySequence::Copy);
    sceneKey(add("actPaste", QStringLiteral("Вставить"), [this] { Paste(); }), QKeySequence::Paste);
    bar->addSeparator();
    add("actPreview", QStringLiteral("Просмотр"), [this] { ShowPreview(); });
    add("actXml", QStringLiteral("XML"), [this] { EditXml(); });
    const struct
    {
        Qt::Key key;
        double dx, dy;
    } arrows[] = {{Qt::Key_Left, -1, 0}, {Qt::Key_Right, 1, 0}, {Qt::Key_Up, 0, -1}, {Qt::Key_Down, 0, 1}};
    // Makes eight actions without buttons: each arrow alone moves, with Shift it sizes. Right
    // gives dx = +GridStep; Shift+Up gives dy = -GridStep, which makes the selection lower in
    // height.
    for (const auto &arrow : arrows)
        for (const bool resize : {false, true}) {
            auto *action = new QAction(this);
            const double dx = arrow.dx * GridStep, dy = arrow.dy * GridStep;
            connect(action, &QAction::triggered, this,
                    [this, dx, dy, resize] { Guarded([&] { NudgeSelection(dx, dy, resize); }); });
            sceneKey(action,
                     QKeySequence(resize ? QKeyCombination(Qt::ShiftModifier, arrow.key) : QKeyCombination(arrow.key)));
        }

    m_view->setObjectName(QStringLiteral("DesignView"));
    m_view->setDragMode(QGraphicsView::RubberBandDrag);
    m_view->setBackgroundBrush(QColor(150, 150, 150));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The scene's unit is the millimetre. On a screen of 96 dots per inch the factor is 96 / 25.4,
    // about 3.78 pixels a millimetre.
    const double pixelsPerMM = m_view->logicalDpiX() / 25.4;
    m_view->setTransform(QTransform::fromScale(pixelsPerMM, pixelsPerMM));
    m_preview->SetItemEditing(false);
    m_tabs->addTab(m_view, QStringLiteral("Страница1"));
    m_tabs->addTab(m_preview, QStringLiteral("Просмотр"));
    // Index 1 is the preview tab, by the order of the addTab calls above. Opening it prepares the
    // report again, so it shows the template with its unsaved edits.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            Guarded([this] { ShowPreview(); });
    });
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] { SelectionChanged(); });

    m_panelArea->setWidgetResizable(true);
    m_panelArea->setMinimumWidth(280);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_panelArea);
    splitter->setStretchFactor(0, 1);
    m_error->setObjectName(QStringLiteral("DesignerError"));
    m_error->setStyleSheet(QStringLiteral("color: red"));
    m_error->setWordWrap(true);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btClose"));
    // Without this, Enter in one of the dialog's fields could press the button and close the
    // designer.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &TPrintDesigner::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_error, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    resize(1100, 750);

    Rebuild();
    RefreshPanel();
}

TPrintDesigner::~TPrintDesigner()
{
    // Deleting selected items makes the scene report a changed selection, and that signal must not
    // reach a designer that is being destroyed.
    m_scene->disconnect(this);
    // The commands and items point back here; they go first.
    m_undo->clear();
    // The list goes before the items it points to, so it never holds pointers to deleted ones.
    m_bands.clear();
    m_scene->clear();
}

// Names are matched without regard to case. Giving a name again replaces the data set but keeps
// its place in the order and the spelling of the first call.
void TPrintDesigner::SetDataset(const QString &name, TDataSet *dataSet)
{
    if (!m_datasets.contains(name.toUpper()))
        m_datasetOrder << name;
    m_datasets.insert(name.toUpper(), dataSet);
}

void TPrintDesigner::SetVariables(const QVariantMap &variables)
{
    m_variables = variables;
}

void TPrintDesigner::SetVariableHandler(std::function<bool(const QString &, QVariant &)> handler)
{
    m_variableHandler = std::move(handler);
}

void TPrintDesigner::SetEngineSetup(std::function<void(TPrintEngine &)> setup)
{
    m_engineSetup = std::move(setup);
}

// Follows the undo stack, so undoing back to the last saved step counts as unmodified again.
bool TPrintDesigner::Modified() const
{
    return !m_undo->isClean();
}

QString TPrintDesigner::LastError() const
{
    return m_error->text();
}

// Returns false and shows the reason in the error label when the template is refused or cannot be
// written. EditXml and reject rely on the result to stop instead of losing the edits.
bool TPrintDesigner::Save()
{
    m_error->clear();
    try {
        // What the reader would refuse is not written: the file keeps the
        // last template that loads.
        const QString refused = TPrintTemplate::Check(m_template.SaveToText());
        if (!refused.isEmpty())
            throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(m_fileName, refused));
        m_template.SaveToFile(m_fileName);
    } catch (const Exception &e) {
        m_error->setText(e.message());
        return false;
    }
    // Stays set for the rest of the session, even if later edits are discarded, and decides the
    // dialog's result. The clean mark, in contrast, is lost with the next edit.
    m_saved = true;
    m_undo->setClean();
    return true;
}

// Gives null for an index out of range, as ObjectItem does; Select uses this to pass over places
// that do not exist.
QGraphicsItem *TPrintDesigner::BandItem(int band) const
{
    return band >= 0 && band < int(m_bands.size()) ? m_bands[band] : nullptr;
}

QGraphicsItem *TPrintDesigner::ObjectItem(int band, int object) const
{
    if (band < 0 || band >= int(m_bands.size()) || object < 0 || object >= int(m_bands[band]->objects.size()))
        return nullptr;
    return m_bands[band]->objects[object];
}

// The order is fixed: bands from the top, each band before its own objects, objects by index. With
// band 1 and its objects 0 and 2 selected the result is {1,-1}, {1,0}, {1,2}. DeleteSelection,
// AddBand and CurrentBand depend on this order.
std::vector<TPrintDesigner::TPlace> TPrintDesigner::Selection() const
{
    std::vector<TPlace> places;
    for (const TBandItem *band : m_bands) {
        if (band->isSelected())
            places.emplace_back(band->Index(), -1);
        for (const TObjectItem *object : band->objects)
            if (object->isSelected())
                places.emplace_back(object->Band(), object->Index());
    }
    return places;
}

// Each item changed makes the scene send its own signal. They are muted here, so the panel is
// rebuilt once at the end, or not at all when the caller has already set m_applying.
void TPrintDesigner::Select(const std::vector<TPlace> &places)
{
    const bool was = std::exchange(m_applying, true);
    m_scene->clearSelection();
    for (const TPlace &p : places)
        if (QGraphicsItem *item = p.second < 0 ? BandItem(p.first) : ObjectItem(p.first, p.second))
            item->setSelected(true);
    m_applying = was;
    SelectionChanged();
}

// The band that receives new and pasted objects: the first one in the selection, else the first
// MasterData band, else band 0. The result is -1 only for a template without bands.
int TPrintDesigner::CurrentBand() const
{
    const std::vector<TPlace> selection = Selection();
    if (!selection.empty())
        return selection.front().first;
    for (int i = 0; i < int(m_template.bands.size()); ++i)
        if (m_template.bands[i].kind == TPrintBandKind::MasterData)
            return i;
    return m_template.bands.empty() ? -1 : 0;
}

// The common way for edits that keep the selection: the function changes a copy, and the copy
// reaches m_template through the command's redo. If the function throws, the template is
// untouched.
void TPrintDesigner::Change(const QString &text, const std::function<void(TPrintTemplate &)> &change, int mergeKey)
{
    TPrintTemplate changed = m_template;
    change(changed);
    // An edit without effect leaves no undo step and does not disturb the redo steps still on the
    // stack.
    if (changed == m_template)
        return;
    const std::vector<TPlace> selection = Selection();
    m_undo->push(new TCommand(this, text, m_template, std::move(changed), selection, selection, mergeKey));
}

// Copies the places and sizes of all items back into a template after a drag. The items' indexes
// must match m_template here, which holds because a drag never adds or removes items.
void TPrintDesigner::CommitGeometry()
{
    TPrintTemplate moved = m_template;
    for (const TBandItem *band : m_bands) {
        TPrintBand &b = moved.bands[band->Index()];
        b.height = band->height;
        for (const TObjectItem *item : band->objects) {
            TPrintObject &o = b.objects[item->Index()];
            o.left = item->pos().x();
            o.top = item->pos().y();
            o.width = item->size.width();
            o.height = item->size.height();
        }
    }
    Change(QStringLiteral("Перемещение"), [&moved](TPrintTemplate &t) { t = moved; });
}

// Adds an object with a starting size in millimetres to the current band. It pushes its own
// command instead of using Change, because the selection afterwards is the new object.
void TPrintDesigner::InsertObject(TPrintObjectKind kind)
{
    const int band = CurrentBand();
    if (band < 0)
        throw Exception(QStringLiteral("В шаблоне нет бэнда: сначала добавьте бэнд"));
    TPrintObject o;
    o.kind = kind;
    o.name = FreeName(m_template, ObjectPrefix(kind));
    o.fontFamily = QStringLiteral("Arial");
    o.fontSize = NewTextFontSize;
    switch (kind) {
    case TPrintObjectKind::Text:
        o.width = 50;
        o.height = 5;
        break;
    case TPrintObjectKind::Line: o.width = 50; break;
    case TPrintObjectKind::Rect:
        o.width = 30;
        o.height = 15;
        break;
    case TPrintObjectKind::Picture:
    case TPrintObjectKind::QRCode:
        o.width = 20;
        o.height = 20;
        // A new picture gets a frame on all sides; a QR code starts without one.
        o.frame = kind == TPrintObjectKind::QRCode ? PrintFrameNone : PrintFrameAll;
        break;
    }
    TPrintTemplate changed = m_template;
    changed.bands[band].objects.push_back(o);
    // Worked out now, because the copy is moved into the command in the next statement.
    const int index = int(changed.bands[band].objects.size()) - 1;
    m_undo->push(new TCommand(this, QStringLiteral("Вставка"), m_template, std::move(changed), Selection(),
                              {{band, index}}, -1));
}

void TPrintDesigner::AddBand(TPrintBandKind kind)
{
    TPrintBand band;
    band.kind = kind;
    band.name = FreeName(m_template, QStringLiteral("Band"));
    band.height = 10;
    // Only these two kinds start with a data set: the first known name, if there is one.
    if (kind == TPrintBandKind::MasterData || kind == TPrintBandKind::DetailData) {
        const QStringList names = DatasetNames();
        if (!names.isEmpty())
            band.dataset = names.first();
    }
    const std::vector<TPlace> selection = Selection();
    // Goes below the last band touched by the selection, or to the end when nothing is selected.
    // With objects of bands 0 and 2 selected, the new band gets index 3.
    const int at = selection.empty() ? int(m_template.bands.size()) : selection.back().first + 1;
    TPrintTemplate changed = m_template;
    changed.bands.insert(changed.bands.begin() + at, band);
    m_undo->push(
        new TCommand(this, QStringLiteral("Новый бэнд"), m_template, std::move(changed), selection, {{at, -1}}, -1));
}

// Swaps the first selected band with its neighbour, -1 for up and 1 for down. With no selection,
// or at either end of the template, nothing happens.
void TPrintDesigner::MoveBand(int delta)
{
    const std::vector<TPlace> selection = Selection();
    if (selection.empty())
        return;
    const int from = selection.front().first, to = from + delta;
    if (to < 0 || to >= int(m_template.bands.size()))
        return;
    TPrintTemplate changed = m_template;
    std::swap(changed.bands[from], changed.bands[to]);
    std::vector<TPlace> after;
    // The selection follows the content. When bands 1 and 2 swap, {1,-1} becomes {2,-1} and {2,0}
    // becomes {1,0}; places in other bands stay.
    for (TPlace p : selection) {
        if (p.first == from)
            p.first = to;
        else if (p.first == to)
            p.first = from;
        after.push_back(p);
    }
    m_undo->push(
        new TCommand(this, QStringLiteral("Порядок бэндов"), m_template, std::move(changed), selection, after, -1));
}

void TPrintDesigner::DeleteSelection()
{
    const std::vector<TPlace> selection = Selection();
    if (selection.empty())
        return;
    // Objects go first, while the band indexes are still valid, and the bands in a second pass.
    // With objects 1 and 3 of a band selected, 3 is erased before 1; the other way round, index 3
    // would already mean the next object.
    TPrintTemplate changed = m_template;
    // From the end, so that the places still to delete keep their indexes; a
    // deleted band takes its objects with it.
    for (auto p = selection.rbegin(); p != selection.rend(); ++p) {
        auto &objects = changed.bands[p->first].objects;
        if (p->second >= 0)
            objects.erase(objects.begin() + p->second);
    }
    for (auto p = selection.rbegin(); p != selection.rend(); ++p)
        if (p->second < 0)
            changed.bands.erase(changed.bands.begin() + p->first);
    m_undo->push(new TCommand(this, QStringLiteral("Удаление"), m_template, std::move(changed), selection, {}, -1));
}

void TPrintDesigner::CopySelection()
{
    std::vector<TPrintObject> copied;
    for (const TPlace &p : Selection())
        if (p.second >= 0)
            copied.push_back(m_template.bands[p.first].objects[p.second]);
    // With no object selected the earlier copies are kept, so pressing the copy key on a band does
    // not empty them.
    if (!copied.empty())
        m_clipboard = std::move(copied);
}

void TPrintDesigner::Paste()
{
    const int band = CurrentBand();
    if (band < 0 || m_clipboard.empty())
        return;
    TPrintTemplate changed = m_template;
    std::vector<TPlace> pasted;
    // Each object is taken by value, so the clipboard keeps the original places and can be pasted
    // again. Names are looked up in the growing copy, not in m_template; otherwise two pasted
    // texts would get the same name.
    for (TPrintObject o : m_clipboard) {
        // Pasted copies lie a grid step off their originals and get names of
        // their own.
        o.left += GridStep;
        o.top += GridStep;
        o.name = FreeName(changed, ObjectPrefix(o.kind));
        changed.bands[band].objects.push_back(o);
        pasted.emplace_back(band, int(changed.bands[band].objects.size()) - 1);
    }
    m_undo->push(
        new TCommand(this, QStringLiteral("Вставка"), m_template, std::move(changed), Selection(), pasted, -1));
}

// Handles the arrow keys. The step is added to the present value without snapping, so an object
// off the grid keeps its distance from it. With nothing selected the copy stays equal and Change
// pushes no step.
void TPrintDesigner::NudgeSelection(double dx, double dy, bool resize)
{
    const std::vector<TPlace> selection = Selection();
    Change(resize ? QStringLiteral("Размер") : QStringLiteral("Перемещение"), [&](TPrintTemplate &t) {
        for (const TPlace &p : selection) {
            // A band has no position of its own, so moving leaves it alone, and sizing uses only
            // the vertical step.
            if (p.second < 0) {
                if (resize)
                    t.bands[p.first].height = std::max(0.0, t.bands[p.first].height + dy);
                continue;
            }
            TPrintObject &o = t.bands[p.first].objects[p.second];
            if (resize) {
                // Sizes and places stop at 0 here, whereas the panel's fields also take negative
                // values.
                o.width = std::max(0.0, o.width + dx);
                o.height = std::max(0.0, o.height + dy);
            } else {
                o.left = std::max(0.0, o.left + dx);
                o.top = std::max(0.0, o.top + dy);
            }
        }
    });
}

// The caller's own setup runs last, so it finds an engine that already has the data sets and
// variables and can replace them.
void TPrintDesigner::SetupEngine(TPrintEngine &engine) const
{
    for (const QString &name : m_datasetOrder)
        engine.SetDataset(name, m_datasets.value(name.toUpper()));
    engine.SetVariables(m_variables);
    if (m_variableHandler)
        engine.SetVariableHandler(m_variableHandler);
    if (m_engineSetup)
        m_engineSetup(engine);
}

// Prepares the report completely before the preview is touched: if the engine throws, the earlier
// preview stays as it was.
void TPrintDesigner::ShowPreview()
{
    auto engine = std::make_unique<TPrintEngine>(m_template);
    SetupEngine(*engine);
    TPreparedReport report = engine->Prepare();
    m_preview->SetEngine(engine.get());
    m_preview->SetReport(std::move(report));
    // This frees the previous engine, so it must come after the preview has received the new
    // engine and the new report.
    m_previewEngine = std::move(engine);
    // Switching the tab sends currentChanged, which calls this method again; the test ends the
    // repetition there, because tab 1 is then current.
    if (m_tabs->currentIndex() != 1)
        m_tabs->setCurrentIndex(1);
}

// The text editor works on the file and not on m_template, so open edits are saved first. If that
// save is refused, the editor does not open and nothing is lost.
void TPrintDesigner::EditXml()
{
    if (Modified() && !Save())
        return;
    TPrintTemplateEditor editor(m_fileName, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    m_saved = true;
    ReloadFromFile();
}

// Loads before anything is dropped, so a file that cannot be read leaves the template and its undo
// steps in place.
void TPrintDesigner::ReloadFromFile()
{
    TPrintTemplate loaded = TPrintTemplate::LoadFromFile(m_fileName);
    // The old steps hold templates from before the file was replaced. Clearing also makes the
    // stack clean, so the designer counts as unmodified.
    m_undo->clear();
    ApplyTemplate(loaded, {});
}

// Escape and the window's close button arrive here too, since QDialog passes both to reject, so
// the question about unsaved edits cannot be bypassed that way.
void TPrintDesigner::reject()
{
    if (Modified()) {
        const auto answer =
            QMessageBox::question(this, Caption, QStringLiteral("Сохранить изменения шаблона?"),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel, or a save that fails, keeps the designer open; No goes on without saving.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !Save()))
            return;
    }
    // Accepted means that the file was written at some time during the session. Saving once,
    // editing further and answering No still ends with Accepted.
    done(m_saved ? QDialog::Accepted : QDialog::Rejected);
}

// Puts a template and a selection into the scene for redo, undo and reload. The items are reused
// when the number of bands and the number of objects in each band agree; otherwise the scene is
// built anew.
void TPrintDesigner::ApplyTemplate(const TPrintTemplate &t, const std::vector<TPlace> &selection)
{
    const bool was = std::exchange(m_applying, true);
    // Only the counts matter, not the contents: swapping two bands with three objects each keeps
    // the items and just fills them with other values.
    bool same = m_bands.size() == t.bands.size();
    for (std::size_t i = 0; same && i < t.bands.size(); ++i)
        same = m_bands[i]->objects.size() == t.bands[i].objects.size();
    m_template = t;
    if (same) {
        // Items change in place: a mouse event of one of them may be running.
        for (TBandItem *band : m_bands) {
            const TPrintBand &b = m_template.bands[band->Index()];
            band->SetSize(band->width, b.height);
            band->title = BandCaption(b.kind) + QStringLiteral(": ") + b.name +
                          (b.dataset.isEmpty() ? QString() : QStringLiteral(" (") + b.dataset + QLatin1Char(')'));
            // SetSize does nothing for an unchanged size, so a new title alone needs its own
            // repaint.
            band->update();
            for (TObjectItem *object : band->objects)
                object->SetObject(b.objects[object->Index()]);
        }
        Layout();
    } else
        Rebuild();
    // m_applying is still set, so the selection signals are muted and the panel is refreshed just
    // once, by the last line.
    Select(selection);
    m_applying = was;
    RefreshPanel();
}

// Throws all items away and creates them from m_template. The new items are unselected;
// ApplyTemplate restores the selection afterwards.
void TPrintDesigner::Rebuild()
{
    const bool was = std::exchange(m_applying, true);
    // Emptied before the scene deletes the items, because Selection() walks this list and must not
    // meet deleted ones.
    m_bands.clear();
    m_scene->clear();
    auto *page = m_scene->addRect(QRectF(), QPen(Qt::NoPen), QBrush(Qt::white));
    page->setZValue(-2);
    // The mark by which Layout finds the sheet again. The low z value keeps the sheet behind the
    // bands.
    page->setData(0, QStringLiteral("page"));
    for (int i = 0; i < int(m_template.bands.size()); ++i) {
        const TPrintBand &b = m_template.bands[i];
        auto *band = new TBandItem(this, i);
        // Set directly, as the item is not in the scene yet; the width follows from Layout.
        band->height = b.height;
        band->title = BandCaption(b.kind) + QStringLiteral(": ") + b.name +
                      (b.dataset.isEmpty() ? QString() : QStringLiteral(" (") + b.dataset + QLatin1Char(')'));
        m_scene->addItem(band);
        m_bands.push_back(band);
        for (int j = 0; j < int(b.objects.size()); ++j) {
            auto *object = new TObjectItem(this, band, j);
            object->SetObject(b.objects[j]);
            band->objects.push_back(object);
        }
    }
    Layout();
    m_applying = was;
}

// Stacks the bands below each other inside the margins, each with a gap above it for its title. It
// uses the heights of the items and not of the template, so it also works in the middle of a drag.
void TPrintDesigner::Layout()
{
    const TPrintPageSettings &p = m_template.page;
    const double width = p.PageWidth() - p.marginLeft - p.marginRight;
    double y = p.marginTop + BandGap;
    for (TBandItem *band : m_bands) {
        band->SetSize(width, band->height);
        band->setPos(p.marginLeft, y);
        // With a top margin of 10, a gap of 5 and heights of 20 and 8, the bands start at 15 and
        // 40, and y ends at 53.
        y += band->height + BandGap;
    }
    // The sheet is at least as high as the paper and grows when the bands and their title gaps
    // need more room.
    const QRectF pageRect(0, 0, p.PageWidth(), std::max(p.PageHeight(), y + p.marginBottom));
    // Only the rectangle added by Rebuild carries this mark, so the cast to a rectangle item
    // holds.
    for (QGraphicsItem *item : m_scene->items())
        if (item->data(0).toString() == QLatin1String("page"))
            static_cast<QGraphicsRectItem *>(item)->setRect(pageRect);
    m_scene->setSceneRect(pageRect.adjusted(-5, -5, 5, 5));
}

// Changes made by code are ignored while m_applying is set; the code that set the flag refreshes
// the panel itself when needed.
void TPrintDesigner::SelectionChanged()
{
    if (!m_applying)
        RefreshPanel();
}

// The names written in the template come first, followed by those given with SetDataset that it
// lacks, compared without regard to case.
QStringList TPrintDesigner::DatasetNames() const
{
    QStringList names = m_template.datasets;
    for (const QString &name : m_datasetOrder)
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

// Lists "name.field" only for data sets given to the designer. A name that exists only in the
// template has no fields to ask for and is left out.
QStringList TPrintDesigner::FieldPicks() const
{
    QStringList picks;
    for (const QString &name : m_datasetOrder)
        if (const TDataSet *ds = m_datasets.value(name.toUpper()))
            for (const QString &field : ds->FieldNames())
                picks << name + QLatin1Char('.') + field;
    return picks;
}

void TPrintDesigner::RefreshPanel()
{
    // An edit in the panel keeps the panel: its field has the focus.
    if (m_panelEditing)
        return;
    // Objects win over bands when both are selected, and the page is shown when neither is. The
    // first selected object or band decides which rows appear and which values they show, while
    // the setters write to all selected ones of that sort.
    const std::vector<TPlace> selection = Selection();
    auto *panel = new TPanel(this, selection);
    std::vector<TPlace> objects, bands;
    for (const TPlace &p : selection)
        (p.second >= 0 ? objects : bands).push_back(p);
    if (!objects.empty()) {
        const TPrintObject &o = m_template.bands[objects.front().first].objects[objects.front().second];
        const bool text = o.kind == TPrintObjectKind::Text;
        const bool code = o.kind == TPrintObjectKind::QRCode;
        const bool picture = o.kind == TPrintObjectKind::Picture;
        panel->Heading(objects.size() > 1 ? QStringLiteral("Объекты: %1").arg(objects.size()) : o.name);
        // The name row needs a single object, since its setter would give the same name to
        // several.
        if (objects.size() == 1)
            panel->Line("name", QStringLiteral("Имя"), o.name,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.name = v.toString(); }));
        if (text || code)
            panel->Memo("text", QStringLiteral("Текст"), o.text,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.text = v.toString(); }));
        const QStringList picks = FieldPicks();
        if (text)
            // A picked field goes into the text as an expression.
            panel->Choice("field", QStringLiteral("Поле данных"), QStringList{QString()} + picks, 0,
                          panel->Objects([picks](TPrintObject &x, const QVariant &v) {
                              // Item 0 of the list is blank, so the index is one ahead of picks:
                              // choosing item 2 appends picks[1] in brackets.
                              if (v.toInt() > 0)
                                  x.text += QLatin1Char('[') + picks[v.toInt() - 1] + QLatin1Char(']');
                          }));
        if (picture)
            panel->Pick("field", QStringLiteral("Поле данных"), QStringList{QString()} + picks, o.pictureField,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.pictureField = v.toString(); }));
        if (code)
            panel->Pick("field", QStringLiteral("Поле данных"), QStringList{QString()} + picks,
                        o.dataSet.isEmpty() ? QString() : o.dataSet + QLatin1Char('.') + o.dataField,
                        panel->Objects([](TPrintObject &x, const QVariant &v) {
                            // Split at the first dot: "Orders.Total" gives the data set "Orders"
                            // and the field "Total". Text without a dot clears both.
                            const QString pick = v.toString();
                            const qsizetype dot = pick.indexOf(QLatin1Char('.'));
                            x.dataSet = dot < 0 ? QString() : pick.left(dot);
                            x.dataField = dot < 0 ? QString() : pick.mid(dot + 1);
                        }));
        if (text) {
            panel->Line("format", QStringLiteral("Формат"), o.displayFormat,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.displayFormat = v.toString(); }));
            panel->Line("font", QStringLiteral("Шрифт"), o.fontFamily,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.fontFamily = v.toString(); }));
            panel->Number("size", QStringLiteral("Размер шрифта"), o.fontSize, 1, 500,
                          panel->Objects([](TPrintObject &x, const QVariant &v) { x.fontSize = v.toDouble(); }));
            panel->Flag("bold", QStringLiteral("Жирный"), o.bold,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.bold = v.toBool(); }));
            panel->Flag("italic", QStringLiteral("Курсив"), o.italic,
                        panel->Objects([](TPrintObject &x, const QVariant &v) { x.italic = v.toBool(); }));
            panel->Colour("color", QStringLiteral("Цвет текста"), o.color, false,
                          panel->Objects([](TPrintObject &x, const QVariant &v) { x.color = v.value<QColor>(); }));
            // These tables are static, so the setters below can use them after this method has
            // returned. Their order must match the captions of the two lists.
            static const int horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
            static const int vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
            // An alignment that is not in the table gives the index one past the end, which
            // selects no item in the list.
            const int h =
                int(std::find(std::begin(horizontal), std::end(horizontal), o.alignment & Qt::AlignHorizontal_Mask) -
                    std::begin(horizontal));
            const int v =
                int(std::find(std::begin(vertical), std::end(vertical), o.alignment & Qt::AlignVertical_Mask) -
                    std::begin(vertical));
            panel->Choice("halign", QStringLiteral("По горизонтали"),
                          {QStringLiteral("Слева"), QStringLiteral("По центру"), QStringLiteral("Справа"),
                           QStringLiteral("По ширине")},
                          h, panel->Objects([](TPrintObject &x, const QVariant &value) {
                              // Only the horizontal part is replaced. Choosing item 0 for right
                              // and vertically centred text gives left and vertically centred.
                              x.alignment = horizontal[value.toInt()] | (x.alignment & Qt::AlignVertical_Mask);
                          }));
            panel->Choice("valign", QStringLiteral("По вертикали"),
                          {QStringLiteral("Сверху"), QStringLiteral("По центру"), QStringLiteral("Снизу")}, v,
                          panel->Objects([](TPrintObject &x, const QVariant &value) {
                              x.alignment = vertical[value.toInt()] | (x.alignment & Qt::AlignHorizontal_Mask);
                          }));
            panel->Flag("wrap", QStringLiteral("Перенос слов"), o.wordWrap,
                        panel->Objects([](TPrintObject &x, const QVariant &value) { x.wordWrap = value.toBool(); }));
            panel->Flag("stretch", QStringLiteral("Растягивать"), o.stretch,
                        panel->Objects([](TPrintObject &x, const QVariant &value) { x.stretch = value.toBool(); }));
        }
        if (text || picture || code) {
            const struct
            {
                const char *key;
                const char *caption;
                int side;
            } sides[] = {{"frameLeft", "Рамка слева", PrintFrameLeft},
                         {"frameTop", "Рамка сверху", PrintFrameTop},
                         {"frameRight", "Рамка справа", PrintFrameRight},
                         {"frameBottom", "Рамка снизу", PrintFrameBottom}};
            for (const auto &s : sides) {
                // Copied out of the array, because the setter lives as long as the panel while the
                // array ends with this block.
                const int side = s.side;
                panel->Flag(s.key, QString::fromUtf8(s.caption), o.frame & side,
                            panel->Objects([side](TPrintObject &x, const QVariant &value) {
                                // Each side is one bit: setting adds it and clearing removes it,
                                // so the other three sides keep their state.
                                x.frame = value.toBool() ? (x.frame | side) : (x.frame & ~side);
                            }));
            }
        }
        panel->Number("frameWidth", QStringLiteral("Толщина линии"), o.frameWidth, 0, 20,
                      panel->Objects([](TPrintObject &x, const QVariant &value) { x.frameWidth = value.toDouble(); }));
        panel->Colour(
            "frameColor", QStringLiteral("Цвет линии"), o.frameColor, false,
            panel->Objects([](TPrintObject &x, const QVariant &value) { x.frameColor = value.value<QColor>(); }));
        if (o.kind != TPrintObjectKind::Line)
            panel->Colour(
                "fill", QStringLiteral("Заливка"), o.fill, true,
                panel->Objects([](TPrintObject &x, const QVariant &value) { x.fill = value.value<QColor>(); }));
        if (code) {
            panel->Whole("margin", QStringLiteral("Поле кода"), o.codeMargin, 0, 100,
                         panel->Objects([](TPrintObject &x, const QVariant &value) { x.codeMargin = value.toInt(); }));
            panel->Whole(
                "pixelSize", QStringLiteral("Размер точки"), o.codePixelSize, 1, 100,
                panel->Objects([](TPrintObject &x, const QVariant &value) { x.codePixelSize = value.toInt(); }));
        }
        if (picture)
            panel->Command("load", QStringLiteral("Загрузить рисунок..."), [this, objects] {
                const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Рисунок"), QString(),
                                                                  QStringLiteral("Рисунки (*.png *.jpg *.jpeg)"));
                if (file.isEmpty())
                    return;
                QFile in(file);
                if (!in.open(QIODevice::ReadOnly))
                    throw Exception(QStringLiteral("Файл \"%1\" не прочитан: %2").arg(file, in.errorString()));
                const QByteArray data = in.readAll();
                // Data that Qt cannot decode is refused before the template changes. The template
                // then stores the bytes as read from the file, not the decoded image.
                if (QImage::fromData(data).isNull())
                    throw Exception(QStringLiteral("Файл \"%1\" не PNG и не JPEG").arg(file));
                // All selected objects get the same data in one undo step.
                Change(QStringLiteral("Рисунок"), [&](TPrintTemplate &t) {
                    for (const TPlace &p : objects)
                        t.bands[p.first].objects[p.second].pictureData = data;
                });
            });
        const struct
        {
            const char *key;
            const char *caption;
            double TPrintObject::*field;
        } places[] = {{"left", "Слева, мм", &TPrintObject::left},
                      {"top", "Сверху, мм", &TPrintObject::top},
                      {"width", "Ширина, мм", &TPrintObject::width},
                      {"height", "Высота, мм", &TPrintObject::height}};
        // A pointer to the member lets one loop make the four rows. It is copied for the setter,
        // which outlives the array.
        for (const auto &place : places) {
            const auto field = place.field;
            panel->Number(
                place.key, QString::fromUtf8(place.caption), o.*field, -1000, 10000,
                panel->Objects([field](TPrintObject &x, const QVariant &value) { x.*field = value.toDouble(); }));
        }
    } else if (!bands.empty()) {
        const TPrintBand &b = m_template.bands[bands.front().first];
        panel->Heading(BandCaption(b.kind) + QStringLiteral(": ") + b.name);
        QStringList kinds;
        int kindIndex = 0;
        for (const TDesignBandKind &k : DesignBandKinds) {
            // The number of captions collected so far is the index this kind is about to get.
            if (k.kind == b.kind)
                kindIndex = int(kinds.size());
            kinds << QString::fromUtf8(k.caption);
        }
        panel->Choice("kind", QStringLiteral("Вид"), kinds, kindIndex,
                      panel->Bands([](TPrintBand &x, const QVariant &v) { x.kind = DesignBandKinds[v.toInt()].kind; }));
        panel->Line("name", QStringLiteral("Имя"), b.name,
                    panel->Bands([](TPrintBand &x, const QVariant &v) { x.name = v.toString(); }));
        panel->Number("height", QStringLiteral("Высота, мм"), b.height, 0, 10000,
                      panel->Bands([](TPrintBand &x, const QVariant &v) { x.height = v.toDouble(); }));
        panel->Pick("dataset", QStringLiteral("Набор данных"), QStringList{QString()} + DatasetNames(), b.dataset,
                    [bandSetter = panel->Bands([](TPrintBand &x, const QVariant &v) { x.dataset = v.toString(); })](
                        TPrintTemplate &t, const QVariant &v) {
                        bandSetter(t, v);
                        // The template names every dataset its bands read.
                        const QString name = v.toString().trimmed();
                        if (!name.isEmpty() && !t.datasets.contains(name, Qt::CaseInsensitive))
                            t.datasets << name;
                    });
        const struct
        {
            const char *key;
            const char *caption;
            bool TPrintBand::*field;
        } flags[] = {{"stretch", "Растягивать", &TPrintBand::stretch},
                     {"newPage", "С новой страницы", &TPrintBand::startNewPage},
                     {"printOnFirstPage", "На первой странице", &TPrintBand::printOnFirstPage},
                     {"keepTogether", "Не разрывать", &TPrintBand::keepTogether},
                     {"drillDown", "Раскрывать группу", &TPrintBand::drillDown},
                     {"expanded", "Раскрыта", &TPrintBand::expanded}};
        // The rows differ only in the member they set, so another yes-or-no property of a band
        // needs just one more line in the table.
        for (const auto &f : flags) {
            const auto field = f.field;
            panel->Flag(f.key, QString::fromUtf8(f.caption), b.*field,
                        panel->Bands([field](TPrintBand &x, const QVariant &v) { x.*field = v.toBool(); }));
        }
        const struct
        {
            const char *key;
            const char *caption;
            QString TPrintBand::*field;
        } texts[] = {{"masterField", "Поле главного", &TPrintBand::masterField},
                     {"detailField", "Поле подчиненного", &TPrintBand::detailField},
                     {"condition", "Условие группы", &TPrintBand::condition},
                     {"outline", "Текст дерева", &TPrintBand::outline},
                     {"group", "Группа", &TPrintBand::group},
                     {"child", "Дочерний бэнд", &TPrintBand::child}};
        for (const auto &f : texts) {
            const auto field = f.field;
            panel->Line(f.key, QString::fromUtf8(f.caption), b.*field,
                        panel->Bands([field](TPrintBand &x, const QVariant &v) { x.*field = v.toString(); }));
        }
    } else {
        const TPrintPageSettings &p = m_template.page;
        panel->Heading(QStringLiteral("Страница"));
        const QStringList papers{QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A3"),
                                 QStringLiteral("Letter"), QStringLiteral("Custom")};
        // A paper name that is not in the list shows as A4, but the template keeps its own name
        // until the user picks one.
        panel->Choice("paper", QStringLiteral("Бумага"), papers, std::max<qsizetype>(0, papers.indexOf(p.paper)),
                      [papers](TPrintTemplate &t, const QVariant &v) {
                          // In the same order as the first four paper names. The fifth, "Custom",
                          // has no entry here.
                          static const QPageSize::PageSizeId sizes[] = {QPageSize::A4, QPageSize::A5, QPageSize::A3,
                                                                        QPageSize::Letter};
                          t.page.paper = papers[v.toInt()];
                          // A named paper also sets width and height, for example 148 x 210 mm for
                          // A5. "Custom" keeps the last ones as a starting point.
                          if (v.toInt() < 4) {
                              const QSizeF size = QPageSize(sizes[v.toInt()]).size(QPageSize::Millimeter);
                              t.page.width = size.width();
                              t.page.height = size.height();
                          }
                      });
        if (p.paper == QLatin1String("Custom")) {
            panel->Number("pageWidth", QStringLiteral("Ширина бумаги, мм"), p.width, 10, 10000,
                          [](TPrintTemplate &t, const QVariant &v) { t.page.width = v.toDouble(); });
            panel->Number("pageHeight", QStringLiteral("Высота бумаги, мм"), p.height, 10, 10000,
                          [](TPrintTemplate &t, const QVariant &v) { t.page.height = v.toDouble(); });
        }
        panel->Flag("landscape", QStringLiteral("Альбомная"), p.landscape,
                    [](TPrintTemplate &t, const QVariant &v) { t.page.landscape = v.toBool(); });
        const struct
        {
            const char *key;
            const char *caption;
            double TPrintPageSettings::*field;
        } margins[] = {{"marginLeft", "Поле слева, мм", &TPrintPageSettings::marginLeft},
                       {"marginTop", "Поле сверху, мм", &TPrintPageSettings::marginTop},
                       {"marginRight", "Поле справа, мм", &TPrintPageSettings::marginRight},
                       {"marginBottom", "Поле снизу, мм", &TPrintPageSettings::marginBottom}};
        for (const auto &m : margins) {
            const auto field = m.field;
            panel->Number(m.key, QString::fromUtf8(m.caption), p.*field, 0, 1000,
                          [field](TPrintTemplate &t, const QVariant &v) { t.page.*field = v.toDouble(); });
        }
        panel->Line("datasets", QStringLiteral("Наборы данных"), m_template.datasets.join(QStringLiteral(", ")),
                    [](TPrintTemplate &t, const QVariant &v) {
                        // The list is read anew from the text: blanks around names are cut and
                        // empty parts skipped, so "A, ,B" gives A and B.
                        t.datasets.clear();
                        for (const QString &name : v.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
                            if (!name.trimmed().isEmpty())
                                t.datasets << name.trimmed();
                    });
    }
    // The call may come from a button of the old panel, such as the one that loads a picture, so
    // that panel must survive until its signal has ended. setWidget alone would delete it at once.
    if (QWidget *old = m_panelArea->takeWidget())
        old->deleteLater();
    m_panelArea->setWidget(panel);
    m_panel = panel;
}

// Runs the designer as a modal dialog and tells whether the template file was saved, not whether
// the last edits were kept.
bool DesignPrintTemplate(const QString &fileName, QWidget *parent,
                         const std::function<void(TPrintDesigner &designer)> &give)
{
    TPrintDesigner designer(fileName, parent);
    // Called before the dialog opens, so data sets, variables and engine setup are in place for
    // the first preview. An empty function is allowed.
    if (give)
        give(designer);
    designer.exec();
    return designer.Saved();
}
