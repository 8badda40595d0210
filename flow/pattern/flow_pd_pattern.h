#pragma once

// Process patterns: drawn schemes of process objects (documents of a
// business process, close and export procedures, condition points) joined
// by links, and monitors, the running patterns, whose lines are the steps a
// document has reached. A step forward runs the step's object, a step back
// undoes it; everything runs in the caller's transaction.

#include "model/flow_process.h"

class TpdFlowDoc;
class TpdFlowLinkList;
class TpdFlowMonitorLine;
class TpdFlowMonitorLineList;
class TpdFlowPattern;
class TpdFlowPatternObjectList;

// Kinds of a process object (ObjectType).
enum TFlowObjectType
{
    fotDocument = 0,
    fotClose = 1,
    fotExport = 2,
    fotCondition = 3,
    fotChoice = 4
};

// Statuses of a monitor line (MonitorStatus).
enum TFlowLineStatus
{
    flsNew = 0,
    flsInWork = 1,
    flsClosed = 2,
    flsImported = 3
};

QStringList FlowObjectTypeNames();
QStringList FlowLineStatusNames();

// A reusable step of the schemes.
class TpdFlowObject : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowObject, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TPickObject *ObjectType READ ObjectType)
    Q_PROPERTY(int ObjectTypeInt READ ObjectTypeInt WRITE SetObjectTypeInt)
    Q_PROPERTY(QString FlowPdClassIn READ FlowPdClassIn WRITE SetFlowPdClassIn)
    Q_PROPERTY(QString FlowPdClassOut READ FlowPdClassOut WRITE SetFlowPdClassOut)
    Q_PROPERTY(QString ProcString READ ProcString WRITE SetProcString)
    Q_PROPERTY(QString ProcStringBack READ ProcStringBack WRITE SetProcStringBack)
    Q_PROPERTY(int IsMulti READ IsMulti WRITE SetIsMulti)
    Q_PROPERTY(TObjectID ProcessInID READ ProcessInID WRITE SetProcessInID)
    Q_PROPERTY(TpdProcessIn *ProcessIn READ ProcessIn)

public:
    static QString GetClassCaption() { return QStringLiteral("Объект процесса"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TPickObject *ObjectType();
    int ObjectTypeInt() { return ObjectType()->ValueIndex(); }
    void SetObjectTypeInt(int value) { ObjectType()->SetValueIndex(value); }
    QString FlowPdClassIn() const { return m_flowPdClassIn; }
    void SetFlowPdClassIn(const QString &value) { SetStringValue(m_flowPdClassIn, value); }
    QString FlowPdClassOut() const { return m_flowPdClassOut; }
    void SetFlowPdClassOut(const QString &value) { SetStringValue(m_flowPdClassOut, value); }
    // The procedure run forward: a close procedure for type 1, an export
    // procedure for type 2.
    QString ProcString() const { return m_procString; }
    void SetProcString(const QString &value) { SetStringValue(m_procString, value); }
    // The open procedure run backward (types 1 and 2).
    QString ProcStringBack() const { return m_procStringBack; }
    void SetProcStringBack(const QString &value) { SetStringValue(m_procStringBack, value); }
    int IsMulti() const { return m_isMulti; }
    void SetIsMulti(int value) { SetIntegerValue(m_isMulti, value); }
    TObjectID ProcessInID() const { return ObjectIDDef(m_processIn, m_processInID); }
    void SetProcessInID(TObjectID value) { SetRefIDValue(SyncRefID(m_processInID, m_processIn), m_processIn, value); }
    TpdProcessIn *ProcessIn() { return GetRefObject(m_processIn, m_processInID); }

    // Runs the object's step on the document of the line: a document is
    // closed (forward) or re-opened, or deleted while still in work or
    // imported (backward, deleted set); a procedure runs; a condition lets
    // the user pick the next pattern object. The result is the identifier an
    // export made, the picked pattern object, or 0.
    TObjectID Process(TpdFlowDoc *doc, bool forward, TpdFlowMonitorLine *line, TObjectID targetID, bool &deleted);

protected:
    TpdFlowObject() = default;

private:
    TObjectID PickNextStep(TpdFlowMonitorLine *line);

    QString m_name;
    QString m_info;
    TPickObject *m_objectType = nullptr;
    QString m_flowPdClassIn;
    QString m_flowPdClassOut;
    QString m_procString;
    QString m_procStringBack;
    int m_isMulti = 0;
    TObjectID m_processInID;
    TpdProcessIn *m_processIn = nullptr;
};

class TpdFlowObjectList : public TTypedPDList<TpdFlowObject>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowObjectList, TPDList)

