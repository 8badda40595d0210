/*
 * Holds a Windows-1251 text file as a list of lines, each with the exact bytes that ended it, and
 * edits single records in it by identifier. Loading splits the bytes into lines, ReadRecords turns
 * the lines that are not comments into records and notes the last identifier, and TakeNextID
 * counts on from there. SaveRecord and DeleteRecord change the lines in memory and then write the
 * whole file. Identifiers are checked against their range before they are counted up, as a wrapped
 * one could name another record.
 */
#include "fw_txt_file.h"

#include "fw_errors.h"
#include "fw_codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <limits>

void SplitString(const QString &text, QChar delimiter, QStringList &list)
{
    list = text.split(delimiter, Qt::KeepEmptyParts);
}

void TTextListFile::Load()
{
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.exists()) {
        m_lines.clear();
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу прочитать файл ") + m_fileName + QStringLiteral(": ")
                        + file.errorString());
    LoadFromBytes(file.readAll());
}

void TTextListFile::LoadFromBytes(const QByteArray &bytes)
{
    // Lines end at CR LF, LF or CR, as the platform's string lists read them.
    m_lines.clear();
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        // The bytes are searched before decoding, which works because Windows-1251 uses one byte
        // per character.
        qsizetype end = start;
        while (end < size && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        TextLine line;
        line.Text = FromCp1251(bytes.mid(start, end - start));
        qsizetype next = end;
        if (end < size) {
            next = end + ((bytes.at(end) == '\r' && end + 1 < size && bytes.at(end + 1) == '\n') ? 2 : 1);
            line.Break = bytes.mid(end, next - end);
        }
        // The bytes of a, CR LF, b give line a with a CR LF break and line b with none; a break at
        // the very end starts no further line.
        m_lines.append(line);
        start = next;
    }
}

QByteArray TTextListFile::DefaultBreak() const
{
    // An added line takes the break of the first line that has one, so the file keeps its style.
    for (const TextLine &line : m_lines) {
        if (!line.Break.isEmpty())
            return line.Break;
    }
    return QByteArrayLiteral("\r\n");
}

QByteArray TTextListFile::ToBytes() const
{
    QByteArray bytes;
    for (const TextLine &line : m_lines)
        bytes += ToCp1251(line.Text) + line.Break;
    return bytes;
}

void TTextListFile::Save() const
{
    const QFileInfo info(m_fileName);
    const QString failed = QStringLiteral("Не могу записать файл ") + m_fileName;
    // A read-only file stays read-only (a replacing write would not notice).
    if (info.exists() && !info.isWritable())
        throw Exception(failed + QStringLiteral(": файл только для чтения"));
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(failed + QStringLiteral(": ") + file.errorString());
    // The result of write is not tested here because commit fails after a write error and then
    // leaves the old file in place.
    file.write(ToBytes());
    if (!file.commit())
        throw Exception(failed + QStringLiteral(": ") + file.errorString());
}

QStringList TTextListFile::Lines() const
{
    QStringList lines;
    lines.reserve(m_lines.size());
    for (const TextLine &line : m_lines)
        lines << line.Text;
    return lines;
}

bool TTextListFile::IsComment(const QString &line)
{
    return line.isEmpty() || line.startsWith(QLatin1Char(';'));
}

namespace {

// The largest whole identifier whose raw form still fits.
constexpr qint64 MaxWholeID = std::numeric_limits<qint64>::max() / TObjectID::Scale;

// "abc" is no number and "0.5" lies below 1, so both pass; a number of 1 or more that StrToID
// turns into 0 does not.
bool TooLargeForID(const QString &field)
{
    QString text = field.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The reader answers 0 for a number it cannot hold.
    return ok && std::fabs(value) >= 1 && !StrToID(field);
}

} // namespace

QString TTextListFile::TooLargeIDMessage(const QString &idText, int line) const
{
    QString message = QStringLiteral("Слишком большой идентификатор ") + idText;
    if (!m_fileName.isEmpty())
        message += QStringLiteral(" в файле ") + m_fileName;
    if (line > 0)
        message += QStringLiteral(", строка %1").arg(line);
    return message;
}

QList<TTextRecord> TTextListFile::ReadRecords(TObjectID startID)
{
    QList<TTextRecord> records;
    qint64 next = startID.toInt();
    for (int i = 0; i < m_lines.size(); ++i) {
        const TextLine &line = m_lines.at(i);
        if (IsComment(line.Text))
            continue;
        TTextRecord record;
        SplitString(line.Text, QLatin1Char('\t'), record.Fields);
        if (startID) {
            // Tested before counting up, so ++next stays within the range; startID 100 numbers the
            // records 101, 102 and so on.
            if (next >= MaxWholeID)
                throw Exception(TooLargeIDMessage(QString::number(next) + QStringLiteral(" + 1"), i + 1));
            record.ID = TObjectID::fromInt(++next);
        } else {
            // A number past the identifier range would wrap around into
            // another record's identifier.
            if (TooLargeForID(record.Fields.at(0)))
                throw Exception(TooLargeIDMessage(record.Fields.at(0).trimmed(), i + 1));
            record.ID = StrToID(record.Fields.at(0));
        }
        m_lastID = record.ID;
        m_lastIDLine = i + 1;
        records.append(record);
    }
    return records;
}

TObjectID TTextListFile::TakeNextID()
{
    // Compares with the maximum less one step, since the addition itself could overflow. Scale is
    // the raw value of one whole, so 7 becomes 8.
    if (m_lastID.raw() > std::numeric_limits<qint64>::max() - TObjectID::Scale)
        throw Exception(TooLargeIDMessage(IDToStr(m_lastID) + QStringLiteral(" + 1"), m_lastIDLine));
    m_lastID = TObjectID::fromRaw(m_lastID.raw() + TObjectID::Scale);
    // The new identifier stands on no line yet, so an error message about it leaves the line out.
    m_lastIDLine = 0;
    return m_lastID;
}

int TTextListFile::FindRecordLine(TObjectID id) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &text = m_lines.at(i).Text;
        // Identifiers are compared as parsed values, not as text; with duplicates the first line
        // wins.
        if (!IsComment(text) && StrToID(text.section(QLatin1Char('\t'), 0, 0)) == id)
            return i;
    }
    return -1;
}

void TTextListFile::SaveRecord(TObjectID id, const QString &textFields)
{
    const QString text = IDToStr(id) + QLatin1Char('\t') + textFields;
    const int index = FindRecordLine(id);
    if (index >= 0) {
        m_lines[index].Text = text;
    } else {
        // The line that was last so far gets a break before the new one.
        if (!m_lines.isEmpty() && m_lines.last().Break.isEmpty())
            m_lines.last().Break = DefaultBreak();
        m_lines.append(TextLine{text, DefaultBreak()});
    }
    // m_lines has already changed here: if Save raises, the change stays in memory and goes out
    // with the next successful save.
    Save();
}

void TTextListFile::DeleteRecord(TObjectID id)
{
    const int index = FindRecordLine(id);
    if (index >= 0)
        m_lines.removeAt(index);
    Save();
}
