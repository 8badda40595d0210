/*
 * Declares the records a service desk stores about its clients and their demands, with a typed
 * list and a database mapper for each kind of record. References join the records: an employee
 * points to an office and an organisation, a task row to an employee and a module, and a demand to
 * all of these. Hours travel upwards, from an edited line into the totals of its demand, while
 * login details are looked up from the task rows when a demand is asked for them. Since setters on
 * an idle object fill other fields, code that assigns several fields sets the leading one first
 * and the dependent one after it.
 */
#pragma once

// The service desk's client side: the offices of client organisations, their
// employees with the credentials the support staff need, the program modules
// each client employee works with, the kinds of objects work is done on, and
// the service demands with their lines. Setting some properties on an idle
// object fills others (a demand's program follows its task, a line's hours
// sum into its demand); loading never does.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "fw_typed_pdlist.h"
#include "jobs/crm_books.h"
#include "model/flow_books.h"
#include "nsi/ref_nsi.h"
#include "org/ref_org.h"
#include "sql/sql_object3.h"
#include "staff/ref_employes.h"

// Task-tree numbers of the desk's books and journal.
constexpr int DlkClientPdrNum = 19000;
constexpr int DlkClientEmployesNum = 19001;
constexpr int DlkClientEmployesTasksNum = 19004;
constexpr int DlkDemandDocNum = 19005;
constexpr int DlkTypeObjectNum = 19009;

// Kinds of the base reference book the desk uses.
inline constexpr char DlkPriorityKind[] = "DLK_PRIORITY";
// inline gives the whole program one copy of each array, however many source files include the
// header. The text is what BaseNsiByTableName takes as its kind, so it has to match the kind
// stored with the reference records.
inline constexpr char DlkPartitionsKind[] = "DLK_PARTITIONS";
inline constexpr char DlkTypeWorkKind[] = "DLK_TYPE_WORK";

// What the lists show of a password until its reader asks to see it: a
// mask of fixed length, so that not even the length is shown.
QString DlkPasswordMask(const QString &password);

// A department or office of a client organisation.
class TpdDlkClientPdr : public TpdBaseNsi
{
    // Q_GADGET makes the properties below reachable by name through Qt's meta-object without
    // QObject, and brings no change signals with it. Org and Info have no WRITE part, so by name
    // they can only be read; the organisation is changed through OrgId.
    Q_GADGET
    FW_PD_CLASS(TpdDlkClientPdr, TpdBaseNsi)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Adres READ Adres WRITE SetAdres)
    Q_PROPERTY(QString Tel READ Tel WRITE SetTel)
    Q_PROPERTY(QString ParamsNet READ ParamsNet WRITE SetParamsNet)
    Q_PROPERTY(QStringList Params READ Params WRITE SetParams)
    Q_PROPERTY(QString Info READ Info)

public:
    // Being static, the caption is chosen by the class named in the call and not by the object at
    // run time, so each record class here supplies its own.
    static QString GetClassCaption() { return QStringLiteral("Подразделения клиента"); }
    // The revision is a chain: the base class's text comes first and this class adds its own part.
    // If the base returned "X", the result here would be "X.$Revision:1.0$", so a change of the
    // base's revision shows in the derived classes too.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // A reference is kept as a pair, the identifier and a pointer to the object, and the getter
    // hands over both. The same three-method pattern (identifier, setter, object) serves the other
    // references in these classes; code that read m_orgId alone would bypass the pair.
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    // SyncRefID is an argument, so it has finished before SetRefIDValue starts, and the new value
    // is applied to a pair already brought into step. Assigning m_orgId directly would skip both
    // this and whatever follows from a change.
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    // Not const, unlike OrgId(): a caller holding a const office can read the identifier but
    // cannot ask for the object.
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Adres() const { return m_adres; }
    void SetAdres(const QString &value) { SetStringValue(m_adres, value); }
    QString Tel() const { return m_tel; }
    void SetTel(const QString &value) { SetStringValue(m_tel, value); }
    QString ParamsNet() const { return m_paramsNet; }
    void SetParamsNet(const QString &value) { SetStringValue(m_paramsNet, value); }
    // Free text; the import keeps the office element's text here.
    QStringList Params() const { return m_params; }
    void SetParams(const QStringList &value);
    // Name, address, telephone and network parameters in one line.
    QString Info() const;
    // Only the name is shown, so two offices of the same name look alike here; Info() adds the
    // address and telephone that tell them apart.
    QString GetDisplayText() const override { return m_name; }

protected:
    TpdDlkClientPdr() = default;

private:
    TObjectID m_orgId;
    // Raw pointers in these classes start as null explicitly, because a member pointer without an
    // initialiser would hold an indeterminate value. Keep the initialiser when adding another
    // reference pair.
    TpdOrg *m_org = nullptr;
    QString m_name;
    QString m_adres;
    QString m_tel;
    QString m_paramsNet;
    QStringList m_params;
};

