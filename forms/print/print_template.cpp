#include "print_template.h"

#include "fw_errors.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

std::vector<TPrintObjectClass> &ObjectClasses()
{
    static std::vector<TPrintObjectClass> classes;
    return classes;
}

struct TKindName
{
    TPrintBandKind kind;
    const char *name;
};

const TKindName BandKindNames[] = {
    {TPrintBandKind::ReportTitle, "ReportTitle"},
    {TPrintBandKind::PageHeader, "PageHeader"},
    {TPrintBandKind::ColumnHeader, "ColumnHeader"},
    {TPrintBandKind::MasterData, "MasterData"},
    {TPrintBandKind::DetailData, "DetailData"},
    {TPrintBandKind::GroupHeader, "GroupHeader"},
    {TPrintBandKind::GroupFooter, "GroupFooter"},
    {TPrintBandKind::ColumnFooter, "ColumnFooter"},
    {TPrintBandKind::PageFooter, "PageFooter"},
    {TPrintBandKind::ReportSummary, "ReportSummary"},
    {TPrintBandKind::Child, "Child"},
};

const char *ObjectTag(TPrintObjectKind kind)
{
    switch (kind) {
    case TPrintObjectKind::Text: return "text";
    case TPrintObjectKind::Line: return "line";
    case TPrintObjectKind::Rect: return "rect";
    case TPrintObjectKind::Picture: return "picture";
    case TPrintObjectKind::QRCode: return "qrcode";
    }
    return "text";
}

struct TPaper
{
    const char *name;
    double width, height;
};
const TPaper Papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}};

QString Num(double value)
{
    return QString::number(value, 'g', 10);
}

QString AlignText(int align)
{
    QStringList parts;
    if (align & Qt::AlignRight)
        parts << QStringLiteral("right");
    else if (align & Qt::AlignHCenter)
        parts << QStringLiteral("center");
    else if (align & Qt::AlignJustify)
        parts << QStringLiteral("justify");
    else
        parts << QStringLiteral("left");
    if (align & Qt::AlignBottom)
        parts << QStringLiteral("bottom");
    else if (align & Qt::AlignVCenter)
        parts << QStringLiteral("vcenter");
    else
        parts << QStringLiteral("top");
    return parts.join(QLatin1Char(' '));
}

QString FrameText(int frame)
{
    QStringList parts;
    if (frame & PrintFrameLeft)
        parts << QStringLiteral("left");
    if (frame & PrintFrameTop)
        parts << QStringLiteral("top");
    if (frame & PrintFrameRight)
        parts << QStringLiteral("right");
    if (frame & PrintFrameBottom)
        parts << QStringLiteral("bottom");
    return parts.join(QLatin1Char(' '));
}

// Reads one document; every refusal names the source and the place.
class TReader
{
public:
    TReader(QXmlStreamReader &xml, const QString &source) : m_xml(xml), m_source(source) {}

    TPrintTemplate Read()
    {
        TPrintTemplate result;
        bool rootSeen = false;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.tokenType() == QXmlStreamReader::DTD)
                Fail(QStringLiteral("объявление типа документа не допускается"));
            if (m_xml.isStartElement()) {
                if (m_xml.name() != QLatin1String("template"))
                    Fail(QStringLiteral("это не шаблон печатной формы (корневой элемент \"%1\")")
                             .arg(m_xml.name().toString()));
                const QString version = m_xml.attributes().value(QLatin1String("version")).toString();
                if (version != QString::number(TPrintTemplate::FormatVersion))
                    Fail(QStringLiteral("неизвестная версия формата шаблона \"%1\"").arg(version));
                rootSeen = true;
                ReadTemplate(result);
            }
        }
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        if (!rootSeen)
            Fail(QStringLiteral("это не шаблон печатной формы"));
        return result;
    }

