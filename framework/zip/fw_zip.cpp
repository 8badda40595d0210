/*
 * Packs files into zip archives and unpacks them through QuaZip, building each result aside and
 * moving it into place once it is complete. Packing gathers pairs of disk path and entry name,
 * writes them to a ".part" file and renames that to the archive. Unpacking checks the central
 * directory, plans and checks the targets, extracts into a staging folder and lets TSwap rename
 * the files into place. A cancel from the progress handler leaves as an exception, so it takes the
 * same cleanup path as an error. The handler slot and the unpacking limits are file-wide globals
 * that a run picks up by itself, so set them beforehand.
 */
#include "fw_zip.h"

#include "fw_errors.h"
#include "txt/fw_codepage.h"

#include <quazip/quacrc32.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

const QString ZipActionAdd = QStringLiteral("Добавление  ");
const QString ZipActionRefresh = QStringLiteral("Обновление  ");

namespace {

// Not owned: the handler lives elsewhere and must outlive every THelper made on it, because
// THelper reads and writes through this pointer.
TArchiveProgress *g_progressSlot = nullptr;
// Files pass through memory in pieces of this size, and progress and cancel are handled between
// pieces.
constexpr qint64 ChunkSize = 64 * 1024;

// Read afresh at each budget check rather than copied when a run starts.
TUnzipLimits g_unzipLimits;

QString ItemError(const QString &fileName)
{
    return QStringLiteral("Ошибка при обработке ") + fileName;
}

// Peers are Windows programs: the password travels as Windows-1251 bytes.
QByteArray PasswordBytes(const QString &password)
{
    return ToCp1251(password);
}

// Empty pieces are dropped, so an empty mask gives an empty list, which MatchesMask takes as no
// restriction. The converted wildcards are anchored to the whole name: "*.txt;*.xml" gives two
// patterns, and "a.txt.bak" fits neither.
QList<QRegularExpression> MaskPatterns(const QString &fileMask)
{
    QList<QRegularExpression> patterns;
    for (QString mask : fileMask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
        // Taken literally, "*.*" would demand a dot and leave out a name such as "README".
        if (mask == QLatin1String("*.*"))
            mask = QStringLiteral("*");
        patterns << QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
    }
    return patterns;
}

// Masks compare with the file name part, without regard to case; no mask
// matches everything.
bool MatchesMask(const QString &path, const QList<QRegularExpression> &patterns)
{
    if (patterns.isEmpty())
        return true;
    // Paths must use "/" here, which is why UnzipFiles converts backslashes first. A folder entry
    // such as "docs/" yields an empty name, so it passes "*" but not "*.txt".
    const QString name = path.section(QLatin1Char('/'), -1);
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

// ZipFiles fills entryName with a path relative to the base folder, ZipFileList with the bare file
// name.
struct SourceItem
{
    QString path;      // file on disk
    QString entryName; // name inside the archive
};

// Reads the file to its end in chunks; a read error raises instead of giving the checksum of a
// part.
quint32 FileCrc(QFile &file)
{
    QuaCrc32 crc;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw Exception(file.errorString());
        crc.update(chunk);
    }
    // AddItem copies the data from this same handle next and would find nothing without the
    // rewind.
    file.seek(0);
    return crc.value();
}

// Adds one file to the open archive. With a password the file is read twice, once for the checksum
// and once for the data. Any failure raises, and WriteArchive turns it into an error with the
// file's name.
void AddItem(QuaZip &zip, const SourceItem &item, const QByteArray &password, THelper &helper)
{
    QFile source(item.path);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(source.errorString());
    // Classic encryption needs the checksum before the data.
    const quint32 crc = password.isEmpty() ? 0 : FileCrc(source);
    // The entry name is what gets stored; the path on disk lets QuaZip take over the file's time
    // stamp.
    QuaZipNewInfo info(item.entryName, item.path);
    QuaZipFile target(&zip);
    if (!target.open(QIODevice::WriteOnly, info, password.isEmpty() ? nullptr : password.constData(), crc))
        throw Exception(QStringLiteral("zip error %1").arg(target.getZipError()));
    const QString caption = ZipActionAdd + item.entryName;
    const qint64 size = source.size();
    qint64 done = 0;
    helper.ItemProgress(caption, 0);
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(ChunkSize);
        // atEnd has just said there is more, so an empty read means a failure; without the raise
        // the loop would never advance.
        if (chunk.isEmpty())
            throw Exception(source.errorString());
        if (target.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("zip error %1").arg(target.getZipError()));
        done += chunk.size();
        // For a file of 200000 bytes read in full chunks the reports after the initial 0 are 32,
        // 65, 98 and 100. The size test guards the division.
        helper.ItemProgress(caption, size > 0 ? int(done * 100 / size) : 100);
    }
    // Closing flushes the compressor and finishes the item's record, so a write error may show up
    // only now; hence the second look at the error code.
    target.close();
    if (target.getZipError() != ZIP_OK)
        throw Exception(QStringLiteral("zip error %1").arg(target.getZipError()));
}

