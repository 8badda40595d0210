// Text-list objects: domain objects kept as lines of a Windows-1251 file,
// edited directly and through the list dataset.
#include "dataset/pd_list_dataset.h"
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"
#include "txt/fw_codepage.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "txt/fw_pd_txt.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// A report line: name, width and a free comment.
class TpdTestReportTxt : public TpdObjectTxt
{
    // Kind has no WRITE accessor, so callers change the index inside the pick object, never the
    // pointer. It is also left out of the text fields below, so a pick is not stored in the file.
    Q_GADGET
    FW_PD_CLASS(TpdTestReportTxt, TpdObjectTxt)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(TPickObject *Kind READ Kind)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    int Width() const { return m_width; }
    void SetWidth(int value) { SetIntegerValue(m_width, value); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value) { SetStringValue(m_comment, value); }
    TPickObject *Kind() const { return m_kind; }

    // Joins the values that follow the identifier, which is not part of the result. An empty
    // comment still leaves its separator: name "Касса", width 10 and no comment give
    // "Касса\t10\t". The byte-for-byte test depends on that trailing TAB.
    QString GetTextFields() const override
    {
        return QStringList{m_name, QString::number(m_width), m_comment}.join(QLatin1Char('\t'));
    }
    // Field 0 is the identifier, so the object's own values start at 1. QStringList::value()
    // returns an empty string for a missing index, so a short line gives empty text and width 0
    // instead of reading out of range. Loading goes through the same setters as editing, yet a
    // freshly read object must report itself unmodified.
    void SetTextFields(const QStringList &fields) override
    {
        SetName(fields.value(1));
        SetWidth(fields.value(2).toInt());
        SetComment(fields.value(3));
    }

protected:
    TpdTestReportTxt() = default;
    // Kind() stays null until this hook has run. The base step comes first, and the pick object is
    // then created with this object as its first argument.
    void AfterConstruction() override
    {
        TpdObjectTxt::AfterConstruction();
        m_kind = TPickObject::CreateWithNames(this, {QStringLiteral("Список"), QStringLiteral("Отчёт")});
    }

private:
    QString m_name;
    int m_width = 0;
    QString m_comment;
    TPickObject *m_kind = nullptr;
};

// Five lines but two records: a comment, record 5, a blank line, a comment that has a TAB after
// the semicolon, and record 7. The highest identifier is 7, so the next new object is expected to
// get 8.
const QByteArray SampleFile = ToCp1251(QStringLiteral("; Отчёты кассы\r\n"
                                                      "5\tКасса\t10\t\r\n"
                                                      "\r\n"
                                                      ";\tстарый\r\n"
                                                      "7\tБанк\t20\tпримечание\r\n"));

class TextList : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        // Files on disk unless a test reads the packed store.
        PackedMode = false;
        ASSERT_TRUE(dir.isValid());
        fileName = dir.filePath(QStringLiteral("Reports.list"));
        Write(SampleFile);
    }
    // Undoes the mode set in SetUp and empties the store before the base teardown, so lines put
    // there by the packed-mode test do not reach a later test.
    void TearDown() override
    {
        PackedMode = true;
        KorvelBin().Clear();
        StorageTest<MemStorage>::TearDown();
    }
    // WriteOnly truncates, so the content is replaced as a whole. The local QFile closes on
    // return, which flushes the bytes before a list reads them.
    void Write(const QByteArray &bytes)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Opened without the Text flag, so CR LF pairs are compared as they are on disk. A file that
    // cannot be opened gives an empty array, the same result as an empty file.
    QByteArray FileBytes()
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A default startID makes the items take identifiers from their first field; a set one numbers
    // them instead. The path is read from fileName at the call, so a test can redirect it
    // beforehand.
    TpdListTxt *Open(TObjectID startID = TObjectID())
    {
        return TpdListTxt::CreateFromFile(session, &TpdTestReportTxt::Class(), startID, fileName);
    }
    // The cast is unchecked; it holds because Open passes the TpdTestReportTxt class for the
    // items.
    TpdTestReportTxt *Report(TpdListTxt *list, int index) { return static_cast<TpdTestReportTxt *>(list->GetItemTxt(index)); }

    QTemporaryDir dir;
    QString fileName;
};

} // namespace

