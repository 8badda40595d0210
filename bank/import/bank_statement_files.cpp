/*
 * Turns bank statement files of four layouts into TImportStatement lists: an XML tree, two keyed
 * texts and a sectioned text. For the text layouts, bytes from ReadWholeFile go through
 * DecodeStatementLines, and the resulting lines go to the reader of that bank; the XML reader
 * starts from a root element that is already parsed. The two keyed readers share
 * ReadKeyedDocuments, and numbers and dates pass through ReadAmount and ReadDate, which refuse
 * malformed text. Turnovers come from different places: the XML reader copies them from the file,
 * the keyed readers add them up from the documents they keep, and the sectioned reader leaves them
 * at zero. The functions keep no state between calls, and an exception means that no list is
 * returned.
 */
#include "import/bank_statement_files.h"

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cmath>

// Builds the message as file name, optional place, then the reason, for example "Файл a.txt,
// выписка 2: ...". The directory is dropped from the name. Being noreturn, it lets callers go on
// after a failed check without a return of their own.
[[noreturn]] void Refuse(const QString &fileName, const QString &place, const QString &what)
{
    QString text = QStringLiteral("Файл ") + QFileInfo(fileName).fileName();
    if (!place.isEmpty())
        text += QStringLiteral(", ") + place;
    throw Exception(text + QStringLiteral(": ") + what);
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Refuse(fileName, QString(), QStringLiteral("не удалось открыть файл: ") + file.errorString());
    // The size is tested before readAll, so an oversized file is never loaded into memory. A file
    // of exactly MaxStatementFileSize bytes still passes.
    if (file.size() > MaxStatementFileSize)
        Refuse(fileName, QString(),
               QStringLiteral("файл больше допустимого размера (%1 байт)").arg(MaxStatementFileSize));
    return file.readAll();
}

