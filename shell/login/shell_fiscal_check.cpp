/*
 * Compares the fiscal register with the database and the computer's clock at program start, and
 * blocks fiscal work when the two modes disagree. CheckFiscalRegisterAtStart drives a
 * TKorvelSalesRegisterCheck in a fixed order: connection, device information, the database
 * queries, then the clock. The queries use the device number, so the information must be read
 * before them. Results go to the window's status items, the splash, tray notices and the shared
 * flag SksWorkBlocked. The clock, the user message and the timeouts come from FiscalCheckServices,
 * one shared object whose members can be replaced.
 */
#include "login/shell_fiscal_check.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "lang_texts.h"
#include "script/shared_data.h"
#include "login/shell_config.h"
#include "main_window/shell_main_window.h"
#include "users/shell_messages.h"
#include "login/shell_splash.h"
#include "login/shell_startup.h"
#include "session/shell_state.h"
#include "../public/shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>

#include <ctime>

namespace {

// The computer's clock through the system; it needs a privilege the program
// normally lacks, and then fails.
bool SetSystemClock(const QDateTime &time)
{
    timespec spec{};
    // Seconds since the epoch do not depend on the time zone. The fraction is dropped: tv_nsec
    // stays 0 from the initialiser.
    spec.tv_sec = time_t(time.toSecsSinceEpoch());
    return clock_settime(CLOCK_REALTIME, &spec) == 0;
}

const QString BlockedTitle = QStringLiteral("Внимание!");
const QString NotInitialisedHint = QStringLiteral("ФР не инициализирован с СКС \r\nРабота СКС блокирована. /ФР не "
                                                  "инициализирован с СКС/");
const QString NonFiscalDatabaseHint =
    QStringLiteral(" Попытка перевода КСА (СКС) из фискального режима в нефискальный, \r\nРабота СКС блокирована. "
                   "/Подключения фискального регистратора к не фискальной базе данных/");

} // namespace

bool ClocksDiffer(const QDateTime &computer, const QDateTime &device)
{
    // The sign does not matter: computer 10:00:00 and device 09:59:00 give -60000 ms, which counts
    // as different, while a gap of 59999 ms in either direction does not.
    return qAbs(computer.msecsTo(device)) >= 60 * 1000;
}

TFiscalCheckServices &FiscalCheckServices()
{
    // Built once, on the first call, and returned by reference, so a replaced member stays
    // replaced for later calls.
    static TFiscalCheckServices services = [] {
        TFiscalCheckServices s;
        s.now = [] { return QDateTime::currentDateTime(); };
        s.setClock = SetSystemClock;
        s.clockSettingAllowed = [] {
            return TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
                       .ReadString(QStringLiteral("Main"), QStringLiteral("SyncClockWithFr"))
                       .trimmed() == QLatin1String("1");
        };
        // Without a service session or a logged-in user the message is dropped silently. Otherwise
        // it is committed on the service session before the next message is shown.
        s.tellUser = [](const QString &title, const QString &text) {
            TDMSession *service = ServiceSession();
            if (!service || !SessionUser())
                return;
            TTransactionGuard transaction(service);
            SendKorvelMessage(title, text, 0, 1, TDateTime::Now(), SessionUser()->GetID());
            transaction.Commit();
            ShowNextUserMessage();
        };
        return s;
    }();
    return services;
}

// ---------------------------------------------------------------------------
// The check

void TKorvelSalesRegisterCheck::ReadDeviceInfo()
{
    // One request fills all three fields; if it raises, they keep their former values.
    const TFiscalDeviceInfo info = m_client.ReadDeviceInfo();
    DeviceNumber = info.number;
    DeviceValue = info.value;
    FiscalMarker = info.fiscalMarker;
}

bool FiscalRegisterQueryPasses(TDMSession *session, const QString &queryName, const QString &registerNum)
{
    const QVariantList names{QStringLiteral("FRNUM")};
    const QVariantList values{registerNum};
    TSQLParams params;
    // The number goes to the query file by two routes: the name and value lists, and the named
    // parameter FRNUM.
    params.SetValue(QStringLiteral("FRNUM"), registerNum);
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdUserGroup::Class(), query.get(), values, names, queryName, &params);
    // Only the number of rows decides, not their contents: 4 or 6 rows fail just as an empty
    // result does.
    int rows = 0;
    for (query->First(); !query->Eof(); query->Next())
        ++rows;
    query->Close();
    return rows == 5;
}

bool TKorvelSalesRegisterCheck::CheckQuery(const QString &queryName)
{
    // DeviceNumber is empty until ReadDeviceInfo has run, so that call must come first.
    return FiscalRegisterQueryPasses(m_session, queryName, DeviceNumber);
}

bool TKorvelSalesRegisterCheck::CheckFrSettings()
{
    return CheckQuery(QStringLiteral("CheckFrSettings"));
}

