/*
 * Presents the flat rows of a source model to a grid view as a sorted, filtered and grouped table.
 * Rebuild collects the accepted source rows in m_order, sorts them, cuts them into runs kept in
 * m_groups, and Flatten turns the expanded part into m_flat, which the view's row numbers index.
 * Sorting reads keys that are cached per column, so a change of values, rows or columns has to
 * drop or refresh those keys before the next Rebuild. Source signals either open and close a full
 * reset or, for ungrouped rows, patch m_order and m_flat in place.
 */
#include "grid_model.h"

#include "dataset/fw_dataset_model.h"
#include "script/script_value.h"
#include "sql/sql_query.h"

#include <QItemSelection>

#include <algorithm>
#include <numeric>

// Maps a numeric column setting to a kind. Numbers outside 1 to 6, zero included, give a text
// column; the kinds Number, Date, DateTime and RowNumber have no setting here and must be assigned
// by other means, as DefaultColumns does for the first three.
TGridColumnKind GridColumnKindOfSetting(int columnType)
{
    switch (columnType) {
    case 1:
        return TGridColumnKind::Currency;
    case 2:
        return TGridColumnKind::Image;
    case 3:
        return TGridColumnKind::Check;
    case 4:
        return TGridColumnKind::Memo;
    case 5:
        return TGridColumnKind::Time;
    case 6:
        return TGridColumnKind::CurrencyIso;
    default:
        return TGridColumnKind::Text;
    }
}

namespace {

// Stands in where a number has no format of its own, in GridFormatValue and for currency columns
// in DisplayText.
const QString kDefaultNumberFormat = QStringLiteral(",0.######");

// Judges by the stored type, not by the content: a string "12" is no number here and sorts as a
// text. Booleans are left out as well, so ReadKey tests for them separately.
bool IsNumberType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool IsTemporalType(const QVariant &v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

// A number that orders values of one kind: numbers, dates, times, booleans.
double OrderNumber(const QVariant &v)
{
    // The units differ by type: days for a date, milliseconds since the epoch for a date with
    // time, milliseconds since midnight for a time (01:00 gives 3600000). Two results can be
    // compared only when they come from the same type.
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return double(v.toDate().toJulianDay());
    case QMetaType::QDateTime:
        return double(v.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QTime:
        return double(v.toTime().msecsSinceStartOfDay());
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    default:
        return v.toDouble();
    }
}

// An empty string counts as null too. Empty texts therefore sort together with missing values, are
// skipped by sums and averages, and leave a check box unchecked.
bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.metaType().id() == QMetaType::QString && v.toString().isEmpty());
}

// Texts order without case, letter by letter: Cyrillic letters stand in
// alphabetical order by their code, except ё, which sorts as е.
QString SortTextGeneral(const QString &text)
{
    // Folding comes first because it turns Ё into ё; the single replacement below then covers both
    // cases.
    QString folded = text.toCaseFolded();
    folded.replace(QChar(0x0451), QChar(0x0435));
    return folded;
}

// The key of one code unit below U+3000 (Latin, Greek, Cyrillic, signs such
// as №): its case folding, ё as е; NoSingleKey where the folding is more
// than one unit (ß as "ss"). Looked up once: a column's first sort folds
// every row's text, and Qt's folding of a whole text (then the replace of ё)
// costs several times the sort itself.
constexpr char16_t NoSingleKey = 0xFFFF;
const std::vector<char16_t> &SortKeyTable()
{
    // A function's static is initialised once, on the first call, and that is also guarded when
    // threads race for it. Later calls just return the finished table.
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> keys(0x3000);
        for (size_t c = 0; c < keys.size(); ++c) {
            const QString folded = SortTextGeneral(QString(QChar(char16_t(c))));
            // The marker 0xFFFF is a Unicode noncharacter, so it cannot be mistaken for the
            // folding of a real letter.
            keys[c] = folded.size() == 1 ? folded.at(0).unicode() : NoSingleKey;
        }
        return keys;
    }();
    return table;
}

// The keys go to buffers of their own, made one after another: a sort's
// comparisons then read memory that lies together.
QString SortText(const QString &text)
{
    const std::vector<char16_t> &table = SortKeyTable();
    const qsizetype size = text.size();
    // The buffer can stay uninitialised: the loop either writes each unit, one key per input unit,
    // or leaves by returning the general folding and throws the buffer away.
    QString folded(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < size; ++i) {
        // Other scripts, surrogates and longer foldings go Qt's whole way.
        if (in[i] >= table.size() || table[in[i]] == NoSingleKey)
            return SortTextGeneral(text);
        out[i] = table[in[i]];
    }
    return folded;
}

// The key of a text kept as UTF-8, folded by the table straight from the
// bytes, with no decoded text between: a column's first sort folds every
// row. False when a character is not folded alone by the table, when the
// bytes are not plain UTF-8 (those go the decoded way, as the dataset gives
// the text) and when the text is longer than limit units (a field's size,
// which cuts the text the field gives; 0 for none).
bool SortTextOfUtf8(QByteArrayView utf8, qsizetype limit, QString &folded)
{
    // Works on a local key and moves it to folded only at the end, so a false result leaves the
    // caller's string as it was.
    const std::vector<char16_t> &table = SortKeyTable();
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = in + utf8.size();
    // Every character below U+3000 is one unit, and begins with the one byte
    // that is no continuation byte.
    const qsizetype units = qsizetype(std::count_if(in, end, [](unsigned char b) { return (b & 0xC0) != 0x80; }));
    // For example "Жук" is six bytes, three of them continuation bytes, which makes 3 units. A
    // text of exactly limit units still passes; a longer one has to be cut first, and that is done
    // by the decoded way.
    if (limit > 0 && units > limit)
        return false;
    QString key(units, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    // Each round takes one leading byte with its continuation bytes and writes one unit. The
    // writes thus match the count made above, and the buffer is neither overrun nor left with a
    // gap.
    while (in < end) {
        char32_t c = *in;
        if (c < 0x80) {
            ++in;
        } else if ((c & 0xE0) == 0xC0) {
            // The remaining length is tested before in[1] is read, since a text may be cut off in
            // the middle of a character.
            if (end - in < 2 || (in[1] & 0xC0) != 0x80)
                return false;
            // Bytes D0 96 give (0x10 << 6) | 0x16 = 0x416, which is Ж.
            c = ((c & 0x1F) << 6) | (in[1] & 0x3F);
            // A value below 0x80 in two bytes is an overlong form, which UTF-8 forbids; it is left
            // to the decoder.
            if (c < 0x80)
                return false;
            in += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (end - in < 3 || (in[1] & 0xC0) != 0x80 || (in[2] & 0xC0) != 0x80)
                return false;
            // Bytes E2 84 96 give 0x2000 | 0x100 | 0x16 = 0x2116, the sign №.
            c = ((c & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            // The shortest-form rule for three bytes: values below 0x800 fit in two.
            if (c < 0x800)
                return false;
            in += 3;
        } else {
            // Stray continuation bytes and the leading bytes of four-byte characters end here.
            // Such characters take two UTF-16 units, so the count of one unit per character would
            // not hold for them.
            return false;
        }
        // The range test must come before the lookup. It also turns away surrogates written as
        // three bytes, since they lie far above U+3000.
        if (c >= table.size() || table[c] == NoSingleKey)
            return false;
        *out++ = table[c];
    }
    folded = std::move(key);
    return true;
}

} // namespace

// Formats by the type of the value. Dates and times read the format as a Qt date pattern, numbers
// hand it to ScriptFormatFloat, and other types, texts and booleans among them, ignore it. A null
// value or an empty text gives an empty string.
QString GridFormatValue(const QVariant &value, const QString &format)
{
    if (IsNull(value))
        return QString();
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy") : format);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(format.isEmpty() ? QStringLiteral("dd.MM.yyyy hh:mm:ss") : format);
    case QMetaType::QTime:
        return value.toTime().toString(format.isEmpty() ? QStringLiteral("hh:mm:ss") : format);
    default:
        break;
    }
    if (IsNumberType(value))
        return ScriptFormatFloat(format.isEmpty() ? kDefaultNumberFormat : format, value.toDouble());
    return value.toString();
}

// Sort keys of one column, indexed by source row: empty rows, rows ordered by
// a number (numbers, dates, times, booleans) and rows holding a text. Once a
// row holds a text every non-empty row keeps its folded text too, since rows
// of mixed values order as texts.
struct TGridModel::ColumnKeys
{
    enum : char
    {
        Empty,
        ByNumber,
        ByText
    };
    // Its size is the number of source rows when the keys were made; CachedKeys compares it with
    // the present count to notice outdated keys. The other two vectors are either empty or of this
    // same size.
    std::vector<char> Kind;
    std::vector<double> Number;  // sized once a row orders by a number
    std::vector<QString> Folded; // sized once a row holds a text
};

// How one column's keys order rows in one arrangement.
struct TGridModel::KeyOrder
{
    // Shared, not borrowed: the cache holds few columns, and asking for the keys of a further sort
    // column may push this one out while the sort still needs it.
    std::shared_ptr<ColumnKeys> Keys;
    // Set by OrderOf for the rows being arranged. When true, numbers in the column are compared by
    // their folded text as well, so 10 stands before 9.
    bool Text = false;

    // Returns a negative, zero or positive result for two source rows in ascending sense; the
    // caller turns it round for a descending key. Empty values equal one another and come before
    // all others. Rebuild also uses a zero result to tell that two rows belong to one group.
    int Compare(int a, int b) const
    {
        const bool na = Keys->Kind[size_t(a)] == ColumnKeys::Empty, nb = Keys->Kind[size_t(b)] == ColumnKeys::Empty;
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        if (Text)
            return Keys->Folded[size_t(a)].compare(Keys->Folded[size_t(b)]);
        // Reached only when none of the arranged rows holds a text, so both rows are ordered by
        // number and Number has been sized.
        const double x = Keys->Number[size_t(a)], y = Keys->Number[size_t(b)];
        return x < y ? -1 : (x > y ? 1 : 0);
    }
};

TGridModel::TGridModel(QObject *parent) : QAbstractProxyModel(parent) {}

TGridModel::~TGridModel() = default;

// Swaps the source inside one reset. The columns are bound to the new model before Rebuild,
// because filtering and sorting read values through m_sourceColumns. A null model leaves the
// columns in place with no rows.
void TGridModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        // Changes of layout and of columns are handled as resets: m_order and m_sourceColumns hold
        // plain row and column numbers of the source, which such a change can give a new meaning.
        m_connections << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &TGridModel::SourceAboutToReset)
                      << connect(model, &QAbstractItemModel::modelReset, this, &TGridModel::SourceReset)
                      << connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, &TGridModel::SourceAboutToReset)
                      << connect(model, &QAbstractItemModel::layoutChanged, this, &TGridModel::SourceReset)
                      << connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, &TGridModel::SourceAboutToReset)
                      << connect(model, &QAbstractItemModel::columnsInserted, this, &TGridModel::SourceReset)
                      << connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, &TGridModel::SourceAboutToReset)
                      << connect(model, &QAbstractItemModel::columnsRemoved, this, &TGridModel::SourceReset)
                      << connect(model, &QAbstractItemModel::dataChanged, this, &TGridModel::SourceDataChanged)
                      << connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 &TGridModel::SourceRowsAboutToBeInserted)
                      << connect(model, &QAbstractItemModel::rowsInserted, this, &TGridModel::SourceRowsInserted)
                      << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &TGridModel::SourceRowsAboutToBeRemoved)
                      << connect(model, &QAbstractItemModel::rowsRemoved, this, &TGridModel::SourceRowsRemoved)
                      << connect(model, &QAbstractItemModel::headerDataChanged, this, &TGridModel::SourceHeaderChanged);
    }
    // Cached keys are recognised by grid column and row count alone. Keys of the former model
    // would pass for the new one's if both had equally many rows.
    DropKeys();
    BindColumns();
    Rebuild();
    endResetModel();
}

