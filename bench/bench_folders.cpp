// The folder tree of a hierarchical list: 10 000 folders built into the tree
// model and the tree positioned on a deep folder, against one pass over the
// same rows into a table by identifier (the least any build must do).

#include "bench_common.h"

#include "list/folder_tree_model.h"

#include <QApplication>
#include <QHash>
#include <QTreeView>

#include <algorithm>
#include <vector>

namespace {

const int Folders = 10000;

// Ten folders at the top, each folder holding the next ones in turn, so that
// the tree is both wide and deep (a chain of a thousand levels at the end).
std::vector<TFolderTreeRow> MakeRows()
{
    std::vector<TFolderTreeRow> rows;
    rows.reserve(Folders);
    for (int i = 1; i <= Folders; ++i) {
        const int parent = i <= 10 ? 0 : (i <= Folders - 1000 ? (i - 1) / 10 + 1 : i - 1);
        rows.push_back({TObjectID::fromInt(i), TObjectID::fromInt(parent), 1, QStringLiteral("Папка %1").arg(i),
                        TObjectID::fromInt(i)});
    }
    // The database gives them in no particular order.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchReport report(QStringLiteral("Дерево папок: 10 000 папок"));
    const std::vector<TFolderTreeRow> rows = MakeRows();

    const double baseline = BenchBestSeconds(5, [&] {
        QHash<TObjectID, int> byID;
        byID.reserve(qsizetype(rows.size()));
        for (size_t i = 0; i < rows.size(); ++i)
            byID.insert(rows[i].ID, int(i));
        volatile int found = byID.value(TObjectID::fromInt(Folders), -1);
        Q_UNUSED(found);
    });

    TFolderTreeModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(300, 600);
    view.show();
    const double built = BenchBestSeconds(5, [&] {
        model.SetRows(rows);
        const QModelIndex deep = model.FindLocate(TObjectID::fromInt(Folders));
        view.setCurrentIndex(deep);
        view.scrollTo(deep);
        QApplication::processEvents();
    });
    report.Note(QStringLiteral("один проход с таблицей по идентификатору"), baseline);
    report.Limit(QStringLiteral("построение и позиционирование дерева"), built, 0.5);
    report.Ratio(QStringLiteral("дерево против одного прохода"), built, std::max(baseline, 1e-4), 400);
    return report.ExitCode();
}
