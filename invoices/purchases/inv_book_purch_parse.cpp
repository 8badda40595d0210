/*
 * Turns the XML of a purchases book report into a plain structure without touching the database.
 * The root's name decides the course: an error answer yields its text, a book yields its header
 * and then its rows, and anything else returns the structure with its initial kind. Header faults
 * are thrown by the small readers and caught once in ParseBookPurchasesXml, which stores the
 * message. Row cells are lenient instead, since a missing one reads as empty text.
 */
#include "purchases/inv_book_purch_parse.h"

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <QDate>

#include <cmath>

namespace bookparse {

const QString Root = QStringLiteral("BookPurchasesReportPayers");
// Head and Row are prefixes completed with a field's suffix: Head plus "f002" names a header
// element, Row plus "c4_1" a cell. Row alone names the row element itself.
const QString Head = QStringLiteral("BookPurchasesReportPayers_v1_");
const QString Table = QStringLiteral("BookPurchasesReportPayers_v1_t001");
const QString Row = QStringLiteral("BookPurchasesReportPayers_v1_t001_ri");

// The element name without a prefix: the reader goes by names, whatever
// prefix a file gives the root.
QString LocalName(const TXmlNode &node)
{
    const QString name = node.name();
    const int colon = name.indexOf(QLatin1Char(':'));
    // "ns1:error" gives "error"; a name without a colon is returned whole.
    return colon < 0 ? name : name.mid(colon + 1);
}

// Looks at direct children only and answers the first match, or a null node when there is none.
TXmlNode Child(const TXmlNode &parent, const QString &name)
{
    for (const TXmlNode &child : parent.children())
        if (child.isElement() && LocalName(child) == name)
            return child;
    return {};
}

// For optional elements: a missing one and an empty one both read as empty text.
QString ChildText(const TXmlNode &parent, const QString &name)
{
    const TXmlNode child = Child(parent, name);
    return child.isNull() ? QString() : child.text();
}

// An empty date for a text that is not yyyy-mm-dd.
TDateTime DateOf(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

// Only the element's absence is refused; an element that is present but empty passes.
QString RequiredText(const TXmlNode &root, const QString &name)
{
    const TXmlNode node = Child(root, name);
    if (node.isNull())
        throw Exception(QStringLiteral("В файле нет элемента ") + name);
    return node.text();
}

// Outer blanks are allowed, so " 7 " gives 7, while "7.5" or an empty text throws. The name serves
// only the message.
int IntegerOf(const QString &text, const QString &name)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Значение ") + name + QStringLiteral(" не является целым числом: ") + text);
    return value;
}

// Fields are filled in order and the first fault throws, so those read before it keep their
// values: a bad year leaves the month set.
void ReadHeader(const TXmlNode &root, TBookPurchasesFile &file)
{
    for (const char *name : {"period", "year"})
        if (!root.hasAttribute(QString::fromLatin1(name)))
            throw Exception(QStringLiteral("В файле нет атрибута ") + QString::fromLatin1(name));
    file.month = IntegerOf(root.attribute(QStringLiteral("period")), QStringLiteral("period"));
    file.year = IntegerOf(root.attribute(QStringLiteral("year")), QStringLiteral("year"));
    if (file.year < 1 || file.year > 9999)
        throw Exception(QStringLiteral("Некорректный год: ") + QString::number(file.year));
    file.numText = RequiredText(root, Head + QStringLiteral("f002"));
    // Only "." separates decimals here, and blanks stay.
    bool ok = false;
    const double num = file.numText.toDouble(&ok);
    // The text is kept as written and the number falls back to 0: "12,5" gives 0, and so does
    // "inf", which converts but is not finite.
    file.num = ok && std::isfinite(num) ? num : 0;
    const QString f003 = Head + QStringLiteral("f003");
    file.numAll = IntegerOf(RequiredText(root, f003), f003);
    // Only the exact text "OTD" makes the book not consolidated; any other text, even an empty
    // one, makes it consolidated.
    file.consolidated = RequiredText(root, Head + QStringLiteral("f004")) != QLatin1String("OTD");
}

TBookPurchasesRow ReadRow(const TXmlNode &row)
{
    TBookPurchasesRow r;
    const QString kod = ChildText(row, Row + QStringLiteral("c2")).trimmed();
    // Exactly one digit from 1 to 5 is taken: "3" gives 3, while "10", "6" or an empty cell leaves
    // the row's initial code.
    if (kod.size() == 1 && kod.at(0) >= QLatin1Char('1') && kod.at(0) <= QLatin1Char('5'))
        r.kodOper = kod.at(0).unicode() - '0';
    r.buyDat = DateOf(ChildText(row, Row + QStringLiteral("c3")));
    r.docDat = DateOf(ChildText(row, Row + QStringLiteral("c4_1")));
    r.docNum = ChildText(row, Row + QStringLiteral("c4_2"));
    r.customDat = DateOf(ChildText(row, Row + QStringLiteral("c5")));
    r.customNum = ChildText(row, Row + QStringLiteral("c6"));
    r.ndsDat = DateOf(ChildText(row, Row + QStringLiteral("c7_1")));
    r.ndsNum = ChildText(row, Row + QStringLiteral("c7_2"));
    r.ndsPayDat = DateOf(ChildText(row, Row + QStringLiteral("c7_3")));
    r.salerName = ChildText(row, Row + QStringLiteral("c8"));
    r.salerUnn = ChildText(row, Row + QStringLiteral("c9"));
    r.psumAll = XmlTextToFloat(ChildText(row, Row + QStringLiteral("c10")));
    r.psumNds20 = XmlTextToFloat(ChildText(row, Row + QStringLiteral("c11")));
    r.psumNds10 = XmlTextToFloat(ChildText(row, Row + QStringLiteral("c12")));
    r.psumNdsRetail = XmlTextToFloat(ChildText(row, Row + QStringLiteral("c13")));
    return r;
}

} // namespace bookparse

TBookPurchasesFile ParseBookPurchasesXml(const QByteArray &data)
{
    using namespace bookparse;
    TBookPurchasesFile file;
    // A document type declaration or an entity is refused by the loader.
    const TXmlNode document = XmlLoadFromData(data);
    // A null document is carried on as a null root and an empty name, so it ends at the check for
    // the book's root.
    const TXmlNode root = document.isNull() ? TXmlNode() : document.documentElement();
    const QString rootName = root.isNull() ? QString() : LocalName(root);
    if (rootName == QLatin1String("error")) {
        file.kind = TBookPurchasesFile::ErrorAnswer;
        // Only the first child element counts, even if its text attribute is missing.
        for (const TXmlNode &child : root.children())
            if (child.isElement()) {
                file.errorText = child.attribute(QStringLiteral("text"));
                break;
            }
        return file;
    }
    if (rootName != Root)
        return file;
    file.kind = TBookPurchasesFile::Book;
    // Read before the header, so it is available even when the header is refused.
    file.unp = root.attribute(QStringLiteral("UNP"));
    try {
        ReadHeader(root, file);
    } catch (const Exception &error) {
        // The kind stays Book, so a caller must look at headerError too; the rows are not read in
        // this case.
        file.headerError = error.message();
        return file;
    }
    const TXmlNode table = Child(root, Table);
    // A book without the table element is accepted and has no rows. Other elements inside the
    // table are skipped, and the rows keep the file's order.
    if (!table.isNull())
        for (const TXmlNode &child : table.children())
            if (child.isElement() && LocalName(child) == Row)
                file.rows << ReadRow(child);
    return file;
}
