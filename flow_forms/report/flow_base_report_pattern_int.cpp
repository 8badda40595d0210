/*
 * Shows the results of one report run on a set of tabs, and can also prepare and deliver a report
 * without showing the form. The run object holds the code, key, sessions and datasets; the pages
 * draw from it. Create or CreateMDI makes the form and SetSessions replaces the run, so the run's
 * fields are filled after that and before the form is shown. FormShow then chooses the visible
 * tabs, calls InitReport and refreshes. DataStale decides whether opening a result page reruns the
 * datasets or only redraws, and m_showing keeps page changes made during set-up from doing either.
 */
#include "report/flow_base_report_pattern_int.h"

#include "report/flow_report_chart_page.h"
#include "report/flow_report_functions.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_pivot.h"
#include "report/flow_report_print_page.h"
#include "report/flow_report_sheet.h"
#include "report/flow_report_sql_page.h"
#include "report/flow_report_web_page.h"

#include "model/flow_pd_mail_export.h"
#include "report/flow_report_mail.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "form_services.h"
#include "list/list_services.h"
#include "nsi/ref_nsi.h"
#include "rs_prop_saver.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "grid/grid_view.h"
#include "shell_session.h"
#include "shell_users.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

namespace {

// One hook for the whole program, shared by every form. As a local static it is made on first use,
// so it can be installed at any moment, even during static initialisation.
TFormBaseReportPatternInt::TDeliveryHook &DeliveryHook()
{
    static TFormBaseReportPatternInt::TDeliveryHook hook;
    return hook;
}

// Keyed by page flag, so a page has at most one hook and installing another replaces it. Made on
// first use like the delivery hook.
std::map<int, TFormBaseReportPatternInt::TPageHook> &PageHooks()
{
    static std::map<int, TFormBaseReportPatternInt::TPageHook> hooks;
    return hooks;
}

// An installed hook, else the printed-form page's own refresh.
void RunPageHook(TFormBaseReportPatternInt *form, int flag)
{
    // A hook takes the place of the page's own refresh and is not run in addition to it. Without a
    // hook, flags other than PageReport and PageWeb do nothing here, because ActRefresh and
    // PageControlChange draw those pages themselves.
    const auto hook = PageHooks().find(flag);
    if (hook != PageHooks().end())
        hook->second(form);
    else if (flag == TFormBaseReportPatternInt::PageReport)
        form->PrintPage->Refresh();
    else if (flag == TFormBaseReportPatternInt::PageWeb)
        form->WebPage->Refresh();
}

void Deliver(TFormBaseReportPatternInt *form, int extra, const QString &pdfFolder, const QString &pdfFileName,
             bool showExportDialog)
{
    if (DeliveryHook())
        DeliveryHook()(form, extra, pdfFolder, pdfFileName, showExportDialog);
    else
        TReportPrintPage::Deliver(form, extra, pdfFolder, pdfFileName, showExportDialog);
}

// The caption is held by address and read only when a form uses it, so this table does not depend
// on the caption strings being constructed before it.
struct TPageInfo
{
    const QString *caption;
    int flag; // 0: always there; -1: developer mode only
};

// The order here is the order of the tabs, and FormShow uses a tab's index to look up its entry.
// Settings has to stay first: index 0 is treated as that page by the code that hides it, leaves it
// or puts content on it.
const TPageInfo Pages[] = {
    {&TFormBaseReportPatternInt::PageSettings, 0},
    {&TFormBaseReportPatternInt::PageGridCaption, TFormBaseReportPatternInt::PageGrid},
    {&TFormBaseReportPatternInt::PageReportCaption, TFormBaseReportPatternInt::PageReport},
    {&TFormBaseReportPatternInt::PageChartCaption, TFormBaseReportPatternInt::PageChart},
    {&TFormBaseReportPatternInt::PageWebCaption, TFormBaseReportPatternInt::PageWeb},
    {&TFormBaseReportPatternInt::PagePivotCaption, TFormBaseReportPatternInt::PagePivot},
    {&TFormBaseReportPatternInt::PageExcelCaption, TFormBaseReportPatternInt::PageExcel},
    {&TFormBaseReportPatternInt::PageEditorCaption, -1},
};

} // namespace

