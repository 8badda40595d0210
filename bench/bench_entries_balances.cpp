// Balances of the accounting entries on a large entry table: 1,000,000
// entries over 300 accounts, three currencies and two analytic positions,
// dated over 2025, with entry periods from 01.01.2025 and 01.07.2025.
// Targets: the balance list of an account (CreateOstList, broken down by
// the first analytic) and the carry-over of the second period each take at
// most 1.5 times the raw way: the same GROUP BY fetched through the
// database layer, plus, for the carry-over, a prepared insert of each
// resulting row. The journals' benchmarks reuse this data.
//
//   bench_entries_balances [entries]     (default: 1000000)

#include "bench_common.h"
#include "bench_entries_data.h"

#include "db/db_connection.h"
#include "db/db_query.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "script/shared_data.h"
#include "sql/sd_session.h"
#include "wire/wire.h"
#include "wire/wire_period.h"

#include <QApplication>

#include <cstdio>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_entries_balances: %s\n", what);
        std::exit(2);
    }
}

// The aggregation of CreateOstList for account 1, broken down by the first
// analytic, from the period's start to the end of 2025.
const char *RawOstList = "select b.currency_id, b.a1, sum(b.s_cur), sum(b.s_nde) from ("
                         "select w.currency_id, w.ad1 as a1, w.psum_cur as s_cur, w.psum_nde as s_nde from wire w "
                         "where w.DEBET_ID = 1 and w.Dat >= date '2025-07-01' and w.Dat < date '2026-01-01' "
                         "union all select w.currency_id, w.ak1, -w.psum_cur, -w.psum_nde from wire w "
                         "where w.CREDIT_ID = 1 and w.Dat >= date '2025-07-01' and w.Dat < date '2026-01-01') b "
                         "group by b.currency_id, b.a1 having sum(b.s_cur) <> 0 or sum(b.s_nde) <> 0";

// The aggregation of the carry-over of the second period.
const char *RawCarryOver =
    "select DEBET_ID, CREDIT_ID, currency_id, ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5, sum(psum_cur), "
    "sum(psum_nde) from wire where Dat >= date '2025-01-01' and Dat < date '2025-07-01' "
    "group by DEBET_ID, CREDIT_ID, currency_id, ad1, ad2, ad3, ad4, ad5, ak1, ak2, ak3, ak4, ak5";

// The raw carry-over: the balances fetched, then each written by one
// prepared insert, in one transaction. Returns the rows written.
int RawCarry(const TDBConnectParams &params, qint64 firstId)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery select(transaction);
    select.SetSQL(QString::fromLatin1(RawCarryOver));
    QList<QVariantList> rows;
    for (select.Open(); !select.Eof(); select.Next()) {
        QVariantList row;
        for (int i = 0; i < 15; ++i)
            row << select.Value(i);
        rows << row;
    }
    TDBQuery insert(transaction);
    insert.SetSQL(
        QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, ad1, ad2, ad3, ad4, "
                       "ad5, ak1, ak2, ak3, ak4, ak5, psum_cur, psum_nde, wire_period_id, Overview) values "
                       "(:id, date '2025-07-01', :dt, :kt, :cur, :ad1, :ad2, :ad3, :ad4, :ad5, :ak1, :ak2, "
                       ":ak3, :ak4, :ak5, :s, :n, null, 'Остатки на дату')"));
    const QStringList names{QStringLiteral("dt"),  QStringLiteral("kt"),  QStringLiteral("cur"), QStringLiteral("ad1"),
                            QStringLiteral("ad2"), QStringLiteral("ad3"), QStringLiteral("ad4"), QStringLiteral("ad5"),
                            QStringLiteral("ak1"), QStringLiteral("ak2"), QStringLiteral("ak3"), QStringLiteral("ak4"),
                            QStringLiteral("ak5"), QStringLiteral("s"),   QStringLiteral("n")};
    qint64 id = firstId;
    for (const QVariantList &row : rows) {
        insert.SetParam(QStringLiteral("id"), ++id);
        for (int i = 0; i < names.size(); ++i)
            insert.SetParam(names.at(i), row.at(i));
        insert.Execute();
    }
    transaction.Commit();
    return int(rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(10000, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    TBenchReport report(QStringLiteral("entry balances of %1 entries").arg(entries));

    StartEntriesModules();
    TBenchDatabase db(QStringLiteral("bench_entries.fdb"), false);
    CreateEntriesDatabase(db, entries);
    Execute(db.Params(), QStringLiteral("INSERT INTO wire_period (wire_period_id, dat_beg, dat_end) VALUES "
                                        "(1, '2025-01-01', '2025-06-30')"));
    Execute(db.Params(), QStringLiteral("INSERT INTO wire_period (wire_period_id, dat_beg, dat_end) VALUES "
                                        "(2, '2025-07-01', '3000-01-01')"));

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());

    // The balance list of account 1.
    const double ostRaw =
        BenchBestSeconds(3, [&] { BenchRawFetch(db.Params(), QString::fromLatin1(RawOstList), true); });
    int balances = 0;
    const double ost = BenchBestSeconds(3, [&] {
        TFWPtr<TpdWireList> list(TpdWireList::CreateOstList(session.get(), QStringLiteral("1"), QString(), true,
                                                            TObjectID(), TObjectID::fromInt(1),
                                                            TDateTime::fromDate(QDate(2026, 1, 1))));
        balances = list->GetCount();
        session->Commit();
    });
    Check(balances > 0, "the balance list is empty");
    report.Note(QStringLiteral("raw balances of one account (%1 rows)").arg(balances), ostRaw);
    report.Ratio(QStringLiteral("CreateOstList of one account"), ost, ostRaw, 1.5);

    // The carry-over of the second period, each run on a table without the
    // opening entries of the one before.
    const auto clearOpenings = [&] {
        Execute(db.Params(), QStringLiteral("DELETE FROM wire WHERE Overview = 'Остатки на дату'"));
        session->Commit();
    };
    int written = 0;
    const double carryRaw = BenchBestSeconds(
        2, [&] { written = RawCarry(db.Params(), 300000000); }, clearOpenings);
    const double carry = BenchBestSeconds(
        2,
        [&] {
            TpdWire::CarryOverBalances(session.get(), TObjectID::fromInt(2));
            session->Commit();
        },
        clearOpenings);
    session->Commit();
    report.Note(QStringLiteral("raw carry-over (%1 balances)").arg(written), carryRaw);
    report.Ratio(QStringLiteral("carry-over of a period"), carry, carryRaw, 1.5);

    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
