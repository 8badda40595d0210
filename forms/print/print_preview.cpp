/*
 * Shows a prepared report page by page in a scrollable widget and lets the user edit the template
 * behind it. SetReport stores the report, and page, zoom and report changes end in UpdateView,
 * which resizes the page view and repaints it. PixelsPerMM is the one scale shared by sizing,
 * painting and the hit tests for clicks, so these must keep using it together. Drill-down, page
 * settings and template edits change the engine first and then call Rebuild, which replaces the
 * whole report with newly prepared pages; without an engine they leave the pages as they are.
 */
#include "print_preview.h"

#include "fw_errors.h"
#include "print_output.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

TPrintTemplateEditor::TPrintTemplateEditor(const QString &fileName, QWidget *parent)
    : QDialog(parent), m_fileName(fileName), m_editor(new QPlainTextEdit(this)), m_error(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Редактировать шаблон"));
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly))
        m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_error->setStyleSheet(QStringLiteral("color: red"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // The dialog closes only when Save returns true, so a refused text stays open with its error.
    // Save throws when the file cannot be written, hence the call inside Guarded.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Guarded([this] {
            if (Save())
                accept();
        });
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
    resize(800, 600);
}

bool TPrintTemplateEditor::Save()
{
    const QString text = m_editor->toPlainText();
    const QString error = TPrintTemplate::Check(text);
    // Set before the test, so a text that passes also clears the message of an earlier attempt.
    m_error->setText(error);
    if (!error.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // open or write leaves the old template untouched. The commit must stay last in the chain.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception(QStringLiteral("Шаблон \"%1\" не сохранен: %2").arg(m_fileName, file.errorString()));
    return true;
}

// Paints the current page and takes the double click on a text.
class TPrintPreview::TPageView : public QWidget
{
public:
    // The owner is kept in its own field because the scroll area later reparents this widget, so
    // parentWidget() would no longer give the preview.
    explicit TPageView(TPrintPreview *owner) : QWidget(owner), m_owner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // With no pages m_page is still 0, which is not a valid index, so only the white
        // background is drawn.
        if (m_owner->m_report.pages.empty())
            return;
        PaintPreparedPage(painter, m_owner->m_report, m_owner->m_page, m_owner->PixelsPerMM());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            Guarded([&] { m_owner->ToggleGroupAt(event->position().toPoint()); });
    }
    // Qt delivers a press for the first click and this event for the second. The base handler,
    // which would call mousePressEvent again, is not called, so a double click toggles a group
    // once.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        Guarded([&] {
            const int item = m_owner->ItemAt(event->position().toPoint());
            if (item < 0 || !m_owner->m_itemEditing)
                return;
            const QString old = m_owner->m_report.pages[m_owner->m_page].items[item].text;
            bool ok = false;
            const QString text = QInputDialog::getMultiLineText(this, QStringLiteral("Текст"), QString(), old, &ok);
            // Tests ok and not the text: an empty text that was confirmed is a valid edit, while a
            // cancelled dialog changes nothing.
            if (ok)
                m_owner->EditItemText(m_owner->m_page, item, text);
        });
    }

private:
    TPrintPreview *m_owner;
};

