#pragma once

// Starting the web engine of the browser windows without risking the
// program: the engine's sandbox refuses to run for root, and an engine that
// cannot start ends the whole process on the spot, with no message.

#include <QProcessEnvironment>
#include <QString>

#include <functional>

#include <unistd.h>

// Before the application object exists: for root (a container's usual user)
// the engine runs without its sandbox, which cannot start there; for every
// other user nothing changes.
void PrepareWebEngine(bool asRoot = geteuid() == 0);

// Before the application object exists: the engine's views share one OpenGL
// context with the program. Making it loads the display's OpenGL driver, a
// tenth of a second and more that a start need not wait for; so only its
// place is taken here (nothing makes it in the application's constructor)
// and StartWebEngineGraphics makes it before the first view.
void PrepareWebEngineGraphics();
// Makes the shared context PrepareWebEngineGraphics set aside, once; the
// engine then finds it as it expects. Does nothing without one.
void StartWebEngineGraphics();

// The program's argument that makes it the probe below.
inline constexpr char WebEngineProbeArgument[] = "--probe-web-engine";
bool IsWebEngineProbe(int argc, char **argv);
// The probe itself, run in place of the program: starts the engine on the
// offscreen platform and loads a page; 0 when it did.
int RunWebEngineProbe(int argc, char **argv);

// Runs program as the probe in a process of its own, where a failing engine
// harms nothing; empty when the engine starts, else why it does not.
QString ProbeWebEngine(const QString &program,
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// Empty when this program's web engine starts, else the message to show
// ("Не удалось запустить модуль просмотра веб-страниц: " and the reason).
// Asked once a run (the program probes itself the first time); an engine
// that starts gets its graphics (StartWebEngineGraphics) here.
QString WebEngineStartError();
// The probe WebEngineStartError asks; an empty one restores the program's own.
void SetWebEngineProbe(std::function<QString()> probe);
