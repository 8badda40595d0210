/*
 * Runs external programs through RunConsoleCommand and checks the text they hand back, then checks
 * the small text, file dialog and browser helpers that go with it. The console tests write short
 * shell scripts into a temporary folder and run them as real processes, so they need a POSIX
 * shell. Output comes back through a reference that replaces the old text, while a program that
 * cannot start or overruns its limit is reported by an exception. The helper tests need no
 * process; the file name test installs a global hook and must remove it again.
 */
#include "form_console.h"

#include "fw_errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

class ConsoleTest : public ::testing::Test
{
protected:
    // A shell script made executable in the temporary folder.
    QString Tool(const QString &name, const QByteArray &body)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // Closed before it is run: the text has to be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ConsoleTest, SilentToolGivesEmptyText)
{
    QString output = QStringLiteral("old");
    // The script ends with code 3 and no exception is expected: a non-zero exit code alone is not
    // an error. The old text must still be replaced by nothing.
    RunConsoleCommand(Tool(QStringLiteral("quiet.sh"), "exit 3\n"), {}, output);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(ConsoleTest, LongOutputArrivesWholeWithErrorsMixedInWhereWritten)
{
    const QString tool = Tool(QStringLiteral("talk.sh"),
                              "i=0\n"
                              "while [ $i -lt 200 ]; do echo \"line $i ЖЁ\"; i=$((i+1)); done\n"
                              "echo 'ошибка' 1>&2\n"
                              "echo last\n");
    QString output;
    RunConsoleCommand(tool, {}, output);
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 200 numbered lines, one from the error stream and the last one make 202. The error line must
    // sit at index 200, between the two kinds of ordinary output.
    ASSERT_EQ(lines.size(), 202);
    // ASSERT stops at the first wrong line instead of reporting up to 200 of them.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(lines[i], QStringLiteral("line %1 ЖЁ").arg(i));
    EXPECT_EQ(lines[200], QStringLiteral("ошибка"));
    EXPECT_EQ(lines[201], QStringLiteral("last"));
}

TEST_F(ConsoleTest, ArgumentsReachTheToolUnchangedInItsOwnFolder)
{
    const QString tool = Tool(QStringLiteral("args.sh"), "pwd; for a in \"$@\"; do echo \"[$a]\"; done\n");
    QString output;
    // The semicolon and the dollar sign would take effect if a shell read the command line. Each
    // argument must arrive as one piece, with $HOME unexpanded.
    RunConsoleCommand(tool, {QStringLiteral("-TABLES=UNITS"), QStringLiteral("a b; rm -rf x"), QStringLiteral("$HOME")},
                      output);
    // The temporary folder may be reached through a symbolic link, so the canonical path is
    // compared with what pwd prints.
    EXPECT_EQ(output, QDir(dir.path()).canonicalPath() + QStringLiteral("\n[-TABLES=UNITS]\n[a b; rm -rf x]\n[$HOME]\n"));
}

TEST_F(ConsoleTest, SecretsTravelThroughInputAndEnvironmentNotTheCommandLine)
{
    const QString tool = Tool(QStringLiteral("secret.sh"),
                              "read password\n"
                              "echo \"in:$password env:$KORVEL_TEST_USER\"\n");
    TConsoleCommand command;
    command.Program = tool;
    // The line break ends the line that the script's read waits for.
    command.Input = "masterkey\n";
    command.Environment.insert(QStringLiteral("KORVEL_TEST_USER"), QStringLiteral("SYSDBA"));
    QString output;
    RunConsoleCommand(command, output);
    EXPECT_EQ(output, QStringLiteral("in:masterkey env:SYSDBA\n"));
}

TEST_F(ConsoleTest, ToolWithoutInputReadsEndOfFile)
{
    QString output;
    // cat ends only when its input is closed. The ten second limit turns a forgotten close into a
    // failure instead of a hang.
    RunConsoleCommand(Tool(QStringLiteral("cat.sh"), "cat; echo done\n"), {}, output, 10000);
    EXPECT_EQ(output, QStringLiteral("done\n"));
}

TEST_F(ConsoleTest, MissingProgramCannotBeExecuted)
{
    QString output = QStringLiteral("old");
    try {
        RunConsoleCommand(dir.filePath(QStringLiteral("absent.exe")), {}, output);
        // Reached only when nothing was thrown. FAIL returns from the test and is not caught
        // below.
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not execute command line!"));
    }
    // The output is cleared even though the program never started.
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(ConsoleTest, ToolPastItsTimeLimitIsStoppedAndItsOutputKept)
{
    // The tool writes its process number, then becomes a long sleep.
    const QString pidFile = dir.filePath(QStringLiteral("hang.pid"));
    // exec replaces the shell by sleep under the same process number, so the number written to the
    // file is that of the process to be stopped.
    const QString tool =
        Tool(QStringLiteral("hang.sh"), "echo $$ > '" + pidFile.toUtf8() + "'\necho started\nexec sleep 30\n");
    QString output;
    try {
        // The limit is in milliseconds: 400 appears in the message as 0.4 seconds.
        RunConsoleCommand(tool, {}, output, 400);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Программа hang.sh не завершилась за 0.4 с и остановлена."));
    }
    EXPECT_EQ(output, QStringLiteral("started\n"));
    QFile pid(pidFile);
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t toolPid = pid_t(pid.readAll().trimmed().toLong());
    // kill with 0 would address the test's own process group, so the number is checked first.
    ASSERT_GT(toolPid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. An ended process that
    // nobody has waited for still exists, so this also checks the reaping.
    EXPECT_NE(::kill(toolPid, 0), 0) << "the tool is stopped and reaped, not left running";
}

TEST(ConsoleUtilities, TextCleanUps)
{
    // Each break character becomes one space, so the pair \r\n gives two.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\r\nb\nc\rd")), QStringLiteral("a  b c d"));
    EXPECT_EQ(DeleteSpaces(QStringLiteral(" 1 234 567,8 ")), QStringLiteral("1234567,8"));
    EXPECT_EQ(DeleteSpaces(QStringLiteral("a\tb")), QStringLiteral("a\tb"));
}

TEST(ConsoleUtilities, FileDialogFilters)
{
    // A filter is a row of description and mask pairs. Masks inside a pair are parted by a space
    // instead of a semicolon, pairs by two semicolons, and a description that already ends with
    // its mask does not get it twice.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Файлы Excel|*.xls"), QStringLiteral("Файлы Excel (*.xls)")},
        {QStringLiteral("Файлы Xml|*.xml|Все файлы|*.*"), QStringLiteral("Файлы Xml (*.xml);;Все файлы (*.*)")},
        {QStringLiteral("Картинки|*.bmp;*.jpg"), QStringLiteral("Картинки (*.bmp *.jpg)")},
        {QStringLiteral("Архив (*.zip)|*.zip"), QStringLiteral("Архив (*.zip)")},
        {QString(), QString()},
    };
    for (const auto &[filter, expected] : cases)
        EXPECT_EQ(QtFileDialogFilter(filter), expected) << filter.toStdString();
}

TEST(ConsoleUtilities, FileNamesComeFromTheHookAndCancelGivesEmpty)
{
    QList<std::tuple<TFileDialogKind, QString, QString>> asked;
    QString answer = QStringLiteral("/tmp/a.xls");
    SetFileNameHook([&](TFileDialogKind kind, const QString &filter, const QString &folder) {
        asked.append({kind, filter, folder});
        return answer;
    });
    EXPECT_EQ(SelectOpenFileName(QStringLiteral("Все|*.*"), QStringLiteral("/home")), answer);
    // The hook returns answer by reference capture, so emptying it plays a cancelled dialog.
    answer.clear();
    EXPECT_EQ(SelectSaveFileName(QStringLiteral("Файлы Excel|*.xls")), QString());
    // The hook is global and refers to locals of this test, so it must go before they do.
    SetFileNameHook(nullptr);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], std::make_tuple(TFileDialogKind::Open, QStringLiteral("Все|*.*"), QStringLiteral("/home")));
    EXPECT_EQ(asked[1], std::make_tuple(TFileDialogKind::Save, QStringLiteral("Файлы Excel|*.xls"), QString()));
}

TEST(ConsoleUtilities, ResourcePageIsShownAndItsTemporaryFileDeleted)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("start.html"));
    const QString empty = dir.filePath(QStringLiteral("empty.html"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>Новости</p></body></html>");
    file.close();
    // Opening for writing creates the file, and the temporary object closes it at once, leaving it
    // empty.
    QFile(empty).open(QIODevice::WriteOnly);

    QTextBrowser browser;
    browser.setPlainText(QStringLiteral("before"));
    const QString temp = dir.filePath(QStringLiteral("page.html"));
    // A missing page and an empty one both give false and leave the browser's text alone.
    EXPECT_FALSE(ShowResourceInBrowser(temp, QStringLiteral(":/absent/page.html"), &browser));
    EXPECT_FALSE(ShowResourceInBrowser(temp, empty, &browser));
    EXPECT_EQ(browser.toPlainText(), QStringLiteral("before"));

    EXPECT_TRUE(ShowResourceInBrowser(temp, source, &browser));
    EXPECT_EQ(browser.toPlainText(), QStringLiteral("Новости"));
    // The temporary copy is gone although the browser still shows the page.
    EXPECT_FALSE(QFile::exists(temp));
}

} // namespace
