/*
 * Checks the text list file class and the two helpers it is tested with: splitting a line into
 * parts and converting to and from Windows-1251. The fixture writes a sample list into a temporary
 * folder and loads it, so a test starts with the same content on disk and in memory. Tests then
 * either change records through the object and compare the raw bytes on disk, or put other bytes
 * under the same path and call Load again, because the object keeps working on the lines it loaded
 * before.
 */
#include "txt/fw_codepage.h"
#include "txt/fw_txt_file.h"

#include "fw_errors.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result with non-empty bytes.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE leaves only this function: the failure is recorded, but the calling test runs
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A report list as the shared data holds it: comments, an empty line, a
// trailing TAB, Cyrillic in Windows-1251, CR LF breaks.
QByteArray TxtSampleFile()
{
    return ToCp1251(QStringLiteral("; Отчёты бухгалтерии\r\n"
                                   "1\tОборотная ведомость\tturn.fr3\r\n"
                                   "\r\n"
                                   "; касса\r\n"
                                   "2\tКассовая книга\t\r\n"
                                   "7\tАкт сверки\tact.fr3\r\n"));
}

} // namespace

TEST(TxtSplitString, EmptyPartsCount)
{
    struct Case
    {
        QString text;
        QStringList parts;
    };
    // n separators give n + 1 parts: two TABs alone make three empty parts, and an empty text is
    // still one empty part.
    const QList<Case> cases = {
        {QString(), {QString()}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\t"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\t\t"), {QString(), QString(), QString()}},
        {QStringLiteral("1\t\tx"), {QStringLiteral("1"), QString(), QStringLiteral("x")}},
    };
    for (const Case &c : cases) {
        // The list starts filled, so a SplitString that appended instead of replacing would leave
        // "old" in front.
        QStringList list{QStringLiteral("old")};
        SplitString(c.text, QLatin1Char('\t'), list);
        EXPECT_EQ(list, c.parts);
    }
}

TEST(TxtCodepage, EveryByteRoundTripsAndLettersMatchTheStandardTable)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(ToCp1251(FromCp1251(all)), all);
    QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    ASSERT_NE(codec, nullptr);
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98) // unassigned in the code page
            continue;
        const QByteArray one(1, char(b));
        EXPECT_EQ(FromCp1251(one), codec->toUnicode(one)) << b;
    }
    // The emoji takes two UTF-16 units but must give a single "?". The byte literal is split
    // before the 5, since "\xB95" would be read as one longer hex escape.
    EXPECT_EQ(ToCp1251(QStringLiteral("Ёж №5 — ok 😀")), QByteArray("\xA8\xE6 \xB9" "5 \x97 ok ?"));
}

class TxtFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("Reports.list"));
        WriteBytes(path, TxtSampleFile());
        file.SetFileName(path);
        file.Load();
    }

    // Declared first and so destroyed last: the folder is removed after the file object is gone.
    QTemporaryDir dir;
    QString path;
    TTextListFile file;
};

TEST_F(TxtFileTest, ReadAndWrittenBackUnchangedIsByteExact)
{
    file.Save();
    EXPECT_EQ(ReadBytes(path), TxtSampleFile());
    // Rewriting a record with its own fields changes nothing either.
    file.SaveRecord(TObjectID::fromInt(2), QStringLiteral("Кассовая книга\t"));
    EXPECT_EQ(ReadBytes(path), TxtSampleFile());

    // Odd files too: LF and CR breaks mixed, no break at the end.
    const QByteArray odd = ToCp1251(QStringLiteral("1\tа\n;к\r2\tб\r\n\n3\tв"));
    WriteBytes(path, odd);
    // Without this Load, Save would write the sample lines over the odd bytes.
    file.Load();
    file.Save();
    EXPECT_EQ(ReadBytes(path), odd);
}

TEST_F(TxtFileTest, RecordsSkipCommentsAndKeepEmptyFields)
{
    // With an empty start identifier the records take theirs from the first field.
    const QList<TTextRecord> records = file.ReadRecords(TObjectID());
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).ID, TObjectID::fromInt(1));
    // The identifier's text stays in Fields as the first part, and the trailing TAB gives the
    // empty last one.
    EXPECT_EQ(records.at(1).Fields, QStringList({"2", "Кассовая книга", ""}));
    EXPECT_EQ(records.at(2).ID, TObjectID::fromInt(7));
    EXPECT_EQ(file.LastID(), TObjectID::fromInt(7));
    EXPECT_EQ(file.TakeNextID(), TObjectID::fromInt(8));

    // A start identifier numbers the records in file order.
    const QList<TTextRecord> numbered = file.ReadRecords(TObjectID::fromInt(100));
    EXPECT_EQ(numbered.at(0).ID, TObjectID::fromInt(101));
    EXPECT_EQ(numbered.at(1).ID, TObjectID::fromInt(102));
    EXPECT_EQ(numbered.at(2).ID, TObjectID::fromInt(103));
    EXPECT_EQ(file.LastID(), TObjectID::fromInt(103));

    WriteBytes(path, "x\tnot a number\r\n");
    file.Load();
    // Text that is no number gives an empty identifier without an exception, unlike a number out
    // of range.
    EXPECT_EQ(file.ReadRecords(TObjectID()).at(0).ID, TObjectID());
}