TFormBaseReportPatternInt::TFormBaseReportPatternInt(QWidget *owner) : TFormBaseReportBase(owner)
{
    setWindowTitle(QStringLiteral("Базовая форма для отчетов"));
    // No session yet: Create and the shell hand the form its own.
    m_run = std::make_unique<TReportRun>(nullptr);
    // SetSessions makes a new run object and has to set the host again.
    m_run->SetHost(this);
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto *refresh = new QAction(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("ActRefresh"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, [this] { ActRefresh(); });
    // A shortcut works only once its action belongs to a widget; the form has no menu or toolbar
    // here that would hold it.
    addAction(refresh);
    for (const TPageInfo &page : Pages) {
        auto *widget = new QWidget(m_pages);
        m_pages->addTab(widget, *page.caption);
        // Gives the page its only layout, so it is called once per page. The settings page gets no
        // content and no layout, which leaves a derived form free to install its own.
        auto host = [widget](QWidget *content) {
            auto *box = new QVBoxLayout(widget);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(content);
        };
        if (page.flag == PageWeb) {
            // The page makes the two address boxes (edGet, edPost).
            host(WebPage = new TReportWebPage(this, widget));
            edGet = WebPage->GetAddressBox();
            edPost = WebPage->PostAddressBox();
        } else if (page.flag < 0) {
            host(SqlPage = new TReportSqlPage(this, widget));
        } else if (page.flag == PageReport) {
            host(PrintPage = new TReportPrintPage(this, widget));
            cbFromMail = CreateReportMailSenderBox(PrintPage);
        } else if (page.flag == PageGrid) {
            host(GridPage = new TReportGridPage(this, widget));
        } else if (page.flag == PagePivot) {
            host(PivotPage = new TReportPivotPage(this, widget));
        } else if (page.flag == PageChart) {
            host(ChartPage = new TReportChartPage(widget));
        } else if (page.flag == PageExcel) {
            host(SheetPage = new TReportSheetPage(this, widget));
        }
    }
    layout->addWidget(m_pages);
    // Connected after the tabs are added, because adding the first tab already changes the current
    // index and would call the handler on a half-built form.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_revertingPage)
            return;
        bool allowed = true;
        // The tab has already switched when this signal arrives, so a refusal has to be undone and
        // not prevented. Moves made while m_showing is false are not checked.
        if (m_showing && m_lastPage >= 0 && index != m_lastPage) {
            // A check that fails keeps the page too.
            allowed = false;
            Guarded([&] { allowed = PageChanging(m_lastPage, index); });
        }
        if (!allowed) {
            // Setting the index back emits the signal again, and the flag makes that inner call
            // return at once. Going from 0 to 2 and being refused shows tab 0 again while
            // m_lastPage stays 0.
            m_revertingPage = true;
            m_pages->setCurrentIndex(m_lastPage);
            m_revertingPage = false;
            return;
        }
        m_lastPage = index;
        PageControlChange(index);
    });
}

TFormBaseReportPatternInt::~TFormBaseReportPatternInt()
{
    // The datasets go before the session they were made by.
    m_run->MainDatasets.clear();
    m_run->DetailDatasets.clear();
}

// Replaces the run object: values written to Run() earlier are lost and references taken from it
// dangle. Callers therefore set the report code, key and folders after this call. The sender list
// is read again because it comes from the session.
void TFormBaseReportPatternInt::SetSessions(TDMSession *session, TDMSession *querySession)
{
    TFormBaseReportBase::SetSessions(session, querySession);
    m_run = std::make_unique<TReportRun>(session, querySession);
    m_run->SetHost(this);
    LoadMailExports();
}

// An empty hook brings back the printed-form page's own delivery.
void TFormBaseReportPatternInt::SetDeliveryHook(TDeliveryHook hook)
{
    DeliveryHook() = std::move(hook);
}

void TFormBaseReportPatternInt::SetPageHook(int pageFlag, TPageHook hook)
{
    // RunPageHook calls whatever it finds without testing it, so an empty hook must be erased and
    // not stored.
    if (hook)
        PageHooks()[pageFlag] = std::move(hook);
    else
        PageHooks().erase(pageFlag);
}

