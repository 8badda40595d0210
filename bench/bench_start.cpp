// Start of the program to its main window with the auto-log-in, on an
// existing database. Every start is a fresh process of this program (so the
// engine's and the libraries' first use count, as at a real start) that runs
// the program's own start-up in a folder of its own and says when the main
// window is on the screen; the time is taken from launching that process.
// Each start also tells its steps (the windows of the start-up shown and
// hidden, the statements run) and how many attachments to the database it
// opened; the steps of the median start are printed.
//
// The starts run on Qt's offscreen platform and on a real display (the xcb
// platform on an X server of this run: Xvfb on a free display number,
// stopped at the end; with --platform xcb and DISPLAY set, that display).
// Work the start can leave until the window is on the screen (the web
// engine's probe and its OpenGL context) must not happen before it.
//
//   bench_start [runs] [--platform offscreen|xcb|both]
//       runs: default 5, the median run counts; platform: default both

#include "bench_common.h"

#include "db/db_connection.h"
#include "db/db_monitor.h"
#include "db/db_query.h"

#include "form_dialogs.h"
#include "fw_services.h"
#include "login/login_frame.h"
#include "module_table.h"
#include "login/shell_config.h"
#include "main_window/shell_main_window.h"
#include "login/shell_startup.h"
#include "web_engine_start.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QOpenGLContext>
#include <QProcess>
#include <QStandardPaths>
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
// "LATE <what>": work done before the window showed that should have waited.
const QByteArray LatePrefix = QByteArrayLiteral("LATE ");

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
    // As the program does before its application object.
    PrepareWebEngineGraphics();
    PrepareWebEngine();
    QApplication app(argc, argv);
    steps.Mark(QStringLiteral("application made"));
    app.installEventFilter(&steps);
    SQLMonitorProc = [&steps](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                              TFWObject *) { steps.Mark(QStringLiteral("sql ") + text); };
    // The web engine's probe starts a process of its own for seconds: a
    // start that asks it has not left it for later.
    QStringList late;
    SetWebEngineProbe([&] {
        late << QStringLiteral("the web engine was probed");
        steps.Mark(QStringLiteral("web engine probe"));
        return ProbeWebEngine(QCoreApplication::applicationFilePath());
    });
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
    PrepareDatabaseClient();
    steps.Mark(QStringLiteral("database client prepared"));
    if (!startup.FormCreate())
        return 3;
    steps.Mark(QStringLiteral("start-up done (FormCreate)"));
    window.show();
    steps.Mark(QStringLiteral("main window show() returned"));
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    steps.Mark(QStringLiteral("main window exposed"));
    if (QOpenGLContext::globalShareContext() && QOpenGLContext::globalShareContext()->isValid())
        late << QStringLiteral("the shared OpenGL context was made");
    app.removeEventFilter(&steps);
    SQLMonitorProc = nullptr;
    steps.Print();
    for (const QString &what : std::as_const(late))
        std::printf("%s%s\n", LatePrefix.constData(), what.toUtf8().constData());
    std::printf("%s\n", qPrintable(ShownLine));
    std::fflush(stdout);
    // What the program does once its window shows runs too, so that a start
    // that leaves work for later is seen to finish it.
    QElapsedTimer settled;
    settled.start();
    while (settled.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    SetWebEngineProbe(nullptr);
    window.CloseWithoutQuestion();
    return 0;
}

struct TStart
{
    double seconds = -1;  // from launching the child to its main window; negative when it failed
    QStringList steps;    // its steps, as the child told them
    QStringList late;     // work done before the window showed that should have waited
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

// One start of a child up to its main window, on the platform the
// environment names.
TStart TimedStart(const QString &program, const QString &folder, const QProcessEnvironment &platform)
{
    const QString database = QDir(folder).filePath(QStringLiteral("korvel.fdb"));
    int before = -1;
    if (QFile::exists(database)) {
        try {
            before = AttachmentNumber(database);
        } catch (const std::exception &) {}
    }
    QProcess child;
    QProcessEnvironment environment = platform;
    environment.insert(QStringLiteral("KORVEL_DATABASE"), database);
    environment.insert(QStringLiteral("KORVEL_ADMIN_PASSWORD"), AdminPassword);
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
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return start;
    start.seconds = shown;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(StepPrefix))
            start.steps << QString::fromUtf8(line.mid(StepPrefix.size()));
        else if (line.startsWith(LatePrefix))
            start.late << QString::fromUtf8(line.mid(LatePrefix.size()));
    }
    if (before >= 0) {
        try {
            start.attachments = AttachmentNumber(database) - before - 1;
        } catch (const std::exception &) {}
    }
    return start;
}

// An X server of this run on a display number it finds free itself, stopped
// when this goes.
class TVirtualDisplay
{
public:
    TVirtualDisplay() = default;
    TVirtualDisplay(const TVirtualDisplay &) = delete;
    TVirtualDisplay &operator=(const TVirtualDisplay &) = delete;

