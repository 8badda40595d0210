/*
 * Applies the rules of a support job and maps the job, its issue type and its program to their
 * tables. A reference is an identifier paired with a cached pointer: setters change the pair,
 * getters look the record up on demand. Follow-up effects, such as filling the end date, the
 * organisation or the time spent, run only while IsIdle() holds; otherwise the reference setters
 * just store the value. A status set by name reaches OnStatusName, which calls the people setters,
 * and these go through SetHistoryRef to AddHistory. Entries are recorded only after
 * SetHistoryMode(1).
 */
#include "jobs/crm_job.h"

#include "fwobject.h"
#include "org/ref_org.h"
#include "pattern/flow_pd_pattern.h"
#include "shell_session.h"
#include "shell_states.h"
#include "sql/sql_session.h"
#include "staff/ref_employes.h"
#include "txt/fw_pd_txt.h"

#include <cmath>

namespace {

constexpr int MinutesPerDay = 24 * 60;

// The time of day of a value in whole minutes (the date part and seconds
// left out).
int MinuteOfDay(TDateTime value)
{
    // floor gives a fraction from 0 up for negative values too. Rounding absorbs the binary error
    // of day fractions: 10:30 may come out as 629.9999 and would be cut to 629. The remainder
    // turns a value rounded up to 1440 into 0.
    const double days = value.value();
    const double fraction = days - std::floor(days);
    return int(std::lround(fraction * MinutesPerDay)) % MinutesPerDay;
}

// The name belongs to the person record behind the employee, so both a null employee and one
// without a person give an empty text.
QString EmployeeName(TpdEmployes *employee)
{
    return employee && !employee->PeopleID().isNull() ? employee->People()->Name() : QString();
}

QString EmployeeEmail(TpdEmployes *employee)
{
    return employee && !employee->PeopleID().isNull() ? employee->People()->Email() : QString();
}

// The two overloads let the SetHistoryRef template pick the text by the type of the reference; a
// further type used there needs its own overload.
QString DisplayText(TpdPdr *pdr)
{
    return pdr ? pdr->Name() : QString();
}

QString DisplayText(TpdEmployes *employee)
{
    return EmployeeName(employee);
}

} // namespace

const QStringList &TpdCrmJob::PriorityNames()
{
    // The position in this list is what the Priority column stores, so reordering or inserting
    // names changes the meaning of saved jobs.
    static const QStringList names{QStringLiteral("Срочно"), QStringLiteral("Высокий"), QStringLiteral("Средний"),
                                   QStringLiteral("Низкий"), QStringLiteral("На потом")};
    return names;
}

const QStringList &TpdCrmJob::StatusNames()
{
    // The order must match TStatusIndex, since OnStatusName uses one index for both: position 3,
    // "Выполнено", is stDone. The same index is stored in the status column.
    static const QStringList names{QStringLiteral("Новое"),       QStringLiteral("Получено"),
                                   QStringLiteral("Отложить"),    QStringLiteral("Выполнено"),
                                   QStringLiteral("На проверке"), QStringLiteral("Завершено")};
    return names;
}

QList<TCrmHistoryEntry> TpdCrmJob::SplitHistory(const QString &history)
{
    QList<TCrmHistoryEntry> entries;
    for (const QString &entry : history.split(HistorySeparator)) {
        // Splitting an empty history still yields one empty piece, which would otherwise become a
        // blank entry.
        if (entry.isEmpty())
            continue;
        const QStringList fields = entry.split(QLatin1Char('\t'));
        // value() gives an empty string for a field that is not there, so an entry of only two
        // fields gets an empty Text instead of failing. Fields after the third are ignored.
        entries.append({fields.value(0), fields.value(1), fields.value(2)});
    }
    return entries;
}