// An employee (user) of a client organisation. The credentials are kept as
// entered or imported: the staff read them back to reach the client.
class TpdDlkClientEmployes : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdDlkClientEmployes, TpdBaseNsi)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID DlkClientPdrId READ DlkClientPdrId WRITE SetDlkClientPdrId)
    Q_PROPERTY(TpdDlkClientPdr *DlkClientPdr READ DlkClientPdr)
    Q_PROPERTY(QString FioUser READ FioUser WRITE SetFioUser)
    Q_PROPERTY(QString Tel READ Tel WRITE SetTel)
    Q_PROPERTY(QString EMail READ EMail WRITE SetEMail)
    Q_PROPERTY(QString IpAdr READ IpAdr WRITE SetIpAdr)
    Q_PROPERTY(QString UserLoginC READ UserLoginC WRITE SetUserLoginC)
    Q_PROPERTY(QString UserPassC READ UserPassC WRITE SetUserPassC)
    Q_PROPERTY(QString UserLoginWeb READ UserLoginWeb WRITE SetUserLoginWeb)
    Q_PROPERTY(QString UserPassWeb READ UserPassWeb WRITE SetUserPassWeb)
    Q_PROPERTY(QString UserPassCMask READ UserPassCMask)
    Q_PROPERTY(QString UserPassWebMask READ UserPassWebMask)
    Q_PROPERTY(int PrAdmin READ PrAdmin WRITE SetPrAdmin)
    Q_PROPERTY(TObjectID TaskID READ TaskID WRITE SetTaskID)
    Q_PROPERTY(TpdTask *Task READ Task)
    Q_PROPERTY(QString Info READ Info)

public:
    static QString GetClassCaption() { return QStringLiteral("Сотрудники клиента"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID DlkClientPdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    // Assigns the department alone. The organisation is a separate reference and is not touched by
    // this line, so moving an employee to an office of another client takes SetOrgId as well.
    void SetDlkClientPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdDlkClientPdr *DlkClientPdr() { return GetRefObject(m_pdr, m_pdrId); }
    QString FioUser() const { return m_fioUser; }
    void SetFioUser(const QString &value) { SetStringValue(m_fioUser, value); }
    QString Tel() const { return m_tel; }
    void SetTel(const QString &value) { SetStringValue(m_tel, value); }
    QString EMail() const { return m_email; }
    void SetEMail(const QString &value) { SetStringValue(m_email, value); }
    QString IpAdr() const { return m_ipAdr; }
    void SetIpAdr(const QString &value) { SetStringValue(m_ipAdr, value); }
    QString UserLoginC() const { return m_loginC; }
    void SetUserLoginC(const QString &value) { SetStringValue(m_loginC, value); }
    QString UserPassC() const { return m_passC; }
    void SetUserPassC(const QString &value) { SetStringValue(m_passC, value); }
    QString UserLoginWeb() const { return m_loginWeb; }
    void SetUserLoginWeb(const QString &value) { SetStringValue(m_loginWeb, value); }
    QString UserPassWeb() const { return m_passWeb; }
    void SetUserPassWeb(const QString &value) { SetStringValue(m_passWeb, value); }
    // The mask is worked out from the stored password at each reading and has no field or setter
    // of its own. A list column bound to the mask property therefore cannot write the mask back
    // over the password.
    QString UserPassCMask() const { return DlkPasswordMask(m_passC); }
    QString UserPassWebMask() const { return DlkPasswordMask(m_passWeb); }
    // 1 for the client's administrator.
    int PrAdmin() const { return m_prAdmin; }
    // The flag is an int and not a bool, so the type admits other numbers; callers pass 1 for an
    // administrator and 0, the starting value, for anyone else.
    void SetPrAdmin(int value) { SetIntegerValue(m_prAdmin, value); }
    // Spelt TaskID here but TaskId in the task rows and demands. Qt looks up property names with
    // regard to letter case, so code or forms that address the property by name need the exact
    // spelling of each class.
    TObjectID TaskID() const { return ObjectIDDef(m_task, m_taskId); }
    void SetTaskID(TObjectID value) { SetRefIDValue(SyncRefID(m_taskId, m_task), m_task, value); }
    TpdTask *Task() { return GetRefObject(m_task, m_taskId); }
    // Telephone, e-mail, computer address and name in one line.
    QString Info() const;
    QString GetDisplayText() const override { return m_fioUser; }

protected:
    TpdDlkClientEmployes() = default;

private:
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_pdrId;
    TpdDlkClientPdr *m_pdr = nullptr;
    QString m_fioUser;
    QString m_tel;
    QString m_email;
    QString m_ipAdr;
    QString m_loginC;
    QString m_passC;
    QString m_loginWeb;
    QString m_passWeb;
    int m_prAdmin = 0;
    TObjectID m_taskId;
    TpdTask *m_task = nullptr;
};

// A program module a client employee works with, under which login and in
// which database.
class TpdDlkClientEmployesTasks : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdDlkClientEmployesTasks, TpdBaseNsi)
    Q_PROPERTY(TObjectID TaskId READ TaskId WRITE SetTaskId)
    Q_PROPERTY(TpdTask *Task READ Task)
    Q_PROPERTY(TObjectID FlowProgramId READ FlowProgramId WRITE SetFlowProgramId)
    Q_PROPERTY(TpdFlowProgram *FlowProgram READ FlowProgram)
    Q_PROPERTY(TObjectID DlkClientEmployesId READ DlkClientEmployesId WRITE SetDlkClientEmployesId)
    Q_PROPERTY(TpdDlkClientEmployes *DlkClientEmployes READ DlkClientEmployes)
    Q_PROPERTY(TObjectID DlkTaskSettingsId READ DlkTaskSettingsId WRITE SetDlkTaskSettingsId)
    Q_PROPERTY(TObjectID DlkClientPdrId READ DlkClientPdrId WRITE SetDlkClientPdrId)
    Q_PROPERTY(TpdDlkClientPdr *DlkClientPdr READ DlkClientPdr)
    Q_PROPERTY(QString UserLogin READ UserLogin WRITE SetUserLogin)
    Q_PROPERTY(QString UserPass READ UserPass WRITE SetUserPass)
    Q_PROPERTY(QString UserPassMask READ UserPassMask)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString UserBase READ UserBase WRITE SetUserBase)

