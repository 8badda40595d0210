// The units-of-measure book's 100k rows in the grid model of the list forms:
// sorting by a text column against a plain sort of the same keys, and by a
// number column.

#include "bench_units.h"

#include "dataset/fw_dataset_model.h"
#include "grid/grid_model.h"

#include <QApplication>

#include <vector>

namespace {

constexpr int Rows = 100000;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_list: %s\n", what);
        std::exit(2);
    }
}

// The keys the grid orders texts by: case folded, ё as е.
QString SortKey(const QString &text)
{
    QString folded = text.toCaseFolded();
    folded.replace(QChar(0x0451), QChar(0x0435));
    return folded;
}

void MeasureSorting(TBenchUnitsBook &book, int rows, TBenchReport &report)
{
    book.FillTo(rows);
    TSDSession *session = book.Session();
    TSQLQuery query;
    session->ExecuteSQL(&query, book.SelectSQL() + QStringLiteral(" where ediz_id <= %1").arg(rows), nullptr, nullptr);
    session->Commit();
    Check(query.RecordCount() == rows, "the sorted rows are missing");
    TDataSetModel model(&query);
    TGridModel grid;
    grid.setSourceModel(&model);
    grid.SetColumns(TGridModel::DefaultColumns(&model));
    const int text = grid.FindColumn(QStringLiteral("NAME_FULL"));
    const int number = grid.FindColumn(QStringLiteral("EDIZ_ID"));
    Check(text >= 0 && number >= 0, "the sort columns are missing");

    const TField *field = query.FieldByName(QStringLiteral("NAME_FULL"));
    std::vector<QString> keys;
    keys.reserve(size_t(rows));
    for (int row = 0; row < rows; ++row)
        keys.push_back(SortKey(query.ValueAt(row, field).toString()));
    std::vector<QString> sorted;
    const double plain = BenchBestSeconds(
        5, [&] { std::stable_sort(sorted.begin(), sorted.end()); }, [&] { sorted = keys; });

    const double byText = BenchBestSeconds(
        5, [&] { grid.SortBy(text, Qt::AscendingOrder); }, [&] { grid.ClearSort(); });
    Check(SortKey(grid.DisplayText(grid.SourceRowOf(0), text)) <= SortKey(grid.DisplayText(grid.SourceRowOf(1), text))
              && SortKey(grid.DisplayText(grid.SourceRowOf(1), text))
                     <= SortKey(grid.DisplayText(grid.SourceRowOf(2), text)),
          "the grid did not sort");
    report.Ratio(QStringLiteral("sort %1k rows by a text column").arg(rows / 1000), byText, plain, 1.2);

    const double byNumber = BenchBestSeconds(
        5, [&] { grid.SortBy(number, Qt::DescendingOrder); }, [&] { grid.ClearSort(); });
    report.Limit(QStringLiteral("sort %1k rows by a number column").arg(rows / 1000), byNumber, 0.020);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchReport report(QStringLiteral("the units-of-measure book in a list's grid"));
    {
        TBenchUnitsBook book;
        MeasureSorting(book, Rows, report);
    }
    return report.ExitCode();
}
