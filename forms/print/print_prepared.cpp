/*
 * Saves prepared reports as XML and reads them back. The writer first numbers the distinct styles
 * and pictures, then writes them ahead of the pages, whose items refer to them by number. The
 * reader checks the root, the version and the memory the pictures would take before it decodes
 * one, then reads the sections in file order, so styles and pictures must come before the pages
 * that use them. Pointers from items to styles are set last, once the styles have moved into a
 * template that the report owns.
 */
#include "print_prepared.h"

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QSaveFile>

#include <cmath>

namespace {

const QString RootName = QStringLiteral("preparedReport");

struct TKindName
{
    TPreparedKind kind;
    const char *name;
};

// Read in both directions: the writer looks up the element's name by kind, the reader the kind by
// name. A new kind needs a row here, and changing a name makes the reader refuse files saved with
// the old one.
const TKindName ItemKindNames[] = {
    {TPreparedKind::Text, "text"},   {TPreparedKind::Line, "line"}, {TPreparedKind::Rect, "rect"},
    {TPreparedKind::Image, "image"}, {TPreparedKind::Code, "code"},
};

// The shortest text that reads back as the same double, with a point as decimal separator in every
// locale: 0.1 is written as 0.1, not with seventeen digits.
QString Num(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// What of a template object an item needs to be drawn: the texts, pictures
// and bindings belong to the items themselves.
TPrintObject StyleOf(const TPrintObject &o)
{
    TPrintObject style = o;
    // One common kind lets objects of different kinds that look alike share a style. It also keeps
    // picture elements out of the styles section, where the reader refuses them.
    style.kind = TPrintObjectKind::Text;
    style.text.clear();
    style.displayFormat.clear();
    style.pictureData.clear();
    style.pictureField.clear();
    style.dataSet.clear();
    style.dataField.clear();
    // Reset to the defaults so that a difference in these two alone does not make a second style.
    style.codeMargin = TPrintObject().codeMargin;
    style.codePixelSize = TPrintObject().codePixelSize;
    return style;
}

// Serves one report and one call of Write. The numbers given to styles and pictures are their
// places in the two vectors, so the order of those vectors must not change once gathering has
// begun.
class TWriter
{
public:
    explicit TWriter(const TPreparedReport &report) : m_report(report) {}

    QByteArray Write()
    {
        // Styles and pictures are gathered first: items refer to them by number.
        for (const TPreparedPage &page : m_report.pages)
            for (const TPreparedItem &item : page.items) {
                // Called for its effect on the tables; the number is looked up again when the item
                // is written.
                StyleIndex(item.object);
                if (!item.image.isNull())
                    ImageIndex(item.image);
            }
        const TXmlNode document = XmlNewDocument(RootName);
        const TXmlNode root = document.documentElement();
        root.setAttribute(QStringLiteral("version"), QString::number(TPreparedFile::FormatVersion));
        const TPrintPageSettings &p = m_report.page;
        const TXmlNode page = XmlAddElement(root, QStringLiteral("page"));
        page.setAttribute(QStringLiteral("paper"), p.paper);
        page.setAttribute(QStringLiteral("width"), Num(p.width));
        page.setAttribute(QStringLiteral("height"), Num(p.height));
        page.setAttribute(QStringLiteral("orientation"),
                          p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        page.setAttribute(QStringLiteral("left"), Num(p.marginLeft));
        page.setAttribute(QStringLiteral("top"), Num(p.marginTop));
        page.setAttribute(QStringLiteral("right"), Num(p.marginRight));
        page.setAttribute(QStringLiteral("bottom"), Num(p.marginBottom));

        const TXmlNode styles = XmlAddElement(root, QStringLiteral("styles"));
        // Written in number order: the reader numbers styles by their position in this section,
        // and pictures below likewise.
        for (const TPrintObject &style : m_styles)
            WritePrintObject(styles, style);

        const TXmlNode images = XmlAddElement(root, QStringLiteral("images"));
        for (const QImage &image : m_images) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // PNG loses no pixels, and Base64 lets its bytes stand as XML text.
            image.save(&buffer, "PNG");
            XmlAddElementText(images, QStringLiteral("image"), QString::fromLatin1(png.toBase64()));
        }

        const TXmlNode outline = XmlAddElement(root, QStringLiteral("outline"));
        for (const TOutlineEntry &entry : m_report.outline) {
            const TXmlNode e = XmlAddElement(outline, QStringLiteral("entry"));
            // Zero-based, as in the report; the reader compares it with the page count after the
            // pages are read.
            e.setAttribute(QStringLiteral("page"), QString::number(entry.page));
            e.setAttribute(QStringLiteral("top"), Num(entry.top));
            e.setAttribute(QStringLiteral("level"), QString::number(entry.level));
            WritePrintText(e, entry.text);
        }

        const TXmlNode pages = XmlAddElement(root, QStringLiteral("pages"));
        for (const TPreparedPage &preparedPage : m_report.pages) {
            const TXmlNode e = XmlAddElement(pages, QStringLiteral("page"));
            for (const TPreparedItem &item : preparedPage.items)
                WriteItem(e, item);
        }
        return XmlSaveToData(document, true);
    }

private:
    void WriteItem(const TXmlNode &parent, const TPreparedItem &item)
    {
        TXmlNode w;
        for (const TKindName &k : ItemKindNames)
            if (k.kind == item.kind)
                w = XmlAddElement(parent, QLatin1String(k.name));
        // Finds a number given in the first pass. A style first met here would come too late,
        // since the styles section is already written.
        w.setAttribute(QStringLiteral("style"), QString::number(StyleIndex(item.object)));
        w.setAttribute(QStringLiteral("left"), Num(item.rect.left()));
        w.setAttribute(QStringLiteral("top"), Num(item.rect.top()));
        w.setAttribute(QStringLiteral("width"), Num(item.rect.width()));
        w.setAttribute(QStringLiteral("height"), Num(item.rect.height()));
        if (!item.image.isNull())
            w.setAttribute(QStringLiteral("image"), QString::number(ImageIndex(item.image)));
        if (!item.drillKey.isEmpty()) {
            w.setAttribute(QStringLiteral("drill"), item.drillKey);
            // Written for collapsed items alone; the reader takes a missing attribute as expanded.
            if (!item.drillExpanded)
                w.setAttribute(QStringLiteral("expanded"), QStringLiteral("0"));
        }
        WritePrintText(w, item.text);
    }

    // Gives the style's number, adding the style when it is new. The pointer is tried first, since
    // many items share one object; otherwise the stripped copy is compared by value with those
    // gathered. Two objects of the same look both get 0, and the next different one gets 1.
    int StyleIndex(const TPrintObject *object)
    {
        if (auto it = m_styleByObject.constFind(object); it != m_styleByObject.cend())
            return *it;
        // An item without an object gets a default style, so after reading its pointer is no
        // longer null.
        const TPrintObject style = object ? StyleOf(*object) : TPrintObject();
        int index = -1;
        for (int i = 0; i < int(m_styles.size()) && index < 0; ++i)
            if (m_styles[i] == style)
                index = i;
        if (index < 0) {
            index = int(m_styles.size());
            m_styles.push_back(style);
        }
        m_styleByObject.insert(object, index);
        return index;
    }

    // One copy of a picture that many items show (a logo on every page).
    int ImageIndex(const QImage &image)
    {
        // Copies of a QImage that share their pixels have the same cache key. Equal pictures
        // loaded separately have different keys and are written twice.
        if (auto it = m_imageByKey.constFind(image.cacheKey()); it != m_imageByKey.cend())
            return *it;
        const int index = int(m_images.size());
        m_images.push_back(image);
        m_imageByKey.insert(image.cacheKey(), index);
        return index;
    }

    // Held by reference: the report must outlive the writer and stay unchanged, because its
    // objects' addresses are keys below.
    const TPreparedReport &m_report;
    std::vector<TPrintObject> m_styles;
    QHash<const TPrintObject *, int> m_styleByObject;
    std::vector<QImage> m_images;
    QHash<qint64, int> m_imageByKey;
};

// Reads one document and raises an Exception naming the source at the first thing it cannot
// accept, so the caller gets a complete report or none. Use a reader once: Read moves the result
// out of it.
class TReader
{
public:
    TReader(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) {}

    TPreparedReport Read()
    {
        TXmlLoadError error;
        const TXmlNode document = XmlLoadFromData(m_xml, error);
        // Text that is no XML at all is not ours; a document that breaks off
        // after our root is a damaged one of ours.
        if (document.isNull()) {
            if (error.rootName != RootName)
                Refuse();
            // There is no element to take a position from, so the loader's own line and column go
            // into the message.
            m_line = error.line;
            m_column = error.column;
            Fail(error.reason);
        }
        const TXmlNode root = document.documentElement();
        if (root.name() != RootName)
            Refuse();
        const QString version = root.attribute(QStringLiteral("version"));
        // Compared as text, so a missing attribute is refused just like a foreign number.
        if (version != QString::number(TPreparedFile::FormatVersion))
            throw Exception(QStringLiteral("Файл \"%1\" не открыт: неизвестная версия подготовленного отчета \"%2\"")
                                .arg(m_source, version));
        // Must run before the sections are read, because that is where the pictures are decoded
        // into memory.
        CheckPictureSizes(root);
        ReadRoot(root);
        Finish();
        return std::move(m_report);
    }

private:
    // For input that is not a prepared report at all; damage inside one goes through Fail, which
    // adds the position last set by At.
    [[noreturn]] void Refuse()
    {
        throw Exception(QStringLiteral("Файл \"%1\" не является подготовленным отчетом").arg(m_source));
    }

    [[noreturn]] void Fail(const QString &reason)
    {
        throw Exception(
            PrintSourceMessage(QStringLiteral("Файл \"%1\" поврежден"), m_source, m_line, m_column, reason));
    }

    // Later refusals name the element being read.
    void At(const TXmlNode &element)
    {
        m_line = element.lineNumber();
        m_column = element.columnNumber();
    }

    static QString Attr(const TXmlNode &e, const char *name) { return e.attribute(QLatin1String(name)); }

    // Reads a number within inclusive bounds. A missing attribute gives an empty text, which does
    // not convert and so fails too. The test for a finite value is needed because NaN would pass
    // both comparisons.
    double NumAttr(const TXmlNode &e, const char *name, double min, double max)
    {
        bool ok = false;
        const double value = Attr(e, name).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < min || value > max)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(Attr(e, name), QLatin1String(name)));
        return value;
    }

