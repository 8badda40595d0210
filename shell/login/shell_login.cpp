/*
 * Logs the user in and owns the database sessions of the program from then until exit. The log-in
 * window picks a database type, creates its frame and opens two connections with it; DoLogin
 * passes the first to CompleteLogin, which checks the user and makes it the main session, and
 * installs the second as the service session. Two more sessions, for exchange and for reports, are
 * set up separately. A session is taken out of its global place or replaced there around its
 * release, and RunLoginCleanups must run before the main session goes. DisconnectSessions closes
 * connections but keeps the objects, while FreeSessions releases them.
 */
#include "login/shell_login.h"

#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "login/login_ib.h"
#include "rs_prop_saver.h"
#include "rs_reg_data.h"
#include "rs_storage.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "login/shell_config.h"
#include "login/shell_first_start.h"
#include "../public/shell_jobs.h"
#include "session/shell_state.h"
#include "tree/shell_tree_rights.h"
#include "../public/shell_users.h"
#include "sql/sd_session.h"
#include "zip/fw_zip.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <utility>

#include <pwd.h>
#include <unistd.h>

namespace {

// Null until InstallServiceSession sets it. The shell owns the session and releases it when
// another replaces it or in FreeSessions.
TDMSession *g_serviceSession = nullptr;
// Let go by the shell, like the session above, and not among the static
// objects at exit, when the database client may be gone already.
TDMSession *g_reportSession = nullptr;

QList<std::function<void()>> &loginCleanups()
{
    // Created on first use, so a cleanup can be registered during static initialisation of another
    // unit without depending on the order.
    static QList<std::function<void()>> cleanups;
    return cleanups;
}

// Ends a session whatever state it is in; null is accepted. Rollback and Disconnect are tried
// separately, so a lost connection that fails the first does not prevent the second or the
// release. Callers clear any global pointer to the session themselves.
void dropSession(TDMSession *session)
{
    if (!session)
        return;
    try {
        session->Rollback();
    } catch (...) {
    }
    try {
        session->Disconnect();
    } catch (...) {
    }
    session->Free();
}

const QString InfoText = QStringLiteral(
    "АСУ Корвел ведёт учёт и документооборот организации: справочники, кассовые и банковские документы, "
    "счета, бизнес-процессы, журналы и отчёты.\n\nВыберите тип базы данных и укажите её расположение; "
    "локальная база открывается встроенным сервером.");

} // namespace

// ---------------------------------------------------------------------------
// The log-in window

