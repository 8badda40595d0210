/*
 * Checks how the main window shows the task tree, opens, reuses, limits and closes the windows of
 * its nodes, and keeps its bars and commands in step with them. Tests add nodes to the fixture's
 * tree, open them through the window and then look at the MDI area, at FindNodeWindow or at the
 * counters of the test windows. Bars and command states are brought up to date by Timer1Timer,
 * which tests call by hand instead of waiting. Questions end in the fixture's dialogs object, so
 * an answer has to be set before the call that asks. The bar factory is one shared instance,
 * released before and after use so that tests do not see each other's procedures.
 */
#include "shell_window_fixture.h"

#include "form_icons.h"
#include "korvel_bar_factory.h"
#include "lang_texts.h"
#include "form_glue/shell_browser_services.h"
#include "login/shell_startup.h"
#include "screen_run.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Writes the tree as a flat list with two spaces per ancestor, so one comparison covers order and
// nesting: Курсы below Документы below the root gets four spaces. Items in collapsed branches are
// listed as well, since the iterator does not depend on what is expanded.
QStringList shownNames(TShellTreeWindow *view)
{
    QStringList names;
    for (QTreeWidgetItemIterator it(view); *it; ++it) {
        QString name = (*it)->text(0);
        for (QTreeWidgetItem *up = (*it)->parent(); up; up = up->parent())
            name.prepend(QStringLiteral("  "));
        names << name;
    }
    return names;
}

} // namespace

TEST_F(MainWindowTest, TreeShowsFoldersFirstAndOnlyWhatTheUserMayOpen)
{
    MemTreeNode *docs = tree.Add(1, 0, QStringLiteral("Документы"), tree.root);
    tree.Add(2, 6001, QStringLiteral("Организации"), tree.root);
    MemTreeNode *books = tree.Add(3, 0, QStringLiteral("Справочники"), tree.root);
    tree.Add(4, 6009, QStringLiteral("Валюты"), books);
    // The user may not open this folder, so its child disappears with it although the child itself
    // is allowed.
    MemTreeNode *hidden = tree.Add(5, 0, QStringLiteral("Закрытая папка"), tree.root);
    hidden->allowed = false;
    tree.Add(6, 6021, QStringLiteral("Банки под закрытой папкой"), hidden);
    // The opposite case: the folder is allowed and its one child is not. The folder stays in the
    // tree, empty.
    MemTreeNode *emptied = tree.Add(7, 0, QStringLiteral("Папка без видимых"), tree.root);
    tree.Add(8, 6023, QStringLiteral("Должности"), emptied)->allowed = false;
    tree.Add(9, 6024, QStringLiteral("Курсы"), docs);

    window->LoadTaskTree(TObjectID::fromInt(4));
    // Организации was added second but comes last, after the three visible folders. The folders
    // keep the order in which they were added.
    EXPECT_EQ(shownNames(window->TreeView()),
              (QStringList{QStringLiteral("Корвел"), QStringLiteral("  Документы"), QStringLiteral("    Курсы"),
                           QStringLiteral("  Справочники"), QStringLiteral("    Валюты"),
                           QStringLiteral("  Папка без видимых"), QStringLiteral("  Организации")}));
    // The remembered node is selected and its branch open.
    ASSERT_NE(window->TreeView()->SelectedNode(), nullptr);
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(4));
    EXPECT_TRUE(window->TreeView()->ItemOf(TObjectID::fromInt(3))->isExpanded());
    EXPECT_EQ(window->LastTreeId(), TObjectID::fromInt(4));

    // 0 keeps the remembered node.
    window->LoadTaskTree(TObjectID());
    EXPECT_EQ(window->TreeView()->SelectedNode()->ID(), TObjectID::fromInt(4));
}

