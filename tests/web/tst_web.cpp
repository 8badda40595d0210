// The browser forms against a loopback web server: start addresses, the
// auto-log POST, history buttons, the reload after an edit, new windows, the
// right click of the auto-log browser, help on F1, and find, preview and print.
#include "forms_fixture.h"
#include "web_fake_server.h"

#include "form_browser.h"
#include "form_browser_services.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "web_engine_start.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrlQuery>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>

#include <memory>
#include <optional>

namespace {

// Answers the questions a browser form asks of the program from plain fields that a test sets. The
// rights and developer mode start as false, so a test that expects the edit button has to set
// admin or nodeAdmin before it opens the form.
class FakeBrowserServices : public IBrowserServices
{
public:
    TBrowserAccount Account() override { return account; }
    bool IsAdministrator() override { return admin; }
    // A null node is refused even when nodeAdmin is set, so a form without a tree node gets no
    // rights through it.
    bool IsTreeNodeAdmin(TFormTreeNode *node) override { return nodeAdmin && node; }
    bool DeveloperMode() override { return developer; }
    // The form goes into opened before prepare runs, so it has an owner even if prepare throws. It
    // is shown last, after prepare has had its chance to change it. The caller gets a plain
    // pointer and must not delete it.
    TFormBase *OpenChildWindow(const TFormClass &formClass, TFormTreeNode *node,
                               const std::function<void(TFormBase *)> &prepare) override
    {
        TFormBase *form = TFormBaseDB::CreateWithParams(formClass, nullptr, QStringLiteral("MDI"));
        form->SetTreeNode(node);
        opened.emplace_back(form);
        prepare(form);
        form->show();
        return form;
    }

    TBrowserAccount account;
    bool admin = false;
    bool nodeAdmin = false;
    bool developer = false;
    // Owns the child windows and keeps them alive for the test to look at, until TearDown clears
    // the list.
    std::vector<std::unique_ptr<TFormBase>> opened;
};

// Acts once on the modal window of class W as soon as it shows: a print
// preview paints its pages before it shows, running events meanwhile, so the
// window is looked for until it is there. A window still open at the
// deadline is hidden, so that the test ends.
template<class W>
void RunWhenModalShows(const std::function<void(W *)> &act, const std::function<void()> &run, int timeoutMs)
{
    // Set before act is called, so a later tick does not act a second time on a window that is
    // still closing. It also tells, after run has returned, whether the window turned up at all.
    bool acted = false;
    const QDeadlineTimer deadline(timeoutMs);
    QTimer poll;
    // The callback holds references to the locals above. The timer is declared after them and so
    // is destroyed first, which keeps a tick from reaching variables that are gone.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A modal window of another class gives a null cast: it is left alone until the deadline
        // and then hidden, and the check on acted fails. The deadline branch also hides a window
        // that act has left open.
        QWidget *modal = QApplication::activeModalWidget();
        auto *window = qobject_cast<W *>(modal);
        if (!acted && window && window->isVisible()) {
            acted = true;
            act(window);
        } else if (deadline.hasExpired() && modal) {
            modal->hide();
        }
    });
    // The polling has to start before run, because run blocks inside the modal window's own event
    // loop and the ticks are delivered from there.
    poll.start(20);
    run();
    EXPECT_TRUE(acted);
}

// The blank, "&", "ö" and "#" are all changed by form or percent encoding, so a log-in sent
// without encoding would not come back as the same text.
const QString Password = QStringLiteral("pa ss&wörd#1");

