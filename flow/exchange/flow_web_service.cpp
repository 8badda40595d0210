/*
 * Sends exchange files to a web service and fetches a waiting count or messages from it, as jobs
 * of the update registry. Sending gathers a folder's files into one packet, zips and encodes it,
 * and only after a good answer archives the zip and deletes the files. The two fetching jobs ask
 * through the same client call, told apart by a command word. Each job holds a service job guard,
 * works in transactions of the job session, and turns an Exception from its try block into a
 * report and False. What is thrown ahead of that block reaches the caller.
 */
#include "exchange/flow_web_service.h"

#include "model/flow_messages.h"
#include "document/flow_pd_export.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "exchange/flow_web_common.h"
#include "exchange/flow_xml_export.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "net/fw_service_client.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace WebService;

namespace {

const QString SendTitle = QStringLiteral("Отправка документов на Web-сервис");
const QString CountTitle = QStringLiteral("Импорт данных");
const QString MessagesTitle = QStringLiteral("Получение Web-сообщений");
const QString MessageUserConstant = QStringLiteral("KORVEL_MESSAGE_USER_GET_ID");

// The files of one packet: the exchange files of the folder, all to one
// recipient.
struct TPacket
{
    QStringList files;   // as the system's file API names them
    QStringList numbers; // the files' numbers, in order
    // One value for the packet, because SetData takes a single recipient. It is the third part of
    // every file name.
    QString recipient;
    // Stays empty when the folder holds no exchange files.
    QString archiveCopy; // the name the packet is archived under
};

// Works from the names alone and opens no file. "A_01_77.xml" and "A_02_77.xml" give the numbers
// 01 and 02, the recipient 77 and the archive name "A_01_77__A_02_77.zip"; a single file gives
// "A_01_77.zip". One name of another shape or with another recipient throws, so nothing of the
// folder is sent. An empty folder is no error and gives an empty packet.
TPacket ReadPacket(const QString &folder, const QString &archiveFolder)
{
    const QDir dir(LocalFilePath(folder));
    // Name order: the order the files were numbered in.
    const QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    TPacket packet;
    for (const QString &name : names) {
        // The name filter guarantees the four characters cut off here, in either letter case.
        const QStringList parts = name.left(name.size() - 4).split(QLatin1Char('_'));
        // The first file has no recipient to be compared with, hence the test for an empty list.
        // An underscore inside any part makes a fourth part and is refused.
        if (parts.size() != 3 || (!packet.files.isEmpty() && parts.at(2) != packet.recipient))
            throw Exception(QStringLiteral("Неверное имя файла ") + folder + name);
        packet.recipient = parts.at(2);
        packet.numbers << parts.at(1);
        packet.files << dir.filePath(name);
    }
    if (!names.isEmpty()) {
        const QString first = names.first().left(names.first().size() - 4);
        const QString last = names.last().left(names.last().size() - 4);
        packet.archiveCopy = archiveFolder + first + (names.size() > 1 ? QStringLiteral("__") + last : QString()) +
                             QStringLiteral(".zip");
    }
    return packet;
}

// The packet's archive copy, written before any sent file goes, so that a
// copy that fails loses nothing.
void KeepArchiveCopy(const QString &zip, const QString &archiveCopy)
{
    const QString target = LocalFilePath(archiveCopy);
    // QFile::copy does not overwrite, so an earlier archive of the same name has to go first.
    RemoveFile(target);
    if (!QFile::copy(zip, target))
        throw Exception(QStringLiteral("Не удалось записать архив ") + archiveCopy);
}

} // namespace