public:
    static QString GetClassCaption() { return QStringLiteral("Задачи пользователей клиента"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    // The task leads and the program follows it. To keep a program other than the task's own on an
    // idle row, set the task first and the program second; in the opposite order the task's
    // program replaces the chosen one.
    TObjectID TaskId() const { return ObjectIDDef(m_task, m_taskId); }
    // On an idle row the program product follows the task.
    void SetTaskId(TObjectID value);
    TpdTask *Task() { return GetRefObject(m_task, m_taskId); }
    TObjectID FlowProgramId() const { return ObjectIDDef(m_program, m_programId); }
    // Stores the program only: the dependence runs one way, and choosing a program here does not
    // pick a task.
    void SetFlowProgramId(TObjectID value) { SetRefIDValue(SyncRefID(m_programId, m_program), m_program, value); }
    TpdFlowProgram *FlowProgram() { return GetRefObject(m_program, m_programId); }
    TObjectID DlkClientEmployesId() const { return ObjectIDDef(m_employee, m_employeeId); }
    // On an idle row the department follows the employee's, when he has one.
    void SetDlkClientEmployesId(TObjectID value);
    TpdDlkClientEmployes *DlkClientEmployes() { return GetRefObject(m_employee, m_employeeId); }
    // A bare identifier with no object pointer beside it, which is why it goes through SetIDValue
    // without SyncRefID and has no reader that returns an object.
    TObjectID DlkTaskSettingsId() const { return m_settingsId; }
    void SetDlkTaskSettingsId(TObjectID value) { SetIDValue(m_settingsId, value); }
    TObjectID DlkClientPdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    // Call this after SetDlkClientEmployesId when the row is to have a department different from
    // the employee's. On an idle row the employee's setter would otherwise put his own department
    // over it.
    void SetDlkClientPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdDlkClientPdr *DlkClientPdr() { return GetRefObject(m_pdr, m_pdrId); }
    QString UserLogin() const { return m_login; }
    void SetUserLogin(const QString &value) { SetStringValue(m_login, value); }
    QString UserPass() const { return m_pass; }
    void SetUserPass(const QString &value) { SetStringValue(m_pass, value); }
    QString UserPassMask() const { return DlkPasswordMask(m_pass); }
    // Stored, editable text here, whereas Info() of an office or an employee is composed from
    // other fields and has no setter.
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString UserBase() const { return m_base; }
    void SetUserBase(const QString &value) { SetStringValue(m_base, value); }

    // Raises "Запись не уникальна" when another row has the same person,
    // department and task.
    void CheckUnique();

protected:
    // The row's identity for CheckUnique is person, department and task together. The same person
    // may have the same task in two departments, which makes two valid rows, but a second row that
    // differs only in program, login or database counts as a duplicate.
    TpdDlkClientEmployesTasks() = default;

private:
    TObjectID m_taskId;
    TpdTask *m_task = nullptr;
    TObjectID m_programId;
    TpdFlowProgram *m_program = nullptr;
    TObjectID m_employeeId;
    TpdDlkClientEmployes *m_employee = nullptr;
    TObjectID m_settingsId;
    TObjectID m_pdrId;
    TpdDlkClientPdr *m_pdr = nullptr;
    QString m_login;
    QString m_pass;
    QString m_info;
    QString m_base;
};

// A kind of object work is done on, with its norm of man-hours; the name is
// the key.
class TpdDlkTypeObject : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdDlkTypeObject, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double ManHours READ ManHours WRITE SetManHours)
    Q_PROPERTY(TPickObject *TypeDlkObject READ TypeDlkObject)
    Q_PROPERTY(int TypeDlkObjectIndex READ TypeDlkObjectIndex WRITE SetTypeDlkObjectIndex)

