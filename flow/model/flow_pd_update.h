#pragma once

// Update jobs: stored runs of one procedure of the update-job registry with
// the address, path, parameters, notification and mailing list it needs and
// the schedule the shell runs it by; and the jobs a business process runs
// after one of its documents is closed.

#include "model/flow_pd_mail_export.h"
#include "model/flow_process.h"

#include <QSet>
#include <QString>

class TDMSession;

// When a job runs (TypeObject).
enum TKorvelUpdateRun
{
    kurByHand = 0,
    kurEveryMinutes = 1,
    kurAtLogin = 2,
    kurAtExit = 3,
    kurDaily = 4
};

QStringList KorvelUpdateRunNames();
QStringList KorvelUpdateProcKindNames();

class TpdKorvelUpdate : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelUpdate, TPDObject)
    Q_CLASSINFO("MemoryOnly", "Version")
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString NameRus READ NameRus WRITE SetNameRus)
    Q_PROPERTY(QString Version READ Version)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TPickObject *TypeProc READ TypeProc)
    Q_PROPERTY(int Minutes READ Minutes WRITE SetMinutes)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(TDateTime DateRun READ DateRun WRITE SetDateRun)
    Q_PROPERTY(TDateTime TimeRun READ TimeRun WRITE SetTimeRun)
    Q_PROPERTY(TDateTime DateDone READ DateDone WRITE SetDateDone)
    Q_PROPERTY(QString User READ User WRITE SetUser)
    Q_PROPERTY(QString UserMessage READ UserMessage WRITE SetUserMessage)
    Q_PROPERTY(QString Path READ Path WRITE SetPath)
    Q_PROPERTY(QString Params READ Params WRITE SetParams)
    Q_PROPERTY(double SortIndex READ SortIndex WRITE SetSortIndex)
    Q_PROPERTY(QString UpdateVersion READ UpdateVersion WRITE SetUpdateVersion)
    Q_PROPERTY(TObjectID NextProcId READ NextProcId WRITE SetNextProcId)
    Q_PROPERTY(TpdKorvelUpdate *NextProc READ NextProc)
    Q_PROPERTY(int InMainForm READ InMainForm WRITE SetInMainForm)
    Q_PROPERTY(TObjectID FlowMailExpId READ FlowMailExpId WRITE SetFlowMailExpId)
    Q_PROPERTY(TpdFlowMailExport *FlowMailExp READ FlowMailExp)
    Q_PROPERTY(int OnlyError READ OnlyError WRITE SetOnlyError)

public:
    static QString GetClassCaption() { return QStringLiteral("Таймер"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.8$"); }

    QString Name() const { return m_name; }
    // A different procedure on an idle job starts it afresh: no stored
    // version, both picks at 0, caption and revision of the new procedure.
    void SetName(const QString &value);
    QString NameRus() const { return m_nameRus; }
    void SetNameRus(const QString &value) { SetStringValue(m_nameRus, value); }
    QString Version() const { return m_version; }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TPickObject *TypeObject();
    TPickObject *TypeProc();
    int Minutes() const { return m_minutes; }
    void SetMinutes(int value) { SetIntegerValue(m_minutes, value); }
    QString URL() const { return m_url; }
    void SetURL(const QString &value) { SetStringValue(m_url, value); }
    TDateTime DateRun() const { return m_dateRun; }
    void SetDateRun(TDateTime value) { SetDateTimeValue(m_dateRun, value); }
    TDateTime TimeRun() const { return m_timeRun; }
    void SetTimeRun(TDateTime value) { SetDateTimeValue(m_timeRun, value); }
    TDateTime DateDone() const { return m_dateDone; }
    void SetDateDone(TDateTime value) { SetDateTimeValue(m_dateDone, value); }
    QString User() const { return m_user; }
    void SetUser(const QString &value) { SetStringValue(m_user, value); }
    QString UserMessage() const { return m_userMessage; }
    void SetUserMessage(const QString &value) { SetStringValue(m_userMessage, value); }
    QString Path() const { return m_path; }
    void SetPath(const QString &value) { SetStringValue(m_path, value); }
    QString Params() const { return m_params; }
    void SetParams(const QString &value) { SetStringValue(m_params, value); }
    double SortIndex() const { return m_sortIndex; }
    void SetSortIndex(double value) { SetFloatValue(m_sortIndex, value); }
    QString UpdateVersion() const { return m_updateVersion; }
    void SetUpdateVersion(const QString &value) { SetStringValue(m_updateVersion, value); }
    TObjectID NextProcId() const { return ObjectIDDef(m_nextProc, m_nextProcId); }
    void SetNextProcId(TObjectID value) { SetRefIDValue(SyncRefID(m_nextProcId, m_nextProc), m_nextProc, value); }
    TpdKorvelUpdate *NextProc() { return GetRefObject(m_nextProc, m_nextProcId); }
    int InMainForm() const { return m_inMainForm; }
    void SetInMainForm(int value) { SetIntegerValue(m_inMainForm, value); }
    TObjectID FlowMailExpId() const { return ObjectIDDef(m_mailExport, m_mailExportId); }
    void SetFlowMailExpId(TObjectID value);
    TpdFlowMailExport *FlowMailExp();
    int OnlyError() const { return m_onlyError; }
    void SetOnlyError(int value) { SetIntegerValue(m_onlyError, value); }

    // The scheduler's count of minutes left for a job run every N minutes.
    int MinutesLeft = 0;

    // Caption and revision of the registered procedure of Name (exact
    // name); nothing changes when it is not registered.
    void RefreshProcInfo();
    // Runs the procedure in the job session, records a successful run and
    // starts the chained job. The procedure's exceptions reach the caller.
    void Run();

protected:
    TpdKorvelUpdate() = default;

private:
    // started: the jobs this chain has run, so that a circle of jobs ends.
    void RunChained(QSet<TObjectID> &started);
    void RecordRun(TDMSession *jobSession);

    QString m_name;
    QString m_nameRus;
    QString m_version;
    QString m_info;
    TPickObject *m_typeObject = nullptr;
    TPickObject *m_typeProc = nullptr;
    int m_minutes = 0;
    QString m_url;
    TDateTime m_dateRun;
    TDateTime m_timeRun;
    TDateTime m_dateDone;
    QString m_user;
    QString m_userMessage;
    QString m_path;
    QString m_params;
    double m_sortIndex = 0;
    QString m_updateVersion;
    TObjectID m_nextProcId;
    TpdKorvelUpdate *m_nextProc = nullptr;
    int m_inMainForm = 0;
    TObjectID m_mailExportId;
    TpdFlowMailExport *m_mailExport = nullptr;
    int m_onlyError = 0;
};

class TpdKorvelUpdateList : public TTypedPDList<TpdKorvelUpdate>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelUpdateList, TPDList)

