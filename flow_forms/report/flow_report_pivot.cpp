/*
 * Sums the records of a report's data set into a cross table and shows it as a tree with filter
 * boxes, draggable field lists and an optional chart. The model keeps the field list and the
 * filters, and Rebuild turns them with the data into a tree of nodes holding sums. The view, the
 * chart, the workbook export and the printed page read that tree, so a change of fields or filters
 * shows there after the next Rebuild. The page changes the model and then calls Recompute, which
 * refreshes the parts in a fixed order. Layouts are kept in one text file per sheet.
 */
#include "report/flow_report_pivot.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "report/flow_report_grid_page.h"

#include "dataset/fw_dataset.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "lang_texts.h"
#include "list/list_dialogs.h"
#include "list/list_export.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <map>

// A null list gives no fields. The result keeps the order of the report's columns, which later
// decides the nesting of row fields and the order of the data fields.
QList<TPivotField> BuildPivotFields(TpdReportColumnList *columns)
{
    QList<TPivotField> fields;
    if (!columns)
        return fields;
    for (int i = 0; i < columns->GetCount(); ++i) {
        TpdReportColumn *column = columns->GetReportColumn(i);
        if (!column->AddToPivot())
            continue;
        TPivotField field;
        field.FieldName = column->FieldName();
        field.Caption = column->Name();
        field.Visible = column->ShowInPivot() == 1;
        // Value indexes 1 to 4 are cast straight to TPivotArea. A missing type or another index
        // leaves the area that a new TPivotField starts with.
        const int area = column->PivotColumnType() ? column->PivotColumnType()->ValueIndex() : 0;
        if (area >= 1 && area <= 4)
            field.Area = TPivotArea(area);
        // This format makes CellText go through FormatPivotNumber; fields without a format are
        // printed by the locale's default conversion instead.
        if (column->ColumnType() && column->ColumnType()->ValueIndex() == 1)
            field.DisplayFormat = QStringLiteral(",0.######");
        fields << field;
    }
    return fields;
}

// The number of decimals is the count of characters after the dot, and a leading comma turns digit
// grouping on. For ",0.######" the dot is at 2 and the size is 9, so 9 - 2 - 1 = 6 decimals:
// 1234.5 is first written with the fraction 500000 and then cut to a grouped 1234,5.
QString FormatPivotNumber(double value, const QString &format)
{
    const qsizetype dot = format.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(format.size() - dot - 1);
    QLocale locale(QLocale::Russian);
    if (!format.startsWith(QLatin1Char(',')))
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', decimals);
    // Trailing zeros are cut just for formats ending in '#', and not without decimals, where 100
    // would shrink to 1. The loop stops at the decimal point at the latest, so 100,000000 becomes
    // "100," and the point goes after it.
    if (decimals > 0 && format.endsWith(QLatin1Char('#'))) {
        const QChar point = locale.decimalPoint().at(0);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(1);
    }
    return text;
}

// --- model ---

TPivotModel::TPivotModel(QObject *parent) : QAbstractItemModel(parent) {}

// Replaces the list alone. The rows, columns and sums on show stay those of the last Rebuild, so
// the caller has to rebuild afterwards.
void TPivotModel::SetFields(const QList<TPivotField> &fields)
{
    m_fields = fields;
}

namespace {

// Names are matched without regard to case, and the first match wins. Returns -1 when the list has
// no such field.
int PivotFieldIndex(const QList<TPivotField> &fields, const QString &fieldName)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QByteArray PivotLayoutHeader = QByteArrayLiteral("[pivot]");

QByteArray ReadPivotLayoutFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + path);
    return file.readAll();
}

// Written whole under a temporary name and then renamed: a failed write
// leaves the earlier layout.
void WritePivotLayoutFile(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw Exception(QStringLiteral("Ошибка сохранения в ") + path);
}

} // namespace

// Puts a field into an area at a place counted among the visible fields of that area, and shows it
// if it was hidden. With A, B and C in the area, position 1 inserts before B; a position past the
// end inserts after C; an area without visible fields puts it at the end of the whole list. An
// unknown name changes nothing and gives false.
bool TPivotModel::MoveField(const QString &fieldName, TPivotArea area, int position)
{
    const int from = PivotFieldIndex(m_fields, fieldName);
    if (from < 0)
        return false;
    // The field is taken out before places are counted, so position refers to the area without it.
    // TPivotFieldDropList::dropEvent corrects its row for the same reason.
    TPivotField field = m_fields.takeAt(from);
    field.Area = area;
    field.Visible = true;
    // Before the field now at that place of the area, or after the area's last.
    int at = -1;
    int seen = 0;
    int last = -1;
    for (int i = 0; i < m_fields.size() && at < 0; ++i) {
        if (!m_fields.at(i).Visible || m_fields.at(i).Area != area)
            continue;
        if (seen++ == position)
            at = i;
        last = i;
    }
    if (at < 0)
        at = last >= 0 ? last + 1 : int(m_fields.size());
    m_fields.insert(at, field);
    // Rebuild applies every stored filter whatever area its field is in. A field that leaves the
    // filter area has no box any more, so values left behind would go on dropping records unseen.
    if (area != TPivotArea::Filter)
        SetFilterValues(field.FieldName, {});
    return true;
}

