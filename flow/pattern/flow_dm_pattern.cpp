/*
 * Binds properties of the persistent flow classes to database columns and builds two selections of
 * its own, one of process objects and one of monitor lines. Each constructor describes its table
 * pair by pair: a property name, looked up through the class's static meta-object, and the column
 * that stores it. Both are plain strings, so the compiler does not notice when a property or
 * column is renamed on one side only. The selections take the text of GetSelectAllSQL, append
 * their own condition and pass the whole to RunSQL.
 */
#include "pattern/flow_dm_pattern.h"

#include "db/db_sqltext.h"
#include "pattern/flow_pd_pattern.h"

TdmFlowObject::TdmFlowObject(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowObject::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("FlowPdClassIn"), 0, 250, QString(), QStringLiteral("flow_pd_class_in"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("FlowPdClassOut"), 0, 250, QString(), QStringLiteral("flow_pd_class_out"));
    // The dotted name reaches into ObjectType and stores its ValueIndex as a number. InputClassSQL
    // compares this column with fotCondition, so renumbering the types would change the meaning of
    // rows already stored.
    CreateSyncedParam(pd, QStringLiteral("ObjectType.ValueIndex"), 0, 0, QString(), QStringLiteral("object_type"));
    CreateSyncedParam(pd, QStringLiteral("ProcString"), 0, 250, QString(), QStringLiteral("proc"));
    CreateSyncedParam(pd, QStringLiteral("ProcStringBack"), 0, 250, QString(), QStringLiteral("proc_back"));
    CreateSyncedParam(pd, QStringLiteral("IsMulti"), 0, 0, QString(), QStringLiteral("is_multi"));
    CreateSyncedParam(pd, QStringLiteral("ProcessInID"), 0, 0, QStringLiteral("flow_process_in"),
                      QStringLiteral("process_in_id"));
}

// Appends the condition directly, so the text of GetSelectAllSQL must not carry a where clause of
// its own. For the class TpdAct the end reads: where flow_pd_class_in = 'TpdAct' or object_type =
// 3. The two halves stand without brackets; a further "and" added at the end would bind to the
// object_type half alone.
QString TdmFlowObject::InputClassSQL(const QString &className)
{
    // Condition objects (type 3) may follow any document.
    return GetSelectAllSQL() + QStringLiteral(" where flow_pd_class_in = ") + SQLQuoted(className) +
           QStringLiteral(" or ") + QStringLiteral(" object_type = ") + QString::number(fotCondition);
}

// The class name travels inside the statement text, so the quoting in InputClassSQL is what keeps
// it one literal: A'B becomes 'A''B'.
void TdmFlowObject::SelectByInputClass(const QString &className)
{
    RunSQL(InputClassSQL(className), nullptr, QString(), nullptr);
}

TdmFlowPattern::TdmFlowPattern(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowPattern::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    // The drawing is kept byte for byte: a binary large object.
    CreateSyncedParam(pd, QStringLiteral("Chart"), 0, 0, QString(), QStringLiteral("Images"))->DataType =
        TFieldType::Graphic;
    CreateSyncedParam(pd, QStringLiteral("UserGroup"), 0, 250, QString(), QStringLiteral("user_group"));
}

// Here flow_object_id holds the identifier of a process object, while the column of the same name
// in flow_monitor_line holds that of a pattern object. TdmFlowMonitorLine::ObjectSQL relies on
// this difference when it joins the two tables.
TdmFlowPatternObject::TdmFlowPatternObject(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowPatternObject::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("FlowObjectId"), 0, 0, QStringLiteral("FLOW_OBJECT"),
                      QStringLiteral("flow_object_id"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("FlowPatternId"), 0, 0, QString(), QStringLiteral("flow_pattern_id"));
    CreateSyncedParam(pd, QStringLiteral("TreeNum"), 0, 18, QString(), QStringLiteral("TREE_NUM"));
}

// Both ends name FLOW_PATTERN_OBJECT, so a link connects two pattern objects, not two process
// objects. A process object that stands in a pattern twice can therefore have different links at
// each place.
TdmFlowLink::TdmFlowLink(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowLink::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("FlowObjectInId"), 0, 0, QStringLiteral("FLOW_PATTERN_OBJECT"),
                      QStringLiteral("flow_object_in_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("FlowObjectOutId"), 0, 0, QStringLiteral("FLOW_PATTERN_OBJECT"),
                      QStringLiteral("flow_object_out_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowPatternId"), 0, 0, QStringLiteral("FLOW_PATTERN"),
                      QStringLiteral("flow_pattern_id"));
}

TdmFlowMonitor::TdmFlowMonitor(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowMonitor::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
}

TdmFlowMonitorLine::TdmFlowMonitorLine(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowMonitorLine::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, 250, QString(), QStringLiteral("Info"));
    CreateSyncedParam(pd, QStringLiteral("CountMax"), 0, 3, QString(), QStringLiteral("count_max"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("CountIn"), 0, 3, QString(), QStringLiteral("count_in"));
    CreateSyncedParam(pd, QStringLiteral("IdDoc"), 0, 18, QString(), QStringLiteral("id_doc"));
    // The property name tells what is stored, the column name does not: flow_object_id receives
    // the pattern object's identifier. A query that needs the process object has to go through
    // flow_pattern_object, as ObjectSQL does.
    CreateSyncedParam(pd, QStringLiteral("FlowPatternObjectId"), 0, 0, QStringLiteral("FLOW_PATTERN_OBJECT"),
                      QStringLiteral("flow_object_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowPatternId"), 0, 0, QStringLiteral("FLOW_PATTERN"),
                      QStringLiteral("flow_pattern_id"));
    // Stored as the number of the status value; the status argument of ObjectSQL is compared with
    // this column and must use the same numbering.
    CreateSyncedParam(pd, QStringLiteral("MonitorStatus.ValueIndex"), 0, 0, QString(), QStringLiteral("line_status"));
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QString(), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("ChildID"), 0, 0, QString(), QStringLiteral("flow_monitor_line_child_id"));
    CreateSyncedParam(pd, QStringLiteral("OrgID"), 0, 0, QString(), QStringLiteral("org_id"));
    CreateSyncedParam(pd, QStringLiteral("MolID"), 0, 0, QString(), QStringLiteral("mol_id"));
    CreateSyncedParam(pd, QStringLiteral("FlowMonitorId"), 0, 0, QStringLiteral("FLOW_MONITOR"),
                      QStringLiteral("flow_monitor_id"));
}

QString TdmFlowMonitorLine::ObjectSQL(int status, TObjectID flowObjectID, TObjectID excludeID)
{
    return GetSelectAllSQL() + QStringLiteral(" a, flow_pattern_object b where ") +
           QStringLiteral(" a.flow_object_id =  b.flow_pattern_object_id and ") +
           QStringLiteral(" b.flow_object_id  = ") + IDToStr(flowObjectID) + QStringLiteral(" and ") +
           QStringLiteral(" a.line_status = ") + QString::number(status) + QStringLiteral(" and ") +
           QStringLiteral(" a.") + GetIDFieldName() + QStringLiteral(" <> ") + IDToStr(excludeID);
}

void TdmFlowMonitorLine::SelectByObject(int status, TObjectID flowObjectID, TObjectID excludeID)
{
    RunSQL(ObjectSQL(status, flowObjectID, excludeID), nullptr, QString(), nullptr);
}
