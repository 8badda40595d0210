// Closing documents with their automatic procedures: each document's
// process has one close procedure, one automatic export that makes a
// document of the next process, and keeps the document log. Every document
// is closed in its own transaction and committed. The same work done with
// prepared statements of the database layer (select the document, insert the
// next one, update the status, insert the log line, commit) is the baseline;
// the two run by turns in the same run so that both see the same machine.
// Targets: at most twice the baseline and 10,000 documents a minute or more.
// The database is a scratch one without forced writes, so that a commit costs
// the work of the transaction rather than the disk's sync (which would make
// both sides the disk's speed); --forced-writes measures with the sync.
//
// --statements prints what one close (of an extra document, before the timed
// runs) sends to the database.
//
//   bench_flow_close [--forced-writes] [--statements] [documents]     (default: 2000)

#include "bench_common.h"

#include "db/db_monitor.h"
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

#include <cstdio>

#include <sched.h>

namespace {

// A flow document with one extra identifier, the document it was exported from. BenchExport fills
// it in. Documents made directly in main leave it unset, so a row with a source is the product of
// a close.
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

// Maps TpdBenchDoc to the bench_doc table that main creates. The table and key names must agree
// with that CREATE TABLE and with the SQL written by hand in TRawClose and UnfinishedCloses.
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
        // The inherited columns are declared first; this class only adds its own to them.
        TSQLpdFlowDoc3::DeclareColumns();
        // Ties the SourceDocID property to the column doc_id. The property is found by name in the
        // class's meta-object, so renaming the Q_PROPERTY means changing this string too.
        // UnfinishedCloses finds exported documents through the same column.
        CreateSyncedParam(&TpdBenchDoc::staticMetaObject, QStringLiteral("SourceDocID"), 0, 0, QString(),
                          QStringLiteral("doc_id"));
    }
};

// Calls of the procedures, so that the run shows they ran.
int CloseCalls = 0;
int ExportCalls = 0;

// Counts the call and returns true, leaving the document and the flag untouched, so the time
// measured is that of the close around the procedure and not of the procedure itself.
bool BenchClose(TpdFlowDoc *, bool &, TObjectID)
{
    ++CloseCalls;
    return true;
}

// Makes the next process's document in the session of the close, links it to its source and
// returns its identifier. It does not commit: closeOne does, so the new document and the close of
// its source are stored in one transaction.
TObjectID BenchExport(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                      TpdProcessOut *)
{
    ++ExportCalls;
    TFWPtr<TpdBenchDoc> made(TFWObject::Create<TpdBenchDoc>(session));
    made->SetFlowProcessInID(targetID);
    // UnfinishedCloses looks for this status as the number 5, and TRawClose inserts the same
    // constant, so the three must stay in step.
    made->SetProcessStatusID(FlowStatus::Imported);
    made->SetSourceDocID(docID);
    made->Save();
    return made->GetID();
}

// A process of bench documents, stored before its entries, which then carry
// its identifier.
TObjectID NewProcess(TDMSession *session, const QString &kod, bool logged)
{
    TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(session));
    process->SetKod(kod);
    process->SetName(QStringLiteral("Процесс ") + kod);
    process->SetPDSClass(QStringLiteral("TpdBenchDoc"));
    process->SetIsLoged(logged ? 1 : 0);
    process->Save();
    if (logged) {
        // Each entry is created on the process's own list, so the process owns it and no TFWPtr
        // holds it here. The close entry is made first, then the export.
        TpdProcessOut *close = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        close->TypeObject()->SetValueIndex(fekClose);
        // The name is the link to the function: it must be the string under which main registers
        // BenchClose with TFlowCloseFactory. The same goes for BenchExport and TFlowExportFactory
        // below.
        close->SetProcExport(QStringLiteral("BenchClose"));
        TpdProcessOut *out = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        out->TypeObject()->SetValueIndex(fekExport);
        out->SetProcExport(QStringLiteral("BenchExport"));
        out->SetInExt(1);
        // The export names its target by code, not by identifier. The code must be that of the
        // process main stores just before this one.
        out->SetKodNextProcess(QStringLiteral("NEXT"));
        // The first save gave the process its identifier; this second one stores the two entries
        // added since.
        process->Save();
    }
    return process->GetID();
}

QVariant IDParam(TObjectID id)
{
    return QVariant::fromValue(id);
}

