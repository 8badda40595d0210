/*
 * Gives a developer one page to edit a report's scripts, compile them, save them and run them into
 * datasets. The index picked in the dataset box selects the path at the same index of the run's
 * ScriptFiles; LoadScript brings that file into the editor, and Run hands the editor text to the
 * host's run and binds the opened dataset to the result grid. m_chosen tells which script the
 * editor text belongs to and ScriptModified whether it was touched since; ChooseDataset reads both
 * before it replaces the text. The constructor leaves the dataset box empty, so InitReport has to
 * follow once the run knows its dataset names.
 */
#include "report/flow_report_sql_page.h"

#include "report/report_page_host.h"
#include "report/report_run.h"
#include "report/flow_report_grid_page.h"
#include "report/flow_report_pivot.h"

#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "list/list_dialogs.h"
#include "script/korvel_bin.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Entries have to be in lower case: highlightBlock lowers the word it found before looking it up,
// so "Begin" and "BEGIN" both match "begin", while an entry with capitals would match nothing.
const QStringList PascalWords{"and",   "array", "begin",  "case",    "const",   "div",       "do",      "downto",
                              "else",  "end",   "except", "finally", "for",     "function",  "if",      "in",
                              "mod",   "nil",   "not",    "of",      "or",      "procedure", "program", "repeat",
                              "shl",   "shr",   "then",   "to",      "try",     "until",     "uses",    "var",
                              "while", "with",  "xor",    "string",  "integer", "boolean",   "double",  "variant",
                              "true",  "false", "result", "exit",    "break",   "continue"};

// Words such as "and" or "case" stand in both lists because highlightBlock consults just the one
// that belongs to the current style.
const QStringList SqlWords{
    "select",    "from",      "where",    "and",    "or",     "not",   "in",     "is",    "null",   "as",    "join",
    "left",      "right",     "inner",    "outer",  "on",     "group", "by",     "order", "having", "union", "all",
    "distinct",  "insert",    "into",     "values", "update", "set",   "delete", "case",  "when",   "then",  "else",
    "end",       "between",   "like",     "exists", "cast",   "first", "skip",   "asc",   "desc",   "with",  "execute",
    "procedure", "returning", "coalesce", "sum",    "count",  "max",   "min"};

QTextCharFormat KeywordFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

QTextCharFormat CommentFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::darkBlue));
    format.setFontItalic(true);
    return format;
}

QTextCharFormat StringFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(Qt::darkBlue));
    return format;
}

// The underscore counts as part of a word, so "end_date" is looked up whole and its "end" does not
// turn bold.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// Handing the document to the base class attaches the highlighter to it and makes the document its
// owner, so nothing here deletes it.
TScriptHighlighter::TScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void TScriptHighlighter::SetStyle(TStyle style)
{
    // Highlighting again walks the whole document, which is pointless for an unchanged style.
    // After a real change it is required, since lines already coloured keep their formats until
    // they are highlighted again.
    if (m_style == style)
        return;
    m_style = style;
    rehighlight();
}

