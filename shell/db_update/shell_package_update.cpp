/*
 * Brings newer packages from an update server: the program's, which is put aside for the next
 * start, and the reports', which is unpacked at once. Both go through FetchPackage, which reads
 * the information file, compares versions, asks the user, checks the signature and then the
 * package's digest. Only its result Installed lets the callers write anything. Refusals are shown
 * to the user and returned as an outcome, while a failed file write raises an exception.
 */
#include "db_update/shell_package_update.h"

#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "fw_user_dialogs.h"
#include "login/shell_config.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update.h"
#include "zip/fw_zip.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString Refused = QStringLiteral("Обновление не установлено: ");

// info and signature keep the bytes exactly as received. The signature belongs to those bytes, so
// writing the information file out again from parsed values would no longer match it.
struct TPackage
{
    QString version;
    QString fileName;
    QByteArray bytes;
    QByteArray info;
    QByteArray signature;
};

// The information file, its version against current, the question, the
// signature and the package with its digest. Fills package only when it
// may be installed.
TPackageUpdateOutcome FetchPackage(const QString &infoAddress, const QString &current, const QString &question,
                                   TPackage &package)
{
    if (infoAddress.trimmed().isEmpty() || infoAddress.trimmed() == QLatin1String("http://"))
        return TPackageUpdateOutcome::NotRun;
    const QByteArray infoBytes = UpdateHttpGet(infoAddress);
    if (infoBytes.isEmpty())
        return TPackageUpdateOutcome::NotRun;
    const TUpdateInfoFile info(infoBytes);
    const QString version = info.Version();
    if (version.isEmpty())
        return TPackageUpdateOutcome::NotRun;
    // An equal version counts as up to date, so only a strictly newer one leads to the question.
    if (CompareVersions(version, current) <= 0)
        return TPackageUpdateOutcome::UpToDate;
    if (AskUser(QStringLiteral("Вопрос"), question + version + QStringLiteral(". Загрузить и установить?"),
                TMsgKind::Confirmation, mbYes | mbNo, mbNo) != mrYes)
        return TPackageUpdateOutcome::Declined;
    // Checked after the answer, so a "No" costs no further request. The bytes checked are the ones
    // already parsed, not a second download, so the "#url" and "#sha256" read below are covered by
    // the signature.
    const TSignedDownload checked = CheckSignedDownload(infoAddress, infoBytes);
    if (!checked.error.isEmpty()) {
        ShowMsg(Refused + checked.error);
        return TPackageUpdateOutcome::Refused;
    }
    const QString path = info.Value(QStringLiteral("#url"));
    // A relative "#url" is resolved against the information file's address: "files/p.zip" beside
    // "upd/program.inf" gives "upd/files/p.zip", saved as "p.zip". An absolute one is taken as it
    // stands. A path that ends in "/" has no file name, so nothing is requested and the package
    // counts as unavailable.
    const QUrl address = QUrl(infoAddress).resolved(QUrl(path));
    const QString fileName = QFileInfo(address.path()).fileName();
    const QByteArray bytes = path.isEmpty() || fileName.isEmpty() ? QByteArray() : UpdateHttpGet(address.toString());
    if (bytes.isEmpty()) {
        ShowMsg(Refused + QStringLiteral("пакет ") + address.toString() + QStringLiteral(" недоступен."));
        return TPackageUpdateOutcome::Refused;
    }
    // Sha256Hex gives lower case, so the listed digest is lowered first. A missing "#sha256" is an
    // empty text, which cannot equal 64 digits, and the package is refused.
    if (Sha256Hex(bytes) != info.Value(QStringLiteral("#sha256")).toLower().toLatin1()) {
        ShowMsg(Refused + QStringLiteral("контрольная сумма пакета ") + address.toString() +
                QStringLiteral(" неверна."));
        return TPackageUpdateOutcome::Refused;
    }
    package = {version, fileName, bytes, infoBytes, checked.signature};
    // Installed here means checked and filled in; putting the package in place is left to the
    // caller.
    return TPackageUpdateOutcome::Installed;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed write
// leaves an earlier file as it was.
void WriteWhole(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName);
}

} // namespace

// The trailing "/" is needed: file names are appended to this text directly.
QString PendingProgramFolder()
{
    return ProgramFilePath(QStringLiteral("UPDATE/program/"));
}

QString PendingProgramInfoFile()
{
    return PendingProgramFolder() + QStringLiteral("program.inf");
}

QString PendingProgramSignatureFile()
{
    return PendingProgramInfoFile() + QStringLiteral(".sig");
}

TPackageUpdateOutcome CheckProgramUpdate(const QString &infoAddress)
{
    TPackage package;
    const TPackageUpdateOutcome outcome =
        FetchPackage(infoAddress, GetProgramVersion(), QStringLiteral("Доступна новая версия программы "), package);
    if (outcome != TPackageUpdateOutcome::Installed)
        return outcome;
    // One package waits at a time: an older download is dropped with its
    // information file.
    QDir(PendingProgramFolder()).removeRecursively();
    // removeRecursively() deleted the folder itself too, so it has to exist again before a file
    // can be opened in it.
    QDir().mkpath(PendingProgramFolder());
    WriteWhole(PendingProgramFolder() + package.fileName, package.bytes);
    WriteWhole(PendingProgramInfoFile(), package.info);
    WriteWhole(PendingProgramSignatureFile(), package.signature);
    // Any failed write above raises first, so the user is told of a waiting version only when
    // package, information file and signature are all in place.
    ShowMsg(QStringLiteral("Версия программы ") + package.version +
            QStringLiteral(" загружена и будет установлена при следующем запуске."));
    return outcome;
}

TPackageUpdateOutcome CheckReportsUpdate(TDMSession *session, const QString &infoAddress, const QString &reportsFolder)
{
    TPackage package;
    const TPackageUpdateOutcome outcome = FetchPackage(infoAddress, GetUserConstStr(QStringLiteral("REPORTS_VERSION")),
                                                       QStringLiteral("Доступна новая версия отчетов "), package);
    if (outcome != TPackageUpdateOutcome::Installed)
        return outcome;
    // The archive is needed only for unpacking; QTemporaryDir deletes the folder with its contents
    // when the function is left, by an exception too.
    QTemporaryDir temporary;
    if (!temporary.isValid())
        throw Exception(QStringLiteral("Не удалось создать временную папку."));
    const QString archive = temporary.filePath(package.fileName);
    WriteWhole(archive, package.bytes);
    // The zip layer refuses items that would land outside the folder.
    UnzipFiles(archive, reportsFolder, QStringLiteral("*"), QString());
    // The version is stored after unpacking: if UnzipFiles raises, "REPORTS_VERSION" keeps its old
    // value and the next check offers the package again.
    TTransactionGuard transaction(session);
    SetUserConstStr(QStringLiteral("REPORTS_VERSION"), package.version);
    transaction.Commit();
    return outcome;
}
