/*
 * Keeps one wait window for a long operation and turns a press of Cancel into an exception.
 * ShowWaitForm creates the window hidden and disables the owner, WaitFormProgress shows it with
 * each report, and the outermost HideWaitForm enables the owner again and deletes it. Show and
 * hide calls must balance, also after a cancel.
 */
#include "form_progress.h"

#include "txt/fw_list_exchange.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Guarded pointers: they turn null when the widget is destroyed elsewhere, so the functions below
// test them before use.
QPointer<QWidget> g_owner;
QPointer<TFormProgress> g_waitForm;
} // namespace

TFormProgress::TFormProgress(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("Подождите идет выполнение операции"));

    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lbName"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lbCount"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setToolTip(QStringLiteral("Отмена"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    auto *barCaption = new QLabel(QStringLiteral("Выполнение"), this);

    auto *row = new QHBoxLayout;
    row->addWidget(m_name, 1);
    row->addWidget(m_count);
    row->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(barCaption);
    layout->addWidget(m_bar);

    // The click only sets a flag; the operation stops at its next WaitFormProgress call.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });

    // A fixed size: the usual one, or what the font in use needs for an
    // operation's name of about thirty characters on up to two lines.
    m_name->setWordWrap(true);
    const QFontMetrics metrics(m_name->font());
    m_name->setMinimumWidth(30 * metrics.averageCharWidth());
    m_name->setMinimumHeight(2 * metrics.lineSpacing());
    layout->activate();
    const QSize needed = layout->totalMinimumSize();
    // The larger value wins for each side: a needed size of 500 by 100 gives a window of 500 by
    // 126.
    setFixedSize(qMax(449, needed.width()), qMax(126, needed.height()));
    // At the left edge of the desktop, on the bottom of the work area.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->geometry();
        const QRect work = screen->availableGeometry();
        move(desktop.left(), work.height() - height());
    }
}

void TFormProgress::ShowProgress(const QString &caption, int count, int percent)
{
    if (!isVisible())
        show();
    m_bar->setValue(qBound(0, percent, 100));
    m_name->setText(caption);
    m_count->setText(count > 0 ? QString::number(count) : QString());
}

void SetWaitFormOwner(QWidget *mainWindow)
{
    g_owner = mainWindow;
}

void ShowWaitForm()
{
    // Three calls in a row leave m_nesting at 2: two hides count it back to 0 and the third
    // deletes the window.
    if (g_waitForm) {
        ++g_waitForm->m_nesting;
        return;
    }
    g_waitForm = new TFormProgress(g_owner);
    if (g_owner) {
        g_owner->setEnabled(false);
        // A disabled owner disables its windows too; this one keeps its Cancel.
        g_waitForm->setEnabled(true);
    }
}

void HideWaitForm()
{
    if (!g_waitForm)
        return;
    if (g_waitForm->m_nesting > 0) {
        --g_waitForm->m_nesting;
        return;
    }
    if (g_owner)
        g_owner->setEnabled(true);
    // Deleting clears g_waitForm too, so the next ShowWaitForm creates a fresh window with the
    // cancel flag unset.
    delete g_waitForm.data();
}

TFormProgress *WaitForm()
{
    return g_waitForm;
}

bool WaitFormProgress(const QString &caption, int count, int percent)
{
    if (!g_waitForm)
        return false;
    g_waitForm->ShowProgress(caption, count, percent);
    // Lets the click on Cancel arrive and the window repaint while the operation holds the thread.
    // A handler run here may hide the window, hence the second test of the pointer.
    QCoreApplication::processEvents();
    if (g_waitForm && g_waitForm->Cancelled())
        throw TIgnorExportException(OperationCancelledText);
    return true;
}