// The field keeps its area and its place in the list, so showing it again brings it back where it
// was. Its filter values are dropped on hiding, as Rebuild would still apply them.
bool TPivotModel::SetFieldVisible(const QString &fieldName, bool visible)
{
    const int index = PivotFieldIndex(m_fields, fieldName);
    if (index < 0)
        return false;
    m_fields[index].Visible = visible;
    if (!visible)
        SetFilterValues(fieldName, {});
    return true;
}

QList<TPivotField> TPivotModel::AreaFields(TPivotArea area) const
{
    QList<TPivotField> result;
    for (const TPivotField &field : m_fields)
        if (field.Visible && field.Area == area)
            result << field;
    return result;
}

// After the header comes one line per field, hidden ones included: name, area number and 1 or 0
// for visible, parted by tabs, for example SUMMA, 4 and 1. The order of lines is the order of
// fields. The area is stored as the number of its TPivotArea value, so renumbering that type would
// change the meaning of saved files. Filter values are not stored.
QByteArray TPivotModel::LayoutText() const
{
    QByteArray text = PivotLayoutHeader + '\n';
    for (const TPivotField &field : m_fields)
        text += field.FieldName.toUtf8() + '\t' + QByteArray::number(int(field.Area)) + '\t' +
                (field.Visible ? '1' : '0') + '\n';
    return text;
}

// Takes the order, area and visibility from the text, while captions and display formats stay
// those of the current fields. Raises on a wrong header or a broken line. The caller has to
// rebuild afterwards.
void TPivotModel::ApplyLayoutText(const QByteArray &text)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.value(0).trimmed() != PivotLayoutHeader)
        throw Exception(QStringLiteral("Файл не содержит настройки сводной таблицы"));
    // Read whole first: a broken line changes nothing.
    QList<TPivotField> stored;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        bool ok = false;
        const int area = parts.value(1).toInt(&ok);
        if (parts.size() != 3 || !ok || area < 1 || area > 4 || (parts.at(2) != "0" && parts.at(2) != "1"))
            throw Exception(QStringLiteral("Настройка сводной таблицы повреждена: строка %1").arg(i + 1));
        TPivotField field;
        field.FieldName = QString::fromUtf8(parts.at(0));
        field.Area = TPivotArea(area);
        field.Visible = parts.at(2) == "1";
        stored << field;
    }
    // The stored fields in their order, then the fields the layout does not
    // name (added to the report since) where they were.
    QList<TPivotField> rest = m_fields;
    QList<TPivotField> fields;
    for (const TPivotField &entry : stored) {
        // Fields are taken out of rest as they are matched. A stored name the report no longer has
        // is passed over, and so is the second line of a name stored twice.
        const int index = PivotFieldIndex(rest, entry.FieldName);
        if (index < 0)
            continue;
        TPivotField field = rest.takeAt(index);
        field.Area = entry.Area;
        field.Visible = entry.Visible;
        if (!field.Visible || field.Area != TPivotArea::Filter)
            SetFilterValues(field.FieldName, {});
        fields << field;
    }
    m_fields = fields + rest;
}

// An empty list removes the filter, so no stored entry ever has an empty set, which would let no
// record through. Keys are in upper case to make lookups independent of the case of the name.
void TPivotModel::SetFilterValues(const QString &fieldName, const QStringList &values)
{
    if (values.isEmpty())
        m_filters.remove(fieldName.toUpper());
    else
        m_filters.insert(fieldName.toUpper(), QSet<QString>(values.begin(), values.end()));
}

// With three column keys and two data fields this gives (3 + 1) * 2 = 8 columns: one block of two
// for each key and a last block for the row totals.
int TPivotModel::DataColumnCount() const
{
    const int data = int(m_data.size());
    // Without column fields there is one block: the totals.
    return m_columns.isEmpty() ? data : int(m_columnKeys.size() + 1) * data;
}

