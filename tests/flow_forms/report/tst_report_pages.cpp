// The grid, pivot, chart and spreadsheet pages of the report runner against
// a reports folder on disk and the embedded database: sheets and their
// files, the settings version, exports read back, the pivot, the chart's
// pages, the spreadsheet's round trip and opening a document from a row.

#include "report/flow_base_report_pattern_int.h"
#include "flow_forms_fixture.h"
#include "report/flow_report_chart_page.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_pivot.h"
#include "report/flow_report_sheet.h"
#include "report/flow_report_sql_page.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

#include "fw_user_dialogs.h"
#include "source_folder.h"
#include "txt/fw_codepage.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "rs_storage.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUndoStack>
#include <QValueAxis>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Scripted file dialogs for the tests: no window opens, the answers come from fields a test sets
// beforehand, and what the code asked for is kept in lists the test reads afterwards. The lists
// grow through the whole test, so a test that compares a complete list clears it first or expects
// the earlier calls in it.
class FakeFileDialogs : public IListFileDialogs
{
public:
    bool InputText(QWidget *, const QString &caption, const QString &prompt, QString &value) override
    {
        // Recorded before the answer is looked up, so a cancelled prompt counts too. The value is
        // the text offered to the user: renaming the sheet "Второй" is recorded as "Изменение
        // названия листа: Новое название листа: Второй".
        inputs << caption + QStringLiteral(": ") + prompt + QStringLiteral(": ") + value;
        // An exhausted queue acts as Cancel: false is returned and the caller's value is left
        // untouched. This also ends a caller that asks again after a bad answer, once the answers
        // run out.
        if (answers.isEmpty())
            return false;
        value = answers.takeFirst();
        return true;
    }
    QString SaveFile(QWidget *, const QString &, const QString &filter, int &filterIndex) override
    {
        filters << filter;
        // The chosen filter is reported back through the reference, as a real dialog would do; 1
        // unless a test sets another.
        filterIndex = saveFilter;
        return saveName;
    }
    QString SaveFileIn(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex,
                       const QString &start) override
    {
        // Only this entry point records a start folder, so an entry in starts also shows that the
        // caller went through SaveFileIn and not through SaveFile.
        starts << start;
        return SaveFile(owner, caption, filter, filterIndex);
    }
    QString OpenZip(QWidget *) override { return QString(); }
    void OpenFile(const QString &fileName) override { opened << fileName; }

    QStringList starts;
    QStringList answers;
    QStringList inputs;
    QString saveName;
    int saveFilter = 1;
    QStringList filters;
    QStringList opened;
};

// id, FormName, Name, Info, IsGrid, IsReport, PDClass, FolderName, IsWeb,
// Kod, FrfPath, IsBin, IsPivotGrid, IsChart, TypeSession, IsCanEdit,
// Version, FormSettings, IsDbf.
QString Entry(int id, const QString &formName, const QString &kod)
{
    // The two-argument arg() fills both names in one pass, and %2 serves the form name and the
    // start of the display name. Entry(1, "Sales", "SALES") gives FormName "Sales", Name "Sales
    // name", Kod "SALES" in folder "Fin", with the grid, pivot, chart and Dbf flags set to 1.
    // Empty fields keep their tabs, because a field is known by its position.
    return QStringLiteral("%1\t%2\t%2 name\t\t1\t0\t\tFin\t0\t%3\t\t0\t1\t1\t0\t0\t1.0\t\t1")
        .arg(id)
        .arg(formName, kod);
}

// A column line: name, field, column type, AddToPivot, ShowInPivot, pivot area.
QString Column(int num, const QString &name, const QString &field, int type, int add, int show, int area)
{
    // Each arg() call fills the lowest place number still left, so the calls must stay in this
    // order. The number goes in twice, as the first and the seventh field. The area codes the
    // tests rely on are 1 for columns, 2 for rows and 4 for data; the other codes used here, 3 and
    // 7, end up as filters.
    return QStringLiteral("%1\t%2\t%3\t80\t\t0\t%1\t%4\t0\t0\t\t\t0\t0\t0\t2\t%5\t%6\t%7")
        .arg(num)
        .arg(name, field)
        .arg(type)
        .arg(add)
        .arg(show)
        .arg(area);
}

// A script whose Result is the query text, hence the doubled quotes. rdb$database holds one row in
// Firebird, so each select adds exactly one. The amounts are 10.5 for A/X, 2 for A/Y and 4 for
// B/X, which gives the totals used below: 16.5 in all, 12.5 for group A, 12.5 for process 7 and 4
// for process 8. Row 2 has DOC_ID 0, a row without a document. Changing a value here changes the
// expected sums in many tests.
const char *const SalesRows = "Result := 'select 1 as ID, ''A'' as GRP, ''X'' as KIND, 10.5 as SUMMA, 5 as DOC_ID, "
                              "7 as FLOW_PROC_IN_ID from rdb$database union all "
                              "select 2, ''A'', ''Y'', 2, 0, 7 from rdb$database union all "
                              "select 3, ''B'', ''X'', 4, 6, 8 from rdb$database';";

} // namespace

