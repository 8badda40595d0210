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
#include "txt/fw_codepage.h"

#include <QAction>
#include <QHash>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QtEndian>

#include <ctime>

namespace {

// A reply line longer than this is not the protocol's.
constexpr int MaxReplyLine = 4096;

const QString ServerName = QStringLiteral("Сервер фискального регистратора");

const QHash<qint32, QString> &ResultTexts()
{
    static const QHash<qint32, QString> texts = {
        {-310, QStringLiteral("Серийный номер КСА не совпадает с номером в чеке")},
        {-309, QStringLiteral("Открыта крышка принтера")},
        {-308, QStringLiteral("Закончилась бумага")},
        {-307, QStringLiteral("Принтер занят")},
        {-306, QStringLiteral("Не правильный пакет")},
        {-305, QStringLiteral("Размер пакета больше максимального")},
        {-304, QStringLiteral("Ошибка при закрытии порта")},
        {-303, QStringLiteral("Таймаут при работе с портом")},
        {-302, QStringLiteral("Ошибка при открытии порта")},
        {-301, QStringLiteral("Нет ответа от ФР")},
        {-203, QStringLiteral("Значение параметра не используется")},
        {-202, QStringLiteral("Задан не правильный тип налога")},
        {-201, QStringLiteral("Не достаточно памяти")},
        {-103, QStringLiteral("Описание тега реквизита не найдено")},
        {-102, QStringLiteral("Описание тега команды не найдено")},
        {-101, QStringLiteral("Ошибка при загрузке тегов шаблона")},
        {-33, QStringLiteral("Неверная цифровая подпись серийного номера устройства")},
        {-32, QStringLiteral("Не все фискальные поля напечатаны")},
        {-31, QStringLiteral("Запрещено в текущем режиме")},
        {-30, QStringLiteral("Неизвестная команда")},
        {-29, QStringLiteral("Аппарат не фискализирован")},
        {-28, QStringLiteral("Запись уже отменена")},
        {-27, QStringLiteral("Смена не откыта")},
        {-26, QStringLiteral("Налог запрещен")},
        {-25, QStringLiteral("Неверный пароль")},
        {-24, QStringLiteral("Смена не закрыта")},
        {-23, QStringLiteral("Нет свободных записей для перерегистрации")},
        {-22, QStringLiteral("Повреждение фискальной памяти")},
        {-21, QStringLiteral("Неверная дата")},
        {-20, QStringLiteral("Ошибка фискальной памяти")},
        {-19, QStringLiteral("Неверная сумма")},
        {-18, QStringLiteral("Слишком большая скидка")},
        {-17, QStringLiteral("Недостаточно наличных в кассе")},
        {-16, QStringLiteral("Неверные суммы для оплаты")},
        {-15, QStringLiteral("Недостаточно средств")},
        {-14, QStringLiteral("Нулевая сумма документа")},
        {-13, QStringLiteral("Ошибка принтера")},
        {-12, QStringLiteral("Неверный номер записи контрольной ленты")},
        {-11, QStringLiteral("Недопустимо при данном типе документа (отсутствии док-та)")},
        {-10, QStringLiteral("Математическая ошибка(переполнение)")},
        {-9, QStringLiteral("Требуется закрытие смены")},
        {-8, QStringLiteral("Не допускается при данной сфере применения")},
        {-7, QStringLiteral("Контрольная лента полностью заполнена")},
        {-6, QStringLiteral("Нет прав для выполнения операции")},
        {-5, QStringLiteral("Неверная последовательность вызова")},
        {-4, QStringLiteral("Устройство заблокировано")},
        {-3, QStringLiteral("Неверный параметр в команде")},
        {-2, QStringLiteral("Неправильный пакет (длина)")},
        {-1, QStringLiteral("Описание не найдено")},
    };
    return texts;
}

[[noreturn]] void FailReply(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState || socket.error() == QAbstractSocket::RemoteHostClosedError)
        throw Exception(ServerName + QStringLiteral(" прервал ответ"));
    throw Exception(ServerName + QStringLiteral(" не ответил вовремя"));
}

// The computer's clock through the system; it needs a privilege the program
// normally lacks, and then fails.
bool SetSystemClock(const QDateTime &time)
{
    timespec spec{};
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

// ---------------------------------------------------------------------------
// Wire format

QByteArray TFiscalReply::ReadBytes(qint64 count)
{
    QByteArray bytes;
    while (bytes.size() < count) {
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_timeout))
            FailReply(m_socket);
        bytes += m_socket.read(count - bytes.size());
    }
    return bytes;
}

qint32 TFiscalReply::ReadInteger()
{
    const QByteArray bytes = ReadBytes(4);
    return qFromBigEndian<qint32>(bytes.constData());
}

