#pragma once

#include "print_engine.h"

#include <QByteArray>
#include <QString>

// The prepared-report file: one XML document (UTF-8, root "preparedReport"
// with attribute "version") holding the page settings, the styles of the
// items (fonts, colours, frames, as template objects), the pictures as PNG in
// Base64, the outline and the pages with their positioned text runs, lines,
// rectangles, pictures and codes. Archive records keep these files under the
// historic ".fp3" names.
class TPreparedFile
{
public:
    static constexpr int FormatVersion = 1;
    static inline const QString Extension = QStringLiteral(".fp3");
    // What the pictures of a file may take in memory once decoded, each and
    // all together: a few kilobytes of compressed picture can claim
    // gigabytes, so a file over these is refused before any is decoded.
    static constexpr qint64 MaxPictureBytes = qint64(128) << 20;
    static constexpr qint64 MaxPicturesBytes = qint64(512) << 20;

    static QByteArray ToXml(const TPreparedReport &report);
    // Refuses anything but this format and version with the source's name;
    // document type declarations are refused, so no entity is ever followed.
    static TPreparedReport FromXml(const QByteArray &xml, const QString &sourceName);

    // Written to a temporary name beside the file and renamed over it, so a
    // failed write leaves the old file (or none) under the name.
    static void Save(const TPreparedReport &report, const QString &fileName);
    static TPreparedReport Load(const QString &fileName);
};
