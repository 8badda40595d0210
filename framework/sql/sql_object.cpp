/*
 * Runs a mapper's statements and moves values between rows, parameters and objects. WriteFields
 * fills Params, the SQL getters build their text from the parameter names, and Run hands both to
 * the session. Rows come back through ReadFields, whose accessors look at the current row while
 * m_reading is set and at Params otherwise. One own query serves loads, key statements and
 * selections alike, so a new statement into it ends the selection that was being fetched.
 */
#include "sql_object.h"

#include "db/db_datetime.h"
#include "db/db_dialect.h"
#include "db/db_monitor.h"
#include "sql_files.h"
#include "sql_sequences_book.h"
#include "sql_session.h"

#include <cmath>

TObjectID IDFromValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return TObjectID();
    const int type = value.userType();
    if (type == qMetaTypeId<TObjectID>())
        return value.value<TObjectID>();
    // Whole numbers skip the conversion to double below, which would lose digits above 2^53.
    if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Short)
        return TObjectID::fromInt(value.toLongLong());
    if (type == QMetaType::QString)
        return StrToID(value.toString());
    // With the scale of 10000, 12.3456 becomes 123456. The product is rounded, not cut, because a
    // double may land just under the whole number.
    return TObjectID::fromRaw(std::llround(value.toDouble() * double(TObjectID::Scale)));
}

TSQLObjectBase::TSQLObjectBase(TDMSession *session) : TDMObject(session)
{
    // A null session also casts to null, so both cases reach the exception below, which shows a
    // missing session as nil.
    m_sqlSession = dynamic_cast<TSQLSession *>(session);
    // The mapper's own class is not built yet here: the message names the
    // session that cannot serve it.
    if (!m_sqlSession)
        throw Exception(QStringLiteral("Сессия не выполняет SQL-запросы: ") +
                        (session ? session->ClassName() : QStringLiteral("nil")));
    m_query = m_sqlSession->CreateQuery();
    m_query->SetForwardOnly(true);
}

TSQLObjectBase::~TSQLObjectBase() = default;

TSQLSession *TSQLObjectBase::SQLSession() const
{
    return m_sqlSession;
}

QString TSQLObjectBase::GetTableName()
{
    return ClassName().mid(1);
}

TSQLQuery *TSQLObjectBase::SQLDataSet(TDataSet *dataset) const
{
    // Null stays null, which Run takes as the mapper's own query; a dataset of another kind raises
    // instead of being replaced by it.
    if (!dataset)
        return nullptr;
    auto *query = dynamic_cast<TSQLQuery *>(dataset);
    if (!query)
        throw Exception(ClassName() + QStringLiteral(": набор данных не является SQL-запросом"));
    return query;
}

void TSQLObjectBase::Run(const QString &sql, TPDObject *object, const QString &caption, const TSQLParams *params,
                         TSQLQuery *dataset)
{
    TSQLQuery *target = dataset ? dataset : m_query.get();
    // The pointers are compared, so passing the mapper's own query explicitly counts as own too.
    // Only then is the row count restarted and NewResult called; a statement into a caller's
    // dataset leaves the state of the mapper's selection alone.
    m_externalDataset = target != m_query.get();
    if (!m_externalDataset) {
        m_fetched = 0;
        NewResult();
    }
    TSQLSession *session = SQLSession();
    session->EnsureTransaction();
    if (SQLMonitorAssigned()) {
        // Reported before execution, so a failing statement stands in the monitor with its values
        // ahead of its error text. params must not be null here; both callers see to that.
        const TSQLMonitorParams shown = params->MonitorParams();
        SQLMonitorReport(session, sql, caption, &shown, object);
    }
    try {
        session->ExecuteSQL(target, sql, params, object);
    } catch (const EAbort &) {
        // An abort is passed on as it is, without being reported as an error.
        throw;
    } catch (const Exception &error) {
        if (SQLMonitorAssigned())
            SQLMonitorReport(session, error.message(), caption);
        // The caller gets only the silent abort; the error text goes to the monitor above, when
        // one is assigned.
        Abort();
    }
}

void TSQLObjectBase::RunSQL(const QString &sql, TPDObject *object, const QString &caption, TSQLQuery *dataset)
{
    Run(sql, object, caption, &Params, dataset);
}