private:
    [[noreturn]] void Fail(const QString &reason)
    {
        if (m_source.isEmpty())
            throw Exception(QStringLiteral("%1:%2: %3").arg(m_xml.lineNumber()).arg(m_xml.columnNumber()).arg(reason));
        throw Exception(QStringLiteral("Шаблон \"%1\" не загружен (%2:%3): %4")
                            .arg(m_source)
                            .arg(m_xml.lineNumber())
                            .arg(m_xml.columnNumber())
                            .arg(reason));
    }

    QString Attr(const char *name, const QString &def = QString()) const
    {
        const auto attrs = m_xml.attributes();
        return attrs.hasAttribute(QLatin1String(name)) ? attrs.value(QLatin1String(name)).toString() : def;
    }
    double NumAttr(const char *name, double def)
    {
        const QString text = Attr(name);
        if (text.isEmpty())
            return def;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < -10000 || value > 10000)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(text, QLatin1String(name)));
        return value;
    }
    int IntAttr(const char *name, int def, int min, int max)
    {
        const QString text = Attr(name);
        if (text.isEmpty())
            return def;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < min || value > max)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(text, QLatin1String(name)));
        return value;
    }
    bool BoolAttr(const char *name, bool def) const
    {
        const QString text = Attr(name);
        return text.isEmpty() ? def : (text == QLatin1String("1") || text == QLatin1String("true"));
    }
    QColor ColorAttr(const char *name, const QColor &def)
    {
        const QString text = Attr(name);
        if (text.isEmpty())
            return def;
        QColor color = QColor::fromString(text);
        if (!color.isValid())
            Fail(QStringLiteral("неверный цвет \"%1\"").arg(text));
        return color;
    }

    void ReadTemplate(TPrintTemplate &t)
    {
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page"))
                ReadPage(t.page);
            else if (name == QLatin1String("datasets")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() == QLatin1String("dataset"))
                        t.datasets << Attr("name");
                    m_xml.skipCurrentElement();
                }
            } else if (name == QLatin1String("bands")) {
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() != QLatin1String("band"))
                        Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(m_xml.name().toString()));
                    t.bands.push_back(ReadBand());
                }
            } else if (name == QLatin1String("pageObjects")) {
                while (m_xml.readNextStartElement())
                    t.pageObjects.push_back(ReadObject());
            } else
                Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(name.toString()));
        }
    }

    void ReadPage(TPrintPageSettings &p)
    {
        p.paper = Attr("paper", p.paper);
        bool known = false;
        for (const TPaper &paper : Papers)
            if (p.paper == QLatin1String(paper.name)) {
                p.width = paper.width;
                p.height = paper.height;
                known = true;
            }
        if (!known) {
            if (p.paper != QLatin1String("Custom"))
                Fail(QStringLiteral("неизвестный формат бумаги \"%1\"").arg(p.paper));
            p.width = NumAttr("width", p.width);
            p.height = NumAttr("height", p.height);
        }
        p.landscape = Attr("orientation") == QLatin1String("landscape");
        p.marginLeft = NumAttr("left", p.marginLeft);
        p.marginTop = NumAttr("top", p.marginTop);
        p.marginRight = NumAttr("right", p.marginRight);
        p.marginBottom = NumAttr("bottom", p.marginBottom);
        if (p.width <= 0 || p.height <= 0 || p.marginLeft + p.marginRight >= p.PageWidth() ||
            p.marginTop + p.marginBottom >= p.PageHeight())
            Fail(QStringLiteral("поля не оставляют места на странице"));
        m_xml.skipCurrentElement();
    }

    TPrintBand ReadBand()
    {
        TPrintBand band;
        const QString kind = Attr("kind");
        bool known = false;
        for (const TKindName &k : BandKindNames)
            if (kind == QLatin1String(k.name)) {
                band.kind = k.kind;
                known = true;
            }
        if (!known)
            Fail(QStringLiteral("неизвестный вид бэнда \"%1\"").arg(kind));
        band.name = Attr("name");
        band.height = NumAttr("height", 0);
        if (band.height < 0)
            Fail(QStringLiteral("отрицательная высота бэнда \"%1\"").arg(band.name));
        band.stretch = BoolAttr("stretch", false);
        band.startNewPage = BoolAttr("newPage", false);
        band.printOnFirstPage = BoolAttr("printOnFirstPage", true);
        band.keepTogether = BoolAttr("keepTogether", false);
        band.dataset = Attr("dataset");
        band.masterField = Attr("masterField");
        band.detailField = Attr("detailField");
        band.condition = Attr("condition");
        band.outline = Attr("outline");
        band.drillDown = BoolAttr("drillDown", false);
        band.expanded = BoolAttr("expanded", true);
        band.group = Attr("group");
        band.child = Attr("child");
        while (m_xml.readNextStartElement())
            band.objects.push_back(ReadObject());
        return band;
    }

