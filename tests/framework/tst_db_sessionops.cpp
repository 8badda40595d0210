/*
 * Checks the parts of the database layer that surround ordinary queries: dialect statement texts,
 * sequence counting, record locks, the error log and the SQL monitor. The dialect, log and monitor
 * tests compare strings and files in temporary folders, while the DBTest ones work on real
 * connections opened with the fixture's params. A TSQLDialect is handed to TDBSequences and
 * LockRecordRow, so the texts fixed in the first tests matter to the later ones that run against
 * the engine. The monitor tests share one global hook, which must be cleared before the locals it
 * captures go away.
 */
#include "tst_db_fixture.h"

#include "db/db_dialect.h"
#include "db/db_errorlog.h"
#include "db/db_monitor.h"
#include "db/db_query.h"
#include "db/db_sequences.h"

#include <QMutex>
#include <QSet>
#include <QTextCodec>

#include <atomic>
#include <thread>

TEST(SQLDialect, StatementTextsOfEachKind)
{
    const auto generic = TSQLDialect::Create(TSQLDialect::Generic);
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    const auto ms = TSQLDialect::Create(TSQLDialect::MSSQL);
    const auto ora = TSQLDialect::Create(TSQLDialect::Oracle);
    const TObjectID id = TObjectID::fromInt(42);

    // InterBase and MSSQL share one text for the record lock; Oracle differs in its ending, where
    // nowait makes a held row fail at once instead of waiting.
    EXPECT_EQ(ib->LockRecordSQL(QStringLiteral("doc"), QStringLiteral("ID"), id),
              QStringLiteral("select * from doc where ID=42 for update with lock"));
    EXPECT_EQ(ms->LockRecordSQL(QStringLiteral("doc"), QStringLiteral("ID"), id),
              QStringLiteral("select * from doc where ID=42 for update with lock"));
    EXPECT_EQ(ora->LockRecordSQL(QStringLiteral("doc"), QStringLiteral("ID"), id),
              QStringLiteral("select * from doc where ID=42 for update nowait"));

    const QString seq = QStringLiteral("objectid_doc");
    // The name is upper-cased in the literal for every kind. Generic and Oracle also wrap the
    // column in Upper, so they find rows stored in mixed case; InterBase and MSSQL compare the
    // column as it stands.
    EXPECT_EQ(generic->SequenceReadSQL(seq),
              QStringLiteral("select fvalue from sequences where Upper(name)='OBJECTID_DOC' for update"));
    EXPECT_EQ(ora->SequenceReadSQL(seq), generic->SequenceReadSQL(seq));
    EXPECT_EQ(ib->SequenceReadSQL(seq),
              QStringLiteral("select fvalue from sequences where name='OBJECTID_DOC' for update with lock"));
    EXPECT_EQ(ms->SequenceReadSQL(seq), QStringLiteral("select fvalue from sequences where name='OBJECTID_DOC'"));
    EXPECT_EQ(generic->SequenceUpdateSQL(seq, TObjectID::fromInt(11000)),
              QStringLiteral("update sequences set fvalue=11000 where Upper(name)='OBJECTID_DOC'"));
    EXPECT_EQ(ora->SequenceUpdateSQL(seq, TObjectID::fromInt(5)), generic->SequenceUpdateSQL(seq, TObjectID::fromInt(5)));
    EXPECT_EQ(ib->SequenceUpdateSQL(seq, TObjectID::fromInt(5)),
              QStringLiteral("update sequences set fvalue=5 where name='OBJECTID_DOC'"));
    EXPECT_EQ(ms->SequenceUpdateSQL(seq, TObjectID::fromInt(5)), ib->SequenceUpdateSQL(seq, TObjectID::fromInt(5)));
    // The second argument selects the columns: with 1 the row gets no id, with 0 it also gets id
    // -1. Both start the counter at 1.
    EXPECT_EQ(ib->SequenceInsertSQL(seq, 1), QStringLiteral("insert into sequences (name, fvalue) values('OBJECTID_DOC',1)"));
    EXPECT_EQ(ib->SequenceInsertSQL(seq, 0),
              QStringLiteral("insert into sequences (id, name, fvalue) values(-1, 'OBJECTID_DOC',1)"));
    // The Oracle texts for setting a value compare the plain column, unlike the reading and
    // updating texts above, which go through Upper.
    EXPECT_EQ(ora->SequenceSetReadSQL(seq), QStringLiteral("select fvalue from sequences where name='OBJECTID_DOC' for update"));
    EXPECT_EQ(ora->SequenceSetUpdateSQL(seq, TObjectID::fromInt(7)),
              QStringLiteral("update sequences set fvalue=7 where name='OBJECTID_DOC'"));

    const TDateTime when = TDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // A date comes back bare but a date with time comes back already quoted, or wrapped in to_date
    // for Oracle. A caller that adds quotes to the second kind would break the statement.
    EXPECT_EQ(ib->DateToStrSession(when), QStringLiteral("05.03.2024"));
    EXPECT_EQ(ora->DateToStrSession(when), QStringLiteral("05.03.2024"));
    EXPECT_EQ(ib->DateTimeToStrSession(when), QStringLiteral("'05.03.2024 14:07:09'"));
    EXPECT_EQ(ms->DateTimeToStrSession(when), QStringLiteral("'05.03.2024 14:07:09'"));
    EXPECT_EQ(ora->DateTimeToStrSession(when),
              QStringLiteral("to_date('05.03.2024 14:07:09','DD.MM.YYYY HH24:MI:SS')"));
    // Oracle reads date texts by a session setting, so the format that DateToStrSession writes,
    // DD.MM.YYYY, has to be set right after connecting.
    EXPECT_EQ(ora->AfterConnectStatements(), QStringList{QStringLiteral("alter session set nls_date_format='DD.MM.YYYY'")});
    EXPECT_TRUE(ib->AfterConnectStatements().isEmpty());

    // The shared mode ignores the table, the per-table mode appends its name as given, and 7 gives
    // S_ with the name in upper case. The mixed OBJECTID_doc still meets its row, because the
    // statement texts raise it to OBJECTID_DOC.
    EXPECT_EQ(IDSequenceName(IDModeShared, QStringLiteral("doc")), QStringLiteral("OBJECTID"));
    EXPECT_EQ(IDSequenceName(IDModePerTable, QStringLiteral("doc")), QStringLiteral("OBJECTID_doc"));
    EXPECT_EQ(IDSequenceName(7, QStringLiteral("doc")), QStringLiteral("S_DOC"));
}

