/*
 * Holds the result of a database query as a read-only dataset, in one of two modes. LoadResult
 * either copies the rows into a column-wise store and closes the cursor, or, for a forward-only
 * query on the dataset's own engine, leaves the cursor open and reads cells from it as the caller
 * moves on. The m_streaming flag tells the modes apart, and the Raw readers, HasRow and NextRow
 * branch on it so that callers can use one loop for both. Engine supplies the statement to run and
 * keeps recently used ones prepared. The usual order is Engine, running the query, LoadResult,
 * then reading; KeepRows can turn an open cursor into stored rows midway.
 */
#include "sql_query.h"

#include "db/db_query.h"
#include "fw_errors.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One code unit folded to its case-less form: the ASCII letters of column
// names directly, the rest through Unicode's simple case folding.
char32_t FoldedUnit(QChar c) noexcept
{
    const char16_t unit = c.unicode();
    // The comparison and the hash of TColumnName both fold through here; folding differently in
    // one of them would make equal names miss each other in the index.
    if (unit < 0x80)
        return unit >= u'A' && unit <= u'Z' ? char32_t(unit + (u'a' - u'A')) : char32_t(unit);
    return QChar::toCaseFolded(char32_t(unit));
}

TFieldDef FieldDefOf(const TDBFieldInfo &info)
{
    TFieldDef def;
    def.Name = info.name;
    switch (info.type) {
    case TDBFieldType::Boolean:
        def.DataType = TFieldType::Boolean;
        break;
    case TDBFieldType::SmallInt:
    case TDBFieldType::Integer:
        // A negative scale marks an integer column with decimal places, so a column of scale -2
        // becomes Float. KindOf makes the same split, and the two must agree or the field type
        // would not match the stored value.
        def.DataType = info.scale < 0 ? TFieldType::Float : TFieldType::Integer;
        break;
    case TDBFieldType::BigInt:
        def.DataType = info.scale < 0 ? TFieldType::Float : TFieldType::LargeInt;
        break;
    case TDBFieldType::Float:
    case TDBFieldType::Double:
        def.DataType = TFieldType::Float;
        break;
    case TDBFieldType::Char:
    case TDBFieldType::VarChar:
        def.DataType = TFieldType::String;
        def.Size = info.size;
        break;
    case TDBFieldType::Date:
        def.DataType = TFieldType::Date;
        break;
    case TDBFieldType::Time:
        def.DataType = TFieldType::Time;
        break;
    case TDBFieldType::Timestamp:
        def.DataType = TFieldType::DateTime;
        break;
    case TDBFieldType::TextBlob:
        def.DataType = TFieldType::Memo;
        break;
    case TDBFieldType::BinaryBlob:
        def.DataType = TFieldType::Blob;
        break;
    default:
        def.DataType = TFieldType::Unknown;
        break;
    }
    return def;
}


// What a column keeps per row.
enum class TCellKind : quint8 { Int, Int64, Double, Bool, Date, Time, Stamp, Text, Variant };

// Picks the storage for a column from its declared type. Blobs and types not listed fall to
// Variant, which keeps the engine's value as it comes.
TCellKind KindOf(const TDBFieldInfo &info)
{
    switch (info.type) {
    case TDBFieldType::Boolean:
        return TCellKind::Bool;
    case TDBFieldType::SmallInt:
    case TDBFieldType::Integer:
        return info.scale < 0 ? TCellKind::Double : TCellKind::Int;
    case TDBFieldType::BigInt:
        return info.scale < 0 ? TCellKind::Double : TCellKind::Int64;
    case TDBFieldType::Float:
    case TDBFieldType::Double:
        return TCellKind::Double;
    case TDBFieldType::Char:
    case TDBFieldType::VarChar:
        return TCellKind::Text;
    case TDBFieldType::Date:
        return TCellKind::Date;
    case TDBFieldType::Time:
        return TCellKind::Time;
    case TDBFieldType::Timestamp:
        return TCellKind::Stamp;
    default:
        return TCellKind::Variant;
    }
}

// The kinds stand in column order, because TSQLRowStore uses the same index for its columns and
// for the query's.
std::vector<TCellKind> KindsOf(TDBQuery &query)
{
    std::vector<TCellKind> kinds;
    const int count = query.FieldCount();
    kinds.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        kinds.push_back(KindOf(query.FieldInfo(i)));
    return kinds;
}