public:
    TPrintObject ReadObject()
    {
        TPrintObject o;
        const auto tag = m_xml.name();
        if (tag == QLatin1String("text"))
            o.kind = TPrintObjectKind::Text;
        else if (tag == QLatin1String("line"))
            o.kind = TPrintObjectKind::Line;
        else if (tag == QLatin1String("rect"))
            o.kind = TPrintObjectKind::Rect;
        else if (tag == QLatin1String("picture"))
            o.kind = TPrintObjectKind::Picture;
        else {
            const TPrintObjectClass *offered = nullptr;
            for (const TPrintObjectClass &c : ObjectClasses())
                if (tag == c.tag)
                    offered = &c;
            if (!offered)
                Fail(QStringLiteral("неизвестный объект \"%1\"").arg(tag.toString()));
            o.kind = offered->kind;
        }
        o.name = Attr("name");
        o.left = NumAttr("left", 0);
        o.top = NumAttr("top", 0);
        o.width = NumAttr("width", 0);
        o.height = NumAttr("height", 0);
        o.displayFormat = Attr("format");
        o.fontFamily = Attr("font", o.fontFamily);
        o.fontSize = NumAttr("size", o.fontSize);
        if (o.fontSize <= 0 || o.fontSize > 500)
            Fail(QStringLiteral("неверный размер шрифта объекта \"%1\"").arg(o.name));
        o.bold = BoolAttr("bold", false);
        o.italic = BoolAttr("italic", false);
        o.color = ColorAttr("color", o.color);
        o.wordWrap = BoolAttr("wrap", true);
        o.stretch = BoolAttr("stretch", false);
        o.frameWidth = NumAttr("frameWidth", o.frameWidth);
        o.frameColor = ColorAttr("frameColor", o.frameColor);
        o.fill = ColorAttr("fill", QColor());
        o.pictureField = Attr("field");
        if (o.kind == TPrintObjectKind::QRCode) {
            o.codeMargin = IntAttr("margin", o.codeMargin, 0, 100);
            o.codePixelSize = IntAttr("pixelSize", o.codePixelSize, 1, 100);
            o.dataSet = Attr("dataset");
            o.dataField = Attr("datafield");
        }
        const QStringList align = Attr("align").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int h = Qt::AlignLeft, v = Qt::AlignTop;
        for (const QString &a : align) {
            if (a == QLatin1String("right"))
                h = Qt::AlignRight;
            else if (a == QLatin1String("center"))
                h = Qt::AlignHCenter;
            else if (a == QLatin1String("justify"))
                h = Qt::AlignJustify;
            else if (a == QLatin1String("bottom"))
                v = Qt::AlignBottom;
            else if (a == QLatin1String("vcenter"))
                v = Qt::AlignVCenter;
        }
        o.alignment = h | v;
        for (const QString &f : Attr("frame").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (f == QLatin1String("left"))
                o.frame |= PrintFrameLeft;
            else if (f == QLatin1String("top"))
                o.frame |= PrintFrameTop;
            else if (f == QLatin1String("right"))
                o.frame |= PrintFrameRight;
            else if (f == QLatin1String("bottom"))
                o.frame |= PrintFrameBottom;
            else if (f == QLatin1String("all"))
                o.frame = PrintFrameAll;
        }
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        if (o.kind == TPrintObjectKind::Picture) {
            o.pictureData = QByteArray::fromBase64(content.trimmed().toLatin1());
            if (!o.pictureData.isEmpty() && QImage::fromData(o.pictureData).isNull())
                Fail(QStringLiteral("рисунок объекта \"%1\" не PNG и не JPEG").arg(o.name));
        } else
            o.text = content;
        return o;
    }

private:
    QXmlStreamReader &m_xml;
    QString m_source;
};

