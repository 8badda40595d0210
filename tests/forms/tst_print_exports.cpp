// Export filters of prepared reports, each file read back by a reader of its
// own: qpdf and poppler for PDF, the workbook's sheet XML, Qt's image readers,
// Qt's HTML reader, unrtf, the XML reader; the mail hook; names from the host
// or the filter's dialog; folders that cannot be written.
#include "list_fakes.h"
#include "print/print_export_filters.h"
#include "print/print_prepared.h"
#include "print_fixture.h"
#include "test_print.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>

// Only qpdf's current smart-pointer interface is used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <quazip.h>
#include <quazipfile.h>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// Two pages: a title, a table of texts in columns, a number, a picture, and
// an empty gap before the footer text.
TPreparedReport SmallReport()
{
    // The title is 30 mm high and shares page one with the data rows; the summary asks for a new
    // page, so the report has exactly two pages. The expected rows, columns and text positions in
    // the tests below are worked out from these sizes, so a change here moves them too.
    TPrintTemplate t;
    t.datasets << QStringLiteral("SQLDataset");
    // The picture has 60 by 30 pixels but is placed as 30 by 15 mm. The Excel and HTML tests
    // expect the pixel size back, so a filter must keep the source picture rather than a copy
    // scaled to its place on the page.
    TPrintObject logo = Picture(QStringLiteral("Logo"), QSize(60, 30), "PNG");
    logo.left = 120;
    logo.width = 30;
    logo.height = 15;
    t.bands.push_back(Band(TPrintBandKind::ReportTitle, QStringLiteral("Title"), 30,
                           {Text(QStringLiteral("Caption"), QStringLiteral("Отчет по заказам"), 0, 100, 8), logo}));
    TPrintBand data = Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 6,
                           {Text(QStringLiteral("Region"), QStringLiteral("[SQLDataset.REGION]"), 0, 50),
                            Text(QStringLiteral("Amount"), QStringLiteral("[SQLDataset.AMOUNT]"), 60, 30)},
                           QStringLiteral("SQLDataset"));
    data.objects[1].alignment = Qt::AlignRight | Qt::AlignTop;
    // Keeps the data band under the title; a break here would add a page and fail the page count
    // check in SetUp.
    data.startNewPage = false;
    t.bands.push_back(data);
    TPrintBand summary = Band(TPrintBandKind::ReportSummary, QStringLiteral("Summary"), 20,
                              {Text(QStringLiteral("Signed"), QStringLiteral("Подпись"), 100, 60)});
    // Leaves 14 mm of nothing above the signature, the gap that the Excel test expects to find as
    // an empty row.
    summary.objects[0].top = 14;
    summary.startNewPage = true;
    t.bands.push_back(summary);
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("REGION"), TFieldType::String, 20);
    ds.AddFieldDef(QStringLiteral("AMOUNT"), TFieldType::Float);
    // Both amounts are exact in binary, so their text is "1234.5" and "7.25" with no rounding
    // tail, and the tests can compare strings.
    ds.SetRows({{QStringLiteral("Север"), 1234.5}, {QStringLiteral("Юг"), 7.25}});
    ds.Open();
    // The engine and the dataset are locals, while the report is used long after they are gone, so
    // a prepared report has to hold its own texts and pictures.
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    return engine.Prepare();
}

// Returns one item of a zip archive unpacked. A missing archive, a missing item and an empty item
// all give an empty array, so callers notice a failure only when the content they look for is
// absent.
QByteArray ZipItem(const QString &archive, const QString &name)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return QByteArray();
    // Built on the archive object, the file reads the item that setCurrentFile selected above, so
    // that call has to come first.
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Opened without the text flag, so line ends arrive as written; the text export test relies on
// this when it splits at "\r\n". A file that cannot be opened reads as empty.
QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A sheet's cells as "A1" -> text (shared strings resolved) or number.
QMap<QString, QString> SheetCells(const QString &workbook)
{
    // Texts are numbered by their "t" elements, while cells refer to entries of the shared table.
    // The two agree as long as each entry holds a single "t"; an entry split into several
    // formatted runs would shift every later index.
    QStringList strings;
    QXmlStreamReader shared(ZipItem(workbook, QStringLiteral("xl/sharedStrings.xml")));
    while (!shared.atEnd())
        if (shared.readNext() == QXmlStreamReader::StartElement && shared.name() == QLatin1String("t"))
            strings << shared.readElementText();
    QMap<QString, QString> cells;
    QXmlStreamReader sheet(ZipItem(workbook, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Kept outside the loop because a cell's reference and type come with its "c" element, and the
    // value follows in a "v" element on a later turn. Cells without a "v", such as empty formatted
    // ones, get no entry in the map.
    QString ref, type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            type = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            // Type "s" marks an index into the shared strings; an index out of range gives an
            // empty text. Other values get a leading "=", so the number 1234.5 becomes "=1234.5"
            // and cannot be mistaken for a text cell reading "1234.5".
            cells[ref] = type == QLatin1String("s") ? strings.value(v.toInt()) : QStringLiteral("=") + v;
        }
    }
    return cells;
}

