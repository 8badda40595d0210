// Posting money documents: each outgoing document has three lines, each
// paying the document's own overdue debt on a contract, and a process whose
// close checks the line total and the contracts and charges the penalty of
// every payment into the penalty document of the debt's invoice; its
// automatic exports make one primary document per line and book the
// document into the cashier report of its date. Every document is closed in
// its own transaction and committed; then every one is re-opened the same
// way (the primary documents deleted, the cashier line corrected).
// Target: 2,000 documents a minute or more for both.
//
//   bench_fin_post [documents]     (default: 1000)

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "reference_module.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>

#include <cstdio>
#include <vector>

namespace {

// Each call opens a connection of its own and drops it on return. All the calls come before the
// session is opened, so seeding shares no transaction with the code being timed.
void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// The text is appended straight after FROM, so a caller may pass a bare table name or a table with
// a WHERE clause. The count runs in its own connection and transaction and therefore sees
// committed work only; the checks in main rely on each step having been committed by then.
qint64 Count(const TDBConnectParams &params, const QString &table)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    query.Open();
    const qint64 count = query.Value(0).toLongLong();
    query.Close();
    transaction.Commit();
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to precede the QApplication, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is no number parses as 0 and, like any smaller figure, is raised to 50.
    const int documents = argc > 1 ? std::max(50, QString::fromLocal8Bit(argv[1]).toInt()) : 1000;
    TBenchReport report(QStringLiteral("posting money documents"));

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
    // The export entry added below names this process by its code, PD, as the one its documents go
    // to.
    Execute(db.Params(), QStringLiteral("INSERT INTO flow_process_in (id, Kod, Name, pd_class, proc_create, tree_num) "
                                        "VALUES (1, 'PD', 'Первичные', 'TpdPrimaryDoc', 'DefaultProcCreate', 12007)"));
    // Id 2 is used twice further down: to load the process and give it its entries, and as the
    // process of every seeded document.
    Execute(db.Params(), QStringLiteral("INSERT INTO flow_process_in (id, Kod, Name, pd_class, tree_num) "
                                        "VALUES (2, 'OUT', 'Расход', 'TpdFinMoneyDoc2Out', 12085)"));
    // The cashier report of the month, with its line of the currency.
    Execute(db.Params(),
            QStringLiteral("INSERT INTO fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, "
                           "type_opl, currency_id) VALUES (1, 1, '2026-03-01', '2026-03-31', 1, 0, -933)"));
    // The turnovers start at zero, which is what lets the last check treat any outgoing turnover
    // other than 0 as left over from re-opening.
    Execute(db.Params(), QStringLiteral("INSERT INTO fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, "
                                        "psum_curr_in, psum_curr_oborot_in, psum_curr_oborot_out, psum_curr_out, "
                                        "currency_id, num, dat) VALUES (1, 1, 0, 0, 0, 0, -933, 1, '2026-03-31')"));

