/*
 * Turns a print template and a report's datasets into a prepared report, shows it in a preview,
 * and prints, exports, mails or archives it. LoadTemplate picks a template and hands it to the
 * engine; Prepare then gives the engine data and functions, runs it and puts the result into the
 * preview. Output commands read the report back from the preview, so Prepare has to come before
 * them. Deliver follows the same path without showing the page. The export filters are shared by
 * the whole program, so each export changes them only inside a TFilterScope. The free functions at
 * the top also serve other pages that have a preview.
 */
#include "report/flow_report_print_page.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "document/flow_pd_export.h"
#include "report/flow_report_mail.h"
#include "report/flow_reports_archive.h"

#include "form_base_db.h"
#include "form_services.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "list/list_dialogs.h"
#include "print/print_designer.h"
#include "print/print_export_filters.h"
#include "print/print_output.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "sql/sql_query.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The one replaceable printing function of the program, created on first use. While it is empty,
// PrintPreparedReport falls back to PrintReportOnDefault.
TReportPrinter &Printer()
{
    static TReportPrinter printer;
    return printer;
}

const QString NoArchiveFolder = QStringLiteral("Не заполнена константа для сохранения отчетов");

// Keeps a filter's own settings for one export only: the filters are shared
// by every report of the program.
class TFilterScope
{
public:
    // The file name is remembered for every filter, the print-only flag only for the PDF one.
    // Create the scope before the first setter call on the filter, otherwise the changed values
    // are the ones put back.
    explicit TFilterScope(TPrintExportFilter &filter) : m_filter(filter), m_name(filter.FileName())
    {
        if (auto *pdf = dynamic_cast<TPrintPdfExport *>(&filter))
            m_printOnly = pdf->PrintOnly();
    }
    // Runs when an export raises an error too. The name and the PDF flag return to their earlier
    // values, while the mail filter is reset to blanks: it outlives the report, so it must not
    // keep a pointer to this report's session.
    ~TFilterScope()
    {
        m_filter.SetFileName(m_name);
        if (auto *pdf = dynamic_cast<TPrintPdfExport *>(&m_filter))
            pdf->SetPrintOnly(m_printOnly);
        if (auto *mail = dynamic_cast<TPrintMailExport *>(&m_filter)) {
            mail->SetPrintOnly(false);
            mail->SetSubject(QString());
            mail->SetSession(nullptr);
        }
    }

private:
    TPrintExportFilter &m_filter;
    QString m_name;
    bool m_printOnly = false;
};

// Only the PDF and mail filters have this flag; other kinds pass through unchanged. Call it inside
// a TFilterScope, which undoes it.
void SetPrintOnly(TPrintExportFilter &filter, bool printOnly)
{
    if (auto *pdf = dynamic_cast<TPrintPdfExport *>(&filter))
        pdf->SetPrintOnly(printOnly);
    if (auto *mail = dynamic_cast<TPrintMailExport *>(&filter))
        mail->SetPrintOnly(printOnly);
}

// The e-mail export sends the report under its name (the attachment as the
// other exports name their files), from the mailing lists of the report's
// session.
void AddressMail(TPrintExportFilter &filter, IReportPageHost *host)
{
    // Does nothing for other filters, so RunExportFilter can call it for whichever filter the user
    // chose.
    if (auto *mail = dynamic_cast<TPrintMailExport *>(&filter)) {
        mail->SetSubject(host->Run().RequireReportInfo().Name());
        mail->SetSession(host->Run().Session());
        mail->SetFileName(host->PrintView()->ExportFileBase());
    }
}

// The report's datasets and print variables, given to an engine or to the
// template designer's preview alike.
template<class Target>
void GiveReportData(IReportPageHost *host, Target &target, const TPrintTemplate &printTemplate)
{
    // The first dataset has no number and the next ones count from 1: three main datasets become
    // SQLDataset, SQLDataset1 and SQLDataset2. The detail datasets follow the same rule. The
    // target gets raw pointers, and the run keeps the ownership.
    for (std::size_t n = 0; n < host->Run().MainDatasets.size(); ++n)
        target.SetDataset(n == 0 ? QStringLiteral("SQLDataset") : QStringLiteral("SQLDataset") + QString::number(n),
                          host->Run().MainDatasets[n].get());
    for (std::size_t n = 0; n < host->Run().DetailDatasets.size(); ++n)
        target.SetDataset(n == 0 ? QStringLiteral("SQLDatasetDetail")
                                 : QStringLiteral("SQLDatasetDetail") + QString::number(n),
                          host->Run().DetailDatasets[n].get());
    target.SetVariables(host->PrintValues(printTemplate));
    // The handler keeps the bare host pointer, so the host must live for as long as the target may
    // ask for values.
    target.SetVariableHandler(
        [host](const QString &name, QVariant &value) { return host->GetPrintValue(name, value); });
}

