#pragma once

// The main window's remaining commands: the debug menu, the password change,
// the shortcuts to fixed task-tree nodes, the own organisation's card, the
// documents menu of the settings list and the tray's menu and notices.

#include "db/db_monitor.h"

#include <QString>
#include <QUrl>

#include <functional>

class TFWObject;
class TMainForm;
class TShellStartup;
class TpdReportInfoConstList;

// One line of the debug monitor: the statement, the session's class and
// position, the details (one a line; an empty date parameter as "name = 0")
// and the extra text, separated by tabs. Secrets arrive masked.
QString MonitorDebugLine(TFWObject *sender, const QString &text, const QString &caption,
                         const TSQLMonitorParams *params, TFWObject *object);

// "Изменить пароль" for the logged-in user: refused without the right, the
// current password asked first (refused when wrong), then the new one,
// stored and committed. askCurrent and askNew return mrOk with the text.
using TPasswordPrompt = std::function<int(QString &password)>;
void ChangeOwnPassword(const TPasswordPrompt &askCurrent, const TPasswordPrompt &askNew);

// "Для документов" built anew from the constants list: its items marked for
// the main window, grouped in sub-menus by their task ("Прочие" for none).
void BuildDocumentsMenu(TMainForm *window, TpdReportInfoConstList *list);
// The file a constant names (the user's own value first), opened as a
// document by the desktop; nothing when it does not exist.
void OpenConstantFile(const QString &constantName);
// What opens a local file as a document (tests replace it).
using TDocumentOpener = std::function<bool(const QUrl &file)>;
void SetDocumentOpener(TDocumentOpener opener);

// Opens the task-tree node of a number ("Необходимой формы нет в дереве."
// when the tree lacks it).
void OpenTreeNodeByNumber(TMainForm *window, int number);

// Adds the commands to the window's menus and sets the start-up's hooks.
void InstallMainCommands(TShellStartup *startup);