    // Reads a reference into a list of count entries: with 3 entries, 0 to 2 pass and 3 fails. The
    // negative test must come before the cast, which would turn -1 into a huge number.
    int IndexAttr(const TXmlNode &e, const char *name, size_t count)
    {
        bool ok = false;
        const int value = Attr(e, name).toInt(&ok);
        if (!ok || value < 0 || size_t(value) >= count)
            Fail(QStringLiteral("ссылка \"%1\" в атрибуте %2 никуда не ведет").arg(Attr(e, name), QLatin1String(name)));
        return value;
    }

    // Puts the file's name around an error of the shared text reader, whose message would
    // otherwise reach the user without it.
    QString Text(const TXmlNode &e)
    {
        try {
            return ReadPrintContent(e, QString());
        } catch (const Exception &error) {
            throw Exception(QStringLiteral("Файл \"%1\" поврежден (%2)").arg(m_source, error.message()));
        }
    }

    // Takes the sections in the order they stand. References in the pages are checked against the
    // styles and pictures read so far, so a pages section placed ahead of them fails. Unknown
    // sections are refused, not skipped.
    void ReadRoot(const TXmlNode &root)
    {
        for (const TXmlNode &part : XmlChildElements(root)) {
            At(part);
            const QString name = part.name();
            if (name == QLatin1String("page"))
                ReadPage(part);
            else if (name == QLatin1String("styles")) {
                for (const TXmlNode &style : XmlChildElements(part)) {
                    At(style);
                    // Styles are written as texts: a picture there would only
                    // be decoded outside the bound on the file's pictures.
                    if (style.name() == QLatin1String("picture"))
                        Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(style.name()));
                    try {
                        m_styles.push_back(ReadPrintObject(style, QString()));
                    } catch (const Exception &e) {
                        throw Exception(QStringLiteral("Файл \"%1\" поврежден (%2)").arg(m_source, e.message()));
                    }
                }
            } else if (name == QLatin1String("images")) {
                for (const TXmlNode &e : XmlChildElements(part)) {
                    At(e);
                    QByteArray png = PictureData(e);
                    QBuffer buffer(&png);
                    QImageReader reader(&buffer, "PNG");
                    QImage image;
                    // The number in the message is the picture's zero-based place, the same one
                    // that items use to refer to it.
                    if (!reader.read(&image))
                        Fail(QStringLiteral("рисунок %1 не читается").arg(m_images.size()));
                    m_images.push_back(image);
                }
            } else if (name == QLatin1String("outline")) {
                for (const TXmlNode &e : XmlChildElements(part)) {
                    At(e);
                    TOutlineEntry entry;
                    // The upper bound keeps the conversion to int in range. Whether the page
                    // exists cannot be told yet, as the outline stands before the pages; Finish
                    // checks it.
                    entry.page = int(NumAttr(e, "page", 0, 1e9));
                    entry.top = NumAttr(e, "top", -10000, 10000);
                    entry.level = int(NumAttr(e, "level", 0, 1000));
                    entry.text = Text(e);
                    m_report.outline.push_back(entry);
                }
            } else if (name == QLatin1String("pages")) {
                for (const TXmlNode &page : XmlChildElements(part)) {
                    At(page);
                    if (page.name() != QLatin1String("page"))
                        Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(page.name()));
                    // Added before its items are read, which then go straight into it; the
                    // reference stays good because no page is added meanwhile.
                    m_report.pages.emplace_back();
                    for (const TXmlNode &item : XmlChildElements(page))
                        ReadItem(item, m_report.pages.back());
                }
            } else
                Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(name));
        }
    }

    // Used by both the size check and the decoding, so the two work on the same bytes.
    QByteArray PictureData(const TXmlNode &e) { return QByteArray::fromBase64(Text(e).trimmed().toLatin1()); }

    // The pictures' sizes as their headers declare them, summed before any
    // picture is decoded.
    void CheckPictureSizes(const TXmlNode &root)
    {
        qint64 total = 0;
        int index = 0;
        for (const TXmlNode &part : XmlChildElements(root, QStringLiteral("images")))
            for (const TXmlNode &e : XmlChildElements(part)) {
                At(e);
                QByteArray png = PictureData(e);
                QBuffer buffer(&png);
                QImageReader reader(&buffer, "PNG");
                // Taken from the picture's header, without decoding its pixels.
                const QSize size = reader.size();
                if (!size.isValid())
                    Fail(QStringLiteral("рисунок %1 не читается").arg(index));
                const int bits = reader.imageFormat() == QImage::Format_Invalid
                                     ? 32
                                     : QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
                // Estimates the decoded size, counting at least 8 bits a pixel and 32 when the
                // format is unknown. 1000×500 at 32 bits makes 2,000,000 bytes. The first factor
                // is widened because a product such as 50000×50000 does not fit an int.
                const qint64 bytes = qint64(size.width()) * size.height() * qMax(bits, 8) / 8;
                if (bytes > TPreparedFile::MaxPictureBytes)
                    throw Exception(QStringLiteral("Файл \"%1\" не открыт: рисунок %2 размером %3×%4 точек займет в "
                                                   "памяти %5 МБ, допустимо не больше %6 МБ")
                                        .arg(m_source)
                                        .arg(index)
                                        .arg(size.width())
                                        .arg(size.height())
                                        .arg(Megabytes(bytes))
                                        .arg(Megabytes(TPreparedFile::MaxPictureBytes)));
                // Added once the picture has passed its own limit, and the sum is tested straight
                // away, so reading stops at the first picture that goes over.
                total += bytes;
                if (total > TPreparedFile::MaxPicturesBytes)
                    throw Exception(QStringLiteral("Файл \"%1\" не открыт: рисунки отчета займут в памяти больше %2 МБ")
                                        .arg(m_source)
                                        .arg(Megabytes(TPreparedFile::MaxPicturesBytes)));
                ++index;
            }
    }

    // Rounds up for the messages: one byte more than 1 MB shows as 2.
    static qint64 Megabytes(qint64 bytes) { return (bytes + (1 << 20) - 1) >> 20; }

    void ReadPage(const TXmlNode &e)
    {
        TPrintPageSettings &p = m_report.page;
        p.paper = Attr(e, "paper");
        p.width = NumAttr(e, "width", 1, 10000);
        p.height = NumAttr(e, "height", 1, 10000);
        // Anything but the exact word landscape, a missing attribute included, reads as portrait.
        p.landscape = Attr(e, "orientation") == QLatin1String("landscape");
        p.marginLeft = NumAttr(e, "left", 0, 10000);
        p.marginTop = NumAttr(e, "top", 0, 10000);
        p.marginRight = NumAttr(e, "right", 0, 10000);
        p.marginBottom = NumAttr(e, "bottom", 0, 10000);
    }

    void ReadItem(const TXmlNode &e, TPreparedPage &page)
    {
        At(e);
        TPreparedItem item;
        bool known = false;
        for (const TKindName &k : ItemKindNames)
            if (e.name() == QLatin1String(k.name)) {
                item.kind = k.kind;
                known = true;
            }
        if (!known)
            Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(e.name()));
        // Styles come before the pages; the item keeps the style's number
        // until every style is read and pointers into them are stable.
        const int style = IndexAttr(e, "style", m_styles.size());
        // Negative widths and heights are accepted, since a line runs from one corner of its
        // rectangle to the opposite one.
        item.rect = QRectF(NumAttr(e, "left", -10000, 10000), NumAttr(e, "top", -10000, 10000),
                           NumAttr(e, "width", -10000, 10000), NumAttr(e, "height", -10000, 10000));
        // Without the attribute the picture stays null. Items with the same number share one
        // QImage's pixels, so saving the report again still writes one copy.
        if (!Attr(e, "image").isEmpty())
            item.image = m_images.at(size_t(IndexAttr(e, "image", m_images.size())));
        item.drillKey = Attr(e, "drill");
        item.drillExpanded = Attr(e, "expanded") != QLatin1String("0");
        item.text = Text(e);
        // One entry per item, in reading order across the pages. Finish walks the items in the
        // same order, so the two pushes must stay together.
        m_itemStyles.push_back(style);
        page.items.push_back(std::move(item));
    }

    // Turns the style numbers into pointers and checks the outline. It has to run after the last
    // section, as adding to the style vector could move the objects pointed to.
    void Finish()
    {
        // The styles become the objects of a template that only holds them.
        auto holder = std::make_shared<TPrintTemplate>();
        holder->page = m_report.page;
        holder->bands.emplace_back();
        holder->bands.back().kind = TPrintBandKind::Child;
        // The styles get their final home here, before any address is taken; adding or removing
        // objects later would leave the items' pointers dangling.
        holder->bands.back().objects = std::move(m_styles);
        const std::vector<TPrintObject> &styles = holder->bands.back().objects;
        size_t next = 0;
        for (TPreparedPage &page : m_report.pages)
            for (TPreparedItem &item : page.items)
                item.object = &styles.at(size_t(m_itemStyles.at(next++)));
        // The report now owns the template, which keeps the styles alive for the items' raw
        // pointers after the reader is gone. Handing over the pointer does not move the objects.
        m_report.source = std::move(holder);
        for (const TOutlineEntry &entry : m_report.outline)
            if (entry.page >= m_report.PageCount())
                throw Exception(QStringLiteral("Файл \"%1\" поврежден: оглавление ссылается на страницу %2")
                                    .arg(m_source)
                                    .arg(entry.page + 1));
    }

    QByteArray m_xml;
    QString m_source;
    // Position of the element being read, set by At; zero until the first one.
    qint64 m_line = 0;
    qint64 m_column = 0;
    TPreparedReport m_report;
    std::vector<TPrintObject> m_styles;
    std::vector<QImage> m_images;
    // Style numbers of the items, parallel to them, held until the pointers can be set.
    std::vector<int> m_itemStyles;
};

} // namespace

QByteArray TPreparedFile::ToXml(const TPreparedReport &report)
{
    return TWriter(report).Write();
}

TPreparedReport TPreparedFile::FromXml(const QByteArray &xml, const QString &sourceName)
{
    return TReader(xml, sourceName).Read();
}

void TPreparedFile::Save(const TPreparedReport &report, const QString &fileName)
{
    // The XML is complete before the file is opened, so an error while building it leaves the disk
    // untouched.
    const QByteArray bytes = ToXml(report);
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file that replaces the target on commit. If a step fails,
    // the later ones are not tried and an existing file keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Отчет не сохранен в файл \"%1\": %2").arg(fileName, file.errorString()));
}

TPreparedReport TPreparedFile::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Файл \"%1\" не открыт: %2").arg(fileName, file.errorString()));
    // The file's name goes along for the error messages alone; the data comes from the bytes
    // already read.
    return FromXml(file.readAll(), fileName);
}
