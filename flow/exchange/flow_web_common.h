#pragma once

// What the update procedures of the exchange web service share: the
// account they log in with, the checks of their folders, the way they tell
// users and mailing lists their results, and their file steps.

#include "fw_types.h"

#include <QString>
#include <QStringList>

class TSessionContext;
class TXmlNode;

namespace WebService {

inline const QString CRLF = QStringLiteral("\r\n");

// Tray hint icons.
constexpr int InfoIcon = 1;
constexpr int ErrorIcon = 3;

// The current user's account on the service.
struct TServiceAccount
{
    QString login;
    QString password;
};
TServiceAccount Account();

bool FolderExists(const QString &folder);
// "Директория " + folder + " не существует" unless it exists.
void CheckFolder(const QString &folder);
// The folder with a separator at its end: "\" unless the folder is written
// with "/" only.
QString WithSeparator(const QString &folder);

// The archive folder of the exchange files (the constant XML_ARHIV, named
// "Архив XML"), which must be set and exist.
QString ArchiveFolder();
// The password of exchange packets held by the constant code (named
// caption in the message), which must be set.
QString PacketKey(const QString &code, const QString &caption);

// The tray notice of an address that did not answer the reachability test.
void ShowUnreachable(const QString &title, const QString &url);

// A result told to the user or group (an internal message of the job
// session, kind 0 or 1) or, without one, shown as a tray notice.
void Notify(const QString &title, const QString &text, bool failure, TObjectID userGroupID);
// A failure notice of its own transaction: it outlives the rolled-back work.
void ReportFailure(const TSessionContext &context, const QString &title, const QString &text, TObjectID userGroupID);

// Where the mail comes from: the time, the own organisation, the employee's
// office and its address, the employee (all of the context's work session).
QString SenderLines(const TSessionContext &context);

// One mail through the mailing list, to its own addresses only, with the
// files attached that exist.
void MailThrough(const TSessionContext &context, TObjectID mailExportID, const QString &text, const QString &fileName,
                 const QStringList &moreFiles = QStringList());

QByteArray ReadFile(const QString &fileName);
// A service's XML answer; an answer that is not XML raises "Ошибка" with the
// parser's reason.
TXmlNode LoadAnswer(const QByteArray &body);

// The progress of a long update step on the progress hook of the context's
// work session.
void Progress(const TSessionContext &context, const QString &caption, int percent, int position);
// Removes the file when it exists; raises when it stays.
void RemoveFile(const QString &fileName);

// The ".xml" files of the folder in directory order.
QStringList XmlFiles(const QString &folder);
// The packet's ".xml" items that are plain names, moved into the working
// folder; items in sub-folders or with other endings stay in the staging
// folder, which goes. Hostile item names are refused by the zip layer.
void UnpackPacket(const QString &packet, const QString &folder, const QString &key);
// Every ".xml" file of the folder renamed with the time and its position,
// counted from first.
void StampFiles(const QString &folder, int first);

} // namespace WebService
