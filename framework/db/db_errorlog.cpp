/*
 * Writes a failed statement to errors.log and masks passwords in what it writes. AppendErrorReport
 * takes the lines of ErrorReportLines, which masks the session parameters by name and the
 * statement by its quoted texts, and appends them as Windows-1251. MaskErrorLogText applies the
 * same two masks to the text of an existing log, finding the two sections by their captions. Those
 * captions therefore have to stay the same in both functions.
 */
#include "db_errorlog.h"

#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString PasswordName = QStringLiteral("PASSWORD");

// Replaces the value after the first "=" when the name is secret; the order of the lines stays.
// "ISC_PASSWORD=abc" becomes "ISC_PASSWORD=*", but only a parameter named exactly PASSWORD counts
// for hasPassword, so a "PASSWORD=*" line is still added then.
QStringList maskedParams(const QStringList &params)
{
    QStringList lines;
    bool hasPassword = false;
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.trimmed().compare(PasswordName, Qt::CaseInsensitive) == 0) {
            hasPassword = true;
        }
        if (eq >= 0 && IsSecretParamName(name)) {
            lines.append(name + QStringLiteral("=*"));
        } else {
            lines.append(line);
        }
    }
    if (!hasPassword) {
        lines.append(PasswordName + QStringLiteral("=*"));
    }
    return lines;
}

} // namespace

bool IsPasswordName(const QString &name)
{
    return name.contains(PasswordName, Qt::CaseInsensitive);
}

bool IsSecretParamName(const QString &name)
{
    // PASSWORD, ISC_PASSWORD, isc_dpb_password_enc, PASSWD, PWD, USER_PASS,
    // SECRET: whatever the parameter is called, a value that opens the
    // database stays out of the log.
    static const QRegularExpression secret(QStringLiteral("PASSW|PWD|SECRET|(^|[^A-Z])PASS($|[^A-Z])"),
                                           QRegularExpression::CaseInsensitiveOption);
    // PASS counts only where no letter touches it, so USER_PASS is secret and COMPASS is not.
    return secret.match(name.trimmed()).hasMatch();
}

QString MaskErrorLogText(const QString &text)
{
    static const QString paramsCaption = QStringLiteral("Параметры сессии:");
    static const QString sqlCaption = QStringLiteral("SQL строка:");
    QStringList lines = text.split(QLatin1Char('\n'));
    bool inParams = false;
    for (QString &line : lines) {
        // A log with Windows line ends keeps them: the "\r" is set aside for the comparisons and
        // put back.
        const QString bare = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        const QString ending = line.mid(bare.size());
        if (bare == paramsCaption) {
            inParams = true;
            continue;
        }
        if (bare == sqlCaption)
            inParams = false;
        const qsizetype eq = bare.indexOf(QLatin1Char('='));
        if (inParams && eq >= 0 && IsSecretParamName(bare.left(eq)))
            line = bare.left(eq) + QStringLiteral("=*") + ending;
        else
            line = MaskPasswordLiterals(bare) + ending;
    }
    return lines.join(QLatin1Char('\n'));
}

QString MaskPasswordLiterals(const QString &sql)
{
    // PASSWORD 'x', FPASSWORD='x', user_password = 'x': a quoted text right
    // after a word that names a password, with or without "=" between. Quoted
    // texts are taken whole on the way, so a word inside one ('password')
    // starts nothing.
    static const QRegularExpression pattern(
        QStringLiteral("'(?:[^']|'')*'|(\\b\\w*PASSWORD\\w*\\s*(?:=\\s*)?)'(?:[^']|'')*'"),
        QRegularExpression::CaseInsensitiveOption);
    QString text;
    qsizetype done = 0;
    for (auto it = pattern.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Group 1 is set only when a password word stands before the quoted text; a match without
        // it is an ordinary literal and is copied unchanged later.
        if (!match.hasCaptured(1)) {
            continue;
        }
        text += QStringView(sql).mid(done, match.capturedStart(0) - done);
        text += match.captured(1) + QStringLiteral("'*'");
        done = match.capturedEnd(0);
    }
    text += QStringView(sql).mid(done);
    return text;
}

QStringList ErrorReportLines(const TDBErrorReport &report)
{
    QStringList lines;
    lines << QString() << QStringLiteral("Ошибка произошла: ") + report.time
          << QStringLiteral("Пользователь: ") + report.userName << QStringLiteral("Параметры сессии:");
    lines << maskedParams(report.connectionParams);
    lines << QStringLiteral("SQL строка:");
    QString sql = MaskPasswordLiterals(report.sql);
    // One closing line break is dropped so that it doesn't add an empty line to the report.
    if (sql.endsWith(QLatin1Char('\n'))) {
        sql.chop(1);
    }
    for (QString line : sql.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        lines << line;
    }
    lines << QStringLiteral("Сообщение : ") << report.message << QString();
    return lines;
}

void AppendErrorReport(const QString &folder, const TDBErrorReport &report)
{
    const QStringList lines = ErrorReportLines(report);
    if (lines.isEmpty()) {
        return;
    }
    QString text;
    for (const QString &line : lines) {
        text += line + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    // The log holds statements of every user: only the owner reads it, also
    // when an older program left it readable to others.
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("errors.log")));
    // The mode given here counts only when the file is created; fchmod below sets it on an
    // existing one. O_APPEND puts each write at the end of the file.
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        return;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    QFile file;
    // AutoCloseHandle hands the descriptor to file; when open fails it is still ours and is closed
    // below.
    if (file.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        file.write(ToCp1251(text));
    } else {
        ::close(fd);
    }
}
