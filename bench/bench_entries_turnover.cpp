// The entry journal of one account on the shared entry table (1,000,000
// entries, with a second analytic position added to each side), over 2025,
// broken down by two analytic positions. Targets: the journal without and
// with dates, and the journal-order grid built on it, each at most 1.5 times
// the raw way: the GROUP BY of the same entries by side, analytics,
// correspondent account (and day), and that of the opening balances before
// the period, fetched through the database layer.
//
//   bench_entries_turnover [entries]     (default: 1000000)

#include "bench_common.h"
#include "bench_entries_data.h"

#include "fw_ptr.h"
#include "script/shared_data.h"
#include "sql/sd_session.h"
#include "turnover/wire_journal.h"
#include "wire/wire.h"
#include "turnover_forms/wire_journal_order_form.h"

#include <QApplication>

#include <cstdio>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_entries_turnover: %s\n", what);
        std::exit(2);
    }
}

// The journal's aggregation of account 1 over 2025, by day when asked.
QString RawJournal(bool byDat)
{
    const QString day = byDat ? QStringLiteral("cast(w.Dat as date), ") : QString();
    const QString side = QStringLiteral("select %1%2 as side, w.%3 as acc, w.%4 as a1, w.%5 as a2, "
                                        "sum(w.psum_nde), sum(w.psum_cur) from wire w where w.%6 = 1 %7 and "
                                        "w.Dat >= date '2025-01-01' and w.Dat < date '2026-01-01' group by %1w.%3, "
                                        "w.%4, w.%5");
    return side.arg(day, QStringLiteral("1"), QStringLiteral("CREDIT_ID"), QStringLiteral("ad1"), QStringLiteral("ad2"),
                    QStringLiteral("DEBET_ID"), QString()) +
           QStringLiteral(" union all ") +
           side.arg(day, QStringLiteral("2"), QStringLiteral("DEBET_ID"), QStringLiteral("ak1"), QStringLiteral("ak2"),
                    QStringLiteral("CREDIT_ID"), QStringLiteral("and w.DEBET_ID <> 1"));
}

// The opening balances the journal starts from: every entry of account 1
// before the period, by the two analytic positions.
const char *RawOpening = "select b.currency_id, b.a1, b.a2, sum(b.s_cur), sum(b.s_nde) from ("
                         "select w.currency_id, w.ad1 as a1, w.ad2 as a2, w.psum_cur as s_cur, w.psum_nde as s_nde "
                         "from wire w where w.DEBET_ID = 1 and w.Dat < date '2025-01-01' "
                         "union all select w.currency_id, w.ak1, w.ak2, -w.psum_cur, -w.psum_nde from wire w "
                         "where w.CREDIT_ID = 1 and w.Dat < date '2025-01-01') b "
                         "group by b.currency_id, b.a1, b.a2 having sum(b.s_cur) <> 0 or sum(b.s_nde) <> 0";

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::max(10000, QString::fromLocal8Bit(argv[1]).toInt()) : 1000000;
    TBenchReport report(QStringLiteral("entry journal of one account over %1 entries").arg(entries));

    StartEntriesModules();
    TBenchDatabase db(QStringLiteral("bench_turnover.fdb"), false);
    CreateEntriesDatabase(db, entries);
    Execute(db.Params(), QStringLiteral("UPDATE wire SET ad2 = MOD(wire_id, 3) + 6, ak2 = MOD(wire_id, 2) + 6"));

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    const TDateTime begin = TDateTime::fromDate(QDate(2025, 1, 1));
    const TDateTime end = TDateTime::fromDate(QDate(2025, 12, 31));

    // The opening balances alone, for the reading of the figures below.
    const double opening = BenchBestSeconds(3, [&] {
        TFWPtr<TpdWireList> list(TpdWireList::CreateOstList(session.get(), QStringLiteral("1;1"), QString(), true,
                                                            TObjectID(), TObjectID::fromInt(1), begin));
        session->Commit();
    });
    report.Note(QStringLiteral("opening balances of the journal (CreateOstList)"), opening);
    for (bool byDat : {false, true}) {
        qint64 rawRows = 0;
        // The raw way does the same two aggregations: the opening balances
        // and the turnovers.
        const double raw = BenchBestSeconds(3, [&] {
            BenchRawFetch(db.Params(), QString::fromLatin1(RawOpening), true);
            BenchRawFetch(db.Params(), RawJournal(byDat), true, &rawRows);
        });
        int records = 0;
        const double journal = BenchBestSeconds(3, [&] {
            TFWPtr<TpdWireJournalList> list(TpdWireJournalList::CreateJournalDebet(
                session.get(), byDat ? QStringLiteral("Dat;An1ID;An2ID") : QStringLiteral("An1ID;An2ID"),
                TObjectID::fromInt(1), TObjectID(), TObjectID(), begin, end, QString(), byDat, false));
            records = list->GetCount();
            session->Commit();
        });
        Check(records > 0, "the journal is empty");
        const QString kind = byDat ? QStringLiteral(" by dates") : QString();
        report.Note(QStringLiteral("raw aggregation%1 (%2 rows)").arg(kind).arg(rawRows), raw);
        report.Ratio(QStringLiteral("CreateJournalDebet%1 (%2 records)").arg(kind).arg(records), journal, raw, 1.5);
        if (byDat)
            continue;
        // The grid report: the same journal with its correspondent columns.
        TFormWireRepJournalOrder form;
        form.SetSessions(session.get());
        form.SetPeriod(begin, end);
        form.ApplyAccountKod(QStringLiteral("1"));
        form.ReportKind = 1;
        const double grid = BenchBestSeconds(3, [&] {
            form.RefreshData();
            session->Commit();
        });
        report.Ratio(QStringLiteral("journal-order grid"), grid, raw, 1.5);
    }

    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
