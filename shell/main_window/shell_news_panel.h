#pragma once

#include "../login/shell_startup.h"

#include <QObject>
#include <QPointer>

#include <memory>

class IPageView;
class QTabWidget;
class TMainForm;

// The news pages under the task tree: one tab per page of the settings, a
// single page view moved onto the active tab. A page that logs the user in
// posts the web log-in with its first visit; a link in a page that does not
// leaves for the program's browser window unless it leads to a news page.
class TShellNewsPanel : public QObject
{
    Q_OBJECT

public:
    explicit TShellNewsPanel(TMainForm *window);
    ~TShellNewsPanel() override;

    // Builds the tabs of entries (none: the panel hides) and shows the first.
    void SetPages(const QList<TNewsEntry> &entries);
    // Navigates the view to the active tab's page.
    void ShowNewsPage();
    IPageView *View() const { return m_view.get(); }
    QTabWidget *Tabs() const { return m_tabs; }

private:
    void TabChanged(int index);
    bool BeforeNavigate(const QString &target);

    QPointer<TMainForm> m_window;
    QTabWidget *m_tabs;
    std::unique_ptr<IPageView> m_view;
    QList<TNewsEntry> m_entries;
};
