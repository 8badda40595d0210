/*
 * Checks how the main window shows web pages: the help address worked out for a window, the links
 * a news tab keeps, the browser a page opens in, and the scrolling notice. The first tests call
 * plain functions on small node trees and a packed settings container. The later ones drive a main
 * window whose browser nodes open a recording form, and read back what that form was given. An
 * address reaches a browser through its node's filter name, which holds it only during the
 * opening, so the recorder must read it on activation. Handlers, services and settings replaced
 * here are process-wide and are put back for the next test.
 */
#include "shell_window_fixture.h"

#include "fw_services.h"
#include "form_browser_services.h"
#include "login/shell_config.h"
#include "script/korvel_bin.h"
#include "main_window/shell_news_panel.h"
#include "main_window/shell_web_message.h"
#include "main_window/shell_web_pages.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QTabWidget>
#include <QMenu>
#include <QTest>

namespace {

// A browser form that records the address its node carried when it was
// opened or brought to the front.
class TFormAddressRecorder : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormAddressRecorder, TFormBaseMDI)

public:
    using TFormBaseMDI::TFormBaseMDI;
    // Appends instead of overwriting, so entry 0 is the first opening and entry 1 the time the
    // same window was brought to the front again.
    void ActivateFromTree() override { addresses << TreeNode()->FilterName(); }
    QStringList addresses;
};

// The auto-log-in browser names its own help page.
class TFormBrowserAutoLog : public TFormBaseMDI
{
    Q_OBJECT
    FORM_CLASS(TFormBrowserAutoLog, TFormBaseMDI)

public:
    using TFormBaseMDI::TFormBaseMDI;
    QString GetHelpURL() const override { return QStringLiteral("help/22006/board.html"); }
};

TEST(HelpAddress, FollowsTheNodeAndItsAncestors)
{
    FakeTreeNode root(0, 0, nullptr, QStringLiteral("help/"));
    FakeTreeNode top(1, 0, &root, QStringLiteral("top/"));
    FakeTreeNode fin(2, 0, &top, QStringLiteral("fin/"));
    FakeTreeNode bank(3, 0, &fin, QStringLiteral("bank/"));
    // A full address on an ancestor adds nothing to the path of the nodes below it. For node 5 the
    // walk skips this one, takes bank/ and fin/, leaves out top/ directly under the root, and puts
    // the root's help/ in front: help/fin/bank/6040.html.
    FakeTreeNode site(4, 0, &bank, QStringLiteral("http://elsewhere/"));
    FakeTreeNode sequences(5, 6040, &site);
    // This page is named after the form and the filter name, TFormReport and Sales, and not after
    // the number -7.
    FakeTreeNode report(6, -7, &bank);
    report.form = QStringLiteral("TFormReport");
    report.filterName = QStringLiteral("Sales");
    // A full address on the node itself is used whole. It wins even over the page a browser form
    // names for itself, as the last case shows.
    FakeTreeNode ownPage(7, 6041, &bank, QStringLiteral("http://maker/page.html"));

    TFormShellTestWindow window;
    TFormBrowserAutoLog browser;
    const struct
    {
        TFormBase *form;
        TFormTreeNode *node;
        QString address;
    } cases[] = {
        {&window, &sequences, QStringLiteral("help/fin/bank/6040.html")},
        {&window, &report, QStringLiteral("help/fin/bank/TFormReportSales.html")},
        {&window, &ownPage, QStringLiteral("http://maker/page.html")},
        {&browser, &sequences, QStringLiteral("help/22006/board.html")},
        {&browser, &ownPage, QStringLiteral("http://maker/page.html")},
    };
    for (const auto &c : cases) {
        c.form->SetTreeNode(c.node);
        c.form->setWindowTitle(QStringLiteral("Справка - Курсы"));
        QString title;
        EXPECT_EQ(HelpAddress(&root, c.form, &title), c.address) << c.address.toStdString();
        EXPECT_EQ(title, QStringLiteral("Справка - Курсы"));
    }

    window.SetTreeNode(nullptr);
    // Starts with a text, so the final check proves the title is cleared and not merely left
    // alone. A window without a node and no window at all both end at default.html under the
    // root's path.
    QString title = QStringLiteral("old");
    EXPECT_EQ(HelpAddress(&root, &window, &title), QStringLiteral("help/default.html"));
    EXPECT_EQ(HelpAddress(&root, nullptr, &title), QStringLiteral("help/default.html"));
    EXPECT_TRUE(title.isEmpty());
}