void TpdCrmJob::SetHistoryMode(int mode)
{
    m_historyMode = mode;
    // The author is read once here and reused for each entry until the next call. If the MOL is
    // not an employee, the cast gives null and the author stays empty.
    m_historyAuthor = EmployeeName(dynamic_cast<TpdEmployes *>(GetMol(GetSession())));
}

void TpdCrmJob::AddHistory(const QString &label, const QString &oldValue, const QString &newValue)
{
    if (m_historyMode != 1 || !IsIdle())
        return;
    QString history = m_history;
    if (!history.isEmpty())
        history += HistorySeparator;
    history += m_historyAuthor + QLatin1Char('\t') + DateTimeToStr(TDateTime::Now()) + QLatin1Char('\t') + label +
               QStringLiteral(" изменен с ") + oldValue + QStringLiteral(" на ") + newValue;
    // The column holds HistorySize characters: the oldest entries give way,
    // so that a long-lived job can still be saved.
    while (history.size() > HistorySize) {
        // Each pass cuts the first entry together with its separator. For example, 1990 characters
        // plus a separator and a 60-character entry make 2051; dropping an 80-character first
        // entry leaves 1970. A single entry that is still too long has no separator and keeps only
        // its last HistorySize characters, so it loses its beginning.
        const qsizetype next = history.indexOf(HistorySeparator);
        history = next < 0 ? history.right(HistorySize) : history.mid(next + 1);
    }
    SetHistory(history);
}

// Returns true only for a real change, which callers use to decide on further effects. The display
// texts are looked up whatever the history mode, because AddHistory tests the mode only
// afterwards.
template<class T>
bool TpdCrmJob::SetHistoryRef(TObjectID &field, T *&ref, TObjectID value, const QString &label)
{
    SyncRefID(field, ref);
    if (field == value)
        return false;
    // On a job that is not idle the value is stored without looking up either record or adding an
    // entry.
    if (!IsIdle())
        return SetRefIDValue(field, ref, value);
    // The old text has to be taken before the identifier is overwritten, because GetRefObject
    // works from the current field.
    const QString oldText = field.isNull() ? QString() : DisplayText(GetRefObject(ref, field));
    SetRefIDValue(field, ref, value);
    const QString newText = value.isNull() ? QString() : DisplayText(GetRefObject(ref, field));
    AddHistory(label, oldText, newText);
    return true;
}

void TpdCrmJob::SetCrmJobParentId(TObjectID value)
{
    // The identifier and its pointer are always passed together, so that the cached record cannot
    // be left behind by a new identifier. The plain reference setters below follow the same
    // pattern.
    SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value);
}

TpdCrmJob *TpdCrmJob::CrmJobParent()
{
    return GetRefObject(m_parent, m_parentId);
}

void TpdCrmJob::SetCrmIssueTypeId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_issueTypeId, m_issueType), m_issueType, value);
}

TpdCrmIssueType *TpdCrmJob::CrmIssueType()
{
    return GetRefObject(m_issueType, m_issueTypeId);
}

TPickObject *TpdCrmJob::Priority()
{
    if (!m_priority) {
        // The pick object is made on first use, possibly by a mere read. Restoring the flag keeps
        // that from marking the job as modified.
        const bool modified = GetModified();
        m_priority = TPickObject::CreateWithNames(this, PriorityNames());
        SetModified(modified);
    }
    return m_priority;
}

void TpdCrmJob::SetOrgId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value);
}

TpdOrg *TpdCrmJob::Org()
{
    return GetRefObject(m_org, m_orgId);
}

void TpdCrmJob::SetEmployesReportedId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_reportedId, m_reported), m_reported, value);
}

TpdEmployes *TpdCrmJob::EmployesReported()
{
    return GetRefObject(m_reported, m_reportedId);
}

void TpdCrmJob::SetPdrAssignId(TObjectID value)
{
    SetHistoryRef(m_pdrAssignId, m_pdrAssign, value, QStringLiteral("Направить в подразделение"));
}

