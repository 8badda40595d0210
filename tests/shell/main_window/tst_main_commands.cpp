// The main window's other commands: the debug menu, the shortcuts to fixed
// nodes, the tray and windows-bar menus, the register's status and the
// message notice on the offscreen platform; the password change and the
// documents menu against an embedded database.

#include "shell_fixture.h"
#include "shell_window_fixture.h"

#include "form_small_dialogs.h"
#include "form_style_controller.h"
#include "fw_errors.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "lang_texts.h"
#include "modal_run.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "session/shell_constants.h"
#include "main_window/shell_main_commands.h"
#include "main_window/shell_monitor.h"
#include "login/shell_startup.h"
#include "shell_users.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// qInstallMessageHandler takes a plain function pointer, which cannot carry a fixture object, so
// the captured lines go to a global. It keeps its contents between uses, so a test clears it
// before it starts to capture.
QStringList g_debugLines;

// Keeps debug messages and drops the other kinds. A warning that Qt prints during the capture is
// not counted as a report, but it is also not printed, because nothing is passed on to the
// previous handler.
void CaptureDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        g_debugLines << text;
}

// Turns what the program would show to a user into lists that a test can compare. The handlers set
// in SetUp append to errors, shown and notices, so a command can be triggered without a real
// message box or tray balloon.
class MainCommands : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the lines below use its window and tree.
        MainWindowTest::SetUp();
        startup = new TShellStartup(window.get()); // the window owns it
        window->SetTaskTree(&tree);
        // The handlers capture this fixture and are registered outside it. TearDown has to take
        // them back, or a later report would write into a destroyed object.
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            notices << title + QLatin1Char('|') + text + QLatin1Char('|') + QString::number(kind);
        });
    }
    void TearDown() override
    {
        // The monitor and the instance counter are switched on by single tests and are not part of
        // one window. Resetting them here covers a test that stops at a failed ASSERT between
        // switching on and switching off.
        SQLMonitorProc = nullptr;
        SetInstanceCounting(false);
        SetTrayHintHandler(nullptr);
        SetShowMsgHandler(nullptr);
        SetExceptionHandler(nullptr);
        MainWindowTest::TearDown();
    }

    // Finds a command by its object name, not by its caption. The result can be null for an
    // unknown name, so tests that keep the pointer check it before use.
    QAction *Command(const char *name) const { return window->Action(QLatin1String(name)); }

    TShellStartup *startup = nullptr;
    QStringList errors;
    QStringList shown;
    // One entry per tray hint in the form title|text|kind, so a single comparison covers all three
    // values.
    QStringList notices;
};

// The command is a toggle: the first trigger installs the monitor, the second removes it. In
// between, one report is sent by hand and its debug line is taken apart.
TEST_F(MainCommands, MonitorWritesOneLinePerReportToTheDebugOutput)
{
    QAction *monitor = Command("dxBarMonitor");
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+M")));
    monitor->trigger();
    ASSERT_TRUE(SQLMonitorAssigned());

    g_debugLines.clear();
    // The capture lasts for this one report. The previous handler is back before the first
    // assertion, so an ASSERT that leaves the test cannot leave the capture installed.
    const QtMessageHandler previous = qInstallMessageHandler(CaptureDebug);
    // The parameters cover different ways of printing a value: NAME and COUNT appear as they are,
    // PASSWORD must come out as *, and the date made from -700000 is expected as 0.
    const TSQLMonitorParams params = {{QStringLiteral("NAME"), QStringLiteral("ANNA")},
                                      {QStringLiteral("PASSWORD"), QStringLiteral("geheim")},
                                      {QStringLiteral("DAT"), QVariant::fromValue(TDateTime(-700000))},
                                      {QStringLiteral("COUNT"), 3}};
    SQLMonitorReport(nullptr, QStringLiteral("update user_groups set name = :NAME, password = :PASSWORD"),
                     QStringLiteral("Изменение"), &params);
    qInstallMessageHandler(previous);

    ASSERT_EQ(g_debugLines.size(), 1);
    // Tabs separate the fields, while the parameters are parted by line breaks inside their own
    // field. That is why four parameters still give four fields.
    const QStringList fields = g_debugLines.constFirst().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 4);
    EXPECT_EQ(fields.at(0), QStringLiteral("update user_groups set name = :NAME, password = :PASSWORD"));
    EXPECT_EQ(fields.at(1), QStringLiteral(" 0"));
    EXPECT_EQ(fields.at(2), QStringLiteral("NAME = ANNA\nPASSWORD = *\nDAT = 0\nCOUNT = 3"));
    EXPECT_EQ(fields.at(3), QStringLiteral("Изменение"));
    // Looks at the whole line and not just the parameter field, so the value may not slip in
    // through the statement either.
    EXPECT_FALSE(g_debugLines.constFirst().contains(QStringLiteral("geheim")));

    monitor->trigger();
    EXPECT_FALSE(SQLMonitorAssigned());
}

