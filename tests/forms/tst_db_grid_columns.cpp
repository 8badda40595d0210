// DB-grid columns, bands, summaries and record card built from definition
// files written into a temporary folder.
#include "dm_contract_tests.h"
#include "grid/db_grid.h"
#include "grid/grid_record_card.h"
#include "list/grid_builders.h"
#include "mem_storage_traits.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "txt/fw_codepage.h"

#include "dataset/fw_mem_dataset.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// One line of a column file: the fields a DB grid reads.
struct Def
{
    // The tests fill this struct by position, so the member order is part of their initializers:
    // {"Сумма", "SUMMA", 0, "A"} sets Name, Field, Width and Band and leaves the rest at their
    // defaults. Moving a member would shift the values that follow it.
    QString Name = {}, Field = {};
    int Width = 0;
    QString Band = {};
    int Group = 0, Type = 0, OnlyAdmin = 0;
    QString SumColumn = {}, SumFormat = {};
    int SumGroup = 0, Hide = 0, Preview = 0, PreviewLines = 2;
};

// Each test starts with a fresh two-row dataset and a grid bound to it. A definition goes from Def
// values into a text file in dir, is read back as a list object and is then applied to a grid,
// whose columns and bands the test inspects.
class DBGridColumnsTest : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        // PackedMode outlives the fixture, so its old value is kept here and put back in TearDown;
        // otherwise later tests would inherit the value set below.
        savedPacked = PackedMode;
        PackedMode = false; // definitions from the disk
        ds.AddFieldDef(QStringLiteral("KOD"), TFieldType::String, 10);
        ds.AddFieldDef(QStringLiteral("SUMMA"), TFieldType::Float);
        ds.AddFieldDef(QStringLiteral("QTY"), TFieldType::Integer);
        ds.AddFieldDef(QStringLiteral("KIND"), TFieldType::String, 10);
        // The values follow the order of the AddFieldDef calls: the first row is KOD "a", SUMMA
        // 1.5, QTY 1, KIND "x".
        ds.SetRows(
            {{QStringLiteral("a"), 1.5, 1, QStringLiteral("x")}, {QStringLiteral("b"), 2.5, 2, QStringLiteral("y")}});
        ds.Open();
        grid.SetDataSet(&ds);
    }

    void TearDown() override
    {
        PackedMode = savedPacked;
        StorageTest<MemStorage>::TearDown();
    }

    // Writes one line per Def, numbered from 1, and reads the file back through the real loader.
    // Each call overwrites the same list.column.
    TpdReportColumnList *Columns(const QList<Def> &defs)
    {
        QByteArray text;
        int num = 0;
        for (const Def &d : defs) {
            ++num;
            // The position in this list is the file format: 16 values, with the line number
            // written twice and a constant 0 in tenth place. A second Def {"Сумма", "SUMMA", 0,
            // "A"} becomes 2, Сумма, SUMMA, 0, A, 0, 2, 0, 0, 0, two empty values, 0, 0, 0, 2.
            const QStringList fields{QString::number(num),
                                     d.Name,
                                     d.Field,
                                     QString::number(d.Width),
                                     d.Band,
                                     QString::number(d.Group),
                                     QString::number(num),
                                     QString::number(d.Type),
                                     QString::number(d.OnlyAdmin),
                                     QStringLiteral("0"),
                                     d.SumColumn,
                                     d.SumFormat,
                                     QString::number(d.SumGroup),
                                     QString::number(d.Hide),
                                     QString::number(d.Preview),
                                     QString::number(d.PreviewLines)};
            text += ToCp1251(fields.join(QLatin1Char('\t'))) + "\r\n";
        }
        return TpdReportColumnList::CreateFromFile(session, Write(QStringLiteral("list.column"), text));
    }

    QString Write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        // The destructor closes the file on return, which flushes the text before the caller opens
        // the path for reading.
        QFile file(path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

    QStringList BandCaptions() const
    {
        QStringList out;
        for (const TGridBand &b : grid.Bands())
            out << b.Caption;
        return out;
    }

    // The tests rely on -1 for a column that was not created.
    int C(const char *name) const { return grid.FindColumn(QString::fromLatin1(name)); }

    bool savedPacked = false;
    QTemporaryDir dir;
    // Declared before grid, so it is destroyed after it and outlives the grid that points to it.
    TMemDataset ds;
    TqrbDBGrid grid;
};

} // namespace