public:
    // The objects taking documents of the class, and every condition object.
    static TpdFlowObjectList *CreateByClass(TFWObject *session, const QString &className);

protected:
    TpdFlowObjectList() = default;
};

// One use of a process object in a pattern.
class TpdFlowPatternObject : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowPatternObject, TPDObject)
    Q_PROPERTY(TObjectID FlowObjectId READ FlowObjectId WRITE SetFlowObjectId)
    Q_PROPERTY(TpdFlowObject *FlowObject READ FlowObject)
    Q_PROPERTY(TObjectID FlowPatternId READ FlowPatternId WRITE SetFlowPatternId)
    Q_PROPERTY(TpdFlowPattern *FlowPattern READ FlowPattern)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)

public:
    static QString GetClassCaption() { return QStringLiteral("Объект шаблона процесса"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    TObjectID FlowObjectId() const { return ObjectIDDef(m_flowObject, m_flowObjectId); }
    void SetFlowObjectId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_flowObjectId, m_flowObject), m_flowObject, value);
    }
    TpdFlowObject *FlowObject() { return GetRefObject(m_flowObject, m_flowObjectId); }
    TObjectID FlowPatternId() const;
    void SetFlowPatternId(TObjectID value);
    TpdFlowPattern *FlowPattern();
    // The task-tree node of the step.
    int TreeNum() const { return m_treeNum; }
    void SetTreeNum(int value) { SetIntegerValue(m_treeNum, value); }

protected:
    TpdFlowPatternObject() = default;

private:
    TObjectID m_flowObjectId;
    TpdFlowObject *m_flowObject = nullptr;
    TObjectID m_flowPatternId;
    TpdFlowPattern *m_flowPattern = nullptr;
    int m_treeNum = 0;
};

class TpdFlowPatternObjectList : public TTypedPDList<TpdFlowPatternObject>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowPatternObjectList, TPDList)

protected:
    TpdFlowPatternObjectList() = default;
};

// An arrow of a pattern, from one pattern object into another.
class TpdFlowLink : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowLink, TPDObject)
    Q_PROPERTY(TObjectID FlowObjectInId READ FlowObjectInId WRITE SetFlowObjectInId)
    Q_PROPERTY(TpdFlowPatternObject *FlowObjectIn READ FlowObjectIn)
    Q_PROPERTY(TObjectID FlowObjectOutId READ FlowObjectOutId WRITE SetFlowObjectOutId)
    Q_PROPERTY(TpdFlowPatternObject *FlowObjectOut READ FlowObjectOut)
    Q_PROPERTY(TObjectID FlowPatternId READ FlowPatternId WRITE SetFlowPatternId)
    Q_PROPERTY(TpdFlowPattern *FlowPattern READ FlowPattern)

public:
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    // The pattern object the arrow leaves.
    TObjectID FlowObjectInId() const { return ObjectIDDef(m_in, m_inId); }
    void SetFlowObjectInId(TObjectID value) { SetRefIDValue(SyncRefID(m_inId, m_in), m_in, value); }
    TpdFlowPatternObject *FlowObjectIn() { return GetRefObject(m_in, m_inId); }
    // The pattern object the arrow enters.
    TObjectID FlowObjectOutId() const { return ObjectIDDef(m_out, m_outId); }
    void SetFlowObjectOutId(TObjectID value) { SetRefIDValue(SyncRefID(m_outId, m_out), m_out, value); }
    TpdFlowPatternObject *FlowObjectOut() { return GetRefObject(m_out, m_outId); }
    TObjectID FlowPatternId() const;
    void SetFlowPatternId(TObjectID value);
    TpdFlowPattern *FlowPattern();

protected:
    TpdFlowLink() = default;

private:
    TObjectID m_inId;
    TpdFlowPatternObject *m_in = nullptr;
    TObjectID m_outId;
    TpdFlowPatternObject *m_out = nullptr;
    TObjectID m_flowPatternId;
    TpdFlowPattern *m_flowPattern = nullptr;
};

class TpdFlowLinkList : public TTypedPDList<TpdFlowLink>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowLinkList, TPDList)

protected:
    TpdFlowLinkList() = default;
};

// A drawn scheme: its chart as the scheme editor keeps it, its pattern
// objects and the links between them.
class TpdFlowPattern : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowPattern, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QByteArray Chart READ Chart WRITE SetChart)
    Q_PROPERTY(QString UserGroup READ UserGroup WRITE SetUserGroup)
    Q_PROPERTY(TpdFlowLinkList *Lines READ Lines)
    Q_PROPERTY(TpdFlowPatternObjectList *Objects READ Objects)

