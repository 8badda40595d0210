#pragma once

// The report runner form: it owns the run of its report (report_run.h) on
// the session it was given and shows the run's data on the output pages the
// catalogue entry asks for. The pages' contents plug in through the page
// hooks.

#include "report/form_report_base.h"
#include "report/report_page_host.h"
#include "report/report_run.h"

#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QTabWidget;
class TrsPropSaver;
class TScript;
class TpdFlowMailExportList;
class TReportGridPage;
class TReportPivotPage;
class TReportChartPage;
class TReportSheetPage;
class TReportPrintPage;
class TReportWebPage;
class TReportSqlPage;
class TPrintTemplate;

class TFormBaseReportPatternInt : public TFormBaseReportBase, public IReportRunHost, public IReportPageHost
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReportPatternInt, TFormBaseReportBase)

public:
    explicit TFormBaseReportPatternInt(QWidget *owner = nullptr);
    ~TFormBaseReportPatternInt() override;

    static QString GetRevision() { return TFormBaseReportBase::GetRevision() + QStringLiteral("$Revision:1.70$"); }

    // Page bits of the catalogue entry's switches.
    enum TPageFlag
    {
        PageGrid = TReportRun::PageGrid,
        PageReport = TReportRun::PageReport,
        PageChart = TReportRun::PageChart,
        PageWeb = TReportRun::PageWeb,
        PagePivot = TReportRun::PagePivot,
        PageExcel = TReportRun::PageExcel,
    };

    // A form kept under the class name and key, running its report on
    // session. A form of formClass (null: this class), which must descend
    // from this one.
    static TFormBaseReportPatternInt *Create(QWidget *owner, TDMSession *session, const QString &reportCode,
                                             const QString &key, const TFormClass *formClass = nullptr);
    // A child window for a task-tree node (or none), key "MDI".
    static TFormBaseReportPatternInt *CreateMDI(QWidget *owner, TDMSession *session, const QString &reportCode,
                                                TFormTreeNode *tree, const TFormClass *formClass = nullptr);

    // --- class-level entries ---
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &templateSuffix, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &templateSuffix, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);
    static void ExecutePatternReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                     const QString &pdfFileName, TFormTreeNode *tree, const QString &templateFile,
                                     int reportKind, const QVariant &param, int number, const QString &templateSuffix,
                                     const QString &filterName, const QString &fileSuffix, const QString &templatePath,
                                     bool showExportDialog, const QString &pdfFolder);

    // The run of the form's report, on the session the form was given.
    TReportRun &Run() override { return *m_run; }
    const TReportRun &Run() const { return *m_run; }
    // A new run on these sessions (query: null for session); what the old
    // one read is gone.
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;

    // The delivery of a report built without a window (print, PDF, Excel,
    // e-mail); the printed-form engine installs it. The form is prepared: its
    // datasets are open and its variables set.
    using TDeliveryHook = std::function<void(TFormBaseReportPatternInt *form, int extra, const QString &pdfFolder,
                                             const QString &pdfFileName, bool showExportDialog)>;
    static void SetDeliveryHook(TDeliveryHook hook);

    // What an output page does when it is brought up to date after a refresh
    // (by its page flag); the page builders install them.
    using TPageHook = std::function<void(TFormBaseReportPatternInt *form)>;
    static void SetPageHook(int pageFlag, TPageHook hook);

    // --- virtual operations ---
    virtual void InitReport();
    virtual void RestoreGridLayout();
    // The run's variables: the standard ones here, a report kind adds its own.
    void AddScriptVariables(TScript &script) override;
    // The flights of the web page's GET address.
    void AddWebVariables(TScript &script) override;
    void SetPrintVariables() override;
    TDateTime GetDateFrom() const override { return TFormBaseReportBase::GetDateFrom(); }
    TDateTime GetDateTo() const override { return TFormBaseReportBase::GetDateTo(); }
    TFormTreeNode *ReportTreeNode() const override { return TreeNode(); }
    virtual QString GetTitleValue(const QString &name)
    {
        Q_UNUSED(name);
        return QString();
    }
    virtual void UpdateChartPage();
    virtual void ExportGridToSheet();
    // The archive record of a prepared report gets the form's own texts
    // (filters and descriptions); nothing here.
    void FillSavedReport(TpdReports *report) override { Q_UNUSED(report); }
    // The variables the printed form may name: the print variables (a
    // category names none) and "AddDataReport". Values are values: a text
    // prints as it stands.
    QVariantMap PrintValues(const TPrintTemplate &printTemplate) override;
    // The value of a printed-form variable at the moment it is printed:
    // the print variables, then the common report variables. False when the
    // name is unknown.
    bool GetPrintValue(const QString &name, QVariant &value) override;
    // A printed-form function: the form's own, then the common ones.
    bool CallPrintFunction(const TPrintFunctionCall &call, QVariant &value) override
    {
        return AnswerTemplateFunction(call, value);
    }

    // The sheets of the grid page.
    void SaveListSettings(const QString &sheet) override;
    void LoadListSettings(const QString &sheet) override;
    QString GetHelpURL() const override;
    // The document of the grid's current row: 1 edit, 2 view.
    void OpenDocument(int kind);
    QString CurrentPageCaption() const override;

    // Refresh ("Обновить", Ctrl+R): reopens every dataset, then brings the
    // active page up to date.
    void ActRefresh() override;
    // A page became active.
    void PageControlChange(int index);
    // Whether the pages may change from one to the other; false keeps the
    // current page.
    virtual bool PageChanging(int from, int to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
        return true;
    }

    QTabWidget *PageControl() const { return m_pages; }
    // Shown pages' captions, in order.
    QStringList VisiblePages() const;
    // Makes the page with that caption active (through the page switch).
    void ActivatePage(const QString &caption);

    // --- what the pages ask of the form ---
    QAction *RefreshAction() const override;
    void SetPagesEnabled(bool enabled) override;
    TrsStorage *SheetStorage() const override { return rsStorage; }
    QString ReportClassName() const override;
    QComboBox *SenderBox() const override { return cbFromMail; }
    TReportGridPage *GridView() const override { return GridPage; }
    TReportPivotPage *PivotView() const override { return PivotPage; }
    TReportPrintPage *PrintView() const override { return PrintPage; }

    // The web page's "Адрес Get" and "Адрес Post" addresses (kept between
    // runs by forms made with Create).
    QLineEdit *edGet = nullptr;
    QLineEdit *edPost = nullptr;
    // Keeps the web addresses of forms made by Create.
    TrsPropSaver *rsPropSaverList = nullptr;
    // The template designer button.
    bool DesignerVisible = false;
    // "Редактирование докта" (node administrators) and the grid's
    // "Администратор" submenu (administrators and node administrators).
    bool DocEditEnabled = false;
    bool AdminMenuVisible = false;
    // The mailing lists the user may send from (those of no group or of one
    // of the user's groups) and the printed-form page's sender box, one item
    // per list with its identifier as the item's data.
    TFWPtr<TpdFlowMailExportList> MailExports;
    QComboBox *cbFromMail = nullptr;
    // The output pages (made with the form, shown by the entry's flags).
    TReportGridPage *GridPage = nullptr;
    TReportPivotPage *PivotPage = nullptr;
    TReportChartPage *ChartPage = nullptr;
    TReportSheetPage *SheetPage = nullptr;
    TReportPrintPage *PrintPage = nullptr;
    TReportWebPage *WebPage = nullptr;
    TReportSqlPage *SqlPage = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKey(QKeyEvent *event) override;
    void done(int result) override;

private:
    void LoadMailExports();
    void UseServerSession();

    std::unique_ptr<TReportRun> m_run;
    QTabWidget *m_pages = nullptr;
    bool m_showing = false;
    int m_lastPage = -1;
    bool m_revertingPage = false;
};
