/*
 * Keeps the process-wide hooks through which framework code reaches the user, the program folder
 * and the system constants without depending on the shell. The setters replace the stored value,
 * and the matching readers fall back when nothing is set: to standard error, the executable's
 * folder, an empty string, or detection from the application object.
 */
#include "fw_services.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
TShowMsgHandler &Handler()
{
    static TShowMsgHandler handler;
    return handler;
}
} // namespace

void SetShowMsgHandler(TShowMsgHandler handler)
{
    Handler() = std::move(handler);
}

void ShowMsg(const QString &text)
{
    if (Handler()) {
        Handler()(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

namespace {
QString &ProgramFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder()
{
    // Setting an empty folder brings the default back.
    if (!ProgramFolderOverride().isEmpty())
        return ProgramFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString &folder)
{
    ProgramFolderOverride() = folder;
}

namespace {
TConstantReader &constantReaderSlot()
{
    static TConstantReader reader;
    return reader;
}
} // namespace

void SetConstantReader(TConstantReader reader)
{
    constantReaderSlot() = std::move(reader);
}

QString ReadConstant(TDMSession *session, const QString &name)
{
    return constantReaderSlot() ? constantReaderSlot()(session, name) : QString();
}

namespace {
int g_consoleOverride = -1;
}

bool IsConsoleRun()
{
    if (g_consoleOverride >= 0)
        return g_consoleOverride == 1;
    const QCoreApplication *app = QCoreApplication::instance();
    // No application object counts as a console run. The class is tested by name, so this code
    // needs no widgets header.
    return !app || !app->inherits("QApplication");
}

void SetConsoleRunOverride(int mode)
{
    g_consoleOverride = mode;
}
