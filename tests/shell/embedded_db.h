#pragma once

#include "db/db_connection.h"
#include "db/db_query.h"

#include <QFile>
#include <QFileInfo>
#include <QVariant>

// A database file of the embedded engine as the program's first start makes it.
inline TDBConnectParams EmbeddedParams(const QString &database)
{
    TDBConnectParams params;
    params.database = database;
    params.userName = QStringLiteral("SYSDBA");
    return params;
}

// The first column of the first row of a SELECT, on a connection of its own.
inline QVariant ScalarIn(const QString &database, const QString &sql)
{
    TDBConnection connection;
    connection.Open(EmbeddedParams(database));
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    query.Open();
    return query.Eof() ? QVariant() : query.Value(0);
}

inline void DropDatabaseFile(const QString &database)
{
    if (!QFileInfo::exists(database))
        return;
    TDBConnection dropper;
    dropper.Open(EmbeddedParams(database));
    dropper.DropDatabase();
}

// A file beside the program as a test writes it; false when it cannot be written.
inline bool WriteTestFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
