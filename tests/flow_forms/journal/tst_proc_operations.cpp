// The operations controller on documents of a test class in an embedded
// database, for both journal generations: the list is a test adapter over an
// object list, questions are scripted, the card is driven modally.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "process/flow_choose_process.h"
#include "document/flow_pd_export.h"
#include "report/flow_report_grid_page.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "sql/sql_query.h"

#include <ostream>

// A minimal journal of the test documents in object mode.
class TFormOpJournal : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormOpJournal, TFormBaseCxGrid)

public:
    // Setting the object class lets the list load TpdOpDoc objects rather than rows of a query;
    // the journal test below checks that SQLMode is off. One column is enough to have cells that
    // can be selected.
    explicit TFormOpJournal(QWidget *owner = nullptr) : TFormBaseCxGrid(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
        AddDesignedColumn(QStringLiteral("Info"), QStringLiteral("Info"));
    }
};

namespace {

// The journal's list as the controller sees it: an object list with a scripted selection.
class TestOpsList : public IProcOperationsList
{
public:
    // The dataset is borrowed from the fixture and must outlive this adapter.
    explicit TestOpsList(TPDListDataset *dataset) : dataset(dataset) {}
    // With a query the list works in SQL mode over its rows.
    bool SQLMode() const override { return query != nullptr; }
    // Just one of the two datasets is given at a time: the object dataset while no query is set,
    // the query afterwards. This keeps both answers in step with SQLMode.
    TPDListDataset *ListDataset() const override { return query ? nullptr : dataset; }
    TDataSet *SqlDataset() const override { return query; }
    TFormBaseCxGrid *ListForm() const override { return nullptr; }
    QStringList SelectedIDs() const override { return selected; }
    QList<int> SelectedRows() const override { return rows; }
    // The rows are only noted for the test to compare; the scripted selection does not change.
    void SelectRows(const QList<int> &given) override { reselected = given; }
    // Empties the selected identifiers but not the row numbers, and counts the call so a test can
    // see that the controller dropped the selection.
    void ClearSelection() override
    {
        selected.clear();
        ++cleared;
    }
    bool IsFiltered() const override { return filtered; }
    // With a query set, the test's function runs it again, as a real list would reload its rows.
    // In object mode the call is only counted.
    void Refresh() override
    {
        ++refreshed;
        if (requery)
            requery();
    }
    void BeforeLoadList() override {}
    // The swap stores the new handler and leaves the earlier one in the parameter, which is
    // returned so that the caller can put it back later.
    TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) override
    {
        std::swap(handler, afterScroll);
        return handler;
    }

    TPDListDataset *dataset;
    // Setting this pointer alone switches the adapter to SQL mode. The query belongs to the test
    // that sets it.
    TSQLQuery *query = nullptr;
    std::function<void()> requery;
    // Identifiers as text, the form in which the controller receives a multiple selection; the row
    // numbers below are scripted separately and need not be sorted.
    QStringList selected;
    QList<int> rows;
    QList<int> reselected;
    bool filtered = false;
    int cleared = 0;
    int refreshed = 0;
    TDataSet::TDataSetNotify afterScroll;
};

// A generation of journals together with the name its tests are listed under.
struct Generation
{
    TListGeneration generation;
    const char *name;
};

// The listed test names show the generation's name, not the struct's bytes.
void PrintTo(const Generation &generation, std::ostream *out)
{
    *out << generation.name;
}

} // namespace

// Runs each test once for each journal generation. Where the two behave differently, a test looks
// at DBGridControl: it is off for the cx journal and on for the older one.
class ProcOperationsTest : public FlowDocTest, public ::testing::WithParamInterface<Generation>
{
protected:
    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The dataset must exist before the adapter that points to it and before ShowList fills
        // it.
        dataset = std::make_unique<TPDListDataset>();
        adapter = std::make_unique<TestOpsList>(dataset.get());
        ShowList();
    }

    void TearDown() override
    {
        // The switches are turned off here and not at the end of the tests, so a test that stops
        // at a failed assertion does not leave them on.
        FiscalModeOn = FiscalCountersDiffer = SksWorkBlocked = false;
        // Released from the user to the used: the adapter points to the dataset, and the dataset
        // shows the list.
        adapter.reset();
        dataset.reset();
        list.reset();
        // The hooks set by the tests refer to local variables of the test body, so none may stay
        // installed after it.
        SetProcessChoiceHook(nullptr);
        FlowDocTest::TearDown();
    }

    // The stored documents shown in the list.
    void ShowList()
    {
        // The dataset is closed and detached before the old list is freed by the reset, otherwise
        // it would still point to it. The condition 0=0 holds for each row, so all stored test
        // documents are loaded. Tests call this again after changing the table directly.
        dataset->Close();
        dataset->SetPDList(nullptr);
        list.reset(TPDList::CreateByFilter(session, QStringLiteral("0=0"), &TpdOpDoc::Class()));
        dataset->SetPDList(list.get());
        dataset->Open();
    }

    // A controller as a journal would set it up, with the adapter as its list and a commit after
    // its work. Confirm keeps its default, so questions are asked unless a test turns it off.
    std::unique_ptr<TProcOperationsDoc> Controller(int kind)
    {
        auto op = std::make_unique<TProcOperationsDoc>(GetParam().generation);
        op->Kind = kind;
        op->Session = session;
        op->TreeNode = node;
        op->AutoCommit = true;
        op->List = adapter.get();
        return op;
    }

    // A module caller's controller without a list: the document by identifier.
    std::unique_ptr<TProcOperationsDoc> ByIdentifier(int kind, int id, TObjectID process)
    {
        // Neither a list nor a tree node is set: the controller has only the two identifiers to
        // find the document and its process.
        auto op = std::make_unique<TProcOperationsDoc>(GetParam().generation);
        op->Kind = kind;
        op->Session = session;
        op->ByIdentifier = true;
        op->DocumentID = TObjectID::fromInt(id);
        op->ProcessInID = process;
        op->AutoCommit = true;
        return op;
    }

    // The given function acts on the card once it is open, and the result is that of Run. It is
    // meant for runs that do open a card; runs expected to end without one call Run directly.
    bool RunWithCard(TProcOperationsDoc *op, const std::function<void(TFormBaseDB *)> &act)
    {
        return RunWithModal<TFormBaseDB, bool>(act, [&] { return op->Run(); });
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // adapter goes before the dataset and the dataset before its list.
    TFWPtr<TPDList> list;
    std::unique_ptr<TPDListDataset> dataset;
    std::unique_ptr<TestOpsList> adapter;
};