// Reads the data set once to filter it and collect the column keys, then adds the passing records
// into the tree. Node 0 is the grand total, and the nodes below it follow the row fields level by
// level. Sums holds blocks of one number per data field, a block for each column key and the
// totals last. With two keys and two data fields, the second field of the second key is at 1 * 2 +
// 1 = 3 and the totals are at 4 and 5.
void TPivotModel::Rebuild()
{
    // Model indexes carry node numbers, which mean something else once the nodes are rebuilt. The
    // reset makes the view drop the indexes it holds.
    beginResetModel();
    m_rows.clear();
    m_columns.clear();
    m_data.clear();
    for (const TPivotField &field : m_fields) {
        if (!field.Visible)
            continue;
        if (field.Area == TPivotArea::Row)
            m_rows << field;
        else if (field.Area == TPivotArea::Column)
            m_columns << field;
        else if (field.Area == TPivotArea::Data)
            m_data << field;
    }
    // The root exists even without an active data set, so the grand total row is still there; its
    // empty Sums read as zeros through CellSum.
    m_nodes.assign(1, TNode());
    m_columnKeys.clear();
    TDataSet *data = m_dataSet;
    if (data && data->Active()) {
        // A field missing from the data set stays in the result as null, so positions still match
        // m_rows, m_columns and m_data. Such a field gives empty text as a key and adds nothing as
        // a data field.
        auto fieldsOf = [data](const QList<TPivotField> &list) {
            std::vector<TField *> result;
            for (const TPivotField &field : list)
                result.push_back(data->FindField(field.FieldName));
            return result;
        };
        const std::vector<TField *> rowFields = fieldsOf(m_rows);
        const std::vector<TField *> columnFields = fieldsOf(m_columns);
        const std::vector<TField *> dataFields = fieldsOf(m_data);
        // A filter on a field the data set does not have is left out rather than rejecting all
        // records. The pointers refer to the sets inside m_filters, which must not change during
        // the rebuild.
        std::vector<std::pair<TField *, const QSet<QString> *>> filters;
        for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it)
            if (TField *field = data->FindField(it.key()))
                filters.emplace_back(field, &it.value());
        auto text = [data](int row, TField *field) { return field ? data->ValueAt(row, field).toString() : QString(); };
        const int count = data->RecordCount();
        std::vector<int> rows;
        // Indexed by record number, not by place in rows. Records stopped by the filters keep an
        // empty entry that is not read.
        std::vector<QString> columnKeyOfRow(static_cast<std::size_t>(count));
        std::map<QString, int> keys;
        for (int r = 0; r < count; ++r) {
            bool pass = true;
            for (const auto &[field, allowed] : filters)
                pass = pass && allowed->contains(text(r, field));
            if (!pass)
                continue;
            rows.push_back(r);
            QStringList parts;
            for (TField *field : columnFields)
                parts << text(r, field);
            columnKeyOfRow[std::size_t(r)] = parts.join(QStringLiteral(" | "));
            if (!columnFields.empty())
                keys.emplace(columnKeyOfRow[std::size_t(r)], 0);
        }
        // Column numbers can be given only now, when all keys are known. The map is ordered by
        // text, so the blocks run in text order: "10" comes before "9".
        for (auto &[key, index] : keys) {
            index = int(m_columnKeys.size());
            m_columnKeys << key;
        }
        const int dataCount = int(dataFields.size());
        const int blocks = columnFields.empty() ? 1 : int(m_columnKeys.size()) + 1;
        m_nodes[0].Sums.fill(0, blocks * dataCount);
        std::vector<std::map<QString, int>> childIndex(1);
        for (int r : rows) {
            const int block = columnFields.empty() ? -1 : keys.at(columnKeyOfRow[std::size_t(r)]);
            // Adds the current record to one node, in the block of its column key and in the
            // totals block. Without column fields the two would be the same block, so block is -1
            // and the value is added once. A value that does not convert to a number is skipped,
            // as is a data field that was not found, since ok then stays false.
            auto add = [&](int node) {
                for (int d = 0; d < dataCount; ++d) {
                    bool ok = false;
                    const double value =
                        dataFields[std::size_t(d)] ? data->ValueAt(r, dataFields[std::size_t(d)]).toDouble(&ok) : 0.0;
                    if (!ok)
                        continue;
                    // The node is looked up by number here because push_back may move the nodes,
                    // so a reference must not be kept while the tree grows.
                    TNode &n = m_nodes[std::size_t(node)];
                    if (block >= 0)
                        n.Sums[block * dataCount + d] += value;
                    n.Sums[(blocks - 1) * dataCount + d] += value;
                }
            };
            // The record is added to the root and to the node of each level on its path. A record
            // of North and Omsk with 5 adds 5 to the grand total, to North and to Omsk under
            // North, so parents need no summing afterwards.
            int node = 0;
            add(0);
            for (std::size_t level = 0; level < rowFields.size(); ++level) {
                const QString key = text(r, rowFields[level]);
                auto found = childIndex[std::size_t(node)].find(key);
                int child;
                if (found == childIndex[std::size_t(node)].end()) {
                    child = int(m_nodes.size());
                    TNode fresh;
                    fresh.Key = key;
                    fresh.Parent = node;
                    fresh.Level = int(level);
                    fresh.Sums.fill(0, blocks * dataCount);
                    // m_nodes and childIndex grow together: the map at a position finds the
                    // children of the node at the same position. Adding to one alone would attach
                    // children to the wrong parent.
                    m_nodes.push_back(fresh);
                    childIndex.emplace_back();
                    childIndex[std::size_t(node)].emplace(key, child);
                } else {
                    child = found->second;
                }
                node = child;
                add(node);
            }
        }
        // Children in the order of their values.
        for (std::size_t n = 0; n < childIndex.size(); ++n)
            for (const auto &[key, child] : childIndex[n])
                m_nodes[n].Children << child;
    }
    endResetModel();
}

// Goes through the whole data set and not the filtered tree, so a filter box still offers the
// values its own filter excludes. Each text comes once, in text order; without an active data set
// or the field the list is empty.
QStringList TPivotModel::FieldValues(const QString &fieldName) const
{
    QStringList values;
    TField *field = m_dataSet && m_dataSet->Active() ? m_dataSet->FindField(fieldName) : nullptr;
    if (!field)
        return values;
    QSet<QString> seen;
    for (int r = 0; r < m_dataSet->RecordCount(); ++r) {
        const QString text = m_dataSet->ValueAt(r, field).toString();
        if (!seen.contains(text)) {
            seen.insert(text);
            values << text;
        }
    }
    values.sort();
    return values;
}

QStringList TPivotModel::FilterValues(const QString &fieldName) const
{
    const QSet<QString> values = m_filters.value(fieldName.toUpper());
    QStringList sorted(values.begin(), values.end());
    sorted.sort();
    return sorted;
}

// A column outside the node's sums counts as zero. That is the case for the root when Rebuild had
// no active data set.
double TPivotModel::CellSum(const TNode &node, int column) const
{
    return column >= 0 && column < node.Sums.size() ? node.Sums.at(column) : 0.0;
}

