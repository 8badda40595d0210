#pragma once

#include <QString>

// Schema scripts of the record states, icons and exchange registers, and of
// the task tree with its rights (tables, then the initial rows).
void RegisterShellStatesSchema();
void RegisterShellTreeSchema();

// The INSERT of one task-tree node row for a module's initial configuration:
// the node opens form class `form` of package `dll`; num 0 leaves the node
// unnumbered; parentId -1 puts it under the root. Texts are written as SQL
// literals. Other modules call it from their own schema scripts (orders above
// the shell's), e.g.
//   TreeNodeInsertSQL(6040, -6999, QStringLiteral("Нумераторы"), "sprstd_.bpl", "TFormSequences", 6040, 40)
QString TreeNodeInsertSQL(qint64 id, qint64 parentId, const QString &name, const QString &dll, const QString &form,
                          int num, double order = 0, const QString &description = QString(), qint64 iconId = 0,
                          qint64 conditionId = 0, const QString &filterName = QString());

// The INSERT of one record state row (flags 1 forbid: blocked, delete, edit).
QString ConditionInsertSQL(qint64 id, int treeNum, const QString &name, const QString &code, int typeCondition,
                           int typeObject, int isAuto = 0, int isBlocked = 0, int isCanDel = 0, int isCanOpen = 0);