TEST_P(ProcOperationsTest, AddChoosesTheOnlyProcessShowsTheCardAndAsksToClose)
{
    ShowList();
    auto op = Controller(pkAdd);
    // Answers are scripted before the run, because the question is asked inside it, after the card
    // was confirmed.
    dialogs.answers = {mrNo};
    EXPECT_TRUE(RunWithCard(op.get(), Confirm));
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});
    // Committed before the question; left in work by the answer.
    ASSERT_EQ(Count(QStringLiteral("info = 'из карточки'")), 1);
    // Status 1 is a document in work and 2 a closed one; the same flow answered with Yes in the
    // next test ends at 2.
    EXPECT_EQ(QueryInt(QStringLiteral("select status from test_op_doc")), 1);
    // The list shows the new row and stands on it.
    ASSERT_NE(dataset->GetCurrentObject(), nullptr);
    EXPECT_EQ(static_cast<TpdOpDoc *>(dataset->GetCurrentObject())->Info(), QStringLiteral("из карточки"));
}

TEST_P(ProcOperationsTest, AddConfirmedAndClosed)
{
    auto op = Controller(pkAdd);
    dialogs.answers = {mrYes};
    EXPECT_TRUE(RunWithCard(op.get(), Confirm));
    EXPECT_EQ(QueryInt(QStringLiteral("select status from test_op_doc")), 2);
}

// A process whose automatic mark was never set is one the user adds by hand.
TEST_P(ProcOperationsTest, AProcessWithoutTheAutomaticMarkIsOffered)
{
    // Null must count as "not automatic". The opposite case, a mark of 1, takes the process out of
    // the choice and is tested further down.
    Direct(QStringLiteral("update flow_process_in set is_auto = null"));
    auto op = Controller(pkAdd);
    dialogs.answers = {mrYes};
    EXPECT_TRUE(RunWithCard(op.get(), Confirm));
    EXPECT_EQ(QueryInt(QStringLiteral("select status from test_op_doc")), 2);
}

TEST_P(ProcOperationsTest, CancelledCardOrChoiceLeavesNothing)
{
    auto cancelled = Controller(pkAdd);
    // A cancelled card still makes Run return true; only Failed tells that nothing was done. A
    // cancelled choice of process, tested below, makes Run return false.
    EXPECT_TRUE(RunWithCard(cancelled.get(), Cancel));
    EXPECT_TRUE(cancelled->Failed);
    EXPECT_EQ(Count(), 0);

    // Two processes: the choice is offered and cancelled, silently.
    NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"));
    int offered = 0;
    // Returning false stands for a user who closes the choice. The number of candidates is taken
    // inside the hook, so an offer of 0 would mean that it was not called at all.
    SetProcessChoiceHook([&](TpdProcessInList *candidates, TObjectID &) {
        offered = candidates->GetCount();
        return false;
    });
    auto op = Controller(pkAdd);
    EXPECT_FALSE(op->Run());
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(Count(), 0);
}

TEST_P(ProcOperationsTest, AddWithoutProcessOnTheNodeIsReported)
{
    // With its only process marked automatic, the node has nothing left for the user to add by
    // hand. The controller reports this in a dialog and returns false; it raises no exception.
    Direct(QStringLiteral("update flow_process_in set is_auto = 1"));
    auto op = Controller(pkAdd);
    EXPECT_FALSE(op->Run());
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(
        dialogs.questions.first().contains(QStringLiteral("процессы на данный узел дерева не зарегистрированы.")));
    EXPECT_EQ(Count(), 0);
}

