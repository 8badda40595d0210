// Exporting a query's rows into a DBF table against reading the same rows
// through the session: 100 000 rows of ten columns (texts, numbers, dates, a
// time stamp, a logical). Both run the same text the same way the export
// form does (a forward-only query reading the engine's cursor); the plain
// read takes every cell of every row as the export does, so the ratio is the
// cost of writing the table. The read into a kept dataset is noted beside.

#include "bench_common.h"

#include "db/db_query.h"
#include "dbf/dbf_export.h"
#include "fw_services.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {

const int Rows = 100000;

void FillTable(const TDBConnectParams &params)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("create table exp (id integer, code varchar(20), name varchar(100), "
                                "amount numeric(15,2), qty double precision, dat date, ts timestamp, "
                                "flag boolean, note varchar(50), num bigint)"));
    query.Execute();
    transaction.Commit();
    query.SetSQL(
        QStringLiteral(
            "execute block as declare i integer = 1; begin while (i <= %1) do begin "
            "insert into exp values (:i, 'K' || :i, 'Наименование позиции ' || :i, :i * 1.25, :i / 3.0, "
            "dateadd(mod(:i, 1000) day to date '2024-01-01'), timestamp '2024-01-01 10:00:00', mod(:i, 2) = 0, "
            "iif(mod(:i, 5) = 0, null, 'примечание'), :i * 1000000); i = i + 1; end end")
            .arg(Rows));
    query.Execute();
    transaction.Commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TBenchReport report(QStringLiteral("exporting query rows to DBF"));
    {
        TBenchDatabase db;
        SetProgramFolder(db.Folder());
        FillTable(db.Params());
        TSDSession *session = BenchOpenSession(db.Params());
        const QString sql = QStringLiteral("select * from exp order by id");
        const QString path = db.Folder() + QStringLiteral("/exp.dbf");
        int exported = 0;

        const auto readKept = [&] {
            TSQLQuery query;
            session->ExecuteSQL(&query, sql, nullptr, nullptr);
            session->Commit();
        };
        qint64 cells = 0;
        const auto read = [&] {
            TSQLQuery query;
            query.SetForwardOnly(true);
            session->ExecuteSQL(&query, sql, nullptr, nullptr);
            while (query.HasRow()) {
                for (int column = 0; column < query.ColumnCount(); ++column)
                    cells += query.RawValue(column).isValid() ? 1 : 0;
                query.NextRow();
            }
            session->Commit();
        };
        const auto exportRows = [&] {
            TSQLQuery query;
            query.SetForwardOnly(true);
            session->ExecuteSQL(&query, sql, nullptr, nullptr);
            ExportDataSetToDbf(&query, path);
            session->Commit();
            // The header's count of records.
            QFile table(path);
            if (table.open(QIODevice::ReadOnly)) {
                const QByteArray header = table.read(8);
                exported = header.size() == 8 ? qFromLittleEndian<qint32>(header.constData() + 4) : 0;
            }
        };
        read();
        // Ratios within one run: each figure is the best of three, taken in turns.
        double reading = 1e9;
        double exporting = 1e9;
        double readingKept = 1e9;
        for (int run = 0; run < 3; ++run) {
            reading = std::min(reading, BenchSeconds(read));
            exporting = std::min(exporting, BenchSeconds(exportRows));
            readingKept = std::min(readingKept, BenchSeconds(readKept));
        }
        if (exported != Rows || QFile(path).size() < qint64(Rows) * 100) {
            std::fprintf(stderr, "bench_dbf: the table lost rows\n");
            return 2;
        }
        report.Note(QStringLiteral("reading 100k rows x 10 columns into a kept dataset"), readingKept);
        report.Note(QStringLiteral("reading 100k rows x 10 columns, every cell, from the cursor"), reading);
        report.Ratio(QStringLiteral("export of 100k rows x 10 columns to DBF"), exporting, reading, 2.0);
        session->Free();
        TSDIBObjectFactory::ReleaseInstance();
    }
    return report.ExitCode();
}