TpdPdr *TpdCrmJob::PdrAssign()
{
    return GetRefObject(m_pdrAssign, m_pdrAssignId);
}

void TpdCrmJob::SetEmployesAssignId(TObjectID value)
{
    SetHistoryRef(m_assignId, m_assign, value, QStringLiteral("Направить сотруднику"));
}

TpdEmployes *TpdCrmJob::EmployesAssign()
{
    return GetRefObject(m_assign, m_assignId);
}

void TpdCrmJob::SetEmployesCompletedId(TObjectID value)
{
    // SetHistoryRef can also report a change on a job that is not idle, so the state is tested
    // separately to leave a stored end date alone. Clearing the employee counts as a change and
    // sets the date as well.
    const bool idle = IsIdle();
    if (SetHistoryRef(m_completedId, m_completed, value, QStringLiteral("Выполнил")) && idle)
        SetDateEnd(GetDateWork());
}

TpdEmployes *TpdCrmJob::EmployesCompleted()
{
    return GetRefObject(m_completed, m_completedId);
}

void TpdCrmJob::SetEmploesVerifiedId(TObjectID value)
{
    // Same rule as for the completing employee: any change on an idle job, clearing included,
    // moves the end date to the work date.
    const bool idle = IsIdle();
    if (SetHistoryRef(m_verifiedId, m_verified, value, QStringLiteral("Проверил")) && idle)
        SetDateEnd(GetDateWork());
}

TpdEmployes *TpdCrmJob::EmploesVerified()
{
    return GetRefObject(m_verified, m_verifiedId);
}

int TpdCrmJob::ProblemTimeHour() const
{
    // For 10:30 MinuteOfDay gives 630, which splits into hour 10 here and minute 30 in
    // ProblemTimeMin.
    return MinuteOfDay(m_problemTime) / 60;
}

int TpdCrmJob::ProblemTimeMin() const
{
    return MinuteOfDay(m_problemTime) % 60;
}

void TpdCrmJob::SetProblemTimeParts(int hour, int minute)
{
    // The parts are summed as fractions of a day without a range check, so extra minutes carry
    // over: 1 hour and 75 minutes read back as 2:15. Any earlier date part is replaced.
    SetProblemTime(TDateTime(double(hour) / 24 + double(minute) / MinutesPerDay));
}

void TpdCrmJob::SetProblemTimeHour(int value)
{
    // An equal hour is ignored so that the stored value, with its date part and seconds, is not
    // rebuilt. The minutes are carried over from the current value.
    if (IsIdle() && value != ProblemTimeHour())
        SetProblemTimeParts(value, ProblemTimeMin());
}

void TpdCrmJob::SetProblemTimeMin(int value)
{
    if (IsIdle() && value != ProblemTimeMin())
        SetProblemTimeParts(ProblemTimeHour(), value);
}

void TpdCrmJob::SetTimeMin(int value)
{
    // The old minutes are needed for the difference and must be read before SetIntegerValue
    // overwrites them. With 1:50 spent, a change from 10 to 25 passes 1 hour and 65 minutes,
    // giving 2:05. On a job that is not idle the time spent is left alone, as it has its own
    // column.
    const int old = m_timeMin;
    if (!SetIntegerValue(m_timeMin, value) || !IsIdle())
        return;
    // Only the hours and minutes of the day are kept: a total past midnight
    // starts the next day's count.
    SetProblemTimeParts(ProblemTimeHour(), ProblemTimeMin() + value - old);
}

void TpdCrmJob::SetCrmProgramID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_programId, m_program), m_program, value) || !IsIdle() || value.isNull())
        return;
    // The program's description serves only as a starting text; one already entered is kept.
    if (m_description.isEmpty())
        SetDescription(CrmProgram()->Description());
}

TpdCrmProgram *TpdCrmJob::CrmProgram()
{
    return GetRefObject(m_program, m_programId);
}

