/*
 * Shows web pages inside the program's forms and supplies a plain page view for forms elsewhere. A
 * form's FormShow or NavigateBrowserForm takes the address from the virtual GetStartURL, which
 * reads the FilterName of the form's tree node, and hands it to the virtual Navigate. The auto-log
 * form adds the account to that address and posts the log-in once; the help form turns it into a
 * document address or shows a notice. Signals of the view then flow back to keep the address box,
 * the progress bar and the history buttons current. RegisterBrowserForms ties the forms and the
 * page view factory to the program.
 */
#include "form_browser.h"

#include "form_browser_services.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_errors.h"
#include "web_engine_start.h"

#include <QAction>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>

namespace {

// Number of the tree node whose FilterName EditDocument borrows to pass the address to its editor.
const int AutoLogNodeNum = 22006;

// Prints the page into printer and waits until the view has done so: the view
// prints asynchronously, a preview paints synchronously.
void PrintPage(QWebEngineView *view, QPrinter *printer)
{
    // The printer belongs to the caller, often as a local, and has to outlive the job. The nested
    // loop holds this call until printFinished arrives.
    QEventLoop loop;
    const auto connection = QObject::connect(view, &QWebEngineView::printFinished, &loop, [&loop] { loop.quit(); });
    view->print(printer);
    loop.exec();
    QObject::disconnect(connection);
}

// A right click in the page of an auto-log browser: the page sees a left click
// (it selects as a left click would) and the form's own menu opens in place of
// the page's. Watches the view's render widgets and goes with the form.
class TRightClickFilter : public QObject
{
public:
    // The menu is the parent, so the filter is destroyed along with it. No one else has to keep or
    // delete the filter.
    TRightClickFilter(QWebEngineView *view, QMenu *menu) : QObject(menu), m_view(view), m_menu(menu)
    {
        view->installEventFilter(this);
        // Covers the widgets that exist by now; those added later are picked up by ChildAdded
        // below.
        const QList<QWidget *> children = view->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->installEventFilter(this);
    }

protected:
    // Returning true stops an event here, false lets it go on to the watched widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // The render widget comes with the page.
            if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
                child->installEventFilter(this);
            return false;
        // Swallowed on the widgets inside the view, otherwise the page's own menu would open
        // besides pmBrowser. The view's own event passes.
        case QEvent::ContextMenu: return watched != m_view;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: break;
        default: return false;
        }
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The left click sent below runs through this same filter again. It passes here because
        // its button is not the right one, so the filter does not call itself without end.
        if (watched == m_view || mouse->button() != Qt::RightButton)
            return false;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // The buttons argument is the state after the event: a release leaves no button down, a
        // press or double click leaves the left one down.
        QMouseEvent left(event->type(), mouse->position(), mouse->scenePosition(), mouse->globalPosition(),
                         Qt::LeftButton, release ? Qt::NoButton : Qt::LeftButton, mouse->modifiers());
        QCoreApplication::sendEvent(watched, &left);
        // The menu waits for the release, when the page has already received the whole left click
        // and made its selection. popup returns at once, so the event handling is not held up.
        if (release && m_menu)
            m_menu->popup(mouse->globalPosition().toPoint());
        // The right click itself stops here; the page has had the left one in its place.
        return true;
    }

private:
    QPointer<QWebEngineView> m_view;
    QPointer<QMenu> m_menu;
};

// Every "www" of a text, and every prefix "http://" without regard to case.
QString WithoutAll(QString text, const QString &part, Qt::CaseSensitivity cs)
{
    // The text came by value, so the caller's string stays as it was.
    text.remove(part, cs);
    return text;
}

