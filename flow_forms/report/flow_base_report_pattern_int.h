#pragma once

// The report runner: a report is one entry of the report catalogue plus a
// folder of files (scripts that leave the SQL in Result, one per database
// dialect, column lists, titles, templates). The runner finds the entry,
// runs the scripts with the standard variables into one query dataset each
// and shows the data on the output pages the entry asks for. The pages'
// contents plug in through ReportPageHooks.

#include "report/form_report_base.h"
#include "sql/sql_params.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QTabWidget;
class TrsPropSaver;
class TScript;
class TSQLQuery;
class TpdReportInfo;
class TpdReportInfoList;
class TpdFlowMailExportList;
class TpdReportColumnList;
class TReportGridPage;
class TReportPivotPage;
class TReportChartPage;
class TReportSheetPage;
class TReportPrintPage;
class TReportWebPage;
class TReportSqlPage;
class TpdReports;
class TPrintTemplate;

// The body of an HTTP GET; empty on any failure or after timeoutMs.
QByteArray ReportHttpGet(const QString &address, int timeoutMs);
// The child elements of every /<rootName>/<nodeName> as name and text
// pairs, in document order; nothing for a text that is not XML or declares a
// document type.
QList<QList<QPair<QString, QString>>> ReadChildLists(const QByteArray &xml, const QString &rootName,
                                                     const QString &nodeName);
// The children of every "/flights/flight".
QList<QList<QPair<QString, QString>>> ReadFlights(const QByteArray &xml);