public:
    static QString GetClassCaption() { return QStringLiteral("Шаблон процесса"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // The drawing, in the scheme editor's format. Assigning copies the bytes
    // and marks the pattern modified.
    const QByteArray &Chart() const { return m_chart; }
    void SetChart(const QByteArray &value);
    QString UserGroup() const { return m_userGroup; }
    void SetUserGroup(const QString &value) { SetStringValue(m_userGroup, value); }
    // The links and the pattern objects, loaded on first use.
    TpdFlowLinkList *Lines();
    TpdFlowPatternObjectList *Objects();

    // The first lines of a new monitor run: one for each object that links
    // leave and none enter (for the only object when there are no links);
    // the last line's identifier. Lines go into lines when given.
    TObjectID StartMonitor(TpdFlowMonitorLineList *lines, TObjectID orgID);
    // One new saved line at the pattern object; into lines when given.
    TObjectID AddMonitorLine(TpdFlowMonitorLineList *lines, TObjectID patternObjectID, TObjectID orgID = TObjectID());

    void Load(TObjectID id) override;
    // The pattern, its pattern objects, then its links; removed links leave
    // the database before removed pattern objects.
    void Save() override;
    // The links and pattern objects first.
    void Delete() override;

protected:
    TpdFlowPattern() = default;

private:
    void DropLists();

    QString m_name;
    QString m_info;
    QByteArray m_chart;
    QString m_userGroup;
    TpdFlowLinkList *m_lines = nullptr;
    TpdFlowPatternObjectList *m_objects = nullptr;
};

class TpdFlowPatternList : public TTypedPDList<TpdFlowPattern>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowPatternList, TPDList)

protected:
    TpdFlowPatternList() = default;
};

// One step reached in a monitor.
class TpdFlowMonitorLine : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowMonitorLine, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int CountMax READ CountMax WRITE SetCountMax)
    Q_PROPERTY(int CountIn READ CountIn WRITE SetCountIn)
    Q_PROPERTY(double IdDoc READ IdDoc WRITE SetIdDoc)
    Q_PROPERTY(TObjectID FlowMonitorId READ FlowMonitorId WRITE SetFlowMonitorId)
    Q_PROPERTY(TObjectID FlowPatternObjectId READ FlowPatternObjectId WRITE SetFlowPatternObjectId)
    Q_PROPERTY(TpdFlowPatternObject *FlowPatternObject READ FlowPatternObject)
    Q_PROPERTY(TObjectID FlowPatternId READ FlowPatternId WRITE SetFlowPatternId)
    Q_PROPERTY(TpdFlowPattern *FlowPattern READ FlowPattern)
    Q_PROPERTY(TPickObject *MonitorStatus READ MonitorStatus)
    Q_PROPERTY(int MonitorStatusInt READ MonitorStatusInt WRITE SetMonitorStatusInt)
    Q_PROPERTY(TObjectID ParentId READ ParentId WRITE SetParentId)
    Q_PROPERTY(TpdFlowMonitorLine *Parent READ Parent)
    Q_PROPERTY(TObjectID ChildID READ ChildID WRITE SetChildID)
    Q_PROPERTY(TpdFlowMonitorLine *Child READ Child)
    Q_PROPERTY(TObjectID OrgID READ OrgID WRITE SetOrgID)
    Q_PROPERTY(TObjectID MolID READ MolID WRITE SetMolID)

