// The maintenance procedures of update jobs on a real database: the export
// queue run, a program started without a shell, a signed package of update
// scripts applied whole or rolled back whole (and an unsigned or altered one
// set aside), and the working date moved to today with its period.

#include "update_procs_fixture.h"

#include "db/db_monitor.h"
#include "document/flow_pd_export.h"
#include "model/flow_pd_update.h"
#include "procedures/flow_update_procs.h"
#include "fw_errors.h"
#include "script/korvel_bin.h"
#include "session/shell_constants.h"
#include "db_update/shell_db_update.h"

#include <QDir>
#include <QFileInfo>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// An EC key of the installation's update publisher, made for the test.
class PublisherKey
{
public:
    // A new key pair is generated for each object, so two publishers in one test do not accept
    // each other's signatures.
    PublisherKey() : m_key(EVP_EC_gen("P-256"), EVP_PKEY_free) {}

    QByteArray PublicPem() const
    {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_PUBKEY(bio.get(), m_key.get());
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        // The pointer refers to memory owned by the BIO, so the bytes are copied into the result
        // before the BIO is freed on return.
        return QByteArray(data, int(size));
    }

    QByteArray Sign(const QByteArray &bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key.get());
        size_t size = 0;
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        // The first call has no buffer and only reports the greatest possible size. An ECDSA
        // signature varies in length, so the second call may write fewer bytes, and the array is
        // cut to the real size afterwards.
        EVP_DigestSign(context.get(), nullptr, &size, data, size_t(bytes.size()));
        QByteArray signature(qsizetype(size), '\0');
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &size, data,
                       size_t(bytes.size()));
        signature.resize(qsizetype(size));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

// Wraps an SQL statement into a script that assigns it to Result. The statement stands inside a
// quoted literal of the script, so its own apostrophes must be passed doubled: ''a'' in the
// argument becomes 'a' in the SQL that is run.
QString Script(const QString &sql)
{
    return QStringLiteral("  Result := '") + sql + QStringLiteral("';  \r\n");
}

} // namespace

class UpdateProcsTest : public UpdateProcsFixture
{
protected:
    // The table records which scripts took effect. The package path is only a name at this point:
    // no file exists there until WritePackage is called.
    void SetUp() override
    {
        UpdateProcsFixture::SetUp();
        Direct(QStringLiteral("create table upd_log (id integer, txt varchar(20))"));
        package = dir.filePath(QStringLiteral("update.bin"));
    }

    // The package with its signature by key beside it.
    void WritePackage(const QList<QPair<QString, QString>> &records, const PublisherKey &key)
    {
        // The same packed bytes are written and signed, so the signature covers the whole file. It
        // lies beside the package under the same name with .sig added.
        const QByteArray data = TKorvelBin::Pack(records);
        ASSERT_TRUE(WriteFile(package, data));
        ASSERT_TRUE(WriteFile(package + QStringLiteral(".sig"), key.Sign(data)));
    }
    // Puts the public half where the update procedure looks for it. The tests of packages install
    // one key and sign with that key or with another.
    void InstallKey(const PublisherKey &key) { ASSERT_TRUE(WriteFile(UpdatePublicKeyFile(), key.PublicPem())); }

    // The group decides where a report goes: without one it is a tray hint, with one it is a
    // stored message for that group.
    bool RunPackage(TObjectID userGroup = TObjectID())
    {
        return RunScriptUpdate(jobs->Context(), QString(), package, QString(), userGroup, TObjectID(), 0);
    }

    // The texts are ordered by the id column, not by the time of insertion. An empty table gives
    // an empty string.
    QString Log()
    {
        return Scalar(QStringLiteral("select list(txt, ',') from (select txt from upd_log order by id)")).toString();
    }

    QString package;
};

