// The import of a BPS statement file: one statement of N paid documents, each
// matching the free line a closed payment order left, so that every document
// looks its line up, loads it, moves its order to status 6 and looks its
// counterparty's account and bank services up - one round trip per look-up.
// The file, the orders and their free lines are made by prepared inserts
// before the timed run. Target: 500 documents a second or more.
//
//   bench_bank_statement_import [documents]     (default: 20000)

#include "bench_common.h"

#include "bank_module.h"
#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "script/shared_data.h"
#include "fw_services.h"
#include "import/bank_statement_import.h"
#include "reference_module.h"
#include "shell_module.h"
#include "shell_session.h"
#include "sql/sd_session.h"
#include "statements/bank_statement.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

// The seeded rows, the orders and the import's answers refer to one another by these fixed
// identifiers.
constexpr qint64 ProcessID = 1;
constexpr qint64 OwnOrgID = 1;
constexpr qint64 OtherOrgID = 2;
constexpr qint64 OwnAccountID = 1;
constexpr qint64 OtherAccountID = 2;
constexpr qint64 LedgerID = 1;
// Identifiers of the rows made here start above those the sequences give.
constexpr qint64 RowBase = 100000000;

// Exit code 2 marks a run that could not be set up or did not do its work, apart from the 1 that
// TBenchReport gives for a missed target.
void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_bank_statement_import: %s\n", what);
        std::exit(2);
    }
}

// Counts by fetching, so the select should give one row per match. It reads on a connection of its
// own and therefore sees only what the import has committed.
qint64 Rows(const TDBConnectParams &params, const QString &sql)
{
    qint64 rows = 0;
    BenchRawFetch(params, sql, false, &rows);
    return rows;
}

// The reference rows: the own organisation and a counterparty, their
// accounts, the ledger of the own account and the process of imported
// statements.
void Seed(TDBConnection &admin)
{
    // Rows come after those whose identifiers they carry: organisations and the bank before the
    // accounts, the accounts and the ledger before the bank service. The tax number, account
    // numbers and bank code must equal those written by File, or the import has nothing to match.
    // The UNN row takes its parameter from org_params, so the schema's own data must already be
    // there.
    const QStringList rows = {
        QStringLiteral("INSERT INTO org (org_id, kod, name) VALUES (%1, 'OWN', 'Своя')").arg(OwnOrgID),
        QStringLiteral("INSERT INTO org (org_id, kod, name) VALUES (%1, 'OTHER', 'Поставщик')").arg(OtherOrgID),
        QStringLiteral("INSERT INTO org_params_values (org_params_values_id, org_params_id, org_id, fvalue) "
                       "SELECT 1, org_params_id, %1, '190000001' FROM org_params WHERE kod = 'UNN'")
            .arg(OwnOrgID),
        QStringLiteral("INSERT INTO bank (bank_id, kod, name) VALUES (1, '153001369', 'БПС')"),
        QStringLiteral("INSERT INTO org_bank_acc (bank_acc_id, org_id, bank_acc, currency_id, bank_id) VALUES "
                       "(%1, %2, 'BY20BPSB30120000123456', -933, 1)")
            .arg(OwnAccountID)
            .arg(OwnOrgID),
        QStringLiteral("INSERT INTO org_bank_acc (bank_acc_id, org_id, bank_acc, currency_id, bank_id) VALUES "
                       "(%1, %2, 'BY86PJCB30120000000001', -933, 1)")
            .arg(OtherAccountID)
            .arg(OtherOrgID),
        QStringLiteral(
            "INSERT INTO fin_balance_article (balance_article_id, kod, name) VALUES (%1, '5110', 'Счет 5110')")
            .arg(LedgerID),
        QStringLiteral("INSERT INTO bank_service (bank_service_id, kod, org_id, bank_acc_id, currency_id, "
                       "balance_article_id, type_zap) VALUES (1, 'S1', %1, %2, -933, %3, 0)")
            .arg(OwnOrgID)
            .arg(OwnAccountID)
            .arg(LedgerID),
        QStringLiteral("INSERT INTO flow_process_in (id, Kod, Name, pd_class) VALUES (%1, 'VB', 'Выписка', "
                       "'TpdBankMoneyDocAuto')")
            .arg(ProcessID),
        QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (1, 'CURRENCY', 0, "
                       "'-933', 0)"),
        QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (2, 'ORG', 0, '%1', 0)")
            .arg(OwnOrgID),
    };
    // Each row is committed in its own transaction, so it is visible to the next one and to other
    // connections.
    for (const QString &sql : rows)
        BenchExecute(admin, sql);
}

