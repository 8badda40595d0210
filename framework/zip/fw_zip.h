#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Zip archives as the program and its peers exchange them: deflated items,
// optionally protected by the classic zip password (which every standard zip
// tool reads), progress reported item by item.

// The program's progress handler as archive work sees it: a caption, a count,
// a percent; setting cancel stops the operation.
using TArchiveProgress = std::function<void(const QString &caption, int count, int percent, bool &cancel)>;

// The handler that archive operations take over while they run (the shell
// points this at the main session's progress handler). Null: no reporting.
void SetArchiveProgressSlot(TArchiveProgress *slot);
TArchiveProgress *ArchiveProgressSlot();

// Takes a progress handler over for the length of one archive operation:
// clears it in its slot on creation (so nested work does not report), sends
// one end report (empty caption, zeros) and puts it back on destruction.
class THelper
{
public:
    explicit THelper(TArchiveProgress *slot = ArchiveProgressSlot());
    ~THelper();
    THelper(const THelper &) = delete;
    THelper &operator=(const THelper &) = delete;

    // Reports one item's progress (count 0); a cancel from the handler ends
    // the operation with the silent abort.
    void ItemProgress(const QString &caption, int percent);

private:
    TArchiveProgress *m_slot;
    TArchiveProgress m_saved;
};

// Action captions of item progress.
extern const QString ZipActionAdd;     // "Добавление  "
extern const QString ZipActionRefresh; // "Обновление  "
// The extraction caption for a compression method of the zip format.
QString ZipExtractAction(int method);

// A new archive of the files of baseFolder matching fileMask (";"-separated
// wildcards, "*.*" for all), with paths relative to baseFolder; with recurse
// the subfolders too. An existing archive of that name is replaced only when
// the new one is complete. An empty password stores the items unprotected.
// A file that cannot be read or added raises "Ошибка при обработке " + its name.
void ZipFiles(const QString &archiveName, const QString &baseFolder, const QString &fileMask,
              const QString &password, bool recurse);

// A new archive of the listed files, each stored under its own file name.
void ZipFileList(const QString &archiveName, const QStringList &fileList, const QString &password);

// How much an archive may unpack: all items together at most
// maxUnpackedBytes, and, once past ratioFreeBytes, at most maxRatio times the
// archive's own size (deflate packs real data far less tightly; a bomb of
// repeated bytes much more). The defaults leave room for any database backup.
struct TUnzipLimits
{
    qint64 maxUnpackedBytes = qint64(64) << 30;
    qint64 maxRatio = 200;
    qint64 ratioFreeBytes = qint64(64) << 20;
};
void SetUnzipLimits(const TUnzipLimits &limits);
TUnzipLimits UnzipLimits();

// Extracts the items matching fileMask into targetFolder (created when
// missing), restoring their paths; answers the names of all items of the
// archive joined by ",". For a name that does not exist an empty file of that
// name is created and nothing is extracted.
//
// Items are written only inside targetFolder: an item whose path is absolute,
// climbs out with "..", is a symbolic link, or would be written through a link
// that leads outside, stops the extraction before anything is written.
// Every item is first written into a temporary folder inside targetFolder;
// files are replaced only once every item was read whole, its checksum agreed
// and the archive stayed within the unpacking limits (a wrong password, a
// damaged or oversized archive leaves existing files as they were).
QString UnzipFiles(const QString &archiveName, const QString &targetFolder, const QString &fileMask,
                   const QString &password);

// The names of all items of an existing archive, in archive order; a damaged
// archive raises the same error as UnzipFiles.
QStringList ZipItemNames(const QString &archiveName);
