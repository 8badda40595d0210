// A report run without its form, over the embedded database and a reports
// folder on disk: the datasets and variables of its scripts, the archive
// record of a prepared report and the errors it reports.

#include "report/report_run.h"
#include "flow_forms_fixture.h"

#include "document/flow_pd_export.h"
#include "fw_errors.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A catalogue line of a grid report: id, FormName, Name, the folder and the
// code; the remaining columns left at their defaults.
QString RunCatalogueLine(int id, const QString &formName, const QString &folder, const QString &kod)
{
    // The multi-argument arg() fills %2, %3 and %4 in one pass, and %2 appears twice, as FormName
    // and as the start of Name. With (1, "Sales", "Fin", "SALES") the line holds the form "Sales",
    // the name "Sales name", the folder "Fin" and the code "SALES"; the archive test later expects
    // that "Sales name" in its record.
    return QStringLiteral("%1\t%2\t%2 name\t\t1\t0\t\t%3\t0\t%4\t\t0\t0\t0\t0\t0\t1.0\t\t0\r\n")
        .arg(id)
        .arg(formName, folder, kod);
}

} // namespace

// Points the program's global folders at a temporary directory for the length of a test and puts
// them back afterwards. The tests drive TReportRun directly, with no form: set the code and key,
// register the datasets, then open them.
class ReportRunAlone : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        savedArchive = ReportsFolderSave;
        // Disk mode makes the run read scripts from ReportsFolder instead of the packed store, so
        // a file written by a test takes effect at once.
        PackedMode = false;
        ReportsFolder = temp.filePath(QStringLiteral("reports"));
        ReportsFolderSave = temp.filePath(QStringLiteral("archive"));
        // QFile::open creates a file but not its folder, so the archive folder has to exist before
        // a save callback writes into it.
        QDir().mkpath(ReportsFolderSave);
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), ReportsFolder + QStringLiteral("/SQL"));
        // "Sales" has the folder Fin, so its scripts belong in Fin/Sales; "Broken" has an empty
        // folder and its script lies in Broken directly under the reports folder.
        Write(QStringLiteral("Reports.list"),
              RunCatalogueLine(1, QStringLiteral("Sales"), QStringLiteral("Fin"), QStringLiteral("SALES")) +
                  RunCatalogueLine(2, QStringLiteral("Broken"), QString(), QStringLiteral("BROKEN")));
    }
    // The globals outlive the fixture, so they go back to their saved values here, and the script
    // store is emptied so that nothing loaded by one test is found by the next.
    void TearDown() override
    {
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        ReportsFolderSave = savedArchive;
        KorvelBin().Clear();
        FlowTest::TearDown();
    }

    void Write(const QString &relative, const QString &text)
    {
        const QString path = ReportsFolder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT leaves this helper but not the test that called it: the test is marked
        // as failed and runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed and flushed when it goes out of scope at the end of the helper, so a
        // run started after the call reads the full text.
        file.write(text.toUtf8());
    }

    // The two scripts of "Sales": the test's organisations (their names are
    // kept in capitals) with the filter's name, and the number of them.
    void WriteSalesScripts()
    {
        // Two quotes inside a script literal stand for one, so the SQL receives 'RUNALONE' in
        // single quotes. QuotedStr does the same for the variable's value, which would otherwise
        // land in the SQL as bare words.
        Write(QStringLiteral("Fin/Sales/Sales.sqlib"),
              QStringLiteral("Result := 'select name, ' + QuotedStr(FilterName) + ' as filt from org"
                             " where name starting with ''RUNALONE'' order by name';"));
        Write(QStringLiteral("Fin/Sales/Sales.sqlib1"),
              QStringLiteral("Result := 'select count(*) from org where name starting with ''RUNALONE''';"));
    }

    // Counts the whole table, so a test compares it with a count taken beforehand rather than with
    // a fixed number.
    int ArchiveCount() { return Scalar(QStringLiteral("select count(*) from reports")).toInt(); }

    QTemporaryDir temp;
    bool savedPacked = true;
    QString savedFolder;
    QString savedArchive;
};