// Gives each test a fresh reports folder with two reports, an empty output folder and scripted
// dialogs. Forms are created by the tests themselves through the helpers, so a test can still add
// or replace report files before the form reads them.
class ReportPages : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(reports.isValid());
        // PackedMode and ReportsFolder are globals that outlive the test, so their values are
        // taken before they are overwritten and put back in TearDown.
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        PackedMode = false;
        ReportsFolder = reports.path();
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        // The last field of Entry is the code the form is created by: SALES and NOPROC are what
        // Form() accepts. The folder and form name in the same line lead to the files below,
        // "Fin/Sales/Sales.*" and "Fin/NoProc/NoProc.*".
        Write(QStringLiteral("Reports.list"), Entry(1, QStringLiteral("Sales"), QStringLiteral("SALES")) + "\r\n" +
                                                  Entry(2, QStringLiteral("NoProc"), QStringLiteral("NOPROC")) +
                                                  "\r\n");
        Write(QStringLiteral("Fin/Sales/Sales.sqlib"), QString::fromUtf8(SalesRows));
        // This query has a document number but no FLOW_PROC_IN_ID column, which is the difference
        // the document actions are tested on. It also gets no column list.
        Write(QStringLiteral("Fin/NoProc/NoProc.sqlib"),
              QStringLiteral("Result := 'select 1 as ID, 5 as DOC_ID from rdb$database';"));
        // The six lines cover the cases of the pivot: a row, a column and a data field, DOC_ID
        // which is not added at all, FLOW_PROC_IN_ID with an area code outside the known ones, and
        // ID which is added but hidden. The order matters, since the pivot fields are expected in
        // the order of this list.
        Write(QStringLiteral("Fin/Sales/Sales.column"),
              QStringList{Column(1, QStringLiteral("Группа"), QStringLiteral("GRP"), 0, 1, 1, 2),
                          Column(2, QStringLiteral("Вид"), QStringLiteral("KIND"), 0, 1, 1, 1),
                          Column(3, QStringLiteral("Сумма"), QStringLiteral("SUMMA"), 1, 1, 1, 4),
                          Column(4, QStringLiteral("Док"), QStringLiteral("DOC_ID"), 0, 0, 0, 0),
                          Column(5, QStringLiteral("Процесс"), QStringLiteral("FLOW_PROC_IN_ID"), 0, 1, 1, 7),
                          Column(6, QStringLiteral("Номер"), QStringLiteral("ID"), 0, 1, 0, 3)}
                  .join(QStringLiteral("\r\n")));
        // Both setters receive the address of a fixture member, so TearDown has to take them out
        // again before the fixture is destroyed.
        SetListFileDialogs(&files);
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        // A hook set by a test may hold references to that test's local variables. GoogleTest runs
        // TearDown even after a failed ASSERT has left the test body, so the reset belongs here
        // and not at the end of the test.
        SetReportOpenDocumentHook(nullptr);
        SetUserDialogs(nullptr);
        SetListFileDialogs(nullptr);
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        FlowTest::TearDown();
    }

    // Scripts are UTF-8; column lists are Windows-1251 like every settings list.
    void Write(const QString &relative, const QString &text)
    {
        const QString path = reports.filePath(relative);
        // QFile creates the file but not its folders, so the report's folder is made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A fatal assertion leaves just this helper. The failure is recorded, but the calling test
        // or SetUp goes on with its next line.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The extension alone decides the encoding, compared case-sensitively; Reports.list and
        // the scripts take the UTF-8 branch.
        file.write(relative.endsWith(QLatin1String(".column")) ? ToCp1251(text) : text.toUtf8());
    }

    // Creates the form without showing it, and the caller owns it. Tests of what happens on show,
    // or of parts that need no window, start here; the others use ShownOnGrid or ShownOn.
    std::unique_ptr<TFormBaseReportPatternInt> Form(const QString &code = QStringLiteral("SALES"))
    {
        return std::unique_ptr<TFormBaseReportPatternInt>(
            TFormBaseReportPatternInt::Create(nullptr, session, code, QStringLiteral("DEF")));
    }
    // A shown form on its grid page with the data loaded.
    std::unique_ptr<TFormBaseReportPatternInt> ShownOnGrid(const QString &code = QStringLiteral("SALES"))
    {
        auto form = Form(code);
        form->show();
        form->ActivatePage(TFormBaseReportPatternInt::PageGridCaption);
        return form;
    }
    // A shown form on one of its pages.
    std::unique_ptr<TFormBaseReportPatternInt> ShownOn(const QString &page)
    {
        auto form = Form();
        form->show();
        form->ActivatePage(page);
        return form;
    }
    QString LayoutFolder() const
    {
        // The last part is the report's form name, not its code, and it is fixed to "Sales": the
        // path does not hold for a form created with NOPROC.
        return FormFolder + QStringLiteral("/Form/") + CurrentUserName() + QStringLiteral("/Sales");
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a missing export shows up as a failed
        // content check in the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The sheet XML of a workbook as another program reads it.
    static QString UnzipSheet(const QString &workbook)
    {
        QProcess unzip;
        // Needs the unzip program on the path. With -p both parts are written to standard output
        // one after the other, so a single contains() can look for numbers in the sheet and for
        // texts in the shared strings. If the program cannot run, the result is empty and the
        // checks on it fail.
        unzip.start(QStringLiteral("unzip"),
                    {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml"),
                     QStringLiteral("xl/sharedStrings.xml")});
        unzip.waitForFinished(30000);
        return QString::fromUtf8(unzip.readAllStandardOutput());
    }

    QTemporaryDir reports;
    QTemporaryDir output;
    FakeFileDialogs files;
    ScriptedDialogs dialogs;
    bool savedPacked = true;
    QString savedFolder;
};

TEST(ReportSheetNames, ASheetNameNeverSteersThePath)
{
    const struct
    {
        const char *sheet;
        const char *file;
    } cases[] = {
        {"Все", "Все"},      {"../../etc", ".._.._etc"},    {"..", "__"}, {".", "_"},
        {"a/b\\c", "a_b_c"}, {"a:b*c?\"<>|", "a_b_c_____"}, {"  ", "__"}, {"tab\tx", "tab_x"},
    };
    // Separators, reserved characters, blanks at the ends and control characters are replaced one
    // for one, so the length stays: the five characters after "c" in the sixth case become five
    // underscores. Dots survive beside other text, as in ".._.._etc", but a name of dots alone is
    // replaced, because "." and ".." are folders.
    for (const auto &c : cases)
        EXPECT_EQ(SheetFileNamePart(QString::fromUtf8(c.sheet)), QString::fromUtf8(c.file)) << c.sheet;
    // The limit is counted in UTF-8 bytes, not in characters, because many file systems limit a
    // name by its bytes. 400 Latin letters are 400 bytes and must be cut to 250 or fewer.
    EXPECT_LE(SheetFileNamePart(QString(400, QLatin1Char('x'))).toUtf8().size(), 250);
}

TEST_F(ReportPages, SheetCommandsFollowTheirRules)
{
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    EXPECT_EQ(page->ListSet()->Tabs(), QStringList{QStringLiteral("Все")});
    // An empty name is asked again silently, a duplicate with a message.
    files.answers = {QStringLiteral("  "), QStringLiteral(" Все "), QStringLiteral(" Второй ")};
    // One call uses up all three answers: "  " is empty after trimming and is asked again, " Все "
    // trims to a name already taken and brings the message, " Второй " is accepted and stored
    // without its blanks. That makes three prompts and one message.
    page->NewSheet();
    EXPECT_EQ(files.inputs.size(), 3);
    EXPECT_TRUE(files.inputs.at(0).startsWith(QStringLiteral("Новый лист: Название нового листа")));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Лист с таким названием уже существует")});
    EXPECT_EQ(page->ListSet()->Tabs(), (QStringList{QStringLiteral("Все"), QStringLiteral("Второй")}));
    EXPECT_EQ(page->ListSet()->currentIndex(), 1);
    // Switching saved the sheet left.
    EXPECT_TRUE(QFile::exists(LayoutFolder() + QStringLiteral("/Все.grid")));

    files.inputs.clear();
    files.answers = {QStringLiteral("../Третий")};
    page->RenameSheet();
    EXPECT_EQ(files.inputs, QStringList{QStringLiteral("Изменение названия листа: Новое название листа: Второй")});
    // The tab keeps the name exactly as typed; it is changed only where a file name is made from
    // it.
    EXPECT_EQ(page->ListSet()->tabText(1), QStringLiteral("../Третий"));
    // The second argument is the index of the sheet that is left out of the comparison, so a sheet
    // does not collide with its own name when it is renamed.
    EXPECT_TRUE(page->IsSheetNameFree(QStringLiteral("../Третий"), 1));
    // The renamed sheet writes inside the form's folder.
    page->SaveListSettings(QStringLiteral("../Третий"));
    EXPECT_TRUE(QFile::exists(LayoutFolder() + QStringLiteral("/.._Третий.grid")));
    // This is where the raw name would have led: "Sales/../Третий.grid" is one level up, in the
    // user's folder.
    EXPECT_FALSE(
        QFile::exists(FormFolder + QStringLiteral("/Form/") + CurrentUserName() + QStringLiteral("/Третий.grid")));

    // Delete asks; No keeps the sheet, Yes erases its stored values.
    EXPECT_TRUE(form->rsStorage->ValueExists(QStringLiteral("\\Config\\Все\\dxPrintStyleManager")));
    // Deleting works on the current sheet, so "Все" is selected first; after the rename the other
    // one was current.
    page->ListSet()->setCurrentIndex(0);
    dialogs.answers = {mrNo};
    page->DeleteSheet();
    EXPECT_EQ(page->ListSet()->count(), 2);
    EXPECT_EQ(dialogs.questions.last(), QStringLiteral("Вопрос: Удалить лист?"));
    dialogs.answers = {mrYes};
    page->DeleteSheet();
    EXPECT_EQ(page->ListSet()->Tabs(), QStringList{QStringLiteral("../Третий")});
    // The same value was checked to exist before the deletion, so its absence here shows it was
    // erased and not merely never written.
    EXPECT_FALSE(form->rsStorage->ValueExists(QStringLiteral("\\Config\\Все\\dxPrintStyleManager")));
    EXPECT_TRUE(QFile::exists(LayoutFolder() + QStringLiteral("/Все.grid"))) << "the file stays on disk";
    // The last sheet goes nowhere, without a question.
    const int asked = int(dialogs.questions.size());
    // The number of questions is compared with the count taken just before, since the two earlier
    // deletions have already left their questions in the list.
    page->DeleteSheet();
    EXPECT_EQ(page->ListSet()->count(), 1);
    EXPECT_EQ(dialogs.questions.size(), asked);
}