// Strips the column letters: "AB12" gives "12". An empty reference stays empty and converts to row
// 0.
QString RowOf(const QString &ref)
{
    return QString(ref).remove(QRegularExpression(QStringLiteral("^[A-Z]+")));
}

// Strips the row digits: "AB12" gives "AB".
QString ColumnOf(const QString &ref)
{
    return QString(ref).remove(QRegularExpression(QStringLiteral("\\d+$")));
}

// The map is ordered by reference as text, so "A10" comes before "A2", and with duplicates the
// first in that order wins, not the topmost cell. The tests look up texts that occur once in the
// report. An empty result means not found.
QString FindCell(const QMap<QString, QString> &cells, const QString &text)
{
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        if (it.value() == text)
            return it.key();
    return QString();
}

// Gives each test a fresh report, a temporary folder deleted with the fixture, and fake file
// dialogs. The filters themselves belong to a registry that outlives the fixture, so a setting
// changed on a filter stays changed for later tests unless it is put back.
class PrintExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialogs are installed as a pointer to a member of this fixture, so TearDown has to
        // remove them before the fixture is destroyed.
        SetListFileDialogs(&dialogs);
        report = SmallReport();
        ASSERT_EQ(report.PageCount(), 2);
    }
    void TearDown() override
    {
        SetListFileDialogs(nullptr);
        // A mail hook may capture locals of a test body by reference; clearing it here keeps later
        // tests from calling it after those locals are gone.
        SetPrintMailHook(nullptr);
    }
    template<class T>
    T &Filter()
    {
        T *filter = TPrintExportFilters::Instance().Find<T>();
        EXPECT_NE(filter, nullptr);
        // Clears a name left by an earlier test on the shared filter. Only the name is reset:
        // other settings, such as print only or the resolution, are restored by the tests that
        // change them.
        filter->SetFileName(QString());
        return *filter;
    }
    QString Path(const QString &name) const { return dir.filePath(name); }

    FakeListFileDialogs dialogs;
    TPreparedReport report;
    QTemporaryDir dir;
};

} // namespace

TEST_F(PrintExports, RegistryListsEveryFilterWithItsIndex)
{
    QStringList descriptions;
    QList<int> indexes;
    for (TPrintExportFilter *filter : TPrintExportFilters::Instance().Filters()) {
        descriptions << filter->Description();
        indexes << filter->Index();
        EXPECT_EQ(TPrintExportFilters::Instance().Find(filter->Index()), filter);
    }
    // TIFF depends on an image plugin of Qt, so the filter is expected in the list only where Qt
    // can write the format.
    const bool tiff = QImageWriter::supportedImageFormats().contains("tiff");
    QStringList expected{QStringLiteral("Файл PDF"),       QStringLiteral("Файл Excel"),
                         QStringLiteral("Рисунок JPEG"),   QStringLiteral("Рисунок BMP"),
                         QStringLiteral("Рисунок TIFF"),   QStringLiteral("Документ HTML"),
                         QStringLiteral("Текстовый файл"), QStringLiteral("Документ Word (RTF)"),
                         QStringLiteral("Документ XML"),   QStringLiteral("Электронная почта")};
    if (!tiff)
        expected.removeAll(QStringLiteral("Рисунок TIFF"));
    EXPECT_EQ(descriptions, expected);
    // Strictly rising indexes are also unique, which the lookup by index needs; gaps between them
    // are allowed.
    for (int i = 1; i < indexes.size(); ++i)
        EXPECT_GT(indexes[i], indexes[i - 1]);
    EXPECT_EQ(TPrintExportFilters::Instance().FindImage(QStringLiteral("tiff")) != nullptr, tiff);
}

