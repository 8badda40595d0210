// The engine's own procedures: documents made and loaded through
// CreateFlowDoc, and the check and change procedures driven by scripts.

#include "procedures_fixture.h"

// --- CreateFlowDoc and the default create procedure ---

TEST_F(FlowProceduresTest, NewDocumentIsSavedInWorkWithItsProcess)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdFlowDoc *doc = nullptr;
    CreateFlowDoc(doc, a.get(), false, TObjectID());
    // The raw pointer gets an owner before the first ASSERT, because a failed ASSERT returns from
    // the test at once and would skip any later release.
    TFWPtr<TpdFlowDoc> owned(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(dynamic_cast<TpdLifeDoc *>(doc), nullptr);
    EXPECT_TRUE(doc->HasID());
    EXPECT_EQ(doc->GetSession(), MainSession);
    session->Commit();
    // The three conditions sit in one filter, so a count of 1 means that a single row has the new
    // identifier, status 1 and the process's identifier together.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("test_flow_doc_id = ") + IDToStr(doc->GetID()) +
                                                        QStringLiteral(" and status = 1 and flow_process_in_id = ") +
                                                        IDToStr(a->GetID())),
              1);
}

TEST_F(FlowProceduresTest, ExistingDocumentIsLoadedNotSaved)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    // The text "старый" is written only through this stored document, so finding it in the object
    // from CreateFlowDoc shows that the row was read.
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID(), QStringLiteral("старый")));
    session->Commit();

    TpdFlowDoc *doc = nullptr;
    CreateFlowDoc(doc, a.get(), false, stored->GetID());
    TFWPtr<TpdFlowDoc> owned(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetID(), stored->GetID());
    EXPECT_EQ(static_cast<TpdLifeDoc *>(doc)->Info(), QStringLiteral("старый"));
    // An unmodified document is the sign of a plain load: CreateFlowDoc must not leave changes on
    // it that a later save would write.
    EXPECT_FALSE(doc->GetModified());

    // An identifier that names no document aborts, whether none is allowed or not.
    for (bool allowNone : {false, true}) {
        // The value 1 is a marker and must not be dereferenced. If CreateFlowDoc failed without
        // touching its output, the pointer would still be 1 and the null check after the handlers
        // would catch it.
        TpdFlowDoc *missing = reinterpret_cast<TpdFlowDoc *>(1);
        try {
            CreateFlowDoc(missing, a.get(), allowNone, TObjectID::fromInt(987654));
            ADD_FAILURE() << "no error";
        } catch (const EAbort &) {
            // The EAbort handler stands before the general one, so an abort without a message is
            // reported as such. The caller is meant to get an ordinary exception with a text.
            ADD_FAILURE() << "silent abort";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Ошибка при создании документа."));
        }
        EXPECT_EQ(missing, nullptr);
    }
}

TEST_F(FlowProceduresTest, ProcessWithoutFlowDocumentClassIsRefused)
{
    // An empty docID takes the path that makes a new document and a stored one takes the path that
    // loads it. Each path has its own wording, so the expected message is kept with each case.
    struct Case
    {
        QString pdClass;
        TObjectID docID;
        QString message;
    };
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID()));
    // One class name does not exist and the other exists but is not a flow document. Both are
    // tried on both paths, which gives four cases. The texts are compared letter by letter: the
    // message for a new document has a dash before the class name, the one for loading has not.
    const QList<Case> cases{
        {QStringLiteral("TpdNoSuchDoc"), TObjectID(), QStringLiteral("Некорректный ПД класс - TpdNoSuchDoc")},
        {QStringLiteral("TpdProcessIn"), TObjectID(), QStringLiteral("Некорректный ПД класс - TpdProcessIn")},
        {QStringLiteral("TpdNoSuchDoc"), stored->GetID(), QStringLiteral("Некорретный ПД класс TpdNoSuchDoc")},
        {QStringLiteral("TpdProcessIn"), stored->GetID(), QStringLiteral("Некорретный ПД класс TpdProcessIn")},
    };
    for (const Case &c : cases) {
        // One process serves all the cases: its class is changed and saved before each call, so
        // nothing from the previous case decides the result.
        a->SetPDSClass(c.pdClass);
        a->Save();
        TpdFlowDoc *doc = nullptr;
        try {
            // None is allowed here, yet the call must still throw. The permission covers a missing
            // document, not a class that cannot be a flow document.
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
    // The procedure name is set on the process object without a save, so CreateFlowDoc has to take
    // it from the object it is given.
    a->SetProcCreate(QStringLiteral("CreateNothing"));
    // The marker again: only a call that writes null to its output can pass the next check, as 1
    // would remain otherwise.
    TpdFlowDoc *doc = reinterpret_cast<TpdFlowDoc *>(1);
    CreateFlowDoc(doc, a.get(), true, TObjectID());
    EXPECT_EQ(doc, nullptr);
    // EXPECT_THROW checks only the type of the exception. The inner handler therefore compares the
    // text first and then rethrows, since a swallowed exception would make the outer check fail.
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
    // Neither call may leave a row behind, not the one that was allowed to give no document and
    // not the one that threw.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);
}

TEST_F(FlowProceduresTest, DefaultCreateStopsSilentlyWhenDocumentIsHeld)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> stored(NewDoc(a->GetID()));
    // The pointer is already filled when the procedure is called, which is the state under test:
    // it has to stop instead of replacing a document that the caller holds.
    TpdFlowDoc *held = stored.get();
    // The flag starts as true and is expected to be false afterwards, so the procedure has to
    // clear it itself before it throws EAbort.
    bool abort = true;
    EXPECT_THROW(DefaultProcCreate(session->Context(), held, abort, stored->GetID(), a->GetID()), EAbort);
    EXPECT_EQ(held, stored.get());
    EXPECT_FALSE(abort);
}