// UTF-8 texts of a result, one after the other in blocks that never move.
// A text is found by its position: block * BlockSize + offset. Blocks start
// small and double up to BlockSize, and are not cleared, so that a one-row
// result costs a few kilobytes instead of a fresh megabyte.
class TTextArena
{
public:
    // With blocks of 2^20 bytes, a 32-bit position has 20 bits for the offset and 12 for the block
    // number. Offset 100 in block 2 is 2 * 1048576 + 100 = 2097252, which At splits again by
    // division and remainder.
    static constexpr quint32 BlockSize = 1u << 20;
    static constexpr quint32 FirstBlockSize = 4u << 10;

    // Copies the bytes in and returns their position. A text may not be longer than BlockSize, as
    // it has to lie within one block; the callers here pass at most 65535 bytes.
    quint32 Add(const char *data, qsizetype size)
    {
        // A text that does not fit in the rest of the block starts a new one, and the rest stays
        // unused.
        if (m_blocks.empty() || m_used + quint32(size) > m_capacity) {
            // The limit keeps every block number within the 12 bits a position has for it.
            if (m_blocks.size() >= 4095)
                throw Exception(QStringLiteral("Результат запроса слишком велик"));
            quint32 capacity = m_blocks.empty() ? FirstBlockSize : std::min(BlockSize, m_capacity * 2);
            // A first text of 10000 bytes raises the capacity from 4096 through 8192 to 16384.
            while (capacity < quint32(size) && capacity < BlockSize)
                capacity *= 2;
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(capacity));
            m_capacity = capacity;
            m_used = 0;
        }
        // Each block counts as a full BlockSize here even when it was allocated smaller, so the
        // position does not depend on the sizes of earlier blocks.
        const quint32 at = quint32(m_blocks.size() - 1) * BlockSize + m_used;
        std::memcpy(m_blocks.back().get() + m_used, data, std::size_t(size));
        m_used += quint32(size);
        return at;
    }
    const char *At(quint32 position) const { return m_blocks[position / BlockSize].get() + position % BlockSize; }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
    quint32 m_used = 0;
    quint32 m_capacity = 0;
};

// The distinct texts of one column while it has few of them (codes, owners,
// flags, words), so that equal texts are kept and decoded once. Past the
// limit only a text equal to the one before it is shared, and a full
// dictionary whose texts seldom come again (unique codes and names) is no
// longer asked.
class TTextDictionary
{
public:
    // Bounds the memory of each column's dictionary. Add does not check it, so callers ask Full
    // first.
    static constexpr int MaxDistinct = 4096;

    // An entry refers to bytes in the arena that was passed the text, so Find must be given that
    // same arena. Text is filled only on the cursor path; stored rows use Position alone.
    struct Entry
    {
        quint32 Position = 0;
        quint16 Size = 0;
        QString Text; // decoded on first need
    };

    // The entry of an equal text, or -1.
    int Find(const TTextArena &arena, const char *data, qsizetype size, std::size_t hash) const
    {
        if (m_slots.empty())
            return -1;
        // The number of slots is a power of two, so the mask replaces a remainder. Probing goes on
        // to the next slot and is sure to end at a free one, because Add keeps at least half of
        // them free.
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const int entry = m_slots[at];
            if (entry < 0)
                return -1;
            const Entry &e = m_entries[std::size_t(entry)];
            // The full hash and the size are compared first, so the bytes are read only for a
            // likely match.
            if (m_hashes[std::size_t(entry)] == hash && e.Size == size &&
                std::memcmp(arena.At(e.Position), data, std::size_t(size)) == 0)
                return entry;
        }
    }
    bool Full() const { return int(m_entries.size()) >= MaxDistinct; }
    bool Asked() const { return !m_retired; }
    // Counts a look-up of a full dictionary; one hit in eight lookups keeps it asked.
    void Counted(bool hit)
    {
        // Until the dictionary is full a miss adds an entry, so a low hit rate says nothing yet.
        if (!Full())
            return;
        m_hits += hit ? 1 : 0;
        if (++m_lookups < 1024)
            return;
        // Decided once per 1024 look-ups: 128 hits keep the dictionary in use, 127 retire it.
        // Retirement is final in practice, because both callers ask Asked first and then make no
        // more look-ups to count.
        m_retired = m_hits < m_lookups / 8;
        m_lookups = 0;
        m_hits = 0;
    }
    // Enters a text that Find did not find and returns its number. A reference from At does not
    // outlast the next Add, which may move the entries.
    int Add(quint32 position, quint16 size, std::size_t hash)
    {
        // With 16 slots the ninth entry needs 18, so the table doubles to 32 first. Growing before
        // the entry is appended means that Grow places only the old ones.
        if (m_slots.size() < 2 * (m_entries.size() + 1))
            Grow();
        const int entry = int(m_entries.size());
        m_entries.push_back({position, size, QString()});
        m_hashes.push_back(hash);
        Place(entry, hash);
        return entry;
    }
    Entry &At(int entry) { return m_entries[std::size_t(entry)]; }

