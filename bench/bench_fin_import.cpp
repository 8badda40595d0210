// The scheduled import of an ERIP register: one register file of N
// transactions of one day becomes one card-payment document with N lines,
// run through the update procedure as a job runs it (folder, archive,
// commit).
//
// Baseline: the same N line rows (and their document) written by prepared
// inserts in one transaction. Targets: the import of N transactions in at
// most five times the baseline, and linear: the register of N in at most
// 2.5 times the register of N/2.
//
//   bench_fin_import [transactions]     (default: 100000)

#include "bench_common.h"

#include "cardpay/fin_card_import.h"
#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_context.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "reference_module.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "shell_session.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// One number serves as the id of the sequence, of the process and as the value of the constant
// that names the process to the import.
constexpr qint64 ProcessID = 1;
// The baseline writes a single document, and all its lines refer to this id.
constexpr qint64 RawDocID = 1;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_import: %s\n", what);
        std::exit(2);
    }
}

// The rows a select gives.
qint64 Rows(const TDBConnectParams &params, const QString &sql)
{
    // The rows are counted by fetching them, so callers select a constant 1 to keep them small.
    // The time BenchRawFetch returns is dropped.
    qint64 rows = 0;
    BenchRawFetch(params, sql, false, &rows);
    return rows;
}

// Pads to seven digits, 42 becoming 0000042. The register and the baseline both use it, so their
// lines carry text of the same length.
QString Number(int i)
{
    return QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
}

// A register of one day: the header, then one record per transaction.
QByteArray Register(int transactions, const char *day)
{
    // The header's date is fixed, while the records carry the day passed in, so both registers
    // share one header.
    QByteArray data = "H^1^2^3^4^5^6^7^8^9^20260306^933\r\n";
    // A record with a seven-digit number takes 61 bytes. Reserving 64 for each leaves room for the
    // 34-byte header at the sizes used here, and the buffer need not grow in the loop.
    data.reserve(transactions * 64);
    for (int i = 1; i <= transactions; ++i)
        data += "R^1^" + Number(i).toLatin1() + "^3^4^5^12.00^7^11.80^" + day + "^10^11^12^13^14^pay\r\n";
    return data;
}

// The document and its line rows written by prepared inserts; the seconds taken.
double RawInserts(const TDBConnectParams &params, int transactions)
{
    TDBConnection connection;
    connection.Open(params);
    // The timing covers preparing, inserting and the commit, but not the connection.
    return BenchSeconds([&] {
        TDBTransaction transaction(connection);
        const QVariant dat = QVariant::fromValue(TDateTime::fromDate(QDate(2026, 3, 5)));
        TDBQuery doc(transaction);
        // The document is inserted once, ahead of the lines that carry its id.
        doc.SetSQL(QStringLiteral("INSERT INTO fin_money_doc (money_doc_id, flow_process_in_id, currency_id, dat, "
                                  "owner, changetime) VALUES (:id, :process, -933, :dat, 'BENCH', :dat)"));
        doc.Prepare();
        doc.SetParam(QStringLiteral("id"), qlonglong(RawDocID));
        doc.SetParam(QStringLiteral("process"), qlonglong(ProcessID));
        doc.SetParam(QStringLiteral("dat"), dat);
        doc.Execute();
        doc.Close();
        TDBQuery line(transaction);
        // The amounts stand in the statement itself because they are the same for all lines; only
        // id, document, info and date are bound. 12 and 11.8 repeat the amounts in the register,
        // and 0.12 is one percent of 12.
        line.SetSQL(QStringLiteral("INSERT INTO fin_money_doc_contract (money_doc_contract_id, money_doc_id, info, "
                                   "add_info, psum_in, psum_ost, summa_bank_percent, currency_id, dat, owner, "
                                   "changetime) VALUES (:id, :doc, :info, 'pay', 12, 11.8, 0.12, -933, :dat, "
                                   "'BENCH', :dat)"));
        line.Prepare();
        for (int i = 1; i <= transactions; ++i) {
            line.SetParam(QStringLiteral("id"), qlonglong(i));
            line.SetParam(QStringLiteral("doc"), qlonglong(RawDocID));
            line.SetParam(QStringLiteral("info"), Number(i));
            line.SetParam(QStringLiteral("dat"), dat);
            line.Execute();
        }
        line.Close();
        transaction.Commit();
    });
}

