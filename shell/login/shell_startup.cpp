/*
 * Takes the program from its settings files through the log-in to a working main window, and
 * repeats the log-in part when the user is changed. FormCreate reads the settings, loads the
 * modules, runs the first-start step and calls LoginAndStart, which gets a user from one of two
 * loops and lets AfterLogin rebuild what depends on that user. FormShow and FormClose are called
 * back by the window. The steps share MainSession, the session user, the user's registry storage
 * and the task tree; optional features join in through m_hooks, where runHook skips an unset hook.
 */
#include "login/shell_startup.h"

#include "form_base.h"
#include "form_progress.h"
#include "form_registry.h"
#include "form_small_dialogs.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "korvel_bar_factory.h"
#include "lang_texts.h"
#include "login/login_frame.h"
#include "rs_reg_data.h"
#include "rs_storage.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "form_glue/shell_browser_services.h"
#include "session/shell_constants.h"
#include "login/shell_first_start.h"
#include "form_glue/shell_form_glue.h"
#include "form_glue/shell_form_states.h"
#include "login/shell_language.h"
#include "login/shell_login.h"
#include "main_window/shell_main_window.h"
#include "users/shell_messages.h"
#include "db_update/shell_db_update.h"
#include "login/shell_splash.h"
#include "session/shell_state.h"
#include "main_window/shell_window_features.h"
#include "../public/shell_states.h"
#include "../public/shell_tree.h"
#include "tree/shell_tree_edit.h"
#include "tree/shell_tree_rights.h"
#include "../public/shell_users.h"
#include "sql/sd_session.h"
#include "xml/fw_xml.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolBar>

bool FiscalMode = false;
TFiscalServerSettings FiscalServer;
QStringList NewsAddresses;
QList<TNewsEntry> NewsEntries;
TMsSqlSettings MsSqlSettings;

namespace {

void runHook(const std::function<void()> &hook)
{
    if (hook)
        hook();
}

void runHook(const std::function<void(TDMSession *)> &hook, TDMSession *session)
{
    if (hook)
        hook(session);
}

// The user's name is appended directly, so the closing backslash has to stay.
const QString RegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\");
// The empty date of the bars' date fields: their first day, shown blank.
const QDate EmptyDate(100, 1, 1);

// A value of zero or below counts as an unset date and becomes EmptyDate; anything above zero is
// shown as it is.
QDate shownDate(TDateTime date)
{
    return date.value() > 0 ? date.date() : EmptyDate;
}

} // namespace

// Collects everything in local variables and assigns the globals at the end, so an exception on
// the way leaves them as they were. A missing file answers false, a container that does not load
// raises with the file's name, and a document that does not parse still answers true.
bool LoadSettingsXml(const QString &containerPath, bool withNews)
{
    if (!QFileInfo::exists(containerPath))
        return false;
    TKorvelBin container;
    try {
        container.LoadFromFile(containerPath);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("Файл настройки ") + QFileInfo(containerPath).fileName() +
                        QStringLiteral(" повреждён: ") + error.message());
    }
    QStringList news;
    QList<TNewsEntry> entries;
    // Starting from the present values lets an element that the document lacks keep its earlier
    // setting.
    TFiscalServerSettings fiscal = FiscalServer;
    const TXmlNode document = XmlLoadFromText(container.GetText(QStringLiteral("settings.xml")));
    // A document that does not parse keeps the settings as they were; the
    // built-in start page shows instead of the news.
    if (document.isNull()) {
        if (withNews) {
            NewsAddresses.clear();
            NewsEntries.clear();
        }
        return true;
    }
    for (const TXmlNode &url :
         XmlChildElements(XmlSelectNode(document, QStringLiteral("/root/news")), QStringLiteral("url"))) {
        TNewsEntry entry;
        entry.caption = XmlGetAttribute(url, QStringLiteral("caption"));
        // toInt gives 0 for text that is no number, and 0 could be a real index. The flag tells
        // the two apart: "3" gives 3, while a missing attribute gives -1.
        bool number = false;
        const int image = XmlGetAttribute(url, QStringLiteral("image")).toInt(&number);
        entry.image = number ? image : -1;
        entry.autolog = XmlGetAttribute(url, QStringLiteral("autolog")) == QLatin1String("true");
        entry.url = url.text().trimmed();
        // Both lists grow together, so an address and its entry have the same index.
        news << entry.url;
        entries << entry;
    }
    const TXmlNode fr = XmlSelectNode(document, QStringLiteral("/root/fr"));
    if (const TXmlNode host = XmlSelectNode(fr, QStringLiteral("frhost")); !host.isNull())
        fiscal.host = host.text();
    if (const TXmlNode port = XmlSelectNode(fr, QStringLiteral("frport")); !port.isNull())
        fiscal.port = port.text().toInt();
    if (const TXmlNode server = XmlSelectNode(fr, QStringLiteral("frserv")); !server.isNull())
        fiscal.server = server.text();
    if (withNews) {
        NewsAddresses = news;
        NewsEntries = entries;
    }
    FiscalServer = fiscal;
    return true;
}

