// The engine's own procedures: documents made and loaded through
// CreateFlowDoc, and the check and change procedures driven by scripts.

#include "life_fixture.h"

#include "flow_procedures.h"
#include "script/shared_data.h"
#include "script/korvel_bin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// What CreateNothing hands out; SetUp puts it back to null before each test.
TpdFlowDoc *g_made = nullptr;

// A create procedure that makes nothing and does not abort.
void CreateNothing(TpdFlowDoc *&doc, bool &abort, TObjectID, TObjectID)
{
    doc = g_made;
    // A false abort with a null document means "no document", not "cancelled"; CreateFlowDoc then
    // decides by its third argument whether that is an error.
    abort = false;
}

} // namespace

// Gives each test its own script folder by pointing ReportsFolder at it and turning PackedMode
// off. Both are global settings that outlive the test, so TearDown has to put them back.
class FlowProceduresTest : public FlowLifeTest
{
protected:
    void RegisterModules() override
    {
        FlowLifeTest::RegisterModules();
        // The factory is one shared instance while fixtures come and go, so the static keeps the
        // name from being registered again for every test.
        static const bool registered = [] {
            TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("CreateNothing"), CreateNothing);
            return true;
        }();
        Q_UNUSED(registered);
    }
    void SetUp() override
    {
        FlowLifeTest::SetUp();
        g_made = nullptr;
        // Must be read before the next line overwrites it, or TearDown would restore the temporary
        // folder.
        savedFolder = ReportsFolder;
        ReportsFolder = folder.path();
        PackedMode = false;
    }
    void TearDown() override
    {
        // Set to true outright, not to a saved value, so a test may switch the mode itself, as the
        // packed store test does.
        PackedMode = true;
        ReportsFolder = savedFolder;
        FlowLifeTest::TearDown();
    }

    // A script file of the test folder; its path.
    QString Script(const QString &name, const QString &text)
    {
        // Opening for writing truncates the file, so a loop can reuse one name with new text. The
        // local QFile closes on return, which flushes the script before the caller runs it.
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    // Reads the column from the database, not from the document object. The change script test
    // relies on it not seeing what the session has yet to commit.
    QString StoredInfo(TObjectID id)
    {
        return Scalar(QStringLiteral("select info from test_flow_doc where test_flow_doc_id = ") + IDToStr(id))
            .toString();
    }

    // A new directory for each test, removed with its files when the fixture is destroyed, after
    // TearDown.
    QTemporaryDir folder;
    QString savedFolder;
};

// --- CreateFlowDoc and the default create procedure ---

TEST_F(FlowProceduresTest, NewDocumentIsSavedInWorkWithItsProcess)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdFlowDoc *doc = nullptr;
    // An empty identifier asks for a new document; a filled one, as in the next test, asks for
    // that document to be loaded.
    CreateFlowDoc(doc, a.get(), false, TObjectID());
    TFWPtr<TpdFlowDoc> owned(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<TpdLifeDoc *>(doc), nullptr);
    EXPECT_TRUE(doc->HasID());
    EXPECT_EQ(doc->GetSession(), MainSession);
    // The row must be committed before it is counted; the query then checks the status and the
    // process link along with the identifier.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"),
                    QStringLiteral("test_flow_doc_id = ") + IDToStr(doc->GetID()) +
                        QStringLiteral(" and process_status_id = 1 and flow_process_in_id = ") + IDToStr(a->GetID())),
              1);
}

