#pragma once

// The wire of the fiscal-register server, shared by the shell's start-up
// check and the cash desk's register client.
//
// The server speaks over TCP, one connection per operation: the client
// writes a command number and its arguments and reads the answer. Integers
// are 4-byte signed values in network byte order both ways; text lines are
// Windows-1251, sent with CR LF and read up to LF (a CR before it dropped).
// Connecting, writing and every read have a time limit, so a silent server
// never hangs the caller. The password lines some commands carry are never
// logged here.

#include "fw_errors.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QTcpSocket;

// The server closed the connection while the client waited for its answer.
class EFiscalConnectionClosed : public Exception
{
public:
    using Exception::Exception;
};

// The server kept silent beyond the time limit.
class EFiscalTimeout : public Exception
{
public:
    using Exception::Exception;
};

// The answer broke the protocol: a line without its end, a value that is no
// number or no date.
class EFiscalBadAnswer : public Exception
{
public:
    using Exception::Exception;
};

// A non-zero status the register answered.
class EFiscalDeviceError : public Exception
{
public:
    EFiscalDeviceError(QString message, qint32 status) : Exception(std::move(message)), m_status(status) {}
    qint32 status() const { return m_status; }

private:
    qint32 m_status;
};

// The time limits of the wire, in milliseconds.
struct TFiscalTimeouts
{
    int connectMs = 5000;
    int readMs = 10000;
};

// The reads of one answer on an open connection, each with its time limit.
class TFiscalReply
{
public:
    TFiscalReply(QTcpSocket &socket, int readTimeoutMs) : m_socket(socket), m_timeout(readTimeoutMs) {}

    qint32 ReadInteger();
    // One line without its line feed (and a carriage return before it).
    QString ReadLine();
    // The result code; fails with its text (the start-up check's form) when
    // it is not 0.
    void CheckReply();

private:
    QByteArray ReadBytes(qint64 count);

    QTcpSocket &m_socket;
    int m_timeout;
};

// One open connection to the server: the writes of commands and their
// arguments and the reads of the answers. The destructor drops the
// connection, so every path out of an operation disconnects.
class TFiscalConnection
{
public:
    TFiscalConnection(const QString &host, int port, TFiscalTimeouts timeouts);
    ~TFiscalConnection();
    TFiscalConnection(const TFiscalConnection &) = delete;
    TFiscalConnection &operator=(const TFiscalConnection &) = delete;

    void WriteInteger(qint32 value);
    // The text in Windows-1251 followed by CR LF.
    void WriteLine(const QString &text);
    // Waits until what was written has left (within the read limit).
    void Flush();

    TFiscalReply &Reply() { return *m_reply; }
    qint32 ReadInteger() { return m_reply->ReadInteger(); }
    QString ReadLine() { return m_reply->ReadLine(); }

    void Disconnect();

private:
    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<TFiscalReply> m_reply;
    TFiscalTimeouts m_timeouts;
};

// The fiscal register's answer to "device information".
struct TFiscalDeviceInfo
{
    QString number;
    qint32 value = 0;
    // Not empty when the register works in fiscal mode.
    QString fiscalMarker;
};

// The six integers day, month, year, hour, minute, second as one date-time;
// fails when they form no valid date.
QDateTime FiscalDateTime(const qint32 (&parts)[6]);

// The start-up check's client: one command without arguments per
// connection.
class TFiscalRegisterClient
{
public:
    TFiscalRegisterClient(QString host, int port) : m_host(std::move(host)), m_port(port) {}

    int ConnectTimeoutMs = 5000;
    int ReadTimeoutMs = 10000;

    // Connects, writes the command code, lets read take the reply and
    // disconnects, also when anything failed.
    void Exchange(qint32 command, const std::function<void(TFiscalReply &)> &read) const;

    // Command 25: the server and its register answer.
    void CheckConnection() const;
    // Command 30: number, value and fiscal marker.
    TFiscalDeviceInfo ReadDeviceInfo() const;
    // Command 27: the register's clock (milliseconds 0).
    QDateTime ReadDeviceClock() const;

    static constexpr qint32 CommandCheckConnection = 25;
    static constexpr qint32 CommandDeviceClock = 27;
    static constexpr qint32 CommandDeviceInfo = 30;

private:
    QString m_host;
    int m_port;
};

// The register's text for a status; empty for 0 and for a status the
// register's table lacks.
QString FiscalStatusText(qint32 code);
// The start-up check's form: the text of a result code ("Ошибка фискального
// регистратора." for a code the table lacks); empty for 0.
QString FiscalResultText(qint32 code);
// Fails with the code's text, "\r\n", "Код ошибки " and the code; nothing for 0.
void CheckFiscalResult(qint32 code);