// The failures it tests for come back as a text in failure, which may be null, and not as an
// exception as in LoadSettingsXml. MsSqlSettings is written only after the server element was
// found, so the earlier failures leave it unchanged.
bool LoadMsSqlSettings(const QString &containerPath, QString *failure)
{
    const QString name = QFileInfo(containerPath).fileName();
    const auto fail = [&](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (!QFileInfo::exists(containerPath))
        return fail(QStringLiteral("Файл настройки ") + name + QStringLiteral(" не найден"));
    TKorvelBin container;
    try {
        container.LoadFromFile(containerPath);
    } catch (const Exception &error) {
        return fail(QStringLiteral("Файл настройки ") + name + QStringLiteral(" повреждён: ") + error.message());
    }
    const TXmlNode document = XmlLoadFromText(container.GetText(QStringLiteral("mssql.xml")));
    if (document.isNull())
        return fail(QStringLiteral("Файл настройки ") + name + QStringLiteral(" не содержит mssql.xml"));
    const TXmlNode server = XmlSelectNode(document, QStringLiteral("/root/main/mssql"));
    if (server.isNull())
        return fail(QStringLiteral("В файле настройки ") + name + QStringLiteral(" не указан сервер"));
    // The element's own text is the caption, which also appears in the messages to the user; the
    // three attributes are stored encoded and need DecodeConstValue.
    MsSqlSettings.caption = server.text().trimmed();
    MsSqlSettings.user = DecodeConstValue(XmlGetAttribute(server, QStringLiteral("Fuser")));
    MsSqlSettings.password = DecodeConstValue(XmlGetAttribute(server, QStringLiteral("Fpass")));
    MsSqlSettings.database = DecodeConstValue(XmlGetAttribute(server, QStringLiteral("FDATABASE")));
    return true;
}

// ---------------------------------------------------------------------------

TShellStartup::TShellStartup(TMainForm *window)
    : QObject(window), m_window(window), m_regData(new TrsRegData(this)), m_storage(new TrsStorage(this))
{
    // The storage reads and writes through m_regData. Its path depends on the user, so
    // OpenUserStorage sets it at each log-in.
    m_regData->SetRootKey(rkCurrentUser);
    m_storage->SetStorageData(m_regData);
    m_window->SetTaskTree(&m_tree);
    // The limit is worked out at each call, because before the log-in there is no session to ask
    // and ten stands in.
    m_window->SetMaxWindowsProvider([] { return MainSession ? GetMaxMDIWindows() : 10; });
    // The window may outlive its start-up (tests keep it): then these do nothing.
    m_window->SetReportFormProvider([self = QPointer<TShellStartup>(this)]() -> const TFormClass * {
        return self && self->m_hooks.ReportPatternForm ? self->m_hooks.ReportPatternForm() : nullptr;
    });
    m_window->OnSaveOpenForms = [self = QPointer<TShellStartup>(this)] {
        if (self)
            runHook(self->m_hooks.SaveOpenForms);
    };
    m_window->OnExitJobs = [self = QPointer<TShellStartup>(this)] {
        if (self)
            runHook(self->m_hooks.RunExitJobs);
    };
    m_window->OnClosed = [this] { FormClose(); };
    m_window->OnShown = [this] { FormShow(); };
    // The modules' bar procedures run once for the window, not at every
    // log-in, so that their buttons are not doubled.
    m_hooks.BuildModuleBars = [window = QPointer<TMainForm>(m_window)] {
        if (!window || window->property("moduleBarsBuilt").toBool())
            return;
        // Marked before the building starts, so a call that arrives meanwhile returns at once. The
        // mark is a property of the window and therefore lasts as long as the bars do.
        window->setProperty("moduleBarsBuilt", true);
        TKorvelBarFactory::Instance()->BuildBars(window);
    };
    ConnectWorkBars();
    SetAdminPasswordWriter(
        [](TDMSession *session, const QString &password) { SetAdministratorPassword(session, password); });
    if (QAction *find = m_window->Action(QStringLiteral("pmFind"))) {
        connect(find, &QAction::triggered, this, [this] {
            Guarded([this] {
                const auto [result, id] =
                    ShowTreeSearchDialog(QStringLiteral("Поиск узла"), m_tree.AllNodes(), m_window);
                // A cancelled search or a null id leaves the displayed tree alone.
                if (result == mrOk && !id.isNull())
                    m_window->LoadTaskTree(id);
            });
        });
    }
    if (QAction *change = m_window->Action(QStringLiteral("dxBarButtonConnect"))) {
        // A change of user takes the same path as the start-up; true selects ChangeUserLoop in
        // place of FirstLoginLoop.
        connect(change, &QAction::triggered, this, [this] { Guarded([this] { LoginAndStart(true, nullptr); }); });
    }
    // The tree and the browser services are handed out as plain pointers to objects this class
    // owns, which is why the destructor has to take them back.
    SetFormServices(&m_tree);
    m_browserServices = std::make_unique<TShellBrowserServices>(m_window);
    SetBrowserServices(m_browserServices.get());
    SetWaitFormOwner(m_window);
    SetTrayHintHandler([this](const QString &title, const QString &text, int kind) { ShowNotice(title, text, kind); });
    InstallWindowFeatures(this);
    InstallDbUpdateHooks(m_hooks);
    InstallTreeEditing(m_window, &m_tree);
}

// Takes back the global pointers and handlers that lead into this object or its window. The form
// and browser services are cleared only while they are still this object's own, so that a
// registration made later by another owner survives.
TShellStartup::~TShellStartup()
{
    SetTrayHintHandler(nullptr);
    SetWaitFormOwner(nullptr);
    RemoveShellFormGlue();
    if (FormServices() == &m_tree)
        SetFormServices(nullptr);
    if (BrowserServices() == m_browserServices.get())
        SetBrowserServices(nullptr);
    m_tree.Forget();
}

// A notice goes to the tray balloon when the tray icon is visible and to the status line
// otherwise, which includes the time before FormCreate has made the icon. An iconKind of 3 is
// critical, 2 is a warning and any other value is information.
void TShellStartup::ShowNotice(const QString &title, const QString &text, int iconKind)
{
    if (title.isEmpty() && text.isEmpty()) {
        // An empty notice hides the balloon shown (the tray takes an empty
        // message so) or the status line's copy of it.
        if (m_tray && m_tray->isVisible())
            m_tray->showMessage(QString(), QString(), QSystemTrayIcon::NoIcon, 1);
        else if (!m_lastNotice.isEmpty())
            m_window->SetStatusMessage(QString());
        m_lastNotice.clear();
        return;
    }
    // Remembered so that a later empty notice knows there is something to take off the status
    // line.
    m_lastNotice = title + QStringLiteral(": ") + text;
    if (m_tray && m_tray->isVisible()) {
        const QSystemTrayIcon::MessageIcon icon = iconKind == 3   ? QSystemTrayIcon::Critical
                                                  : iconKind == 2 ? QSystemTrayIcon::Warning
                                                                  : QSystemTrayIcon::Information;
        m_tray->showMessage(title, text, icon, 20000);
    } else {
        // Line breaks become spaces for the status line, while the balloon gets the text with its
        // breaks.
        m_window->SetStatusMessage(title + QStringLiteral(": ") +
                                   QString(text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    }
}

void TShellStartup::SplashStep(const QString &text)
{
    if (m_splash)
        m_splash->ShowStatus(text);
}

// Runs the start-up in a fixed order: settings and language, splash, settings.bin, modules,
// first-start database, log-in, then the parts that need a connected session. It answers false
// when a step fails or when no user ends up logged in.
bool TShellStartup::FormCreate()
{
    m_settings = ReadShellSettings();
    SetWorkstationPdrId(m_settings.pdr);
    SetInterfaceLanguage(m_settings.locale);
    Localize(m_window);
    if (LangResourceExists()) {
        if (QMenu *language = m_window->Menu(QStringLiteral("dxBarSubItemLanguage")))
            language->menuAction()->setVisible(true);
    }
    // A locale other than 0 and 1049 gets the Latin display name. This has to come before the
    // window title and the splash caption, which are both built from it.
    if (m_settings.locale != 0 && m_settings.locale != 1049)
        QApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    m_window->setWindowTitle(QApplication::applicationDisplayName());

    m_splash = new TfrmLoading(m_window);
    m_splash->SetCaption(QApplication::applicationDisplayName() + QLatin1Char(' ') + MsgLoading +
                         QStringLiteral("..."));
    m_splash->show();
    // The following steps keep this thread busy, so the splash is painted now and not at the next
    // turn of the event loop.
    m_splash->repaint();

    m_upgrade = ReadUpgradeSettings();
    const QString settingsBin = ProgramFilePath(QStringLiteral("settings.bin"));
    QString settingsError;
    try {
        // The news is left out here; FormShow reads the file again with true.
        if (!LoadSettingsXml(settingsBin, false))
            settingsError = QStringLiteral("Файл настройки settings.bin не найден!");
    } catch (const Exception &error) {
        settingsError = error.message();
    }
    // A missing and a damaged file end alike, with a message and false. The splash is removed
    // first so that it does not cover the message.
    if (!settingsError.isEmpty()) {
        delete m_splash;
        ShowMsg(settingsError + QStringLiteral("\r\nТребуется повторная переустановка приложения!"));
        return false;
    }

    // Set before the log-in, because LoadPersonalSettings may already move the working date and
    // the period during it.
    OnDateWorkChange = [this] { Guarded([this] { WorkingDateChanged(); }); };
    OnWorkPeriodChange = [this] { Guarded([this] { PeriodChanged(); }); };
    OnPdrChange = [this] { Guarded([this] { FillDepartmentCombo(); }); };

    const TModuleList modules = ReadModuleList();
    // With a module list one log-in window serves twice, first as the progress display of
    // LoadModules and then for the log-in itself. CreateLogins follows the loading, so that log-in
    // frames registered by a module are among the kinds.
    if (modules.present) {
        auto loginWindow = std::make_unique<TFormInternalLogin>(m_window);
        loginWindow->ShowModuleProgress(true);
        loginWindow->show();
        loginWindow->repaint();
        if (!LoadModules(loginWindow.get()))
            return false;
        if (!CreateDatabaseOnFirstStart())
            return false;
        loginWindow->ShowModuleProgress(false);
        loginWindow->CreateLogins();
        // RunLogin shows the window itself when it is needed; an automatic log-in does without it.
        loginWindow->hide();
        if (m_splash)
            m_splash->hide();
        LoginAndStart(false, loginWindow.get());
    } else {
        if (m_splash)
            m_splash->hide();
        if (!CreateDatabaseOnFirstStart())
            return false;
        LoginAndStart(false, nullptr);
    }

    // LoginAndStart's answer was not kept, so a connected main session is the sign that a user is
    // in.
    if (MainSession && MainSession->Connected()) {
        // An empty address, or one that holds nothing but the scheme, counts as not configured and
        // leaves the menu item disabled.
        if (QAction *programs = m_window->Action(QStringLiteral("dxBarCheckUpdatePrg")))
            programs->setEnabled(m_upgrade.appUrl != QLatin1String("http://") && !m_upgrade.appUrl.isEmpty());
        if (QAction *reports = m_window->Action(QStringLiteral("dxBarCheckUpateRep")))
            reports->setEnabled(m_upgrade.repUrl != QLatin1String("http://") && !m_upgrade.repUrl.isEmpty());
        if (QAction *base = m_window->Action(QStringLiteral("dxBarCheckUpdateDB")))
            base->setEnabled(!m_upgrade.dbUrl.isEmpty());
        if (TPDObject *orgTree = GetOrgTree(MainSession))
            m_window->SetStatusMessage(GetPropValueByPath(orgTree, QStringLiteral("Name")).toString());
        SetupExchangeDatabase();
    }
    delete m_splash;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Made after the log-in, so notices raised during the first log-in go to the status line.
        m_tray = new QSystemTrayIcon(m_window->windowIcon(), this);
        m_tray->setToolTip(QApplication::applicationDisplayName());
        m_tray->setContextMenu(m_window->TrayMenu());
        connect(m_tray, &QSystemTrayIcon::messageClicked, this, [] { Guarded([] { UserMessageNoticeClicked(); }); });
        m_tray->show();
    }
    // "SCALE_TO" above 100 enlarges the window's texts by that percentage.
    if (MainSession && MainSession->Connected()) {
        // With 150 a font of 10 points becomes 15. Text that is no number reads as 0 and changes
        // nothing.
        const int scale = GetUserConstStr(QStringLiteral("SCALE_TO")).toInt();
        if (scale > 100) {
            QFont font = m_window->font();
            font.setPointSizeF(font.pointSizeF() * scale / 100.0);
            m_window->setFont(font);
        }
    }
    m_window->SetLoadDetailsByDefault(LoginLoadDefaults);
    // A closing that was confirmed during the log-in counts as a failed start even if a session is
    // still connected.
    return !m_window->CloseConfirmed() && MainSession && MainSession->Connected();
}

bool TShellStartup::CreateDatabaseOnFirstStart()
{
    // Every module of the run has registered its schema by now. The
    // password dialog is not to hide behind the splash.
    if (m_splash && DatabaseNeedsCreation(m_settings.database))
        m_splash->hide();
    // Stays false when the first start raises before it can answer, so an interrupted creation
    // counts as failed.
    bool ok = false;
    const bool done = Guarded([&] { ok = RunFirstStart(m_settings.database, m_window); });
    return done && ok;
}

// Loads the libraries in the order of the list and stops at the first failure after naming it.
// Libraries loaded before that one stay loaded.
bool TShellStartup::LoadModules(TFormInternalLogin *loginWindow)
{
    const TModuleList modules = ReadModuleList();
    for (const TModuleListEntry &entry : modules.entries) {
        loginWindow->SetModuleProgress(QStringLiteral("Загрузка модуля ") + entry.name + QStringLiteral("..."),
                                       entry.line + 1, modules.lineCount);
        // A library that is already in the process is not loaded again, but the bar has moved on
        // for it.
        if (FindLoadedLibrary(entry.name))
            continue;
        try {
            LoadFormLibrary(entry.name);
        } catch (const Exception &e) {
            ShowMsg(QStringLiteral("Не могу загрузить ") + entry.name + QStringLiteral("\r\n") + e.message());
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Log-in

bool TShellStartup::LoginAndStart(bool changeUser, TFormInternalLogin *loginWindow)
{
    // The previous user's work is put away before either loop touches the session: the scheduler
    // stops, the open forms are recorded while they still exist, the windows close, and the bars
    // are saved under that user's name. At the first log-in there is no session user and so no
    // layout to save.
    runHook(m_hooks.StopScheduler);
    runHook(m_hooks.SaveOpenForms);
    m_window->CloseChildWindows();
    if (SessionUser())
        SaveBarsLayout();

    const bool loggedIn = changeUser ? ChangeUserLoop() : FirstLoginLoop(loginWindow);
    if (!loggedIn)
        return false;
    AfterLogin();
    // Cleared after AfterLogin and not before, because FinishLogin compares the program's version
    // only while this is still true.
    m_firstLogin = false;
    return true;
}

// Repeats until a user is in or the closing of the main window is confirmed. It starts with
// RunLogin, which may log in automatically; once that was refused, m_autoLoginFailed sends every
// later turn straight to the window, so the same refused values are not tried endlessly.
bool TShellStartup::FirstLoginLoop(TFormInternalLogin *loginWindow)
{
    DisconnectSessions();
    for (;;) {
        bool ok = false;
        if (!m_autoLoginFailed) {
            // Only the auto-log-in raises here (the window shows its own
            // messages); once refused, the window lets the user try.
            try {
                ok = RunLogin(loginWindow);
            } catch (const EAbort &) {
                // EAbort is the silent kind of failure: it switches to the window like the catch
                // below, but shows no message. It has to be caught first for that.
                m_autoLoginFailed = true;
                continue;
            } catch (const Exception &e) {
                m_autoLoginFailed = true;
                HandleException(e.message());
                continue;
            }
        } else {
            std::unique_ptr<TFormInternalLogin> own;
            TFormInternalLogin *window = loginWindow;
            // A window made here lives for one turn of the loop, while one passed in stays the
            // caller's.
            if (!window) {
                own = std::make_unique<TFormInternalLogin>(m_window);
                window = own.get();
            }
            ok = window->exec() == QDialog::Accepted;
        }
        if (ok) {
            StampUserLogin();
            return true;
        }
        // A log-in given up: the close question decides.
        m_window->close();
        // close() returns whether or not the user agreed, so the answer is read here; a refusal
        // offers the log-in again.
        if (m_window->CloseConfirmed())
            return false;
    }
}

// Logs another user in over the existing main session: pick a user, ask for the password, check
// it, then reconnect under the new name. A cancelled or wrong password goes back to the picking, a
// cancelled picking asks to close the window, and a confirmed close is the one way to false.
bool TShellStartup::ChangeUserLoop()
{
    for (;;) {
        TObjectID picked;
        if (m_hooks.PickUser) {
            picked = m_hooks.PickUser();
        } else {
            // Without the hook a plain list of names is offered. The id stays null when the list
            // is cancelled or the name is not found, and both count below as giving up.
            const TFWPtr<TpdUserGroupList> users(TpdUserGroupList::CreateByType(MainSession, 0));
            QStringList names;
            for (int i = 0; i < users->GetCount(); ++i)
                names << users->GetItem(i)->Name();
            bool ok = false;
            const QString name = QInputDialog::getItem(m_window, QStringLiteral("Пользователи"),
                                                       QStringLiteral("Пользователь"), names, 0, false, &ok);
            if (ok) {
                if (TpdUserGroup *user = users->FindByName(name))
                    picked = user->GetID();
            }
        }
        if (picked.isNull()) {
            m_window->close();
            if (m_window->CloseConfirmed())
                return false;
            continue;
        }
        const QString name = MakeOwned(TPDObject::CreateById<TpdUserGroup>(MainSession, picked))->Name();
        QString password;
        if (InputParameter(QStringLiteral("Введите пароль ") + name, password, true, false) != mrOk)
            continue;
        TFWPtr<TpdUserGroup> user;
        try {
            // LoginUser raises when it refuses. The session user has not been replaced yet, so the
            // loop can simply ask again.
            user.reset(LoginUser(MainSession, name, password));
        } catch (const Exception &) {
            ShowMsg(QStringLiteral("Неверный пароль."));
            continue;
        }
        // The cached objects of the previous user are cleared before the new user takes over and
        // starts filling them again.
        RunLoginCleanups();
        // The name is taken first, because release() empties the pointer and user->Name() could
        // not be called afterwards.
        const QString userName = user->Name();
        SetSessionUser(user.release());
        // The session reconnects as the new user: nothing of the old one's
        // transaction goes with it.
        MainSession->Rollback();
        MainSession->Disconnect();
        // The name is changed between Disconnect and Connect, so that the new connection is the
        // one that uses it.
        MainSession->UserName = userName;
        MainSession->Connect();
        if (TDMSession *service = ServiceSession())
            service->UserName = userName;
        StampUserLogin();
        return true;
    }
}

// Rebuilds everything that belongs to the user, in an order the steps rely on. The constants come
// first because the bars and the personal settings are read from them; the storage is opened
// before the bars because their layout lies in it; the tree is loaded before FinishLogin looks up
// a node in it.
void TShellStartup::AfterLogin()
{
    if (m_splash)
        m_splash->show();
    // Each log-in starts with the fiscal mode off. Only the value "1", spaces around it ignored,
    // turns FiscalMode on, and FinishLogin then runs the register check.
    FiscalMode = false;
    FiscalModeOn = false;
    // The workstation's own setting switches the fiscal mode on, so that the
    // register's check below runs.
    FiscalMode = TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
                     .ReadString(QStringLiteral("Fr"), QStringLiteral("Fiscal"))
                     .trimmed() == QLatin1String("1");
    FiscalCountersDiffer = false;
    SksWorkBlocked = false;
    ForgetPreviousUser();
    OpenUserStorage();
    RestoreUserBars();
    m_window->SetCurrentUserText(SessionUser()->Name() + QLatin1Char(' ') + MainSession->DatabaseName());
    m_window->EnableTreeAdministration(SessionUser()->InGroup(GroupAdministrators));
    LoadPersonalSettings();
    LoadUserTaskTree();
    SetUpUserFolders();
    FinishLogin();
    if (m_splash)
        m_splash->hide();
}

// The constants of the user now logged in; what was loaded for the one
// before goes.
void TShellStartup::ForgetPreviousUser()
{
    SetSessionConstants(TpdConstantsList::CreateForUser(MainSession, SessionUser()->GetID()));
    {
        // One lock covers all the replacements, so a thread that also takes it cannot meet one
        // user's tree together with another's rights. It is released at the end of the block.
        QMutexLocker locker(&TreeRightsLock());
        m_tree.Forget();
        SetTaskTreeRoot(nullptr);
        SetUserTreeRights(nullptr);
        SetAllTreeRightsAdd(nullptr);
        SetAllUserGroups(nullptr);
        SetAllUserGroupMembers(nullptr);
    }
    ResetIDBlock();
}

// The user's own storage of the main window.
void TShellStartup::OpenUserStorage()
{
    // For a user named OPERATOR the main window's values lie under the root in OPERATOR\TMainForm.
    UserRegistryRoot = RegistryRoot + SessionUser()->Name();
    // After a change of user the storage is still open on the previous path and has to be closed
    // before the path moves.
    if (m_storage->Active())
        m_storage->Close();
    m_regData->SetRootPath(UserRegistryRoot + QStringLiteral("\\TMainForm"));
    m_storage->Open();
    m_storage->Load();
}

// The bars the user shows, their layout and the filter period.
void TShellStartup::RestoreUserBars()
{
    if (QToolBar *grid = m_window->Toolbar(QStringLiteral("BarGrid")))
        grid->hide();
    // Shown only when the constant is exactly "1", so an unset constant hides the bar.
    if (QToolBar *tree = m_window->Toolbar(QStringLiteral("BarTree")))
        tree->setVisible(GetUserOrConstStr(QStringLiteral("BAR_Дерево задач")) == QLatin1String("1"));
    if (QToolBar *base = m_window->Toolbar(QStringLiteral("BarBase")))
        base->setVisible(GetUserOrConstStr(QStringLiteral("BAR_База")) == QLatin1String("1"));
    if (QToolBar *filter = m_window->Toolbar(QStringLiteral("BarManagerBar9")))
        filter->setVisible(GetUserConstBool(QStringLiteral("BAR_Фильтр")));
    // This is the key SaveBarsLayout writes. restoreState also brings back which bars were
    // visible, so a saved layout can override the constants above; for a user without one the
    // constants decide.
    const QByteArray layout =
        m_storage->ReadVariant(QStringLiteral("Bar\\") + SessionUser()->Name() + QStringLiteral("\\State"))
            .toByteArray();
    if (!layout.isEmpty())
        m_window->restoreState(layout);
    m_window->RestorePlacement(m_storage);

    // The flag is up just while the program itself sets the two filter dates. A constant without a
    // usable date falls back to an empty TDateTime, shown as EmptyDate.
    m_filterGuard = true;
    if (auto *from = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterFrom")))
        from->setDate(shownDate(ConstTextToDate(GetUserConstStr(QStringLiteral("BAR_FILTER_FROM")), TDateTime())));
    if (auto *to = m_window->findChild<QDateEdit *>(QStringLiteral("BarFilterTo")))
        to->setDate(shownDate(ConstTextToDate(GetUserConstStr(QStringLiteral("BAR_FILTER_TO")), TDateTime())));
    m_filterGuard = false;
}

void TShellStartup::LoadPersonalSettings()
{
    SplashStep(MsgLoadingPersonalSettings);
    UseSeparateID = GetUseSeparateId();
    // Comes before PeriodChanged because moving the working date can also change the period that
    // is then displayed.
    RollWorkingDate();
    PeriodChanged();
    FillDepartmentCombo();
    MainSession->OnProgress = [this](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        ShowSessionProgress(caption, percent, position);
    };
}

// The user's rights and task tree, and the forms' hooks into this session
// (the log-in cleanup removes them).
void TShellStartup::LoadUserTaskTree()
{
    // The rights and the icon positions are in place before the tree is reloaded, and the forms'
    // hooks are installed once it stands.
    LoadTreeRights(MainSession);
    LoadTreeIcons();
    m_tree.Reload();
    InstallShellFormGlue();
    // SaveBarsLayout stored this id; -1 is the value for a user who has none saved yet.
    m_window->SetLastTreeId(TObjectID::fromInt(m_storage->ReadInteger(QStringLiteral("LastTreeId"), -1)));
    m_window->LoadTaskTree(TObjectID());
}

// The folders of forms and reports, made to point at the program's folder
// where they point nowhere, and the hooks that depend on them.
void TShellStartup::SetUpUserFolders()
{
    runHook(m_hooks.SetMolFromUser, MainSession);
    ReportsFolder = GetReportsFolder();
    FormFolder = GetFormFolder();
    ReportsFolderSave = GetReportsFolderSave();
    m_window->repaint();

    // The structure check runs ahead of the reopened forms, since those may read the tables it
    // concerns.
    runHook(m_hooks.CheckDbStructureUpdate);
    runHook(m_hooks.RestoreOpenForms);

    const QString programFolder = ProgramFilePath(QString());
    // A form folder that is no existing directory is replaced by the program's folder, both in the
    // stored setting and in the global. The global follows the commit, so a failed write does not
    // change it.
    if (!QFileInfo(GetFormFolder()).isDir()) {
        TTransactionGuard transaction(MainSession);
        SetFormFolder(programFolder);
        transaction.Commit();
        FormFolder = programFolder;
    }
    // The reports folder is replaced only when none is set. One that is set but does not exist is
    // kept and, outside the packed mode, reported below.
    if (GetReportsFolder().isEmpty()) {
        TTransactionGuard transaction(MainSession);
        // "Reports/" is appended without a separator, so programFolder has to end in one.
        SetReportsFolder(programFolder + QStringLiteral("Reports/"));
        transaction.Commit();
        ReportsFolder = GetReportsFolder();
    }
    runHook(m_hooks.ResetSequencesForNewPeriod, MainSession);
    if (!PackedMode && !QFileInfo(GetReportsFolder()).isDir())
        ShowMsg(QStringLiteral("Некорректная директория для настроек."));
    runHook(m_hooks.SetMolFromUser, MainSession);
}

// Version check, fiscal register, the administrator's menus and the timer
// procedures of a shown window.
void TShellStartup::FinishLogin()
{
    if (m_firstLogin)
        CheckProgramVersion();

    // Both items are hidden first and the register check runs afterwards, so whatever the check
    // shows is not hidden again.
    for (const char *name : {"dxBarButtonFr", "caBarItemFrError"}) {
        if (QAction *item = m_window->Action(QLatin1String(name)))
            item->setVisible(false);
    }
    if (FiscalMode)
        runHook(m_hooks.CheckFiscalRegister);
    SplashStep(QString());

    // The lookup gives null when the tree has no node 6122. The test in front of IsTreeNodeAdmin
    // then makes the second argument false without passing it a null node.
    TpdTree *moduleSettings = ::FindTreeNodeByNum(6122) ? TpdTree::FromRightsNode(::FindTreeNodeByNum(6122)) : nullptr;
    m_window->ShowAdministratorMenus(IsAdministrator(), moduleSettings && IsTreeNodeAdmin(moduleSettings));

    // A window that is not visible yet leaves the timer procedures to FormShow; a visible one, as
    // after a change of user, runs them here.
    if (m_window->isVisible()) {
        SplashStep(MsgStartingTimerProcedures);
        RunTimerProcedures();
        SplashStep(QString());
        ShowCurrencyRatesCaption(true);
    }
    m_timerProceduresPending = true;
}

// The images and the positions must come from the same call, because a position is the place of an
// icon within that very list. A mix of two loads would put wrong icons on the nodes.
void TShellStartup::LoadTreeIcons()
{
    QHash<TObjectID, int> positions;
    m_window->TreeView()->SetImages(LoadIconImages(MainSession, &positions));
    m_tree.SetIconPositions(positions);
}

// One try covers all four hooks, so the first that raises skips the ones after it. EAbort passes
// silently and other errors are shown; either way the caller goes on.
void TShellStartup::RunTimerProcedures()
{
    try {
        runHook(m_hooks.StartScheduler);
        runHook(m_hooks.RunLogonJobs);
        runHook(m_hooks.BuildJobsMenu);
        runHook(m_hooks.BuildDocumentsMenu);
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        ShowMsg(e.message());
    }
}

// Without a date the caption becomes empty. FormShow passes false, which leaves the tooltip as the
// last log-in set it.
void TShellStartup::ShowCurrencyRatesCaption(bool withHint)
{
    QAction *rates = m_window->Action(QStringLiteral("dxBarCurrencyKursLastDat"));
    if (!rates)
        return;
    const QString date = MainSession ? GetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")) : QString();
    rates->setIconText(date.isEmpty() ? QString() : MsgExchangeRates + QLatin1Char(' ') + date);
    if (withHint)
        rates->setToolTip(date.isEmpty() ? QString() : MsgLoadedRatesDate);
}

void TShellStartup::CheckProgramVersion()
{
    const QString database = GetConstStr(QStringLiteral("OLD_VER_NUM"));
    // A database that records no version has nothing to compare.
    if (database.isEmpty() || GetProgramVersion().isEmpty())
        return;
    // Above zero the program is newer, so the message asks to update the database; below zero it
    // asks to update the program. Equal versions show nothing.
    const int order = ::CompareVersions(GetProgramVersion(), database);
    if (order > 0)
        ShowNotice(MsgAttention + QLatin1Char('!'),
                   QStringLiteral("Версия программы и базы данных не совпадают. \r\nНеобходимо обновить базу данных. "
                                  "\r\nОбратитесь к вашему администратору"),
                   3);
    else if (order < 0)
        ShowNotice(MsgAttention + QLatin1Char('!'),
                   QStringLiteral("Версия программы и базы данных не совпадают. \r\nНеобходимо обновить программу. "
                                  "\r\nОбратитесь к вашему администратору"),
                   3);
}

// ---------------------------------------------------------------------------
// Showing and closing

void TShellStartup::FormShow()
{
    // The window can be shown before anybody has logged in, and everything below needs a session
    // and a user.
    if (!MainSession || !SessionUser())
        return;
    // The update scripts come first, so that the reopened forms and the module bars work on the
    // updated database.
    runHook(m_hooks.RunDbUpdateScripts);
    runHook(m_hooks.RestoreOpenForms);
    runHook(m_hooks.BuildModuleBars);
    if (m_timerProceduresPending) {
        RunTimerProcedures();
        // Cleared so that hiding and showing the window does not start the procedures again; the
        // next log-in sets it.
        m_timerProceduresPending = false;
    }
    ShowCurrencyRatesCaption(false);
    // With an empty news list value(0) gives an empty address and the page is still opened.
    // Without the file no page is asked for.
    if (LoadSettingsXml(ProgramFilePath(QStringLiteral("settings.bin")), true) && m_hooks.ShowNewsPage)
        m_hooks.ShowNewsPage(NewsAddresses.value(0));
    OpenReportSession();
}

// The report server is optional: each failure handled here ends in a message and the program goes
// on without it.
void TShellStartup::OpenReportSession()
{
    QString failure;
    if (!LoadMsSqlSettings(ProgramFilePath(QStringLiteral("mssql.bin")), &failure)) {
        // Without its settings there is no report server to name; a file
        // that is there but cannot be read is worth the notice.
        if (QFileInfo::exists(ProgramFilePath(QStringLiteral("mssql.bin"))))
            ShowNotice(QStringLiteral("Подключение к серверу"),
                       QStringLiteral("Ошибка подключения к серверу отчётов : ") + failure, 3);
        m_window->SetStatusMessage(QStringLiteral("Ошибка подключения к серверу отчётов : ") + failure);
        return;
    }
    const TMsSqlSettings &server = MsSqlSettings;
    if (ConnectMsSqlSession(server.user, server.password, server.caption, server.database)) {
        ShowNotice(QStringLiteral("Подключение"), QStringLiteral("Подключен к ") + server.caption, 1);
        m_window->SetStatusMessage(QStringLiteral("Подключен к ") + server.caption);
    } else {
        // ConnectMsSqlSession has already shown a notice with the reason, so only the status line
        // is left to set.
        m_window->SetStatusMessage(QStringLiteral("Ошибка подключения к ") + server.caption);
    }
}

void TShellStartup::SaveBarsLayout()
{
    // Without a user there is no name for the key, and before OpenUserStorage there is no open
    // storage to write to.
    if (!SessionUser() || !m_storage->Active())
        return;
    m_storage->WriteVariant(QStringLiteral("Bar\\") + SessionUser()->Name() + QStringLiteral("\\State"),
                            m_window->saveState());
    m_storage->WriteInteger(QStringLiteral("LastTreeId"), int(m_window->LastTreeId().toInt()));
    m_window->SavePlacement(m_storage);
    // Saved last, so that the layout, the last tree node and the window's placement are all
    // included.
    m_storage->Save();
}

// The layout is saved while the session user is still there to name its key. Each step has a guard
// of its own, so a failed save does not keep the sessions from being disconnected.
void TShellStartup::FormClose()
{
    Guarded([this] { SaveBarsLayout(); });
    Guarded([] { DisconnectSessions(); });
    m_tree.Forget();
}

// ---------------------------------------------------------------------------
// Working date and period

void TShellStartup::RollWorkingDate()
{
    const TDateTime today = TDateTime::fromDate(QDate::currentDate());
    if (GetDateWork() != today) {
        SetDateWork(today);
        FitPeriodToWorkingDate();
    }
    // Called even when the date was already today's, because the field in the window may still
    // show another day.
    WorkingDateChanged();
}

// The working date holds and the period gives way; a bound of zero is open and left alone. With
// working day 10, a period from 1 to 5 loses its end and becomes "from 1", and a period from 15 to
// 20 becomes 10 to 20.
void TShellStartup::FitPeriodToWorkingDate()
{
    const TDateTime work = GetDateWork();
    if (GetDateWPeriodEnd().value() > 0 && GetDateWPeriodEnd() < work)
        SetDateWPeriod(GetDateWPeriodBegin(), TDateTime());
    if (GetDateWPeriodBegin().value() > 0 && GetDateWPeriodBegin() > work)
        SetDateWPeriod(work, GetDateWPeriodEnd());
}

// Here the period holds and the working date moves to its nearest bound. For a period from 5 to
// 20, day 25 becomes 20 and day 2 becomes 5; a day inside stays. The begin is tested second and
// wins if the bounds are crossed.
void TShellStartup::FitWorkingDateToPeriod()
{
    if (GetDateWPeriodEnd().value() > 0 && GetDateWPeriodEnd() < GetDateWork())
        SetDateWork(GetDateWPeriodEnd());
    if (GetDateWPeriodBegin().value() > 0 && GetDateWPeriodBegin() > GetDateWork())
        SetDateWork(GetDateWPeriodBegin());
}

void TShellStartup::WorkingDateChanged()
{
    auto *edit = m_window->findChild<QDateEdit *>(QStringLiteral("WorkDate"));
    const QDate date = GetDateWork().date();
    // When the field already shows the date, as after the user's own edit there, no notice
    // appears. The blocker below keeps setDate from passing for such an edit.
    if (edit && edit->date() != date) {
        const QSignalBlocker quiet(edit);
        edit->setDate(date);
        ShowNotice(QStringLiteral("Изменение рабочей даты"),
                   QStringLiteral("Рабочая дата изменена на ") + date.toString(QStringLiteral("dd.MM.yyyy")), 1);
    }
}

void TShellStartup::PeriodChanged()
{
    // The program's own updates of the fields are not the user's edits.
    for (const auto &[name, date] :
         {std::pair{"PeriodFrom", GetDateWPeriodBegin()}, std::pair{"PeriodTo", GetDateWPeriodEnd()}}) {
        if (auto *edit = m_window->findChild<QDateEdit *>(QLatin1String(name))) {
            const QSignalBlocker quiet(edit);
            // An open bound of the period appears as EmptyDate.
            edit->setDate(shownDate(date));
        }
    }
}

void TShellStartup::FillDepartmentCombo()
{
    auto *combo = m_window->findChild<QComboBox *>(QStringLiteral("Department"));
    if (!combo)
        return;
    // Clearing and filling the list changes its current item, which must not be taken for a choice
    // by the user.
    const QSignalBlocker block(combo);
    // Emptied before the hook is tested, so without the hook the list is empty and does not keep
    // old entries.
    combo->clear();
    if (!m_hooks.Departments)
        return;
    const QList<QPair<TObjectID, QString>> departments = m_hooks.Departments(MainSession);
    for (const auto &[id, name] : departments) {
        // The id travels with the item as its data. The first item added becomes current by itself
        // and stays so when the workstation's own department is not in the list.
        combo->addItem(name, QVariant::fromValue(id));
        if (id == m_settings.pdr)
            combo->setCurrentIndex(combo->count() - 1);
    }
}

void TShellStartup::ShowSessionProgress(const QString &text, int position, int count)
{
    m_window->ShowProgress(text, position, count);
}
