/*
 * Converts printed-form templates between XML and the structures in memory, and keeps the shared
 * list of object classes that modules offer. The load functions parse the XML and pass the
 * document with its load error to a reader, which walks page, datasets, bands and objects and
 * throws an Exception with the position it last noted. Saving walks the same structures and leaves
 * out many values equal to their defaults, so reader and writer must agree on those defaults. A
 * class must be registered before a template using it is read; saving does not consult the list.
 */
#include "print_template.h"

#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <QFile>
#include <QSaveFile>

namespace {

// The list is built on the first call, so registering a class does not depend on the order in
// which source files initialise their statics.
std::vector<TPrintObjectClass> &ObjectClasses()
{
    static std::vector<TPrintObjectClass> classes;
    return classes;
}

struct TBandKindName
{
    TPrintBandKind kind;
    const char *name;
};

// Both directions use this table. A band kind without a row here would be saved with no "kind"
// attribute, and ReadBand would then refuse the file.
const TBandKindName BandKindNames[] = {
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

// Gives the element name for saving. The names must match those ReadObject accepts; for a QR code
// that is the tag its registered class carries, so the two strings have to change together.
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
// Sizes are millimetres in portrait position; landscape swaps them later, in PageWidth and
// PageHeight.
const TPaper Papers[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}};

// Ten significant digits hide binary rounding noise, so 0.1 + 0.2 is saved as "0.3", and whole
// numbers carry no trailing zeros: 210 gives "210".
QString NumText(double value)
{
    return QString::number(value, 'g', 10);
}

// Always yields one horizontal and one vertical word, with left and top as fallbacks: AlignRight |
// AlignVCenter becomes "right vcenter".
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

// Sides are listed one by one, so PrintFrameAll (15) is saved as "left top right bottom" and the
// reader ORs it back to 1 + 2 + 4 + 8 = 15.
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
class TTemplateReader
{
public:
    explicit TTemplateReader(const QString &source) : m_source(source) {}

    TPrintTemplate Read(const TXmlNode &document, const TXmlLoadError &error)
    {
        // A parse failure arrives as a null document. The parser's position is copied into the
        // members first, because Fail takes the place from them.
        if (document.isNull()) {
            m_line = error.line;
            m_column = error.column;
            Fail(error.reason);
        }
        const TXmlNode root = document.documentElement();
        At(root);
        if (root.name() != QLatin1String("template"))
            Fail(QStringLiteral("это не шаблон печатной формы (корневой элемент \"%1\")").arg(root.name()));
        const QString version = root.attribute(QStringLiteral("version"));
        // Versions are compared as text, so "1" is accepted while "01" and "1.0" are refused.
        if (version != QString::number(TPrintTemplate::FormatVersion))
            Fail(QStringLiteral("неизвестная версия формата шаблона \"%1\"").arg(version));
        TPrintTemplate result;
        ReadTemplate(root, result);
        return result;
    }