TEST(SQLDialect, NamesFromOutsideNeverReachTheStatement)
{
    // Two rules are checked here: a sequence name becomes a literal with its quotes doubled, while
    // table and key names are identifiers that no quoting covers, so a bad one is refused with an
    // exception.
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    const auto generic = TSQLDialect::Create(TSQLDialect::Generic);
    // Sequence names are texts of the sequence book: any text is a literal.
    EXPECT_EQ(ib->SequenceReadSQL(QStringLiteral("X' or 1=1 --")),
              QStringLiteral("select fvalue from sequences where name='X'' OR 1=1 --' for update with lock"));
    EXPECT_EQ(generic->SequenceAddSQL(QStringLiteral("пко")),
              QStringLiteral("update sequences set fvalue=coalesce(fvalue,0)+:increment where Upper(name)='ПКО'"));
    // The quote is doubled after or before the upper-casing with the same result: a'b ends up as
    // 'A''B'.
    EXPECT_EQ(ib->SequenceInsertSQL(QStringLiteral("a'b"), 1),
              QStringLiteral("insert into sequences (name, fvalue) values('A''B',1)"));
    // The table and the key column are checked separately, so each bad name gets a call in which
    // the other one is good.
    EXPECT_THROW(ib->LockRecordSQL(QStringLiteral("doc; drop table doc"), QStringLiteral("ID"), TObjectID()), Exception);
    EXPECT_THROW(ib->LockRecordSQL(QStringLiteral("doc"), QStringLiteral("ID--"), TObjectID()), Exception);
}

TEST(SQLDialect, OnlyFirebirdCanBeReachedFromThisBuild)
{
    // The InterBase kind is the one that passes this check; the other two kinds in the loop have
    // to refuse.
    EXPECT_NO_THROW(TSQLDialect::Create(TSQLDialect::InterBase)->CheckCanConnect());
    for (auto kind : {TSQLDialect::Oracle, TSQLDialect::MSSQL}) {
        const auto dialect = TSQLDialect::Create(kind);
        try {
            dialect->CheckCanConnect();
            // ADD_FAILURE records the failure and goes on, so a wrong result for Oracle does not
            // hide the result for MSSQL.
            ADD_FAILURE() << "no server of this kind can be reached";
        } catch (const Exception &e) {
            // The message has to name the server kind as well as say that it is unavailable, so
            // that the user knows which setting to look at.
            EXPECT_TRUE(e.message().contains(dialect->ServerName())) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("недоступно"))) << e.what();
        }
    }
}

