// The fiscal-register client against a local server, and the start-up check
// of the register with the two check queries in an embedded database.

#include "fake_fiscal_server.h"
#include "shell_fixture.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "lang_texts.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "login/shell_fiscal_check.h"
#include "login/shell_login.h"
#include "main_window/shell_main_window.h"
#include "users/shell_messages.h"
#include "login/shell_splash.h"
#include "login/shell_startup.h"
#include "shell_users.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Reply = FakeFiscalServer::Reply;

QByteArray Int(qint32 value)
{
    return FakeFiscalServer::Int(value);
}
QByteArray Line(const QString &text)
{
    return FakeFiscalServer::Line(text);
}

// Reply to command 30: number line, an integer, marker line, and the result code last. The 7 is
// fixed because CommandsReadTheirReplies expects it back in info.value. A code other than 0 fails
// the command although the fields are present.
QByteArray DeviceInfo(const QString &number, const QString &marker, qint32 code = 0)
{
    return Line(number) + Int(7) + Line(marker) + Int(code);
}

// Reply to command 27: six integers from day to second, then the result code. 28 February 2026
// 23:59:07 goes out as 28, 2, 2026, 23, 59, 7, 0. Milliseconds are not sent, so a time compared
// for equality must lie on a whole second.
QByteArray DeviceClock(const QDateTime &time, qint32 code = 0)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return Int(d.day()) + Int(d.month()) + Int(d.year()) + Int(t.hour()) + Int(t.minute()) + Int(t.second()) +
           Int(code);
}

// Turns a thrown Exception into its message, so failures compare as plain strings. When nothing is
// thrown, the returned marker matches no expected text and the comparison fails.
QString FailureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

class FiscalClient : public ::testing::Test
{
protected:
    TFiscalRegisterClient Client() const
    {
        TFiscalRegisterClient client(QStringLiteral("127.0.0.1"), server.port);
        client.ConnectTimeoutMs = 5000;
        // The silence cases wait this long for bytes that do not come, so the value sets their
        // running time.
        client.ReadTimeoutMs = 300;
        return client;
    }

    FakeFiscalServer server;
};

// The three client methods map to commands 25, 30 and 27. The log compared at the end shows that
// each call sent its command once, in call order, with no extra request between them.
TEST_F(FiscalClient, CommandsReadTheirReplies)
{
    server.Script(25, Reply{Int(0)});
    server.Script(30, Reply{DeviceInfo(QStringLiteral("ФР-0457"), QStringLiteral("Ф"))});
    server.Script(27, Reply{DeviceClock(QDateTime(QDate(2026, 2, 28), QTime(23, 59, 7)))});
    const TFiscalRegisterClient client = Client();
    client.CheckConnection();
    const TFiscalDeviceInfo info = client.ReadDeviceInfo();
    EXPECT_EQ(info.number, QStringLiteral("ФР-0457"));
    EXPECT_EQ(info.value, 7);
    EXPECT_EQ(info.fiscalMarker, QStringLiteral("Ф"));
    EXPECT_EQ(client.ReadDeviceClock(), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 7)));
    EXPECT_EQ(server.Commands(), (QList<qint32>{25, 30, 27}));
}

