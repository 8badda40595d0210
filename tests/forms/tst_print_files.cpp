// Prepared-report files: saved, opened again and shown with the same pages;
// files of another format, version or damaged ones refused by name.
#include "print/print_output.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "print/print_qr.h"
#include "print_fixture.h"
#include "test_print.h"

#include <QDir>
#include <QtEndian>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

QImage Render(const TPreparedReport &report, int page)
{
    const double pixelsPerMM = 100 / 25.4;
    QImage image(qRound(report.page.PageWidth() * pixelsPerMM), qRound(report.page.PageHeight() * pixelsPerMM),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPreparedPage(painter, report, page, pixelsPerMM);
    return image;
}

// The orders report with a logo on every page header, a framed and filled
// title, a line, a rectangle, a QR code of each order and a text with a
// carriage return and characters XML cannot hold.
struct RichReport
{
    RichReport()
    {
        RegisterQRCodeObject();
        TPrintTemplate t = GroupedTemplate();
        TPrintObject logo = Picture(QStringLiteral("Logo"), QSize(40, 20), "PNG");
        logo.left = 150;
        logo.width = 20;
        logo.height = 8;
        t.bands[1].objects.push_back(logo);
        TPrintObject &title = t.bands[0].objects[0];
        title.frame = PrintFrameAll;
        title.fill = QColor(Qt::yellow);
        title.bold = true;
        title.fontSize = 14;
        title.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        title.text = QStringLiteral("Отчет\rпо заказам <&>");
        TPrintObject line;
        line.kind = TPrintObjectKind::Line;
        line.width = 190;
        line.top = 9;
        t.bands[0].objects.push_back(line);
        TPrintObject rect;
        rect.kind = TPrintObjectKind::Rect;
        rect.left = 120;
        rect.width = 20;
        rect.height = 6;
        rect.fill = QColor(Qt::cyan);
        t.bands[3].objects.push_back(rect);
        TPrintObject code = NewQRCodeObject();
        code.left = 170;
        code.height = 9;
        code.width = 9;
        code.codePixelSize = 1;
        code.codeMargin = 1;
        code.dataSet = QStringLiteral("SQLDataset");
        code.dataField = QStringLiteral("NUM");
        t.bands[3].objects.push_back(code);
        orders = std::make_unique<OrdersReport>(t, 10);
        report = orders->engine.Prepare();
    }
    ~RichReport() { UnregisterQRCodeObject(); }
    std::unique_ptr<OrdersReport> orders;
    TPreparedReport report;
};

QByteArray BigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

quint32 Crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of 8-bit RGBA that declares its size and holds next to no data:
// all a reader sees before it decodes, as a hostile file would give it.
QByteArray PngOfSize(quint32 width, quint32 height)
{
    const auto chunk = [](const QByteArray &type, const QByteArray &data) {
        return BigEndian(quint32(data.size())) + type + data + BigEndian(Crc32(type + data));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", BigEndian(width) + BigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", qCompress(QByteArray(1, '\0')).mid(4)) + chunk("IEND", QByteArray());
}

// The report's XML with these pictures first among its pictures.
QByteArray WithPictures(const QByteArray &xml, const QList<QByteArray> &pngs)
{
    QByteArray images;
    for (const QByteArray &png : pngs)
        images += "<image>" + png.toBase64() + "</image>";
    return QByteArray(xml).replace("<images>", "<images>" + images);
}

} // namespace

TEST(PrintFiles, SavedReportOpensWithTheSamePages)
{
    RichReport rich;
    const TPreparedReport &report = rich.report;
    ASSERT_GT(report.PageCount(), 1);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Orders_2024_01_31_10_00_00") + TPreparedFile::Extension);
    TPreparedFile::Save(report, file);
    // Written whole under a temporary name and renamed: nothing else is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(file).fileName()});
    // The logo is kept once, not once per page.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray xml = raw.readAll();
    EXPECT_EQ(xml.count("<image>"), 1 + 10 * 3) << "one logo and one code per order";

    const TPreparedReport loaded = TPreparedFile::Load(file);
    ASSERT_EQ(loaded.PageCount(), report.PageCount());
    EXPECT_EQ(loaded.page, report.page);
    ASSERT_EQ(loaded.outline.size(), report.outline.size());
    for (size_t i = 0; i < report.outline.size(); ++i) {
        EXPECT_EQ(loaded.outline[i].text, report.outline[i].text);
        EXPECT_EQ(loaded.outline[i].page, report.outline[i].page);
    }
    for (int p = 0; p < report.PageCount(); ++p) {
        const auto &a = report.pages[size_t(p)].items;
        const auto &b = loaded.pages[size_t(p)].items;
        ASSERT_EQ(a.size(), b.size()) << p;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(b[i].kind, a[i].kind);
            EXPECT_EQ(b[i].rect, a[i].rect);
            EXPECT_EQ(b[i].image, a[i].image);
            EXPECT_EQ(b[i].drillKey, a[i].drillKey);
            EXPECT_EQ(b[i].text, a[i].text);
        }
        EXPECT_EQ(Render(loaded, p), Render(report, p)) << "page " << p + 1;
    }
    EXPECT_TRUE(loaded.PageText(0).contains(QStringLiteral("Отчет\rпо заказам <&>")));

    // The preview shows the opened report page by page.
    TPrintPreview preview;
    preview.SetReport(loaded);
    preview.LastPage();
    EXPECT_EQ(preview.PageIndex(), report.PageCount() - 1);
    EXPECT_TRUE(preview.Find(QStringLiteral("Всего")));

    // Saved again over the same name, the file is replaced whole. A control
    // character XML cannot hold becomes "?" instead of spoiling the file.
    TPreparedReport odd = loaded;
    odd.pages[0].items[0].text = QStringLiteral("a") + QChar(1) + QStringLiteral("b");
    TPreparedFile::Save(odd, file);
    const TPreparedReport again = TPreparedFile::Load(file);
    EXPECT_EQ(again.PageCount(), report.PageCount());
    EXPECT_EQ(again.pages[0].items[0].text, QStringLiteral("a?b"));
}