// Sets each test up with its own loopback server, three nodes under one root and the fake
// services. Tests write an address into a node's filterName, open a form on that node and then
// check what the server got.
class WebTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        ASSERT_TRUE(server.Listening());
        services.root = &root;
        // Nodes are found by their positive number, so autoLog is stored under 22006 and a test
        // can take it away with erase(22006).
        for (FakeTreeNode *node : {&plain, &autoLog, &help})
            services.nodes[node->Num()] = node;
        // The first two values go into the start address as user and info, the last two into the
        // body of the log-in POST as autolognm and autologpw.
        browser.account = {QStringLiteral("Анна Б."), QStringLiteral("a&b #1"), QStringLiteral("anna"), Password};
        SetBrowserServices(&browser);
        RegisterBrowserForms();
    }

    void TearDown() override
    {
        // The child forms go while the fake services are still registered, and the registration is
        // dropped before the fixture and its fake are destroyed. The other order would leave forms
        // closing without services.
        browser.opened.clear();
        SetBrowserServices(nullptr);
        FormsTest::TearDown();
    }

    template<class F>
    std::unique_ptr<F> Open(FakeTreeNode &node)
    {
        // Made through the class record, the way the program makes its forms. The cast is not
        // checked, so F::Class() has to create an F.
        std::unique_ptr<F> form(
            static_cast<F *>(TFormBaseDB::CreateWithParams(F::Class(), nullptr, QStringLiteral("MDI"))));
        // The node is given before the form shows, and the start address comes from the node's
        // filterName, so a test fills that in before it calls Open.
        form->SetTreeNode(&node);
        form->show();
        return form;
    }

    // Waits until the form shows the page of path, loaded whole; says where it
    // stands and what the server got when it does not.
    bool Loaded(TFormBrowser *form, const QString &path)
    {
        // Both conditions are needed: the address can change while the page is still loading, and
        // a progress of 100 may be left from the page before. The path is compared without its
        // query, so "/app" also matches "/app?site=1&user=...".
        const bool loaded = QTest::qWaitFor(
            [&] { return form->edBrowser->url().path() == path && form->piProgress->value() == 100; }, 20000);
        if (!loaded) {
            ADD_FAILURE() << "at " << form->edBrowser->url().toString().toStdString() << " progress "
                          << form->piProgress->value();
            for (const TFakeRequest &request : server.requests)
                ADD_FAILURE() << request.method.toStdString() << " " << request.target.toStdString();
        }
        return loaded;
    }

    // Runs script in the page and waits for it.
    static void RunJavaScript(TFormBrowser *form, const QString &script)
    {
        bool done = false;
        // The script's result is dropped; the callback only marks that it ran. It arrives through
        // the event loop, which the wait below keeps turning.
        form->edBrowser->page()->runJavaScript(script, [&done](const QVariant &) { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }

    TFakeWebServer server;
    // Takes its address from the server, so server has to stay declared above it: members are
    // initialised in the order of their declaration. The help addresses of the forms below it are
    // built on this "/help/".
    FakeTreeNode root{-1, 0, nullptr, server.Url(QStringLiteral("/help/"))};
    FakeTreeNode plain{-220012, 220012, &root};
    FakeTreeNode autoLog{-22006, 22006, &root};
    FakeTreeNode help{-220013, 220013, &root};
    FakeBrowserServices browser;
};

} // namespace

