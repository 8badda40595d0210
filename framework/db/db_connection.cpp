/*
 * Attaches to a Firebird database through the client library's interfaces and runs transactions on
 * the attachment. Open and CreateDatabase both go through Attach, which sends the parameter block
 * made by BuildDPB; Defer only stores the parameters until OpenOnDemand needs them. A connection
 * lists its transactions and a transaction its queries, as plain pointers without ownership.
 * Closing walks down these lists, rolling back and unpreparing, before the attachment is released.
 * The destructors clear the back pointers, so an object left over does not reach for one that is
 * gone.
 */
#include "db_connection.h"
#include "db_fb_p.h"
#include "db_query.h"

#include <ibase.h>

#include <QRegularExpression>

using namespace Firebird;

TDBConnectParams TDBConnectParams::FromList(const QStringList &nameValueLines)
{
    TDBConnectParams params;
    for (const QString &line : nameValueLines) {
        // Only the first "=" separates, so "PASSWORD=a=b" gives the password "a=b". The value is
        // not trimmed here, because spaces may belong to a user name or password; database and
        // role are trimmed below. When a name is repeated, its last line wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            continue;
        }
        const QString name = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1);
        if (name == QLatin1String("USER NAME")) {
            params.userName = value;
        } else if (name == QLatin1String("PASSWORD")) {
            params.password = value;
        } else if (name == QLatin1String("REMOTE DATABASE")) {
            params.database = value.trimmed();
        } else if (name == QLatin1String("ROLE")) {
            params.role = value.trimmed();
        }
    }
    return params;
}

void PrepareDatabaseClient()
{
    // The initializer of a function's static variable runs once per process, and a second thread
    // calling meanwhile waits for it, so repeated calls cost nothing.
    static const bool prepared = [] {
        // An empty name is refused at once; the attempt alone does the set-up.
        Firebird::CheckStatusWrapper status(dbfb::Master()->getStatus());
        // CheckStatusWrapper records an error instead of throwing it, so the expected refusal
        // passes quietly.
        if (IAttachment *attachment = dbfb::Provider()->attachDatabase(&status, "", 0, nullptr))
            attachment->detach(&status);
        status.dispose();
        return true;
    }();
    Q_UNUSED(prepared);
}

bool IsLocalDatabase(const QString &database)
{
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return true;
    // "C:\..." is a drive, "host:path" and "host/port:path" a server.
    const QString head = database.left(colon);
    if (head.size() == 1 && head.at(0).isLetter())
        return true;
    // Tells a server from a path that merely contains a colon: "srv/3050:/db/a.fdb" has the head
    // "srv/3050", which matches, while "/var/a:b.fdb" has "/var/a", whose leading slash does not.
    // The brackets admit an IPv6 host: "[::1]:/db/a.fdb" is cut at its first colon, leaving "[",
    // which matches.
    static const QRegularExpression server(QStringLiteral("^[A-Za-z0-9._\\[\\]-]+(/[0-9A-Za-z]+)?$"));
    return !server.match(head).hasMatch();
}

TDBConnection::TDBConnection() = default;

TDBConnection::~TDBConnection()
{
    // Runs while the transactions still point here, so they can roll back. The loop then detaches
    // them from this object; otherwise a transaction destroyed later would remove itself from a
    // list that no longer exists.
    Close();
    for (TDBTransaction *transaction : std::as_const(m_transactions)) {
        transaction->m_connection = nullptr;
    }
}

