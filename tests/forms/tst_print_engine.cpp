// The printed-form engine: templates read and written, bands laid over
// in-memory datasets into pages, expressions and their errors, and the PDF and
// printer output read back by poppler's tools.
#include "../framework/tst_db_fixture.h"
#include "dataset/fw_mem_dataset.h"
#include "forms_fixture.h"
#include "fw_words.h"
#include "sql/sql_query.h"
#include "print/print_engine.h"
#include "print/print_functions.h"
#include "print/print_output.h"
#include "print/print_preview.h"
#include "print_fixture.h"
#include "test_print.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QWheelEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace printtest;

// A round trip by text, by file and by device. The changes below give the writer more to carry,
// and a value lost on the way shows up in the comparison of the whole models.
TEST(PrintTemplate, SavedModelLoadsBackUnchanged)
{
    TPrintTemplate t = GroupedTemplate();
    t.page.landscape = true;
    t.page.marginLeft = 15.5;
    t.bands[1].printOnFirstPage = false;
    t.bands[2].drillDown = true;
    t.bands[2].expanded = false;
    t.bands[2].keepTogether = true;
    // This reference stays valid: the picture further down is added to another band's list, which
    // does not move this one.
    TPrintObject &o = t.bands[3].objects[1];
    o.displayFormat = QStringLiteral("N2");
    o.alignment = Qt::AlignRight | Qt::AlignVCenter;
    o.frame = PrintFrameLeft | PrintFrameBottom;
    o.fill = QColor(200, 220, 240);
    o.bold = true;
    o.stretch = true;
    t.bands[0].objects.push_back(Picture(QStringLiteral("Logo"), QSize(4, 4), "PNG"));
    t.pageObjects.push_back(MakeFileNotFoundMark(QStringLiteral("C:\\Отчеты\\нет.fr3"), 190));

    const QString xml = t.SaveToText();
    const TPrintTemplate back = TPrintTemplate::LoadFromText(xml, QStringLiteral("mem"));
    EXPECT_TRUE(back == t);
    // Saving the loaded model gives the same text, so repeated saves do not drift.
    EXPECT_EQ(back.SaveToText(), xml);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Счет.fr3"));
    t.SaveToFile(file);
    EXPECT_TRUE(TPrintTemplate::LoadFromFile(file) == t);
    QFile stream(file);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    // The same file through an open device; the name passed beside it plays the part it has for
    // LoadFromText, where the next test finds it in the messages.
    EXPECT_TRUE(TPrintTemplate::LoadFromDevice(stream, file) == t);
}

