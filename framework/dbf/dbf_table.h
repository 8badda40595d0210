#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

// One field of a dBASE table: its name (at most ten bytes of Windows-1251),
// its type letter (C text, N and F numbers, D date, L logical), its width in
// bytes and its digits after the decimal point.
struct TDbfField
{
    QString Name;
    char Type = 'C';
    int Width = 1;
    int Decimals = 0;

    bool operator==(const TDbfField &) const = default;
};

// Writes a dBASE IV table without memo for other programs: texts in
// Windows-1251 with the code page marked in the header (language driver
// 0xC9), numbers right-aligned with "." as the decimal point, dates as
// "YYYYMMDD". The table is written beside its final name and put in place only
// by Finish, so an earlier table of that name stays as it was until the new
// one is whole, and a failed or abandoned write leaves nothing behind.
class TDbfWriter
{
public:
    // Raises an error naming the file when it cannot be created or a field
    // cannot be described (no fields, a width out of range, an unknown type).
    TDbfWriter(const QString &path, const QVector<TDbfField> &fields, const QDate &lastUpdate = QDate::currentDate());
    ~TDbfWriter();
    TDbfWriter(const TDbfWriter &) = delete;
    TDbfWriter &operator=(const TDbfWriter &) = delete;

    const QString &Path() const { return m_path; }
    const QVector<TDbfField> &Fields() const { return m_fields; }

    // Starts a new record with every field empty.
    void AppendRecord();
    // A value of the current record. A null value leaves C, N, F and D fields
    // blank and writes "?" into L. Texts are cut to the field's width;
    // characters Windows-1251 lacks become "?". A number that does not fit
    // its field raises an error naming the field.
    void SetValue(int field, const QVariant &value);
    // Writes the last record and the end of the table and puts it in place;
    // a write that failed raises an error naming the file.
    void Finish();

    // The library that writes the tables and its version, as the export form
    // shows them.
    static QString Name();
    static QString Version();

private:
    void FlushRecord();
    [[noreturn]] void WriteError() const;
    void Discard();
    char *FieldBytes(int field);
    void PutRightAligned(int field, const QByteArray &bytes);

    QString m_path;
    QString m_tempPath;
    QVector<TDbfField> m_fields;
    QVector<int> m_offsets;
    QByteArray m_record;
    void *m_handle = nullptr;
    int m_records = 0;
    bool m_pending = false;
};

// The fields of an existing table (a structure template); raises an error
// naming the file when it cannot be read or holds a field of another type.
QVector<TDbfField> ReadDbfFields(const QString &path);

// A field name as a table holds it: the Windows-1251 bytes of the name cut to
// ten, made different from every name in taken (compared without case) by a
// digit at its end. The result is added to taken.
QString UniqueDbfFieldName(const QString &name, QStringList &taken);
