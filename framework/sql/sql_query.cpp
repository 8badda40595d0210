#include "sql_query.h"

#include "db/db_query.h"
#include "fw_errors.h"

namespace {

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

} // namespace

TSQLQuery::TSQLQuery() = default;

TSQLQuery::~TSQLQuery() = default;

void TSQLQuery::SetSQL(const QString &sql)
{
    Close();
    m_sql = sql;
}

int TSQLQuery::ColumnIndex(const QString &name) const
{
    return m_columnIndex.value(name.toUpper(), -1);
}

QVariant TSQLQuery::RawValue(int column) const
{
    const int row = CurrentRow();
    if (!Active() || row < 0 || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

TDBQuery &TSQLQuery::Engine(TDBTransaction &transaction)
{
    if (!m_engine || &m_engine->Transaction() != &transaction)
        m_engine = std::make_unique<TDBQuery>(transaction);
    return *m_engine;
}

void TSQLQuery::ClearResult()
{
    Close();
    ClearFieldDefs();
    m_columns.clear();
    m_columnIndex.clear();
    m_rows.clear();
    m_rowsAffected = 0;
}

void TSQLQuery::LoadResult(TDBQuery &query)
{
    ClearResult();
    const int count = query.FieldCount();
    m_columns.reserve(count);
    for (int i = 0; i < count; ++i) {
        const TDBFieldInfo info = query.FieldInfo(i);
        m_columns.append({info.name, FieldDefOf(info)});
    }
    // The first column of a name is the one a name finds.
    for (int i = count - 1; i >= 0; --i)
        m_columnIndex.insert(m_columns.at(i).Name.toUpper(), i);
    while (!query.Eof()) {
        QVector<QVariant> row(count);
        for (int i = 0; i < count; ++i)
            row[i] = query.Value(i);
        m_rows.append(std::move(row));
        query.Next();
    }
    query.Close();
    Open();
}

void TSQLQuery::InternalOpen()
{
    ClearFieldDefs();
    for (const Column &column : std::as_const(m_columns))
        AddFieldDef(column.Def);
}

QVariant TSQLQuery::InternalGetValue(int row, const TField *field) const
{
    const int column = field->Index() < m_columns.size() && m_columns.at(field->Index()).Name == field->FieldName()
                           ? field->Index()
                           : ColumnIndex(field->FieldName());
    if (column < 0)
        return QVariant();
    const QVariant &value = m_rows.at(row).at(column);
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

void TSQLQuery::InternalCancel(int, bool)
{
}

void TSQLQuery::InternalDelete(int)
{
    ReadOnlyError();
}