TEST_P(ProcOperationsTest, CloseSeveralSelectedLargestFirstAskingOnce)
{
    StoredDoc(5);
    StoredDoc(12);
    StoredDoc(9);
    ShowList();
    auto op = Controller(pkClose);
    // With MultiSelect the controller works through the selected identifiers and not only the
    // current row. One scripted answer must do for all three documents, and the exact comparison
    // of the questions would show a second one.
    op->MultiSelect = true;
    adapter->selected = {QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("9")};
    dialogs.answers = {mrYes};
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});
    EXPECT_EQ(Count(QStringLiteral("status = 2")), 3);
    EXPECT_GE(adapter->cleared, 1);
}

TEST_P(ProcOperationsTest, NoToTheFirstCloseStopsTheRunAndReleasesTheLock)
{
    StoredDoc(5);
    StoredDoc(12);
    ShowList();
    auto op = Controller(pkClose);
    op->MultiSelect = true;
    adapter->selected = {QStringLiteral("5"), QStringLiteral("12")};
    // The answer ends the whole run: the second document is not asked about, and both stay at
    // status 1.
    dialogs.answers = {mrNo};
    EXPECT_FALSE(op->Run());
    EXPECT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("status = 1")), 2);
    // The declined close keeps no lock open for a later commit.
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    // Identifiers run from the largest down, so 12 is the document that was taken up and then
    // declined. A lock from a second session succeeds only if the controller gave its own lock
    // back.
    TFWPtr<TpdOpDoc> doc(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(12)));
    EXPECT_EQ(doc->Lock(), int(lrLocked));
    other->Rollback();
}

TEST_P(ProcOperationsTest, EditOfARecordLockedElsewhereShowsTheLockMessage)
{
    StoredDoc(7);
    ShowList();
    // A second user's session holds the row lock during the run. No card is driven here, so Run
    // has to give up before it opens one.
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> held(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(7)));
    ASSERT_EQ(held->Lock(), int(lrLocked));
    auto op = Controller(pkEdit);
    EXPECT_FALSE(op->Run());
    EXPECT_EQ(dialogs.messages.size(), 1);
    other->Rollback();
}

TEST_P(ProcOperationsTest, DeleteAsksWithNoAsDefaultAndRefusesClosedDocuments)
{
    StoredDoc(3);
    StoredDoc(4, 2);
    ShowList();
    // Without MultiSelect the operation applies to the row the dataset stands on, so the test
    // moves there first.
    dataset->Locate(QStringLiteral("ID"), 3);
    auto op = Controller(pkDelete);
    dialogs.answers = {mrYes};
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Удалить запись?")});
    // The question must have No preselected, so that pressing Enter by mistake does not delete the
    // record.
    EXPECT_EQ(dialogs.defaults, QList<int>{mbNo});
    EXPECT_EQ(Count(), 1);

    dataset->Locate(QStringLiteral("ID"), 4);
    auto closed = Controller(pkDelete);
    // The refusal comes as an exception and not as a result of false, so reaching the line after
    // Run is already a failure.
    try {
        closed->Run();
        FAIL() << "a closed document was deleted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Документ закрыт. Редактирование или удаление невозможно."));
    }
    EXPECT_EQ(Count(), 1);
}

TEST_P(ProcOperationsTest, DeletionForbiddenByTheStateShowsTheGenerationsBalloon)
{
    // The value 1 in is_can_del is what makes this state refuse deletion. The state is put on the
    // document directly in the table, and ShowList then reloads the objects so that they carry it.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition, "
                          "type_object, is_can_del) values (77, 6021, 'Согласован', 0, 0, 1)"));
    StoredDoc(3);
    Direct(QStringLiteral("update test_op_doc set condition_id = 77"));
    ShowList();
    auto op = Controller(pkDelete);
    op->Confirm = false;
    EXPECT_FALSE(op->Run());
    // The cx journal names the state that stands in the way, the older one gives only the general
    // text.
    const QString expected = !GetParam().generation.DBGridControl
                                 ? QStringLiteral("Удаление: Удаление док-тов со статусом Согласован запрещено")
                                 : QStringLiteral("Удаление: Удаление запрещено");
    EXPECT_EQ(hints, QStringList{expected});
    EXPECT_EQ(Count(), 1);
}

TEST_P(ProcOperationsTest, MarkingDeletionNeedsTheNodesDeletionState)
{
    // With this mark a delete keeps the row and moves it to the node's deletion state. No such
    // state exists yet, so the first run must fail and leave the row alone.
    Direct(QStringLiteral("update flow_process_in set is_mark_delete = 1"));
    StoredDoc(3);
    ShowList();
    auto op = Controller(pkDelete);
    op->Confirm = false;
    try {
        op->Run();
        FAIL() << "marked without a state";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Не найдено состояние с типом \"Удаление\""));
    }
    EXPECT_EQ(Count(), 1);

    // The state the controller looks for has type_condition 1. Once it exists, the same delete
    // succeeds, and the row is still there with condition 78.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition, "
                          "type_object) values (78, 6021, 'Удален', 1, 0)"));
    ShowList();
    auto marking = Controller(pkDelete);
    marking->Confirm = false;
    EXPECT_TRUE(marking->Run());
    EXPECT_EQ(Count(QStringLiteral("condition_id = 78")), 1);
}