// Only an address with a web scheme and a host is looked up on the network:
// a bare page name ("default.html") would otherwise be taken for a host.
bool IsWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Keeps a window inside the area it opens in: an MDI child inside the
// program's work area, any other window inside its screen's work area. A
// window larger than the area shrinks to it.
void FitIntoWorkArea(QWidget *widget)
{
    QWidget *window = widget;
    QRect area;
    // An MDI child sits in a QMdiSubWindow, and it is that frame which has to be moved and
    // resized, not the form in it. Its geometry and the area's rect share the coordinates of the
    // parent widget.
    auto *sub = qobject_cast<QMdiSubWindow *>(widget->parentWidget());
    if (sub && sub->parentWidget()) {
        window = sub;
        area = sub->parentWidget()->rect();
    } else if (widget->isWindow()) {
        QScreen *screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    } else {
        // A widget embedded in another one is placed by its parent and left alone.
        return;
    }
    // An area not laid out yet has nothing to fit into.
    if (area.isEmpty())
        return;
    // The frame of a shown top-level window is the window manager's.
    const QSize frame = window->isWindow() ? window->frameGeometry().size() - window->size() : QSize(0, 0);
    // The frame is taken off because resize sets the size without it. For an MDI child the frame
    // counts as zero, since the subwindow's size already includes its border.
    window->resize(window->size().boundedTo(area.size() - frame));
    const QRect outer = window->isWindow() ? window->frameGeometry() : window->geometry();
    // QRect's right() is left + width - 1, hence the + 1. With an area from 0 to 999 and a window
    // 300 wide at 900, the largest left edge is 999 + 1 - 300 = 700, so the window moves 200 to
    // the left.
    const int x = qBound(area.left(), outer.left(), area.right() + 1 - outer.width());
    const int y = qBound(area.top(), outer.top(), area.bottom() + 1 - outer.height());
    // Moved by the difference, so a window that already fits stays where it is.
    window->move(window->pos() + QPoint(x - outer.left(), y - outer.top()));
}

} // namespace

// --- TBrowserView ---

TBrowserView::TBrowserView(TFormBrowser *form, QWidget *parent) : QWebEngineView(parent), m_form(form) {}

// The result stays null unless NewWindowRequested hands back a view; with null the engine opens no
// window for the page.
QWebEngineView *TBrowserView::createWindow(QWebEnginePage::WebWindowType type)
{
    QWebEngineView *result = nullptr;
    Guarded([&] { result = m_form->NewWindowRequested(type); });
    return result;
}

// --- TFormBrowser ---

