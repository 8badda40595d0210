// Settings kept in text lists (report definitions, parameters, constants
// definitions, the reference-book catalogue, column, band and record-card
// settings) and "PrintReport.xml": reading with the strict and lenient
// conversions, writing back in Windows-1251 with CR LF, and the file names.
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes settings lists and PrintReport.xml into a temporary folder, reads them through the list
// classes, changes them and compares what ends up on disk. Write lays down the input, Read builds
// a list of the wanted class from it, and Bytes fetches the raw result. Where a file is looked for
// depends on process-wide state: PackedMode, ReportsFolder, the constant reader, the constant list
// and the KorvelBin store. SetUp remembers the first two and points them at the folder, and
// TearDown undoes them all so that no test leaks into the next. The base fixture is set up first
// and torn down last.
class ReportSettings : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        // The lists are read from disk unless a test turns packed mode on itself.
        PackedMode = false;
        ReportsFolder = dir.path();
    }
    void TearDown() override
    {
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        // A reader left installed would go on redirecting file names in later tests.
        SetConstantReader(nullptr);
        // The constant list is loaded while MainSession points to this test's session, so it is
        // freed before the base tear-down runs.
        FreeConstList();
        KorvelBin().Clear();
        StorageTest<MemStorage>::TearDown();
    }
    // The name may contain folders, which are created as needed. An existing file is replaced,
    // every line including the last ends in CR LF, and an empty string gives an empty line.
    QString Write(const QString &name, const QStringList &lines)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString &line : lines)
            file.write(ToCp1251(line) + "\r\n");
        return path;
    }
    // Opened without the Text flag, so CR LF arrives unchanged and the tests can compare line ends
    // byte by byte.
    QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
    // The template argument chooses the list class and with it the way columns are converted. A
    // column that is read strictly and does not parse throws out of this call.
    template<class L>
    L *Read(const QString &path)
    {
        return L::CreateFromFile(session, path);
    }

public:
    // Public because RoundTrip, a free function, builds its path from it. The folder and its
    // contents go away with the fixture.
    QTemporaryDir dir;

protected:
    bool savedPacked = true;
    QString savedFolder;
};

// Reads one line, writes the object back and compares the lines.
template<class L>
QString RoundTrip(ReportSettings &t, TDMSession *session, const QString &line)
{
    const QString path = t.dir.path() + QStringLiteral("/rt.list");
    // Every file kind uses this one path in turn, so the previous kind's file is removed first.
    QFile::remove(path);
    {
        // The inner scope closes the file, so its contents are flushed to disk before the list
        // opens it by name.
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(ToCp1251(line) + "\r\n");
    }
    auto *list = L::CreateFromFile(session, path);
    EXPECT_EQ(list->GetCount(), 1);
    auto *item = static_cast<TpdObjectTxt *>(list->GetItem(0));
    // GetTextFields leaves out the identifier, so it is put back in front with its tab to make the
    // line comparable with the input.
    const QString written = IDToStr(item->GetID()) + QLatin1Char('\t') + item->GetTextFields();
    // Freed only now that the result has been taken; the item belongs to the list.
    list->Free();
    return written;
}

} // namespace

TEST_F(ReportSettings, EveryFileKindRoundTripsItsFullLine)
{
    // The comparison is textual, so each line is given in the exact form in which the object
    // writes it: all columns present and numbers in their written spelling. A shortened line would
    // come back longer and fail.
    const struct
    {
        const char *kind;
        QString line;
        // Each instantiation of RoundTrip is a different function; wrapping them in one type lets
        // a single loop run through all the list classes.
        std::function<QString(ReportSettings &, TDMSession *, const QString &)> roundTrip;
    } cases[] = {
        {"Reports.list",
         QStringLiteral("-7\tOrgRep\tОрганизации\tСписок\t1\t1\tTpdOrg\tOrg\t0\tORG1\tOrg2\t1\t0\t1\t1\t1\t2.3\tOrgGrid\t1"),
         RoundTrip<TpdReportInfoList>},
        {"Nsi.list", QStringLiteral("3\tBANK\tБанки\tСправочник банков\t6020\tx=1"), RoundTrip<TpdNsiInfoList>},
        {"filter", QStringLiteral("5\t2\tOrgID\tОрганизация\tподсказка\t6002;1\t-1\tand org_id = :OrgID\t2\t10\t20\t5"
                                  "\t150\tВыберите\t3\tp=1"),
         RoundTrip<TpdReportInfoLineList>},
        {"Const.list", QStringLiteral("9\t1\tDATE_WORK\tРабочая дата\t\t\t0\t\t1\tОбщие\t0\t1.5\t-1\t0"),
         RoundTrip<TpdReportInfoConstList>},
        {"column", QStringLiteral("1\tСумма\tPSum\t80\tИтоги\t1\t3\t1\t0\t0\tPSum2\t,0.00\t0\t0\t0\t2\t1\t1\t4\tTpdDoc"
                                  "\t1\t2"),
         RoundTrip<TpdReportColumnList>},
        {"band", QStringLiteral("2\tИтоги\t1\t2"), RoundTrip<TpdReportBandList>},
        {"vcolumn", QStringLiteral("4\tНазвание\tName\t0\t2\t5\t1\t0"), RoundTrip<TpdReportVColumnList>},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.roundTrip(*this, session, c.line), c.line) << c.kind;
}