// The close done by hand: the four statements of a close, prepared once,
// one transaction per document.
class TRawClose
{
public:
    // The transaction and queries are only bound to the connection in the initializer list, while
    // it is still closed. The body then opens it and prepares the four statements, so preparing is
    // paid once, here, outside the timed slices.
    TRawClose(const TDBConnectParams &params, TObjectID nextProcess)
        : m_transaction(m_connection, TDBTransactionOptions::Work()), m_select(m_transaction), m_insertDoc(m_transaction),
          m_update(m_transaction), m_insertLog(m_transaction), m_nextProcess(nextProcess)
    {
        m_connection.Open(params);
        m_select.SetSQL(QStringLiteral("select * from bench_doc where bench_doc_id = :id"));
        m_insertDoc.SetSQL(QStringLiteral(
            "insert into bench_doc (bench_doc_id, status, flow_process_in_id, condition_id, changetime, owner, "
            "doc_id) values (:id, :status, :process, null, :changetime, :owner, :source)"));
        m_update.SetSQL(QStringLiteral(
            "update bench_doc set status = :status, changetime = :changetime where bench_doc_id = :id"));
        m_insertLog.SetSQL(QStringLiteral(
            "insert into flow_doc_log (flow_doc_log_id, user_name, change_type, dat, doc_id, changetime, owner, "
            "info, condition, status, table_name) values (:id, :user_name, :change_type, :dat, :doc, :changetime, "
            ":owner, :info, :condition, :status, :table_name)"));
        for (TDBQuery *query : {&m_select, &m_insertDoc, &m_update, &m_insertLog})
            query->Prepare();
    }

    // Closes one document in the order select, insert the next document, update the status, insert
    // the log line, commit. Throws if the document is not found, before anything is written for
    // it.
    void Close(TObjectID id)
    {
        m_select.SetParam(QStringLiteral("id"), IDParam(id));
        m_select.Open();
        if (m_select.Eof())
            throw Exception(QStringLiteral("Документ ") + IDToStr(id) + QStringLiteral(" не найден"));
        QString process;
        // Reads every field of the row, so the baseline's time includes fetching and converting
        // the values and not just opening the select.
        for (int i = 0; i < m_select.FieldCount(); ++i)
            process += m_select.Value(i).toString();
        m_select.Close();

        // One time is taken per close and shared by the new document, the updated one and the log
        // line.
        const TDateTime now = TDateTime::Now();
        m_insertDoc.SetParam(QStringLiteral("id"), IDParam(NextID()));
        m_insertDoc.SetParam(QStringLiteral("status"), IDParam(FlowStatus::Imported));
        m_insertDoc.SetParam(QStringLiteral("process"), IDParam(m_nextProcess));
        m_insertDoc.SetParam(QStringLiteral("changetime"), QVariant::fromValue(now));
        m_insertDoc.SetParam(QStringLiteral("owner"), QStringLiteral("ADMINISTRATOR"));
        m_insertDoc.SetParam(QStringLiteral("source"), IDParam(id));
        m_insertDoc.Execute();

        m_update.SetParam(QStringLiteral("status"), IDParam(FlowStatus::Closed));
        m_update.SetParam(QStringLiteral("changetime"), QVariant::fromValue(now));
        m_update.SetParam(QStringLiteral("id"), IDParam(id));
        m_update.Execute();

        m_insertLog.SetParam(QStringLiteral("id"), IDParam(NextID()));
        m_insertLog.SetParam(QStringLiteral("user_name"), QStringLiteral("ADMINISTRATOR"));
        // The same change type that closeOne passes to WriteDocLog, so both sides write the same
        // kind of log line.
        m_insertLog.SetParam(QStringLiteral("change_type"), 4);
        m_insertLog.SetParam(QStringLiteral("dat"), QVariant::fromValue(now));
        m_insertLog.SetParam(QStringLiteral("doc"), IDParam(id));
        m_insertLog.SetParam(QStringLiteral("changetime"), QVariant::fromValue(now));
        m_insertLog.SetParam(QStringLiteral("owner"), QStringLiteral("ADMINISTRATOR"));
        m_insertLog.SetParam(QStringLiteral("info"), QStringLiteral("Процесс FIRST \r\nЗакрытие"));
        m_insertLog.SetParam(QStringLiteral("condition"), QString());
        m_insertLog.SetParam(QStringLiteral("status"), 2);
        m_insertLog.SetParam(QStringLiteral("table_name"), QStringLiteral("BENCH_DOC"));
        m_insertLog.Execute();
        // One commit per document, as closeOne does on its side. Committing in batches would make
        // the baseline cheaper and the ratio meaningless.
        m_transaction.Commit();
    }

private:
    // Identifiers far above the session's blocks.
    TObjectID NextID() { return TObjectID::fromInt(900000000 + ++m_made); }

    // The order of these members matters: the transaction is built on the connection and the
    // queries on the transaction, and destruction runs the other way, so each goes before what it
    // refers to.
    TDBConnection m_connection;
    TDBTransaction m_transaction;
    TDBQuery m_select;
    TDBQuery m_insertDoc;
    TDBQuery m_update;
    TDBQuery m_insertLog;
    TObjectID m_nextProcess;
    // Raised before use and shared by documents and log lines, so each close takes two numbers:
    // the first uses 900000001 for the new document and 900000002 for its log line, the second
    // 900000003 and 900000004.
    qint64 m_made = 0;
};

