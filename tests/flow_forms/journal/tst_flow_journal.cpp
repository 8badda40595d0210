// The document journal on documents of a test class in an embedded
// database: its list condition, the commands through the operations
// controller, the open rule, printing alone and together, and the commands of
// states, processes, statuses, entries and procedure runs with their refusals.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "journal/flow_journal.h"
#include "document/flow_pd_export.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "tree/shell_task_tree.h"
#include "shell_tree.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

// What the journal gave the last controller it ran.
struct TOperationRecord
{
    // Stays -1 until a controller is run, so a test that resets the record can tell a command that
    // stopped early from one that reached the controller.
    int Kind = -1;
    bool ByIdentifier = false;
    TObjectID ProcessInID;
    TObjectID DocumentID;
    // A borrowed pointer: the record neither owns nor copies the object, so it may be read just as
    // long as the journal's list keeps that object.
    TPDObject *ContextObject = nullptr;
    bool AutoCommit = false;
    bool NoCloseAfterEdit = false;
    // Keeps whether a list was set on the controller, not the list itself, so the record holds no
    // pointer to it.
    bool HasList = false;
    TFormTreeNode *TreeNode = nullptr;
};

// The journal's controller, recording its fields as the run starts.
class TRecordingOperations : public TProcOperationsDoc
{
public:
    // The record is held by reference and must outlive the controller. The journal passes its
    // static Ran, which satisfies this.
    explicit TRecordingOperations(TOperationRecord &record)
        : TProcOperationsDoc(TListGeneration::CxGrid()), m_record(record)
    {}
    // The fields are copied before the base call, so the record shows what the journal set and not
    // what the base made of it. It is also filled when the base then throws, which the test of a
    // row without a process relies on.
    void AdjustOperation() override
    {
        // The values are positional and must follow the field order of TOperationRecord. Swapping
        // two neighbours of one type, such as ProcessInID and DocumentID, would still compile and
        // give wrong records.
        m_record = {Kind,       ByIdentifier,     ProcessInID,     DocumentID, ContextObject,
                    AutoCommit, NoCloseAfterEdit, List != nullptr, TreeNode};
        TProcOperationsDoc::AdjustOperation();
    }

private:
    TOperationRecord &m_record;
};

// The journal under test. It binds the list to the test document class and replaces the operations
// controller with the recording one. Its two static members are the switches and results that
// tests reach without going through the form.
class TFormOpJournal2 : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormOpJournal2, TFormFlowcxDoc2)

public:
    explicit TFormOpJournal2(QWidget *owner = nullptr) : TFormFlowcxDoc2(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
        AddDesignedColumn(QStringLiteral("Info"), QStringLiteral("Info"));
    }
    // The tree number shows up in the expectations: the state picker is asked with the filter
    // 6021,0,0, and a state made for 6022 must be missing from this journal.
    static int GetTreeID() { return 6021; }
    // Reads the static flag on each call, so one class stands for both a journal that prints
    // together and one that does not.
    bool PrintSelectedTogether() override { return Together; }
    bool GetNoCloseAfterEdit() override { return true; }
    std::unique_ptr<TProcOperationsDoc> GetOperationsClass() override
    {
        // A new controller is made per call and all of them write to the same Ran, so Ran
        // describes the last run.
        return std::make_unique<TRecordingOperations>(Ran);
    }
    // Static because the form is built by CreateWithParams through its class. Both members outlive
    // a form and carry over between tests, hence their reset in SetUp.
    static inline bool Together = false;
    static inline TOperationRecord Ran;
};

namespace {

// Procedure runs by hand: the documents and processes they were given.
QStringList procsRun;
// Notes the document and the process it was given, for example "open 1 <process>". The bool
// reference is left as the caller set it.
void RecordOpen(TpdFlowDoc *doc, bool &, TObjectID process)
{
    procsRun << QStringLiteral("open %1 %2").arg(IDToStr(doc->GetID()), IDToStr(process));
}
bool RecordClose(TpdFlowDoc *doc, bool &, TObjectID process)
{
    procsRun << QStringLiteral("close %1 %2").arg(IDToStr(doc->GetID()), IDToStr(process));
    return true;
}
// Changes and saves the document before throwing, so that there is written work to undo. A test
// that then finds no row with this info has seen the rollback and not merely an early stop.
bool FailClose(TpdFlowDoc *doc, bool &, TObjectID)
{
    static_cast<TpdOpDoc *>(doc)->SetInfo(QStringLiteral("изменен"));
    doc->Save();
    throw Exception(QStringLiteral("Закрытие не удалось"));
}

int exportsRun = 0;
// Counts its calls and returns a null identifier. The counter is global, so a test sets it to zero
// before the run it measures.
TObjectID RecordExport(TDMSession *, const QString &, TPDObject *, TObjectID, TObjectID, TpdProcessOut *)
{
    ++exportsRun;
    return TObjectID();
}
// The export counterpart of FailClose: the document is saved first and the exception comes after,
// which makes a lacking rollback visible in the table.
TObjectID FailExport(TDMSession *, const QString &, TPDObject *doc, TObjectID, TObjectID, TpdProcessOut *)
{
    static_cast<TpdOpDoc *>(doc)->SetInfo(QStringLiteral("изменен"));
    doc->Save();
    throw Exception(QStringLiteral("Выгрузка не удалась"));
}

} // namespace

class FlowJournalTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The initializer of a function-local static runs once in the process, so the factories
        // get each name a single time however many tests call this method.
        static const bool registered = [] {
            // The book form may already be registered by another user of the same form registry,
            // so it is looked up before being added.
            if (!FindFormClass(QStringLiteral("TFormPickBook")))
                RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("RecordExport"), RecordExport);
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("FailExport"), FailExport);
            TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("RecordOpen"), RecordOpen);
            TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("RecordClose"), RecordClose);
            TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("FailClose"), FailClose);
            return true;
        }();
        Q_UNUSED(registered);
    }

    // The base is set up first, then the recorders are put in place of the real services. The
    // statics are cleared here because values from the previous test would otherwise still be in
    // them.
    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The address of the current services has to be taken before the next line replaces them;
        // TearDown puts it back.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
        print.Install();
        TFormOpJournal2::Together = false;
        TFormOpJournal2::Ran = {};
        procsRun.clear();
    }

    // The journal goes first, while its params, the session and the recorders still exist. The
    // base is torn down last, after the hook and the picker services have been restored.
    void TearDown() override
    {
        journal.reset();
        // Some tests put a state on the node's tree object. It is cleared here as well, so a test
        // that stopped at a failed assertion does not leave its filter behind.
        if (TpdTree *own = TShellTaskTree::TreeOf(node))
            own->SetConditionID(TObjectID());
        // A test's hook may capture its local variables by reference. Those are gone by now, so
        // the hook must not stay installed.
        SetProcessAccountingOpsHook(nullptr);
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    // Creates the journal on the test node and shows it. Each call destroys the previous journal,
    // so form pointers, grids and actions obtained from an earlier call are invalid afterwards.
    TFormOpJournal2 *Open()
    {
        // The old journal was created with a pointer to the old params, so it has to go before the
        // next line replaces them.
        journal.reset();
        params = std::make_unique<TParamsCxGrid>();
        params->TreeNode = node;
        journal.reset(
            TFormBaseDB::CreateWithParams(TFormOpJournal2::Class(), params.get(), QStringLiteral("DEF"), session));
        auto *form = static_cast<TFormOpJournal2 *>(journal.get());
        // The unique_ptr owns the form. With delete-on-close left on, closing the window would
        // delete it a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->show();
        return form;
    }

    // Selects the rows of the identifiers (in that order).
    static void Select(TFormOpJournal2 *form, const QList<int> &ids)
    {
        // Only the selection is changed here; the current row stays where it was. Tests that
        // depend on the current row call LocateID besides, and some set the two to different rows
        // on purpose.
        TGridView *grid = form->Grid();
        grid->ClearSelection();
        for (int id : ids) {
            for (int row = 0; row < form->ListController().GridDataSet()->RecordCount(); ++row) {
                // RowID counts rows of the dataset, while the view may be sorted or filtered. The
                // row is therefore mapped from the source model to the view's model before it is
                // selected.
                if (form->ListController().RowID(row).toInt() == id)
                    grid->Table()->selectionModel()->select(
                        grid->Model()->index(
                            grid->Model()->mapFromSource(grid->Model()->sourceModel()->index(row, 0)).row(), 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

    // The identifiers are sorted, so comparisons check which documents are shown and do not depend
    // on the order of the list.
    static QList<int> Ids(TFormOpJournal2 *form)
    {
        QList<int> ids;
        for (int row = 0; row < form->ListController().GridDataSet()->RecordCount(); ++row)
            ids << form->ListController().RowID(row).toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The journal's list script and column file: the journal opens in SQL mode.
    void WriteSQLList()
    {
        UseDiskReports();
        // The script builds the query text and puts the journal's filter after "where". The quoted
        // aliases give the columns the exact mixed-case names the grid looks for, such as
        // ProcessStatusID and ConditionID.
        WriteShared(QStringLiteral("FormSettings/TFormOpJournal2/0.sql"),
                    QStringLiteral("Result := 'select id as \"ID\", status as \"ProcessStatusID\", "
                                   "flow_process_in_id as \"FlowProcessInID\", condition_id as \"ConditionID\", "
                                   "info as \"Info\", owner as \"OWNER\" from test_op_doc where ' + GetFilterStr + "
                                   "' order by id';"));
        WriteShared(QStringLiteral("FormSettings/TFormOpJournal2/TFormOpJournal2.column"),
                    QStringLiteral("1\tИнфо\tInfo\t100\t\t0\t1\t0\n"));
    }

    // A procedure entry of the kind on the test process, running the procedure.
    TObjectID NewEntry(int kind, const QString &proc)
    {
        // The entry is created in the process's own list and stored by saving the process, not by
        // a save of its own.
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processID));
        auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        entry->TypeObject()->SetValueIndex(kind);
        entry->SetProcExport(proc);
        entry->SetName(proc);
        process->Save();
        // The commit and the cleared caches make the code under test read the process again, with
        // its new entry, instead of using a copy loaded earlier.
        session->Commit();
        session->ClearCaches();
        return entry->GetID();
    }

    // Returns the message of the Exception the call threw, or an empty string when it threw
    // nothing, so comparing with a message also proves that there was a refusal. Exceptions of
    // other types pass through and fail the test.
    static QString ErrorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    PrintRecorder print;
    std::unique_ptr<TParamsCxGrid> params;
    // Declared after params because members are destroyed in reverse order: the journal then goes
    // before the params it was created with.
    std::unique_ptr<TFormBaseDB> journal;
};

// Runs one open journal through three forms of its condition, by the node's processes, by the
// node's state and by the clone's ancestors, and checks each time both the text and the documents
// shown.
TEST_F(FlowJournalTest, TheListConditionFollowsTheNode)
{
    // A second node with its own process and document.
    TpdTree *own = TShellTaskTree::TreeOf(node);
    ASSERT_NE(own, nullptr);
    const TObjectID other = NewProcess(QStringLiteral("OTHER"), QStringLiteral("Чужой"));
    // Moves the other process to the parent node. Document 2 is thereby outside this node's own
    // list but inside the list of a clone, which also takes the nodes above.
    Direct(QStringLiteral("update flow_process_in set tree_id = %1 where id = %2")
               .arg(IDToStr(own->ParentID()), IDToStr(other)));
    session->Commit();
    StoredDoc(1);
    StoredDoc(2, 1, QStringLiteral("d"), other);
    NewState(70, QStringLiteral("Согласован"), 0, 0);
    StoredDoc(3);
    Direct(QStringLiteral("update test_op_doc set condition_id = 70 where id = 3"));
    session->Commit();

    TFormOpJournal2 *form = Open();
    const QString processes = QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where "
                                             "tree_id = ") +
                              IDToStr(node->ID()) + QStringLiteral(")");
    EXPECT_TRUE(form->ListController().WhereCondition().endsWith(processes))
        << form->ListController().WhereCondition().toStdString();
    // Documents 1 and 3 use the node's process. Document 3 has a state, which makes no difference
    // as long as the node has none.
    EXPECT_EQ(Ids(form), (QList<int>{1, 3}));

    // A node with a state shows the documents in that state only.
    own->SetConditionID(TObjectID::fromInt(70));
    // The state is set on the tree object in memory. The condition follows at once, but the rows
    // change only with this refresh.
    form->RefreshExecute(true);
    EXPECT_TRUE(form->ListController().WhereCondition().endsWith(QStringLiteral(" and condition_id=70")));
    EXPECT_FALSE(form->ListController().WhereCondition().contains(QStringLiteral("tree_id =")));
    EXPECT_EQ(Ids(form), QList<int>{3});
    // The state has to be cleared before the next step, since it takes the place of the process
    // condition checked there.
    own->SetConditionID(TObjectID());

    // A clone takes the processes of the node and the nodes above it from the script.
    Direct(QStringLiteral("update tree set is_clone = 1 where tree_id = ") + IDToStr(node->ID()));
    session->Commit();
    // The clone flag was written directly to the table, so the cached node has to be dropped for
    // it to be noticed.
    session->ClearCaches();
    const QString script = QStringLiteral(" and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id "
                                          "in (") +
                           own->GetAncestorIds() + QStringLiteral("))");
    EXPECT_TRUE(form->ListController().WhereCondition().endsWith(script))
        << form->ListController().WhereCondition().toStdString();
    form->RefreshExecute(true);
    // Document 2 joins the list because its process hangs on the parent, which is among the
    // ancestor identifiers.
    EXPECT_EQ(Ids(form), (QList<int>{1, 2, 3}));
}

// Checks the layout first as administrator, then reopens the journal as an accountant to compare
// which commands are visible.
TEST_F(FlowJournalTest, LayoutStatusItemsStatesAndRoleItems)
{
    NewState(71, QStringLiteral("Новый"), 0, 0);
    // The last argument ties this state to tree 6022, so it must not turn up among the items of a
    // journal on 6021.
    NewState(72, QStringLiteral("Чужой узел"), 0, 0, 0, 6022);
    TFormOpJournal2 *form = Open();
    TGridView *grid = form->Grid();
    const TGridColumn &status = grid->Column(grid->FindColumn(QStringLiteral("ProcessStatusID")));
    EXPECT_EQ(status.Caption, QStringLiteral("Ст."));
    // An assertion that ends the test, because the next lines read item 4 and would go past the
    // end of a shorter list.
    ASSERT_EQ(status.Items.size(), 6);
    EXPECT_EQ(status.Items.at(4).Text, QStringLiteral("Импортирован"));
    EXPECT_EQ(status.Items.at(4).ImageIndex, 0);
    QStringList states;
    for (const TGridLookupItem &item : grid->Column(grid->FindColumn(QStringLiteral("ConditionID"))).Items)
        states << item.Text;
    EXPECT_TRUE(states.contains(QStringLiteral("Новый")));
    EXPECT_FALSE(states.contains(QStringLiteral("Чужой узел"))) << "only the states of the journal's node";
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("ID"))).FooterSummary, TGridSummaryKind::Count);
    EXPECT_EQ(form->Action(QStringLiteral("qrbSave"))->text(), QStringLiteral("Статус"));
    // No drag starts right after a double click until the mouse has left the view.
    QWidget *view = grid->Table()->viewport();
    // The events go to the table's viewport, the widget that receives mouse input in an item view,
    // and not to the table itself.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &doubleClick);
    EXPECT_FALSE(form->DragAllowed());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view, &leave);
    EXPECT_TRUE(form->DragAllowed());
    // The administrator sees the log; the entries are for accountants.
    EXPECT_TRUE(form->Action(QStringLiteral("btLog"))->isVisible());
    EXPECT_FALSE(form->Action(QStringLiteral("btMakeEntries"))->isVisible());

    LogInAs(QStringLiteral("BUH"));
    // The recording pickers are installed again after the login, so the check at the end sees
    // whatever the new user's journal asks for.
    SetReferenceFormServices(&pickers);
    form = Open();
    EXPECT_FALSE(form->Action(QStringLiteral("btLog"))->isVisible());
    EXPECT_TRUE(form->Action(QStringLiteral("btMakeEntries"))->isVisible());
    // A non-administrator's Shift+L does nothing.
    StoredDoc(1);
    form->RefreshExecute(true);
    form->Action(QStringLiteral("btLog"))->trigger();
    // An empty record proves that triggering the log command opened no list, although there is a
    // document in the journal.
    EXPECT_TRUE(pickers.asked.isEmpty());
}

