/*
 * Passes statements to the installed monitor routine with passwords masked, and builds the fixed
 * lines for locks and new identifiers.
 */
#include "db_monitor.h"
#include "db_dialect.h"
#include "db_errorlog.h"

TSQLMonitorRoutine SQLMonitorProc;

void SQLMonitorReport(TFWObject *sender, const QString &text, const QString &caption, const TSQLMonitorParams *params,
                      TFWObject *object)
{
    if (!SQLMonitorProc) {
        return;
    }
    // The monitor window shows and copies what it is given: passwords never
    // reach it.
    TSQLMonitorParams masked;
    if (params) {
        // Masking works on a copy, so the caller's parameters keep their values; a null password
        // stays null, which tells the monitor that none was given.
        masked = *params;
        for (auto &param : masked) {
            if (IsPasswordName(param.first) && !param.second.isNull()) {
                param.second = QStringLiteral("*");
            }
        }
    }
    SQLMonitorProc(sender, MaskPasswordLiterals(text), caption, params ? &masked : nullptr, object);
}

QString MonitorLockLine(const QString &table)
{
    return QStringLiteral("Lock ") + table;
}

QString MonitorNextIDLine(int idMode, const QString &table)
{
    return QStringLiteral("GetNextID ") + IDSequenceName(idMode, table);
}