TEST_F(MainWindowTest, OpeningANodeReusesItsWindowAndNamesIt)
{
    MemTreeNode *node = tree.Add(12, 6001, QStringLiteral("Организации"), tree.root,
                                 QStringLiteral("TFormShellTestWindow"));
    window->LoadTaskTree(TObjectID());
    window->show();

    TFormBase *first = window->OpenTreeNode(node);
    ASSERT_NE(first, nullptr);
    // The component name is Form followed by the node's id, here 12.
    EXPECT_EQ(first->objectName(), QStringLiteral("Form12"));
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Организации"));
    EXPECT_EQ(static_cast<TFormShellTestWindow *>(first)->activations, 1);

    // Opening the node again brings back the same window. The caption passed along still takes
    // effect and replaces the old title, and the activation counter goes from 1 to 2.
    TFormBase *again = window->OpenTreeNode(node, QStringLiteral("Другой заголовок"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Другой заголовок"));
    EXPECT_EQ(static_cast<TFormShellTestWindow *>(first)->activations, 2);

    // The root node's window gets a valid component name.
    tree.root->form = QStringLiteral("TFormShellTestWindow");
    TFormBase *rootWindow = window->OpenTreeNode(tree.root);
    ASSERT_NE(rootWindow, nullptr);
    // The root's id is -1, and a minus sign is not valid in a component name. It is replaced by an
    // underscore, which gives Form_1.
    EXPECT_EQ(rootWindow->objectName(), QStringLiteral("Form_1"));
    EXPECT_EQ(TMainForm::WindowName(TObjectID::fromInt(-1)), QStringLiteral("Form_1"));
}

TEST_F(MainWindowTest, MissingNodeAndUnknownFormClass)
{
    try {
        // A null node is reported by an exception, not by a null result. FAIL is reached only if
        // the call returns normally.
        window->OpenTreeNode(nullptr);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Необходимой формы нет в дереве."));
    }
    // The re-entry guard was released by the failure.
    MemTreeNode *unknown = tree.Add(20, 7000, QStringLiteral("Нет формы"), tree.root, QStringLiteral("TFormNoSuch"));
    // An unknown class on an ordinary node gives null quietly: no window is left in the MDI area
    // and no message is shown.
    EXPECT_EQ(window->OpenTreeNode(unknown), nullptr);
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A report node (negative number) without its class uses the report form.
    MemTreeNode *report = tree.Add(21, -5, QStringLiteral("Отчёт"), tree.root, QStringLiteral("TFormNoSuchReport"));
    // The provider hands out the class used when a report's own class is not found. It is asked
    // only for report nodes: number -5 gets a window here, while number 7000 above got none.
    window->SetReportFormProvider([] { return &TFormShellTestWindow::Class(); });
    // This opening returns a window, so it also shows that neither the exception nor the unknown
    // class left the re-entry guard set.
    TFormBase *form = window->OpenTreeNode(report);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("Form21"));
}

TEST_F(MainWindowTest, WindowLimitClosesTheLeastRecentlyActiveWindow)
{
    QList<MemTreeNode *> nodes;
    for (int i = 0; i < 5; ++i)
        nodes << tree.Add(30 + i, 100 + i, QStringLiteral("Окно %1").arg(i), tree.root,
                          QStringLiteral("TFormShellTestWindow"));
    window->show();
    int limit = 3;
    // The limit is captured by reference, so changing the variable later takes effect without
    // setting a new provider.
    window->SetMaxWindowsProvider([&limit] { return limit; });
    window->OpenTreeNode(nodes[0]);
    window->OpenTreeNode(nodes[1]);
    window->OpenTreeNode(nodes[2]);
    // Window 0 was used after window 1: window 1 is the least recently active.
    window->OpenTreeNode(nodes[0]);
    // Before this call the windows were last used in the order 1, 2, 0. A fourth window would
    // exceed the limit of 3, so window 1 closes and 2, 0 and 3 remain.
    window->OpenTreeNode(nodes[3]);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 3);
    EXPECT_EQ(window->FindNodeWindow(TObjectID::fromInt(31)), nullptr);
    EXPECT_NE(window->FindNodeWindow(TObjectID::fromInt(30)), nullptr);
    EXPECT_NE(window->FindNodeWindow(TObjectID::fromInt(33)), nullptr);

    // Zero means no limit. Two more windows open on top of the three, one of them for the node
    // closed before, and nothing is closed in return.
    limit = 0;
    window->OpenTreeNode(nodes[4]);
    window->OpenTreeNode(nodes[1]);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 5);
}