// The functions a printed form calls: the report form's, then the common and
// the registered ones.
void GiveReportFunctions(IReportPageHost *host, TPrintEngine &engine)
{
    engine.SetFunctionHandler(
        [host](const TPrintFunctionCall &call, QVariant &value) { return host->CallPrintFunction(call, value); });
}

} // namespace

// Passing an empty function brings the default printing back.
void SetReportPrinter(TReportPrinter printer)
{
    Printer() = std::move(printer);
}

bool PrintPreparedReport(const TPreparedReport &report, bool showDialog, QWidget *parent)
{
    if (Printer())
        return Printer()(report, showDialog, parent);
    return PrintReportOnDefault(report, showDialog, parent);
}

void SavePreparedReportAs(QWidget *owner, const TPreparedReport &report)
{
    int filterIndex = 1;
    QString fileName =
        ListFileDialogs().SaveFile(owner, QStringLiteral("Сохранить отчет на диск"),
                                   QStringLiteral("Подготовленный отчет|*") + TPreparedFile::Extension, filterIndex);
    // An empty name means the dialog was cancelled, and nothing is written.
    if (fileName.isEmpty())
        return;
    // The extension is compared without regard to letter case, so a name that already has it in
    // capitals does not get it twice. A name with some other ending keeps that ending and gets the
    // extension after it.
    if (!fileName.endsWith(TPreparedFile::Extension, Qt::CaseInsensitive))
        fileName += TPreparedFile::Extension;
    TPreparedFile::Save(report, fileName);
}

// The caller's adder decides which tool bar the three actions land on, so the report page and the
// template pages share this code. The action group makes them exclusive: checking one unchecks the
// other two.
void AddPreviewZoomActions(TPrintPreview *preview, const TToolActionAdder &add)
{
    auto *group = new QActionGroup(preview);
    const auto zoom = [&](const char *name, const QString &caption, TPrintPreview::TZoomMode mode, bool down) {
        // The inner function outlives this call, so it copies the preview pointer and the mode.
        // Percent is set through SetZoom, where 1 stands for 100%.
        QAction *action = add(name, caption, caption, [preview, mode] {
            if (mode == TPrintPreview::TZoomMode::Percent)
                preview->SetZoom(1);
            else
                preview->SetZoomMode(mode);
        });
        action->setCheckable(true);
        // This only marks the button. setChecked does not emit triggered, so the preview's zoom is
        // not touched here.
        action->setChecked(down);
        group->addAction(action);
    };
    zoom("ActZoom100", QStringLiteral("Масштаб 100%"), TPrintPreview::TZoomMode::Percent, true);
    zoom("ActZoomPage", QStringLiteral("Вся страница"), TPrintPreview::TZoomMode::WholePage, false);
    zoom("ActZoomWidth", QStringLiteral("Оптимально по ширине"), TPrintPreview::TZoomMode::PageWidth, false);
}

// The owner widget owns the bar, and the caller places it in a layout. The actions hold the bare
// preview pointer and ask it for its report at each click, so they work with the result of the
// latest refresh. The preview's own tool bar is hidden, as this one takes its place.
QToolBar *CreateTemplatePageBar(QWidget *owner, TPrintPreview *preview, std::function<void()> refresh,
                                std::function<void()> design)
{
    auto *bar = new QToolBar(owner);
    bar->setObjectName(QStringLiteral("ToolBarFastReport"));
    preview->SetToolBarVisible(false);
    const TToolActionAdder add = [bar](const char *name, const QString &caption, const QString &hint,
                                       std::function<void()> run) {
        QAction *action = bar->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint);
        QObject::connect(action, &QAction::triggered, bar, [run = std::move(run)] { Guarded(run); });
        return action;
    };
    add("ToolButtonFRSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить отчет на диск"),
        [owner, preview] { SavePreparedReportAs(owner, preview->Report()); });
    add("ActFRPrint", QStringLiteral("Печать"), QStringLiteral("Печать"),
        [owner, preview] { PrintPreparedReport(preview->Report(), true, owner); });
    AddPreviewZoomActions(preview, add);
    add("ToolButtonFirst", QStringLiteral("На первую страницу"), QStringLiteral("На первую страницу"),
        [preview] { preview->FirstPage(); });
    add("ToolButtonPrev", QStringLiteral("Предыдущая страница"), QStringLiteral("Предыдущая страница"),
        [preview] { preview->PriorPage(); });
    add("ToolButtonNext", QStringLiteral("Следующая страница"), QStringLiteral("Следующая страница"),
        [preview] { preview->NextPage(); });
    add("ToolButtonLast", QStringLiteral("Последняя страницу"), QStringLiteral("Последняя страницу"),
        [preview] { preview->LastPage(); });
    add("ToolButtonRefresh2", QStringLiteral("Обновить"), QStringLiteral("Обновить"), std::move(refresh));
    // DeveloperMode is read once, when the bar is built; a later change does not show or hide this
    // button.
    add("btDesignReport", QStringLiteral("Редактировать шаблон"), QStringLiteral("Редактировать шаблон"),
        std::move(design))
        ->setVisible(DeveloperMode);
    return bar;
}

