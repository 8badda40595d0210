// The printed-form page of the report runner, the archive of printed forms
// and the report parameters form, against a reports folder on disk, the pack
// store and the embedded database. Exports are written into a temporary
// folder and read back; printing goes to a PDF file.

#include "dataset/pd_list_dataset.h"
#include "report/flow_base_report_pattern.h"
#include "flow_forms_fixture.h"
#include "document/flow_pd_export.h"
#include "report/flow_report_print_page.h"
#include "report/flow_report_sheet.h"
#include "report/flow_reports_archive.h"

#include "modal_run.h"
#include "filter/filter_grid.h"
#include "filter/filter_picks.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "list/list_services.h"
#include "print/print_designer.h"
#include "print/print_functions.h"
#include "print/print_export_filters.h"
#include "print/print_output.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/korvel_bin.h"
#include "source_folder.h"
#include "txt/fw_codepage.h"
#include "settings/fw_report_info.h"
#include "shell_session.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

class ExportDialogs : public IListFileDialogs
{
public:
    bool InputText(QWidget *, const QString &, const QString &, QString &) override { return false; }
    // The answer is the folder plus the name the export suggests.
    QString SaveFile(QWidget *, const QString &caption, const QString &filter, int &filterIndex) override
    {
        // The caption and filter are recorded before the empty-folder exit, so a request that gets
        // no path still shows up in the lists the tests compare.
        captions << caption;
        filters << filter;
        filterIndex = 1;
        // An empty folder makes the dialog answer with an empty string instead of a path.
        if (folder.isEmpty())
            return QString();
        // The path has no extension. With the caption "Sales name_x" the answer is "<folder>/Sales
        // name_x", while the tests read "Sales name_x.pdf", so the export adds the extension after
        // the dialog has answered.
        return folder + QLatin1Char('/') + (fixedName.isEmpty() ? caption : fixedName);
    }
    // Records the suggested start name and then answers through SaveFile, so one call adds an
    // entry to starts, captions and filters alike. The start name has no effect on the returned
    // path.
    QString SaveFileIn(QWidget *owner, const QString &caption, const QString &filter, int &filterIndex,
                       const QString &start) override
    {
        starts << start;
        return SaveFile(owner, caption, filter, filterIndex);
    }
    QString OpenZip(QWidget *) override { return QString(); }
    void OpenFile(const QString &) override {}

    // SetUp points this at exportFolder. Clearing it turns the next SaveFile answer into an empty
    // string.
    QString folder;
    // When set, it replaces the caption as the file name in the answer.
    QString fixedName;
    QStringList starts;
    QStringList captions;
    QStringList filters;
};

// A tree node without a database row behind it. The number and the filter name come from the
// constructor, the rest is constant, and Parent() is null, so code walking upwards stops here. The
// filter name matters to the template search: "K" yields the candidate SalesK.fr3.
class TreeNode : public TFormTreeNode
{
public:
    TreeNode(int num, QString filter) : m_num(num), m_filter(std::move(filter)) {}
    TObjectID ID() const override { return TObjectID::fromInt(m_num); }
    int Num() const override { return m_num; }
    QString Form() const override { return QStringLiteral("TFormBaseReportPatternInt"); }
    QString Dll() const override { return QStringLiteral("flow_.bpl"); }
    QString HelpURL() const override { return QString(); }
    QString FilterName() const override { return m_filter; }
    void SetFilterName(const QString &value) override { m_filter = value; }
    TFormTreeNode *Parent() const override { return nullptr; }
    QString Name() const override { return QStringLiteral("Узел"); }

private:
    int m_num;
    QString m_filter;
};

// One report of the test catalogue, filled by aggregate initialisation, so the member order is
// part of its use: {3, "Packed", "Pk", "PACKED", 1} sets isBin, and {4, "Locked", "Fin", "LOCKED",
// 0, 1} leaves it 0 and sets isCanEdit. Flags that are left out stay 0.
struct Line
{
    int id;
    QString formName, folder, kod;
    // A 1 in isCanEdit marks the report whose editing buttons the tests expect to be disabled.
    int isBin = 0, isCanEdit = 0, isGrid = 0;
};

// id, FormName, Name, Info, IsGrid, IsReport, PDClass, FolderName, IsWeb,
// Kod, FrfPath, IsBin, IsPivotGrid, IsChart, TypeSession, IsCanEdit,
// Version, FormSettings, IsDbf.
QString Entry(const Line &l)
{
    // The line must keep its 19 tab-separated fields, empty ones included, or later values move to
    // the wrong column. %2 occurs twice, so FormName "Sales" also gives the Name "Sales name",
    // which the export captions and archive records are compared with. A single-value arg() fills
    // the lowest marker left, so the calls have to follow the marker numbers.
    return QStringLiteral("%1\t%2\t%2 name\t\t%3\t1\t\t%4\t0\t%5\t\t%6\t0\t0\t0\t%7\t1.0\t\t0\r\n")
        .arg(l.id)
        .arg(l.formName)
        .arg(l.isGrid)
        .arg(l.folder, l.kod)
        .arg(l.isBin)
        .arg(l.isCanEdit);
}

// Builds a minimal template: a title band printed once and a data band repeated for the rows of
// SQLDataset. The title is object 0 of band 0, which is where the tests look to tell which
// template was loaded. The default detail prints the NAME column.
QString Template(const QString &title, const QString &detail = QStringLiteral("[SQLDataset.NAME]"))
{
    // Both texts are escaped because they are placed inside XML elements, where a raw "<" or "&"
    // would break the document. The two-argument arg() fills both markers in one pass, so a "%2"
    // inside the title is left as it is.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1">
  <datasets><dataset name="SQLDataset"/></datasets>
  <bands>
    <band kind="ReportTitle" name="Title" height="8">
      <text name="Caption" left="0" top="0" width="190" height="6">%1</text>
    </band>
    <band kind="MasterData" name="Data" height="6" dataset="SQLDataset">
      <text name="Name" left="0" top="0" width="190" height="6">%2</text>
    </band>
  </bands>
</template>)")
        .arg(title.toHtmlEscaped(), detail.toHtmlEscaped());
}

// Joins the text of the pages with a line break after each one, so a one-page report ends in
// exactly one added "\n". The exact comparison in the print function test depends on that.
QString AllText(const TPreparedReport &report)
{
    QString text;
    for (int i = 0; i < report.PageCount(); ++i)
        text += report.PageText(i) + QLatin1Char('\n');
    return text;
}

