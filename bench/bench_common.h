#pragma once

#include "db/db_connection.h"

#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

// An empty embedded database in a temporary folder, dropped at the end. The
// engine's lock and temporary files go to a folder of this process. Without
// forced writes a commit does not wait for the disk: for figures of the work
// per transaction rather than of the disk's sync time.
class TBenchDatabase
{
public:
    explicit TBenchDatabase(const QString &fileName = QStringLiteral("bench.fdb"), bool forcedWrites = true);
    ~TBenchDatabase();
    TBenchDatabase(const TBenchDatabase &) = delete;
    TBenchDatabase &operator=(const TBenchDatabase &) = delete;

    const TDBConnectParams &Params() const { return m_params; }
    QString Folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    TDBConnectParams m_params;
};

// Runs one statement in a transaction of its own and commits it.
void BenchExecute(TDBConnection &connection, const QString &sql);

class TSDSession;

// A connected database session of the InterBase factory on the database, as
// the administrator, with Windows-1251 texts.
TSDSession *BenchOpenSession(const TDBConnectParams &params);

// The raw way of reading a select: every value of every row through the
// database layer, on a connection of its own; only the reading is timed.
// With keep, the values stay in memory by column (as a dataset keeps them).
// rows (when asked for) gets the count of rows read.
double BenchRawFetch(const TDBConnectParams &params, const QString &sql, bool keep, qint64 *rows = nullptr);

// Seconds taken by one run of the work.
double BenchSeconds(const std::function<void()> &work);
// Writes a settings file of a form (list script, column file) where a list in
// SQL mode reads it, below the reports folder; false when it cannot.
bool BenchWriteFormSetting(const QString &formClass, const QString &name, const QString &text);

// The least of several runs: the figure least disturbed by other work on the machine.
// `prepare` runs before each run, outside the measured time.
double BenchBestSeconds(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {});

// Resident memory of this process in bytes (0 where the system does not tell).
qint64 BenchResidentBytes();

// Collects the figures of one program, prints each with its ratio and target,
// and gives the program's exit code: 0 when every target is met.
class TBenchReport
{
public:
    explicit TBenchReport(const QString &title);

    // A figure against a baseline: met when measured / baseline <= maxRatio.
    void Ratio(const QString &name, double measured, double baseline, double maxRatio, const QString &unit = QStringLiteral("s"));
    // An absolute figure: met when measured <= limit.
    void Limit(const QString &name, double measured, double limit, const QString &unit = QStringLiteral("s"));
    // A plain figure with no target, for the record.
    void Note(const QString &name, double value, const QString &unit = QStringLiteral("s"));

    int ExitCode() const;

private:
    void Print(const QString &line);
    int m_missed = 0;
};