TFormBrowser::TFormBrowser(QWidget *owner) : TFormBaseDB(owner)
{
    // An engine that cannot start would end the program with the first view.
    if (const QString error = WebEngineStartError(); !error.isEmpty())
        throw Exception(error);
    setWindowTitle(QStringLiteral("Web-браузер"));
    resize(900, 650);
    BottomPanel()->hide();
    auto *layout = new QVBoxLayout(ClientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    barAddress = new QToolBar(QStringLiteral("Панель адреса"), ClientArea());
    barAddress->setObjectName(QStringLiteral("barAddress"));
    barAddress->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The object name makes an action findable through findChild; without a hint the caption
    // serves as the tool tip.
    auto addAction = [this](const char *name, const QString &caption, const QString &hint = QString()) {
        QAction *action = barAddress->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint.isEmpty() ? caption : hint);
        return action;
    };
    bbBack = addAction("bbBack", QStringLiteral("Назад"));
    bbForward = addAction("bbForward", QStringLiteral("Вперед"));
    bbRefresh = addAction("bbRefresh", QStringLiteral("Обновить"));
    bbPreview = addAction("bbPreview", QStringLiteral("Просмотр"), QStringLiteral("Предварительный просмотр"));
    bbPrint = addAction("bbPrint", QStringLiteral("Печать"));
    bbEdit = addAction("bbEdit", QStringLiteral("Редактировать"));
    bbFind = addAction("bbFind", QStringLiteral("Найти"));
    // There is no history before the first page. UpdateHistoryButtons enables the two later.
    bbBack->setEnabled(false);
    bbForward->setEnabled(false);
    // Hidden until FormShow has checked the user's rights.
    bbEdit->setVisible(false);
    barAddress->addWidget(new QLabel(QStringLiteral("Найти: "), barAddress));
    beSearch = new QLineEdit(barAddress);
    beSearch->setObjectName(QStringLiteral("beSearch"));
    beSearch->setMaximumWidth(160);
    barAddress->addWidget(beSearch);
    auto *addressLabel = new QLabel(QStringLiteral(" Адрес "), barAddress);
    addressLabel->setObjectName(QStringLiteral("lbAddress"));
    // addWidget returns the action that stands for the widget in the bar, and a toolbar widget is
    // shown or hidden through that action. The auto-log form finds the two address items by these
    // names.
    barAddress->addWidget(addressLabel)->setObjectName(QStringLiteral("liAddress"));
    beAddress = new QLineEdit(barAddress);
    beAddress->setObjectName(QStringLiteral("beAddress"));
    barAddress->addWidget(beAddress)->setObjectName(QStringLiteral("beAddressItem"));
    piProgress = new QProgressBar(barAddress);
    piProgress->setObjectName(QStringLiteral("piProgress"));
    piProgress->setMaximumWidth(100);
    piProgress->setRange(0, 100);
    barAddress->addWidget(piProgress);
    layout->addWidget(barAddress);

    edBrowser = new TBrowserView(this, ClientArea());
    edBrowser->setObjectName(QStringLiteral("edBrowser"));
    layout->addWidget(edBrowser, 1);

    connect(bbBack, &QAction::triggered, edBrowser, &QWebEngineView::back);
    connect(bbForward, &QAction::triggered, edBrowser, &QWebEngineView::forward);
    connect(bbRefresh, &QAction::triggered, edBrowser, &QWebEngineView::reload);
    connect(bbPreview, &QAction::triggered, this, [this] { Guarded([this] { PrintPreview(); }); });
    connect(bbPrint, &QAction::triggered, this, [this] { Guarded([this] { Print(); }); });
    connect(bbEdit, &QAction::triggered, this, [this] { Guarded([this] { EditDocument(); }); });
    connect(bbFind, &QAction::triggered, this, [this] { Find(); });
    connect(beSearch, &QLineEdit::returnPressed, this, [this] { Find(); });
    // Navigate is virtual, so an address typed here takes the same path as the start address: in
    // an auto-log form it may trigger the log-in, in the help form an empty one brings up the
    // notice.
    connect(beAddress, &QLineEdit::returnPressed, this, [this] { Guarded([this] { Navigate(beAddress->text()); }); });
    connect(edBrowser, &QWebEngineView::loadStarted, this, [this] { ShowLocation(); });
    connect(edBrowser, &QWebEngineView::urlChanged, this, [this] { ShowLocation(); });
    connect(edBrowser, &QWebEngineView::loadProgress, piProgress, &QProgressBar::setValue);
    connect(edBrowser, &QWebEngineView::loadFinished, this, [this](bool ok) { Guarded([&] { LoadFinished(ok); }); });
    // The engine may change these actions at other moments than the end of a load, so the buttons
    // also follow each change.
    for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward}) {
        connect(edBrowser->pageAction(action), &QAction::changed, this, [this] { UpdateHistoryButtons(); });
    }
}

TFormBrowser::~TFormBrowser() = default;

// Empty without a node. The node is read afresh on each call, which is what lets EditDocument pass
// an address through its FilterName.
QString TFormBrowser::GetStartURL()
{
    TFormTreeNode *node = TreeNode();
    return node ? node->FilterName() : QString();
}

