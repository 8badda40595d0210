/*
 * Resolves shared-data paths on a case-sensitive disk and reads files from either the packed store
 * or the disk. FindDiskPathNoCase does the matching, and the presence check and the reader both go
 * through it whenever they use the disk. PackedMode decides the source, so a caller need not know
 * where a file lives.
 */
#include "fw_shared_path.h"

#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString FindDiskPathNoCase(const QString &path)
{
    const QString local = LocalFilePath(path);
    if (local.isEmpty() || QFileInfo::exists(local))
        return local;
    const bool absolute = local.startsWith(QLatin1Char('/'));
    const QStringList parts = local.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString built = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString folder = built.isEmpty() ? QStringLiteral(".") : built;
        QString candidate = built.isEmpty() || built.endsWith(QLatin1Char('/')) ? built + part : built + QLatin1Char('/') + part;
        // An exact name wins over one differing in case. The dot parts are exempt because the
        // listing leaves them out and could not match them.
        if (!QFileInfo::exists(candidate) && part != QLatin1String(".") && part != QLatin1String("..")) {
            const QStringList entries =
                QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    candidate = built.isEmpty() || built.endsWith(QLatin1Char('/')) ? built + entry
                                                                                    : built + QLatin1Char('/') + entry;
                    found = true;
                    break;
                }
            }
            // One unmatched part abandons the whole search, and corrections made to earlier parts
            // are dropped.
            if (!found)
                return local;
        }
        built = candidate;
    }
    return built;
}

bool DiskFilePresent(const QString &path)
{
    return QFileInfo(FindDiskPathNoCase(path)).isFile();
}

bool SharedFilePresent(const QString &path, bool usePack)
{
    if (usePack && PackedMode)
        return KorvelBin().Exists(path);
    return DiskFilePresent(path);
}

QByteArray ReadSharedBytes(const QString &path)
{
    // The store returns decoded text, so it is encoded again to give callers the same byte form as
    // a disk file.
    if (PackedMode)
        return ToCp1251(KorvelBin().GetText(path));
    QFile file(FindDiskPathNoCase(path));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу прочитать файл ") + path + QStringLiteral(": ") + file.errorString());
    return file.readAll();
}
