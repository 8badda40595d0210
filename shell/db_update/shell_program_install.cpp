#include "db_update/shell_program_install.h"

#include "fw_errors.h"
#include "fw_services.h"
#include "login/shell_config.h"
#include "db_update/shell_db_update.h"
#include "db_update/shell_package_update.h"
#include "zip/fw_zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

const char ProgramTrialMark[] = "KORVEL_PROGRAM_TRIAL";
const QString InstallRefused = QStringLiteral("Обновление программы не установлено: ");
const QString OldProgramRestored = QStringLiteral(" Восстановлена прежняя версия программы.");

QString InstallStateFile()
{
    return ProgramInstallFolder() + QStringLiteral("install.lst");
}

QString UnpackedFolder()
{
    return ProgramInstallFolder() + QStringLiteral("new/");
}

QString OldCopiesFolder()
{
    return ProgramInstallFolder() + QStringLiteral("old/");
}

QString InProgram(const QString &relative)
{
    return ProgramFilePath(relative);
}

// A dangling link is there too: it takes a name in the folder.
bool Present(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// rename(2): replaces an existing file in one step, and a file the running
// program has open stays valid for it under its new name.
bool MoveOver(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), error);
    return !error;
}

void DropPendingPackage()
{
    QDir(PendingProgramFolder()).removeRecursively();
}

// What an installation changes, written before its first change so that a
// start that finds it can undo an installation whatever point it reached.
struct TInstallState
{
    QString version;
    QStringList folders;  // made for new files, outermost first
    QStringList replaced; // files moved into OldCopiesFolder()
    QStringList added;    // files that were not there
};

bool WriteInstallState(const TInstallState &state)
{
    QByteArray text = "version=" + state.version.toUtf8() + '\n';
    for (const QString &path : state.folders)
        text += "folder=" + path.toUtf8() + '\n';
    for (const QString &path : state.replaced)
        text += "replaced=" + path.toUtf8() + '\n';
    for (const QString &path : state.added)
        text += "added=" + path.toUtf8() + '\n';
    QSaveFile file(InstallStateFile());
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

TInstallState ReadInstallState()
{
    TInstallState state;
    QFile file(InstallStateFile());
    if (!file.open(QIODevice::ReadOnly))
        return state;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf('=');
        if (at <= 0)
            continue;
        const QByteArray name = line.left(at);
        const QString value = QString::fromUtf8(line.mid(at + 1));
        if (name == "version")
            state.version = value;
        else if (name == "folder")
            state.folders << value;
        else if (name == "replaced")
            state.replaced << value;
        else if (name == "added")
            state.added << value;
    }
    return state;
}

// Puts the old files back; answers the files that could not be. Each step
// looks at what is there, so it may run again after being cut short.
QStringList RestoreOldProgram(const TInstallState &state)
{
    QStringList failed;
    for (const QString &path : state.added) {
        if (Present(InProgram(path)) && !QFile::remove(InProgram(path)))
            failed << path;
    }
    for (const QString &path : state.replaced) {
        const QString copy = OldCopiesFolder() + path;
        if (Present(copy) && !MoveOver(copy, InProgram(path)))
            failed << path;
    }
    for (auto it = state.folders.crbegin(); it != state.folders.crend(); ++it)
        QDir(ProgramFolder()).rmdir(*it);
    // Without every file back the list stays for the next start to retry.
    if (failed.isEmpty())
        QDir(ProgramInstallFolder()).removeRecursively();
    return failed;
}

void ReportRestored(const QString &reason, const QStringList &failed)
{
    if (failed.isEmpty())
        ShowMsg(reason + OldProgramRestored);
    else
        ShowMsg((reason + QStringLiteral(" Не удалось восстановить файлы прежней версии программы: ") +
                 failed.join(QStringLiteral(", ")) + QStringLiteral(". Они будут восстановлены при следующем запуске."))
                    .trimmed());
}

struct TCheckedPackage
{
    QString version;
    QString file;
    QString error; // in the user's words; empty when the package may be installed
};

