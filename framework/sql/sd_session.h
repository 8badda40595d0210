#pragma once

#include "db/db_connection.h"
#include "db/db_dialect.h"
#include "db/db_query.h"
#include "db/db_sequences.h"
#include "sql_session.h"

#include <memory>

class TSDSession;

// What the database sessions need of the user interface. The GUI installs
// its implementation; without one, messages go to ShowMsg.
class IDBErrorUI
{
public:
    virtual ~IDBErrorUI() = default;
    // The database error dialog of the session's kind for a failed statement
    // (already logged in "errors.log"); the caller then ends in the silent
    // abort.
    virtual void ShowDatabaseError(TSDSession *session, const Exception &error) = 0;
    // The session could not reconnect after a failure. The program decides
    // what follows (the GUI ends it after a modal box); the default raises
    // EDBConnectionLost with the message. A return leaves the session
    // disconnected and the caller in the silent abort.
    virtual void FatalDatabaseError(const QString &message) = 0;
};

// The database could not be reached again after a failure.
class EDBConnectionLost : public Exception
{
public:
    using Exception::Exception;
};
void SetDBErrorUI(IDBErrorUI *ui);
IDBErrorUI *DBErrorUI();

// A session on a database: the work connection carries the user's
// transaction (read committed, record versions, no wait), every mapper
// statement and the record locks; the service connection carries short
// transactions of its own for the sequences, autonomous statements and the
// table-structure check. The statement texts in which database kinds differ
// come from the dialect of the concrete session class.
class TSDSession : public TSQLSession
{
    Q_GADGET
    FW_META

public:
    ~TSDSession() override;

    const TSQLDialect &Dialect() const override { return *m_dialect; }

    // Disconnects when connected, then opens the work connection (running
    // the dialect's after-connect statements) with the parameters of Params
    // ("USER NAME", "PASSWORD", "REMOTE DATABASE"); the service connection
    // attaches with them at its first use. A kind this build cannot reach
    // raises a clear error.
    void Connect() override;
    void Disconnect() override;
    void EnsureTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const { return m_workTransaction.IsActive(); }

    TObjectID GetSequenceValue(const QString &name, int increment) override;
    void ReleaseSequenceValue(const QString &name, TObjectID value, int increment) override;
    void SetSequenceValue(const QString &name, TObjectID value) override;
    QString DateToStrSession(TDateTime date) override;
    QString DateTimeToStrSession(TDateTime dateTime) override;

    std::unique_ptr<TSQLQuery> CreateQuery() override;
    int LockRecord(const QString &tableName, const QString &keyName, TPDObject *object) override;
    // On failure: the report goes to "errors.log" in the program folder (the
    // password shown as "*"), the session reconnects (losing its open
    // transaction) and the error is raised again; the dialect sessions turn
    // it into the error dialog and the silent abort. A failed reconnect ends
    // the program through IDBErrorUI.
    void ExecuteSQL(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object) override;
    // One statement that its caller has already cut out of a script (a
    // stored procedure's body keeps its ";"): a SELECT is opened, anything
    // else runs whole; failures go as in ExecuteSQL.
    void ExecuteOneStatement(TSQLQuery *dataset, const QString &sql, const TSQLParams *params);
    // Runs on the service connection and commits; an error rolls back and is
    // raised as a plain error with the same message.
    void ExecAutonomous(const QString &sql) override;

    void BeginSaveScope() override;
    void EndSaveScope(bool failed) override;
    quint64 TransactionNumber() const override;

    // "REMOTE DATABASE" of the parameters.
    QString DatabaseName() const override { return ParamValue(QStringLiteral("REMOTE DATABASE")); }

    // Brings a database made before `sequences.name` was unique up to date
    // (see EnsureUniqueSequenceNames), on the service connection.
    void EnsureUniqueSequenceNames() override;

