/*
 * Takes a database session through connecting, running statements, failing, reconnecting, locking
 * and numbering, then checks the factories, the dialects and the log-in steps. The SDTest cases
 * act through sessions from OpenSession, while Direct and Scalar reach the same database over
 * another attachment and so see only committed work. What the session would show a user is
 * collected in ui, where the tests count dialogs and fatal messages. The other cases need no
 * database, but change factories and program-wide variables that outlive a test, so they release
 * or reset them.
 */
#include "tst_sql_fixture.h"

#include "db/db_monitor.h"
#include "fw_pdlist.h"
#include "script/script_engine.h"
#include "script/script_functions.h"
#include "mem_storage.h"
#include "test_domain.h"
#include "test_sql_mappers.h"
#include "txt/fw_codepage.h"
#include "zip/fw_zip.h"

namespace {

// A dataset of the session, freed with the test.
std::unique_ptr<TSQLQuery> Query(TSQLSession *session)
{
    return std::unique_ptr<TSQLQuery>(session->CreateQuery());
}

// A log that cannot be opened reads as an empty text, the same as an empty log, so the caller
// checks for that before looking at lines. The file is decoded from code page 1251.
QString ReadErrorsLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return FromCp1251(file.readAll());
}

// Stands for an object loaded earlier: its key and change time are set by hand, without reading a
// row. LockRecord holds these two against the table.
TpdTestItem *ItemWith(TDMSession *session, qint64 id, TDateTime changeTime)
{
    auto *item = TFWObject::Create<TpdTestItem>(session);
    item->SetID(TObjectID::fromInt(id));
    item->SetChangeTime(changeTime);
    return item;
}

} // namespace

// Everything up to the Commit runs in the session's one open transaction, so the select sees rows
// that no other connection can see yet.
TEST_F(SDTest, ExecuteSQLOpensSelectsRunsBlocksWholeAndSplitsScripts)
{
    Direct(QStringLiteral("create table t (id numeric(18,0), owner varchar(20), changetime timestamp, "
                          "name varchar(20), dat timestamp)"));
    TSDSession *session = OpenSession();
    auto query = Query(session);

    // A script of two statements: both run, with the same parameters; a
    // parameter the list lacks binds NULL, a zero date binds NULL.
    TSQLParams params;
    // The semicolon is part of the value. The script is split by its own text only, and the bound
    // value comes back whole below.
    params.SetValue(QStringLiteral("name"), QStringLiteral("a;b"));
    params.CreateParam(TFieldType::DateTime, QStringLiteral("dat"))->Value = 0.0;
    session->ExecuteSQL(query.get(),
                        QStringLiteral("insert into t (id, name, dat) values (1, :name, :dat);\n"
                                       "insert into t (id, name, owner) values (2, :name, :missing)"),
                        &params, nullptr);
    // Each statement inserts one row, so 2 is the sum over the script, not the count of its last
    // statement.
    EXPECT_EQ(query->RowsAffected(), 2);

    // Key, owner and change time come from the object.
    auto *item = ItemWith(session, 3, TDateTime::fromQDateTime(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678))));
    item->SetOwner(QStringLiteral("boris"));
    // The list holds only name and dat, so :ID, :Owner and :ChangeTime can get their values from
    // the item alone.
    session->ExecuteSQL(query.get(),
                        QStringLiteral("insert into t (id, owner, changetime, name) values (:ID, :Owner, "
                                       ":ChangeTime, 'x')"),
                        &params, item);

    // Blanks and lower case: still a SELECT, opened into the dataset.
    session->ExecuteSQL(query.get(), QStringLiteral("  \n select id, name, dat, owner, changetime from t order by id"),
                        nullptr, nullptr);
    ASSERT_TRUE(query->Active());
    ASSERT_EQ(query->RecordCount(), 3);
    // Rows come by id. The first shows the bound text and the zero date as NULL, the second the
    // missing parameter as NULL, the third the values of the item.
    EXPECT_EQ(query->RawValue(QStringLiteral("NAME")).toString(), QStringLiteral("a;b"));
    EXPECT_TRUE(query->RawValue(QStringLiteral("dat")).isNull());
    query->Next();
    EXPECT_TRUE(query->RawValue(QStringLiteral("owner")).isNull());
    query->Next();
    EXPECT_EQ(query->RawValue(QStringLiteral("ID")).toLongLong(), 3);
    EXPECT_EQ(query->FieldByName(QStringLiteral("owner"))->AsString(), QStringLiteral("boris"));
    // The comparison is exact, so the 678 milliseconds must survive both the write and the read.
    EXPECT_EQ(query->RawValue(QStringLiteral("changetime")).value<TDateTime>(), item->GetChangeTime());

    // A block with ";" inside runs as one statement.
    session->ExecuteSQL(query.get(),
                        QStringLiteral("execute block as begin\n"
                                       "  insert into t (id, name) values (10, 'in block');\n"
                                       "  insert into t (id, name) values (11, 'in block');\n"
                                       "end"),
                        nullptr, nullptr);
    // Scalar asks over another attachment, which sees the block's rows only once they are
    // committed.
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t where name = 'in block'")).toInt(), 2);
}

