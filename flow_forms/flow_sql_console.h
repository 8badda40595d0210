#pragma once

// The administrator's SQL console "Запуск скриптов": scripts run statement by
// statement, one query with its rows and timing, and a browser of the
// database's tables and stored procedures. Everything runs in the program's
// domain session and stays in its transaction until "Commit" or "Rollback".

#include "form_base.h"
#include "fw_types.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>
#include <QSyntaxHighlighter>

#include <functional>
#include <memory>

class QAction;
class QCompleter;
class QLabel;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class TDMSession;
class TGridView;
class TProcOperationsDoc;
class TReportFilterRow;
class TSQLParams;
class TSQLQuery;

// The database kinds the schema browser knows, told by the session's class.
enum class TConsoleDatabaseKind
{
    InterBase,
    Oracle,
    MSSQL, // no schema queries: the lists stay empty
};
TConsoleDatabaseKind ConsoleDatabaseKind(const TDMSession *session);

enum class TConsoleSchemaQuery
{
    Tables,
    Fields,
    PrimaryKey,
    ForeignKeys,
    Dependencies,
    Procedures,
    Source,
};

// The name parameter of the InterBase schema queries.
extern const QString ConsoleNameParam; // "NAME"

// The text of a schema query of a kind (empty for Microsoft SQL Server). The
// InterBase texts take the table or procedure name as the bound parameter
// ":NAME"; the Oracle texts carry it as a quoted literal (quotes doubled).
QString ConsoleSchemaSQL(TConsoleDatabaseKind kind, TConsoleSchemaQuery query, const QString &name = QString());

// "SELECT * FROM " and the table: a plain SQL name as it is, any other name
// as a quoted identifier.
QString ConsoleDataSQL(const QString &table);

// The text with every tab, line feed and carriage return turned into a
// blank, so that words on both sides of a line break stay apart. Quoted
// literals and names keep their text, and the line break that ends a "--"
// comment stays (a blank would comment out the rest of the statement).
QString JoinStatementLines(const QString &text);

// The statements of a script as the database's command-line tool splits it
// (";" inside quotes, comments and procedure bodies kept, "SET TERM"
// honoured, empty pieces dropped), each with its lines joined.
QStringList ConsoleScriptStatements(const QString &script);

// The help page of any form (the main window's help command uses it).
QString GetFormHelpPage(const TFormBase *form);

// Firebird and Oracle SQL: key words, comments, literals, numbers, and the
// names of the loaded tables.
class TSQLHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum class Dialect
    {
        InterBase6,
        Oracle,
    };
    explicit TSQLHighlighter(QTextDocument *document);
    void SetDialect(Dialect dialect);
    Dialect CurrentDialect() const { return m_dialect; }
    void AddTableName(const QString &name);
    void ClearTableNames();
    bool IsTableName(const QString &word) const { return m_tables.contains(word.toUpper()); }
    bool IsKeyword(const QString &word) const { return m_keywords.contains(word.toUpper()); }

protected:
    void highlightBlock(const QString &text) override;

private:
    Dialect m_dialect = Dialect::InterBase6;
    QSet<QString> m_keywords;
    QSet<QString> m_tables;
};

// An SQL editor with line numbers, the highlighter and the completion of
// table names on Ctrl+Space.
class TSQLEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TSQLEditor(QWidget *parent = nullptr);
    TSQLHighlighter *Highlighter() const { return m_highlighter; }
    QCompleter *Completer() const { return m_completer; }
    void SetCompletionNames(const QStringList &names);
    // Offers the names that start with the word before the cursor.
    void Complete();
    int LineNumberAreaWidth() const;
    void PaintLineNumbers(QPaintEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString WordBeforeCursor() const;
    void InsertCompletion(const QString &name);

    QWidget *m_lineNumbers;
    TSQLHighlighter *m_highlighter;
    QCompleter *m_completer;
};

class TFormFlowScriptExecutive : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormFlowScriptExecutive, TFormBase)

