/*
 * Parses card and ERIP payment files into plain records, with no state kept between calls. The XML
 * readers load a document through LoadXml and walk its elements by tag; the text readers take
 * decoded lines from TextLines and cut them at separators or fixed columns. Field text then goes
 * through shared converters: ParseAmount, RequireDate and EripDate raise on bad input, while
 * TryParseAmount, ParseIsoOrDotDate and EripFieldDate leave the decision to their caller. Results
 * are built locally and returned at the end, so an exception hands over no partial result. The
 * fixed-width reader is more lenient: it keeps a bad amount as zero and a bad date as invalid.
 */
#include "cardpay/fin_card_statements.h"

#include "fw_errors.h"
#include "txt/fw_codepage.h"
#include "xml/fw_xml.h"

#include <cmath>

namespace CardStatements {

namespace {

// Spaces inside the number go too, and a comma becomes a point, so "1 234,50" is read as 1234.5.
// Commas are not taken as thousands separators: "1,234.50" turns into "1.234.50" and fails. On
// failure, empty text included, value keeps what the caller put there.
bool TryParseAmount(const QString &text, double &value)
{
    QString number = text.trimmed();
    number.remove(QLatin1Char(' '));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // QString::toDouble reads the C locale's form whatever the workstation's.
    const double parsed = number.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

TXmlNode LoadXml(const QByteArray &data)
{
    QString reason;
    TXmlNode document = XmlLoadFromData(data, &reason);
    // A null document is the loader's sign of failure, and reason then goes into the user's
    // message. Callers can therefore select nodes without checking the document again.
    if (document.isNull())
        throw Exception(QStringLiteral("Ошибка") + reason);
    return document;
}

QDate RequireDate(const QString &text, const QString &what)
{
    const QDate date = ParseIsoOrDotDate(text);
    if (!date.isValid())
        throw Exception(what + QStringLiteral(" \"") + text + QStringLiteral("\" не является датой"));
    return date;
}

QDate EripDate(const QString &field)
{
    const QDate date = EripFieldDate(field);
    if (!date.isValid())
        throw Exception(QStringLiteral("Дата \"") + field.trimmed() + QStringLiteral("\" не является датой"));
    return date;
}

// The first element of that name below node, nearest levels first.
TXmlNode FirstDescendant(const TXmlNode &node, const QString &name)
{
    // Searches breadth first: a whole level is compared before its children are gathered, so a
    // shallow match wins over a deeper one that stands earlier in the text. Returns a null node
    // when no level holds the name.
    QList<TXmlNode> level = XmlChildElements(node);
    while (!level.isEmpty()) {
        QList<TXmlNode> next;
        for (const TXmlNode &child : level) {
            if (child.name() == name)
                return child;
            next << XmlChildElements(child);
        }
        level = next;
    }
    return TXmlNode();
}

} // namespace

QDate EripFieldDate(const QString &field)
{
    // Whatever follows the eighth character is dropped, so "20240315123000" gives 15 March 2024.
    // The size check turns away shorter fields before they are parsed.
    const QString digits = field.trimmed().left(8);
    return digits.size() == 8 ? QDate::fromString(digits, QStringLiteral("yyyyMMdd")) : QDate();
}

// Blank lines are left out, so a last line end or an empty tail makes no
// record.
QStringList TextLines(const QByteArray &data)
{
    QStringList lines;
    for (QString line : FromCp1251(data).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The trimmed copy serves for the test alone. The line is kept with its leading spaces,
        // because ReadBpsFixed finds its fields by column.
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

double ParseAmount(const QString &text)
{
    double value = 0;
    if (!TryParseAmount(text, value))
        throw Exception(QStringLiteral("Сумма \"") + text.trimmed() + QStringLiteral("\" не является числом"));
    return value;
}

QDate ParseIsoOrDotDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("dd.MM.yyyy"));
    return date;
}

BpsStatement ReadBpsXml(const QByteArray &data)
{
    const TXmlNode document = LoadXml(data);
    const TXmlNode root = XmlSelectNode(document, QStringLiteral("/FILE"));
    if (root.isNull())
        throw Exception(QStringLiteral("Ошибка нет тэга FILE"));
    BpsStatement statement;
    statement.date = RequireDate(XmlGetElementText(root, QStringLiteral("DATE")), QStringLiteral("Дата выписки"));
    for (const TXmlNode &oper : XmlChildElements(root, QStringLiteral("OPER"))) {
        BpsBlock block;
        block.currency = XmlGetElementText(oper, QStringLiteral("VAL")).trimmed();
        // The block and terminal sums stay as text and are not compared with the transactions, so
        // an odd total does not stop the reading. The percentage and the transaction amounts are
        // parsed and must be numbers.
        block.sum = XmlGetElementText(oper, QStringLiteral("SUMM_VAL")).trimmed();
        for (const TXmlNode &term : XmlChildElements(oper, QStringLiteral("TERM_ID"))) {
            BpsTerminal terminal;
            terminal.id = XmlGetAttribute(term, QStringLiteral("TERM_ID")).trimmed();
            terminal.sum = XmlGetElementText(term, QStringLiteral("SUMM_TERM")).trimmed();
            terminal.percent = ParseAmount(XmlGetElementText(term, QStringLiteral("PROC_DOM")));
            for (const TXmlNode &rn : XmlChildElements(term, QStringLiteral("RN"))) {
                BpsTransaction transaction;
                transaction.date =
                    RequireDate(XmlGetElementText(rn, QStringLiteral("TRAN_DT")), QStringLiteral("Дата транзакции"));
                transaction.amount = ParseAmount(XmlGetElementText(rn, QStringLiteral("SUMM")));
                transaction.card = XmlGetElementText(rn, QStringLiteral("CRD")).trimmed();
                transaction.authCode = XmlGetElementText(rn, QStringLiteral("AUT_COD")).trimmed();
                if (transaction.authCode.isEmpty())
                    transaction.authCode = QStringLiteral("N/A");
                terminal.transactions << transaction;
            }
            block.terminals << terminal;
        }
        statement.blocks << block;
    }
    return statement;
}

EripRegister ReadEripRegister(const QByteArray &data)
{
    const QStringList lines = TextLines(data);
    if (lines.isEmpty())
        throw Exception(QStringLiteral("Файл реестра ЕРИП пуст"));
    const QStringList header = lines.constFirst().split(QLatin1Char('^'));
    // Fields are counted from 0 and the highest one read below is 11, hence at least 12. The check
    // must come before at(), which requires a valid index.
    if (header.size() < 12)
        throw Exception(QStringLiteral("В заголовке реестра ЕРИП нет даты и кода валюты"));
    EripRegister result;
    result.date = EripDate(header.at(10));
    result.currencyDigitalCode = header.at(11).trimmed();
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('^'));
        // Field 15 is the last one read, so a record needs 16 fields; extra ones are ignored. One
        // short record refuses the whole register.
        if (fields.size() < 16)
            throw Exception(QStringLiteral("Неполная запись в строке ") + QString::number(i + 1) +
                            QStringLiteral(" реестра ЕРИП"));
        EripRecord record;
        record.number = fields.at(2).trimmed();
        record.amountText = fields.at(6).trimmed();
        record.amount = ParseAmount(record.amountText);
        record.credited = ParseAmount(fields.at(8));
        record.date = EripDate(fields.at(9));
        record.text = fields.at(15).trimmed();
        result.records << record;
    }
    return result;
}