// One name outside ASCII switches the whole archive to UTF-8 names. Pure ASCII names have the same
// bytes either way and can do without the flag.
bool NeedsUtf8(const QList<SourceItem> &items)
{
    for (const SourceItem &item : items) {
        for (const QChar ch : item.entryName) {
            if (ch.unicode() >= 0x80)
                return true;
        }
    }
    return false;
}

// Writes the archive under a temporary name and puts it in place only when
// it is complete, so a failure leaves no half archive behind.
void WriteArchive(const QString &archiveName, const QList<SourceItem> &items, const QString &password)
{
    THelper helper;
    const QString partName = archiveName + QStringLiteral(".part");
    // A part file may remain from a run that was cut short.
    QFile::remove(partName);
    const QByteArray passwordBytes = PasswordBytes(password);
    {
        // The enclosing block ends this object's life before the rename below, so it no longer
        // holds the file by then.
        QuaZip zip(partName);
        zip.setUtf8Enabled(NeedsUtf8(items));
        // With a trailing data descriptor the password check byte would have
        // to come from the file time, which minizip does not do: standard
        // tools then refuse the password. The sizes go into the local header.
        zip.setDataDescriptorWritingEnabled(false);
        if (!zip.open(QuaZip::mdCreate))
            throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
        try {
            for (const SourceItem &item : items) {
                try {
                    AddItem(zip, item, passwordBytes, helper);
                } catch (const EAbort &) {
                    // Caught ahead of the general handler so that a cancel keeps its type and
                    // stays silent instead of becoming an item error.
                    throw;
                } catch (const std::exception &) {
                    throw Exception(ItemError(QFileInfo(item.path).fileName()));
                }
            }
            zip.close();
            if (zip.getZipError() != ZIP_OK)
                throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
        } catch (...) {
            // The file is closed before it is removed, since Windows does not delete a file that
            // is still open.
            zip.close();
            QFile::remove(partName);
            throw;
        }
    }
    // QFile::rename does not overwrite, so the old archive has to go first, and it goes only after
    // the new one was closed without an error.
    if (QFile::exists(archiveName) && !QFile::remove(archiveName)) {
        QFile::remove(partName);
        throw Exception(QStringLiteral("Не могу заменить архив ") + archiveName);
    }
    if (!QFile::rename(partName, archiveName)) {
        QFile::remove(partName);
        throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
    }
}

// --- Extraction ------------------------------------------------------------

struct PlannedItem
{
    // Position among all entries of the archive, including those the mask left out. It finds the
    // entry again in the second pass and names its staged file.
    int index = 0;
    QuaZipFileInfo64 info;
    QString target;     // full path inside the target folder
    // Folder items are not staged; UnzipFiles creates them directly at the end.
    bool folder = false;
};

