#pragma once

// The base of every business document: its business process, status,
// condition and monitor link, numbering from the process's sequence, and the
// slots of the lifecycle (close, re-open, checks) that the engine fills.

#include "model/flow_process.h"
#include "shell_states.h"

class TpdFlowDoc;

// Document statuses: whole numbers kept as identifiers.
namespace FlowStatus {
inline constexpr TObjectID InWork = TObjectID::fromInt(1);
inline constexpr TObjectID Closed = TObjectID::fromInt(2);
inline constexpr TObjectID Queued = TObjectID::fromInt(3);
inline constexpr TObjectID Exported = TObjectID::fromInt(4);
inline constexpr TObjectID Imported = TObjectID::fromInt(5);
inline constexpr TObjectID Posted = TObjectID::fromInt(6);
} // namespace FlowStatus

// The selections every document mapper offers beyond IDMInterface.
class IdmFlowDoc
{
public:
    virtual ~IdmFlowDoc() = default;
    // Whether a document other than excludeID, of any process numbering from
    // the sequence, has the number (a text or a number) between the dates.
    virtual bool SelectList(const QVariant &number, TDateTime dateFrom, TDateTime dateTo, TObjectID excludeID,
                            TObjectID sequenceID) = 0;
    // Opens the documents made from the source document, for fetching.
    virtual void SelectByDocId(TObjectID docID) = 0;
};

class TpdFlowDoc : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDoc, TPDObject)
    Q_PROPERTY(TObjectID FlowProcessInID READ FlowProcessInID WRITE SetFlowProcessInID)
    Q_PROPERTY(TpdProcessIn *FlowProcessIn READ FlowProcessIn)
    Q_PROPERTY(QString FlowProcessName READ FlowProcessName)
    Q_PROPERTY(QString DocTypeName READ DocTypeName)
    Q_PROPERTY(TObjectID ProcessStatusID READ ProcessStatusID WRITE SetProcessStatusID)
    Q_PROPERTY(TpdProcessStatus *ProcessStatus READ ProcessStatus)
    Q_PROPERTY(QString ProcessStatusName READ ProcessStatusName)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)
    Q_PROPERTY(QString ConditionName READ ConditionName)
    Q_PROPERTY(TObjectID MonitorLineID READ MonitorLineID WRITE SetMonitorLineID)
    Q_PROPERTY(TObjectID MonitorOrgID READ GetMonitorOrgID)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.4$"); }

    TObjectID FlowProcessInID() const { return ObjectIDDef(m_process, m_processID); }
    virtual void SetFlowProcessInID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_processID, m_process), m_process, value);
    }
    TpdProcessIn *FlowProcessIn() { return GetRefObject(m_process, m_processID); }
    QString FlowProcessName() { return FlowProcessInID().isNull() ? QString() : FlowProcessIn()->Name(); }
    QString DocTypeName() { return FlowProcessInID().isNull() ? QString() : FlowProcessIn()->FlowTypeName(); }
    TObjectID ProcessStatusID() const { return ObjectIDDef(m_status, m_statusID); }
    void SetProcessStatusID(TObjectID value) { SetRefIDValue(SyncRefID(m_statusID, m_status), m_status, value); }
    TpdProcessStatus *ProcessStatus() { return GetRefObject(m_status, m_statusID); }
    QString ProcessStatusName() { return ProcessStatusID().isNull() ? QString() : ProcessStatus()->Name(); }
    TObjectID ConditionID() const { return ObjectIDDef(m_condition, m_conditionID); }
    // A change on an idle document is written to the document log.
    virtual void SetConditionID(TObjectID value);
    TpdCondition *Condition() { return GetRefObject(m_condition, m_conditionID); }
    QString ConditionName() { return ConditionID().isNull() ? QString() : Condition()->Name(); }
    // The monitor line is kept by its identifier: 0 for a process-driven document.
    TObjectID MonitorLineID() const { return m_monitorLineID; }
    virtual void SetMonitorLineID(TObjectID value) { SetIDValue(m_monitorLineID, value); }
    // The organisation the pattern monitor works for; none here.
    virtual TObjectID GetMonitorOrgID() { return TObjectID(); }
    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }

    // --- lifecycle slots; the engine's close, re-open and checks fill them ---
    // Documents refuse a re-open (raising their own message) or undo their
    // own side effects here.
    virtual bool CanReopen() { return true; }
    // Runs the close procedures, the automatic exports into the next
    // processes' documents and queues the manual ones; false when a close
    // procedure aborted (nothing else is done then). Nothing is committed.
    virtual bool Close();
    // Runs the open procedures, removes the queued exports and re-opens and
    // deletes the documents the automatic exports made; status 1.
    virtual void Open();
    // The check procedures of an operation; true only when every check that
    // ran passed, false when none ran.
    virtual bool RunChecks(int typeCheck, QString &messages);
    // The change procedures of an operation; the last one's result, false
    // when none ran.
    virtual bool RunUpdateDocProcs(int typeCheck, const QVariant &params);
    // Whether the process has an enabled manual export.
    virtual bool HasManualExports();
    // Runs the update jobs the document's process names, in their order.
    virtual void RunProcessUpdates();
    // Shows the rows of "SQL\<table>\CheckAll.sql" when the file exists.
    virtual void RunCheckAllSql();
    // A record of the document log when the process keeps one.
    virtual void WriteDocLog(int changeType, const QString &text, int status, const QString &condition);
    // Queues the manual exports of entries (the user picks when two or more
    // qualify); queued tells whether anything was queued.
    void QueueExports(TpdProcessOutList *entries, bool &queued);
    // Re-opens and deletes the documents the automatic exports made.
    void UndoExports();
    // The text describing the document in the export queue.
    virtual QString GetDocCaption() { return QString(); }
    virtual QString GetDocInfo() { return QString(); }
    virtual QString GetFileSuffix() { return QString(); }
    virtual QString GetPrintKind() { return QString(); }
    virtual bool GetExtraInt() { return false; }
    virtual bool IsMonitorDoc() { return false; }
    virtual void AfterProcess() {}

    // --- numbering ---
    // The next value of the process's sequence.
    virtual double GetNextNumber();
    // Gives the number back to the sequence (taken only while the sequence
    // still ends at it); nothing for number 0.
    virtual void ReleaseNumber();
    // The number the sequence counts; none in the base.
    virtual double GetNumberValue() { return 0; }
    // Whether a document other than this one, of the process's sequence, has
    // the number within the sequence's period (the date is not looked at).
    virtual bool NumberExists(const QVariant &number, TDateTime dat);

    using TPDObject::CopyFrom;
    // The properties of source, then status 1.
    virtual void CopyFrom(TPDObject *source);
    // The number goes back first.
    void Delete() override;
    // An imported copy takes no process of the source and starts at status
    // 5 ("Импортирован", the row made when missing).
    void CopySubObjects(TPDObject *source, const QMetaObject *typeInfo, bool skipLists, bool assignNew) override;

