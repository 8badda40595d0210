// Importing a received exchange document of 10 000 new reference-book
// records: per record the register lookup ("Sync"), the lookup by code, a
// new identifier, the insert script and the register link, all through the
// named query files of the sender read from the disk. The baseline runs the
// same lookups and inserts as plain prepared statements on the same
// database. Target: at most 5 times the baseline.

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "flow_module.h"
#include "exchange/flow_web_import.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "reference_module.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

// Times two imports of the same number of records on one database, each into its own empty table
// of the same shape. PlainImport runs first on a plain connection, then ImportExchangeDocument
// runs in a session on the document from BenchDocument. Before either, main copies the register
// query out of korvel.bin into a temporary reports folder, writes two sender scripts beside it and
// switches reading to that folder. Opening connections and parsing the document stay outside the
// timings, while both commits are inside.
const int Records = 10000;

// Creates missing folders, replaces a file already there and stores the text as UTF-8. A file that
// can't be opened ends the program. The data is flushed when the QFile goes out of scope, so it is
// on the disk once the function returns.
void WriteText(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(text.toUtf8());
}

// The exchange document: records BENCH_BOOK with a code and a name each.
TXmlNode BenchDocument()
{
    QString text = QStringLiteral("<file><num>1</num><sender>OFC1</sender><dat>15.12.2026</dat><body><NSI>");
    // arg replaces every %1 at once, so record 7 has ID 7, code K7 and a name ending in 7. The
    // codes are therefore unique within the document.
    for (int i = 1; i <= Records; ++i)
        text += QStringLiteral("<BENCH_BOOK><ID>%1</ID><KOD CHECKING=\"true\">K%1</KOD><NAME>Запись %1</NAME>"
                               "</BENCH_BOOK>")
                    .arg(i);
    text += QStringLiteral("</NSI><DOC/></body></file>");
    return XmlLoadFromText(text);
}

