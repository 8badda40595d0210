// The finance reports built in memory.
//
// Money rests: 200,000 closed money documents of two own organisations,
// five cashiers, two currencies and two payment types, wired up to the
// report's date, against the raw fetch of the same documents. Target: at
// most twice the raw fetch.
//
// Turnover-balance sheet: 100,000 debt records of 1,000 counterparties over
// two years, each paid by three money-document lines (300,000 lines), for a
// period of one year, against its six statements fetched raw. Target: at
// most twice the six raw fetches.
//
//   bench_fin_reports [documents] [records]   (default: 200000 100000)

#include "bench_common.h"

#include "db/db_dialect.h"
#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "reference_module.h"
#include "reports/fin_money_rest.h"
#include "reports/fin_rep_mcosv.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QDate>

#include <cmath>
#include <cstdio>

namespace {

// Serves as the number of seeded counterparties, as the divisor that spreads records over them,
// and as the row count expected of the finished sheet.
constexpr int Orgs = 1000;
constexpr int Cashiers = 5;
// Own organisations share the org table with the counterparties, so they are numbered from 900001,
// well clear of 1 to 1000.
constexpr qint64 OwnOrgBase = 900000;
constexpr qint64 CashierBase = 900000;
// The sheet's documents come after the money-rest ones.
constexpr qint64 SheetDocBase = 1000000;

// Ends the process at once with code 2 when a result is wrong, since timing a wrong result would
// mean nothing. Locals of main are not unwound, and the report's own exit code is not reached.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_reports: %s\n", what);
        std::exit(2);
    }
}

void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// Written by the database itself: the seeding is no figure.
void SeedReference(const TDBConnectParams &params)
{
    // The loop runs inside the server, so a thousand rows cost one statement rather than a
    // thousand round trips. The larger seedings below work the same way.
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO org (org_id, name) VALUES (:i, 'Контрагент ' || :i); i = i + 1; END "
                                   "END")
                        .arg(Orgs));
    for (int own = 1; own <= 2; ++own)
        Execute(params,
                QStringLiteral("INSERT INTO org (org_id, name) VALUES (%1, 'Своя %2')").arg(OwnOrgBase + own).arg(own));
    for (int cashier = 1; cashier <= Cashiers; ++cashier) {
        Execute(params, QStringLiteral("INSERT INTO people (id, name) VALUES (%1, 'Кассир %2')")
                            .arg(CashierBase + cashier)
                            .arg(cashier));
        // The employee takes the same id as the person, so the cashier number computed for the
        // money documents fits either table.
        Execute(params, QStringLiteral("INSERT INTO employes (id, people_id, tabnum) VALUES (%1, %1, '%2')")
                            .arg(CashierBase + cashier)
                            .arg(cashier));
    }
}

// Closed documents wired during 2025; one in ten is an offset, one in
// twenty still in work (neither counts).
void SeedMoneyDocs(const TDBConnectParams &params, int documents)
{
    // Each column follows from the row number, so the data is the same on every run. Row 12 is
    // dated 13 January 2025, with own organisation 900001, cashier 900003, currency -840, payment
    // type 0, psum 15 and psum_doc -15. Offsets stop at 359 days, so the last date is 26 December,
    // before the report's date.
    Execute(params,
            QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                           "INSERT INTO fin_money_doc (money_doc_id, status, dat, dat_wire, org_sobstv_id, mol_tgt_id, "
                           "currency_id, type_opl, psum, psum_doc, x) VALUES (:i, IIF(MOD(:i, 20) = 0, 1, 2), "
                           "DATEADD(MOD(:i, 360) DAY TO DATE '2025-01-01'), DATEADD(MOD(:i, 360) DAY TO DATE "
                           "'2025-01-01'), %2 + MOD(:i, 2), %3 + MOD(:i, %4), IIF(MOD(:i, 3) = 0, -840, -933), "
                           "IIF(MOD(:i, 10) = 0, 2, MOD(:i, 2)), 10 + MOD(:i, 7), IIF(MOD(:i, 4) = 0, -1, 1) * "
                           "(10 + MOD(:i, 7)), 0); i = i + 1; END END")
                .arg(documents)
                .arg(OwnOrgBase + 1)
                .arg(CashierBase + 1)
                .arg(Cashiers));
}

