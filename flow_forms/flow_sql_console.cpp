/*
 * Runs SQL scripts and single queries typed by the user and browses a database's tables and
 * procedures, all in one form with three pages. Text from the editors and catalogue queries built
 * by ConsoleSchemaSQL go through RunText, which turns a session failure into a plain error string
 * for its caller to show. The result sets live in query objects owned by the form and lent to the
 * grids as raw pointers, so the queries must exist before the pages are built and be released by
 * the grids before they die. Commit and Rollback act on the same session as the runs.
 */
#include "flow_sql_console.h"

#include "db/db_dialect.h"
#include "db/db_monitor.h"
#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "report/flow_report_grid_page.h"
#include "form_console.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/list_export.h"
#include "process/proc_operations.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sd_session.h"
#include "sql/sql_object.h"
#include "txt/fw_codepage.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStringConverter>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

// Must match the :NAME placeholder in the InterBase texts of ConsoleSchemaSQL; RunSchemaQuery
// binds the object's name under it.
const QString ConsoleNameParam = QStringLiteral("NAME");

namespace {

const QString ScriptErrorTitle = QStringLiteral("Ошибка запуска скриптов");
// Pairs of caption and mask separated by "|", shared by loading and saving so both dialogs offer
// the same choices.
const QString FileFilter = QStringLiteral("sql files|*sql*|text files|*.txt|all files|*.*");
const QString EmptyGridText = QStringLiteral("<Нет данных для отображения>");

// Keeps the error of a failed statement: the session has written it to
// "errors.log" already, and the console shows it once, in its own way, in
// place of the session's error dialog. Losing the connection still goes to
// the interface installed before.
class TConsoleErrorCapture : public IDBErrorUI
{
public:
    // The member initializer reads the current interface before the body installs this one; the
    // other way round it would keep a pointer to itself. Captures must be strictly nested, since
    // each destructor puts back whatever was installed when its object was made.
    TConsoleErrorCapture() : m_previous(DBErrorUI()) { SetDBErrorUI(this); }
    ~TConsoleErrorCapture() override { SetDBErrorUI(m_previous); }
    TConsoleErrorCapture(const TConsoleErrorCapture &) = delete;
    TConsoleErrorCapture &operator=(const TConsoleErrorCapture &) = delete;

