/*
 * Stores records as rows of variants, each value at the position of its field definition. Reads
 * and writes go through Column(), which maps a field to that position by name and caches the
 * answer. Edits change the stored row directly, so InternalEdit first copies its values, cancel
 * puts them back, and post merely drops the copy. Row keys come from a counter that only grows,
 * which lets a bookmark find its record after rows have moved.
 */
#include "fw_mem_dataset.h"

TMemDataset::~TMemDataset()
{
    // Close here, while the rows still exist, so that the views let go.
    try {
        // An exception leaving a destructor would end the program, so whatever Close throws is
        // swallowed.
        Close();
    } catch (...) {
    }
}

void TMemDataset::CheckClosed() const
{
    if (Active())
        throw Exception(QStringLiteral("Нельзя менять поля открытого набора данных"));
}

void TMemDataset::AddFieldDef(const QString &name, TFieldType type, int size, bool required)
{
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.Required = required;
    AddFieldDef(def);
}

void TMemDataset::AddFieldDef(const TFieldDef &def)
{
    // Names are unique without regard to case, because Column() matches them that way. Rows kept
    // from an earlier load are widened with a null for the new definition.
    CheckClosed();
    for (const TFieldDef &existing : std::as_const(m_defs)) {
        if (existing.Name.compare(def.Name, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Поле '") + def.Name + QStringLiteral("' уже есть"));
    }
    m_defs.append(def);
    for (Row &row : m_rows)
        row.Values.resize(m_defs.size());
}

void TMemDataset::ClearFieldDefs()
{
    CheckClosed();
    m_defs.clear();
    // Values are tied to definitions by position alone, so rows cannot outlive the definitions.
    m_rows.clear();
}

void TMemDataset::SetRows(const QList<QVariantList> &rows)
{
    // The pending edit refers to a row about to be replaced, so it is cancelled while that row
    // still exists.
    if (IsEditing())
        Cancel();
    QVector<Row> loaded;
    loaded.reserve(rows.size());
    const int width = int(m_defs.size());
    for (const QVariantList &values : rows) {
        Row row;
        // The counter is not restarted, so a bookmark taken before the load cannot match a new row
        // by accident.
        row.Key = ++m_nextKey;
        // With three definitions, a row of five values keeps its first three, and a row of two
        // gets a null as its third.
        row.Values = QVector<QVariant>(values.begin(), values.begin() + qMin(int(values.size()), width));
        row.Values.resize(width);
        loaded.append(std::move(row));
    }
    m_rows = std::move(loaded);
    DataChangedExternally();
}

QVariantList TMemDataset::RowValues(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const auto &values = m_rows.at(row).Values;
    return QVariantList(values.begin(), values.end());
}

void TMemDataset::InternalOpen()
{
    // The base versions are named explicitly: this class has its own methods of the same names,
    // which would change m_defs instead of the dataset's definitions.
    TDataSet::ClearFieldDefs();
    for (const TFieldDef &def : std::as_const(m_defs))
        TDataSet::AddFieldDef(def);
    m_columns.clear();
}

void TMemDataset::InternalClose()
{
    m_columns.clear();
    m_backup.clear();
}

int TMemDataset::Column(const TField *field) const
{
    // Misses are cached too, as -1. The cache is cleared on open and close, and since definitions
    // change only while closed, a cached position stays right while the dataset is open.
    auto it = m_columns.constFind(field);
    if (it != m_columns.constEnd())
        return it.value();
    int column = -1;
    for (int i = 0; i < m_defs.size(); ++i) {
        if (m_defs.at(i).Name.compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            column = i;
            break;
        }
    }
    m_columns.insert(field, column);
    return column;
}

void TMemDataset::InternalBindField(TField *field)
{
    if (Column(field) < 0)
        throw Exception(QStringLiteral("Поле '") + field->FieldName() + QStringLiteral("' не найдено"));
}

QVariant TMemDataset::InternalGetValue(int row, const TField *field) const
{
    const int column = Column(field);
    return column >= 0 ? m_rows.at(row).Values.at(column) : QVariant();
}

void TMemDataset::InternalSetValue(int row, TField *field, const QVariant &value)
{
    const int column = Column(field);
    if (column < 0)
        throw Exception(QStringLiteral("Поле '") + field->FieldName() + QStringLiteral("' не найдено"));
    m_rows[row].Values[column] = value;
}

void TMemDataset::InternalEdit(int row)
{
    m_backup = m_rows.at(row).Values;
}

void TMemDataset::InternalInsert(int position)
{
    Row row;
    row.Key = ++m_nextKey;
    row.Values.resize(m_defs.size());
    m_rows.insert(position, std::move(row));
    m_backup.clear();
}

void TMemDataset::InternalPost(int row, bool inserting)
{
    Q_UNUSED(row);
    Q_UNUSED(inserting);
    m_backup.clear();
}

void TMemDataset::InternalCancel(int row, bool inserting)
{
    // A cancelled insert removes the new row; a cancelled edit restores the values copied by
    // InternalEdit.
    if (inserting)
        m_rows.remove(row);
    else if (!m_backup.isEmpty())
        m_rows[row].Values = m_backup;
    m_backup.clear();
}

void TMemDataset::InternalDelete(int row)
{
    m_rows.remove(row);
    m_backup.clear();
}

int TMemDataset::InternalBookmarkRow(const TBookmark &bookmark) const
{
    // The remembered row is tried first, and the key decides. If a bookmark holds row 4 and row 1
    // was deleted since, the key no longer matches there, and the search finds the record at row
    // 3.
    if (bookmark.Hint >= 0 && bookmark.Hint < m_rows.size() && m_rows.at(bookmark.Hint).Key == bookmark.Key)
        return bookmark.Hint;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Key == bookmark.Key)
            return i;
    }
    return -1;
}
