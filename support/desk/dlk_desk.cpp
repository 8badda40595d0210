/*
 * Keeps the books of client departments, client employees and their tasks, and the demands with
 * their lines, from the property setters down to the tables. Setters cascade: a contact brings its
 * department and perhaps a task, a task brings its program, and a line's hours are summed into the
 * demand. These follow-ups run only when a value really changed and the object is idle. Each
 * mapper declares its columns from a short table, and those names must agree with the schema text
 * at the end. RegisterDlkDesk joins classes, mappers and schema and has to run before any of them
 * is used.
 */
#include "desk/dlk_desk.h"

#include "db/db_schema.h"
#include "fw_ptr.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "support_schema.h"
#include "txt/fw_codepage.h"

namespace {

// One column of a mapper: its property, name, text size and referenced table.
struct TDeskColumn
{
    const char *property;
    const char *name;
    // The default suits the VARCHAR(250) columns, so most text entries give just two names. Ids,
    // dates, hours and the BLOB column params are given 0.
    int size = 250;
    // Null means that the column refers to no table; it is passed on as an empty string.
    const char *ref = nullptr;
};

// The callable is a lambda that forwards to the mapper's own CreateSyncedParam, so this one loop
// serves mappers with different base classes. The literal 0 is the same for every column here, and
// the arguments go out in the order property, size, referenced table, column name.
template<class Create>
void DeclareDeskColumns(Create create, const QMetaObject *pd, std::initializer_list<TDeskColumn> columns)
{
    for (const TDeskColumn &column : columns)
        create(pd, QString::fromLatin1(column.property), 0, column.size,
               column.ref ? QString::fromLatin1(column.ref) : QString(), QString::fromLatin1(column.name));
}

QString JoinBySpaces(std::initializer_list<QString> parts)
{
    // Empty parts keep their separators: "A", "" and "C" give "A", two spaces and "C".
    return QStringList(parts).join(QLatin1Char(' '));
}

} // namespace

// --- the books ---

QString DlkPasswordMask(const QString &password)
{
    // The mask has eight stars whatever the length, so it tells only that a password is set; an
    // empty one stays empty.
    return password.isEmpty() ? QString() : QStringLiteral("********");
}

QString TpdDlkClientPdr::Info() const
{
    return JoinBySpaces({m_name, m_adres, m_tel, m_paramsNet});
}

void TpdDlkClientPdr::SetParams(const QStringList &value)
{
    // An equal list returns early, so writing the same text back does not mark the object as
    // modified.
    if (m_params == value)
        return;
    m_params = value;
    SetModified(true);
}

QString TpdDlkClientEmployes::Info() const
{
    return JoinBySpaces({m_tel, m_email, m_ipAdr, m_fioUser});
}

void TpdDlkClientEmployesTasks::SetTaskId(TObjectID value)
{
    // The new id must be in place first, because Task() then gives the new task, whose program is
    // copied. Clearing the task clears the program as well. While the object is not idle, the
    // program keeps the value it was given.
    if (SetRefIDValue(SyncRefID(m_taskId, m_task), m_task, value) && IsIdle())
        SetFlowProgramId(TaskId().isNull() ? TObjectID() : Task()->FlowProgramId());
}

void TpdDlkClientEmployesTasks::SetDlkClientEmployesId(TObjectID value)
{
    // Clearing the employee ends here and leaves the department alone.
    if (!SetRefIDValue(SyncRefID(m_employeeId, m_employee), m_employee, value) || !IsIdle() ||
        DlkClientEmployesId().isNull())
        return;
    const TObjectID pdr = DlkClientEmployes()->DlkClientPdrId();
    // A department is taken over only if the employee has one, so one chosen by hand survives an
    // employee without any. The demand's setter of the same name differs: there the department is
    // cleared in that case.
    if (!pdr.isNull())
        SetDlkClientPdrId(pdr);
}

void TpdDlkClientEmployesTasks::CheckUnique()
{
    // The comparison runs in the database through the mapper, so it sees the other rows as they
    // are stored. A match is reported by an exception, which stops a caller that goes on to save.
    if (MapperInterface<TdmDlkClientEmployesTasks>(this)->HasDuplicate(this))
        throw Exception(QStringLiteral("Запись не уникальна"));
}

