// The units-of-measure book's 100k rows in the list forms: the first paint of
// the book's list form, and of the same book in the older DB-grid list form,
// against the raw fetch of the rows and the paint of a plain table over them;
// in the grid model, sorting by a text column (the first time, when the grid
// reads and folds the column's keys, and again) against a plain stable sort
// of the same keys folded beforehand, and by a number column.

#include "bench_units.h"

#include "dataset/fw_dataset_model.h"
#include "form_base_db.h"
#include "form_ref_grid.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"
#include "list/list_params.h"
#include "units/ref_units.h"
#include "units/ref_units_dlg.h"
#include "units/ref_units_list.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>

#include <limits>
#include <memory>
#include <vector>

// The units' book in the older generation's reference-book list, with the
// columns of its list form.
class TBenchUnitsDBGridForm : public TFormBaseNSI
{
    Q_OBJECT
    FORM_CLASS(TBenchUnitsDBGridForm, TFormBaseNSI)

public:
    explicit TBenchUnitsDBGridForm(QWidget *owner = nullptr)
        : TFormBaseNSI(owner, &TpdEDIZ::Class(), &TpdEDIZList::Class(), &TFormEDIZDlg::Class())
    {
        AddColumns({{QStringLiteral("Кр. наименование"), QStringLiteral("NameShort")},
                    {QStringLiteral("Название"), QStringLiteral("NameFull")},
                    {QStringLiteral("Округление"), QStringLiteral("RoundTo")},
                    {QStringLiteral("Делимое"), QStringLiteral("FlagDel")},
                    {QStringLiteral("Базовая"), QStringLiteral("EDIZBaseNameShort")}});
    }
};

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

    // The first sort by a column reads and folds its keys; later ones reuse
    // them. Both against the plain stable sort of keys already folded.
    const double firstByText = BenchSeconds([&] { grid.SortBy(text, Qt::AscendingOrder); });
    report.Ratio(QStringLiteral("first sort of %1k rows by a text column (its keys read and folded)").arg(rows / 1000),
                 firstByText, plain, 2.0);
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

// The rows as a plain fetch leaves them, shown by a plain table.
class TPlainRows : public QAbstractTableModel
{
public:
    TPlainRows(std::vector<std::vector<QVariant>> columns, QStringList names)
        : m_columns(std::move(columns)), m_names(std::move(names))
    {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || m_columns.empty() ? 0 : int(m_columns.front().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return m_columns[size_t(index.column())][size_t(index.row())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
            return m_names.value(section);
        return QVariant();
    }

private:
    std::vector<std::vector<QVariant>> m_columns;
    QStringList m_names;
};

// The raw way: every cell of the select fetched through the database layer
// and kept by column, then a plain table of the list's size painted once.
double RawFetchAndPaint(TBenchUnitsBook &book, const QString &sql, const QStringList &shown, const QSize &size)
{
    TDBConnection connection;
    connection.Open(book.Params());
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    std::unique_ptr<TPlainRows> rows;
    QTableView table;
    table.resize(size);
    const double seconds = BenchSeconds([&] {
        query.Open();
        std::vector<int> at;
        for (const QString &name : shown)
            at.push_back(query.FieldIndex(name));
        std::vector<std::vector<QVariant>> columns(shown.size());
        while (!query.Eof()) {
            for (size_t i = 0; i < at.size(); ++i)
                columns[i].push_back(query.Value(at[i]));
            query.Next();
        }
        query.Close();
        rows = std::make_unique<TPlainRows>(std::move(columns), shown);
        table.setModel(rows.get());
        table.show();
        const QPixmap painted = table.grab();
        Check(!painted.isNull(), "the plain table did not paint");
    });
    transaction.Commit();
    table.setModel(nullptr);
    return seconds;
}

// A units' list form (object mode, as the task tree opens it, with the
// child-window parameters of its generation) from its creation to its first
// paint with the rows loaded.
double ListFormFirstPaint(const TFormClass &formClass, TParamsCxGrid *params, QSize *size, QStringList *shown)
{
    // The form works on the session its parameters name, as the task tree hands it.
    params->Session = MainSession;
    std::unique_ptr<TFormBaseDB> form;
    const double seconds = BenchSeconds([&] {
        form.reset(TFormBaseDB::CreateWithParams(formClass, params, QStringLiteral("DEF")));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1000, 700);
        form->show();
        const QPixmap painted = form->grab();
        Check(!painted.isNull(), "the list form did not paint");
    });
    auto *list = static_cast<TFormBaseCxGrid *>(form.get());
    Check(list->ListController().GridDataSet() && list->ListController().GridDataSet()->RecordCount() == Rows,
          "the list form lost rows");
    if (size)
        *size = list->Grid()->size();
    if (shown) {
        shown->clear();
        // The columns of the form's grid, as fields of the units' select.
        for (const char *field : {"NAME_SHORT", "NAME_FULL", "ROUND_TO", "FLAG_DEL", "ED_IZ_BASE_ID"})
            *shown << QString::fromLatin1(field);
    }
    return seconds;
}

void MeasureFirstPaint(TBenchUnitsBook &book, TBenchReport &report)
{
    book.FillTo(Rows);
    QTemporaryDir folders;
    rsSetRegistryFolder(folders.filePath(QStringLiteral("registry")));
    FormFolder = folders.filePath(QStringLiteral("Forms"));
    ReportsFolder = folders.filePath(QStringLiteral("Reports"));
    QDir().mkpath(FormFolder);
    QDir().mkpath(ReportsFolder);
    RegisterUnitLists();

    QSize size;
    QStringList shown;
    // The first one meets every cold start.
    ListFormFirstPaint(TFormEDIZ::Class(), new TParamsCxGridMDI, &size, &shown);
    double form = std::numeric_limits<double>::max();
    double dbGridForm = std::numeric_limits<double>::max();
    double raw = std::numeric_limits<double>::max();
    const QString sql = book.SelectSQL();
    for (int run = 0; run < 3; ++run) {
        form = std::min(form, ListFormFirstPaint(TFormEDIZ::Class(), new TParamsCxGridMDI, nullptr, nullptr));
        dbGridForm = std::min(
            dbGridForm, ListFormFirstPaint(TBenchUnitsDBGridForm::Class(), new TParamsDBGridMDI, nullptr, nullptr));
        raw = std::min(raw, RawFetchAndPaint(book, sql, shown, size));
    }
    report.Note(QStringLiteral("raw fetch of %1k rows and a plain table painted").arg(Rows / 1000), raw);
    report.Ratio(QStringLiteral("list form of %1k units to its first paint").arg(Rows / 1000), form, raw, 1.5);
    report.Ratio(QStringLiteral("DB-grid list form of %1k units to its first paint").arg(Rows / 1000), dbGridForm, raw,
                 1.5);
    rsSetRegistryFolder(QString());
    FormFolder.clear();
    ReportsFolder.clear();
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
        MeasureFirstPaint(book, report);
        MeasureSorting(book, Rows, report);
    }
    return report.ExitCode();
}

#include "bench_list.moc"