// A file that cannot be opened gives an empty array, so a check such as startsWith("%PDF") fails
// in the test instead of needing its own error path.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ReportPrint : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        // These settings are globals that outlive the fixture, so their old values are kept before
        // the first one is overwritten and put back in TearDown.
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        savedArchive = ReportsFolderSave;
        savedFormFolder = FormFolder;
        PackedMode = false;
        ReportsFolder = temp.filePath(QStringLiteral("reports"));
        ReportsFolderSave = temp.filePath(QStringLiteral("archive"));
        FormFolder = temp.filePath(QStringLiteral("forms"));
        exportFolder = temp.filePath(QStringLiteral("out"));
        for (const QString &folder : {ReportsFolder, ReportsFolderSave, FormFolder, exportFolder})
            QDir().mkpath(folder);
        // The SQL scripts are copied rather than used in place, so a test that writes below
        // ReportsFolder changes the temporary copy.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), ReportsFolder + QStringLiteral("/SQL"));
        // Param and Bare have an empty folder name, so their files lie directly below the reports
        // folder, as in "Param/Param.sqlib", while those of Sales are in "Fin/Sales".
        Write(QStringLiteral("Reports.list"), Entry({-7, "Sales", "Fin", "SALES"}) + Entry({2, "Param", "", "PARAM"}) +
                                                  Entry({3, "Packed", "Pk", "PACKED", 1}) +
                                                  Entry({4, "Locked", "Fin", "LOCKED", 0, 1}) +
                                                  Entry({5, "Bare", "", "BARE"}));
        // The script's result is itself SQL text, so quotes inside it are doubled. rdb$database is
        // Firebird's one-row system table: the two selects joined by "union all" give exactly the
        // rows (1, Первая) and (2, Вторая), and "order by 1" fixes their order.
        const QString rows = QStringLiteral("Result := 'select 1 as N, ''Первая'' as NAME from rdb$database union all "
                                            "select 2, ''Вторая'' from rdb$database order by 1';");
        // Packed gets no script, as its test looks at templates alone. ReportParams later replaces
        // the script of Param.
        for (const char *script :
             {"Fin/Sales/Sales.sqlib", "Param/Param.sqlib", "Fin/Locked/Locked.sqlib", "Bare/Bare.sqlib"})
            Write(QString::fromLatin1(script), rows);
        // Just Sales and Locked get a template file. The missing-template test needs Bare to stay
        // without one.
        Write(QStringLiteral("Fin/Sales/Sales.fr3"), Template(QStringLiteral("Продажи")));
        Write(QStringLiteral("Fin/Locked/Locked.fr3"), Template(QStringLiteral("Закрытый")));
        dialogs.folder = exportFolder;
        // The hook receives the address of a fixture member, so it has to be reset in TearDown
        // before the fixture is destroyed.
        SetListFileDialogs(&dialogs);
        // Prints into a PDF file, so no real printer is involved, and notes whether the caller
        // asked for the print dialog. The lambda captures the fixture and must be removed before
        // the fixture goes away.
        SetReportPrinter([this](const TPreparedReport &report, bool showDialog, QWidget *) {
            // Appending comes before the file name is built, so the list size numbers the output
            // from 1: the first print goes to printed1.pdf, the second to printed2.pdf.
            printedWithDialog << showDialog;
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(exportFolder + QStringLiteral("/printed%1.pdf").arg(printedWithDialog.size()));
            PrintReport(report, printer);
            return true;
        });
    }
    // The printer and dialog hooks go first because they refer to this fixture, then the globals
    // get their old values, and the base fixture is torn down last, mirroring SetUp.
    void TearDown() override
    {
        SetReportPrinter(nullptr);
        SetListFileDialogs(nullptr);
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        ReportsFolderSave = savedArchive;
        FormFolder = savedFormFolder;
        // The pack store is shared by the whole process. Emptying it keeps a container loaded by
        // one test from supplying templates to the next.
        KorvelBin().Clear();
        FlowTest::TearDown();
    }

    // Writes a file below the current ReportsFolder, creating missing parent folders and replacing
    // an existing file, which is how tests swap a template prepared by SetUp. A failed ASSERT
    // leaves this helper only; the calling test goes on.
    void Write(const QString &relative, const QString &text)
    {
        const QString path = ReportsFolder + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Definition lists are Windows-1251 files; templates and scripts UTF-8.
        file.write(relative.endsWith(QLatin1String(".info")) ? ToCp1251(text) : text.toUtf8());
    }

    // Creates the form for a report code without a parent, so the returned pointer is its sole
    // owner. The downcast is valid because the class handed to Create is that of F itself. Tests
    // use the default for the plain runner and pass TFormBaseReportPattern for the form with
    // parameters.
    template<class F = TFormBaseReportPatternInt>
    std::unique_ptr<F> Form(const QString &code)
    {
        return std::unique_ptr<F>(static_cast<F *>(
            TFormBaseReportPatternInt::Create(nullptr, session, code, QStringLiteral("DEF"), &F::Class())));
    }

    // Loads the archive records through the object layer and returns their operation names sorted,
    // because no load order is requested here. Expected lists therefore have to be written in
    // sorted order too.
    QStringList ArchiveOpers()
    {
        QStringList opers;
        auto list = MakeOwned(TFWObject::Create<TpdReportsList>(session));
        list->LoadAll(&TpdReports::Class());
        for (int i = 0; i < list->GetCount(); ++i)
            opers << list->Item(i)->Oper();
        opers.sort();
        return opers;
    }
    // Counts database rows, while ArchiveFiles looks at the disk. Comparing the two separately
    // shows a record without a file, or a file without a record.
    int ArchiveCount() { return Scalar(QStringLiteral("select count(*) from reports")).toInt(); }
    QStringList ArchiveFiles() { return QDir(ReportsFolderSave).entryList(QDir::Files, QDir::Name); }

    // Holds the folders of the test and removes them when the fixture is destroyed, which happens
    // after TearDown has pointed the globals elsewhere.
    QTemporaryDir temp;
    QString exportFolder;
    ExportDialogs dialogs;
    // One entry per print, true if the print dialog was requested. Its size also numbers the PDF
    // files.
    QList<bool> printedWithDialog;
    bool savedPacked = true;
    QString savedFolder, savedArchive, savedFormFolder;
};

