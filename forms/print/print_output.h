#pragma once

#include "print_engine.h"

class QPainter;
class QPrinter;
class QWidget;

// Draws one prepared page with the painter's device at `pixelsPerMM`; the
// painter's origin is the page's top left corner.
void PaintPreparedPage(QPainter &painter, const TPreparedReport &report, int pageIndex, double pixelsPerMM);

// Draws an offered object (a QR code) as a view does at the scales given: the
// frame and background, then the picture stretched to its pixel size times
// the scales. Answers the rectangle the object takes: with no picture the
// frame and background alone, in the object's own rectangle.
QRectF PaintCodeObject(QPainter &painter, const TPrintObject &object, const QImage &picture, const QRectF &rect,
                       double scaleX, double scaleY);

// The document information of exported PDF files. The creator and producer are
// the maker's name and its web address (a build setting).
struct TPdfInfo
{
    QString title;
    QString author = QStringLiteral("Tellarn");
    QString subject = QStringLiteral("Tellarn PDF export");
    QString creator;
    QString producer;
    static TPdfInfo Default();
};

// Writes every page into a PDF with the fonts embedded; raises an Exception
// naming the file when it cannot be written.
void ExportToPdf(const TPreparedReport &report, const QString &fileName, const TPdfInfo &info = TPdfInfo::Default());

// Prints every page (or pages from..to, 1-based) on the printer as it is set
// up, page size and orientation taken from the report.
void PrintReport(const TPreparedReport &report, QPrinter &printer, int fromPage = 0, int toPage = 0);
// Prints on the system's default printer; with the dialog the user picks the
// printer and pages first. False when the user cancelled.
bool PrintReportOnDefault(const TPreparedReport &report, bool showDialog, QWidget *parent = nullptr);
