/*
 * Implements job procedures for the first start, for waiting messages and for registering
 * organisations with a web service, and enters them in the update factory. Most of the code serves
 * SendOrg, which prepares folders and constants, selects organisations by state and passes them
 * one by one to SendOneOrg. There an organisation is checked, written as XML, packed, sent and,
 * depending on the answer, committed or rolled back. The two share a TSendOrgRun, whose single
 * archive path is used again for each organisation, so the archive must be moved away before the
 * next one is packed.
 */
#include "procedures/flow_shell_procs.h"

#include "db/db_monitor.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_pd_update.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "exchange/flow_web_common.h"
#include "exchange/flow_web_service.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_unit_of_work.h"
#include "net/fw_service_client.h"
#include "org/ref_org.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_constants_list.h"
#include "shell_korvel_message.h"
#include "shell_states.h"
#include "shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "xml/fw_xml.h"
#include "zip/fw_zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QUuid>

namespace {

using WebService::CRLF;
const QString SendOrgTitle = QStringLiteral("Регистрация контрагента");
// The state book of the organisations' registration answers.
constexpr int RegistrationStates = 22012;
constexpr int ErrorIcon = 3;

// Local time from year down to second, so files named with it sort by age.
QString TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
}

// A file name in folder not taken yet: two archives of one second keep
// apart by a number.
QString FreeFileName(const QString &folder, const QString &base, const QString &suffix)
{
    const QDir dir(folder);
    QString name = base + suffix;
    // The first name has no number and counting starts at 2: "org_X.xml", then "org_X_2.xml", then
    // "org_X_3.xml".
    for (int n = 2; dir.exists(name); ++n)
        name = base + QLatin1Char('_') + QString::number(n) + suffix;
    return dir.filePath(name);
}

void CopyArchive(const QString &archive, const QString &target)
{
    // QFile::copy does not overwrite an existing file, which is why callers pass a name from
    // FreeFileName. The source is removed only after a successful copy, so a failure leaves the
    // archive in place.
    if (!QFile::copy(archive, target))
        throw Exception(QStringLiteral("Не удалось записать архив ") + target);
    WebService::RemoveFile(archive);
}

// The error texts of the check query "CheckBeforeSendWeb" for one
// organisation: the first column of every row.
QStringList CheckBeforeSend(TDMSession *session, TObjectID orgID)
{
    // The ID is handed over in two ways, as a name with its value and as a bound parameter in
    // params. Both take the name from the same list, so they cannot drift apart.
    const QVariantList names{QStringLiteral("DocID")};
    const QVariantList values{QVariant(qlonglong(orgID.toInt()))};
    TSQLParams params;
    params.SetValue(names.constFirst().toString(), values.constFirst());
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdOrg::Class(), query.get(), values, names, QStringLiteral("CheckBeforeSendWeb"),
                     &params);
    // No rows means no objections: the caller sends the organisation only if this list is empty.
    QStringList errors;
    for (query->First(); !query->Eof(); query->Next())
        errors << query->Field(0)->AsString();
    query->Close();
    return errors;
}

// The registration document of one organisation; an organisation without a
// GUID gets one, stored with its next save.
TXmlNode OrgDocument(TpdOrg *org, const QString &dbNumber)
{
    if (org->GUID().isEmpty())
        org->SetGUID(NewGuidText());
    const TXmlNode document = XmlNewDocument(QStringLiteral("ORGS"));
    const TXmlNode item = XmlAddElementText(document.documentElement(), QStringLiteral("ORG"), org->Name());
    // The ID joins two texts and is not a sum: organisation 15 with database number "07" gives
    // "1507".
    XmlSetAttribute(item, QStringLiteral("ID"), QString::number(org->GetID().toInt()) + dbNumber);
    XmlSetAttribute(item, QStringLiteral("GUID"), org->GUID());
    XmlSetAttribute(item, QStringLiteral("KOD"), org->Kod());
    XmlSetAttribute(item, QStringLiteral("COUNTRY"), org->CountryName());
    XmlSetAttribute(item, QStringLiteral("CITY"), org->CityName());
    const TXmlNode params = XmlAddElement(item, QStringLiteral("ORG_PARAMS"));
    TpdOrgParamsValuesList *values = org->GetParamsValues();
    for (int i = 0; i < values->GetCount(); ++i) {
        TpdOrgParamsValues *value = values->Item(i);
        const TXmlNode param = XmlAddElement(params, QStringLiteral("PARAM"));
        XmlAddElementText(param, QStringLiteral("NAME_ENG"), value->ParamKod());
        // A value without a linked parameter gets an empty NAME_RUS; the link is tested first so
        // that OrgParams is not used without an ID behind it.
        XmlAddElementText(param, QStringLiteral("NAME_RUS"),
                          value->OrgParamsId().isNull() ? QString() : value->OrgParams()->NameRus());
        XmlAddElementText(param, QStringLiteral("P_VALUE"), value->Fvalue());
    }
    return document;
}

