/*
 * Exercises the shared text store and the query scripts fed from it: the binary container format,
 * lookup by normalised key, the choice between store and disk, script variables and errors, and
 * the functions scripts can call. Fixture tests write containers or plain files into a temporary
 * folder, load or read them, and compare the texts or script results that come back. The store,
 * PackedMode, ReportsFolder, the session link and the tray-hint handler outlive a single test, so
 * whoever changes one must put it back. The fixture does this for the first three, and the other
 * tests do it by hand.
 */
#include "script/korvel_bin.h"
#include "script/script_engine.h"
#include "script/script_functions.h"
#include "script/shared_data.h"

#include "fw_errors.h"
#include "fw_words.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, so callers may pass nested paths. The file is closed when the
// local QFile goes out of scope, so the bytes can be read back as soon as the call returns.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Turns a raised Exception into its text so that it can be compared with EXPECT_EQ. A call that
// raises nothing yields "<no error>", which differs from the messages expected here.
QString Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Restores the program-wide shared-data settings after a test.
class SharedDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // working folder.
        ASSERT_TRUE(m_dir.isValid());
        KorvelBin().Clear();
    }
    void TearDown() override
    {
        // Packed mode is the state the other tests count on: QueryFileResolutionByDialect, for
        // one, reads from the store without setting the mode itself.
        PackedMode = true;
        ReportsFolder.clear();
        KorvelBin().Clear();
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Goes through a real file, so Pack and LoadFromFile are both exercised. Loading adds to what
    // the store already holds, which makes the order of calls significant.
    void LoadContainer(const QString &name, const QList<QPair<QString, QString>> &records)
    {
        WriteFile(Path(name), TKorvelBin::Pack(records));
        KorvelBin().LoadFromFile(Path(name));
    }

    // gtest builds a new fixture object for each test, so each gets its own folder, deleted with
    // its contents at the end.
    QTemporaryDir m_dir;
};

} // namespace

