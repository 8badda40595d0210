#pragma once

#include "db_dialect.h"
#include "db_query.h"

// The sequence operations of a session. Each runs in a short transaction of
// the service connection (opened again when closed), commits before it
// returns and rolls back on any error, which then goes to the caller. Values
// are identifier-scaled (TObjectID); the table holds them unscaled.
class TDBSequences
{
public:
    TDBSequences(TDBTransaction &service, const TSQLDialect &dialect);

    // Adds increment to the sequence and returns the new value. An empty name
    // gives 1 without touching the database; a missing row is created with the
    // value 1 and the call returns the increment.
    TObjectID GetValue(const QString &name, qint64 increment, int separateID);
    // Takes back the last increment when the sequence still ends at value.
    void ReleaseValue(const QString &name, qint64 increment, TObjectID value);
    // Sets the sequence to value.
    void SetValue(const QString &name, TObjectID value);

private:
    template<class F>
    void InTransaction(F &&f);

    TDBTransaction &m_service;
    const TSQLDialect &m_dialect;
};

// Record lock results.
enum TDBLockResult : quint8 {
    DBLockOK = 0,      // the row is locked for the work transaction
    DBLockFailed = 1,  // held by another transaction, or the statement failed
    DBLockGone = 2,    // no such row
    DBLockChanged = 3, // the row's CHANGETIME is later than the object's
};

// Locks one row with the dialect's statement on the given query (of the work
// transaction, which is started when idle; the lock lasts until it ends).
// The change times are compared to the millisecond, as the database keeps
// them. Names that are not plain SQL names raise an Exception.
quint8 LockRecordRow(TDBQuery &query, const TSQLDialect &dialect, const QString &table, const QString &keyColumn,
                     TObjectID id, TDateTime changeTime);
