// The XML layer: the helpers' nil-node rules and their two ways of setting
// an element's text, numbers written with "." and read with either
// separator, our writer read back by an independent reader, and the reader
// refusing document type declarations and entities from outside.

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QXmlStreamReader>

namespace {

QString Saved(const TXmlNode &node)
{
    return QString::fromUtf8(XmlSaveToData(node.isDocument() ? node : node.document())).trimmed();
}

TXmlNode Parsed(const char *text)
{
    QString error;
    const TXmlNode document = XmlLoadFromData(QByteArray(text), &error);
    EXPECT_FALSE(document.isNull()) << error.toStdString();
    return document;
}

// Reads the whole text with Qt's stream reader: no error means well-formed.
bool WellFormed(const QByteArray &data)
{
    QXmlStreamReader reader(data);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

TEST(XmlLayer, NewDocumentWithAndWithoutRoot)
{
    const TXmlNode empty = XmlNewDocument(QString());
    EXPECT_TRUE(empty.documentElement().isNull());
    EXPECT_EQ(Saved(empty), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    const TXmlNode file = XmlNewDocument(QStringLiteral("file"));
    EXPECT_EQ(file.documentElement().name(), QStringLiteral("file"));
    EXPECT_EQ(Saved(file), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<file/>"));
    // The root is made once: a second element on the document node is refused.
    EXPECT_THROW(XmlAddElement(file, QStringLiteral("second")), Exception);
}

TEST(XmlLayer, NilNodesGiveNilOrEmptyWithoutError)
{
    const TXmlNode nil;
    EXPECT_TRUE(XmlAddElement(nil, QStringLiteral("a")).isNull());
    EXPECT_TRUE(XmlAddText(nil, QStringLiteral("a")).isNull());
    EXPECT_TRUE(XmlAddElementText(nil, QStringLiteral("a"), QStringLiteral("b")).isNull());
    EXPECT_TRUE(XmlAddElementFloat(nil, QStringLiteral("a"), 1.5).isNull());
    EXPECT_EQ(XmlGetElementText(nil, QStringLiteral("a")), QString());
    EXPECT_EQ(XmlGetAttribute(nil, QStringLiteral("a")), QString());
    EXPECT_EQ(XmlGetElementFloat(nil, QStringLiteral("a")), 0.0);
    EXPECT_EQ(XmlGetElementInt(nil, QStringLiteral("a")), 0);
    // The changing helpers need a node.
    EXPECT_THROW(XmlSetElementText(nil, QStringLiteral("a"), QStringLiteral("b")), Exception);
    EXPECT_THROW(XmlPutElementText(nil, QStringLiteral("a"), QStringLiteral("b")), Exception);
    EXPECT_THROW(XmlFindOrAddElement(nil, QStringLiteral("a")), Exception);
    EXPECT_THROW(XmlSetAttribute(nil, QStringLiteral("a"), QStringLiteral("b")), Exception);

    const TXmlNode document = XmlNewDocument(QStringLiteral("file"));
    const TXmlNode root = document.documentElement();
    // A node without attributes, a missing attribute, a missing element.
    EXPECT_EQ(XmlGetAttribute(root, QStringLiteral("a")), QString());
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("missing")), QString());
}

TEST(XmlLayer, AddingAppendsLastAndAnswersTheRightNode)
{
    TXmlNode document = XmlNewDocument(QStringLiteral("file"));
    const TXmlNode root = document.documentElement();
    XmlAddElementText(root, QStringLiteral("a"), QStringLiteral("1"));
    const TXmlNode b = XmlAddElement(root, QStringLiteral("b"));
    // XmlAddText answers the node it was given, also for an empty text.
    EXPECT_EQ(XmlAddText(b, QString()), TXmlNode(b));
    EXPECT_EQ(b.childCount(), 1);
    XmlSetAttribute(b, QStringLiteral("TABLE"), QStringLiteral("ORG"));
    XmlSetAttribute(b, QStringLiteral("TABLE"), QStringLiteral("BANK \"1\" & <2>"));
    XmlAddCData(root, QStringLiteral("a]]>b <x>"));
    XmlAddComment(root, QStringLiteral("note -- here"));
    EXPECT_EQ(Saved(document), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                              "<file><a>1</a><b TABLE=\"BANK &quot;1&quot; &amp; &lt;2&gt;\"></b>"
                                              "<![CDATA[a]]]]><![CDATA[>b <x>]]><!--note - - here--></file>"));
    EXPECT_EQ(XmlGetAttribute(b, QStringLiteral("TABLE")), QStringLiteral("BANK \"1\" & <2>"));

    // Names that no XML element can carry are refused, not written broken.
    for (const char *name : {"a/b", "1A", "", "A B", "X<"})
        EXPECT_THROW(XmlAddElement(root, QString::fromUtf8(name)), Exception) << name;
    EXPECT_NO_THROW(XmlAddElement(root, QStringLiteral("Сумма_1.x-y")));
}

TEST(XmlLayer, SetAndPutReplaceWholeContentAndDifferOnMissingElement)
{
    TXmlNode document = Parsed("<file><a>old<b>inner</b>tail</a><c/></file>");
    const TXmlNode root = document.documentElement();

    const TXmlNode a = XmlSetElementText(root, QStringLiteral("a"), QStringLiteral("new"));
    EXPECT_EQ(a.name(), QStringLiteral("a"));
    EXPECT_EQ(a.childCount(), 1);
    EXPECT_TRUE(XmlChildElements(a).isEmpty());
    XmlPutElementText(root, QStringLiteral("c"), QStringLiteral("put"));
    EXPECT_EQ(XmlGetElementText(root, QStringLiteral("c")), QStringLiteral("put"));

    // Missing: Set appends a text node even for an empty text, Put sets the
    // content, which for an empty text is none.
    const TXmlNode set = XmlSetElementText(root, QStringLiteral("s"), QString());
    const TXmlNode put = XmlPutElementText(root, QStringLiteral("p"), QString());
    EXPECT_EQ(set.childCount(), 1);
    EXPECT_EQ(put.childCount(), 0);
    EXPECT_EQ(Saved(document), QStringLiteral("<file><a>new</a><c>put</c><s></s><p/></file>"));

    // FindOrAdd finds by path and adds by name.
    EXPECT_EQ(XmlFindOrAddElement(root, QStringLiteral("a")), a);
    EXPECT_EQ(XmlFindOrAddElement(root, QStringLiteral("z")).name(), QStringLiteral("z"));
    // A path cannot become a new element's name.
    EXPECT_THROW(XmlSetElementText(root, QStringLiteral("x/y"), QStringLiteral("1")), Exception);
}

TEST(XmlLayer, FindsByNameRelativeAndAbsolutePath)
{
    const TXmlNode document =
        Parsed("<file><body><NSI/><NSI><ORG><KOD>7</KOD></ORG></NSI><DOC/></body><error>e</error></file>");
    const TXmlNode body = document.documentElement().children().value(0);
    // The first match in document order, past an earlier NSI without ORG.
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("/file/body/NSI/ORG/KOD")), QStringLiteral("7"));
    EXPECT_EQ(XmlGetElementText(body, QStringLiteral("NSI/ORG/KOD")), QStringLiteral("7"));
    EXPECT_EQ(XmlGetElementText(body, QStringLiteral("/file/error")), QStringLiteral("e"));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("file/error")), QStringLiteral("e"));
    EXPECT_TRUE(XmlSelectNode(body, QStringLiteral("DOC")).isElement());
    EXPECT_TRUE(XmlSelectNode(body, QStringLiteral("/body")).isNull());
    EXPECT_TRUE(XmlSelectNode(body, QStringLiteral("NSI//KOD")).isNull());
    EXPECT_EQ(XmlChildElements(body, QStringLiteral("NSI")).size(), 2);
    EXPECT_EQ(XmlChildElements(body).size(), 3);
}

