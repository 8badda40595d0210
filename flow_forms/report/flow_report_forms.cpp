/*
 * Builds two kinds of report form: TFormBaseReport shows a list of objects as a grid, a printed
 * template and a chart, and TFormBaseReportFast fills a printed template from a scripted query. In
 * both, m_page is the accepted page and the tabs follow it: leaving the settings page checks the
 * settings, and entering a data page reads the data when DataStale is set. Templates see the rows
 * as "FDataset". The entry functions at the end of each part rely on one order: create the form,
 * set its session and parameters, choose its start page, then run it.
 */
#include "report/flow_report_forms.h"

#include "db/db_dialect.h"
#include "editors/qrb_edits.h"
#include "report/flow_report_chart_page.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_print_page.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_pdlist.h"
#include "grid/grid_layout.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "list/list_export.h"
#include "list/list_services.h"
#include "print/print_designer.h"
#include "print/print_engine.h"
#include "print/print_preview.h"
#include "print/print_template.h"
#include "reference_pickers.h"
#include "rs_storage.h"
#include "settings/fw_shared_path.h"
#include "shell_session.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>

namespace {

// The designer edits the template file the form read (developers only).
void ShowDesignerFor(QWidget *form, TPrintPreview *preview, const QString &fileName)
{
    // An empty file name switches the designer off: the button is hidden and DesignFormTemplate
    // returns at once. That is the case outside developer mode and on forms marked "noDesigner".
    const QString file = DeveloperMode && !form->property("noDesigner").toBool() ? fileName : QString();
    preview->SetTemplateFile(file);
    if (auto *design = form->findChild<QAction *>(QStringLiteral("btDesignReport")))
        design->setVisible(!file.isEmpty());
}

} // namespace

namespace {

// Most names one title may expand: values that keep making new names end there.
constexpr int MaxTitleExpansions = 1000;

const QString ConfigSection = QStringLiteral("\\Config\\");

QString RegularCase(const QString &text)
{
    return text.toCaseFolded();
}

// The template of a file: our XML, read from the pack or the disk.
TPrintTemplate ReadTemplate(const QString &fileName, bool fromPack)
{
    if (fromPack)
        return TPrintTemplate::LoadFromText(ReadSharedText(fileName), fileName);
    return TPrintTemplate::LoadFromFile(FindDiskPathNoCase(fileName));
}

// The variables of a form's templates: the ones the form answers first, then
// the report forms' common ones.
std::function<bool(const QString &name, QVariant &value)>
TemplateVariables(TFormBaseReportBase *form, std::function<bool(const QString &name, QVariant &value)> own)
{
    // The form's own answer wins over a common variable of the same name. The common value goes
    // through a local variable, so value stays untouched when neither source knows the name.
    return [form, own = std::move(own)](const QString &name, QVariant &value) {
        if (own(name, value))
            return true;
        QVariant common;
        form->GetReportVariable(name, common);
        if (!common.isValid())
            return false;
        value = common;
        return true;
    };
}

// The functions of a form's templates: the form's own, then the report forms'
// common ones (then the registered functions). The common names are the
// template's even where a report script has a function of the same name
// (IntToText).
void GiveTemplateFunctions(TFormBaseReportBase *form, TPrintEngine &engine)
{
    engine.SetFunctionHandler(
        [form](const TPrintFunctionCall &call, QVariant &value) { return form->AnswerTemplateFunction(call, value); },
        TFormBaseReportBase::ReportFunctionNames());
}

std::unique_ptr<TPrintEngine> MakeEngine(TFormBaseReportBase *form, TPrintTemplate printTemplate,
                                         std::function<bool(const QString &name, QVariant &value)> own)
{
    auto engine = std::make_unique<TPrintEngine>(std::move(printTemplate));
    // Both handlers keep a bare pointer to the form, so the engine must not outlive it.
    engine->SetVariableHandler(TemplateVariables(form, std::move(own)));
    GiveTemplateFunctions(form, *engine);
    return engine;
}

// The designer on the template the preview shows, with the form's rows as
// "FDataset" and its variables for the designer's preview; a saved template
// is read again and shown.
void DesignFormTemplate(TFormBaseReportBase *form, TPrintPreview *preview, TDataSet *data,
                        std::function<bool(const QString &name, QVariant &value)> own,
                        const std::function<void(const QString &fileName)> &reload)
{
    if (preview->TemplateFile().isEmpty())
        return;
    const QString file = FindDiskPathNoCase(preview->TemplateFile());
    const bool saved = DesignPrintTemplate(file, form, [&](TPrintDesigner &designer) {
        if (data)
            designer.SetDataset(QStringLiteral("FDataset"), data);
        designer.SetVariableHandler(TemplateVariables(form, std::move(own)));
        designer.SetEngineSetup([form](TPrintEngine &engine) { GiveTemplateFunctions(form, engine); });
    });
    // Without a save the engine and the preview stay as they are. After one they still hold the
    // old template, so the file is loaded again.
    if (saved)
        reload(file);
}

} // namespace

// Replaces each "[name]" in the title by its value, which may itself hold further names. A name is
// expanded once only: if X stands for "[x]1", the title "[X]" becomes "[x]1", the second round
// finds x already expanded and skips it, and the text stays so. Without that list a value naming
// itself would grow until the round limit.
QString ExpandReportTitle(const QString &title, const std::function<QString(const QString &name)> &valueOf)
{
    QString text = title;
    QStringList expanded;
    qsizetype from = 0;
    for (int round = 0; round < MaxTitleExpansions; ++round) {
        const qsizetype open = text.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        if (name.isEmpty() || expanded.contains(RegularCase(name))) {
            // Nothing to expand here: the search goes on behind it.
            from = close + 1;
            continue;
        }
        expanded << RegularCase(name);
        // All occurrences of the name are replaced at once, in whatever case they are written. The
        // search then starts again from the beginning, because the value may have put new names
        // before the next bracket.
        text.replace(QLatin1Char('[') + name + QLatin1Char(']'), valueOf(name), Qt::CaseInsensitive);
        from = 0;
    }
    return text;
}

// A null result accepts the name, and a non-null one refuses it. Callers must test isNull, not
// isEmpty, to tell the two apart.
QString ReportSheetNameRefusal(const QString &name, const QStringList &tabs, int exceptIndex)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("");
    for (int i = 0; i < tabs.size(); ++i) {
        // exceptIndex is the tab being renamed, which may keep its own name; a new sheet passes
        // -1, so every tab is compared. The comparison is exact, so names differing only in case
        // are both allowed.
        if (i != exceptIndex && tabs.at(i) == trimmed)
            return QStringLiteral("Лист с таким названием уже существует");
    }
    return QString();
}

// --- TFormBaseReport ---

