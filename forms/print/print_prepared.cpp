#include "print_prepared.h"

#include "fw_errors.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QString RootName = QStringLiteral("preparedReport");

struct TKindName
{
    TPreparedKind kind;
    const char *name;
};

const TKindName ItemKindNames[] = {
    {TPreparedKind::Text, "text"},   {TPreparedKind::Line, "line"}, {TPreparedKind::Rect, "rect"},
    {TPreparedKind::Image, "image"}, {TPreparedKind::Code, "code"},
};

QString Num(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// What of a template object an item needs to be drawn: the texts, pictures
// and bindings belong to the items themselves.
TPrintObject StyleOf(const TPrintObject &o)
{
    TPrintObject style = o;
    style.kind = TPrintObjectKind::Text;
    style.text.clear();
    style.displayFormat.clear();
    style.pictureData.clear();
    style.pictureField.clear();
    style.dataSet.clear();
    style.dataField.clear();
    style.codeMargin = TPrintObject().codeMargin;
    style.codePixelSize = TPrintObject().codePixelSize;
    return style;
}

class TWriter
{
public:
    explicit TWriter(const TPreparedReport &report) : m_report(report) {}

    QByteArray Write()
    {
        // Styles and pictures are gathered first: items refer to them by number.
        for (const TPreparedPage &page : m_report.pages)
            for (const TPreparedItem &item : page.items) {
                StyleIndex(item.object);
                if (!item.image.isNull())
                    ImageIndex(item.image);
            }
        QByteArray bytes;
        QXmlStreamWriter w(&bytes);
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(1);
        w.writeStartDocument();
        w.writeStartElement(RootName);
        w.writeAttribute(QStringLiteral("version"), QString::number(TPreparedFile::FormatVersion));
        const TPrintPageSettings &p = m_report.page;
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("paper"), p.paper);
        w.writeAttribute(QStringLiteral("width"), Num(p.width));
        w.writeAttribute(QStringLiteral("height"), Num(p.height));
        w.writeAttribute(QStringLiteral("orientation"),
                         p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        w.writeAttribute(QStringLiteral("left"), Num(p.marginLeft));
        w.writeAttribute(QStringLiteral("top"), Num(p.marginTop));
        w.writeAttribute(QStringLiteral("right"), Num(p.marginRight));
        w.writeAttribute(QStringLiteral("bottom"), Num(p.marginBottom));
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("styles"));
        for (const TPrintObject &style : m_styles)
            WritePrintObject(w, style);
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("images"));
        for (const QImage &image : m_images) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            w.writeTextElement(QStringLiteral("image"), QString::fromLatin1(png.toBase64()));
        }
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("outline"));
        for (const TOutlineEntry &entry : m_report.outline) {
            w.writeStartElement(QStringLiteral("entry"));
            w.writeAttribute(QStringLiteral("page"), QString::number(entry.page));
            w.writeAttribute(QStringLiteral("top"), Num(entry.top));
            w.writeAttribute(QStringLiteral("level"), QString::number(entry.level));
            WritePrintText(w, entry.text);
            w.writeEndElement();
        }
        w.writeEndElement();

        w.writeStartElement(QStringLiteral("pages"));
        for (const TPreparedPage &page : m_report.pages) {
            w.writeStartElement(QStringLiteral("page"));
            for (const TPreparedItem &item : page.items)
                WriteItem(w, item);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndDocument();
        return bytes;
    }