TEST_F(TextList, ReadsRecordsAndWritesTheFileBackByteForByte)
{
    TpdListTxt *list = Open();
    ASSERT_EQ(list->GetCount(), 2);
    TpdTestReportTxt *cash = Report(list, 0);
    EXPECT_EQ(cash->GetID(), TObjectID::fromInt(5));
    EXPECT_EQ(cash->Name(), QStringLiteral("Касса"));
    EXPECT_EQ(cash->Width(), 10);
    EXPECT_EQ(cash->Comment(), QString()); // the trailing TAB gives an empty last field
    EXPECT_FALSE(cash->GetModified());
    EXPECT_EQ(list->LastID(), TObjectID::fromInt(7));
    EXPECT_EQ(list->GetLines().size(), 5);

    // Saving an unchanged object must reproduce comments, the blank line, the trailing TAB and the
    // line ends exactly.
    cash->Save();
    EXPECT_EQ(FileBytes(), SampleFile);

    Report(list, 1)->SetWidth(25);
    Report(list, 1)->Save();
    EXPECT_FALSE(Report(list, 1)->GetModified());
    // The expected bytes are the sample with one width changed from 20 to 25, so damage to another
    // line would fail the comparison.
    QByteArray expected = SampleFile;
    expected.replace(ToCp1251(QStringLiteral("7\tБанк\t20")), ToCp1251(QStringLiteral("7\tБанк\t25")));
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(TextList, StartIdNumbersTheItemsInFileOrder)
{
    Write(ToCp1251(QStringLiteral("5\tA\t1\t\n;x\n5\tB\t2\t\nzz\tC\t3\t\n")));
    TpdListTxt *numbered = Open(TObjectID::fromInt(100));
    ASSERT_EQ(numbered->GetCount(), 3);
    // Starting from 100 the items get 101, 102 and 103. The fields 5, 5 and "zz" are ignored, and
    // the ";x" line uses up no number.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(numbered->GetItem(i)->GetID(), TObjectID::fromInt(101 + i));
    EXPECT_EQ(numbered->LastID(), TObjectID::fromInt(103));

    // Without a start number the fields count again. Both records with 5 remain separate items,
    // which is why "zz" is still at index 2.
    TpdListTxt *byField = Open();
    EXPECT_EQ(byField->GetItem(2)->GetID(), TObjectID()); // "zz" is no number
}

TEST_F(TextList, ANewObjectGetsItsIdentifierOnTheFirstSaveAndItsLineOnTheSecond)
{
    TpdListTxt *list = Open();
    auto *added = static_cast<TpdTestReportTxt *>(list->Append());
    added->SetName(QStringLiteral("Склад"));
    added->SetWidth(3);
    added->Save();
    // One more than the highest identifier in the file, 7. This save leaves the file alone; the
    // next one appends the line at the end.
    EXPECT_EQ(added->GetID(), TObjectID::fromInt(8));
    EXPECT_EQ(FileBytes(), SampleFile);
    added->Save();
    EXPECT_EQ(FileBytes(), SampleFile + ToCp1251(QStringLiteral("8\tСклад\t3\t\r\n")));
}

TEST_F(TextList, DeleteRemovesTheLineAndRewritesTheFileEvenWithoutOne)
{
    TpdListTxt *list = Open();
    Report(list, 0)->Delete();
    // The object stays in the list; its owner removes it.
    EXPECT_EQ(list->GetCount(), 2);
    QByteArray expected = SampleFile;
    expected.replace(ToCp1251(QStringLiteral("5\tКасса\t10\t\r\n")), QByteArray());
    EXPECT_EQ(FileBytes(), expected);

    // With the file gone, the text can come only from the lines the list holds in memory. Delete
    // finds no line to remove but still writes them all out.
    ASSERT_TRUE(QFile::remove(fileName));
    Report(list, 0)->Delete(); // its line is gone already
    EXPECT_EQ(FileBytes(), expected);
}

TEST_F(TextList, AMissingFileGivesAnEmptyListAndAFirstSaveCreatesIt)
{
    fileName = dir.filePath(QStringLiteral("none.list"));
    TpdListTxt *list = Open();
    EXPECT_EQ(list->GetCount(), 0);
    auto *added = static_cast<TpdTestReportTxt *>(list->Append());
    added->SetName(QStringLiteral("Первый"));
    // The first of the two saves assigns the identifier, 1 for an empty list, and the second
    // writes the line. The untouched width is written as 0.
    added->Save();
    added->Save();
    EXPECT_EQ(FileBytes(), ToCp1251(QStringLiteral("1\tПервый\t0\t\r\n")));
}

TEST_F(TextList, InPackedModeTheLinesComeFromTheStore)
{
    PackedMode = true;
    fileName = QStringLiteral("FormSettings\\Reports.list");
    // Nothing is stored under this name yet, which gives an empty list and no error.
    EXPECT_EQ(Open()->GetCount(), 0);
    // The store is filled with decoded text, not Windows-1251 bytes, and under the normalized form
    // of the backslash path that Open is given.
    KorvelBin().SetValue(TKorvelBin::NormalizeKey(fileName), FromCp1251(SampleFile));
    TpdListTxt *list = Open();
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Report(list, 1)->Name(), QStringLiteral("Банк"));
    EXPECT_EQ(list->GetLines().first(), QStringLiteral("; Отчёты кассы"));
}