TEST(PrintTemplate, RefusesForeignAndDamagedFilesByName)
{
    // reason is a piece the message must contain; for text that is not well-formed XML it is the
    // line number, 1.
    struct Case
    {
        const char *text;
        const char *reason;
    };
    const Case cases[] = {
        {"<TfrxReport Version=\"6\"/>", "это не шаблон печатной формы"},
        {"<template version=\"7\"/>", "неизвестная версия"},
        {"<template version=\"1\"><bands><band kind=\"MasterData\"", "1:"},
        {"PK\x03\x04 binary", "1:"},
        {"", "1:"},
        {"<!DOCTYPE template [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><template version=\"1\">&x;</template>",
         "объявление типа документа"},
        {"<template version=\"1\"><bands><band kind=\"Sideways\"/></bands></template>", "неизвестный вид бэнда"},
        {"<template version=\"1\"><page paper=\"A4\" left=\"150\" right=\"100\"/></template>", "поля"},
        {"<template version=\"1\"><bands><band kind=\"MasterData\"><picture>AAAA</picture></band></bands></template>",
         "не PNG"},
    };
    for (const Case &c : cases) {
        const QString message = RaisedMessage(
            [&] { TPrintTemplate::LoadFromText(QString::fromUtf8(c.text), QStringLiteral("Накладная.frf")); });
        // Each message has to name the file as well as the reason; here the name is only a label,
        // since the text comes from memory.
        EXPECT_TRUE(message.contains(QStringLiteral("Накладная.frf"))) << c.text << " -> " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << c.text << " -> " << message.toStdString();
    }
    // Bands inside one another 200 000 deep, from a file and from the editor.
    const QByteArray deep = "<template version=\"1\"><bands>" +
                            QByteArray("<band kind=\"MasterData\">").repeated(200000) +
                            QByteArray("</band>").repeated(200000) + "</bands></template>";
    QTemporaryDir dir;
    const QString deepFile = dir.filePath(QStringLiteral("deep.fr3"));
    QFile out(deepFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(deep);
    // Closed before the load, so that the buffered bytes are in the file.
    out.close();
    const QString deepMessage = RaisedMessage([&] { TPrintTemplate::LoadFromFile(deepFile); });
    EXPECT_TRUE(deepMessage.startsWith(QStringLiteral("Шаблон \"%1\" не загружен (1:").arg(deepFile)))
        << deepMessage.toStdString();
    EXPECT_TRUE(deepMessage.endsWith(QStringLiteral("Элементы документа вложены глубже 256 уровней")))
        << deepMessage.toStdString();
    // Check gives the message back instead of raising it, and an empty string for a good template,
    // as the last line of the test shows.
    EXPECT_TRUE(TPrintTemplate::Check(QString::fromUtf8(deep)).startsWith(QStringLiteral("1:")));
    EXPECT_TRUE(RaisedMessage([] {
                    TPrintTemplate::LoadFromFile(QStringLiteral("/nonexistent/a.fr3"));
                }).contains(QStringLiteral("/nonexistent/a.fr3")));
    // The editor's check gives the place first.
    EXPECT_TRUE(TPrintTemplate::Check(QStringLiteral("<template version=\"1\">\n<bands>\n</template>"))
                    .startsWith(QStringLiteral("3:")));
    EXPECT_TRUE(TPrintTemplate::Check(GroupedTemplate().SaveToText()).isEmpty());
}

// The orders are three regions of 20 rows, numbered 1 to 60, with an amount of 1.5 times the
// number.
TEST(PrintEngine, GroupsSumsAndTotalPagesOnEveryPage)
{
    OrdersReport orders;
    TPrintEngine &engine = orders.engine;
    QStringList captions;
    // The handler keeps each caption in order, for the check of the last one.
    engine.SetProgress([&captions](int, const QString &caption) { captions << caption; });
    const TPreparedReport report = engine.Prepare();

    // 60 rows of 10 mm and group bands on 277 mm: more than two pages.
    ASSERT_GE(report.PageCount(), 3);
    for (int i = 0; i < report.PageCount(); ++i) {
        const QString text = report.PageText(i);
        // The first page already shows the total, which is known only when the last page has been
        // laid out.
        EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %2").arg(i + 1).arg(report.PageCount()))) << i;
        // The title is printed on the first page alone, the column heading on each page, right at
        // the top from the second on.
        EXPECT_TRUE(text.startsWith(i == 0 ? QStringLiteral("Отчет по заказам\nШапка") : QStringLiteral("Шапка")))
            << text.toStdString();
        // Nothing reaches into the page footer's place.
        for (const TPreparedItem &item : report.pages[i].items) {
            if (item.object->name == QLatin1String("Num")) {
                // 297 mm of A4 less the 10 mm margin and the 8 mm footer leave 279 mm; the 0.001
                // allows for rounding.
                EXPECT_LE(item.rect.bottom(), 297 - 10 - 8 + 0.001);
            }
        }
    }
    // Sums of 1.5 * (1..20), (21..40), (41..60) and of all rows.
    const QString all = AllText(report);
    // 1.5 * 210 = 315, 1.5 * 610 = 915 and 1.5 * 1010 = 1515, each over 20 rows, and 1.5 * 1830 =
    // 2745 in all: a group's total starts again from zero while the report's runs on.
    EXPECT_TRUE(all.contains(QStringLiteral("Итого 315 из 20"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Итого 915 из 20")));
    EXPECT_TRUE(all.contains(QStringLiteral("Итого 1515 из 20")));
    EXPECT_TRUE(all.contains(QStringLiteral("Всего 2745")));
    // Band order: a group's header, its rows, its footer, then the next group.
    const int north = all.indexOf(QStringLiteral("Регион Север"));
    const int firstSum = all.indexOf(QStringLiteral("Итого 315"));
    const int south = all.indexOf(QStringLiteral("Регион Юг"));
    // Order 20 is the last of the first region and 21 the first of the second. The line break
    // after the number keeps a short number from matching the start of a longer one.
    EXPECT_TRUE(north < all.indexOf(QStringLiteral("Заказ 20\n")) &&
                all.indexOf(QStringLiteral("Заказ 20\n")) < firstSum && firstSum < south &&
                south < all.indexOf(QStringLiteral("Заказ 21\n")));
    // One entry per group; each keeps the page where its group starts.
    ASSERT_EQ(report.outline.size(), 3u);
    EXPECT_EQ(report.outline[1].text, QStringLiteral("Юг"));
    EXPECT_TRUE(report.PageText(report.outline[1].page).contains(QStringLiteral("Регион Юг")));
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last(), TPrintEngine::ProgressDone);
}

// Order 2 owns the first and third lines, order 1 the second and order 3 none. Lines are matched
// by value, so they need not be sorted by order, and a master without lines prints its own row
// alone.
TEST(PrintEngine, MasterDetailOverTwoDatasets)
{
    TMemDataset orders, lines;
    orders.AddFieldDef(QStringLiteral("ID"), TFieldType::Integer);
    orders.AddFieldDef(QStringLiteral("NAME"), TFieldType::String, 20);
    orders.SetRows({{1, QStringLiteral("Первый")}, {2, QStringLiteral("Второй")}, {3, QStringLiteral("Пустой")}});
    lines.AddFieldDef(QStringLiteral("ORDER_ID"), TFieldType::Integer);
    lines.AddFieldDef(QStringLiteral("GOODS"), TFieldType::String, 20);
    lines.SetRows({{2, QStringLiteral("болт")}, {1, QStringLiteral("гайка")}, {2, QStringLiteral("шайба")}});
    TPrintTemplate t;
    t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Orders"), 6,
                           {Text(QStringLiteral("Name"), QStringLiteral("Заказ [SQLDataset.NAME]"), 0, 80)},
                           QStringLiteral("SQLDataset")));
    TPrintBand detail =
        Band(TPrintBandKind::DetailData, QStringLiteral("Lines"), 5,
             {Text(QStringLiteral("Goods"), QStringLiteral("- [Line]: [SQLDatasetDetail.GOODS]"), 5, 80)},
             QStringLiteral("SQLDatasetDetail"));
    // A detail row belongs to the master row whose ID equals its ORDER_ID.
    detail.masterField = QStringLiteral("ID");
    detail.detailField = QStringLiteral("ORDER_ID");
    t.bands.push_back(detail);
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &orders);
    engine.SetDataset(QStringLiteral("SQLDatasetDetail"), &lines);
    const TPreparedReport report = engine.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    // [Line] starts again at 1 under each master row, and the lines keep their dataset order.
    EXPECT_EQ(report.PageText(0), QStringLiteral("Заказ Первый\n- 1: гайка\nЗаказ Второй\n- 2: болт\n- 2: шайба\n"
                                                 "Заказ Пустой"));
    // Bands follow each other down the page from the top margin.
    const auto &items = report.pages[0].items;
    // The first row is at the 10 mm margin, the next 6 mm lower at 16, and the one after 5 mm
    // lower at 21; the detail text's 5 mm left adds to the page margin to give 15.
    EXPECT_DOUBLE_EQ(items[0].rect.top(), 10);
    EXPECT_DOUBLE_EQ(items[1].rect.top(), 16);
    EXPECT_DOUBLE_EQ(items[1].rect.left(), 15);
    EXPECT_DOUBLE_EQ(items[2].rect.top(), 21);
}