// The same report is opened twice. The inner block destroys the first form, so the second one can
// get its widths, tab order and current sheet only from what was stored.
TEST_F(ReportPages, EverySheetKeepsItsLayoutAfterReopening)
{
    {
        auto form = ShownOnGrid();
        TReportGridPage *page = form->GridPage;
        TGridView *grid = page->Grid();
        const int summa = grid->FindColumn(QStringLiteral("SUMMA"));
        // Column 0 holds the row number, so a data column is found at a higher index.
        ASSERT_GT(summa, 0);
        grid->SetColumnWidth(summa, 123);
        files.answers = {QStringLiteral("Узкий")};
        // Creating a sheet leaves "Все" and thereby saves it with the width 123. The next width,
        // 45, then belongs to the new sheet alone.
        page->NewSheet();
        grid->SetColumnWidth(summa, 45);
        page->ListSet()->moveTab(1, 0); // dragged to the front
        EXPECT_EQ(page->ShownSheet(), QStringLiteral("Узкий"));
        // Closing has to store the sheet on screen and the tab order. The second form expects 45
        // for "Узкий" and finds that sheet at the front.
        form->close();
    }
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    EXPECT_EQ(page->ListSet()->Tabs(), (QStringList{QStringLiteral("Узкий"), QStringLiteral("Все")}));
    EXPECT_EQ(page->ListSet()->currentIndex(), 0);
    const int summa = page->Grid()->FindColumn(QStringLiteral("SUMMA"));
    EXPECT_EQ(page->Grid()->ColumnWidth(summa), 45);
    page->ListSet()->setCurrentIndex(1);
    EXPECT_EQ(page->Grid()->ColumnWidth(summa), 123);
}

TEST_F(ReportPages, LayoutFolderErrorsFailSavesAndAreIgnoredOnLoad)
{
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    const QString saved = FormFolder;
    // The folder is never created. Saving must report that, while loading the same sheet passes
    // silently, so a user without a layout folder can still open the report.
    FormFolder = output.filePath(QStringLiteral("missing"));
    try {
        page->SaveListSettings(QStringLiteral("Все"));
        // Reached only if nothing was thrown. The try block is used instead of EXPECT_THROW
        // because the text of the message is checked as well.
        ADD_FAILURE() << "saved without a folder";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не задана директория ") + FormFolder);
    }
    EXPECT_NO_THROW(page->LoadListSettings(QStringLiteral("Все")));
    // A file where the user's folder should be.
    FormFolder = output.path();
    // An ordinary file named "Form" occupies the place of the folder, so no subfolder can be
    // created under it, whatever rights the test runs with.
    QFile blocker(output.filePath(QStringLiteral("Form")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        page->SaveListSettings(QStringLiteral("Все"));
        ADD_FAILURE() << "saved through a file";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Невозможно создать директорию ")))
            << error.message().toStdString();
    }
    // FormFolder is a global, and the rest of the test needs the real folder again to find the
    // layout file.
    FormFolder = saved;
    // A damaged layout file gives way to the designed layout, as in the lists.
    const QString layout = page->GetLayoutFileName(QStringLiteral("Все"));
    {
        // The inner block closes the file, which writes its bytes out before the layout is loaded.
        QFile damaged(layout);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x01 not a layout");
    }
    const int columns = page->Grid()->ColumnCount();
    EXPECT_NO_THROW(page->LoadListSettings(QStringLiteral("Все")));
    EXPECT_EQ(page->Grid()->ColumnCount(), columns);
    // The unreadable file is removed by the load, so the next one does not meet it again.
    EXPECT_FALSE(QFile::exists(layout));
    // Damaged stored print settings leave the designed ones.
    form->rsStorage->WriteBinary(QStringLiteral("\\Config\\Все\\dxPrintStyleManager"), "garbage");
    // Unlike "garbage", this text has a key and a number, but the number of copies is negative. It
    // must be refused too and leave the default printer settings.
    form->rsStorage->WriteBinary(QStringLiteral("\\Config\\Все\\dxComponentPrinter"), "copies=-3\n");
    page->LoadListSettings(QStringLiteral("Все"));
    EXPECT_EQ(page->PageSettings, TReportPageSettings());
    EXPECT_EQ(page->PrinterSettings, TReportPrinterSettings());
    // The four margins differ from one another, so two of them swapped in the text form would make
    // the comparison fail, just as a dropped value would.
    TReportPageSettings a4{QPageSize::A4, true, QMarginsF(5, 6, 7, 8)};
    TReportPageSettings read;
    ASSERT_TRUE(read.FromText(a4.ToText()));
    EXPECT_EQ(read, a4);
}

TEST_F(ReportPages, ANewRevisionErasesTheStoredSettings)
{
    {
        auto form = Form();
        // Both values are written before show(), because the version is compared when the form is
        // shown. "0.1" differs from the form's own revision, so the stored print settings go and
        // the current revision, trimmed, is written in place of the old one.
        form->rsStorage->WriteString(QStringLiteral("\\Config\\Version"), QStringLiteral("$Revision:0.1$"));
        form->rsStorage->WriteBinary(QStringLiteral("\\Config\\Все\\dxPrintStyleManager"), "paper=A4\n");
        form->show();
        EXPECT_FALSE(form->rsStorage->ValueExists(QStringLiteral("\\Config\\Все\\dxPrintStyleManager")));
        EXPECT_EQ(form->rsStorage->ReadString(QStringLiteral("\\Config\\Version"), QString()),
                  GetRevisionNumber(TFormBaseReportPatternInt::GetRevision()).trimmed());
    }
}

TEST_F(ReportPages, GridSavesInFourFormatsAndNothingElse)
{
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    // ".xls" typed: written as a workbook all the same.
    files.saveName = output.filePath(QStringLiteral("grid.xls"));
    // The answer to the question whether to open the saved file; Yes sends the workbook to
    // OpenFile, where files.opened records it.
    dialogs.answers = {mrYes};
    page->SaveToFile();
    EXPECT_TRUE(files.filters.last().contains(QStringLiteral("*.xlsx")));
    const QString workbook = output.filePath(QStringLiteral("grid.xlsx"));
    ASSERT_TRUE(QFile::exists(workbook));
    EXPECT_EQ(dialogs.questions.last(), QStringLiteral("Вопрос: Открыть файл ?"));
    EXPECT_EQ(files.opened, QStringList{workbook});
    const QList<TXlsxCell> cells = ReadXlsxCells(workbook);
    QStringList texts;
    for (const TXlsxCell &cell : cells)
        if (cell.Row == 0)
            texts << cell.Value.toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Сумма")));
    bool sum = false;
    // The type is checked along with the value, so 10.5 written as text would not pass.
    for (const TXlsxCell &cell : cells)
        sum = sum || (cell.Value.typeId() == QMetaType::Double && cell.Value.toDouble() == 10.5);
    EXPECT_TRUE(sum);
    // Read once more with an outside program. ReadXlsxCells belongs to the same code base as the
    // writer, and a mistake shared by both would not show up there.
    const QString xml = UnzipSheet(workbook);
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>10.5</v>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("Сумма")));

    // Text: "|" at both ends, tabs between; no question answered: nothing opened.
    const QString text = output.filePath(QStringLiteral("grid.txt"));
    ASSERT_TRUE(page->ExportTo(text));
    const QStringList lines = QString::fromUtf8(ReadAll(text)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One heading line and three data rows. The empty piece after the last line end is dropped by
    // the split.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1Char('|')) && lines.at(1).endsWith(QLatin1Char('|')));
    EXPECT_TRUE(lines.at(1).contains(QLatin1Char('\t')));
    ASSERT_TRUE(page->ExportTo(output.filePath(QStringLiteral("grid.html"))));
    EXPECT_TRUE(ReadAll(output.filePath(QStringLiteral("grid.html"))).contains("<table"));
    ASSERT_TRUE(page->ExportTo(output.filePath(QStringLiteral("grid.xml"))));
    EXPECT_TRUE(ReadAll(output.filePath(QStringLiteral("grid.xml"))).contains("<table>"));
    // Another or differently written extension writes nothing.
    for (const char *name : {"grid.csv", "grid.TXT", "grid"}) {
        // The extension picks the format and is compared case-sensitively: "grid.txt" was written
        // above, "grid.TXT" is refused. The false result and the missing file are both checked, so
        // a refused export leaves no empty file behind.
        EXPECT_FALSE(page->ExportTo(output.filePath(QString::fromLatin1(name)))) << name;
        EXPECT_FALSE(QFile::exists(output.filePath(QString::fromLatin1(name)))) << name;
    }
}

