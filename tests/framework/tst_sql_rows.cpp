/*
 * Holds the rows a TSQLQuery gives against those the engine gives for the same select, by type as
 * well as by value. The row tests fill a table with Direct, read the expected rows over a
 * connection of their own, then run the select through the session's ExecuteSQL. A kept result is
 * stepped with Next; a streamed one, asked for with SetForwardOnly before the statement runs, is
 * stepped with HasRow and NextRow. One helper checks the current row in both cases, so both ways
 * must meet the same expectation. The last test checks only how columns are found by name.
 */
#include "tst_sql_fixture.h"

#include "db/db_query.h"

namespace {

// Expected and tested rows come from separate runs of this select and are compared by position;
// the order by on k, which differs in every row, makes the two runs agree.
const QString KindsSelect = QStringLiteral("select * from kinds order by k");

// The rows of a select as the engine gives them.
QList<QVariantList> EngineRows(const TDBConnectParams &params, const QString &sql)
{
    // The locals are destroyed in reverse order: the query before its transaction, the transaction
    // before its connection.
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    query.Open();
    QList<QVariantList> rows;
    // The first row is current right after Open, so values are read before Next; a select without
    // rows gives an empty list.
    while (!query.Eof()) {
        QVariantList row;
        for (int i = 0; i < query.FieldCount(); ++i)
            row << query.Value(i);
        rows << row;
        query.Next();
    }
    return rows;
}

// Checks the row the query stands on. The row argument only labels the messages and moves nothing;
// the caller steps the query.
void ExpectRow(const TSQLQuery &query, const QVariantList &expected, int row)
{
    // Keeps RawValue(c) within the result's columns. A fatal assertion leaves only this helper, so
    // the caller's loop still goes on to its next row.
    ASSERT_EQ(query.ColumnCount(), expected.size());
    for (int c = 0; c < expected.size(); ++c) {
        const QVariant value = query.RawValue(c);
        // QVariant compares numbers across types, so an int 1 equals a 64-bit 1; only this check
        // sees a column that came back in another type.
        EXPECT_EQ(value.userType(), expected.at(c).userType()) << "row " << row << " column " << c;
        EXPECT_EQ(value, expected.at(c)) << "row " << row << " column " << c;
    }
}

} // namespace

