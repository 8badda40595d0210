// Layout files of the DB grid: fixed-size records read back byte by byte,
// damaged files, the design snapshot and the sheet captions that name no file.
#include "forms_fixture.h"
#include "grid/db_grid.h"
#include "grid/db_grid_layout.h"
#include "list_settings.h"
#include "script/shared_data.h"
#include "tst_grid_util.h"
#include "txt/fw_codepage.h"

#include "dataset/fw_mem_dataset.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

namespace {

// Reads through a bare pointer with no range check, so offset + 4 must not pass the end of the
// array. The conversion fixes the byte order, so the tests expect the same numbers on any host.
qint32 IntAt(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<qint32>(bytes.constData() + offset);
}

// Bytes [from, to) all zero.
bool ZeroBetween(const QByteArray &bytes, int from, int to)
{
    // The end is exclusive, so the gap before an integer at 56 is checked as 54 to 56, and an
    // empty range passes.
    for (int i = from; i < to; ++i) {
        if (bytes.at(i) != 0)
            return false;
    }
    return true;
}

// Gives each test a grid over four rows held in memory, with FormFolder pointed at a test folder
// so that layout files are written there. The tests arrange this grid, save it, and compare either
// the raw bytes or a second grid built the same way.
class DBGridLayoutTest : public FormsTest
{
protected:
    void SetUp() override
    {
        // The base is set up first and torn down last, so the folder swap lies wholly inside its
        // lifetime.
        FormsTest::SetUp();
        // FormFolder lives outside the fixture and would keep its value for later tests, so the
        // old one is kept here and put back in TearDown.
        savedFormFolder = FormFolder;
        FormFolder = dir.path();
        ds.AddFieldDef(QStringLiteral("Num"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
        ds.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
        ds.AddFieldDef(QStringLiteral("Qty"), TFieldType::Integer);
        // "Акт" stands in two of the four rows, and the filter tests count on that: filtering Name
        // by it leaves 2 rows of 4.
        ds.SetRows({{1, QStringLiteral("Счёт"), 10.0, 1},
                    {2, QStringLiteral("Акт"), 20.0, 2},
                    {3, QStringLiteral("Заказ"), 5.5, 2},
                    {4, QStringLiteral("Акт"), 7.0, 3}});
        ds.Open();
        Build(grid);
    }
    void TearDown() override
    {
        FormFolder = savedFormFolder;
        FormsTest::TearDown();
    }

    // Also called for the extra grids inside the tests, so they start from the same design as the
    // fixture's grid and share its dataset. The last argument of GridCol is the band, which gives
    // two columns to each of the two bands.
    void Build(TqrbDBGrid &g)
    {
        g.resize(700, 300);
        g.AddBand({QStringLiteral("Документ"), true, TGridFixedKind::None});
        g.AddBand({QStringLiteral("Суммы"), true, TGridFixedKind::None});
        g.AddColumn(GridCol(QStringLiteral("Num"), TGridColumnKind::Number, 0));
        g.AddColumn(GridCol(QStringLiteral("Name"), TGridColumnKind::Text, 0));
        g.AddColumn(GridCol(QStringLiteral("Sum"), TGridColumnKind::Currency, 1));
        g.AddColumn(GridCol(QStringLiteral("Qty"), TGridColumnKind::Number, 1));
        g.SetDataSet(&ds);
    }

    // Columns of a band as they show, with their row index.
    QList<QPair<QString, int>> BandColumns(const TqrbDBGrid &g, int band)
    {
        QList<QPair<QString, int>> out;
        // The walk order is the order on screen, not the order of column indexes, so a moved
        // column shows up at its new place in the result.
        for (int c : DBGridWalkOrder(&g)) {
            if (g.BandOfColumn(c) == band)
                out << qMakePair(g.Column(c).FieldName, g.Column(c).RowIndex);
        }
        return out;
    }

    // Uses the same form class name as the save and load calls in the tests, so a test can open or
    // damage the very file they work on.
    QString LayoutPath(const QString &sheet) { return GetGridLayoutFileName(QStringLiteral("TFormDBList"), sheet); }

    // Searches the fixture's own grid only. A test with a second grid needs its own lookup, as the
    // arranged layout test does.
    int C(const char *name) const { return grid.FindColumn(QString::fromLatin1(name)); }

    QString savedFormFolder;
    // Declared before the grid, so it is destroyed after it and the grid never outlives its
    // dataset.
    TMemDataset ds;
    TqrbDBGrid grid;
};

} // namespace

// Accounts for all 344 bytes of a column record, both the fields and the zero gaps between them,
// then shows which fields the grid and band records leave out. Any shift in an offset makes
// existing layout files unreadable, so the numbers are written out here instead of taken from the
// encoder.
TEST_F(DBGridLayoutTest, RecordsAreLaidOutByTheOffsetTable)
{
    TLayoutRecord column;
    column.Kind = lrkColumn;
    column.Name = QStringLiteral("Сумма");
    column.Visible = true;
    column.BandIndex = 2;
    column.ColIndex = 3;
    column.GroupIndex = -1;
    column.RowIndex = 1;
    column.Sorted = 2;
    // Four different bytes, so a wrong byte order cannot go unnoticed: the file must hold 04 03 02
    // 01 at offset 84.
    column.Width = 0x01020304;
    column.SummaryFooterType = 5;
    column.HasFilterValue = true;
    column.FilterValue = QStringLiteral("ёж");
    column.ShowBands = true; // a grid field: not written in a column record
    const QByteArray c = EncodeLayoutRecord(column);
    // This has to stop the test on failure, because the reads below go up to byte 343 and IntAt
    // does not check its range.
    ASSERT_EQ(c.size(), 344);
    EXPECT_EQ(c.at(0), 0);
    EXPECT_EQ(c.at(1), 0);
    // A string is stored as a length byte followed by its characters. The name has 5 characters,
    // one byte each in Windows-1251, so they fill bytes 3 to 7, and the field runs on to 52
    // whatever the length.
    EXPECT_EQ(c.at(2), 5);
    EXPECT_EQ(c.mid(3, 5), ToCp1251(QStringLiteral("Сумма")));
    EXPECT_TRUE(ZeroBetween(c, 8, 53)) << "the name's tail";
    EXPECT_EQ(c.at(53), 1);
    // Two filler bytes bring the next integer to offset 56, a multiple of 4. The gaps at 60 and 81
    // also end on such a multiple.
    EXPECT_TRUE(ZeroBetween(c, 54, 56));
    // The kind of the record: 1 for a column here, 0 for the grid and 2 for a band further down.
    EXPECT_EQ(IntAt(c, 56), 1);
    EXPECT_TRUE(ZeroBetween(c, 60, 64));
    EXPECT_EQ(IntAt(c, 64), 2);
    EXPECT_EQ(IntAt(c, 68), 3);
    EXPECT_EQ(IntAt(c, 72), -1);
    EXPECT_EQ(c.mid(72, 4), QByteArray("\xff\xff\xff\xff", 4));
    EXPECT_EQ(IntAt(c, 76), 1);
    EXPECT_EQ(c.at(80), 2);
    EXPECT_TRUE(ZeroBetween(c, 81, 84));
    EXPECT_EQ(c.mid(84, 4), QByteArray("\x04\x03\x02\x01", 4)) << "little-endian";
    EXPECT_EQ(c.at(88), 5);
    // The filter has a flag of its own ahead of its length byte, so an empty filter value can be
    // told from no filter.
    EXPECT_EQ(c.at(89), 1);
    EXPECT_EQ(c.at(90), 2);
    EXPECT_EQ(c.mid(91, 2), QByteArray("\xb8\xe6", 2)) << "Windows-1251";
    EXPECT_TRUE(ZeroBetween(c, 93, 344));

    TLayoutRecord gridRecord;
    gridRecord.Kind = lrkGrid;
    gridRecord.FilterActive = true;
    gridRecord.ShowBands = true;
    gridRecord.ShowGroupPanel = true;
    gridRecord.ShowSummaryFooter = true;
    // The name and the width are set only to prove that they are dropped; the zero ranges below
    // would show them if they were written.
    gridRecord.Name = QStringLiteral("не пишется");
    gridRecord.Width = 50;
    const QByteArray g = EncodeLayoutRecord(gridRecord);
    EXPECT_EQ(g.at(0), 1);
    EXPECT_EQ(g.at(1), 1);
    EXPECT_TRUE(ZeroBetween(g, 2, 56)) << "no name in a grid record";
    EXPECT_EQ(IntAt(g, 56), 0);
    EXPECT_EQ(g.at(60), 1);
    // The range covers offset 72, where a column without a group holds -1, and offset 84, where
    // the width of 50 would appear.
    EXPECT_TRUE(ZeroBetween(g, 61, 341)) << "GroupIndex, width and the rest carry nothing";
    EXPECT_EQ(g.at(341), 1);
    EXPECT_TRUE(ZeroBetween(g, 342, 344));

    TLayoutRecord band;
    band.Kind = lrkBand;
    band.BandIndex = 1;
    band.Name = QString(60, QLatin1Char('x'));
    band.Visible = false;
    const QByteArray b = EncodeLayoutRecord(band);
    EXPECT_EQ(quint8(b.at(2)), 50) << "cut to its maximum";
    EXPECT_EQ(b.mid(3, 50), QByteArray(50, 'x'));
    // The byte right after the 50 characters is the visible flag, false here, so a 51st "x"
    // spilling over would be caught.
    EXPECT_EQ(b.at(53), 0);
    EXPECT_EQ(IntAt(b, 56), 2);
    EXPECT_EQ(IntAt(b, 64), 1);
    EXPECT_TRUE(ZeroBetween(b, 68, 344));

    // Back from bytes; a cleared record groups nothing.
    TLayoutRecord back = DecodeLayoutRecord(c.constData());
    // The encoder left this field out, so decoding cannot bring it back; it is reset before the
    // two records are compared.
    column.ShowBands = false;
    EXPECT_EQ(back, column);
    TLayoutRecord cleared = back;
    ClearLayoutRecord(cleared);
    EXPECT_EQ(cleared.GroupIndex, -1);
    EXPECT_EQ(cleared.Width, 0);
    EXPECT_TRUE(cleared.Name.isEmpty());
}

// Saves an arranged grid and reads the file as raw records: the grid first, then the columns in
// index order, then the bands.
TEST_F(DBGridLayoutTest, AFileHoldsTheGridEveryColumnAndEveryBand)
{
    grid.SetColumnWidth(C("Sum"), 140);
    grid.SortBy(C("Name"), Qt::DescendingOrder);
    grid.GroupBy(C("Qty"));
    grid.SetFooterSummary(C("Sum"), TGridSummaryKind::Average);
    grid.SetColumnFilterValue(C("Name"), QStringLiteral("Акт"));
    grid.SetShowGroupPanel(true);
    const QString path = LayoutPath(QStringLiteral("Лист 1"));
    ASSERT_TRUE(SaveDBGridLayout(QStringLiteral("TFormDBList"), &grid, QStringLiteral("Лист 1")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Grid record, the row number and four columns, two bands.
    ASSERT_EQ(bytes.size(), 344 * (1 + 5 + 2));
    // Column i is record 1 + i, so the row number, column 0, starts at byte 344. The copy made by
    // mid() lives to the end of the full expression, long enough for a decoder that is handed a
    // pointer into it.
    auto record = [&](int i) { return bytes.mid(i * 344, 344); };
    EXPECT_EQ(IntAt(record(0), 56), 0);
    EXPECT_EQ(record(0).at(1), 1);
    EXPECT_EQ(record(0).at(60), 1);
    EXPECT_EQ(record(0).at(0), 1) << "the filter is on";
    // The row number goes by its own name.
    EXPECT_EQ(DecodeLayoutRecord(record(1).constData()).Name, QStringLiteral("ColumnPP"));
    const TLayoutRecord name = DecodeLayoutRecord(record(1 + C("Name")).constData());
    EXPECT_EQ(name.Name, QStringLiteral("Name"));
    EXPECT_EQ(name.BandIndex, 0);
    // Counted within the band: Num is 0 and Name is 1.
    EXPECT_EQ(name.ColIndex, 1);
    // 2 stands for the descending order set by SortBy above.
    EXPECT_EQ(name.Sorted, 2);
    EXPECT_TRUE(name.HasFilterValue);
    EXPECT_EQ(name.FilterValue, QStringLiteral("Акт"));
    const QByteArray sum = record(1 + C("Sum"));
    EXPECT_EQ(IntAt(sum, 84), 140);
    EXPECT_EQ(sum.at(88), 5);
    // -1 marks a column that is not grouped, while Qty on the next line has 0 as the first
    // grouping level.
    EXPECT_EQ(IntAt(sum, 72), -1);
    EXPECT_EQ(IntAt(record(1 + C("Qty")), 72), 0);
    EXPECT_EQ(IntAt(record(6), 56), 2);
    EXPECT_EQ(DecodeLayoutRecord(record(7).constData()).Name, QStringLiteral("Суммы"));
    EXPECT_EQ(IntAt(record(7), 64), 1);
    // Written under a temporary name and put in place: nothing else is left.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("Лист 1.grid")});
}

// Takes one layout through a save and a load into a second grid, then checks the three ways a load
// returns false: no file for the sheet, default settings in force, and a form class that ignores
// layouts.
TEST_F(DBGridLayoutTest, AnArrangedLayoutComesBackAfterTheDesignSnapshot)
{
    TDBGridDesignSnapshot snapshot;
    // Must be taken before the arrangement below, since it is what a sheet without a file falls
    // back to.
    AppendDesignSnapshot(&grid, snapshot);
    EXPECT_EQ(snapshot.size(), 1 + 5) << "no band records";

    // The user's arrangement: Num to the second band on a second row,
    // Qty before Sum, widths, grouping, sorting, footers, a filter.
    TGridColumn num = grid.Column(C("Num"));
    // num is a copy, so the new row index reaches the grid only through UpdateColumn.
    num.RowIndex = 1;
    grid.UpdateColumn(C("Num"), num);
    grid.MoveColumn(C("Num"), 1);
    // The last argument is the place within the band: 0 puts Qty ahead of Sum, which was there
    // first.
    grid.MoveColumn(C("Qty"), 1, 0);
    grid.SetColumnWidth(C("Name"), 177);
    grid.GroupBy(C("Qty"));
    grid.SortBy(C("Sum"), Qt::DescendingOrder);
    grid.SetFooterSummary(C("Sum"), TGridSummaryKind::Sum);
    grid.SetShowFooter(true);
    grid.SetShowBands(false);
    grid.SetBand(0, {QStringLiteral("Шапка"), false, TGridFixedKind::None});
    // Lower case on purpose: the rows hold "Акт", and the count of 2 further down shows that the
    // filter ignores case.
    grid.SetColumnFilterValue(C("Name"), QStringLiteral("акт"));
    grid.SetFilterActive(false);
    ASSERT_TRUE(SaveDBGridLayout(QStringLiteral("TFormDBList"), &grid, QStringLiteral("Мой")));

    // This grid has seen none of the changes above, so whatever differs from the design after the
    // load came out of the file.
    TqrbDBGrid other;
    Build(other);
    ASSERT_TRUE(LoadDBGridLayout(QStringLiteral("TFormDBList"), &other, QStringLiteral("Мой"), snapshot));
    const auto c = [&](const char *n) { return other.FindColumn(QString::fromLatin1(n)); };
    EXPECT_EQ(BandColumns(other, 1), (QList<QPair<QString, int>>{{"Qty", 0}, {"Sum", 0}, {"Num", 1}}));
    EXPECT_EQ(BandColumns(other, 0), (QList<QPair<QString, int>>{{"Name", 0}}));
    EXPECT_EQ(other.ColumnWidth(c("Name")), 177);
    EXPECT_EQ(other.Model()->GroupColumns(), QList<int>{c("Qty")});
    ASSERT_EQ(other.Model()->SortKeys().size(), 1);
    EXPECT_EQ(other.Model()->SortKeys().at(0).Column, c("Sum"));
    EXPECT_EQ(other.Model()->SortKeys().at(0).Order, Qt::DescendingOrder);
    EXPECT_EQ(other.Column(c("Sum")).FooterSummary, TGridSummaryKind::Sum);
    EXPECT_TRUE(other.ShowFooter());
    EXPECT_FALSE(other.ShowBands());
    EXPECT_EQ(other.Band(0).Caption, QStringLiteral("Шапка"));
    EXPECT_FALSE(other.Band(0).Visible);
    EXPECT_EQ(other.Model()->ColumnFilter(c("Name")).toString(), QStringLiteral("акт"));
    EXPECT_FALSE(other.FilterActive()) << "the value is kept while the filter is off";
    EXPECT_EQ(other.Model()->DataRowCount(), 4);
    other.SetFilterActive(true);
    EXPECT_EQ(other.Model()->DataRowCount(), 2);

    // A sheet with a new caption has no file: it starts from the design.
    other.SetColumnWidth(other.FindColumn(QStringLiteral("Name")), 60);
    // False only says that no file was applied. The grid has still changed, because the snapshot
    // has put the columns back and removed the grouping and sorting.
    EXPECT_FALSE(LoadDBGridLayout(QStringLiteral("TFormDBList"), &other, QStringLiteral("Новый"), snapshot));
    EXPECT_EQ(BandColumns(other, 0), (QList<QPair<QString, int>>{{"Num", 0}, {"Name", 0}}));
    EXPECT_EQ(BandColumns(other, 1), (QList<QPair<QString, int>>{{"Sum", 0}, {"Qty", 0}}));
    EXPECT_TRUE(other.Model()->GroupColumns().isEmpty());
    EXPECT_TRUE(other.Model()->SortKeys().isEmpty());
    EXPECT_TRUE(other.ShowBands());

    // With the default settings neither the snapshot nor the file applies.
    TqrbDBGrid fresh;
    Build(fresh);
    // A global switch, so it is turned back off below; left on, it would make the next check, and
    // later tests, pass or fail for the wrong reason.
    UseDefaultSettings = true;
    EXPECT_FALSE(LoadDBGridLayout(QStringLiteral("TFormDBList"), &fresh, QStringLiteral("Мой"), snapshot));
    EXPECT_TRUE(fresh.Model()->GroupColumns().isEmpty());
    EXPECT_TRUE(fresh.ShowBands());
    UseDefaultSettings = false;
    EXPECT_FALSE(LoadDBGridLayout(QStringLiteral("TFormDBList"), &fresh, QStringLiteral("Мой"), snapshot, true))
        << "a form class that ignores saved layouts";
}

// Covers when a stored filter value is taken over, then a file whose first record names a column
// that does not exist.
TEST_F(DBGridLayoutTest, FilterValuesAndRecordsThatNameNothing)
{
    auto columnRecord = [](const QString &name, const QString &value, bool has = true) {
        TLayoutRecord r;
        r.Kind = lrkColumn;
        r.Name = name;
        r.Visible = true;
        r.HasFilterValue = has;
        r.FilterValue = value;
        return r;
    };
    struct Case
    {
        const char *Column;
        QString Value;
        bool Has;
        bool Applied;
    };
    const Case cases[] = {
        {"Name", QStringLiteral(""), true, true}, // a text column takes an empty value
        {"Name", QStringLiteral("Акт"), true, true},
        {"Qty", QStringLiteral(""), true, false}, // a number column only a value
        {"Qty", QStringLiteral("2"), true, true},
        {"Name", QStringLiteral("Акт"), false, false},
        {"Gone", QStringLiteral("x"), true, false},
    };
    for (const Case &k : cases) {
        // Without this the filter from an earlier case would still be there and would count as
        // applied in the cases that expect none.
        grid.Model()->ClearFilters();
        const QString name = QString::fromLatin1(k.Column);
        ApplyLayoutFilterRecord(&grid, columnRecord(name, k.Value, k.Has));
        // "Gone" yields a negative index, and the && below then keeps ColumnFilter from being
        // asked about it.
        const int c = grid.FindColumn(name);
        EXPECT_EQ(c >= 0 && !grid.Model()->ColumnFilter(c).isNull(), k.Applied)
            << k.Column << " " << k.Value.toStdString();
    }

    // A file with a column the grid no longer has: the others still apply.
    TLayoutRecord gone = columnRecord(QStringLiteral("Gone"), QString(), false);
    gone.Width = 300;
    // Written in lower case while the grid's column is "Sum", so the load has to match names
    // without regard to case.
    TLayoutRecord sum = columnRecord(QStringLiteral("sum"), QString(), false);
    sum.Width = 222;
    sum.BandIndex = 1;
    sum.Visible = false;
    const QString path = LayoutPath(QStringLiteral("Старый"));
    // The unknown column comes first, so skipping it must not end the reading. There is no grid
    // record either, and the load still succeeds.
    WriteLayoutRecordFile(path, {gone, sum});
    EXPECT_TRUE(LoadDBGridLayoutFile(&grid, path));
    EXPECT_FALSE(grid.Column(C("Sum")).Visible);
    grid.SetColumnVisible(C("Sum"), true);
    EXPECT_EQ(grid.ColumnWidth(C("Sum")), 222);
}

// Each case damages one spot of a good record. A width of 155 afterwards means the record was
// applied, 90 that it was left out.
TEST_F(DBGridLayoutTest, DamagedFilesApplyTheirWholeRecordsWithinBounds)
{
    TLayoutRecord name;
    name.Kind = lrkColumn;
    name.Name = QStringLiteral("Name");
    name.Visible = true;
    name.Width = 155;
    const QByteArray good = EncodeLayoutRecord(name);
    // Overwrites as many bytes as it inserts, so the record keeps its size and later offsets do
    // not move.
    auto patched = [&](int offset, const QByteArray &bytes) {
        QByteArray r = good;
        r.replace(offset, bytes.size(), bytes);
        return r;
    };
    QByteArray negativeWidth = good;
    qToLittleEndian<qint32>(-40, negativeWidth.data() + 84);
    QByteArray farBand = good;
    qToLittleEndian<qint32>(9, farBand.data() + 64);
    QByteArray farGroup = good;
    // Offset 76 holds the row index; the group index is at 72.
    qToLittleEndian<qint32>(-7, farGroup.data() + 76);
    struct Case
    {
        const char *What;
        QByteArray Bytes;
        int Width; // width of Name afterwards; 0: not applied
    };
    // An overlong name or an unknown kind discards the whole record, while an overlong filter or a
    // band or row out of range loses only that part and the width still applies. The explicit
    // sizes are needed because one of the literals contains zero bytes.
    const Case cases[] = {
        {"shorter than a record", good.left(100), 0},
        {"a record and a broken tail", good + good.left(17), 155},
        {"a negative width", negativeWidth, 0},
        {"a band past the bands", farBand, 155},
        {"a negative row", farGroup, 155},
        {"a name length over its maximum", patched(2, QByteArray(1, char(255))), 0},
        {"an unknown kind", patched(56, QByteArray("\x07\0\0\0", 4)), 0},
        {"a filter length over its maximum", patched(89, QByteArray("\x01\xff", 2)), 155},
    };
    for (const Case &k : cases) {
        // A fresh grid for each case, so a width applied by one cannot pass for the result of the
        // next.
        TqrbDBGrid g;
        Build(g);
        const int c = g.FindColumn(QStringLiteral("Name"));
        g.SetColumnWidth(c, 90);
        const QString path = LayoutPath(QStringLiteral("Повреждённый"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(k.Bytes);
        // Closing flushes the data before the load opens the same path.
        file.close();
        // True even when no record could be applied: a file that can be read counts as loaded.
        EXPECT_TRUE(LoadDBGridLayoutFile(&g, path)) << k.What;
        EXPECT_EQ(g.ColumnWidth(c), k.Width ? k.Width : 90) << k.What;
        EXPECT_EQ(g.BandOfColumn(c), 0) << k.What;
        EXPECT_GE(g.Column(c).RowIndex, 0) << k.What;
    }
}

TEST_F(DBGridLayoutTest, AFileThatCannotBeReadIsDroppedForTheDesign)
{
    // A folder where the file should be cannot be read as one.
    const QString path = LayoutPath(QStringLiteral("Папка"));
    ASSERT_TRUE(QDir().mkpath(path));
    // Far wider than the contents need, so the check below can see that the failed load has
    // replaced it.
    grid.SetColumnWidth(C("Name"), 400);
    EXPECT_FALSE(LoadDBGridLayoutFile(&grid, path));
    EXPECT_LT(grid.ColumnWidth(C("Name")), 400) << "fitted to its contents";
    // A save that cannot be written keeps what was there.
    EXPECT_FALSE(SaveDBGridLayoutFile(&grid, path));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A caption becomes part of a file name, so separators, dot names, control characters and overlong
// text must be refused. The refusal is an empty path, and saving and loading then return false.
TEST_F(DBGridLayoutTest, SheetCaptionsNeverLeadOutOfThePerUserFolder)
{
    // Called without a sheet it gives the folder itself, which is listed below to show that
    // nothing was written.
    const QString folder = GetGridLayoutFileName(QStringLiteral("TFormDBList"));
    const QString cases[] = {
        QStringLiteral("../../escape"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
        QStringLiteral(".."),           QStringLiteral("."),   QStringLiteral("tab\there"),
        QString(300, QLatin1Char('x')),
    };
    for (const QString &caption : cases) {
        EXPECT_TRUE(GetGridLayoutFileName(QStringLiteral("TFormDBList"), caption).isEmpty()) << caption.toStdString();
        EXPECT_FALSE(SaveDBGridLayout(QStringLiteral("TFormDBList"), &grid, caption)) << caption.toStdString();
        EXPECT_FALSE(LoadDBGridLayout(QStringLiteral("TFormDBList"), &grid, caption)) << caption.toStdString();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    // Checked apart from the listing, which covers only the folder itself and would miss a file
    // written further up.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/Form/escape.grid")));
    // A caption with dots inside a name is still a name.
    EXPECT_TRUE(GetGridLayoutFileName(QStringLiteral("TFormDBList"), QStringLiteral("Итоги. 2026"))
                    .endsWith(QStringLiteral("/Итоги. 2026.grid")));
}