TEST_F(MainCommands, ObjectCounterEnablesTheList)
{
    QAction *count = Command("dxBarObjectsCount");
    QAction *list = Command("dxBarObjectsShow");
    ASSERT_TRUE(count && list);
    // The list makes sense only while instances are counted, so its command starts disabled and
    // follows the state of the counter command.
    EXPECT_FALSE(list->isEnabled());
    count->trigger();
    EXPECT_TRUE(InstanceCounting());
    EXPECT_TRUE(list->isEnabled());
    // Created after counting was switched on and held until the end of the test. The list opened
    // next therefore has one live instance to report, as TpdReportInfoConst=1.
    TFWPtr<TpdReportInfoConst> live(TFWObject::Create<TpdReportInfoConst>(nullptr));
    list->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.constFirst().contains(QStringLiteral("TpdReportInfoConst=1")))
        << shown.constFirst().toStdString();
    count->trigger();
    EXPECT_FALSE(InstanceCounting());
    EXPECT_FALSE(list->isEnabled());
}

TEST_F(MainCommands, BinFilesListShowsEveryEntryOnlyWhenThereAreAny)
{
    TKorvelBin &store = KorvelBin();
    // The store is shared with other users of KorvelBin(), so its entries are copied out before
    // Clear removes them.
    QList<QPair<QString, QString>> saved;
    for (int i = 0; i < store.GetCount(); ++i)
        saved.append({store.KeyAt(i), store.ValueAt(i)});
    store.Clear();
    // A scope guard puts the entries back on each way out, also when a failed ASSERT returns
    // early.
    const auto restore = qScopeGuard([&] {
        store.Clear();
        for (const auto &[key, value] : saved)
            store.SetValue(key, value);
    });

    QAction *bin = Command("dxBarBinFiles");
    ASSERT_NE(bin, nullptr);
    bool opened = false;
    // Guards the case in which no dialog should appear. If one does open, its event loop lets the
    // zero-interval timer fire, which notes the dialog and hides it; hiding a QDialog ends its
    // exec(), so the test fails instead of hanging.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->hide();
        }
    });
    watch.start(0);
    bin->trigger();
    watch.stop();
    EXPECT_FALSE(opened);

    // Stored with the SQL entry first, but expected with SETTINGS.XML first: the list is ordered
    // by key, and at the second letter E comes before Q.
    store.SetValue(QStringLiteral("SQL\\ORG\\A.SQL"), QStringLiteral("select 1"));
    store.SetValue(QStringLiteral("SETTINGS.XML"), QStringLiteral("<root/>"));
    QString title;
    QString text;
    RunWithModal<TFormBaseMessage, int>(
        [&](TFormBaseMessage *message) {
            // Title and text are copied while the message is open, because the checks run after
            // the command has returned.
            title = message->windowTitle();
            text = message->mText->toPlainText();
            message->close();
        },
        [&] {
            bin->trigger();
            return 0;
        });
    EXPECT_EQ(title, QStringLiteral("Список bin файлов"));
    EXPECT_EQ(text, QStringLiteral("SETTINGS.XML: <root/>\nSQL\\ORG\\A.SQL: select 1"));
}