// Colours one line from left to right; i is the first character not yet dealt with, and each pass
// either moves it on or enters a comment state. Qt calls this line by line, and what one line
// hands to the next is just the block state.
void TScriptHighlighter::highlightBlock(const QString &text)
{
    // Block states: 0 plain, 1 inside "{ }", 2 inside "(* *)" or "/* */".
    const QStringList &words = m_style == Pascal ? PascalWords : SqlWords;
    const QString lineComment = m_style == Pascal ? QStringLiteral("//") : QStringLiteral("--");
    // Qt reports -1 when there is no earlier line or it has no state yet, which counts as plain
    // text here.
    int state = previousBlockState() < 0 ? 0 : previousBlockState();
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        if (state != 0) {
            // State 1 is entered for Pascal alone, so its closing mark needs no look at the style;
            // state 2 serves both languages and does.
            const QString close = state == 1          ? QStringLiteral("}")
                                  : m_style == Pascal ? QStringLiteral("*)")
                                                      : QStringLiteral("*/");
            const int end = int(text.indexOf(close, i));
            // Without a closing mark the rest of the line is comment and state stays as it is, so
            // the next line starts inside the same comment.
            const int stop = end < 0 ? n : end + int(close.size());
            setFormat(i, stop - i, CommentFormat());
            i = stop;
            if (end >= 0)
                state = 0;
            continue;
        }
        const QChar c = text.at(i);
        // A line comment ends with its line: the loop stops while state is still 0, so nothing
        // carries over.
        if (text.mid(i, lineComment.size()) == lineComment) {
            setFormat(i, n - i, CommentFormat());
            break;
        }
        // i stays on the brace, so that the next pass colours it along with the comment. For "{a}
        // b" that pass finds the closing brace at 2, formats three characters from 0 and goes on
        // at 3 in plain state.
        if (m_style == Pascal && c == QLatin1Char('{')) {
            state = 1;
            continue;
        }
        if (text.mid(i, 2) == (m_style == Pascal ? QStringLiteral("(*") : QStringLiteral("/*"))) {
            state = 2;
            continue;
        }
        // A string is closed at the end of the line at the latest and never reaches the next one.
        // A doubled quote needs no case of its own: 'it''s' is coloured as two strings, 0 to 3 and
        // 4 to 6, which touch and look like one. Double quotes open a string in SQL only.
        if (c == QLatin1Char('\'') || (m_style == Sql && c == QLatin1Char('"'))) {
            const int end = int(text.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end + 1;
            setFormat(i, stop - i, StringFormat());
            i = stop;
            continue;
        }
        // The word is taken whole before the lookup, so a keyword inside a longer name is not
        // matched. The first character is already known to fit, hence j always ends beyond i.
        if (IsWordChar(c)) {
            int j = i;
            while (j < n && IsWordChar(text.at(j)))
                ++j;
            if (words.contains(text.mid(i, j - i).toLower()))
                setFormat(i, j - i, KeywordFormat());
            i = j;
            continue;
        }
        ++i;
    }
    // When this value differs from the one stored before, Qt highlights the following line as
    // well; that is how typing an opening brace recolours the lines down to the closing one.
    setCurrentBlockState(state);
}

const QString TReportSqlPage::EmptyScript = QStringLiteral("Var Result: string;\nbegin\nResult:='';\nend.");
const QString TReportSqlPage::ScriptFilter =
    QStringLiteral("Sql файл (*.sql)|*.sql|Sql файл ib(*.sqlib)|*.sqlib|Sql файл ora(*.sqlora)|*.sqlora");

