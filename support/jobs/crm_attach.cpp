/*
 * Chooses where an attachment's copy goes in a folder and makes that copy. CrmCopyTarget builds
 * candidate paths with CrmPathInFolder, and CrmCopyFile then writes to the path it is given. Paths
 * are returned and reported in their original spelling; LocalPath translates them only for disk
 * access.
 */
#include "jobs/crm_attach.h"

#include "fw_errors.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString LocalPath(const QString &path)
{
    // Paths written with backslashes by other workstations name the same
    // file here.
    return QFileInfo::exists(path) ? path : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool SamePath(const QString &a, const QString &b)
{
    // An empty path matches nothing, so a job with no attachment yet never claims an occupied
    // name.
    return !a.isEmpty() && !b.isEmpty() &&
           QFileInfo(LocalPath(a)).absoluteFilePath() == QFileInfo(LocalPath(b)).absoluteFilePath();
}

} // namespace

QString CrmFileNameOf(const QString &path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString CrmPathInFolder(const QString &folder, const QString &name)
{
    // Mixed or missing separators give a slash; only a purely backslashed folder keeps
    // backslashes.
    const QChar separator =
        folder.contains(QLatin1Char('\\')) && !folder.contains(QLatin1Char('/')) ? QLatin1Char('\\') : QLatin1Char('/');
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + separator + name;
}

QString CrmCopyTarget(const QString &folder, const QString &name, const QString &own)
{
    const QString plain = CrmPathInFolder(folder, name);
    if (!QFileInfo::exists(LocalPath(plain)) || SamePath(plain, own))
        return plain;
    // Only the last extension is split off: a taken "a.tar.gz" becomes "a.tar (1).gz", then "a.tar
    // (2).gz".
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1;; ++n) {
        const QString candidate = CrmPathInFolder(folder, base + QStringLiteral(" (%1)").arg(n) + suffix);
        if (!QFileInfo::exists(LocalPath(candidate)))
            return candidate;
    }
}

void CrmCopyFile(const QString &source, const QString &target)
{
    const QString from = LocalPath(source);
    const QString to = LocalPath(target);
    // Always throws, so nothing after a call to it runs.
    const auto fail = [&](const QString &reason) {
        throw Exception(QStringLiteral("Не удалось скопировать файл ") + source + QStringLiteral(" в ") + target +
                        QStringLiteral(": ") + reason);
    };
    QFile input(from);
    if (!input.exists())
        fail(QStringLiteral("файл не найден"));
    // The copy is made beside the target and takes its name only when
    // complete: a failed copy leaves the file there as it was.
    const QString partial = to + QStringLiteral(".part");
    // QFile::copy refuses to overwrite, so a leftover partial file would block the copy.
    QFile::remove(partial);
    if (!input.copy(partial))
        fail(input.errorString());
    // QFile::rename does not replace an existing file either, so the old target must go first.
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        QFile::remove(partial);
        fail(QStringLiteral("файл занят или защищен от записи"));
    }
    QFile copy(partial);
    if (!copy.rename(to)) {
        const QString reason = copy.errorString();
        QFile::remove(partial);
        fail(reason);
    }
}