TEST_F(UpdateProcsTest, AllTwelveAreRegisteredInTheTablesOrderWithTheirCaptions)
{
    const QStringList names = TFlowUpdateFactory::Instance()->Names();
    const QStringList ours{"RunDocExport",
                           "RunCurrencyRatesImportDailyWorkDat",
                           "RunCurrencyRatesImportDailySystemDat",
                           "RunCurrencyRatesImportMonthly",
                           "RunBatchFile",
                           "RunScriptUpdate",
                           "RunCurrencyImport",
                           "CreateXMLFileFromWeb",
                           "SendHtml",
                           "GetSprStdNsi",
                           "ChangeDateWork",
                           "SyncNsiZafTour"};
    // Starting at -1 lets the first name stand at index 0. Each later name must have a greater
    // index than the one before it, so the order is fixed, while other procedures may be
    // registered in between.
    int last = -1;
    for (const QString &name : ours) {
        const int index = TFlowUpdateFactory::Instance()->IndexOf(name);
        ASSERT_GE(index, 0) << name.toStdString();
        EXPECT_GT(index, last) << name.toStdString();
        last = index;
        EXPECT_EQ(TFlowUpdateFactory::Instance()->Item(index)->Revision, QStringLiteral("$Revision:1.46$"));
    }
    EXPECT_EQ(TFlowUpdateFactory::Instance()->Item(TFlowUpdateFactory::Instance()->IndexOf("RunBatchFile"))->Caption,
              QStringLiteral("Запуск приложений"));
    EXPECT_EQ(TFlowUpdateFactory::Instance()->Item(TFlowUpdateFactory::Instance()->IndexOf("SyncNsiZafTour"))->Caption,
              QStringLiteral("Синхронизация справочников Zaf-Tour"));
    Q_UNUSED(names);
}

TEST_F(UpdateProcsTest, RunDocExportGivesFalseForAnEmptyQueueAndRunsAQueueInTheJobSession)
{
    // An empty queue is no error: the result is false and the user is not told anything.
    EXPECT_FALSE(RunDocExport(jobs->Context(), QString(), QString(), QString(), TObjectID(), TObjectID(), 0));
    EXPECT_TRUE(hints.isEmpty());

    TFWPtr<TpdExport> queued(New<TpdExport>());
    queued->SetDocID(TObjectID::fromInt(77));
    queued->SetDescription(QStringLiteral("Док 77"));
    queued->Save();
    session->Commit();
    // The entry names no outgoing entry of a process: the run reaches it
    // through the queue of the job session and reports it there.
    try {
        // The outcome of the run is left open, as the entry cannot really be exported. What counts
        // is that the hint about sending the queue was raised before the run ended, with or
        // without an exception.
        RunDocExport(jobs->Context(), QString(), QString(), QString(), TObjectID(), TObjectID(), 0);
    } catch (const Exception &) {}
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.first().title, QStringLiteral("Экспорт"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Отправка док-тов из очереди на экспорт"));
    EXPECT_EQ(hints.first().icon, 1);
}

TEST_F(UpdateProcsTest, RunBatchFileStartsAProgramWithArgumentsAndNoShell)
{
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString pwned = dir.filePath(QStringLiteral("pwned"));
    const QString program = dir.filePath(QStringLiteral("writer.sh"));
    // The script writes to a temporary name and then renames the file. As the test waits for
    // out.txt to appear, it cannot read a half-written one.
    ASSERT_TRUE(WriteFile(program, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"%1.tmp\"\n"
                                                  "mv \"%1.tmp\" \"%1\"\n")
                                       .arg(out)
                                       .toUtf8()));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The parameters hold a quoted pair of words, a semicolon and a command substitution. A shell
    // would run touch and create the file pwned; without one these are ordinary arguments.
    const QString params = QStringLiteral("one \"two words\" ; touch ") + pwned + QStringLiteral(" $(touch ") + pwned +
                           QStringLiteral(")");
    EXPECT_TRUE(RunBatchFile(jobs->Context(), QString(), program, params, TObjectID(), TObjectID(), 0));
    // The procedure reports a successful start and does not wait for the program to end, so the
    // test has to wait for the output.
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(out); }));
    // The line is split at spaces, and only double quotes hold words together. Thus "two words" is
    // one argument, while $(touch and the path with its closing bracket arrive as two.
    EXPECT_EQ(QString::fromUtf8(ReadAll(out)),
              QStringLiteral("[one]\n[two words]\n[;]\n[touch]\n[%1]\n[$(touch]\n[%1)]\n").arg(pwned));
    EXPECT_FALSE(QFileInfo::exists(pwned));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Запуск приложений"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Файл ") + program + QStringLiteral(" успешно запущен"));
    EXPECT_EQ(hints.first().icon, 1);
}