TEST(PrintFiles, ForeignDamagedAndOtherVersionFilesAreRefusedByName)
{
    RichReport rich;
    const QByteArray good = TPreparedFile::ToXml(rich.report);
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString reason;
    };
    const Case cases[] = {
        {"binary.fp3", QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16),
         QStringLiteral("не является подготовленным отчетом")},
        {"empty.fp3", QByteArray(), QStringLiteral("не является подготовленным отчетом")},
        {"template.fp3", GroupedTemplate().SaveToText().toUtf8(), QStringLiteral("не является подготовленным отчетом")},
        {"version.fp3", QByteArray(good).replace("version=\"1\"", "version=\"2\""),
         QStringLiteral("неизвестная версия подготовленного отчета \"2\"")},
        {"truncated.fp3", good.left(good.size() / 2), QStringLiteral("поврежден")},
        {"style.fp3",
         QByteArray(good).replace("<pages>", "<pages><page><text style=\"999\" left=\"0\" top=\"0\" "
                                             "width=\"1\" height=\"1\"/></page>"),
         QStringLiteral("style")},
        {"number.fp3", QByteArray(good).replace("<text style=\"0\" left=\"", "<text style=\"0\" left=\"1e400"),
         QStringLiteral("неверное число")},
        {"picture.fp3", QByteArray(good).replace("<image>", "<image>AAAA"), QStringLiteral("рисунок")},
        {"entity.fp3",
         QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE preparedReport [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                    "<preparedReport version=\"1\"><pages><page><text style=\"0\">&x;</text></page></pages>"
                    "</preparedReport>"),
         QStringLiteral("объявление типа документа")},
        // Elements inside one another 200 000 deep.
        {"deep.fp3",
         QByteArray(good).replace("<pages>", "<pages>" + QByteArray("<page>").repeated(200000) +
                                                 QByteArray("</page>").repeated(200000)),
         QStringLiteral("вложены глубже 256 уровней")},
        // A picture of a few hundred bytes that would take 1.5 GB decoded.
        {"picture size.fp3", WithPictures(good, {PngOfSize(20000, 20000)}),
         QStringLiteral("не открыт: рисунок 0 размером 20000×20000 точек займет в памяти 1526 МБ, допустимо не больше "
                        "128 МБ")},
        // Only pictures of their own are decoded: a style is no picture.
        {"picture style.fp3",
         QByteArray(good).replace("<styles>", "<styles><picture>" + PngOfSize(16, 16).toBase64() + "</picture>"),
         QStringLiteral("неизвестный элемент \"picture\"")},
        // Pictures each within the bound, together over it.
        {"pictures total.fp3", WithPictures(good, QList<QByteArray>(5, PngOfSize(5500, 5500))),
         QStringLiteral("не открыт: рисунки отчета займут в памяти больше 512 МБ")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString file = dir.filePath(QLatin1String(c.name));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        try {
            TPreparedFile::Load(file);
            ADD_FAILURE() << c.name << " was opened";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().contains(file)) << e.message();
            EXPECT_TRUE(e.message().contains(c.reason)) << c.name << ": " << e.message();
        }
    }
    const QString missing = dir.filePath(QStringLiteral("missing.fp3"));
    EXPECT_THROW(TPreparedFile::Load(missing), Exception);
}

TEST(PrintFiles, SaveIntoAFolderThatCannotBeWrittenNamesThePath)
{
    RichReport rich;
    QTemporaryDir dir;
    // A plain file where the folder should be: no user, root included, writes there.
    const QString notFolder = dir.filePath(QStringLiteral("archive"));
    QFile blocker(notFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = notFolder + QStringLiteral("/report.fp3");
    try {
        TPreparedFile::Save(rich.report, file);
        ADD_FAILURE() << "saved into a file";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(file)) << e.message();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("archive")});
}
