#pragma once

// The organisation reference book as an XML file: export of chosen
// organisations with their parameter values and groups, and the import that
// matches organisations and groups of the target database instead of
// duplicating them. The program's XML layer carries the document; its
// reader refuses document type declarations, so no external entity or DTD
// is ever resolved.

#include "fw_types.h"
#include "xml/fw_xml.h"

#include <QList>
#include <QString>

class TDMSession;

// The document of the organisations with those identifiers (in the order the
// database gives them); nil when none of them exists.
TXmlNode ExportOrgsXml(TDMSession *session, const QList<TObjectID> &ids);
// The exported document as the file holds it (UTF-8, indented).
QByteArray OrgsXmlData(const TXmlNode &document);

struct TOrgImportResult
{
    int items = 0;
    int added = 0;
    TObjectID lastId;
    // "Всего организаций N" CR LF "Добавлено новых M"; empty without items.
    QString summary;
};

// Imports the organisations of the document into the session and commits
// when there were items; a text that is not XML yields no items.
TOrgImportResult ImportOrgsXml(TDMSession *session, const QByteArray &data);
