#pragma once

// Readers of the statements in which card payments reach the organisation:
// the BPS bank's XML statement and its fixed-width ".bps" file, the ERIP
// register ".210" and the WebPay XML report. They turn bytes into plain
// records and touch nothing else, so a broken file is refused before any
// document is changed. Dates and numbers are read with fixed formats, never
// with the workstation's settings.
//
// Every reader raises Exception with a message for the user when the file
// cannot be taken in whole.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace CardStatements {

// BPS XML statement: blocks per currency, terminals, transactions.
struct BpsTransaction
{
    QDate date;
    double amount = 0;
    QString card;
    // "N/A" when the statement leaves it empty.
    QString authCode;
};

struct BpsTerminal
{
    QString id;
    // The terminal's total as the file gives it (for the log).
    QString sum;
    double percent = 0;
    QList<BpsTransaction> transactions;
};

struct BpsBlock
{
    QString currency;
    QString sum;
    QList<BpsTerminal> terminals;
};

struct BpsStatement
{
    QDate date;
    QList<BpsBlock> blocks;
};

BpsStatement ReadBpsXml(const QByteArray &data);

// ERIP register: a header line and one record a line, fields split at '^'.
struct EripRecord
{
    QString number;
    // The amount as the file gives it (for the log) and its value.
    QString amountText;
    double amount = 0;
    double credited = 0;
    QDate date;
    QString text;
};

struct EripRegister
{
    QDate date;
    QString currencyDigitalCode;
    QList<EripRecord> records;
};

EripRegister ReadEripRegister(const QByteArray &data);

// WebPay XML report.
struct WebPayTransaction
{
    QDate paymentDate;
    // The order date of the first invoice; invalid when the report has none.
    QDate orderDate;
    QString currency;
    QString amountText;
    double amount = 0;
    QString paymentMethod;
    QString cardType;
    // The last four characters of the masked card number.
    QString panTail;
    QString status;
    QString invoiceName;

    bool IsRefund() const { return status == QLatin1String("Refunded"); }
};

QList<WebPayTransaction> ReadWebPayReport(const QByteArray &data);

// BPS fixed-width file: the statement date on the first line, then one
// record a line.
struct BpsFixedRecord
{
    QString number;
    QString amountText;
    // 0 when the field is not a number.
    double amount = 0;
    QString currency;
    QString authCode;
};

struct BpsFixedFile
{
    // The date's parts as the file gives them, for the mismatch message.
    QString year;
    QString month;
    QString day;
    QDate date;
    QList<BpsFixedRecord> records;
    bool empty = true;
};

BpsFixedFile ReadBpsFixed(const QByteArray &data);

// The lines of a Windows-1251 text with CR LF or LF ends, blank lines left out.
QStringList TextLines(const QByteArray &data);
// An ERIP date: year, month and day in the field's first eight characters;
// invalid when they are not a date.
QDate EripFieldDate(const QString &field);

// A number with "." or "," as decimal separator, surrounding spaces
// ignored; raises for anything else.
double ParseAmount(const QString &text);
// "yyyy-mm-dd", or "dd.mm.yyyy"; an invalid date otherwise.
QDate ParseIsoOrDotDate(const QString &text);

} // namespace CardStatements