TEST_F(ReportPrint, TriesTheTemplateCandidatesInOrderAndLoadsTheFirstThatExists)
{
    // The node's filter name "K" and the suffix "_S" set below each add a variant of the template
    // name, so the full candidate list can be checked.
    TreeNode node(7, QStringLiteral("K"));
    auto form = Form(QStringLiteral("SALES"));
    form->SetTreeNode(&node);
    form->Run().TemplateSuffix = QStringLiteral("_S");
    TReportPrintPage *page = form->PrintPage;
    const QString t = ReportsFolder + QLatin1Char('\\');
    // The order is the suffix, the node's filter, the plain report name and finally the form class
    // name without a folder. The names use backslashes whatever the platform.
    EXPECT_EQ(page->TemplateCandidates(false),
              (QStringList{t + "Fin\\Sales\\Sales_S.fr3", t + "Fin\\Sales\\SalesK.fr3", t + "Fin\\Sales\\Sales.fr3",
                           "TFormBaseReportPatternInt.fr3"}));
    // One pass of the loop: the template file to add, or null to add none, and the file that must
    // then be loaded.
    struct Case
    {
        const char *write;
        const char *loaded;
    };
    // Files from earlier passes stay on disk, so the cases run from the lowest priority to the
    // highest: Sales.fr3 from SetUp, then SalesK.fr3 beats it, then Sales_S.fr3 beats both. In
    // another order a stronger file would hide the weaker one.
    for (const Case &c :
         {Case{nullptr, "Sales.fr3"}, Case{"SalesK.fr3", "SalesK.fr3"}, Case{"Sales_S.fr3", "Sales_S.fr3"}}) {
        if (c.write)
            Write(QStringLiteral("Fin/Sales/") + QString::fromLatin1(c.write), Template(QString::fromLatin1(c.write)));
        EXPECT_TRUE(page->LoadTemplate(true));
        EXPECT_EQ(page->TemplateFile(), t + "Fin\\Sales\\" + QString::fromLatin1(c.loaded));
        // Each added template carries its own file name as its title, so the loaded text proves
        // which file was read, not just which name was reported.
        EXPECT_EQ(page->Engine()->Template().bands.at(0).objects.at(0).text,
                  QString::fromUtf8(c.write ? c.write : "Продажи"));
    }
    // An explicit template path is the only candidate.
    form->Run().TemplatePath = QStringLiteral("/elsewhere/x.fr3");
    EXPECT_EQ(page->TemplateCandidates(true), QStringList{QStringLiteral("/elsewhere/x.fr3")});

    // An empty folder name doubles the backslash after the prefix; the shown
    // form makes it single.
    auto param = Form(QStringLiteral("PARAM"));
    EXPECT_EQ(param->PrintPage->TemplateCandidates(false).first(), t + "\\Param\\Param.fr3");
    EXPECT_EQ(param->PrintPage->TemplateCandidates(true).first(), t + "Param\\Param.fr3");
}

TEST_F(ReportPrint, TakesTemplatesFromThePackForIsBinAndMarksAMissingOne)
{
    const QString container = temp.filePath(QStringLiteral("Reports.bin"));
    QFile bin(container);
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    // Pack keys are relative paths with backslashes and no reports folder in front, the same form
    // TemplateCandidates gives when templates come from the pack.
    bin.write(TKorvelBin::Pack({{QStringLiteral("Pk\\Packed\\Packed.fr3"), Template(QStringLiteral("Из пакета"))}}));
    // Closing flushes the data to disk before the container is read back by name.
    bin.close();
    KorvelBin().LoadFromFile(container);
    auto packed = Form(QStringLiteral("PACKED"));
    EXPECT_TRUE(packed->PrintPage->TemplatesFromPack());
    // Without a suffix or a node filter the list does not shrink: position 1, the slot of the
    // filter variant, holds the plain name, and the class name does not move up into it.
    EXPECT_EQ(packed->PrintPage->TemplateCandidates(true).at(1), QStringLiteral("Pk\\Packed\\Packed.fr3"));
    EXPECT_TRUE(packed->PrintPage->LoadTemplate(true));
    EXPECT_EQ(packed->PrintPage->Engine()->Template().bands.at(0).objects.at(0).text, QStringLiteral("Из пакета"));

    // Packed mode keeps templates in the pack unless they stay on disk.
    auto sales = Form(QStringLiteral("SALES"));
    // The report info is requested before PackedMode is switched on, while the catalogue on disk
    // is in use.
    ASSERT_NE(sales->Run().GetReportInfo(), nullptr);
    PackedMode = true;
    EXPECT_TRUE(sales->PrintPage->TemplatesFromPack());
    // A candidate in the pack begins with the report's folder name, one on disk with
    // ReportsFolder.
    EXPECT_TRUE(sales->PrintPage->TemplateCandidates(false).first().startsWith(QStringLiteral("Fin\\Sales\\")));
    // TemplatesOnDisk overrides PackedMode for templates, so the search goes back to the reports
    // folder although packed mode is still on.
    TemplatesOnDisk = true;
    EXPECT_FALSE(sales->PrintPage->TemplatesFromPack());
    EXPECT_TRUE(sales->PrintPage->TemplateCandidates(false).first().startsWith(ReportsFolder));
    // SetUp does not save this flag, so the test has to put it back itself. PackedMode is reset
    // too because the next part looks for templates on disk.
    TemplatesOnDisk = false;
    PackedMode = false;

    // No candidate: the shown form marks every page and names the last one.
    auto bare = Form(QStringLiteral("BARE"));
    bare->show();
    bare->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    TReportPrintPage *page = bare->PrintPage;
    EXPECT_TRUE(page->TemplateFile().isEmpty());
    EXPECT_EQ(page->StatusPanel()->text(), QStringLiteral("Файл TFormBaseReportPatternInt.fr3"));
    // A missing template still yields at least one page, because the message has to be printed on
    // something. The check is fatal since the text is read from those pages next.
    ASSERT_GE(page->Report().PageCount(), 1);
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("FILE NOT FOUND:\r\nTFormBaseReportPatternInt.fr3")));
    bare->hide();
    // The hidden entries get the empty template.
    EXPECT_FALSE(page->LoadTemplate(false));
    // After LoadTemplate(false) has reported failure the report is still prepared, and the result
    // must not carry the message that the shown form prints.
    page->Prepare();
    EXPECT_FALSE(AllText(page->Report()).contains(QStringLiteral("FILE NOT FOUND")));
}

