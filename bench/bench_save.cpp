// Saving many new objects in one transaction: the list of the units of
// measure of the reference books (TpdEDIZ, 16 columns, its own mapper) built
// and written by TPDList::SaveAll against one prepared INSERT of the same rows
// through the database layer, at 100k and 1M rows (the rows' values are made
// beforehand for both; building the list counts as binding the values does); and a 1M save while a second client keeps reserving
// identifiers from the same sequence, whose blocks must never meet the saved
// objects' identifiers.
//
//   bench_save [rows ...]     (default: 100000 1000000)

#include "bench_units.h"

#include "db/db_dialect.h"
#include "db/db_query.h"
#include "db/db_sequences.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_services.h"
#include "sql/sd_session.h"
#include "sql/sql_object3.h"
#include "sql/sql_session.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>

#include <ctime>

namespace {

// The values of one unit, the same for both ways of writing it.
struct TUnitRow
{
    QString kod, guid, nameFull, nameShort;
};

TUnitRow UnitRow(int i)
{
    return {QStringLiteral("E%1").arg(i), QStringLiteral("{0000%1-BENCH-GUID}").arg(i, 8, 10, QLatin1Char('0')),
            QStringLiteral("Единица измерения номер %1").arg(i), QStringLiteral("ед%1").arg(i)};
}

const QString Owner = QStringLiteral("BENCH");

// Processor time of the whole process (the embedded engine's threads too):
// on a shared machine it shows the work apart from the waits for the disk
// and for a core.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A database with the table of the units (as the reference book makes it)
// and the shared `sequences` table of a new database.
std::unique_ptr<TBenchDatabase> NewDatabase()
{
    auto database = std::make_unique<TBenchDatabase>();
    CreateUnitsTable(database->Params());
    TDBConnection connection;
    connection.Open(database->Params());
    for (const char *sql : {
             "ALTER TABLE ediz ADD FOREIGN KEY (link_id) REFERENCES ediz",
             "ALTER TABLE ediz ADD FOREIGN KEY (ed_iz_base_id) REFERENCES ediz",
             "CREATE TABLE sequences (id NUMERIC(18,0), name VARCHAR(250), ftype NUMERIC(2,0), fvalue NUMERIC(18,0), "
             "defvalue NUMERIC(18,0), dat_beg TIMESTAMP, dat_end TIMESTAMP, changetime TIMESTAMP, owner VARCHAR(32))",
             "CREATE UNIQUE INDEX sequences_name ON sequences COMPUTED BY (UPPER(name))",
             "INSERT INTO sequences (id, name, fvalue) VALUES (-1, 'OBJECTID', 0)",
         }) {
        TDBTransaction transaction(connection);
        TDBQuery query(transaction);
        query.SetSQL(QString::fromLatin1(sql));
        query.Execute();
        transaction.Commit();
    }
    return database;
}

// The values of every row, made before either side is timed: each side then
// counts what it does with them (binding them, or building the objects).
std::vector<TUnitRow> UnitRows(int rows)
{
    std::vector<TUnitRow> values;
    values.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        values.push_back(UnitRow(i));
    return values;
}

// The raw baseline: one prepared INSERT, every row bound and executed, one commit.
double RawInsertSeconds(const TDBConnectParams &params, const std::vector<TUnitRow> &values)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection, TDBTransactionOptions::Work());
    TDBQuery insert(transaction);
    insert.SetSQL(QStringLiteral(
        "insert into ediz (ediz_id, Owner, ChangeTime, Kod, fguid, condition_id, link_id, round_to, name_full, "
        "name_short, flag_del, inword1, inword3, inword5, inwordsum, ed_iz_base_id) values (:id, :owner, "
        ":changetime, :kod, :guid, :condition, :link, :round_to, :name_full, :name_short, :flag_del, :inword1, "
        ":inword3, :inword5, :inwordsum, :base)"));
    insert.Prepare();
    const TDateTime now = TDateTime::Now();
    return BenchSeconds([&] {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const TUnitRow &row = values[i];
            insert.SetParam(QStringLiteral("id"), QVariant::fromValue(TObjectID::fromInt(qint64(i + 1) * 1000)));
            insert.SetParam(QStringLiteral("owner"), Owner);
            insert.SetParam(QStringLiteral("changetime"), QVariant::fromValue(now));
            insert.SetParam(QStringLiteral("kod"), row.kod);
            insert.SetParam(QStringLiteral("guid"), row.guid);
            insert.SetParam(QStringLiteral("round_to"), 3);
            insert.SetParam(QStringLiteral("name_full"), row.nameFull);
            insert.SetParam(QStringLiteral("name_short"), row.nameShort);
            insert.SetParam(QStringLiteral("flag_del"), QStringLiteral("0"));
            insert.SetParam(QStringLiteral("inword1"), QStringLiteral("единица"));
            insert.SetParam(QStringLiteral("inword3"), QStringLiteral("единицы"));
            insert.SetParam(QStringLiteral("inword5"), QStringLiteral("единиц"));
            insert.SetParam(QStringLiteral("inwordsum"), QStringLiteral("единиц"));
            insert.Execute();
        }
        transaction.Commit();
    });
}

