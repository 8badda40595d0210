// The rate loaders run as outside programs: fake loader scripts made by the
// tests print a rate text (or nothing, or fail, or hang), and the headless
// import stores what they print.

#include "login_fixture.h"

#include "../../forms/forms_fixture.h"

#include "form_browser_services.h"
#include "fw_services.h"
#include "rates/ref_rate_browser.h"
#include "rates/ref_rate_loader.h"
#include "rates/ref_rates.h"
#include "ref_test_dates.h"
#include "scripted_dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTextCodec>

namespace {

// Runs the rate import against small shell scripts that stand in for real loader programs, and
// checks the log, the stored rates and the settings afterwards. Loader writes a script into the
// temporary folder, and either a setting or the program folder makes it the one KursLoaderPath
// finds. Run then starts the import, and Arguments reads back what the script was given. The log
// member goes into the import and comes out changed, so its starting text is part of the checks.
class RateLoaderTest : public LoggedInRefTest
{
protected:
    void SetUp() override
    {
        LoggedInRefTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // Questions asked during an import get scripted answers, so no window can hold up the run.
        SetUserDialogs(&asked);
        // The default loader path is built from the program folder, so it now leads into the
        // temporary folder.
        SetProgramFolder(folder.path());
    }

    void TearDown() override
    {
        // Both settings outlive the test object while `asked` does not, so the dialogs pointer
        // must be cleared here or it would dangle.
        SetProgramFolder(QString());
        SetUserDialogs(nullptr);
        LoggedInRefTest::TearDown();
    }

    // A loader script printing text in code page 866 and noting its arguments.
    QString Loader(const QString &relativePath, const QString &text, const QString &tail = QString())
    {
        const QString path = folder.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The text lies in a file beside the script and is printed with cat, so its bytes need no
        // quoting for the shell.
        QFile data(path + QStringLiteral(".txt"));
        EXPECT_TRUE(data.open(QIODevice::WriteOnly));
        data.write(QTextCodec::codecForName("IBM 866")->fromUnicode(text));
        data.close();
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Each argument is noted with a bar after it, so an argument split in two would show two
        // bars. `$0` is the script's own path, which puts the notes beside it. The tail runs last
        // and so decides the exit code, or keeps the process alive.
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\ncat \"$0.txt\"\n%1\n").arg(tail).toUtf8());
        // Closed before anything starts it: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // The script itself creates the notes file, so an empty result also means that the loader
    // never ran.
    QString Arguments(const QString &path)
    {
        QFile args(path + QStringLiteral(".args"));
        return args.open(QIODevice::ReadOnly) ? QString::fromUtf8(args.readAll()) : QString();
    }

    // The day is fixed at 15 May 2008, the date both sample texts carry. The result is the
    // import's own verdict; its messages end up in the log.
    bool Run(bool monthly, int timeoutMs = 0)
    {
        TKursLoaderRun run;
        run.Session = session;
        run.Date = Day(2008, 5, 15);
        run.Monthly = monthly;
        run.TimeoutMs = timeoutMs;
        return RunKursLoader(run, log);
    }

    static QString Daily()
    {
        // One rate has a decimal comma and the other is a whole number, so both spellings have to
        // be read.
        return QStringLiteral("БАНК\nКурсы валют\n 15 Мая 2008 г.\n-------\n  1.  Доллар США  USD 2150,00\n"
                              "  2.  Евро  EUR 3300\n\n");
    }

    static QString Monthly()
    {
        // The rate line names the dollar without its code, yet the rate must be stored under the
        // dollar's identifier.
        return QStringLiteral("БАНК\n\n 15 Мая 2008 г.\n\n\n  15.05.2008\n\n----\n1 Доллар США  2140\n\n");
    }

    QTemporaryDir folder;
    ScriptedDialogs asked;
    // Two lines, so that a replaced first line can be told from the kept rest.
    QString log = QStringLiteral("прошлый вывод\nпрошлая строка");
};

} // namespace

TEST(RateLoaderTexts, AddressAndDateArgument)
{
    // Day and month are padded to two digits, so 7 May becomes 05-07. The loader's argument puts
    // the day first and shortens the year to 08.
    EXPECT_EQ(KursPageAddress(QStringLiteral("https://bank.example/rates?d="), Day(2008, 5, 7)),
              QStringLiteral("https://bank.example/rates?d=2008-05-07"));
    EXPECT_EQ(KursPageAddress(QString(), Day(2026, 12, 31)), QStringLiteral("2026-12-31"));
    EXPECT_EQ(KursLoaderDateArgument(Day(2008, 5, 7)), QStringLiteral("-date=07.05.08"));
}