TReportPrintPage::TReportPrintPage(IReportPageHost *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_engine(std::make_unique<TPrintEngine>(TPrintTemplate())),
      m_preview(new TPrintPreview(this)), m_bar(new QToolBar(this)), m_saveMenu(new QMenu(this)),
      m_outlineMenu(new QMenu(this)), m_zoomBox(new QComboBox(this)), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("ReportPrintPage"));
    // The preview works with the page's engine, which starts with an empty template until
    // LoadTemplate gives it a real one.
    m_preview->SetEngine(m_engine.get());
    m_preview->SetToolBarVisible(false);
    m_status->setObjectName(QStringLiteral("StatusBar"));

    // Makes a slot out of a member command. The member pointer is copied into the slot, so the
    // slot stays valid after the constructor ends.
    const auto guarded = [this](void (TReportPrintPage::*command)()) {
        return [this, command] { Guarded([this, command] { (this->*command)(); }); };
    };
    QAction *save = AddAction("ToolButtonFRSave", QStringLiteral("Сохранить"),
                              QStringLiteral("Сохранить отчет на диск"), guarded(&TReportPrintPage::SaveToFile));
    m_saveMenu->setObjectName(QStringLiteral("pmSave"));
    m_saveMenu->addAction(QStringLiteral("В файл"), this, guarded(&TReportPrintPage::SaveToFile))
        ->setObjectName(QStringLiteral("miSaveToFile"));
    m_saveMenu->addAction(QStringLiteral("В папку"), this, guarded(&TReportPrintPage::SaveToFolder))
        ->setObjectName(QStringLiteral("btSaveRep"));
    save->setMenu(m_saveMenu);
    // With MenuButtonPopup a click on the button saves to a file at once, and only its arrow opens
    // the menu. The button itself is kept because ApplyEditRights disables it along with the
    // action.
    m_saveButton = qobject_cast<QToolButton *>(m_bar->widgetForAction(save));
    if (m_saveButton)
        m_saveButton->setPopupMode(QToolButton::MenuButtonPopup);
    AddAction("tbExcel", QStringLiteral("Сохранить в Excel"), QStringLiteral("Сохранить в Excel"),
              guarded(&TReportPrintPage::ExportExcel));
    AddAction("tbPdf", QStringLiteral("Сохранить в PDF"), QStringLiteral("Сохранить в PDF"),
              guarded(&TReportPrintPage::ExportPdf));
    AddAction("tbJpeg", QStringLiteral("Сохранить в JPEG"), QStringLiteral("Сохранить в JPEG"),
              guarded(&TReportPrintPage::ExportJpeg));
    AddAction("ActFRPrint", QStringLiteral("Печать"), QStringLiteral("Печать"),
              guarded(&TReportPrintPage::PrintReport));
    AddAction("tbEmail", QStringLiteral("Сохранить и отправить по электронной почте"),
              QStringLiteral("Сохранить и отправить по электронной почте"), [this] { SendReportMail(m_host); });

    // AddAction is passed as the adder, so the zoom actions go to this page's bar and get their
    // object names like the rest.
    AddPreviewZoomActions(m_preview,
                          [this](const char *name, const QString &caption, const QString &hint,
                                 std::function<void()> run) { return AddAction(name, caption, hint, std::move(run)); });

    QAction *find = AddAction("aFind", QStringLiteral("Поиск"), QStringLiteral("Поиск по отчету"), [this] {
        m_preview->SearchEdit()->setFocus();
        m_preview->SearchEdit()->selectAll();
    });
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    QAction *outline = AddAction("ToolButtonOutLine", QStringLiteral("Скрыть/показать дерево "),
                                 QStringLiteral("Скрыть/показать дерево "),
                                 [this] { m_preview->SetOutlineVisible(!m_preview->Outline()->isVisible()); });
    outline->setMenu(m_outlineMenu);
    AddAction("ToolButtonThumbnail", QStringLiteral("Скрыть/показать миниатюры"),
              QStringLiteral("Скрыть/показать миниатюры"),
              [this] { m_preview->SetThumbnailsVisible(!m_preview->Thumbnails()->isVisible()); });
    AddAction("ToolButtonPageSettings", QStringLiteral("Настройки страницы"), QStringLiteral("Настройки страницы"),
              [this] { Guarded([this] { m_preview->PageSettings(); }); });
    QAction *edit =
        AddAction("btEditTemplate", QStringLiteral("Редактировать отчет"), QStringLiteral("Редактировать отчет"),
                  [this]() { m_preview->SetItemEditing(!m_preview->ItemEditing()); });
    edit->setCheckable(true);
    edit->setChecked(true);
    AddAction("ToolButtonFirst", QStringLiteral("На первую страницу"), QStringLiteral("На первую страницу"),
              [this] { m_preview->FirstPage(); });
    AddAction("ToolButtonPrev", QStringLiteral("Предыдущая страница"), QStringLiteral("Предыдущая страница"),
              [this] { m_preview->PriorPage(); });
    AddAction("ToolButtonNext", QStringLiteral("Следующая страница"), QStringLiteral("Следующая страница"),
              [this] { m_preview->NextPage(); });
    AddAction("ToolButtonLast", QStringLiteral("Последняя страницу"), QStringLiteral("Последняя страницу"),
              [this] { m_preview->LastPage(); });
    AddAction("ToolButtonRefresh2", QStringLiteral("Обновить"), QStringLiteral("Обновить"),
              [this] { Guarded([this] { m_host->ActRefresh(); }); });
    // Hidden at first; ApplyEditRights shows it once a template has been found on disk and
    // DeveloperMode is on.
    AddAction("btDesignReport", QStringLiteral("Редактировать шаблон"), QStringLiteral("Редактировать шаблон"), [this] {
        Guarded([this] {
            const QString file = FindDiskPathNoCase(LocalFilePath(m_templateFile));
            // The designer gets the same datasets, variables and functions as the page's engine,
            // so its own preview can compute the same values.
            const bool saved = DesignPrintTemplate(file, this, [this](TPrintDesigner &designer) {
                GiveReportData(m_host, designer, designer.Template());
                designer.SetEngineSetup([host = m_host](TPrintEngine &engine) { GiveReportFunctions(host, engine); });
            });
            if (!saved)
                return;
            // The template on disk has changed, so it is read again and the report is prepared
            // from it. The outline menu comes last because the edit may have added or removed
            // drill-down groups.
            LoadTemplate(true);
            Prepare();
            UpdateOutlineMenu();
        });
    })->setVisible(false);

    m_zoomBox->setObjectName(QStringLiteral("ZoomCB"));
    m_zoomBox->setEditable(true);
    m_zoomBox->addItems(
        {QStringLiteral("50%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    m_zoomBox->setCurrentText(QStringLiteral("100%"));
    // textActivated answers the user's choice only, so setting the text from code does not change
    // the zoom.
    connect(m_zoomBox, &QComboBox::textActivated, this,
            [this](const QString &text) { Guarded([this, &text] { ZoomBoxChanged(text); }); });
    m_bar->addWidget(m_zoomBox);

    m_outlineMenu->setObjectName(QStringLiteral("pmOutline"));
    m_outlineMenu->addAction(QStringLiteral("Collapse all"), this, guarded(&TReportPrintPage::CollapseAll))
        ->setObjectName(QStringLiteral("miCollapseAll"));
    m_outlineMenu->addAction(QStringLiteral("Expand all"), this, guarded(&TReportPrintPage::ExpandAll))
        ->setObjectName(QStringLiteral("miExpandAll"));
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_preview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_outlineMenu->popup(m_preview->mapToGlobal(at)); });
    // Tells Refresh that the engine already has its template, so that it does not start the search
    // again.
    connect(m_preview, &TPrintPreview::TemplateSaved, this, [this] { m_templateLoaded = true; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_status);
    UpdateOutlineMenu();
}

TReportPrintPage::~TReportPrintPage() = default;

// The bar becomes the action's parent, and ApplyEditRights finds actions there by object name.
// Renaming one here without renaming it there makes the lookup miss it silently, and its rights
// are then not applied.
QAction *TReportPrintPage::AddAction(const char *name, const QString &caption, const QString &hint,
                                     std::function<void()> run)
{
    QAction *action = m_bar->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { Guarded(run); });
    return action;
}

