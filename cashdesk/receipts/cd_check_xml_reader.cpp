/*
 * Turns the bytes of a receipt file into plain structures without touching the database.
 * ReadFinCheckXml parses the text, walks /export/root/document in file order and passes each
 * document to ReadDocument, which gathers the header fields and the pays. The first refusal raises
 * and drops what was read so far, so the caller gets the whole list or nothing.
 */
#include "receipts/cd_check_xml_reader.h"

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <QDate>

namespace {

const QString ReceiptDocumentType = QStringLiteral("check");

// A date of the program's short format; the empty date for anything else.
TDateTime ReadShortDate(const QString &text)
{
    // QDate rejects impossible days, so "31.02.2024" gives the empty date and the document is
    // still read.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

TFinCheckXmlDocument ReadDocument(const TXmlNode &document)
{
    TFinCheckXmlDocument result;
    result.typeOper = XmlGetElementText(document, QStringLiteral("type_oper"));
    result.typeOpl = XmlGetElementText(document, QStringLiteral("type_opl"));
    result.numCheck = XmlGetElementFloat(document, QStringLiteral("num_check"));
    result.accepted = XmlGetElementFloat(document, QStringLiteral("accptd"));
    result.currency = XmlGetElementText(document, QStringLiteral("currency"));
    result.course = XmlGetElementFloat(document, QStringLiteral("course"));
    result.lineDate = ReadShortDate(XmlGetElementText(document, QStringLiteral("doc_dat")));
    const TXmlNode pays = XmlSelectNode(document, QStringLiteral("pays"));
    // Tickets and pays are separate sibling elements matched by position alone: with three pays
    // and two tickets the third pay gets an empty ticket.
    const QList<TXmlNode> tickets = XmlChildElements(pays, QStringLiteral("ticket"));
    const QList<TXmlNode> items = XmlChildElements(pays, QStringLiteral("pay"));
    for (int i = 0; i < items.size(); ++i) {
        const TXmlNode &item = items.at(i);
        TFinCheckXmlPay pay;
        pay.docNum = item.attribute(QStringLiteral("doc_num"));
        pay.docName = item.attribute(QStringLiteral("doc_name"));
        pay.info1 = item.attribute(QStringLiteral("info2"));
        pay.info2 = item.attribute(QStringLiteral("info1"));
        pay.typeFile = item.attribute(QStringLiteral("type_file"));
        pay.ticket = i < tickets.size() ? tickets.at(i).text() : QString();
        // Spaces go first, so a sum written with grouped digits, "1 250.50", reads as 1250.5.
        pay.psum = XmlTextToFloat(RemoveSpaces(item.text()));
        // The direction of the money is told by type_oper, so a sum carries no sign; zero passes.
        if (pay.psum < 0)
            throw Exception(QStringLiteral("Сумма чека не может быть < 0\r\nДля возврата тэг type_oper = RS или RA"));
        result.pays << pay;
    }
    return result;
}

} // namespace

QList<TFinCheckXmlDocument> ReadFinCheckXml(const QByteArray &data, const QString &fileName)
{
    QString error;
    const TXmlNode xml = XmlLoadFromData(data, &error);
    if (xml.isNull())
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не является квитанцией в формате XML: ") +
                        error);
    QList<TFinCheckXmlDocument> documents;
    const QList<TXmlNode> roots =
        XmlChildElements(XmlSelectNode(xml, QStringLiteral("/export")), QStringLiteral("root"));
    for (const TXmlNode &root : roots) {
        for (const TXmlNode &document : XmlChildElements(root, QStringLiteral("document"))) {
            const QString type = document.attribute(QStringLiteral("type"));
            // The comparison is exact, so "Check" or an empty type is refused as well.
            if (type != ReceiptDocumentType)
                throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(": документ типа \"") + type +
                                QStringLiteral("\" не является квитанцией на оплату"));
            documents << ReadDocument(document);
        }
    }
    return documents;
}