TPickObject *TpdDlkTypeObject::TypeDlkObject()
{
    // Created on first use and owned by this object. Other code has to go through this method,
    // since m_typeObject is null until then. The value is a position in FlowEntryKindNames() and
    // is stored as that number, so reordering the names would change the meaning of stored rows.
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, FlowEntryKindNames());
    return m_typeObject;
}

void TpdDlkTypeObject::SetTypeDlkObjectIndex(int value)
{
    // Setting the present index again changes nothing and does not mark the object as modified.
    if (TypeDlkObject()->ValueIndex() == value)
        return;
    TypeDlkObject()->SetValueIndex(value);
    SetModified(true);
}

bool TpdDlkTypeObject::LoadByKeyValue(const QVariant &value)
{
    // SelectByName opens the select on the object's mapper, and FetchObject then reads from that
    // mapper into this object, so the two calls belong together in this order.
    MapperInterface<TdmDlkTypeObject>(this)->SelectByName(Variant::ToString(value));
    return GetDMInterface()->FetchObject(this);
}

// --- the demand ---

void TpdDlkDemandDoc::SetTaskId(TObjectID value)
{
    // The program follows the task as in the task rows, and is cleared with it. This is also the
    // last link of the chain that starts with the choice of a contact.
    if (SetRefIDValue(SyncRefID(m_taskId, m_task), m_task, value) && IsIdle())
        SetFlowProgramId(TaskId().isNull() ? TObjectID() : Task()->FlowProgramId());
}

void TpdDlkDemandDoc::SetDlkClientEmployesId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_employeeId, m_employee), m_employee, value) || !IsIdle())
        return;
    const TObjectID employee = DlkClientEmployesId();
    // The department follows the contact without exception: no contact, or a contact without a
    // department, clears it.
    SetDlkClientPdrId(employee.isNull() ? TObjectID() : DlkClientEmployes()->DlkClientPdrId());
    TFWPtr<TpdTaskList> tasks(TpdTaskList::CreateByContactGrouped(this, employee));
    // A task is filled in only when the contact leaves no choice. With one task, SetTaskId also
    // brings the program; with none or with two, the demand keeps the task it has.
    if (tasks->GetCount() == 1)
        SetTaskId(tasks->GetItem(0)->GetID());
}

void TpdDlkDemandDoc::SetDatPlan(TDateTime value)
{
    // A changed plan overwrites the actual date, even one entered before. The actual date can then
    // be set by itself without touching the plan.
    if (SetDateTimeValue(m_datPlan, value) && IsIdle())
        SetDatFact(value);
}

void TpdDlkDemandDoc::SetManHoursPlan(double value)
{
    // The actual hours follow the plan in the same way. SumLines uses this setter too, so a plan
    // total built from the lines also lands in the actual hours of an idle demand.
    if (SetFloatValue(m_hoursPlan, value) && IsIdle())
        SetManHoursFact(value);
}

QString TpdDlkDemandDoc::LoginPart(int part)
{
    // The values stand in the same order as the names in "TaskId;DlkClientEmployesId", and
    // swapping one without the other would filter by the wrong column.
    TFWPtr<TpdDlkClientEmployesTasksList> rows(TPDList::CreateByFilterValues<TpdDlkClientEmployesTasksList>(
        this, {QVariant::fromValue(TaskId()), QVariant::fromValue(DlkClientEmployesId())},
        QStringLiteral("TaskId;DlkClientEmployesId"), &TpdDlkClientEmployesTasks::Class()));
    // With no matching row, or with several, there is no telling which log-in is meant, so the
    // answer is empty.
    if (rows->GetCount() != 1)
        return QString();
    TpdDlkClientEmployesTasks *row = rows->GetItem(0);
    // Part 0 is the base and 1 the log-in; every other number gives the password.
    switch (part) {
    case 0: return row->UserBase();
    case 1: return row->UserLogin();
    default: return row->UserPass();
    }
}

// One loop serves both plan and actual hours: the first pointer reads a line, the second sets the
// demand. The setter gets 0 and then each running total, so lines of 2 and 3.5 hours give 0, 2 and
// 5.5. Starting from 0 makes the setter see a change even when the final sum equals the old
// figure. Without lines the demand ends at 0.
void TpdDlkDemandDoc::SumLines(double (TpdDlkDemandLine::*hours)() const, void (TpdDlkDemandDoc::*setter)(double))
{
    (this->*setter)(0);
    TpdFlowLineDatNumList *lines = GetLines();
    double total = 0;
    for (int i = 0; i < lines->GetCount(); ++i) {
        // Added one line after another: each step runs the setter's rules.
        total += (static_cast<TpdDlkDemandLine *>(lines->GetItem(i))->*hours)();
        (this->*setter)(total);
    }
}

