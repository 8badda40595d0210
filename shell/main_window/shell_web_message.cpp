/*
 * Shows a board text as a line running across a small borderless window and turns clicks on it
 * into opening the board. ShowMarquee shows the window and starts the view, whose timer calls
 * Step; each step moves the offset and asks for a repaint. Clicks are caught by a filter on the
 * whole application, which OnNotice narrows to the view. A click takes the address from
 * BoardAddress and hands it to m_openBoard, by default OpenWebPage, which hides this window.
 */
#include "main_window/shell_web_message.h"

#include "login/shell_config.h"
#include "main_window/shell_main_window.h"
#include "main_window/shell_web_pages.h"

#include "fw_errors.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

TMarqueeView::TMarqueeView(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("Web"));
    setCursor(Qt::PointingHandCursor);
    m_timer->setInterval(30);
    connect(m_timer, &QTimer::timeout, this, [this] { Step(); });
}

void TMarqueeView::Start(const QString &text, const QColor &background, int scrollAmount)
{
    m_text = text;
    m_background = background.isValid() ? background : QColor(Qt::black);
    // At least 1, so an amount of 0 or below cannot halt the text or send it to the right.
    m_step = qMax(1, scrollAmount);
    m_offset = width();
    m_timer->start();
    update();
}

void TMarqueeView::Step()
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
    // With a width of 600, a step of 3 and a text measured at 300, the offset falls from 600 to
    // -300 in 300 ticks; the next one gives -303 and sets it back to 600.
    m_offset -= m_step;
    // Once the text has left on the left it comes in again on the right.
    if (m_offset < -textWidth)
        m_offset = width();
    update();
}

void TMarqueeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(QColor(0xcc, 0xcc, 0xcc));
    // drawText with a plain string never interprets markup.
    painter.drawText(QRect(m_offset, 0, width() * 4 + QFontMetrics(bold).horizontalAdvance(m_text), height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

TKorvelWebMessage::TKorvelWebMessage(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_web(new TMarqueeView(this))
{
    setObjectName(QStringLiteral("KorvelWebMessage"));
    setWindowTitle(QStringLiteral("KorvelWebMessage"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_web);
    resize(600, 24);
    m_openBoard = [](const QString &address) { OpenWebPage(TMainForm::Instance(), address, true, false, QString()); };
    qApp->installEventFilter(this);
    SetWebPageOverlay(this);
}

TKorvelWebMessage::~TKorvelWebMessage()
{
    qApp->removeEventFilter(this);
}

QString TKorvelWebMessage::BoardAddress()
{
    const QString board = TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
                              .ReadString(QStringLiteral("Main"), QStringLiteral("BoardUrl"));
    // An address that already has a query is continued with "&": "board?id=1" becomes
    // "board?id=1&AUTOLOG=TRUE&AUTOLOGPG=BOARD", while "board" gets "?" first.
    return board + (board.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
           QStringLiteral("AUTOLOG=TRUE&AUTOLOGPG=BOARD");
}

void TKorvelWebMessage::ShowMarquee(const QString &text, const QString &backgroundColour, int scrollAmount)
{
    // Comes first because showing the window lets the layout set the view's width, which Start
    // takes as the starting offset.
    show();
    m_web->Start(text, QColor(backgroundColour), scrollAmount);
}

bool TKorvelWebMessage::OnNotice(QObject *watched) const
{
    // The application filter also sees objects that are not widgets; for these the cast gives null
    // and the answer is false.
    auto *widget = qobject_cast<QWidget *>(watched);
    return widget && (widget == m_web || m_web->isAncestorOf(widget));
}

bool TKorvelWebMessage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) || !OnNotice(watched))
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::RightButton) {
        // A right click is a left click on the notice, then its menu.
        if (type == QEvent::MouseButtonPress) {
            Guarded([this] { m_openBoard(BoardAddress()); });
        } else if (QMenu *menu = m_web->PopupMenu()) {
            menu->popup(mouse->globalPosition().toPoint());
        }
        return true;
    }
    if (mouse->button() == Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress)
            Guarded([this] { m_openBoard(BoardAddress()); });
        // The release is swallowed as well, so the view does not get half a click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