TEST_F(UpdateProcsTest, RunBatchFileReportsMissingAndRefusedFilesByTheReportingRule)
{
    const QString missing = dir.filePath(QStringLiteral("nothing.sh"));
    EXPECT_FALSE(RunBatchFile(jobs->Context(), QString(), missing, QString(), TObjectID(), TObjectID(), 0));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().text,
              QStringLiteral("Ошибка запуска ") + missing + CRLF + QStringLiteral("The specified file was not found."));
    EXPECT_EQ(hints.first().icon, 3);

    // Not executable: refused. With a group the report is a committed message.
    const QString refused = dir.filePath(QStringLiteral("plain.sh"));
    ASSERT_TRUE(WriteFile(refused, "#!/bin/sh\n"));
    QFile::setPermissions(refused, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(RunBatchFile(jobs->Context(), QString(), refused, QString(), TObjectID::fromInt(902), TObjectID(), 0));
    // The count is still that of the first failure: the report about the refused file went to the
    // group as a message and not to the tray.
    EXPECT_EQ(hints.size(), 1);
    EXPECT_EQ(
        Messages(QStringLiteral("info = 'Запуск приложений' and gtype = 1 and user_get_id = 902 and content = '") +
                 QStringLiteral("Ошибка запуска ") + refused + CRLF +
                 QStringLiteral("The operating system denied access to the specified file.'")),
        1);
    // An error code without a text of its own gets the general wording.
    EXPECT_EQ(BatchStartErrorText(77), QStringLiteral("Unknown error."));
}

TEST_F(UpdateProcsTest, RunScriptUpdateWithoutAFileDoesNothing)
{
    // No package was written, so there is nothing to apply. This is the normal state between
    // updates and makes no report, even though a group is given.
    EXPECT_FALSE(RunPackage(TObjectID::fromInt(902)));
    EXPECT_TRUE(hints.isEmpty());
    EXPECT_EQ(Messages(QStringLiteral("0=0")), 0);
}

TEST_F(UpdateProcsTest, RunScriptUpdateRunsTheSqlEntriesInKeyOrderAndDeletesThePackage)
{
    PublisherKey key;
    InstallKey(key);
    // The entries are given out of key order and with both spellings of the extension. The text
    // file holds a valid script too: had it been run, its row 9 would show as "x" at the end of
    // the log.
    WritePackage({{QStringLiteral("b\\02.sql"), Script(QStringLiteral("insert into upd_log values (2, ''b'')"))},
                  {QStringLiteral("readme.txt"), Script(QStringLiteral("insert into upd_log values (9, ''x'')"))},
                  {QStringLiteral("A\\01.SQL"), Script(QStringLiteral("insert into upd_log values (1, ''a'')"))}},
                 key);
    QStringList monitored;
    const TSQLMonitorRoutine saved = SQLMonitorProc;
    // The monitor is a global hook, and the lambda refers to a local list. It is therefore put
    // back right after the run, before the checks.
    SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &caption, const TSQLMonitorParams *,
                         TFWObject *) { monitored << text + QLatin1Char('|') + caption; };

    const bool done = RunPackage();
    SQLMonitorProc = saved;
    EXPECT_TRUE(done);
    EXPECT_EQ(Log(), QStringLiteral("a,b"));
    // A package that was applied is removed, so the next run of the job does not apply it a second
    // time.
    EXPECT_FALSE(QFileInfo::exists(package));
    // The list must contain this exact element, so the monitor got a call with an empty text and
    // the path of the package as its caption.
    EXPECT_TRUE(monitored.contains(QLatin1Char('|') + package));
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().title, QStringLiteral("Обновления БД"));
    EXPECT_EQ(hints.first().text, QStringLiteral("Скрипты обновлений успешно запущены"));
}

TEST_F(UpdateProcsTest, AFailingScriptRollsTheWholePackageBackAndKeepsIt)
{
    PublisherKey key;
    InstallKey(key);
    WritePackage({{QStringLiteral("01.SQL"), Script(QStringLiteral("insert into upd_log values (1, ''a'')"))},
                  {QStringLiteral("02.SQL"), Script(QStringLiteral("insert into no_such_table values (1)"))}},
                 key);
    // The first script succeeds and the second names a table that does not exist. The package runs
    // in one transaction, so the row of the first is rolled back as well, and the error reaches
    // the caller as EAbort. The file stays in its place.
    EXPECT_THROW(RunPackage(TObjectID::fromInt(902)), EAbort);
    EXPECT_EQ(Log(), QString());
    EXPECT_TRUE(QFileInfo::exists(package));
    // Only the beginning is compared, because the text after the line break comes from the failure
    // itself.
    EXPECT_EQ(Messages(QStringLiteral("info = 'Обновления БД' and gtype = 1 and content starting with '") +
                       QStringLiteral("Ошибка запуска скриптов обновлений. ") + CRLF + QLatin1Char('\'')),
              1);
    // Nothing of the package waits in the job session for another commit.
    {
        TTransactionGuard later(jobs);
        later.Commit();
    }
    EXPECT_EQ(Log(), QString());
}

