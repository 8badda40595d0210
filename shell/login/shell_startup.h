#pragma once

#include "fw_types.h"
#include "shell_config.h"
#include "shell_splash.h"
#include "../tree/shell_task_tree.h"
#include "../public/shell_session.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QSystemTrayIcon;
class TDMSession;
class TFormClass;
class TFormInternalLogin;
class TMainForm;
class TShellBrowserServices;
class TfrmLoading;
class TrsRegData;
class TrsStorage;

// Steps of the start-up and shut-down that other subsystems own; each does
// nothing until its subsystem sets it. The start-up object holds them, so
// that they live no longer than the start-up that runs them.
struct TStartupHooks
{
    // The scheduler of timed procedures and the procedures run at log-in and
    // exit; the menus built from them.
    std::function<void()> StopScheduler, StartScheduler, RunLogonJobs, RunExitJobs, BuildJobsMenu, BuildDocumentsMenu;
    // The windows of the last session.
    std::function<void()> SaveOpenForms, RestoreOpenForms;
    // The database structure update and its pending scripts.
    std::function<void()> CheckDbStructureUpdate, RunDbUpdateScripts;
    // The hooks that read or write the database are handed the work session.
    // The user's materially responsible person into the constant "MOL".
    std::function<void(TDMSession *session)> SetMolFromUser;
    // The numbering sequences restarted for a new period.
    std::function<void(TDMSession *session)> ResetSequencesForNewPeriod;
    // The fiscal register's state check (in fiscal mode).
    std::function<void()> CheckFiscalRegister;
    // The modules' toolbar items.
    std::function<void()> BuildModuleBars;
    // The news page of the settings (address) or the built-in start page (empty).
    std::function<void(const QString &address)> ShowNewsPage;
    // The report pattern form for report nodes without a form class.
    std::function<const TFormClass *()> ReportPatternForm;
    // Picks the user to change to (identifier 0: nothing picked); without it
    // the shell offers its own list of users.
    std::function<TObjectID()> PickUser;
    // The departments of the combo "Подразделение": identifier and name,
    // sorted by name.
    std::function<QList<QPair<TObjectID, QString>>(TDMSession *session)> Departments;
    // The department of a name (upper-case trimmed match); 0 when none.
    std::function<TObjectID(TDMSession *session, const QString &name)> FindDepartment;
};

// Program-wide state of the shell's start-up.
// The news page addresses of "settings.xml", in order.
extern QStringList NewsAddresses;
// The same pages with their tabs: caption, image (-1 none) and whether the
// page logs the user in ("autolog" "true").
struct TNewsEntry
{
    QString url;
    QString caption;
    int image = -1;
    bool autolog = false;
};
extern QList<TNewsEntry> NewsEntries;

// The filter period of the year, quarter and month fields of the "Фильтр"
// toolbar: the year of the field (0 when it is not a number), else the year
// of the current "from" date, else of the "to" date; a quarter (an
// unreadable one counts as 1) or a month (1 to 12, 0 for none) narrows the
// year. False when no year can be found.
bool FilterPeriodOf(const QString &yearText, const QString &quarterText, int month, const QDate &from, const QDate &to,
                    QDate &periodFrom, QDate &periodTo);

// Reads "settings.xml" of "settings.bin" in the program folder: the news
// addresses (withNews) and the fiscal-register server. False when the
// container is missing (the caller ends the program); a document that does
// not parse leaves the settings as they were (the built-in start page shows).
bool LoadSettingsXml(const QString &containerPath, bool withNews);

// The report server of "mssql.xml": its caption shown to the user and the
// account and database, decoded. The password is never shown nor logged.
struct TMsSqlSettings
{
    QString caption;
    QString user;
    QString password;
    QString database;
};
extern TMsSqlSettings MsSqlSettings;

// Reads "mssql.xml" of the container into MsSqlSettings; true when read.
// False when the container is missing or damaged or its document does not
// parse or holds no server; failure (when given) then says why.
bool LoadMsSqlSettings(const QString &containerPath, QString *failure = nullptr);

// The start-up and shut-down of the program around its main window: the
// configuration, the modules of "login.ini", the log-in and everything that
// follows it, the first show and the close.
class TShellStartup : public QObject
{
    Q_OBJECT

public:
    explicit TShellStartup(TMainForm *window);
    ~TShellStartup() override;