public:
    // The session's jobs; with onlyMine those of everybody, of the current
    // user and of the user's groups; with typeProc not 0 those of that kind.
    // The procedure facts of every job left are refreshed.
    static TpdKorvelUpdateList *CreateForUser(TFWObject *session, bool onlyMine, int typeProc);

protected:
    TpdKorvelUpdateList() = default;
};

// A job a process runs after one of its documents is closed.
class TpdFlowProcessUpdate : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowProcessUpdate, TPDObject)
    Q_PROPERTY(TObjectID KorvelUpdateId READ KorvelUpdateId WRITE SetKorvelUpdateId)
    Q_PROPERTY(TpdKorvelUpdate *KorvelUpdate READ KorvelUpdate)
    Q_PROPERTY(TObjectID FlowProcessInId READ FlowProcessInId WRITE SetFlowProcessInId)
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TObjectID KorvelUpdateId() const { return ObjectIDDef(m_korvelUpdate, m_korvelUpdateId); }
    // A new job on an idle link is attached at once when the current user
    // may see it.
    void SetKorvelUpdateId(TObjectID value);
    TpdKorvelUpdate *KorvelUpdate() { return GetRefObject(m_korvelUpdate, m_korvelUpdateId); }
    TObjectID FlowProcessInId() const;
    void SetFlowProcessInId(TObjectID value);
    TpdProcessIn *FlowProcessIn();

    // Takes job (one the link's job list loaded) as the link's own job.
    void AttachKorvelUpdate(TpdKorvelUpdate *job);

protected:
    TpdFlowProcessUpdate() = default;

private:
    TObjectID m_korvelUpdateId;
    TpdKorvelUpdate *m_korvelUpdate = nullptr;
    TObjectID m_processInId;
    TpdProcessIn *m_processIn = nullptr;
};

class TpdFlowProcessUpdateList : public TTypedPDList<TpdFlowProcessUpdate>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowProcessUpdateList, TPDList)

public:
    // The links of process processInID, owned by owner; the jobs the current
    // user may see come attached.
    static TpdFlowProcessUpdateList *CreateForProcess(TFWObject *owner, TObjectID processInID);

protected:
    TpdFlowProcessUpdateList() = default;
};

// Runs the jobs linked to a process, in the order of its link list; the
// first failing job's exception reaches the caller.
void RunProcessUpdates(TFWObject *owner, TObjectID processInID);

// Appends text and a line break to a file (made when missing); an empty
// text writes nothing.
void AppendTextToFile(const QString &fileName, const QString &text);