// --- Columns -----------------------------------------------------------------

int GridFindSourceColumn(const QAbstractItemModel *model, const QString &fieldName)
{
    // Returns -1 for no model, an empty name or a name not found. A dataset model is asked
    // directly; for other models the headers are searched without regard to case.
    if (!model || fieldName.isEmpty())
        return -1;
    if (auto *dataSetModel = qobject_cast<const TDataSetModel *>(model))
        return dataSetModel->ColumnOf(fieldName);
    const int count = model->columnCount();
    // The role is the outer loop, so a match on the user role in some column wins over a match on
    // a visible caption further left. TGridModel itself gives its field names under the user role.
    for (int role : {int(Qt::UserRole), int(Qt::DisplayRole)}) {
        for (int c = 0; c < count; ++c) {
            if (model->headerData(c, Qt::Horizontal, role).toString().compare(fieldName, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return -1;
}

// A row number column has no source column on purpose: its value is worked out from the source
// row. It shares the result -1 with a field that was not found.
int TGridModel::BindColumn(const TGridColumn &column) const
{
    if (column.Kind == TGridColumnKind::RowNumber)
        return -1;
    return GridFindSourceColumn(sourceModel(), column.FieldName);
}

// Entry i of m_sourceColumns belongs to entry i of m_columns; the two lists must keep the same
// length and order.
void TGridModel::BindColumns()
{
    m_sourceColumns.clear();
    for (const TGridColumn &column : std::as_const(m_columns))
        m_sourceColumns.push_back(BindColumn(column));
}

// Gives -1 for a column out of range as well as for an unbound one, so callers need a single test.
int TGridModel::SourceColumn(int column) const
{
    return column >= 0 && column < int(m_sourceColumns.size()) ? m_sourceColumns[size_t(column)] : -1;
}

// Sort keys, groups, filters and the preview name columns by number and would point at other
// columns of the new list, so they are cleared. Group summaries name their columns by field and
// are kept.
void TGridModel::SetColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_sortKeys.clear();
    m_groupColumns.clear();
    m_filters.clear();
    m_previewColumn = -1;
    DropKeys();
    BindColumns();
    Rebuild();
    endResetModel();
    emit arrangementChanged();
}

int TGridModel::AddColumn(const TGridColumn &column)
{
    const int at = int(m_columns.size());
    AddColumns({column});
    return at;
}

// Columns are appended at the end, so numbers held by sort keys, groups and filters stay right and
// no rebuild is needed.
void TGridModel::AddColumns(const QList<TGridColumn> &columns)
{
    if (columns.isEmpty())
        return;
    // One insertion for all: a view lays its header out once, not per column.
    const int at = int(m_columns.size());
    // The last number is inclusive: two columns added to three are announced as 3 to 4.
    beginInsertColumns(QModelIndex(), at, at + int(columns.size()) - 1);
    for (const TGridColumn &column : columns) {
        m_columns.append(column);
        m_sourceColumns.push_back(BindColumn(column));
    }
    m_footerCache.clear();
    endInsertColumns();
}

void TGridModel::RemoveColumn(int column)
{
    RemoveColumns({column});
}

// Removes several columns at once and carries sorting, grouping, filters and preview over to the
// new numbers. Numbers out of range and repeated ones are ignored; if none is left, no signal is
// sent.
void TGridModel::RemoveColumns(const QList<int> &columns)
{
    QList<int> doomed;
    for (int column : columns) {
        if (column >= 0 && column < m_columns.size() && !doomed.contains(column))
            doomed << column;
    }
    if (doomed.isEmpty())
        return;
    // Both lambdas below search by halving and need the list in ascending order.
    std::sort(doomed.begin(), doomed.end());
    // Sorting, grouping and filters name columns by number: renumber them.
    auto shift = [&doomed](int c) {
        // Subtracts the number of removed columns to the left. With 1 and 3 removed, column 4
        // becomes 2 and column 2 becomes 1. It is meant for columns that stay, so gone is asked
        // first.
        return c - int(std::lower_bound(doomed.cbegin(), doomed.cend(), c) - doomed.cbegin());
    };
    auto gone = [&doomed](int c) { return std::binary_search(doomed.cbegin(), doomed.cend(), c); };
    QList<SortKey> keys;
    for (SortKey k : std::as_const(m_sortKeys)) {
        if (!gone(k.Column)) {
            k.Column = shift(k.Column);
            keys << k;
        }
    }
    QList<int> groups;
    for (int g : std::as_const(m_groupColumns)) {
        if (!gone(g))
            groups << shift(g);
    }
    QHash<int, QVariant> filters;
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        if (!gone(it.key()))
            filters.insert(shift(it.key()), it.value());
    }
    // One reset for all: a view lays its header out once, not per column.
    beginResetModel();
    // From the highest number down, so that a removal does not move the columns still to be
    // removed.
    for (auto it = doomed.crbegin(); it != doomed.crend(); ++it)
        m_columns.removeAt(*it);
    m_sortKeys = keys;
    m_groupColumns = groups;
    m_filters = filters;
    m_previewColumn = m_previewColumn < 0 || gone(m_previewColumn) ? -1 : shift(m_previewColumn);
    // The keys are cached under the old column numbers, which now belong to other columns.
    DropKeys();
    BindColumns();
    Rebuild();
    endResetModel();
    emit arrangementChanged();
}

void TGridModel::UpdateColumn(int column, const TGridColumn &value)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const bool rebind = value.FieldName.compare(m_columns.at(column).FieldName, Qt::CaseInsensitive) != 0
        || value.Kind != m_columns.at(column).Kind;
    m_columns[column] = value;
    // The cached keys may rest on the old kind or lookup items, which decide what SortValue
    // returns.
    DropKeys(column);
    if (rebind) {
        Arrange(true);
        return;
    }
    // On this path the rows keep their places: only the header, the cells of the column and the
    // summaries are announced as changed.
    InvalidateSummaries();
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (!m_flat.empty())
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// Effective names of all columns are tried before any field name, so a match by effective name
// wins even if it stands further right. The comparison ignores case, and -1 means not found.
int TGridModel::FindColumn(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).EffectiveName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).FieldName.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Makes one grid column for each source column. The kind follows the field type when the source is
// a dataset model; otherwise it stays at its default.
QList<TGridColumn> TGridModel::DefaultColumns(const QAbstractItemModel *source)
{
    QList<TGridColumn> columns;
    if (!source)
        return columns;
    auto *dataSetModel = qobject_cast<const TDataSetModel *>(source);
    for (int c = 0; c < source->columnCount(); ++c) {
        TGridColumn column;
        column.Caption = source->headerData(c, Qt::Horizontal).toString();
        const TField *field = dataSetModel ? dataSetModel->FieldAt(c) : nullptr;
        // Without a field the caption serves as the name, and GridFindSourceColumn can find the
        // column again by that header.
        column.FieldName = field ? field->FieldName() : column.Caption;
        if (field) {
            switch (field->DataType()) {
            case TFieldType::Boolean:
                column.Kind = TGridColumnKind::Check;
                // The check state is decided by comparing texts, so a boolean field's "true"
                // matches this value.
                column.CheckedValue = true;
                column.UncheckedValue = false;
                break;
            case TFieldType::Memo:
                column.Kind = TGridColumnKind::Memo;
                break;
            case TFieldType::Integer:
            case TFieldType::LargeInt:
            case TFieldType::Float:
                column.Kind = TGridColumnKind::Number;
                break;
            case TFieldType::Currency:
                column.Kind = TGridColumnKind::Currency;
                break;
            case TFieldType::Date:
                column.Kind = TGridColumnKind::Date;
                break;
            case TFieldType::Time:
                column.Kind = TGridColumnKind::Time;
                break;
            case TFieldType::DateTime:
                column.Kind = TGridColumnKind::DateTime;
                break;
            default:
                break;
            }
            column.ReadOnly = field->ReadOnly();
        }
        columns << column;
    }
    return columns;
}

// Replaces sorting, grouping and filters together, with one rebuild instead of three. Entries for
// columns that do not exist, repeated group columns and null filter values are dropped silently,
// so a stored arrangement may be older than the columns.
void TGridModel::SetArrangement(const QList<SortKey> &keys, const QList<int> &groups, const QHash<int, QVariant> &filters)
{
    m_sortKeys.clear();
    for (const SortKey &k : keys) {
        if (k.Column >= 0 && k.Column < m_columns.size())
            m_sortKeys << k;
    }
    m_groupColumns.clear();
    for (int g : groups) {
        if (g >= 0 && g < m_columns.size() && !m_groupColumns.contains(g))
            m_groupColumns << g;
    }
    m_filters.clear();
    for (auto it = filters.cbegin(); it != filters.cend(); ++it) {
        if (it.key() >= 0 && it.key() < m_columns.size() && !it.value().isNull())
            m_filters.insert(it.key(), it.value());
    }
    Arrange(true);
}

// --- Arranging ---------------------------------------------------------------

bool TGridModel::Accepts(int sourceRow) const
{
    // The switch is part of the loop condition: with column filters off the loop does not run, but
    // the row filter below still applies. A filter compares the whole displayed text without case,
    // so it has to be given as the cell shows it, formatting included.
    for (auto it = m_filters.cbegin(); m_filtersEnabled && it != m_filters.cend(); ++it) {
        if (DisplayText(sourceRow, it.key()).compare(it.value().toString(), Qt::CaseInsensitive) != 0)
            return false;
    }
    return !m_rowFilter || m_rowFilter(sourceRow);
}

// Chooses what a column is sorted by: lookup columns by the text shown, row numbers by source
// position, the rest by the raw value. Raw numbers put 9 before 10, where their texts would not.
QVariant TGridModel::SortValue(int sourceRow, int column) const
{
    if (!m_columns.at(column).Items.isEmpty())
        return DisplayText(sourceRow, column);
    if (m_columns.at(column).Kind == TGridColumnKind::RowNumber)
        return QVariant(sourceRow + 1);
    return SourceValue(sourceRow, column);
}

// The returned function holds plain pointers to the field and dataset, or to this model. It must
// be used up while the columns and the source stand, as CachedKeys and RefreshKeys do within one
// call.
std::function<QVariant(int)> TGridModel::SortValueReader(int column) const
{
    // A column that shows a dataset's field as it is reads the field straight
    // from the dataset: the item model's way to the same value costs as much
    // again, which a column's first sort pays for every row.
    const TGridColumn &c = m_columns.at(column);
    const auto *rows = qobject_cast<const TDataSetModel *>(sourceModel());
    // The shortcut is taken only where SourceValue would end at the source field too: no lookup
    // items, no row number and no callback supplying the value.
    const bool plain = rows && c.Items.isEmpty() && c.Kind != TGridColumnKind::RowNumber &&
                       !(m_unboundValues && c.FieldName.isEmpty());
    const TField *field = plain && SourceColumn(column) >= 0 ? rows->FieldAt(SourceColumn(column)) : nullptr;
    const TDataSet *dataSet = rows ? rows->DataSet() : nullptr;
    if (field && dataSet) {
        return [field, dataSet](int sourceRow) {
            try {
                return dataSet->ValueAt(sourceRow, field);
            } catch (const std::exception &) {
                // As the item model shows it: a row that cannot be read is empty.
                return QVariant();
            }
        };
    }
    return [this, column](int sourceRow) { return SortValue(sourceRow, column); };
}

// Writes the key of one row, both when a column is first read and when RefreshKeys renews a row.
// The type of each value decides, so one column may hold numbers and texts side by side.
void TGridModel::ReadKey(int sourceRow, const std::function<QVariant(int)> &values, ColumnKeys &keys) const
{
    const size_t r = size_t(sourceRow);
    const QVariant v = values(sourceRow);
    // Old entries in Number and Folded may remain for this row; nobody reads them while its kind
    // is Empty.
    if (IsNull(v)) {
        keys.Kind[r] = ColumnKeys::Empty;
        return;
    }
    const bool text = !IsNumberType(v) && !IsTemporalType(v) && v.metaType().id() != QMetaType::Bool;
    // Must come before the write to Folded further down, as it gives that vector its size.
    if (text)
        StartTexts(values, keys);
    // Sized on the first number, so that a column of texts alone carries no array of numbers.
    if (!text && keys.Number.empty())
        keys.Number.resize(keys.Kind.size());
    keys.Kind[r] = text ? ColumnKeys::ByText : ColumnKeys::ByNumber;
    if (!text)
        keys.Number[r] = OrderNumber(v);
    // Also runs for numbers once the column has a text. For rows 5, "abc", 7 the second row makes
    // StartTexts fold "5" afterwards, and the third stores both the number 7 and the text "7".
    if (!keys.Folded.empty())
        keys.Folded[r] = SortText(v.toString());
}

// Moves a column over to keeping texts; calls after the first return at once. The numbers read so
// far are fetched again through values, because only their order number was kept and a date's text
// cannot be taken from that.
void TGridModel::StartTexts(const std::function<QVariant(int)> &values, ColumnKeys &keys) const
{
    if (!keys.Folded.empty())
        return;
    // The first text: the rows read before it order as texts too.
    keys.Folded.resize(keys.Kind.size());
    for (size_t i = 0; i < keys.Kind.size(); ++i) {
        if (keys.Kind[i] == ColumnKeys::ByNumber)
            keys.Folded[i] = SortText(values(int(i)).toString());
    }
}

// Tells where a query keeps the raw text of a column. The empty result has no query, which makes
// ReadStoredKey refuse each row and leaves the column to ReadKey.
TGridModel::StoredTexts TGridModel::StoredTextsOf(int column) const
{
    // Only a text field that gives the kept text as it is (cut to its size).
    const TGridColumn &c = m_columns.at(column);
    const auto *rows = qobject_cast<const TDataSetModel *>(sourceModel());
    if (!rows || !c.Items.isEmpty() || c.Kind == TGridColumnKind::RowNumber ||
        (m_unboundValues && c.FieldName.isEmpty()) || SourceColumn(column) < 0)
        return {};
    const TField *field = rows->FieldAt(SourceColumn(column));
    const auto *query = dynamic_cast<const TSQLQuery *>(rows->DataSet());
    if (!field || !query || field->DataType() != TFieldType::String)
        return {};
    const int stored = query->ColumnOf(field);
    if (stored < 0)
        return {};
    return {query, stored, field->Size() > 0 ? field->Size() : 0};
}

// Returns false without having touched the keys, so the caller can go on to ReadKey for the same
// row. True means that the row is settled, empty texts included.
bool TGridModel::ReadStoredKey(int sourceRow, const StoredTexts &stored, const std::function<QVariant(int)> &values,
                               ColumnKeys &keys) const
{
    QByteArrayView utf8;
    if (!stored.Query || !stored.Query->StoredText(sourceRow, stored.Column, utf8))
        return false;
    const size_t r = size_t(sourceRow);
    // An empty text is treated as IsNull treats it on the other way, so both ways give the same
    // order.
    if (utf8.isEmpty()) {
        keys.Kind[r] = ColumnKeys::Empty;
        return true;
    }
    QString folded;
    if (!SortTextOfUtf8(utf8, stored.Limit, folded))
        return false;
    // Called after folding has succeeded: a refused text must not switch the column to texts here.
    // It also sizes Folded for the write below.
    StartTexts(values, keys);
    keys.Kind[r] = ColumnKeys::ByText;
    keys.Folded[r] = std::move(folded);
    return true;
}

// Returns the sort keys of a column, reading all source rows on a miss. A hit is checked by row
// count only; changed values go unnoticed, which is why the source handlers have to call DropKeys
// or RefreshKeys.
std::shared_ptr<TGridModel::ColumnKeys> TGridModel::CachedKeys(int column) const
{
    const size_t rows = size_t(sourceModel() ? sourceModel()->rowCount() : 0);
    for (auto it = m_keyCache.begin(); it != m_keyCache.end(); ++it) {
        if (it->first != column)
            continue;
        // Erasing invalidates the iterator, so the loop is left at once and the keys are read
        // anew.
        if (it->second->Kind.size() != rows) {
            m_keyCache.erase(it);
            break;
        }
        // The column sorted last stands at the back.
        std::rotate(it, it + 1, m_keyCache.end());
        return m_keyCache.back().second;
    }
    auto keys = std::make_shared<ColumnKeys>();
    // Rows not read yet must count as empty: StartTexts walks the whole vector and would otherwise
    // fetch rows ahead of their turn.
    keys->Kind.assign(rows, ColumnKeys::Empty);
    const std::function<QVariant(int)> values = SortValueReader(column);
    // Texts a query keeps are folded from their bytes; the rest, and texts
    // the table does not fold, are read as the dataset gives them.
    const StoredTexts stored = StoredTextsOf(column);
    for (size_t r = 0; r < rows; ++r) {
        if (!ReadStoredKey(int(r), stored, values, *keys))
            ReadKey(int(r), values, *keys);
    }
    // A few columns' keys are kept: those a user switches between.
    constexpr size_t keptColumns = 4;
    // A hit moves its entry to the back, so the front is the column unused for longest. With A, B,
    // C, D cached, using B gives A, C, D, B, and a new column then replaces A.
    if (m_keyCache.size() >= keptColumns)
        m_keyCache.erase(m_keyCache.begin());
    m_keyCache.emplace_back(column, keys);
    return keys;
}

// Decides between numeric and text order by the rows in m_order, so Rebuild must have filled that
// list first. If filters hide all texts of a mixed column, the remaining rows are ordered as
// numbers.
TGridModel::KeyOrder TGridModel::OrderOf(int column) const
{
    KeyOrder order;
    order.Keys = CachedKeys(column);
    if (!order.Keys->Folded.empty()) {
        const std::vector<char> &kind = order.Keys->Kind;
        order.Text = std::any_of(m_order.begin(), m_order.end(),
                                 [&kind](int r) { return kind[size_t(r)] == ColumnKeys::ByText; });
    }
    return order;
}

// A negative column drops the keys of all columns.
void TGridModel::DropKeys(int column)
{
    std::erase_if(m_keyCache, [column](const auto &entry) { return column < 0 || entry.first == column; });
}

// Renews the cached keys of changed rows in each cached column. For a long range it is simpler to
// drop the keys and let the next sort read them again. The arranged order itself is not touched.
void TGridModel::RefreshKeys(int firstRow, int lastRow)
{
    if (lastRow - firstRow > 1000) {
        DropKeys();
        return;
    }
    for (auto &[column, keys] : m_keyCache) {
        const int rows = int(keys->Kind.size());
        const std::function<QVariant(int)> values = SortValueReader(column);
        // Rows beyond the cached size are passed over; CachedKeys discards such keys anyway once
        // the row count differs.
        for (int r = qMax(firstRow, 0); r <= lastRow && r < rows; ++r)
            ReadKey(r, values, *keys);
    }
}

namespace {

// One row's key in a sort by a single column: the key beside the row, so
// that the sort moves small records and compares without indirection.
template<class Key>
struct TRowKey
{
    Key key;
    int row;
};

// Sorts the keyed rows stably (rows of equal keys keep their order) and
// writes the order: empty values first when ascending, last when descending,
// as the general comparison orders them.
template<class Key>
void PlaceSorted(std::vector<TRowKey<Key>> &keyed, const std::vector<int> &empty, bool ascending,
                 std::vector<int> &order)
{
    // Descending order swaps the operands instead of reversing the result, since a reversal would
    // also turn round rows with equal keys. For values 3, empty, 1, 3 in rows 0 to 3, ascending
    // gives 1, 2, 0, 3 and descending gives 0, 3, 2, 1.
    if (ascending)
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const TRowKey<Key> &a, const TRowKey<Key> &b) { return a.key < b.key; });
    else
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const TRowKey<Key> &a, const TRowKey<Key> &b) { return b.key < a.key; });
    // The caller has already copied the rows of this list into keyed and empty, so it can be
    // overwritten.
    order.clear();
    if (ascending)
        order.insert(order.end(), empty.begin(), empty.end());
    for (const TRowKey<Key> &k : keyed)
        order.push_back(k.row);
    if (!ascending)
        order.insert(order.end(), empty.begin(), empty.end());
}

} // namespace

