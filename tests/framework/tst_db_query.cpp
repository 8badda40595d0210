/*
 * Tests the Firebird access layer with real statements on an embedded database: how named
 * parameters are bound, how columns are read back by type, which codes an engine error carries,
 * how row locks behave, and what survives a commit or a reconnect. The usual path is connection,
 * then transaction, then query. Tables are created and committed first, since Firebird makes a new
 * table usable after the commit; the same transaction object is then used again without an
 * explicit start. Opening a query leaves it on its first row, or at Eof when there is none.
 */
#include "tst_db_fixture.h"

#include "db/db_datetime.h"
#include "db/db_query.h"

TEST_F(DBTest, CreatedDatabaseIsUtf8AndUpperCasesCyrillic)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    // The cast gives the parameter a type and a length of its own. Both system tables hold one
    // row, so the join gives one row and the Next below must return false.
    query.SetSQL(QStringLiteral("select d.rdb$character_set_name as cs, upper(cast(:t as varchar(40))) as up, "
                                "m.mon$page_size as ps from rdb$database d cross join mon$database m"));
    query.SetParam(QStringLiteral("t"), QStringLiteral("абв ёжик іўё"));
    query.Open();
    ASSERT_FALSE(query.Eof());
    // Columns are found in either case: the server names them CS, UP and PS, and the lookup of
    // "up" works as well.
    EXPECT_EQ(query.AsString(QStringLiteral("CS")), QStringLiteral("UTF8"));
    EXPECT_EQ(query.AsString(QStringLiteral("up")), QStringLiteral("АБВ ЁЖИК ІЎЁ"));
    EXPECT_EQ(query.AsInteger(QStringLiteral("PS")), 8192);
    EXPECT_FALSE(query.Next());
    EXPECT_TRUE(query.Eof());
}

TEST_F(DBTest, TypedValuesTravelBothWays)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table t (id numeric(15,0), ref_id numeric(15,4), small_n smallint, "
                                    "n integer, big bigint, amount numeric(15,2), rate double precision, "
                                    "name varchar(5), code char(4), d date, tm time, ts timestamp, "
                                    "memo blob sub_type text, pic blob sub_type binary, flag boolean)"));
    transaction.Commit();

    // Carries more digits than a timestamp column keeps, which is why the value read back is
    // compared with the rounded stamp.
    const TDateTime stamp(45000.123456789012);
    const QByteArray picture("\x00\x01\xff\xfe binary", 13);
    // Fifteen characters repeated 5000 times make 75000 characters, or 135000 bytes in UTF-8. That
    // is more than one 64 KB blob segment holds, so the text has to be put together again from
    // several.
    const QString memo = QStringLiteral("Длинный текст; ").repeated(5000);
    // The raw form of a TObjectID counts ten-thousandths: 125000 stands for 12.5, which the
    // numeric(15,4) column gives back as 12.5000.
    QVariantMap values{
        {QStringLiteral("id"), QVariant::fromValue(TObjectID::fromInt(900000000000123LL))},
        {QStringLiteral("ref"), QVariant::fromValue(TObjectID::fromRaw(125000))},
        {QStringLiteral("small"), -7},
        {QStringLiteral("n"), 2000000000},
        {QStringLiteral("big"), qint64(9000000000000000000LL)},
        {QStringLiteral("amount"), 1234.565},
        {QStringLiteral("rate"), 0.1},
        {QStringLiteral("name"), QStringLiteral("Привет, мир")},
        {QStringLiteral("code"), QStringLiteral("ab")},
        {QStringLiteral("d"), QVariant::fromValue(TDate(TDateTime(45000.75)))},
        {QStringLiteral("tm"), QVariant::fromValue(TTime(TDateTime(0.5)))},
        {QStringLiteral("ts"), QVariant::fromValue(stamp)},
        {QStringLiteral("memo"), memo},
        {QStringLiteral("pic"), picture},
        {QStringLiteral("flag"), true},
    };
    run(transaction, QStringLiteral("insert into t values (:id, :ref, :small, :n, :big, :amount, :rate, :name, "
                                    ":code, :d, :tm, :ts, :memo, :pic, :flag)"),
        values);

    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select * from t"));
    query.Open();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsID(QStringLiteral("ID")), TObjectID::fromInt(900000000000123LL)) << "identifiers keep every digit";
    EXPECT_EQ(query.AsID(QStringLiteral("REF_ID")).raw(), 125000);
    EXPECT_EQ(query.AsString(QStringLiteral("REF_ID")), QStringLiteral("12.5000"));
    EXPECT_EQ(query.AsInteger(QStringLiteral("SMALL_N")), -7);
    EXPECT_EQ(query.AsInteger(QStringLiteral("N")), 2000000000);
    EXPECT_EQ(query.AsInt64(QStringLiteral("BIG")), 9000000000000000000LL);
    EXPECT_EQ(query.AsString(QStringLiteral("AMOUNT")), QStringLiteral("1234.57")) << "rounded to the column's scale";
    EXPECT_DOUBLE_EQ(query.AsFloat(QStringLiteral("AMOUNT")), 1234.57);
    EXPECT_DOUBLE_EQ(query.AsFloat(QStringLiteral("RATE")), 0.1);
    EXPECT_EQ(query.AsString(QStringLiteral("NAME")), QStringLiteral("Приве")) << "cut to the column's size";
    // The char(4) column pads the two letters with blanks, and the text is read back without them.
    EXPECT_EQ(query.AsString(QStringLiteral("CODE")), QStringLiteral("ab"));
    // The date was made from 45000.75. Its time part, three quarters of a day, is gone, and the
    // next check shows that the value keeps the date type.
    EXPECT_EQ(query.AsDateTime(QStringLiteral("D")).value(), 45000.0);
    EXPECT_EQ(query.Value(QStringLiteral("D")).userType(), qMetaTypeId<TDate>());
    EXPECT_EQ(query.AsDateTime(QStringLiteral("TM")).value(), 0.5);
    EXPECT_EQ(query.AsDateTime(QStringLiteral("TS")), RoundToMSecs(stamp));
    EXPECT_EQ(query.AsString(QStringLiteral("MEMO")), memo);
    EXPECT_EQ(query.AsBytes(QStringLiteral("PIC")), picture);
    EXPECT_EQ(query.Value(QStringLiteral("FLAG")), QVariant(true));
    // Reading an unknown column gives an empty text and no exception, whereas SetParam with an
    // unknown name throws.
    EXPECT_TRUE(query.AsString(QStringLiteral("NO_SUCH_COLUMN")).isEmpty());
}

