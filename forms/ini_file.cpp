/*
 * Parses ini text into the pairs of one section and builds single-value lookups on top of that.
 * ReadIniString opens and decodes the file afresh on each call, so the next read sees a change on
 * disk, and ReadIniBool interprets the string it returns. Nothing is kept between calls.
 */
#include "ini_file.h"

#include "txt/fw_codepage.h"

#include <QFile>
#include <QStringDecoder>

QList<QPair<QString, QString>> IniSectionValues(const QString &text, const QString &section,
                                                Qt::CaseSensitivity sectionCase)
{
    QList<QPair<QString, QString>> values;
    bool inSection = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            inSection = line.mid(1, line.size() - 2).trimmed().compare(section, sectionCase) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line with nothing before "=" is dropped. The line was trimmed as a whole, so "a = b "
        // gives "a" and " b": only blanks right after "=" survive.
        if (inSection && eq > 0)
            values.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return values;
}

QString ReadIniString(const QString &fileName, const QString &section, const QString &name, const QString &def)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return def;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Converting to QString runs the decoder, so hasError has its answer only after this line.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = FromCp1251(bytes);
    for (const auto &[key, value] : IniSectionValues(text, section)) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value.trimmed();
    }
    return def;
}

bool ReadIniBool(const QString &fileName, const QString &section, const QString &name, bool def)
{
    const QString value = ReadIniString(fileName, section, name);
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const int number = value.toInt(&ok);
    // With no value toInt fails and def stands; "2" gives true.
    return ok ? number != 0 : def;
}
