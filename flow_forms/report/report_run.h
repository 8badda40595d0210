#pragma once

// One run of a report, without a window: the report is one entry of the
// report catalogue plus a folder of files (scripts that leave the SQL in
// Result, one per database dialect, column lists, titles, templates). The
// run finds the entry, runs the scripts with the standard variables into one
// query dataset each, keeps the printed form's variables and writes the
// archive record of a prepared report. The runner form owns one and shows
// it on its pages; a report built without a window uses one alone.

#include "fw_types.h"
#include "fw_ptr.h"
#include "sql/sql_params.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class TDMSession;
class TFormTreeNode;
class TScript;
class TSQLQuery;
class TpdReportInfo;
class TpdReportInfoList;
class TpdReportColumnList;
class TpdReports;

// What a run asks of whoever runs it: a report kind adds its own variables
// and archive texts, the form knows the period. A run without one uses the
// standard variables only.
class IReportRunHost
{
public:
    virtual ~IReportRunHost() = default;
    virtual void AddScriptVariables(TScript &script) = 0;
    virtual void AddWebVariables(TScript &script) = 0;
    virtual void SetPrintVariables() = 0;
    virtual void FillSavedReport(TpdReports *report) = 0;
    virtual TDateTime GetDateFrom() const = 0;
    virtual TDateTime GetDateTo() const = 0;
    virtual TFormTreeNode *ReportTreeNode() const = 0;
};

class TReportRun
{
public:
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

    // Domain objects come from session, datasets from querySession (null:
    // session).
    explicit TReportRun(TDMSession *session, TDMSession *querySession = nullptr);
    ~TReportRun();
    TReportRun(const TReportRun &) = delete;
    TReportRun &operator=(const TReportRun &) = delete;

    TDMSession *Session() const { return m_session; }
    TDMSession *QuerySession() const { return (m_querySession || m_reportSessionOnly) ? m_querySession : m_session; }
    // Datasets made later come from this session.
    void SetQuerySession(TDMSession *session)
    {
        m_querySession = session;
        m_reportSessionOnly = false;
    }
    // Datasets made later come from the program's report session (a report
    // of the server's session kind), connected when it is not. Raises when
    // the program has none or it cannot connect; the run then opens its
    // datasets nowhere else.
    void UseReportSession();
    void SetHost(IReportRunHost *host) { m_host = host; }
    // The task-tree node the report was opened from (the host's, when there
    // is one): it picks the entry and gives the tree filter.
    void SetTreeNode(TFormTreeNode *node) { m_treeNode = node; }
    TFormTreeNode *TreeNode() const { return m_host ? m_host->ReportTreeNode() : m_treeNode; }

    // --- catalogue ---
    TpdReportInfoList *GetReportInfoList();
    // The catalogue entry of the report, found once; null (after the notice)
    // when the catalogue has none.
    TpdReportInfo *GetReportInfo();
    // As GetReportInfo, but a missing entry raises the notice's text.
    TpdReportInfo &RequireReportInfo();
    int GetReportFlags();

    // --- files ---
    // "ib", "ora", "ms" or nothing, by the class of the session.
    static QString DialectEnding(const TDMSession *session);
    // "<R><FolderName>\<FormName>\" of the entry.
    QString ReportFolder();
    // The script path of main or detail script n.
    QString ScriptPath(bool detail, int n);
    // "<folder>\<FormSettings or FormName>" of the column and band lists.
    QString GetSettingsBase();
    // The column list, sorted by Num, read once; null without one.
    TpdReportColumnList *GetColumnList();

    // --- datasets ---
    bool AddDataset(int n);
    bool AddDetailDataset(int n);
    // One dataset per script file of the session's dialect, the editor
    // holding the first script.
    void AddDatasets();
    bool OpenDataset(int n, bool fromEditor);
    bool OpenDetailDataset(int n, bool fromEditor);
    // Reopens every dataset, reporting progress through the query session.
    void OpenDatasets();
    // The Result of a script file run with the report's variables.
    QString RunScript(const QString &fileName);

    // --- variables ---
    QString GetDocIdText() const;
    // The script variables of the host (else the standard ones) and the
    // host's web variables.
    void AddScriptVariables(TScript &script);
    void AddWebVariables(TScript &script);
    // The standard script variables, also kept as the SQL's parameters.
    void AddStandardScriptVariables(TScript &script);
    // The web page's flights as variables of the script.
    void AddFlightVariables(TScript &script, const QString &address, int timeoutMs);
    // The standard printed-form variables and those of PrintReport.xml.
    void SetStandardPrintVariables();
    void AddPrintVariable(const QString &name, const QString &value);
    // The print variables that are no category.
    QVariantMap PrintValues() const;
    // A print variable's text; false when there is none of that name.
    bool PrintValue(const QString &name, QVariant &value) const;

    // --- archive ---
    // A new archive record of the prepared report under a file name of its
    // own, filled by the host; the caller owns it.
    TpdReports *NewArchiveRecord(const QString &operation);
    // Saves an archive record and, through write, its prepared file at the
    // path given, in one transaction: a failure leaves neither.
    TObjectID SaveArchiveRecord(const QString &operation, const std::function<void(const QString &path)> &write);
    // The local path of a record's prepared file.
    static QString PreparedPath(const TpdReports &record);

    QString ReportCode;
    QVariant ReportKey;
    QString FilterName;
    // The printed form's template: a file given by the caller, else by
    // suffix; FileSuffix follows the report's name in exported files.
    QString TemplatePath;
    QString TemplateSuffix;
    QString TemplateFolder;
    QString FileSuffix;
    // The longest wait for the web page's GET.
    int WebTimeoutMs = 10000;
    int PageFlags = 0;
    std::vector<std::unique_ptr<TSQLQuery>> MainDatasets;
    std::vector<std::unique_ptr<TSQLQuery>> DetailDatasets;
    // The values the main datasets' SQL binds, as the variables set them last.
    TSQLParams ScriptParams;
    QStringList ReportDatasetNames;
    QStringList ScriptFiles;
    // The SQL editor's text (run instead of a file when asked).
    QString EditorText;
    // The grid's detail level "Описание" is shown.
    bool DetailLevelVisible = false;
    // The printed form's variables: a category is a name starting with a
    // blank and no value; the variables that follow belong to it.
    QList<QPair<QString, QString>> PrintVariables;
    // The printed-form variable holding the recipient's e-mail address.
    static QString RecipientVariable;
    // Refreshes run (the scripts' runs are counted by the tests of staleness).
    int RefreshCount = 0;

private:
    QString CompileAndRun(TScript &script, const QString &path, bool withPrintVariables);
    bool OpenScriptDataset(bool detail, int n, bool fromEditor);
    void PreparePrintReportXml();
    // The host's print variables, else the standard ones.
    void SetPrintVariables();

    TDMSession *m_session;
    TDMSession *m_querySession;
    bool m_reportSessionOnly = false;
    IReportRunHost *m_host = nullptr;
    TFormTreeNode *m_treeNode = nullptr;
    TFWPtr<TpdReportInfoList> m_infoList;
    TFWPtr<TpdReportColumnList> m_columns;
    bool m_columnsRead = false;
    TpdReportInfo *m_info = nullptr;
    bool m_infoSearched = false;
};