bool TKorvelSalesRegisterCheck::CheckDBMode()
{
    return CheckQuery(QStringLiteral("CheckDBMode"));
}

namespace {

void SetFrErrorItem(TMainForm *window, const QString &hint, int image)
{
    if (QAction *error = window->Action(QStringLiteral("caBarItemFrError")))
        error->setToolTip(hint);
    window->SetFrImage(image);
}

void BlockFiscalWork(TMainForm *window, TfrmLoading *splash, const QString &hint)
{
    // The flag is set before any display work, so the block holds even if showing it fails.
    SksWorkBlocked = true;
    SetFrErrorItem(window, hint, 34);
    ShowTrayHint(BlockedTitle, hint, 3);
    if (splash)
        splash->ShowStatus(QStringLiteral("Внимание! Работа СКС блокирована."), FiscalCheckServices().blockWaitSeconds);
}

// The register's clock against the computer's: set where the installation
// allows it, and the user told either way.
void CheckClock(TKorvelSalesRegisterCheck &check)
{
    TFiscalCheckServices &services = FiscalCheckServices();
    check.ReadDeviceClock();
    if (!ClocksDiffer(services.now(), check.DeviceTime))
        return;
    const QString deviceTime = check.DeviceTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    // The order matters: the setting is asked first, so setClock is not called where the
    // installation forbids it. The null tests keep an empty function from raising when called. A
    // refused or failed change both lead to the "differs" text.
    const bool set = services.clockSettingAllowed && services.clockSettingAllowed() && services.setClock &&
                     services.setClock(check.DeviceTime);
    const QString text =
        set ? QStringLiteral(
                  " Синхронизация времени с ФР\r\nСистемное время компьютера синхронизировано с временем ФР ") +
                  deviceTime
            : QStringLiteral(" Синхронизация времени с ФР\r\nСистемное время компьютера отличается от времени ФР ") +
                  deviceTime;
    if (services.tellUser)
        services.tellUser(BlockedTitle, text);
}

} // namespace

// Resets the flags, then runs the check in two stages. A failed connection ends it with a general
// notice; later errors are shown with their own text.
void CheckFiscalRegisterAtStart(TMainForm *window, TfrmLoading *splash, TDMSession *session)
{
    FiscalModeOn = true;
    SksWorkBlocked = false;
    FiscalCountersDiffer = false;
    if (QAction *fr = window->Action(QStringLiteral("dxBarButtonFr")))
        fr->setVisible(true);
    if (QAction *error = window->Action(QStringLiteral("caBarItemFrError")))
        error->setVisible(true);
    if (splash)
        splash->ShowStatus(MsgCheckingFiscalRegister);

    TFiscalRegisterClient client(FiscalServer.host, FiscalServer.port);
    // The check takes its own copy of the client, so the timeouts must be set before it is
    // constructed.
    client.ConnectTimeoutMs = FiscalCheckServices().connectTimeoutMs;
    client.ReadTimeoutMs = FiscalCheckServices().readTimeoutMs;
    TKorvelSalesRegisterCheck check(session, client);
    try {
        check.CheckConnection();
    } catch (const Exception &) {
        ShowTrayHint(MsgAttention, MsgNoAnswerFromPrintServer, 3);
        window->ShowFrConnectionState(false, QString());
        return;
    }
    try {
        check.ReadDeviceInfo();
        window->ShowFrConnectionState(true, check.DeviceNumber);
        if (splash)
            splash->ShowStatus(MsgFiscalRegisterConnected + check.DeviceNumber);
        // A non-empty marker means a fiscal register: CheckFrSettings must pass, then CheckDBMode.
        // With 5 rows from the first query and 4 from the second, work is blocked with the
        // non-fiscal database hint.
        if (!check.FiscalMarker.isEmpty()) {
            if (!check.CheckFrSettings())
                BlockFiscalWork(window, splash, NotInitialisedHint);
            else if (!check.CheckDBMode())
                BlockFiscalWork(window, splash, NonFiscalDatabaseHint);
            else
                SetFrErrorItem(window, QStringLiteral("ФР подключен в фискальном режиме "), 35);
        } else {
            if (QAction *fr = window->Action(QStringLiteral("dxBarButtonFr")))
                fr->setText(fr->text() + QStringLiteral(" НЕФСК."));
            // The test is reversed here: a non-fiscal register must not work with a fiscal
            // database, so 5 rows from CheckDBMode block the work.
            if (check.CheckDBMode())
                BlockFiscalWork(window, splash, NonFiscalDatabaseHint);
            else
                SetFrErrorItem(window, QStringLiteral("ФР подключен в нефискальном режиме"), 35);
        }
        // Runs after a block too, since the clocks matter whatever the mode.
        CheckClock(check);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // The state display shows the notice with the error text.
        window->ShowFrConnectionState(false, error.message());
    }
}