TEST_F(ReportPages, PrintoutsTakeTheTitleBandsAndUserName)
{
    // Written before the form is created, since the form reads the report's files. The script's
    // Result becomes the text of the title panel.
    Write(QStringLiteral("Fin/Sales/Sales.memo"), QStringLiteral("Result := 'Продажи за год';"));
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    // Asks whether the panel would be visible inside the form, which does not depend on the state
    // of the form's own window.
    EXPECT_TRUE(page->TitlePanel()->isVisibleTo(form.get()));
    EXPECT_EQ(page->Memo()->toPlainText(), QStringLiteral("Продажи за год"));
    const QString html = page->PrintHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("Продажи за год")));
    EXPECT_EQ(page->PageSettings.Paper, QPageSize::Letter);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output.filePath(QStringLiteral("grid.pdf")));
    page->Print(&printer);
    EXPECT_TRUE(ReadAll(output.filePath(QStringLiteral("grid.pdf"))).startsWith("%PDF"));
    // Read after printing: the paper of the page settings has to end up on the printer that was
    // passed in.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
}

TEST_F(ReportPages, PivotFieldsComeFromTheColumnList)
{
    // The form is not shown here; the fields are built from the report's column list alone.
    auto form = Form();
    TpdReportColumnList *columns = form->Run().GetColumnList();
    ASSERT_NE(columns, nullptr);
    const QList<TPivotField> fields = BuildPivotFields(columns);
    ASSERT_EQ(fields.size(), 5) << "DOC_ID is not added";
    EXPECT_EQ(fields.at(0), (TPivotField{"GRP", "Группа", true, TPivotArea::Row, QString()}));
    EXPECT_EQ(fields.at(1), (TPivotField{"KIND", "Вид", true, TPivotArea::Column, QString()}));
    // SUMMA is the one column of type 1 in the list and the one field with a number format; the
    // columns of type 0 get an empty one.
    EXPECT_EQ(fields.at(2), (TPivotField{"SUMMA", "Сумма", true, TPivotArea::Data, ",0.######"}));
    EXPECT_EQ(fields.at(3), (TPivotField{"FLOW_PROC_IN_ID", "Процесс", true, TPivotArea::Filter, QString()}))
        << "an area of another value stays the filter area";
    EXPECT_EQ(fields.at(4), (TPivotField{"ID", "Номер", false, TPivotArea::Filter, QString()}));
    // The expected text comes from QLocale, so the test does not depend on which character
    // separates the thousands. The pattern allows up to six decimals and drops unused ones: 1234.5
    // keeps one, and 2 is shown without a decimal sign.
    EXPECT_EQ(FormatPivotNumber(1234.5, QStringLiteral(",0.######")),
              QLocale(QLocale::Russian).toString(1234.5, 'f', 1));
    EXPECT_EQ(FormatPivotNumber(2, QStringLiteral(",0.######")), QStringLiteral("2"));
}

TEST_F(ReportPages, PivotSumsFiltersExportsAndFeedsTheChart)
{
    auto form = Form();
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    TPivotModel *model = form->PivotPage->Model();
    ASSERT_NE(form->PivotPage->Chart(), nullptr) << "the chart page is on";
    EXPECT_EQ(model->ColumnKeys(), (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
    // Sum takes the row keys, the column key and the index of the data field, and an empty key
    // stands for the total: 10.5 + 2 + 4 = 16.5 here. The lines below narrow it to A (12.5), to A
    // with Y (2) and to B with Y, a pair without rows, which gives 0.
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 16.5);
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("A")}, QString(), 0), 12.5);
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("A")}, QStringLiteral("Y"), 0), 2);
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("B")}, QStringLiteral("Y"), 0), 0);
    EXPECT_EQ(model->rowCount(), 3) << "A, B and the grand total";
    EXPECT_EQ(model->index(2, 0).data().toString(), QStringLiteral("Общий итог"));
    EXPECT_FALSE(form->PivotPage->Chart()->chart()->series().isEmpty());

    // The shown filter field offers its values; a choice filters the sums.
    EXPECT_EQ(form->PivotPage->FilterBox(QStringLiteral("ID")), nullptr) << "a hidden field offers nothing";
    QComboBox *process = form->PivotPage->FilterBox(QStringLiteral("FLOW_PROC_IN_ID"));
    ASSERT_NE(process, nullptr);
    // "(Все)" first, then the two distinct values 7 and 8.
    ASSERT_EQ(process->count(), 3);
    EXPECT_EQ(process->itemText(0), QStringLiteral("(Все)"));
    process->setCurrentIndex(process->findText(QStringLiteral("7")));
    // Setting the index in code does not emit activated, which Qt sends for a choice by the user,
    // so the test emits it itself. Process 7 has the rows 10.5 and 2, hence 12.5.
    emit process->activated(process->currentIndex());
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 12.5);
    EXPECT_TRUE(form->PivotPage->Model()->Html(QString()).contains(QStringLiteral("Процесс: 7")));
    process->setCurrentIndex(0);
    emit process->activated(0);
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 16.5);

    // A name without an extension; the page adds ".xlsx" itself.
    files.saveName = output.filePath(QStringLiteral("pivot"));
    dialogs.answers = {mrNo};
    form->PivotPage->SaveToFile();
    const QString workbook = output.filePath(QStringLiteral("pivot.xlsx"));
    ASSERT_TRUE(QFile::exists(workbook));
    EXPECT_TRUE(files.opened.isEmpty());
    bool total = false;
    for (const TXlsxCell &cell : ReadXlsxCells(workbook))
        total = total || (cell.Value.toString() == QStringLiteral("Общий итог") && cell.Column == 0);
    EXPECT_TRUE(total);
    EXPECT_TRUE(UnzipSheet(workbook).contains(QStringLiteral("<v>16.5</v>")));
}

