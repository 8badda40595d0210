// Loading the units-of-measure book: object mode (a list of domain objects),
// SQL mode (a query's rows as a dataset) and the memory each keeps per row,
// against the plain fetch of the same select.

#include "bench_units.h"

#include "fw_pdlist.h"
#include "sql/sql_query.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Takes the fastest run, since interference from the rest of the machine mostly adds time. With
// runs at zero or below, the result stays the largest double.
double BestOf(int runs, const std::function<double()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

// Ends the process at once with code 2: std::exit does not unwind the stack, so main's locals are
// not destroyed and report.ExitCode() is not reached.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_load: %s\n", what);
        std::exit(2);
    }
}

// The raw fetch is timed first because both modes are reported against it. rows must be above
// zero, as the byte totals are divided by it.
void MeasureLoads(TBenchUnitsBook &book, int rows, int runs, TBenchReport &report)
{
    book.FillTo(rows);
    TSDSession *session = book.Session();
    const QString sql = book.SelectSQL();
    const QString size = rows >= 1000000 ? QStringLiteral("1M") : QStringLiteral("%1k").arg(rows / 1000);

    double rowBytes = 0;
    // This first fetch only supplies rowBytes; its time is dropped, so first-use costs stay out of
    // the raw figure.
    book.RawFetch(sql, &rowBytes);
    const double raw = BestOf(runs, [&] { return book.RawFetch(sql); });
    report.Note(QStringLiteral("raw fetch of %1 rows").arg(size), raw);

    const auto loadObjects = [&](qint64 *bytes) {
        const qint64 before = bytes ? TBenchUnitsBook::TrimmedResidentBytes() : 0;
        TpdEDIZList *list = nullptr;
        const double seconds =
            BenchSeconds([&] { list = TPDList::CreateAll<TpdEDIZList>(session, &TpdEDIZ::Class()); });
        // Read while the list is still alive; after Free the growth would no longer show what the
        // objects hold.
        if (bytes)
            *bytes = BenchResidentBytes() - before;
        Check(list->GetCount() == rows, "object mode lost rows");
        list->Free();
        session->Commit();
        return seconds;
    };
    // An untimed warm-up, matching the one the raw fetch had.
    loadObjects(nullptr);
    const double object = BestOf(runs, [&] { return loadObjects(nullptr); });
    report.Ratio(QStringLiteral("object mode, %1 rows").arg(size), object, raw, 2.0);

    const auto loadRows = [&](qint64 *bytes) {
        const qint64 before = bytes ? TBenchUnitsBook::TrimmedResidentBytes() : 0;
        auto query = std::make_unique<TSQLQuery>();
        const double seconds = BenchSeconds([&] { session->ExecuteSQL(query.get(), sql, nullptr, nullptr); });
        if (bytes)
            *bytes = BenchResidentBytes() - before;
        Check(query->RecordCount() == rows, "SQL mode lost rows");
        // Released only now, because the memory reading and the row count both need the dataset
        // held.
        query.reset();
        session->Commit();
        return seconds;
    };
    loadRows(nullptr);
    const double rowsMode = BestOf(runs, [&] { return loadRows(nullptr); });
    report.Ratio(QStringLiteral("SQL mode, %1 rows").arg(size), rowsMode, raw, 1.5);

    // Memory gets loads of its own, whose times are ignored, so the trimming and readings stay
    // apart from the timed runs.
    qint64 objectBytes = 0;
    loadObjects(&objectBytes);
    qint64 sqlBytes = 0;
    loadRows(&sqlBytes);
    const double perObject = double(objectBytes) / rows;
    const double perRow = double(sqlBytes) / rows;
    report.Note(QStringLiteral("row data, %1 rows").arg(size), rowBytes, QStringLiteral("B"));
    // Fixed growth distorts small sizes: 10 MB spread over 100000 rows adds 100 B a row, over
    // 1000000 only 10 B. Smaller sizes are therefore just noted.
    if (rows >= 1000000) {
        report.Ratio(QStringLiteral("memory per object, %1 rows").arg(size), perObject, rowBytes, 2.5,
                     QStringLiteral("B"));
        report.Ratio(QStringLiteral("memory per SQL-mode row, %1 rows").arg(size), perRow, rowBytes, 2.0,
                     QStringLiteral("B"));
    } else {
        report.Note(QStringLiteral("memory per object, %1 rows").arg(size), perObject, QStringLiteral("B"));
        report.Note(QStringLiteral("memory per SQL-mode row, %1 rows").arg(size), perRow, QStringLiteral("B"));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TBenchReport report(QStringLiteral("loading the units-of-measure book"));
    {
        // One book serves both sizes, and the inner scope destroys it while the application object
        // still exists.
        TBenchUnitsBook book;
        MeasureLoads(book, 100000, 3, report);
        MeasureLoads(book, 1000000, 3, report);
    }
    return report.ExitCode();
}