// Follows one failure through its whole course: the log entry, the dialog, the reconnect that
// loses the open transaction, and the EAbort that reaches the caller.
TEST_F(SDTest, AFailedStatementIsLoggedWithoutThePasswordReconnectsAndAborts)
{
    Direct(QStringLiteral("create table t (id numeric(18,0) not null primary key)"));
    TSDSession *session = OpenSession(QStringLiteral("anna"));
    auto query = Query(session);
    // Succeeds and stays uncommitted, so the count of 0 after the reconnect shows that earlier
    // work of the transaction is lost too, not just the failed script.
    session->ExecuteSQL(query.get(), QStringLiteral("insert into t (id) values (1)"), nullptr, nullptr);

    // The first statement of the script runs before the second fails. By the time EAbort arrives
    // the error has been logged and shown, so a caller need not report it again.
    EXPECT_THROW(session->ExecuteSQL(query.get(), QStringLiteral("insert into t (id) values (2);\ninsert into nowhere (id) values (3)"),
                                     nullptr, nullptr),
                 EAbort);

    const QString log = ReadErrorsLog(ProgramFile(QStringLiteral("errors.log")));
    ASSERT_FALSE(log.isEmpty());
    // Searches the whole log, since the engine's message or the statement could carry the password
    // as well as the parameter lines.
    EXPECT_FALSE(log.contains(params.password));
    const QStringList lines = log.split(QLatin1Char('\n'));
    // The checks below read lines by fixed index up to 11; a shorter log must stop the test here.
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[0], QString());
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ошибка произошла: '"))) << lines[1].toStdString();
    // This is the name the session was opened for, while USER NAME below is the account the
    // database is entered with.
    EXPECT_EQ(lines[2], QStringLiteral("Пользователь: anna"));
    EXPECT_EQ(lines[3], QStringLiteral("Параметры сессии:"));
    EXPECT_EQ(lines[4], QStringLiteral("USER NAME=SYSDBA"));
    EXPECT_EQ(lines[5], QStringLiteral("PASSWORD=*"));
    EXPECT_EQ(lines[6], QStringLiteral("REMOTE DATABASE=") + params.database);
    EXPECT_EQ(lines[9], QStringLiteral("SQL строка:"));
    // The statement of the script that failed, not the whole script.
    EXPECT_EQ(lines[10], QStringLiteral("insert into nowhere (id) values (3)"));
    EXPECT_EQ(lines[11], QStringLiteral("Сообщение : "));
    // The engine's message may take several lines, so the rest is joined before the search. The
    // table's name is in upper case because the engine folds unquoted names.
    EXPECT_TRUE(lines.mid(12).join(QLatin1Char(' ')).contains(QStringLiteral("NOWHERE")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("\n\n\n"))) << "an empty line and one more line break close the report";

    // The InterBase session shows its error dialog once.
    ASSERT_EQ(ui.dialogs.size(), 1);
    // The reconnect succeeded, so nothing fatal was reported; the next test shows the other
    // outcome.
    EXPECT_TRUE(ui.fatal.isEmpty());

    // Reconnected: the open transaction with both inserts is gone, the
    // session works on.
    EXPECT_TRUE(session->Connected());
    EXPECT_FALSE(session->InTransaction());
    session->ExecuteSQL(query.get(), QStringLiteral("select count(*) from t"), nullptr, nullptr);
    EXPECT_EQ(query->RawValue(0).toInt(), 0);

    // Business code that expects a failure silences the dialog.
    session->SilentErrors = true;
    // SilentErrors takes away only the dialog: the statement still ends in EAbort, and the count
    // stays at the one dialog from before.
    EXPECT_THROW(session->ExecuteSQL(query.get(), QStringLiteral("select * from nowhere"), nullptr, nullptr), EAbort);
    EXPECT_EQ(ui.dialogs.size(), 1);
}

// The session connects under good parameters first. Changing them leaves that connection working;
// the new path is read only when the failed statement makes the session reconnect.
TEST_F(SDTest, AFailedReconnectEndsTheProgramThroughTheInterface)
{
    TSDSession *session = OpenSession();
    auto query = Query(session);
    // The database can no longer be reached under the session's parameters.
    session->Params[2] = QStringLiteral("REMOTE DATABASE=") + params.database + QStringLiteral(".gone");
    EXPECT_THROW(session->ExecuteSQL(query.get(), QStringLiteral("select * from nowhere"), nullptr, nullptr), EAbort);
    // The test's interface only records the message, so control comes back from it and ExecuteSQL
    // still throws EAbort.
    ASSERT_EQ(ui.fatal.size(), 1);
    EXPECT_EQ(ui.fatal[0], QStringLiteral("Нет доступа к базе ") + params.database
                               + QStringLiteral(".gone\nРабота с приложением будет прекращена принудительно"));
    EXPECT_FALSE(session->Connected());
}