// Totals of every band kind that shows one, over master rows, linked detail
// rows and the detail rows a master without link fields prints in full.
TEST(PrintEngine, TotalsAddUpEveryRowTheyRunOver)
{
    // The bands that may carry the total; one is used at a time.
    enum class TotalBand
    {
        Summary,
        SummaryChild,
        GroupFooter,
        PageFooter,
        ColumnFooter
    };
    struct Case
    {
        const char *expression;
        // Whether the detail band gets its link fields.
        bool linked;
        // The report's total, then the groups' ones ("A" then "B").
        const char *total;
        const char *groupA;
        const char *groupB;
    };
    // Detail rows of A add up to 1.5 + 2 + 4 + 0.25 = 7.75, those of B to 8 + 16 = 24. With M.K as
    // a factor A gives 3.5 * 1 + 4.25 * 2 = 12 and B 24 * 10 = 240. M.K alone counts once per
    // master row, 1 + 2 + 10 = 13, however many details follow. Unlinked, the 31.75 of all details
    // comes three times, 95.25, and with the factor it is 31.75 * 13 = 412.75.
    const Case cases[] = {
        {"SUM(M.K)", true, "13", "3", "10"},
        {"SUM(M.K * 2)", true, "26", "6", "20"},
        {"COUNT()", true, "3", "2", "1"},
        {"SUM(D.QTY)", true, "31.75", "7.75", "24"},
        {"SUM([D.QTY])", true, "31.75", "7.75", "24"},
        {"SUM(D.QTY * 2)", true, "63.5", "15.5", "48"},
        {"SUM(D.QTY * M.K)", true, "252", "12", "240"},
        {"SUM(D.NUM)", true, "21", "10", "11"},
        {"COUNT(D.QTY)", true, "6", "4", "2"},
        {"MAX(D.QTY)", true, "16", "4", "16"},
        {"MIN(D.QTY)", true, "0.25", "0.25", "8"},
        {"AVG(D.NUM)", true, "3.5", "2.5", "5.5"},
        // Without link fields each master row prints every detail row.
        {"SUM(D.QTY)", false, "95.25", "63.5", "31.75"},
        {"SUM(D.QTY * M.K)", false, "412.75", "95.25", "317.5"},
    };
    const std::pair<TotalBand, const char *> bands[] = {{TotalBand::Summary, "summary"},
                                                        {TotalBand::SummaryChild, "summary's child"},
                                                        {TotalBand::GroupFooter, "group footer"},
                                                        {TotalBand::PageFooter, "page footer"},
                                                        {TotalBand::ColumnFooter, "column footer"}};
    TMemDataset master, detail;
    master.AddFieldDef(QStringLiteral("ID"), TFieldType::Integer);
    master.AddFieldDef(QStringLiteral("REGION"), TFieldType::String, 10);
    master.AddFieldDef(QStringLiteral("K"), TFieldType::Float);
    master.SetRows({{1, QStringLiteral("A"), 1.0}, {2, QStringLiteral("A"), 2.0}, {3, QStringLiteral("B"), 10.0}});
    detail.AddFieldDef(QStringLiteral("MID"), TFieldType::Integer);
    detail.AddFieldDef(QStringLiteral("NUM"), TFieldType::Integer);
    detail.AddFieldDef(QStringLiteral("QTY"), TFieldType::Float);
    // The last row belongs to master 2 but comes after those of master 3, so the link cannot rely
    // on sorted details.
    detail.SetRows({{1, 1, 1.5}, {1, 2, 2.0}, {2, 3, 4.0}, {3, 4, 8.0}, {3, 7, 16.0}, {2, 4, 0.25}});

    for (const auto &[kind, where] : bands) {
        for (const Case &c : cases) {
            const QString expression = QString::fromUtf8(c.expression);
            // The trace names the expression and the band, since 5 bands times 14 cases share the
            // same checks.
            SCOPED_TRACE(
                QStringLiteral("%1 in the %2%3")
                    .arg(expression, QString::fromUtf8(where), c.linked ? QString() : QStringLiteral(", unlinked"))
                    .toStdString());
            // The only object whose text starts with this word, which is how the totals are picked
            // from the page below.
            TPrintObject total = Text(QStringLiteral("Total"), QStringLiteral("Итого [%1]").arg(expression), 0, 100);
            TPrintTemplate t;
            TPrintBand group = Band(TPrintBandKind::GroupHeader, QStringLiteral("Region"), 5, {});
            group.condition = QStringLiteral("M.REGION");
            t.bands.push_back(group);
            t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Masters"), 5,
                                   {Text(QStringLiteral("Id"), QStringLiteral("[M.ID]"), 0, 20)}, QStringLiteral("M")));
            TPrintBand lines =
                Band(TPrintBandKind::DetailData, QStringLiteral("Lines"), 5,
                     {Text(QStringLiteral("Qty"), QStringLiteral("[D.QTY]"), 20, 20)}, QStringLiteral("D"));
            if (c.linked) {
                lines.masterField = QStringLiteral("ID");
                lines.detailField = QStringLiteral("MID");
            }
            t.bands.push_back(lines);
            // footer and summary are filled in the switch and added after it: push_back copies a
            // band, so an object added later would not reach the template.
            TPrintBand footer = Band(TPrintBandKind::GroupFooter, QStringLiteral("RegionFooter"), 5, {});
            footer.group = QStringLiteral("Region");
            TPrintBand summary = Band(TPrintBandKind::ReportSummary, QStringLiteral("Summary"), 5, {});
            switch (kind) {
            case TotalBand::Summary: summary.objects.push_back(total); break;
            // The summary itself stays empty and names a child band, which carries the total in
            // its place.
            case TotalBand::SummaryChild:
                summary.child = QStringLiteral("SummaryMore");
                t.bands.push_back(Band(TPrintBandKind::Child, QStringLiteral("SummaryMore"), 5, {total}));
                break;
            case TotalBand::GroupFooter: footer.objects.push_back(total); break;
            case TotalBand::PageFooter:
                t.bands.push_back(Band(TPrintBandKind::PageFooter, QStringLiteral("PageEnd"), 5, {total}));
                break;
            case TotalBand::ColumnFooter:
                t.bands.push_back(Band(TPrintBandKind::ColumnFooter, QStringLiteral("ColumnEnd"), 5, {total}));
                break;
            }
            t.bands.push_back(footer);
            t.bands.push_back(summary);
            TPrintEngine engine(t);
            engine.SetDataset(QStringLiteral("M"), &master);
            engine.SetDataset(QStringLiteral("D"), &detail);
            const TPreparedReport report = engine.Prepare();
            // With a single page the page and column footers print once, at its end, and so show
            // the report's total.
            ASSERT_EQ(report.PageCount(), 1);
            EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();
            QStringList totals;
            // Lines that begin with the six characters of the prefix are totals; mid(6) leaves the
            // number.
            for (const QString &text : report.PageText(0).split(QLatin1Char('\n')))
                if (text.startsWith(QStringLiteral("Итого ")))
                    totals << text.mid(6);
            // A group footer prints for each group, the others once.
            const QStringList expected = kind == TotalBand::GroupFooter
                                             ? QStringList{QString::fromUtf8(c.groupA), QString::fromUtf8(c.groupB)}
                                             : QStringList{QString::fromUtf8(c.total)};
            EXPECT_EQ(totals, expected);
        }
    }
}

TEST(PrintEngine, StretchedTextGrowsItsBandAndBreaksPages)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("NOTE"), TFieldType::Memo);
    const QString longText = QStringLiteral("Длинное примечание к строке отчета. ").repeated(40);
    ds.SetRows({{QStringLiteral("коротко")}, {longText}, {QStringLiteral("после")}});
    TPrintTemplate t;
    TPrintObject note = Text(QStringLiteral("Note"), QStringLiteral("[SQLDataset.NOTE]"), 0, 60);
    note.stretch = true;
    TPrintBand data = Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 5, {note}, QStringLiteral("SQLDataset"));
    data.stretch = true;
    t.bands.push_back(data);
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    TPreparedReport report = engine.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    // This refers into report, so it must not be read after report is assigned again below.
    const auto &items = report.pages[0].items;
    ASSERT_EQ(items.size(), 3u);
    // The declared height is 5 mm; the long text makes it more than six times that, and the row
    // after it starts where it ends.
    EXPECT_GT(items[1].rect.height(), 30);
    EXPECT_DOUBLE_EQ(items[2].rect.top(), items[1].rect.bottom());

    // A band that no longer fits starts the next page; a new-page band does too.
    TPrintTemplate tall;
    tall.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 100,
                              {Text(QStringLiteral("Row"), QStringLiteral("[SQLDataset.NOTE]"), 0, 60)},
                              QStringLiteral("SQLDataset")));
    tall.bands.push_back(Band(TPrintBandKind::ReportSummary, QStringLiteral("End"), 10,
                              {Text(QStringLiteral("EndText"), QStringLiteral("Конец"), 0, 60)}));
    // Rows of 100 mm on a page of 277 mm: two fit, the third goes to page 2, and the summary,
    // though it has room there, opens page 3.
    tall.bands.back().startNewPage = true;
    // The dataset given to the engine stays with it over a change of template.
    engine.SetTemplate(tall);
    report = engine.Prepare();
    ASSERT_EQ(report.PageCount(), 3);
    EXPECT_EQ(report.PageText(1), QStringLiteral("после"));
    EXPECT_EQ(report.PageText(2), QStringLiteral("Конец"));
}