TEST_F(ReportSettings, ReportDefinitionFieldsAndLookups)
{
    const QString path = Write(QStringLiteral("Reports.list"),
                               {QStringLiteral("; каталог отчётов"), QStringLiteral("-7\tOrgRep"),
                                QStringLiteral("8\tSales\tПродажи\t\t1\t0\t\tFin\t0\tSALES\t\t0\t0\t1\t1\t0\t1.0")});
    auto *list = Read<TpdReportInfoList>(path);
    // Three lines were written, but the one starting with a semicolon is a comment and makes no
    // object.
    ASSERT_EQ(list->GetCount(), 2);
    // This line stops after the form name. Columns that are absent altogether read as 0 or as
    // empty text rather than failing.
    TpdReportInfo *shortLine = list->GetReportInfo(0);
    EXPECT_EQ(shortLine->FormName(), QStringLiteral("OrgRep"));
    EXPECT_EQ(shortLine->IsGrid(), 0);
    EXPECT_EQ(shortLine->TypeSessionIndex(), 0);
    EXPECT_TRUE(shortLine->Version().isEmpty());
    TpdReportInfo *sales = list->GetReportInfo(1);
    // The session column holds 1, and the pick turns that index into a name.
    EXPECT_EQ(sales->TypeSession()->GetName(), QStringLiteral("ReportsSession"));
    EXPECT_EQ(sales->FolderName(), QStringLiteral("Fin"));
    // Found under 7 although the line's identifier is -7.
    EXPECT_EQ(list->FindByTreeNum(7), shortLine);
    EXPECT_EQ(list->FindByCode(QStringLiteral("SALES")), sales);
    // Codes are tried before form names: SALES above matched a code, while OrgRep is nobody's code
    // and is found by its form name.
    EXPECT_EQ(list->FindByCode(QStringLiteral("OrgRep")), shortLine) << "FormName when no Kod matches";
    EXPECT_EQ(list->FindByCode(QStringLiteral("none")), nullptr);
    EXPECT_EQ(list->GetFirstReportInfo(), shortLine);
}

TEST_F(ReportSettings, ParameterDefaultsBooleansAndTrimming)
{
    const QString path =
        Write(QStringLiteral("X.filter"), {QStringLiteral("1\t3\tDat"), QStringLiteral("2\t0\t  Name  \tИмя\t\t\t1"),
                                           QStringLiteral("3\t0\tKod\tКод\t\t\tTrue\t\t\t\t\t\t\t\tx")});
    auto *list = Read<TpdReportInfoLineList>(path);
    ASSERT_EQ(list->GetCount(), 3);
    TpdReportInfoLine *dat = list->GetReportInfoLine(0);
    // The kind is stored as an index, here 3, and shown by name.
    EXPECT_EQ(dat->TypeObject()->GetName(), QStringLiteral("Дата"));
    // Absent and unparsable both give -1, so 0 is left to mean a real index.
    EXPECT_EQ(dat->IconIndex(), -1) << "absent icon index";
    EXPECT_FALSE(dat->NotNull());
    EXPECT_TRUE(list->GetReportInfoLine(1)->NotNull()) << "1 reads as true";
    EXPECT_TRUE(list->GetReportInfoLine(2)->NotNull()) << "True reads as true";
    EXPECT_EQ(list->GetReportInfoLine(2)->IconIndex(), -1) << "unparsable icon index";

    // Saving one item rewrites its line in full: the 7 columns read become 16, the spaces around
    // the name are gone, and the true that was read as 1 is written as -1.
    list->GetReportInfoLine(1)->Save();
    const QString text = FromCp1251(Bytes(path));
    EXPECT_TRUE(text.contains(QStringLiteral("2\t0\tName\tИмя\t\t\t-1\t\t0\t0\t0\t0\t0\t\t-1\t\r\n")))
        << qPrintable(text);
}

