#pragma once

#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>

class QWidget;
class TFormBase;
class TFormTreeNode;
class TMainForm;

// The browser nodes of the task tree the program opens web pages in.
constexpr int PlainBrowserNode = 220012;
constexpr int HelpBrowserNode = 220013;
constexpr int AutoLogBrowserNode = 22006;

// The help page of a child window: the root's help address, the help parts
// of the node's ancestors (below the top level, none holding "http") joined
// from the top, then the node's number (or, for numbers not above 0, its form
// and filter name) and ".html". The auto-log-in browser names its own page;
// a node's own help address wins as it is. title gets "Справка - " and the
// window's caption. Without a window on a node: "default.html", no title.
QString HelpAddress(TFormTreeNode *root, TFormBase *active, QString *title);

// The window the program's web pages hide: the web message window.
void SetWebPageOverlay(QWidget *overlay);

// Opens address in the program's browser windows: the plain browser (node
// 220012) when not inside, the help browser (220013) for help, else the
// auto-log-in browser (22006). The node carries the address in its filter
// name for the opening only. A missing node is told only while the main
// window is visible.
void OpenWebPage(TMainForm *window, const QString &address, bool inside, bool help, const QString &title);

// Help (F1) for the window's active child window.
void OpenHelpPage(TMainForm *window);

// The news panel's rule for a navigation of its browser: it stays when the
// target is one of the news addresses or the active tab logs the user in;
// any other target leaves for the browser window (with no news, all stay).
bool NewsNavigationStays(const QString &target, const QStringList &newsAddresses, bool activeTabLogsIn);
// The form values that log the user in on a marked news tab; they are posted,
// never put into the address.
QList<QPair<QString, QString>> NewsLoginForm(const QString &serverLogin, const QString &serverPass);
