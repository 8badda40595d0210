// The program's HTTP client against the loopback service of the test on
// 127.0.0.1: answers of any status, redirects refused or followed, the body
// size limit, cut-off answers, the time limit, what a request
// sends, and addresses that reach no server.

#include "soap_fake.h"

#include "net/fw_http_client.h"
#include "net/fw_service_client.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A port nobody listens on.
quint16 UnusedPort()
{
    // Port 0 lets the system pick a free port. The server is a local, so its socket closes on
    // return and a connection to that port is then refused. Nothing reserves the number
    // afterwards, so it should be fetched right before use.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Google Test builds a new fixture object for each test, so scripted replies and the request log
// of one test do not reach the next.
class HttpClientTest : public ::testing::Test
{
protected:
    // The callback runs after the defaults are set, so a test can override any of them, including
    // the 5000 ms limit. An empty callback sends the request as it stands.
    THttpReply Get(const QString &path, const std::function<void(THttpRequest &)> &adjust = {})
    {
        THttpRequest request;
        request.url = QUrl(fake.Url(path));
        request.timeoutMs = 5000;
        if (adjust)
            adjust(request);
        return HttpSend(request);
    }

    // How often the path was asked for.
    qsizetype Asked(const QString &path)
    {
        // The total runs over the whole request log of this test's server. To see what a single
        // call caused, compare the count before and after it.
        qsizetype count = 0;
        for (const SoapFake::Request &request : fake.Requests())
            count += request.path == path.toUtf8();
        return count;
    }

    SoapFake fake;
};

} // namespace

TEST_F(HttpClientTest, AnswersComeBackAsTheServerGaveThem)
{
    // In UTF-8 this is ten Cyrillic letters of two bytes each and one space, 21 bytes. The limit
    // is set from size(), which counts bytes, so the rows below try 21, which passes, and 20,
    // which fails.
    const QByteArray body = "тело ответа";
    // Headers, then the connection closes before the declared length came.
    const QByteArray cutOff = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nначало";
    // No declared length: the body is read until the server closes.
    const QByteArray undeclared = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(64, 'x');
    // Rows that share a path script the same reply and differ only in how the request is adjusted,
    // so a different outcome comes from the request settings.
    const struct
    {
        const char *name;
        const char *path;
        SoapFake::Reply reply;
        std::function<void(THttpRequest &)> adjust;
        // Whether the answer arrived whole, independent of its status: a 500 counts as answered,
        // while a 200 with an oversized or cut-off body does not.
        bool answered;
        int status;
        QByteArray body;
        QString error; // the start of it; "%1" is the address
        bool redirected;
    } cases[] = {
        {"answer", "/ok", {200, body, false, {}}, {}, true, 200, body, {}, false},
        {"error status", "/fail", {500, "сбой", false, {}}, {}, true, 500, "сбой", {}, false},
        {"redirect refused", "/moved", {302, "ушли", false, {}}, {}, true, 302, "ушли", {}, false},
        {"redirect followed",
         "/moved",
         {302, "ушли", false, {}},
         [](THttpRequest &r) { r.followRedirects = true; },
         true,
         200,
         "здесь",
         {},
         true},
        {"body at the limit",
         "/ok",
         {200, body, false, {}},
         [&](THttpRequest &r) { r.maxBodyBytes = body.size(); },
         true,
         200,
         body,
         {},
         false},
        {"declared body over the limit",
         "/ok",
         {200, body, false, {}},
         [&](THttpRequest &r) { r.maxBodyBytes = body.size() - 1; },
         false,
         200,
         {},
         QStringLiteral("Ответ от %1 превышает ") + QString::number(body.size() - 1) + QStringLiteral(" байт"),
         false},
        {"undeclared body over the limit",
         "/raw",
         {200, {}, false, undeclared},
         [](THttpRequest &r) { r.maxBodyBytes = 10; },
         false,
         200,
         {},
         QStringLiteral("Ответ от %1 превышает 10 байт"),
         false},
        {"undeclared body read to the end",
         "/raw",
         {200, {}, false, undeclared},
         {},
         true,
         200,
         QByteArray(64, 'x'),
         {},
         false},
        {"body cut off", "/cut", {200, {}, false, cutOff}, {}, false, 200, {}, QStringLiteral(""), false},
        {"headers are enough",
         "/stalled",
         {200, {}, true, cutOff},
         [](THttpRequest &r) { r.headersOnly = true; },
         true,
         200,
         {},
         {},
         false},
    };
    // The body here differs from that of the 302, so the body alone shows which of the two answers
    // the client returned.
    fake.ScriptGet(QStringLiteral("/elsewhere"), SoapFake::Reply{200, "здесь", false, {}});
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        fake.ScriptGet(path, c.reply);
        // Taken before the request, because an earlier row may already have added to the count.
        const qsizetype before = Asked(QStringLiteral("/elsewhere"));
        const THttpReply reply = Get(path, c.adjust);
        EXPECT_EQ(reply.answered, c.answered) << c.name << ": " << reply.error.toStdString();
        EXPECT_EQ(reply.status, c.status) << c.name;
        // A failed request hands over no partial body: the cut-off row delivers 12 of the 100
        // declared bytes and still expects nothing. With headersOnly the body is empty as well,
        // but the reply counts as answered.
        EXPECT_EQ(reply.body, c.body) << c.name;
        // None of these failures is a timeout; an exceeded limit and a broken connection have to
        // stay distinguishable from one.
        EXPECT_FALSE(reply.timedOut) << c.name;
        // Ok() needs both a complete answer and a good status. The oversized body has status 200
        // but fails the first condition, and the 500 fails the second.
        EXPECT_EQ(reply.Ok(), c.answered && c.status == 200) << c.name;
        // The address is put into a copy of the expected text, since replace() changes its string
        // in place and the table is const.
        if (c.answered)
            EXPECT_TRUE(reply.error.isEmpty()) << c.name << ": " << reply.error.toStdString();
        else
            EXPECT_TRUE(reply.error.startsWith(QString(c.error).replace(QLatin1String("%1"), fake.Url(path))) &&
                        !reply.error.isEmpty())
                << c.name << ": " << reply.error.toStdString();
        EXPECT_EQ(Asked(QStringLiteral("/elsewhere")) > before, c.redirected) << c.name;
    }
    // What a refused redirect says about where it leads.
    const THttpReply moved = Get(QStringLiteral("/moved"));
    // The 302 scripted in the loop is still in place, and this call leaves followRedirects at its
    // default, so the redirect itself is returned.
    EXPECT_EQ(moved.Header("location"), "/elsewhere");
    EXPECT_EQ(moved.reason, QStringLiteral("Found"));
}

