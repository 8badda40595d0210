// Filter frames over a real table in an embedded database: the shipped
// reference-book filter and a filter of every kind that binds its values,
// run as a list's condition. A hostile text filters for itself and nothing
// else.
#include "../framework/tst_db_fixture.h"
#include "filter/filter_frame.h"
#include "list_settings.h"
#include "script/korvel_bin.h"
#include "select_builders.h"
#include "source_folder.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"
#include "fw_services.h"
#include "tst_filter_fixture.h"

using namespace filter_test;

namespace {

// Collects database errors instead of showing them, so a test never waits on a dialog. TearDown
// fails the test if anything was collected.
class SilentDBErrors : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *, const Exception &error) override { shown << error.message(); }
    void FatalDatabaseError(const QString &message) override { shown << message; }
    QStringList shown;
};

// The least a filter frame needs from its form: the list actions do nothing and just the session
// is real. Session is borrowed, and tests set it before building the filter.
class NoOwner : public IFilterOwner
{
public:
    void SetListEnabled(bool) override {}
    void RefreshList() override {}
    void FocusGrid() override {}
    TDMSession *FilterSession() override { return Session; }
    // The session of the list the filter serves.
    TDMSession *Session = nullptr;
};

} // namespace

// Gives each test a database file of its own with two small filled tables, and runs the condition
// a frame produces as a real query. The tests therefore check which rows come back, not how the
// SQL is worded.
class FilterOnFirebird : public FilterTest
{
protected:
    static void SetUpTestSuite() { UseTestEngineFolders(); }

    void SetUp() override
    {
        FilterTest::SetUp();
        db.database = Path(QStringLiteral("filter.fdb"));
        db.userName = QStringLiteral("SYSDBA");
        db.password = QStringLiteral("masterkey");
        // This connection serves to create the file and is closed at once; the tests work through
        // the session opened below.
        TDBConnection creator;
        creator.CreateDatabase(db);
        creator.Close();
        SetProgramFolder(dir.path());
        SetDBErrorUI(&ui);
        fb = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
        // The parameters have to be complete before SetConnected(true). The character set is named
        // because the rows and the filter texts are Cyrillic.
        fb->Params = {QStringLiteral("USER NAME=SYSDBA"), QStringLiteral("PASSWORD=masterkey"),
                      QStringLiteral("REMOTE DATABASE=") + db.database, QStringLiteral("SQL Dialect=3"),
                      QStringLiteral("LOCAL CHARSET=WIN1251")};
        fb->UserName = QStringLiteral("anna");
        fb->SetConnected(true);
        Run(QStringLiteral("create table testnsi (id numeric(18,4) not null primary key, kod varchar(10), "
                           "name varchar(100), amount double precision, dat timestamp, flag smallint, "
                           "state integer, org_id numeric(18,4))"));
        Run(QStringLiteral("create table testorg (id numeric(18,4) not null primary key, kod varchar(10), "
                           "name varchar(100))"));
        // Firebird makes new tables usable to later statements once their creation is committed,
        // so this has to come before the inserts.
        fb->Commit();
        // Pasted between quotes in SQL, this text would close the literal and add a condition that
        // is always true. Stored as the name of row 3, it must be found as ordinary text.
        const QString hostile = QStringLiteral("x' or '1'='1");
        // The values are spread so that each kind of filter picks a different part of the table:
        // flag 1 is rows 1 and 3, state 1 is rows 2 and 4, and alpha owns rows 1 and 4.
        const struct
        {
            int id;
            const char *kod;
            QString name;
            double amount;
            const char *dat;
            int flag;
            int state;
            TObjectID org;
        } rows[] = {{1, "A", QStringLiteral("Альфа"), 10.5, "2024-03-01", 1, 0, alpha},
                    {2, "B", QStringLiteral("Бета"), 20, "2024-03-05", 0, 1, beta},
                    {3, "C", hostile, 30, "2024-04-01", 1, 2, gamma},
                    {4, "D", QStringLiteral("Гамма альфа"), 40, "2024-05-01", 0, 1, alpha}};
        for (const auto &row : rows) {
            // Each arg() fills the lowest marker left, so the calls must follow the column order,
            // and no value may contain a percent sign followed by a digit. Quotes are doubled in
            // the name alone, as the other texts have none.
            Run(QStringLiteral("insert into testnsi values (%1, '%2', %3, %4, '%5', %6, %7, %8)")
                    .arg(row.id)
                    .arg(QString::fromLatin1(row.kod))
                    .arg(QStringLiteral("'") + QString(row.name).replace(QStringLiteral("'"), QStringLiteral("''"))
                         + QStringLiteral("'"))
                    .arg(row.amount)
                    .arg(QString::fromLatin1(row.dat))
                    .arg(row.flag)
                    .arg(row.state)
                    .arg(IDToStr(row.org)));
        }
        // One arg() fills all three markers, so an organisation's code and name both end in its
        // identifier. Tests use this to build the expected text from the identifier.
        for (TObjectID id : {alpha, beta, gamma})
            Run(QStringLiteral("insert into testorg values (%1, 'K%1', 'Организация %1')").arg(IDToStr(id)));
        fb->Commit();
        // Lookup and drop-down rows read their items through this runner. It ignores the session
        // it is handed and queries the test database, which is why those rows see testorg.
        SetSelectRunner([this](TDMSession *, const QString &sql) {
            std::unique_ptr<TDataSet> query(fb->CreateQuery());
            fb->ExecuteSQL(static_cast<TSQLQuery *>(query.get()), sql, nullptr, nullptr);
            return query;
        });
    }
    void TearDown() override
    {
        // The runner captures this fixture and uses fb, so it is removed before the session goes.
        SetSelectRunner(nullptr);
        // Firebird refuses to drop a database that another connection still uses, so the session
        // is closed before the dropper opens the file.
        fb->SetConnected(false);
        TSDIBObjectFactory::ReleaseInstance();
        SetDBErrorUI(nullptr);
        SetProgramFolder(QString());
        TDBConnection dropper;
        dropper.Open(db);
        dropper.DropDatabase();
        // An error that was reported but did not upset any expectation still fails the test, with
        // its text.
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
        FilterTest::TearDown();
    }

