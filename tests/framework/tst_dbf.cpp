/*
 * Checks the DBF writer and the data set export built on it by comparing the finished file byte by
 * byte with the expected layout. ExpectHeader verifies everything around the records, Record cuts
 * out one record for comparison, and TReadBack opens the same file through shapelib as an
 * independent reader. A writer is driven in a fixed order: AppendRecord, SetValue for the fields
 * of that record, and Finish at the end, which alone makes the file appear under its name. The
 * export tests run a query against a test database and expect the same layout from its result.
 */
#include "tst_sql_fixture.h"

#include "dbf/dbf_export.h"
#include "dbf/dbf_table.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

namespace {

// A file that cannot be opened gives an empty array, which the size check in ExpectHeader then
// reports.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads from the last byte down, since the most significant one is stored last: E0 2E 00 00 gives
// 0x2EE0, or 12000. The quint8 cast keeps bytes from 0x80 up from being sign-extended into the
// higher bits. At most four bytes fit the result.
quint32 LittleEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

// The header and field descriptors every table must carry, byte by byte.
void ExpectHeader(const QByteArray &bytes, const QVector<TDbfField> &fields, int records, const QDate &date)
{
    // The indexing below relies on this minimum: 32 bytes of header, 32 for each field and the
    // 0x0D that closes the descriptors. A failure here leaves only this helper; the calling test
    // goes on.
    ASSERT_GE(bytes.size(), 32 + 32 * fields.size() + 1);
    EXPECT_EQ(quint8(bytes.at(0)), 0x03);
    // The year is stored as an offset from 1900, so 2024 is written as 124.
    EXPECT_EQ(quint8(bytes.at(1)), date.year() - 1900);
    EXPECT_EQ(quint8(bytes.at(2)), date.month());
    EXPECT_EQ(quint8(bytes.at(3)), date.day());
    EXPECT_EQ(LittleEndian(bytes, 4, 4), quint32(records));
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    EXPECT_EQ(LittleEndian(bytes, 8, 2), quint32(headerLength));
    // Each record starts with a one-byte deletion flag, a space for a live record, which no field
    // descriptor accounts for.
    int recordLength = 1;
    for (const TDbfField &field : fields)
        recordLength += field.Width;
    EXPECT_EQ(LittleEndian(bytes, 10, 2), quint32(recordLength));
    // All the remaining header bytes are zero except byte 29, which marks the code page: 0xC9 is
    // 201, the number shapelib reports as "LDID/201".
    for (int i = 12; i < 32; ++i)
        EXPECT_EQ(quint8(bytes.at(i)), i == 29 ? 0xC9 : 0) << "header byte " << i;
    for (int f = 0; f < fields.size(); ++f) {
        const QByteArray descriptor = bytes.mid(32 + 32 * f, 32);
        // The name takes 11 bytes in cp1251, filled up with zeros. With names of at most ten bytes
        // at least one zero is left to end the text.
        QByteArray name = ToCp1251(fields.at(f).Name);
        name.append(QByteArray(11 - name.size(), '\0'));
        EXPECT_EQ(descriptor.left(11), name) << "field " << f;
        EXPECT_EQ(descriptor.at(11), fields.at(f).Type) << "field " << f;
        EXPECT_EQ(descriptor.mid(12, 4), QByteArray(4, '\0')) << "field " << f;
        EXPECT_EQ(quint8(descriptor.at(16)), fields.at(f).Width) << "field " << f;
        EXPECT_EQ(quint8(descriptor.at(17)), fields.at(f).Decimals) << "field " << f;
        EXPECT_EQ(descriptor.mid(18), QByteArray(14, '\0')) << "field " << f;
    }
    EXPECT_EQ(quint8(bytes.at(headerLength - 1)), 0x0D);
    // The final 1 is the 0x1A end mark, so neither a stray byte nor a missing record can slip
    // through.
    EXPECT_EQ(bytes.size(), headerLength + records * recordLength + 1);
    EXPECT_EQ(quint8(bytes.back()), 0x1A);
}

// Records follow the 0x0D directly and have equal length, so the position is plain arithmetic. The
// deletion flag is included as the first byte, and an index past the end gives a short or empty
// array.
QByteArray Record(const QByteArray &bytes, int fieldCount, int recordLength, int index)
{
    return bytes.mid(32 + 32 * fieldCount + 1 + index * recordLength, recordLength);
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// A table read back through the library's own reader.
struct TReadBack
{
    // The handle is null when the file cannot be opened, so tests assert on it before reading.
    explicit TReadBack(const QString &path) : handle(DBFOpen(QFile::encodeName(path).constData(), "rb")) {}
    ~TReadBack()
    {
        if (handle)
            DBFClose(handle);
    }
    // Shapelib returns the raw cp1251 bytes, which have to be decoded before they are compared. It
    // also strips the padding blanks, so a three-character field holding "ab " reads as "ab".
    QString Text(int record, int field) const
    {
        return FromCp1251(QByteArray(DBFReadStringAttribute(handle, record, field)));
    }
    DBFHandle handle;
};

} // namespace

// Covers each field type with a filled record, a record of nulls and a record where only two
// fields are set.
TEST(DbfTable, WritesExactHeaderFieldsRecordsAndEndMark)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dbf"));
    const QVector<TDbfField> fields{{QStringLiteral("NAME"), 'C', 6, 0},  {QStringLiteral("SUMMA"), 'N', 8, 2},
                                    {QStringLiteral("RATE"), 'F', 20, 6}, {QStringLiteral("DAT"), 'D', 8, 0},
                                    {QStringLiteral("OK"), 'L', 1, 0},    {QStringLiteral("Имя"), 'N', 6, 0}};
    const QDate date(2024, 2, 3);
    TDbfWriter writer(path, fields, date);
    writer.AppendRecord();
    // The check mark has no place in cp1251 and becomes "?"; the text is then cut to the field's
    // six bytes, leaving "Иван ?".
    writer.SetValue(0, QStringLiteral("Иван ✓ long"));
    writer.SetValue(1, -12.5);
    writer.SetValue(2, 1.25);
    writer.SetValue(3, QDate(2024, 1, 31));
    writer.SetValue(4, true);
    // Six characters with the sign, exactly the width of the field: a value that just fits must be
    // accepted.
    writer.SetValue(5, qlonglong(-32768));
    writer.AppendRecord();
    // Nulls are written as blanks, except in the logical field, where "?" means unknown.
    for (int f = 0; f < fields.size(); ++f)
        writer.SetValue(f, QVariant());
    writer.AppendRecord();
    // Rounds to zero at two decimals and has to come out as 0.00 without a minus sign.
    writer.SetValue(1, -0.001);
    writer.SetValue(4, false);
    EXPECT_FALSE(QFile::exists(path)) << "the table is put in place only when whole";
    writer.Finish();