// A failure code is raised as its text, a line break and the code itself, so -308 gives the paper
// text followed by "Код ошибки -308". The last two rows are not known codes, one just below the
// lowest and one positive, and both fall back to the same general text.
TEST_F(FiscalClient, EveryResultCodeFailsWithItsText)
{
    const QList<QPair<qint32, QString>> table = {
        {-310, "Серийный номер КСА не совпадает с номером в чеке"},
        {-309, "Открыта крышка принтера"},
        {-308, "Закончилась бумага"},
        {-307, "Принтер занят"},
        {-306, "Не правильный пакет"},
        {-305, "Размер пакета больше максимального"},
        {-304, "Ошибка при закрытии порта"},
        {-303, "Таймаут при работе с портом"},
        {-302, "Ошибка при открытии порта"},
        {-301, "Нет ответа от ФР"},
        {-203, "Значение параметра не используется"},
        {-202, "Задан не правильный тип налога"},
        {-201, "Не достаточно памяти"},
        {-103, "Описание тега реквизита не найдено"},
        {-102, "Описание тега команды не найдено"},
        {-101, "Ошибка при загрузке тегов шаблона"},
        {-33, "Неверная цифровая подпись серийного номера устройства"},
        {-32, "Не все фискальные поля напечатаны"},
        {-31, "Запрещено в текущем режиме"},
        {-30, "Неизвестная команда"},
        {-29, "Аппарат не фискализирован"},
        {-28, "Запись уже отменена"},
        {-27, "Смена не откыта"},
        {-26, "Налог запрещен"},
        {-25, "Неверный пароль"},
        {-24, "Смена не закрыта"},
        {-23, "Нет свободных записей для перерегистрации"},
        {-22, "Повреждение фискальной памяти"},
        {-21, "Неверная дата"},
        {-20, "Ошибка фискальной памяти"},
        {-19, "Неверная сумма"},
        {-18, "Слишком большая скидка"},
        {-17, "Недостаточно наличных в кассе"},
        {-16, "Неверные суммы для оплаты"},
        {-15, "Недостаточно средств"},
        {-14, "Нулевая сумма документа"},
        {-13, "Ошибка принтера"},
        {-12, "Неверный номер записи контрольной ленты"},
        {-11, "Недопустимо при данном типе документа (отсутствии док-та)"},
        {-10, "Математическая ошибка(переполнение)"},
        {-9, "Требуется закрытие смены"},
        {-8, "Не допускается при данной сфере применения"},
        {-7, "Контрольная лента полностью заполнена"},
        {-6, "Нет прав для выполнения операции"},
        {-5, "Неверная последовательность вызова"},
        {-4, "Устройство заблокировано"},
        {-3, "Неверный параметр в команде"},
        {-2, "Неправильный пакет (длина)"},
        {-1, "Описание не найдено"},
        {-311, "Ошибка фискального регистратора."},
        {17, "Ошибка фискального регистратора."},
    };
    const TFiscalRegisterClient client = Client();
    for (const auto &[code, text] : table) {
        SCOPED_TRACE(code);
        // A newly scripted reply takes the place of the earlier one for that command and then
        // stays in force, which lets the loop reuse command 25.
        server.Script(25, Reply{Int(code)});
        EXPECT_EQ(FailureOf([&] { client.CheckConnection(); }),
                  text + QStringLiteral("\r\nКод ошибки ") + QString::number(code));
    }
    // A failing reply of the other commands: their fields are read, the code decides.
    server.Script(30, Reply{DeviceInfo(QString(), QString(), -308)});
    EXPECT_EQ(FailureOf([&] { client.ReadDeviceInfo(); }), QStringLiteral("Закончилась бумага\r\nКод ошибки -308"));
    server.Script(27, Reply{DeviceClock(QDateTime(QDate(2026, 1, 1), QTime(0, 0)), -21)});
    EXPECT_EQ(FailureOf([&] { client.ReadDeviceClock(); }), QStringLiteral("Неверная дата\r\nКод ошибки -21"));
}

TEST_F(FiscalClient, BrokenRepliesFailClearly)
{
    const TFiscalRegisterClient client = Client();
    const QString cut = QStringLiteral("Сервер фискального регистратора прервал ответ");
    const QString late = QStringLiteral("Сервер фискального регистратора не ответил вовремя");
    struct Case
    {
        const char *what;
        qint32 command;
        Reply reply;
        QString failure;
    };
    // The second member of Reply separates the first cases: with true the server goes quiet but
    // holds the connection, so the read limit ends the wait; without it the same empty reply
    // counts as cut short. 5000 bytes without a line end must be refused as a protocol error, so
    // the client has to bound a line's length. Month 13 comes with result code 0, so the date
    // itself is what fails.
    const QList<Case> cases = {
        {"code cut short", 25, Reply{QByteArray("\0\0", 2)}, cut},
        {"nothing at all", 25, Reply{QByteArray()}, cut},
        {"silence", 25, Reply{QByteArray(), true}, late},
        {"silence after a part", 30, Reply{Line(QStringLiteral("0457")), true}, late},
        {"no line end", 30, Reply{QByteArray(5000, 'x')},
         QStringLiteral("Сервер фискального регистратора прислал ответ не по протоколу")},
        {"month 13", 27, Reply{Int(1) + Int(13) + Int(2026) + Int(10) + Int(0) + Int(0) + Int(0)},
         QStringLiteral("Сервер фискального регистратора прислал неверное время ФР")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.Script(c.command, c.reply);
        EXPECT_EQ(FailureOf([&] {
                      if (c.command == 25)
                          client.CheckConnection();
                      else if (c.command == 30)
                          client.ReadDeviceInfo();
                      else
                          client.ReadDeviceClock();
                  }),
                  c.failure);
    }
}

TEST(FiscalClientPort, ClosedPortFailsToConnect)
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block,
        // leaving a number on which nothing should listen when the client tries it.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }
    TFiscalRegisterClient client(QStringLiteral("127.0.0.1"), port);
    EXPECT_EQ(FailureOf([&] { client.CheckConnection(); }),
              QStringLiteral("Нет связи с сервером фискального регистратора 127.0.0.1:") + QString::number(port));
}