    // --- table-structure check ---
    // Compares the columns a declarative mapper checks (DBCheck) with the
    // table's metadata. With a DDL list: proposals "<kind digit><statement>"
    // (0 create the missing table, 1 change a column's type, 2 add a column,
    // 3 add a foreign key) with an info line each, nothing run. Without one:
    // kinds 1 to 3 run at once on the service connection, each statement
    // alone, every statement and every failure appended to "alter.log";
    // a failure does not stop the pass.
    void SyncTableStructure(TSQLObjectBase *mapper, QStringList *ddl, QStringList *info) override;

    // One column of the metadata query.
    struct TColumnMeta
    {
        QString name;
        QVariant dataType;  // a number (InterBase) or a type name (Oracle)
        qint64 length = 0;  // characters of a text column
        int precision = 0;
        int scale = 0;
    };
    // The statement texts of the check; the dialect sessions give their own.
    virtual QString GetColumnsSQL() const;
    virtual QString GetForeignKeysSQL() const;
    virtual QString GetAlterColumnFormat() const;
    // The SQL type of a parameter (empty: the column is left out). Numbers
    // declared without a precision become (18,6) on the parameter itself.
    virtual QString GetColumnType(TSQLParam *param, bool newColumn) const;
    virtual bool ColumnTypeMatches(const TSQLParam *param, const TColumnMeta &column) const;
    // The ADD statement (no column) or the change of a column whose type
    // differs; empty when nothing is to change.
    QString GetColumnDDL(const QString &table, TSQLParam *param, const TColumnMeta *column) const;
    QString GetForeignKeyDDL(const QString &table, const TSQLParam *param) const;
    // number: the parameter's place in declaration order.
    virtual QString GetForeignKeyIndexDDL(const QString &table, const TSQLParam *param, int number) const;
    virtual QString GetCreateTableSQL(const QString &table, const QString &keyColumn) const;
    QString GetPrimaryKeyDDL(const QString &table, const QString &keyColumn) const;
    // The kind-0 script that creates the mapper's table with its key and
    // foreign keys (statements joined by ";" and a line break).
    QString CreateTableScript(TSQLObjectBase *mapper) const;

    // Creates an empty UTF8 database for the embedded engine (a file path)
    // or on a server ("host:path"), with the log-in of the name=value lines.
    static void CreateDatabase(const QStringList &params);

protected:
    TSDSession();
    friend class TFWObject;
    void SetDialect(TSQLDialect::Kind kind);
    // Whether the dialect shows its error dialog for failed statements.
    virtual bool HasErrorDialog() const { return false; }
    void BeforeDestruction() override;

    TDBConnection m_workConnection;
    TDBConnection m_serviceConnection;
    TDBTransaction m_workTransaction;
    TDBTransaction m_serviceTransaction;

private:
    void ReadTableMetadata(const QString &table, QList<TColumnMeta> &columns, QList<QPair<QString, QString>> &keys);
    void ApplyStructureChange(QStringList *ddl, QStringList *info, int kind, const QString &statement,
                              const QString &infoLine);
    QString ForeignKeyStatement(const QString &table, const TSQLParam *param, int number) const;
    void RunStatement(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object,
                      bool open);
    void RunText(TSQLQuery *dataset, const QString &sql, const TSQLParams *params, TPDObject *object, bool whole);
    void LogFailure(const QString &sql, const Exception &error);
    // Runs one statement in a transaction of the service connection and
    // commits; on an error rolls back and raises it again.
    void RunOnService(const QString &sql);
    // Attaches the service connection with the parameters of Params unless
    // it is open.
    void OpenServiceConnection();
    void Reconnect();