TEST_F(DBTest, DecimalTextsBindRoundedHalfAwayFromZeroAndOthersAreRefused)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table dec_texts (amount numeric(15,2))"));
    transaction.Commit();
    // Blanks around the number, a comma as the decimal sign, a leading plus and a missing digit on
    // one side of the point are all accepted. Halves go away from zero: 12,345 is stored as 12.35
    // and -0.005 as -0.01, while 3.144 drops to 3.14.
    const QList<QPair<QString, QString>> good = {
        {QStringLiteral(" 12,345 "), QStringLiteral("12.35")}, {QStringLiteral("-0.005"), QStringLiteral("-0.01")},
        {QStringLiteral(".5"), QStringLiteral("0.50")},        {QStringLiteral("+7."), QStringLiteral("7.00")},
        {QStringLiteral("3.144"), QStringLiteral("3.14")},     {QStringLiteral("0012"), QStringLiteral("12.00")},
    };
    TDBQuery query(transaction);
    for (const auto &[text, stored] : good) {
        // The table is emptied before each insert, so the select below finds the one row just
        // stored.
        run(transaction, QStringLiteral("delete from dec_texts"));
        run(transaction, QStringLiteral("insert into dec_texts values (:a)"), {{QStringLiteral("a"), text}});
        query.SetSQL(QStringLiteral("select amount from dec_texts"));
        query.Open();
        EXPECT_EQ(query.AsString(0), stored) << text.toStdString();
        query.Close();
    }
    // Refused are texts without a digit, with two points, an exponent or a blank inside, and a
    // number of twenty digits, which does not fit a 64-bit integer. A refusal must be an exception
    // and not a stored zero or a shortened number.
    for (const QString &bad : {QStringLiteral("-"), QStringLiteral("."), QStringLiteral("1.2.3"), QStringLiteral("1e5"),
                               QStringLiteral("12 3"), QStringLiteral("99999999999999999999")})
        EXPECT_ANY_THROW(
            run(transaction, QStringLiteral("insert into dec_texts values (:a)"), {{QStringLiteral("a"), bad}}))
            << bad.toStdString();
    transaction.Rollback();
}