// Kept rows and rows read from the cursor hold every kind of column as the
// engine gives it: NULL, empty and repeated texts, CHAR padding, octets and
// text blobs included.
TEST_F(SDTest, KeptAndStreamedRowsGiveWhatTheEngineGives)
{
    Direct(QStringLiteral("create table kinds (k integer, i integer, s smallint, b bigint, n numeric(18,4), "
                          "d double precision, f boolean, dt date, tm time, ts timestamp, c char(5), "
                          "v varchar(40), o varchar(8) character set octets, m blob sub_type text)"));
    Direct(QStringLiteral("insert into kinds values (1, -7, 2, 30000000000, 12.3456, 0.5, true, '2024-02-03', "
                          "'10:11:12.345', '2024-02-03 10:11:12.345', 'ab', 'Привет, мир', 'xyz', 'длинный текст')"));
    // Every column but k is NULL here. Rows 3 and 5 repeat the text of row 1, and row 4 holds
    // empty texts. Row indexes below are k - 1, so this row has index 1.
    Direct(QStringLiteral("insert into kinds (k) values (2)"));
    Direct(QStringLiteral("insert into kinds (k, c, v, f) values (3, 'ab', 'Привет, мир', false)"));
    Direct(QStringLiteral("insert into kinds (k, c, v, o) values (4, '', '', 'q')"));
    Direct(QStringLiteral("insert into kinds (k, v) values (5, 'Привет, мир')"));
    const QList<QVariantList> expected = EngineRows(params, KindsSelect);
    ASSERT_EQ(expected.size(), 5);

    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> kept(session->CreateQuery());
    session->ExecuteSQL(kept.get(), KindsSelect, nullptr, nullptr);
    ASSERT_TRUE(kept->Active());
    ASSERT_EQ(kept->RecordCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        ExpectRow(*kept, expected.at(row), row);
        kept->Next();
    }
    // The fields show the same values in their own types.
    const TField *stamp = kept->FieldByName(QStringLiteral("TS"));
    // The loop has stepped past the last row, but ValueAt takes the row as an argument and does
    // not depend on where the query stands.
    EXPECT_EQ(kept->ValueAt(0, stamp).toDateTime(), QDateTime(QDate(2024, 2, 3), QTime(10, 11, 12, 345)));
    EXPECT_EQ(kept->ValueAt(1, stamp), QVariant());
    EXPECT_EQ(kept->ValueAt(4, kept->FieldByName(QStringLiteral("V"))).toString(), QStringLiteral("Привет, мир"));
    // Kept texts read at any row as the bytes they are stored as; NULL,
    // octets, other kinds and rows outside the result give none.
    const int v = kept->ColumnOf(kept->FieldByName(QStringLiteral("V")));
    EXPECT_EQ(v, kept->ColumnIndex(QStringLiteral("V")));
    QByteArrayView bytes;
    ASSERT_TRUE(kept->StoredText(4, v, bytes));
    EXPECT_EQ(QString::fromUtf8(bytes), QStringLiteral("Привет, мир"));
    // An empty text is still a text: the row with k = 4 gives true and no bytes, while the NULL at
    // index 1 gives false.
    ASSERT_TRUE(kept->StoredText(3, v, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_TRUE(kept->StoredText(0, kept->ColumnIndex(QStringLiteral("C")), bytes));
    // The stored bytes must show the same padding of the char(5) column as the field does.
    EXPECT_EQ(QString::fromUtf8(bytes), kept->ValueAt(0, kept->FieldByName(QStringLiteral("C"))).toString());
    EXPECT_FALSE(kept->StoredText(1, v, bytes)) << "NULL";
    EXPECT_FALSE(kept->StoredText(0, kept->ColumnIndex(QStringLiteral("O")), bytes)) << "octets";
    EXPECT_FALSE(kept->StoredText(0, kept->ColumnIndex(QStringLiteral("K")), bytes)) << "a number";
    // The five rows have indexes 0 to 4, so 5 is the first one outside, as ColumnCount() is the
    // first column outside.
    EXPECT_FALSE(kept->StoredText(5, v, bytes));
    EXPECT_FALSE(kept->StoredText(-1, v, bytes));
    EXPECT_FALSE(kept->StoredText(0, kept->ColumnCount(), bytes));

    std::unique_ptr<TSQLQuery> streamed(session->CreateQuery());
    streamed->SetForwardOnly(true);
    session->ExecuteSQL(streamed.get(), KindsSelect, nullptr, nullptr);
    EXPECT_TRUE(streamed->Streaming());
    EXPECT_FALSE(streamed->Active()) << "a cursor read row by row opens no dataset";
    // The number of rows is unknown while the cursor is being read, hence -1; after KeepRows below
    // the same call gives 5.
    EXPECT_EQ(streamed->ResultRowCount(), -1);
    EXPECT_FALSE(streamed->StoredText(0, v, bytes)) << "a cursor read row by row keeps no rows";
    for (int row = 0; row < expected.size(); ++row) {
        ASSERT_TRUE(streamed->HasRow());
        ExpectRow(*streamed, expected.at(row), row);
        streamed->NextRow();
    }
    EXPECT_FALSE(streamed->HasRow());

    // Asked for as a dataset part-way, the cursor keeps the rows not read yet.
    session->ExecuteSQL(streamed.get(), KindsSelect, nullptr, nullptr);
    streamed->NextRow();
    // The third row is now current. KeepRows keeps it and the two after it, so RecordCount is 5 -
    // 2 = 3, while ResultRowCount also counts the two already passed.
    streamed->NextRow();
    streamed->KeepRows();
    EXPECT_FALSE(streamed->Streaming());
    ASSERT_TRUE(streamed->Active());
    EXPECT_EQ(streamed->RecordCount(), 3);
    EXPECT_EQ(streamed->ResultRowCount(), 5);
    ExpectRow(*streamed, expected.at(2), 2);
    session->Commit();
}

// Columns past the texts a column shares: unique texts, a few repeated ones,
// and a column whose texts start repeating only after thousands of unique ones.
TEST_F(SDTest, ManyDistinctTextsReadBackAsTheEngineGivesThem)
{
    Direct(QStringLiteral("create table texts (k integer, u varchar(20), r varchar(20), late varchar(20))"));
    // Column u differs in all 7000 rows and r takes three texts in turn. Column late is unique up
    // to row 5000, then alternates: row 5001 holds 'повтор 1', row 5002 'повтор 0'.
    Direct(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 7000) do begin "
                          "insert into texts values (:i, 'код ' || :i, 'слово ' || mod(:i, 3), "
                          "case when :i <= 5000 then 'имя ' || :i else 'повтор ' || mod(:i, 2) end); "
                          "i = i + 1; end end"));
    const QString sql = QStringLiteral("select * from texts order by k");
    const QList<QVariantList> expected = EngineRows(params, sql);
    ASSERT_EQ(expected.size(), 7000);

    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> kept(session->CreateQuery());
    session->ExecuteSQL(kept.get(), sql, nullptr, nullptr);
    ASSERT_EQ(kept->RecordCount(), expected.size());
    std::unique_ptr<TSQLQuery> streamed(session->CreateQuery());
    streamed->SetForwardOnly(true);
    session->ExecuteSQL(streamed.get(), sql, nullptr, nullptr);
    // Both results are open in one session and stepped by turns, so each must keep its own place
    // and its own texts.
    for (int row = 0; row < expected.size(); ++row) {
        ExpectRow(*kept, expected.at(row), row);
        kept->Next();
        ASSERT_TRUE(streamed->HasRow());
        ExpectRow(*streamed, expected.at(row), row);
        streamed->NextRow();
    }
    EXPECT_FALSE(streamed->HasRow());
    session->Commit();
}

