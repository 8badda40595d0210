/*
 * Runs documents through closing, exporting, logging, checking and re-opening against a live
 * database. Stub procedures are registered by name in the flow factories, process entries refer to
 * those names, and each stub appends a line to the shared LifeCalls::calls, which the tests
 * compare to prove what ran and in which order. Tests that look at a second step clear that list
 * first. Answers to user questions come from the fixture's ui object. The last tests cover the
 * check script, the accounting entry tools and the condition matcher.
 */
#include "life_fixture.h"

#include "fw_errors.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Leaves the abort flag alone and returns true, so the close goes on. The cast needs every
// document closed through this procedure to be a TpdLifeDoc.
bool LifeClose(TpdFlowDoc *doc, bool &, TObjectID)
{
    LifeCalls::calls << QStringLiteral("close ") + static_cast<TpdLifeDoc *>(doc)->Info();
    return true;
}

// Refuses in both ways at once, by flag and by result, so the tests using it do not tell which of
// the two stops the close.
bool LifeCloseAbort(TpdFlowDoc *, bool &abort, TObjectID)
{
    LifeCalls::calls << QStringLiteral("abort");
    abort = true;
    return false;
}

void LifeOpen(TpdFlowDoc *doc, bool &, TObjectID)
{
    LifeCalls::calls << QStringLiteral("open ") + static_cast<TpdLifeDoc *>(doc)->Info();
}

// Sets the flag without recording a call, so a test has to judge its effect from the document and
// the queue.
void LifeOpenAbort(TpdFlowDoc *, bool &abort, TObjectID)
{
    abort = true;
}

// Makes a document of the target process in status 5 from the source.
TObjectID LifeExport(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                     TpdProcessOut *)
{
    LifeCalls::calls << QStringLiteral("export ") + info;
    // Kept so that tests can check how the next process was resolved, including the null id for a
    // code that matches no process.
    LifeCalls::lastTarget = targetID;
    TFWPtr<TpdLifeDoc> made(TFWObject::Create<TpdLifeDoc>(session));
    made->SetFlowProcessInID(targetID);
    made->SetProcessStatusID(FlowStatus::Imported);
    // Ties the new document to the one being closed; the tests look it up by that source id.
    made->SetSourceDocID(docID);
    made->SetInfo(QStringLiteral("made from ") + static_cast<TpdLifeDoc *>(doc)->Info());
    made->Save();
    return made->GetID();
}

// Records the call before throwing, so a test can tell that the export was reached and not
// skipped.
TObjectID LifeExportFails(TDMSession *, const QString &, TPDObject *, TObjectID, TObjectID, TpdProcessOut *)
{
    LifeCalls::calls << QStringLiteral("export fails");
    throw Exception(QStringLiteral("Экспорт не выполнен"));
}

bool LifePass(TDMSession *, QString &, const QString &, TObjectID, TpdFlowDoc *, TpdProcessOut *, bool quiet)
{
    LifeCalls::calls << QStringLiteral("pass");
    LifeCalls::quiet << quiet;
    return true;
}

bool LifeFail(TDMSession *, QString &messages, const QString &, TObjectID, TpdFlowDoc *, TpdProcessOut *, bool quiet)
{
    LifeCalls::calls << QStringLiteral("fail");
    LifeCalls::quiet << quiet;
    // Appends, so messages from earlier checks in the same run are kept.
    messages += QStringLiteral("failed;");
    return false;
}

bool LifeChange(TDMSession *, const QVariant &params, const QString &info, TpdFlowDoc *, TpdProcessOut *)
{
    LifeCalls::calls << QStringLiteral("change ") + info;
    LifeCalls::lastParams = params;
    // Only the info text "no" reports failure; "yes" or an empty text counts as a change made.
    return info != QStringLiteral("no");
}

TObjectID LifeEntriesMade(TDMSession *, const QString &info, TPDObject *doc, TObjectID, TObjectID targetID,
                          TpdProcessOut *processOut)
{
    LifeCalls::calls << QStringLiteral("ExportNew ") + info;
    LifeCalls::lastTarget = targetID;
    // Making entries is not driven by an outgoing entry of the process, so none may be passed in.
    EXPECT_EQ(processOut, nullptr);
    // Moves the document to posted itself and returns a null id, since no new document is made.
    static_cast<TpdFlowDoc *>(doc)->SetProcessStatusID(FlowStatus::Posted);
    return TObjectID();
}

void LifeEntriesRemoved(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    // Records the status the document has at the moment of the call, which shows whether removal
    // runs before or after the status changes.
    LifeCalls::calls << QStringLiteral("OpenForWire ") + QString::number(doc->ProcessStatusID().toInt());
    abort = true; // ignored
}

} // namespace