// The reason continues the sentence after the item's name, so it has to be worded as a predicate.
QString RefusedItem(const QString &archiveName, const QString &itemName, const QString &why)
{
    return QStringLiteral("Архив ") + archiveName + QStringLiteral(" не распакован: элемент \"") + itemName
           + QStringLiteral("\" ") + why;
}

// The comparison is textual, so both paths must be cleaned or canonical already. The added slash
// matters: "/out2/a" starts with "/out" but does not lie inside it.
bool IsInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The deepest part of path that exists, resolved through links.
QString ExistingCanonicalAncestor(QString path)
{
    for (;;) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, hence the extra link test. Such
        // a link gives an empty canonical path, which SafeTarget refuses; otherwise the climb
        // would step over it unnoticed.
        if (info.exists() || info.isSymLink())
            return info.canonicalFilePath();
        const QString parent = info.path();
        // The top folder is its own parent, which ends the climb.
        if (parent == path)
            return QString();
        path = parent;
    }
}

// Checks where an item would be written; raises when it is not strictly
// inside the target folder.
QString SafeTarget(const QString &archiveName, const QuaZipFileInfo64 &info, const QString &root,
                   const QString &canonicalRoot)
{
    QString name = info.name;
    // Done before the checks so that they also see Windows separators: "..\a.txt" is tested as
    // "../a.txt".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("задан абсолютным путём")));
    // C file functions stop at a null character, so the name written could differ from the name
    // checked.
    if (name.contains(QChar(0)))
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("имеет недопустимое имя")));
    // Whole parts are compared, so "a..b" passes, while "a/../b.txt" is refused even though it
    // would end up inside.
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    }
    if (info.isSymbolicLink())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("является символической ссылкой")));
    // Cleaning removes "." parts, double slashes and a trailing slash, as IsInside needs. A name
    // of "." comes out as the root itself, which the next test refuses.
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!IsInside(target, root) || target == root)
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    // Links already in the target folder must not lead the item outside.
    const QFileInfo existing(target);
    if (existing.isSymLink())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("указывает на символическую ссылку")));
    // The item's folder may not exist yet, so the nearest existing one is judged. It is resolved
    // through links and must therefore be compared with the canonical root, not with the plain
    // one.
    const QString ancestor = ExistingCanonicalAncestor(QFileInfo(target).path());
    if (ancestor.isEmpty() || !IsInside(ancestor, canonicalRoot))
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    return target;
}

// What the archive has given so far, held against the limits: a few kilobytes
// must not fill the disk, whatever sizes the headers claim.
struct TUnpackedBudget
{
    QString archiveName;
    qint64 archiveSize = 0;
    // Runs on across all items of one extraction, so many small items count together.
    qint64 written = 0;

    // ExtractItem calls this with each chunk before writing it, so the chunk that breaks a limit
    // does not reach the disk.
    void Add(qint64 bytes, const QString &itemName)
    {
        written += bytes;
        if (written > g_unzipLimits.maxUnpackedBytes)
            throw Exception(RefusedItem(archiveName, itemName,
                                        QStringLiteral("даёт больше %1 байт распакованных данных")
                                            .arg(g_unzipLimits.maxUnpackedBytes)));
        // The division is whole: with the default limits and an archive of 1 MB, 200.5 MB still
        // counts as 200 and passes, while 201 MB is refused. An archive size of 0 counts as 1 to
        // keep the division valid.
        if (written > g_unzipLimits.ratioFreeBytes && written / qMax<qint64>(archiveSize, 1) > g_unzipLimits.maxRatio)
            throw Exception(RefusedItem(archiveName, itemName,
                                        QStringLiteral("сжат подозрительно сильно (больше чем в %1 раз)")
                                            .arg(g_unzipLimits.maxRatio)));
    }
};