// An empty rowPath means the grand total, and an empty columnKey means the row totals. The path
// names one key per row level from the top, so North and Omsk lead to Omsk under North. A path,
// key or data field that does not exist gives 0.
double TPivotModel::Sum(const QStringList &rowPath, const QString &columnKey, int dataField) const
{
    if (m_nodes.empty() || dataField < 0 || dataField >= m_data.size())
        return 0.0;
    int node = 0;
    for (const QString &key : rowPath) {
        int next = -1;
        for (int child : m_nodes[std::size_t(node)].Children)
            if (m_nodes[std::size_t(child)].Key == key)
                next = child;
        if (next < 0)
            return 0.0;
        node = next;
    }
    const int dataCount = int(m_data.size());
    int block = m_columns.isEmpty() ? 0 : int(m_columnKeys.size());
    if (!columnKey.isEmpty()) {
        block = int(m_columnKeys.indexOf(columnKey));
        if (block < 0)
            return 0.0;
    }
    return CellSum(m_nodes[std::size_t(node)], block * dataCount + dataField);
}

// The column counts from 0 after the key column. With two data fields, column 5 is block 2 and
// field 5 % 2 = 1, the same arithmetic Rebuild uses to place the sums.
QString TPivotModel::CellText(const TNode &node, int column) const
{
    const int dataCount = int(m_data.size());
    if (dataCount == 0)
        return QString();
    const TPivotField &field = m_data.at(column % dataCount);
    const double value = CellSum(node, column);
    return field.DisplayFormat.isEmpty() ? QLocale(QLocale::Russian).toString(value)
                                         : FormatPivotNumber(value, field.DisplayFormat);
}

QString TPivotModel::ColumnCaption(int column) const
{
    const int dataCount = int(m_data.size());
    if (dataCount == 0)
        return QString();
    const QString caption = m_data.at(column % dataCount).Caption;
    if (m_columns.isEmpty())
        return caption;
    // A block past the last key is the totals block. The data field's caption is added just when
    // there are several, as otherwise the keys alone tell the columns apart.
    const int block = column / dataCount;
    const QString key = block < m_columnKeys.size() ? m_columnKeys.at(block) : QStringLiteral("Общий итог");
    return dataCount > 1 ? key + QStringLiteral(" / ") + caption : key;
}

// The internal id of an index is its node number. The root is not a parent in the view: its
// children are the top rows, and id 0 stands for the grand total row placed after them.
QModelIndex TPivotModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount(parent))
        return {};
    if (!parent.isValid()) {
        // The top rows, then the grand total.
        const int top = m_nodes.empty() ? 0 : int(m_nodes[0].Children.size());
        if (row < top)
            return createIndex(row, column, quintptr(m_nodes[0].Children.at(row)));
        if (row == top)
            return createIndex(row, column, quintptr(0));
        return {};
    }
    const int node = int(parent.internalId());
    if (node == 0 || row >= m_nodes[std::size_t(node)].Children.size())
        return {};
    return createIndex(row, column, quintptr(m_nodes[std::size_t(node)].Children.at(row)));
}

// Top rows have parent node 0, which is not shown, so they report no parent, as does the grand
// total. For deeper rows the parent's own row number has to be looked up among its siblings.
QModelIndex TPivotModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int node = int(child.internalId());
    if (node == 0)
        return {};
    const int parent = m_nodes[std::size_t(node)].Parent;
    if (parent <= 0)
        return {};
    const int grand = m_nodes[std::size_t(parent)].Parent;
    const int row = int(m_nodes[std::size_t(grand)].Children.indexOf(parent));
    return createIndex(row, 0, quintptr(parent));
}

int TPivotModel::rowCount(const QModelIndex &parent) const
{
    if (m_nodes.empty())
        return 0;
    // One more than the top nodes, for the grand total row. UpdateChart subtracts it again.
    if (!parent.isValid())
        return int(m_nodes[0].Children.size()) + 1;
    if (parent.column() != 0)
        return 0;
    // Node 0 does have children, but they are already listed as top rows. Reporting them under the
    // total as well would repeat the tree without end.
    const int node = int(parent.internalId());
    return node == 0 ? 0 : int(m_nodes[std::size_t(node)].Children.size());
}

int TPivotModel::columnCount(const QModelIndex &) const
{
    return 1 + DataColumnCount();
}

QVariant TPivotModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || m_nodes.empty())
        return {};
    const TNode &node = m_nodes[std::size_t(index.internalId())];
    if (role == Qt::DisplayRole) {
        if (index.column() == 0)
            return index.internalId() == 0 ? QStringLiteral("Общий итог") : node.Key;
        return CellText(node, index.column() - 1);
    }
    // The edit role gives the bare number where the display role gives formatted text. UpdateChart
    // takes its bar heights from it.
    if (role == Qt::EditRole && index.column() > 0)
        return CellSum(node, index.column() - 1);
    if (role == Qt::TextAlignmentRole && index.column() > 0)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TPivotModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // All row levels share the first column of the tree, so its header joins their captions.
    if (section == 0) {
        QStringList captions;
        for (const TPivotField &field : m_rows)
            captions << field.Caption;
        return captions.join(QStringLiteral(" / "));
    }
    return ColumnCaption(section - 1);
}