TEST_F(ReportPages, ChartPagesAndPrintsEveryPage)
{
    auto form = Form();
    TReportChartPage *chart = form->ChartPage;
    ASSERT_NE(chart, nullptr);
    // A chart without any series still counts as one page, with all four page buttons off.
    form->UpdateChartPage();
    EXPECT_EQ(chart->PageLabel()->text(), QStringLiteral("  Страница 1 из 1 "));
    for (const char *name : {"tbChartFirst", "tbChartPrev", "tbChartNext", "tbChartLast"})
        EXPECT_FALSE(chart->Action(QString::fromLatin1(name))->isEnabled()) << name;

    auto *series = new QLineSeries();
    // 25 points with x from 0 to 24. At 10 points a page that makes pages of 10, 10 and 5, and
    // page 2 begins at x = 10, which the axis minimum shows.
    for (int k = 0; k < 25; ++k)
        series->append(k, k * k);
    chart->Chart()->addSeries(series);
    auto *axis = new QValueAxis();
    chart->Chart()->addAxis(axis, Qt::AlignBottom);
    // Qt attaches an axis only if the series and the axis already belong to the chart, so this
    // comes after addSeries and addAxis.
    series->attachAxis(axis);
    chart->SetPointsPerPage(10);
    EXPECT_EQ(chart->PageCount(), 3);
    EXPECT_FALSE(chart->Action(QStringLiteral("tbChartPrev"))->isEnabled());
    EXPECT_TRUE(chart->Action(QStringLiteral("tbChartNext"))->isEnabled());
    chart->Action(QStringLiteral("tbChartNext"))->trigger();
    EXPECT_EQ(chart->PageLabel()->text(), QStringLiteral("  Страница 2 из 3 "));
    EXPECT_DOUBLE_EQ(axis->min(), 10);
    EXPECT_TRUE(chart->Action(QStringLiteral("tbChartFirst"))->isEnabled());
    chart->Action(QStringLiteral("tbChartLast"))->trigger();
    EXPECT_EQ(chart->Page(), 3);
    EXPECT_FALSE(chart->Action(QStringLiteral("tbChartLast"))->isEnabled());
    // The middle page is chosen so that the check after printing can tell a return to it from
    // staying on the last page or jumping to the first.
    chart->SetPage(2);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(output.filePath(QStringLiteral("chart.pdf")));
    chart->Print(&printer);
    EXPECT_EQ(chart->Page(), 2) << "back to the page shown";
    // The line end after "/Page" keeps the "/Pages" tree node out of the count. Either kind of
    // line end may follow, so the two counts are added.
    EXPECT_EQ(ReadAll(output.filePath(QStringLiteral("chart.pdf"))).count("/Type /Page\n") +
                  ReadAll(output.filePath(QStringLiteral("chart.pdf"))).count("/Type /Page\r"),
              3);
}