void WriteObject(QXmlStreamWriter &w, const TPrintObject &o)
{
    const TPrintObject d;
    w.writeStartElement(QLatin1String(ObjectTag(o.kind)));
    if (!o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("left"), Num(o.left));
    w.writeAttribute(QStringLiteral("top"), Num(o.top));
    w.writeAttribute(QStringLiteral("width"), Num(o.width));
    w.writeAttribute(QStringLiteral("height"), Num(o.height));
    if (!o.displayFormat.isEmpty())
        w.writeAttribute(QStringLiteral("format"), o.displayFormat);
    if (o.fontFamily != d.fontFamily)
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
    if (o.fontSize != d.fontSize)
        w.writeAttribute(QStringLiteral("size"), Num(o.fontSize));
    if (o.bold)
        w.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
    if (o.italic)
        w.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
    if (o.color != d.color)
        w.writeAttribute(QStringLiteral("color"), o.color.name(QColor::HexArgb));
    if (o.alignment != d.alignment)
        w.writeAttribute(QStringLiteral("align"), AlignText(o.alignment));
    if (!o.wordWrap)
        w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("0"));
    if (o.stretch)
        w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("1"));
    if (o.frame)
        w.writeAttribute(QStringLiteral("frame"), FrameText(o.frame));
    if (o.frameWidth != d.frameWidth)
        w.writeAttribute(QStringLiteral("frameWidth"), Num(o.frameWidth));
    if (o.frameColor != d.frameColor)
        w.writeAttribute(QStringLiteral("frameColor"), o.frameColor.name(QColor::HexArgb));
    if (o.fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), o.fill.name(QColor::HexArgb));
    if (!o.pictureField.isEmpty())
        w.writeAttribute(QStringLiteral("field"), o.pictureField);
    if (o.kind == TPrintObjectKind::QRCode) {
        if (o.codeMargin != d.codeMargin)
            w.writeAttribute(QStringLiteral("margin"), QString::number(o.codeMargin));
        if (o.codePixelSize != d.codePixelSize)
            w.writeAttribute(QStringLiteral("pixelSize"), QString::number(o.codePixelSize));
        if (!o.dataSet.isEmpty())
            w.writeAttribute(QStringLiteral("dataset"), o.dataSet);
        if (!o.dataField.isEmpty())
            w.writeAttribute(QStringLiteral("datafield"), o.dataField);
    }
    if (o.kind == TPrintObjectKind::Picture)
        w.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
    else
        WritePrintText(w, o.text);
    w.writeEndElement();
}

void WriteBand(QXmlStreamWriter &w, const TPrintBand &b)
{
    w.writeStartElement(QStringLiteral("band"));
    for (const TKindName &k : BandKindNames)
        if (k.kind == b.kind)
            w.writeAttribute(QStringLiteral("kind"), QLatin1String(k.name));
    const auto text = [&w](const char *name, const QString &value) {
        if (!value.isEmpty())
            w.writeAttribute(QLatin1String(name), value);
    };
    const auto flag = [&w](const char *name, bool value, bool def) {
        if (value != def)
            w.writeAttribute(QLatin1String(name), value ? QStringLiteral("1") : QStringLiteral("0"));
    };
    text("name", b.name);
    w.writeAttribute(QStringLiteral("height"), Num(b.height));
    flag("stretch", b.stretch, false);
    flag("newPage", b.startNewPage, false);
    flag("printOnFirstPage", b.printOnFirstPage, true);
    flag("keepTogether", b.keepTogether, false);
    text("dataset", b.dataset);
    text("masterField", b.masterField);
    text("detailField", b.detailField);
    text("condition", b.condition);
    text("outline", b.outline);
    flag("drillDown", b.drillDown, false);
    flag("expanded", b.expanded, true);
    text("group", b.group);
    text("child", b.child);
    for (const TPrintObject &o : b.objects)
        WriteObject(w, o);
    w.writeEndElement();
}

} // namespace

double TPrintPageSettings::PageWidth() const
{
    return landscape ? height : width;
}

double TPrintPageSettings::PageHeight() const
{
    return landscape ? width : height;
}

TPrintTemplate TPrintTemplate::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Шаблон \"%1\" не загружен: %2").arg(fileName, file.errorString()));
    return LoadFromDevice(file, fileName);
}

