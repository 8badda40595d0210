/*
 * Runs the SQL mappers against an embedded Firebird database and compares both the statements they
 * send and the rows they leave. MapperTest builds the tables by the structure check and opens one
 * session; the tests save, load and query through it. Results are checked in two ways: MonitorLog
 * records the statement texts, and Scalar reads on a connection of its own, so it sees committed
 * work only. SQLMapperTexts needs no database and compares texts of the Oracle session. Identifier
 * and query file settings are global variables, which the fixture puts back after each test.
 */
#include "tst_sql_mapper_domain.h"

#include "script/shared_data.h"
#include "sql/sql_files.h"

#include <QDir>

namespace {

// Monitor lines while a test runs.
class MonitorLog
{
public:
    MonitorLog()
    {
        // The handler keeps a pointer to this object, so the log must stay where it was created.
        // There is a single global handler: a second log would take the lines from the first, and
        // its end would switch monitoring off for both.
        SQLMonitorProc = [this](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *,
                                TFWObject *) {
            lines << text;
            captions << caption;
        };
    }
    ~MonitorLog() { SQLMonitorProc = nullptr; }
    QStringList lines;
    QStringList captions;
};

// The cast is unchecked: M must be the mapper class registered for pdClass in the factory of this
// session. The session hands out the mapper, so callers don't delete it.
template<class M>
M *MapperOf(TDMSession *session, const TPDClass &pdClass)
{
    return static_cast<M *>(session->GetDMObjectForClass(&pdClass));
}

} // namespace

// Tables of the test classes made by the structure check; mappers registered
// with the InterBase factory.
class MapperTest : public SDTest
{
protected:
    void SetUp() override
    {
        SDTest::SetUp();
        // The order matters: OpenSession takes its session from the current factory instance, so
        // the old instance goes and the mappers are registered before the session is created.
        TSDIBObjectFactory::ReleaseInstance();
        RegisterTestSQLMappers();
        session = OpenSession(QStringLiteral("anna"));
        CreateTablesByStructureCheck(session, {&TpdTestOrg::Class(), &TpdTestItem::Class(), &TpdTestDoc::Class(),
                                               &TpdTestLine::Class()});
        // Gives each test the same start for identifiers: no reserved block, a step of 1000, and
        // mode 0, which asks for the one name OBJECTID. RoundTripRunsTheGeneratedTexts relies on
        // it, because it expects the first save to ask for a new identifier.
        ResetIDBlock();
        IncObjectID = 1000;
        UseSeparateID = 0;
    }
    void TearDown() override
    {
        // These are globals that outlive the fixture, and some tests change them. Without the
        // reset, a later test would start in another identifier mode or look for query files in a
        // temporary folder that is gone.
        ResetIDBlock();
        IncObjectID = 1000;
        UseSeparateID = 0;
        PackedMode = true;
        ReportsFolder.clear();
        SDTest::TearDown();
    }

    // Kod and Name get the same text, so a test can tell from either which row it has read. The
    // item is not saved; the caller does that.
    TpdTestItem *NewItem(const QString &kod)
    {
        auto *item = TFWObject::Create<TpdTestItem>(session);
        item->SetKod(kod);
        item->SetName(kod);
        return item;
    }

    TSDSession *session = nullptr;
};

// First pins the generated texts, then shows through the monitor that an insert, a load, an
// update, a lock and a delete send exactly these texts.
TEST_F(MapperTest, RoundTripRunsTheGeneratedTexts)
{
    auto *dm = MapperOf<TdmTestItem>(session, TpdTestItem::Class());
    EXPECT_EQ(dm->GetSelectAllSQL(), QStringLiteral("SELECT * FROM testitem"));
    EXPECT_EQ(dm->GetSelectByIDSQL(), QStringLiteral("SELECT * FROM testitem WHERE ID=:ID"));
    const QString insert = QStringLiteral(
        "INSERT INTO testitem (ID,Kod,Name,Amount,Qty,Dat,Flag,org_id,Owner,ChangeTime) VALUES (:ID, :Kod, :Name, "
        ":Amount, :Qty, :Dat, :Flag, :org_id, :Owner, :ChangeTime)");
    const QString update = QStringLiteral("UPDATE testitem SET Kod=:Kod,Name=:Name,Amount=:Amount,Qty=:Qty,Dat=:Dat,"
                                          "Flag=:Flag,org_id=:org_id,Owner=:Owner,ChangeTime=:ChangeTime WHERE ID=:ID");
    const QString remove = QStringLiteral("DELETE FROM testitem WHERE ID=:ID ");
    EXPECT_EQ(dm->GetInsertSQL(), insert);
    EXPECT_EQ(dm->GetUpdateSQL(), update);
    EXPECT_EQ(dm->GetDeleteSQL(), remove);

    MonitorLog monitor;
    auto *item = NewItem(QStringLiteral("K1"));
    // The text has 150 characters and the column is declared with 100. The write must cut it, as
    // the load below returns 100 characters; Firebird itself raises an error for a text that is
    // too long.
    item->SetName(QString(150, QLatin1Char('x')));
    item->Save();
    session->Commit();
    auto *read = TFWObject::Create<TpdTestItem>(session);
    read->Load(item->GetID());
    EXPECT_EQ(read->Name(), QString(100, QLatin1Char('x'))) << "a text is cut to its declared size";
    EXPECT_TRUE(read->OrgID().isNull());
    // Scalar uses another connection and sees the row only because the session has committed. The
    // organisation was never set, so its identifier is 0, which goes to the column as NULL.
    EXPECT_TRUE(Scalar(QStringLiteral("select org_id from testitem")).isNull()) << "identifier 0 is stored as NULL";
    read->SetQty(3);
    read->Save();
    EXPECT_EQ(read->Lock(), lrLocked);
    read->Delete();
    session->Commit();
    // The order of the lines is part of the check. One identifier is asked for before the insert,
    // and the update, the lock and the delete share one transaction, so there are just two
    // commits. Scalar's select is absent because it does not run through the session.
    EXPECT_EQ(monitor.lines, (QStringList{QStringLiteral("GetNextID OBJECTID"), insert, QStringLiteral("COMMIT"),
                                          dm->GetSelectByIDSQL(), update, QStringLiteral("Lock testitem"), remove,
                                          QStringLiteral("COMMIT")}));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testitem")).toInt(), 0);
}