TFormBaseReport::TFormBaseReport(QWidget *owner)
    : TFormBaseReportBase(owner), m_pages(new QTabWidget(this)), m_settings(new QWidget), m_titlePanel(new QWidget),
      m_memo(new QTextEdit(m_titlePanel)), m_grid(new TGridView), m_listSet(new TReportSheetTabs),
      m_preview(new TPrintPreview), m_chart(new TReportChartPage), m_dataset(std::make_unique<TPDListDataset>())
{
    setWindowTitle(QStringLiteral("Отчет"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // The tabs are added in the order of rpSettings, rpGrid, rpTemplate and rpChart, because those
    // constants are used directly as tab indexes. A page put in between would shift all of them.
    m_settings->setObjectName(QStringLiteral("TabSheetSetting"));
    m_pages->addTab(m_settings, QStringLiteral("Настройка"));

    auto *report = new QWidget;
    report->setObjectName(QStringLiteral("TabSheetReport"));
    auto *reportLayout = new QVBoxLayout(report);
    auto *toolbar = new QToolBar(report);
    toolbar->setObjectName(QStringLiteral("ToolBarReport"));
    reportLayout->addWidget(toolbar);
    m_titlePanel->setObjectName(QStringLiteral("PanelTitle"));
    auto *titleLayout = new QVBoxLayout(m_titlePanel);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    m_memo->setObjectName(QStringLiteral("MemoPanel1"));
    m_memo->setReadOnly(true);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    titleLayout->addWidget(m_memo);
    m_titlePanel->setFixedHeight(60);
    reportLayout->addWidget(m_titlePanel);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    reportLayout->addWidget(m_grid, 1);
    m_listSet->setObjectName(QStringLiteral("ListSet"));
    m_listSet->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listSet->setMovable(true);
    reportLayout->addWidget(m_listSet);
    m_pages->addTab(report, QStringLiteral("Отчет"));

    auto *templatePage = new QWidget;
    templatePage->setObjectName(QStringLiteral("TabSheetFastReport"));
    auto *templateLayout = new QVBoxLayout(templatePage);
    m_preview->setObjectName(QStringLiteral("frPreview"));
    templateLayout->addWidget(CreateTemplatePageBar(
        this, m_preview, [this] { ActRefreshExecute(); },
        [this] {
            DesignFormTemplate(
                this, m_preview, m_dataset.get(),
                [this](const QString &name, QVariant &value) { return GetTemplateVariable(name, value); },
                [this](const QString &file) {
                    LoadTemplate(file);
                    ShowTemplate();
                });
        }));
    templateLayout->addWidget(m_preview);
    m_pages->addTab(templatePage, QStringLiteral("Типовой отчет"));

    m_chart->setObjectName(QStringLiteral("TabSheetChart"));
    m_chart->SetRefreshHandler([this] { ActRefreshExecute(); });
    m_pages->addTab(m_chart, QStringLiteral("График"));

    m_dataset->SetStringWidth(100);
    CreateActions();
    // The toolbar takes only the actions marked for it by CreateActions. The others are reached
    // through the context menus of the title and the sheet tabs, or through code.
    for (QAction *action : actions()) {
        if (action->property("toolbar").toBool())
            toolbar->addAction(action);
    }

    // The tab has already changed when this signal comes. If SetActivePage refuses the new page,
    // the tab is put back to m_page with signals blocked, so that the return does not count as
    // another page change.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_switching)
            return;
        Guarded([&] {
            if (!SetActivePage(index)) {
                const QSignalBlocker blocker(m_pages);
                m_pages->setCurrentIndex(m_page);
            }
        });
    });
    connect(m_listSet, &QTabBar::currentChanged, this, [this](int index) { Guarded([&] { SheetChanged(index); }); });
    // m_sheet is an index, so it has to follow a tab the user drags to another place. Otherwise
    // settings would be saved under the name of its neighbour.
    connect(m_listSet, &QTabBar::tabMoved, this, [this](int, int to) { m_sheet = to; });
    connect(m_listSet, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(Action(QStringLiteral("NewSheet")));
        menu.addAction(Action(QStringLiteral("RenameSheet")));
        menu.addAction(Action(QStringLiteral("DeleteSheet")));
        menu.exec(m_listSet->mapToGlobal(pos));
    });
    connect(m_memo, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu;
        menu.addAction(Action(QStringLiteral("EditTitle")));
        menu.addAction(Action(QStringLiteral("DefaultTitle")));
        menu.exec(m_memo->mapToGlobal(pos));
    });
    // The filter lets eventFilter see the title memo lose its focus, which ends title editing.
    m_memo->installEventFilter(this);
}

TFormBaseReport::~TFormBaseReport()
{
    // The grid is a child widget and is destroyed by the QWidget base, after the dataset and the
    // list are gone. It is therefore detached here first, and the dataset lets go of the list
    // before either is freed.
    m_grid->SetDataSet(nullptr);
    m_dataset->Close();
    m_dataset->SetPDList(nullptr);
}

