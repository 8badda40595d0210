// The account analysis of a large balance table: one account with 100,000
// balance rows over 10,000 combinations of analytics, and another with
// 200,000 rows over 20,000 combinations, half of each account's rows before
// the period (opening balances) and half inside it (turnovers).
// Target: the analysis of the larger account takes at most 2.5 times that
// of the smaller one, so that it grows with the rows, not with their square.
//
//   bench_fin_analysis [rows]     (default: 100000)

#include "bench_common.h"

#include "analysis/fin_analysis.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "reference_module.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>

#include <cstdio>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_analysis: %s\n", what);
        std::exit(2);
    }
}

void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// Rows of an account written by the database itself: every tenth key's
// combination by person and contract; debit and credit rows alternate
// against two corresponding accounts, dated over January and February.
void SeedAccount(const TDBConnectParams &params, int account, qint64 firstId, int rows, int keys)
{
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                                   "INSERT INTO fin_balance (balance_id, balance_article_sr_id, balance_article_ob_id, "
                                   "psum_sr, psum_ob, psum_sr_nde, psum_ob_nde, dat, currency_id, mol_id, contract_id) "
                                   "VALUES (%2 + :i, IIF(MOD(:i, 2) = 0, %3, 2), IIF(MOD(:i, 2) = 0, 3, %3), "
                                   "MOD(:i, 7) + 1, MOD(:i, 5) + 1, MOD(:i, 7) + 1, MOD(:i, 5) + 1, "
                                   "DATEADD(MOD(:i / %4, 2) * 31 + MOD(:i, 27) DAY TO DATE '2025-01-01'), -933, "
                                   "MOD(:i, %4) + 1, MOD(:i, 10) + 1); i = i + 1; END END")
                        .arg(rows)
                        .arg(firstId)
                        .arg(account)
                        .arg(keys));
}

double Analyse(TSDSession *session, TObjectID account, int keys)
{
    TpdRepAnalysisList *list = nullptr;
    const double seconds = BenchSeconds([&] {
        list = TpdRepAnalysisList::CreateByAccount(session, QString(), TDateTime::fromDate(QDate(2025, 2, 1)),
                                                   TDateTime::fromDate(QDate(2025, 2, 28)), account,
                                                   TObjectID::fromInt(-933));
    });
    TFWPtr<TpdRepAnalysisList> owned(list);
    Check(list->GetCount() == keys, "the analysis lost combinations");
    double turnover = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        turnover += list->Item(i)->OD() + list->Item(i)->OC();
    Check(turnover > 0, "the analysis found no turnover");
    session->Commit();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int keys = rows / 10;
    TBenchReport report(QStringLiteral("account analysis"));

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
    for (int id = 1; id <= 5; ++id)
        Execute(db.Params(), QStringLiteral("INSERT INTO fin_balance_article (balance_article_id, kod, name, type_bal) "
                                            "VALUES (%1, '%2', 'Счет %2', 0)")
                                 .arg(id)
                                 .arg(id * 10));
    SeedAccount(db.Params(), 1, 1, rows, keys);
    SeedAccount(db.Params(), 4, qint64(rows) + 1, rows * 2, keys * 2);

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    const double small = BenchBestSeconds(2, [&] { Analyse(session.get(), TObjectID::fromInt(1), keys); });
    const double large = BenchBestSeconds(2, [&] { Analyse(session.get(), TObjectID::fromInt(4), keys * 2); });
    report.Note(QStringLiteral("analysis of %1k rows over %2k keys").arg(rows / 1000).arg(keys / 1000), small);
    report.Ratio(QStringLiteral("analysis of %1k rows over %2k keys").arg(rows / 500).arg(keys / 500), large, small,
                 2.5);

    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