TEST_F(MainWindowTest, SecondFilterNodeSwitchesTheOpenFilterWindow)
{
    MemTreeNode *list = tree.Add(40, 6001, QStringLiteral("Организации"), tree.root, QStringLiteral("TFormShellTestList"));
    MemTreeNode *a = tree.Add(41, 6001, QStringLiteral("Поставщики"), list, QStringLiteral("TFormShellTestList"));
    MemTreeNode *b = tree.Add(42, 6001, QStringLiteral("Покупатели"), list, QStringLiteral("TFormShellTestList"));
    // Both nodes are filters below the same list and share its number and form. That is what lets
    // one window serve them in turn.
    a->filter = b->filter = true;
    window->show();
    auto *first = static_cast<TFormShellTestList *>(window->OpenTreeNode(a));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(window->Toolbar(QStringLiteral("BarGrid"))->isVisibleTo(window.get()));

    // The open window is switched to the other filter instead of a second one being created: it
    // takes over the node, refreshes exactly once and joins the list's name and the filter's name
    // in its title.
    TFormBase *second = window->OpenTreeNode(b);
    EXPECT_EQ(second, first);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(first->TreeNode(), b);
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Организации - Покупатели"));

    // The list commands follow the active list window.
    window->Timer1Timer();
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarButtonListRefresh"))->isEnabled());
    EXPECT_FALSE(window->Action(QStringLiteral("dxBarButtonListDelete"))->isEnabled());
    // Being enabled is not enough: the refresh command must also have been placed on the base bar
    // for the active list.
    EXPECT_TRUE(window->Toolbar(QStringLiteral("BarBase"))
                    ->actions()
                    .contains(window->Action(QStringLiteral("dxBarButtonListRefresh"))));

    // The list node itself is no filter node: a window of its own.
    EXPECT_NE(window->OpenTreeNode(list), first);
}

TEST_F(MainWindowTest, WindowsBarHasOneButtonPerWindowSizedToTheWindow)
{
    QList<MemTreeNode *> nodes;
    for (int i = 0; i < 10; ++i)
        nodes << tree.Add(50 + i, 200 + i, QStringLiteral("Окно %1").arg(i), tree.root,
                          QStringLiteral("TFormShellTestWindow"));
    // Lifts the limit, so that all ten windows stay open and get a button.
    window->SetMaxWindowsProvider([] { return 0; });
    // The width is fixed because the button width checked below depends on it: ten buttons of 97
    // pixels take 970 of the 1000.
    window->resize(1000, 700);
    window->show();
    for (MemTreeNode *node : nodes)
        window->OpenTreeNode(node);
    window->Timer1Timer();
    QList<QToolButton *> buttons = window->WindowsBar()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    // Drops tool buttons without text, such as the one Qt adds for overflowing items, so that the
    // count covers the windows' buttons.
    buttons.removeIf([](QToolButton *b) { return b->text().isEmpty(); });
    ASSERT_EQ(buttons.size(), 10);
    EXPECT_TRUE(window->WindowsBar()->isVisible());
    EXPECT_EQ(buttons.first()->width(), 97);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("Окно 0"));
    // The button of the active window is down.
    int down = 0;
    for (QToolButton *button : buttons)
        down += button->isChecked() ? 1 : 0;
    // Exactly one button is down, and the next check ties it to the window opened last.
    EXPECT_EQ(down, 1);
    EXPECT_TRUE(buttons.last()->isChecked());

    // Closed windows lose their buttons; no windows hide the bar.
    window->CloseAllWindows();
    // Closing the windows does not have to update the bar at once. The timer's step removes the
    // buttons and hides the empty bar.
    window->Timer1Timer();
    EXPECT_TRUE(window->MdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(window->WindowsBar()->isVisible());
}

