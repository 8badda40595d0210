/*
 * Runs stored update jobs, on their own or through the links of a business process. A run passes
 * the job's settings to the procedure registry, records a success in the database and in a text
 * log, then follows the chain of next jobs, with one set of identifiers shared along the chain.
 * Job lists are loaded whole and narrowed in memory by user and kind. Process links take loaded
 * jobs over from such a list; a link left without one loads its job when asked.
 */
#include "model/flow_pd_update.h"

#include "model/flow_dm_update.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "net/fw_service_client.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "shell_users.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

// The order is that of TKorvelUpdateRun, because the pick is read by index: 1 is kurEveryMinutes,
// 4 is kurDaily. A new name goes in at the place of its enum value.
QStringList KorvelUpdateRunNames()
{
    return {QStringLiteral("вручную"), QStringLiteral("автоматически"), QStringLiteral("при входе"),
            QStringLiteral("при выходе"), QStringLiteral("по времени")};
}

// Index 0 doubles as "no filter" in CreateForUser, so a list can be narrowed to 1 or 2 but not to
// the kind at 0.
QStringList KorvelUpdateProcKindNames()
{
    return {QStringLiteral("Прочие"), QStringLiteral("Получение"), QStringLiteral("Отправка")};
}

void AppendTextToFile(const QString &fileName, const QString &text)
{
    if (text.isEmpty())
        return;
    QFile file(fileName);
    // Append mode makes a missing file but not a missing folder, so a wrong path ends here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    // The file is opened without the Text flag, so the CR LF is written as it stands on every
    // platform.
    file.write(ToCp1251(text + QStringLiteral("\r\n")));
    file.flush();
}

// --- the job ---

void TpdKorvelUpdate::SetName(const QString &value)
{
    // A job that is not idle just takes the name and keeps its version and picks.
    if (!SetStringValue(m_name, value) || !IsIdle())
        return;
    SetUpdateVersion(QString());
    TypeObject()->SetValueIndex(0);
    TypeProc()->SetValueIndex(0);
    RefreshProcInfo();
}

// Made on first use and kept, so callers share one pick and its ValueIndex.
TPickObject *TpdKorvelUpdate::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, KorvelUpdateRunNames());
    return m_typeObject;
}

TPickObject *TpdKorvelUpdate::TypeProc()
{
    if (!m_typeProc)
        m_typeProc = TPickObject::CreateWithNames(this, KorvelUpdateProcKindNames());
    return m_typeProc;
}

void TpdKorvelUpdate::SetFlowMailExpId(TObjectID value)
{
    // The identifier and the loaded list are changed as a pair, because FlowMailExpId() reads
    // both. Setting m_mailExportId alone could leave the getter answering from the old object.
    SetRefIDValue(SyncRefID(m_mailExportId, m_mailExport), m_mailExport, value);
}

TpdFlowMailExport *TpdKorvelUpdate::FlowMailExp()
{
    return GetRefObject(m_mailExport, m_mailExportId);
}

void TpdKorvelUpdate::RefreshProcInfo()
{
    const TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    // Names() and Item() share their index, so the position found here also picks the item.
    const qsizetype index = registry->Names().indexOf(m_name);
    if (index < 0)
        return;
    const TFlowItem *item = registry->Item(int(index));
    // This is the ordinary property setter. A caller that must not mark the job as changed turns
    // loading on first, as CreateForUser does.
    SetInfo(item->Caption);
    static const QRegularExpression revision(QStringLiteral("\\$Revision:"), QRegularExpression::CaseInsensitiveOption);
    // The pattern goes first because it includes the leading dollar sign: "$Revision:1.8$" becomes
    // "1.8$", then "1.8". With the signs removed first, the pattern would no longer match and the
    // word would stay.
    m_version = QString(item->Revision).remove(revision).remove(QLatin1Char('$'));
}

void TpdKorvelUpdate::Run()
{
    // Seen by the scheduler: timers still fire while a job waits for the web
    // service, and no second job may start meanwhile.
    const TServiceJobGuard running;
    QSet<TObjectID> started;
    RunChained(started);
}