TEST_P(ProcOperationsTest, ReopenOfAClosedDocumentAndOfOneInWork)
{
    StoredDoc(3, 2);
    ShowList();
    auto op = Controller(pkReopen);
    dialogs.answers = {mrYes};
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(Status(3), 1);

    // In work: the base hook declines after the question.
    auto again = Controller(pkReopen);
    dialogs.answers = {mrYes};
    // The list of questions grows over the whole test, so it is emptied to see only those of the
    // second run.
    dialogs.questions.clear();
    EXPECT_FALSE(again->Run());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Возобновить работу с документом?")});
}

TEST_P(ProcOperationsTest, ViewOpensTheStoredDocumentByIdentifierWithoutSaving)
{
    StoredDoc(3);
    auto op = ByIdentifier(pkView, 3, processID);
    QString shown;
    // The card is ended with erCancelled, and Run still returns true: for a view, closing the card
    // is the normal end. The text is read from the working copy while the card is open, as the
    // copy may not be used after it.
    const bool done = RunWithModal<TFormBaseDB, bool>(
        [&](TFormBaseDB *dlg) {
            shown = static_cast<TpdOpDoc *>(dlg->WorkingCopy())->Info();
            dlg->done(erCancelled);
        },
        [&] { return op->Run(); });
    EXPECT_TRUE(done);
    EXPECT_EQ(shown, QStringLiteral("d"));
    EXPECT_EQ(Count(QStringLiteral("info = 'd'")), 1);
}

// The error a run raises (empty when it raised none).
static QString ErrorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

TEST_P(ProcOperationsTest, EditOfADocumentOutOfWorkFollowsTheUsersGroup)
{
    // One situation of a user, a document status and the scripted answers, with what must follow:
    // whether a question is asked and in which mode the card opens.
    struct Case
    {
        const char *name;
        const char *user;
        int status;
        QList<int> answers;
        bool asked;
        int cardMode; // -1: no card
    };
    // An ordinary user may only view a closed document, and only after agreeing. An accountant
    // edits a closed one without being asked, but for a posted one, status 6, gets the same
    // question. An imported one, status 5, opens for editing as if in work.
    const Case cases[] = {
        {"in work", "IVAN", 1, {}, false, emEdit},
        {"closed, view accepted", "IVAN", 2, {mrYes}, true, emView},
        {"closed, view declined", "IVAN", 2, {mrNo}, true, -1},
        {"imported becomes in work", "IVAN", 5, {}, false, emEdit},
        {"closed, accountant", "BUH", 2, {}, false, emEdit},
        {"posted, accountant", "BUH", 6, {mrNo}, true, -1},
    };
    // Each case stores a document of its own, the first with identifier 11, so what an earlier
    // case saved cannot satisfy a later check.
    int id = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogInAs(QString::fromLatin1(c.user));
        StoredDoc(++id, c.status);
        ShowList();
        dataset->Locate(QStringLiteral("ID"), id);
        dialogs.questions.clear();
        dialogs.answers = c.answers;
        auto op = Controller(pkEdit);
        // Without the closing question after an edit, the only question that can appear is the
        // offer to view the document.
        op->NoCloseAfterEdit = true;
        int mode = -1;
        int cardStatus = 0;
        // Declining the view is not an error: Run returns true although no card was shown. It is
        // called directly, since there is no card to drive.
        if (c.cardMode < 0) {
            EXPECT_TRUE(op->Run());
        } else {
            EXPECT_TRUE(RunWithCard(op.get(), [&](TFormBaseDB *dlg) {
                mode = dlg->GetEditMode();
                // The status is read from the card's copy before it is confirmed, which shows that
                // an imported document is put in work on opening and not just on saving.
                cardStatus = StatusClass(static_cast<TpdFlowDoc *>(dlg->WorkingCopy()));
                Confirm(dlg);
            }));
        }
        EXPECT_EQ(mode, c.cardMode);
        if (c.status == 5)
            EXPECT_EQ(cardStatus, 1);
        EXPECT_EQ(!dialogs.questions.isEmpty(), c.asked);
        if (c.asked)
            EXPECT_EQ(dialogs.questions.first(),
                      QStringLiteral("Подтверждение: Документ закрыт. Редактирование или удаление невозможно.\n"
                                     "Показать документ в режиме просмотра?"));
        // Only an edit card saves; a view or a refusal leaves the row as it was.
        EXPECT_EQ(Count(QStringLiteral("info = 'из карточки' and id = %1").arg(id)), c.cardMode == emEdit ? 1 : 0);
    }
}