TEST(PrintEngine, KeepTogetherMovesAWholeGroup)
{
    TPrintTemplate t = GroupedTemplate();
    t.bands[2].keepTogether = true;
    t.bands[3].height = 11;
    // Ten rows of 11 mm take 110 mm a group, so three groups cannot share one page and a break has
    // to fall somewhere.
    OrdersReport orders(t, 10);
    const TPreparedReport report = orders.engine.Prepare();
    // Every group starts and ends on one page.
    for (const QString &region : {QStringLiteral("Север"), QStringLiteral("Юг"), QStringLiteral("Запад")}) {
        int pages = 0;
        for (int i = 0; i < report.PageCount(); ++i)
            pages += report.PageText(i).contains(QStringLiteral("Регион ") + region) ? 1 : 0;
        EXPECT_EQ(pages, 1);
    }
    for (int i = 0; i < report.PageCount(); ++i) {
        const QString text = report.PageText(i);
        // Equal numbers of headers and footers on a page mean that no group is cut by its end.
        EXPECT_EQ(text.count(QStringLiteral("Регион ")), text.count(QStringLiteral("Итого "))) << text.toStdString();
    }
}

TEST(PrintEngine, DrillDownGroupsFollowTheirStates)
{
    TPrintTemplate t = GroupedTemplate();
    t.bands[2].drillDown = true;
    // Groups start closed, so their headers and footers print without rows until a state is set.
    t.bands[2].expanded = false;
    OrdersReport orders(t, 3);
    TPrintEngine &engine = orders.engine;
    QString all = AllText(engine.Prepare());
    EXPECT_FALSE(all.contains(QStringLiteral("Заказ ")));
    // The hidden rows still count: 1.5 * (1 + 2 + 3) = 9 over 3 rows.
    EXPECT_TRUE(all.contains(QStringLiteral("Итого 9 из 3"))) << all.toStdString();

    // A group's key is the header band's name, an equals sign and the group's value.
    engine.SetGroupExpanded(QStringLiteral("Region=Юг"), true);
    all = AllText(engine.Prepare());
    EXPECT_TRUE(all.contains(QStringLiteral("Заказ 4")));
    EXPECT_FALSE(all.contains(QStringLiteral("Заказ 1\n")));
    engine.SetAllGroupsExpanded(true);
    EXPECT_TRUE(AllText(engine.Prepare()).contains(QStringLiteral("Заказ 1\n")));
    // Forgets the states set above, so the template's own closed state counts again.
    engine.ClearDrillDownStates();
    EXPECT_FALSE(AllText(engine.Prepare()).contains(QStringLiteral("Заказ ")));
}

TEST(PrintEngine, ExpressionsSeeHostVariablesFormatsAndScriptFunctions)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("SUMMA"), TFieldType::Float);
    ds.SetRows({{1234567.891}});
    TPrintTemplate t;
    TPrintObject formatted = Text(QStringLiteral("Sum"), QStringLiteral("[SQLDataset.SUMMA]"), 0, 60);
    formatted.displayFormat = QStringLiteral("N2");
    t.bands.push_back(Band(
        TPrintBandKind::MasterData, QStringLiteral("Data"), 5,
        {formatted, Text(QStringLiteral("Vars"), QStringLiteral("[param_Firm] [UpperCase('счет')] [2+3*4]"), 0, 60)},
        QStringLiteral("SQLDataset")));
    // More than nine aggregates in one text keep their own values.
    t.bands.push_back(
        Band(TPrintBandKind::ReportSummary, QStringLiteral("Summary"), 5,
             {Text(QStringLiteral("Many"),
                   QStringLiteral("[COUNT()]").repeated(11) + QStringLiteral(" [SUM(SQLDataset.SUMMA)]"), 0, 60)}));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    engine.SetVariables({{QStringLiteral("param_Firm"), QStringLiteral("ООО Ромашка")}});
    // The format rounds 1234567.891 to two digits, with no-break spaces between the thousands and
    // a decimal comma; the unformatted sum keeps its full value and a point. 2+3*4 gives 14, and
    // the eleven counts of one row print as eleven ones.
    EXPECT_EQ(engine.Prepare().PageText(0),
              QStringLiteral("1\u00a0234\u00a0567,89\nООО Ромашка СЧЕТ 14\n11111111111 1234567.891"));
    // The host's handler answers first.
    engine.SetVariableHandler([](const QString &name, QVariant &value) {
        value = name + QStringLiteral("?");
        return name == QLatin1String("param_Firm");
    });
    EXPECT_TRUE(
        engine.Prepare().PageText(0).startsWith(QStringLiteral("1\u00a0234\u00a0567,89\nparam_Firm? СЧЕТ 14\n")));
}

TEST(PrintEngine, ExpressionErrorsAndMissingDatasetsAreReported)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::Integer);
    ds.SetRows({{0}, {1}, {2}});
    TPrintTemplate broken;
    broken.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 5,
                                {Text(QStringLiteral("Memo7"), QStringLiteral("[1 + ]"), 0, 60)},
                                QStringLiteral("SQLDataset")));
    TPrintEngine engine(broken);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    // An expression that does not parse stops Prepare with an exception, which names the object
    // and the place as line and column.
    const QString message = RaisedMessage([&] { engine.Prepare(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Memo7"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("\\(1:\\d+\\)")))) << message.toStdString();

    // A run-time failure prints its text in the object and is told once.
    TPrintTemplate failing;
    // The template asks for two datasets and the engine is given one.
    failing.datasets << QStringLiteral("SQLDataset") << QStringLiteral("Absent");
    failing.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 5,
                                 {Text(QStringLiteral("Div"), QStringLiteral("[10 div SQLDataset.N]"), 0, 60)},
                                 QStringLiteral("SQLDataset")));
    failing.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Other"), 5,
                                 {Text(QStringLiteral("X"), QStringLiteral("[Absent.NAME]"), 0, 60)},
                                 QStringLiteral("Absent")));
    engine.SetTemplate(failing);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    const TPreparedReport report = engine.Prepare();
    ASSERT_EQ(report.PageCount(), 1);
    const QStringList lines = report.PageText(0).split(QLatin1Char('\n'));
    // 10 div 0 prints its error, 10 div 1 gives 10 and 10 div 2 gives 5; the band over the absent
    // dataset adds no line.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines[0].isEmpty());
    EXPECT_EQ(lines[1], QStringLiteral("10"));
    // One warning for the failed division and one for the absent dataset, in that order.
    ASSERT_EQ(report.warnings.size(), 2) << report.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(report.warnings[0].contains(QStringLiteral("Div")));
    EXPECT_TRUE(report.warnings[1].contains(QStringLiteral("Absent")));
}

