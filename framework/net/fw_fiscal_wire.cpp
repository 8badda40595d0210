/*
 * Speaks the register server's protocol for one command at a time. An operation opens a
 * connection, writes the command number, flushes it, and lets a reader take the answer from the
 * TFiscalReply that shares the connection's socket. The answer has no field markers, so the reads
 * must follow the wire order exactly, with the result code last. Every failure leaves as an
 * exception, and the connection is dropped while the stack unwinds.
 */
#include "net/fw_fiscal_wire.h"

#include "txt/fw_codepage.h"

#include <QHash>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// A reply line longer than this is not the protocol's.
constexpr int MaxReplyLine = 4096;

const QString ServerName = QStringLiteral("Сервер фискального регистратора");

// Built on the first call and shared by later ones. Success (0) has no entry, so callers must
// treat it before they take a missing text for an unknown error.
const QHash<qint32, QString> &StatusTexts()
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

// Called after a wait has failed, to tell a lost connection from mere silence. Only a socket that
// is still connected, with no remote close recorded, counts as a time-out.
[[noreturn]] void FailReply(QTcpSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState || socket.error() == QAbstractSocket::RemoteHostClosedError)
        throw EFiscalConnectionClosed(ServerName + QStringLiteral(" прервал ответ"));
    throw EFiscalTimeout(ServerName + QStringLiteral(" не ответил вовремя"));
}

// A refused connection, an unknown host and a time-out all end here with the same message, since
// the wait for the connection reports only that it failed.
[[noreturn]] void FailConnect(const QString &host, int port)
{
    throw Exception(QStringLiteral("Нет связи с сервером фискального регистратора ") + host + QLatin1Char(':') +
                    QString::number(port));
}

} // namespace

// ---------------------------------------------------------------------------
// Reading

QByteArray TFiscalReply::ReadBytes(qint64 count)
{
    QByteArray bytes;
    // TCP may split a value: for count 4, three bytes can come first and the last one later. The
    // time limit applies to each wait for more data, not to the sum of them.
    while (bytes.size() < count) {
        // Buffered bytes are used first, because waitForReadyRead waits for new data and could
        // time out although the answer is already here.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(m_timeout))
            FailReply(m_socket);
        // Asks only for the bytes still missing, so the next field of the answer stays in the
        // socket for the next read.
        bytes += m_socket.read(count - bytes.size());
    }
    return bytes;
}

qint32 TFiscalReply::ReadInteger()
{
    const QByteArray bytes = ReadBytes(4);
    // The bytes 00 00 00 19 give 25, and FF FF FF FF gives -1.
    return qFromBigEndian<qint32>(bytes.constData());
}

QString TFiscalReply::ReadLine()
{
    QByteArray line;
    // Goes byte by byte so that nothing after the line feed is consumed: an integer may follow the
    // line directly.
    for (;;) {
        const char c = ReadBytes(1).at(0);
        if (c == '\n')
            break;
        // Tested after the line feed, so 4096 bytes (a carriage return included) followed by a
        // line feed still pass, and one more byte fails.
        if (line.size() >= MaxReplyLine)
            throw EFiscalBadAnswer(ServerName + QStringLiteral(" прислал ответ не по протоколу"));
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

QDateTime FiscalDateTime(const qint32 (&parts)[6])
{
    // QDate takes year, month, day, the reverse of the wire order: {5, 3, 2024, 14, 7, 30} becomes
    // 5 March 2024, 14:07:30.
    const QDate date(parts[2], parts[1], parts[0]);
    const QTime time(parts[3], parts[4], parts[5]);
    // Refuses impossible values such as 31 February or hour 24 instead of handing on an invalid
    // date-time.
    if (!date.isValid() || !time.isValid())
        throw EFiscalBadAnswer(ServerName + QStringLiteral(" прислал неверное время ФР"));
    return QDateTime(date, time);
}

// ---------------------------------------------------------------------------
// The connection

TFiscalConnection::TFiscalConnection(const QString &host, int port, TFiscalTimeouts timeouts)
    : m_socket(std::make_unique<QTcpSocket>()), m_timeouts(timeouts)
{
    m_socket->connectToHost(host, quint16(port));
    if (!m_socket->waitForConnected(m_timeouts.connectMs)) {
        // The destructor does not run for an object whose constructor throws, so the attempt is
        // ended here.
        m_socket->abort();
        FailConnect(host, port);
    }
    // The reply keeps a reference to the socket, so the socket must outlive it; the order of the
    // members in the class sees to that.
    m_reply = std::make_unique<TFiscalReply>(*m_socket, m_timeouts.readMs);
}

TFiscalConnection::~TFiscalConnection()
{
    Disconnect();
}

void TFiscalConnection::Disconnect()
{
    // abort closes at once and discards unsent data, so whatever must reach the server has to be
    // flushed before.
    if (m_socket)
        m_socket->abort();
}

void TFiscalConnection::WriteInteger(qint32 value)
{
    char bytes[4];
    qToBigEndian<qint32>(value, bytes);
    m_socket->write(bytes, 4);
}

void TFiscalConnection::WriteLine(const QString &text)
{
    m_socket->write(ToCp1251(text) + "\r\n");
}

void TFiscalConnection::Flush()
{
    // One wait may send only a part of the buffer, hence the loop; each round gets the full read
    // limit.
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_timeouts.readMs))
            FailReply(*m_socket);
    }
}

void TFiscalRegisterClient::Exchange(qint32 command, const std::function<void(TFiscalReply &)> &read) const
{
    // The limits are read from the client's fields here, so a change to them takes effect with the
    // next exchange. The reply handed to read dies with this local connection and must not be
    // kept.
    TFiscalConnection connection(m_host, m_port, TFiscalTimeouts{ConnectTimeoutMs, ReadTimeoutMs});
    connection.WriteInteger(command);
    connection.Flush();
    read(connection.Reply());
}

void TFiscalRegisterClient::CheckConnection() const
{
    Exchange(CommandCheckConnection, [](TFiscalReply &reply) { reply.CheckReply(); });
}

TFiscalDeviceInfo TFiscalRegisterClient::ReadDeviceInfo() const
{
    TFiscalDeviceInfo info;
    // All three fields are read before the result code, whatever it turns out to be. A non-zero
    // code throws, so the caller never gets the partly useful info.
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
    // Needs no initial values: either all six reads succeed or an exception skips the conversion
    // below.
    qint32 parts[6];
    Exchange(CommandDeviceClock, [&parts](TFiscalReply &reply) {
        for (qint32 &part : parts)
            part = reply.ReadInteger();
        reply.CheckReply();
    });
    return FiscalDateTime(parts);
}

// ---------------------------------------------------------------------------
// Result codes

QString FiscalStatusText(qint32 code)
{
    // A code without an entry gives an empty string and is not added to the table.
    return StatusTexts().value(code);
}

QString FiscalResultText(qint32 code)
{
    // Zero must leave before the lookup, or success would get the general error text.
    if (code == 0)
        return QString();
    const QString text = FiscalStatusText(code);
    return text.isEmpty() ? QStringLiteral("Ошибка фискального регистратора.") : text;
}

void CheckFiscalResult(qint32 code)
{
    if (code == 0)
        return;
    // For -308 the message is "Закончилась бумага", a line break and "Код ошибки -308"; the
    // exception also carries the number for callers that choose by status.
    throw EFiscalDeviceError(FiscalResultText(code) + QStringLiteral("\r\nКод ошибки ") + QString::number(code), code);
}