bool SendXml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
             TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    const TServiceJobGuard running;
    TDMSession *job = context.Job();
    // Both names are declared outside the try block for the handler: an empty zip tells it that no
    // working archive was begun.
    QString archiveCopy;
    QString zip;
    try {
        TTransactionGuard transaction(job);
        CheckFolder(path);
        const QString archive = ArchiveFolder();
        const QString key = PacketKey(QStringLiteral("SN1"), QStringLiteral("Ключ1"));
        // An unreachable service ends the run without an exception, so the handler's notice and
        // mail are not used and the files stay for a later run.
        if (!IsUrlReachable(url, 5)) {
            ShowUnreachable(QStringLiteral("Экспорт данных"), url);
            return false;
        }
        const QString folder = WithSeparator(path);
        const TPacket packet = ReadPacket(folder, WithSeparator(archive));
        if (packet.files.isEmpty())
            return false;
        archiveCopy = packet.archiveCopy;

        // The working archive lies beside the files it packs; its ending keeps it out of the
        // "*.xml" selection in ReadPacket.
        zip = QDir(LocalFilePath(folder)).filePath(QStringLiteral("xml.zip"));
        RemoveFile(zip);
        ZipFileList(zip, packet.files, key);
        // The packet is held in memory as text, a third larger than the zip: 3 MB become 4 MB.
        // Base64 is plain ASCII, so Latin-1 loses nothing.
        const QString data = QString::fromLatin1(Base64EncodeBytes(ReadFile(zip)));
        const TServiceAccount account = Account();
        const QString answer =
            CreateServiceClient(url)->SetData(account.login, account.password, data, packet.recipient,
                                              packet.numbers.join(QLatin1Char(' ')), QStringLiteral("SetRprts"));
        // The service can tell of an error in its answer text instead of throwing. This test must
        // stay ahead of the archiving and deleting below.
        if (IsServiceErrorAnswer(answer))
            throw Exception(answer);

        KeepArchiveCopy(zip, archiveCopy);
        for (const QString &file : packet.files)
            RemoveFile(file);
        RemoveFile(zip);

        if (userGroupID.isNull())
            ShowTrayHint(SendTitle, QStringLiteral("Документы успешно отправлены"), InfoIcon);
        else
            SendKorvelMessage(SendTitle, QStringLiteral("Документы успешно отправлены."), 0, 0, GetDateWork(),
                              userGroupID);
        TFWPtr<TpdExportLog> line(TFWObject::Create<TpdExportLog>(job));
        // The log names the archive copy, since the sent files are already deleted.
        line->SetFilePath(archiveCopy);
        line->SetDescription(SendTitle + QStringLiteral(".Документы успешно отправлены."));
        line->Save();
        // The success mail goes out only with onlyError at 0; the failure mail below does not look
        // at that flag.
        if (!mailExportID.isNull() && onlyError == 0)
            MailThrough(context, mailExportID,
                        QStringLiteral("Отправка документов") + CRLF + CRLF + SenderLines(context), archiveCopy);
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        // The working archive goes; the files it packed wait for the next run.
        if (!zip.isEmpty())
            QFile::remove(zip);
        const QString error = GetServiceErrorText(e.message());
        // The guard of the try block is already destroyed here and its work rolled back, so the
        // notice needs a transaction of its own.
        TTransactionGuard notice(job);
        Notify(SendTitle, QStringLiteral("Ошибка отправления документов. ") + error, true, userGroupID);
        if (!mailExportID.isNull()) {
            // A mail that fails must not keep the notice from being committed.
            try {
                MailThrough(context, mailExportID,
                            QStringLiteral("Ошибка отправки документов") + CRLF + QStringLiteral("Произошла ошибка:") +
                                CRLF + error + CRLF + SenderLines(context),
                            archiveCopy);
            } catch (const Exception &) {
                // The notice above already tells of the failure.
            }
        }
        notice.Commit();
        return false;
    }
}

// The answer is passed on as text and not read as a number: "12" is told as it stands, "0" gives
// True without a notice, and an empty answer gives False.
bool GetCountObjectFromXml(const TSessionContext &context, const QString &url, const QString &path,
                           const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(path);
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    if (url.isEmpty())
        return false;
    const TServiceJobGuard running;
    // Declared outside the try block so that the failure report can quote what the service
    // answered.
    QString answer;
    try {
        TTransactionGuard transaction(context.Job());
        const TServiceAccount account = Account();
        QString transactNum;
        CreateServiceClient(url)->GetData(account.login, account.password, QStringLiteral("GetRprtsCount"), answer,
                                          transactNum);
        // Tested before the count is looked at, or an error text would be announced as a number of
        // documents.
        if (IsServiceErrorAnswer(answer))
            throw Exception(GetServiceErrorText(answer));
        if (answer.isEmpty())
            return false;
        if (answer != QLatin1String("0"))
            Notify(CountTitle, answer, false, userGroupID);
        transaction.Commit();
        return true;
    } catch (const Exception &e) {
        ReportFailure(context, CountTitle, answer + CRLF + e.message(), userGroupID);
        return false;
    }
}