    // Also called directly through ReadPrintObject, without Read before it, so it notes its own
    // position first.
    TPrintObject ReadObject(const TXmlNode &element)
    {
        At(element);
        TPrintObject o;
        const QString tag = element.name();
        if (tag == QLatin1String("text"))
            o.kind = TPrintObjectKind::Text;
        else if (tag == QLatin1String("line"))
            o.kind = TPrintObjectKind::Line;
        else if (tag == QLatin1String("rect"))
            o.kind = TPrintObjectKind::Rect;
        else if (tag == QLatin1String("picture"))
            o.kind = TPrintObjectKind::Picture;
        else {
            // A tag beyond the built-in four is looked up among the offered classes. The pointer
            // leads into the shared list and is used at once, before the list can change.
            const TPrintObjectClass *offered = nullptr;
            for (const TPrintObjectClass &c : ObjectClasses())
                if (tag == c.tag)
                    offered = &c;
            if (!offered)
                Fail(QStringLiteral("неизвестный объект \"%1\"").arg(tag));
            o.kind = offered->kind;
        }
        o.name = Attr(element, "name");
        o.left = NumAttr(element, "left", 0);
        o.top = NumAttr(element, "top", 0);
        o.width = NumAttr(element, "width", 0);
        o.height = NumAttr(element, "height", 0);
        o.displayFormat = Attr(element, "format");
        // Passing the fresh object's own value as the default keeps the struct's initialiser when
        // the attribute is absent. WriteObject relies on this when it omits a value.
        o.fontFamily = Attr(element, "font", o.fontFamily);
        o.fontSize = NumAttr(element, "size", o.fontSize);
        // NumAttr has already limited the number to ±10000; this narrows it, accepting 500 and
        // refusing 0.
        if (o.fontSize <= 0 || o.fontSize > 500)
            Fail(QStringLiteral("неверный размер шрифта объекта \"%1\"").arg(o.name));
        o.bold = BoolAttr(element, "bold", false);
        o.italic = BoolAttr(element, "italic", false);
        o.color = ColorAttr(element, "color", o.color);
        o.wordWrap = BoolAttr(element, "wrap", true);
        o.stretch = BoolAttr(element, "stretch", false);
        o.frameWidth = NumAttr(element, "frameWidth", o.frameWidth);
        o.frameColor = ColorAttr(element, "frameColor", o.frameColor);
        // Without the attribute the colour has to stay invalid, since WriteObject decides by
        // validity whether there is a fill to save.
        o.fill = ColorAttr(element, "fill", QColor());
        o.pictureField = Attr(element, "field");
        // Values inside these bounds can still ask for too large a picture: margin 100 at 100
        // pixels a module needs over 2 * 100 * 100 = 20000 pixels a side, and TQRCode::GetBitmap
        // then returns a null image.
        if (o.kind == TPrintObjectKind::QRCode) {
            o.codeMargin = IntAttr(element, "margin", o.codeMargin, 0, 100);
            o.codePixelSize = IntAttr(element, "pixelSize", o.codePixelSize, 1, 100);
            o.dataSet = Attr(element, "dataset");
            o.dataField = Attr(element, "datafield");
        }
        // The words may come in either order, and unknown ones are ignored. "left" and "top" need
        // no branch because they are the starting values; if several other words name the same
        // axis, the last one wins.
        const QStringList align = Attr(element, "align").split(QLatin1Char(' '), Qt::SkipEmptyParts);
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
        // Sides accumulate, so "left bottom" gives 1 | 8 = 9. Unknown words are skipped without an
        // error.
        for (const QString &f : Attr(element, "frame").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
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
        const QString content = ReadPrintContent(element, m_source);
        // Empty data is accepted, as the picture may come from a field instead. Decoding base64
        // skips invalid characters, so damaged content shows up only when QImage cannot read the
        // resulting bytes.
        if (o.kind == TPrintObjectKind::Picture) {
            o.pictureData = QByteArray::fromBase64(content.trimmed().toLatin1());
            if (!o.pictureData.isEmpty() && QImage::fromData(o.pictureData).isNull())
                Fail(QStringLiteral("рисунок объекта \"%1\" не PNG и не JPEG").arg(o.name));
        } else
            o.text = content;
        return o;
    }

    // Never returns, which lets the checks above and below carry on without an else. The place
    // reported is the one last stored by At, or by Read for a parse failure.
    [[noreturn]] void Fail(const QString &reason)
    {
        throw Exception(
            PrintSourceMessage(QStringLiteral("Шаблон \"%1\" не загружен"), m_source, m_line, m_column, reason));
    }

private:
    // Later refusals name the element being read.
    void At(const TXmlNode &element)
    {
        m_line = element.lineNumber();
        m_column = element.columnNumber();
    }

    // The default applies only when the attribute is absent; one that is present but empty gives
    // an empty string. The typed readers below treat both cases as absent.
    QString Attr(const TXmlNode &e, const char *name, const QString &def = QString()) const
    {
        const QString key = QLatin1String(name);
        return e.hasAttribute(key) ? e.attribute(key) : def;
    }
    double NumAttr(const TXmlNode &e, const char *name, double def)
    {
        const QString text = Attr(e, name);
        if (text.isEmpty())
            return def;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < -10000 || value > 10000)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(text, QLatin1String(name)));
        return value;
    }
    // Both limits are inclusive. The default is returned without being checked against them.
    int IntAttr(const TXmlNode &e, const char *name, int def, int min, int max)
    {
        const QString text = Attr(e, name);
        if (text.isEmpty())
            return def;
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < min || value > max)
            Fail(QStringLiteral("неверное число \"%1\" в атрибуте %2").arg(text, QLatin1String(name)));
        return value;
    }
    bool BoolAttr(const TXmlNode &e, const char *name, bool def) const
    {
        const QString text = Attr(e, name);
        // Just "1" and "true" mean true. Other non-empty text, such as "yes" or "TRUE", reads as
        // false even where the default is true.
        return text.isEmpty() ? def : (text == QLatin1String("1") || text == QLatin1String("true"));
    }
    QColor ColorAttr(const TXmlNode &e, const char *name, const QColor &def)
    {
        const QString text = Attr(e, name);
        if (text.isEmpty())
            return def;
        QColor color = QColor::fromString(text);
        if (!color.isValid())
            Fail(QStringLiteral("неверный цвет \"%1\"").arg(text));
        return color;
    }

    void ReadTemplate(const TXmlNode &root, TPrintTemplate &t)
    {
        // Sections may come in any order or be missing, in which case the template keeps its
        // initial values. A second "bands" or "pageObjects" section appends to the first.
        for (const TXmlNode &part : XmlChildElements(root)) {
            At(part);
            const QString name = part.name();
            if (name == QLatin1String("page"))
                ReadPage(part, t.page);
            else if (name == QLatin1String("datasets")) {
                for (const TXmlNode &dataset : XmlChildElements(part, QStringLiteral("dataset")))
                    t.datasets << Attr(dataset, "name");
            } else if (name == QLatin1String("bands")) {
                for (const TXmlNode &band : XmlChildElements(part)) {
                    At(band);
                    if (band.name() != QLatin1String("band"))
                        Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(band.name()));
                    t.bands.push_back(ReadBand(band));
                }
            } else if (name == QLatin1String("pageObjects")) {
                for (const TXmlNode &object : XmlChildElements(part))
                    t.pageObjects.push_back(ReadObject(object));
            } else
                Fail(QStringLiteral("неизвестный элемент \"%1\"").arg(name));
        }
    }

    void ReadPage(const TXmlNode &e, TPrintPageSettings &p)
    {
        p.paper = Attr(e, "paper", p.paper);
        bool known = false;
        // For a named paper the table's size wins, and width and height attributes are not read.
        // "Custom" reads them and falls back to the initial 210 by 297.
        for (const TPaper &paper : Papers)
            if (p.paper == QLatin1String(paper.name)) {
                p.width = paper.width;
                p.height = paper.height;
                known = true;
            }
        if (!known) {
            if (p.paper != QLatin1String("Custom"))
                Fail(QStringLiteral("неизвестный формат бумаги \"%1\"").arg(p.paper));
            p.width = NumAttr(e, "width", p.width);
            p.height = NumAttr(e, "height", p.height);
        }
        p.landscape = Attr(e, "orientation") == QLatin1String("landscape");
        p.marginLeft = NumAttr(e, "left", p.marginLeft);
        p.marginTop = NumAttr(e, "top", p.marginTop);
        p.marginRight = NumAttr(e, "right", p.marginRight);
        p.marginBottom = NumAttr(e, "bottom", p.marginBottom);
        // Orientation has to be read before this check, because the margins are compared with the
        // turned page. Side margins of 110 + 110 = 220 fit a landscape A4, 297 wide, but not a
        // portrait one, 210 wide.
        if (p.width <= 0 || p.height <= 0 || p.marginLeft + p.marginRight >= p.PageWidth() ||
            p.marginTop + p.marginBottom >= p.PageHeight())
            Fail(QStringLiteral("поля не оставляют места на странице"));
    }

    TPrintBand ReadBand(const TXmlNode &e)
    {
        TPrintBand band;
        const QString kind = Attr(e, "kind");
        bool known = false;
        // Names match case-sensitively. A missing attribute gives an empty name, which is refused
        // like an unknown one, so the struct's initial kind is never used silently.
        for (const TBandKindName &k : BandKindNames)
            if (kind == QLatin1String(k.name)) {
                band.kind = k.kind;
                known = true;
            }
        if (!known)
            Fail(QStringLiteral("неизвестный вид бэнда \"%1\"").arg(kind));
        band.name = Attr(e, "name");
        band.height = NumAttr(e, "height", 0);
        if (band.height < 0)
            Fail(QStringLiteral("отрицательная высота бэнда \"%1\"").arg(band.name));
        band.stretch = BoolAttr(e, "stretch", false);
        band.startNewPage = BoolAttr(e, "newPage", false);
        // The defaults given here must equal those passed to flag() in WriteBand. A different
        // value on one side would turn an omitted attribute into the opposite setting on reload.
        band.printOnFirstPage = BoolAttr(e, "printOnFirstPage", true);
        band.keepTogether = BoolAttr(e, "keepTogether", false);
        // Datasets, fields, groups and child bands are kept as plain names. The reader does not
        // check that they refer to anything in the template.
        band.dataset = Attr(e, "dataset");
        band.masterField = Attr(e, "masterField");
        band.detailField = Attr(e, "detailField");
        band.condition = Attr(e, "condition");
        band.outline = Attr(e, "outline");
        band.drillDown = BoolAttr(e, "drillDown", false);
        band.expanded = BoolAttr(e, "expanded", true);
        band.group = Attr(e, "group");
        band.child = Attr(e, "child");
        // Objects are read last because each ReadObject moves the noted position; the band's own
        // checks have to run while it still points at the band.
        for (const TXmlNode &object : XmlChildElements(e))
            band.objects.push_back(ReadObject(object));
        return band;
    }

    QString m_source;
    qint64 m_line = 0;
    qint64 m_column = 0;
};

