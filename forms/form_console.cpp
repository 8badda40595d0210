/*
 * Runs command-line tools and collects their text, asks for file names, shows a resource page in a
 * text browser and cleans up small strings. The short form of RunConsoleCommand only fills a
 * TConsoleCommand and hands it to the full one. Both file-name questions meet in AskFileName,
 * where an installed hook takes the place of the Qt dialogs. Failures to start a tool, a time
 * limit reached and a page that cannot be written are raised as Exception.
 */
#include "form_console.h"

#include "fw_errors.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTextBrowser>

namespace {

TFileNameHook g_fileNameHook;

QString DecodeConsoleText(const QByteArray &bytes)
{
    // A tool's console text ends at a zero byte, as the tools write it.
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromLocal8Bit(zero < 0 ? bytes : bytes.left(zero));
}

} // namespace

void RunConsoleCommand(const TConsoleCommand &command, QString &output)
{
    // Cleared before anything can fail, so a tool that does not start leaves no text of an earlier
    // run.
    output.clear();
    QApplication::processEvents();

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QFileInfo(command.Program).absolutePath());
    if (!command.Environment.isEmpty()) {
        // The environment set on a process replaces the inherited one, so the system's variables
        // are the base and the command's are laid over them, winning on equal names.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(command.Environment);
        process.setProcessEnvironment(environment);
    }
    process.start(command.Program, command.Arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted())
        throw Exception(QStringLiteral("Could not execute command line!"));
    if (!command.Input.isEmpty())
        process.write(command.Input);
    process.closeWriteChannel();

    QByteArray bytes;
    bool finished = true;
    if (command.TimeoutMs > 0) {
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning) {
            // With a limit of 1000 ms and 950 ms gone, 50 ms are left and the next wait is 50 ms,
            // not 200.
            const qint64 left = command.TimeoutMs - clock.elapsed();
            if (left <= 0) {
                finished = false;
                break;
            }
            process.waitForFinished(int(qMin<qint64>(left, 200)));
            bytes += process.readAll();
        }
    } else {
        process.waitForFinished(-1);
    }
    if (!finished) {
        process.kill();
        // After the kill, up to five seconds are given for the process to end, so that its last
        // output is in before the final read.
        process.waitForFinished(5000);
    }
    bytes += process.readAll();
    // Assigned before the time-limit exception, so the caller still gets what the tool wrote until
    // it was stopped.
    output = command.Decode ? command.Decode(bytes) : DecodeConsoleText(bytes);
    if (!finished)
        throw Exception(QStringLiteral("Программа %1 не завершилась за %2 с и остановлена.")
                            .arg(QFileInfo(command.Program).fileName())
                            .arg(command.TimeoutMs / 1000.0, 0, 'f', command.TimeoutMs % 1000 ? 1 : 0));
}

void RunConsoleCommand(const QString &program, const QStringList &arguments, QString &output, int timeoutMs)
{
    TConsoleCommand command;
    command.Program = program;
    command.Arguments = arguments;
    command.TimeoutMs = timeoutMs;
    RunConsoleCommand(command, output);
}

void SetFileNameHook(TFileNameHook hook)
{
    g_fileNameHook = std::move(hook);
}

// Takes the parts in pairs: "Text|*.a;*.b" becomes "Text (*.a *.b)". A last part without a partner
// is dropped, but a filter with no bar at all makes no pair and is passed on unchanged.
QString QtFileDialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        const QString &caption = parts[i];
        // A caption that already names its patterns is taken as it stands.
        result.append(caption.contains(QLatin1Char('(')) ? caption : QStringLiteral("%1 (%2)").arg(caption, patterns));
    }
    if (result.isEmpty() && !filter.isEmpty())
        result.append(filter);
    return result.join(QStringLiteral(";;"));
}

static QString AskFileName(TFileDialogKind kind, const QString &filter, const QString &folder)
{
    // The hook gets the filter in its "|" form, before the conversion for Qt.
    if (g_fileNameHook)
        return g_fileNameHook(kind, filter, folder);
    QWidget *parent = QApplication::activeWindow();
    if (kind == TFileDialogKind::Open)
        return QFileDialog::getOpenFileName(parent, QString(), folder, QtFileDialogFilter(filter));
    return QFileDialog::getSaveFileName(parent, QString(), folder, QtFileDialogFilter(filter));
}

QString SelectOpenFileName(const QString &filter, const QString &initialFolder)
{
    return AskFileName(TFileDialogKind::Open, filter, initialFolder);
}

QString SelectSaveFileName(const QString &filter)
{
    return AskFileName(TFileDialogKind::Save, filter, QString());
}

bool ShowResourceInBrowser(const QString &tempFileName, const QString &resourceName, QTextBrowser *browser)
{
    // A null browser, a missing resource and an empty one are all turned away before the temporary
    // file is created.
    if (!browser)
        return false;
    QFile resource(resourceName);
    if (!resource.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = resource.readAll();
    if (bytes.isEmpty())
        return false;
    QFile page(tempFileName);
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось записать файл %1: %2").arg(tempFileName, page.errorString()));
    page.write(bytes);
    page.close();
    // The browser reads the page while it navigates, so the file may go at once.
    browser->setSource(QUrl::fromLocalFile(QFileInfo(tempFileName).absoluteFilePath()));
    QFile::remove(tempFileName);
    return true;
}

QString ReplaceLineBreaks(const QString &text)
{
    QString result = text;
    // Each character is replaced by itself, so a CR LF pair becomes two blanks and the length of
    // the text stays the same.
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

QString DeleteSpaces(const QString &text)
{
    QString result = text;
    // Only the plain space goes; tabs and no-break spaces stay.
    result.remove(QLatin1Char(' '));
    return result;
}