TEST_F(DBTest, WrittenTextsAreCutAtACharacterComparedTextsAreBoundWhole)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    // The columns are shorter than the values used below, so that cutting and comparing give
    // different results.
    run(transaction, QStringLiteral("create table cur (kod varchar(3), name varchar(4))"));
    transaction.Commit();
    // Written into a column: cut to its size, never inside a character
    // (a letter outside the basic plane is one character of four bytes).
    run(transaction, QStringLiteral("insert into cur values (:kod, :name)"),
        {{QStringLiteral("kod"), QStringLiteral("EURO")}, {QStringLiteral("name"), QStringLiteral("ё😀жик")}});
    // One statement holds both kinds of parameter: name is written and may be cut, kod is compared
    // and may not. It finds the row because the insert stored EURO as EUR.
    run(transaction, QStringLiteral("update cur set name = :name where kod = :kod"),
        {{QStringLiteral("kod"), QStringLiteral("EUR")}, {QStringLiteral("name"), QStringLiteral("ёж😀ик")}});

    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select kod, name from cur"));
    query.Open();
    EXPECT_EQ(query.AsString(0), QStringLiteral("EUR"));
    // The result has four characters but five UTF-16 units, since the emoji takes two. Cutting the
    // QString at four units would have lost the last letter.
    EXPECT_EQ(query.AsString(1), QStringLiteral("ёж😀и"));

    // Compared in a condition: a longer text matches nothing, whatever it
    // starts with; the statement keeps serving shorter values afterwards.
    query.SetSQL(QStringLiteral("select count(*) from cur where upper(kod) = :kod"));
    // If a compared value were cut to the column's three characters, EURO would become EUR and
    // match wrongly. The second EUR comes after a text of 12000 characters, to show that a long
    // value does not spoil the statement for the next one.
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("EURO"), 0},      {QStringLiteral("EUR' --"), 0}, {QStringLiteral("eur-fake"), 0},
        {QStringLiteral("EUR"), 1},       {QStringLiteral("ЕВРО-ЗОНА"), 0}, {QStringLiteral("EUR").repeated(4000), 0},
        {QStringLiteral("EUR"), 1},
    };
    for (const auto &[kod, count] : cases) {
        query.SetParam(QStringLiteral("kod"), kod.toUpper());
        query.Open();
        EXPECT_EQ(query.AsInteger(0), count) << kod.left(20).toStdString();
    }
    query.SetSQL(QStringLiteral("select count(*) from cur where kod like :kod"));
    // This pattern has four characters for a column of three, yet it describes EUR and must match.
    query.SetParam(QStringLiteral("kod"), QStringLiteral("EU%%"));
    query.Open();
    EXPECT_EQ(query.AsInteger(0), 1) << "a longer pattern still matches what it describes";
    // Cut to three characters, this pattern would be EUR and match the row; bound whole, it asks
    // for a fourth letter and finds nothing.
    query.SetParam(QStringLiteral("kod"), QStringLiteral("EURO%"));
    query.Open();
    EXPECT_EQ(query.AsInteger(0), 0);
}

TEST_F(DBTest, EmptyIdentifiersDatesAndUnsetParametersBindNull)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table t (ref_id numeric(15,0), d timestamp, s varchar(10))"));
    transaction.Commit();
    // No value is given for :s, so the insert covers an empty identifier, an empty date and a
    // parameter that was not set.
    run(transaction, QStringLiteral("insert into t values (:ref, :d, :s)"),
        {{QStringLiteral("ref"), QVariant::fromValue(TObjectID())},
         {QStringLiteral("d"), QVariant::fromValue(TDateTime())}});

    TDBQuery query(transaction);
    // The server itself tests for null here. The read methods turn null into empty values, so they
    // alone could not tell a stored null from a stored empty text.
    query.SetSQL(QStringLiteral("select ref_id, d, s, (case when ref_id is null and d is null and s is null "
                                "then 1 else 0 end) as all_null from t"));
    query.Open();
    EXPECT_EQ(query.AsInteger(QStringLiteral("ALL_NULL")), 1);
    EXPECT_TRUE(query.IsNull(0));
    EXPECT_EQ(query.AsID(0), TObjectID());
    EXPECT_TRUE(query.AsDateTime(1).isEmpty());
    EXPECT_TRUE(query.AsString(2).isEmpty());
    query.Close();

    // Dates may come as text; text that is no date is refused, not stored as 0.
    run(transaction, QStringLiteral("insert into t (d) values (:d)"), {{QStringLiteral("d"), QStringLiteral("05.03.2024 10:30")}});
    EXPECT_THROW(run(transaction, QStringLiteral("insert into t (d) values (:d)"), {{QStringLiteral("d"), QStringLiteral("завтра")}}),
                 Exception);
    query.SetSQL(QStringLiteral("select d from t where d is not null"));
    query.Open();
    EXPECT_EQ(DateTimeToStr(query.AsDateTime(0)), QStringLiteral("05.03.2024 10:30:00"));
    // One row with a date is the right number: the first insert stored null, and the refused text
    // left no row behind.
    EXPECT_FALSE(query.Next());
}

