#include "db_monitor.h"
#include "db_dialect.h"

TSQLMonitorRoutine SQLMonitorProc;

void SQLMonitorReport(TFWObject *sender, const QString &text, const QString &caption, const TSQLMonitorParams *params,
                      TFWObject *object)
{
    if (SQLMonitorProc) {
        SQLMonitorProc(sender, text, caption, params, object);
    }
}

QString MonitorLockLine(const QString &table)
{
    return QStringLiteral("Lock ") + table;
}

QString MonitorNextIDLine(int idMode, const QString &table)
{
    return QStringLiteral("GetNextID ") + IDSequenceName(idMode, table);
}
