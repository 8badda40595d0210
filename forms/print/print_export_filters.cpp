/*
 * Turns a prepared report into PDF, Excel, picture, HTML, text, RTF or XML files, or into a mail
 * request with a PDF attached. A caller takes a filter from the registry; the base Export clears
 * the list of written files, refuses an empty report, settles the file name and hands over to the
 * filter's Write. The Excel, HTML, text and RTF filters lay out the items themselves from their
 * millimetre rectangles, while PDF, XML and pictures pass the report to other functions. Output
 * goes to a temporary file that then takes the final name, so a failed write leaves an earlier
 * file of that name alone. Mail export runs the PDF filter in a temporary folder and needs the
 * hook stored by SetPrintMailHook.
 */
#include "print_export_filters.h"

#include "fw_errors.h"
#include "list/list_dialogs.h"
#include "list/list_xlsx.h"
#include "print_prepared.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

// Only qpdf's current smart-pointer interface is used.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <set>

namespace {

// One hook for the whole program, created on first use. It is returned by reference so that
// setting, testing and calling it all reach the same object.
TPrintMailHook &MailHook()
{
    static TPrintMailHook hook;
    return hook;
}

// Both values go into one arg() call, which replaces the markers in a single pass: a "%2" inside a
// file name stays as it is.
QString WriteFailed(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Ошибка записи файла \"%1\": %2").arg(fileName, reason);
}

// Bytes through a temporary file and a rename, as every filter writes.
void WriteBytes(const QString &fileName, const QByteArray &bytes)
{
    // Until commit() the bytes live in a temporary file, so a failed open, a short write or a
    // failed commit throws with the old file still in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(WriteFailed(fileName, file.errorString()));
}

QByteArray Png(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// A picture item's drawn size: pictures keep their aspect inside the item,
// codes fill it.
QSizeF PictureSize(const TPreparedItem &item)
{
    // Sizes are in millimetres. A 200x100 pixel picture in a 50x50 item is drawn 50x25, while a
    // code takes the full 50x50. A null image has no aspect to keep, so it too returns the item's
    // size.
    if (item.kind == TPreparedKind::Code || item.image.isNull())
        return item.rect.size();
    return QSizeF(item.image.size()).scaled(item.rect.size(), Qt::KeepAspectRatio);
}

// Excel and RTF use this to skip items whose image is null; PutPicture divides by the image's
// width and height and relies on it.
bool IsPicture(const TPreparedItem &item)
{
    return (item.kind == TPreparedKind::Image || item.kind == TPreparedKind::Code) && !item.image.isNull();
}

} // namespace

// Lets a writer that needs a file name, not a device, still replace the target in one step. The
// callback gets the temporary name and must leave a finished, closed file there; if it throws, the
// temporary file is deleted and the target stays untouched.
void WriteFileAtomically(const QString &fileName, const std::function<void(const QString &)> &write)
{
    const QFileInfo info(fileName);
    // The temporary file sits in the target's own folder because a rename cannot cross file
    // systems.
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw Exception(WriteFailed(fileName, temporary.errorString()));
    // Closing keeps the file and its name, so the callback can open it again by that name.
    temporary.close();
    try {
        write(temporary.fileName());
    } catch (const EAbort &) {
        // Caught ahead of Exception so that an abort goes on with its own type and is not turned
        // into a plain error below.
        throw;
    } catch (const Exception &e) {
        // The user knows the file by its own name, not the temporary one.
        QString message = e.message();
        throw Exception(message.replace(temporary.fileName(), fileName));
    }
    std::error_code error;
    // Replaces an existing target. The overload with an error code reports failure without
    // throwing a standard library exception, so callers see only the Exception built from it.
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(fileName).toStdString(), error);
    if (error)
        throw Exception(WriteFailed(fileName, QString::fromStdString(error.message())));
    // Reached only after the rename, when the temporary name no longer exists. On the error paths
    // above automatic removal is still on and clears the leftover file.
    temporary.setAutoRemove(false);
}

// Rewrites a finished PDF into a second, encrypted file that allows printing only. The source and
// target must be different files, and the source must stay until the call returns.
void RestrictPdfToPrinting(const QString &source, const QString &target)
{
    // The owner password opens every right; nobody is given it.
    const QByteArray owner = QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                             QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                             QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(source).constData());
        const QByteArray out = QFile::encodeName(target);
        QPDFWriter writer(pdf, out.constData());
        // The six false values deny accessibility extraction, copying, page assembly, annotations,
        // form filling and other changes; full-quality printing stays allowed, and the final true
        // encrypts the metadata as well. This must come before write(), which produces the output.
        writer.setR6EncryptionParameters("", owner.constData(), false, false, false, false, false, false, qpdf_r3p_full,
                                         true);
        writer.write();
    } catch (const std::exception &e) {
        // The library reports errors as standard exceptions; they are turned into the program's
        // own type so that WriteFileAtomically can put the user's file name into the message.
        throw Exception(WriteFailed(target, QString::fromLocal8Bit(e.what())));
    }
}

// --- the filter base -------------------------------------------------------

QString TPrintExportFilter::WithExtension(const QString &fileName) const
{
    // The comparison ignores case. With the extension ".jpg", "scan.JPG" stays as it is, "scan"
    // becomes "scan.jpg" and "scan.jpeg" becomes "scan.jpeg.jpg".
    if (fileName.endsWith(Extension(), Qt::CaseInsensitive))
        return fileName;
    return fileName + Extension();
}

