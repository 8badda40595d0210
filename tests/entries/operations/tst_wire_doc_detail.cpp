/*
 * Checks the field settings kept for each business process: how they are written and read, how the
 * editor marks rows, what the picker lists and how a picked name becomes a formula reference. The
 * fixtures store a process whose document class gives the settings file its name, then point the
 * global reports folder at a temporary directory. Tests put a file there by hand or through the
 * save functions and read it back through CreateFromSettings, which Fields copies into comparable
 * values. An XML file is preferred to the older text file, and saving moves the text file aside.
 * Folder and packed mode are process-wide, so they must be restored after each test.
 */
#include "entries_fixture.h"

#include "operations/wire_doc_detail.h"
#include "operations/wire_setting_export.h"
#include "form_registry.h"
#include "form_services.h"
#include "operation_forms/wire_doc_detail_form.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A plain copy of one settings field, so that whole lists can be compared with == and a test pins
// number, order and attributes at once.
struct Field
{
    qint64 id;
    QString name;
    QString table;
    QString type;
    bool isObject;
    QString info;
    bool operator==(const Field &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Field;
// without it a failed comparison would not print readable values.
void PrintTo(const Field &f, std::ostream *os)
{
    *os << f.id << ' ' << f.name.toStdString() << ' ' << f.table.toStdString() << ' ' << f.type.toStdString() << ' '
        << f.isObject << ' ' << f.info.toStdString();
}

} // namespace

class WireDocDetails : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        auto *p = New<TpdFinProcessIn>();
        p->SetKod(QStringLiteral("WD"));
        p->SetName(QStringLiteral("Документы"));
        p->SetPDSClass(QStringLiteral("TpdTestFlowDoc"));
        p->Save();
        // Kept as the process that Fields falls back on when a test names none.
        process = p->GetID();
        session->Commit();
        // Both globals are read before they are overwritten below, because TearDown has nothing
        // else to restore them from.
        savedFolder = GetReportsFolder();
        savedPacked = PackedMode;
        // The trailing slash matters: the file name is appended directly to the folder, as the
        // message checked for a missing file shows.
        SetReportsFolder(reports.path() + QLatin1Char('/'));
        PackedMode = false;
        // Opening a QFile for writing does not create directories, so Write would fail without
        // this one.
        QDir(reports.path()).mkpath(QStringLiteral("Wire"));
    }

    void TearDown() override
    {
        SetReportsFolder(savedFolder);
        PackedMode = savedPacked;
        EntriesTest::TearDown();
    }

    QString Path(const QString &name) const { return reports.path() + QStringLiteral("/Wire/") + name; }

    // A failed ASSERT leaves only this helper, not the calling test. The QFile destructor closes
    // the file, so the bytes are written out by the time the helper returns.
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A missing file and an empty one both give an empty array, so tests that care about absence
    // ask QFile::exists.
    QByteArray Read(const QString &name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Loads one kind of field, wfkDocument or wfkLines, and copies the values out, so the result
    // does not depend on the list. A null process ID means the fixture's own process.
    QList<Field> Fields(int kind, TObjectID of = TObjectID())
    {
        TFWPtr<TpdWireDocDetailList> list(
            TpdWireDocDetailList::CreateFromSettings(session, kind, of.isNull() ? process : of));
        QList<Field> fields;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdWireDocDetail *f = list->Item(i);
            fields.append(
                {f->GetID().toInt(), f->NamePd(), f->TableName(), f->PropType(), f->IsObject(), f->DocInfo()});
        }
        return fields;
    }

    QTemporaryDir reports;
    TObjectID process;
    QString savedFolder;
    bool savedPacked = true;
};