void FlowLifeTest::RegisterModules()
{
    FlowDocTest::RegisterModules();
    // The static initialiser runs the registrations once per program run, however often the
    // fixture calls this method.
    static const bool registered = [] {
        RegisterPDClass(TpdLifeDoc::Class(), QStringLiteral("Тестовый документ"));
        TSQLObjectFactory::Instance()->RegisterClasses(TpdLifeDoc::Class(), TdmLifeDoc::Class());
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("LifeClose"), LifeClose);
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("LifeCloseAbort"), LifeCloseAbort);
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("LifeOpen"), LifeOpen);
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("LifeOpenAbort"), LifeOpenAbort);
        // This name and "ExportNew" below are the ones the entry tools call on their own; no
        // process entry in the tests mentions them.
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenForWire"), LifeEntriesRemoved);
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("LifeExport"), LifeExport);
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("ExportNew"), LifeEntriesMade);
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("LifeExportFails"), LifeExportFails);
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("LifePass"), LifePass);
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("LifeFail"), LifeFail);
        TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("LifeChange"), LifeChange);
        return true;
    }();
    Q_UNUSED(registered);
}

// --- close and re-open ---

TEST_F(FlowLifeTest, CloseExportsQueuesAndLogsThenReopenUndoesAll)
{
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    AddEntry(b.get(), fekOpen, QStringLiteral("LifeOpen"));
    b->Save();
    // The second argument makes the process a logged one; without it the log line checked below
    // would not be written.
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A"), true));
    AddEntry(a.get(), fekClose, QStringLiteral("LifeClose"));
    // The code is given in lower case while the process is "B"; the target check below therefore
    // also proves that the lookup ignores case.
    Outgoing(a.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("b"))->SetInfo(QStringLiteral("auto"));
    // A 0 marks a manual export: the close puts it in the queue instead of running it, so no call
    // is recorded for it.
    Outgoing(a.get(), QStringLiteral("Manual"), 0);
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("src")));
    session->Commit();

    ASSERT_TRUE(doc->Close());
    // The close procedure has to come before the automatic export, and the manual entry must not
    // appear at all.
    EXPECT_EQ(LifeCalls::calls, (QStringList{QStringLiteral("close src"), QStringLiteral("export auto")}));
    EXPECT_EQ(LifeCalls::lastTarget, b->GetID());
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Queued);
    // One manual entry leaves nothing to choose, so it is queued without asking the user.
    EXPECT_TRUE(ui.asked.isEmpty());
    TFWPtr<TpdExportList> queue(TpdExportList::CreateByDoc(session, doc->GetID()));
    ASSERT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(queue->Item(0)->Description(), QStringLiteral("Документ src"));
    EXPECT_EQ(queue->Item(0)->Name(), QStringLiteral("Manual"));
    EXPECT_EQ(queue->Item(0)->ProcessOutName(), QStringLiteral("Процесс A"));
    TFWPtr<TpdFlowDocList> made(Made(doc->GetID()));
    ASSERT_EQ(made->GetCount(), 1);
    EXPECT_EQ(made->Item(0)->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(made->Item(0)->FlowProcessInID(), b->GetID());
    EXPECT_TRUE(doc->HasManualExports());

    // The close itself writes no log line; the single record found below is the one made here,
    // with change type 4 and status 3.
    doc->WriteDocLog(4, QStringLiteral("Закрытие"), int(doc->ProcessStatusID().toInt()), QStringLiteral("усл"));
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("status = 3")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_export")), 1);

    TFWPtr<TpdFlowDocLogList> log(
        TpdFlowDocLogList::CreateByDoc(session, doc->GetID(), QStringLiteral("TEST_FLOW_DOC")));
    ASSERT_EQ(log->GetCount(), 1);
    TpdFlowDocLog *record = log->Item(0);
    EXPECT_EQ(record->UserName(), QStringLiteral("ANNA"));
    // The text is put together from the process name, a space, the document info, a line break and
    // the text passed in.
    EXPECT_EQ(record->Info(), QStringLiteral("Процесс A ") + doc->GetDocInfo() + QStringLiteral("\r\nЗакрытие"));
    EXPECT_EQ(record->ChangeType()->ValueIndex(), 4);
    EXPECT_EQ(record->ChangeType()->GetName(), QStringLiteral("Закрытие"));
    EXPECT_EQ(record->Status(), 3);
    EXPECT_EQ(record->Condition(), QStringLiteral("усл"));
    EXPECT_FALSE(record->Dat().isEmpty());

    LifeCalls::calls.clear();
    doc->Open();
    // Process A has no open procedure. The one recorded belongs to process B and runs for the
    // document the export made, before that document is removed.
    EXPECT_EQ(LifeCalls::calls, QStringList{QStringLiteral("open made from src")});
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_export")), 0);
    // Of the two documents only the source is left, back in status 1, and its queue row is gone
    // too.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 1);
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("status = 1")), 1);
}