private:
    void Place(int entry, std::size_t hash)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hash & mask;
        while (m_slots[at] >= 0)
            at = (at + 1) & mask;
        m_slots[at] = entry;
    }
    // A new size changes the mask and with it the slot of each entry, so all are placed again. The
    // kept hashes spare reading the texts a second time.
    void Grow()
    {
        m_slots.assign(m_slots.empty() ? 16 : m_slots.size() * 2, -1);
        for (int i = 0; i < int(m_entries.size()); ++i)
            Place(i, m_hashes[std::size_t(i)]);
    }

    // Entries and hashes run in parallel, and a slot holds an index into both, or -1 when free.
    std::vector<Entry> m_entries;
    std::vector<std::size_t> m_hashes;
    std::vector<int> m_slots;
    int m_lookups = 0;
    int m_hits = 0;
    bool m_retired = false;
};

} // namespace

// The rows of a result by column: numbers and times in their own type, texts
// as UTF-8 in one arena (equal texts of a column once), NULL as one bit.
class TSQLRowStore
{
public:
    // The kinds fix the columns for the life of the store; only MakeVariant changes one later. One
    // store either collects rows through Append or serves an open cursor through CursorValue and
    // CursorText, in which case its row count stays 0.
    explicit TSQLRowStore(std::vector<TCellKind> kinds) : m_columns(kinds.size())
    {
        for (std::size_t i = 0; i < kinds.size(); ++i)
            m_columns[i].Kind = kinds[i];
    }

    int Count() const { return m_count; }