TEST(NewsPanel, NavigationStaysOnlyForNewsPagesOrLoggedInTabs)
{
    const QStringList news = {QStringLiteral("http://news/a"), QStringLiteral("http://news/b")};
    // In order: a listed page stays, an unlisted one leaves, an unlisted one on a marked tab
    // stays, and with an empty news list even an unlisted address stays.
    const struct
    {
        QString target;
        QStringList news;
        bool marked;
        bool stays;
    } cases[] = {
        {QStringLiteral("http://news/b"), news, false, true},
        {QStringLiteral("http://other/x"), news, false, false},
        {QStringLiteral("http://other/x"), news, true, true},
        {QStringLiteral("http://other/x"), {}, false, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NewsNavigationStays(c.target, c.news, c.marked), c.stays) << c.target.toStdString();
}

TEST(NewsPanel, TheSettingsGiveEachPageItsTab)
{
    QTemporaryDir folder;
    const QString container = folder.filePath(QStringLiteral("settings.bin"));
    // The entries differ on purpose: the first has no image or autolog, the second has blanks
    // around its address that must be trimmed, and the third has an image that is not a number and
    // a TRUE in capitals.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><news>"
                                       "<url caption=\"Новости\">http://news/a</url>"
                                       "<url caption=\"Портал\" image=\"4\" autolog=\"true\"> http://portal/b </url>"
                                       "<url image=\"x\" autolog=\"TRUE\">http://news/c</url>"
                                       "</news><fr><frhost>kkm.local</frhost><frport>5555</frport></fr></root>");
    // Kept both to compare the setting the file leaves out and to restore the global at the end.
    const TFiscalServerSettings fiscal = FiscalServer;
    QFile file(container);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TKorvelBin::Pack({{QStringLiteral("settings.xml"), xml}}));
    file.close();
    ASSERT_TRUE(LoadSettingsXml(container, true));
    // Fatal, because the checks below index three entries.
    ASSERT_EQ(NewsEntries.size(), 3);
    EXPECT_EQ(NewsAddresses, (QStringList{QStringLiteral("http://news/a"), QStringLiteral("http://portal/b"),
                                          QStringLiteral("http://news/c")}));
    EXPECT_EQ(NewsEntries.at(0).caption, QStringLiteral("Новости"));
    EXPECT_EQ(NewsEntries.at(0).image, -1);
    EXPECT_FALSE(NewsEntries.at(0).autolog);
    EXPECT_EQ(NewsEntries.at(1).image, 4);
    EXPECT_TRUE(NewsEntries.at(1).autolog);
    EXPECT_EQ(NewsEntries.at(2).image, -1) << "not a number";
    EXPECT_FALSE(NewsEntries.at(2).autolog) << "only \"true\" exactly";
    EXPECT_EQ(FiscalServer.host, QStringLiteral("kkm.local"));
    EXPECT_EQ(FiscalServer.port, 5555);
    EXPECT_EQ(FiscalServer.server, fiscal.server) << "a setting the file leaves out stays";

    // A document that does not parse drops the news and keeps the rest.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TKorvelBin::Pack({{QStringLiteral("settings.xml"), QStringLiteral("<root><news><url>")}}));
    file.close();
    // Loading still reports success here; the broken document shows only in the emptied news list.
    ASSERT_TRUE(LoadSettingsXml(container, true));
    EXPECT_TRUE(NewsEntries.isEmpty());
    EXPECT_EQ(FiscalServer.host, QStringLiteral("kkm.local"));
    // These globals outlive the test, so later tests would otherwise see the fiscal server and
    // news of this one.
    FiscalServer = fiscal;
    NewsEntries.clear();
    NewsAddresses.clear();
}