// With no interface to end the program, the lost connection is raised as EDBConnectionLost instead
// of EAbort, so the calling program can tell it from a failed statement.
TEST_F(SDTest, WithoutAnInterfaceAFailedReconnectRaisesAndTheProgramDecides)
{
    SetDBErrorUI(nullptr);
    TSDSession *session = OpenSession();
    auto query = Query(session);
    EXPECT_EQ(session->DatabaseName(), params.database);
    // The database line is replaced by its position, so these tests depend on it being entry 2 of
    // the parameters.
    session->Params[2] = QStringLiteral("REMOTE DATABASE=") + params.database + QStringLiteral(".gone");
    try {
        session->ExecuteSQL(query.get(), QStringLiteral("select * from nowhere"), nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EDBConnectionLost &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Нет доступа к базе "))) << error.what();
    }
    EXPECT_FALSE(session->Connected());
}

TEST_F(SDTest, LockResultsOnTwoSessionsComeAtOnce)
{
    const TDateTime stamp = TDateTime::fromQDateTime(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 123)));
    Direct(QStringLiteral("create table doc (id numeric(18,0) not null primary key, changetime timestamp)"));
    // The same instant as stamp: in a date written with dots the engine reads the day first, so
    // 06.05.2024 is 6 May. LockRecord grants the lock only if the item's change time matches this
    // value.
    Direct(QStringLiteral("insert into doc values (1, '06.05.2024 07:08:09.123')"));
    Direct(QStringLiteral("create table plain (id numeric(18,0) not null primary key)"));
    Direct(QStringLiteral("insert into plain values (1)"));
    // Two sessions mean two transactions, without which there could be no lock conflict.
    TSDSession *mine = OpenSession(QStringLiteral("anna"));
    TSDSession *theirs = OpenSession(QStringLiteral("boris"));

    EXPECT_EQ(mine->LockRecord(QStringLiteral("doc"), QStringLiteral("ID"), ItemWith(mine, 1, stamp)), lrLocked);
    // The lock lives in the work transaction, whose conflicts answer at once
    // (the engine's no-wait refusal is checked in the database layer's tests).
    EXPECT_EQ(theirs->LockRecord(QStringLiteral("doc"), QStringLiteral("ID"), ItemWith(theirs, 1, stamp)), lrFailed);
    // A granted lock leaves the transaction open, and ending that transaction is what frees the
    // row: after this rollback the other session's same request succeeds.
    EXPECT_TRUE(mine->InTransaction());
    mine->Rollback();
    EXPECT_EQ(theirs->LockRecord(QStringLiteral("doc"), QStringLiteral("ID"), ItemWith(theirs, 1, stamp)), lrLocked);
    theirs->Rollback();

    // Loaded before the last change; gone; a table without change times.
    const TDateTime earlier = TDateTime(stamp.value() - 1.0 / 86400000);
    // TDateTime counts days, so 1.0 / 86400000 is one millisecond. The item carries 07:08:09.122
    // against .123 in the row, and that is enough for lrChanged.
    EXPECT_EQ(mine->LockRecord(QStringLiteral("doc"), QStringLiteral("ID"), ItemWith(mine, 1, earlier)), lrChanged);
    // The table has no row with the key 2, which is told apart from a row that changed.
    EXPECT_EQ(mine->LockRecord(QStringLiteral("doc"), QStringLiteral("ID"), ItemWith(mine, 2, stamp)), lrNotFound);
    EXPECT_EQ(mine->LockRecord(QStringLiteral("plain"), QStringLiteral("ID"), ItemWith(mine, 1, TDateTime())), lrLocked);
    mine->Rollback();
}

TEST_F(SDTest, AutonomousStatementsCommitOnTheirOwn)
{
    Direct(QStringLiteral("create table t (id integer)"));
    TSDSession *session = OpenSession();
    auto query = Query(session);
    // Left uncommitted in the work transaction, so that the rollback below removes it while the
    // autonomous row 2 stays.
    session->ExecuteSQL(query.get(), QStringLiteral("insert into t values (1)"), nullptr, nullptr);
    session->ExecAutonomous(QStringLiteral("insert into t values (2)"));
    // An empty statement does nothing and raises nothing.
    session->ExecAutonomous(QString());
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select list(id) from t")).toString(), QStringLiteral("2"));

    try {
        session->ExecAutonomous(QStringLiteral("insert into nowhere values (1)"));
        FAIL() << "the failure must reach the caller";
    } catch (const EAbort &) {
        FAIL() << "a plain error, not the silent abort";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NOWHERE")));
    }
    // Unlike ExecuteSQL, a failed autonomous statement shows no dialog and writes no log;
    // reporting is left to the caller, who gets the engine's message in the exception.
    EXPECT_TRUE(ui.dialogs.isEmpty());
    EXPECT_FALSE(QFile::exists(ProgramFile(QStringLiteral("errors.log"))));
}