TEST_F(PrintExports, PdfCarriesAllPermissionsOrOnlyPrinting)
{
    TPrintPdfExport &pdf = Filter<TPrintPdfExport>();
    for (bool printOnly : {false, true}) {
        pdf.SetPrintOnly(printOnly);
        // The name is given without an extension, and the filter is expected to add ".pdf" itself.
        pdf.SetFileName(Path(printOnly ? QStringLiteral("locked") : QStringLiteral("open")));
        ASSERT_TRUE(pdf.Export(report));
        const QString file = Path(printOnly ? QStringLiteral("locked.pdf") : QStringLiteral("open.pdf"));
        EXPECT_EQ(pdf.WrittenFiles(), QStringList{file});
        QPDF reader;
        // No password is passed, so qpdf tries the empty one; a file that needed a user password
        // would throw here.
        reader.processFile(QFile::encodeName(file).constData());
        EXPECT_EQ(reader.isEncrypted(), printOnly);
        EXPECT_TRUE(reader.allowPrintHighRes());
        EXPECT_EQ(reader.allowModifyAll(), !printOnly);
        EXPECT_EQ(reader.allowExtractAll(), !printOnly);
        EXPECT_EQ(reader.allowModifyAnnotation(), !printOnly);
        // Anyone opens it: the user password is empty.
        EXPECT_EQ(PdfPages(file), 2);
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")})
                            .contains(QStringLiteral("Отчет по заказам")));
        }
    }
    // The filter is shared, so a leftover print-only setting would lock the PDF files of later
    // tests.
    pdf.SetPrintOnly(false);
    // Only the final file is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("locked.pdf"), QStringLiteral("open.pdf")}));
}

