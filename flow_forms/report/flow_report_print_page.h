#pragma once

// The printed-form page "Типовой отчет" of the report runner: the report's
// template found by the runner's rules, filled from its datasets and print
// variables, shown in the preview, printed, saved and exported. Every print
// and export leaves an archive record and its prepared file when the
// archive folder (REPORTS_FOLDER_SAVE) is set. The hidden entries of the
// runner deliver through the same page without showing it.

#include "fw_types.h"
#include "print/print_engine.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class QPrinter;
class IReportPageHost;
class TPrintExportFilter;
class TPrintPreview;
class TpdReports;

// Printing of prepared reports; the system's printer unless replaced (tests
// print to a PDF file). False when the user cancelled the print dialog.
using TReportPrinter = std::function<bool(const TPreparedReport &report, bool showDialog, QWidget *parent)>;
void SetReportPrinter(TReportPrinter printer);
// Prints through the installed printer; false when the dialog was cancelled.
bool PrintPreparedReport(const TPreparedReport &report, bool showDialog, QWidget *parent);
// "Сохранить отчет на диск": the prepared report written where the user chooses.
void SavePreparedReportAs(QWidget *owner, const TPreparedReport &report);

// Adds a tool button with its name, caption and hint that runs its command
// under the program's error handling.
using TToolActionAdder =
    std::function<QAction *(const char *name, const QString &caption, const QString &hint, std::function<void()> run)>;
// The three zoom buttons of a preview ("Масштаб 100%", "Вся страница",
// "Оптимально по ширине"), one held down, 100 % at first.
void AddPreviewZoomActions(TPrintPreview *preview, const TToolActionAdder &add);

// The tool bar of a template page of the older report forms: "Сохранить",
// "Печать", the zoom buttons, page navigation, "Обновить" and the template
// designer's button ("btDesignReport", visible to developers only) running design.
QToolBar *CreateTemplatePageBar(QWidget *owner, TPrintPreview *preview, std::function<void()> refresh,
                                std::function<void()> design);

class TReportPrintPage : public QWidget
{
    Q_OBJECT

public:
    TReportPrintPage(IReportPageHost *host, QWidget *parent);
    ~TReportPrintPage() override;

    // --- template search ---
    // The candidates in the order they are tried: the explicit TemplatePath
    // alone, else the suffixed, the node's and the plain name below the
    // report's folder, then the form class name. With shown, the first
    // doubled backslash of the relative part is made single.
    QStringList TemplateCandidates(bool shown);
    // Whether the templates are read from the pack store.
    bool TemplatesFromPack();
    // Loads the first candidate that exists into the engine; false when none
    // does. Shown: the missing template is marked on every page and named in
    // the status panel; hidden: the template stays empty.
    bool LoadTemplate(bool shown);
    const QString &TemplateFile() const { return m_templateFile; }
    const QString &LastCandidate() const { return m_lastCandidate; }

    // Fills the engine from the datasets and the print variables and
    // prepares the report (the page's refresh).
    void Prepare();
    // Shows the prepared report (the page hook of the runner).
    void Refresh();
    const TPreparedReport &Report() const;

    // --- commands ---
    // Archive record and prepared file of one print or export; nothing
    // without REPORTS_FOLDER_SAVE. Answers the record's identifier (null
    // when nothing was written).
    TObjectID SavePreparedReport(const QString &operation);
    // "В папку": the record edited in its dialog before the file is written.
    void SaveToFolder();
    // "В файл": the prepared report saved where the user says.
    void SaveToFile();
    // Archives under operation, then exports through the filter and its
    // dialog, suggesting fileName; the file written, empty when cancelled.
    QString ExportNamed(const QString &operation, TPrintExportFilter *filter, const QString &fileName);
    void ExportExcel();
    void ExportPdf();
    void ExportJpeg();
    void PrintReport();
    // An item of the save menu's export filters.
    void RunExportFilter(int filterIndex);
    // The zoom box's text: "%" and blanks removed, read as percent.
    void ZoomBoxChanged(const QString &text);
    // Enables the drill-down items of the outline menu.
    void UpdateOutlineMenu();
    void CollapseAll();
    void ExpandAll();

    // The export file name base: the report's Name and the form's FileSuffix.
    QString ExportFileBase();
    // Whether the report definition forbids editing (IsCanEdit = 1).
    bool PrintOnly();

    // --- the hidden entries ---
    // Prints or exports a report built without its window: 0 print, 1 PDF,
    // 2 Excel, 3 e-mail (any other prints). With a PDF folder the PDF goes to
    // "<folder>\<file>.pdf", asked first when showDialog.
    static void Deliver(IReportPageHost *host, int extra, const QString &pdfFolder, const QString &pdfFileName,
                        bool showDialog);

    TPrintEngine *Engine() const { return m_engine.get(); }
    TPrintPreview *Preview() const { return m_preview; }
    QToolBar *ToolBar() const { return m_bar; }
    QMenu *SaveMenu() const { return m_saveMenu; }
    QMenu *OutlineMenu() const { return m_outlineMenu; }
    QComboBox *ZoomBox() const { return m_zoomBox; }
    QLabel *StatusPanel() const { return m_status; }
    // The enabled state of the page controls while a report is prepared.
    bool Preparing() const { return m_preparing; }

private:
    QAction *AddAction(const char *name, const QString &caption, const QString &hint, std::function<void()> run);
    void FillExportMenu();
    void ApplyEditRights();
    // Exports through a filter under the export file name base (asked in its
    // dialog); false when cancelled.
    bool ExportThrough(TPrintExportFilter &filter, const QString &fileName);
    void ExportWith(const QString &operation, TPrintExportFilter *filter);
    void Progress(int rows, const QString &caption);

    IReportPageHost *m_host;
    std::unique_ptr<TPrintEngine> m_engine;
    TPrintPreview *m_preview;
    QToolBar *m_bar;
    QMenu *m_saveMenu;
    QMenu *m_outlineMenu;
    QComboBox *m_zoomBox;
    QLabel *m_status;
    QToolButton *m_saveButton = nullptr;
    QString m_templateFile;
    QString m_lastCandidate;
    bool m_templateLoaded = false;
    bool m_preparing = false;
    bool m_shown = false;
};