public:
    static QString GetClassCaption() { return QStringLiteral("Тип объектов"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    QString Name() const { return m_name; }
    // A reference a line made for itself loads the type of that name instead.
    void SetName(const QString &value) { SetStringValue(m_name, value, true); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // The norm belongs to the type itself. A demand line keeps its planned and actual hours in
    // fields of its own, so editing the norm here does not by itself alter them.
    double ManHours() const { return m_manHours; }
    void SetManHours(double value) { SetFloatValue(m_manHours, value); }
    // The kinds of a process's procedure entries.
    TPickObject *TypeDlkObject();
    // The kind's index, as the list's drop-down edits it.
    int TypeDlkObjectIndex() { return TypeDlkObject()->ValueIndex(); }
    // The index is a view of the pick list's current value and not a separate field: the getter
    // asks TypeDlkObject() for it at each call. Reordering the entries of that list would change
    // what a given index means.
    void SetTypeDlkObjectIndex(int value);
    QString GetDisplayText() const override { return m_name; }

    // The name serves both as key and as display text, so a text picked or typed in a list can be
    // handed to LoadByKeyValue to find the type. As letter case is ignored there, "Printer" and
    // "PRINTER" reach the same record; if both exist, the first match is taken.
    QVariant GetKeyValue() const override { return m_name; }
    // Goes through SetName and not straight to m_name, so that assigning the key has the same
    // effects as assigning the name, including the loading done for a reference made by a line.
    void SetKeyValue(const QVariant &value) override { SetName(Variant::ToString(value)); }
    // The first type whose name matches, letter case ignored.
    bool LoadByKeyValue(const QVariant &value) override;

protected:
    TpdDlkTypeObject() = default;

private:
    QString m_name;
    QString m_info;
    double m_manHours = 0;
    // Null at the start, yet TypeDlkObjectIndex() uses the result of TypeDlkObject() without
    // testing it. TypeDlkObject() must therefore return an object at every call, also on a new
    // record.
    TPickObject *m_typeObject = nullptr;
};

// The demand and its line refer to each other, so one has to be announced first. The name alone is
// enough for SumLines to take a pointer to one of the line's methods; calling through that pointer
// needs the full class, so the body has to stand after both definitions.
class TpdDlkDemandLine;

// A service demand of a client: a business-process document.
class TpdDlkDemandDoc : public TpdFlowDocDatNum
{
    // The object properties, such as Org or Task, have no WRITE part; each reference is changed
    // through its identifier property. The four LoginInfo properties are read-only too, as they
    // have no fields in the demand.
    Q_GADGET
    FW_PD_CLASS(TpdDlkDemandDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString Guid READ Guid WRITE SetGuid)
    Q_PROPERTY(TObjectID OrgId READ OrgId WRITE SetOrgId)
    Q_PROPERTY(TpdOrg *Org READ Org)
    Q_PROPERTY(TObjectID DlkClientPdrId READ DlkClientPdrId WRITE SetDlkClientPdrId)
    Q_PROPERTY(TpdDlkClientPdr *DlkClientPdr READ DlkClientPdr)
    Q_PROPERTY(TObjectID FlowProgramId READ FlowProgramId WRITE SetFlowProgramId)
    Q_PROPERTY(TpdFlowProgram *FlowProgram READ FlowProgram)
    Q_PROPERTY(TObjectID TaskId READ TaskId WRITE SetTaskId)
    Q_PROPERTY(TpdTask *Task READ Task)
    Q_PROPERTY(TObjectID DlkClientEmployesId READ DlkClientEmployesId WRITE SetDlkClientEmployesId)
    Q_PROPERTY(TpdDlkClientEmployes *DlkClientEmployes READ DlkClientEmployes)
    Q_PROPERTY(TObjectID DlkAdminClientEmployesId READ DlkAdminClientEmployesId WRITE SetDlkAdminClientEmployesId)
    Q_PROPERTY(TpdDlkClientEmployes *DlkAdminClientEmployes READ DlkAdminClientEmployes)
    Q_PROPERTY(TObjectID DlkClientEmployesTasksId READ DlkClientEmployesTasksId WRITE SetDlkClientEmployesTasksId)
    Q_PROPERTY(TpdDlkClientEmployesTasks *DlkClientEmployesTasks READ DlkClientEmployesTasks)
    Q_PROPERTY(TObjectID EmployesID READ EmployesID WRITE SetEmployesID)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TObjectID EmployesSupervisorID READ EmployesSupervisorID WRITE SetEmployesSupervisorID)
    Q_PROPERTY(TpdEmployes *EmployesSupervisor READ EmployesSupervisor)
    Q_PROPERTY(TObjectID CrmProgramID READ CrmProgramID WRITE SetCrmProgramID)
    Q_PROPERTY(TpdCrmProgram *CrmProgram READ CrmProgram)
    Q_PROPERTY(TObjectID BaseNsiPartitionID READ BaseNsiPartitionID WRITE SetBaseNsiPartitionID)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiPartition READ BaseNsiPartition)
    Q_PROPERTY(TObjectID BaseNsiPriorityID READ BaseNsiPriorityID WRITE SetBaseNsiPriorityID)
    Q_PROPERTY(TpdFormBaseNsi *BaseNsiPriority READ BaseNsiPriority)
    Q_PROPERTY(QString DBody READ DBody WRITE SetDBody)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TDateTime DatPlan READ DatPlan WRITE SetDatPlan)
    Q_PROPERTY(TDateTime DatFact READ DatFact WRITE SetDatFact)
    Q_PROPERTY(double ManHoursPlan READ ManHoursPlan WRITE SetManHoursPlan)
    Q_PROPERTY(double ManHoursFact READ ManHoursFact WRITE SetManHoursFact)
    Q_PROPERTY(QString LoginInfo READ LoginInfo)
    Q_PROPERTY(QString LoginInfo1 READ LoginInfo1)
    Q_PROPERTY(QString LoginInfo2 READ LoginInfo2)
    Q_PROPERTY(QString LoginInfo2Mask READ LoginInfo2Mask)