protected:
    TpdFlowDoc() = default;

private:
    void QueueExportsOf(const QList<TpdProcessOut *> &entries, bool &queued);
    // The process's name and log flag as the close's read of the entries
    // found them, while they still hold: the same process, the same
    // transaction, and no process stored or deleted since.
    bool ReadProcessHolds(QString &name, bool &isLoged);

    struct TReadProcess
    {
        TObjectID id;
        QString name;
        bool isLoged = false;
        quint64 transaction = 0;
        quint64 processWrites = 0;
    };
    TReadProcess m_readProcess;
    TObjectID m_processID;
    TpdProcessIn *m_process = nullptr;
    TObjectID m_statusID;
    TpdProcessStatus *m_status = nullptr;
    TObjectID m_conditionID;
    TpdCondition *m_condition = nullptr;
    TObjectID m_monitorLineID;
    QString m_guid;
};

// The documents of a class made from one source document.
class TpdFlowDocList : public TTypedPDList<TpdFlowDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocList, TPDList)

public:
    static TpdFlowDocList *Create(TFWObject *session, TObjectID docID, const TPDClass &docClass);

protected:
    TpdFlowDocList() = default;
};

// Raises "Номер документа должен быть уникален" when another document has the number.
void CheckDocNumberUnique(TpdFlowDoc *doc, const QVariant &number, TDateTime dat);

// The user's working period on a field: "F >= 'start'", " and  F <= 'end'"
// (either alone), or "0=0" without a period; then " and " + extra, always.
QString BuildWorkPeriodWhere(TDMSession *session, const QString &fieldName, const QString &extra);
