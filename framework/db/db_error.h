#pragma once

#include "fw_errors.h"

#include <QList>
#include <QString>

// Engine (GDS) codes that callers of the database layer look for.
namespace DBErrorCode {
constexpr qint64 Deadlock = 335544336;
constexpr qint64 IOError = 335544344;
constexpr qint64 LockConflict = 335544345;
constexpr qint64 UpdateConflict = 335544451;
constexpr qint64 ForeignKey = 335544466;
constexpr qint64 Login = 335544472;
constexpr qint64 LockTimeout = 335544510;
constexpr qint64 DSQLError = 335544569;
constexpr qint64 UniqueKey = 335544665;
constexpr qint64 UniqueIndex = 335544349; // a duplicate in a unique index (not a constraint)
constexpr qint64 NetworkError = 335544721;
} // namespace DBErrorCode

// A failure reported by the database engine. It carries the server's own codes
// so that callers can tell a refused log-in, a lock conflict or a foreign-key
// violation apart without parsing the message.
class EDBError : public Exception
{
public:
    EDBError(QString message, int sqlCode, QList<qint64> gdsCodes, QString sqlState = QString());

    // The SQLCODE of the failure (e.g. -530 foreign key, -902 refused log-in,
    // -901 or -913 lock conflicts); 0 when the engine gave none.
    int SQLCode() const { return m_sqlCode; }
    // The first engine (GDS) code of the status, 0 when none.
    qint64 GDSCode() const { return m_gdsCodes.isEmpty() ? 0 : m_gdsCodes.first(); }
    // Every engine code of the status, outermost first.
    const QList<qint64> &GDSCodes() const { return m_gdsCodes; }
    bool HasGDSCode(qint64 code) const { return m_gdsCodes.contains(code); }
    // The five-character SQLSTATE, empty when none.
    const QString &SQLState() const { return m_sqlState; }

    // The row is locked or was changed by a transaction that has not ended.
    bool IsLockConflict() const;

private:
    int m_sqlCode = 0;
    QList<qint64> m_gdsCodes;
    QString m_sqlState;
};