public:
    static QString GetClassCaption() { return QStringLiteral("Заявка"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }

    QString Guid() const { return m_guid; }
    void SetGuid(const QString &value) { SetStringValue(m_guid, value); }
    TObjectID OrgId() const { return ObjectIDDef(m_org, m_orgId); }
    void SetOrgId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgId, m_org), m_org, value); }
    TpdOrg *Org() { return GetRefObject(m_org, m_orgId); }
    TObjectID DlkClientPdrId() const { return ObjectIDDef(m_pdr, m_pdrId); }
    void SetDlkClientPdrId(TObjectID value) { SetRefIDValue(SyncRefID(m_pdrId, m_pdr), m_pdr, value); }
    TpdDlkClientPdr *DlkClientPdr() { return GetRefObject(m_pdr, m_pdrId); }
    TObjectID FlowProgramId() const { return ObjectIDDef(m_program, m_programId); }
    // Sets the program without touching the task. On an idle demand call it after SetTaskId, since
    // assigning the task makes the program follow it again.
    void SetFlowProgramId(TObjectID value) { SetRefIDValue(SyncRefID(m_programId, m_program), m_program, value); }
    TpdFlowProgram *FlowProgram() { return GetRefObject(m_program, m_programId); }
    TObjectID TaskId() const { return ObjectIDDef(m_task, m_taskId); }
    void SetTaskId(TObjectID value);
    TpdTask *Task() { return GetRefObject(m_task, m_taskId); }
    TObjectID DlkClientEmployesId() const { return ObjectIDDef(m_employee, m_employeeId); }
    // The client employee is half of the key by which the LoginInfo readers find their task row,
    // the task being the other half. After a change of either, the login details can come from
    // another row or turn empty.
    void SetDlkClientEmployesId(TObjectID value);
    TpdDlkClientEmployes *DlkClientEmployes() { return GetRefObject(m_employee, m_employeeId); }
    TObjectID DlkAdminClientEmployesId() const { return ObjectIDDef(m_admin, m_adminId); }
    // Has the same class as the client employee but is a separate reference. It takes no part in
    // the login lookup, which goes by DlkClientEmployesId.
    void SetDlkAdminClientEmployesId(TObjectID value) { SetRefIDValue(SyncRefID(m_adminId, m_admin), m_admin, value); }
    TpdDlkClientEmployes *DlkAdminClientEmployes() { return GetRefObject(m_admin, m_adminId); }
    TObjectID DlkClientEmployesTasksId() const { return ObjectIDDef(m_taskRow, m_taskRowId); }
    void SetDlkClientEmployesTasksId(TObjectID value)
    {
        // Records which task row the demand refers to and nothing else: the demand's task and
        // employee are left as they are, and the LoginInfo readers search by those two, not by
        // this reference.
        SetRefIDValue(SyncRefID(m_taskRowId, m_taskRow), m_taskRow, value);
    }
    TpdDlkClientEmployesTasks *DlkClientEmployesTasks() { return GetRefObject(m_taskRow, m_taskRowId); }
    // A TpdEmployes from the staff book, not a TpdDlkClientEmployes from the client's side. Both
    // identifiers have the type TObjectID, so the compiler will not notice if one is passed in
    // place of the other.
    TObjectID EmployesID() const { return ObjectIDDef(m_employes, m_employesId); }
    void SetEmployesID(TObjectID value) { SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    TObjectID EmployesSupervisorID() const { return ObjectIDDef(m_supervisor, m_supervisorId); }
    void SetEmployesSupervisorID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_supervisorId, m_supervisor), m_supervisor, value);
    }
    TpdEmployes *EmployesSupervisor() { return GetRefObject(m_supervisor, m_supervisorId); }
    TObjectID CrmProgramID() const { return ObjectIDDef(m_crmProgram, m_crmProgramId); }
    void SetCrmProgramID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_crmProgramId, m_crmProgram), m_crmProgram, value);
    }
    TpdCrmProgram *CrmProgram() { return GetRefObject(m_crmProgram, m_crmProgramId); }
    TObjectID BaseNsiPartitionID() const { return ObjectIDDef(m_partition, m_partitionId); }
    void SetBaseNsiPartitionID(TObjectID value)
    {
        // Partition and priority are records of the same class, told apart only by their kind. The
        // kind is not passed on here, so the caller takes the identifier from the right selection:
        // DlkPartitionsKind for this one, DlkPriorityKind for the priority.
        SetRefIDValue(SyncRefID(m_partitionId, m_partition), m_partition, value);
    }
    TpdFormBaseNsi *BaseNsiPartition() { return GetRefObject(m_partition, m_partitionId); }
    TObjectID BaseNsiPriorityID() const { return ObjectIDDef(m_priority, m_priorityId); }
    void SetBaseNsiPriorityID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_priorityId, m_priority), m_priority, value);
    }
    TpdFormBaseNsi *BaseNsiPriority() { return GetRefObject(m_priority, m_priorityId); }
    QString DBody() const { return m_dbody; }
    void SetDBody(const QString &value) { SetStringValue(m_dbody, value); }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { SetStringValue(m_fileName, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TDateTime DatPlan() const { return m_datPlan; }
    // On an idle demand the actual date follows the plan.
    void SetDatPlan(TDateTime value);
    TDateTime DatFact() const { return m_datFact; }
    // Leaves the plan alone. When both dates are given to an idle demand, the plan goes first; set
    // afterwards, it would replace the actual date with its own.
    void SetDatFact(TDateTime value) { SetDateTimeValue(m_datFact, value); }
    double ManHoursPlan() const { return m_hoursPlan; }
    // On an idle demand the actual hours follow the plan.
    void SetManHoursPlan(double value);
    double ManHoursFact() const { return m_hoursFact; }
    // Order matters on an idle demand. Plan 8 and then actual 6 leaves 8 and 6, while actual 6 and
    // then plan 8 leaves 8 and 8, because the plan's setter carries its value over.
    void SetManHoursFact(double value) { SetFloatValue(m_hoursFact, value); }
    // The database, login and password of the one task row of the demand's
    // task and client employee; empty unless exactly one row matches.
    QString LoginInfo() { return LoginPart(0); }
    QString LoginInfo1() { return LoginPart(1); }
    QString LoginInfo2() { return LoginPart(2); }
    // Masks whatever LoginInfo2() returns, so it depends on the same row lookup as the password
    // itself and follows any change of task or employee.
    QString LoginInfo2Mask() { return DlkPasswordMask(LoginInfo2()); }

    // The actual hours as the sum of the lines' (never below 0).
    void RecalcManHoursFact();
    // Sums one kind of hours of the lines into the demand through setter.
    void SumLines(double (TpdDlkDemandLine::*hours)() const, void (TpdDlkDemandDoc::*setter)(double));

    // The counterpart of the line's DocClass(): the two overrides tie document and line together
    // and have to name each other's class.
    const TPDClass *LineClass() override;
    void Delete() override;
    bool Close() override;

protected:
    TpdDlkDemandDoc() = default;

private:
    // The one lookup behind the three readers: part 0 is the database, 1 the login, 2 the
    // password, so they share the same rule for choosing the row. An employee with the same task
    // in two departments has two rows, both match, and all parts are empty rather than taken from
    // either.
    QString LoginPart(int part);

    QString m_guid;
    TObjectID m_orgId;
    TpdOrg *m_org = nullptr;
    TObjectID m_pdrId;
    TpdDlkClientPdr *m_pdr = nullptr;
    TObjectID m_programId;
    TpdFlowProgram *m_program = nullptr;
    TObjectID m_taskId;
    TpdTask *m_task = nullptr;
    TObjectID m_employeeId;
    TpdDlkClientEmployes *m_employee = nullptr;
    TObjectID m_adminId;
    TpdDlkClientEmployes *m_admin = nullptr;
    TObjectID m_taskRowId;
    TpdDlkClientEmployesTasks *m_taskRow = nullptr;
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TObjectID m_supervisorId;
    TpdEmployes *m_supervisor = nullptr;
    TObjectID m_crmProgramId;
    TpdCrmProgram *m_crmProgram = nullptr;
    TObjectID m_partitionId;
    TpdFormBaseNsi *m_partition = nullptr;
    TObjectID m_priorityId;
    TpdFormBaseNsi *m_priority = nullptr;
    QString m_dbody;
    QString m_fileName;
    QString m_info;
    TDateTime m_datPlan;
    TDateTime m_datFact;
    // Holds either a value entered on the demand or the sum written by SumLines. With lines
    // planned at 2, 3 and 0.5 hours the sum is 5.5, and it arrives through a setter, so the
    // setter's effects on an idle demand apply to sums as well as to typed values.
    double m_hoursPlan = 0;
    double m_hoursFact = 0;
};

// A line of a demand: a comment or a piece of work.
class TpdDlkDemandLine : public TpdFlowLineDatNum
{
    // DlkDemandDocId is only a property name for the base class's GetDocId and SetDocId; the link
    // to the demand has no field here. Names differ in letter case from the demand's (GUID and
    // EmployesId here, Guid and EmployesID there), which matters when properties are addressed by
    // name.
    Q_GADGET
    FW_PD_CLASS(TpdDlkDemandLine, TpdFlowLineDatNum)
    Q_PROPERTY(TObjectID DlkDemandDocId READ GetDocId WRITE SetDocId)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)
    Q_PROPERTY(TObjectID EmployesId READ EmployesId WRITE SetEmployesId)
    Q_PROPERTY(TpdEmployes *Employes READ Employes)
    Q_PROPERTY(TObjectID TypeWorkId READ TypeWorkId WRITE SetTypeWorkId)
    Q_PROPERTY(TpdFormBaseNsi *TypeWork READ TypeWork)
    Q_PROPERTY(TObjectID DlkTypeObjectId READ DlkTypeObjectId WRITE SetDlkTypeObjectId)
    Q_PROPERTY(TpdDlkTypeObject *DlkTypeObject READ DlkTypeObject)
    Q_PROPERTY(QString WorkInfo READ WorkInfo WRITE SetWorkInfo)
    Q_PROPERTY(QString FilePath READ FilePath WRITE SetFilePath)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(double ManHoursPlan READ ManHoursPlan WRITE SetManHoursPlan)
    Q_PROPERTY(double ManHoursFact READ ManHoursFact WRITE SetManHoursFact)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TDateTime DatPlan READ DatPlan WRITE SetDatPlan)
    Q_PROPERTY(TDateTime DatFact READ DatFact WRITE SetDatFact)
    Q_PROPERTY(double NumPoz READ NumPoz WRITE SetNumPoz)
    Q_PROPERTY(double ManHoursMax READ ManHoursMax)