TEST_F(MapperTest, HandWrittenMapperReadsAndWritesThroughItsAccessors)
{
    Direct(QStringLiteral("create table note (id numeric(18,0) not null primary key, name varchar(20), kod varchar(20), "
                          "ref_id numeric(18,0), owner varchar(20), changetime timestamp)"));
    // Created straight from its class and not fetched from the session, so the test owns this
    // mapper and the unique_ptr deletes it.
    std::unique_ptr<Tnote> dm(static_cast<Tnote *>(Tnote::Class().Create(session)));
    EXPECT_EQ(dm->GetTableName(), QStringLiteral("note"));

    auto *org = TFWObject::Create<TpdTestOrg>(session);
    // The three trailing spaces must be gone after the write. The select adds a bar to the stored
    // text to make its end visible: 'Name|' and not 'Name   |'.
    org->SetName(QStringLiteral("Name   "));
    org->SetKod(QStringLiteral("B"));
    org->SetID(TObjectID::fromInt(5));
    dm->WriteObject(org, true);
    session->Commit();
    EXPECT_EQ(dm->GetInsertSQL(), QStringLiteral("INSERT INTO note (ID,NAME,KOD,REF_ID) VALUES (:ID, :NAME, :KOD, :REF_ID)"));
    EXPECT_EQ(Scalar(QStringLiteral("select name || '|' from note")).toString(), QStringLiteral("Name|"));
    EXPECT_TRUE(Scalar(QStringLiteral("select ref_id from note")).isNull());
    session->ExecAutonomous(QStringLiteral("insert into note (id, name, kod) values (6, 'other', 'C')"));

    // The select-all text has a WHERE on its own line: the condition joins it.
    MonitorLog monitor;
    dm->OpenWhereClause(QStringLiteral("kod = 'B'"));
    // An empty condition runs the select-all text unchanged. This second open replaces the first
    // result, so the fetches below read all of the table: two rows, identifiers 5 and 6, and then
    // the end.
    dm->OpenWhereClause(QString());
    EXPECT_EQ(monitor.lines, (QStringList{QStringLiteral("SELECT ID, NAME, KOD, REF_ID FROM note\nWHERE ID > 0 and kod = 'B'"),
                                          dm->GetSelectAllSQL()}));

    // A result without OWNER and CHANGETIME leaves them as they were.
    auto *fetched = TFWObject::Create<TpdTestOrg>(session);
    fetched->SetOwner(QStringLiteral("kept"));
    // The value has a whole part for the day and a fraction for the time, so the comparison below
    // would notice the loss of either.
    const TDateTime stamp(45000.5);
    fetched->SetChangeTime(stamp);
    ASSERT_TRUE(dm->FetchObject(fetched));
    EXPECT_EQ(fetched->GetID(), TObjectID::fromInt(5));
    EXPECT_EQ(fetched->Name(), QStringLiteral("Name"));
    EXPECT_EQ(fetched->GetOwner(), QStringLiteral("kept"));
    EXPECT_EQ(fetched->GetChangeTime(), stamp);
    EXPECT_TRUE(dm->readRefID.isNull()) << "a NULL identifier reads as 0";
    EXPECT_TRUE(dm->readPicture.isEmpty());
    ASSERT_TRUE(dm->FetchObject(fetched));
    EXPECT_FALSE(dm->FetchObject(fetched));

    try {
        // A hand-written mapper cannot build a filter from property names and must say so by an
        // exception. FAIL reports and returns from the test and throws nothing here, so the
        // handler below sees only the mapper's exception.
        dm->CreateByFilterValues(QStringLiteral("Name"), {QStringLiteral("x")});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tnote.InternalCreateByFilterValues используется только для TSQLObject3"));
    }
    session->Rollback();
}