TEST_F(WireDocDetails, TheEditorsFileIsWrittenInAttributeOrderAndReadBack)
{
    // An older text file is put in place first, so that the save has something to move aside.
    Write(QStringLiteral("WireTpdTestFlowDoc"), "title\r\n_aDocFields_:\r\nOld\r\n");
    SaveWireSettings(QStringLiteral("TpdTestFlowDoc"),
                     {{QStringLiteral("OrgId"), true, QStringLiteral("org"), QStringLiteral("TObjectID")},
                      {QStringLiteral("Сумма"), false, QString(), QStringLiteral("Double")}},
                     {{QStringLiteral("PSum"), false, QString(), QStringLiteral("Double")}});
    // The comparison is byte for byte: CRLF after the declaration and at the very end, LF
    // everywhere between, and an empty TableName still written as an attribute.
    EXPECT_EQ(Read(QStringLiteral("WireTpdTestFlowDoc.xml")).toStdString(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<root>\n"
                          "  <wire PDSClass=\"TpdTestFlowDoc\">\n"
                          "    <doc>\n"
                          "      <field NamePD=\"OrgId\" IsObject=\"true\" TableName=\"org\" PropType=\"TObjectID\"/>\n"
                          "      <field NamePD=\"Сумма\" IsObject=\"false\" TableName=\"\" PropType=\"Double\"/>\n"
                          "    </doc>\n"
                          "    <lines>\n"
                          "      <field NamePD=\"PSum\" IsObject=\"false\" TableName=\"\" PropType=\"Double\"/>\n"
                          "    </lines>\n"
                          "  </wire>\n"
                          "</root>\r\n"));
    // The older text file gave way to the XML one.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("WireTpdTestFlowDoc"))));
    // The text file is renamed with its content untouched, not rewritten.
    EXPECT_EQ(Read(QStringLiteral("WireTpdTestFlowDoc_del")), QByteArray("title\r\n_aDocFields_:\r\nOld\r\n"));

    // Fields from XML are numbered by position, document fields from 0 and line fields from 10000,
    // so the two kinds do not collide here.
    EXPECT_EQ(Fields(wfkDocument),
              (QList<Field>{{0, "OrgId", "org", "TObjectID", true, ""}, {1, "Сумма", "", "Double", false, ""}}));
    EXPECT_EQ(Fields(wfkLines), (QList<Field>{{10000, "PSum", "", "Double", false, ""}}));
}