// Loads no page: the forms are made but not shown, and the test looks at their class records and
// at the addresses they build.
TEST_F(WebTest, ClassesAddressesAndTheirFaultsMended)
{
    struct ClassCase
    {
        const TFormClass *formClass;
        const char *registered;
        // The caption in the registry and the one the class itself reads are separate values: the
        // plain browser is registered as "Браузер" but reads "Web-браузер".
        const char *caption;
        const char *revision;
    };
    const ClassCase classes[] = {
        {&TFormBrowser::Class(), "Браузер", "Web-браузер", "$Revision:1.4$ "},
        {&TFormBrowserAutoLog::Class(), "Браузер", "Браузер", "$Revision:1.3$ "},
        {&TFormBrowserAutoLogHelp::Class(), "Справка", "Справка", "$Revision:1.0$ "},
    };
    for (const ClassCase &c : classes) {
        EXPECT_EQ(FindFormClass(c.formClass->ClassName()), c.formClass);
        EXPECT_EQ(FormClassRegistry().Caption(c.formClass->ClassName()), QString::fromUtf8(c.registered));
        EXPECT_EQ(c.formClass->ReadCaption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.formClass->GetPackageName(), QStringLiteral("form_base_.bpl"));
        EXPECT_TRUE(c.formClass->GetRevision().endsWith(QString::fromLatin1(c.revision)));
    }

    TFormBrowser form;
    struct UrlCase
    {
        QString address;
        bool edit;
        QString expected;
    };
    const UrlCase urls[] = {
        // The part up to the first "/" stands twice: as it is, and rewritten.
        {QStringLiteral("http://A/B.C"), false,
         QStringLiteral("http://A/Default.aspx?A&B=C&AUTOLOG=TRUE&AUTOLOGPG=DOC_VIEW")},
        {QStringLiteral("HTTP://www.site.by/docs/d.1"), true,
         QStringLiteral("http://www.site.by/Default.aspx?=site=by&docs&d=1&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT")},
        {QStringLiteral("site"), false, QStringLiteral("http://Default.aspx?site&AUTOLOG=TRUE&AUTOLOGPG=DOC_VIEW")},
        // An https address keeps its scheme.
        {QStringLiteral("https://A/B.C"), false,
         QStringLiteral("https://A/Default.aspx?A&B=C&AUTOLOG=TRUE&AUTOLOGPG=DOC_VIEW")},
        {QStringLiteral("HTTPS://www.A/B"), true,
         QStringLiteral("https://www.A/Default.aspx?=A&B&AUTOLOG=TRUE&AUTOLOGPG=DOC_EDIT")},
    };
    for (const UrlCase &c : urls)
        EXPECT_EQ(form.BuildDocumentURL(c.address, c.edit), c.expected) << c.address.toStdString();

    // The account's name and description are values of their own in the address.
    autoLog.filterName = QStringLiteral("http://app/x?a=1");
    TFormBrowserAutoLog autoForm;
    autoForm.SetTreeNode(&autoLog);
    const QString start = autoForm.GetStartURL();
    // Each value is encoded by itself: a bare "&" in "a&b #1" would end the info value early, and
    // a bare "#" would start the fragment. The query is then decoded again to show that both come
    // back whole.
    EXPECT_EQ(start, QStringLiteral("http://app/x?a=1&user=%D0%90%D0%BD%D0%BD%D0%B0%20%D0%91.&info=a%26b%20%231"));
    const QUrlQuery query(QUrl(start).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded), QStringLiteral("Анна Б."));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("info"), QUrl::FullyDecoded), QStringLiteral("a&b #1"));
    EXPECT_FALSE(start.contains(QStringLiteral("anna"))) << "the web log-in stays out of the address";

    TFormBrowserAutoLogHelp helpForm;
    helpForm.SetTreeNode(&help);
    // Set after the form got its node: GetStartURL reads the node when it is called and keeps no
    // earlier copy.
    help.filterName = QStringLiteral("http://h/p.q");
    // The help form adds the same user and info tail as the auto-log form and then rewrites the
    // whole as a document address for viewing. The section call takes that tail from start, that
    // is, all that follows "&user=".
    EXPECT_EQ(helpForm.GetStartURL(),
              form.BuildDocumentURL(QStringLiteral("http://h/p.q&user=") + start.section(QStringLiteral("&user="), 1),
                                    false));

    const std::pair<QString, QString> pages[] = {
        {QStringLiteral("http://www.site.by/Docs/Page.aspx?x=1"), QStringLiteral("siteby_Docs_Page")},
        {QStringLiteral("HTTP://WWW.a.b/c.ASPX"), QStringLiteral("ab_c")},
        {QStringLiteral("http://site/plain.html"), QString()},
    };
    for (const auto &[location, name] : pages)
        EXPECT_EQ(BrowserHelpPageName(location), name) << location.toStdString();
    // The address is the root's "/help/", the node's number and the page name with ".html". With
    // no page loaded the name is empty, which leaves "/help/22006/.html".
    EXPECT_EQ(autoForm.GetHelpURL(), server.Url(QStringLiteral("/help/22006/.html"))) << "no page yet";
}