TEST_F(RateLoaderTest, DailyLoaderFromTheSetting)
{
    const QString loader = Loader(QStringLiteral("bin/daily"), Daily());
    SetConstStr(QStringLiteral("LoaderKursDailyPath"), loader);
    EXPECT_EQ(KursLoaderPath(false), loader);
    ASSERT_TRUE(Run(false));
    // One argument, never split by a shell.
    EXPECT_EQ(Arguments(loader), QStringLiteral("-date=15.05.08|"));
    // The output replaces the log's first line; the lines below stay.
    EXPECT_TRUE(log.startsWith(QStringLiteral("БАНК\nКурсы валют\n 15 Мая 2008 г.")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("прошлая строка\nКурсы успешно загружены!")));
    EXPECT_FALSE(log.contains(QStringLiteral("прошлый вывод")));
    // With both settings empty the rates get type code 1, checked by code 1.
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("kurs_type_kod = 1 and dat = '2008-05-15'")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select kurs from currency_kurs where currency_id = -840")).toDouble(), 2150);
    // Only a monthly import records this date; a daily one leaves it empty.
    EXPECT_TRUE(GetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")).isEmpty());

    // The same rates again are found by the existence test: asked, answered No.
    asked.answers = {mrNo, mrNo};
    // Declining both replacements still counts as a successful import.
    ASSERT_TRUE(Run(false));
    EXPECT_EQ(asked.questions.size(), 2);
}

TEST_F(RateLoaderTest, MonthlyLoaderBesideTheProgram)
{
    // No monthly path is set here, so the loader is looked for in the ExpKurs folder of the
    // program.
    EXPECT_EQ(KursLoaderPath(true), folder.filePath(QStringLiteral("ExpKurs/kurs_month")));
    // A failed monthly import leaves the date of the last one.
    SetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT"), QStringLiteral("01.04.2008"));
    // This script ends with success but prints nothing, so the failure comes from the empty text
    // and not from the exit code.
    Loader(QStringLiteral("ExpKurs/kurs_month"), QString());
    EXPECT_FALSE(Run(true));
    EXPECT_TRUE(log.endsWith(QStringLiteral("Ошибка загрузки")));
    EXPECT_EQ(GetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), QStringLiteral("01.04.2008"));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);

    Loader(QStringLiteral("ExpKurs/kurs_month"), Monthly());
    ASSERT_TRUE(Run(true));
    EXPECT_EQ(GetConstStr(QStringLiteral("SPRSTD_CURRENCY_KURS_LAST_DAT")), QStringLiteral("15.05.2008"));
    EXPECT_EQ(Scalar(QStringLiteral("select kurs from currency_kurs where currency_id = -840")).toDouble(), 2140);
}

TEST_F(RateLoaderTest, LoadersThatFail)
{
    // Not there: the console runner's error, nothing imported.
    SetConstStr(QStringLiteral("LoaderKursDailyPath"), folder.filePath(QStringLiteral("missing")));
    // A loader that cannot be started raises an exception, while one that starts and then fails
    // makes Run return false, as the cases below show.
    try {
        Run(false);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Could not execute command line!"));
    }
    // An error exit with a message, and a loader that hangs past its limit.
    struct Case
    {
        const char *tail;
        int timeoutMs;
    };
    // With exec the sleep takes the place of the shell, so ending the started process after 500 ms
    // leaves no child running for the rest of the 30 seconds.
    for (const Case &c : {Case{"echo 'connection refused'; exit 3", 0}, Case{"exec sleep 30", 500}}) {
        const QString loader = Loader(QStringLiteral("bad"), QString(), QString::fromLatin1(c.tail));
        SetConstStr(QStringLiteral("LoaderKursDailyPath"), loader);
        // Emptied each round, so the error line must come from this run.
        log.clear();
        EXPECT_FALSE(Run(false, c.timeoutMs)) << c.tail;
        EXPECT_TRUE(log.endsWith(QStringLiteral("Ошибка загрузки"))) << log.toStdString();
    }
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs")), 0);
}

TEST_F(RateLoaderTest, BrowserFollowsTheDateAndLoads)
{
    FakeTreeNode node(6066, 6066, nullptr);
    // The node supplies the address up to the date, and the form appends the day.
    node.filterName = QStringLiteral("https://bank.example/rates?d=");
    // Set before the form is created, because the first page opens at the working date.
    SetDateWork(Day(2008, 5, 14));
    auto *form = static_cast<TFormBrowserKurs *>(TFormBrowserKurs::Class().CreateKeyed(nullptr, QString(), session));
    form->SetTreeNode(&node);
    form->show();
    EXPECT_EQ(form->edUrl->text(), QStringLiteral("https://bank.example/rates?d=2008-05-14"));
    EXPECT_EQ(form->edBrowser()->Location(), form->edUrl->text());
    EXPECT_FALSE(form->btBack->isEnabled());
    EXPECT_FALSE(form->btForward->isEnabled());
    EXPECT_EQ(form->dxBarListKursTypes->currentIndex(), 0);
    EXPECT_EQ(form->dxBarNewCurrency->currentIndex(), 0);

    // Another date: the page of that date.
    form->SetDate(Day(2008, 5, 15));
    EXPECT_EQ(form->edBrowser()->Location(), QStringLiteral("https://bank.example/rates?d=2008-05-15"));
    EXPECT_EQ(form->edUrl->text(), form->edBrowser()->Location());

    // The sample is dated 15 May, the day the form has just been moved to.
    SetConstStr(QStringLiteral("LoaderKursDailyPath"), Loader(QStringLiteral("daily"), Daily()));
    EXPECT_TRUE(form->LoadExecute());
    EXPECT_TRUE(form->mViewResult->toPlainText().endsWith(QStringLiteral("Курсы успешно загружены!")));
    EXPECT_EQ(Rows(QStringLiteral("currency_kurs"), QStringLiteral("dat = '2008-05-15'")), 2);
    delete form;
}
