#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

class QTextBrowser;

// The default time limit of a console tool.
inline constexpr int ConsoleCommandTimeoutMs = 5 * 60 * 1000;

// An external command-line tool and how to run it. The arguments go to the
// program one by one, never through a shell. Secrets (passwords) never go on
// the command line, where every user of the machine can read them: a tool
// takes them from its standard input or its environment.
struct TConsoleCommand
{
    QString Program;
    QStringList Arguments;
    // Written to the tool's standard input, which is then closed; a tool
    // without input reads end of file at once.
    QByteArray Input;
    // Added to the program's own environment for the tool alone.
    QProcessEnvironment Environment;
    // A tool still running after this many milliseconds is stopped; 0 or less waits without limit.
    int TimeoutMs = ConsoleCommandTimeoutMs;
    // How the tool's output becomes text (a tool that writes another code
    // page); none: the console's own code page.
    std::function<QString(const QByteArray &bytes)> Decode;
};

// Runs a tool hidden in the folder of its program file and collects what it
// writes to its standard output and standard error, mixed as written. The
// output is given back in every case, also when the tool fails or is
// stopped. A program that cannot be started raises "Could not execute
// command line!"; a tool stopped at its time limit raises its own message.
// The main thread waits for the tool; pending window messages are processed
// once before the start.
void RunConsoleCommand(const TConsoleCommand &command, QString &output);
void RunConsoleCommand(const QString &program, const QStringList &arguments, QString &output,
                       int timeoutMs = ConsoleCommandTimeoutMs);

// File-name questions. Filters are written "Описание|*.ext|Описание 2|*.a;*.b".
// A cancelled dialog gives an empty text. Tests and scripted runs replace
// the dialogs through the hook.
enum class TFileDialogKind { Open, Save };
using TFileNameHook = std::function<QString(TFileDialogKind kind, const QString &filter, const QString &folder)>;
void SetFileNameHook(TFileNameHook hook);
QString SelectOpenFileName(const QString &filter, const QString &initialFolder = QString());
QString SelectSaveFileName(const QString &filter);
// The filter text in the form Qt's file dialogs take ("Описание (*.ext);;...").
QString QtFileDialogFilter(const QString &filter);

// Shows a page kept among the program's resources (a ":/" path) in a browser:
// the bytes are written to the temporary file, the browser reads it and the
// file is deleted. A missing or empty resource leaves the browser untouched.
// Returns whether the page was shown.
bool ShowResourceInBrowser(const QString &tempFileName, const QString &resourceName, QTextBrowser *browser);

// Every carriage return and line feed becomes a blank.
QString ReplaceLineBreaks(const QString &text);
// Every blank is removed.
QString DeleteSpaces(const QString &text);
