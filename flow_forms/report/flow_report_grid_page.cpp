/*
 * Shows a report's rows in a grid with sheet tabs, a filter row and an optional title and detail
 * grid, and prints, previews and exports them. BindDatasets hands the run's datasets to the grids,
 * RestoreGridLayout builds the columns, and Enter loads the first sheet's layout, so the columns
 * have to exist by then. From there on m_shown names the sheet whose layout is on screen, and the
 * sheet commands keep it in step with the tabs. For printing the grid becomes HTML, which
 * PrintHtmlPages paints page by page. The free functions hold no page state and work on the
 * arguments they get.
 */
#include "report/flow_report_grid_page.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "report/flow_report_pivot.h"

#include "dataset/fw_dataset.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/grid_builders.h"
#include "list/list_dialogs.h"
#include "list/list_export.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "report/form_report_column.h"
#include "rs_storage.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_query.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Kept as a function-local static so that it is constructed on first use, even when a hook is
// installed during another unit's static initialisation. It stays empty until then, and
// OpenDocument tests for that.
TReportOpenDocumentHook &OpenHook()
{
    static TReportOpenDocumentHook hook;
    return hook;
}

TReportClock &ReportClock()
{
    static TReportClock clock;
    return clock;
}

// Milliseconds from the installed clock or, without one, from a monotonic timer started by the
// first call. The zero point is arbitrary, so only differences mean anything. Changing the clock
// while a notice is alive would subtract times from two different scales.
qint64 ReportNow()
{
    if (ReportClock())
        return ReportClock()();
    static QElapsedTimer steady;
    if (!steady.isValid())
        steady.start();
    return steady.elapsed();
}

// The storage section of one sheet; value names are appended with their own leading backslash, as
// in "\Config\Sales\dxPrintStyleManager". Loading, saving and deleting a sheet must build it the
// same way.
QString SheetSection(const QString &sheet)
{
    return QStringLiteral("\\Config\\") + sheet;
}

// "name=value" lines of a small settings text.
QMap<QString, QString> ReadPairs(const QByteArray &text, bool &ok)
{
    QMap<QString, QString> pairs;
    // An empty text counts as unreadable, so a value missing from the storage is refused by the
    // same path as a damaged one.
    ok = !text.isEmpty();
    for (const QByteArray &line : text.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        // Covers both a line without "=" (-1) and one with an empty name (0). Pairs read before
        // the bad line are still returned, so callers have to look at ok first. The split is at
        // the first "=", which lets a value contain further ones, and a repeated name keeps its
        // last value.
        if (eq <= 0) {
            ok = false;
            break;
        }
        pairs.insert(QString::fromUtf8(line.left(eq)).trimmed(), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    return pairs;
}

} // namespace

void SetReportOpenDocumentHook(TReportOpenDocumentHook hook)
{
    OpenHook() = std::move(hook);
}

const TReportOpenDocumentHook &ReportOpenDocumentHook()
{
    return OpenHook();
}

// Turns a sheet, user or form name into one path component. Control characters and the characters
// that are special in paths become "_", so "Q1/Q2" gives "Q1_Q2" and cannot lead into another
// folder.
QString SheetFileNamePart(const QString &sheet)
{
    QString name;
    for (const QChar ch : sheet) {
        const bool unsafe = ch.unicode() < 0x20 || ch.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(ch);
        name += unsafe ? QLatin1Char('_') : ch;
    }
    // A blank name and the two directory names would not work as a file or folder of their own.
    // They become underscores of the same length: ".." gives "__", and an empty name gives a
    // single "_".
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QString(name.size() ? name.size() : 1, QLatin1Char('_'));
    // The longest name a Linux file system keeps, ".grid" included.
    while (name.toUtf8().size() > 250)
        name.chop(1);
    // The limit counts UTF-8 bytes, not characters: 250 and the five of ".grid" make 255. A name
    // of 200 Cyrillic letters, two bytes each, is therefore cut to 125 letters.
    return name;
}

// The order of the four entries is tied to the defaults table in SaveToFile, which picks a suffix
// by the filter's number counted from 1. A new or moved entry has to be matched there and in
// ExportTo.
const QString ReportSaveFilter = QStringLiteral("Excel файл (*.xlsx)|*.xlsx|HTML файл (*.html)|*.html|"
                                                "XML файл (*.xml)|*.xml|Текстовый файл (*.txt)|*.txt");

// Returns the empty string when the user cancels. The final suffix is left to ExportFileName, so
// the returned name may differ from the one typed and is the one to write to.
QString AskWorkbookFileName(QWidget *owner)
{
    int filter = 1;
    QString file = ListFileDialogs().SaveFile(owner, sSave_Dialog_Title, ReportSaveFilter, filter);
    if (file.isEmpty())
        return file;
    // The test also matches ".xlsx", so a name with either suffix does not get a second one.
    if (!file.contains(QLatin1String(".xls")))
        file += QStringLiteral(".xls");
    return ExportFileName(file, TListExportKind::Excel);
}

void OfferToOpenFile(const QString &fileName)
{
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Открыть файл ?"), TMsgKind::Confirmation,
                mbYes | mbNo | mbCancel) == mrYes)
        ListFileDialogs().OpenFile(fileName);
}

// The print function is held by reference, which works because exec does not return until the
// preview is closed. The dialog asks for painting again whenever its page layout changes, so print
// must be repeatable. The owner is the connection's context object and must not be null, or
// nothing would be painted.
void PreviewPrintout(QWidget *owner, const std::function<void(QPrinter *)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, owner,
                     [&print](QPrinter *target) { Guarded([&] { print(target); }); });
    preview.exec();
}

// --- print settings ---

QByteArray TReportPageSettings::ToText() const
{
    return QStringLiteral("paper=%1\nlandscape=%2\nmargins=%3,%4,%5,%6\n")
        .arg(QPageSize::key(Paper))
        .arg(Landscape ? 1 : 0)
        .arg(Margins.left())
        .arg(Margins.top())
        .arg(Margins.right())
        .arg(Margins.bottom())
        .toUtf8();
}