// --- template search ---

bool TReportPrintPage::TemplatesFromPack()
{
    // An IsBin of 1 takes the template from the pack in every mode. TemplatesOnDisk overrides
    // PackedMode only. TemplateCandidates adds the disk folder under exactly the opposite
    // condition, so the two must be changed together.
    return (PackedMode && !TemplatesOnDisk) || m_host->Run().RequireReportInfo().IsBin() == 1;
}

// Paths in the order they are tried, the most specific first. A TemplatePath set on the run
// replaces the whole list. Otherwise, with folder "Sales", form "Stock", no FrfPath and suffix
// "_2", the list is Sales\Stock\Stock_2.fr3, the variant with the tree node's filter name if there
// is a node, Sales\Stock\Stock.fr3, and last the class name with .fr3 and no folder. With an empty
// suffix the plain path simply appears twice.
QStringList TReportPrintPage::TemplateCandidates(bool shown)
{
    if (!m_host->Run().TemplatePath.isEmpty())
        return {m_host->Run().TemplatePath};
    TpdReportInfo &info = m_host->Run().RequireReportInfo();
    QString prefix;
    if ((!PackedMode || TemplatesOnDisk) && info.IsBin() != 1) {
        prefix = ReportsFolder;
        if (!prefix.endsWith(QLatin1Char('\\')) && !prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('\\');
    }
    const QString base = info.FrfPath().isEmpty() ? info.FormName() : info.FrfPath();
    const QString folder = info.FolderName() + QLatin1Char('\\') + info.FormName() + QLatin1Char('\\') + base;
    QStringList names{folder + m_host->Run().TemplateSuffix + QStringLiteral(".fr3")};
    if (TFormTreeNode *node = m_host->Run().TreeNode())
        names << folder + node->FilterName() + QStringLiteral(".fr3");
    names << folder + QStringLiteral(".fr3");
    QStringList candidates;
    for (QString name : names) {
        QString path = prefix + name;
        if (shown) {
            // The prefix's own separator and an empty folder name meet in a
            // doubled backslash; it is made single once.
            const int at = path.indexOf(QStringLiteral("\\\\"), std::max<qsizetype>(0, prefix.size() - 1));
            if (at >= 0)
                path.remove(at, 1);
        }
        candidates << path;
    }
    candidates << m_host->ReportClassName() + QStringLiteral(".fr3");
    return candidates;
}

// The first candidate that exists wins. When there is none, the result is false and the engine
// gets an empty template, so Prepare can still run. The shown flag is remembered because Refresh
// must load again after a hidden run.
bool TReportPrintPage::LoadTemplate(bool shown)
{
    const bool fromPack = TemplatesFromPack();
    const QStringList candidates = TemplateCandidates(shown);
    m_templateFile.clear();
    // The list is never empty, as it holds either the run's own path or at least the class name.
    // This last entry is the name shown when no file is found.
    m_lastCandidate = candidates.last();
    for (const QString &candidate : candidates) {
        if (fromPack ? KorvelBin().Exists(candidate) : DiskFilePresent(candidate)) {
            m_templateFile = candidate;
            break;
        }
    }
    m_templateLoaded = true;
    m_shown = shown;
    if (m_templateFile.isEmpty()) {
        TPrintTemplate empty;
        // A shown page gets a mark as wide as the page between its margins and a status line, both
        // naming the file. A hidden run gets just the empty template.
        if (shown) {
            empty.pageObjects.push_back(MakeFileNotFoundMark(
                m_lastCandidate, empty.page.PageWidth() - empty.page.marginLeft - empty.page.marginRight));
            m_status->setText(QStringLiteral("Файл ") + m_lastCandidate);
        }
        m_engine->SetTemplate(std::move(empty));
        m_preview->SetTemplateFile(QString());
        // Must follow the change of m_templateFile, because the visibility of the design button
        // depends on it. The same holds for the call at the end.
        ApplyEditRights();
        return false;
    }
    if (fromPack) {
        m_engine->SetTemplate(TPrintTemplate::LoadFromText(KorvelBin().GetText(m_templateFile), m_templateFile));
        m_preview->SetTemplateFile(QString());
    } else {
        const QString local = FindDiskPathNoCase(LocalFilePath(m_templateFile));
        m_engine->SetTemplate(TPrintTemplate::LoadFromFile(local));
        // The preview learns the file's path only in DeveloperMode. A template from the pack has
        // no disk file, so it gets an empty path above.
        m_preview->SetTemplateFile(::DeveloperMode ? local : QString());
    }
    m_status->clear();
    ApplyEditRights();
    return true;
}

// An IsCanEdit of 1 is the value that restricts the report to printing. A run without report info
// is not restricted.
bool TReportPrintPage::PrintOnly()
{
    TpdReportInfo *info = m_host->Run().GetReportInfo();
    return info && info->IsCanEdit() == 1;
}

// For a print-only report this turns off editing, the Excel export, saving, and the save menu with
// the export filters in it. Printing, PDF, JPEG and mail stay available. Call it again after each
// template load.
void TReportPrintPage::ApplyEditRights()
{
    const bool printOnly = PrintOnly();
    for (const char *name : {"btEditTemplate", "tbExcel", "ToolButtonFRSave"})
        if (auto *action = m_bar->findChild<QAction *>(QString::fromLatin1(name)))
            action->setEnabled(!printOnly);
    m_saveMenu->setEnabled(!printOnly);
    if (m_saveButton)
        m_saveButton->setEnabled(!printOnly);
    m_preview->SetItemEditing(!printOnly);
    if (auto *design = m_bar->findChild<QAction *>(QStringLiteral("btDesignReport")))
        design->setVisible(::DeveloperMode && !m_templateFile.isEmpty() && !TemplatesFromPack());
}

// --- preparing ---

void TReportPrintPage::Progress(int rows, const QString &caption)
{
    bool cancel = false;
    // Counts above 100 wrap into the range 0 to 99, so the bar keeps moving when the total is
    // unknown: 100 stays 100, 250 gives 50 and 300 gives 0. Without a query session no progress is
    // reported.
    if (TDMSession *session = m_host->Run().QuerySession())
        session->DoProgress(caption, rows, quint16(rows > 100 ? rows % 100 : rows), cancel);
}

// Needs a loaded template, because the variables are computed for it. Data and function handlers
// are set on each run before the engine starts, so a refresh uses the run's current datasets.
void TReportPrintPage::Prepare()
{
    GiveReportData(m_host, *m_engine, m_engine->Template());
    GiveReportFunctions(m_host, *m_engine);
    m_engine->SetProgress([this](int rows, const QString &caption) { Progress(rows, caption); });
    // The page controls wait while the engine works.
    m_preparing = true;
    m_host->SetPagesEnabled(false);
    // Gives the page controls back even when the engine raises an error; without it they would
    // stay disabled.
    const auto enable = qScopeGuard([this] {
        m_preparing = false;
        m_host->SetPagesEnabled(true);
    });
    Progress(0, TPrintEngine::ProgressPreparing);
    // The engine finishes before the preview is touched, so an error leaves the previous report on
    // screen.
    m_preview->SetReport(m_engine->Prepare());
    Progress(100, TPrintEngine::ProgressDone);
}

void TReportPrintPage::Refresh()
{
    // The template is kept between refreshes. It is loaded again after Deliver, which loads it as
    // not shown and so without the not-found mark.
    if (!m_templateLoaded || !m_shown)
        LoadTemplate(true);
    // The menu starts with two fixed entries, to file and to folder. More than two means the
    // filters are already there, and adding them again would double them.
    if (m_saveMenu->actions().size() <= 2)
        FillExportMenu();
    Prepare();
    UpdateOutlineMenu();
}

const TPreparedReport &TReportPrintPage::Report() const
{
    return m_preview->Report();
}

void TReportPrintPage::FillExportMenu()
{
    for (TPrintExportFilter *filter : TPrintExportFilters::Instance().Filters()) {
        QAction *item = m_saveMenu->addAction(filter->Description() + QStringLiteral("..."));
        item->setData(filter->Index());
        // The slot keeps the filter's index, not its pointer, and RunExportFilter looks the filter
        // up again at each click.
        const int index = filter->Index();
        connect(item, &QAction::triggered, this, [this, index] { Guarded([this, index] { RunExportFilter(index); }); });
    }
}

// Collapsing and expanding make sense only with at least one drill-down group header, so both
// entries are disabled for a template without one.
void TReportPrintPage::UpdateOutlineMenu()
{
    bool drillDown = false;
    for (const TPrintBand &band : m_engine->Template().bands)
        drillDown = drillDown || (band.kind == TPrintBandKind::GroupHeader && band.drillDown);
    for (QAction *action : m_outlineMenu->actions())
        action->setEnabled(drillDown);
}

void TReportPrintPage::CollapseAll()
{
    m_engine->ClearDrillDownStates();
    m_preview->CollapseAll();
}

void TReportPrintPage::ExpandAll()
{
    m_engine->ClearDrillDownStates();
    m_preview->ExpandAll();
}

void TReportPrintPage::ZoomBoxChanged(const QString &text)
{
    QString number = text;
    number.replace(QLatin1Char('%'), QLatin1Char(' '));
    number.remove(QLatin1Char(' '));
    if (number.isEmpty())
        return;
    bool ok = false;
    const double percent = number.toDouble(&ok);
    if (!ok || percent <= 0)
        throw Exception(QStringLiteral("\"%1\" не является масштабом").arg(text));
    m_preview->SetZoom(percent / 100);
}

// --- archive ---

TObjectID TReportPrintPage::SavePreparedReport(const QString &operation)
{
    return m_host->Run().SaveArchiveRecord(operation,
                                           [this](const QString &path) { TPreparedFile::Save(Report(), path); });
}

void TReportPrintPage::SaveToFolder()
{
    // Checked before the transaction starts, so a missing folder setting leaves no record behind.
    if (ReportsFolderSave.isEmpty())
        throw Exception(NoArchiveFolder);
    TDMSession *session = m_host->Run().Session();
    TTransactionGuard transaction(session);
    TFWPtr<TpdReports> record = MakeOwned(m_host->Run().NewArchiveRecord(QStringLiteral("Печать")));
    // Saved before the dialog opens, because the dialog edits an existing record and the code
    // below reads it again by its ID. If the user does not save, the record is deleted in the same
    // transaction.
    record->Save();
    TParamsEdit params;
    params.EditObject = record.get();
    params.EditMode = emEdit;
    params.Session = session;
    params.TreeNode = m_host->Run().TreeNode();
    if (ExecuteEditDialog(TFormFlowReportsDlg::Class(), &params) == erSaved) {
        // The folder and the name may have changed in the dialog.
        TFWPtr<TpdReports> saved(TPDObject::CreateById<TpdReports>(session, record->GetID()));
        // The file is written before Commit, so an error while writing keeps the commit from being
        // reached.
        TPreparedFile::Save(Report(), TReportRun::PreparedPath(*saved));
    } else {
        record->Delete();
    }
    transaction.Commit();
}

void TReportPrintPage::SaveToFile()
{
    SavePreparedReportAs(this, Report());
}

// --- exports ---

QString TReportPrintPage::ExportFileBase()
{
    QString base = m_host->Run().RequireReportInfo().Name() + m_host->Run().FileSuffix;
    const int slash = base.indexOf(QLatin1Char('\\'));
    if (slash >= 0)
        base.remove(slash, 1);
    return base;
}

// False means the user cancelled; otherwise the result is the filter's own. The chosen name stays
// in the filter afterwards, and ExportNamed reads it from there.
bool TReportPrintPage::ExportThrough(TPrintExportFilter &filter, const QString &fileName)
{
    // The export's own dialog, under the name the report suggests.
    int filterIndex = 1;
    QString chosen =
        ListFileDialogs().SaveFileIn(this, fileName, filter.Description() + QStringLiteral("|*") + filter.Extension(),
                                     filterIndex, filter.WithExtension(LocalFilePath(fileName)));
    if (chosen.isEmpty())
        return false;
    // The dialog may return a folder. The suggested file name is then put into it: the folder
    // /tmp/out and the name Stock give /tmp/out/Stock, before the extension is added.
    if (QFileInfo(chosen).isDir())
        chosen += QLatin1Char('/') + QFileInfo(LocalFilePath(fileName)).fileName();
    filter.SetFileName(filter.WithExtension(chosen));
    return filter.Export(Report(), this);
}

void TReportPrintPage::ExportWith(const QString &operation, TPrintExportFilter *filter)
{
    ExportNamed(operation, filter, ExportFileBase());
}

// Returns the name of the exported file, or an empty string when the export was cancelled or
// failed. A missing filter raises the error before anything is archived.
QString TReportPrintPage::ExportNamed(const QString &operation, TPrintExportFilter *filter, const QString &fileName)
{
    if (!filter)
        throw Exception(QStringLiteral("Экспорт \"%1\" недоступен").arg(operation));
    // Archived before the file dialog appears, so cancelling the export does not take the archive
    // record back.
    SavePreparedReport(operation);
    TFilterScope scope(*filter);
    SetPrintOnly(*filter, PrintOnly());
    m_preview->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { m_preview->setUpdatesEnabled(true); });
    if (!ExportThrough(*filter, fileName))
        return QString();
    // The result is built before the scope is destroyed, so the caller gets the chosen name and
    // not the restored one.
    return filter->FileName();
}