    const QByteArray bytes = ReadBytes(path);
    ExpectHeader(bytes, fields, 3, date);
    const int length = 1 + 6 + 8 + 20 + 8 + 1 + 6;
    EXPECT_EQ(Record(bytes, 6, length, 0), " " + ToCp1251(QStringLiteral("Иван ?")) + "  -12.50" + QByteArray(12, ' ') +
                                               "1.250000" + "20240131" + "T" + "-32768");
    EXPECT_EQ(Record(bytes, 6, length, 1), " " + QByteArray(6 + 8 + 20 + 8, ' ') + "?" + QByteArray(6, ' '));
    // Fields that were never set in this record stay blank, and nothing carries over from earlier
    // records. The 28 blanks are RATE (20) and DAT (8).
    EXPECT_EQ(Record(bytes, 6, length, 2),
              " " + QByteArray(6, ' ') + "    0.00" + QByteArray(28, ' ') + "F" + QByteArray(6, ' '));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("out.dbf")}) << "no .cpg, no temporary file";

    TReadBack table(path);
    ASSERT_TRUE(table.handle);
    EXPECT_STREQ(DBFGetCodePage(table.handle), "LDID/201");
    EXPECT_EQ(DBFGetRecordCount(table.handle), 3);
    EXPECT_EQ(table.Text(0, 0), QStringLiteral("Иван ?"));
    EXPECT_DOUBLE_EQ(DBFReadDoubleAttribute(table.handle, 0, 1), -12.5);
    EXPECT_TRUE(DBFIsAttributeNULL(table.handle, 1, 1));
    // The field list survives the round trip, so the structure of an existing table can serve as
    // the description of a new one.
    EXPECT_EQ(ReadDbfFields(path), fields);
}