// Everything is parsed into locals first and assigned at the end, so a false result leaves the
// object exactly as it was. A missing landscape line is accepted and means portrait.
bool TReportPageSettings::FromText(const QByteArray &text)
{
    bool ok = false;
    const QMap<QString, QString> pairs = ReadPairs(text, ok);
    if (!ok || !pairs.contains(QStringLiteral("paper")) || !pairs.contains(QStringLiteral("margins")))
        return false;
    // Custom serves as the mark for "no such key". A stored key "Custom" is refused in the same
    // way, since no dimensions are kept from which such a page could be rebuilt.
    QPageSize::PageSizeId paper = QPageSize::Custom;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id)
        if (QPageSize::key(QPageSize::PageSizeId(id)) == pairs.value(QStringLiteral("paper")))
            paper = QPageSize::PageSizeId(id);
    const QStringList margins = pairs.value(QStringLiteral("margins")).split(QLatin1Char(','));
    if (paper == QPageSize::Custom || margins.size() != 4)
        return false;
    double m[4];
    // Left, top, right, bottom, in the order ToText writes them and in millimetres, as
    // ApplyReportPageSettings passes them on. Each must lie between 0 and 100; one bad number
    // rejects the whole text.
    for (int k = 0; k < 4; ++k) {
        m[k] = margins.at(k).toDouble(&ok);
        if (!ok || m[k] < 0 || m[k] > 100)
            return false;
    }
    Paper = paper;
    Landscape = pairs.value(QStringLiteral("landscape")) == QLatin1String("1");
    Margins = QMarginsF(m[0], m[1], m[2], m[3]);
    return true;
}

QByteArray TReportPrinterSettings::ToText() const
{
    // The printer name is joined with + and not put in through arg, so a name that contains "%1"
    // is stored unchanged.
    return (QStringLiteral("printer=") + PrinterName + QStringLiteral("\ncopies=") + QString::number(Copies) +
            QLatin1Char('\n'))
        .toUtf8();
}

bool TReportPrinterSettings::FromText(const QByteArray &text)
{
    bool ok = false;
    const QMap<QString, QString> pairs = ReadPairs(text, ok);
    // Only the copies line is required. A missing or empty printer name is valid, and
    // ChooseReportPrinter then leaves the printer's default choice alone.
    if (!ok || !pairs.contains(QStringLiteral("copies")))
        return false;
    const int copies = pairs.value(QStringLiteral("copies")).toInt(&ok);
    if (!ok || copies < 1 || copies > 999)
        return false;
    PrinterName = pairs.value(QStringLiteral("printer"));
    Copies = copies;
    return true;
}

void SetReportClock(TReportClock clock)
{
    ReportClock() = std::move(clock);
}

TLongOperationNotice::TLongOperationNotice(TDMSession *session, const QString &operation)
    : m_session(session), m_operation(operation), m_start(ReportNow())
{}

// Ends the message only if Check has put one up, so a quick operation never touches the progress
// display. Being a destructor, it also runs when the operation leaves by an exception. The session
// is held as a plain pointer and has to outlive the notice.
TLongOperationNotice::~TLongOperationNotice()
{
    if (!m_announced || !m_session)
        return;
    bool cancel = false;
    m_session->DoProgress(QString(), -1, 100, cancel);
}

// Nothing runs in the background: the notice can appear only when the operation calls this between
// its steps. Once the elapsed time exceeds LongOperationNoticeMs it reports a single time, and
// later calls return at the first test.
void TLongOperationNotice::Check()
{
    if (m_announced || ReportNow() - m_start <= LongOperationNoticeMs)
        return;
    m_announced = true;
    if (!m_session)
        return;
    // DoProgress needs the variable, but its value is not looked at, so the notice informs the
    // user and does not stop the operation.
    bool cancel = false;
    m_session->DoProgress(
        m_operation + QStringLiteral(": операция выполняется дольше %1 с, подождите").arg(LongOperationNoticeMs / 1000),
        -1, 0, cancel);
}

// Lays the HTML out for the printer and paints it in page-high slices, with the header lines at
// the top right and three footer texts below. The printer's page size and margins must be set
// before the call, because the paint rectangle is taken as soon as painting has begun. Throws if
// the printer cannot be started.
void PrintHtmlPages(QPrinter *printer, const QString &html, const TPrintDecoration &decoration,
                    const std::function<void()> &eachPage)
{
    QPainter painter;
    if (!painter.begin(printer))
        throw Exception(QStringLiteral("Не удалось начать печать"));
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    QTextDocument document;
    // Makes the document measure its fonts at the printer's resolution instead of the screen's.
    // Without it the line breaks and the page count would not match what is painted.
    document.documentLayout()->setPaintDevice(printer);
    document.setHtml(html);
    // The font metrics belong to a painter already active on the printer, so the heights are in
    // device pixels. With a line of 40, two header lines take 40 * 2.5 = 100 and the footer takes
    // 60, which leaves a body of 840 on a page 1000 high. The lower bound of 10 keeps the body
    // height positive on a tiny page.
    const qreal line = painter.fontMetrics().height();
    const qreal headerHeight = decoration.HeaderRight.isEmpty() ? 0 : line * (decoration.HeaderRight.size() + 0.5);
    const qreal footerHeight = line * 1.5;
    const QSizeF body(page.width(), qMax<qreal>(page.height() - headerHeight - footerHeight, 10));
    document.setPageSize(body);
    // At least one page is printed, so an empty document still gets its header and footer.
    const int pages = qMax(1, document.pageCount());
    // Takes the text by value, so the decoration keeps its placeholders for the next page. "%PAGE%
    // / %PAGES%" on the second of five pages becomes "2 / 5".
    const auto expand = [pages](QString text, int number) {
        return text.replace(QLatin1String("%PAGES%"), QString::number(pages))
            .replace(QLatin1String("%PAGE%"), QString::number(number));
    };
    for (int k = 0; k < pages; ++k) {
        if (eachPage)
            eachPage();
        // Starting the painter has already opened the first page; a call for k = 0 would put a
        // blank sheet in front.
        if (k > 0)
            printer->newPage();
        if (headerHeight > 0)
            painter.drawText(QRectF(0, 0, body.width(), headerHeight), Qt::AlignRight | Qt::AlignTop,
                             decoration.HeaderRight.join(QLatin1Char('\n')));
        // Shifts the document so that slice k starts right under the header. With a header of 100
        // and a body of 840, the second page moves by 100 - 840 = -740, which brings document
        // position 840 to 100. The shift and the clipping set by drawContents are undone by
        // restore, so the footer is placed in page coordinates.
        painter.save();
        painter.translate(0, headerHeight - k * body.height());
        document.drawContents(&painter, QRectF(0, k * body.height(), body.width(), body.height()));
        painter.restore();
        const QRectF footer(0, headerHeight + body.height(), body.width(), footerHeight);
        painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, expand(decoration.FooterLeft, k + 1));
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignVCenter, expand(decoration.FooterCenter, k + 1));
        painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, expand(decoration.FooterRight, k + 1));
    }
    painter.end();
}

