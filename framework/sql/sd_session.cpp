/*
 * Implements a database session over two connections: ordinary work runs in a lazily started work
 * transaction, while sequences and autonomous statements use a separate service connection. SQL
 * text enters through ExecuteSQL or ExecuteOneStatement, is classified and possibly split by
 * RunText, and is bound and run by RunStatement. A failed statement is logged, the session
 * reconnects, and the caller receives an abort. BeginSaveScope and EndSaveScope bracket a step so
 * that it can be undone, comparing transaction numbers to tell whether its transaction still
 * exists.
 */
#include "sd_session.h"

#include "db/db_datetime.h"
#include "db/db_errorlog.h"
#include "db/db_sqltext.h"
#include "fw_services.h"


// --- the user-interface link ---

namespace {

class TDefaultDBErrorUI : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *, const Exception &error) override { ShowMsg(error.message()); }
    // A library does not end its host: the error goes up to the program.
    void FatalDatabaseError(const QString &message) override { throw EDBConnectionLost(message); }
};

IDBErrorUI *&InstalledUI()
{
    static IDBErrorUI *ui = nullptr;
    return ui;
}

const QString SavePointName = QStringLiteral("KORVEL_SAVE");

} // namespace

// Only the pointer is kept, so the installed object must outlive its use here. Passing null brings
// back the fallback of DBErrorUI.
void SetDBErrorUI(IDBErrorUI *ui)
{
    InstalledUI() = ui;
}

IDBErrorUI *DBErrorUI()
{
    static TDefaultDBErrorUI fallback;
    return InstalledUI() ? InstalledUI() : &fallback;
}

// --- TSDSession ---

TSDSession::TSDSession()
    : m_workTransaction(m_workConnection, TDBTransactionOptions::Work()),
      m_serviceTransaction(m_serviceConnection, TDBTransactionOptions::Service())
{
    // Gives every session a dialect and a sequence object from the start; the derived constructors
    // replace both afterwards.
    SetDialect(TSQLDialect::Generic);
    m_lockQuery = std::make_unique<TDBQuery>(m_workTransaction);
    // The savepoint statements are prepared as lasting query objects because they run again for
    // each save step, always on the work transaction.
    const auto keep = [this](const QString &sql) {
        auto query = std::make_unique<TDBQuery>(m_workTransaction);
        query->SetSQL(sql);
        return query;
    };
    m_savePointSet = keep(QStringLiteral("SAVEPOINT ") + SavePointName);
    m_savePointUndo = keep(QStringLiteral("ROLLBACK TO SAVEPOINT ") + SavePointName);
}

TSDSession::~TSDSession() = default;

void TSDSession::SetDialect(TSQLDialect::Kind kind)
{
    m_dialect = TSQLDialect::Create(kind);
    // The sequence object is built on the current dialect, so it has to be recreated whenever the
    // dialect is replaced.
    m_sequences = std::make_unique<TDBSequences>(m_serviceTransaction, *m_dialect);
}

void TSDSession::BeforeDestruction()
{
    // Mappers and their datasets go first, while the connections still exist.
    TSQLSession::BeforeDestruction();
    if (m_workConnection.IsOpen() || m_serviceConnection.IsOpen()) {
        m_workConnection.Close();
        m_serviceConnection.Close();
    }
}

void TSDSession::Connect()
{
    // Makes the method usable as a reconnect: an existing connection is dropped before a new one
    // is opened.
    if (Connected())
        Disconnect();
    m_dialect->CheckCanConnect();
    const TDBConnectParams params = TDBConnectParams::FromList(Params);
    m_workConnection.Open(params);
    const QStringList after = m_dialect->AfterConnectStatements();
    if (!after.isEmpty()) {
        EnsureTransaction();
        for (const QString &sql : after) {
            TDBQuery query(m_workTransaction);
            query.SetSQL(sql);
            query.Execute();
        }
        // The setup statements are committed on their own, so a later rollback of user work cannot
        // take them back and the session begins with no transaction open.
        m_workTransaction.Commit();
    }
    // The service connection attaches at its first use (an identifier
    // block, an autonomous statement, the structure check): a log-in needs
    // none of them, and every attachment costs the start.
    m_serviceConnection.Defer(params);
    TSQLSession::Connect();
}

