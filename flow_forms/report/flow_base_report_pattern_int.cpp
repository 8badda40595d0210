#include "report/flow_base_report_pattern_int.h"

#include "report/flow_report_chart_page.h"
#include "report/flow_report_functions.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_pivot.h"
#include "report/flow_report_print_page.h"
#include "report/flow_report_sheet.h"
#include "report/flow_report_sql_page.h"
#include "report/flow_report_web_page.h"

#include "db/db_monitor.h"
#include "model/flow_pd_mail_export.h"
#include "report/flow_report_mail.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "xml/fw_xml.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "form_services.h"
#include "org/ref_org.h"
#include "list/list_services.h"
#include "nsi/ref_nsi.h"
#include "rs_prop_saver.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "grid/grid_view.h"
#include "shell_session.h"
#include "shell_users.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sd_session.h"
#include "sql/sql_session.h"

#include <QCoreApplication>
#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QLineEdit>
#include <QFile>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include <QScopeGuard>

#include <map>

namespace {

// Keeps the text of a failed statement that the session turns into its
// error dialog and the silent abort, so that the SQL monitor gets it too.
class TCapturingErrorUI : public IDBErrorUI
{
public:
    explicit TCapturingErrorUI(IDBErrorUI *next) : m_next(next) {}
    void ShowDatabaseError(TSDSession *session, const Exception &error) override
    {
        Message = error.message();
        m_next->ShowDatabaseError(session, error);
    }
    void FatalDatabaseError(const QString &message) override { m_next->FatalDatabaseError(message); }
    QString Message;

private:
    IDBErrorUI *m_next;
};

TFormBaseReportPatternInt::TDeliveryHook &DeliveryHook()
{
    static TFormBaseReportPatternInt::TDeliveryHook hook;
    return hook;
}

std::map<int, TFormBaseReportPatternInt::TPageHook> &PageHooks()
{
    static std::map<int, TFormBaseReportPatternInt::TPageHook> hooks;
    return hooks;
}

// An installed hook, else the printed-form page's own refresh.
void RunPageHook(TFormBaseReportPatternInt *form, int flag)
{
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

struct TPageInfo
{
    const QString *caption;
    int flag; // 0: always there; -1: developer mode only
};

QString IdText(const QVariant &value)
{
    if (value.canConvert<TObjectID>() && value.userType() == qMetaTypeId<TObjectID>())
        return IDToStr(value.value<TObjectID>());
    bool number = false;
    const double id = value.toDouble(&number);
    if (number)
        return IDToStr(TObjectID::fromRaw(qint64(std::llround(id * double(TObjectID::Scale)))));
    return value.toString();
}

bool IsKeyArray(const QVariant &key)
{
    return key.typeId() == QMetaType::QVariantList || key.typeId() == QMetaType::QStringList;
}

QString ShortDate(TDateTime date)
{
    return date.isEmpty() ? QString() : date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

const QString TFormBaseReportPatternInt::PageSettings = QStringLiteral("Настройка");
const QString TFormBaseReportPatternInt::PageGridCaption = QStringLiteral("Отчет");
const QString TFormBaseReportPatternInt::PageReportCaption = QStringLiteral("Типовой отчет");
const QString TFormBaseReportPatternInt::PageChartCaption = QStringLiteral("График");
const QString TFormBaseReportPatternInt::PageWebCaption = QStringLiteral("Браузер");
const QString TFormBaseReportPatternInt::PagePivotCaption = QStringLiteral("Анализ");
const QString TFormBaseReportPatternInt::PageExcelCaption = QStringLiteral("Excel");
const QString TFormBaseReportPatternInt::PageEditorCaption = QStringLiteral("Редактирование запросов");
QString TFormBaseReportPatternInt::RecipientVariable;

namespace {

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
    auto *layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto *refresh = new QAction(QStringLiteral("Обновить"), this);
    refresh->setObjectName(QStringLiteral("ActRefresh"));
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(refresh, &QAction::triggered, this, [this] { ActRefresh(); });
    addAction(refresh);
    for (const TPageInfo &page : Pages) {
        auto *widget = new QWidget(m_pages);
        m_pages->addTab(widget, *page.caption);
        auto host = [widget](QWidget *content) {
            auto *box = new QVBoxLayout(widget);
            box->setContentsMargins(0, 0, 0, 0);
            box->addWidget(content);
        };
        if (page.flag == PageWeb) {
            // The page makes the two address boxes (edGet, edPost).
            host(WebPage = new TReportWebPage(this, widget));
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
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_revertingPage)
            return;
        bool allowed = true;
        if (m_showing && m_lastPage >= 0 && index != m_lastPage) {
            // A check that fails keeps the page too.
            allowed = false;
            Guarded([&] { allowed = PageChanging(m_lastPage, index); });
        }
        if (!allowed) {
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
    MainDatasets.clear();
    DetailDatasets.clear();
}

void TFormBaseReportPatternInt::SetDeliveryHook(TDeliveryHook hook)
{
    DeliveryHook() = std::move(hook);
}

void TFormBaseReportPatternInt::SetPageHook(int pageFlag, TPageHook hook)
{
    if (hook)
        PageHooks()[pageFlag] = std::move(hook);
    else
        PageHooks().erase(pageFlag);
}

TFormBaseReportPatternInt *TFormBaseReportPatternInt::Create(QWidget *owner, const QString &reportCode,
                                                             const QString &key, const TFormClass *formClass)
{
    auto *form = static_cast<TFormBaseReportPatternInt *>((formClass ? *formClass : Class()).CreateKeyed(owner, key));
    form->Session = MainSession;
    form->QuerySession = MainSession;
    form->ReportCode = reportCode;
    form->DataStale = true;
    form->TemplateSuffix.clear();
    form->FileSuffix.clear();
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

TFormBaseReportPatternInt *TFormBaseReportPatternInt::CreateMDI(QWidget *owner, const QString &reportCode,
                                                                TFormTreeNode *tree, const TFormClass *formClass)
{
    auto *form = static_cast<TFormBaseReportPatternInt *>(
        (formClass ? *formClass : Class()).CreateMDI(owner, tree, QStringLiteral("MDI")));
    form->SetTreeNode(tree);
    form->ReportCode = reportCode;
    form->Session = MainSession;
    form->QuerySession = MainSession;
    form->DataStale = true;
    return form;
}

void TFormBaseReportPatternInt::FormCreate()
{
    TFormBaseReportBase::FormCreate();
    MainDatasets.clear();
    DetailDatasets.clear();
    ScriptFiles.clear();
    LoadMailExports();
    DataStale = true;
}

void TFormBaseReportPatternInt::LoadMailExports()
{
    cbFromMail->clear();
    TDMSession *session = GetSession();
    if (!session)
        return;
    MailExports.reset(TFWObject::Create<TpdFlowMailExportList>(session));
    auto *mapper = dynamic_cast<TSQLObjectBase *>(MailExports->GetDMInterface(&TpdFlowMailExport::Class()));
    if (!mapper)
        return;
    TpdUserGroup *user = SessionUser();
    OpenSelect(mapper,
               mapper->GetSelectAllSQL() +
                   QStringLiteral(" where (user_group_id is null or user_group_id in"
                                  " (select group_id from user_group_members where member_id = :member))"),
               {{QStringLiteral("member"), IDValue(user ? user->GetID() : TObjectID())}});
    MailExports->LoadItems(&TpdFlowMailExport::Class(), mapper);
    for (int i = 0; i < MailExports->GetCount(); ++i) {
        TpdFlowMailExport *mail = MailExports->Item(i);
        cbFromMail->addItem(mail->FromMail(), IDToStr(mail->GetID()));
    }
    // No sender until the user's last one is chosen on showing.
    cbFromMail->setCurrentIndex(-1);
}

// --- catalogue ---

TpdReportInfoList *TFormBaseReportPatternInt::GetReportInfoList()
{
    if (!m_infoList)
        m_infoList.reset(TpdReportInfoList::CreateFromFile(GetSession(), GetReportsListFileName(GetSession())));
    return m_infoList.get();
}

TpdReportInfo *TFormBaseReportPatternInt::GetReportInfo()
{
    if (m_infoSearched)
        return m_info;
    m_infoSearched = true;
    TpdReportInfoList *list = GetReportInfoList();
    QString notice;
    if (TFormTreeNode *node = TreeNode()) {
        m_info = list->FindByTreeNum(node->Num());
        notice = node->Name() + QStringLiteral("(") + node->Form() + QStringLiteral(")");
    } else {
        m_info = list->FindByCode(ReportCode);
        notice = ReportCode;
    }
    // A report missing from the catalogue is refused rather than run with
    // another entry's scripts under this report's name.
    if (!m_info)
        ShowTrayHint(QStringLiteral("Ошибка"), QStringLiteral("Oтчет ") + notice + QStringLiteral(" не настроен"), 3);
    return m_info;
}

TpdReportInfo &TFormBaseReportPatternInt::RequireReportInfo()
{
    if (TpdReportInfo *info = GetReportInfo())
        return *info;
    const QString name =
        TreeNode() ? TreeNode()->Name() + QStringLiteral("(") + TreeNode()->Form() + QStringLiteral(")") : ReportCode;
    throw Exception(QStringLiteral("Oтчет ") + name + QStringLiteral(" не настроен"));
}

int TFormBaseReportPatternInt::GetReportFlags()
{
    if (PageFlags == 0) {
        if (TpdReportInfo *info = GetReportInfo()) {
            if (info->IsGrid() == 1)
                PageFlags |= PageGrid;
            if (info->IsReport() == 1)
                PageFlags |= PageReport;
            if (info->IsChart() == 1)
                PageFlags |= PageChart;
            if (info->IsWeb() == 1)
                PageFlags |= PageWeb;
            if (info->IsPivotGrid() == 1)
                PageFlags |= PagePivot;
            if (info->IsDbf() == 1)
                PageFlags |= PageExcel;
        }
    }
    return PageFlags;
}

// --- files ---

QString TFormBaseReportPatternInt::DialectEnding(const TDMSession *session)
{
    const QString kind = session ? session->ClassName() : QString();
    if (kind == QLatin1String("TSDIBSession"))
        return QStringLiteral("ib");
    if (kind == QLatin1String("TSDOraSession"))
        return QStringLiteral("ora");
    if (kind == QLatin1String("TSDMSSession"))
        return QStringLiteral("ms");
    return QString();
}

QString TFormBaseReportPatternInt::ReportFolder()
{
    TpdReportInfo &info = RequireReportInfo();
    QString root;
    if (!PackedMode) {
        root = ReportsFolder;
        if (!root.endsWith(QLatin1Char('\\')) && !root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('\\');
    }
    if (!info.FolderName().isEmpty())
        root += info.FolderName() + QLatin1Char('\\');
    return root + info.FormName() + QLatin1Char('\\');
}

QString TFormBaseReportPatternInt::ScriptPath(bool detail, int n)
{
    QString path = ReportFolder() + RequireReportInfo().FormName() +
                   (detail ? QStringLiteral("_detail.sql") : QStringLiteral(".sql")) + DialectEnding(GetQuerySession());
    if (n > 0)
        path += QString::number(n);
    return path;
}

// --- datasets ---

bool TFormBaseReportPatternInt::AddDataset(int n)
{
    const QString path = ScriptPath(false, n);
    if (n > 0 && !FileOrPackExists(path))
        return false;
    ScriptFiles << path;
    TDMSession *session = GetQuerySession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Сессия отчета не умеет открывать запросы"));
    MainDatasets.push_back(session->CreateQuery());
    ReportDatasetNames << (n == 0 ? QStringLiteral("SQLDataset") : QStringLiteral("SQLDataset") + QString::number(n));
    return true;
}

bool TFormBaseReportPatternInt::AddDetailDataset(int n)
{
    const QString path = ScriptPath(true, n);
    if (!FileOrPackExists(path))
        return false;
    ScriptFiles << path;
    TDMSession *session = GetQuerySession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Сессия отчета не умеет открывать запросы"));
    DetailDatasets.push_back(session->CreateQuery());
    ReportDatasetNames << (n == 0 ? QStringLiteral("SQLDatasetDetail")
                                  : QStringLiteral("SQLDatasetDetail") + QString::number(n));
    if (n == 0)
        DetailLevelVisible = true;
    return true;
}

void TFormBaseReportPatternInt::InitReport()
{
    TpdReportInfo &info = RequireReportInfo();
    setWindowTitle(info.Name());
    AddDataset(0);
    AddDetailDataset(0);
    for (int n = 1; AddDataset(n); ++n) {}
    for (int n = 1; AddDetailDataset(n); ++n) {}
    if (!ScriptFiles.isEmpty() && FileOrPackExists(ScriptFiles.first()))
        EditorText = ReadSharedText(ScriptFiles.first());
    const int flags = GetReportFlags();
    if (flags & PageGrid) {
        GridPage->BindDatasets();
        GridPage->SetDetailVisible(DetailLevelVisible);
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
    if (GetReportFlags() & PageGrid)
        GridPage->RestoreGridLayout();
}

QString TFormBaseReportPatternInt::GetSettingsBase()
{
    TpdReportInfo &info = RequireReportInfo();
    return ReportFolder() + (info.FormSettings().isEmpty() ? info.FormName() : info.FormSettings());
}

TpdReportColumnList *TFormBaseReportPatternInt::GetColumnList()
{
    if (!m_columnsRead) {
        m_columnsRead = true;
        const QString file = GetSettingsBase() + QStringLiteral(".column");
        if (FileOrPackExists(file)) {
            m_columns.reset(TpdReportColumnList::CreateFromFile(GetSession(), LocalFilePath(file)));
            m_columns->Sort(QStringLiteral("Num"));
        }
    }
    return m_columns.get();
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
    if (GetReportFlags() & PageGrid)
        GridPage->SaveListSettings(sheet);
}

void TFormBaseReportPatternInt::LoadListSettings(const QString &sheet)
{
    if (GetReportFlags() & PageGrid)
        GridPage->LoadListSettings(sheet);
}

void TFormBaseReportPatternInt::OpenDocument(int kind)
{
    GridPage->OpenDocument(kind);
}

QString TFormBaseReportPatternInt::GetHelpURL() const
{
    static const std::pair<const QString *, const char *> files[] = {
        {&PageGridCaption, "Report.html"},       {&PagePivotCaption, "PivotReport.html"},
        {&PageReportCaption, "FastReport.html"}, {&PageChartCaption, "Chart.html"},
        {&PageWebCaption, "WebBrowser.html"},    {&PageExcelCaption, "Dbf.html"},
    };
    const QString page = CurrentPageCaption();
    auto *self = const_cast<TFormBaseReportPatternInt *>(this);
    for (const auto &[caption, file] : files) {
        if (*caption != page || !self->GetReportInfo())
            continue;
        IFormServices *services = FormServices();
        TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
        TpdReportInfo *info = self->GetReportInfo();
        const QString name = info->FormName().isEmpty() ? info->Name() : info->FormName();
        return (root ? root->HelpURL() : QString()) + name + QString::fromLatin1(file);
    }
    return TFormBaseReportBase::GetHelpURL();
}

void TFormBaseReportPatternInt::done(int result)
{
    // Every sheet keeps its layout when the form closes.
    if (GetReportInfo() && (GetReportFlags() & PageGrid))
        Guarded([this] { GridPage->SaveAllSheets(); });
    TFormBaseReportBase::done(result);
}

QString TFormBaseReportPatternInt::CompileAndRun(TScript &script, const QString &path, bool withPrintVariables)
{
    AddScriptVariables(script);
    AddWebVariables(script);
    if (withPrintVariables)
        SetPrintVariables();
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral("\r\n") + QStringLiteral("File: ") + path +
                        QStringLiteral(" Position: ") + script.ErrorPos());
    script.Execute();
    return script.ResultText();
}

bool TFormBaseReportPatternInt::OpenScriptDataset(bool detail, int n, bool fromEditor)
{
    const QString path = ScriptPath(detail, n);
    if (detail && !fromEditor && !FileOrPackExists(path)) {
        DetailLevelVisible = false;
        return false;
    }
    if (detail)
        DetailLevelVisible = true;
    TScript script;
    script.SetText(fromEditor ? EditorText : ReadSharedText(path));
    const QString sql = CompileAndRun(script, path, detail);
    TDMSession *session = GetQuerySession();
    TSQLQuery *dataset = (detail ? DetailDatasets : MainDatasets).at(std::size_t(n)).get();
    session->EnsureTransaction();
    const TSQLMonitorParams monitorParams = ScriptParams.MonitorParams();
    if (SQLMonitorAssigned())
        SQLMonitorReport(session, sql, path, detail ? nullptr : &monitorParams);
    IDBErrorUI *installed = DBErrorUI();
    TCapturingErrorUI capture(installed);
    SetDBErrorUI(&capture);
    const auto restore = qScopeGuard([installed] { SetDBErrorUI(installed); });
    try {
        dataset->Close();
        session->ExecuteSQL(dataset, sql, detail ? nullptr : &ScriptParams, nullptr);
    } catch (const EAbort &) {
        if (SQLMonitorAssigned())
            SQLMonitorReport(session,
                             capture.Message.isEmpty() ? QStringLiteral("Ошибка выполнения запроса") : capture.Message,
                             path);
        throw;
    } catch (const Exception &error) {
        if (SQLMonitorAssigned())
            SQLMonitorReport(session, error.message(), path);
        Abort();
    }
    if (!detail && n == 0)
        SetPrintVariables();
    return true;
}

bool TFormBaseReportPatternInt::OpenDataset(int n, bool fromEditor)
{
    return OpenScriptDataset(false, n, fromEditor);
}

bool TFormBaseReportPatternInt::OpenDetailDataset(int n, bool fromEditor)
{
    return OpenScriptDataset(true, n, fromEditor);
}

QString TFormBaseReportPatternInt::RunScript(const QString &fileName)
{
    TScript script;
    script.SetText(ReadSharedText(fileName));
    return CompileAndRun(script, fileName, true);
}

// --- refresh and pages ---

void TFormBaseReportPatternInt::ActRefresh()
{
    if (m_pages->currentWidget() && m_pages->tabText(m_pages->currentIndex()) == PageEditorCaption)
        return;
    if (!GetReportInfo())
        return;
    ++RefreshCount;
    TDMSession *session = GetQuerySession();
    bool cancel = false;
    const int mainCount = int(MainDatasets.size());
    for (int n = 0; n < mainCount; ++n) {
        session->DoProgress(QStringLiteral("Выполнение SQL запроса"), n, quint16(n * 100 / mainCount), cancel);
        OpenDataset(n, false);
    }
    const int detailCount = int(DetailDatasets.size());
    for (int n = 0; n < detailCount; ++n) {
        session->DoProgress(QStringLiteral("Выполнение SQL запроса"), n, quint16(n * 100 / detailCount), cancel);
        OpenDetailDataset(n, false);
    }
    session->DoProgress(QString(), -1, 100, cancel);
    if (GetReportFlags() & PageGrid)
        GridPage->SetDetailVisible(DetailLevelVisible);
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
        for (const TPageInfo &info : Pages)
            if (*info.caption == page && info.flag > 0)
                RunPageHook(this, info.flag);
    }
}

void TFormBaseReportPatternInt::PageControlChange(int index)
{
    if (index < 0 || !m_showing)
        return;
    const QString page = m_pages->tabText(index);
    if (page == PageSettings)
        return;
    if (DataStale && isVisible()) {
        DataStale = false;
        ActRefresh();
    } else {
        // Fresh data: the printed form is prepared again and the chart redrawn.
        for (const TPageInfo &info : Pages)
            if (*info.caption == page && (info.flag == PageReport || info.flag == PageChart) &&
                (GetReportFlags() & info.flag))
                RunPageHook(this, info.flag);
        if (page == PageChartCaption)
            UpdateChartPage();
        else if (page == PagePivotCaption)
            PivotPage->Refresh();
    }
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

void TFormBaseReportPatternInt::ActivatePage(const QString &caption)
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->tabText(i) == caption)
            m_pages->setCurrentIndex(i);
}

void TFormBaseReportPatternInt::FormShow()
{
    TFormBaseReportBase::FormShow();
    m_showing = false;
    m_pages->setCurrentIndex(0);
    m_lastPage = m_pages->currentIndex();
    QuerySession = MainSession;
    TpdReportInfo *info = GetReportInfo();
    const int flags = GetReportFlags();
    for (int i = 0; i < m_pages->count(); ++i) {
        const int flag = Pages[i].flag;
        m_pages->setTabVisible(i, flag == 0 || (flag < 0 ? ::DeveloperMode : (flags & flag) != 0));
    }
    if (!info) {
        m_showing = true;
        return;
    }
    if (info->TypeSessionIndex() == 1)
        UseServerSession();
    if (MainDatasets.empty())
        InitReport();
    DesignerVisible = ::DeveloperMode;
    const bool treeAdmin = TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode());
    DocEditEnabled = treeAdmin;
    AdminMenuVisible = IsAdministrator() || treeAdmin;
    GridPage->AdminMenu()->menuAction()->setVisible(AdminMenuVisible);
    const TObjectID sender = GetUserConstId(QStringLiteral("REPORT_MAIL_EXPORT_EMAIL"));
    if (!sender.isNull()) {
        const int at = cbFromMail->findData(IDToStr(sender));
        if (at >= 0)
            cbFromMail->setCurrentIndex(at);
    }
    m_showing = true;
    if (!m_pages->isTabVisible(0)) {
        for (int i = 1; i < m_pages->count(); ++i)
            if (m_pages->isTabVisible(i)) {
                m_pages->setCurrentIndex(i);
                break;
            }
    }
    if (m_pages->tabText(m_pages->currentIndex()) != PageSettings) {
        ActRefresh();
        DataStale = false;
    }
}

void TFormBaseReportPatternInt::UseServerSession()
{
    // The report runs on the Microsoft SQL Server session; when it cannot be
    // connected the user is told and the form goes on with it unconnected.
    if (!m_serverSession)
        m_serverSession.reset(TSDMSObjectFactory::Instance()->CreateSession());
    QuerySession = m_serverSession.get();
    if (m_serverSession->Connected())
        return;
    try {
        m_serverSession->Connect();
    } catch (const Exception &error) {
        ShowMsg(QStringLiteral("Ошибка подключения: ") + error.message());
    }
}

bool TFormBaseReportPatternInt::FormKey(QKeyEvent *event)
{
    if (event->modifiers() == Qt::AltModifier && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        // The next (PageUp) or previous (PageDown) page that is shown.
        const int step = event->key() == Qt::Key_PageUp ? 1 : -1;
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

QString TFormBaseReportPatternInt::GetDocIdText() const
{
    if (ReportCode.isEmpty())
        return QString();
    if (IsKeyArray(ReportKey)) {
        QStringList ids;
        for (const QVariant &item : ReportKey.toList())
            ids << IdText(item);
        return ids.join(QStringLiteral(", "));
    }
    return IdText(ReportKey);
}

void TFormBaseReportPatternInt::AddScriptVariables(TScript &script)
{
    ScriptParams.Clear();
    auto param = [this](TFieldType type, const QString &name, const QVariant &value) {
        ScriptParams.Ensure(type, name)->Value = value;
    };
    if (!ReportCode.isEmpty()) {
        const QString docId = GetDocIdText();
        const bool multi = IsKeyArray(ReportKey);
        script.AddVariable(QStringLiteral("MultiSelect"), QStringLiteral("boolean"), multi);
        script.AddVariable(QStringLiteral("DocID"), QStringLiteral("string"), docId);
        if (multi)
            param(TFieldType::String, QStringLiteral("DocID"), docId);
        else
            param(TFieldType::Float, QStringLiteral("DocID"), docId.toDouble());
        param(TFieldType::Boolean, QStringLiteral("MultiSelect"), multi);
    }
    if (TFormTreeNode *node = TreeNode()) {
        script.AddVariable(QStringLiteral("TreeFilter"), QStringLiteral("string"), node->FilterName());
        param(TFieldType::String, QStringLiteral("TreeFilter"), node->FilterName());
    }
    TpdUserGroup *user = SessionUser();
    const bool isAdmin = IsAdministrator();
    const bool isTreeAdmin = TreeNode() && ListServices().IsTreeNodeAdmin(TreeNode());
    const TObjectID userId = user ? user->GetID() : TObjectID();
    const TObjectID molId = GetMolId();
    const TDateTime dateWork = GetDateWork();
    const TObjectID orgId = GetOrgId();
    const TObjectID currencyId = GetCurrencyId();
    script.AddVariable(QStringLiteral("IsAdmin"), QStringLiteral("boolean"), isAdmin);
    param(TFieldType::Boolean, QStringLiteral("IsAdmin"), isAdmin);
    script.AddVariable(QStringLiteral("IsTreeAdmin"), QStringLiteral("boolean"), isTreeAdmin);
    param(TFieldType::Boolean, QStringLiteral("IsTreeAdmin"), isTreeAdmin);
    script.AddVariable(QStringLiteral("UserGroupID"), QStringLiteral("string"), IDToStr(userId));
    param(TFieldType::Float, QStringLiteral("UserGroupID"), userId.toDouble());
    script.AddVariable(QStringLiteral("UserID"), QStringLiteral("string"), IDToStr(molId));
    param(TFieldType::Float, QStringLiteral("UserID"), molId.toDouble());
    script.AddVariable(QStringLiteral("DateWork"), QStringLiteral("string"), GetSession()->DateToStrSession(dateWork));
    param(TFieldType::DateTime, QStringLiteral("DateWork"), dateWork.toQDateTime());
    script.AddVariable(QStringLiteral("FilterName"), QStringLiteral("string"), FilterName);
    param(TFieldType::String, QStringLiteral("FilterName"), FilterName);
    script.AddVariable(QStringLiteral("CurrentOrgID"), QStringLiteral("string"), IDToStr(orgId));
    param(TFieldType::Float, QStringLiteral("CurrentOrgID"), orgId.toDouble());
    script.AddVariable(QStringLiteral("CurrencyID"), QStringLiteral("string"), IDToStr(currencyId));
    param(TFieldType::Float, QStringLiteral("CurrencyID"), currencyId.toDouble());
}

QByteArray ReportHttpGet(const QString &address, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        return QByteArray();
    }
    return reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
}

QList<QList<QPair<QString, QString>>> ReadChildLists(const QByteArray &xml, const QString &rootName,
                                                     const QString &nodeName)
{
    // A document type declaration could name outside entities: the reader
    // refuses such a source whole, and a damaged one gives nothing either.
    const TXmlNode root = XmlLoadFromData(xml).documentElement();
    if (root.isNull() || root.name() != rootName)
        return {};
    QList<QList<QPair<QString, QString>>> nodes;
    for (const TXmlNode &node : XmlChildElements(root, nodeName)) {
        QList<QPair<QString, QString>> values;
        for (const TXmlNode &value : XmlChildElements(node))
            values.append({value.name(), value.text()});
        nodes.append(values);
    }
    return nodes;
}

QList<QList<QPair<QString, QString>>> ReadFlights(const QByteArray &xml)
{
    return ReadChildLists(xml, QStringLiteral("flights"), QStringLiteral("flight"));
}

void TFormBaseReportPatternInt::AddWebVariables(TScript &script)
{
    const QString address = edGet->text().trimmed();
    if (!(GetReportFlags() & PageWeb) || address.isEmpty())
        return;
    const auto flights = ReadFlights(ReportHttpGet(address, WebTimeoutMs));
    for (int k = 0; k < flights.size(); ++k)
        for (const auto &[name, value] : flights.at(k))
            script.AddVariable(name + QString::number(k + 1), QStringLiteral("string"), value);
    for (int k = int(flights.size()) + 1; k <= 30; ++k) {
        script.AddVariable(QStringLiteral("date") + QString::number(k), QStringLiteral("string"), QString());
        script.AddVariable(QStringLiteral("number") + QString::number(k), QStringLiteral("string"), QString());
    }
}

QVariantMap TFormBaseReportPatternInt::PrintValues(const TPrintTemplate &printTemplate)
{
    Q_UNUSED(printTemplate);
    QVariantMap values;
    for (const auto &[name, value] : PrintVariables)
        if (!name.startsWith(QLatin1Char(' ')))
            values.insert(name, value);
    values.insert(QStringLiteral("AddDataReport"), AddDataReport);
    return values;
}

bool TFormBaseReportPatternInt::GetPrintValue(const QString &name, QVariant &value)
{
    for (const auto &[variable, text] : PrintVariables)
        if (variable == name) {
            value = text;
            return true;
        }
    QVariant answer;
    GetReportVariable(name, answer);
    if (!answer.isValid())
        return false;
    value = answer;
    return true;
}

void TFormBaseReportPatternInt::AddPrintVariable(const QString &name, const QString &value)
{
    PrintVariables.append({name, value});
}

void TFormBaseReportPatternInt::SetPrintVariables()
{
    PrintVariables.clear();
    TDMSession *session = GetSession();
    auto text = [](TFWObject *object, const char *path) {
        return object ? GetPropValueByPath(object, QString::fromLatin1(path)).toString() : QString();
    };
    // The constants' objects are cached by the shell, not ours to free.
    TPDObject *boss = GetBoss(session);
    TPDObject *keeper = GetBookKeeper(session);
    TpdUserGroup *user = SessionUser();
    AddPrintVariable(QStringLiteral(" Параметры для печати"), QString());
    AddPrintVariable(QStringLiteral("BossName"), text(boss, "Name"));
    AddPrintVariable(QStringLiteral("BossNameTo"), text(boss, "People.NameTo"));
    AddPrintVariable(QStringLiteral("BossPost"), text(boss, "Post.Name"));
    AddPrintVariable(QStringLiteral("BookKeeperName"), text(keeper, "Name"));
    AddPrintVariable(QStringLiteral("BookKeeperNameTo"), text(keeper, "People.NameTo"));
    AddPrintVariable(QStringLiteral("BookKeeperPostName"), text(keeper, "Post.Name"));
    AddPrintVariable(QStringLiteral("BookKeeperPostNameFull"), text(keeper, "Post.NameFull"));
    AddPrintVariable(QStringLiteral("CurrentUser"), user ? user->Name() : QString());
    AddPrintVariable(QStringLiteral("CurrentUserInfo"), text(user, "Description"));
    AddPrintVariable(QStringLiteral("DateWork"), ShortDate(GetDateWork()));
    AddPrintVariable(QStringLiteral("DatFrom"), ShortDate(GetDateFrom()));
    AddPrintVariable(QStringLiteral("DatTo"), ShortDate(GetDateTo()));
    AddPrintVariable(QStringLiteral("ReportsFolder"), GetReportsFolder());
    AddPrintVariable(QStringLiteral("ApplicationPath"), QCoreApplication::applicationDirPath() + QLatin1Char('\\'));
    if (TreeNode())
        AddPrintVariable(QStringLiteral("TreeFilter"), TreeNode()->FilterName());
    AddPrintVariable(QStringLiteral("FilterName"), FilterName);
    AddPrintVariable(QStringLiteral("BaseCurrencyID"), IDToStr(GetBaseCurrencyId()));
    AddPrintVariable(QStringLiteral("CurrencyID"), IDToStr(GetCurrencyId()));

    TPDObject *mol = GetMol(session);
    AddPrintVariable(QStringLiteral(" Параметры сотрудника"), QString());
    const std::pair<const char *, const char *> molVariables[] = {
        {"Mol", "Name"},
        {"MolNameTo", "People.NameTo"},
        {"MolRem", "People.Rem"},
        {"MolEmail", "People.Email"},
        {"MolSurname", "People.Surname"},
        {"MolFirstName", "People.FirstName"},
        {"MolSecondName", "People.SecondName"},
        {"MolPostName", "Post.Name"},
        {"MolPostNameFull", "Post.NameFull"},
        {"MolPdrName", "Pdr.Name"},
        {"MolPdrNameFull", "Pdr.NameFull"},
        {"MolPdrAddress", "Pdr.Address"},
        {"MolTelephone", "People.Telephone"},
    };
    for (const auto &[name, path] : molVariables)
        AddPrintVariable(QString::fromLatin1(name), text(mol, path));

    AddPrintVariable(QStringLiteral(" Параметры организации"), QString());
    TPDObject *ownOrg = GetOrg(session);
    if (auto *org = dynamic_cast<TpdOrg *>(ownOrg)) {
        TpdOrgParamsList *params = org->GetParamsList();
        for (int i = 0; i < params->GetCount(); ++i)
            AddPrintVariable(params->Item(i)->Kod(), org->GetParamValue(params->Item(i)->Kod()));
    }
    AddPrintVariable(QStringLiteral("CityName"), text(ownOrg, "City.Name"));
    AddPrintVariable(QStringLiteral("CityNameLat"), text(ownOrg, "City.NameLat"));
    AddPrintVariable(QStringLiteral("CountryName"), text(ownOrg, "Country.Name"));
    AddPrintVariable(QStringLiteral("CountryNameFull"), text(ownOrg, "Country.NameFull"));
    AddPrintVariable(QStringLiteral("CountryNameLat"), text(ownOrg, "Country.NameLat"));
    PreparePrintReportXml();
}

namespace {

// The texts of the child elements of the first /root/<node>.
QMap<QString, QString> ReadRootNode(const QByteArray &xml, const QString &node)
{
    QMap<QString, QString> result;
    const auto nodes = ReadChildLists(xml, QStringLiteral("root"), node);
    if (!nodes.isEmpty())
        for (const auto &[name, value] : nodes.first())
            result.insert(name, value);
    return result;
}

} // namespace

void TFormBaseReportPatternInt::PreparePrintReportXml()
{
    TpdReportInfo *info = GetReportInfo();
    if (!info || MainDatasets.empty())
        return;
    QFile file(LocalFilePath(GetPrintReportFileName(info)));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray xml = file.readAll();
    const QMap<QString, QString> orgNode = ReadRootNode(xml, QStringLiteral("org"));
    TObjectID clientId;
    try {
        TSQLQuery *main = MainDatasets.front().get();
        const QString fieldName = orgNode.value(QStringLiteral("Sql"));
        if (!fieldName.isEmpty() && main->Active())
            if (TField *field = main->FindField(fieldName))
                clientId = StrToID(field->AsString());
    } catch (const Exception &) {
        // A client field that cannot be read means no client.
        clientId = TObjectID();
    }
    TDMSession *session = GetSession();
    if (!clientId.isNull()) {
        auto client = MakeOwned(TPDObject::CreateById<TpdOrg>(session, clientId));
        AddPrintVariable(QStringLiteral(" Параметры клиента"), QString());
        TpdOrgParamsList *params = client->GetParamsList();
        for (int i = 0; i < params->GetCount(); ++i)
            AddPrintVariable(QStringLiteral("Client") + params->Item(i)->Kod(),
                             client->GetParamValue(params->Item(i)->Kod()));
        auto text = [&](const char *path) {
            return GetPropValueByPath(client.get(), QString::fromLatin1(path)).toString();
        };
        AddPrintVariable(QStringLiteral("ClientCityName"), text("City.Name"));
        AddPrintVariable(QStringLiteral("ClientCityNameLat"), text("City.NameLat"));
        AddPrintVariable(QStringLiteral("ClientCountryName"), text("Country.Name"));
        AddPrintVariable(QStringLiteral("ClientCountryNameLat"), text("Country.NameLat"));
        RecipientVariable = QStringLiteral("Client") + orgNode.value(QStringLiteral("Email"));
        return;
    }
    const QMap<QString, QString> sqlNode = ReadRootNode(xml, QStringLiteral("sql"));
    const QString table = sqlNode.value(QStringLiteral("table_name")).trimmed().toUpper();
    if (table.isEmpty())
        return;
    const QString field = sqlNode.value(QStringLiteral("field_name")).trimmed();
    // The names come from a report's file and stand in the SQL as names:
    // only plain identifiers are taken.
    for (const QString &name : {table, field})
        if (!IsPlainIdentifier(name))
            throw Exception(QStringLiteral("Недопустимое имя в PrintReport.xml: ") + name);
    const QString className = QStringLiteral("TpdFlowMailExport");
    const QString mailTable = QStringLiteral("flow_mail_export");
    const QStringList keys = TableQueryFirstFields(session, className, mailTable, QStringLiteral("GetPrimaryKeyColumn"),
                                                   {{QStringLiteral("TableName"), table}});
    if (keys.isEmpty())
        return;
    const QString primary = keys.first().trimmed();
    if (!IsPlainIdentifier(primary))
        throw Exception(QStringLiteral("Недопустимое имя в PrintReport.xml: ") + primary);
    // DocID is spliced as a list: it is rebuilt from the key's numbers only.
    const QString docId = GetDocIdText();
    static const QRegularExpression numbers(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(, -?[0-9]+(\\.[0-9]+)?)*$"));
    if (!numbers.match(docId).hasMatch())
        return;
    const QStringList addresses =
        TableQueryFirstFields(session, className, mailTable, QStringLiteral("GetEmailAddress"),
                              {{QStringLiteral("TableName"), table},
                               {QStringLiteral("FieldName"), field},
                               {QStringLiteral("PrimaryColumn"), primary},
                               {QStringLiteral("DocID"), docId}});
    if (addresses.isEmpty())
        return;
    AddPrintVariable(QStringLiteral("SentEmail"), addresses.join(QLatin1Char(',')));
    RecipientVariable = QStringLiteral("SentEmail");
}

// --- class-level entries ---

void TFormBaseReportPatternInt::ExecuteReport(const TReportFormClass &formClass, const QVariant &key, bool modal,
                                              TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                              const QVariant &param, const QString &templateSuffix,
                                              const QString &filterName, const QString &fileSuffix,
                                              const QString &templatePath)
{
    TFormBaseReportPatternInt *form = modal ? Create(nullptr, templateFile, QStringLiteral("DEF"), &formClass)
                                            : CreateMDI(nullptr, templateFile, nullptr, &formClass);
    form->AddDataReport = param;
    form->ReportCode = templateFile;
    form->ReportKind = reportKind;
    form->ReportKey = key;
    form->TemplatePath = templatePath;
    form->TemplateSuffix = templateSuffix;
    form->FileSuffix = fileSuffix;
    form->FilterName = filterName;
    form->TemplateFolder = PackedMode ? QStringLiteral("RepTemplates") : ReportsFolder + QStringLiteral("RepTemplates");
    form->DesignerVisible = IsAdministrator() || (tree && ListServices().IsTreeNodeAdmin(tree));
    if (modal) {
        // The form is freed here, not by its close as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        const std::unique_ptr<TFormBaseReportPatternInt> owned(form);
        owned->exec();
    } else {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
    }
}

namespace {

// Builds a report without showing its form: datasets opened, variables set.
void PrepareHidden(const TReportFormClass &formClass, const QVariant &key, const QString &templateFile, int reportKind,
                   const QVariant &param, const QString &templateSuffix, const QString &filterName,
                   const QString &fileSuffix, const QString &templatePath,
                   const std::function<void(TFormBaseReportPatternInt *)> &deliver)
{
    std::unique_ptr<TFormBaseReportPatternInt> form(
        TFormBaseReportPatternInt::Create(nullptr, templateFile, QStringLiteral("DEF"), &formClass));
    form->AddDataReport = param;
    form->ReportCode = templateFile;
    form->ReportKind = reportKind;
    form->ReportKey = key;
    form->TemplateSuffix = templateSuffix;
    form->FileSuffix = fileSuffix;
    form->TemplatePath = templatePath;
    form->RequireReportInfo();
    form->InitReport();
    form->FilterName = filterName;
    form->ActRefresh();
    deliver(form.get());
}

} // namespace

void TFormBaseReportPatternInt::ExecuteReportEx(const TReportFormClass &formClass, const QVariant &key, bool modal,
                                                TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                                const QVariant &param, int extra, const QString &templateSuffix,
                                                const QString &filterName, const QString &fileSuffix,
                                                const QString &templatePath)
{
    Q_UNUSED(modal);
    Q_UNUSED(tree);
    PrepareHidden(formClass, key, templateFile, reportKind, param, templateSuffix, filterName, fileSuffix, templatePath,
                  [extra](TFormBaseReportPatternInt *form) {
                      Deliver(form, extra < 0 || extra > 3 ? 0 : extra, QString(), QString(), false);
                  });
}

void TFormBaseReportPatternInt::ExecutePatternReport(const TReportFormClass &formClass, const QVariant &key,
                                                     const QString &pdfFileName, TFormTreeNode *tree,
                                                     const QString &templateFile, int reportKind, const QVariant &param,
                                                     int number, const QString &templateSuffix,
                                                     const QString &filterName, const QString &fileSuffix,
                                                     const QString &templatePath, bool showExportDialog,
                                                     const QString &pdfFolder)
{
    Q_UNUSED(tree);
    Q_UNUSED(number);
    PrepareHidden(formClass, key, templateFile, reportKind, param, templateSuffix, filterName, fileSuffix, templatePath,
                  [&](TFormBaseReportPatternInt *form) { Deliver(form, 1, pdfFolder, pdfFileName, showExportDialog); });
}