// A given formClass must describe a class derived from this one, since the new form is cast
// without a check. With a null formClass this class itself is used.
TFormBaseReportPatternInt *TFormBaseReportPatternInt::Create(QWidget *owner, TDMSession *session,
                                                             const QString &reportCode, const QString &key,
                                                             const TFormClass *formClass)
{
    auto *form =
        static_cast<TFormBaseReportPatternInt *>((formClass ? *formClass : Class()).CreateKeyed(owner, key, session));
    form->SetSessions(session);
    form->Run().ReportCode = reportCode;
    form->DataStale = true;
    form->Run().TemplateSuffix.clear();
    form->Run().FileSuffix.clear();
    // The saver gets its storage, section and property names before LoadProperties, which needs
    // all of them. The two address boxes it names exist already, because the constructor made
    // them.
    form->rsPropSaverList = new TrsPropSaver(form);
    form->rsPropSaverList->SetStorage(form->rsStorage);
    form->rsPropSaverList->SetRootSection(QString());
    form->rsPropSaverList->SetProperties({QStringLiteral("ListSet.Tabs"), QStringLiteral("ListSet.TabIndex"),
                                          QStringLiteral("edGet.Text"), QStringLiteral("edPost.Text")});
    form->rsPropSaverList->SetWhenSave(wsOnClose);
    form->rsPropSaverList->SetActive(true);
    form->rsPropSaverList->LoadProperties();
    return form;
}

// The same class rule as in Create applies here. The tree node is handed on to the form, where
// FormShow uses it to decide on administrator rights, and no property saver is set up.
TFormBaseReportPatternInt *TFormBaseReportPatternInt::CreateMDI(QWidget *owner, TDMSession *session,
                                                                const QString &reportCode, TFormTreeNode *tree,
                                                                const TFormClass *formClass)
{
    auto *form =
        static_cast<TFormBaseReportPatternInt *>((formClass ? *formClass : Class()).CreateMDI(owner, tree, session));
    form->SetTreeNode(tree);
    form->SetSessions(session);
    form->Run().ReportCode = reportCode;
    form->DataStale = true;
    return form;
}

// Empties the run's datasets and script files, so that FormShow finds no main datasets and sets
// the report up.
void TFormBaseReportPatternInt::FormCreate()
{
    TFormBaseReportBase::FormCreate();
    m_run->MainDatasets.clear();
    m_run->DetailDatasets.clear();
    m_run->ScriptFiles.clear();
    LoadMailExports();
    DataStale = true;
}

void TFormBaseReportPatternInt::LoadMailExports()
{
    // Runs from both FormCreate and SetSessions, so the box is emptied first or the senders would
    // appear twice. Without a session it stays empty.
    cbFromMail->clear();
    TDMSession *session = GetSession();
    if (!session)
        return;
    MailExports.reset(LoadReportMailSenders(session));
    for (int i = 0; i < MailExports->GetCount(); ++i) {
        TpdFlowMailExport *mail = MailExports->Item(i);
        // The id is stored as text, and FormShow must look the sender up with the same IDToStr
        // form.
        cbFromMail->addItem(mail->FromMail(), IDToStr(mail->GetID()));
    }
    // No sender until the user's last one is chosen on showing.
    cbFromMail->setCurrentIndex(-1);
}

// Datasets are added first because the grid binds to them. The grid layout is restored after the
// binding, and the chart is connected only when the report has both a pivot and a chart, after the
// pivot fields are built.
void TFormBaseReportPatternInt::InitReport()
{
    TpdReportInfo &info = m_run->RequireReportInfo();
    setWindowTitle(info.Name());
    m_run->AddDatasets();
    const int flags = m_run->GetReportFlags();
    if (flags & PageGrid) {
        GridPage->BindDatasets();
        GridPage->SetDetailVisible(m_run->DetailLevelVisible);
    }
    RestoreGridLayout();
    if (flags & PagePivot) {
        PivotPage->BuildPivotFields();
        if (flags & PageChart)
            PivotPage->ConnectChart();
    }
    SqlPage->InitReport();
}

