// The SQL console against a tiny database of the test's own (two tables
// joined by a foreign key, a view and a stored procedure whose body holds
// ";"), and the two list forms of the exchange routing tables.

#include "flow_forms_fixture.h"

#include "db/db_monitor.h"
#include "exchange/flow_export_routes.h"
#include "flow_sql_console.h"
#include "form_console.h"
#include "form_registry.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"
#include "list/list_params.h"
#include "process/proc_operations.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_tree.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QCompleter>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

// --- texts, no database ---

TEST(SqlConsoleTexts, LineBreaksBecomeBlanksOutsideQuotesAndLineComments)
{
    // Characters are replaced one for one and runs are not collapsed: the pair \r\n gives two
    // blanks, so "a,\r\nb" becomes "a,  b". Inside single or double quotes the text is data and
    // stays as it is. A block comment has its own closing mark, so a break inside it can become a
    // blank.
    const struct
    {
        const char *text;
        const char *joined;
    } cases[] = {
        {"insert\ninto t\tvalues (1)", "insert into t values (1)"},
        {"select a,\r\nb from t", "select a,  b from t"},
        {"select 'a\nb' from t", "select 'a\nb' from t"},
        {"select \"x\ty\" from t", "select \"x\ty\" from t"},
        // The line comment keeps its end, or it would swallow the rest.
        {"select 1 -- one\nfrom rdb$database", "select 1 -- one\nfrom rdb$database"},
        {"select /* a\nb */ 1", "select /* a b */ 1"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinStatementLines(QString::fromUtf8(c.text)), QString::fromUtf8(c.joined)) << c.text;
}

TEST(SqlConsoleTexts, ScriptsSplitAsTheCommandLineToolDoes)
{
    // Two statements each ended by ";" run exactly those two.
    EXPECT_EQ(ConsoleScriptStatements(QStringLiteral("insert into a values (1);\ninsert into a values (2);\n")),
              (QStringList{QStringLiteral("insert into a values (1)"), QStringLiteral("insert into a values (2)")}));
    // A ";" inside quotes or comments does not cut a statement.
    EXPECT_EQ(ConsoleScriptStatements(QStringLiteral("insert into a values (';');/* ; */ select 1 from b")),
              (QStringList{QStringLiteral("insert into a values (';')"), QStringLiteral("/* ; */ select 1 from b")}));
    // SET TERM keeps a procedure body whole.
    const QStringList pieces = ConsoleScriptStatements(
        QStringLiteral("set term ^ ;\ncreate procedure p as\nbegin\n  delete from a;\nend^\nset term ; ^\n"
                       "delete from b;"));
    // The two SET TERM lines change the terminator and are used up by the splitter. Only the
    // procedure and the delete remain as statements.
    ASSERT_EQ(pieces.size(), 2);
    // The three blanks after "begin" are the former line break and the two blanks of indentation.
    // The ";" in the body stays, because the terminator is "^" at that point.
    EXPECT_EQ(pieces.at(0), QStringLiteral("create procedure p as begin   delete from a; end"));
    EXPECT_EQ(pieces.at(1), QStringLiteral("delete from b"));
    // Pieces with nothing but blanks between two terminators are dropped, so stray semicolons do
    // not send empty statements to the server.
    EXPECT_TRUE(ConsoleScriptStatements(QStringLiteral(" ; ;\n")).isEmpty());
}

TEST(SqlConsoleTexts, ScriptsSplitOnlyAtTheTerminatorInCode)
{
    // Each case gives a script and the statements expected from it. A q-string ends at its closing
    // delimiter followed directly by a quote: in q'{it's; x}' the end is }', so the quote in
    // "it's" and the ";" are text. With a repeated character, as in q'!'; !', the end is !'. If
    // the end is missing, the rest of the script, with its terminators, stays one statement.
    const struct
    {
        const char *name;
        const char *script;
        QStringList statements;
    } cases[] = {
        {"doubled quote",
         "insert into a values ('it''s; x');select 1 from b;",
         {"insert into a values ('it''s; x')", "select 1 from b"}},
        {"quoted name", "select \"a;\"\"b\" from c;", {"select \"a;\"\"b\" from c"}},
        {"q-string with a quote and a terminator",
         "insert into a values (q'{it's; x}');delete from a;",
         {"insert into a values (q'{it's; x}')", "delete from a"}},
        {"q-string with each bracket pair",
         "select Q'(a';)', q'[b';]', q'<c';>' from r;select 2 from r;",
         {"select Q'(a';)', q'[b';]', q'<c';>' from r", "select 2 from r"}},
        {"q-string delimited by a repeated character", "select q'!'; !' from r;x;", {"select q'!'; !' from r", "x"}},
        {"closing bracket without a quote stays inside", "select q'{a}b'; c}' from r;", {"select q'{a}b'; c}' from r"}},
        {"q ending a name is no q-string", "select xq'a;' from r;", {"select xq'a;' from r"}},
        {"q-string keeps its line breaks",
         "insert into a values (q'{x\n;'\ny}');",
         {"insert into a values (q'{x\n;'\ny}')"}},
        {"line comment", "select 1 from r -- it's; no end\n;", {"select 1 from r -- it's; no end"}},
        {"block comment", "select /* ' ; */ 1 from r;", {"select /* ' ; */ 1 from r"}},
        {"set term",
         "set term !! ;\ncreate procedure p as begin x = q'{;}'; end!!\nset term ; !!\nselect 1;",
         {"create procedure p as begin x = q'{;}'; end", "select 1"}},
        {"set term led by a comment",
         "/* c */ SET TERM ^ ;\nexecute block as begin end^",
         {"execute block as begin end"}},
        {"unclosed q-string runs to the end", "select q'{a; b from r; c;", {"select q'{a; b from r; c;"}},
    };
    for (const auto &c : cases) {
        // The script is compared as a whole list, so an extra, lost or wrongly cut statement fails
        // the case. The message joins the pieces with bars to show where the cuts fell.
        const QStringList statements = ConsoleScriptStatements(QString::fromUtf8(c.script));
        EXPECT_EQ(statements, c.statements) << c.name << ": " << statements.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST(SqlConsoleTexts, NamesNeverChangeWhatAQueryDoes)
{
    // A plain name is written as it is, and a name with a blank is quoted. A quote inside a name
    // is doubled, so a"; drop table b; -- becomes "a""; drop table b; --" and remains one table
    // name.
    EXPECT_EQ(ConsoleDataSQL(QStringLiteral("CONSOLE_ORG")), QStringLiteral("SELECT * FROM CONSOLE_ORG"));
    EXPECT_EQ(ConsoleDataSQL(QStringLiteral("my table")), QStringLiteral("SELECT * FROM \"my table\""));
    EXPECT_EQ(ConsoleDataSQL(QStringLiteral("a\"; drop table b; --")),
              QStringLiteral("SELECT * FROM \"a\"\"; drop table b; --\""));

    // The quotes in this name would end a literal if it were pasted in as it stands, and the rest
    // would be read as a condition.
    const QString evil = QStringLiteral("X' or '1'='1");
    using Q = TConsoleSchemaQuery;
    // The five queries that depend on a name. Tables, checked at the end, takes none.
    for (Q use : {Q::Fields, Q::PrimaryKey, Q::ForeignKeys, Q::Dependencies, Q::Source}) {
        // InterBase binds the name; Oracle writes it as a literal with its quotes doubled.
        const QString ib = ConsoleSchemaSQL(TConsoleDatabaseKind::InterBase, use, evil);
        EXPECT_TRUE(ib.contains(QStringLiteral(":NAME"))) << ib.toStdString();
        EXPECT_FALSE(ib.contains(QStringLiteral("1'='1"))) << ib.toStdString();
        const QString ora = ConsoleSchemaSQL(TConsoleDatabaseKind::Oracle, use, evil);
        // Doubling turns X' or '1'='1 into 'X'' or ''1''=''1', which the server reads as a single
        // literal.
        EXPECT_TRUE(ora.contains(QStringLiteral("'X'' or ''1''=''1'"))) << ora.toStdString();
        // For SQL Server the text is empty; the test with such a session shows the lists staying
        // empty without a statement being reported.
        EXPECT_TRUE(ConsoleSchemaSQL(TConsoleDatabaseKind::MSSQL, use, evil).isEmpty());
    }
    // Oracle gives field types as numbers, InterBase as names; Oracle procedures have no source.
    EXPECT_TRUE(ConsoleSchemaSQL(TConsoleDatabaseKind::Oracle, Q::Fields, QStringLiteral("T"))
                    .contains(QStringLiteral("'VARCHAR2', 37")));
    EXPECT_TRUE(ConsoleSchemaSQL(TConsoleDatabaseKind::InterBase, Q::Fields).contains(QStringLiteral("'VARCHAR'")));
    EXPECT_TRUE(ConsoleSchemaSQL(TConsoleDatabaseKind::Oracle, Q::Source, QStringLiteral("P"))
                    .contains(QStringLiteral("'' procedure_source")));
    EXPECT_EQ(ConsoleSchemaSQL(TConsoleDatabaseKind::Oracle, Q::Tables),
              QStringLiteral("select table_name from user_tables order by 1"));
}

// --- the console on the database ---

// The console with the document opening recorded instead of run.
class TFormTestScriptExecutive : public TFormFlowScriptExecutive
{
    Q_OBJECT
    FORM_CLASS(TFormTestScriptExecutive, TFormFlowScriptExecutive)

public:
    explicit TFormTestScriptExecutive(QWidget *owner = nullptr) : TFormFlowScriptExecutive(owner) {}

    // The values of one requested opening. They are copied out because the operation belongs to
    // the caller and the test looks at them after the call has returned.
    struct TOpened
    {
        TListGeneration generation;
        int kind;
        TObjectID document;
        TObjectID process;
        bool byIdentifier;
        bool noCloseAfterEdit;
        bool autoCommit;
        TDMSession *session;
        IProcOperationsList *list;
    };
    QList<TOpened> opened;

protected:
    // Replaces the base method without calling it, so no document has to exist and no card opens.
    // The tests can use made-up identifiers.
    void RunDocumentOperation(TProcOperationsDoc &op) override
    {
        // The values are listed in the order of TOpened's members. A member added there needs its
        // value at the same place here.
        opened << TOpened{op.Generation(),     op.Kind,       op.DocumentID, op.ProcessInID, op.ByIdentifier,
                          op.NoCloseAfterEdit, op.AutoCommit, op.Session,    op.List};
    }
};

// Creates a small schema before the console opens and records what the console reports. The
// statements and errors go to monitor, the notices to trays. Two views of the data are used:
// SessionRows looks through the console's own session, and Scalar shows the committed state.
class SqlConsoleTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // Unquoted names are stored in upper case by the server, which is why the tests look for
        // CONSOLE_ORG.
        Direct(QStringLiteral("create table console_org (id integer not null primary key, name varchar(40))"));
        // The constraints are named so that the key pages can be checked against known names. The
        // table comes after console_org, to which its foreign key refers.
        Direct(QStringLiteral("create table console_doc (id integer not null, org_id integer not null, "
                              "info varchar(40), constraint pk_console_doc primary key (id), "
                              "constraint fk_console_doc_org foreign key (org_id) references console_org (id))"));
        Direct(QStringLiteral("create view console_view as select id, name from console_org"));
        Direct(QStringLiteral("create procedure console_proc returns (n integer) as\n"
                              "begin\n  n = 1;\n  suspend;\nend"));
        // One row in each table, so the counts in the tests start from 1. The organisation goes in
        // first because the document's foreign key needs it.
        Direct(QStringLiteral("insert into console_org (id, name) values (1, 'first')"));
        Direct(QStringLiteral("insert into console_doc (id, org_id, info) values (10, 1, 'doc')"));
        // For each reported text the hook also notes whether errors.log existed at that moment.
        // This lets a test prove that an error was logged before it was reported. The hook is
        // global and captures the fixture, so TearDown has to remove it.
        SQLMonitorProc = [this](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                                TFWObject *) {
            monitor << text;
            monitorSawLog << QFile::exists(ProgramFile(QStringLiteral("errors.log")));
        };
        // Title and text are joined with ": ", the form in which the tests compare a notice with
        // the monitor's error text.
        SetTrayHintHandler(
            [this](const QString &title, const QString &text, int) { trays << title + QStringLiteral(": ") + text; });
    }

    void TearDown() override
    {
        // The hooks hold references to the fixture or to a test's local variables, so they are
        // removed before either can be used after its end.
        SetFileNameHook(nullptr);
        SetTrayHintHandler(nullptr);
        SQLMonitorProc = nullptr;
        FlowTest::TearDown();
    }

    std::unique_ptr<TFormTestScriptExecutive> Open()
    {
        // The class creates the form under the base type. The cast holds because it is asked for
        // exactly this class.
        std::unique_ptr<TFormTestScriptExecutive> form(static_cast<TFormTestScriptExecutive *>(
            TFormTestScriptExecutive::Class().CreateKeyed(nullptr, QStringLiteral("DEF"), session)));
        // The unique_ptr owns the form. If closing deleted it as well, it would be deleted twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return form;
    }

    // Rows of a table as the console's own session sees them (its open transaction included).
    int SessionRows(const QString &table)
    {
        // The argument goes straight after "from", so a caller may add a condition, as in
        // "console_org where id = 5".
        std::unique_ptr<TSQLQuery> query = session->CreateQuery();
        session->ExecuteSQL(query.get(), QStringLiteral("select count(*) from ") + table, nullptr, nullptr);
        return query->RawValue(0).toInt();
    }

    // A key as the form sees it before its focused control does.
    static bool FormKey(TFormBase *form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Calls the form's key preview directly, without focus or an event loop. The result tells
        // whether the form took the key.
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        return form->PreviewKey(&press);
    }

    static QStringList Captions(TGridView *grid)
    {
        QStringList captions;
        // Starts at 1 because column 0 holds the row number.
        for (int column = 1; column < grid->ColumnCount(); ++column)
            captions << grid->Column(column).Caption;
        return captions;
    }

    static QString Cell(TGridView *grid, int sourceRow, const QString &field)
    {
        // The row is a row of the data set and not a position on screen. The value is trimmed
        // because the server's system tables pad names with blanks.
        TDataSet *data = grid->DataSet();
        return data->ValueAt(sourceRow, data->FindField(field)).toString().trimmed();
    }

    QStringList monitor;
    // Runs parallel to monitor: entry i tells whether errors.log existed when monitor entry i
    // arrived. The tests that read it clear both lists together to keep the indexes in step.
    QList<bool> monitorSawLog;
    QStringList trays;
};

TEST_F(SqlConsoleTest, OpeningListsTheTablesWithoutViewsAndTheProceduresWithTheirSource)
{
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Запуск скриптов"));
    const QStringList tables = form->TableNames();
    EXPECT_TRUE(tables.contains(QStringLiteral("CONSOLE_ORG")));
    EXPECT_TRUE(tables.contains(QStringLiteral("CONSOLE_DOC")));
    // The server keeps views in the same system table as tables, so the query has to leave them
    // out.
    EXPECT_FALSE(tables.contains(QStringLiteral("CONSOLE_VIEW")));
    for (const QString &name : tables) {
        EXPECT_FALSE(name.startsWith(QStringLiteral("RDB$"))) << name.toStdString();
        // The system tables store names padded with blanks. A name kept with its padding would not
        // match in the later lookups.
        EXPECT_EQ(name, name.trimmed());
    }
    EXPECT_TRUE(form->ProcedureNames().contains(QStringLiteral("CONSOLE_PROC")));
    EXPECT_TRUE(trays.isEmpty()) << trays.join(QLatin1Char('\n')).toStdString();
    // The statements were reported to the monitor before they ran.
    EXPECT_TRUE(monitor.filter(QStringLiteral("rdb$relations")).size() == 1);
    EXPECT_TRUE(monitor.filter(QStringLiteral("rdb$procedures")).size() == 1);

    // The names go to the highlighter of every editor and to the completion of the page in view.
    EXPECT_TRUE(form->ScriptEditor()->Highlighter()->IsTableName(QStringLiteral("console_doc")));
    // The two lookups use different letter case, and both must succeed: the highlighter ignores
    // case in table names.
    EXPECT_TRUE(form->SQLEditor()->Highlighter()->IsTableName(QStringLiteral("CONSOLE_ORG")));
    EXPECT_TRUE(form->ScriptEditor()->Highlighter()->IsKeyword(QStringLiteral("select")));
    // Reads the completion words. The cast relies on the completer working on a QStringListModel.
    auto names = [](TSQLEditor *editor) {
        return static_cast<QStringListModel *>(editor->Completer()->model())->stringList();
    };
    EXPECT_TRUE(names(form->ScriptEditor()).contains(QStringLiteral("CONSOLE_DOC")));
    // The completion list follows the page, so the SQL editor is checked after its page has come
    // into view.
    form->Pages()->setCurrentWidget(form->SQLPage());
    EXPECT_TRUE(names(form->SQLEditor()).contains(QStringLiteral("CONSOLE_DOC")));
    form->SQLEditor()->setPlainText(QStringLiteral("select * from console_d"));
    // The completion prefix is the word before the cursor, so the cursor has to stand at the end
    // of "console_d".
    form->SQLEditor()->moveCursor(QTextCursor::End);
    {
        // Sent to the editor itself and not through the form's key preview. sendEvent delivers at
        // once, so the event can live on the stack.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::ControlModifier);
        QCoreApplication::sendEvent(form->SQLEditor(), &press);
    }
    EXPECT_EQ(form->SQLEditor()->Completer()->completionPrefix(), QStringLiteral("console_d"));
    // The prefix was typed in lower case, and the stored upper-case name is still offered.
    EXPECT_EQ(form->SQLEditor()->Completer()->currentCompletion(), QStringLiteral("CONSOLE_DOC"));

    // The procedure's source, with the ";" of its body, in the read-only view.
    form->Pages()->setCurrentWidget(form->SchemaPage());
    // List page 1 holds the procedures, and switching to it swaps the detail side from the table
    // pages to the source view. Going back to page 0 reverses this.
    form->ListPages()->setCurrentIndex(1);
    EXPECT_EQ(form->DetailStack()->currentWidget(), form->SourceView());
    const int row = int(form->ProcedureNames().indexOf(QStringLiteral("CONSOLE_PROC")));
    // OpenProcedure takes a position in ProcedureNames, hence the lookup by name before it.
    ASSERT_TRUE(form->OpenProcedure(row));
    EXPECT_TRUE(form->SourceView()->isReadOnly());
    EXPECT_TRUE(form->SourceView()->toPlainText().contains(QStringLiteral("n = 1;")));
    EXPECT_TRUE(form->SourceView()->toPlainText().contains(QStringLiteral("suspend;")));
    form->ListPages()->setCurrentIndex(0);
    EXPECT_EQ(form->DetailStack()->currentWidget(), form->TablePages());
}

TEST_F(SqlConsoleTest, AFailedOpeningIsLoggedReportedAndShownAsATrayNotice)
{
    // A session whose connection is gone fails its first statement.
    TFWPtr<TSDSession> broken(OpenSession(QStringLiteral("ANNA")));
    // The session object stays valid and only its connection is gone, so the failure comes from
    // running a statement.
    broken->Disconnect();
    auto form = Open();
    // The console was opened on a working session and is switched afterwards. What is recorded
    // after the clearing therefore comes from the one explicit load.
    form->SetSession(broken.get());
    monitor.clear();
    monitorSawLog.clear();
    // The failure is reported and not passed on, so a console without a database still opens.
    EXPECT_NO_THROW(form->LoadSchemaLists());
    // A single notice, although two lists are to be loaded: after the table query fails, the
    // procedure query is not tried.
    ASSERT_EQ(trays.size(), 1);
    EXPECT_TRUE(trays.at(0).startsWith(QStringLiteral("Ошибка запуска скриптов: "))) << trays.at(0).toStdString();
    // The statement, then its error, which errors.log held already.
    ASSERT_EQ(monitor.size(), 2);
    EXPECT_TRUE(monitor.at(0).contains(QStringLiteral("rdb$relations")));
    // The notice and the monitor carry the same error text; the notice adds the title in front.
    EXPECT_EQ(QStringLiteral("Ошибка запуска скриптов: ") + monitor.at(1), trays.at(0));
    // Index 1 is the error. The log already existed when it was reported, so writing the log comes
    // first.
    EXPECT_TRUE(monitorSawLog.at(1));
    // The names of the earlier, successful load are gone as well; a failed load does not leave the
    // old list standing.
    EXPECT_TRUE(form->TableNames().isEmpty());
    // The session's own error dialog is not shown on top.
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(SqlConsoleTest, ASqlServerSessionGivesEmptyListsWithoutAnError)
{
    TFWPtr<TDMSession> ms(TSDMSObjectFactory::Instance()->CreateSession());
    auto form = Open();
    // The session was created but not opened here. That is enough, because no statement is sent
    // for this kind of database.
    form->SetSession(static_cast<TSQLSession *>(ms.get()));
    monitor.clear();
    form->LoadSchemaLists();
    EXPECT_TRUE(form->TableNames().isEmpty());
    EXPECT_TRUE(form->ProcedureNames().isEmpty());
    EXPECT_TRUE(trays.isEmpty());
    // An empty monitor shows that the query was skipped altogether, and not sent and then ignored.
    EXPECT_TRUE(monitor.isEmpty());
    // The kind is read from the session object, so the sessions for SQL Server and Oracle need no
    // server here.
    EXPECT_EQ(ConsoleDatabaseKind(ms.get()), TConsoleDatabaseKind::MSSQL);
    TFWPtr<TDMSession> ora(TSDOraObjectFactory::Instance()->CreateSession());
    EXPECT_EQ(ConsoleDatabaseKind(ora.get()), TConsoleDatabaseKind::Oracle);
    EXPECT_EQ(ConsoleDatabaseKind(session), TConsoleDatabaseKind::InterBase);
}

TEST_F(SqlConsoleTest, AScriptOverSeveralLinesRunsStatementByStatementUncommittedUntilCommit)
{
    auto form = Open();
    // The first literal holds both a ";" and a line break, and a select stands between the two
    // inserts. A wrong cut, a changed literal or a stop at the select would show in the rows
    // checked below.
    const QString script = QStringLiteral("insert\ninto console_org (id, name)\nvalues (2, 'two;\nlines');\n"
                                          "select * from console_org;\n"
                                          "insert into console_org (id, name) values (3, 'three');\n");
    form->ScriptEditor()->setPlainText(script);
    monitor.clear();
    // F9 on the script page runs the script.
    EXPECT_TRUE(FormKey(form.get(), Qt::Key_F9));
    EXPECT_TRUE(trays.isEmpty()) << trays.join(QLatin1Char('\n')).toStdString();
    ASSERT_FALSE(monitor.isEmpty());
    // The monitor receives the script as it was typed, before it is split into statements.
    EXPECT_EQ(monitor.at(0), script);
    // The console's session sees the first row and its two inserts, 1 + 2 = 3. Outside its
    // transaction the count is still 1 and row 2 cannot be found.
    EXPECT_EQ(SessionRows(QStringLiteral("console_org")), 3);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from console_org")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select name from console_org where id = 2")), QVariant());

    // After the commit the same outside query counts 3.
    form->Action(QStringLiteral("aCommit"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from console_org")).toInt(), 3);
    // The literal keeps its line break.
    EXPECT_EQ(Scalar(QStringLiteral("select name from console_org where id = 2")).toString(),
              QStringLiteral("two;\nlines"));

    form->ScriptEditor()->setPlainText(QStringLiteral("delete from console_org where id = 3;"));
    ASSERT_TRUE(form->ExecuteScript());
    EXPECT_EQ(SessionRows(QStringLiteral("console_org")), 2);
    // The delete brought the session's count from 3 to 2. The rollback returns it to 3 and not to
    // 1, because the inserts were committed before.
    form->Action(QStringLiteral("aRollback"))->trigger();
    EXPECT_EQ(SessionRows(QStringLiteral("console_org")), 3);
}

TEST_F(SqlConsoleTest, AScriptWithQStringsAndAProcedureRunsEachStatementWhole)
{
    auto form = Open();
    // Two q-strings and a procedure in one script. A splitter that stopped at the quote in "it's"
    // or at the ";" inside the procedure would send fragments.
    form->ScriptEditor()->setPlainText(QStringLiteral("insert into console_org (id, name) values (6, q'{it's; six}');\n"
                                                      "set term ^ ;\n"
                                                      "create procedure console_p returns (n integer) as\n"
                                                      "begin\n  n = 1;\n  suspend;\nend^\n"
                                                      "set term ; ^\n"
                                                      "insert into console_org (id, name) values (7, Q'<a :b>');\n"));
    ASSERT_TRUE(form->ExecuteScript()) << trays.join(QLatin1Char('\n')).toStdString();
    // Scalar reads committed data, so the rows and the new procedure have to be committed before
    // they are checked.
    form->Action(QStringLiteral("aCommit"))->trigger();
    EXPECT_EQ(Scalar(QStringLiteral("select name from console_org where id = 6")).toString(),
              QStringLiteral("it's; six"));
    // The ":b" is text inside a literal and must not be taken for a parameter.
    EXPECT_EQ(Scalar(QStringLiteral("select name from console_org where id = 7")).toString(), QStringLiteral("a :b"));
    EXPECT_EQ(Scalar(QStringLiteral("select n from console_p")).toInt(), 1);
    // One row from the fixture and two from the script make 3.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from console_org")).toInt(), 3) << "no fragment ran";
}

TEST_F(SqlConsoleTest, TheFirstFailureStopsTheScriptWithATrayNotice)
{
    auto form = Open();
    // The middle statement fails. The last one is correct, so its missing row shows that the
    // script stopped and not that the insert was wrong.
    form->ScriptEditor()->setPlainText(QStringLiteral("insert into console_org (id, name) values (4, 'a');\n"
                                                      "insert into no_such_table values (1);\n"
                                                      "insert into console_org (id, name) values (5, 'b');\n"));
    monitor.clear();
    monitorSawLog.clear();
    EXPECT_FALSE(form->ExecuteScript());
    // One notice for the script, not one for each statement that did not run.
    ASSERT_EQ(trays.size(), 1);
    EXPECT_TRUE(trays.at(0).startsWith(QStringLiteral("Ошибка запуска скриптов: ")));
    EXPECT_TRUE(trays.at(0).contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive))
        << trays.at(0).toStdString();
    // The error is the last thing reported, so the last flag belongs to it; the log was written
    // before.
    EXPECT_TRUE(monitorSawLog.last());
    EXPECT_EQ(QStringLiteral("Ошибка запуска скриптов: ") + monitor.last(), trays.at(0));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from console_org where id = 5")).toInt(), 0);
    // The outside query alone would not be enough, because an uncommitted insert is invisible to
    // it. The session's own view shows that row 5 was not inserted at all.
    EXPECT_EQ(SessionRows(QStringLiteral("console_org where id = 5")), 0);
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(SqlConsoleTest, RunAsOneStatementPassesTheTextUnchanged)
{
    auto form = Open();
    // The block has a ";" inside its body and no SET TERM, so splitting it like a script would
    // break it. Run as one statement, it reaches the server whole.
    const QString block = QStringLiteral("execute block as\nbegin\n"
                                         "  insert into console_org (id, name) values (6, 'six');\n"
                                         "  insert into console_org (id, name) values (7, 'seven');\nend");
    form->ScriptEditor()->setPlainText(block);
    monitor.clear();
    EXPECT_TRUE(FormKey(form.get(), Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(trays.isEmpty()) << trays.join(QLatin1Char('\n')).toStdString();
    // value(0) gives an empty text if nothing was reported, so a failure shows up as a difference
    // and does not stop the run with an index error.
    EXPECT_EQ(monitor.value(0), block);
    EXPECT_EQ(SessionRows(QStringLiteral("console_org where id in (6, 7)")), 2);
    // Ctrl+Enter left the editor's text alone.
    EXPECT_EQ(form->ScriptEditor()->toPlainText(), block);
}

TEST_F(SqlConsoleTest, AQueryShowsItsRowsWithTheTimingOnTheResultsPage)
{
    auto form = Open();
    // F9 acts on the page in view: it runs the script on the script page and the query on this
    // one.
    form->Pages()->setCurrentWidget(form->SQLPage());
    form->SQLEditor()->setPlainText(QStringLiteral("select\nid, name\nfrom console_org\norder by id"));
    EXPECT_TRUE(FormKey(form.get(), Qt::Key_F9));
    // Query errors come as a message box, while script errors come as a tray notice. That is why
    // this test looks at dialogs.messages.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->SQLPages()->currentWidget(), form->ResultsPage());
    // The time differs from run to run, so only the wording around the digits is fixed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Время выполнения: \\d+ милисек\\.$"))
                    .match(form->StatusBar()->text())
                    .hasMatch())
        << form->StatusBar()->text().toStdString();
    TGridView *grid = form->ResultGrid();
    // The leading row number column belongs to the grid and not to the query, so it cannot be
    // sorted.
    EXPECT_EQ(grid->Column(0).Kind, TGridColumnKind::RowNumber);
    EXPECT_FALSE(grid->Column(0).Sortable);
    EXPECT_EQ(Captions(grid), (QStringList{QStringLiteral("ID"), QStringLiteral("NAME")}));
    EXPECT_EQ(grid->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, QStringLiteral("NAME")), QStringLiteral("first"));
    EXPECT_TRUE(grid->IsReadOnly());
    // isVisibleTo asks whether the label would show inside the grid, whatever the state of the
    // windows above it.
    EXPECT_FALSE(grid->findChild<QLabel *>(QStringLiteral("EmptyText"))->isVisibleTo(grid));

    // Another query drops the columns of the last one.
    form->SQLEditor()->setPlainText(QStringLiteral("select info from console_doc where id = 0"));
    // The only document has the id 10, so id = 0 finds nothing. The column of the new query must
    // still appear, together with the label for an empty result.
    ASSERT_TRUE(form->RunQuery());
    EXPECT_EQ(Captions(grid), QStringList{QStringLiteral("INFO")});
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    EXPECT_TRUE(grid->findChild<QLabel *>(QStringLiteral("EmptyText"))->isVisibleTo(grid));

    // A failure: one message box, and the command stops.
    form->SQLPages()->setCurrentIndex(0);
    form->SQLEditor()->setPlainText(QStringLiteral("select * from no_such_table"));
    // The page was set back to the editor first. That it is still in view afterwards shows that a
    // failed query does not switch to the results.
    EXPECT_FALSE(form->RunQuery());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).contains(QStringLiteral("NO_SUCH_TABLE"), Qt::CaseInsensitive));
    EXPECT_EQ(form->SQLPages()->currentIndex(), 0);
    // The session's own error dialog must stay away, or the user would see the same error twice.
    EXPECT_TRUE(ui.dialogs.isEmpty());
}

