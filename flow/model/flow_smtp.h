#pragma once

// Hands a finished message to an SMTP server: log-in by AUTH LOGIN,
// STARTTLS when the server offers it, one envelope sender and its
// recipients. The message text itself is the caller's.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TSmtpEnvelope
{
    QString Host;
    int Port = 25;
    QString Login;    // empty: no log-in
    QString Password; // never logged or shown
    QString From;
    QStringList Recipients;
    int TimeoutSeconds = 120; // the whole conversation
};

// Connects, sends and disconnects (also after a failure). False with the
// reason in error when the server could not be reached or refused the
// log-in, a recipient or the message, and, before any connection, when the
// sender, a recipient, the log-in or the password holds a line break or a
// NUL (or an address holds blanks or angle brackets).
bool SmtpSend(const TSmtpEnvelope &envelope, const QByteArray &message, QString &error);