// Records over 2024 and 2025 of both kinds; one document per record paying
// it by three lines, the document dated a month after the record.
void SeedDebts(const TDBConnectParams &params, int records)
{
    // Switched off ahead of the mass insert of lines below, and not switched on again during the
    // run.
    Execute(params, QStringLiteral("ALTER TRIGGER fin_money_doc_contract_paid INACTIVE"));
    // Row 701 gives organisation 702, kind 2, a sum of 101 and the date 2 January 2024. Offsets of
    // 0 to 699 days end on 30 November 2025, so records fall both before and within the year the
    // sheet covers.
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO money_control (money_control_id, org_id, currency_id, type_dk, "
                                   "psum_account, dat_invoice, x, doc_type) VALUES (:i, 1 + MOD(:i, %2), -933, 1 + "
                                   "MOD(:i, 2), 100 + MOD(:i, 50), DATEADD(MOD(:i, 700) DAY TO DATE '2024-01-01'), "
                                   "0, 2); i = i + 1; END END")
                        .arg(records)
                        .arg(Orgs));
    // Ids start at 1000001, so the money-rest documents must not number more than a million. No
    // dat_wire is given, which keeps these rows out of the money-rest queries. The latest document
    // falls on 30 December 2025, still inside the sheet's period.
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO fin_money_doc (money_doc_id, status, dat, org_id, x) VALUES (%2 + :i, "
                                   "2, DATEADD(MOD(:i, 700) + 30 DAY TO DATE '2024-01-01'), 1 + MOD(:i, %3), 0); "
                                   "i = i + 1; END END")
                        .arg(records)
                        .arg(SheetDocBase)
                        .arg(Orgs));
    // Line ids are i * 3 + j, so record 1 gets 3, 4, 5 and record 2 gets 6, 7, 8 without overlap.
    // The three lines carry 10 in, 11 out and 12 in. The organisation uses the same formula as the
    // record and its document, so all three agree.
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE j INTEGER; BEGIN WHILE (i <= %1) "
                                   "DO BEGIN j = 0; WHILE (j < 3) DO BEGIN INSERT INTO fin_money_doc_contract "
                                   "(money_doc_contract_id, money_doc_id, money_control_id, currency_id, psum_in, "
                                   "psum_out, psum_cur, org_id) VALUES (:i * 3 + :j, %2 + :i, :i, -933, IIF(:j = 1, "
                                   "0, 10 + :j), IIF(:j = 1, 11, 0), 10 + :j, 1 + MOD(:i, %3)); j = j + 1; END "
                                   "i = i + 1; END END")
                        .arg(records)
                        .arg(SheetDocBase)
                        .arg(Orgs));
}

