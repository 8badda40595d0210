#pragma once

// The one XML layer of the program: a small document object model of our
// own (nodes held through shared handles, where a null handle is "nil";
// attributes keep the order they were set in), the helpers every XML reader
// and writer uses, a UTF-8 writer and a reader that refuses document type
// declarations, so that no DTD or external entity is ever resolved.
//
// No process-wide formatting is touched: numbers are written with "." and
// read with "." or ",", dates are formatted explicitly by the callers.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

struct TXmlNodeData;

class TXmlNode
{
public:
    enum Kind
    {
        Document,
        Element,
        Text,
        CData,
        Comment,
        ProcessingInstruction
    };

    TXmlNode() = default;
    // A new node outside any document (XmlNewDocument and the helpers below
    // make them; direct use is for readers of our own).
    static TXmlNode Create(Kind kind, const QString &name = QString(), const QString &value = QString());

    bool isNull() const { return !d; }
    Kind kind() const;
    bool isDocument() const { return d && kind() == Document; }
    bool isElement() const { return d && kind() == Element; }
    bool isText() const { return d && kind() == Text; }
    bool isCData() const { return d && kind() == CData; }
    bool isComment() const { return d && kind() == Comment; }
    bool isProcessingInstruction() const { return d && kind() == ProcessingInstruction; }

    // The element's tag or the instruction's target.
    QString name() const;
    // The text of a text, CDATA, comment or instruction node.
    QString value() const;
    // The text and CDATA content of the node and all below it.
    QString text() const;
    // Where an element read from a text starts (1-based; 0 for nodes made
    // in memory), for messages that point the user at the place.
    qint64 lineNumber() const;
    qint64 columnNumber() const;
    // Set by the reader as it makes the element.
    void setSourcePosition(qint64 line, qint64 column) const;

    TXmlNode parent() const;
    // The document at the top of the node's tree (nil for a free node).
    TXmlNode document() const;
    // The document's element (nil when none).
    TXmlNode documentElement() const;
    QList<TXmlNode> children() const;
    int childCount() const;
    TXmlNode firstChild() const;
    // Appends child (taken from any earlier parent) and answers it.
    TXmlNode appendChild(const TXmlNode &child) const;
    void removeChildren() const;

    QList<QPair<QString, QString>> attributes() const;
    bool hasAttribute(const QString &name) const;
    QString attribute(const QString &name) const;
    // Replaces the value in place, or adds the attribute last.
    void setAttribute(const QString &name, const QString &value) const;

    bool operator==(const TXmlNode &other) const { return d == other.d; }
    bool operator!=(const TXmlNode &other) const { return d != other.d; }

private:
    explicit TXmlNode(std::shared_ptr<TXmlNodeData> data) : d(std::move(data)) {}
    std::shared_ptr<TXmlNodeData> d;
};

// A new document with the declaration (version 1.0, UTF-8) and, unless
// rootName is empty, its root element.
TXmlNode XmlNewDocument(const QString &rootName);

// The new last child element of parent; nil for a nil parent. A name that
// cannot be an XML element name raises, and so does a second element on a
// document.
TXmlNode XmlAddElement(const TXmlNode &parent, const QString &name);
// Appends a text node to node (also an empty one); answers node itself, nil
// for a nil node.
TXmlNode XmlAddText(const TXmlNode &node, const QString &text);
TXmlNode XmlAddElementText(const TXmlNode &parent, const QString &name, const QString &text);
// The value as XmlFormatFloat writes it.
TXmlNode XmlAddElementFloat(const TXmlNode &parent, const QString &name, double value);
// A CDATA section, a comment or a processing instruction appended to node
// (nil for a nil node). The instruction's data is written as it is given.
TXmlNode XmlAddCData(const TXmlNode &node, const QString &text);
TXmlNode XmlAddComment(const TXmlNode &node, const QString &text);
TXmlNode XmlAddProcessingInstruction(const TXmlNode &node, const QString &target, const QString &data);