TEST_P(ProcOperationsTest, RightsAndFiscalRefusals)
{
    StoredDoc(3);
    ShowList();
    SetEditRights(&rights);
    rights.adds = false;
    auto add = Controller(pkAdd);
    // A missing right is raised as an exception. The count that follows checks that the new
    // document, if one was begun, did not stay in the table.
    EXPECT_EQ(ErrorOf([&] { add->Run(); }), QStringLiteral("Нет прав на добавление записи"));
    EXPECT_EQ(Count(), 1) << "the refused add left its document";
    rights.adds = true;

    FiscalModeOn = true;
    FiscalCountersDiffer = true;
    add = Controller(pkAdd);
    EXPECT_EQ(ErrorOf([&] { add->Run(); }),
              QStringLiteral("Значения счетчиков ФР и СКС не совпадают!\nДобавление невозможно"));
    EXPECT_EQ(Count(), 1);
    auto edit = Controller(pkEdit);
    // Differing counters stop an edit in another way than an add: the add raises an exception,
    // while the edit shows a message, returns true and sets Failed. Blocked work, tested next,
    // raises an exception for both.
    EXPECT_TRUE(edit->Run());
    EXPECT_TRUE(edit->Failed);
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("Значения счетчиков ФР и СКС не совпадают!\nРедактирование невозможно")});

    // The counters agree again before the block is switched on, so the next messages can only come
    // from the block.
    FiscalCountersDiffer = false;
    SksWorkBlocked = true;
    add = Controller(pkAdd);
    EXPECT_EQ(ErrorOf([&] { add->Run(); }), QStringLiteral("Работа СКС блокирована!\nДобавление невозможно"));
    edit = Controller(pkEdit);
    EXPECT_EQ(ErrorOf([&] { edit->Run(); }), QStringLiteral("Работа СКС блокирована!\nРедактирование невозможно"));
    EXPECT_EQ(Count(), 1);

    // Without the edit right the record is not even locked.
    FiscalModeOn = SksWorkBlocked = false;
    rights.edits = false;
    edit = Controller(pkEdit);
    EXPECT_EQ(ErrorOf([&] { edit->Run(); }), QStringLiteral("Нет прав на редактирование данной записи"));
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> doc(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(3)));
    // The lock succeeds from another session, so the refused edit took none or has already
    // released it.
    EXPECT_EQ(doc->Lock(), int(lrLocked));
    other->Rollback();
}

TEST_P(ProcOperationsTest, ReopenOfAPostedDocumentIsForAccountants)
{
    StoredDoc(3, 6);
    ShowList();
    entriesRemoved = 0;
    auto op = Controller(pkReopen);
    op->Confirm = false;
    // The refusal comes before any change: the document stays at status 6 and none of its entries
    // are removed. For the accountant the entries are removed once and the status goes back to 1.
    EXPECT_EQ(ErrorOf([&] { op->Run(); }), QStringLiteral("Документ проведен. Невозможно возобновить работу"));
    EXPECT_EQ(Status(3), 6);
    EXPECT_EQ(entriesRemoved, 0);

    LogInAs(QStringLiteral("BUH"));
    // The list is loaded again after the change of user, so the second run does not use objects
    // loaded for the first one.
    ShowList();
    auto accountant = Controller(pkReopen);
    accountant->Confirm = false;
    EXPECT_TRUE(accountant->Run());
    EXPECT_EQ(entriesRemoved, 1);
    EXPECT_EQ(Status(3), 1);
}

TEST_P(ProcOperationsTest, ClosingClosedDocumentsRepeatsTheirManualExports)
{
    StoredDoc(3, 2);
    StoredDoc(4, 2);
    ShowList();
    // Without manual exports there is nothing to repeat.
    auto nothing = Controller(pkClose);
    EXPECT_FALSE(nothing->Run());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processID));
    // An entry of the export kind on the process is what gives the closed documents something to
    // repeat. It is committed so that the controller finds it stored.
    auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
    entry->TypeObject()->SetValueIndex(fekExport);
    entry->SetProcExport(QStringLiteral("Выгрузка"));
    entry->SetName(QStringLiteral("Выгрузка"));
    process->Save();
    session->Commit();

    const bool cx = !GetParam().generation.DBGridControl;
    auto op = Controller(pkClose);
    op->MultiSelect = true;
    adapter->selected = {QStringLiteral("3"), QStringLiteral("4")};
    // The cx journal asks once and takes Yes to all; the older one asks each time.
    dialogs.answers = cx ? QList<int>{mrYesToAll} : QList<int>{mrYes, mrYes};
    EXPECT_TRUE(op->Run());
    const QString repeat = QStringLiteral("Подтверждение: Вы действительно хотите повторить процедуру экспорта?\"");
    const QString exportAll = QStringLiteral("Подтверждение: Экспортировать документы?");
    // One question for two documents in the cx journal, one question per document in the older
    // one, and the texts differ as well. Afterwards both generations agree: each document has
    // status 3 and one export record.
    EXPECT_EQ(dialogs.questions, (cx ? QStringList{repeat} : QStringList{exportAll, exportAll}));
    EXPECT_EQ(Count(QStringLiteral("status = 3")), 2);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_export where doc_id in (3, 4)")), 2);
}

