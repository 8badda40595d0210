// Start of the program to its main window with the auto-log-in, on an
// existing database. Every start is a fresh process of this program (so the
// engine's and the libraries' first use count, as at a real start) that runs
// the program's own start-up in a folder of its own and says when the main
// window is on the screen; the time is taken from launching that process.
//
//   bench_start [runs]     (default 5; the best run counts)

#include "bench_common.h"

#include "form_dialogs.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "module_table.h"
#include "shell_config.h"
#include "shell_main_window.h"
#include "shell_startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWindow>

#include <cstdio>

namespace {

const char *const StartArgument = "--start-in";
const QString ShownLine = QStringLiteral("MAIN WINDOW SHOWN");
const QString AdminPassword = QStringLiteral("bench-start-password");

void UseFolder(const QString &folder)
{
    SetProgramFolder(folder);
    SetProgramIniFileName(QDir(folder).filePath(QStringLiteral("korvel.ini")));
}

// The child: the program's main() up to the shown main window.
int RunStart(int argc, char **argv, const QString &folder)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    SetProgramVersion(QStringLiteral(KORVEL_VERSION));
    static TMessageBoxDialogs dialogs;
    SetUserDialogs(&dialogs);
    UseFolder(folder);

    RegisterProgramModules();
    StartResidentModules();
    TMainForm window;
    TShellStartup startup(&window);
    if (!startup.FormCreate())
        return 3;
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%s\n", qPrintable(ShownLine));
    std::fflush(stdout);
    window.CloseWithoutQuestion();
    return 0;
}

// Seconds from launching a child to its main window; negative when it failed.
double TimedStart(const QString &program, const QString &folder)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVEL_DATABASE"), QDir(folder).filePath(QStringLiteral("korvel.fdb")));
    environment.insert(QStringLiteral("KORVEL_ADMIN_PASSWORD"), AdminPassword);
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {QString::fromLatin1(StartArgument), folder});
    double shown = -1;
    QByteArray output;
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
        if (shown < 0 && output.contains(ShownLine.toLatin1()))
            shown = timer.nsecsElapsed() / 1e9;
        if (timer.elapsed() > 120000) {
            child.kill();
            break;
        }
    }
    child.waitForFinished();
    return child.exitCode() == 0 ? shown : -1;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], StartArgument) == 0)
            return RunStart(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    }
    // The user's settings (and the key that protects the saved password) go
    // to a folder of this run, shared with the starts, which run as the program.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome.path()));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvel"));
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;

    // The program's folder: the packed data and the module list beside the
    // program, the auto-log-in written as the program writes it.
    QTemporaryDir folder;
    const QDir programDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    for (const QString &name : programDir.entryList({QStringLiteral("*.bin"), QStringLiteral("login.ini")}, QDir::Files))
        QFile::copy(programDir.filePath(name), QDir(folder.path()).filePath(name));
    UseFolder(folder.path());
    WriteAutoLoginSettings({true, QStringLiteral("INTERBASE"), QStringLiteral("ADMINISTRATOR"), AdminPassword});

    TBenchReport report(QStringLiteral("Start to the main window with the auto-log-in"));
    const QString program = QCoreApplication::applicationFilePath();
    // The first start creates the database; the measured ones find it.
    const double first = TimedStart(program, folder.path());
    report.Note(QStringLiteral("first start (creates the database)"), first);
    double best = -1;
    for (int i = 0; i < runs && first >= 0; ++i) {
        const double seconds = TimedStart(program, folder.path());
        if (seconds >= 0 && (best < 0 || seconds < best))
            best = seconds;
    }
    report.Limit(QStringLiteral("start to the main window, existing database"), best < 0 ? 1e9 : best, 1.0);
    return report.ExitCode();
}