// The first node matching path under node: a child element name ("caption"),
// a relative path of names ("body/NSI") or an absolute one from the
// document's top ("/file/body/NSI"). Nil when nothing matches.
TXmlNode XmlSelectNode(const TXmlNode &node, const QString &path);
// The child elements of node with that name (all of them for an empty name).
QList<TXmlNode> XmlChildElements(const TXmlNode &node, const QString &name = QString());

// The found element gets text as its whole content; a missing one is added
// (path is then a plain name) and gets a text node appended.
TXmlNode XmlSetElementText(const TXmlNode &node, const QString &path, const QString &text);
// XmlFindOrAddElement, then text as the element's whole content.
TXmlNode XmlPutElementText(const TXmlNode &node, const QString &path, const QString &text);
// The first element matching path, else a new last child element named path.
TXmlNode XmlFindOrAddElement(const TXmlNode &node, const QString &path);
// Adds the attribute or replaces its value.
void XmlSetAttribute(const TXmlNode &node, const QString &name, const QString &value);

// The text content of the first node matching path; "" when node is nil or
// nothing matches.
QString XmlGetElementText(const TXmlNode &node, const QString &path);
// "" when node is nil, has no attributes or none of that name.
QString XmlGetAttribute(const TXmlNode &node, const QString &name);
// XmlTextToFloat of the element's text; 0 when nil, missing or unreadable.
double XmlGetElementFloat(const TXmlNode &node, const QString &path);
// XmlGetElementFloat rounded to the nearest integer, halves to the even one.
qint64 XmlGetElementInt(const TXmlNode &node, const QString &path);

// The text without its space characters (code 32 only).
QString RemoveSpaces(const QString &text);
// The shortest general form with at most 15 significant digits and "." as
// the separator, the exponent form at the extremes: 1234.5, 0.1, 1E20, 1E-5.
QString XmlFormatFloat(double value);
// Spaces removed, "." or "," as the separator, no group separators; 0 for
// anything that is not a finite number.
double XmlTextToFloat(const QString &text);
// Whether name can be an XML element or attribute name.
bool XmlIsValidName(const QString &name);

// The document as UTF-8 text: the nodes as they stand, with no indentation
// added unless indent is set (mixed content is never indented). Characters
// XML cannot carry are left out.
QByteArray XmlSaveToData(const TXmlNode &document, bool indent = false);
// Writes the document to a file through a temporary one, so a failed write
// leaves an older file as it was; raises on failure.
void XmlSaveToFile(const TXmlNode &document, const QString &fileName, bool indent = false);
// How deep elements may nest in a text the reader takes. Everything that
// walks a tree (the writer, the searches, the readers of files and answers
// built on this layer, releasing the tree itself) goes down it one call per
// level, so a hostile text thousands of levels deep would use up the stack;
// no document of ours comes near this.
constexpr int XmlMaxDepth = 256;

// Parses the text; a text that is not well-formed, that brings a document
// type declaration or an entity reference, or whose elements nest deeper
// than XmlMaxDepth, gives a nil document and the reason in error. White
// space is kept.
TXmlNode XmlLoadFromData(const QByteArray &data, QString *error = nullptr);
// The same for a text already decoded: an encoding it declares is not applied.
TXmlNode XmlLoadFromText(const QString &text, QString *error = nullptr);

// Why and where a text could not be read, for readers that report the place
// in their own words.
struct TXmlLoadError
{
    // The reason alone, without the place.
    QString reason;
    qint64 line = 0;
    qint64 column = 0;
    // The root element's name when reading got as far as its start (or the
    // name a refused document type declaration gives it): a document that
    // breaks off can still be told by what it was meant to be.
    QString rootName;
};
TXmlNode XmlLoadFromData(const QByteArray &data, TXmlLoadError &error);
TXmlNode XmlLoadFromText(const QString &text, TXmlLoadError &error);
