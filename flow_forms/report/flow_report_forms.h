#pragma once

// The older report forms: TFormBaseReport with its settings page, a grid
// page of named sheets under an editable title, a printed-form page and a
// chart page; TFormBaseReportPeriodDat, the same with a period on the
// settings page; and TFormBaseReportFast, a settings page and a printed form
// fed by a report script. Report forms of the modules derive from them, build
// their rows and answer the values of their title and template.

#include "dataset/pd_list_dataset.h"
#include "report/flow_report_grid_page.h"
#include "fw_ptr.h"
#include "report/form_report_base.h"

#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QPrinter;
class QTabWidget;
class QTextEdit;
class TGridView;
class TPDList;
class TPDClass;
class TPDListClass;
class TPrintEngine;
class TPrintPreview;
class TReportChartPage;
class TReportSheetTabs;
class TqrbDBDateEdit;
class TSQLQuery;

// The title with every name in square brackets replaced by its value: the
// first "[" and the first "]" after it give a name, every occurrence of
// "[name]" in any letter case takes the value, and the search starts again
// from the beginning. A name is expanded once (a value holding its own
// placeholder keeps it), an empty name is passed over, and a "[" without a
// "]" ends the expansion.
QString ExpandReportTitle(const QString &title, const std::function<QString(const QString &name)> &valueOf);

// Whether a sheet name may be given to the tab at exceptIndex (-1: a new
// tab): trimmed it is not empty and no other tab has exactly that text.
// Answers the refusal's message, empty for an empty name, or null when the
// name is accepted.
QString ReportSheetNameRefusal(const QString &name, const QStringList &tabs, int exceptIndex);

class TFormBaseReport : public TFormBaseReportBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReport, TFormBaseReportBase)

public:
    enum TReportPage
    {
        rpSettings = 0,
        rpGrid = 1,
        rpTemplate = 2,
        rpChart = 3
    };
    // The GetVisiblePages bits of the pages.
    static constexpr int PageGridBit = 2;
    static constexpr int PageTemplateBit = 4;
    static constexpr int PageChartBit = 8;

    explicit TFormBaseReport(QWidget *owner = nullptr);
    ~TFormBaseReport() override;

    static QString GetRevision() { return QStringLiteral("0"); }

    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);
    static void ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                                int extra, const QString &printKind, const QString &filterName,
                                const QString &fileSuffix, const QString &templatePath);

    // --- what report forms answer ---
    // The row class and its list class.
    virtual const TPDClass *GetPDObjectClass() const { return nullptr; }
    virtual const TPDListClass *GetPDListClass() const { return nullptr; }
    // The condition of the rows when the report kind is 0.
    virtual QString GetListCondition() { return QString(); }
    // Rebuilds the rows: BuildReportList for a report kind, else the rows of the condition.
    virtual void RefreshData();
    // Builds ReportList for the report kind; every report form gives its own.
    virtual void BuildReportList();
    // The empty rows list comes from the session the form is given.
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;
    // Whether the settings page may be left: the base runs the period check
    // when a period is used and answers False.
    virtual bool CheckSettings();
    // The pages shown besides the settings: 2 grid, 4 template, 8 chart.
    virtual int GetVisiblePages() const { return PageGridBit; }
    // The value of a name of the title.
    virtual QString GetTitleValue(const QString &name)
    {
        Q_UNUSED(name);
        return QString();
    }
    virtual void UpdateChartPage();
    // A template variable or function the form answers itself (true: answered).
    virtual bool GetTemplateVariable(const QString &name, QVariant &value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        return false;
    }
    // Datasets the template gets besides "FDataset" (detail rows of a
    // report); none here.
    virtual void AddTemplateDatasets(TPrintEngine &engine) { Q_UNUSED(engine); }

    // The layout of a sheet, kept under "\Config\<sheet>\" of the form's storage.
    void SaveListSettings(const QString &sheet) override;
    void LoadListSettings(const QString &sheet) override;

    // --- title ---
    void SetTitle(const QString &text);
    QString ExpandTitle();
    // "Изменить заголовок" on or off; "Заголовок по умолчанию".
    void SetTitleEditing(bool editing);
    void DefaultTitleExecute() { SetTitle(DefaultTitle); }

    // A report variant: the sheet list saved and read again under it.
    void SetReportVariantSection(const QString &name);

    // --- pages ---
    // The settings and grid pages hidden, the first data page current (no settings check).
    void StartOnDataPages();
    // Changes the page by the page rules; false when the change was refused.
    bool SetActivePage(int page);
    int ActivePage() const;
    bool PageVisible(int page) const;
    // Alt+PageUp (forward) and Alt+PageDown (back) round the visible pages.
    void StepPage(bool forward);
    // "Обновить": the rows rebuilt, the current row kept.
    void ActRefreshExecute();

    // --- sheets ---
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();
    // Drops the sheet at from onto the position to (refused on itself).
    bool MoveSheet(int from, int to);
    QString CurrentSheet() const;

    // --- grid ---
    // Writes the rows to a ".txt" (framed tab layout) or ".xls" file, chosen
    // by the exact extension; false when it is neither.
    bool SaveGridTo(const QString &fileName);
    // "Сохранить": the file dialog, the file written, "Открыть файл ?".
    void SaveExecute();
    // "Показать ПД" (administrators).
    void ShowPDExecute();
    // The printed title and the header and footer texts of the grid print.
    QString PrintTitle() const;
    static QStringList ApprovalBlock();
    // The approval block at the top right of every page, the user's name, the
    // page of pages and the time printed at the bottom.
    TPrintDecoration GridPrintDecoration() const;
    // The grid's rows, under the title and with the bands the grid shows.
    void PrintGrid(QPrinter *printer);
    // The grid print's page: margins 12.7 mm, the top one 27 mm for the
    // approval block.
    TReportPageSettings GridPageSettings{QPageSize::A4, false, QMarginsF(12.7, 27, 12.7, 12.7)};
    TReportPrinterSettings GridPrinterSettings;

    // --- template ---
    // "<reports folder>\<Class>.frf", else "<Class>.frf" in the current folder; empty when neither exists.
    QString FindTemplateFile() const;
    void LoadTemplate(const QString &fileName);
    bool HasTemplate() const { return m_hasTemplate; }
    // The engine of the loaded template (null before one is loaded).
    TPrintEngine *Engine() const { return m_engine.get(); }
    // Prepares the template over the rows and shows it.
    void ShowTemplate();

    QTabWidget *PageControl() const { return m_pages; }
    TGridView *Grid() const { return m_grid; }
    QTextEdit *Memo() const { return m_memo; }
    TReportSheetTabs *ListSet() const { return m_listSet; }
    TPrintPreview *Preview() const { return m_preview; }
    TReportChartPage *ChartPage() const { return m_chart; }
    QWidget *SettingsPage() const { return m_settings; }
    TPDListDataset *Dataset() const { return m_dataset.get(); }
    QAction *Action(const QString &name) const;

    QString DefaultTitle;
    QString TitleText;
    QString VariantName;
    TFWPtr<TPDList> ReportList;
    QVariant ReportKey;
    QVariant ReportParam;