// The log line after a close names the process as the close read it, with
// no read of its own, while that read still holds: in the same transaction
// and with the process not stored since. Otherwise the process is read
// again, so a renamed process or one no longer logged is seen.
TEST_F(FlowLifeTest, TheLogLineAfterACloseNamesTheProcessAsItStandsThen)
{
    enum class Between
    {
        Nothing,
        ProcessSaved,
        LogFlagCleared,
        Committed
    };
    struct Case
    {
        Between between;
        QString name;
        // Tells whether a log line is expected at all; when false, the name is not compared.
        bool logged;
        // Tells whether writing the log line is expected to select from the process table again.
        bool processRead;
    };
    const Case cases[] = {
        {Between::Nothing, QStringLiteral("Процесс A"), true, false},
        {Between::ProcessSaved, QStringLiteral("Переименован"), true, true},
        {Between::LogFlagCleared, QString(), false, true},
        {Between::Committed, QStringLiteral("Другим"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.between));
        // Each case commits its rows, so each needs its own process code, "A0" to "A3".
        TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A") + QString::number(int(c.between)), true));
        // The helper derives the name from the code, so it is set here to give all cases the same
        // starting name.
        a->SetName(QStringLiteral("Процесс A"));
        AddEntry(a.get(), fekClose, QStringLiteral("LifeClose"));
        a->Save();
        TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));
        session->Commit();

        ASSERT_TRUE(doc->Close());
        switch (c.between) {
        case Between::Nothing: break;
        case Between::ProcessSaved:
            a->SetName(c.name);
            a->Save();
            break;
        case Between::LogFlagCleared:
            a->SetIsLoged(0);
            a->Save();
            break;
        case Between::Committed:
            session->Commit();
            // Written past the object held in "a", so the new name can only reach the log line
            // through a fresh read.
            Direct(QStringLiteral("update flow_process_in set name = '") + c.name + QStringLiteral("' where id = ") +
                   IDToStr(a->GetID()));
            break;
        }
        QStringList monitored;
        // The hook is global. It is replaced around the one call only and put back straight after,
        // so statements of the close or the commit are not counted.
        const TSQLMonitorRoutine saved = SQLMonitorProc;
        // Blanks are collapsed and letters lowered, so the search below does not depend on how the
        // statement is laid out.
        SQLMonitorProc = [&](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                             TFWObject *) { monitored << text.simplified().toLower(); };
        doc->WriteDocLog(4, QStringLiteral("Закрытие"), 3, QString());
        SQLMonitorProc = saved;
        session->Commit();

        // Only selects count: an insert into the log or an update of the process is not a read.
        const bool processRead = std::any_of(monitored.cbegin(), monitored.cend(), [](const QString &text) {
            return text.startsWith(QStringLiteral("select")) && text.contains(QStringLiteral("flow_process_in"));
        });
        EXPECT_EQ(processRead, c.processRead);
        TFWPtr<TpdFlowDocLogList> log(
            TpdFlowDocLogList::CreateByDoc(session, doc->GetID(), QStringLiteral("TEST_FLOW_DOC")));
        ASSERT_EQ(log->GetCount(), c.logged ? 1 : 0);
        if (c.logged)
            EXPECT_EQ(log->Item(0)->Info(),
                      c.name + QLatin1Char(' ') + doc->GetDocInfo() + QStringLiteral("\r\nЗакрытие"));
    }
}

TEST_F(FlowLifeTest, AbortingCloseProcedureStopsEverything)
{
    // The target process exists, so a missing export below is due to the abort and not to an
    // unresolved code.
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    AddEntry(a.get(), fekClose, QStringLiteral("LifeClose"), 0, 1); // disabled: skipped
    AddEntry(a.get(), fekClose, QStringLiteral("LifeCloseAbort"));
    // Comes after the aborting entry and must not run; the single recorded call proves that both
    // this and the disabled entry were passed over.
    AddEntry(a.get(), fekClose, QStringLiteral("LifeClose"));
    Outgoing(a.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("B"));
    Outgoing(a.get(), QStringLiteral("Manual"), 0);
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));

    EXPECT_FALSE(doc->Close());
    EXPECT_EQ(LifeCalls::calls, QStringList{QStringLiteral("abort")});
    // An aborted close leaves status, queue and exported documents as they were, though both kinds
    // of export were set up.
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(Queued(doc->GetID()), 0);
    TFWPtr<TpdFlowDocList> made(Made(doc->GetID()));
    EXPECT_EQ(made->GetCount(), 0);
}