void PrintHtmlWithFooter(QPrinter *printer, const QString &html, const QString &footer,
                         const std::function<void()> &eachPage)
{
    TPrintDecoration decoration;
    decoration.FooterLeft = footer;
    PrintHtmlPages(printer, html, decoration, eachPage);
}

// Builds on the table from GridRowsHtml and edits its text: a band row goes in before the first
// "<tr>" and the title after "<body>". Both rely on these tags being written without attributes;
// if one is not found, that addition is left out.
QString GridPrintHtml(TGridView *grid, const QString &title, bool bands)
{
    QString table = QString::fromUtf8(GridRowsHtml(grid));
    if (bands && grid->ShowBands() && grid->BandCount() > 0) {
        // The band headers over their columns, as the view shows them.
        QString bandRow = QStringLiteral("<tr>");
        // No band has the number -2, so the first column always opens a new run, even if it
        // belongs to no band and reports -1. The flush made at that point writes nothing because
        // span is still 0.
        int lastBand = -2;
        int span = 0;
        QString caption;
        auto flush = [&] {
            if (span > 0)
                bandRow += QStringLiteral("<th colspan=\"%1\">%2</th>").arg(span).arg(caption.toHtmlEscaped());
        };
        // Goes through the columns in the order shown and merges neighbours of the same band into
        // one cell. Bands 0, 0, 1 give a cell with colspan 2 and one with colspan 1; bands 0, 1, 0
        // give three cells. A column without a band gets an empty caption, which keeps the later
        // cells over their columns.
        for (int c : grid->VisualColumns()) {
            if (c == 0 || !grid->IsColumnShown(c) || grid->Column(c).Kind == TGridColumnKind::RowNumber)
                continue;
            const int band = grid->BandOfColumn(c);
            if (band != lastBand) {
                flush();
                lastBand = band;
                span = 0;
                caption = band >= 0 && band < grid->BandCount() ? grid->Band(band).Caption : QString();
            }
            ++span;
        }
        // The loop writes a run only when the next one begins, so the last run has to be written
        // here.
        flush();
        bandRow += QStringLiteral("</tr>");
        const qsizetype at = table.indexOf(QStringLiteral("<tr>"));
        if (at >= 0)
            table.insert(at, bandRow);
    }
    // Escaping comes before the line breaks are replaced; the other way round the inserted "<br>"
    // would be printed as text.
    if (!title.isEmpty())
        table.replace(QStringLiteral("<body>"), QStringLiteral("<body><p align=\"center\">") +
                                                    title.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>") +
                                                    QStringLiteral("</p>"));
    return table;
}

// The margins come last because QPrinter checks them against the paper size and orientation in
// force at that moment.
void ApplyReportPageSettings(QPrinter *printer, const TReportPageSettings &settings)
{
    printer->setPageSize(QPageSize(settings.Paper));
    printer->setPageOrientation(settings.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer->setPageMargins(settings.Margins, QPageLayout::Millimeter);
}

// The dialog works on a temporary printer, and settings is written only after the user accepts, so
// cancelling changes nothing.
bool EditReportPageSettings(QWidget *owner, TReportPageSettings &settings)
{
    QPrinter printer(QPrinter::HighResolution);
    ApplyReportPageSettings(&printer, settings);
    QPageSetupDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QPageLayout layout = printer.pageLayout();
    settings.Paper = layout.pageSize().id();
    settings.Landscape = layout.orientation() == QPageLayout::Landscape;
    settings.Margins = layout.margins(QPageLayout::Millimeter);
    return true;
}

// On cancel settings stays as it was, although the printer passed in already carries the stored
// name and copy count. Callers should print only when the result is true.
bool ChooseReportPrinter(QWidget *owner, QPrinter &printer, TReportPrinterSettings &settings)
{
    if (!settings.PrinterName.isEmpty())
        printer.setPrinterName(settings.PrinterName);
    printer.setCopyCount(settings.Copies);
    QPrintDialog dialog(&printer, owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings.PrinterName = printer.printerName();
    settings.Copies = printer.copyCount();
    return true;
}

// --- sheet tabs ---

TReportSheetTabs::TReportSheetTabs(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("ListSet"));
    // A pressed tab is selected (a sheet change); a dragged one moves with its
    // sheet without another change.
    setMovable(true);
    setShape(QTabBar::RoundedSouth);
}

QStringList TReportSheetTabs::Tabs() const
{
    QStringList tabs;
    for (int i = 0; i < count(); ++i)
        tabs << tabText(i);
    return tabs;
}

// An empty list is ignored, so the bar keeps the tabs it has. Signals are blocked because every
// removal and addition can move the current tab, and SheetChanged would otherwise save and load
// layouts for sheets on their way out.
void TReportSheetTabs::SetTabs(const QStringList &tabs)
{
    if (tabs.isEmpty())
        return;
    const QSignalBlocker blocker(this);
    while (count() > 0)
        removeTab(0);
    for (const QString &tab : tabs)
        addTab(tab);
}

// An index outside the tabs is ignored, so a stored position may be passed without checking.
// Unlike SetTabs this does emit currentChanged when the tab changes.
void TReportSheetTabs::SetTabIndex(int index)
{
    if (index >= 0 && index < count())
        setCurrentIndex(index);
}

// --- filter row ---

TReportFilterRow::TReportFilterRow(TGridView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("FilterRow"));
    setToolTip(QStringLiteral("Нажмите для ввода фильтра"));
    setFixedHeight(QLineEdit().sizeHint().height());
    TGridTable *table = grid->Table();
    QHeaderView *header = table->BandedHeader();
    // The editors are placed by hand and in no layout, so whatever moves, resizes, hides or
    // scrolls the grid's columns has to lead back to Relayout.
    auto relayout = [this] { Relayout(); };
    connect(header, &QHeaderView::sectionResized, this, relayout);
    connect(header, &QHeaderView::sectionMoved, this, relayout);
    connect(header, &QHeaderView::geometriesChanged, this, relayout);
    connect(header, &QHeaderView::sectionCountChanged, this, relayout);
    connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, this, relayout);
    connect(grid->Model(), &QAbstractItemModel::modelReset, this, relayout);
    connect(grid->Model(), &TGridModel::arrangementChanged, this, relayout);
}

