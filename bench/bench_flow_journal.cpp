// A document journal over 100,000 documents of one process on one node: the
// journal from its creation to a shown grid with every row counted, against
// the raw fetch of the same rows through the database layer, once over a list
// of objects (what module journals use) and once in SQL mode (rows of the
// journal's list script). Target: at most 1.5 times the raw fetch in both.
// The process, status and state names of the rows come from the mappers'
// caches, never from a load per row.

#include "bench_common.h"

#include "db/db_query.h"
#include "db/db_schema.h"
#include "document/flow_dm_doc.h"
#include "journal/flow_journal.h"
#include "flow_module.h"
#include "document/flow_pd_doc.h"
#include "form_services.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "list/list_params.h"
#include "reference_module.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "shell_module.h"
#include "sql/sd_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <limits>

namespace {

int Documents = 100000;

class TpdJournalDoc : public TpdFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdJournalDoc, TpdFlowDoc)

protected:
    TpdJournalDoc() = default;
};

class TdmJournalDoc : public TSQLpdFlowDoc3
{
    Q_GADGET
    FW_DM_CLASS(TdmJournalDoc)

public:
    QString GetTableName() override { return QStringLiteral("bench_journal_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TdmJournalDoc(TDMSession *session) : TSQLpdFlowDoc3(session) {}
};

class TFormBenchJournal : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBenchJournal, TFormFlowcxDoc2)

public:
    explicit TFormBenchJournal(QWidget *owner = nullptr) : TFormFlowcxDoc2(owner)
    {
        ListController().SetObjectClass(&TpdJournalDoc::Class());
    }
};

void Check(bool condition, const char *what);

// The same journal in SQL mode: its settings folder has a column file and a list script.
class TFormBenchJournalSql : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBenchJournalSql, TFormFlowcxDoc2)

public:
    explicit TFormBenchJournalSql(QWidget *owner = nullptr) : TFormFlowcxDoc2(owner)
    {
        ListController().SetObjectClass(&TpdJournalDoc::Class());
    }
};

// The columns of the SQL-mode list script, as the journal and the raw fetch read them.
const char *const SqlColumns = "select id as \"ID\", status as \"ProcessStatusID\", flow_process_in_id as "
                               "\"FlowProcessInID\", condition_id as \"ConditionID\", owner as \"OWNER\", "
                               "changetime as \"CHANGETIME\" from bench_journal_doc where ";

void WriteSettingsFile(const QString &name, const QString &text)
{
    Check(BenchWriteFormSetting(QStringLiteral("TFormBenchJournalSql"), name, text),
          "cannot write the SQL list's settings");
}

// The one node of the journal, standing for the stored root node.
class TBenchNode : public TFormTreeNode
{
public:
    explicit TBenchNode(TObjectID id) : m_id(id) {}
    TObjectID ID() const override { return m_id; }
    int Num() const override { return 0; }
    QString Form() const override { return QStringLiteral("TFormBenchJournal"); }
    QString Dll() const override { return QString(); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return QString(); }
    void SetFilterName(const QString &) override {}
    TFormTreeNode *Parent() const override { return nullptr; }

private:
    TObjectID m_id;
};

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "bench_flow_journal: %s\n", what);
        std::exit(2);
    }
}

// Every value of every row of the statement, read through the database layer.
double RawFetch(const TDBConnectParams &params, const QString &sql)
{
    qint64 rows = 0;
    const double seconds = BenchRawFetch(params, sql, false, &rows);
    Check(rows == Documents, "the raw fetch lost rows");
    return seconds;
}

