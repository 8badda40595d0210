/*
 * The constructor starts listening, and Read gathers each socket's bytes until a whole request is
 * there, then stores it in requests and writes the answer. A test fills pages before the browser
 * asks and looks through requests afterwards. Sockets are served from Qt signals, so nothing is
 * answered unless an event loop runs in this object's thread.
 */
#pragma once

// A loopback HTTP server for the browser tests, listening on 127.0.0.1 only:
// it records every request (method, path with query, body) and answers each
// with a small page from the test's table (path without query -> HTML), or a
// page titled with the path.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

struct TFakeRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QByteArray body;
    QByteArray contentType;

    // "/a?b=1" gives "/a"; a target without '?' comes back whole.
    QByteArray Path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

class TFakeWebServer : public QObject
{
public:
    TFakeWebServer()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until it gives null.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port given the system picks a free one, which Base() reads back; Listening()
        // tells whether this worked.
        m_server.listen(QHostAddress::LocalHost);
    }

    bool Listening() const { return m_server.isListening(); }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QString Url(const QString &target) const { return Base() + target; }

    // The page served for a path (without query).
    QHash<QByteArray, QByteArray> pages;
    QList<TFakeRequest> requests;

    QList<TFakeRequest> RequestsTo(const QByteArray &path) const
    {
        QList<TFakeRequest> found;
        for (const TFakeRequest &request : requests) {
            if (request.Path() == path)
                found << request;
        }
        return found;
    }

private:
    void Read(QTcpSocket *socket)
    {
        // The buffer outlives the call because a request may arrive over several readyRead
        // signals.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // One read may also bring several requests; the loop answers them in order and leaves when
        // the rest is incomplete.
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            qsizetype length = 0;
            TFakeRequest request;
            for (const QByteArray &line : lines.mid(1)) {
                const qsizetype colon = line.indexOf(':');
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                if (name == "content-length")
                    length = value.toLongLong();
                else if (name == "content-type")
                    request.contentType = value;
            }
            // The 4 is the blank line's "\r\n\r\n": with end at 50 and a length of 10, 64 bytes
            // are needed. Until then nothing is removed, and the next read parses the headers
            // again.
            if (buffer.size() < end + 4 + length)
                return;
            request.method = first.value(0);
            request.target = first.value(1);
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests << request;
            // favicon and the like get an empty answer, pages their HTML.
            QByteArray page = pages.value(request.Path());
            if (page.isEmpty() && request.Path() != "/favicon.ico")
                page = "<html><head><title>" + request.Path() + "</title></head><body>" + request.Path() +
                       "</body></html>";
            // Only /favicon.ico without a page gets the 404. The connection stays open, so
            // Content-Length tells the browser where the answer ends.
            socket->write("HTTP/1.1 " + QByteArray(page.isEmpty() ? "404 Not Found" : "200 OK") +
                          "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                          "Content-Length: " +
                          QByteArray::number(page.size()) + "\r\n\r\n" + page);
        }
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