TPickObject *TpdCrmJob::Status()
{
    if (!m_status) {
        const bool modified = GetModified();
        m_status = TPickObject::CreateWithNames(this, StatusNames());
        // The handler is attached after creation, so building the pick object cannot run the
        // status rules. It is also inside the saved modified flag, as in Priority().
        m_status->OnSetName = [this](int oldIndex, int newIndex) { OnStatusName(oldIndex, newIndex); };
        SetModified(modified);
    }
    return m_status;
}

int TpdCrmJob::StatusIndex()
{
    return Status()->ValueIndex();
}

int TpdCrmJob::PriorityIndex()
{
    return Priority()->ValueIndex();
}

void TpdCrmJob::SetStatusIndex(int index)
{
    Status()->SetValueIndex(index);
}

void TpdCrmJob::SetPriorityIndex(int index)
{
    Priority()->SetValueIndex(index);
}

void TpdCrmJob::SetStatusByName(const QString &name)
{
    // The pick object finds the name and calls back through OnSetName, which leads to
    // OnStatusName.
    Status()->SetName(name);
}

void TpdCrmJob::OnStatusName(int oldIndex, int newIndex)
{
    if (oldIndex == newIndex || !IsIdle())
        return;
    // Every real status change sets today's date first. The people setters below may then replace
    // it with GetDateWork(), but only if their employee actually changes, so this line must stay
    // ahead of them.
    SetDateEnd(TDateTime::fromDate(QDate::currentDate()));
    switch (newIndex) {
    case stDone:
        // A finished job is no longer assigned to anyone. Each of the three setters adds its own
        // history entry if its identifier changes.
        SetEmployesCompletedId(GetMolId());
        SetEmployesAssignId(TObjectID());
        SetPdrAssignId(TObjectID());
        break;
    case stClosed: SetEmploesVerifiedId(GetMolId()); break;
    case stPostponed: SetEmployesAssignId(GetMolId()); break;
    default: break;
    }
    // The status entry comes after those of the people it changed. value() gives an empty name for
    // an index outside the list.
    AddHistory(QStringLiteral("Статус"), StatusNames().value(oldIndex), StatusNames().value(newIndex));
}

void TpdCrmJob::SetPeopleClientID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_peopleClientId, m_peopleClient), m_peopleClient, value) || !IsIdle() ||
        value.isNull())
        return;
    // Unlike the program's description, the client's organisation replaces whatever was set
    // before, and a client without one clears it.
    SetOrgId(PeopleClient()->OrgID());
}

TpdPeople *TpdCrmJob::PeopleClient()
{
    return GetRefObject(m_peopleClient, m_peopleClientId);
}

void TpdCrmJob::SetFlowPatternID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_patternId, m_pattern), m_pattern, value);
}

TpdFlowPattern *TpdCrmJob::FlowPattern()
{
    return GetRefObject(m_pattern, m_patternId);
}

void TpdCrmJob::SetFlowMonitorLineID(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_monitorLineId, m_monitorLine), m_monitorLine, value);
}

TpdFlowMonitorLine *TpdCrmJob::FlowMonitorLine()
{
    return GetRefObject(m_monitorLine, m_monitorLineId);
}

void TpdCrmJob::SetConditionID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_conditionId, m_condition), m_condition, value) || !IsIdle() || value.isNull())
        return;
    // The condition's code is read as a status index: code "3" gives "Выполнено". Going by index
    // bypasses OnStatusName, so no employee is set and no status entry is added.
    SetStatusIndex(StrToIntStrict(Condition()->Code()));
}

TpdCondition *TpdCrmJob::Condition()
{
    return GetRefObject(m_condition, m_conditionId);
}

QString TpdCrmJob::NumberText()
{
    // With code "A" and identifier 123 the result is "A0000000123". A longer number is not cut,
    // and without an issue type only the digits remain.
    return CrmIssueTypeKod() + QStringLiteral("%1").arg(GetID().toInt(), 10, 10, QLatin1Char('0'));
}

