// Debt records with their payments: 100,000 records of one counterparty,
// each paid by three money-document lines (300,000 lines).
//
// Inserting the lines: the same prepared inserts, one line per statement in
// transactions of 10,000, once with the triggers that keep each record's
// paid sum, rest and last payment date switched off and once with them on.
// Target: at most 2.5 times the inserts without the triggers.
//
// Loading: the debts table's list (its list 1, the open debts of the
// counterparty) and the money-control list of a period, each with the paid
// sum, rest and payment date of every row read, against the raw fetch of the
// same select. Target: at most twice the raw fetch.
//
//   bench_fin_debts [records]     (default: 100000)

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "money/fin_debt_form.h"
#include "money/fin_money_control.h"
#include "reference_module.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr qint64 OrgID = 1;
constexpr int LinesPerRecord = 3;
constexpr int LinesPerTransaction = 10000;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_debts: %s\n", what);
        std::exit(2);
    }
}

void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// The records, written by the database itself: the seeding is no figure.
void SeedRecords(const TDBConnectParams &params, int records)
{
    Execute(params, QStringLiteral("INSERT INTO org (org_id, name) VALUES (%1, 'Покупатель')").arg(OrgID));
    // One money document per record, as documents pay a few debts each.
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO fin_money_doc (money_doc_id, dat) VALUES (:i, CURRENT_TIMESTAMP); "
                                   "i = i + 1; END END")
                        .arg(records));
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                                   "INSERT INTO money_control (money_control_id, org_id, currency_id, type_dk, "
                                   "psum_account, dat_invoice, num_doc, x, doc_type, info) VALUES (:i, %2, -933, 1, "
                                   "-1000, DATEADD(MOD(:i, 700) DAY TO DATE '2025-01-01'), 'N-' || :i, 0, 2, "
                                   "'Счёт ' || :i); i = i + 1; END END")
                        .arg(records)
                        .arg(OrgID));
}

// Inserts the lines paying every record three times through one prepared
// statement, committing every LinesPerTransaction lines; the seconds taken.
double InsertLines(const TDBConnectParams &params, int records, qint64 firstId)
{
    TDBConnection connection;
    connection.Open(params);
    return BenchSeconds([&] {
        qint64 id = firstId;
        int inTransaction = 0;
        auto transaction = std::make_unique<TDBTransaction>(connection);
        auto query = std::make_unique<TDBQuery>(*transaction);
        const auto prepare = [&] {
            query->SetSQL(QStringLiteral("INSERT INTO fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                                         "money_control_id, psum_in, psum_out, dat, currency_id, org_id) VALUES "
                                         "(:id, :record, :record, :psum_in, 0, :dat, -933, :org)"));
            query->Prepare();
        };
        prepare();
        for (int record = 1; record <= records; ++record) {
            for (int line = 0; line < LinesPerRecord; ++line) {
                query->SetParam(QStringLiteral("id"), qlonglong(id++));
                query->SetParam(QStringLiteral("record"), qlonglong(record));
                query->SetParam(QStringLiteral("psum_in"), 100.0 + line);
                query->SetParam(QStringLiteral("dat"),
                                QVariant::fromValue(TDateTime::fromDate(QDate(2025, 6, 1 + (record + line) % 28))));
                query->SetParam(QStringLiteral("org"), qlonglong(OrgID));
                query->Execute();
                if (++inTransaction == LinesPerTransaction) {
                    query.reset();
                    transaction->Commit();
                    transaction = std::make_unique<TDBTransaction>(connection);
                    query = std::make_unique<TDBQuery>(*transaction);
                    prepare();
                    inTransaction = 0;
                }
            }
        }
        query.reset();
        transaction->Commit();
    });
}

// The paid sum the database keeps for the first record.
double PaidOfFirstRecord(const TDBConnectParams &params)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(QStringLiteral("SELECT psum_opl FROM money_control WHERE money_control_id = 1"));
    query.Open();
    const double paid = query.Eof() ? -1 : query.Value(0).toDouble();
    query.Close();
    transaction.Commit();
    return paid;
}

