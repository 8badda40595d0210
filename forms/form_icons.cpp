/*
 * Finds pictures for the program's commands in the icon theme in force and puts them on actions
 * and toolbars. ThemeIcon is the one lookup behind SetActionIcon and ThemeIconPng; it runs
 * InitIconTheme first, which does its work once and not before a GUI application exists.
 * ApplyFormIcons turns an action's object name into a picture name through a fixed table, then
 * into an icon. A name that the table or the theme lacks ends as a null icon, which callers treat
 * as "no picture".
 */
#include "form_icons.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPixmap>
#include <QStandardPaths>
#include <QToolBar>
#include <QWidget>

const QString ProgramIconTheme = QStringLiteral("breeze");

namespace {

// Qt's search folders are asked for the theme's index.theme, so the answer depends on the paths
// set at that moment; InitIconTheme completes them before it asks.
bool ThemeInstalled(const QString &theme)
{
    // An empty name would give "/index.theme", which QDir takes as an absolute path, whatever the
    // folder.
    if (theme.isEmpty())
        return false;
    const QStringList paths = QIcon::themeSearchPaths();
    for (const QString &path : paths) {
        if (QFileInfo::exists(QDir(path).filePath(theme + QStringLiteral("/index.theme"))))
            return true;
    }
    return false;
}

bool HasGuiApplication()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace

void InitIconTheme()
{
    static bool done = false;
    // The platform names the desktop's theme only once a GUI application exists.
    if (done || !HasGuiApplication())
        return;
    // Set only past the check above, so a call made too early does not use up the single run.
    done = true;
    // Some platforms (the offscreen one) look in the program's resources
    // only: the system's icon folders join them.
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList system =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                  QStandardPaths::LocateDirectory);
    for (const QString &path : system) {
        // Folders already listed keep their place; the others go behind them and are searched
        // later.
        if (!paths.contains(path))
            paths << path;
    }
    QIcon::setThemeSearchPaths(paths);
    // Read after the paths are set. "hicolor" or a theme without an index.theme is replaced by
    // breeze; another installed theme stays and gets breeze as its fallback; breeze itself needs
    // neither.
    const QString desktop = QIcon::themeName();
    // "hicolor" is the bare fallback every system has: no theme of its own.
    if (desktop.compare(QLatin1String("hicolor"), Qt::CaseInsensitive) == 0 || !ThemeInstalled(desktop))
        QIcon::setThemeName(ProgramIconTheme);
    else if (desktop != ProgramIconTheme)
        QIcon::setFallbackThemeName(ProgramIconTheme);
}

QIcon ThemeIcon(const QString &name)
{
    InitIconTheme();
    if (name.isEmpty() || !QIcon::hasThemeIcon(name))
        return QIcon();
    return QIcon::fromTheme(name);
}

bool SetActionIcon(QAction *action, const QString &iconName)
{
    const QIcon icon = ThemeIcon(iconName);
    // A miss returns before setIcon, so a picture the action already has is not wiped.
    if (icon.isNull())
        return false;
    action->setIcon(icon);
    return true;
}

QString CommandIconName(const QString &commandName)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("aRefresh"), QStringLiteral("view-refresh")},
        {QStringLiteral("aEdit"), QStringLiteral("document-edit")},
        {QStringLiteral("qrbEdit"), QStringLiteral("document-edit")},
        {QStringLiteral("aInsert"), QStringLiteral("list-add")},
        {QStringLiteral("aCopy"), QStringLiteral("edit-copy")},
        {QStringLiteral("aDelete"), QStringLiteral("edit-delete")},
        {QStringLiteral("aForm"), QStringLiteral("document-preview")},
        {QStringLiteral("aSearch"), QStringLiteral("edit-find")},
        {QStringLiteral("aLikeFind"), QStringLiteral("edit-find")},
        {QStringLiteral("Like1"), QStringLiteral("edit-find")},
        {QStringLiteral("aSort"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("aFilter"), QStringLiteral("view-filter")},
        {QStringLiteral("aPrint"), QStringLiteral("document-print")},
        {QStringLiteral("aExport"), QStringLiteral("document-export")},
        {QStringLiteral("aExportPdf"), QStringLiteral("application-pdf")},
        {QStringLiteral("aProperties"), QStringLiteral("configure")},
        {QStringLiteral("aSelectAll"), QStringLiteral("edit-select-all")},
        {QStringLiteral("aListNext"), QStringLiteral("go-next")},
        {QStringLiteral("aListPrev"), QStringLiteral("go-previous")},
        {QStringLiteral("qrbSave"), QStringLiteral("document-save")},
        {QStringLiteral("qrbSearch"), QStringLiteral("configure")},
        {QStringLiteral("qrbCondition"), QStringLiteral("flag")},
        {QStringLiteral("pmShowAllRecords"), QStringLiteral("view-visible")},
        {QStringLiteral("pmProcessExport"), QStringLiteral("document-export")},
        {QStringLiteral("pdProcessImport"), QStringLiteral("document-import")},
        {QStringLiteral("btExportFull"), QStringLiteral("document-export")},
        {QStringLiteral("btChangeOwner"), QStringLiteral("system-users")},
        {QStringLiteral("pmAddLink"), QStringLiteral("list-add")},
        {QStringLiteral("pmDelLink"), QStringLiteral("list-remove")},
    };
    // The match is exact, letter case included; an unknown name gives an empty string, which
    // ThemeIcon answers with a null icon.
    return names.value(commandName);
}

void ApplyFormIcons(QWidget *form)
{
    const QList<QAction *> actions = form->findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->icon().isNull())
            SetActionIcon(action, CommandIconName(action->objectName()));
    }
    const QList<QToolBar *> bars = form->findChildren<QToolBar *>();
    for (QToolBar *bar : bars) {
        // Icon-only is Qt's default style; a bar given another style keeps it.
        if (bar->toolButtonStyle() == Qt::ToolButtonIconOnly)
            bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
}

QByteArray ThemeIconPng(const QString &name, int size)
{
    if (!HasGuiApplication())
        return QByteArray();
    const QIcon icon = ThemeIcon(name);
    if (icon.isNull())
        return QByteArray();
    // The ratio 1.0 keeps the size in real pixels: 16 asks for 16 by 16 on a scaled screen too.
    const QPixmap picture = icon.pixmap(QSize(size, size), 1.0);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written some bytes already, so an empty array is returned instead of
    // data.
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return QByteArray();
    return data;
}
