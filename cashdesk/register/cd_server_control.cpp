#include "register/cd_server_control.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString StartError = QStringLiteral("Ошибка запуска сервера");

// The real file a path names, or empty.
QString RealFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QString();
}

bool OwnProcess(const QString &procEntry)
{
    struct stat st
    {};
    const QByteArray local = QFile::encodeName(procEntry);
    return ::stat(local.constData(), &st) == 0 && st.st_uid == ::getuid();
}

// An ended process, a zombie included, has no program file any more.
bool ProcessGone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().isEmpty();
}

} // namespace

qint64 FindServerProcess(const QString &path)
{
    const QString program = RealFile(path);
    if (program.isEmpty())
        return 0;
    const QDir proc(QStringLiteral("/proc"));
    const qint64 self = ::getpid();
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self)
            continue;
        const QString dir = proc.filePath(entry);
        if (!OwnProcess(dir))
            continue;
        // A process of another user, or one that ended meanwhile, has no
        // readable link.
        const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty() && exe == program)
            return pid;
    }
    return 0;
}

TServerNotice StartFiscalServer(const QString &path)
{
    if (FindServerProcess(path) != 0)
        return {QStringLiteral("Сервер фискального регистратора уже запущен"), 1};
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile())
        return {StartError + QStringLiteral("\r\nФайл ") + path + QStringLiteral(" не найден"), 3};
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    process.setWorkingDirectory(info.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return {StartError + QStringLiteral("\r\n") + process.errorString(), 3};
    return {QStringLiteral("Сервер фискального регистратора запущен"), 1};
}

std::optional<TServerNotice> RestartFiscalServer(const QString &path)
{
    const qint64 pid = FindServerProcess(path);
    if (pid == 0)
        return std::nullopt;
    if (::kill(pid_t(pid), SIGTERM) != 0)
        return TServerNotice{QStringLiteral("Ошибка перезапуска сервера"), 3};
    // The server lets its port go before the new one takes it: up to five
    // seconds for it to end, then it is killed.
    for (int i = 0; i < 50 && !ProcessGone(pid); ++i)
        ::usleep(100 * 1000);
    if (!ProcessGone(pid))
        ::kill(pid_t(pid), SIGKILL);
    const TServerNotice started = StartFiscalServer(path);
    if (started.icon != 1)
        return started;
    return TServerNotice{QStringLiteral("Сервер фискального регистратора перезапущен"), 1};
}