double BestOf(int runs, const std::function<double()> &run)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, run());
    return best;
}

// Loads a list and reads the kept figures of every row, as the table shows them.
double LoadList(TSDSession *session, int expectedRows, const std::function<TpdMoneyControlList *()> &build)
{
    TpdMoneyControlList *list = nullptr;
    double paid = 0;
    const double seconds = BenchSeconds([&] {
        list = build();
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdMoneyControl *row = list->Item(i);
            paid += row->PsumOpl() + row->PsumOst() + row->DatOpl().value();
        }
    });
    Check(list->GetCount() == expectedRows, "the list lost rows");
    Check(list->Item(0)->HasStoredPayments(), "a row asked the payment lines");
    Check(std::abs(list->Item(0)->PsumOpl() - (100.0 + 101.0 + 102.0)) < 1e-6, "a row's paid sum is wrong");
    Check(paid != 0, "nothing was read");
    list->Free();
    session->Commit();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    TBenchReport report(QStringLiteral("debt records and their payments"));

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
    SeedRecords(db.Params(), records);
    const int lines = records * LinesPerRecord;
    const QString size = QStringLiteral("%1k lines").arg(lines / 1000);

    // Without the triggers first; those lines go again before the timed run
    // with them, which so meets a table that has had deletes (no help to it).
    Execute(db.Params(), QStringLiteral("ALTER TRIGGER fin_money_doc_contract_paid INACTIVE"));
    const double without = InsertLines(db.Params(), records, 1);
    Check(PaidOfFirstRecord(db.Params()) == 0, "the triggers ran while switched off");
    Execute(db.Params(), QStringLiteral("DELETE FROM fin_money_doc_contract"));
    Execute(db.Params(), QStringLiteral("SELECT COUNT(*) FROM fin_money_doc_contract"));
    Execute(db.Params(), QStringLiteral("ALTER TRIGGER fin_money_doc_contract_paid ACTIVE"));
    const double with = InsertLines(db.Params(), records, qint64(lines) + 1);
    Check(PaidOfFirstRecord(db.Params()) == 303, "the triggers did not keep the paid sum");
    report.Note(QStringLiteral("insert of %1 without the triggers").arg(size), without);
    report.Ratio(QStringLiteral("insert of %1 with the triggers").arg(size), with, without, 2.5);

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    const TObjectID org = TObjectID::fromInt(OrgID);

    const QString debtsSQL = QStringLiteral("SELECT * FROM money_control where type_dk = 1 and org_id = %1 and "
                                            "psum_ost <> 0 order by dat_invoice desc, money_control_id desc")
                                 .arg(OrgID);
    qint64 rawRows = 0;
    BenchRawFetch(db.Params(), debtsSQL, true, &rawRows);
    Check(rawRows == records, "the raw fetch lost rows");
    const double rawDebts = BestOf(3, [&] { return BenchRawFetch(db.Params(), debtsSQL, true); });
    report.Note(QStringLiteral("raw fetch of the open debts"), rawDebts);
    const auto debts = [&] { return TFormFinDebt::CreateDebtList(session.get(), 1, {IDToStr(org), 0, 1}); };
    LoadList(session.get(), records, debts);
    report.Ratio(QStringLiteral("debts table, list 1"),
                 BestOf(3, [&] { return LoadList(session.get(), records, debts); }), rawDebts, 2.0);

    const QString periodSQL = QStringLiteral("SELECT * FROM money_control where psum_ost <> 0 and org_id = %1 order "
                                             "by org_id, dat_invoice, money_control_id")
                                  .arg(OrgID);
    const double rawPeriod = BestOf(3, [&] { return BenchRawFetch(db.Params(), periodSQL, true); });
    report.Note(QStringLiteral("raw fetch of the open records"), rawPeriod);
    const auto period = [&] {
        return TpdMoneyControlList::CreateForPeriod(session.get(), true, org, TDateTime(), TDateTime());
    };
    LoadList(session.get(), records, period);
    report.Ratio(QStringLiteral("money-control list of a period"),
                 BestOf(3, [&] { return LoadList(session.get(), records, period); }), rawPeriod, 2.0);

    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
