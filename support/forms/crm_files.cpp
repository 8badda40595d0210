/*
 * Sends folder choice and attachment opening to replaceable hooks, falling back on the Qt folder
 * dialog and the desktop service.
 */
#include "forms/crm_files.h"

#include "form_console.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

// A function-local static is built on first use, so a hook can be set from other static
// initialisers.
TCrmFolderHook &FolderHook()
{
    static TCrmFolderHook hook;
    return hook;
}

TCrmOpenFileHook &OpenHook()
{
    static TCrmOpenFileHook hook;
    return hook;
}

} // namespace

void SetCrmFolderHook(TCrmFolderHook hook)
{
    FolderHook() = std::move(hook);
}

void SetCrmOpenFileHook(TCrmOpenFileHook hook)
{
    OpenHook() = std::move(hook);
}

QString PickCrmFolder(const QString &caption, const QString &current)
{
    // An empty std::function tests false, which leads to the dialog below.
    if (FolderHook())
        return FolderHook()(caption, current);
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, current);
}

QString PickCrmFile()
{
    return SelectOpenFileName(QStringLiteral("Все файлы|*.*"));
}

void OpenCrmFile(const QString &path)
{
    if (path.isEmpty())
        return;
    if (OpenHook())
        OpenHook()(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
