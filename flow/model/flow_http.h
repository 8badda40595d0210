#pragma once

// Plain HTTP for the update procedures that read rates, reference lists and
// script variables from web addresses, and post prepared files: the
// program's HTTP client (net/fw_http_client.h) under the names the
// procedures call it by. An address without a scheme is called over http.

#include "net/fw_http_client.h"
#include "xml/fw_xml.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

inline constexpr int FlowHttpTimeoutMs = HttpTimeoutMs;

using TFlowHttpReply = THttpReply;

TFlowHttpReply FlowHttpRequest(const QByteArray &method, const QString &address, const QByteArray &body = QByteArray(),
                               const QList<QPair<QByteArray, QByteArray>> &headers = {},
                               int timeoutMs = FlowHttpTimeoutMs);
inline TFlowHttpReply FlowHttpGet(const QString &address, int timeoutMs = FlowHttpTimeoutMs)
{
    return FlowHttpRequest("GET", address, QByteArray(), {}, timeoutMs);
}

// The nodes of a path of element names ("/DailyExRates", "/NewDataSet/Table",
// "root/Messages"): every element that matches each step in turn, in
// document order. A leading "/" starts at the document; otherwise the path
// starts below node.
QList<TXmlNode> FlowSelectNodes(const TXmlNode &node, const QString &path);