TEST(XmlLayer, FloatsAreWrittenShortestWithPoint)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{1234.5, "1234.5"},
                 {0.1, "0.1"},
                 {1e20, "1E20"},
                 {1e-5, "1E-5"},
                 {-2.5e-7, "-2.5E-7"},
                 {0.0001, "0.0001"},
                 {0, "0"},
                 {-7, "-7"},
                 {0.1 + 0.2, "0.3"},
                 {123456789012345.0, "123456789012345"},
                 {1234567890123456.0, "1.23456789012346E15"}};
    for (const auto &c : cases)
        EXPECT_EQ(XmlFormatFloat(c.value), QString::fromLatin1(c.text)) << c.text;

    // The program's own formatting is never switched: with a "," locale as
    // the default, the element still gets "." and the locale stays.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Belarus));
    TXmlNode document = XmlNewDocument(QStringLiteral("file"));
    const TXmlNode element = XmlAddElementFloat(document.documentElement(), QStringLiteral("sum"), 1234.5);
    EXPECT_EQ(element.text(), QStringLiteral("1234.5"));
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
    QLocale::setDefault(saved);
}

TEST(XmlLayer, FloatsAndIntegersAreReadWithEitherSeparator)
{
    const struct
    {
        const char *text;
        double value;
    } floats[] = {{"12,5", 12.5}, {"12.5", 12.5}, {"1 0 0 0", 1000}, {"1 234,5", 1234.5}, {"1,234.5", 0}, {"", 0},
                  {"abc", 0},     {"1E20", 1e20}, {"-0,25", -0.25},  {"1e999", 0},        {"nan", 0}};
    const struct
    {
        const char *text;
        qint64 value;
    } ints[] = {{"2.5", 2}, {"3.5", 4}, {"-1.5", -2}, {"-2,5", -2}, {"7,49", 7}, {"1e30", 0}, {"x", 0}};
    const QLocale saved;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Belarus)}) {
        QLocale::setDefault(locale);
        for (const auto &c : floats) {
            TXmlNode document = XmlNewDocument(QStringLiteral("file"));
            XmlAddElementText(document.documentElement(), QStringLiteral("v"), QString::fromUtf8(c.text));
            EXPECT_EQ(XmlGetElementFloat(document.documentElement(), QStringLiteral("v")), c.value) << c.text;
        }
        for (const auto &c : ints) {
            TXmlNode document = XmlNewDocument(QStringLiteral("file"));
            XmlAddElementText(document.documentElement(), QStringLiteral("v"), QString::fromUtf8(c.text));
            EXPECT_EQ(XmlGetElementInt(document.documentElement(), QStringLiteral("v")), c.value) << c.text;
        }
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(XmlGetElementFloat(XmlNewDocument(QStringLiteral("f")), QStringLiteral("/f/missing")), 0.0);
    EXPECT_EQ(RemoveSpaces(QStringLiteral(" a b\tc\n\u00a0d ")), QStringLiteral("ab\tc\n\u00a0d"));
}