public:
    static QString GetClassCaption() { return QStringLiteral("Линия документа заявки"); }
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }

    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }
    TObjectID EmployesId() const { return ObjectIDDef(m_employes, m_employesId); }
    void SetEmployesId(TObjectID value) { SetRefIDValue(SyncRefID(m_employesId, m_employes), m_employes, value); }
    TpdEmployes *Employes() { return GetRefObject(m_employes, m_employesId); }
    TObjectID TypeWorkId() const { return ObjectIDDef(m_typeWork, m_typeWorkId); }
    // The reference does not carry its kind, so the identifier has to come from the records of
    // DlkTypeWorkKind; a priority or a partition has the same class and would fit the type just as
    // well.
    void SetTypeWorkId(TObjectID value) { SetRefIDValue(SyncRefID(m_typeWorkId, m_typeWork), m_typeWork, value); }
    TpdFormBaseNsi *TypeWork() { return GetRefObject(m_typeWork, m_typeWorkId); }
    TObjectID DlkTypeObjectId() const { return ObjectIDDef(m_typeObject, m_typeObjectId); }
    void SetDlkTypeObjectId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_typeObjectId, m_typeObject), m_typeObject, value);
    }
    TpdDlkTypeObject *DlkTypeObject() { return GetRefObject(m_typeObject, m_typeObjectId); }
    QString WorkInfo() const { return m_workInfo; }
    void SetWorkInfo(const QString &value) { SetStringValue(m_workInfo, value); }
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &value) { SetStringValue(m_filePath, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    double ManHoursPlan() const { return m_hoursPlan; }
    // On an idle line: the actual hours follow, and a plan other than 0
    // makes the demand's plan the sum of its lines' plans.
    void SetManHoursPlan(double value);
    double ManHoursFact() const { return m_hoursFact; }
    // On an idle line: the line is dated the working date, and hours other
    // than 0 make the demand's actual hours the sum of its lines'.
    void SetManHoursFact(double value);
    TDateTime Dat() const { return m_dat; }
    // On an idle line SetManHoursFact dates the line with the working date, so a different date
    // has to be set after the hours or it is replaced.
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TDateTime DatPlan() const { return m_datPlan; }
    void SetDatPlan(TDateTime value);
    TDateTime DatFact() const { return m_datFact; }
    void SetDatFact(TDateTime value) { SetDateTimeValue(m_datFact, value); }
    double NumPoz() const { return m_numPoz; }
    void SetNumPoz(double value) { SetFloatValue(m_numPoz, value); }
    // Worked out at each call from the two hour fields and never stored: a plan of 3 and actual
    // hours of 5 give 5, a plan of 4 with nothing done yet gives 4, and a new line gives 0.
    double ManHoursMax() const { return qMax(m_hoursFact, m_hoursPlan); }

    const TPDClass *DocClass() override;

protected:
    TpdDlkDemandLine() = default;

private:
    // Gives the parent document as a TpdDlkDemandDoc, the type that declares SumLines and
    // RecalcManHoursFact, so that the line can reach the demand's totals.
    TpdDlkDemandDoc *Demand();

    QString m_guid;
    TObjectID m_employesId;
    TpdEmployes *m_employes = nullptr;
    TObjectID m_typeWorkId;
    TpdFormBaseNsi *m_typeWork = nullptr;
    TObjectID m_typeObjectId;
    TpdDlkTypeObject *m_typeObject = nullptr;
    QString m_workInfo;
    QString m_filePath;
    QString m_info;
    double m_hoursPlan = 0;
    double m_hoursFact = 0;
    TDateTime m_dat;
    TDateTime m_datPlan;
    TDateTime m_datFact;
    double m_numPoz = 0;
};

// The template argument fixes the element type, so users of the list get offices without casting.
// Like the other lists without a second argument, it names TPDList as its parent in the macro.
class TpdDlkClientPdrList : public TTypedPDList<TpdDlkClientPdr>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkClientPdrList, TPDList)