void TFormBaseReportPatternInt::RestoreGridLayout()
{
    if (m_run->GetReportFlags() & PageGrid)
        GridPage->RestoreGridLayout();
}

// Looks the action up by the object name given in the constructor, so the two strings must stay
// the same.
QAction *TFormBaseReportPatternInt::RefreshAction() const
{
    return findChild<QAction *>(QStringLiteral("ActRefresh"));
}

void TFormBaseReportPatternInt::SetPagesEnabled(bool enabled)
{
    m_pages->setEnabled(enabled);
}

QString TFormBaseReportPatternInt::ReportClassName() const
{
    return FormClass().ClassName();
}

QString TFormBaseReportPatternInt::CurrentPageCaption() const
{
    return m_pages->currentIndex() < 0 ? QString() : m_pages->tabText(m_pages->currentIndex());
}

void TFormBaseReportPatternInt::UpdateChartPage()
{
    ChartPage->UpdateChartPage();
}

void TFormBaseReportPatternInt::ExportGridToSheet()
{
    SheetPage->ExportGridToSheet();
}

void TFormBaseReportPatternInt::SaveListSettings(const QString &sheet)
{
    if (m_run->GetReportFlags() & PageGrid)
        GridPage->SaveListSettings(sheet);
}

void TFormBaseReportPatternInt::LoadListSettings(const QString &sheet)
{
    if (m_run->GetReportFlags() & PageGrid)
        GridPage->LoadListSettings(sheet);
}

void TFormBaseReportPatternInt::OpenDocument(int kind)
{
    GridPage->OpenDocument(kind);
}

// The address is the root node's help address, the report's name and the page's file run together:
// "Sales" on the grid page ends in "SalesReport.html", on the pivot page in
// "SalesPivotReport.html". Name stands in when FormName is empty. Pages that are not in the table,
// and a form without a report, get the base form's address.
QString TFormBaseReportPatternInt::GetHelpURL() const
{
    static const std::pair<const QString *, const char *> files[] = {
        {&PageGridCaption, "Report.html"},       {&PagePivotCaption, "PivotReport.html"},
        {&PageReportCaption, "FastReport.html"}, {&PageChartCaption, "Chart.html"},
        {&PageWebCaption, "WebBrowser.html"},    {&PageExcelCaption, "Dbf.html"},
    };
    const QString page = CurrentPageCaption();
    for (const auto &[caption, file] : files) {
        if (*caption != page || !m_run->GetReportInfo())
            continue;
        IFormServices *services = FormServices();
        TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
        TpdReportInfo *info = m_run->GetReportInfo();
        const QString name = info->FormName().isEmpty() ? info->Name() : info->FormName();
        return (root ? root->HelpURL() : QString()) + name + QString::fromLatin1(file);
    }
    return TFormBaseReportBase::GetHelpURL();
}

// The layout is saved through the grid page when the report has one, and through the pivot page
// only when it has no grid. Without a report neither page is asked.
void TFormBaseReportPatternInt::done(int result)
{
    // Every sheet keeps its layout when the form closes.
    if (m_run->GetReportInfo() && (m_run->GetReportFlags() & PageGrid))
        Guarded([this] { GridPage->SaveAllSheets(); });
    else if (m_run->GetReportInfo() && (m_run->GetReportFlags() & PagePivot))
        Guarded([this] { PivotPage->SaveLayout(PivotPage->LayoutSheet()); });
    TFormBaseReportBase::done(result);
}

// Opens the datasets again and then draws only the current page. The other pages are drawn when
// they are entered. With no report, or on the editor page, nothing happens.
void TFormBaseReportPatternInt::ActRefresh()
{
    if (m_pages->currentWidget() && m_pages->tabText(m_pages->currentIndex()) == PageEditorCaption)
        return;
    if (!m_run->GetReportInfo())
        return;
    m_run->OpenDatasets();
    if (m_run->GetReportFlags() & PageGrid)
        GridPage->SetDetailVisible(m_run->DetailLevelVisible);
    // A hidden form stops after the datasets are open, which is what PrepareHidden relies on.
    if (isVisible()) {
        const QString page = m_pages->tabText(m_pages->currentIndex());
        if (page == PageGridCaption) {
            GridPage->Grid()->Model()->ExpandAll();
            GridPage->UpdateDocumentActions();
        } else if (page == PagePivotCaption) {
            PivotPage->Refresh();
        } else if (page == PageChartCaption) {
            UpdateChartPage();
        } else if (page == PageExcelCaption) {
            ExportGridToSheet();
        }
        // The printed form and the web page get their refresh only through this call. For the
        // other pages with a positive flag it runs an installed hook after the drawing above.
        for (const TPageInfo &info : Pages)
            if (*info.caption == page && info.flag > 0)
                RunPageHook(this, info.flag);
    }
}

