#pragma once

// The text layer of the bank-client files: every field is one line ended by
// CR LF, in the code page of the file. The code page and the decimal
// separator belong to the file being written (a writer's or reader's
// parameter), never to the program.
//
// A record is collected first and written to the device whole, so that a
// value the file cannot take (a character its code page lacks, a separator
// of the format inside a value) refuses the record before any of it reaches
// the file.

#include "fw_types.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class QIODevice;

enum class TBankCodePage
{
    // DOS, code page 866 (with the replacement table of ToCp866).
    Dos,
    // Windows, code page 1251.
    Windows
};

// The text in the file's code page; a character without a byte raises an
// error naming it.
QByteArray ToBankFileCodePage(const QString &text, TBankCodePage codePage);
QString FromBankFileCodePage(const QByteArray &bytes, TBankCodePage codePage);

// CR and LF become blanks: a value is one line of the file.
QString BankFileSingleLine(const QString &text);

// One record being written.
class TBankFileRecord
{
public:
    TBankFileRecord(TBankCodePage codePage, QChar separator) : m_codePage(codePage), m_separator(separator) {}

    TBankCodePage CodePage() const { return m_codePage; }
    QChar Separator() const { return m_separator; }
    const QByteArray &Bytes() const { return m_bytes; }
    void Append(const QByteArray &line) { m_bytes += line; }

private:
    TBankCodePage m_codePage;
    QChar m_separator;
    QByteArray m_bytes;
};

// prefix + value + suffix on a line of its own (line breaks in the value
// become blanks).
void WriteBankFileText(TBankFileRecord &record, const QString &value, const QString &prefix = QString(),
                       const QString &suffix = QString());
void WriteBankFileInt(TBankFileRecord &record, qint64 value, const QString &prefix = QString(),
                      const QString &suffix = QString());
// General form: up to 15 significant digits, no trailing zeros, the
// record's separator.
void WriteBankFileFloat(TBankFileRecord &record, const QString &prefix, const QString &suffix, double value);
// "dd.MM.yyyy"; empty for the empty date.
void WriteBankFileDate(TBankFileRecord &record, const QString &prefix, const QString &suffix, TDateTime value);
// Fixed decimals with the record's separator, at least two characters wide
// (padded with blanks on the left).
void WriteBankFileAmount(TBankFileRecord &record, int decimals, const QString &prefix, const QString &suffix,
                         double value);
QString FormatBankFileAmount(double value, int decimals, QChar separator);

// Writes the record to the device; a failed write raises the device's error.
void FlushBankFileRecord(QIODevice *device, const TBankFileRecord &record);

// An account number as the files take it: without blanks and without
// anything from the first "/" on.
QString BankFileAccount(const QString &account);
// Joins parts with ", ", leaving out every empty part after the first.
QString JoinBankFileParts(const QStringList &parts);