void TSQLObjectBase::RunSQLParams(const QString &sql, const QString &caption, const TSQLParams *params,
                                  TSQLQuery *dataset)
{
    // Stands in for a null list, since Run dereferences params.
    TSQLParams none;
    Run(sql, nullptr, caption, params ? params : &none, dataset);
}

QString TSQLObjectBase::GetSelectAllSQL()
{
    return QStringLiteral("SELECT * FROM ") + GetTableName();
}

QString TSQLObjectBase::GetSelectByIDSQL()
{
    return GetSelectAllSQL() + QStringLiteral(" WHERE ") + GetIDFieldName() + QStringLiteral("=:ID");
}

QString TSQLObjectBase::GetInsertSQL()
{
    // The text is kept for the life of the mapper, so WriteFields has to write the same set of
    // names each time; one first written later would be missing from it. The key value is always
    // named :ID, whatever its column is called. Key ID with parameters NAME and CITY gives
    // (ID,NAME,CITY) VALUES (:ID, :NAME, :CITY).
    if (m_insertSQL.isEmpty()) {
        QString columns = GetIDFieldName();
        QString values = QStringLiteral(":ID");
        for (int i = 0; i < Params.Count(); ++i) {
            const QString &name = Params.GetItem(i)->Name();
            columns += QLatin1Char(',') + name;
            values += QStringLiteral(", :") + name;
        }
        m_insertSQL = QStringLiteral("INSERT INTO ") + GetTableName() + QStringLiteral(" (") + columns
                      + QStringLiteral(") VALUES (") + values + QLatin1Char(')');
    }
    return m_insertSQL;
}

QString TSQLObjectBase::GetUpdateSQL()
{
    // Kept after the first call under the same rule as the insert text. NAME and CITY give SET
    // NAME=:NAME,CITY=:CITY, and the key appears only in the condition.
    if (m_updateSQL.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < Params.Count(); ++i) {
            const QString &name = Params.GetItem(i)->Name();
            sets << name + QStringLiteral("=:") + name;
        }
        m_updateSQL = QStringLiteral("UPDATE ") + GetTableName() + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                      + QStringLiteral(" WHERE ") + GetIDFieldName() + QStringLiteral("=:ID");
    }
    return m_updateSQL;
}

QString TSQLObjectBase::GetDeleteSQL()
{
    return QStringLiteral("DELETE FROM ") + GetTableName() + QStringLiteral(" WHERE ") + GetIDFieldName()
           + QStringLiteral("=:ID ");
}

void TSQLObjectBase::SyncStructure(QStringList *, QStringList *)
{
}

// --- accessors ---

QVariant TSQLObjectBase::ReadValue(const QString &name) const
{
    // This flag lets one ReadFields serve both a fetched row and CopyProperties, which reads back
    // the parameters just written.
    if (m_reading)
        return m_query->RawValue(name);
    const TSQLParam *param = Params.FindParam(name);
    return param ? param->Value : QVariant();
}

int TSQLObjectBase::ReadInteger(const QString &name) const
{
    const QVariant value = ReadValue(name);
    // Goes through double, so fractions and decimal texts are rounded, halves away from zero: 2.5
    // gives 3 and -2.5 gives -3.
    return value.isNull() ? 0 : int(std::llround(value.toDouble()));
}

