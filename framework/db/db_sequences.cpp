#include "db_sequences.h"
#include "db_datetime.h"

TDBSequences::TDBSequences(TDBTransaction &service, const TSQLDialect &dialect)
    : m_service(service), m_dialect(dialect)
{
}

template<class F>
void TDBSequences::InTransaction(F &&f)
{
    TDBConnection *connection = m_service.Connection();
    if (connection && !connection->IsOpen() && !connection->Params().database.isEmpty()) {
        connection->Open(connection->Params());
    }
    try {
        m_service.Start();
        TDBQuery query(m_service);
        f(query);
        m_service.Commit();
    } catch (...) {
        m_service.Rollback();
        throw;
    }
}

TObjectID TDBSequences::GetValue(const QString &name, qint64 increment, int separateID)
{
    if (name.isEmpty()) {
        return TObjectID::fromInt(1);
    }
    TObjectID result;
    InTransaction([&](TDBQuery &query) {
        query.SetSQL(m_dialect.SequenceReadSQL(name));
        query.Open();
        const bool found = !query.Eof();
        result = TObjectID::fromRaw((found ? query.AsID(0).raw() : 0) + increment * TObjectID::Scale);
        query.Close();
        query.SetSQL(found ? m_dialect.SequenceUpdateSQL(name, result) : m_dialect.SequenceInsertSQL(name, separateID));
        query.Execute();
    });
    return result;
}

void TDBSequences::ReleaseValue(const QString &name, qint64 increment, TObjectID value)
{
    InTransaction([&](TDBQuery &query) {
        query.SetSQL(m_dialect.SequenceReadSQL(name));
        query.Open();
        if (!query.Eof() && query.AsID(0) == value) {
            query.Close();
            query.SetSQL(m_dialect.SequenceUpdateSQL(name, TObjectID::fromRaw(value.raw() - increment * TObjectID::Scale)));
            query.Execute();
        }
    });
}

void TDBSequences::SetValue(const QString &name, TObjectID value)
{
    InTransaction([&](TDBQuery &query) {
        query.SetSQL(m_dialect.SequenceSetReadSQL(name));
        query.Open();
        query.Close();
        query.SetSQL(m_dialect.SequenceSetUpdateSQL(name, value));
        query.Execute();
    });
}

quint8 LockRecordRow(TDBQuery &query, const TSQLDialect &dialect, const QString &table, const QString &keyColumn,
                     TObjectID id, TDateTime changeTime)
{
    const QString sql = dialect.LockRecordSQL(table, keyColumn, id);
    try {
        query.Close();
        query.SetSQL(sql);
        query.Open();
        quint8 result = DBLockOK;
        if (query.Eof()) {
            result = DBLockGone;
        } else if (query.HasField(QStringLiteral("CHANGETIME"))) {
            const TDBTimeParts stored = SplitDateTime(query.AsDateTime(QStringLiteral("CHANGETIME")));
            const TDBTimeParts loaded = SplitDateTime(changeTime);
            if (std::tie(stored.days, stored.msecs) > std::tie(loaded.days, loaded.msecs)) {
                result = DBLockChanged;
            }
        }
        query.Close();
        return result;
    } catch (const EDBError &) {
        query.Close();
        return DBLockFailed;
    }
}
