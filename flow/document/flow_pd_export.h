#pragma once

// The engine's bookkeeping records: the export queue and its log, the
// import queue and its log, the document log, the stored incoming files and
// the saved reports, with their lists.

#include "model/flow_process.h"

class TpdFlowDoc;

// A log's reference: the loaded record's identifier while it has one (an
// import copy may match another record), else the stored identifier, which
// outlives a deleted record.
template<class T>
TObjectID LogRefID(const T *ref, TObjectID stored)
{
    return ref && ref->HasID() ? ref->GetID() : stored;
}
template<class T>
TObjectID &SyncLogRefID(TObjectID &field, T *ref)
{
    field = LogRefID(ref, field);
    return field;
}

// Captions of the document log's change types (2 and 7 are not used).
QStringList FlowDocLogChangeNames();
// The logged-in user's name for the log; empty without a log-in.
QString FlowCurrentUserName();

// A queued manual export of a document.
class TpdExport : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdExport, TPDObject)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(TObjectID ProcessOutID READ ProcessOutID WRITE SetProcessOutID)
    Q_PROPERTY(TpdProcessOut *ProcessOut READ ProcessOut)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString Address READ Address)
    Q_PROPERTY(QString ProcessOutName READ ProcessOutName)

public:
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    TObjectID ProcessOutID() const { return ObjectIDDef(m_processOut, m_processOutID); }
    void SetProcessOutID(TObjectID value)
    {
        SetRefIDValue(SyncRefID(m_processOutID, m_processOut), m_processOut, value);
    }
    TpdProcessOut *ProcessOut() { return GetRefObject(m_processOut, m_processOutID); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString Name() { return ProcessOutID().isNull() ? QString() : ProcessOut()->Name(); }
    QString Address() { return ProcessOutID().isNull() ? QString() : ProcessOut()->Address(); }
    QString ProcessOutName();

protected:
    TpdExport() = default;

private:
    TObjectID m_docID;
    TObjectID m_processOutID;
    TpdProcessOut *m_processOut = nullptr;
    QString m_description;
};

class TpdExportList : public TTypedPDList<TpdExport>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdExportList, TPDList)

public:
    // The queued exports of one document.
    static TpdExportList *CreateByDoc(TFWObject *owner, TObjectID docID);

protected:
    TpdExportList() = default;
};

// One performed export. The entry and the queue record are kept by their
// identifiers, which stay readable after those records are gone.
class TpdExportLog : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdExportLog, TPDObject)
    Q_PROPERTY(TObjectID ProcessOutID READ ProcessOutID WRITE SetProcessOutID)
    Q_PROPERTY(TpdProcessOut *ProcessOut READ ProcessOut)
    Q_PROPERTY(TObjectID ProcessExportID READ ProcessExportID WRITE SetProcessExportID)
    Q_PROPERTY(TpdExport *ProcessExport READ ProcessExport)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString FilePath READ FilePath WRITE SetFilePath)
    Q_PROPERTY(QString ProcessOutName READ ProcessOutName)
    Q_PROPERTY(QString Address READ Address)

public:
    // The stored identifier stays readable when the entry is gone.
    TObjectID ProcessOutID() const { return LogRefID(m_processOut, m_processOutID); }
    void SetProcessOutID(TObjectID value)
    {
        SetRefIDValue(SyncLogRefID(m_processOutID, m_processOut), m_processOut, value);
    }
    TpdProcessOut *ProcessOut() { return GetRefObject(m_processOut, m_processOutID); }
    TObjectID ProcessExportID() const { return LogRefID(m_export, m_exportID); }
    void SetProcessExportID(TObjectID value) { SetRefIDValue(SyncLogRefID(m_exportID, m_export), m_export, value); }
    TpdExport *ProcessExport() { return GetRefObject(m_export, m_exportID); }
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &value) { SetStringValue(m_filePath, value); }
    // Empty when the entry is gone.
    QString ProcessOutName();
    QString Address();

    // The loaded entry and queue record first.
    void Save() override;

protected:
    TpdExportLog() = default;

private:
    TObjectID m_processOutID;
    TpdProcessOut *m_processOut = nullptr;
    TObjectID m_exportID;
    TpdExport *m_export = nullptr;
    TObjectID m_docID;
    QString m_description;
    QString m_filePath;
};

class TpdExportLogList : public TTypedPDList<TpdExportLog>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdExportLogList, TPDList)

protected:
    TpdExportLogList() = default;
};