TEST_F(FlowProceduresTest, ExistingDocumentIsLoadedNotSaved)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID(), QStringLiteral("старый")));
    session->Commit();

    TpdFlowDoc *doc = nullptr;
    CreateFlowDoc(doc, a.get(), false, stored->GetID());
    TFWPtr<TpdFlowDoc> owned(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetID(), stored->GetID());
    EXPECT_EQ(static_cast<TpdLifeDoc *>(doc)->Info(), QStringLiteral("старый"));
    // Loading must leave the document unmodified, otherwise merely opening it would look like an
    // edit.
    EXPECT_FALSE(doc->GetModified());

    // An identifier that names no document aborts, whether none is allowed or not.
    for (bool allowNone : {false, true}) {
        // A non-null junk pointer, never dereferenced: only if the call itself clears the argument
        // does the null check at the end of the loop hold.
        TpdFlowDoc *missing = reinterpret_cast<TpdFlowDoc *>(1);
        try {
            CreateFlowDoc(missing, a.get(), allowNone, TObjectID::fromInt(987654));
            ADD_FAILURE() << "no error";
        } catch (const EAbort &) {
            // EAbort is caught ahead of Exception so that a quiet stop counts as a failure; the
            // user has to get the message for an unknown identifier.
            ADD_FAILURE() << "silent abort";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка при создании документа."));
        }
        EXPECT_EQ(missing, nullptr);
    }
}

// Covers two kinds of bad class, a name that is not known at all and a known class that is not a
// flow document, each once when making and once when loading. The two paths word their message
// differently, so each expected text belongs to its path.
TEST_F(FlowProceduresTest, ProcessWithoutFlowDocumentClassIsRefused)
{
    struct Case
    {
        QString pdClass;
        TObjectID docID;
        QString message;
    };
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID()));
    const QList<Case> cases{
        {QStringLiteral("TpdNoSuchDoc"), TObjectID(), QStringLiteral("Некорректный ПД класс - TpdNoSuchDoc")},
        {QStringLiteral("TpdProcessIn"), TObjectID(), QStringLiteral("Некорректный ПД класс - TpdProcessIn")},
        {QStringLiteral("TpdNoSuchDoc"), stored->GetID(), QStringLiteral("Некорретный ПД класс TpdNoSuchDoc")},
        {QStringLiteral("TpdProcessIn"), stored->GetID(), QStringLiteral("Некорретный ПД класс TpdProcessIn")},
    };
    for (const Case &c : cases) {
        a->SetPDSClass(c.pdClass);
        a->Save();
        TpdFlowDoc *doc = nullptr;
        try {
            // None is allowed here, yet the error must still come: that flag excuses a missing
            // document, not a wrong class.
            CreateFlowDoc(doc, a.get(), true, c.docID);
            ADD_FAILURE() << c.pdClass.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(doc, nullptr);
    }
}

TEST_F(FlowProceduresTest, ProcessOwnCreateProcedureMayGiveNoDocument)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    a->SetProcCreate(QStringLiteral("CreateNothing"));
    // Junk again, so the null below shows that the result was really written.
    TpdFlowDoc *doc = reinterpret_cast<TpdFlowDoc *>(1);
    CreateFlowDoc(doc, a.get(), true, TObjectID());
    EXPECT_EQ(doc, nullptr);
    // The inner try checks the text and rethrows, because EXPECT_THROW by itself looks only at the
    // type.
    EXPECT_THROW(
        {
            try {
                CreateFlowDoc(doc, a.get(), false, TObjectID());
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Ошибка при создании документа."));
                throw;
            }
        },
        Exception);
    // Neither the allowed nor the refused call may leave a row behind.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);
}

TEST_F(FlowProceduresTest, DefaultCreateStopsSilentlyWhenDocumentIsHeld)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID()));
    TpdFlowDoc *held = stored.get();
    // Starts as true so that the check below proves the procedure sets it to false even though it
    // leaves by an exception.
    bool abort = true;
    EXPECT_THROW(DefaultProcCreate(held, abort, stored->GetID(), a->GetID()), EAbort);
    // The document already held stays in place: it is neither replaced nor cleared.
    EXPECT_EQ(held, stored.get());
    EXPECT_FALSE(abort);
}

// --- script check and change ---