TReportSqlPage::TReportSqlPage(IReportPageHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("SqlPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarSql"));
    layout->addWidget(bar);
    // Creates the action and puts it on the toolbar in one step, so the order of the calls below
    // is the order of the buttons.
    auto add = [this, bar](const char *name, const QString &caption, const QString &hint,
                           void (TReportSqlPage::*run)()) {
        QAction *action = AddAction(name, caption, hint, run);
        bar->addAction(action);
        return action;
    };
    add("ToolButton23", QString(), QStringLiteral("Сохранить как"), &TReportSqlPage::SaveScriptAs);
    add("ToolButtonSaveScript", QStringLiteral("Сохранить"), QStringLiteral("Сохранить скрипт"),
        &TReportSqlPage::SaveScript);
    add("ToolButtonAdd", QString(), QStringLiteral("Добавить запрос"), &TReportSqlPage::AddQuery);
    add("ToolButtonRun", QStringLiteral("Обновить"), QStringLiteral("Запустить запрос"), &TReportSqlPage::Run);
    add("ToolButtonCompile", QString(), QStringLiteral("Компиляция скрипта"), &TReportSqlPage::Compile);
    // The search has no button. Adding the action to the page itself is what makes its shortcut
    // work, and the context limits Ctrl+F to the time when the focus is on this page or a widget
    // within it.
    QAction *find = AddAction("aFind", QStringLiteral("Найти"), QStringLiteral("Найти"), &TReportSqlPage::Find);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("SqlPages"));
    layout->addWidget(m_pages, 1);

    auto *splitter = new QSplitter(Qt::Horizontal, m_pages);
    auto *editorPane = new QWidget(splitter);
    auto *editorLayout = new QVBoxLayout(editorPane);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(editorPane);
    m_editor->setObjectName(QStringLiteral("SynMemo"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    m_editor->setFont(font);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_highlighter = new TScriptHighlighter(m_editor->document());
    // Filling the editor from code emits textChanged too, so loading a script also raises the
    // flag; ChooseDataset therefore lowers it after the load.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { ScriptModified = true; });
    editorLayout->addWidget(m_editor, 1);
    m_message = new QLabel(editorPane);
    m_message->setObjectName(QStringLiteral("MessageLine"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    editorLayout->addWidget(m_message);

    m_properties = new QTreeWidget(splitter);
    m_properties->setObjectName(QStringLiteral("PropertyGrid"));
    m_properties->setColumnCount(2);
    m_properties->setHeaderHidden(true);
    m_properties->setRootIsDecorated(true);
    auto *query = new QTreeWidgetItem(m_properties, {QStringLiteral("Запрос")});
    auto *datasetRow = new QTreeWidgetItem(query, {QStringLiteral("Датасет")});
    auto *pathRow = new QTreeWidgetItem(query, {QStringLiteral("Путь")});
    auto *settings = new QTreeWidgetItem(m_properties, {QStringLiteral("Настройка")});
    auto *styleRow = new QTreeWidgetItem(settings, {QStringLiteral("Стиль скрипта")});
    // The three editors sit in the second column of the tree through setItemWidget, which hands
    // them over to the tree.
    m_dataset = new QComboBox(m_properties);
    m_dataset->setObjectName(QStringLiteral("Dataset"));
    m_path = new QLineEdit(m_properties);
    m_path->setObjectName(QStringLiteral("Path"));
    m_style = new QComboBox(m_properties);
    m_style->setObjectName(QStringLiteral("ScriptStyle"));
    m_style->addItems({QStringLiteral("stPascal"), QStringLiteral("stSQL")});
    m_properties->setItemWidget(datasetRow, 1, m_dataset);
    m_properties->setItemWidget(pathRow, 1, m_path);
    m_properties->setItemWidget(styleRow, 1, m_style);
    m_properties->expandAll();
    m_properties->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // m_choosing is set while code moves the index itself; without this test, putting the earlier
    // choice back after a Cancel would start another ChooseDataset.
    connect(m_dataset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_choosing)
            Guarded([this, index] { ChooseDataset(index); });
    });
    // Connected after the items were added, so the first entry causes no call; the highlighter
    // starts as Pascal, which agrees with "stPascal" being shown.
    connect(m_style, &QComboBox::currentTextChanged, this, [this](const QString &style) {
        m_highlighter->SetStyle(style == QLatin1String("stSQL") ? TScriptHighlighter::Sql : TScriptHighlighter::Pascal);
    });
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    m_pages->addTab(splitter, QStringLiteral("Скрипт"));

    m_grid = new TGridView(m_pages);
    m_grid->setObjectName(QStringLiteral("ResultGrid"));
    m_pages->addTab(m_grid, QStringLiteral("Результаты"));
}

// The member to run is captured by value and called through Guarded on each trigger. The page
// becomes the parent of the action, which lets Action find it by its object name.
QAction *TReportSqlPage::AddAction(const char *name, const QString &caption, const QString &hint,
                                   void (TReportSqlPage::*run)())
{
    auto *action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    connect(action, &QAction::triggered, this, [this, run] { Guarded([this, run] { (this->*run)(); }); });
    return action;
}

// Returns null when no action of that name exists below the page.
QAction *TReportSqlPage::Action(const QString &name) const
{
    return findChild<QAction *>(name);
}

void TReportSqlPage::InitReport()
{
    {
        // Filling an empty box selects its first entry by itself. The signal is held back so that
        // the script is loaded once, by the explicit ChooseDataset(0) below.
        m_choosing = true;
        const QSignalBlocker block(m_dataset);
        m_dataset->clear();
        m_dataset->addItems(m_host->Run().ReportDatasetNames);
        m_dataset->setCurrentIndex(m_host->Run().ReportDatasetNames.isEmpty() ? -1 : 0);
        m_choosing = false;
    }
    // With -1 the test for an edited script in ChooseDataset fails, so the first choice of a fresh
    // list loads without a question.
    m_chosen = -1;
    if (!m_host->Run().ReportDatasetNames.isEmpty())
        ChooseDataset(0);
}

void TReportSqlPage::LoadScript(const QString &path)
{
    // The path is shown even when the file is missing, because SaveScript takes its target from
    // this box and can then create the file.
    m_path->setText(path);
    QString text;
    // The editor edits the file on disk; a packed program whose script is
    // not on disk shows the packed text, which a save then writes to disk.
    if (DiskFilePresent(path)) {
        QFile file(FindDiskPathNoCase(path));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Не удалось прочитать файл ") + path + QStringLiteral(": ") +
                            file.errorString());
        text = DecodeSharedText(file.readAll());
        m_message->clear();
    } else {
        // When the program is not packed, text stays empty here and the editor is cleared.
        if (PackedMode)
            text = ReadSharedText(path);
        m_message->setText(QStringLiteral("Файл ") + path + QStringLiteral(" не найден на диске"));
    }
    // This also empties the editor's undo history, so undo cannot bring back the script of another
    // dataset.
    m_editor->setPlainText(text);
}