namespace {

// A module's template function: the whole part of its argument in words.
QVariant WholeInWords(const TPrintFunctionCall &call)
{
    // trunc cuts toward zero: 1234.56 becomes 1234 and 20.9 becomes 20. The argument is a text
    // until Evaluate works it out.
    return IntegerToWords(false, TObjectID::fromInt(qint64(std::trunc(call.Evaluate(0).toDouble()))));
}

} // namespace

TEST(PrintEngine, TemplateFunctionsGoToTheHandlerThenToTheRegisteredOnes)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::Integer);
    ds.AddFieldDef(QStringLiteral("SUMMA"), TFieldType::Float);
    ds.SetRows({{1, 1234.56}, {2, 20.9}});
    TPrintTemplate t;
    // Each row tries three ways to a function: Echo and Twice through the handler, TestPropis
    // through the registry and UpperCase through the script library.
    t.bands.push_back(
        Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 20,
             {Text(QStringLiteral("Echo"), QStringLiteral("[Echo([SQLDataset.SUMMA], 'a,b(c', (1, [2]))]"), 0, 60),
              Text(QStringLiteral("Twice"), QStringLiteral("[Twice(twice([SQLDataset.N])) + Line]"), 0, 60, 5),
              Text(QStringLiteral("Words"), QStringLiteral("[TestPropis([SQLDataset.SUMMA])]"), 0, 60, 5),
              Text(QStringLiteral("Library"), QStringLiteral("[UpperCase('abc')]"), 0, 60)},
             QStringLiteral("SQLDataset")));
    // An aggregate as an argument: 2 * (1234.56 + 20.9) = 2510.92.
    t.bands.push_back(Band(TPrintBandKind::ReportSummary, QStringLiteral("Summary"), 5,
                           {Text(QStringLiteral("Total"), QStringLiteral("[Twice(SUM(SQLDataset.SUMMA))]"), 0, 60)}));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);

    // Neither a handler nor a registered function: the script's own error.
    EXPECT_TRUE(
        RaisedMessage([&] { engine.Prepare(); }).startsWith(QStringLiteral("Ошибка в выражении объекта \"Echo\"")));

    RegisterPrintFunction(QStringLiteral("TestPropis"), WholeInWords);
    // The registry outlives the test, so the name must go even when an assertion ends the test
    // early. The other spelling is enough, as names are matched without regard to case.
    const auto unregister = qScopeGuard([] { UnregisterPrintFunction(QStringLiteral("TESTPROPIS")); });
    // A taken name is refused in any spelling of its case, and the message repeats it as given.
    EXPECT_EQ(RaisedMessage([] { RegisterPrintFunction(QStringLiteral("testpropis"), WholeInWords); }),
              QStringLiteral("Функция шаблона testpropis уже зарегистрирована"));
    EXPECT_EQ(RaisedMessage([] { RegisterPrintFunction(QStringLiteral("UpperCase"), WholeInWords); }),
              QStringLiteral("Функция шаблона UpperCase уже зарегистрирована"))
        << "the script library keeps its names";

    QStringList calls;
    engine.SetFunctionHandler([&calls](const TPrintFunctionCall &call, QVariant &value) {
        calls << call.name;
        if (call.name.compare(QLatin1String("Echo"), Qt::CaseInsensitive) == 0) {
            // Arguments arrive as source text. The commas inside the quotes and the parentheses do
            // not split them, nor does the parenthesis inside the quotes open a level.
            value = (QStringList{call.name} + call.arguments).join(QLatin1Char('|'));
            return true;
        }
        if (call.name.compare(QLatin1String("Twice"), Qt::CaseInsensitive) == 0) {
            // Evaluate works the argument out for the current row and may come back here, as in
            // Twice(twice(...)): for row 1 that is 4, and Line adds 1 to give 5; for row 2 it is 8
            // + 2 = 10.
            value = call.Evaluate(0).toDouble() * 2;
            return true;
        }
        // False passes the call on to the registered functions, which is how TestPropis gets its
        // value.
        return false;
    });
    const TPreparedReport report = engine.Prepare();
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(
        report.PageText(0),
        (QStringList{QStringLiteral("Echo|[SQLDataset.SUMMA]|'a,b(c'|(1, [2])"), QStringLiteral("5"),
                     IntegerToWords(false, TObjectID::fromInt(1234)), QStringLiteral("ABC"),
                     QStringLiteral("Echo|[SQLDataset.SUMMA]|'a,b(c'|(1, [2])"), QStringLiteral("10"),
                     IntegerToWords(false, TObjectID::fromInt(20)), QStringLiteral("ABC"), QStringLiteral("2510.92")})
            .join(QLatin1Char('\n')));
    // Names of the script library are not offered to the handler.
    EXPECT_FALSE(calls.contains(QStringLiteral("UpperCase"), Qt::CaseInsensitive));
    EXPECT_TRUE(calls.contains(QStringLiteral("TestPropis"))) << "the handler is asked first";

    // The handler does not know it and nothing is registered under it: told
    // once, the object prints the error.
    UnregisterPrintFunction(QStringLiteral("TestPropis"));
    const TPreparedReport unknown = engine.Prepare();
    // Two rows fail the same way and one warning is left. With no handler an unknown function
    // raised from Prepare; with one it can be known only when the call is made.
    EXPECT_EQ(unknown.warnings,
              QStringList{QStringLiteral("Ошибка в выражении объекта \"Words\": Неизвестная функция TestPropis")});
    EXPECT_TRUE(unknown.PageText(0).contains(QStringLiteral("Неизвестная функция TestPropis")));
}

TEST(PrintEngine, NamesOnlyTheVariableHandlerKnowsAreAskedForEachRow)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::Integer);
    ds.SetRows({{1}, {2}});
    TPrintTemplate t;
    // The text uses Firm as a name and inside quotes, next to Date and MaxInt of the script
    // library, which come to 0 here.
    t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 5,
                           {Text(QStringLiteral("Firm"),
                                 QStringLiteral("[Firm + ' ' + 'Firm'] [Trunc(Date - Date) + MaxInt * 0]"), 0, 60)},
                           QStringLiteral("SQLDataset")));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    // With no handler a name that nothing defines ends Prepare with an error.
    EXPECT_TRUE(RaisedMessage([&] { engine.Prepare(); }).contains(QStringLiteral("Firm")));
    QStringList asked;
    engine.SetVariableHandler([&](const QString &name, QVariant &value) {
        asked << name;
        if (name != QLatin1String("Firm"))
            return false;
        // Reads the dataset's current record, so the answers differ only if the handler is asked
        // while each row is printed.
        value = QStringLiteral("Ромашка-") + ds.FieldByName(QStringLiteral("N"))->AsString();
        return true;
    });
    EXPECT_EQ(engine.Prepare().PageText(0), QStringLiteral("Ромашка-1 Firm 0\nРомашка-2 Firm 0"));
    // Filtering keeps all the entries, so no library name was asked for.
    EXPECT_EQ(asked.filter(QStringLiteral("Firm")).size(), asked.size()) << "the script library's names stay its own";

    // A name the handler does not know either stays the script's error.
    t.bands[0].objects[0].text = QStringLiteral("[Firm] [Nobody]");
    engine.SetTemplate(t);
    // Unlike an unknown function, an unknown name ends Prepare with an exception even when a
    // handler is set.
    EXPECT_TRUE(RaisedMessage([&] { engine.Prepare(); }).contains(QStringLiteral("Nobody")));
}

