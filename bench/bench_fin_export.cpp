// The export engine: 100,000 source lines grouped into 10,000 primary
// documents of two detail lines each (ten source lines per document, five
// per detail), made through the target process's default create procedure.
//
// Baseline: the same 10,000 documents and 20,000 details written by two
// prepared inserts in one transaction. Target: the export with its commit
// in at most three times the baseline.
//
//   bench_fin_export [documents]     (default: 10000)

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "primary/fin_export.h"
#include "reference_module.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>

#include <cstdio>

namespace {

// Both runs store this id: RawInserts writes it into the documents, and main hands it to the
// export as the target process.
constexpr qint64 ProcessID = 1;
// Five source lines of 10 make a detail of 50, the sum RawInserts writes and main counts after the
// export.
constexpr int LinesPerDetail = 5;
constexpr int DetailsPerDoc = 2;

// A failed check ends the process with code 2 at once, so no later figure is reported from a run
// whose rows are wrong.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_export: %s\n", what);
        std::exit(2);
    }
}

// The statement gets a connection of its own and so shares no transaction with the session that
// runs the export.
void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// The text goes straight after FROM, so a caller may add a condition to the table name, as main
// does with "fin_primary_doc WHERE status = 5". The new connection sees committed rows only.
qint64 Count(const TDBConnectParams &params, const QString &table)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    query.Open();
    // COUNT(*) without grouping gives one row even for an empty table, so the value is read
    // without asking Eof.
    const qint64 count = query.Value(0).toLongLong();
    query.Close();
    transaction.Commit();
    return count;
}

// The documents and details written by prepared inserts; the seconds taken.
double RawInserts(const TDBConnectParams &params, int documents)
{
    TDBConnection connection;
    connection.Open(params);
    // Connecting stays outside the timing; preparing the two statements and the commit are inside
    // it.
    return BenchSeconds([&] {
        TDBTransaction transaction(connection);
        TDBQuery doc(transaction);
        // :dat fills three columns, dat, dat_reg and changetime, from one SetParam per document.
        // Status 5 is also the status the exported documents are counted by.
        doc.SetSQL(QStringLiteral("INSERT INTO fin_primary_doc (primary_doc_id, flow_process_in_id, status, num, dat, "
                                  "num_reg, dat_reg, rem, doc_id, owner, changetime) VALUES (:id, :process, 5, :num, "
                                  ":dat, :num_reg, :dat, :rem, :doc, 'BENCH', :dat)"));
        doc.Prepare();
        TDBQuery line(transaction);
        line.SetSQL(QStringLiteral("INSERT INTO fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id, "
                                   "currency_id, psum, psum_uch, psum_nds, type_dk, owner, changetime) VALUES (:id, "
                                   ":doc, -933, :psum, :psum, 0, :type_dk, 'BENCH', :dat)"));
        line.Prepare();
        const QVariant dat = QVariant::fromValue(TDateTime::fromDate(QDate(2026, 3, 10)));
        // Detail ids run on across documents: document d gets 2d - 1 and 2d.
        qint64 lineId = 1;
        for (int d = 1; d <= documents; ++d) {
            doc.SetParam(QStringLiteral("id"), qlonglong(d));
            doc.SetParam(QStringLiteral("process"), qlonglong(ProcessID));
            // This is the number of source lines behind a document, 5 * 2 = 10, the same count
            // FillDoc takes from its group.
            doc.SetParam(QStringLiteral("num"), double(LinesPerDetail * DetailsPerDoc));
            doc.SetParam(QStringLiteral("num_reg"), double(d));
            doc.SetParam(QStringLiteral("dat"), dat);
            // Document 1 becomes D000001, the same text the source lines carry in Info.
            doc.SetParam(QStringLiteral("rem"), QStringLiteral("D%1").arg(d, 6, 10, QLatin1Char('0')));
            doc.SetParam(QStringLiteral("doc"), qlonglong(d));
            doc.Execute();
            for (int k = 1; k <= DetailsPerDoc; ++k) {
                line.SetParam(QStringLiteral("id"), qlonglong(lineId++));
                line.SetParam(QStringLiteral("doc"), qlonglong(d));
                line.SetParam(QStringLiteral("psum"), 50.0);
                line.SetParam(QStringLiteral("type_dk"), k);
                line.SetParam(QStringLiteral("dat"), dat);
                line.Execute();
            }
        }
        doc.Close();
        line.Close();
        transaction.Commit();
    });
}

