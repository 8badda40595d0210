#include "db_backup.h"
#include "db_query.h"

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

bool IsDatabaseFileInUse(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    // The engines take a lock of their own on the open database file (shared
    // for a classic server, exclusive otherwise), so an exclusive lock of ours
    // is refused while any of them works on it. Locks belong to the open file,
    // so this sees the embedded engine of this process too.
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return locked;
}

void CheckDatabaseFile(const QString &fileName, const TDBConnectParams &account, int timeLimitSeconds)
{
    // A file of unknown origin runs none of its own code: its database
    // triggers are skipped, which the embedded engine allows to SYSDBA (it
    // trusts the name; no password is checked).
    TDBConnectParams params = account;
    params.database = fileName;
    params.userName = QStringLiteral("SYSDBA");
    params.password.clear();
    params.role.clear();
    params.skipDatabaseTriggers = true;
    TDBConnection connection;
    connection.Open(params);

    // Whatever the file holds, the check reads for a bounded time.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool cancelled = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::seconds(timeLimitSeconds), [&] { return done; })) {
            cancelled = true;
            connection.CancelOperation();
        }
    });
    auto stopWatchdog = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        finished.notify_all();
        watchdog.join();
    };
    try {
        TDBTransaction transaction(connection,
                                   TDBTransactionOptions{TDBTransactionOptions::ReadCommitted, true, 0, true});
        TDBQuery query(transaction);
        query.SetSQL(QStringLiteral("select count(*) from rdb$relations"));
        query.Open();
        query.Close();
        transaction.Rollback();
    } catch (...) {
        stopWatchdog();
        if (cancelled)
            throw Exception(QStringLiteral("Файл ") + fileName
                            + QStringLiteral(" не проверен: база данных не ответила за %1 с").arg(timeLimitSeconds));
        throw;
    }
    stopWatchdog();
    connection.Close();
}

bool IsDatabaseFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("gdb"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("fdb"), Qt::CaseInsensitive) == 0;
}

QString PickDatabaseItem(const QStringList &itemNames)
{
    QStringList files;
    for (const QString &name : itemNames) {
        if (!name.isEmpty() && !name.endsWith(QLatin1Char('/')) && !name.endsWith(QLatin1Char('\\')))
            files << name;
    }
    if (files.size() == 1)
        return files.first();
    QString found;
    for (const QString &name : std::as_const(files)) {
        if (!IsDatabaseFileName(name))
            continue;
        if (!found.isEmpty())
            return QString();
        found = name;
    }
    return found;
}