void TpdKorvelUpdate::RunChained(QSet<TObjectID> &started)
{
    // Entered before the run, so a job that names itself is already known below. For A, B, A the
    // set grows to A, then A and B, and the third step stops.
    started.insert(GetID());
    const TSessionContext &context = GetSession()->Context();
    TDMSession *jobs = context.Job();
    TObjectID userGroupID;
    // UserMessage is the key of a user group. If it is not found, the job still runs, with a null
    // group identifier.
    if (!UserMessage().isEmpty()) {
        TFWPtr<TpdUserGroup> group(TFWObject::Create<TpdUserGroup>(jobs));
        if (group->LoadByKeyValue(UserMessage()))
            userGroupID = group->GetID();
    }
    const bool done = TFlowUpdateFactory::Instance()->RunUpdateProc(Name(), context, URL(), Path(), Params(),
                                                                    userGroupID, FlowMailExpId(), OnlyError());
    // A false result skips the record but not the next job. An exception from the procedure skips
    // both.
    if (done)
        RecordRun(jobs);

    // A job chained after itself, or after a job this chain already ran,
    // is not started again: a circle of jobs ends.
    const TObjectID next = NextProcId();
    if (next.isNull() || started.contains(next))
        return;
    // The list owns the next job, so it has to live until the nested call, and with it the rest of
    // the chain, has returned.
    TFWPtr<TpdKorvelUpdateList> all(TPDList::CreateAll<TpdKorvelUpdateList>(jobs, &TpdKorvelUpdate::Class()));
    if (all->LocateByID(false, next))
        all->Current()->RunChained(started);
}

// Stores the run in two transactions, the class statement first and DateDone second, and writes
// the text log last. If storing raises, the log gets no entry.
void TpdKorvelUpdate::RecordRun(TDMSession *jobs)
{
    {
        const TDateTime now = TDateTime::Now();
        const QVariantList names{QStringLiteral("ProcID"), QStringLiteral("UpdateVersion"), QStringLiteral("DateDone")};
        const QVariantList values{IDValue(GetID()), UpdateVersion(), QVariant::fromValue(now)};
        TTransactionGuard transaction(jobs);
        TSQLParams params;
        // Names and values are matched by position, so both lists must keep the same order and
        // length.
        for (int i = 0; i < names.size(); ++i)
            params.SetValue(names.at(i).toString(), values.at(i));
        const std::unique_ptr<TSQLQuery> query = jobs->CreateQuery();
        OpenClassSQLFile(jobs, &TpdKorvelUpdate::Class(), query.get(), values, names,
                         QStringLiteral("UpdateKorvelUpdateProc"), &params);
        transaction.Commit();
    }

    const TDateTime doneAt = TDateTime::Now();
    {
        TTransactionGuard transaction(jobs);
        if (GetSession() == jobs) {
            SetDateDone(doneAt);
            Save();
        } else {
            // A job of another session (a process's link) is saved through
            // its row in the job session, and shows the time it keeps.
            TFWPtr<TpdKorvelUpdate> own(TPDObject::CreateById<TpdKorvelUpdate>(jobs, GetID()));
            own->SetDateDone(doneAt);
            own->Save();
            // With loading on, the new time on this object does not count as an edit; its row was
            // already saved through the other object. The former state is put back, as the job may
            // have been loading before.
            const bool wasLoading = Loading();
            SetLoading(true);
            SetDateDone(doneAt);
            SetLoading(wasLoading);
        }
        transaction.Commit();
    }

    const QString crlf = QStringLiteral("\r\n");
    // DateDone() was set in both branches above, so the record shows this run's time and not the
    // previous one.
    const QString record = crlf + QStringLiteral("Запуск проц-ры: ") + NameRus() + QLatin1Char('(') + Name() +
                           QLatin1Char(')') + crlf + QStringLiteral("Время: ") + DateTimeToStr(TDateTime::Now()) +
                           crlf + QStringLiteral("Пользователь: ") + jobs->UserName + crlf +
                           QStringLiteral("Время запуска : ") + DateTimeToStr(DateDone()) + crlf + crlf + crlf;
    AppendTextToFile(QDir(ProgramFolder()).filePath(QStringLiteral("timer.log")), record);
}

// --- the list of jobs ---

