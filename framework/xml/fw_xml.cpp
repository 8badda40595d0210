/*
 * Keeps XML documents as a tree of shared nodes and offers functions that build, search, change,
 * write and load them. A TXmlNode is a light handle: copies point to the same TXmlNodeData, so
 * even const methods can change the tree. Loading pulls tokens from QXmlStreamReader and appends
 * nodes under a current element; writing walks the tree recursively into one string, which is then
 * encoded as UTF-8. The XML declaration is kept as a processing instruction among the document's
 * children. The caller must hold the document's handle while working on nodes inside it.
 */
#include "xml/fw_xml.h"

#include "fw_errors.h"

#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <vector>

// Children are shared and the parent is weak, since strong pointers both ways would form a cycle
// that is never freed. A handle on a child alone does not keep its parent alive, and parent() is
// then null.
struct TXmlNodeData
{
    TXmlNode::Kind kind = TXmlNode::Element;
    QString name;
    QString value;
    QList<QPair<QString, QString>> attributes;
    std::vector<std::shared_ptr<TXmlNodeData>> children;
    std::weak_ptr<TXmlNodeData> parent;
    qint64 line = 0;
    qint64 column = 0;
};

// --- nodes ---

TXmlNode TXmlNode::Create(Kind kind, const QString &name, const QString &value)
{
    auto data = std::make_shared<TXmlNodeData>();
    data->kind = kind;
    data->name = name;
    data->value = value;
    return TXmlNode(std::move(data));
}

// A null handle answers Element, so the kind alone does not prove that there is a node; isNull
// does.
TXmlNode::Kind TXmlNode::kind() const
{
    return d ? d->kind : Element;
}

QString TXmlNode::name() const
{
    return d ? d->name : QString();
}

QString TXmlNode::value() const
{
    return d ? d->value : QString();
}

// Joins the text of all descendants in document order and leaves out comments and processing
// instructions: an element with the text x, a child holding y and a comment z gives "xy".
QString TXmlNode::text() const
{
    if (!d)
        return QString();
    if (d->kind == Text || d->kind == CData)
        return d->value;
    if (d->kind != Element && d->kind != Document)
        return QString();
    QString result;
    for (const auto &child : d->children)
        result += TXmlNode(child).text();
    return result;
}

qint64 TXmlNode::lineNumber() const
{
    return d ? d->line : 0;
}

qint64 TXmlNode::columnNumber() const
{
    return d ? d->column : 0;
}

void TXmlNode::setSourcePosition(qint64 line, qint64 column) const
{
    if (d) {
        d->line = line;
        d->column = column;
    }
}

TXmlNode TXmlNode::parent() const
{
    return d ? TXmlNode(d->parent.lock()) : TXmlNode();
}

TXmlNode TXmlNode::document() const
{
    TXmlNode top = *this;
    while (!top.parent().isNull())
        top = top.parent();
    return top.isDocument() ? top : TXmlNode();
}

TXmlNode TXmlNode::documentElement() const
{
    const TXmlNode top = isDocument() ? *this : document();
    if (top.isNull())
        return TXmlNode();
    for (const auto &child : top.d->children)
        if (child->kind == Element)
            return TXmlNode(child);
    return TXmlNode();
}

// The list is a copy of the handles, so a caller may move or remove children while walking it.
QList<TXmlNode> TXmlNode::children() const
{
    QList<TXmlNode> result;
    if (d)
        for (const auto &child : d->children)
            result << TXmlNode(child);
    return result;
}

int TXmlNode::childCount() const
{
    return d ? int(d->children.size()) : 0;
}

TXmlNode TXmlNode::firstChild() const
{
    return d && !d->children.empty() ? TXmlNode(d->children.front()) : TXmlNode();
}

// A node has one parent at most: the child is first taken out of its old one, and appending it to
// the same parent moves it to the end. It must not contain this node, or the climb in document()
// would never end.
TXmlNode TXmlNode::appendChild(const TXmlNode &child) const
{
    if (!d || !child.d)
        return TXmlNode();
    if (auto old = child.d->parent.lock()) {
        auto &siblings = old->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child.d), siblings.end());
    }
    child.d->parent = d;
    d->children.push_back(child.d);
    return child;
}