// Uses three documents with statuses 1, 2 and 5, that is in work, closed and imported, to show how
// the selection's statuses decide what one status command does.
TEST_F(FlowJournalTest, CommandsRunTheControllerWithTheirKinds)
{
    StoredDoc(5);
    StoredDoc(6, 2);
    StoredDoc(7, 5);
    TFormOpJournal2 *form = Open();
    // "Статус" on a closed and an in-work document refuses.
    Select(form, {5, 6});
    EXPECT_EQ(ErrorOf([&] { form->StatusExecute(); }), QStringLiteral("Разные статусы"));
    EXPECT_EQ(Status(5), 1);
    // On imported and in-work documents it finishes work with both.
    Select(form, {5, 7});
    // One answer is prepared for two documents: the question is asked once for the whole
    // selection, as the list with a single question confirms.
    dialogs.answers = {mrYes};
    form->StatusExecute();
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});
    EXPECT_EQ(Status(5), 2);
    EXPECT_EQ(Status(7), 2);
    // On closed ones it resumes work.
    Select(form, {6});
    dialogs.answers = {mrYes};
    form->StatusExecute();
    EXPECT_EQ(Status(6), 1);

    // Delete through the controller asks its own question.
    form->ListController().LocateID(6);
    // The recorded questions add up over the test, so they are cleared to see the one from delete
    // alone.
    dialogs.questions.clear();
    dialogs.answers = {mrYes};
    form->RunAction(TFormBaseCxGrid::TListAction::Delete, form);
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Удалить запись?")});
    // Three documents were stored and one is deleted, which leaves 2. The document added below
    // brings the list back to 3.
    EXPECT_EQ(Count(), 2);

    // Add shows the process's card; the journal does not close after it.
    const bool added = RunWithModal<TFormBaseDB, bool>(Confirm, [&] {
        // The card is modal and blocks this call, so Confirm is handed to RunWithModal to act on
        // the card while it is open.
        form->RunAction(TFormBaseCxGrid::TListAction::Insert, form);
        return true;
    });
    EXPECT_TRUE(added);
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки' and status = 1")), 1);
    EXPECT_EQ(form->ListController().GridDataSet()->RecordCount(), 3);
}