void TReportPrintPage::ExportExcel()
{
    ExportWith(QStringLiteral("Экспорт в Excel"), TPrintExportFilters::Instance().Find<TPrintExcelExport>());
}

void TReportPrintPage::ExportPdf()
{
    ExportWith(QStringLiteral("Экспорт в PDF"), TPrintExportFilters::Instance().Find<TPrintPdfExport>());
}

void TReportPrintPage::ExportJpeg()
{
    ExportWith(QStringLiteral("Экспорт в JPEG"), TPrintExportFilters::Instance().FindImage(QStringLiteral("jpeg")));
}

void TReportPrintPage::PrintReport()
{
    // As with the exports, the record is made first and stays even if the user cancels the print
    // dialog.
    SavePreparedReport(QStringLiteral("Печать"));
    PrintPreparedReport(Report(), true, this);
}

void TReportPrintPage::RunExportFilter(int filterIndex)
{
    TPrintExportFilter *filter = TPrintExportFilters::Instance().Find(filterIndex);
    // Unlike ExportNamed, a filter that can no longer be found is passed over without an error.
    if (!filter)
        return;
    SavePreparedReport(filter->Description() + QStringLiteral("..."));
    TFilterScope scope(*filter);
    SetPrintOnly(*filter, PrintOnly());
    // Clears the name left in the shared filter. It has to come before AddressMail, which gives
    // the mail filter its attachment name.
    filter->SetFileName(QString());
    AddressMail(*filter, m_host);
    filter->Export(Report(), this);
}