// The log-in may travel in the body of the first request and nowhere else. The test walks from
// /app to /third, back and forward, calls the start address up again, and then searches the
// history, the request targets and the address box for the password.
TEST_F(WebTest, TheAutoLogBrowserPostsTheLogInOnceAndKeepsThePasswordOutOfSight)
{
    // Links the user clicks (pages moved without a user's gesture are skipped
    // by the history's Back).
    server.pages["/app"] = "<html><body style='margin:0'><a href='/second' style='display:block;height:200px'>next</a>"
                           "</body></html>";
    server.pages["/second"] = "<html><body style='margin:0'><a href='/third' style='display:block;height:200px'>"
                              "next</a></body></html>";
    autoLog.filterName = server.Url(QStringLiteral("/app?site=1"));
    browser.admin = true;
    auto form = Open<TFormBrowserAutoLog>(autoLog);
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/app")));

    ASSERT_EQ(server.requests.size(), 1);
    const TFakeRequest login = server.requests.first();
    EXPECT_EQ(login.method, "POST");
    // A request line carries the path and query only, so scheme and host are taken off the start
    // address before the two are compared.
    EXPECT_EQ(login.target, QUrl(form->GetStartURL()).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    EXPECT_TRUE(login.contentType.startsWith("application/x-www-form-urlencoded"));
    // Form encoding writes a blank as "+" (a "+" itself comes as "%2B").
    const QUrlQuery body(QString::fromLatin1(QByteArray(login.body).replace('+', "%20")));
    EXPECT_EQ(body.queryItemValue(QStringLiteral("autolognm"), QUrl::FullyDecoded), QStringLiteral("anna"));
    EXPECT_EQ(body.queryItemValue(QStringLiteral("autologpw"), QUrl::FullyDecoded), Password);

    // Address box hidden without developer mode, "Редактировать" for administrators.
    EXPECT_FALSE(form->beAddress->isVisible());
    EXPECT_TRUE(form->bbEdit->isVisible());
    EXPECT_FALSE(form->bbBack->isEnabled());
    EXPECT_FALSE(form->bbForward->isEnabled());

    // The click goes to the focus proxy, the inner widget that takes the view's input. The link is
    // a block 200 pixels high in a body without margin, so it lies under the point (20, 20).
    QTest::mouseClick(form->edBrowser->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/second")));
    EXPECT_EQ(server.requests.last().method, "GET");
    EXPECT_EQ(form->beAddress->text(), server.Url(QStringLiteral("/second")));
    // The button may be enabled a little after the page is loaded, and triggering a disabled
    // action does nothing, so the test waits for the button before it goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->bbBack->isEnabled(); }, 10000));
    QTest::mouseClick(form->edBrowser->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/third")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->bbBack->isEnabled(); }, 10000));
    form->bbBack->trigger();
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/second")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->bbForward->isEnabled(); }, 10000));
    EXPECT_EQ(form->beAddress->text(), server.Url(QStringLiteral("/second")));
    form->bbForward->trigger();
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/third")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->bbForward->isEnabled(); }, 10000));

    // Brought to the front again: the start address once more, now a plain visit.
    form->ActivateFromTree();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.RequestsTo("/app").size() >= 2; }, 20000));
    EXPECT_EQ(server.RequestsTo("/app").last().method, "GET");

    // Looked for in both spellings, since an address may hold the password as it is or
    // percent-encoded.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(Password));
    for (const QWebEngineHistoryItem &item : form->edBrowser->history()->items()) {
        EXPECT_FALSE(item.url().toString().contains(Password));
        EXPECT_FALSE(item.url().toString().contains(encoded));
    }
    for (const TFakeRequest &request : server.requests)
        EXPECT_FALSE(request.target.contains(encoded.toLatin1())) << request.target.toStdString();
    EXPECT_FALSE(form->beAddress->text().contains(Password));
}

TEST_F(WebTest, EditingOpensTheDocumentModallyReloadsItOnceAndRestoresTheNode)
{
    plain.filterName = server.Url(QStringLiteral("/doc/A.B"));
    browser.nodeAdmin = true;
    // A value that the test can recognise: the editor borrows this node for its own address and
    // has to put the old one back.
    autoLog.filterName = QStringLiteral("kept");
    auto form = Open<TFormBrowser>(plain);
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/doc/A.B")));
    EXPECT_TRUE(form->beAddress->isVisible());
    EXPECT_TRUE(form->bbEdit->isVisible()) << "an administrator of the node";
    EXPECT_EQ(server.requests.first().method, "GET");

    // Worked out before the click, from the page now shown, to compare with what the auto-log node
    // holds while the editor is open.
    const QString editAddress = form->BuildDocumentURL(form->edBrowser->url().toString(), true);
    bool checked = false;
    RunWithModal<TFormBrowserAutoLog, bool>(
        [&](TFormBrowserAutoLog *editor) {
            EXPECT_EQ(editor->windowTitle(), QStringLiteral("[Редактирование] - Web-браузер"));
            EXPECT_EQ(autoLog.FilterName(), editAddress);
            // The first completed visit is reloaded once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return server.RequestsTo("/Default.aspx").size() == 2; }, 20000));
            // Waits until the reload has been used up and its page is complete. Only then does the
            // count of two requests after closing show that no third visit followed.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return !editor->RefreshAfterNavigate() && editor->piProgress->value() == 100; }, 20000));
            const QList<TFakeRequest> visits = server.RequestsTo("/Default.aspx");
            EXPECT_EQ(visits.first().method, "POST");
            EXPECT_TRUE(visits.first().target.contains("AUTOLOGPG=DOC_EDIT"));
            checked = true;
            // Ends the modal loop; until then the trigger below does not return.
            editor->reject();
        },
        [&] {
            form->bbEdit->trigger();
            return true;
        },
        60000);
    EXPECT_TRUE(checked);
    EXPECT_EQ(autoLog.FilterName(), QStringLiteral("kept"));
    EXPECT_EQ(server.RequestsTo("/Default.aspx").size(), 2);

    // With the auto-log node gone no editor can open, so the button is triggered without a modal
    // helper and the message is all that comes of it.
    services.nodes.erase(22006);
    form->bbEdit->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не могу найти WebBrowserAutoLog")});
}

