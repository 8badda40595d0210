/*
 * Prepares the start of the external merge tool without starting it: one function finds the
 * folder, the other checks the session and the tool and returns program, arguments and input.
 */
#include "nsi_merge.h"

#include "db/db_dialect.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "sql/sd_session.h"

#include <QDir>
#include <QFileInfo>

QString NsiMergeToolFolder()
{
    // Without form services, or with a constant that is empty or only blanks, the program's own
    // folder is used.
    IFormServices *services = FormServices();
    const QString folder = services ? services->GetUserOrConstStr(QStringLiteral("LinkerPath")).trimmed() : QString();
    return folder.isEmpty() ? ProgramFolder() : folder;
}

TConsoleCommand NsiMergeCommand(TDMSession *session, const QString &folder, const QString &table)
{
    // Checked first, because the dialect and the connection parameters below are read from the
    // session.
    if (!session || session->DatabaseName().isEmpty())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    const bool interBase = session->Dialect().GetKind() == TSQLDialect::InterBase;
    const QString tool = QDir(folder).filePath(interBase ? QStringLiteral("ic.exe") : QStringLiteral("oc.exe"));
    // A folder that happens to bear the tool's name is refused too.
    if (!QFileInfo(tool).isFile())
        throw Exception(QStringLiteral("Файл ") + tool + QStringLiteral(" не найден!"));
    TConsoleCommand command;
    command.Program = tool;
    // The names of the connection lines without "REMOTE" and the blanks; the
    // database path keeps its letter case, which a file system may tell apart.
    command.Arguments = {QStringLiteral("-database=") + session->ParamValue(QStringLiteral("REMOTE DATABASE")),
                         QStringLiteral("-USERNAME=") + session->ParamValue(QStringLiteral("USER NAME")),
                         QStringLiteral("-TABLES=") + table.toUpper()};
    // The line break ends the password line for a tool that reads its input by lines.
    command.Input =
        (QStringLiteral("PASSWORD=") + session->ParamValue(QStringLiteral("PASSWORD")) + QLatin1Char('\n')).toUtf8();
    return command;
}