// Writes one item into the staging folder; raises unless it was read whole
// and its checksum agreed.
void ExtractItem(QuaZip &zip, const PlannedItem &item, const QString &stagedPath, const QByteArray &password,
                 const QString &archiveName, TUnpackedBudget &budget, THelper &helper)
{
    const QString parent = QFileInfo(stagedPath).path();
    if (!QDir().mkpath(parent))
        throw Exception(QStringLiteral("Не могу создать каталог ") + parent);
    if (item.info.isEncrypted() && password.isEmpty())
        throw Exception(QStringLiteral("Архив ") + archiveName + QStringLiteral(" защищён паролем"));

    // One message serves both causes because they look alike here: classic encryption has only a
    // short password check, so a wrong password may show up only as bad data or a wrong checksum.
    const QString badItem = QStringLiteral("Ошибка при извлечении ") + item.info.name
                            + QStringLiteral(" из архива ") + archiveName
                            + QStringLiteral(" (неверный пароль или архив повреждён)");
    // Opens whichever entry the archive currently stands on, so the caller must have moved to this
    // item first.
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly, item.info.isEncrypted() ? password.constData() : nullptr))
        throw Exception(badItem);
    QFile target(stagedPath);
    // NewOnly makes the open fail when the name is taken; staged names are unique within a fresh
    // folder, so nothing should be there.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        source.close();
        throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
    }
    const QString caption = ZipExtractAction(item.info.method);
    const qint64 size = qint64(item.info.uncompressedSize);
    qint64 done = 0;
    helper.ItemProgress(caption, 0);
    for (;;) {
        const QByteArray chunk = source.read(ChunkSize);
        // An empty read means either the end of the item or a failure; the error code tells them
        // apart.
        if (chunk.isEmpty()) {
            if (source.getZipError() != UNZ_OK) {
                source.close();
                throw Exception(badItem);
            }
            break;
        }
        done += chunk.size();
        // The size in the header is binding both ways: an item declared as 100 bytes fails here
        // once more than 100 came out, and after the loop when it ended at 90.
        if (done > size) {
            source.close();
            throw Exception(badItem);
        }
        budget.Add(chunk.size(), item.info.name);
        if (target.write(chunk) != chunk.size()) {
            source.close();
            throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
        }
        helper.ItemProgress(caption, size > 0 ? int(qMin<qint64>(done * 100 / size, 100)) : 100);
    }
    source.close();
    // The checksum is compared on close: only a sound item is kept.
    if (source.getZipError() != UNZ_OK || done != size)
        throw Exception(badItem);
    // Brings out write errors still hidden in the buffer. It also comes before the time stamp is
    // set, because a later write would change the time again.
    if (!target.flush())
        throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
    if (item.info.dateTime.isValid())
        target.setFileTime(item.info.dateTime, QFileDevice::FileModificationTime);
    target.close();
}

// Puts the staged files in place of the targets. A file that cannot be
// replaced puts back the ones replaced before it, so the folder ends either
// with every item or as it was.
class TSwap
{
public:
    // The backup folder must already exist and share a file system with the targets, since rename
    // does not move files between file systems.
    TSwap(const QString &archiveName, const QString &canonicalRoot, const QString &backupFolder)
        : m_archiveName(archiveName), m_canonicalRoot(canonicalRoot), m_backupFolder(backupFolder)
    {
    }
    // Undoes the steps unless Commit was called, newest first. The order matters when an archive
    // holds "a.txt" twice: the second step's backup is the first item's file, so the original
    // comes back only if the second step is undone before the first.
    ~TSwap()
    {
        if (m_committed)
            return;
        for (auto step = m_steps.crbegin(); step != m_steps.crend(); ++step) {
            std::rename(QFile::encodeName(step->target).constData(), QFile::encodeName(step->staged).constData());
            // Without a backup the target did not exist before, and moving the new file away is
            // enough.
            if (!step->backup.isEmpty())
                std::rename(QFile::encodeName(step->backup).constData(), QFile::encodeName(step->target).constData());
        }
    }
    // A copy would undo the same steps a second time.
    TSwap(const TSwap &) = delete;
    TSwap &operator=(const TSwap &) = delete;