TEST_F(PrintExports, ExcelPlacesTextsInCellsKeepsPicturesGapsAndPageBreaks)
{
    TPrintExcelExport &excel = Filter<TPrintExcelExport>();
    excel.SetFileName(Path(QStringLiteral("orders")));
    ASSERT_TRUE(excel.Export(report));
    const QString workbook = Path(QStringLiteral("orders.xlsx"));
    const QMap<QString, QString> cells = SheetCells(workbook);
    const QString caption = FindCell(cells, QStringLiteral("Отчет по заказам"));
    const QString north = FindCell(cells, QStringLiteral("Север"));
    const QString south = FindCell(cells, QStringLiteral("Юг"));
    const QString amount = FindCell(cells, QStringLiteral("=1234.5"));
    const QString signed_ = FindCell(cells, QStringLiteral("Подпись"));
    // Stops the test if a cell was not found. Otherwise empty references would compare as equal
    // rows and columns, and the checks below could pass on nothing.
    ASSERT_FALSE(caption.isEmpty() || north.isEmpty() || south.isEmpty() || amount.isEmpty() || signed_.isEmpty())
        << QStringList(cells.values()).join('|').toStdString();
    // Texts at one height share a row, texts at one left edge a column.
    EXPECT_EQ(RowOf(north), RowOf(amount));
    EXPECT_EQ(ColumnOf(north), ColumnOf(south));
    EXPECT_EQ(ColumnOf(caption), ColumnOf(north));
    EXPECT_NE(ColumnOf(north), ColumnOf(amount));
    // The millimetre between the rows' texts stays a thin empty row.
    EXPECT_EQ(RowOf(south).toInt(), RowOf(north).toInt() + 2);
    EXPECT_EQ(RowOf(FindCell(cells, QStringLiteral("=7.25"))), RowOf(south))
        << QStringList(cells.keys()).join('|').toStdString() << QStringList(cells.values()).join('|').toStdString();
    const QString sheet = QString::fromUtf8(ZipItem(workbook, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Texts over several cells are merged; the second page starts with a break.
    EXPECT_TRUE(sheet.contains(QStringLiteral("<mergeCell ref=\"") + caption + QLatin1Char(':')))
        << sheet.toStdString();
    // The count of 1 fits two pages: one break between them and none after the last. The captured
    // id is the row after which the new page starts.
    const QRegularExpressionMatch brk =
        QRegularExpression(QStringLiteral("<rowBreaks count=\"1\"[^>]*><brk id=\"(\\d+)\"")).match(sheet);
    ASSERT_TRUE(brk.hasMatch()) << sheet.toStdString();
    // The break has to fall between the last data row and the signature. With the break after row
    // N, page two starts at row N + 1, so a signature with a gap above it is in row N + 2 or
    // lower.
    EXPECT_GT(brk.captured(1).toInt(), RowOf(south).toInt());
    EXPECT_LT(brk.captured(1).toInt(), RowOf(signed_).toInt());
    // The gap above the signature on its page stays an empty row.
    EXPECT_GT(RowOf(signed_).toInt(), brk.captured(1).toInt() + 1);
    const QImage logo = QImage::fromData(ZipItem(workbook, QStringLiteral("xl/media/image1.png")));
    EXPECT_EQ(logo.size(), QSize(60, 30));
}

TEST_F(PrintExports, PicturesOnePerPageWithThePageNumber)
{
    QStringList formats{QStringLiteral("jpeg"), QStringLiteral("bmp")};
    if (QImageWriter::supportedImageFormats().contains("tiff"))
        formats << QStringLiteral("tiff");
    for (const QString &format : formats) {
        TPrintImageExport *filter = TPrintExportFilters::Instance().FindImage(format);
        ASSERT_NE(filter, nullptr) << format.toStdString();
        // A low resolution keeps the page pictures small. It is put back to 150 straight after the
        // export because the filter is shared.
        filter->SetResolution(50);
        filter->SetFileName(Path(QStringLiteral("Отчет")));
        ASSERT_TRUE(filter->Export(report));
        filter->SetResolution(150);
        ASSERT_EQ(filter->WrittenFiles().size(), 2);
        for (int page = 1; page <= 2; ++page) {
            const QString file = Path(QStringLiteral("Отчет_%1%2").arg(page).arg(filter->Extension()));
            EXPECT_EQ(filter->WrittenFiles().at(page - 1), file);
            QImageReader reader(file);
            EXPECT_EQ(reader.format(), format == QLatin1String("jpeg") ? QByteArray("jpeg") : format.toLatin1());
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << file.toStdString();
            // An A4 page of 210 by 297 mm at 50 dots per inch: 210 * 50 / 25.4 = 413.4 and 297 *
            // 50 / 25.4 = 584.6, so 413 by 585 pixels.
            EXPECT_EQ(image.size(), QSize(qRound(210 * 50 / 25.4), qRound(297 * 50 / 25.4)));
        }
    }
    // Placed last so that JPEG and BMP are checked in full before the test reports itself as
    // skipped.
    if (!QImageWriter::supportedImageFormats().contains("tiff"))
        GTEST_SKIP() << "Qt's TIFF plugin is not installed";
}

TEST_F(PrintExports, HtmlTextRtfAndXmlHoldThePagesInOrder)
{
    TPrintHtmlExport &html = Filter<TPrintHtmlExport>();
    html.SetFileName(Path(QStringLiteral("report")));
    ASSERT_TRUE(html.Export(report));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(ReadWholeFile(Path(QStringLiteral("report.html")))));
    const QString plain = document.toPlainText();
    const QStringList order{QStringLiteral("Отчет по заказам"), QStringLiteral("Север"), QStringLiteral("Юг"),
                            QStringLiteral("Подпись")};
    // Each search starts where the previous text was found, so a text that is present but out of
    // order fails as well. A missing text gives -1, and the maximum then keeps the position, so
    // the texts after it are still checked properly.
    qsizetype at = 0;
    for (const QString &text : order) {
        const qsizetype found = plain.indexOf(text, at);
        EXPECT_GE(found, at) << text;
        at = std::max(at, found);
    }
    // The picture is looked for in the raw file because plain text taken from the document does
    // not contain it. It has to be embedded as base64 data, not linked as a separate file.
    const QRegularExpressionMatch img =
        QRegularExpression(QStringLiteral("data:image/png;base64,([A-Za-z0-9+/=]+)"))
            .match(QString::fromUtf8(ReadWholeFile(Path(QStringLiteral("report.html")))));
    ASSERT_TRUE(img.hasMatch());
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(img.captured(1).toLatin1())).size(), QSize(60, 30));

    TPrintTextExport &text = Filter<TPrintTextExport>();
    // This name already has its extension, and the written file must not get a second one.
    text.SetFileName(Path(QStringLiteral("report.txt")));
    ASSERT_TRUE(text.Export(report));
    EXPECT_EQ(text.WrittenFiles(), QStringList{Path(QStringLiteral("report.txt"))});
    // A form feed separates the pages. Exactly two parts mean one form feed between the pages and
    // none after the last.
    const QStringList pages =
        QString::fromUtf8(ReadWholeFile(Path(QStringLiteral("report.txt")))).split(QLatin1Char('\f'));
    ASSERT_EQ(pages.size(), 2);
    const QStringList lines = pages[0].split(QStringLiteral("\r\n"));
    // Margin 10 mm: 4 characters and 2 lines in; the amount is right-aligned
    // in its 30 mm (12 characters) from 70 mm (28 characters).
    EXPECT_EQ(lines.value(2), QStringLiteral("    Отчет по заказам"));
    // The data band starts below the 10 mm margin and the 30 mm title, at 40 mm; dividing by the
    // height of a text line and rounding gives its line number.
    const int dataLine = int(std::lround(40 / TPrintTextExport::LineHeight));
    // The amount's field ends at character 28 + 12 = 40, so the six characters of "1234.5" start
    // at 34. The margin and the region take 4 + 5 = 9 characters, which leaves 34 - 9 = 25 spaces
    // between them.
    EXPECT_EQ(lines.value(dataLine),
              QStringLiteral("    Север") + QString(34 - 9, QLatin1Char(' ')) + QStringLiteral("1234.5"));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Подпись")));

    TPrintRtfExport &rtf = Filter<TPrintRtfExport>();
    rtf.SetFileName(Path(QStringLiteral("report")));
    ASSERT_TRUE(rtf.Export(report));
    const QByteArray rtfBytes = ReadWholeFile(Path(QStringLiteral("report.rtf")));
    EXPECT_TRUE(rtfBytes.startsWith("{\\rtf1"));
    // One page break for two pages. The count also matches longer control words beginning with
    // "\page", so the file must contain none of those either.
    EXPECT_EQ(rtfBytes.count("\\page"), 1);
    EXPECT_EQ(rtfBytes.count("\\pngblip"), 1);
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (!unrtf.isEmpty()) {
        // unrtf's HTML keeps Cyrillic as character references; Qt's HTML
        // reader turns them back into text.
        QProcess process;
        // Anything the tool writes to its current folder lands in the temporary one and is deleted
        // with it.
        process.setWorkingDirectory(dir.path());
        process.start(unrtf,
                      {QStringLiteral("--html"), QStringLiteral("--nopict"), Path(QStringLiteral("report.rtf"))});
        // False also when the program could not be started, so the test stops before it reads
        // empty output.
        ASSERT_TRUE(process.waitForFinished(60000));
        QTextDocument converted;
        converted.setHtml(QString::fromUtf8(process.readAllStandardOutput()));
        const QString read = converted.toPlainText();
        qsizetype pos = 0;
        for (const QString &t : order) {
            const qsizetype found = read.indexOf(t, pos);
            EXPECT_GE(found, pos) << t << " in " << read;
            pos = std::max(pos, found);
        }
    }

    TPrintXmlExport &xml = Filter<TPrintXmlExport>();
    xml.SetFileName(Path(QStringLiteral("report")));
    ASSERT_TRUE(xml.Export(report));
    QXmlStreamReader reader(ReadWholeFile(Path(QStringLiteral("report.xml"))));
    int pageCount = 0;
    QStringList texts;
    while (!reader.atEnd()) {
        reader.readNext();
        // A "page" element with a "paper" attribute describes the page format and is not counted
        // as a page of the report.
        if (reader.isStartElement() && reader.name() == QLatin1String("page") &&
            !reader.attributes().hasAttribute(QLatin1String("paper")))
            ++pageCount;
        else if (reader.isStartElement() && reader.name() == QLatin1String("text"))
            texts << reader.readElementText();
    }
    // The reader also reports the end after a parse error, so the loop above would stop quietly on
    // a broken file; this check tells the two apart.
    EXPECT_FALSE(reader.hasError()) << reader.errorString();
    EXPECT_EQ(pageCount, 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("Подпись")));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed: the RTF file was not read back";
}