class WebPagesTest : public MainWindowTest
{
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the one of the base class, so the base's set-up runs only
        // because it is called here.
        MainWindowTest::SetUpTestSuite();
        if (!FindFormClass(QStringLiteral("TFormAddressRecorder")))
            RegisterFormClass(TFormAddressRecorder::Class(), QStringLiteral("Браузер теста"));
    }
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The handler captures this fixture, so TearDown removes it before the fixture goes away.
        SetShowMsgHandler([this](const QString &text) { shown << text; });
    }
    void TearDown() override
    {
        SetShowMsgHandler(nullptr);
        MainWindowTest::TearDown();
    }
    MemTreeNode *Browser(qint64 id, int num)
    {
        MemTreeNode *node =
            tree.Add(id, num, QStringLiteral("Браузер"), tree.root, QStringLiteral("TFormAddressRecorder"));
        // A value of the node's own, so a test can see that it returns after an address has passed
        // through the same field.
        node->filterName = QStringLiteral("start");
        return node;
    }
    TFormAddressRecorder *Recorder(MemTreeNode *node)
    {
        // Null both when the node has no open window and when its window is of another class,
        // since qobject_cast passes null through.
        return qobject_cast<TFormAddressRecorder *>(window->FindNodeWindow(node->ID()));
    }
    QStringList shown;
};

TEST_F(WebPagesTest, EachKindOfPageOpensInItsBrowserWithTheAddressForTheOpeningOnly)
{
    MemTreeNode *plain = Browser(10, PlainBrowserNode);
    MemTreeNode *help = Browser(11, HelpBrowserNode);
    MemTreeNode *autoLog = Browser(12, AutoLogBrowserNode);
    QWidget overlay;
    overlay.show();
    // The overlay is a local widget, so the pointer is taken back at the end of the test, before
    // the widget is destroyed.
    SetWebPageOverlay(&overlay);

    const struct
    {
        bool inside, help;
        MemTreeNode *node;
    } cases[] = {{false, false, plain}, {true, true, help}, {true, false, autoLog}};
    // Each address contains its node's number, so a page sent to the wrong browser would not
    // match. Not inside gives the plain browser; inside gives the help browser or the auto-log-in
    // one, depending on the help flag.
    for (const auto &c : cases) {
        const QString address = QStringLiteral("http://page/") + QString::number(c.node->Num());
        OpenWebPage(window.get(), address, c.inside, c.help, QStringLiteral("Заголовок"));
        TFormAddressRecorder *form = Recorder(c.node);
        ASSERT_NE(form, nullptr) << c.node->Num();
        // value(0) yields an empty string if the form was never activated, so the check fails
        // plainly instead of running past the list.
        EXPECT_EQ(form->addresses.value(0), address);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Заголовок"));
        EXPECT_EQ(c.node->FilterName(), QStringLiteral("start")) << "the node's own filter name comes back";
    }
    EXPECT_FALSE(overlay.isVisible()) << "a web page hides the message window";

    // An open browser is brought to the front with the new address.
    OpenWebPage(window.get(), QStringLiteral("http://page/again"), false, false, QString());
    EXPECT_EQ(Recorder(plain)->addresses.value(1), QStringLiteral("http://page/again"));
    SetWebPageOverlay(nullptr);
}

TEST_F(WebPagesTest, AMissingBrowserIsToldOnlyWhileTheWindowIsVisible)
{
    OpenWebPage(window.get(), QStringLiteral("http://x"), true, true, QString());
    EXPECT_TRUE(shown.isEmpty());
    window->show();
    OpenWebPage(window.get(), QStringLiteral("http://x"), true, true, QString());
    OpenWebPage(window.get(), QStringLiteral("http://x"), false, false, QString());
    // The tree has no browser nodes, so all three calls fail to find one. Only the two made after
    // show() leave a message, and the wording depends on which browser was wanted.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Не могу найти Справку 220013"),
                                  QStringLiteral("Не могу найти WebBrowser 22006 или 220012")}));
}