TEST_F(SDTest, SequencesAndTransactionsGoThroughTheSession)
{
    TSDSession *session = OpenSession();
    QStringList monitor;
    // The handler refers to locals of this test, so it has to be taken out before the test ends.
    SQLMonitorProc = [&](TFWObject *sender, const QString &text, const QString &, const TSQLMonitorParams *,
                         TFWObject *) {
        EXPECT_EQ(sender, session);
        monitor << text;
    };
    // A program-wide setting, put back to 0 after the sequence checks so that later tests do not
    // inherit it.
    UseSeparateID = 1;
    // The book holds the number of a block, not an identifier. The first request for a block of
    // 1000 stores 1 and gives 1 * 1000 = 1000; the next gives 1001 from the same block, and fvalue
    // is still 1 after it.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("objectid_doc"), 1000), TObjectID::fromInt(1000));
    // The name was passed in lower case but is stored in upper case, so a direct look into the
    // table must use upper case.
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'OBJECTID_DOC'")).toLongLong(), 1);
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("objectid_doc"), 1000), TObjectID::fromInt(1001));
    // Giving a value back does not lower the stored block number.
    session->ReleaseSequenceValue(QStringLiteral("objectid_doc"), TObjectID::fromInt(1001), 1000);
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'OBJECTID_DOC'")).toLongLong(), 1);
    // Writes fvalue as given: 50 is stored as it is, not divided by a block size.
    session->SetSequenceValue(QStringLiteral("objectid_doc"), TObjectID::fromInt(50));
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'OBJECTID_DOC'")).toLongLong(), 50);
    // A name is a text of the sequence book, never part of the statement.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("x' or 1=1 --"), 1), TObjectID::fromInt(1));
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'X'' OR 1=1 --'")).toLongLong(), 1);
    // Had the name become part of the statement, its condition would have matched this row too; it
    // still holds 50.
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from sequences where name = 'OBJECTID_DOC'")).toLongLong(), 50);
    UseSeparateID = 0;

    session->Commit();
    session->Rollback();
    SQLMonitorProc = nullptr;
    session->Commit();
    // The monitor was in place during the sequence calls as well, yet it holds two lines: sequence
    // work is not reported to it, and the second Commit came after it was removed.
    EXPECT_EQ(monitor, (QStringList{QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK")}));

    // The guard rolls back unless committed.
    Direct(QStringLiteral("create table t (id integer)"));
    auto query = Query(session);
    {
        TTransactionGuard guard(session);
        session->ExecuteSQL(query.get(), QStringLiteral("insert into t values (1)"), nullptr, nullptr);
    }
    {
        TTransactionGuard guard(session);
        session->ExecuteSQL(query.get(), QStringLiteral("insert into t values (2)"), nullptr, nullptr);
        guard.Commit();
    }
    EXPECT_EQ(Scalar(QStringLiteral("select list(id) from t")).toString(), QStringLiteral("2"));
}

// The attachments to the test's database other than the one asking.
const QString OtherAttachmentsSQL = QStringLiteral(
    "select count(*) from mon$attachments where mon$system_flag = 0 and mon$attachment_id <> current_connection");

TEST_F(SDTest, TheServiceConnectionAttachesAtItsFirstUse)
{
    // The query leaves out the asking connection and the engine's own attachments, so what remains
    // are the session's: 1 for the work connection, 2 once the service connection is there.
    const auto attachments = [this] { return Scalar(OtherAttachmentsSQL).toInt(); };
    TSDSession *session = OpenSession();
    EXPECT_EQ(attachments(), 1) << "a log-in attaches the work connection alone";
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("objectid"), 10), TObjectID::fromInt(10));
    EXPECT_EQ(attachments(), 2) << "an identifier block attaches the service connection";
    // 11 comes from the block of 10 taken by the call before.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("objectid"), 10), TObjectID::fromInt(11));
    EXPECT_EQ(attachments(), 2) << "and keeps it";

    // A reconnect drops both; the service connection waits for its next use.
    session->Connect();
    // The reconnect replaces the work connection and leaves the service connection closed, so the
    // count falls from 2 to 1.
    EXPECT_EQ(attachments(), 1);
    Direct(QStringLiteral("create table t (id integer)"));
    // Autonomous statements run on the service connection too, so this one attaches it again, and
    // its row is committed by the time Scalar looks.
    session->ExecAutonomous(QStringLiteral("insert into t values (1)"));
    EXPECT_EQ(attachments(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from t")).toInt(), 1);

    // The database refuses new attachments when the service connection is
    // first needed: the caller gets the engine's error, the work connection
    // goes on, and the next use attaches once they are let in again.
    Direct(QStringLiteral("create table refuse (id integer)"));
    Direct(QStringLiteral("create exception refused 'no new attachments'"));
    // The trigger runs at every new attachment and refuses it while the table refuse holds a row,
    // so inserting and deleting one row shuts and opens the database.
    Direct(QStringLiteral("create trigger refuse_new on connect as begin "
                          "if (exists(select 1 from refuse)) then exception refused; end"));
    // The order matters: this reconnect drops the service connection and attaches the work
    // connection while refuse is still empty. Only then does the insert shut the database, which
    // leaves a session that must attach once more for its next identifier.
    session->Connect();
    Direct(QStringLiteral("insert into refuse values (1)"));
    try {
        session->GetSequenceValue(QStringLiteral("objectid"), 10);
        ADD_FAILURE() << "the refusal must reach the caller";
    } catch (const EDBError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("no new attachments"))) << error.what();
    }
    auto query = Query(session);
    // New attachments are still refused, so the row is deleted over the work connection that is
    // already open. The commit makes the deletion visible to the trigger at the next attachment.
    session->ExecuteSQL(query.get(), QStringLiteral("delete from refuse"), nullptr, nullptr);
    session->Commit();
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("objectid"), 10), TObjectID::fromInt(21));
    // The refusal went to the caller as EDBError and was not shown to the user as well.
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(SDTest, SequenceNamesBecomeUniqueAtALogInThatFindsThemPlain)
{
    const auto attachments = [this] { return Scalar(OtherAttachmentsSQL).toInt(); };
    // The two names differ only in case, so both stand for one sequence, with its counter split
    // between the rows 5 and 9.
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'OBJECTID', 5)"));
    Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'objectid', 9)"));
    TSDSession *first = OpenSession();
    first->EnsureUniqueSequenceNames();
    // One row remains and keeps the larger value; going on from 5 would give out numbers again
    // that were already taken up to 9.
    EXPECT_EQ(Scalar(QStringLiteral("select list(fvalue) from sequences")).toString(), QStringLiteral("9"));
    EXPECT_EQ(attachments(), 2) << "the change runs on the service connection";

    // The next log-in only reads that nothing is left to do.
    first->Disconnect();
    // The first session has disconnected, so the count below covers this session alone. It stays
    // at 1 because a check that finds nothing to change does not attach the service connection.
    TSDSession *next = OpenSession();
    next->EnsureUniqueSequenceNames();
    EXPECT_EQ(attachments(), 1);
    // The merged sequence goes on from the larger value: 9 + 1 = 10, times a block size of 1.
    EXPECT_EQ(next->GetSequenceValue(QStringLiteral("OBJECTID"), 1), TObjectID::fromInt(10));
}