// The state of the registration book with that code; made (and told to the
// user) when it is missing.
TpdCondition *AnswerState(TDMSession *session, const QString &answer)
{
    TFWPtr<TpdCondition> state(TFWObject::Create<TpdCondition>(session));
    // Code is compared with the whole answer text, so each different wording of an answer gets a
    // state of its own, with that text as both name and code.
    if (!state->LoadByFilterValues(QStringLiteral("TreeNum;Code"), {RegistrationStates, answer})) {
        state.reset(TFWObject::Create<TpdCondition>(session));
        state->SetName(answer);
        state->SetCode(answer);
        state->SetTreeNum(RegistrationStates);
        state->Save();
        SendKorvelMessage(QStringLiteral("Изменение состояний организаций"),
                          QStringLiteral("Добавлено новое состояние \"") + state->Name() + QLatin1Char('"'), 0, 0,
                          GetDateWork(), SessionUser()->GetID());
    }
    // Ownership passes to the caller, which must put the pointer into a TFWPtr as SendOneOrg does.
    return state.release();
}

TObjectID RegisteredState(TDMSession *session)
{
    TFWPtr<TpdCondition> state(TFWObject::Create<TpdCondition>(session));
    // The registration book is searched first. Only if it has no such code is REGISTERED accepted
    // from any other book, and if that fails too the method raises.
    if (state->LoadByFilterValues(QStringLiteral("TreeNum;Code"), {RegistrationStates, QStringLiteral("REGISTERED")}))
        return state->GetID();
    if (state->LoadByFilterValues(QStringLiteral("Code"), {QStringLiteral("REGISTERED")}))
        return state->GetID();
    throw Exception(QStringLiteral("Не найдено состояние REGISTERED"));
}

// What one run of SendOrg works with.
struct TSendOrgRun
{
    TDMSession *jobs = nullptr;
    QString url;
    QString folder; // with its separator
    // One fixed file name for the whole run; the copies kept in "Archive" and "Error" get names of
    // their own.
    QString archive;
    QString key;
    QString dbNumber;
    QString login;
    QString password;
    // Keeps the name of the last document even after the file is deleted, since the monitor
    // reports use it to tell which document failed. It is empty until the first one is written.
    QString xmlFile;
};

void Progress(TDMSession *session, const QString &caption)
{
    // A session without a progress handler is normal here, and the caption is then simply not
    // shown.
    if (!session->OnProgress)
        return;
    bool cancel = false;
    session->OnProgress(session, caption, 100, 1, cancel);
}

// Handles one organisation from check to outcome. Failed checks and refusals by the service are
// told here and return normally, so the loop goes on; an exception leaves the method and ends the
// whole run.
void SendOneOrg(TSendOrgRun &run, TpdOrg *org)
{
    TDMSession *jobs = run.jobs;
    Progress(jobs, QStringLiteral("Проверка организации ") + org->Name());
    const QStringList errors = CheckBeforeSend(jobs, org->GetID());
    // All error texts go into one message, and the organisation is left out before any file or
    // GUID is made for it.
    if (!errors.isEmpty()) {
        SendKorvelMessage(QStringLiteral("Ошибка отправки"),
                          QStringLiteral("Документ №") + org->Name() + CRLF + errors.join(CRLF), 1, 0, GetDateWork(),
                          SessionUser()->GetID());
        ShowNextUserMessage();
        return;
    }

    Progress(jobs, QStringLiteral("Формирование организации ") + org->Name());
    QString answer;
    QString stamp;
    {
        // Each organisation the service took is kept at once; a refusal rolls
        // back only this organisation's work.
        TTransactionGuard work(jobs);
        const TXmlNode document = OrgDocument(org, run.dbNumber);
        // An archive may remain from a run that stopped between packing and CopyArchive; it is
        // cleared so that the new one holds just this document.
        WebService::RemoveFile(run.archive);
        stamp = TimeStamp();
        run.xmlFile = FreeFileName(run.folder, QStringLiteral("org_") + stamp, QStringLiteral(".xml"));
        XmlSaveToFile(document, run.xmlFile);
        ZipFileList(run.archive, {run.xmlFile}, run.key);
        // The document has served its purpose once it is packed; what is sent and kept is the
        // archive.
        WebService::RemoveFile(run.xmlFile);

        // SetData takes the archive as text, so its bytes are encoded as Base64, which fits into
        // Latin-1.
        const QString data = QString::fromLatin1(Base64EncodeBytes(WebService::ReadFile(run.archive)));
        answer = CreateServiceClient(run.url)->SetData(run.login, run.password, data, QString(), QString(),
                                                       QStringLiteral("ExpSpo"));
        // This test comes first, so an answer holding both "error" and "true" is a refusal. An
        // answer with neither is archived and committed, but leaves the organisation's state as it
        // was.
        if (!answer.contains(QLatin1String("error"))) {
            CopyArchive(run.archive, FreeFileName(run.folder + QStringLiteral("Archive"),
                                                  QStringLiteral("Sendorg_") + stamp, QStringLiteral(".zip")));
            if (answer.contains(QLatin1String("true"))) {
                // Called for its effect: a state missing for this answer is added and told to the
                // user. The organisation itself is set to REGISTERED, not to this state.
                TFWPtr<TpdCondition> state(AnswerState(jobs, answer));
                org->SetConditionID(RegisteredState(jobs));
                org->Save();
            }
            work.Commit();
            return;
        }
    }
    // The refusal is told and the archive kept in "Error"; the next
    // organisation is still sent.
    const QString error = GetServiceErrorText(answer);
    if (SQLMonitorAssigned())
        SQLMonitorReport(jobs, error, run.xmlFile);
    // The guard of the attempt has ended by now, so the message gets its own transaction and is
    // not rolled back with the refused work.
    TTransactionGuard notice(jobs);
    SendKorvelMessage(QStringLiteral("Отправка предложений отелей"), QStringLiteral("Ошибка ") + error, 1, 0,
                      GetDateWork(), SessionUser()->GetID());
    notice.Commit();
    CopyArchive(run.archive, FreeFileName(run.folder + QStringLiteral("Error"), QStringLiteral("Sendorg_") + stamp,
                                          QStringLiteral(".zip")));
    ShowNextUserMessage();
}

} // namespace

