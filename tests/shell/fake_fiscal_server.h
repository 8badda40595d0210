#pragma once

// A fiscal-register server on 127.0.0.1 for the tests: it runs in a thread of
// its own (the client blocks while it waits) and answers each command with
// the bytes scripted for it, keeps silent, or closes at once.

#include "txt/fw_codepage.h"

#include <QHash>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <future>

class FakeFiscalServer : public QThread
{
public:
    struct Reply
    {
        QByteArray bytes;
        // The connection stays open and nothing is sent.
        bool silent = false;
    };

    static QByteArray Int(qint32 value)
    {
        char bytes[4];
        qToBigEndian<qint32>(value, bytes);
        return QByteArray(bytes, 4);
    }
    static QByteArray Line(const QString &text) { return ToCp1251(text) + '\n'; }

    FakeFiscalServer()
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

    quint16 port = 0;

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
            }
        });
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    void Answer(QTcpSocket *socket)
    {
        if (socket->bytesAvailable() < 4)
            return;
        const QByteArray code = socket->read(4);
        const qint32 command = qFromBigEndian<qint32>(code.constData());
        Reply reply;
        {
            QMutexLocker lock(&m_mutex);
            m_commands << command;
            reply = m_replies.value(command, Reply{Int(-30), false});
        }
        if (reply.silent)
            return;
        socket->write(reply.bytes);
        socket->disconnectFromHost();
    }

    std::promise<quint16> m_port;
    QMutex m_mutex;
    QHash<qint32, Reply> m_replies;
    QList<qint32> m_commands;
};