// One register of the day through the update procedure; the seconds taken.
double Import(const TSessionContext &context, const QString &folder, int transactions, const char *day)
{
    // The day in the name keeps the two registers apart, for example r20260305.210.
    const QString name = QDir(folder).filePath(QStringLiteral("r%1.210").arg(QString::fromLatin1(day)));
    {
        // The inner block closes the file, which flushes it, before the import reads it. Building
        // and writing the register is therefore not timed.
        QFile file(name);
        Check(file.open(QIODevice::WriteOnly), "cannot write the register");
        file.write(Register(transactions, day));
    }
    // BenchSeconds gives back the time alone, so the import's result leaves the lambda through
    // this variable.
    bool imported = false;
    const double seconds = BenchSeconds(
        [&] { imported = ImportMoneyDocFromErip(context, QString(), folder, QString(), TObjectID(), TObjectID(), 1); });
    Check(imported, "the import reported a failure");
    // Both calls use the same folder, so a register left behind would still be there for the next
    // import.
    Check(!QFile::exists(name), "the register stayed in the folder");
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int transactions = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    // Integer division: 1001 transactions give a half of 500. With the minimum of 1000, the
    // smaller register has at least 500 records.
    const int half = transactions / 2;
    TBenchReport report(QStringLiteral("import of an ERIP register"));

    // These globals are set before the modules are registered and the import runs. KORVEL_DATA_DIR
    // is supplied by the build and must be a string literal for QStringLiteral to take it.
    PackedMode = false;
    ReportsFolder = QStringLiteral(KORVEL_DATA_DIR);
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFinanceModule();
    TBenchDatabase db(QStringLiteral("bench.fdb"), false);
    // One connection serves the schema, the setup and the deletes. Declared after the database
    // object, it is destroyed before it.
    TDBConnection admin;
    admin.Open(db.Params());
    ApplySchema(admin);
    BenchExecute(admin, QStringLiteral("INSERT INTO sequences (id, name, ftype, fvalue, defvalue) VALUES (%1, "
                                       "'BENCH', 0, 0, 0)")
                            .arg(ProcessID));
    // The single arg call replaces both places of %1, so the process and the sequence it refers
    // to, inserted just above, share the id.
    BenchExecute(admin, QStringLiteral("INSERT INTO flow_process_in (id, Kod, Name, pd_class, sequences_id) VALUES "
                                       "(%1, 'BENCH', 'Выписка Ерип', 'TpdFinMoneyDoc2CrCheck', %1)")
                            .arg(ProcessID));
    int constant = 0;
    // The percent of 1 is what the later checks rest on: 1% of 12.00 is 0.12, not the 0.20 between
    // the register's two amounts.
    for (const auto &[kod, value] :
         {std::pair{"FIN_MONEY_DOC_FLOW_PROC_ERIP_ID", QString::number(ProcessID)},
          std::pair{"FIN_MONEY_DOC_ERIP_PERCENT", QStringLiteral("1")}, std::pair{"CURRENCY", QStringLiteral("-933")}})
        BenchExecute(admin, QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES "
                                           "(%1, '%2', 0, '%3', 0)")
                                .arg(++constant)
                                .arg(QString::fromLatin1(kod), value));

    // The baseline's lines and document are deleted after the check, so the counts below find
    // imported rows only.
    const double raw = RawInserts(db.Params(), transactions);
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM fin_money_doc_contract")) == transactions,
          "the raw inserts lost lines");
    BenchExecute(admin, QStringLiteral("DELETE FROM fin_money_doc_contract"));
    BenchExecute(admin, QStringLiteral("DELETE FROM fin_money_doc"));
    report.Note(QStringLiteral("raw inserts of %1k lines").arg(transactions / 1000.0), raw);

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    // The constants must already be in the table, so this comes after their inserts and before the
    // first import.
    LoadSessionConstants(session.get());
    TSessionContext context(session.get(), session.get());
    // The folder and whatever is left in it are removed when this object is destroyed.
    QTemporaryDir folder;
    Check(folder.isValid(), "no statement folder");

    // The smaller register goes first, so the larger one is imported into a table that already
    // holds half as many lines. Different days give the files different names and records.
    const double first = Import(context, folder.path(), half, "20260304");
    const double whole = Import(context, folder.path(), transactions, "20260305");
    // One document per register, whatever its number of transactions.
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM fin_money_doc")) == 2,
          "the imports made another number of documents");
    // With 100,000 transactions this expects 150,000 lines, and one with a commission other than
    // 0.12 would be missing from the count.
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM fin_money_doc_contract WHERE summa_bank_percent = 0.12")) ==
              qint64(half) + transactions,
          "the imports made other lines or commissions");
    // For 100,000 transactions the document's commission is 12,000. The half register's document
    // has 6,000, so exactly one document may match.
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM fin_money_doc WHERE psum_bank_com BETWEEN %1 AND %2")
                                .arg(0.12 * transactions - 0.001)
                                .arg(0.12 * transactions + 0.001)) == 1,
          "the document's commission is not the sum of its lines'");
    // Dividing by 1000.0 keeps the fraction, so a half of 500 is labelled 0.5k instead of 0k.
    report.Note(QStringLiteral("import of %1k transactions").arg(half / 1000.0), first);
    report.Ratio(QStringLiteral("import of %1k transactions").arg(transactions / 1000.0), whole, raw, 5.0);
    // Doubling the register should double a linear import's time; a quadratic one would come near
    // 4, well over the limit of 2.5.
    report.Ratio(QStringLiteral("twice the register"), whole, first, 2.5);

    // The global is cleared before the session it points to is destroyed, and the object factory
    // is released last.
    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
