// Posting documents into accounting entries: documents of ten lines each are
// closed through the engine, each in its own transaction, committed. Their
// process posts on close ("CloseToWire"): one accounting operation with two
// settings per document and two per line group with analytics, over a chart
// of a few hundred accounts; the entry-field settings name a goods field
// looked up in the analytics book. Target: 2,000 documents a minute or more.
//
// With BENCH_STATEMENTS=n in the environment, the statements one close sends
// (after n closes, so that the tables have grown) are printed, each with the
// microseconds since the one before, outside the timed run.
//
//   bench_entries_posting [documents]     (default: 400)

#include "bench_common.h"

#include "db/db_monitor.h"
#include "db/db_schema.h"
#include "entries_module.h"
#include "finance_module.h"
#include "flow_module.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "model/flow_process.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "posting_doc.h"
#include "processes/fin_process.h"
#include "reference_module.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "shell_session.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The settings built in NewProcess name accounts 41, 50, 51, 90 and 91, so this number must not
// fall below 91.
constexpr int Accounts = 300;
constexpr int LinesPerDoc = 10;
// While this is at least LinesPerDoc, no goods name repeats within a document.
constexpr int Goods = 20;

// Calls itself for each subfolder. NoDotAndDotDot keeps the folder itself and its parent out of
// the listing; with them the recursion would not end. QFile::copy does not overwrite, so a file
// already at the target stays as it is.
void CopyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            CopyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
    }
}

// The chart of accounts (account 41 keeps goods in its first analytic), the
// goods book and a rate of the foreign currency.
void Seed(TDBConnection &connection)
{
    // The root of the goods book. Its id 1000 is the parent of the goods inserted next and the
    // value account 41 takes in an1_id.
    BenchExecute(connection, QStringLiteral("INSERT INTO wire_nsi (wire_nsi_id, name, table_name) VALUES "
                                            "(1000, 'Товары', 'GOODS')"));
    // Gives ids 1001 to 1020 and names 'Товар 1' to 'Товар 20'. The document lines in main build
    // their goods names by the same pattern, so the two must change together.
    BenchExecute(connection, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO "
                                            "BEGIN INSERT INTO wire_nsi (wire_nsi_id, parent_id, name) VALUES "
                                            "(1000 + :i, 1000, 'Товар ' || :i); i = i + 1; END END")
                                 .arg(Goods));
    BenchExecute(connection, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO "
                                            "BEGIN INSERT INTO fin_balance_article (balance_article_id, kod, name, "
                                            "type_bal) VALUES (:i, :i, 'Счет ' || :i, 0); i = i + 1; END END")
                                 .arg(Accounts));
    // Runs after the accounts are inserted, since it updates one of them.
    BenchExecute(connection, QStringLiteral("UPDATE fin_balance_article SET an1_id = 1000 WHERE kod = '41'"));
    // The rate is dated a month before the documents and is for -978, the currency they are given
    // in main.
    BenchExecute(connection, QStringLiteral("INSERT INTO currency_kurs (id, dat, currency_id, kurs, koef, "
                                            "kurs_type_kod) VALUES (9001, '2026-01-01', -978, 3.25, 1, 2)"));
    for (const QString &statement : PostTestTables())
        BenchExecute(connection, statement);
}