// Fills the header from the group's first line and the detail from its run.
class TBenchExporter : public TExportWithBalance
{
public:
    // The group must hold at least one line, and its items must be TpdPrimaryDocDetail, because
    // the cast checks nothing.
    static TpdPrimaryDocDetail *First(TPDList *group) { return static_cast<TpdPrimaryDocDetail *>(group->GetItem(0)); }

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override
    {
        const TDateTime dat = TDateTime::fromDate(QDate(2026, 3, 10));
        // The lines of a group share Info, so the first one can speak for all of them. Its id is
        // passed twice, once as a number and once as an object id, and the count is 10 for a
        // complete document.
        SetDocValues(doc, First(group)->Info(), dat, dat, group->GetCount(), First(group)->GetID().toInt(), TObjectID(),
                     TObjectID(), TObjectID(), First(group)->GetID());
    }
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override
    {
        // Five lines of 10 give 50. The sum is passed twice with a zero between, so a line missing
        // from the run shows up in main's check on psum.
        double sum = 0;
        for (int i = 0; i < group->GetCount(); ++i)
            sum += static_cast<TpdPrimaryDocDetail *>(group->GetItem(i))->PSum();
        SetDetailValues(detail, TObjectID::fromInt(-933), TObjectID(), sum, 0, TObjectID(), sum, TObjectID(),
                        TObjectID());
        // The run was grouped by TypeDK, so any of its lines would give the same value.
        detail->SetTypeDK(First(group)->TypeDK());
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is no number converts to 0 and is raised to the minimum of 100 documents.
    const int documents = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    const int sourceLines = documents * DetailsPerDoc * LinesPerDetail;
    TBenchReport report(QStringLiteral("export into primary documents"));

    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFinanceModule();
    TBenchDatabase db(QStringLiteral("bench.fdb"), false);
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
    }
    // The row has to exist before the export, which is given nothing but its id; proc_create names
    // the create procedure to be measured.
    Execute(db.Params(), QStringLiteral("INSERT INTO flow_process_in (id, Kod, Name, pd_class, proc_create, tree_num) "
                                        "VALUES (%1, 'BENCH', 'Выгрузка', 'TpdPrimaryDoc', 'DefaultProcCreate', 12007)")
                             .arg(ProcessID));

    // The baseline runs first and its rows are deleted again, so the counts after the export find
    // nothing but exported rows.
    const double raw = RawInserts(db.Params(), documents);
    Check(Count(db.Params(), QStringLiteral("fin_primary_doc_detail")) == qint64(documents) * DetailsPerDoc,
          "the raw inserts lost details");
    // Details go before the documents whose ids they hold.
    Execute(db.Params(), QStringLiteral("DELETE FROM fin_primary_doc_detail"));
    Execute(db.Params(), QStringLiteral("DELETE FROM fin_primary_doc"));
    // Firebird leaves deleted row versions in a table until a later read comes across them. This
    // full scan meets those of fin_primary_doc before the timed export starts.
    Execute(db.Params(), QStringLiteral("SELECT COUNT(*) FROM fin_primary_doc"));
    report.Note(QStringLiteral("raw inserts of %1 documents with %2 details").arg(documents).arg(documents * 2), raw);

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    // The source lines in memory, in an order the sort has to mend: the
    // documents' keys descend while the lines are made.
    TFWPtr<TPDList> sources(TPDList::CreateFromDM<TPDList>(session.get(), nullptr, &TpdPrimaryDocDetail::Class()));
    // Ids rise while the document keys fall: with 10,000 documents, D010000 gets ids 1 to 10 and
    // D000001 the last ten.
    qint64 id = 1;
    for (int d = documents; d >= 1; --d) {
        for (int k = 0; k < DetailsPerDoc * LinesPerDetail; ++k) {
            // There is no separate call to add the line: it joins the list it is created with,
            // which the count after the loop confirms.
            auto *line = TFWObject::Create<TpdPrimaryDocDetail>(sources.get());
            line->SetID(TObjectID::fromInt(id++));
            // Padding to six digits makes text order equal number order, so D000009 sorts before
            // D000010.
            line->SetInfo(QStringLiteral("D%1").arg(d, 6, 10, QLatin1Char('0')));
            // The types alternate 1, 2, 1, 2 within a document, so the five lines of one detail
            // are not neighbours until the list is sorted.
            line->SetTypeDKValue(1 + k % DetailsPerDoc);
            line->SetPSum(10);
        }
    }
    Check(sources->GetCount() == sourceLines, "the source list lost lines");

    // The commit belongs to the measured time because the baseline's time includes its own.
    const double exported = BenchSeconds([&] {
        TExportFlowProcess::Execute<TBenchExporter>(session.get(), sources.get(), QStringLiteral("Info"),
                                                    QStringLiteral("TypeDK"), TObjectID::fromInt(ProcessID), false);
        session->Commit();
    });
    // Count reads through another connection, so this also proves that the export was committed.
    Check(Count(db.Params(), QStringLiteral("fin_primary_doc WHERE status = 5")) == documents,
          "the export made another number of documents");
    // Filtering on the sum checks the grouping as well as the number of rows: a detail made of
    // four lines would hold 40 and drop out of the count.
    Check(Count(db.Params(), QStringLiteral("fin_primary_doc_detail WHERE psum = 50")) ==
              qint64(documents) * DetailsPerDoc,
          "the export made other details");
    // The label uses whole thousands: 100,000 lines read as 100k.
    report.Ratio(QStringLiteral("export of %1k source lines").arg(sourceLines / 1000), exported, raw, 3.0);

    // The list was created with the session and is freed before it. The main session is cleared
    // before the session object goes, so the global never points to a destroyed one.
    sources.reset();
    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