TSDSession *OpenSession(const TDBConnectParams &params)
{
    auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    session->Params = {QStringLiteral("USER NAME=") + params.userName, QStringLiteral("PASSWORD=") + params.password,
                       QStringLiteral("REMOTE DATABASE=") + params.database, QStringLiteral("SQL Dialect=3")};
    session->UserName = Owner;
    session->SetConnected(true);
    SetMainSession(session);
    ResetIDBlock();
    UseSeparateID = 0;
    IncObjectID = DefaultIncObjectID;
    return session;
}

// Builds the list from the rows, then SaveAll and the commit, all timed: the
// list's build stands where the raw side binds its values.
double SaveAllSeconds(TSDSession *session, const std::vector<TUnitRow> &values, TPDList **saved = nullptr,
                      double *buildSeconds = nullptr)
{
    TPDList *built = nullptr;
    std::chrono::steady_clock::time_point builtAt;
    const auto start = std::chrono::steady_clock::now();
    const double seconds = BenchSeconds([&] {
        auto *list = TFWObject::Create<TpdEDIZList>(session);
        built = list;
        for (const TUnitRow &row : values) {
            auto *unit = TFWObject::Create<TpdEDIZ>(list);
            unit->SetKod(row.kod);
            unit->SetGUID(row.guid);
            unit->SetRoundTo(3);
            unit->SetNameFull(row.nameFull);
            unit->SetNameShort(row.nameShort);
            unit->SetFlagDel(QStringLiteral("0"));
            unit->SetInword1(QStringLiteral("единица"));
            unit->SetInword3(QStringLiteral("единицы"));
            unit->SetInword5(QStringLiteral("единиц"));
            unit->SetInwordSum(QStringLiteral("единиц"));
        }
        builtAt = std::chrono::steady_clock::now();
        list->SaveAll();
        session->Commit();
    });
    if (buildSeconds)
        *buildSeconds = std::chrono::duration<double>(builtAt - start).count();
    if (saved)
        *saved = built;
    else
        built->Free();
    return seconds;
}

// A second program on the same database: reserves blocks from the shared
// identifier sequence until told to stop, and remembers every block.
class TOtherClient
{
public:
    explicit TOtherClient(const TDBConnectParams &params) : m_params(params) {}

    void Start()
    {
        m_thread = std::thread([this] { Run(); });
    }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // [first, last] identifier-scaled ranges, one per reservation.
    const QList<QPair<qint64, qint64>> &Blocks() const { return m_blocks; }
    QString Error() const { return m_error; }

private:
    void Run()
    {
        try {
            TDBConnection connection;
            connection.Open(m_params);
            TDBTransaction service(connection, TDBTransactionOptions::Service());
            const auto dialect = TSQLDialect::Create(TSQLDialect::InterBase);
            TDBSequences sequences(service, *dialect);
            constexpr qint64 Increment = qint64(DefaultIncObjectID) * IDBlockFactor;
            while (!m_stop) {
                const TObjectID last = sequences.GetValue(QStringLiteral("OBJECTID"), Increment, 0);
                m_blocks.append({last.raw() - (Increment - 1) * TObjectID::Scale, last.raw()});
                std::this_thread::yield();
            }
        } catch (const Exception &e) {
            m_error = e.message();
        }
    }