void TpdDlkDemandDoc::RecalcManHoursFact()
{
    TpdFlowLineDatNumList *lines = GetLines();
    // Without lines this is skipped, because SumLines would set the demand to 0 and lose hours
    // entered on the demand itself.
    if (lines->GetCount() > 0)
        SumLines(&TpdDlkDemandLine::ManHoursFact, &TpdDlkDemandDoc::SetManHoursFact);
    double sum = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        sum += static_cast<TpdDlkDemandLine *>(lines->GetItem(i))->ManHoursFact();
    // This last step can raise the figure but not lower it. Without lines the sum is 0, so a
    // positive figure stays as it is.
    if (sum > m_hoursFact)
        SetManHoursFact(sum);
}

const TPDClass *TpdDlkDemandDoc::LineClass()
{
    return &TpdDlkDemandLine::Class();
}

void TpdDlkDemandDoc::Delete()
{
    // The lines, the number and the record go together (the base's order).
    TpdFlowDocDatNum::Delete();
}

bool TpdDlkDemandDoc::Close()
{
    return TpdFlowDocDatNum::Close();
}

// --- the line ---

TpdDlkDemandDoc *TpdDlkDemandLine::Demand()
{
    // Gives null for a line without a document or with a document of another class, so callers
    // test the result before using it.
    return dynamic_cast<TpdDlkDemandDoc *>(Doc());
}

void TpdDlkDemandLine::SetManHoursPlan(double value)
{
    if (!SetFloatValue(m_hoursPlan, value) || !IsIdle())
        return;
    // The line's own actual hours are set first, and that call already sums the actual hours into
    // the demand. The plan is summed after it, and since the demand's plan setter copies its
    // value, the demand's actual hours then follow the plan total. Swapping the two steps would
    // leave another figure there.
    SetManHoursFact(value);
    // A zero ends here without a new summing of the demand's plan.
    if (value == 0)
        return;
    if (TpdDlkDemandDoc *demand = Demand())
        demand->SumLines(&TpdDlkDemandLine::ManHoursPlan, &TpdDlkDemandDoc::SetManHoursPlan);
}

void TpdDlkDemandLine::SetManHoursFact(double value)
{
    if (!SetFloatValue(m_hoursFact, value) || !IsIdle())
        return;
    // A change of the actual hours stamps the line with the working date. A changed plan comes
    // through here as well, unless the actual hours already equal it: with both at 3, nothing
    // changes and the date stays.
    SetDat(GetDateWork());
    if (value == 0)
        return;
    // All the lines are summed anew rather than a difference added, so the demand's figure does
    // not depend on what this line held before.
    if (TpdDlkDemandDoc *demand = Demand())
        demand->SumLines(&TpdDlkDemandLine::ManHoursFact, &TpdDlkDemandDoc::SetManHoursFact);
}

void TpdDlkDemandLine::SetDatPlan(TDateTime value)
{
    // The line's dates follow the same rule as the demand's, but stay within the line: the
    // demand's dates are not touched.
    if (SetDateTimeValue(m_datPlan, value) && IsIdle())
        SetDatFact(value);
}

// The counterpart of TpdDlkDemandDoc::LineClass: document and line name each other's class, so a
// replacement of one has to be entered in both.
const TPDClass *TpdDlkDemandLine::DocClass()
{
    return &TpdDlkDemandDoc::Class();
}

// --- lists ---

TpdDlkClientEmployesList *TpdDlkClientEmployesList::CreateByPdr(TFWObject *owner, TObjectID pdrId)
{
    // The statement is found by its name, and the parameter names have to be those used in it. The
    // same holds for the two functions below.
    return ListBySQLFile<TpdDlkClientEmployesList>(owner, TpdDlkClientEmployes::Class(), QStringLiteral("CreateByPdr"),
                                                   {{QStringLiteral("PdrID"), IDValue(pdrId)}}, true);
}

