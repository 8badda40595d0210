/*
 * Defines a small document type end to end: persistent classes for a document and its line,
 * mappers onto two tables, a card and a list form, registered once per process by RegisterModules.
 * FlowDocTest makes the tables and a first process in SetUp, then puts its own recorders in place
 * of dialogs, hints and messages; TearDown takes them out again. The helpers depend on that order:
 * NewProcess reads node, StoredDoc falls back to processID, and WriteShared needs UseDiskReports
 * first. Those that write records commit at once. PrintRecorder stands apart and does the same
 * kind of recording for the print services.
 */
#pragma once

// Documents of a test class with lines on node 6021, in an embedded
// database: their tables, one process registered on the node, a test card,
// users of the company, scripted questions and recorded balloons. Shared by
// the controller, journal and card tests.

#include "flow_forms_fixture.h"
#include "flow_pickers.h"

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "journal/flow_print.h"
#include "model/flow_registry.h"
#include "form_registry.h"
#include "fw_services.h"
#include "list/form_base_cx_grid.h"
#include "reference_pickers.h"
#include "fw_user_dialogs.h"
#include "modal_run.h"
#include "process/proc_operations.h"
#include "proc_operations_params.h"
#include "scripted_dialogs.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "session/shell_state.h"
#include "source_folder.h"
#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <QTemporaryDir>

class TpdOpDoc;

// A line with one text of its own, Name, mapped by TdmOpLine. It counts its initialisations so
// that a test can tell a new line from a copied one.
class TpdOpLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdOpLine, TpdFlowLineDatNum)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    const TPDClass *DocClass() override;
    void InitNew() override
    {
        // The base initialises first; the counter only adds to it, so the line behaves as any
        // other line of the base class.
        TpdFlowLineDatNum::InitNew();
        ++InitCount;
    }
    // Shared by the whole test program and set back by neither SetUp nor TearDown, so a test that
    // counts must put it to 0 first.
    static inline int InitCount = 0;

protected:
    TpdOpLine() = default;

private:
    QString m_name;
};

// The document: one text of its own, Info, and lines of class TpdOpLine that it declares not to
// own. The lines lie in a table of their own and point back through doc_id.
class TpdOpDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdOpDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)

public:
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    bool OwnsLines() override { return false; }
    const TPDClass *LineClass() override { return &TpdOpLine::Class(); }

protected:
    TpdOpDoc() = default;

private:
    QString m_info;
};

// Defined down here because TpdOpDoc must be a complete class before its Class() can be called.
inline const TPDClass *TpdOpLine::DocClass()
{
    return &TpdOpDoc::Class();
}

// Maps TpdOpDoc onto test_op_doc. SetUp creates that table by hand, so a column declared here must
// also be added to its CREATE TABLE statement.
class TdmOpDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmOpDoc)

public:
    QString GetTableName() override { return QStringLiteral("test_op_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TdmOpDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override
    {
        // The base declares its own columns first; without this call only info would be declared
        // here. The 100 below equals the width of the info column in SetUp, so change the two
        // together.
        TdmFlowDocDatNum3::DeclareColumns();
        CreateSyncedParam(&TpdOpDoc::staticMetaObject, QStringLiteral("Info"), 0, 100, QString(),
                          QStringLiteral("info"));
    }
};

// Maps TpdOpLine onto test_op_line, with doc_id as the column that ties a line to its document.
class TdmOpLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmOpLine)

public:
    QString GetTableName() override { return QStringLiteral("test_op_line"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    QString GetDocColumn() override { return QStringLiteral("doc_id"); }

protected:
    explicit TdmOpLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowLineDatNum3::DeclareColumns();
        CreateSyncedParam(&TpdOpLine::staticMetaObject, QStringLiteral("Name"), 0, 100, QString(),
                          QStringLiteral("name"));
    }
};

// A plain card without behaviour of its own. NewProcess names it by text as its default form, so a
// renamed class needs that default changed too.
class TFormOpDocDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormOpDocDlg, TFormBaseDB)

public:
    explicit TFormOpDocDlg(QWidget *owner = nullptr) : TFormBaseDB(owner) {}
};