// CreateDatabase is called on the class, before there is a session. The session is then made by
// the factory and connected by hand, because its parameters name the new file and not the test's
// own database.
TEST_F(SDTest, ANewEmptyDatabaseCanBeCreatedFromTheProgram)
{
    const QString path = ProgramFile(QStringLiteral("first.fdb"));
    QStringList lines = SessionParams();
    lines[2] = QStringLiteral("REMOTE DATABASE=") + path;
    TSDSession::CreateDatabase(lines);
    ASSERT_TRUE(QFile::exists(path));
    auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    session->Params = lines;
    session->Connect();
    auto query = Query(session);
    // The Russian capitals come back only if text is passed and upper-cased as characters in the
    // new database, not as plain bytes.
    session->ExecuteSQL(query.get(), QStringLiteral("select upper('ёлка') from rdb$database"), nullptr, nullptr);
    EXPECT_EQ(query->RawValue(0).toString(), QStringLiteral("ЁЛКА"));
    // The session must let go of the database first: the engine does not drop one that another
    // connection is still attached to.
    session->Free();
    TDBConnection dropper;
    // A copy, so the test's own parameters go on naming its own database.
    TDBConnectParams p = params;
    p.database = path;
    dropper.Open(p);
    dropper.DropDatabase();
}

// --- factories and dialects ---