TEST_F(ReportPages, SpreadsheetRoundTripWithFormats)
{
    auto form = Form();
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageExcelCaption);
    TReportSheetPage *page = form->SheetPage;
    EXPECT_EQ(page->Status()->text(), QStringLiteral("Обычный режим"));
    // The grid went to "<reports folder>\Fin\Sales" as a workbook and came back.
    EXPECT_EQ(page->ExportFile(), reports.path() + QStringLiteral("/Fin/Sales.xlsx"));
    ASSERT_TRUE(QFile::exists(page->ExportFile()));
    // Row 0 holds the headings, in bold, and row 1 the first data row, whose third column is
    // SUMMA. The value has passed through the workbook file to get here.
    EXPECT_EQ(page->Sheet()->CellAt(1, 2).Value.toDouble(), 10.5);
    EXPECT_TRUE(page->Sheet()->CellAt(0, 0).Bold);

    TReportSheet *sheet = page->Sheet();
    sheet->setItem(5, 1, new QTableWidgetItem(QStringLiteral("1234.5")));
    sheet->setItem(5, 2, new QTableWidgetItem(QStringLiteral("Итог")));
    sheet->clearSelection();
    // ApplyFormat works on the selected cells, so the selection is cleared before each range;
    // otherwise the second format would fall on the number too. The table takes ownership of the
    // items set above.
    sheet->setRangeSelected(QTableWidgetSelectionRange(5, 1, 5, 1), true);
    sheet->ApplyFormat({QStringLiteral("#,##0.00"), true, false, TXlsxAlign::Right});
    sheet->clearSelection();
    sheet->setRangeSelected(QTableWidgetSelectionRange(5, 2, 5, 2), true);
    sheet->ApplyFormat({QString(), false, true, TXlsxAlign::Center});

    files.saveName = output.filePath(QStringLiteral("sheet"));
    dialogs.answers = {mrYes};
    page->SaveSheet();
    const QString file = output.filePath(QStringLiteral("sheet.xlsx"));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(files.opened, QStringList{file});
    // A new sheet is loaded from the file, so nothing checked below can come from the page's
    // memory. The text "1234.5" comes back as a number, and each cell has just its own format.
    TReportSheet again;
    again.LoadFromFile(file);
    const TXlsxCell number = again.CellAt(5, 1);
    EXPECT_EQ(number.Value.toDouble(), 1234.5);
    EXPECT_EQ(number.NumberFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(number.Bold);
    EXPECT_FALSE(number.Italic);
    EXPECT_EQ(number.Align, TXlsxAlign::Right);
    const TXlsxCell text = again.CellAt(5, 2);
    EXPECT_EQ(text.Value.toString(), QStringLiteral("Итог"));
    EXPECT_TRUE(text.Italic);
    EXPECT_EQ(text.Align, TXlsxAlign::Center);
    const QString xml = UnzipSheet(file);
    EXPECT_TRUE(xml.contains(QStringLiteral("<v>1234.5</v>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("Итог")));

    // Not a workbook: a clear error.
    QFile broken(output.filePath(QStringLiteral("broken.xlsx")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a zip");
    broken.close();
    EXPECT_THROW(ReadXlsxCells(broken.fileName()), Exception);
}

TEST_F(ReportPages, OpenDocumentGoesThroughTheControllerHook)
{
    QList<TReportDocumentRequest> opened;
    SetReportOpenDocumentHook([&](const TReportDocumentRequest &request) { opened << request; });
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    EXPECT_TRUE(page->Action(QStringLiteral("aShowDoc"))->isEnabled());
    EXPECT_EQ(page->Action(QStringLiteral("aShowDoc"))->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(page->Action(QStringLiteral("aEditDoc"))->shortcut(), QKeySequence(Qt::Key_F4));
    TDataSet *data = page->Grid()->DataSet();
    data->First();
    // The document and process numbers are taken from the dataset's current row, the first:
    // document 5, process 7. Kind 2 is opened without automatic commit and stays open after
    // editing; kind 1 has both flags the other way round.
    page->OpenDocument(2);
    page->OpenDocument(1);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].Kind, 2);
    EXPECT_EQ(opened[0].DocumentID, TObjectID::fromInt(5));
    EXPECT_EQ(opened[0].ProcessInID, TObjectID::fromInt(7));
    EXPECT_FALSE(opened[0].AutoCommit);
    EXPECT_TRUE(opened[0].NoCloseAfterEdit);
    EXPECT_EQ(opened[1].Kind, 1);
    EXPECT_TRUE(opened[1].AutoCommit);
    EXPECT_FALSE(opened[1].NoCloseAfterEdit);
    // A row with DOC_ID 0 opens nothing.
    data->Next();
    page->OpenDocument(2);
    EXPECT_EQ(opened.size(), 2);
    // Not on the grid page: nothing.
    data->First();
    // The dataset stands on a row with a document again, so it is the change of page alone that
    // must stop the request.
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    page->OpenDocument(2);
    EXPECT_EQ(opened.size(), 2);

    auto noProcess = ShownOnGrid(QStringLiteral("NOPROC"));
    EXPECT_FALSE(noProcess->GridPage->Action(QStringLiteral("aShowDoc"))->isEnabled());
    EXPECT_FALSE(noProcess->GridPage->Action(QStringLiteral("aShowDoc"))->isVisible());
    // The signal is emitted as a double click on a row would do. The row has DOC_ID 5, but without
    // a process column the request must not reach the hook, which is still set.
    emit noProcess->GridPage->Grid()->rowDoubleClicked(0, 1);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(ReportPages, ActionsMenuAndHelpAddresses)
{
    auto form = ShownOnGrid();
    TReportGridPage *page = form->GridPage;
    QStringList items;
    // Separators are recorded as "-", so the grouping of the menu is compared along with its texts
    // and their order.
    for (QAction *action : page->ContextMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{"Просмотр", "Просмотр док-та", "Редактирование докта", "Настойка страниц",
                                  "Настройка принтера", "-", "Автоподбор всех колонок", "-", "Обновить", "-",
                                  "Свернуть таблицу", "Развернуть таблицу", "-", "Фильтр", "-", "Сохранить",
                                  "Администратор"}));
    EXPECT_TRUE(page->AdminMenu()->menuAction()->isVisible()) << "the fixture's user is an administrator";
    EXPECT_EQ(page->Action(QStringLiteral("ActPreview"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(page->Action(QStringLiteral("ActFilter"))->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(page->Action(QStringLiteral("ActFilter"))->toolTip(),
              QStringLiteral("Включение/выключения режима фильтра."));
    // The filter row filters at once; "Фильтр" switches it off and on.
    TGridView *filtered = page->Grid();
    page->FilterRow()->Relayout();
    const int group = filtered->FindColumn(QStringLiteral("GRP"));
    ASSERT_GT(group, 0);
    EXPECT_EQ(page->FilterRow()->Editor(0), nullptr) << "the row number is not filtered";
    QLineEdit *box = page->FilterRow()->Editor(group);
    ASSERT_NE(box, nullptr);
    // The small "a" finds the two rows of group "A", so the filter ignores case. It takes effect
    // with the key press, without Enter.
    QTest::keyClicks(box, QStringLiteral("a"));
    EXPECT_EQ(filtered->Model()->DataRowCount(), 2);
    // Switching the filter off shows all three rows but keeps the text typed, which is why the
    // next trigger brings back two rows without any typing.
    page->Action(QStringLiteral("ActFilter"))->trigger();
    EXPECT_FALSE(page->Action(QStringLiteral("ActFilter"))->isChecked());
    EXPECT_EQ(filtered->Model()->DataRowCount(), 3);
    page->Action(QStringLiteral("ActFilter"))->trigger();
    EXPECT_EQ(filtered->Model()->DataRowCount(), 2);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(filtered->Model()->DataRowCount(), 3);
    // Group footers follow their button.
    TGridView *grid = page->Grid();
    grid->AddGroupSummary(TGridGroupSummary{});
    // Unchecking takes the summaries out of the model, but the grid has to remember them, as
    // checking the button again restores the one just added.
    page->Action(QStringLiteral("ToolButtonGroupSum"))->setChecked(false);
    EXPECT_TRUE(grid->Model()->GroupSummaries().isEmpty());
    page->Action(QStringLiteral("ToolButtonGroupSum"))->setChecked(true);
    EXPECT_EQ(grid->Model()->GroupSummaries().size(), 1);

    // The address is made of the form name and an ending for the current page: "Report",
    // "PivotReport", "Chart" or "Dbf". It is read anew after each change of page.
    EXPECT_TRUE(form->GetHelpURL().endsWith(QStringLiteral("SalesReport.html")));
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    EXPECT_TRUE(form->GetHelpURL().endsWith(QStringLiteral("SalesPivotReport.html")));
    form->ActivatePage(TFormBaseReportPatternInt::PageChartCaption);
    EXPECT_TRUE(form->GetHelpURL().endsWith(QStringLiteral("SalesChart.html")));
    form->ActivatePage(TFormBaseReportPatternInt::PageExcelCaption);
    EXPECT_TRUE(form->GetHelpURL().endsWith(QStringLiteral("SalesDbf.html")));
}

// --- the pivot's fields and layouts ---

namespace {

// Reads the captions from the lists on the page and not from the model, so the tests notice when
// the two drift apart.
QStringList AreaCaptions(TReportPivotPage *page, TPivotArea area)
{
    QStringList captions;
    for (int i = 0; i < page->AreaList(area)->count(); ++i)
        captions << page->AreaList(area)->item(i)->text();
    return captions;
}

QListWidgetItem *FieldListItem(TReportPivotPage *page, const QString &fieldName)
{
    // The field name is kept in the item's user data, since the visible text is the caption. A
    // null result means the field is not listed; most callers use the item at once, so they need a
    // field that is present.
    for (int i = 0; i < page->FieldList()->count(); ++i)
        if (page->FieldList()->item(i)->data(Qt::UserRole).toString() == fieldName)
            return page->FieldList()->item(i);
    return nullptr;
}

} // namespace

TEST_F(ReportPages, DraggingAFieldBetweenAreasReshapesThePivot)
{
    auto form = ShownOn(TFormBaseReportPatternInt::PagePivotCaption);
    TReportPivotPage *page = form->PivotPage;
    TPivotModel *model = page->Model();
    EXPECT_EQ(AreaCaptions(page, TPivotArea::Row), QStringList{QStringLiteral("Группа")});
    EXPECT_EQ(AreaCaptions(page, TPivotArea::Column), QStringList{QStringLiteral("Вид")});
    EXPECT_EQ(page->FieldList()->count(), 5) << "hidden fields are listed too";
    EXPECT_EQ(FieldListItem(page, QStringLiteral("ID"))->checkState(), Qt::Unchecked);

    // "Группа" dropped on the column area before "Вид": no row fields left,
    // one column per group and kind.
    page->MoveField(QStringLiteral("GRP"), TPivotArea::Column, 0);
    EXPECT_TRUE(AreaCaptions(page, TPivotArea::Row).isEmpty());
    EXPECT_EQ(AreaCaptions(page, TPivotArea::Column), (QStringList{QStringLiteral("Группа"), QStringLiteral("Вид")}));
    // The keys of several column fields are joined with " | " in the order of the fields. A column
    // exists only for pairs that occur in the rows, so there is no "B | Y".
    EXPECT_EQ(model->ColumnKeys(),
              (QStringList{QStringLiteral("A | X"), QStringLiteral("A | Y"), QStringLiteral("B | X")}));
    EXPECT_EQ(model->rowCount(), 1) << "only the grand total";
    EXPECT_DOUBLE_EQ(model->Sum({}, QStringLiteral("A | Y"), 0), 2);

    // Order within an area: "Группа" after "Вид"; then "Вид" to the rows.
    page->MoveField(QStringLiteral("GRP"), TPivotArea::Column, 2);
    // Index 2 is counted with "Группа" still in its old place at 0, so it means behind "Вид". The
    // kind now leads both the keys and their sorting.
    EXPECT_EQ(model->ColumnKeys(),
              (QStringList{QStringLiteral("X | A"), QStringLiteral("X | B"), QStringLiteral("Y | A")}));
    page->MoveField(QStringLiteral("KIND"), TPivotArea::Row, 0);
    EXPECT_EQ(model->ColumnKeys(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("X")}, QStringLiteral("B"), 0), 4);
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("X")}, QStringLiteral("A"), 0), 10.5);

    // A hidden field stays in the list, unticked, and leaves its area;
    // ticking it shows it again.
    page->SetFieldVisible(QStringLiteral("SUMMA"), false);
    EXPECT_EQ(model->DataFieldCount(), 0);
    EXPECT_TRUE(AreaCaptions(page, TPivotArea::Data).isEmpty());
    ASSERT_NE(FieldListItem(page, QStringLiteral("SUMMA")), nullptr);
    EXPECT_EQ(FieldListItem(page, QStringLiteral("SUMMA"))->checkState(), Qt::Unchecked);
    // Setting the tick on the item has to act like SetFieldVisible: the field returns to the data
    // area and the sum is 16.5 again.
    FieldListItem(page, QStringLiteral("SUMMA"))->setCheckState(Qt::Checked);
    EXPECT_EQ(model->DataFieldCount(), 1);
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 16.5);

    // A filter whose field is hidden or leaves the filter area filters no more.
    QComboBox *process = page->FilterBox(QStringLiteral("FLOW_PROC_IN_ID"));
    ASSERT_NE(process, nullptr);
    // Process 8 occurs in one row, B/X with the amount 4.
    process->setCurrentIndex(process->findText(QStringLiteral("8")));
    emit process->activated(process->currentIndex());
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 4);
    page->SetFieldVisible(QStringLiteral("FLOW_PROC_IN_ID"), false);
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 16.5);
    EXPECT_EQ(page->FilterBox(QStringLiteral("FLOW_PROC_IN_ID")), nullptr);
    // A hidden field dragged to an area is shown there.
    page->MoveField(QStringLiteral("ID"), TPivotArea::Row, 5);
    // The index 5 lies past the end of the area, so the field goes last. The row keys are then the
    // kind followed by the number, and {"X", "3"} names the single row with the amount 4.
    EXPECT_EQ(AreaCaptions(page, TPivotArea::Row), (QStringList{QStringLiteral("Вид"), QStringLiteral("Номер")}));
    EXPECT_EQ(FieldListItem(page, QStringLiteral("ID"))->checkState(), Qt::Checked);
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("X"), QStringLiteral("3")}, QString(), 0), 4);
}