TPrintPreview::TPrintPreview(QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_view(new TPageView(this)), m_outline(new QTreeWidget(this)),
      m_thumbnails(new QListWidget(this)), m_search(new QLineEdit(this)), m_zoomBox(new QComboBox(this)),
      m_pageLabel(new QLabel(this))
{
    auto *bar = m_bar = new QToolBar(this);
    bar->addAction(QStringLiteral("|<"), this, [this] { FirstPage(); })->setToolTip(QStringLiteral("Первая"));
    bar->addAction(QStringLiteral("<"), this, [this] { PriorPage(); })->setToolTip(QStringLiteral("Предыдущая"));
    bar->addWidget(m_pageLabel);
    bar->addAction(QStringLiteral(">"), this, [this] { NextPage(); })->setToolTip(QStringLiteral("Следующая"));
    bar->addAction(QStringLiteral(">|"), this, [this] { LastPage(); })->setToolTip(QStringLiteral("Последняя"));
    m_zoomBox->setEditable(true);
    m_zoomBox->addItems({QStringLiteral("Вся страница"), QStringLiteral("По ширине"), QStringLiteral("50 %"),
                         QStringLiteral("100 %"), QStringLiteral("150 %"), QStringLiteral("200 %")});
    // The first two entries are recognised by their exact text, so a change to them in addItems
    // must be repeated here. Everything else goes through SetZoomText, which ignores text that is
    // not a positive number.
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString &text) {
        if (text == QStringLiteral("Вся страница"))
            SetZoomMode(TZoomMode::WholePage);
        else if (text == QStringLiteral("По ширине"))
            SetZoomMode(TZoomMode::PageWidth);
        else
            SetZoomText(text);
    });
    bar->addWidget(m_zoomBox);
    m_search->setPlaceholderText(QStringLiteral("Найти"));
    connect(m_search, &QLineEdit::returnPressed, this, [this] { Find(m_search->text()); });
    bar->addWidget(m_search);
    auto *outline = bar->addAction(QStringLiteral("Дерево"), this, [this](bool on) { SetOutlineVisible(on); });
    outline->setCheckable(true);
    auto *thumbs = bar->addAction(QStringLiteral("Миниатюры"), this, [this](bool on) { SetThumbnailsVisible(on); });
    thumbs->setCheckable(true);
    bar->addAction(QStringLiteral("Параметры страницы"), this, [this] { Guarded([this] { PageSettings(); }); });
    bar->addAction(QStringLiteral("Collapse all"), this, [this] { Guarded([this] { CollapseAll(); }); });
    bar->addAction(QStringLiteral("Expand all"), this, [this] { Guarded([this] { ExpandAll(); }); });
    m_editTemplate =
        bar->addAction(QStringLiteral("Редактировать шаблон"), this, [this] { Guarded([this] { EditTemplate(); }); });
    // Stays hidden until SetTemplateFile is given a file name.
    m_editTemplate->setVisible(false);

    auto *find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus();
        m_search->selectAll();
    });

    // The scroll area takes over ownership of the view here and makes it a child of its viewport.
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    // Wheel and resize events are taken from the viewport, not from the scroll area, before the
    // default scrolling sees them.
    m_scroll->viewport()->installEventFilter(this);
    m_outline->setHeaderHidden(true);
    m_outline->setVisible(false);
    connect(m_outline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { SetPageIndex(item->data(0, Qt::UserRole).toInt()); });
    m_thumbnails->setViewMode(QListView::IconMode);
    m_thumbnails->setIconSize(QSize(80, 110));
    m_thumbnails->setVisible(false);
    // Row -1 means that no thumbnail is current. Without the test SetPageIndex would clamp it to 0
    // and jump to the first page.
    connect(m_thumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            SetPageIndex(row);
    });

    auto *splitter = new QSplitter(this);
    splitter->addWidget(m_outline);
    splitter->addWidget(m_thumbnails);
    splitter->addWidget(m_scroll);
    // Index 2 is the scroll area, the third widget added, so it takes the extra width when the
    // window grows.
    splitter->setStretchFactor(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(splitter);
    UpdateView();
}

TPrintPreview::~TPrintPreview() = default;

void TPrintPreview::SetToolBarVisible(bool visible)
{
    m_bar->setVisible(visible);
}

void TPrintPreview::SetEngine(TPrintEngine *engine)
{
    m_engine = engine;
}

void TPrintPreview::SetReport(TPreparedReport report)
{
    m_report = std::move(report);
    // Keeps the reader's place across a rebuild where it can: index 7 becomes 2 when the new
    // report has three pages, and 0 when it has none. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow. PageChanged is not emitted
    // here.
    m_page = std::clamp(m_page, 0, std::max(0, m_report.PageCount() - 1));
    // The last hit refers to the old pages, so the next search starts from the current page.
    m_findPage = -1;
    FillOutline();
    FillThumbnails();
    UpdateView();
}

// The engine's result replaces m_report entirely, including texts changed through EditItemText,
// which are stored only there.
void TPrintPreview::Rebuild()
{
    if (m_engine)
        SetReport(m_engine->Prepare());
}

void TPrintPreview::SetTemplateFile(const QString &fileName)
{
    m_templateFile = fileName;
    m_editTemplate->setVisible(!fileName.isEmpty());
}

void TPrintPreview::SetPageIndex(int index)
{
    // Clamping lets PriorPage and NextPage pass an index one past either end. On the first page
    // PriorPage gives -1, which becomes 0, and the test below returns without a repaint or a
    // signal.
    index = std::clamp(index, 0, std::max(0, m_report.PageCount() - 1));
    if (index == m_page)
        return;
    m_page = index;
    UpdateView();
    emit PageChanged(m_page);
}

// The fitting modes compute the zoom from the viewport at each call, so it follows the window
// size. At 96 dpi a millimetre is about 3.78 pixels and a 210 mm page about 794; a viewport 401
// pixels wide leaves 397 after the 4 pixel allowance, so PageWidth gives about 0.5. WholePage
// takes the smaller of the two ratios so that both sides fit.
double TPrintPreview::Zoom() const
{
    const double pageW = m_report.page.PageWidth(), pageH = m_report.page.PageHeight();
    const double screen = logicalDpiX() / 25.4;
    const QSize area = m_scroll->viewport()->size() - QSize(4, 4);
    // A view not yet laid out still gets a page to show.
    switch (m_zoomMode) {
    case TZoomMode::WholePage:
        return std::max(0.05, std::min(area.width() / (pageW * screen), area.height() / (pageH * screen)));
    case TZoomMode::PageWidth: return std::max(0.05, area.width() / (pageW * screen));
    case TZoomMode::Percent: break;
    }
    return m_zoom;
}