    ~TVirtualDisplay()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    // The display's name (":N"); empty, with why in failure, when no server started.
    QString Start(QString &failure)
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            failure = QStringLiteral("Xvfb is not installed (apt-get install xvfb)");
            return QString();
        }
        // The server writes its display number to standard output once it
        // takes connections.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        while (!number.contains('\n') && m_server.state() != QProcess::NotRunning && waited.elapsed() < 20000) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int display = number.trimmed().toInt(&ok);
        if (!ok) {
            failure = QStringLiteral("Xvfb did not start: ") +
                      QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed();
            return QString();
        }
        return QStringLiteral(":%1").arg(display);
    }

private:
    QProcess m_server;
};

// The starts of one platform: the first one, then `runs` measured ones;
// the median's steps printed, its time held to one second.
void MeasureStarts(const QString &program, const QString &folder, const QString &title,
                   const QProcessEnvironment &platform, int runs, TBenchReport &report)
{
    const TStart first = TimedStart(program, folder, platform);
    report.Note(QStringLiteral("%1: first start").arg(title), first.seconds);
    std::vector<TStart> starts;
    for (int i = 0; i < runs && first.seconds >= 0; ++i) {
        const TStart start = TimedStart(program, folder, platform);
        if (start.seconds < 0) {
            starts.clear();
            break;
        }
        starts.push_back(start);
    }
    if (starts.empty()) {
        report.Limit(QStringLiteral("%1: start to the main window (a start failed)").arg(title), 1e9, 1.0);
        return;
    }
    std::sort(starts.begin(), starts.end(), [](const TStart &a, const TStart &b) { return a.seconds < b.seconds; });
    const TStart &median = starts.at(starts.size() / 2);
    // The child's clock starts in its main(): the rest is the launch and
    // the loading of the program's libraries.
    const double launched = median.seconds * 1000 - median.steps.constLast().section(QLatin1Char(' '), 0, 0).toDouble();
    std::printf("%s: steps of the median start (ms since the child's main(); %.0f ms before it):\n",
                title.toUtf8().constData(), launched);
    for (const QString &step : median.steps)
        std::printf("  %s\n", step.toUtf8().constData());
    QStringList late;
    for (const TStart &start : starts) {
        for (const QString &what : start.late) {
            if (!late.contains(what))
                late << what;
        }
    }
    for (const QString &what : std::as_const(late))
        std::printf("  before the window showed: %s\n", what.toUtf8().constData());
    report.Limit(QStringLiteral("%1: work that should wait, done before the window showed").arg(title), late.size(), 0,
                 QString());
    report.Note(QStringLiteral("%1: attachments to the database opened by one start").arg(title), median.attachments,
                QString());
    report.Note(QStringLiteral("%1: best start").arg(title), starts.front().seconds);
    report.Limit(
        QStringLiteral("%1: start to the main window, existing database (median of %2)").arg(title).arg(starts.size()),
        median.seconds, 1.0);
}

} // namespace

int main(int argc, char **argv)
{
    if (IsWebEngineProbe(argc, argv))
        return RunWebEngineProbe(argc, argv);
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
    int runs = 5;
    QString platforms = QStringLiteral("both");
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--platform") && i + 1 < arguments.size())
            platforms = arguments.at(++i);
        else if (arguments.at(i).toInt() > 0)
            runs = arguments.at(i).toInt();
    }
    if (platforms != QLatin1String("both") && platforms != QLatin1String("offscreen") &&
        platforms != QLatin1String("xcb")) {
        std::fprintf(stderr, "usage: bench_start [runs] [--platform offscreen|xcb|both]\n");
        return 2;
    }

    // The program's folder: the packed data and the module list beside the
    // program, the auto-log-in written as the program writes it.
    QTemporaryDir folder;
    const QDir programDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
    for (const QString &name :
         programDir.entryList({QStringLiteral("*.bin"), QStringLiteral("login.ini")}, QDir::Files))
        QFile::copy(programDir.filePath(name), QDir(folder.path()).filePath(name));
    UseFolder(folder.path());
    WriteAutoLoginSettings({true, QStringLiteral("INTERBASE"), QStringLiteral("ADMINISTRATOR"), AdminPassword});

    TBenchReport report(QStringLiteral("Start to the main window with the auto-log-in"));
    const QString program = QCoreApplication::applicationFilePath();
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // The first start of all creates the database; the measured ones find it.
    if (platforms != QLatin1String("xcb")) {
        QProcessEnvironment offscreen = system;
        offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        MeasureStarts(program, folder.path(), QStringLiteral("offscreen"), offscreen, runs, report);
    }
    if (platforms != QLatin1String("offscreen")) {
        // A display of this run, unless asked for xcb alone on a display already there.
        TVirtualDisplay virtualDisplay;
        QString display = platforms == QLatin1String("xcb") ? system.value(QStringLiteral("DISPLAY")) : QString();
        QString failure;
        if (display.isEmpty())
            display = virtualDisplay.Start(failure);
        if (display.isEmpty()) {
            std::printf("xcb: not measured: %s\n", failure.toUtf8().constData());
            report.Limit(QStringLiteral("xcb: start to the main window (no display)"), 1e9, 1.0);
        } else {
            QProcessEnvironment xcb = system;
            xcb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            xcb.insert(QStringLiteral("DISPLAY"), display);
            MeasureStarts(program, folder.path(), QStringLiteral("xcb on %1").arg(display), xcb, runs, report);
        }
    }
    return report.ExitCode();
}