class TFormBaseReportPatternInt : public TFormBaseReportBase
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
        PageGrid = 2,
        PageReport = 4,
        PageChart = 8,
        PageWeb = 16,
        PagePivot = 32,
        PageExcel = 64,
    };
    // Page captions, in the page control's order.
    static const QString PageSettings;
    static const QString PageGridCaption;
    static const QString PageReportCaption;
    static const QString PageChartCaption;
    static const QString PageWebCaption;
    static const QString PagePivotCaption;
    static const QString PageExcelCaption;
    static const QString PageEditorCaption;

    // A form kept under the class name and key, on the program's session.
    // A form of formClass (null: this class), which must descend from this one.
    static TFormBaseReportPatternInt *Create(QWidget *owner, const QString &reportCode, const QString &key,
                                             const TFormClass *formClass = nullptr);
    // A child window for a task-tree node (or none), key "MDI".
    static TFormBaseReportPatternInt *CreateMDI(QWidget *owner, const QString &reportCode, TFormTreeNode *tree,
                                                const TFormClass *formClass = nullptr);

    // --- class-level entries ---
    static void ExecuteReport(const TReportFormClass &formClass, const QVariant &key, bool modal, TFormTreeNode *tree,
                              const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &templateSuffix, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, const QVariant &key, bool modal, TFormTreeNode *tree,
                                const QString &templateFile, int reportKind, const QVariant &param, int extra,
                                const QString &templateSuffix, const QString &filterName, const QString &fileSuffix,
                                const QString &templatePath);
    static void ExecutePatternReport(const TReportFormClass &formClass, const QVariant &key, const QString &pdfFileName,
                                     TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                     const QVariant &param, int number, const QString &templateSuffix,
                                     const QString &filterName, const QString &fileSuffix, const QString &templatePath,
                                     bool showExportDialog, const QString &pdfFolder);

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
    virtual TpdReportInfoList *GetReportInfoList();
    virtual void InitReport();
    virtual void RestoreGridLayout();
    virtual void AddScriptVariables(TScript &script);
    virtual void AddWebVariables(TScript &script);
    virtual void SetPrintVariables();
    virtual QString GetTitleValue(const QString &name)
    {
        Q_UNUSED(name);
        return QString();
    }
    virtual QString RunScript(const QString &fileName);
    virtual void UpdateChartPage();
    virtual void ExportGridToSheet();
    // The archive record of a prepared report gets the form's own texts
    // (filters and descriptions); nothing here.
    virtual void FillSavedReport(TpdReports *report) { Q_UNUSED(report); }
    // The variables the printed form may name: the print variables (a
    // category names none) and "AddDataReport". Values are values: a text
    // prints as it stands.
    virtual QVariantMap PrintValues(const TPrintTemplate &printTemplate);
    // The value of a printed-form variable at the moment it is printed:
    // the print variables, then the common report variables. False when the
    // name is unknown.
    virtual bool GetPrintValue(const QString &name, QVariant &value);

    // The sheets of the grid page.
    void SaveListSettings(const QString &sheet) override;
    void LoadListSettings(const QString &sheet) override;
    QString GetHelpURL() const override;
    // The document of the grid's current row: 1 edit, 2 view.
    void OpenDocument(int kind);
    // "<folder>\<FormSettings or FormName>" of the column and band lists.
    QString GetSettingsBase();
    // The column list, sorted by Num, read once; null without one.
    TpdReportColumnList *GetColumnList();
    QString CurrentPageCaption() const;

    // The catalogue entry of the report, found once; null (after the notice)
    // when the catalogue has none.
    TpdReportInfo *GetReportInfo();
    // As GetReportInfo, but a missing entry raises the notice's text.
    TpdReportInfo &RequireReportInfo();
    int GetReportFlags();
    bool AddDataset(int n);
    bool AddDetailDataset(int n);
    bool OpenDataset(int n, bool fromEditor);
    bool OpenDetailDataset(int n, bool fromEditor);
    QString GetDocIdText() const;

    // "ib", "ora", "ms" or nothing, by the class of the session.
    static QString DialectEnding(const TDMSession *session);
    // "<R><FolderName>\<FormName>\" of the entry.
    QString ReportFolder();
    // The script path of main or detail script n.
    QString ScriptPath(bool detail, int n);

    // Refresh ("Обновить", Ctrl+R): reopens every dataset, then brings the
    // active page up to date.
    void ActRefresh();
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

    QString ReportCode;
    QVariant ReportKey;
    QString TemplateSuffix;
    QString FilterName;
    QString FileSuffix;
    QString TemplatePath;
    QString TemplateFolder;
    int PageFlags = 0;
    std::vector<std::unique_ptr<TSQLQuery>> MainDatasets;
    std::vector<std::unique_ptr<TSQLQuery>> DetailDatasets;
    // The values the main datasets' SQL binds, as AddScriptVariables set
    // them last.
    TSQLParams ScriptParams;
    QStringList ReportDatasetNames;
    QStringList ScriptFiles;
    // The web page's "Адрес Get" and "Адрес Post" addresses (kept between
    // runs by forms made with Create) and the longest wait for the GET.
    QLineEdit *edGet = nullptr;
    QLineEdit *edPost = nullptr;
    int WebTimeoutMs = 10000;
    // Keeps the web addresses of forms made by Create.
    TrsPropSaver *rsPropSaverList = nullptr;
    // The SQL editor's text (run instead of a file when asked).
    QString EditorText;
    // The grid's detail level "Описание" is shown.
    bool DetailLevelVisible = false;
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
    // The printed form's variables: a category is a name starting with a
    // blank and no value; the variables that follow belong to it.
    QList<QPair<QString, QString>> PrintVariables;
    // The printed-form variable holding the recipient's e-mail address.
    static QString RecipientVariable;
    // The output pages (made with the form, shown by the entry's flags).
    TReportGridPage *GridPage = nullptr;
    TReportPivotPage *PivotPage = nullptr;
    TReportChartPage *ChartPage = nullptr;
    TReportSheetPage *SheetPage = nullptr;
    TReportPrintPage *PrintPage = nullptr;
    TReportWebPage *WebPage = nullptr;
    TReportSqlPage *SqlPage = nullptr;
    // Refreshes run (the scripts' runs are counted by the tests of staleness).
    int RefreshCount = 0;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKey(QKeyEvent *event) override;
    void done(int result) override;

private:
    void AddPrintVariable(const QString &name, const QString &value);
    void PreparePrintReportXml();
    void LoadMailExports();
    void UseServerSession();
    QString CompileAndRun(TScript &script, const QString &path, bool withPrintVariables);
    bool OpenScriptDataset(bool detail, int n, bool fromEditor);

    QTabWidget *m_pages = nullptr;
    TFWPtr<TpdReportInfoList> m_infoList;
    TFWPtr<TpdReportColumnList> m_columns;
    bool m_columnsRead = false;
    TpdReportInfo *m_info = nullptr;
    bool m_infoSearched = false;
    bool m_showing = false;
    int m_lastPage = -1;
    bool m_revertingPage = false;
    // The Microsoft SQL Server session a report of that session kind runs
    // on; made when the form is shown.
    TFWPtr<TDMSession> m_serverSession;
};
