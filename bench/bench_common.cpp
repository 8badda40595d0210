/*
 * Gives benchmark programs a throwaway database, ways to fill and read it, timing and a report. A
 * TBenchDatabase creates the database and hands out its connection parameters, from which raw
 * connections and full sessions are opened. Timed figures go to a TBenchReport, which prints them
 * and counts the missed targets, and its exit code follows from that count. The engine's folders
 * are set in the environment once per process, before the first database is created.
 */
#include "bench_common.h"

#include "db/db_query.h"
#include "script/shared_data.h"
#include "sql/sd_session.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <limits>
#include <vector>

#include <unistd.h>

namespace {

void UseBenchEngineFolders()
{
    // Static, so the folder serves every database of the process and is removed only when the
    // process ends.
    static QTemporaryDir engineDir;
    static bool set = false;
    if (set)
        return;
    QDir(engineDir.path()).mkpath(QStringLiteral("lock"));
    QDir(engineDir.path()).mkpath(QStringLiteral("tmp"));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(engineDir.filePath(QStringLiteral("lock"))));
    qputenv("FIREBIRD_TMP", QFile::encodeName(engineDir.filePath(QStringLiteral("tmp"))));
    set = true;
}

} // namespace

TBenchDatabase::TBenchDatabase(const QString &fileName, bool forcedWrites)
{
    UseBenchEngineFolders();
    m_params.database = m_dir.filePath(fileName);
    m_params.userName = QStringLiteral("SYSDBA");
    m_params.password = QStringLiteral("masterkey");
    m_params.forcedWrites = forcedWrites;
    // This connection only creates the database and goes with the constructor; users open their
    // own from the parameters.
    TDBConnection creator;
    creator.CreateDatabase(m_params);
}

TBenchDatabase::~TBenchDatabase()
{
    // An exception leaving a destructor would end the program. The folder member is destroyed
    // after this body, so the file is still there to be dropped.
    try {
        TDBConnection dropper;
        dropper.Open(m_params);
        dropper.DropDatabase();
    } catch (...) {
        // The temporary folder goes anyway; a benchmark's end never fails on it.
    }
}

double BenchSeconds(const std::function<void()> &work)
{
    // A steady clock is not moved by changes to the system time.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BenchBestSeconds(int runs, const std::function<void()> &work, const std::function<void()> &prepare)
{
    // Starts at the largest double so that the first run replaces it; with no runs at all this
    // value is returned.
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        best = std::min(best, BenchSeconds(work));
    }
    return best;
}

qint64 BenchResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm counts resident pages: 2500 pages of 4096 bytes give 10240000.
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

TBenchReport::TBenchReport(const QString &title)
{
    Print(QStringLiteral("== %1").arg(title));
}

void TBenchReport::Ratio(const QString &name, double measured, double baseline, double maxRatio, const QString &unit)
{
    // A baseline of zero or less gives infinity instead of a division, which misses any finite
    // target. Otherwise 3 s against 2 s is 1.5, met when maxRatio is 1.5 or more.
    const double ratio = baseline > 0 ? measured / baseline : std::numeric_limits<double>::infinity();
    const bool met = ratio <= maxRatio;
    if (!met)
        ++m_missed;
    Print(QStringLiteral("%1: %2 %3, baseline %4 %3, ratio %5 (target <= %6) %7")
              .arg(name)
              .arg(measured, 0, 'g', 4)
              .arg(unit)
              .arg(baseline, 0, 'g', 4)
              .arg(ratio, 0, 'f', 2)
              .arg(maxRatio, 0, 'f', 2)
              .arg(met ? QStringLiteral("ok") : QStringLiteral("MISSED")));
}

void TBenchReport::Limit(const QString &name, double measured, double limit, const QString &unit)
{
    const bool met = measured <= limit;
    if (!met)
        ++m_missed;
    Print(QStringLiteral("%1: %2 %3 (target <= %4 %3) %5")
              .arg(name)
              .arg(measured, 0, 'g', 4)
              .arg(unit)
              .arg(limit, 0, 'g', 4)
              .arg(met ? QStringLiteral("ok") : QStringLiteral("MISSED")));
}

void TBenchReport::Note(const QString &name, double value, const QString &unit)
{
    Print(QStringLiteral("%1: %2 %3").arg(name).arg(value, 0, 'g', 4).arg(unit));
}

int TBenchReport::ExitCode() const
{
    return m_missed == 0 ? 0 : 1;
}

void TBenchReport::Print(const QString &line)
{
    // The machine's load beside each figure: a loaded machine stretches them all.
    QString load;
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    // Titles carry no load. Where the load cannot be read the line is printed without it; the
    // first field is the average over one minute.
    if (!line.startsWith(QLatin1String("==")) && loadAverage.open(QIODevice::ReadOnly))
        load = QStringLiteral(" [load %1]").arg(QString::fromLatin1(loadAverage.readAll().split(' ').value(0)));
    std::fprintf(stdout, "%s%s\n", line.toUtf8().constData(), load.toUtf8().constData());
    // Flushed at once, so finished figures are seen during a long run even when the output goes to
    // a file or pipe.
    std::fflush(stdout);
}

void BenchExecute(TDBConnection &connection, const QString &sql)
{
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    query.Execute();
    transaction.Commit();
}

double BenchRawFetch(const TDBConnectParams &params, const QString &sql, bool keep, qint64 *rows)
{
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TDBQuery query(transaction);
    query.SetSQL(sql);
    qint64 count = 0;
    // Connecting and starting the transaction stay outside the measured time; opening the query,
    // fetching and closing it are inside.
    const double seconds = BenchSeconds([&] {
        query.Open();
        const int fields = query.FieldCount();
        // The columns live inside the timed work, so with keep both filling and freeing them
        // count. Without keep there are none.
        std::vector<std::vector<QVariant>> columns(keep ? size_t(fields) : 0);
        while (!query.Eof()) {
            for (int i = 0; i < fields; ++i) {
                // The value is fetched even when it is dropped, so both modes pay for reading each
                // field.
                if (keep)
                    columns[size_t(i)].push_back(query.Value(i));
                else
                    (void)query.Value(i);
            }
            ++count;
            query.Next();
        }
        query.Close();
    });
    transaction.Commit();
    if (rows)
        *rows = count;
    return seconds;
}

TSDSession *BenchOpenSession(const TDBConnectParams &params)
{
    // The caller owns the session and has to release it before the factory instance.
    auto *session = static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession());
    session->Params = {QStringLiteral("USER NAME=") + params.userName, QStringLiteral("PASSWORD=") + params.password,
                       QStringLiteral("REMOTE DATABASE=") + params.database, QStringLiteral("SQL Dialect=3"),
                       QStringLiteral("LOCAL CHARSET=WIN1251")};
    session->UserName = QStringLiteral("ADMINISTRATOR");
    // Connecting comes last, as it needs the parameters and user set above.
    session->SetConnected(true);
    return session;
}

bool BenchWriteFormSetting(const QString &formClass, const QString &name, const QString &text)
{
    const QString folder = ReportsFolder + QStringLiteral("/FormSettings/") + formClass;
    // Creates missing parent folders too. Its result is not tested, since without the folder the
    // open below fails and false is returned.
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Written as Latin-1, one byte per character, so the text must keep to that set.
    file.write(text.toLatin1());
    return true;
}
