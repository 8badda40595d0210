#pragma once

#include "db_dialect.h"
#include "db_query.h"

#include <map>
#include <memory>

// The sequence operations of a session. Each runs in a short transaction of
// the service connection (opened again when closed), commits before it
// returns and rolls back on any error, which then goes to the caller. Values
// are identifier-scaled (TObjectID); the table holds them unscaled.
//
// A reservation is one UPDATE that adds the increment (the row stays locked
// until the short transaction commits) and a read of the value just written;
// both stay prepared for each sequence name. While another transaction of the
// program stays open the engine keeps every version of the row written since,
// so a reservation must write exactly one new version: a locking read before
// the update would make the update rewrite a version of its own, which walks
// the whole chain of kept versions and grows with every block taken.
class TDBSequences
{
public:
    TDBSequences(TDBTransaction &service, const TSQLDialect &dialect);
    ~TDBSequences();

    // Adds increment to the sequence and returns the new value. An empty name
    // gives 1 without touching the database; a missing row is created with the
    // value 1 and the call returns the increment. When another client created
    // the same row at the same moment (the table's unique name refuses the
    // second row) or changed it while this call waited, the call reads the
    // row again and reserves after that client. A database without the unique
    // name (one the conversion has not reached yet) is held to the same: a
    // row the call created is counted after the commit, and when another
    // client's row of the name is there too, the call reserves again.
    TObjectID GetValue(const QString &name, qint64 increment, int separateID);
    // Takes back the last increment when the sequence still ends at value.
    void ReleaseValue(const QString &name, qint64 increment, TObjectID value);
    // Sets the sequence to value.
    void SetValue(const QString &name, TObjectID value);

private:
    struct Statements;
    template<class F>
    void InTransaction(F &&f);
    Statements &StatementsOf(const QString &name);
    // Whether more than one reserving row of the name is committed.
    bool RowMadeTwice(const QString &name);

    TDBTransaction &m_service;
    const TSQLDialect &m_dialect;
    std::map<QString, std::unique_ptr<Statements>> m_statements;
};

// The unique index of `sequences.name` (without regard to case) over the
// rows the sessions reserve from (id -1 or none); a row of the sequence book
// (a positive id) may carry the name of such a row.
inline constexpr const char *SequenceNameIndexSQL =
    "CREATE UNIQUE INDEX sequences_name ON sequences COMPUTED BY (IIF(id > 0, NULL, UPPER(name)))";

// Gives a database made before it the unique index above: reserving rows
// that repeat a name are merged into one holding the highest value given
// out, and the plain name index is replaced. Does nothing when the table is
// missing or the index is there.
void EnsureUniqueSequenceNames(TDBConnection &connection);
// Whether EnsureUniqueSequenceNames has anything to do: two reads, no change.
bool SequenceNamesNeedUniqueIndex(TDBConnection &connection);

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