// The common path of all filters. A preset file name suppresses the dialog; without one the user
// is asked, if the filter asks at all. Returns false when the dialog is cancelled, otherwise
// whatever Write returns; failures come as exceptions.
bool TPrintExportFilter::Export(const TPreparedReport &report, QWidget *owner)
{
    // Registered filters are reused between exports, so names from the previous run must go before
    // anything can fail or be cancelled.
    m_written.clear();
    // Checked ahead of the dialog, so nobody is asked to name a file that cannot be made.
    if (report.pages.empty())
        throw Exception(QStringLiteral("Отчет пуст: экспортировать нечего"));
    QString fileName = m_fileName;
    if (fileName.isEmpty() && AsksFileName()) {
        int filterIndex = 1;
        fileName = ListFileDialogs().SaveFile(owner, Description(), Description() + QStringLiteral("|*") + Extension(),
                                              filterIndex);
        if (fileName.isEmpty())
            return false;
    }
    // Applies to preset names as well as chosen ones. A filter that does not ask gets its name
    // unchanged, possibly empty.
    if (AsksFileName())
        fileName = WithExtension(fileName);
    return Write(report, fileName);
}

// --- PDF -------------------------------------------------------------------

bool TPrintPdfExport::Write(const TPreparedReport &report, const QString &fileName)
{
    // Both branches must leave the finished document under the temporary name, since that is the
    // file WriteFileAtomically renames. With print-only on, the report is first exported
    // unrestricted and then encrypted into that name.
    WriteFileAtomically(fileName, [&](const QString &temporary) {
        if (!m_printOnly) {
            ExportToPdf(report, temporary, m_info);
            return;
        }
        // qpdf reads its source while it writes: the open file goes beside.
        const QFileInfo info(temporary);
        // Lives only inside the lambda, so the unrestricted copy is deleted on return and also
        // when an exception passes through.
        QTemporaryFile open(info.absolutePath() + QStringLiteral("/.open.XXXXXX"));
        if (!open.open())
            throw Exception(WriteFailed(temporary, open.errorString()));
        open.close();
        ExportToPdf(report, open.fileName(), m_info);
        RestrictPdfToPrinting(open.fileName(), temporary);
    });
    // Runs only after the rename has succeeded, so the list never names a file that was not
    // completed.
    Written() << fileName;
    return true;
}

// --- Excel -----------------------------------------------------------------

namespace {

// Sorted edges with those closer than the tolerance joined into one.
std::vector<double> Edges(std::set<double> values, double tolerance)
{
    // Each value is compared with the last edge kept, not with its neighbour, so a chain of close
    // values cannot collapse into one. With tolerance 0.5, the values 0, 0.3, 0.6 and 10 give 0,
    // 0.6 and 10. The set supplies ascending order, which the row and column sizes depend on.
    std::vector<double> edges;
    for (double v : values)
        if (edges.empty() || v - edges.back() > tolerance)
            edges.push_back(v);
    return edges;
}

// The index of the edge a position falls on.
int EdgeIndex(const std::vector<double> &edges, double value)
{
    // Searches for the nearest edge, not an equal one, because Edges may have joined the exact
    // position into another. With edges 0, 0.6 and 10 the value 0.3 or less falls near 0 and 9.8
    // gives index 2. On a tie the lower index wins.
    int best = 0;
    for (int i = 0; i < int(edges.size()); ++i)
        if (std::abs(edges[i] - value) < std::abs(edges[best] - value))
            best = i;
    return best;
}

lxw_color_t XlsxColor(const QColor &color)
{
    // rgb() carries alpha in its top byte; the mask leaves the 0xRRGGBB form that the spreadsheet
    // library expects.
    return lxw_color_t(color.rgb() & 0xFFFFFF);
}

// A number as a spreadsheet should hold it: "1 234,50", "-12.5", "0,75"; not
// texts that only look numeric (leading zeros of codes, long account numbers).
bool ReportNumber(const QString &text, double &value)
{
    // Accepts a lone zero, digits in groups of three, or up to twelve digits without groups, each
    // with at most six decimals. "007", "12 34" and a plain run of thirteen digits are refused and
    // stay text. A comma is a decimal mark, so "1,234" means 1.234.
    static const QRegularExpression number(
        QStringLiteral("^-?(0|[1-9]\\d{0,2}([ \\x{00A0}]\\d{3})*|[1-9]\\d{0,11})([.,]\\d{1,6})?$"));
    if (!number.match(text).hasMatch())
        return false;
    QString plain = text;
    plain.remove(QLatin1Char(' ')).remove(QChar(0x00A0)).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = plain.toDouble(&ok);
    return ok;
}

// Lays the report out on one worksheet in two passes. The first collects the left, top, right and
// bottom positions of the items and makes column and row edges of them; the second places each
// item in the cells between its edges. Formats, edges and picture data belong to one workbook, so
// an object serves a single Write.
class TXlsxWriter
{
public:
    TXlsxWriter(const TPreparedReport &report) : m_report(report), x(XlsxApi()) {}