QString TSQLObjectBase::ReadString(const QString &name) const
{
    const QVariant value = ReadValue(name);
    if (value.userType() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.isNull() ? QString() : value.toString();
}

TDateTime TSQLObjectBase::ReadDateTime(const QString &name) const
{
    const QVariant value = ReadValue(name);
    return value.isNull() ? TDateTime() : TDBDateTimeValue(value);
}

double TSQLObjectBase::ReadFloat(const QString &name) const
{
    const QVariant value = ReadValue(name);
    // WriteID stores a TObjectID in the parameter, a type that QVariant does not turn into a
    // double by itself.
    if (value.userType() == qMetaTypeId<TObjectID>())
        return value.value<TObjectID>().toDouble();
    return value.isNull() ? 0.0 : value.toDouble();
}

TObjectID TSQLObjectBase::ReadID(const QString &name) const
{
    return IDFromValue(ReadValue(name));
}

QByteArray TSQLObjectBase::ReadPicture(const QString &name) const
{
    const QVariant value = ReadValue(name);
    return value.isNull() ? QByteArray() : value.toByteArray();
}

void TSQLObjectBase::WriteInteger(const QString &name, int value)
{
    Params.Ensure(TFieldType::Integer, name)->Value = value;
}

void TSQLObjectBase::WriteString(const QString &name, const QString &value)
{
    qsizetype end = value.size();
    // Only spaces are cut; trailing tabs and line breaks stay. A text of nothing but spaces ends
    // as an empty string.
    while (end > 0 && value.at(end - 1) == QLatin1Char(' '))
        --end;
    Params.Ensure(TFieldType::String, name)->Value = value.left(end);
}

void TSQLObjectBase::WriteDateTime(const QString &name, TDateTime value)
{
    Params.Ensure(TFieldType::DateTime, name)->Value = QVariant::fromValue(value);
}

void TSQLObjectBase::WriteFloat(const QString &name, double value)
{
    Params.Ensure(TFieldType::Float, name)->Value = value;
}

void TSQLObjectBase::WriteID(const QString &name, TObjectID value)
{
    TSQLParam *param = Params.Ensure(TFieldType::Float, name);
    // Identifier 0 still leaves a parameter behind, only without a value, so its column does not
    // drop out of the insert and update texts built from Params.
    param->Value = value.isNull() ? QVariant() : QVariant::fromValue(value);
}

void TSQLObjectBase::WritePicture(const QString &name, const QByteArray &bitmap)
{
    Params.Ensure(TFieldType::Graphic, name)->Value = bitmap;
}

int TSQLObjectBase::RecordCount() const
{
    if (!m_query->HasRow())
        return 0;
    // A cursor reports a negative count, so its rows are kept before they are counted. Although
    // the method is const, it thereby ends the direct reading from the cursor.
    m_query->KeepRows();
    return m_query->ResultRowCount();
}

// Runs first in both AfterCommit and AfterRollback, ahead of the base class, so that a half-read
// selection can still be fetched afterwards.
void TSQLObjectBase::KeepCursorRows()
{
    // A cursor read to its end has no rows left to keep: it is released, as
    // a fetch past the last row releases it, with no empty dataset built.
    if (m_query->Streaming() && !m_query->HasRow())
        m_query->CloseResult();
    else
        m_query->KeepRows();
}

void TSQLObjectBase::AfterCommit()
{
    KeepCursorRows();
    TDMObject::AfterCommit();
}

void TSQLObjectBase::AfterRollback()
{
    KeepCursorRows();
    TDMObject::AfterRollback();
}

// --- the storage contract ---

bool TSQLObjectBase::LoadRecord(TPDObject *object)
{
    RunSQL(GetSelectByIDSQL(), object, QString(), nullptr);
    bool found = false;
    {
        // The inner scope limits the flag to ReadFields; accessors called after it look at Params
        // again.
        TFlagGuard reading(m_reading);
        if (m_query->HasRow()) {
            ReadFields(object);
            found = true;
        }
    }
    m_query->CloseResult();
    return found;
}

void TSQLObjectBase::RunKeyStatement(const QString &sql, TPDObject *object)
{
    RunSQL(sql, object, QString(), nullptr);
    // A key statement leaves no rows to fetch, so the own query is released at once.
    m_query->CloseResult();
}

void TSQLObjectBase::InsertRecord(TPDObject *object)
{
    // The order matters: clearing removes values left by another object or selection, and
    // WriteFields must come before GetInsertSQL, which takes its column names from Params on first
    // use.
    ClearParams();
    WriteFields(object);
    RunKeyStatement(GetInsertSQL(), object);
}

void TSQLObjectBase::UpdateRecord(TPDObject *object)
{
    ClearParams();
    WriteFields(object);
    RunKeyStatement(GetUpdateSQL(), object);
}

void TSQLObjectBase::DeleteRecord(TPDObject *object)
{
    ClearParams();
    // The default delete text names only :ID, but an overriding GetDeleteSQL can refer to any
    // field written here.
    WriteFields(object);
    RunKeyStatement(GetDeleteSQL(), object);
}

TObjectID TSQLObjectBase::GetNextID()
{
    // The default is stored back, so a step of 0 never reaches the sequence and later calls find
    // the default already set.
    if (IncObjectID == 0)
        IncObjectID = DefaultIncObjectID;
    const int increment = IncObjectID;
    TSQLSession *session = SQLSession();
    const QString table = GetTableName();
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, MonitorNextIDLine(UseSeparateID, table));
    if (UseSeparateID == IDModeShared || UseSeparateID == IDModePerTable)
        return session->GetSequenceValue(IDSequenceName(UseSeparateID, table), increment);

    // The sequence book: its query "GetNextID" gives the next value.
    TSQLQuery *shared = session->SharedQuery();
    // Runs in the session's shared query, so a selection being fetched from the mapper's own query
    // is not disturbed. The sequence name goes in as the script variable Name.
    OpenClassSQLFile(session, &SequencesBookClass(), shared, IDSequenceName(UseSeparateID, table),
                     QStringLiteral("Name"), QStringLiteral("GetNextID"));
    // A missing row raises, so that it cannot pass for a valid new identifier.
    if (!shared->Active() || shared->Eof())
        throw Exception(QStringLiteral("Последовательность OBJECTID_") + table + QStringLiteral(" не найдена."));
    return IDFromValue(shared->RawValue(0));
}