void TFormBaseReportPatternInt::PageControlChange(int index)
{
    // While FormShow moves between tabs m_showing is false, so those moves draw nothing; it
    // refreshes once at its end.
    if (index < 0 || !m_showing)
        return;
    const QString page = m_pages->tabText(index);
    if (page == PageSettings)
        return;
    if (DataStale && isVisible()) {
        // Cleared before the refresh, so a page change that happens during it does not start a
        // second one.
        DataStale = false;
        ActRefresh();
    } else {
        // Fresh data: the printed form is prepared again and the chart redrawn.
        for (const TPageInfo &info : Pages)
            if (*info.caption == page && (info.flag == PageReport || info.flag == PageChart) &&
                (m_run->GetReportFlags() & info.flag))
                RunPageHook(this, info.flag);
        // Needed only on fresh data, since ActRefresh draws these two pages itself in the stale
        // case. The chart is drawn here even when a hook has just run for it.
        if (page == PageChartCaption)
            UpdateChartPage();
        else if (page == PagePivotCaption)
            PivotPage->Refresh();
    }
    // Comes last in both cases, so the page is entered after its data has been renewed.
    if (page == PageGridCaption)
        GridPage->Enter();
    else if (page == PagePivotCaption)
        PivotPage->Enter();
}

QStringList TFormBaseReportPatternInt::VisiblePages() const
{
    QStringList result;
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->isTabVisible(i))
            result << m_pages->tabText(i);
    return result;
}

// A caption that matches no tab leaves the current page as it is.
void TFormBaseReportPatternInt::ActivatePage(const QString &caption)
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            m_pages->setCurrentIndex(i);
}

// Sets the form up in a fixed order: the query session, the visible tabs, the datasets, the
// rights, the sender and finally the first drawing. m_showing stays false until the set-up is
// finished, so the tab moves on the way are neither checked nor drawn.
void TFormBaseReportPatternInt::FormShow()
{
    TFormBaseReportBase::FormShow();
    m_showing = false;
    m_pages->setCurrentIndex(0);
    // Set by hand because setCurrentIndex sends no signal when tab 0 is already the current one.
    m_lastPage = m_pages->currentIndex();
    // A report of the server's session kind turns to that one below.
    QuerySession = Session;
    m_run->SetQuerySession(Session);
    TpdReportInfo *info = m_run->GetReportInfo();
    const int flags = m_run->GetReportFlags();
    for (int i = 0; i < m_pages->count(); ++i) {
        const int flag = Pages[i].flag;
        // Flag 0 is always shown, -1 follows DeveloperMode, and a positive flag needs its bit in
        // the report's flags.
        m_pages->setTabVisible(i, flag == 0 || (flag < 0 ? ::DeveloperMode : (flags & flag) != 0));
    }
    if (!info) {
        m_showing = true;
        return;
    }
    // Has to come before InitReport, so that the datasets are added with the session they will run
    // on.
    if (info->TypeSessionIndex() == 1)
        UseServerSession();
    // A form shown again still has its datasets and is not set up twice. Without a query session
    // the set-up is left out.
    if (m_run->MainDatasets.empty() && m_run->QuerySession())
        InitReport();
    DesignerVisible = ::DeveloperMode;
    const bool treeAdmin = TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode());
    DocEditEnabled = treeAdmin;
    // Administrators see the menu on every report, while DocEditEnabled above depends on the
    // rights to the tree node alone.
    AdminMenuVisible = IsAdministrator() || treeAdmin;
    GridPage->AdminMenu()->menuAction()->setVisible(AdminMenuVisible);
    const TObjectID sender = GetUserConstId(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"));
    if (!sender.isNull()) {
        // findData gives -1 for a sender that is no longer in the list, and the box then stays
        // without a choice.
        const int at = cbFromMail->findData(IDToStr(sender));
        if (at >= 0)
            cbFromMail->setCurrentIndex(at);
    }
    m_showing = true;
    // InitReport of a derived form can hide the settings page, and then the first tab still
    // visible is opened instead.
    if (!m_pages->isTabVisible(0)) {
        for (int i = 1; i < m_pages->count(); ++i)
            if (m_pages->isTabVisible(i)) {
                m_pages->setCurrentIndex(i);
                break;
            }
    }
    // With the settings page open the report waits until the user goes to a result page. Otherwise
    // it runs now, and DataStale is cleared so that the next page change does not repeat it.
    if (m_pages->tabText(m_pages->currentIndex()) != PageSettings) {
        ActRefresh();
        DataStale = false;
    }
}