    // Nothing is shown here. RunText reads Message after catching EAbort, so the text has to be
    // kept until the capture goes out of scope.
    void ShowDatabaseError(TSDSession *, const Exception &error) override { Message = error.message(); }
    void FatalDatabaseError(const QString &message) override { m_previous->FatalDatabaseError(message); }
    QString Message;

private:
    // Borrowed, not owned: the earlier interface has to outlive this object, and
    // FatalDatabaseError calls it without a null check.
    IDBErrorUI *m_previous;
};

// Oracle catalogue queries carry the name inside their text as a quoted literal, while the
// InterBase ones bind it as a parameter.
QString OracleLiteral(const QString &name)
{
    return SQLQuoted(name);
}

// The text of a cell of a query's row (blobs of text as text).
QString CellText(const TDataSet *data, int row, const QString &fieldName)
{
    // A null dataset, an unknown field or a row outside 0..RecordCount()-1 all give an empty
    // string, so callers can ask for row 0 of an empty result without checking first.
    const TField *field = data ? data->FindField(fieldName) : nullptr;
    if (!field || row < 0 || row >= data->RecordCount())
        return QString();
    // Byte arrays are decoded as UTF-8 explicitly; this is the path for text that arrives as a
    // blob, such as a procedure's source.
    const QVariant value = data->ValueAt(row, field);
    if (value.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// The grid's empty text, laid over its rows while there are none.
void UpdateEmptyText(TGridView *grid, QLabel *label)
{
    // The label is a plain child of the viewport with no layout to size it, so its geometry is
    // fitted to the viewport on each call that finds the grid empty. Call it after the grid has
    // its new rows, or it judges the old ones.
    const bool empty = grid->Model()->rowCount() == 0;
    label->setVisible(empty);
    if (empty) {
        label->setGeometry(grid->Table()->viewport()->rect());
        label->raise();
    }
}

// The label sits on the viewport and lets mouse events through, so clicks still reach the grid
// underneath. Its parent owns it.
QLabel *NewEmptyText(TGridView *grid)
{
    auto *label = new QLabel(EmptyGridText, grid->Table()->viewport());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setObjectName(QStringLiteral("EmptyText"));
    return label;
}

// Words highlighted in both dialects. SetDialect starts from this list and adds OracleKeywords on
// top for Oracle.
const char *const Keywords[] = {
    "ADD",      "ALL",        "ALTER",      "AND",       "ANY",        "AS",           "ASC",
    "AVG",      "BEGIN",      "BETWEEN",    "BIGINT",    "BLOB",       "BLOCK",        "BY",
    "CASE",     "CAST",       "CHAR",       "CHARACTER", "CHECK",      "COALESCE",     "COMMIT",
    "COMPUTED", "CONSTRAINT", "CONTAINING", "COUNT",     "CREATE",     "CURRENT_DATE", "CURRENT_TIMESTAMP",
    "DATE",     "DECIMAL",    "DECLARE",    "DEFAULT",   "DELETE",     "DESC",         "DISTINCT",
    "DO",       "DOUBLE",     "DROP",       "ELSE",      "END",        "EXCEPTION",    "EXECUTE",
    "EXISTS",   "EXTERNAL",   "FIRST",      "FLOAT",     "FOR",        "FOREIGN",      "FROM",
    "FULL",     "FUNCTION",   "GENERATOR",  "GRANT",     "GROUP",      "HAVING",       "IF",
    "IN",       "INDEX",      "INNER",      "INSERT",    "INTEGER",    "INTO",         "IS",
    "JOIN",     "KEY",        "LEFT",       "LIKE",      "MAX",        "MERGE",        "MIN",
    "NOT",      "NULL",       "NUMERIC",    "OF",        "ON",         "OR",           "ORDER",
    "OUTER",    "PRECISION",  "PRIMARY",    "PROCEDURE", "REFERENCES", "RETURNING",    "RETURNS",
    "REVOKE",   "RIGHT",      "ROLLBACK",   "ROWS",      "SELECT",     "SEQUENCE",     "SET",
    "SKIP",     "SMALLINT",   "STARTING",   "SUB_TYPE",  "SUM",        "SUSPEND",      "TABLE",
    "TERM",     "THEN",       "TIME",       "TIMESTAMP", "TO",         "TRIGGER",      "TRIM",
    "UNION",    "UNIQUE",     "UPDATE",     "UPPER",     "USING",      "VALUES",       "VARCHAR",
    "VARIABLE", "VIEW",       "WHEN",       "WHERE",     "WHILE",      "WITH",
};
const char *const OracleKeywords[] = {
    "CONNECT", "DECODE", "DUAL",   "INTERSECT", "LONG",    "MINUS",   "NUMBER",  "NVL",
    "PRIOR",   "RAW",    "ROWNUM", "START",     "SYSDATE", "TO_CHAR", "TO_DATE", "VARCHAR2",
};

} // namespace

// --- database kinds and statement texts ---

TConsoleDatabaseKind ConsoleDatabaseKind(const TDMSession *session)
{
    // A missing session counts as Generic, and Generic or any other dialect not named here falls
    // to InterBase, so the InterBase catalogue queries are the default.
    switch (session ? session->Dialect().GetKind() : TSQLDialect::Generic) {
    case TSQLDialect::Oracle: return TConsoleDatabaseKind::Oracle;
    case TSQLDialect::MSSQL: return TConsoleDatabaseKind::MSSQL;
    default: return TConsoleDatabaseKind::InterBase;
    }
}

// Both dialects return the same column names for a given query (TABLE_NAME, COLUMN_NAME,
// INDEX_SORTING and so on), because the grids and CellText find fields by name. A column renamed
// in one branch must be renamed in the other and in the grid's column list. An empty text means
// the database kind has no such query, which RunSchemaQuery treats as an empty result, not as an
// error.
QString ConsoleSchemaSQL(TConsoleDatabaseKind kind, TConsoleSchemaQuery query, const QString &name)
{
    using Q = TConsoleSchemaQuery;
    if (kind == TConsoleDatabaseKind::MSSQL)
        return QString();
    if (kind == TConsoleDatabaseKind::Oracle) {
        // Made before the switch for all Oracle queries, though the table and procedure lists have
        // no place for a name and ignore it.
        const QString t = OracleLiteral(name);
        switch (query) {
        case Q::Tables: return QStringLiteral("select table_name from user_tables order by 1");
        // Despite its name, the nullable column is 1 when nulls are forbidden: Oracle's 'N'
        // becomes 1 and anything else 0. This matches rdb$null_flag in the InterBase text and the
        // "Not Null" check box of the fields grid.
        case Q::Fields:
            return QStringLiteral(
                       "select column_name, decode(data_type, 'NUMBER', 16, 'VARCHAR2', 37, 'CHAR', 37, 'DATE', 35, "
                       "'LONG', 261, 'LONG RAW', 261, 0) data_type, data_length, data_precision, data_scale, "
                       "decode(data_type, 'LONG', 1, 0) data_sub_type, decode(nullable, 'N', 1, 0) nullable "
                       "from user_tab_columns where table_name = %1 order by column_id")
                .arg(t);
        case Q::PrimaryKey:
            return QStringLiteral("select c.constraint_name, substr(cc.column_name, 1, 250) column_name, c.index_name, "
                                  "'' index_sorting from user_constraints c, user_cons_columns cc "
                                  "where c.table_name = %1 and c.constraint_type = 'P' "
                                  "and cc.constraint_name = c.constraint_name order by cc.position")
                .arg(t);
        // A key over several columns gives one row per column, ordered by position. The outer join
        // (+) keeps a foreign key in the list, with an empty table_name, when the constraint it
        // refers to is not among the user's own constraints.
        case Q::ForeignKeys:
            return QStringLiteral(
                       "select c.constraint_name, substr(cc.column_name, 1, 250) column_name, r.table_name, "
                       "c.index_name, '' index_sorting from user_constraints c, user_cons_columns cc, "
                       "user_constraints r where c.table_name = %1 and c.constraint_type = 'R' "
                       "and cc.constraint_name = c.constraint_name and r.constraint_name(+) = c.r_constraint_name "
                       "order by c.constraint_name, cc.position")
                .arg(t);
        // The reverse of ForeignKeys: it finds constraints of type 'R' whose target is a
        // constraint on the given table, and lists the tables and columns that hold them.
        case Q::Dependencies:
            return QStringLiteral("select c.table_name, cc.column_name from user_constraints c, user_cons_columns cc "
                                  "where c.constraint_type = 'R' and cc.constraint_name = c.constraint_name "
                                  "and c.r_constraint_name in (select rc.constraint_name from user_cons_columns rc "
                                  "where rc.table_name = %1) order by 1, 2")
                .arg(t);
        // The source column is an empty string here, so an Oracle procedure opens with no text;
        // the column is still present because readers look it up by name.
        case Q::Procedures:
            return QStringLiteral("select object_name procedure_name, '' procedure_source from user_procedures "
                                  "where object_type in ('PROCEDURE', 'FUNCTION') order by 1");
        case Q::Source:
            return QStringLiteral("select object_name procedure_name, '' procedure_source from user_procedures "
                                  "where object_type in ('PROCEDURE', 'FUNCTION') and object_name = %1")
                .arg(t);
        }
        return QString();
    }
    switch (query) {
    // Views are left out by the null test on rdb$view_blr and system tables by the flag. The names
    // are not trimmed here, so LoadSchemaLists and OpenTable trim them when they read the rows.
    case Q::Tables:
        return QStringLiteral("select rdb$relation_name table_name from rdb$relations "
                              "where rdb$view_blr is null and rdb$system_flag = 0 order by 1");
    // Type codes without a name in the case expression come out as their number in text, so a
    // field of type 8 shows "8" and no field is dropped. The left join likewise keeps a column
    // whose rdb$fields row is not found.
    case Q::Fields:
        return QStringLiteral(
            "select trim(rf.rdb$field_name) column_name, "
            "case f.rdb$field_type when 16 then 'NUMERIC' when 35 then 'TIMESTAMP' when 37 then 'VARCHAR' "
            "when 7 then 'SMALLINT' when 261 then 'BLOB' else cast(f.rdb$field_type as varchar(10)) end data_type, "
            "f.rdb$field_length data_length, f.rdb$field_precision data_precision, f.rdb$field_scale data_scale, "
            "f.rdb$field_sub_type data_sub_type, coalesce(rf.rdb$null_flag, 0) nullable "
            "from rdb$relation_fields rf left join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
            "where rf.rdb$relation_name = :NAME order by rf.rdb$field_position");
    // One row per column of the key, in index order. An rdb$index_type that is null or 0 reads as
    // ASCENDING, and 1 as DESCENDING.
    case Q::PrimaryKey:
        return QStringLiteral(
            "select trim(rc.rdb$constraint_name) constraint_name, trim(s.rdb$field_name) column_name, "
            "trim(rc.rdb$index_name) index_name, "
            "case when coalesce(i.rdb$index_type, 0) = 1 then 'DESCENDING' else 'ASCENDING' end index_sorting "
            "from rdb$relation_constraints rc "
            "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
            "left join rdb$indices i on i.rdb$index_name = rc.rdb$index_name "
            "where rc.rdb$relation_name = :NAME and rc.rdb$constraint_type = 'PRIMARY KEY' "
            "order by s.rdb$field_position");
    // The path runs from the constraint to its rdb$ref_constraints row, then to the unique or
    // primary key it names, whose relation becomes table_name. For a two-column key the constraint
    // name repeats on two rows, ordered by field position.
    case Q::ForeignKeys:
        return QStringLiteral(
            "select trim(rc.rdb$constraint_name) constraint_name, trim(s.rdb$field_name) column_name, "
            "trim(pk.rdb$relation_name) table_name, trim(rc.rdb$index_name) index_name, "
            "case when coalesce(i.rdb$index_type, 0) = 1 then 'DESCENDING' else 'ASCENDING' end index_sorting "
            "from rdb$relation_constraints rc "
            "join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
            "left join rdb$relation_constraints pk on pk.rdb$constraint_name = ref.rdb$const_name_uq "
            "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
            "left join rdb$indices i on i.rdb$index_name = rc.rdb$index_name "
            "where rc.rdb$relation_name = :NAME and rc.rdb$constraint_type = 'FOREIGN KEY' "
            "order by 1, s.rdb$field_position");
    // The same joins as for foreign keys, but filtered on the relation that owns the referenced
    // key (pk), so the rows name the tables that point at :NAME.
    case Q::Dependencies:
        return QStringLiteral("select trim(rc.rdb$relation_name) table_name, trim(s.rdb$field_name) column_name "
                              "from rdb$relation_constraints rc "
                              "join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
                              "join rdb$relation_constraints pk on pk.rdb$constraint_name = ref.rdb$const_name_uq "
                              "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                              "where pk.rdb$relation_name = :NAME and rc.rdb$constraint_type = 'FOREIGN KEY' "
                              "order by 1, 2");
    case Q::Procedures:
        return QStringLiteral("select trim(rdb$procedure_name) procedure_name, rdb$procedure_source procedure_source "
                              "from rdb$procedures order by 1");
    case Q::Source:
        return QStringLiteral("select trim(rdb$procedure_name) procedure_name, rdb$procedure_source procedure_source "
                              "from rdb$procedures where rdb$procedure_name = :NAME");
    }
    return QString();
}

// A plain SQL name goes in bare; any other name is put in double quotes with inner quotes doubled.
// For example ORDERS gives SELECT * FROM ORDERS, while My "T" gives SELECT * FROM "My ""T""". The
// text sets no limit on the rows.
QString ConsoleDataSQL(const QString &table)
{
    const QString name =
        IsSQLName(table)
            ? table
            : QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return QStringLiteral("SELECT * FROM ") + name;
}

// Flattens a statement to one line without changing its meaning. Tabs and line breaks between
// tokens become spaces, quoted text is copied untouched, and a line comment keeps one line break
// after it. For example "select 1\n-- x\r\nfrom t" becomes "select 1 -- x\nfrom t": the first
// break turns into a space, the comment is copied, and the two characters after it shrink to one
// "\n".
QString JoinStatementLines(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        // Quoted text (q'x...x' literals too) keeps its line breaks.
        const qsizetype quotedEnd = SQLQuotedEnd(text, i);
        // A result greater than i means quoted text starts here. It has to be tested before the
        // comment checks, or a "--" inside a string would be taken for a comment.
        if (quotedEnd > i) {
            out += text.mid(i, quotedEnd - i);
            i = quotedEnd;
            continue;
        }
        // The break that ends a line comment must survive, because with a space in its place the
        // rest of the statement would become part of the comment.
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            qsizetype end = i;
            while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
                ++end;
            out += text.mid(i, end - i);
            if (end < n)
                out += QLatin1Char('\n');
            // The whole run of breaks after the comment is skipped, since one has been written
            // already; this folds "\r\n" and blank lines into a single "\n". A comment that ends
            // the text gets no break.
            i = end;
            while (i < n && (text.at(i) == QLatin1Char('\n') || text.at(i) == QLatin1Char('\r')))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            QString comment = text.mid(i, stop - i);
            comment.replace(QLatin1Char('\t'), QLatin1Char(' '))
                .replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            out += comment;
            i = stop;
            continue;
        }
        // Each character is replaced one for one, so a "\r\n" between tokens leaves two spaces.
        out += (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) ? QLatin1Char(' ') : c;
        ++i;
    }
    return out;
}

