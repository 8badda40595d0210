#include "net/fw_http_client.h"

#include "net/fw_service_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

// The proxy the system is configured with, asked for each request; the
// program-wide proxy setting of Qt stays untouched.
class TSystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

QNetworkReply *Send(QNetworkAccessManager &manager, const QNetworkRequest &call, const THttpRequest &request)
{
    // GET and POST go by their own operations, so that a followed redirect
    // turns a POST into a GET as browsers do.
    if (request.method == "GET" && request.body.isEmpty())
        return manager.get(call);
    if (request.method == "POST")
        return manager.post(call, request.body);
    return manager.sendCustomRequest(call, request.method, request.body);
}

// An error of the network itself (refused, reset, cut off), as against the
// error Qt derives from an HTTP status: after the status came it means the
// body did not come whole.
bool IsTransferError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

// How much of a body is read at a time (and buffered by Qt at most).
constexpr qint64 ReadChunkBytes = 1024 * 1024;

QString TooLargeText(const QString &shown, qint64 limit)
{
    return QStringLiteral("Ответ от ") + shown + QStringLiteral(" превышает ") + QString::number(limit) +
           QStringLiteral(" байт");
}

// Scheme, host and port the same (the port as the scheme implies it when the
// address names none).
bool SameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort) == b.port(defaultPort);
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange with the server: Qt follows redirects only where the request
// leaves them to it.
THttpReply SendOnce(QNetworkAccessManager &manager, const THttpRequest &request, const QString &shown)
{
    THttpReply result;
    QNetworkRequest call(request.url);
    call.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      request.followRedirects && !request.sameOriginRedirectsOnly
                          ? QNetworkRequest::NoLessSafeRedirectPolicy
                          : QNetworkRequest::ManualRedirectPolicy);
    call.setMaximumRedirectsAllowed(qMax(0, request.maxRedirects));
    call.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    call.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &header : request.headers)
        call.setRawHeader(header.first, header.second);
    std::unique_ptr<QNetworkReply> reply(Send(manager, call, request));
    // The body is taken in as it comes, so that Qt holds no more of it than
    // this much and a limit is checked before the rest is read.
    reply->setReadBufferSize(ReadChunkBytes);

    const auto statusIn = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); };
    const qint64 limit = request.maxBodyBytes;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QByteArray body;
    const auto take = [&] {
        while (!result.tooLarge && reply->bytesAvailable() > 0) {
            body += reply->read(limit >= 0 ? qMin<qint64>(ReadChunkBytes, limit + 1 - body.size()) : ReadChunkBytes);
            if (limit >= 0 && body.size() > limit) {
                result.tooLarge = true;
                loop.quit();
            }
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        // A declared length over the limit is refused before any of it comes.
        if (limit >= 0 && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
            result.tooLarge = true;
            loop.quit();
        } else if (request.headersOnly && statusIn())
            loop.quit();
    });
    if (!request.headersOnly)
        QObject::connect(reply.get(), &QIODevice::readyRead, &loop, take);
    // Whatever a followed redirect's answer itself carried is not the body.
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&] { body.clear(); });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(request.timeoutMs);
    if (!reply->isFinished() && !(request.headersOnly && statusIn()))
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.headers = reply->rawHeaderPairs();
    }
    if (timedOut || result.tooLarge) {
        reply->abort();
        result.timedOut = timedOut;
        if (timedOut)
            result.error = QStringLiteral("Превышено время ожидания ответа от ") + shown;
        else
            result.error = TooLargeText(shown, limit);
        return result;
    }
    if (request.headersOnly && status.isValid()) {
        reply->abort();
        result.answered = true;
        return result;
    }
    if (!status.isValid() || IsTransferError(reply->error())) {
        result.error = reply->error() == QNetworkReply::TooManyRedirectsError
                           ? QStringLiteral("Слишком много перенаправлений с ") + shown
                           : reply->errorString();
        return result;
    }
    take();
    if (result.tooLarge) {
        result.error = TooLargeText(shown, limit);
        return result;
    }
    result.answered = true;
    result.body = body;
    return result;
}

} // namespace

QByteArray THttpReply::Header(const QByteArray &name) const
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return QByteArray();
}

THttpReply HttpSend(const THttpRequest &request)
{
    QElapsedTimer clock;
    clock.start();
    // Messages never show a user name or password of the address.
    const QString shown = request.url.toString(QUrl::RemoveUserInfo);
    if (!request.url.isValid() || request.url.host().isEmpty()) {
        THttpReply result;
        // An address Qt cannot parse has no text left to show.
        result.error = (QStringLiteral("Неверный адрес ") + shown).trimmed();
        return result;
    }
    const TServiceJobGuard running;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new TSystemProxyFactory);
    // Redirects that must stay on the origin are followed here, each hop
    // checked before anything is sent to it.
    THttpRequest hop = request;
    for (int hops = 0;; ++hops) {
        hop.timeoutMs = int(qMax<qint64>(1, request.timeoutMs - clock.elapsed()));
        THttpReply result = SendOnce(manager, hop, shown);
        result.elapsedMs = clock.elapsed();
        const QByteArray location = result.Header("Location");
        if (!request.followRedirects || !request.sameOriginRedirectsOnly || !result.answered ||
            !IsRedirect(result.status) || location.isEmpty())
            return result;
        const QUrl next = hop.url.resolved(QUrl::fromEncoded(location));
        result.answered = false;
        result.body.clear();
        if (!SameOrigin(next, hop.url)) {
            result.redirectRefused = next;
            result.error = QStringLiteral("Перенаправление с ") + shown + QStringLiteral(" на другой сервер ") +
                           HttpOrigin(next) + QStringLiteral(" отклонено");
            return result;
        }
        if (hops >= request.maxRedirects) {
            result.error = QStringLiteral("Слишком много перенаправлений с ") + shown;
            return result;
        }
        // As browsers do: 307 and 308 repeat the request as it was, the
        // others turn a POST into a GET.
        if (result.status != 307 && result.status != 308 && hop.method != "HEAD") {
            hop.method = QByteArrayLiteral("GET");
            hop.body.clear();
        }
        hop.url = next;
    }
}

QString HttpOrigin(const QUrl &url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QByteArray HttpGetBody(const QUrl &url, int timeoutMs)
{
    THttpRequest request;
    request.url = url;
    request.timeoutMs = timeoutMs;
    request.followRedirects = true;
    const THttpReply reply = HttpSend(request);
    // Qt counts every status from 400 up as an error of the transfer.
    return reply.answered && reply.status < 400 ? reply.body : QByteArray();
}