// Builds the process, its two entry points and the operation with its settings, and returns the id
// each document takes as its process. Nothing is committed here: the caller commits it together
// with the documents.
TObjectID NewProcess(TDMSession *session)
{
    TFWPtr<TpdFinProcessIn> process(TFWObject::Create<TpdFinProcessIn>(session));
    process->SetKod(QStringLiteral("POST"));
    process->SetName(QStringLiteral("Проведение"));
    process->SetPDSClass(QStringLiteral("TpdPostTestDoc"));
    // The same class name keys the field settings saved in main; a change must be made in both
    // places.
    process->Save();
    for (auto [kind, name] : {std::pair{fekClose, "CloseToWire"}, std::pair{fekOpen, "OpenForWire"}}) {
        TpdProcessOut *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        entry->TypeObject()->SetValueIndex(kind);
        entry->SetProcExport(QString::fromLatin1(name));
    }
    // The two entries have no Save of their own, so the process is saved again once both are on
    // its list.
    process->Save();

    TFWPtr<TpdFinTypeCalcNew> operation(TFWObject::Create<TpdFinTypeCalcNew>(session));
    operation->SetName(QStringLiteral("Проведение"));
    operation->SetFinProcessInId(process->GetID());
    operation->Save();
    // Columns: debit, credit, amount in currency, second amount, line group, first debit analytic.
    // Rows without "T" use document fields, rows with "T" use line fields, marked by the dot. For
    // a Total of 100 the first row's formulas give 100 and 300; for a line Amount of 4 the third
    // row's give 4 and 12.
    const QList<QStringList> settings{
        {"50", "90", "[Total]", "[Total]*3", "", ""},
        {"51", "91", "[Total]", "", "", ""},
        {"41", "90", "[.Amount]", "[.Amount]*3", "T", "[.Goods]"},
        {"90", "41", "[.Amount]", "", "T", ""},
    };
    for (const QStringList &s : settings) {
        auto *setting = TFWObject::Create<TpdBalanceSettingNew>(operation->BalanceSettingNewList());
        setting->Setdt(s.at(0));
        setting->Setkt(s.at(1));
        setting->SetCurrency(QStringLiteral("[CurrencyId]"));
        setting->SetDat(QStringLiteral("[Dat]"));
        setting->SetPsummCurr(s.at(2));
        setting->SetPSumNde(s.at(3));
        setting->SetLinesDoc(s.at(4));
        setting->Setad1(s.at(5));
        // Goods belong to account 41 on whichever side it stands: the third row debits it and
        // names the goods in its last column, the fourth credits it and gets them here.
        setting->Setak1(s.at(1) == QLatin1String("41") ? QStringLiteral("[.Goods]") : QString());
        setting->SetInfo(QStringLiteral("Документ [Num]"));
        setting->Save();
    }
    return process->GetID();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks the platform plugin when the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number converts to 0 and so runs 20 documents, as does any smaller count.
    const int documents = argc > 1 ? std::max(20, QString::fromLocal8Bit(argv[1]).toInt()) : 400;
    TBenchReport report(
        QStringLiteral("Проведение документов: %1 документов по %2 строк").arg(documents).arg(LinesPerDoc));

    // The named queries and the entry-field settings are read from disk.
    QTemporaryDir reports;
    CopyTree(QStringLiteral(KORVEL_SOURCE_DIR "/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    QDir(reports.path()).mkpath(QStringLiteral("Wire"));
    // Makes the named queries come from the copied SQL folder instead of the packed data.
    PackedMode = false;
    ReportsFolder = reports.path();
    SetProgramFolder(reports.path());
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFinanceModule();
    RegisterEntriesModule();
    RegisterPostTestClasses();

    TBenchDatabase db(QStringLiteral("bench_posting.fdb"), false);
    {
        // The schema must exist before Seed inserts into its tables. The block closes this
        // connection before the session opens.
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
        Seed(connection);
    }
    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    LoadSessionConstants(session.get());
    // Differs from the documents' -978, so they are posted in a foreign currency.
    SetCurrencyId(TObjectID::fromInt(-933));
    SetReportsFolder(reports.path() + QLatin1Char('/'));
    // The first list holds document fields, the second line fields. Every name in brackets in
    // NewProcess's formulas has to appear here.
    SaveWireSettings(QStringLiteral("TpdPostTestDoc"),
                     {{QStringLiteral("Num"), false, QString(), QStringLiteral("Double")},
                      {QStringLiteral("Dat"), false, QString(), QStringLiteral("TDateTime")},
                      {QStringLiteral("CurrencyId"), false, QString(), QStringLiteral("TObjectID")},
                      {QStringLiteral("Total"), false, QString(), QStringLiteral("Double")}},
                     {{QStringLiteral("Goods"), false, QStringLiteral("goods"), QStringLiteral("String")},
                      {QStringLiteral("Amount"), false, QString(), QStringLiteral("Double")}});
    const TObjectID process = NewProcess(session.get());
    QList<TObjectID> ids;
    for (int i = 0; i < documents; ++i) {
        TFWPtr<TpdPostTestDoc> doc(TFWObject::Create<TpdPostTestDoc>(session.get()));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 2, 1)));
        doc->SetNum(i + 1);
        doc->SetCurrencyId(TObjectID::fromInt(-978));
        doc->SetTotal(100 + i);
        // Saved before its lines, which refer to it by id.
        doc->Save();
        for (int l = 0; l < LinesPerDoc; ++l) {
            TFWPtr<TpdPostTestLine> line(TFWObject::Create<TpdPostTestLine>(session.get()));
            line->SetDocId(doc->GetID());
            // Document i = 15, line l = 7 gives 22 % 20 + 1 = 3, so 'Товар 3'.
            line->SetGoods(QStringLiteral("Товар %1").arg((i + l) % Goods + 1));
            line->SetAmount(l + 1);
            line->Save();
        }
        ids << doc->GetID();
    }
    // Ends the preparation, so that the first timed commit does not carry the cost of writing the
    // documents.
    session->Commit();

    if (qEnvironmentVariableIsSet("BENCH_STATEMENTS")) {
        // Each closed document is taken off ids and is not closed again in the timed run. The
        // value must stay below the number of documents, as takeFirst needs a list that is not
        // empty.
        for (int i = 0, skip = qEnvironmentVariableIntValue("BENCH_STATEMENTS"); i < skip; ++i) {
            TFWPtr<TpdPostTestDoc> doc(TPDObject::CreateById<TpdPostTestDoc>(session.get(), ids.takeFirst()));
            doc->Close();
            session->Commit();
        }
        // Static, so that the monitor lambda can use it without a capture.
        static QElapsedTimer clock;
        clock.start();
        SQLMonitorProc = [](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *, TFWObject *) {
            std::fprintf(stderr, "SQL: %6lld %s\n", clock.nsecsElapsed() / 1000,
                         text.simplified().left(100).toUtf8().constData());
            // Restarted after printing, so the time spent on output is not added to the next
            // statement's figure.
            clock.restart();
        };
        TFWPtr<TpdPostTestDoc> doc(TPDObject::CreateById<TpdPostTestDoc>(session.get(), ids.takeFirst()));
        doc->Close();
        session->Commit();
        // Removed before the timed run, which would otherwise include the printing.
        SQLMonitorProc = nullptr;
    }
    // The time covers loading each document by id, closing it and committing.
    const double seconds = BenchSeconds([&] {
        for (TObjectID id : ids) {
            TFWPtr<TpdPostTestDoc> doc(TPDObject::CreateById<TpdPostTestDoc>(session.get(), id));
            doc->Close();
            session->Commit();
        }
    });

    // A run that posted nothing measured nothing.
    TDBConnection check;
    // A connection of its own sees just what the session has committed.
    check.Open(db.Params());
    TDBTransaction transaction(check);
    TDBQuery query(transaction);
    // rdb$database holds a single row, so both counts come back in one record.
    query.SetSQL(QStringLiteral("select (select count(*) from post_test_doc where status = 6), "
                                "(select count(*) from wire) from rdb$database"));
    query.Open();
    const int posted = query.Value(0).toInt();
    const int entries = query.Value(1).toInt();
    query.Close();
    transaction.Commit();
    // The limit is zero: one document left unposted is enough to exceed it.
    report.Limit(QStringLiteral("непроведённых документов"), documents - posted, 0, QString());
    report.Note(QStringLiteral("проводок"), entries, QString());
    // 400 documents in 12 seconds give 400 * 60 / 12 = 2,000 a minute, which is 30 seconds per
    // thousand, exactly the limit below.
    const double perMinute = seconds > 0 ? documents * 60.0 / seconds : 0;
    report.Note(QStringLiteral("документов в минуту"), perMinute, QString());
    // 2,000 a minute: at most 30 seconds for a thousand documents.
    report.Limit(QStringLiteral("секунд на 1 000 документов"), seconds * 1000.0 / documents, 30.0);
    // The global pointer is cleared before the session it refers to is released.
    SetMainSession(nullptr);
    session.reset();
    TSDIBObjectFactory::ReleaseInstance();
    return report.ExitCode();
}