// An identifier past the identifier range must not wrap into another
// record's identifier: it is refused with the file and the line.
TEST_F(TxtFileTest, IdentifiersBeyondTheRangeAreRefusedWithFileAndLine)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString line;
    } cases[] = {
        {"huge", "1\ta\r\n;c\r\n99999999999999999999\tb\r\n", QStringLiteral("строка 3")},
        {"past the scaled range", "922337203685478\tb\r\n", QStringLiteral("строка 1")},
        {"negative", "1\ta\r\n-99999999999999999999\tb\r\n", QStringLiteral("строка 2")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.bytes);
        // Load stands outside the try because it has to accept these bytes; the refusal comes only
        // when ReadRecords turns the field into an identifier.
        file.Load();
        try {
            file.ReadRecords(TObjectID());
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.line)) << e.message().toStdString();
        }
    }

    // The largest identifier reads, but there is no next one.
    WriteBytes(path, "922337203685477\tb\r\n");
    file.Load();
    EXPECT_EQ(file.ReadRecords(TObjectID()).at(0).ID, TObjectID::fromInt(922337203685477));
    try {
        file.TakeNextID();
        ADD_FAILURE() << "wrapped around";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(path) && e.message().contains(QStringLiteral("строка 1")))
            << e.message().toStdString();
    }
    // The refused TakeNextID must leave the last identifier as it was.
    EXPECT_EQ(file.LastID(), TObjectID::fromInt(922337203685477));
    // Numbering from a start identifier stops at the range too.
    EXPECT_THROW(file.ReadRecords(TObjectID::fromInt(922337203685477)), Exception);
}

TEST_F(TxtFileTest, SavingAndDeletingKeepCommentsInPlace)
{
    // SaveRecord gets the text after the identifier. Record 2 exists, so its line is replaced
    // where it stands; 8 is new and goes to the end.
    file.SaveRecord(TObjectID::fromInt(2), QStringLiteral("Кассовая книга\tcash.fr3"));
    file.SaveRecord(TObjectID::fromInt(8), QStringLiteral("Новый\tnew.fr3"));
    file.DeleteRecord(TObjectID::fromInt(1));
    // No Save is called before this check: SaveRecord and DeleteRecord write the file themselves.
    EXPECT_EQ(FromCp1251(ReadBytes(path)), QStringLiteral("; Отчёты бухгалтерии\r\n"
                                                         "\r\n"
                                                         "; касса\r\n"
                                                         "2\tКассовая книга\tcash.fr3\r\n"
                                                         "7\tАкт сверки\tact.fr3\r\n"
                                                         "8\tНовый\tnew.fr3\r\n"));

    // Deleting a record the file does not hold still writes the file.
    WriteBytes(path, "changed behind our back");
    // What gets written is the content held in memory, so the foreign bytes are replaced, not
    // merged or read again.
    file.DeleteRecord(TObjectID::fromInt(99));
    EXPECT_EQ(ReadBytes(path), file.ToBytes());

    // Appending to a file without a final break starts a new line.
    WriteBytes(path, "1\ta");
    file.Load();
    file.SaveRecord(TObjectID::fromInt(2), QStringLiteral("b"));
    // The old last line gets its missing CR LF first; otherwise the two records would run together
    // as "1\ta2\tb".
    EXPECT_EQ(ReadBytes(path), QByteArray("1\ta\r\n2\tb\r\n"));
}

TEST_F(TxtFileTest, MissingFileAndFolder)
{
    TTextListFile missing(dir.filePath(QStringLiteral("none.list")));
    // Loading a file that does not exist is no error and gives an empty list.
    missing.Load();
    EXPECT_EQ(missing.LineCount(), 0);
    EXPECT_TRUE(missing.ReadRecords(TObjectID()).isEmpty());

    TTextListFile noFolder(dir.filePath(QStringLiteral("no/such/folder.list")));
    // Saving does not create missing folders; it throws.
    EXPECT_THROW(noFolder.SaveRecord(TObjectID::fromInt(1), QStringLiteral("x")), Exception);
}

TEST_F(TxtFileTest, ReadOnlyFileStaysAsItWas)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser);
    // Some accounts, such as root, may write despite the permissions, and then the save below
    // would not fail.
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "running with rights that ignore file permissions";
    EXPECT_THROW(file.SaveRecord(TObjectID::fromInt(1), QStringLiteral("x")), Exception);
    // A refused save must not have emptied or shortened the file on its way to the exception.
    EXPECT_EQ(ReadBytes(path), TxtSampleFile());
}