    // Does not commit; SetUp does that itself after each group of statements.
    void Run(const QString &sql)
    {
        std::unique_ptr<TSQLQuery> query(fb->CreateQuery());
        fb->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // The list's query with the frame's condition and bound values: the identifiers of the rows.
    QList<int> ListIDs(TcxFrameFilter &frame)
    {
        // GetFilterCondition adds its values to bound, so those of the previous query are removed
        // first. The text is then built before the query runs, and both use the same set of
        // values.
        bound.Clear();
        // The condition starts with " and " or is empty, and 0=0 lets either follow "where". An
        // empty filter thus returns the whole table. The fixed order makes the lists comparable.
        const QString sql = QStringLiteral("select id from testnsi where 0=0") + frame.GetFilterCondition(bound) +
                            QStringLiteral(" order by id");
        std::unique_ptr<TSQLQuery> query(fb->CreateQuery());
        fb->ExecuteSQL(query.get(), sql, &bound, nullptr);
        QList<int> ids;
        for (query->First(); !query->Eof(); query->Next())
            ids.append(query->FieldByName(QStringLiteral("ID"))->AsInteger());
        return ids;
    }

    TDBConnectParams db;
    SilentDBErrors ui;
    // Comes from the object factory and is not deleted here; TearDown disconnects it and then
    // releases the factory.
    TSDSession *fb = nullptr;
};

TEST_F(FilterOnFirebird, ShippedReferenceFilterBindsWhatTheUserTyped)
{
    // The shipped data, packed as the program reads it.
    const QString container = Path(QStringLiteral("korvel.bin"));
    {
        // The inner block closes the file when it ends, so all the data is on disk before the
        // container is loaded.
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TKorvelBin::Pack(TKorvelBin::FolderRecords(SourceFolder() + QStringLiteral("/data/korvel"))));
    }
    KorvelBin().LoadFromFile(container);
    PackedMode = true;
    // Declared before the frame, so it is still there while the frame is being destroyed.
    NoOwner owner;
    owner.Session = session;
    std::unique_ptr<TcxFrameFilter> frame(CreateFilterFrame(
        TListSettingsFiles(QStringLiteral("BASE_NSI"), 0, QStringLiteral("ib")), QStringLiteral("TFormNsi"), &owner, nullptr));
    ASSERT_TRUE(frame);
    frame->BuildFilter();
    TFilterRows &rows = frame->Rows();
    ASSERT_EQ(rows.Count(), 2);
    // With nothing typed the condition must not restrict the list.
    EXPECT_EQ(ListIDs(*frame), (QList<int>{1, 2, 3, 4}));