// Gives the same order as the general sort in Rebuild: m_order comes in by ascending source row,
// and the stable sort keeps that order among equal keys.
void TGridModel::SortBySingleKey(const SortKey &key)
{
    const bool ascending = key.Order == Qt::AscendingOrder;
    // Kept until the end of the function, because it owns the texts that the views below point
    // into.
    const KeyOrder by = OrderOf(key.Column);
    const ColumnKeys &keys = *by.Keys;
    std::vector<int> empty;
    if (by.Text) {
        // The kept folded texts live on; the sort moves views of them.
        std::vector<TRowKey<QStringView>> keyed;
        keyed.reserve(m_order.size());
        for (int row : m_order) {
            if (keys.Kind[size_t(row)] == ColumnKeys::Empty)
                empty.push_back(row);
            else
                keyed.push_back({QStringView(keys.Folded[size_t(row)]), row});
        }
        PlaceSorted(keyed, empty, ascending, m_order);
        return;
    }
    // With no text among the arranged rows, those that are not empty have a number.
    std::vector<TRowKey<double>> keyed;
    keyed.reserve(m_order.size());
    for (int row : m_order) {
        if (keys.Kind[size_t(row)] == ColumnKeys::Empty)
            empty.push_back(row);
        else
            keyed.push_back({keys.Number[size_t(row)], row});
    }
    PlaceSorted(keyed, empty, ascending, m_order);
}