TEST_F(SqlConsoleTest, EditDocumentFollowsTheResultsFieldsAndOpensTheRowsDocument)
{
    auto form = Open();
    form->Pages()->setCurrentWidget(form->SQLPage());
    QAction *edit = form->Action(QStringLiteral("aEditDoc"));
    // Without a result there is no row to take a document from, so the action starts disabled.
    EXPECT_FALSE(edit->isEnabled());
    // Constants stand in for real documents: rdb$database has one row, so each select adds one.
    // The rows are (0, 7), (5, 7) and (9, 0), and only the middle one names both a document and a
    // process.
    form->SQLEditor()->setPlainText(
        QStringLiteral("select 0 as doc_id, 7 as flow_process_in_id from rdb$database union all "
                       "select 5, 7 from rdb$database union all select 9, 0 from rdb$database"));
    ASSERT_TRUE(form->RunQuery());
    EXPECT_TRUE(edit->isEnabled());
    TGridView *grid = form->ResultGrid();

    // A value 0 opens nothing.
    for (int row : {0, 2}) {
        // Row 0 has no document and row 2 has no process. Either gap is enough to keep the command
        // from opening something.
        ASSERT_TRUE(grid->SetCurrentSourceRow(row));
        form->EditDocument();
    }
    EXPECT_TRUE(form->opened.isEmpty());

    ASSERT_TRUE(grid->SetCurrentSourceRow(1));
    // F3 is the key for the same command. With row 1 current, the document is 5 and the process 7.
    EXPECT_TRUE(FormKey(form.get(), Qt::Key_F3));
    ASSERT_EQ(form->opened.size(), 1);
    const auto &op = form->opened.at(0);
    EXPECT_TRUE(op.generation.DBGridControl);
    EXPECT_EQ(op.kind, int(pkEdit));
    EXPECT_EQ(op.document, TObjectID::fromInt(5));
    EXPECT_EQ(op.process, TObjectID::fromInt(7));
    // The document is asked for by its identifier, since the console has just the two numbers and
    // no loaded object.
    EXPECT_TRUE(op.byIdentifier);
    EXPECT_TRUE(op.noCloseAfterEdit);
    // No automatic commit: the console's transaction is ended by its own commit and rollback
    // commands.
    EXPECT_FALSE(op.autoCommit);
    // The opening runs in the console's session, so it works with the same uncommitted data as the
    // query.
    EXPECT_EQ(op.session, session);
    // No list takes part in the opening, so null is passed.
    EXPECT_EQ(op.list, nullptr);

    // Only while the results are in view.
    form->SQLPages()->setCurrentIndex(0);
    form->EditDocument();
    // The count is still 1: with the editor page in front, the current row is out of sight and the
    // command does nothing.
    EXPECT_EQ(form->opened.size(), 1);

    form->SQLEditor()->setPlainText(QStringLiteral("select id from console_org"));
    ASSERT_TRUE(form->RunQuery());
    // The new result has neither doc_id nor flow_process_in_id, so the action is switched off
    // again.
    EXPECT_FALSE(edit->isEnabled());
    form->SQLEditor()->setPlainText(QStringLiteral("select 3 doc_id, 4 flow_process_in_id from rdb$database"));
    ASSERT_TRUE(form->RunQuery());
    EXPECT_TRUE(edit->isEnabled());
    // The signal is emitted directly in place of a real double click. It must lead to the same
    // opening as F3, now for document 3.
    emit grid->rowDoubleClicked(0, 1);
    ASSERT_EQ(form->opened.size(), 2);
    EXPECT_EQ(form->opened.at(1).document, TObjectID::fromInt(3));
}