TEST_F(MainCommands, ShortcutsOpenTheirNodes)
{
    // Ids 11 and 12 are the test's own choice and serve to find the opened windows again. The
    // commands themselves are triggered without being told an id.
    tree.Add(11, 6122, QStringLiteral("Настройка модуля"), tree.root, QStringLiteral("TFormShellTestWindow"));
    tree.Add(12, 6024, QStringLiteral("Курсы валют"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->LoadTaskTree(TObjectID());
    Command("dxBarConst")->trigger();
    EXPECT_NE(window->FindNodeWindow(TObjectID::fromInt(11)), nullptr);
    Command("dxBarCurrencyKursLastDat")->trigger();
    EXPECT_NE(window->FindNodeWindow(TObjectID::fromInt(12)), nullptr);
    // Checked before the next command, so that the one error expected below can come from that
    // command alone.
    EXPECT_TRUE(errors.isEmpty());
    // The cash desk's register form is not in this tree.
    Command("dxBarButtonFr")->trigger();
    // The failure arrives through the exception handler set in SetUp; it does not leave trigger()
    // as a C++ exception.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Необходимой формы нет в дереве.")});
    // These commands are only looked up here, not triggered. The about and style dialogs get their
    // own test below.
    for (const char *name : {"btChangePass", "dxBarButtonChangeBD", "dxBarAbout", "dxBarButtonStyle", "dxBarOrg"})
        EXPECT_NE(Command(name), nullptr) << name;
}

// Both dialogs block inside trigger(). The first callable rejects the open form, which lets the
// second one return, and cancelling must leave no error behind.
TEST_F(MainCommands, AboutAndStylesOpenModal)
{
    RunWithModal<TFormAbout, int>([](TFormAbout *about) { about->reject(); },
                                  [&] {
                                      Command("dxBarAbout")->trigger();
                                      return 0;
                                  });
    RunWithModal<TFormStyleConroller, int>([](TFormStyleConroller *styles) { styles->reject(); },
                                           [&] {
                                               Command("dxBarButtonStyle")->trigger();
                                               return 0;
                                           });
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainCommands, TrayMenuHidesShowsAndAsksBeforeExit)
{
    QMenu *tray = window->TrayMenu();
    ASSERT_NE(tray, nullptr);
    auto item = [tray](const char *name) { return tray->findChild<QAction *>(QLatin1String(name)); };
    window->show();
    // N3 hides the window and N4 brings it back. The window is shown explicitly beforehand, so
    // that hiding it is a real change.
    item("N3")->trigger();
    EXPECT_FALSE(window->isVisible());
    item("N4")->trigger();
    EXPECT_TRUE(window->isVisible());
    // The answer is queued before the trigger, because the question is asked and answered inside
    // it. With mrNo the window has to stay open.
    dialogs.answers = {mrNo};
    item("pmExit")->trigger();
    EXPECT_EQ(dialogs.questions, QStringList{MsgQuestion + QStringLiteral(": ") + MsgExitQuestion});
    EXPECT_FALSE(window->Closed());
}

TEST_F(MainCommands, FiscalRegisterStateInTheStatusItems)
{
    QAction *fr = Command("dxBarButtonFr");
    QAction *error = Command("caBarItemFrError");
    // The meaning of the second argument depends on the first: with true it is the register's
    // number, with false it is the error text.
    window->ShowFrConnectionState(true, QStringLiteral("0457"));
    EXPECT_EQ(fr->text(), QStringLiteral("Подключен ФР №0457"));
    EXPECT_EQ(error->toolTip(), QStringLiteral("Подключен ФР №0457"));
    EXPECT_EQ(window->FrImage(), 35);
    // A successful connection changes the texts and the picture but raises no tray notice; a
    // failed one does, as the next step shows.
    EXPECT_TRUE(notices.isEmpty());

    window->ShowFrConnectionState(false, QStringLiteral("Таймаут"));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Внимание!|Ошибка соединения. \r\nТаймаут|3")});
    EXPECT_EQ(fr->text(), QStringLiteral("Фр не подключен"));
    EXPECT_EQ(error->toolTip(), QStringLiteral("Нет ответа от сервера печати!\r\nТаймаут"));
    EXPECT_EQ(window->FrImage(), 34);

    // The interface texts' English forms.
    SetInterfaceLanguage(1033);
    // The language is a program-wide setting, so the guard returns it to Russian when the test
    // ends and later tests see the texts they expect.
    const auto russian = qScopeGuard([] { SetInterfaceLanguage(1049); });
    window->ShowFrConnectionState(true, QStringLiteral("7"));
    EXPECT_EQ(fr->text(), QStringLiteral("Connected fiscal registrator №7"));
    window->ShowFrConnectionState(false, QString());
    EXPECT_EQ(fr->text(), QStringLiteral("Fiscal registrator not connected"));
    // With an empty error text the tool tip still ends in a line break, since the text is simply
    // appended after it.
    EXPECT_EQ(error->toolTip(), QStringLiteral("Fiscal registrator not respond!\r\n"));
}

TEST_F(MainCommands, MessageNoticeTitleBodyAndIcon)
{
    const TDateTime day = TDateTime::fromDate(QDate(2026, 3, 10));
    // Pairs a message kind with the icon expected for it: 0 gives 1, 1 gives 3, 2 gives 2 and 3
    // gives 3. Kinds 1 and 3 share an icon, so the icon does not tell them apart.
    for (const auto &[kind, icon] : {std::pair{0, 1}, std::pair{1, 3}, std::pair{2, 2}, std::pair{3, 3}})
        window->ShowMessageNotice(QStringLiteral("(всего 2):"), QStringLiteral("Текст"), kind, day);
    // The date is put in front of the fixed title and the count passed by the caller follows it;
    // the reading hint goes below the message text. Only the number after the last bar differs
    // between the four notices.
    const QString common =
        QStringLiteral("10.03.2026 Получено новое сообщение (всего 2):|Текст\r\n(нажмите для прочтения)|");
    EXPECT_EQ(notices, (QStringList{common + "1", common + "3", common + "2", common + "3"}));
}

TEST_F(MainCommands, WindowButtonMenu)
{
    MemTreeNode *folder = tree.Add(20, 0, QStringLiteral("Папка"), tree.root);
    MemTreeNode *node = tree.Add(21, 6009, QStringLiteral("Валюты"), folder, QStringLiteral("TFormShellTestWindow"));
    // Lies outside the folder and is selected at the start. Opening the other node's window does
    // not move the selection, which the show-in-tree step relies on.
    MemTreeNode *other = tree.Add(22, 6021, QStringLiteral("Банки"), tree.root, QStringLiteral("TFormShellTestWindow"));
    window->LoadTaskTree(TObjectID::fromInt(22));
    window->show();
    TFormBase *form = window->OpenTreeNode(node);
    ASSERT_NE(form, nullptr);
    // QMdiArea wraps a form in a QMdiSubWindow. The minimised and maximised states belong to that
    // wrapper, not to the form.
    auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    QToolButton *button = nullptr;
    // A tool bar can also hold tool buttons of Qt's own, such as the one for overflowing items, so
    // the window's button is recognised by its menu.
    for (QToolButton *candidate : window->WindowsBar()->findChildren<QToolButton *>()) {
        if (candidate->menu())
            button = candidate;
    }
    ASSERT_NE(button, nullptr);
    QMenu *menu = button->menu();
    QStringList captions;
    // Caption and picture number are compared as one string, for example Свернуть/37, which also
    // fixes the order of the entries.
    for (QAction *action : menu->actions())
        captions << action->text() + QLatin1Char('/') + action->property("imageIndex").toString();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Свернуть/37"), QStringLiteral("Развернуть/36"),
                                     QStringLiteral("Закрыть/39"), QStringLiteral("Показать в дереве/38")}));
    auto item = [menu](const char *name) { return menu->findChild<QAction *>(QLatin1String(name)); };

    item("miWindowMinimize")->trigger();
    EXPECT_TRUE(sub->isMinimized());
    item("miWindowMaximize")->trigger();
    EXPECT_TRUE(sub->isMaximized());

    EXPECT_EQ(window->TreeView()->SelectedNode(), other);
    item("miWindowShowInTree")->trigger();
    EXPECT_EQ(window->TreeView()->SelectedNode(), node);
    // A node the view does not show: the selection stays.
    window->TreeView()->setCurrentItem(window->TreeView()->ItemOf(other->ID()));
    // Taking the permission away and loading again drops the node from the view while its window
    // stays open. The menu entry then has no item to select.
    node->allowed = false;
    window->LoadTaskTree(TObjectID::fromInt(22));
    item("miWindowShowInTree")->trigger();
    EXPECT_EQ(window->TreeView()->SelectedNode(), other);

    // A QPointer turns null when its object is destroyed, so it can be checked after the form is
    // gone, unlike the plain pointer.
    QPointer<TFormBase> watched(form);
    item("miWindowClose")->trigger();
    // Deferred deletions wait for an event loop, and none runs at this point. They are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// --- with a database ---