// Splitting comes first and flattening second, because the splitter is then given the script with
// its original line breaks. Blank pieces are not filtered here; ExecuteScript skips them.
QStringList ConsoleScriptStatements(const QString &script)
{
    QStringList statements;
    for (const QString &statement : SplitSchemaScript(script))
        statements << JoinStatementLines(statement);
    return statements;
}

QString GetFormHelpPage(const TFormBase *form)
{
    return form ? form->GetHelpURL() : QString();
}

// --- highlighter ---

TSQLHighlighter::TSQLHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    // Fills the keyword set before any text is coloured; LoadSchemaLists changes the dialect once
    // the session is known.
    SetDialect(Dialect::InterBase6);
}

// Rebuilds the keyword set from scratch, so going back from Oracle drops the Oracle words. Table
// names are kept, and the whole document is coloured again at the end.
void TSQLHighlighter::SetDialect(Dialect dialect)
{
    m_dialect = dialect;
    m_keywords.clear();
    for (const char *word : Keywords)
        m_keywords.insert(QString::fromLatin1(word));
    if (dialect == Dialect::Oracle) {
        for (const char *word : OracleKeywords)
            m_keywords.insert(QString::fromLatin1(word));
    }
    rehighlight();
}

// Names are stored trimmed and in upper case. Adding one does not recolour the text, so that a
// long list costs one pass: the caller adds them all and then calls rehighlight.
void TSQLHighlighter::AddTableName(const QString &name)
{
    m_tables.insert(name.trimmed().toUpper());
}

void TSQLHighlighter::ClearTableNames()
{
    m_tables.clear();
}

// Colours one line, scanning left to right with i at the first character not yet handled. Qt calls
// it per text block, so the block state is the sole memory between lines: 1 means a block comment
// is still open at the end of the line, 0 means it is not. Strings are not carried over to the
// next line.
void TSQLHighlighter::highlightBlock(const QString &text)
{
    QTextCharFormat keyword;
    keyword.setForeground(Qt::darkBlue);
    keyword.setFontWeight(QFont::Bold);
    QTextCharFormat table;
    table.setForeground(Qt::darkMagenta);
    QTextCharFormat literal;
    literal.setForeground(Qt::darkRed);
    QTextCharFormat comment;
    comment.setForeground(Qt::darkGreen);
    comment.setFontItalic(true);
    QTextCharFormat number;
    number.setForeground(Qt::blue);

    const int n = int(text.size());
    int i = 0;
    // A block comment left open on the line before.
    if (previousBlockState() == 1) {
        const int end = int(text.indexOf(QStringLiteral("*/")));
        if (end < 0) {
            setFormat(0, n, comment);
            setCurrentBlockState(1);
            return;
        }
        setFormat(0, end + 2, comment);
        i = end + 2;
    }
    setCurrentBlockState(0);
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            setFormat(i, n - i, comment);
            return;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const int end = int(text.indexOf(QStringLiteral("*/"), i + 2));
            if (end < 0) {
                setFormat(i, n - i, comment);
                setCurrentBlockState(1);
                return;
            }
            setFormat(i, end + 2 - i, comment);
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            // An unclosed quote colours to the end of the line (j = n - 1, then i = n ends the
            // loop). A doubled quote needs no special case: 'it''s' is coloured as two literals
            // side by side, 'it' and 's'.
            int j = int(text.indexOf(QLatin1Char('\''), i + 1));
            j = j < 0 ? n - 1 : j;
            setFormat(i, j - i + 1, literal);
            i = j + 1;
            continue;
        }
        // Digits count as a number when they start a token; those in a name such as T1 are taken
        // by the word branch, which began at the letter.
        if (c.isDigit()) {
            int j = i;
            while (j < n && (text.at(j).isDigit() || text.at(j) == QLatin1Char('.')))
                ++j;
            setFormat(i, j - i, number);
            i = j;
            continue;
        }
        // "$" belongs to a word once it has begun, so RDB$RELATIONS is looked up whole. Keywords
        // win over table names when a word is both.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n &&
                   (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('_') || text.at(j) == QLatin1Char('$')))
                ++j;
            const QString word = text.mid(i, j - i);
            if (IsKeyword(word))
                setFormat(i, j - i, keyword);
            else if (IsTableName(word))
                setFormat(i, j - i, table);
            i = j;
            continue;
        }
        ++i;
    }
}

// --- editor ---

namespace {

// A thin strip beside the text that owns no logic: its width and painting are delegated to the
// editor, which knows the blocks and the scroll offset.
class TLineNumberArea : public QWidget
{
public:
    explicit TLineNumberArea(TSQLEditor *editor) : QWidget(editor), m_editor(editor) {}
    QSize sizeHint() const override { return QSize(m_editor->LineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { m_editor->PaintLineNumbers(event); }

private:
    TSQLEditor *m_editor;
};

} // namespace

// The strip, the highlighter and the completer are all children of the editor or its document, so
// Qt deletes them. The left viewport margin reserves room for the strip and is recomputed when the
// number of lines changes, as the numbers may need another digit.
TSQLEditor::TSQLEditor(QWidget *parent)
    : QPlainTextEdit(parent), m_lineNumbers(new TLineNumberArea(this)), m_highlighter(new TSQLHighlighter(document())),
      m_completer(new QCompleter(this))
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    m_completer->setModel(new QStringListModel(m_completer));
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setWidget(this);
    // The completer does not edit the text of a widget set with setWidget; it just reports the
    // choice, and InsertCompletion has to put it in.
    connect(m_completer, qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &name) { InsertCompletion(name); });
    connect(this, &QPlainTextEdit::blockCountChanged, this,
            [this] { setViewportMargins(LineNumberAreaWidth(), 0, 0, 0); });
    // Keeps the strip in step with the text. A non-zero dy is a vertical scroll, so the strip's
    // pixels are shifted by the same amount; otherwise just the strip of rows that changed is
    // repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy)
            m_lineNumbers->scroll(0, dy);
        else
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    });
    setViewportMargins(LineNumberAreaWidth(), 0, 0, 0);
}