TEST_F(MapperTest, ColumnsAreFoundByNameInEveryResult)
{
    // The rows are saved but not committed. The queries below find them because they run in the
    // same session, and the rollback at the end discards them.
    for (const char *kod : {"A", "B"}) {
        auto *item = NewItem(QString::fromLatin1(kod));
        item->SetQty(kod[0] == 'A' ? 1 : 2);
        item->Save();
    }
    auto *dm = MapperOf<TdmTestItem>(session, TpdTestItem::Class());
    auto *list = TPDList::CreateFromDM(session, nullptr, &TpdTestItem::Class());
    dm->OpenQuery(QStringLiteral("select name, id, kod from testitem order by kod"), QString());
    list->LoadItems(&TpdTestItem::Class(), dm);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(1))->Kod(), QStringLiteral("B"));

    // Another order of columns on the same mapper.
    dm->OpenQuery(QStringLiteral("select qty, kod, id, name from testitem order by kod desc"), QString());
    // Loading again replaces the items: the count stays 2 and does not grow to 4. The column order
    // differs from the first query, so positions remembered from that result would put values into
    // the wrong properties.
    list->LoadItems(&TpdTestItem::Class(), dm);
    ASSERT_EQ(list->GetCount(), 2);
    auto *first = static_cast<TpdTestItem *>(list->GetItem(0));
    EXPECT_EQ(first->Kod(), QStringLiteral("B"));
    EXPECT_EQ(first->Name(), QStringLiteral("B"));
    EXPECT_EQ(first->Qty(), 2);

    // A column the result lacks leaves its property alone, row after row.
    dm->OpenQuery(QStringLiteral("select id, kod from testitem order by kod"), QString());
    // Two rows are read because the missing column has to be skipped on each row, not just on the
    // first one after the open.
    for (int row = 0; row < 2; ++row) {
        auto *item = TFWObject::Create<TpdTestItem>(session);
        item->SetName(QStringLiteral("untouched"));
        ASSERT_TRUE(dm->FetchObject(item));
        EXPECT_EQ(item->Name(), QStringLiteral("untouched"));
    }

    // Query results are datasets of the framework.
    TDataSet *result = dm->OpenQuery(QStringLiteral("select kod, qty from testitem order by kod"), QStringLiteral("test"));
    ASSERT_TRUE(result->Active());
    EXPECT_EQ(result->RecordCount(), 2);
    EXPECT_EQ(result->FieldByName(QStringLiteral("KOD"))->AsString(), QStringLiteral("A"));
    // This dataset belongs to the test. ExecQueryParams fills it in place of the mapper's own
    // result, so the dataset in result must still be open afterwards.
    std::unique_ptr<TSQLQuery> own(session->CreateQuery());
    TSQLParams params;
    params.SetValue(QStringLiteral("kod"), QStringLiteral("B"));
    dm->ExecQueryParams(own.get(), QStringLiteral("select qty from testitem where kod = :kod"), &params, QString());
    EXPECT_EQ(own->FieldByName(QStringLiteral("QTY"))->AsInteger(), 2);
    EXPECT_TRUE(result->Active()) << "a run into another dataset leaves the mapper's own result";
    session->Rollback();
}

// Objects are read straight from the cursor. A commit part-way through keeps
// the rows not fetched yet, and the result still counts all its rows.
TEST_F(MapperTest, FetchingFromTheCursorOutlivesACommitPartWay)
{
    for (const char *kod : {"A", "B", "C"})
        NewItem(QString::fromLatin1(kod))->Save();
    session->Commit();
    auto *dm = MapperOf<TdmTestItem>(session, TpdTestItem::Class());
    // Collects the Kod of each remaining row until FetchObject returns false. The object is
    // created before it is known whether a row is left, so the last one stays unfilled and is
    // freed here.
    const auto fetchRest = [&] {
        QStringList kods;
        for (;;) {
            auto *item = TFWObject::Create<TpdTestItem>(session);
            if (!dm->FetchObject(item)) {
                item->Free();
                return kods;
            }
            kods << item->Kod();
        }
    };

    // The text is appended to a WHERE, so a condition that is true for every row is needed to
    // carry the ORDER BY. The fixed order makes A the first row and B and C the rest.
    dm->OpenWhereClause(QStringLiteral("0=0 order by kod"));
    auto *first = TFWObject::Create<TpdTestItem>(session);
    ASSERT_TRUE(dm->FetchObject(first));
    EXPECT_EQ(first->Kod(), QStringLiteral("A"));
    // The commit comes with one row fetched and two still pending. In Firebird a plain commit
    // closes the cursors of its transaction, so the two rows must be kept somewhere before that
    // happens.
    session->Commit();
    EXPECT_EQ(fetchRest(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));

    dm->OpenWhereClause(QStringLiteral("0=0 order by kod"));
    ASSERT_TRUE(dm->FetchObject(first));
    // One row is already consumed, yet the count is 3: it covers the whole result, not what is
    // left. Once the last fetch has found the end, the count is 0.
    EXPECT_EQ(dm->RecordCount(), 3);
    EXPECT_EQ(fetchRest(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(dm->RecordCount(), 0) << "at its end";
}

// A column goes into its property as its value converts, whatever kind the
// column is, and reads the same from the cursor as from kept rows.
TEST_F(MapperTest, ColumnsOfAnyKindReadIntoTheirPropertiesAsTheirValuesConvert)
{
    // The property values expected after one row is fetched. A NULL column is expected as the
    // empty value of its type: an empty text, 0, false, an empty date or identifier 0.
    struct Expected
    {
        qint64 id;
        QString kod, name;
        double amount;
        int qty;
        TDateTime dat;
        bool flag;
        TObjectID orgID;
    };
    // The time has 8 milliseconds, so a conversion that stops at whole seconds would show in the
    // comparison.
    const TDateTime stamp = TDateTime::fromQDateTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8)));
    const struct
    {
        const char *sql;
        std::vector<Expected> rows;
    } cases[] = {
        // The kinds the properties take, and NULL in each.
        {"select cast(5 as numeric(18,0)) id, 'K' kod, cast(null as varchar(10)) name, "
         "cast(2.5 as numeric(18,6)) amount, 7 qty, timestamp '2026-03-04 05:06:07.008' dat, 1 flag, "
         "cast(123 as numeric(18,0)) org_id from rdb$database union all "
         "select 6, null, 'N', null, null, null, null, null from rdb$database",
         {{5, QStringLiteral("K"), QString(), 2.5, 7, stamp, true, TObjectID::fromInt(123)},
          {6, QString(), QStringLiteral("N"), 0, 0, TDateTime(), false, TObjectID()}}},
        // Other kinds: numbers as texts and texts as numbers, decimals into
        // whole numbers, a date into a date-time, an identifier with decimals.
        {"select cast(7 as numeric(18,0)) id, 12 kod, 'n' name, '2.5' amount, cast(1.6 as numeric(5,1)) qty, "
         "date '2026-03-04' dat, cast(0.4 as numeric(5,1)) flag, cast(4.5 as numeric(18,4)) org_id "
         "from rdb$database",
         {{7, QStringLiteral("12"), QStringLiteral("n"), 2.5, 2, TDateTime::fromDate(QDate(2026, 3, 4)), false,
           TObjectID::fromRaw(45000)}}},
    };
    // In the second case 1.6 is rounded to 2 for Qty, 0.4 becomes false for Flag, and the number
    // 12 becomes the text '12' for Kod. The identifier 4.5 has the raw value 45000, as raw
    // identifiers count ten-thousandths.
    auto *dm = MapperOf<TdmTestItem>(session, TpdTestItem::Class());
    for (const auto &c : cases) {
        // Each statement runs twice. In the first pass FetchObject reads from the open cursor; in
        // the second the call of Query() comes first and the same rows are read from memory. Both
        // passes must give the same values.
        for (const bool kept : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(c.sql), kept ? "kept" : "cursor").toStdString());
            dm->RunSQL(QString::fromLatin1(c.sql), nullptr, QString(), nullptr);
            if (kept)
                dm->Query();
            for (const Expected &e : c.rows) {
                TFWPtr<TpdTestItem> item(TFWObject::Create<TpdTestItem>(session));
                ASSERT_TRUE(dm->FetchObject(item.get()));
                EXPECT_EQ(item->GetID(), TObjectID::fromInt(e.id));
                EXPECT_EQ(item->Kod(), e.kod);
                EXPECT_EQ(item->Name(), e.name);
                EXPECT_DOUBLE_EQ(item->Amount(), e.amount);
                EXPECT_EQ(item->Qty(), e.qty);
                EXPECT_EQ(item->Dat().value(), e.dat.value());
                EXPECT_EQ(item->Flag(), e.flag);
                EXPECT_EQ(item->OrgID(), e.orgID);
                // Filling the properties from a row is not an edit: a freshly read object must not
                // count as changed.
                EXPECT_FALSE(item->GetModified());
            }
            // One more fetch than there are expected rows shows that the result ends there.
            TFWPtr<TpdTestItem> past(TFWObject::Create<TpdTestItem>(session));
            EXPECT_FALSE(dm->FetchObject(past.get()));
        }
    }
    session->Rollback();
}