TEST_F(SqlConsoleTest, AChosenTableFillsFieldsKeysDataAndDependencies)
{
    auto form = Open();
    form->Pages()->setCurrentWidget(form->SchemaPage());
    monitor.clear();
    // OpenTable takes a position in TableNames, so the name is turned into its index first.
    ASSERT_TRUE(form->OpenTable(int(form->TableNames().indexOf(QStringLiteral("CONSOLE_DOC")))));
    EXPECT_EQ(form->ChosenTable(), QStringLiteral("CONSOLE_DOC"));
    // Every query reported before it ran; the name is bound, never written in.
    EXPECT_EQ(monitor.size(), 5);
    // The five queries are fields, primary key, foreign keys, data and dependencies. The name
    // appears in the text of the data query alone, because a table name cannot be a bound
    // parameter there.
    EXPECT_TRUE(monitor.filter(QStringLiteral("CONSOLE_DOC")).size() == 1);
    EXPECT_EQ(monitor.filter(QStringLiteral("CONSOLE_DOC")).value(0), QStringLiteral("SELECT * FROM CONSOLE_DOC"));

    TGridView *fields = form->FieldsGrid();
    EXPECT_EQ(Captions(fields),
              (QStringList{QStringLiteral("Field Name"), QStringLiteral("Field Type"), QStringLiteral("Size"),
                           QStringLiteral("Precision"), QStringLiteral("Scale"), QStringLiteral("Subtype"),
                           QStringLiteral("Not Null")}));
    ASSERT_EQ(fields->Model()->rowCount(), 3);
    EXPECT_EQ(Cell(fields, 0, QStringLiteral("COLUMN_NAME")), QStringLiteral("ID"));
    // The field is called NULLABLE, but 1 means that the column is declared not null, as its
    // caption says. ID is not null and gives 1; INFO may be null and gives 0.
    EXPECT_EQ(Cell(fields, 0, QStringLiteral("NULLABLE")), QStringLiteral("1"));
    EXPECT_EQ(Cell(fields, 2, QStringLiteral("COLUMN_NAME")), QStringLiteral("INFO"));
    EXPECT_EQ(Cell(fields, 2, QStringLiteral("DATA_TYPE")), QStringLiteral("VARCHAR"));
    EXPECT_EQ(Cell(fields, 2, QStringLiteral("NULLABLE")), QStringLiteral("0"));
    EXPECT_EQ(fields->Column(fields->FindColumn(QStringLiteral("NULLABLE"))).Kind, TGridColumnKind::Check);

    // One grid serves both kinds of keys. Tab 0 shows the primary key and tab 1 the foreign keys,
    // so columns and rows have to be exchanged on each switch.
    TGridView *constraints = form->ConstraintsGrid();
    EXPECT_EQ(Captions(constraints), (QStringList{QStringLiteral("Constraint Name"), QStringLiteral("On Field"),
                                                  QStringLiteral("Index name"), QStringLiteral("Index Sorting")}));
    ASSERT_EQ(constraints->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(constraints, 0, QStringLiteral("CONSTRAINT_NAME")), QStringLiteral("PK_CONSOLE_DOC"));
    EXPECT_EQ(Cell(constraints, 0, QStringLiteral("COLUMN_NAME")), QStringLiteral("ID"));
    form->ConstraintTabs()->setCurrentIndex(1);
    // The foreign key page has one more column, the table to which the key refers.
    EXPECT_EQ(Captions(constraints),
              (QStringList{QStringLiteral("Constraint Name"), QStringLiteral("On Field"), QStringLiteral("FK Table"),
                           QStringLiteral("Index name"), QStringLiteral("Index Sorting")}));
    ASSERT_EQ(constraints->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(constraints, 0, QStringLiteral("CONSTRAINT_NAME")), QStringLiteral("FK_CONSOLE_DOC_ORG"));
    EXPECT_EQ(Cell(constraints, 0, QStringLiteral("TABLE_NAME")), QStringLiteral("CONSOLE_ORG"));
    form->ConstraintTabs()->setCurrentIndex(0);
    // Going back must bring the primary key again and leave nothing of the foreign keys behind.
    EXPECT_EQ(Cell(constraints, 0, QStringLiteral("CONSTRAINT_NAME")), QStringLiteral("PK_CONSOLE_DOC"));

    TGridView *data = form->DataGrid();
    EXPECT_EQ(Captions(data), (QStringList{QStringLiteral("ID"), QStringLiteral("ORG_ID"), QStringLiteral("INFO")}));
    ASSERT_EQ(data->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(data, 0, QStringLiteral("INFO")), QStringLiteral("doc"));
    // No table refers to CONSOLE_DOC. The opposite direction is checked next with CONSOLE_ORG.
    EXPECT_EQ(form->DependenciesGrid()->Model()->rowCount(), 0);

    // The referenced table lists the table that depends on it.
    ASSERT_TRUE(form->OpenTable(int(form->TableNames().indexOf(QStringLiteral("CONSOLE_ORG")))));
    TGridView *dependencies = form->DependenciesGrid();
    ASSERT_EQ(dependencies->Model()->rowCount(), 1);
    // Dependencies are read from the side of the referenced table: CONSOLE_DOC points here through
    // its column ORG_ID.
    EXPECT_EQ(Cell(dependencies, 0, QStringLiteral("TABLE_NAME")), QStringLiteral("CONSOLE_DOC"));
    EXPECT_EQ(Cell(dependencies, 0, QStringLiteral("COLUMN_NAME")), QStringLiteral("ORG_ID"));

    // "Экспортировать" takes the grid of the table page in view.
    form->TablePages()->setCurrentIndex(2);
    // Page 2 holds the table's rows and page 3 its dependencies; the target changes with the page
    // and needs no click into a grid.
    EXPECT_EQ(form->ExportTarget(), form->DataGrid());
    form->TablePages()->setCurrentIndex(3);
    EXPECT_EQ(form->ExportTarget(), form->DependenciesGrid());
    form->ListPages()->setCurrentIndex(1);
    // The procedure side shows a source text and has no grid, so there is nothing to export and
    // the result is null. The same holds for the script page at the end.
    EXPECT_EQ(form->ExportTarget(), nullptr);
    form->Pages()->setCurrentWidget(form->SQLPage());
    EXPECT_EQ(form->ExportTarget(), form->ResultGrid());
    form->Pages()->setCurrentWidget(form->ScriptPage());
    EXPECT_EQ(form->ExportTarget(), nullptr);
}

