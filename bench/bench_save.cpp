// Saving many new objects in one transaction: TPDList::SaveAll of a class
// shaped as the units of measure (the same 16 columns, a declarative mapper)
// against one prepared INSERT of the same rows through the database layer,
// at 100k and 1M rows; and a 1M save while a second client keeps reserving
// identifiers from the same sequence, whose blocks must never meet the saved
// objects' identifiers.
//
//   bench_save [rows ...]     (default: 100000 1000000)

#include "bench_common.h"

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

// A unit of measure as the reference book keeps it: key, owner, change time,
// code, GUID, state, link, rounding, names, deletion flag, words and base unit.
class TpdBenchUnit : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBenchUnit, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)
    Q_PROPERTY(QString GUID READ GUID WRITE SetGUID)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TObjectID LinkID READ LinkID WRITE SetLinkID)
    Q_PROPERTY(int RoundTo READ RoundTo WRITE SetRoundTo)
    Q_PROPERTY(QString NameFull READ NameFull WRITE SetNameFull)
    Q_PROPERTY(QString NameShort READ NameShort WRITE SetNameShort)
    Q_PROPERTY(QString FlagDel READ FlagDel WRITE SetFlagDel)
    Q_PROPERTY(QString Inword1 READ Inword1 WRITE SetInword1)
    Q_PROPERTY(QString Inword3 READ Inword3 WRITE SetInword3)
    Q_PROPERTY(QString Inword5 READ Inword5 WRITE SetInword5)
    Q_PROPERTY(QString InwordSum READ InwordSum WRITE SetInwordSum)
    Q_PROPERTY(TObjectID BaseID READ BaseID WRITE SetBaseID)

public:
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }
    QString GUID() const { return m_guid; }
    void SetGUID(const QString &value) { SetStringValue(m_guid, value); }
    TObjectID ConditionID() const { return m_conditionID; }
    void SetConditionID(TObjectID value) { SetIDValue(m_conditionID, value); }
    TObjectID LinkID() const { return m_linkID; }
    void SetLinkID(TObjectID value) { SetIDValue(m_linkID, value); }
    int RoundTo() const { return m_roundTo; }
    void SetRoundTo(int value) { SetIntegerValue(m_roundTo, value); }
    QString NameFull() const { return m_nameFull; }
    void SetNameFull(const QString &value) { SetStringValue(m_nameFull, value); }
    QString NameShort() const { return m_nameShort; }
    void SetNameShort(const QString &value) { SetStringValue(m_nameShort, value); }
    QString FlagDel() const { return m_flagDel; }
    void SetFlagDel(const QString &value) { SetStringValue(m_flagDel, value); }
    QString Inword1() const { return m_inword1; }
    void SetInword1(const QString &value) { SetStringValue(m_inword1, value); }
    QString Inword3() const { return m_inword3; }
    void SetInword3(const QString &value) { SetStringValue(m_inword3, value); }
    QString Inword5() const { return m_inword5; }
    void SetInword5(const QString &value) { SetStringValue(m_inword5, value); }
    QString InwordSum() const { return m_inwordSum; }
    void SetInwordSum(const QString &value) { SetStringValue(m_inwordSum, value); }
    TObjectID BaseID() const { return m_baseID; }
    void SetBaseID(TObjectID value) { SetIDValue(m_baseID, value); }

protected:
    TpdBenchUnit() = default;
    friend class TFWObject;

private:
    QString m_kod, m_guid, m_nameFull, m_nameShort, m_flagDel, m_inword1, m_inword3, m_inword5, m_inwordSum;
    TObjectID m_conditionID, m_linkID, m_baseID;
    int m_roundTo = 0;
};

class TdmBenchUnit : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmBenchUnit)

public:
    QString GetTableName() override { return QStringLiteral("bench_unit"); }

