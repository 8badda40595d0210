#include "db/db_connection.h"
#include "db_update/shell_program_install.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "module_table.h"
#include "register/cd_register_settings.h"
#include "login/shell_config.h"
#include "login/shell_developer_mode.h"
#include "main_window/shell_main_window.h"
#include "login/shell_signals.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "web_engine_start.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QTextStream>

#include <cstdio>

namespace {

// Last line of defence: no exception may unwind through Qt's event loop.
class KorvelApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        bool result = false;
        Guarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

// "--write-autologin TYPE USER": stores the auto-log-in of the program's ini
// file with the password read from the first line of standard input, kept
// protected for the operating-system user who runs it.
int WriteAutoLogin(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--write-autologin"));
    if (at < 0 || at + 2 >= arguments.size()) {
        std::fputs("usage: korvel --write-autologin TYPE USER < password\n", stderr);
        return 2;
    }
    QTextStream input(stdin);
    const QString password = input.readLine();
    WriteAutoLoginSettings({true, arguments.at(at + 1), arguments.at(at + 2), password});
    std::printf("%s\n", qPrintable(ProgramIniFileName()));
    return 0;
}

// "--write-developer-code": keeps the installation's developer code, read
// from the first line of standard input, as its salted hash in
// "Settings.ini" beside the program.
int WriteDeveloperCode(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream input(stdin);
    const QString code = input.readLine().trimmed();
    if (code.isEmpty()) {
        std::fputs("usage: korvel --write-developer-code < code\n", stderr);
        return 2;
    }
    TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("DeveloperCode"), EncodeDeveloperCode(code));
    ini.UpdateFile();
    std::printf("%s\n", qPrintable(ini.FileName()));
    return 0;
}

// "--write-fr-password ROLE": keeps the fiscal register's operator password
// of ROLE (cashier, administrator, programmer), read from the first line of
// standard input, protected in "Settings.ini" [Fr] beside the program.
int WriteFrPassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
    const QStringList arguments = app.arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--write-fr-password"));
    const QHash<QString, TFrRole> roles = {{QStringLiteral("cashier"), TFrRole::Cashier},
                                           {QStringLiteral("administrator"), TFrRole::Administrator},
                                           {QStringLiteral("programmer"), TFrRole::Programmer}};
    QTextStream input(stdin);
    const QString password = input.readLine();
    if (at < 0 || at + 1 >= arguments.size() || !roles.contains(arguments.at(at + 1)) || password.isEmpty()) {
        std::fputs("usage: korvel --write-fr-password cashier|administrator|programmer < password\n", stderr);
        return 2;
    }
    TIniFile ini(ProgramFilePath(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Fr"), FrPasswordKey(roles.value(arguments.at(at + 1))), ProtectSecret(password));
    ini.UpdateFile();
    std::printf("%s\n", qPrintable(ini.FileName()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The program run as the probe of its web engine (see WebEngineStartError).
    if (IsWebEngineProbe(argc, argv))
        return RunWebEngineProbe(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--write-autologin") == 0)
            return WriteAutoLogin(argc, argv);
        if (qstrcmp(argv[i], "--write-developer-code") == 0)
            return WriteDeveloperCode(argc, argv);
        if (qstrcmp(argv[i], "--write-fr-password") == 0)
            return WriteFrPassword(argc, argv);
    }
    // The browser windows' web engine shares its rendering contexts; it must
    // know before the application object exists, which then starts without
    // making the shared one.
    PrepareWebEngineGraphics();
    PrepareWebEngine();
    KorvelApplication app(argc, argv);
    KorvelApplication::setApplicationName(QStringLiteral("Korvel"));
    KorvelApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    KorvelApplication::setQuitOnLastWindowClosed(false);
    SetProgramVersion(QStringLiteral(KORVEL_VERSION));
    SetExceptionHandler([](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ошибка"), message);
    });
    static TMessageBoxDialogs dialogs;
    SetUserDialogs(&dialogs);
    InstallShellMessages();

    // A program package downloaded earlier replaces this program's files
    // and starts first; this start goes on only when there was none, it was
    // refused or its start failed and the old files are back.
    const bool trialStart = TakeProgramTrialStart();
    if (!trialStart) {
        const TProgramInstallResult install =
            InstallPendingProgram(QCoreApplication::applicationFilePath(), RunProgramTrialStart);
        if (install.EndsThisStart())
            return install.exitCode;
    }

    RegisterProgramModules();
    StartResidentModules();

    TMainForm window;
    TShellStartup startup(&window);
    StartModuleHooks(startup.Hooks());
    // SIGTERM and SIGINT close the window without its question.
    PrepareDatabaseClient();
    InstallTerminationHandler([&window](int) {
        window.CloseWithoutQuestion();
        QCoreApplication::exit(0);
    });
    QObject::connect(&window, &TMainForm::closed, &app, [] { QCoreApplication::exit(0); });
    // An error the start-up did not expect (a damaged file beside the
    // program) is shown and ends the program; it never aborts it.
    bool started = false;
    if (!Guarded([&] { started = startup.FormCreate(); }))
        return 1;
    if (!started)
        return window.CloseConfirmed() ? 0 : 1;
    window.show();
    window.activateWindow();
    // The new program has come as far as its main window: it stays.
    if (trialStart)
        ConfirmProgramInstall();
    return app.exec();
}