// Builds the whole arrangement anew: filter, sort, group, flatten. It sends no signals, so callers
// wrap it in a reset or a layout change, and it expects the columns to be bound and the cached
// keys to be current.
void TGridModel::Rebuild()
{
    m_order.clear();
    m_groups.clear();
    m_footerCache.clear();
    QAbstractItemModel *source = sourceModel();
    const int sourceRows = source ? source->rowCount() : 0;
    m_order.reserve(size_t(sourceRows));
    const bool filtering = FilterActive();
    for (int r = 0; r < sourceRows; ++r) {
        if (!filtering || Accepts(r))
            m_order.push_back(r);
    }

    // Group columns sort first, each by its own order; then the sort keys.
    QList<SortKey> keys;
    // A group column takes its direction from a sort key on the same column, ascending if there is
    // none. With grouping by 2 and sort keys 0 and 2, both descending, the result is 2 descending,
    // then 0 descending.
    for (int g : std::as_const(m_groupColumns)) {
        SortKey key{g, Qt::AscendingOrder};
        for (const SortKey &k : std::as_const(m_sortKeys)) {
            if (k.Column == g)
                key.Order = k.Order;
        }
        keys << key;
    }
    for (const SortKey &k : std::as_const(m_sortKeys)) {
        if (!m_groupColumns.contains(k.Column))
            keys << k;
    }

    if (keys.size() == 1 && m_groupColumns.isEmpty()) {
        SortBySingleKey(keys.first());
        Flatten();
        return;
    }
    // Runs parallel to keys. Group columns come first there, so the entry at a group's level is
    // also the order of that level's column, which split relies on.
    std::vector<KeyOrder> columnKeys;
    columnKeys.reserve(size_t(keys.size()));
    for (int k = 0; k < keys.size(); ++k)
        columnKeys.push_back(OrderOf(keys.at(k).Column));
    if (!keys.isEmpty()) {
        std::sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            for (int k = 0; k < keys.size(); ++k) {
                int c = columnKeys[size_t(k)].Compare(a, b);
                if (c != 0)
                    return keys.at(k).Order == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            // Rows equal in all keys fall back to source order. This makes the result definite
            // although std::sort itself is not stable.
            return a < b;
        });
    }

    // Groups: runs of equal keys, level by level, depth first.
    const int levels = int(m_groupColumns.size());
    // Cuts a stretch of m_order into groups of one level and calls itself for the next level
    // within each group. It works because the rows are already sorted by the group columns, so
    // equal values stand together.
    std::function<void(int, int, int, const QString &)> split = [&](int level, int first, int count,
                                                                     const QString &parentKey) {
        int at = first;
        const int end = first + count;
        const KeyOrder &ck = columnKeys[size_t(level)];
        while (at < end) {
            int next = at + 1;
            // Equality is that of the sort keys, so texts differing only in case share a group,
            // and the first row supplies the text shown.
            while (next < end && ck.Compare(m_order[size_t(at)], m_order[size_t(next)]) == 0)
                ++next;
            Group group;
            group.Level = level;
            group.First = at;
            group.Count = next - at;
            // The key is the path of values from the outermost level, joined by a control
            // character. It identifies a group across rebuilds and keeps equal values under
            // different parents apart.
            group.Key = parentKey + QChar(0x1f) + GroupValueText(m_order[size_t(at)], m_groupColumns.at(level));
            // The toggled set lists exceptions: a group in it has the opposite of the default
            // state.
            group.Expanded = m_expandByDefault != m_expandToggled.contains(group.Key);
            // An index and not a reference, as the recursion below appends to m_groups and may
            // move its storage.
            const size_t self = m_groups.size();
            m_groups.push_back(group);
            if (level + 1 < levels)
                split(level + 1, at, next - at, group.Key);
            // One past the last descendant, so that a walk can step over a whole subtree. Two
            // outer groups with two children and one child get the numbers 0 to 4 and the ends 3,
            // 2, 3, 5, 5.
            m_groups[self].End = int(m_groups.size());
            at = next;
        }
    };
    if (levels > 0)
        split(0, 0, int(m_order.size()), QString());
    Flatten();
}