TEST(SQLFactories, MappersAreFoundThroughTheLookupChain)
{
    // A stand-alone mapper class that makes no mappers: the lookups below compare only addresses,
    // so the four objects differ in nothing but identity.
    struct Mapper1 : TDMClass {
        const QMetaObject *MetaObject() const override { return &TDMObject::staticMetaObject; }
        TDMObject *Create(TDMSession *) const override { return nullptr; }
    };
    // Static, because the registries hand back the very objects registered, as the address checks
    // show, and may hold them after this test's locals are gone.
    static const Mapper1 generic, sd, ib, ora;
    // Registrations left by earlier tests would answer the lookups below, so each registry starts
    // empty.
    TSQLObjectFactory::ReleaseInstance();
    TSDObjectFactory::ReleaseInstance();
    TSDIBObjectFactory::ReleaseInstance();
    TSDOraObjectFactory::ReleaseInstance();
    TSDMSObjectFactory::ReleaseInstance();
    // TpdTestItem is put into both the SQL registry and the generic database factory to show which
    // is asked first; the other classes are each found in fewer places along the chain.
    TSQLObjectFactory::Instance()->RegisterClasses(TpdTestOrg::Class(), generic);
    TSQLObjectFactory::Instance()->RegisterClasses(TpdTestItem::Class(), generic);
    TSDObjectFactory::Instance()->RegisterClasses(TpdTestItem::Class(), sd);
    TSDObjectFactory::Instance()->RegisterClasses(TpdTestLine::Class(), sd);
    TSDIBObjectFactory::Instance()->RegisterClasses(TpdTestOrg::Class(), ib);
    TSDOraObjectFactory::Instance()->RegisterClasses(TpdTestDoc::Class(), ora);

    // Own registrations first, then the SQL registry, then the generic database factory.
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetDMClass(TpdTestOrg::Class()), &ib);
    // Both shared registries know TpdTestItem, and the SQL one, whose mapper is called generic
    // here, wins over sd.
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetDMClass(TpdTestItem::Class()), &generic);
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetDMClass(TpdTestLine::Class()), &sd);
    // TpdTestDoc is registered with the Oracle factory alone; factories of different servers do
    // not look into each other.
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetDMClass(TpdTestDoc::Class()), nullptr);
    EXPECT_EQ(TSDOraObjectFactory::Instance()->GetDMClass(TpdTestDoc::Class()), &ora);
    EXPECT_EQ(TSDOraObjectFactory::Instance()->GetDMClass(TpdTestOrg::Class()), &generic);
    EXPECT_EQ(TSDMSObjectFactory::Instance()->GetDMClass(TpdTestLine::Class()), &sd);
    // Asked directly, the generic database factory puts its own registration first, so the same
    // class gives sd here but generic through the InterBase factory. TpdTestOrg is not its own and
    // comes from the SQL registry.
    EXPECT_EQ(TSDObjectFactory::Instance()->GetDMClass(TpdTestItem::Class()), &sd);
    EXPECT_EQ(TSDObjectFactory::Instance()->GetDMClass(TpdTestOrg::Class()), &generic);

    // Each factory keeps its own instance and makes its own sessions.
    EXPECT_NE(static_cast<TDMObjectFactory *>(TSDIBObjectFactory::Instance()),
              static_cast<TDMObjectFactory *>(TSDOraObjectFactory::Instance()));
    EXPECT_EQ(TSDIBObjectFactory::Instance()->GetSessionClass().ClassName(), QStringLiteral("TSDIBSession"));
    EXPECT_EQ(TSDMSObjectFactory::Instance()->GetSessionClass().ClassName(), QStringLiteral("TSDMSSession"));
    EXPECT_EQ(TSDOraObjectFactory::Instance()->GetSessionClass().ClassName(), QStringLiteral("TSDOraSession"));
    EXPECT_EQ(TSQLObjectFactory::Instance()->GetSessionClass().ClassName(), QStringLiteral("TSQLSession"));
    try {
        // A request code the function does not know is refused with the code in the message.
        TSDIBObjectFactory::AccessInstance(5);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Illegal request 5 in AccessInstance"));
    }
    // Drops the test's mappers, which later tests would otherwise find in the registries.
    TSQLObjectFactory::ReleaseInstance();
    TSDObjectFactory::ReleaseInstance();
    TSDIBObjectFactory::ReleaseInstance();
    TSDOraObjectFactory::ReleaseInstance();
    TSDMSObjectFactory::ReleaseInstance();
}

// Texts come from the session's dialect and need no connection, so they can be checked although
// Connect fails for both servers.
TEST(SQLFactories, OracleAndSQLServerSessionsWriteTheirTextsButCannotConnect)
{
    auto *ora = static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession());
    auto *ms = static_cast<TSDSession *>(TSDMSObjectFactory::Instance()->CreateSession());
    const TDateTime when = TDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    // Oracle gets the format along with the text, so the result does not depend on the server's
    // date settings; SQL Server gets a quoted literal. DateToStrSession below gives the bare date
    // without quotes.
    EXPECT_EQ(ora->DateTimeToStrSession(when), QStringLiteral("to_date('05.03.2024 14:07:09','DD.MM.YYYY HH24:MI:SS')"));
    EXPECT_EQ(ms->DateTimeToStrSession(when), QStringLiteral("'05.03.2024 14:07:09'"));
    EXPECT_EQ(ora->DateToStrSession(when), QStringLiteral("05.03.2024"));
    // With nowait a row held by another transaction is refused at once instead of being waited
    // for.
    EXPECT_EQ(ora->Dialect().LockRecordSQL(QStringLiteral("doc"), QStringLiteral("ID"), TObjectID::fromInt(7)),
              QStringLiteral("select * from doc where ID=7 for update nowait"));
    EXPECT_EQ(ms->Dialect().SequenceReadSQL(QStringLiteral("objectid")),
              QStringLiteral("select fvalue from sequences where name='OBJECTID'"));
    for (TSDSession *session : {ora, ms}) {
        session->Params = {QStringLiteral("REMOTE DATABASE=server:db")};
        try {
            session->Connect();
            ADD_FAILURE() << "no such server can be reached from this build";
        } catch (const Exception &e) {
            // The message must name the server, so the user can tell which kind of database could
            // not be reached.
            EXPECT_TRUE(e.message().contains(session->Dialect().ServerName())) << e.what();
        }
        EXPECT_FALSE(session->Connected());
    }
    TSDOraObjectFactory::ReleaseInstance();
    TSDMSObjectFactory::ReleaseInstance();
}