// A document waiting in the exchange database to be imported.
class TpdImport : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdImport, TPDObject)
    Q_PROPERTY(QString KodProcessIn READ KodProcessIn WRITE SetKodProcessIn)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)

public:
    QString KodProcessIn() const { return m_kodProcessIn; }
    void SetKodProcessIn(const QString &value) { SetStringValue(m_kodProcessIn, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }

protected:
    TpdImport() = default;

private:
    QString m_kodProcessIn;
    QString m_name;
    TObjectID m_docID;
};

class TpdImportList : public TTypedPDList<TpdImport>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdImportList, TPDList)

protected:
    TpdImportList() = default;
};

// One performed or failed import.
class TpdImportLog : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdImportLog, TPDObject)
    Q_PROPERTY(TObjectID ProcessInID READ ProcessInID WRITE SetProcessInID)
    Q_PROPERTY(TpdProcessIn *ProcessIn READ ProcessIn)
    Q_PROPERTY(TObjectID ProcessImportID READ ProcessImportID WRITE SetProcessImportID)
    Q_PROPERTY(TpdImport *ProcessImport READ ProcessImport)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(QString Description READ Description WRITE SetDescription)
    Q_PROPERTY(QString FilePath READ FilePath WRITE SetFilePath)
    Q_PROPERTY(QString Kod READ Kod)
    Q_PROPERTY(QString Name READ Name)

public:
    TObjectID ProcessInID() const { return LogRefID(m_processIn, m_processInID); }
    void SetProcessInID(TObjectID value)
    {
        SetRefIDValue(SyncLogRefID(m_processInID, m_processIn), m_processIn, value);
    }
    TpdProcessIn *ProcessIn() { return GetRefObject(m_processIn, m_processInID); }
    TObjectID ProcessImportID() const { return LogRefID(m_import, m_importID); }
    void SetProcessImportID(TObjectID value) { SetRefIDValue(SyncLogRefID(m_importID, m_import), m_import, value); }
    TpdImport *ProcessImport() { return GetRefObject(m_import, m_importID); }
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    QString Description() const { return m_description; }
    void SetDescription(const QString &value) { SetStringValue(m_description, value); }
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &value) { SetStringValue(m_filePath, value); }
    QString Kod() { return ProcessInID().isNull() ? QString() : ProcessIn()->Kod(); }
    QString Name() { return ProcessInID().isNull() ? QString() : ProcessIn()->Name(); }

    // The loaded process and queue record first.
    void Save() override;

protected:
    TpdImportLog() = default;

private:
    TObjectID m_processInID;
    TpdProcessIn *m_processIn = nullptr;
    TObjectID m_importID;
    TpdImport *m_import = nullptr;
    TObjectID m_docID;
    QString m_description;
    QString m_filePath;
};

class TpdImportLogList : public TTypedPDList<TpdImportLog>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdImportLogList, TPDList)

protected:
    TpdImportLogList() = default;
};

// One change of a document of a logged process.
class TpdFlowDocLog : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocLog, TPDObject)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID DocId READ DocId WRITE SetDocId)
    Q_PROPERTY(TPickObject *ChangeType READ ChangeType)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(QString Condition READ Condition WRITE SetCondition)
    Q_PROPERTY(int Status READ Status WRITE SetStatus)
    Q_PROPERTY(QString TableName READ TableName WRITE SetTableName)

public:
    static QString GetClassCaption() { return QStringLiteral("Лог изменения документов"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    // A record for the document when its process keeps a log; nothing otherwise.
    static void AddForDoc(TpdFlowDoc *doc, int changeType, const QString &info);

    QString UserName() const { return m_userName; }
    void SetUserName(const QString &value) { SetStringValue(m_userName, value); }
    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID DocId() const { return m_docId; }
    void SetDocId(TObjectID value) { SetIDValue(m_docId, value); }
    TPickObject *ChangeType();
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    QString Condition() const { return m_condition; }
    void SetCondition(const QString &value) { SetStringValue(m_condition, value); }
    int Status() const { return m_status; }
    void SetStatus(int value) { SetIntegerValue(m_status, value); }
    QString TableName() const { return m_tableName; }
    void SetTableName(const QString &value) { SetStringValue(m_tableName, value); }

protected:
    TpdFlowDocLog() = default;

private:
    QString m_userName;
    TDateTime m_dat;
    TObjectID m_docId;
    TPickObject *m_changeType = nullptr;
    QString m_info;
    QString m_condition;
    int m_status = 0;
    QString m_tableName;
};

class TpdFlowDocLogList : public TTypedPDList<TpdFlowDocLog>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowDocLogList, TPDList)