// Upper case in braces, the form stored with the organisation and written to its document. A null
// GUID gives an empty text.
QString NewGuidText()
{
    const QUuid guid = QUuid::createUuid();
    return guid.isNull() ? QString() : guid.toString(QUuid::WithBraces).toUpper();
}

// Turns a comma-separated list of state names into a condition. "New, O'Key" becomes 0 = 0 and
// name in ( 'New','O''Key'): blanks are trimmed and quotes doubled. Empty parts are dropped, and
// if no name is left, "0 = 0" remains, a valid condition that restricts nothing.
QString SendOrgStateFilter(const QString &names)
{
    QStringList quoted;
    for (const QString &name : names.split(QLatin1Char(','))) {
        const QString trimmed = name.trimmed();
        if (!trimmed.isEmpty())
            quoted << QLatin1Char('\'') + QString(trimmed).replace(QLatin1Char('\''), QStringLiteral("''")) +
                          QLatin1Char('\'');
    }
    if (quoted.isEmpty())
        return QStringLiteral("0 = 0");
    return QStringLiteral("0 = 0 and name in ( ") + quoted.join(QLatin1Char(',')) + QStringLiteral(")");
}

// Opens the card of the user's own organisation once per user. Any text in the user's FIRST_RUN
// constant counts as already done; the value itself is not looked at.
bool FirstRun(const TSessionContext &context, const QString &, const QString &, const QString &, TObjectID, TObjectID,
              int)
{
    TpdUserGroup *user = SessionUser();
    if (!user || !SessionConstants())
        return false;
    if (!GetUserConstValue(QStringLiteral("FIRST_RUN"), user->GetID()).isEmpty())
        return false;
    {
        // Committed before the card is opened, so the mark remains even if opening fails, and the
        // card is not offered again at the next start.
        TTransactionGuard transaction(SessionConstants()->GetSession());
        SetUserConstValue(QStringLiteral("FIRST_RUN"), QStringLiteral("False"));
        transaction.Commit();
    }
    FlowOpenOwnOrgCard(context.Work(), GetOrgId());
    return true;
}

bool ShowMessageProc(const TSessionContext &context, const QString &, const QString &, const QString &, TObjectID,
                     TObjectID, int)
{
    return ShowNextUserMessage();
}