// Appends a node's line before those of its children, but the root's line last, so the grand total
// ends the table. Each row field has a column of its own here, unlike in the tree: North fills the
// first, and Omsk below it fills the second and leaves the first blank.
void TPivotModel::AppendRows(int node, QList<QStringList> &rows) const
{
    const TNode &n = m_nodes[std::size_t(node)];
    QStringList line;
    for (int level = 0; level < m_rows.size(); ++level)
        line << (node == 0 ? (level == 0 ? QStringLiteral("Общий итог") : QString())
                           : (level == n.Level ? n.Key : QString()));
    for (int c = 0; c < DataColumnCount(); ++c)
        line << CellText(n, c);
    if (node != 0)
        rows << line;
    for (int child : n.Children)
        AppendRows(child, rows);
    if (node == 0)
        rows << line;
}

// The first row is the header, and the nodes follow whether or not they are folded in the view.
QList<QStringList> TPivotModel::TableRows() const
{
    QList<QStringList> rows;
    QStringList header;
    for (const TPivotField &field : m_rows)
        header << field.Caption;
    for (int c = 0; c < DataColumnCount(); ++c)
        header << ColumnCaption(c);
    rows << header;
    if (!m_nodes.empty())
        AppendRows(0, rows);
    return rows;
}

// Texts come from TableRows and the numbers from the nodes themselves, so the workbook gets values
// it can calculate with and not formatted strings.
QList<TXlsxCell> TPivotModel::XlsxCells() const
{
    QList<TXlsxCell> cells;
    const QList<QStringList> rows = TableRows();
    const int keys = int(m_rows.size());
    // The sums again, as numbers, in the order TableRows lists the nodes.
    std::vector<int> order;
    // This walk must keep the order of AppendRows, children after their node and the root last;
    // otherwise sums would land beside the wrong captions. Table row 0 is the header, so row r
    // belongs to order[r - 1].
    std::function<void(int)> walk = [&](int node) {
        if (node != 0)
            order.push_back(node);
        for (int child : m_nodes[std::size_t(node)].Children)
            walk(child);
        if (node == 0)
            order.push_back(0);
    };
    if (!m_nodes.empty())
        walk(0);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            TXlsxCell cell;
            cell.Row = r;
            cell.Column = c;
            cell.Bold = r == 0;
            if (r > 0 && c >= keys) {
                const int dataColumn = c - keys;
                cell.Value = CellSum(m_nodes[std::size_t(order.at(std::size_t(r - 1)))], dataColumn);
                // A cell past the key columns exists only when there is a data field, so the
                // remainder is never taken by zero.
                const QString format = m_data.at(dataColumn % m_data.size()).DisplayFormat;
                cell.NumberFormat = format.isEmpty() ? QString() : QStringLiteral("#,##0.######");
            } else {
                cell.Value = rows.at(r).at(c);
            }
            cells << cell;
        }
    }
    return cells;
}

// The title is escaped before its line breaks become tags, because escaping afterwards would print
// the tags as text. Captions, filter values and cells are escaped too, as they come from the
// report and its data.
QString TPivotModel::Html(const QString &title) const
{
    QString html = QStringLiteral("<html><body>");
    if (!title.isEmpty())
        html += QStringLiteral("<p align=\"center\">") + title.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>") +
                QStringLiteral("</p>");
    // The filter fields with the values they let through.
    for (const TPivotField &field : m_fields) {
        if (!field.Visible || field.Area != TPivotArea::Filter)
            continue;
        const QStringList shown = FilterValues(field.FieldName);
        html += QStringLiteral("<p>") + field.Caption.toHtmlEscaped() + QStringLiteral(": ") +
                (shown.isEmpty() ? QStringLiteral("(Все)") : shown.join(QStringLiteral(", ")).toHtmlEscaped()) +
                QStringLiteral("</p>");
    }
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">");
    const QList<QStringList> rows = TableRows();
    for (int r = 0; r < rows.size(); ++r) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : rows.at(r))
            html += (r == 0 ? QStringLiteral("<th>") : QStringLiteral("<td>")) + cell.toHtmlEscaped() +
                    (r == 0 ? QStringLiteral("</th>") : QStringLiteral("</td>"));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}

// --- page ---