    void Write(const QString &fileName)
    {
        // Pages are stacked down the sheet: with a height of 297 mm, an item 20 mm from the top of
        // the second page lies at 317.
        const double pageHeight = m_report.page.PageHeight();
        std::set<double> xs{0, m_report.page.PageWidth()};
        std::set<double> ys;
        for (int p = 0; p < m_report.PageCount(); ++p) {
            const double offset = p * pageHeight;
            ys.insert(offset);
            for (const TPreparedItem &item : m_report.pages[size_t(p)].items) {
                if (item.kind != TPreparedKind::Text && !IsPicture(item))
                    continue;
                // A picture adds only its left and top edges: it floats over the cells and needs
                // just an anchor, while a text must also end on a cell border.
                xs.insert(item.rect.left());
                ys.insert(offset + item.rect.top());
                if (item.kind == TPreparedKind::Text) {
                    xs.insert(item.rect.right());
                    ys.insert(offset + item.rect.bottom());
                }
            }
        }
        // Closes the last page at its full height, even where its items end higher up.
        ys.insert(m_report.PageCount() * pageHeight);
        m_columns = Edges(xs, 0.5);
        m_rows = Edges(ys, 0.5);

        const QByteArray name = QFile::encodeName(fileName);
        lxw_workbook *workbook = x.WorkbookNew(name.constData());
        if (!workbook)
            throw Exception(WriteFailed(fileName, QStringLiteral("книга не создана")));
        // Kept in the object because Format creates its formats in this workbook; it must be set
        // before the first PutText.
        m_workbook = workbook;
        lxw_worksheet *sheet = x.AddWorksheet(workbook, nullptr);
        PageSetup(sheet);
        // Neighbouring edges bound one column, so n edges make n - 1 columns. Column widths count
        // characters: 25.4 mm is 96 pixels, and 96 / 7 gives about 13.7.
        for (size_t c = 0; c + 1 < m_columns.size(); ++c)
            x.SetColumn(sheet, lxw_col_t(c), lxw_col_t(c), (m_columns[c + 1] - m_columns[c]) * 96 / 25.4 / 7, nullptr);
        // Row heights are in points, so 25.4 mm becomes 72.
        for (size_t r = 0; r + 1 < m_rows.size(); ++r)
            x.SetRow(sheet, lxw_row_t(r), (m_rows[r + 1] - m_rows[r]) * 72 / 25.4, nullptr);
        // Holds the row at which each page after the first begins, so that the printed sheets
        // break where the report's pages do.
        std::vector<lxw_row_t> breaks;
        for (int p = 0; p < m_report.PageCount(); ++p) {
            const double offset = p * pageHeight;
            if (p > 0)
                breaks.push_back(lxw_row_t(EdgeIndex(m_rows, offset)));
            for (const TPreparedItem &item : m_report.pages[size_t(p)].items) {
                if (item.kind == TPreparedKind::Text)
                    PutText(sheet, item, offset);
                else if (IsPicture(item))
                    PutPicture(sheet, item, offset);
            }
        }
        // The library reads the array up to a zero, so the terminator is required. A size of one
        // then means a single page with no breaks to set.
        breaks.push_back(0);
        if (breaks.size() > 1)
            x.SetHPageBreaks(sheet, breaks.data());
        // The file is written here and the workbook is freed with its formats, so m_workbook and
        // the pointers in m_formats must not be used afterwards.
        const lxw_error error = x.Close(workbook);
        if (error != LXW_NO_ERROR)
            throw Exception(WriteFailed(fileName, QString::fromUtf8(x.StrError(error))));
    }

private:
    void PageSetup(lxw_worksheet *sheet)
    {
        const TPrintPageSettings &page = m_report.page;
        if (page.landscape)
            x.SetLandscape(sheet);
        // Spreadsheet paper codes by paper name. A name not in the table leaves the paper size
        // unset.
        static const std::map<QString, uint8_t> papers{{QStringLiteral("A4"), 9},
                                                       {QStringLiteral("A5"), 11},
                                                       {QStringLiteral("A3"), 8},
                                                       {QStringLiteral("Letter"), 1}};
        if (auto it = papers.find(page.paper); it != papers.end())
            x.SetPaper(sheet, it->second);
        // The cells already hold the page's margins.
        x.SetMargins(sheet, 0, 0, 0, 0);
    }

    // Gives one format per print object, made on first use, so that the many items printed from
    // one object share it. A null object is a valid key too and gets a format with no settings.
    // The workbook owns the formats.
    lxw_format *Format(const TPrintObject *o)
    {
        if (auto it = m_formats.find(o); it != m_formats.end())
            return it->second;
        lxw_format *format = x.AddFormat(m_workbook);
        if (o) {
            const QByteArray font = o->fontFamily.toUtf8();
            x.SetFontName(format, font.constData());
            x.SetFontSize(format, o->fontSize);
            if (o->bold)
                x.SetBold(format);
            if (o->italic)
                x.SetItalic(format);
            // Black is taken as the default and is not written.
            if (o->color != QColor(Qt::black))
                x.SetFontColor(format, XlsxColor(o->color));
            if (o->fill.isValid())
                x.SetBgColor(format, XlsxColor(o->fill));
            // A border is set only for a frame on all four sides.
            if (o->frame == PrintFrameAll)
                x.SetBorder(format, LXW_BORDER_THIN);
            // The alignment is a set of flags, so bits are tested, not compared. Horizontal and
            // vertical go through the same function in two calls; a justified text falls through
            // to left.
            x.SetAlign(format, o->alignment & Qt::AlignRight     ? LXW_ALIGN_RIGHT
                               : o->alignment & Qt::AlignHCenter ? LXW_ALIGN_CENTER
                                                                 : LXW_ALIGN_LEFT);
            x.SetAlign(format, o->alignment & Qt::AlignBottom    ? LXW_ALIGN_VERTICAL_BOTTOM
                               : o->alignment & Qt::AlignVCenter ? LXW_ALIGN_VERTICAL_CENTER
                                                                 : LXW_ALIGN_VERTICAL_TOP);
            if (o->wordWrap)
                x.SetTextWrap(format);
        }
        m_formats.emplace(o, format);
        return format;
    }

