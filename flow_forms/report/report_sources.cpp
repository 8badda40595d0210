#include "report/report_sources.h"

#include "net/fw_http_client.h"
#include "xml/fw_xml.h"

#include <QUrl>

QByteArray ReportHttpGet(const QString &address, int timeoutMs)
{
    return HttpGetBody(QUrl(address), timeoutMs);
}

QList<QList<QPair<QString, QString>>> ReadChildLists(const QByteArray &xml, const QString &rootName,
                                                     const QString &nodeName)
{
    // A document type declaration could name outside entities: the reader
    // refuses such a source whole, and a damaged one gives nothing either.
    const TXmlNode root = XmlLoadFromData(xml).documentElement();
    if (root.isNull() || root.name() != rootName)
        return {};
    QList<QList<QPair<QString, QString>>> nodes;
    for (const TXmlNode &node : XmlChildElements(root, nodeName)) {
        QList<QPair<QString, QString>> values;
        for (const TXmlNode &value : XmlChildElements(node))
            values.append({value.name(), value.text()});
        nodes.append(values);
    }
    return nodes;
}

QList<QList<QPair<QString, QString>>> ReadFlights(const QByteArray &xml)
{
    return ReadChildLists(xml, QStringLiteral("flights"), QStringLiteral("flight"));
}
