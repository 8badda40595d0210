/*
 * Opens a database session with the account the user entered. Each Connect checks that the session
 * exists and is of its own database kind, builds the parameter list with Params, and hands both to
 * ConnectWith together with that kind's error routine. Those routines do not return, so a failed
 * connection leaves Connect by an exception.
 */
#include "login_connect.h"

#include "db/db_dialect.h"
#include "login_error_dialog.h"
#include "sql/sd_session.h"

namespace {

QStringList AccountParams(const QString &userName, const QString &server, const QString &password)
{
    // An empty server adds no entry: user "u" with password "p" and no server gives just "USER
    // NAME=u" and "PASSWORD=p".
    QStringList params{QStringLiteral("USER NAME=") + userName, QStringLiteral("PASSWORD=") + password};
    if (!server.isEmpty())
        params << QStringLiteral("REMOTE DATABASE=") + server;
    return params;
}

} // namespace

void TLoginConnect::ConnectWith(TDMSession *session, const QStringList &params, ErrorRoutine routine)
{
    session->SetConnected(false);
    session->Params = params;
    try {
        session->SetConnected(true);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // The call stays inside the handler because, for an error that is no engine error, the
        // routine rethrows the exception being handled, which keeps its real type.
        routine(error);
    }
}

QStringList TLoginSqlSdIBConnect::Params(const QString &userName, const QString &server, const QString &password)
{
    return QStringList{QStringLiteral("SQL Dialect=3"), QStringLiteral("LOCAL CHARSET=WIN1251")}
           + AccountParams(userName, server, password);
}

void TLoginSqlSdIBConnect::Connect(TDMSession *session, const QString &userName, const QString &server,
                                   const QString &password)
{
    if (!session || session->Dialect().GetKind() != TSQLDialect::InterBase)
        throw Exception(QStringLiteral("TLoginSqlSdIBConnect.Connect. Session id not TSDIBSession"));
    ConnectWith(session, Params(userName, server, password), IBErrorRoutine);
}

QStringList TLoginSqlSdOraConnect::Params(const QString &userName, const QString &server, const QString &password)
{
    return AccountParams(userName, server, password);
}

void TLoginSqlSdOraConnect::Connect(TDMSession *session, const QString &userName, const QString &server,
                                    const QString &password)
{
    if (!session || session->Dialect().GetKind() != TSQLDialect::Oracle)
        throw Exception(QStringLiteral("TLoginSqlSdOraConnect.Connect. Session id not TSDORASession"));
    ConnectWith(session, Params(userName, server, password), OraErrorRoutine);
}
