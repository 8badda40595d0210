// The table-structure check of the database sessions: a declarative
// mapper's columns against the table's metadata.

#include "sd_session.h"

#include "db/db_sqltext.h"
#include "fw_services.h"
#include "sql_object.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>

namespace {

// Decides which parameters go through the precision rules: both GetColumnType and both
// ColumnTypeMatches versions ask here, so a field type added to the list changes the DDL and the
// comparison together.
bool IsNumber(TFieldType type)
{
    return type == TFieldType::Integer || type == TFieldType::Float || type == TFieldType::LargeInt;
}

bool IsTime(TFieldType type)
{
    return type == TFieldType::Date || type == TFieldType::Time || type == TFieldType::DateTime;
}

// Numbers without a precision are taken as (18,6), on the parameter itself.
void DefaultPrecision(TSQLParam *param)
{
    // Only Precision is tested, so a scale set without a precision is overwritten: (0,2) becomes
    // (18,6).
    if (param->Precision == 0) {
        param->Precision = 18;
        param->NumericScale = 6;
    }
}

// A number declared without a precision stands for (18,6), the type it is
// given, so a column made that way matches it on every later check.
bool PrecisionMatches(const TSQLParam *param, int precision, int scale)
{
    // Once GetColumnType has written (18,6) onto a parameter it counts as declared, yet both
    // branches below give the same answer for it as for an undeclared one, so the order of the
    // calls does not matter.
    const bool declared = param->Precision != 0;
    if (precision != 0) {
        // A column precision above 18 is compared as 18, so a (19,6) column matches an undeclared
        // number. A parameter declared (10,2) needs a column of exactly (10,2).
        return qMin(precision, 18) == (declared ? param->Precision : 18) &&
               scale == (declared ? param->NumericScale : 6);
    }
    // A precision of 0 means the metadata gives no figure; only a parameter that stands for (18,6)
    // accepts such a column.
    return !declared || (param->Precision == 18 && param->NumericScale == 6);
}

void AppendAlterLog(const QString &text)
{
    QFile file(QDir(ProgramFolder()).filePath(QStringLiteral("alter.log")));
    // When the log cannot be opened the text is dropped silently, so a locked log does not stop
    // the structure pass.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(ToCp1251(text + QLatin1Char('\n')));
}

} // namespace

// --- InterBase forms (also those of the generic and SQL Server sessions) ---

QString TSDSession::GetColumnsSQL() const
{
    // The length of a text column is read in characters: in a UTF8 database
    // rdb$field_length counts bytes.
    return QStringLiteral(
        "select f.rdb$field_name column_name,  fs.rdb$field_type data_type,        "
        "coalesce(fs.rdb$character_length, fs.rdb$field_length) data_length, fs.rdb$field_precision data_precision,        "
        "fs.rdb$field_scale data_scale,  fs.rdb$field_sub_type data_sub_type,        f.rdb$null_flag nullable   "
        "from rdb$relation_fields f        left join rdb$fields fs on fs.rdb$field_name = f.rdb$field_source  "
        "where f.rdb$relation_name = :table_name order by f.rdb$field_position");
}

// Follows each foreign key to the unique or primary constraint it points at; that constraint's
// table is the referenced one. The column comes from the segments of the key's index, so a key
// over two columns gives two rows. ReadTableMetadata reads the result by the aliases column_name
// and table_name.
QString TSDSession::GetForeignKeysSQL() const
{
    return QStringLiteral("select  e.rdb$field_name column_name, c.rdb$relation_name table_name  from  "
                          "rdb$ref_constraints b, rdb$relation_constraints a,        rdb$relation_constraints c, "
                          "rdb$index_segments e where a.rdb$constraint_type = 'FOREIGN KEY'   and a.rdb$constraint_name "
                          "= b.rdb$constraint_name   and b.rdb$const_name_uq=c.rdb$constraint_name   and "
                          "a.rdb$index_name=e.rdb$index_name   and a.rdb$relation_name = :table_name");
}