protected:
    TpdDlkClientPdrList() = default;
};

// Besides the element type it offers two ready selections, by department and by a fragment of
// text. A search for "ivan" finds the name "Ivanov" as well as the web login "ivan2"; UserLoginC
// is not among the searched fields.
class TpdDlkClientEmployesList : public TTypedPDList<TpdDlkClientEmployes>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkClientEmployesList, TPDList)

public:
    // The employees of a client department.
    static TpdDlkClientEmployesList *CreateByPdr(TFWObject *owner, TObjectID pdrId);
    // The employees whose name, web login or telephone contains the text,
    // letter case ignored.
    static TpdDlkClientEmployesList *CreateLikeName(TFWObject *owner, const QString &text);

protected:
    TpdDlkClientEmployesList() = default;
};

class TpdDlkClientEmployesTasksList : public TTypedPDList<TpdDlkClientEmployesTasks>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkClientEmployesTasksList, TPDList)

protected:
    TpdDlkClientEmployesTasksList() = default;
};

class TpdDlkTypeObjectList : public TTypedPDList<TpdDlkTypeObject>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkTypeObjectList, TPDList)

protected:
    TpdDlkTypeObjectList() = default;
};

// Demands are numbered, dated documents, so the list is built on TpdFlowDocDatNumList instead of
// the default. The base appears twice, as the second template argument and in the macro, and the
// two have to agree.
class TpdDlkDemandDocList : public TTypedPDList<TpdDlkDemandDoc, TpdFlowDocDatNumList>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkDemandDocList, TpdFlowDocDatNumList)

