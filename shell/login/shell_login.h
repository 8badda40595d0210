#pragma once

#include "../session/shell_state.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TDMObjectFactory;
class TDMSession;
class TFrameLogin;
class TrsPropSaver;
class TrsRegData;
class TrsStorage;
struct TAutoLoginSettings;

// The log-in window: the program user and password, the database kind (one
// for every registered log-in frame) and that kind's frame, which holds the
// database address and account. While the modules load it shows their
// progress instead of its buttons.
class TFormInternalLogin : public QDialog
{
    Q_OBJECT

public:
    explicit TFormInternalLogin(QWidget *owner = nullptr);
    ~TFormInternalLogin() override;

    // Fills the kinds from the frame registry (each once, the first
    // selected), loads the remembered user name and kind and builds the frame.
    void CreateLogins();
    QStringList Kinds() const;
    // Selects a kind by its name (without regard to case) and builds its frame.
    bool SelectKind(const QString &kind);
    int KindIndex() const;
    void SetKindIndex(int index);
    TFrameLogin *Frame() const { return m_frame; }

    // Opens the main and the service session through the frame and completes
    // the log-in; raises on failure (both new sessions freed). Closes the
    // window with OK.
    void DoLogin(const QString &userName, const QString &password);

    // The progress of the module loading.
    void ShowModuleProgress(bool on);
    void SetModuleProgress(const QString &text, int position, int maximum);

    QLineEdit *GUserName;
    QLineEdit *GUserPassword;
    QComboBox *cbFactoryType;
    QWidget *ServerLoginPanel;
    QLabel *PanelInfo;
    QLabel *lblVersion;
    QProgressBar *ProgressBar;
    QLabel *ProgressLabel;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QPushButton *btMore;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void cbFactoryTypeChange();
    void btMoreClick();
    void UpdateMoreText();
    // The window's height follows what it shows: wrapped texts get every line.
    void FitToContents();

    bool m_english = false;
    TFrameLogin *m_frame = nullptr;
    int m_frameIndex = -1;
    TrsRegData *m_regData;
    TrsStorage *m_storage;
    TrsPropSaver *m_saver;
};

// The log-in step of the start-up: auto-log-in when the program's ini file
// enables it for a registered kind, else the window shown modally. True when
// a user logged in. Without a window one is made for the step.
bool RunLogin(TFormInternalLogin *window);
// Logs in with the ini values without showing the window.
void AutoLogin(TFormInternalLogin *window, const TAutoLoginSettings &settings);

// Checks the user in the new session and makes it the main session: the
// previous session and the shell's cached objects are freed, the session's
// identifier settings read, the user becomes the current user; the packed
// data is unpacked and loaded. On failure the session is left to the caller.
void CompleteLogin(TDMSession *session, const QString &userName, TDMObjectFactory *factory, const QString &password);
// Replaces the service session.
void InstallServiceSession(TDMSession *session);

// Writes the log-in facts into the current user's row; every failure is
// swallowed.
void StampUserLogin();
// The local exchange database's session and address (not connected).
void SetupExchangeDatabase();
// Makes the report session on the Microsoft SQL Server of the settings
// (factory null: that server's factory) and connects it. A failure shows
// the notice "Подключение к серверу" with the reason and answers false; a
// session that could not connect is kept, so that a report can try again.
bool ConnectMsSqlSession(const QString &user, const QString &password, const QString &caption, const QString &database,
                         TDMObjectFactory *factory = nullptr);
// Lets the report session go (rolled back and disconnected first).
void FreeReportSession();
// Frees the shell's cached data and disconnects every session.
void DisconnectSessions();
// Frees the shell's sessions (the end of the program).
void FreeSessions();

// Facts of this computer for the user's row.
QString GetOSUserName();
QString GetLocalComputerName();
QString GetLocalIPAddress();

// Unpacks the program's archives ("korvel.zip", "Reports.zip",
// "tickets.zip", "update.zip") into the program folder and loads the packed
// data containers; only items inside the program folder are written.
void UnpackProgramData(bool packedMode);

// What the log-in clears of the shell's cached objects beyond the user and
// the groups (the tree, the rights, the constants): set by the modules that
// own them.
void AddLoginCleanup(std::function<void()> cleanup);
void RunLoginCleanups();