TEST_F(MapperTest, IdentifiersComeFromTheSourceOfTheMode)
{
    TdmItemProbe probe(session);
    MonitorLog monitor;

    // The value 0 is a special case: the first request replaces it with 1000 and stores that back
    // into the global. With nothing used yet, the first identifier is 1000.
    IncObjectID = 0;
    EXPECT_EQ(probe.GetNextID(), TObjectID::fromInt(1000));
    EXPECT_EQ(IncObjectID, 1000) << "a step of 0 becomes 1000";

    // Mode 1 asks under a name of the class, OBJECTID_testitem. This sequence starts at 1000 by
    // itself, independent of the shared one, and each of the two identifiers takes a request of
    // its own, as the monitor lines at the end show.
    UseSeparateID = 1;
    EXPECT_EQ(probe.GetNextID(), TObjectID::fromInt(1000));
    EXPECT_EQ(probe.GetNextID(), TObjectID::fromInt(1001));

    // The sequence book: its query "GetNextID" gives the value.
    UseSeparateID = 2;
    QTemporaryDir reports;
    PackedMode = false;
    ReportsFolder = reports.path();
    QDir(reports.path()).mkpath(QStringLiteral("SQL/sequences"));
    const QString file = reports.filePath(QStringLiteral("SQL/sequences/GetNextID.sqlib"));
    // Truncation matters, as the second call replaces the text of the first. The file is closed
    // when the lambda returns, so the text is on disk before the mapper reads it.
    const auto writeQuery = [&](const QByteArray &text) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    };
    // The file holds a script, and its Result is the SQL to run. Name is inserted without quotes
    // because gen_id takes a sequence name and not a text.
    writeQuery("Result := 'select gen_id(' + Name + ', 1) from rdb$database';");
    Direct(QStringLiteral("create sequence S_TESTITEM"));
    // The restart leaves the sequence at 41 and gen_id adds 1 before it returns, hence 42.
    Direct(QStringLiteral("alter sequence S_TESTITEM restart with 41"));
    EXPECT_EQ(probe.GetNextID(), TObjectID::fromInt(42));

    // The sequences table has no row with this name, so the query succeeds with an empty result.
    // That must be an error and not identifier 0. The message names OBJECTID_testitem although the
    // request was logged as S_TESTITEM.
    writeQuery("Result := 'select fvalue from sequences where name = ' + QuotedStr(Name);");
    try {
        probe.GetNextID();
        FAIL() << "no row, no identifier";
    } catch (const EAbort &) {
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Последовательность OBJECTID_testitem не найдена."));
    }
    // Five requests for the five calls above, the failing one included, as a request is logged
    // even when it gives no identifier. The filter drops the other statements from the comparison.
    EXPECT_EQ(monitor.lines.filter(QStringLiteral("GetNextID")),
              (QStringList{QStringLiteral("GetNextID OBJECTID"), QStringLiteral("GetNextID OBJECTID_testitem"),
                           QStringLiteral("GetNextID OBJECTID_testitem"), QStringLiteral("GetNextID S_TESTITEM"),
                           QStringLiteral("GetNextID S_TESTITEM")}));
}