TEST_F(WebTest, NewWindowsOpenInTheirOwnWindowAtTheStartElseInANewFormOnTheNode)
{
    server.pages["/start"] = "<html><body><a id='w' href='/popup' target='_blank'>w</a>"
                             "<a id='n' href='/other'>n</a></body></html>";
    server.pages["/other"] = "<html><body><a id='w' href='/child' target='_blank'>w</a></body></html>";
    plain.filterName = server.Url(QStringLiteral("/start"));
    auto form = Open<TFormBrowser>(plain);
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/start")));

    RunJavaScript(form.get(), QStringLiteral("document.getElementById('w').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.RequestsTo("/popup").isEmpty(); }, 20000));
    // The window opened from the start page does not come through the services, so it is found
    // among the top-level widgets by its object name, while browser.opened stays empty.
    QWebEngineView *own = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("BrowserWindow"))
            own = qobject_cast<QWebEngineView *>(widget);
    }
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(browser.opened.empty());
    own->close();

    // This link has no target, so it moves the same form away from its start address. The next
    // "_blank" link then has to go through OpenChildWindow.
    RunJavaScript(form.get(), QStringLiteral("document.getElementById('n').click()"));
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/other")));
    RunJavaScript(form.get(), QStringLiteral("document.getElementById('w').click()"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !browser.opened.empty(); }, 20000));
    auto *child = qobject_cast<TFormBrowser *>(browser.opened.front().get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(&child->FormClass(), &TFormBrowser::Class());
    EXPECT_EQ(child->TreeNode(), &plain);
    ASSERT_TRUE(Loaded(child, QStringLiteral("/child")));
    // The child hangs on the same node, whose address is still /start. A second request there
    // would mean that it had loaded its start address as well as the popup.
    EXPECT_EQ(server.RequestsTo("/start").size(), 1) << "the new form shows the page's window, not its start";
}

TEST_F(WebTest, ARightClickInTheAutoLogPageSelectsAndOpensTheFormsMenu)
{
    // The page logs its mouse events in its own title: "d" or "u" with the number of the button,
    // and "c" for a context menu. In the browser's events 0 is the left button and 2 the right
    // one.
    server.pages["/app"] = "<html><body style='height:100%'><script>"
                           "document.addEventListener('mousedown', e => document.title += 'd' + e.button);"
                           "document.addEventListener('mouseup', e => document.title += 'u' + e.button);"
                           "document.addEventListener('contextmenu', e => document.title += 'c');"
                           "</script>page</body></html>";
    autoLog.filterName = server.Url(QStringLiteral("/app?x=1"));
    auto form = Open<TFormBrowserAutoLog>(autoLog);
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/app")));
    // Emptied after loading, so that the title holds just the events of the click that follows.
    RunJavaScript(form.get(), QStringLiteral("document.title = ''"));
    QWidget *render = form->edBrowser->focusProxy();
    ASSERT_NE(render, nullptr);
    const QPoint at(20, 20);
    QTest::mousePress(render, Qt::RightButton, Qt::NoModifier, at);
    QTest::mouseRelease(render, Qt::RightButton, Qt::NoModifier, at);
    // "d0u0" means that the right click reached the page as a press and release of the left
    // button, which selects what lies under it, and that the page got no context menu event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->edBrowser->title() == QStringLiteral("d0u0"); }, 20000))
        << form->edBrowser->title().toStdString();
    EXPECT_TRUE(form->pmBrowser->isVisible());
    // An open popup menu grabs the mouse, so it is closed before the next form gets its click.
    form->pmBrowser->close();

    // The plain browser leaves the right button to the page.
    plain.filterName = server.Url(QStringLiteral("/app"));
    auto other = Open<TFormBrowser>(plain);
    ASSERT_TRUE(Loaded(other.get(), QStringLiteral("/app")));
    RunJavaScript(other.get(), QStringLiteral("document.title = ''"));
    QTest::mousePress(other->edBrowser->focusProxy(), Qt::RightButton, Qt::NoModifier, at);
    // Only the start is compared, since the page may add a context menu event to the title after
    // the press.
    EXPECT_TRUE(QTest::qWaitFor([&] { return other->edBrowser->title().startsWith(QStringLiteral("d2")); }, 20000))
        << other->edBrowser->title().toStdString();
}

namespace {

// A form that needs help. Its object name becomes the page name in the help address, and AskHelp
// calls HelpRequested directly, so no key press has to be sent.
class HelpedForm : public TFormBase
{
public:
    HelpedForm() { setObjectName(QStringLiteral("HelpedForm")); }
    void AskHelp() { HelpRequested(); }
};

} // namespace

