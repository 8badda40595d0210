/*
 * Draws prepared pages, whose positions are in millimetres, through a painter onto paper, PDF or
 * another device. The PDF export and the printing both set a page layout without margins, open a
 * painter and hand a range of zero-based page indexes to one loop, which derives the scale from
 * the device's resolution and paints page after page. An empty report is an error for the PDF
 * export, while printing it does nothing.
 */
#include "print_output.h"

#include "fw_errors.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#ifndef KORVEL_MAKER_WEB_ADDRESS
#define KORVEL_MAKER_WEB_ADDRESS ""
#endif

namespace {

// Scales the point size by the ratio of the drawing scale to the device's own resolution. At 300
// dpi the scale is 300 / 25.4 = 11.81 pixels per mm, so 10 points stay 10; on a 96 dpi screen at
// double zoom (7.56 per mm) they become 20. The floor of 0.5 keeps the size above zero, which Qt
// requires.
QFont DeviceFont(const TPrintObject &o, double pixelsPerMM, const QPaintDevice *device)
{
    QFont font(o.fontFamily);
    // Points on paper, drawn at the device's own resolution and the zoom.
    const double dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    font.setPointSizeF(std::max(0.5, o.fontSize * pixelsPerMM * 25.4 / dpi));
    font.setBold(o.bold);
    font.setItalic(o.italic);
    return font;
}

// Draws the sides whose bits are set in the frame mask. The pen is at least one device pixel wide:
// 0.1 mm at 3.78 pixels per mm would be 0.38 and is raised to 1.
void PaintFrame(QPainter &painter, const TPrintObject &o, const QRectF &r, double s)
{
    if (!o.frame)
        return;
    QPen pen(o.frameColor);
    pen.setWidthF(std::max(1.0, o.frameWidth * s));
    painter.setPen(pen);
    if (o.frame & PrintFrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frame & PrintFrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.frame & PrintFrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (o.frame & PrintFrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

// Margins are zero because item positions count from the sheet's corner, not from the printable
// area.
QPageLayout LayoutOf(const TPrintPageSettings &page)
{
    return QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Takes zero-based, inclusive indexes. Beginning the painter has already opened the first page, so
// a new one is asked for before the later pages alone; otherwise the output would start with a
// blank sheet.
void PaintAll(QPainter &painter, QPagedPaintDevice &device, const TPreparedReport &report, int from, int to)
{
    const double pixelsPerMM = device.logicalDpiX() / 25.4;
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        PaintPreparedPage(painter, report, i, pixelsPerMM);
    }
}

} // namespace

void PaintPreparedPage(QPainter &painter, const TPreparedReport &report, int pageIndex, double s)
{
    // Keeps the pens, brush and render hint set below from leaking into what the caller paints
    // next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const TPreparedItem &item : report.pages.at(pageIndex).items) {
        const TPrintObject &o = *item.object;
        const QRectF r(item.rect.left() * s, item.rect.top() * s, item.rect.width() * s, item.rect.height() * s);
        switch (item.kind) {
        case TPreparedKind::Text:
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            painter.save();
            // A text longer than its object is cut at the object's edges.
            painter.setClipRect(r);
            painter.setFont(DeviceFont(o, s, painter.device()));
            painter.setPen(o.color);
            painter.drawText(r, o.alignment | (o.wordWrap ? int(Qt::TextWordWrap) : 0), item.text);
            // The clip must end before the frame is drawn, or the half of the pen that lies
            // outside the rectangle would be cut off.
            painter.restore();
            PaintFrame(painter, o, r, s);
            break;
        case TPreparedKind::Line: {
            QPen pen(o.frameColor);
            pen.setWidthF(std::max(1.0, o.frameWidth * s));
            painter.setPen(pen);
            // Drawn from corner to corner, so a zero height gives a horizontal line and a negative
            // one a line that rises.
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case TPreparedKind::Rect: {
            if (o.fill.isValid())
                painter.fillRect(r, o.fill);
            QPen pen(o.frameColor);
            pen.setWidthF(std::max(1.0, o.frameWidth * s));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
            break;
        }
        case TPreparedKind::Code: {
            // Code pictures count 96 pixels to an inch. At 300 dpi the scale is 300 / 96 = 3.125,
            // so a 96-pixel picture takes 300 device pixels, one inch.
            const double scale = s * 25.4 / 96;
            PaintCodeObject(painter, o, item.image, r, scale, scale);
            break;
        }
        case TPreparedKind::Image:
            if (!item.image.isNull()) {
                // Large pictures are scaled into their object, keeping the aspect.
                QSizeF size = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                // The scaled picture sits in the top left corner, not the middle: 400×200 in a
                // 100×100 object is drawn as 100×50 at its top.
                painter.drawImage(QRectF(r.topLeft(), size), item.image);
            }
            PaintFrame(painter, o, r, s);
            break;
        }
    }
    painter.restore();
}

QRectF PaintCodeObject(QPainter &painter, const TPrintObject &object, const QImage &picture, const QRectF &rect,
                       double scaleX, double scaleY)
{
    // The size follows the picture, not the object's rectangle, and is rounded to whole pixels so
    // that the fill, the frame and the picture share the same edges.
    const QRectF target =
        picture.isNull()
            ? rect
            : QRectF(rect.topLeft(), QSizeF(qRound(picture.width() * scaleX), qRound(picture.height() * scaleY)));
    if (object.fill.isValid())
        painter.fillRect(target, object.fill);
    // Turns the scale per picture pixel back into pixels per mm, which the frame's width needs;
    // with unequal scales the larger one sets it.
    PaintFrame(painter, object, target, std::max(scaleX, scaleY) * 96 / 25.4);
    if (!picture.isNull()) {
        painter.save();
        // Modules stay sharp: no smoothing when the picture is stretched.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.drawImage(target, picture);
        painter.restore();
    }
    return target;
}

TPdfInfo TPdfInfo::Default()
{
    TPdfInfo info;
    const QString address = QStringLiteral(KORVEL_MAKER_WEB_ADDRESS);
    // With no address the author stands alone, without a trailing space. Both fields are copied
    // here, so changing the author later does not change them.
    info.creator = address.isEmpty() ? info.author : info.author + QLatin1Char(' ') + address;
    info.producer = info.creator;
    return info;
}

namespace {

// Builds the XMP packet embedded in the PDF. The values are escaped because a title holding an
// ampersand or an angle bracket would otherwise break the XML.
QByteArray XmpMetadata(const TPdfInfo &info)
{
    const auto esc = [](const QString &text) { return text.toHtmlEscaped().toUtf8(); };
    return QByteArray("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                      "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
                      "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
                      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>") +
           esc(info.title) +
           "</rdf:li></rdf:Alt></dc:title>"
           "<dc:creator><rdf:Seq><rdf:li>" +
           esc(info.author) +
           "</rdf:li></rdf:Seq></dc:creator>"
           "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>" +
           esc(info.subject) +
           "</rdf:li></rdf:Alt></dc:description>"
           "<xmp:CreatorTool>" +
           esc(info.creator) + "</xmp:CreatorTool><pdf:Producer>" + esc(info.producer) +
           "</pdf:Producer></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

} // namespace

void ExportToPdf(const TPreparedReport &report, const QString &fileName, const TPdfInfo &info)
{
    if (report.pages.empty())
        throw Exception(QStringLiteral("Отчет пуст: файл \"%1\" не записан").arg(fileName));
    {
        // The inner block destroys the writer before the file is checked below, so the size is
        // read after the file has been finished and closed.
        QPdfWriter writer(fileName);
        writer.setResolution(300);
        writer.setPageLayout(LayoutOf(report.page));
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        writer.setDocumentXmpMetadata(XmpMetadata(info));
        QPainter painter;
        if (!painter.begin(&writer))
            throw Exception(QStringLiteral("Файл \"%1\" не записан").arg(fileName));
        PaintAll(painter, writer, report, 0, report.PageCount() - 1);
        painter.end();
    }
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw Exception(QStringLiteral("Файл \"%1\" не записан").arg(fileName));
}

// Page numbers are 1-based here and zero means no limit; both are cut to the report's length. With
// 5 pages, 2 to 9 becomes indexes 1 to 4.
void PrintReport(const TPreparedReport &report, QPrinter &printer, int fromPage, int toPage)
{
    if (report.pages.empty())
        return;
    const int from = fromPage > 0 ? std::min(fromPage, report.PageCount()) - 1 : 0;
    const int to = toPage > 0 ? std::min(toPage, report.PageCount()) - 1 : report.PageCount() - 1;
    // Puts the painter's origin at the sheet's corner instead of the printable area, as the item
    // positions expect.
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(report.page));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Exception(QStringLiteral("Принтер \"%1\" не печатает").arg(printer.printerName()));
    // A range whose end lies before its start prints its first page alone: 4 to 2 gives index 3
    // for both.
    PaintAll(painter, printer, report, from, std::max(from, to));
    painter.end();
}

bool PrintReportOnDefault(const TPreparedReport &report, bool showDialog, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (showDialog) {
        QPrintDialog dialog(&printer, parent);
        // The upper limit is at least 1 so that an empty report still gives the dialog a valid
        // range.
        dialog.setMinMax(1, std::max(1, report.PageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        if (printer.printRange() == QPrinter::PageRange) {
            PrintReport(report, printer, printer.fromPage(), printer.toPage());
            return true;
        }
    }
    PrintReport(report, printer);
    return true;
}