void TFormBaseReport::CreateActions()
{
    auto add = [this](const char *name, const QString &caption, const QString &hint, std::function<void()> handler,
                      const QKeySequence &keys = {}, bool toolbar = true) {
        // Each action is a direct child of the form, which Action relies on, and is added to the
        // form itself, so that its shortcut works even when it is on no toolbar.
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(hint.isEmpty() ? caption : hint);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setProperty("toolbar", toolbar);
        addAction(action);
        // Checkable actions pass no handler. The caller connects their toggled signal instead, so
        // that a setChecked from code also reaches the grid or the title.
        if (handler)
            connect(action, &QAction::triggered, this, [handler = std::move(handler)] { Guarded(handler); });
        return action;
    };
    add("ActSave", QStringLiteral("Сохранить"), QStringLiteral("Сохранить в файл"), [this] { SaveExecute(); });
    add(
        "ActPreview", QStringLiteral("Просмотр"), QStringLiteral("Просмотр перед печатью"),
        [this] { PreviewPrintout(this, [this](QPrinter *printer) { PrintGrid(printer); }); }, QKeySequence(Qt::Key_F9));
    add("ActPageSetup", QStringLiteral("Настойка страниц"), QStringLiteral("Настройка страниц"),
        [this] { EditReportPageSettings(this, GridPageSettings); });
    add("ActPrintSetup", QStringLiteral("Настройка принтера"), QString(), [this] {
        // Accepting the printer dialog prints the grid at once with the printer just chosen;
        // cancelling prints nothing.
        QPrinter printer(QPrinter::HighResolution);
        if (ChooseReportPrinter(this, printer, GridPrinterSettings))
            PrintGrid(&printer);
    });
    add("ActionBestFit", QStringLiteral("Автоподбор всех колонок"), QString(), [this] { m_grid->BestFit(-1); });
    add("ActFullCollaps", QStringLiteral("Свернуть таблицу"), QString(), [this] { m_grid->Model()->CollapseAll(); });
    add("ActFullExpand", QStringLiteral("Развернуть таблицу"), QString(), [this] { m_grid->Model()->ExpandAll(); });
    QAction *filter = add(
        "ActFilter", QStringLiteral("Фильтр"), QStringLiteral("Включение/выключения режима фильтра."),
        [this] { m_grid->Model()->SetFiltersEnabled(!m_grid->Model()->FiltersEnabled()); }, QKeySequence(Qt::Key_F11));
    filter->setCheckable(true);
    add(
        "ActRefresh", QStringLiteral("Обновить"), QString(), [this] { ActRefreshExecute(); },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    QAction *grouping = add("ToolButtonGrouping", QString(), QStringLiteral("Поле для группировки"), nullptr);
    grouping->setCheckable(true);
    connect(grouping, &QAction::toggled, m_grid, &TGridView::SetShowGroupPanel);
    QAction *footer = add("ToolButtonFooter", QString(), QStringLiteral("Показывать итоговую сумму"), nullptr);
    footer->setCheckable(true);
    connect(footer, &QAction::toggled, m_grid, &TGridView::SetShowFooter);
    QAction *groupSum =
        add("ToolButtonGroupSum", QString(), QStringLiteral("Показывать суммы по группировкам"), nullptr);
    groupSum->setCheckable(true);
    add(
        "pmShowPD", QStringLiteral("Показать ПД"), QString(), [this] { ShowPDExecute(); }, {}, false);
    add(
        "NewSheet", QStringLiteral("Новый лист"), QString(), [this] { NewSheet(); }, {}, false);
    add(
        "RenameSheet", QStringLiteral("Переименовать"), QString(), [this] { RenameSheet(); }, {}, false);
    add(
        "DeleteSheet", QStringLiteral("Удалить"), QString(), [this] { DeleteSheet(); }, {}, false);
    QAction *editTitle = add("EditTitle", QStringLiteral("Изменить заголовок"), QString(), nullptr, {}, false);
    editTitle->setCheckable(true);
    connect(editTitle, &QAction::toggled, this, [this](bool on) { Guarded([&] { SetTitleEditing(on); }); });
    add(
        "DefaultTitle", QStringLiteral("Заголовок по умолчанию"), QString(), [this] { DefaultTitleExecute(); }, {},
        false);
}

QAction *TFormBaseReport::Action(const QString &name) const
{
    // Looks at direct children only, so an action of the same name on one of the pages' own
    // toolbars is not picked up by mistake.
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TFormBaseReport::FormCreate()
{
    TFormBaseReportBase::FormCreate();
    // Whatever text the memo holds at this moment, for example put there by a derived form's
    // constructor, becomes the default title. Names in brackets are kept in it, and SetTitle shows
    // them expanded.
    DefaultTitle = m_memo->toPlainText();
    SetTitle(DefaultTitle);
    // Nothing has been read yet, so the first data page entered must run the refresh.
    DataStale = true;
    m_pages->setCurrentIndex(rpSettings);
    m_listSet->SetTabs({QStringLiteral("Все")});
    const int visible = GetVisiblePages();
    // The tabs are hidden and not removed, so the page constants stay valid as indexes whatever
    // pages the form shows.
    m_pages->setTabVisible(rpGrid, visible & PageGridBit);
    m_pages->setTabVisible(rpTemplate, visible & PageTemplateBit);
    m_pages->setTabVisible(rpChart, visible & PageChartBit);
    VariantName.clear();
    if (GetSession())
        CreateEmptyReportList();
}

void TFormBaseReport::SetSessions(TDMSession *session, TDMSession *querySession)
{
    // The base takes the new session first, because CreateEmptyReportList creates its list on
    // GetSession().
    TFormBaseReportBase::SetSessions(session, querySession);
    CreateEmptyReportList();
}

void TFormBaseReport::CreateEmptyReportList()
{
    const TPDClass *rowClass = GetPDObjectClass();
    if (rowClass) {
        // A form without a list class of its own gets the plain TPDList. A form without a row
        // class leaves the dataset as it is.
        const TPDListClass &listClass = GetPDListClass() ? *GetPDListClass() : TPDList::Class();
        ReportList.reset(listClass.Create(GetSession(), rowClass));
        m_dataset->SetPDList(ReportList.get());
    }
}

void TFormBaseReport::FormShow()
{
    TFormBaseReportBase::FormShow();
    // The sheet list is the form's own state, read once its storage is: written as it closes.
    if (!m_sheetsRead && rsStorage) {
        // The stored tabs are read once only. Showing the form a second time must not replace
        // sheets the user has added or moved since.
        m_sheetsRead = true;
        const QStringList tabs = rsStorage->ReadString(QStringLiteral("\\ListSet.Tabs"), QString())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With signals blocked, filling the tabs does not run SheetChanged. The sheet's settings
        // are loaded later, when EnterPage opens the grid page.
        const QSignalBlocker blocker(m_listSet);
        if (!tabs.isEmpty())
            m_listSet->SetTabs(tabs);
        m_listSet->SetTabIndex(rsStorage->ReadInteger(QStringLiteral("\\ListSet.TabIndex"), 0));
    }
    if (GetVisiblePages() & PageTemplateBit) {
        const QString file = FindTemplateFile();
        if (!file.isEmpty())
            LoadTemplate(file);
    }
    // StartOnDataPages sets the page without entering it, so the page is entered here, once the
    // storage and the template are in place. A form that opens on its settings has nothing to read
    // yet.
    if (m_page != rpSettings)
        EnterPage(m_page);
}

bool TFormBaseReport::FormKey(QKeyEvent *event)
{
    // Alt+PageUp steps forward and Alt+PageDown steps back. Both count as handled even when no
    // page change follows.
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        Guarded([&] { StepPage(event->key() == Qt::Key_PageUp); });
        return true;
    }
    return TFormBaseReportBase::FormKey(event);
}

void TFormBaseReport::closeEvent(QCloseEvent *event)
{
    // The page is left before the base closes the form, while the grid and the storage can still
    // be used to save the current sheet. Passing true means that bad settings cannot keep the form
    // open.
    Guarded([&] { LeavePage(m_page, true); });
    if (rsStorage) {
        rsStorage->WriteString(QStringLiteral("\\ListSet.Tabs"), m_listSet->Tabs().join(QLatin1Char('\n')));
        rsStorage->WriteInteger(QStringLiteral("\\ListSet.TabIndex"), m_listSet->currentIndex());
    }
    TFormBaseReportBase::closeEvent(event);
}

bool TFormBaseReport::eventFilter(QObject *watched, QEvent *event)
{
    // Clicking anywhere else finishes the edit and stores the text as the new title. The event
    // itself still goes on to the base.
    if (watched == m_memo && event->type() == QEvent::FocusOut && m_titleEditing)
        Guarded([this] { SetTitleEditing(false); });
    return TFormBaseReportBase::eventFilter(watched, event);
}

void TFormBaseReport::StartOnDataPages()
{
    m_pages->setTabVisible(rpSettings, false);
    m_pages->setTabVisible(rpGrid, false);
    // The first data page left is the one the form opens on; no settings to check.
    for (int page : {rpTemplate, rpChart}) {
        if (PageVisible(page)) {
            // m_page is set directly and the tab signal is blocked, so LeavePage and EnterPage do
            // not run here. The caller can still set parameters or load a template before FormShow
            // enters the page.
            m_page = page;
            const QSignalBlocker blocker(m_pages);
            m_pages->setCurrentIndex(page);
            return;
        }
    }
}

int TFormBaseReport::ActivePage() const
{
    return m_page;
}

bool TFormBaseReport::PageVisible(int page) const
{
    return page >= 0 && page < m_pages->count() && m_pages->isTabVisible(page);
}

bool TFormBaseReport::SetActivePage(int page)
{
    // Asking for the current page succeeds without entering it again, and a hidden or unknown page
    // is refused.
    if (page == m_page || !PageVisible(page))
        return page == m_page;
    // The old page is left while m_page still names it, because SaveListSettings stores the grid's
    // layout only while m_page is rpGrid. A refusal changes nothing.
    if (!LeavePage(m_page, false))
        return false;
    m_page = page;
    {
        const QSignalBlocker blocker(m_pages);
        m_pages->setCurrentIndex(page);
    }
    // m_page must be the new page by now, since ActRefreshExecute uses it to decide which page to
    // bring up to date.
    EnterPage(page);
    return true;
}

void TFormBaseReport::StepPage(bool forward)
{
    // Stepping back ends at the settings page, while stepping forward from the last page wraps
    // round to the first.
    if (!forward && m_page == rpSettings)
        return;
    const int count = m_pages->count();
    for (int step = 1; step <= count; ++step) {
        // Adding count - step moves back without a negative remainder: with 4 pages, one step back
        // from page 2 is (2 + 3) % 4 = 1, and one step forward from page 3 is (3 + 1) % 4 = 0.
        // Hidden pages are passed over.
        const int page = (m_page + (forward ? step : count - step)) % count;
        if (PageVisible(page)) {
            SetActivePage(page);
            return;
        }
    }
}

bool TFormBaseReport::LeavePage(int page, bool closing)
{
    // A negative m_sheet means that no sheet has been loaded into the grid, so there are no
    // settings to save.
    if (page == rpGrid && m_sheet >= 0)
        SaveListSettings(m_listSet->tabText(m_sheet));
    if (page == rpSettings) {
        // The focused editor posts its value as the focus leaves it.
        QWidget *focused = QApplication::focusWidget();
        if (focused && m_settings->isAncestorOf(focused))
            focused->clearFocus();
        // The check runs after the focus has left, so that it sees the value just typed. False
        // here keeps the user on the settings page; a closing form skips the check.
        if (!closing && !CheckSettings())
            return false;
    }
    return true;
}

void TFormBaseReport::AttachDataset(int page)
{
    // The grid and the template engine work on the same dataset, so only the one whose page is
    // open is attached to it. The chart page keeps the grid attached as well.
    m_grid->SetDataSet(page == rpGrid || page == rpChart ? m_dataset.get() : nullptr);
    if (m_engine)
        m_engine->SetDataset(QStringLiteral("FDataset"), page == rpTemplate ? m_dataset.get() : nullptr);
}

void TFormBaseReport::EnterPage(int page)
{
    AttachDataset(page);
    if (page == rpSettings)
        return;
    // The first data page entered after the data became stale reads them, and the refresh also
    // redraws that page. Later entries reuse the rows and only show them again.
    if (DataStale) {
        DataStale = false;
        ActRefreshExecute();
    } else if (page == rpTemplate) {
        ShowTemplate();
    } else if (page == rpChart) {
        UpdateChartPage();
    }
    if (page == rpGrid) {
        // On the first visit to the grid page no sheet is loaded yet, so the tab selected at that
        // moment becomes the loaded one. The settings come after the refresh, because
        // LoadListSettings does nothing while the dataset is closed.
        if (m_sheet < 0)
            m_sheet = m_listSet->currentIndex();
        if (m_sheet >= 0)
            LoadListSettings(m_listSet->tabText(m_sheet));
    }
}

// The base answer is false, so a form whose settings page may be left has to override this.
// TFormBaseReportPeriodDat calls it for the period check alone and then gives its own answer.
bool TFormBaseReport::CheckSettings()
{
    if (UsesPeriod())
        CheckPeriod(GetDateFrom(), GetDateTo());
    return false;
}

void TFormBaseReport::BuildReportList()
{
    // Reached only for a report kind other than 0 in a form that does not override this method.
    // Kind 0 is read by filter and needs no override.
    throw EAbstractError(
        QStringLiteral("Абстрактная ошибка: %1.BuildReportList").arg(QString::fromLatin1(metaObject()->className())));
}

void TFormBaseReport::RefreshData()
{
    // The guard turns the controls on again even if building the list throws.
    m_dataset->DisableControls();
    const auto enable = qScopeGuard([this] { m_dataset->EnableControls(); });
    // The dataset must be closed and must let go of the list before the list is freed, since it
    // holds only a bare pointer to it.
    m_dataset->Close();
    m_dataset->SetPDList(nullptr);
    ReportList.reset();
    // Kind 0 reads the row class through the form's own filter condition. Any other kind leaves it
    // to BuildReportList to fill ReportList.
    if (ReportKind != 0) {
        BuildReportList();
    } else if (const TPDClass *rowClass = GetPDObjectClass()) {
        ReportList.reset(TPDList::CreateByFilter(GetSession(), GetListCondition(), rowClass));
    }
    m_dataset->SetPDList(ReportList.get());
    // ReportList stays null when kind 0 has no row class. The dataset then remains closed, and
    // code that uses the rows has to test Active first.
    if (ReportList)
        m_dataset->Open();
}

void TFormBaseReport::ActRefreshExecute()
{
    // The current row's ID is taken before RefreshData closes the dataset. An invalid value stands
    // for no current row, and nothing is looked up afterwards.
    const QVariant current = m_dataset->Active() && !m_dataset->IsEmpty()
                                 ? m_dataset->FieldByName(QStringLiteral("ID"))->AsVariant()
                                 : QVariant();
    RefreshData();
    if (m_page == rpTemplate)
        ShowTemplate();
    else if (m_page == rpGrid)
        m_grid->Model()->ExpandAll();
    else if (m_page == rpChart)
        UpdateChartPage();
    // The row is looked for last, after the page has been redrawn from the same dataset. If it is
    // no longer among the rows, the refresh still stands.
    if (m_dataset->Active() && !m_dataset->IsEmpty() && current.isValid())
        m_dataset->Locate(QStringLiteral("ID"), current);
}

void TFormBaseReport::UpdateChartPage()
{
    m_chart->UpdateChartPage();
}

// --- title ---

void TFormBaseReport::SetTitle(const QString &text)
{
    if (text != TitleText)
        TitleText = text;
    // During an edit the memo holds the raw title with its bracketed names, so it is not
    // overwritten; the expanded text appears when the edit ends.
    if (!m_titleEditing)
        m_memo->setPlainText(ExpandTitle());
}

QString TFormBaseReport::ExpandTitle()
{
    return ExpandReportTitle(TitleText, [this](const QString &name) { return GetTitleValue(name); });
}

void TFormBaseReport::SetTitleEditing(bool editing)
{
    // An edit can be ended by the menu action, by the loss of focus and by saving or loading a
    // sheet, so a second call for the same state must do nothing.
    if (editing == m_titleEditing)
        return;
    m_titleEditing = editing;
    m_memo->setReadOnly(!editing);
    QPalette palette = m_memo->palette();
    palette.setColor(QPalette::Base,
                     editing ? QColor(Qt::white) : palette.color(QPalette::Inactive, QPalette::Highlight));
    palette.setColor(QPalette::Text, editing ? QColor(Qt::black) : QColor(Qt::white));
    m_memo->setPalette(palette);
    if (editing) {
        // The user edits TitleText with its names in brackets, not the expanded text. Otherwise
        // the values of the moment would be stored in place of the names.
        m_memo->setPlainText(TitleText);
        return;
    }
    // The edit may have ended without the menu, so the action is unchecked here. Blocking its
    // signals keeps toggled from calling this method again.
    const QSignalBlocker blocker(Action(QStringLiteral("EditTitle")));
    Action(QStringLiteral("EditTitle"))->setChecked(false);
    // m_titleEditing is already false here, so SetTitle both stores the raw text and shows it
    // expanded.
    SetTitle(m_memo->toPlainText());
}

// --- sheets ---

QString TFormBaseReport::SheetSection(const QString &sheet) const
{
    // Each sheet has a section of its own named after its tab: sheet "Все" is kept under
    // "\Config\Все" and its grid layout under "\Config\Все\DBGrid".
    return ConfigSection + sheet;
}

QString TFormBaseReport::CurrentSheet() const
{
    return m_listSet->currentIndex() < 0 ? QString() : m_listSet->tabText(m_listSet->currentIndex());
}

void TFormBaseReport::SaveListSettings(const QString &sheet)
{
    if (!m_dataset->Active() || !rsStorage)
        return;
    const QString section = SheetSection(sheet);
    // The layout is written only while the grid page is open. From the other pages the title and
    // its height are still stored.
    if (m_page == rpGrid)
        m_grid->SaveLayout().SaveToStorage(*rsStorage, section + QStringLiteral("\\DBGrid"));
    rsStorage->WriteString(section + QStringLiteral("\\dxPrintStyleManager"),
                           QString::fromUtf8(TReportPageSettings().ToText()));
    rsStorage->WriteString(section + QStringLiteral("\\dxComponentPrinter"),
                           QString::fromUtf8(TReportPrinterSettings().ToText()));
    // The edit is ended first, because it is SetTitleEditing that copies the typed text into
    // TitleText, which is written next.
    if (m_titleEditing)
        SetTitleEditing(false);
    rsStorage->WriteString(section + QStringLiteral("\\DBGridTitle"), TitleText);
    rsStorage->WriteInteger(section + QStringLiteral("\\PanelTitleHeight"), m_titlePanel->height());
}

void TFormBaseReport::LoadListSettings(const QString &sheet)
{
    if (!m_dataset->Active() || !rsStorage)
        return;
    const QString section = SheetSection(sheet);
    {
        // The grid shows the rows again whatever the stored layout holds.
        const auto attach = qScopeGuard([this] { m_grid->SetDataSet(m_dataset.get()); });
        TGridLayout layout;
        // A sheet with no stored layout keeps the one the grid shows now.
        if (layout.LoadFromStorage(*rsStorage, section + QStringLiteral("\\DBGrid"))) {
            m_grid->RestoreLayout(layout);
            // setChecked does not raise triggered, so the button follows the restored layout
            // without switching the filter over again.
            Action(QStringLiteral("ActFilter"))->setChecked(m_grid->Model()->FiltersEnabled());
        }
    }
    m_grid->Model()->ExpandAll();
    // An open edit would make SetTitle leave the memo alone, so it is closed before the sheet's
    // title is set.
    if (m_titleEditing)
        SetTitleEditing(false);
    // The current title and height serve as defaults, so a sheet never saved before takes over
    // those of the sheet shown before it.
    SetTitle(rsStorage->ReadString(section + QStringLiteral("\\DBGridTitle"), TitleText));
    m_titlePanel->setFixedHeight(
        rsStorage->ReadInteger(section + QStringLiteral("\\PanelTitleHeight"), m_titlePanel->height()));
}

void TFormBaseReport::SheetChanged(int index)
{
    // Until the grid page has loaded a sheet, a tab change has nothing to save or load; EnterPage
    // picks up the current tab later.
    if (m_sheet < 0 || index == m_sheet)
        return;
    // The old sheet is saved under its own name before m_sheet moves on. The test against the
    // count covers an index left behind when tabs were taken away.
    if (m_sheet < m_listSet->count())
        SaveListSettings(m_listSet->tabText(m_sheet));
    m_sheet = index;
    if (index >= 0)
        LoadListSettings(m_listSet->tabText(index));
}

void TFormBaseReport::SetReportVariantSection(const QString &name)
{
    if (name == VariantName)
        return;
    if (rsStorage) {
        rsStorage->WriteString(QStringLiteral("\\ListSet.Tabs"), m_listSet->Tabs().join(QLatin1Char('\n')));
        rsStorage->WriteInteger(QStringLiteral("\\ListSet.TabIndex"), m_listSet->currentIndex());
    }
    VariantName = name;
    if (rsStorage) {
        const QStringList tabs = rsStorage->ReadString(QStringLiteral("\\ListSet.Tabs"), QString())
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // With no stored list the present tabs stay, so the form is never left without sheets.
        if (!tabs.isEmpty())
            m_listSet->SetTabs(tabs);
    }
}

namespace {

// Asks a sheet name until it is accepted; false when cancelled.
bool AskSheetName(QWidget *owner, const QString &caption, const QString &prompt, const QStringList &tabs,
                  int exceptIndex, QString &name)
{
    for (;;) {
        if (!ListFileDialogs().InputText(owner, caption, prompt, name))
            return false;
        const QString refusal = ReportSheetNameRefusal(name, tabs, exceptIndex);
        // Only a null refusal accepts the name. A refusal without text shows no message and simply
        // asks again, with the typed name still in the field.
        if (refusal.isNull())
            return true;
        if (!refusal.isEmpty())
            FormMessage(QStringLiteral("Ошибка"), refusal, TMsgKind::Error);
    }
}

} // namespace

void TFormBaseReport::NewSheet()
{
    QString name;
    if (!AskSheetName(this, QStringLiteral("Новый лист"), QStringLiteral("Название нового листа"), m_listSet->Tabs(),
                      -1, name))
        return;
    // Selecting the new tab runs SheetChanged, which saves the sheet being left and then loads the
    // new one. Nothing is stored under a fresh name, so the new sheet starts as a copy of what the
    // grid shows.
    m_listSet->setCurrentIndex(m_listSet->addTab(name.trimmed()));
}

void TFormBaseReport::RenameSheet()
{
    const int index = m_listSet->currentIndex();
    if (index < 0)
        return;
    QString name = m_listSet->tabText(index);
    // The sheet's own index is passed as the exception, so confirming the unchanged name is
    // accepted.
    if (!AskSheetName(this, QStringLiteral("Изменение названия листа"), QStringLiteral("Новое название листа"),
                      m_listSet->Tabs(), index, name))
        return;
    m_listSet->setTabText(index, name.trimmed());
}

void TFormBaseReport::DeleteSheet()
{
    const int index = m_listSet->currentIndex();
    if (index < 0 || FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить лист?"), TMsgKind::Confirmation,
                             mbYes | mbNo, mbNo) != mrYes)
        return;
    if (rsStorage)
        rsStorage->EraseSection(SheetSection(m_listSet->tabText(index)));
    // With m_sheet at -1 and the signals blocked, SheetChanged cannot save the removed sheet and
    // so write back the section just erased.
    m_sheet = -1;
    {
        const QSignalBlocker blocker(m_listSet);
        m_listSet->removeTab(index);
    }
    // The tab bar has chosen a neighbour by now, and its settings are loaded by hand because the
    // signal was blocked. After the last sheet is deleted m_sheet stays -1.
    m_sheet = m_listSet->currentIndex();
    if (m_sheet >= 0)
        LoadListSettings(m_listSet->tabText(m_sheet));
}

