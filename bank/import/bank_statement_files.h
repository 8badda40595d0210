#pragma once

// The banks' statement files read into memory and checked whole: every
// statement, document, number and date. Nothing here touches the database;
// a file that fails a check raises with the file and the place named.

#include "exchange/bank_file_text.h"
#include "fw_types.h"

#include <QList>
#include <QString>
#include <QStringList>

class TXmlNode;

// Files larger than this are refused before they are read.
constexpr qint64 MaxStatementFileSize = 64 * 1024 * 1024;

// One payment document of a statement file.
struct TImportDoc
{
    QString num;
    TDateTime date;
    bool received = false;
    double amount = 0;
    double amountNde = 0;
    QString account;
    QString bic;
    QString unn;
    QString bankName;
    QString name;
    QString ground;
    QString currencyKod;
};

// One statement of a file with what the bank reports about it.
struct TImportStatement
{
    QString account;
    QString currencyKod;
    TObjectID currencyId;
    TObjectID processId;
    TDateTime dat;
    TDateTime datPrev;
    TDateTime datFrom;
    double openBal = 0;
    double openBalNde = 0;
    double closeBal = 0;
    double closeBalNde = 0;
    double turnDt = 0;
    double turnDtNde = 0;
    double turnKt = 0;
    double turnKtNde = 0;
    QList<TImportDoc> docs;
};

// A refusal naming the file and the place in it.
[[noreturn]] void Refuse(const QString &fileName, const QString &place, const QString &what);
// The whole file; a missing or too large file refuses.
QByteArray ReadWholeFile(const QString &fileName);
// The file's lines in its code page, without line ends.
QStringList DecodeStatementLines(const QByteArray &bytes, TBankCodePage codePage);

// The statements of a BPS XML file (its root element "Statements").
QList<TImportStatement> ReadBpsStatements(const TXmlNode &root, const QString &fileName);
// Priorbank's keyed statement of type 3, 4 or 5; other types raise.
QList<TImportStatement> ReadPriorStatements(const QStringList &lines, const QString &fileName);
// Idea Bank's keyed statement of type 400.
QList<TImportStatement> ReadIdeaStatements(const QStringList &lines, const QString &fileName);
// MTBank's sectioned statement (the currency by its digital code).
QList<TImportStatement> ReadMtbStatements(const QStringList &lines, const QString &fileName);

// --- the keyed text ---
// Each field of a keyed file is a line "^Key=value^"; a value may go on over
// the following lines until one ends with "^".

// The value of the first line named delimiter + key (letter case aside),
// every delimiter character removed; empty without such a line.
QString GetStatementKeyValue(const QStringList &lines, const QString &key, const QString &delimiter);
// The same, continued over the following lines (joined without separator)
// until the text ends with the delimiter; an empty value starts on the next
// line. A value still open at the end of the lines, or met by an empty line
// while empty, raises.
QString GetStatementMultilineValue(const QStringList &lines, const QString &key, const QString &delimiter);
// The line after the first line equal to header (letter case aside).
QString GetLineAfterHeader(const QStringList &lines, const QString &header);
// The lines after header up to the next line containing "[", joined.
QString GetSectionText(const QStringList &lines, const QString &header);
QString DigitsOnly(const QString &text);