TEST_F(DBTest, ProgramTimeStampsSurviveTheTripUnchanged)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table t (n integer, ts timestamp)"));
    transaction.Commit();

    // Stamps made from the clock (milliseconds) and odd fractions alike must
    // compare equal after a round trip once rounded the database's way.
    const QList<TDateTime> stamps{TDateTime::fromQDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))),
                                  TDateTime::fromQDateTime(QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0, 1))),
                                  TDateTime(45000.999999999), TDateTime(12345.678901234567), TDateTime::Now()};
    // The list index is stored with the stamp, so the loop below can find the value that was sent.
    // The stamp 45000.999999999 lies about 0.09 ms before midnight, where rounding can decide the
    // day.
    for (int i = 0; i < stamps.size(); ++i) {
        run(transaction, QStringLiteral("insert into t values (:n, :ts)"),
            {{QStringLiteral("n"), i}, {QStringLiteral("ts"), QVariant::fromValue(stamps[i])}});
    }
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select n, ts from t order by n"));
    for (query.Open(); !query.Eof(); query.Next()) {
        const TDateTime sent = stamps[query.AsInteger(0)];
        // The sent stamp is rounded before the comparison, as the column cannot hold its full
        // fraction. The check after it makes sure that a second rounding changes nothing, so
        // stored values can be compared again later.
        EXPECT_EQ(query.AsDateTime(1), RoundToMSecs(sent)) << sent.value();
        EXPECT_EQ(RoundToMSecs(query.AsDateTime(1)), query.AsDateTime(1)) << "rounding is stable";
    }
    // Guards against a loop that passed because it saw too few rows.
    EXPECT_EQ(query.RowsFetched(), stamps.size());
    EXPECT_EQ(RoundToMSecs(stamps[0]), stamps[0]) << "a clock time is already whole milliseconds";
}

TEST_F(DBTest, NamedParametersRepeatAndSkipLiteralsAndComments)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    // A colon name inside a quoted text, a line comment or a block comment is no parameter. That
    // leaves :a, :A and :b, and the first two are one parameter because case does not count.
    query.SetSQL(QStringLiteral("select cast(:a as integer) + cast(:A as integer) as twice, ':a' as lit, \"X\".b -- :c\n"
                                " /* :d */ from (select cast(:b as varchar(5)) as b from rdb$database) \"X\""));
    EXPECT_EQ(query.ParamNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Set once, the value serves both places, which gives 21 + 21 = 42.
    query.SetParam(QStringLiteral("a"), 21);
    query.SetParam(QStringLiteral("B"), QStringLiteral("b;"));
    query.Open();
    EXPECT_EQ(query.AsInteger(QStringLiteral("TWICE")), 42);
    EXPECT_EQ(query.AsString(QStringLiteral("LIT")), QStringLiteral(":a"));
    EXPECT_EQ(query.AsString(QStringLiteral("B")), QStringLiteral("b;"));
    // The name c occurs in the comment alone, so it is unknown and setting it throws.
    EXPECT_THROW(query.SetParam(QStringLiteral("c"), 1), Exception);
}