TpdDlkClientEmployesList *TpdDlkClientEmployesList::CreateLikeName(TFWObject *owner, const QString &text)
{
    // The text is put into upper case before it is bound, so the caller may pass it as typed.
    return ListBySQLFile<TpdDlkClientEmployesList>(owner, TpdDlkClientEmployes::Class(),
                                                   QStringLiteral("CreateLikeName"),
                                                   {{QStringLiteral("aName"), UpperCp1251(text)}}, true);
}

TpdFormBaseNsiList *BaseNsiByTableName(TFWObject *owner, const QString &kind)
{
    return ListBySQLFile<TpdFormBaseNsiList>(owner, TpdFormBaseNsi::Class(), QStringLiteral("CreateByTableName"),
                                             {{QStringLiteral("TableName"), kind}}, true);
}

// --- mappers ---

TdmDlkClientPdr::TdmDlkClientPdr(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("dlk_client_pdr"), QStringLiteral("dlk_client_pdr_id"),
                 &TpdDlkClientPdr::staticMetaObject)
{
    // The base constructor has been given the table and its key column, so only the remaining
    // columns are listed. Each entry has its counterpart in DeskSchema. Unquoted SQL names ignore
    // case, so "Adres" and "adres" would be one column.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); },
                       &TpdDlkClientPdr::staticMetaObject,
                       {{"OrgId", "org_id", 0, "ORG"},
                        {"Name", "Name"},
                        {"Adres", "Adres"},
                        {"Tel", "Tel"},
                        {"ParamsNet", "params_net"},
                        {"Params", "params", 0}});
}

TdmDlkClientEmployes::TdmDlkClientEmployes(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("dlk_client_employes"), QStringLiteral("dlk_client_employes_id"),
                 &TpdDlkClientEmployes::staticMetaObject)
{
    const QMetaObject *pd = &TpdDlkClientEmployes::staticMetaObject;
    // The four log-in and password columns are 100 wide here and in the schema, unlike the default
    // of 250, so a longer text needs a change in both places.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); }, pd,
                       {{"OrgId", "org_id", 0, "ORG"},
                        {"DlkClientPdrId", "dlk_client_pdr_id", 0, "DLK_CLIENT_PDR"},
                        {"FioUser", "fio_user"},
                        {"Tel", "Tel"},
                        {"EMail", "e_mail"},
                        {"IpAdr", "ip_adr"},
                        {"UserLoginC", "User_LoginC", 100},
                        {"UserPassC", "User_PassC", 100},
                        {"UserLoginWeb", "User_Login_Web", 100},
                        {"UserPassWeb", "User_Pass_Web", 100},
                        {"PrAdmin", "Pr_Admin", 1},
                        {"TaskID", "task_id", 0, "TASK"}});
}

TdmDlkClientEmployesTasks::TdmDlkClientEmployesTasks(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("dlk_client_employes_task"), QStringLiteral("dlk_client_task_id"),
                 &TpdDlkClientEmployesTasks::staticMetaObject)
{
    const QMetaObject *pd = &TpdDlkClientEmployesTasks::staticMetaObject;
    // Several columns are not named after their property: FlowProgramId is kept in dlk_program_id
    // and DlkClientEmployesId in dlk_contact_id. SQL written by hand has to use the column names.
    // The two computed columns of this table are left out, because the database derives them and
    // they cannot be written.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); }, pd,
                       {{"TaskId", "task_id", 0, "TASK"},
                        {"FlowProgramId", "dlk_program_id", 0, "FLOW_PROGRAM"},
                        {"DlkClientEmployesId", "dlk_contact_id", 0, "DLK_CLIENT_EMPLOYES"},
                        {"DlkTaskSettingsId", "dlk_task_settings_id", 0},
                        {"DlkClientPdrId", "dlk_client_pdr_id", 0, "DLK_CLIENT_PDR"},
                        {"UserLogin", "User_Login"},
                        {"UserPass", "User_Pass"},
                        {"Info", "FInfo"},
                        {"UserBase", "User_Base"}});
}

