// QR codes on printed forms: libqrencode's pictures read back by zbar's
// decoder, their sizes at scale 1 and 2, the template object bound to a
// dataset, and the object offered only while registered.
#include "print/print_output.h"
#include "print/print_qr.h"
#include "print_fixture.h"
#include "test_print.h"
#include "txt/fw_codepage.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printtest;

namespace {

// The codes zbar finds in a picture; nullopt without zbarimg. Binary: the
// one code's raw bytes (zbar puts nothing between codes then); otherwise one
// text a line.
std::optional<QList<QByteArray>> Decode(const QImage &image, bool binary = false)
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("code.png"));
    if (!image.save(file))
        return QList<QByteArray>();
    QProcess process;
    QStringList args{QStringLiteral("--raw"), QStringLiteral("-q"), file};
    if (binary)
        args << QStringLiteral("-Sbinary");
    process.start(zbarimg, args);
    process.waitForFinished(60000);
    const QByteArray out = process.readAllStandardOutput();
    if (binary) {
        // zbarimg ends the output with a line feed of its own.
        return out.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{out.endsWith('\n') ? out.chopped(1) : out};
    }
    QList<QByteArray> codes;
    for (const QByteArray &line : out.split('\n'))
        if (!line.isEmpty())
            codes << line;
    return codes;
}

// Number of modules on a side of a picture made with the margin and pixel size.
int Modules(const QImage &image, int margin, int pixelSize)
{
    return image.width() / pixelSize - 2 * margin;
}

class PrintQR : public ::testing::Test
{
protected:
    void SetUp() override { RegisterQRCodeObject(); }
    void TearDown() override { UnregisterQRCodeObject(); }
};

} // namespace

TEST_F(PrintQR, PicturesHaveTheirSizesAndDecodeToTheText)
{
    struct Case
    {
        QString text;
        int margin, pixelSize;
    };
    const Case cases[] = {
        {QStringLiteral("Hello"), 4, 3},
        {QStringLiteral("https://example.org/invoice?id=12345"), 0, 2},
        {QStringLiteral("Счет № 17 от 01.02.2024, сумма 1 234,50"), 2, 4},
        {QString(300, QLatin1Char('x')), 4, 1},
    };
    for (const Case &c : cases) {
        const QImage image = TQRCode::GetBitmap(c.text, c.margin, c.pixelSize);
        ASSERT_FALSE(image.isNull()) << c.text;
        EXPECT_EQ(image.width(), image.height());
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.width() % c.pixelSize, 0);
        const int modules = Modules(image, c.margin, c.pixelSize);
        // Versions are 21, 25, ... 177 modules wide.
        EXPECT_EQ((modules - 17) % 4, 0) << c.text;
        EXPECT_GE(modules, 21);
        // The quiet zone is white and the finder pattern starts right after it.
        const int edge = c.margin * c.pixelSize;
        if (edge > 0) {
            EXPECT_EQ(image.pixel(edge - 1, edge - 1), qRgb(255, 255, 255));
        }
        EXPECT_EQ(image.pixel(edge, edge), qRgb(0, 0, 0));
        // zbar needs a quiet zone to find the code.
        QImage framed = c.margin >= 2 ? image : TQRCode::GetBitmap(c.text, 4, c.pixelSize);
        if (c.pixelSize == 1)
            framed = framed.scaled(framed.size() * 3);
        const auto codes = Decode(framed, true);
        if (!codes)
            continue;
        ASSERT_EQ(codes->size(), 1) << c.text;
        // The text travels as its Windows-1251 bytes. zbar hands some codes
        // over as those bytes read as Latin-1 in UTF-8: a one-to-one reading
        // of the same bytes.
        const QByteArray bytes = codes->first();
        const QByteArray asLatin1 = QString::fromUtf8(bytes).toLatin1();
        EXPECT_TRUE(bytes == ToCp1251(c.text) || asLatin1 == ToCp1251(c.text))
            << c.text << ": " << bytes.toHex().toStdString();
    }
    if (!Decode(QImage(8, 8, QImage::Format_RGB32)))
        GTEST_SKIP() << "zbarimg is not installed: the codes were not decoded";
}