bool TFormBaseReport::MoveSheet(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= m_listSet->count() || to >= m_listSet->count())
        return false;
    // Blocked signals keep both tab handlers from running, so the current tab and m_sheet are set
    // here together.
    const QSignalBlocker blocker(m_listSet);
    m_listSet->moveTab(from, to);
    m_listSet->setCurrentIndex(to);
    m_sheet = to;
    return true;
}

// --- grid ---

bool TFormBaseReport::SaveGridTo(const QString &fileName)
{
    // The extension decides as it is written: ".TXT" is no text file.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix == QLatin1String("txt")) {
        ExportGridRows(m_grid, {}, TListExportKind::Text, fileName);
        return true;
    }
    if (suffix == QLatin1String("xls")) {
        ExportGridRows(m_grid, {}, TListExportKind::Excel, ExportFileName(fileName, TListExportKind::Excel));
        return true;
    }
    return false;
}

void TFormBaseReport::SaveExecute()
{
    int filter = 1;
    QString file =
        ListFileDialogs().SaveFile(this, QStringLiteral("Сохранить"),
                                   QStringLiteral("Текстовый файл (*.txt)|*.txt|Excel файл (*.xls)|*.xls"), filter);
    if (file.isEmpty())
        return;
    // A name typed without an extension gets the one of the chosen filter: "report" becomes
    // "report.xls" with the second filter and "report.txt" otherwise. SaveGridTo needs it to
    // choose the format.
    if (QFileInfo(file).suffix().isEmpty())
        file += filter == 2 ? QStringLiteral(".xls") : QStringLiteral(".txt");
    // Any other extension, such as ".doc", writes no file, so none is offered for opening.
    if (!SaveGridTo(file))
        return;
    // The Excel export writes to the name ExportFileName returns, which is why the same call is
    // made here to open that very file.
    OfferToOpenFile(QFileInfo(file).suffix() == QLatin1String("xls") ? ExportFileName(file, TListExportKind::Excel)
                                                                     : file);
}