    // A contract, and per document an overdue debt on it whose invoice has a
    // penalty document without lines.
    Execute(db.Params(), QStringLiteral("INSERT INTO fin_contract (contract_id, num) VALUES (1, 1)"));
    {
        TDBConnection connection;
        connection.Open(db.Params());
        TDBTransaction transaction(connection);
        // Debt and penalty document are tied by the invoice number, id_account on one side and
        // doc_id on the other. For d = 7 that is debt 7 and penalty document 7, both on invoice
        // 100007. The documents are dated 10 March, after the fine_dat_end of 1 March, so the
        // payments come late.
        for (int d = 1; d <= documents; ++d) {
            TDBQuery debt(transaction);
            debt.SetSQL(QStringLiteral("INSERT INTO money_control (money_control_id, currency_id, psum_account, "
                                       "psum_ost, id_account, contract_id, dat_invoice, type_dk, num_doc, "
                                       "fine_dat_end, fine, fine_max) VALUES (%1, -933, -60, -60, %2, 1, "
                                       "'2026-02-01', 1, '%1', '2026-03-01', 0.1, 0)")
                            .arg(d)
                            .arg(100000 + d));
            debt.Execute();
            TDBQuery fine(transaction);
            // One arg call replaces both occurrences of %1, so the document's id and its number
            // are the same and the second call fills %2.
            fine.SetSQL(QStringLiteral("INSERT INTO fin_money_fine_doc (fin_money_fine_doc_id, currency_id, dat, "
                                       "num, doc_id, psum_fine, psum_opl) VALUES (%1, -933, '2026-02-28', %1, %2, "
                                       "0, 0)")
                            .arg(d)
                            .arg(100000 + d));
            fine.Execute();
        }
        // The seeds are committed before the session is opened, so its own transactions can see
        // them.
        transaction.Commit();
    }

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    {
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session.get(), TObjectID::fromInt(2)));
        // Builds the entry inside the process's own list, so the single Save below covers the
        // process and its entries. The next process stays empty for an entry that leads to no
        // further document; here only ExportBank names one.
        auto addEntry = [&](TFlowEntryKind kind, const QString &proc, const QString &next) {
            TpdProcessOut *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
            entry->TypeObject()->SetValueIndex(kind);
            entry->SetProcExport(proc);
            entry->SetName(proc);
            entry->SetInExt(1);
            entry->SetKodNextProcess(next);
        };
        for (const char *close : {"CheckSumInLines", "CheckContract", "CloseFinMoneyDoc2Org4FineLine"})
            addEntry(fekClose, QString::fromLatin1(close), QString());
        addEntry(fekExport, QStringLiteral("ExportBank"), QStringLiteral("PD"));
        addEntry(fekExport, QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"), QString());
        // Counterpart of the cashier export above: one works on closing, the other on re-opening.
        // The turnover check at the end depends on this pair.
        addEntry(fekOpen, QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), QString());
        // Saved before the first document is made, since the documents refer to this process by
        // its id.
        process->Save();
    }
    std::vector<TObjectID> ids;
    // The loop counts from 0 but the debts were numbered from 1, hence d + 1 for both the document
    // number and the debt.
    for (int d = 0; d < documents; ++d) {
        TFWPtr<TpdFinMoneyDoc2Out> doc(TFWObject::Create<TpdFinMoneyDoc2Out>(session.get()));
        doc->SetFlowProcessInID(TObjectID::fromInt(2));
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        doc->SetCurrencyId(TObjectID::fromInt(-933));
        doc->SetNum(d + 1);
        for (int k = 1; k <= 3; ++k) {
            // The cast is unchecked: it relies on this document class appending lines of exactly
            // this type.
            auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
            line->SetCurrencyId(TObjectID::fromInt(-933));
            line->SetContractId(TObjectID::fromInt(1));
            // Binding fills the line from the debt; the line's own sum goes last.
            line->SetMoneyControlId(TObjectID::fromInt(d + 1));
            line->SetPsumIn(0);
            // Gives 10, 20 and 30, together 60. That equals the document's sum set below, which
            // the line total is checked against, and the 60 owed on the debt.
            line->SetPsumOut(k * 10);
        }
        doc->SetPsum(60);
        doc->Save();
        // Only the ids outlive this loop. The timed passes create each document again from its id,
        // so loading is part of what they measure.
        ids.push_back(doc->GetID());
    }
    session->Commit();

    // Runs one step over all the documents and returns the seconds taken. The time covers loading,
    // the step and the commit, so a document counts as posted only once it is in the database.
    auto eachInItsTransaction = [&](const std::function<void(TpdFinMoneyDoc2Out *)> &step) {
        return BenchSeconds([&] {
            for (TObjectID id : ids) {
                TFWPtr<TpdFinMoneyDoc2Out> doc(TPDObject::CreateById<TpdFinMoneyDoc2Out>(session.get(), id));
                step(doc.get());
                session->Commit();
            }
        });
    };
    const double closing = eachInItsTransaction([](TpdFinMoneyDoc2Out *doc) { doc->Close(); });
    // The figure is a shortfall: 1,000 documents with three lines each should give 3,000 primary
    // documents, and 0 means none is missing. This check and the three after it must stay between
    // the passes, because re-opening undoes part of what they count.
    report.Limit(QStringLiteral("документов без трёх первичных документов"),
                 qint64(documents) * 3 - Count(db.Params(), QStringLiteral("fin_primary_doc WHERE status = 5")), 0,
                 QString());
    report.Limit(QStringLiteral("платежей без линии пени"),
                 qint64(documents) * 3 -
                     Count(db.Params(), QStringLiteral("fin_money_fine_line WHERE fin_money_fine_doc_id IS NOT NULL")),
                 0, QString());
    // The penalty documents were seeded with a sum of 0, so one still at 0 has had nothing charged
    // to it.
    report.Limit(QStringLiteral("документов пени без суммы пени"),
                 Count(db.Params(), QStringLiteral("fin_money_fine_doc WHERE psum_fine = 0")), 0, QString());
    report.Limit(QStringLiteral("документов вне отчёта кассира"),
                 Count(db.Params(), QStringLiteral("fin_money_doc WHERE fin_kassir_line_id IS NULL")), 0, QString());
    const double reopening = eachInItsTransaction([](TpdFinMoneyDoc2Out *doc) { doc->Open(); });
    // Nothing seeds this table, so every row in it came from closing and the whole table has to be
    // empty again.
    report.Limit(QStringLiteral("первичных документов после возобновления"),
                 Count(db.Params(), QStringLiteral("fin_primary_doc")), 0, QString());
    report.Limit(QStringLiteral("оборотов, оставшихся в отчёте кассира"),
                 Count(db.Params(), QStringLiteral("fin_kassir_line WHERE psum_curr_oborot_out <> 0")), 0, QString());

    // Documents per second times 60, with 0 reported if the clock measured no time. A thousand
    // documents in 30 seconds give 2,000.
    const double closePerMinute = closing > 0 ? documents * 60.0 / closing : 0;
    const double openPerMinute = reopening > 0 ? documents * 60.0 / reopening : 0;
    report.Note(QStringLiteral("закрытий в минуту"), closePerMinute, QString());
    report.Note(QStringLiteral("возобновлений в минуту"), openPerMinute, QString());
    // 2,000 a minute: at most 30 seconds for a thousand documents.
    report.Limit(QStringLiteral("секунд на 1 000 закрытий"), closing * 1000.0 / documents, 30.0);
    // Scaled to a thousand documents so that the same limit fits any argument: 500 documents in 12
    // seconds read as 24.
    report.Limit(QStringLiteral("секунд на 1 000 возобновлений"), reopening * 1000.0 / documents, 30.0);
    // The global pointer is cleared before the session it points to is destroyed, and the object
    // factory is released after both.
    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