protected:
    TpdDlkDemandDocList() = default;
};

class TpdDlkDemandLineList : public TTypedPDList<TpdDlkDemandLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdDlkDemandLineList, TPDList)

protected:
    TpdDlkDemandLineList() = default;
};

// --- mappers ---

class TdmDlkClientPdr : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmDlkClientPdr)

protected:
    explicit TdmDlkClientPdr(TDMSession *session);
};

class TdmDlkClientEmployes : public TdmBaseNsi
{
    Q_GADGET
    FW_DM_CLASS(TdmDlkClientEmployes)

protected:
    explicit TdmDlkClientEmployes(TDMSession *session);
};

class TdmDlkClientEmployesTasks : public TdmBaseNsi
{
    // HasDuplicate compares the same three fields that CheckUnique speaks of. If the rule of
    // uniqueness changes, both have to change together. The row itself must not count, or saving
    // an existing row again would look like a duplicate.
    Q_GADGET
    FW_DM_CLASS(TdmDlkClientEmployesTasks)

public:
    // Whether another row has the person, department and task of the row.
    bool HasDuplicate(TpdDlkClientEmployesTasks *row);

protected:
    explicit TdmDlkClientEmployesTasks(TDMSession *session);
};

class TdmDlkTypeObject : public TdmBaseNsi
{
    // SelectByName follows the same rule as TpdDlkTypeObject::LoadByKeyValue, a match without
    // regard to letter case, so it may open several records where the key lookup takes only the
    // first.
    Q_GADGET
    FW_DM_CLASS(TdmDlkTypeObject)

public:
    // Opens the types of the name, letter case ignored.
    void SelectByName(const QString &name);

protected:
    explicit TdmDlkTypeObject(TDMSession *session);
};

class TdmDlkDemandDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmDlkDemandDoc)

public:
    QString GetTableName() override { return QStringLiteral("dlk_demand_doc"); }
    // The line's mapper returns the same column name from GetDocColumn as its link to the demand;
    // renaming the column means changing both.
    QString GetIDFieldName() override { return QStringLiteral("dlk_demand_doc_id"); }

protected:
    explicit TdmDlkDemandDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
    // The working period bounds the date of the demand (Dat_Zayavki).
    void OpenInWorkPeriod(const QString &condition) override;
};

class TdmDlkDemandLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmDlkDemandLine)

public:
    QString GetTableName() override { return QStringLiteral("dlk_demand_line"); }
    QString GetIDFieldName() override { return QStringLiteral("dlk_demand_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("dlk_demand_doc_id"); }
    // Names the same table as TdmDlkDemandDoc::GetTableName, though in capitals. SQL treats
    // unquoted names alike in either case, but a plain comparison of the two strings in C++ would
    // find them different.
    QString GetDocTable() override { return QStringLiteral("DLK_DEMAND_DOC"); }

protected:
    explicit TdmDlkDemandLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The records of one kind of the base reference book (DlkPriorityKind...).
TpdFormBaseNsiList *BaseNsiByTableName(TFWObject *owner, const QString &kind);

// The classes, mappers and tables of the desk.
void RegisterDlkDesk();
