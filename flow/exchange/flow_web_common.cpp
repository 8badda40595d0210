/*
 * Shared steps for exchanging XML packets with web services: checking folders and settings,
 * unpacking and renaming received files, parsing answers, and telling users or mail recipients
 * about the outcome. The functions keep no state of their own; settings come from user constants
 * and sessions from the context passed in. Most problems are thrown as Exception with a text meant
 * for the user, which a caller can hand on to ReportFailure.
 */
#include "exchange/flow_web_common.h"

#include "model/flow_messages.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "exchange/flow_xml_export.h"
#include "fw_context.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "script/shared_data.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"
#include "shell_users.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace WebService {

// Without a session user the result is an empty account, not an error.
TServiceAccount Account()
{
    TpdUserGroup *user = SessionUser();
    return user ? TServiceAccount{user->ServerLogin(), user->ServerPass()} : TServiceAccount{};
}

// QDir takes an empty path for the current directory, so the first test keeps an unset folder from
// passing as an existing one.
bool FolderExists(const QString &folder)
{
    return !folder.isEmpty() && QDir(LocalFilePath(folder)).exists();
}

void CheckFolder(const QString &folder)
{
    if (!FolderExists(folder))
        throw Exception(QStringLiteral("Директория ") + folder + QStringLiteral(" не существует"));
}

// Follows the style already in the path: "C:/in" gets a slash, while "C:\in", a mixed path or a
// bare "in" gets a backslash.
QString WithSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    const bool slashes = folder.contains(QLatin1Char('/')) && !folder.contains(QLatin1Char('\\'));
    return folder + (slashes ? QLatin1Char('/') : QLatin1Char('\\'));
}

// Returns the constant as it is stored, so callers still convert it with LocalFilePath before
// touching files.
QString ArchiveFolder()
{
    const QString archive = GetUserOrConstStr(QStringLiteral("XML_ARHIV"));
    if (archive.isEmpty())
        throw Exception(QStringLiteral("Не установлена константа \"Архив XML\""));
    CheckFolder(archive);
    return archive;
}

// The code selects the constant; the caption serves only the error text.
QString PacketKey(const QString &code, const QString &caption)
{
    const QString key = GetUserOrConstStr(code);
    if (key.isEmpty())
        throw Exception(QStringLiteral("Не установлена константа \"") + caption + QLatin1Char('"'));
    return key;
}

void ShowUnreachable(const QString &title, const QString &url)
{
    ShowTrayHint(title,
                 QStringLiteral("Ошибка.") + url + CRLF + QStringLiteral("Web-сервис в настоящий момент не доступен.") +
                     CRLF + QStringLiteral("Повторите попытку позже."),
                 ErrorIcon);
}

// A null group means a tray hint on this machine; otherwise the text goes to the group as a
// message.
void Notify(const QString &title, const QString &text, bool failure, TObjectID userGroupID)
{
    if (userGroupID.isNull())
        ShowTrayHint(title, text, failure ? ErrorIcon : InfoIcon);
    else
        SendKorvelMessage(title, text, failure ? 1 : 0, 0, GetDateWork(), userGroupID);
}

// The notice gets its own transaction in the job session, and the guard keeps it only because of
// the explicit Commit.
void ReportFailure(const TSessionContext &context, const QString &title, const QString &text, TObjectID userGroupID)
{
    TTransactionGuard notice(context.Job());
    Notify(title, text, true, userGroupID);
    notice.Commit();
}

QString SenderLines(const TSessionContext &context)
{
    TDMSession *work = context.Work();
    TPDObject *mol = GetMol(work);
    return QStringLiteral("Время: ") + DateTimeToStr(TDateTime::Now()) + CRLF + QStringLiteral("Организация: ") +
           ObjectText(GetOrg(work), QStringLiteral("Name")) + CRLF + QStringLiteral("Офис: ") +
           ObjectText(mol, QStringLiteral("Pdr.Name")) + CRLF + QStringLiteral("Адрес: ") +
           ObjectText(mol, QStringLiteral("Pdr.Address")) + CRLF + QStringLiteral("Сотрудник: ") +
           ObjectText(mol, QStringLiteral("Name"));
}