TpdKorvelUpdateList *TpdKorvelUpdateList::CreateForUser(TFWObject *session, bool onlyMine, int typeProc)
{
    TFWPtr<TpdKorvelUpdateList> list(TPDList::CreateAll<TpdKorvelUpdateList>(session, &TpdKorvelUpdate::Class()));
    QStringList mine;
    if (onlyMine) {
        // Without a session user the names stay empty, and only jobs with no User pass the filter.
        if (TpdUserGroup *user = SessionUser()) {
            mine << user->Name();
            TpdUserGroupList *groups = user->AllGroups();
            for (int i = 0; i < groups->GetCount(); ++i)
                mine << static_cast<TpdUserGroup *>(groups->GetItem(i))->Name();
        }
    }
    // Goes backwards, so that a freed job shifts only places already visited.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        TpdKorvelUpdate *job = list->Item(i);
        const bool foreign = onlyMine && !job->User().isEmpty() && !mine.contains(job->User());
        const bool otherKind = typeProc != 0 && job->TypeProc()->ValueIndex() != typeProc;
        if (foreign || otherKind)
            job->Free();
    }
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdKorvelUpdate *job = list->Item(i);
        // Derived facts: the job stays unchanged.
        const bool wasLoading = job->Loading();
        job->SetLoading(true);
        // Restores the state at the end of each pass, also when the refresh raises.
        const auto restore = qScopeGuard([&] { job->SetLoading(wasLoading); });
        job->RefreshProcInfo();
    }
    return list.release();
}

// --- the process's links ---

void TpdFlowProcessUpdate::SetKorvelUpdateId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_korvelUpdateId, m_korvelUpdate), m_korvelUpdate, value) || !IsIdle() ||
        value.isNull())
        return;
    // The jobs the user of the work session may see.
    TFWPtr<TpdKorvelUpdateList> visible(TpdKorvelUpdateList::CreateForUser(GetSession()->Context().Work(), true, 0));
    // For a job the user may not see, just the identifier is kept.
    if (visible->LocateByID(false, value))
        AttachKorvelUpdate(visible->Current());
}

void TpdFlowProcessUpdate::AttachKorvelUpdate(TpdKorvelUpdate *job)
{
    // The same job attached again must not be freed before it is used below.
    if (m_korvelUpdate && m_korvelUpdate != job)
        m_korvelUpdate->Free();
    // The callers free their list right afterwards; the new parent is what keeps the job alive.
    job->SetParent(this);
    m_korvelUpdate = job;
    // Set directly, because SetKorvelUpdateId would look the job up and attach it again.
    m_korvelUpdateId = job->GetID();
}

TObjectID TpdFlowProcessUpdate::FlowProcessInId() const
{
    return ObjectIDDef(m_processIn, m_processInId);
}

void TpdFlowProcessUpdate::SetFlowProcessInId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_processInId, m_processIn), m_processIn, value);
}

TpdProcessIn *TpdFlowProcessUpdate::FlowProcessIn()
{
    return GetRefObject(m_processIn, m_processInId);
}

TpdFlowProcessUpdateList *TpdFlowProcessUpdateList::CreateForProcess(TFWObject *owner, TObjectID processInID)
{
    TFWPtr<TpdFlowProcessUpdateList> links(FillFromMapper<TpdFlowProcessUpdateList, TdmFlowProcessUpdate>(
        owner, TpdFlowProcessUpdate::Class(),
        [&](TdmFlowProcessUpdate *mapper) { mapper->SelectByProcess(processInID); }));
    TDMSession *work = links->GetSession() ? links->GetSession()->Context().Work() : nullptr;
    if (links->GetCount() == 0 || !work)
        return links.release();
    // The jobs the user of the work session may see are loaded once; other
    // links load their job when it is first asked for.
    TFWPtr<TpdKorvelUpdateList> visible(TpdKorvelUpdateList::CreateForUser(work, true, 0));
    for (int i = 0; i < links->GetCount(); ++i) {
        TpdFlowProcessUpdate *link = links->Item(i);
        if (visible->LocateByID(false, link->KorvelUpdateId()))
            link->AttachKorvelUpdate(visible->Current());
    }
    return links.release();
}

void RunProcessUpdates(TFWObject *owner, TObjectID processInID)
{
    TFWPtr<TpdFlowProcessUpdateList> links(TpdFlowProcessUpdateList::CreateForProcess(owner, processInID));
    for (int i = 0; i < links->GetCount(); ++i) {
        TpdFlowProcessUpdate *link = links->Item(i);
        // Jobs the user may not see run too: visibility decides only how a job is loaded. Each
        // link starts a chain with a set of its own, so a job reached from two links runs twice.
        if (!link->KorvelUpdateId().isNull())
            link->KorvelUpdate()->Run();
    }
}