TEST_F(FlowLifeTest, AFailedExportLeavesNothingOfTheClose)
{
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    AddEntry(a.get(), fekClose, QStringLiteral("LifeClose"));
    Outgoing(a.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("B"));
    // Placed second on purpose: the first export has already saved a document when this one
    // throws, so there is something to undo.
    Outgoing(a.get(), QStringLiteral("LifeExportFails"), 1, QStringLiteral("B"));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));

    EXPECT_THROW(doc->Close(), Exception);
    // The document's default info is "1" and the entries have no info, hence "close 1" and an
    // "export " ending in a blank.
    EXPECT_EQ(LifeCalls::calls,
              (QStringList{QStringLiteral("close 1"), QStringLiteral("export "), QStringLiteral("export fails")}));
    // The document the first export made is gone with the failed close, in
    // the transaction the close ran in; the document is still in work there.
    TFWPtr<TpdFlowDocList> made(Made(doc->GetID()));
    EXPECT_EQ(made->GetCount(), 0);
    // Read anew from the database, since the object in memory may hold a status the failed close
    // had already set.
    TFWPtr<TpdLifeDoc> stored(TPDObject::CreateById<TpdLifeDoc>(session, doc->GetID()));
    EXPECT_EQ(stored->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(FlowLifeTest, StatusAfterClose)
{
    TFWPtr<TpdProcessIn> empty(LifeProcess(QStringLiteral("E")));
    TFWPtr<TpdLifeDoc> plain(NewDoc(empty->GetID()));
    // With no entries at all the close still succeeds and ends in closed, not queued.
    ASSERT_TRUE(plain->Close());
    EXPECT_EQ(plain->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_FALSE(plain->HasManualExports());

    // Disabled entries: the automatic one does not run, the manual one is
    // not queued.
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    TFWPtr<TpdProcessIn> off(LifeProcess(QStringLiteral("OFF")));
    // The last argument disables the entry, while the target code before it stays valid, so only
    // the flag can hold the export back.
    Outgoing(off.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("B"), 1);
    Outgoing(off.get(), QStringLiteral("Manual"), 0, QString(), 1);
    off->Save();
    TFWPtr<TpdLifeDoc> quiet(NewDoc(off->GetID()));
    ASSERT_TRUE(quiet->Close());
    EXPECT_TRUE(LifeCalls::calls.isEmpty());
    EXPECT_EQ(quiet->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_EQ(Queued(quiet->GetID()), 0);
    EXPECT_FALSE(quiet->HasManualExports());

    // A posted document stays posted though an export is queued.
    TFWPtr<TpdProcessIn> manual(LifeProcess(QStringLiteral("M")));
    Outgoing(manual.get(), QStringLiteral("Manual"), 0);
    manual->Save();
    TFWPtr<TpdLifeDoc> posted(NewDoc(manual->GetID()));
    // Set in memory without a save; the close must keep it instead of replacing it with queued.
    posted->SetProcessStatusID(FlowStatus::Posted);
    ASSERT_TRUE(posted->Close());
    EXPECT_EQ(posted->ProcessStatusID(), FlowStatus::Posted);
    EXPECT_EQ(Queued(posted->GetID()), 1);

    // A next process that is not found gives the export target 0.
    TFWPtr<TpdProcessIn> lost(LifeProcess(QStringLiteral("L")));
    Outgoing(lost.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("NOWHERE"));
    lost->Save();
    TFWPtr<TpdLifeDoc> orphan(NewDoc(lost->GetID()));
    // Preset to a value that is not null, so the null seen afterwards must have been written by
    // the export call.
    LifeCalls::lastTarget = TObjectID::fromInt(99);
    ASSERT_TRUE(orphan->Close());
    EXPECT_TRUE(LifeCalls::lastTarget.isNull());
}

TEST_F(FlowLifeTest, ManualExportsArePickedWhenTwoOrMoreQualify)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *first = Outgoing(a.get(), QStringLiteral("First"), 0);
    Outgoing(a.get(), QStringLiteral("Second"), 0);
    a->Save();

    // Cancelled: nothing queued, yet the document is closed.
    ui.cancel = true;
    TFWPtr<TpdLifeDoc> cancelled(NewDoc(a->GetID()));
    ASSERT_TRUE(cancelled->Close());
    // The question is asked once and carries the id of the process, not that of the document.
    EXPECT_EQ(ui.asked, QList<TObjectID>{a->GetID()});
    EXPECT_EQ(Queued(cancelled->GetID()), 0);
    // Closed rather than queued, because the status follows what was really put in the queue and
    // not which entries exist.
    EXPECT_EQ(cancelled->ProcessStatusID(), FlowStatus::Closed);

    ui.cancel = false;
    // The answer lists the ids of the chosen entries; with one of two picked, one queue row is
    // made.
    ui.answer = {first->GetID()};
    TFWPtr<TpdLifeDoc> picked(NewDoc(a->GetID()));
    ASSERT_TRUE(picked->Close());
    TFWPtr<TpdExportList> queue(TpdExportList::CreateByDoc(session, picked->GetID()));
    ASSERT_EQ(queue->GetCount(), 1);
    EXPECT_EQ(queue->Item(0)->ProcessOutID(), first->GetID());
    EXPECT_EQ(picked->ProcessStatusID(), FlowStatus::Queued);

    // An entry with Info does not count towards asking.
    ui.asked.clear();
    TFWPtr<TpdProcessIn> c(LifeProcess(QStringLiteral("C")));
    Outgoing(c.get(), QStringLiteral("Plain"), 0);
    // Two manual entries, but only the plain one counts, and one is below the two needed for a
    // question. Both are queued all the same, giving 2 rows.
    Outgoing(c.get(), QStringLiteral("WithInfo"), 0)->SetInfo(QStringLiteral("[Info]=x"));
    c->Save();
    TFWPtr<TpdLifeDoc> both(NewDoc(c->GetID()));
    ASSERT_TRUE(both->Close());
    EXPECT_TRUE(ui.asked.isEmpty());
    EXPECT_EQ(Queued(both->GetID()), 2);

    // Without an installed interface the pick counts as cancelled.
    SetFlowUI(nullptr);
    // Process A has two plain manual entries, so a pick is needed; with nobody to ask, the close
    // still succeeds and queues nothing.
    TFWPtr<TpdLifeDoc> bare(NewDoc(a->GetID()));
    ASSERT_TRUE(bare->Close());
    EXPECT_EQ(Queued(bare->GetID()), 0);
}

// A failing check is not lifted by a later passing one, so the gated export
// is neither run nor queued; without a check of operation 3 it is dropped too.
TEST_F(FlowLifeTest, GatedEntriesNeedEveryCheckToPass)
{
    struct Case
    {
        // Checks for operation 3, in the order they are added to the process.
        QStringList checks;
        bool passes;
    };
    // In the second case the failing check comes first; if the last result simply won, the gate
    // would open there.
    const Case cases[] = {{{QStringLiteral("LifePass")}, true},
                          {{QStringLiteral("LifeFail"), QStringLiteral("LifePass")}, false},
                          {{}, false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        // Rows of earlier cases are still present, so each case works with its own codes: "G0"
        // with "G0B", "G1" with "G1B" and so on.
        const QString kod = QStringLiteral("G%1").arg(n++);
        TFWPtr<TpdProcessIn> b(LifeProcess(kod + QStringLiteral("B")));
        TFWPtr<TpdProcessIn> a(LifeProcess(kod));
        // Passes, but for operation 1, so it must not open the gate. It also gives the case
        // without checks an entry whose id can be set.
        TpdProcessOut *gate = Check(a.get(), fekCheck, QStringLiteral("LifePass"), 1); // other operation
        for (const QString &check : c.checks)
            gate = Check(a.get(), fekCheck, check, 3);
        TpdProcessOut *automatic = Outgoing(a.get(), QStringLiteral("LifeExport"), 1, kod + QStringLiteral("B"));
        TpdProcessOut *manual = Outgoing(a.get(), QStringLiteral("Manual"), 0);
        // The first save stores the gate entry before other entries refer to it; the second,
        // below, stores those references.
        a->Save();
        // The gate names any stored entry; only whether it is set counts.
        automatic->SetCheckProcID(gate->GetID());
        manual->SetCheckProcID(gate->GetID());
        a->Save();
        TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));
        ASSERT_TRUE(doc->Close());
        TFWPtr<TpdFlowDocList> made(Made(doc->GetID()));
        EXPECT_EQ(made->GetCount(), c.passes ? 1 : 0);
        EXPECT_EQ(Queued(doc->GetID()), c.passes ? 1 : 0);
        // When the gate stays shut the document ends as if the process had no exports: closed,
        // with nothing made or queued.
        EXPECT_EQ(doc->ProcessStatusID(), c.passes ? FlowStatus::Queued : FlowStatus::Closed);
    }
}

TEST_F(FlowLifeTest, ChecksAndChangesRunAtTheirOperation)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    // The flag set here has to reach the check as its quiet argument, which the recorded list
    // confirms with a single true.
    Check(a.get(), fekCheck, QStringLiteral("LifePass"), 0)->SetNotStartAntiExport(1);
    // Disabled; if it ran, the result for operation 0 would turn false.
    Check(a.get(), fekCheck, QStringLiteral("LifeFail"), 0, 1);
    Check(a.get(), fekCheck, QStringLiteral("LifeFail"), 1);
    Check(a.get(), fekUpdateDoc, QStringLiteral("LifeChange"), 0)->SetInfo(QStringLiteral("no"));
    Check(a.get(), fekUpdateDoc, QStringLiteral("LifeChange"), 0)->SetInfo(QStringLiteral("yes"));
    Check(a.get(), fekUpdateDoc, QStringLiteral("LifeChange"), 2)->SetInfo(QStringLiteral("no"));
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));

    QString messages;
    EXPECT_TRUE(doc->RunChecks(0, messages));
    EXPECT_EQ(LifeCalls::calls, QStringList{QStringLiteral("pass")});
    EXPECT_EQ(LifeCalls::quiet, QList<bool>{true});
    EXPECT_FALSE(doc->RunChecks(1, messages));
    // The passing run before added nothing to the text, so only the failing check's message is in
    // it.
    EXPECT_EQ(messages, QStringLiteral("failed;"));
    LifeCalls::calls.clear();
    // No check is set up for operation 5, and that gives false, not true. A caller cannot read
    // false as proof that some check failed.
    EXPECT_FALSE(doc->RunChecks(5, messages));
    EXPECT_TRUE(LifeCalls::calls.isEmpty());

    // Unlike with checks, a failure does not settle the result: "no" returns false, "yes" still
    // runs after it, and the whole gives true.
    EXPECT_TRUE(doc->RunUpdateDocProcs(0, 42));
    EXPECT_EQ(LifeCalls::calls, (QStringList{QStringLiteral("change no"), QStringLiteral("change yes")}));
    EXPECT_EQ(LifeCalls::lastParams, QVariant(42));
    // A single failing change gives false, and so does operation 7, which has no change procedure.
    EXPECT_FALSE(doc->RunUpdateDocProcs(2, QVariant()));
    EXPECT_FALSE(doc->RunUpdateDocProcs(7, QVariant()));
}