TEST_F(TextList, AssignPropertiesCopiesValuesAndPickButNotTheIdentifier)
{
    TpdListTxt *list = Open();
    TpdTestReportTxt *cash = Report(list, 0);
    TpdTestReportTxt *bank = Report(list, 1);
    // Kind is not in the file, so the pick is set by hand to give Assign something to copy.
    bank->Kind()->SetValueIndex(1);
    cash->Assign(bank);
    EXPECT_EQ(cash->GetID(), TObjectID::fromInt(5));
    EXPECT_EQ(cash->Name(), QStringLiteral("Банк"));
    EXPECT_EQ(cash->Width(), 20);
    EXPECT_EQ(cash->Comment(), QStringLiteral("примечание"));
    EXPECT_EQ(cash->Kind()->ValueIndex(), 1);
    EXPECT_EQ(cash->Lock(), int(lrLocked));
}

TEST_F(TextList, TheListDatasetEditsTheFile)
{
    TpdListTxt *list = Open();
    TPDListDataset ds;
    ds.SetPDList(list);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Last();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Comment"))->SetAsString(QStringLiteral("новое"));
    // Posting is enough to rewrite the line of record 7; the test makes no separate Save call.
    ds.Post();
    EXPECT_TRUE(FileBytes().contains(ToCp1251(QStringLiteral("7\tБанк\t20\tновое\r\n"))));

    // Inserted and posted: the line is written on posting.
    ds.Append();
    ds.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Склад"));
    EXPECT_FALSE(FileBytes().contains(ToCp1251(QStringLiteral("Склад"))));
    // One Post both assigns identifier 8 and writes the line, where an object saved directly needs
    // two saves.
    ds.Post();
    EXPECT_TRUE(FileBytes().endsWith(ToCp1251(QStringLiteral("8\tСклад\t0\t\r\n"))));

    ds.First();
    // Unlike Delete on the object itself, deleting through the dataset also takes the item out:
    // three records become two. The comment line at the top of the file stays.
    ds.Delete();
    EXPECT_FALSE(FileBytes().contains(ToCp1251(QStringLiteral("Касса"))));
    EXPECT_TRUE(FileBytes().startsWith(ToCp1251(QStringLiteral("; Отчёты кассы\r\n"))));
    EXPECT_EQ(ds.RecordCount(), 2);
    // Detaches the list before ds goes out of scope.
    ds.SetPDList(nullptr);
}

#include "tst_pd_txt.moc"