    std::unique_ptr<TSQLDialect> m_dialect;
    std::unique_ptr<TDBQuery> m_lockQuery;
    // The save step's two statements, kept prepared: a run that saves many
    // objects in one transaction sets a savepoint for each. A done step's
    // savepoint stays until the next step's replaces it or the transaction
    // ends: a release would be one more round trip for each save.
    std::unique_ptr<TDBQuery> m_savePointSet;
    std::unique_ptr<TDBQuery> m_savePointUndo;
    std::unique_ptr<TDBSequences> m_sequences;
    // Transaction starts counted, so that a save step knows whether its
    // savepoint still exists.
    quint64 m_transactionNumber = 0;
    quint64 m_savePointTransaction = 0;
    // The transaction a save step started itself: the step sets no savepoint
    // and a failure rolls the whole transaction back.
    quint64 m_stepTransaction = 0;
};

// The dialect sessions: InterBase (Firebird, which this build reaches),
// Microsoft SQL Server and Oracle (statement texts only; connecting says
// that no such server can be reached from this build).
class TSDIBSession : public TSDSession
{
    Q_GADGET
    FW_META

protected:
    TSDIBSession();
    friend class TFWObject;
    bool HasErrorDialog() const override { return true; }
};

class TSDMSSession : public TSDSession
{
    Q_GADGET
    FW_META

public:
    // This session has no metadata queries of its own.
    QString GetColumnsSQL() const override { return QString(); }
    QString GetForeignKeysSQL() const override { return QString(); }

protected:
    TSDMSSession();
    friend class TFWObject;
};

class TSDOraSession : public TSDSession
{
    Q_GADGET
    FW_META

public:
    QString GetColumnsSQL() const override;
    QString GetForeignKeysSQL() const override;
    QString GetAlterColumnFormat() const override { return QStringLiteral("MODIFY %1"); }
    QString GetColumnType(TSQLParam *param, bool newColumn) const override;
    bool ColumnTypeMatches(const TSQLParam *param, const TColumnMeta &column) const override;
    QString GetForeignKeyIndexDDL(const QString &table, const TSQLParam *param, int number) const override;
    QString GetCreateTableSQL(const QString &table, const QString &keyColumn) const override;

protected:
    TSDOraSession();
    friend class TFWObject;
    bool HasErrorDialog() const override { return true; }
};

// The database factories: mappers registered with a dialect factory serve
// that database kind; the rest come from TSQLObjectFactory (and, for the
// dialect factories, then from TSDObjectFactory).
class TSDObjectFactory : public TDMObjectFactory
{
    Q_GADGET
    FW_FACTORY(TSDObjectFactory)

public:
    const TDMSessionClass &GetSessionClass() const override;
    const TDMClass *GetDMClass(const TPDClass &pdClass) override;

protected:
    TSDObjectFactory() = default;
};

// A dialect factory: its own registrations first, then TSQLObjectFactory,
// then TSDObjectFactory; its sessions are of class S.
const TDMClass *DialectFactoryFallback(const TPDClass &pdClass);

template<class S>
class TSDDialectFactory : public TDMObjectFactory
{
public:
    const TDMSessionClass &GetSessionClass() const override
    {
        static const TDMSessionClassOf<S> sessionClass;
        return sessionClass;
    }
    const TDMClass *GetDMClass(const TPDClass &pdClass) override
    {
        if (const TDMClass *dm = TDMObjectFactory::GetDMClass(pdClass))
            return dm;
        return DialectFactoryFallback(pdClass);
    }
};

class TSDIBObjectFactory : public TSDDialectFactory<TSDIBSession>
{
    Q_GADGET
    FW_FACTORY(TSDIBObjectFactory)

protected:
    TSDIBObjectFactory() = default;
};

class TSDMSObjectFactory : public TSDDialectFactory<TSDMSSession>
{
    Q_GADGET
    FW_FACTORY(TSDMSObjectFactory)

protected:
    TSDMSObjectFactory() = default;
};

class TSDOraObjectFactory : public TSDDialectFactory<TSDOraSession>
{
    Q_GADGET
    FW_FACTORY(TSDOraObjectFactory)

protected:
    TSDOraObjectFactory() = default;
};