QString TpdCrmJob::CrmIssueTypeName()
{
    // The identifier is tested first so that no record is looked up or dereferenced for an empty
    // reference. The texts below do the same.
    return CrmIssueTypeId().isNull() ? QString() : CrmIssueType()->Name();
}

QString TpdCrmJob::CrmIssueTypeKod()
{
    return CrmIssueTypeId().isNull() ? QString() : CrmIssueType()->Kod();
}

QString TpdCrmJob::CrmProgramName()
{
    return CrmProgramID().isNull() ? QString() : CrmProgram()->Name();
}

QString TpdCrmJob::CrmProgramShortName()
{
    return CrmProgramID().isNull() ? QString() : CrmProgram()->ShortName();
}

QString TpdCrmJob::OrgName()
{
    return OrgId().isNull() ? QString() : Org()->Name();
}

QString TpdCrmJob::EmployesReportedName()
{
    // EmployeeName adds a second guard, for an employee without a person record.
    return EmployesReportedId().isNull() ? QString() : EmployeeName(EmployesReported());
}

QString TpdCrmJob::EmployesReportedEmail()
{
    return EmployesReportedId().isNull() ? QString() : EmployeeEmail(EmployesReported());
}

QString TpdCrmJob::PdrAssignName()
{
    return PdrAssignId().isNull() ? QString() : PdrAssign()->Name();
}

QString TpdCrmJob::EmployesAssignName()
{
    return EmployesAssignId().isNull() ? QString() : EmployeeName(EmployesAssign());
}

QString TpdCrmJob::EmployesAssignEmail()
{
    return EmployesAssignId().isNull() ? QString() : EmployeeEmail(EmployesAssign());
}

QString TpdCrmJob::EmployesCompletedName()
{
    return EmployesCompletedId().isNull() ? QString() : EmployeeName(EmployesCompleted());
}

QString TpdCrmJob::EmploesVerifiedName()
{
    return EmploesVerifiedId().isNull() ? QString() : EmployeeName(EmploesVerified());
}

QString TpdCrmJob::PeopleClientName()
{
    return PeopleClientID().isNull() ? QString() : PeopleClient()->Name();
}

QString TpdCrmJob::FlowPatternName()
{
    return FlowPatternID().isNull() ? QString() : FlowPattern()->Name();
}

QString TpdCrmJob::ConditionName()
{
    return ConditionID().isNull() ? QString() : Condition()->Name();
}

QString TpdCrmJob::PriorityName()
{
    return Priority()->GetName();
}

QString TpdCrmJob::StatusName()
{
    return Status()->GetName();
}

// --- mappers ---

TdmCrmIssueType::TdmCrmIssueType(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("crm_issue_type"), QStringLiteral("crm_issue_type_id"),
                 &TpdCrmIssueType::staticMetaObject)
{
    const QMetaObject *pd = &TpdCrmIssueType::staticMetaObject;
    // After the property name and a 0 come the size, the referenced table (empty here) and the
    // column. The property name is text, so renaming a property in the class means changing it
    // here too.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("Def"), 0, 1, QString(), QStringLiteral("def"));
    CreateSyncedParam(pd, QStringLiteral("Attachment"), 0, 250, QString(), QStringLiteral("attachment"));
}

TdmCrmProgram::TdmCrmProgram(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("crm_program"), QStringLiteral("crm_program_id"),
                 &TpdCrmProgram::staticMetaObject)
{
    const QMetaObject *pd = &TpdCrmProgram::staticMetaObject;
    // Declared again besides the base's: the parameters are found by name,
    // so the table keeps one column of each.
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 250, QString(), QStringLiteral("Kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Ver"), 0, 250, QString(), QStringLiteral("Ver"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 2000, QString(), QStringLiteral("description"));
    CreateSyncedParam(pd, QStringLiteral("DateTo"), 0, 0, QString(), QStringLiteral("date_to"));
}