    // "a" finds code "A" and "альфа" finds both "Альфа" and "Гамма альфа", so case does not matter
    // and a name matches anywhere in the text. Text with quotes finds row 3, which contains it, or
    // nothing. The last case fills both rows, and both must hold.
    const struct
    {
        QString kod;
        QString name;
        QList<int> ids;
    } cases[] = {
        {QStringLiteral("a"), QString(), {1}},
        {QString(), QStringLiteral("альфа"), {1, 4}},
        {QString(), QStringLiteral("x' or '1'='1"), {3}},
        {QStringLiteral("x' or '1'='1"), QString(), {}},
        {QString(), QStringLiteral("' or 1=1 --"), {}},
        {QStringLiteral("C"), QStringLiteral("'1'='1"), {3}},
    };
    for (const auto &c : cases) {
        // Both rows are set in each round, an empty text included, so nothing typed in one case
        // reaches the next.
        rows.SetText(rows.IndexOf(QStringLiteral("KOD")), c.kod);
        rows.SetText(rows.IndexOf(QStringLiteral("NAME")), c.name);
        EXPECT_EQ(ListIDs(*frame), c.ids) << c.kod.toStdString() << " / " << c.name.toStdString();
    }
    frame->SaveAndRelease();
    KorvelBin().Clear();
}