TEST(PrintEngine, ATemplateFunctionsArgumentFailsInItsObject)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::Integer);
    // 8 div 0 fails on the first row and 8 div 4 gives 2 on the second.
    ds.SetRows({{0}, {4}});
    TPrintTemplate t;
    t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 10,
                           {Text(QStringLiteral("Broken"), QStringLiteral("[Value(1 +)]"), 0, 60),
                            Text(QStringLiteral("Div"), QStringLiteral("[Value(8 div SQLDataset.N)]"), 0, 60, 5)},
                           QStringLiteral("SQLDataset")));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    int evaluated = 0;
    engine.SetFunctionHandler([&evaluated](const TPrintFunctionCall &call, QVariant &value) {
        value = call.Evaluate(0);
        // Reached only after Evaluate returns, so a call whose argument raises is not counted.
        ++evaluated;
        return true;
    });
    // Arguments are texts until a function evaluates them: a broken one
    // fails in its object only, a run-time error where it happens.
    const TPreparedReport report = engine.Prepare();
    // Broken fails on both rows and is told once; Div fails on the first row only.
    ASSERT_EQ(report.warnings.size(), 2) << report.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(report.warnings.at(0).contains(QStringLiteral("\"Broken\" (1:")));
    EXPECT_TRUE(report.warnings.at(1).startsWith(QStringLiteral("Ошибка в выражении объекта \"Div\"")));
    EXPECT_TRUE(report.PageText(0).endsWith(QStringLiteral("\n2"))) << report.PageText(0).toStdString();
    EXPECT_EQ(evaluated, 1) << "only the second row's division succeeds";
}

TEST(PrintOutput, PdfReadBackHasPagesTextAndAuthor)
{
    // A missing tool is a failure here, not a skip.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_FAIL() << "poppler-utils is not installed";
    TPrintTemplate t = GroupedTemplate();
    // A large picture is scaled into its small object.
    TPrintObject picture = Picture(QStringLiteral("Big"), QSize(2000, 2000), "JPEG");
    // 2000 by 2000 pixels go into 20 by 10 mm, so the picture does not have the shape of its
    // object either.
    picture.width = 20;
    picture.height = 10;
    t.bands[0].objects.push_back(picture);
    OrdersReport orders(t);
    const TPreparedReport report = orders.engine.Prepare();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("отчет.pdf"));
    ExportToPdf(report, file);
    EXPECT_EQ(PdfPages(file), report.PageCount());
    // The last argument sends the text to standard output, where RunTool picks it up.
    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Отчет по заказам"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Итого 1515 из 20")));
    // arg replaces both marks with the same number, so this is the line of the last page.
    EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(report.PageCount())));
    EXPECT_TRUE(
        RunTool(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Creator:\\s+Tellarn"))));
    const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file});
    EXPECT_TRUE(meta.contains(QStringLiteral("Tellarn PDF export"))) << meta.toStdString();
    // Every font is embedded: the "emb" column of each font row says "yes".
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {file}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the table's heading and its rule, so at least one font must follow.
    ASSERT_GT(fonts.size(), 2);
    for (const QString &font : fonts.mid(2)) {
        const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 6);
        // Counted from the right, because a font type such as CID TrueType has a space in it:
        // after emb come sub, uni and the two numbers of the object ID.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << font.toStdString();
    }

    EXPECT_TRUE(RaisedMessage([&] {
                    ExportToPdf(report, QStringLiteral("/nonexistent/dir/a.pdf"));
                }).contains(QStringLiteral("/nonexistent/dir/a.pdf")));
}

TEST(PrintOutput, PrintsIntoAPdfPrinter)
{
    OrdersReport orders;
    TPrintEngine &engine = orders.engine;
    const TPreparedReport report = engine.Prepare();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // In this format QPrinter writes a file and needs no printer on the machine.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    PrintReport(report, printer);
    EXPECT_EQ(PdfPages(printer.outputFileName()), report.PageCount());
    // Pages 2 to 3, counted from 1 with both ends included, so two pages; the same file is written
    // again.
    PrintReport(report, printer, 2, 3);
    EXPECT_EQ(PdfPages(printer.outputFileName()), 2);
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {printer.outputFileName(), QStringLiteral("-")})
                    .contains(QStringLiteral("Страница 2 из")));
}

TEST(PrintPreview, NavigatesZoomsFindsAndShowsTheOutline)
{
    // Declared before the preview, so the engine outlives the preview that is given its address.
    OrdersReport orders;
    TPrintEngine &engine = orders.engine;
    TPrintPreview preview;
    preview.resize(900, 700);
    preview.SetEngine(&engine);
    preview.Rebuild();
    preview.show();
    const int pages = preview.Report().PageCount();
    ASSERT_GE(pages, 3);
    preview.LastPage();
    EXPECT_EQ(preview.PageIndex(), pages - 1);
    preview.PriorPage();
    EXPECT_EQ(preview.PageIndex(), pages - 2);
    preview.NextPage();
    // The second call is already on the last page and changes nothing.
    preview.NextPage();
    EXPECT_EQ(preview.PageIndex(), pages - 1);
    preview.FirstPage();
    EXPECT_EQ(preview.PageIndex(), 0);

    // The text is read as a percentage, so 150 % is a factor of 1.5; a text without a number is
    // refused.
    EXPECT_TRUE(preview.SetZoomText(QStringLiteral("150 %")));
    EXPECT_DOUBLE_EQ(preview.Zoom(), 1.5);
    EXPECT_FALSE(preview.SetZoomText(QStringLiteral("много")));
    const int width150 = preview.PageView()->width();
    // This mode fits the page into the window, which is 700 pixels high, so it comes out smaller
    // than at 150 %.
    preview.SetZoomMode(TPrintPreview::TZoomMode::WholePage);
    EXPECT_LT(preview.PageView()->width(), width150);
    EXPECT_LE(preview.PageView()->height(), 700);

    // Find also turns to the page with the match, and answers false when there is none.
    EXPECT_TRUE(preview.Find(QStringLiteral("Итого 1515")));
    EXPECT_TRUE(preview.Report().PageText(preview.PageIndex()).contains(QStringLiteral("Итого 1515")));
    EXPECT_FALSE(preview.Find(QStringLiteral("нет такого")));

    // With the whole page in view the wheel turns the pages.
    const auto wheel = [&preview](int delta) {
        // One notch of a wheel is 120; a negative value turns towards the next page.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // The event goes to the parent of the page widget, and sendEvent returns after it is
        // handled, so the page can be checked at once.
        QApplication::sendEvent(preview.PageView()->parentWidget(), &event);
    };
    preview.FirstPage();
    wheel(-120);
    EXPECT_EQ(preview.PageIndex(), 1);
    wheel(120);
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.SetThumbnailsVisible(true);
    EXPECT_EQ(preview.Thumbnails()->count(), pages);

    ASSERT_EQ(preview.Outline()->topLevelItemCount(), 3);
    preview.SetOutlineVisible(true);
    EXPECT_TRUE(preview.Outline()->isVisible());

    // A printed text edited in the preview marks it modified.
    preview.SetZoom(1);
    const auto &item = preview.Report().pages[0].items[0];
    // Read after the zoom is set, since the scale from millimetres to pixels depends on it.
    const double s = preview.PixelsPerMM();
    // One millimetre inside the item's top left corner, so that rounding to pixels does not miss
    // it.
    const int index = preview.ItemAt(QPoint(int((item.rect.left() + 1) * s), int((item.rect.top() + 1) * s)));
    ASSERT_EQ(index, 0);
    preview.EditItemText(0, index, QStringLiteral("Исправлено"));
    EXPECT_TRUE(preview.Report().modified);
    EXPECT_TRUE(preview.Report().PageText(0).startsWith(QStringLiteral("Исправлено")));

    TPrintTemplate collapsible = GroupedTemplate();
    collapsible.bands[2].drillDown = true;
    engine.SetTemplate(collapsible);
    // Prepares the pages anew from the changed template; the report edited above is replaced.
    preview.Rebuild();
    preview.CollapseAll();
    // Three closed groups leave little more than headers and footers, which fit on one page.
    EXPECT_EQ(preview.Report().PageCount(), 1);
    // A click on the second group's header opens that group alone.
    const auto headerPoint = [&preview](const QString &text) {
        // Finds the header by its printed text and gives its centre in pixels; with no match the
        // point lies outside the page.
        for (const TPreparedItem &item : preview.Report().pages[0].items)
            if (item.text == text)
                return (item.rect.center() * preview.PixelsPerMM()).toPoint();
        return QPoint(-1, -1);
    };
    QTest::mouseClick(preview.PageView(), Qt::LeftButton, Qt::NoModifier, headerPoint(QStringLiteral("Регион Юг")));
    EXPECT_TRUE(AllText(preview.Report()).contains(QStringLiteral("Заказ 21\n")));
    EXPECT_FALSE(AllText(preview.Report()).contains(QStringLiteral("Заказ 1\n")));
    // This pixel is in the page's margin, where there is no group header to toggle.
    EXPECT_FALSE(preview.ToggleGroupAt(QPoint(1, 1)));
    preview.ExpandAll();
    // With all groups open there are as many pages as from the same template without drill-down.
    EXPECT_EQ(preview.Report().PageCount(), pages);
}