TEST_F(FlowProceduresTest, CheckScriptBuildsItsMessageFromFirstColumns)
{
    struct Case
    {
        QString select;
        QString message;
    };
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("без суммы")));
    TpdProcessOut *entry = Check(a.get(), fekCheck, QStringLiteral("CheckDoc"), 0);
    // An empty expected message means the check passes, as when the select finds no row. In the
    // case with DocID, the first select finds the document by parameter and the second by the
    // number spliced into the text; they give its info and its num, joined by a line break into
    // "без суммы\r\n7".
    const QList<Case> cases{
        {QStringLiteral("select info from test_flow_doc where test_flow_doc_id = 0"), QString()},
        {QStringLiteral("select cast(null as varchar(10)) from rdb$database union all select '' from rdb$database"),
         QString()},
        // The float parameter and the macro name the same document.
        {QStringLiteral("select info from test_flow_doc where test_flow_doc_id = :DocID "
                        "union all select num from test_flow_doc where test_flow_doc_id = ' + DocID + '"),
         QStringLiteral("без суммы\r\n7")},
        {QStringLiteral("select '' from rdb$database union all select 'a' from rdb$database "
                        "union all select '' from rdb$database union all select 'b' from rdb$database"),
         QStringLiteral("a\r\n\r\nb")},
    };
    for (const Case &c : cases) {
        entry->SetFileName(Script(QStringLiteral("check.sql"), QStringLiteral("Result := '") + c.select +
                                                                   QStringLiteral("';")));
        // Old text in the argument must be replaced, not added to, and must be gone even when the
        // check passes.
        QString messages = QStringLiteral("старое");
        // The result is true exactly when the message is empty. The last argument asks for quiet,
        // which is why no message may have reached the user after the loop.
        EXPECT_EQ(CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, true), c.message.isEmpty())
            << c.select.toStdString();
        EXPECT_EQ(messages, c.message);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(FlowProceduresTest, FailedCheckIsShownOrRaisedByTheEntry)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("нет договора")));
    TpdProcessOut *entry = Check(a.get(), fekCheck, QStringLiteral("CheckDoc"), 0);
    entry->SetFileName(Script(QStringLiteral("check.sql"),
                              QStringLiteral("Result := 'select info from test_flow_doc where test_flow_doc_id = ' "
                                             "+ DocID;")));
    // RunChecks is not handed the entry and has to find it through the document's process, so the
    // process is saved with it first.
    a->Save();
    QString messages;
    EXPECT_FALSE(doc->RunChecks(0, messages));
    EXPECT_EQ(messages, QStringLiteral("нет договора"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("нет договора")});

    // Quiet, nothing is shown whatever the entry says.
    entry->SetInExt(1);
    EXPECT_FALSE(CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, true));
    EXPECT_EQ(ui.messages.size(), 1);
    try {
        CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("нет договора"));
    }
    // Still the one message from RunChecks, so a raised failure is not shown as well.
    EXPECT_EQ(ui.messages.size(), 1);

    // A missing script fails the check as a whole.
    entry->SetFileName(folder.filePath(QStringLiteral("нет.sql")));
    try {
        // Quiet does not cover this case: a script that cannot be found is an error in the set-up,
        // not a failed check, and is raised even so.
        CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, true);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл ") + entry->FileName() + QStringLiteral(" не найден!"));
    }
}

TEST_F(FlowProceduresTest, CheckScriptRunsFromThePackedStore)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("из пакета")));
    TpdProcessOut *entry = Check(a.get(), fekCheck, QStringLiteral("CheckDoc"), 0);
    // In packed mode the file name is a key into the store, with backslashes, and not a path on
    // disk.
    const QString key = QStringLiteral("SQL\\TEST_FLOW_DOC\\TestCheck.sql");
    entry->SetFileName(key);
    // Builds a pack holding this single key and loads it into the store shared by the program. The
    // file is closed first so that its contents are complete on disk when it is loaded.
    const auto loadPack = [&](const QString &text) {
        QFile pack(folder.filePath(QStringLiteral("check.bin")));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write(TKorvelBin::Pack({{key, text}}));
        pack.close();
        KorvelBin().LoadFromFile(pack.fileName());
    };
    PackedMode = true;
    loadPack(QStringLiteral("Result := 'select info from test_flow_doc where test_flow_doc_id = ' + DocID;"));
    QString messages;
    // The result is kept in a variable so that the key can be taken out of the shared store before
    // anything is compared.
    const bool passed = CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, false);
    loadPack(QString()); // removes the key again
    EXPECT_FALSE(passed);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("из пакета")});
}

