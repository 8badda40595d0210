#pragma once

// The layout file of a DB grid: fixed-size records of 344 bytes, no header.
// One grid record, one record per grid column in the grid's column order,
// one record per band. Integers are 32-bit little-endian, Booleans one byte,
// texts short strings (a length byte and Windows-1251 characters).
//
// This unit only turns records into bytes and back; putting them on a grid
// is the business of db_grid_layout.h.

#include <QByteArray>
#include <QList>
#include <QString>

constexpr int LayoutRecordSize = 344;
constexpr int LayoutNameMax = 50;
constexpr int LayoutFilterValueMax = 250;

enum TLayoutRecordKind
{
    lrkGrid = 0,
    lrkColumn = 1,
    lrkBand = 2
};

// Offsets of the fields in a record.
namespace LayoutOffset {
constexpr int FilterActive = 0;
constexpr int ShowBands = 1;
constexpr int Name = 2;
constexpr int Visible = 53;
constexpr int Kind = 56;
constexpr int ShowGroupPanel = 60;
constexpr int BandIndex = 64;
constexpr int ColIndex = 68;
constexpr int GroupIndex = 72;
constexpr int RowIndex = 76;
constexpr int Sorted = 80;
constexpr int Width = 84;
constexpr int SummaryFooterType = 88;
constexpr int HasFilterValue = 89;
constexpr int FilterValue = 90;
constexpr int ShowSummaryFooter = 341;
} // namespace LayoutOffset

// One record. A default record is a cleared one (GroupIndex -1).
struct TLayoutRecord
{
    bool FilterActive = false; // grid
    bool ShowBands = false;    // grid
    QString Name;              // column, band: at most 50 characters
    bool Visible = false;      // column, band
    int Kind = lrkGrid;
    bool ShowGroupPanel = false;    // grid
    int BandIndex = 0;              // column, band
    int ColIndex = 0;               // column: place within its band row
    int GroupIndex = -1;            // column: -1 when not grouped
    int RowIndex = 0;               // column: row within its band
    int Sorted = 0;                 // column: 0 none, 1 ascending, 2 descending
    int Width = 0;                  // column
    int SummaryFooterType = 0;      // column: 0 none, 1 sum, 2 min, 3 max, 4 count, 5 average
    bool HasFilterValue = false;    // column
    QString FilterValue;            // column: at most 250 characters
    bool ShowSummaryFooter = false; // grid

    bool operator==(const TLayoutRecord &) const = default;
};

// Every number and flag 0 and every text empty, GroupIndex -1.
void ClearLayoutRecord(TLayoutRecord &record);

// The 344 bytes of a record. Only the fields of the record's kind are
// written; every other byte (reserved bytes, text tails, fields of other
// kinds) is zero. Texts are cut to their maximum length.
QByteArray EncodeLayoutRecord(const TLayoutRecord &record);
// A record from 344 bytes; a text length past its maximum is cut to it.
TLayoutRecord DecodeLayoutRecord(const char *bytes);

// The whole records of a file's bytes; a tail shorter than a record is ignored.
QList<TLayoutRecord> DecodeLayoutRecords(const QByteArray &bytes);
QByteArray EncodeLayoutRecords(const QList<TLayoutRecord> &records);

// Written whole to a temporary name, then put in place: a failed write
// leaves the file that was there. Raises "Ошибка сохранения в " + path.
void WriteLayoutRecordFile(const QString &path, const QList<TLayoutRecord> &records);
// Raises "Не могу открыть файл " + path when the file cannot be read.
QList<TLayoutRecord> ReadLayoutRecordFile(const QString &path);