TEST_F(WebTest, F1OpensTheHelpBrowserOnTheFormsHelpAddress)
{
    help.filterName = QStringLiteral("kept");
    HelpedForm asking;
    asking.setWindowTitle(QStringLiteral("Касса"));
    bool checked = false;
    RunWithModal<TFormBrowserAutoLogHelp, bool>(
        [&](TFormBrowserAutoLogHelp *helpForm) {
            EXPECT_EQ(helpForm->windowTitle(), QStringLiteral("Справка - Касса"));
            const QString start = helpForm->GetStartURL();
            // The page "HelpedForm.html" has passed through the document address rewriting, which
            // turns its dot into "=".
            EXPECT_TRUE(start.contains(QStringLiteral("HelpedForm=html"))) << start.toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !server.RequestsTo("/Default.aspx").isEmpty(); }, 20000));
            // value(0) gives an empty request if none has come, so a failed wait leads to failed
            // checks and not to an access outside the list.
            const TFakeRequest first = server.RequestsTo("/Default.aspx").value(0);
            EXPECT_EQ(first.method, "POST");
            EXPECT_TRUE(first.target.contains("AUTOLOGPG=DOC_VIEW"));
            checked = true;
            helpForm->reject();
        },
        [&] {
            asking.AskHelp();
            return true;
        },
        60000);
    EXPECT_TRUE(checked);
    EXPECT_EQ(help.FilterName(), QStringLiteral("kept"));
}

// "Найти" finds the search box's text in the page, letter case aside; the
// preview paints the page without asking; "Печать" prints it where the print
// dialog says (a PDF file here, the test's stand-in for a printer), and a
// cancelled print dialog prints nothing.
TEST_F(WebTest, FindPreviewAndPrintWorkOnTheShownPage)
{
    server.pages["/doc"] = "<html><body><p>Счет номер один</p><p>Второй счет</p><p>Акт</p></body></html>";
    plain.filterName = server.Url(QStringLiteral("/doc"));
    auto form = Open<TFormBrowser>(plain);
    ASSERT_TRUE(Loaded(form.get(), QStringLiteral("/doc")));

    struct FindCase
    {
        const char *text;
        int matches;
    };
    // "счет" stands twice in the page, once with a capital letter, so two matches show that case
    // is ignored. The second word is not in the page.
    for (const FindCase &row : {FindCase{"счет", 2}, FindCase{"накладная", 0}}) {
        // Empty until the answer comes, which keeps "not answered yet" apart from "nothing found".
        // The -1 used further down for a missing answer equals no expected count.
        std::optional<int> matches;
        const auto connection = QObject::connect(
            form->edBrowser->page(), &QWebEnginePage::findTextFinished, form.get(),
            [&matches](const QWebEngineFindTextResult &result) { matches = result.numberOfMatches(); });
        form->beSearch->setText(QString::fromUtf8(row.text));
        form->bbFind->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return matches.has_value(); }, 20000)) << row.text;
        // The slot refers to matches, which ends with this round of the loop, so it is
        // disconnected before the next round.
        QObject::disconnect(connection);
        EXPECT_EQ(matches.value_or(-1), row.matches) << row.text;
    }

    int previewPages = 0;
    RunWhenModalShows<QPrintPreviewDialog>(
        [&](QPrintPreviewDialog *preview) {
            if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                previewPages = widget->pageCount();
            preview->reject();
        },
        [&] { form->bbPreview->trigger(); }, 60000);
    EXPECT_EQ(previewPages, 1) << "the page painted into the preview";

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath(QStringLiteral("page.pdf"));
    RunWhenModalShows<QPrintDialog>(
        [&](QPrintDialog *dialog) {
            // The output is redirected on the dialog's own printer before the dialog closes, so
            // the form prints with these settings. done closes it as accepted directly, without
            // going through the dialog's accept.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            dialog->done(QDialog::Accepted);
        },
        [&] { form->bbPrint->trigger(); }, 60000);
    // Read as soon as the trigger has returned, so the form has to have finished printing by then,
    // not merely begun.
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly)) << "the page was printed";
    EXPECT_EQ(printed.read(5), QByteArray("%PDF-"));
    EXPECT_GT(printed.size(), 1000);

    // Set up like the print before, with reject as the only difference: a form that ignored the
    // cancel would leave this file behind.
    const QString cancelled = folder.filePath(QStringLiteral("cancelled.pdf"));
    RunWhenModalShows<QPrintDialog>(
        [&](QPrintDialog *dialog) {
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(cancelled);
            dialog->reject();
        },
        [&] { form->bbPrint->trigger(); }, 60000);
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The engine runs as root without its sandbox, which cannot start there; for
// any other user the switch stays as the user left it.
TEST(WebEngineStart, TheSandboxIsSwitchedOffExactlyForRoot)
{
    // qgetenv gives an empty value for an unset variable as well, so whether it was set is kept
    // separately and the end of the test can restore either state.
    const QByteArray kept = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    for (const bool root : {false, true}) {
        // Cleared in each round, so that what is found afterwards was put there by
        // PrepareWebEngine and not by the caller's environment or the round before.
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        PrepareWebEngine(root);
        EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), root) << root;
        if (root) {
            EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), QByteArray("1"));
        }
    }
    if (wasSet)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", kept);
    else
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