void TGridModel::AppendGroupRows(int group, std::vector<qint32> &out) const
{
    const Group &g = m_groups[size_t(group)];
    // Group rows are stored as negative numbers, source rows as numbers from 0. The added 1 keeps
    // group 0 apart from source row 0: it becomes -1, and group 3 becomes -4.
    out.push_back(-(group + 1));
    if (!g.Expanded)
        return;
    if (g.Level + 1 >= m_groupColumns.size()) {
        out.insert(out.end(), m_order.begin() + g.First, m_order.begin() + g.First + g.Count);
        return;
    }
    // The first child follows its parent directly; End leads from one sibling to the next past all
    // deeper groups.
    for (int c = group + 1; c < g.End; c = m_groups[size_t(c)].End)
        AppendGroupRows(c, out);
}

// Counts the rows AppendGroupRows would write for this group, its own row included. The two must
// follow the same rules, or SetExpanded would announce a wrong number of rows.
int TGridModel::VisibleRowsOf(int group) const
{
    const Group &g = m_groups[size_t(group)];
    if (!g.Expanded)
        return 1;
    if (g.Level + 1 >= m_groupColumns.size())
        return 1 + g.Count;
    int rows = 1;
    for (int c = group + 1; c < g.End; c = m_groups[size_t(c)].End)
        rows += VisibleRowsOf(c);
    return rows;
}

// Without groups m_flat is a plain copy of m_order. The handlers for inserted and removed source
// rows rely on this and use one position for both lists.
void TGridModel::Flatten()
{
    m_flat.clear();
    m_rowOfSourceValid = false;
    if (m_groupColumns.isEmpty()) {
        m_flat.assign(m_order.begin(), m_order.end());
        return;
    }
    // Steps over outermost groups only; AppendGroupRows goes down into their children.
    for (int g = 0; g < int(m_groups.size()); g = m_groups[size_t(g)].End)
        AppendGroupRows(g, m_flat);
}

// Pass true when rows may appear or vanish, as with filters and grouping. False is for a new order
// of the same rows and lets the view keep its selection and current cell through persistent
// indexes.
void TGridModel::Arrange(bool reset)
{
    if (reset) {
        beginResetModel();
        Rebuild();
        endResetModel();
    } else {
        // The row count stays: persistent indexes follow their source rows
        // (and group rows their group values).
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        QList<QPair<int, QString>> anchors;
        anchors.reserve(before.size());
        for (const QModelIndex &i : before) {
            const int row = i.row();
            // Group numbers are handed out anew by Rebuild, so a group row is remembered by its
            // key and a data row by its source row.
            if (IsGroupRow(row))
                anchors.append({-1, m_groups[size_t(GroupOfRow(row))].Key});
            else
                anchors.append({SourceRowOf(row), QString()});
        }
        Rebuild();
        QHash<QString, int> groupRows;
        if (!anchors.isEmpty() && !m_groups.empty()) {
            for (int r = 0; r < int(m_flat.size()); ++r) {
                if (m_flat[size_t(r)] < 0)
                    groupRows.insert(m_groups[size_t(GroupOfRow(r))].Key, r);
            }
        }
        QModelIndexList after;
        after.reserve(before.size());
        for (int i = 0; i < before.size(); ++i) {
            // A row that cannot be found again gets an invalid index, which is how Qt marks a
            // persistent index as gone.
            const int row = anchors.at(i).first >= 0 ? RowOfSource(anchors.at(i).first)
                                                     : groupRows.value(anchors.at(i).second, -1);
            after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
        }
        // Must take place before layoutChanged, because views read their persistent indexes when
        // that signal arrives.
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    emit arrangementChanged();
    emit summariesChanged();
}

// --- Sorting and grouping ------------------------------------------------------

void TGridModel::SetSortKeys(const QList<SortKey> &keys)
{
    QList<SortKey> valid;
    for (const SortKey &k : keys) {
        if (k.Column >= 0 && k.Column < m_columns.size())
            valid << k;
    }
    // An unchanged list returns without arranging and without signals.
    if (valid == m_sortKeys)
        return;
    m_sortKeys = valid;
    Arrange(false);
}

// Without add, the column replaces the former sort. With add, it is put after the existing keys,
// or changes direction in its place if it is already among them.
void TGridModel::SortBy(int column, Qt::SortOrder order, bool add)
{
    if (column < 0 || column >= m_columns.size())
        return;
    QList<SortKey> keys = add ? m_sortKeys : QList<SortKey>();
    // Grouped columns keep their own sort keys when another column is sorted.
    if (!add) {
        for (const SortKey &k : std::as_const(m_sortKeys)) {
            if (m_groupColumns.contains(k.Column) && k.Column != column)
                keys << k;
        }
    }
    bool found = false;
    // With column 0 and then 1 ascending, adding 0 descending gives 0 descending, then 1
    // ascending: the rank stays.
    for (SortKey &k : keys) {
        if (k.Column == column) {
            k.Order = order;
            found = true;
        }
    }
    if (!found)
        keys << SortKey{column, order};
    SetSortKeys(keys);
}

void TGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0)
        ClearSort();
    else
        SortBy(column, order);
}

// The rank of a column among the sort keys, 0 for the leading one and -1 if it is not sorted.
int TGridModel::SortIndex(int column) const
{
    for (int i = 0; i < m_sortKeys.size(); ++i) {
        if (m_sortKeys.at(i).Column == column)
            return i;
    }
    return -1;
}

// The order of the list is the nesting, outermost first. Numbers out of range and repeats are
// dropped before the comparison, so a list that comes out the same causes no reset.
void TGridModel::SetGroupColumns(const QList<int> &columns)
{
    QList<int> valid;
    for (int c : columns) {
        if (c >= 0 && c < m_columns.size() && !valid.contains(c))
            valid << c;
    }
    if (valid == m_groupColumns)
        return;
    m_groupColumns = valid;
    Arrange(true);
}

// Adds the column as the innermost level; SetGroupColumns throws out a number that does not exist.
void TGridModel::GroupBy(int column)
{
    QList<int> columns = m_groupColumns;
    if (!columns.contains(column))
        columns << column;
    SetGroupColumns(columns);
}

void TGridModel::Ungroup(int column)
{
    QList<int> columns = m_groupColumns;
    columns.removeAll(column);
    SetGroupColumns(columns);
}

// Group summaries are computed when GroupText is asked for them, so a change needs no rebuild,
// just a repaint of the rows.
void TGridModel::SetGroupSummaries(const QList<TGridGroupSummary> &items)
{
    m_groupSummaries = items;
    InvalidateSummaries();
}

void TGridModel::SetShowGroupSummaries(bool show)
{
    if (m_showGroupSummaries == show)
        return;
    m_showGroupSummaries = show;
    InvalidateSummaries();
}

void TGridModel::AddGroupSummary(const TGridGroupSummary &item)
{
    m_groupSummaries << item;
    InvalidateSummaries();
}

bool TGridModel::IsGroupRow(int row) const
{
    return row >= 0 && row < int(m_flat.size()) && m_flat[size_t(row)] < 0;
}

int TGridModel::GroupLevel(int row) const
{
    return IsGroupRow(row) ? m_groups[size_t(GroupOfRow(row))].Level : -1;
}

bool TGridModel::IsExpanded(int row) const
{
    return IsGroupRow(row) && m_groups[size_t(GroupOfRow(row))].Expanded;
}

// Counts the source rows of the group through all nested levels, whether they are visible or not.
int TGridModel::GroupDataRowCount(int row) const
{
    return IsGroupRow(row) ? m_groups[size_t(GroupOfRow(row))].Count : 0;
}