QString TFiscalReply::ReadLine()
{
    QByteArray line;
    for (;;) {
        const char c = ReadBytes(1).at(0);
        if (c == '\n')
            break;
        if (line.size() >= MaxReplyLine)
            throw Exception(ServerName + QStringLiteral(" прислал ответ не по протоколу"));
        line += c;
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return FromCp1251(line);
}

void TFiscalReply::CheckReply()
{
    CheckFiscalResult(ReadInteger());
}

QString FiscalResultText(qint32 code)
{
    if (code == 0)
        return QString();
    return ResultTexts().value(code, QStringLiteral("Ошибка фискального регистратора."));
}

void CheckFiscalResult(qint32 code)
{
    if (code == 0)
        return;
    throw Exception(FiscalResultText(code) + QStringLiteral("\r\nКод ошибки ") + QString::number(code));
}

void TFiscalRegisterClient::Exchange(qint32 command, const std::function<void(TFiscalReply &)> &read) const
{
    QTcpSocket socket;
    const auto disconnect = qScopeGuard([&socket] { socket.abort(); });
    socket.connectToHost(m_host, quint16(m_port));
    if (!socket.waitForConnected(ConnectTimeoutMs))
        throw Exception(QStringLiteral("Нет связи с сервером фискального регистратора ") + m_host + QLatin1Char(':') +
                        QString::number(m_port));
    char code[4];
    qToBigEndian<qint32>(command, code);
    socket.write(code, 4);
    if (!socket.waitForBytesWritten(ReadTimeoutMs) && socket.bytesToWrite() > 0)
        FailReply(socket);
    TFiscalReply reply(socket, ReadTimeoutMs);
    read(reply);
}

void TFiscalRegisterClient::CheckConnection() const
{
    Exchange(CommandCheckConnection, [](TFiscalReply &reply) { reply.CheckReply(); });
}

TFiscalDeviceInfo TFiscalRegisterClient::ReadDeviceInfo() const
{
    TFiscalDeviceInfo info;
    Exchange(CommandDeviceInfo, [&info](TFiscalReply &reply) {
        info.number = reply.ReadLine();
        info.value = reply.ReadInteger();
        info.fiscalMarker = reply.ReadLine();
        reply.CheckReply();
    });
    return info;
}

QDateTime TFiscalRegisterClient::ReadDeviceClock() const
{
    qint32 parts[6];
    Exchange(CommandDeviceClock, [&parts](TFiscalReply &reply) {
        for (qint32 &part : parts)
            part = reply.ReadInteger();
        reply.CheckReply();
    });
    const QDate date(parts[2], parts[1], parts[0]);
    const QTime time(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !time.isValid())
        throw Exception(ServerName + QStringLiteral(" прислал неверное время ФР"));
    return QDateTime(date, time);
}

bool ClocksDiffer(const QDateTime &computer, const QDateTime &device)
{
    return qAbs(computer.msecsTo(device)) >= 60 * 1000;
}

TFiscalCheckServices &FiscalCheckServices()
{
    static TFiscalCheckServices services = [] {
        TFiscalCheckServices s;
        s.now = [] { return QDateTime::currentDateTime(); };
        s.setClock = SetSystemClock;
        s.clockSettingAllowed = [] {
            return TIniFile(ProgramFilePath(QStringLiteral("Settings.ini")))
                       .ReadString(QStringLiteral("Main"), QStringLiteral("SyncClockWithFr"))
                       .trimmed() == QLatin1String("1");
        };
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
    const TFiscalDeviceInfo info = m_client.ReadDeviceInfo();
    DeviceNumber = info.number;
    DeviceValue = info.value;
    FiscalMarker = info.fiscalMarker;
}

bool TKorvelSalesRegisterCheck::CheckQuery(const QString &queryName)
{
    const QVariantList names{QStringLiteral("FRNUM")};
    const QVariantList values{DeviceNumber};
    TSQLParams params;
    params.SetValue(QStringLiteral("FRNUM"), DeviceNumber);
    const std::unique_ptr<TSQLQuery> query = m_session->CreateQuery();
    OpenClassSQLFile(m_session, &TpdUserGroup::Class(), query.get(), values, names, queryName, &params);
    int rows = 0;
    for (query->First(); !query->Eof(); query->Next())
        ++rows;
    query->Close();
    return rows == 5;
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
            if (check.CheckDBMode())
                BlockFiscalWork(window, splash, NonFiscalDatabaseHint);
            else
                SetFrErrorItem(window, QStringLiteral("ФР подключен в нефискальном режиме"), 35);
        }
        CheckClock(check);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &error) {
        // The state display shows the notice with the error text.
        window->ShowFrConnectionState(false, error.message());
    }
}