// Opens documents of statuses 1, 2 and 5 in turn and reads the mode from the card itself: edit,
// view and edit.
TEST_F(FlowJournalTest, TheOpenRuleEditsViewsOrTakesOverAnImportedDocument)
{
    StoredDoc(1);
    StoredDoc(2, 2);
    StoredDoc(3, 5);
    TFormOpJournal2 *form = Open();
    struct Case
    {
        int id;
        int mode;
    };
    for (const Case &c : {Case{1, emEdit}, Case{2, emView}, Case{3, emEdit}}) {
        SCOPED_TRACE(c.id);
        form->ListController().LocateID(c.id);
        // With no selection left, the command works on the current row set by LocateID, so each
        // pass opens exactly one document.
        form->Grid()->ClearSelection();
        // If no card appears the mode stays -1, which matches neither expected mode and fails the
        // check.
        int mode = -1;
        // The taken-over document stays in work once its card is confirmed.
        RunWithModal<TFormBaseDB, bool>(
            [&](TFormBaseDB *card) {
                mode = card->GetEditMode();
                if (c.id == 3)
                    Confirm(card);
                else
                    card->done(erCancelled);
            },
            [&] {
                form->OpenSelectedDocuments();
                return true;
            });
        EXPECT_EQ(mode, c.mode);
    }
    EXPECT_EQ(Status(3), 1) << "the imported document was taken into work";

    // An imported document another user holds: the lock message, nothing else.
    Direct(QStringLiteral("update test_op_doc set status = 5 where id = 3"));
    session->Commit();
    form->RefreshExecute(true);
    // The second user needs a session of its own, since the lock has to belong to someone other
    // than the journal's session. It is declared before the held document so that the document is
    // released first.
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> held(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(3)));
    // Without this lock the rest would open a modal card with nobody to close it, so the test
    // stops here if it was not obtained.
    ASSERT_EQ(held->Lock(), int(lrLocked));
    form->ListController().LocateID(3);
    dialogs.messages.clear();
    form->OpenSelectedDocuments();
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(Status(3), 5);
    other->Rollback();
}

