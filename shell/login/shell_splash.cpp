/*
 * Draws the start-up splash and can hold the program for a counted number of seconds on a message.
 * The constructor fixes the size from the font in use, and each resize cuts the window to an
 * ellipse. ShowStatus either paints a step and returns, or runs its own small event loop until the
 * time is up or the close button sets m_closePressed.
 */
#include "login/shell_splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

TfrmLoading::TfrmLoading(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmLoading"));
    // The window colour 15788249 is 0x00F0E8D9 in the platform's BGR order.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xD9, 0xE8, 0xF0));
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(60, 40, 60, 40);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("pMain"));
    m_caption->setAlignment(Qt::AlignCenter);
    QFont big = m_caption->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    m_caption->setFont(big);
    m_progress = new QLabel(this);
    m_progress->setObjectName(QStringLiteral("lbProgress"));
    m_progress->setAlignment(Qt::AlignCenter);
    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("bClose"));
    m_close->hide();
    connect(m_close, &QPushButton::clicked, this, [this] { m_closePressed = true; });
    layout->addStretch();
    layout->addWidget(m_caption);
    layout->addWidget(m_progress);
    layout->addWidget(m_close, 0, Qt::AlignCenter);
    layout->addStretch();
    // A fixed size: the usual one, or what the font in use needs for a caption
    // and a step of about twenty-five characters on up to two lines each,
    // inside the ellipse.
    for (QLabel *label : {m_caption, m_progress}) {
        const QFontMetrics metrics(label->font());
        label->setWordWrap(true);
        label->setMinimumWidth(25 * metrics.averageCharWidth());
        label->setMinimumHeight(2 * metrics.lineSpacing());
    }
    layout->activate();
    // The hidden button is not part of the layout's minimum, so its height and one spacing are
    // added by hand; otherwise the countdown would squeeze the labels.
    const QSize needed = layout->totalMinimumSize() + QSize(0, m_close->sizeHint().height() + layout->spacing());
    setFixedSize(qMax(420, needed.width()), qMax(220, needed.height()));
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmLoading::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setMask(QRegion(rect(), QRegion::Ellipse));
}

void TfrmLoading::SetCaption(const QString &caption)
{
    m_caption->setText(caption);
}

QString TfrmLoading::Caption() const
{
    return m_caption->text();
}

QString TfrmLoading::StatusText() const
{
    return m_progress->text();
}

void TfrmLoading::ShowStatus(const QString &text, int seconds)
{
    m_progress->setText(text);
    // A caller busy with loading does not return to the event loop, so the step is painted at
    // once.
    repaint();
    if (seconds <= 0)
        return;
    m_progress->clear();
    m_caption->setText(text);
    // A press left from an earlier wait would end this one immediately.
    m_closePressed = false;
    m_close->show();
    // With 3 seconds the button reads 3, 2, 1, each for about a second; a press ends both loops.
    for (int passed = 0; passed < seconds && !m_closePressed; ++passed) {
        m_close->setText(QStringLiteral("Закрыть(%1)").arg(seconds - passed));
        repaint();
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 1000 && !m_closePressed) {
            // Processing events lets the button's click arrive; the short sleep keeps the wait
            // from using a whole processor core.
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }
    m_close->hide();
    m_close->setText(QStringLiteral("Закрыть"));
}