public:
    // The records of one document of a table, oldest first.
    static TpdFlowDocLogList *CreateByDoc(TFWObject *owner, TObjectID docID, const QString &tableName);

protected:
    TpdFlowDocLogList() = default;
};

// The whole text of an incoming exchange file, as it was loaded.
class TpdFlowDocIn : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowDocIn, TPDObject)
    Q_PROPERTY(TDateTime Dat READ Dat WRITE SetDat)
    Q_PROPERTY(TObjectID FlowTaskId READ FlowTaskId WRITE SetFlowTaskId)
    Q_PROPERTY(QString FileIn READ FileIn WRITE SetFileIn)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)

public:
    static QString GetClassCaption() { return QStringLiteral("Входящие документы"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.1$"); }

    TDateTime Dat() const { return m_dat; }
    void SetDat(TDateTime value) { SetDateTimeValue(m_dat, value); }
    TObjectID FlowTaskId() const { return m_flowTaskId; }
    void SetFlowTaskId(TObjectID value) { SetIDValue(m_flowTaskId, value); }
    QString FileIn() const { return m_fileIn; }
    void SetFileIn(const QString &value) { SetStringValue(m_fileIn, value); }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { SetStringValue(m_fileName, value); }

protected:
    TpdFlowDocIn() = default;

private:
    TDateTime m_dat;
    TObjectID m_flowTaskId;
    QString m_fileIn;
    QString m_fileName;
};

// A prepared report a report form saved to the reports folder.
class TpdReports : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdReports, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString ReportDir READ ReportDir WRITE SetReportDir)
    Q_PROPERTY(QString Oper READ Oper WRITE SetOper)
    Q_PROPERTY(TObjectID DocID READ DocID WRITE SetDocID)
    Q_PROPERTY(QString Filters READ Filters WRITE SetFilters)
    Q_PROPERTY(QString Info1 READ Info1 WRITE SetInfo1)
    Q_PROPERTY(QString Info2 READ Info2 WRITE SetInfo2)
    Q_PROPERTY(QString Info3 READ Info3 WRITE SetInfo3)

public:
    static QString GetClassCaption() { return QStringLiteral("Отчеты"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { SetStringValue(m_fileName, value); }
    QString ReportDir() const { return m_reportDir; }
    void SetReportDir(const QString &value) { SetStringValue(m_reportDir, value); }
    QString Oper() const { return m_oper; }
    void SetOper(const QString &value) { SetStringValue(m_oper, value); }
    TObjectID DocID() const { return m_docID; }
    void SetDocID(TObjectID value) { SetIDValue(m_docID, value); }
    QString Filters() const { return m_filters; }
    void SetFilters(const QString &value) { SetStringValue(m_filters, value); }
    QString Info1() const { return m_info1; }
    void SetInfo1(const QString &value) { SetStringValue(m_info1, value); }
    QString Info2() const { return m_info2; }
    void SetInfo2(const QString &value) { SetStringValue(m_info2, value); }
    QString Info3() const { return m_info3; }
    void SetInfo3(const QString &value) { SetStringValue(m_info3, value); }

protected:
    TpdReports() = default;

private:
    QString m_name;
    QString m_fileName;
    QString m_reportDir;
    QString m_oper;
    TObjectID m_docID;
    QString m_filters;
    QString m_info1;
    QString m_info2;
    QString m_info3;
};

class TpdReportsList : public TTypedPDList<TpdReports>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportsList, TPDList)

protected:
    TpdReportsList() = default;
};

class TpdProcessStatusList : public TTypedPDList<TpdProcessStatus>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdProcessStatusList, TPDList)

protected:
    TpdProcessStatusList() = default;
};

// Shared operations on accounting entries and on the condition texts of
// export entries.
class TpdFlowTools
{
public:
    // Makes the document's entries afresh through "ExportNew"; refused for a
    // document still in work or imported.
    static void MakeEntries(TpdFlowDoc *doc, const QString &info);
    // Posted becomes closed; "OpenForWire" removes the entries.
    static void DeleteEntries(TpdFlowDoc *doc);
    // "[Path]=a;b*" or "[Path]!=..." against the object's property text;
    // an empty condition matches.
    static bool MatchCondition(const QString &condition, TFWObject *obj);
};

// Registers the classes and mappers of these records and their tables.
void RegisterFlowExports();