TEST_F(ReportPages, APivotLayoutTextKeepsWhatItCanAndRefusesWhatItCannotRead)
{
    TPivotModel model;
    const QList<TPivotField> designed{{"GRP", "Группа", true, TPivotArea::Row, QString()},
                                      {"KIND", "Вид", true, TPivotArea::Column, QString()},
                                      {"SUMMA", "Сумма", true, TPivotArea::Data, ",0.######"}};
    model.SetFields(designed);
    // Stored before "KIND" was added and with a field the report dropped since.
    model.ApplyLayoutText("[pivot]\nGONE\t1\t1\nSUMMA\t4\t0\nGRP\t1\t1\n");
    const QList<TPivotField> &fields = model.Fields();
    // The lines give field, area and visibility, and their order becomes the order of the fields.
    // SUMMA moves to the front and is hidden, GRP moves to the column area, GONE is ignored, and
    // KIND, which the text does not name, follows them.
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields.at(0).FieldName, QStringLiteral("SUMMA"));
    EXPECT_FALSE(fields.at(0).Visible);
    EXPECT_EQ(fields.at(1).FieldName, QStringLiteral("GRP"));
    EXPECT_EQ(fields.at(1).Area, TPivotArea::Column);
    EXPECT_EQ(fields.at(2), designed.at(1)) << "a field the layout does not name keeps its place";
    TPivotModel again;
    again.SetFields(designed);
    again.ApplyLayoutText(model.LayoutText());
    EXPECT_EQ(again.Fields(), model.Fields());

    // In turn: no text, no heading line, an unknown area, a missing visibility value and an area
    // that is not a number.
    for (const char *broken :
         {"", "GRP\t1\t1\n", "[pivot]\nGRP\t9\t1\n", "[pivot]\nGRP\t1\n", "[pivot]\nGRP\tx\t1\n"}) {
        TPivotModel target;
        target.SetFields(designed);
        EXPECT_THROW(target.ApplyLayoutText(broken), Exception) << broken;
        // A refused text changes nothing, so parsing has to finish before the first field is
        // touched.
        EXPECT_EQ(target.Fields(), designed) << broken;
    }
}

TEST_F(ReportPages, EverySheetKeepsItsOwnPivotLayout)
{
    {
        auto form = ShownOnGrid();
        form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
        TReportPivotPage *pivot = form->PivotPage;
        // The pivot has no tabs of its own: its layout belongs to the sheet chosen on the grid
        // page, and switching sheets there saves one layout and loads the other.
        EXPECT_EQ(pivot->LayoutSheet(), QStringLiteral("Все"));
        pivot->MoveField(QStringLiteral("GRP"), TPivotArea::Column, 0);
        form->ActivatePage(TFormBaseReportPatternInt::PageGridCaption);
        files.answers = {QStringLiteral("Второй")};
        form->GridPage->NewSheet();
        // The sheet left was saved beside its grid layout; the new one starts
        // with the designed fields.
        EXPECT_TRUE(QFile::exists(LayoutFolder() + QStringLiteral("/Все.pivot")));
        EXPECT_EQ(pivot->LayoutSheet(), QStringLiteral("Второй"));
        EXPECT_EQ(AreaCaptions(pivot, TPivotArea::Row), QStringList{QStringLiteral("Группа")});
        form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
        pivot->SetFieldVisible(QStringLiteral("KIND"), false);
        form->close();
    }
    EXPECT_TRUE(QFile::exists(LayoutFolder() + QStringLiteral("/Второй.pivot")));
    QDir folder(LayoutFolder());
    // The pattern ends in "*" and hidden files are included, so a leftover such as "Все.pivot"
    // with something appended would be counted. Two sheets must leave exactly two files.
    EXPECT_TRUE(folder.entryList({QStringLiteral("*.pivot*")}, QDir::Files | QDir::Hidden).size() == 2)
        << "no temporary file is left";

    auto form = ShownOnGrid();
    TReportPivotPage *pivot = form->PivotPage;
    // The sheet shown when the form was closed is opened again, so the layout checked next is the
    // one with "Вид" hidden: no column field and no column keys.
    ASSERT_EQ(form->GridPage->ListSet()->tabText(form->GridPage->ListSet()->currentIndex()), QStringLiteral("Второй"));
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    EXPECT_TRUE(AreaCaptions(pivot, TPivotArea::Column).isEmpty());
    EXPECT_EQ(AreaCaptions(pivot, TPivotArea::Row), QStringList{QStringLiteral("Группа")});
    EXPECT_EQ(pivot->Model()->ColumnKeys(), QStringList());
    form->ActivatePage(TFormBaseReportPatternInt::PageGridCaption);
    form->GridPage->ListSet()->setCurrentIndex(0);
    EXPECT_EQ(pivot->LayoutSheet(), QStringLiteral("Все"));
    EXPECT_EQ(AreaCaptions(pivot, TPivotArea::Column), (QStringList{QStringLiteral("Группа"), QStringLiteral("Вид")}));
    // Group and kind share the column area again, with the three pairs that occur in the rows: A
    // with X, A with Y and B with X.
    EXPECT_EQ(pivot->Model()->ColumnKeys().size(), 3);
}