TEST_F(MainWindowTest, ClosingAsksAndSavesBeforeTheChildrenClose)
{
    MemTreeNode *node = tree.Add(60, 6001, QStringLiteral("Организации"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->show();
    window->OpenTreeNode(node);
    // Steps are recorded together with the number of child windows open when they run, so the list
    // shows the order and also whether the children were still there.
    QStringList steps;
    window->OnSaveOpenForms = [&] { steps << QStringLiteral("save:%1").arg(window->MdiArea()->subWindowList().size()); };
    window->OnExitJobs = [&] { steps << QStringLiteral("exit-jobs:%1").arg(window->MdiArea()->subWindowList().size()); };
    window->OnClosed = [&] { steps << QStringLiteral("closed"); };

    // Answering No refuses the close event. The timer keeps running and none of the closing steps
    // may have started.
    dialogs.answers = {mrNo};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.questions, QStringList{MsgQuestion + QStringLiteral(": ") + MsgExitQuestion});
    EXPECT_EQ(MsgQuestion, QStringLiteral("Вопрос"));
    EXPECT_EQ(MsgExitQuestion, QStringLiteral("Выйти из программы?"));
    EXPECT_TRUE(window->Timer1()->isActive());
    EXPECT_TRUE(steps.isEmpty());

    dialogs.answers = {mrYes};
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(window->CloseConfirmed());
    EXPECT_FALSE(window->Timer1()->isActive());
    // Saving sees one open window and the exit jobs see none. The children are closed between the
    // two, because open forms can only be saved while they exist.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("save:1"), QStringLiteral("exit-jobs:0"), QStringLiteral("closed")}));
}

// No answer is prepared here. If the window asked after all, the question would show up in the
// recorded list.
TEST_F(MainWindowTest, CloseWithoutQuestionAsksNothing)
{
    window->show();
    window->CloseWithoutQuestion();
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(window->Closed());
}

TEST_F(MainWindowTest, ClickAndEnterOnANodeOpenIt)
{
    MemTreeNode *node = tree.Add(70, 6001, QStringLiteral("Организации"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->LoadTaskTree(TObjectID());
    window->show();
    QTreeWidgetItem *item = window->TreeView()->ItemOf(node->ID());
    ASSERT_NE(item, nullptr);
    // The item's rectangle is taken after the window is shown and is in viewport coordinates,
    // which is why the click goes to the viewport and not to the view.
    const QRect rect = window->TreeView()->visualItemRect(item);
    QTest::mouseClick(window->TreeView()->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_NE(window->FindNodeWindow(node->ID()), nullptr);

    // The window opened by the click is closed first, so the one found at the end can only come
    // from the Return key. Return acts on the current item, which is set for that reason.
    window->CloseAllWindows();
    window->TreeView()->setCurrentItem(item);
    QTest::keyClick(window->TreeView(), Qt::Key_Return);
    EXPECT_NE(window->FindNodeWindow(node->ID()), nullptr);
}

TEST_F(MainWindowTest, CommandsShowTheThemesPicturesAndKeepTheirCaptions)
{
    // Commands are found by caption here: the pictures are chosen by caption.
    const auto ActionByCaption = [this](const QString &caption) -> QAction * {
        // Searches all descendants of the window and returns the first action with the caption, or
        // null if there is none.
        for (QAction *action : window->findChildren<QAction *>())
            if (action->text() == caption)
                return action;
        return nullptr;
    };
    // Without a desktop theme the program's own is set.
    EXPECT_EQ(QIcon::themeName(), ProgramIconTheme);
    for (const char *caption : {"Выход", "Добавить", "Удалить", "Обновить", "Каскадом", "Найти"}) {
        QAction *action = ActionByCaption(QString::fromUtf8(caption));
        ASSERT_NE(action, nullptr) << caption;
        EXPECT_FALSE(action->icon().isNull()) << caption;
        EXPECT_EQ(action->text(), QString::fromUtf8(caption)) << "the caption stays for menus and hints";
    }
    // A toolbar button of a command shows its picture.
    QToolBar *base = window->Toolbar(QStringLiteral("BarBase"));
    ASSERT_NE(base, nullptr);
    // value(1) gives null when the bar has fewer than two actions, where at(1) would not be
    // allowed. The ASSERT below then reports it.
    auto *insert = qobject_cast<QToolButton *>(base->widgetForAction(base->actions().value(1)));
    ASSERT_NE(insert, nullptr);
    EXPECT_FALSE(insert->icon().isNull());

    // A picture the theme lacks leaves the command with its caption alone.
    QAction plain(QStringLiteral("Без картинки"));
    // The result tells whether a picture was found. On false the action's text is untouched and
    // its icon stays empty.
    EXPECT_FALSE(SetActionIcon(&plain, QStringLiteral("no-such-picture-anywhere")));
    EXPECT_TRUE(plain.icon().isNull());
    EXPECT_EQ(plain.text(), QStringLiteral("Без картинки"));
    QToolBar bar;
    // The style asks for a picture with text below it. With no picture available, the button must
    // still carry the caption.
    bar.setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar.addAction(&plain);
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(&plain));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Без картинки"));
    EXPECT_TRUE(ThemeIconPng(QStringLiteral("no-such-picture-anywhere")).isEmpty());
    QImage folder;
    // ThemeIconPng returns encoded image data, so it is decoded here to prove that it is a usable
    // picture and to check its size. An unknown name gives empty data instead.
    ASSERT_TRUE(folder.loadFromData(ThemeIconPng(QStringLiteral("folder"))));
    EXPECT_EQ(folder.size(), QSize(16, 16));
}

TEST_F(MainWindowTest, CommandsAreFoundByNameWhateverTheLanguageCallsThem)
{
    // Every command, menu and bar of the window carries a name of its own.
    QList<QAction *> commands = window->actions();
    QList<QMenu *> menus;
    // A std::function, because the lambda has to call itself to reach submenus.
    std::function<void(QMenu *)> walk = [&](QMenu *menu) {
        menus << menu;
        for (QAction *action : menu->actions()) {
            commands << action;
            if (action->menu())
                walk(action->menu());
        }
    };
    for (QAction *action : window->menuBar()->actions()) {
        commands << action;
        walk(action->menu());
    }
    const QList<QToolBar *> bars = window->findChildren<QToolBar *>();
    for (QToolBar *bar : bars)
        commands << bar->actions() << bar->toggleViewAction();
    QMap<QString, QObject *> byName;
    for (QObject *item : QList<QObject *>(commands.begin(), commands.end()) +
                             QList<QObject *>(menus.begin(), menus.end()) +
                             QList<QObject *>(bars.begin(), bars.end())) {
        // Separators and actions that merely wrap a widget are not commands, so they need no name
        // and are left out of the map.
        if (auto *action = qobject_cast<QAction *>(item);
            action && (action->isSeparator() || qobject_cast<QWidgetAction *>(action)))
            continue;
        ASSERT_FALSE(item->objectName().isEmpty())
            << item->metaObject()->className() << " " << item->property("text").toString().toStdString();
        // The key joins class and name, so an action and a menu may share a name while two actions
        // may not. The reference is null on first sight, and meeting the same object again is no
        // conflict.
        QObject *&slot = byName[QString::fromLatin1(item->metaObject()->className()) + item->objectName()];
        EXPECT_TRUE(slot == nullptr || slot == item) << item->objectName().toStdString() << " is not unique";
        slot = item;
    }
    // A lower bound, so that the checks below cannot pass just because the walk found next to
    // nothing.
    EXPECT_GE(byName.size(), 60);

    // The language switch rewrites every caption; each lookup still finds its
    // object, and the window's own steps still reach theirs.
    int n = 0;
    // The counter runs on through actions, menus and bars, so the new captions differ from one
    // another and none of the old ones remains to be found by accident.
    for (QAction *action : std::as_const(commands))
        action->setText(QStringLiteral("Command %1").arg(++n));
    for (QMenu *menu : std::as_const(menus))
        menu->setTitle(QStringLiteral("Menu %1").arg(++n));
    for (QToolBar *bar : bars)
        bar->setWindowTitle(QStringLiteral("Bar %1").arg(++n));
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const QString name = it.value()->objectName();
        if (auto *action = qobject_cast<QAction *>(it.value())) {
            EXPECT_EQ(window->Action(name), action) << name.toStdString();
        } else if (auto *menu = qobject_cast<QMenu *>(it.value())) {
            EXPECT_EQ(window->Menu(name), menu) << name.toStdString();
        } else if (auto *bar = qobject_cast<QToolBar *>(it.value())) {
            EXPECT_EQ(window->Toolbar(name), bar) << name.toStdString();
        }
    }
    // The window's own steps run after the captions were replaced. They reach the right menus only
    // if they look them up by name.
    window->ShowAdministratorMenus(true, false);
    EXPECT_TRUE(window->Menu(QStringLiteral("dxBarSubItemAdmin"))->menuAction()->isVisible());
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarConst"))->isVisible());
    window->ShowAdministratorMenus(false, false);
    EXPECT_FALSE(window->Menu(QStringLiteral("dxBarMailIn"))->menuAction()->isVisible());
    window->SetLoadDetailsByDefault(true);
    EXPECT_TRUE(window->Action(QStringLiteral("dxBarButtonLoadDetails"))->isChecked());
    EXPECT_EQ(window->Action(QStringLiteral("Выход")), nullptr) << "a caption is no name";
}

TEST_F(MainWindowTest, ANewWindowOpensBesideTheNodesWindowAndItsButtonCarriesIt)
{
    MemTreeNode *node =
        tree.Add(14, 220012, QStringLiteral("Web-браузер"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->LoadTaskTree(TObjectID());
    window->show();
    TFormBase *first = window->OpenTreeNode(node);
    TFormBase *prepared = nullptr;
    // Opens windows on behalf of a browser form. Unlike OpenTreeNode it makes a new window even
    // when the node already has one.
    TShellBrowserServices services(window.get());
    // The callback receives the new form before it is shown, so that it can be set up without
    // appearing half ready. The same form is then returned.
    TFormBase *second = services.OpenChildWindow(TFormShellTestWindow::Class(), node, [&](TFormBase *form) {
        EXPECT_FALSE(form->isVisible()) << "prepared before it shows";
        prepared = form;
    });
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, prepared);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->TreeNode(), node);
    EXPECT_EQ(window->MdiArea()->subWindowList().size(), 2);
    // Both windows belong to node 14, yet a lookup by node must keep finding the first one.
    // Otherwise the tree would lead to the child window.
    EXPECT_EQ(window->FindNodeWindow(node->ID()), first) << "the tree still brings back the node's own window";

    QList<QObject *> carried;
    // A window's entry on the bar carries the form itself as its data. Two windows of the same
    // node could not be told apart by the node's id.
    for (QAction *action : window->WindowsBar()->actions())
        carried << action->data().value<QObject *>();
    EXPECT_TRUE(carried.contains(first));
    EXPECT_TRUE(carried.contains(second));
}

TEST_F(MainWindowTest, ModuleBarsAreBuiltOnceWhenTheWindowShows)
{
    // Starts from an empty factory, so that procedures registered elsewhere cannot run on this
    // window.
    TKorvelBarFactory::ReleaseInstance();
    int built = 0;
    TKorvelBarFactory::Instance()->RegisterBarItem(QStringLiteral("test"), [&](QMainWindow *target) {
        EXPECT_EQ(target, window.get());
        ++built;
    });
    {
        TShellStartup startup(window.get());
        ASSERT_TRUE(startup.Hooks().BuildModuleBars);
        startup.Hooks().BuildModuleBars();
        // The second call must do nothing, since building again would put the modules' bars on the
        // window twice. The counter stays at 1.
        startup.Hooks().BuildModuleBars();
        EXPECT_EQ(built, 1);
        // The browser services exist while the start-up object lives. After the block ends they
        // must be gone, which the check further down confirms.
        EXPECT_NE(BrowserServices(), nullptr);
    }
    // The window outlives the start-up here: its handlers go with it.
    window->OnShown = nullptr;
    window->OnClosed = nullptr;
    EXPECT_EQ(BrowserServices(), nullptr);
    // The registered procedure refers to local variables of this test, so it may not stay in the
    // shared factory.
    TKorvelBarFactory::ReleaseInstance();
}

TEST(BarFactory, OneInstanceRunsItsProceduresInRegistrationOrder)
{
    TKorvelBarFactory::ReleaseInstance();
    try {
        // The constructor refuses direct use by throwing, which keeps Instance as the one way to a
        // factory.
        TKorvelBarFactory direct;
        FAIL() << "direct construction must be refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Access class TKorvelBarFactory through Instance only"));
    }
    try {
        // The argument is a request number. 0 asks for the current instance without creating it,
        // and 3 is not a known request and raises an error naming the number.
        TKorvelBarFactory::AccessInstance(3);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal request 3 in AccessInstance"));
    }
    EXPECT_EQ(TKorvelBarFactory::AccessInstance(0), nullptr) << "created on first use only";
    TKorvelBarFactory *factory = TKorvelBarFactory::Instance();
    EXPECT_EQ(TKorvelBarFactory::Instance(), factory);

    QMainWindow window;
    factory->BuildBars(&window); // nothing registered: nothing happens
    QStringList calls;
    factory->RegisterBarItem(QStringLiteral("cash"), [&](QMainWindow *w) {
        EXPECT_EQ(w, &window);
        calls << QStringLiteral("cash");
    });
    factory->RegisterBarItem(QStringLiteral("bank"), [&](QMainWindow *) { calls << QStringLiteral("bank"); });
    // A module started again replaces its procedure and keeps its place.
    factory->RegisterBarItem(QStringLiteral("cash"), [&](QMainWindow *) { calls << QStringLiteral("cash again"); });
    // The second registration of cash replaced the procedure but not its position. It therefore
    // runs before bank, although it was registered last.
    factory->BuildBars(&window);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("cash again"), QStringLiteral("bank")}));
    EXPECT_EQ(factory->Names(), (QStringList{QStringLiteral("cash"), QStringLiteral("bank")}));

    TKorvelBarFactory::ReleaseInstance();
    EXPECT_EQ(TKorvelBarFactory::AccessInstance(0), nullptr);
    // Instance creates a fresh factory here, which is why it has to be released once more
    // afterwards.
    EXPECT_TRUE(TKorvelBarFactory::Instance()->Names().isEmpty()) << "the procedures went with the instance";
    TKorvelBarFactory::ReleaseInstance();
}