// TXmlNode works as a handle, so the element can be changed through a const reference.
void SetAttribute(const TXmlNode &e, const char *name, const QString &value)
{
    e.setAttribute(QLatin1String(name), value);
}

void WriteObject(const TXmlNode &parent, const TPrintObject &o)
{
    // A default object supplies the values to compare with, so changing an initialiser in
    // TPrintObject also changes what is omitted. With the font size at 10 no "size" is written; at
    // 12 it is "12". Files that omitted the old default would then load with the new one.
    const TPrintObject d;
    const TXmlNode w = XmlAddElement(parent, QLatin1String(ObjectTag(o.kind)));
    if (!o.name.isEmpty())
        SetAttribute(w, "name", o.name);
    // Position and size are written even when they are 0, unlike most attributes that follow.
    SetAttribute(w, "left", NumText(o.left));
    SetAttribute(w, "top", NumText(o.top));
    SetAttribute(w, "width", NumText(o.width));
    SetAttribute(w, "height", NumText(o.height));
    if (!o.displayFormat.isEmpty())
        SetAttribute(w, "format", o.displayFormat);
    if (o.fontFamily != d.fontFamily)
        SetAttribute(w, "font", o.fontFamily);
    if (o.fontSize != d.fontSize)
        SetAttribute(w, "size", NumText(o.fontSize));
    if (o.bold)
        SetAttribute(w, "bold", QStringLiteral("1"));
    if (o.italic)
        SetAttribute(w, "italic", QStringLiteral("1"));
    // The alpha channel is kept: opaque red is saved as "#ffff0000", a form ColorAttr can read
    // back.
    if (o.color != d.color)
        SetAttribute(w, "color", o.color.name(QColor::HexArgb));
    if (o.alignment != d.alignment)
        SetAttribute(w, "align", AlignText(o.alignment));
    if (!o.wordWrap)
        SetAttribute(w, "wrap", QStringLiteral("0"));
    if (o.stretch)
        SetAttribute(w, "stretch", QStringLiteral("1"));
    if (o.frame)
        SetAttribute(w, "frame", FrameText(o.frame));
    if (o.frameWidth != d.frameWidth)
        SetAttribute(w, "frameWidth", NumText(o.frameWidth));
    if (o.frameColor != d.frameColor)
        SetAttribute(w, "frameColor", o.frameColor.name(QColor::HexArgb));
    if (o.fill.isValid())
        SetAttribute(w, "fill", o.fill.name(QColor::HexArgb));
    if (!o.pictureField.isEmpty())
        SetAttribute(w, "field", o.pictureField);
    // The reader looks at these attributes for QR codes only, so the writer saves them for that
    // kind only; values set on an object of another kind are not kept.
    if (o.kind == TPrintObjectKind::QRCode) {
        if (o.codeMargin != d.codeMargin)
            SetAttribute(w, "margin", QString::number(o.codeMargin));
        if (o.codePixelSize != d.codePixelSize)
            SetAttribute(w, "pixelSize", QString::number(o.codePixelSize));
        if (!o.dataSet.isEmpty())
            SetAttribute(w, "dataset", o.dataSet);
        if (!o.dataField.isEmpty())
            SetAttribute(w, "datafield", o.dataField);
    }
    // Mirrors the end of ReadObject: a picture's content is its bytes in base64, and its text
    // member is not saved. Base64 holds only plain ASCII, so it needs no cleaning by
    // WritePrintText.
    if (o.kind == TPrintObjectKind::Picture)
        XmlAddText(w, QString::fromLatin1(o.pictureData.toBase64()));
    else
        WritePrintText(w, o.text);
}