// Runs three exports and one print from the same prepared page and checks the dialogs, the written
// files and the archive. The three exports ask for a file name and the print does not, so there
// are three captions but four archive records.
TEST_F(ReportPrint, EveryPrintAndExportLeavesAnArchiveRecordAndItsFile)
{
    auto form = Form(QStringLiteral("SALES"));
    // The literal is one backslash followed by "_x". Joined to "Sales name" and with that
    // backslash dropped it gives "Sales name_x".
    form->Run().FileSuffix = QStringLiteral("\\_x");
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    TReportPrintPage *page = form->PrintPage;
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("Продажи")));
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("Вторая")));
    EXPECT_TRUE(form->PageControl()->isEnabled());

    page->ExportPdf();
    page->ExportExcel();
    page->ExportJpeg();
    page->PrintReport();
    // The export's dialog suggests the report's name with the suffix, its
    // first backslash removed.
    EXPECT_EQ(dialogs.captions, QStringList(3, QStringLiteral("Sales name_x")));
    // and starts with that name, with the export's extension.
    EXPECT_EQ(dialogs.starts, (QStringList{QStringLiteral("Sales name_x.pdf"), QStringLiteral("Sales name_x.xlsx"),
                                           QStringLiteral("Sales name_x.jpg")}));
    const QString base = exportFolder + QStringLiteral("/Sales name_x");
    EXPECT_TRUE(ReadFile(base + ".pdf").startsWith("%PDF"));
    // The cells are searched for the value rather than read at a fixed address, so the layout of
    // the sheet may change without breaking the test.
    const QList<TXlsxCell> cells = ReadXlsxCells(base + ".xlsx");
    bool found = false;
    for (const TXlsxCell &cell : cells)
        found = found || cell.Value.toString() == QStringLiteral("Первая");
    EXPECT_TRUE(found);
    // The image export names its files by page, so the name of page 1 is derived with the export's
    // own PageFileName instead of being the path given to the dialog.
    EXPECT_FALSE(QImage(TPrintImageExport::PageFileName(base + ".jpg", 1)).isNull());
    // Printing from the page requests the print dialog. The hidden entries, tested further down,
    // do not.
    EXPECT_EQ(printedWithDialog, QList<bool>{true});
    EXPECT_TRUE(ReadFile(exportFolder + "/printed1.pdf").startsWith("%PDF"));

    EXPECT_EQ(ArchiveOpers(), (QStringList{"Печать", "Экспорт в Excel", "Экспорт в JPEG", "Экспорт в PDF"}));
    // Each record has its own prepared file, even within one second.
    const QStringList files = ArchiveFiles();
    // Fatal, because the checks below are about four separate files, one for each operation above.
    ASSERT_EQ(files.size(), 4);
    for (const QString &file : files) {
        // Archive file names start with the report's FormName, "Sales", not with its display name
        // "Sales name" or the export suffix.
        EXPECT_TRUE(file.startsWith(QStringLiteral("Sales_"))) << file.toStdString();
        EXPECT_TRUE(AllText(TPreparedFile::Load(ReportsFolderSave + QLatin1Char('/') + file))
                        .contains(QStringLiteral("Первая")));
    }
    // Four distinct names in the table match the four files on disk, so no record shares a file
    // with another.
    EXPECT_EQ(Scalar(QStringLiteral("select count(distinct file_name) from reports")).toInt(), 4);
    // max() just reduces the four rows to one value. The stored name is the plain report name,
    // without the "_x" used for exports.
    EXPECT_EQ(Scalar(QStringLiteral("select max(name) from reports")).toString(), QStringLiteral("Sales name"));

    // Without the archive folder nothing is archived; "В папку" says why.
    ReportsFolderSave.clear();
    // Printing still goes through with the archive folder unset, but the count stays at the four
    // records made before.
    page->PrintReport();
    EXPECT_EQ(ArchiveCount(), 4);
    try {
        page->SaveToFolder();
        // Reached only if SaveToFolder returned without throwing, which would otherwise pass
        // unnoticed.
        ADD_FAILURE() << "saved without the archive folder";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не заполнена константа для сохранения отчетов"));
    }
    form->hide();
}

