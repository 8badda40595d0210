// Closing documents with their automatic procedures: each document's
// process has one close procedure, one automatic export that makes a
// document of the next process, and keeps the document log. Every document
// is closed in its own transaction and committed. Target: 2,000 documents a
// minute or more.

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "document/flow_dm_doc.h"
#include "flow_module.h"
#include "document/flow_pd_doc.h"
#include "model/flow_registry.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "reference_module.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>

namespace {

const int Documents = 2000;

class TpdBenchDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdBenchDoc, TpdFlowDoc)
    Q_PROPERTY(TObjectID SourceDocID READ SourceDocID WRITE SetSourceDocID)

public:
    TObjectID SourceDocID() const { return m_source; }
    void SetSourceDocID(TObjectID value) { SetIDValue(m_source, value); }

protected:
    TpdBenchDoc() = default;

private:
    TObjectID m_source;
};

class TdmBenchDoc : public TSQLpdFlowDoc3
{
    Q_GADGET
    FW_DM_CLASS(TdmBenchDoc)

public:
    QString GetTableName() override { return QStringLiteral("bench_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("bench_doc_id"); }

protected:
    explicit TdmBenchDoc(TDMSession *session) : TSQLpdFlowDoc3(session) {}
    void DeclareColumns() override
    {
        TSQLpdFlowDoc3::DeclareColumns();
        CreateSyncedParam(&TpdBenchDoc::staticMetaObject, QStringLiteral("SourceDocID"), 0, 0, QString(),
                          QStringLiteral("doc_id"));
    }
};

bool BenchClose(TpdFlowDoc *, bool &, TObjectID)
{
    return true;
}

TObjectID BenchExport(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *)
{
    TFWPtr<TpdBenchDoc> made(TFWObject::Create<TpdBenchDoc>(session));
    made->SetFlowProcessInID(targetID);
    made->SetProcessStatusID(FlowStatus::Imported);
    made->SetSourceDocID(docID);
    made->Save();
    return made->GetID();
}

TObjectID NewProcess(TDMSession *session, const QString &kod, bool logged)
{
    TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(session));
    process->SetKod(kod);
    process->SetName(QStringLiteral("Процесс ") + kod);
    process->SetPDSClass(QStringLiteral("TpdBenchDoc"));
    process->SetIsLoged(logged ? 1 : 0);
    if (logged) {
        TpdProcessOut *close = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        close->TypeObject()->SetValueIndex(fekClose);
        close->SetProcExport(QStringLiteral("BenchClose"));
        TpdProcessOut *out = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        out->TypeObject()->SetValueIndex(fekExport);
        out->SetProcExport(QStringLiteral("BenchExport"));
        out->SetInExt(1);
        out->SetKodNextProcess(QStringLiteral("NEXT"));
    }
    process->Save();
    return process->GetID();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TBenchReport report(
        QStringLiteral("Закрытие документов: 2 000 документов с процедурой закрытия, экспортом и логом"));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterPDClass(TpdBenchDoc::Class(), QStringLiteral("Документ"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBenchDoc::Class(), TdmBenchDoc::Class());
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("BenchClose"), BenchClose);
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("BenchExport"), BenchExport);

    TBenchDatabase db;
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
        BenchExecute(connection, QStringLiteral("CREATE TABLE bench_doc (bench_doc_id NUMERIC(18,0) NOT NULL, "
                                                "status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0), "
                                                "condition_id NUMERIC(18,0), changetime TIMESTAMP, Owner VARCHAR(250), "
                                                "doc_id NUMERIC(18,0), PRIMARY KEY (bench_doc_id))"));
        BenchExecute(connection, QStringLiteral("CREATE INDEX bench_doc_source ON bench_doc (doc_id)"));
    }
    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    NewProcess(session.get(), QStringLiteral("NEXT"), false);
    const TObjectID process = NewProcess(session.get(), QStringLiteral("FIRST"), true);
    QList<TObjectID> ids;
    for (int i = 0; i < Documents; ++i) {
        TFWPtr<TpdBenchDoc> doc(TFWObject::Create<TpdBenchDoc>(session.get()));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        ids << doc->GetID();
    }
    session->Commit();

    const double seconds = BenchSeconds([&] {
        for (TObjectID id : ids) {
            TFWPtr<TpdBenchDoc> doc(TPDObject::CreateById<TpdBenchDoc>(session.get(), id));
            if (doc->Close())
                doc->WriteDocLog(4, QStringLiteral("Закрытие"), int(doc->ProcessStatusID().toInt()), QString());
            session->Commit();
        }
    });
    const double perMinute = seconds > 0 ? Documents * 60.0 / seconds : 0;
    report.Note(QStringLiteral("документов в минуту"), perMinute, QString());
    // 2,000 a minute: at most 30 seconds for a thousand documents.
    report.Limit(QStringLiteral("секунд на 1 000 документов"), seconds * 1000.0 / Documents, 30.0);
    SetMainSession(nullptr);
    return report.ExitCode();
}

#include "bench_flow_close.moc"
