/*
 * Saves flow records to a live database and reads them back through SQL or freshly created
 * objects, so a value that survives only in memory fails the test. The records covered are the
 * import and export queues, the import, export and document logs, incoming files and reports. The
 * fixture supplies the session and helpers, and data is committed before the row counts are taken.
 * Also checked is how a log record resolves and stores the process objects it refers to.
 */
#include "life_fixture.h"

#include "document/flow_dm_export.h"
#include "sql/sql_files.h"

using FlowRecordsTest = FlowLifeTest;

TEST_F(FlowRecordsTest, TablesMatchTheMapperDeclarations)
{
    // An empty proposal list means that the table needs no change to fit the class; the trace
    // names the class that failed.
    for (const TPDClass *pdClass : {&TpdExport::Class(), &TpdExportLog::Class(), &TpdImportLog::Class(),
                                    &TpdFlowDocLog::Class(), &TpdFlowDocIn::Class(), &TpdReports::Class()}) {
        SCOPED_TRACE(pdClass->ClassName().toStdString());
        EXPECT_EQ(StructureProposals(*pdClass), QStringList());
    }
}

TEST_F(FlowRecordsTest, LongTextsAreKeptWhole)
{
    ASSERT_TRUE(IsInterBaseSession(session));
    EXPECT_EQ(FlowLongTextSize(session), 5000);

    TFWPtr<TpdFlowDocLog> log(New<TpdFlowDocLog>());
    // 4500 characters stay below the limit of 5000 confirmed above, so none may be cut.
    log->SetInfo(QString(4500, QLatin1Char('x')));
    log->ChangeType()->SetValueIndex(13);
    log->Save();
    TFWPtr<TpdFlowDocIn> in(New<TpdFlowDocIn>());
    // The closing Latin letters show a cut at the end: the text has 9000 Cyrillic letters plus 3,
    // 9003 characters in all.
    const QString statement = QString(9000, QChar(0x0416)) + QStringLiteral("end");
    in->SetFileIn(statement);
    in->SetFileName(QStringLiteral("statement.txt"));
    in->Save();
    TFWPtr<TpdReports> report(New<TpdReports>());
    const QString fileName = QStringLiteral("TFormReportPaymentsRegister_2024_03_01_12_30_45.fp3");
    report->SetFileName(fileName);
    report->SetName(QStringLiteral("Реестр"));
    report->Save();
    session->Commit();

    EXPECT_EQ(Scalar(QStringLiteral("select char_length(info) from flow_doc_log")).toInt(), 4500);
    EXPECT_EQ(Scalar(QStringLiteral("select change_type from flow_doc_log")).toInt(), 13);
    EXPECT_EQ(Scalar(QStringLiteral("select file_name from reports")).toString(), fileName);
    // Loaded into a second object, so the comparison sees the stored text and not the setter's
    // value.
    TFWPtr<TpdFlowDocIn> loaded(New<TpdFlowDocIn>());
    loaded->Load(in->GetID());
    EXPECT_EQ(loaded->FileIn(), statement);
    EXPECT_EQ(loaded->FileName(), QStringLiteral("statement.txt"));
}

TEST_F(FlowRecordsTest, ZeroIdentifiersAreStoredAsNull)
{
    Direct(QStringLiteral("insert into flow_import (ID, name, kod_process_in, doc_id) values (5, 'Счёт', 'A', null)"));
    TFWPtr<TpdImport> waiting(TPDObject::CreateById<TpdImport>(session, TObjectID::fromInt(5)));
    EXPECT_EQ(waiting->Name(), QStringLiteral("Счёт"));
    EXPECT_EQ(waiting->KodProcessIn(), QStringLiteral("A"));
    EXPECT_TRUE(waiting->DocID().isNull());

    TFWPtr<TpdImport> written(New<TpdImport>());
    written->SetName(QStringLiteral("Новый"));
    written->Save();
    TFWPtr<TpdExport> queued(New<TpdExport>());
    queued->SetDocID(TObjectID::fromInt(3));
    queued->Save();
    session->Commit();
    // Two rows: the one inserted with a null doc_id and the one saved without a document.
    EXPECT_EQ(Rows(QStringLiteral("flow_import"), QStringLiteral("doc_id is null")), 2);
    EXPECT_EQ(Rows(QStringLiteral("flow_export"), QStringLiteral("process_out_id is null and doc_id = 3")), 1);
}

TEST_F(FlowRecordsTest, LogsKeepTheirReferencesAndSaveThemFirst)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("Manual"), 0);
    a->Save();
    TFWPtr<TpdExportLog> log(New<TpdExportLog>());
    log->SetProcessOutID(entry->GetID());
    log->SetDocID(TObjectID::fromInt(8));
    log->SetDescription(QStringLiteral("готово"));
    EXPECT_EQ(log->ProcessOutName(), QStringLiteral("Процесс A"));
    // Changed through the log's own reference, and only the log is saved; the count below proves
    // that the entry was written with it.
    log->ProcessOut()->SetFileName(QStringLiteral("out.xml"));
    log->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out"), QStringLiteral("file_name = 'out.xml'")), 1);

    Direct(QStringLiteral("delete from flow_process_out"));
    TFWPtr<TpdExportLog> stale(TPDObject::CreateById<TpdExportLog>(session, log->GetID()));
    // With its entry deleted, the log still keeps the id, while the texts taken from the entry
    // become empty.
    EXPECT_EQ(stale->ProcessOutID(), entry->GetID());
    EXPECT_TRUE(stale->ProcessOutName().isEmpty());
    EXPECT_TRUE(stale->Address().isEmpty());

    TFWPtr<TpdImportLog> imported(New<TpdImportLog>());
    imported->SetProcessInID(a->GetID());
    EXPECT_EQ(imported->Kod(), QStringLiteral("A"));
    // The import log follows the same rule: saving it also stores the renamed process.
    imported->ProcessIn()->SetName(QStringLiteral("Приём"));
    imported->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"), QStringLiteral("name = 'Приём'")), 1);
}
