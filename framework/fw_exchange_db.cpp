/*
 * Moves one database file between a working folder and zip archives, with process-wide settings
 * supplying the folder, account, session and dialogs. Backing up disconnects the session, packs
 * the file and deletes it; restoring unpacks into a temporary folder, checks the result and swaps
 * it in by renaming. Paths and connection parameters are worked out afresh on each call, so the
 * folder must be set first and a change takes effect at once. Only RestoreEmptyExchangeDatabase
 * connects the session again. The helpers raise on failure, and some public functions turn that
 * into a message or a broader exception.
 */
#include "fw_exchange_db.h"

#include "fw_dm.h"
#include "fw_services.h"
#include "db/db_backup.h"
#include "db/db_schema.h"
#include "zip/fw_zip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

const QString ExchangeDatabaseName = QStringLiteral("expimp.gdb");
const QString ExchangeTemplateName = QStringLiteral("empty_db.zip");

namespace {

// The session is borrowed: nothing here deletes it, so whoever set it must clear or replace it
// before it dies. Empty dialogs and an empty template maker are valid and are tested before each
// call.
struct ExchangeSettings
{
    TDMSession *session = nullptr;
    QString folder;
    QString programFolder;
    QString userName = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("masterkey");
    TExchangeQuestion question;
    TExchangeSaveDialog saveDialog;
    TExchangeTemplateMaker templateMaker;
};

ExchangeSettings &Settings()
{
    // Built on first use, so static initialisers in other files may already call the setters.
    static ExchangeSettings settings;
    return settings;
}

QString WithSlash(const QString &folder)
{
    // An empty folder stays empty, so the file name is then relative to the current directory
    // instead of pointing into the root as "/expimp.gdb".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

void DisconnectExchange()
{
    if (TDMSession *session = Settings().session; session && session->Connected())
        session->Disconnect();
}

// Puts the database packed in archive in place of the exchange file. The
// file is taken out under a temporary name and opened once before the old
// file is touched, so a missing or wrong archive leaves the old file alone.
void ReplaceDatabaseFrom(const QString &archive)
{
    if (!QFileInfo(archive).isFile())
        throw Exception(QStringLiteral("Файл ") + archive + QStringLiteral(" не найден"));
    const QString folder = ExchangeFolder();
    if (!QDir().mkpath(folder))
        throw Exception(QStringLiteral("Не могу создать каталог ") + folder);
    // Lying inside the exchange folder, the temporary folder normally shares its volume, so the
    // renames below need no copying between disks.
    QTemporaryDir temp(QDir(folder).filePath(QStringLiteral(".restore-XXXXXX")));
    if (!temp.isValid())
        throw Exception(QStringLiteral("Не могу создать временный каталог в ") + folder);
    UnzipFiles(archive, temp.path(), ExchangeDatabaseName, QString());
    const QString extracted = QDir(temp.path()).filePath(ExchangeDatabaseName);
    // Unpacking may end without the wanted entry, so the file itself is checked; one of zero
    // length counts as missing.
    if (!QFileInfo(extracted).isFile() || QFileInfo(extracted).size() == 0)
        throw Exception(QStringLiteral("В архиве ") + archive + QStringLiteral(" нет файла ") + ExchangeDatabaseName);
    // The engine must accept the file as a database; the file's own
    // triggers do not run.
    CheckDatabaseFile(extracted, ExchangeConnectParams());
    const QString target = ExchangeDatabaseFile();
    const QString previous = QDir(temp.path()).filePath(QStringLiteral("previous.gdb"));
    // QFile::rename does not overwrite an existing file, so the old one has to be moved away
    // first.
    if (QFile::exists(target) && !QFile::rename(target, previous))
        throw Exception(QStringLiteral("Не могу заменить файл ") + target);
    if (!QFile::rename(extracted, target)) {
        // Has to run before temp goes out of scope, which would delete the old file together with
        // the folder.
        QFile::rename(previous, target);
        throw Exception(QStringLiteral("Не могу заменить файл ") + target);
    }
    // The previous file goes with the temporary folder.
}

void PackDatabase(const QString &archive)
{
    if (!QFileInfo(ExchangeDatabaseFile()).isFile())
        throw Exception(QStringLiteral("Файл ") + ExchangeDatabaseFile() + QStringLiteral(" не найден"));
    // An exception from packing leaves the database in place, because the file is deleted only
    // after ZipFiles returns.
    ZipFiles(archive, ExchangeFolder(), ExchangeDatabaseName, QString(), false);
    if (!QFile::remove(ExchangeDatabaseFile()))
        throw Exception(QStringLiteral("Не могу удалить файл ") + ExchangeDatabaseFile());
}

} // namespace

void SetExchangeDatabase(TDMSession *session, const QString &folder)
{
    Settings().session = session;
    Settings().folder = folder;
}

TDMSession *ExchangeSession()
{
    return Settings().session;
}

QString ExchangeFolder()
{
    return Settings().folder;
}

QString ExchangeDatabaseFile()
{
    return WithSlash(ExchangeFolder()) + ExchangeDatabaseName;
}

void SetExchangeProgramFolder(const QString &folder)
{
    Settings().programFolder = folder;
}

QString ExchangeProgramFolder()
{
    return Settings().programFolder.isEmpty() ? ProgramFolder() : Settings().programFolder;
}

void SetExchangeDatabaseAccount(const QString &userName, const QString &password)
{
    Settings().userName = userName;
    Settings().password = password;
}

TDBConnectParams ExchangeConnectParams()
{
    TDBConnectParams params;
    params.database = ExchangeDatabaseFile();
    params.userName = Settings().userName;
    params.password = Settings().password;
    return params;
}

void SetExchangeDialogs(TExchangeQuestion question, TExchangeSaveDialog saveDialog)
{
    Settings().question = std::move(question);
    Settings().saveDialog = std::move(saveDialog);
}

QString DefaultExchangeArchiveName()
{
    QString user = CurrentUserName();
    // A user name becomes part of a file name: nothing in it may lead elsewhere.
    for (QChar &c : user) {
        // For example, "a/b:c" becomes "a_b_c"; control characters below 32 are replaced too.
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('_');
    }
    return user + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

QString BackupExchangeDatabase(const QString &folder, bool intoFolder, const QString &baseName)
{
    // Runs before the archive is chosen, so a cancelled dialog leaves the session disconnected as
    // well.
    DisconnectExchange();
    const QString defaultName = DefaultExchangeArchiveName();
    if (intoFolder) {
        const QString into = WithSlash(folder);
        QString target = into + defaultName + QStringLiteral(".zip");
        if (!baseName.isEmpty()) {
            const QString named = into + baseName + QStringLiteral(".zip");
            // With folder "out" and baseName "day", a free out/day.zip is taken at once. If it
            // exists, a No or an absent question handler leaves target at the default name, so the
            // existing archive is kept.
            if (!QFile::exists(named)) {
                target = named;
            } else if (Settings().question
                       && Settings().question(QStringLiteral("Файл ") + named + QStringLiteral(" существует. Перетереть?"))) {
                if (!QFile::remove(named))
                    throw Exception(QStringLiteral("Не могу удалить файл ") + named);
                target = named;
            }
        }
        PackDatabase(target);
        return target;
    }
    const QString archive = Settings().saveDialog ? Settings().saveDialog(folder, defaultName) : QString();
    if (archive.isEmpty())
        return QString();
    // Unlike the intoFolder branch, a failure ends here as a message and an empty result; EAbort
    // derives from Exception and is caught too.
    try {
        PackDatabase(archive);
    } catch (const Exception &) {
        ShowMsg(QStringLiteral("Ошибка при сохранении базы в ") + archive);
        return QString();
    }
    ShowMsg(QStringLiteral("База сохранена в файл ") + archive);
    return archive;
}

void RestoreEmptyExchangeDatabase()
{
    DisconnectExchange();
    try {
        const QString emptyTemplate = QDir(ExchangeProgramFolder()).filePath(ExchangeTemplateName);
        // Called inside the try block, so an Exception from the maker is also reported as a failed
        // restore of the empty database.
        if (!QFileInfo::exists(emptyTemplate) && Settings().templateMaker)
            Settings().templateMaker(emptyTemplate);
        ReplaceDatabaseFrom(emptyTemplate);
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Ошибка при восстановлении пустой базы"));
    }
    TDMSession *session = Settings().session;
    if (!session)
        return;
    // The new file is already in place here, so a failed connection does not bring the old one
    // back.
    try {
        session->Connect();
        session->UserName = CurrentUserName();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка при подключении к базе данных в каталоге ") + ExchangeFolder()
                        + QLatin1Char('\n') + e.message());
    }
}

bool RestoreExchangeDatabase(const QString &archiveName)
{
    try {
        ReplaceDatabaseFrom(archiveName);
        return true;
    } catch (const Exception &) {
        ShowMsg(QStringLiteral("Не могу разархивировать ") + archiveName + QStringLiteral(" в каталог ")
                + ExchangeFolder());
        return false;
    }
}

void SetExchangeTemplateMaker(TExchangeTemplateMaker maker)
{
    Settings().templateMaker = std::move(maker);
}

void CreateExchangeTemplate(const QString &archiveName, bool withSchema)
{
    QTemporaryDir temp;
    if (!temp.isValid())
        throw Exception(QStringLiteral("Не могу создать временный каталог"));
    TDBConnectParams params = ExchangeConnectParams();
    // Only the path is redirected, which keeps the account but leaves the live exchange file
    // untouched.
    params.database = QDir(temp.path()).filePath(ExchangeDatabaseName);
    {
        // The inner block closes and destroys the connection before the file is packed.
        TDBConnection creator;
        creator.CreateDatabase(params);
        if (withSchema)
            ApplySchema(creator);
        creator.Close();
    }
    // The entry must be called ExchangeDatabaseName, since ReplaceDatabaseFrom extracts that name
    // alone.
    ZipFiles(archiveName, temp.path(), ExchangeDatabaseName, QString(), false);
}