TEST_F(WireDocDetails, AttributesReadAsTheFileGivesThem)
{
    // IsObject is true for "TRUE" and "1" and false for "yes", "0" or no attribute. Other missing
    // attributes read as empty strings, and a field with no attributes at all still takes its
    // number, here 4.
    Write(QStringLiteral("WireTpdTestFlowDoc.xml"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><wire><doc>"
                                                    "<field NamePD=\"A\" IsObject=\"TRUE\" DocInfo=\"Контрагент\"/>"
                                                    "<field NamePD=\"B\" IsObject=\"yes\"/>"
                                                    "<field NamePD=\"C\" IsObject=\"1\"/>"
                                                    "<field NamePD=\"D\" IsObject=\"0\"/>"
                                                    "<field/>"
                                                    "</doc></wire></root>");
    EXPECT_EQ(Fields(wfkDocument), (QList<Field>{{0, "A", "", "", true, "Контрагент"},
                                                 {1, "B", "", "", false, ""},
                                                 {2, "C", "", "", true, ""},
                                                 {3, "D", "", "", false, ""},
                                                 {4, "", "", "", false, ""}}));
    // No "lines" element: no line fields.
    EXPECT_TRUE(Fields(wfkLines).isEmpty());
}

TEST_F(WireDocDetails, AFileThatCannotBeReadOrReachesOutsideGivesNoFields)
{
    QTemporaryDir outside;
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("Leaked");
    secret.close();
    // This text declares an entity whose content is a file outside the reports folder. Were it
    // resolved, a field named "Leaked" would appear.
    const QByteArray hostile = "<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file://" +
                               secret.fileName().toUtf8() +
                               "\">]><root><wire><doc><field NamePD=\"&x;\"/></doc></wire></root>";
    // The first text breaks off before its closing tags. Field A is complete by then, yet the
    // whole file must give nothing rather than the part read so far.
    for (const QByteArray &text : {QByteArray("<root><wire><doc><field NamePD=\"A\"/></doc>"), hostile}) {
        Write(QStringLiteral("WireTpdTestFlowDoc.xml"), text);
        EXPECT_TRUE(Fields(wfkDocument).isEmpty());
    }
}

TEST_F(WireDocDetails, TheOlderTextFileGivesNamesNumberedByTheirLines)
{
    Write(QStringLiteral("WireTpdTestFlowDoc"), ToCp1251(QStringLiteral("Заголовок\r\nмусор\r\n_aDocFields_:\r\n"
                                                                        "Num\r\nОрганизация\r\n_aLinesFields_:\r\n"
                                                                        "PSum*\r\n")));
    EXPECT_EQ(Fields(wfkDocument),
              (QList<Field>{{3, "Num", "", "", false, ""}, {4, "Организация", "", "", false, ""}}));
    EXPECT_EQ(Fields(wfkLines), (QList<Field>{{6, "PSum*", "", "", false, ""}}));

    // The first line is a title even when it is a marker.
    Write(QStringLiteral("WireTpdTestFlowDoc"), "_aDocFields_:\nA\n_aLinesFields_:\nB\n");
    EXPECT_TRUE(Fields(wfkDocument).isEmpty());
    EXPECT_EQ(Fields(wfkLines), (QList<Field>{{3, "B", "", "", false, ""}}));

    QFile::remove(Path(QStringLiteral("WireTpdTestFlowDoc")));
    // With neither file present the load throws. The message names the text file, without the .xml
    // extension, and joins the folder and a backslash path as they are.
    try {
        Fields(wfkDocument);
        FAIL() << "a missing file must raise";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Файл ") + GetReportsFolder() + QStringLiteral("Wire\\WireTpdTestFlowDoc не найден!"));
    }
}

TEST_F(WireDocDetails, InPackedModeTheFileComesFromTheStore)
{
    // Nothing can come from the disk folder now; TearDown puts both globals back.
    SetReportsFolder(QString());
    PackedMode = true;
    const QString key = QStringLiteral("Wire\\WireTpdTestFlowDoc.xml");
    // Packs a single entry under the key and loads it into the store. The pack is closed first so
    // that its bytes are on disk when LoadFromFile opens it.
    const auto loadPack = [&](const QString &text) {
        QFile pack(reports.filePath(QStringLiteral("wire.bin")));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write(TKorvelBin::Pack({{key, text}}));
        pack.close();
        KorvelBin().LoadFromFile(pack.fileName());
    };
    loadPack(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><wire><lines>"
                            "<field NamePD=\"Количество\" PropType=\"Double\"/></lines></wire></root>"));
    // The fields are read before the entry is replaced with empty text and compared only
    // afterwards, so these settings do not linger in the shared store.
    const QList<Field> fields = Fields(wfkLines);
    loadPack(QString());
    EXPECT_EQ(fields, (QList<Field>{{10000, "Количество", "", "Double", false, ""}}));
}

// --- the editor's rows ---

namespace {

// Name and mark of each row, with the running number.
QStringList Marks(TpdWireDocDetailList *rows)
{
    QStringList marks;
    // Only rows with an empty mark are skipped. A row that was ticked and unticked holds "F" and
    // is still listed, so an empty result means that no row was ever marked.
    for (int i = 0; i < rows->GetCount(); ++i) {
        TpdWireDocDetail *row = rows->Item(i);
        if (!row->Choosed().isEmpty())
            marks << QString::number(row->GetID().toInt()) + QLatin1Char(':') + row->NamePd() + QLatin1Char('=') +
                         row->Choosed();
    }
    return marks;
}

// Finds the first row with exactly this name, case included, or returns nullptr. The pointer
// refers to the row inside the list, so toggling it changes what is saved later.
TpdWireDocDetail *RowNamed(TpdWireDocDetailList *rows, const QString &name)
{
    for (int i = 0; i < rows->GetCount(); ++i)
        if (rows->Item(i)->NamePd() == name)
            return rows->Item(i);
    return nullptr;
}

} // namespace

// Adds a process whose document class has both document and line fields, which the editor's rows
// are built from.
class WireSettingEditor : public WireDocDetails
{
protected:
    void SetUp() override
    {
        WireDocDetails::SetUp();
        auto *p = New<TpdFinProcessIn>();
        p->SetKod(QStringLiteral("BP"));
        p->SetName(QStringLiteral("Книга покупок"));
        p->SetPDSClass(QStringLiteral("TpdFinEntBookPurchasesDoc"));
        p->Save();
        books = p->GetID();
        session->Commit();
    }