    // Appends the current row of the query.
    void Append(const TDBQuery &query)
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            AppendCell(query, int(i));
        // Counted only after all cells are in, so that MakeVariant, when called in the middle of a
        // row, decodes just the finished rows.
        ++m_count;
    }

    // Gives back what the growth of the columns reserved.
    void Finish()
    {
        for (ColumnData &c : m_columns) {
            c.Null.shrink_to_fit();
            c.Numbers.shrink_to_fit();
            c.Wide.shrink_to_fit();
            c.Positions.shrink_to_fit();
            c.Sizes.shrink_to_fit();
            c.Variants.shrink_to_fit();
        }
    }

    // Rebuilds the value from the vector that the column's kind uses. NULL gives an invalid
    // QVariant. Row and column are not checked here, so the caller must keep them in range. A text
    // is decoded anew on each call.
    QVariant Value(int row, int column) const
    {
        const ColumnData &c = m_columns[std::size_t(column)];
        const std::size_t r = std::size_t(row);
        if (c.Null[r])
            return QVariant();
        switch (c.Kind) {
        case TCellKind::Int:
            return QVariant(int(c.Wide[r]));
        case TCellKind::Int64:
            return QVariant(qlonglong(c.Wide[r]));
        case TCellKind::Bool:
            return QVariant(c.Wide[r] != 0);
        case TCellKind::Double:
            return QVariant(c.Numbers[r]);
        case TCellKind::Date:
            return QVariant::fromValue(TDate(TDateTime(c.Numbers[r])));
        case TCellKind::Time:
            return QVariant::fromValue(TTime(TDateTime(c.Numbers[r])));
        case TCellKind::Stamp:
            return QVariant::fromValue(TDateTime(c.Numbers[r]));
        case TCellKind::Text:
            return QString::fromUtf8(m_arena.At(c.Positions[r]), c.Sizes[r]);
        case TCellKind::Variant:
            return c.Variants[r];
        }
        return QVariant();
    }

    // The value of a column in the current row of a cursor, texts shared with
    // equal ones read before (nothing of the row is kept).
    QVariant CursorValue(const TDBQuery &query, int column)
    {
        QString text;
        if (CursorText(query, column, text))
            return text;
        // Reached for NULL texts, for text columns without text bytes and for other kinds; the
        // engine's own value serves for all of them.
        return query.Value(column);
    }

    // The text of a text column in the current row of a cursor, shared with
    // equal ones read before; false for NULL and for other columns.
    bool CursorText(const TDBQuery &query, int column, QString &text, QByteArrayView *utf8 = nullptr)
    {
        ColumnData &c = m_columns[std::size_t(column)];
        const char *data = nullptr;
        qsizetype size = 0;
        if (c.Kind != TCellKind::Text || !query.TextBytes(column, data, size))
            return false;
        // The view refers to the engine's bytes, not to a copy, so it belongs to the cursor's
        // current row.
        if (utf8)
            *utf8 = QByteArrayView(data, size);
        // Entry sizes have 16 bits, so 65535 bytes is the longest text that can be shared. A
        // longer one is decoded on its own and leaves the remembered text as it was.
        if (size > 0xffff) {
            text = QString::fromUtf8(data, size);
            return true;
        }
        // The first rows of a cursor share only a text equal to the one before.
        if (query.RowsFetched() > DictionaryFromRow && c.Dictionary.Asked()) {
            const std::size_t hash = qHash(QByteArrayView(data, size));
            const int found = c.Dictionary.Find(m_arena, data, size, hash);
            c.Dictionary.Counted(found >= 0);
            if (found >= 0) {
                // QString shares its data implicitly, so a repeated text costs neither a decoding
                // nor a copy.
                text = c.Dictionary.At(found).Text;
                return true;
            }
            // A miss in a full dictionary goes on to the comparison with the previous text below.
            if (!c.Dictionary.Full()) {
                TTextDictionary::Entry &entry =
                    c.Dictionary.At(c.Dictionary.Add(m_arena.Add(data, size), quint16(size), hash));
                entry.Text = QString::fromUtf8(data, size);
                text = entry.Text;
                return true;
            }
        }
        // The previous text is compared through a copy, since the engine's bytes belong to its
        // current row and cannot be relied on after the cursor moves.
        if (c.LastText.size() != std::size_t(size) || std::memcmp(c.LastText.data(), data, std::size_t(size)) != 0) {
            c.LastText.assign(data, std::size_t(size));
            c.LastDecoded = QString::fromUtf8(data, size);
        }
        text = c.LastDecoded;
        return true;
    }

    // Typed reads of a kept row; false for NULL and for columns kept as
    // another kind.
    bool IsNull(int row, int column) const { return m_columns[std::size_t(column)].Null[std::size_t(row)]; }
    // The view points into the arena, whose blocks stay in place, so it holds as long as the store
    // does.
    bool TextBytes(int row, int column, QByteArrayView &utf8) const
    {
        const ColumnData &c = m_columns[std::size_t(column)];
        if (c.Kind != TCellKind::Text || c.Null[std::size_t(row)])
            return false;
        utf8 = QByteArrayView(m_arena.At(c.Positions[std::size_t(row)]), c.Sizes[std::size_t(row)]);
        return true;
    }
    bool Text(int row, int column, QString &text, QByteArrayView *utf8 = nullptr) const
    {
        QByteArrayView bytes;
        if (!TextBytes(row, column, bytes))
            return false;
        text = QString::fromUtf8(bytes);
        if (utf8)
            *utf8 = bytes;
        return true;
    }
    bool Integer(int row, int column, qint64 &value) const
    {
        const ColumnData &c = m_columns[std::size_t(column)];
        // Bool columns are refused although they use the same vector, and integers with decimal
        // places are kept as Double, so what is returned is a plain whole number.
        if ((c.Kind != TCellKind::Int && c.Kind != TCellKind::Int64) || c.Null[std::size_t(row)])
            return false;
        value = c.Wide[std::size_t(row)];
        return true;
    }
    bool Stamp(int row, int column, TDateTime &value) const
    {
        const ColumnData &c = m_columns[std::size_t(column)];
        if (c.Kind != TCellKind::Stamp || c.Null[std::size_t(row)])
            return false;
        value = TDateTime(c.Numbers[std::size_t(row)]);
        return true;
    }