// Example for viewing: "host/page.5" gives "host/Default.aspx?" after the scheme, then the query
// "host&page=5" and the AUTOLOG part. The host thus appears twice, once as the server and once in
// the query.
QString TFormBrowser::BuildDocumentURL(const QString &address, bool edit)
{
    // An "https://" address keeps its scheme: written as "http://" it would
    // become "http://https:/...", which no server answers.
    static const QString https = QStringLiteral("https://");
    const bool secure = address.startsWith(https, Qt::CaseInsensitive);
    QString result = secure ? https : QStringLiteral("http://");
    QString rest =
        WithoutAll(secure ? address.mid(https.size()) : address, QStringLiteral("http://"), Qt::CaseInsensitive);
    // Every "www" goes, also one further on in the path, and a single one is put back right after
    // the scheme.
    if (rest.contains(QLatin1String("www"))) {
        result += QStringLiteral("www");
        rest.remove(QStringLiteral("www"));
    }
    // The server part has to be cut off before the replacements below, which would destroy its
    // dots and the "/" that ends it.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    result += rest.left(slash + 1) + QStringLiteral("Default.aspx?");
    rest.replace(QLatin1Char('.'), QLatin1Char('='));
    rest.replace(QLatin1Char('/'), QLatin1Char('&'));
    result += rest + QStringLiteral("&AUTOLOG=TRUE&AUTOLOGPG") +
              (edit ? QStringLiteral("=DOC_EDIT") : QStringLiteral("=DOC_VIEW"));
    return result;
}

void TFormBrowser::NavigateBrowserForm()
{
    // The auto-log Navigate compares this text with a fresh GetStartURL() to recognise the start
    // address, so both calls have to give the same string.
    beAddress->setText(GetStartURL());
    Navigate(beAddress->text());
}

void TFormBrowser::Navigate(const QString &address)
{
    // fromUserInput completes what a user types, for example a host name without a scheme.
    edBrowser->load(QUrl::fromUserInput(address));
}

void TFormBrowser::ActivateFromTree()
{
    // Brought to the front again: back to the start address. A new window
    // navigates when it is shown.
    if (isVisible())
        NavigateBrowserForm();
}

void TFormBrowser::FormShow()
{
    TFormBaseDB::FormShow();
    FitIntoWorkArea(this);
    // The flag holds for one show. The engine loads the requested page into this view, and going
    // to the start address would replace it; a later show navigates as usual.
    if (m_takesNewWindow)
        m_takesNewWindow = false;
    else
        NavigateBrowserForm();
    IBrowserServices *services = BrowserServices();
    // Without services no rights can be checked and the button stays hidden.
    bbEdit->setVisible(services && (services->IsAdministrator() || services->IsTreeNodeAdmin(TreeNode())));
}

void TFormBrowser::ShowLocation()
{
    // The view has no address before its first load; the box then keeps the text it was given.
    const QUrl url = edBrowser->url();
    if (!url.isEmpty())
        beAddress->setText(url.toString());
}

void TFormBrowser::LoadFinished(bool ok)
{
    ShowLocation();
    UpdateHistoryButtons();
    // Cleared before the reload, because the reload ends here too and would otherwise start
    // another one without end. A failed load keeps the flag for the next one that succeeds.
    if (ok && m_refreshAfterNavigate) {
        m_refreshAfterNavigate = false;
        edBrowser->reload();
    }
}

void TFormBrowser::UpdateHistoryButtons()
{
    bbBack->setEnabled(edBrowser->pageAction(QWebEnginePage::Back)->isEnabled());
    bbForward->setEnabled(edBrowser->pageAction(QWebEnginePage::Forward)->isEnabled());
}

void TFormBrowser::PrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // The preview asks for a painting again whenever its settings change, and each time the page
    // is printed anew into the printer it passes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *target) { PrintPage(edBrowser, target); });
    preview.exec();
}

void TFormBrowser::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        PrintPage(edBrowser, &printer);
}

void TFormBrowser::Find()
{
    // An empty text clears the highlighting of the last search.
    edBrowser->findText(beSearch->text());
}