TReportPivotPage::TReportPivotPage(IReportPageHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("PivotPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    // The saving, printing and folding commands are the grid page's: they act
    // on the page shown, and their shortcuts work here as well.
    if (host->GridView()) {
        for (const char *name :
             {"ActSave", "ActPreview", "ActPageSetup", "ActPrintSetup", "ActFullCollaps", "ActFullExpand"}) {
            QAction *shared = host->GridView()->Action(QString::fromLatin1(name));
            bar->addAction(shared);
            addAction(shared);
        }
    }
    auto *bestFit = bar->addAction(QStringLiteral("Автоподбор"));
    bestFit->setObjectName(QStringLiteral("ToolButton37"));
    connect(bestFit, &QAction::triggered, this, [this] { BestFit(); });
    layout->addWidget(bar);
    // Stays hidden until Enter finds a title script for the report. Print takes the title from it
    // just while it is shown.
    m_titlePanel = new QWidget(this);
    auto *titleLayout = new QVBoxLayout(m_titlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_memo = new QTextEdit(m_titlePanel);
    m_memo->setObjectName(QStringLiteral("MemoAnTitle"));
    m_memo->setReadOnly(true);
    m_memo->setAlignment(Qt::AlignCenter);
    m_memo->setMinimumHeight(30);
    titleLayout->addWidget(m_memo);
    m_titlePanel->hide();
    layout->addWidget(m_titlePanel);
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("PivotFilterBar"));
    auto *filterLayout = new QHBoxLayout(m_filterBar);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->addStretch();
    layout->addWidget(m_filterBar);
    auto *body = new QSplitter(Qt::Horizontal, this);
    // The field list and the four areas the fields are dragged between.
    auto *fieldPanel = new QWidget(body);
    fieldPanel->setObjectName(QStringLiteral("PivotFieldPanel"));
    auto *fieldLayout = new QVBoxLayout(fieldPanel);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->addWidget(new QLabel(QStringLiteral("Список полей"), fieldPanel));
    // A field dragged from an area back to the list is hidden.
    m_fieldList = new TPivotFieldDropList(
        [this](const QString &name, int, TPivotFieldDropList *source) {
            if (source != m_fieldList)
                Guarded([&] { SetFieldVisible(name, false); });
        },
        fieldPanel);
    m_fieldList->setObjectName(QStringLiteral("PivotFieldList"));
    // Filling the list sets check marks and so emits itemChanged as well. Without the m_filling
    // test, UpdateFieldLists would start a recompute from inside its own loop.
    connect(m_fieldList, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            Guarded([&] { SetFieldVisible(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked); });
    });
    fieldLayout->addWidget(m_fieldList, 2);
    // The order must follow the numbers of TPivotArea from 1 on: AreaList and UpdateFieldLists
    // convert between an area and its place in m_areas by adding or subtracting 1.
    static const std::pair<TPivotArea, const char *> areas[] = {{TPivotArea::Column, "Поля столбцов"},
                                                                {TPivotArea::Row, "Поля строк"},
                                                                {TPivotArea::Filter, "Поля фильтра"},
                                                                {TPivotArea::Data, "Поля данных"}};
    for (const auto &[area, caption] : areas) {
        fieldLayout->addWidget(new QLabel(QString::fromUtf8(caption), fieldPanel));
        auto *list = new TPivotFieldDropList(
            [this, area](const QString &name, int row, TPivotFieldDropList *) {
                Guarded([&] { MoveField(name, area, row); });
            },
            fieldPanel);
        list->setObjectName(QStringLiteral("PivotArea%1").arg(int(area)));
        fieldLayout->addWidget(list, 1);
        m_areas << list;
    }
    body->addWidget(fieldPanel);
    // Holds the table alone at first; ConnectChart adds the chart below it.
    m_splitter = new QSplitter(Qt::Vertical, body);
    m_view = new QTreeView(m_splitter);
    m_view->setObjectName(QStringLiteral("cxPivotGrid"));
    m_model = new TPivotModel(this);
    m_view->setModel(m_model);
    m_splitter->addWidget(m_view);
    body->addWidget(m_splitter);
    body->setStretchFactor(1, 1);
    layout->addWidget(body, 1);
}

// --- field lists ---

TPivotFieldDropList::TPivotFieldDropList(TDropped dropped, QWidget *parent)
    : QListWidget(parent), m_dropped(std::move(dropped))
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// A point below the last row gives count(), which means the end of the list.
int TPivotFieldDropList::DropRow(const QPoint &point) const
{
    const QModelIndex at = indexAt(point);
    if (!at.isValid())
        return count();
    // The lower half of a row puts the field after it.
    return visualRect(at).center().y() < point.y() ? at.row() + 1 : at.row();
}

// The source is null for a drag from another program, and the cast also refuses other widgets of
// this one. Just the drop lists carry the field name that dropEvent reads from the item.
void TPivotFieldDropList::dragEnterEvent(QDragEnterEvent *event)
{
    if (qobject_cast<TPivotFieldDropList *>(event->source()))
        event->accept();
    else
        event->ignore();
}