private:
    // Only the vectors of the column's kind are filled, and those grow by one per row in step with
    // Null, so a row number indexes them all. LastPosition and LastSize serve stored rows,
    // LastText and LastDecoded serve a cursor. A LastSize of -1 means that no text has been stored
    // yet.
    struct ColumnData
    {
        TCellKind Kind = TCellKind::Variant;
        std::vector<bool> Null;
        std::vector<double> Numbers;   // Double, Date, Time, Stamp
        std::vector<qint64> Wide;      // Int, Int64, Bool
        std::vector<quint32> Positions; // Text: where in the arena
        std::vector<quint16> Sizes;     // Text: bytes
        std::vector<QVariant> Variants;
        TTextDictionary Dictionary;
        quint32 LastPosition = 0;
        qsizetype LastSize = -1;
        std::string LastText;
        QString LastDecoded;
    };

    // Adds one cell of the query's current row. Texts go from the engine's bytes straight into the
    // arena without becoming a QString; the other kinds pass through a QVariant.
    void AppendCell(const TDBQuery &query, int column)
    {
        ColumnData &c = m_columns[std::size_t(column)];
        if (c.Kind == TCellKind::Text) {
            const char *data = nullptr;
            qsizetype size = 0;
            if (query.TextBytes(column, data, size) && size <= 0xffff) {
                c.Null.push_back(false);
                c.Positions.push_back(TextPosition(c, data, size));
                c.Sizes.push_back(quint16(size));
                return;
            }
            if (query.IsNull(column)) {
                c.Null.push_back(true);
                // Placeholders keep the later rows at their own index.
                c.Positions.push_back(0);
                c.Sizes.push_back(0);
                return;
            }
            // Octets or a very long text: the column keeps values as they come.
            MakeVariant(column);
        }
        // After MakeVariant the reference still names the same column, whose kind is now Variant,
        // so the value lands in the vector that has just been filled with the earlier rows.
        const QVariant value = query.Value(column);
        const bool null = !value.isValid();
        c.Null.push_back(null);
        switch (c.Kind) {
        case TCellKind::Int:
        case TCellKind::Int64:
            // NULL still adds a zero, which keeps the vector as long as Null; Value looks at the
            // Null bit first and so does not return it.
            c.Wide.push_back(null ? 0 : value.toLongLong());
            break;
        case TCellKind::Bool:
            c.Wide.push_back(null ? 0 : value.toBool());
            break;
        case TCellKind::Double:
            c.Numbers.push_back(null ? 0.0 : value.toDouble());
            break;
        case TCellKind::Date:
            c.Numbers.push_back(null ? 0.0 : value.value<TDate>().value());
            break;
        case TCellKind::Time:
            c.Numbers.push_back(null ? 0.0 : value.value<TTime>().value());
            break;
        case TCellKind::Stamp:
            c.Numbers.push_back(null ? 0.0 : value.value<TDateTime>().value());
            break;
        // A Text column has either returned above or been converted, so what arrives here is
        // Variant.
        case TCellKind::Text:
        case TCellKind::Variant:
            c.Variants.push_back(value);
            break;
        }
    }

    // Returns where the text lies in the arena, adding it only when no shared copy is found. The
    // previous text is tried first, which serves sorted and constant columns without hashing.
    quint32 TextPosition(ColumnData &c, const char *data, qsizetype size)
    {
        // NULL rows do not touch the remembered text, so a value that comes back after a gap of
        // NULLs is still shared.
        if (c.LastSize == size && std::memcmp(m_arena.At(c.LastPosition), data, std::size_t(size)) == 0)
            return c.LastPosition;
        quint32 position = 0;
        // A result of a few rows (a mapper's load of one object, the entries
        // of a process) shares nothing worth a dictionary's tables: the texts
        // of a column are looked up only once it has rows enough to repeat.
        if (m_count < DictionaryFromRow || !c.Dictionary.Asked()) {
            // Texts stored this way do not enter the dictionary. One from row 3 that returns in
            // row 20 is stored once more, and shared from then on.
            position = m_arena.Add(data, size);
        } else {
            const std::size_t hash = qHash(QByteArrayView(data, size));
            const int found = c.Dictionary.Find(m_arena, data, size, hash);
            c.Dictionary.Counted(found >= 0);
            if (found >= 0) {
                position = c.Dictionary.At(found).Position;
            } else {
                // Once the dictionary is full a new text still goes into the arena, but only the
                // row directly after it can share it.
                position = m_arena.Add(data, size);
                if (!c.Dictionary.Full())
                    c.Dictionary.Add(position, quint16(size), hash);
            }
        }
        c.LastPosition = position;
        c.LastSize = size;
        return position;
    }

    // A text column becomes a column of values: the rows so far are decoded.
    void MakeVariant(int column)
    {
        ColumnData &c = m_columns[std::size_t(column)];
        std::vector<QVariant> values;
        values.reserve(std::size_t(m_count) + 1);
        // Has to run before Kind changes, because Value reads positions and sizes only while the
        // column is Text. NULL rows become invalid values, and the Null bits stay valid as they
        // are. The extra place reserved is for the row being added.
        for (int row = 0; row < m_count; ++row)
            values.push_back(Value(row, column));
        c.Kind = TCellKind::Variant;
        c.Variants = std::move(values);
        c.Positions.clear();
        c.Sizes.clear();
    }

    // Used for both modes: stored rows consult the dictionary from row index 16 on, a cursor once
    // more than 16 rows have been fetched.
    static constexpr int DictionaryFromRow = 16;

    std::vector<ColumnData> m_columns;
    // Shared by all columns, while each column has its own dictionary.
    TTextArena m_arena;
    int m_count = 0;
};