// Builds the attachment's parameter block. A pageSize of 0 means attaching to an existing
// database; a positive one adds the settings that apply only to creation.
QByteArray TDBConnection::BuildDPB(const TDBConnectParams &params, int pageSize) const
{
    dbfb::Status status;
    return dbfb::Call([&] {
        IXpbBuilder *dpb = dbfb::Util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        auto put = [&](unsigned char tag, const QString &value) {
            // An empty value leaves its tag out altogether instead of sending an empty string.
            if (!value.isEmpty()) {
                dpb->insertString(status.get(), tag, value.toUtf8().constData());
            }
        };
        // Names and passwords travel in UTF-8 whatever the connection charset.
        dpb->insertTag(status.get(), isc_dpb_utf8_filename);
        put(isc_dpb_user_name, params.userName);
        put(isc_dpb_password, params.password);
        put(isc_dpb_sql_role_name, params.role);
        put(isc_dpb_lc_ctype, params.charset.isEmpty() ? QStringLiteral("UTF8") : params.charset);
        if (IsLocalDatabase(params.database)) {
            // The embedded engine serves this process alone, and its background
            // garbage collector thread races with index changes: collecting the
            // old versions of a table while an expression index of it is dropped
            // or made, it finds the index's expression gone and stops the
            // database ("invalid SEND request", every later write then fails
            // with an I/O error), or crashes. Readers collect old versions
            // themselves instead, as in the classic engine.
            dpb->insertString(status.get(), isc_dpb_config, "GCPolicy = cooperative");
        }
        if (params.pageBuffers > 0) {
            dpb->insertInt(status.get(), isc_dpb_set_page_buffers, params.pageBuffers);
        }
        if (params.skipDatabaseTriggers) {
            dpb->insertInt(status.get(), isc_dpb_no_db_triggers, 1);
        }
        if (pageSize > 0) {
            dpb->insertInt(status.get(), isc_dpb_page_size, pageSize);
            dpb->insertString(status.get(), isc_dpb_set_db_charset, "UTF8");
            dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
            if (!params.forcedWrites) {
                dpb->insertInt(status.get(), isc_dpb_force_write, 0);
            }
        }
        // The bytes belong to the builder, so they are copied before dispose frees it.
        const QByteArray buffer(reinterpret_cast<const char *>(dpb->getBuffer(status.get())),
                                qsizetype(dpb->getBufferLength(status.get())));
        dpb->dispose();
        return buffer;
    });
}

void TDBConnection::Attach(const TDBConnectParams &params, bool create, int pageSize)
{
    // The old attachment goes first, so a refused attempt leaves the connection closed. The
    // parameters are stored only after success, so Params then still returns the earlier ones.
    Close();
    const QByteArray dpb = BuildDPB(params, create ? pageSize : 0);
    const QByteArray path = params.database.toUtf8();
    dbfb::Status status;
    m_attachment = dbfb::Call([&] {
        const auto *bytes = reinterpret_cast<const unsigned char *>(dpb.constData());
        return create ? dbfb::Provider()->createDatabase(status.get(), path.constData(), unsigned(dpb.size()), bytes)
                      : dbfb::Provider()->attachDatabase(status.get(), path.constData(), unsigned(dpb.size()), bytes);
    });
    m_params = params;
}

void TDBConnection::Open(const TDBConnectParams &params)
{
    Attach(params, false, 0);
}

void TDBConnection::Defer(const TDBConnectParams &params)
{
    Close();
    m_params = params;
}

void TDBConnection::OpenOnDemand()
{
    // Passes m_params to Open by reference, which works because Close leaves it untouched and
    // Attach at the end assigns it to itself. After a refusal the parameters remain, so the next
    // call tries again.
    if (!m_attachment && !m_params.database.isEmpty())
        Open(m_params);
}

void TDBConnection::CreateDatabase(const TDBConnectParams &params, int pageSize)
{
    Attach(params, true, pageSize);
}

void TDBConnection::EndTransactions()
{
    // ConnectionClosing does not take a transaction off this list, so the loop may run over it
    // directly, and the same transaction objects can be started again after a reconnect.
    for (TDBTransaction *transaction : std::as_const(m_transactions)) {
        transaction->ConnectionClosing();
    }
}

void TDBConnection::Close()
{
    if (!m_attachment) {
        return;
    }
    // Transactions and prepared statements live inside the attachment, so they must end while it
    // is still valid.
    EndTransactions();
    dbfb::End(m_attachment, [](IAttachment *a, ThrowStatusWrapper *status) { a->detach(status); });
}