// Elapsed seconds count, not clock fields. From 12:00:30, adding 59 seconds gives 12:01:29,
// another minute number but still in step; adding 60 gives 12:01:30 and differs. The sign does not
// matter: 61 seconds back, 11:59:29, differs as well.
TEST(FiscalClocks, OutOfStepFromOneMinuteApart)
{
    const QDateTime noon(QDate(2026, 3, 10), QTime(12, 0, 30));
    struct Case
    {
        QDateTime device;
        bool differ;
    };
    const QList<Case> cases = {
        {noon, false},
        {noon.addSecs(29), false},  // the next minute field, 29 seconds apart
        {noon.addSecs(-30), false}, // 12:00:00
        {noon.addSecs(59), false},
        {noon.addSecs(60), true},
        {noon.addSecs(-61), true},
        {noon.addSecs(3600), true}, // same minute field, another hour
        {noon.addDays(1), true},    // same time of day, another day
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.device.toString().toStdString());
        EXPECT_EQ(ClocksDiffer(noon, c.device), c.differ);
    }
}

// The start-up check: the register on the fake server, the database with
// the fiscal constants the two queries read, the window offscreen.
class FiscalStartCheck : public ShellDBTest
{
protected:
    FiscalStartCheck()
        : ShellDBTest(
              {QStringLiteral("shell.users"), QStringLiteral("shell.constants"), QStringLiteral("shell.messages")})
    {}

    // Replaces what the check takes from outside: the session user, the service session, the
    // register's address, the clock and the notice handlers. The replies scripted last describe a
    // reachable register whose clock equals now, so many tests script only command 30.
    void SetUp() override
    {
        ShellDBTest::SetUp();
        KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/korvel.bin"));
        SetMainSession(session);
        SetSessionUser(TPDObject::CreateById<TpdUserGroup>(session, TObjectID::fromInt(-3)));
        jobs = OpenSession(QStringLiteral("ADMINISTRATOR"));
        InstallServiceSession(jobs);
        // The copies must be taken before the assignments below, because these settings are
        // program-wide and TearDown puts the copies back.
        saved = FiscalCheckServices();
        savedServer = FiscalServer;
        FiscalServer.host = QStringLiteral("127.0.0.1");
        FiscalServer.port = server.port;
        TFiscalCheckServices &services = FiscalCheckServices();
        services.readTimeoutMs = 300;
        // Read at each call, so a test may move the time after SetUp. The lambda refers to the
        // fixture and must not outlive it.
        services.now = [this] { return now; };
        services.clockSettingAllowed = [this] { return clockAllowed; };
        services.setClock = [this](const QDateTime &time) {
            clockSet << time;
            return clockWorks;
        };
        SetTrayHintHandler([this](const QString &title, const QString &text, int kind) {
            notices << title + QStringLiteral("|") + text + QStringLiteral("|") + QString::number(kind);
        });
        SetMessageNoticeHandler([this](const QString &count, const QString &text, int, TDateTime) {
            messages << count + QLatin1Char(' ') + text;
        });
        window = std::make_unique<TMainForm>();
        server.Script(25, Reply{Int(0)});
        server.Script(27, Reply{DeviceClock(now)});
    }

    // The window goes first, while the sessions and handlers are still installed. The handlers and
    // services are dropped next because they point into the fixture, and the three fiscal flags
    // are cleared because they are globals the following test would inherit. The base class's part
    // runs last.
    void TearDown() override
    {
        window.reset();
        SetMessageNoticeHandler(nullptr);
        SetTrayHintHandler(nullptr);
        FiscalCheckServices() = saved;
        FiscalServer = savedServer;
        FiscalModeOn = SksWorkBlocked = FiscalCountersDiffer = false;
        InstallServiceSession(nullptr);
        SetMainSession(nullptr);
        ShellDBTest::TearDown();
    }