double TPrintPreview::PixelsPerMM() const
{
    return Zoom() * logicalDpiX() / 25.4;
}

void TPrintPreview::SetZoom(double zoom)
{
    // Limits the zoom to 10 % to 1000 %. Setting a number also leaves the fitting modes, otherwise
    // Zoom() would ignore m_zoom.
    m_zoom = std::clamp(zoom, 0.1, 10.0);
    m_zoomMode = TZoomMode::Percent;
    UpdateView();
}

void TPrintPreview::SetZoomMode(TZoomMode mode)
{
    // m_zoom is left alone, so going back to Percent restores the last zoom that was set as a
    // number.
    m_zoomMode = mode;
    UpdateView();
}

bool TPrintPreview::SetZoomText(const QString &text)
{
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('%')))
        number.chop(1);
    bool ok = false;
    const double percent = number.trimmed().toDouble(&ok);
    if (!ok || percent <= 0)
        return false;
    SetZoom(percent / 100);
    return true;
}

bool TPrintPreview::Find(const QString &text)
{
    if (text.isEmpty() || m_report.pages.empty())
        return false;
    const int count = m_report.PageCount();
    for (int step = 1; step <= count; ++step) {
        // Starts after the last hit, or at the current page if that lies further on, and wraps
        // round. With no hit yet and page 0 shown, -1 + 1 gives page 0, so the current page is
        // searched too. After a hit on page 2 of 5 the order is 3, 4, 0, 1, 2, so a sole hit is
        // found again.
        const int page = (std::max(m_findPage, m_page - 1) + step) % count;
        if (m_report.PageText(page).contains(text, Qt::CaseInsensitive)) {
            m_findPage = page;
            SetPageIndex(page);
            return true;
        }
    }
    return false;
}

void TPrintPreview::SetOutlineVisible(bool visible)
{
    m_outline->setVisible(visible);
}

void TPrintPreview::SetThumbnailsVisible(bool visible)
{
    // The list must be shown first, because FillThumbnails draws nothing while it is hidden.
    m_thumbnails->setVisible(visible);
    if (visible)
        FillThumbnails();
}

void TPrintPreview::CollapseAll()
{
    if (!m_engine)
        return;
    // The open or closed state of the groups belongs to the engine, so the pages change only once
    // they are prepared again.
    m_engine->SetAllGroupsExpanded(false);
    Rebuild();
}

void TPrintPreview::ExpandAll()
{
    if (!m_engine)
        return;
    m_engine->SetAllGroupsExpanded(true);
    Rebuild();
}

void TPrintPreview::EditItemText(int pageIndex, int itemIndex, const QString &text)
{
    m_report.pages.at(pageIndex).items.at(itemIndex).text = text;
    m_report.modified = true;
    m_view->update();
}

int TPrintPreview::ItemAt(const QPoint &viewPoint) const
{
    if (m_report.pages.empty())
        return -1;
    const double s = PixelsPerMM();
    // Item rectangles are in millimetres from the page corner: at 3.78 pixels per millimetre, a
    // click at x = 378 is 100 mm.
    const QPointF mm(viewPoint.x() / s, viewPoint.y() / s);
    const auto &items = m_report.pages[m_page].items;
    // Goes from the last item to the first, so where texts overlap the later one is chosen. The
    // index is a signed int so that the loop can end at -1.
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (items[i].kind == TPreparedKind::Text && items[i].rect.contains(mm))
            return i;
    return -1;
}

bool TPrintPreview::ToggleGroupAt(const QPoint &viewPoint)
{
    if (!m_engine || m_report.pages.empty())
        return false;
    const double s = PixelsPerMM();
    const QPointF mm(viewPoint.x() / s, viewPoint.y() / s);
    for (const TPreparedItem &item : m_report.pages[m_page].items)
        if (!item.drillKey.isEmpty() && item.rect.contains(mm)) {
            m_engine->SetGroupExpanded(item.drillKey, !item.drillExpanded);
            // Rebuild replaces the report being iterated, so item must not be used after it and
            // the loop has to end here.
            Rebuild();
            return true;
        }
    return false;
}

