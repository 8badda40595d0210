#pragma once

#include <QString>
#include <QStringList>

// One failed statement as it is appended to "errors.log" in the program
// folder. The session fills it; the time comes already written in the
// dialect's date-time literal form.
struct TDBErrorReport
{
    QString time;
    QString userName;
    QStringList connectionParams; // name=value lines, in their order
    QString sql;
    QString message;
};

// The lines of the report: an empty line, "Ошибка произошла: " + time,
// "Пользователь: " + user, "Параметры сессии:", the parameters with the value
// of every secret parameter (see IsSecretParamName) shown as "*" (a PASSWORD
// line is added when there is none),
// "SQL строка:", the statement's lines, "Сообщение : ", the message, an empty
// line. A password written in the statement itself (PASSWORD '...',
// FPASSWORD = '...') is shown as '*' too.
QStringList ErrorReportLines(const TDBErrorReport &report);

// Whether a parameter or column name names a password ("PASSWORD",
// "FPASSWORD", "NEW_PASSWORD", any case).
bool IsPasswordName(const QString &name);
// Whether a session parameter carries a secret: its name speaks of a
// password ("PASSWORD", "ISC_PASSWORD", "PASSWD", "PWD", "PASS") or a secret,
// in any case.
bool IsSecretParamName(const QString &name);
// The text of an "errors.log" (as earlier programs may have left it) with
// the values of secret session parameters shown as "*" and password texts of
// the statements as '*'; everything else as it stands.
QString MaskErrorLogText(const QString &text);
// The statement with every quoted text that follows a password name (with
// or without "=") shown as '*'.
QString MaskPasswordLiterals(const QString &sql);

// Appends the report to folder/"errors.log" (created when missing) in
// Windows-1251, readable and writable by the owner only, each line followed by a line break and one more line break at
// the end. Failing to write the log raises nothing: the statement's own error
// is what the user must see.
void AppendErrorReport(const QString &folder, const TDBErrorReport &report);