TEST_F(PrintExports, MailHandsThePdfToTheHook)
{
    TPrintMailExport &mail = Filter<TPrintMailExport>();
    // For mail the name is no path: it supplies the attachment's name and the subject, as checked
    // below.
    mail.SetFileName(QStringLiteral("Заказы"));
    try {
        mail.Export(report);
        ADD_FAILURE() << "sent without a hook";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), TPrintMailExport::NotSetUp);
    }
    EXPECT_TRUE(dialogs.filters.isEmpty()) << "the mail filter asks for no file";

    QList<TPrintMailRequest> sent;
    int pages = 0;
    bool answer = true;
    // The hook captures by reference, so changing "answer" later changes what the same hook
    // returns. The pages are counted inside it because the attachment is gone once Export returns.
    SetPrintMailHook([&](const TPrintMailRequest &request) {
        sent << request;
        pages = PdfPages(request.attachment);
        return answer;
    });
    ASSERT_TRUE(mail.Export(report));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].attachmentName, QStringLiteral("Заказы.pdf"));
    EXPECT_EQ(sent[0].subject, QStringLiteral("Заказы"));
    EXPECT_EQ(pages, 2);
    // The attachment lives while the hook runs only.
    EXPECT_FALSE(QFile::exists(sent[0].attachment));
    // A hook that returns false makes Export return false without an exception, unlike a hook that
    // was never set.
    answer = false;
    EXPECT_FALSE(mail.Export(report));
}