void WriteBand(const TXmlNode &parent, const TPrintBand &b)
{
    const TXmlNode w = XmlAddElement(parent, QStringLiteral("band"));
    for (const TBandKindName &k : BandKindNames)
        if (k.kind == b.kind)
            SetAttribute(w, "kind", QLatin1String(k.name));
    // Empty strings are left out; reading an absent attribute gives an empty string again.
    const auto text = [&w](const char *name, const QString &value) {
        if (!value.isEmpty())
            SetAttribute(w, name, value);
    };
    // Writes a flag only where it differs from the reader's default: expanded = false gives "0",
    // while expanded = true writes nothing.
    const auto flag = [&w](const char *name, bool value, bool def) {
        if (value != def)
            SetAttribute(w, name, value ? QStringLiteral("1") : QStringLiteral("0"));
    };
    text("name", b.name);
    SetAttribute(w, "height", NumText(b.height));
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
}

} // namespace

// The stored width and height stay in portrait terms and are swapped on request. A landscape A4
// therefore answers 297 here and 210 for its height, and a "Custom" size is turned the same way.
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
    // Nothing has been parsed at this point, so the message gives the system's reason without a
    // line and column.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Шаблон \"%1\" не загружен: %2").arg(fileName, file.errorString()));
    return LoadFromDevice(file, fileName);
}

