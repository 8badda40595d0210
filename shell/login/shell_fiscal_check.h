#pragma once

// The start-up check of the fiscal register's state, on the register
// server's wire (net/fw_fiscal_wire.h).

#include "fw_types.h"
#include "net/fw_fiscal_wire.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TDMSession;
class TMainForm;
class TfrmLoading;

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