void TSDSession::Disconnect()
{
    // The base class disconnects first, while both connections are still open.
    TSQLSession::Disconnect();
    m_workConnection.Close();
    m_serviceConnection.Close();
}

void TSDSession::EnsureTransaction()
{
    if (m_workTransaction.IsActive())
        return;
    if (!m_workConnection.IsOpen())
        throw Exception(ClassName() + QStringLiteral(": нет соединения с базой данных"));
    m_workTransaction.Start();
    // Counted only after a successful start. The number identifies one particular transaction,
    // which the save scope relies on.
    ++m_transactionNumber;
}

void TSDSession::Commit()
{
    // Guarantees that the base class commits inside an active transaction; whatever it writes
    // there is included in the engine commit that follows. Without a connection this throws before
    // anything is done.
    EnsureTransaction();
    TSQLSession::Commit();
    m_workTransaction.Commit();
}

void TSDSession::Rollback()
{
    TSQLSession::Rollback();
    // Unlike Commit, this starts nothing, so it can be called with no transaction or connection.
    if (m_workTransaction.IsActive())
        m_workTransaction.Rollback();
}

void TSDSession::BeginSaveScope()
{
    if (!m_workConnection.IsOpen())
        return;
    // At most one of the two marks is set below: one for a transaction started by this step, the
    // other for a savepoint inside an older transaction. Both at 0 means there is nothing to undo.
    m_savePointTransaction = 0;
    m_stepTransaction = 0;
    if (!m_workTransaction.IsActive()) {
        // The step starts the transaction, so nothing but the step is in it:
        // rolling the transaction back undoes the step. No savepoint then,
        // since the engine keeps a savepoint's record of every row written
        // under it for the rest of the step, and a large save would pay for
        // that with every row.
        EnsureTransaction();
        m_stepTransaction = m_transactionNumber;
        return;
    }
    // A savepoint of the name that an earlier step left behind is released
    // by the engine as this one is set, so a done step needs no release of
    // its own: at most one savepoint of the name is kept.
    m_savePointSet->Execute();
    // Recorded after the savepoint exists, so if setting it throws, EndSaveScope will not try to
    // roll back to it.
    m_savePointTransaction = m_transactionNumber;
}

// Ends the step without committing: on success the transaction stays open for the caller to
// finish.
void TSDSession::EndSaveScope(bool failed)
{
    // The marks are copied and cleared first, so an exception during the undo cannot leave them
    // behind for the next step.
    const quint64 savedIn = m_savePointTransaction;
    const quint64 startedIn = m_stepTransaction;
    m_savePointTransaction = 0;
    m_stepTransaction = 0;
    // After a failed statement the session reconnected: the transaction and
    // its savepoint are gone, and so is everything the step wrote.
    if (!failed || !m_workTransaction.IsActive())
        return;
    // If the step started transaction 8 and 8 is still current, the whole transaction is rolled
    // back. If a reconnect has meanwhile led to transaction 9, neither mark matches and the newer
    // work is left alone.
    if (startedIn != 0 && startedIn == m_transactionNumber)
        Rollback();
    else if (savedIn != 0 && savedIn == m_transactionNumber)
        m_savePointUndo->Execute();
}

quint64 TSDSession::TransactionNumber() const
{
    // Uses the engine transaction's own start count, not m_transactionNumber, which serves the
    // save-scope marks. Zero means that no transaction is active.
    return m_workTransaction.IsActive() ? m_workTransaction.StartCount() : 0;
}

TObjectID TSDSession::GetSequenceValue(const QString &name, int increment)
{
    return m_sequences->GetValue(name, increment, UseSeparateID);
}

void TSDSession::EnsureUniqueSequenceNames()
{
    // The check reads on the work connection; only a change needs the
    // service connection.
    if (!m_workConnection.IsOpen() || !SequenceNamesNeedUniqueIndex(m_workConnection))
        return;
    OpenServiceConnection();
    ::EnsureUniqueSequenceNames(m_serviceConnection);
}

void TSDSession::OpenServiceConnection()
{
    if (!m_serviceConnection.IsOpen())
        m_serviceConnection.Open(TDBConnectParams::FromList(Params));
}

void TSDSession::ReleaseSequenceValue(const QString &name, TObjectID value, int increment)
{
    m_sequences->ReleaseValue(name, increment, value);
}

void TSDSession::SetSequenceValue(const QString &name, TObjectID value)
{
    m_sequences->SetValue(name, value);
}