bool TPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Starts from Zoom() and not m_zoom, so in a fitting mode the change continues from
            // the size on screen. One step up and one step down cancel out, as the factors are 1.1
            // and 1 / 1.1.
            SetZoom(Zoom() * (wheel->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
            return true;
        }
        // The wheel turns the page once the view is scrolled to its end.
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // A page that fits the view has its scroll bar at both ends at once, so each notch turns a
        // page. On the last page the test fails and the event takes its normal course.
        if (wheel->angleDelta().y() < 0 && bar->value() >= bar->maximum() && m_page + 1 < m_report.PageCount()) {
            NextPage();
            bar->setValue(0);
            return true;
        }
        if (wheel->angleDelta().y() > 0 && bar->value() <= bar->minimum() && m_page > 0) {
            PriorPage();
            // Going back lands at the bottom of the previous page, so reading continues upwards;
            // going forward starts at the top.
            bar->setValue(bar->maximum());
            return true;
        }
    }
    // Only the fitting modes depend on the viewport size. The event is not consumed, so the scroll
    // area still handles it.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoomMode != TZoomMode::Percent)
        UpdateView();
    return QWidget::eventFilter(watched, event);
}

void TPrintPreview::FillOutline()
{
    m_outline->clear();
    std::vector<QTreeWidgetItem *> parents;
    for (const TOutlineEntry &entry : m_report.outline) {
        // parents holds the chain of open ancestors, and cutting it to the entry's level leaves
        // its parent last. For levels 0, 1, 2, 1 the fourth entry cuts the chain to one and goes
        // under the first. The min stops a skipped level from padding the chain with null
        // pointers: level 3 straight after level 0 becomes a child of that entry.
        parents.resize(std::min<size_t>(parents.size(), size_t(entry.level)));
        auto *item = parents.empty() ? new QTreeWidgetItem(m_outline) : new QTreeWidgetItem(parents.back());
        item->setText(0, entry.text);
        item->setData(0, Qt::UserRole, entry.page);
        parents.push_back(item);
    }
    m_outline->expandAll();
}

void TPrintPreview::FillThumbnails()
{
    // Cleared before the visibility test, so a hidden list never keeps thumbnails of an older
    // report.
    m_thumbnails->clear();
    if (!m_thumbnails->isVisible())
        return;
    const QSize size = m_thumbnails->iconSize();
    for (int i = 0; i < m_report.PageCount(); ++i) {
        // The smaller ratio keeps the page's proportions within the icon: for a 210 x 297 mm page
        // and an 80 x 110 icon it is about 0.37 pixels per millimetre, giving roughly 77 x 110.
        const double s = std::min(size.width() / m_report.page.PageWidth(), size.height() / m_report.page.PageHeight());
        QImage image(QSize(int(m_report.page.PageWidth() * s), int(m_report.page.PageHeight() * s)),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        PaintPreparedPage(painter, m_report, i, s);
        // The painter has to finish with the image before it is converted to a pixmap.
        painter.end();
        // Items are added in page order, so the row number is the page index that the selection
        // handler passes on.
        new QListWidgetItem(QIcon(QPixmap::fromImage(image)), QString::number(i + 1), m_thumbnails);
    }
}

void TPrintPreview::UpdateView()
{
    const double s = PixelsPerMM();
    m_view->resize(int(m_report.page.PageWidth() * s), int(m_report.page.PageHeight() * s));
    m_pageLabel->setText(
        QStringLiteral(" %1 / %2 ").arg(m_report.pages.empty() ? 0 : m_page + 1).arg(m_report.PageCount()));
    // A page turn usually leaves the size unchanged, and resize() alone would then not repaint.
    m_view->update();
}

void TPrintPreview::PageSettings()
{
    if (!m_engine)
        return;
    // Works on a copy, so a cancelled dialog leaves the engine's template as it was.
    TPrintTemplate changed = m_engine->Template();
    QPrinter printer;
    printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(changed.page.width, changed.page.height), QPageSize::Millimeter),
        changed.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(changed.page.marginLeft, changed.page.marginTop, changed.page.marginRight, changed.page.marginBottom),
        QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    // pageSize() gives the size before rotation, matching how the layout was filled above: a
    // landscape A4 page stays 210 x 297 with the landscape flag set.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    changed.page.paper = QStringLiteral("Custom");
    changed.page.width = size.width();
    changed.page.height = size.height();
    changed.page.landscape = layout.orientation() == QPageLayout::Landscape;
    changed.page.marginLeft = margins.left();
    changed.page.marginTop = margins.top();
    changed.page.marginRight = margins.right();
    changed.page.marginBottom = margins.bottom();
    m_engine->SetTemplate(changed);
    Rebuild();
}

void TPrintPreview::EditTemplate()
{
    TPrintTemplateEditor editor(m_templateFile, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Reached only after a successful Save, since the dialog is accepted in no other way. The
    // signal is sent even without an engine, and before the template is read back from the file.
    emit TemplateSaved();
    if (m_engine) {
        m_engine->SetTemplate(TPrintTemplate::LoadFromFile(m_templateFile));
        Rebuild();
    }
}

// Defined here because the header only declares TPageView, and the conversion to QWidget needs the
// full class.
QWidget *TPrintPreview::PageView() const
{
    return m_view;
}