TEST_F(FlowLifeTest, ReopenRefusalsLeaveTheDatabaseAsItWas)
{
    TFWPtr<TpdProcessIn> b(LifeProcess(QStringLiteral("B")));
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    AddEntry(a.get(), fekOpen, QStringLiteral("LifeOpen"));
    Outgoing(a.get(), QStringLiteral("LifeExport"), 1, QStringLiteral("B"));
    Outgoing(a.get(), QStringLiteral("Manual"), 0);
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("src")));
    ASSERT_TRUE(doc->Close());
    const TObjectID docID = doc->GetID();
    session->Commit();
    // Opens a freshly loaded copy, expects the given error, rolls back and then checks that the
    // rows are unchanged. An empty message stands for EAbort, which carries no text to compare.
    const auto reopenFails = [&](const QString &message) {
        TFWPtr<TpdLifeDoc> fresh(TPDObject::CreateById<TpdLifeDoc>(session, docID));
        try {
            fresh->Open();
            ADD_FAILURE() << "no error";
        } catch (const EAbort &) {
            EXPECT_TRUE(message.isEmpty());
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), message);
        }
        // Drops whatever the failed re-open had written, so the counts show the state after the
        // close: the source in status 3, two documents and one queue row.
        session->Rollback();
        EXPECT_EQ(Rows(QStringLiteral("test_flow_doc"), QStringLiteral("status = 3")), 1);
        EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 2);
        EXPECT_EQ(Rows(QStringLiteral("flow_export")), 1);
    };

    // Only the exported document has status 5. Moved to 2 it is no longer freshly imported, so the
    // source may not be re-opened. Each change is undone before the next case, so that one fails
    // for its own reason.
    Direct(QStringLiteral("update test_flow_doc set status = 2 where status = 5"));
    reopenFails(QStringLiteral("Документ Процесс B имеет статус отличный от импортирован."));
    Direct(QStringLiteral("update test_flow_doc set status = 5 where status = 2"));

    // The class name is read from the target process: first a name that is not registered, then a
    // registered class that is not a flow document.
    Direct(QStringLiteral("update flow_process_in set pd_class = 'TpdNoSuchDoc' where kod = 'B'"));
    reopenFails(QStringLiteral("Класс TpdNoSuchDoc не найден"));
    Direct(QStringLiteral("update flow_process_in set pd_class = 'TpdProcessIn' where kod = 'B'"));
    reopenFails(QStringLiteral("Класс TpdProcessIn должен наследоваться от TpdFlowDoc."));
    Direct(QStringLiteral("update flow_process_in set pd_class = 'TpdLifeDoc' where kod = 'B'"));

    // Re-opening resolves the next process again by its code, so a code that no longer matches is
    // an error here, whereas a close only passes a null target.
    Direct(QStringLiteral("update flow_process_out set kod_next_process = 'GONE' where kod_next_process = 'B'"));
    reopenFails(QStringLiteral("Не найден бизнес процесс по коду следующего б/п"));
    Direct(QStringLiteral("update flow_process_out set kod_next_process = 'B' where kod_next_process = 'GONE'"));

    // A static switch shared by all documents of the class, so it has to be set back for the cases
    // and tests that follow.
    TpdLifeDoc::Reopenable = false;
    reopenFails(QString());
    TpdLifeDoc::Reopenable = true;

    // An aborting open procedure changes nothing.
    Direct(QStringLiteral("update flow_process_out set proc_export = 'LifeOpenAbort' where proc_export = 'LifeOpen'"));
    TFWPtr<TpdLifeDoc> kept(TPDObject::CreateById<TpdLifeDoc>(session, docID));
    // An abort by the open procedure is silent: no exception is thrown, and the document simply
    // stays queued with its queue row.
    kept->Open();
    EXPECT_EQ(kept->ProcessStatusID(), FlowStatus::Queued);
    EXPECT_EQ(Queued(docID), 1);
}

