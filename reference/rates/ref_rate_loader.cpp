/*
 * Runs an outside program that prints exchange rates for a date and imports what it printed.
 * RunKursLoader builds the command from the settings, puts the decoded output into the caller's
 * log and parses that log, then imports by code or by name. A failed parse or a run stopped early
 * skips the import but still ends with a result line in the log.
 */
#include "rates/ref_rate_loader.h"

#include "rates/ref_rate_import.h"

#include "form_console.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "shell_session.h"

#include <QDir>

namespace {

int KodSetting(const QString &name)
{
    // Unset, non-numeric and 0 settings all become 1; "7" stays 7.
    bool ok = false;
    const int value = GetUserOrConstStr(name).trimmed().toInt(&ok);
    return ok && value != 0 ? value : 1;
}

} // namespace

QString KursLoaderPath(bool monthly)
{
    const QString path =
        GetUserOrConstStr(monthly ? QStringLiteral("LoaderKursMonthPath") : QStringLiteral("LoaderKursDailyPath"))
            .trimmed();
    if (!path.isEmpty())
        return path;
    return QDir(ProgramFolder())
        .filePath(QStringLiteral("ExpKurs/") + (monthly ? QStringLiteral("kurs_month") : QStringLiteral("kurs_daily")));
}

QString KursLoaderDateArgument(TDateTime date)
{
    return QStringLiteral("-date=") + date.date().toString(QStringLiteral("dd.MM.yy"));
}

QString KursPageAddress(const QString &prefix, TDateTime date)
{
    return prefix + date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool RunKursLoader(const TKursLoaderRun &run, QString &log)
{
    const int rateKod = KodSetting(QStringLiteral("KursKod"));
    const int checkKod = KodSetting(QStringLiteral("KursType"));
    TConsoleCommand command;
    command.Program = KursLoaderPath(run.Monthly);
    command.Arguments = QStringList{KursLoaderDateArgument(run.Date)};
    if (run.TimeoutMs > 0)
        command.TimeoutMs = run.TimeoutMs;
    // The loaders print in the OEM code page; the text ends at a zero byte.
    command.Decode = [](const QByteArray &bytes) {
        // indexOf gives -1 when there is no zero byte, and then all the bytes are decoded.
        const qsizetype zero = bytes.indexOf('\0');
        return KursLinesFromOem(zero < 0 ? bytes : bytes.left(zero)).join(QLatin1Char('\n'));
    };
    QString output;
    bool stopped = false;
    try {
        RunConsoleCommand(command, output);
    } catch (const Exception &e) {
        // A loader that never started reports it; one stopped at its time
        // limit leaves what it printed in the log, and the load failed.
        if (e.message() == QLatin1String("Could not execute command line!"))
            throw;
        stopped = true;
    }
    // Splitting an empty log still gives one empty line, so there is a first line to replace. A
    // log of two lines, "start" and "old", becomes the output followed by "old".
    QStringList lines = log.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        lines << QString();
    lines[0] = output;
    log = lines.join(QLatin1Char('\n'));

    bool ok = false;
    // Text that is no rate text imports nothing and is no success.
    if (!stopped && ParseLoaderOutput(log, 0)) {
        // The import calls receive no text, so the parse in the condition has to come first. Both
        // take the code of the existence test before the code that is stored.
        ok = run.Monthly ? ImportLoaderRatesByName(run.Session, checkKod, rateKod, run.CreateNew ? 1 : 0, run.Date)
                         : ImportLoaderRatesByCode(run.Session, checkKod, rateKod, run.CreateNew ? 1 : 0, run.Date);
    }
    log += QLatin1Char('\n') + (ok ? QStringLiteral("Курсы успешно загружены!") : QStringLiteral("Ошибка загрузки"));
    if (ok && run.Monthly)
        SetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"),
                    run.Date.date().toString(QStringLiteral("dd.MM.yyyy")));
    return ok;
}
