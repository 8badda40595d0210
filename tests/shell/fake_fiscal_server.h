#pragma once

// A fiscal-register server on 127.0.0.1 for the tests: it runs in a thread of
// its own (the client blocks while it waits), reads each command with the
// arguments the protocol gives it, records every byte it received, and
// answers the command with the bytes scripted for it, keeps silent, or
// closes. By default it closes the connection after each answer, as the
// start-up check's commands expect; the cash desk's sequences keep it open.

#include "txt/fw_codepage.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <future>
#include <optional>

class FakeFiscalServer : public QThread
{
public:
    struct Reply
    {
        QByteArray bytes;
        // The connection stays open and nothing is sent.
        bool silent = false;
        // The connection is closed after the bytes, whatever the server's mode.
        bool close = false;
    };

    static QByteArray Int(qint32 value)
    {
        char bytes[4];
        qToBigEndian<qint32>(value, bytes);
        return QByteArray(bytes, 4);
    }
    static QByteArray Line(const QString &text) { return ToCp1251(text) + '\n'; }
    // What the client sends for a line.
    static QByteArray SentLine(const QString &text) { return ToCp1251(text) + "\r\n"; }

    // The arguments of each command the client sends: 'I' an integer, 'L' a line.
    static QByteArray Arguments(qint32 command)
    {
        static const QHash<qint32, QByteArray> shapes = {
            {6, "LIL"}, {8, "IILL"},   {24, "IIILLLL"}, {9, "IILLLL"}, {12, "LL"}, {14, "L"},
            {15, "L"},  {21, "LLLLL"}, {2, "L"},        {22, "I"},     {17, "I"},  {28, "IIIIII"},
        };
        return shapes.value(command);
    }

    // Listens on listenPort, or on a free port for 0; port is 0 when the
    // port was taken.
    explicit FakeFiscalServer(bool closeAfterReply = true, quint16 listenPort = 0)
        : m_closeAfterReply(closeAfterReply), m_listenPort(listenPort)
    {
        std::future<quint16> ready = m_port.get_future();
        start();
        port = ready.get();
    }
    ~FakeFiscalServer() override
    {
        quit();
        wait();
    }

    void Script(qint32 command, Reply reply)
    {
        QMutexLocker lock(&m_mutex);
        m_replies.insert(command, std::move(reply));
    }
    QList<qint32> Commands()
    {
        QMutexLocker lock(&m_mutex);
        return m_commands;
    }
    // Every byte the clients sent, in order.
    QByteArray Received()
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }
    int Connections()
    {
        QMutexLocker lock(&m_mutex);
        return m_connections;
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_commands.clear();
        m_received.clear();
        m_connections = 0;
    }

    // A working register: every command succeeds, the register "FAKE-0001"
    // is fiscalised and its shift open, the clock is the computer's at the
    // answer's making.
    void ScriptWorkingRegister()
    {
        const QByteArray ok = Int(0);
        for (qint32 command : {1, 2, 3, 6, 7, 8, 12, 14, 15, 17, 21, 22, 24, 25, 28})
            Script(command, {ok});
        const QByteArray number = Line(QStringLiteral("FAKE-0001"));
        const QDateTime now = QDateTime::currentDateTime();
        const QByteArray clock = Int(now.date().day()) + Int(now.date().month()) + Int(now.date().year()) +
                                 Int(now.time().hour()) + Int(now.time().minute()) + Int(now.time().second());
        Script(9, {Line(QStringLiteral("10000")) + ok});
        Script(18,
               {number + Int(1) + Int(0) + Int(0) + Int(2) + Int(1) + clock + Int(1) + Line(QStringLiteral("R-FAKE")) +
                Line(QStringLiteral("100000000")) + Int(0) + Int(1) + Int(0) + Int(0) + Int(0) + ok});
        Script(19, {number + Int(1) + ok});
        Script(26, {Line(QStringLiteral("FAKE 1.0")) + ok});
        Script(27, {clock + ok});
        Script(29, {Int(0) + Int(0)});
        Script(30, {number + Int(1) + Line(QStringLiteral("R-FAKE")) + ok});
    }

    quint16 port = 0;

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, m_listenPort)) {
            m_port.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                {
                    QMutexLocker lock(&m_mutex);
                    ++m_connections;
                }
                auto *buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, buffer] { Answer(socket, *buffer); });
            }
        });
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    // The length of one whole command with its arguments at the buffer's
    // start, or nothing while it is incomplete.
    static std::optional<qsizetype> CommandLength(const QByteArray &buffer)
    {
        if (buffer.size() < 4)
            return std::nullopt;
        qsizetype at = 4;
        for (char kind : Arguments(qFromBigEndian<qint32>(buffer.constData()))) {
            if (kind == 'I') {
                at += 4;
                if (at > buffer.size())
                    return std::nullopt;
            } else {
                const qsizetype end = buffer.indexOf('\n', at);
                if (end < 0)
                    return std::nullopt;
                at = end + 1;
            }
        }
        return at;
    }

    void Answer(QTcpSocket *socket, QByteArray &buffer)
    {
        const QByteArray bytes = socket->readAll();
        {
            QMutexLocker lock(&m_mutex);
            m_received += bytes;
        }
        buffer += bytes;
        while (const std::optional<qsizetype> length = CommandLength(buffer)) {
            const qint32 command = qFromBigEndian<qint32>(buffer.constData());
            buffer.remove(0, *length);
            Reply reply;
            {
                QMutexLocker lock(&m_mutex);
                m_commands << command;
                reply = m_replies.value(command, Reply{Int(-30)});
            }
            if (reply.silent)
                return;
            socket->write(reply.bytes);
            if (reply.close || m_closeAfterReply) {
                socket->disconnectFromHost();
                return;
            }
        }
    }

    bool m_closeAfterReply;
    quint16 m_listenPort;
    std::promise<quint16> m_port;
    QMutex m_mutex;
    QHash<qint32, Reply> m_replies;
    QList<qint32> m_commands;
    QByteArray m_received;
    int m_connections = 0;
};