TEST(SQLSession, MakeIDInClause)
{
    TMemObjectFactory::ReleaseInstance();
    RegisterTestClasses(TMemObjectFactory::Instance(), TMemObject::Class());
    TDMSession *session = TMemObjectFactory::Instance()->CreateSession();
    auto *list = TPDList::CreateFromDM(session, nullptr, &TpdTestOrg::Class());
    // An empty list gives an empty text, as "ID in ( )" would not be valid SQL; a caller has to
    // handle that case before adding the clause to a statement.
    EXPECT_EQ(MakeIDInClause(list, QStringLiteral("ID")), QString());
    list->Append()->SetID(TObjectID::fromInt(1));
    // A raw identifier counts ten-thousandths: 25000 / 10000 = 2.5. It is written with a point, so
    // the comma can only separate identifiers.
    list->Append()->SetID(TObjectID::fromRaw(25000));
    EXPECT_EQ(MakeIDInClause(list, QStringLiteral("ID")), QStringLiteral(" ID in ( 1,2.5 ) "));
    TMemObjectFactory::ReleaseInstance();
}

// Code that needs the database session asks the session, never casts it: a
// session of another kind (here the in-memory storage) answers no database
// and is refused by name where SQL is needed.
TEST(SQLSession, ASessionOfAnotherKindIsAskedNotCast)
{
    TMemObjectFactory::ReleaseInstance();
    TDMSession *session = TMemObjectFactory::Instance()->CreateSession();
    EXPECT_EQ(session->DatabaseName(), QString());
    try {
        // The mapper's constructor refuses the session, so no object is made; the pointer would
        // free it if the refusal failed to come.
        std::unique_ptr<TDMObject> mapper(TdmTestOrg::Class().Create(session));
        ADD_FAILURE() << "a mapper over a session without SQL";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Сессия не выполняет SQL-запросы: ") + session->ClassName());
    }
    TMemObjectFactory::ReleaseInstance();
}

TEST(SQLSession, LogInStepsReadTheIdentifierConstantsAndInstallTheMainSession)
{
    // Both ends of the identifier block are filled in first, so the checks below show that logging
    // in empties them; values from an earlier session must not be given out in the new one.
    NextID = TObjectID::fromInt(5);
    BlockEnd = TObjectID::fromInt(9);
    auto *session = static_cast<TSDSession *>(TSDOraObjectFactory::Instance()->CreateSession());
    const QMap<QString, QString> constants{{QStringLiteral("INC_OBJECT_ID"), QStringLiteral("100")},
                                           {QStringLiteral("USE_SEPARETE_ID"), QStringLiteral("two")}};
    // The reader refers to a local map, so it is removed as soon as the log-in steps have read
    // their constants.
    SetConstantReader([&](TDMSession *, const QString &name) { return constants.value(name); });
    StartLoggedInSession(session);
    SetConstantReader(nullptr);
    EXPECT_EQ(IncObjectID, 100);
    EXPECT_EQ(UseSeparateID, 0) << "not a number reads as 0";
    EXPECT_TRUE(NextID.isNull());
    EXPECT_TRUE(BlockEnd.isNull());
    EXPECT_EQ(MainSession, session);

    // Archive progress reaches the main session's handler.
    QStringList reports;
    session->OnProgress = [&](TDMSession *sender, const QString &caption, int count, quint16 percent, bool &) {
        EXPECT_EQ(sender, session);
        reports << QStringLiteral("%1 %2 %3").arg(caption).arg(count).arg(percent);
    };
    // The slot is null while no main session is installed, so it is checked before it is called.
    ASSERT_NE(ArchiveProgressSlot(), nullptr);
    bool cancel = false;
    (*ArchiveProgressSlot())(QStringLiteral("Добавление  a.txt"), 0, 40, cancel);
    // The caption, the count 0 and the percentage 40 arrive as they were passed, with the main
    // session as the sender.
    EXPECT_EQ(reports, QStringList{QStringLiteral("Добавление  a.txt 0 40")});

    // Scripts write date literals in the main session's dialect.
    const TDateTime when = TDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(ScriptDateTimeToStrSession(when), QStringLiteral("to_date('05.03.2024 14:07:09','DD.MM.YYYY HH24:MI:SS')"));

    QMap<QString, QString> stored;
    // The setters do two things: they hand the constant's name and text to the given function for
    // storing, and change the variable of the running program.
    SetIncObjectId(10, [&](const QString &name, const QString &text) { stored[name] = text; });
    SetUseSeparateId(2, [&](const QString &name, const QString &text) { stored[name] = text; });
    EXPECT_EQ(stored.value(QStringLiteral("INC_OBJECT_ID")), QStringLiteral("10"));
    EXPECT_EQ(stored.value(QStringLiteral("USE_SEPARETE_ID")), QStringLiteral("2"));
    EXPECT_EQ(IncObjectID, 10);
    EXPECT_EQ(UseSeparateID, 2);

    // Freeing the main session takes everything back.
    TSDOraObjectFactory::ReleaseInstance();
    // Releasing the factory frees its session too. The main session, the archive slot and the
    // scripts' date format must all let go of it, or they would use a freed object.
    EXPECT_EQ(MainSession, nullptr);
    EXPECT_EQ(ArchiveProgressSlot(), nullptr);
    // Without a main session there is no dialect, and the date is written plain, without quotes or
    // to_date.
    EXPECT_EQ(ScriptDateTimeToStrSession(when), QStringLiteral("05.03.2024 14:07:09"));
    // Freeing the session does not undo the two setters, so the variables are reset by hand for
    // the tests that follow.
    IncObjectID = 1000;
    UseSeparateID = 0;
}