TEST_F(FilterOnFirebird, EveryKindFiltersTheTable)
{
    // A row's position here is its parameter number in the model calls below: S is 0, DD is 7 and
    // L is 10.
    const QString definition = WriteDefinition(
        QStringLiteral("t.filter"),
        {{rpString, QStringLiteral("S"), QStringLiteral("Наименование")},
         {rpNumber, QStringLiteral("N"), QStringLiteral("Сумма от")},
         {rpReference, QStringLiteral("R"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpDate, QStringLiteral("D"), QStringLiteral("С даты")},
         {rpCheck, QStringLiteral("C"), QStringLiteral("Отмеченные")},
         {rpEnum, QStringLiteral("E"), QStringLiteral("Состояние"), QStringLiteral("Все,Открытые,Закрытые")},
         {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Организации"), QStringLiteral("1005,TpdTestOrg,Name")},
         {rpReferenceDropDown, QStringLiteral("DD"), QStringLiteral("Организация из списка"),
          QStringLiteral("TpdTestOrg,name")},
         {rpCalculator, QStringLiteral("K"), QStringLiteral("Сумма до")},
         {rpURL, QStringLiteral("U"), QStringLiteral("Адрес")},
         {rpLookup, QStringLiteral("L"), QStringLiteral("Организация (поиск)"),
          QStringLiteral("TpdTestOrg^name;kod^NAME;KOD^Наименование;Код^100;50^")}});
    // Each line is skipped at its kind's empty value: '' for text, 0 for numbers and dates, '0'
    // for identifiers. Names with a colon are bound, while M and L are written into the text.
    // L_VAL carries the lookup's shown text, and the script compares it to prove that it arrives.
    // U is not used.
    WriteText(Path(QStringLiteral("t.filter.sql")),
              QStringLiteral("Result := '';\n"
                             "if S <> '' then Result := Result + ' and name containing :S';\n"
                             "if N <> 0 then Result := Result + ' and amount >= :N';\n"
                             "if R <> '0' then Result := Result + ' and org_id = :R';\n"
                             "if D <> 0 then Result := Result + ' and dat >= :D';\n"
                             "if C then Result := Result + ' and flag = 1';\n"
                             "if E > 0 then Result := Result + ' and state = :E';\n"
                             "if M <> '' then Result := Result + ' and org_id in ' + M;\n"
                             "if DD <> '0' then Result := Result + ' and org_id = :DD';\n"
                             "if K <> 0 then Result := Result + ' and amount <= :K';\n"
                             "if L <> '0' then Result := Result + ' and org_id = ' + QuotedStr(L) + ' and '''\n"
                             "  + L_VAL + ''' starting with ''Организация''';\n"));
    TcxFrameFilterGrid frame;
    NoOwner owner;
    owner.Session = session;
    // The owner and the three file names are set before BuildFilter, which builds the rows from
    // them.
    frame.OwnerForm = &owner;
    frame.ParamsFileName = definition;
    frame.ScriptFileName = Path(QStringLiteral("t.filter.sql"));
    frame.ValuesFileName = Path(QStringLiteral("Settings.list"));
    frame.BuildFilter();
    TFilterGridModel &model = *frame.Grid()->Model();
    ASSERT_EQ(model.Items(7).size(), 3) << "the drop-down reads its items from the table";
    // An ASSERT, because the next line dereferences both pointers.
    ASSERT_TRUE(model.Lookup(10) && model.Lookup(10)->List);
    EXPECT_EQ(model.Lookup(10)->List->RecordCount(), 3);

    const auto set = [&model](int param, const QString &text) { model.SetText(param, text); };
    // The amounts and dates show the boundaries: "20,5" with a decimal comma keeps 30 and 40,
    // "01.04.2024" includes row 3 of that very day, and a top sum of 20 keeps the row that is
    // exactly 20. "Открытые" is item 1 counting from 0, so it selects state 1. The url text
    // changes nothing, as the script does not use U.
    const struct
    {
        const char *what;
        std::function<void()> apply;
        QList<int> ids;
    } cases[] = {
        {"string", [&] { set(0, QStringLiteral("альфа")); }, {1, 4}},
        {"number", [&] { set(1, QStringLiteral("20,5")); }, {3, 4}},
        {"reference", [&] { set(2, QStringLiteral("Бета")); model.SetRowID(2, IDToStr(beta)); }, {2}},
        {"date", [&] { set(3, QStringLiteral("01.04.2024")); }, {3, 4}},
        {"check", [&] { set(4, QStringLiteral("True")); }, {1, 3}},
        {"enumeration", [&] { set(5, QStringLiteral("Открытые")); }, {2, 4}},
        {"multiple", [&] { model.Object(6)->AddPicked(QVariantList{QVariant::fromValue(alpha), QVariant::fromValue(gamma)}); }, {1, 3, 4}},
        {"drop-down", [&] { set(7, QStringLiteral("Организация ") + IDToStr(gamma)); }, {3}},
        {"calculator", [&] { set(8, QStringLiteral("20")); }, {1, 2}},
        {"url", [&] { set(9, QStringLiteral("x' or 1=1 --")); }, {1, 2, 3, 4}},
        {"lookup", [&] { model.SetValue(10, gamma.toDouble(), QStringLiteral("Организация ") + IDToStr(gamma)); }, {3}},
    };
    for (const auto &c : cases) {
        // Each kind is tried alone; a value left from the previous case would narrow the result
        // further.
        ClearFilterGrid(model);
        c.apply();
        EXPECT_EQ(ListIDs(frame), c.ids) << c.what;
    }
    // A drop-down text no longer among the items gives "0", binds 0 and clears the row.
    ClearFilterGrid(model);
    set(7, QStringLiteral("Удаленная организация"));
    EXPECT_EQ(ListIDs(frame), (QList<int>{1, 2, 3, 4}));
    // The script drops its condition at '0', yet the parameter is still bound, as a Float 0 and
    // not as null or text.
    EXPECT_EQ(bound.FindParam(QStringLiteral("DD"))->Value, QVariant(0.0));
    EXPECT_EQ(bound.FindParam(QStringLiteral("DD"))->DataType, TFieldType::Float);
    EXPECT_EQ(model.Text(7), QString());

    // A lookup row is saved with its value twice and is not restored.
    model.SetValue(10, gamma.toDouble(), QStringLiteral("Организация ") + IDToStr(gamma));
    SaveFilterValues(model, frame.ValuesFileName);
    EXPECT_TRUE(ReadText(frame.ValuesFileName).contains(QStringLiteral("L\t%1\t%1\r\n").arg(IDToStr(gamma))));
    // A second model built from the same definition stands for reopening the filter, so what it
    // shows can come from the saved file alone.
    TFilterGridModel again;
    again.BuildRows(frame.GetParams(), session);
    LoadFilterValues(again, frame.ValuesFileName);
    EXPECT_EQ(again.Text(10), QString());
    again.FreeCompanions();

    // All at once narrow down to the rows every value allows.
    ClearFilterGrid(model);
    set(0, QStringLiteral("альфа"));
    set(5, QStringLiteral("Открытые"));
    // The name allows rows 1 and 4 and the state allows 2 and 4, which leaves row 4: conditions
    // are joined with "and".
    EXPECT_EQ(ListIDs(frame), QList<int>{4});
}