// --- script check and change ---

TEST_F(FlowProceduresTest, CheckScriptBuildsItsMessageFromFirstColumns)
{
    // Each select as the script's text literal holds it, its quotes doubled.
    struct Case
    {
        QString select;
        QString message;
    };
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("без суммы")));
    TpdProcessOut *entry = Check(a.get(), fekCheck, QStringLiteral("CheckDoc"), 0);
    // The check passes when no text comes back. No row, or only a null and an empty string, gives
    // an empty message. Otherwise the rows are joined with \r\n: the third case gives the
    // document's info and its num, 7. In the fourth the rows are empty, a, empty, b: the leading
    // empty one is dropped, but the one after a keeps its line, hence two line breaks in a row.
    const QList<Case> cases{
        {QStringLiteral("select info from test_flow_doc where test_flow_doc_id = 0"), QString()},
        {QStringLiteral("select cast(null as varchar(10)) from rdb$database union all select '''' from rdb$database"),
         QString()},
        // The float parameter and the macro name the same document.
        {QStringLiteral("select info from test_flow_doc where test_flow_doc_id = :DocID "
                        "union all select cast(cast(num as integer) as varchar(20)) from test_flow_doc "
                        "where test_flow_doc_id = ' + DocID + '"),
         QStringLiteral("без суммы\r\n7")},
        {QStringLiteral("select '''' from rdb$database union all select ''a'' from rdb$database "
                        "union all select '''' from rdb$database union all select ''b'' from rdb$database"),
         QStringLiteral("a\r\n\r\nb")},
    };
    for (const Case &c : cases) {
        // The script does not run the query, it only assigns the query's text to Result, and
        // CheckDoc then executes that text. The file is written anew for each case, under the same
        // name.
        entry->SetFileName(
            Script(QStringLiteral("check.sql"), QStringLiteral("Result := '") + c.select + QStringLiteral("';")));
        // The variable starts with old text, so a check that appended to it, or left it alone on
        // success, would fail the comparison below.
        QString messages = QStringLiteral("старое");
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
    // Here the identifier is joined into the query text by the script. The select returns the
    // document's own info, so this document fails the check with exactly that text.
    entry->SetFileName(Script(QStringLiteral("check.sql"),
                              QStringLiteral("Result := 'select info from test_flow_doc where test_flow_doc_id = ' "
                                             "+ DocID;")));
    // RunChecks is given no entry and has to find it through the document's process, so the
    // process is saved with its entry first.
    a->Save();
    QString messages;
    EXPECT_FALSE(doc->RunChecks(0, messages));
    EXPECT_EQ(messages, QStringLiteral("нет договора"));
    // The failure reaches the caller twice: as text in the output argument and as one message
    // shown to the user.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("нет договора")});

    // Quiet, nothing is shown whatever the entry says.
    entry->SetInExt(1);
    EXPECT_FALSE(CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, true));
    EXPECT_EQ(ui.messages.size(), 1);
    try {
        // With InExt set to 1 and the quiet flag off, the same failure comes as an exception that
        // carries the message. It replaces the display, so the count of shown messages stays at 1.
        CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, false);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("нет договора"));
    }
    EXPECT_EQ(ui.messages.size(), 1);

    // A missing script fails the check as a whole.
    entry->SetFileName(folder.filePath(QStringLiteral("нет.sql")));
    try {
        // The quiet flag does not soften this case: a script that cannot be found throws even
        // though a failed check would only return false.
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
    // One string is both the entry's file name and the key in the pack, and the two must match.
    // The test writes no script file of that name, so the text "из пакета" can only be reached
    // through the pack.
    const QString key = QStringLiteral("SQL\\TEST_FLOW_DOC\\TestCheck.sql");
    entry->SetFileName(key);
    // ASSERT_TRUE needs a function that returns void and leaves only the lambda, not the test. The
    // file is closed before loading so that buffered bytes are on disk when the store reads it.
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
    // The result is kept in a variable so that the key can be removed from the shared store before
    // any expectation is evaluated.
    const bool passed = CheckDoc(session, messages, QString(), doc->GetID(), doc.get(), entry, false);
    loadPack(QString()); // removes the key again
    EXPECT_FALSE(passed);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("из пакета")});
}

