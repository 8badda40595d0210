#include "model/flow_http.h"

#include "net/fw_service_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// The proxy the system is configured with, asked for each request; Qt's
// program-wide proxy setting stays untouched.
class TSystemProxy : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override { return systemProxyForQuery(query); }
};

} // namespace

TFlowHttpReply FlowHttpRequest(const QByteArray &method, const QString &address, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    TFlowHttpReply result;
    const QUrl url(ServiceAddressUrl(address));
    if (!url.isValid() || url.host().isEmpty()) {
        result.error = QStringLiteral("Неверный адрес ") + address;
        return result;
    }
    const TServiceJobGuard running;
    QNetworkAccessManager manager;
    manager.setProxyFactory(new TSystemProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const auto &header : headers)
        request.setRawHeader(header.first, header.second);
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    limit.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (timedOut) {
        reply->abort();
        result.error = QStringLiteral("Превышено время ожидания ответа от ") + url.toString(QUrl::RemoveUserInfo);
        return result;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        result.error = reply->errorString();
        return result;
    }
    result.answered = true;
    result.status = status.toInt();
    result.body = reply->readAll();
    return result;
}

QList<TXmlNode> FlowSelectNodes(const TXmlNode &node, const QString &path)
{
    QList<TXmlNode> current;
    if (node.isNull())
        return current;
    current << (path.startsWith(QLatin1Char('/')) ? (node.isDocument() ? node : node.document()) : node);
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return {};
    for (const QString &step : steps) {
        QList<TXmlNode> next;
        for (const TXmlNode &parent : std::as_const(current))
            next << XmlChildElements(parent, step.trimmed());
        current = next;
    }
    return current;
}