// Opens or closes one group by adding or removing just the rows below it, without a rebuild.
// Groups nested inside keep their own state and reappear as they were.
void TGridModel::SetExpanded(int row, bool expanded)
{
    if (!IsGroupRow(row))
        return;
    const int g = GroupOfRow(row);
    Group &group = m_groups[size_t(g)];
    if (group.Expanded == expanded)
        return;
    // Only departures from the default are recorded. A group brought back to the default is taken
    // out of the set.
    if (expanded == m_expandByDefault)
        m_expandToggled.remove(group.Key);
    else
        m_expandToggled.insert(group.Key);
    if (!expanded) {
        // Has to be counted before Expanded is cleared, since a collapsed group counts as a single
        // row.
        const int hidden = VisibleRowsOf(g) - 1;
        if (hidden > 0)
            beginRemoveRows(QModelIndex(), row + 1, row + hidden);
        group.Expanded = false;
        m_flat.erase(m_flat.begin() + row + 1, m_flat.begin() + row + 1 + hidden);
        // The map is marked outdated before the end signal, as listeners may ask for rows from
        // within it. The same holds for the other branch.
        m_rowOfSourceValid = false;
        if (hidden > 0)
            endRemoveRows();
    } else {
        // Set first, because AppendGroupRows writes nothing but the group's own row for a
        // collapsed group.
        group.Expanded = true;
        std::vector<qint32> rows;
        AppendGroupRows(g, rows);
        const int shown = int(rows.size()) - 1;
        if (shown > 0) {
            beginInsertRows(QModelIndex(), row + 1, row + shown);
            // The first entry is the group's own row, which is already in m_flat. For a group at
            // row 4 with three rows, rows has four entries, and three of them go in as rows 5 to
            // 7.
            m_flat.insert(m_flat.begin() + row + 1, rows.begin() + 1, rows.end());
            m_rowOfSourceValid = false;
            endInsertRows();
        }
    }
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Changes the default state and forgets the exceptions, so groups that arise later open as well.
// Without grouping the new default is merely remembered.
void TGridModel::ExpandAll()
{
    m_expandByDefault = true;
    m_expandToggled.clear();
    if (!m_groupColumns.isEmpty())
        Arrange(true);
}

void TGridModel::CollapseAll()
{
    m_expandByDefault = false;
    m_expandToggled.clear();
    if (!m_groupColumns.isEmpty())
        Arrange(true);
}

// Makes a source row visible by opening the groups around it, and returns its grid row. The result
// is -1 if the row is not among the arranged ones, for instance because a filter hides it.
int TGridModel::RevealSourceRow(int sourceRow)
{
    int row = RowOfSource(sourceRow);
    if (row >= 0 || m_groupColumns.isEmpty())
        return row;
    const auto at = std::find(m_order.begin(), m_order.end(), sourceRow);
    if (at == m_order.end())
        return -1;
    // This is a place in m_order, the list that First and Count of a group refer to, and not a
    // visible row.
    const int position = int(at - m_order.begin());
    // Expand the enclosing groups from the outside in; their children appear
    // right below them, so one pass down the rows reaches every level.
    for (int r = 0; r < rowCount(); ++r) {
        if (!IsGroupRow(r))
            continue;
        const Group &g = m_groups[size_t(GroupOfRow(r))];
        // Opening a group lengthens m_flat, and the loop asks for rowCount anew each time, so the
        // inner groups that have just appeared are still reached.
        if (position >= g.First && position < g.First + g.Count && !g.Expanded)
            SetExpanded(r, true);
    }
    return RowOfSource(sourceRow);
}

// --- Group text and summaries ----------------------------------------------------

QString TGridModel::GroupText(int row) const
{
    if (!IsGroupRow(row))
        return QString();
    const Group &g = m_groups[size_t(GroupOfRow(row))];
    const int column = m_groupColumns.at(g.Level);
    // Builds the caption, the value of the group's first row and then the summaries in brackets,
    // such as "City: Oslo (3, 120)".
    QString text = m_columns.at(column).Caption + QStringLiteral(": ")
        + GroupValueText(m_order[size_t(g.First)], column);
    QStringList parts;
    for (int i = 0; m_showGroupSummaries && i < m_groupSummaries.size(); ++i) {
        const QVariant value = GroupSummaryValue(row, i);
        // An invalid value means that the summary does not concern this group, so it is left out.
        if (value.isValid()) {
            const TGridGroupSummary &item = m_groupSummaries.at(i);
            const int summed = FindColumn(item.FieldName.isEmpty() ? m_columns.at(column).FieldName : item.FieldName);
            parts << SummaryText(value, item.Kind, summed, item.Format);
        }
    }
    if (!parts.isEmpty())
        text += QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QString TGridModel::GroupValueText(int sourceRow, int column) const
{
    // A check box shows no text; its group shows the value itself.
    if (m_columns.at(column).Kind == TGridColumnKind::Check)
        return SourceValue(sourceRow, column).toString();
    return DisplayText(sourceRow, column);
}

QVariant TGridModel::GroupSummaryValue(int row, int item) const
{
    if (!IsGroupRow(row) || item < 0 || item >= m_groupSummaries.size())
        return QVariant();
    const Group &g = m_groups[size_t(GroupOfRow(row))];
    const TGridGroupSummary &s = m_groupSummaries.at(item);
    const QString groupField = m_columns.at(m_groupColumns.at(g.Level)).FieldName;
    // A linked field limits a summary to groups made by that field; without one it applies to each
    // level.
    if (!s.LinkedField.isEmpty() && s.LinkedField.compare(groupField, Qt::CaseInsensitive) != 0)
        return QVariant();
    // The column to summarise is found by the summary's own field, then the linked field, then the
    // field the group is made by.
    const int column = FindColumn(s.FieldName.isEmpty() ? (s.LinkedField.isEmpty() ? groupField : s.LinkedField)
                                                        : s.FieldName);
    // Counting rows needs no column, so a count survives a field that is not found.
    if (column < 0 && s.Kind != TGridSummaryKind::Count)
        return QVariant();
    const QVariant value = SummaryOver(s.Kind, column, g.First, g.Count);
    // A summary that applies but has no value gives an empty text. That is valid, so GroupText
    // keeps its place in the list.
    return value.isValid() ? value : QVariant(QString());
}

// Works on a stretch of m_order, so rows in collapsed groups are included and filtered rows are
// not. For the values 4, empty and 8 the count is 3, the sum 12 and the average 6, as empty values
// are left out of all but the count.
QVariant TGridModel::SummaryOver(TGridSummaryKind kind, int column, int first, int count) const
{
    if (kind == TGridSummaryKind::None)
        return QVariant();
    if (kind == TGridSummaryKind::Count)
        return count;
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    double sum = 0;
    int numbers = 0;
    QVariant best;
    double bestKey = 0;
    for (int i = first; i < first + count; ++i) {
        const int r = m_order[size_t(i)];
        const QVariant v = m_columns.at(column).Kind == TGridColumnKind::RowNumber ? QVariant(r + 1) : SourceValue(r, column);
        if (IsNull(v))
            continue;
        const double key = OrderNumber(v);
        if (kind == TGridSummaryKind::Min || kind == TGridSummaryKind::Max) {
            // The original value is kept beside its order number, so that a smallest date is still
            // returned as a date. Among equal values the first is kept.
            if (!best.isValid() || (kind == TGridSummaryKind::Min ? key < bestKey : key > bestKey)) {
                best = v;
                bestKey = key;
            }
        } else {
            sum += key;
            ++numbers;
        }
    }
    // With no values at all a sum is 0, while average, minimum and maximum are invalid.
    switch (kind) {
    case TGridSummaryKind::Sum:
        return sum;
    case TGridSummaryKind::Average:
        return numbers > 0 ? QVariant(sum / numbers) : QVariant();
    default:
        return best;
    }
}

QString TGridModel::SummaryText(const QVariant &value, TGridSummaryKind kind, int column, const QString &format) const
{
    if (IsNull(value))
        return QString();
    if (kind == TGridSummaryKind::Count)
        return ScriptFormatFloat(format.isEmpty() ? QStringLiteral("0") : format, value.toDouble());
    // A date or time is shown in the format of its column; the summary's own format is used for
    // counts and for other values.
    if (IsTemporalType(value))
        return GridFormatValue(value, column >= 0 ? m_columns.at(column).Format : QString());
    return GridFormatValue(value, format);
}

QVariant TGridModel::Summary(TGridSummaryKind kind, int column) const
{
    return SummaryOver(kind, column, 0, int(m_order.size()));
}

// Computes the footer on demand and remembers it by column. An invalid result is stored too, since
// presence in the cache is what is tested, so a column without a summary is not worked out
// repeatedly.
QVariant TGridModel::FooterValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    auto it = m_footerCache.constFind(column);
    if (it != m_footerCache.constEnd())
        return it.value();
    const QVariant value = Summary(m_columns.at(column).FooterSummary, column);
    m_footerCache.insert(column, value);
    return value;
}

QString TGridModel::FooterText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const TGridColumn &c = m_columns.at(column);
    return SummaryText(FooterValue(column), c.FooterSummary, column, c.FooterFormat);
}

void TGridModel::SetFooterSummary(int column, TGridSummaryKind kind)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].FooterSummary = kind;
    m_footerCache.remove(column);
    emit summariesChanged();
}

// Tells whether a summary makes sense for a column. The column's kind decides first, and the
// values are consulted only if the kind says nothing and there are no lookup items.
bool TGridModel::SummaryAllowed(int column, TGridSummaryKind kind) const
{
    if (kind == TGridSummaryKind::None || kind == TGridSummaryKind::Count)
        return true;
    if (column < 0 || column >= m_columns.size())
        return false;
    const TGridColumn &c = m_columns.at(column);
    bool numeric = c.Kind == TGridColumnKind::Number || c.Kind == TGridColumnKind::Currency
        || c.Kind == TGridColumnKind::RowNumber;
    bool temporal = c.Kind == TGridColumnKind::Date || c.Kind == TGridColumnKind::Time
        || c.Kind == TGridColumnKind::DateTime;
    if (!numeric && !temporal && c.Items.isEmpty()) {
        // Judge plain columns by their values.
        if (auto *dataSetModel = qobject_cast<TDataSetModel *>(sourceModel())) {
            if (const TField *field = dataSetModel->FieldAt(SourceColumn(column))) {
                numeric = field->IsNumeric();
                temporal = field->DataType() == TFieldType::Date || field->DataType() == TFieldType::Time
                    || field->DataType() == TFieldType::DateTime;
            }
        } else {
            // Without a dataset the first non-empty value among at most 50 arranged rows decides.
            // If those are all empty, just None and Count remain allowed.
            for (int i = 0; i < int(std::min<size_t>(m_order.size(), 50)); ++i) {
                const QVariant v = SourceValue(m_order[size_t(i)], column);
                if (!IsNull(v)) {
                    numeric = IsNumberType(v);
                    temporal = IsTemporalType(v);
                    break;
                }
            }
        }
    }
    // Dates and times can be compared but not added, so they get minimum and maximum without sum
    // and average.
    if (kind == TGridSummaryKind::Min || kind == TGridSummaryKind::Max)
        return numeric || temporal;
    return numeric;
}

