#pragma once

#include "db_error.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDBTransaction;
class TDBQuery;

namespace Firebird {
class IAttachment;
class ITransaction;
}

// Where and as whom to attach. A plain file path opens the database through
// the embedded engine; "host:path" (or "host/port:path") reaches a server.
struct TDBConnectParams
{
    QString database;
    QString userName;
    QString password;
    QString role;
    QString charset = QStringLiteral("UTF8");
    // Attach without running the database's ON CONNECT and transaction
    // triggers: for files of unknown origin. The engine allows it only to
    // SYSDBA and the database's owner.
    bool skipDatabaseTriggers = false;
    // When false, a database created with these parameters does not wait for
    // the disk on each commit (the engine's forced writes off, kept in the
    // file): for scratch databases whose loss costs nothing, never for the
    // program's own.
    bool forcedWrites = true;
    // When above 0, an attachment of the owner or SYSDBA stores this number of
    // cache pages in the database, for every later attachment to take.
    int pageBuffers = 0;

    // From a session's name=value lines: "USER NAME", "PASSWORD",
    // "REMOTE DATABASE" and "ROLE" (names in any case). The connection always
    // speaks UTF8, whatever "LOCAL CHARSET" says: texts are UTF-8 inside.
    static TDBConnectParams FromList(const QStringList &nameValueLines);
};

// A plain file path ("/var/db/a.fdb", "a.fdb", "C:\\db\\a.fdb"): the embedded
// engine opens it. "host:path" and "host/port:path" name a server.
bool IsLocalDatabase(const QString &database);

// Makes the database client library set up its process-wide state now. On its
// first attachment, even a refused one, it installs SIGTERM and SIGINT handlers
// of its own, which shut the engine down from a thread of theirs while the
// program goes on and exits over it. A program that handles those signals calls
// this once before installing its handlers, so that they stay the only ones.
void PrepareDatabaseClient();

// One attachment to a database. Not copyable; transactions and queries made on
// it must not outlive it, and closing it ends them (open transactions roll back).
class TDBConnection
{
public:
    TDBConnection();
    ~TDBConnection();
    TDBConnection(const TDBConnection &) = delete;
    TDBConnection &operator=(const TDBConnection &) = delete;

    // Attaches (closing first when open). Raises EDBError on refusal.
    void Open(const TDBConnectParams &params);
    // Closes when open and keeps params for an attachment on first use
    // (OpenOnDemand): a refusal then reaches the first user, not the caller.
    void Defer(const TDBConnectParams &params);
    // Attaches with the kept parameters when closed and they name a database.
    void OpenOnDemand();
    // Rolls back the open transactions and detaches. A broken link is dropped
    // without an error, so that a session can always reconnect afterwards.
    void Close();
    bool IsOpen() const { return m_attachment != nullptr; }
    const TDBConnectParams &Params() const { return m_params; }

    // Creates an empty database with the UTF8 default character set; the
    // connection is left attached to it.
    void CreateDatabase(const TDBConnectParams &params, int pageSize = 8192);
    // Drops the attached database (the file is deleted) and closes.
    void DropDatabase();

    Firebird::IAttachment *Attachment() const { return m_attachment; }

    // Stops the statement running on this connection now (it fails with the
    // engine's cancel error); may be called from another thread while the
    // connection is attached.
    void CancelOperation();

private:
    friend class TDBTransaction;
    QByteArray BuildDPB(const TDBConnectParams &params, int pageSize) const;
    void Attach(const TDBConnectParams &params, bool create, int pageSize);
    void EndTransactions();

    Firebird::IAttachment *m_attachment = nullptr;
    TDBConnectParams m_params;
    QList<TDBTransaction *> m_transactions;
};

// How a transaction sees other transactions and waits for their locks.
struct TDBTransactionOptions
{
    enum Isolation { ReadCommitted, Snapshot };
    Isolation isolation = ReadCommitted;
    // Read committed: read the last committed version of a row instead of
    // waiting for an uncommitted change.
    bool recordVersion = true;
    // Seconds to wait for a row or table lock: 0 answers a conflict at once,
    // a negative value waits for ever.
    int lockTimeout = 0;
    bool readOnly = false;

    // The user's work transaction: a row locked by someone else answers at once.
    static TDBTransactionOptions Work() { return {}; }
    // The service connection's short transactions (sequences, autonomous
    // statements): a sequence row held by another user's equally short
    // transaction is waited for up to two seconds instead of failing.
    static TDBTransactionOptions Service()
    {
        TDBTransactionOptions options;
        options.lockTimeout = 2;
        return options;
    }
};

// A transaction of one connection, started on demand. Committing or rolling
// back closes the open result sets of its queries. Destroying an active
// transaction rolls it back.
class TDBTransaction
{
public:
    explicit TDBTransaction(TDBConnection &connection, TDBTransactionOptions options = {});
    ~TDBTransaction();
    TDBTransaction(const TDBTransaction &) = delete;
    TDBTransaction &operator=(const TDBTransaction &) = delete;

    // Starts the transaction unless it is active.
    void Start();
    void Commit();
    // Rolls back when active; an error of a broken link is swallowed, the
    // transaction is gone either way.
    void Rollback();
    bool IsActive() const { return m_transaction != nullptr; }
    // How many times this transaction has been started: another value for
    // each transaction it runs, whoever started it.
    quint64 StartCount() const { return m_starts; }

    TDBConnection *Connection() const { return m_connection; }
    const TDBTransactionOptions &Options() const { return m_options; }
    Firebird::ITransaction *Handle() const { return m_transaction; }

private:
    friend class TDBConnection;
    friend class TDBQuery;
    QByteArray BuildTPB() const;
    void CloseCursors();
    void ConnectionClosing();

    TDBConnection *m_connection;
    TDBTransactionOptions m_options;
    Firebird::ITransaction *m_transaction = nullptr;
    quint64 m_starts = 0;
    QList<TDBQuery *> m_queries;
};