    void PutText(lxw_worksheet *sheet, const TPreparedItem &item, double offset)
    {
        // An empty text still matters when its object has a fill or a frame, as with blank table
        // cells; otherwise it would only claim cells for nothing.
        if (item.text.isEmpty() && !(item.object && (item.object->fill.isValid() || item.object->frame)))
            return;
        const int row = EdgeIndex(m_rows, offset + item.rect.top());
        const int col = EdgeIndex(m_columns, item.rect.left());
        // The far edge starts the next row or column, hence the minus one: with row edges 0, 10,
        // 20 and 30, a text from 10 to 30 covers rows 1 and 2. max() keeps one cell for an item so
        // thin that both its sides fall on the same edge.
        const int lastRow = std::max(row, EdgeIndex(m_rows, offset + item.rect.bottom()) - 1);
        const int lastCol = std::max(col, EdgeIndex(m_columns, item.rect.right()) - 1);
        lxw_format *format = Format(item.object);
        const QByteArray text = item.text.toUtf8();
        // A text over several cells merges them; where it overlaps an earlier
        // merge the library refuses, and the text keeps its first cell.
        if (lastRow > row || lastCol > col)
            x.MergeRange(sheet, lxw_row_t(row), lxw_col_t(col), lxw_row_t(lastRow), lxw_col_t(lastCol), "", format);
        // The value goes in after the merge, which received an empty string: writing to the first
        // cell afterwards is what lets a merged cell hold a real number.
        double number = 0;
        if (ReportNumber(item.text, number))
            x.WriteNumber(sheet, lxw_row_t(row), lxw_col_t(col), number, format);
        else
            x.WriteString(sheet, lxw_row_t(row), lxw_col_t(col), text.constData(), format);
    }

    // Anchors the picture at the cell nearest its corner, then uses a pixel offset and a scale to
    // bring it to its exact place and size.
    void PutPicture(lxw_worksheet *sheet, const TPreparedItem &item, double offset)
    {
        const int row = EdgeIndex(m_rows, offset + item.rect.top());
        const int col = EdgeIndex(m_columns, item.rect.left());
        // The workbook reads the buffers when it is closed.
        m_pictures.push_back(Png(item.image));
        // The library gets a pointer into this array, so the bytes must stay unchanged in
        // m_pictures until Close.
        const QByteArray &png = m_pictures.back();
        // From here sizes are in pixels at 96 per inch.
        const QSizeF size = PictureSize(item) * (96 / 25.4);
        lxw_image_options options{};
        // Makes up for the joining of edges: an item at 10.4 mm whose edge was joined into 10 is
        // moved 0.4 * 96 / 25.4, which rounds to 2 pixels.
        options.x_offset = int32_t(std::lround((item.rect.left() - m_columns[size_t(col)]) * 96 / 25.4));
        options.y_offset = int32_t(std::lround((offset + item.rect.top() - m_rows[size_t(row)]) * 96 / 25.4));
        // Drawn pixels over image pixels: a 200 pixel wide image drawn 50 mm wide takes about 189
        // pixels, a scale of 0.945.
        options.x_scale = size.width() / item.image.width();
        options.y_scale = size.height() / item.image.height();
        x.InsertImageBuffer(sheet, lxw_row_t(row), lxw_col_t(col),
                            reinterpret_cast<const unsigned char *>(png.constData()), size_t(png.size()), &options);
    }

    // Held by reference, so the report must outlive the writer.
    const TPreparedReport &m_report;
    const TXlsxApi &x;
    lxw_workbook *m_workbook = nullptr;
    // Ascending edges in millimetres, rows counted from the top of the first page. Both are filled
    // before any item is placed.
    std::vector<double> m_columns, m_rows;
    // Keyed by the object's address, so the objects must stay put while the report is being
    // written.
    std::map<const TPrintObject *, lxw_format *> m_formats;
    // A list, because adding a picture leaves the earlier elements where they are.
    std::list<QByteArray> m_pictures;
};

} // namespace

bool TPrintExcelExport::Write(const TPreparedReport &report, const QString &fileName)
{
    // A new writer for each export, so no format or edge of an earlier workbook is carried over.
    WriteFileAtomically(fileName, [&](const QString &temporary) { TXlsxWriter(report).Write(temporary); });
    Written() << fileName;
    return true;
}

// --- pictures --------------------------------------------------------------

TPrintImageExport::TPrintImageExport(QString format, QString description, QString extension)
    : m_format(std::move(format)), m_description(std::move(description)), m_extension(std::move(extension))
{}

bool TPrintImageExport::Available() const
{
    // Depends on the image plugins present at run time. Qt lists the formats in lower case, so
    // m_format must be lower case too.
    return QImageWriter::supportedImageFormats().contains(m_format.toLatin1());
}