TEST_F(HttpClientTest, AnswersThatNeverEndStopAtTheTimeLimitWithTheJobGuardHeld)
{
    // The first server sends nothing, so no status is known and it stays 0. The second sends
    // headers and a part of the body and then hangs, so the status 200 is kept although the
    // request fails.
    const struct
    {
        const char *path;
        SoapFake::Reply reply;
        int status;
    } cases[] = {
        {"/silent", {200, {}, true, {}}, 0},
        {"/stalled", {200, {}, true, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nначало"}, 200},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        fake.ScriptGet(path, c.reply);
        bool seenRunning = false;
        // A zero timer fires only once an event loop runs. The callback therefore executes inside
        // HttpSend while it waits, which is the only moment when the job guard can be seen as
        // held.
        QTimer::singleShot(0, [&] { seenRunning = ServiceJobRunning(); });
        QElapsedTimer clock;
        clock.start();
        const THttpReply reply = Get(path, [](THttpRequest &r) { r.timeoutMs = 300; });
        // Measured outside the client, as a check that does not depend on the reply's own
        // elapsedMs.
        const qint64 waited = clock.elapsed();
        EXPECT_FALSE(reply.answered) << c.path;
        EXPECT_TRUE(reply.timedOut) << c.path;
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_TRUE(reply.body.isEmpty()) << c.path;
        EXPECT_EQ(reply.error, QStringLiteral("Превышено время ожидания ответа от ") + fake.Url(path)) << c.path;
        // Qt's coarse timers may fire a little early, never seconds late.
        EXPECT_GE(reply.elapsedMs, 250) << c.path;
        // The wide margin over the 300 ms limit leaves room for a slow machine.
        EXPECT_LT(waited, 5000) << c.path;
        EXPECT_TRUE(seenRunning) << c.path;
        // The guard has to be released on the timeout path too, not only after a good answer.
        EXPECT_FALSE(ServiceJobRunning()) << c.path;
    }
}

TEST_F(HttpClientTest, RequestsSendTheirMethodHeadersAndBody)
{
    // The reply is scripted under Echo and not under the path /in. The request names Echo only in
    // its SOAPAction header.
    fake.Script(QStringLiteral("Echo"), QString(), SoapFake::Reply{201, "принято", false, {}});
    for (const QByteArray &method : {QByteArrayLiteral("POST"), QByteArrayLiteral("PUT")}) {
        THttpRequest request;
        request.method = method;
        request.url = QUrl(fake.Url(QStringLiteral("/in")));
        request.headers = {{"SOAPAction", "\"ns/Echo\""}, {"Content-Type", "text/plain; charset=utf-8"}};
        request.body = "документ";
        const THttpReply reply = HttpSend(request);
        EXPECT_TRUE(reply.answered) << method.constData() << ": " << reply.error.toStdString();
        EXPECT_EQ(reply.status, 201) << method.constData();
        EXPECT_EQ(reply.body, "принято") << method.constData();
        // An ASSERT, because last() must not be called on an empty list.
        ASSERT_FALSE(fake.Requests().isEmpty());
        const SoapFake::Request sent = fake.Requests().last();
        EXPECT_EQ(sent.method, method);
        EXPECT_EQ(sent.path, "/in");
        EXPECT_EQ(sent.Header("Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(sent.body, "документ");
    }
}

TEST(HttpClient, AddressesThatReachNoServerSaySoWithoutWaiting)
{
    for (const char *address : {"", "http://", "relative/path"}) {
        THttpRequest request;
        request.url = QUrl(QString::fromLatin1(address));
        const THttpReply reply = HttpSend(request);
        EXPECT_FALSE(reply.answered) << address;
        EXPECT_TRUE(reply.error.startsWith(QStringLiteral("Неверный адрес"))) << address;
    }
    THttpRequest request;
    // This address is well formed, so the failure has to come from the connection attempt and
    // carry a different text.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(UnusedPort()));
    const THttpReply refused = HttpSend(request);
    EXPECT_FALSE(refused.answered);
    EXPECT_FALSE(refused.timedOut);
    EXPECT_TRUE(refused.error.contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << refused.error.toStdString();
    // A refusal is known at once, so taking even half of the default limit would mean that the
    // client waited for the timeout.
    EXPECT_LT(refused.elapsedMs, HttpTimeoutMs / 2);
}