TEST_F(ReportPrint, SavingToTheFolderEditsTheRecordFirstAndCancelLeavesNone)
{
    auto form = Form(QStringLiteral("SALES"));
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    TReportPrintPage *page = form->PrintPage;
    const QString moved = temp.filePath(QStringLiteral("moved"));
    QDir().mkpath(moved);
    // The first function works on the dialog once it is open, the second opens it through
    // SaveToFolder.
    RunModal<TFormFlowReportsDlg>(
        [&](TFormFlowReportsDlg *dlg) {
            EXPECT_TRUE(dlg->windowTitle().contains(QStringLiteral("Отчет")));
            // The edits go to the dialog's working copy. Confirming with btnOkClick makes the
            // changed folder and file name take effect, so the prepared report lands in
            // moved/chosen.fp3 instead of the archive folder.
            auto *record = static_cast<TpdReports *>(dlg->WorkingCopy());
            EXPECT_EQ(record->Oper(), QStringLiteral("Печать"));
            record->SetReportDir(moved);
            record->SetFileName(QStringLiteral("chosen.fp3"));
            dlg->btnOkClick();
        },
        [&] {
            page->SaveToFolder();
            return 0;
        });
    EXPECT_EQ(ArchiveCount(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select file_name from reports")).toString(), QStringLiteral("chosen.fp3"));
    EXPECT_TRUE(AllText(TPreparedFile::Load(moved + QStringLiteral("/chosen.fp3"))).contains(QStringLiteral("Первая")));

    // Cancelling the second save must leave the single record of the first one, so the count stays
    // 1.
    RunModal<TFormFlowReportsDlg>([](TFormFlowReportsDlg *dlg) { dlg->done(erCancelled); },
                                  [&] {
                                      page->SaveToFolder();
                                      return 0;
                                  });
    EXPECT_EQ(ArchiveCount(), 1);
    // The first save went to the folder chosen in the dialog and the second was cancelled, so the
    // archive folder itself is still empty.
    EXPECT_TRUE(ArchiveFiles().isEmpty());
    form->hide();
}

TEST_F(ReportPrint, AReportThatForbidsEditingExportsPrintOnlyPdfs)
{
    auto form = Form(QStringLiteral("LOCKED"));
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    TReportPrintPage *page = form->PrintPage;
    // These buttons give access to editable forms of the report. The PDF button stays enabled,
    // because that export can be restricted.
    for (const char *name : {"btEditTemplate", "tbExcel", "ToolButtonFRSave"})
        EXPECT_FALSE(page->ToolBar()->findChild<QAction *>(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(page->ToolBar()->findChild<QAction *>(QStringLiteral("tbPdf"))->isEnabled());
    EXPECT_FALSE(page->Preview()->ItemEditing());
    page->ExportPdf();
    const QByteArray pdf = ReadFile(exportFolder + QStringLiteral("/Locked name.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // In a PDF the reference to the encryption dictionary is itself stored unencrypted, so its
    // presence can be checked in the raw bytes.
    EXPECT_TRUE(pdf.contains("/Encrypt"));
    // The shared filter is as it was for the next report.
    EXPECT_FALSE(TPrintExportFilters::Instance().Find<TPrintPdfExport>()->PrintOnly());
    form->hide();

    // Exporting an unrestricted report right after the locked one proves that the print-only
    // setting does not carry over through the shared filter.
    auto open = Form(QStringLiteral("SALES"));
    open->show();
    open->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    open->PrintPage->ExportPdf();
    EXPECT_FALSE(ReadFile(exportFolder + QStringLiteral("/Sales name.pdf")).contains("/Encrypt"));
    open->hide();
}

TEST_F(ReportPrint, ThePrintedFormCallsTheCommonAndTheModulesFunctions)
{
    // Replaces the template from SetUp before the form is created. With N = 1 and 2 the month
    // numbers are 5 and 6, which print as "мая" and "июня". The second expression passes a dataset
    // field to a function registered by the test.
    Write(QStringLiteral("Fin/Sales/Sales.fr3"),
          Template(QStringLiteral("Продажи"),
                   QStringLiteral("[Month(EncodeDate(2026, SQLDataset.N + 4, 1))] [Tagged([SQLDataset.NAME])]")));
    // Evaluate(0) computes the first argument at the time of the call, so the function gets the
    // NAME of the row being printed and wraps it in angle brackets.
    RegisterPrintFunction(QStringLiteral("Tagged"), [](const TPrintFunctionCall &call) {
        return QVariant(QLatin1Char('<') + call.Evaluate(0).toString() + QLatin1Char('>'));
    });
    // The registration is global. The guard removes it however the test ends, including on a fatal
    // assertion.
    const auto unregister = qScopeGuard([] { UnregisterPrintFunction(QStringLiteral("Tagged")); });
    auto form = Form(QStringLiteral("SALES"));
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    form->PrintPage->Refresh();
    const TPreparedReport &report = form->PrintPage->Report();
    // The warnings are printed on failure, as an expression that cannot be evaluated would
    // otherwise show up just as a text difference.
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(AllText(report), QStringLiteral("Продажи\nмая <Первая>\nиюня <Вторая>\n"));
    form->hide();
}

TEST_F(ReportPrint, TheDesignerEditsTheTemplateOverTheReportsDataAndThePagePreparesItAgain)
{
    ::DeveloperMode = true;
    // The designer button is visible in developer mode, so the flag is set before the form is
    // shown. The guard turns it off again for the following tests, one of which expects the button
    // to be hidden.
    const auto restore = qScopeGuard([] { ::DeveloperMode = false; });
    auto form = Form(QStringLiteral("SALES"));
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    TReportPrintPage *page = form->PrintPage;
    QAction *design = page->ToolBar()->findChild<QAction *>(QStringLiteral("btDesignReport"));
    ASSERT_TRUE(design->isVisible());
    RunModal<TPrintDesigner>(
        [](TPrintDesigner *designer) {
            // The designer's own preview already shows the rows of the report, which proves that
            // it works on the report's datasets and not on the bare template.
            designer->ShowPreview();
            EXPECT_TRUE(AllText(designer->Preview()->Report()).contains(QStringLiteral("Вторая")));
            // Selects object 0 of band 0, the title caption, so that the property panel offers its
            // text for editing.
            designer->Select({{0, 0}});
            auto *text = designer->PropertyPanel()->findChild<QPlainTextEdit *>(QStringLiteral("text"));
            ASSERT_NE(text, nullptr);
            text->setPlainText(QStringLiteral("Продажи за год"));
            EXPECT_TRUE(designer->Save());
            // The designer is closed by rejecting it after a successful Save, so the new title
            // seen below comes from the saved template and not from an accepted dialog.
            designer->reject();
        },
        [&] {
            // The trigger returns after the designer has closed. The page is checked directly
            // afterwards without a Refresh from the test, so the page must have prepared the
            // report again by itself.
            design->trigger();
            return 0;
        });
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("Продажи за год")))
        << AllText(page->Report()).toStdString();
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("Первая")));
    form->hide();
}

TEST_F(ReportPrint, ToolBarZoomBoxAndOutlineMenu)
{
    auto form = Form(QStringLiteral("SALES"));
    TReportPrintPage *page = form->PrintPage;
    QStringList names;
    // Entries without an object name are skipped, so the expected list fixes the order of the
    // named actions alone.
    for (QAction *action : page->ToolBar()->actions())
        if (!action->objectName().isEmpty())
            names << action->objectName();
    EXPECT_EQ(names, (QStringList{"ToolButtonFRSave",
                                  "tbExcel",
                                  "tbPdf",
                                  "tbJpeg",
                                  "ActFRPrint",
                                  "tbEmail",
                                  "ActZoom100",
                                  "ActZoomPage",
                                  "ActZoomWidth",
                                  "aFind",
                                  "ToolButtonOutLine",
                                  "ToolButtonThumbnail",
                                  "ToolButtonPageSettings",
                                  "btEditTemplate",
                                  "ToolButtonFirst",
                                  "ToolButtonPrev",
                                  "ToolButtonNext",
                                  "ToolButtonLast",
                                  "ToolButtonRefresh2",
                                  "btDesignReport"}));
    EXPECT_EQ(page->ToolBar()->findChild<QAction *>(QStringLiteral("aFind"))->toolTip(),
              QStringLiteral("Поиск по отчету"));
    form->show();
    form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    // The e-mail button shows with its sender box; the designer stays hidden
    // outside developer mode.
    EXPECT_TRUE(page->ToolBar()->findChild<QAction *>(QStringLiteral("tbEmail"))->isVisible());
    bool senderShown = false;
    // The sender box is a widget placed on the tool bar. Its visibility is read from the action
    // that carries it, found by comparing the widget of each action with form->cbFromMail.
    for (QAction *action : page->ToolBar()->actions())
        senderShown =
            senderShown || (page->ToolBar()->widgetForAction(action) == form->cbFromMail && action->isVisible());
    EXPECT_TRUE(senderShown);
    EXPECT_FALSE(page->ToolBar()->findChild<QAction *>(QStringLiteral("btDesignReport"))->isVisible());
    // The save menu: the file, the folder and one item per export filter.
    QStringList items;
    for (QAction *action : page->SaveMenu()->actions())
        items << action->text();
    // Fatal, and greater than 3, so the menu must hold the two fixed items and more before the
    // first two are compared.
    ASSERT_GT(items.size(), 3);
    EXPECT_EQ(items.mid(0, 2), (QStringList{"В файл", "В папку"}));
    EXPECT_TRUE(items.contains(QStringLiteral("Файл PDF...")));

    // The zoom text is parsed with a space before the percent sign and, below, with one before the
    // number: "150 %" gives 1.5 and " 50%" gives 0.5.
    page->ZoomBoxChanged(QStringLiteral("150 %"));
    EXPECT_DOUBLE_EQ(page->Preview()->Zoom(), 1.5);
    page->ZoomBoxChanged(QStringLiteral(" 50%"));
    EXPECT_DOUBLE_EQ(page->Preview()->Zoom(), 0.5);

    // No drill-down group: the outline items stay off.
    for (QAction *action : page->OutlineMenu()->actions())
        EXPECT_FALSE(action->isEnabled());
    // This template groups by NAME with drill-down on and starts expanded. The two names differ,
    // so there are two groups with one detail row each, and "строка 2" belongs to the second.
    Write(QStringLiteral("Fin/Sales/Sales.fr3"), QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<template version="1"><datasets><dataset name="SQLDataset"/></datasets><bands>
<band kind="GroupHeader" name="G" height="6" condition="SQLDataset.NAME" drillDown="1" expanded="1">
<text name="H" left="0" top="0" width="190" height="6">[SQLDataset.NAME]</text></band>
<band kind="MasterData" name="D" height="6" dataset="SQLDataset">
<text name="V" left="0" top="0" width="190" height="6">строка [SQLDataset.N]</text></band>
</bands></template>)"));
    // The form already holds the old template, so the new file has to be loaded first. Refresh
    // then prepares the report from it, and the outline items become enabled.
    page->LoadTemplate(true);
    page->Refresh();
    for (QAction *action : page->OutlineMenu()->actions())
        EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("строка 2")));
    // Collapsing removes the detail rows from the prepared report itself, not just from view, so
    // their text disappears from AllText until ExpandAll brings it back.
    page->CollapseAll();
    EXPECT_FALSE(AllText(page->Report()).contains(QStringLiteral("строка 2")));
    page->ExpandAll();
    EXPECT_TRUE(AllText(page->Report()).contains(QStringLiteral("строка 2")));
    form->hide();
}