// Closed documents whose next document and log line are missing.
int UnfinishedCloses(const TDBConnectParams &params, const QList<TObjectID> &ids, TObjectID nextProcess)
{
    // A connection of its own sees only committed work, so a close that was left uncommitted
    // counts as unfinished.
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral(
        "select s.status, (select count(*) from bench_doc n where n.doc_id = s.bench_doc_id and n.status = 5 "
        "and n.flow_process_in_id = :next), (select count(*) from flow_doc_log l where l.doc_id = s.bench_doc_id) "
        "from bench_doc s where s.bench_doc_id = :id"));
    int unfinished = 0;
    for (TObjectID id : ids) {
        query.SetParam(QStringLiteral("next"), IDParam(nextProcess));
        query.SetParam(QStringLiteral("id"), IDParam(id));
        query.Open();
        // A close is done when the source has status 2 (closed) with exactly one next document and
        // exactly one log line; a duplicate fails as well as a missing one. Eof is tested first,
        // so a vanished document counts as unfinished and no value is read from an empty result.
        const bool done = !query.Eof() && query.Value(0).toInt() == 2 && query.Value(1).toInt() == 1 &&
                          query.Value(2).toInt() == 1;
        query.Close();
        if (!done)
            ++unfinished;
    }
    transaction.Commit();
    return unfinished;
}