// The probe starts the engine in a process of its own: an engine that starts
// passes, one that fails is told, and
// this process lives on either way. A renderer that cannot be started stands
// for any engine that fails.
TEST(WebEngineStart, TheProbeTellsAnEngineThatCannotStart)
{
    // The probe starts this test program itself. An empty answer means that the engine started;
    // any other text says what went wrong.
    const QString program = QCoreApplication::applicationFilePath();
    EXPECT_EQ(ProbeWebEngine(program), QString());
    QProcessEnvironment broken = QProcessEnvironment::systemEnvironment();
    // The renderer is launched through /bin/false, which exits at once with a failure. The flags
    // go into a copy of the environment, so the engine in this process is not affected.
    broken.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                  QStringLiteral("--disable-gpu --disable-dev-shm-usage --renderer-cmd-prefix=/bin/false"));
    EXPECT_FALSE(ProbeWebEngine(program, broken).isEmpty());
}

// Set by the tests' main once the application object is made.
extern bool SharedContextMadeWithTheApplication;

// The application starts without the engine's shared OpenGL context (making
// it loads the display's driver, which a start need not wait for); the
// engine, once asked for, finds the one set aside made, where the platform
// makes contexts at all.
TEST(WebEngineStart, TheSharedContextIsMadeWhenTheEngineIsFirstAsked)
{
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    ASSERT_NE(shared, nullptr) << "set aside before the application";
    // Read from a flag and not from the context itself, because an earlier test in the same
    // process may already have asked for the engine.
    EXPECT_FALSE(SharedContextMadeWithTheApplication);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    ASSERT_EQ(WebEngineStartError(), QString());
    EXPECT_EQ(QOpenGLContext::globalShareContext(), shared) << "the one set aside, not another";
    // Shows whether the platform can make a context at all. Where it cannot, both sides are false
    // and the test still holds.
    QOpenGLContext probe;
    EXPECT_EQ(shared->isValid(), probe.create());
}

TEST_F(WebTest, AnEngineThatCannotStartIsToldAndNoBrowserOpens)
{
    SetWebEngineProbe([] { return QStringLiteral("код завершения 1"); });
    // Puts the normal probe back on every way out of the test, so later tests can open browsers
    // again.
    const auto restore = qScopeGuard([] { SetWebEngineProbe({}); });
    const QString expected = QStringLiteral("Не удалось запустить модуль просмотра веб-страниц: код завершения 1");
    for (const TFormClass *formClass :
         {&TFormBrowser::Class(), &TFormBrowserAutoLog::Class(), &TFormBrowserAutoLogHelp::Class()}) {
        try {
            std::unique_ptr<TFormBase> form(TFormBaseDB::CreateWithParams(*formClass, nullptr, QStringLiteral("MDI")));
            ADD_FAILURE() << formClass->ClassName().toStdString() << " opened";
        } catch (const Exception &error) {
            EXPECT_EQ(error.message(), expected);
        }
    }
    // F1 says so too, and the node keeps its address.
    help.filterName = QStringLiteral("kept");
    HelpedForm asking;
    QStringList shown;
    // Collects the text that would be shown to the user. The guard after it is declared later than
    // shown, so the handler is removed before the list it refers to is destroyed.
    SetExceptionHandler([&shown](const QString &message) { shown << message; });
    const auto handler = qScopeGuard([] { SetExceptionHandler({}); });
    // Guarded gives false because the call threw; the message has gone to the handler above.
    EXPECT_FALSE(Guarded([&] { asking.AskHelp(); }));
    EXPECT_EQ(shown, QStringList{expected});
    EXPECT_EQ(help.FilterName(), QStringLiteral("kept"));
    // Pages inside other forms show their address instead.
    QWidget parent;
    std::unique_ptr<IPageView> view = CreatePageView(&parent);
    ASSERT_TRUE(view);
    // The page view is still made, but its widget is not a web view, so a form that embeds one
    // opens without the engine.
    EXPECT_EQ(qobject_cast<QWebEngineView *>(view->Widget()), nullptr);
}