TEST(PrintPreview, TemplateEditorSavesOnlyWhatLoads)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Форма.fr3"));
    const TPrintTemplate t = GroupedTemplate();
    t.SaveToFile(file);
    TPrintTemplateEditor editor(file);
    const QString good = editor.Editor()->toPlainText();
    editor.Editor()->setPlainText(QStringLiteral("<template version=\"1\">\n  <bands>\n</template>"));
    EXPECT_FALSE(editor.Save());
    EXPECT_TRUE(editor.ErrorLabel()->text().startsWith(QStringLiteral("3:")));
    // The refused text has not reached the file.
    EXPECT_TRUE(TPrintTemplate::LoadFromFile(file) == t);
    // The replacement in the text equals a change of one object's text: were the word anywhere
    // else in the file, the models compared below would differ.
    editor.Editor()->setPlainText(QString(good).replace(QStringLiteral("Шапка"), QStringLiteral("Новая шапка")));
    EXPECT_TRUE(editor.Save());
    TPrintTemplate expected = t;
    expected.bands[1].objects[0].text = QStringLiteral("Новая шапка");
    EXPECT_TRUE(TPrintTemplate::LoadFromFile(file) == expected);
}

class PrintOnFirebird : public DBTest
{};

// The same grouped template over a real table gives the same sums.
TEST_F(PrintOnFirebird, GroupsOverAQuery)
{
    // The table has to be committed before the connections below can use it.
    RunCommitted(params,
                 QStringLiteral("create table orders (region varchar(20), num integer, amount double precision)"));
    {
        // This connection and its transaction live in the block only; the rows are read back below
        // through new ones.
        TDBConnection connection;
        connection.Open(params);
        TDBTransaction transaction(connection);
        TMemDataset source;
        FillOrders(source);
        for (source.First(); !source.Eof(); source.Next())
            run(transaction, QStringLiteral("insert into orders values (:r, :n, :a)"),
                {{QStringLiteral("r"), source.FieldByName(QStringLiteral("REGION"))->AsVariant()},
                 {QStringLiteral("n"), source.FieldByName(QStringLiteral("NUM"))->AsVariant()},
                 {QStringLiteral("a"), source.FieldByName(QStringLiteral("AMOUNT"))->AsVariant()}});
        // Without the commit the second connection would not see the rows.
        transaction.Commit();
    }
    TDBConnection connection;
    connection.Open(params);
    TDBTransaction transaction(connection);
    TSQLQuery query;
    // Groups break where the region changes from row to row, so the order counts: by number, the
    // rows 1 to 20, 21 to 40 and 41 to 60 each share a region.
    const QString sql = QStringLiteral("select region, num, amount from orders order by num");
    query.SetSQL(sql);
    TDBQuery &engineQuery = query.Engine(transaction);
    engineQuery.SetSQL(sql);
    engineQuery.Open();
    // The query object is a dataset of its own, filled here from the opened engine query, and this
    // is what the report runs over.
    query.LoadResult(engineQuery);
    ASSERT_EQ(query.RecordCount(), 60);

    TPrintEngine engine(GroupedTemplate());
    engine.SetDataset(QStringLiteral("SQLDataset"), &query);
    const TPreparedReport report = engine.Prepare();
    const QString all = AllText(report);
    EXPECT_TRUE(all.contains(QStringLiteral("Итого 915 из 20"))) << all.left(500).toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Всего 2745")));
    // The last page shows its own number as the total, so the total fits the pages made.
    EXPECT_TRUE(
        report.PageText(report.PageCount() - 1).contains(QStringLiteral("Страница %1 из %1").arg(report.PageCount())));
}