// Registers the organisations whose state is named in SPRSTD_NSI_SEND. True means that the run
// went through, not that the service took every organisation, since SendOneOrg deals with refusals
// itself. Without a server login nothing is tried.
bool SendOrg(const TSessionContext &context, const QString &url, const QString &path, const QString &, TObjectID,
             TObjectID, int)
{
    TpdUserGroup *user = SessionUser();
    if (!user || user->ServerLogin().isEmpty())
        return false;
    const TServiceJobGuard running;
    // Asked before any preparation, so an unreachable service leaves folders and database
    // untouched and is told by a tray hint alone.
    if (!IsUrlReachable(url, 15)) {
        ShowTrayHint(SendOrgTitle,
                     QStringLiteral("Ошибка регистрации.\r\nWeb-сервис ") + url +
                         QStringLiteral(" в настоящий момент не доступен.") + CRLF +
                         QStringLiteral("Повторите попытку позже."),
                     ErrorIcon);
        return false;
    }
    // Numbers in the document are written with a point.
    TScriptFormatSettings &format = ScriptFormatSettings();
    // The settings are obtained by reference, so the change would outlast this method; the guard
    // below puts the old separator back on every way out.
    const QChar separator = format.DecimalSeparator;
    format.DecimalSeparator = QLatin1Char('.');
    const auto restoreSeparator = qScopeGuard([&format, separator] { format.DecimalSeparator = separator; });

    TSendOrgRun run;
    run.jobs = context.Job();
    run.url = url;
    run.login = user->ServerLogin();
    run.password = user->ServerPass();
    // Whatever the run has not committed is rolled back when it fails.
    const auto step = [&] {
        // Folders and constants are checked inside the step, so that what they raise is reported
        // by the failure handler below like any other error.
        WebService::CheckFolder(path);
        run.folder = WebService::WithSeparator(path);
        for (const char *sub : {"Archive", "Error"})
            if (!QDir(run.folder).mkpath(QString::fromLatin1(sub)))
                throw Exception(QStringLiteral("Не удалось создать директорию ") + run.folder +
                                QString::fromLatin1(sub));
        run.archive = run.folder + QStringLiteral("xml.zip");
        run.key = GetUserOrConstStr(QStringLiteral("SN1"));
        if (run.key.isEmpty())
            throw Exception(QStringLiteral("Не установлена константа \"Ключ1\""));
        run.dbNumber = GetUserOrConstStr(QStringLiteral("SYS_DB_NUM"));
        const QString stateNames = GetUserOrConstStr(QStringLiteral("SPRSTD_NSI_SEND"));
        if (stateNames.isEmpty())
            throw Exception(QStringLiteral("Не установлена константа SPRSTD_NSI_SEND"));

        // Bound, not the mapper's own values: any parameter the query names is NULL.
        const TSQLParams none;
        TFWPtr<TpdOrgList> orgs(TPDList::CreateBySQLFile<TpdOrgList>(
            run.jobs, &TpdOrg::Class(), QVariantList{SendOrgStateFilter(stateNames)},
            QVariantList{QStringLiteral("Filter")}, QStringLiteral("CreateBySatusSent"), &none));
        // With nothing to send, neither the wait window nor the progress handler is touched.
        if (orgs->GetCount() > 0) {
            FlowShowWaitWindow();
            // The user watches the run on the progress of the work session.
            TDMSession *work = context.Work();
            const TDMSession::TProgressEvent progress = run.jobs->OnProgress;
            if (work)
                run.jobs->OnProgress = work->OnProgress;
            // The job session gets its own handler back even if an organisation raises. The last
            // call, with an empty caption and zeros, goes to the work session directly because the
            // job session no longer forwards to it.
            const auto restoreProgress = qScopeGuard([&run, progress, work] {
                run.jobs->OnProgress = progress;
                if (work && work->OnProgress) {
                    bool cancel = false;
                    work->OnProgress(work, QString(), 0, 0, cancel);
                }
                FlowHideWaitWindow();
            });
            for (int i = 0; i < orgs->GetCount(); ++i)
                SendOneOrg(run, orgs->Item(i));
        }
        return true;
    };
    const bool done = RunJobStep(run.jobs, step, [&](const Exception &e) {
        if (SQLMonitorAssigned())
            SQLMonitorReport(run.jobs, e.message(), run.xmlFile);
        SendKorvelMessage(QStringLiteral("Регистрация организаций"), QStringLiteral("Ошибка ") + e.message(), 1, 0,
                          GetDateWork(), user->GetID());
    });
    // Shown after success and failure alike, so a message written by the failure handler also
    // reaches the user at once.
    ShowNextUserMessage();
    return done;
}

// Ties each procedure to the name under which the factory knows it. All of them must keep the
// common parameter list, which is why FirstRun and ShowMessageProc accept parameters they do not
// use.
void RegisterShellProcedures()
{
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.7$");
    registry->RegisterProc(QStringLiteral("FirstRun"), &FirstRun, QStringLiteral("Первый запуск программы"),
                           &TpdOrg::Class(), revision);
    registry->RegisterProc(QStringLiteral("ShowMessageProc"), &ShowMessageProc, QStringLiteral("Поиск сообщений"),
                           &TpdKorvelMessage::Class(), revision);
    registry->RegisterProc(QStringLiteral("SendOrg"), &SendOrg, QStringLiteral("Регистрация контрагента"),
                           &TpdOrg::Class(), revision);
}
