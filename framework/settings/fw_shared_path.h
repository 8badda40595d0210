#pragma once

#include <QByteArray>
#include <QString>

// Shared-data files named the way the program writes them ("\" separators,
// names in any letter case). Definition files are copied around by hand and
// arrive with names in another case than the program asks for; on a disk that
// tells cases apart each part of the path is matched without regard to case.

// The disk path of a shared-data path: every part that does not exist as
// written is replaced by the one entry of its folder whose name matches it
// without regard to case. A path with no such match comes back as written
// (with "/" separators).
QString FindDiskPathNoCase(const QString &path);

// The file is present: in the packed store while PackedMode is on (and
// usePack), else on disk, case of names ignored.
bool SharedFilePresent(const QString &path, bool usePack = true);
// Present on disk, case of names ignored.
bool DiskFilePresent(const QString &path);

// The Windows-1251 bytes of a shared-data file: from the packed store in
// packed mode, else from the disk; empty when the file is absent.
QByteArray ReadSharedBytes(const QString &path);