TEST_F(PrintQR, NoPictureForAnEmptyOrTooLongText)
{
    EXPECT_TRUE(TQRCode::GetBitmap(QString(), 4, 3).isNull());
    // Version 40 at level M holds 2331 bytes.
    EXPECT_FALSE(TQRCode::GetBitmap(QString(2300, QLatin1Char('a')), 0, 1).isNull());
    EXPECT_TRUE(TQRCode::GetBitmap(QString(2400, QLatin1Char('a')), 0, 1).isNull());
    // Nonsense sizes are held to the smallest picture.
    const QImage smallest = TQRCode::GetBitmap(QStringLiteral("A"), -3, 0);
    EXPECT_EQ(smallest.width(), 21);
}

TEST_F(PrintQR, DrawingTakesThePictureSizeTimesTheScale)
{
    TPrintObject o = NewQRCodeObject();
    EXPECT_EQ(o.codeMargin, 4);
    EXPECT_EQ(o.codePixelSize, 3);
    o.fill = QColor(Qt::yellow);
    o.frame = PrintFrameAll;
    const QImage picture = TQRCode::GetBitmap(QStringLiteral("scale"), o.codeMargin, o.codePixelSize);
    for (double scale : {1.0, 2.0}) {
        QImage canvas(400, 400, QImage::Format_RGB32);
        canvas.fill(Qt::gray);
        QPainter painter(&canvas);
        const QRectF drawn = PaintCodeObject(painter, o, picture, QRectF(10, 20, 30, 30), scale, scale);
        painter.end();
        EXPECT_EQ(drawn.topLeft(), QPointF(10, 20));
        EXPECT_EQ(drawn.size(), QSizeF(picture.size()) * scale) << scale;
        // The picture fills the rectangle: a finder module's dark pixel at
        // the quiet zone's end, white inside the quiet zone.
        const int edge = int(o.codeMargin * o.codePixelSize * scale);
        EXPECT_EQ(canvas.pixel(10 + edge + 1, 20 + edge + 1), qRgb(0, 0, 0)) << scale;
        EXPECT_EQ(canvas.pixel(10 + edge - 2, 20 + edge - 2), qRgb(255, 255, 255)) << scale;
        EXPECT_EQ(canvas.pixel(10 + int(drawn.width()) + 3, 25), QColor(Qt::gray).rgb()) << scale;
        if (const auto codes = Decode(canvas)) {
            EXPECT_EQ(*codes, QList<QByteArray>{"scale"}) << scale;
        }
    }

    // No picture: frame and background only, in the object's own rectangle.
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::gray);
    QPainter painter(&canvas);
    const QRectF kept = PaintCodeObject(painter, o, QImage(), QRectF(10, 10, 40, 30), 2, 2);
    painter.end();
    EXPECT_EQ(kept, QRectF(10, 10, 40, 30));
    EXPECT_EQ(canvas.pixel(30, 25), QColor(Qt::yellow).rgb());
    EXPECT_EQ(canvas.pixel(70, 70), QColor(Qt::gray).rgb());
}

TEST_F(PrintQR, TemplateObjectIsKeptAndOfferedOnlyWhileRegistered)
{
    TPrintTemplate t;
    TPrintObject code = NewQRCodeObject();
    code.codeMargin = 2;
    code.codePixelSize = 5;
    code.dataSet = QStringLiteral("SQLDataset");
    code.dataField = QStringLiteral("REGION");
    code.frame = PrintFrameAll;
    t.bands.push_back(
        Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 40, {code}, QStringLiteral("SQLDataset")));
    const QString xml = t.SaveToText();
    EXPECT_TRUE(xml.contains(QStringLiteral("<qrcode"))) << xml;
    EXPECT_EQ(TPrintTemplate::LoadFromText(xml, QStringLiteral("qr.fr3")), t);
    ASSERT_NE(FindPrintObjectClass(TPrintObjectKind::QRCode), nullptr);
    EXPECT_EQ(FindPrintObjectClass(TPrintObjectKind::QRCode)->description, QStringLiteral("QR code"));

    const QString bad = QString(xml).replace(QStringLiteral("pixelSize=\"5\""), QStringLiteral("pixelSize=\"0\""));
    EXPECT_FALSE(TPrintTemplate::Check(bad).isEmpty());

    UnregisterQRCodeObject();
    EXPECT_EQ(FindPrintObjectClass(TPrintObjectKind::QRCode), nullptr);
    EXPECT_TRUE(TPrintTemplate::Check(xml).contains(QStringLiteral("неизвестный объект \"qrcode\"")))
        << TPrintTemplate::Check(xml);
}