TEST_F(DBTest, SequencesCountOnTheServiceConnection)
{
    TDBConnection service;
    service.Open(params);
    TDBTransaction transaction(service, TDBTransactionOptions::Service());
    // The table is committed before any row goes in, since the engine does not let a transaction
    // fill a table that it has just created.
    run(transaction, QStringLiteral("create table sequences (id numeric(15,0), name varchar(60), fvalue numeric(15,0))"));
    transaction.Commit();

    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    TDBSequences sequences(transaction, *ib);
    // An empty name returns 1, whatever the increment of 1000 says.
    EXPECT_EQ(sequences.GetValue(QString(), 1000, 0), TObjectID::fromInt(1)) << "an empty name touches nothing";
    EXPECT_EQ(sequences.GetValue(QStringLiteral("objectid"), 1000, 0), TObjectID::fromInt(1000))
        << "a missing row is created and the call returns the increment";
    EXPECT_FALSE(transaction.IsActive()) << "the service transaction is committed";
    // The row was created with 1, so this call returns 1 + 10000 = 10001. The name is now in upper
    // case and still finds the row that was asked for as objectid.
    EXPECT_EQ(sequences.GetValue(QStringLiteral("OBJECTID"), 10000, 0), TObjectID::fromInt(10001));

    // The row still stands at the value being returned, so it goes back by the increment: 10001 -
    // 10000 = 1. The next request for one value then gives 2.
    sequences.ReleaseValue(QStringLiteral("OBJECTID"), 10000, TObjectID::fromInt(10001));
    EXPECT_EQ(sequences.GetValue(QStringLiteral("OBJECTID"), 1, 0), TObjectID::fromInt(2)) << "released";
    // The row stands at 2 while the call gives back 1, so the two do not match. The SetValue below
    // overwrites the row, and the outcome of this call is not compared.
    sequences.ReleaseValue(QStringLiteral("OBJECTID"), 1, TObjectID::fromInt(1)) /* someone took a value since */;
    sequences.SetValue(QStringLiteral("OBJECTID"), TObjectID::fromInt(500));
    // SetValue stores the last used number and not the next free one: after 500 comes 501.
    EXPECT_EQ(sequences.GetValue(QStringLiteral("OBJECTID"), 1, 0), TObjectID::fromInt(501));

    TDBQuery check(transaction);
    check.SetSQL(QStringLiteral("select id, name, fvalue from sequences"));
    check.Open();
    // The third argument 0 of GetValue led to the insert that writes id -1.
    EXPECT_EQ(check.AsID(0), TObjectID::fromInt(-1));
    EXPECT_EQ(check.AsString(1), QStringLiteral("OBJECTID"));
    EXPECT_EQ(check.AsID(2), TObjectID::fromInt(501));
    // One row in all: objectid and OBJECTID were counted together.
    EXPECT_FALSE(check.Next());
    // The query ran in the transaction that the sequences use too, so it is ended here before the
    // next request.
    transaction.Commit();

    // A sequence row held by another transaction: the request waits its short
    // time-out, fails, and leaves no transaction open.
    TDBConnection other;
    other.Open(params);
    TDBTransaction holder(other);
    // Setting fvalue to itself changes no number but makes a new row version, which keeps the row
    // locked until holder commits.
    run(holder, QStringLiteral("update sequences set fvalue = fvalue where name = 'OBJECTID'"));
    EXPECT_THROW(sequences.GetValue(QStringLiteral("OBJECTID"), 1, 0), EDBError);
    EXPECT_FALSE(transaction.IsActive());
    holder.Commit();
    // 501 + 1 = 502: the refused request used up no number.
    EXPECT_EQ(sequences.GetValue(QStringLiteral("OBJECTID"), 1, 0), TObjectID::fromInt(502));
}

// Clients on connections of their own reserving at the same moment: every
// block is theirs alone, also for a row that none of them found.
class SimultaneousReservations : public DBTest
{
protected:
    // Each client's values of each round, every client on its own connection
    // and all of a round starting together on a name nobody made yet.
    QList<QList<qint64>> Race(int clients, int rounds, int separateID)
    {
        // The outer list gets its full size before the threads start, so no thread resizes it and
        // each one appends only to its own element. Only the list of errors is shared for writing
        // and needs the mutex.
        QList<QList<qint64>> taken(clients);
        QStringList errors;
        QMutex lock;
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // The client number is captured by value because the loop goes on changing it. The
            // rest is captured by reference, which holds because the threads are joined before
            // this method returns.
            threads.emplace_back([&, c] {
                try {
                    // Connection, transaction and sequences are made inside the thread, so no
                    // client touches another one's connection. They are destroyed in reverse
                    // order, each before the object it was built on.
                    TDBConnection connection;
                    connection.Open(params);
                    TDBTransaction service(connection, TDBTransactionOptions::Service());
                    const auto dialect = TSQLDialect::Create(TSQLDialect::InterBase);
                    TDBSequences sequences(service, *dialect);
                    for (int round = 0; round < rounds; ++round) {
                        // The counter is a barrier that is never reset, so its target grows by the
                        // number of clients each round. With 6 clients round 0 starts when it
                        // reaches 6 and round 1 when it reaches 12.
                        ++ready;
                        while (ready.load() < clients * (round + 1))
                            std::this_thread::yield();
                        // All clients of a round build the same name, which is new to the table,
                        // so they meet at the moment when the row is missing.
                        const QString name = QStringLiteral("NEW_%1").arg(round);
                        // The first block and one more, taken once the
                        // others' rows are there.
                        taken[c] << sequences.GetValue(name, 1000, separateID).raw();
                        taken[c] << sequences.GetValue(name, 1000, separateID).raw();
                    }
                } catch (const Exception &e) {
                    // An exception that left the thread function would end the whole program, so
                    // its text is collected here and compared after the join.
                    QMutexLocker locker(&lock);
                    errors << e.message();
                }
            });
        }
        // Reading taken and errors without the mutex is allowed only after the last join.
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(errors, QStringList());
        return taken;
    }
    // No value of a round went to two clients or twice to one.
    static void ExpectDistinct(const QList<QList<qint64>> &taken, int rounds)
    {
        // Race appends two values per client and round, so round 3 is found at positions 6 and 7
        // of each client's list.
        for (int round = 0; round < rounds; ++round) {
            QSet<qint64> values;
            int count = 0;
            for (const QList<qint64> &client : taken) {
                // The bound on the list's size covers a client that stopped early: the missing
                // values then lower the count and fail the check below, instead of reading past
                // the end.
                for (int i = 2 * round; i < 2 * round + 2 && i < client.size(); ++i, ++count)
                    values.insert(client.at(i));
            }
            // The count is checked first, because an empty round would otherwise pass as distinct.
            // With 6 clients both numbers have to be 12.
            EXPECT_EQ(count, 2 * int(taken.size())) << "round " << round;
            EXPECT_EQ(values.size(), count) << "round " << round;
        }
    }
};

