/*
 * Turns failures reported by the Firebird client into EDBError and hands out the client's shared
 * interfaces. Code in dbfb gets the utility functions, the provider and each new status through
 * Master. When an engine call throws, MakeError copies the text and the codes out of the status,
 * and callers then sort failures by code, as IsLockConflict does.
 */
#include "db_error.h"
#include "db_fb_p.h"

#include <ibase.h>
#include <iberror.h>

// db_error.h writes the engine codes as plain numbers; the build stops here if one of these four
// differs from the client's own headers.
static_assert(DBErrorCode::LockConflict == isc_lock_conflict && DBErrorCode::NetworkError == isc_network_error
              && DBErrorCode::UniqueKey == isc_unique_key_violation && DBErrorCode::Login == isc_login);

EDBError::EDBError(QString message, int sqlCode, QList<qint64> gdsCodes, QString sqlState)
    : Exception(std::move(message)), m_sqlCode(sqlCode), m_gdsCodes(std::move(gdsCodes)),
      m_sqlState(std::move(sqlState))
{
}

bool EDBError::IsLockConflict() const
{
    // The conflict may stand anywhere in the status, not only first.
    for (qint64 code : {DBErrorCode::LockConflict, DBErrorCode::UpdateConflict, DBErrorCode::Deadlock,
                        DBErrorCode::LockTimeout}) {
        if (m_gdsCodes.contains(code)) {
            return true;
        }
    }
    return false;
}

namespace dbfb {

Firebird::IMaster *Master()
{
    static Firebird::IMaster *master = Firebird::fb_get_master_interface();
    return master;
}

Firebird::IUtil *Util()
{
    static Firebird::IUtil *util = Master()->getUtilInterface();
    return util;
}

Firebird::IProvider *Provider()
{
    static Firebird::IProvider *provider = Master()->getDispatcher();
    return provider;
}

Status::Status() : m_wrapper(Master()->getStatus())
{
}

Status::~Status()
{
    m_wrapper.dispose();
}

EDBError MakeError(const Firebird::IStatus *status)
{
    auto *st = const_cast<Firebird::IStatus *>(status);
    const ISC_STATUS *vector = st->getErrors();

    char buffer[2048];
    const unsigned length = Util()->formatStatus(buffer, sizeof buffer - 1, st);
    QString message = QString::fromUtf8(buffer, qsizetype(qMin<unsigned>(length, sizeof buffer - 1))).trimmed();

    QList<qint64> codes;
    // The vector is a run of kind and value pairs closed by isc_arg_end; only the values of
    // isc_arg_gds pairs are error codes.
    for (const ISC_STATUS *p = vector; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value != 0) {
            codes.append(qint64(value));
        } else if (kind == isc_arg_cstring) {
            ++p; // a counted string takes one more slot
        }
    }

    char state[6] = {0};
    fb_sqlstate(state, vector);
    const int sqlCode = int(isc_sqlcode(vector));
    if (message.isEmpty()) {
        message = QStringLiteral("Ошибка базы данных (SQLCODE %1)").arg(sqlCode);
    }
    return EDBError(message, sqlCode, codes, QString::fromLatin1(state));
}

} // namespace dbfb
