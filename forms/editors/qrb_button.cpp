/*
 * Paints a button with a picture over its caption and keeps it in step with a QAction. Image lists
 * hold pictures of one size by index, and the button picks a list by its state. The mouse and
 * enable handlers only set flags and ask for a repaint; paintEvent works out face, picture and
 * layout anew from those flags. A click triggers the action, and the action's changes come back
 * through ActionChange.
 */
#include "qrb_button.h"

#include "form_base.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

// --- Image list ------------------------------------------------------------------

TqrbImageList::TqrbImageList(int width, int height, QObject *parent)
    : QObject(parent), m_width(width), m_height(height)
{
}

// Every stored picture has the list's size, which paintEvent relies on for its layout. The
// proportions are not kept: a 32 by 16 picture in a 16 by 16 list is squeezed. The result is the
// new picture's index, 0 for the first.
int TqrbImageList::Add(const QPixmap &image)
{
    m_images.append(image.size() == QSize(m_width, m_height)
                        ? image
                        : image.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

QPixmap TqrbImageList::Image(int index) const
{
    // An index out of range, such as -1, gives a null pixmap, which the drawing routines test for
    // and skip.
    return index >= 0 && index < Count() ? m_images.at(index) : QPixmap();
}

void TqrbImageList::Draw(QPainter &painter, int x, int y, int index) const
{
    const QPixmap image = Image(index);
    if (!image.isNull())
        painter.drawPixmap(x, y, image);
}

namespace {

// The image's shape filled with one colour.
void DrawShape(QPainter &painter, int x, int y, const QPixmap &image, const QColor &color)
{
    if (image.isNull())
        return;
    // The shape is built on a transparent pixmap of its own, because the composition below would
    // otherwise mix with what the target already shows.
    QPixmap shape(image.size());
    shape.fill(Qt::transparent);
    QPainter p(&shape);
    p.drawPixmap(0, 0, image);
    // Keeps the fill only where the image has been drawn, in proportion to its opacity, so soft
    // edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(shape.rect(), color);
    p.end();
    painter.drawPixmap(x, y, shape);
}

} // namespace

void TqrbImageList::DrawMask(QPainter &painter, int x, int y, int index, const QColor &color) const
{
    DrawShape(painter, x, y, Image(index), color);
}

// --- Button ------------------------------------------------------------------------

TqrbButton::TqrbButton(QWidget *parent)
    : QAbstractButton(parent),
      m_color(QApplication::palette().color(QPalette::Button)),
      m_focusedColor(ColorFromBGR(0xD8ACB0)),
      m_pressedColor(ColorFromBGR(0xC7879F)),
      m_borderColor(ColorFromBGR(0x800000)),
      m_shadowColor(ColorFromBGR(0))
{
    setAttribute(Qt::WA_Hover);
    resize(60, 60);
}

void TqrbButton::SetNormal(TqrbImageList *list)
{
    m_normal = list;
    update();
}

void TqrbButton::SetDisabled(TqrbImageList *list)
{
    m_disabled = list;
    update();
}

void TqrbButton::SetHot(TqrbImageList *list)
{
    m_hot = list;
    update();
}

void TqrbButton::SetAction(QAction *action, bool keepDefaults)
{
    if (m_action)
        disconnect(m_action, nullptr, this, nullptr);
    m_action = action;
    // Without an action the button keeps the text, state and picture it had last.
    if (!action)
        return;
    // Later changes pass false and overwrite the button's values; keepDefaults counts only for the
    // first transfer below.
    connect(action, &QAction::changed, this, [this] {
        if (m_action)
            ActionChange(m_action, false);
    });
    connect(this, &QAbstractButton::clicked, action, &QAction::trigger);
    ActionChange(action, keepDefaults);
}

void TqrbButton::ActionChange(QAction *action, bool keepDefaults)
{
    if (!action)
        return;
    // With keepDefaults a value is taken only where the button still has its default. A button
    // captioned "Print" keeps that on binding to "Print all", but takes the action's text at the
    // action's next change.
    if (!keepDefaults || text().isEmpty())
        setText(action->text());
    // Under keepDefaults a button already disabled stays so, whatever the action says.
    if (!keepDefaults || isEnabled())
        setEnabled(action->isEnabled());
    if (!keepDefaults || toolTip().isEmpty())
        setToolTip(action->toolTip());
    // isVisibleTo is also true on a form not shown yet, where isVisible would be false and the
    // button would wrongly count as hidden.
    if (!keepDefaults || isVisibleTo(parentWidget()))
        setVisible(action->isVisible());
    // QAction has no such member, so this is read as a dynamic property; an invalid variant means
    // it was never set, and the button keeps its value.
    const QVariant context = action->property("HelpContext");
    if (context.isValid() && (!keepDefaults || HelpContext == 0))
        HelpContext = context.toInt();
    const QVariant keyword = action->property("HelpKeyword");
    if (keyword.isValid() && (!keepDefaults || HelpKeyword.isEmpty()))
        HelpKeyword = keyword.toString();
    const QVariant helpType = action->property("HelpType");
    // No value counts as unset here, so keepDefaults always leaves the button's own.
    if (helpType.isValid() && !keepDefaults)
        HelpType = helpType.toInt();
    const QVariant image = action->property("ImageIndex");
    if (image.isValid() && (!keepDefaults || m_imageIndex == 0))
        SetImageIndex(image.toInt());
    // An action's own picture serves a button that has no image list.
    if (!action->icon().isNull() && (!keepDefaults || icon().isNull()))
        setIcon(action->icon());
}

void TqrbButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    m_isHot = true;
    update();
}

void TqrbButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_isHot = false;
    update();
}