TEST_F(SqlConsoleTest, AFailingTableQueryStopsTheRestWithAMessage)
{
    auto form = Open();
    // The position is looked up while the list still comes from the working session, before the
    // broken one is set.
    const int row = int(form->TableNames().indexOf(QStringLiteral("CONSOLE_DOC")));
    ASSERT_GE(row, 0);
    TFWPtr<TSDSession> broken(OpenSession(QStringLiteral("ANNA")));
    broken->Disconnect();
    form->SetSession(broken.get());
    monitor.clear();
    // The failure is returned to the caller as well as shown, and the exception does not leave the
    // call.
    EXPECT_FALSE(form->OpenTable(row));
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The fields query failed: the key, data and dependency queries never ran.
    ASSERT_EQ(monitor.size(), 2);
    EXPECT_TRUE(monitor.at(0).contains(QStringLiteral("rdb$relation_fields")));
    // The message ends with the error text that went to the monitor, so whatever is put in front
    // of it may change without breaking the check.
    EXPECT_TRUE(dialogs.messages.at(0).endsWith(monitor.at(1)));
}

TEST_F(SqlConsoleTest, SaveAndLoadKeepTheEditorsText)
{
    auto form = Open();
    // Saving and loading use the same file, so the text has to survive the whole way out and back.
    const QString file = ProgramFile(QStringLiteral("script.sql"));
    QStringList filters;
    // Takes the place of the file dialog and answers both save and open with this path. It
    // captures local variables by reference and must not be called after the test, so TearDown
    // removes it.
    SetFileNameHook([&](TFileDialogKind, const QString &filter, const QString &) {
        filters << filter;
        return file;
    });
    // Cyrillic text shows whether writing and reading agree on the encoding; plain Latin letters
    // would pass either way.
    form->ScriptEditor()->setPlainText(QStringLiteral("select 'Привет' from rdb$database;"));
    form->Action(QStringLiteral("aSaveScript"))->trigger();
    form->Pages()->setCurrentWidget(form->SQLPage());
    form->Action(QStringLiteral("aLoadSQL"))->trigger();
    EXPECT_EQ(form->SQLEditor()->toPlainText(), QStringLiteral("select 'Привет' from rdb$database;"));
    // Two entries, one for the save and one for the load, with the same filter.
    EXPECT_EQ(filters, QStringList(2, QStringLiteral("sql files|*sql*|text files|*.txt|all files|*.*")));
    // A UTF-8 file from another editor reads as well.
    QFile utf8(file);
    // Opening with WriteOnly empties the file first, so nothing of the saved script remains. The
    // content is now UTF-8 and the same load command has to recognise it.
    ASSERT_TRUE(utf8.open(QIODevice::WriteOnly));
    utf8.write(QStringLiteral("-- Проверка").toUtf8());
    utf8.close();
    form->Action(QStringLiteral("aLoadSQL"))->trigger();
    EXPECT_EQ(form->SQLEditor()->toPlainText(), QStringLiteral("-- Проверка"));
}