TPrintTemplate TPrintTemplate::LoadFromDevice(QIODevice &device, const QString &sourceName)
{
    QXmlStreamReader xml(&device);
    return TReader(xml, sourceName).Read();
}

TPrintTemplate TPrintTemplate::LoadFromText(const QString &xmlText, const QString &sourceName)
{
    QXmlStreamReader xml(xmlText);
    return TReader(xml, sourceName).Read();
}

QString TPrintTemplate::Check(const QString &xmlText)
{
    try {
        LoadFromText(xmlText, QString());
        return QString();
    } catch (const Exception &e) {
        // Read without a source name, the message is "line:column: reason".
        return e.message();
    }
}

QString TPrintTemplate::SaveToText() const
{
    QString result;
    QXmlStreamWriter w(&result);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("template"));
    w.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("paper"), page.paper);
    if (page.paper == QLatin1String("Custom")) {
        w.writeAttribute(QStringLiteral("width"), Num(page.width));
        w.writeAttribute(QStringLiteral("height"), Num(page.height));
    }
    w.writeAttribute(QStringLiteral("orientation"),
                     page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), Num(page.marginLeft));
    w.writeAttribute(QStringLiteral("top"), Num(page.marginTop));
    w.writeAttribute(QStringLiteral("right"), Num(page.marginRight));
    w.writeAttribute(QStringLiteral("bottom"), Num(page.marginBottom));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("datasets"));
    for (const QString &name : datasets) {
        w.writeStartElement(QStringLiteral("dataset"));
        w.writeAttribute(QStringLiteral("name"), name);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("bands"));
    for (const TPrintBand &band : bands)
        WriteBand(w, band);
    w.writeEndElement();
    if (!pageObjects.empty()) {
        w.writeStartElement(QStringLiteral("pageObjects"));
        for (const TPrintObject &o : pageObjects)
            WriteObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return result;
}

void TPrintTemplate::SaveToFile(const QString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(fileName, file.errorString()));
    file.write(SaveToText().toUtf8());
    if (!file.commit())
        throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(fileName, file.errorString()));
}

const TPrintBand *TPrintTemplate::FindBand(const QString &name) const
{
    for (const TPrintBand &band : bands)
        if (band.name.compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    return nullptr;
}

void RegisterPrintObjectClass(TPrintObjectClass objectClass)
{
    UnregisterPrintObjectClass(objectClass.kind);
    ObjectClasses().push_back(std::move(objectClass));
}

void UnregisterPrintObjectClass(TPrintObjectKind kind)
{
    std::erase_if(ObjectClasses(), [kind](const TPrintObjectClass &c) { return c.kind == kind; });
}

const TPrintObjectClass *FindPrintObjectClass(TPrintObjectKind kind)
{
    for (const TPrintObjectClass &c : ObjectClasses())
        if (c.kind == kind)
            return &c;
    return nullptr;
}

void WritePrintText(QXmlStreamWriter &writer, const QString &text)
{
    // A reader turns a bare carriage return into a line feed; written as a
    // character reference it comes back as it was. Other control characters
    // XML cannot hold at all; they become "?" so the file stays readable.
    QString clean = text;
    for (QChar &c : clean)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QLatin1Char('?');
    const QStringList pieces = clean.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(pieces[i]);
    }
}

void WritePrintObject(QXmlStreamWriter &writer, const TPrintObject &object)
{
    WriteObject(writer, object);
}

TPrintObject ReadPrintObject(QXmlStreamReader &reader, const QString &sourceName)
{
    return TReader(reader, sourceName).ReadObject();
}

TPrintObject MakeFileNotFoundMark(const QString &path, double pageWidth)
{
    TPrintObject mark;
    mark.name = QStringLiteral("FileNotFound");
    mark.text = QStringLiteral("FILE NOT FOUND:\r\n") + path;
    mark.width = pageWidth;
    mark.height = 30;
    mark.bold = true;
    mark.fontSize = 25;
    mark.color = Qt::red;
    mark.alignment = Qt::AlignHCenter | Qt::AlignTop;
    return mark;
}
