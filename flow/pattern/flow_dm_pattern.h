#pragma once

// The mappers of process objects, patterns, their pattern objects and
// links, monitors and monitor lines.

#include "sql/sql_object3.h"

// The selection of process objects beyond the framework's.
class IdmFlowObject
{
public:
    virtual ~IdmFlowObject() = default;
    // Opens the objects taking documents of the class (compared with letter
    // case) and every condition object, for fetching.
    virtual void SelectByInputClass(const QString &className) = 0;
};

// The selection of monitor lines beyond the framework's.
class IdmFlowMonitorLine
{
public:
    virtual ~IdmFlowMonitorLine() = default;
    // Opens the lines of the status whose pattern object stands for the
    // process object flowObjectID, except the line excludeID, for fetching.
    virtual void SelectByObject(int status, TObjectID flowObjectID, TObjectID excludeID) = 0;
};

class TdmFlowObject : public TSQLObject3, public IdmFlowObject
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowObject)

public:
    QString GetTableName() override { return QStringLiteral("flow_object"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_object_id"); }
    void SelectByInputClass(const QString &className) override;
    // The statement SelectByInputClass runs: the class name is a literal
    // with its quotes doubled.
    QString InputClassSQL(const QString &className);

protected:
    explicit TdmFlowObject(TDMSession *session);
};

class TdmFlowPattern : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowPattern)

public:
    QString GetTableName() override { return QStringLiteral("flow_pattern"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_pattern_id"); }

protected:
    explicit TdmFlowPattern(TDMSession *session);
};

class TdmFlowPatternObject : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowPatternObject)

public:
    QString GetTableName() override { return QStringLiteral("flow_pattern_object"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_pattern_object_id"); }

protected:
    explicit TdmFlowPatternObject(TDMSession *session);
};

class TdmFlowLink : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowLink)

public:
    QString GetTableName() override { return QStringLiteral("flow_link"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_link_id"); }

protected:
    explicit TdmFlowLink(TDMSession *session);
};

// The monitor's pattern and status are not stored.
class TdmFlowMonitor : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowMonitor)

public:
    QString GetTableName() override { return QStringLiteral("flow_monitor"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_monitor_id"); }

protected:
    explicit TdmFlowMonitor(TDMSession *session);
};

// A line's flow_object_id holds the identifier of a pattern object, not of
// a process object.
class TdmFlowMonitorLine : public TSQLObject3, public IdmFlowMonitorLine
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowMonitorLine)

public:
    QString GetTableName() override { return QStringLiteral("flow_monitor_line"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_monitor_line_id"); }
    void SelectByObject(int status, TObjectID flowObjectID, TObjectID excludeID) override;
    // The statement SelectByObject runs: the line table as "a" joined with
    // the pattern objects as "b"; a column both have is read from "a", the
    // first of its name.
    QString ObjectSQL(int status, TObjectID flowObjectID, TObjectID excludeID);

protected:
    explicit TdmFlowMonitorLine(TDMSession *session);
};