// The book every picker of a test opens; registered as a list form.
class TFormPickBook : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormPickBook, TFormBaseCxGrid)

public:
    explicit TFormPickBook(QWidget *owner = nullptr) : TFormBaseCxGrid(owner) {}
};

// The open procedure that removes a document's accounting entries: counted.
inline int entriesRemoved = 0;
// Ignores its arguments and leaves the flag as it came. The counter is not reset by the fixture,
// so a test compares it with a value it has set or read itself.
inline void RemoveEntries(TpdFlowDoc *, bool &, TObjectID)
{
    ++entriesRemoved;
}

// Rights of a test: every add and edit allowed, or refused.
class TestRights : public IEditRights
{
public:
    bool HasAddRight(TFormTreeNode *) override { return adds; }
    bool HasEditRight(TFormTreeNode *, const QString &) override { return edits; }
    // Both rights hold until a test clears one. The object is a member of the fixture, and
    // GoogleTest makes a new fixture for each test, so they start as true again.
    bool adds = true;
    bool edits = true;
};

class FlowDocTest : public FlowTest
{
protected:
    void RegisterModules() override
    {
        FlowTest::RegisterModules();
        // A local static runs its initialiser once in the process, however often this method is
        // called, so the shared registries receive each class a single time.
        static const bool registered = [] {
            RegisterPDClass(TpdOpDoc::Class(), QStringLiteral("Тестовый документ"));
            RegisterPDClass(TpdOpLine::Class(), QStringLiteral("Строка тестового документа"));
            TSQLObjectFactory::Instance()->RegisterClasses(TpdOpDoc::Class(), TdmOpDoc::Class());
            TSQLObjectFactory::Instance()->RegisterClasses(TpdOpLine::Class(), TdmOpLine::Class());
            RegisterDocDialogForm(TFormOpDocDlg::Class(), QStringLiteral("Тестовый документ"));
            // Registered under a text name, which is how an entry of a process refers to a
            // procedure.
            TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenForWire"), RemoveEntries);
            RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        // Comes first: the session and the database used below are made ready by the base.
        FlowTest::SetUp();
        // Tests of the report runner empty the packed store behind them.
        KorvelBin().LoadFromFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/korvel.bin"));
        Direct(QStringLiteral(
            "CREATE TABLE test_op_doc (id NUMERIC(18,0) NOT NULL, status NUMERIC(18,0), flow_process_in_id "
            "NUMERIC(18,0), condition_id NUMERIC(18,0), changetime TIMESTAMP, owner VARCHAR(250), dat TIMESTAMP, "
            "num NUMERIC(18,6), info VARCHAR(100), PRIMARY KEY (id))"));
        Direct(QStringLiteral("CREATE TABLE test_op_line (id NUMERIC(18,0) NOT NULL, doc_id NUMERIC(18,0), "
                              "line_condition_id NUMERIC(18,0), changetime TIMESTAMP, owner VARCHAR(250), "
                              "name VARCHAR(100), PRIMARY KEY (id))"));
        // The new tables must be committed before records can go into them; Firebird does not let
        // a transaction fill a table it has just created.
        session->Commit();
        // From here the program holds pointers into this fixture: the dialogs member, and this
        // inside the two handlers below. TearDown has to withdraw them before the fixture is
        // destroyed.
        SetUserDialogs(&dialogs);
        // A hint is kept as "title: text"; the number that comes with it is dropped.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        node = FormServices()->FindTreeNodeByNum(6021);
        // NewProcess dereferences the node. A fatal failure leaves SetUp here, and GoogleTest then
        // skips the test body but still runs TearDown.
        ASSERT_NE(node, nullptr);
        processID = NewProcess(QStringLiteral("OP"), QStringLiteral("Операция"));
        // Remembered because LogInAs replaces the rights with the test's own; TearDown puts these
        // back.
        shellRights = EditRights();
    }

    // Undoes SetUp and the optional helpers, with the base last because the shell's services are
    // still being set here.
    void TearDown() override
    {
        // The folder object doubles as the mark that UseDiskReports has run. Without this check
        // the untouched defaults of savedPacked and savedFolder would overwrite the program's
        // settings. Resetting it deletes the temporary folder.
        if (diskReports) {
            PackedMode = savedPacked;
            ReportsFolder = savedFolder;
            diskReports.reset();
        }
        SetShowMsgHandler(nullptr);
        SetEditRights(shellRights);
        SetTrayHintHandler(nullptr);
        SetUserDialogs(nullptr);
        FlowTest::TearDown();
    }

    // The shared data read from a folder of the test, as without the packed
    // store; the named queries are copied in.
    void UseDiskReports()
    {
        // Call this once in a test: a second call would save the already changed settings, and
        // TearDown would then restore those instead of the original ones.
        diskReports = std::make_unique<QTemporaryDir>();
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        // Both settings are global to the program, hence the copies taken just above.
        PackedMode = false;
        ReportsFolder = diskReports->path();
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), diskReports->filePath(QStringLiteral("SQL")));
    }

    // A shared-data file below the folder of UseDiskReports, in Windows-1251.
    void WriteShared(const QString &relative, const QString &text)
    {
        // Needs UseDiskReports before it, since diskReports is null until then.
        const QString path = diskReports->filePath(relative);
        // QFile does not create folders, so the path down to the file is made first; an existing
        // folder does no harm.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // The file is opened without text mode, so line ends reach the disk exactly as the caller
        // wrote them. A failure leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }

    // A committed process of the test documents on the node.
    TObjectID NewProcess(const QString &kod, const QString &name, const QString &form = QStringLiteral("TFormOpDocDlg"))
    {
        // Written through the object layer, unlike StoredDoc and NewState, which insert by SQL.
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(kod);
        process->SetName(name);
        // A class name as text; it must match the registered TpdOpDoc.
        process->SetPDSClass(QStringLiteral("TpdOpDoc"));
        process->SetForm(form);
        // The process is tied to the node by its ID, whereas a state in NewState is tied by the
        // node's number.
        process->SetTreeID(node->ID());
        process->Save();
        session->Commit();
        return process->GetID();
    }

    // A committed document of the process with the status.
    TObjectID StoredDoc(int id, int status = 1, const QString &info = QStringLiteral("d"), TObjectID process = {})
    {
        // Bypasses the document classes, so dat, owner and condition_id stay null. The marker %1
        // stands twice: id 7 also gives num 7. The text goes between quotes as it is and must hold
        // no apostrophe. A null process means the one made in SetUp. The last two values go in
        // with a single arg call, so a percent marker inside info is not replaced.
        Direct(QStringLiteral("insert into test_op_doc (id, status, flow_process_in_id, info, num) values (%1, %2, "
                              "%3, '%4', %1)")
                   .arg(id)
                   .arg(status)
                   .arg(IDToStr(process.isNull() ? processID : process), info));
        session->Commit();
        return TObjectID::fromInt(id);
    }

    int Count(const QString &where = QStringLiteral("0=0"))
    {
        // The default condition 0=0 holds for every row, so Count() gives the size of the table.
        return QueryInt(QStringLiteral("select count(*) from test_op_doc where ") + where);
    }
    int QueryInt(const QString &sql) { return Scalar(sql).toInt(); }
    int Status(int id) { return QueryInt(QStringLiteral("select status from test_op_doc where id = %1").arg(id)); }

    // A record state of the node: kind, record kind, blocked.
    void NewState(int id, const QString &name, int type, int typeObject, int blocked = 0, int treeNum = 6021)
    {
        // The caller picks the id so that it can compare it with ConditionID later. The two kinds
        // take the constants of TpdCondition, and name must hold no apostrophe.
        Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition, "
                              "type_object, is_blocked) values (%1, %2, '%3', %4, %5, %6)")
                   .arg(id)
                   .arg(treeNum)
                   .arg(name)
                   .arg(type)
                   .arg(typeObject)
                   .arg(blocked));
        session->Commit();
    }

    // Confirms the card with a change, or cancels it.
    static void Confirm(TFormBaseDB *dlg)
    {
        // The change goes into the card's working copy, not the object the test passed in. The
        // cast is unchecked and holds only for a card opened on a TpdOpDoc.
        static_cast<TpdOpDoc *>(dlg->WorkingCopy())->SetInfo(QStringLiteral("из карточки"));
        dlg->btnOkClick();
    }
    // Ends the dialog directly with the cancelled result, without a click on the Cancel button.
    static void Cancel(TFormBaseDB *dlg) { dlg->done(erCancelled); }

    // A user of the company (IVAN), an accountant (BUH) among them; every
    // right on the node given by the test's rights.
    void LogInAs(const QString &name)
    {
        // The users are made on the first call only. A second log-in in the same test finds IVAN
        // and skips the inserts, which would otherwise repeat the ids 50 to 52.
        if (QueryInt(QStringLiteral("select count(*) from user_groups where name = 'IVAN'")) == 0) {
            const QString insert = QStringLiteral(
                "insert into user_groups (group_id, owner, changetime, name, ftype, status, description, "
                "can_change_pass) values (%1, 'ADMINISTRATOR', current_timestamp, '%2', '%3', 0, '', 0)");
            Direct(insert.arg(50).arg(QStringLiteral("ACCOUNTANT"), QStringLiteral("1")));
            Direct(insert.arg(51).arg(QStringLiteral("IVAN"), QStringLiteral("0")));
            Direct(insert.arg(52).arg(QStringLiteral("BUH"), QStringLiteral("0")));
            // Member 52 is BUH and group 50 is ACCOUNTANT; IVAN, 51, stays outside the group.
            Direct(QStringLiteral("insert into user_group_members (id, group_id, member_id) values (50, 50, 52)"));
            session->Commit();
        }
        LogIn(name);
        // The log-in loads the task tree again.
        node = FormServices()->FindTreeNodeByNum(6021);
        // Points at a member of this fixture, so TearDown must put shellRights back.
        SetEditRights(&rights);
    }

    ScriptedDialogs dialogs;
    TestRights rights;
    // The rights in force at the end of SetUp; not owned.
    IEditRights *shellRights = nullptr;
    QStringList shown;
    QStringList hints;
    // Null unless UseDiskReports has run; the two saved values below mean something only while it
    // is set.
    std::unique_ptr<QTemporaryDir> diskReports;
    bool savedPacked = false;
    QString savedFolder;
    // Not owned. LogInAs looks it up again, so a test should not keep its own copy across a
    // log-in.
    TFormTreeNode *node = nullptr;
    // The process with the code OP from SetUp, the default for StoredDoc.
    TObjectID processID;
};