TEST_F(SimultaneousReservations, FirstReservationsNeverShareABlock)
{
    RunCommitted(params,
                 QStringLiteral("create table sequences (id numeric(18,0), name varchar(250), fvalue numeric(18,0))"));
    // The index is on the upper-cased name, so of several clients inserting the same new name only
    // one can succeed; the others have to go on with the row that is now there.
    RunCommitted(params, QStringLiteral("create unique index sequences_name on sequences computed by (upper(name))"));
    constexpr int Rounds = 4;
    // 6 clients, 4 rounds and 2 requests make 48 reservations, compared round by round.
    ExpectDistinct(Race(6, Rounds, 0), Rounds);
    for (int round = 0; round < Rounds; ++round) {
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TDBQuery rows(transaction);
        // Distinct values alone would not show a second row for the same name, so the rows are
        // counted too. NEW_0 and its like are in upper case already, which is why the plain column
        // can be compared.
        rows.SetSQL(QStringLiteral("select count(*) from sequences where name = :name"));
        rows.SetParam(QStringLiteral("name"), QStringLiteral("NEW_%1").arg(round));
        rows.Open();
        EXPECT_EQ(rows.AsInteger(0), 1);
    }
}

// A database the log-in conversion has not reached: the plain index of the
// older schema lets two clients create a row each, and still no block is
// shared, in either identifier mode.
TEST_F(SimultaneousReservations, NoBlockIsSharedOnADatabaseBeforeTheConversion)
{
    RunCommitted(params,
                 QStringLiteral("create table sequences (id numeric(18,0), name varchar(250), fvalue numeric(18,0))"));
    // Without the word unique the engine accepts several rows for one name, so nothing but the
    // reservation itself keeps the values apart.
    RunCommitted(params, QStringLiteral("create index sequences_name on sequences computed by (upper(name))"));
    constexpr int Rounds = 8;
    for (const int separateID : {0, 1}) {
        // The trace adds the mode to each failure message, as the round number alone fits both
        // passes.
        SCOPED_TRACE(separateID);
        // The second pass uses the names NEW_0 to NEW_7 again, and they are new only if the rows
        // of the first pass are gone.
        RunCommitted(params, QStringLiteral("delete from sequences"));
        ExpectDistinct(Race(6, Rounds, separateID), Rounds);
    }
}

// The merge leaves old row versions behind just before the index changes.
// A background collector of the engine working on them at that moment used
// to find the expression index gone and stop the database; run many copies
// in parallel (--gtest_repeat) to see that it holds.
TEST_F(DBTest, OlderDatabasesGetUniqueSequenceNames)
{
    TDBConnection connection;
    connection.Open(params);
    // A database without the sequences table has to be accepted silently.
    EnsureUniqueSequenceNames(connection) /* no table: nothing to do */;
    // The older schema is made through the same attachment: a second one
    // changing metadata under it is not what this test is about.
    const auto runCommitted = [&connection](const QString &sql) {
        // Each statement gets a committed transaction of its own, because the table has to exist
        // for good before the index and the rows can refer to it.
        TDBTransaction setup(connection);
        run(setup, sql);
        setup.Commit();
    };
    runCommitted(QStringLiteral("create table sequences (id numeric(18,0), name varchar(250), fvalue numeric(18,0))"));
    runCommitted(QStringLiteral("create index sequences_name on sequences computed by (upper(name))"));
    // Two clients that both created OBJECTID and handed out values up to 31000.
    for (const char *row : {"-1, 'OBJECTID', 21000", "-1, 'OBJECTID', 31000", "-1, 'objectid', 11000",
                            "null, 'OBJECTID_ORG', 5", "null, 'S_DOC', 7"}) {
        runCommitted(QStringLiteral("insert into sequences (id, name, fvalue) values (%1)").arg(QLatin1String(row)));
    }
    // Three rows are equal once upper-cased: 21000, 31000 and 11000. They become one row with the
    // highest value, 31000, since a lower one would hand out numbers already in use.
    EnsureUniqueSequenceNames(connection);
    EnsureUniqueSequenceNames(connection) /* once is enough */;

    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    // The name is read through upper, so the test does not fix which spelling the merged row
    // keeps.
    query.SetSQL(QStringLiteral("select upper(name), fvalue from sequences order by 1"));
    query.Open();
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << query.AsString(0) + QLatin1Char('=') + query.AsString(1);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("OBJECTID=31000"), QStringLiteral("OBJECTID_ORG=5"),
                                 QStringLiteral("S_DOC=7")}));
    // Objectid is stored in no row with this spelling; it is refused because the unique index
    // compares it as OBJECTID.
    EXPECT_THROW(run(transaction, QStringLiteral("insert into sequences (name, fvalue) values ('Objectid', 1)")),
                 EDBError);
}

