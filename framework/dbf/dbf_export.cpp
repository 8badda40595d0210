/*
 * Copies a data set into a DBF table. DbfFieldsOf turns the source's columns into field
 * descriptions, from the engine's column types for a TSQLQuery and from the data set's own field
 * types for other sources. ExportDataSetToDbf takes those fields or a caller's template, pairs
 * each field with a source column and hands the values row by row to a TDbfWriter. The writer
 * works on a temporary file until Finish, so an exception on the way leaves an earlier table at
 * the path as it was.
 */
#include "dbf_export.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"
#include "sql/sql_query.h"
#include "txt/fw_codepage.h"

namespace {

// Digits the storage of a NUMERIC or DECIMAL holds: the engine names no
// precision for a result column, and this much always fits.
int StorageDigits(TDBFieldType type)
{
    switch (type) {
    case TDBFieldType::SmallInt: return 5;
    case TDBFieldType::Integer: return 10;
    default: return 18;
    }
}

[[noreturn]] void RefuseBinary(const QString &column)
{
    throw Exception(
        QStringLiteral("Колонка %1 содержит двоичные данные: в таблицу DBF её выгрузить нельзя").arg(column));
}

TDbfField FieldOfEngineColumn(const TDBFieldInfo &info, bool datesAsText)
{
    // This mode answers only for the types it treats differently; the others go on to the common
    // switch below.
    if (datesAsText) {
        switch (info.type) {
        case TDBFieldType::Date: return {info.name, 'C', 10, 0};
        case TDBFieldType::BinaryBlob:
        case TDBFieldType::Unknown: return {info.name, 'C', 254, 0};
        default: break;
        }
    }
    switch (info.type) {
    case TDBFieldType::Char:
    case TDBFieldType::VarChar: return {info.name, 'C', qBound(1, info.size, 254), 0};
    case TDBFieldType::TextBlob: return {info.name, 'C', 254, 0};
    case TDBFieldType::SmallInt:
    case TDBFieldType::Integer:
    case TDBFieldType::BigInt:
        // The 2 extra places are for the sign and the decimal point: an INTEGER with scale -2
        // gives N(12, 2), just enough for "-21474836.48".
        if (info.scale < 0)
            return {info.name, 'N', StorageDigits(info.type) + 2, -info.scale};
        // Each width holds the longest value with its minus: "-32768" takes 6, "-2147483648" takes
        // 11, "-9223372036854775808" takes 20.
        return {info.name, 'N',
                info.type == TDBFieldType::SmallInt  ? 6
                : info.type == TDBFieldType::Integer ? 11
                                                     : 20,
                0};
    case TDBFieldType::Float:
    case TDBFieldType::Double: return {info.name, 'F', 20, 6};
    case TDBFieldType::Date: return {info.name, 'D', 8, 0};
    // 19 characters are the length of "dd.MM.yyyy hh:mm:ss", the text TDbfWriter puts into a C
    // field for a date-time.
    case TDBFieldType::Timestamp: return {info.name, 'C', 19, 0};
    case TDBFieldType::Time: return {info.name, 'C', 8, 0};
    case TDBFieldType::Boolean: return {info.name, 'L', 1, 0};
    case TDBFieldType::Null: return {info.name, 'C', 1, 0};
    default: RefuseBinary(info.name);
    }
}

TDbfField FieldOfDataSetField(const TField *field, bool datesAsText)
{
    const TFieldDef def{field->FieldName(), field->DataType(), field->Size()};
    if (datesAsText) {
        switch (def.DataType) {
        case TFieldType::Date: return {def.Name, 'C', 10, 0};
        case TFieldType::Blob:
        case TFieldType::Graphic:
        case TFieldType::Unknown: return {def.Name, 'C', 254, 0};
        default: break;
        }
    }
    switch (def.DataType) {
    // A field that declares no size gets the widest C field, since its texts may have any length.
    case TFieldType::String: return {def.Name, 'C', def.Size > 0 ? qMin(def.Size, 254) : 254, 0};
    case TFieldType::Memo: return {def.Name, 'C', 254, 0};
    case TFieldType::Integer: return {def.Name, 'N', 11, 0};
    case TFieldType::LargeInt: return {def.Name, 'N', 20, 0};
    case TFieldType::Float:
    case TFieldType::Currency: return {def.Name, 'F', 20, 6};
    case TFieldType::Date: return {def.Name, 'D', 8, 0};
    case TFieldType::Time: return {def.Name, 'C', 8, 0};
    case TFieldType::DateTime: return {def.Name, 'C', 19, 0};
    case TFieldType::Boolean: return {def.Name, 'L', 1, 0};
    default: RefuseBinary(def.Name);
    }
}

// The cut is made on Windows-1251 bytes, as for field names in the table, so a column
// CUSTOMER_NAME can be found under the template's CUSTOMER_N.
QString CutName(const QString &name)
{
    return FromCp1251(ToCp1251(name).left(10));
}

} // namespace