TSQLQuery::TSQLQuery() = default;

// Defined here, where TSQLRowStore is a complete type, because a unique_ptr needs that to destroy
// what it owns.
TSQLQuery::~TSQLQuery() = default;

void TSQLQuery::SetSQL(const QString &sql)
{
    // The dataset is closed before the text changes, so its open rows do not stand under another
    // statement.
    Close();
    m_sql = sql;
}

bool operator==(const TColumnName &a, const TColumnName &b) noexcept
{
    // Folding goes unit by unit and keeps the length, so names of different length cannot be
    // equal.
    const qsizetype size = a.Text.size();
    if (size != b.Text.size())
        return false;
    const QChar *left = a.Text.constData();
    const QChar *right = b.Text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        // Identical units pass without folding, which is the usual case when a name is written as
        // the column is.
        if (left[i] != right[i] && FoldedUnit(left[i]) != FoldedUnit(right[i]))
            return false;
    }
    return true;
}

size_t qHash(const TColumnName &key, size_t seed) noexcept
{
    // Built from the same folded units the comparison uses, then mixed with the seed by Qt's own
    // hash for integers.
    quint64 hash = 0;
    for (QChar c : key.Text)
        hash = hash * 31 + FoldedUnit(c);
    return qHash(hash, seed);
}

int TSQLQuery::ColumnIndex(const QString &name) const
{
    // Gives -1 for an unknown name. With the columns ID, NAME and id, any spelling of "id" gives
    // 0, because TakeColumns lets the first one win.
    return m_columnIndex.value(TColumnName{name}, -1);
}

// Returns the value in the framework's own date and time types, unlike InternalGetValue. A wrong
// column or a missing row gives the same invalid value as NULL.
QVariant TSQLQuery::RawValue(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    if (m_streaming)
        return HasRow() ? m_cursorTexts->CursorValue(*m_engine, column) : QVariant();
    const int row = CurrentRow();
    if (!Active() || row < 0 || !m_rows)
        return QVariant();
    return m_rows->Value(row, column);
}

// The current row for the stored-row readers, negative when there is no stored result or the
// column is out of range. Callers must test the sign before they use it.
int TSQLQuery::KeptRow(int column) const
{
    if (column < 0 || column >= m_columns.size() || !Active() || !m_rows)
        return -1;
    return CurrentRow();
}

bool TSQLQuery::RawIsNull(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return true;
    if (m_streaming)
        return !HasRow() || m_engine->IsNull(column);
    // A missing row or column counts as NULL.
    const int row = KeptRow(column);
    return row < 0 || m_rows->IsNull(row, column);
}

bool TSQLQuery::RawText(int column, QString &text, QByteArrayView *utf8) const
{
    if (m_streaming)
        return column >= 0 && column < m_columns.size() && HasRow() &&
               m_cursorTexts->CursorText(*m_engine, column, text, utf8);
    const int row = KeptRow(column);
    return row >= 0 && m_rows->Text(row, column, text, utf8);
}

// Reads any stored row without moving the current one. While a cursor is open it returns false, as
// no rows are kept to choose from.
bool TSQLQuery::StoredText(int row, int column, QByteArrayView &utf8) const
{
    if (m_streaming || !Active() || !m_rows || row < 0 || row >= m_rows->Count() || column < 0 ||
        column >= m_columns.size())
        return false;
    return m_rows->TextBytes(row, column, utf8);
}

int TSQLQuery::ColumnOf(const TField *field) const
{
    if (!field)
        return -1;
    // The field's own index is tried first and trusted only if the name there matches exactly.
    // Otherwise, as when fields stand in another order or differ in case, the name is looked up.
    return field->Index() < m_columns.size() && m_columns.at(field->Index()).Name == field->FieldName()
               ? field->Index()
               : ColumnIndex(field->FieldName());
}

bool TSQLQuery::RawInteger(int column, qint64 &value) const
{
    if (m_streaming) {
        // A cell with decimal places is refused, as it is for stored rows, where such a column is
        // kept as Double. The value counts only when the result is true.
        int scale = 0;
        return column >= 0 && column < m_columns.size() && HasRow() && m_engine->IntegerCell(column, value, scale) &&
               scale == 0;
    }
    const int row = KeptRow(column);
    return row >= 0 && m_rows->Integer(row, column, value);
}