TEST_F(WebPagesTest, HelpOpensThePageOfTheActiveWindow)
{
    MemTreeNode *help = Browser(11, HelpBrowserNode);
    MemTreeNode *banks = tree.Add(20, 6021, QStringLiteral("Банки"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->show();
    // Opening the node makes its window the active one, and that is where the help page takes its
    // number, 6021, and its title from.
    window->OpenTreeNode(banks);
    OpenHelpPage(window.get());
    TFormAddressRecorder *form = Recorder(help);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->addresses.value(0), QStringLiteral("6021.html")) << "no help root in this tree";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Справка - Банки"));
}

// A page view that records what it was asked to show.
class RecordingPageView : public IPageView
{
public:
    // The label belongs to its Qt parent, while the log belongs to the test and must outlive the
    // view.
    explicit RecordingPageView(QWidget *parent, QStringList *log) : m_widget(new QLabel(parent)), m_log(log) {}
    QWidget *Widget() override { return m_widget; }
    void Navigate(const QString &address) override
    {
        m_location = address;
        *m_log << QStringLiteral("GET ") + address;
    }
    void NavigatePost(const QString &address, const QList<QPair<QString, QString>> &form) override
    {
        // Only the address becomes the location. The form values go to the log alone, so a test
        // can see that a password was posted without appearing in the address.
        m_location = address;
        QStringList values;
        for (const auto &[name, value] : form)
            values << name + QLatin1Char('=') + value;
        *m_log << QStringLiteral("POST ") + address + QLatin1Char(' ') + values.join(QLatin1Char('&'));
    }
    QString Location() const override { return m_location; }
    void Back() override {}
    void Forward() override {}
    void Reload() override {}

private:
    QLabel *m_widget;
    QStringList *m_log;
    QString m_location;
};

class TestBrowserServices : public IBrowserServices
{
public:
    TBrowserAccount Account() override
    {
        // The last two values are the ones a logged-in news tab posts, as autolognm and autologpw.
        return {QStringLiteral("Иванов"), QString(), QStringLiteral("ivanov"), QStringLiteral("s3cret")};
    }
    bool IsAdministrator() override { return false; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return false; }
    bool DeveloperMode() override { return false; }
    TFormBase *OpenChildWindow(const TFormClass &, TFormTreeNode *, const std::function<void(TFormBase *)> &) override
    {
        // Opens nothing, so a recorder window found in the test was opened through the main
        // window's own tree.
        return nullptr;
    }
};

TEST_F(WebPagesTest, NewsTabsShareOneViewLogInByPostAndSendForeignLinksToTheBrowser)
{
    QStringList log;
    SetPageViewFactory([&log](QWidget *parent) { return std::make_unique<RecordingPageView>(parent, &log); });
    TestBrowserServices services;
    SetBrowserServices(&services);
    // Runs on an early return from a failed ASSERT as well. The panel is declared later and so is
    // destroyed first, while the services are still installed.
    const auto restore = qScopeGuard([] {
        SetPageViewFactory(nullptr);
        SetBrowserServices(nullptr);
    });
    MemTreeNode *plain = Browser(10, PlainBrowserNode);

    TShellNewsPanel panel(window.get());
    panel.SetPages({{QStringLiteral("http://news/a"), QStringLiteral("Новости"), -1, false},
                    {QStringLiteral("http://portal/b"), QStringLiteral("Портал"), 2, true}});
    QTabWidget *tabs = panel.Tabs();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Портал"));
    // Setting the pages loads the first tab at once; the second is not requested until it is
    // chosen.
    EXPECT_EQ(log, QStringList{QStringLiteral("GET http://news/a")});
    EXPECT_EQ(panel.View()->Widget()->parentWidget(), tabs->widget(0));

    tabs->setCurrentIndex(1);
    EXPECT_EQ(panel.View()->Widget()->parentWidget(), tabs->widget(1)) << "the one view moved onto the tab";
    // The second page is marked for auto log-in, so it is fetched by POST with the account's
    // log-in and password, where the first used a plain GET.
    EXPECT_EQ(log.value(1), QStringLiteral("POST http://portal/b autolognm=ivanov&autologpw=s3cret"));
    EXPECT_EQ(panel.View()->Location(), QStringLiteral("http://portal/b")) << "no password in the address";

    ASSERT_TRUE(panel.View()->OnBeforeNavigate);
    EXPECT_TRUE(panel.View()->OnBeforeNavigate(QStringLiteral("http://portal/inside"))) << "a logged-in tab keeps it";
    // The rule follows the current tab. Back on the unmarked one, only listed news pages stay; the
    // foreign link gets false and opens in the plain browser instead.
    tabs->setCurrentIndex(0);
    EXPECT_TRUE(panel.View()->OnBeforeNavigate(QStringLiteral("http://portal/b"))) << "a news page stays";
    EXPECT_FALSE(panel.View()->OnBeforeNavigate(QStringLiteral("http://elsewhere/x")));
    ASSERT_NE(Recorder(plain), nullptr);
    EXPECT_EQ(Recorder(plain)->addresses.value(0), QStringLiteral("http://elsewhere/x"));

    // Read again with no news: the panel hides.
    panel.SetPages({});
    EXPECT_EQ(tabs->count(), 0);
    // Asked relative to the main window, which is not shown in this test; a plain isVisible()
    // would be false whatever the panel did.
    EXPECT_FALSE(tabs->isVisibleTo(window.get()));
}

class WebMessageTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The board address is written before the notice is created, so it is in place whenever
        // the notice reads it.
        TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
        ini.WriteString(QStringLiteral("Main"), QStringLiteral("BoardUrl"), QStringLiteral("http://maker/board"));
        ini.UpdateFile();
        message = std::make_unique<TKorvelWebMessage>();
        // Stands in for opening a browser: the address is only noted. The callback uses this
        // fixture, so TearDown destroys the notice first.
        message->SetOpenBoard([this](const QString &address) { opened << address; });
    }
    void TearDown() override
    {
        message.reset();
        MainWindowTest::TearDown();
    }
    std::unique_ptr<TKorvelWebMessage> message;
    QStringList opened;
};