// The print recorder notes each call as text. The selected rows and the current row differ on
// purpose, so the text shows which of them was used.
TEST_F(FlowJournalTest, PrintingAloneAndTogether)
{
    NewState(73, QStringLiteral("Напечатан"), TpdCondition::tcPrinted, 0);
    StoredDoc(1);
    StoredDoc(2);
    StoredDoc(3);
    TFormOpJournal2 *form = Open();
    // A journal that does not print together turns multi-selection off.
    form->SetMultiSelect(true);
    Select(form, {1, 2});
    // Rows 1 and 2 are selected, yet the current row is 3. The expected call names 3, and document
    // 3 alone gets the printed state.
    form->ListController().LocateID(3);
    form->PrintDocuments(false, 0, false);
    EXPECT_FALSE(form->GetMultiSelect());
    ASSERT_EQ(print.calls, QStringList{QStringLiteral("one 3 child 1 extra 0/0 params '' entry 0")});
    session->Commit();
    EXPECT_EQ(Count(QStringLiteral("condition_id = 73")), 1);
    EXPECT_EQ(Count(QStringLiteral("condition_id = 73 and id = 3")), 1);

    // Printing together: the ids of the selected rows, the state for the current document only.
    Direct(QStringLiteral("update test_op_doc set condition_id = null"));
    // The state is taken off every document first, so the counts below measure the second print
    // alone.
    session->Commit();
    TFormOpJournal2::Together = true;
    // Opened again after the flag change. The earlier form has multi-selection off and is
    // destroyed by this call.
    form = Open();
    form->SetMultiSelect(true);
    form->ListController().LocateID(2);
    Select(form, {1, 2});
    print.calls.clear();
    form->PrintDocuments(true, 1, false);
    // The call carries the current document 2 and the selected identifiers [1,2]. Both are
    // printed, but the counts below find the printed state on document 2 and nowhere else.
    EXPECT_EQ(print.calls, QStringList{QStringLiteral("together 2 [1,2] child 0 extra 1/1")});
    session->Commit();
    EXPECT_EQ(Count(QStringLiteral("condition_id = 73")), 1);
    EXPECT_EQ(Count(QStringLiteral("condition_id = 73 and id = 2")), 1);

    // The PDF action prints with the extra 1.
    print.calls.clear();
    // Without a selection the action falls back to the current row, document 2, and prints it
    // alone even though this journal can print together.
    form->Grid()->ClearSelection();
    form->Action(QStringLiteral("aExportPdf"))->trigger();
    EXPECT_EQ(print.calls, QStringList{QStringLiteral("one 2 child 1 extra 1/1 params '' entry 0")});
}

TEST_F(FlowJournalTest, StateChangeSkipsBlockedDocumentsWithTheBalloon)
{
    // The final argument 1 is what sets this state apart from the one below: a document in it
    // refuses a change of state.
    NewState(74, QStringLiteral("Закрыт для изменений"), 0, 0, 1);
    NewState(75, QStringLiteral("Согласован"), 0, 0);
    StoredDoc(1);
    StoredDoc(2);
    StoredDoc(3);
    Direct(QStringLiteral("update test_op_doc set condition_id = 74 where id = 2"));
    session->Commit();
    TFormOpJournal2 *form = Open();
    Select(form, {1, 2, 3});
    // The pickers answer by the number of the list asked for, so this prepares state 75 as the
    // user's choice in list 1030.
    pickers.answers[1030] = 75;
    form->ConditionExecute();
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("1030 key ID list 1 filter 6021,0,0 commit")});
    EXPECT_EQ(hints, QStringList{QStringLiteral("Изменение состояния: Изменение состояния запрещено")});
    // Committed: a rollback keeps it.
    session->Rollback();
    // Documents 1 and 3 move to state 75, which gives 2, while the blocked document 2 keeps state
    // 74. One refusal does not stop the others.
    EXPECT_EQ(Count(QStringLiteral("condition_id = 75")), 2);
    EXPECT_EQ(Count(QStringLiteral("condition_id = 74 and id = 2")), 1);
}