void TFormBaseReportPatternInt::UseServerSession()
{
    // The report runs on the program's Microsoft SQL Server session; when
    // there is none or it cannot be connected the user is told and the form
    // goes on without running the report elsewhere.
    try {
        m_run->UseReportSession();
    } catch (const Exception &error) {
        ShowMsg(QStringLiteral("Ошибка подключения: ") + error.message());
    }
    // Read back after success and failure alike, so the form's session is the one the run really
    // holds.
    QuerySession = m_run->QuerySession();
}

bool TFormBaseReportPatternInt::FormKey(QKeyEvent *event)
{
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // The next (PageUp) or previous (PageDown) page that is shown.
        const int step = event->key() == Qt::Key_PageUp ? 1 : -1;
        // Hidden tabs are stepped over: with tabs 0, 1 and 4 visible, PageUp on 1 goes to 4. At
        // either end the page stays, but the key still counts as handled.
        for (int i = m_pages->currentIndex() + step; i >= 0 && i < m_pages->count(); i += step)
            if (m_pages->isTabVisible(i)) {
                m_pages->setCurrentIndex(i);
                break;
            }
        return true;
    }
    return TFormBaseReportBase::FormKey(event);
}

// --- variables ---

void TFormBaseReportPatternInt::AddScriptVariables(TScript &script)
{
    m_run->AddStandardScriptVariables(script);
}

// Only the GET address box is read, with blanks around the address cut off.
void TFormBaseReportPatternInt::AddWebVariables(TScript &script)
{
    m_run->AddFlightVariables(script, edGet->text().trimmed(), m_run->WebTimeoutMs);
}

void TFormBaseReportPatternInt::SetPrintVariables()
{
    m_run->SetStandardPrintVariables();
}

QVariantMap TFormBaseReportPatternInt::PrintValues(const TPrintTemplate &printTemplate)
{
    Q_UNUSED(printTemplate);
    QVariantMap values = m_run->PrintValues();
    // Inserted after the run's own values, so it replaces one of the same name.
    values.insert(QStringLiteral("AddDataReport"), AddDataReport);
    return values;
}

// The run is asked first and GetReportVariable only for names it does not know. An invalid answer
// counts as none and is not copied to the caller's value.
bool TFormBaseReportPatternInt::GetPrintValue(const QString &name, QVariant &value)
{
    if (m_run->PrintValue(name, value))
        return true;
    QVariant answer;
    GetReportVariable(name, answer);
    if (!answer.isValid())
        return false;
    value = answer;
    return true;
}

// --- class-level entries ---