    TObjectID books;
    // The name without extension is the older text file; tests append ".xml" or "_del" for the
    // other two.
    const QString file = QStringLiteral("WireTpdFinEntBookPurchasesDoc");
};

TEST_F(WireSettingEditor, RowsDescribeTheDocumentAndItsLinesNumberedOnAcrossBoth)
{
    TWireSettingRows rows = LoadWireSettingRows(session, books);
    ASSERT_GT(rows.doc->GetCount(), 0);
    ASSERT_GT(rows.lines->GetCount(), 0);
    // Editor rows count from 1 and the lines go on from the document: with 30 document rows the
    // first line row would be 31. This differs from the numbers of fields read from a settings
    // file.
    EXPECT_EQ(rows.doc->Item(0)->GetID().toInt(), 1);
    EXPECT_EQ(rows.lines->Item(0)->GetID().toInt(), rows.doc->GetCount() + 1);
    TpdWireDocDetail *shema = RowNamed(rows.doc.get(), QStringLiteral("ShemaID"));
    ASSERT_NE(shema, nullptr);
    EXPECT_EQ(shema->FValue(), QStringLiteral("TObjectID"));
    EXPECT_EQ(shema->PropType(), QStringLiteral("TObjectID"));
    ASSERT_NE(RowNamed(rows.lines.get(), QStringLiteral("DocNum")), nullptr);
    // Without any settings file nothing is marked.
    EXPECT_TRUE(Marks(rows.doc.get()).isEmpty());
    EXPECT_TRUE(Marks(rows.lines.get()).isEmpty());
}

TEST_F(WireSettingEditor, MarksComeFromTheXmlFileExactlyOrFromTheTextFileInAnyCase)
{
    // With both files present only the XML one counts, so BuyDat stays unmarked. Names there must
    // match in case: "numall" does not mark NumAll.
    Write(file + QStringLiteral(".xml"), "<root><wire><doc><field NamePD=\"Info\"/><field NamePD=\"numall\"/></doc>"
                                         "<lines><field NamePD=\"DocNum\"/></lines></wire></root>");
    Write(file, "title\r\nShemaID\r\nINFO\r\nnumall*\r\n_aLinesFields_:\r\nbuydat\r\n");
    {
        TWireSettingRows rows = LoadWireSettingRows(session, books);
        EXPECT_EQ(Marks(rows.doc.get()),
                  QStringList{QString::number(RowNamed(rows.doc.get(), "Info")->GetID().toInt()) + ":Info=T"});
        EXPECT_EQ(Marks(rows.lines.get()),
                  QStringList{QString::number(RowNamed(rows.lines.get(), "DocNum")->GetID().toInt()) + ":DocNum=T"});
    }
    QFile::remove(Path(file + QStringLiteral(".xml")));
    TWireSettingRows rows = LoadWireSettingRows(session, books);
    QStringList doc;
    for (const QString &mark : Marks(rows.doc.get()))
        doc << mark.section(QLatin1Char(':'), 1);
    // The order is that of the rows, not of the file, where INFO comes before numall.
    EXPECT_EQ(doc, (QStringList{"NumAll=T", "Info=T"}));
    QStringList lines;
    for (const QString &mark : Marks(rows.lines.get()))
        lines << mark.section(QLatin1Char(':'), 1);
    EXPECT_EQ(lines, QStringList{"BuyDat=T"});
}

