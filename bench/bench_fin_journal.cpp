// "Денежные операции" over 100,000 money documents of the node's processes
// with three lines each (300,000 lines): the journal from its creation to a
// shown grid with every row counted and the first row's lines under it,
// against the raw fetch of the same rows, once over a list of objects and
// once in SQL mode (rows of a list script). Target: at most 1.5 times the
// raw fetch in both. The currency, organisation and person names of the
// rows come from the mappers' caches keyed by identifier.
//
// Moving to another row reads that document's lines only: 200 moves, each
// checked to show the row's three lines and no other, noted beside the raw
// fetch of the same lines one document at a time. A move also rebuilds the
// lines grid, which the raw fetch does not, so the two are compared by eye.
//
//   bench_fin_journal [documents]     (default: 100000)

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "finance_forms_module.h"
#include "finance_module.h"
#include "flow_forms_module.h"
#include "flow_module.h"
#include "form_services.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_journals.h"
#include "reference_module.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "sql/sd_session.h"
#include "sql/sql_object.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <deque>
#include <limits>

namespace {

int Documents = 100000;
constexpr int LinesPerDocument = 3;
constexpr int Moves = 200;
constexpr qint64 NodeID = -12085;

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_fin_journal: %s\n", what);
        std::exit(2);
    }
}

// The same journal in SQL mode: its settings folder has a column file and a list script.
class TFormBenchMoneyJournalSql : public TFormFinMoneyDocAll
{
    Q_OBJECT
    FORM_CLASS(TFormBenchMoneyJournalSql, TFormFinMoneyDocAll)

public:
    explicit TFormBenchMoneyJournalSql(QWidget *owner = nullptr) : TFormFinMoneyDocAll(owner) {}
};

const char *const SqlColumns =
    "select money_doc_id as \"ID\", status as \"ProcessStatusID\", flow_process_in_id as \"FlowProcessInID\", "
    "condition_id as \"ConditionID\", num as \"Num\", dat as \"Dat\", psum as \"Psum\", rem as \"Rem\", owner as "
    "\"OWNER\", changetime as \"CHANGETIME\" from fin_money_doc where ";

void WriteSettingsFile(const QString &name, const QString &text)
{
    Check(BenchWriteFormSetting(QStringLiteral("TFormBenchMoneyJournalSql"), name, text),
          "cannot write the SQL list's settings");
}

class TBenchNode : public TFormTreeNode
{
public:
    TObjectID ID() const override { return TObjectID::fromInt(NodeID); }
    int Num() const override { return 12085; }
    QString Form() const override { return QStringLiteral("TFormFinMoneyDocAll"); }
    QString Dll() const override { return QString(); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return QString(); }
    void SetFilterName(const QString &) override {}
    TFormTreeNode *Parent() const override { return nullptr; }
};

void Execute(const TDBConnectParams &params, const QString &sql)
{
    TDBConnection connection;
    connection.Open(params);
    BenchExecute(connection, sql);
}

// Documents of the node's first two processes, an own organisation and a
// counterparty; three lines each. Written by the database: the
// seeding is no figure.
void Seed(const TDBConnectParams &params)
{
    Execute(params, QStringLiteral("INSERT INTO org (org_id, name) VALUES (1, 'Своя')"));
    Execute(params, QStringLiteral("INSERT INTO org (org_id, name) VALUES (2, 'Контрагент')"));
    Execute(params,
            QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                           "INSERT INTO fin_money_doc (money_doc_id, status, flow_process_in_id, dat, num, "
                           "currency_id, psum, psum_doc, org_sobstv_id, org_id, type_opl, rem, x) VALUES "
                           "(:i, 1, IIF(MOD(:i, 2) = 0, -1208501, -1208502), DATEADD(MOD(:i, 700) DAY TO DATE "
                           "'2025-01-01'), :i, -933, 300, 300, 1, 2, 0, 'Платеж ' || :i, 0); i = i + 1; END END")
                .arg(Documents));
    Execute(params, QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; DECLARE j INTEGER; BEGIN WHILE (i <= "
                                   "%1) DO BEGIN j = 0; WHILE (j < %2) DO BEGIN "
                                   "INSERT INTO fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, "
                                   "currency_id, dat, full_info) VALUES (:i * %2 + :j, :i, 100, -933, CURRENT_DATE, "
                                   "'Строка ' || :j); j = j + 1; END i = i + 1; END END")
                        .arg(Documents)
                        .arg(LinesPerDocument));
}