TEST_F(WebMessageTest, TheNoticeScrollsAsPlainTextAndAClickOpensTheBoard)
{
    const QString text = QStringLiteral("<script>alert(1)</script><b>Новости</b>");
    message->ShowMarquee(text, QStringLiteral("#000000"), 3);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(message->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(message->Web()->Text(), text) << "kept as it came, never parsed";
    const int start = message->Web()->Offset();
    // The text moves left, so the offset falls. qWaitFor keeps the event loop turning, without
    // which the notice would not scroll, and returns as soon as the offset has changed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return message->Web()->Offset() < start; }));

    QTest::mouseClick(message->Web(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://maker/board?AUTOLOG=TRUE&AUTOLOGPG=BOARD")});

    QMenu menu;
    menu.addAction(QStringLiteral("Закрыть"));
    message->Web()->SetPopupMenu(&menu);
    QTest::mouseClick(message->Web(), Qt::RightButton);
    EXPECT_EQ(opened.size(), 2) << "a right click opens the board too";
    // Waited for, because the menu need not be open yet when the click returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); })) << "then the notice's menu";
    // Closed before the clicks below, so no popup is open while they are sent.
    menu.hide();

    // Other windows of the program are not touched.
    window->show();
    // An item view receives its mouse events on the viewport, so the clicks go there. The count
    // stays at 2, the left and the right click on the notice itself.
    QTest::mouseClick(window->TreeView()->viewport(), Qt::LeftButton);
    QTest::mouseClick(window->TreeView()->viewport(), Qt::RightButton);
    EXPECT_EQ(opened.size(), 2);
}

} // namespace

#include "tst_web_pages.moc"