QLineEdit *TReportFilterRow::Editor(int column) const
{
    // Tests isHidden and not isVisible, so an editor of a shown column is also found while the
    // page itself is not on screen. A column number out of range gives null.
    QLineEdit *editor = m_editors.value(column);
    return editor && !editor->isHidden() ? editor : nullptr;
}

void TReportFilterRow::Relayout()
{
    TGridTable *table = m_grid->Table();
    QHeaderView *header = table->BandedHeader();
    const int columns = m_grid->ColumnCount();
    // Surplus editors are removed from the end, which keeps the position in m_editors equal to the
    // column number. The edit handlers captured that number when they were created and depend on
    // it.
    while (m_editors.size() > columns)
        delete m_editors.takeLast();
    // The table's cells start this far right of the row.
    const int offset = table->viewport()->mapTo(window(), QPoint()).x() - mapTo(window(), QPoint()).x();
    for (int c = 0; c < columns; ++c) {
        if (c == m_editors.size()) {
            auto *editor = new QLineEdit(this);
            editor->setToolTip(toolTip());
            // textEdited fires for the user's typing but not for setText, so the refresh further
            // down does not set the filter again. A cleared editor passes an invalid QVariant, not
            // an empty string to be matched.
            connect(editor, &QLineEdit::textEdited, this, [this, c](const QString &text) {
                m_grid->Model()->SetColumnFilter(c, text.isEmpty() ? QVariant() : QVariant(text));
            });
            m_editors << editor;
        }
        QLineEdit *editor = m_editors.at(c);
        const bool shown = c > 0 && m_grid->Column(c).Kind != TGridColumnKind::RowNumber && m_grid->IsColumnShown(c) &&
                           !header->isSectionHidden(c);
        editor->setVisible(shown);
        if (!shown)
            continue;
        // sectionViewportPosition already includes the horizontal scrolling. If the table's cells
        // start at 30 in the window and this row at 10, the offset is 20, and a column at 100 gets
        // its editor at 120.
        editor->setGeometry(offset + header->sectionViewportPosition(c), 0, header->sectionSize(c), height());
        // The editor being typed in is left alone: replacing its text during a relayout would move
        // the cursor and could drop input.
        if (!editor->hasFocus())
            editor->setText(m_grid->Model()->ColumnFilter(c).toString());
    }
}

// --- the page ---

