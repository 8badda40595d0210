#pragma once

#include "public/shell_session.h"

#include <QString>

// Schema scripts of the record states, icons and exchange registers, and of
// the task tree with its rights (tables, then the initial rows).
void RegisterShellStatesSchema();
void RegisterShellTreeSchema();

// The pictures a new database's icon table starts with, in the order of the
// table (by identifier): the task tree's folder and form, then one for each
// kind of record state (1 deleted … 6 exported). Their identifiers are
// negative and ascending, so that the program's own icons follow them.
enum TInitialIcon {
    iiFolder,
    iiForm,
    iiStateDeleted,
    iiStateInserted,
    iiStateCopied,
    iiStateImported,
    iiStatePrinted,
    iiStateExported,
    InitialIconCount
};
qint64 InitialIconID(TInitialIcon icon);
// The position of a kind of record state's picture among the icons (the
// state's IconIndex); -1 for the kind "none".
int StateIconIndex(int typeCondition);

// The INSERT of one record state row (flags 1 forbid: blocked, delete, edit);
// its picture is that of its kind of state.
// Initial rows take the identifier -(tree number * 10 + kind of state), so
// that the modules' rows never meet each other or the program's.
QString ConditionInsertSQL(qint64 id, int treeNum, const QString &name, const QString &code, int typeCondition,
                           int typeObject, int isAuto = 0, int isBlocked = 0, int isCanDel = 0, int isCanOpen = 0);