// N closed payment orders of the day and their free lines.
void Orders(const TDBConnectParams &params, int documents)
{
    TDBConnection connection;
    connection.Open(params);
    // One transaction covers all the rows, which spares a commit for each of the thousands of
    // inserts.
    TDBTransaction transaction(connection);
    // The same day as DateClosing in the file.
    const QVariant dat = QVariant::fromValue(TDateTime::fromDate(QDate(2026, 3, 12)));
    TDBQuery order(transaction);
    // What is the same for every order is written into the text, and only the identifier, number
    // and date are parameters. Orders start in status 2, and the check after the import counts
    // those that reached 6.
    order.SetSQL(QStringLiteral("INSERT INTO bank_pd_doc (pd_doc_id, status, num, dat, summa, currency_id, "
                                "bank_src_id, bank_tgt_id, org_id) VALUES (:id, 2, :num, :dat, 10, -933, %1, %2, %3)")
                     .arg(OwnAccountID)
                     .arg(OtherAccountID)
                     .arg(OtherOrgID));
    order.Prepare();
    TDBQuery line(transaction);
    // The line names no statement and so is free. Its sum of 10, its number and its counterparty
    // account agree with one paid document of the file.
    line.SetSQL(QStringLiteral("INSERT INTO fin_money_bank_line (fin_money_bank_line_id, num, doc_dat, psum_ob_kt, "
                               "psum_ob_kt_nde, psum_doc, parent_id, bank_acc_id, bank_acc_org_id, org_id, "
                               "currency_id, rem) VALUES (:id, :num, :dat, 10, 10, 10, :parent, %1, %2, %3, -933, "
                               "'Оплата')")
                    .arg(OwnAccountID)
                    .arg(OtherAccountID)
                    .arg(OtherOrgID));
    line.Prepare();
    for (int i = 1; i <= documents; ++i) {
        // An order and its line share one value, as they lie in different tables: document 1 gives
        // 100000001 for both, and the line's parent is that same number.
        const qlonglong id = RowBase + i;
        order.SetParam(QStringLiteral("id"), id);
        order.SetParam(QStringLiteral("num"), QString::number(i));
        order.SetParam(QStringLiteral("dat"), dat);
        order.Execute();
        line.SetParam(QStringLiteral("id"), id);
        line.SetParam(QStringLiteral("num"), QString::number(i));
        line.SetParam(QStringLiteral("dat"), dat);
        line.SetParam(QStringLiteral("parent"), id);
        line.Execute();
    }
    // Both queries belong to the transaction, so they are closed before it ends.
    order.Close();
    line.Close();
    transaction.Commit();
}

// One statement of the day with the N paid documents.
QByteArray File(int documents)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Statements><UNN>190000001</UNN><Statement>"
                     "<Account>BY20BPSB30120000123456</Account><CurrCodeISO>BYN</CurrCodeISO>"
                     "<OpeningBalance>0</OpeningBalance><OpeningBalanceNat>0</OpeningBalanceNat>"
                     "<DateClosing>12.03.2026</DateClosing><DebetDocuments>";
    // A document takes about 225 bytes, so 300 for each also covers the header and spares repeated
    // reallocation; 20000 documents reserve 6000000 bytes.
    xml.reserve(documents * 300);
    // The numbers run from 1 as in Orders, so each document has exactly one order and one free
    // line to meet.
    for (int i = 1; i <= documents; ++i)
        xml += "<Document><DocumentNumber>" + QByteArray::number(i) +
               "</DocumentNumber><Amount>10.00</Amount><AmountNat>10.00</AmountNat><Beneficiar><Account>"
               "BY86PJCB30120000000001</Account><BIC>153001369</BIC><Ground>Оплата</Ground></Beneficiar></Document>";
    xml += "</DebetDocuments></Statement></Statements>";
    return xml;
}

