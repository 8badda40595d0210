/*
 * Keeps a single browser view and moves it between the news tabs. SetPages rebuilds the tabs and
 * calls TabChanged itself; later tab switches reach TabChanged through currentChanged. TabChanged
 * puts the view's widget on the shown page and lets ShowNewsPage load the address. A tab's index
 * is also the index of its entry in m_entries, so the two have to change together. Navigation in
 * the view is put to BeforeNavigate, which lets it go on or hands the target to OpenWebPage.
 */
#include "main_window/shell_news_panel.h"

#include "main_window/shell_main_window.h"
#include "main_window/shell_web_pages.h"

#include "form_browser_services.h"
#include "fw_errors.h"

#include <QTabWidget>
#include <QVBoxLayout>

TShellNewsPanel::TShellNewsPanel(TMainForm *window)
    : QObject(window), m_window(window), m_tabs(window->findChild<QTabWidget *>(QStringLiteral("pcWeb")))
{
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { Guarded([&] { TabChanged(index); }); });
}

TShellNewsPanel::~TShellNewsPanel()
{
    // The view's widget belongs to a tab page; it goes with it.
    if (m_view)
        m_view->OnBeforeNavigate = nullptr;
}

void TShellNewsPanel::SetPages(const QList<TNewsEntry> &entries)
{
    m_entries = entries;
    // Removing and adding tabs would otherwise fire currentChanged in mid-rebuild, when tabs and
    // m_entries do not match yet. The blocker also mutes setCurrentIndex(0) below, hence the
    // direct call of TabChanged(0).
    const QSignalBlocker block(m_tabs);
    // The view's widget is a child of one of the pages deleted below and would be destroyed with
    // it, so it is parked under the tab widget first.
    if (m_view) {
        m_view->Widget()->hide();
        m_view->Widget()->setParent(m_tabs);
    }
    while (m_tabs->count() > 0) {
        QWidget *page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        delete page;
    }
    for (const TNewsEntry &entry : entries) {
        auto *page = new QWidget(m_tabs);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_tabs->addTab(page, entry.caption);
    }
    m_tabs->setVisible(!entries.isEmpty());
    if (entries.isEmpty())
        return;
    if (!m_view) {
        m_view = CreatePageView(m_tabs->widget(0));
        m_view->Widget()->setObjectName(QStringLiteral("WebBrowserNews"));
        m_view->OnBeforeNavigate = [this](const QString &target) { return BeforeNavigate(target); };
    }
    m_tabs->setCurrentIndex(0);
    TabChanged(0);
}

void TShellNewsPanel::TabChanged(int index)
{
    QWidget *page = m_tabs->widget(index);
    if (!m_view || !page)
        return;
    // The one view moves onto the tab now shown.
    QWidget *view = m_view->Widget();
    view->setParent(page);
    page->layout()->addWidget(view);
    view->show();
    ShowNewsPage();
}

void TShellNewsPanel::ShowNewsPage()
{
    const int index = m_tabs->currentIndex();
    if (!m_view || index < 0 || index >= m_entries.size())
        return;
    const TNewsEntry &entry = m_entries.at(index);
    if (!entry.autolog) {
        m_view->Navigate(entry.url);
        return;
    }
    // The log-in goes in the body of a POST, never into the address.
    IBrowserServices *services = BrowserServices();
    const TBrowserAccount account = services ? services->Account() : TBrowserAccount();
    m_view->NavigatePost(entry.url, NewsLoginForm(account.ServerLogin, account.ServerPass));
}

bool TShellNewsPanel::BeforeNavigate(const QString &target)
{
    const int index = m_tabs->currentIndex();
    const bool marked = index >= 0 && index < m_entries.size() && m_entries.at(index).autolog;
    QStringList addresses;
    for (const TNewsEntry &entry : std::as_const(m_entries))
        addresses << entry.url;
    if (NewsNavigationStays(target, addresses, marked))
        return true;
    Guarded([&] { OpenWebPage(m_window, target, false, false, QString()); });
    return false;
}