TEST_F(SqlConsoleTest, HelpPagesAndRegistration)
{
    auto form = Open();
    const QString base = tree.RootTreeNode()->HelpURL();
    // 1032 is the number of the console's node in the tree, as the query on the tree table below
    // confirms.
    EXPECT_EQ(GetFormHelpPage(form.get()), base + QStringLiteral("1032.html"));
    form->Pages()->setCurrentWidget(form->SchemaPage());
    // The schema page has a help page for a table. As long as no table is chosen, the console's
    // general page is used.
    EXPECT_EQ(GetFormHelpPage(form.get()), base + QStringLiteral("1032.html"));
    ASSERT_TRUE(form->OpenTable(int(form->TableNames().indexOf(QStringLiteral("CONSOLE_ORG")))));
    // The chosen table's name becomes the file name of its help page.
    EXPECT_EQ(GetFormHelpPage(form.get()), base + QStringLiteral("DATABASE/TABLES/CONSOLE_ORG.html"));
    EXPECT_EQ(GetFormHelpPage(nullptr), QString());
    EXPECT_TRUE(form->KeepsEnterKey());

    EXPECT_EQ(FindFormClass(QStringLiteral("TFormFlowScriptExecutive")), &TFormFlowScriptExecutive::Class());
    // A form's revision is its base class's revision with its own appended, so a change in the
    // base shows here too.
    EXPECT_EQ(TFormFlowScriptExecutive::GetRevision(), TFormBase::GetRevision() + QStringLiteral("$Revision:1.5$"));
    EXPECT_EQ(TFormFlowScriptExecutive::GetPackageName(), QStringLiteral("flow_.bpl"));
    // The nodes of a new database.
    for (const auto &[num, form] : {std::pair{1032, "TFormFlowScriptExecutive"}, std::pair{1012, "TFormSysExportFrom"},
                                    std::pair{1013, "TFormSysExportTo"}}) {
        // Inside this loop "form" is the class name from the list and hides the console opened
        // above. The trim removes blanks that a padded column would add.
        EXPECT_EQ(Scalar(QStringLiteral("select trim(form) from tree where num = %1").arg(num)).toString(),
                  QString::fromLatin1(form))
            << num;
        // The value above would also be found if a number occurred twice, so the count makes sure
        // that it belongs to a single node.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tree where num = %1").arg(num)).toInt(), 1) << num;
    }
}