// Group rows carry summaries in their text and must be repainted with them. Without groups the
// signal for the footer is enough.
void TGridModel::InvalidateSummaries()
{
    m_footerCache.clear();
    emit summariesChanged();
    if (!m_groups.empty() && !m_flat.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Filtering and preview ---------------------------------------------------------

void TGridModel::SetColumnFilter(int column, const QVariant &value)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // A null value takes the filter away. If there was none, the reset is spared.
    if (value.isNull()) {
        if (!m_filters.remove(column))
            return;
    } else {
        m_filters.insert(column, value);
    }
    Arrange(true);
}

// Switches column filters off without forgetting them. A new arrangement is made only if there are
// filters to apply or lift.
void TGridModel::SetFiltersEnabled(bool enabled)
{
    if (m_filtersEnabled == enabled)
        return;
    m_filtersEnabled = enabled;
    if (!m_filters.isEmpty())
        Arrange(true);
}

void TGridModel::ClearFilters()
{
    if (m_filters.isEmpty())
        return;
    m_filters.clear();
    Arrange(true);
}

// The function receives a source row number. Two functions cannot be compared, so each call
// arranges anew.
void TGridModel::SetRowFilter(std::function<bool(int)> accept)
{
    m_rowFilter = std::move(accept);
    Arrange(true);
}

// A column out of range switches the preview off. All rows are announced as changed because the
// preview belongs to every data row.
void TGridModel::SetPreviewColumn(int column, int lines)
{
    m_previewColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_previewLines = qMax(1, lines);
    if (!m_flat.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// --- Rows --------------------------------------------------------------------------

int TGridModel::SourceRowOf(int row) const
{
    if (row < 0 || row >= int(m_flat.size()))
        return -1;
    const qint32 entry = m_flat[size_t(row)];
    return entry >= 0 ? entry : -1;
}

// Builds the inverse of m_flat when it is first needed. Code that changes m_flat must clear
// m_rowOfSourceValid, or rows would be looked up at their old places.
void TGridModel::EnsureSourceMap() const
{
    if (m_rowOfSourceValid)
        return;
    const int sourceRows = sourceModel() ? sourceModel()->rowCount() : 0;
    m_rowOfSource.assign(size_t(sourceRows), -1);
    for (int r = 0; r < int(m_flat.size()); ++r) {
        const qint32 entry = m_flat[size_t(r)];
        // Skips group rows. The upper bound protects the write while the source has already
        // changed its row count and m_flat has not yet followed. For m_flat holding -1, 4, 2,
        // source row 4 maps to 1, row 2 to 2 and the rest to -1.
        if (entry >= 0 && entry < sourceRows)
            m_rowOfSource[size_t(entry)] = r;
    }
    m_rowOfSourceValid = true;
}

int TGridModel::RowOfSource(int sourceRow) const
{
    EnsureSourceMap();
    return sourceRow >= 0 && sourceRow < int(m_rowOfSource.size()) ? m_rowOfSource[size_t(sourceRow)] : -1;
}

// Reads the raw value behind a cell. A column without a field name takes it from the
// m_unboundValues callback if one is set; otherwise an unbound column gives an invalid value.
QVariant TGridModel::SourceValue(int sourceRow, int column) const
{
    const int sourceColumn = SourceColumn(column);
    QAbstractItemModel *source = sourceModel();
    if (m_unboundValues && column >= 0 && column < m_columns.size() && m_columns.at(column).FieldName.isEmpty())
        return m_unboundValues(sourceRow, column);
    if (!source || sourceColumn < 0)
        return QVariant();
    return source->data(source->index(sourceRow, sourceColumn), Qt::EditRole);
}

// Makes the text of a cell, which filters and group captions use as well as painting. Lookup items
// come before the formats of the column's kind.
QString TGridModel::DisplayText(int sourceRow, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QString();
    const TGridColumn &c = m_columns.at(column);
    // The number follows the position in the source, so it travels with its row when the grid is
    // sorted.
    if (c.Kind == TGridColumnKind::RowNumber)
        return QString::number(sourceRow + 1);
    if (c.Kind == TGridColumnKind::Check)
        return QString();
    const QVariant value = SourceValue(sourceRow, column);
    if (IsNull(value))
        return QString();
    if (!c.Items.isEmpty()) {
        const QString text = value.toString();
        for (const TGridLookupItem &item : c.Items) {
            // Compared as texts, so a stored number 1 matches an item whose value is the text "1".
            if (item.Value.toString().compare(text, Qt::CaseInsensitive) == 0)
                return item.Text;
        }
        // A value without an item shows itself, except in an image column, which stays without
        // text.
        return c.Kind == TGridColumnKind::Image ? QString() : text;
    }
    switch (c.Kind) {
    case TGridColumnKind::Currency:
        if (IsNumberType(value))
            return ScriptFormatFloat(c.Format.isEmpty() ? kDefaultNumberFormat : c.Format, value.toDouble());
        break;
    case TGridColumnKind::Number:
    case TGridColumnKind::Date:
    case TGridColumnKind::Time:
    case TGridColumnKind::DateTime:
        // Without a format of its own the column falls through to the text the source displays,
        // unlike a currency column, which has a default format.
        if (!c.Format.isEmpty() && (IsNumberType(value) || IsTemporalType(value)))
            return GridFormatValue(value, c.Format);
        break;
    case TGridColumnKind::Memo:
        // Only the first line fits a cell: "a\r\nb" becomes "a", the carriage return being removed
        // too. The tooltip gives the whole text.
        return value.toString().section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    case TGridColumnKind::Image:
        return QString();
    default:
        break;
    }
    QAbstractItemModel *source = sourceModel();
    return source->data(source->index(sourceRow, SourceColumn(column)), Qt::DisplayRole).toString();
}

// --- QAbstractProxyModel ---------------------------------------------------------------

QModelIndex TGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= int(m_flat.size()) || column >= m_columns.size())
        return QModelIndex();
    // The index carries nothing but row and column; what the row stands for is looked up in
    // m_flat. Groups are rows of a flat table, so there are no child indexes.
    return createIndex(row, column);
}

QModelIndex TGridModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_flat.size());
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool TGridModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_flat.empty() && !m_columns.isEmpty();
}

QModelIndex TGridModel::sibling(int row, int column, const QModelIndex &) const
{
    return index(row, column);
}

// Group rows, row number columns and unbound columns have no counterpart and give an invalid
// index. setData and flags depend on this to refuse editing there.
QModelIndex TGridModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || !sourceModel())
        return QModelIndex();
    const int sourceRow = SourceRowOf(proxyIndex.row());
    const int sourceColumn = SourceColumn(proxyIndex.column());
    if (sourceRow < 0 || sourceColumn < 0)
        return QModelIndex();
    return sourceModel()->index(sourceRow, sourceColumn);
}

QModelIndex TGridModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    const int row = RowOfSource(sourceIndex.row());
    if (row < 0)
        return QModelIndex();
    // If several grid columns show the same source column, the leftmost is chosen.
    for (int c = 0; c < int(m_sourceColumns.size()); ++c) {
        if (m_sourceColumns[size_t(c)] == sourceIndex.column())
            return index(row, c);
    }
    return QModelIndex();
}

// Selects whole source rows, whatever grid columns were selected. Neighbouring grid rows may lie
// far apart in the source, so the ranges are taken apart row by row; group rows are left out.
QItemSelection TGridModel::mapSelectionToSource(const QItemSelection &selection) const
{
    QItemSelection result;
    QAbstractItemModel *source = sourceModel();
    if (!source || source->columnCount() == 0)
        return result;
    const int lastColumn = source->columnCount() - 1;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const int sourceRow = SourceRowOf(row);
            if (sourceRow >= 0)
                result.merge(QItemSelection(source->index(sourceRow, 0), source->index(sourceRow, lastColumn)),
                             QItemSelectionModel::Select);
        }
    }
    return result;
}

QItemSelection TGridModel::mapSelectionFromSource(const QItemSelection &selection) const
{
    QItemSelection result;
    if (m_columns.isEmpty())
        return result;
    for (const QItemSelectionRange &range : selection) {
        for (int sourceRow = range.top(); sourceRow <= range.bottom(); ++sourceRow) {
            const int row = RowOfSource(sourceRow);
            // Selects the row across all grid columns. Rows hidden by a filter or a collapsed
            // group have no grid row and drop out.
            if (row >= 0)
                result.select(index(row, 0), index(row, columnCount() - 1));
        }
    }
    return result;
}

