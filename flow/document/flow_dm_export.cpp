/*
 * Stores the export and import queues with their logs, the document log, incoming files and saved
 * reports. Apart from the import queue, whose mapper copies its fields by hand, the mappers
 * declare their columns in the constructor. RegisterFlowExports then makes the object classes
 * known, pairs each with its mapper and supplies the script that creates the tables. A column
 * therefore appears in the object, the mapper and the script, and its name and size have to agree
 * in all of them.
 */
#include "document/flow_dm_export.h"

#include "db/db_dialect.h"
#include "db/db_schema.h"
#include "document/flow_pd_export.h"
#include "sql/sql_session.h"

// --- export queue and log ---

TSQLpdExport::TSQLpdExport(TDMSession *session) : TSQLObject3(session)
{
    // The columns can be declared in the constructor, unlike those of the document mappers,
    // because their names are literals and no virtual method of a derived class is asked for them.
    const QMetaObject *pd = &TpdExport::staticMetaObject;
    // After the property name come two numbers, the second being the size, then the table the
    // column refers to (empty for none) and the column name. The reference here has its
    // counterpart in the foreign key on flow_process_out in the script, so a queue entry cannot
    // name a process that does not exist.
    CreateSyncedParam(pd, QStringLiteral("ProcessOutID"), 0, 0, QStringLiteral("FLOW_PROCESS_OUT"),
                      QStringLiteral("process_out_id"));
    // The document may come from any document table, so no single table can be named as the
    // reference; the script only indexes the column.
    CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, QString(), QStringLiteral("doc_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 250, QString(), QStringLiteral("Description"));
}

TdmFlowExportLog::TdmFlowExportLog(TDMSession *session) : TSQLObject3(session)
{
    // A log outlives the entry it names: the column refers to nothing, so
    // deleting the entry keeps the stored identifier.
    const QMetaObject *pd = &TpdExportLog::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ProcessOutID"), 0, 0, QString(), QStringLiteral("process_out_id"));
    CreateSyncedParam(pd, QStringLiteral("ProcessExportID"), 0, 0, QString(), QStringLiteral("process_export_id"));
    // The log has room for 2000 characters where the queue's own description has 250, so a text
    // that fits here may be too long for the queue entry.
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 2000, QString(), QStringLiteral("description"));
    CreateSyncedParam(pd, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, QString(), QStringLiteral("doc_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

// --- import queue and log ---

void TSQLpdImport::ReadFields(TPDObject *object)
{
    // The cast is unchecked and relies on RegisterFlowExports pairing this mapper with TpdImport.
    // The column names must stay the same as in WriteFields, since nothing else links the two
    // methods.
    auto *import = static_cast<TpdImport *>(object);
    import->SetName(ReadString(QStringLiteral("name")));
    import->SetKodProcessIn(ReadString(QStringLiteral("kod_process_in")));
    import->SetDocID(ReadID(QStringLiteral("doc_id")));
}

void TSQLpdImport::WriteFields(TPDObject *object)
{
    // Besides the three fields that ReadFields loads, the owner and change time are written here
    // by hand, because this mapper declares no columns that would carry them.
    auto *import = static_cast<TpdImport *>(object);
    WriteString(QStringLiteral("name"), import->Name());
    // The table gives this code 20 characters and nothing here shortens it, so whoever fills the
    // object has to keep within that length.
    WriteString(QStringLiteral("kod_process_in"), import->KodProcessIn());
    WriteID(QStringLiteral("doc_id"), import->DocID());
    // The queue lists only the owners the user may see: a row without one
    // would be nobody's.
    WriteString(QStringLiteral("Owner"), import->GetOwner());
    // Taken from the object as it stands: the time is not set here, so it must be up to date
    // before the object is saved.
    WriteDateTime(QStringLiteral("ChangeTime"), import->GetChangeTime());
}

TSQLpdImportLog::TSQLpdImportLog(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdImportLog::staticMetaObject;
    // As in the export log, the process and the queue record are plain identifiers without a
    // reference, so a log row stays readable after either has been deleted.
    CreateSyncedParam(pd, QStringLiteral("ProcessInID"), 0, 0, QString(), QStringLiteral("process_in_id"));
    CreateSyncedParam(pd, QStringLiteral("ProcessImportID"), 0, 0, QString(), QStringLiteral("process_import_id"));
    CreateSyncedParam(pd, QStringLiteral("Description"), 0, 2000, QString(), QStringLiteral("description"));
    CreateSyncedParam(pd, QStringLiteral("FilePath"), 0, 250, QString(), QStringLiteral("file_path"));
    // Also without a reference: the row may stay when the document it names is gone.
    CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, QString(), QStringLiteral("doc_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

// --- document log, incoming files, saved reports ---

int FlowLongTextSize(const TDMSession *session)
{
    // The comparison is evaluated before "&&", and both before "?:", so a null session is never
    // dereferenced and gives the smaller size, 4000. The 5000 for InterBase is the length of the
    // info column in the script; changing one means changing the other.
    return session && session->Dialect().GetKind() == TSQLDialect::InterBase ? 5000 : 4000;
}

TdmFlowDocLog::TdmFlowDocLog(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowDocLog::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("UserName"), 0, 250, QString(), QStringLiteral("user_name"));
    // Stores the position of the chosen value, not its name, so reordering the values or inserting
    // one in the middle would change the meaning of rows already written. Size 2 matches
    // NUMERIC(2,0) in the script, which holds positions up to 99.
    CreateSyncedParam(pd, QStringLiteral("ChangeType.ValueIndex"), 0, 2, QString(), QStringLiteral("change_type"));
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("DocId"), 0, 0, QString(), QStringLiteral("doc_id"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("changetime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    // The size depends on the database of the session, so two sessions on different databases may
    // declare this column with different lengths.
    CreateSyncedParam(pd, QStringLiteral("Info"), 0, FlowLongTextSize(session), QString(), QStringLiteral("info"));
    CreateSyncedParam(pd, QStringLiteral("Condition"), 0, 250, QString(), QStringLiteral("condition"));
    // Declared without a precision, so the script makes it NUMERIC(18,6), although identifiers
    // elsewhere in these tables are NUMERIC(18,0).
    CreateSyncedParam(pd, QStringLiteral("Status"), 0, 0, QString(), QStringLiteral("status"));
    // Documents of different tables share this log. doc_id therefore refers to no table, and the
    // name stored here tells where the document belongs.
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 250, QString(), QStringLiteral("table_name"));
}

TdmFlowDocIn::TdmFlowDocIn(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdFlowDocIn::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Dat"), 0, 0, QString(), QStringLiteral("Dat"));
    // The type of this column is set by hand on the returned parameter, since the file's text has
    // no fixed length. Memo corresponds to BLOB SUB_TYPE 1, the text blob, in the script.
    TSQLParam *file = CreateParam(pd, QStringLiteral("FileIn"), 0, 0, QString(), QStringLiteral("file_in"));
    file->DataType = TFieldType::Memo;
    // A memo has no declared length; the 250 used for ordinary text columns would make no sense
    // here.
    file->Size = 0;
    CreateSyncedParam(pd, QStringLiteral("FileName"), 0, 250, QString(), QStringLiteral("file_name"));
    // Mirrors the foreign key on task in the script: an incoming file either names an existing
    // task or leaves the column null.
    CreateSyncedParam(pd, QStringLiteral("FlowTaskId"), 0, 0, QStringLiteral("task"), QStringLiteral("flow_task_id"));
}

TdmReports::TdmReports(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdReports::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Filters"), 0, 250, QString(), QStringLiteral("Filters"));
    CreateSyncedParam(pd, QStringLiteral("FileName"), 0, 250, QString(), QStringLiteral("file_name"));
    // The name is the shortest text of the table, 50 characters against 250 for the others, as the
    // script also has it.
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 50, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("ReportDir"), 0, 250, QString(), QStringLiteral("report_dir"));
    CreateSyncedParam(pd, QStringLiteral("Info1"), 0, 250, QString(), QStringLiteral("Info1"));
    CreateSyncedParam(pd, QStringLiteral("Info2"), 0, 250, QString(), QStringLiteral("Info2"));
    CreateSyncedParam(pd, QStringLiteral("Info3"), 0, 250, QString(), QStringLiteral("Info3"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250, QString(), QStringLiteral("Owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
    // A plain identifier: neither this declaration nor the script ties a saved report to a
    // document table.
    CreateSyncedParam(pd, QStringLiteral("DocID"), 0, 0, QString(), QStringLiteral("doc_id"));
    CreateSyncedParam(pd, QStringLiteral("Oper"), 0, 250, QString(), QStringLiteral("Oper"));
}

// --- registration ---

void RegisterFlowExports()
{
    // A new kind of record needs all three steps below: its class registered, its mapper paired
    // and its table added to the script. The tables flow_process_out and task have to exist before
    // the script runs, because its foreign keys refer to them.
    RegisterPDClass(TpdExport::Class(), QString());
    RegisterPDClass(TpdExportLog::Class(), QString());
    RegisterPDClass(TpdImport::Class(), QString());
    RegisterPDClass(TpdImportLog::Class(), QString());
    RegisterPDClass(TpdFlowDocLog::Class(), TpdFlowDocLog::GetClassCaption());
    RegisterPDClass(TpdFlowDocIn::Class(), TpdFlowDocIn::GetClassCaption());
    RegisterPDClass(TpdReports::Class(), TpdReports::GetClassCaption());
    // The pairing decides which mapper loads and saves a class. It must match the class a mapper
    // is written for, since the declared property names are looked up on that class and
    // TSQLpdImport casts to it without a check.
    TSQLObjectFactory *factory = TSQLObjectFactory::Instance();
    factory->RegisterClasses(TpdExport::Class(), TSQLpdExport::Class());
    factory->RegisterClasses(TpdExportLog::Class(), TdmFlowExportLog::Class());
    factory->RegisterClasses(TpdImport::Class(), TSQLpdImport::Class());
    factory->RegisterClasses(TpdImportLog::Class(), TSQLpdImportLog::Class());
    // The last three tables name their keys flow_doc_log_id, flow_doc_in_id and report_id, while
    // the queues and their logs use plain id, so a query written for one group does not fit the
    // other.
    factory->RegisterClasses(TpdFlowDocLog::Class(), TdmFlowDocLog::Class());
    factory->RegisterClasses(TpdFlowDocIn::Class(), TdmFlowDocIn::Class());
    factory->RegisterClasses(TpdReports::Class(), TdmReports::Class());

    // Numbers declared without a precision are NUMERIC(18,6), as the
    // structure check makes them. The logs keep the identifiers of entries,
    // processes and queue records that may be deleted later: no foreign keys.
    RegisterSchemaScript(QStringLiteral("flow"), 420, QStringLiteral(R"sql(
CREATE TABLE flow_export (
  id NUMERIC(18,0) NOT NULL,
  process_out_id NUMERIC(18,0),
  doc_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  Description VARCHAR(250),
  PRIMARY KEY (id));
ALTER TABLE flow_export ADD FOREIGN KEY (process_out_id) REFERENCES flow_process_out;
CREATE INDEX flow_export_doc ON flow_export (doc_id);

CREATE TABLE flow_export_log (
  id NUMERIC(18,0) NOT NULL,
  process_out_id NUMERIC(18,0),
  process_export_id NUMERIC(18,0),
  description VARCHAR(2000),
  file_path VARCHAR(250),
  doc_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (id));

CREATE TABLE flow_import (
  ID NUMERIC(18,0) NOT NULL,
  name VARCHAR(250),
  kod_process_in VARCHAR(20),
  doc_id NUMERIC(18,0),
  Owner VARCHAR(250),
  ChangeTime TIMESTAMP,
  PRIMARY KEY (ID));

CREATE TABLE flow_import_log (
  id NUMERIC(18,0) NOT NULL,
  process_in_id NUMERIC(18,0),
  process_import_id NUMERIC(18,0),
  description VARCHAR(2000),
  file_path VARCHAR(250),
  doc_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (id));

CREATE TABLE flow_doc_log (
  flow_doc_log_id NUMERIC(18,0) NOT NULL,
  user_name VARCHAR(250),
  change_type NUMERIC(2,0),
  Dat TIMESTAMP,
  doc_id NUMERIC(18,0),
  changetime TIMESTAMP,
  Owner VARCHAR(250),
  info VARCHAR(5000),
  condition VARCHAR(250),
  status NUMERIC(18,6),
  table_name VARCHAR(250),
  PRIMARY KEY (flow_doc_log_id));
CREATE INDEX flow_doc_log_doc ON flow_doc_log (doc_id);

CREATE TABLE flow_doc_in (
  flow_doc_in_id NUMERIC(18,0) NOT NULL,
  Dat TIMESTAMP,
  file_in BLOB SUB_TYPE 1 SEGMENT SIZE 80,
  file_name VARCHAR(250),
  flow_task_id NUMERIC(18,0),
  owner VARCHAR(250),
  changetime TIMESTAMP,
  PRIMARY KEY (flow_doc_in_id));
ALTER TABLE flow_doc_in ADD FOREIGN KEY (flow_task_id) REFERENCES task;

CREATE TABLE reports (
  report_id NUMERIC(18,0) NOT NULL,
  Filters VARCHAR(250),
  file_name VARCHAR(250),
  name VARCHAR(50),
  report_dir VARCHAR(250),
  Info1 VARCHAR(250),
  Info2 VARCHAR(250),
  Info3 VARCHAR(250),
  Owner VARCHAR(250),
  Changetime TIMESTAMP,
  doc_id NUMERIC(18,0),
  Oper VARCHAR(250),
  PRIMARY KEY (report_id));
)sql"));
}