// Answers for timestamp columns; stored Date and Time columns give false and have to be read
// through RawValue.
bool TSQLQuery::RawDateTime(int column, TDateTime &value) const
{
    if (m_streaming)
        return column >= 0 && column < m_columns.size() && HasRow() && m_engine->TimestampCell(column, value);
    const int row = KeptRow(column);
    return row >= 0 && m_rows->Stamp(row, column, value);
}

// Together with NextRow it makes a loop that works the same on a cursor and on stored rows.
bool TSQLQuery::HasRow() const
{
    if (m_streaming)
        return m_engine->IsOpen() && !m_engine->Eof();
    return Active() && !Eof();
}

void TSQLQuery::NextRow()
{
    if (m_streaming) {
        m_engine->Next();
        // Counts the rows a cursor has left behind, which KeepRows can no longer store.
        ++m_rowsBefore;
        return;
    }
    Next();
}

// Stores the rest of an open cursor, starting with its current row, which becomes the first stored
// one. Rows already passed are not available again. Without an open cursor it does nothing.
void TSQLQuery::KeepRows()
{
    if (!m_streaming)
        return;
    m_streaming = false;
    m_cursorTexts.reset();
    // The mode is switched off beforehand, because ReadRows closes the cursor and opens the
    // dataset on the stored rows.
    ReadRows(*m_engine);
}

// Ends reading in either mode but leaves the column descriptions in place; ClearResult drops those
// as well.
void TSQLQuery::CloseResult()
{
    if (m_streaming) {
        m_streaming = false;
        m_cursorTexts.reset();
        m_engine->Close();
        return;
    }
    Close();
}

int TSQLQuery::ResultRowCount() const
{
    // The total is not known until the cursor has been read to its end.
    if (m_streaming)
        return -1;
    // If three rows were passed and KeepRows then stored seven, the result is 10.
    return m_rowsBefore + (Active() && m_rows ? m_rows->Count() : 0);
}

TDBQuery &TSQLQuery::Engine(TDBTransaction &transaction)
{
    // Statements belong to the transaction they were made for, so a change of transaction drops
    // the current one and all the prepared ones. References returned earlier end with them.
    if (!m_engine || &m_engine->Transaction() != &transaction) {
        m_streaming = false;
        m_cursorTexts.reset();
        m_prepared.clear();
        m_engine = std::make_unique<TDBQuery>(transaction);
    }
    return *m_engine;
}

namespace {
// Prepared statements a dataset keeps besides its current one.
constexpr std::size_t KeptStatements = 8;
} // namespace

// Makes the statement with this text the current one, reusing a prepared one when the list has it.
// Alternating between two statements thus swaps two objects instead of creating one each time.
TDBQuery &TSQLQuery::Engine(TDBTransaction &transaction, const QString &sql)
{
    TDBQuery &current = Engine(transaction);
    if (current.SQL() != sql) {
        const auto kept = std::find_if(m_prepared.begin(), m_prepared.end(),
                                       [&](const std::unique_ptr<TDBQuery> &query) { return query->SQL() == sql; });
        std::unique_ptr<TDBQuery> next;
        if (kept != m_prepared.end()) {
            // Taken out before the old statement is put in, since the insertion would invalidate
            // the iterator.
            next = std::move(*kept);
            m_prepared.erase(kept);
        } else {
            next = std::make_unique<TDBQuery>(transaction);
        }
        // The statement left keeps its preparation but not its cursor.
        m_streaming = false;
        m_cursorTexts.reset();
        m_engine->Close();
        // An engine that was never given a text has no preparation worth keeping and is dropped.
        if (!m_engine->SQL().isEmpty()) {
            // The list runs from the most recently left to the oldest, so a ninth statement pushes
            // out the one unused for longest.
            m_prepared.insert(m_prepared.begin(), std::move(m_engine));
            if (m_prepared.size() > KeptStatements)
                m_prepared.pop_back();
        }
        m_engine = std::move(next);
    }
    m_engine->SetSQL(sql);
    return *m_engine;
}

void TSQLQuery::ClearResult()
{
    // An open cursor is closed here, so LoadResult clears the flag before it calls this.
    if (m_streaming) {
        m_streaming = false;
        m_cursorTexts.reset();
        m_engine->Close();
    }
    Close();
    ClearFieldDefs();
    // Set aside rather than discarded, so that TakeColumns can have them back if the same prepared
    // statement runs again. Columns numbered 0 cannot be recognised later and are not kept.
    if (m_columnsNumber != 0) {
        m_lastColumns = std::move(m_columns);
        m_lastColumnIndex = std::move(m_columnIndex);
        m_lastColumnsNumber = m_columnsNumber;
    }
    // After a move the containers are in an unspecified state; clearing makes them empty for
    // certain.
    m_columns.clear();
    m_columnIndex.clear();
    m_columnsNumber = 0;
    m_rows.reset();
    m_rowsBefore = 0;
    m_rowsAffected = 0;
    // Changes with each clearing, so a number noted earlier shows that the result is no longer the
    // same.
    ++m_resultNumber;
}