TEST_F(ReportSettings, StrictColumnsFailTheWholeReadLenientOnesDefault)
{
    const struct
    {
        const char *what;
        QString file;
        QString line;
        std::function<void(TDMSession *, const QString &)> read;
    } failing[] = {
        {"parameter kind", QStringLiteral("a.filter"), QStringLiteral("1\tx\tName"),
         [](TDMSession *s, const QString &p) { TpdReportInfoLineList::CreateFromFile(s, p); }},
        {"boolean", QStringLiteral("b.filter"), QStringLiteral("1\t0\tName\t\t\t\tmaybe"),
         [](TDMSession *s, const QString &p) { TpdReportInfoLineList::CreateFromFile(s, p); }},
        {"session kind", QStringLiteral("Reports.list"),
         QStringLiteral("1\tA\t\t\t0\t0\t\t\t0\t\t\t0\t0\t0\tx"),
         [](TDMSession *s, const QString &p) { TpdReportInfoList::CreateFromFile(s, p); }},
        {"column group", QStringLiteral("c.column"), QStringLiteral("1\tA\tF\t10\t\tx\t1\t0"),
         [](TDMSession *s, const QString &p) { TpdReportColumnList::CreateFromFile(s, p); }},
        {"band fixed kind", QStringLiteral("c.band"), QStringLiteral("1\tA\t0\t"),
         [](TDMSession *s, const QString &p) { TpdReportBandList::CreateFromFile(s, p); }},
    };
    // The line under test comes second in the file. The exception leaves CreateFromFile itself, so
    // the caller gets no partly filled list.
    for (const auto &c : failing) {
        const QString path = Write(c.file, {QStringLiteral("1\t0\tOk"), c.line});
        EXPECT_THROW(c.read(session, path), Exception) << c.what;
    }

    const QString path = Write(QStringLiteral("d.column"),
                               {QStringLiteral("1\tA\tF\tabc\t\t0\t1\t0\tz\t\t\t\t0\t\t\tq"),
                                QStringLiteral("2\tB\tG\t10\tBand\t0\t2\t0\t0\t0\t\t\t0\t1\t0\t3\t0\t0\t1")});
    auto *columns = Read<TpdReportColumnList>(path);
    TpdReportColumn *a = columns->GetReportColumn(0);
    // Width takes 0 for text that is no number, where the column group above fails the read.
    EXPECT_EQ(a->Width(), 0);
    EXPECT_EQ(a->OnlyAdmin(), 0);
    // The fallback differs by column: 2 here, not the 0 used for the width.
    EXPECT_EQ(a->PreviewLines(), 2) << "unparsable preview lines";
    TpdReportColumn *b = columns->GetReportColumn(1);
    // A full line has 22 columns. This one ends after 19, so the last three, the class name, the
    // read-only mark and the view type, take empty text and zeros.
    EXPECT_TRUE(b->PDName().isEmpty()) << "a 19-field line has no PDName";
    EXPECT_EQ(b->ReadOnlyColumn(), 0);
    EXPECT_EQ(b->ColumnViewTypeIndex(), 0);
    EXPECT_EQ(b->PivotColumnType()->GetName(), QStringLiteral("Column Area"));
    EXPECT_EQ(b->HideColumn(), 1);
}

TEST_F(ReportSettings, ChoosingAKindByNameDropsTheSettingLoadingKeepsIt)
{
    const QString path = Write(QStringLiteral("k.filter"), {QStringLiteral("1\t6\tKind\tВид\t\tа;б;в")});
    auto *list = Read<TpdReportInfoLineList>(path);
    TpdReportInfoLine *line = list->GetReportInfoLine(0);
    EXPECT_EQ(line->Setting(), QStringLiteral("а;б;в"));
    // A change by index leaves the setting alone, so an object can be given its kind and its
    // setting without one wiping the other.
    line->TypeObject()->SetValueIndex(0);
    EXPECT_EQ(line->Setting(), QStringLiteral("а;б;в")) << "only a change by name drops it";
    // Choosing by name does drop the setting, so code that sets both has to choose the kind first
    // and fill in the setting afterwards.
    line->TypeObject()->SetName(QStringLiteral("Число"));
    EXPECT_TRUE(line->Setting().isEmpty());
    EXPECT_EQ(line->TypeObjectIndex(), 1);
}