TFormInternalLogin::TFormInternalLogin(QWidget *owner)
    : QDialog(owner), m_regData(new TrsRegData(this)), m_storage(new TrsStorage(this)),
      m_saver(new TrsPropSaver(this))
{
    setObjectName(QStringLiteral("FormInternalLogin"));
    const int locale = ReadShellSettings().locale;
    // Locale 0 counts as Russian, like 1049; any other value, such as 1033, gives the English
    // window.
    m_english = locale != 0 && locale != 1049;
    setWindowTitle(m_english ? QStringLiteral("Korvel") : QStringLiteral("АСУ Корвел"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    GUserName = new QLineEdit(this);
    GUserName->setObjectName(QStringLiteral("GUserName"));
    GUserPassword = new QLineEdit(this);
    GUserPassword->setObjectName(QStringLiteral("GUserPassword"));
    GUserPassword->setEchoMode(QLineEdit::Password);
    cbFactoryType = new QComboBox(this);
    cbFactoryType->setObjectName(QStringLiteral("cbFactoryType"));
    form->addRow(m_english ? QStringLiteral("User") : QStringLiteral("Пользователь"), GUserName);
    form->addRow(m_english ? QStringLiteral("Password") : QStringLiteral("Пароль"), GUserPassword);
    form->addRow(m_english ? QStringLiteral("Database type") : QStringLiteral("Тип базы"), cbFactoryType);
    layout->addLayout(form);

    ServerLoginPanel = new QWidget(this);
    ServerLoginPanel->setObjectName(QStringLiteral("ServerLoginPanel"));
    auto *panelLayout = new QVBoxLayout(ServerLoginPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ServerLoginPanel);
    PanelInfo = new QLabel(m_english ? QString() : InfoText, this);
    PanelInfo->setObjectName(QStringLiteral("PanelInfo"));
    PanelInfo->setWordWrap(true);
    PanelInfo->hide();
    layout->addWidget(PanelInfo);

    ProgressLabel = new QLabel(QStringLiteral("Инициализация..."), this);
    ProgressLabel->setObjectName(QStringLiteral("lbProgress"));
    ProgressLabel->hide();
    layout->addWidget(ProgressLabel);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    layout->addWidget(ProgressBar);

    auto *buttons = new QHBoxLayout;
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    buttons->addWidget(lblVersion);
    buttons->addStretch();
    btMore = new QPushButton(this);
    btMore->setObjectName(QStringLiteral("btMore"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    // Stays disabled until cbFactoryTypeChange has a frame to connect with.
    btnOK->setEnabled(false);
    btnCancel = new QPushButton(m_english ? QStringLiteral("Cancel") : QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btMore);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    UpdateMoreText();

    connect(cbFactoryType, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cbFactoryTypeChange(); }); });
    connect(btMore, &QPushButton::clicked, this, [this] { btMoreClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // DoLogin reaches accept only after every step has succeeded, so a refused log-in leaves the
    // window open for another try.
    connect(btnOK, &QPushButton::clicked, this,
            [this] { Guarded([this] { DoLogin(GUserName->text(), GUserPassword->text()); }); });

    // The last user name and kind are remembered per operating-system user.
    m_regData->SetRootKey(rkCurrentUser);
    m_regData->SetRootPath(QStringLiteral("Software\\Tellarn\\Корвел 3\\ROOT\\TFormInternalLogin"));
    m_storage->SetStorageData(m_regData);
    m_saver->SetStorage(m_storage);
    m_saver->SetOptions({});
    m_saver->SetRootSection(QStringLiteral("rsPropSaver"));
    // Loaded by hand in CreateLogins, because the remembered combo index has a meaning only once
    // the list is filled.
    m_saver->SetWhenLoad(wlManual);
    m_saver->SetProperties({QStringLiteral("GUserName.Text"), QStringLiteral("cbFactoryType.currentIndex")});
    m_saver->SetActive(true);

    // Comes after the saver and storage are set up, since it opens the storage and loads the
    // remembered values from it.
    CreateLogins();
    resize(qMax(460, minimumSizeHint().width()), sizeHint().height());
    FitToContents();
}

TFormInternalLogin::~TFormInternalLogin()
{
    // Covers a window destroyed without passing through done. The storage is tested first because
    // there is nowhere to save when it was not opened.
    Guarded([this] {
        if (m_storage->Active()) {
            m_saver->SaveProperties();
            m_storage->Save();
        }
    });
}

int TFormInternalLogin::KindIndex() const
{
    return cbFactoryType->currentIndex();
}

void TFormInternalLogin::SetKindIndex(int index)
{
    if (index >= 0 && index < cbFactoryType->count())
        cbFactoryType->setCurrentIndex(index);
}

QStringList TFormInternalLogin::Kinds() const
{
    QStringList kinds;
    for (int i = 0; i < cbFactoryType->count(); ++i)
        kinds << cbFactoryType->itemText(i);
    return kinds;
}

void TFormInternalLogin::CreateLogins()
{
    // Filling the list and loading the saved index would each emit a change and create frames
    // along the way. With signals blocked, the one call below creates a single frame for the final
    // choice.
    const QSignalBlocker block(cbFactoryType);
    cbFactoryType->clear();
    for (const TFrameLoginClass *kind : LoginFrameClasses()) {
        // Frame classes that share a type name give one entry.
        if (cbFactoryType->findText(kind->GetDBTypeName()) < 0)
            cbFactoryType->addItem(kind->GetDBTypeName());
    }
    cbFactoryType->setCurrentIndex(cbFactoryType->count() > 0 ? 0 : -1);
    if (!m_storage->Active())
        m_storage->Open();
    m_saver->LoadProperties();
    // The loaded value may leave nothing selected, for instance when a remembered index no longer
    // fits the list; the first kind is taken then.
    if (cbFactoryType->currentIndex() < 0 && cbFactoryType->count() > 0)
        cbFactoryType->setCurrentIndex(0);
    cbFactoryTypeChange();
    if (!GetProgramVersion().isEmpty())
        lblVersion->setText((m_english ? QStringLiteral("Version ") : QStringLiteral("Версия ")) + GetProgramVersion());
}

bool TFormInternalLogin::SelectKind(const QString &kind)
{
    for (int i = 0; i < cbFactoryType->count(); ++i) {
        if (cbFactoryType->itemText(i).compare(kind, Qt::CaseInsensitive) == 0) {
            cbFactoryType->setCurrentIndex(i);
            // Called directly because no signal comes when the index was already i. If the signal
            // did come, the frame exists by now and the call returns early.
            cbFactoryTypeChange();
            return true;
        }
    }
    return false;
}

void TFormInternalLogin::cbFactoryTypeChange()
{
    // Disabled first, so that OK stays off on every path that ends without a frame, an exception
    // included.
    btnOK->setEnabled(false);
    const int index = cbFactoryType->currentIndex();
    if (index < 0)
        return;
    // The same kind chosen again keeps its frame, and with it what the user has typed there.
    if (m_frame && m_frameIndex == index) {
        btnOK->setEnabled(true);
        return;
    }
    delete m_frame;
    m_frame = nullptr;
    const TFrameLoginClass *kind = FindLoginFrameClass(cbFactoryType->itemText(index));
    if (!kind)
        return;
    m_frame = kind->Create(this);
    ServerLoginPanel->layout()->addWidget(m_frame);
    m_frameIndex = index;
    // A frame that remembers no database offers the configured one, the
    // file the first start creates. A file named by KORVEL_DATABASE or by
    // "Settings.ini" wins over the remembered one: else the user would log
    // into the database of an earlier run without noticing.
    const TShellSettings settings = ReadShellSettings();
    // The configured name is forced only on the frame of type TFrameSDIBLogin. A frame of another
    // kind receives it just when it remembers no server name.
    const bool named = settings.databaseNamed && m_frame->GetDBTypeName() == TFrameSDIBLogin::GetDBTypeName();
    if (named || m_frame->ServerName().isEmpty())
        m_frame->SetServerName(settings.database);
    if (named)
        m_frame->edServerName->AddItem(settings.database);
    btnOK->setEnabled(true);
    FitToContents();
}

void TFormInternalLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The remembered user only needs a password.
    if (GUserName->text().isEmpty())
        GUserName->setFocus();
    else
        GUserPassword->setFocus();
    UpdateMoreText();
}

void TFormInternalLogin::UpdateMoreText()
{
    // isVisibleTo ignores whether the window itself is shown; isVisible would be false for the
    // panel until then and give the wrong text in the constructor.
    if (PanelInfo->isVisibleTo(this))
        btMore->setText(m_english ? QStringLiteral("<<Back") : QStringLiteral("<<Назад"));
    else
        btMore->setText(m_english ? QStringLiteral("Settings") : QStringLiteral("Настройки"));
}

void TFormInternalLogin::btMoreClick()
{
    const bool info = !PanelInfo->isVisibleTo(this);
    // The information and the server panel take turns in the same place, so exactly one of them is
    // visible after a click.
    PanelInfo->setVisible(info);
    ServerLoginPanel->setVisible(!info);
    UpdateMoreText();
    FitToContents();
}

void TFormInternalLogin::FitToContents()
{
    QLayout *box = layout();
    if (!box)
        return;
    // The layout caches its sizes; without invalidating them, the height would be worked out for
    // the panels visible before the change.
    box->invalidate();
    box->activate();
    // The information label wraps its words, so its height depends on the width. The plain size
    // hint would assume a different width and could cut the text off.
    const int wanted = box->hasHeightForWidth() ? box->totalHeightForWidth(width()) : box->totalSizeHint().height();
    const int height = qMax(wanted, minimumSizeHint().height());
    if (height != this->height())
        resize(width(), height);
}

// Turns the window into a progress display and back. Going back shows the server panel and hides
// the information, whichever was open before.
void TFormInternalLogin::ShowModuleProgress(bool on)
{
    ProgressBar->setVisible(on);
    ProgressLabel->setVisible(on);
    PanelInfo->setVisible(on);
    ServerLoginPanel->setVisible(!on);
    btnOK->setVisible(!on);
    btnCancel->setVisible(!on);
    btMore->setVisible(!on);
    UpdateMoreText();
    FitToContents();
}

void TFormInternalLogin::SetModuleProgress(const QString &text, int position, int maximum)
{
    ProgressBar->setMaximum(maximum);
    ProgressBar->setValue(position);
    ProgressLabel->setText(text);
    // The work runs in the same thread as the window, so without repainting and handling events
    // here the bar would stand still until the end.
    repaint();
    QCoreApplication::processEvents();
}

// Both accept and reject come through here, so the choices are remembered after a cancel too.
// Saving is guarded so that a failure there cannot keep the window from closing.
void TFormInternalLogin::done(int result)
{
    Guarded([this] {
        if (m_frame)
            m_frame->SaveSettings();
        m_saver->SaveProperties();
        m_storage->Save();
    });
    QDialog::done(result);
}

void TFormInternalLogin::DoLogin(const QString &userName, const QString &password)
{
    if (!m_frame)
        throw Exception(QStringLiteral("Не выбран тип базы данных"));
    // The main session first, then the service session; both go when any
    // later step fails.
    TDMSession *mainSession = m_frame->Connect();
    // Declared outside the try so that the handler can see it. It is still null when the second
    // connection fails, which dropSession allows.
    TDMSession *serviceSession = nullptr;
    try {
        serviceSession = m_frame->Connect();
        CompleteLogin(mainSession, userName, m_frame->GetObjectFactory(), password);
    } catch (...) {
        // A step after the user check (the program's archives) may fail
        // with the new session already installed: it goes as well.
        if (MainSession == mainSession) {
            RunLoginCleanups();
            SetMainSession(nullptr);
        }
        dropSession(mainSession);
        dropSession(serviceSession);
        throw;
    }
    // Must follow CompleteLogin: the service session takes its user name from the logged-in user
    // set there.
    InstallServiceSession(serviceSession);
    accept();
}

// ---------------------------------------------------------------------------
// Log-in steps

bool RunLogin(TFormInternalLogin *window)
{
    const TAutoLoginSettings settings = ReadAutoLoginSettings();
    std::unique_ptr<TFormInternalLogin> own;
    if (!window) {
        own = std::make_unique<TFormInternalLogin>();
        window = own.get();
    }
    // Automatic log-in needs a type that is in the list; an unknown one falls back to the window.
    // Its failures are not turned into false but reach the caller as exceptions.
    if (settings.enable && window->Kinds().contains(settings.type, Qt::CaseInsensitive)) {
        AutoLogin(window, settings);
        return true;
    }
    return window->exec() == QDialog::Accepted;
}

void AutoLogin(TFormInternalLogin *window, const TAutoLoginSettings &settings)
{
    window->SelectKind(settings.type);
    // DoLogin gets the values directly; the fields are filled as well because the window saves the
    // user name from its field when it closes.
    window->GUserName->setText(settings.user);
    window->GUserPassword->setText(settings.password);
    window->DoLogin(settings.user, settings.password);
}

void AddLoginCleanup(std::function<void()> cleanup)
{
    // A cleanup is not removed after running. It runs again at each new log-in, disconnect and
    // exit, so it must tolerate having nothing left to clean.
    loginCleanups() << std::move(cleanup);
}

void RunLoginCleanups()
{
    // The registered cleanups run first, while the session state they may still need is in place.
    for (const auto &cleanup : std::as_const(loginCleanups()))
        cleanup();
    // The session's services end as one: the forms' hooks, the tree, the
    // rights, the users and the constants.
    ClearSessionState();
}

// Checks the user before touching the previous session, so a refused log-in leaves the program
// working as it was. After the check the order is fixed: cleanups, release of the old session,
// start of the new one, then the user. If a later step raises, DoLogin undoes the new session.
void CompleteLogin(TDMSession *session, const QString &userName, TDMObjectFactory *factory,
                   const QString &password)
{
    Q_UNUSED(factory);
    // Refuses an unknown user, a wrong password, a group and a blocked user
    // with the system's messages; a refusal ends the transaction of the check.
    TFWPtr<TpdUserGroup> user;
    {
        TTransactionGuard check(session);
        user.reset(LoginUser(session, userName, password));
        check.Commit();
    }

    RunLoginCleanups();
    TDMSession *previous = MainSession;
    if (previous && previous != session) {
        // The global is cleared before the release, so that nothing called meanwhile finds a
        // session that is being freed.
        SetMainSession(nullptr);
        dropSession(previous);
    }
    StartLoggedInSession(session);
    // A database made before sequence names were unique gets the rule now;
    // while other users hold the table the next log-in tries again.
    try {
        session->EnsureUniqueSequenceNames();
    } catch (const Exception &) {}
    // The name is read while the local pointer still holds the user; the next line hands the
    // object over and leaves the pointer empty.
    session->UserName = user->Name();
    SetSessionUser(user.release());
    UnpackProgramData(PackedMode);
}

void UnpackProgramData(bool packedMode)
{
    const QString folder = ProgramFolder();
    auto unpack = [&folder](const QString &archive) {
        const QString file = ProgramFilePath(archive);
        if (!QFile::exists(file))
            return;
        UnzipFiles(file, folder, QStringLiteral("*"), QString());
        // Removed only after unpacking has succeeded: if that raises, the archive is still there
        // for the next log-in. Once removed, later log-ins skip it.
        QFile::remove(file);
    };
    if (packedMode) {
        // Entries from an earlier log-in are dropped before the containers are read again.
        KorvelBin().Clear();
        unpack(QStringLiteral("korvel.zip"));
        unpack(QStringLiteral("Reports.zip"));
        const QString korvelBin = ProgramFilePath(QStringLiteral("korvel.bin"));
        // This container is required in packed mode, whether it came from the archive just now or
        // from an earlier run. The containers for reports and tickets are optional.
        if (!QFile::exists(korvelBin))
            throw Exception(QStringLiteral("Файл ") + ProgramFilePath(QString()) + QStringLiteral("korvel.bin не найден!"));
        KorvelBin().LoadFromFile(korvelBin);
        if (QFile::exists(ProgramFilePath(QStringLiteral("Reports.bin"))))
            KorvelBin().LoadFromFile(ProgramFilePath(QStringLiteral("Reports.bin")));
        unpack(QStringLiteral("tickets.zip"));
        if (QFile::exists(ProgramFilePath(QStringLiteral("tickets.bin"))))
            KorvelBin().LoadFromFile(ProgramFilePath(QStringLiteral("tickets.bin")));
    }
    // Done in both modes, and after the packed files.
    unpack(QStringLiteral("update.zip"));
}

void InstallServiceSession(TDMSession *session)
{
    // Installing the same session again must not release it. Another one replaces the old, whose
    // jobs are freed first because they use that session.
    if (g_serviceSession && g_serviceSession != session) {
        // The scheduled jobs live in the job session and go with it.
        if (IJobScheduler *scheduler = JobScheduler())
            scheduler->FreeJobs();
        dropSession(g_serviceSession);
    }
    g_serviceSession = session;
    ProgramContext().SetJob(session);
    if (session && SessionUser())
        session->UserName = SessionUser()->Name();
}

TDMSession *ServiceSession()
{
    return g_serviceSession;
}

QString GetOSUserName()
{
    // The effective user is asked first, then the variable USER; with neither, the name is
    // "Unknown".
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    return fromEnvironment.isEmpty() ? QStringLiteral("Unknown") : fromEnvironment;
}

QString GetLocalComputerName()
{
    return QSysInfo::machineHostName();
}

QString GetLocalIPAddress()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        // Takes the first IPv4 address that is not a loopback one, in the order the system lists
        // them. With several network cards this is just one of the machine's addresses.
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QStringLiteral("127.0.0.1");
}

void StampUserLogin()
{
    TpdUserGroup *user = SessionUser();
    if (!user || !MainSession)
        return;
    // The stamp is a courtesy: a row another user holds, or any failure,
    // leaves it as it was and the log-in goes on.
    try {
        TTransactionGuard transaction(MainSession);
        // A non-zero result means the row was not locked; returning here leaves the transaction
        // uncommitted and nothing written.
        if (user->Lock() != 0)
            return;
        user->SetLoginTime(TDateTime::Now());
        user->SetOSUserName(GetOSUserName());
        user->SetHostName(GetLocalComputerName());
        user->SetLocalIP(GetLocalIPAddress());
        user->SetClientVersion(GetProgramVersion() + QStringLiteral(" Build ") + GetProgramBuild());
        user->Save();
        transaction.Commit();
    } catch (...) {}
}

void SetupExchangeDatabase()
{
    if (TDMSession *old = ExchangeSession()) {
        // The registration is cleared before the release so that no one reaches the old session
        // through ExchangeSession.
        SetExchangeDatabase(nullptr, QString());
        dropSession(old);
    }
    TDMSession *session = TSDIBObjectFactory::Instance()->CreateSession();
    const QString folder = ProgramFilePath(QStringLiteral("DB"));
    QDir().mkpath(folder);
    const TShellSettings settings = ReadShellSettings();
    SetExchangeDatabaseAccount(QStringLiteral("SYSDBA"), settings.exchangePassword);
    SetServiceClientSettings(settings.service);
    session->Params = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                       QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=") + settings.exchangePassword};
    // A main database reached by a server alias has the exchange database on
    // the same kind of address; a database file has it in the "DB" folder.
    const QString mainDatabase = MainSession ? MainSession->DatabaseName() : QString();
    // The text after the first colon tells an alias from a path. "server:main" has no slash there
    // and leads to the exchange alias; "server:/data/main.gdb" has one and leads to the file in
    // the "DB" folder, as a local database does.
    const qsizetype colon = mainDatabase.indexOf(QLatin1Char(':'));
    const QString afterColon = colon >= 0 ? mainDatabase.mid(colon + 1) : QString();
    if (!IsLocalDatabase(mainDatabase) && !afterColon.contains(QLatin1Char('/')) && !afterColon.contains(QLatin1Char('\\')))
        session->Params << QStringLiteral("REMOTE DATABASE=localhost:empty");
    else
        session->Params << QStringLiteral("REMOTE DATABASE=") + folder + QStringLiteral("/expimp.gdb");
    session->UserName = MainSession ? MainSession->UserName : QString();
    SetExchangeDatabase(session, folder + QLatin1Char('/'));
    // An installation ships no empty exchange database: the first export
    // makes one with this program's schema.
    SetExchangeTemplateMaker([](const QString &archive) { CreateExchangeTemplate(archive, true); });
}

bool ConnectMsSqlSession(const QString &user, const QString &password, const QString &caption, const QString &database,
                         TDMObjectFactory *factory)
{
    // There is one report session at a time, so the former is released even if the new connection
    // then fails.
    FreeReportSession();
    try {
        TFWPtr<TDMSession> session((factory ? factory : TSDMSObjectFactory::Instance())->CreateSession());
        // A factory passed in may create another kind of session. That is refused here, while the
        // local pointer still owns it.
        auto *ms = dynamic_cast<TSDMSSession *>(session.get());
        if (!ms)
            throw Exception(session->ClassName() + QStringLiteral(".Connect. Session id not TSDMSSession"));
        // From here the global owns the session and FreeReportSession is what releases it, after a
        // failed Connect too; ms still points to the same object.
        g_reportSession = session.release();
        ms->Disconnect();
        ms->Params = {QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"),
                      QStringLiteral("USER NAME=") + user, QStringLiteral("PASSWORD=") + password};
        // Without a database name the parameter is left out instead of being sent empty.
        if (!database.isEmpty())
            ms->Params << QStringLiteral("REMOTE DATABASE=") + database;
        ms->Connect();
        return true;
    } catch (const Exception &error) {
        ShowTrayHint(QStringLiteral("Подключение к серверу"),
                     QStringLiteral("Ошибка подключения к ") + caption + QStringLiteral(" : ") + error.message(), 3);
        return false;
    }
}

void FreeReportSession()
{
    // The global becomes null before the session is released, so ReportSession cannot return one
    // that is half gone. Calling this with no session does nothing.
    dropSession(std::exchange(g_reportSession, nullptr));
}

TDMSession *ReportSession()
{
    return g_reportSession;
}

void DisconnectSessions()
{
    if (!MainSession || !MainSession->Connected())
        return;
    // Runs while the main session is still connected, so cleanups can use the database.
    RunLoginCleanups();
    MainSession->Connect();
    try {
        MainSession->Rollback();
        MainSession->Disconnect();
        // The objects stay in place and are only disconnected; sessions that are missing or
        // already closed are passed over. The first failure ends the loop and is shown as a
        // notice.
        for (TDMSession *session : {ExchangeSession(), g_serviceSession, g_reportSession}) {
            if (session && session->Connected()) {
                session->Rollback();
                session->Disconnect();
            }
        }
    } catch (...) {
        ShowTrayHint(QStringLiteral("Ошибка"),
                     QStringLiteral("Нет доступа к базе ")
                         + (MainSession ? MainSession->DatabaseName() : QString()),
                     3);
    }
}

// Releases the sessions for good, with the main one last. Each part tests for null, so a second
// call finds nothing more to release.
void FreeSessions()
{
    RunLoginCleanups();
    if (TDMSession *exchange = ExchangeSession()) {
        SetExchangeDatabase(nullptr, QString());
        dropSession(exchange);
    }
    dropSession(g_serviceSession);
    g_serviceSession = nullptr;
    FreeReportSession();
    // The local copy keeps the pointer, since the global must be null before the session is freed.
    if (TDMSession *main = MainSession) {
        SetMainSession(nullptr);
        dropSession(main);
    }
}