void TFormBaseReport::ShowPDExecute()
{
    if (!ListServices().IsAdministrator())
        throw Exception(QStringLiteral("Данная функция доступно только для администратора."));
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ReadOnly = true;
    params.ListNumber = 1;
    params.Session = GetSession();
    const TPDClass *rowClass = GetPDObjectClass();
    // The list is narrowed by the class of the rows and the class of this form; a form without a
    // row class passes an empty first part.
    params.FilterValue =
        QVariantList{rowClass ? rowClass->ClassName() : QString(), QString::fromLatin1(metaObject()->className())};
    SelectFromReferenceBook(6113, params);
}

QString TFormBaseReport::PrintTitle() const
{
    // Takes the text as the memo shows it, so the printout carries the expanded title and not the
    // names in brackets.
    return m_memo->toPlainText();
}

TPrintDecoration TFormBaseReport::GridPrintDecoration() const
{
    TPrintDecoration decoration;
    decoration.HeaderRight = ApprovalBlock();
    decoration.FooterLeft = ListServices().CurrentUserName();
    decoration.FooterCenter = QStringLiteral("%PAGE% из %PAGES%");
    decoration.FooterRight = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    return decoration;
}

void TFormBaseReport::PrintGrid(QPrinter *printer)
{
    // The page settings go to the printer before the pages are laid out, because paper and margins
    // decide how the rows are split.
    ApplyReportPageSettings(printer, GridPageSettings);
    PrintHtmlPages(printer, GridPrintHtml(m_grid, PrintTitle(), true), GridPrintDecoration());
}