TEST_F(DBTest, ExecuteBlockKeepsItsVariablesAndReturnsItsRow)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table t (n integer)"));
    transaction.Commit();
    TDBQuery query(transaction);
    // In the block's header :cnt is a parameter of the query; in the body :cnt, :i and :total
    // forms belong to the engine and must reach it untouched. With 4 the loop inserts 1 to 4 and
    // sums them to 10.
    query.SetSQL(QStringLiteral("execute block (cnt integer = :cnt) returns (total integer) as\n"
                                "declare i integer = 0;\n"
                                "begin\n"
                                "  total = 0;\n"
                                "  while (i < :cnt) do begin i = i + 1; insert into t values (:i); total = total + :i; end\n"
                                "  suspend;\n"
                                "end"));
    EXPECT_EQ(query.ParamNames(), QStringList{QStringLiteral("CNT")});
    query.SetParam(QStringLiteral("cnt"), 4);
    // Execute also makes the returned row readable, without a call to Open.
    query.Execute();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.AsInteger(QStringLiteral("TOTAL")), 10);

    // Of the rows 1 to 4 left by the block, just 4 is greater than 3. One row is affected and its
    // new value, 40, comes back through the returning clause.
    query.SetSQL(QStringLiteral("update t set n = n * 10 where n > :m returning n"));
    query.SetParam(QStringLiteral("m"), 3);
    query.Execute();
    EXPECT_EQ(query.RowsAffected(), 1);
    EXPECT_EQ(query.AsInteger(0), 40);
}

