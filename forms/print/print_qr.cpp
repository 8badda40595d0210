/*
 * Draws a text as a QR picture with libqrencode and offers that to the print engine as an object
 * class. The registered class carries a callback that hands an object's margin and module size to
 * the bitmap builder, so templates may hold the element only while the class is registered.
 * Failures come back as a null image, not as an exception.
 */
#include "print_qr.h"

#include "txt/fw_codepage.h"

#include <qrencode.h>

#include <memory>

namespace {

// A picture side beyond this is refused rather than allocated.
constexpr int MaxPictureSide = 16384;

struct TQRcodeFree
{
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

QImage TQRCode::GetBitmap(const QString &text, int margin, int pixelSize)
{
    if (text.isEmpty())
        return QImage();
    margin = std::max(0, margin);
    pixelSize = std::max(1, pixelSize);
    const QByteArray bytes = ToCp1251(text);
    const std::unique_ptr<QRcode, TQRcodeFree> code(QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M));
    if (!code)
        return QImage();
    // Widened to 64 bits before multiplying, since an int product could overflow ahead of the
    // limit check. A 21-module code with the default margin and pixel size gives (21 + 2 * 4) * 3
    // = 87 pixels a side.
    const qint64 wanted = (qint64(code->width) + 2 * qint64(margin)) * pixelSize;
    if (wanted > MaxPictureSide)
        return QImage();
    const int side = int(wanted);
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x) {
            // The modules lie row by row, one byte each. Only the lowest bit says dark;
            // libqrencode uses the other bits for its own marks.
            if (!(code->data[y * code->width + x] & 1))
                continue;
            const int left = (margin + x) * pixelSize;
            const int top = (margin + y) * pixelSize;
            for (int py = top; py < top + pixelSize; ++py) {
                QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(py));
                std::fill(line + left, line + left + pixelSize, black);
            }
        }
    return image;
}

TPrintObject NewQRCodeObject()
{
    TPrintObject object;
    object.kind = TPrintObjectKind::QRCode;
    object.name = QStringLiteral("QRCode");
    object.text = QStringLiteral("QR code");
    object.width = 30;
    object.height = 30;
    return object;
}

void RegisterQRCodeObject()
{
    TPrintObjectClass objectClass;
    objectClass.kind = TPrintObjectKind::QRCode;
    objectClass.tag = QStringLiteral("qrcode");
    objectClass.description = QRCodeDescription;
    objectClass.picture = [](const TPrintObject &object, const QString &text) {
        return TQRCode::GetBitmap(text, object.codeMargin, object.codePixelSize);
    };
    RegisterPrintObjectClass(std::move(objectClass));
}

void UnregisterQRCodeObject()
{
    UnregisterPrintObjectClass(TPrintObjectKind::QRCode);
}
