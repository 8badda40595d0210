#include "db_errorlog.h"

#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>


namespace {

const QString PasswordName = QStringLiteral("PASSWORD");

QStringList maskedParams(const QStringList &params)
{
    QStringList lines;
    bool hasPassword = false;
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? line : line.left(eq);
        if (name.trimmed().compare(PasswordName, Qt::CaseInsensitive) == 0) {
            lines.append(name + QStringLiteral("=*"));
            hasPassword = true;
        } else {
            lines.append(line);
        }
    }
    if (!hasPassword) {
        lines.append(PasswordName + QStringLiteral("=*"));
    }
    return lines;
}

QString maskedSQL(const QString &sql)
{
    static const QRegularExpression literal(QStringLiteral("(\\bPASSWORD\\s+)'(?:[^']|'')*'"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text = sql;
    text.replace(literal, QStringLiteral("\\1'*'"));
    return text;
}

} // namespace

QStringList ErrorReportLines(const TDBErrorReport &report)
{
    QStringList lines;
    lines << QString() << QStringLiteral("Ошибка произошла: ") + report.time
          << QStringLiteral("Пользователь: ") + report.userName << QStringLiteral("Параметры сессии:");
    lines << maskedParams(report.connectionParams);
    lines << QStringLiteral("SQL строка:");
    QString sql = maskedSQL(report.sql);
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
    QFile file(QDir(folder).filePath(QStringLiteral("errors.log")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        return;
    }
    file.write(ToCp1251(text));
}
