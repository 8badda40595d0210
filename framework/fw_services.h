#pragma once

#include <QString>

#include <functional>

// Messages for the user from code that opens no window: the GUI installs a
// handler that shows a message box; without one the text goes to standard
// error as a console line.
using TShowMsgHandler = std::function<void(const QString &text)>;
void SetShowMsgHandler(TShowMsgHandler handler);
void ShowMsg(const QString &text);

class TDMSession;

// How framework code reads a system constant (the shell installs the reader):
// the value for the session's user, the user's own value first; empty when
// absent or when no reader is installed.
using TConstantReader = std::function<QString(TDMSession *session, const QString &name)>;
void SetConstantReader(TConstantReader reader);
QString ReadConstant(TDMSession *session, const QString &name);

// A run without windows (scheduled or command-line work): messages and
// database errors go to standard output or to the caller instead of boxes.
// Detected from the application object; tests may force either kind.
bool IsConsoleRun();
void SetConsoleRunOverride(int mode); // -1 detect, 0 windows, 1 console

// The program folder: where the files beside the program live ("errors.log",
// "alter.log", the ini files). The executable's folder unless set; tests
// point it at a temporary folder.
QString ProgramFolder();
void SetProgramFolder(const QString &folder);