void TSQLEditor::SetCompletionNames(const QStringList &names)
{
    // The cast relies on the constructor having set a QStringListModel; a different model there
    // would break it.
    static_cast<QStringListModel *>(m_completer->model())->setStringList(names);
}

// Counts the decimal digits of the line count by dividing by ten: 1000 lines go 1000, 100, 10, 1
// and give 4 digits. At least two digits are reserved, so the text does not shift at the tenth
// line. The result is that many "9" widths plus 6 pixels.
int TSQLEditor::LineNumberAreaWidth() const
{
    int digits = 1;
    for (int max = qMax(1, blockCount()); max >= 10; max /= 10)
        ++digits;
    return 6 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * qMax(2, digits);
}

void TSQLEditor::PaintLineNumbers(QPaintEvent *event)
{
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Starts at the first block in view and walks down, adding up block heights, until the top
    // passes the area to repaint. This keeps painting bound to the visible lines however long the
    // script is.
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        // Block numbers start at 0 and the numbers shown start at 1. Hidden blocks are not
        // numbered.
        if (block.isVisible())
            painter.drawText(0, top, m_lineNumbers->width() - 3, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

void TSQLEditor::resizeEvent(QResizeEvent *event)
{
    // The base class lays out the viewport first; the strip then takes the left edge of the
    // contents, the space freed by the viewport margin.
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_lineNumbers->setGeometry(area.left(), area.top(), LineNumberAreaWidth(), area.height());
}

// Walks back from the cursor over letters, digits, "_" and "$" within the current line. With the
// cursor at the end of "select * from DOC_TY" it gives "DOC_TY"; right after a space it gives an
// empty string, and completion then offers the full list.
QString TSQLEditor::WordBeforeCursor() const
{
    QTextCursor cursor = textCursor();
    const QString line = cursor.block().text().left(cursor.positionInBlock());
    int start = int(line.size());
    while (start > 0 && (line.at(start - 1).isLetterOrNumber() || line.at(start - 1) == QLatin1Char('_') ||
                         line.at(start - 1) == QLatin1Char('$')))
        --start;
    return line.mid(start);
}

// The prefix is set first because it filters the list. The popup's width is then taken from its
// widest item plus the scroll bar, since the cursor's own rectangle would be too narrow.
void TSQLEditor::Complete()
{
    m_completer->setCompletionPrefix(WordBeforeCursor());
    QRect rect = cursorRect();
    rect.setWidth(m_completer->popup()->sizeHintForColumn(0) +
                  m_completer->popup()->verticalScrollBar()->sizeHint().width());
    m_completer->complete(rect);
}

// Selects the typed prefix by moving left with the anchor kept, then replaces it as a whole.
// Typing "doc_" and choosing DOC_TYPES thus leaves DOC_TYPES in the list's own letter case, not
// "doc_TYPES".
void TSQLEditor::InsertCompletion(const QString &name)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(WordBeforeCursor().size()));
    cursor.insertText(name);
    setTextCursor(cursor);
}

void TSQLEditor::keyPressEvent(QKeyEvent *event)
{
    // While the popup is open QCompleter passes keys to the editor first. Ignoring these lets the
    // completer act on them, to accept or close; handled here, Enter would insert a line break
    // instead.
    if (m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Enter:
        case Qt::Key_Return:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab: event->ignore(); return;
        default: break;
        }
    }
    if (event->key() == Qt::Key_Space && (event->modifiers() & Qt::ControlModifier)) {
        Complete();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// --- the console ---

TFormFlowScriptExecutive::TFormFlowScriptExecutive(QWidget *owner) : TFormBase(owner)
{
    // The order of construction matters. The queries come first because the page builders hand
    // their raw pointers to the grids, and UpdateEditDocument comes last because it looks up the
    // aEditDoc action that BuildSQLPage adds.
    setObjectName(QStringLiteral("FormFlowScriptExecutive"));
    setWindowTitle(QStringLiteral("Запуск скриптов"));
    resize(900, 640);
    // Made before the form knows its session: every run names the session
    // it runs in (Session), not the dataset.
    for (std::unique_ptr<TSQLQuery> *query :
         {&m_result, &m_tables, &m_fields, &m_primaryKey, &m_foreignKeys, &m_dependencies, &m_procedures, &m_data})
        *query = std::make_unique<TSQLQuery>();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    AddAction(bar, QStringLiteral("aExport"), QStringLiteral("Экспортировать"), QString(), [this] { ExportGrid(); });
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(m_pages, 1);
    BuildScriptPage();
    BuildSQLPage();
    BuildSchemaPage();
    UpdateEditDocument();
}

// The query members are destroyed before the base class deletes the child grids, so a grid that
// still held its dataset would be left with a dangling pointer.
TFormFlowScriptExecutive::~TFormFlowScriptExecutive()
{
    // The grids let go of their datasets before the queries go.
    for (TGridView *grid : {m_resultGrid, m_tablesGrid, m_proceduresGrid, m_fieldsGrid, m_constraintsGrid, m_dataGrid,
                            m_dependenciesGrid})
        grid->SetDataSet(nullptr);
}

// Creates a toolbar action whose handler runs inside Guarded, so an exception such as the one from
// Session() does not escape into Qt's signal dispatch. The action is a child of the form, not of
// the bar, and Action() later finds it by object name; names must therefore differ between pages,
// as aCommit and aCommitSQL do.
QAction *TFormFlowScriptExecutive::AddAction(QWidget *bar, const QString &name, const QString &text,
                                             const QString &hint, const std::function<void()> &handler,
                                             const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setObjectName(name);
    action->setToolTip(hint.isEmpty() ? text : hint);
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, [handler] { Guarded(handler); });
    bar->addAction(action);
    return action;
}

// Gives null for an unknown name; UpdateEditDocument uses the result unchecked, so the name it
// asks for must stay in step with BuildSQLPage.
QAction *TFormFlowScriptExecutive::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Both the grid and its columns are made read-only. An empty column list is meant for grids whose
// columns are set later, by RebuildGrid or ShowConstraints.
TGridView *TFormFlowScriptExecutive::NewGrid(QWidget *parent, const QList<QPair<QString, QString>> &columns)
{
    auto *grid = new TGridView(parent);
    grid->SetReadOnly(true);
    for (const auto &[caption, field] : columns) {
        TGridColumn column;
        column.Caption = caption;
        column.FieldName = field;
        column.ReadOnly = true;
        grid->AddColumn(column);
    }
    return grid;
}

// The key names in the hints are just text: no shortcut is given to these actions, because F9 does
// different work on each page and FormKey decides by the page in view.
void TFormFlowScriptExecutive::BuildScriptPage()
{
    m_tsScript = new QWidget(m_pages);
    m_tsScript->setObjectName(QStringLiteral("tsScriptExecutive"));
    auto *layout = new QVBoxLayout(m_tsScript);
    auto *bar = new QToolBar(m_tsScript);
    layout->addWidget(bar);
    const QString scriptHint = QStringLiteral("Execute as Script (F9)");
    const QString statementHint = QStringLiteral("Execute statement (Ctrl+Enter)");
    AddAction(bar, QStringLiteral("aExecScript"), scriptHint, scriptHint, [this] { ExecuteScript(); });
    AddAction(bar, QStringLiteral("aCommit"), QStringLiteral("Commit"), QString(), [this] { Commit(); });
    AddAction(bar, QStringLiteral("aRollback"), QStringLiteral("Rollback"), QString(), [this] { Rollback(); });
    AddAction(bar, QStringLiteral("aExecStatement"), statementHint, statementHint, [this] { ExecuteStatement(); });
    AddAction(bar, QStringLiteral("aSaveScript"), QStringLiteral("Сохранить"), QString(), [this] { SaveEditor(); });
    AddAction(bar, QStringLiteral("aLoadScript"), QStringLiteral("Загрузить"), QString(), [this] { LoadEditor(); });
    m_mScript = new TSQLEditor(m_tsScript);
    m_mScript->setObjectName(QStringLiteral("mScript"));
    layout->addWidget(m_mScript, 1);
    m_pages->addTab(m_tsScript, QStringLiteral("Запуск скриптов"));
}

