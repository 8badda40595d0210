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
#include <QSaveFile>

const QString ZipActionAdd = QStringLiteral("Добавление  ");
const QString ZipActionRefresh = QStringLiteral("Обновление  ");

namespace {

TArchiveProgress *g_progressSlot = nullptr;
constexpr qint64 ChunkSize = 64 * 1024;

QString ItemError(const QString &fileName)
{
    return QStringLiteral("Ошибка при обработке ") + fileName;
}

// Peers are Windows programs: the password travels as Windows-1251 bytes.
QByteArray PasswordBytes(const QString &password)
{
    return ToCp1251(password);
}

QList<QRegularExpression> MaskPatterns(const QString &fileMask)
{
    QList<QRegularExpression> patterns;
    for (QString mask : fileMask.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        mask = mask.trimmed();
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
    const QString name = path.section(QLatin1Char('/'), -1);
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

struct SourceItem
{
    QString path;      // file on disk
    QString entryName; // name inside the archive
};

quint32 FileCrc(QFile &file)
{
    QuaCrc32 crc;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(ChunkSize);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            throw Exception(file.errorString());
        crc.update(chunk);
    }
    file.seek(0);
    return crc.value();
}

void AddItem(QuaZip &zip, const SourceItem &item, const QByteArray &password, THelper &helper)
{
    QFile source(item.path);
    if (!source.open(QIODevice::ReadOnly))
        throw Exception(source.errorString());
    // Classic encryption needs the checksum before the data.
    const quint32 crc = password.isEmpty() ? 0 : FileCrc(source);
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
        if (chunk.isEmpty())
            throw Exception(source.errorString());
        if (target.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("zip error %1").arg(target.getZipError()));
        done += chunk.size();
        helper.ItemProgress(caption, size > 0 ? int(done * 100 / size) : 100);
    }
    target.close();
    if (target.getZipError() != ZIP_OK)
        throw Exception(QStringLiteral("zip error %1").arg(target.getZipError()));
}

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
    QFile::remove(partName);
    const QByteArray passwordBytes = PasswordBytes(password);
    {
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
                    throw;
                } catch (const std::exception &) {
                    throw Exception(ItemError(QFileInfo(item.path).fileName()));
                }
            }
            zip.close();
            if (zip.getZipError() != ZIP_OK)
                throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
        } catch (...) {
            zip.close();
            QFile::remove(partName);
            throw;
        }
    }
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
    int index = 0;
    QuaZipFileInfo64 info;
    QString target;     // full path inside the target folder
    bool folder = false;
};

QString RefusedItem(const QString &archiveName, const QString &itemName, const QString &why)
{
    return QStringLiteral("Архив ") + archiveName + QStringLiteral(" не распакован: элемент \"") + itemName
           + QStringLiteral("\" ") + why;
}

bool IsInside(const QString &path, const QString &root)
{
    return path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The deepest part of path that exists, resolved through links.
QString ExistingCanonicalAncestor(QString path)
{
    for (;;) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return info.canonicalFilePath();
        const QString parent = info.path();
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
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || drive.match(name).hasMatch())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("задан абсолютным путём")));
    if (name.contains(QChar(0)))
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("имеет недопустимое имя")));
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    }
    if (info.isSymbolicLink())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("является символической ссылкой")));
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!IsInside(target, root) || target == root)
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    // Links already in the target folder must not lead the item outside.
    const QFileInfo existing(target);
    if (existing.isSymLink())
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("указывает на символическую ссылку")));
    const QString ancestor = ExistingCanonicalAncestor(QFileInfo(target).path());
    if (ancestor.isEmpty() || !IsInside(ancestor, canonicalRoot))
        throw Exception(RefusedItem(archiveName, info.name, QStringLiteral("ведёт за пределы каталога")));
    return target;
}

