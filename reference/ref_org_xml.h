#pragma once

// The organisation reference book as an XML file: export of chosen
// organisations with their parameter values and groups, and the import that
// matches organisations and groups of the target database instead of
// duplicating them. A small element tree of our own carries the document;
// reading refuses document type declarations, so no external entity or DTD
// is ever resolved.

#include "fw_types.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

class TDMSession;

struct TXmlElement
{
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;
    std::vector<std::unique_ptr<TXmlElement>> children;
    TXmlElement *parent = nullptr;

    // The child elements of that name, in document order.
    QList<TXmlElement *> Children(const QString &childName) const;
};

class TXmlDocument
{
public:
    TXmlElement *Root() const { return m_root.get(); }
    void SetRoot(std::unique_ptr<TXmlElement> root) { m_root = std::move(root); }
    // Version "1.0", encoding "UTF-8", indented.
    QByteArray ToData() const;
    // False (and no root) for a text that is not well-formed XML or that
    // brings a document type declaration.
    bool LoadFromData(const QByteArray &data);

private:
    std::unique_ptr<TXmlElement> m_root;
};

std::unique_ptr<TXmlDocument> XmlNewDocument(const QString &rootName);
TXmlElement *XmlAddElement(TXmlElement *parent, const QString &name);
TXmlElement *XmlAddElementText(TXmlElement *parent, const QString &name, const QString &text);
void XmlSetAttribute(TXmlElement *element, const QString &name, const QString &value);
// The first child of that name, added when there is none.
TXmlElement *XmlFindOrAddElement(TXmlElement *parent, const QString &name);
// The text of the first child of that name ("" when there is none).
QString XmlGetElementText(const TXmlElement *parent, const QString &name);
QString XmlGetAttribute(const TXmlElement *element, const QString &name);

// The document of the organisations with those identifiers (in the order the
// database gives them); null when none of them exists.
std::unique_ptr<TXmlDocument> ExportOrgsXml(TDMSession *session, const QList<TObjectID> &ids);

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