// On screens of 1024 and 1280 pixels the status bar shows the user, the
// database, the dates and the department within the window: nothing is cut
// at its right edge, and the database path gives way in its middle only.
TEST_F(MainWindowTest, TheStatusBarShowsTheUserTheDatabaseAndTheDepartmentWithinTheWindow)
{
    // Without a given screen size the test is only a launcher: it runs itself once per size and
    // returns. The checks below take place in those runs, where the size is set.
    if (ScreenRunSize().isEmpty()) {
        for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)})
            EXPECT_TRUE(RunTestOnScreen(size));
        return;
    }
    const QString user = QStringLiteral("ADMINISTRATOR");
    const QString database = QStringLiteral("/home/buhgalter/.local/share/korvel/korvel.fdb");
    window->SetCurrentUserText(user + QLatin1Char(' ') + database);
    auto *department = window->findChild<QComboBox *>(QStringLiteral("Department"));
    ASSERT_NE(department, nullptr);
    department->addItem(QStringLiteral("Бухгалтерия"));
    window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window->show();
    // Showing and laying out the window posts further events, so one round may not be enough for
    // the sizes to settle.
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    QStatusBar *bar = window->statusBar();
    EXPECT_LE(bar->width(), window->width());
    // Only direct children are laid out by the status bar itself. Hidden items have no meaningful
    // position, and the size grip is Qt's own.
    for (QWidget *item : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!item->isVisible() || item->inherits("QSizeGrip"))
            continue;
        EXPECT_LE(item->geometry().right(), bar->contentsRect().right())
            << item->metaObject()->className() << " " << item->objectName().toStdString() << " is cut";
        // The message and the user label are the two items allowed to shrink. The others must get
        // at least the width they ask for.
        const bool givesWay = item->objectName() == QLatin1String("dxBarStatusMsg") ||
                              item->objectName() == QLatin1String("dxBarCurrentUser");
        if (!givesWay)
            EXPECT_GE(item->width(), item->sizeHint().width())
                << item->metaObject()->className() << " " << item->objectName().toStdString() << " is squeezed";
    }
    auto *userLabel = bar->findChild<QLabel *>(QStringLiteral("dxBarCurrentUser"));
    ASSERT_NE(userLabel, nullptr);
    // Works out the text for the label's present width by eliding in the middle. The start must
    // still show the user and the end the database file, whatever is cut between them.
    const QString shown =
        userLabel->fontMetrics().elidedText(userLabel->text(), Qt::ElideMiddle, userLabel->contentsRect().width());
    EXPECT_TRUE(shown.startsWith(user)) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("korvel.fdb"))) << shown.toStdString();
    // On the wider screen the elided text must equal the full text, so nothing is cut there. At
    // 1024 pixels a shortened path is accepted.
    if (ScreenRunSize().width() >= 1280)
        EXPECT_EQ(shown, userLabel->text()) << "the whole path has room";
    // The tool tip holds the full text in both cases, so a path shortened on screen can still be
    // read.
    EXPECT_EQ(userLabel->toolTip(), userLabel->text());
}