TReportGridPage::TReportGridPage(IReportPageHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("GridPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("GridToolBar"));
    layout->addWidget(m_toolBar);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_titlePanel = new QWidget(m_splitter);
    m_titlePanel->setObjectName(QStringLiteral("PanelTitle"));
    auto *titleLayout = new QVBoxLayout(m_titlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_memo = new QTextEdit(m_titlePanel);
    m_memo->setObjectName(QStringLiteral("MemoTitle"));
    m_memo->setReadOnly(true);
    m_memo->setAlignment(Qt::AlignCenter);
    m_memo->setPlainText(QStringLiteral("Отчет"));
    m_memo->setMinimumHeight(30);
    titleLayout->addWidget(m_memo);
    m_titlePanel->hide();
    auto *gridBox = new QWidget(m_splitter);
    auto *gridLayout = new QVBoxLayout(gridBox);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    m_grid = new TGridView(gridBox);
    m_grid->setObjectName(QStringLiteral("cxGrid"));
    m_grid->SetShowRowNumbers(true);
    m_filterRow = new TReportFilterRow(m_grid, gridBox);
    gridLayout->addWidget(m_filterRow);
    gridLayout->addWidget(m_grid, 3);
    m_detailTabs = new QTabWidget(gridBox);
    m_detail = new TGridView(m_detailTabs);
    m_detail->setObjectName(QStringLiteral("cxGridDetail"));
    m_detail->SetShowRowNumbers(true);
    m_detailTabs->addTab(m_detail, QStringLiteral("Описание"));
    m_detailTabs->hide();
    gridLayout->addWidget(m_detailTabs, 1);
    m_splitter->addWidget(m_titlePanel);
    m_splitter->addWidget(gridBox);
    layout->addWidget(m_splitter, 1);
    m_listSet = new TReportSheetTabs(this);
    m_listSet->addTab(QStringLiteral("Все"));
    layout->addWidget(m_listSet);

    // Has to follow the creation of the grid, filter row, tool bar and sheet tabs, since the
    // actions and menus connect to them. It also takes the host's refresh action, so the host must
    // have that ready before it creates this page.
    CreateActions();
    // Connected after the first tab was added, so that tab does not count as a sheet change.
    connect(m_listSet, &QTabBar::currentChanged, this, [this](int index) { Guarded([&] { SheetChanged(index); }); });
    connect(m_grid, &TGridView::rowDoubleClicked, this, [this](int, int) { Guarded([this] { OpenDocument(2); }); });
    // Filters the detail grid to the rows whose PARENT_ID equals the ID of the current master row.
    // With no ID field, a null ID or no PARENT_ID the filter matches nothing and the detail grid
    // is empty.
    connect(m_grid, &TGridView::currentSourceRowChanged, this, [this](int) {
        const QVariant master = [this] {
            TDataSet *data = m_grid->DataSet();
            TField *id = data && data->Active() ? data->FindField(QStringLiteral("ID")) : nullptr;
            return id ? id->AsVariant() : QVariant();
        }();
        if (m_host->Run().DetailDatasets.empty())
            return;
        // The filter keeps this plain pointer, while the dataset belongs to the run. It must stay
        // alive until another filter replaces this one.
        TSQLQuery *query = m_host->Run().DetailDatasets.front().get();
        m_detail->Model()->SetRowFilter([query, master](int row) {
            const TField *field = query->Active() ? query->FindField(QStringLiteral("PARENT_ID")) : nullptr;
            return field && !master.isNull() && query->ValueAt(row, field) == master;
        });
    });
}

QAction *TReportGridPage::Action(const QString &name) const
{
    // Actions are found by object name, and an unknown name gives null. The name lists for the
    // tool bar and menus therefore have to match the names passed to make.
    return findChild<QAction *>(name);
}

void TReportGridPage::CreateActions()
{
    // Creates a named action as a child of the page. The shortcut works only while the focus is
    // within the page, which also requires the action to be added to the page itself. An action
    // without a run function is connected separately by its toggled signal.
    auto make = [this](const char *name, const QString &caption, const QString &hint, const QKeySequence &key,
                       std::function<void()> run) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            action->setToolTip(hint);
        if (!key.isEmpty()) {
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        if (run)
            connect(action, &QAction::triggered, this, [run] { Guarded(run); });
        addAction(action);
        return action;
    };
    // The commands shared with the pivot page act on the page shown.
    auto onPivot = [this] {
        // The view is tested as well as the caption, so the commands below can use PivotView
        // without a null check of their own.
        return m_host->CurrentPageCaption() == IReportPageHost::PagePivotCaption && m_host->PivotView();
    };
    make("ActSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить в файл"), {}, [this, onPivot] {
        if (onPivot())
            m_host->PivotView()->SaveToFile();
        else
            SaveToFile();
    });
    make("ActPreview", QStringLiteral("Просмотр"), QStringLiteral("Просмотр перед печатью"), QKeySequence(Qt::Key_F9),
         [this, onPivot] {
             if (onPivot())
                 m_host->PivotView()->Preview();
             else
                 Preview();
         });
    make("ActPageSetup", QStringLiteral("Настойка страниц"), QStringLiteral("Настройка страниц"), {}, [this, onPivot] {
        if (onPivot())
            m_host->PivotView()->PageSetup();
        else
            PageSetup();
    });
    make("ActPrintSetup", QStringLiteral("Настройка принтера"), QString(), {}, [this, onPivot] {
        if (onPivot())
            m_host->PivotView()->PrintWithDialog();
        else
            PrintWithDialog();
    });
    make("ActionBestFit", QStringLiteral("Автоподбор всех колонок"), QString(), {}, [this] { m_grid->BestFit(); });
    make("ActFullCollaps", QStringLiteral("Свернуть таблицу"), QString(), {}, [this, onPivot] {
        if (onPivot())
            m_host->PivotView()->CollapseAll();
        else
            m_grid->Model()->CollapseAll();
    });
    make("ActFullExpand", QStringLiteral("Развернуть таблицу"), QString(), {}, [this, onPivot] {
        if (onPivot())
            m_host->PivotView()->ExpandAll();
        else
            m_grid->Model()->ExpandAll();
    });
    QAction *filter = make("ActFilter", QStringLiteral("Фильтр"),
                           QStringLiteral("Включение/выключения режима фильтра."), QKeySequence(Qt::Key_F11), {});
    filter->setCheckable(true);
    // Set before toggled is connected, so the initial state calls nothing; the sums button below
    // is prepared in the same order.
    filter->setChecked(true);
    connect(filter, &QAction::toggled, this, [this](bool on) {
        m_grid->Model()->SetFiltersEnabled(on);
        m_filterRow->setEnabled(on);
    });
    QAction *grouping = make("ToolButtonGrouping", QString(), QStringLiteral("Поле для группировки"), {}, {});
    grouping->setCheckable(true);
    connect(grouping, &QAction::toggled, this, [this](bool on) { m_grid->SetShowGroupPanel(on); });
    QAction *footer = make("ToolButtonFooter", QString(), QStringLiteral("Показывать итоговую сумму"), {}, {});
    footer->setCheckable(true);
    connect(footer, &QAction::toggled, this, [this](bool on) { m_grid->SetShowFooter(on); });
    QAction *groupSum =
        make("ToolButtonGroupSum", QString(), QStringLiteral("Показывать суммы по группировкам"), {}, {});
    groupSum->setCheckable(true);
    groupSum->setChecked(true);
    // The group footers follow the button, as the older report forms do.
    connect(groupSum, &QAction::toggled, this, [this](bool on) {
        // m_hiddenGroupSums holds the summaries while the button is off. Switching off must copy
        // them before clearing the grid, otherwise switching on again would have nothing to
        // restore.
        if (on) {
            m_grid->Model()->SetGroupSummaries(m_hiddenGroupSums);
            m_hiddenGroupSums.clear();
        } else {
            m_hiddenGroupSums = m_grid->Model()->GroupSummaries();
            m_grid->ClearGroupSummaries();
        }
    });
    make("aShowDoc", QStringLiteral("Просмотр док-та"), QString(), QKeySequence(Qt::Key_F3),
         [this] { OpenDocument(2); });
    make("aEditDoc", QStringLiteral("Редактирование докта"), QString(), QKeySequence(Qt::Key_F4),
         [this] { OpenDocument(1); });
    make("pmColumnsSettings", QStringLiteral("Настройка колонок"), QString(), {},
         [this] { OpenSettingsEditor(false); });
    make("pmBands", QStringLiteral("Настройка бандов"), QString(), {}, [this] { OpenSettingsEditor(true); });
    make("pmListNew", QStringLiteral("Новый лист"), QString(), {}, [this] { NewSheet(); });
    make("pmListRename", QStringLiteral("Переименовать"), QString(), {}, [this] { RenameSheet(); });
    make("pmListDelete", QStringLiteral("Удалить"), QString(), {}, [this] { DeleteSheet(); });

    for (const char *name : {"ActSave", "ActPreview", "ActFullCollaps", "ActFullExpand", "ActFilter",
                             "ToolButtonGrouping", "ToolButtonFooter", "ToolButtonGroupSum", "aShowDoc", "aEditDoc"})
        m_toolBar->addAction(Action(QString::fromLatin1(name)));

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("pmGrid"));
    auto add = [this](QMenu *menu, const char *name) { menu->addAction(Action(QString::fromLatin1(name))); };
    add(m_menu, "ActPreview");
    add(m_menu, "aShowDoc");
    add(m_menu, "aEditDoc");
    add(m_menu, "ActPageSetup");
    add(m_menu, "ActPrintSetup");
    m_menu->addSeparator();
    add(m_menu, "ActionBestFit");
    m_menu->addSeparator();
    m_menu->addAction(m_host->RefreshAction());
    m_menu->addSeparator();
    add(m_menu, "ActFullCollaps");
    add(m_menu, "ActFullExpand");
    m_menu->addSeparator();
    add(m_menu, "ActFilter");
    m_menu->addSeparator();
    add(m_menu, "ActSave");
    m_adminMenu = m_menu->addMenu(QStringLiteral("Администратор"));
    m_adminMenu->setObjectName(QStringLiteral("pmAdmin"));
    add(m_adminMenu, "pmColumnsSettings");
    add(m_adminMenu, "pmBands");
    // Hidden through its entry in the parent menu, because the visibility of a QMenu itself only
    // says whether it is popped up.
    m_adminMenu->menuAction()->setVisible(false);
    // For a scroll area Qt reports the menu position in viewport coordinates, which is why it is
    // mapped through the viewport and not the table. The sheet tabs are a plain widget and map
    // directly.
    m_grid->Table()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->Table(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_grid->Table()->viewport()->mapToGlobal(pos)); });

    m_sheetMenu = new QMenu(this);
    m_sheetMenu->setObjectName(QStringLiteral("pmList"));
    add(m_sheetMenu, "pmListNew");
    add(m_sheetMenu, "pmListRename");
    add(m_sheetMenu, "pmListDelete");
    m_listSet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_listSet, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_sheetMenu->popup(m_listSet->mapToGlobal(pos)); });
}