// Stands in for the dialogs of the import, so that no question or message holds up the timed run.
class TBenchImportUI : public IStatementImportUI
{
public:
    // The answer is the process that Seed inserted for imported statements.
    TObjectID PickProcess(const QString &) override { return TObjectID::fromInt(ProcessID); }
    void Progress(const QString &, int) override {}
    void Notice(const QString &, const QString &, int) override {}
};

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is made, so this has to come first. The
    // offscreen platform needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 100 documents are used: an argument of 5, or one that is not a number and so reads
    // as 0, gives 100.
    const int documents = argc > 1 ? std::max(100, QString::fromLocal8Bit(argv[1]).toInt()) : 20000;
    TBenchReport report(QStringLiteral("import of a BPS statement file"));

    PackedMode = false;
    ReportsFolder = QStringLiteral(KORVEL_DATA_DIR);
    // The modules are registered before ApplySchema, so that the schema scripts they add are
    // applied to the new database.
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFinanceModule();
    RegisterBankModule();
    TBenchDatabase db(QStringLiteral("bench.fdb"), false);
    // Declared after the database object and so destroyed before it, which closes this connection
    // before the database is dropped.
    TDBConnection admin;
    admin.Open(db.Params());
    ApplySchema(admin);
    Seed(admin);
    Orders(db.Params(), documents);

    QTemporaryDir folder;
    Check(folder.isValid(), "no folder for the file");
    const QString name = folder.filePath(QStringLiteral("statement.xml"));
    {
        // The inner block ends the file's life, which flushes and closes it before the import
        // opens it by name.
        QFile file(name);
        Check(file.open(QIODevice::WriteOnly), "cannot write the file");
        file.write(File(documents));
    }

    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    // The currency and organisation constants come from the rows Seed inserted, so the database
    // must be filled by now.
    LoadSessionConstants(session.get());
    TBenchImportUI ui;
    // Only the address is handed over, so the object must live until the pointer is cleared after
    // the import.
    SetStatementImportUI(&ui);
    TFWPtr<TpdBankMoneyDoc> templ(TFWObject::Create<TpdBankMoneyDoc>(session.get()));
    TStatementImportResult result;
    // The session, the file and the template are ready beforehand; nothing but the import is
    // timed.
    const double seconds = BenchSeconds([&] { result = ImportBpsStatement(session.get(), name, templ.get()); });
    SetStatementImportUI(nullptr);
    // The checks guard the figure: an import that skipped documents would look fast. Counting
    // lines by the last statement's identifier is enough because the file holds a single
    // statement.
    Check(result.imported, "nothing was imported");
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM bank_pd_doc WHERE status = 6")) == documents,
          "not every order moved to status 6");
    Check(Rows(db.Params(), QStringLiteral("SELECT 1 FROM fin_money_bank_line WHERE fin_money_bank_doc_id = %1")
                                .arg(IDToStr(result.lastId))) == documents,
          "not every free line was matched");
    report.Note(QStringLiteral("import of %1k documents").arg(documents / 1000.0), seconds);
    // An import of 20000 documents in 30 seconds gives 30 * 1000 / 20000 = 1.5 seconds per
    // thousand, within the limit of 2.0.
    report.Limit(QStringLiteral("seconds per 1000 documents (500 a second)"), seconds * 1000 / documents, 2.0);

    // Taken down in reverse: the global pointer is cleared, the template goes before the session
    // it was created on, and the factory is released when the session is gone.
    SetMainSession(nullptr);
    templ.reset();
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