TEST_F(DBGridColumnsTest, BandsFollowTheChangesOfTheBandTextAndAdminLinesStillCount)
{
    // The band texts run "", A, B, A, and each change opens a new band. QTY gets no column, yet
    // its text still opens band 2, so the second A cannot join the first: SUMMA sits in band 1 and
    // KIND in band 3.
    CreateDBGridColumns(&grid,
                        Columns({{"Код", "KOD", 0, ""},
                                 {"Сумма", "SUMMA", 0, "A"},
                                 {"Скрыто", "QTY", 0, "B", 0, 0, 1},
                                 {"Вид", "KIND", 0, "A"}}),
                        nullptr, {}, false);
    EXPECT_EQ(BandCaptions(), (QStringList{"", "A", "B", "A"}));
    EXPECT_TRUE(grid.ShowBands()) << "switched on by the first band that has a caption";
    EXPECT_EQ(C("QTY"), -1) << "administrators only";
    EXPECT_EQ(grid.BandOfColumn(C("KIND")), 3);
    EXPECT_EQ(grid.BandOfColumn(C("SUMMA")), 1);
    EXPECT_EQ(grid.Column(C("KOD")).Caption, QStringLiteral("Код"));

    TqrbDBGrid plain;
    CreateDBGridColumns(&plain, Columns({{"Код", "KOD"}, {"Сумма", "SUMMA"}}), nullptr, {}, true);
    EXPECT_FALSE(plain.ShowBands()) << "no band named";
}

TEST_F(DBGridColumnsTest, KindsWidthsSummariesAndPreview)
{
    // Types 0 to 6 in one pass, on fields F0 to F6 that the dataset does not have. Only F1 gets a
    // width, which must arrive as both Width and MinWidth.
    QList<Def> defs;
    for (int type = 0; type <= 6; ++type)
        defs << Def{QStringLiteral("T%1").arg(type), QStringLiteral("F%1").arg(type), type == 1 ? 70 : 0, "", 0, type};
    // By position: KIND and QTY name SUMMA as their sum column with SumGroup 1. SUMMA itself has
    // Group 1, an empty sum column, its own format and a preview of 3 lines. KOD has Group 1 too,
    // but is marked OnlyAdmin.
    defs << Def{"Группа", "KIND", 0, "", 0, 0, 0, "SUMMA", "0.00", 1}
         << Def{"Кол", "QTY", 0, "", 0, 0, 0, "SUMMA", "0", 1}
         << Def{"Сумма", "SUMMA", 0, "", 1, 0, 0, "", "# ##0.00", 1, 0, 1, 3}
         << Def{"Код", "KOD", 0, "", 1, 0, 1, "", "", 0, 1};
    // The icons are empty because only their number matters: three images must give the image
    // column three items.
    QList<QIcon> images(3, QIcon());
    CreateDBGridColumns(&grid, Columns(defs), nullptr, images, false);
    // Types 1 to 4 each have a kind of their own; 0, 5 and 6 all end up as Text.
    const struct
    {
        const char *Field;
        TGridColumnKind Kind;
    } kinds[] = {{"F0", TGridColumnKind::Text},  {"F1", TGridColumnKind::Currency}, {"F2", TGridColumnKind::Image},
                 {"F3", TGridColumnKind::Check}, {"F4", TGridColumnKind::Memo},     {"F5", TGridColumnKind::Text},
                 {"F6", TGridColumnKind::Text}};
    for (const auto &k : kinds)
        EXPECT_EQ(grid.Column(C(k.Field)).Kind, k.Kind) << k.Field;
    const TGridColumn &currency = grid.Column(C("F1"));
    EXPECT_EQ(currency.Format, QStringLiteral(",0.######"));
    EXPECT_EQ(currency.FooterFormat, QStringLiteral(",0.######"));
    EXPECT_EQ(currency.Width, 70);
    EXPECT_EQ(currency.MinWidth, 70);
    EXPECT_EQ(grid.Column(C("F2")).Items.size(), 3) << "value n shows image n";
    EXPECT_EQ(grid.Column(C("F2")).Items.at(2).ImageIndex, 2);
    EXPECT_EQ(grid.Column(C("F3")).CheckedValue, QVariant(QStringLiteral("1")));
    EXPECT_EQ(grid.Column(C("F3")).UncheckedValue, QVariant(QStringLiteral("0")));
    EXPECT_TRUE(grid.Column(C("F5")).Name == QStringLiteral("F5")) << "named by the field";

    // Two lines with a sum column group by both, in creation order.
    EXPECT_EQ(grid.Model()->GroupColumns(), (QList<int>{C("KIND"), C("QTY")}));
    // Without a sum column: a footer sum of its own field.
    EXPECT_EQ(grid.Column(C("SUMMA")).FooterSummary, TGridSummaryKind::Sum);
    EXPECT_EQ(grid.Column(C("SUMMA")).FooterFormat, QStringLiteral("# ##0.00"));
    EXPECT_EQ(grid.Model()->PreviewColumn(), C("SUMMA"));
    EXPECT_EQ(grid.Model()->PreviewLines(), 3);
    EXPECT_EQ(C("KOD"), -1) << "administrators only";
    // KIND and QTY give one summary each, linked to their own field. SUMMA's Group flag gives the
    // third, with no linked field and the currency format instead of the line's "# ##0.00". KOD's
    // Group flag would make a fourth, but the column is left out.
    const QList<TGridGroupSummary> items = grid.Model()->GroupSummaries();
    ASSERT_EQ(items.size(), 3) << "two grouping sums and the Group line that passes";
    EXPECT_EQ(items.at(0).LinkedField, QStringLiteral("KIND"));
    EXPECT_EQ(items.at(0).FieldName, QStringLiteral("SUMMA"));
    EXPECT_EQ(items.at(0).Format, QStringLiteral("0.00"));
    EXPECT_TRUE(items.at(2).LinkedField.isEmpty());
    EXPECT_EQ(items.at(2).FieldName, QStringLiteral("SUMMA"));
    EXPECT_EQ(items.at(2).Format, QStringLiteral(",0.######"));

    // A field the query does not deliver: an empty column.
    EXPECT_TRUE(grid.Model()->DisplayText(0, C("F0")).isEmpty());
}

