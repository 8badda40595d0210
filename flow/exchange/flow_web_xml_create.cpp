// CreateXMLFileFromWeb: the XML file of a data script's rows between a
// preparation and a closing script.

#include "exchange/flow_web_xml_procs.h"

#include "db/db_monitor.h"
#include "model/flow_messages.h"
#include "model/flow_pd_update.h"
#include "exchange/flow_web_common.h"
#include "exchange/flow_xml_rows.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <memory>

namespace {

const QString PrepareTitle = QStringLiteral("Подготовка к формированию файла");
const QString ClosingTitle = QStringLiteral("Подготовка к отправке");
const QString Prepared = QStringLiteral("Успешно подготовлено.");

void MonitorStep(TDMSession *session, const QString &text, const QString &file)
{
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, text, file);
}

// A failed preparation or closing step: a tray notice without a user or
// group, else an internal message of its own transaction in the job session.
void ReportStepFailure(TDMSession *jobs, const QString &title, const QString &message, TObjectID userGroupID)
{
    if (userGroupID.isNull()) {
        ShowTrayHint(title, QStringLiteral("Ошибка ") + message, WebService::ErrorIcon);
        return;
    }
    TTransactionGuard notice(jobs);
    SendKorvelMessage(title, QStringLiteral(" Ошибка ") + message, 1, 0, TDateTime::Now(), userGroupID);
    notice.Commit();
}

// The script's SQL run in a transaction of its own; a failure is reported
// under title and ends the run silently.
void RunAutonomousStep(TDMSession *jobs, const QString &file, const QString &url, const QString &params,
                       const QString &title, TObjectID userGroupID)
{
    const QString sql = RunScriptFile(file, url, params);
    try {
        jobs->EnsureTransaction();
        MonitorStep(jobs, sql, file);
        jobs->ExecAutonomous(sql);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        MonitorStep(jobs, e.message(), file);
        ReportStepFailure(jobs, title, e.message(), userGroupID);
        Abort();
    }
}

// The file's name in the shared data folder: REPORTS_FOLDER + "\" + path,
// the first doubled backslash made single.
QString InfoScriptName(const QString &path)
{
    QString name = GetReportsFolder() + QLatin1Char('\\') + path + QStringLiteral(".xmlinfo");
    const qsizetype doubled = name.indexOf(QStringLiteral("\\\\"));
    if (doubled >= 0)
        name.remove(doubled, 1);
    return name;
}

// On disk or in the pack store.
bool ScriptExists(const QString &file)
{
    return QFileInfo::exists(LocalFilePath(file)) || FileOrPackExists(file);
}

} // namespace

bool CreateXMLFileFromWeb(const TSessionContext &context, const QString &url, const QString &path,
                          const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError)
{
    Q_UNUSED(mailExportID);
    Q_UNUSED(onlyError);
    TDMSession *jobs = context.Job();
    if (!jobs || !jobs->RunsSQL())
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    const QString suffix = ScriptDialectSuffix(jobs);

    const QString prepare = path + QStringLiteral(".prepare") + suffix;
    if (QFileInfo::exists(LocalFilePath(prepare))) {
        RunAutonomousStep(jobs, prepare, url, params, PrepareTitle, userGroupID);
        ShowTrayHint(PrepareTitle, Prepared, WebService::InfoIcon);
    }

    QString data = path + (suffix == QLatin1String("ib") ? QStringLiteral(".sqlib") : QStringLiteral(".sqlora"));
    if (!ScriptExists(data))
        data = path + QStringLiteral(".sql");
    const QString sql = RunScriptFile(data, url, params);
    const std::unique_ptr<TSQLQuery> query = jobs->CreateQuery();
    // The data query's transaction is committed once the closing step has run;
    // a failure on the way rolls it back.
    TTransactionGuard transaction(jobs);
    {
        MonitorStep(jobs, sql, data);
        const bool silent = jobs->SilentErrors;
        jobs->SilentErrors = true;
        const auto restore = qScopeGuard([&] { jobs->SilentErrors = silent; });
        try {
            jobs->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        } catch (const EAbort &) {
            MonitorStep(jobs, QStringLiteral("Ошибка выполнения запроса (подробно в errors.log)"), data);
            throw;
        }
    }

    QString comment;
    const QString info = InfoScriptName(path);
    if (ScriptExists(info))
        comment = RunScriptFile(info, url, params);
    const TXmlNode document = BuildXmlFromRows(query.get(), comment);
    if (document.isNull())
        return false;
    XmlSaveToFile(document, LocalFilePath(path + QStringLiteral(".xml")));

    const QString closing = path + QStringLiteral(".upd") + suffix;
    if (!QFileInfo::exists(LocalFilePath(closing)))
        return false;
    RunAutonomousStep(jobs, closing, url, params, ClosingTitle, userGroupID);
    transaction.Commit();
    ShowTrayHint(ClosingTitle, Prepared, WebService::InfoIcon);
    return true;
}