// The same work as plain statements: the register lookup, the lookup by
// code, the insert and the link, with identifiers counted here.
void PlainImport(TDBConnection &connection)
{
    // One transaction spans all the records and is committed once after the loop, so the baseline
    // carries the cost of a single commit.
    TDBTransaction transaction(connection);
    // The four queries get their SQL once, before the loop; each pass only sets parameters and
    // runs them again.
    TDBQuery link(transaction);
    link.SetSQL(QStringLiteral("select * from sys_export_from where id_from = :IdFrom and table_name = :TableName and "
                               "org_kod = :OrgFrom"));
    TDBQuery byCode(transaction);
    byCode.SetSQL(QStringLiteral("select bench_plain_id as id from bench_plain where kod = :value"));
    TDBQuery insert(transaction);
    insert.SetSQL(QStringLiteral("insert into bench_plain (bench_plain_id, kod, name, owner, changetime) values "
                                 "(:NewID, :KOD, :NAME, :Owner, :ChangeTime)"));
    TDBQuery write(transaction);
    write.SetSQL(QStringLiteral("insert into sys_export_from (sys_export_from_id, changetime, owner, num, dat, "
                                "org_kod, id_to, id_from, table_name, rec_type) values (:ID, :ChangeTime, :Owner, "
                                ":Num, :Dat, :OrgKod, :IdTo, :IdFrom, :TableName, 1)"));
    // A new record takes two numbers, one for its row and one for its link: record 1 gets 50000001
    // and 50000002, record 10 000 gets 50019999 and 50020000. Such values are exact in a double.
    qint64 next = 50000000;
    const QVariant now = QVariant::fromValue(TDateTime::Now());
    for (int i = 1; i <= Records; ++i) {
        const QString kod = QStringLiteral("K%1").arg(i);
        link.SetParam(QStringLiteral("IdFrom"), double(i));
        link.SetParam(QStringLiteral("TableName"), QStringLiteral("BENCH_PLAIN"));
        link.SetParam(QStringLiteral("OrgFrom"), QStringLiteral("OFC1"));
        link.Open();
        const bool linked = !link.Eof();
        link.Close();
        // A record already linked, or below one whose code is already there, is passed over
        // without using up an identifier.
        if (linked)
            continue;
        byCode.SetParam(QStringLiteral("value"), kod);
        byCode.Open();
        const bool found = !byCode.Eof();
        byCode.Close();
        if (found)
            continue;
        const double id = double(++next);
        insert.SetParam(QStringLiteral("NewID"), id);
        insert.SetParam(QStringLiteral("KOD"), kod);
        insert.SetParam(QStringLiteral("NAME"), QStringLiteral("Запись %1").arg(i));
        insert.SetParam(QStringLiteral("Owner"), QStringLiteral("SYSDBA"));
        insert.SetParam(QStringLiteral("ChangeTime"), now);
        insert.Execute();
        write.SetParam(QStringLiteral("ID"), double(++next));
        write.SetParam(QStringLiteral("ChangeTime"), now);
        write.SetParam(QStringLiteral("Owner"), QStringLiteral("SYSDBA"));
        write.SetParam(QStringLiteral("Num"), 1.0);
        write.SetParam(QStringLiteral("Dat"), now);
        write.SetParam(QStringLiteral("OrgKod"), QStringLiteral("OFC1"));
        // The link leads from the sender's number to the new row: for record 1, IdFrom is 1 and
        // IdTo is 50000001.
        write.SetParam(QStringLiteral("IdTo"), id);
        write.SetParam(QStringLiteral("IdFrom"), double(i));
        // The document repeats the same numbers and the same sender, OFC1, for BENCH_BOOK. Only
        // the table name tells these links from those of the import that runs later on this
        // database.
        write.SetParam(QStringLiteral("TableName"), QStringLiteral("BENCH_PLAIN"));
        write.Execute();
    }
    transaction.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchReport report(QStringLiteral("Импорт обменного документа: 10 000 новых записей справочника"));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();

    // The shipped register query, and the sender's scripts, on the disk.
    KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/korvel.bin"));
    // ReadSharedText has to run while this is on to take the query from the loaded korvel.bin; it
    // is turned off below, once the text has been copied to a file.
    PackedMode = true;
    const QString sync = ReadSharedText(QStringLiteral("SQL\\sys_export_from\\Sync.sql"));
    if (sync.isEmpty())
        qFatal("korvel.bin holds no SQL\\sys_export_from\\Sync.sql");
    const QString reports = programDir.filePath(QStringLiteral("Reports"));
    WriteText(reports + QStringLiteral("/SQL/sys_export_from/Sync.sql"), sync);
    // The file holds a script that assigns the query text to Result, not the bare SQL. The lookup
    // has the same form as byCode in PlainImport, and the insert below takes the same five
    // parameters.
    WriteText(reports + QStringLiteral("/SQL/sys_export_to/OFC1/BENCH_BOOK.CreateByKodValue0.sql"),
              QStringLiteral("Result := 'select bench_book_id as id from bench_book where kod = :value';"));
    WriteText(reports + QStringLiteral("/SQL/sys_export_to/OFC1/BENCH_BOOK.InsertByKodValue.sql"),
              QStringLiteral("Result := 'insert into bench_book (bench_book_id, kod, name, owner, changetime) values "
                             "(:NewID, :KOD, :NAME, :Owner, :ChangeTime)';"));
    PackedMode = false;
    ReportsFolder = reports;

    TBenchDatabase db;
    {
        TDBConnection connection;
        connection.Open(db.Params());
        // Must come before both imports: PlainImport reads and writes sys_export_from, and only
        // the two bench tables are created here.
        ApplySchema(connection);
        for (const char *table : {"bench_book", "bench_plain"}) {
            BenchExecute(connection,
                         QStringLiteral("CREATE TABLE %1 (%1_id NUMERIC(18,0) NOT NULL PRIMARY KEY, kod "
                                        "VARCHAR(20), name VARCHAR(100), owner VARCHAR(32), changetime TIMESTAMP)")
                             .arg(QLatin1String(table)));
            // Both tables get the index, so a lookup by code needn't scan a table that grows to 10
            // 000 rows, and neither side gains from it alone.
            BenchExecute(connection, QStringLiteral("CREATE INDEX %1_kod ON %1 (kod)").arg(QLatin1String(table)));
        }
    }

    TDBConnection plain;
    plain.Open(db.Params());
    // Run once only: a second PlainImport on this database would find every link, skip every
    // record and measure just the lookups.
    const double baseline = BenchSeconds([&] { PlainImport(plain); });

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    const TXmlNode document = BenchDocument();
    int nsi = 0;
    int docs = 0;
    const double measured = BenchSeconds([&] {
        ImportExchangeDocument(session.get(), TExchangeImportKind::Links, document, nsi, docs);
        // The commit belongs to the measured time because PlainImport commits within its own.
        session->Commit();
    });
    // An import that left records out would look faster than it is, so any count other than 10 000
    // ends the program before a ratio is reported.
    if (nsi != Records)
        qFatal("imported %d records of %d", nsi, Records);

    report.Note(QStringLiteral("простые запросы, с"), baseline);
    // With a baseline of 2 s the import may take up to 10 s.
    report.Ratio(QStringLiteral("импорт через скрипты"), measured, baseline, 5.0);
    // Unset while the session still exists; the smart pointer lets go of it only when main
    // returns, ahead of db and programDir, which were declared earlier.
    SetMainSession(nullptr);
    return report.ExitCode();
}