// Shows the first main and the first detail dataset. A grid that already has its dataset is not
// set again, so repeated calls do not disturb it.
void TReportGridPage::BindDatasets()
{
    if (!m_host->Run().MainDatasets.empty() && m_grid->DataSet() != m_host->Run().MainDatasets.front().get())
        m_grid->SetDataSet(m_host->Run().MainDatasets.front().get());
    if (!m_host->Run().DetailDatasets.empty() && m_detail->DataSet() != m_host->Run().DetailDatasets.front().get())
        m_detail->SetDataSet(m_host->Run().DetailDatasets.front().get());
}

void TReportGridPage::SetDetailVisible(bool visible)
{
    m_detailTabs->setVisible(visible);
}

// Rebuilds the columns of both grids from the run's column list and does nothing without one. The
// band file is optional, and a null band list is passed when it is absent. Administrator rights
// count either for the whole system or for the report's tree node.
void TReportGridPage::RestoreGridLayout()
{
    TpdReportColumnList *columns = m_host->Run().GetColumnList();
    if (!columns)
        return;
    TFWPtr<TpdReportBandList> bands;
    const QString bandFile = m_host->Run().GetSettingsBase() + QStringLiteral(".band");
    if (FileOrPackExists(bandFile))
        bands.reset(TpdReportBandList::CreateFromFile(m_host->Run().Session(), LocalFilePath(bandFile)));
    const bool admin = ListServices().IsAdministrator() ||
                       (m_host->Run().TreeNode() && ListServices().IsTreeNodeAdmin(m_host->Run().TreeNode()));
    CreateGridColumns({m_grid, m_detail}, columns, bands.get(), admin);
}

void TReportGridPage::Enter()
{
    // The sheet's layout is loaded when the page is first shown; later
    // visits keep what the user arranged meanwhile.
    if (m_shown.isNull() && m_listSet->currentIndex() >= 0) {
        // A null m_shown means that no layout has been loaded yet. SheetChanged and SaveAllSheets
        // rely on the same mark, so it must not be set before the columns exist.
        m_shown = m_listSet->tabText(m_listSet->currentIndex());
        LoadListSettings(m_shown);
    }
    const QString memo =
        m_host->Run().ReportFolder() + m_host->Run().RequireReportInfo().FormName() + QStringLiteral(".memo");
    if (FileOrPackExists(memo)) {
        m_titlePanel->show();
        m_memo->clear();
        // The memo file is a script, and the title is the text it returns. Showing the panel is
        // also what makes PrintTitle put this text on paper.
        m_memo->setPlainText(m_host->Run().RunScript(memo));
        m_memo->moveCursor(QTextCursor::Start);
    }
    UpdateDocumentActions();
}

void TReportGridPage::UpdateDocumentActions()
{
    // Viewing a document needs both the document and the process ID, so the command is hidden when
    // the open dataset lacks either field. OpenDocument repeats the check, because a double click
    // does not pass through this action.
    TDataSet *data = m_host->Run().MainDatasets.empty() ? nullptr : m_host->Run().MainDatasets.front().get();
    const bool hasFields = data && data->Active() && data->FindField(QStringLiteral("DOC_ID")) &&
                           data->FindField(QStringLiteral("FLOW_PROC_IN_ID"));
    QAction *show = Action(QStringLiteral("aShowDoc"));
    show->setEnabled(hasFields);
    show->setVisible(hasFields);
}

// --- sheets ---

QString TReportGridPage::GetLayoutFileName(const QString &sheet) const
{
    // Gives <FormFolder>/Form/<user>/<form>/<sheet>.grid, or the folder alone for an empty sheet
    // name. The base folder must already exist; the levels below it are created here one at a
    // time, so even asking for a name can write to the disk or throw.
    const QString formFolder = FormFolder;
    QString path = FindDiskPathNoCase(formFolder);
    if (formFolder.isEmpty() || !QFileInfo(path).isDir())
        throw Exception(QStringLiteral("Не задана директория ") + formFolder);
    const QString formName = SheetFileNamePart(m_host->Run().RequireReportInfo().FormName());
    for (const QString &level : {QStringLiteral("Form"), SheetFileNamePart(CurrentUserName()), formName}) {
        // Looked up without regard to case at each level, so a folder that exists in another
        // spelling is used again and not created a second time.
        path = FindDiskPathNoCase(path + QLatin1Char('/') + level);
        if (QFileInfo(path).isDir())
            continue;
        if (!QDir().mkdir(path))
            throw Exception(QStringLiteral("Невозможно создать директорию ") + path);
    }
    return sheet.isEmpty() ? path : path + QLatin1Char('/') + SheetFileNamePart(sheet) + QStringLiteral(".grid");
}