TdmCrmJob::TdmCrmJob(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdCrmJob::staticMetaObject;
    // Shortens the list below by fixing the third argument at 0. Names are converted as Latin-1,
    // so they have to stay within that set.
    const auto param = [&](const char *property, int size, const char *refTable, const char *column) {
        CreateSyncedParam(pd, QString::fromLatin1(property), 0, size, QString::fromLatin1(refTable),
                          QString::fromLatin1(column));
    };
    param("CrmJobParentId", 0, "CRM_JOB", "crm_job_parent_id");
    param("Dat", 0, "", "Dat");
    param("ChangeTime", 0, "", "Changetime");
    param("Owner", 32, "", "owner");
    param("ProcessStatusId", 0, "", "process_status_id");
    param("Alarm", 0, "", "Alarm");
    param("CrmIssueTypeId", 0, "CRM_ISSUE_TYPE", "crm_issue_type_id");
    // The dotted path goes through the pick object to its index, so the table holds a number and
    // not the displayed name.
    param("Priority.ValueIndex", 1, "", "Priority");
    param("Description", 2000, "", "description");
    param("Comment", 2000, "", "fcomment");
    param("Attachment", 250, "", "Attachment");
    param("AttachmentSource", 250, "", "attachment_source");
    param("DatSpecified", 0, "", "dat_specified");
    param("OrgId", 0, "ORG", "org_id");
    param("EmployesReportedId", 0, "EMPLOYES", "employes_reported_id");
    param("PdrAssignId", 0, "PDR", "pdr_assign_id");
    param("EmployesAssignId", 0, "EMPLOYES", "employes_assign_id");
    param("DateEnd", 0, "", "date_end");
    param("EmployesCompletedId", 0, "EMPLOYES", "employes_completed_id");
    param("Resolution", 2000, "", "resolution");
    param("EmploesVerifiedId", 0, "EMPLOYES", "emploes_verified_id");
    // Only the whole value is stored; the hour and minute properties are computed from it and have
    // no columns.
    param("ProblemTime", 0, "", "problem_time");
    param("TimeMin", 9, "", "time_min");
    param("CrmApproveTempLinesId", 0, "", "crm_approve_temp_lines_id");
    param("State", 18, "", "state");
    // The size is the same constant that AddHistory trims to, so the two limits cannot drift
    // apart.
    param("History", TpdCrmJob::HistorySize, "", "History");
    param("CrmProgramID", 0, "crm_program", "crm_program_id");
    // Stored by index, so loading a row does not pass through the rules tied to setting the name.
    param("Status.ValueIndex", 1, "", "status");
    param("PeopleClientID", 0, "people", "people_client_id");
    param("FlowPatternID", 0, "FLOW_PATTERN", "flow_pattern_id");
    param("FlowMonitorLineID", 0, "FLOW_MONITOR_LINE", "flow_monitor_line_is");
    param("ConditionID", 0, "FLOW_CONDITION", "condition_id");
}

void RegisterCrmJobs()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the registrations, so a repeated call returns at once and no class is registered
    // twice.
    registered = true;
    RegisterPDClass(TpdCrmIssueType::Class(), TpdCrmIssueType::GetClassCaption());
    RegisterPDClass(TpdCrmProgram::Class(), TpdCrmProgram::GetClassCaption());
    RegisterPDClass(TpdCrmJob::Class(), TpdCrmJob::GetClassCaption());
    // Each class is paired with its mapper here, in addition to the registration with its caption
    // above; a new class needs both.
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdCrmIssueType::Class(), TdmCrmIssueType::Class());
    factory->RegisterClasses(TpdCrmProgram::Class(), TdmCrmProgram::Class());
    factory->RegisterClasses(TpdCrmJob::Class(), TdmCrmJob::Class());
}