// Describes the columns of a new result. It appends to m_columns and so relies on ClearResult
// having emptied it.
void TSQLQuery::TakeColumns(TDBQuery &query)
{
    const int count = query.FieldCount();
    const quint64 number = query.PreparationNumber();
    // An equal non-zero preparation number means the same prepared statement and so the same
    // columns, which saves describing them again on each run.
    if (number != 0 && number == m_lastColumnsNumber && m_lastColumns.size() == count) {
        m_columns = std::move(m_lastColumns);
        m_columnIndex = std::move(m_lastColumnIndex);
        m_columnsNumber = number;
        m_lastColumns.clear();
        m_lastColumnIndex.clear();
        // The set has been moved back into use, so its number must not match a second time.
        m_lastColumnsNumber = 0;
        return;
    }
    m_columnsNumber = number;
    m_columns.reserve(count);
    for (int i = 0; i < count; ++i) {
        const TDBFieldInfo info = query.FieldInfo(i);
        m_columns.append({info.name, FieldDefOf(info), info});
    }
    // The first column of a name is the one a name finds.
    for (int i = count - 1; i >= 0; --i)
        m_columnIndex.insert(TColumnName{m_columns.at(i).Name}, i);
}

// Reads from the cursor's present position to its end. The columns must have been taken before,
// because InternalOpen builds the field definitions from them.
void TSQLQuery::ReadRows(TDBQuery &query)
{
    m_rows = std::make_unique<TSQLRowStore>(KindsOf(query));
    while (!query.Eof()) {
        m_rows->Append(query);
        query.Next();
    }
    m_rows->Finish();
    // With all rows copied the cursor is no longer needed; the dataset opens on m_rows alone.
    query.Close();
    Open();
}

void TSQLQuery::LoadResult(TDBQuery &query)
{
    // The cursor being loaded is the engine's own: clearing must not close it.
    m_streaming = false;
    ClearResult();
    TakeColumns(query);
    // Only the engine's own query can stay open as a cursor, since the readers go through m_engine
    // later. Rows of any other query are copied at once, even when forward-only is set.
    if (m_forwardOnly && &query == m_engine.get()) {
        // This store receives no rows; it supplies the column kinds and the sharing of repeated
        // texts. Open is not called on this path, so a cursor is read through the Raw methods.
        m_cursorTexts = std::make_unique<TSQLRowStore>(KindsOf(query));
        m_streaming = true;
        return;
    }
    ReadRows(query);
}

void TSQLQuery::InternalOpen()
{
    // Cleared first, so that opening again does not add the definitions twice.
    ClearFieldDefs();
    for (const Column &column : std::as_const(m_columns))
        AddFieldDef(column.Def);
}

int TSQLQuery::InternalRecordCount() const
{
    return m_rows ? m_rows->Count() : 0;
}

QVariant TSQLQuery::InternalGetValue(int row, const TField *field) const
{
    const int column = ColumnOf(field);
    if (column < 0 || !m_rows)
        return QVariant();
    // The framework's date and time types are turned into Qt's own below, as field values are
    // given out in those; the rest pass unchanged.
    const QVariant value = m_rows->Value(row, column);
    const int type = value.userType();
    if (type == qMetaTypeId<TDateTime>())
        return value.value<TDateTime>().toQDateTime();
    if (type == qMetaTypeId<TDate>())
        return value.value<TDate>().date();
    if (type == qMetaTypeId<TTime>())
        return value.value<TTime>().time();
    return value;
}

void TSQLQuery::ReadOnlyError() const
{
    // The single place where the refusal is raised, so that each editing hook gives the same
    // message.
    throw Exception(QStringLiteral("Результат запроса нельзя изменять"));
}

void TSQLQuery::InternalSetValue(int, TField *, const QVariant &)
{
    ReadOnlyError();
}

void TSQLQuery::InternalInsert(int)
{
    ReadOnlyError();
}

void TSQLQuery::InternalPost(int, bool)
{
    ReadOnlyError();
}

// Does nothing instead of raising: as no change can be made, there is none to undo.
void TSQLQuery::InternalCancel(int, bool)
{
}

void TSQLQuery::InternalDelete(int)
{
    ReadOnlyError();
}
