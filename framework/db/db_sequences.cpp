#include "db_sequences.h"
#include "db_datetime.h"
#include "db_sqltext.h"

#include <QElapsedTimer>

namespace {

// Another client created the row or changed it while this one waited: the
// reservation is tried again and then sees that client's value. A lock held
// for the whole wait goes to the caller (the engine reports both as an update
// conflict; only the time taken tells them apart).
bool LostRace(const EDBError &error, qint64 waitedMSecs, int lockTimeoutSeconds)
{
    if (error.HasGDSCode(DBErrorCode::UniqueKey) || error.HasGDSCode(DBErrorCode::UniqueIndex))
        return true;
    return error.HasGDSCode(DBErrorCode::UpdateConflict) && !error.HasGDSCode(DBErrorCode::LockTimeout)
           && waitedMSecs < qint64(qMax(lockTimeoutSeconds, 0)) * 1000;
}

constexpr int RaceAttempts = 20;

} // namespace

struct TDBSequences::Statements
{
    Statements(TDBTransaction &service, const TSQLDialect &dialect, const QString &name)
        : add(service), value(service)
    {
        add.SetSQL(dialect.SequenceAddSQL(name));
        value.SetSQL(dialect.SequenceValueSQL(name));
    }
    TDBQuery add;
    TDBQuery value;
};

TDBSequences::TDBSequences(TDBTransaction &service, const TSQLDialect &dialect)
    : m_service(service), m_dialect(dialect)
{
}

TDBSequences::~TDBSequences() = default;

template<class F>
void TDBSequences::InTransaction(F &&f)
{
    if (TDBConnection *connection = m_service.Connection())
        connection->OpenOnDemand();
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

TDBSequences::Statements &TDBSequences::StatementsOf(const QString &name)
{
    auto found = m_statements.find(name);
    if (found == m_statements.end())
        found = m_statements.emplace(name, std::make_unique<Statements>(m_service, m_dialect, name)).first;
    return *found->second;
}

TObjectID TDBSequences::GetValue(const QString &name, qint64 increment, int separateID)
{
    if (name.isEmpty()) {
        return TObjectID::fromInt(1);
    }
    Statements &statements = StatementsOf(name.toUpper());
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer waited;
        waited.start();
        try {
            TObjectID result;
            bool created = false;
            InTransaction([&](TDBQuery &query) {
                statements.add.SetParam(QStringLiteral("increment"), increment);
                statements.add.Execute();
                if (statements.add.RowsAffected() > 0) {
                    statements.value.Open();
                    result = statements.value.AsID(0);
                    statements.value.Close();
                } else {
                    result = TObjectID::fromRaw(increment * TObjectID::Scale);
                    query.SetSQL(m_dialect.SequenceInsertSQL(name, separateID));
                    query.Execute();
                    created = true;
                }
            });
            // A database without the unique name lets two clients create the
            // row at once. Each creator counts the rows after its commit: of
            // two creators the one that counts later sees both, so at most
            // one sees its row alone and keeps the first block; any other
            // reserves again, past every row of the name.
            if (!created || !RowMadeTwice(name))
                return result;
            if (attempt >= RaceAttempts)
                throw Exception(QStringLiteral("Последовательность ") + name.toUpper() +
                                QStringLiteral(" создана одновременно другим клиентом"));
        } catch (const EDBError &error) {
            if (attempt >= RaceAttempts || !LostRace(error, waited.elapsed(), m_service.Options().lockTimeout))
                throw;
        }
    }
}

bool TDBSequences::RowMadeTwice(const QString &name)
{
    bool twice = false;
    InTransaction([&](TDBQuery &query) {
        query.SetSQL(m_dialect.SequenceRowCountSQL(name));
        query.Open();
        twice = query.AsInteger(0) > 1;
        query.Close();
    });
    return twice;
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

namespace {

bool RowExists(TDBQuery &query, const QString &sql)
{
    query.SetSQL(sql);
    query.Open();
    const bool found = !query.Eof();
    query.Close();
    return found;
}

bool LacksUniqueSequenceNames(TDBQuery &query)
{
    return RowExists(query, QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'SEQUENCES'")) &&
           !RowExists(query, QStringLiteral("select 1 from rdb$indices where rdb$relation_name = 'SEQUENCES' "
                                            "and rdb$unique_flag = 1 and rdb$expression_source containing 'name'"));
}

} // namespace

bool SequenceNamesNeedUniqueIndex(TDBConnection &connection)
{
    TDBTransaction transaction(connection, TDBTransactionOptions::Service());
    TDBQuery query(transaction);
    const bool needed = LacksUniqueSequenceNames(query);
    transaction.Commit();
    return needed;
}

void EnsureUniqueSequenceNames(TDBConnection &connection)
{
    // Destroying the transaction rolls back whatever did not commit.
    TDBTransaction transaction(connection, TDBTransactionOptions::Service());
    TDBQuery query(transaction);
    if (!LacksUniqueSequenceNames(query))
        return;
    // Two clients that created the same row at once both handed out its
    // values: the merged row keeps the highest of them. Rows of the sequence
    // book (a positive id) may share a name with an identifier row and stay.
    const QString same = QStringLiteral("upper(d.name) = upper(s.name) and coalesce(d.id, 0) <= 0");
    query.SetSQL(QStringLiteral("update sequences s set fvalue = (select max(d.fvalue) from sequences d where ") + same
                 + QStringLiteral(") where coalesce(s.id, 0) <= 0 and exists (select 1 from sequences d where ") + same
                 + QStringLiteral(" and d.rdb$db_key <> s.rdb$db_key)"));
    query.Execute();
    query.SetSQL(QStringLiteral("delete from sequences s where coalesce(s.id, 0) <= 0 and exists (select 1 from "
                                "sequences d where ") + same + QStringLiteral(" and d.rdb$db_key < s.rdb$db_key)"));
    query.Execute();
    const bool plainIndex =
        RowExists(query, QStringLiteral("select 1 from rdb$indices where rdb$index_name = 'SEQUENCES_NAME'"));
    transaction.Commit();

    if (plainIndex) {
        // Dropping and making an index of one name in one transaction fails in
        // the engine: the drop commits first.
        query.SetSQL(QStringLiteral("drop index sequences_name"));
        query.Execute();
        transaction.Commit();
    }
    query.SetSQL(QString::fromLatin1(SequenceNameIndexSQL));
    query.Execute();
    transaction.Commit();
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