TEST_F(FlowProceduresTest, ChangeScriptRunsInTheCallersTransaction)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Check(a.get(), fekUpdateDoc, QStringLiteral("UpdateDoc"), 0);
    // The script uses the identifier in both ways: joined into the text and as the :DocID
    // parameter. For a document 5 the statement sets info to 'после ' || 5, which stores "после
    // 5", in the row where the parameter is 5.
    entry->SetFileName(Script(QStringLiteral("change.sql"),
                              QStringLiteral("Result := 'update test_flow_doc set info = ''после '' || ' + DocID + "
                                             "' where test_flow_doc_id = :DocID';")));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("до")));
    // The document is committed with "до" before the change runs. Without this the rollback below
    // would take away the document itself and there would be no row left to read.
    session->Commit();
    const QString id = IDToStr(doc->GetID());

    EXPECT_TRUE(doc->RunUpdateDocProcs(0, id));
    // Nothing is committed: the caller's rollback undoes the change.
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("до"));
    // The read before this line already gives "до" although the update has run, so StoredInfo sees
    // committed data only. The read after it shows that the rollback left the row as it was.
    session->Rollback();
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("до"));

    // The identifier goes in as a number here and as text in the RunUpdateDocProcs call, and both
    // must reach the same document. The new value is visible only after the caller's own Commit.
    EXPECT_TRUE(UpdateDoc(session, doc->GetID().toDouble(), QString(), doc.get(), entry));
    session->Commit();
    EXPECT_EQ(StoredInfo(doc->GetID()), QStringLiteral("после ") + id);

    try {
        // Text that is not a number is refused with an exception quoting it, not with a false
        // result.
        UpdateDoc(session, QStringLiteral("не число"), QString(), doc.get(), entry);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неверный идентификатор документа \"не число\""));
    }
}

TEST_F(FlowProceduresTest, BuiltInProceduresAreRegisteredInOrder)
{
    struct Case
    {
        const TFlowProcFactory *registry;
        QString name;
        QString caption;
        // Classes are compared by address, so a case holds the address of the class object itself.
        // Null stands for an entry registered without a class.
        const TPDClass *pdClass;
        QString revision;
    };
    const QString revision = QStringLiteral("$Revision:1.12$");
    const QList<Case> cases{
        {TFlowCreateFactory::Instance(), QStringLiteral("DefaultProcCreate"), QString(), nullptr, QString()},
        {TFlowExportFactory::Instance(), QStringLiteral("ExportToExpImpSession"), QStringLiteral("Экспорт в EmptyDB"),
         &TPDObject::Class(), QString()},
        {TFlowExportFactory::Instance(), QStringLiteral("ExportToDbf"), QStringLiteral("Экспорт в Dbf"),
         &TPDObject::Class(), QString()},
        {TFlowExportFactory::Instance(), QStringLiteral("ExportToXml"), QStringLiteral("Экспорт в Xml"),
         &TPDObject::Class(), QString()},
        {TFlowImportFactory::Instance(), QStringLiteral("ImportFromExpImpSession"), QString(), nullptr, QString()},
        {TFlowCheckFactory::Instance(), QStringLiteral("CheckDoc"), QStringLiteral("Проверка документа"),
         &TpdFlowDoc::Class(), revision},
        {TFlowUpdateDocFactory::Instance(), QStringLiteral("UpdateDoc"), QStringLiteral("Изменение документа"),
         &TpdFlowDoc::Class(), revision},
    };
    // Holds the last index seen in each registry. The default of -1 lets the first name sit at
    // index 0, and each later name of the same registry must have a higher index. Other entries
    // may stand between them, since only the order is checked.
    QMap<const TFlowProcFactory *, int> last;
    for (const Case &c : cases) {
        const int index = c.registry->IndexOf(c.name);
        // This one is fatal because a negative index would otherwise be passed to Item and the
        // result dereferenced.
        ASSERT_GE(index, 0) << c.name.toStdString();
        EXPECT_GT(index, last.value(c.registry, -1)) << c.name.toStdString();
        last[c.registry] = index;
        const TFlowItem *item = c.registry->Item(index);
        EXPECT_EQ(item->Caption, c.caption) << c.name.toStdString();
        EXPECT_EQ(item->PDClass, c.pdClass) << c.name.toStdString();
        EXPECT_EQ(item->Revision, c.revision) << c.name.toStdString();
    }
    // The XML export of the engine writes nothing.
    EXPECT_EQ(TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToXml"), session, QString(), nullptr,
                                                            TObjectID::fromInt(5), TObjectID::fromInt(6), nullptr),
              TObjectID());
    // The export above returned an empty identifier. The empty file list adds that it put no file
    // into the test's folder either.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
}