void ExtractItem(QuaZip &zip, const PlannedItem &item, const QByteArray &password, const QString &canonicalRoot,
                 const QString &archiveName, THelper &helper)
{
    const QString parent = QFileInfo(item.target).path();
    if (!QDir().mkpath(parent))
        throw Exception(QStringLiteral("Не могу создать каталог ") + parent);
    // The folders now exist: check once more where the item really lands.
    if (!IsInside(QFileInfo(parent).canonicalFilePath(), canonicalRoot) || QFileInfo(item.target).isSymLink())
        throw Exception(RefusedItem(archiveName, item.info.name, QStringLiteral("ведёт за пределы каталога")));
    if (item.info.isEncrypted() && password.isEmpty())
        throw Exception(QStringLiteral("Архив ") + archiveName + QStringLiteral(" защищён паролем"));

    const QString badItem = QStringLiteral("Ошибка при извлечении ") + item.info.name
                            + QStringLiteral(" из архива ") + archiveName
                            + QStringLiteral(" (неверный пароль или архив повреждён)");
    QuaZipFile source(&zip);
    if (!source.open(QIODevice::ReadOnly, item.info.isEncrypted() ? password.constData() : nullptr))
        throw Exception(badItem);
    QSaveFile target(item.target);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        source.close();
        throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
    }
    const QString caption = ZipExtractAction(item.info.method);
    const qint64 size = qint64(item.info.uncompressedSize);
    qint64 done = 0;
    helper.ItemProgress(caption, 0);
    for (;;) {
        const QByteArray chunk = source.read(ChunkSize);
        if (chunk.isEmpty()) {
            if (source.getZipError() != UNZ_OK) {
                source.close();
                throw Exception(badItem);
            }
            break;
        }
        if (target.write(chunk) != chunk.size()) {
            source.close();
            throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
        }
        done += chunk.size();
        helper.ItemProgress(caption, size > 0 ? int(qMin<qint64>(done * 100 / size, 100)) : 100);
    }
    source.close();
    // The checksum is compared on close: only a sound item replaces a file.
    if (source.getZipError() != UNZ_OK || done != size)
        throw Exception(badItem);
    if (!target.commit())
        throw Exception(QStringLiteral("Не могу записать файл ") + item.target);
    if (item.info.dateTime.isValid()) {
        QFile written(item.target);
        if (written.open(QIODevice::ReadWrite))
            written.setFileTime(item.info.dateTime, QFileDevice::FileModificationTime);
    }
}

} // namespace

void SetArchiveProgressSlot(TArchiveProgress *slot)
{
    g_progressSlot = slot;
}

TArchiveProgress *ArchiveProgressSlot()
{
    return g_progressSlot;
}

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
        bool cancel = false;
        try {
            m_saved(QString(), 0, 0, cancel);
        } catch (...) {
            // The end report only closes the display; nothing to stop now.
        }
    }
}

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
    switch (method) {
    case 0:
        return QStringLiteral("UnStoring");
    case 1:
        return QStringLiteral("UnShrinking");
    case 2:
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
    const QString archivePath = QFileInfo(archiveName).absoluteFilePath();
    QList<SourceItem> items;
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
    std::sort(items.begin(), items.end(),
              [](const SourceItem &a, const SourceItem &b) { return a.entryName < b.entryName; });
    WriteArchive(archiveName, items, password);
}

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

QString UnzipFiles(const QString &archiveName, const QString &targetFolder, const QString &fileMask,
                   const QString &password)
{
    if (!QFileInfo::exists(archiveName)) {
        QFile empty(archiveName);
        if (!empty.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("Не могу создать архив ") + archiveName);
        return QString();
    }
    THelper helper;
    QuaZip zip(archiveName);
    // Names without the UTF-8 flag come from Windows tools in the DOS code page.
    zip.setFileNameCodec("IBM 866");
    const QString broken = BrokenArchiveMessage(archiveName);
    if (!zip.open(QuaZip::mdUnzip))
        throw Exception(broken);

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
        names << item.info.name;
        if (!MatchesMask(QString(item.info.name).replace(QLatin1Char('\\'), QLatin1Char('/')), patterns))
            continue;
        item.folder = item.info.name.endsWith(QLatin1Char('/')) || item.info.name.endsWith(QLatin1Char('\\'));
        item.target = SafeTarget(archiveName, item.info, root, canonicalRoot);
        plan.append(item);
    }
    if (zip.getZipError() != UNZ_OK)
        throw Exception(broken);

    const QByteArray passwordBytes = PasswordBytes(password);
    index = 0;
    int next = 0;
    for (bool more = zip.goToFirstFile(); more && next < plan.size(); more = zip.goToNextFile(), ++index) {
        const PlannedItem &item = plan.at(next);
        if (item.index != index)
            continue;
        ++next;
        if (item.folder) {
            if (!QDir().mkpath(item.target))
                throw Exception(QStringLiteral("Не могу создать каталог ") + item.target);
            continue;
        }
        ExtractItem(zip, item, passwordBytes, canonicalRoot, archiveName, helper);
    }
    return names.join(QLatin1Char(','));
}

QStringList ZipItemNames(const QString &archiveName)
{
    QuaZip zip(archiveName);
    zip.setFileNameCodec("IBM 866");
    if (!zip.open(QuaZip::mdUnzip))
        throw Exception(BrokenArchiveMessage(archiveName));
    QStringList names = zip.getFileNameList();
    if (zip.getZipError() != UNZ_OK)
        throw Exception(BrokenArchiveMessage(archiveName));
    return names;
}