// A table several times the writer's buffer: every record lands at its place,
// once, with the end mark only after the last; date-times as fixed texts.
TEST(DbfTable, LargeTableKeepsEveryRecordInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbf"));
    const QVector<TDbfField> fields{{QStringLiteral("N"), 'N', 8, 0},
                                    {QStringLiteral("TEXT"), 'C', 254, 0},
                                    {QStringLiteral("TS"), 'C', 19, 0},
                                    {QStringLiteral("T"), 'C', 8, 0},
                                    {QStringLiteral("D"), 'D', 8, 0}};
    const int records = 12000;
    const QDate first(1999, 12, 25);
    TDbfWriter writer(path, fields, first);
    for (int i = 0; i < records; ++i) {
        writer.AppendRecord();
        writer.SetValue(0, i);
        writer.SetValue(1, QStringLiteral("строка %1").arg(i));
        // A TDateTime counts days, with the time of day as a fraction, so the seconds are divided
        // by 86400.0. Most such fractions are not exact in binary, yet the text must show the
        // right second: record 6543 has to read 01:49:03.
        const TDateTime stamp(TDateTime::fromDate(first.addDays(i)).value() + (i % 86400) / 86400.0);
        writer.SetValue(2, QVariant::fromValue(stamp));
        writer.SetValue(3, QVariant::fromValue(TTime(stamp)));
        writer.SetValue(4, first.addDays(i));
    }
    writer.Finish();

    const QByteArray bytes = ReadBytes(path);
    ExpectHeader(bytes, fields, records, first);
    // The sum is 298 bytes. After the flag at 0 the fields start at 1, 9, 263, 282 and 290, the
    // offsets used in the loop below.
    const int length = 1 + 8 + 254 + 19 + 8 + 8;
    for (int i : {0, 1, 3999, 4000, 6543, records - 1}) {
        const QByteArray record = Record(bytes, int(fields.size()), length, i);
        const QDate day = first.addDays(i);
        const QTime time = QTime(0, 0).addSecs(i % 86400);
        EXPECT_EQ(record.mid(1, 8), QByteArray::number(i).rightJustified(8, ' ')) << i;
        EXPECT_EQ(record.mid(9, 254), ToCp1251(QStringLiteral("строка %1").arg(i)).leftJustified(254, ' ')) << i;
        EXPECT_EQ(record.mid(263, 19),
                  (day.toString(QStringLiteral("dd.MM.yyyy ")) + time.toString(QStringLiteral("hh:mm:ss"))).toLatin1())
            << i;
        EXPECT_EQ(record.mid(282, 8), time.toString(QStringLiteral("hh:mm:ss")).toLatin1()) << i;
        EXPECT_EQ(record.mid(290, 8), day.toString(QStringLiteral("yyyyMMdd")).toLatin1()) << i;
    }
    // Counting works only because no other byte here equals 26: the header's numbers avoid it and
    // the fields hold printable text. A first date on the 26th of a month would add a second
    // match.
    EXPECT_EQ(bytes.count(char(0x1A)), 1) << "one end mark, after the last record";
}

TEST(DbfTable, FailedWriteKeepsTheEarlierTableAndLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.dbf"));
    const QVector<TDbfField> fields{{QStringLiteral("N"), 'N', 3, 0}};
    {
        // The inner scope destroys the writer before the file is read, so the bytes kept for
        // comparison are those of a finished and closed table.
        TDbfWriter writer(path, fields);
        writer.AppendRecord();
        writer.SetValue(0, 7);
        writer.Finish();
    }
    const QByteArray before = ReadBytes(path);
    try {
        TDbfWriter writer(path, fields);
        writer.AppendRecord();
        // Four digits do not fit a width of 3. SetValue throws at once instead of cutting the
        // number, and the text must name both the field and the file.
        writer.SetValue(0, 1234);
        FAIL() << "a number wider than its field must be refused";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("N"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("t.dbf"))) << e.message().toStdString();
    }
    {
        // Abandoned without Finish.
        TDbfWriter writer(path, fields);
        // The writer goes out of scope without Finish; its destructor has to discard the
        // unfinished data and leave the earlier table alone.
        writer.AppendRecord();
        writer.SetValue(0, 5);
    }
    // Checked after both the refused and the abandoned write: the old content is intact and no
    // temporary file is left in the folder.
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("t.dbf")});

    // A folder that does not exist: an error naming the file.
    try {
        // The constructor itself must throw, before any record is added.
        TDbfWriter writer(dir.filePath(QStringLiteral("missing/x.dbf")), fields);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("x.dbf"))) << e.message().toStdString();
    }
}