void TqrbButton::mousePressEvent(QMouseEvent *event)
{
    m_isPressed = true;
    update();
    QAbstractButton::mousePressEvent(event);
}

void TqrbButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base handler, which emits clicked: the action may run long or open a
    // dialog, and the button should already be drawn as released.
    m_isPressed = false;
    update();
    QAbstractButton::mouseReleaseEvent(event);
}

void TqrbButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TqrbButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect client = rect();
    const bool enabled = isEnabled();
    // A disabled button under the mouse is painted as if the mouse were elsewhere.
    const bool hot = m_isHot && enabled;

    // Face.
    TqrbImageList *images = m_normal;
    if (!hot) {
        if (!m_transparent)
            painter.fillRect(client, m_color);
    } else {
        QColor face = m_focusedColor;
        if (m_isPressed) {
            face = m_pressedColor;
            // The hot list serves only while the button is pressed; plain hovering keeps the
            // normal list, which also stands in when there is no hot one.
            images = m_hot ? m_hot.data() : m_normal.data();
        }
        painter.fillRect(client, face);
        painter.setPen(m_borderColor);
        painter.setBrush(Qt::NoBrush);
        // The frame runs one pixel inside the edge.
        painter.drawRect(client.adjusted(1, 1, -2, -2));
    }
    if (!enabled)
        images = m_disabled;

    // Sizes. Without an image list the button's own picture (its action's) is shown.
    const bool hasListImage = images && m_imageIndex >= 0;
    const bool hasIcon = !hasListImage && !m_normal && !icon().isNull();
    const QPixmap ownPicture =
        hasIcon ? icon().pixmap(iconSize(), devicePixelRatio(), enabled ? QIcon::Normal : QIcon::Disabled)
                : QPixmap();
    const bool hasImage = hasListImage || hasIcon;
    const QSize image = hasListImage ? QSize(images->Width(), images->Height()) : hasIcon ? iconSize() : QSize(0, 0);
    QSize caption(0, 0);
    QString shown = text();
    shown.remove(QLatin1Char('&'));
    const int flags = Qt::AlignCenter | Qt::TextExpandTabs;
    if (!shown.isEmpty()) {
        painter.setFont(font());
        const QFontMetrics metrics(font());
        // Shortened to the button's full width, so the caption measured next is of the text really
        // drawn.
        shown = metrics.elidedText(shown, Qt::ElideRight, client.width());
        caption = metrics.boundingRect(client, flags, shown).size();
    }

    // Layout: image over caption, both centred on the wider of them.
    const int column = qMax(image.width(), caption.width());
    // In a 60 by 60 button with a 32 by 32 image and a 40 by 14 caption the column is 40 wide: the
    // image goes to (14, 7), the caption to 10 across and 39 plus m_distance down.
    const int imageLeft = (client.width() - column) / 2 + (column - image.width()) / 2;
    const int imageTop = (client.height() - image.height() - caption.height()) / 2;
    const int captionLeft = (client.width() - column) / 2 + (column - caption.width()) / 2;
    const int captionTop = imageTop + image.height() + m_distance;

    if (!shown.isEmpty()) {
        QRect place(QPoint(captionLeft, captionTop), caption);
        if (enabled) {
            if (m_isPressed)
                place.translate(1, 1);
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(place, flags, shown);
        } else {
            // The light copy, one pixel down and right, must come first; the dark text over it
            // then looks engraved.
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(place.translated(1, 1), flags, shown);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(place, flags, shown);
        }
    }

    if (hasImage) {
        const QPixmap picture = hasListImage ? images->Image(m_imageIndex) : ownPicture;
        // Drawing into a rectangle scales the picture to the size used for the layout, whatever
        // its own pixel size.
        const auto draw = [&](int x, int y) {
            if (!picture.isNull())
                painter.drawPixmap(QRect(QPoint(x, y), image), picture);
        };
        // At rest and pressed, the picture sits one pixel down and right; hovering lifts it to its
        // exact place, and the shadow, if used, fills the spot it left.
        if (m_isPressed || !hot) {
            draw(imageLeft + 1, imageTop + 1);
        } else {
            if (m_useShadow)
                DrawShape(painter, imageLeft + 1, imageTop + 1, picture.scaled(image), m_shadowColor);
            draw(imageLeft, imageTop);
        }
    }
}
