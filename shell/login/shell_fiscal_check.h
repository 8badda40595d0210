#pragma once

// The client of the fiscal-register server and the start-up check of the
// register's state.
//
// The server speaks one command per TCP connection: the client writes the
// command code, reads the reply and disconnects. Integers are 4 bytes in
// network byte order, text lines end with a line feed and are Windows-1251.
// Every reply ends with a result code; 0 is success.

#include "fw_types.h"

#include <QDateTime>
#include <QString>

#include <functional>

class QTcpSocket;
class TDMSession;
class TMainForm;
class TfrmLoading;

// One command's exchange on its own connection: the reads of the reply, each
// with a time limit, so that a silent server never hangs the caller.
class TFiscalReply
{
public:
    TFiscalReply(QTcpSocket &socket, int readTimeoutMs) : m_socket(socket), m_timeout(readTimeoutMs) {}

    qint32 ReadInteger();
    // One line without its line feed (and a carriage return before it).
    QString ReadLine();
    // The result code; fails with its text when it is not 0.
    void CheckReply();

private:
    QByteArray ReadBytes(qint64 count);

    QTcpSocket &m_socket;
    int m_timeout;
};

// The fiscal register's answer to "device information".
struct TFiscalDeviceInfo
{
    QString number;
    qint32 value = 0;
    // Not empty when the register works in fiscal mode.
    QString fiscalMarker;
};

// The client of the fiscal-register server. The cash desk builds its own
// commands on Exchange.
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

// The text of a result code ("Ошибка фискального регистратора." for a code
// the table lacks); empty for 0.
QString FiscalResultText(qint32 code);
// Fails with the code's text, "\r\n", "Код ошибки " and the code; nothing for 0.
void CheckFiscalResult(qint32 code);

// Whether two clocks are out of step: a minute or more apart.
bool ClocksDiffer(const QDateTime &computer, const QDateTime &device);

// The operations of the start-up check that tests replace.
struct TFiscalCheckServices
{
    std::function<QDateTime()> now;
    // Sets the computer's clock; false when it could not.
    std::function<bool(const QDateTime &)> setClock;
    // Whether the installation lets the program set the computer's clock
    // ("Settings.ini", [Main] "SyncClockWithFr" = 1); off by default.
    std::function<bool()> clockSettingAllowed;
    // Sends the current user a message and shows it.
    std::function<void(const QString &title, const QString &text)> tellUser;
    // The splash's wait after a block, in seconds ("Закрыть" ends it).
    int blockWaitSeconds = 30;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 10000;
};
TFiscalCheckServices &FiscalCheckServices();

// The check of the register at start: whether it answers and in which mode,
// the database's fiscal settings against it (a mismatch blocks fiscal work),
// and the clocks. The session runs the two check queries.
class TKorvelSalesRegisterCheck
{
public:
    TKorvelSalesRegisterCheck(TDMSession *session, TFiscalRegisterClient client)
        : m_session(session), m_client(std::move(client))
    {}

    void CheckConnection() { m_client.CheckConnection(); }
    void ReadDeviceInfo();
    void ReadDeviceClock() { DeviceTime = m_client.ReadDeviceClock(); }
    // The register is initialised with the database's settings, and the
    // database is in fiscal mode: the named queries of the user-group class
    // with "FRNUM", each passing with exactly 5 rows.
    bool CheckFrSettings();
    bool CheckDBMode();

    QString DeviceNumber;
    qint32 DeviceValue = 0;
    QString FiscalMarker;
    QDateTime DeviceTime;

private:
    bool CheckQuery(const QString &queryName);

    TDMSession *m_session;
    TFiscalRegisterClient m_client;
};

// The whole check at start, in fiscal mode: the status items of the window,
// the splash's steps (splash may be null), the fiscal block and the clock.
// Never raises: every failure ends as a notice and the not-connected state.
void CheckFiscalRegisterAtStart(TMainForm *window, TfrmLoading *splash, TDMSession *session);
