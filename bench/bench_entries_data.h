#pragma once

// The entry table the entries benchmarks share: 300 accounts, one analytics
// dictionary with its values, and the entries written by the database itself
// over 2025 in three currencies, with the first analytic of each side set.

#include "bench_common.h"

#include "db/db_connection.h"
#include "db/db_schema.h"
#include "entries_module.h"
#include "finance_module.h"
#include "flow_module.h"
#include "reference_module.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "shell_module.h"

#include <QCoreApplication>

constexpr int Accounts = 300;

inline void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

inline void Seed(const TDBConnectParams &params, int entries)
{
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO fin_balance_article (balance_article_id, kod, name, type_bal) "
                                   "VALUES (:i, :i, 'Счет ' || :i, 0); i = i + 1; END END")
                        .arg(Accounts));
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 9) DO BEGIN "
                                   "INSERT INTO wire_nsi (wire_nsi_id, parent_id, name) VALUES "
                                   "(:i, IIF(:i = 1, NULL, 1), 'Значение ' || :i); i = i + 1; END END"));
    Execute(params, QStringLiteral(
                        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
                        "INSERT INTO wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, Kurs, psum_cur, "
                        "psum_nde, ad1, ak1) VALUES (:i + 100000001, DATEADD(MOD(:i, 365) DAY TO DATE '2025-01-01'), "
                        "MOD(:i, %2) + 1, MOD(:i, 17) + 1, IIF(MOD(:i, 3) = 0, -933, IIF(MOD(:i, 3) = 1, "
                        "-840, -978)), 1, MOD(:i, 97) + 1, (MOD(:i, 97) + 1) * 3, MOD(:i, 4) + 2, "
                        "MOD(:i, 5) + 2); i = i + 1; END END")
                        .arg(entries)
                        .arg(Accounts));
}

// The modules the entries need, reading their named queries from the packed
// data beside the program.
inline void StartEntriesModules()
{
    KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/korvel.bin"));
    PackedMode = true;
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFinanceModule();
    RegisterEntriesModule();
}

// The schema and the seeded entries in a new database.
inline void CreateEntriesDatabase(const TBenchDatabase &db, int entries)
{
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
    }
    Seed(db.Params(), entries);
}
