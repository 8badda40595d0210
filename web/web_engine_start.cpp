#include "web_engine_start.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QProcess>
#include <QTimer>
#include <QWebEnginePage>

#include <optional>

QT_BEGIN_NAMESPACE
// Qt's own setter of the context QOpenGLContext::globalShareContext() gives;
// the web engine sets it by the same function.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

// The engine starts in seconds; a probe that takes longer than this is taken
// as one that will not.
const int ProbeLoadMs = 60000;

std::function<QString()> &ProbeSlot()
{
    static std::function<QString()> probe;
    return probe;
}

std::optional<QString> &ProbeAnswer()
{
    static std::optional<QString> answer;
    return answer;
}

// The shared context set aside before the application existed; it lives
// until the application ends.
QOpenGLContext *&DeferredContext()
{
    static QOpenGLContext *context = nullptr;
    return context;
}

void DropDeferredContext()
{
    QOpenGLContext *&context = DeferredContext();
    if (QOpenGLContext::globalShareContext() == context)
        qt_gl_set_global_share_context(nullptr);
    delete context;
    context = nullptr;
}

} // namespace

void PrepareWebEngineGraphics()
{
    if (QCoreApplication::instance() || QOpenGLContext::globalShareContext())
        return;
    // A shared context already in place, though not made yet, keeps the
    // application (for the attribute) and the engine (when its library
    // loads) from making their own while the application starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    DeferredContext() = new QOpenGLContext;
    qt_gl_set_global_share_context(DeferredContext());
    qAddPostRoutine(DropDeferredContext);
}

void StartWebEngineGraphics()
{
    QOpenGLContext *context = DeferredContext();
    if (!context || context->isValid() || QOpenGLContext::globalShareContext() != context)
        return;
    // Made before the application, it knew no screen yet.
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    // A context that cannot be made leaves the engine to draw without one,
    // as it would have at the application's start.
    context->create();
}

void PrepareWebEngine(bool asRoot)
{
    if (asRoot && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool IsWebEngineProbe(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], WebEngineProbeArgument) == 0)
            return true;
    return false;
}

int RunWebEngineProbe(int argc, char **argv)
{
    PrepareWebEngine();
    // The probe shows nothing: no display is needed, none is touched.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEnginePage page;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, &app, [&loaded](bool ok) {
        loaded = ok;
        QCoreApplication::quit();
    });
    QTimer::singleShot(ProbeLoadMs, &app, &QCoreApplication::quit);
    page.setHtml(QStringLiteral("<html><body>probe</body></html>"));
    app.exec();
    return loaded ? 0 : 3;
}

QString ProbeWebEngine(const QString &program, const QProcessEnvironment &environment)
{
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(program, {QString::fromLatin1(WebEngineProbeArgument)});
    if (!probe.waitForStarted())
        return QStringLiteral("не запускается ") + program;
    if (!probe.waitForFinished(ProbeLoadMs + 30000)) {
        probe.kill();
        probe.waitForFinished();
        return QStringLiteral("нет ответа");
    }
    if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return QString();
    // The engine's last words say why, when it left any.
    const QStringList output = QString::fromLocal8Bit(probe.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString reason = probe.exitStatus() == QProcess::CrashExit
                               ? QStringLiteral("аварийное завершение")
                               : QStringLiteral("код завершения %1").arg(probe.exitCode());
    return output.isEmpty() ? reason : reason + QStringLiteral(", ") + output.last().trimmed();
}

QString WebEngineStartError()
{
    std::optional<QString> &answer = ProbeAnswer();
    if (!answer) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        const QString reason = ProbeSlot() ? ProbeSlot()() : ProbeWebEngine(QCoreApplication::applicationFilePath());
        QGuiApplication::restoreOverrideCursor();
        answer = reason.isEmpty() ? QString()
                                  : QStringLiteral("Не удалось запустить модуль просмотра веб-страниц: ") + reason;
    }
    if (answer->isEmpty())
        StartWebEngineGraphics();
    return *answer;
}

void SetWebEngineProbe(std::function<QString()> probe)
{
    ProbeSlot() = std::move(probe);
    ProbeAnswer().reset();
}