// The package waiting in PendingProgramFolder() checked as its download
// was: the information file's signature with the installation's key, its
// version above the program's, the package's digest.
TCheckedPackage CheckPendingPackage()
{
    TCheckedPackage package;
    QFile infoFile(PendingProgramInfoFile());
    QFile signatureFile(PendingProgramSignatureFile());
    QFile keyFile(UpdatePublicKeyFile());
    const QByteArray info = infoFile.open(QIODevice::ReadOnly) ? infoFile.readAll() : QByteArray();
    const QByteArray signature = signatureFile.open(QIODevice::ReadOnly) ? signatureFile.readAll() : QByteArray();
    const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll() : QByteArray();
    if (info.isEmpty()) {
        package.error = QStringLiteral("нет информационного файла загруженного пакета.");
        return package;
    }
    package.error = CheckUpdateSignature(info, signature, key);
    if (!package.error.isEmpty())
        return package;
    const TUpdateInfoFile values(info);
    package.version = values.Version();
    const QString name = QFileInfo(QUrl(values.Value(QStringLiteral("#url"))).path()).fileName();
    package.file = PendingProgramFolder() + name;
    QFile bytes(package.file);
    if (name.isEmpty() || !bytes.open(QIODevice::ReadOnly))
        package.error = QStringLiteral("загруженный пакет ") + name + QStringLiteral(" не найден.");
    else if (Sha256Hex(bytes.readAll()) != values.Value(QStringLiteral("#sha256")).toLower().toLatin1())
        package.error = QStringLiteral("контрольная сумма пакета ") + name + QStringLiteral(" неверна.");
    return package;
}

// Where every unpacked file goes: replaced when the program folder has it,
// added (with the folders it needs) when not. Refuses the installer's own
// folders, links on the way and a file in the place of a folder.
QString PlanInstall(const QStringList &files, TInstallState &state)
{
    const QString outside = QStringLiteral(" ведет за пределы папки программы.");
    for (const QString &path : files) {
        if (path.startsWith(QStringLiteral("UPDATE/program/")) || path.startsWith(QStringLiteral("UPDATE/install")))
            return QStringLiteral("файл пакета ") + path + QStringLiteral(" попадает в папку обновлений.");
        const QStringList parts = path.split(QLatin1Char('/'));
        QString folder;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += (i ? QStringLiteral("/") : QString()) + parts.at(i);
            const QFileInfo info(InProgram(folder));
            if (info.isSymLink())
                return QStringLiteral("файл пакета ") + path + outside;
            if (info.exists() && !info.isDir())
                return QStringLiteral("файл пакета ") + path + QStringLiteral(" не может заменить файл ") + folder +
                       QStringLiteral(".");
            if (!info.exists() && !state.folders.contains(folder))
                state.folders << folder;
        }
        const QFileInfo target(InProgram(path));
        if (target.isDir() && !target.isSymLink())
            return QStringLiteral("файл пакета ") + path + QStringLiteral(" не может заменить папку.");
        (Present(target.filePath()) ? state.replaced : state.added) << path;
    }
    return QString();
}

// The unpacked files relative to the working folder; a link among them
// (the zip layer refuses them, this holds for any way they came) refuses
// the package.
QString UnpackedFiles(QStringList &files)
{
    QDirIterator it(UnpackedFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString path = QDir(UnpackedFolder()).relativeFilePath(info.filePath());
        if (info.isSymLink())
            return QStringLiteral("файл пакета ") + path + QStringLiteral(" ведет за пределы папки программы.");
        if (!info.isDir())
            files << path;
    }
    std::sort(files.begin(), files.end());
    return QString();
}

// Moves the replaced files aside and the new ones into place; the name of
// the file that failed, empty when all are in place.
QString ReplaceFiles(const TInstallState &state)
{
    for (const QString &folder : state.folders) {
        if (!QDir(ProgramFolder()).mkdir(folder))
            return folder;
    }
    for (const QString &path : state.replaced) {
        // The permissions stay the file's: the zip keeps none, and the
        // program file must stay executable.
        const QFile::Permissions permissions = QFileInfo(InProgram(path)).permissions();
        const QString copy = OldCopiesFolder() + path;
        if (!QDir().mkpath(QFileInfo(copy).path()) || !MoveOver(InProgram(path), copy) ||
            !MoveOver(UnpackedFolder() + path, InProgram(path)))
            return path;
        QFile::setPermissions(InProgram(path), permissions);
    }
    for (const QString &path : state.added) {
        if (!MoveOver(UnpackedFolder() + path, InProgram(path)))
            return path;
    }
    return QString();
}