QVector<TDbfField> DbfFieldsOf(TDataSet *source, bool datesAsText)
{
    QVector<TDbfField> fields;
    auto *query = dynamic_cast<TSQLQuery *>(source);
    const int count = query ? query->ColumnCount() : source->FieldCount();
    QStringList taken;
    for (int i = 0; i < count; ++i) {
        TDbfField field = query ? FieldOfEngineColumn(query->ColumnInfo(i), datesAsText)
                                : FieldOfDataSetField(source->Field(i), datesAsText);
        // UniqueDbfFieldName adds each result to taken, so a later column whose name is cut to the
        // same ten bytes gets a number.
        field.Name = UniqueDbfFieldName(field.Name, taken);
        fields << field;
    }
    return fields;
}

void ExportDataSetToDbf(TDataSet *source, const QString &path, const QVector<TDbfField> *templateFields,
                        const QDate &lastUpdate, bool datesAsText)
{
    const QVector<TDbfField> fields = templateFields ? *templateFields : DbfFieldsOf(source, datesAsText);
    auto *query = dynamic_cast<TSQLQuery *>(source);
    const int columns = query ? query->ColumnCount() : source->FieldCount();
    // The source column of each field (-1: the field stays empty).
    QVector<int> columnOf(fields.size(), -1);
    if (templateFields) {
        for (int f = 0; f < fields.size(); ++f) {
            // The search stops at the first column that matches by full or by cut name, so the
            // leftmost one wins even if a later column matches exactly.
            for (int c = 0; c < columns && columnOf[f] < 0; ++c) {
                const QString name = query ? query->ColumnName(c) : source->Field(c)->FieldName();
                if (name.compare(fields.at(f).Name, Qt::CaseInsensitive) == 0 ||
                    CutName(name).compare(fields.at(f).Name, Qt::CaseInsensitive) == 0)
                    columnOf[f] = c;
            }
        }
    } else {
        // DbfFieldsOf gives one field per column in the same order, so the numbers agree.
        for (int f = 0; f < fields.size(); ++f)
            columnOf[f] = f;
    }

    TDbfWriter writer(path, fields, lastUpdate);
    if (query) {
        // A streaming query is read on from its current row; only a query that is not streaming is
        // first put back to its beginning.
        if (!query->Streaming())
            query->First();
        while (query->HasRow()) {
            writer.AppendRecord();
            for (int f = 0; f < columnOf.size(); ++f) {
                if (columnOf.at(f) >= 0)
                    writer.SetValue(f, query->RawValue(columnOf.at(f)));
            }
            query->NextRow();
        }
    } else {
        // Rows are read by their number here, without moving through the source with First or
        // NextRow.
        const int rows = source->RecordCount();
        for (int row = 0; row < rows; ++row) {
            writer.AppendRecord();
            for (int f = 0; f < columnOf.size(); ++f) {
                if (columnOf.at(f) >= 0)
                    writer.SetValue(f, source->ValueAt(row, source->Field(columnOf.at(f))));
            }
        }
    }
    // Without this call the writer's destructor would delete the temporary file and no table would
    // appear at path.
    writer.Finish();
}