QStringList TFormBaseReport::ApprovalBlock()
{
    return {QStringLiteral("УТВЕРЖДАЮ:"), QStringLiteral("Руководитель преприятия (организации)"),
            QStringLiteral("_______________________"), QStringLiteral("(фамилия и.о.)"),
            QStringLiteral("\"___\" ____________ 20__ г.")};
}

// --- template ---

QString TFormBaseReport::FindTemplateFile() const
{
    // The template is named after the form's actual class, as its meta-object gives it, so each
    // derived form finds its own file. The reports folder is tried before the current directory,
    // and an empty result means there is no template.
    const QString name = QString::fromLatin1(metaObject()->className()) + QStringLiteral(".frf");
    const QString inReports = ReportsFolder + QStringLiteral("\\") + name;
    if (DiskFilePresent(inReports))
        return inReports;
    if (QFileInfo::exists(QDir::current().filePath(name)))
        return QDir::current().filePath(name);
    return QString();
}

void TFormBaseReport::LoadTemplate(const QString &fileName)
{
    // The assignment frees the engine the preview was given before, so the preview must get the
    // new one before it is used again.
    m_engine = MakeEngine(this, ReadTemplate(fileName, false),
                          [this](const QString &name, QVariant &value) { return GetTemplateVariable(name, value); });
    m_hasTemplate = true;
    m_preview->SetEngine(m_engine.get());
    ShowDesignerFor(this, m_preview, fileName);
}

void TFormBaseReport::ShowTemplate()
{
    // Without a template the page stays empty. With one, the datasets are attached again on each
    // call, since AttachDataset may have taken them off when another page was open.
    if (!m_engine)
        return;
    m_engine->SetDataset(QStringLiteral("FDataset"), m_dataset.get());
    GiveTemplateDatasets(*m_engine);
    m_preview->SetReport(m_engine->Prepare());
}