class MainCommandsDB : public ShellDBTest
{
protected:
    MainCommandsDB() : ShellDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.constants")}) {}

    void SetUp() override
    {
        ShellDBTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its temporary directory.
        ASSERT_TRUE(files.isValid());
        SetMainSession(session);
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        // Records the address and reports success, so no outside program is started and the test
        // can compare what would have been opened.
        SetDocumentOpener([this](const QUrl &file) {
            opened << file;
            return true;
        });
        // The user starts without the right to change the password and without a password. Tests
        // add what they need through SetPassword or SetCanChangePass.
        Direct(QStringLiteral("insert into user_groups (group_id, name, ftype, status, can_change_pass) "
                              "values (901, 'ANNA', '0', 0, 0)"));
    }
    void TearDown() override
    {
        // The handlers and the main session are withdrawn before the base class takes its session
        // down.
        SetDocumentOpener(nullptr);
        SetShowMsgHandler(nullptr);
        SetMainSession(nullptr);
        ShellDBTest::TearDown();
    }

    // Builds the session's user and constants for this id from the database. Tests therefore write
    // their rows first and log in afterwards.
    void LogIn(int id)
    {
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(id)));
        SetSessionConstants(TpdConstantsList::CreateForUser(session, TObjectID::fromInt(id)));
    }
    // Goes through the user object and not through SQL, so the stored form is made by the
    // program's own code. The commit finishes the change before the test logs in.
    void SetPassword(int id, const QString &password)
    {
        TFWPtr<TpdUserGroup> user(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(id)));
        user->SetNewPassword(password);
        user->Save();
        session->Commit();
    }
    // Returns the stored form, not the typed password. Compare it with an earlier stored value or
    // through UserPasswordMatches.
    QString StoredPassword(int id)
    {
        return Scalar(QStringLiteral("select fpassword from user_groups where group_id = ") + QString::number(id))
            .toString();
    }
    // Makes a prompt that types the given text and confirms it. When asked is given, a call also
    // adds an entry to it, so an empty list proves that the prompt was not opened. The list is
    // held by pointer and must outlive the prompt.
    static TPasswordPrompt Answer(const QString &text, QStringList *asked = nullptr)
    {
        return [text, asked](QString &password) {
            if (asked)
                *asked << text;
            password = text;
            return int(mrOk);
        };
    }

    QTemporaryDir files;
    QStringList shown;
    QList<QUrl> opened;
};

