#pragma once

#include "print_engine.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QLabel;
class QScrollArea;
class QTreeWidget;
class QAction;

// The text editor of a template's XML: it checks the text before it saves and
// shows "line:column" of the first error.
class TPrintTemplateEditor : public QDialog
{
    Q_OBJECT
public:
    TPrintTemplateEditor(const QString &fileName, QWidget *parent = nullptr);
    QPlainTextEdit *Editor() const { return m_editor; }
    QLabel *ErrorLabel() const { return m_error; }
    // Checks and saves; false (with the error shown) when the text is refused.
    bool Save();

private:
    QString m_fileName;
    QPlainTextEdit *m_editor;
    QLabel *m_error;
};

// Shows prepared pages: zoom, page navigation, search, the groups' outline,
// page thumbnails, drill-down and the editing of a printed text.
class TPrintPreview : public QWidget
{
    Q_OBJECT
public:
    enum class TZoomMode
    {
        Percent,
        WholePage,
        PageWidth
    };

    explicit TPrintPreview(QWidget *parent = nullptr);
    ~TPrintPreview() override;

    // The engine that prepared the report rebuilds it for drill-down and page
    // settings; it must outlive the preview.
    void SetEngine(TPrintEngine *engine);
    void SetReport(TPreparedReport report);
    const TPreparedReport &Report() const { return m_report; }
    void Rebuild();

    // Developer mode: the template file the editor opens.
    void SetTemplateFile(const QString &fileName);
    const QString &TemplateFile() const { return m_templateFile; }
    // Opens the template's XML in the editor; a saved text is loaded into the
    // engine and the pages are prepared again.
    void EditTemplate();

    int PageIndex() const { return m_page; }
    void SetPageIndex(int index);
    void FirstPage() { SetPageIndex(0); }
    void PriorPage() { SetPageIndex(m_page - 1); }
    void NextPage() { SetPageIndex(m_page + 1); }
    void LastPage() { SetPageIndex(m_report.PageCount() - 1); }

    TZoomMode ZoomMode() const { return m_zoomMode; }
    // The zoom in effect: 1 is 100 %.
    double Zoom() const;
    void SetZoom(double zoom);
    void SetZoomMode(TZoomMode mode);
    // "150 %", "150%" or "150" as typed in the zoom box; false for other text.
    bool SetZoomText(const QString &text);

    // Finds the text from the page after the last hit on; false when no page
    // holds it.
    bool Find(const QString &text);

    void SetOutlineVisible(bool visible);
    void SetThumbnailsVisible(bool visible);
    // A host with a tool bar of its own hides the preview's.
    void SetToolBarVisible(bool visible);
    // Whether a double click edits a printed text (a report that forbids
    // editing switches it off).
    void SetItemEditing(bool enabled) { m_itemEditing = enabled; }
    bool ItemEditing() const { return m_itemEditing; }
    // The page settings dialog; the report is prepared again on OK.
    void PageSettings();
    QTreeWidget *Outline() const { return m_outline; }
    QListWidget *Thumbnails() const { return m_thumbnails; }
    QWidget *PageView() const;
    QLineEdit *SearchEdit() const { return m_search; }

    void CollapseAll();
    void ExpandAll();
    // Replaces the text of a printed text item; the preview is then modified.
    void EditItemText(int pageIndex, int itemIndex, const QString &text);
    // The item under a point of the page view, or -1.
    int ItemAt(const QPoint &viewPoint) const;
    // A click on a drill-down group's header opens or closes that group;
    // false when the point holds none.
    bool ToggleGroupAt(const QPoint &viewPoint);
    double PixelsPerMM() const;

signals:
    void PageChanged(int index);
    void TemplateSaved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class TPageView;
    void FillOutline();
    void FillThumbnails();
    void UpdateView();

    TPrintEngine *m_engine = nullptr;
    TPreparedReport m_report;
    QString m_templateFile;
    int m_page = 0;
    int m_findPage = -1;
    double m_zoom = 1;
    TZoomMode m_zoomMode = TZoomMode::Percent;
    QScrollArea *m_scroll;
    TPageView *m_view;
    QTreeWidget *m_outline;
    QListWidget *m_thumbnails;
    QLineEdit *m_search;
    QComboBox *m_zoomBox;
    QLabel *m_pageLabel;
    QAction *m_editTemplate;
    class QToolBar *m_bar = nullptr;
    bool m_itemEditing = true;
};