TEST_F(ReportSettings, SavingKeepsCommentsAndNumbersNewLines)
{
    // A comment, a blank line and one object; the first two make no objects but have to keep their
    // places in every rewrite below.
    const QString path = Write(QStringLiteral("Nsi.list"), {QStringLiteral("; справочники"), QString(),
                                                            QStringLiteral("5\tBANK\tБанки\t\t6020\t")});
    auto *list = Read<TpdNsiInfoList>(path);
    auto *added = static_cast<TpdNsiInfo *>(list->Append());
    added->SetName(QStringLiteral("Валюты"));
    added->SetTreeNum(6030);
    added->Save();
    // One above the highest identifier in the file, which is 5.
    EXPECT_EQ(added->GetID(), TObjectID::fromInt(6)) << "the first save only numbers it";
    // Still the three original lines: the new object has its number but is not on disk yet.
    EXPECT_EQ(FromCp1251(Bytes(path)).count(QLatin1Char('\n')), 3);
    // This second save is the one that brings the new line into the file.
    added->Save();
    list->GetNsiInfo(0)->SetTreeNum(6021);
    list->GetNsiInfo(0)->Save();
    // Comparing whole files shows that the comment and the blank line survive in place and that
    // the line added earlier is kept when its neighbour is saved.
    EXPECT_EQ(Bytes(path), ToCp1251(QStringLiteral("; справочники\r\n\r\n5\tBANK\tБанки\t\t6021\t\r\n"
                                                   "6\t\tВалюты\t\t6030\t\r\n")));
    // The line leaves the file at once, with no further save.
    added->Delete();
    EXPECT_EQ(Bytes(path), ToCp1251(QStringLiteral("; справочники\r\n\r\n5\tBANK\tБанки\t\t6021\t\r\n")));
}

TEST_F(ReportSettings, FileNamesFollowConstantsPackedModeAndFolders)
{
    // A folder with a drive letter that need not exist: these functions only build names. The
    // parts are joined with a backslash on every platform.
    ReportsFolder = QStringLiteral("R:\\Rep");
    EXPECT_EQ(GetReportsListFileName(session), QStringLiteral("R:\\Rep\\Reports.list"));
    EXPECT_EQ(GetNsiListFileName(session), QStringLiteral("R:\\Rep\\Nsi.list"));
    EXPECT_EQ(GetConstListFileName(), QStringLiteral("R:\\Rep\\Const.list"));
    PackedMode = true;
    // In packed mode the bare name is the answer, without the folder.
    EXPECT_EQ(GetReportsListFileName(session), QStringLiteral("Reports.list"));
    EXPECT_EQ(GetNsiListFileName(session), QStringLiteral("Nsi.list"));
    // Answers a single constant and returns empty text for any other name.
    SetConstantReader([](TDMSession *, const QString &name) {
        return name == QLatin1String("REPORTS_LIST") ? QStringLiteral("/srv/my.list") : QString();
    });
    EXPECT_EQ(GetReportsListFileName(session), QStringLiteral("/srv/my.list")) << "the constant wins in packed mode";

    auto *list = TPDList::CreateFromDM<TpdReportInfoList>(session, nullptr, &TpdReportInfo::Class());
    auto *info = static_cast<TpdReportInfo *>(list->Append());
    info->SetFormName(QStringLiteral("Act"));
    // Packed mode is still on here, yet this name keeps its folder: the switch to bare names does
    // not apply to PrintReport.xml.
    EXPECT_EQ(GetPrintReportFileName(info), QStringLiteral("R:\\Rep\\Act\\PrintReport.xml"));
    info->SetFolderName(QStringLiteral("Fin"));
    // The folder name goes between the reports folder and the form name; when it is empty, as
    // above, no extra separator appears.
    EXPECT_EQ(GetPrintReportFileName(info), QStringLiteral("R:\\Rep\\Fin\\Act\\PrintReport.xml"));
}

TEST_F(ReportSettings, ListsComeFromThePackedStoreInPackedMode)
{
    // The key is stored in normalised form, and the value is already decoded text, not
    // Windows-1251 bytes.
    KorvelBin().SetValue(TKorvelBin::NormalizeKey(QStringLiteral("Const.list")),
                         QStringLiteral("1\t1\tDATE_WORK\tРабочая дата\t\t\t0\t\t1\tОбщие\t0\t2\t-1\t0\r\n"));
    PackedMode = true;
    // LoadConstList takes no session argument, so the global one is set just for this call and
    // cleared right after it.
    MainSession = session;
    LoadConstList();
    MainSession = nullptr;
    // An ASSERT, because the pointer is used on the next line.
    ASSERT_NE(ReportConstList(), nullptr);
    ASSERT_EQ(ReportConstList()->GetCount(), 1);
    TpdReportInfoConst *c = ReportConstList()->GetReportInfoConst(0);
    EXPECT_EQ(c->NameEng(), QStringLiteral("DATE_WORK"));
    EXPECT_EQ(c->Task(), QStringLiteral("Общие"));
    EXPECT_TRUE(c->InMainForm());
    EXPECT_DOUBLE_EQ(c->Weight(), 2);
    EXPECT_EQ(Read<TpdNsiInfoList>(QStringLiteral("Nsi.list"))->GetCount(), 0) << "a missing list is empty";
}