bool GetWebMessages(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(params);
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const TServiceAccount account = Account();
    // An installation without a login ends quietly here, ahead of the checks that throw for a
    // missing folder or constant.
    if (account.login.isEmpty())
        return false;
    CheckFolder(path);
    if (GetUserOrConstStr(MessageUserConstant).isEmpty())
        throw Exception(QStringLiteral("Не задана константа ") + MessageUserConstant);
    if (url.isEmpty())
        return false;
    const TServiceJobGuard running;
    TDMSession *job = context.Job();
    QString answer;
    try {
        QString transactNum;
        CreateServiceClient(url)->GetData(account.login, account.password, QStringLiteral("GetMsgs"), answer,
                                          transactNum);
        QString reason;
        const TXmlNode document = XmlLoadFromData(answer.toUtf8(), &reason);
        // Any answer that is not XML ends here, and the report in the handler quotes it in full
        // beside the parser's reason.
        if (document.isNull())
            throw Exception(QStringLiteral("Ошибка") + reason);
        // Filled inside the transaction block but used after it, for the confirmation.
        QStringList ids;
        {
            // The block closes the transaction before the confirmation, so none of its work stays
            // open during that network call.
            TTransactionGuard transaction(job);
            const TXmlNode root = XmlSelectNode(document, QStringLiteral("root"));
            for (const TXmlNode &node : XmlChildElements(root, QStringLiteral("Messages"))) {
                bool number = false;
                // A missing or non-numeric ICON_TYPE falls back to 1: " 2 " gives 2, while "" and
                // "x" give 1.
                const int kind = XmlGetAttribute(node, QStringLiteral("ICON_TYPE")).trimmed().toInt(&number);
                SendKorvelMessage(XmlGetAttribute(node, QStringLiteral("MESSAGE_TYPE")),
                                  XmlGetAttribute(node, QStringLiteral("MESSAGE_TEXT")), number ? kind : 1, 0,
                                  GetDateWork(), ConstTextToId(GetUserOrConstStr(MessageUserConstant)));
                // Added only once the message has been handed over, so an identifier never stands
                // for a message that threw.
                ids << XmlGetAttribute(node, QStringLiteral("ID"));
            }
            // The messages are kept before their receipt is confirmed: a
            // failure after this leaves them unconfirmed, and the service
            // sends them again rather than losing them.
            transaction.Commit();
        }
        // One call confirms the whole batch, the identifiers 7 and 9 going as "7,9". Without
        // messages there is nothing to confirm, yet the answer is still saved below.
        if (!ids.isEmpty())
            CreateServiceClient(url)->ConfirmGetData(account.login, account.password, ids.join(QLatin1Char(',')),
                                                     QStringLiteral("ConfGetMsgs"));
        XmlSaveToFile(document,
                      LocalFilePath(WithSeparator(path) + QStringLiteral("KorvelsMessage_") +
                                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss")) +
                                    QStringLiteral(".xml")));
        return true;
    } catch (const Exception &e) {
        ReportFailure(context, MessagesTitle, answer + CRLF + e.message(), userGroupID);
        return false;
    }
}

void RegisterWebServiceProcedures()
{
    // The three share one signature because the registry stores them as the same kind of function
    // pointer; that is why parameters a procedure does not use are marked and kept.
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.46$");
    registry->RegisterProc(QStringLiteral("GetCountObjectFromXml"), &GetCountObjectFromXml,
                           QStringLiteral("Получение кол-ва XML-документов от Web-сервиса"), &TPDObject::Class(),
                           revision);
    registry->RegisterProc(QStringLiteral("SendXml"), &SendXml, QStringLiteral("Отправка XML"), &TPDObject::Class(),
                           revision);
    registry->RegisterProc(QStringLiteral("GetWebMessages"), &GetWebMessages, QStringLiteral("Получение Web-сообщений"),
                           &TPDObject::Class(), revision);
}
