#pragma once

#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;
class QTimer;

// The scrolling line of a notice: plain text (markup in it is shown as it
// is, never interpreted) moved leftwards by a timer.
class TMarqueeView : public QWidget
{
    Q_OBJECT

public:
    explicit TMarqueeView(QWidget *parent = nullptr);
    void Start(const QString &text, const QColor &background, int scrollAmount);
    QString Text() const { return m_text; }
    int Offset() const { return m_offset; }
    int ScrollAmount() const { return m_step; }
    QMenu *PopupMenu() const { return m_popup; }
    void SetPopupMenu(QMenu *menu) { m_popup = menu; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Step();

    QString m_text;
    QColor m_background = Qt::black;
    int m_step = 3;
    int m_offset = 0;
    QTimer *m_timer;
    QPointer<QMenu> m_popup;
};

// The web message window: a borderless window on top of the others showing
// one scrolling notice of the message board. A left click on it opens the
// board in the auto-log-in browser; a right click does the same and then
// shows the notice's pop-up menu, if any. Clicks on the program's other
// windows pass untouched. The click watch (an application event filter)
// goes with the window.
class TKorvelWebMessage : public QWidget
{
    Q_OBJECT

public:
    explicit TKorvelWebMessage(QWidget *parent = nullptr);
    ~TKorvelWebMessage() override;

    // The notice text, its background ("#000000") and the scroll amount.
    void ShowMarquee(const QString &text, const QString &backgroundColour, int scrollAmount);
    TMarqueeView *Web() const { return m_web; }

    // The board page: "Settings.ini" [Main] "BoardUrl" with the log-in query.
    static QString BoardAddress();
    // Where a click sends the board's address; by default the main window's
    // OpenWebPage in the auto-log-in browser.
    void SetOpenBoard(std::function<void(const QString &address)> open) { m_openBoard = std::move(open); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool OnNotice(QObject *watched) const;

    TMarqueeView *m_web;
    std::function<void(const QString &address)> m_openBoard;
};
