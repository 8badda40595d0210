#include "fw_xslt.h"

#include "fw_errors.h"

#include <QFile>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlIO.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <memory>
#include <mutex>

namespace {

// No network, no DTD loaded, entities kept as references.
constexpr int SafeParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// What the entity references of one document may add in all (characters and
// nodes): far more than any real sheet or exchange file spends on them, far
// less than a few nested declarations can make of a small file.
constexpr qint64 EntityBudget = 1000 * 1000;
constexpr int MaxEntityDepth = 16;
const QString EntityLimitText = QStringLiteral("ссылки на сущности разворачиваются больше чем в 1 МБ текста");

// Set while SafeLoader reads one document: the entity loader lets exactly
// that one read through and refuses everything else (external DTDs and
// entities), whatever parser options someone passes.
thread_local bool DocumentReadAllowed = false;

xmlParserInputPtr RefusingEntityLoader(const char *url, const char *id, xmlParserCtxtPtr context)
{
    if (!DocumentReadAllowed)
        return nullptr;
    DocumentReadAllowed = false;
    return xmlNoNetExternalEntityLoader(url, id, context);
}

// Entity references are never left for the engine: it would expand them
// anew every time a value is taken, without any limit. Each reference to an
// internal entity is replaced by a copy of its text within the document's
// budget; a reference to an external entity is dropped, so no file or
// address is ever read through one.
class TEntityResolver
{
public:
    explicit TEntityResolver(xmlDocPtr doc) : m_doc(doc) {}

    bool Resolve() { return ResolveChildren(reinterpret_cast<xmlNodePtr>(m_doc), 0); }

private:
    bool ResolveChildren(xmlNodePtr parent, int depth)
    {
        for (xmlNodePtr node = parent->children; node;) {
            const xmlNodePtr next = node->next;
            if (!ResolveNode(node, depth))
                return false;
            node = next;
        }
        return true;
    }

    bool ResolveNode(xmlNodePtr node, int depth)
    {
        if (node->type == XML_ENTITY_REF_NODE)
            return Expand(node, depth);
        if (node->type != XML_ELEMENT_NODE)
            return true;
        for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
            if (!ResolveAttribute(attribute, depth))
                return false;
        return ResolveChildren(node, depth);
    }

    // An attribute's value ends as one text, as the engine expects it.
    bool ResolveAttribute(xmlAttrPtr attribute, int depth)
    {
        const xmlNodePtr parent = reinterpret_cast<xmlNodePtr>(attribute);
        bool references = false;
        for (xmlNodePtr child = attribute->children; child; child = child->next)
            references = references || child->type == XML_ENTITY_REF_NODE;
        if (!references)
            return true;
        if (!ResolveChildren(parent, depth))
            return false;
        QByteArray value;
        for (xmlNodePtr child = attribute->children; child; child = child->next)
            if (child->type == XML_TEXT_NODE && child->content)
                value += reinterpret_cast<const char *>(child->content);
        xmlFreeNodeList(attribute->children);
        attribute->children = attribute->last = nullptr;
        xmlAddChild(parent, xmlNewDocText(m_doc, reinterpret_cast<const xmlChar *>(value.constData())));
        return true;
    }

    bool Expand(xmlNodePtr reference, int depth)
    {
        if (depth >= MaxEntityDepth)
            return false;
        const xmlEntityPtr entity = xmlGetDocEntity(m_doc, reference->name);
        xmlNodePtr copy = nullptr;
        if (entity && entity->etype == XML_INTERNAL_PREDEFINED_ENTITY)
            copy = xmlNewDocText(m_doc, entity->content);
        else if (entity && entity->etype == XML_INTERNAL_GENERAL_ENTITY)
            copy = entity->children ? xmlDocCopyNodeList(m_doc, entity->children)
                                    : xmlStringGetNodeList(m_doc, entity->content);
        if (!Charge(copy)) {
            xmlFreeNodeList(copy);
            return false;
        }
        // The copy takes the reference's place; text may merge into a
        // neighbour, so what was inserted is found again between the
        // reference's former neighbour and the reference itself.
        const xmlNodePtr parent = reference->parent;
        const xmlNodePtr before = reference->prev;
        while (copy) {
            const xmlNodePtr next = copy->next;
            copy->next = copy->prev = nullptr;
            copy->parent = nullptr;
            xmlAddPrevSibling(reference, copy);
            copy = next;
        }
        xmlNodePtr node = before ? before->next : parent->children;
        while (node && node != reference) {
            const xmlNodePtr next = node->next;
            if (!ResolveNode(node, depth + 1))
                return false;
            node = next;
        }
        xmlUnlinkNode(reference);
        xmlFreeNode(reference);
        return true;
    }