void TXmlNode::removeChildren() const
{
    if (!d)
        return;
    // Handles held elsewhere keep removed children alive, so their link to this node is cleared
    // and each becomes the top of its own tree.
    for (const auto &child : d->children)
        child->parent.reset();
    d->children.clear();
}

QList<QPair<QString, QString>> TXmlNode::attributes() const
{
    return d ? d->attributes : QList<QPair<QString, QString>>();
}

bool TXmlNode::hasAttribute(const QString &name) const
{
    if (d)
        for (const auto &attribute : d->attributes)
            if (attribute.first == name)
                return true;
    return false;
}

QString TXmlNode::attribute(const QString &name) const
{
    if (d)
        for (const auto &attribute : d->attributes)
            if (attribute.first == name)
                return attribute.second;
    return QString();
}

void TXmlNode::setAttribute(const QString &name, const QString &value) const
{
    if (!d)
        return;
    // An existing attribute is changed in place, so a rewritten document keeps its attribute
    // order.
    for (auto &attribute : d->attributes)
        if (attribute.first == name) {
            attribute.second = value;
            return;
        }
    d->attributes << qMakePair(name, value);
}

namespace {

void RequireNode(const TXmlNode &node)
{
    if (node.isNull())
        throw Exception(QStringLiteral("Не задан узел XML"));
}

void RequireName(const QString &name)
{
    if (!XmlIsValidName(name))
        throw Exception(QStringLiteral("Недопустимое имя элемента XML: \"") + name + QLatin1Char('"'));
}

// A document holds one element: a second one would not be well-formed.
void CheckDocumentRoot(const TXmlNode &parent)
{
    if (parent.isDocument() && !parent.documentElement().isNull())
        throw Exception(QStringLiteral("Документ XML уже содержит корневой элемент"));
}

void ReplaceContent(const TXmlNode &element, const QString &text)
{
    element.removeChildren();
    // An empty text adds no node, so the element is left without children and is written in the
    // short self-closing form.
    if (!text.isEmpty())
        element.appendChild(TXmlNode::Create(TXmlNode::Text, QString(), text));
}

// The first element in document order reached from node by the names.
TXmlNode FindPath(const TXmlNode &node, const QStringList &steps, int at)
{
    if (at == steps.size())
        return node;
    const QString &step = steps.at(at);
    if (step == QLatin1String("."))
        return FindPath(node, steps, at + 1);
    // ".." above the topmost node gives null rather than staying there.
    if (step == QLatin1String(".."))
        return node.parent().isNull() ? TXmlNode() : FindPath(node.parent(), steps, at + 1);
    for (const TXmlNode &child : node.children()) {
        if (!child.isElement() || child.name() != step)
            continue;
        // A dead end goes on to the next sibling: for "a/b" with two a elements of which only the
        // second has a b, the first call returns null and the second finds it.
        const TXmlNode found = FindPath(child, steps, at + 1);
        if (!found.isNull())
            return found;
    }
    return {};
}

// Follows the name start characters of XML 1.0. It takes whole code points, so callers convert
// with toUcs4 first; otherwise characters beyond 0xFFFF would be seen as surrogates and refused.
bool IsNameStart(uint c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint c)
{
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool IsXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Attribute adds quotes, tabs and line feeds to what Text escapes. Raw escapes nothing, as CDATA
// sections, comments and processing instructions do not resolve references.
enum class Escape
{
    Text,
    Attribute,
    Raw
};

// Characters XML 1.0 cannot carry at all (most control characters, lone
// surrogates) are left out: with them no reader would open the file.
void Append(QString &out, const QString &text, Escape escape)
{
    for (const uint c : text.toUcs4()) {
        if (!IsXmlChar(c))
            continue;
        if (escape != Escape::Raw) {
            // The continue statements belong to the for loop and so skip the plain append at its
            // end. Escaping ">" as well keeps the sequence "]]>" out of ordinary text, where XML
            // forbids it.
            switch (c) {
            case '&': out += QLatin1String("&amp;"); continue;
            case '<': out += QLatin1String("&lt;"); continue;
            case '>': out += QLatin1String("&gt;"); continue;
            case '\r':
                // A bare CR would come back as a line feed.
                out += QLatin1String("&#13;");
                continue;
            default: break;
            }
            if (escape == Escape::Attribute) {
                if (c == '"') {
                    out += QLatin1String("&quot;");
                    continue;
                }
                // A reader turns a bare tab or line feed in an attribute value into a blank;
                // written as "&#10;" a line feed survives.
                if (c == '\t' || c == '\n') {
                    out += QStringLiteral("&#%1;").arg(c);
                    continue;
                }
            }
        }
        out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
    }
}

// Looks at direct children only. Text made of blanks counts as well, so elements loaded with their
// line breaks keep that layout and are not indented a second time.
bool HasTextChild(const TXmlNode &node)
{
    for (const TXmlNode &child : node.children())
        if (child.isText() || child.isCData())
            return true;
    return false;
}

void WriteNode(QString &out, const TXmlNode &node, bool indent, int depth)
{
    switch (node.kind()) {
    case TXmlNode::Element: {
        out += QLatin1Char('<') + node.name();
        for (const auto &attribute : node.attributes()) {
            out += QLatin1Char(' ') + attribute.first + QLatin1String("=\"");
            Append(out, attribute.second, Escape::Attribute);
            out += QLatin1Char('"');
        }
        // An empty text node still counts as a child, so such an element gets a separate end tag
        // instead of the short form.
        if (node.childCount() == 0) {
            out += QLatin1String("/>");
            return;
        }
        out += QLatin1Char('>');
        // Mixed content is never indented: the blanks would become its text.
        const bool breakLines = indent && !HasTextChild(node);
        for (const TXmlNode &child : node.children()) {
            if (breakLines)
                out += QLatin1Char('\n') + QString(2 * (depth + 1), QLatin1Char(' '));
            WriteNode(out, child, indent, depth + 1);
        }
        if (breakLines)
            out += QLatin1Char('\n') + QString(2 * depth, QLatin1Char(' '));
        out += QLatin1String("</") + node.name() + QLatin1Char('>');
        return;
    }
    case TXmlNode::Text: Append(out, node.value(), Escape::Text); return;
    case TXmlNode::CData: {
        // "]]>" cannot stand inside one section: it is split over two.
        QString text = node.value();
        // "a]]>b" is read back as two sections, "a]]" and ">b", which text() joins again.
        text.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[");
        Append(out, text, Escape::Raw);
        out += QLatin1String("]]>");
        return;
    }
    case TXmlNode::Comment: {
        QString text = node.value();
        // One pass is not enough: "---" first becomes "- --", and only the second pass makes it "-
        // - -".
        while (text.contains(QLatin1String("--")))
            text.replace(QLatin1String("--"), QLatin1String("- -"));
        // A final hyphen would run into the closing mark and form a double hyphen there.
        if (text.endsWith(QLatin1Char('-')))
            text += QLatin1Char(' ');
        out += QLatin1String("<!--");
        Append(out, text, Escape::Raw);
        out += QLatin1String("-->");
        return;
    }
    case TXmlNode::ProcessingInstruction: {
        const QString data = node.value();
        out += QLatin1String("<?") + node.name();
        if (!data.isEmpty() && !data.at(0).isSpace())
            out += QLatin1Char(' ');
        Append(out, data, Escape::Raw);
        out += QLatin1String("?>");
        return;
    }
    case TXmlNode::Document: return;
    }
}

} // namespace

TXmlNode XmlNewDocument(const QString &rootName)
{
    const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
    // The declaration has to be the first child, since nodes are written in child order and XML
    // allows it at the very start only. The encoding it names matches the bytes XmlSaveToData
    // produces.
    document.appendChild(TXmlNode::Create(TXmlNode::ProcessingInstruction, QStringLiteral("xml"),
                                          QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    if (!rootName.isEmpty())
        XmlAddElement(document, rootName);
    return document;
}

TXmlNode XmlAddElement(const TXmlNode &parent, const QString &name)
{
    // A null parent gives a null result, so a chain of calls on a node that was not found does
    // nothing; under a real parent a bad name raises.
    if (parent.isNull())
        return {};
    RequireName(name);
    CheckDocumentRoot(parent);
    return parent.appendChild(TXmlNode::Create(TXmlNode::Element, name));
}

TXmlNode XmlAddText(const TXmlNode &node, const QString &text)
{
    if (node.isNull())
        return {};
    node.appendChild(TXmlNode::Create(TXmlNode::Text, QString(), text));
    // Returns the node it was given, not the new text node, unlike XmlAddCData and XmlAddComment,
    // which return what they added.
    return node;
}

TXmlNode XmlAddElementText(const TXmlNode &parent, const QString &name, const QString &text)
{
    const TXmlNode element = XmlAddElement(parent, name);
    XmlAddText(element, text);
    return element;
}

TXmlNode XmlAddElementFloat(const TXmlNode &parent, const QString &name, double value)
{
    return XmlAddElementText(parent, name, XmlFormatFloat(value));
}

TXmlNode XmlAddCData(const TXmlNode &node, const QString &text)
{
    if (node.isNull())
        return {};
    return node.appendChild(TXmlNode::Create(TXmlNode::CData, QString(), text));
}

TXmlNode XmlAddComment(const TXmlNode &node, const QString &text)
{
    if (node.isNull())
        return {};
    return node.appendChild(TXmlNode::Create(TXmlNode::Comment, QString(), text));
}

TXmlNode XmlAddProcessingInstruction(const TXmlNode &node, const QString &target, const QString &data)
{
    if (node.isNull())
        return {};
    RequireName(target);
    // "?>" would end the instruction early, and XML has no way to escape it there.
    if (data.contains(QLatin1String("?>")))
        throw Exception(QStringLiteral("Недопустимые данные инструкции XML: \"") + data + QLatin1Char('"'));
    return node.appendChild(TXmlNode::Create(TXmlNode::ProcessingInstruction, target, data));
}

TXmlNode XmlSelectNode(const TXmlNode &node, const QString &path)
{
    if (node.isNull() || path.isEmpty())
        return {};
    TXmlNode start = node;
    QString rest = path;
    // "/root/a" starts at the document, so the root element is itself a step; a node in a tree
    // without a document finds nothing this way.
    if (rest.startsWith(QLatin1Char('/'))) {
        start = node.isDocument() ? node : node.document();
        rest = rest.mid(1);
    }
    const QStringList steps = rest.split(QLatin1Char('/'));
    // "a//b", "a/" and "/" alone contain an empty step and find nothing.
    for (const QString &step : steps)
        if (step.isEmpty())
            return {};
    return start.isNull() ? TXmlNode() : FindPath(start, steps, 0);
}

QList<TXmlNode> XmlChildElements(const TXmlNode &node, const QString &name)
{
    QList<TXmlNode> result;
    for (const TXmlNode &child : node.children())
        if (child.isElement() && (name.isEmpty() || child.name() == name))
            result << child;
    return result;
}

TXmlNode XmlSetElementText(const TXmlNode &node, const QString &path, const QString &text)
{
    RequireNode(node);
    const TXmlNode found = XmlSelectNode(node, path);
    if (!found.isNull()) {
        ReplaceContent(found, text);
        return found;
    }
    // Here path has to be a plain name: "a/b" can find a node, but when it finds none,
    // XmlAddElement rejects it because of the slash.
    return XmlAddElementText(node, path, text);
}

// Differs from XmlSetElementText when a missing element gets an empty text: here it ends up
// without children, there it holds an empty text node.
TXmlNode XmlPutElementText(const TXmlNode &node, const QString &path, const QString &text)
{
    const TXmlNode element = XmlFindOrAddElement(node, path);
    ReplaceContent(element, text);
    return element;
}

TXmlNode XmlFindOrAddElement(const TXmlNode &node, const QString &path)
{
    RequireNode(node);
    const TXmlNode found = XmlSelectNode(node, path);
    return found.isNull() ? XmlAddElement(node, path) : found;
}

void XmlSetAttribute(const TXmlNode &node, const QString &name, const QString &value)
{
    RequireNode(node);
    RequireName(name);
    if (!node.isElement())
        throw Exception(QStringLiteral("Атрибут ") + name + QStringLiteral(" можно задать только элементу XML"));
    node.setAttribute(name, value);
}

QString XmlGetElementText(const TXmlNode &node, const QString &path)
{
    const TXmlNode found = XmlSelectNode(node, path);
    return found.isElement() ? found.text() : QString();
}

QString XmlGetAttribute(const TXmlNode &node, const QString &name)
{
    return node.isElement() ? node.attribute(name) : QString();
}

double XmlGetElementFloat(const TXmlNode &node, const QString &path)
{
    return XmlTextToFloat(XmlGetElementText(node, path));
}

qint64 XmlGetElementInt(const TXmlNode &node, const QString &path)
{
    // The way through double accepts text such as "1 234,5", but whole numbers beyond 2^53 may
    // lose their last digit: 9007199254740993 gives 9007199254740992.
    const double value = XmlGetElementFloat(node, path);
    // Outside the 64-bit range there is no integer to give.
    if (!(std::fabs(value) < 9.2e18))
        return 0;
    // nearbyint follows the current rounding mode, so that is set to nearest for the call and put
    // back afterwards. Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(mode);
    return qint64(rounded);
}

QString RemoveSpaces(const QString &text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

QString XmlFormatFloat(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero equals 0 too, so no sign is written for it.
    if (value == 0)
        return QStringLiteral("0");
    // Plain notation reaches up to 15 digits: 1e14 gives "100000000000000", 1e15 gives "1E15", and
    // 0.00001 gives "1E-5".
    const QString text = QLocale::c().toString(value, 'g', 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text;
    // "1e+20" and "1e-05" become "1E20" and "1E-5".
    QString exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    if (negative || exponent.startsWith(QLatin1Char('+')))
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
        exponent.remove(0, 1);
    return text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
}

double XmlTextToFloat(const QString &text)
{
    QString number = RemoveSpaces(text);
    // "1 234,5" gives 1234.5. With both separators, "1,234.5" becomes "1.234.5", which is no
    // number and gives 0.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (number.isEmpty())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    // The INF and NAN that XmlFormatFloat writes are read back as 0.
    return ok && std::isfinite(value) ? value : 0;
}

bool XmlIsValidName(const QString &name)
{
    const QList<uint> codes = name.toUcs4();
    if (codes.isEmpty() || !IsNameStart(codes.first()))
        return false;
    for (const uint c : codes)
        if (!IsNameChar(c))
            return false;
    return true;
}

QByteArray XmlSaveToData(const TXmlNode &document, bool indent)
{
    QString out;
    bool first = true;
    for (const TXmlNode &node : document.children()) {
        // Text directly under a document would not be well-formed, so it is left out; first is
        // changed only after this test, so a skipped node leaves no blank line.
        if (node.isText() || node.isCData())
            continue;
        if (!first)
            out += QLatin1String("\r\n");
        first = false;
        WriteNode(out, node, indent, 0);
    }
    out += QLatin1String("\r\n");
    return out.toUtf8();
}

void XmlSaveToFile(const TXmlNode &document, const QString &fileName, bool indent)
{
    const QByteArray data = XmlSaveToData(document, indent);
    QSaveFile file(fileName);
    // The tests run in this order and stop at the first failure. Without a successful commit
    // QSaveFile discards its temporary file, and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
}

namespace {

TXmlNode LoadFromReader(QXmlStreamReader &reader, TXmlLoadError &error)
{
    // This handle is needed for the whole loop: it owns the tree, and without it the weak links
    // behind current.parent() would lead nowhere.
    const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
    TXmlNode current = document;
    int depth = 0;
    QString reason;
    // atEnd is also true after a reader error, so malformed input leaves the loop too; a reason
    // set below stops it at the next test.
    while (!reader.atEnd() && reason.isEmpty()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // The document is kept and written in UTF-8 whatever it was read from.
            if (!reader.documentVersion().isEmpty())
                document.appendChild(TXmlNode::Create(TXmlNode::ProcessingInstruction, QStringLiteral("xml"),
                                                      QStringLiteral("version=\"") +
                                                          reader.documentVersion().toString() +
                                                          QStringLiteral("\" encoding=\"UTF-8\"")));
            break;
        case QXmlStreamReader::DTD:
            // A declaration could bring entities from outside: refused before
            // anything of it is used.
            reason = QStringLiteral("Документ содержит объявление типа документа");
            // The declaration names the root it was meant for.
            error.rootName = reader.dtdName().toString();
            break;
        case QXmlStreamReader::EntityReference:
            reason = QStringLiteral("Документ содержит ссылку на сущность ") + reader.name().toString();
            break;
        case QXmlStreamReader::StartElement: {
            // Refused before the level is made: nothing deeper is ever held.
            if (++depth > XmlMaxDepth) {
                // The limit also bounds the recursion of text(), FindPath and WriteNode over a
                // loaded tree.
                reason = QStringLiteral("Элементы документа вложены глубже %1 уровней").arg(XmlMaxDepth);
                break;
            }
            const TXmlNode element = TXmlNode::Create(TXmlNode::Element, reader.qualifiedName().toString());
            // The position is the reader's own, taken once the start tag has been parsed, so it
            // points to the end of that tag.
            element.setSourcePosition(reader.lineNumber(), reader.columnNumber());
            // The root is the element met while current is still the document. Its name is
            // recorded at once, so the caller has it even if loading fails later.
            if (current.isDocument())
                error.rootName = element.name();
            for (const QXmlStreamAttribute &attribute : reader.attributes())
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            current = current.appendChild(element);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current.parent();
            break;
        case QXmlStreamReader::Characters:
            // White space between the top-level nodes is dropped; inside elements it is kept as
            // text.
            if (!current.isDocument())
                current.appendChild(TXmlNode::Create(reader.isCDATA() ? TXmlNode::CData : TXmlNode::Text, QString(),
                                                     reader.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            current.appendChild(TXmlNode::Create(TXmlNode::Comment, QString(), reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            current.appendChild(TXmlNode::Create(TXmlNode::ProcessingInstruction,
                                                 reader.processingInstructionTarget().toString(),
                                                 reader.processingInstructionData().toString()));
            break;
        default: break;
        }
    }
    if (reason.isEmpty() && reader.hasError())
        reason = reader.errorString();
    if (reason.isEmpty() && document.documentElement().isNull())
        reason = QStringLiteral("Документ не содержит корневого элемента");
    error.reason = reason;
    error.line = qMax<qint64>(reader.lineNumber(), 1);
    error.column = reader.columnNumber();
    // A partly built tree is not handed out: the result is the whole document or null.
    return reason.isEmpty() ? document : TXmlNode();
}

TXmlNode WithErrorText(const TXmlNode &document, const TXmlLoadError &loadError, QString *error)
{
    // error may be null. On success the string is emptied, so a message left by an earlier call
    // does not look like a new failure.
    if (error)
        *error = loadError.reason.isEmpty()
                     ? QString()
                     : loadError.reason + QStringLiteral(" (строка ") + QString::number(loadError.line) +
                           QStringLiteral(", позиция ") + QString::number(loadError.column) + QLatin1Char(')');
    return document;
}

} // namespace

TXmlNode XmlLoadFromData(const QByteArray &data, TXmlLoadError &error)
{
    // Given bytes, the reader finds the encoding itself, from the byte order mark or the
    // declaration.
    QXmlStreamReader reader(data);
    return LoadFromReader(reader, error);
}

TXmlNode XmlLoadFromText(const QString &text, TXmlLoadError &error)
{
    QXmlStreamReader reader(text);
    return LoadFromReader(reader, error);
}

TXmlNode XmlLoadFromData(const QByteArray &data, QString *error)
{
    TXmlLoadError loadError;
    const TXmlNode document = XmlLoadFromData(data, loadError);
    return WithErrorText(document, loadError, error);
}

TXmlNode XmlLoadFromText(const QString &text, QString *error)
{
    TXmlLoadError loadError;
    const TXmlNode document = XmlLoadFromText(text, loadError);
    return WithErrorText(document, loadError, error);
}