// Checks the commands that open reference lists by the text each request leaves in the recorder:
// list number, key, list kind, filter and flags.
TEST_F(FlowJournalTest, ProcessChangeLogAndBooksAskTheirLists)
{
    const TObjectID second = NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"));
    StoredDoc(1);
    TFormOpJournal2 *form = Open();
    form->ListController().LocateID(1);
    pickers.answers[6032] = QVariant(IDToStr(second));
    form->ChangeProcessExecute();
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("6032 key ID list 19 filter TpdOpDoc commit read-only")});
    EXPECT_EQ(Count(QStringLiteral("flow_process_in_id = ") + IDToStr(second)), 1);

    // The process keeps no log.
    pickers.asked.clear();
    // The refusal comes before any list is opened. Logging is then switched on in the table, and
    // the caches are cleared so the process is read with its new setting.
    EXPECT_EQ(ErrorOf([&] { form->LogExecute(); }), QStringLiteral("По данной б/о лог не ведется"));
    Direct(QStringLiteral("update flow_process_in set is_loged = 1"));
    session->Commit();
    session->ClearCaches();
    form->LogExecute();
    form->PrintLogExecute();
    form->ProcessListExecute();
    // Three commands leave three requests in the order they were called. The log is filtered by
    // document and table name, the print log by the document alone, and the process list by the
    // node's number and name.
    EXPECT_EQ(pickers.asked,
              (QStringList{QStringLiteral("1022 key ID;TableName list 1 filter 1,TEST_OP_DOC commit read-only"),
                           QStringLiteral("1025 key ID list 1 filter 1 read-only"),
                           QStringLiteral("6032 key  list 16 filter ") + IDToStr(node->ID()) + QLatin1Char(',') +
                               node->Name() + QStringLiteral(" commit")}));
}

// Logging is switched on in the table before the journal opens. The picked status 2 must then
// arrive both in the document and, as text, in its log row.
TEST_F(FlowJournalTest, StatusChangeByTheAdministratorIsLoggedWithItsText)
{
    Direct(QStringLiteral("update flow_process_in set is_loged = 1"));
    StoredDoc(1);
    session->ClearCaches();
    TFormOpJournal2 *form = Open();
    form->ListController().LocateID(1);
    pickers.answers[1034] = 2;
    form->ChangeStatusExecute();
    EXPECT_EQ(Status(1), 2);
    const QString info = Scalar(QStringLiteral("select info from flow_doc_log where doc_id = 1")).toString();
    // The end of the text alone is compared, as the log puts other lines before it. The status
    // names show the change from 1 to 2.
    EXPECT_TRUE(info.endsWith(QStringLiteral("\r\nИзменение статуса администратором с В работе на Обработан")))
        << info.toStdString();
}

// Goes through the entry commands and the export runs on one journal, with documents of two
// processes to provoke the refusals.
TEST_F(FlowJournalTest, EntriesAndProcedureRunsWithTheirRefusals)
{
    const TObjectID second = NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"));
    StoredDoc(1, 2);
    StoredDoc(2, 2, QStringLiteral("d"), second);
    StoredDoc(3, 1);
    TFormOpJournal2 *form = Open();
    // Two processes, one of them with two accounting operations: refused before anything is made.
    SetProcessAccountingOpsHook([&](TDMSession *, TObjectID process) {
        return process == second ? QList<TObjectID>{TObjectID::fromInt(1), TObjectID::fromInt(2)} : QList<TObjectID>{};
    });
    Select(form, {1, 2});
    EXPECT_EQ(ErrorOf([&] { form->MakeEntriesExecute(); }), QStringLiteral("На процессы есть разные учетные операции"));
    EXPECT_EQ(Count(QStringLiteral("status = 6")), 0);

    // A document in work is reported, not posted.
    Select(form, {3});
    // The hook is removed so that the refusal below stems from the status of document 3 and not
    // from the accounting operations.
    SetProcessAccountingOpsHook(nullptr);
    form->MakeEntriesExecute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("Работа с документом не завершена. Формировать проводки нельзя.")});

    // Deleting entries turns a posted document into a closed one; showing them opens the entries' book.
    Direct(QStringLiteral("update test_op_doc set status = 6 where id = 1"));
    session->Commit();
    // The status was changed directly in the table, so the list has to be read again before the
    // command looks at the row.
    form->RefreshExecute(true);
    Select(form, {1});
    form->DeleteEntriesExecute();
    EXPECT_EQ(Status(1), 2);
    Select(form, {1});
    pickers.asked.clear();
    form->ShowEntriesExecute();
    EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("1243 key id list 1 filter 1,") + IDToStr(processID) +
                                         QStringLiteral(" commit read-only")});

    // Procedure runs need one process; an error rolls the batch back and is raised again.
    Select(form, {1, 2});
    // Documents 1 and 2 belong to different processes, so the run is refused before an entry is
    // asked for.
    EXPECT_EQ(ErrorOf([&] { form->RunProcsExecute(frpExport); }),
              QStringLiteral("Выберите документы с одинаковым процессом"));
    pickers.answers[6110] = QVariant(IDToStr(NewEntry(fekExport, QStringLiteral("RecordExport"))));
    Select(form, {1});
    exportsRun = 0;
    form->RunProcsExecute(frpExport);
    EXPECT_EQ(exportsRun, 1);
    // The refused run and earlier commands share this record, so the last request is the one
    // compared. The filter names the process and the entry kind.
    EXPECT_TRUE(pickers.asked.last().startsWith(QStringLiteral("6110 key ID list 1 filter ") + IDToStr(processID) +
                                                QStringLiteral(",0")));

    // Points the stored entry at the failing procedure. The picker's answer still names the same
    // entry, so the next run takes the same path up to the exception.
    Direct(QStringLiteral("update flow_process_out set proc_export = 'FailExport'"));
    session->Commit();
    session->ClearCaches();
    Select(form, {1});
    EXPECT_EQ(ErrorOf([&] { form->RunProcsExecute(frpExport); }), QStringLiteral("Выгрузка не удалась"));
    // FailExport saved its change before it threw. Finding no such row means the batch was rolled
    // back and the exception still reached the caller.
    EXPECT_EQ(Count(QStringLiteral("info = 'изменен'")), 0);
}