void TReportSqlPage::ChooseDataset(int index)
{
    if (index < 0 || index >= m_host->Run().ScriptFiles.size())
        return;
    // The question is asked only if the text was touched, it belongs to a known script and another
    // one is wanted.
    if (ScriptModified && m_chosen >= 0 && index != m_chosen) {
        const int answer =
            FormAsk(QStringLiteral("Предупреждение"), QStringLiteral("Скрипт был изменен!\rСохранить изменения?"),
                    TMsgKind::Warning, mbYes | mbNo | mbCancel);
        // Any answer but Yes or No counts as Cancel, closing the dialog included.
        if (answer != mrYes && answer != mrNo) {
            // The edited text stays, and so does the choice it belongs to.
            m_choosing = true;
            m_dataset->setCurrentIndex(m_chosen);
            m_choosing = false;
            Abort();
        }
        // Saving has to come before LoadScript, which overwrites both the editor text and the path
        // it is saved to.
        if (answer == mrYes)
            SaveScript();
    }
    m_chosen = index;
    LoadScript(m_host->Run().ScriptFiles.at(index));
    // Lowered last, as the load itself has just raised the flag.
    ScriptModified = false;
}

// Replaces the editor text but leaves the path box alone, so a following SaveScript writes to the
// path shown there.
void TReportSqlPage::AddQuery()
{
    m_editor->setPlainText(EmptyScript);
}

// For "3:5" the block with number 2 is looked up and the caret moves four characters right from
// its start. Text without exactly one colon, parts that are no numbers and lines outside the
// document give false and leave the caret where it was.
bool TReportSqlPage::GoToPosition(const QString &position)
{
    const QStringList parts = position.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return false;
    bool lineOk = false;
    bool columnOk = false;
    const int line = parts[0].trimmed().toInt(&lineOk);
    const int column = parts[1].trimmed().toInt(&columnOk);
    if (!lineOk || !columnOk || line < 1)
        return false;
    const QTextBlock block = m_editor->document()->findBlockByNumber(line - 1);
    if (!block.isValid())
        return false;
    QTextCursor cursor(block);
    // The length of a block counts its line end, so length minus one is the last place in the
    // text. In "abc" (length 4) column 10 is held at 3, behind the "c", and column 0 is held at
    // the start.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qBound(0, column - 1, block.length() - 1));
    m_editor->setTextCursor(cursor);
    m_editor->centerCursor();
    m_editor->setFocus();
    return true;
}

void TReportSqlPage::Compile()
{
    TScript script;
    script.SetText(m_editor->toPlainText());
    // The variables go in before Compile, so that a script which uses them can be compiled.
    m_host->Run().AddScriptVariables(script);
    if (script.Compile()) {
        m_message->setText(QStringLiteral("Compiled"));
        script.Execute();
        return;
    }
    const QString message = script.ErrorMsg() + QStringLiteral(" ") + QStringLiteral(" Position: ") + script.ErrorPos();
    m_message->setText(message);
    if (GoToPosition(script.ErrorPos()))
        m_message->setText(message);
}