TEST_F(DBTest, EmbeddedEngineRunsNoBackgroundCollector)
{
    TDBConnection connection;
    connection.Open(params);
    {
        // Old versions to collect: a background collector would be busy now.
        TDBTransaction transaction(connection);
        run(transaction, QStringLiteral("create table t (id integer)"));
        transaction.Commit();
        // Selecting from a filled system table is a short way to get many rows with one statement.
        run(transaction, QStringLiteral("insert into t select 1 from rdb$types"));
        transaction.Commit();
        // The update and the delete run after the insert was committed, so they leave old versions
        // of committed rows behind.
        run(transaction, QStringLiteral("update t set id = 2"));
        run(transaction, QStringLiteral("delete from t"));
        transaction.Commit();
    }
    // The monitoring tables show a picture taken once per transaction, so a new one is used to see
    // the attachments as they are after the changes.
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    // System flag 1 picks the attachments that the engine itself opened. The name is trimmed
    // because the column is padded with blanks and the list below is searched for an exact match.
    query.SetSQL(QStringLiteral("select trim(mon$user) from mon$attachments where mon$system_flag = 1"));
    query.Open();
    QStringList system;
    for (; !query.Eof(); query.Next())
        system << query.AsString(0);
    EXPECT_FALSE(system.contains(QStringLiteral("Garbage Collector"))) << system.join(QLatin1Char(',')).toStdString();
}

TEST_F(DBTest, RecordLockResultsOnTwoConnections)
{
    TDBConnection setup;
    setup.Open(params);
    // The fraction is about 10666.6665696 seconds of the day, while a Firebird timestamp keeps
    // ten-thousandths of a second. The stored time therefore differs slightly from loaded, and
    // comparing the two exactly would report each row as changed.
    const TDateTime loaded(45000.123456789); // finer than the database keeps
    {
        TDBTransaction transaction(setup);
        run(transaction, QStringLiteral("create table doc (id numeric(15,0), name varchar(20), changetime timestamp)"));
        // The second table has no changetime column, so there is nothing to compare with the
        // loaded time.
        run(transaction, QStringLiteral("create table plain (id numeric(15,0))"));
        transaction.Commit();
        for (int id : {1, 2, 3}) {
            run(transaction, QStringLiteral("insert into doc values (:id, 'x', :ct)"),
                {{QStringLiteral("id"), id}, {QStringLiteral("ct"), QVariant::fromValue(loaded)}});
        }
        run(transaction, QStringLiteral("insert into plain values (1)"));
        transaction.Commit();
    }
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    // Two connections stand for two users. The queries are declared after their transactions and
    // those after the connections, so they are destroyed first.
    TDBConnection first;
    TDBConnection second;
    first.Open(params);
    second.Open(params);
    TDBTransaction firstWork(first);
    TDBTransaction secondWork(second);
    TDBQuery firstLock(firstWork);
    TDBQuery secondLock(secondWork);
    const QString doc = QStringLiteral("doc");
    const QString key = QStringLiteral("ID");

    // This lock on row 1 stays until firstWork commits further down; the refusal for the second
    // user depends on it.
    EXPECT_EQ(LockRecordRow(firstLock, *ib, doc, key, TObjectID::fromInt(1), loaded), DBLockOK)
        << "an unchanged row is not reported as changed";
    EXPECT_TRUE(firstWork.IsActive()) << "the lock lives in the work transaction";

    // A lock held by someone else is an ordinary result and not an exception, so the caller can
    // tell the user and go on.
    EXPECT_EQ(LockRecordRow(secondLock, *ib, doc, key, TObjectID::fromInt(1), loaded), DBLockFailed) << "a held lock";
    // The same query object is used for the next calls, so a refusal must not leave it open.
    EXPECT_FALSE(secondLock.IsOpen()) << "the refused statement is closed";

    // No row with id 99 exists; a missing row is told apart from a locked one.
    EXPECT_EQ(LockRecordRow(secondLock, *ib, doc, key, TObjectID::fromInt(99), loaded), DBLockGone);
    EXPECT_EQ(LockRecordRow(secondLock, *ib, QStringLiteral("plain"), key, TObjectID::fromInt(1), loaded), DBLockOK)
        << "a table without CHANGETIME";

    // Another user saves row 2 later; our copy is older.
    run(firstWork, QStringLiteral("update doc set changetime = :ct where id = 2"),
        {{QStringLiteral("ct"), QVariant::fromValue(TDateTime(loaded.value() + 1.0 / 86400))}});
    // The change of row 2, the deletion of row 3 and the lock on row 1 all belong to firstWork, so
    // the one commit below publishes both changes and frees row 1.
    run(firstWork, QStringLiteral("delete from doc where id = 3"));
    firstWork.Commit();
    // The stored time is now a full second later than loaded, well beyond the rounding that was
    // accepted for row 1. This and the next result need the lock to read what was committed a
    // moment ago.
    EXPECT_EQ(LockRecordRow(secondLock, *ib, doc, key, TObjectID::fromInt(2), loaded), DBLockChanged);
    EXPECT_EQ(LockRecordRow(secondLock, *ib, doc, key, TObjectID::fromInt(3), loaded), DBLockGone);
    EXPECT_EQ(LockRecordRow(secondLock, *ib, doc, key, TObjectID::fromInt(1), loaded), DBLockOK)
        << "free again once the holder committed";
    // A name that is well formed but unknown to the server ends as a failed lock, because the
    // error comes from running the statement.
    EXPECT_EQ(LockRecordRow(secondLock, *ib, QStringLiteral("no_such_table"), key, TObjectID::fromInt(1), loaded),
              DBLockFailed);
    // A malformed table name is different: it throws, as it does in LockRecordSQL, and is not
    // turned into a lock result.
    EXPECT_THROW(LockRecordRow(secondLock, *ib, QStringLiteral("doc where 1=1 --"), key, TObjectID(), loaded), Exception);
}