// Runs the open and close procedures through entries picked by the pickers, and reads from
// procsRun which documents and processes reached them.
TEST_F(FlowJournalTest, OpenAndCloseEntriesRunOnTheSelectedDocumentsAndRollBackOnError)
{
    StoredDoc(1, 2);
    StoredDoc(2, 2);
    TFormOpJournal2 *form = Open();
    const QString process = IDToStr(processID);
    struct Case
    {
        int kind;
        const char *proc;
        const char *picked;
    };
    // Each case pairs a run kind with a registered procedure and with the ending of the expected
    // filter, ",3" for open and ",4" for close.
    for (const Case &c : {Case{frpOpen, "RecordOpen", ",3"}, Case{frpClose, "RecordClose", ",4"}}) {
        SCOPED_TRACE(c.proc);
        procsRun.clear();
        pickers.asked.clear();
        pickers.answers[6110] = QVariant(IDToStr(NewEntry(c.kind, QString::fromLatin1(c.proc))));
        // Selected as 2, then 1. The record is sorted before comparing, so the test does not fix
        // the order in which the documents are processed.
        Select(form, {2, 1});
        form->RunProcsExecute(c.kind);
        EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("6110 key ID list 1 filter ") + process +
                                             QString::fromLatin1(c.picked) + QStringLiteral(" commit")});
        const QString verb = c.kind == frpOpen ? QStringLiteral("open") : QStringLiteral("close");
        // Every selected document, each with its process.
        procsRun.sort();
        // After sorting, the open case reads "open 1 <process>|open 2 <process>": one call per
        // document, each with the process it belongs to.
        EXPECT_EQ(procsRun.join('|'),
                  verb + QStringLiteral(" 1 ") + process + QLatin1Char('|') + verb + QStringLiteral(" 2 ") + process);
    }

    // Nothing picked: nothing runs.
    procsRun.clear();
    // Without a prepared answer the pickers return no choice, which stands for a user who closes
    // the list without picking.
    pickers.answers.remove(6110);
    form->ListController().LocateID(1);
    form->RunProcsExecute(frpClose);
    EXPECT_TRUE(procsRun.isEmpty());

    // A close procedure that raises on the second document: the first one's work is rolled back too.
    const TObjectID failing = NewEntry(fekClose, QStringLiteral("FailClose"));
    Direct(QStringLiteral("update flow_process_out set proc_export = 'RecordClose' where id <> ") + IDToStr(failing));
    session->Commit();
    pickers.answers[6110] = QVariant(IDToStr(failing));
    Select(form, {1, 2});
    EXPECT_EQ(ErrorOf([&] { form->RunProcsExecute(frpClose); }), QStringLiteral("Закрытие не удалось"));
    EXPECT_EQ(Count(QStringLiteral("info = 'изменен'")), 0);
}

