// Entry point of the browser tests: the web engine needs its settings before
// the application object exists. Tests run as root in CI, where the engine's
// sandbox cannot start, and without a GPU: software rendering, offscreen.
#include "web_engine_start.h"

#include <QApplication>
#include <QOpenGLContext>

#include <gtest/gtest.h>

bool SharedContextMadeWithTheApplication = false;

int main(int argc, char **argv)
{
    // The browser forms probe the engine by starting their program so.
    if (IsWebEngineProbe(argc, argv))
        return RunWebEngineProbe(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    // As the program does: the shared context is made when the engine is first asked.
    PrepareWebEngineGraphics();
    QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    QApplication app(argc, argv);
    SharedContextMadeWithTheApplication =
        QOpenGLContext::globalShareContext() && QOpenGLContext::globalShareContext()->isValid();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
