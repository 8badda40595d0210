/*
 * Checks how a grid model arranges and shows dataset rows: sorting, grouping, filtering,
 * summaries, cell formats and column changes. Data flows from a dataset through TDataSetModel into
 * TGridModel, and most expected orders are lists of source row numbers counted from 0. The main
 * fixture attaches Qt's model tester and gathers its warnings in a global list, so its tests also
 * fail in TearDown when a change breaks the item model rules. Text ordering is checked separately
 * against a plain reference sort, for values in memory and for texts kept by an SQL query. The
 * last test arranges a hundred thousand rows.
 */
#include "grid/grid_model.h"
#include "tst_grid_util.h"

#include "dataset/fw_dataset_model.h"
#include "dataset/fw_mem_dataset.h"
#include "sql/sql_query.h"
#include "../framework/tst_db_fixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and can carry no fixture state;
// SetUp clears it for each test.
QStringList g_modelWarnings;
void CollectWarnings(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The category may be null, so it is tested before use. Messages of other categories are
    // dropped while this handler is installed, not passed on to the previous one.
    if (context.category && QByteArray(context.category).startsWith("qt.modeltest"))
        g_modelWarnings << message;
}

// Eight rows of a small journal; the model tester watches every change.
class GridModelTest : public ::testing::Test
{
protected:
    // Grid columns are numbered 0 Name, 1 Cur, 2 Sum, 3 Dat, 4 Flag, and the tests use these
    // numbers. Source row 3 has no name, sum or date and row 2 has no flag, which gives the null
    // cases. Changing or reordering a row changes the expected orders and totals throughout the
    // fixture's tests.
    void SetUp() override
    {
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
        ds.AddFieldDef(QStringLiteral("Cur"), TFieldType::String, 3);
        ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
        ds.AddFieldDef(QStringLiteral("Dat"), TFieldType::Date);
        ds.AddFieldDef(QStringLiteral("Flag"), TFieldType::String, 1);
        ds.SetRows({
            {QStringLiteral("ёлка"), QStringLiteral("USD"), 10.0, QDate(2024, 3, 1), QStringLiteral("1")},
            {QStringLiteral("Арбуз"), QStringLiteral("BYR"), 2.5, QDate(2024, 1, 5), QStringLiteral("0")},
            {QStringLiteral("жук"), QStringLiteral("USD"), 7.0, QDate(2023, 12, 31), QVariant()},
            {QVariant(), QStringLiteral("EUR"), QVariant(), QVariant(), QStringLiteral("1")},
            {QStringLiteral("бочка"), QStringLiteral("BYR"), 1000.25, QDate(2024, 2, 2), QStringLiteral("0")},
            {QStringLiteral("Ель"), QStringLiteral("USD"), 3.0, QDate(2024, 2, 2), QStringLiteral("1")},
            {QStringLiteral("арбуз"), QStringLiteral("EUR"), 5.0, QDate(2024, 4, 4), QStringLiteral("0")},
            {QStringLiteral("Яма"), QStringLiteral("BYR"), 0.5, QDate(2022, 6, 6), QStringLiteral("1")},
        });
        ds.Open();
        g_modelWarnings.clear();
        // Installed before the tester is created, because the tester already checks the model in
        // its constructor.
        previous = qInstallMessageHandler(CollectWarnings);
        grid.setSourceModel(&source);
        TGridColumn flag = GridCol(QStringLiteral("Flag"), TGridColumnKind::Check);
        flag.CheckedValue = QStringLiteral("1");
        flag.UncheckedValue = QStringLiteral("0");
        grid.SetColumns({GridCol(QStringLiteral("Name")), GridCol(QStringLiteral("Cur")),
                         GridCol(QStringLiteral("Sum"), TGridColumnKind::Currency), GridCol(QStringLiteral("Dat"), TGridColumnKind::Date),
                         flag});
        // Warning mode reports a broken rule as a log message, which CollectWarnings catches,
        // instead of aborting the whole run.
        tester = std::make_unique<QAbstractItemModelTester>(&grid, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester goes while the handler is still in place, then the old handler returns, and
        // only then are the gathered warnings judged.
        tester.reset();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_modelWarnings.isEmpty()) << g_modelWarnings.join(QLatin1Char('\n')).toStdString();
    }