public:
    explicit TFormFlowScriptExecutive(QWidget *owner = nullptr);
    ~TFormFlowScriptExecutive() override;

    static int GetTreeID() { return 1032; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.5$"); }

    bool KeepsEnterKey() const override { return true; }
    // The console's page: the help base and the node number; on "Структура"
    // with a table chosen, the help base, "DATABASE/TABLES/" and the table.
    QString GetHelpURL() const override;

    // The session statements run in: the one given, else the form's.
    void SetSession(TDMSession *session) { m_session = session; }
    TDMSession *Session() const;

    // --- commands ---
    // Loads the table list, then the procedure list (done after the show).
    void LoadSchemaLists();
    // The script editor's statements one by one; false after a failure.
    bool ExecuteScript();
    // The script editor's whole text in one call.
    bool ExecuteStatement();
    // The SQL editor's text into the result grid.
    bool RunQuery();
    // F9: the script run on the script page, the query run on the SQL page.
    void RunActivePage();
    void Commit();
    void Rollback();
    // The editor of the page in view to and from a file (asked for).
    void SaveEditor();
    void LoadEditor();
    // "Экспортировать": the grid in view.
    void ExportGrid();
    TGridView *ExportTarget() const;
    // "Редактирование док-та" for the current result row.
    void EditDocument();
    bool CanEditDocument() const;
    // The table of a row of "Таблицы" chosen: its pages filled.
    bool OpenTable(int row);
    // The procedure of a row of "Процедуры" chosen: its source shown.
    bool OpenProcedure(int row);

    // --- parts ---
    QTabWidget *Pages() const { return m_pages; }
    QWidget *ScriptPage() const { return m_tsScript; }
    QWidget *SQLPage() const { return m_tsSQL; }
    QWidget *SchemaPage() const { return m_tsSchema; }
    QTabWidget *SQLPages() const { return m_sqlPages; }
    QWidget *ResultsPage() const { return m_resultsPage; }
    TSQLEditor *ScriptEditor() const { return m_mScript; }
    TSQLEditor *SQLEditor() const { return m_mSQL; }
    TGridView *ResultGrid() const { return m_resultGrid; }
    QLabel *StatusBar() const { return m_status; }
    QTabWidget *ListPages() const { return m_listPages; }
    TGridView *TablesGrid() const { return m_tablesGrid; }
    TGridView *ProceduresGrid() const { return m_proceduresGrid; }
    QStackedWidget *DetailStack() const { return m_detailStack; }
    QTabWidget *TablePages() const { return m_tablePages; }
    TGridView *FieldsGrid() const { return m_fieldsGrid; }
    TGridView *ConstraintsGrid() const { return m_constraintsGrid; }
    QTabBar *ConstraintTabs() const { return m_constraintTabs; }
    TGridView *DataGrid() const { return m_dataGrid; }
    TGridView *DependenciesGrid() const { return m_dependenciesGrid; }
    QPlainTextEdit *SourceView() const { return m_source; }
    QAction *Action(const QString &name) const;
    QString ChosenTable() const { return m_chosenTable; }
    QStringList TableNames() const { return m_tableNames; }
    QStringList ProcedureNames() const { return m_procedureNames; }
    TSQLQuery *ResultQuery() const { return m_result.get(); }

protected:
    void FormShow() override;
    bool FormKey(QKeyEvent *event) override;
    // Runs the controller that opens a document; tests look at it instead.
    virtual void RunDocumentOperation(TProcOperationsDoc &operation);

private:
    void BuildScriptPage();
    void BuildSQLPage();
    void BuildSchemaPage();
    QAction *AddAction(QWidget *bar, const QString &name, const QString &text, const QString &hint,
                       const std::function<void()> &handler, const QKeySequence &key = {});
    TGridView *NewGrid(QWidget *parent, const QList<QPair<QString, QString>> &columns);
    TSQLEditor *ActiveEditor() const;
    // Runs a text into a query; on failure the error goes to the SQL monitor
    // and into error, and the answer is false.
    // oneStatement: the text is one statement of a script, run whole.
    bool RunText(TSQLQuery *query, const QString &sql, const TSQLParams *params, QString &error,
                 bool oneStatement = false);
    // A schema query of the session's kind for a name (reported first).
    bool RunSchemaQuery(TSQLQuery *query, TConsoleSchemaQuery use, const QString &name, QString &error);
    // One column per field, widths fitted.
    void RebuildGrid(TGridView *grid);
    void ShowConstraints(int tab);
    void UpdateEditDocument();
    void ListPageChanged(int index);
    void OfferCompletion();
    void ScriptFailed(const QString &error);

    TDMSession *m_session = nullptr;
    QTabWidget *m_pages;
    QWidget *m_tsScript;
    QWidget *m_tsSQL;
    QWidget *m_tsSchema;
    TSQLEditor *m_mScript;
    TSQLEditor *m_mSQL;
    QTabWidget *m_sqlPages;
    QWidget *m_resultsPage;
    TGridView *m_resultGrid;
    TReportFilterRow *m_resultFilter;
    QLabel *m_resultEmpty;
    QLabel *m_status;
    QTabWidget *m_listPages;
    TGridView *m_tablesGrid;
    TGridView *m_proceduresGrid;
    QStackedWidget *m_detailStack;
    QTabWidget *m_tablePages;
    TGridView *m_fieldsGrid;
    QTabBar *m_constraintTabs;
    TGridView *m_constraintsGrid;
    TGridView *m_dataGrid;
    TReportFilterRow *m_dataFilter;
    QLabel *m_dataEmpty;
    TGridView *m_dependenciesGrid;
    QPlainTextEdit *m_source;
    QString m_chosenTable;
    QStringList m_tableNames;
    QStringList m_procedureNames;

    // One query per use, made by the session when the console is made.
    std::unique_ptr<TSQLQuery> m_result;
    std::unique_ptr<TSQLQuery> m_tables;
    std::unique_ptr<TSQLQuery> m_fields;
    std::unique_ptr<TSQLQuery> m_primaryKey;
    std::unique_ptr<TSQLQuery> m_foreignKeys;
    std::unique_ptr<TSQLQuery> m_dependencies;
    std::unique_ptr<TSQLQuery> m_procedures;
    std::unique_ptr<TSQLQuery> m_data;
    // The pieces of the last script.
    QStringList m_scriptPieces;
};

// Registers the console's form class and gives a new database its node.
void RegisterSqlConsoleForm();