// Without a help server the help address is a page name, never a host to
// look up: the help browser says so itself and asks the network nothing.
TEST_F(WebTest, HelpWithoutAHelpServerAsksNoHostAndSaysSo)
{
    struct AddressCase
    {
        QString help;
        bool web;
    };
    const AddressCase addresses[] = {
        {QString(), false},
        {QStringLiteral("default.html"), false},
        {QStringLiteral("22006/siteby_Docs_Page.html"), false},
        {QStringLiteral("www.help.by/korvel/default.html"), false},
        {QStringLiteral("http:///default.html"), false},
        {QStringLiteral("file:///tmp/default.html"), false},
        {QStringLiteral("http://help.by/korvel/default.html"), true},
        {QStringLiteral("HTTPS://help.by/default.html"), true},
    };
    TFormBrowserAutoLogHelp probe;
    probe.SetTreeNode(&help);
    for (const AddressCase &c : addresses) {
        help.filterName = c.help;
        const QString start = probe.GetStartURL();
        EXPECT_EQ(!start.isEmpty(), c.web) << c.help.toStdString() << " -> " << start.toStdString();
        if (c.web) {
            EXPECT_TRUE(QUrl(start).host().endsWith(QLatin1String("help.by"))) << start.toStdString();
        }
    }

    help.filterName = QStringLiteral("default.html");
    auto form = Open<TFormBrowserAutoLogHelp>(help);
    // The page answers later, maybe after the test: the answer goes into
    // shared state, and one question is asked at a time.
    auto text = std::make_shared<QString>();
    auto asking = std::make_shared<bool>(false);
    // Asks for the page's text again after each answer, since an early answer may come before the
    // notice is in the page.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!*asking) {
                *asking = true;
                form->edBrowser->page()->toPlainText([text, asking](const QString &page) {
                    *text = page;
                    *asking = false;
                });
            }
            return text->contains(QStringLiteral("default.html"));
        },
        20000))
        << text->toStdString() << " at " << form->edBrowser->url().toString().toStdString();
    EXPECT_TRUE(text->contains(HelpAddressHint)) << text->toStdString();
    EXPECT_TRUE(form->edBrowser->url().host().isEmpty()) << form->edBrowser->url().toString().toStdString();
    EXPECT_TRUE(server.requests.isEmpty());
}

// The tool bar says what each button does.
TEST_F(WebTest, TheToolBarCaptionsEveryButton)
{
    TFormBrowser form;
    // Separators and embedded boxes can be actions of a tool bar too; those without text are
    // passed over. The list also fixes the order of the buttons.
    QStringList captions;
    for (QAction *action : form.barAddress->actions())
        if (!action->text().isEmpty())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"Назад", "Вперед", "Обновить", "Просмотр", "Печать", "Редактировать", "Найти"}));
    EXPECT_EQ(form.bbPreview->toolTip(), QStringLiteral("Предварительный просмотр"));
}

// A browser opens inside the area it opens in, at the size it has room for:
// on its own within the screen's work area, as a child within the program's.
TEST_F(WebTest, BrowserWindowsOpenWithinTheWorkArea)
{
    // An empty address, because this test is about geometry and needs no page.
    plain.filterName.clear();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto alone = Open<TFormBrowser>(plain);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alone.get()));
    EXPECT_TRUE(screen.contains(alone->frameGeometry()))
        << alone->frameGeometry().width() << "x" << alone->frameGeometry().height();
    // Guards against a window that fits merely by being tiny: three quarters of the screen's width
    // or 900, whichever is less. A screen 1920 wide asks for 900, one 1024 wide for 768.
    EXPECT_GE(alone->width(), std::min(screen.width() * 3 / 4, 900));

    QMdiArea area;
    area.resize(640, 420);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // The area owns its window.
    TFormBase *child = TFormBaseDB::CreateWithParams(TFormBrowserAutoLog::Class(), nullptr, QStringLiteral("MDI"));
    child->SetTreeNode(&plain);
    QMdiSubWindow *sub = area.addSubWindow(child);
    // Moved off the corner before it shows, so a size chosen without regard to the position could
    // reach past the edge. In a viewport 640 wide the window must still be at least 480 wide.
    sub->move(120, 80);
    sub->show();
    EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()))
        << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x" << sub->height();
    EXPECT_GE(sub->width(), area.viewport()->width() * 3 / 4);
}