TEST(ErrorsLog, LaysOutTheReportWithoutThePassword)
{
    QTemporaryDir dir;
    TDBErrorReport report;
    // The time carries its own quotes, in the form that DateTimeToStrSession returns, and goes
    // into the log unchanged.
    report.time = QStringLiteral("'05.03.2024 14:07:09'");
    report.userName = QStringLiteral("Иванов");
    report.connectionParams = {QStringLiteral("USER NAME=IVANOV"), QStringLiteral("PASSWORD=secret"),
                               QStringLiteral("REMOTE DATABASE=/data/korvel.fdb")};
    // The text ends with a line break, yet the expected log has no empty line between the
    // statement and the message heading.
    report.sql = QStringLiteral("update t set a=1\nwhere id=2\n");
    report.message = QStringLiteral("lock conflict");
    AppendErrorReport(dir.path(), report);

    // This report has no PASSWORD line, but the expected text shows PASSWORD=* for it all the
    // same: the line is added when it is missing.
    report.connectionParams = {QStringLiteral("USER NAME=IVANOV")};
    report.sql = QStringLiteral("alter user ivanov password 'Тайна1'");
    // The second report goes after the first in the same file; nothing is overwritten.
    AppendErrorReport(dir.path(), report);

    QFile file(dir.filePath(QStringLiteral("errors.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QTextCodec::codecForName("Windows-1251")->toUnicode(bytes);
    // Each report begins with one empty line and ends with two, which makes three between
    // neighbours. Other programs or people may rely on this layout, so it is compared as a whole.
    const QString expected = QStringLiteral("\n"
                                            "Ошибка произошла: '05.03.2024 14:07:09'\n"
                                            "Пользователь: Иванов\n"
                                            "Параметры сессии:\n"
                                            "USER NAME=IVANOV\n"
                                            "PASSWORD=*\n"
                                            "REMOTE DATABASE=/data/korvel.fdb\n"
                                            "SQL строка:\n"
                                            "update t set a=1\n"
                                            "where id=2\n"
                                            "Сообщение : \n"
                                            "lock conflict\n"
                                            "\n"
                                            "\n"
                                            "\n"
                                            "Ошибка произошла: '05.03.2024 14:07:09'\n"
                                            "Пользователь: Иванов\n"
                                            "Параметры сессии:\n"
                                            "USER NAME=IVANOV\n"
                                            "PASSWORD=*\n"
                                            "SQL строка:\n"
                                            "alter user ivanov password '*'\n"
                                            "Сообщение : \n"
                                            "lock conflict\n"
                                            "\n"
                                            "\n");
    EXPECT_EQ(text, expected);
    // The search runs over the raw bytes of the file, so it does not depend on the decoding above.
    EXPECT_FALSE(bytes.contains("secret"));
    EXPECT_TRUE(bytes.contains("\xcf\xee\xeb\xfc")) << "written in Windows-1251";
}

// Password texts written in a statement and the log's rights: the log holds
// every user's statements, so only the owner reads it.
TEST(ErrorsLog, MasksPasswordLiteralsAndIsOwnerOnly)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("errors.log"));
    {
        // An older log readable by others is tightened at the next report.
        QFile old(logPath);
        // Opening for writing creates the file, so that its rights can be set. It is closed at the
        // end of this block, before the first report is appended.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    // The cases cover a name that only ends in password, a doubled quote inside the literal, a
    // literal that follows the keyword without an equals sign, and the word password as a value,
    // which must stay. In 'p''2' the mask has to run to the real closing quote, or 2 would remain
    // visible.
    const struct
    {
        QString sql;
        QString shown;
    } cases[] = {
        {QStringLiteral("update users set fpassword='p1' where id=1"),
         QStringLiteral("update users set fpassword='*' where id=1")},
        {QStringLiteral("update users set password = 'p''2' where id=1"),
         QStringLiteral("update users set password = '*' where id=1")},
        {QStringLiteral("create user x PASSWORD 'p3'"), QStringLiteral("create user x PASSWORD '*'")},
        {QStringLiteral("select * from users where name='password' and new_password='p4'"),
         QStringLiteral("select * from users where name='password' and new_password='*'")},
    };
    for (const auto &c : cases) {
        // The function is checked directly, and the same statement then goes through the log,
        // which shows that AppendErrorReport applies the masking too.
        EXPECT_EQ(MaskPasswordLiterals(c.sql), c.shown);
        TDBErrorReport report;
        report.sql = c.sql;
        AppendErrorReport(dir.path(), report);
    }
    QFile file(logPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The second text is searched for with its doubled quote, as it stood in the statement.
    for (const char *secret : {"p1", "p''2", "p3", "p4"})
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    // Only the bits for group and others are compared, and none of them may be set; the owner's
    // bits are left out.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                    | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // Here the log does not exist yet, so this checks the rights given at creation, while the part
    // above checks the change of rights on an existing file.
    QTemporaryDir fresh;
    AppendErrorReport(fresh.path(), TDBErrorReport());
    EXPECT_EQ(QFile(fresh.filePath(QStringLiteral("errors.log"))).permissions()
                  & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

// A secret may come under another name than PASSWORD: whatever carries it
// is masked, and only the value; the other parameters stand as they are.
TEST(ErrorsLog, EverySessionParameterThatCarriesASecretIsMasked)
{
    // The name before the first equals sign decides, in any letter case, and all that follows is
    // the value. So Password=x4=x5 becomes Password=*, while USER NAME=PASSKEEPER stays, as only
    // its value contains PASS.
    const struct
    {
        QString line;
        QString shown;
    } cases[] = {
        {QStringLiteral("ISC_PASSWORD=masterkey"), QStringLiteral("ISC_PASSWORD=*")},
        {QStringLiteral("isc_password=masterkey"), QStringLiteral("isc_password=*")},
        {QStringLiteral("isc_dpb_password_enc=x1"), QStringLiteral("isc_dpb_password_enc=*")},
        {QStringLiteral("PWD=x2"), QStringLiteral("PWD=*")},
        {QStringLiteral("USER PASS=x3"), QStringLiteral("USER PASS=*")},
        {QStringLiteral("Password=x4=x5"), QStringLiteral("Password=*")},
        {QStringLiteral("REMOTE DATABASE=server:/data/compass.fdb"),
         QStringLiteral("REMOTE DATABASE=server:/data/compass.fdb")},
        {QStringLiteral("USER NAME=PASSKEEPER"), QStringLiteral("USER NAME=PASSKEEPER")},
        {QStringLiteral("SQLDIALECT=3"), QStringLiteral("SQLDIALECT=3")},
    };
    QTemporaryDir dir;
    TDBErrorReport report;
    // All lines go into one report, so masking one parameter must not disturb its neighbours or
    // their order.
    for (const auto &c : cases)
        report.connectionParams << c.line;
    report.sql = QStringLiteral("select 1 from rdb$database");
    const QStringList lines = ErrorReportLines(report);
    // The parameters begin right after their heading. The index is searched for, so lines added
    // before the section do not matter.
    const qsizetype first = lines.indexOf(QStringLiteral("Параметры сессии:")) + 1;
    // The value method returns an empty string for an index past the end, so a report that is too
    // short fails the comparison instead of stopping the program.
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i)
        EXPECT_EQ(lines.value(first + i), cases[i].shown);
    // "Password" is the PASSWORD line: no other is added.
    EXPECT_EQ(lines.value(first + qsizetype(std::size(cases))), QStringLiteral("SQL строка:"));

    AppendErrorReport(dir.path(), report);
    QFile file(dir.filePath(QStringLiteral("errors.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The equals sign is searched for along with the secret, since a text as short as x1 might
    // turn up elsewhere. It also finds a value masked only up to its second equals sign, which
    // would leave =x5.
    for (const char *secret : {"masterkey", "x1", "x2", "x3", "x4", "x5"})
        EXPECT_FALSE(bytes.contains(QByteArray("=") + secret)) << secret;
}

// A log written before the masking (or by another program) is masked when
// it leaves the office: parameter values in its parameter sections and
// password texts in its statements; the rest stands, line ends included.
TEST(ErrorsLog, AnOlderLogIsMaskedAsAWhole)
{
    const QString older = QStringLiteral("\r\n"
                                         "Ошибка произошла: '05.03.2024 14:07:09'\r\n"
                                         "Пользователь: Иванов\r\n"
                                         "Параметры сессии:\r\n"
                                         "USER NAME=SYSDBA\r\n"
                                         "PASSWORD=masterkey\r\n"
                                         "ISC_PASSWORD=masterkey\r\n"
                                         "SQL строка:\r\n"
                                         "update users set fpassword='Тайна' where a=1\r\n"
                                         "Сообщение : \r\n"
                                         "\r\n");
    // The expected text differs from the older one in three values only: two session parameters
    // and the literal in the statement.
    const QString masked = QStringLiteral("\r\n"
                                          "Ошибка произошла: '05.03.2024 14:07:09'\r\n"
                                          "Пользователь: Иванов\r\n"
                                          "Параметры сессии:\r\n"
                                          "USER NAME=SYSDBA\r\n"
                                          "PASSWORD=*\r\n"
                                          "ISC_PASSWORD=*\r\n"
                                          "SQL строка:\r\n"
                                          "update users set fpassword='*' where a=1\r\n"
                                          "Сообщение : \r\n"
                                          "\r\n");
    EXPECT_EQ(MaskErrorLogText(older), masked);
    // The variant with plain line feeds is derived from the same two texts, so both forms are
    // always tested with equal content.
    QString unix = older;
    unix.remove(QLatin1Char('\r'));
    QString unixMasked = masked;
    unixMasked.remove(QLatin1Char('\r'));
    EXPECT_EQ(MaskErrorLogText(unix), unixMasked);
}

// The monitor window shows and copies what it gets: password values and
// texts are masked before they reach it; other values pass unchanged.
TEST(SQLMonitor, PasswordParametersAndTextsAreMasked)
{
    TSQLMonitorParams seen;
    QString seenText;
    // The hook is a global that takes a callable. This one refers to local variables, so it may
    // stay installed only while they exist.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *params,
                         TFWObject *) {
        seenText = text;
        // The parameters arrive as a pointer that may be null, and they are copied for use after
        // the call has returned.
        seen = params ? *params : TSQLMonitorParams();
    };
    // The names are matched in any letter case, and ID and NAME show that other values keep both
    // their content and their type.
    const TSQLMonitorParams params{{QStringLiteral("ID"), 7},
                                   {QStringLiteral("FPASSWORD"), QStringLiteral("s3cret")},
                                   {QStringLiteral("password"), QStringLiteral("other")},
                                   {QStringLiteral("NAME"), QStringLiteral("x")}};
    // The placeholder :fpassword stays in the text because it holds no value, and the literal 'c'
    // belongs to another column. Only 'old' is replaced.
    SQLMonitorReport(nullptr, QStringLiteral("update users set fpassword=:fpassword, code='c' where password='old'"),
                     QString(), &params);
    // The hook is cleared before the first ASSERT, because a failed ASSERT leaves the test at once
    // and would keep a callable with dangling references.
    SQLMonitorProc = nullptr;
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen.at(0).second, QVariant(7));
    EXPECT_EQ(seen.at(1).second, QVariant(QStringLiteral("*")));
    EXPECT_EQ(seen.at(2).second, QVariant(QStringLiteral("*")));
    EXPECT_EQ(seen.at(3).second, QVariant(QStringLiteral("x")));
    EXPECT_EQ(seenText, QStringLiteral("update users set fpassword=:fpassword, code='c' where password='*'"));
}

TEST(SQLMonitor, ReportsOnlyWhileInstalled)
{
    QStringList seen;
    // Reporting without a hook has to be a harmless call, as the code that reports need not ask
    // first.
    SQLMonitorReport(nullptr, MonitorCommitLine());
    // This also depends on the other monitor test having cleared the hook.
    EXPECT_FALSE(SQLMonitorAssigned());
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *params,
                         TFWObject *) {
        // A report without parameters is written as -1, so it can be told from one with an empty
        // list, which would give 0.
        seen << text + QLatin1Char('|') + caption + QLatin1Char('|') + QString::number(params ? params->size() : -1);
    };
    const TSQLMonitorParams params{{QStringLiteral("ID"), 1}};
    SQLMonitorReport(nullptr, QStringLiteral("select 1"), QStringLiteral("caption"), &params);
    SQLMonitorReport(nullptr, MonitorRollbackLine());
    SQLMonitorReport(nullptr, MonitorLockLine(QStringLiteral("doc")));
    // The line shows the sequence name and not the table: doc becomes OBJECTID_doc in the
    // per-table mode and S_DOC in the sequence book mode, the same names that IDSequenceName
    // builds.
    SQLMonitorReport(nullptr, MonitorNextIDLine(IDModePerTable, QStringLiteral("doc")));
    SQLMonitorReport(nullptr, MonitorNextIDLine(IDModeSequenceBook, QStringLiteral("doc")));
    SQLMonitorProc = nullptr;
    // This report comes after the hook was cleared, so it must not add a sixth entry to the list.
    SQLMonitorReport(nullptr, MonitorCommitLine());
    // An omitted caption arrives as an empty string, which leaves the two bars next to each other.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("select 1|caption|1"), QStringLiteral("ROLLBACK||-1"),
                                 QStringLiteral("Lock doc||-1"), QStringLiteral("GetNextID OBJECTID_doc||-1"),
                                 QStringLiteral("GetNextID S_DOC||-1")}));
}