bool TSQLObjectBase::GetNotEof()
{
    return m_query->HasRow();
}

void TSQLObjectBase::FindFixedColumns()
{
    // The columns of one preparation stand where they stood in its results
    // before; results without that name are looked at each time.
    const quint64 columns = m_query->ColumnsNumber();
    if (columns != 0 && m_fixedColumnsOf == columns)
        return;
    // FetchRecord tests only the OWNER and CHANGETIME positions for being negative, so a selection
    // may leave those two out but is expected to bring the key column.
    m_idColumn = m_query->ColumnIndex(GetIDFieldName());
    m_ownerColumn = m_query->ColumnIndex(QStringLiteral("OWNER"));
    m_changeTimeColumn = m_query->ColumnIndex(QStringLiteral("CHANGETIME"));
    m_fixedColumnsOf = columns;
}

void TSQLObjectBase::ReportReadProgress(TPDObject *object, bool &cancel)
{
    const int count = m_query->ResultRowCount();
    if (count < 0) {
        // A cursor does not tell its length: past the size that shows progress,
        // the rows read are counted without a share.
        if (m_fetched > 500000 && m_fetched % 50 == 0)
            Session()->DoProgress(object->GetClass().GetClassCaption() + QStringLiteral(": чтение"), m_fetched, 0,
                                  cancel);
        return;
    }
    if (count <= 500000)
        return;
    if (m_fetched == count - 1) {
        Session()->DoProgress(QString(), 0, 0, cancel);
    } else if (m_fetched % 50 == 0) {
        // The product is taken in 64 bits, as an int would overflow from about 21.5 million rows
        // on. 300000 of 600000 rows gives 50.
        Session()->DoProgress(object->GetClass().GetClassCaption() + QStringLiteral(": чтение"), m_fetched,
                              quint16(qint64(m_fetched) * 100 / count), cancel);
    }
}

bool TSQLObjectBase::FetchRecord(TPDObject *object)
{
    bool cancel = false;
    // At the end of the selection progress is reported with an empty text and the result is
    // released. A cancel is not looked at here, since nothing is left to stop.
    if (!GetNotEof()) {
        Session()->DoProgress(QString(), 0, 0, cancel);
        m_query->CloseResult();
        return false;
    }
    FindFixedColumns();
    // The usual column kinds are read without a QVariant.
    qint64 id = 0;
    SetObjectID(object, m_query->RawInteger(m_idColumn, id) ? TObjectID::fromInt(id)
                                                            : IDFromValue(m_query->RawValue(m_idColumn)));
    if (m_ownerColumn >= 0) {
        QString owner;
        // RawText fails both for NULL and for a column kind it does not read. Only the second
        // needs the slower QVariant; NULL leaves the owner empty. The change time below follows
        // the same pattern.
        if (!m_query->RawText(m_ownerColumn, owner) && !m_query->RawIsNull(m_ownerColumn))
            owner = m_query->RawValue(m_ownerColumn).toString();
        object->SetOwner(owner);
    }
    if (m_changeTimeColumn >= 0) {
        TDateTime changed;
        if (!m_query->RawDateTime(m_changeTimeColumn, changed) && !m_query->RawIsNull(m_changeTimeColumn))
            changed = TDBDateTimeValue(m_query->RawValue(m_changeTimeColumn));
        object->SetChangeTime(changed);
    }
    {
        TFlagGuard reading(m_reading);
        ReadFields(object);
    }
    // The step to the next row must follow all reads above, which look at the current row. The
    // count is raised before the progress report, which therefore works with the number of rows
    // already read.
    m_query->NextRow();
    ++m_fetched;
    if (!m_externalDataset)
        ReportReadProgress(object, cancel);
    // The row is already consumed at this point: the object is filled and the query stands on the
    // next row when the abort is raised.
    if (cancel)
        Abort();
    return true;
}