// Texts longer than a result's first block, and enough of them to fill
// several full blocks, come back whole and in their rows.
TEST_F(SDTest, LongTextsAcrossBlocksReadBackWhole)
{
    Direct(QStringLiteral("create table long_texts (k integer, t varchar(8000))"));
    // The padding is 5000 + mod(i, 7) * 300 characters: 5300 of 'x' for row 1, 6800 of 'ж' for row
    // 6, the latter two bytes each in UTF-8. The row number at both ends shows a text that was cut
    // short or landed in another row. The longest has 6806 characters and fits the column.
    Direct(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 400) do begin "
                          "insert into long_texts values (:i, :i || rpad('', 5000 + mod(:i, 7) * 300, "
                          "case when mod(:i, 2) = 0 then 'ж' else 'x' end) || :i); "
                          "i = i + 1; end end"));
    const QString sql = QStringLiteral("select * from long_texts order by k");
    const QList<QVariantList> expected = EngineRows(params, sql);
    ASSERT_EQ(expected.size(), 400);

    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> kept(session->CreateQuery());
    session->ExecuteSQL(kept.get(), sql, nullptr, nullptr);
    ASSERT_EQ(kept->RecordCount(), expected.size());
    for (int row = 0; row < expected.size(); ++row) {
        ExpectRow(*kept, expected.at(row), row);
        kept->Next();
    }
    session->Commit();
}

// A column is found by its name in any case (the first of a repeated name),
// names outside ASCII included; a name the result lacks finds none.
TEST_F(SDTest, ColumnsAreFoundByNameInAnyCase)
{
    Direct(QStringLiteral("create table names (id integer, flow_process_in_id integer)"));
    Direct(QStringLiteral("insert into names values (1, 2)"));
    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    // Quoted aliases keep their case, so the result has both ID and Id. They match the same names,
    // and the first one, column 0, must win over column 2.
    session->ExecuteSQL(query.get(),
                        QStringLiteral("select id, flow_process_in_id, id as \"Id\", id as \"Имя\" from names"),
                        nullptr, nullptr);
    ASSERT_EQ(query->ColumnCount(), 4);
    // A name must match whole: flow_process_in is only the beginning of a column's name and idx
    // goes on past one, so both give -1, as an empty name does.
    const struct
    {
        QString name;
        int column;
    } cases[] = {
        {QStringLiteral("ID"), 0},
        {QStringLiteral("id"), 0},
        {QStringLiteral("iD"), 0},
        {QStringLiteral("flow_process_in_id"), 1},
        {QStringLiteral("FLOW_Process_IN_ID"), 1},
        {QStringLiteral("Имя"), 3},
        {QStringLiteral("имя"), 3},
        {QStringLiteral("ИМЯ"), 3},
        {QStringLiteral("flow_process_in"), -1},
        {QStringLiteral("idx"), -1},
        {QString(), -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(query->ColumnIndex(c.name), c.column) << c.name.toStdString();
    // The two columns hold 1 and 2, so a lookup that hit the wrong column would show in the value.
    EXPECT_EQ(query->RawValue(QStringLiteral("Flow_Process_In_Id")).toInt(), 2);
}
