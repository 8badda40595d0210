/*
 * Runs a one-client-at-a-time mail server on the loopback address so that a test can send real
 * SMTP traffic and then inspect it. The constructor opens the listening socket and starts the
 * thread; Serve accepts a client and hands it to Talk, which reads commands through ReadLine and
 * answers each in turn. What the test reads or sets while the thread runs is either atomic or
 * guarded by m_mutex. The destructor raises the stop flag and joins the thread before it closes
 * the listening socket.
 */
#pragma once

// A small SMTP server on 127.0.0.1 (a port of the system's choice) on a
// thread of its own, since the client under test blocks its caller. It speaks
// EHLO, AUTH LOGIN, MAIL, RCPT, DATA, RSET, NOOP and QUIT, can refuse the
// log-in or one recipient, and keeps the whole conversation and the message.

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

class SmtpFake
{
public:
    SmtpFake()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, so parallel test runs do not collide;
        // getsockname below reads back the one chosen.
        address.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listen, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last, when the socket already listens and m_port is set: a client may connect as
        // soon as the constructor returns, and Port needs no lock.
        m_thread = std::thread([this] { Serve(); });
    }

    ~SmtpFake()
    {
        // Both waiting loops poll for 50 ms at a time and then look at this flag, so the join does
        // not hang on an idle client.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    int Port() const { return m_port; }

    // What to refuse; set before the client connects.
    std::atomic<bool> RefuseLogin{false};
    void SetRefuseRecipient(const QByteArray &address)
    {
        std::lock_guard lock(m_mutex);
        m_refuseRecipient = address;
    }

    QByteArray Transcript() const
    {
        std::lock_guard lock(m_mutex);
        return m_transcript;
    }
    // The messages received, without the closing dot, dot-stuffing undone.
    QList<QByteArray> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    QByteArray User() const
    {
        std::lock_guard lock(m_mutex);
        return m_user;
    }
    QByteArray Password() const
    {
        std::lock_guard lock(m_mutex);
        return m_password;
    }
    int Connections() const { return m_connections; }

private:
    // Called for commands and log-in answers as they are read. The lines of a message body bypass
    // it and go to m_messages alone.
    void Record(const QByteArray &line)
    {
        std::lock_guard lock(m_mutex);
        m_transcript += line + "\r\n";
    }

    // A line without its CR LF; false when the client left or the fake stops.
    bool ReadLine(int client, QByteArray &line)
    {
        for (;;) {
            // The buffer is searched before the socket is read, because one recv may bring several
            // lines or part of one. From "NOOP\r\nQU" the caller gets "NOOP", and "QU" waits for
            // the rest.
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end >= 0) {
                line = m_buffer.left(end);
                m_buffer.remove(0, end + 2);
                return true;
            }
            pollfd wait{client, POLLIN, 0};
            if (m_stop)
                return false;
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            // Zero means the client closed its side, a negative value an error; both end the
            // conversation.
            if (got <= 0)
                return false;
            m_buffer.append(chunk, got);
        }
    }

    // MSG_NOSIGNAL keeps a client that has already hung up from killing the whole test process
    // with SIGPIPE.
    void Send(int client, const QByteArray &reply) { ::send(client, reply.constData(), reply.size(), MSG_NOSIGNAL); }

    void Serve()
    {
        while (!m_stop) {
            pollfd wait{m_listen, POLLIN, 0};
            if (::poll(&wait, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            // Bytes left over from the previous client must not be read as commands of the next.
            m_buffer.clear();
            Talk(client);
            ::close(client);
        }
    }

    void Talk(int client)
    {
        Send(client, "220 fake.local ESMTP\r\n");
        QByteArray line;
        while (ReadLine(client, line)) {
            Record(line);
            const QByteArray verb = line.left(4).toUpper();
            if (verb == "EHLO") {
                Send(client, "250-fake.local\r\n250-AUTH LOGIN\r\n250 8BITMIME\r\n");
            } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
                Send(client, "250 OK\r\n");
            } else if (line.toUpper().startsWith("AUTH LOGIN")) {
                // The user name may come on the AUTH line itself, after the 11 characters of "AUTH
                // LOGIN "; if it does not, it is asked for with a 334 reply.
                QByteArray user = line.mid(11).trimmed();
                if (user.isEmpty()) {
                    Send(client, "334 VXNlcm5hbWU6\r\n");
                    if (!ReadLine(client, user))
                        return;
                    Record(user);
                }
                Send(client, "334 UGFzc3dvcmQ6\r\n");
                QByteArray password;
                if (!ReadLine(client, password))
                    return;
                Record(password);
                {
                    // Stored before the verdict is sent, so a refused log-in can be inspected as
                    // well.
                    std::lock_guard lock(m_mutex);
                    m_user = QByteArray::fromBase64(user);
                    m_password = QByteArray::fromBase64(password);
                }
                Send(client, RefuseLogin ? "535 5.7.8 Authentication credentials invalid\r\n"
                                         : "235 2.7.0 Authentication successful\r\n");
            } else if (verb == "MAIL") {
                Send(client, "250 OK\r\n");
            } else if (verb == "RCPT") {
                QByteArray refuse;
                {
                    std::lock_guard lock(m_mutex);
                    refuse = m_refuseRecipient;
                }
                // The angle brackets make the whole address match, not just its tail. The
                // comparison is case-sensitive, and an empty setting refuses nobody.
                const bool refused = !refuse.isEmpty() && line.contains("<" + refuse + ">");
                Send(client, refused ? "550 5.1.1 No such user\r\n" : "250 OK\r\n");
            } else if (verb == "DATA") {
                Send(client, "354 End data with <CR><LF>.<CR><LF>\r\n");
                QByteArray message;
                QByteArray dataLine;
                // A lone dot ends the message. Any other line that starts with a dot loses that
                // one dot, so ".." is kept as ".".
                while (ReadLine(client, dataLine) && dataLine != ".")
                    message += (dataLine.startsWith('.') ? dataLine.mid(1) : dataLine) + "\r\n";
                {
                    // The message is stored before the final reply, so a client that has seen "250
                    // OK queued" can count on finding it in Messages.
                    std::lock_guard lock(m_mutex);
                    m_messages << message;
                }
                Send(client, "250 OK queued\r\n");
            } else if (verb == "QUIT") {
                Send(client, "221 Bye\r\n");
                return;
            } else {
                Send(client, "502 Command not implemented\r\n");
            }
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    // Touched by the server thread alone, hence used without the lock.
    QByteArray m_buffer;
    QByteArray m_transcript;
    QList<QByteArray> m_messages;
    QByteArray m_user;
    QByteArray m_password;
    QByteArray m_refuseRecipient;
};