TEST_F(FlowProceduresTest, ChangeScriptRunsInTheCallersTransaction)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Check(a.get(), fekUpdateDoc, QStringLiteral("UpdateDoc"), 0);
    // Doubled quotes inside the script's string become single ones in the SQL. For document 5 the
    // statement sets info to 'после ' || 5, which stores "после 5"; the identifier in the where
    // clause goes in as a parameter.
    entry->SetFileName(Script(QStringLiteral("change.sql"),
                              QStringLiteral("Result := 'update test_flow_doc set info = ''после '' || ' + DocID + "
                                             "' where test_flow_doc_id = :DocID';")));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("до")));
    // The starting value is committed so that the rollback below undoes the script's change and
    // not the document itself.
    session->Commit();
    const QString id = IDToStr(doc->GetID());

    EXPECT_TRUE(doc->RunUpdateDocProcs(0, id));
    // Nothing is committed: the caller's rollback undoes the change.
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("до"));
    // The read before this shows that the change was not committed, the one after it that the
    // rollback left the old value in place.
    session->Rollback();
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("до"));

    // Called directly with the identifier as a number, where the run above passed it as text. This
    // time the caller commits, and only then does the new value show.
    EXPECT_TRUE(UpdateDoc(session, doc->GetID().toDouble(), QString(), doc.get(), entry));
    session->Commit();
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("после ") + id);

    try {
        // Text that is not a number is refused with an error that quotes it, rather than being
        // taken as some other identifier.
        UpdateDoc(session, QStringLiteral("не число"), QString(), doc.get(), entry);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный идентификатор документа \"не число\""));
    }
}

// Looks the procedures up by name, since that is how a process refers to them, and pins the
// captions shown to users.
TEST_F(FlowProceduresTest, BuiltInProceduresAreRegistered)
{
    EXPECT_GE(TFlowCreateFactory::Instance()->IndexOf(QStringLiteral("DefaultProcCreate")), 0);
    const TFlowCheckFactory *checks = TFlowCheckFactory::Instance();
    const TFlowItem *check = checks->Item(checks->IndexOf(QStringLiteral("CheckDoc")));
    EXPECT_EQ(check->Caption, QStringLiteral("Проверка документа"));
    EXPECT_EQ(check->PDClass, &TpdFlowDoc::Class());
    // The factory keeps the revision text as registered, with its dollar signs.
    EXPECT_EQ(check->Revision, QStringLiteral("$Revision:1.12$"));
    const TFlowUpdateDocFactory *changes = TFlowUpdateDocFactory::Instance();
    EXPECT_EQ(changes->Item(changes->IndexOf(QStringLiteral("UpdateDoc")))->Caption,
              QStringLiteral("Изменение документа"));
    const TFlowExportFactory *exports = TFlowExportFactory::Instance();
    EXPECT_EQ(exports->Item(exports->IndexOf(QStringLiteral("ExportToXml")))->Caption,
              QStringLiteral("Экспорт в Xml"));
    // Run with no document and no entry, the export must cope with both nulls and return an empty
    // identifier.
    EXPECT_EQ(exports->RunExportProc(QStringLiteral("ExportToXml"), session, QString(), nullptr,
                                     TObjectID::fromInt(5), TObjectID::fromInt(6), nullptr),
              TObjectID());
}
