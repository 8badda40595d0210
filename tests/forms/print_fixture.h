/*
 * Builds print templates and data in memory for tests of the print engine and reads the output
 * back as text. Small builders make objects and bands, GroupedTemplate assembles them into one
 * report, and OrdersReport joins that template to rows from FillOrders. The dataset name
 * "SQLDataset" ties these together: the template's list, its data band, its expressions and the
 * engine registration all have to use it. AllText reads prepared pages, while PdfPages counts the
 * pages of a finished PDF with an external tool.
 */
#pragma once

// Templates, datasets and tools the printed-form tests share.

#include "dataset/fw_mem_dataset.h"
#include "print/print_engine.h"

#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>

namespace printtest {

inline TPrintObject Text(const QString &name, const QString &text, double left, double width, double height = 5)
{
    TPrintObject o;
    o.name = name;
    o.text = text;
    o.left = left;
    o.width = width;
    o.height = height;
    return o;
}

inline TPrintObject Picture(const QString &name, QSize size, const char *format)
{
    TPrintObject picture;
    picture.kind = TPrintObjectKind::Picture;
    picture.name = name;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The buffer writes straight into pictureData, so the encoded bytes are in the object once
    // save returns. Position and size keep their defaults.
    QBuffer buffer(&picture.pictureData);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return picture;
}

inline TPrintBand Band(TPrintBandKind kind, const QString &name, double height, std::vector<TPrintObject> objects,
                       const QString &dataset = QString())
{
    TPrintBand band;
    band.kind = kind;
    band.name = name;
    band.height = height;
    band.objects = std::move(objects);
    band.dataset = dataset;
    return band;
}

// Orders: a region, a number and a sum; 3 regions of 20 rows each.
inline void FillOrders(TMemDataset &ds, int perRegion = 20)
{
    ds.AddFieldDef(QStringLiteral("REGION"), TFieldType::String, 20);
    ds.AddFieldDef(QStringLiteral("NUM"), TFieldType::Integer);
    ds.AddFieldDef(QStringLiteral("AMOUNT"), TFieldType::Float);
    QList<QVariantList> rows;
    const QStringList regions{QStringLiteral("Север"), QStringLiteral("Юг"), QStringLiteral("Запад")};
    // Runs on across regions, so numbers are unique. With 20 rows each, the regions hold 1-20,
    // 21-40 and 41-60, and their sums are 315, 915 and 1515, 2745 in all.
    int num = 0;
    // Rows of one region are added together, so equal values of the group condition stand next to
    // each other.
    for (const QString &region : regions)
        for (int i = 0; i < perRegion; ++i) {
            ++num;
            rows.append({region, num, num * 1.5});
        }
    ds.SetRows(rows);
    ds.Open();
}

inline TPrintTemplate GroupedTemplate()
{
    TPrintTemplate t;
    t.datasets << QStringLiteral("SQLDataset");
    t.bands.push_back(Band(TPrintBandKind::ReportTitle, QStringLiteral("Title"), 10,
                           {Text(QStringLiteral("TitleText"), QStringLiteral("Отчет по заказам"), 0, 100)}));
    t.bands.push_back(Band(TPrintBandKind::PageHeader, QStringLiteral("Header"), 8,
                           {Text(QStringLiteral("HeaderText"), QStringLiteral("Шапка"), 0, 50)}));
    TPrintBand group = Band(TPrintBandKind::GroupHeader, QStringLiteral("Region"), 8,
                            {Text(QStringLiteral("RegionText"), QStringLiteral("Регион [SQLDataset.REGION]"), 0, 100)});
    // The condition is a bare expression, whereas the outline and the object texts put theirs in
    // square brackets.
    group.condition = QStringLiteral("SQLDataset.REGION");
    group.outline = QStringLiteral("[SQLDataset.REGION]");
    t.bands.push_back(group);
    t.bands.push_back(Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 10,
                           {Text(QStringLiteral("Num"), QStringLiteral("Заказ [SQLDataset.NUM]"), 0, 60),
                            Text(QStringLiteral("Amount"), QStringLiteral("[SQLDataset.AMOUNT]"), 60, 40)},
                           QStringLiteral("SQLDataset")));
    TPrintBand footer = Band(
        TPrintBandKind::GroupFooter, QStringLiteral("RegionFooter"), 8,
        {Text(QStringLiteral("RegionSum"), QStringLiteral("Итого [SUM(SQLDataset.AMOUNT)] из [COUNT()]"), 0, 100)});
    // Links the footer to its header by band name; renaming the "Region" band means changing this
    // too.
    footer.group = QStringLiteral("Region");
    t.bands.push_back(footer);
    t.bands.push_back(Band(TPrintBandKind::PageFooter, QStringLiteral("Footer"), 8,
                           {Text(QStringLiteral("PageNo"), QStringLiteral("Страница [Page] из [TotalPages]"), 0, 80)}));
    t.bands.push_back(Band(TPrintBandKind::ReportSummary, QStringLiteral("Summary"), 8,
                           {Text(QStringLiteral("Total"), QStringLiteral("Всего [SUM(SQLDataset.AMOUNT)]"), 0, 100)}));
    return t;
}

// The grouped template over the orders.
struct OrdersReport
{
    explicit OrdersReport(TPrintTemplate t = GroupedTemplate(), int perRegion = 20) : engine(std::move(t))
    {
        FillOrders(ds, perRegion);
        // The engine gets the address of ds. ds is declared before engine, so it is destroyed
        // after it.
        engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    }
    TMemDataset ds;
    TPrintEngine engine;
};

inline QString AllText(const TPreparedReport &report)
{
    QStringList pages;
    for (int i = 0; i < report.PageCount(); ++i)
        pages << report.PageText(i);
    return pages.join(QLatin1Char('\n'));
}

inline QString RunTool(const QString &tool, const QStringList &args)
{
    QProcess process;
    process.start(tool, args);
    // Waits up to 30 seconds. A tool that cannot start also ends here, so the caller gets a
    // readable failure text instead of output.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int PdfPages(const QString &fileName)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {fileName});
    // A line such as "Pages:   3" gives 3. If pdfinfo cannot run, the failure text has no such
    // line and the result is -1, which differs from a real count.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace printtest