TEST_F(DBGridColumnsTest, BandFileHidesAndBadNamesStopTheBuild)
{
    // The second line names a caption that no column uses, and the build must get past it.
    const QString bands =
        Write(QStringLiteral("list.band"), ToCp1251(QStringLiteral("1\tA\t1\t0\r\n2\tНет\t1\t0\r\n")));
    CreateDBGridColumns(&grid, Columns({{"Код", "KOD", 0, "A"}, {"Сумма", "SUMMA", 0, "B"}, {"Вид", "KIND", 0, "A"}}),
                        TpdReportBandList::CreateFromFile(session, bands), {}, true);
    // The column bands are A, B, A, so the caption A matches both 0 and 2; only the first match is
    // hidden.
    EXPECT_FALSE(grid.Band(0).Visible) << "the first band of the caption";
    EXPECT_TRUE(grid.Band(2).Visible);

    // In each case a valid KOD line comes first and the second line fails: a name starting with a
    // digit, an empty name, and "kod", which clashes with "KOD" because case is ignored.
    const struct
    {
        QList<Def> Defs;
        QString Message;
    } bad[] = {
        {{{"Код", "KOD"}, {"Плохо", "1X"}}, QStringLiteral("Недопустимое имя колонки \"1X\"")},
        {{{"Код", "KOD"}, {"Пусто", ""}}, QStringLiteral("Недопустимое имя колонки \"\"")},
        {{{"Код", "KOD"}, {"Ещё", "kod"}}, QStringLiteral("Колонка с именем kod уже есть")},
    };
    for (const auto &k : bad) {
        // A new grid per case, so the counts below reflect that one build alone.
        TqrbDBGrid fresh;
        try {
            CreateDBGridColumns(&fresh, Columns(k.Defs), nullptr, {}, true);
            ADD_FAILURE() << k.Message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), k.Message);
        }
        EXPECT_EQ(fresh.ColumnCount(), 1) << "nothing built: " << k.Message.toStdString();
        EXPECT_EQ(fresh.BandCount(), 0);
    }
}

TEST_F(DBGridColumnsTest, CaptionsOnlyAndTheRecordCard)
{
    // The captions are applied to columns that already exist, so these are made from the dataset
    // first.
    grid.CreateDefaultColumns();
    // "summa" must find SUMMA whatever the case, and the last value of the KOD line is Hide = 1,
    // which takes that column off the screen.
    ApplyDBGridColumnCaptions(&grid, Columns({{"Сумма", "summa"}, {"Код", "KOD", 0, "", 0, 0, 0, "", "", 0, 1}}));
    EXPECT_EQ(grid.Column(C("SUMMA")).Caption, QStringLiteral("Сумма"));
    EXPECT_FALSE(grid.IsColumnShown(C("KOD")));

    // The second line has no field and a 1 in fourth place, which makes it a category. Сумма
    // follows it and becomes its child; Код comes before any category and lands under the default
    // one, Описание, which starts collapsed.
    const QString card =
        Write(QStringLiteral("list.vcolumn"),
              ToCp1251(QStringLiteral("1\tКод\tKOD\t0\t1\r\n2\tСуммы\t\t1\t2\r\n3\tСумма\tSUMMA\t0\t3\r\n")));
    CreateDBVGridRows(&grid, TpdReportVColumnList::CreateFromFile(session, card));
    TGridRecordCard *c = grid.RecordCard();
    ASSERT_EQ(c->topLevelItemCount(), 2);
    EXPECT_EQ(c->topLevelItem(0)->text(0), QStringLiteral("Описание"));
    EXPECT_FALSE(c->topLevelItem(0)->isExpanded());
    // The mask drops the vertical alignment bits, so only horizontal centring is checked.
    EXPECT_EQ(c->topLevelItem(0)->textAlignment(0) & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(c->topLevelItem(0)->child(0)->text(0), QStringLiteral("Код"));
    EXPECT_EQ(c->topLevelItem(1)->text(0), QStringLiteral("Суммы"));
    EXPECT_TRUE(c->topLevelItem(1)->isExpanded());
    EXPECT_EQ(c->topLevelItem(1)->child(0)->text(0), QStringLiteral("Сумма"));
    CreateDBVGridRows(&grid, nullptr); // a missing file builds nothing
    EXPECT_EQ(c->topLevelItemCount(), 2);
}