QString TSDSession::DateToStrSession(TDateTime date)
{
    return m_dialect->DateToStrSession(date);
}

QString TSDSession::DateTimeToStrSession(TDateTime dateTime)
{
    return m_dialect->DateTimeToStrSession(dateTime);
}

std::unique_ptr<TSQLQuery> TSDSession::CreateQuery()
{
    return std::make_unique<TSQLQuery>();
}

int TSDSession::LockRecord(const QString &tableName, const QString &keyName, TPDObject *object)
{
    try {
        EnsureTransaction();
    } catch (const EDBError &) {
        // A database error while starting the transaction becomes a lock result. The plain
        // exception for a missing connection is not caught here and reaches the caller.
        return lrFailed;
    }
    return LockRecordRow(*m_lockQuery, *m_dialect, tableName, keyName, object->GetID(), object->GetChangeTime());
}

void TSDSession::RunStatement(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object,
                              bool open)
{
    EnsureTransaction();
    TDBQuery &query = dataset->Engine(m_workTransaction, sql);
    // Values from the object take precedence over parameters of the same name, and the names ID,
    // OWNER and CHANGETIME must match exactly. A name found in neither source is bound as an empty
    // QVariant.
    for (const QString &name : query.ParamNames()) {
        QVariant value;
        if (object && name == QLatin1String("ID")) {
            value = QVariant::fromValue(object->GetID());
        } else if (object && name == QLatin1String("OWNER")) {
            value = object->GetOwner();
        } else if (object && name == QLatin1String("CHANGETIME")) {
            value = QVariant::fromValue(object->GetChangeTime());
        } else if (const TSQLParam *param = params ? params->FindParam(name) : nullptr) {
            if (!param->IsNull()) {
                value = param->Value;
                const bool dateParam = param->DataType == TFieldType::Date || param->DataType == TFieldType::Time
                                       || param->DataType == TFieldType::DateTime;
                // An empty date is sent as null instead of as a date value.
                if (dateParam && TDBDateTimeValue(value).isEmpty())
                    value = QVariant();
            }
        }
        query.SetParam(name, value);
    }
    if (open) {
        query.Open();
    } else {
        query.Execute();
        // Added up rather than assigned, so a script whose statements touch 3 and 2 rows raises
        // the count by 5.
        dataset->SetRowsAffected(dataset->RowsAffected() + query.RowsAffected());
    }
    // Checked for both branches, because a statement run through Execute may also leave a result
    // to load.
    if (query.IsOpen())
        dataset->LoadResult(query);
}

void TSDSession::ExecuteSQL(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object)
{
    RunText(dataset, sql, params, object, false);
}

void TSDSession::ExecuteOneStatement(TSQLQuery *dataset, const QString &sql, const TSQLParams *params)
{
    // Passes no object, so ID, OWNER and CHANGETIME get their values from params here.
    RunText(dataset, sql, params, nullptr, true);
}

void TSDSession::RunText(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object,
                         bool whole)
{
    if (!dataset)
        throw Exception(ClassName() + QStringLiteral(".ExecuteSQL: no dataset"));
    dataset->ClearResult();
    dataset->SetSQL(sql);
    // Tracks the statement being run, so that the log shows the failing part of a script instead
    // of the whole text.
    QString running = sql;
    try {
        TSQLTextKind kind = ClassifySQLText(sql);
        // Treating the script as a block sends it to the engine in one piece, semicolons included.
        if (whole && kind == TSQLTextKind::Script)
            kind = TSQLTextKind::Block;
        switch (kind) {
        case TSQLTextKind::Select:
            RunStatement(dataset, sql, params, object, true);
            break;
        case TSQLTextKind::Block:
            RunStatement(dataset, sql, params, object, false);
            break;
        case TSQLTextKind::Script: {
            // One line without a separator is one statement: the mappers'
            // texts are run without splitting them.
            if (!sql.contains(QLatin1Char(';')) && !sql.contains(QLatin1Char('\n')) &&
                !sql.contains(QLatin1Char('\r'))) {
                if (!sql.trimmed().isEmpty())
                    RunStatement(dataset, sql, params, object, false);
                break;
            }
            QString script = sql;
            // The loop depends on ExtractNextStatement shortening script on every pass, including
            // passes that yield a blank statement, which are skipped.
            while (!script.trimmed().isEmpty()) {
                QString statement;
                ExtractNextStatement(script, statement);
                if (statement.trimmed().isEmpty())
                    continue;
                running = statement;
                RunStatement(dataset, statement, params, object, false);
            }
            break;
        }
        }
    } catch (const EAbort &) {
        // Handled ahead of the general case so that an abort passes through without a log entry, a
        // reconnect or a message.
        throw;
    } catch (const Exception &error) {
        LogFailure(running, error);
        // Reconnecting discards the uncommitted work of the transaction, not just the failed
        // statement. It comes before the message, so the session is usable again while the user
        // reads it.
        Reconnect();
        if (HasErrorDialog() && !SilentErrors)
            DBErrorUI()->ShowDatabaseError(this, error);
        // The caller sees an abort instead of the original error, which has already been logged
        // and, where allowed, shown.
        Abort();
    }
}

