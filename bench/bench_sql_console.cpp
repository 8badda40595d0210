// The SQL console's query run on 100 000 rows of ten columns. Its baseline is
// what the console itself runs the text through: the session's SQL-mode load
// of the rows into a kept dataset; the run adds taking the text, rebuilding
// the result grid and painting it on the "Результаты" page. The raw fetch of
// the same rows through the database layer (every cell read into columns
// kept in memory) is measured beside, and both the load and the run are
// printed against it too. Scrolling through the rows by pages is noted
// beside (the grid's rows are virtual, so each page costs the same).

#include "bench_common.h"

#include "db/db_query.h"
#include "flow_sql_console.h"
#include "fw_dm.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "rs_reg_data.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// 100 000 rows unless the first argument names another count.
int Rows = 100000;

void FillTable(const TDBConnectParams &params)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("create table big (id integer, code varchar(20), name varchar(100), "
                                "amount numeric(15,2), qty double precision, dat date, ts timestamp, "
                                "doc_id numeric(18,0), note varchar(50), num bigint)"));
    query.Execute();
    transaction.Commit();
    query.SetSQL(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                "insert into big values (:i, 'K' || :i, 'Наименование позиции ' || :i, :i * 1.25, "
                                ":i / 3.0, dateadd(mod(:i, 1000) day to date '2024-01-01'), "
                                "timestamp '2024-01-01 10:00:00', :i, iif(mod(:i, 5) = 0, null, 'примечание'), "
                                ":i * 1000000); i = i + 1; end end")
                     .arg(Rows));
    query.Execute();
    transaction.Commit();
}

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_sql_console: %s\n", what);
        std::exit(2);
    }
}

// The raw way: the select through the database layer, every cell kept by column.
double RawFetch(const TDBConnectParams &params, const QString &sql)
{
    qint64 rows = 0;
    const double seconds = BenchRawFetch(params, sql, true, &rows);
    Check(rows == Rows, "the raw fetch lost rows");
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::atoi(argv[1]) > 0)
        Rows = std::atoi(argv[1]);
    TBenchReport report(QStringLiteral("SQL console query run"));
    {
        TBenchDatabase db;
        SetProgramFolder(db.Folder());
        rsSetRegistryFolder(db.Folder() + QStringLiteral("/registry"));
        FillTable(db.Params());
        TSDSession *session = BenchOpenSession(db.Params());
        SetMainSession(session);
        const QString sql = QStringLiteral("select *\nfrom big\norder by id");

        // What the console runs the text through.
        const auto load = [&] {
            TSQLQuery query;
            session->ExecuteSQL(&query, sql, nullptr, nullptr);
            Check(query.RecordCount() == Rows, "the SQL-mode load lost rows");
        };
        std::unique_ptr<TFormFlowScriptExecutive> form(static_cast<TFormFlowScriptExecutive *>(
            TFormFlowScriptExecutive::Class().CreateKeyed(nullptr, QStringLiteral("DEF"), session)));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1000, 700);
        form->show();
        form->Pages()->setCurrentWidget(form->SQLPage());
        form->SQLEditor()->setPlainText(sql);
        const auto console = [&] {
            Check(form->RunQuery(), "the query failed");
            const QPixmap painted = form->grab();
            Check(!painted.isNull(), "the console did not paint");
        };
        load();
        double fetching = 1e9;
        double loading = 1e9;
        double running = 1e9;
        for (int run = 0; run < 3; ++run) {
            fetching = std::min(fetching, RawFetch(db.Params(), sql));
            loading = std::min(loading, BenchSeconds(load));
            running = std::min(running, BenchSeconds(console));
        }
        Check(form->ResultQuery()->RecordCount() == Rows, "the console lost rows");
        TGridView *grid = form->ResultGrid();
        Check(grid->ColumnCount() == 11, "the result grid has not one column per field");
        QScrollBar *bar = grid->Table()->verticalScrollBar();
        const int pages = 200;
        const double scrolling = BenchSeconds([&] {
            for (int page = 0; page < pages; ++page) {
                bar->setValue(int(qint64(bar->maximum()) * page / (pages - 1)));
                grid->Table()->viewport()->repaint();
            }
        });
        const QString rows = QString::number(Rows);
        report.Note(
            QStringLiteral("raw fetch of %1 rows x 10 columns through the database layer, kept by column").arg(rows),
            fetching);
        report.Note(QStringLiteral("SQL-mode load of the same rows by the session into a kept dataset"), loading);
        report.Note(QStringLiteral("SQL-mode load against the raw fetch (ratio, no target)"), loading / fetching,
                    QStringLiteral("x"));
        report.Ratio(
            QStringLiteral("console query run of %1 rows to its painted result grid, against the SQL-mode load")
                .arg(rows),
            running, loading, 1.5);
        report.Note(QStringLiteral("console query run against the raw fetch (ratio, no target)"), running / fetching,
                    QStringLiteral("x"));
        report.Limit(QStringLiteral("one page of scrolling through %1 rows, painted").arg(rows), scrolling / pages,
                     0.05);
        form.reset();
        SetMainSession(nullptr);
        session->Free();
        TSDIBObjectFactory::ReleaseInstance();
    }
    return report.ExitCode();
}