TEST_F(PrintExports, FiltersAskForANameWhenTheHostGivesNone)
{
    TPrintPdfExport &pdf = Filter<TPrintPdfExport>();
    // An empty name stands for a cancelled dialog, which makes Export return false instead of
    // throwing.
    dialogs.saveName.clear();
    EXPECT_FALSE(pdf.Export(report)) << "cancelled dialog";
    ASSERT_EQ(dialogs.filters.size(), 1);
    EXPECT_EQ(dialogs.filters[0], QStringLiteral("Файл PDF|*.pdf"));
    // The extension is compared without regard to case: "asked.PDF" is kept as typed and does not
    // become "asked.PDF.pdf".
    dialogs.saveName = Path(QStringLiteral("asked.PDF"));
    ASSERT_TRUE(pdf.Export(report));
    EXPECT_EQ(pdf.WrittenFiles(), QStringList{Path(QStringLiteral("asked.PDF"))});
    EXPECT_EQ(PdfPages(Path(QStringLiteral("asked.PDF"))), 2);
}

TEST_F(PrintExports, AFolderThatCannotBeWrittenIsNamedAndGetsNoFile)
{
    // A plain file where the folder should be.
    const QString notFolder = Path(QStringLiteral("blocked"));
    QFile blocker(notFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (TPrintExportFilter *filter : TPrintExportFilters::Instance().Filters()) {
        // The mail filter takes the name as a subject and not as a place to write to, so a blocked
        // folder does not concern it.
        if (dynamic_cast<TPrintMailExport *>(filter))
            continue;
        const QString name = notFolder + QStringLiteral("/report");
        filter->SetFileName(name);
        try {
            filter->Export(report);
            ADD_FAILURE() << filter->Description() << " wrote into a file";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(notFolder)) << filter->Description() << ": " << e.message();
            // ".XXXXXX" is the placeholder of a temporary file name; the message should show the
            // path the user knows, not the temporary one.
            EXPECT_FALSE(e.message().contains(QStringLiteral(".XXXXXX"))) << e.message();
        }
        // Resets the shared filter by hand, since this loop goes through the registry and not
        // through Filter().
        filter->SetFileName(QString());
    }
    // Lists folders and hidden entries too, so a leftover temporary file or a newly created folder
    // would show up beside the blocker.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("blocked")});

    // An empty report is refused before anything is written.
    TPrintExcelExport &excel = Filter<TPrintExcelExport>();
    excel.SetFileName(Path(QStringLiteral("empty")));
    EXPECT_THROW(excel.Export(TPreparedReport()), Exception);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("empty.xlsx"))));
}