// Reads from the device's current position to its end, so the device must already be open for
// reading. A parse failure is not handled here: it travels in error to Read, which throws it.
TPrintTemplate TPrintTemplate::LoadFromDevice(QIODevice &device, const QString &sourceName)
{
    TXmlLoadError error;
    const TXmlNode document = XmlLoadFromData(device.readAll(), error);
    return TTemplateReader(sourceName).Read(document, error);
}

TPrintTemplate TPrintTemplate::LoadFromText(const QString &xmlText, const QString &sourceName)
{
    TXmlLoadError error;
    const TXmlNode document = XmlLoadFromText(xmlText, error);
    return TTemplateReader(sourceName).Read(document, error);
}

// Runs a full load and drops the result, so it applies the same rules as opening a file. The
// answer also depends on the classes registered at that moment: a text with a QR code fails while
// its class is not offered.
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
    const TXmlNode document = XmlNewDocument(QStringLiteral("template"));
    const TXmlNode root = document.documentElement();
    SetAttribute(root, "version", QString::number(FormatVersion));
    const TXmlNode pageElement = XmlAddElement(root, QStringLiteral("page"));
    SetAttribute(pageElement, "paper", page.paper);
    // The size is saved for "Custom" only, because ReadPage takes a named paper's size from its
    // table and would ignore the attributes.
    if (page.paper == QLatin1String("Custom")) {
        SetAttribute(pageElement, "width", NumText(page.width));
        SetAttribute(pageElement, "height", NumText(page.height));
    }
    SetAttribute(pageElement, "orientation", page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    SetAttribute(pageElement, "left", NumText(page.marginLeft));
    SetAttribute(pageElement, "top", NumText(page.marginTop));
    SetAttribute(pageElement, "right", NumText(page.marginRight));
    SetAttribute(pageElement, "bottom", NumText(page.marginBottom));
    const TXmlNode datasetsElement = XmlAddElement(root, QStringLiteral("datasets"));
    for (const QString &name : datasets)
        SetAttribute(XmlAddElement(datasetsElement, QStringLiteral("dataset")), "name", name);
    const TXmlNode bandsElement = XmlAddElement(root, QStringLiteral("bands"));
    for (const TPrintBand &band : bands)
        WriteBand(bandsElement, band);
    // The section is left out when there are no page objects, whereas "datasets" and "bands" are
    // written even when empty.
    if (!pageObjects.empty()) {
        const TXmlNode objects = XmlAddElement(root, QStringLiteral("pageObjects"));
        for (const TPrintObject &o : pageObjects)
            WriteObject(objects, o);
    }
    return QString::fromUtf8(XmlSaveToData(document, true));
}