QVariant TGridModel::data(const QModelIndex &idx, int role) const
{
    if (!idx.isValid() || idx.model() != this || idx.row() >= int(m_flat.size()))
        return QVariant();
    const int row = idx.row();
    const int column = idx.column();
    const TGridColumn &c = m_columns.at(column);
    if (IsGroupRow(row)) {
        switch (role) {
        case GridRowKindRole:
            return 1;
        case GridGroupLevelRole:
            return GroupLevel(row);
        case GridExpandedRole:
            return IsExpanded(row);
        case GridSourceRowRole:
            return -1;
        case Qt::DisplayRole:
            // A group row has text in its first column only; the other columns give an empty
            // string.
            return column == 0 ? GroupText(row) : QString();
        default:
            return QVariant();
        }
    }
    // Certain to be a source row, as the bounds and the group case have been dealt with above.
    const int sourceRow = m_flat[size_t(row)];
    switch (role) {
    case GridRowKindRole:
        return 0;
    case GridGroupLevelRole:
        return -1;
    case GridExpandedRole:
        return false;
    case GridSourceRowRole:
        return sourceRow;
    case GridColumnKindRole:
        return int(c.Kind);
    case GridPreviewRole:
        return m_previewColumn >= 0 ? DisplayText(sourceRow, m_previewColumn) : QString();
    case GridRawValueRole:
        return c.Kind == TGridColumnKind::RowNumber ? QVariant(sourceRow + 1) : SourceValue(sourceRow, column);
    case Qt::DisplayRole:
        return DisplayText(sourceRow, column);
    case Qt::EditRole:
        return c.Kind == TGridColumnKind::RowNumber ? QVariant(sourceRow + 1) : SourceValue(sourceRow, column);
    case Qt::CheckStateRole: {
        if (c.Kind != TGridColumnKind::Check)
            return QVariant();
        const QVariant v = SourceValue(sourceRow, column);
        // Checked means equal, as text and without case, to the column's checked value. Anything
        // else, not just the unchecked value, shows as unchecked.
        const bool on = !IsNull(v) && v.toString().compare(c.CheckedValue.toString(), Qt::CaseInsensitive) == 0;
        return on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole: {
        // The column's own alignment comes first, then that of its kind, and last what the source
        // says.
        if (c.Alignment)
            return int(c.Alignment);
        switch (c.Kind) {
        case TGridColumnKind::Number:
        case TGridColumnKind::Currency:
        case TGridColumnKind::RowNumber:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case TGridColumnKind::Check:
            return int(Qt::AlignCenter);
        default:
            break;
        }
        const int sourceColumn = SourceColumn(column);
        if (sourceColumn >= 0)
            return sourceModel()->data(sourceModel()->index(sourceRow, sourceColumn), role);
        return QVariant();
    }
    case Qt::ToolTipRole:
        return c.Kind == TGridColumnKind::Memo ? SourceValue(sourceRow, column) : QVariant();
    // Other roles, such as fonts and colours, pass through from the source cell.
    default: {
        const int sourceColumn = SourceColumn(column);
        if (sourceColumn < 0)
            return QVariant();
        return sourceModel()->data(sourceModel()->index(sourceRow, sourceColumn), role);
    }
    }
}

// Writes through to the source and changes nothing here; the grid learns of the new value from the
// source's dataChanged signal.
bool TGridModel::setData(const QModelIndex &idx, const QVariant &value, int role)
{
    const QModelIndex source = mapToSource(idx);
    if (!source.isValid() || !(flags(idx) & Qt::ItemIsEditable))
        return false;
    const TGridColumn &c = m_columns.at(idx.column());
    if (role == Qt::CheckStateRole && c.Kind == TGridColumnKind::Check) {
        const bool on = value.toInt() == Qt::Checked;
        // The source is given the column's stored value under the edit role, so it need not know
        // about check states.
        return sourceModel()->setData(source, on ? c.CheckedValue : c.UncheckedValue, Qt::EditRole);
    }
    if (role != Qt::EditRole)
        return false;
    return sourceModel()->setData(source, value, role);
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_columns.at(section).Caption;
        case Qt::UserRole:
            // The role under which GridFindSourceColumn looks first, so a grid model can in turn
            // serve as a source.
            return m_columns.at(section).FieldName;
        default:
            return QVariant();
        }
    }
    // A row header belongs to the source row shown there; group rows have none.
    const int sourceRow = SourceRowOf(section);
    if (sourceRow < 0 || !sourceModel())
        return QVariant();
    return sourceModel()->headerData(sourceRow, Qt::Vertical, role);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &idx) const
{
    if (!idx.isValid() || idx.model() != this)
        return Qt::NoItemFlags;
    const Qt::ItemFlags plain = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (IsGroupRow(idx.row()))
        return plain;
    const TGridColumn &c = m_columns.at(idx.column());
    const QModelIndex source = mapToSource(idx);
    if (!source.isValid() || c.Kind == TGridColumnKind::RowNumber)
        return plain;
    // Starts from what the source permits. The column can take the right to edit away but cannot
    // grant it.
    Qt::ItemFlags result = sourceModel()->flags(source) | Qt::ItemNeverHasChildren;
    if (c.ReadOnly || !c.Focusable)
        result &= ~Qt::ItemIsEditable;
    // A check box can be clicked only where the value may be edited, as setData asks for the same
    // flag.
    if (c.Kind == TGridColumnKind::Check && (result & Qt::ItemIsEditable))
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// --- Source changes ------------------------------------------------------------------

void TGridModel::SourceAboutToReset()
{
    // Calls to beginResetModel must not be nested, so further announcements during an open reset
    // are ignored.
    if (m_resetting)
        return;
    m_resetting = true;
    beginResetModel();
}

void TGridModel::SourceReset()
{
    // Opens the reset here if no announcement came before the change.
    if (!m_resetting)
        beginResetModel();
    DropKeys();
    BindColumns();
    Rebuild();
    // Cleared before the end signal, so that source changes made by its listeners are handled as
    // ordinary ones.
    m_resetting = false;
    endResetModel();
    emit summariesChanged();
}

// Renews keys, summaries and cells, but moves no row: an edited row keeps its place until the next
// arranging.
void TGridModel::SourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Done before the test for visible rows, since cached keys must stay right even when filters
    // hide all rows.
    if (!m_resetting && topLeft.isValid())
        RefreshKeys(topLeft.row(), bottomRight.row());
    if (m_resetting || !topLeft.isValid() || m_flat.empty())
        return;
    m_footerCache.clear();
    int low = INT_MAX, high = -1;
    // With groups any group text may contain a changed summary, so all rows are announced. Long
    // ranges are treated alike to avoid looking up each row.
    if (!m_groups.empty() || bottomRight.row() - topLeft.row() > 1000) {
        low = 0;
        high = rowCount() - 1;
    } else {
        for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
            // Neighbouring source rows may be scattered by sorting, and one range must cover them:
            // source rows 2 and 3 shown at 7 and 1 are announced as 1 to 7.
            const int row = RowOfSource(r);
            if (row >= 0) {
                low = qMin(low, row);
                high = qMax(high, row);
            }
        }
    }
    if (high >= 0)
        emit dataChanged(index(low, 0), index(high, columnCount() - 1));
    emit summariesChanged();
}

// Renumbers the source rows held in m_order. Callers must then renew m_flat from it and mark the
// row map outdated.
void TGridModel::ShiftSourceRows(int from, int delta)
{
    for (int &r : m_order) {
        if (r >= from)
            r += delta;
    }
}

void TGridModel::SourceRowsAboutToBeInserted(const QModelIndex &parent, int, int)
{
    // With groups the new rows could create or split groups, so a full reset is opened before the
    // source changes.
    if (!parent.isValid() && !m_groupColumns.isEmpty())
        SourceAboutToReset();
}

void TGridModel::SourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (m_resetting) {
        SourceReset();
        return;
    }
    const int count = last - first + 1;
    DropKeys();
    // Makes room in the numbering before the new numbers go in. With the order 2, 0, 1 and one row
    // inserted at 1, it becomes 3, 0, 2; the new row goes after row 0, giving 3, 0, 1, 2.
    ShiftSourceRows(first, count);
    // New rows stand after their source neighbour until the next sort.
    int position = first == 0 ? 0 : int(m_order.size());
    if (first > 0) {
        const auto at = std::find(m_order.begin(), m_order.end(), first - 1);
        // If the neighbour is not among the arranged rows, the new rows stay at the end.
        if (at != m_order.end())
            position = int(at - m_order.begin()) + 1;
    }
    beginInsertRows(QModelIndex(), position, position + count - 1);
    std::vector<int> added(static_cast<size_t>(count));
    std::iota(added.begin(), added.end(), first);
    m_order.insert(m_order.begin() + position, added.begin(), added.end());
    // No groups exist on this path, so the visible rows are simply m_order.
    m_flat.assign(m_order.begin(), m_order.end());
    m_rowOfSourceValid = false;
    m_footerCache.clear();
    endInsertRows();
    emit summariesChanged();
}

// Takes the rows out while the source still has them, so their old numbers can be looked up. The
// remaining numbers are corrected in SourceRowsRemoved, once the source has finished.
void TGridModel::SourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    m_removingSourceRows = true;
    if (!m_groupColumns.isEmpty()) {
        SourceAboutToReset();
        return;
    }
    std::vector<int> rows;
    for (int r = first; r <= last; ++r) {
        const int row = RowOfSource(r);
        if (row >= 0)
            rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // Contiguous runs, from the bottom up, so that earlier rows keep their numbers.
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        // The list is in descending order, so a run grows while the next number is one less. Rows
        // 7, 6, 5, 2 are removed as 5 to 7 and then 2 alone.
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        const int top = rows[j], bottom = rows[i];
        beginRemoveRows(QModelIndex(), top, bottom);
        m_order.erase(m_order.begin() + top, m_order.begin() + bottom + 1);
        m_flat.assign(m_order.begin(), m_order.end());
        m_rowOfSourceValid = false;
        endRemoveRows();
        i = j + 1;
    }
}

void TGridModel::SourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    m_removingSourceRows = false;
    if (m_resetting) {
        SourceReset();
    } else {
        DropKeys();
        // The distance is the negative count of removed rows: after removing 3 to 5 it is -3, and
        // old row 6 becomes 3.
        ShiftSourceRows(last + 1, first - last - 1);
        m_flat.assign(m_order.begin(), m_order.end());
        m_rowOfSourceValid = false;
        m_footerCache.clear();
        emit summariesChanged();
    }
    // Sent last on both paths, when order, row map and summaries already match the source again.
    emit sourceRowsRemoved();
}

// Sorting scatters source rows, so the changed sections are not translated and all row headers are
// announced. Column headers come from the grid's own captions and are not affected.
void TGridModel::SourceHeaderChanged(Qt::Orientation orientation, int, int)
{
    if (orientation == Qt::Vertical && !m_flat.empty())
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}