// Tens of thousands of rows with a detail band: one pass over the details per
// report, not per master row, and pages that hold only what they print.
TEST(PrintEngine, LargeMasterDetailReportPrepares)
{
    TMemDataset orders, lines;
    orders.AddFieldDef(QStringLiteral("ID"), TFieldType::Integer);
    lines.AddFieldDef(QStringLiteral("ORDER_ID"), TFieldType::Integer);
    lines.AddFieldDef(QStringLiteral("QTY"), TFieldType::Integer);
    QList<QVariantList> orderRows, lineRows;
    const int count = 20000;
    for (int i = 1; i <= count; ++i) {
        orderRows.append(QVariantList{i});
        lineRows.append(QVariantList{count + 1 - i, i % 7});
    }
    orders.SetRows(orderRows);
    lines.SetRows(lineRows);
    TPrintTemplate t;
    t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Orders"), 5,
                           {Text(QStringLiteral("Id"), QStringLiteral("[SQLDataset.ID]"), 0, 30)},
                           QStringLiteral("SQLDataset")));
    TPrintBand detail = Band(TPrintBandKind::DetailData, QStringLiteral("Lines"), 5,
                             {Text(QStringLiteral("Qty"), QStringLiteral("[SQLDatasetDetail.QTY]"), 40, 30)},
                             QStringLiteral("SQLDatasetDetail"));
    detail.masterField = QStringLiteral("ID");
    detail.detailField = QStringLiteral("ORDER_ID");
    t.bands.push_back(detail);
    t.bands.push_back(Band(TPrintBandKind::PageFooter, QStringLiteral("Footer"), 7,
                           {Text(QStringLiteral("PageNo"), QStringLiteral("[Page]"), 0, 30)}));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &orders);
    engine.SetDataset(QStringLiteral("SQLDatasetDetail"), &lines);
    QElapsedTimer timer;
    timer.start();
    // 27 orders a page make 20000 / 27, rounded up by the + 26 below, which is 741 pages.
    const TPreparedReport report = engine.Prepare();
    // 54 bands of 5 mm on the 270 mm left above the footer: 27 orders a page.
    EXPECT_EQ(report.PageCount(), (count + 26) / 27);
    EXPECT_TRUE(report.PageText(0).startsWith(
        QStringLiteral("1\n%1\n2\n%2\n").arg((count + 1 - 1) % 7).arg((count + 1 - 2) % 7)));
    // The footer is the last thing on a page and shows its number, so the last line must equal the
    // page count.
    EXPECT_EQ(report.PageText(report.PageCount() - 1).split(QLatin1Char('\n')).last(),
              QString::number(report.PageCount()));
    // A wide limit, in milliseconds: searching all lines for each order would take 20000 * 20000
    // comparisons, 400 million.
    EXPECT_LT(timer.elapsed(), 60000);
}

// Page bands with their first-page option, column header and footer on every
// page, a child band after each row and a picture read from a field.
TEST(PrintEngine, PageBandsChildBandsAndFieldPictures)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("N"), TFieldType::Integer);
    ds.AddFieldDef(QStringLiteral("PIC"), TFieldType::Blob);
    QList<QVariantList> rows;
    // Each row's picture is 10 pixels wide times its number, 10, 20 and 30, so the width tells
    // which row it came from.
    for (int n = 1; n <= 3; ++n)
        rows.append(QVariantList{n, Picture(QString(), QSize(n * 10, 10), "PNG").pictureData});
    ds.SetRows(rows);
    TPrintTemplate t;
    t.bands.push_back(Band(TPrintBandKind::PageHeader, QStringLiteral("Header"), 10,
                           {Text(QStringLiteral("H"), QStringLiteral("Шапка [Page]"), 0, 60)}));
    // back() is the band added just before; the flag leaves the header off page 1 only.
    t.bands.back().printOnFirstPage = false;
    t.bands.push_back(Band(TPrintBandKind::ColumnHeader, QStringLiteral("Columns"), 10,
                           {Text(QStringLiteral("C"), QStringLiteral("Колонки"), 0, 60)}));
    TPrintObject picture = Picture(QStringLiteral("Pic"), QSize(1, 1), "PNG");
    // Without bytes of its own the picture can only come from the field.
    picture.pictureData.clear();
    picture.pictureField = QStringLiteral("SQLDataset.PIC");
    picture.left = 100;
    picture.width = 40;
    picture.height = 20;
    TPrintBand data = Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 100,
                           {Text(QStringLiteral("N"), QStringLiteral("[SQLDataset.N]"), 0, 60), picture},
                           QStringLiteral("SQLDataset"));
    // A row and its child take 100 + 20 mm, so two rows fill 240 of the 277 mm and the third
    // starts page 2.
    data.child = QStringLiteral("Note");
    t.bands.push_back(data);
    t.bands.push_back(Band(TPrintBandKind::Child, QStringLiteral("Note"), 20,
                           {Text(QStringLiteral("NoteText"), QStringLiteral("Примечание [SQLDataset.N]"), 0, 60)}));
    t.bands.push_back(Band(TPrintBandKind::ColumnFooter, QStringLiteral("ColumnsEnd"), 8,
                           {Text(QStringLiteral("CF"), QStringLiteral("Подвал колонок"), 0, 60)}));
    t.bands.push_back(Band(TPrintBandKind::PageFooter, QStringLiteral("Footer"), 8,
                           {Text(QStringLiteral("F"), QStringLiteral("Подвал [Page]"), 0, 60)}));
    t.bands.back().printOnFirstPage = false;
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    const TPreparedReport report = engine.Prepare();

    ASSERT_EQ(report.PageCount(), 2);
    // The page header and footer are missing here and both are on page 2, while the column bands
    // are on both pages.
    EXPECT_EQ(report.PageText(0), QStringLiteral("Колонки\n1\nПримечание 1\n2\nПримечание 2\nПодвал колонок"));
    EXPECT_EQ(report.PageText(1), QStringLiteral("Шапка 2\nКолонки\n3\nПримечание 3\nПодвал колонок\nПодвал 2"));
    // The widths are gathered in printing order, so they must be those of rows 1, 2 and 3.
    std::vector<int> widths;
    for (const TPreparedPage &page : report.pages)
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedKind::Image)
                widths.push_back(item.image.width());
    EXPECT_EQ(widths, (std::vector<int>{10, 20, 30}));
    // The column footer sits right above the page footer's place.
    for (const TPreparedItem &item : report.pages[1].items) {
        if (item.object->name == QLatin1String("CF")) {
            // 297 - 10 - 8 - 8 = 271 mm: the page less the margin, the page footer and the band's
            // own height.
            EXPECT_DOUBLE_EQ(item.rect.top(), 297 - 10 - 8 - 8);
        }
    }
}

TEST(PrintPreview, EditedTemplateRebuildsThePages)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Акт.fr3"));
    GroupedTemplate().SaveToFile(file);
    OrdersReport orders(TPrintTemplate::LoadFromFile(file), 3);
    TPrintPreview preview;
    preview.SetEngine(&orders.engine);
    preview.SetTemplateFile(file);
    preview.Rebuild();
    // The first function works on the editor while EditTemplate, called in the second, waits for
    // it to close.
    RunModal<TPrintTemplateEditor>(
        [](TPrintTemplateEditor *editor) {
            // The angle brackets limit the replacement to an element whose whole text is this
            // word.
            editor->Editor()->setPlainText(
                editor->Editor()->toPlainText().replace(QStringLiteral(">Шапка<"), QStringLiteral(">Акт сверки<")));
            // Pressing the button saves and also closes the dialog, which lets EditTemplate go on.
            editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
        },
        [&preview] {
            preview.EditTemplate();
            // RunModal hands back a value, and this one is not used.
            return 0;
        });
    // The test does not call Rebuild again: EditTemplate has taken the new template over and
    // prepared the pages itself.
    EXPECT_TRUE(preview.Report().PageText(0).contains(QStringLiteral("\nАкт сверки\n")));
    EXPECT_EQ(TPrintTemplate::LoadFromFile(file).bands[1].objects[0].text, QStringLiteral("Акт сверки"));
}