TProgramInstallResult Refuse(const QString &reason)
{
    QDir(ProgramInstallFolder()).removeRecursively();
    DropPendingPackage();
    ShowMsg(InstallRefused + reason);
    return {TProgramInstallOutcome::Refused, 0};
}

} // namespace

QString ProgramInstallFolder()
{
    return ProgramFilePath(QStringLiteral("UPDATE/install/"));
}

TProgramInstallResult InstallPendingProgram(const QString &programFile, const TProgramTrialStart &trialStart)
{
    if (!Present(InstallStateFile()) && !Present(PendingProgramFolder()))
        return {};
    QDir().mkpath(ProgramFilePath(QStringLiteral("UPDATE")));
    // Another start is installing or has the new program on trial: this one
    // leaves the files to it. Only a lock of a process that is gone is stale.
    QLockFile lock(ProgramFilePath(QStringLiteral("UPDATE/install.lock")));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0))
        return {};

    if (Present(InstallStateFile())) {
        const TInstallState state = ReadInstallState();
        DropPendingPackage();
        const QStringList failed = RestoreOldProgram(state);
        ReportRestored(QStringLiteral("Установка версии программы ") + state.version +
                           QStringLiteral(" не была завершена."),
                       failed);
        if (!failed.isEmpty())
            return {TProgramInstallOutcome::Restored, 0};
        lock.unlock();
        // The program running here may be the unfinished new one: the
        // restored files start in a process of their own.
        return {TProgramInstallOutcome::Restarted, trialStart(programFile)};
    }

    const TCheckedPackage package = CheckPendingPackage();
    if (!package.error.isEmpty())
        return Refuse(package.error);
    if (CompareVersions(package.version, GetProgramVersion()) <= 0) {
        // Installed already, or older than what runs: nothing to do.
        DropPendingPackage();
        return {};
    }

    QDir(ProgramInstallFolder()).removeRecursively();
    try {
        UnzipFiles(package.file, UnpackedFolder(), QStringLiteral("*"), QString());
    } catch (const Exception &e) {
        return Refuse(e.message());
    }
    QStringList files;
    QString error = UnpackedFiles(files);
    if (error.isEmpty() && files.isEmpty())
        error = QStringLiteral("пакет ") + QFileInfo(package.file).fileName() + QStringLiteral(" пуст.");
    TInstallState state;
    state.version = package.version;
    if (error.isEmpty())
        error = PlanInstall(files, state);
    if (!error.isEmpty())
        return Refuse(error);
    if (!WriteInstallState(state))
        return Refuse(QStringLiteral("не удалось записать файл ") + InstallStateFile() + QStringLiteral("."));

    const QString failedFile = ReplaceFiles(state);
    if (!failedFile.isEmpty()) {
        DropPendingPackage();
        ReportRestored(InstallRefused + QStringLiteral("не удалось заменить файл ") + failedFile + QStringLiteral("."),
                       RestoreOldProgram(state));
        return {TProgramInstallOutcome::Restored, 0};
    }

    const int exitCode = trialStart(programFile);
    if (!Present(InstallStateFile()))
        return {TProgramInstallOutcome::Confirmed, exitCode};
    // The new program did not reach its main window: the old one comes back
    // before anything else can start it.
    const QStringList failed = RestoreOldProgram(state);
    if (exitCode == 0) {
        if (!failed.isEmpty())
            ReportRestored(QString(), failed);
        return {TProgramInstallOutcome::Abandoned, 0};
    }
    DropPendingPackage();
    ReportRestored(QStringLiteral("Новая версия программы ") + package.version + QStringLiteral(" не запустилась."),
                   failed);
    return {TProgramInstallOutcome::Restored, 0};
}

int RunProgramTrialStart(const QString &programFile)
{
    QProcess process;
    process.setProgram(programFile);
    process.setArguments(QCoreApplication::arguments().mid(1));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ProgramTrialMark), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool TakeProgramTrialStart()
{
    const bool trial = qEnvironmentVariableIsSet(ProgramTrialMark);
    qunsetenv(ProgramTrialMark);
    return trial;
}

void ConfirmProgramInstall()
{
    QDir(ProgramInstallFolder()).removeRecursively();
    DropPendingPackage();
}
