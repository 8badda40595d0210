/*
 * Runs a small HTTP server in its own event loop and chooses replies from tables that the test
 * fills. The constructor returns once the server has its port, so a test can script replies and
 * use the address straight away. Bytes gather per socket until Serve sees a whole request, which
 * it parses, records and answers. The test's thread and the server's thread share the scripts and
 * the recorded requests, and both reach them under the mutex.
 */
#pragma once

// A SOAP web service on 127.0.0.1 (a port of the system's choice) for the
// tests. It runs in a thread of its own, since the client under test blocks
// its caller; answers every operation, or operation and data type, with the
// reply scripted for it; answers GET requests by path with a chosen status;
// can keep silent or send broken bytes; and records every request (method,
// path, headers, body) so that tests check what was sent.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamWriter>

#include <future>

class SoapFake : public QThread
{
public:
    // The helpers below fill this by position, so the order of the members matters.
    struct Reply
    {
        int status = 200;
        QByteArray body;
        // Nothing (or only raw, when given) is sent and the connection stays
        // open.
        bool silent = false;
        // Sent as they are, in place of an HTTP answer.
        QByteArray raw;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QString operation; // from SOAPAction, after the last "/"
        QString dataType;
        QByteArray Header(const char *name) const { return headers.value(QByteArray(name).toLower()); }
        // The text of the first element of that name in the body.
        QString Element(const QString &name) const
        {
            // Finds only a tag written exactly as the name, without prefix or attributes. The
            // match is the shortest one and may span lines; a missing element gives an empty
            // string.
            const QRegularExpression pattern(QStringLiteral("<%1>(.*?)</%1>").arg(name),
                                             QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(body));
            return match.hasMatch() ? Unescape(match.captured(1)) : QString();
        }
    };

    static inline const QString NameSpace = QStringLiteral("http://test.korvel.example/Exchange");