    // Moves an existing target into the backup folder and the staged file into its place. On
    // failure it raises, and the destructor then undoes the earlier replacements.
    void Replace(const PlannedItem &item, const QString &staged)
    {
        const QString parent = QFileInfo(item.target).path();
        if (!QDir().mkpath(parent))
            throw Exception(QStringLiteral("Не могу создать каталог ") + parent);
        // The folders now exist: check once more where the item really lands.
        const QFileInfo existing(item.target);
        if (!IsInside(QFileInfo(parent).canonicalFilePath(), m_canonicalRoot) || existing.isSymLink())
            throw Exception(RefusedItem(m_archiveName, item.info.name, QStringLiteral("ведёт за пределы каталога")));
        // A folder that bears the item's name is not moved aside for a file.
        if (existing.isDir())
            throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
        Step step{item.target, staged, QString()};
        if (existing.exists()) {
            // The number of finished steps serves as the name, so files of the same name from
            // different folders do not collide in the flat backup folder.
            step.backup = QDir(m_backupFolder).filePath(QString::number(m_steps.size()));
            if (std::rename(QFile::encodeName(item.target).constData(), QFile::encodeName(step.backup).constData()) != 0)
                throw Exception(QStringLiteral("Не могу заменить файл ") + item.target);
        }
        if (std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(item.target).constData()) != 0) {
            // This step is not in the list yet, so the destructor would not bring the old file
            // back.
            if (!step.backup.isEmpty())
                std::rename(QFile::encodeName(step.backup).constData(), QFile::encodeName(item.target).constData());
            throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
        }
        // Recorded only after the renames succeeded, so the destructor undoes nothing that did not
        // happen.
        m_steps.append(step);
    }
    // To be called after the last Replace; leaving the scope earlier, also by an exception, rolls
    // everything back.
    void Commit() { m_committed = true; }

private:
    struct Step
    {
        // An empty backup means that the target was new.
        QString target, staged, backup;
    };
    QString m_archiveName, m_canonicalRoot, m_backupFolder;
    QList<Step> m_steps;
    bool m_committed = false;
};

} // namespace

// A THelper keeps the slot it was created with, so a change made during a run applies to helpers
// created later.
void SetArchiveProgressSlot(TArchiveProgress *slot)
{
    g_progressSlot = slot;
}

TArchiveProgress *ArchiveProgressSlot()
{
    return g_progressSlot;
}

void SetUnzipLimits(const TUnzipLimits &limits)
{
    g_unzipLimits = limits;
}

TUnzipLimits UnzipLimits()
{
    return g_unzipLimits;
}

// A nested helper finds the slot already emptied and saves an empty handler, so it reports nothing
// and leaves the slot empty when it goes. The outer helper, destroyed last, restores the real
// handler.
THelper::THelper(TArchiveProgress *slot) : m_slot(slot)
{
    if (m_slot) {
        m_saved = *m_slot;
        *m_slot = nullptr;
    }
}

THelper::~THelper()
{
    if (!m_slot)
        return;
    *m_slot = m_saved;
    if (m_saved) {
        // The end report needs the argument, but its answer is ignored. The destructor may run
        // while another exception is on its way, so nothing may escape from the handler.
        bool cancel = false;
        try {
            m_saved(QString(), 0, 0, cancel);
        } catch (...) {
            // The end report only closes the display; nothing to stop now.
        }
    }
}

// Calls the saved copy, as the slot itself is empty meanwhile. It may leave by exception, so
// callers must be able to stop at any report.
void THelper::ItemProgress(const QString &caption, int percent)
{
    if (!m_saved)
        return;
    bool cancel = false;
    m_saved(caption, 0, percent, cancel);
    if (cancel)
        Abort();
}

