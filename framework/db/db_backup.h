#pragma once

#include "db_connection.h"

#include <QString>
#include <QStringList>

// What copying a local database file as a whole needs of the engine: a copy
// is sound only while no engine has the file open, and a file put in place of
// a database must be one the engine can open.

// Whether an engine holds the database file open: the embedded engine of this
// or another process, or a server on this machine. The engines lock the file
// they work on, and the lock is tested without waiting. A missing file is not
// in use.
bool IsDatabaseFileInUse(const QString &fileName);

// Attaches to the file through the embedded engine and reads from it; raises
// EDBError when the engine cannot open it as a database. The file's database
// triggers do not run (the check attaches as SYSDBA, which the embedded
// engine trusts, so the account gives only the connection's other settings),
// and a read that takes longer than timeLimitSeconds is cancelled and raises.
void CheckDatabaseFile(const QString &fileName, const TDBConnectParams &account, int timeLimitSeconds = 30);

// Whether a file name has a database extension (".gdb" or ".fdb", any case).
bool IsDatabaseFileName(const QString &fileName);

// The item of a database archive that holds the database: the only file item,
// or among several the one item with a database extension. Empty when the
// archive holds no such item or more than one.
QString PickDatabaseItem(const QStringList &itemNames);