void TSDSession::LogFailure(const QString &sql, const Exception &error)
{
    TDBErrorReport report;
    report.time = DateTimeToStrSession(TDateTime::Now());
    report.userName = UserName;
    report.connectionParams = Params;
    report.sql = sql;
    report.message = error.message();
    AppendErrorReport(ProgramFolder(), report);
}

void TSDSession::Reconnect()
{
    try {
        Connect();
    } catch (const Exception &) {
        // With the default interface this throws EDBConnectionLost, which leaves RunText in place
        // of its usual abort.
        DBErrorUI()->FatalDatabaseError(QStringLiteral("Нет доступа к базе ") + ParamValue(QStringLiteral("REMOTE DATABASE"))
                                        + QLatin1Char('\n')
                                        + QStringLiteral("Работа с приложением будет прекращена принудительно"));
        // An interface that returns leaves the session disconnected.
        Abort();
    }
}

void TSDSession::RunOnService(const QString &sql)
{
    try {
        OpenServiceConnection();
        m_serviceTransaction.Start();
        TDBQuery query(m_serviceTransaction);
        query.SetSQL(sql);
        query.Execute();
        // The commit concerns the service transaction alone, so the effect remains even if the
        // work transaction is later rolled back.
        m_serviceTransaction.Commit();
    } catch (...) {
        m_serviceTransaction.Rollback();
        throw;
    }
}

void TSDSession::ExecAutonomous(const QString &sql)
{
    if (sql.trimmed().isEmpty())
        return;
    try {
        RunOnService(sql);
    } catch (const Exception &error) {
        // Reduces the error to a plain Exception carrying the message, so callers cannot tell
        // database errors by type. Unlike RunText, this path neither logs nor reconnects.
        throw Exception(error.message());
    }
}

void TSDSession::CreateDatabase(const QStringList &params)
{
    // A local connection is used, so the session's own two connections are not touched.
    TDBConnection connection;
    connection.CreateDatabase(TDBConnectParams::FromList(params));
    connection.Close();
}

// --- dialect sessions ---

TSDIBSession::TSDIBSession()
{
    SetDialect(TSQLDialect::InterBase);
}

TSDMSSession::TSDMSSession()
{
    SetDialect(TSQLDialect::MSSQL);
}

TSDOraSession::TSDOraSession()
{
    SetDialect(TSQLDialect::Oracle);
}

// --- factories ---

namespace {

const TDMClass *SQLFallback(const TPDClass &pdClass)
{
    return TSQLObjectFactory::Instance()->GetDMClass(pdClass);
}

} // namespace

const TDMClass *DialectFactoryFallback(const TPDClass &pdClass)
{
    // The general SQL factory is asked first here, whereas TSDObjectFactory::GetDMClass prefers
    // its own registrations. A class registered in both can therefore resolve differently
    // depending on the entry point.
    if (const TDMClass *dm = SQLFallback(pdClass))
        return dm;
    return TSDObjectFactory::Instance()->GetDMClass(pdClass);
}

const TDMSessionClass &TSDObjectFactory::GetSessionClass() const
{
    // Static, because the caller receives a reference that must outlive the call.
    static const TDMSessionClassOf<TSDSession> sessionClass;
    return sessionClass;
}

const TDMClass *TSDObjectFactory::GetDMClass(const TPDClass &pdClass)
{
    if (const TDMClass *dm = TDMObjectFactory::GetDMClass(pdClass))
        return dm;
    return SQLFallback(pdClass);
}