    // A document/literal answer of the operation with its out parameters.
    static QByteArray Response(const QString &operation, const QList<QPair<QString, QString>> &values)
    {
        QByteArray data;
        QXmlStreamWriter writer(&data);
        writer.writeStartDocument();
        // Declared ahead of the first element, so the prefix soap lands on the Envelope.
        writer.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("soap"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                                 QStringLiteral("Envelope"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
        writer.writeStartElement(operation + QStringLiteral("Response"));
        // Becomes the default namespace of the response element, and the values written inside
        // inherit it. Ending the document closes the elements still open.
        writer.writeDefaultNamespace(NameSpace);
        for (const auto &value : values)
            writer.writeTextElement(value.first, value.second);
        writer.writeEndDocument();
        return data;
    }
    static Reply Answer(const QString &operation, const QString &result)
    {
        return Reply{200, Response(operation, {{operation + QStringLiteral("Result"), result}}), false, {}};
    }
    static Reply Data(const QString &result, const QString &transactNum = QString())
    {
        return Reply{200,
                     Response(QStringLiteral("GetData"), {{QStringLiteral("GetDataResult"), result},
                                                          {QStringLiteral("transactNum"), transactNum}}),
                     false,
                     {}};
    }
    static Reply Fault(const QString &text)
    {
        QByteArray data;
        QXmlStreamWriter writer(&data);
        writer.writeStartDocument();
        writer.writeNamespace(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("soap"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"),
                                 QStringLiteral("Envelope"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Body"));
        writer.writeStartElement(QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/"), QStringLiteral("Fault"));
        writer.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:Server"));
        writer.writeTextElement(QStringLiteral("faultstring"), text);
        writer.writeEndDocument();
        // SOAP 1.1 sends faults with HTTP status 500.
        return Reply{500, data, false, {}};
    }

    SoapFake()
    {
        // Waits until run() has published the port, so port is set before any caller can read it.
        std::future<quint16> ready = m_port.get_future();
        start();
        port = ready.get();
    }
    ~SoapFake() override
    {
        quit();
        // The thread uses the mutex and the tables of this object, so it must have ended before
        // they are destroyed.
        wait();
    }

    QString Url(const QString &path = QStringLiteral("/service")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

    // The reply to an operation of one data type (an empty one: every data
    // type without its own reply).
    void Script(const QString &operation, const QString &dataType, Reply reply)
    {
        QMutexLocker lock(&m_mutex);
        // Drops what is left of an earlier sequence, which would otherwise be served before the
        // new reply.
        m_pending.remove(operation + QLatin1Char('|') + dataType);
        m_replies.insert(operation + QLatin1Char('|') + dataType, std::move(reply));
    }
    // Replies given one per call in turn; the last one stays for every later
    // call (a service that has several packets waiting, then none).
    void ScriptSequence(const QString &operation, const QString &dataType, QList<Reply> replies)
    {
        QMutexLocker lock(&m_mutex);
        const QString key = operation + QLatin1Char('|') + dataType;
        // The last reply becomes the standing one and the others wait in the queue: A, B, C
        // answers the calls with A, B, C, C, and so on. The list must not be empty.
        m_replies.insert(key, replies.takeLast());
        m_pending.insert(key, std::move(replies));
    }
    // The reply to a GET of the path.
    void ScriptGet(const QString &path, Reply reply)
    {
        QMutexLocker lock(&m_mutex);
        // The path is compared as sent in the request line, including any query string.
        m_replies.insert(QStringLiteral("GET|") + path, std::move(reply));
    }
    QList<Request> Requests()
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    QList<Request> Requests(const QString &operation)
    {
        QList<Request> found;
        // The lock is taken inside Requests(); holding it here as well would deadlock, as the
        // mutex is not recursive.
        for (const Request &request : Requests())
            if (request.operation == operation)
                found << request;
        return found;
    }

    quint16 port = 0;

protected:
    void run() override
    {
        // Created inside run() so that the server and its sockets belong to this thread and their
        // signals are handled by its event loop.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QHash<QTcpSocket *, QByteArray> buffers;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [&buffers, socket] {
                    buffers.remove(socket);
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, &buffers, socket] {
                    // TCP may deliver a request in pieces, so each piece is appended and Serve
                    // tries again on the whole.
                    buffers[socket] += socket->readAll();
                    Serve(socket, buffers[socket]);
                });
            }
        });
        // Only after listen() is the port known. A client that connects before exec() waits in the
        // queue of the listening socket.
        m_port.set_value(server.serverPort());
        exec();
    }

private:
    static QString Unescape(QString text)
    {
        // The ampersand comes last, so that an escaped "&amp;lt;" gives "&lt;" and is not
        // unescaped twice.
        return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }

    static QByteArray Reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    // Returns without touching the buffer while the request is incomplete; the next piece of data
    // calls it again.
    void Serve(QTcpSocket *socket, QByteArray &buffer)
    {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splits at the first colon only, so a value such as localhost:8080 stays whole.
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                       lines.at(i).mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length").toLongLong();
        // The 4 is the blank line that ends the headers. With the headers ending at 120 and a body
        // of 50 bytes, 174 must have arrived. Without Content-Length the body counts as empty.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.clear();
        const QString action = QString::fromUtf8(request.Header("SOAPAction")).remove(QLatin1Char('"'));
        // An action ending in /GetData gives GetData; one without a slash is taken whole.
        request.operation = action.mid(action.lastIndexOf(QLatin1Char('/')) + 1);
        request.dataType = request.Element(QStringLiteral("dataType"));

        Reply reply;
        {
            // The lock covers recording and choosing only, and is released before the socket is
            // written.
            QMutexLocker lock(&m_mutex);
            m_requests << request;
            const QString key = request.method == "GET" ? QStringLiteral("GET|") + QString::fromUtf8(request.path)
                                                        : request.operation + QLatin1Char('|') + request.dataType;
            const QString anyType = request.operation + QLatin1Char('|');
            // Tries the queue for this operation and data type, then their standing reply, then
            // the operation's reply for any type, and at last a fault. GetData with type Orders
            // looks for "GetData|Orders" and then "GetData|".
            if (!m_pending.value(key).isEmpty())
                reply = m_pending[key].takeFirst();
            else
                reply = m_replies.contains(key) ? m_replies.value(key)
                                                : m_replies.value(anyType, Fault(QStringLiteral("Не ожидалось")));
        }
        if (reply.silent) {
            socket->write(reply.raw);
            // Leaving without a disconnect keeps the client waiting, as a test of time-outs needs.
            return;
        }
        if (!reply.raw.isEmpty()) {
            socket->write(reply.raw);
        } else {
            // The length is counted in bytes of the encoded body, so non-Latin text is measured
            // correctly.
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + Reason(reply.status) + "\r\n" +
                          (reply.status == 302 ? "Location: /elsewhere\r\n" : "") +
                          "Content-Type: text/xml; charset=utf-8\r\n"
                          "Content-Length: " +
                          QByteArray::number(reply.body.size()) +
                          "\r\n"
                          "Connection: close\r\n\r\n" +
                          reply.body);
        }
        // Closes after the pending bytes are sent, so each connection serves one answered request.
        socket->disconnectFromHost();
    }

    std::promise<quint16> m_port;
    QMutex m_mutex;
    QHash<QString, Reply> m_replies;
    QHash<QString, QList<Reply>> m_pending;
    QList<Request> m_requests;
};