void TFormBaseReportPatternInt::ExecuteReport(const TReportFormClass &formClass, TDMSession *session,
                                              const QVariant &key, bool modal, TFormTreeNode *tree,
                                              const QString &templateFile, int reportKind, const QVariant &param,
                                              const QString &templateSuffix, const QString &filterName,
                                              const QString &fileSuffix, const QString &templatePath)
{
    TFormBaseReportPatternInt *form = modal ? Create(nullptr, session, templateFile, QStringLiteral("DEF"), &formClass)
                                            : CreateMDI(nullptr, session, templateFile, nullptr, &formClass);
    // Taken after the form is made, because SetSessions has by then replaced the run. The fields
    // below must be filled before exec or show, since FormShow reads the report through them.
    TReportRun &run = form->Run();
    form->AddDataReport = param;
    run.ReportCode = templateFile;
    form->ReportKind = reportKind;
    run.ReportKey = key;
    run.TemplatePath = templatePath;
    run.TemplateSuffix = templateSuffix;
    run.FileSuffix = fileSuffix;
    run.FilterName = filterName;
    run.TemplateFolder = PackedMode ? QStringLiteral("RepTemplates") : ReportsFolder + QStringLiteral("RepTemplates");
    form->DesignerVisible = IsAdministrator() || (tree && ListServices().IsTreeNodeAdmin(tree));
    if (modal) {
        // The form is freed here, not by its close as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        const std::unique_ptr<TFormBaseReportPatternInt> owned(form);
        owned->exec();
    } else {
        // Nobody holds a non-modal form after this function returns, so closing has to delete it.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}

namespace {

// Builds a report without showing its form: datasets opened, variables set.
void PrepareHidden(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                   const QString &templateFile, int reportKind, const QVariant &param, const QString &templateSuffix,
                   const QString &filterName, const QString &fileSuffix, const QString &templatePath,
                   const std::function<void(TFormBaseReportPatternInt *)> &deliver)
{
    // Owns the form for the length of this call, also when a step throws. The deliver function
    // must finish its work before returning and must not keep the pointer.
    std::unique_ptr<TFormBaseReportPatternInt> form(
        TFormBaseReportPatternInt::Create(nullptr, session, templateFile, QStringLiteral("DEF"), &formClass));
    TReportRun &run = form->Run();
    form->AddDataReport = param;
    run.ReportCode = templateFile;
    form->ReportKind = reportKind;
    run.ReportKey = key;
    run.TemplateSuffix = templateSuffix;
    run.FileSuffix = fileSuffix;
    run.TemplatePath = templatePath;
    // The code, suffixes and path are set by now. FormShow never runs for this form, so the record
    // is asked for and InitReport is called directly; a form with parameters loads the user's
    // saved values there.
    run.RequireReportInfo();
    form->InitReport();
    run.FilterName = filterName;
    // The form is not visible, so this opens the datasets without drawing a page.
    form->ActRefresh();
    deliver(form.get());
}

} // namespace

void TFormBaseReportPatternInt::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session,
                                                const QVariant &key, bool modal, TFormTreeNode *tree,
                                                const QString &templateFile, int reportKind, const QVariant &param,
                                                int extra, const QString &templateSuffix, const QString &filterName,
                                                const QString &fileSuffix, const QString &templatePath)
{
    Q_UNUSED(modal);
    Q_UNUSED(tree);
    PrepareHidden(formClass, session, key, templateFile, reportKind, param, templateSuffix, filterName, fileSuffix,
                  templatePath, [extra](TFormBaseReportPatternInt *form) {
                      // Kinds 0 to 3 are passed on and anything else becomes 0: 2 stays 2, while
                      // -1 and 5 give 0.
                      Deliver(form, extra < 0 || extra > 3 ? 0 : extra, QString(), QString(), false);
                  });
}

void TFormBaseReportPatternInt::ExecutePatternReport(const TReportFormClass &formClass, TDMSession *session,
                                                     const QVariant &key, const QString &pdfFileName,
                                                     TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                                     const QVariant &param, int number, const QString &templateSuffix,
                                                     const QString &filterName, const QString &fileSuffix,
                                                     const QString &templatePath, bool showExportDialog,
                                                     const QString &pdfFolder)
{
    Q_UNUSED(tree);
    Q_UNUSED(number);
    // Delivery is always of kind 1, with the caller's folder and file name. Capturing by reference
    // holds because PrepareHidden calls the function before it returns.
    PrepareHidden(formClass, session, key, templateFile, reportKind, param, templateSuffix, filterName, fileSuffix,
                  templatePath,
                  [&](TFormBaseReportPatternInt *form) { Deliver(form, 1, pdfFolder, pdfFileName, showExportDialog); });
}