    std::vector<int> Order() const { return grid.OrderedSourceRows(); }
    // Takes a grid row, which equals the source row only while nothing is sorted, grouped or
    // filtered.
    QString Cell(int row, int column) const { return grid.index(row, column).data().toString(); }

    // Members are destroyed from the last to the first, so the grid goes before its source model,
    // and that before the dataset it reads.
    TMemDataset ds;
    TDataSetModel source{&ds};
    TGridModel grid;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST_F(GridModelTest, SortsTextByAlphabetWithoutCaseNullsFirstAndTiesInSourceOrder)
{
    grid.SortBy(0, Qt::AscendingOrder);
    // ё sorts as е (ёлка before Ель), before ж; equal names keep their source order.
    EXPECT_EQ(Order(), (std::vector<int>{3, 1, 6, 4, 0, 5, 2, 7}));
    grid.SortBy(0, Qt::DescendingOrder);
    // Descending is not the ascending list reversed: the equal names in rows 1 and 6 still stand
    // as 1, 6, while the null in row 3 moves to the end.
    EXPECT_EQ(Order(), (std::vector<int>{7, 2, 5, 0, 4, 1, 6, 3}));
    EXPECT_EQ(Cell(0, 0), QStringLiteral("Яма"));
    EXPECT_EQ(grid.SortIndex(0), 0);
    grid.ClearSort();
    EXPECT_EQ(Order(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

namespace {

// Texts in many scripts: Latin, Greek and Cyrillic letters and signs,
// foldings into several letters (ß as ss, ΐ), other scripts, wide forms and
// surrogate pairs.
const QStringList &ScriptTexts()
{
    // A text's position here is its row number in the tests below. Several entries fold to the
    // same key, such as Straße and STRASSE, so the list also shows whether ties keep their order.
    static const QStringList texts = {
        QStringLiteral("Straße"), QStringLiteral("STRASSE"), QStringLiteral("Ёж"),     QStringLiteral("еж"),
        QStringLiteral("Éclair"), QStringLiteral("éclair"),  QStringLiteral("eclair"), QStringLiteral("Σοφία"),
        QStringLiteral("σοφία"),  QStringLiteral("№ 5"),     QStringLiteral("漢字"),   QStringLiteral("😀b"),
        QStringLiteral("😀A"),     QStringLiteral("😀a"),      QStringLiteral("Ǆ"),      QStringLiteral("ǆ"),
        QStringLiteral("ﬁle"),    QStringLiteral("FILE"),    QStringLiteral("Ж"),      QStringLiteral("Ѐ"),
        QStringLiteral("ѐ"),      QStringLiteral("İ"),       QStringLiteral("i"),      QStringLiteral("Zebra"),
        QStringLiteral("ΐ"),      QStringLiteral("Ⅻ век"),   QStringLiteral("ⅻ Век"),  QStringLiteral("Ａb"),
        QStringLiteral("ａB"),    QStringLiteral("€ — 5"),   QStringLiteral("Ǉ"),      QStringLiteral("ǈ"),
    };
    return texts;
}

// The order Qt's case folding (ё as е) gives texts, equal keys in source order.
std::vector<int> FoldedOrder(const QStringList &texts)
{
    // Folding comes first and turns Ё into ё, so one replacement covers both cases of the letter.
    const auto key = [](const QString &text) { return text.toCaseFolded().replace(QChar(0x0451), QChar(0x0435)); };
    std::vector<int> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    // The keys compare by UTF-16 code units, not by code points: an emoji starts with the
    // surrogate D83D and so comes before the folded wide letter FF41, although its code point is
    // higher. An order taken from UTF-8 bytes would put them the other way round.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(texts.at(a)) < key(texts.at(b)); });
    return order;
}

// The source rows in the order a grid over the dataset sorts them by a column.
std::vector<int> SortedRows(TDataSet &ds, const QString &field, Qt::SortOrder order = Qt::AscendingOrder)
{
    // A fresh model on every call, so no sort keys from an earlier sort can influence the result.
    TDataSetModel source(&ds);
    TGridModel grid;
    grid.setSourceModel(&source);
    grid.SetColumns({GridCol(field)});
    grid.SortBy(0, order);
    return grid.OrderedSourceRows();
}

} // namespace

// Texts of any script order as Qt folds their case (ё as е): the quick
// folding of Latin, Greek and Cyrillic letters and signs agrees with it,
// longer foldings and other scripts included, and equal keys keep their
// source order.
TEST(GridModelSortText, TextsOfEveryScriptOrderAsTheirFoldedCase)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
    QList<QVariantList> rows;
    for (const QString &text : ScriptTexts())
        rows.append(QVariantList{text});
    ds.SetRows(rows);
    ds.Open();
    EXPECT_EQ(SortedRows(ds, QStringLiteral("Name")), FoldedOrder(ScriptTexts()));
}

// A query's kept texts are folded from their stored UTF-8 bytes: they order
// exactly as the same values read through the dataset's fields do, texts of
// every script, empty texts and NULL, and bytes that are no plain UTF-8 (a
// column of no character set) included.
class GridModelStoredTexts : public DBTest
{
protected:
    // The column's values as the dataset's field gives them, in a dataset of
    // values: the order the grid gives them there is the general one.
    static std::vector<int> OrderOfValues(const TSQLQuery &query, const QString &field, Qt::SortOrder order)
    {
        TMemDataset values;
        values.AddFieldDef(field, TFieldType::String, query.FieldByName(field)->Size());
        QList<QVariantList> rows;
        // Rows are copied in the query's own order, so a row number means the same row in both
        // results.
        for (int row = 0; row < query.RecordCount(); ++row)
            rows.append(QVariantList{query.ValueAt(row, query.FieldByName(field))});
        values.SetRows(rows);
        values.Open();
        return SortedRows(values, field, order);
    }
};

TEST_F(GridModelStoredTexts, KeptTextsOrderAsTheirFieldsValues)
{
    // The table is created in a step of its own, before the connection and transaction that fill
    // it are opened.
    RunCommitted(params,
                 QStringLiteral("create table texts (n integer, t varchar(40), b varchar(8) character set none)"));
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    const QStringList &texts = ScriptTexts();
    // The column n holds the row number, and the query below orders by it, so row i of the result
    // is text i of the list.
    for (int i = 0; i < texts.size(); ++i)
        run(transaction, QStringLiteral("insert into texts (n, t) values (:n, :t)"),
            {{QStringLiteral("n"), i}, {QStringLiteral("t"), texts.at(i)}});
    // Bytes of another code page, a stray continuation byte, an overlong and
    // a cut sequence, an encoded surrogate, a character of four bytes, and
    // plain Cyrillic and Latin.
    const QStringList bytes = {
        QStringLiteral("x'C0E0'"),     QStringLiteral("x'80'"),     QStringLiteral("x'C1BF'"),
        QStringLiteral("x'61D0'"),     QStringLiteral("x'EDA080'"), QStringLiteral("x'F09F9880'"),
        QStringLiteral("x'D0B0D091'"), QStringLiteral("'aB'"),      QStringLiteral("x'D090'")};
    // With 32 texts and 9 byte strings, rows 0 to 31 fill t, rows 32 to 40 fill b, row 41 has both
    // empty and row 42 has both NULL.
    const int first = int(texts.size());
    // The bytes are written as literals in the statement, since a QString parameter could not
    // carry sequences that are not valid text.
    for (int i = 0; i < bytes.size(); ++i)
        run(transaction, QStringLiteral("insert into texts (n, b) values (%1, %2)").arg(first + i).arg(bytes.at(i)));
    run(transaction, QStringLiteral("insert into texts (n, t, b) values (%1, '', '')").arg(first + bytes.size()));
    run(transaction, QStringLiteral("insert into texts (n) values (%1)").arg(first + bytes.size() + 1));

    TSQLQuery query;
    TDBQuery &engine = query.Engine(transaction, QStringLiteral("select t, b from texts order by n"));
    engine.Open();
    query.LoadResult(engine);
    // For the current lists this is 32 + 9 + 2 = 43 rows; the row arithmetic below relies on none
    // being missing.
    ASSERT_EQ(query.RecordCount(), first + bytes.size() + 2);
    QByteArrayView stored;
    ASSERT_TRUE(query.StoredText(first, 1, stored)) << "the bytes of no character set are kept as a text";
    EXPECT_EQ(stored.toByteArray(), QByteArray("\xC0\xE0"));

    // Empty texts and NULL first, then the texts as Qt folds them.
    std::vector<int> expected = {first + int(bytes.size()), first + int(bytes.size()) + 1};
    // The NULL of row 42 does not go ahead of the empty text of row 41: the two stay in source
    // order, and the folded texts follow.
    for (int row : FoldedOrder(texts))
        expected.push_back(row);
    // Rows 32 to 40 are NULL in this column and would mix with the leading rows 41 and 42, so they
    // are taken out before comparing; removal keeps the order of the rest.
    std::vector<int> byText = SortedRows(query, QStringLiteral("T"));
    // The rows of the other column have no text here.
    std::erase_if(byText, [&](int row) { return row >= first && row < first + int(bytes.size()); });
    EXPECT_EQ(byText, expected);
    // Here nothing is taken out: the many NULL rows in either column also show that ties fall the
    // same way on both paths, in both directions.
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const QString &field : {QStringLiteral("T"), QStringLiteral("B")})
            EXPECT_EQ(SortedRows(query, field, order), OrderOfValues(query, field, order)) << field.toStdString();
    }
    transaction.Commit();
}

TEST_F(GridModelTest, SortsBySeveralKeysNumbersAndDates)
{
    grid.SortBy(1, Qt::AscendingOrder);
    // The last argument adds a key instead of replacing the first. BYR comes first with 1000.25,
    // 2.5 and 0.5 (rows 4, 1, 7), then EUR with 5 and its null last (6, 3), then USD with 10, 7
    // and 3 (0, 2, 5).
    grid.SortBy(2, Qt::DescendingOrder, true);
    EXPECT_EQ(Order(), (std::vector<int>{4, 1, 7, 6, 3, 0, 2, 5}));
    // Without that argument both earlier keys are dropped. Rows 4 and 5 share the date 2 February
    // 2024 and stay in source order.
    grid.SortBy(3, Qt::AscendingOrder);
    EXPECT_EQ(Order(), (std::vector<int>{3, 7, 2, 1, 4, 5, 0, 6}));
    // A sort keeps persistent indexes on their rows.
    const QPersistentModelIndex kept = grid.index(0, 0);
    grid.SortBy(3, Qt::DescendingOrder);
    // The index was taken on source row 3, whose null date stood first; after the descending sort
    // it must have moved along with that row.
    EXPECT_EQ(grid.SourceRowOf(kept.row()), 3);
}

// The keys of a sorted column are kept for the next sort: edits, new rows and
// new lookup texts must still reach it.
TEST_F(GridModelTest, SortingAgainFollowsEditsNewRowsAndLookupTexts)
{
    // Sorting by both columns first gives each a chance to keep its keys, so a key left stale by
    // the changes below would show up as a wrong order.
    grid.SortBy(0, Qt::AscendingOrder);
    grid.SortBy(1, Qt::AscendingOrder);
    grid.ClearSort();
    // With the sort cleared, grid row 7 is source row 7, so Яма becomes аист and moves from the
    // end to just before the two арбуз rows.
    ASSERT_TRUE(grid.setData(grid.index(7, 0), QStringLiteral("аист")));
    grid.SortBy(0, Qt::AscendingOrder);
    EXPECT_EQ(Order(), (std::vector<int>{3, 7, 1, 6, 4, 0, 5, 2}));

    // Record numbers count from 1, so this is source row 1, whose Арбуз becomes яблоко and leads
    // the descending order.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("яблоко"));
    ds.Post();
    ds.SetRecNo(8);
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Аа"));
    ds.FieldByName(QStringLiteral("Cur"))->SetAsString(QStringLiteral("EUR"));
    ds.Post();
    grid.SortBy(0, Qt::DescendingOrder);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 5, 0, 4, 6, 7, 8, 3}));

    grid.ClearSort();
    TGridColumn cur = grid.Column(1);
    // The column sorts by the text it shows: BYR now reads Рубль, and a Cyrillic text follows the
    // Latin EUR and USD, so rows 1, 4 and 7 move from the front to the end.
    cur.Items = {{QStringLiteral("BYR"), QStringLiteral("Рубль"), 0}};
    grid.UpdateColumn(1, cur);
    grid.SortBy(1, Qt::AscendingOrder);
    EXPECT_EQ(Order(), (std::vector<int>{3, 6, 8, 0, 2, 5, 1, 4, 7}));
}