void TDBConnection::CancelOperation()
{
    if (IAttachment *attachment = m_attachment) {
        // Has a status of its own, since the statement being stopped is using another one on its
        // own thread.
        dbfb::Status status;
        try {
            dbfb::Call([&] { attachment->cancelOperation(status.get(), fb_cancel_raise); });
        } catch (const EDBError &) {
            // Nothing running any more: nothing to stop.
        }
    }
}

void TDBConnection::DropDatabase()
{
    if (!m_attachment) {
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    }
    // The transactions are rolled back before the drop is tried. If the engine refuses it, Call
    // throws and the connection stays attached, but that work is already lost.
    EndTransactions();
    dbfb::Status status;
    dbfb::Call([&] { m_attachment->dropDatabase(status.get()); });
    m_attachment = nullptr;
}

// ---------------------------------------------------------------------------

TDBTransaction::TDBTransaction(TDBConnection &connection, TDBTransactionOptions options)
    : m_connection(&connection), m_options(options)
{
    connection.m_transactions.append(this);
}

TDBTransaction::~TDBTransaction()
{
    // Must come before the queries are let go, because it closes their cursors through m_queries.
    Rollback();
    for (TDBQuery *query : std::as_const(m_queries)) {
        query->m_transaction = nullptr;
    }
    if (m_connection) {
        m_connection->m_transactions.removeOne(this);
    }
}

QByteArray TDBTransaction::BuildTPB() const
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(m_options.readOnly ? isc_tpb_read : isc_tpb_write));
    if (m_options.isolation == TDBTransactionOptions::ReadCommitted) {
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(m_options.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version));
    } else {
        tpb.append(char(isc_tpb_concurrency));
    }
    // Three cases: 0 gives nowait, a negative number gives wait without a limit, and a positive
    // one adds a limit. The 2 seconds of Service() become the timeout tag, the length 4 and the
    // bytes 2, 0, 0, 0.
    if (m_options.lockTimeout == 0) {
        tpb.append(char(isc_tpb_nowait));
    } else {
        tpb.append(char(isc_tpb_wait));
        if (m_options.lockTimeout > 0) {
            const quint32 seconds = quint32(m_options.lockTimeout);
            tpb.append(char(isc_tpb_lock_timeout));
            tpb.append(char(4));
            for (int shift = 0; shift < 32; shift += 8) {
                tpb.append(char((seconds >> shift) & 0xff)); // little-endian, as the engine reads it
            }
        }
    }
    return tpb;
}

void TDBTransaction::Start()
{
    if (m_transaction) {
        return;
    }
    if (!m_connection || !m_connection->IsOpen()) {
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    }
    const QByteArray tpb = BuildTPB();
    dbfb::Status status;
    m_transaction = dbfb::Call([&] {
        return m_connection->Attachment()->startTransaction(
            status.get(), unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData()));
    });
    // Counted only after the engine has started the transaction; a refusal throws above and leaves
    // the count as it was.
    ++m_starts;
}

void TDBTransaction::CloseCursors()
{
    for (TDBQuery *query : std::as_const(m_queries)) {
        query->ReleaseCursor();
    }
}

void TDBTransaction::Commit()
{
    if (!m_transaction) {
        return;
    }
    // Result sets live within the transaction, so they are released before it ends. If the commit
    // then fails, Call throws and m_transaction stays set: the transaction still counts as active
    // and can be rolled back, but its cursors are already closed.
    CloseCursors();
    dbfb::Status status;
    dbfb::Call([&] { m_transaction->commit(status.get()); });
    m_transaction = nullptr;
}

void TDBTransaction::Rollback()
{
    if (!m_transaction) {
        return;
    }
    CloseCursors();
    dbfb::End(m_transaction, [](ITransaction *t, ThrowStatusWrapper *status) { t->rollback(status); });
}

void TDBTransaction::ConnectionClosing()
{
    // Rolling back closes the cursors first; only then are the statements, which belong to the
    // attachment, released.
    Rollback();
    for (TDBQuery *query : std::as_const(m_queries)) {
        query->Unprepare();
    }
}