    // Counts the nodes and characters of a copy against the budget.
    bool Charge(xmlNodePtr list)
    {
        for (xmlNodePtr node = list; node; node = node->next) {
            m_spent += 1 + (node->content ? qint64(xmlStrlen(node->content)) : 0);
            if (m_spent > EntityBudget)
                return false;
            if (node->type == XML_ELEMENT_NODE) {
                for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                    if (!Charge(attribute->children))
                        return false;
                if (!Charge(node->children))
                    return false;
            }
        }
        return true;
    }

    xmlDocPtr m_doc;
    qint64 m_spent = 0;
};

// The engines' messages of one run, collected in place of their default
// output on the standard error.
thread_local QString *CollectedErrors = nullptr;

void CollectError(void *, const char *format, ...)
{
    if (!CollectedErrors)
        return;
    va_list args;
    va_start(args, format);
    *CollectedErrors += QString::vasprintf(format, args);
    va_end(args);
}

void CollectStructuredError(void *, const xmlError *error)
{
    if (CollectedErrors && error && error->message)
        *CollectedErrors += QString::fromUtf8(error->message);
}

// Every document the engine asks for (style sheet imports, document()) is
// read through the run's security preferences and with the safe options.
xmlDocPtr SafeLoader(const xmlChar *uri, xmlDictPtr dict, int, void *ctxt, xsltLoadType type)
{
    xsltSecurityPrefsPtr prefs = nullptr;
    xsltTransformContextPtr transform = nullptr;
    if (type == XSLT_LOAD_DOCUMENT) {
        transform = static_cast<xsltTransformContextPtr>(ctxt);
        prefs = transform ? static_cast<xsltSecurityPrefsPtr>(transform->sec) : nullptr;
    } else {
        prefs = xsltGetDefaultSecurityPrefs();
    }
    if (prefs && xsltCheckRead(prefs, transform, uri) == 0)
        return nullptr;
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser)
        return nullptr;
    if (dict) {
        // The style sheet's names must come from its own dictionary.
        if (parser->dict)
            xmlDictFree(parser->dict);
        parser->dict = dict;
        xmlDictReference(dict);
    }
    DocumentReadAllowed = true;
    xmlDocPtr doc = xmlCtxtReadFile(parser, reinterpret_cast<const char *>(uri), nullptr, SafeParseOptions);
    DocumentReadAllowed = false;
    xmlFreeParserCtxt(parser);
    if (doc && !TEntityResolver(doc).Resolve()) {
        if (CollectedErrors)
            *CollectedErrors += QString::fromUtf8(reinterpret_cast<const char *>(uri)) + QStringLiteral(": ") +
                                EntityLimitText + QLatin1Char('\n');
        xmlFreeDoc(doc);
        return nullptr;
    }
    return doc;
}

xsltSecurityPrefsPtr ClosedPrefs()
{
    static xsltSecurityPrefsPtr prefs = [] {
        xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(p, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        return p;
    }();
    return prefs;
}

void InitEngines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Whatever the engine loads on its own never goes to the network.
        xmlSetExternalEntityLoader(RefusingEntityLoader);
        xsltSetDefaultSecurityPrefs(ClosedPrefs());
        xsltSetLoaderFunc(SafeLoader);
    });
}