QString ZipExtractAction(int method)
{
    // The number comes from the item's header and only picks a caption; whether the method can be
    // unpacked shows when QuaZip opens the item.
    switch (method) {
    case 0:
        return QStringLiteral("UnStoring");
    case 1:
        return QStringLiteral("UnShrinking");
    case 2:
    // Methods 2 to 5 are four strengths of one algorithm and share a caption.
    case 3:
    case 4:
    case 5:
        return QStringLiteral("UnReducing");
    case 6:
        return QStringLiteral("Exploding");
    case 7:
        return QStringLiteral("DeTokenizing");
    case 8:
        return QStringLiteral("Inflating");
    case 9:
        return QStringLiteral("Enhanced Inflating");
    case 10:
        return QStringLiteral("DCL Exploding");
    default:
        return QStringLiteral("Извлечение");
    }
}

void ZipFiles(const QString &archiveName, const QString &baseFolder, const QString &fileMask,
              const QString &password, bool recurse)
{
    const QDir base(baseFolder);
    if (!base.exists())
        throw Exception(QStringLiteral("Каталог ") + baseFolder + QStringLiteral(" не найден"));
    const QList<QRegularExpression> patterns = MaskPatterns(fileMask);
    // Made absolute because the iterator below yields absolute paths, and the two are compared as
    // text.
    const QString archivePath = QFileInfo(archiveName).absoluteFilePath();
    QList<SourceItem> items;
    // Hidden and system files are packed too. Folders are not collected, so an empty one leaves no
    // entry.
    QDirIterator it(base.absolutePath(), QDir::Files | QDir::Hidden | QDir::System,
                    recurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        // The archive being written may lie in the folder it packs.
        if (path == archivePath || path == archivePath + QStringLiteral(".part"))
            continue;
        if (MatchesMask(relative, patterns))
            items.append({path, relative});
    }
    // The file system lists files in no fixed order; sorting makes the order of entries
    // repeatable.
    std::sort(items.begin(), items.end(),
              [](const SourceItem &a, const SourceItem &b) { return a.entryName < b.entryName; });
    WriteArchive(archiveName, items, password);
}

// Keeps the order of the list. Folders are dropped from the names, so two paths ending in the same
// file name give two entries of that name, and UnzipFiles leaves the later one in place.
void ZipFileList(const QString &archiveName, const QStringList &fileList, const QString &password)
{
    QList<SourceItem> items;
    for (const QString &path : fileList)
        items.append({path, QFileInfo(path).fileName()});
    WriteArchive(archiveName, items, password);
}

static QString BrokenArchiveMessage(const QString &archiveName)
{
    return QStringLiteral("Архив ") + archiveName + QStringLiteral(" повреждён или не является zip-архивом");
}

namespace {

// Starts from the highest byte: 50 4B 05 06 gives 0x06054b50. The caller must make sure that the
// range lies within the bytes; size may be 8 at most.
quint64 LittleEndian(const QByteArray &bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int k = size - 1; k >= 0; --k)
        value = (value << 8) | quint8(bytes.at(at + k));
    return value;
}

