#pragma once

#include "print_template.h"

#include <QImage>
#include <QString>

// QR codes on printed forms, made by libqrencode.
class TQRCode
{
public:
    // The picture of a text: the code's modules with `margin` modules of
    // quiet zone on each side, each module `pixelSize` pixels square, black
    // on white, 32 bits a pixel. The text is encoded as its Windows-1251
    // bytes (as the forms' other outside formats), the smallest version that
    // holds it, error correction level M. A null image when no version holds
    // the text (or the picture would be absurdly large); the caller owns it.
    static QImage GetBitmap(const QString &text, int margin = 4, int pixelSize = 3);
};

// The description designers show for the object.
inline const QString QRCodeDescription = QStringLiteral("QR code");

// A new object as a designer places it: a sample text and the default margin
// and pixel size.
TPrintObject NewQRCodeObject();

// The report runner's module offers the object to templates while it runs.
void RegisterQRCodeObject();
void UnregisterQRCodeObject();