void TPivotFieldDropList::dragMoveEvent(QDragMoveEvent *event)
{
    if (qobject_cast<TPivotFieldDropList *>(event->source())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TPivotFieldDropList::dropEvent(QDropEvent *event)
{
    auto *source = qobject_cast<TPivotFieldDropList *>(event->source());
    QListWidgetItem *item = source ? source->currentItem() : nullptr;
    if (!item) {
        event->ignore();
        return;
    }
    // The lists are filled again from the pivot's fields, so the drag moves
    // nothing itself: the source keeps its rows until then.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // With A, B and C in one area, dropping A on the lower half of B gives row 2, reduced to 1.
    // The model takes A out first, so place 1 is before C and the result is B, A, C.
    int row = DropRow(event->position().toPoint());
    // Within one area, the rows below the dragged one move up by one.
    if (source == this && row > this->row(item))
        --row;
    // The callback may refill the lists, which deletes the dragged item. Nothing may use item
    // after this call.
    m_dropped(item->data(Qt::UserRole).toString(), row, source);
}

TPivotFieldDropList *TReportPivotPage::AreaList(TPivotArea area) const
{
    return m_areas.value(int(area) - 1);
}

// The field list shows every field with a check mark for visible, while the area lists show
// visible fields alone. The field name travels in the user role, as captions are just for display.
void TReportPivotPage::UpdateFieldLists()
{
    m_filling = true;
    m_fieldList->clear();
    for (const TPivotField &field : m_model->Fields()) {
        auto *item = new QListWidgetItem(field.Caption, m_fieldList);
        item->setData(Qt::UserRole, field.FieldName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(field.Visible ? Qt::Checked : Qt::Unchecked);
    }
    for (TPivotFieldDropList *list : m_areas) {
        list->clear();
        for (const TPivotField &field : m_model->AreaFields(TPivotArea(m_areas.indexOf(list) + 1))) {
            auto *item = new QListWidgetItem(field.Caption, list);
            item->setData(Qt::UserRole, field.FieldName);
        }
    }
    m_filling = false;
}

// The filter bar goes first because it drops filter values the data no longer has, and Rebuild
// must not apply those. The chart reads the rebuilt model, so it comes after.
void TReportPivotPage::Recompute()
{
    UpdateFilterBar();
    m_model->Rebuild();
    UpdateChart();
    UpdateFieldLists();
}

void TReportPivotPage::MoveField(const QString &fieldName, TPivotArea area, int position)
{
    if (m_model->MoveField(fieldName, area, position))
        Recompute();
}

void TReportPivotPage::SetFieldVisible(const QString &fieldName, bool visible)
{
    if (m_model->SetFieldVisible(fieldName, visible))
        Recompute();
}

// --- layouts ---

QString TReportPivotPage::LayoutFileOf(const QString &gridLayoutFile)
{
    QString file = gridLayoutFile;
    if (file.endsWith(QLatin1String(".grid")))
        file.chop(5);
    return file + QStringLiteral(".pivot");
}

// The sheet the grid reports as shown comes before the text of the current tab. A null string
// means there is no sheet, and LoadLayout and SaveLayout then do nothing.
QString TReportPivotPage::CurrentSheet() const
{
    TReportGridPage *grid = m_host->GridView();
    if (!grid)
        return QString();
    if (!grid->ShownSheet().isNull())
        return grid->ShownSheet();
    const int index = grid->ListSet()->currentIndex();
    return index < 0 ? QString() : grid->ListSet()->tabText(index);
}

void TReportPivotPage::LoadLayout(const QString &sheet)
{
    if (!m_host->GridView() || sheet.isNull())
        return;
    // Whatever cannot be read leaves the layout shown, as the grid's does.
    try {
        const QString file = LayoutFileOf(m_host->GridView()->GetLayoutFileName(sheet));
        QList<TPivotField> current = m_model->Fields();
        // Starts from the designed fields, so the arrangement of the sheet shown before does not
        // carry over and a sheet without a file gets the report's own. Should reading or parsing
        // fail, the fields shown until now are put back.
        m_model->SetFields(m_designed);
        if (QFile::exists(file)) {
            try {
                m_model->ApplyLayoutText(ReadPivotLayoutFile(file));
            } catch (const Exception &) {
                m_model->SetFields(current);
                throw;
            }
        }
    } catch (const Exception &) {}
    // Set even when the file could not be read, so Enter does not try again on each visit to the
    // same sheet. SaveLayout also goes by this name.
    m_layoutSheet = sheet;
    Recompute();
}

// Writes only when the sheet is the one whose layout is on show; otherwise the arrangement of one
// sheet would go into the file of another. A failed write raises.
void TReportPivotPage::SaveLayout(const QString &sheet)
{
    if (sheet.isNull() || sheet != m_layoutSheet || !m_host->GridView())
        return;
    WritePivotLayoutFile(LayoutFileOf(m_host->GridView()->GetLayoutFileName(sheet)), m_model->LayoutText());
}

// Without this, SaveLayout would refuse the sheet under its new name and Enter would load its
// layout anew, losing changes not yet saved.
void TReportPivotPage::SheetRenamed(const QString &old, const QString &now)
{
    if (m_layoutSheet == old)
        m_layoutSheet = now;
}

// Keeps the designed fields apart as the starting point for LoadLayout. The leading :: picks the
// free function, which this method's name hides. Just the lists are filled here; the sums wait for
// the next Recompute.
void TReportPivotPage::BuildPivotFields()
{
    m_designed = ::BuildPivotFields(m_host->Run().GetColumnList());
    m_model->SetFields(m_designed);
    UpdateFieldLists();
}

// A bound data set takes precedence over the report's first main one; binding null goes back to
// that one.
void TReportPivotPage::BindDataSet(TDataSet *dataSet)
{
    m_bound = dataSet;
    Refresh();
}

// The chart is made once, and later calls do nothing. It stays empty until the next UpdateChart,
// which does nothing before the chart exists.
void TReportPivotPage::ConnectChart()
{
    if (m_chart)
        return;
    m_chart = new QChartView(new QChart(), m_splitter);
    m_chart->setObjectName(QStringLiteral("PivotChart"));
    m_splitter->addWidget(m_chart);
    m_chart->show();
}

void TReportPivotPage::UpdateChart()
{
    if (!m_chart)
        return;
    QChart *chart = m_chart->chart();
    chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, so it has to be deleted here, while
    // removeAllSeries deletes the series itself.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    const int dataCount = m_model->DataFieldCount();
    // Leaves out the grand total row, whose bars would dwarf the others. Just the top level of
    // rows is charted.
    const int top = qMax(0, m_model->rowCount() - 1);
    if (dataCount == 0 || top == 0)
        return;
    auto *series = new QBarSeries();
    QStringList categories;
    for (int r = 0; r < top; ++r)
        categories << m_model->index(r, 0).data().toString();
    const int columns = m_model->columnCount() - 1;
    // One bar set per column of sums, the row totals when there are column fields.
    const int first = columns > dataCount ? columns - dataCount : 0;
    // With eight sum columns and two data fields, first is 6, so just the totals block is drawn.
    // Model column 0 holds the row keys, hence c + 1.
    for (int c = first; c < columns; ++c) {
        auto *set = new QBarSet(m_model->headerData(c + 1, Qt::Horizontal).toString());
        for (int r = 0; r < top; ++r)
            *set << m_model->index(r, c + 1).data(Qt::EditRole).toDouble();
        series->append(set);
    }
    chart->addSeries(series);
    auto *axis = new QBarCategoryAxis();
    axis->append(categories);
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
}

// With neither a bound data set nor a main one, the model keeps the data set it had.
void TReportPivotPage::Refresh()
{
    if (m_bound)
        m_model->SetDataSet(m_bound);
    else if (!m_host->Run().MainDatasets.empty())
        m_model->SetDataSet(m_host->Run().MainDatasets.front().get());
    Recompute();
}

QComboBox *TReportPivotPage::FilterBox(const QString &fieldName) const
{
    return m_filterBar->findChild<QComboBox *>(QStringLiteral("PivotFilter") + fieldName);
}

void TReportPivotPage::UpdateFilterBar()
{
    // One choice per shown filter field, rebuilt with the data; the values
    // chosen stay as long as the data still has them.
    for (QWidget *old : m_filterBar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    auto *layout = static_cast<QHBoxLayout *>(m_filterBar->layout());
    int at = 0;
    for (const TPivotField &field : m_model->Fields()) {
        if (!field.Visible || field.Area != TPivotArea::Filter)
            continue;
        auto *caption = new QLabel(field.Caption + QLatin1Char(':'), m_filterBar);
        auto *box = new QComboBox(m_filterBar);
        box->setObjectName(QStringLiteral("PivotFilter") + field.FieldName);
        box->addItem(QStringLiteral("(Все)"));
        box->addItems(m_model->FieldValues(field.FieldName));
        const QStringList chosen = m_model->FilterValues(field.FieldName);
        bool present = false;
        // Item 0 is the entry for no filter and a missing text gives -1, so just a place above 0
        // counts as found. The filter is dropped when none of its values is left in the data.
        for (const QString &value : chosen)
            present = present || box->findText(value) > 0;
        if (!present)
            m_model->SetFilterValues(field.FieldName, {});
        box->setCurrentIndex(present && chosen.size() == 1 ? box->findText(chosen.first()) : 0);
        const QString name = field.FieldName;
        // activated comes from the user's choice and not from setCurrentIndex above. The handler
        // rebuilds the model and the chart but does not call Recompute, since that would delete
        // this very box while its signal is being handled.
        connect(box, &QComboBox::activated, this, [this, box, name](int index) {
            Guarded([&] {
                m_model->SetFilterValues(name, index <= 0 ? QStringList() : QStringList{box->itemText(index)});
                m_model->Rebuild();
                UpdateChart();
            });
        });
        layout->insertWidget(at++, caption);
        layout->insertWidget(at++, box);
    }
    m_filterBar->setVisible(at > 0);
}

// Loads the sheet's layout just when another sheet is shown than last time, so changes made on the
// page survive leaving and coming back. The title text is the result of running the report's
// .an_memo script, if there is one.
void TReportPivotPage::Enter()
{
    if (const QString sheet = CurrentSheet(); !sheet.isNull() && sheet != m_layoutSheet)
        LoadLayout(sheet);
    const QString memo =
        m_host->Run().ReportFolder() + m_host->Run().RequireReportInfo().FormName() + QStringLiteral(".an_memo");
    if (FileOrPackExists(memo)) {
        m_titlePanel->show();
        m_memo->clear();
        m_memo->setPlainText(m_host->Run().RunScript(memo));
        m_memo->moveCursor(QTextCursor::Start);
    }
}

void TReportPivotPage::ExpandAll()
{
    m_view->expandAll();
}

void TReportPivotPage::CollapseAll()
{
    m_view->collapseAll();
}

void TReportPivotPage::BestFit()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_view->resizeColumnToContents(c);
}

void TReportPivotPage::SaveToFile()
{
    const QString file = AskWorkbookFileName(this);
    if (file.isEmpty())
        return;
    ExportTo(file);
    OfferToOpenFile(file);
}

// The cells come from the whole tree of the model, so folded rows are written too.
void TReportPivotPage::ExportTo(const QString &fileName)
{
    TLongOperationNotice notice(m_host->Run().Session(), QStringLiteral("Сохранение отчета в файл"));
    ExpandAll();
    const QList<TXlsxCell> cells = m_model->XlsxCells();
    notice.Check();
    WriteXlsxCells(fileName, cells);
}

void TReportPivotPage::Print(QPrinter *printer)
{
    TLongOperationNotice notice(m_host->Run().Session(), QStringLiteral("Печать отчета"));
    ApplyReportPageSettings(printer, PageSettings);
    // isVisibleTo asks whether the panel would show with the page, so the title is printed even
    // while the page itself is hidden.
    const QString title = m_titlePanel->isVisibleTo(this) ? m_memo->toPlainText() : QString();
    const QString html = m_model->Html(title);
    notice.Check();
    PrintHtmlWithFooter(printer, html, CurrentUserName(), [&notice] { notice.Check(); });
}

// Uses the same Print as PrintWithDialog, so the preview is built from the same HTML and page
// settings as the printout.
void TReportPivotPage::Preview()
{
    PreviewPrintout(this, [this](QPrinter *printer) { Print(printer); });
}

void TReportPivotPage::PrintWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        Print(&printer);
}

void TReportPivotPage::PageSetup()
{
    EditReportPageSettings(this, PageSettings);
}