// Runs reports through the static entry points, without a form shown by the test: a direct print,
// an export that asks for a file name, and a PDF written straight to a given folder.
TEST_F(ReportPrint, HiddenEntriesPrintAndWriteThePdfFile)
{
    const QVariant key = QVariant::fromValue(TObjectID::fromInt(42));
    // The number after the first QVariant() picks the output: 0 here prints the report through the
    // hook, and 2 in the next call exports it to Excel.
    TFormBaseReportPatternInt::ExecuteReportEx(TFormBaseReportPatternInt::Class(), session, key, false, nullptr,
                                               QStringLiteral("SALES"), 1, QVariant(), 0, QString(), QString(),
                                               QString(), QString());
    EXPECT_EQ(printedWithDialog, QList<bool>{false});
    EXPECT_TRUE(ReadFile(exportFolder + "/printed1.pdf").startsWith("%PDF"));

    TFormBaseReportPatternInt::ExecuteReportEx(TFormBaseReportPatternInt::Class(), session, key, false, nullptr,
                                               QStringLiteral("SALES"), 1, QVariant(), 2, QString(), QString(),
                                               QStringLiteral("_7"), QString());
    // The suffix is appended to the report name, so "Sales name" and "_7" give the caption "Sales
    // name_7".
    EXPECT_EQ(dialogs.captions, QStringList{QStringLiteral("Sales name_7")});
    EXPECT_FALSE(ReadXlsxCells(exportFolder + "/Sales name_7.xlsx").isEmpty());

    // The file name and folder come as arguments, so doc42.pdf is written without a question and
    // the number of dialog captions stays at 1.
    TFormBaseReportPatternInt::ExecutePatternReport(
        TFormBaseReportPatternInt::Class(), session, key, QStringLiteral("doc42"), nullptr, QStringLiteral("SALES"), 1,
        QVariant(), 0, QString(), QString(), QString(), QString(), false, exportFolder);
    const QByteArray pdf = ReadFile(exportFolder + QStringLiteral("/doc42.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(dialogs.captions.size(), 1) << "no dialog without ShowExportDialog";
    // The hidden entries archive nothing.
    EXPECT_EQ(ArchiveCount(), 0);
}

// --- archive of printed forms ---

TEST_F(ReportPrint, TheArchiveListsRecordsAndShowsTheirPreparedReports)
{
    // Puts one prepared report into the archive through the page, so that the list form opened
    // below has a record with a real file behind it.
    auto report = Form(QStringLiteral("SALES"));
    report->show();
    report->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
    report->PrintPage->SavePreparedReport(QStringLiteral("Печать"));
    report->hide();

    const TFormClass *formClass = FindFormClass(QStringLiteral("TFormFlowReports"));
    ASSERT_EQ(formClass, &TFormFlowReports::Class());
    EXPECT_EQ(TFormFlowReports::GetTreeID(), 1025);
    EXPECT_EQ(Scalar(QStringLiteral("select form from tree where num = 1025")).toString(),
              QStringLiteral("TFormFlowReports"));
    TParamsDBGrid params;
    std::unique_ptr<TFormFlowReports> list(static_cast<TFormFlowReports *>(
        TFormBaseDB::CreateWithParams(*formClass, &params, QStringLiteral("DEF"), session)));
    // The unique_ptr owns the form. If closing also deleted it, the object would be destroyed
    // twice.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Архив печатных форм"));
    list->show();
    TGridView *grid = list->Grid();
    QStringList captions;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->Column(c).Visible)
            captions << grid->Column(c).Caption;
    // The first visible column is left out of the comparison; the remaining captions must match in
    // this order.
    EXPECT_EQ(captions.mid(1), (QStringList{"Название", "Операция", "Описание 1", "Описание 2", "Описание 3",
                                            "Создатель", "Время создания", "Фильтр (для отчетов)"}));
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Отчет"));
    TpdReports *current = list->GetCurrentReport();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->Name(), QStringLiteral("Sales name"));

    list->DBGridDblClick();
    ASSERT_NE(list->PreviewWindow(), nullptr);
    EXPECT_TRUE(AllText(list->PreviewWindow()->Preview()->Report()).contains(QStringLiteral("Первая")));

    // A file picked by the button: the folder keeps its last backslash, and
    // showing it joins one more, which names the same file.
    const QString original = LocalFilePath(current->ReportDir() + "\\" + current->FileName());
    // The copy has another name and folder than the archived file, so showing it proves that the
    // record's new path is used.
    const QString copy = temp.filePath(QStringLiteral("copy.fp3"));
    ASSERT_TRUE(QFile::copy(original, copy));
    // Replaces the file choice of the button. The lambda refers to the local copy, so the chooser
    // is cleared as soon as the click has been handled.
    SetPreparedFileChooser([&](QWidget *, const QString &filter) {
        EXPECT_EQ(filter, QStringLiteral("Отчеты (*.fp3)|*.fp3"));
        return copy;
    });
    list->DBGridFileNameButtonClick();
    SetPreparedFileChooser(nullptr);
    EXPECT_TRUE(current->ReportDir().endsWith(QLatin1Char('\\')));
    EXPECT_EQ(current->FileName(), QStringLiteral("copy.fp3"));
    list->DBGridDblClick();
    EXPECT_TRUE(AllText(list->PreviewWindow()->Preview()->Report()).contains(QStringLiteral("Первая")));

    // A file that is gone is named; the list stays.
    QFile::remove(copy);
    // With the file removed, showing it must throw with the file name in the message, and the
    // current record must be the same object afterwards.
    try {
        list->DBGridDblClick();
        ADD_FAILURE() << "a missing prepared file was shown";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("copy.fp3"))) << error.message().toStdString();
    }
    EXPECT_EQ(list->GetCurrentReport(), current);

    QString folder, name;
    // The split is made after the last backslash, and the separator stays with the folder:
    // "C:\rep\a.fp3" becomes "C:\rep\" and "a.fp3".
    TFormFlowReports::SplitReportPath(QStringLiteral("C:\\rep\\a.fp3"), folder, name);
    EXPECT_EQ(folder + "|" + name, QStringLiteral("C:\\rep\\|a.fp3"));
    TFormFlowReports::SplitReportPath(QStringLiteral("a.fp3"), folder, name);
    EXPECT_EQ(folder + "|" + name, QStringLiteral("a|.fp3"));
    list->hide();
}