TEST_P(ProcOperationsTest, DocumentLogFollowsTheOperationsAndLeavesWithTheDocument)
{
    Direct(QStringLiteral("update flow_process_in set is_loged = 1"));
    StoredDoc(3);
    ShowList();
    auto edit = Controller(pkEdit);
    // Yes to the closing question makes the edit leave two log records, one for the edit and one
    // for the close. With No there would be no close to log.
    dialogs.answers = {mrYes};
    EXPECT_TRUE(RunWithCard(edit.get(), Confirm));
    auto reopen = Controller(pkReopen);
    dialogs.answers = {mrYes};
    EXPECT_TRUE(reopen->Run());
    // An edit confirmed and closed, then re-opened: three records of their kinds.
    const QString kinds =
        Scalar(QStringLiteral(
                   "select cast(list(k, ',') as varchar(500)) from (select change_type || ' ' || table_name || ' ' || "
                   "cast(status as integer) as k from flow_doc_log where doc_id = 3 "
                   "order by flow_doc_log_id)"))
            .toString();
    // Each record gives the kind of change, the table and the status after it: 1 is the edit with
    // the document still in work, 4 the close at status 2, 5 the re-opening back at status 1.
    EXPECT_EQ(kinds, QStringLiteral("1 TEST_OP_DOC 1,4 TEST_OP_DOC 2,5 TEST_OP_DOC 1"));

    auto del = Controller(pkDelete);
    del->Confirm = false;
    EXPECT_TRUE(del->Run());
    EXPECT_EQ(Count(), 0);
    // Deleting the document must take its log records along, so none are left for an identifier
    // that no longer exists.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_doc_log where doc_id = 3")), 0);
}

TEST_P(ProcOperationsTest, AReportRowOpensItsDocumentThroughTheController)
{
    StoredDoc(3);
    // The test does not install the hook itself; it must already be in place for a report row to
    // reach the controller.
    ASSERT_TRUE(bool(ReportOpenDocumentHook()));
    TReportDocumentRequest request;
    request.Kind = pkEdit;
    request.DocumentID = TObjectID::fromInt(3);
    request.ProcessInID = processID;
    request.AutoCommit = true;
    request.Session = session;
    // The hook's result is not used, so the function returns a fixed true only to satisfy the
    // helper's result type. What counts is the stored text, read through another session.
    RunWithModal<TFormBaseDB, bool>(Confirm, [&] {
        ReportOpenDocumentHook()(request);
        return true;
    });
    // Committed by the controller itself: another session sees it.
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> doc(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(3)));
    EXPECT_EQ(doc->Info(), QStringLiteral("из карточки"));
}