    void Constant(int id, const QString &code, const QString &value)
    {
        // The id fills %1, then the two-string form of arg fills %2 and %3 in one pass. The first
        // setting of register 0457 ends in (1, 'FR_NUM', 0, '0457'). The texts go between the
        // quotes as they are, so they must not contain an apostrophe.
        Direct(QStringLiteral("insert into constants (id, kod, indication, fvalue) values (%1, '%2', 0, '%3')")
                   .arg(id)
                   .arg(code, value));
    }
    // The settings the register was initialised with, and the database's fiscal mode.
    void InitialisedRegister(const QString &number)
    {
        Constant(1, QStringLiteral("FR_NUM"), number);
        Constant(2, QStringLiteral("FR_UNP"), QStringLiteral("190000001"));
        Constant(3, QStringLiteral("FR_SKS_NUM"), QStringLiteral("12"));
        Constant(4, QStringLiteral("FR_ORG_NAME"), QStringLiteral("ООО Тест"));
        Constant(5, QStringLiteral("FR_INIT_DATE"), QStringLiteral("01.02.2026"));
    }
    // Ids 6 and 7 continue after the five of InitialisedRegister, since a test may call both on
    // one table.
    void FiscalDatabase()
    {
        Constant(6, QStringLiteral("FR_DB_MODE"), QStringLiteral("1"));
        Constant(7, QStringLiteral("FR_FISCAL_DATE"), QStringLiteral("02.02.2026"));
    }

    void Run(TfrmLoading *splash = nullptr) { CheckFiscalRegisterAtStart(window.get(), splash, session); }

    QAction *Fr() const { return window->Action(QStringLiteral("dxBarButtonFr")); }
    QString Hint() const { return window->Action(QStringLiteral("caBarItemFrError"))->toolTip(); }

    FakeFiscalServer server;
    TSDSession *jobs = nullptr;
    std::unique_ptr<TMainForm> window;
    TFiscalCheckServices saved;
    TFiscalServerSettings savedServer;
    QDateTime now = QDateTime(QDate(2026, 3, 10), QTime(9, 15, 20));
    bool clockAllowed = false;
    bool clockWorks = true;
    QList<QDateTime> clockSet;
    QStringList notices;
    QStringList messages;
};

// Expected when a fiscal register's settings are missing, incomplete or belong to another number.
const QString NotInitialised =
    QStringLiteral("ФР не инициализирован с СКС \r\nРабота СКС блокирована. /ФР не инициализирован с СКС/");
// Expected for a mismatch in either direction. The leading blank is part of the text.
const QString NonFiscalDatabase = QStringLiteral(
    " Попытка перевода КСА (СКС) из фискального режима в нефискальный, \r\nРабота СКС блокирована. /Подключения "
    "фискального регистратора к не фискальной базе данных/");

TEST_F(FiscalStartCheck, FiscalRegisterMatchingTheDatabaseWorks)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), QStringLiteral("F"))});
    InitialisedRegister(QStringLiteral("0457"));
    FiscalDatabase();
    Run();
    EXPECT_TRUE(Fr()->isVisible());
    EXPECT_EQ(Fr()->text(), QStringLiteral("Подключен ФР №0457"));
    EXPECT_EQ(Hint(), QStringLiteral("ФР подключен в фискальном режиме "));
    // 35 is the image for a working connection, fiscal or not; 34 appears both for a block and for
    // a missing register.
    EXPECT_EQ(window->FrImage(), 35);
    EXPECT_TRUE(FiscalModeOn);
    EXPECT_FALSE(SksWorkBlocked);
    EXPECT_FALSE(FiscalCountersDiffer);
    EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(clockSet.isEmpty());
    EXPECT_EQ(server.Commands(), (QList<qint32>{25, 30, 27}));
}