TEST_F(ReportPrint, TheArchiveOpenedForADocumentListsItsRecordsOnly)
{
    // Document 7 gets two records and document 8 one, so the expected row counts tell the two
    // filters and the unfiltered list apart.
    for (const int docID : {7, 8, 7}) {
        auto record = MakeOwned(TFWObject::Create<TpdReports>(session));
        record->SetName(QStringLiteral("Счет %1").arg(docID));
        record->SetDocID(TObjectID::fromInt(docID));
        record->Save();
    }
    session->Commit();
    // List number 0 shows all three records and list number 1 those of the filter document. The
    // filter may be an object ID or a list of numbers, and a document without records, 9, must
    // give an empty list rather than the whole archive.
    const struct
    {
        int listNumber;
        QVariant filter;
        int rows;
    } cases[] = {
        {0, QVariant(), 3},
        {1, QVariant::fromValue(TObjectID::fromInt(7)), 2},
        {1, QVariantList{8}, 1},
        {1, QVariant::fromValue(TObjectID::fromInt(9)), 0},
    };
    for (const auto &c : cases) {
        TParamsDBGrid params;
        // The list number and filter are passed before creation, and the number is set once more
        // on the controller before show(), after which the rows are counted.
        params.ListNumber = c.listNumber;
        params.FilterValue = c.filter;
        std::unique_ptr<TFormFlowReports> list(static_cast<TFormFlowReports *>(
            TFormBaseDB::CreateWithParams(TFormFlowReports::Class(), &params, QStringLiteral("DEF"), session)));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        // As a selection from the journal opens it.
        list->ListController().ListNumber = c.listNumber;
        list->show();
        EXPECT_EQ(list->ListController().Dataset()->RecordCount(), c.rows)
            << c.listNumber << " " << c.filter.toString().toStdString();
        if (c.rows > 0) {
            EXPECT_EQ(list->ListController().Dataset()->FieldByName(QStringLiteral("Info1"))->DisplayLabel(),
                      QStringLiteral("1"));
            EXPECT_EQ(list->ListController().Dataset()->FieldByName(QStringLiteral("ChangeTime"))->DisplayLabel(),
                      QStringLiteral("Время изменения"));
        }
        list->hide();
    }
}

// The dialog is confirmed untouched and must still answer erSaved, so the caller does not mistake
// an unchanged record for a cancelled edit.
TEST_F(ReportPrint, ConfirmingTheRecordDialogWithoutAChangeStillWritesIt)
{
    auto record = MakeOwned(TFWObject::Create<TpdReports>(session));
    record->SetName(QStringLiteral("Отчет"));
    record->Save();
    session->Commit();
    TParamsEdit params;
    params.EditObject = record.get();
    params.EditMode = emEdit;
    const int result = RunModal<TFormFlowReportsDlg>(
        [](TFormFlowReportsDlg *dlg) {
            // The dialog must offer an editor for each of these record fields, found by the
            // field's name.
            for (const char *field : {"Name", "Info1", "Info2", "Info3", "FileName", "Filters"})
                EXPECT_NE(dlg->Edit(QString::fromLatin1(field)), nullptr) << field;
            dlg->btnOkClick();
        },
        [&] { return ExecuteEditDialog(TFormFlowReportsDlg::Class(), &params); });
    EXPECT_EQ(result, int(erSaved));
}

// --- report parameters ---

class ReportParams : public ReportPrint
{
protected:
    // Gives the Param report its parameters on top of the base fixture. The base has to run first,
    // since it sets ReportsFolder and writes the Param script that is replaced here. CLIENT has
    // NotNull 1 and must be filled in, and NOTE has InfoNum 2, so its value belongs to Info2 of
    // the archive record.
    void SetUp() override
    {
        ReportPrint::SetUp();
        // id, TypeObject, NameEng, Name, Info, Setting, NotNull, Filter, InfoNum.
        Write(QStringLiteral("Param/Param.info"), QStringLiteral("1\t12\tCAT\tОсновные\t\t\t0\t\t0\r\n"
                                                                 "2\t0\tCLIENT\tКлиент\t\t\t1\t\t0\r\n"
                                                                 "3\t0\tNOTE\tПримечание\t\t\t0\t\t2\r\n"
                                                                 "4\t1\tLIMIT\tЛимит\t\t\t0\t\t0\r\n"));
        // The two spellings of the prefix check that its letter case does not matter. No row is
        // called CurrentUser, so that expression prints as nothing.
        Write(QStringLiteral("Param/Param.fr3"),
              Template(QStringLiteral("Клиент [PARAM_CLIENT]; [param_NOTE]; [param_CurrentUser]")));
        // CLIENT is a script variable holding the entered value. QuotedStr doubles the quote in
        // "O'Brien & Co", so the SQL text stays valid and the query returns the value unchanged.
        Write(QStringLiteral("Param/Param.sqlib"),
              QStringLiteral("Result := 'select ' + QuotedStr(CLIENT) + ' as NAME from rdb$database';"));
    }

    TFilterGridModel &Model(TFormBaseReportPattern *form) { return *form->Grid()->Model(); }
    // Enters a value as text by parameter name and then reports the row as changed. The row check
    // comes first because an unknown name would give a negative index.
    void Set(TFormBaseReportPattern *form, const QString &name, const QString &text)
    {
        const int row = Model(form).IndexOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        Model(form).SetText(row, text);
        Model(form).ChangeValue(row);
    }
};