void TSQLObjectBase::CopyProperties(TPDObject *target, const TPDObject *source, const QMetaObject *)
{
    // The copy goes through Params, so it covers just the fields that the mapper both writes and
    // reads, changed as the write accessors change them, such as trailing blanks cut by
    // WriteString.
    ClearParams();
    // The cast is needed because WriteFields takes a non-const object; an implementation must not
    // modify it.
    WriteFields(const_cast<TPDObject *>(source));
    // A copy may be made while a row is being read. Without clearing the flag, the accessors would
    // fill target from that row instead of from source.
    TFlagGuard notReading(m_reading, false);
    ReadFields(target);
}

void TSQLObjectBase::OpenAll()
{
    // Parameters left from an earlier statement must not go along with this one.
    ClearParams();
    RunSQL(GetSelectAllSQL(), nullptr, QString(), nullptr);
}

namespace {

// Finds the word only when it is set off by spaces or line breaks, so a column such as WHEREABOUTS
// does not count. An overriding GetSelectAllSQL has to write its WHERE in one of these forms to be
// recognised.
bool HasWhere(const QString &sql)
{
    const QString lower = sql.toLower();
    for (const char *mark : {" where ", "\nwhere ", "\nwhere\n", " where\n", "\r\nwhere ", "\r\nwhere\r\n",
                             " where\r\n"}) {
        if (lower.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

} // namespace

void TSQLObjectBase::OpenWhere(const QString &condition)
{
    // An empty condition would leave a bare where at the end of the text, so it selects all rows
    // instead.
    if (condition.isEmpty()) {
        OpenAll();
        return;
    }
    ClearParams();
    const QString selectAll = GetSelectAllSQL();
    // The condition comes without the word where. SELECT * FROM T takes B=2 as where B=2, while a
    // text that already has WHERE A=1 is continued with and B=2.
    RunSQL(selectAll + (HasWhere(selectAll) ? QStringLiteral(" and ") : QStringLiteral(" where ")) + condition, nullptr,
           QString(), nullptr);
}

void TSQLObjectBase::InternalCreateByFilterValues(const QString &, const QVariantList &)
{
    throw Exception(ClassName() + QStringLiteral(".InternalCreateByFilterValues используется только для TSQLObject3"));
}

int TSQLObjectBase::LockRecord(TPDObject *object)
{
    const QString table = GetTableName();
    if (SQLMonitorAssigned())
        SQLMonitorReport(Session(), MonitorLockLine(table));
    return SQLSession()->LockRecord(table, GetIDFieldName(), object);
}

TDataSet *TSQLObjectBase::OpenSQL(const QString &sql, const QString &caption)
{
    RunSQL(sql, nullptr, caption, nullptr);
    // Query() is used rather than m_query because the dataset leaves the mapper here: its
    // remaining rows are kept and no longer hang on the cursor.
    return Query();
}

TDataSet *TSQLObjectBase::OpenSQLParams(const QString &sql, const QString &caption, const TSQLParams *params)
{
    RunSQLParams(sql, caption, params, nullptr);
    return Query();
}

void TSQLObjectBase::ExecSQL(TDataSet *dataset, const QString &sql, const QString &caption)
{
    // The dataset is checked before the statement starts, so one of the wrong kind raises with
    // nothing executed.
    RunSQL(sql, nullptr, caption, SQLDataSet(dataset));
}

void TSQLObjectBase::ExecSQLParams(TDataSet *dataset, const QString &sql, const TSQLParams *params,
                                   const QString &caption)
{
    RunSQLParams(sql, caption, params, SQLDataSet(dataset));
}