void TReportSqlPage::Run()
{
    // Pending events are handled before the timer starts, so they do not count towards the time
    // shown.
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const QString name = m_dataset->currentText();
    if (name.isEmpty())
        return;
    // The number at the end of the name is the position in the dataset list: "SQLDatasetDetail2"
    // gives 2 in the detail list. A name without a number means position 0.
    static const QRegularExpression trailingNumber(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch match = trailingNumber.match(name);
    const int n = match.hasMatch() ? match.captured(1).toInt() : 0;
    const bool detail = name.startsWith(QLatin1String("SQLDatasetDetail"));
    // Must be set before the dataset is opened below, as the run takes the edited text from here.
    m_host->Run().EditorText = m_editor->toPlainText();
    if (detail)
        m_host->Run().OpenDetailDataset(n, true);
    else
        m_host->Run().OpenDataset(n, true);
    // The elapsed time is read while the message is built, so the time the message stays open is
    // not counted.
    ShowMsg(QStringLiteral("Время выполнения: ") + QString::number(timer.elapsed()) + QStringLiteral(" милисек."));

    auto &datasets = detail ? m_host->Run().DetailDatasets : m_host->Run().MainDatasets;
    // The sign is tested before the cast, which would turn a negative number into a huge one. A
    // position the list does not have leaves the grid as it was.
    if (n < 0 || std::size_t(n) >= datasets.size())
        return;
    TSQLQuery *dataset = datasets.at(std::size_t(n)).get();
    // The columns of the previous query go first; the new ones are created after SetDataSet
    // because they come from the fields of the dataset now bound.
    m_grid->ClearColumns();
    m_grid->SetDataSet(dataset);
    m_grid->CreateDefaultColumns();
    m_grid->BestFit();
    // The grid page shows what was run here, as it shares the data source.
    if (m_host->GridView() && (m_host->Run().GetReportFlags() & TReportRun::PageGrid) &&
        m_host->GridView()->Grid()->DataSet() != dataset)
        m_host->GridView()->Grid()->SetDataSet(dataset);
    // So does the pivot, a detail run included: its sums come from what ran.
    if (m_host->PivotView() && (m_host->Run().GetReportFlags() & TReportRun::PagePivot))
        m_host->PivotView()->BindDataSet(dataset);
    m_pages->setCurrentIndex(1);
}

void TReportSqlPage::SaveScriptTo(const QString &fileName)
{
    const QString local = DiskFilePresent(fileName) ? FindDiskPathNoCase(fileName) : LocalFilePath(fileName);
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // the earlier script whole. The conditions run in this order and stop at the first failure,
    // whose text goes into the exception.
    QSaveFile file(local);
    const QByteArray data = m_editor->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
}

void TReportSqlPage::SaveScript()
{
    // The box can be edited, so the target is whatever path it holds now, which need not be the
    // one loaded.
    if (m_path->text().isEmpty())
        return;
    SaveScriptTo(m_path->text());
}

QString TReportSqlPage::ScriptSaveFolder() const
{
    // The report's own folder below the templates' prefix when the printed
    // form is on (the reports folder, unless templates come from the pack).
    TpdReportInfo &info = m_host->Run().RequireReportInfo();
    QString prefix;
    if ((m_host->Run().GetReportFlags() & TReportRun::PageReport) && (!PackedMode || TemplatesOnDisk) &&
        info.IsBin() != 1) {
        prefix = ReportsFolder;
        if (!prefix.endsWith(QLatin1Char('\\')) && !prefix.endsWith(QLatin1Char('/')))
            prefix += QLatin1Char('\\');
    }
    // The separator is added only together with a folder name, or an empty one would leave a stray
    // backslash. Folder "Sales" and form "Orders" give "Sales\Orders\" below the prefix.
    const QString folder = info.FolderName().isEmpty() ? QString() : info.FolderName() + QLatin1Char('\\');
    return LocalFilePath(prefix + folder + info.FormName() + QLatin1Char('\\'));
}

void TReportSqlPage::SaveScriptAs()
{
    int filter = 1;
    const QString file = ListFileDialogs().SaveFileIn(this, QStringLiteral("Сохранить скрипт"), ScriptFilter, filter,
                                                      ScriptSaveFolder());
    // An empty name means the dialog was cancelled. The path box is not changed, so a later
    // SaveScript still writes to the path shown there.
    if (!file.isEmpty())
        SaveScriptTo(file);
}

void TReportSqlPage::Find()
{
    QString text;
    if (!ListFileDialogs().InputText(this, QStringLiteral("Find text"), QStringLiteral("Text to find"), text) ||
        text.isEmpty())
        return;
    // The search starts at the caret and selects what it finds, so asking for the same text again
    // goes on to the next occurrence.
    if (m_editor->find(text))
        return;
    // From the top once more before giving up.
    QTextCursor cursor = m_editor->textCursor();
    // The editor searches from its own cursor, so the moved copy has to be set back; if the text
    // is not found this time either, the caret stays at the top.
    cursor.movePosition(QTextCursor::Start);
    m_editor->setTextCursor(cursor);
    if (!m_editor->find(text))
        m_message->setText(QStringLiteral("Текст \"") + text + QStringLiteral("\" не найден"));
}