// Commit, Rollback, load and save repeat the script page's buttons under other object names; load
// and save pick the right editor through ActiveEditor.
void TFormFlowScriptExecutive::BuildSQLPage()
{
    m_tsSQL = new QWidget(m_pages);
    m_tsSQL->setObjectName(QStringLiteral("tsSQLEditor"));
    auto *layout = new QVBoxLayout(m_tsSQL);
    auto *bar = new QToolBar(m_tsSQL);
    layout->addWidget(bar);
    const QString runHint = QStringLiteral("Execute query (F9)");
    AddAction(bar, QStringLiteral("aRunQuery"), runHint, runHint, [this] { RunQuery(); });
    AddAction(bar, QStringLiteral("aCommitSQL"), QStringLiteral("Commit"), QString(), [this] { Commit(); });
    AddAction(bar, QStringLiteral("aRollbackSQL"), QStringLiteral("Rollback"), QString(), [this] { Rollback(); });
    AddAction(bar, QStringLiteral("aLoadSQL"), QStringLiteral("Загрузить"), QString(), [this] { LoadEditor(); });
    AddAction(bar, QStringLiteral("aSaveSQL"), QStringLiteral("Сохранить"), QString(), [this] { SaveEditor(); });
    AddAction(bar, QStringLiteral("aEditDoc"), QStringLiteral("Редактирование док-та"),
              QStringLiteral("Редактирование док-та (F3)"), [this] { EditDocument(); });

    m_sqlPages = new QTabWidget(m_tsSQL);
    layout->addWidget(m_sqlPages, 1);
    m_mSQL = new TSQLEditor(m_sqlPages);
    m_mSQL->setObjectName(QStringLiteral("mSQL"));
    m_sqlPages->addTab(m_mSQL, QStringLiteral("SQL"));
    m_resultsPage = new QWidget(m_sqlPages);
    auto *results = new QVBoxLayout(m_resultsPage);
    results->setContentsMargins(0, 0, 0, 0);
    m_resultGrid = NewGrid(m_resultsPage, {});
    m_resultGrid->setObjectName(QStringLiteral("ResultGrid"));
    m_resultGrid->SetShowFooter(true);
    m_resultFilter = new TReportFilterRow(m_resultGrid, m_resultsPage);
    results->addWidget(m_resultFilter);
    results->addWidget(m_resultGrid, 1);
    m_resultEmpty = NewEmptyText(m_resultGrid);
    m_status = new QLabel(m_resultsPage);
    m_status->setObjectName(QStringLiteral("StatusBar"));
    results->addWidget(m_status);
    m_sqlPages->addTab(m_resultsPage, QStringLiteral("Результаты"));
    // The result query stays attached for the life of the form and is run again for each new
    // statement; RebuildGrid then refreshes the grid from it.
    m_resultGrid->SetDataSet(m_result.get());
    connect(m_sqlPages, &QTabWidget::currentChanged, this, [this] { UpdateEditDocument(); });
    // The clicked row is not passed on, since EditDocument asks the grid for its current row; that
    // way the double click, F3 and the toolbar button share one path.
    connect(m_resultGrid, &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { EditDocument(); }); });
    m_pages->addTab(m_tsSQL, QStringLiteral("SQL редактор"));
}

