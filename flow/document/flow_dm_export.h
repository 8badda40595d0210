#pragma once

// The mappers of the export and import queues and logs, the document log,
// the stored incoming files and the saved reports.

#include "sql/sql_object3.h"

class TSQLpdExport : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdExport)

public:
    QString GetTableName() override { return QStringLiteral("flow_export"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TSQLpdExport(TDMSession *session);
};

class TdmFlowExportLog : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowExportLog)

public:
    QString GetTableName() override { return QStringLiteral("flow_export_log"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TdmFlowExportLog(TDMSession *session);
};

// The import queue lives in the exchange database, whose table is read and
// written by hand.
class TSQLpdImport : public TSQLObject2
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdImport)

public:
    QString GetTableName() override { return QStringLiteral("flow_import"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdImport(TDMSession *session) : TSQLObject2(session) {}
};

class TSQLpdImportLog : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdImportLog)

public:
    QString GetTableName() override { return QStringLiteral("flow_import_log"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TSQLpdImportLog(TDMSession *session);
};

// The long text columns are 5000 characters wide on an InterBase session
// and 4000 on the others.
int FlowLongTextSize(const TDMSession *session);

class TdmFlowDocLog : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowDocLog)

public:
    QString GetTableName() override { return QStringLiteral("flow_doc_log"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_doc_log_id"); }

protected:
    explicit TdmFlowDocLog(TDMSession *session);
};

// The file's text is a text BLOB: a statement file is longer than any
// character column, and a cut copy would be of no use.
class TdmFlowDocIn : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmFlowDocIn)

public:
    QString GetTableName() override { return QStringLiteral("flow_doc_in"); }
    QString GetIDFieldName() override { return QStringLiteral("flow_doc_in_id"); }

protected:
    explicit TdmFlowDocIn(TDMSession *session);
};

class TdmReports : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmReports)

public:
    QString GetTableName() override { return QStringLiteral("reports"); }
    QString GetIDFieldName() override { return QStringLiteral("report_id"); }

protected:
    explicit TdmReports(TDMSession *session);
};