namespace {

// A number of the file with its decimal separators; empty reads as 0, any
// other text that is no number refuses the file.
double ReadAmount(const QString &text, const QString &separators, const QString &fileName, const QString &place)
{
    // Spaces go first, so digits grouped as "1 234.50" read as 1234.5, and text made of spaces
    // alone counts as empty.
    QString clean = RemoveSpaces(text);
    if (clean.isEmpty())
        return 0;
    // A separator the file does not use makes no number: an amount written
    // with a point in a file of commas must not read as something else.
    bool ok = true;
    // With separators "." the text "12,50" is refused here; with ".," it passes and becomes 12.5.
    for (QChar foreign : {QLatin1Char('.'), QLatin1Char(',')})
        if (!separators.contains(foreign) && clean.contains(foreign))
            ok = false;
    for (QChar separator : separators)
        clean.replace(separator, QLatin1Char('.'));
    // Since the allowed separators have all become points, "1.234,56" is now "1.234.56" and is
    // refused: a thousands separator is not accepted beside a decimal one.
    ok = ok && clean.count(QLatin1Char('.')) <= 1;
    double value = 0;
    if (ok) {
        value = clean.toDouble(&ok);
        ok = ok && std::isfinite(value);
    }
    if (!ok)
        Refuse(fileName, place, QStringLiteral("неверное число \"") + text + QLatin1Char('"'));
    return value;
}

// A date "dd.MM.yyyy"; empty reads as no date, any other text that is no
// date refuses the file.
TDateTime ReadDate(const QString &text, const QString &fileName, const QString &place)
{
    const QString clean = text.trimmed();
    if (clean.isEmpty())
        return TDateTime();
    // The calendar is checked along with the pattern: "31.02.2024" fits the pattern but gives an
    // invalid date and is refused.
    const QDate date = QDate::fromString(clean, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        Refuse(fileName, place, QStringLiteral("неверная дата \"") + text + QLatin1Char('"'));
    return TDateTime::fromDate(date);
}

// --- BPS ---

TImportDoc ReadBpsDocument(const TXmlNode &node, bool received, const QString &fileName, const QString &place)
{
    // Fills a document from one XML element. The element gives no date or currency code to the
    // result, so doc.date and doc.currencyKod keep their defaults.
    TImportDoc doc;
    doc.received = received;
    // The number is read before the amounts because it becomes part of the place that a refused
    // amount reports.
    doc.num = XmlGetElementText(node, QStringLiteral("DocumentNumber")).trimmed();
    const QString where = place + QStringLiteral(", документ №") + doc.num;
    doc.amount = ReadAmount(XmlGetElementText(node, QStringLiteral("Amount")), QStringLiteral(".,"), fileName, where);
    doc.amountNde =
        ReadAmount(XmlGetElementText(node, QStringLiteral("AmountNat")), QStringLiteral(".,"), fileName, where);
    // The party kept is the other side of the payment: the payer when money was received, the
    // beneficiary when it was paid. The account, bank and name below, and the payment's ground
    // too, are read from that element.
    const TXmlNode party = XmlSelectNode(node, received ? QStringLiteral("Payer") : QStringLiteral("Beneficiar"));
    doc.account = XmlGetElementText(party, QStringLiteral("Account")).trimmed();
    doc.bic = XmlGetElementText(party, QStringLiteral("BIC")).trimmed();
    doc.unn = XmlGetElementText(party, QStringLiteral("UNN")).trimmed();
    doc.bankName = XmlGetElementText(party, QStringLiteral("NameBIC")).trimmed();
    doc.name = XmlGetElementText(party, QStringLiteral("Name")).trimmed();
    doc.ground = XmlGetElementText(party, QStringLiteral("Ground"));
    return doc;
}

QList<TImportStatement> ReadBpsFile(const TXmlNode &root, const QString &fileName)
{
    // Statements are numbered from 1 in messages. One bad number or date in a later statement
    // discards those already read, because the exception leaves before the list is returned.
    QList<TImportStatement> statements;
    const QList<TXmlNode> nodes = XmlChildElements(root, QStringLiteral("Statement"));
    for (int index = 0; index < nodes.size(); ++index) {
        const TXmlNode node = nodes.at(index);
        const QString place = QStringLiteral("выписка %1").arg(index + 1);
        // Either separator is accepted in this layout, unlike the text layouts, which pass a
        // single one.
        auto amount = [&](const TXmlNode &from, const QString &path) {
            return ReadAmount(XmlGetElementText(from, path), QStringLiteral(".,"), fileName, place);
        };
        TImportStatement s;
        s.account = XmlGetElementText(node, QStringLiteral("Account")).trimmed();
        s.currencyKod = XmlGetElementText(node, QStringLiteral("CurrCodeISO")).trimmed();
        s.openBal = amount(node, QStringLiteral("OpeningBalance"));
        s.openBalNde = amount(node, QStringLiteral("OpeningBalanceNat"));
        s.closeBal = amount(node, QStringLiteral("ClosingBalance"));
        s.closeBalNde = amount(node, QStringLiteral("ClosingBalanceNat"));
        s.datPrev = ReadDate(XmlGetElementText(node, QStringLiteral("DatePrevious")), fileName, place);
        s.dat = ReadDate(XmlGetElementText(node, QStringLiteral("DateClosing")), fileName, place);
        // A side without its element has no documents and no turnover.
        const TXmlNode debet = XmlSelectNode(node, QStringLiteral("DebetDocuments"));
        // The file's debit side goes into the Kt turnovers and its documents are marked as not
        // received. The credit side below does the reverse, so swapping the two would turn
        // payments into receipts.
        if (!debet.isNull()) {
            s.turnKt = amount(debet, QStringLiteral("Turnover"));
            s.turnKtNde = amount(debet, QStringLiteral("DebetTurnoverNat"));
            for (const TXmlNode &doc : XmlChildElements(debet, QStringLiteral("Document")))
                s.docs << ReadBpsDocument(doc, false, fileName, place);
        }
        // Credit documents are appended after the debit ones, so s.docs holds paid documents first
        // and received ones after them, not the order of dates.
        const TXmlNode credit = XmlSelectNode(node, QStringLiteral("CreditDocuments"));
        if (!credit.isNull()) {
            s.turnDt = amount(credit, QStringLiteral("Turnover"));
            s.turnDtNde = amount(credit, QStringLiteral("CreditTurnoverNat"));
            for (const TXmlNode &doc : XmlChildElements(credit, QStringLiteral("Document")))
                s.docs << ReadBpsDocument(doc, true, fileName, place);
        }
        statements << s;
    }
    return statements;
}

// --- keyed text ---

QStringList DecodeLines(const QByteArray &bytes, TBankCodePage codePage)
{
    // Splitting at "\n" and then dropping one trailing "\r" handles both Windows and Unix line
    // ends.
    QStringList lines = FromBankFileCodePage(bytes, codePage).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Only empty lines at the end are dropped. Those in the middle stay, because
    // GetStatementMultilineValue treats an empty line after an empty value as an error. Empty
    // input ends up as an empty list.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString NameOf(const QString &line)
{
    // "^Num=15^" gives "^Num". A line without "=" is its own name, so it can still be found as a
    // key and then has an empty value.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

int IndexOfKey(const QStringList &lines, const QString &key, const QString &delimiter, int from = 0)
{
    // The whole name is compared, not a prefix, so looking for "Deb" does not stop at a "^DebQ="
    // line. Callers step through repeated keys by passing the last index plus one as from, until
    // -1 comes back.
    const QString name = delimiter + key;
    for (int i = from; i < lines.size(); ++i)
        if (NameOf(lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString RawValue(const QString &line)
{
    // Only the first "=" separates name and value, so "^Nazn=a=b^" gives "a=b^". The closing
    // delimiter is still there; GetStatementMultilineValue needs it to see where a value ends.
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString RemoveDelimiters(QString text, const QString &delimiter)
{
    // The characters are removed one by one wherever they stand, not just at the ends of the text.
    for (QChar c : delimiter)
        text.remove(c);
    return text;
}

// The first line of the statement type marker, the characters after it.
QString TypeAfterMarker(const QStringList &lines, int length)
{
    // The marker must open the very first line, with exact letter case. With length 3, "*****
    // ^Type=400^" gives "400". Empty input or another first line gives an empty type, which the
    // callers refuse.
    static const QString marker = QStringLiteral("***** ^Type=");
    if (lines.isEmpty() || !lines.first().startsWith(marker))
        return QString();
    return lines.first().mid(marker.size(), length);
}

// The keyed statement's documents: each starts at its "^DocDate" line and
// its keys are read among its own lines.
struct TKeyedDocKeys
{
    // Names of the keys that hold a document's amounts. Where a layout has one amount for both,
    // the same key is given twice. The order of the fields matters, since callers fill the struct
    // by position.
    QString paid;
    QString paidNde;
    QString received;
    QString receivedNde;
    // True when a document names its own currency under "I2"; otherwise it takes the currency of
    // the statement.
    bool withCurrency = false;
};

void ReadKeyedDocuments(const QStringList &work, TImportStatement &s, const TKeyedDocKeys &keys,
                        const QString &fileName)
{
    const QString d = QStringLiteral("^");
    int at = IndexOfKey(work, QStringLiteral("DocDate"), d);
    while (at >= 0) {
        const int next = IndexOfKey(work, QStringLiteral("DocDate"), d, at + 1);
        const QStringList block = work.mid(at + 1, next < 0 ? -1 : next - at - 1);
        TImportDoc doc;
        doc.num = GetStatementKeyValue(block, QStringLiteral("Num"), d).trimmed();
        const QString place = QStringLiteral("документ №") + doc.num;
        // The date is taken from the "^DocDate" line itself, which is not part of the block.
        doc.date = ReadDate(RemoveDelimiters(RawValue(work.at(at)), d), fileName, place);
        doc.currencyKod =
            keys.withCurrency ? GetStatementKeyValue(block, QStringLiteral("I2"), d).trimmed() : s.currencyKod;
        auto amount = [&](const QString &key) {
            return ReadAmount(GetStatementKeyValue(block, key, d), QStringLiteral("."), fileName, place);
        };
        // All four amounts are parsed before the currency test, so a malformed number refuses the
        // file even in a document that would be left out.
        const double paid = amount(keys.paid);
        const double paidNde = amount(keys.paidNde);
        const double received = amount(keys.received);
        const double receivedNde = amount(keys.receivedNde);
        doc.account = GetStatementKeyValue(block, QStringLiteral("Acc"), d).trimmed();
        // A missing "Nazn" leaves the ground empty. One that is present but broken raises an
        // exception knowing only the key, so it is raised again through Refuse with the file and
        // document added.
        if (IndexOfKey(block, QStringLiteral("Nazn"), d) >= 0) {
            try {
                doc.ground = GetStatementMultilineValue(block, QStringLiteral("Nazn"), d);
            } catch (const Exception &e) {
                Refuse(fileName, place, e.message());
            }
        }
        // A document counts as received only if it has a received amount and no paid one. With
        // both filled, or both zero, it is treated as paid.
        doc.received = received != 0 && paid == 0;
        doc.amount = doc.received ? received : paid;
        doc.amountNde = doc.received ? receivedNde : paidNde;
        // In a file with several currencies, work can also hold documents of other statements;
        // this test leaves them out of both the list and the turnovers. Without withCurrency the
        // two codes are the same and nothing is left out.
        if (doc.currencyKod.compare(s.currencyKod, Qt::CaseInsensitive) == 0) {
            s.docs << doc;
            if (doc.received) {
                s.turnDt += doc.amount;
                s.turnDtNde += doc.amountNde;
            } else {
                s.turnKt += doc.amount;
                s.turnKtNde += doc.amountNde;
            }
        }
        at = next;
    }
}

QList<TImportStatement> ReadPriorFile(const QStringList &lines, const QString &fileName)
{
    const QString d = QStringLiteral("^");
    // Types 3 and 4 give one statement with a single set of amounts; type 5 gives one statement
    // per "^I1" line, with separate currency and national amounts.
    const QString type = TypeAfterMarker(lines, 1);
    if (type != QLatin1String("3") && type != QLatin1String("4") && type != QLatin1String("5"))
        throw Exception(QStringLiteral("загрузка типа выписки ") + type + QStringLiteral(" не поддерживается"));
    QString dateText = GetStatementKeyValue(lines, QStringLiteral("Date"), d);
    if (dateText.isEmpty())
        dateText = GetStatementKeyValue(lines, QStringLiteral("Date1"), d);
    // For type 4 this compares the texts as written, so a "Date2" that is absent while the date is
    // filled is refused too.
    if (type == QLatin1String("4") && GetStatementKeyValue(lines, QStringLiteral("Date2"), d) != dateText)
        throw Exception(QStringLiteral("Загрузка выписки тип 4 за период возможно только за 1 день"));
    const QString date1 = GetStatementKeyValue(lines, QStringLiteral("Date1"), d);
    const QString date2 = GetStatementKeyValue(lines, QStringLiteral("Date2"), d);
    // This second test covers all three types and compares parsed dates, but only when both ends
    // of the period are given.
    if (!date1.isEmpty() && !date2.isEmpty() &&
        ReadDate(date1, fileName, QStringLiteral("Date1")) != ReadDate(date2, fileName, QStringLiteral("Date2")))
        throw Exception(QStringLiteral("Загрузка выписки за период не возможна.\r\nЗагрузка выписки возможна "
                                       "только за день"));
    const TDateTime dat = ReadDate(dateText, fileName, QStringLiteral("дата выписки"));
    const QString account = DigitsOnly(GetStatementKeyValue(lines, QStringLiteral("Header4"), d));
    const bool byCurrency = type == QLatin1String("5");
    int count = 1;
    if (byCurrency) {
        count = 0;
        // Counts the "^I1" lines, one for each currency. A type 5 file without them gives an empty
        // list.
        for (int at = IndexOfKey(lines, QStringLiteral("I1"), d); at >= 0;
             at = IndexOfKey(lines, QStringLiteral("I1"), d, at + 1))
            ++count;
    }
    QList<TImportStatement> statements;
    // For type 5 this copy is cut from the front on each pass, so that the first "^I1" found in it
    // is that of the current statement.
    QStringList work = lines;
    for (int n = 0; n < count; ++n) {
        TImportStatement s;
        s.account = account;
        s.dat = dat;
        const QString place = QStringLiteral("выписка %1").arg(n + 1);
        auto amount = [&](const QString &key) {
            return ReadAmount(GetStatementKeyValue(work, key, d), QStringLiteral("."), fileName, place);
        };
        TKeyedDocKeys keys;
        if (byCurrency) {
            // Must be read before the cut below, which removes this very line.
            s.currencyKod = GetStatementKeyValue(work, QStringLiteral("I1"), d).trimmed();
            // The statement's own lines start after its "^I1" line.
            work = work.mid(IndexOfKey(work, QStringLiteral("I1"), d) + 1);
            // Balances are looked up only up to the next "^I1". Without that limit, a balance
            // missing here would be taken from the following currency; with it, the balance reads
            // as 0.
            const int nextStatement = IndexOfKey(work, QStringLiteral("I1"), d);
            const QStringList own = nextStatement < 0 ? work : work.mid(0, nextStatement);
            s.openBal = ReadAmount(GetStatementKeyValue(own, QStringLiteral("InCreQ"), d), QStringLiteral("."),
                                   fileName, place);
            s.openBalNde =
                ReadAmount(GetStatementKeyValue(own, QStringLiteral("InCre"), d), QStringLiteral("."), fileName, place);
            s.closeBal = ReadAmount(GetStatementKeyValue(own, QStringLiteral("InDebQ"), d), QStringLiteral("."),
                                    fileName, place);
            s.closeBalNde =
                ReadAmount(GetStatementKeyValue(own, QStringLiteral("InDeb"), d), QStringLiteral("."), fileName, place);
            keys = {QStringLiteral("DebQ"), QStringLiteral("Deb"), QStringLiteral("CreQ"), QStringLiteral("Cre"), true};
        } else {
            s.currencyKod = GetStatementKeyValue(work, QStringLiteral("Header7"), d).trimmed();
            // These types report one balance, which serves as both the currency and the national
            // amount.
            s.openBal = s.openBalNde = amount(QStringLiteral("CrIn"));
            s.closeBal = s.closeBalNde = amount(QStringLiteral("DebIn"));
            keys = {QStringLiteral("Db"), QStringLiteral("Db"), QStringLiteral("Credit"), QStringLiteral("Credit"),
                    false};
        }
        // This passes work rather than own, so for type 5 the search runs to the end of the file
        // and the currency code picks the documents. They are found even if they stand after a
        // later "^I1" line.
        ReadKeyedDocuments(work, s, keys, fileName);
        statements << s;
    }
    return statements;
}

QList<TImportStatement> ReadIdeaFile(const QStringList &lines, const QString &fileName)
{
    const QString d = QStringLiteral("^");
    const QString type = TypeAfterMarker(lines, 3);
    if (type != QLatin1String("400"))
        throw Exception(QStringLiteral("загрузка типа выписки ") + type + QStringLiteral(" не поддерживается"));
    TImportStatement s;
    // first() needs a non-empty list; the type check above has already raised for an empty one.
    const QString first = lines.first();
    // The account shares the marker line, where a lookup by key would not find it because names
    // are matched from the start of a line. 5 is the length of "^Acc=", and the value runs to the
    // next "^" or to the end of the line: "***** ^Type=400^Acc=123^" gives "123".
    const int acc = first.indexOf(QStringLiteral("^Acc="));
    if (acc >= 0) {
        const int start = acc + 5;
        const int end = first.indexOf(QLatin1Char('^'), start);
        s.account = first.mid(start, end < 0 ? -1 : end - start).trimmed();
    }
    // A period is accepted here: its start goes to datFrom and its end becomes the statement's
    // date.
    s.datFrom = ReadDate(GetStatementKeyValue(lines, QStringLiteral("Date1"), d), fileName, QStringLiteral("Date1"));
    s.dat = ReadDate(GetStatementKeyValue(lines, QStringLiteral("Date2"), d), fileName, QStringLiteral("Date2"));
    s.openBal = s.openBalNde = ReadAmount(GetStatementKeyValue(lines, QStringLiteral("CrIn"), d), QStringLiteral("."),
                                          fileName, QStringLiteral("CrIn"));
    s.closeBal = s.closeBalNde = ReadAmount(GetStatementKeyValue(lines, QStringLiteral("DebIn"), d),
                                            QStringLiteral("."), fileName, QStringLiteral("DebIn"));
    // s.currencyKod is not set by this reader, and the documents copy it as it is, so the currency
    // test keeps them all.
    ReadKeyedDocuments(
        lines, s,
        {QStringLiteral("Db"), QStringLiteral("Db"), QStringLiteral("Credit"), QStringLiteral("Credit"), false},
        fileName);
    return {s};
}

// MTBank's sectioned statement: its documents are blocks of 14 fields
// split at "$".
constexpr int MtbFields = 14;

void ReadMtbSection(const QStringList &lines, const QString &header, bool received, TImportStatement &s,
                    const QString &fileName)
{
    // The section's lines are joined before splitting, so a document may run over several lines. A
    // missing or empty section adds nothing.
    const QString text = GetSectionText(lines, header);
    if (text.isEmpty())
        return;
    const QStringList fields = text.split(QLatin1Char('$'));
    // Two documents closed by "$" split into 29 fields: blocks start at 0, 14 and 28, and the last
    // one, holding only the empty remainder, is skipped below.
    for (int start = 0; start < fields.size(); start += MtbFields) {
        const QString place = header + QStringLiteral(", блок %1").arg(start / MtbFields + 1);
        const QString dateText = fields.at(start).trimmed();
        // An empty first field (the part after a closing "$") is no document.
        if (dateText.isEmpty())
            continue;
        const TDateTime date = ReadDate(dateText, fileName, place);
        // Guarantees that field(0) to field(13) exist for the reads below. The date is parsed
        // first, so stray text at the end is reported as a wrong date rather than as an incomplete
        // document.
        if (start + MtbFields > fields.size())
            Refuse(fileName, place,
                   QStringLiteral("неполный документ: %1 полей из %2").arg(fields.size() - start).arg(MtbFields));
        auto field = [&](int n) { return fields.at(start + n); };
        TImportDoc doc;
        doc.received = received;
        doc.date = date;
        doc.num = field(1).trimmed();
        // Apostrophes in the names of the party and its bank become double quotes.
        doc.name = QString(field(7)).replace(QLatin1Char('\''), QLatin1Char('"')).trimmed();
        doc.account = field(8).trimmed();
        doc.unn = field(9).trimmed();
        doc.bic = field(10).trimmed();
        doc.bankName = QString(field(11)).replace(QLatin1Char('\''), QLatin1Char('"')).trimmed();
        // Only a comma is accepted as the decimal separator: "1500,25" reads as 1500.25, while
        // "1500.25" is refused. No national amount is read, so amountNde stays 0.
        doc.amount =
            ReadAmount(field(12), QStringLiteral(","), fileName, place + QStringLiteral(", документ №") + doc.num);
        doc.ground = field(13);
        s.docs << doc;
    }
}

QList<TImportStatement> ReadMtbFile(const QStringList &lines, const QString &fileName)
{
    TImportStatement s;
    s.dat = ReadDate(GetLineAfterHeader(lines, QStringLiteral("[StatementDate]")), fileName,
                     QStringLiteral("[StatementDate]"));
    s.account = DigitsOnly(GetLineAfterHeader(lines, QStringLiteral("[Account]")));
    s.currencyKod = GetLineAfterHeader(lines, QStringLiteral("[CurrCode]")).trimmed();
    // The header serves both as the key to look up and as the place named in a refusal. An absent
    // header reads as 0.
    auto amount = [&](const QString &header) {
        return ReadAmount(GetLineAfterHeader(lines, header), QStringLiteral(","), fileName, header);
    };
    s.openBal = amount(QStringLiteral("[OpeningBalance]"));
    s.openBalNde = amount(QStringLiteral("[OpeningBalanceNat]"));
    s.closeBal = amount(QStringLiteral("[ClosingBalance]"));
    s.closeBalNde = amount(QStringLiteral("[ClosingBalanceNat]"));
    ReadMtbSection(lines, QStringLiteral("[DebetDocuments]"), false, s, fileName);
    ReadMtbSection(lines, QStringLiteral("[CreditDocuments]"), true, s, fileName);
    return {s};
}

} // namespace

// This and the four readers below only forward to the unnamed namespace, giving other source files
// access to functions that are local to this one.
QStringList DecodeStatementLines(const QByteArray &bytes, TBankCodePage codePage)
{
    return DecodeLines(bytes, codePage);
}

QList<TImportStatement> ReadBpsStatements(const TXmlNode &root, const QString &fileName)
{
    return ReadBpsFile(root, fileName);
}

QList<TImportStatement> ReadPriorStatements(const QStringList &lines, const QString &fileName)
{
    return ReadPriorFile(lines, fileName);
}

QList<TImportStatement> ReadIdeaStatements(const QStringList &lines, const QString &fileName)
{
    return ReadIdeaFile(lines, fileName);
}

QList<TImportStatement> ReadMtbStatements(const QStringList &lines, const QString &fileName)
{
    return ReadMtbFile(lines, fileName);
}

// --- the keyed text ---

QString GetStatementKeyValue(const QStringList &lines, const QString &key, const QString &delimiter)
{
    // The first matching line wins, and only that line is read, so a value continued on further
    // lines comes back cut. An absent key and an empty value look the same to the caller.
    const int at = IndexOfKey(lines, key, delimiter);
    return at < 0 ? QString() : RemoveDelimiters(RawValue(lines.at(at)), delimiter);
}

QString GetStatementMultilineValue(const QStringList &lines, const QString &key, const QString &delimiter)
{
    const int at = IndexOfKey(lines, key, delimiter);
    if (at < 0)
        return QString();
    QString text = RawValue(lines.at(at));
    if (at == 0)
        return RemoveDelimiters(text, delimiter);
    int next = at + 1;
    // Only a line that ends right after "=" moves the start to the next line. "^Nazn=^" is not
    // empty at this point: it is already closed and gives an empty result.
    if (text.isEmpty()) {
        if (next >= lines.size() || lines.at(next).isEmpty())
            throw Exception(QStringLiteral("значение ") + key + QStringLiteral(" не заполнено"));
        text = lines.at(next++);
    }
    // "^Nazn=abc" followed by "def^" gives "abcdef". A "^" inside a line does not end the value,
    // only one at its end does; a value closed on its own line skips the loop.
    while (!text.endsWith(delimiter)) {
        if (next >= lines.size())
            throw Exception(QStringLiteral("значение ") + key + QStringLiteral(" не закрыто до конца файла"));
        text += lines.at(next++);
    }
    return RemoveDelimiters(text, delimiter);
}

QString GetLineAfterHeader(const QStringList &lines, const QString &header)
{
    // The bound i + 1 keeps the read of the next line within the list, so a header on the last
    // line gives an empty result, as an absent one does.
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines.at(i).compare(header, Qt::CaseInsensitive) == 0)
            return lines.at(i + 1);
    return QString();
}

QString GetSectionText(const QStringList &lines, const QString &header)
{
    QString text;
    bool inside = false;
    for (const QString &line : lines) {
        // The test for the section's end comes before the header test and the flag is set in the
        // other branch, so the header line, which itself contains "[", neither ends the section
        // nor enters the text.
        if (inside) {
            if (line.contains(QLatin1Char('[')))
                break;
            text += line;
        } else if (line.compare(header, Qt::CaseInsensitive) == 0) {
            inside = true;
        }
    }
    return text;
}

QString DigitsOnly(const QString &text)
{
    QString digits;
    // Compares with the ASCII range, so digits of other scripts are dropped together with letters,
    // spaces and signs: "30 12-000" gives "3012000".
    for (QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}