QString TSDSession::GetAlterColumnFormat() const
{
    // GetColumnDDL fills in the column name and appends the type, as in "ALTER COLUMN PRICE TYPE
    // NUMERIC(10,2)".
    return QStringLiteral("ALTER COLUMN %1 TYPE");
}

QString TSDSession::GetColumnType(TSQLParam *param, bool newColumn) const
{
    Q_UNUSED(newColumn); // texts take the database's character set and collation
    if (param->DataType == TFieldType::String)
        return QStringLiteral("VARCHAR(%1)").arg(param->Size);
    if (IsNumber(param->DataType)) {
        // Has to come before the text is built, which would otherwise carry a precision of 0. The
        // change stays on the mapper's parameter after the call.
        DefaultPrecision(param);
        return QStringLiteral("NUMERIC(%1,%2)").arg(param->Precision).arg(param->NumericScale);
    }
    if (IsTime(param->DataType))
        return QStringLiteral("TIMESTAMP");
    if (param->DataType == TFieldType::Memo)
        return QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    if (param->DataType == TFieldType::Graphic)
        return QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80");
    // Any other field type has no column form here; callers take the empty text as "leave this
    // column out".
    return QString();
}

// Must stay in step with GetColumnType: if a type written there did not match here, the same
// column would be altered again on every check.
bool TSDSession::ColumnTypeMatches(const TSQLParam *param, const TColumnMeta &column) const
{
    const int type = column.dataType.toInt();
    if (param->DataType == TFieldType::String)
        return type == 37 && column.length == param->Size;
    if (IsNumber(param->DataType)) {
        // Firebird stores the scale as a negative number, -2 for NUMERIC(10,2), while the
        // parameter holds 2, hence qAbs. The stored numeric type may be any of those listed;
        // precision and scale decide.
        return PrecisionMatches(param, column.precision, qAbs(column.scale))
               && QList<int>{16, 7, 8, 9, 10, 27, 11}.contains(type);
    }
    if (IsTime(param->DataType))
        return type == 35;
    // Both blob kinds share one type code and the sub type is not compared, so a parameter
    // switched between Memo and Graphic brings no change.
    if (param->DataType == TFieldType::Memo || param->DataType == TFieldType::Graphic)
        return type == 261;
    // This does not lead to an ALTER: GetColumnType has no text for such a field type either, and
    // GetColumnDDL then returns empty.
    return false;
}

// The table name goes into the statement as given, so the caller must have passed it through
// CheckSQLName; the column name is checked here. A missing PRICE column of (10,2) gives "ALTER
// TABLE ORDERS ADD PRICE NUMERIC(10,2)".
QString TSDSession::GetColumnDDL(const QString &table, TSQLParam *param, const TColumnMeta *column) const
{
    const QString name = CheckSQLName(param->Name());
    if (!column) {
        const QString type = GetColumnType(param, true);
        if (type.isEmpty())
            return QString();
        return QStringLiteral("ALTER TABLE ") + table + QLatin1Char(' ') + QStringLiteral("ADD ") + name
               + QLatin1Char(' ') + type;
    }
    if (ColumnTypeMatches(param, *column))
        return QString();
    const QString type = GetColumnType(param, false);
    if (type.isEmpty())
        return QString();
    return QStringLiteral("ALTER TABLE ") + table + QLatin1Char(' ') + GetAlterColumnFormat().arg(name)
           + QLatin1Char(' ') + type;
}