int AvailableCores()
{
    // Asks for the cores this process may run on, which can be fewer than the machine has. Gives 0
    // if the call fails.
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is constructed, since the platform plugin is chosen there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int documents = 2000;
    bool forcedWrites = false;
    bool statements = false;
    for (int i = 1; i < argc; ++i) {
        // Anything but the two switches is taken as the count. Text that is not a number converts
        // to 0 and is raised to 4, so a mistyped switch gives a run of 4 documents. With several
        // counts the last one wins.
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--forced-writes"))
            forcedWrites = true;
        else if (arg == QLatin1String("--statements"))
            statements = true;
        else
            documents = qMax(4, arg.toInt());
    }
    TBenchReport report(QStringLiteral("Закрытие документов: %1 документов с процедурой закрытия, экспортом и логом%2")
                            .arg(documents)
                            .arg(forcedWrites ? QStringLiteral(", с записью на диск при каждой фиксации")
                                              : QString()));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterPDClass(TpdBenchDoc::Class(), QStringLiteral("Документ"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdBenchDoc::Class(), TdmBenchDoc::Class());
    // Procedures and classes are registered before any process or document is made, because
    // processes refer to them only by name.
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("BenchClose"), BenchClose);
    TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("BenchExport"), BenchExport);

    TBenchDatabase db(QStringLiteral("bench.fdb"), forcedWrites);
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
        BenchExecute(connection, QStringLiteral("CREATE TABLE bench_doc (bench_doc_id NUMERIC(18,0) NOT NULL, "
                                                "status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0), "
                                                "condition_id NUMERIC(18,0), changetime TIMESTAMP, Owner VARCHAR(250), "
                                                "doc_id NUMERIC(18,0), PRIMARY KEY (bench_doc_id))"));
        // Serves the search by doc_id in UnfinishedCloses, which would otherwise scan the table
        // for every document. Both sides pay for its upkeep on each insert.
        BenchExecute(connection, QStringLiteral("CREATE INDEX bench_doc_source ON bench_doc (doc_id)"));
    }
    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    const TObjectID next = NewProcess(session.get(), QStringLiteral("NEXT"), false);
    const TObjectID process = NewProcess(session.get(), QStringLiteral("FIRST"), true);
    // Every other document is closed by the engine, the rest by hand.
    QList<TObjectID> engineIDs;
    QList<TObjectID> rawIDs;
    // Even positions go to the engine and odd ones to the baseline: 5 documents give 3 and 2. Both
    // sides thus get rows of the same kind, spread alike over the table.
    for (int i = 0; i < documents; ++i) {
        TFWPtr<TpdBenchDoc> doc(TFWObject::Create<TpdBenchDoc>(session.get()));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        (i % 2 == 0 ? engineIDs : rawIDs) << doc->GetID();
    }
    // TRawClose works over another connection and could not find the documents without this
    // commit.
    session->Commit();

    // The engine's side of the comparison: loads the document by identifier, closes it, writes the
    // log line only if the close succeeded, and commits in either case.
    const auto closeOne = [&](TObjectID id) {
        TFWPtr<TpdBenchDoc> doc(TPDObject::CreateById<TpdBenchDoc>(session.get(), id));
        if (doc->Close())
            doc->WriteDocLog(4, QStringLiteral("Закрытие"), int(doc->ProcessStatusID().toInt()), QString());
        session->Commit();
    };
    if (statements) {
        // This document goes into neither list, so it is not part of the timed runs or of the
        // checks after them.
        TFWPtr<TpdBenchDoc> doc(TFWObject::Create<TpdBenchDoc>(session.get()));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
        session->Commit();
        SQLMonitorProc = [](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *, TFWObject *) {
            std::fprintf(stderr, "SQL: %s\n", text.simplified().toUtf8().constData());
        };
        closeOne(doc->GetID());
        // The monitor is taken off before the timed runs, as printing each statement would be
        // counted in the engine's time.
        SQLMonitorProc = nullptr;
        // Takes back the calls of the extra close, so that the counters can be compared with the
        // size of engineIDs.
        --CloseCalls;
        --ExportCalls;
    }

    TRawClose raw(db.Params(), next);
    // Both ways by turns, a quarter of each at a time.
    const int rounds = 4;
    double engineSeconds = 0;
    double rawSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto slice = [&](const QList<TObjectID> &ids) {
            // Each slice ends where the next begins, so rounding loses or repeats no document:
            // 1000 identifiers give 250 per round, while 3 give slices of 0, 1, 1 and 1.
            const qsizetype from = ids.size() * round / rounds;
            return ids.mid(from, ids.size() * (round + 1) / rounds - from);
        };
        const QList<TObjectID> rawSlice = slice(rawIDs);
        // The slice is cut before the clock starts, so only the closes are timed; the engine's
        // slice below is handled the same way.
        rawSeconds += BenchSeconds([&] {
            for (TObjectID id : rawSlice)
                raw.Close(id);
        });
        const QList<TObjectID> engineSlice = slice(engineIDs);
        engineSeconds += BenchSeconds([&] {
            for (TObjectID id : engineSlice)
                closeOne(id);
        });
    }

    // A close that did not run its procedures measured nothing: the run fails.
    const int engineUnfinished = UnfinishedCloses(db.Params(), engineIDs, next);
    // The baseline is checked too: if it skipped work, its time would be too short and the ratio
    // unfair to the engine.
    const int rawUnfinished = UnfinishedCloses(db.Params(), rawIDs, next);
    if (engineUnfinished > 0 || CloseCalls != engineIDs.size() || ExportCalls != engineIDs.size())
        std::fprintf(stderr, "ОШИБКА: закрыто без следующего документа или лога: %d из %d; процедура закрытия "
                             "вызвана %d раз, экспорт %d раз\n",
                     engineUnfinished, int(engineIDs.size()), CloseCalls, ExportCalls);
    report.Limit(QStringLiteral("документов без следующего документа или лога"), engineUnfinished, 0, QString());
    // Zero when the close procedure ran once for each engine document; the export is checked the
    // same way below.
    report.Limit(QStringLiteral("вызовов процедуры закрытия не хватает"), engineIDs.size() - CloseCalls, 0, QString());
    report.Limit(QStringLiteral("вызовов экспорта не хватает"), engineIDs.size() - ExportCalls, 0, QString());
    report.Limit(QStringLiteral("документов без следующего документа или лога (вручную)"), rawUnfinished, 0, QString());

    report.Note(QStringLiteral("ядер доступно"), AvailableCores(), QString());
    // For example, 1000 documents in 6 seconds make 1000 * 60 / 6 = 10,000 a minute. A time of
    // zero gives 0 instead of a division by zero.
    const double enginePerMinute = engineSeconds > 0 ? engineIDs.size() * 60.0 / engineSeconds : 0;
    const double rawPerMinute = rawSeconds > 0 ? rawIDs.size() * 60.0 / rawSeconds : 0;
    report.Note(QStringLiteral("документов в минуту"), enginePerMinute, QString());
    report.Note(QStringLiteral("документов в минуту вручную"), rawPerMinute, QString());
    // Per thousand documents on each side (the halves may differ by one).
    const double enginePerThousand = engineSeconds * 1000.0 / qMax<qsizetype>(1, engineIDs.size());
    const double rawPerThousand = rawSeconds * 1000.0 / qMax<qsizetype>(1, rawIDs.size());
    report.Ratio(QStringLiteral("секунд на 1 000 документов против ручного закрытия"), enginePerThousand,
                 rawPerThousand, 2.0);
    // 10,000 a minute: at most 6 seconds for a thousand documents.
    report.Limit(QStringLiteral("секунд на 1 000 документов"), enginePerThousand, 6.0);
    // The session is a local released when main returns, so the global pointer to it is cleared
    // first.
    SetMainSession(nullptr);
    return report.ExitCode();
}

#include "bench_flow_close.moc"