TEST_F(WireSettingEditor, TheMarkedRowsAreSavedAndReadBackAsTheFieldsOfTheProcess)
{
    Write(file, "title\r\n\r\nInfo\r\n");
    TWireSettingRows rows = LoadWireSettingRows(session, books);
    // Info starts as "T" from the text file, so two toggles bring it back to "T".
    ToggleWireSettingMark(RowNamed(rows.doc.get(), QStringLiteral("Info")));
    ToggleWireSettingMark(RowNamed(rows.doc.get(), QStringLiteral("Info")));
    EXPECT_EQ(RowNamed(rows.doc.get(), QStringLiteral("Info"))->Choosed(), QStringLiteral("T"));
    ToggleWireSettingMark(RowNamed(rows.doc.get(), QStringLiteral("ShemaID")));
    ToggleWireSettingMark(RowNamed(rows.lines.get(), QStringLiteral("DocNum")));
    // BuyDat starts without a mark: the first toggle gives "T", the second "F" rather than empty.
    // Such a row must not be saved.
    ToggleWireSettingMark(RowNamed(rows.lines.get(), QStringLiteral("BuyDat")));
    ToggleWireSettingMark(RowNamed(rows.lines.get(), QStringLiteral("BuyDat")));
    EXPECT_EQ(RowNamed(rows.lines.get(), QStringLiteral("BuyDat"))->Choosed(), QStringLiteral("F"));
    // The second save finds no text file any more and must leave the "_del" copy of the first one
    // intact.
    SaveWireSettingRows(rows);
    SaveWireSettingRows(rows);
    EXPECT_EQ(Read(file + QStringLiteral("_del")), QByteArray("title\r\n\r\nInfo\r\n"));
    EXPECT_FALSE(QFile::exists(Path(file)));

    QStringList doc;
    for (const Field &f : Fields(wfkDocument, books))
        doc << f.name + QLatin1Char('/') + (f.isObject ? "obj" : "val");
    // Size and membership are checked instead of order. ShemaID comes back as an object, its type
    // being TObjectID, and Info as a plain value.
    EXPECT_EQ(doc.size(), 2);
    EXPECT_TRUE(doc.contains(QStringLiteral("Info/val")));
    EXPECT_TRUE(doc.contains(QStringLiteral("ShemaID/obj")));
    EXPECT_EQ(Fields(wfkLines, books), (QList<Field>{{10000, "DocNum", "", "String", false, ""}}));
}

// --- the field picker ---

TEST_F(WireDocDetails, ThePickerListsTheDocumentOrTheLineFieldsOfTheProcess)
{
    SaveWireSettings(QStringLiteral("TpdTestFlowDoc"),
                     {{QStringLiteral("OrgId"), true, QStringLiteral("org"), QStringLiteral("TObjectID")},
                      {QStringLiteral("Info"), false, QString(), QStringLiteral("String")}},
                     {{QStringLiteral("PSum*"), false, QString(), QStringLiteral("Double")}});
    EXPECT_NE(FindFormClass(QStringLiteral("TFormWireDocDetail")), nullptr);
    EXPECT_NE(FormServices()->FindTreeNodeByNum(1245), nullptr);
    // List 1 shows the document fields and list 2 the line fields of the process given as filter.
    auto *doc = Open<TFormWireDocDetail>(1, IDToStr(process));
    EXPECT_EQ(Column(doc, QStringLiteral("NamePd")), (QStringList{"OrgId", "Info"}));
    EXPECT_FALSE(VisibleCaptions(doc->Grid()).contains(QStringLiteral("Значение")));
    EXPECT_TRUE(VisibleCaptions(doc->Grid()).contains(QStringLiteral("Название")));
    auto *lines = Open<TFormWireDocDetail>(2, IDToStr(process));
    // The picker keeps the asterisk; it is dropped only when the name becomes a reference.
    EXPECT_EQ(Column(lines, QStringLiteral("NamePd")), QStringList{"PSum*"});
}

// The name goes into square brackets, with a leading dot for a line field. Only the first asterisk
// goes, wherever it stands: "*A*B" as a line field becomes "[.A*B]".
TEST(WireFieldReference, APickedFieldBecomesAReferenceWithoutItsFirstAsterisk)
{
    const struct
    {
        const char *name;
        bool line;
        const char *reference;
    } cases[] = {{"PSumTotal", false, "[PSumTotal]"},
                 {"PSum", true, "[.PSum]"},
                 {"Org*", false, "[Org]"},
                 {"*A*B", true, "[.A*B]"},
                 {"Org.Name", false, "[Org.Name]"}};
    for (const auto &c : cases)
        EXPECT_EQ(WireFieldReference(QString::fromUtf8(c.name), c.line), QString::fromUtf8(c.reference)) << c.name;
}
