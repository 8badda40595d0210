// Every workbook writer of the program, run in a program linked as the
// program is: the web engine brings the system's minizip and the archive
// library exports the same function names, so a writer whose zip calls reach
// the archive library's copies ends the program on its first workbook.
#include "form_browser.h"
#include "list/list_export.h"
#include "print/print_engine.h"
#include "print/print_export_filters.h"
#include "report/flow_report_sheet.h"

#include "dataset/fw_mem_dataset.h"
#include "grid/grid_view.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

// The shared object a symbol of the program's global scope comes from.
QString GlobalSymbolLibrary(const char *name)
{
    // RTLD_DEFAULT searches the global scope in load order and returns the first definition found;
    // dladdr then tells which shared object holds that address.
    void *symbol = dlsym(RTLD_DEFAULT, name);
    Dl_info info{};
    // An unresolved name gives an empty string, which makes the contains check on it fail.
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

class XlsxWriters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Linked as the program: the browser forms are part of it.
        RegisterBrowserForms();
    }

    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Belongs to the fixture object, so each test writes into its own directory, which is removed
    // with it.
    QTemporaryDir dir;
};

} // namespace

// RTLD_NOLOAD loads nothing: dlopen returns a handle only if libminizip is already in the process,
// so the check can't bring about the state it tests for.
TEST_F(XlsxWriters, TheProgramsLinkingHasTheClashingZipNames)
{
    // Without both, the writers below would pass whatever they link.
    EXPECT_NE(dlopen("libminizip.so.1", RTLD_NOW | RTLD_NOLOAD), nullptr) << "the web engine's minizip is loaded";
    // With both libraries present, the plain name zipOpen3 must resolve to the archive library's
    // copy; this is the clash the writers have to avoid.
    EXPECT_TRUE(GlobalSymbolLibrary("zipOpen3").contains(QLatin1String("quazip"), Qt::CaseInsensitive))
        << GlobalSymbolLibrary("zipOpen3").toStdString();
}

TEST_F(XlsxWriters, TheListExportWritesItsWorkbook)
{
    // The dataset is declared before the grid that points to it, so it outlives the grid.
    TMemDataset rows;
    rows.AddFieldDef(QStringLiteral("Name"), TFieldType::String, 40);
    rows.AddFieldDef(QStringLiteral("Sum"), TFieldType::Float);
    rows.SetRows({{QStringLiteral("Счёт"), 10.5}, {QStringLiteral("Акт"), 2.0}});
    rows.Open();
    TGridView grid;
    TGridColumn name;
    name.Caption = QStringLiteral("Наименование");
    name.FieldName = QStringLiteral("Name");
    grid.AddColumn(name);
    TGridColumn sum;
    sum.Caption = QStringLiteral("Сумма");
    sum.FieldName = QStringLiteral("Sum");
    sum.Kind = TGridColumnKind::Number;
    grid.AddColumn(sum);
    grid.SetDataSet(&rows);

    const QString file = Path("list.xlsx");
    ExportGridRows(&grid, {}, TListExportKind::Excel, file);
    const QList<TXlsxCell> cells = ReadXlsxCells(file);
    // Two columns times one heading row and two data rows make 6 cells. They are read row by row,
    // so index 2 is the name in the first data row and index 3 is its sum, 10.5.
    ASSERT_EQ(cells.size(), 6);
    EXPECT_EQ(cells.at(0).Value.toString(), QStringLiteral("Наименование"));
    EXPECT_EQ(cells.at(2).Value.toString(), QStringLiteral("Счёт"));
    EXPECT_EQ(cells.at(3).Value.toDouble(), 10.5);
}

TEST_F(XlsxWriters, TheReportSheetPageSavesItsWorkbook)
{
    TReportSheet sheet;
    // One bold text cell and one formatted number cell, set apart diagonally so that swapped or
    // shifted positions would show.
    sheet.SetCells({{0, 0, QStringLiteral("Итог"), QString(), true},
                    {1, 1, 1234.5, QStringLiteral("#,##0.00"), false, true, TXlsxAlign::Right}});
    const QString file = Path("sheet.xlsx");
    sheet.SaveToFile(file);
    // A second, empty sheet does the reading, so the values compared can come only from the file.
    TReportSheet again;
    again.LoadFromFile(file);
    EXPECT_EQ(again.CellAt(0, 0).Value.toString(), QStringLiteral("Итог"));
    EXPECT_TRUE(again.CellAt(0, 0).Bold);
    EXPECT_EQ(again.CellAt(1, 1).Value.toDouble(), 1234.5);
    EXPECT_EQ(again.CellAt(1, 1).NumberFormat, QStringLiteral("#,##0.00"));
}

TEST_F(XlsxWriters, ThePrintedFormsExcelExportWritesItsWorkbook)
{
    // Declared before the report because its items keep a plain pointer to this object, which must
    // stay alive through the export.
    TPrintObject caption;
    caption.text = QStringLiteral("Отчет по заказам");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto item = [](TPreparedKind kind, const QRectF &rect, const QString &text, const QImage &image,
                   const TPrintObject *object) {
        TPreparedItem prepared;
        prepared.kind = kind;
        prepared.rect = rect;
        prepared.text = text;
        prepared.image = image;
        prepared.object = object;
        return prepared;
    };
    TPreparedReport report;
    report.pages.resize(2);
    // Text is placed on both pages and a picture on the first, so the export has to go through
    // more than one page and item kind.
    report.pages[0].items.push_back(item(TPreparedKind::Text, QRectF(10, 10, 80, 6), caption.text, QImage(), &caption));
    report.pages[0].items.push_back(item(TPreparedKind::Image, QRectF(10, 20, 20, 20), QString(), picture, nullptr));
    report.pages[1].items.push_back(
        item(TPreparedKind::Text, QRectF(10, 10, 30, 6), QStringLiteral("1234,5"), QImage(), &caption));

    TPrintExcelExport excel;
    // The name is given without an extension; the export is expected to write orders.xlsx and to
    // report that single file for both pages.
    excel.SetFileName(Path("orders"));
    ASSERT_TRUE(excel.Export(report));
    const QString file = Path("orders.xlsx");
    ASSERT_EQ(excel.WrittenFiles(), QStringList{file});
    QStringList texts;
    // The texts are gathered and searched by content, because the cell positions depend on how the
    // export lays out the page rectangles.
    for (const TXlsxCell &cell : ReadXlsxCells(file))
        texts << cell.Value.toString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отчет по заказам"))) << texts.join('|').toStdString();
    // The item's text was "1234,5" with a decimal comma; it must come back as 1234.5, with a
    // point, so the export is expected to convert it and not copy the text.
    EXPECT_TRUE(texts.contains(QStringLiteral("1234.5"))) << texts.join('|').toStdString();
}