// Looks for another task row with the same person, department and task. The person is matched by
// name and organisation, not by id: if contacts 5 and 6 have the same name and organisation, a row
// for 6 duplicates a row for 5 with the same department and task. The row's own id is excluded, so
// saving a stored row again does not find itself.
bool TdmDlkClientEmployesTasks::HasDuplicate(TpdDlkClientEmployesTasks *row)
{
    const TObjectID employeeId = row->DlkClientEmployesId();
    // A row without an employee is compared with an empty name and an empty organisation id
    // instead of reading through a null pointer.
    TpdDlkClientEmployes *employee = employeeId.isNull() ? nullptr : row->DlkClientEmployes();
    const QString sql = QStringLiteral(
        "select a.dlk_client_task_id from dlk_client_employes_task a"
        " join dlk_employes_client b on b.pelmar_employes_fio_contact_id = a.pelmar_employes_fio_contact_id"
        " where b.fio_user = :fio and b.org_id = :org and a.pelmar_pdr_korvel_id = :pdr"
        " and a.task_id = :task and a.dlk_client_task_id <> :id");
    return !SelectApart(this, sql,
                        {{QStringLiteral("fio"), employee ? employee->FioUser() : QString()},
                         {QStringLiteral("org"), IDValue(employee ? employee->OrgId() : TObjectID())},
                         {QStringLiteral("pdr"), IDValue(row->DlkClientPdrId())},
                         {QStringLiteral("task"), IDValue(row->TaskId())},
                         {QStringLiteral("id"), IDValue(row->HasID() ? row->GetID() : TObjectID())}})
                ->IsEmpty();
}

TdmDlkTypeObject::TdmDlkTypeObject(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("dlk_type_object"), QStringLiteral("dlk_type_object_id"),
                 &TpdDlkTypeObject::staticMetaObject)
{
    // The kind is stored as the index of the pick object, through a dotted property path. Its size
    // 2 matches NUMERIC(2,0) in the schema, which leaves room for indexes up to 99.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); },
                       &TpdDlkTypeObject::staticMetaObject,
                       {{"Name", "Name"},
                        {"Info", "Info"},
                        {"ManHours", "man_hours", 0},
                        {"TypeDlkObject.ValueIndex", "type_dlk_object", 2}});
}

void TdmDlkTypeObject::SelectByName(const QString &name)
{
    // Both sides are in upper case, the column by the database and the value by UpperCp1251, so
    // the match ignores case. The select stays open for the FetchObject call in LoadByKeyValue.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(name) = :name"),
               {{QStringLiteral("name"), UpperCp1251(name)}});
}

void TdmDlkDemandDoc::DeclareColumns()
{
    // The base declares the columns common to flow documents, and the list below adds the demand's
    // own. Without this call those common columns would be missing from the mapper.
    TdmFlowDocDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdDlkDemandDoc::staticMetaObject;
    // The working period bounds this copy of the demand's date.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); }, pd,
                       {{"Dat", "Dat_Zayavki", 0},
                        {"Guid", "fguid"},
                        {"OrgId", "org_id", 0, "ORG"},
                        {"DlkClientPdrId", "dlk_client_pdr_id", 0, "DLK_CLIENT_PDR"},
                        {"FlowProgramId", "flow_program_id", 0, "FLOW_PROGRAM"},
                        {"TaskId", "task_id", 0, "TASK"},
                        {"DlkClientEmployesId", "dlk_client_employes_id", 0, "DLK_CLIENT_EMPLOYES"},
                        {"DlkAdminClientEmployesId", "dlk_admin_client_employes_id", 0, "DLK_CLIENT_EMPLOYES"},
                        {"DlkClientEmployesTasksId", "dlk_client_employes_task_id", 0, "DLK_CLIENT_EMPLOYES_TASK"},
                        {"EmployesID", "employes_id", 0, "EMPLOYES"},
                        {"EmployesSupervisorID", "employes_supervisor_id", 0, "EMPLOYES"},
                        {"CrmProgramID", "crm_program_id", 0, "CRM_PROGRAM"},
                        {"BaseNsiPartitionID", "partition_id", 0, "BASE_NSI"},
                        {"BaseNsiPriorityID", "priority_id", 0, "BASE_NSI"},
                        {"DBody", "dbody", 4000},
                        {"FileName", "file_name"},
                        {"Info", "finfo", 2000},
                        {"DatPlan", "dat_plan", 0},
                        {"DatFact", "Dat_Fact", 0},
                        {"ManHoursPlan", "man_hours_plan", 0},
                        {"ManHoursFact", "man_hours_fact", 0}});
}