// A register with the marker "F" counts as fiscal; one without a marker does not, and its caption
// gains "НЕФСК.". Work is blocked when register and database disagree, or when a fiscal register's
// settings are incomplete. Two non-fiscal sides work together without a block.
TEST_F(FiscalStartCheck, MismatchesBlockFiscalWork)
{
    struct Case
    {
        const char *what;
        QString marker;
        bool initialised; // CheckFrSettings passes
        bool fiscalDatabase;
        QString hint;
        bool blocked;
        QString caption;
    };
    const QString connected = QStringLiteral("Подключен ФР №0457");
    const QList<Case> cases = {
        {"fiscal register, four settings", QStringLiteral("F"), false, true, NotInitialised, true, connected},
        {"fiscal register, non-fiscal database", QStringLiteral("F"), true, false, NonFiscalDatabase, true, connected},
        {"non-fiscal register, fiscal database", QString(), true, true, NonFiscalDatabase, true,
         connected + QStringLiteral(" НЕФСК.")},
        {"non-fiscal register and database", QString(), true, false,
         QStringLiteral("ФР подключен в нефискальном режиме"), false, connected + QStringLiteral(" НЕФСК.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass inserts the same ids again, so the rows of the pass before must go first.
        Direct(QStringLiteral("delete from constants"));
        InitialisedRegister(QStringLiteral("0457"));
        if (!c.initialised)
            Direct(QStringLiteral("delete from constants where kod = 'FR_SKS_NUM'"));
        if (c.fiscalDatabase)
            FiscalDatabase();
        notices.clear();
        // A fresh window keeps the last pass's hint, image and caption from satisfying this one.
        // The new window is built before the old one is destroyed.
        window = std::make_unique<TMainForm>();
        server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), c.marker)});
        Run();
        EXPECT_EQ(Hint(), c.hint);
        EXPECT_EQ(SksWorkBlocked, c.blocked);
        EXPECT_EQ(window->FrImage(), c.blocked ? 34 : 35);
        EXPECT_EQ(Fr()->text(), c.caption);
        EXPECT_EQ(notices, c.blocked ? QStringList{QStringLiteral("Внимание!|") + c.hint + QStringLiteral("|3")}
                                     : QStringList());
        EXPECT_FALSE(FiscalCountersDiffer);
    }
}

// All five settings and the fiscal mode are there, but FR_NUM says 0457 while the register reports
// 0458, so it counts as not initialised.
TEST_F(FiscalStartCheck, SettingsOfAnotherRegisterDoNotCount)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0458"), QStringLiteral("F"))});
    InitialisedRegister(QStringLiteral("0457"));
    FiscalDatabase();
    Run();
    EXPECT_EQ(Hint(), NotInitialised);
    EXPECT_TRUE(SksWorkBlocked);
}

// With no constants in the table a fiscal register is not initialised, which is the block this
// test needs. Run does not return during the wait, yet the timer must fire, so the wait has to
// keep processing events.
TEST_F(FiscalStartCheck, BlockWaitsOnTheSplashUntilClosed)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), QStringLiteral("F"))});
    // Much longer than the 10 ms polling, so the click should be what lets Run return.
    FiscalCheckServices().blockWaitSeconds = 30;
    TfrmLoading splash;
    splash.show();
    QStringList shown;
    // "Закрыть" ends the wait as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &splash, [&] {
        if (splash.CloseButton()->isVisible()) {
            shown << splash.Caption();
            splash.CloseButton()->click();
        }
    });
    closer.start(10);
    Run(&splash);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Внимание! Работа СКС блокирована.")});
    EXPECT_FALSE(splash.CloseButton()->isVisible());
    EXPECT_TRUE(SksWorkBlocked);
}

// A server that stays silent and a port nobody listens on must look the same to the user: two
// notices, the same caption and hint, and no block. A lost connection alone does not stop the
// work.
TEST_F(FiscalStartCheck, SilentOrMissingServerShowsNotConnected)
{
    for (bool running : {true, false}) {
        SCOPED_TRACE(running);
        notices.clear();
        if (running) {
            server.Script(25, Reply{QByteArray(), true});
        } else {
            QTcpServer closed;
            ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
            FiscalServer.port = closed.serverPort();
        }
        Run();
        EXPECT_EQ(notices, (QStringList{QStringLiteral("Внимание|Нет ответа от сервера печати!|3"),
                                        QStringLiteral("Внимание!|Ошибка соединения. \r\n|3")}));
        EXPECT_EQ(Fr()->text(), QStringLiteral("Фр не подключен"));
        EXPECT_EQ(Hint(), QStringLiteral("Нет ответа от сервера печати!\r\n"));
        EXPECT_EQ(window->FrImage(), 34);
        EXPECT_FALSE(SksWorkBlocked);
    }
    // One entry for two passes: the silent connection check is not repeated, and commands 30 and
    // 27 do not follow it.
    EXPECT_EQ(server.Commands(), QList<qint32>{25});
}

// The connection check succeeds and the failure comes from command 30. The separate "no answer"
// notice is therefore absent, the register's text is appended to the remaining notice and to the
// hint, and the clock is not asked.
TEST_F(FiscalStartCheck, FailureAfterConnectingShowsTheErrorText)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), QString(), -309)});
    Run();
    const QString error = QStringLiteral("Открыта крышка принтера\r\nКод ошибки -309");
    EXPECT_EQ(notices, QStringList{QStringLiteral("Внимание!|Ошибка соединения. \r\n") + error + QStringLiteral("|3")});
    EXPECT_EQ(Fr()->text(), QStringLiteral("Фр не подключен"));
    EXPECT_EQ(Hint(), QStringLiteral("Нет ответа от сервера печати!\r\n") + error);
    EXPECT_EQ(server.Commands(), (QList<qint32>{25, 30}));
}