void TReportGridPage::LoadListSettings(const QString &sheet)
{
    // Whatever cannot be read leaves the current layout and the designed
    // print settings.
    try {
        m_grid->LoadLayoutFile(GetLayoutFileName(sheet));
    } catch (const Exception &) {}
    if (TReportPivotPage *pivot = PivotOn())
        pivot->LoadLayout(sheet);
    TrsStorage *storage = m_host->SheetStorage();
    if (!storage)
        return;
    const QString section = SheetSection(sheet);
    // Returns an empty array for a value that is not stored. FromText refuses that, and the
    // settings in use stay as they are.
    auto stored = [storage, &section](const char *name) {
        QByteArray bytes;
        const QString path = section + QLatin1String(name);
        if (storage->ValueExists(path)) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            storage->ReadBinaryData(path, buffer);
        }
        return bytes;
    };
    TReportPageSettings page;
    if (page.FromText(stored("\\dxPrintStyleManager")))
        PageSettings = page;
    TReportPrinterSettings printer;
    if (printer.FromText(stored("\\dxComponentPrinter")))
        PrinterSettings = printer;
}

// Writes the arrangement now on screen under the given name, whichever tab is current. Unlike
// loading, a failure to reach the folder is passed on to the caller.
void TReportGridPage::SaveListSettings(const QString &sheet)
{
    m_grid->SaveLayoutToFile(GetLayoutFileName(sheet));
    if (TReportPivotPage *pivot = PivotOn())
        pivot->SaveLayout(sheet);
    if (TrsStorage *storage = m_host->SheetStorage()) {
        const QString section = SheetSection(sheet);
        storage->WriteBinary(section + QStringLiteral("\\dxPrintStyleManager"), PageSettings.ToText());
        storage->WriteBinary(section + QStringLiteral("\\dxComponentPrinter"), PrinterSettings.ToText());
    }
}

TReportPivotPage *TReportGridPage::PivotOn() const
{
    // Null when the report has no pivot page or the host has not created its view, so callers test
    // the result before use.
    return (m_host->Run().GetReportFlags() & TReportRun::PagePivot) ? m_host->PivotView() : nullptr;
}

// Asks for a name that is not blank and not taken by another tab, comparing exactly and after
// trimming. A blank name is refused without a message, a duplicate with one. Renaming passes its
// own index so that keeping the old name is allowed; a new sheet passes -1.
bool TReportGridPage::IsSheetNameFree(const QString &name, int exceptIndex) const
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (int i = 0; i < m_listSet->count(); ++i) {
        if (i != exceptIndex && m_listSet->tabText(i) == trimmed) {
            FormMessage(QStringLiteral("Ошибка"), QStringLiteral("Лист с таким названием уже существует"),
                        TMsgKind::Error);
            return false;
        }
    }
    return true;
}

// Called after the tab bar has already moved, so the sheet being left is known only from m_shown.
// Going from A to B saves the screen under A, sets m_shown to B and then loads B; loading first
// would store B's layout under A.
void TReportGridPage::SheetChanged(int index)
{
    // Before the page is first shown no layout is loaded: the columns are not there yet.
    if (m_switching || index < 0 || m_shown.isNull())
        return;
    const QString next = m_listSet->tabText(index);
    if (next == m_shown)
        return;
    if (!m_shown.isNull())
        SaveListSettings(m_shown);
    m_shown = next;
    LoadListSettings(next);
}

void TReportGridPage::NewSheet()
{
    QString name;
    do {
        name.clear();
        if (!ListFileDialogs().InputText(this, QStringLiteral("Новый лист"), QStringLiteral("Название нового листа"),
                                         name))
            return;
    } while (!IsSheetNameFree(name, -1));
    // Selecting the new tab runs SheetChanged, which saves the sheet being left. With nothing
    // stored under the new name, the new sheet starts from the arrangement on screen.
    m_listSet->setCurrentIndex(m_listSet->addTab(name.trimmed()));
}

void TReportGridPage::RenameSheet()
{
    const int index = m_listSet->currentIndex();
    if (index < 0)
        return;
    const QString old = m_listSet->tabText(index);
    QString name = old;
    do {
        // The typed text is kept between attempts, so a refused name can be corrected; NewSheet
        // starts empty each time.
        if (!ListFileDialogs().InputText(this, QStringLiteral("Изменение названия листа"),
                                         QStringLiteral("Новое название листа"), name))
            return;
    } while (!IsSheetNameFree(name, index));
    // Changing a tab's text emits no currentChanged, so m_shown and the pivot page have to be told
    // separately.
    m_listSet->setTabText(index, name.trimmed());
    // The layout shown is saved under the new name from now on.
    if (m_shown == old)
        m_shown = name.trimmed();
    if (TReportPivotPage *pivot = PivotOn())
        pivot->SheetRenamed(old, name.trimmed());
}

void TReportGridPage::DeleteSheet()
{
    const int index = m_listSet->currentIndex();
    // The last sheet cannot be deleted, so after the removal there is always a current tab to
    // load.
    if (index < 0 || m_listSet->count() <= 1)
        return;
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить лист?"), TMsgKind::Confirmation, mbYes | mbNo,
                mbNo) != mrYes)
        return;
    // Done while the tab still exists, because its text names the section to erase.
    if (m_host->SheetStorage())
        m_host->SheetStorage()->EraseSection(SheetSection(m_listSet->tabText(index)));
    // removeTab moves the current tab and emits currentChanged. Without the flag SheetChanged
    // would save the deleted sheet's settings again right after they were erased.
    m_switching = true;
    m_listSet->removeTab(index);
    m_switching = false;
    m_shown = m_listSet->tabText(m_listSet->currentIndex());
    LoadListSettings(m_shown);
}