void TPrintTemplate::SaveToFile(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the previous template in place. It remembers write errors and makes commit fail,
    // which is why the result of write is not tested.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(fileName, file.errorString()));
    file.write(SaveToText().toUtf8());
    if (!file.commit())
        throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(fileName, file.errorString()));
}

// Returns the first match, ignoring case. An empty name matches the first unnamed band. The
// pointer leads into bands and holds only until that vector is changed.
const TPrintBand *TPrintTemplate::FindBand(const QString &name) const
{
    for (const TPrintBand &band : bands)
        if (band.name.compare(name, Qt::CaseInsensitive) == 0)
            return &band;
    return nullptr;
}

// Removing the earlier entry first keeps at most one class per kind, so registering again replaces
// it. The kind has to be read before the object is moved into the list.
void RegisterPrintObjectClass(TPrintObjectClass objectClass)
{
    UnregisterPrintObjectClass(objectClass.kind);
    ObjectClasses().push_back(std::move(objectClass));
}

// Does nothing when the kind is not registered, so it may be called more than once.
void UnregisterPrintObjectClass(TPrintObjectKind kind)
{
    std::erase_if(ObjectClasses(), [kind](const TPrintObjectClass &c) { return c.kind == kind; });
}

// Gives null for a kind nobody has registered, built-in kinds included. The pointer leads into the
// shared list, so it must not be kept across a later registration or removal.
const TPrintObjectClass *FindPrintObjectClass(TPrintObjectKind kind)
{
    for (const TPrintObjectClass &c : ObjectClasses())
        if (c.kind == kind)
            return &c;
    return nullptr;
}

void WritePrintText(const TXmlNode &element, const QString &text)
{
    // Control characters XML cannot hold become "?", so the text keeps its
    // length and the file stays readable; carriage returns are kept.
    QString clean = text;
    // Only the copy is altered. A vertical tab (0x0B), for example, becomes "?", while a
    // horizontal tab (0x09) stays.
    for (QChar &c : clean)
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            c = QLatin1Char('?');
    // An empty text adds no text node.
    if (!clean.isEmpty())
        XmlAddText(element, clean);
}

void WritePrintObject(const TXmlNode &parent, const TPrintObject &object)
{
    WriteObject(parent, object);
}

// The refusal points at the first inner element, not at the element being read, so the message
// leads to the spot that has to be changed.
QString ReadPrintContent(const TXmlNode &element, const QString &sourceName)
{
    const QList<TXmlNode> inner = XmlChildElements(element);
    if (!inner.isEmpty())
        throw Exception(PrintSourceMessage(QStringLiteral("Шаблон \"%1\" не загружен"), sourceName,
                                           inner.first().lineNumber(), inner.first().columnNumber(),
                                           QStringLiteral("неожиданный элемент \"%1\"").arg(inner.first().name())));
    return element.text();
}

// Starts at the object element itself, so no root name or version is checked here.
TPrintObject ReadPrintObject(const TXmlNode &element, const QString &sourceName)
{
    return TTemplateReader(sourceName).ReadObject(element);
}

QString PrintSourceMessage(const QString &title, const QString &source, qint64 line, qint64 column,
                           const QString &reason)
{
    // The reason is put in last because arg() fills the lowest marker left in the string; a "%1"
    // quoted from a template would otherwise be taken for a place to fill.
    if (source.isEmpty())
        return QStringLiteral("%1:%2: %3").arg(line).arg(column).arg(reason);
    return title.arg(source) + QStringLiteral(" (%1:%2): %3").arg(line).arg(column).arg(reason);
}

// The kind stays Text and left and top stay 0, so with the given width the centred text sits in
// the middle of that width.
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