// Checks that the central directory lies inside the file and that every
// entry's name, extra field and comment lie inside the directory. The zip
// reader walks an extra field a few bytes at a time, so lengths that point
// past the directory would make a small file cost minutes of reading.
bool CentralDirectorySound(const QString &archiveName)
{
    QFile file(archiveName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    constexpr qint64 EndRecord = 22;
    // The end record has 22 fixed bytes and a comment of up to 65535; 20 more cover the zip64
    // locator in front of it. A smaller file is read whole.
    const qint64 tailSize = qMin<qint64>(size, EndRecord + 0xFFFF + 20);
    if (tailSize < EndRecord || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    // Searched from the back, starting where a complete fixed part still fits, so the fields read
    // below lie within the tail.
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4), tail.size() - EndRecord);
    if (end < 0 || tail.size() != tailSize)
        return false;
    quint64 directorySize = LittleEndian(tail, end + 12, 4);
    quint64 directoryOffset = LittleEndian(tail, end + 16, 4);
    // The directory ends where the end record (or the zip64 record) starts.
    quint64 directoryEnd = quint64(size - tailSize + end);
    // A field filled with ones says that the real value did not fit into 32 bits and stands in the
    // zip64 record.
    if (directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        // Zip64: the locator before the end record points to the larger record.
        if (end < 20 || LittleEndian(tail, end - 20, 4) != 0x07064b50)
            return false;
        const quint64 recordOffset = LittleEndian(tail, end - 20 + 8, 8);
        if (recordOffset > quint64(size) - 56 || !file.seek(qint64(recordOffset)))
            return false;
        const QByteArray record = file.read(56);
        if (record.size() != 56 || LittleEndian(record, 0, 4) != 0x06064b50)
            return false;
        directorySize = LittleEndian(record, 40, 8);
        directoryOffset = LittleEndian(record, 48, 8);
        directoryEnd = recordOffset;
    }
    // Self-extracting archives carry a prefix: the directory may start
    // later than its offset says, never past the end record.
    if (directorySize > directoryEnd || directoryOffset > directoryEnd - directorySize)
        return false;
    // Located by counting back from its end rather than by the stated offset. With a prefix of 500
    // bytes, a size of 100, an offset of 900 and an end at 1500 it is read from 1400.
    if (!file.seek(qint64(directoryEnd - directorySize)))
        return false;
    const QByteArray directory = file.read(qint64(directorySize));
    if (quint64(directory.size()) != directorySize)
        return false;
    qsizetype at = 0;
    // An entry has 46 fixed bytes, then name, extra field and comment, whose lengths stand at 28,
    // 30 and 32. A lone name of 5 bytes moves the position by 51; lengths that run past the
    // directory push it beyond the end, which the final comparison refuses.
    while (at + 46 <= directory.size() && LittleEndian(directory, at, 4) == 0x02014b50) {
        at += 46 + qsizetype(LittleEndian(directory, at + 28, 2) + LittleEndian(directory, at + 30, 2)
                             + LittleEndian(directory, at + 32, 2));
    }
    return at <= directory.size();
}

} // namespace