TEST_P(ProcOperationsTest, AJournalClosesItsSelectedRowsAndStaysOnItsRow)
{
    StoredDoc(5);
    StoredDoc(12);
    StoredDoc(9);
    TParamsCxGrid params;
    params.TreeNode = node;
    std::unique_ptr<TFormBaseDB> owned(
        TFormBaseDB::CreateWithParams(TFormOpJournal::Class(), &params, QStringLiteral("DEF"), session));
    auto *journal = static_cast<TFormOpJournal *>(owned.get());
    // The unique pointer owns the form. If closing it also deleted it, the form would be freed
    // twice.
    journal->setAttribute(Qt::WA_DeleteOnClose, false);
    journal->show();
    ASSERT_FALSE(journal->ListController().SQLMode);
    ASSERT_EQ(journal->ListController().Dataset()->RecordCount(), 3);
    TGridView *grid = journal->Grid();
    // Showing the form may leave a row selected, so the selection is emptied before the two wanted
    // rows are added.
    grid->ClearSelection();
    int rowOf5 = -1;
    // Selects each row except that of document 5. The Select flag adds to the selection without
    // clearing it, so both rows stay selected, and the count of 2 confirms it before the run.
    for (int row = 0; row < 3; ++row) {
        const qint64 id = journal->ListController().RowID(row).toLongLong();
        if (id == 5)
            rowOf5 = row;
        else
            grid->Table()->selectionModel()->select(grid->Model()->index(row, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ASSERT_EQ(grid->SelectedCount(), 2);

    // Here the controller gets the adapter over a real grid form in place of the scripted one. It
    // is declared before the controller, so it outlives it.
    TGridFormOperationsList list(journal);
    auto op = Controller(pkClose);
    op->List = &list;
    op->MultiSelect = true;
    dialogs.answers = {mrYes};
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});
    EXPECT_EQ(Status(12), 2);
    EXPECT_EQ(Status(9), 2);
    EXPECT_EQ(Status(5), 1);
    // The last document run is the journal's row, shown with its new status; nothing stays selected.
    ASSERT_NE(journal->ListController().Dataset()->GetCurrentObject(), nullptr);
    // The run goes 12, then 9, so 9 is the last one and becomes the current row. Document 5 was
    // not selected and keeps status 1.
    EXPECT_EQ(journal->ListController().Dataset()->GetCurrentObject()->GetID(), TObjectID::fromInt(9));
    EXPECT_EQ(StatusClass(static_cast<TpdFlowDoc *>(journal->ListController().Dataset()->GetCurrentObject())), 2);
    EXPECT_EQ(grid->SelectedCount(), 0);
    EXPECT_GE(rowOf5, 0);
    journal->close();
}

TEST_P(ProcOperationsTest, CopyTakesTheJournalsProcessOrTheChosenOne)
{
    const bool cx = !GetParam().generation.DBGridControl;
    const TObjectID second = NewProcess(QStringLiteral("OP2"), QStringLiteral("Вторая"));
    // A copy starts in the state with type_condition 3 and does not take over its source's state;
    // the check for condition 79 below relies on this row.
    Direct(QStringLiteral("insert into flow_condition (flow_condition_id, tree_num, name, type_condition, "
                          "type_object) values (79, 6021, 'Копия', 3, 0)"));
    StoredDoc(3, 2, QStringLiteral("источник"));
    // One way to settle the copy's process. The flags say whether the journal names a process,
    // whether the source's may be kept, whether a choice is then offered, and whether the copy
    // ends on the second process.
    struct Case
    {
        const char *name;
        bool defaultProcess;
        bool keepsProcess;
        bool offered;
        bool copyOnSecond;
    };
    // The cx journal re-binds the copy to the operation's process; the older
    // one leaves the process the copy took from its source, and may keep the
    // source's process without asking.
    const Case cases[] = {
        {"the journal's process for copies", true, false, false, cx},
        {"chosen", false, false, true, cx},
        {"kept from the source", false, true, cx, cx},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the copy made by the previous case, so that exactly one row besides the source
        // can be expected again.
        Direct(QStringLiteral("delete from test_op_doc where id <> 3"));
        session->Commit();
        ShowList();
        dataset->Locate(QStringLiteral("ID"), 3);
        int offers = 0;
        // The hook picks the second process in each case, so a copy bound to it can be told from
        // one that stayed with the source's process.
        SetProcessChoiceHook([&](TpdProcessInList *, TObjectID &id) {
            ++offers;
            id = second;
            return true;
        });
        auto op = Controller(pkCopy);
        if (c.defaultProcess)
            op->DefaultProcessInID = second;
        op->CopyKeepsProcess = c.keepsProcess;
        op->NoCloseAfterEdit = true;
        QString cardInfo;
        int cardStatus = 0;
        EXPECT_TRUE(RunWithCard(op.get(), [&](TFormBaseDB *dlg) {
            auto *copy = static_cast<TpdOpDoc *>(dlg->WorkingCopy());
            cardInfo = copy->Info();
            cardStatus = StatusClass(copy);
            Confirm(dlg);
        }));
        EXPECT_EQ(offers > 0, c.offered);
        EXPECT_EQ(cardInfo, QStringLiteral("источник"));
        // The source is closed, but its copy must open in work, while the text is carried over
        // unchanged.
        EXPECT_EQ(cardStatus, 1);
        ASSERT_EQ(Count(QStringLiteral("id <> 3")), 1);
        EXPECT_EQ(QueryInt(QStringLiteral("select condition_id from test_op_doc where id <> 3")), 79);
        // In the cx journal all three cases end on the second process, in the older one all three
        // stay on the source's, even when the second was chosen.
        EXPECT_EQ(QueryInt(QStringLiteral("select flow_process_in_id from test_op_doc where id <> 3")),
                  (c.copyOnSecond ? second : processID).toInt());
        EXPECT_EQ(Count(QStringLiteral("id = 3 and info = 'источник'")), 1);
    }
}

TEST_P(ProcOperationsTest, OpeningByIdentifierWithoutAProcess)
{
    StoredDoc(3);
    // An empty identifier stands for a process that is not known. There is no list here from which
    // the controller could take another.
    auto op = ByIdentifier(pkEdit, 3, TObjectID());
    const QString error = ErrorOf([&] { op->Run(); });
    // Only the cx journals name the missing process; the older ones fail on the class.
    if (!GetParam().generation.DBGridControl)
        EXPECT_EQ(error, QStringLiteral("Бизнесс-процесс неопределен!"));
    else
        EXPECT_FALSE(error.isEmpty());
    // The controller marks itself as failed even though the error also leaves Run as an exception,
    // so a caller that catches it can still ask.
    EXPECT_TRUE(op->Failed);
    EXPECT_EQ(Count(QStringLiteral("info = 'd'")), 1);
}

TEST_P(ProcOperationsTest, WithoutAutoCommitTheWorkStaysInTheFormsTransaction)
{
    StoredDoc(3);
    ShowList();
    auto edit = Controller(pkEdit);
    edit->AutoCommit = false;
    edit->NoCloseAfterEdit = true;
    EXPECT_TRUE(RunWithCard(edit.get(), Confirm));
    // Nothing is committed until the list form decides (the count reads on a connection of its own).
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки'")), 0);
    // The saved text becomes visible only now, which shows that the card wrote into the session's
    // open transaction and left the commit to its owner.
    session->Commit();
    EXPECT_EQ(Count(QStringLiteral("info = 'из карточки'")), 1);

    // A declined close keeps its lock until the form ends the transaction.
    ShowList();
    auto close = Controller(pkClose);
    close->AutoCommit = false;
    dialogs.answers = {mrNo};
    EXPECT_FALSE(close->Run());
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    TFWPtr<TpdOpDoc> doc(TPDObject::CreateById<TpdOpDoc>(other.get(), TObjectID::fromInt(3)));
    // Another session cannot lock the document yet, because the declined close left its
    // transaction open. With AutoCommit on, the same answer releases the lock at once.
    EXPECT_NE(doc->Lock(), int(lrLocked));
    other->Rollback();
    // Ending the form's transaction frees the row, and the same object in the other session can
    // then lock it.
    session->Rollback();
    EXPECT_EQ(doc->Lock(), int(lrLocked));
    other->Rollback();
}

TEST_P(ProcOperationsTest, ASqlJournalRunsItsRowsByIdentifierAndStaysOnTheLast)
{
    StoredDoc(5);
    StoredDoc(12);
    StoredDoc(9);
    // Document 9 loses its process, so its row later provides an empty FlowProcessInID. The commit
    // ends the session's transaction before the query reads the table.
    Direct(QStringLiteral("update test_op_doc set flow_process_in_id = null where id = 9"));
    session->Commit();
    auto *sql = static_cast<TSQLSession *>(session);
    std::unique_ptr<TSQLQuery> query(sql->CreateQuery());
    // The same function fills the query at first and serves as the list's refresh, so rows changed
    // by the run are read again in the same order.
    auto requery = [&] {
        sql->ExecuteSQL(query.get(),
                        QStringLiteral("select id as ID, flow_process_in_id as FlowProcessInID, status from "
                                       "test_op_doc order by id"),
                        nullptr, nullptr);
    };
    requery();
    // From here on the adapter reports SQL mode and no longer offers its object dataset.
    adapter->query = query.get();
    adapter->requery = requery;
    adapter->selected = {QStringLiteral("5"), QStringLiteral("12")};
    auto op = Controller(pkClose);
    op->ByIdentifier = true;
    op->MultiSelect = true;
    op->Confirm = false;
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(Status(5), 2);
    EXPECT_EQ(Status(12), 2);
    EXPECT_GE(adapter->refreshed, 1);
    ASSERT_TRUE(query->Active());
    // The run takes 12 first and 5 last, so the refreshed query must stand on 5. Standing there is
    // not chance to be taken for granted, as the refresh runs the query anew.
    EXPECT_EQ(query->FieldByName(QStringLiteral("ID"))->AsLargeInt(), 5);

    // A row without a process: the cx journal runs it with none and says so.
    adapter->selected = {QStringLiteral("9")};
    auto none = Controller(pkEdit);
    none->ByIdentifier = true;
    none->MultiSelect = true;
    query->Locate(QStringLiteral("ID"), 9);
    none->ProcessInID = TObjectID();
    none->DocumentID = TObjectID::fromInt(9);
    // The selected row has no process, and the controller is given none either. For the older
    // journal no particular message is expected, but in both the stored text must stay as it was.
    const QString error = ErrorOf([&] { none->Run(); });
    if (!GetParam().generation.DBGridControl)
        EXPECT_EQ(error, QStringLiteral("Бизнесс-процесс неопределен!"));
    EXPECT_EQ(Count(QStringLiteral("id = 9 and info = 'd'")), 1);
}

TEST_P(ProcOperationsTest, DeletingSeveralRowsOfAFilteredListSelectsTheRestAgain)
{
    StoredDoc(3);
    StoredDoc(4);
    StoredDoc(6);
    ShowList();
    adapter->filtered = true;
    // The identifiers say what to delete, the row numbers say where those rows stood in the
    // filtered grid; the controller needs both to restore a selection afterwards.
    adapter->selected = {QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("6")};
    // Rows as the filtered grid shows them: the first selected is row 1.
    adapter->rows = {1, 0, 2};
    auto op = Controller(pkDelete);
    op->MultiSelect = true;
    op->Confirm = false;
    // Traced on the rows 1, 0 and 2: the first one, 1, is dropped; 0 lies above it and stays 0; 2
    // lies below it and becomes 1.
    EXPECT_TRUE(op->Run());
    EXPECT_EQ(Count(), 0);
    // The rows after the first selected one move up by one.
    EXPECT_EQ(adapter->reselected, (QList<int>{0, 1}));
}

TEST(ProcOperations, RefreshListAddRuleAndIdOrder)
{
    // An identifier is kept once, however often it is added. The deleted mark, once set, is not
    // taken back: 5 is added as present, deleted and present again, and stays deleted, while 6
    // remains a separate item that is not.
    TRefreshList refresh;
    refresh.AddItem({TObjectID::fromInt(5), false});
    refresh.AddItem({TObjectID::fromInt(5), true});
    refresh.AddItem({TObjectID::fromInt(5), false});
    refresh.AddItem({TObjectID::fromInt(6), false});
    ASSERT_EQ(refresh.Count(), 2);
    EXPECT_TRUE(refresh.Item(0).Deleted);
    EXPECT_FALSE(refresh.Item(1).Deleted);

    // The identifiers are text but must be ordered as numbers. Ordered as text from the largest
    // down, they would read 9, 5, 12, 100.
    QStringList ids{QStringLiteral("5"), QStringLiteral("12"), QStringLiteral("9"), QStringLiteral("100")};
    SortIdsDescending(ids);
    EXPECT_EQ(ids,
              (QStringList{QStringLiteral("100"), QStringLiteral("12"), QStringLiteral("9"), QStringLiteral("5")}));
}

// Creates the suite for both generations. The last argument supplies the end of each test's name;
// GoogleTest accepts only letters, digits and underscores there and wants no name twice, which
// holds for "Cx" and "DBGrid".
INSTANTIATE_TEST_SUITE_P(Generations, ProcOperationsTest,
                         ::testing::Values(Generation{TListGeneration::CxGrid(), "Cx"},
                                           Generation{TListGeneration::DBGrid(), "DBGrid"}),
                         [](const ::testing::TestParamInfo<Generation> &info) { return info.param.name; });

#include "tst_proc_operations.moc"