double RawFetch(const TDBConnectParams &params, const QString &sql, qint64 expected)
{
    qint64 rows = 0;
    const double seconds = BenchRawFetch(params, sql, false, &rows);
    Check(rows == expected, "the raw fetch lost rows");
    return seconds;
}

// The journal of the class from its creation to a shown grid; with a
// journal given back, the caller frees it.
double JournalShown(const TFormClass &formClass, TFormTreeNode *node, bool sqlMode,
                    std::unique_ptr<TFormBaseDB> *keep = nullptr, QString *condition = nullptr)
{
    std::unique_ptr<TFormBaseDB> form;
    // A form reads its parameters for as long as it lives: a kept journal
    // keeps them too.
    static std::deque<TParamsCxGrid> keptParams;
    TParamsCxGrid &params = keptParams.emplace_back();
    params.TreeNode = node;
    const double seconds = BenchSeconds([&] {
        form.reset(TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF"), MainSession));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1000, 700);
        form->show();
        auto *journal = static_cast<TFormFinMoneyDocJournal *>(form.get());
        Check(journal->ListController().SQLMode == sqlMode, "the journal is not in the mode measured");
        Check(journal->ListController().GridDataSet()->RecordCount() == Documents, "the journal lost rows");
        Check(!form->grab().isNull(), "the journal did not paint");
    });
    if (condition)
        *condition = static_cast<TFormFinMoneyDocJournal *>(form.get())->ListController().WhereCondition();
    if (keep)
        *keep = std::move(form);
    return seconds;
}

// Moves the journal to Moves rows spread over the list; each must show its
// document's three lines.
double MoveRows(TFormFinMoneyDocJournal *journal)
{
    TDataSet *rows = journal->ListController().GridDataSet();
    // "Окно режимов" shows the lines.
    if (QAction *shown = journal->LinesAdapter()->ShowDetailItem(); shown && !shown->isChecked())
        shown->trigger();
    return BenchSeconds([&] {
        for (int move = 0; move < Moves; ++move) {
            // The detail follows the row by itself.
            rows->SetRecNo(1 + (move * 7919) % rows->RecordCount());
            TDataSet *lines = journal->LinesAdapter()->GridFrame()->Grid()->DataSet();
            Check(lines && lines->RecordCount() == LinesPerDocument, "a row did not show its lines");
            const TField *doc = lines->FieldByName(QStringLiteral("DocId"));
            for (int line = 0; line < LinesPerDocument; ++line)
                Check(IDFromValue(lines->ValueAt(line, doc)) == journal->CurrentRowID(),
                      "a row showed another document's lines");
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        Documents = std::max(1000, QString::fromLocal8Bit(argv[1]).toInt());
    TBenchReport report(
        QStringLiteral("Денежные операции: %1 документов, %2 строк").arg(Documents).arg(Documents * LinesPerDocument));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    rsSetRegistryFolder(programDir.filePath(QStringLiteral("registry")));
    FormFolder = programDir.filePath(QStringLiteral("Forms"));
    ReportsFolder = programDir.filePath(QStringLiteral("Reports"));
    QDir().mkpath(FormFolder);
    QDir().mkpath(ReportsFolder);
    PackedMode = false;
    WriteSettingsFile(QStringLiteral("TFormBenchMoneyJournalSql.column"),
                      QStringLiteral("1\tПримечание\tRem\t100\t\t0\t1\t0\n"));
    WriteSettingsFile(QStringLiteral("0.sql"), QStringLiteral("Result := '") + QString::fromLatin1(SqlColumns) +
                                                   QStringLiteral("' + GetFilterStr;"));
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFlowFormsModule();
    RegisterFinanceModule();
    RegisterFinanceFormsModule();

    TBenchDatabase db(QStringLiteral("bench_fin_journal.fdb"), false);
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
    }
    Seed(db.Params());
    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());

    TBenchNode node;
    QString condition;
    JournalShown(TFormFinMoneyDocAll::Class(), &node, false, nullptr, &condition);
    JournalShown(TFormBenchMoneyJournalSql::Class(), &node, true);
    const QString objectSql = QStringLiteral("select * from fin_money_doc where ") + condition;
    const QString sqlModeSql = QString::fromLatin1(SqlColumns) + condition;
    double raw = std::numeric_limits<double>::max();
    double rawSql = raw;
    double journal = raw;
    double journalSql = raw;
    for (int run = 0; run < 3; ++run) {
        raw = std::min(raw, RawFetch(db.Params(), objectSql, Documents));
        session->ClearCaches();
        journal = std::min(journal, JournalShown(TFormFinMoneyDocAll::Class(), &node, false));
        rawSql = std::min(rawSql, RawFetch(db.Params(), sqlModeSql, Documents));
        session->ClearCaches();
        journalSql = std::min(journalSql, JournalShown(TFormBenchMoneyJournalSql::Class(), &node, true));
    }
    report.Note(QStringLiteral("raw fetch of the journal's rows"), raw);
    report.Ratio(QStringLiteral("journal in object-list mode to a shown grid"), journal, raw, 1.5);
    report.Note(QStringLiteral("raw fetch of the SQL-mode list script's rows"), rawSql);
    report.Ratio(QStringLiteral("journal in SQL mode to a shown grid"), journalSql, rawSql, 1.5);

    // The raw fetch of the lines of the same documents, one document at a
    // time through one prepared statement.
    double rawLines = 0;
    {
        TDBConnection connection;
        connection.Open(db.Params());
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select * from fin_money_doc_contract where money_doc_id = :id"));
        query.Prepare();
        rawLines = BenchSeconds([&] {
            for (int move = 0; move < Moves; ++move) {
                query.SetParam(QStringLiteral("id"), qlonglong(1 + (move * 7919) % Documents));
                query.Open();
                int count = 0;
                for (; !query.Eof(); query.Next()) {
                    for (int field = 0; field < query.FieldCount(); ++field)
                        query.Value(field);
                    ++count;
                }
                query.Close();
                Check(count == LinesPerDocument, "the raw fetch lost lines");
            }
        });
        transaction.Commit();
    }
    report.Note(QStringLiteral("raw fetch of %1 documents' lines, one by one").arg(Moves), rawLines);
    for (const TFormClass *formClass : {&TFormFinMoneyDocAll::Class(), &TFormBenchMoneyJournalSql::Class()}) {
        std::unique_ptr<TFormBaseDB> shown;
        const bool sqlMode = formClass == &TFormBenchMoneyJournalSql::Class();
        JournalShown(*formClass, &node, sqlMode, &shown);
        const double moves = MoveRows(static_cast<TFormFinMoneyDocJournal *>(shown.get()));
        report.Note(sqlMode ? QStringLiteral("%1 row moves with their lines, SQL mode (%2x the raw fetch)")
                                  .arg(Moves)
                                  .arg(moves / rawLines, 0, 'f', 1)
                            : QStringLiteral("%1 row moves with their lines, object mode (%2x the raw fetch)")
                                  .arg(Moves)
                                  .arg(moves / rawLines, 0, 'f', 1),
                    moves);
    }

    SetMainSession(nullptr);
    session.reset();
    rsSetRegistryFolder(QString());
    FormFolder.clear();
    ReportsFolder.clear();
    return report.ExitCode();
}

#include "bench_fin_journal.moc"