TEST_F(SDTest, StatementsRunByTurnsStayPreparedAndEachGivesItsOwnRows)
{
    Direct(QStringLiteral("create table t (id numeric(18,0), name varchar(20))"));
    Direct(QStringLiteral("insert into t (id, name) values (1, 'one')"));
    Direct(QStringLiteral("insert into t (id, name) values (2, 'two')"));
    // Works below the session: the dataset gets its transaction directly, which shows how Engine,
    // LoadResult and CloseResult depend on each other.
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TSQLQuery query;
    query.SetForwardOnly(true);
    const QString byId = QStringLiteral("select name from t where id = :id");
    const QString all = QStringLiteral("select id from t order by id");

    // One full round: Engine gives the statement for the text, the parameter is set, Open runs it
    // and LoadResult hands the cursor to the dataset. The name is copied out before CloseResult
    // ends the result.
    const auto nameOf = [&](int id) {
        TDBQuery &engine = query.Engine(transaction, byId);
        engine.SetParam(QStringLiteral("id"), id);
        engine.Open();
        query.LoadResult(engine);
        const QString name = query.RawValue(0).toString();
        query.CloseResult();
        return name;
    };
    EXPECT_EQ(nameOf(1), QStringLiteral("one"));
    // Kept only to compare addresses: the same address later means the statement was reused, not
    // prepared again.
    TDBQuery *prepared = &query.Engine(transaction, byId);

    // Another text leaves its cursor open: coming back closes it and the
    // first statement is the one prepared before, without its old values.
    TDBQuery &other = query.Engine(transaction, all);
    other.Open();
    query.LoadResult(other);
    EXPECT_EQ(query.RawValue(0).toInt(), 1);
    TDBQuery &again = query.Engine(transaction, byId);
    EXPECT_EQ(&again, prepared);
    EXPECT_TRUE(again.IsPrepared());
    // Asking for another statement closed the cursor that was left open, and with it the dataset's
    // streamed result.
    EXPECT_FALSE(other.IsOpen());
    EXPECT_FALSE(query.Streaming());
    // The old value 1 is gone, so a caller must set the parameters again before each Open.
    EXPECT_FALSE(again.Param(QStringLiteral("id")).isValid());
    EXPECT_EQ(nameOf(2), QStringLiteral("two"));

    // Past the statements a dataset keeps, the oldest one is prepared anew
    // and still reads its own rows.
    for (int i = 0; i < 12; ++i) {
        // The number is part of the text, so the loop makes 12 different statements, more than the
        // dataset keeps; the one for byId is the oldest and is given up.
        TDBQuery &engine = query.Engine(transaction, QStringLiteral("select %1 from rdb$database").arg(i));
        engine.Open();
        query.LoadResult(engine);
        EXPECT_EQ(query.RawValue(0).toInt(), i);
        query.CloseResult();
    }
    // Engine still answers for the text but with a statement not prepared yet. The pointers taken
    // before the loop are no longer used here, since they need not belong to this text any more.
    EXPECT_FALSE(query.Engine(transaction, byId).IsPrepared());
    EXPECT_EQ(nameOf(1), QStringLiteral("one"));
    transaction.Commit();
}