// --- the hidden entries ---

void TReportPrintPage::Deliver(IReportPageHost *host, int extra, const QString &pdfFolder, const QString &pdfFileName,
                               bool showDialog)
{
    TReportPrintPage *page = host->PrintView();
    page->LoadTemplate(false);
    page->Prepare();
    const TPreparedReport &report = page->Report();
    auto &filters = TPrintExportFilters::Instance();
    // With ask the user confirms the name in the filter's dialog. Without it the export goes
    // straight to the given path and gets no parent window, as the page may not be on screen.
    const auto exportTo = [&](TPrintExportFilter *filter, const QString &fileName, bool ask) {
        if (!filter)
            throw Exception(QStringLiteral("Экспорт недоступен"));
        TFilterScope scope(*filter);
        SetPrintOnly(*filter, page->PrintOnly());
        if (ask) {
            page->ExportThrough(*filter, fileName);
            return;
        }
        filter->SetFileName(filter->WithExtension(LocalFilePath(fileName)));
        filter->Export(report, nullptr);
    };
    if (!pdfFileName.isEmpty()) {
        exportTo(filters.Find<TPrintPdfExport>(), pdfFolder + QLatin1Char('\\') + pdfFileName + QStringLiteral(".pdf"),
                 showDialog);
        return;
    }
    switch (extra) {
    case 1: exportTo(filters.Find<TPrintPdfExport>(), page->ExportFileBase(), true); break;
    case 2: exportTo(filters.Find<TPrintExcelExport>(), page->ExportFileBase(), true); break;
    case 3: {
        auto *mail = filters.Find<TPrintMailExport>();
        if (!mail)
            throw Exception(TPrintMailExport::NotSetUp);
        // Mail does not go through exportTo, since it needs a subject and a session instead of a
        // chosen file. The scope must exist before AddressMail, so that the session is dropped
        // again afterwards.
        TFilterScope scope(*mail);
        AddressMail(*mail, host);
        mail->SetPrintOnly(page->PrintOnly());
        mail->Export(report, nullptr);
        break;
    }
    default: PrintPreparedReport(report, false, nullptr); break;
    }
}