QString UnzipFiles(const QString &archiveName, const QString &targetFolder, const QString &fileMask,
                   const QString &password)
{
    if (!QFileInfo::exists(archiveName)) {
        QFile empty(archiveName);
        if (!empty.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
        return QString();
    }
    // Declared first and so destroyed last: the end report comes after a failed swap was undone
    // and the staging folder removed.
    THelper helper;
    QuaZip zip(archiveName);
    // Names without the UTF-8 flag come from Windows tools in the DOS code page.
    zip.setFileNameCodec("IBM 866");
    const QString broken = BrokenArchiveMessage(archiveName);
    // The structure check has to come first, before QuaZip starts reading the directory.
    if (!CentralDirectorySound(archiveName) || !zip.open(QuaZip::mdUnzip))
        throw Exception(broken);

    // The folder must exist before its canonical path is taken, which would otherwise be empty.
    if (!QDir().mkpath(targetFolder))
        throw Exception(QStringLiteral("Не могу создать каталог ") + targetFolder);
    const QString root = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QList<QRegularExpression> patterns = MaskPatterns(fileMask);

    // Every item is checked before anything is written.
    QStringList names;
    QList<PlannedItem> plan;
    int index = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile(), ++index) {
        PlannedItem item;
        item.index = index;
        if (!zip.getCurrentFileInfo(&item.info))
            throw Exception(broken);
        // Noted before the mask is applied, because the result lists all items and not just the
        // extracted ones.
        names << item.info.name;
        if (!MatchesMask(QString(item.info.name).replace(QLatin1Char('\\'), QLatin1Char('/')), patterns))
            continue;
        item.folder = item.info.name.endsWith(QLatin1Char('/')) || item.info.name.endsWith(QLatin1Char('\\'));
        item.target = SafeTarget(archiveName, item.info, root, canonicalRoot);
        plan.append(item);
    }
    // The loop ends the same way after the last entry and on a read error; the error code
    // separates the two.
    if (zip.getZipError() != UNZ_OK)
        throw Exception(broken);

    TUnpackedBudget budget{archiveName, QFileInfo(archiveName).size(), 0};
    // What the headers claim is checked first (counted up to the limit, so
    // that no sum overflows); what really comes out is counted as it comes.
    const quint64 limit = quint64(qMax<qint64>(g_unzipLimits.maxUnpackedBytes, 0));
    quint64 declared = 0;
    // The sum sticks at one above the limit: with a limit of 100, items of 60, 70 and 5 give 60,
    // 101, 101.
    for (const PlannedItem &item : std::as_const(plan))
        declared = qMin(declared + qMin<quint64>(item.info.uncompressedSize, limit + 1), limit + 1);
    // The plan cannot be empty here, since a sum above the limit needs at least one item, so
    // last() is valid.
    if (declared > limit)
        throw Exception(RefusedItem(archiveName, plan.last().info.name,
                                    QStringLiteral("даёт больше %1 байт распакованных данных")
                                        .arg(g_unzipLimits.maxUnpackedBytes)));

    // Everything is taken out into a staging folder beside the targets first;
    // only when every item came out whole do the files change.
    QTemporaryDir staging(QDir(root).filePath(QStringLiteral(".unzip-XXXXXX")));
    if (!staging.isValid())
        throw Exception(QStringLiteral("Не могу создать временный каталог в ") + targetFolder);
    const QString stagedFiles = QDir(staging.path()).filePath(QStringLiteral("new"));
    const QString backups = QDir(staging.path()).filePath(QStringLiteral("old"));
    if (!QDir().mkpath(stagedFiles) || !QDir().mkpath(backups))
        throw Exception(QStringLiteral("Не могу создать временный каталог в ") + targetFolder);
    // Staged files are named by index, so duplicate entry names or odd characters cannot clash in
    // the staging folder.
    auto stagedPath = [&](const PlannedItem &item) {
        return QDir(stagedFiles).filePath(QString::number(item.index));
    };

    const QByteArray passwordBytes = PasswordBytes(password);
    index = 0;
    int next = 0;
    // The plan is in archive order, so one cursor is enough: with items 0 and 3 planned, entries 1
    // and 2 are stepped over and the loop ends after 3. The walk also puts the archive on the
    // entry that ExtractItem opens.
    for (bool more = zip.goToFirstFile(); more && next < plan.size(); more = zip.goToNextFile(), ++index) {
        const PlannedItem &item = plan.at(next);
        if (item.index != index)
            continue;
        ++next;
        if (!item.folder)
            ExtractItem(zip, item, stagedPath(item), passwordBytes, archiveName, budget, helper);
    }
    // The second walk ended before it met every planned item.
    if (next < plan.size())
        throw Exception(broken);

    // Declared after the staging folder and so destroyed before it: an undo still finds the
    // backups there.
    TSwap swap(archiveName, canonicalRoot, backups);
    for (const PlannedItem &item : std::as_const(plan)) {
        if (item.folder) {
            // mkpath also succeeds for a folder that is already there, so unpacking over an
            // earlier result works.
            if (!QDir().mkpath(item.target))
                throw Exception(QStringLiteral("Не могу создать каталог ") + item.target);
            continue;
        }
        swap.Replace(item, stagedPath(item));
    }
    swap.Commit();
    return names.join(QLatin1Char(','));
}

QStringList ZipItemNames(const QString &archiveName)
{
    QuaZip zip(archiveName);
    // Set before any name is read, and the same as in UnzipFiles, so both give the same names.
    zip.setFileNameCodec("IBM 866");
    if (!CentralDirectorySound(archiveName) || !zip.open(QuaZip::mdUnzip))
        throw Exception(BrokenArchiveMessage(archiveName));
    QStringList names = zip.getFileNameList();
    // The list alone cannot tell a failed read from an archive without items.
    if (zip.getZipError() != UNZ_OK)
        throw Exception(BrokenArchiveMessage(archiveName));
    return names;
}
