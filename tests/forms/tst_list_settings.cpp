// Definition files of list forms (locale and dialect first, then the plain
// name; packed store or disk) and the per-user layout folder.
#include "forms_fixture.h"
#include "fw_dm.h"
#include "lang_texts.h"
#include "list_settings.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"

#include <QDir>
#include <QFile>

namespace {
// The tests change process-wide globals, so the fixture saves four of them before a test and puts
// them back after it. A test that changes another global needs it added to both SetUp and
// TearDown.
class ListSettings : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        savedPacked = PackedMode;
        savedReports = ReportsFolder;
        savedForm = FormFolder;
        savedLocale = InterfaceLocale;
    }
    void TearDown() override
    {
        PackedMode = savedPacked;
        ReportsFolder = savedReports;
        FormFolder = savedForm;
        InterfaceLocale = savedLocale;
        // A test may have set a writer whose lambda holds references to its own locals, so the
        // writer must not outlive that test.
        SetFormFolderWriter(nullptr);
        // The packed store is shared as well: a key left in it would be found by the lookups of
        // the next test.
        KorvelBin().Clear();
        FormsTest::TearDown();
    }
    // Makes a name exist in the packed store. The value "x" is a dummy, since the tests only look
    // at which names are found.
    void Put(const QString &key)
    {
        KorvelBin().SetValue(TKorvelBin::NormalizeKey(key), QStringLiteral("x"));
    }
    bool savedPacked;
    QString savedReports, savedForm;
    int savedLocale;
};
} // namespace