// The order in which tabs are added is relied on elsewhere: ExportTarget maps table page indexes 0
// to 3 to grids, ListPageChanged takes list index 1 as the procedures, and ShowConstraints takes
// tab 1 as the foreign keys.
void TFormFlowScriptExecutive::BuildSchemaPage()
{
    m_tsSchema = new QWidget(m_pages);
    m_tsSchema->setObjectName(QStringLiteral("tsShemaBrowser"));
    auto *layout = new QVBoxLayout(m_tsSchema);
    auto *splitter = new QSplitter(m_tsSchema);
    layout->addWidget(splitter);

    m_listPages = new QTabWidget(splitter);
    m_tablesGrid = NewGrid(m_listPages, {{QStringLiteral("Table"), QStringLiteral("TABLE_NAME")}});
    m_tablesGrid->setObjectName(QStringLiteral("TablesGrid"));
    m_listPages->addTab(m_tablesGrid, QStringLiteral("Таблицы"));
    m_proceduresGrid = NewGrid(m_listPages, {{QStringLiteral("Name"), QStringLiteral("PROCEDURE_NAME")}});
    m_proceduresGrid->setObjectName(QStringLiteral("ProceduresGrid"));
    m_listPages->addTab(m_proceduresGrid, QStringLiteral("Процедуры"));
    m_tablesGrid->SetDataSet(m_tables.get());
    m_proceduresGrid->SetDataSet(m_procedures.get());
    splitter->addWidget(m_listPages);

    m_detailStack = new QStackedWidget(splitter);
    m_tablePages = new QTabWidget(m_detailStack);
    m_fieldsGrid = NewGrid(m_tablePages, {{QStringLiteral("Field Name"), QStringLiteral("COLUMN_NAME")},
                                          {QStringLiteral("Field Type"), QStringLiteral("DATA_TYPE")},
                                          {QStringLiteral("Size"), QStringLiteral("DATA_LENGTH")},
                                          {QStringLiteral("Precision"), QStringLiteral("DATA_PRECISION")},
                                          {QStringLiteral("Scale"), QStringLiteral("DATA_SCALE")},
                                          {QStringLiteral("Subtype"), QStringLiteral("DATA_SUB_TYPE")},
                                          {QStringLiteral("Not Null"), QStringLiteral("NULLABLE")}});
    {
        const int notNull = m_fieldsGrid->FindColumn(QStringLiteral("NULLABLE"));
        // Column() is read into a copy, so the changed kind has no effect until UpdateColumn
        // writes it back.
        TGridColumn column = m_fieldsGrid->Column(notNull);
        column.Kind = TGridColumnKind::Check;
        m_fieldsGrid->UpdateColumn(notNull, column);
    }
    m_fieldsGrid->setObjectName(QStringLiteral("FieldsGrid"));
    m_fieldsGrid->SetDataSet(m_fields.get());
    m_tablePages->addTab(m_fieldsGrid, QStringLiteral("Fields"));

    auto *constraints = new QWidget(m_tablePages);
    auto *constraintsLayout = new QVBoxLayout(constraints);
    constraintsLayout->setContentsMargins(0, 0, 0, 0);
    m_constraintTabs = new QTabBar(constraints);
    m_constraintTabs->addTab(QStringLiteral("1.Primary key"));
    m_constraintTabs->addTab(QStringLiteral("2.Foreign keys"));
    constraintsLayout->addWidget(m_constraintTabs);
    m_constraintsGrid = NewGrid(constraints, {});
    m_constraintsGrid->setObjectName(QStringLiteral("ConstraintsGrid"));
    constraintsLayout->addWidget(m_constraintsGrid, 1);
    connect(m_constraintTabs, &QTabBar::currentChanged, this, [this](int tab) { ShowConstraints(tab); });
    // The tab bar was filled before the signal was connected, so the columns for the first tab
    // have to be set up by hand.
    ShowConstraints(0);
    m_tablePages->addTab(constraints, QStringLiteral("Constraints"));

    auto *data = new QWidget(m_tablePages);
    auto *dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    m_dataGrid = NewGrid(data, {});
    m_dataGrid->setObjectName(QStringLiteral("DataGrid"));
    m_dataGrid->SetShowFooter(true);
    m_dataFilter = new TReportFilterRow(m_dataGrid, data);
    dataLayout->addWidget(m_dataFilter);
    dataLayout->addWidget(m_dataGrid, 1);
    m_dataEmpty = NewEmptyText(m_dataGrid);
    m_dataGrid->SetDataSet(m_data.get());
    m_tablePages->addTab(data, QStringLiteral("Data"));

    m_dependenciesGrid = NewGrid(m_tablePages, {{QStringLiteral("Table Name"), QStringLiteral("TABLE_NAME")},
                                                {QStringLiteral("Field Name"), QStringLiteral("COLUMN_NAME")}});
    m_dependenciesGrid->setObjectName(QStringLiteral("DependenciesGrid"));
    m_dependenciesGrid->SetDataSet(m_dependencies.get());
    m_tablePages->addTab(m_dependenciesGrid, QStringLiteral("Dependencies"));
    m_detailStack->addWidget(m_tablePages);

    m_source = new TSQLEditor(m_detailStack);
    m_source->setObjectName(QStringLiteral("ProcedureSource"));
    m_source->setReadOnly(true);
    m_detailStack->addWidget(m_source);
    splitter->addWidget(m_detailStack);
    splitter->setStretchFactor(1, 1);

    // Connected after the detail stack and the source editor exist, because ListPageChanged uses
    // both.
    connect(m_listPages, &QTabWidget::currentChanged, this, [this](int index) { ListPageChanged(index); });
    connect(m_tablesGrid, &TGridView::rowDoubleClicked, this,
            [this](int row) { Guarded([this, row] { OpenTable(row); }); });
    connect(m_proceduresGrid, &TGridView::rowDoubleClicked, this,
            [this](int row) { Guarded([this, row] { OpenProcedure(row); }); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { OfferCompletion(); });
    m_pages->addTab(m_tsSchema, QStringLiteral("Структура"));
}

// The console's own session wins when it is set; otherwise the form's session is used, and it must
// be able to run SQL. It never returns null: without a usable session it throws, and callers rely
// on an outer Guarded to report that.
TDMSession *TFormFlowScriptExecutive::Session() const
{
    if (m_session)
        return m_session;
    TDMSession *session = FormSession();
    if (!session || !session->RunsSQL())
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return session;
}

void TFormFlowScriptExecutive::FormShow()
{
    TFormBase::FormShow();
    // A failure has been reported by then; the console opens all the same.
    Guarded([this] { LoadSchemaLists(); });
}

// The single way to the database for scripts, queries and catalogue lookups. It returns true on
// success and leaves error untouched; on failure it fills error, sends it to the SQL monitor and
// returns false, leaving the display to the caller. A missing connection is different: Session()
// throws outside the try block and passes through.
bool TFormFlowScriptExecutive::RunText(TSQLQuery *query, const QString &sql, const TSQLParams *params, QString &error,
                                       bool oneStatement)
{
    TDMSession *session = Session();
    {
        // The inner block limits the capture's life, so the previous error interface is back
        // before the failure is reported to the monitor.
        TConsoleErrorCapture capture;
        try {
            // A statement cut from a script is run as it stands, or a
            // procedure body would be cut again at its ";".
            if (auto *sd = oneStatement ? dynamic_cast<TSDSession *>(session) : nullptr)
                sd->ExecuteOneStatement(query, sql, params);
            else
                session->ExecuteSQL(query, sql, params, nullptr);
            return true;
        } catch (const EAbort &) {
            // EAbort carries no useful text of its own here, so the message comes from the
            // capture, with a general one if nothing was captured. Other exceptions bring their
            // own message.
            error = capture.Message.isEmpty() ? QStringLiteral("Ошибка выполнения запроса") : capture.Message;
        } catch (const Exception &failure) {
            error = failure.message();
        }
    }
    SQLMonitorReport(session, error);
    return false;
}

// Runs one catalogue query, binding the name for InterBase; for Oracle the name is already in the
// text. A null name means a query without a parameter, which is why LoadSchemaLists passes
// QString().
bool TFormFlowScriptExecutive::RunSchemaQuery(TSQLQuery *query, TConsoleSchemaQuery use, const QString &name,
                                              QString &error)
{
    const TConsoleDatabaseKind kind = ConsoleDatabaseKind(Session());
    const QString sql = ConsoleSchemaSQL(kind, use, name);
    // A database kind with no catalogue query gets a cleared result and success, so no stale rows
    // from an earlier run stay in the grid and no error is shown.
    if (sql.isEmpty()) {
        query->ClearResult();
        return true;
    }
    TSQLParams params;
    const bool bound = kind == TConsoleDatabaseKind::InterBase && !name.isNull();
    if (bound)
        params.SetValue(ConsoleNameParam, name);
    // The parameter copy for the monitor is built just when someone is listening.
    if (SQLMonitorAssigned()) {
        const TSQLMonitorParams shown = params.MonitorParams();
        SQLMonitorReport(Session(), sql, QString(), bound ? &shown : nullptr);
    }
    return RunText(query, sql, bound ? &params : nullptr, error);
}

void TFormFlowScriptExecutive::LoadSchemaLists()
{
    // Fills the table and procedure lists and passes the names to the editors. Old names are
    // dropped before the first query, so a failed load leaves the editors with keywords alone and
    // not with another database's tables. MSSQL is highlighted with the InterBase word set.
    const TConsoleDatabaseKind kind = ConsoleDatabaseKind(Session());
    const auto dialect =
        kind == TConsoleDatabaseKind::Oracle ? TSQLHighlighter::Dialect::Oracle : TSQLHighlighter::Dialect::InterBase6;
    m_tableNames.clear();
    m_procedureNames.clear();
    for (TSQLEditor *editor : {m_mScript, m_mSQL, static_cast<TSQLEditor *>(m_source)}) {
        editor->Highlighter()->SetDialect(dialect);
        editor->Highlighter()->ClearTableNames();
    }
    QString error;
    if (!RunSchemaQuery(m_tables.get(), TConsoleSchemaQuery::Tables, QString(), error)) {
        ShowTrayHint(ScriptErrorTitle, error, 3);
        return;
    }
    if (m_tables->Active()) {
        // Trimming matters because catalogue names may be padded with blanks, and a padded name
        // would not equal the word cut from the editor's text.
        for (int row = 0; row < m_tables->RecordCount(); ++row)
            m_tableNames << CellText(m_tables.get(), row, QStringLiteral("TABLE_NAME")).trimmed();
    }
    if (!RunSchemaQuery(m_procedures.get(), TConsoleSchemaQuery::Procedures, QString(), error)) {
        ShowTrayHint(ScriptErrorTitle, error, 3);
        return;
    }
    if (m_procedures->Active()) {
        for (int row = 0; row < m_procedures->RecordCount(); ++row)
            m_procedureNames << CellText(m_procedures.get(), row, QStringLiteral("PROCEDURE_NAME")).trimmed();
    }
    for (TSQLEditor *editor : {m_mScript, m_mSQL, static_cast<TSQLEditor *>(m_source)}) {
        // Procedure names are highlighted like tables, while completion offers just the table
        // names.
        for (const QString &name : m_tableNames + m_procedureNames)
            editor->Highlighter()->AddTableName(name);
        editor->Highlighter()->rehighlight();
    }
    OfferCompletion();
}

void TFormFlowScriptExecutive::OfferCompletion()
{
    // The table names are offered in the editor of the page in view.
    for (TSQLEditor *editor : {m_mScript, m_mSQL})
        editor->SetCompletionNames(editor == ActiveEditor() ? m_tableNames : QStringList());
}

// Gives null on the schema page, which callers take as nothing to load, save or complete.
TSQLEditor *TFormFlowScriptExecutive::ActiveEditor() const
{
    if (m_pages->currentWidget() == m_tsScript)
        return m_mScript;
    if (m_pages->currentWidget() == m_tsSQL)
        return m_mSQL;
    return nullptr;
}

void TFormFlowScriptExecutive::ScriptFailed(const QString &error)
{
    ShowTrayHint(ScriptErrorTitle, error, 3);
}

// Runs the script piece by piece, each in its own query, and stops at the first failure, so later
// pieces are not run. Pieces that already ran are not undone here: the method itself neither
// commits nor rolls back. The monitor gets the full script once, before it is split.
bool TFormFlowScriptExecutive::ExecuteScript()
{
    const QString text = m_mScript->toPlainText();
    TDMSession *session = Session();
    SQLMonitorReport(session, text);
    m_scriptPieces = ConsoleScriptStatements(text);
    for (const QString &piece : std::as_const(m_scriptPieces)) {
        if (piece.trimmed().isEmpty())
            continue;
        std::unique_ptr<TSQLQuery> query = session->CreateQuery();
        QString error;
        if (!RunText(query.get(), piece, nullptr, error, true)) {
            ScriptFailed(error);
            return false;
        }
    }
    return true;
}

// Sends the editor's whole text in one call, without splitting it or joining its lines, where
// ExecuteScript cuts it up first.
bool TFormFlowScriptExecutive::ExecuteStatement()
{
    const QString text = m_mScript->toPlainText();
    TDMSession *session = Session();
    SQLMonitorReport(session, text);
    std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    QString error;
    if (!RunText(query.get(), text, nullptr, error)) {
        ScriptFailed(error);
        return false;
    }
    return true;
}

// Runs the query page's text and shows the rows. The monitor gets the text as typed, while the
// session gets it with its lines joined.
bool TFormFlowScriptExecutive::RunQuery()
{
    // Pending events, such as repainting, are handled before the timer starts, so they do not
    // count in the time shown.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const QString text = m_mSQL->toPlainText();
    SQLMonitorReport(Session(), text);
    QString error;
    if (!RunText(m_result.get(), JoinStatementLines(text), nullptr, error)) {
        // The failed run may have changed the state of the result query, so the edit action is
        // checked again before the message opens.
        UpdateEditDocument();
        FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
        return false;
    }
    RebuildGrid(m_resultGrid);
    UpdateEmptyText(m_resultGrid, m_resultEmpty);
    // The time is read after the grid has been rebuilt, so it covers filling and fitting the
    // columns as well as the database's work.
    m_status->setText(QStringLiteral("Время выполнения: ") + QString::number(timer.elapsed()) +
                      QStringLiteral(" милисек."));
    m_sqlPages->setCurrentWidget(m_resultsPage);
    // Switching the page updates the action through currentChanged, but that signal is not sent if
    // the results were already in view, so it is called here too.
    UpdateEditDocument();
    return true;
}

// Statements may return any set of columns, so the columns are thrown away and made from the
// dataset. The order matters: the dataset is attached again first, columns are created from it,
// and BestFit runs last, when their settings are final.
void TFormFlowScriptExecutive::RebuildGrid(TGridView *grid)
{
    // A new result: the dataset's fields changed, so the model is made anew.
    grid->SetDataSet(grid->DataSet());
    grid->ClearColumns();
    // A statement without a result set leaves the dataset inactive; the grid then stays without
    // columns.
    TDataSet *data = grid->DataSet();
    if (!data || !data->Active())
        return;
    grid->CreateDefaultColumns();
    for (int column = 0; column < grid->ColumnCount(); ++column) {
        TGridColumn c = grid->Column(column);
        if (c.Kind == TGridColumnKind::RowNumber) {
            c.Sortable = false;
            c.Groupable = false;
        } else {
            c.ReadOnly = true;
            c.Groupable = false;
        }
        grid->UpdateColumn(column, c);
    }
    // The count goes under the second column, so a grid with fewer than two columns gets no total.
    if (grid->ColumnCount() > 1)
        grid->SetFooterSummary(1, TGridSummaryKind::Count);
    grid->SetReadOnly(true);
    grid->BestFit();
}

// On the schema page F9 does nothing.
void TFormFlowScriptExecutive::RunActivePage()
{
    if (m_pages->currentWidget() == m_tsScript)
        ExecuteScript();
    else if (m_pages->currentWidget() == m_tsSQL)
        RunQuery();
}

void TFormFlowScriptExecutive::Commit()
{
    Session()->Commit();
}

void TFormFlowScriptExecutive::Rollback()
{
    Session()->Rollback();
}

void TFormFlowScriptExecutive::SaveEditor()
{
    TSQLEditor *editor = ActiveEditor();
    if (!editor)
        return;
    const QString fileName = SelectSaveFileName(FileFilter);
    if (fileName.isEmpty())
        return;
    // The file is opened for truncation after the user has picked a name, so a cancelled dialog,
    // which gives an empty name, touches nothing.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не могу записать файл ") + fileName);
    // Script files are kept in the code page of the program's other files.
    file.write(ToCp1251(editor->toPlainText()));
}

void TFormFlowScriptExecutive::LoadEditor()
{
    TSQLEditor *editor = ActiveEditor();
    if (!editor)
        return;
    const QString fileName = SelectOpenFileName(FileFilter);
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не могу открыть файл ") + fileName);
    const QByteArray bytes = file.readAll();
    // A file written by an editor in UTF-8 is read as such, others as Windows-1251.
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The result is stored as a QString on purpose: Qt decodes when the value is converted, so
    // hasError() is meaningful from here on. Stateless mode also makes a sequence cut off at the
    // end count as an error. For example "Да" in Windows-1251 is the bytes C4 E0; C4 needs a
    // continuation byte that E0 is not, so the text is read again as Windows-1251. Plain ASCII
    // reads the same either way.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        text = FromCp1251(bytes);
    // A byte order mark left in the text would reach the database as an invisible first character
    // of the statement.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    editor->setPlainText(text);
}

// The case numbers are the order of the addTab calls in BuildSchemaPage; a page inserted there
// must be reflected here. Null means there is nothing to export, as on the script page or while a
// procedure's source is shown.
TGridView *TFormFlowScriptExecutive::ExportTarget() const
{
    if (m_pages->currentWidget() == m_tsSQL)
        return m_resultGrid;
    if (m_pages->currentWidget() == m_tsSchema) {
        if (m_detailStack->currentWidget() != m_tablePages)
            return nullptr;
        switch (m_tablePages->currentIndex()) {
        case 0: return m_fieldsGrid;
        case 1: return m_constraintsGrid;
        case 2: return m_dataGrid;
        case 3: return m_dependenciesGrid;
        default: return nullptr;
        }
    }
    return nullptr;
}

void TFormFlowScriptExecutive::ExportGrid()
{
    if (TGridView *grid = ExportTarget())
        ExportGridToFile(this, grid);
}

// Editing needs both the document's and the process entry's identifier, so a result set qualifies
// by having both columns, whatever table it came from.
bool TFormFlowScriptExecutive::CanEditDocument() const
{
    return m_result->Active() && m_result->FindField(QStringLiteral("DOC_ID")) &&
           m_result->FindField(QStringLiteral("FLOW_PROCESS_IN_ID"));
}

void TFormFlowScriptExecutive::UpdateEditDocument()
{
    Action(QStringLiteral("aEditDoc"))->setEnabled(CanEditDocument());
}

// The page and field checks are repeated here because F3 and the double click do not go through
// the enabled state of the action. A row with either identifier empty is passed over silently.
void TFormFlowScriptExecutive::EditDocument()
{
    if (m_sqlPages->currentWidget() != m_resultsPage || !CanEditDocument() || m_result->IsEmpty())
        return;
    // The grid may order or filter its rows, so the row is asked for in the dataset's numbering,
    // which is what ValueAt takes.
    const int row = m_resultGrid->CurrentSourceRow();
    if (row < 0)
        return;
    const TObjectID document = IDFromValue(m_result->ValueAt(row, m_result->FindField(QStringLiteral("DOC_ID"))));
    const TObjectID process =
        IDFromValue(m_result->ValueAt(row, m_result->FindField(QStringLiteral("FLOW_PROCESS_IN_ID"))));
    if (document.isNull() || process.isNull())
        return;
    TProcOperationsDoc operation(TListGeneration::DBGrid());
    // The operation gets the console's session with AutoCommit off, so it shares the session that
    // the page's Commit and Rollback buttons act on.
    operation.Session = Session();
    operation.Kind = pkEdit;
    operation.ByIdentifier = true;
    operation.DocumentID = document;
    operation.ProcessInID = process;
    operation.NoCloseAfterEdit = true;
    operation.AutoCommit = false;
    RunDocumentOperation(operation);
}

void TFormFlowScriptExecutive::RunDocumentOperation(TProcOperationsDoc &operation)
{
    operation.Run();
}

// Loads the detail pages for one table in turn: fields, keys, data, then dependencies. The first
// failure shows a message and stops, so the pages after it are not refreshed.
bool TFormFlowScriptExecutive::OpenTable(int row)
{
    const QString table = CellText(m_tables.get(), row, QStringLiteral("TABLE_NAME")).trimmed();
    if (table.isEmpty())
        return false;
    // Set before the queries run, so the help page follows the chosen table even if one of them
    // fails.
    m_chosenTable = table;
    QString error;
    const struct
    {
        TSQLQuery *query;
        TConsoleSchemaQuery use;
    } steps[] = {
        {m_fields.get(), TConsoleSchemaQuery::Fields},
        {m_primaryKey.get(), TConsoleSchemaQuery::PrimaryKey},
        {m_foreignKeys.get(), TConsoleSchemaQuery::ForeignKeys},
    };
    for (const auto &step : steps) {
        if (!RunSchemaQuery(step.query, step.use, table, error)) {
            FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
            return false;
        }
    }
    // The dataset is attached again after its query has run, so the grid picks up the new result;
    // the constraints grid gets the same through ShowConstraints, which keeps the tab in view.
    m_fieldsGrid->SetDataSet(m_fields.get());
    ShowConstraints(m_constraintTabs->currentIndex());
    const QString dataSQL = ConsoleDataSQL(table);
    SQLMonitorReport(Session(), dataSQL);
    if (!RunText(m_data.get(), dataSQL, nullptr, error)) {
        FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
        return false;
    }
    // The data grid's columns differ from table to table, so it is rebuilt in full, while the
    // other grids keep fixed columns.
    RebuildGrid(m_dataGrid);
    UpdateEmptyText(m_dataGrid, m_dataEmpty);
    if (!RunSchemaQuery(m_dependencies.get(), TConsoleSchemaQuery::Dependencies, table, error)) {
        FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
        return false;
    }
    m_dependenciesGrid->SetDataSet(m_dependencies.get());
    return true;
}

// The query is local because its result is copied into the source editor at once and no grid holds
// on to it.
bool TFormFlowScriptExecutive::OpenProcedure(int row)
{
    const QString name = CellText(m_procedures.get(), row, QStringLiteral("PROCEDURE_NAME")).trimmed();
    if (name.isEmpty())
        return false;
    std::unique_ptr<TSQLQuery> query = Session()->CreateQuery();
    QString error;
    if (!RunSchemaQuery(query.get(), TConsoleSchemaQuery::Source, name, error)) {
        FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
        return false;
    }
    m_source->setPlainText(query->Active() ? CellText(query.get(), 0, QStringLiteral("PROCEDURE_SOURCE")) : QString());
    // Bringing the procedures list forward also switches the detail side to the source, through
    // ListPageChanged.
    m_listPages->setCurrentWidget(m_proceduresGrid);
    return true;
}

// One grid serves both kinds of key, so its dataset and columns are swapped together. "FK Table"
// is added for foreign keys alone, as the primary key query returns no TABLE_NAME field.
void TFormFlowScriptExecutive::ShowConstraints(int tab)
{
    const bool foreign = tab == 1;
    m_constraintsGrid->SetDataSet(foreign ? m_foreignKeys.get() : m_primaryKey.get());
    m_constraintsGrid->ClearColumns();
    QList<QPair<QString, QString>> columns{{QStringLiteral("Constraint Name"), QStringLiteral("CONSTRAINT_NAME")},
                                           {QStringLiteral("On Field"), QStringLiteral("COLUMN_NAME")}};
    if (foreign)
        columns << qMakePair(QStringLiteral("FK Table"), QStringLiteral("TABLE_NAME"));
    columns << qMakePair(QStringLiteral("Index name"), QStringLiteral("INDEX_NAME"))
            << qMakePair(QStringLiteral("Index Sorting"), QStringLiteral("INDEX_SORTING"));
    for (const auto &[caption, field] : columns) {
        TGridColumn column;
        column.Caption = caption;
        column.FieldName = field;
        column.ReadOnly = true;
        m_constraintsGrid->AddColumn(column);
    }
}

void TFormFlowScriptExecutive::ListPageChanged(int index)
{
    // The procedure source stands in for the table pages while "Процедуры" is in view.
    m_detailStack->setCurrentWidget(index == 1 ? static_cast<QWidget *>(m_source) : m_tablePages);
}

// On the schema page, once a table has been opened, help leads to that table's page: DOCS gives
// the base followed by DATABASE/TABLES/DOCS.html. Otherwise the page is named by the number of the
// form's tree node, or by the tree ID if it has no node, so 17 gives 17.html.
QString TFormFlowScriptExecutive::GetHelpURL() const
{
    IFormServices *services = FormServices();
    TFormTreeNode *root = services ? services->RootTreeNode() : nullptr;
    const QString base = root ? root->HelpURL() : QString();
    if (m_pages->currentWidget() == m_tsSchema && !m_chosenTable.isEmpty())
        return base + QStringLiteral("DATABASE/TABLES/") + m_chosenTable + QStringLiteral(".html");
    const int node = TreeNode() ? TreeNode()->Num() : GetTreeID();
    return base + QString::number(node) + QStringLiteral(".html");
}

// Returns true when the key is used up. Handlers run inside Guarded here as they do for toolbar
// actions, and keys not matched go to the base class.
bool TFormFlowScriptExecutive::FormKey(QKeyEvent *event)
{
    const int key = event->key();
    // Enter on the numeric pad arrives with KeypadModifier set; masking it lets Ctrl with either
    // Enter key pass the exact comparison below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_F9 && modifiers == Qt::NoModifier) {
        Guarded([this] { RunActivePage(); });
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::ControlModifier &&
        m_pages->currentWidget() == m_tsScript) {
        Guarded([this] { ExecuteStatement(); });
        return true;
    }
    if (key == Qt::Key_F3 && modifiers == Qt::NoModifier && m_pages->currentWidget() == m_tsSQL) {
        Guarded([this] { EditDocument(); });
        return true;
    }
    return TFormBase::FormKey(event);
}

// --- registration ---

void RegisterSqlConsoleForm()
{
    const QString caption = QStringLiteral("Запуск скриптов");
    // The check makes a second call harmless for the class table, as the class is registered once.
    // The schema script that adds the form's node to the administration folder is handed over on
    // each call.
    if (!FindFormClass(TFormFlowScriptExecutive::Class().ClassName()))
        RegisterFormClass(TFormFlowScriptExecutive::Class(), caption);
    RegisterSchemaScript(
        QStringLiteral("flow_forms.console"), 460,
        TreeNodeInsertSQL(-TFormFlowScriptExecutive::GetTreeID(), AdministrationFolderID, caption,
                          TFormFlowScriptExecutive::GetPackageName(), TFormFlowScriptExecutive::Class().ClassName(),
                          TFormFlowScriptExecutive::GetTreeID(), TFormFlowScriptExecutive::GetTreeID()));
}
