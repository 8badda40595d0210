#pragma once

#include "fwobject.h"
#include "txt/fw_codepage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QBuffer;
class QIODevice;

// A shared-data file's bytes: UTF-8 when they are valid UTF-8 (a byte-order
// mark is dropped), Windows-1251 otherwise.
QString DecodeSharedText(const QByteArray &bytes);

// The packed data store: shared-data texts by normalised path, loaded from
// the containers beside the program ("korvel.bin", then "Reports.bin" and
// "tickets.bin"); a later container replaces keys and an empty value removes
// one.
//
// Container format: records up to the end of the file, each a key length
// (32-bit little-endian), the key bytes, a value length (32-bit
// little-endian) and the value bytes; every key byte is XORed with KeyMask
// and every value byte with ValueMask. Keys and values are Windows-1251.
class TKorvelBin : public TStringHash
{
public:
    static constexpr quint8 KeyMask = 0x5A;
    static constexpr quint8 ValueMask = 0xA7;

    TKorvelBin();
    ~TKorvelBin();

    // Reads a whole container; a file that cannot be read or that ends inside
    // a record raises an error and leaves the store as it was.
    void LoadFromFile(const QString &fileName);
    // Leading "\" and "/" removed, "//" then "\\" made "\", upper-cased by
    // code page 1251.
    static QString NormalizeKey(const QString &path);
    // A non-empty text is stored under the path.
    bool Exists(const QString &path);
    // The text under the path; empty when absent.
    QString GetText(const QString &path);
    // The text as a stream (UTF-8) owned by the store; the next call frees it.
    QIODevice *GetStream(const QString &path);

    // The container bytes for the records, in the order given.
    static QByteArray Pack(const QList<QPair<QString, QString>> &records);
    // The records of every file below a shared-data folder, keyed by the path
    // relative to it with "\" separators, in key order. Names starting with "."
    // are skipped; an empty file gives an empty value (it removes the key
    // from containers loaded before).
    static QList<QPair<QString, QString>> FolderRecords(const QString &folder);
    // The records of container bytes; raises on a record cut short.
    static QList<QPair<QString, QString>> Unpack(const QByteArray &data, const QString &fileName = QString());

private:
    std::unique_ptr<QBuffer> m_stream;
};

// The program-wide store, empty until the log-in fills it.
TKorvelBin &KorvelBin();