void TdmDlkDemandDoc::OpenInWorkPeriod(const QString &condition)
{
    // The filter has to open the where clause, since the condition follows after "and". The
    // condition goes in as SQL text and must not be empty. It needs its own brackets if it
    // contains "or": "a = 1 or b = 2" would otherwise let in rows with b = 2 from outside the
    // period.
    RunSQL(GetSelectAllSQL() + BuildWorkPeriodFilter(Session(), QStringLiteral("Dat_Zayavki")) +
               QStringLiteral(" and ") + condition,
           nullptr, QString(), nullptr);
}

void TdmDlkDemandLine::DeclareColumns()
{
    TdmFlowLineDatNum3::DeclareColumns();
    const QMetaObject *pd = &TpdDlkDemandLine::staticMetaObject;
    // As with the demand, these columns come on top of those of the base class. The texts of 250
    // use the default size; work_info alone is given 4000, as in the table.
    DeclareDeskColumns([this](auto &&...args) { return CreateSyncedParam(args...); }, pd,
                       {{"GUID", "fguid"},
                        {"EmployesId", "employes_id", 0, "EMPLOYES"},
                        {"TypeWorkId", "type_work_id", 0, "BASE_NSI"},
                        {"DlkTypeObjectId", "dlk_type_object_id", 0, "DLK_TYPE_OBJECT"},
                        {"WorkInfo", "work_info", 4000},
                        {"FilePath", "file_path"},
                        {"Info", "info"},
                        {"ManHoursPlan", "man_hours_plan", 0},
                        {"ManHoursFact", "man_hours_fact", 0},
                        {"Dat", "Dat", 0},
                        {"DatPlan", "dat_plan", 0},
                        {"DatFact", "Dat_Fact", 0},
                        {"NumPoz", "num_poz", 0}});
}

// --- registration ---

namespace {

// The demand table comes before the line table, which refers to it. A reference without a column
// list points to the primary key of the other table, so dlk_client_employes_task_id matches
// dlk_client_task_id although the names differ. Some columns, such as status and condition_id, are
// not in the column lists above but belong to the general flow document. Hours keep six decimals.
const char *const DeskTables = R"sql(
CREATE TABLE dlk_demand_doc (
  dlk_demand_doc_id NUMERIC(18,0) NOT NULL,
  Dat TIMESTAMP,
  Num NUMERIC(18,0),
  Dat_Zayavki TIMESTAMP,
  status NUMERIC(18,0),
  flow_process_in_id NUMERIC(18,0),
  condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  fguid VARCHAR(250),
  org_id NUMERIC(18,0),
  dlk_client_pdr_id NUMERIC(18,0),
  flow_program_id NUMERIC(18,0),
  task_id NUMERIC(18,0),
  dlk_client_employes_id NUMERIC(18,0),
  dlk_admin_client_employes_id NUMERIC(18,0),
  dlk_client_employes_task_id NUMERIC(18,0),
  employes_id NUMERIC(18,0),
  employes_supervisor_id NUMERIC(18,0),
  crm_program_id NUMERIC(18,0),
  partition_id NUMERIC(18,0),
  priority_id NUMERIC(18,0),
  dbody VARCHAR(4000),
  file_name VARCHAR(250),
  finfo VARCHAR(2000),
  dat_plan TIMESTAMP,
  Dat_Fact TIMESTAMP,
  man_hours_plan NUMERIC(18,6),
  man_hours_fact NUMERIC(18,6),
  PRIMARY KEY (dlk_demand_doc_id));
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (status) REFERENCES process_status;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (flow_process_in_id) REFERENCES flow_process_in;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (condition_id) REFERENCES flow_condition;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (org_id) REFERENCES org;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (dlk_client_pdr_id) REFERENCES dlk_client_pdr;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (flow_program_id) REFERENCES flow_program;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (task_id) REFERENCES task;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (dlk_client_employes_id) REFERENCES dlk_client_employes;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (dlk_admin_client_employes_id) REFERENCES dlk_client_employes;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (dlk_client_employes_task_id) REFERENCES dlk_client_employes_task;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (employes_supervisor_id) REFERENCES employes;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (crm_program_id) REFERENCES crm_program;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (partition_id) REFERENCES base_nsi;
ALTER TABLE dlk_demand_doc ADD FOREIGN KEY (priority_id) REFERENCES base_nsi;
CREATE INDEX dlk_demand_doc_dat ON dlk_demand_doc (Dat_Zayavki);
CREATE INDEX dlk_demand_doc_guid ON dlk_demand_doc (fguid);
CREATE TABLE dlk_demand_line (
  dlk_demand_line_id NUMERIC(18,0) NOT NULL,
  dlk_demand_doc_id NUMERIC(18,0),
  line_condition_id NUMERIC(18,0),
  changetime TIMESTAMP,
  owner VARCHAR(250),
  fguid VARCHAR(250),
  employes_id NUMERIC(18,0),
  type_work_id NUMERIC(18,0),
  dlk_type_object_id NUMERIC(18,0),
  work_info VARCHAR(4000),
  file_path VARCHAR(250),
  info VARCHAR(250),
  man_hours_plan NUMERIC(18,6),
  man_hours_fact NUMERIC(18,6),
  Dat TIMESTAMP,
  dat_plan TIMESTAMP,
  Dat_Fact TIMESTAMP,
  num_poz NUMERIC(18,6),
  PRIMARY KEY (dlk_demand_line_id));
ALTER TABLE dlk_demand_line ADD FOREIGN KEY (dlk_demand_doc_id) REFERENCES dlk_demand_doc;
ALTER TABLE dlk_demand_line ADD FOREIGN KEY (line_condition_id) REFERENCES flow_condition;
ALTER TABLE dlk_demand_line ADD FOREIGN KEY (employes_id) REFERENCES employes;
ALTER TABLE dlk_demand_line ADD FOREIGN KEY (type_work_id) REFERENCES base_nsi;
ALTER TABLE dlk_demand_line ADD FOREIGN KEY (dlk_type_object_id) REFERENCES dlk_type_object;
CREATE INDEX dlk_demand_line_doc ON dlk_demand_line (dlk_demand_doc_id);
)sql";