// The engine loads the requested page into the view returned here, so the caller gets a view
// without an address. From the start address that is a bare window, from any other page a new form
// of the same class on the same tree node.
QWebEngineView *TFormBrowser::NewWindowRequested(QWebEnginePage::WebWindowType type)
{
    Q_UNUSED(type);
    if (edBrowser->url() == QUrl::fromUserInput(GetStartURL())) {
        // At the start address the page opens a window of its own.
        auto *window = new QWebEngineView;
        // The window has no parent and no one keeps a pointer to it, so closing it has to free it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("BrowserWindow"));
        window->resize(size());
        window->show();
        FitIntoWorkArea(window);
        return window;
    }
    IBrowserServices *services = BrowserServices();
    if (!services)
        return nullptr;
    // The flag must be set before the new form's FormShow reads it, or the start address would be
    // loaded in place of the requested page. That is why it is set in the callback and not on the
    // returned form.
    TFormBase *form = services->OpenChildWindow(FormClass(), TreeNode(), [](TFormBase *opened) {
        if (auto *browser = qobject_cast<TFormBrowser *>(opened))
            browser->m_takesNewWindow = true;
    });
    // Null when no form was opened or it is no browser; the page then gets no window.
    auto *browser = qobject_cast<TFormBrowser *>(form);
    return browser ? browser->edBrowser : nullptr;
}

void TFormBrowser::EditDocument()
{
    IFormServices *services = FormServices();
    TFormTreeNode *node = services ? services->FindTreeNodeByNum(AutoLogNodeNum) : nullptr;
    if (!node) {
        ShowFormMessage(QStringLiteral("Не могу найти WebBrowserAutoLog"));
        return;
    }
    const QString remembered = node->FilterName();
    QPointer<TFormBaseDB> editor;
    // Runs however the method ends, also by an exception. It is declared after the variables it
    // refers to, so it runs while they still exist. The QPointer is null if the editor was not
    // created or is already gone, and the delete then does nothing.
    const auto restore = qScopeGuard([&] {
        node->SetFilterName(remembered);
        delete editor.data();
    });
    // The editor reads its start address from this node, so the address has to be in place before
    // exec shows the form, and the old one may return only after the editor closes.
    node->SetFilterName(BuildDocumentURL(edBrowser->url().toString(), true));
    editor = TFormBaseDB::CreateWithParams(TFormBrowserAutoLog::Class(), nullptr, TempForCaptionKey);
    editor->SetTreeNode(node);
    editor->setWindowTitle(QStringLiteral("[Редактирование] - ") + windowTitle());
    // The cast holds because the auto-log form derives from TFormBrowser. The flag makes the
    // editor load its document a second time after the first success.
    static_cast<TFormBrowser *>(editor.data())->SetRefreshAfterNavigate(true);
    editor->exec();
}

// --- TFormBrowserAutoLog ---

TFormBrowserAutoLog::TFormBrowserAutoLog(QWidget *owner) : TFormBrowser(owner)
{
    setWindowTitle(QStringLiteral("Браузер"));
    pmBrowser = new QMenu(this);
    pmBrowser->setObjectName(QStringLiteral("pmBrowser"));
    // The menu shares its actions with the bar, so their enabled state is the same in both.
    pmBrowser->addAction(bbBack);
    pmBrowser->addAction(bbForward);
    pmBrowser->addAction(bbRefresh);
    pmBrowser->addSeparator();
    pmBrowser->addAction(bbPrint);
    new TRightClickFilter(edBrowser, pmBrowser);
}

TFormBrowserAutoLog::~TFormBrowserAutoLog() = default;

QString TFormBrowserAutoLog::GetStartURL()
{
    // Names and descriptions may hold "&", "#", blanks or Cyrillic letters:
    // encoded, they stay one value each; the application reads them decoded.
    IBrowserServices *services = BrowserServices();
    // Without services both values are empty, but "&user=" and "&info=" are still appended. An
    // account name "A&B" goes out as "A%26B"; the encoded text is pure ASCII, so fromLatin1 loses
    // nothing.
    const TBrowserAccount account = services ? services->Account() : TBrowserAccount();
    return TFormBrowser::GetStartURL() + QStringLiteral("&user=") +
           QString::fromLatin1(QUrl::toPercentEncoding(account.Name)) + QStringLiteral("&info=") +
           QString::fromLatin1(QUrl::toPercentEncoding(account.Description));
}

