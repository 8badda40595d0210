#pragma once

#include <QByteArray>
#include <QColor>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TXmlNode;

// The printed-form template: a page, the datasets it reads and its bands in
// order, each with the objects it prints. It is kept as our own XML (UTF-8,
// root "template" with attribute "version"); data/README.md describes the
// format. File names keep their historic extensions (".fr3", ".frf"), the
// content is always this format.

enum class TPrintBandKind
{
    ReportTitle,
    PageHeader,
    ColumnHeader,
    MasterData,
    DetailData,
    GroupHeader,
    GroupFooter,
    ColumnFooter,
    PageFooter,
    ReportSummary,
    Child
};

enum class TPrintObjectKind
{
    Text,
    Line,
    Rect,
    Picture,
    // A QR code; offered only while a module has registered its class.
    QRCode
};

// Frame sides of a text or rectangle.
enum TPrintFrame
{
    PrintFrameNone = 0,
    PrintFrameLeft = 1,
    PrintFrameTop = 2,
    PrintFrameRight = 4,
    PrintFrameBottom = 8,
    PrintFrameAll = 15
};

// Positions and sizes are millimetres from the band's top left corner.
struct TPrintObject
{
    TPrintObjectKind kind = TPrintObjectKind::Text;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    // Text with "[expression]" parts.
    QString text;
    // "N2" number with grouped thousands, "F2" fixed decimals, "D:<pattern>"
    // date; empty prints the value as it comes.
    QString displayFormat;
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    int alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool stretch = false;
    int frame = PrintFrameNone;
    double frameWidth = 0.2;
    QColor frameColor = Qt::black;
    QColor fill; // invalid: no fill
    // A picture: PNG or JPEG bytes, or a field ("Dataset.FIELD") holding them.
    QByteArray pictureData;
    QString pictureField;
    // A QR code: its quiet zone in modules and the pixels of one module. With
    // a data binding its text is the field's value of the current row.
    int codeMargin = 4;
    int codePixelSize = 3;
    QString dataSet;
    QString dataField;

    bool operator==(const TPrintObject &) const = default;
};

struct TPrintBand
{
    TPrintBandKind kind = TPrintBandKind::MasterData;
    QString name;
    double height = 0;
    bool stretch = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool keepTogether = false;
    // Data bands: the dataset; a detail band's link: its own field equal to
    // the master's field.
    QString dataset;
    QString masterField;
    QString detailField;
    // Group header: the condition whose change starts a group, the outline
    // text, drill-down and its initial state. A group footer names its header.
    QString condition;
    QString outline;
    bool drillDown = false;
    bool expanded = true;
    QString group;
    // The child band printed right after this one (by name).
    QString child;
    std::vector<TPrintObject> objects;

    bool operator==(const TPrintBand &) const = default;
};

struct TPrintPageSettings
{
    // "A4", "A5", "A3", "Letter" or "Custom" (then width and height count).
    QString paper = QStringLiteral("A4");
    double width = 210, height = 297;
    bool landscape = false;
    double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;

    // The page size in millimetres after orientation.
    double PageWidth() const;
    double PageHeight() const;
    bool operator==(const TPrintPageSettings &) const = default;
};

class TPrintTemplate
{
public:
    static constexpr int FormatVersion = 1;

    TPrintPageSettings page;
    QStringList datasets;
    std::vector<TPrintBand> bands;
    // Objects printed on every page (millimetres from the printable area's top
    // left), such as a host's mark over a missing template.
    std::vector<TPrintObject> pageObjects;

    bool operator==(const TPrintTemplate &) const = default;

    // Reading refuses anything but our format and names the source in the
    // error (Exception).
    static TPrintTemplate LoadFromFile(const QString &fileName);
    static TPrintTemplate LoadFromText(const QString &xml, const QString &sourceName);
    static TPrintTemplate LoadFromDevice(QIODevice &device, const QString &sourceName);
    QString SaveToText() const;
    void SaveToFile(const QString &fileName) const;

    // Checks XML text as a template; empty when it loads, otherwise the reason
    // led by "line:column" when the XML itself is wrong.
    static QString Check(const QString &xml);

    const TPrintBand *FindBand(const QString &name) const;
};

// Objects beyond the engine's own kinds that a module offers to templates
// while it runs. A template naming a class nobody offers is refused.
struct TPrintObjectClass
{
    TPrintObjectKind kind = TPrintObjectKind::QRCode;
    // The element name in templates and the description a designer shows.
    QString tag;
    QString description;
    // The picture of an object for its text; a null image when none can be
    // made (the engine then draws the frame and background alone).
    std::function<QImage(const TPrintObject &object, const QString &text)> picture;
};

void RegisterPrintObjectClass(TPrintObjectClass objectClass);
void UnregisterPrintObjectClass(TPrintObjectKind kind);
// The class offered for a kind, or null.
const TPrintObjectClass *FindPrintObjectClass(TPrintObjectKind kind);

// One object as a template's element; prepared-report files keep the styles
// of their items the same way.
void WritePrintObject(const TXmlNode &parent, const TPrintObject &object);
// A text as the element's content, carriage returns kept.
void WritePrintText(const TXmlNode &element, const QString &text);
// Reads an object element; a refusal names the source and "line:column".
TPrintObject ReadPrintObject(const TXmlNode &element, const QString &sourceName);
// The text content of an element that may hold no elements (a refusal as
// ReadPrintObject's).
QString ReadPrintContent(const TXmlNode &element, const QString &sourceName);
// "title (line:column): reason" with the source put into title, or
// "line:column: reason" without a source.
QString PrintSourceMessage(const QString &title, const QString &source, qint64 line, qint64 column,
                           const QString &reason);

// The mark a host puts across the page when a report's template is missing:
// "FILE NOT FOUND:\r\n" and the path, bold, red, 25 points.
TPrintObject MakeFileNotFoundMark(const QString &path, double pageWidth);
