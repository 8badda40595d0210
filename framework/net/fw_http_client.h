#pragma once

// The program's one HTTP client: the exchange web service, the update
// procedures (rates, reference lists, posted files), the update downloads and
// the report's web page all send their requests here. What every request
// shares is decided here once: the system's proxy settings, no cached copy,
// the redirect rule, the default time-out and the way a caller waits.
//
// A request blocks its caller: the reply is awaited in a local event loop
// that takes no user input. Timers still fire meanwhile, so a
// TServiceJobGuard is held for the wait and the scheduler starts no job
// inside it.
//
// The header shows no Qt Network type, so the libraries above compile
// without it.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// How long a request may take unless its caller says otherwise.
inline constexpr int HttpTimeoutMs = 60 * 1000;

struct THttpRequest
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The whole exchange, from sending to the last byte of the body.
    int timeoutMs = HttpTimeoutMs;
    // A redirect is followed only where the caller allows it, and never from
    // https to http; otherwise the 3xx itself is the answer.
    bool followRedirects = false;
    // Followed redirects must stay on the request's origin (scheme, host and
    // port): a request that carries credentials in its body or headers never
    // goes to a server the caller did not name. A redirect elsewhere ends the
    // request unanswered (redirectRefused).
    bool sameOriginRedirectsOnly = false;
    // How many redirects one request follows at most.
    int maxRedirects = 10;
    // A body longer than this is refused; negative means no limit.
    qint64 maxBodyBytes = -1;
    // The status and headers are all the caller needs: the wait ends when
    // they came and the body is never read.
    bool headersOnly = false;
};

struct THttpReply
{
    // An HTTP answer came whole (of any status).
    bool answered = false;
    // The status and its reason phrase, also when the body then failed.
    int status = 0;
    QString reason;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Why no answer came (the network's text, the time limit, the size
    // limit, a bad address).
    QString error;
    bool timedOut = false;
    // The body was longer than maxBodyBytes (declared or as it came).
    bool tooLarge = false;
    // Where a redirect to another origin pointed; empty when none was
    // refused.
    QUrl redirectRefused;
    qint64 elapsedMs = 0;

    bool Ok() const { return answered && status == 200; }
    // The value of a header of the answer (names compared without case).
    QByteArray Header(const QByteArray &name) const;
};

THttpReply HttpSend(const THttpRequest &request);

// The scheme, host and port of an address as messages show them (never a
// user name, password or path).
QString HttpOrigin(const QUrl &url);

// The body of a GET that follows redirects; empty on any failure (no
// answer, an error status, the time limit).
QByteArray HttpGetBody(const QUrl &url, int timeoutMs = HttpTimeoutMs);
