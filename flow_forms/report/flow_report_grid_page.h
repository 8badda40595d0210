#pragma once

// The grid page "Отчет" of the report runner: a title from the report's
// ".memo" script, the grid of main dataset 0 with its detail level
// "Описание", and the sheets under which a user keeps several layouts of
// the grid. Saving, printing and opening the document of a row start here.

#include "fw_types.h"
#include "grid/grid_types.h"

#include <QMarginsF>
#include <QPageSize>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QPrinter;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolBar;
class TDMSession;
class TGridView;
class TrsStorage;
class TReportPivotPage;
class IReportPageHost;

// A document to open from a report row. Viewing runs without its own commit
// and keeps the card open after an edit; editing commits by itself.
struct TReportDocumentRequest
{
    int Kind = 2; // 1 edit, 2 view
    TObjectID DocumentID;
    TObjectID ProcessInID;
    bool AutoCommit = false;
    bool NoCloseAfterEdit = true;
    TDMSession *Session = nullptr;
};
// The operations controller opens the document; it installs this hook.
using TReportOpenDocumentHook = std::function<void(const TReportDocumentRequest &request)>;
void SetReportOpenDocumentHook(TReportOpenDocumentHook hook);
const TReportOpenDocumentHook &ReportOpenDocumentHook();

// The sheet's part of a layout file name: the tab keeps the user's text, but
// separators, characters no file name can hold and the names "." and ".."
// are replaced, so that a sheet never reaches outside the form's folder.
QString SheetFileNamePart(const QString &sheet);

// The printout settings kept per sheet: the page (paper, orientation,
// margins) and the printer (name, copies). Stored as small texts of our own.
struct TReportPageSettings
{
    QPageSize::PageSizeId Paper = QPageSize::Letter;
    bool Landscape = false;
    QMarginsF Margins{12.7, 12.7, 12.7, 12.7};

    QByteArray ToText() const;
    // False (and nothing changed) for a text that is no page setting.
    bool FromText(const QByteArray &text);
    bool operator==(const TReportPageSettings &) const = default;
};
struct TReportPrinterSettings
{
    QString PrinterName;
    int Copies = 1;

    QByteArray ToText() const;
    bool FromText(const QByteArray &text);
    bool operator==(const TReportPrinterSettings &) const = default;
};

// The save dialog's filter of the grid, pivot and spreadsheet pages.
extern const QString ReportSaveFilter;
// The save dialog for a workbook: ".xls" added when the name lacks it, the
// name as the workbook is written; empty when cancelled.
QString AskWorkbookFileName(QWidget *owner);
// "Открыть файл ?": Yes opens the file with its program.
void OfferToOpenFile(const QString &fileName);
// The print preview of a printout.
void PreviewPrintout(QWidget *owner, const std::function<void(QPrinter *)> &print);

// What a printout carries around its text on every page. In the texts,
// "%PAGE%" and "%PAGES%" become the page's number and the number of pages.
struct TPrintDecoration
{
    QStringList HeaderRight;
    QString FooterLeft;
    QString FooterCenter;
    QString FooterRight;
};
// Prints an HTML text page by page with the decoration on every page;
// eachPage runs before every page is drawn.
void PrintHtmlPages(QPrinter *printer, const QString &html, const TPrintDecoration &decoration,
                    const std::function<void()> &eachPage = {});
// Prints an HTML text page by page with the footer line at the bottom of
// every page.
void PrintHtmlWithFooter(QPrinter *printer, const QString &html, const QString &footer,
                         const std::function<void()> &eachPage = {});

// A print, preview or export of the grid or the pivot that runs longer than
// this is announced.
constexpr qint64 LongOperationNoticeMs = 30000;
// The milliseconds clock the announcement reads; null restores the steady one.
using TReportClock = std::function<qint64()>;
void SetReportClock(TReportClock clock);

// Started with a long-running output: the first Check after it has run for
// longer than LongOperationNoticeMs tells the user through the session's
// progress event that it is still at work; an announced one tells its end.
class TLongOperationNotice
{
public:
    TLongOperationNotice(TDMSession *session, const QString &operation);
    ~TLongOperationNotice();
    TLongOperationNotice(const TLongOperationNotice &) = delete;
    TLongOperationNotice &operator=(const TLongOperationNotice &) = delete;
    void Check();
    bool Announced() const { return m_announced; }

private:
    TDMSession *m_session;
    QString m_operation;
    qint64 m_start;
    bool m_announced = false;
};
// The grid's rows as the printout's HTML: the title centred above them and,
// when asked and the grid shows them, the band headers over their columns.
QString GridPrintHtml(TGridView *grid, const QString &title, bool bands);
// The page of a printer from the settings, and the page set-up dialog over
// them (false when cancelled).
void ApplyReportPageSettings(QPrinter *printer, const TReportPageSettings &settings);
bool EditReportPageSettings(QWidget *owner, TReportPageSettings &settings);
// The print dialog over the printer settings; false when cancelled.
bool ChooseReportPrinter(QWidget *owner, QPrinter &printer, TReportPrinterSettings &settings);

