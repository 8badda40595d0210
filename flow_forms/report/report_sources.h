#pragma once

// Where a report's outside data is read: the web page's GET and the XML
// lists of its answer and of the report's own files.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The body of an HTTP GET; empty on any failure or after timeoutMs.
QByteArray ReportHttpGet(const QString &address, int timeoutMs);
// The child elements of every /<rootName>/<nodeName> as name and text
// pairs, in document order; nothing for a text that is not XML or declares a
// document type.
QList<QList<QPair<QString, QString>>> ReadChildLists(const QByteArray &xml, const QString &rootName,
                                                     const QString &nodeName);
// The children of every "/flights/flight".
QList<QList<QPair<QString, QString>>> ReadFlights(const QByteArray &xml);