// The journal of the class from its creation to a shown grid; the list's
// condition is given back when asked for.
double JournalShown(const TFormClass &formClass, TFormTreeNode *node, bool sqlMode, QString *condition = nullptr)
{
    std::unique_ptr<TFormBaseDB> form;
    TParamsCxGrid params;
    params.TreeNode = node;
    const double seconds = BenchSeconds([&] {
        form.reset(TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF")));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1000, 700);
        form->show();
        auto *journal = static_cast<TFormFlowcxDoc2 *>(form.get());
        Check(journal->ListController().SQLMode == sqlMode, "the journal is not in the mode measured");
        Check(journal->ListController().GridDataSet()->RecordCount() == Documents, "the journal lost rows");
        Check(!form->grab().isNull(), "the journal did not paint");
    });
    if (condition)
        *condition = static_cast<TFormFlowcxDoc2 *>(form.get())->ListController().WhereCondition();
    form.reset();
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A smaller count for a quick look: bench_flow_journal N.
    if (argc > 1)
        Documents = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    TBenchReport report(
        QStringLiteral("Журнал документов: %1 документов одного процесса на одном узле").arg(Documents));
    QTemporaryDir programDir;
    SetProgramFolder(programDir.path());
    rsSetRegistryFolder(programDir.filePath(QStringLiteral("registry")));
    FormFolder = programDir.filePath(QStringLiteral("Forms"));
    ReportsFolder = programDir.filePath(QStringLiteral("Reports"));
    QDir().mkpath(FormFolder);
    QDir().mkpath(ReportsFolder);
    // The list files are read from the reports folder.
    PackedMode = false;
    WriteSettingsFile(QStringLiteral("TFormBenchJournalSql.column"),
                      QStringLiteral("1\tOwner\tOWNER\t100\t\t0\t1\t0\n"));
    WriteSettingsFile(QStringLiteral("0.sql"), QStringLiteral("Result := '") + QString::fromLatin1(SqlColumns) +
                                                   QStringLiteral("' + GetFilterStr;"));
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterPDClass(TpdJournalDoc::Class(), QStringLiteral("Документ"));
    TSQLObjectFactory::Instance()->RegisterClasses(TpdJournalDoc::Class(), TdmJournalDoc::Class());

    TBenchDatabase db;
    TObjectID rootID;
    {
        TDBConnection connection;
        connection.Open(db.Params());
        ApplySchema(connection);
        BenchExecute(connection, QStringLiteral("CREATE TABLE bench_journal_doc (id NUMERIC(18,0) NOT NULL, "
                                                "status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0), "
                                                "condition_id NUMERIC(18,0), changetime TIMESTAMP, Owner VARCHAR(250), "
                                                "PRIMARY KEY (id))"));
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select min(tree_id) from tree"));
        query.Open();
        rootID = TObjectID::fromInt(query.AsInt64(0));
        query.Close();
        transaction.Commit();
    }
    TFWPtr<TSDSession> session(BenchOpenSession(db.Params()));
    SetMainSession(session.get());
    TFWPtr<TpdProcessIn> process(TFWObject::Create<TpdProcessIn>(session.get()));
    process->SetKod(QStringLiteral("JOURNAL"));
    process->SetName(QStringLiteral("Процесс журнала"));
    process->SetPDSClass(QStringLiteral("TpdJournalDoc"));
    process->SetTreeID(rootID);
    process->Save();
    for (int i = 0; i < Documents; ++i) {
        TFWPtr<TpdJournalDoc> doc(TFWObject::Create<TpdJournalDoc>(session.get()));
        doc->SetFlowProcessInID(process->GetID());
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->Save();
    }
    session->Commit();

    TBenchNode node(rootID);
    // The first runs meet every cold start; they also give the list's condition.
    QString condition;
    JournalShown(TFormBenchJournal::Class(), &node, false, &condition);
    JournalShown(TFormBenchJournalSql::Class(), &node, true);
    const QString objectSql = QStringLiteral("select * from bench_journal_doc where ") + condition;
    const QString sqlModeSql = QString::fromLatin1(SqlColumns) + condition;
    double raw = std::numeric_limits<double>::max();
    double rawSql = std::numeric_limits<double>::max();
    double journal = std::numeric_limits<double>::max();
    double journalSql = std::numeric_limits<double>::max();
    for (int run = 0; run < 3; ++run) {
        raw = std::min(raw, RawFetch(db.Params(), objectSql));
        session->ClearCaches();
        journal = std::min(journal, JournalShown(TFormBenchJournal::Class(), &node, false));
        rawSql = std::min(rawSql, RawFetch(db.Params(), sqlModeSql));
        session->ClearCaches();
        journalSql = std::min(journalSql, JournalShown(TFormBenchJournalSql::Class(), &node, true));
    }
    report.Note(QStringLiteral("raw fetch of the journal's rows"), raw);
    report.Ratio(QStringLiteral("journal in object-list mode to a shown grid"), journal, raw, 1.5);
    report.Note(QStringLiteral("raw fetch of the SQL-mode list script's rows"), rawSql);
    report.Ratio(QStringLiteral("journal in SQL mode to a shown grid"), journalSql, rawSql, 1.5);
    process.reset();
    SetMainSession(nullptr);
    rsSetRegistryFolder(QString());
    FormFolder.clear();
    ReportsFolder.clear();
    return report.ExitCode();
}

#include "bench_flow_journal.moc"