// Opens the journal on a plain query, where rows have no document objects. Commands must then pass
// identifiers to the controller, and whatever needs the row's object is refused.
TEST_F(FlowJournalTest, InSQLModeOperationsWorkByIdentifierAndRowDocumentsAreRefused)
{
    StoredDoc(1);
    StoredDoc(2, 2);
    // A row without a process; the node lists its state, so the row is shown.
    StoredDoc(3);
    NewState(70, QStringLiteral("Согласован"), 0, 0);
    // All three documents get the state before the process is removed from document 3. With the
    // node's condition on that state, the row is found without a process.
    Direct(QStringLiteral("update test_op_doc set condition_id = 70"));
    Direct(QStringLiteral("update test_op_doc set flow_process_in_id = null where id = 3"));
    session->Commit();
    TShellTaskTree::TreeOf(node)->SetConditionID(TObjectID::fromInt(70));
    // The list files are written before Open, because the journal picks its mode from them when it
    // opens.
    WriteSQLList();
    TFormOpJournal2 *form = Open();
    ASSERT_TRUE(form->ListController().SQLMode);
    ASSERT_EQ(form->ListController().GridDataSet(), form->ListController().ListQuery());
    ASSERT_EQ(Ids(form), (QList<int>{1, 2, 3}));
    EXPECT_EQ(form->GetCurrentObject(), nullptr);
    // A returned document would belong to the caller, hence the delete. Here the call throws
    // first, so nothing is left to free.
    EXPECT_EQ(ErrorOf([&] { delete form->GetDocumentOfRow(); }),
              QStringLiteral("Данная операция не поддерживается на быстром списке"));

    // The commands' kinds and the row's identifiers.
    struct Case
    {
        const char *action;
        int row;
        int kind;
        TObjectID process;
        bool card;
    };
    // The questions of delete, finish and resume are answered No.
    const Case cases[] = {{"aCopy", 1, pkCopy, processID, true},
                          {"aDelete", 2, pkDelete, processID, false},
                          {"aFinishWork", 3, pkClose, TObjectID(), false},
                          {"aResumeWork", 2, pkReopen, processID, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        form->ListController().LocateID(c.row);
        // The record is cleared for each case, so a command that does not reach the controller
        // cannot pass on the values of the previous one.
        TFormOpJournal2::Ran = {};
        dialogs.answers = {mrNo};
        QAction *action = form->Action(QString::fromLatin1(c.action));
        // Copying opens a modal card that someone has to cancel. The other three ask a question,
        // answered No above, and can be triggered directly.
        if (c.card)
            RunWithModal<TFormBaseDB, bool>(Cancel, [&] {
                action->trigger();
                return true;
            });
        else
            action->trigger();
        const TOperationRecord &ran = TFormOpJournal2::Ran;
        EXPECT_EQ(ran.Kind, c.kind);
        EXPECT_TRUE(ran.ByIdentifier);
        EXPECT_EQ(ran.DocumentID, TObjectID::fromInt(c.row));
        EXPECT_EQ(ran.ProcessInID, c.process);
        // In this mode the controller gets no object, and the identifier of the document is its
        // only link to the row.
        EXPECT_EQ(ran.ContextObject, nullptr);
        EXPECT_TRUE(ran.HasList);
        EXPECT_EQ(ran.TreeNode, node);
        EXPECT_TRUE(ran.NoCloseAfterEdit);
    }

    // Edit runs the card on the row's document by its identifier.
    form->ListController().LocateID(1);
    RunWithModal<TFormBaseDB, bool>(Confirm, [&] {
        form->RunOperation(pkEdit, false);
        return true;
    });
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки'")), 1);
    // The two counts together show that the card changed document 1 and no other.
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки' and id = 1")), 1);
    // A row without a process reaches the controller as process 0, which refuses to load it.
    form->ListController().LocateID(3);
    EXPECT_EQ(ErrorOf([&] { form->RunOperation(pkEdit, false); }), QStringLiteral("Бизнесс-процесс неопределен!"));
    // The record was written before the base method threw, so the null process can still be read
    // after the refusal.
    EXPECT_EQ(TFormOpJournal2::Ran.ProcessInID, TObjectID());

    // Add takes no row; on an empty list the other kinds do nothing.
    TFormOpJournal2::Ran = {};
    RunWithModal<TFormBaseDB, bool>(Cancel, [&] {
        form->RunOperation(pkAdd, false);
        return true;
    });
    EXPECT_EQ(TFormOpJournal2::Ran.Kind, int(pkAdd));
    // The current row is document 3, yet the record holds a null document: adding does not take
    // over the row's identifier.
    EXPECT_TRUE(TFormOpJournal2::Ran.DocumentID.isNull());
    Direct(QStringLiteral("delete from test_op_doc"));
    session->Commit();
    form->RefreshExecute(true);
    ASSERT_TRUE(form->ListIsEmpty());
    TFormOpJournal2::Ran = {};
    form->RunOperation(pkEdit, false);
    // The kind is still -1 after the reset, so on an empty list the command ended before a
    // controller was run.
    EXPECT_EQ(TFormOpJournal2::Ran.Kind, -1);
}

// The counterpart without list files: the rows are backed by objects, so the controller gets a
// context object and does not work by identifier.
TEST_F(FlowJournalTest, InObjectModeTheRowsDocumentAndTheCurrentObjectAreGiven)
{
    StoredDoc(1);
    StoredDoc(2, 2);
    TFormOpJournal2 *form = Open();
    ASSERT_FALSE(form->ListController().SQLMode);
    form->ListController().LocateID(2);
    // The caller owns the returned document, and the smart pointer releases it at the end of the
    // test.
    TFWPtr<TpdFlowDoc> doc(form->GetDocumentOfRow());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetID(), TObjectID::fromInt(2));
    EXPECT_EQ(StatusClass(doc.get()), 2);
    RunWithModal<TFormBaseDB, bool>(Cancel, [&] {
        form->RunOperation(pkView, true);
        return true;
    });
    const TOperationRecord &ran = TFormOpJournal2::Ran;
    EXPECT_EQ(ran.Kind, int(pkView));
    EXPECT_FALSE(ran.ByIdentifier);
    // Ends the test on a null pointer, since the next line reads the object. The journal is still
    // open, so the list's object still exists.
    ASSERT_NE(ran.ContextObject, nullptr);
    EXPECT_EQ(ran.ContextObject->GetID(), TObjectID::fromInt(2));

    // The column command opens the journal's own column settings.
    pickers.asked.clear();
    form->Action(QStringLiteral("btColumnSet"))->trigger();
    // The requests are joined and compared as one string, so an extra request would fail the check
    // as well as a wrong one.
    EXPECT_EQ(pickers.asked.join('|').toStdString(), "6115 key ID list 2 filter TFormOpJournal2 commit");
}

#include "tst_flow_journal.moc"
#include "shell_states.h"
