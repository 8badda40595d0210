#pragma once

#include <QString>
#include <QStringList>

class TDMSession;
class Exception;

// Connecting a session of one database kind with what the user entered.
// Connect fills the session's connection parameters (replacing the old ones),
// disconnects it and connects it again; a session of another kind raises
// "<class>.Connect. Session id not ..."; a refused connection goes to the
// kind's error routine (the error dialog, then EAbort).
class TLoginConnect
{
protected:
    using ErrorRoutine = void (*)(const Exception &error);
    static void ConnectWith(TDMSession *session, const QStringList &params, ErrorRoutine routine);
};

class TLoginSqlSdIBConnect : public TLoginConnect
{
public:
    // "SQL Dialect=3", "LOCAL CHARSET=WIN1251", "USER NAME", "PASSWORD" and,
    // with a server, "REMOTE DATABASE" (a file path, or host ":" database).
    static void Connect(TDMSession *session, const QString &userName, const QString &server,
                        const QString &password);
    static QStringList Params(const QString &userName, const QString &server, const QString &password);
};

class TLoginSqlSdOraConnect : public TLoginConnect
{
public:
    static void Connect(TDMSession *session, const QString &userName, const QString &server,
                        const QString &password);
    static QStringList Params(const QString &userName, const QString &server, const QString &password);
};