// --- the routing lists ---

class ExportRouteFormsTest : public FlowTest
{
protected:
    // The list as the task tree opens it, with its node; the form owns the
    // parameters of a child window.
    template<class F>
    std::unique_ptr<F> OpenList(TParamsCxGrid *params)
    {
        // The node is found by the number that the form class itself gives, so the list opens with
        // the same node as in the task tree. It must be set before the form is made, since the
        // parameters are handed over there.
        params->TreeNode = tree.FindTreeNodeByNum(F::GetTreeID());
        EXPECT_NE(params->TreeNode, nullptr);
        // The form comes back under its base type. The cast at the end holds because it was
        // created from F's own class.
        TFormBaseDB *form = TFormBaseDB::CreateWithParams(F::Class(), params, QStringLiteral("DEF"), session);
        // As with the console, the unique_ptr is the owner, so closing must not delete the form.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return std::unique_ptr<F>(static_cast<F *>(form));
    }

    static QStringList VisibleCaptions(TGridView *grid)
    {
        QStringList captions;
        // Follows the order on screen and not the order of definition. Hidden columns and the row
        // number are left out, so the result is what a user reads from left to right.
        for (int column : grid->VisualColumns()) {
            if (grid->IsColumnShown(column) && grid->Column(column).Kind != TGridColumnKind::RowNumber)
                captions << grid->Column(column).Caption;
        }
        return captions;
    }
};