namespace {

// The report form of formClass on session: modal under the key "DEF", else a
// child window.
template<class Form>
Form *CreateReportForm(const TReportFormClass &formClass, TDMSession *session, bool modal,
                       std::unique_ptr<TFormBase> &created)
{
    // The form belongs to created from the start, so it is freed if the cast below fails or a
    // later step throws.
    created.reset(modal ? formClass.CreateKeyed(nullptr, QStringLiteral("DEF"), session)
                        : formClass.CreateMDI(nullptr, nullptr, session));
    auto *form = qobject_cast<Form *>(created.get());
    if (!form)
        throw Exception(QStringLiteral("Класс ") + formClass.ClassName() + QStringLiteral(" не отчет"));
    // The sessions are set before the caller gives the form its parameters or reads any data,
    // since reading uses GetSession().
    form->SetSessions(session);
    return form;
}

// A modal form is freed here after its run, not by its close; a child
// window shows its template and frees itself when closed.
template<class Form>
void RunReportForm(std::unique_ptr<TFormBase> created, Form *form, bool modal)
{
    if (modal) {
        // A report run from a document offers no template designer.
        form->setProperty("noDesigner", true);
        if (auto *design = form->template findChild<QAction *>(QStringLiteral("btDesignReport")))
            design->setVisible(false);
        // exec ends by closing the form, which must not delete it, because created still owns it
        // and frees it on return.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->exec();
        return;
    }
    // A child window outlives this call. The template is prepared while created still owns the
    // form, and ownership passes to the window's close only with release.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->ShowTemplate();
    created.release()->show();
}

} // namespace

void TFormBaseReport::ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                    bool modal, TFormTreeNode *, const QString &templateFile, int reportKind,
                                    const QVariant &param, const QString &, const QString &, const QString &,
                                    const QString &)
{
    std::unique_ptr<TFormBase> created;
    auto *form = CreateReportForm<TFormBaseReport>(formClass, session, modal, created);
    form->ReportParam = param;
    form->ReportKind = reportKind;
    form->ReportKey = key;
    form->StartOnDataPages();
    // A child window needs its rows before RunReportForm prepares the template. A modal form reads
    // them when FormShow enters its start page.
    if (!modal)
        form->RefreshData();
    // A template file named by the caller but not present on disk is passed over without an error.
    if (!templateFile.isEmpty() && DiskFilePresent(templateFile))
        form->LoadTemplate(templateFile);
    RunReportForm(std::move(created), form, modal);
}

void TFormBaseReport::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                      bool modal, TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                      const QVariant &param, int, const QString &printKind, const QString &filterName,
                                      const QString &fileSuffix, const QString &templatePath)
{
    // The number before printKind has no use here, and the rest goes on unchanged. ExecuteReport
    // in turn leaves the tree node and the last four texts aside.
    ExecuteReport(formClass, session, key, modal, tree, templateFile, reportKind, param, printKind, filterName,
                  fileSuffix, templatePath);
}

// --- TFormBaseReportPeriodDat ---

TFormBaseReportPeriodDat::TFormBaseReportPeriodDat(QWidget *owner)
    : TFormBaseReport(owner), m_period(new QGroupBox(QStringLiteral("Период"), SettingsPage())),
      m_begin(new TqrbDBDateEdit(m_period)), m_end(new TqrbDBDateEdit(m_period))
{
    // A derived form may add fields of its own to the settings page, so an existing vertical
    // layout is reused and the period box goes to its top.
    auto *settings = qobject_cast<QVBoxLayout *>(SettingsPage()->layout());
    if (!settings)
        settings = new QVBoxLayout(SettingsPage());
    settings->insertWidget(0, m_period);
    auto *layout = new QFormLayout(m_period);
    m_begin->setObjectName(QStringLiteral("EdDatBeg"));
    m_end->setObjectName(QStringLiteral("EdDatEnd"));
    layout->addRow(QStringLiteral("c"), m_begin);
    layout->addRow(QStringLiteral("по"), m_end);
    for (TqrbDBDateEdit *edit : {m_begin, m_end})
        connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
}

namespace {

TDateTime DateOf(const TqrbDBDateEdit *edit)
{
    // An empty or non-positive date is passed on as -1, so code that works with the period meets
    // one single value for a missing date.
    return edit->Date().value() <= 0 ? TDateTime(-1) : edit->Date();
}

} // namespace

TDateTime TFormBaseReportPeriodDat::GetDateFrom() const
{
    return DateOf(m_begin);
}

TDateTime TFormBaseReportPeriodDat::GetDateTo() const
{
    return DateOf(m_end);
}

bool TFormBaseReportPeriodDat::CheckSettings()
{
    // Called for the period check only; its result is ignored and PeriodStatus decides. A missing
    // or reversed start puts the cursor in the first field, a missing end in the second, and only
    // the remaining states let the user leave the page.
    TFormBaseReport::CheckSettings();
    switch (PeriodStatus) {
    case PeriodNoStart:
    case PeriodReversed: m_begin->setFocus(); return false;
    case PeriodNoEnd: m_end->setFocus(); return false;
    default: return true;
    }
}

// --- TFormBaseReportFast ---

TFormBaseReportFast::TFormBaseReportFast(QWidget *owner)
    : TFormBaseReportBase(owner), m_pages(new QTabWidget(this)), m_settings(new QWidget), m_preview(new TPrintPreview)
{
    setWindowTitle(QStringLiteral("Отчет"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    m_settings->setObjectName(QStringLiteral("TabSheetSetting"));
    m_pages->addTab(m_settings, QStringLiteral("Настройка"));
    auto *templatePage = new QWidget;
    templatePage->setObjectName(QStringLiteral("TabSheetFastReport"));
    auto *templateLayout = new QVBoxLayout(templatePage);
    m_preview->setObjectName(QStringLiteral("frPreview"));
    templateLayout->addWidget(CreateTemplatePageBar(
        this, m_preview, [this] { ActRefreshExecute(); },
        [this] {
            DesignFormTemplate(
                this, m_preview, m_data.get(),
                [this](const QString &name, QVariant &value) { return GetTemplateVariable(name, value); },
                [this](const QString &file) {
                    LoadTemplate(file);
                    ShowTemplate();
                });
        }));
    templateLayout->addWidget(m_preview);
    m_pages->addTab(templatePage, QStringLiteral("Типовой отчет"));
    DataStale = true;
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_switching)
            return;
        Guarded([&] {
            // As in TFormBaseReport, a refused page puts the tab back without raising the signal
            // again.
            if (!SetActivePage(index)) {
                const QSignalBlocker blocker(m_pages);
                m_pages->setCurrentIndex(m_page);
            }
        });
    });
}

TFormBaseReportFast::~TFormBaseReportFast() = default;

QString TFormBaseReportFast::FilePrefix() const
{
    // In packed mode files are named relative to the pack, so no folder is put in front.
    return PackedMode ? QString() : ReportsFolder + QStringLiteral("\\");
}

QString TFormBaseReportFast::ScriptFileName() const
{
    const QString name = QString::fromLatin1(metaObject()->className());
    // The suffix comes from the session's SQL dialect, so one report can keep a script for each
    // kind of database. The session must be set before this is called, and FormShow already needs
    // it through TemplateFileName.
    const QString suffix = GetSession()->Dialect().QueryFileSuffix();
    return FilePrefix() + name + QStringLiteral("\\") + name + QStringLiteral(".sql") + suffix;
}