TDateTime Day(int year, int month, int day)
{
    return TDateTime::fromDate(QDate(year, month, day));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int documents = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 200000;
    // The floor of 1000 matters here: with fewer records than counterparties some would have none,
    // and the sheet's row count could not match.
    const int records = argc > 2 ? std::max(1000, QString::fromLocal8Bit(argv[2]).toInt()) : 100000;
    TBenchReport report(QStringLiteral("finance reports"));

    // The organisations read their parameters through the shared query files.
    PackedMode = false;
    ReportsFolder = QStringLiteral(KORVEL_DATA_DIR);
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
    // Organisations and cashiers come first, as the documents and debts that follow refer to them
    // by id.
    SeedReference(db.Params());
    SeedMoneyDocs(db.Params(), documents);
    SeedDebts(db.Params(), records);

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());

    // --- money rests ---
    const TDateTime restDate = Day(2025, 12, 31);
    // The date is written by the session's dialect, and the same literal goes into the control sum
    // below, so both cover the same documents.
    const QString restSQL = QStringLiteral("SELECT * FROM fin_money_doc WHERE dat_wire <= '%1'")
                                .arg(session->Dialect().DateToStrSession(restDate));
    qint64 rawRows = 0;
    // Untimed first fetch that counts the rows. Every money-rest document is wired before the
    // report's date, so the count must equal the number seeded.
    BenchRawFetch(db.Params(), restSQL, true, &rawRows);
    Check(rawRows == documents, "the raw fetch of the documents lost rows");
    const double rawRests = BenchBestSeconds(3, [&] { BenchRawFetch(db.Params(), restSQL, true); });
    report.Note(QStringLiteral("raw fetch of %1k money documents").arg(documents / 1000), rawRests);
    double expectedTotal = 0;
    {
        TDBConnection connection;
        connection.Open(db.Params());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        // Control figure taken by the database itself, without the report's code. It leaves out
        // documents in work and offsets: of 200,000 documents 180,000 remain, since a row number
        // divisible by 20 is divisible by 10 too.
        query.SetSQL(QStringLiteral("SELECT SUM(psum_doc) FROM fin_money_doc WHERE dat_wire <= '%1' AND status <> 1 "
                                    "AND type_opl <> 2")
                         .arg(session->Dialect().DateToStrSession(restDate)));
        query.Open();
        expectedTotal = query.Value(0).toDouble();
        query.Close();
        transaction.Commit();
    }
    // Builds the report, then verifies it. Total rows are recognised by their exact label, leading
    // space included, and there must be one for each of the two currencies. Both are added into
    // one number because the control sum does not separate currencies either.
    const auto buildRests = [&] {
        TFWPtr<TpdFinRepMoneyRestList> rests(TpdFinRepMoneyRestList::CreateByDate(session.get(), restDate));
        double total = 0;
        int totals = 0;
        for (int i = 0; i < rests->GetCount(); ++i) {
            if (rests->Item(i)->Org() == QStringLiteral(" ИТОГО")) {
                total += rests->Item(i)->PSum();
                ++totals;
            }
        }
        Check(totals == 2, "the money rests lost a currency total");
        // The sums are doubles, so they are compared to within half a hundredth rather than for
        // equality.
        Check(std::abs(total - expectedTotal) < 0.005, "the money rests' totals are wrong");
        // Ends the transaction, so the next build starts in a fresh one.
        session->Commit();
    };
    // One build outside the timing, so that a wrong result stops the run before any ratio is
    // reported.
    buildRests();
    report.Ratio(QStringLiteral("money rests of %1k documents").arg(documents / 1000), BenchBestSeconds(3, buildRests),
                 rawRests, 2.0);

    // --- turnover-balance sheet ---
    TFWPtr<TpdFinRepMCOSVWork> work(TFWObject::Create<TpdFinRepMCOSVWork>(session.get()));
    work->SetDatBeg(Day(2025, 1, 1));
    work->SetDatEnd(Day(2025, 12, 31));
    // The currency all the debt records and their lines were seeded in.
    work->SetCurrencyID(TObjectID::fromInt(-933));
    work->SetTypeX(2);
    QStringList statements;
    // Each of the three passes yields one statement for the debt records and one for the document
    // lines, six in all. They come from the sheet's own SQL builders, so the raw fetch reads what
    // the sheet reads.
    for (quint8 pass = 0; pass < 3; ++pass) {
        const auto param = FinRepMCOSV::TSaldoParam::FromWork(*work, pass);
        statements << FinRepMCOSV::ControlSQL(session->Dialect(), param)
                   << FinRepMCOSV::MoneyDocSQL(session->Dialect(), param);
    }
    // The six are timed together as one step, because the sheet is compared with their sum.
    const double rawSheet = BenchBestSeconds(3, [&] {
        for (const QString &sql : statements)
            BenchRawFetch(db.Params(), sql, true);
    });
    report.Note(QStringLiteral("raw fetch of the sheet's six statements"), rawSheet);
    // The parameter object is shared by all the builds, so it has to outlive them. The sheet must
    // hold one row per counterparty, 1000 in all.
    const auto buildSheet = [&] {
        TFWPtr<TpdFinRepMCOSVList> sheet(TpdFinRepMCOSVList::CreateByWork(session.get(), work.get()));
        Check(sheet->GetCount() == Orgs, "the sheet lost counterparties");
        session->Commit();
    };
    buildSheet();
    report.Ratio(
        QStringLiteral("turnover-balance sheet of %1k records, %2k lines").arg(records / 1000).arg(records * 3 / 1000),
        BenchBestSeconds(3, buildSheet), rawSheet, 2.0);

    // Released by hand because it was created on the session; left to the end of main, it would
    // outlive it.
    work.reset();
    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
