#pragma once

// The page "Редактирование запросов" of the report runner (developer mode):
// the report's scripts edited, compiled (an error puts the caret on its line
// and column), saved and run into their datasets with timing, the result in
// a grid that shares its dataset with the grid page.

#include <QString>
#include <QSyntaxHighlighter>
#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class TGridView;
class IReportPageHost;

// Highlighting of the script language ("stPascal") or of SQL ("stSQL"):
// keywords bold, comments navy italic, strings navy.
class TScriptHighlighter : public QSyntaxHighlighter
{
public:
    enum TStyle
    {
        Pascal,
        Sql
    };
    explicit TScriptHighlighter(QTextDocument *document);
    void SetStyle(TStyle style);
    TStyle Style() const { return m_style; }

protected:
    void highlightBlock(const QString &text) override;

private:
    TStyle m_style = Pascal;
};

class TReportSqlPage : public QWidget
{
    Q_OBJECT

public:
    TReportSqlPage(IReportPageHost *host, QWidget *parent);

    QPlainTextEdit *Editor() const { return m_editor; }
    QLabel *MessageLine() const { return m_message; }
    QComboBox *DatasetBox() const { return m_dataset; }
    QLineEdit *PathBox() const { return m_path; }
    QComboBox *StyleBox() const { return m_style; }
    QTreeWidget *Properties() const { return m_properties; }
    QTabWidget *Pages() const { return m_pages; }
    TGridView *ResultGrid() const { return m_grid; }
    TScriptHighlighter *Highlighter() const { return m_highlighter; }
    QAction *Action(const QString &name) const;

    // Set by every change of the editor text, cleared when a dataset choice
    // loads a script.
    bool ScriptModified = false;

    // The choice filled with the report's dataset names; the first chosen
    // and its script loaded.
    void InitReport();
    // The dataset at that position of the choice chosen: an edited script is
    // offered for saving first (Cancel keeps it and the earlier choice).
    void ChooseDataset(int index);
    // "Добавить запрос": the empty script.
    void AddQuery();
    // The editor text compiled with the report's variables and, when it
    // compiles, run once; the message line tells the outcome.
    void Compile();
    // "Запустить запрос": the chosen dataset opened with the editor text.
    void Run();
    // The editor text written to the "Путь" file.
    void SaveScript();
    // The editor text written to a file chosen in the save dialog.
    void SaveScriptAs();
    // The editor text written to fileName; raises with the file system's text.
    void SaveScriptTo(const QString &fileName);
    // Where the script save dialog starts: "<T><FolderName>\<FormName>\",
    // <T> being the templates' prefix when the printed form is on.
    QString ScriptSaveFolder() const;
    // "Find text": the next occurrence of a text asked for.
    void Find();
    // The caret put on a "line:column" position (both from 1); false when
    // the position has another form.
    bool GoToPosition(const QString &position);

    static const QString EmptyScript;
    static const QString ScriptFilter;

private:
    QAction *AddAction(const char *name, const QString &caption, const QString &hint, void (TReportSqlPage::*run)());
    void LoadScript(const QString &path);

    IReportPageHost *m_host;
    QTabWidget *m_pages;
    QPlainTextEdit *m_editor;
    QLabel *m_message;
    QTreeWidget *m_properties;
    QComboBox *m_dataset;
    QLineEdit *m_path;
    QComboBox *m_style;
    TGridView *m_grid;
    TScriptHighlighter *m_highlighter;
    int m_chosen = -1;
    bool m_choosing = false;
};
