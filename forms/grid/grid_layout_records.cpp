/*
 * Packs layout records into fixed-size blocks and unpacks them, placing each field by its offset
 * and not by the struct's memory layout. Writing a file encodes the records one after another and
 * commits the bytes in one go; reading takes the whole file and cuts it into blocks. Encoding
 * depends on the record's kind, while decoding fills every field whatever the kind, so Kind tells
 * which fields of a decoded record mean something.
 */
#include "grid_layout_records.h"

#include "fw_errors.h"
#include "txt/fw_codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace {

void PutInt(char *record, int offset, int value)
{
    qToLittleEndian<qint32>(value, record + offset);
}

int GetInt(const char *record, int offset)
{
    return qFromLittleEndian<qint32>(record + offset);
}

void PutBool(char *record, int offset, bool value)
{
    record[offset] = value ? 1 : 0;
}

bool GetBool(const char *record, int offset)
{
    return record[offset] != 0;
}

// A field takes maxLength + 1 bytes, the length byte included: Name starts at 2 and ends at 52,
// right before Visible at 53. The cut comes after the conversion, so the limit counts bytes.
void PutShortString(char *record, int offset, int maxLength, const QString &text)
{
    const QByteArray bytes = ToCp1251(text).left(maxLength);
    record[offset] = char(quint8(bytes.size()));
    std::memcpy(record + offset + 1, bytes.constData(), size_t(bytes.size()));
}

QString GetShortString(const char *record, int offset, int maxLength)
{
    // The quint8 cast keeps lengths above 127 positive where char is signed; the minimum keeps a
    // damaged length from reading into the next field.
    const int length = qMin(int(quint8(record[offset])), maxLength);
    return FromCp1251(QByteArray(record + offset + 1, length));
}

} // namespace

void ClearLayoutRecord(TLayoutRecord &record)
{
    record = TLayoutRecord();
}

QByteArray EncodeLayoutRecord(const TLayoutRecord &r)
{
    using namespace LayoutOffset;
    // The zero fill lets each case write just its own fields. A kind outside the enum yields a
    // block with only Kind written.
    QByteArray bytes(LayoutRecordSize, '\0');
    char *p = bytes.data();
    PutInt(p, Kind, r.Kind);
    switch (r.Kind) {
    case lrkGrid:
        PutBool(p, FilterActive, r.FilterActive);
        PutBool(p, ShowBands, r.ShowBands);
        PutBool(p, ShowGroupPanel, r.ShowGroupPanel);
        PutBool(p, ShowSummaryFooter, r.ShowSummaryFooter);
        break;
    case lrkColumn:
        PutShortString(p, Name, LayoutNameMax, r.Name);
        PutBool(p, Visible, r.Visible);
        PutInt(p, BandIndex, r.BandIndex);
        PutInt(p, ColIndex, r.ColIndex);
        PutInt(p, GroupIndex, r.GroupIndex);
        PutInt(p, RowIndex, r.RowIndex);
        p[Sorted] = char(quint8(r.Sorted));
        PutInt(p, Width, r.Width);
        p[SummaryFooterType] = char(quint8(r.SummaryFooterType));
        PutBool(p, HasFilterValue, r.HasFilterValue);
        PutShortString(p, FilterValue, LayoutFilterValueMax, r.FilterValue);
        break;
    case lrkBand:
        PutShortString(p, Name, LayoutNameMax, r.Name);
        PutBool(p, Visible, r.Visible);
        PutInt(p, BandIndex, r.BandIndex);
        break;
    default: break;
    }
    return bytes;
}

// The caller must supply 344 readable bytes. A grid or band record made by EncodeLayoutRecord
// comes back with GroupIndex 0, not -1, since those bytes were left zero.
TLayoutRecord DecodeLayoutRecord(const char *p)
{
    using namespace LayoutOffset;
    TLayoutRecord r;
    r.FilterActive = GetBool(p, FilterActive);
    r.ShowBands = GetBool(p, ShowBands);
    r.Name = GetShortString(p, Name, LayoutNameMax);
    r.Visible = GetBool(p, Visible);
    r.Kind = GetInt(p, Kind);
    r.ShowGroupPanel = GetBool(p, ShowGroupPanel);
    r.BandIndex = GetInt(p, BandIndex);
    r.ColIndex = GetInt(p, ColIndex);
    r.GroupIndex = GetInt(p, GroupIndex);
    r.RowIndex = GetInt(p, RowIndex);
    r.Sorted = quint8(p[Sorted]);
    r.Width = GetInt(p, Width);
    r.SummaryFooterType = quint8(p[SummaryFooterType]);
    r.HasFilterValue = GetBool(p, HasFilterValue);
    r.FilterValue = GetShortString(p, FilterValue, LayoutFilterValueMax);
    r.ShowSummaryFooter = GetBool(p, ShowSummaryFooter);
    return r;
}

QList<TLayoutRecord> DecodeLayoutRecords(const QByteArray &bytes)
{
    QList<TLayoutRecord> records;
    // 700 bytes give two records, at 0 and 344; a third would end at 1032, so the last 12 bytes
    // are left out.
    for (qsizetype at = 0; at + LayoutRecordSize <= bytes.size(); at += LayoutRecordSize)
        records << DecodeLayoutRecord(bytes.constData() + at);
    return records;
}

QByteArray EncodeLayoutRecords(const QList<TLayoutRecord> &records)
{
    QByteArray bytes;
    bytes.reserve(records.size() * LayoutRecordSize);
    for (const TLayoutRecord &r : records)
        bytes += EncodeLayoutRecord(r);
    return bytes;
}

void WriteLayoutRecordFile(const QString &path, const QList<TLayoutRecord> &records)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeLayoutRecords(records)) < 0 || !file.commit())
        throw Exception(QStringLiteral("Ошибка сохранения в ") + path);
}

QList<TLayoutRecord> ReadLayoutRecordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + path);
    const QByteArray bytes = file.readAll();
    // After a read error readAll may return just part of the data, which would otherwise pass as a
    // shorter list of records.
    if (file.error() != QFileDevice::NoError)
        throw Exception(QStringLiteral("Не могу открыть файл ") + path);
    return DecodeLayoutRecords(bytes);
}