void MailThrough(const TSessionContext &context, TObjectID mailExportID, const QString &text, const QString &fileName,
                 const QStringList &moreFiles)
{
    TFWPtr<TpdFlowMailExport> list(TPDObject::CreateById<TpdFlowMailExport>(context.Job(), mailExportID));
    // An unknown identifier shows up as an object without an identifier, so this is tested before
    // anything is sent.
    if (!list->HasID())
        throw Exception(QStringLiteral("Не найден список адресов рассылки ") + IDToStr(mailExportID));
    QStringList files;
    for (const QString &file : moreFiles)
        files << LocalFilePath(file);
    list->SendMail(text, fileName.isEmpty() ? QString() : LocalFilePath(fileName), files.isEmpty() ? nullptr : &files,
                   false, -1);
}

QByteArray ReadFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось прочитать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    return file.readAll();
}

// A file that does not exist counts as removed, which lets UnpackPacket call this for every
// destination. The path is used as given, without LocalFilePath.
void RemoveFile(const QString &fileName)
{
    QFile file(fileName);
    if (file.exists() && !file.remove())
        throw Exception(QStringLiteral("Не удалось удалить файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
}

TXmlNode LoadAnswer(const QByteArray &body)
{
    QString reason;
    const TXmlNode document = XmlLoadFromData(body, &reason);
    if (document.isNull())
        throw Exception(QStringLiteral("Ошибка") + reason);
    return document;
}

// Percent comes before position here but after it in the handler: percent 40 at position 3 is
// passed on as 3, then 40. Without a session or a handler the call does nothing.
void Progress(const TSessionContext &context, const QString &caption, int percent, int position)
{
    TDMSession *work = context.Work();
    if (!work || !work->OnProgress)
        return;
    bool cancel = false;
    work->OnProgress(work, caption, position, quint16(percent), cancel);
}

// Gives full paths in name order, without descending into subfolders; a missing folder gives an
// empty list.
QStringList XmlFiles(const QString &folder)
{
    const QDir dir(LocalFilePath(folder));
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// Unpacks into a temporary folder first, so a damaged packet or a wrong key fails before any file
// in the target is touched. The temporary folder lies inside the target, which keeps each move
// within one folder tree, and it is deleted on return. If a move fails, the files moved earlier
// stay in place.
void UnpackPacket(const QString &packet, const QString &folder, const QString &key)
{
    const QString target = LocalFilePath(folder);
    QTemporaryDir staging(QDir(target).filePath(QStringLiteral(".receive-XXXXXX")));
    if (!staging.isValid())
        throw Exception(QStringLiteral("Не могу создать временный каталог в ") + folder);
    UnzipFiles(packet, staging.path(), QStringLiteral("*.xml"), key);
    const QDir staged(staging.path());
    for (const QString &name : staged.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        const QString destination = QDir(target).filePath(name);
        // QFile::rename does not overwrite, so an older file of the same name has to go first.
        RemoveFile(destination);
        if (!QFile::rename(staged.filePath(name), destination))
            throw Exception(QStringLiteral("Не удалось записать файл ") + destination);
    }
}

// All files share one time stamp and differ by a running number: with first = 5, "a.xml" and
// "b.xml" end in "_5.xml" and "_6.xml" after the stamp.
void StampFiles(const QString &folder, int first)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    // The list is taken before the loop, so files already renamed are not picked up again.
    const QStringList files = XmlFiles(folder);
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        // The "*.xml" filter guarantees a four-character ending, which is cut off here and added
        // again after the number.
        const QString renamed = file.left(file.size() - 4) + QLatin1Char('_') + stamp + QLatin1Char('_') +
                                QString::number(first + i) + QStringLiteral(".xml");
        if (!QFile::rename(file, renamed))
            throw Exception(QStringLiteral("Не удалось переименовать файл ") + file);
    }
}

} // namespace WebService