QString TFormBrowserAutoLog::GetHelpURL() const
{
    IFormServices *services = FormServices();
    TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
    TFormTreeNode *node = TreeNode();
    // A missing root gives an empty prefix and a missing node the number 0.
    return (root ? root->HelpURL() : QString()) + QString::number(node ? node->Num() : 0) + QStringLiteral("/") +
           BrowserHelpPageName(edBrowser->url().toString()) + QStringLiteral(".html");
}

void TFormBrowserAutoLog::FormShow()
{
    TFormBrowser::FormShow();
    IBrowserServices *services = BrowserServices();
    const bool developer = services && services->DeveloperMode();
    // Users see the address only in developer mode. The names are those given to the bar's actions
    // in the TFormBrowser constructor, not those of the label and the box.
    for (const char *name : {"liAddress", "beAddressItem"}) {
        if (QAction *item = barAddress->findChild<QAction *>(QString::fromLatin1(name)))
            item->setVisible(developer);
    }
}

void TFormBrowserAutoLog::Navigate(const QString &address)
{
    // Another address visited first does not use up the log-in; it stays due until the start
    // address comes.
    if (m_loggedIn || address != GetStartURL()) {
        TFormBrowser::Navigate(address);
        return;
    }
    // The first visit of the start address logs in: the web log-in goes in
    // the body of a POST, never into the address or the history.
    m_loggedIn = true;
    // The flag is already set, whatever becomes of this request: a later visit of the start
    // address is an ordinary load without the log-in data.
    IBrowserServices *services = BrowserServices();
    const TBrowserAccount account = services ? services->Account() : TBrowserAccount();
    edBrowser->load(QWebEngineHttpRequest::postRequest(
        QUrl::fromUserInput(address),
        {{QStringLiteral("autolognm"), account.ServerLogin}, {QStringLiteral("autologpw"), account.ServerPass}}));
}

// --- TFormBrowserAutoLogHelp ---

TFormBrowserAutoLogHelp::TFormBrowserAutoLogHelp(QWidget *owner) : TFormBrowserAutoLog(owner)
{
    setWindowTitle(QStringLiteral("Справка"));
}

QString TFormBrowserAutoLogHelp::GetStartURL()
{
    // Without a help server the help is no web address (see Navigate).
    if (!IsWebAddress(TFormBrowser::GetStartURL()))
        return QString();
    // BuildDocumentURL moves the whole address behind "Default.aspx?", so the user and info parts
    // end up in the query of the document address.
    return BuildDocumentURL(TFormBrowserAutoLog::GetStartURL(), false);
}

void TFormBrowserAutoLogHelp::Navigate(const QString &address)
{
    // An empty address is what GetStartURL gives without a web address to ask. It stops here,
    // before the log-in could be posted.
    if (!address.isEmpty()) {
        TFormBrowserAutoLog::Navigate(address);
        return;
    }
    // The base class gives the node's address as entered, without the account parts, so the notice
    // can quote it. It is escaped because it is put into HTML.
    const QString given = TFormBrowser::GetStartURL();
    QString text = QStringLiteral("<p>Адрес сервера справки не задан.</p>");
    if (!given.isEmpty())
        text = QStringLiteral("<p>Адрес справки «") + given.toHtmlEscaped() +
               QStringLiteral("» не является адресом веб-сервера.</p>");
    edBrowser->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Справка</title></head><body>") +
                       text + QStringLiteral("<p>") + HelpAddressHint.toHtmlEscaped() +
                       QStringLiteral("</p></body></html>"));
}