TEST_F(FlowLifeTest, ReopenRemovesQueueOfAnEntryNoLongerExporting)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TpdProcessOut *entry = Outgoing(a.get(), QStringLiteral("Manual"), 0);
    a->Save();
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));
    ASSERT_TRUE(doc->Close());
    ASSERT_EQ(Queued(doc->GetID()), 1);
    entry->SetDisable(1); // the entry no longer exports; its queue row stays
    a->Save();
    // The queue is cleared for the document as a whole; going only through the enabled entries
    // would leave this row behind.
    doc->Open();
    EXPECT_EQ(Queued(doc->GetID()), 0);
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    doc->Open(); // nothing on status 1
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(FlowLifeTest, ConditionChangeOnIdleDocumentIsLogged)
{
    TFWPtr<TpdProcessIn> logged(LifeProcess(QStringLiteral("A"), true));
    TFWPtr<TpdProcessIn> plain(LifeProcess(QStringLiteral("P")));
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, name) values (77, 'Оплачен')"));
    TFWPtr<TpdLifeDoc> doc(NewDoc(logged->GetID()));
    TFWPtr<TpdLifeDoc> other(NewDoc(plain->GetID()));
    // The document is in work, so the new condition is logged at once as change type 1, before any
    // explicit log call.
    doc->SetConditionID(TObjectID::fromInt(77));
    other->SetConditionID(TObjectID::fromInt(77));
    // The process of this document is not a logged one, so neither the condition nor this call
    // leaves a line.
    TpdFlowDocLog::AddForDoc(other.get(), 9, QStringLiteral("печать"));
    TpdFlowDocLog::AddForDoc(doc.get(), 9, QStringLiteral("печать"));

    TFWPtr<TpdFlowDocLogList> log(
        TpdFlowDocLogList::CreateByDoc(session, doc->GetID(), QStringLiteral("TEST_FLOW_DOC")));
    ASSERT_EQ(log->GetCount(), 2);
    EXPECT_EQ(log->Item(0)->ChangeType()->ValueIndex(), 1);
    EXPECT_EQ(log->Item(0)->Condition(), QStringLiteral("Оплачен"));
    EXPECT_TRUE(log->Item(0)->Info().endsWith(QStringLiteral("\r\nОплачен")));
    // AddForDoc stores the text as given, without the process name and document info seen in the
    // condition line.
    EXPECT_EQ(log->Item(1)->Info(), QStringLiteral("печать"));
    EXPECT_EQ(log->Item(1)->Status(), 1);
    EXPECT_EQ(log->Item(1)->TableName(), QStringLiteral("TEST_FLOW_DOC"));
    TFWPtr<TpdFlowDocLogList> none(
        TpdFlowDocLogList::CreateByDoc(session, other->GetID(), QStringLiteral("TEST_FLOW_DOC")));
    EXPECT_EQ(none->GetCount(), 0);

    // Without a log-in the user name stays empty.
    SetSessionUser(nullptr);
    user = nullptr;
    doc->WriteDocLog(5, QStringLiteral("x"), 1, QString());
    TFWPtr<TpdFlowDocLogList> after(
        TpdFlowDocLogList::CreateByDoc(session, doc->GetID(), QStringLiteral("TEST_FLOW_DOC")));
    ASSERT_EQ(after->GetCount(), 3);
    // The two earlier lines are still there, so the new one has index 2.
    EXPECT_TRUE(after->Item(2)->UserName().isEmpty());
}