QString TSDSession::GetForeignKeyDDL(const QString &table, const TSQLParam *param) const
{
    // Ends with ";", unlike the column statements, because ForeignKeyStatement may put an index
    // statement after it.
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD FOREIGN KEY (") + CheckSQLName(param->Name())
           + QStringLiteral(") REFERENCES ") + CheckSQLName(param->RefTable) + QLatin1Char(';');
}

QString TSDSession::GetForeignKeyIndexDDL(const QString &, const TSQLParam *, int) const
{
    // Firebird builds an index for a foreign key by itself, so ForeignKeyStatement has nothing to
    // add.
    return QString();
}

QString TSDSession::GetCreateTableSQL(const QString &table, const QString &keyColumn) const
{
    // The bracket stays open: CreateTableScript appends the other columns and closes it. NOT NULL
    // is needed for the primary key that is added afterwards.
    return QStringLiteral(" CREATE TABLE ") + table + QStringLiteral(" (") + QLatin1Char('\n') + QLatin1Char(' ')
           + keyColumn + QLatin1Char(' ') + QStringLiteral("NUMERIC(18,0) NOT NULL");
}

QString TSDSession::GetPrimaryKeyDDL(const QString &table, const QString &keyColumn) const
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD PRIMARY KEY (") + keyColumn
           + QLatin1Char(')');
}

// --- Oracle forms ---

QString TSDOraSession::GetColumnsSQL() const
{
    // Oracle keeps unquoted names in upper case, so the bound table name must be upper case to
    // find any row.
    return QStringLiteral("select  column_name, data_type, data_length, data_precision, data_scale, nullable  from  "
                          "user_tab_columns where table_name=:table_name order by column_id ");
}

QString TSDOraSession::GetForeignKeysSQL() const
{
    // Type 'R' marks a referential constraint, and its r_constraint_name leads to the key it
    // refers to and so to the referenced table. The outer join keeps the row when that key is not
    // visible to the user.
    return QStringLiteral("select substr(a.column_name,1,250) column_name,c.table_name  from user_cons_columns a, "
                          "user_constraints b, user_constraints c  where a.constraint_name=b.constraint_name    and "
                          "b.constraint_type='R'    and b.r_constraint_name=c.constraint_name(+)    and "
                          "a.table_name=:table_name");
}

QString TSDOraSession::GetColumnType(TSQLParam *param, bool) const
{
    if (param->DataType == TFieldType::String)
        return QStringLiteral("VARCHAR2(%1)").arg(param->Size);
    if (IsNumber(param->DataType)) {
        // Numbers that stand for (18,6) become a plain NUMBER, and the parameter is left
        // unchanged, unlike in the base version. PrecisionMatches accepts a column without a
        // precision for exactly these parameters.
        if (param->Precision == 0 || (param->Precision == 18 && param->NumericScale == 6))
            return QStringLiteral("NUMBER");
        return QStringLiteral("NUMBER(%1,%2)").arg(param->Precision).arg(param->NumericScale);
    }
    if (IsTime(param->DataType))
        return QStringLiteral("DATE");
    if (param->DataType == TFieldType::Memo)
        return QStringLiteral("LONG");
    if (param->DataType == TFieldType::Graphic)
        return QStringLiteral("LONG RAW");
    return QString();
}

bool TSDOraSession::ColumnTypeMatches(const TSQLParam *param, const TColumnMeta &column) const
{
    // Oracle reports the type by name, which has to equal the word GetColumnType writes, without
    // the length or precision in brackets.
    const QString type = column.dataType.toString();
    if (param->DataType == TFieldType::String)
        return type == QLatin1String("VARCHAR2") && column.length == param->Size;
    // The scale is compared with its sign, since Oracle reports decimal places as a positive
    // number.
    if (IsNumber(param->DataType))
        return PrecisionMatches(param, column.precision, column.scale) && type == QLatin1String("NUMBER");
    if (IsTime(param->DataType))
        return type == QLatin1String("DATE");
    if (param->DataType == TFieldType::Memo)
        return type == QLatin1String("LONG");
    if (param->DataType == TFieldType::Graphic)
        return type == QLatin1String("LONG RAW");
    return false;
}

QString TSDOraSession::GetForeignKeyIndexDDL(const QString &table, const TSQLParam *param, int number) const
{
    // The number stands before the table name so that the cut to 29 characters, inside Oracle's
    // classic limit of 30, cannot remove it; indexes of one table thus keep different names.
    // Parameter 3 of ORDERS gives XFK_5_ORDERS.
    const QString name = (QStringLiteral("XFK_") + QString::number(number + 2) + QLatin1Char('_') + table).left(29);
    return QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + table + QLatin1Char('(')
           + CheckSQLName(param->Name()) + QStringLiteral(");");
}

QString TSDOraSession::GetCreateTableSQL(const QString &table, const QString &keyColumn) const
{
    // Leaves the bracket open for CreateTableScript, like the base version.
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + QLatin1Char('\n') + QLatin1Char(' ')
           + keyColumn + QLatin1Char(' ') + QStringLiteral("NUMBER(19) NOT NULL");
}

// --- the check ---

QString TSDSession::ForeignKeyStatement(const QString &table, const TSQLParam *param, int number) const
{
    QString statement = GetForeignKeyDDL(table, param);
    const QString index = GetForeignKeyIndexDDL(table, param, number);
    // With an index the result holds two statements, each ended by ";", so whoever runs it must
    // split it first.
    if (!index.isEmpty())
        statement += QLatin1Char('\n') + index;
    return statement;
}

QString TSDSession::CreateTableScript(TSQLObjectBase *mapper) const
{
    const QString table = CheckSQLName(mapper->GetTableName()).toUpper();
    const QString key = CheckSQLName(mapper->GetIDFieldName()).toUpper();
    QString create = GetCreateTableSQL(table, key);
    QStringList foreignKeys;
    for (int i = 0; i < mapper->Params.Count(); ++i) {
        TSQLParam *param = mapper->Params.GetItem(i);
        if (!param->DBCheck)
            continue;
        // May also write the default precision onto the parameter.
        const QString type = GetColumnType(param, true);
        // A column without an SQL type has no place in the table.
        if (!type.isEmpty())
            create += QStringLiteral(", ") + QLatin1Char('\n') + QLatin1Char(' ') + CheckSQLName(param->Name()).toUpper()
                      + QLatin1Char(' ') + type;
        // The position counts unchecked parameters too, just as in SyncTableStructure, so an index
        // gets the same name whether its key comes with a new table or is added later.
        if (!param->RefTable.isEmpty())
            foreignKeys << ForeignKeyStatement(table, param, i);
    }
    create += QLatin1Char('\n') + QStringLiteral(")");
    // The primary key comes before the foreign keys because a key that refers back to this same
    // table needs it in place.
    QStringList statements{create, GetPrimaryKeyDDL(table, key)};
    statements << foreignKeys;
    return statements.join(QStringLiteral(";\n"));
}

void TSDSession::ReadTableMetadata(const QString &table, QList<TColumnMeta> &columns,
                                   QList<QPair<QString, QString>> &keys)
{
    // Stands outside the try block: if the connection cannot be opened, no transaction has started
    // that would need a rollback.
    OpenServiceConnection();
    try {
        m_serviceTransaction.Start();
        TDBQuery query(m_serviceTransaction);
        query.SetSQL(GetColumnsSQL());
        query.SetParam(QStringLiteral("table_name"), table);
        query.Open();
        while (!query.Eof()) {
            TColumnMeta column;
            // Firebird's system tables hold names padded with blanks; untrimmed, they would not
            // equal the parameter names.
            column.name = query.AsString(QStringLiteral("column_name")).trimmed();
            column.dataType = query.Value(QStringLiteral("data_type"));
            // Only a type name is trimmed; a numeric code keeps its type for the toInt of the
            // comparison.
            if (column.dataType.userType() == QMetaType::QString)
                column.dataType = column.dataType.toString().trimmed();
            column.length = query.AsInt64(QStringLiteral("data_length"));
            column.precision = query.AsInteger(QStringLiteral("data_precision"));
            column.scale = query.AsInteger(QStringLiteral("data_scale"));
            columns << column;
            query.Next();
        }
        query.SetSQL(GetForeignKeysSQL());
        query.SetParam(QStringLiteral("table_name"), table);
        query.Open();
        while (!query.Eof()) {
            keys << qMakePair(query.AsString(QStringLiteral("column_name")).trimmed(),
                              query.AsString(QStringLiteral("table_name")).trimmed());
            query.Next();
        }
        query.Close();
        // Ends the reading transaction before any structure change runs on the same connection.
        m_serviceTransaction.Commit();
    } catch (...) {
        m_serviceTransaction.Rollback();
        // A failed read ends the whole check, whereas a failed change is only logged: without the
        // metadata, existing columns would look missing.
        throw;
    }
}

// Either collects a proposal or runs the statement, depending on whether a list is given.
void TSDSession::ApplyStructureChange(QStringList *ddl, QStringList *info, int kind, const QString &statement,
                                      const QString &infoLine)
{
    // Empty means the column already fits or its type has no SQL form.
    if (statement.isEmpty())
        return;
    if (ddl) {
        // The digit is joined without a separator, as in "2ALTER TABLE ...", so a reader must cut
        // off exactly one character. When both lists are given, each statement gets its info line
        // in the same call, which keeps the entries in step.
        ddl->append(QString::number(kind) + statement);
        if (info)
            info->append(infoLine);
        return;
    }
    // Logged before it runs, so that a failure message follows the statement it belongs to.
    AppendAlterLog(statement);
    // Each statement goes alone and without its terminator: the engine takes
    // one statement at a time.
    QString script = statement;
    while (!script.trimmed().isEmpty()) {
        QString single;
        // Takes the statement off the front of script; the loop ends only because script gets
        // shorter.
        ExtractNextStatement(script, single);
        if (single.trimmed().isEmpty())
            continue;
        // The try block covers one statement, so after a failed foreign key its index is still
        // attempted.
        try {
            RunOnService(single);
        } catch (const Exception &error) {
            AppendAlterLog(error.message());
        }
    }
}

// Reads the metadata once, then goes through the checked parameters, comparing first the column
// and then its foreign key. Columns of the table that no parameter names are left alone.
void TSDSession::SyncTableStructure(TSQLObjectBase *mapper, QStringList *ddl, QStringList *info)
{
    const QString tableName = CheckSQLName(mapper->GetTableName());
    // The upper-case form is for the metadata queries and the create script; changes to an
    // existing table use the name as the mapper gives it.
    const QString table = tableName.toUpper();
    QList<TColumnMeta> columns;
    QList<QPair<QString, QString>> keys;
    ReadTableMetadata(table, columns, keys);

    // No columns is taken to mean no table. Creating one is only ever proposed, so without a DDL
    // list the check stops here.
    if (columns.isEmpty()) {
        // A mapper that never named its table has none to create.
        if (!ddl || QStringLiteral("T") + table == mapper->ClassName().toUpper())
            return;
        ApplyStructureChange(ddl, info, 0, CreateTableScript(mapper), table);
        return;
    }
    for (int i = 0; i < mapper->Params.Count(); ++i) {
        TSQLParam *param = mapper->Params.GetItem(i);
        if (!param->DBCheck)
            continue;
        const TColumnMeta *column = nullptr;
        for (const TColumnMeta &candidate : std::as_const(columns)) {
            if (candidate.name.compare(param->Name(), Qt::CaseInsensitive) == 0) {
                // Points into columns, which must not be changed while the pointer is in use.
                column = &candidate;
                break;
            }
        }
        const QString statement = GetColumnDDL(tableName, param, column);
        const QString infoLine = param->Name() + QLatin1Char(' ') + GetColumnType(param, false);
        // The column goes before its foreign key, since a key on a newly added column needs that
        // column to exist.
        ApplyStructureChange(ddl, info, column ? 1 : 2, statement, infoLine);
        if (param->RefTable.isEmpty())
            continue;
        bool hasKey = false;
        // Both column and referenced table must agree: a key from the same column to another table
        // does not count, and the declared one is added beside it.
        for (const auto &key : std::as_const(keys)) {
            if (key.first.compare(param->Name(), Qt::CaseInsensitive) == 0
                && key.second.compare(param->RefTable, Qt::CaseInsensitive) == 0) {
                hasKey = true;
                break;
            }
        }
        if (!hasKey)
            ApplyStructureChange(ddl, info, 3, ForeignKeyStatement(tableName, param, i), param->RefTable);
    }
}
