/*
 * Runs script files to get texts, mostly SQL, and posts an XML file to a web address. A script may
 * draw on variables filled from an HTTP answer, which are added between loading and compiling it.
 * The posting job builds its file names from one base path; after status 200 it executes the
 * closing script's text in the job session, archives the document and deletes the original.
 * Failures ahead of that closing work throw or give False, while an Exception within it is
 * reported and then ends the run through Abort.
 */
#include "exchange/flow_web_xml_procs.h"

#include "db/db_dialect.h"
#include "db/db_monitor.h"
#include "model/flow_http.h"
#include "model/flow_messages.h"
#include "model/flow_pd_update.h"
#include "exchange/flow_web_common.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "script/korvel_bin.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"
#include "fw_unit_of_work.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

using WebService::CRLF;
const QString PostTitle = QStringLiteral("Отправка HTML(POST)");

// A result of the posting told by the reporting rule: a tray notice without
// a user or group, else an internal message of its own transaction.
void Report(const TSessionContext &context, const QString &title, const QString &text, bool failure,
            TObjectID userGroupID)
{
    if (userGroupID.isNull()) {
        ShowTrayHint(title, text, failure ? WebService::ErrorIcon : WebService::InfoIcon);
        return;
    }
    TTransactionGuard notice(context.Job());
    SendKorvelMessage(title, text, failure ? 1 : 0, 0, TDateTime::Now(), userGroupID);
    notice.Commit();
}

void Monitor(TDMSession *session, const QString &text, const QString &file)
{
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, text, file);
}

// Throws instead of returning null, so callers use the session without a test.
TDMSession *JobSQLSession(const TSessionContext &context)
{
    TDMSession *session = context.Job();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    return session;
}

// Running from year down to second, the stamp makes file names sort by time.
QString TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

} // namespace

// Here params is the expression that selects nodes in the answer. Two selected nodes, one with the
// children A and B, the other with C, give a VarCount of 2 and a ParamsList of three lines, each
// closed by CRLF. A failed request still defines both variables, as 0 and an empty text. Without
// an address or an expression neither exists, so a script naming them depends on both being given.
void AddWebScriptVariables(TScript &script, const QString &url, const QString &params)
{
    if (url.isEmpty())
        return;
    const TFlowHttpReply reply = FlowHttpGet(url);
    if (params.isEmpty())
        return;
    int count = 0;
    QString lines;
    if (reply.Ok()) {
        const TXmlNode document = XmlLoadFromData(reply.body);
        for (const TXmlNode &node : FlowSelectNodes(document, params)) {
            ++count;
            for (const TXmlNode &child : XmlChildElements(node))
                lines += child.text() + CRLF;
        }
    }
    script.AddVariable(QStringLiteral("VarCount"), QStringLiteral("integer"), count);
    script.AddVariable(QStringLiteral("ParamsList"), QStringLiteral("string"), lines);
}

// The result is the script's result text; executing it as SQL is left to the caller. Every call
// with an address also sends a GET request there.
QString RunScriptFile(const QString &fileName, const QString &url, const QString &params)
{
    QFile file(LocalFilePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не найден!"));
    TScript script;
    script.SetText(DecodeSharedText(file.readAll()));
    // Has to come before Compile, as the script may refer to these variables.
    AddWebScriptVariables(script, url, params);
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral(" File: ") + fileName + QStringLiteral(" Position: ") +
                        script.ErrorPos());
    script.Execute();
    return script.ResultText();
}

QString ScriptDialectSuffix(TDMSession *session)
{
    // Callers append the suffix without a separator: ".sendupd" and "ib" make ".sendupdib".
    return session->Dialect().QueryFileSuffix();
}

bool SendHtml(const TSessionContext &context, const QString &url, const QString &path, const QString &params,
              TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    const QString xmlFile = path + QStringLiteral(".xml");
    if (!QFileInfo::exists(LocalFilePath(xmlFile)))
        return false;
    QString reason;
    // Parsing first stops a damaged file before anything is posted. What goes out is the document
    // written anew, not the file's own bytes.
    const TXmlNode document = XmlLoadFromData(WebService::ReadFile(LocalFilePath(xmlFile)), &reason);
    if (document.isNull())
        throw Exception(QStringLiteral("Ошибка") + reason);
    const TFlowHttpReply reply =
        FlowHttpRequest("POST", url, XmlSaveToData(document),
                        {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded")}});
    // Without any answer there is no status to judge, so this comes before the status tests and
    // goes to the caller as an exception.
    if (!reply.answered)
        throw Exception(reply.error);
    if (reply.status == 503) {
        // A job runs unattended: a message box would hold the scheduler
        // until someone closes it, so the busy server is a notice as well.
        Report(context, PostTitle, QStringLiteral("Ошибка сервера. Код ответа 503"), true, userGroupID);
        return false;
    }
    // Only 200 counts as success; other codes such as 201 or 204 are reported as unknown errors.
    if (reply.status != 200) {
        Report(context, PostTitle, QStringLiteral("Неизвестная ошибка. Код  ") + QString::number(reply.status), true,
               userGroupID);
        return false;
    }

    TDMSession *jobs = JobSQLSession(context);
    const QString closing = path + QStringLiteral(".sendupd") + ScriptDialectSuffix(jobs);
    if (!QFileInfo::exists(LocalFilePath(closing)))
        return false;
    const QString sql = RunScriptFile(closing, url, params);
    try {
        // Rolled back before the failure is reported: the notice is kept alone.
        TTransactionGuard work(jobs);
        Monitor(jobs, sql, closing);
        jobs->ExecAutonomous(sql);
        // Committed ahead of the file work, so a failure in archiving is reported but does not
        // undo the closing script.
        work.Commit();
        const QString archiveFolder = GetConstStr(QStringLiteral("SEND_XML_ARCHIVE"));
        // The archive folder is joined as it stands, so the constant must end with a separator.
        // For "orders.xml" the name beside the original is "orders_" with the stamp; in the
        // archive folder it is "orders.xml_" with the stamp, both ending in ".xml".
        const QString archive = archiveFolder.isEmpty()
                                    ? path + QStringLiteral("_") + TimeStamp() + QStringLiteral(".xml")
                                    : archiveFolder + QFileInfo(LocalFilePath(xmlFile)).fileName() +
                                          QStringLiteral("_") + TimeStamp() + QStringLiteral(".xml");
        const TXmlNode again = XmlLoadFromData(WebService::ReadFile(LocalFilePath(xmlFile)), &reason);
        if (again.isNull())
            throw Exception(QStringLiteral("Ошибка") + reason);
        XmlSaveToFile(again, LocalFilePath(archive));
        // Deleted last, once the copy is written. With the file gone, the next run returns False
        // at its first test.
        WebService::RemoveFile(LocalFilePath(xmlFile));
        Report(context, PostTitle, QStringLiteral("Успешно отправлено"), false, userGroupID);
        return true;
    } catch (const EAbort &) {
        // Passed on ahead of the general handler, which would report a silent abort as an error.
        throw;
    } catch (const Exception &e) {
        Monitor(jobs, e.message(), xmlFile);
        Report(context, PostTitle, QStringLiteral("Ошибка ") + e.message(), true, userGroupID);
        // Ends the run by an exception, so the caller gets no second error text and no return
        // value is needed here.
        Abort();
    }
}
