/*
 * Shows a report's chart a page of points at a time, with a toolbar to page, refresh and print.
 * Each move goes through SetPage, which clamps the number to the pages there are, and then
 * UpdateChartPage, which sets the horizontal axes to the page's slice and enables the buttons. The
 * page count is worked out from the series on every call, so code that changes the series must
 * call UpdateChartPage afterwards. Printing walks the same view through its pages and then returns
 * to the page shown.
 */
#include "report/flow_report_chart_page.h"

#include "fw_errors.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QXYSeries>

TReportChartPage::TReportChartPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChartPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    auto make = [this, bar](const char *name, const QString &caption, std::function<void()> run) {
        QAction *action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [run] { Guarded(run); });
    };
    make("tbChartFirst", QStringLiteral("На первую страницу"), [this] { SetPage(1); });
    make("tbChartPrev", QStringLiteral("Предыдущая страница"), [this] { SetPage(m_page - 1); });
    m_label = new QLabel(bar);
    bar->addWidget(m_label);
    make("tbChartNext", QStringLiteral("Следующая страница"), [this] { SetPage(m_page + 1); });
    make("tbChartLast", QStringLiteral("Последняя страницу"), [this] { SetPage(PageCount()); });
    make("tbChartPrint", QStringLiteral("Печать"), [this] { PrintWithDialog(); });
    m_bar = bar;
    layout->addWidget(bar);
    m_view = new QChartView(new QChart(), this);
    m_view->setObjectName(QStringLiteral("Chart"));
    layout->addWidget(m_view, 1);
}

void TReportChartPage::SetRefreshHandler(std::function<void()> handler)
{
    // A second call finds the action already there and swaps its handler. The old connection is
    // dropped first, else one click would run both handlers.
    QAction *refresh = Action(QStringLiteral("tbChartRefresh"));
    if (!refresh) {
        refresh = m_bar->addAction(QStringLiteral("Обновить"));
        refresh->setObjectName(QStringLiteral("tbChartRefresh"));
    }
    refresh->disconnect(this);
    connect(refresh, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
}

QChart *TReportChartPage::Chart() const
{
    return m_view->chart();
}

QAction *TReportChartPage::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TReportChartPage::SetPointsPerPage(int points)
{
    m_pointsPerPage = qMax(0, points);
    SetPage(1);
}

int TReportChartPage::PointCount() const
{
    // The longest series decides the number of pages. Series that are neither XY nor bar series
    // add nothing to the count.
    int count = 0;
    for (QAbstractSeries *series : Chart()->series()) {
        if (auto *xy = qobject_cast<QXYSeries *>(series))
            count = qMax(count, int(xy->count()));
        else if (auto *bars = qobject_cast<QAbstractBarSeries *>(series))
            for (QBarSet *set : bars->barSets())
                count = qMax(count, int(set->count()));
    }
    return count;
}

int TReportChartPage::PageCount() const
{
    const int points = PointCount();
    if (m_pointsPerPage <= 0 || points <= m_pointsPerPage)
        return 1;
    // Rounds up so that a partly filled last page counts: 25 points at 10 a page give (25 + 9) /
    // 10 = 3.
    return (points + m_pointsPerPage - 1) / m_pointsPerPage;
}

void TReportChartPage::SetPage(int page)
{
    m_page = qBound(1, page, PageCount());
    UpdateChartPage();
}

void TReportChartPage::UpdateChartPage()
{
    QChart *chart = Chart();
    chart->zoomReset();
    // The series may have become shorter since the page was chosen, so the number is clamped again
    // before it is used.
    m_page = qBound(1, m_page, PageCount());
    if (m_pointsPerPage > 0) {
        // Positions count from 0: page 3 at 10 points a page covers 20 to 29. A value axis takes
        // that full range, while a category axis stops at its last category, 24 when there are 25
        // of them.
        const int first = (m_page - 1) * m_pointsPerPage;
        const int last = first + m_pointsPerPage - 1;
        for (QAbstractAxis *axis : chart->axes(Qt::Horizontal)) {
            if (auto *values = qobject_cast<QValueAxis *>(axis))
                values->setRange(first, last);
            else if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis)) {
                const QStringList all = categories->categories();
                if (!all.isEmpty())
                    categories->setRange(all.value(first), all.value(qMin(last, int(all.size()) - 1)));
            }
        }
    }
    const int count = PageCount();
    m_label->setText(QString::asprintf("  Страница %d из %d ", m_page, count));
    Action(QStringLiteral("tbChartPrev"))->setEnabled(m_page > 1);
    Action(QStringLiteral("tbChartFirst"))->setEnabled(m_page > 1);
    Action(QStringLiteral("tbChartNext"))->setEnabled(m_page < count);
    Action(QStringLiteral("tbChartLast"))->setEnabled(m_page < count);
}

void TReportChartPage::Print(QPrinter *printer)
{
    // The loop below changes m_page through SetPage, so the user's page is remembered here and
    // shown again at the end.
    const int shown = m_page;
    QPainter painter;
    if (!painter.begin(printer))
        throw Exception(QStringLiteral("Не удалось начать печать"));
    const QRectF target = printer->pageLayout().paintRectPixels(printer->resolution());
    const int count = PageCount();
    for (int page = 1; page <= count; ++page) {
        if (page > 1)
            printer->newPage();
        // The live view is what gets rendered, so the page must be shown before it is drawn.
        SetPage(page);
        m_view->render(&painter, QRectF(0, 0, target.width(), target.height()));
    }
    painter.end();
    SetPage(shown);
}

void TReportChartPage::PrintWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(&printer);
}