private:
    void WriteItem(QXmlStreamWriter &w, const TPreparedItem &item)
    {
        for (const TKindName &k : ItemKindNames)
            if (k.kind == item.kind)
                w.writeStartElement(QLatin1String(k.name));
        w.writeAttribute(QStringLiteral("style"), QString::number(StyleIndex(item.object)));
        w.writeAttribute(QStringLiteral("left"), Num(item.rect.left()));
        w.writeAttribute(QStringLiteral("top"), Num(item.rect.top()));
        w.writeAttribute(QStringLiteral("width"), Num(item.rect.width()));
        w.writeAttribute(QStringLiteral("height"), Num(item.rect.height()));
        if (!item.image.isNull())
            w.writeAttribute(QStringLiteral("image"), QString::number(ImageIndex(item.image)));
        if (!item.drillKey.isEmpty()) {
            w.writeAttribute(QStringLiteral("drill"), item.drillKey);
            if (!item.drillExpanded)
                w.writeAttribute(QStringLiteral("expanded"), QStringLiteral("0"));
        }
        WritePrintText(w, item.text);
        w.writeEndElement();
    }

    int StyleIndex(const TPrintObject *object)
    {
        if (auto it = m_styleByObject.constFind(object); it != m_styleByObject.cend())
            return *it;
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
        if (auto it = m_imageByKey.constFind(image.cacheKey()); it != m_imageByKey.cend())
            return *it;
        const int index = int(m_images.size());
        m_images.push_back(image);
        m_imageByKey.insert(image.cacheKey(), index);
        return index;
    }

    const TPreparedReport &m_report;
    std::vector<TPrintObject> m_styles;
    QHash<const TPrintObject *, int> m_styleByObject;
    std::vector<QImage> m_images;
    QHash<qint64, int> m_imageByKey;
};

class TReader
{
public:
    TReader(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) {}

    TPreparedReport Read()
    {
        bool rootSeen = false;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.tokenType() == QXmlStreamReader::DTD)
                Fail(QStringLiteral("объявление типа документа не допускается"));
            if (m_xml.isStartElement()) {
                if (m_xml.name() != RootName)
                    Refuse();
                const QString version = m_xml.attributes().value(QLatin1String("version")).toString();
                if (version != QString::number(TPreparedFile::FormatVersion))
                    throw Exception(
                        QStringLiteral("Файл \"%1\" не открыт: неизвестная версия подготовленного отчета \"%2\"")
                            .arg(m_source, version));
                rootSeen = true;
                ReadRoot();
            }
        }
        // Text that is no XML at all is not ours; a document that breaks off
        // after our root is a damaged one of ours.
        if (!rootSeen)
            Refuse();
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        Finish();
        return std::move(m_report);
    }