// The sheet tabs, kept by the form's property saver as "ListSet.Tabs" and
// "ListSet.TabIndex".
class TReportSheetTabs : public QTabBar
{
    Q_OBJECT
    Q_PROPERTY(QStringList Tabs READ Tabs WRITE SetTabs)
    Q_PROPERTY(int TabIndex READ currentIndex WRITE SetTabIndex)

public:
    explicit TReportSheetTabs(QWidget *parent = nullptr);
    QStringList Tabs() const;
    void SetTabs(const QStringList &tabs);
    void SetTabIndex(int index);
};

// The filter row over the main view: a box under every shown column's header;
// a typed value filters the rows at once (an empty box clears its column's
// filter).
class TReportFilterRow : public QWidget
{
    Q_OBJECT

public:
    TReportFilterRow(TGridView *grid, QWidget *parent);
    // The box of a column; null while the column is not shown.
    QLineEdit *Editor(int column) const;
    // Boxes placed under their columns again, with the filters the grid has.
    void Relayout();

private:
    TGridView *m_grid;
    QList<QLineEdit *> m_editors; // by column
};

class TReportGridPage : public QWidget
{
    Q_OBJECT

public:
    TReportGridPage(IReportPageHost *host, QWidget *parent);

    TGridView *Grid() const { return m_grid; }
    TGridView *DetailGrid() const { return m_detail; }
    QTabWidget *DetailTabs() const { return m_detailTabs; }
    QTextEdit *Memo() const { return m_memo; }
    QWidget *TitlePanel() const { return m_titlePanel; }
    TReportFilterRow *FilterRow() const { return m_filterRow; }
    TReportSheetTabs *ListSet() const { return m_listSet; }
    QMenu *ContextMenu() const { return m_menu; }
    QMenu *AdminMenu() const { return m_adminMenu; }
    QAction *Action(const QString &name) const;

    // Binds the main and detail datasets (after the runner made them).
    void BindDatasets();
    void SetDetailVisible(bool visible);
    // The columns from the report's column list.
    void RestoreGridLayout();
    // The grid page became active: its sheet, its title, its commands.
    void Enter();
    void UpdateDocumentActions();

    // --- sheets ---
    // "<FORM_FOLDER>\Form\<user>\<FormName>" with the folders made, followed
    // by "\<sheet>.grid" for a sheet.
    QString GetLayoutFileName(const QString &sheet) const;
    void LoadListSettings(const QString &sheet);
    void SaveListSettings(const QString &sheet);
    bool IsSheetNameFree(const QString &name, int exceptIndex) const;
    void NewSheet();
    void RenameSheet();
    void DeleteSheet();
    // Every sheet's settings, when the form closes.
    void SaveAllSheets();
    QString ShownSheet() const { return m_shown; }

    TReportPageSettings PageSettings;
    TReportPrinterSettings PrinterSettings;

    // --- output ---
    // The save dialog and the export by the chosen file's extension.
    void SaveToFile();
    // The export by extension: false when the extension is none of the four.
    bool ExportTo(const QString &fileName);
    QString PrintTitle() const;
    QString PrintHtml() const;
    void Print(QPrinter *printer);
    void Preview();
    void PrintWithDialog();
    void PageSetup();

    // Opens the document of the current row: 1 edit, 2 view.
    void OpenDocument(int kind);

private:
    void SheetChanged(int index);
    // The pivot page whose layout goes with the sheets; null when the
    // report has none.
    TReportPivotPage *PivotOn() const;
    void CreateActions();
    void OpenSettingsEditor(bool bands);

    IReportPageHost *m_host;
    QWidget *m_titlePanel;
    QTextEdit *m_memo;
    QSplitter *m_splitter;
    TGridView *m_grid;
    TReportFilterRow *m_filterRow;
    QTabWidget *m_detailTabs;
    TGridView *m_detail;
    TReportSheetTabs *m_listSet;
    QToolBar *m_toolBar;
    QMenu *m_menu;
    QMenu *m_adminMenu;
    QMenu *m_sheetMenu;
    QString m_shown;
    QList<TGridGroupSummary> m_hiddenGroupSums;
    bool m_switching = false;
};