TEST_F(MapperTest, QueriesByValuesAndWithJoinedColumns)
{
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("N-1"));
    auto *line = static_cast<TpdTestLine *>(doc->Lines()->Append());
    line->SetName(QStringLiteral("first"));
    doc->Save();
    // A line outside any document: its doc_id is NULL, which makes it the only match for the
    // search by an empty identifier.
    auto *loose = TFWObject::Create<TpdTestLine>(session);
    loose->SetName(QStringLiteral("loose"));
    loose->Save();

    auto *lines = MapperOf<TdmTestLine>(session, TpdTestLine::Class());
    MonitorLog monitor;
    // An empty identifier has to become "is null": in SQL a comparison with NULL by = is never
    // true, and the loose line would not be found.
    lines->CreateByFilterValues(QStringLiteral("DocID"), {QVariant::fromValue(TObjectID())});
    ASSERT_TRUE(lines->NotEof());
    auto *found = TFWObject::Create<TpdTestLine>(session);
    lines->FetchObject(found);
    EXPECT_EQ(found->Name(), QStringLiteral("loose"));
    EXPECT_FALSE(lines->NotEof());
    // Property names are separated by semicolons and matched with the values by position. The text
    // uses column names, so DocID appears as doc_id.
    lines->CreateByFilterValues(QStringLiteral("Name;DocID"), {QStringLiteral("first"), QVariant::fromValue(doc->GetID())});
    EXPECT_TRUE(lines->NotEof());
    EXPECT_EQ(monitor.lines, (QStringList{QStringLiteral("SELECT * FROM testline where doc_id is null "),
                                          QStringLiteral("SELECT * FROM testline where Name=:Name and doc_id=:doc_id")}));
    try {
        lines->CreateByFilterValues(QStringLiteral("Nope"), {1});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("TdmTestLine.InternalCreateByFilterValues. Параметр для property Nope не найден!"));
    }

    // In an entry such as DocID___Num, the part before the three underscores is a reference
    // property of this class and the part after it a property of the class it refers to. The join
    // is an outer one, so a line without a document would stay in the result. The main table has
    // the alias a, which the caller's condition uses.
    const QString ib = QStringLiteral(" select a.* , testdoc.Num DocID___Num from testline a  left outer join testdoc on "
                                      "( a.doc_id = testdoc.ID )  where a.name = 'first'");
    EXPECT_EQ(lines->FilterExSQL(QStringLiteral("a.name = 'first'"), {QStringLiteral("DocID___Num")}), ib);
    lines->InternalCreateByFilterEx(QStringLiteral("a.name = 'first'"), {QStringLiteral("DocID___Num")});
    TDataSet *joined = lines->ResultDataSet();
    ASSERT_EQ(joined->RecordCount(), 1);
    EXPECT_EQ(joined->FieldByName(QStringLiteral("DocID___Num"))->AsString(), QStringLiteral("N-1"));

    // Returns an empty text when nothing is thrown, so an entry accepted by mistake fails the
    // comparison below.
    const auto buildError = [&](const QString &entry) {
        try {
            lines->FilterExSQL(QStringLiteral("0=0"), {entry});
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // Four ways for an entry to be wrong: no underscores at all, a property that is not a
    // reference, an unknown property of the line, and an unknown property of the document. The
    // last message names the document's mapper, where the search failed.
    EXPECT_EQ(buildError(QStringLiteral("Name")), QStringLiteral("Неверное поле для CreateByFilterEx Name"));
    EXPECT_EQ(buildError(QStringLiteral("Name___Kod")), QStringLiteral("Неверно заполнен DM параметр Name для TdmTestLine"));
    EXPECT_EQ(buildError(QStringLiteral("Nope___Kod")), QStringLiteral("Невозможно найти параметр Nope для TdmTestLine"));
    EXPECT_EQ(buildError(QStringLiteral("DocID___Nope")), QStringLiteral("Невозможно найти параметр Nope для TdmTestDoc"));
    try {
        lines->FindDMByTableName(QStringLiteral("nowhere"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно найти DM для таблицы nowhere"));
    }
    session->Rollback();
}

// Only builds texts, so the session is never connected. There is no fixture here, and the test
// must release the factories itself at both ends.
TEST(SQLMapperTexts, OracleJoinsAndDeclarations)
{
    TSDOraObjectFactory::ReleaseInstance();
    RegisterTestSQLMappers();
    TSDOraObjectFactory *factory = TSDOraObjectFactory::Instance();
    // The joined text needs both mappers: the line's for its columns and the document's for the
    // table that doc_id refers to.
    factory->RegisterClasses(TpdTestDoc::Class(), TdmTestDoc::Class());
    factory->RegisterClasses(TpdTestLine::Class(), TdmTestLine::Class());
    auto *ora = static_cast<TSDSession *>(factory->CreateSession());
    auto *lines = static_cast<TdmTestLine *>(ora->GetDMObjectForClass(&TpdTestLine::Class()));
    // Oracle's form of the same join: (+) marks testdoc as the side that may have no row. The
    // leading 0 = 0 lets every further condition start with "and".
    EXPECT_EQ(lines->FilterExSQL(QStringLiteral("a.name = 'first'"), {QStringLiteral("DocID___Num")}),
              QStringLiteral(" select a.* , testdoc.Num DocID___Num from testline a , testdoc where 0 = 0  and a.doc_id = "
                             "testdoc.ID(+)  and a.name = 'first'"));

    // The kind-0 script of a new table on Oracle.
    EXPECT_EQ(ora->CreateTableScript(lines),
              QStringLiteral("CREATE TABLE TESTLINE (\n ID NUMBER(19) NOT NULL, \n DOC_ID NUMBER(18,0), \n NAME "
                             "VARCHAR2(100), \n AMOUNT NUMBER(15,2), \n OWNER VARCHAR2(50), \n CHANGETIME DATE\n);\n"
                             "ALTER TABLE TESTLINE ADD PRIMARY KEY (ID);\n"
                             "ALTER TABLE TESTLINE ADD FOREIGN KEY (doc_id) REFERENCES testdoc;\n"
                             "CREATE INDEX XFK_2_TESTLINE ON TESTLINE(doc_id);"));

    // The type table of declarations, and its errors.
    std::unique_ptr<TdmDeclaring> dm(static_cast<TdmDeclaring *>(TdmDeclaring::Class().Create(ora)));
    const QMetaObject *item = &TpdTestItem::staticMetaObject;
    struct Expect {
        const char *path;
        int size;
        TFieldType type;
        int precision, scale, textSize;
    };
    // A text without a size gets 250, and a given size is kept, as with 40 for Name. For an
    // integer the size becomes the precision: 9 for Qty, 0 for Flag. Identifiers are declared as
    // Float with precision 18 and scale 0, amounts with scale 6. A path such as Org.Name takes the
    // type of the property at its end.
    const Expect table[] = {
        {"Kod", 0, TFieldType::String, 0, 0, 250},      {"Name", 40, TFieldType::String, 0, 0, 40},
        {"Qty", 9, TFieldType::Integer, 9, 0, 0},       {"Flag", 0, TFieldType::Integer, 0, 0, 0},
        {"Dat", 0, TFieldType::DateTime, 0, 0, 0},      {"OrgID", 0, TFieldType::Float, 18, 0, 0},
        {"Amount", 0, TFieldType::Float, 18, 6, 0},     {"Org.Name", 0, TFieldType::String, 0, 0, 250},
    };
    for (const Expect &e : table) {
        const TSQLParam *param = dm->Declare(item, QString::fromLatin1(e.path), 0, e.size);
        EXPECT_EQ(param->DataType, e.type) << e.path;
        EXPECT_EQ(param->Precision, e.precision) << e.path;
        EXPECT_EQ(param->NumericScale, e.scale) << e.path;
        EXPECT_EQ(param->Size, e.textSize) << e.path;
        EXPECT_EQ(param->Name(), QString::fromLatin1(e.path));
    }
    const auto declareError = [&](const QMetaObject *pd, const QString &path) {
        try {
            dm->Declare(pd, path);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(declareError(item, QStringLiteral("Nope")), QStringLiteral("TdmDeclaring.CreateParam. Nope is not published!"));
    // The message repeats the whole path, although only its last part is unknown.
    EXPECT_EQ(declareError(item, QStringLiteral("Org.Nope")),
              QStringLiteral("TdmDeclaring.CreateParam. Org.Nope is not published!"));
    // A different failure: the property is found, but its type has no parameter type to go with
    // it.
    EXPECT_EQ(declareError(&TpdWide::staticMetaObject, QStringLiteral("Big")),
              QStringLiteral("TdmDeclaring.CreateParam. Ошибка создания параметра для Big"));
    // The mapper was created for the Oracle session, so it is destroyed before the factory that
    // made the session is released.
    dm.reset();
    TSDOraObjectFactory::ReleaseInstance();
    TSDIBObjectFactory::ReleaseInstance();
}

TEST_F(MapperTest, StructureCheckProposesAndRunsChanges)
{
    // A missing table: the script that creates it. (The engine drops a
    // table only while no other attachment has used it.)
    session->Disconnect();
    Direct(QStringLiteral("drop table testline"));
    // The fixture's session is disconnected and its connection had used the table, so the rest of
    // the test works through a new session.
    TSDSession *other = OpenSession(QStringLiteral("boris"));
    auto *lines = MapperOf<TdmTestLine>(other, TpdTestLine::Class());
    QStringList ddl;
    QStringList info;
    // With a list given, the statements are collected and not run. The table is still missing
    // after this call.
    other->SyncTableStructure(lines, &ddl, &info);
    EXPECT_EQ(ddl, QStringList{QStringLiteral(
                       "0 CREATE TABLE TESTLINE (\n ID NUMERIC(18,0) NOT NULL, \n DOC_ID NUMERIC(18,0), \n NAME "
                       "VARCHAR(100), \n AMOUNT NUMERIC(15,2), \n OWNER VARCHAR(50), \n CHANGETIME TIMESTAMP\n);\n"
                       "ALTER TABLE TESTLINE ADD PRIMARY KEY (ID);\n"
                       "ALTER TABLE TESTLINE ADD FOREIGN KEY (doc_id) REFERENCES testdoc;")});
    EXPECT_EQ(info, QStringList{QStringLiteral("TESTLINE")});

    // Without a list a missing table is not created; a mapper that never
    // named its table proposes nothing.
    other->SyncTableStructure(lines, nullptr, nullptr);
    std::unique_ptr<Tcheckless> unnamed(static_cast<Tcheckless *>(Tcheckless::Class().Create(other)));
    ddl.clear();
    unnamed->SyncStructure(&ddl, &info);
    EXPECT_TRUE(ddl.isEmpty());
    EXPECT_FALSE(unnamed->StructureCheckPending()) << "checked once";

    // A table that differs: a new column, a changed text size, a missing
    // foreign key; equal columns propose nothing.
    Direct(QStringLiteral("create table testline (id numeric(18,0) not null primary key, name varchar(200), "
                          "amount numeric(15,2), changetime timestamp)"));
    ddl.clear();
    info.clear();
    other->SyncTableStructure(lines, &ddl, &info);
    // The leading digit is the kind of change: 1 alters a column's type, 2 adds a column, 3 adds a
    // foreign key, and the 0 seen above creates a table. The order follows the mapper's columns:
    // doc_id with its key, then Name, then Owner. Amount and ChangeTime match and are absent.
    EXPECT_EQ(ddl, (QStringList{QStringLiteral("2ALTER TABLE testline ADD doc_id NUMERIC(18,0)"),
                                QStringLiteral("3ALTER TABLE testline ADD FOREIGN KEY (doc_id) REFERENCES testdoc;"),
                                QStringLiteral("1ALTER TABLE testline ALTER COLUMN Name TYPE VARCHAR(100)"),
                                QStringLiteral("2ALTER TABLE testline ADD Owner VARCHAR(50)")}));
    EXPECT_EQ(info, (QStringList{QStringLiteral("doc_id NUMERIC(18,0)"), QStringLiteral("testdoc"),
                                 QStringLiteral("Name VARCHAR(100)"), QStringLiteral("Owner VARCHAR(50)")}));

    // Run mode: each statement alone on the service connection; a failure
    // (a text cannot shrink) is logged and the pass goes on.
    other->SyncTableStructure(lines, nullptr, nullptr);
    QFile log(ProgramFile(QStringLiteral("alter.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList logged = QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'));
    // Four statements and at least one line for the failure's message.
    ASSERT_GE(logged.size(), 5);
    EXPECT_EQ(logged[0], QStringLiteral("ALTER TABLE testline ADD doc_id NUMERIC(18,0)"));
    EXPECT_EQ(logged[1], QStringLiteral("ALTER TABLE testline ADD FOREIGN KEY (doc_id) REFERENCES testdoc;"));
    EXPECT_EQ(logged[2], QStringLiteral("ALTER TABLE testline ALTER COLUMN Name TYPE VARCHAR(100)"));
    // The message may take several lines, so it is searched for from index 3 on, and the Owner
    // statement after it is looked up anywhere in the log.
    EXPECT_TRUE(logged.mid(3).join(QLatin1Char(' ')).contains(QStringLiteral("NAME"))) << "the failure's message";
    EXPECT_TRUE(logged.contains(QStringLiteral("ALTER TABLE testline ADD Owner VARCHAR(50)")));
    ddl.clear();
    info.clear();
    other->SyncTableStructure(lines, &ddl, &info);
    // Only the shrink from 200 to 100 characters is left, because it failed in the run above. It
    // will be proposed again on each check.
    EXPECT_EQ(ddl, QStringList{QStringLiteral("1ALTER TABLE testline ALTER COLUMN Name TYPE VARCHAR(100)")})
        << "the foreign key and the new columns are there now";
}

TEST_F(MapperTest, AFailedSaveLeavesTheDatabaseAsItWas)
{
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    org->SetKod(QStringLiteral("O"));
    // Saved but not committed: this row is in the same transaction as the failing save and must
    // survive it.
    org->Save();

    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("N-1"));
    static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(QStringLiteral("good"));
    static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(QStringLiteral("bad"));
    // The document and its first line may be written before the line named "bad" fails. The commit
    // that follows would store them unless the save had taken them back.
    EXPECT_THROW(doc->Save(), Exception);
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testdoc")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testline")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testorg")).toInt(), 1) << "work before the save stays";

    // Done steps keep their savepoint until the next step sets its own: a
    // failure goes back to its own step only, however many came before, and
    // a done step after a failed one is set afresh.
    for (const char *kod : {"P", "Q"}) {
        auto *more = TFWObject::Create<TpdTestOrg>(session);
        more->SetKod(QString::fromLatin1(kod));
        more->Save();
    }
    auto *again = TFWObject::Create<TpdTestDoc>(session);
    again->SetNum(QStringLiteral("N-2"));
    static_cast<TpdTestLine *>(again->Lines()->Append())->SetName(QStringLiteral("bad"));
    EXPECT_THROW(again->Save(), Exception);
    auto *last = TFWObject::Create<TpdTestOrg>(session);
    last->SetKod(QStringLiteral("R"));
    last->Save();
    auto *late = TFWObject::Create<TpdTestDoc>(session);
    late->SetNum(QStringLiteral("N-3"));
    // The good line comes first on purpose, so the failure strikes when the step already has work
    // of its own to undo.
    static_cast<TpdTestLine *>(late->Lines()->Append())->SetName(QStringLiteral("good"));
    static_cast<TpdTestLine *>(late->Lines()->Append())->SetName(QStringLiteral("bad"));
    EXPECT_THROW(late->Save(), Exception);
    session->Commit();
    // The organisations O, P, Q and R: those saved before, between and after the failed documents.
    // None of the three documents leaves a row.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testorg")).toInt(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testdoc")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testline")).toInt(), 0);
}

TEST_F(MapperTest, AFailedSaveThatStartedTheTransactionLeavesNothingAndTheSessionGoesOn)
{
    // No transaction is open when the save starts: the failure takes back
    // the whole transaction, the lines written before the bad one too, and
    // what was committed before stays.
    auto *org = TFWObject::Create<TpdTestOrg>(session);
    org->SetKod(QStringLiteral("O"));
    org->Save();
    // The commit ends the transaction, so the save of the document below has to start a new one.
    // That is the difference from the test above, where earlier work was still open.
    session->Commit();
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("N-1"));
    for (const char *name : {"good", "good", "bad"})
        static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(QString::fromLatin1(name));
    EXPECT_THROW(doc->Save(), Exception);

    // The session saves and commits on in a new transaction.
    auto *next = TFWObject::Create<TpdTestOrg>(session);
    next->SetKod(QStringLiteral("P"));
    next->Save();
    session->Commit();
    // O, committed before the failure, and P, saved after it. The two good lines of the failed
    // document are gone with it.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testorg")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testdoc")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from testline")).toInt(), 0);
}

TEST_F(MapperTest, QueryFilesRunThroughTheMapperOfTheClass)
{
    QTemporaryDir reports;
    // With PackedMode off, the queries are read as plain files below ReportsFolder, in a folder
    // SQL and then one named after the table.
    PackedMode = false;
    ReportsFolder = reports.path();
    QDir(reports.path()).mkpath(QStringLiteral("SQL/testitem"));
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile out(reports.filePath(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    };
    write(QStringLiteral("SQL/testitem/ByKod.sqlib"), "Result := 'select * from testitem where kod = ' + QuotedStr(Kod);");
    // The plain file has the same name but matches no row, so choosing the wrong file shows as an
    // empty result. ByParam below exists only as .sql, and the InterBase session falls back to it.
    write(QStringLiteral("SQL/testitem/ByKod.sql"), "Result := 'select * from testitem where 1 = 0';");
    write(QStringLiteral("SQL/testitem/ByParam.sql"), "Result := 'select * from testitem where kod = :kod';");
    write(QStringLiteral("free.sql"), "Result := 'select kod from testitem where kod <> ' + QuotedStr(Skip);");
    for (const char *kod : {"A", "B"})
        NewItem(QString::fromLatin1(kod))->Save();

    // An InterBase session takes the "ib" file; any other the plain one.
    EXPECT_TRUE(ClassSQLFilePath(session, &TpdTestItem::Class(), QStringLiteral("ByKod")).endsWith(QStringLiteral(".sqlib")));
    // This session is never connected; it only serves to ask which file an Oracle session would
    // take.
    auto *ora = static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession());
    TSDOraObjectFactory::Instance()->RegisterClasses(TpdTestItem::Class(), TdmTestItem::Class());
    EXPECT_TRUE(ClassSQLFilePath(ora, &TpdTestItem::Class(), QStringLiteral("ByKod")).endsWith(QStringLiteral("ByKod.sql")));

    MonitorLog monitor;
    // The value B comes before its name Kod, and the script sees it as a variable. With no dataset
    // passed in, the mapper's own result is returned.
    TDataSet *result = OpenClassSQLFile(session, &TpdTestItem::Class(), nullptr, QStringLiteral("B"),
                                        QStringLiteral("Kod"), QStringLiteral("ByKod"));
    ASSERT_EQ(result->RecordCount(), 1);
    EXPECT_EQ(result->FieldByName(QStringLiteral("KOD"))->AsString(), QStringLiteral("B"));
    EXPECT_TRUE(monitor.captions.last().endsWith(QStringLiteral("ByKod.sqlib"))) << "the file is the caption";

    auto *list = TPDList::CreateBySQLFile(session, &TpdTestItem::Class(), QStringLiteral("A"), QStringLiteral("Kod"),
                                          QStringLiteral("ByKod"));
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(0))->Kod(), QStringLiteral("A"));
    EXPECT_TRUE(list->GetItem(0)->HasID());

    {
        TSQLParams params;
        params.SetValue(QStringLiteral("kod"), QStringLiteral("B"));
        list = TPDList::CreateBySQLFile(session, &TpdTestItem::Class(), QVariant(), QVariant(),
                                        QStringLiteral("ByParam"), &params);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(static_cast<TpdTestItem *>(list->GetItem(0))->Kod(), QStringLiteral("B"));
    }
    // The next open binds only what it is given: kod is NULL, no row matches.
    const TSQLParams none;
    // With a dataset passed in, the rows go into it and the function returns nullptr, so the
    // result has to be read from next.
    std::unique_ptr<TSQLQuery> next(session->CreateQuery());
    EXPECT_EQ(OpenClassSQLFile(session, &TpdTestItem::Class(), next.get(), QVariant(), QVariant(),
                               QStringLiteral("ByParam"), &none),
              nullptr);
    EXPECT_EQ(next->RecordCount(), 0) << "the earlier open's value must not carry over";

    std::unique_ptr<TSQLQuery> own(session->CreateQuery());
    // Names and values alternate in this list: Skip is A. The script then selects rows with a kod
    // other than A, which leaves B.
    const QStringList macros{QStringLiteral("Skip"), QStringLiteral("A")};
    EXPECT_EQ(OpenSQLFileByPath(session, &TpdTestItem::Class(), own.get(), &macros, QVariant(), QVariant(),
                                reports.filePath(QStringLiteral("free.sql"))),
              nullptr);
    ASSERT_EQ(own->RecordCount(), 1);
    EXPECT_EQ(own->RawValue(0).toString(), QStringLiteral("B"));

    // The script text is passed directly, with a list of values and then a list of their names. N
    // is 1, so the condition reads 1 = 1 and both saved items are counted.
    TDataSet *text = OpenSQLScriptText(session, &TpdTestItem::Class(), false, nullptr, QVariantList{1},
                                       QVariantList{QStringLiteral("N")}, QStringLiteral("Result := 'select count(*) from testitem where 1 = ' + VarToStr(N);"));
    EXPECT_EQ(text->Field(0)->AsInteger(), 2);

    try {
        // Neither form of the file exists. The message names the plain .sql file, even for an
        // InterBase session, and writes the path below the folder with backslashes.
        OpenClassSQLFile(session, &TpdTestItem::Class(), nullptr, QVariant(), QVariant(), QStringLiteral("Nope"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл ") + reports.path() + QStringLiteral("\\SQL\\testitem\\Nope.sql не найден!"));
    }
    session->Rollback();
    TSDOraObjectFactory::ReleaseInstance();
}
