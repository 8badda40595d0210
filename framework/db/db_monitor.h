#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

class TFWObject;

// The SQL monitor hook: one process-wide slot, empty at start, set by the
// query-monitor window while it is shown. Every statement, record lock,
// identifier request, commit and rollback is reported to it; with no monitor
// a report costs one test.
using TSQLMonitorParams = QList<QPair<QString, QVariant>>;
using TSQLMonitorRoutine = std::function<void(TFWObject *sender, const QString &text, const QString &caption,
                                              const TSQLMonitorParams *params, TFWObject *object)>;

extern TSQLMonitorRoutine SQLMonitorProc;

inline bool SQLMonitorAssigned()
{
    return bool(SQLMonitorProc);
}

// Reports one line to the monitor when one is installed, with the values of
// password parameters and password texts in the statement shown as "*".
void SQLMonitorReport(TFWObject *sender, const QString &text, const QString &caption = QString(),
                      const TSQLMonitorParams *params = nullptr, TFWObject *object = nullptr);

// The monitor's fixed lines.
inline QString MonitorCommitLine()
{
    return QStringLiteral("COMMIT");
}
inline QString MonitorRollbackLine()
{
    return QStringLiteral("ROLLBACK");
}
// "Lock " + table.
QString MonitorLockLine(const QString &table);
// "GetNextID " + the identifier sequence of the mode (see IDSequenceName).
QString MonitorNextIDLine(int idMode, const QString &table);