TEST(XmlLayer, WrittenTextIsWellFormedUtf8AndReadsBack)
{
    TXmlNode document = XmlNewDocument(QString());
    XmlAddComment(document, QStringLiteral(" Комментарий "));
    const TXmlNode root = XmlAddElement(document, QStringLiteral("file"));
    XmlAddElementText(root, QStringLiteral("name"), QStringLiteral("Ёлка & <ООО> \"Ромашка\"\r\nвторая"));
    // Characters XML cannot carry are left out instead of breaking the file.
    XmlAddElementText(root, QStringLiteral("ctl"), QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"));
    XmlAddCData(XmlAddElement(root, QStringLiteral("note")), QStringLiteral("<b>жирный</b>"));
    XmlAddProcessingInstruction(root, QStringLiteral("mark"), QStringLiteral("x='1'"));
    const QByteArray data = XmlSaveToData(document, true);
    EXPECT_TRUE(WellFormed(data)) << data.toStdString();
    EXPECT_TRUE(data.contains(QStringLiteral("Ёлка").toUtf8()));

    QString error;
    const TXmlNode back = XmlLoadFromData(data, &error);
    ASSERT_FALSE(back.isNull()) << error.toStdString();
    const TXmlNode top = back.documentElement();
    EXPECT_EQ(XmlGetElementText(top, QStringLiteral("name")), QStringLiteral("Ёлка & <ООО> \"Ромашка\"\r\nвторая"));
    EXPECT_EQ(XmlGetElementText(top, QStringLiteral("ctl")), QStringLiteral("ab"));
    EXPECT_TRUE(XmlSelectNode(top, QStringLiteral("note")).firstChild().isCData());
    EXPECT_EQ(XmlGetElementText(top, QStringLiteral("note")), QStringLiteral("<b>жирный</b>"));
    EXPECT_TRUE(back.firstChild().isProcessingInstruction());
    EXPECT_TRUE(back.children().value(1).isComment());
}

TEST(XmlLayer, ReaderRefusesDeclarationsEntitiesAndBrokenText)
{
    const char *refused[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE file SYSTEM \"http://127.0.0.1:1/x.dtd\"><file/>",
        "<?xml version=\"1.0\"?><!DOCTYPE file [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><file>&x;</file>",
        "<?xml version=\"1.0\"?><!DOCTYPE file [<!ENTITY a \"aaaaaaaaaa\">]><file>&a;</file>",
        "<file>&undeclared;</file>",
        "<file><a></file>",
        "",
        "just text",
    };
    for (const char *text : refused) {
        QString error;
        EXPECT_TRUE(XmlLoadFromData(QByteArray(text), &error).isNull()) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    // The predefined entities and character references are plain XML.
    EXPECT_EQ(XmlGetElementText(Parsed("<file>&lt;&amp;&#1025;</file>"), QStringLiteral("file")),
              QStringLiteral("<&Ё"));
}

TEST(XmlLayer, ReaderTellsWhereElementsStandAndWhereReadingFailed)
{
    const TXmlNode document = XmlLoadFromText(QStringLiteral("<file>\n  <body>\n    <NSI a=\"1\"/></body></file>"));
    ASSERT_FALSE(document.isNull());
    const TXmlNode nsi = XmlSelectNode(document, QStringLiteral("/file/body/NSI"));
    EXPECT_EQ(nsi.lineNumber(), 3);
    EXPECT_GT(nsi.columnNumber(), 4);
    EXPECT_EQ(XmlAddElement(nsi, QStringLiteral("new")).lineNumber(), 0);

    struct Case
    {
        const char *text;
        qint64 line;
        const char *rootName;
    };
    const Case cases[] = {
        {"<report>\n<page>\n</report>", 3, "report"},
        {"PK\x03\x04 binary", 1, ""},
        {"", 1, ""},
        {"<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>", 1, "x"},
    };
    for (const Case &c : cases) {
        TXmlLoadError error;
        EXPECT_TRUE(XmlLoadFromData(QByteArray(c.text), error).isNull()) << c.text;
        EXPECT_FALSE(error.reason.isEmpty()) << c.text;
        EXPECT_FALSE(error.reason.contains(QStringLiteral("строка"))) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.rootName, QString::fromUtf8(c.rootName)) << c.text;
        // The short form carries the place in the text.
        QString text;
        XmlLoadFromData(QByteArray(c.text), &text);
        EXPECT_EQ(text, error.reason + QStringLiteral(" (строка %1, позиция %2)").arg(error.line).arg(error.column));
    }
}

TEST(XmlLayer, ReaderRefusesNestingDeeperThanTheLimit)
{
    // levels elements inside one another under a root "file".
    const auto nested = [](int levels) {
        return "<file>" + QByteArray("<a>").repeated(levels - 1) + QByteArray("x") +
               QByteArray("</a>").repeated(levels - 1) + "</file>";
    };
    const struct
    {
        const char *name;
        QByteArray text;
        bool read;
    } cases[] = {
        {"at the limit", nested(XmlMaxDepth), true},
        {"one level more", nested(XmlMaxDepth + 1), false},
        // Deep enough to have used up the stack of any walk over the tree.
        {"exchange file", nested(50000), false},
        {"template", nested(200000), false},
        // Levels left are given back: many siblings at the limit are fine.
        {"wide", "<file>" + nested(XmlMaxDepth - 1).repeated(3) + "</file>", true},
        {"unclosed", "<file>" + QByteArray("<a>").repeated(100000), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TXmlLoadError error;
        const TXmlNode document = XmlLoadFromData(c.text, error);
        if (c.read) {
            ASSERT_FALSE(document.isNull()) << error.reason.toStdString();
            // The tree is whole: written back it is the same text.
            EXPECT_EQ(XmlSaveToData(document).trimmed(), c.text);
            continue;
        }
        EXPECT_TRUE(document.isNull());
        EXPECT_EQ(error.reason, QStringLiteral("Элементы документа вложены глубже %1 уровней").arg(XmlMaxDepth));
        // The place is where the level over the limit starts; the root still
        // tells what the document was meant to be.
        EXPECT_EQ(error.line, 1);
        EXPECT_EQ(error.column, qint64(6 + 3 * XmlMaxDepth));
        EXPECT_EQ(error.rootName, QStringLiteral("file"));
        QString text;
        EXPECT_TRUE(XmlLoadFromText(QString::fromLatin1(c.text), &text).isNull());
        EXPECT_TRUE(text.startsWith(error.reason)) << text.toStdString();
    }
}