TEST_F(ReportPages, SpreadsheetEditsUndoAndRedoUntilSaved)
{
    auto form = ShownOn(TFormBaseReportPatternInt::PageExcelCaption);
    TReportSheetPage *page = form->SheetPage;
    TReportSheet *sheet = page->Sheet();
    QAction *undo = page->findChild<QAction *>(QStringLiteral("ActUndo"));
    QAction *redo = page->findChild<QAction *>(QStringLiteral("ActRedo"));
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->shortcut(), QKeySequence(QKeySequence::Undo));
    EXPECT_EQ(redo->shortcuts(), QKeySequence::keyBindings(QKeySequence::Redo));
    EXPECT_FALSE(undo->isEnabled()) << "a sheet just loaded has no history";

    sheet->item(1, 2)->setText(QStringLiteral("99"));
    sheet->setItem(7, 0, new QTableWidgetItem());
    sheet->item(7, 0)->setText(QStringLiteral("new"));
    sheet->clearSelection();
    sheet->setRangeSelected(QTableWidgetSelectionRange(1, 2, 1, 3), true);
    sheet->ApplyFormat({QStringLiteral("0.00"), true, false, TXlsxAlign::Right});
    // Putting the empty item in place is not a step of its own, and a format over two cells counts
    // as one step.
    EXPECT_EQ(sheet->UndoStack()->count(), 3) << "two edits and one format of the selection";

    // Undone in reverse order: the format of both cells together, then the text in row 7, then the
    // amount, which goes from 99 back to 10.5. After the third step nothing is left and the action
    // switches itself off.
    undo->trigger();
    EXPECT_FALSE(sheet->CellAt(1, 2).Bold);
    EXPECT_FALSE(sheet->CellAt(1, 3).Bold);
    undo->trigger();
    EXPECT_TRUE(sheet->CellAt(7, 0).Value.toString().isEmpty());
    undo->trigger();
    EXPECT_DOUBLE_EQ(sheet->CellAt(1, 2).Value.toDouble(), 10.5);
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    EXPECT_DOUBLE_EQ(sheet->CellAt(1, 2).Value.toDouble(), 99);
    redo->trigger();
    redo->trigger();
    EXPECT_EQ(sheet->CellAt(7, 0).Value.toString(), QStringLiteral("new"));
    EXPECT_TRUE(sheet->CellAt(1, 3).Bold);

    files.saveName = output.filePath(QStringLiteral("edited"));
    dialogs.answers = {mrNo};
    page->SaveSheet();
    EXPECT_EQ(sheet->UndoStack()->count(), 0);
    EXPECT_FALSE(undo->isEnabled());
    // An edit after the save is undone to the saved value.
    sheet->item(1, 2)->setText(QStringLiteral("5"));
    // Saving emptied the history but not the cells, so undo goes back to the 99 that was saved and
    // not to the 10.5 first loaded.
    undo->trigger();
    EXPECT_DOUBLE_EQ(sheet->CellAt(1, 2).Value.toDouble(), 99);
    sheet->item(1, 2)->setText(QStringLiteral("6"));
    // Loads the grid into the sheet afresh: the unsaved 6 is lost together with its undo step, and
    // the cell shows 10.5 again.
    page->ExportGridToSheet();
    EXPECT_FALSE(sheet->UndoStack()->canUndo()) << "a reloaded sheet starts a new history";
    EXPECT_DOUBLE_EQ(sheet->CellAt(1, 2).Value.toDouble(), 10.5);
}

TEST_F(ReportPages, LongOutputsAreAnnouncedPastTheThreshold)
{
    auto form = ShownOn(TFormBaseReportPatternInt::PagePivotCaption);
    QStringList captions;
    TDMSession *progress = form->Run().Session();
    const TDMSession::TProgressEvent previous = progress->OnProgress;
    progress->OnProgress = [&captions](TDMSession *, const QString &caption, int, quint16, bool &) {
        captions << caption;
    };
    // The handler holds a reference to the local captions, so it must be gone before they are. The
    // guard is declared after them and therefore runs first, also when an ASSERT leaves the test
    // early.
    const auto restore = qScopeGuard([progress, previous] {
        SetReportClock(nullptr);
        progress->OnProgress = previous;
    });
    const auto printPdf = [this](const QString &file, const std::function<void(QPrinter *)> &print) {
        // A new printer for each run, so no settings carry over from one output to the next.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output.filePath(file));
        print(&printer);
    };
    const std::pair<const char *, std::function<void()>> outputs[] = {
        {"grid print", [&] { printPdf(QStringLiteral("grid.pdf"), [&](QPrinter *p) { form->GridPage->Print(p); }); }},
        {"grid export", [&] { form->GridPage->ExportTo(output.filePath(QStringLiteral("grid.txt"))); }},
        {"pivot print",
         [&] { printPdf(QStringLiteral("pivot.pdf"), [&](QPrinter *p) { form->PivotPage->Print(p); }); }},
        {"pivot export", [&] { form->PivotPage->ExportTo(output.filePath(QStringLiteral("pivot.xlsx"))); }},
    };
    // The output started at 0 and has run this long whenever it looks again.
    const struct
    {
        qint64 elapsed;
        bool announced;
    } cases[] = {{1000, false}, {LongOperationNoticeMs, false}, {LongOperationNoticeMs + 1, true}};
    for (const auto &c : cases) {
        for (const auto &[name, run] : outputs) {
            int readings = 0;
            // The first reading gives 0 as the start of the output, and later readings give the
            // elapsed time of the case. The counter begins anew for each output, so a long run is
            // simulated without waiting.
            SetReportClock([&readings, elapsed = c.elapsed] { return readings++ == 0 ? qint64(0) : elapsed; });
            captions.clear();
            run();
            if (!c.announced) {
                EXPECT_TRUE(captions.isEmpty()) << name << " " << c.elapsed;
                continue;
            }
            // Two progress calls are expected: the notice, and an empty caption that takes it away
            // when the output ends.
            ASSERT_EQ(captions.size(), 2) << name << " " << c.elapsed;
            EXPECT_TRUE(captions.at(0).contains(QStringLiteral("дольше 30 с"))) << captions.at(0).toStdString();
            EXPECT_TRUE(captions.at(1).isEmpty()) << "the end is told";
        }
    }
}

TEST_F(ReportPages, ThePivotShowsWhatTheSqlPageRan)
{
    // The second script of the report, which the editor lists as "SQLDataset1". Its single row has
    // group C and the amount 100, values that do not occur in the first dataset, so the source of
    // a sum can be told from its value.
    Write(QStringLiteral("Fin/Sales/Sales.sqlib1"),
          QStringLiteral("Result := 'select 9 as ID, ''C'' as GRP, ''X'' as KIND, 100 as SUMMA, 0 as DOC_ID, "
                         "7 as FLOW_PROC_IN_ID from rdb$database';"));
    ::DeveloperMode = true;
    // DeveloperMode is a global, so it is on just while the form is created and shown, and off
    // again before the first check.
    auto form = Form();
    form->show();
    ::DeveloperMode = false;
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    TPivotModel *model = form->PivotPage->Model();
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 16.5);

    TReportSqlPage *sql = form->SqlPage;
    form->ActivatePage(TFormBaseReportPatternInt::PageEditorCaption);
    sql->DatasetBox()->setCurrentIndex(sql->DatasetBox()->findText(QStringLiteral("SQLDataset1")));
    sql->Action(QStringLiteral("ToolButtonRun"))->trigger();
    // The pivot's model already has the new rows while the editor page is still in front; no
    // change of page is needed.
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 100);
    form->ActivatePage(TFormBaseReportPatternInt::PagePivotCaption);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("C"));
    EXPECT_DOUBLE_EQ(model->Sum({}, QString(), 0), 100) << "the page keeps the dataset the editor ran";

    // The first dataset run again with other rows shows them at once.
    form->ActivatePage(TFormBaseReportPatternInt::PageEditorCaption);
    sql->DatasetBox()->setCurrentIndex(0);
    // The edited text is run from the editor without being saved. Its one row gives group D and
    // the grand total, hence two rows in the pivot.
    sql->Editor()->setPlainText(QStringLiteral(
        "Result := 'select 1 as ID, ''D'' as GRP, ''Y'' as KIND, 3 as SUMMA, 0 as DOC_ID, 7 as FLOW_PROC_IN_ID "
        "from rdb$database';"));
    sql->Action(QStringLiteral("ToolButtonRun"))->trigger();
    EXPECT_DOUBLE_EQ(model->Sum({QStringLiteral("D")}, QString(), 0), 3);
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(ReportPages, TheScriptSaveDialogStartsInTheReportFolder)
{
    auto form = Form();
    files.saveName = output.filePath(QStringLiteral("copy.sqlib"));
    // The form was created but not shown, so the save action has to work without a visible window.
    // It goes through SaveFileIn, where the start folder is recorded.
    form->SqlPage->Action(QStringLiteral("ToolButton23"))->trigger();
    // Without the printed form the folder is the report's relative one.
    EXPECT_EQ(files.starts, QStringList{QStringLiteral("Fin/Sales/")});
    EXPECT_TRUE(QFile::exists(output.filePath(QStringLiteral("copy.sqlib"))));
}
