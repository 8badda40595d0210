/*
 * Turns values into the lines of a bank file and collects them in a TBankFileRecord. The number,
 * date and amount writers format their value and pass it to WriteBankFileText, which flattens,
 * encodes and appends it. FlushBankFileRecord comes last and sends the collected bytes to the
 * device in one write.
 */
#include "exchange/bank_file_text.h"

#include "fw_errors.h"
#include "txt/fw_codepage.h"
#include "txt/fw_pd_txt.h"

#include <QIODevice>
#include <QStringList>

QByteArray ToBankFileCodePage(const QString &text, TBankCodePage codePage)
{
    bool ok = true;
    const QByteArray bytes = codePage == TBankCodePage::Dos ? ToCp866(text, &ok) : ToCp1251(text, &ok);
    if (ok)
        return bytes;
    // The conversion only tells that something failed, so the characters are tried one by one to
    // name the first bad one. Its code is shown as four hexadecimal digits, such as 20ac.
    for (const QChar c : text) {
        bool one = true;
        if (codePage == TBankCodePage::Dos)
            ToCp866(QString(c), &one);
        else
            ToCp1251(QString(c), &one);
        if (!one)
            throw Exception(QStringLiteral("Символ «%1» (U+%2) нельзя записать в файл банка в кодовой странице %3.")
                                .arg(QString(c))
                                .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                .arg(codePage == TBankCodePage::Dos ? 866 : 1251));
    }
    return bytes;
}

QString FromBankFileCodePage(const QByteArray &bytes, TBankCodePage codePage)
{
    return codePage == TBankCodePage::Dos ? FromCp866(bytes) : FromCp1251(bytes);
}

QString BankFileSingleLine(const QString &text)
{
    QString line = text;
    for (QChar &c : line)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return line;
}

void WriteBankFileText(TBankFileRecord &record, const QString &value, const QString &prefix, const QString &suffix)
{
    // Flattening comes after prefix and suffix are joined on, so the CR LF added here is the
    // line's only break.
    record.Append(ToBankFileCodePage(BankFileSingleLine(prefix + value + suffix), record.CodePage()) + "\r\n");
}

void WriteBankFileInt(TBankFileRecord &record, qint64 value, const QString &prefix, const QString &suffix)
{
    WriteBankFileText(record, QString::number(value), prefix, suffix);
}

void WriteBankFileFloat(TBankFileRecord &record, const QString &prefix, const QString &suffix, double value)
{
    WriteBankFileText(record, FloatToStrSep(value, record.Separator()), prefix, suffix);
}

void WriteBankFileDate(TBankFileRecord &record, const QString &prefix, const QString &suffix, TDateTime value)
{
    WriteBankFileText(record, DateToStr(value), prefix, suffix);
}

QString FormatBankFileAmount(double value, int decimals, QChar separator)
{
    // Negative decimals count as 0. With a comma as separator, 1234.5 and 2 decimals give
    // "1234,50"; 5 and 0 decimals give " 5".
    QString text = QString::asprintf("%2.*f", qMax(decimals, 0), value);
    text.replace(QLatin1Char('.'), separator);
    return text;
}

void WriteBankFileAmount(TBankFileRecord &record, int decimals, const QString &prefix, const QString &suffix,
                         double value)
{
    WriteBankFileText(record, FormatBankFileAmount(value, decimals, record.Separator()), prefix, suffix);
}

void FlushBankFileRecord(QIODevice *device, const TBankFileRecord &record)
{
    const QByteArray &bytes = record.Bytes();
    // A short write counts as a failure too, not only the -1 of an error.
    if (device->write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Ошибка записи файла банка: %1").arg(device->errorString()));
}

QString BankFileAccount(const QString &account)
{
    QString result = account;
    result.remove(QLatin1Char(' '));
    const qsizetype slash = result.indexOf(QLatin1Char('/'));
    return slash < 0 ? result : result.left(slash);
}

QString JoinBankFileParts(const QStringList &parts)
{
    // The first part stays even when empty: "A", "", "B" give "A, B", but "", "B" give ", B".
    QString result = parts.value(0);
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (!parts.at(i).isEmpty())
            result += QStringLiteral(", ") + parts.at(i);
    return result;
}