void TReportGridPage::SaveAllSheets()
{
    // The layout shown belongs to the sheet shown; the others keep theirs.
    if (!m_shown.isNull())
        SaveListSettings(m_shown);
    for (int i = 0; i < m_listSet->count(); ++i) {
        const QString sheet = m_listSet->tabText(i);
        if (sheet == m_shown)
            continue;
        // A sheet that was never opened has no layout file yet and receives the arrangement on
        // screen. Existing files are not overwritten with another sheet's layout.
        if (!QFileInfo::exists(GetLayoutFileName(sheet)))
            SaveListSettings(sheet);
    }
}

// --- output ---

void TReportGridPage::SaveToFile()
{
    int filter = 1;
    QString file = ListFileDialogs().SaveFile(this, sSave_Dialog_Title, ReportSaveFilter, filter);
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty()) {
        // Indexed by the filter's number less one and clamped to the table: "report" with filter 2
        // becomes "report.html", and a number outside 1 to 4 takes the nearest end.
        static const char *const defaults[] = {"xls", "html", "xml", "txt"};
        file += QLatin1Char('.') + QString::fromLatin1(defaults[qBound(1, filter, 4) - 1]);
    }
    if (!ExportTo(file))
        return;
    // A name ending in xls goes through ExportFileName again, as it does in ExportTo, so that the
    // file opened is the one that was written.
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Открыть файл ?"), TMsgKind::Confirmation,
                mbYes | mbNo | mbCancel) == mrYes)
        ListFileDialogs().OpenFile(
            QFileInfo(file).suffix() == QLatin1String("xls") ? ExportFileName(file, TListExportKind::Excel) : file);
}

// The suffix alone decides the format; one that is not listed writes nothing and returns false,
// and SaveToFile then skips its question.
bool TReportGridPage::ExportTo(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    TListExportKind kind;
    if (suffix == QLatin1String("txt"))
        kind = TListExportKind::Text;
    else if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        kind = TListExportKind::Excel;
    else if (suffix == QLatin1String("html"))
        kind = TListExportKind::Html;
    else if (suffix == QLatin1String("xml"))
        kind = TListExportKind::Xml;
    else
        return false;
    TLongOperationNotice notice(m_host->Run().Session(), QStringLiteral("Сохранение отчета в файл"));
    // Opens collapsed groups before the rows are exported. The grid stays expanded afterwards.
    m_grid->Model()->ExpandAll();
    notice.Check();
    ExportGridRows(m_grid, {}, kind, kind == TListExportKind::Excel ? ExportFileName(fileName, kind) : fileName);
    return true;
}

QString TReportGridPage::PrintTitle() const
{
    // Asks whether the panel is shown relative to this page, so the title is also found while the
    // page itself is not visible, for example behind another page of the host.
    return m_titlePanel->isVisibleTo(const_cast<TReportGridPage *>(this)) ? m_memo->toPlainText() : QString();
}

QString TReportGridPage::PrintHtml() const
{
    return GridPrintHtml(m_grid, PrintTitle(), true);
}

// The page settings are applied before painting starts, since PrintHtmlPages reads the paint area
// at its beginning. The user's name goes into the left footer, and the notice is checked once per
// page.
void TReportGridPage::Print(QPrinter *printer)
{
    TLongOperationNotice notice(m_host->Run().Session(), QStringLiteral("Печать отчета"));
    ApplyReportPageSettings(printer, PageSettings);
    const QString html = PrintHtml();
    notice.Check();
    PrintHtmlWithFooter(printer, html, CurrentUserName(), [&notice] { notice.Check(); });
}

void TReportGridPage::Preview()
{
    PreviewPrintout(this, [this](QPrinter *printer) { Print(printer); });
}

void TReportGridPage::PrintWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    // The chosen printer and copy count are kept in PrinterSettings and reach the storage when the
    // sheet is next saved. The page layout still comes from PageSettings, which Print applies
    // after the dialog.
    if (ChooseReportPrinter(this, printer, PrinterSettings))
        Print(&printer);
}

void TReportGridPage::PageSetup()
{
    // Changes the settings in memory; SaveListSettings stores them with the sheet shown.
    EditReportPageSettings(this, PageSettings);
}

// Builds a request from the dataset's current record and passes it to the installed hook. Kind 1
// is editing, with AutoCommit set; kind 2, used by F3 and the double click, is viewing. When the
// grid is not the current page, the data is empty, an ID is missing or no hook is installed, it
// returns without a message.
void TReportGridPage::OpenDocument(int kind)
{
    if (m_host->CurrentPageCaption() != IReportPageHost::PageGridCaption)
        return;
    TDataSet *data = m_grid->DataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return;
    TField *doc = data->FindField(QStringLiteral("DOC_ID"));
    TField *process = data->FindField(QStringLiteral("FLOW_PROC_IN_ID"));
    if (!doc || !process)
        return;
    const TObjectID docId = StrToID(doc->AsString());
    const TObjectID processId = StrToID(process->AsString());
    if (docId.isNull() || processId.isNull() || !OpenHook())
        return;
    TReportDocumentRequest request;
    request.Kind = kind;
    request.DocumentID = docId;
    request.ProcessInID = processId;
    request.AutoCommit = kind == 1;
    request.NoCloseAfterEdit = kind != 1;
    request.Session = m_host->Run().Session();
    OpenHook()(request);
}

// Opens the list of band or column descriptions, narrowed to this report by its settings file
// name. The ".band" name is built exactly as in RestoreGridLayout, so the two must change
// together.
void TReportGridPage::OpenSettingsEditor(bool bands)
{
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 3;
    params.TreeNode = m_host->Run().TreeNode();
    params.FilterValue =
        m_host->Run().GetSettingsBase() + (bands ? QStringLiteral(".band") : QStringLiteral(".column"));
    params.AutoCommit = true;
    params.Session = m_host->Run().Session();
    ReferenceFormServices().SelectRecordEx(bands ? TFormBaseReportBand::Class() : TFormBaseReportColumn::Class(),
                                           params);
}
