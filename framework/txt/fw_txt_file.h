#pragma once

#include "fw_types.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Parts of text between occurrences of the delimiter, in order, empty parts
// included; there is always at least one part.
void SplitString(const QString &text, QChar delimiter, QStringList &list);

// One record of a text list: its identifier and the fields of its line
// (fields[0] is the identifier text as written in the file).
struct TTextRecord
{
    TObjectID ID;
    QStringList Fields;
};

// The file behind a text list: Windows-1251 lines, one record a line, fields
// separated by TAB, the identifier first. Empty lines and lines starting with
// ";" are comments: skipped when records are read, kept in place when the
// file is written. Every line keeps its own line break, so a file read and
// written back unchanged is the same to the byte.
//
// Text-list objects keep one of these per list: they read their records from
// it, and every save or delete of one object rewrites the whole file.
class TTextListFile
{
public:
    explicit TTextListFile(QString fileName = QString()) : m_fileName(std::move(fileName)) {}

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Reads the file from disk; a missing file gives no lines.
    void Load();
    // Takes the file's bytes from elsewhere (the packed data store).
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray ToBytes() const;
    // Writes every line back to the file; a file that cannot be written
    // (read-only, missing folder) raises and stays as it was.
    void Save() const;

    int LineCount() const { return int(m_lines.size()); }
    QString Line(int index) const { return m_lines.at(index).Text; }
    QStringList Lines() const;
    static bool IsComment(const QString &line);

    // The records in file order. With startID not 0 they are numbered
    // startID + 1, startID + 2, ... whatever their first field holds;
    // otherwise the first field is the identifier (0 when not a number).
    // LastID becomes the identifier of the last record. An identifier
    // beyond the identifier range raises with the file and the line.
    QList<TTextRecord> ReadRecords(TObjectID startID);

    // The highest identifier handed out so far; TakeNextID hands out the next.
    TObjectID LastID() const { return m_lastID; }
    void SetLastID(TObjectID id)
    {
        m_lastID = id;
        m_lastIDLine = 0;
    }
    // Raises when the next identifier lies beyond the identifier range.
    TObjectID TakeNextID();

    // Index of the first record line (comments skipped) whose first field
    // is id; -1 when there is none.
    int FindRecordLine(TObjectID id) const;
    // Replaces the record's line by the identifier, TAB and textFields, or
    // appends it at the end when the file has no line for it; then saves.
    void SaveRecord(TObjectID id, const QString &textFields);
    // Removes the record's first line and saves (the file is written even
    // when there was no such line).
    void DeleteRecord(TObjectID id);

private:
    struct TextLine
    {
        QString Text;
        QByteArray Break; // the bytes that ended this line ("" for the last one without)
    };

    QByteArray DefaultBreak() const;
    QString TooLargeIDMessage(const QString &idText, int line) const;

    QString m_fileName;
    QList<TextLine> m_lines;
    TObjectID m_lastID;
    int m_lastIDLine = 0; // file line of LastID, 0 when it came from elsewhere
};