TEST_F(GridModelTest, ShowsValuesByColumnKind)
{
    EXPECT_EQ(Cell(4, 2), QStringLiteral("1 000.25")); // currency: ",0.######"
    EXPECT_EQ(Cell(3, 2), QString());
    EXPECT_EQ(Cell(1, 3), QStringLiteral("05.01.2024"));
    EXPECT_EQ(grid.index(0, 4).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid.index(2, 4).data(Qt::CheckStateRole).toInt(), Qt::Unchecked); // null shows unchecked
    EXPECT_EQ(grid.index(0, 2).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);

    TGridColumn cur = grid.Column(1);
    cur.Kind = TGridColumnKind::CurrencyIso;
    cur.Items = {{QStringLiteral("USD"), QStringLiteral("Доллар США"), 60}};
    grid.UpdateColumn(1, cur);
    // The item's text replaces the stored code on screen; the value in the dataset stays USD.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Доллар США"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("BYR")); // no item: the value itself

    TGridColumn sum = grid.Column(2);
    sum.Kind = TGridColumnKind::Number;
    // The quoted part of the format is literal text, so 2.5 gives two decimals followed by the
    // unit.
    sum.Format = QStringLiteral("0.00 'руб.'");
    grid.UpdateColumn(2, sum);
    EXPECT_EQ(Cell(1, 2), QStringLiteral("2.50 руб."));
}