// The print services of a test: every call recorded.
struct PrintRecorder
{
    // The services capture this, so the recorder must stay at its address from here until its
    // destructor; it must not be copied or moved meanwhile.
    void Install()
    {
        TFlowPrintServices services;
        services.PrintFlowDoc = [this](TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params,
                                       TObjectID entry, int extra) {
            // Document 7 printed on its own with extras 2, parameters P and entry 5 gives "one 7
            // child 0 extra 1/2 params 'P' entry 5".
            calls << QStringLiteral("one %1 child %2 extra %3/%4 params '%5' entry %6")
                         .arg(IDToStr(doc->GetID()))
                         .arg(int(asChild))
                         .arg(int(withExtra))
                         .arg(extra)
                         .arg(params.toString(), IDToStr(entry));
        };
        services.PrintFlowDocWithParams = [this](TpdFlowDoc *doc, const QVariantList &keys, bool asChild,
                                                 bool withExtra, int extra) {
            // The keys are joined by commas: document 7 with keys 7 and 8 and extras 2 gives
            // "together 7 [7,8] child 0 extra 1/2".
            QStringList ids;
            for (const QVariant &key : keys)
                ids << key.toString();
            calls << QStringLiteral("together %1 [%2] child %3 extra %4/%5")
                         .arg(IDToStr(doc->GetID()), ids.join(QLatin1Char(',')))
                         .arg(int(asChild))
                         .arg(int(withExtra))
                         .arg(extra);
        };
        SetFlowPrintServices(services);
    }
    // Empty services replace the recording ones, which would otherwise call into a destroyed
    // object.
    ~PrintRecorder() { SetFlowPrintServices({}); }
    QStringList calls;
};