TEST_F(MainCommandsDB, PasswordChangeNeedsTheRightAndTheCurrentPassword)
{
    SetPassword(901, QStringLiteral("alt1"));
    LogIn(901);
    QStringList asked;
    ChangeOwnPassword(Answer(QStringLiteral("alt1"), &asked), Answer(QStringLiteral("neu2"), &asked));
    EXPECT_EQ(shown, QStringList{QStringLiteral("Вы не имеете права изменять пароль. Обратитесь к администратору.")});
    // Neither prompt ran: the right is checked before a password is asked for.
    EXPECT_TRUE(asked.isEmpty());

    // Set on the logged-in user object and saved, so that memory and database agree about the
    // right.
    SessionUser()->SetCanChangePass(1);
    SessionUser()->Save();
    session->Commit();
    const QString before = StoredPassword(901);
    shown.clear();
    // Here only the second prompt keeps a record. An empty list then shows that a wrong current
    // password ends the change before a new one is requested.
    ChangeOwnPassword(Answer(QStringLiteral("falsch")), Answer(QStringLiteral("neu2"), &asked));
    EXPECT_EQ(shown.join('\n').toStdString(), "Неверный пароль.");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(StoredPassword(901), before);

    shown.clear();
    ChangeOwnPassword(Answer(QStringLiteral("alt1")), Answer(QStringLiteral("neu2")));
    EXPECT_TRUE(shown.isEmpty());
    // Committed: another connection sees the new form.
    EXPECT_TRUE(
        UserPasswordMatches(StoredPassword(901), UserPasswordText(QStringLiteral("ANNA"), QStringLiteral("neu2"))));
}

TEST_F(MainCommandsDB, AdministratorChangesHisOwnPasswordWithoutTheFlag)
{
    SetPassword(-3, QStringLiteral("root1"));
    // The flag is cleared explicitly after the password was saved, so the change below cannot
    // succeed because of it.
    Direct(QStringLiteral("update user_groups set can_change_pass = 0 where group_id = -3"));
    LogIn(-3);
    ChangeOwnPassword(Answer(QStringLiteral("root1")), Answer(QStringLiteral("root2")));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(UserPasswordMatches(StoredPassword(-3),
                                    UserPasswordText(QStringLiteral("ADMINISTRATOR"), QStringLiteral("root2"))));
}

