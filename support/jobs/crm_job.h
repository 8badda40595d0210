#pragma once

// A support job: a request about a program product, raised by an employee
// for a client organisation or person, sent to a department or an employee,
// done by one employee and verified by another. The job keeps its own change
// history: while a dialog edits it (history mode 1), every change of the
// people it is sent to, done by and verified by, and of its status, adds an
// entry naming the editing user's employee.

#include "fw_typed_pdlist.h"
#include "jobs/crm_books.h"
#include "org/ref_org.h"
#include "pattern/flow_pd_pattern.h"
#include "shell_states.h"
#include "sql/sql_object3.h"
#include "staff/ref_employes.h"

class TPickObject;

// Task-tree numbers of the job list and of the CRM monitor.
constexpr int CrmJobListNum = 20002;
constexpr int CrmMonitorNum = 12092;

// One history entry as the job forms show it.
struct TCrmHistoryEntry
{
    QString Author;
    QString Time;
    QString Text;
};

class TpdCrmJob : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdCrmJob, TPDObject)
    Q_PROPERTY(TObjectID CrmJobParentId READ CrmJobParentId WRITE SetCrmJobParentId)
    Q_PROPERTY(TpdCrmJob *CrmJobParent READ CrmJobParent)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID ProcessStatusId READ ProcessStatusId WRITE SetProcessStatusId)
    Q_PROPERTY(double Alarm READ Alarm WRITE SetAlarm)
    Q_PROPERTY(TObjectID CrmIssueTypeId READ CrmIssueTypeId WRITE SetCrmIssueTypeId)
    Q_PROPERTY(TpdCrmIssueType *CrmIssueType READ CrmIssueType)
    Q_PROPERTY(TPickObject *Priority READ Priority)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString Comment READ Comment WRITE SetComment)
    Q_PROPERTY(QString Attachment READ Attachment WRITE SetAttachment)
    Q_PROPERTY(QString AttachmentSource READ AttachmentSource WRITE SetAttachmentSource)
    Q_PROPERTY(TDateTime DatSpecified READ DatSpecified WRITE SetDatSpecified)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID EmployesReportedId READ EmployesReportedId WRITE SetEmployesReportedId)
    Q_PROPERTY(TpdEmployes *EmployesReported READ EmployesReported)
    Q_PROPERTY(TObjectID PdrAssignId READ PdrAssignId WRITE SetPdrAssignId)
    Q_PROPERTY(TpdPdr *PdrAssign READ PdrAssign)
    Q_PROPERTY(TObjectID EmployesAssignId READ EmployesAssignId WRITE SetEmployesAssignId)
    Q_PROPERTY(TpdEmployes *EmployesAssign READ EmployesAssign)
    Q_PROPERTY(TDateTime DateEnd READ DateEnd WRITE SetDateEnd)
    Q_PROPERTY(TObjectID EmployesCompletedId READ EmployesCompletedId WRITE SetEmployesCompletedId)
    Q_PROPERTY(TpdEmployes *EmployesCompleted READ EmployesCompleted)
    Q_PROPERTY(QString Resolution READ Resolution WRITE SetResolution)
    Q_PROPERTY(TObjectID EmploesVerifiedId READ EmploesVerifiedId WRITE SetEmploesVerifiedId)
    Q_PROPERTY(TpdEmployes *EmploesVerified READ EmploesVerified)
    Q_PROPERTY(TDateTime ProblemTime READ ProblemTime WRITE SetProblemTime)
    Q_PROPERTY(int ProblemTimeHour READ ProblemTimeHour WRITE SetProblemTimeHour)
    Q_PROPERTY(int ProblemTimeMin READ ProblemTimeMin WRITE SetProblemTimeMin)
    Q_PROPERTY(int TimeMin READ TimeMin WRITE SetTimeMin)
    Q_PROPERTY(TObjectID CrmApproveTempLinesId READ CrmApproveTempLinesId WRITE SetCrmApproveTempLinesId)
    Q_PROPERTY(double State READ State WRITE SetState)
    Q_PROPERTY(QString History READ History WRITE SetHistory)
    Q_PROPERTY(TObjectID CrmProgramID READ CrmProgramID WRITE SetCrmProgramID)
    Q_PROPERTY(TpdCrmProgram *CrmProgram READ CrmProgram)
    Q_PROPERTY(TPickObject *Status READ Status)
    Q_PROPERTY(TObjectID PeopleClientID READ PeopleClientID WRITE SetPeopleClientID)
    Q_PROPERTY(TpdPeople *PeopleClient READ PeopleClient)
    Q_PROPERTY(TObjectID FlowPatternID READ FlowPatternID WRITE SetFlowPatternID)
    Q_PROPERTY(TpdFlowPattern *FlowPattern READ FlowPattern)
    Q_PROPERTY(TObjectID FlowMonitorLineID READ FlowMonitorLineID WRITE SetFlowMonitorLineID)
    Q_PROPERTY(TpdFlowMonitorLine *FlowMonitorLine READ FlowMonitorLine)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    // The display texts of the references, as the forms show them.
    Q_PROPERTY(QString CrmIssueTypeName READ CrmIssueTypeName)
    Q_PROPERTY(QString CrmIssueTypeKod READ CrmIssueTypeKod)
    Q_PROPERTY(QString CrmProgramName READ CrmProgramName)
    Q_PROPERTY(QString CrmProgramShortName READ CrmProgramShortName)
    Q_PROPERTY(QString OrgName READ OrgName)
    Q_PROPERTY(QString EmployesReportedName READ EmployesReportedName)
    Q_PROPERTY(QString EmployesReportedEmail READ EmployesReportedEmail)
    Q_PROPERTY(QString PdrAssignName READ PdrAssignName)
    Q_PROPERTY(QString EmployesAssignName READ EmployesAssignName)
    Q_PROPERTY(QString EmployesAssignEmail READ EmployesAssignEmail)
    Q_PROPERTY(QString EmployesCompletedName READ EmployesCompletedName)
    Q_PROPERTY(QString EmploesVerifiedName READ EmploesVerifiedName)
    Q_PROPERTY(QString PeopleClientName READ PeopleClientName)
    Q_PROPERTY(QString FlowPatternName READ FlowPatternName)
    Q_PROPERTY(QString ConditionName READ ConditionName)
    Q_PROPERTY(QString PriorityName READ PriorityName)
    Q_PROPERTY(QString StatusName READ StatusName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("CRM задания"); }
    static int GetTreeNodeID() { return CrmJobListNum; }

    // Status indexes the rules name.
    enum TStatusIndex
    {
        stNew = 0,
        stReceived = 1,
        stPostponed = 2,
        stDone = 3,
        stChecking = 4,
        stClosed = 5
    };
    static const QStringList &PriorityNames();
    static const QStringList &StatusNames();
    // Separates the entries of History; the fields of an entry are separated
    // by tabs.
    static constexpr QChar HistorySeparator = QChar(2);
    // The characters the stored history keeps.
    static constexpr int HistorySize = 2000;
    // The entries of a history text, empty entries left out.
    static QList<TCrmHistoryEntry> SplitHistory(const QString &history);

    // Mode 1 records the changes from now on, as the editing user's
    // employee (the user's MOL); any other mode records none.
    void SetHistoryMode(int mode);
    int HistoryMode() const { return m_historyMode; }
    QString HistoryAuthor() const { return m_historyAuthor; }
    // Appends an entry "label изменен с old на new" in history mode 1 on an
    // idle job; the oldest entries are dropped when the text would not fit
    // its column.
    void AddHistory(const QString &label, const QString &oldValue, const QString &newValue);

    TObjectID CrmJobParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetCrmJobParentId(TObjectID value);
    TpdCrmJob *CrmJobParent();
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID ProcessStatusId() const { return m_processStatusId; }
    void SetProcessStatusId(TObjectID value) { SetIDValue(m_processStatusId, value); }
    double Alarm() const { return m_alarm; }
    void SetAlarm(double value) { SetFloatValue(m_alarm, value); }
    TObjectID CrmIssueTypeId() const { return ObjectIDDef(m_issueType, m_issueTypeId); }
    void SetCrmIssueTypeId(TObjectID value);
    TpdCrmIssueType *CrmIssueType();
    TPickObject *Priority();
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString Comment() const { return m_comment; }
    void SetComment(const QString &value) { SetStringValue(m_comment, value); }
    QString Attachment() const { return m_attachment; }
    void SetAttachment(const QString &value) { SetStringValue(m_attachment, value); }
    QString AttachmentSource() const { return m_attachmentSource; }
    void SetAttachmentSource(const QString &value) { SetStringValue(m_attachmentSource, value); }
    TDateTime DatSpecified() const { return m_datSpecified; }
    void SetDatSpecified(TDateTime value) { SetDateTimeValue(m_datSpecified, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value);
    TpdOrg *Org();
    TObjectID EmployesReportedId() const { return ObjectIDDef(m_reported, m_reportedId); }
    void SetEmployesReportedId(TObjectID value);
    TpdEmployes *EmployesReported();
    TObjectID PdrAssignId() const { return ObjectIDDef(m_pdrAssign, m_pdrAssignId); }
    void SetPdrAssignId(TObjectID value);
    TpdPdr *PdrAssign();
    TObjectID EmployesAssignId() const { return ObjectIDDef(m_assign, m_assignId); }
    void SetEmployesAssignId(TObjectID value);
    TpdEmployes *EmployesAssign();
    TDateTime DateEnd() const { return m_dateEnd; }
    void SetDateEnd(TDateTime value) { SetDateTimeValue(m_dateEnd, value); }
    TObjectID EmployesCompletedId() const { return ObjectIDDef(m_completed, m_completedId); }
    void SetEmployesCompletedId(TObjectID value);
    TpdEmployes *EmployesCompleted();
    QString Resolution() const { return m_resolution; }
    void SetResolution(const QString &value) { SetStringValue(m_resolution, value); }
    TObjectID EmploesVerifiedId() const { return ObjectIDDef(m_verified, m_verifiedId); }
    void SetEmploesVerifiedId(TObjectID value);
    TpdEmployes *EmploesVerified();
    // Only the time of day counts: the hours and minutes spent.
    TDateTime ProblemTime() const { return m_problemTime; }
    void SetProblemTime(TDateTime value) { SetDateTimeValue(m_problemTime, value); }
    int ProblemTimeHour() const;
    void SetProblemTimeHour(int value);
    int ProblemTimeMin() const;
    void SetProblemTimeMin(int value);
    // The minutes of the last piece of work; a change adds the difference to
    // the time spent.
    int TimeMin() const { return m_timeMin; }
    void SetTimeMin(int value);
    TObjectID CrmApproveTempLinesId() const { return m_approveLinesId; }
    void SetCrmApproveTempLinesId(TObjectID value) { SetIDValue(m_approveLinesId, value); }
    double State() const { return m_state; }
    void SetState(double value) { SetFloatValue(m_state, value); }
    QString History() const { return m_history; }
    void SetHistory(const QString &value) { SetStringValue(m_history, value); }
    TObjectID CrmProgramID() const { return ObjectIDDef(m_program, m_programId); }
    void SetCrmProgramID(TObjectID value);
    TpdCrmProgram *CrmProgram();
    // Set by name, the status runs its rules (see SetStatusByName); its
    // ValueIndex is stored as it is.
    TPickObject *Status();
    TObjectID PeopleClientID() const { return ObjectIDDef(m_peopleClient, m_peopleClientId); }
    void SetPeopleClientID(TObjectID value);
    TpdPeople *PeopleClient();
    TObjectID FlowPatternID() const { return ObjectIDDef(m_pattern, m_patternId); }
    void SetFlowPatternID(TObjectID value);
    TpdFlowPattern *FlowPattern();
    TObjectID FlowMonitorLineID() const { return ObjectIDDef(m_monitorLine, m_monitorLineId); }
    void SetFlowMonitorLineID(TObjectID value);
    TpdFlowMonitorLine *FlowMonitorLine();
    TObjectID ConditionID() const { return ObjectIDDef(m_condition, m_conditionId); }
    // On an idle job the status index becomes the state's integer code.
    void SetConditionID(TObjectID value);
    TpdCondition *Condition();

    // Index of the status and the priority (0 when not yet made).
    int StatusIndex();
    int PriorityIndex();
    // The status by its index, without the rules.
    void SetStatusIndex(int index);
    void SetPriorityIndex(int index);
    // The status by its name with its rules: DateEnd today, the done-by,
    // verified-by or sent-to employee set to the user's for "Выполнено",
    // "Завершено" and "Отложить", and a "Статус" history entry.
    void SetStatusByName(const QString &name);

    // The issue type's code and the identifier padded to 10 digits.
    QString NumberText();

    // Display texts of the references; empty without one.
    QString CrmIssueTypeName();
    QString CrmIssueTypeKod();
    QString CrmProgramName();
    QString CrmProgramShortName();
    QString OrgName();
    QString EmployesReportedName();
    QString EmployesReportedEmail();
    QString PdrAssignName();
    QString EmployesAssignName();
    QString EmployesAssignEmail();
    QString EmployesCompletedName();
    QString EmploesVerifiedName();
    QString PeopleClientName();
    QString FlowPatternName();
    QString ConditionName();
    QString PriorityName();
    QString StatusName();

protected:
    TpdCrmJob() = default;

private:
    // Stores a reference that keeps history: label and display texts of the
    // old and new records; reports whether the identifier changed.
    template<class T>
    bool SetHistoryRef(TObjectID &field, T *&ref, TObjectID value, const QString &label);
    void OnStatusName(int oldIndex, int newIndex);
    void SetProblemTimeParts(int hour, int minute);

    int m_historyMode = 0;
    QString m_historyAuthor;

    TObjectID m_parentId;
    TpdCrmJob *m_parent = nullptr;
    TDateTime m_dat;
    TObjectID m_processStatusId;
    double m_alarm = 0;
    TObjectID m_issueTypeId;
    TpdCrmIssueType *m_issueType = nullptr;
    TPickObject *m_priority = nullptr;
    QString m_description;
    QString m_comment;
    QString m_attachment;
    QString m_attachmentSource;
    TDateTime m_datSpecified;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_reportedId;
    TpdEmployes *m_reported = nullptr;
    TObjectID m_pdrAssignId;
    TpdPdr *m_pdrAssign = nullptr;
    TObjectID m_assignId;
    TpdEmployes *m_assign = nullptr;
    TDateTime m_dateEnd;
    TObjectID m_completedId;
    TpdEmployes *m_completed = nullptr;
    QString m_resolution;
    TObjectID m_verifiedId;
    TpdEmployes *m_verified = nullptr;
    TDateTime m_problemTime;
    int m_timeMin = 0;
    TObjectID m_approveLinesId;
    double m_state = 0;
    QString m_history;
    TObjectID m_programId;
    TpdCrmProgram *m_program = nullptr;
    TPickObject *m_status = nullptr;
    TObjectID m_peopleClientId;
    TpdPeople *m_peopleClient = nullptr;
    TObjectID m_patternId;
    TpdFlowPattern *m_pattern = nullptr;
    TObjectID m_monitorLineId;
    TpdFlowMonitorLine *m_monitorLine = nullptr;
    TObjectID m_conditionId;
    TpdCondition *m_condition = nullptr;
};

class TpdCrmJobList : public TTypedPDList<TpdCrmJob>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdCrmJobList, TPDList)

protected:
    TpdCrmJobList() = default;
};

class TdmCrmJob : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmCrmJob)

public:
    QString GetTableName() override { return QStringLiteral("crm_job"); }
    QString GetIDFieldName() override { return QStringLiteral("crm_job_id"); }

protected:
    explicit TdmCrmJob(TDMSession *session);
};

// The classes and their mappers; safe to call again.
void RegisterCrmJobs();