TEST_F(DBTest, EngineErrorsCarryTheServerCodes)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    run(transaction, QStringLiteral("create table head (id integer primary key)"));
    run(transaction, QStringLiteral("create table line (id integer primary key, head_id integer references head(id))"));
    transaction.Commit();
    // These two rows set up the failures below: head 1 cannot be deleted while a line refers to
    // it, and a second head 1 breaks the primary key.
    run(transaction, QStringLiteral("insert into head values (1)"));
    run(transaction, QStringLiteral("insert into line values (1, 1)"));

    struct Case
    {
        // Each case pairs a statement with the SQL code and the engine code it must raise. The
        // first two share the engine code, so the SQL code is what tells a syntax error from an
        // unknown table.
        const char *sql;
        int sqlCode;
        qint64 gds;
    } cases[] = {
        {"selec 1 from rdb$database", -104, DBErrorCode::DSQLError},
        {"select * from no_such_table", -204, DBErrorCode::DSQLError},
        {"delete from head", -530, DBErrorCode::ForeignKey},
        {"insert into head values (1)", -803, DBErrorCode::UniqueKey},
    };
    for (const Case &c : cases) {
        try {
            run(transaction, QString::fromLatin1(c.sql));
            // Records the failure and goes on, so the remaining statements are still tried.
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const EDBError &e) {
            EXPECT_EQ(e.SQLCode(), c.sqlCode) << c.sql << ": " << e.what();
            EXPECT_TRUE(e.HasGDSCode(c.gds)) << c.sql << ": " << e.what();
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
    // A failed statement leaves the transaction usable.
    TDBQuery query(transaction);
    // The line row was not committed yet, so finding it shows that the four errors did not undo
    // the transaction's earlier work.
    query.SetSQL(QStringLiteral("select count(*) from line"));
    query.Open();
    EXPECT_EQ(query.AsInteger(0), 1);
}

TEST(DBConnectParams, TakenFromTheSessionsParameterLines)
{
    // Names are matched in either case, and a line is split at its first equals sign, so the
    // password keeps its own sign and its trailing blank. The charset line does not take effect:
    // the result stays UTF8. A line without a value does no harm.
    const TDBConnectParams p = TDBConnectParams::FromList(
        {QStringLiteral("USER NAME=ivanov"), QStringLiteral("password=p=ss "), QStringLiteral("REMOTE DATABASE=srv:/db/k.fdb"),
         QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251"), QStringLiteral("Role=CLERK"),
         QStringLiteral("no value")});
    EXPECT_EQ(p.userName, QStringLiteral("ivanov"));
    EXPECT_EQ(p.password, QStringLiteral("p=ss ")) << "a password is taken as written";
    EXPECT_EQ(p.database, QStringLiteral("srv:/db/k.fdb"));
    EXPECT_EQ(p.role, QStringLiteral("CLERK"));
    EXPECT_EQ(p.charset, QStringLiteral("UTF8"));
}

TEST_F(DBTest, AServerIsReachedByHostAndPath)
{
    // No server listens in the test machine: the remote provider must be the
    // one that answers, with a network error rather than the embedded engine
    // opening a file named "127.0.0.1:...".
    TDBConnectParams remote = params;
    // The form is host/port:path. The path is that of the existing test database, so the embedded
    // engine taking over would not go unnoticed.
    remote.database = QStringLiteral("127.0.0.1/1:") + params.database;
    TDBConnection connection;
    try {
        connection.Open(remote);
        FAIL() << "no server should answer on port 1";
    } catch (const EDBError &e) {
        EXPECT_TRUE(e.HasGDSCode(DBErrorCode::NetworkError)) << e.what();
        EXPECT_EQ(e.SQLCode(), -902);
    }
    // A failed Open must leave the connection closed.
    EXPECT_FALSE(connection.IsOpen());
}

namespace {

// Opens a query that asks for a row locked elsewhere and expects a lock conflict. A success or
// another engine error is recorded as a failure, but the calling test goes on.
void expectLockConflict(TDBQuery &query)
{
    try {
        query.Open();
        ADD_FAILURE() << "the row is locked by the other connection";
    } catch (const EDBError &e) {
        EXPECT_TRUE(e.IsLockConflict()) << e.what();
    }
}

} // namespace

TEST_F(DBTest, ALockedRowAnswersAtOnceAndFreesOnCommit)
{
    TDBConnection setup;
    setup.Open(params);
    {
        TDBTransaction transaction(setup);
        run(transaction, QStringLiteral("create table doc (id integer primary key, name varchar(20))"));
        // The first commit makes the table usable, the second makes the row visible to the other
        // connections.
        transaction.Commit();
        run(transaction, QStringLiteral("insert into doc values (1, 'a')"));
        transaction.Commit();
    }
    TDBConnection first;
    TDBConnection second;
    first.Open(params);
    second.Open(params);
    TDBTransaction firstWork(first);
    TDBTransaction secondWork(second);
    TDBTransactionOptions waitASecond;
    waitASecond.lockTimeout = 1;
    // This transaction shares the connection with secondWork but has its own options, so the two
    // ways of waiting are compared side by side.
    TDBTransaction secondPatient(second, waitASecond);

    const QString lock = QStringLiteral("select * from doc where id=1 for update with lock");
    TDBQuery firstLock(firstWork);
    firstLock.SetSQL(lock);
    // The row is locked when it is fetched, which Open does for the first row. The lock then lasts
    // until firstWork ends.
    firstLock.Open();
    ASSERT_FALSE(firstLock.Eof());

    // The work transaction does not wait for the lock.
    TDBQuery secondLock(secondWork);
    secondLock.SetSQL(lock);
    expectLockConflict(secondLock);

    // Reading without a lock sees the committed version and does not wait.
    TDBQuery reader(secondWork);
    reader.SetSQL(QStringLiteral("select name from doc where id=1"));
    reader.Open();
    EXPECT_EQ(reader.AsString(0), QStringLiteral("a"));

    // A transaction with a lock time-out ends its wait with the conflict.
    TDBQuery patient(secondPatient);
    patient.SetSQL(lock);
    expectLockConflict(patient);

    firstWork.Commit();
    // Ends the transaction that met the conflict, so the same query object tries again in a new
    // one.
    secondWork.Rollback();
    secondLock.Open();
    EXPECT_FALSE(secondLock.Eof()) << "the lock is free once the holder commits";
}

TEST_F(DBTest, CommitClosesCursorsAndReconnectReusesObjects)
{
    TDBConnection work;
    work.Open(params);
    TDBTransaction transaction(work);
    run(transaction, QStringLiteral("create table t (n integer)"));
    transaction.Commit();
    for (int i = 0; i < 3; ++i) {
        run(transaction, QStringLiteral("insert into t values (:n)"), {{QStringLiteral("n"), i}});
    }
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("select n from t order by n"));
    query.Open();
    // Commits while the query is still on its first row. The cursor ends with the transaction, so
    // the query must report itself closed and at its end.
    transaction.Commit();
    EXPECT_FALSE(query.IsOpen());
    EXPECT_TRUE(query.Eof());

    // A reconnect drops the open transaction; the same objects work afterwards.
    run(transaction, QStringLiteral("insert into t values (99)"));
    // Closing with 99 still uncommitted ends the transaction and loses that row.
    work.Close();
    EXPECT_FALSE(transaction.IsActive());
    work.Open(params);
    // The query keeps its SQL across the reconnect and is opened without setting it again. It
    // finds 0, 1 and 2, the rows committed earlier.
    query.Open();
    int count = 0;
    for (; !query.Eof(); query.Next()) {
        ++count;
    }
    EXPECT_EQ(count, 3) << "the uncommitted row is gone";
}