// The device is one hour ahead of now. The computer's clock is set only if allowed, and the
// message speaks of synchronising only if the setting also worked; the other two cases merely
// report the difference.
TEST_F(FiscalStartCheck, ClockRule)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), QString())});
    const QDateTime device(QDate(2026, 3, 10), QTime(10, 15, 20)); // an hour ahead, same minute field
    server.Script(27, Reply{DeviceClock(device)});
    const QString synced =
        QStringLiteral("(всего 1):  Синхронизация времени с ФР\r\nСистемное время компьютера синхронизировано с "
                       "временем ФР 10.03.2026 10:15:20 (Внимание!)");
    const QString differs =
        QStringLiteral("(всего 1):  Синхронизация времени с ФР\r\nСистемное время компьютера отличается от "
                       "времени ФР 10.03.2026 10:15:20 (Внимание!)");
    struct Case
    {
        const char *what;
        bool allowed;
        bool works;
        // Times asked for, not times set: the failing row still lists the device time, because the
        // service records it before returning false.
        QList<QDateTime> set;
        QString message;
    };
    const QList<Case> cases = {
        {"allowed", true, true, {device}, synced},
        {"not allowed", false, true, {}, differs},
        {"setting fails", true, false, {device}, differs},
    };
    // Sent messages pile up in the database over the passes, whereas the notice list is cleared,
    // so the row count must rise by one each time.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ++sent;
        clockAllowed = c.allowed;
        clockWorks = c.works;
        clockSet.clear();
        messages.clear();
        Run();
        EXPECT_EQ(clockSet, c.set);
        EXPECT_EQ(messages, QStringList{c.message});
        // Shown once: the message is read now.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from korvel_message_recipient where dat is null")).toInt(), 0);
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from korvel_message m join korvel_message_recipient r on "
                                        "r.korvel_message_id = m.korvel_message_id where r.user_recipient_id = -3 and "
                                        "m.gtype = 0 and m.sign = 1 and m.info = 'Внимание!'"))
                      .toInt(),
                  sent);
    }
}

// 09:15:20 plus 59 seconds is 09:16:19. Setting is allowed, so an empty clockSet shows that the
// one-minute rule held it back, not a missing permission.
TEST_F(FiscalStartCheck, ClockWithinTheMinuteIsLeftAlone)
{
    server.Script(30, Reply{DeviceInfo(QStringLiteral("0457"), QString())});
    clockAllowed = true;
    server.Script(27, Reply{DeviceClock(now.addSecs(59))});
    Run();
    EXPECT_TRUE(clockSet.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

} // namespace

namespace {

// The user messages the check sends: the oldest unread one shown and read;
// a click on its notice reads it on the working date and shows the next.
TEST_F(FiscalStartCheck, MessageNoticeClickShowsTheNextMessage)
{
    {
        // The guard is on the service session, and the commit comes before the first notice, so
        // both messages are there to be counted.
        TTransactionGuard transaction(jobs);
        SendKorvelMessage(QStringLiteral("Первое"), QStringLiteral("Раз"), 0, 0, TDateTime::Now(),
                          TObjectID::fromInt(-3));
        SendKorvelMessage(QStringLiteral("Второе"), QStringLiteral("Два"), 2, 0, TDateTime::Now(),
                          TObjectID::fromInt(-3));
        transaction.Commit();
    }
    EXPECT_TRUE(ShowNextUserMessage());
    // The count includes the message being shown, so it starts at 2 and is 1 for the last one.
    EXPECT_EQ(messages, QStringList{QStringLiteral("(всего 2): Раз (Первое)")});
    const TObjectID first = PendingUserMessage();
    EXPECT_FALSE(first.isNull());
    messages.clear();
    UserMessageNoticeClicked();
    EXPECT_EQ(messages, QStringList{QStringLiteral("(всего 1): Два (Второе)")});
    EXPECT_NE(PendingUserMessage(), first);
    messages.clear();
    // The first click answers the second message's notice; the other comes when nothing is left to
    // show. Neither may bring up another notice.
    UserMessageNoticeClicked();
    UserMessageNoticeClicked();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(PendingUserMessage().isNull());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from korvel_message_recipient where dat is null")).toInt(), 0);
}

} // namespace