TEST_F(MainCommandsDB, DocumentsMenuGroupsByTaskAndOpensTheNamedFiles)
{
    const QString common = files.filePath(QStringLiteral("common.odt"));
    const QString own = files.filePath(QStringLiteral("own.odt"));
    // Creates both files empty, since existence is what matters here. The file gone.odt, named
    // further down, is deliberately not created.
    for (const QString &path : {common, own}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // DOC_ACT gets two rows, a general one and one for user 901. The click on that document must
    // open the user's own file.
    Direct(QStringLiteral("insert into constants (id, kod, indication, fvalue) values (1, 'DOC_ACT', 0, '%1')")
               .arg(common));
    Direct(QStringLiteral("insert into constants (id, kod, indication, user_id, fvalue) values "
                          "(2, 'DOC_ACT', 1, 901, '%1')")
               .arg(own));
    Direct(QStringLiteral("insert into constants (id, kod, indication, fvalue) values (3, 'DOC_BILL', 0, '%1')")
               .arg(common));
    Direct(QStringLiteral("insert into constants (id, kod, indication, fvalue) values (4, 'DOC_GONE', 0, '%1')")
               .arg(files.filePath(QStringLiteral("gone.odt"))));
    // The value is a command line and not the path of a file. Its button still appears in the
    // menu, but clicking it must open nothing.
    Direct(QStringLiteral("insert into constants (id, kod, indication, fvalue) values (5, 'DOC_CMD', 0, "
                          "'xdg-open /etc/passwd')"));
    LogIn(901);

    TMainForm window;
    TFWPtr<TpdReportInfoConstList> list(TFWObject::Create<TpdReportInfoConstList>(session));
    // Rows with the same task share a submenu, rows with an empty task go to Прочие, and the row
    // with inMainForm false must not appear at all.
    const struct
    {
        const char *name, *info, *constant, *task;
        bool inMainForm;
    } items[] = {
        {"Акт", "Бланк акта", "DOC_ACT", "Касса", true}, {"Счет", "Бланк счета", "DOC_BILL", "", true},
        {"Скрытый", "", "DOC_HIDDEN", "Касса", false},   {"Пропавший", "", "DOC_GONE", "", true},
        {"Команда", "", "DOC_CMD", "Касса", true},
    };
    for (const auto &item : items) {
        auto *row = TFWObject::Create<TpdReportInfoConst>(list.get());
        row->SetName(QString::fromUtf8(item.name));
        row->SetInfo(QString::fromUtf8(item.info));
        row->SetNameEng(QLatin1String(item.constant));
        row->SetTask(QString::fromUtf8(item.task));
        row->SetInMainForm(item.inMainForm);
    }
    QMenu *docs = window.Menu(QStringLiteral("dxBarSubItemForDocs"));
    ASSERT_NE(docs, nullptr);
    // Stands for an entry that does not come from the list. Building the menu, even twice, must
    // keep it and leave it in first place.
    auto *org = new QAction(QStringLiteral("Печать"), &window);
    org->setObjectName(QStringLiteral("dxBarOrg"));
    docs->addAction(org);

    // Built twice: the second build replaces the first.
    BuildDocumentsMenu(&window, list.get());
    BuildDocumentsMenu(&window, list.get());
    // Flattens the menu to one line per entry. Entries of a submenu are indented and written as
    // caption|status tip|constant name.
    QStringList layout;
    for (QAction *action : docs->actions()) {
        layout << action->text();
        if (QMenu *sub = action->menu()) {
            for (QAction *button : sub->actions())
                layout << QStringLiteral("  ") + button->text() + QLatin1Char('|') + button->statusTip() +
                              QLatin1Char('|') + button->property("description").toString();
        }
    }
    const QStringList expected{QStringLiteral("Печать"),
                               QStringLiteral("Касса"),
                               QStringLiteral("  Акт|Бланк акта|DOC_ACT"),
                               QStringLiteral("  Команда||DOC_CMD"),
                               QStringLiteral("Прочие"),
                               QStringLiteral("  Счет|Бланк счета|DOC_BILL"),
                               QStringLiteral("  Пропавший||DOC_GONE")};
    EXPECT_EQ(layout.join('\n').toStdString(), expected.join('\n').toStdString());

    // Triggers a submenu entry by its caption. A caption that is not there triggers nothing, but
    // the layout check above has already confirmed the four used below.
    auto click = [docs](const QString &caption) {
        for (QAction *action : docs->actions()) {
            if (QMenu *sub = action->menu()) {
                for (QAction *button : sub->actions()) {
                    if (button->text() == caption)
                        button->trigger();
                }
            }
        }
    };
    click(QStringLiteral("Акт"));
    click(QStringLiteral("Счет"));
    click(QStringLiteral("Пропавший"));
    click(QStringLiteral("Команда"));
    // Four clicks lead to two openings: the user's own file for Акт and the common file for Счет.
    // The absent file and the command line are left out.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(own), QUrl::fromLocalFile(common)}));
}

} // namespace