private:
    [[noreturn]] void Refuse()
    {
        throw Exception(QStringLiteral("Файл \"%1\" не является подготовленным отчетом").arg(m_source));
    }

    [[noreturn]] void Fail(const QString &reason)
    {
        throw Exception(QStringLiteral("Файл \"%1\" поврежден (%2:%3): %4")
                            .arg(m_source)
                            .arg(m_xml.lineNumber())
                            .arg(m_xml.columnNumber())
                            .arg(reason));
    }

    QString Attr(const char *name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }

    double NumAttr(const char *name, double min, double max)
    {
        bool ok = false;
        const double value = Attr(name).toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < min || value > max)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(Attr(name), QLatin1String(name)));
        return value;
    }

    int IndexAttr(const char *name, size_t count)
    {
        bool ok = false;
        const int value = Attr(name).toInt(&ok);
        if (!ok || value < 0 || size_t(value) >= count)
            Fail(QStringLiteral("ссылка \"%1\" в атрибуте %2 никуда не ведет").arg(Attr(name), QLatin1String(name)));
        return value;
    }

    QString Text()
    {
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        return text;
    }

    void ReadRoot()
    {
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page"))
                ReadPage();
            else if (name == QLatin1String("styles")) {
                while (m_xml.readNextStartElement()) {
                    try {
                        m_styles.push_back(ReadPrintObject(m_xml, QString()));
                    } catch (const Exception &e) {
                        throw Exception(QStringLiteral("Файл \"%1\" поврежден (%2)").arg(m_source, e.message()));
                    }
                }
            } else if (name == QLatin1String("images")) {
                while (m_xml.readNextStartElement()) {
                    const QImage image = QImage::fromData(QByteArray::fromBase64(Text().trimmed().toLatin1()), "PNG");
                    if (image.isNull())
                        Fail(QStringLiteral("рисунок %1 не читается").arg(m_images.size()));
                    m_images.push_back(image);
                }
            } else if (name == QLatin1String("outline")) {
                while (m_xml.readNextStartElement()) {
                    TOutlineEntry entry;
                    entry.page = int(NumAttr("page", 0, 1e9));
                    entry.top = NumAttr("top", -10000, 10000);
                    entry.level = int(NumAttr("level", 0, 1000));
                    entry.text = Text();
                    m_report.outline.push_back(entry);
                }
            } else if (name == QLatin1String("pages")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() != QLatin1String("page"))
                        Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(m_xml.name().toString()));
                    m_report.pages.emplace_back();
                    while (m_xml.readNextStartElement())
                        ReadItem(m_report.pages.back());
                }
            } else
                Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(name.toString()));
        }
    }

    void ReadPage()
    {
        TPrintPageSettings &p = m_report.page;
        p.paper = Attr("paper");
        p.width = NumAttr("width", 1, 10000);
        p.height = NumAttr("height", 1, 10000);
        p.landscape = Attr("orientation") == QLatin1String("landscape");
        p.marginLeft = NumAttr("left", 0, 10000);
        p.marginTop = NumAttr("top", 0, 10000);
        p.marginRight = NumAttr("right", 0, 10000);
        p.marginBottom = NumAttr("bottom", 0, 10000);
        m_xml.skipCurrentElement();
    }

    void ReadItem(TPreparedPage &page)
    {
        TPreparedItem item;
        bool known = false;
        for (const TKindName &k : ItemKindNames)
            if (m_xml.name() == QLatin1String(k.name)) {
                item.kind = k.kind;
                known = true;
            }
        if (!known)
            Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(m_xml.name().toString()));
        // Styles come before the pages; the item keeps the style's number
        // until every style is read and pointers into them are stable.
        const int style = IndexAttr("style", m_styles.size());
        item.rect = QRectF(NumAttr("left", -10000, 10000), NumAttr("top", -10000, 10000),
                           NumAttr("width", -10000, 10000), NumAttr("height", -10000, 10000));
        if (!Attr("image").isEmpty())
            item.image = m_images.at(size_t(IndexAttr("image", m_images.size())));
        item.drillKey = Attr("drill");
        item.drillExpanded = Attr("expanded") != QLatin1String("0");
        item.text = Text();
        m_itemStyles.push_back(style);
        page.items.push_back(std::move(item));
    }

    void Finish()
    {
        // The styles become the objects of a template that only holds them.
        auto holder = std::make_shared<TPrintTemplate>();
        holder->page = m_report.page;
        holder->bands.emplace_back();
        holder->bands.back().kind = TPrintBandKind::Child;
        holder->bands.back().objects = std::move(m_styles);
        const std::vector<TPrintObject> &styles = holder->bands.back().objects;
        size_t next = 0;
        for (TPreparedPage &page : m_report.pages)
            for (TPreparedItem &item : page.items)
                item.object = &styles.at(size_t(m_itemStyles.at(next++)));
        m_report.source = std::move(holder);
        for (const TOutlineEntry &entry : m_report.outline)
            if (entry.page >= m_report.PageCount())
                throw Exception(QStringLiteral("Файл \"%1\" поврежден: оглавление ссылается на страницу %2")
                                    .arg(m_source)
                                    .arg(entry.page + 1));
    }

    QXmlStreamReader m_xml;
    QString m_source;
    TPreparedReport m_report;
    std::vector<TPrintObject> m_styles;
    std::vector<QImage> m_images;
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
    const QByteArray bytes = ToXml(report);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Отчет не сохранен в файл \"%1\": %2").arg(fileName, file.errorString()));
}

TPreparedReport TPreparedFile::Load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Файл \"%1\" не открыт: %2").arg(fileName, file.errorString()));
    return FromXml(file.readAll(), fileName);
}