// Collects the engines' messages for the length of one run.
class TErrorCollector
{
public:
    TErrorCollector()
    {
        CollectedErrors = &text;
        xmlSetGenericErrorFunc(nullptr, CollectError);
        xmlSetStructuredErrorFunc(nullptr, reinterpret_cast<xmlStructuredErrorFunc>(CollectStructuredError));
        xsltSetGenericErrorFunc(nullptr, CollectError);
    }
    ~TErrorCollector()
    {
        xsltSetGenericErrorFunc(nullptr, nullptr);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        CollectedErrors = nullptr;
    }
    TErrorCollector(const TErrorCollector &) = delete;
    TErrorCollector &operator=(const TErrorCollector &) = delete;

    [[noreturn]] void Raise(const QString &what) const
    {
        const QString reason = text.trimmed();
        throw Exception(reason.isEmpty() ? what : what + QStringLiteral(": ") + reason);
    }

    QString text;
};

struct TDocFree
{
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct TSheetFree
{
    void operator()(xsltStylesheetPtr sheet) const { xsltFreeStylesheet(sheet); }
};
struct TContextFree
{
    void operator()(xsltTransformContextPtr context) const { xsltFreeTransformContext(context); }
};
using TDocPtr = std::unique_ptr<xmlDoc, TDocFree>;

// The document, or null with the reason among the collected errors.
TDocPtr ParseSafely(const QByteArray &data, const QByteArray &url)
{
    TDocPtr doc(xmlReadMemory(data.constData(), int(data.size()), url.isEmpty() ? nullptr : url.constData(), nullptr,
                              SafeParseOptions));
    if (doc && !TEntityResolver(doc.get()).Resolve()) {
        if (CollectedErrors)
            *CollectedErrors += EntityLimitText;
        doc.reset();
    }
    return doc;
}

QByteArray ReadWhole(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу прочитать файл ") + fileName);
    return file.readAll();
}

} // namespace

QByteArray XsltTransform(const QByteArray &xml, const QByteArray &styleSheet, const QString &baseUrl)
{
    InitEngines();
    TErrorCollector errors;
    const QByteArray url = baseUrl.toUtf8();
    TDocPtr sheetDoc = ParseSafely(styleSheet, url);
    if (!sheetDoc)
        errors.Raise(QStringLiteral("Ошибка в таблице стилей"));
    // The compiled sheet owns its document from here on.
    std::unique_ptr<xsltStylesheet, TSheetFree> sheet(xsltParseStylesheetDoc(sheetDoc.get()));
    if (!sheet)
        errors.Raise(QStringLiteral("Ошибка в таблице стилей"));
    sheetDoc.release();
    TDocPtr input = ParseSafely(xml, QByteArray());
    if (!input)
        errors.Raise(QStringLiteral("Ошибка в XML документе"));
    std::unique_ptr<xsltTransformContext, TContextFree> context(xsltNewTransformContext(sheet.get(), input.get()));
    if (!context || xsltSetCtxtSecurityPrefs(ClosedPrefs(), context.get()) != 0)
        errors.Raise(QStringLiteral("Ошибка преобразования XSLT"));
    TDocPtr result(xsltApplyStylesheetUser(sheet.get(), input.get(), nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state != XSLT_STATE_OK)
        errors.Raise(QStringLiteral("Ошибка преобразования XSLT"));
    xmlChar *buffer = nullptr;
    int size = 0;
    if (xsltSaveResultToString(&buffer, &size, result.get(), sheet.get()) != 0)
        errors.Raise(QStringLiteral("Ошибка преобразования XSLT"));
    const QByteArray text(buffer ? reinterpret_cast<const char *>(buffer) : "", buffer ? size : 0);
    if (buffer)
        xmlFree(buffer);
    return text;
}

void XsltTransformFile(const QString &xmlFile, const QString &styleFile, const QString &outFile)
{
    const QByteArray output = XsltTransform(ReadWhole(xmlFile), ReadWhole(styleFile), styleFile);
    QSaveFile file(outFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(output) != output.size() || !file.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + outFile);
}