TEST_F(UpdateProcsTest, AnUnsignedOrAlteredPackageRunsNothingAndIsSetAside)
{
    PublisherKey key;
    // The key of this publisher is not installed, so its signature is well formed but does not
    // match the installed public key.
    PublisherKey stranger;
    InstallKey(key);
    const QList<QPair<QString, QString>> records{
        {QStringLiteral("01.SQL"), Script(QStringLiteral("insert into upd_log values (1, ''a'')"))}};
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
    };
    const QList<Case> cases{
        {"no signature", [&] { WritePackage(records, key), QFile::remove(package + QStringLiteral(".sig")); }},
        {"another key", [&] { WritePackage(records, stranger); }},
        {"altered", [&] {
             // The signature is made for the original bytes, and a second packed record is
             // appended afterwards. The file may still be readable as a package, but the signature
             // no longer fits it.
             WritePackage(records, key);
             QFile file(package);
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write(TKorvelBin::Pack({{QStringLiteral("02.SQL"), Script(QStringLiteral("delete from upd_log"))}}));
         }}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The hints are emptied for each case, so the single hint expected below belongs to this
        // run.
        hints.clear();
        c.prepare();
        // A refused package gives false and no exception, unlike a script that fails while
        // running.
        EXPECT_FALSE(RunPackage());
        EXPECT_EQ(Log(), QString());
        // From the second case on, a rejected file of the previous case already lies there, and
        // the package must still leave its place. Otherwise the job would meet it again on its
        // next run.
        EXPECT_FALSE(QFileInfo::exists(package));
        EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral(".rejected")));
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first().title, QStringLiteral("Обновления БД"));
        EXPECT_EQ(hints.first().icon, 3);
    }
}

TEST_F(UpdateProcsTest, ChangeDateWorkMovesTheDateAndAlignsThePeriod)
{
    LoadSessionConstants(session);
    // Today is read once, so all the dates of the test are offsets from the same day.
    const QDate today = QDate::currentDate();
    const auto day = [](const QDate &date) { return TDateTime::fromDate(date); };
    const auto run = [this] {
        return ChangeDateWork(jobs->Context(), QString(), QString(), QString(), TObjectID(), TObjectID(), 0);
    };

    // Already today: nothing changes.
    SetDateWork(day(today));
    // The period is reversed on purpose, with its begin after today and its end before it. Either
    // bound would be changed by the alignment, so finding both untouched shows that the procedure
    // stopped at the working date, which was already today.
    SetDateWPeriod(day(today.addDays(3)), day(today.addDays(-3)));
    EXPECT_TRUE(run());
    EXPECT_EQ(GetDateWPeriodBegin().date(), today.addDays(3));
    EXPECT_EQ(GetDateWPeriodEnd().date(), today.addDays(-3));

    // A period that ended before today loses its end and keeps its begin.
    SetDateWork(day(today.addDays(-20)));
    // The period covers days -30 to -10. Its begin is not after today and stays, while its end is
    // in the past and is cleared, which leaves the period open.
    SetDateWPeriod(day(today.addDays(-30)), day(today.addDays(-10)));
    EXPECT_TRUE(run());
    EXPECT_EQ(GetDateWork().date(), today);
    EXPECT_EQ(GetDateWPeriodBegin().date(), today.addDays(-30));
    // A cleared date has a day value of zero or less, so the test checks the number and not a
    // calendar date.
    EXPECT_TRUE(GetDateWPeriodEnd().value() <= 0);

    // A period that begins after today begins today; its end stays.
    SetDateWork(day(today.addDays(-1)));
    // The period runs from day +5 to day +9. Its begin is drawn back to today, so that the new
    // working date lies inside it, and the end is already late enough.
    SetDateWPeriod(day(today.addDays(5)), day(today.addDays(9)));
    EXPECT_TRUE(run());
    EXPECT_EQ(GetDateWPeriodBegin().date(), today);
    EXPECT_EQ(GetDateWPeriodEnd().date(), today.addDays(9));
}