protected:
    void FormCreate() override;
    void FormShow() override;
    bool FormKey(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The title memo losing the focus ends its editing.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Leaving a page (closing: no settings check); false refuses the change.
    bool LeavePage(int page, bool closing);
    void EnterPage(int page);

private:
    void CreateActions();
    void CreateEmptyReportList();
    void SheetChanged(int index);
    void AttachDataset(int page);
    QString SheetSection(const QString &sheet) const;

    QTabWidget *m_pages;
    QWidget *m_settings;
    QWidget *m_titlePanel;
    QTextEdit *m_memo;
    TGridView *m_grid;
    TReportSheetTabs *m_listSet;
    TPrintPreview *m_preview;
    TReportChartPage *m_chart;
    std::unique_ptr<TPDListDataset> m_dataset;
    std::unique_ptr<TPrintEngine> m_engine;
    bool m_hasTemplate = false;
    bool m_titleEditing = false;
    bool m_sheetsRead = false;
    int m_page = rpSettings;
    int m_sheet = -1;
    bool m_switching = false;
};

class TFormBaseReportPeriodDat : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReportPeriodDat, TFormBaseReport)

public:
    explicit TFormBaseReportPeriodDat(QWidget *owner = nullptr);

    bool UsesPeriod() const override { return true; }
    // An empty date reads as a negative value.
    TDateTime GetDateFrom() const override;
    TDateTime GetDateTo() const override;
    bool CheckSettings() override;

    QGroupBox *PeriodGroup() const { return m_period; }
    TqrbDBDateEdit *EdDatBeg() const { return m_begin; }
    TqrbDBDateEdit *EdDatEnd() const { return m_end; }

private:
    QGroupBox *m_period;
    TqrbDBDateEdit *m_begin;
    TqrbDBDateEdit *m_end;
};

class TFormBaseReportFast : public TFormBaseReportBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBaseReportFast, TFormBaseReportBase)

public:
    explicit TFormBaseReportFast(QWidget *owner = nullptr);
    ~TFormBaseReportFast() override;

    static QString GetRevision() { return TFormBaseReportBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &printKind, const QString &filterName, const QString &fileSuffix,
                              const QString &templatePath);

    // The row class whose mapper opens the script's statement.
    virtual const TPDClass *GetPDObjectClass() const { return nullptr; }
    // Runs the report script and makes its statement the template's dataset.
    virtual void LoadReportData();
    virtual bool CheckSettings();
    // The report's parameters as text variables of the script.
    virtual void AddScriptVariables(class TScript &script) { Q_UNUSED(script); }
    virtual bool GetTemplateVariable(const QString &name, QVariant &value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        return false;
    }

    // P (the reports folder and "\", empty in packed mode) and C (the class name).
    QString FilePrefix() const;
    // "<P><C>\<C>.sqlib" on an InterBase session, else ".sqlora".
    QString ScriptFileName() const;
    // The template beside the script when the script exists, else "<P><C>.frf".
    QString TemplateFileName() const;
    // The script that runs: ScriptFileName, else "<P><C>.sql".
    QString RunScriptFileName() const;

    bool SetActivePage(int page);
    // The settings page hidden, the template page current.
    void StartOnTemplatePage();
    void ActRefreshExecute();
    void LoadTemplate(const QString &fileName);
    bool HasTemplate() const { return m_hasTemplate; }
    void ShowTemplate();

    QTabWidget *PageControl() const { return m_pages; }
    QWidget *SettingsPage() const { return m_settings; }
    TPrintPreview *Preview() const { return m_preview; }
    TDataSet *ReportData() const;

    QVariant ReportKey;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QTabWidget *m_pages;
    QWidget *m_settings;
    TPrintPreview *m_preview;
    std::unique_ptr<TPrintEngine> m_engine;
    std::unique_ptr<TSQLQuery> m_data;
    bool m_hasTemplate = false;
    int m_page = 0;
    bool m_switching = false;
};

// Opens a report form on session modally for one document (only its data
// pages), then frees it.
void ShowReportForDocument(const TReportFormClass &formClass, TDMSession *session, int reportKind, const QVariant &key,
                           TFormTreeNode *tree);
// Registers a report form class in the report-form registry (empty caption).
void RegisterFlowReportForm(const TReportFormClass &formClass, const QString &caption = QString());