public:
    static QString GetClassCaption() { return QStringLiteral("Линия монитора"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int CountMax() const { return m_countMax; }
    void SetCountMax(int value) { SetIntegerValue(m_countMax, value); }
    int CountIn() const { return m_countIn; }
    void SetCountIn(int value) { SetIntegerValue(m_countIn, value); }
    // The document of the step as a plain number (12 for the identifier 12).
    double IdDoc() const { return m_idDoc; }
    void SetIdDoc(double value) { SetFloatValue(m_idDoc, value); }
    TObjectID FlowMonitorId() const { return m_flowMonitorId; }
    void SetFlowMonitorId(TObjectID value) { SetIDValue(m_flowMonitorId, value); }
    TObjectID FlowPatternObjectId() const { return ObjectIDDef(m_patternObject, m_patternObjectId); }
    void SetFlowPatternObjectId(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_patternObjectId, m_patternObject), m_patternObject, value);
    }
    TpdFlowPatternObject *FlowPatternObject() { return GetRefObject(m_patternObject, m_patternObjectId); }
    TObjectID FlowPatternId() const { return ObjectIDDef(m_pattern, m_patternId); }
    void SetFlowPatternId(TObjectID value) { SetRefIDValue(SyncRefID(m_patternId, m_pattern), m_pattern, value); }
    TpdFlowPattern *FlowPattern() { return GetRefObject(m_pattern, m_patternId); }
    TPickObject *MonitorStatus();
    int MonitorStatusInt() { return MonitorStatus()->ValueIndex(); }
    void SetMonitorStatusInt(int value) { MonitorStatus()->SetValueIndex(value); }
    // The step this one came from.
    TObjectID ParentId() const { return ObjectIDDef(m_parent, m_parentId); }
    void SetParentId(TObjectID value) { SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value); }
    TpdFlowMonitorLine *Parent() { return GetRefObject(m_parent, m_parentId); }
    // The step that followed.
    TObjectID ChildID() const { return ObjectIDDef(m_child, m_childId); }
    void SetChildID(TObjectID value) { SetRefIDValue(SyncRefID(m_childId, m_child), m_child, value); }
    TpdFlowMonitorLine *Child() { return GetRefObject(m_child, m_childId); }
    TObjectID OrgID() const { return m_orgID; }
    void SetOrgID(TObjectID value) { SetIDValue(m_orgID, value); }
    TObjectID MolID() const { return m_molID; }
    void SetMolID(TObjectID value) { SetIDValue(m_molID, value); }

    // The process object of the line's pattern object.
    TpdFlowObject *ProcessObject() { return FlowPatternObject()->FlowObject(); }
    // Runs the step of the line's process object on the step's document.
    TObjectID Process(bool forward, bool &deleted, TObjectID targetID);
    // The document of the step: that of the nearest line, this one or one it
    // came from, whose process object is a document object; the caller owns it.
    TpdFlowDoc *FindDoc();

protected:
    TpdFlowMonitorLine() = default;

private:
    QString m_name;
    QString m_info;
    int m_countMax = 0;
    int m_countIn = 0;
    double m_idDoc = 0;
    TObjectID m_flowMonitorId;
    TObjectID m_patternObjectId;
    TpdFlowPatternObject *m_patternObject = nullptr;
    TObjectID m_patternId;
    TpdFlowPattern *m_pattern = nullptr;
    TPickObject *m_status = nullptr;
    TObjectID m_parentId;
    TpdFlowMonitorLine *m_parent = nullptr;
    TObjectID m_childId;
    TpdFlowMonitorLine *m_child = nullptr;
    TObjectID m_orgID;
    TObjectID m_molID;
};

class TpdFlowMonitorLineList : public TTypedPDList<TpdFlowMonitorLine>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowMonitorLineList, TPDList)

public:
    // The lines of the status whose pattern object stands for the process
    // object, except the line excludeID.
    static TpdFlowMonitorLineList *CreateByObject(TFWObject *session, int status, TObjectID excludeID,
                                                  TObjectID flowObjectID);

protected:
    TpdFlowMonitorLineList() = default;
};

// A running pattern. Its pattern and status live in memory only: a monitor
// read back knows its pattern through its lines.
class TpdFlowMonitor : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowMonitor, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID FlowPatternId READ FlowPatternId WRITE SetFlowPatternId)
    Q_PROPERTY(TpdFlowPattern *FlowPattern READ FlowPattern)
    Q_PROPERTY(double MonitorStatus READ MonitorStatus WRITE SetMonitorStatus)
    Q_PROPERTY(TpdFlowMonitorLineList *Lines READ Lines)

public:
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID FlowPatternId() const { return ObjectIDDef(m_pattern, m_patternId); }
    void SetFlowPatternId(TObjectID value) { SetRefIDValue(SyncRefID(m_patternId, m_pattern), m_pattern, value); }
    TpdFlowPattern *FlowPattern() { return GetRefObject(m_pattern, m_patternId); }
    double MonitorStatus() const { return m_monitorStatus; }
    void SetMonitorStatus(double value) { SetFloatValue(m_monitorStatus, value); }
    // The monitor's lines, loaded on first use.
    TpdFlowMonitorLineList *Lines();

    void Load(TObjectID id) override;
    // The lines first.
    void Delete() override;

protected:
    TpdFlowMonitor() = default;

private:
    QString m_name;
    QString m_info;
    TObjectID m_patternId;
    TpdFlowPattern *m_pattern = nullptr;
    double m_monitorStatus = 0;
    TpdFlowMonitorLineList *m_lines = nullptr;
};

class TpdFlowMonitorList : public TTypedPDList<TpdFlowMonitor>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowMonitorList, TPDList)

protected:
    TpdFlowMonitorList() = default;
};

// Registers the classes, their mappers and their lists' classes.
void RegisterFlowPatterns();