TEST_F(ReportRunAlone, OpensEveryDatasetOfItsScriptsWithTheVariablesSet)
{
    // Created in the order B, A, so that the rows coming back as A, B show the script's "order by"
    // at work and not the order of insertion.
    for (const char *name : {"RunAlone B", "RunAlone A"})
        TFWPtr<TpdOrg>(NewOrg(QString::fromUtf8(name)));
    session->Commit();
    WriteSalesScripts();

    TReportRun run(session);
    run.ReportCode = QStringLiteral("SALES");
    run.FilterName = QStringLiteral("за май");
    // Registers a dataset for each script file found but runs nothing yet; the two files give two
    // main datasets, and with no _detail file the detail list stays empty.
    run.AddDatasets();
    ASSERT_EQ(run.MainDatasets.size(), 2u);
    EXPECT_TRUE(run.DetailDatasets.empty());
    run.OpenDatasets();

    TSQLQuery *rows = run.MainDatasets.at(0).get();
    ASSERT_TRUE(rows->Active());
    ASSERT_EQ(rows->RecordCount(), 2);
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("RUNALONE A"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("FILT"))->AsString(), QStringLiteral("за май"));
    rows->Next();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("RUNALONE B"));
    TSQLQuery *count = run.MainDatasets.at(1).get();
    ASSERT_TRUE(count->Active());
    EXPECT_EQ(count->Field(0)->AsString(), QStringLiteral("2"));

    // The variable reaches the SQL's parameters and the printed form too.
    ASSERT_NE(run.ScriptParams.FindParam(QStringLiteral("FilterName")), nullptr);
    EXPECT_EQ(run.ScriptParams.FindParam(QStringLiteral("FilterName"))->Value.toString(), QStringLiteral("за май"));
    QVariant printed;
    ASSERT_TRUE(run.PrintValue(QStringLiteral("FilterName"), printed));
    EXPECT_EQ(printed.toString(), QStringLiteral("за май"));
    EXPECT_EQ(run.PrintValues().value(QStringLiteral("FilterName")).toString(), QStringLiteral("за май"));
    EXPECT_FALSE(run.PrintValues().contains(QStringLiteral(" Параметры для печати"))) << "a category is no variable";
    // One OpenDatasets call counts as one refresh, though it opened two datasets.
    EXPECT_EQ(run.RefreshCount, 1);
}

TEST_F(ReportRunAlone, WritesTheArchiveRecordAndItsFileTogetherOrNeither)
{
    WriteSalesScripts();
    TReportRun run(session);
    run.ReportCode = QStringLiteral("SALES");
    // The key comes back as the DocID of the archive record below.
    run.ReportKey = QVariant::fromValue(TObjectID::fromInt(42));
    const int before = ArchiveCount();

    // The run chooses the path and the callback writes the prepared report there. The callback
    // returns void, which the ASSERT inside it requires.
    const TObjectID id = run.SaveArchiveRecord(QStringLiteral("Печать"), [](const QString &path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("prepared");
    });
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(ArchiveCount(), before + 1);
    TFWPtr<TpdReports> record(TPDObject::CreateById<TpdReports>(session, id));
    EXPECT_EQ(record->Name(), QStringLiteral("Sales name"));
    EXPECT_EQ(record->Oper(), QStringLiteral("Печать"));
    EXPECT_EQ(record->DocID(), TObjectID::fromInt(42));
    EXPECT_EQ(record->ReportDir(), ReportsFolderSave);
    EXPECT_TRUE(record->FileName().startsWith(QStringLiteral("Sales_"))) << record->FileName().toStdString();
    // The path is rebuilt from the stored record alone, so reading the bytes back shows that
    // folder and file name in the record lead to the file the callback wrote.
    QFile written(TReportRun::PreparedPath(*record));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("prepared"));

    // A file that cannot be written leaves no record behind.
    EXPECT_THROW(run.SaveArchiveRecord(QStringLiteral("Печать"),
                                       [](const QString &) { throw Exception(QStringLiteral("Диск полон")); }),
                 Exception);
    EXPECT_EQ(ArchiveCount(), before + 1);
    // Without an archive folder nothing is archived.
    ReportsFolderSave.clear();
    // The null identifier tells the caller that nothing was archived; this case is not an error
    // and throws nothing.
    EXPECT_TRUE(run.SaveArchiveRecord(QStringLiteral("Печать"), [](const QString &) {}).isNull());
    EXPECT_EQ(ArchiveCount(), before + 1);
}

TEST_F(ReportRunAlone, ReportsAScriptErrorAndAMissingEntryInItsOwnWords)
{
    // The semicolon is the first thing the compiler cannot accept. "Result" takes columns 1 to 6,
    // ":=" columns 8 and 9, and the semicolon column 11, hence "Position: 1:11" in the expected
    // message.
    Write(QStringLiteral("Broken/Broken.sqlib"), QStringLiteral("Result := ;"));
    TReportRun broken(session);
    broken.ReportCode = QStringLiteral("BROKEN");
    broken.AddDatasets();
    // Script paths are put together with backslashes after the reports folder, and the message
    // shows them that way, although the test wrote the file with forward slashes.
    const QString path = ReportsFolder + QStringLiteral("\\Broken\\Broken.sqlib");
    // EAbort has its own handler ahead of Exception, so that an abort carrying no message for the
    // user is told apart from the error expected here.
    try {
        broken.OpenDatasets();
        ADD_FAILURE() << "a script that does not compile ran";
    } catch (const EAbort &) {
        ADD_FAILURE() << "a compile error was silent";
    } catch (const Exception &error) {
        // The engine's words, then where: the form shows this text as it is.
        EXPECT_EQ(error.message(), QStringLiteral("Ожидается выражение, найдено ';'\r\nFile: ") + path +
                                       QStringLiteral(" Position: 1:11"));
    }
    EXPECT_FALSE(broken.MainDatasets.at(0)->Active());

    TReportRun missing(session);
    missing.ReportCode = QStringLiteral("NOSUCH");
    try {
        // The catalogue lookup happens during registration, so an unknown code fails here, before
        // any dataset is added or opened.
        missing.AddDatasets();
        ADD_FAILURE() << "a report missing from the catalogue ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Oтчет NOSUCH не настроен"));
    }
    EXPECT_TRUE(missing.MainDatasets.empty());
}
