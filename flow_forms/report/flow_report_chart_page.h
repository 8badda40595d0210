#pragma once

// The chart page "График" of the report runner. Report forms put their
// series into Chart(); the page shows them a page of points at a time,
// pages through them and prints every page.

#include <QWidget>

#include <functional>

class QAction;
class QChart;
class QChartView;
class QLabel;
class QPrinter;
class QToolBar;

class TReportChartPage : public QWidget
{
    Q_OBJECT

public:
    explicit TReportChartPage(QWidget *parent = nullptr);

    QChart *Chart() const;
    QChartView *View() const { return m_view; }
    QLabel *PageLabel() const { return m_label; }
    QAction *Action(const QString &name) const;
    // Adds "Обновить" (tbChartRefresh) running handler.
    void SetRefreshHandler(std::function<void()> handler);

    // Points shown on one page (0: every point on one page).
    void SetPointsPerPage(int points);
    int PointsPerPage() const { return m_pointsPerPage; }
    int PageCount() const;
    int Page() const { return m_page; }
    void SetPage(int page);

    // Undoes any zoom, shows the page and enables the navigation.
    void UpdateChartPage();
    // Every page from the first, then back to the page shown.
    void Print(QPrinter *printer);
    void PrintWithDialog();

private:
    int PointCount() const;

    QChartView *m_view;
    QLabel *m_label;
    QToolBar *m_bar = nullptr;
    int m_pointsPerPage = 0;
    int m_page = 1;
};