// Leading separators go, a run of them inside the path becomes one backslash, and Cyrillic letters
// are raised along with Latin ones. A single forward slash between names stays, so
// "FormSettings/list.column" and its backslash spelling are different keys. "µ-é" passes through
// unchanged, and a path made only of separators gives an empty key.
TEST(KorvelBinKeys, NormalisedLikeTheStoreReadsThem)
{
    struct Case
    {
        const char *path;
        const char *key;
    } cases[] = {
        {"\\SQL\\org\\CreateAll.sql", "SQL\\ORG\\CREATEALL.SQL"},
        {"//\\/sql\\\\org//x.sql", "SQL\\ORG\\X.SQL"},
        {"FormSettings/list.column", "FORMSETTINGS/LIST.COLUMN"},
        {"отчёты\\Ґанок_ўі.sql", "ОТЧЁТЫ\\ҐАНОК_ЎІ.SQL"},
        {"µ-é", "µ-é"},
        {"\\/\\//", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKorvelBin::NormalizeKey(QString::fromUtf8(c.path)), QString::fromUtf8(c.key)) << c.path;
}

TEST(KorvelBinFormat, RecordsAreLengthPrefixedAndMasked)
{
    const QByteArray bytes = TKorvelBin::Pack({{QStringLiteral("Ab"), QStringLiteral("Я")}});
    QByteArray expected;
    // Lengths are four bytes, lowest first, and are not masked. They count bytes in code page
    // 1251, so "Я" has length 1 although it takes two bytes in UTF-8.
    expected += QByteArray::fromHex("02000000");
    expected += char('A' ^ TKorvelBin::KeyMask);
    expected += char('b' ^ TKorvelBin::KeyMask);
    expected += QByteArray::fromHex("01000000");
    expected += char(0xDF ^ TKorvelBin::ValueMask); // "Я" in code page 1251
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(TKorvelBin::Unpack(bytes), (QList<QPair<QString, QString>>{{QStringLiteral("Ab"), QStringLiteral("Я")}}));
    // A character the code page lacks makes Pack raise an error naming the record's key, instead
    // of storing a substitute.
    EXPECT_EQ(Message([] { TKorvelBin::Pack({{QStringLiteral("x"), QStringLiteral("漢")}}); }),
              QStringLiteral("Текст x содержит символы вне кодовой страницы 1251"));
}

TEST_F(SharedDataTest, LaterContainersReplaceAndEmptyValuesRemove)
{
    LoadContainer(QStringLiteral("korvel.bin"), {{QStringLiteral("SQL\\ORG\\A.sql"), QStringLiteral("first")},
                                                {QStringLiteral("SQL\\ORG\\B.sql"), QStringLiteral("kept")},
                                                {QStringLiteral("SQL\\ORG\\C.sql"), QStringLiteral("gone")}});
    // The keys differ in case from those of the first container, yet normalise to the same entry,
    // so "second" replaces "first". The empty value for C takes the earlier text out of the store.
    LoadContainer(QStringLiteral("Reports.bin"), {{QStringLiteral("sql\\org\\a.SQL"), QStringLiteral("second")},
                                                 {QStringLiteral("SQL\\ORG\\C.sql"), QString()}});
    auto &store = KorvelBin();
    EXPECT_EQ(store.GetText(QStringLiteral("\\sql\\org\\a.sql")), QStringLiteral("second"));
    EXPECT_EQ(store.GetText(QStringLiteral("SQL\\ORG\\B.SQL")), QStringLiteral("kept"));
    EXPECT_FALSE(store.Exists(QStringLiteral("SQL\\ORG\\C.sql")));
    // Reading an absent key gives an empty string and raises nothing; Exists is what tells whether
    // there is an entry.
    EXPECT_EQ(store.GetText(QStringLiteral("SQL\\ORG\\C.sql")), QString());
    QIODevice *stream = store.GetStream(QStringLiteral("sql\\org\\b.sql"));
    EXPECT_EQ(stream->readAll(), QByteArray("kept"));
}

TEST_F(SharedDataTest, DamagedContainerChangesNothing)
{
    LoadContainer(QStringLiteral("korvel.bin"), {{QStringLiteral("A"), QStringLiteral("1")}});
    QByteArray bytes = TKorvelBin::Pack({{QStringLiteral("A"), QStringLiteral("2")}, {QStringLiteral("B"), QStringLiteral("3")}});
    // The cut byte is the value of B, whose length still says 1. The record for A before it is
    // complete, so a loader that stored records while reading would already have changed A to "2".
    // That A stays "1" shows the whole container is checked before the store is touched.
    bytes.chop(1);
    WriteFile(Path(QStringLiteral("Reports.bin")), bytes);
    EXPECT_TRUE(Message([&] { KorvelBin().LoadFromFile(Path(QStringLiteral("Reports.bin"))); })
                    .startsWith(QStringLiteral("Файл ") + Path(QStringLiteral("Reports.bin")) + QStringLiteral(" повреждён")));
    EXPECT_EQ(KorvelBin().GetText(QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_FALSE(KorvelBin().Exists(QStringLiteral("B")));
    // A length that claims more bytes than the file holds is caught too.
    WriteFile(Path(QStringLiteral("huge.bin")), QByteArray::fromHex("FFFFFF7F41"));
    // FFFFFF7F read lowest byte first is 2147483647, the largest signed 32-bit number, while a
    // single byte follows it. Adding such a length to a 32-bit offset would overflow.
    EXPECT_TRUE(Message([&] { KorvelBin().LoadFromFile(Path(QStringLiteral("huge.bin"))); }).contains(QStringLiteral("повреждён")));
}

TEST_F(SharedDataTest, QueryFileResolutionByDialect)
{
    LoadContainer(QStringLiteral("korvel.bin"),
                  {{QStringLiteral("SQL\\ORG\\CreateAll.sqlib"), QStringLiteral("Result := 'ib';")},
                   {QStringLiteral("SQL\\ORG\\CreateAll.sql"), QStringLiteral("Result := 'plain';")}});
    // In packed mode the base begins at "SQL\" with no folder in front, which is the form of the
    // container's keys.
    const QString base = ClassSQLFileBase(QStringLiteral("ORG"), QStringLiteral("CreateAll"));
    EXPECT_EQ(base, QStringLiteral("SQL\\ORG\\CreateAll.sql"));
    // The dialect suffix is appended to the whole name, so ".sql" with "ib" becomes ".sqlib". For
    // the other dialect the plain file is taken, even though the "ib" one is present too.
    EXPECT_EQ(ResolveSQLFile(base, SQLDialectSuffix(true)), QStringLiteral("SQL\\ORG\\CreateAll.sqlib"));
    EXPECT_EQ(ResolveSQLFile(base, SQLDialectSuffix(false)), QStringLiteral("SQL\\ORG\\CreateAll.sql"));
    EXPECT_EQ(RunSQLScriptFile(ResolveSQLFile(base, QStringLiteral("ib")), QVariant(), QVariant()), QStringLiteral("ib"));
    // Neither the suffixed name nor the plain one exists here; the error names the plain one.
    const QString missing = ClassSQLFileBase(QStringLiteral("ORG"), QStringLiteral("Nothing"));
    EXPECT_EQ(Message([&] { ResolveSQLFile(missing, QStringLiteral("ora")); }),
              QStringLiteral("Файл SQL\\ORG\\Nothing.sql не найден!"));
}

TEST_F(SharedDataTest, DiskModeReadsBelowTheReportsFolder)
{
    // Both settings must be in place before ClassSQLFileBase is called, since they decide whether
    // the base starts with the reports folder.
    PackedMode = false;
    ReportsFolder = m_dir.path();
    WriteFile(Path(QStringLiteral("SQL/ORG/ByName.sqlora")), QByteArray("Result := 'ora ' + Name;"));
    // A file in code page 1251 is read as such.
    WriteFile(Path(QStringLiteral("SQL/ORG/Cyr.sql")), QByteArray("Result := '\xCF\xF0\xE8\xE2\xE5\xF2';"));
    const QString base = ClassSQLFileBase(QStringLiteral("ORG"), QStringLiteral("ByName"));
    // The base joins the folder and the rest with backslashes, while the files were written with
    // forward slashes. The existence check and the script run below must find them all the same.
    EXPECT_EQ(base, m_dir.path() + QStringLiteral("\\SQL\\ORG\\ByName.sql"));
    EXPECT_TRUE(FileOrPackExists(base + QStringLiteral("ora")));
    EXPECT_FALSE(FileOrPackExists(base + QStringLiteral("ib")));
    EXPECT_EQ(RunSQLScriptFile(ResolveSQLFile(base, QStringLiteral("ora")), QStringLiteral("Name"), QStringLiteral("x")),
              QStringLiteral("ora x"));
    // The bytes CF F0 cannot occur together in valid UTF-8, because CF needs a continuation byte
    // after it. That lets the reader recognise the older encoding.
    EXPECT_EQ(RunSQLScriptFile(ClassSQLFileBase(QStringLiteral("ORG"), QStringLiteral("Cyr")), QVariant(), QVariant()),
              QStringLiteral("Привет"));
    EXPECT_EQ(Message([&] { ReadSharedText(Path(QStringLiteral("none.sql"))); }),
              QStringLiteral("Файл ") + Path(QStringLiteral("none.sql")) + QStringLiteral(" не найден!"));
}

TEST_F(SharedDataTest, FileScopeReadsEachFileOnceUntilItEnds)
{
    PackedMode = false;
    const QString file = Path(QStringLiteral("Run.sql"));
    const QString later = Path(QStringLiteral("Later.sql"));
    WriteFile(file, QByteArray("Result := 'first';"));
    {
        // While a scope lives, the first answer about a file is kept, both its text and whether it
        // exists.
        const TSharedFileScope outer;
        EXPECT_EQ(ReadSharedText(file), QStringLiteral("Result := 'first';"));
        EXPECT_FALSE(FileOrPackExists(later));
        // A missing file is not remembered as an empty text: it still fails.
        EXPECT_NE(Message([&] { ReadSharedText(later); }), QStringLiteral("<no error>"));
        {
            const TSharedFileScope inner;
            // Both files now change on disk, but the checks below still get the remembered
            // answers: the old text for one, "does not exist" for the other.
            WriteFile(file, QByteArray("Result := 'second';"));
            WriteFile(later, QByteArray("Result := 'later';"));
            EXPECT_EQ(ReadSharedText(file), QStringLiteral("Result := 'first';"));
            EXPECT_FALSE(FileOrPackExists(later));
        }
        // The inner scope's end keeps the outer one's memory.
        EXPECT_EQ(ReadSharedText(file), QStringLiteral("Result := 'first';"));
        // The store is asked apart from the disk.
        PackedMode = true;
        EXPECT_FALSE(FileOrPackExists(file));
        // In packed mode an absent text reads as empty, whereas in disk mode a missing file raises
        // an error.
        EXPECT_EQ(ReadSharedText(file), QString());
        PackedMode = false;
    }
    // With the last scope gone, the disk is read again and both changes show.
    EXPECT_EQ(ReadSharedText(file), QStringLiteral("Result := 'second';"));
    EXPECT_TRUE(FileOrPackExists(later));
}

TEST(QueryScripts, NamesValuesAndMacrosBecomeVariables)
{
    const QString text = QStringLiteral("Result := VarToStr(OrgID) + '|' + VarToStr(Kind) + '|' + DocID + '|' + Mode;");
    // Macros are a flat list of name, value, name, value. The last name has no value after it and
    // causes no error.
    const QStringList macros = {QStringLiteral("DocID"), QStringLiteral("77"), QStringLiteral("Mode"),
                                QStringLiteral("full"), QStringLiteral("Unpaired")};
    EXPECT_EQ(RunSQLScriptText(text, QStringList{QStringLiteral("OrgID"), QStringLiteral("Kind")}, QVariantList{12, QStringLiteral("a")}, &macros),
              QStringLiteral("12|a|77|full"));
    // A single name with a scalar value is one variable.
    EXPECT_EQ(RunSQLScriptText(QStringLiteral("Result := 'id=' + IntToStr(OrgID);"), QStringLiteral("OrgID"), 5),
              QStringLiteral("id=5"));
    // An array value under a single name stays an array.
    EXPECT_EQ(RunSQLScriptText(QStringLiteral("Result := VarToStr(TreeId[VarArrayHighBound(TreeId, 1)]);"),
                               QStringLiteral("TreeId"), QVariantList{1, 2, 3}),
              QStringLiteral("3"));
    // Two names with one value raise an error instead of leaving B without a value.
    EXPECT_EQ(Message([] { RunSQLScriptText(QStringLiteral("Result := '';"), QStringList{QStringLiteral("A"), QStringLiteral("B")}, QVariantList{1}); }),
              QStringLiteral("Число значений переменных скрипта не совпадает с числом имён"));
}

TEST(QueryScripts, CompileErrorsNameFileAndPosition)
{
    EXPECT_EQ(Message([] { RunSQLScriptText(QStringLiteral("begin\n  Result := Nope;\nend."), QVariant(), QVariant()); }),
              QStringLiteral("Неизвестный идентификатор: Nope  File: Position: 2:13"));
    KorvelBin().Clear();
    // The entry goes in under its normalised key, while the script is requested by its path as
    // written; the error repeats the path as requested.
    KorvelBin().SetValue(TKorvelBin::NormalizeKey(QStringLiteral("SQL\\T\\Bad.sql")), QStringLiteral("begin Result := ; end."));
    EXPECT_EQ(Message([] { RunSQLScriptFile(QStringLiteral("SQL\\T\\Bad.sql"), QVariant(), QVariant()); }),
              QStringLiteral("Ожидается выражение, найдено ';'  File: SQL\\T\\Bad.sql Position: 1:17"));
    KorvelBin().Clear();
}

TEST(QueryScripts, QuotedStrKeepsUserTextInsideTheLiteral)
{
    // The text reaches the script as a variable's value, not as part of its source. QuotedStr
    // doubles each of its four quotes and adds one at either end, so it stays a single SQL
    // literal.
    const QString typed = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(RunSQLScriptText(QStringLiteral("Result := 'where name = ' + QuotedStr(aName);"), QStringLiteral("aName"), typed),
              QStringLiteral("where name = 'x'' or ''1''=''1'"));
}

TEST(ScriptFunctions, FilterByPeriod)
{
    const TDateTime jan1 = TDateTime::fromDate(QDate(2024, 1, 1));
    const TDateTime jan31 = TDateTime::fromDate(QDate(2024, 1, 31));
    // An empty date means no bound on that side. With neither bound the result is a condition that
    // is true for each row, so it can still be placed in a where clause.
    EXPECT_EQ(FilterByPeriod(QStringLiteral("dat"), TDateTime(), TDateTime()), QStringLiteral("0=0"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("dat"), TDateTime(), jan31), QStringLiteral("dat <= '31.01.2024'"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("dat"), jan1, TDateTime()), QStringLiteral("dat >= '01.01.2024'"));
    EXPECT_EQ(FilterByPeriod(QStringLiteral("dat"), jan1, jan31),
              QStringLiteral("dat >= '01.01.2024' and  dat <= '31.01.2024'"));
    // Through the script, with the session's own date literal.
    SetScriptSessionLink({[](TDateTime d) { return QStringLiteral("D") + DateToStr(d); }, {}});
    // "not a date" counts as an absent bound, so only the lower one is written. The link's
    // function supplies what stands between the quotes, hence the D before each date.
    EXPECT_EQ(RunSQLScriptText(QStringLiteral("Result := FilterByPeriodStr('d.dat', '01.01.2024', 'not a date') + ' / ' + "
                                              "FilterByPeriod('dat', B, E);"),
                               QStringList{QStringLiteral("B"), QStringLiteral("E")},
                               QVariantList{QVariant::fromValue(jan1), QVariant::fromValue(jan31)}),
              QStringLiteral("d.dat >= 'D01.01.2024' / dat >= 'D01.01.2024' and  dat <= 'D31.01.2024'"));
    // Scripts pick up the link without being passed it, so it has to be dropped before other tests
    // run.
    SetScriptSessionLink({});
}

TEST(ScriptFunctions, RegisteredDeclarationsAndBehaviour)
{
    QStringList korvel;
    for (const auto &info : TFunctions::Instance()->Functions()) {
        EXPECT_EQ(info.category, QStringLiteral("Korvel"));
        korvel << info.declaration;
    }
    EXPECT_TRUE(korvel.contains(QStringLiteral("function fwRoundTo(e: Extended, to: Integer): Extended")));
    EXPECT_TRUE(korvel.contains(QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: string): string")));
    // The count is exact: registering or removing a function means changing this number.
    EXPECT_EQ(korvel.size(), 8);
    // StringReplace ignores case, so 'from' matches FROM, and the added space gives two before t.
    // An empty pattern leaves 'abc' as it is. The double nearest to 2.675 lies slightly below it,
    // yet fwRoundTo must give 2.68, not 2.67.
    const QString text = QStringLiteral(
        "Result := StringReplace('Select * FROM t where x = 1', 'from', 'from ') + '|' + FloatToStr(fwRoundTo(2.675, 2))"
        " + '|' + GetMonth(3, True) + '|' + PSumToText(21, 2, 'рубль', 'рубля', 'рублей', 'копейка', 'копейки', 'копеек',"
        " False, False, ' ') + '|' + DateToStrSession(EncodeDate(2024, 2, 29)) + '|' + StringReplace('abc', '', 'x');");
    // The month name and the sum in words are compared with direct C++ calls, so this checks that
    // the arguments arrive intact, not the wording itself.
    EXPECT_EQ(RunSQLScriptText(text, QVariant(), QVariant()),
              QStringLiteral("Select * from  t where x = 1|2.68|") + GetMonth(3, true) + QLatin1Char('|')
                  + PSumToText(21, 2, QStringLiteral("рубль"), QStringLiteral("рубля"), QStringLiteral("рублей"),
                               QStringLiteral("копейка"), QStringLiteral("копейки"), QStringLiteral("копеек"), false,
                               false, QStringLiteral(" "))
                  + QStringLiteral("|29.02.2024|abc"));
}

TEST(SharedDataRoutines, CutPrefixAndTrayHint)
{
    EXPECT_EQ(CutPrefix(QStringLiteral("SQL\\ORG"), QStringLiteral("SQL\\")), QStringLiteral("ORG"));
    // The comparison is case-sensitive, and a text without the prefix gives an empty string, not
    // the text itself.
    EXPECT_EQ(CutPrefix(QStringLiteral("SQL\\ORG"), QStringLiteral("sql\\")), QString());
    ShowTrayHint(QStringLiteral("t"), QStringLiteral("x"), 1); // no handler: nothing happens
    QString shown;
    SetTrayHintHandler([&](const QString &title, const QString &text, int kind) {
        shown = title + text + QString::number(kind);
    });
    ShowTrayHint(QStringLiteral("t"), QStringLiteral("x"), 2);
    // The handler holds a reference to the local string, so it must be removed before the test
    // returns.
    SetTrayHintHandler({});
    EXPECT_EQ(shown, QStringLiteral("tx2"));
}

TEST_F(SharedDataTest, FolderPackedIntoAContainerKeepsPathsAndTexts)
{
    WriteFile(Path(QStringLiteral("data/SQL/ORG/CreateAll.sql")), QByteArray("Result := 'Я';"));
    WriteFile(Path(QStringLiteral("data/FormSettings/Nsi.list")), QByteArray("\xCF\xF0\xE8")); // code page 1251
    // An empty file becomes a record with an empty value, which is how a folder can remove a text
    // loaded earlier.
    WriteFile(Path(QStringLiteral("data/SQL/ORG/Removed.sql")), QByteArray());
    WriteFile(Path(QStringLiteral("data/.git/config")), QByteArray("hidden"));
    const auto records = TKorvelBin::FolderRecords(Path(QStringLiteral("data")));
    // Paths are relative to the packed folder, use backslashes and keep their case. The .git
    // folder is left out, and the list is compared in order.
    EXPECT_EQ(records, (QList<QPair<QString, QString>>{{QStringLiteral("FormSettings\\Nsi.list"), QStringLiteral("При")},
                                                       {QStringLiteral("SQL\\ORG\\CreateAll.sql"), QStringLiteral("Result := 'Я';")},
                                                       {QStringLiteral("SQL\\ORG\\Removed.sql"), QString()}}));
    LoadContainer(QStringLiteral("korvel.bin"), {{QStringLiteral("SQL\\ORG\\Removed.sql"), QStringLiteral("old")}});
    // Must follow the load of korvel.bin: the empty record only removes a text that is already
    // there.
    LoadContainer(QStringLiteral("Reports.bin"), records);
    EXPECT_EQ(RunSQLScriptFile(QStringLiteral("sql\\org\\createall.sql"), QVariant(), QVariant()), QStringLiteral("Я"));
    EXPECT_FALSE(FileOrPackExists(QStringLiteral("SQL\\ORG\\Removed.sql")));
}