// The limit counts cp1251 bytes, so ten Cyrillic letters fit. On a clash the end of the name gives
// way to a number, and letter case is ignored: "document_nx" is cut to "document_n", which clashes
// with DOCUMENT_N, then "document_1" clashes with DOCUMENT_1, so it becomes "document_2".
TEST(DbfTable, FieldNamesAreCutToTenBytesAndKeptUnique)
{
    struct Case
    {
        QString name;
        QString expected;
    };
    const QList<Case> cases{
        {QStringLiteral("DOCUMENT_NUMBER"), QStringLiteral("DOCUMENT_N")},
        {QStringLiteral("DOCUMENT_NAME"), QStringLiteral("DOCUMENT_1")},
        {QStringLiteral("document_nx"), QStringLiteral("document_2")},
        {QStringLiteral("Наименование"), QStringLiteral("Наименован")},
        {QStringLiteral("Наименован"), QStringLiteral("Наименова1")},
        {QString(), QStringLiteral("FIELD")},
        {QStringLiteral("✓"), QStringLiteral("?")},
    };
    // UniqueDbfFieldName adds each name it gives out to this list, so the cases depend on one
    // another and on their order.
    QStringList taken;
    for (const Case &c : cases)
        EXPECT_EQ(UniqueDbfFieldName(c.name, taken), c.expected) << c.name.toStdString();
}