protected:
    explicit TdmBenchUnit(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdBenchUnit::staticMetaObject;
        CreateParam(pd, QStringLiteral("Owner"), 0, 32);
        CreateParam(pd, QStringLiteral("ChangeTime"));
        CreateParam(pd, QStringLiteral("Kod"), 0, 250);
        CreateParam(pd, QStringLiteral("GUID"), 0, 50, QString(), QStringLiteral("fguid"));
        CreateParam(pd, QStringLiteral("ConditionID"), 0, 0, QString(), QStringLiteral("condition_id"));
        CreateParam(pd, QStringLiteral("LinkID"), 0, 0, QString(), QStringLiteral("link_id"));
        CreateParam(pd, QStringLiteral("RoundTo"), 0, 9, QString(), QStringLiteral("round_to"));
        CreateParam(pd, QStringLiteral("NameFull"), 0, 250, QString(), QStringLiteral("name_full"));
        CreateParam(pd, QStringLiteral("NameShort"), 0, 50, QString(), QStringLiteral("name_short"));
        CreateParam(pd, QStringLiteral("FlagDel"), 0, 1, QString(), QStringLiteral("flag_del"));
        CreateParam(pd, QStringLiteral("Inword1"), 0, 20);
        CreateParam(pd, QStringLiteral("Inword3"), 0, 20);
        CreateParam(pd, QStringLiteral("Inword5"), 0, 20);
        CreateParam(pd, QStringLiteral("InwordSum"), 0, 20);
        CreateParam(pd, QStringLiteral("BaseID"), 0, 0, QString(), QStringLiteral("ed_iz_base_id"));
    }
};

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

// A database with the table of the units (as the reference book makes it)
// and the shared `sequences` table of a new database.
std::unique_ptr<TBenchDatabase> NewDatabase()
{
    auto database = std::make_unique<TBenchDatabase>();
    TDBConnection connection;
    connection.Open(database->Params());
    for (const char *sql : {
             "CREATE TABLE bench_unit (ID NUMERIC(18,0) NOT NULL, Owner VARCHAR(32), ChangeTime TIMESTAMP, "
             "Kod VARCHAR(250), fguid VARCHAR(50), condition_id NUMERIC(18,0), link_id NUMERIC(18,0), "
             "round_to NUMERIC(9,0), name_full VARCHAR(250), name_short VARCHAR(50), flag_del VARCHAR(1), "
             "inword1 VARCHAR(20), inword3 VARCHAR(20), inword5 VARCHAR(20), inwordsum VARCHAR(20), "
             "ed_iz_base_id NUMERIC(18,0), PRIMARY KEY (ID))",
             "ALTER TABLE bench_unit ADD FOREIGN KEY (link_id) REFERENCES bench_unit",
             "ALTER TABLE bench_unit ADD FOREIGN KEY (ed_iz_base_id) REFERENCES bench_unit",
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

// The raw baseline: one prepared INSERT, every row bound and executed, one commit.
double RawInsertSeconds(const TDBConnectParams &params, int rows)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection, TDBTransactionOptions::Work());
    TDBQuery insert(transaction);
    insert.SetSQL(QStringLiteral(
        "insert into bench_unit (ID, Owner, ChangeTime, Kod, fguid, condition_id, link_id, round_to, name_full, "
        "name_short, flag_del, inword1, inword3, inword5, inwordsum, ed_iz_base_id) values (:id, :owner, "
        ":changetime, :kod, :guid, :condition, :link, :round_to, :name_full, :name_short, :flag_del, :inword1, "
        ":inword3, :inword5, :inwordsum, :base)"));
    insert.Prepare();
    std::vector<TUnitRow> values;
    values.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        values.push_back(UnitRow(i));
    const TDateTime now = TDateTime::Now();
    return BenchSeconds([&] {
        for (int i = 0; i < rows; ++i) {
            const TUnitRow &row = values[std::size_t(i)];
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

// Builds the list (not timed), then SaveAll and the commit.
double SaveAllSeconds(TSDSession *session, int rows, TPDList **saved = nullptr)
{
    auto *list = TFWObject::Create<TPDList>(session);
    for (int i = 0; i < rows; ++i) {
        const TUnitRow row = UnitRow(i);
        auto *unit = TFWObject::Create<TpdBenchUnit>(list);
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
    const double seconds = BenchSeconds([&] {
        list->SaveAll();
        session->Commit();
    });
    if (saved)
        *saved = list;
    else
        list->Free();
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
    TSDIBObjectFactory::Instance()->RegisterClasses(TpdBenchUnit::Class(), TdmBenchUnit::Class());

    TBenchReport report(QStringLiteral("SaveAll of new units of measure in one transaction"));
    QMap<int, double> saveTimes;
    for (const int rows : std::as_const(sizes)) {
        double raw = 0;
        {
            const auto database = NewDatabase();
            raw = RawInsertSeconds(database->Params(), rows);
        }
        double save = 0;
        {
            const auto database = NewDatabase();
            TSDSession *session = OpenSession(database->Params());
            save = SaveAllSeconds(session, rows);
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
        const double seconds = SaveAllSeconds(session, rows, &list);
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

#include "bench_save.moc"
