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
    if (!ProgramFolderOverride().isEmpty())
        return ProgramFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString &folder)
{
    ProgramFolderOverride() = folder;
}