QString BrowserHelpPageName(const QString &location)
{
    // Example: "host/dir/page.aspx?id=1" is cut to "host/dir/page." and becomes "host_dir_page". A
    // location without "aspx" gives an empty name.
    const qsizetype aspx = location.indexOf(QLatin1String("aspx"), 0, Qt::CaseInsensitive);
    QString name = aspx < 0 ? QString() : location.left(aspx);
    // Must come before the two steps below, which take away the "/" and "." this prefix is matched
    // by.
    name.remove(QStringLiteral("http://www."), Qt::CaseInsensitive);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.remove(QLatin1Char('.'));
    return name;
}

namespace {

// The page and the view refer to each other, so the page's method is defined after both classes.
class TWebPageView;

// Asks the view's owner before the page moves on by itself.
class TAskingPage : public QWebEnginePage
{
public:
    TAskingPage(TWebPageView *view, QObject *parent) : QWebEnginePage(parent), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    TWebPageView *m_view;
};

// The program's web view for forms outside this library.
class TWebPageView : public IPageView
{
public:
    // The widget belongs to its Qt parent and is not deleted here. The page and the two
    // connections hold a bare pointer to this object, so it has to stay alive as long as the view
    // can load or signal.
    explicit TWebPageView(QWidget *parent) : m_view(new QWebEngineView(parent))
    {
        m_view->setObjectName(QStringLiteral("pageView"));
        m_view->setPage(new TAskingPage(this, m_view));
        QObject::connect(m_view, &QWebEngineView::urlChanged, m_view, [this] { Tell(); });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this] { Tell(); });
    }
    QWidget *Widget() override { return m_view; }
    void Navigate(const QString &address) override
    {
        // The owner learns the requested address at once, before the engine reports the real one
        // through Tell. The callbacks are optional and checked before each call.
        if (OnLocationChanged)
            OnLocationChanged(address);
        m_view->setUrl(QUrl::fromUserInput(address));
    }
    void NavigatePost(const QString &address, const QList<QPair<QString, QString>> &form) override
    {
        if (OnLocationChanged)
            OnLocationChanged(address);
        // A map keeps one value per name: of a repeated field the last value is sent, and the
        // order of the list is not kept.
        QMap<QString, QString> values;
        for (const auto &[name, value] : form)
            values.insert(name, value);
        m_view->load(QWebEngineHttpRequest::postRequest(QUrl::fromUserInput(address), values));
    }
    QString Location() const override { return m_view->url().toString(); }
    void Back() override { m_view->back(); }
    void Forward() override { m_view->forward(); }
    void Reload() override { m_view->reload(); }

private:
    // Called both when the address changes and when a load ends, so the owner may get the same
    // location twice.
    void Tell()
    {
        if (OnLocationChanged)
            OnLocationChanged(Location());
        if (OnHistoryChanged)
            OnHistoryChanged(m_view->history()->canGoBack(), m_view->history()->canGoForward());
    }

    QWebEngineView *m_view;
};

// The owner is asked about the main frame only; frames inside a page load without a question.
// Without a callback nothing is held back here, and the base class has the last word.
bool TAskingPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // What the program itself asked for (typed or loaded) always goes.
    if (isMainFrame && type != NavigationTypeTyped && m_view->OnBeforeNavigate &&
        !m_view->OnBeforeNavigate(url.toString()))
        return false;
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

} // namespace

void RegisterBrowserForms()
{
    // The engine is checked each time a view is wanted, not at registration.
    SetPageViewFactory([](QWidget *parent) -> std::unique_ptr<IPageView> {
        // Without an engine the page shows as its address, and the program goes on.
        if (!WebEngineStartError().isEmpty())
            return nullptr;
        return std::make_unique<TWebPageView>(parent);
    });
    const std::pair<const TFormClass *, const char *> forms[] = {
        {&TFormBrowser::Class(), "Браузер"},
        {&TFormBrowserAutoLog::Class(), "Браузер"},
        {&TFormBrowserAutoLogHelp::Class(), "Справка"},
    };
    // A class already in the registry is skipped, so a repeated call adds no second entry.
    for (const auto &[formClass, caption] : forms)
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, QString::fromUtf8(caption));
}
