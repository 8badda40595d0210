// Start of the program to its main window with the auto-log-in, on an
// existing database. Every start is a fresh process of this program (so the
// engine's and the libraries' first use count, as at a real start) that runs
// the program's own start-up in a folder of its own and says when the main
// window is on the screen; the time is taken from launching that process.
// Each start also tells its steps (the windows of the start-up shown and
// hidden, the statements run) and how many attachments to the database it
// opened; the steps of the median start are printed.
//
//   bench_start [runs]     (default 5; the median run counts)

#include "bench_common.h"

#include "db/db_monitor.h"
#include "db/db_query.h"

#include "form_dialogs.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "module_table.h"
#include "login/shell_config.h"
#include "main_window/shell_main_window.h"
#include "login/shell_startup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QWindow>

#include <algorithm>
#include <vector>
#include <cstdio>

namespace {

const char *const StartArgument = "--start-in";
const QString ShownLine = QStringLiteral("MAIN WINDOW SHOWN");
// "STEP <milliseconds since the child's main> <what>": one step of a start.
const QByteArray StepPrefix = QByteArrayLiteral("STEP ");
const QString AdminPassword = QStringLiteral("bench-start-password");

void UseFolder(const QString &folder)
{
    SetProgramFolder(folder);
    SetProgramIniFileName(QDir(folder).filePath(QStringLiteral("korvel.ini")));
}

// The steps of the child's start, with their times since its main().
class TStartSteps : public QObject
{
public:
    TStartSteps() { m_clock.start(); }

    void Mark(const QString &what)
    {
        // Statements in a row become one step: their count, the first text.
        const bool statement = what.startsWith(QLatin1String("sql "));
        if (statement && m_statements > 0) {
            ++m_statements;
            m_lastStatement = Now();
            return;
        }
        CloseStatements();
        if (statement) {
            m_statements = 1;
            m_firstStatement = what.mid(4).simplified().left(70);
            m_firstStatementAt = m_lastStatement = Now();
            return;
        }
        m_lines << QStringLiteral("%1 %2").arg(Now(), 0, 'f', 1).arg(what);
    }

    void Print()
    {
        CloseStatements();
        for (const QString &line : std::as_const(m_lines))
            std::printf("%s%s\n", StepPrefix.constData(), line.toUtf8().constData());
    }

protected:
    // The start-up's own windows (log-in, splash, main window) as they come and go.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            Mark(QStringLiteral("%1 %2").arg(event->type() == QEvent::Show ? QLatin1String("shown")
                                                                           : QLatin1String("hidden"),
                                             QString::fromLatin1(watched->metaObject()->className())));
        return false;
    }

private:
    double Now() const { return m_clock.nsecsElapsed() / 1e6; }

    void CloseStatements()
    {
        if (m_statements == 0)
            return;
        m_lines << QStringLiteral("%1 %2 statement(s) up to %3 ms, first: %4")
                       .arg(m_firstStatementAt, 0, 'f', 1)
                       .arg(m_statements)
                       .arg(m_lastStatement, 0, 'f', 1)
                       .arg(m_firstStatement);
        m_statements = 0;
    }

    QElapsedTimer m_clock;
    QStringList m_lines;
    int m_statements = 0;
    QString m_firstStatement;
    double m_firstStatementAt = 0;
    double m_lastStatement = 0;
};

// The child: the program's main() up to the shown main window.
int RunStart(int argc, char **argv, const QString &folder)
{
    TStartSteps steps;
    QApplication app(argc, argv);
    steps.Mark(QStringLiteral("application made"));
    app.installEventFilter(&steps);
    SQLMonitorProc = [&steps](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                              TFWObject *) { steps.Mark(QStringLiteral("sql ") + text); };
    QApplication::setApplicationName(QStringLiteral("Korvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    QApplication::setQuitOnLastWindowClosed(false);
    SetProgramVersion(QStringLiteral(KORVEL_VERSION));
    static TMessageBoxDialogs dialogs;
    SetUserDialogs(&dialogs);
    UseFolder(folder);

    RegisterProgramModules();
    StartResidentModules();
    steps.Mark(QStringLiteral("resident modules started"));
    TMainForm window;
    TShellStartup startup(&window);
    StartModuleHooks(startup.Hooks());
    steps.Mark(QStringLiteral("main window made"));
    if (!startup.FormCreate())
        return 3;
    steps.Mark(QStringLiteral("start-up done (FormCreate)"));
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    steps.Mark(QStringLiteral("main window exposed"));
    app.removeEventFilter(&steps);
    SQLMonitorProc = nullptr;
    steps.Print();
    std::printf("%s\n", qPrintable(ShownLine));
    std::fflush(stdout);
    window.CloseWithoutQuestion();
    return 0;
}

struct TStart
{
    double seconds = -1;  // from launching the child to its main window; negative when it failed
    QStringList steps;    // its steps, as the child told them
    int attachments = -1; // attachments to the database it opened (-1: not known)
};

// The engine's number of the next attachment to the database: each attachment
// takes one, so the difference before and after a start counts its own.
int AttachmentNumber(const QString &database)
{
    TDBConnectParams params;
    params.database = database;
    params.userName = QStringLiteral("SYSDBA");
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select current_connection from rdb$database"));
    query.Open();
    const int number = query.Value(0).toInt();
    query.Close();
    transaction.Commit();
    return number;
}

// One start of a child up to its main window.
TStart TimedStart(const QString &program, const QString &folder)
{
    const QString database = QDir(folder).filePath(QStringLiteral("korvel.fdb"));
    int before = -1;
    if (QFile::exists(database)) {
        try {
            before = AttachmentNumber(database);
        } catch (const std::exception &) {}
    }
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
    TStart start;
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
    if (child.exitCode() != 0)
        return start;
    start.seconds = shown;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(StepPrefix))
            start.steps << QString::fromUtf8(line.mid(StepPrefix.size()));
    }
    if (before >= 0) {
        try {
            start.attachments = AttachmentNumber(database) - before - 1;
        } catch (const std::exception &) {}
    }
    return start;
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
    const TStart first = TimedStart(program, folder.path());
    report.Note(QStringLiteral("first start (creates the database)"), first.seconds);
    std::vector<TStart> starts;
    for (int i = 0; i < runs && first.seconds >= 0; ++i) {
        const TStart start = TimedStart(program, folder.path());
        if (start.seconds < 0) {
            starts.clear();
            break;
        }
        starts.push_back(start);
    }
    if (starts.empty()) {
        report.Limit(QStringLiteral("start to the main window, existing database"), 1e9, 1.0);
        return report.ExitCode();
    }
    std::sort(starts.begin(), starts.end(), [](const TStart &a, const TStart &b) { return a.seconds < b.seconds; });
    const TStart &median = starts.at(starts.size() / 2);
    // The child's clock starts in its main(): the rest is the launch and
    // the loading of the program's libraries.
    const double launched = median.seconds * 1000 - median.steps.constLast().section(QLatin1Char(' '), 0, 0).toDouble();
    std::printf("steps of the median start (ms since the child's main(); %.0f ms before it):\n", launched);
    for (const QString &step : median.steps)
        std::printf("  %s\n", step.toUtf8().constData());
    report.Note(QStringLiteral("attachments to the database opened by one start"), median.attachments, QString());
    report.Note(QStringLiteral("best start"), starts.front().seconds);
    report.Limit(QStringLiteral("start to the main window, existing database (median of %1)").arg(starts.size()),
                 median.seconds, 1.0);
    return report.ExitCode();
}
