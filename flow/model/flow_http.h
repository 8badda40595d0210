#pragma once

// Plain HTTP for the update procedures that read rates, reference lists and
// script variables from web addresses, and post prepared files. A request
// blocks its caller for a bounded time in a local loop that takes no user
// input, goes through the system's proxy settings and holds the service-job
// guard meanwhile, so the scheduler starts nothing else.

#include "xml/fw_xml.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

inline constexpr int FlowHttpTimeoutMs = 60 * 1000;

struct TFlowHttpReply
{
    // An HTTP answer came (of any status).
    bool answered = false;
    int status = 0;
    QByteArray body;
    // Why no answer came (the network's text, or the time limit).
    QString error;
    bool Ok() const { return answered && status == 200; }
};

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