QList<WebPayTransaction> ReadWebPayReport(const QByteArray &data)
{
    const TXmlNode document = LoadXml(data);
    const TXmlNode transactions = XmlSelectNode(document, QStringLiteral("/report/transactions"));
    if (transactions.isNull())
        throw Exception(QStringLiteral("Ошибка нет тэга /report/transactions"));
    QList<WebPayTransaction> result;
    for (const TXmlNode &node : XmlChildElements(transactions, QStringLiteral("transaction"))) {
        WebPayTransaction transaction;
        // Ten characters hold the date in either accepted form, so a time after it is cut off:
        // "2024-03-15 12:30:00" is read as 2024-03-15.
        transaction.paymentDate = RequireDate(XmlGetElementText(node, QStringLiteral("PaymentDate")).left(10),
                                              QStringLiteral("Дата платежа"));
        transaction.currency = XmlGetElementText(node, QStringLiteral("Currency")).trimmed();
        transaction.amountText = XmlGetElementText(node, QStringLiteral("Ammount")).trimmed();
        transaction.amount = ParseAmount(transaction.amountText);
        transaction.paymentMethod = XmlGetElementText(node, QStringLiteral("PaymentMethod")).trimmed();
        transaction.cardType = XmlGetElementText(node, QStringLiteral("CardType")).trimmed();
        transaction.panTail = XmlGetElementText(node, QStringLiteral("MaskedPan")).trimmed().right(4);
        transaction.status = XmlGetElementText(node, QStringLiteral("Status")).trimmed();
        const TXmlNode invoice = FirstDescendant(node, QStringLiteral("Invoice"));
        transaction.invoiceName = XmlGetElementText(invoice, QStringLiteral("InvoiceName")).trimmed();
        const QString orderDate = XmlGetElementText(invoice, QStringLiteral("OrderDate")).left(10);
        // A missing order date is allowed and leaves the field invalid, but a date that is present
        // and unreadable still refuses the report.
        if (!orderDate.trimmed().isEmpty())
            transaction.orderDate = RequireDate(orderDate, QStringLiteral("Дата заказа"));
        result << transaction;
    }
    return result;
}

BpsFixedFile ReadBpsFixed(const QByteArray &data)
{
    BpsFixedFile file;
    const QStringList lines = TextLines(data);
    // A file without any non-blank line is not an error here: it comes back with empty still true,
    // and the caller has to look at that flag.
    if (lines.isEmpty())
        return file;
    file.empty = false;
    // Positions count from 1: the year at 3-6, the month at 7-8, the day at 9-10.
    const QString &head = lines.constFirst();
    file.year = head.mid(2, 4);
    file.month = head.mid(6, 2);
    file.day = head.mid(8, 2);
    // An unreadable date does not raise. The date stays invalid beside the three text parts, so
    // the caller must check it before use.
    file.date = QDate::fromString(file.year + file.month + file.day, QStringLiteral("yyyyMMdd"));
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        BpsFixedRecord record;
        // With positions counted from 1, the number is at 3-6, the amount at 7-21, the currency at
        // 22-24 and the authorisation code at 25-30. mid() counts from 0 and gives an empty string
        // past the end, so a short line yields empty fields rather than an error.
        record.number = line.mid(2, 4).trimmed();
        record.amountText = line.mid(6, 15).trimmed();
        if (!TryParseAmount(record.amountText, record.amount))
            record.amount = 0;
        record.currency = line.mid(21, 3).trimmed();
        record.authCode = line.mid(24, 6).trimmed();
        file.records << record;
    }
    return file;
}

} // namespace CardStatements