TEST_F(PrintQR, BoundObjectPrintsOneDecodableCodePerRow)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("CODE"), TFieldType::Memo);
    ds.AddFieldDef(QStringLiteral("NUM"), TFieldType::Integer);
    const QStringList values{
        QStringLiteral("INV-0001"), QStringLiteral("INV-0002"),      QString(),
        QStringLiteral("INV-0004"), QString(2400, QLatin1Char('z')), QString(2500, QLatin1Char('y'))};
    QList<QVariantList> rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append({values[i].isNull() ? QVariant() : QVariant(values[i]), i + 1});
    ds.SetRows(rows);
    ds.Open();

    TPrintTemplate t;
    TPrintObject code = NewQRCodeObject();
    code.name = QStringLiteral("Code");
    code.left = 20;
    code.width = 25;
    code.height = 25;
    code.dataSet = QStringLiteral("SQLDataset");
    code.dataField = QStringLiteral("CODE");
    TPrintBand data = Band(TPrintBandKind::MasterData, QStringLiteral("Data"), 40,
                           {Text(QStringLiteral("Num"), QStringLiteral("[SQLDataset.NUM]"), 0, 15), code},
                           QStringLiteral("SQLDataset"));
    t.bands.push_back(data);
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    const TPreparedReport report = engine.Prepare();

    std::vector<const TPreparedItem *> codes;
    for (const TPreparedPage &page : report.pages)
        for (const TPreparedItem &item : page.items)
            if (item.kind == TPreparedKind::Code)
                codes.push_back(&item);
    ASSERT_EQ(codes.size(), size_t(values.size()));
    for (size_t i = 0; i < codes.size(); ++i) {
        const TPreparedItem &item = *codes[i];
        EXPECT_EQ(item.text, values[int(i)]);
        if (i == 2 || i >= 4) {
            // Empty and too long: no picture, the object's own size.
            EXPECT_TRUE(item.image.isNull()) << i;
            EXPECT_EQ(item.rect.size(), QSizeF(25, 25)) << i;
            continue;
        }
        ASSERT_FALSE(item.image.isNull()) << i;
        EXPECT_EQ(item.image, TQRCode::GetBitmap(values[int(i)], 4, 3));
        // At scale 1 (a screen's 96 dots an inch) the item is the picture's size.
        EXPECT_NEAR(item.rect.width(), item.image.width() * 25.4 / 96, 1e-9);
        EXPECT_NEAR(item.rect.height(), item.image.height() * 25.4 / 96, 1e-9);
    }
    // The failure is told once, not per row.
    ASSERT_EQ(report.warnings.size(), 1) << report.warnings.join('\n').toStdString();
    EXPECT_TRUE(report.warnings.first().contains(QStringLiteral("\"Code\"")));

    // Printed at twice a screen's resolution, every page's codes read back.
    QList<QByteArray> decoded;
    for (int p = 0; p < report.PageCount(); ++p) {
        const double pixelsPerMM = 2 * 96 / 25.4;
        QImage page(qRound(report.page.PageWidth() * pixelsPerMM), qRound(report.page.PageHeight() * pixelsPerMM),
                    QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        PaintPreparedPage(painter, report, p, pixelsPerMM);
        painter.end();
        const auto found = Decode(page);
        if (!found)
            GTEST_SKIP() << "zbarimg is not installed";
        decoded << *found;
    }
    std::sort(decoded.begin(), decoded.end());
    EXPECT_EQ(decoded, (QList<QByteArray>{"INV-0001", "INV-0002", "INV-0004"}));
}