TEST_F(FlowLifeTest, ImportedCopyTakesStatusFiveAndNoProcess)
{
    // With the status row gone, the name found at the end shows that copying creates it again when
    // it is needed.
    Direct(QStringLiteral("delete from process_status where id = 5"));
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> source(NewDoc(a->GetID()));
    TFWPtr<TpdLifeDoc> copy(New<TpdLifeDoc>());
    // Set beforehand, so the null process checked below is the work of the copy and not just the
    // default.
    copy->SetFlowProcessInID(a->GetID());
    copy->CopySubObjects(source.get(), source->metaObject(), true, false);
    EXPECT_TRUE(copy->FlowProcessInID().isNull());
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(copy->ProcessStatusName(), QStringLiteral("Импортирован"));
    EXPECT_EQ(source->FlowProcessInID(), a->GetID());
    // Copying only reads the source: it keeps its process and must not be marked as changed.
    EXPECT_FALSE(source->GetModified());
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select name from process_status where id = 5")).toString(),
              QStringLiteral("Импортирован"));
}

// The check script runs from the disk and from the packed store.
TEST_F(FlowLifeTest, CheckAllScriptShowsItsRows)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID(), QStringLiteral("без суммы")));
    // The script does not return rows itself; it builds the text of a query from DocID, and the
    // rows of that query are what the user sees.
    const QString script =
        QStringLiteral("Result := 'select info, num from test_flow_doc where test_flow_doc_id = ' + DocID;");

    // Without the script nothing is shown.
    PackedMode = false;
    // Starts out empty, so the first run finds no script and must stay silent instead of failing.
    QTemporaryDir folder;
    const QString savedFolder = ReportsFolder;
    ReportsFolder = folder.path();
    doc->RunCheckAllSql();
    EXPECT_TRUE(ui.messages.isEmpty());

    // On disk the table folder is in lower case with forward slashes, while the key of the packed
    // store below uses upper case and backslashes.
    QDir(folder.path()).mkpath(QStringLiteral("SQL/test_flow_doc"));
    QFile file(folder.filePath(QStringLiteral("SQL/test_flow_doc/CheckAll.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    doc->RunCheckAllSql();
    ReportsFolder = savedFolder;
    PackedMode = true;
    // A fixed heading, an empty line and then the info value of the row; the selected num does not
    // show up in the text.
    const QString expected = QStringLiteral("Внимание!!! Проверьте документ!!!\r\n\r\nбез суммы");
    EXPECT_EQ(ui.messages, QStringList{expected});

    const QString key = QStringLiteral("SQL\\TEST_FLOW_DOC\\CheckAll.sql");
    // Writes a pack with one script and loads it into the shared store. ASSERT_TRUE needs a
    // function without a result and leaves only this lambda when it fails.
    const auto loadPack = [&](const QString &text) {
        QFile pack(folder.filePath(QStringLiteral("check.bin")));
        ASSERT_TRUE(pack.open(QIODevice::WriteOnly));
        pack.write(TKorvelBin::Pack({{key, text}}));
        pack.close();
        KorvelBin().LoadFromFile(pack.fileName());
    };
    loadPack(script);
    ui.messages.clear();
    // The packed mode is on again, so this run takes the script from the store and must give the
    // same message as the one from disk.
    doc->RunCheckAllSql();
    loadPack(QString()); // removes the key again
    EXPECT_EQ(ui.messages, QStringList{expected});
}

// --- entry tools ---

TEST_F(FlowLifeTest, MakingEntriesNeedsAFinishedDocument)
{
    TFWPtr<TpdProcessIn> a(LifeProcess(QStringLiteral("A")));
    TFWPtr<TpdLifeDoc> doc(NewDoc(a->GetID()));
    // In work and imported are both refused, with the same message, and the empty call list
    // afterwards shows that this happens before any procedure runs.
    for (TObjectID status : {FlowStatus::InWork, FlowStatus::Imported}) {
        doc->SetProcessStatusID(status);
        try {
            TpdFlowTools::MakeEntries(doc.get(), QString());
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("С документом не завершена работа.Невозможно сформировать проводки"));
        }
    }
    EXPECT_TRUE(LifeCalls::calls.isEmpty());

    // A posted document has its entries removed first, then made again.
    doc->SetProcessStatusID(FlowStatus::Posted);
    // The removal procedure sets its abort flag, yet making entries goes on. It sees status 2, so
    // the document is still posted when its entries are removed.
    TpdFlowTools::MakeEntries(doc.get(), QStringLiteral("инфо"));
    EXPECT_EQ(LifeCalls::calls, (QStringList{QStringLiteral("OpenForWire 2"), QStringLiteral("ExportNew инфо")}));
    EXPECT_EQ(LifeCalls::lastTarget, a->GetID());

    LifeCalls::calls.clear();
    // The stub for making entries has set the document back to posted, so the removal sees status
    // 2 again. The closed status is then saved, which is why the document is not modified.
    TpdFlowTools::DeleteEntries(doc.get());
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_FALSE(doc->GetModified());
    EXPECT_EQ(LifeCalls::calls, QStringList{QStringLiteral("OpenForWire 2")});
}

// Tests the matcher directly on a small object with one name, without the fixture or a database.
TEST(FlowConditionTest, MatchConditionRules)
{
    struct Case
    {
        const char *condition;
        const char *value;
        bool match;
    };
    // An empty condition matches everything, comparison is by whole value and case, and semicolons
    // separate alternatives. With a star, the text before it may stand anywhere and the text after
    // it is ignored: "ab*zz" matches "xab", but "*ab" has nothing before the star and matches
    // nothing here. An empty operand stands for an empty value, so "[Name]!=" is true only for "x"
    // and not for "".
    const Case cases[] = {
        {"", "anything", true},        {"[Name]=abc", "abc", true},     {"[Name]=abc", "ABC", false},
        {"[Name]=abc", "abcd", false}, {"[Name]=x;abc;y", "abc", true}, {"[Name]=x;y", "abc", false},
        {"[Name]=ab*", "xabz", true},  {"[Name]=ab*zz", "xab", true},   {"[Name]=*ab", "ab", false},
        {"[Name]!=abc", "abc", false}, {"[Name]!=abc", "abd", true},    {"[Name]!=", "", false},
        {"[Name]!=", "x", true},       {"[Name]=", "", true},           {"[Name]=x;ab*", "cab", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        TFWPtr<TPickObject> obj(TPickObject::CreateWithNames(nullptr, {QString::fromUtf8(c.value)}));
        // The value is printed as well, because several rows share one condition and the trace
        // alone would not tell them apart.
        EXPECT_EQ(TpdFlowTools::MatchCondition(QString::fromUtf8(c.condition), obj.get()), c.match) << c.value;
    }
}