QString TFormBaseReportFast::TemplateFileName() const
{
    const QString name = QString::fromLatin1(metaObject()->className());
    // The template lies beside the dialect's script when that script exists, as in Name\Name.frf;
    // otherwise it is looked for directly under the prefix as Name.frf.
    if (FileOrPackExists(ScriptFileName()))
        return FilePrefix() + name + QStringLiteral("\\") + name + QStringLiteral(".frf");
    return FilePrefix() + name + QStringLiteral(".frf");
}

QString TFormBaseReportFast::RunScriptFileName() const
{
    const QString script = ScriptFileName();
    // The dialect's script in the report's own folder comes first. The fallback is a common
    // Name.sql without folder or suffix, and it may be absent, which LoadReportData tests.
    if (FileOrPackExists(script))
        return script;
    return FilePrefix() + QString::fromLatin1(metaObject()->className()) + QStringLiteral(".sql");
}

void TFormBaseReportFast::StartOnTemplatePage()
{
    m_pages->setTabVisible(0, false);
    const QSignalBlocker blocker(m_pages);
    // Only the page number and the tab are set here. The data are read or shown later, when
    // FormShow calls SetActivePage.
    m_pages->setCurrentIndex(1);
    m_page = 1;
}

TDataSet *TFormBaseReportFast::ReportData() const
{
    return m_data.get();
}

void TFormBaseReportFast::FormShow()
{
    TFormBaseReportBase::FormShow();
    const QString file = TemplateFileName();
    if (FileOrPackExists(file))
        LoadTemplate(file);
    // The page does not change in this call, but SetActivePage still runs its part for the
    // template page, which reads stale data or shows the report.
    if (m_page != 0)
        SetActivePage(m_page);
}

void TFormBaseReportFast::closeEvent(QCloseEvent *event)
{
    TFormBaseReportBase::closeEvent(event);
}

bool TFormBaseReportFast::CheckSettings()
{
    // The base checks the period but always answers false, so a derived form must override this to
    // let the user reach the template page.
    if (UsesPeriod())
        CheckPeriod(GetDateFrom(), GetDateTo());
    return false;
}

bool TFormBaseReportFast::SetActivePage(int page)
{
    if (page != m_page) {
        if (m_page == 0) {
            // An editor stores its value as it loses the focus, so the focus is taken away before
            // the settings are checked.
            QWidget *focused = QApplication::focusWidget();
            if (focused && m_settings->isAncestorOf(focused))
                focused->clearFocus();
            if (!CheckSettings())
                return false;
        }
        m_page = page;
        const QSignalBlocker blocker(m_pages);
        m_pages->setCurrentIndex(page);
    }
    // Stands outside the page comparison on purpose: FormShow depends on it for a form that starts
    // on page 1.
    if (page == 1) {
        if (DataStale) {
            DataStale = false;
            ActRefreshExecute();
        } else {
            ShowTemplate();
        }
    }
    return true;
}

void TFormBaseReportFast::LoadReportData()
{
    const QString file = RunScriptFileName();
    if (!FileOrPackExists(file))
        throw Exception(QStringLiteral("Файл не найден: ") + file);
    TScript script;
    script.SetText(ReadSharedText(file));
    // The script must have its variables before it is compiled, since its text may name them.
    AddScriptVariables(script);
    if (!script.Compile())
        throw Exception(script.ErrorMsg());
    script.Execute();
    // The script does not read any rows itself: the text it produces is the SQL statement that is
    // run next.
    const QString sql = script.ResultText();
    TDMSession *session = GetSession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Нет сессии базы данных"));
    std::unique_ptr<TSQLQuery> data = session->CreateQuery();
    session->ExecuteSQL(data.get(), sql, nullptr, nullptr);
    // The previous data stay until the new ones are there.
    m_data = std::move(data);
    // The move above has just freed the query the engine was using, so the engine is pointed at
    // the new one straight away.
    if (m_engine)
        m_engine->SetDataset(QStringLiteral("FDataset"), m_data.get());
}

void TFormBaseReportFast::ActRefreshExecute()
{
    // If reading fails, the exception leaves here before ShowTemplate, and the report shown so far
    // stays on the page.
    LoadReportData();
    if (m_page == 1)
        ShowTemplate();
}

void TFormBaseReportFast::LoadTemplate(const QString &fileName)
{
    m_engine = MakeEngine(this, ReadTemplate(fileName, PackedMode),
                          [this](const QString &name, QVariant &value) { return GetTemplateVariable(name, value); });
    // A template can be loaded before the first data are read; LoadReportData then attaches them
    // when they come.
    if (m_data)
        m_engine->SetDataset(QStringLiteral("FDataset"), m_data.get());
    m_hasTemplate = true;
    m_preview->SetEngine(m_engine.get());
    // A template read from the pack has no file the designer could write.
    ShowDesignerFor(this, m_preview, PackedMode ? QString() : fileName);
}

void TFormBaseReportFast::ShowTemplate()
{
    if (m_engine)
        m_preview->SetReport(m_engine->Prepare());
}

void TFormBaseReportFast::ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                        bool modal, TFormTreeNode *, const QString &templateFile, int reportKind,
                                        const QVariant &, const QString &, const QString &, const QString &,
                                        const QString &)
{
    std::unique_ptr<TFormBase> created;
    auto *form = CreateReportForm<TFormBaseReportFast>(formClass, session, modal, created);
    form->ReportKind = reportKind;
    form->ReportKey = key;
    form->StartOnTemplatePage();
    if (!modal) {
        // The rows are read right here for a child window, so the flag is cleared to keep FormShow
        // from running the query a second time. A modal form leaves it set and reads the rows when
        // shown.
        form->DataStale = false;
        form->LoadReportData();
    }
    if (!templateFile.isEmpty() && FileOrPackExists(templateFile))
        form->LoadTemplate(templateFile);
    RunReportForm(std::move(created), form, modal);
}

// --- entries ---

void ShowReportForDocument(const TReportFormClass &formClass, TDMSession *session, int reportKind, const QVariant &key,
                           TFormTreeNode *tree)
{
    std::unique_ptr<TFormBase> created(formClass.CreateKeyed(nullptr, QStringLiteral("DEF"), session));
    // The node and the session are set before the form runs, because its FormShow already builds
    // file names and reads data from that session.
    created->SetTreeNode(tree);
    if (auto *report = qobject_cast<TFormBaseReportBase *>(created.get()))
        report->SetSessions(session);
    // Both kinds get their report kind and key and open past the settings page. A form of any
    // other class is simply run as it is.
    if (auto *form = qobject_cast<TFormBaseReport *>(created.get())) {
        form->ReportKind = reportKind;
        form->ReportKey = key;
        form->StartOnDataPages();
    } else if (auto *fast = qobject_cast<TFormBaseReportFast *>(created.get())) {
        fast->ReportKind = reportKind;
        fast->ReportKey = key;
        fast->StartOnTemplatePage();
    }
    // Freed here after the modal run, not by its close.
    created->setAttribute(Qt::WA_DeleteOnClose, false);
    created->exec();
}

void RegisterFlowReportForm(const TReportFormClass &formClass, const QString &caption)
{
    RegisterReportForm(formClass, caption);
}
