/*
 * Sends one HTTP request after checking its address, and finds XML elements by a path of names;
 * the two functions share no state.
 */
#include "model/flow_http.h"

#include "net/fw_service_client.h"

#include <QUrl>

TFlowHttpReply FlowHttpRequest(const QByteArray &method, const QString &address, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers, int timeoutMs)
{
    TFlowHttpReply result;
    const QUrl url(ServiceAddressUrl(address));
    // Nothing is sent for an address without a host; the reply then carries only the error text.
    if (!url.isValid() || url.host().isEmpty()) {
        result.error = QStringLiteral("Неверный адрес ") + address;
        return result;
    }
    THttpRequest request;
    request.method = method;
    request.url = url;
    request.headers = headers;
    request.body = body;
    request.timeoutMs = timeoutMs;
    return HttpSend(request);
}

QList<TXmlNode> FlowSelectNodes(const TXmlNode &node, const QString &path)
{
    QList<TXmlNode> current;
    if (node.isNull())
        return current;
    // For a path from the document the root element is the first step, whichever node was passed.
    current << (path.startsWith(QLatin1Char('/')) ? (node.isDocument() ? node : node.document()) : node);
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An empty path or a lone "/" selects nothing, not the starting node.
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