TEST_F(SDTest, ExportWritesOneFieldPerColumnWithItsTypeAndEveryRow)
{
    Direct(QStringLiteral(
        "create table src (s smallint, i integer, b bigint, n numeric(15,2), m numeric(4,1), d double precision, "
        "dt date, ts timestamp, tm time, ok boolean, long_text varchar(300), code char(3), memo blob sub_type text, "
        "very_long_column_a integer, very_long_column_b integer)"));
    // The smallest smallint, integer and bigint need 6, 11 and 20 characters, exactly the widths
    // expected below, so a narrower field would make the export fail.
    Direct(QStringLiteral("insert into src values (-32768, -2147483648, -9223372036854775808, -1234567890123.45, "
                          "-999.9, 2.5, '2024-01-31', '2024-01-31 13:14:15', '07:08:09', true, 'Привет, мир', "
                          "'ab', 'Длинный текст', 1, 2)"));
    Direct(QStringLiteral("insert into src (s) values (null)"));
    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    // Sorting nulls last fixes the order: record 0 is the filled row and record 1 the row of
    // nulls.
    session->ExecuteSQL(query.get(), QStringLiteral("select * from src order by s nulls last"), nullptr, nullptr);

    // Long and unlimited texts are both held to 254 characters, and date-times and times become
    // fixed texts of 19 and 8. The two very long column names share their first ten characters, so
    // the second ends in a number.
    const QVector<TDbfField> expected{
        {QStringLiteral("S"), 'N', 6, 0},           {QStringLiteral("I"), 'N', 11, 0},
        {QStringLiteral("B"), 'N', 20, 0},          {QStringLiteral("N"), 'N', 20, 2},
        {QStringLiteral("M"), 'N', 7, 1},           {QStringLiteral("D"), 'F', 20, 6},
        {QStringLiteral("DT"), 'D', 8, 0},          {QStringLiteral("TS"), 'C', 19, 0},
        {QStringLiteral("TM"), 'C', 8, 0},          {QStringLiteral("OK"), 'L', 1, 0},
        {QStringLiteral("LONG_TEXT"), 'C', 254, 0}, {QStringLiteral("CODE"), 'C', 3, 0},
        {QStringLiteral("MEMO"), 'C', 254, 0},      {QStringLiteral("VERY_LONG_"), 'N', 11, 0},
        {QStringLiteral("VERY_LONG1"), 'N', 11, 0},
    };
    EXPECT_EQ(DbfFieldsOf(query.get()), expected);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("src.dbf"));
    // Puts a file that is not a table under the target name, to show that the export replaces it
    // whole.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an earlier export");
    old.close();
    const QDate today(2026, 12, 15);
    // Without a template the fields are derived from the query's columns, so the header must match
    // the list checked above.
    ExportDataSetToDbf(query.get(), path, nullptr, today);

    const QByteArray bytes = ReadBytes(path);
    ExpectHeader(bytes, expected, 2, today);
    int length = 1;
    for (const TDbfField &field : expected)
        length += field.Width;
    const QByteArray first = Record(bytes, int(expected.size()), length, 0);
    const QByteArray text = ToCp1251(QStringLiteral("Привет, мир"));
    EXPECT_EQ(first.left(1 + 6 + 11 + 20 + 20 + 7),
              " -32768-2147483648-9223372036854775808" + QByteArray(3, ' ') + "-1234567890123.45" + " -999.9");
    // The first five fields and the flag take 65 bytes; the next five, D to OK, take 56. LONG_TEXT
    // therefore starts at byte 121.
    EXPECT_EQ(first.mid(1 + 6 + 11 + 20 + 20 + 7, 20 + 8 + 19 + 8 + 1),
              QByteArray(12, ' ') + "2.500000" + "20240131" + "31.01.2024 13:14:15" + "07:08:09" + "T");
    EXPECT_EQ(first.mid(1 + 6 + 11 + 20 + 20 + 7 + 56, 254), text + QByteArray(254 - text.size(), ' '));
    const QByteArray second = Record(bytes, int(expected.size()), length, 1);
    // Everything before the logical field is blank for the null row; OK itself sits at byte 120
    // and holds "?".
    EXPECT_EQ(second.left(1 + 6 + 11 + 20 + 20 + 7 + 20 + 8 + 19 + 8),
              QByteArray(1 + 6 + 11 + 20 + 20 + 7 + 20 + 8 + 19 + 8, ' '));
    EXPECT_EQ(second.at(1 + 6 + 11 + 20 + 20 + 7 + 20 + 8 + 19 + 8), '?');

    TReadBack table(path);
    ASSERT_TRUE(table.handle);
    EXPECT_EQ(table.Text(0, 10), QStringLiteral("Привет, мир"));
    EXPECT_EQ(table.Text(0, 12), QStringLiteral("Длинный текст"));
    EXPECT_EQ(table.Text(0, 11), QStringLiteral("ab"));
}

TEST_F(SDTest, ExportIntoTemplateFillsFieldsOfTheSameNameOnly)
{
    Direct(QStringLiteral("create table src (id integer, name varchar(20), photo blob sub_type binary)"));
    Direct(QStringLiteral("insert into src values (5, 'Ёлка', null)"));
    TSDSession *session = OpenSession();
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    session->ExecuteSQL(query.get(), QStringLiteral("select id, name, photo from src"), nullptr, nullptr);

    try {
        // With no template every column needs a field of its own, and a binary blob has none to go
        // to. The export below succeeds with the same query because the template has no PHOTO
        // field.
        DbfFieldsOf(query.get());
        FAIL() << "binary blobs are refused";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("PHOTO"))) << e.message().toStdString();
    }

    // The template decides order, widths and the spelling of the names, and columns are matched
    // ignoring case. NAME is cut to three bytes, EXTRA has no column and stays blank, and Id takes
    // the 5, right-aligned in four.
    const QVector<TDbfField> shape{
        {QStringLiteral("name"), 'C', 3, 0}, {QStringLiteral("EXTRA"), 'N', 5, 2}, {QStringLiteral("Id"), 'N', 4, 0}};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.dbf"));
    ExportDataSetToDbf(query.get(), path, &shape, QDate(2024, 1, 1));
    const QByteArray bytes = ReadBytes(path);
    ExpectHeader(bytes, shape, 1, QDate(2024, 1, 1));
    EXPECT_EQ(Record(bytes, 3, 1 + 3 + 5 + 4, 0), " " + ToCp1251(QStringLiteral("Ёлк")) + QByteArray(5, ' ') + "   5");
}
