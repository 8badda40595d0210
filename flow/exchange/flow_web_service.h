#pragma once

// The update procedures that talk to the exchange web service
// (framework/net/fw_service_client.h): sending the exchange documents waiting
// in a folder, asking how many wait to be received, and fetching the
// service's messages into the users' message list. They run in the job
// session under the update-job contract: the job's address, folder,
// parameter text, user or group to notify (0: a tray notice), mailing list
// and only-errors flag; True when the work was done.

#include "fw_types.h"

#include <QString>

class TSessionContext;

// "Отправка XML": every "*.xml" of the folder, named prefix_number_recipient,
// to one recipient in one Base64 zip packet (password of the constant SN1);
// the packet archived in the folder of XML_ARHIV, the files deleted, the run
// logged in the export log and reported. A failure is reported (and mailed)
// and gives False.
bool SendXml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
             TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "Получение кол-ва XML-документов от Web-сервиса": the service's count of
// waiting documents told to the user or group; "0" and an empty answer tell
// nobody.
bool GetCountObjectFromXml(const TSessionContext &context, const QString &url, const QString &path,
                           const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// "Получение Web-сообщений": one internal message per "root/Messages" node of
// the service's answer to the user or group of KORVEL_MESSAGE_USER_GET_ID,
// committed before their receipt is confirmed; the answer kept in the folder
// as "KorvelsMessage_<time>.xml".
bool GetWebMessages(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
                    TObjectID userGroupID, TObjectID mailExportID, int onlyError);

// Registers the three in the update-job registry (once per program).
void RegisterWebServiceProcedures();
