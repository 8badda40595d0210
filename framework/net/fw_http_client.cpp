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
    THttpReply result;
    QElapsedTimer clock;
    clock.start();
    // Messages never show a user name or password of the address.
    const QString shown = request.url.toString(QUrl::RemoveUserInfo);
    if (!request.url.isValid() || request.url.host().isEmpty()) {
        // An address Qt cannot parse has no text left to show.
        result.error = (QStringLiteral("Неверный адрес ") + shown).trimmed();
        return result;
    }
    const TServiceJobGuard running;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new TSystemProxyFactory);
    QNetworkRequest call(request.url);
    call.setAttribute(QNetworkRequest::RedirectPolicyAttribute, request.followRedirects
                                                                    ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                                    : QNetworkRequest::ManualRedirectPolicy);
    call.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    call.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto &header : request.headers)
        call.setRawHeader(header.first, header.second);
    std::unique_ptr<QNetworkReply> reply(Send(manager, call, request));

    const auto statusIn = [&] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); };
    const qint64 limit = request.maxBodyBytes;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    bool tooLong = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        // A declared length over the limit is refused before any of it comes.
        if (limit >= 0 && reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
            tooLong = true;
            loop.quit();
        } else if (request.headersOnly && statusIn())
            loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (limit >= 0 && received > limit) {
            tooLong = true;
            loop.quit();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(request.timeoutMs);
    if (!reply->isFinished() && !(request.headersOnly && statusIn()))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    result.elapsedMs = clock.elapsed();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        result.headers = reply->rawHeaderPairs();
    }
    if (timedOut || tooLong) {
        reply->abort();
        result.timedOut = timedOut;
        result.error = timedOut ? QStringLiteral("Превышено время ожидания ответа от ") + shown
                                : QStringLiteral("Ответ от ") + shown + QStringLiteral(" превышает ") +
                                      QString::number(limit) + QStringLiteral(" байт");
        return result;
    }
    if (request.headersOnly && status.isValid()) {
        reply->abort();
        result.answered = true;
        return result;
    }
    if (!status.isValid() || IsTransferError(reply->error())) {
        result.error = reply->errorString();
        return result;
    }
    result.answered = true;
    result.body = reply->readAll();
    return result;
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