    // Creation of the main window: configuration, splash, modules, the first
    // log-in. False when the program is to end (a module could not be
    // loaded, "settings.bin" is missing, the log-in was given up).
    bool FormCreate();
    // Closes what the previous user had open, logs a user in and prepares
    // everything that depends on the user. False without a log-in.
    bool LoginAndStart(bool changeUser, TFormInternalLogin *loginWindow);
    // When the window is shown.
    void FormShow();
    // When the window has closed: the layout is saved, the sessions disconnected.
    void FormClose();

    // Working date rules.
    void RollWorkingDate();
    void FitPeriodToWorkingDate();
    void FitWorkingDateToPeriod();
    void WorkingDateChanged();
    void PeriodChanged();
    void FillDepartmentCombo();
    TObjectID WorkstationDepartment() const { return m_settings.pdr; }

    // The user's edits of the status bar: the working date and either end
    // of the working period, kept consistent and committed.
    void WorkDateEdited(const QDate &date);
    void PeriodBeginEdited(const QDate &date);
    void PeriodEndEdited(const QDate &date);
    // The "Фильтр" toolbar: year, quarter and month set the two dates; the
    // dates changed directly clear them. Both dates are kept in the user's
    // constants "BAR_FILTER_FROM" and "BAR_FILTER_TO".
    void FilterYearChanged();
    void FilterQuarterChanged();
    void FilterMonthChanged();
    void FilterDateChanged();
    // The department chosen in "Подразделение" by its name: a different one
    // becomes the workstation's and is written to "Settings.ini".
    void DepartmentChosen(const QString &name);
    // The main session's progress.
    void ShowSessionProgress(const QString &text, int position, int count);

    void SaveBarsLayout();
    // One image per icon of the table, in its order.
    void LoadTreeIcons();
    // The program's version against the database's ("OLD_VER_NUM"), number
    // by number; a difference is told in a notice.
    void CheckProgramVersion();

    TShellTaskTree &Tree() { return m_tree; }
    // The steps the window's subsystems and the modules give this start-up.
    TStartupHooks &Hooks() { return m_hooks; }
    TMainForm *Window() const { return m_window; }
    TfrmLoading *Splash() const { return m_splash; }
    const TShellSettings &Settings() const { return m_settings; }
    const TUpgradeSettings &Upgrade() const { return m_upgrade; }
    TrsStorage *Storage() const { return m_storage; }
    bool TimerProceduresPending() const { return m_timerProceduresPending; }
    bool FirstLogin() const { return m_firstLogin; }
    // The last tray notice (title and text), also shown where no tray exists.
    QString LastNotice() const { return m_lastNotice; }

private:
    bool LoadModules(TFormInternalLogin *loginWindow);
    // The database of a first start; false when it could not be made or
    // the administrator's password was not given.
    bool CreateDatabaseOnFirstStart();
    bool FirstLoginLoop(TFormInternalLogin *loginWindow);
    bool ChangeUserLoop();
    // The steps after a log-in or a change of user, in their order.
    void AfterLogin();
    void ForgetPreviousUser();
    void OpenUserStorage();
    void RestoreUserBars();
    void LoadPersonalSettings();
    void LoadUserTaskTree();
    void SetUpUserFolders();
    void FinishLogin();
    void RunTimerProcedures();
    void ShowCurrencyRatesCaption(bool withHint);
    // The report session of "mssql.bin"; the program goes on without it.
    void OpenReportSession();
    void ConnectWorkBars();
    void PeriodEdited(TDateTime begin, TDateTime end);
    void StoreFilterPeriod();
    // A quarter or month chosen: the other one is cleared (to otherCleared)
    // and the filter period follows.
    void FilterPartChosen(const QString &chosenName, const QString &otherName, int otherCleared);
    void ShowNotice(const QString &title, const QString &text, int iconKind);
    void SplashStep(const QString &text);

    TMainForm *m_window;
    TStartupHooks m_hooks;
    TShellTaskTree m_tree;
    std::unique_ptr<TShellBrowserServices> m_browserServices;
    TShellSettings m_settings;
    TUpgradeSettings m_upgrade;
    QPointer<TfrmLoading> m_splash;
    TrsRegData *m_regData;
    TrsStorage *m_storage;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_timerProceduresPending = false;
    bool m_firstLogin = true;
    bool m_filterGuard = false;
    bool m_autoLoginFailed = false;
    QString m_lastNotice;
};