TEST_F(GridModelTest, CheckColumnWritesItsCheckedAndUncheckedValues)
{
    ASSERT_TRUE(grid.flags(grid.index(1, 4)) & Qt::ItemIsUserCheckable);
    // Row 1 starts with 0. The check state is translated into the column's CheckedValue before it
    // is stored, so the dataset receives the text 1, not a Qt check state number.
    EXPECT_TRUE(grid.setData(grid.index(1, 4), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.RowValues(1).at(4).toString(), QStringLiteral("1"));
    EXPECT_TRUE(grid.setData(grid.index(1, 4), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(ds.RowValues(1).at(4).toString(), QStringLiteral("0"));

    TGridColumn flag = grid.Column(4);
    flag.ReadOnly = true;
    grid.UpdateColumn(4, flag);
    // A refused write must return false and also leave the stored value as it was.
    EXPECT_FALSE(grid.setData(grid.index(1, 4), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.RowValues(1).at(4).toString(), QStringLiteral("0"));
}

TEST_F(GridModelTest, GroupsRowsUnderGroupRowsWithSummaries)
{
    // A summary names the field whose groups carry it, then the field it works on. The count needs
    // no second field, and the maximum belongs to groups by Name, so it is absent from the Cur
    // headings below.
    grid.AddGroupSummary({QStringLiteral("Cur"), QStringLiteral("Sum"), TGridSummaryKind::Sum, QStringLiteral("0.00")});
    grid.AddGroupSummary({QStringLiteral("Cur"), QString(), TGridSummaryKind::Count, QStringLiteral("Кол-во: 0")});
    grid.AddGroupSummary({QStringLiteral("Name"), QStringLiteral("Sum"), TGridSummaryKind::Max, QString()});
    grid.GroupBy(1);
    // Collapsed by default: one row per currency, in order.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_TRUE(grid.IsGroupRow(0));
    EXPECT_EQ(grid.GroupText(0), QStringLiteral("Cur: BYR (1003.25, Кол-во: 3)"));
    // The EUR group holds a null sum and 5.00: the null adds nothing to the total but its row is
    // counted.
    EXPECT_EQ(grid.GroupText(1), QStringLiteral("Cur: EUR (5.00, Кол-во: 2)"));
    EXPECT_EQ(grid.GroupDataRowCount(2), 3);
    // A group row stands for no source row, so callers get -1 and an invalid index and must check
    // for them before reading data.
    EXPECT_EQ(grid.SourceRowOf(0), -1);
    EXPECT_FALSE(grid.mapToSource(grid.index(0, 0)).isValid());

    grid.SetExpanded(1, true);
    // Rows are now the BYR heading, the EUR heading, source rows 3 and 6, then the USD heading: 3
    // + 2 = 5.
    ASSERT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.SourceRowOf(2), 3);
    EXPECT_EQ(grid.SourceRowOf(3), 6);
    EXPECT_TRUE(grid.IsGroupRow(4));
    // Sorting inside groups keeps which groups are open.
    grid.SortBy(0, Qt::DescendingOrder);
    ASSERT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(grid.SourceRowOf(2), 6);
    EXPECT_EQ(grid.SourceRowOf(3), 3);
    grid.SetExpanded(1, false);
    EXPECT_EQ(grid.rowCount(), 3);

    // A second level: groups inside groups, opened to reach a row.
    grid.GroupBy(4);
    EXPECT_EQ(grid.rowCount(), 3);
    // Source row 5 lies under USD and then Flag 1, both closed, so both levels have to open before
    // it has a grid row.
    const int row = grid.RevealSourceRow(5);
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid.SourceRowOf(row), 5);
    // The row above is the Flag heading because the descending sort by name is still in force: Ель
    // (row 5) stands before ёлка (row 0) in that group. In source order row 0 would stand between
    // them.
    EXPECT_EQ(grid.GroupLevel(row - 1), 1);
    EXPECT_EQ(grid.GroupText(row - 1), QStringLiteral("Flag: 1"));
    grid.Ungroup(1);
    grid.Ungroup(4);
    EXPECT_EQ(grid.rowCount(), 8);
}

TEST_F(GridModelTest, FooterSummariesOfEveryKind)
{
    struct Case
    {
        TGridSummaryKind kind;
        int column;
        QVariant expected;
    };
    // The null sum in row 3 separates the kinds: Count gives 8 rows, while Average divides 1028.25
    // by the 7 values present. None yields an invalid QVariant.
    const Case cases[] = {
        {TGridSummaryKind::Sum, 2, 1028.25},
        {TGridSummaryKind::Count, 2, 8},
        {TGridSummaryKind::Min, 2, 0.5},
        {TGridSummaryKind::Max, 2, 1000.25},
        {TGridSummaryKind::Average, 2, 1028.25 / 7}, // the null is not averaged
        {TGridSummaryKind::Min, 3, QDate(2022, 6, 6)},
        {TGridSummaryKind::Max, 3, QDate(2024, 4, 4)},
        {TGridSummaryKind::None, 2, QVariant()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(grid.Summary(c.kind, c.column), c.expected) << int(c.kind) << " " << c.column;

    grid.SetFooterSummary(2, TGridSummaryKind::Sum);
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("1 028.25"));
    // The footer follows the filter: the USD rows give 10 + 7 + 3 = 20, and the currency format
    // shows no decimals for a whole number.
    grid.SetColumnFilter(1, QStringLiteral("usd"));
    EXPECT_EQ(grid.FooterText(2), QStringLiteral("20"));

    EXPECT_TRUE(grid.SummaryAllowed(2, TGridSummaryKind::Average));
    EXPECT_TRUE(grid.SummaryAllowed(3, TGridSummaryKind::Max));
    // Dates can be compared but not added, and a text column refuses even Min, while Count works
    // on text.
    EXPECT_FALSE(grid.SummaryAllowed(3, TGridSummaryKind::Sum));
    EXPECT_FALSE(grid.SummaryAllowed(0, TGridSummaryKind::Min));
    EXPECT_TRUE(grid.SummaryAllowed(0, TGridSummaryKind::Count));
}

TEST_F(GridModelTest, FiltersByColumnTextWithoutCase)
{
    grid.SetColumnFilter(1, QStringLiteral("usd"));
    EXPECT_EQ(Order(), (std::vector<int>{0, 2, 5}));
    // The predicate receives a source row number and works together with the column filter: of the
    // USD rows 0, 2 and 5, row 5 has the sum 3 and drops out.
    grid.SetRowFilter([this](int r) { return ds.RowValues(r).at(2).toDouble() > 5; });
    EXPECT_EQ(Order(), (std::vector<int>{0, 2}));
    EXPECT_EQ(grid.RowOfSource(5), -1);
    grid.SetRowFilter(nullptr);
    // An invalid QVariant removes the column's filter; the row filter is cleared separately with
    // nullptr.
    grid.SetColumnFilter(1, QVariant());
    EXPECT_EQ(grid.rowCount(), 8);
}

TEST_F(GridModelTest, FollowsRowsInsertedAndDeletedInTheDataset)
{
    grid.SortBy(2, Qt::AscendingOrder);
    // The two spies tell an incremental insertion from a full reset, which would make attached
    // views lose their selection and position.
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    ds.SetRecNo(8);
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Новый"));
    ds.FieldByName(QStringLiteral("Cur"))->SetAsString(QStringLiteral("BYR"));
    ds.FieldByName(QStringLiteral("Sum"))->SetAsFloat(1.0);
    ds.Post();
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(grid.rowCount(), 9);
    // The new row stands after its source neighbour until the next sort.
    const int row = grid.RowOfSource(8);
    EXPECT_EQ(grid.SourceRowOf(row - 1), 7);
    EXPECT_EQ(Cell(row, 0), QStringLiteral("Новый"));

    ds.SetRecNo(2);
    ds.Delete();
    ASSERT_EQ(grid.rowCount(), 8);
    for (int r = 0; r < grid.rowCount(); ++r)
        EXPECT_NE(Cell(r, 0), QStringLiteral("Арбуз"));
    // The footer value has to reflect both changes: 1028.25 + 1.0 for the new row - 2.5 for the
    // deleted one.
    EXPECT_DOUBLE_EQ(grid.Summary(TGridSummaryKind::Sum, 2).toDouble(), 1026.75);

    // Grouped, the grid arranges itself again.
    grid.GroupBy(1);
    grid.ExpandAll();
    ds.SetRecNo(1);
    ds.Delete();
    EXPECT_EQ(grid.DataRowCount(), 7);
    // Of eight rows one more is gone, and the three currencies still have rows, so the expanded
    // grid shows 7 data rows and 3 headings.
    EXPECT_EQ(grid.rowCount(), 7 + 3);
}

TEST_F(GridModelTest, ColumnsBindByFieldNameAndSurviveAReopen)
{
    TGridColumn missing = GridCol(QStringLiteral("NoSuchField"));
    const int at = grid.AddColumn(missing);
    // A column without a matching field is accepted and stays unbound: its source column is -1 and
    // its cells are empty.
    EXPECT_EQ(grid.SourceColumn(at), -1);
    EXPECT_EQ(Cell(0, at), QString());
    EXPECT_EQ(grid.FindColumn(QStringLiteral("cur")), 1);
    grid.SortBy(1, Qt::AscendingOrder);
    ds.Close();
    ds.Open();
    EXPECT_EQ(grid.rowCount(), 8);
    EXPECT_EQ(grid.SourceColumn(1), source.ColumnOf(QStringLiteral("Cur")));
    // BYR in the top row shows that the sort outlived the reopen, since source row 0 holds USD.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("BYR"));
    grid.RemoveColumn(0);
    EXPECT_EQ(grid.SortKeys().value(0).Column, 0); // the sorted column moved down
}

// Several columns removed at once leave the grid as removing them one by one
// from the last would: sorting, grouping, filters and the preview follow
// their columns or go with them; repeats and numbers out of range are ignored.
TEST_F(GridModelTest, RemovingColumnsAtOnceEqualsRemovingThemOneByOne)
{
    const auto arrange = [](TGridModel &model) {
        // Together with the preview on column 0, every one of the five columns gets a role: 3 and
        // 2 sort, 4 groups and 1 filters. Whichever column a case removes, some setting must go
        // with it or be renumbered.
        model.SetArrangement({{3, Qt::AscendingOrder}, {2, Qt::DescendingOrder}}, {4},
                             {{1, QVariant(QStringLiteral("usd"))}});
        model.SetPreviewColumn(0);
    };
    const auto state = [](const TGridModel &model) {
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.ColumnCount(); ++c)
                cells << model.Column(c).FieldName + QLatin1Char('=') + model.index(r, c).data().toString();
            rows << cells.join(QLatin1Char(';'));
        }
        QStringList keys;
        for (const TGridModel::SortKey &key : model.SortKeys())
            keys << QStringLiteral("%1:%2").arg(key.Column).arg(int(key.Order));
        QStringList filters;
        // The hash is held in a local so that both iterators of the loop belong to the same
        // container.
        const QHash<int, QVariant> all = model.ColumnFilters();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            filters << QStringLiteral("%1:%2").arg(it.key()).arg(it.value().toString());
        // QHash iterates in no fixed order, so equal filter sets could otherwise give different
        // texts.
        filters.sort();
        return QStringList{rows.join(QLatin1Char('|')), keys.join(QLatin1Char(',')),
                           QString::number(model.GroupColumns().value(0, -1)), filters.join(QLatin1Char(',')),
                           QString::number(model.PreviewColumn())};
    };
    // The third case reduces to column 4 alone, since 4 repeats and 9 and -1 are out of range. The
    // last two remove everything and nothing.
    const QList<QList<int>> cases = {{0, 2}, {3, 1}, {4, 4, 9, -1}, {2}, {0, 1, 2, 3, 4}, {}};
    for (const QList<int> &removed : cases) {
        TGridModel atOnce;
        atOnce.setSourceModel(&source);
        atOnce.SetColumns(grid.Columns());
        arrange(atOnce);
        TGridModel oneByOne;
        oneByOne.setSourceModel(&source);
        oneByOne.SetColumns(grid.Columns());
        arrange(oneByOne);
        QList<int> order;
        for (int c : removed) {
            if (c >= 0 && c < oneByOne.ColumnCount() && !order.contains(c))
                order << c;
        }
        // Going from the highest number down keeps the remaining numbers valid: for 0 and 2,
        // removing 0 first would turn the old column 3 into 2, and the wrong one would go.
        std::sort(order.begin(), order.end(), std::greater<int>());
        for (int c : order)
            oneByOne.RemoveColumn(c);
        atOnce.RemoveColumns(removed);
        EXPECT_EQ(atOnce.ColumnCount(), 5 - order.size());
        EXPECT_EQ(state(atOnce), state(oneByOne)) << "removing " << order.size() << " columns";
    }
}

// Columns appended together come in one insertion, each bound to its field.
TEST_F(GridModelTest, ColumnsAddedTogetherComeInOneInsertion)
{
    QSignalSpy inserted(&grid, &QAbstractItemModel::columnsInserted);
    grid.AddColumns(
        {GridCol(QStringLiteral("Sum")), GridCol(QStringLiteral("NoSuchField")), GridCol(QStringLiteral("Cur"))});
    ASSERT_EQ(inserted.count(), 1);
    // The signal carries the parent, the first and the last new column. Five columns existed, so
    // three more take numbers 5 to 7.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 5);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 7);
    EXPECT_EQ(grid.SourceColumn(5), source.ColumnOf(QStringLiteral("Sum")));
    EXPECT_EQ(grid.SourceColumn(6), -1);
    EXPECT_EQ(Cell(1, 7), QStringLiteral("BYR"));
    // An empty list must not announce an insertion, as there would be no valid range of columns to
    // report.
    grid.AddColumns({});
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(grid.ColumnCount(), 8);
}

// 10^5 rows: arranging reads each key once and takes no row-by-row work.
TEST(GridModelSpeed, SortsAndGroupsAHundredThousandRowsQuickly)
{
    TMemDataset ds;
    // 7919 shares no factor with 100000, so the names are all different and come in scattered
    // order. 31 shares none with 1000, so the sums take exactly 1000 values, from 0 to 249.75.
    FillHundredThousand(
        ds, [](int i) { return QStringLiteral("Контрагент %1").arg((i * 7919) % 100000); },
        [](int i) { return double((i * 31) % 1000) / 4; });
    TDataSetModel source(&ds);
    TGridModel grid;
    grid.setSourceModel(&source);
    grid.SetColumns({GridCol(QStringLiteral("ID")), GridCol(QStringLiteral("Name")), GridCol(QStringLiteral("Sum"))});
    EXPECT_EQ(grid.rowCount(), 100000);

    grid.SortBy(1, Qt::AscendingOrder);
    EXPECT_EQ(grid.DisplayText(grid.SourceRowOf(0), 1), QStringLiteral("Контрагент 0"));
    grid.SortBy(2, Qt::DescendingOrder);
    grid.GroupBy(2);
    // Groups start collapsed, so the row count is the number of different sums, one heading for
    // each.
    EXPECT_EQ(grid.rowCount(), 1000);
    grid.SetFooterSummary(2, TGridSummaryKind::Sum);
    EXPECT_GT(grid.FooterValue(2).toDouble(), 0);
}
