#pragma once

// The flat toolbar button of the list forms: an image of an image list above
// a caption, flat until the mouse is over it, then with a coloured face, a
// frame and its image lifted over a shadow.

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QAction;

// Images of one size, addressed by index.
class TqrbImageList : public QObject
{
    Q_OBJECT

public:
    TqrbImageList(int width, int height, QObject *parent = nullptr);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Count() const { return int(m_images.size()); }
    // Scaled to the list's size; answers the index.
    int Add(const QPixmap &image);
    QPixmap Image(int index) const;
    // The image, or its shape filled with one colour.
    void Draw(QPainter &painter, int x, int y, int index) const;
    void DrawMask(QPainter &painter, int x, int y, int index, const QColor &color) const;

private:
    int m_width;
    int m_height;
    QList<QPixmap> m_images;
};

class TqrbButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(QColor FocusedColor READ FocusedColor WRITE SetFocusedColor)
    Q_PROPERTY(QColor PressedColor READ PressedColor WRITE SetPressedColor)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(bool UseShadow READ UseShadow WRITE SetUseShadow)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int Distance READ Distance WRITE SetDistance)
    Q_PROPERTY(QString Caption READ text WRITE setText)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(QString HelpKeyword MEMBER HelpKeyword)
    Q_PROPERTY(int HelpType MEMBER HelpType)

public:
    explicit TqrbButton(QWidget *parent = nullptr);

    QColor Color() const { return m_color; }
    void SetColor(const QColor &value) { Store(m_color, value); }
    QColor FocusedColor() const { return m_focusedColor; }
    void SetFocusedColor(const QColor &value) { Store(m_focusedColor, value); }
    QColor PressedColor() const { return m_pressedColor; }
    void SetPressedColor(const QColor &value) { Store(m_pressedColor, value); }
    QColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(const QColor &value) { Store(m_borderColor, value); }
    QColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const QColor &value) { Store(m_shadowColor, value); }
    bool UseShadow() const { return m_useShadow; }
    void SetUseShadow(bool value) { Store(m_useShadow, value); }
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool value) { Store(m_transparent, value); }
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value) { Store(m_imageIndex, value); }
    int Distance() const { return m_distance; }
    void SetDistance(int value) { Store(m_distance, value); }

    // Image lists of the normal, disabled and pressed-under-the-mouse states;
    // a list that is destroyed is forgotten.
    TqrbImageList *Normal() const { return m_normal; }
    void SetNormal(TqrbImageList *list);
    TqrbImageList *Disabled() const { return m_disabled; }
    void SetDisabled(TqrbImageList *list);
    TqrbImageList *Hot() const { return m_hot; }
    void SetHot(TqrbImageList *list);

    int HelpContext = 0;
    QString HelpKeyword;
    int HelpType = 0;

    bool IsHot() const { return m_isHot; }
    bool IsPressed() const { return m_isPressed; }

    // Links the button to an action: clicking triggers it, and its changes
    // come back through ActionChange.
    void SetAction(QAction *action, bool keepDefaults = false);
    QAction *Action() const { return m_action; }
    // Takes the action's caption, enabled state, hint, help and image
    // ("ImageIndex", "HelpContext", "HelpKeyword", "HelpType" properties of
    // the action). keepDefaults keeps what the button already has.
    void ActionChange(QAction *action, bool keepDefaults);

    QSize sizeHint() const override { return QSize(60, 60); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    template<class T>
    void Store(T &slot, const T &value)
    {
        if (slot == value)
            return;
        slot = value;
        update();
    }

    QColor m_color;
    QColor m_focusedColor;
    QColor m_pressedColor;
    QColor m_borderColor;
    QColor m_shadowColor;
    bool m_useShadow = true;
    bool m_transparent = true;
    int m_imageIndex = -1;
    int m_distance = 5;
    QPointer<TqrbImageList> m_normal;
    QPointer<TqrbImageList> m_disabled;
    QPointer<TqrbImageList> m_hot;
    QPointer<QAction> m_action;
    bool m_isHot = false;
    bool m_isPressed = false;
};