TEST_F(ListSettings, PackedNamesTryLocaleAndDialectFirst)
{
    PackedMode = true;
    InterfaceLocale = 1033;
    // The 0 becomes the stem of the SQL names (0.sql, 0_detail.sql), while the column and filter
    // files are named after the class.
    TListSettingsFiles files(QStringLiteral("TFormOrg"), 0, QStringLiteral("ora"));
    EXPECT_EQ(files.SettingsDir(), QStringLiteral("FormSettings\\TFormOrg"));
    // The store is still empty, yet a name comes back, so a non-empty result does not prove that
    // the file exists.
    EXPECT_EQ(files.ColumnFile(), QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.column")) << "plain fallback";
    EXPECT_FALSE(files.SQLMode());
    Put(QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.column"));
    Put(QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.column1033"));
    Put(QStringLiteral("FormSettings\\TFormOrg\\0.sql"));
    EXPECT_EQ(files.ColumnFile(), QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.column1033"));
    EXPECT_EQ(files.SQLFileName(), QStringLiteral("FormSettings\\TFormOrg\\0.sql"));
    // The same object answered false before 0.sql was put, so the mode follows the store and is
    // not fixed at construction.
    EXPECT_TRUE(files.SQLMode());
    Put(QStringLiteral("FormSettings\\TFormOrg\\0.sqlora"));
    EXPECT_EQ(files.SQLFileName(), QStringLiteral("FormSettings\\TFormOrg\\0.sqlora"));

    // Detail levels 1 and 3 without 2: one level.
    Put(QStringLiteral("FormSettings\\TFormOrg\\0_detail.sqlora1"));
    Put(QStringLiteral("FormSettings\\TFormOrg\\0_detail.sql3"));
    // Level 1 is found by its dialect name and level 2 is missing, so the count stops at 1. Asking
    // for level 3 directly still finds its plain name.
    EXPECT_EQ(files.DetailLevelCount(), 1);
    EXPECT_EQ(files.DetailSQLFileName(3), QStringLiteral("FormSettings\\TFormOrg\\0_detail.sql3"));

    // A node's FilterName comes first.
    TListSettingsFiles node(QStringLiteral("TFormOrg"), 0, QStringLiteral("ib"), QStringLiteral("BANKS"));
    // BANKS.column does not exist yet, so the lookup falls back to the class name, where the
    // locale variant wins.
    EXPECT_EQ(node.ColumnFile(), QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.column1033"));
    Put(QStringLiteral("FormSettings\\TFormOrg\\BANKS.column"));
    // The plain BANKS.column now beats TFormOrg.column1033: the filter name outranks the locale.
    EXPECT_EQ(node.ColumnFile(), QStringLiteral("FormSettings\\TFormOrg\\BANKS.column"));

    EXPECT_EQ(files.FilterKind(), 0);
    Put(QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.filter"));
    EXPECT_EQ(files.FilterKind(), 1);
    Put(QStringLiteral("FormSettings\\TFormOrg\\TFormOrg.filter_control"));
    // Both filter files are present at this point, so the result shows precedence and not just
    // presence.
    EXPECT_EQ(files.FilterKind(), 2) << "the control kind wins";
    EXPECT_FALSE(files.HasRecordCard());
    EXPECT_EQ(files.LevelsDir(), ReportsFolder + QStringLiteral("\\FormSettings\\TFormOrg")) << "always on disk";
    EXPECT_EQ(SessionDialectSuffix(nullptr), QStringLiteral("ora"));
}

TEST_F(ListSettings, DiskNamesBelowTheReportsFolderIgnoreCase)
{
    PackedMode = false;
    InterfaceLocale = 1049;
    ReportsFolder = dir.path();
    QDir().mkpath(dir.path() + QStringLiteral("/formsettings/TFormOrg"));
    // Folder and file differ in case from the names asked for, so a case-sensitive disk yields
    // them only if the lookup ignores case. The temporary QFile closes at the end of the statement
    // and leaves an empty file.
    QFile(dir.path() + QStringLiteral("/formsettings/TFormOrg/tformorg.VCOLUMN")).open(QIODevice::WriteOnly);
    TListSettingsFiles files(QStringLiteral("TFormOrg"));
    EXPECT_TRUE(files.HasRecordCard());
    // The result keeps the requested spelling and backslashes. It is not the literal path of the
    // file created above.
    EXPECT_EQ(files.VColumnFile(), dir.path() + QStringLiteral("\\FormSettings\\TFormOrg\\TFormOrg.vcolumn"));
}

TEST_F(ListSettings, LayoutFolderIsCreatedPerUserAndClass)
{
    FormFolder = dir.path();
    const QString user = CurrentUserName();
    // Asking for the name has a side effect: the folders for the user and the class are created on
    // the way.
    const QString path = GetGridLayoutFileName(QStringLiteral("TFormOrgList"), QStringLiteral("Итоги"));
    EXPECT_EQ(path, dir.path() + QStringLiteral("/Form/") + user + QStringLiteral("/TFormOrgList/Итоги.grid"));
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/Form/") + user + QStringLiteral("/TFormOrgList")).exists());
    EXPECT_TRUE(FilterValuesFileName(QStringLiteral("TFormOrgList")).endsWith(QStringLiteral("/Settings.list")));
    EXPECT_TRUE(messages.isEmpty());

    // Sheets: the last marked one is current.
    const QString sheets = GetGridLayoutFileName(QStringLiteral("TFormOrgList"), QStringLiteral("tab_captions"));
    WriteListSheets(sheets, {{QStringLiteral("Все"), true}, {QStringLiteral("Итоги"), true}, {QStringLiteral("Мои"), false}});
    QFile written(sheets);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Each sheet's line ends with a tab, its mark and CRLF. The last sheet is unmarked, hence the
    // 0.
    EXPECT_TRUE(written.readAll().endsWith("\t0\r\n"));
    const QList<TListSheet> read = ReadListSheets(sheets);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read.at(1).Caption, QStringLiteral("Итоги"));
    // Sheets 0 and 1 are both marked, so the later index, 1, is taken.
    EXPECT_EQ(CurrentListSheet(read), 1);
    // With no sheet marked the first one is current.
    EXPECT_EQ(CurrentListSheet({{QStringLiteral("A"), false}}), 0);

    // Levels.ini keeps other sections.
    const QString ini = dir.path() + QStringLiteral("/Levels.ini");
    TLevelSettings level;
    level.Caption = QStringLiteral("Строки");
    level.DetailTabsPosition = QStringLiteral("dtpLeft");
    level.TabsForEmptyDetails = false;
    WriteLevelSettings(ini, QStringLiteral("AChildLevel1"), level);
    WriteLevelSettings(ini, QStringLiteral("GridLevel"), TLevelSettings());
    level.Caption = QStringLiteral("Позиции");
    // The section is written again after GridLevel was added. The new caption must replace the old
    // one while GridLevel stays readable.
    WriteLevelSettings(ini, QStringLiteral("AChildLevel1"), level);
    const TLevelSettings back = ReadLevelSettings(ini, QStringLiteral("AChildLevel1"));
    EXPECT_EQ(back.Caption, QStringLiteral("Позиции"));
    EXPECT_EQ(back.DetailTabsPosition, QStringLiteral("dtpLeft"));
    EXPECT_FALSE(back.TabsForEmptyDetails);
    EXPECT_TRUE(ReadLevelSettings(ini, QStringLiteral("GridLevel")).TabsForEmptyDetails);
    // A section that is not in the file reads as the defaults and raises nothing.
    EXPECT_EQ(ReadLevelSettings(ini, QStringLiteral("None")).DetailTabsPosition, QStringLiteral("dtpTop"));
}

TEST_F(ListSettings, BadFormFolderIsReportedAndAFolderThatCannotBeMadeGivesItUp)
{
    FormFolder = dir.path() + QStringLiteral("/missing");
    QString given;
    SetFormFolderWriter([&](const QString &folder) { given = folder; });
    // The path is built on: the missing form folder is not created, so the
    // first level cannot be made.
    try {
        GetGridLayoutFileName(QStringLiteral("TFormOrgList"));
        ADD_FAILURE() << "a level that cannot be created must raise";
    } catch (const Exception &e) {
        // The error names the first folder that could not be made, Form, and not the full path of
        // the layout.
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно создать директорию ") + dir.path() + QStringLiteral("/missing/Form"));
    }
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не задана директория ") + dir.path() + QStringLiteral("/missing")});
    // The application's folder takes the place of the bad one, both in the global and in what the
    // writer receives. This holds even though the call itself ended in an exception.
    EXPECT_EQ(given, QCoreApplication::applicationDirPath());
    EXPECT_EQ(FormFolder, QCoreApplication::applicationDirPath());
}