// The uniqueness check of a task row compares the person by name and
// organisation through this view: a task row's contact and department are
// computed from its own columns, so the check needs no copies to keep.
const char *const DeskEmployeeView = R"sql(
CREATE VIEW dlk_employes_client (pelmar_employes_fio_contact_id, fio_user, org_id) AS
  SELECT dlk_client_employes_id, fio_user, org_id FROM dlk_client_employes;
)sql";

// The tasks a client employee is linked to as a contact are those of his
// task rows: the task book's contact look-up reads them through this view.
const char *const DeskContactTasksView = R"sql(
CREATE VIEW pelmar_employes_korvel (id, task_id, pelmar_employes_fio_contact_id) AS
  SELECT dlk_client_task_id, task_id, dlk_contact_id FROM dlk_client_employes_task;
)sql";

// The order of the parts follows their references: departments, then employees, then task rows,
// which point to both. The views come after the tables they read, and the demand tables last,
// since they refer to all these books. The columns COMPUTED BY in the task table repeat the
// contact and the department under the names that HasDuplicate uses, so they cannot drift from the
// real ones.
QString DeskSchema()
{
    return NsiTableScript(QStringLiteral("dlk_client_pdr"), QStringLiteral("dlk_client_pdr_id"), QStringLiteral(R"sql(
  org_id NUMERIC(18,0),
  Name VARCHAR(250),
  Adres VARCHAR(250),
  Tel VARCHAR(250),
  params_net VARCHAR(250),
  params BLOB SUB_TYPE TEXT)sql")) +
           QStringLiteral("ALTER TABLE dlk_client_pdr ADD FOREIGN KEY (org_id) REFERENCES org;\n") +
           NsiTableScript(QStringLiteral("dlk_client_employes"), QStringLiteral("dlk_client_employes_id"),
                          QStringLiteral(R"sql(
  org_id NUMERIC(18,0),
  dlk_client_pdr_id NUMERIC(18,0),
  fio_user VARCHAR(250),
  Tel VARCHAR(250),
  e_mail VARCHAR(250),
  ip_adr VARCHAR(250),
  User_LoginC VARCHAR(100),
  User_PassC VARCHAR(100),
  User_Login_Web VARCHAR(100),
  User_Pass_Web VARCHAR(100),
  Pr_Admin NUMERIC(1,0),
  task_id NUMERIC(18,0))sql")) +
           QStringLiteral("ALTER TABLE dlk_client_employes ADD FOREIGN KEY (org_id) REFERENCES org;\n"
                          "ALTER TABLE dlk_client_employes ADD FOREIGN KEY (dlk_client_pdr_id) REFERENCES "
                          "dlk_client_pdr;\n"
                          "ALTER TABLE dlk_client_employes ADD FOREIGN KEY (task_id) REFERENCES task;\n"
                          "CREATE INDEX dlk_client_employes_web ON dlk_client_employes (User_Login_Web);\n") +
           NsiTableScript(QStringLiteral("dlk_client_employes_task"), QStringLiteral("dlk_client_task_id"),
                          QStringLiteral(R"sql(
  task_id NUMERIC(18,0),
  dlk_program_id NUMERIC(18,0),
  dlk_contact_id NUMERIC(18,0),
  dlk_task_settings_id NUMERIC(18,0),
  dlk_client_pdr_id NUMERIC(18,0),
  User_Login VARCHAR(250),
  User_Pass VARCHAR(250),
  FInfo VARCHAR(250),
  User_Base VARCHAR(250),
  pelmar_employes_fio_contact_id COMPUTED BY (dlk_contact_id),
  pelmar_pdr_korvel_id COMPUTED BY (dlk_client_pdr_id))sql")) +
           QStringLiteral("ALTER TABLE dlk_client_employes_task ADD FOREIGN KEY (task_id) REFERENCES task;\n"
                          "ALTER TABLE dlk_client_employes_task ADD FOREIGN KEY (dlk_program_id) REFERENCES "
                          "flow_program;\n"
                          "ALTER TABLE dlk_client_employes_task ADD FOREIGN KEY (dlk_contact_id) REFERENCES "
                          "dlk_client_employes;\n"
                          "ALTER TABLE dlk_client_employes_task ADD FOREIGN KEY (dlk_client_pdr_id) REFERENCES "
                          "dlk_client_pdr;\n") +
           NsiTableScript(QStringLiteral("dlk_type_object"), QStringLiteral("dlk_type_object_id"), QStringLiteral(R"sql(
  Name VARCHAR(250),
  Info VARCHAR(250),
  man_hours NUMERIC(18,6),
  type_dlk_object NUMERIC(2,0))sql")) +
           QString::fromUtf8(DeskEmployeeView) + QString::fromUtf8(DeskContactTasksView) +
           QString::fromUtf8(DeskTables);
}

} // namespace

void RegisterDlkDesk()
{
    // The flag makes a second call harmless, so several modules may ask for this registration
    // without entering the classes and the script twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdDlkClientPdr::Class(), TpdDlkClientPdr::GetClassCaption());
    RegisterPDClass(TpdDlkClientEmployes::Class(), TpdDlkClientEmployes::GetClassCaption());
    RegisterPDClass(TpdDlkClientEmployesTasks::Class(), TpdDlkClientEmployesTasks::GetClassCaption());
    RegisterPDClass(TpdDlkTypeObject::Class(), TpdDlkTypeObject::GetClassCaption());
    RegisterPDClass(TpdDlkDemandDoc::Class(), TpdDlkDemandDoc::GetClassCaption());
    RegisterPDClass(TpdDlkDemandLine::Class(), TpdDlkDemandLine::GetClassCaption());
    // Each business class is paired with the mapper that loads and saves it. A new class needs an
    // entry here as well as in the block above, and its table in DeskSchema.
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdDlkClientPdr::Class(), TdmDlkClientPdr::Class());
    factory->RegisterClasses(TpdDlkClientEmployes::Class(), TdmDlkClientEmployes::Class());
    factory->RegisterClasses(TpdDlkClientEmployesTasks::Class(), TdmDlkClientEmployesTasks::Class());
    factory->RegisterClasses(TpdDlkTypeObject::Class(), TdmDlkTypeObject::Class());
    factory->RegisterClasses(TpdDlkDemandDoc::Class(), TdmDlkDemandDoc::Class());
    factory->RegisterClasses(TpdDlkDemandLine::Class(), TdmDlkDemandLine::Class());
    // All tables and views go in as one script, so their order is the one fixed in DeskSchema. The
    // tables of other modules that it refers to, such as org, task and flow_program, have to exist
    // before it runs.
    RegisterSchemaScript(QStringLiteral("support.desk.tables"), SupportOrder + 1, DeskSchema());
}