// Puts the number ahead of the last suffix: "a.b.png" and 2 give "a.b_2.png", and "report" gives
// "report_2". The extra one cut off the end is the dot.
QString TPrintImageExport::PageFileName(const QString &fileName, int pageNumber)
{
    const QFileInfo info(fileName);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? fileName : fileName.left(fileName.size() - suffix.size() - 1);
    return base + QLatin1Char('_') + QString::number(pageNumber) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

// Writes one file per page and nothing under the plain file name itself. Each page is saved
// separately, so when a later page fails the earlier ones remain on disk and in Written().
bool TPrintImageExport::Write(const TPreparedReport &report, const QString &fileName)
{
    if (!Available())
        throw Exception(QStringLiteral("Запись рисунков %1 не поддерживается").arg(m_format.toUpper()));
    // At 254 dpi this is 10 pixels per millimetre, so a 210 mm wide page becomes 2100 pixels.
    const double pixelsPerMM = m_dpi / 25.4;
    for (int p = 0; p < report.PageCount(); ++p) {
        QImage image(qRound(report.page.PageWidth() * pixelsPerMM), qRound(report.page.PageHeight() * pixelsPerMM),
                     QImage::Format_RGB32);
        // The image stores its resolution per metre; 254 dpi gives 10000. Programs that honour it
        // show the page at its real size.
        image.setDotsPerMeterX(qRound(m_dpi / 0.0254));
        image.setDotsPerMeterY(qRound(m_dpi / 0.0254));
        // A new QImage holds undefined pixels, so the background must be painted first.
        image.fill(Qt::white);
        {
            // The block ends the painter before the image is encoded; an active painter may still
            // hold unfinished drawing.
            QPainter painter(&image);
            PaintPreparedPage(painter, report, p, pixelsPerMM);
        }
        // Pages count from 0 in the report but from 1 in file names.
        const QString pageFile = PageFileName(fileName, p + 1);
        QSaveFile file(pageFile);
        if (!file.open(QIODevice::WriteOnly))
            throw Exception(WriteFailed(pageFile, file.errorString()));
        QImageWriter writer(&file, m_format.toLatin1());
        if (m_format == QLatin1String("jpeg"))
            writer.setQuality(90);
        if (!writer.write(image))
            throw Exception(WriteFailed(pageFile, writer.errorString()));
        if (!file.commit())
            throw Exception(WriteFailed(pageFile, file.errorString()));
        Written() << pageFile;
    }
    return true;
}

// --- HTML ------------------------------------------------------------------

namespace {

QString Mm(double value)
{
    // QString::number ignores the user's locale and writes a point, as CSS requires: 7.5 gives
    // "7.50mm" even where decimals use a comma.
    return QString::number(value, 'f', 2) + QStringLiteral("mm");
}

QString CssAlign(int alignment)
{
    // Only the horizontal flags are looked at, right first and left when none is set, so vertical
    // bits in the same value do no harm.
    return alignment & Qt::AlignRight     ? QStringLiteral("right")
           : alignment & Qt::AlignHCenter ? QStringLiteral("center")
           : alignment & Qt::AlignJustify ? QStringLiteral("justify")
                                          : QStringLiteral("left");
}

QString CssFrame(const TPrintObject &o)
{
    QString css;
    // Width and colour are common to all sides; the bits of o.frame only choose which sides get
    // the border. No bits give an empty string.
    const QString border = QStringLiteral("%1 solid %2;").arg(Mm(o.frameWidth), o.frameColor.name());
    if (o.frame & PrintFrameLeft)
        css += QStringLiteral("border-left:") + border;
    if (o.frame & PrintFrameTop)
        css += QStringLiteral("border-top:") + border;
    if (o.frame & PrintFrameRight)
        css += QStringLiteral("border-right:") + border;
    if (o.frame & PrintFrameBottom)
        css += QStringLiteral("border-bottom:") + border;
    return css;
}

} // namespace

// Builds the whole document as one string: a block per page, with every item placed absolutely
// inside it in millimetres. Later items lie over earlier ones, as in the report's own order.
QByteArray TPrintHtmlExport::Html(const TPreparedReport &report)
{
    // Supplies the default font, colours and frame for items that carry no object.
    const TPrintObject plain;
    // The relative position of a page makes its items count from the page's corner, not the
    // window's. border-box keeps borders inside the item's size, and hidden overflow clips what
    // sticks out of the page.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"/><title>Report</title>\n<style>"
        ".page{position:relative;overflow:hidden;margin:0 auto 5mm auto;background:#fff;page-break-after:always}"
        ".page div,.page img,.page svg{position:absolute;box-sizing:border-box}"
        "</style></head><body>\n");
    const QString size =
        QStringLiteral("width:%1;height:%2;").arg(Mm(report.page.PageWidth()), Mm(report.page.PageHeight()));
    for (int p = 0; p < report.PageCount(); ++p) {
        html += QStringLiteral("<div class=\"page\" id=\"page%1\" style=\"%2\">\n").arg(p + 1).arg(size);
        for (const TPreparedItem &item : report.pages[size_t(p)].items) {
            const TPrintObject &o = item.object ? *item.object : plain;
            const QRectF &r = item.rect;
            // CSS rejects negative sizes, so width and height lose their sign.
            const QString place =
                QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                    .arg(Mm(r.left()), Mm(r.top()), Mm(std::abs(r.width())), Mm(std::abs(r.height())));
            switch (item.kind) {
            case TPreparedKind::Text: {
                QString style = place + QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;text-align:%4;")
                                            .arg(o.fontFamily.toHtmlEscaped(), QString::number(o.fontSize),
                                                 o.color.name(), CssAlign(o.alignment));
                if (o.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (o.italic)
                    style += QStringLiteral("font-style:italic;");
                if (!o.wordWrap)
                    style += QStringLiteral("white-space:nowrap;");
                if (o.fill.isValid())
                    style += QStringLiteral("background:%1;").arg(o.fill.name());
                style += CssFrame(o);
                // Escaping comes before the line breaks are inserted, or the tags themselves would
                // be escaped. The "\r\n" pair is replaced before the lone "\r", so it gives one
                // break and not two.
                QString text = item.text.toHtmlEscaped();
                text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                    .replace(QLatin1Char('\r'), QLatin1Char('\n'));
                text.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, text);
                break;
            }
            case TPreparedKind::Line:
                // The drawing area covers the whole page and its viewBox is in millimetres, so the
                // item's coordinates go in unchanged and the line may run in any direction.
                html += QStringLiteral("<svg style=\"left:0;top:0;width:%1;height:%2\" viewBox=\"0 0 %3 %4\">"
                                       "<line x1=\"%5\" y1=\"%6\" x2=\"%7\" y2=\"%8\" stroke=\"%9\" "
                                       "stroke-width=\"%10\"/></svg>\n")
                            .arg(Mm(report.page.PageWidth()), Mm(report.page.PageHeight()),
                                 QString::number(report.page.PageWidth()), QString::number(report.page.PageHeight()),
                                 QString::number(r.left()), QString::number(r.top()), QString::number(r.right()),
                                 QString::number(r.bottom()), o.frameColor.name(), QString::number(o.frameWidth));
                break;
            case TPreparedKind::Rect:
                // A rectangle gets its border on all four sides whatever o.frame says; only the
                // width and colour come from the object.
                html += QStringLiteral("<div style=\"%1border:%2 solid %3;%4\"></div>\n")
                            .arg(place, Mm(o.frameWidth), o.frameColor.name(),
                                 o.fill.isValid() ? QStringLiteral("background:") + o.fill.name() : QString());
                break;
            case TPreparedKind::Image:
            case TPreparedKind::Code:
                if (!item.image.isNull()) {
                    // Pictures are embedded as base64, which keeps the report in a single file.
                    // Codes are scaled without smoothing so that their edges stay sharp.
                    const QSizeF drawn = PictureSize(item);
                    html += QStringLiteral("<img alt=\"%1\" style=\"left:%2;top:%3;width:%4;height:%5;%6\" "
                                           "src=\"data:image/png;base64,%7\"/>\n")
                                .arg(item.text.toHtmlEscaped(), Mm(r.left()), Mm(r.top()), Mm(drawn.width()),
                                     Mm(drawn.height()),
                                     item.kind == TPreparedKind::Code ? QStringLiteral("image-rendering:pixelated;")
                                                                      : QString(),
                                     QString::fromLatin1(Png(item.image).toBase64()));
                }
                break;
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

bool TPrintHtmlExport::Write(const TPreparedReport &report, const QString &fileName)
{
    WriteBytes(fileName, Html(report));
    Written() << fileName;
    return true;
}

// --- text ------------------------------------------------------------------

namespace {

// A text's lines cut to a width: at the last blank that fits when the object
// wraps, else at the width.
QStringList GridLines(const QString &text, int width, bool wrap)
{
    // The width must be at least 1, as Text ensures: with 0 the wrapping loop would never shorten
    // the line. No returned line is longer than the width.
    QStringList result;
    QString all = text;
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (!wrap) {
            result << line.left(width);
            continue;
        }
        while (line.size() > width) {
            // The search starts at the width itself, because a blank just past the last fitting
            // character is also a good cut: "alpha beta gamma" at width 10 gives "alpha beta" and
            // "gamma".
            int cut = line.lastIndexOf(QLatin1Char(' '), width);
            // No blank, or only one at the very start, would leave nothing to cut off; a cut at
            // the full width makes sure the loop moves on.
            if (cut <= 0)
                cut = width;
            result << line.left(cut).trimmed();
            line = line.mid(cut).trimmed();
        }
        result << line;
    }
    return result;
}

} // namespace

// Draws each page on a grid of characters, CharWidth by LineHeight millimetres a cell. Only text
// items appear, and where two overlap the later one overwrites the earlier.
QString TPrintTextExport::Text(const TPreparedReport &report)
{
    // Rounding up gives a page of positive size at least one column and one row, which the clamps
    // below need for valid limits.
    const int columns = int(std::ceil(report.page.PageWidth() / CharWidth));
    const int rows = int(std::ceil(report.page.PageHeight() / LineHeight));
    QStringList pages;
    for (const TPreparedPage &page : report.pages) {
        QStringList grid(rows, QString(columns, QLatin1Char(' ')));
        for (const TPreparedItem &item : page.items) {
            if (item.kind != TPreparedKind::Text || item.text.isEmpty())
                continue;
            const int left = std::clamp(int(std::lround(item.rect.left() / CharWidth)), 0, columns - 1);
            const int top = std::clamp(int(std::lround(item.rect.top() / LineHeight)), 0, rows - 1);
            // Limited to the columns right of the item's left side, so no line can run past the
            // end of its row.
            const int width = std::clamp(int(std::lround(item.rect.width() / CharWidth)), 1, columns - left);
            const int height = std::max(1, int(std::lround(item.rect.height() / LineHeight)));
            const int alignment = item.object ? item.object->alignment : int(Qt::AlignLeft);
            const QStringList lines = GridLines(item.text, width, item.object && item.object->wordWrap);
            // Lines beyond the item's height or below the page are dropped.
            for (int i = 0; i < lines.size() && i < height && top + i < rows; ++i) {
                const QString &line = lines[i];
                // Never negative, since GridLines cuts to the width. A line of 3 in a width of 10
                // leaves 7: right alignment shifts by 7, centring by 3.
                const int room = width - int(line.size());
                const int shift = alignment & Qt::AlignRight ? room : alignment & Qt::AlignHCenter ? room / 2 : 0;
                // Replaces exactly as many characters as it inserts, so the row keeps its length
                // and later items still find their columns.
                grid[top + i].replace(left + shift, line.size(), line);
            }
        }
        // Trailing blanks go first, since only then do unused rows at the foot of the page count
        // as empty for the loop below.
        for (QString &line : grid)
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
        while (!grid.isEmpty() && grid.last().isEmpty())
            grid.removeLast();
        pages << grid.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }
    // The form feed stands between pages only, not after the last.
    return pages.join(QLatin1Char('\f'));
}

bool TPrintTextExport::Write(const TPreparedReport &report, const QString &fileName)
{
    WriteBytes(fileName, Text(report).toUtf8());
    Written() << fileName;
    return true;
}

// --- RTF -------------------------------------------------------------------

namespace {

// Millimetres to twentieths of a point, 1440 to the inch: 10 mm gives 567.
int Twips(double mm)
{
    return int(std::lround(mm * 1440 / 25.4));
}

// Escapes a text for RTF so that the output is plain ASCII. Used for font names as well as item
// texts.
QByteArray RtfText(const QString &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += "\\line ";
        } else if (c == QLatin1Char('\n'))
            out += "\\line ";
        else if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += '\\' + QByteArray(1, char(c.unicode()));
        else if (c.unicode() == '\t')
            out += "\\tab ";
        else if (c.unicode() < 0x20)
            continue;
        else if (c.unicode() < 0x80)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return out;
}

} // namespace

// The body is built first because fonts and colours get their numbers as items use them, while the
// tables listing them must stand ahead of it in the file. Items other than texts and pictures are
// left out.
QByteArray TPrintRtfExport::Rtf(const TPreparedReport &report)
{
    const TPrintObject plain;
    QStringList fonts;
    // Black is entered in advance and so has colour number 1.
    QList<QColor> colors{Qt::black};
    // Returns the family's place in the table, adding it on first use. Entries are never moved, so
    // numbers already written to the body stay valid.
    const auto fontIndex = [&fonts](const QString &family) {
        if (!fonts.contains(family))
            fonts << family;
        return int(fonts.indexOf(family));
    };
    // One is added because the colour table opens with an empty entry, number 0, which stands for
    // the automatic colour.
    const auto colorIndex = [&colors](const QColor &color) {
        if (!colors.contains(color))
            colors << color;
        return int(colors.indexOf(color)) + 1;
    };
    // Makes the default font number 0, the one \deff0 in the header refers to.
    fontIndex(plain.fontFamily);
    QByteArray body;
    for (int p = 0; p < report.PageCount(); ++p) {
        if (p > 0)
            body += "{\\pard\\plain\\page\\par}\n";
        for (const TPreparedItem &item : report.pages[size_t(p)].items) {
            const TPrintObject &o = item.object ? *item.object : plain;
            const QRectF &r = item.rect;
            // Position and size in twips, counted from the page's edge. The minus after \absh asks
            // for an exact height, and the minimum of 1 avoids 0, which would mean automatic.
            const QByteArray frame = "\\pvpg\\phpg\\posx" + QByteArray::number(Twips(r.left())) + "\\posy" +
                                     QByteArray::number(Twips(r.top())) + "\\absw" +
                                     QByteArray::number(std::max(1, Twips(r.width()))) + "\\absh-" +
                                     QByteArray::number(std::max(1, Twips(r.height())));
            if (item.kind == TPreparedKind::Text) {
                body += "{\\pard\\plain" + frame;
                if (o.frame == PrintFrameAll)
                    body += "\\box\\brdrs\\brdrw" + QByteArray::number(std::max(1, Twips(o.frameWidth)));
                body += o.alignment & Qt::AlignRight     ? "\\qr"
                        : o.alignment & Qt::AlignHCenter ? "\\qc"
                        : o.alignment & Qt::AlignJustify ? "\\qj"
                                                         : "\\ql";
                // RTF font sizes are in half points, so 9.5 is written as 19.
                body += "\\f" + QByteArray::number(fontIndex(o.fontFamily)) + "\\fs" +
                        QByteArray::number(std::lround(o.fontSize * 2)) + "\\cf" +
                        QByteArray::number(colorIndex(o.color));
                if (o.bold)
                    body += "\\b";
                if (o.italic)
                    body += "\\i";
                // The blank ends the last control word; without it the first letters of the text
                // would be read as part of that word.
                body += ' ' + RtfText(item.text) + "\\par}\n";
            } else if (IsPicture(item)) {
                const QSizeF drawn = PictureSize(item);
                // \picw and \pich give the image in pixels, the goal values its drawn size in
                // twips. The bytes follow as hexadecimal digits.
                body += "{\\pard\\plain" + frame + "{\\pict\\pngblip\\picw" + QByteArray::number(item.image.width()) +
                        "\\pich" + QByteArray::number(item.image.height()) + "\\picwgoal" +
                        QByteArray::number(Twips(drawn.width())) + "\\pichgoal" +
                        QByteArray::number(Twips(drawn.height())) + "\n" + Png(item.image).toHex() + "}\\par}\n";
            }
        }
    }
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1{\\fonttbl";
    // Written in list order, so that each entry's number matches the one fontIndex returned.
    for (int i = 0; i < fonts.size(); ++i)
        rtf += "{\\f" + QByteArray::number(i) + "\\fcharset204 " + RtfText(fonts[i]) + ";}";
    rtf += "}{\\colortbl;";
    // The order must match colorIndex: the first colour here is number 1, after the empty entry
    // above.
    for (const QColor &c : colors)
        rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
               QByteArray::number(c.blue()) + ';';
    // Margins are zero because the items are placed from the edge of the page.
    rtf += "}\n\\paperw" + QByteArray::number(Twips(report.page.PageWidth())) + "\\paperh" +
           QByteArray::number(Twips(report.page.PageHeight())) + "\\margl0\\margr0\\margt0\\margb0";
    if (report.page.landscape)
        rtf += "\\landscape";
    rtf += '\n' + body + "}\n";
    return rtf;
}

bool TPrintRtfExport::Write(const TPreparedReport &report, const QString &fileName)
{
    WriteBytes(fileName, Rtf(report));
    Written() << fileName;
    return true;
}

// --- XML -------------------------------------------------------------------

bool TPrintXmlExport::Write(const TPreparedReport &report, const QString &fileName)
{
    // TPreparedFile produces the XML; this filter only puts it on disk.
    WriteBytes(fileName, TPreparedFile::ToXml(report));
    Written() << fileName;
    return true;
}

// --- e-mail ----------------------------------------------------------------

void SetPrintMailHook(TPrintMailHook hook)
{
    // Replaces the previous hook. Setting an empty one switches mail off: HasPrintMailHook then
    // returns false and the mail filter throws.
    MailHook() = std::move(hook);
}

bool HasPrintMailHook()
{
    return bool(MailHook());
}

// Makes the PDF in a temporary folder, passes it to the hook and returns the hook's answer.
// Written() stays empty, as no file remains for the user.
bool TPrintMailExport::Write(const TPreparedReport &report, const QString &fileName)
{
    // Checked first, so that no PDF is made that could not be sent.
    if (!MailHook())
        throw Exception(NotSetUp);
    // Deleted with its contents on return, so the hook must have read or copied the attachment
    // before it finishes.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw Exception(WriteFailed(folder.path(), folder.errorString()));
    // Only the name is kept, for the attachment; any folder in it is dropped. An empty name is
    // possible and gets a default.
    QString name = QFileInfo(fileName).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Отчет");
    name = WithExtension(name);
    TPrintPdfExport pdf;
    pdf.SetPrintOnly(m_printOnly);
    // The preset name keeps Export from opening a dialog. Export adds the PDF filter's extension
    // if it is absent, so this filter's own extension must be the same or the attachment path
    // below would not match.
    pdf.SetFileName(folder.filePath(name));
    pdf.Export(report);
    TPrintMailRequest request;
    request.attachment = folder.filePath(name);
    request.attachmentName = name;
    // Without a subject the attachment's name serves, less its last suffix: "a.b.pdf" gives "a.b".
    request.subject = m_subject.isEmpty() ? QFileInfo(name).completeBaseName() : m_subject;
    request.session = m_session;
    return MailHook()(request);
}

// --- the registry ----------------------------------------------------------

TPrintExportFilters::TPrintExportFilters()
{
    // The order here sets both the index numbers and the order in which Filters() returns them.
    Register(std::make_unique<TPrintPdfExport>());
    Register(std::make_unique<TPrintExcelExport>());
    Register(std::make_unique<TPrintImageExport>(QStringLiteral("jpeg"), QStringLiteral("Рисунок JPEG"),
                                                 QStringLiteral(".jpg")));
    Register(std::make_unique<TPrintImageExport>(QStringLiteral("bmp"), QStringLiteral("Рисунок BMP"),
                                                 QStringLiteral(".bmp")));
    auto tiff = std::make_unique<TPrintImageExport>(QStringLiteral("tiff"), QStringLiteral("Рисунок TIFF"),
                                                    QStringLiteral(".tif"));
    // Registered only where the TIFF writer is present, so the numbers of the filters after it
    // depend on the installation. Look filters up by the index they report, not by a fixed number.
    if (tiff->Available())
        Register(std::move(tiff));
    Register(std::make_unique<TPrintHtmlExport>());
    Register(std::make_unique<TPrintTextExport>());
    Register(std::make_unique<TPrintRtfExport>());
    Register(std::make_unique<TPrintXmlExport>());
    Register(std::make_unique<TPrintMailExport>());
}

TPrintExportFilters &TPrintExportFilters::Instance()
{
    // Built on first use and shared from then on, along with the settings made on its filters.
    static TPrintExportFilters filters;
    return filters;
}

int TPrintExportFilters::Register(std::unique_ptr<TPrintExportFilter> filter)
{
    // Numbers come from a counter that only goes up here, so removing a filter does not hand its
    // number to the next one.
    filter->m_index = m_next++;
    m_filters.push_back(std::move(filter));
    // Read through the list because filter is null after the move.
    return m_filters.back()->m_index;
}

void TPrintExportFilters::Unregister(int index)
{
    // Destroys the filter, so pointers obtained earlier from Filters, Find or FindImage become
    // invalid. An unknown index removes nothing.
    std::erase_if(m_filters, [index](const auto &filter) { return filter->Index() == index; });
}

std::vector<TPrintExportFilter *> TPrintExportFilters::Filters() const
{
    // The vector is a copy, but the filters still belong to the registry and must not be deleted
    // by the caller.
    std::vector<TPrintExportFilter *> result;
    for (const auto &filter : m_filters)
        result.push_back(filter.get());
    return result;
}

TPrintExportFilter *TPrintExportFilters::Find(int index) const
{
    // Gives null for an index that was never assigned or whose filter has been removed.
    for (const auto &filter : m_filters)
        if (filter->Index() == index)
            return filter.get();
    return nullptr;
}

TPrintImageExport *TPrintExportFilters::FindImage(const QString &format) const
{
    // The cast passes over filters that are not pictures. The name must match exactly, as
    // registered: "jpeg", not "JPEG" or "jpg". The first match wins, and null means there is none,
    // as for "tiff" where it was not registered.
    for (const auto &filter : m_filters)
        if (auto *image = dynamic_cast<TPrintImageExport *>(filter.get()); image && image->Format() == format)
            return image;
    return nullptr;
}