TEST_F(ExportRouteFormsTest, ExportFromListsTheImportRowsWithTheGroupPanel)
{
    // Two rows that differ in organisation, table and type, so a lost or doubled row would show.
    Direct(
        QStringLiteral("insert into sys_export_from (sys_export_from_id, num, org_kod, id_to, id_from, "
                       "table_name, rec_type, owner) values (1, 12, 'ORG1', 501, 77, 'FIN_DOC', 0, 'ADMINISTRATOR')"));
    Direct(QStringLiteral("insert into sys_export_from (sys_export_from_id, num, org_kod, id_to, id_from, "
                          "table_name, rec_type, owner) values (2, 13, 'ORG2', 502, 78, 'ORG', 1, 'ADMINISTRATOR')"));
    // The parameters are of the kind that belongs to the form's base class: this list descends
    // from TFormBaseDBGrid, which is checked at the end, and the other list does not.
    auto list = OpenList<TFormSysExportFrom>(new TParamsDBGridMDI);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Экспорт от"));
    EXPECT_EQ(VisibleCaptions(list->Grid()),
              (QStringList{QStringLiteral("Код организации"), QStringLiteral("Таблица"), QStringLiteral("ИД внеш"),
                           QStringLiteral("ИД внутр"), QStringLiteral("Номер"), QStringLiteral("Дата"),
                           QStringLiteral("Тип")}));
    EXPECT_TRUE(list->Grid()->ShowGroupPanel());
    TDataSet *data = list->ListController().GridDataSet();
    ASSERT_EQ(data->RecordCount(), 2);
    QStringList kods;
    for (int row = 0; row < 2; ++row)
        kods << data->ValueAt(row, data->FieldByName(QStringLiteral("OrgKod"))).toString();
    // The order of the rows is not part of this test, so the codes are sorted before they are
    // compared.
    kods.sort();
    EXPECT_EQ(kods, (QStringList{QStringLiteral("ORG1"), QStringLiteral("ORG2")}));
    EXPECT_TRUE(FormClassInherits(TFormSysExportFrom::Class(), QStringLiteral("TFormBaseDBGrid")));
    EXPECT_EQ(TFormSysExportFrom::GetRevision(), TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"));
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormSysExportFrom")), &TFormSysExportFrom::Class());
}

TEST_F(ExportRouteFormsTest, ExportToShowsItsTwoBands)
{
    Direct(QStringLiteral("insert into sys_export_to (sys_export_to_id, num, org_kod, owner) "
                          "values (1, 40, 'ORG9', 'ADMINISTRATOR')"));
    // Opened with the parameters of the banded grid, matching a form that comes directly from
    // TFormBaseCxGrid and not from TFormBaseDBGrid.
    auto list = OpenList<TFormSysExportTo>(new TParamsCxGridMDI);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Экспорт в"));
    TGridView *grid = list->Grid();
    // Asserted and not just expected, because the next lines read bands 0 and 1.
    ASSERT_EQ(grid->BandCount(), 2);
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Описание"));
    EXPECT_EQ(grid->Band(1).Caption, QStringLiteral("Прочее"));
    // The captions run across both bands in screen order, the first band's columns before those of
    // the second.
    EXPECT_EQ(VisibleCaptions(grid),
              (QStringList{QStringLiteral("Код организации"), QStringLiteral("Номер"), QStringLiteral("Дата"),
                           QStringLiteral("Владелец"), QStringLiteral("Время изменения")}));
    // One column is looked up in each band: the number belongs to the description and the owner to
    // the rest.
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn(QStringLiteral("Num"))), 0);
    EXPECT_EQ(grid->BandOfColumn(grid->FindColumn(QStringLiteral("Owner"))), 1);
    ASSERT_EQ(list->ListController().GridDataSet()->RecordCount(), 1);
    EXPECT_EQ(list->ListController()
                  .GridDataSet()
                  ->ValueAt(0, list->ListController().GridDataSet()->FieldByName(QStringLiteral("OrgKod")))
                  .toString(),
              QStringLiteral("ORG9"));
    EXPECT_FALSE(FormClassInherits(TFormSysExportTo::Class(), QStringLiteral("TFormBaseDBGrid")));
    // The revision is built on that of TFormBaseCxGrid, which confirms the direct descent once
    // more.
    EXPECT_EQ(TFormSysExportTo::GetRevision(), TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"));
    EXPECT_EQ(TFormSysExportTo::GetPackageName(), QStringLiteral("flow_.bpl"));
}

#include "tst_sql_console.moc"