TEST_F(ReportSettings, DiskNamesMatchWithoutRegardToCase)
{
    Write(QStringLiteral("formsettings/TFormOrg/tformorg.COLUMN"), {QStringLiteral("1\tИмя\tName\t0\t\t0\t1\t0")});
    // Differs from the file on disk in the case of the folder, the name and the extension, and
    // uses backslashes as well.
    const QString asked = dir.path() + QStringLiteral("\\FormSettings\\TFormOrg\\TFormOrg.column");
    EXPECT_TRUE(SharedFilePresent(asked));
    auto *columns = Read<TpdReportColumnList>(asked);
    ASSERT_EQ(columns->GetCount(), 1);
    columns->GetReportColumn(0)->SetWidth(90);
    columns->GetReportColumn(0)->Save();
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/formsettings/TFormOrg/tformorg.COLUMN")));
    // On a case-sensitive file system a folder spelled this way could only have come from saving
    // under the name asked for.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/FormSettings"))) << "the file found is rewritten";
    // Ignoring case does not loosen the match any further: another name in the same folder is not
    // found.
    EXPECT_FALSE(SharedFilePresent(dir.path() + QStringLiteral("/FormSettings/TFormOrg/other.column")));
}

TEST_F(ReportSettings, PrintReportXml)
{
    const QString path = dir.path() + QStringLiteral("/PrintReport.xml");
    EXPECT_TRUE(ReadPrintReportSettings(path).Sql.isEmpty()) << "a missing file gives empty settings";
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // The two blocks fill different members: org gives Pd, Sql and Email, while sql gives
        // TableName and FieldName.
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><org><Pd>текст</Pd><Sql>ORG_ID</Sql>"
                   "<Email>EMAIL</Email></org><sql><table_name>orgs</table_name><field_name>mail</field_name>"
                   "</sql></root>");
    }
    TPrintReportSettings read = ReadPrintReportSettings(path);
    EXPECT_EQ(read.Pd, QStringLiteral("текст"));
    EXPECT_EQ(read.Sql, QStringLiteral("ORG_ID"));
    EXPECT_EQ(read.Email, QStringLiteral("EMAIL"));
    EXPECT_EQ(read.TableName, QStringLiteral("orgs"));
    EXPECT_EQ(read.FieldName, QStringLiteral("mail"));

    read.Sql = QStringLiteral("CLIENT_ID");
    // The structure passed still holds the table and field names, but only the org block is
    // written, so those values are lost from the file.
    SavePrintReportOrg(path, read);
    const QByteArray bytes = Bytes(path);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const TPrintReportSettings again = ReadPrintReportSettings(path);
    EXPECT_EQ(again.Sql, QStringLiteral("CLIENT_ID"));
    // The Cyrillic text comes back intact through UTF-8, while the lists use Windows-1251.
    EXPECT_EQ(again.Pd, QStringLiteral("текст"));
    EXPECT_TRUE(again.TableName.isEmpty()) << "the new document holds only the org block";

    QFile broken(path);
    broken.open(QIODevice::WriteOnly);
    broken.write("<root><org>");
    // The object stays in scope, so it is closed by hand to get the text onto disk before the
    // read.
    broken.close();
    // A missing file gives empty settings, but one that is there and cannot be parsed raises an
    // error.
    EXPECT_THROW(ReadPrintReportSettings(path), Exception);
}

TEST_F(ReportSettings, ClassesRegisterWithTheirCaptions)
{
    RegisterReportInfoClasses();
    RegisterReportColumnClasses();
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdReportInfoLine")), &TpdReportInfoLine::Class());
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdReportColumn")), QStringLiteral("Настройка колонок"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdNsiInfo")), QStringLiteral("Настройка базоых справочников."));
    // Only the tail is compared, because the text of the ancestors' revisions comes before the
    // class's own.
    EXPECT_EQ(GetRevisionNumber(TpdReportInfoLine::Class().GetRevision()).right(3), QStringLiteral("1.1"));
}