    TDBConnectParams m_params;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    QList<QPair<qint64, qint64>> m_blocks;
    QString m_error;
};

// Identifiers of the saved list that fall into a block of the other client.
int OverlappingIDs(TPDList *list, QList<QPair<qint64, qint64>> blocks)
{
    std::sort(blocks.begin(), blocks.end());
    int overlaps = 0;
    QSet<qint64> seen;
    for (int i = 0; i < list->GetCount(); ++i) {
        const qint64 id = list->GetItem(i)->GetID().raw();
        if (seen.contains(id))
            ++overlaps; // the same identifier twice in one save
        seen.insert(id);
        auto after = std::upper_bound(blocks.begin(), blocks.end(), QPair<qint64, qint64>(id, INT64_MAX));
        if (after != blocks.begin() && std::prev(after)->second >= id)
            ++overlaps;
    }
    return overlaps;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {100000, 1000000};

    QTemporaryDir programFolder;
    SetProgramFolder(programFolder.path());
    RegisterUnitClasses();

    TBenchReport report(QStringLiteral("SaveAll of new units of measure in one transaction"));
    QMap<int, double> saveTimes;
    for (const int rows : std::as_const(sizes)) {
        const std::vector<TUnitRow> values = UnitRows(rows);
        double raw = 0;
        double rawCpu = 0;
        {
            const auto database = NewDatabase();
            const double cpuBefore = ProcessCpuSeconds();
            raw = RawInsertSeconds(database->Params(), values);
            rawCpu = ProcessCpuSeconds() - cpuBefore;
        }
        double save = 0;
        double saveCpu = 0;
        {
            const auto database = NewDatabase();
            TSDSession *session = OpenSession(database->Params());
            double build = 0;
            const double cpuBefore = ProcessCpuSeconds();
            save = SaveAllSeconds(session, values, nullptr, &build);
            saveCpu = ProcessCpuSeconds() - cpuBefore;
            report.Note(
                QStringLiteral("processor time of SaveAll %1 rows (raw: %2 s)").arg(rows).arg(rawCpu, 0, 'f', 2),
                saveCpu);
            report.Note(QStringLiteral("building the list of %1 rows (within SaveAll's figure)").arg(rows), build);
            SetMainSession(nullptr);
            session->Free();
        }
        saveTimes[rows] = save;
        report.Ratio(QStringLiteral("SaveAll %1 rows").arg(rows), save, raw, 1.5);
    }
    if (saveTimes.contains(100000) && saveTimes.contains(1000000))
        report.Ratio(QStringLiteral("SaveAll 1M against 100k (linear)"), saveTimes[1000000], saveTimes[100000], 12.0,
                     QStringLiteral("s"));

    // The largest save again, with a second client reserving at the same time.
    const int rows = *std::max_element(sizes.begin(), sizes.end());
    {
        const auto database = NewDatabase();
        TSDSession *session = OpenSession(database->Params());
        TOtherClient other(database->Params());
        other.Start();
        TPDList *list = nullptr;
        const double seconds = SaveAllSeconds(session, UnitRows(rows), &list);
        other.Stop();
        const int overlaps = OverlappingIDs(list, other.Blocks());
        report.Note(QStringLiteral("SaveAll %1 rows beside a second client").arg(rows), seconds);
        report.Note(QStringLiteral("second client's reservations meanwhile"), other.Blocks().size(), QString());
        if (!other.Error().isEmpty())
            report.Note(QStringLiteral("second client failed: ") + other.Error(), 1, QString());
        report.Limit(QStringLiteral("identifiers shared with the second client"), overlaps, 0, QString());
        report.Limit(QStringLiteral("second client's failures"), other.Error().isEmpty() ? 0 : 1, 0, QString());
        list->Free();
        SetMainSession(nullptr);
        session->Free();
    }
    return report.ExitCode();
}
