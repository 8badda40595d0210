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
    xmlDocPtr doc = xmlCtxtReadFile(parser, reinterpret_cast<const char *>(uri), nullptr, SafeParseOptions);
    xmlFreeParserCtxt(parser);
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
        xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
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

TDocPtr ParseSafely(const QByteArray &data, const QByteArray &url)
{
    return TDocPtr(xmlReadMemory(data.constData(), int(data.size()), url.isEmpty() ? nullptr : url.constData(), nullptr,
                                 SafeParseOptions));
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