// The first form lives in its own block, so it is closed and destroyed before the second one
// opens. What the second form shows can therefore only come from the saved settings file.
TEST_F(ReportParams, ValuesReachScriptsPrintedFormArchiveAndTheNextOpening)
{
    EXPECT_EQ(FindReportForm(QStringLiteral("TFormBaseReportPattern")), &TFormBaseReportPattern::Class());
    {
        auto form = Form<TFormBaseReportPattern>(QStringLiteral("PARAM"));
        form->show();
        EXPECT_EQ(form->CurrentPageCaption(), TFormBaseReportPatternInt::PageSettings);
        // The required client is empty: the user stays on the settings page.
        form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
        EXPECT_EQ(form->CurrentPageCaption(), TFormBaseReportPatternInt::PageSettings);
        EXPECT_EQ(Model(form.get()).RowStyle(Model(form.get()).IndexOf("CLIENT")), TFilterRowStyle::Error);

        Set(form.get(), QStringLiteral("CLIENT"), QStringLiteral("O'Brien & Co"));
        Set(form.get(), QStringLiteral("NOTE"), QStringLiteral("срочно"));
        // Data fetched for the old values is marked stale, so opening the report page has to run
        // the script again.
        EXPECT_TRUE(form->DataStale);
        form->ActivatePage(TFormBaseReportPatternInt::PageReportCaption);
        ASSERT_EQ(form->CurrentPageCaption(), TFormBaseReportPatternInt::PageReportCaption);
        // The script got the value as a variable (quote and all).
        EXPECT_EQ(form->Run().MainDatasets.at(0)->Field(0)->AsString(), QStringLiteral("O'Brien & Co"));
        // The printed form prints the value as typed; a "param_" name that no
        // row has is the runner's, which knows none.
        const QString text = AllText(form->PrintPage->Report());
        // The apostrophe and ampersand appear as typed, and the unknown name leaves an empty place
        // after the last semicolon.
        EXPECT_TRUE(text.contains(QStringLiteral("Клиент O'Brien & Co; срочно; \n"))) << text.toStdString();
        QVariant unknown;
        EXPECT_FALSE(form->GetPrintValue(QStringLiteral("param_CurrentUser"), unknown));
        // The variable list also holds a heading entry, whose name starts with a space and whose
        // value is empty.
        EXPECT_TRUE(form->Run().PrintVariables.contains({QStringLiteral(" Параметры отчета"), QString()}));
        EXPECT_TRUE(
            form->Run().PrintVariables.contains({QStringLiteral("PARAM_CLIENT"), QStringLiteral("O'Brien & Co")}));

        // The note goes to Info2, not to the filters.
        EXPECT_EQ(form->GetFilterSummary(), QStringLiteral("Клиент: O'Brien & Co"));
        // Filled parameters are joined by two spaces. NOTE is filled too but stays out of the
        // summary because it goes to Info2.
        Set(form.get(), QStringLiteral("LIMIT"), QStringLiteral("5"));
        EXPECT_EQ(form->GetFilterSummary(), QStringLiteral("Клиент: O'Brien & Co  Лимит: 5"));
        form->PrintPage->SavePreparedReport(QStringLiteral("Печать"));
        EXPECT_EQ(Scalar(QStringLiteral("select Filters from reports")).toString(),
                  QStringLiteral("Клиент: O'Brien & Co  Лимит: 5"));
        EXPECT_EQ(Scalar(QStringLiteral("select Info2 from reports")).toString(), QStringLiteral("срочно"));
        // coalesce makes a null and an empty Info1 compare alike. No parameter has InfoNum 1, so
        // nothing is stored there.
        EXPECT_EQ(Scalar(QStringLiteral("select coalesce(Info1, '') from reports")).toString(), QString());
        form->close();
    }
    // Checked after the form has closed. The path holds the user name and the report name, so
    // values are kept per user and per report.
    EXPECT_TRUE(QFileInfo::exists(FormFolder + QStringLiteral("/Form/") + ListServices().CurrentUserName() +
                                  QStringLiteral("/Param/Settings.list")));
    auto again = Form<TFormBaseReportPattern>(QStringLiteral("PARAM"));
    again->show();
    EXPECT_EQ(Model(again.get()).Text(Model(again.get()).IndexOf("CLIENT")), QStringLiteral("O'Brien & Co"));
    EXPECT_EQ(again->SummaryPanel()->text(), GetFilterRowsCaption(Model(again.get())));
    again->hide();
}

// An array value becomes one variable per element, numbered from 0, while a lookup by the plain
// name returns the elements joined as "a, b, c".
TEST_F(ReportParams, ArrayValuesGiveIndexedPrintVariables)
{
    auto form = Form<TFormBaseReportPattern>(QStringLiteral("PARAM"));
    // The form is not shown here, so the report is initialised by hand before its parameter rows
    // are used.
    form->InitReport();
    const int row = Model(form.get()).IndexOf("CLIENT");
    Model(form.get()).SetValue(row, QStringList{"a", "b", "c"});
    form->SetPrintVariables();
    for (const char *name : {"PARAM_CLIENT0", "PARAM_CLIENT1", "PARAM_CLIENT2"})
        EXPECT_TRUE(std::any_of(form->Run().PrintVariables.begin(), form->Run().PrintVariables.end(),
                                [&](const auto &v) { return v.first == QLatin1String(name); }))
            << name;
    QVariant value;
    EXPECT_TRUE(form->GetPrintValue(QStringLiteral("param_CLIENT"), value));
    EXPECT_EQ(value.toString(), QStringLiteral("a, b, c"));
}

// Sales has no .info file, so there is nothing to ask: the settings page is hidden and the output
// page opens first. RefreshCount 1 shows that opening ran the data exactly once.
TEST_F(ReportParams, AReportWithoutParametersOpensOnItsOutputPage)
{
    auto form = Form<TFormBaseReportPattern>(QStringLiteral("SALES"));
    form->show();
    EXPECT_FALSE(form->VisiblePages().contains(TFormBaseReportPatternInt::PageSettings));
    EXPECT_EQ(form->CurrentPageCaption(), TFormBaseReportPatternInt::PageReportCaption);
    EXPECT_EQ(form->Run().RefreshCount, 1);
    EXPECT_TRUE(AllText(form->PrintPage->Report()).contains(QStringLiteral("Первая")));
    form->hide();
}

TEST_F(ReportParams, AMissingFormFolderStopsReadingTheValues)
{
    // The folder is named but not created, so reading the stored values must stop with an error
    // that names it.
    FormFolder = temp.filePath(QStringLiteral("nowhere"));
    auto form = Form<TFormBaseReportPattern>(QStringLiteral("PARAM"));
    try {
        form->InitReport();
        ADD_FAILURE() << "values read without a form folder";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не задана директория ") + FormFolder);
    }
    // A level that cannot be made is named.
    FormFolder = temp.filePath(QStringLiteral("forms"));
    // A plain file takes the place of the "Form" folder, the first level below FormFolder, so
    // creating the path for the settings file has to fail there.
    QFile blocker(FormFolder + QStringLiteral("/Form"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        form->GetParamValuesFileName();
        ADD_FAILURE() << "a folder was made over a file";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Невозможно создать директорию ")))
            << error.message().toStdString();
    }
}
