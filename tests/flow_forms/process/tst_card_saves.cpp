// The document card between the operations controller and the database:
// what the card saved itself keeps its number, a reference picked with a
// reopening refresh is reported as a change on OK, and head editors show
// values reached through the document's references.

#include "flow_forms_doc_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "journal/flow_card.h"
#include "settings/ref_sequences.h"

#include <QPushButton>

namespace {

constexpr int CardStateBook = 6031;

} // namespace

// A card of the test documents with a state picked from a book and shown by
// its name, and the process shown by its name.
class TFormRefCard : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormRefCard, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormRefCard(QWidget *owner = nullptr) : TFormFlowCxDocNumDatDlg(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
        state = new TqrbcxDBButtonEdit(PanelHead());
        state->SelectTreeNum = CardStateBook;
        state->SetSelectFieldID(QStringLiteral("ConditionID"));
        state->SetSelectFieldRefresh(QStringLiteral("1"));
        state->SetDataSource(DatasetHead());
        state->SetDataField(QStringLiteral("Condition.Name"));
        AddHeadRow(QStringLiteral("Состояние"), state);
        process = new TqrbcxDBEdit(PanelHead());
        process->SetDataSource(DatasetHead());
        process->SetDataField(QStringLiteral("FlowProcessIn.Name"));
        AddHeadRow(QStringLiteral("Процесс"), process);
    }

    TqrbcxDBButtonEdit *state;
    TqrbcxDBEdit *process;
};

class CardSavesTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        static const bool registered = [] {
            RegisterDocDialogForm(TFormRefCard::Class(), QStringLiteral("Карточка со ссылками"));
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("ДОК"));
        sequence->SetVal(10);
        sequence->Save();
        Direct(QStringLiteral("update flow_process_in set sequences_id = %1, form = 'TFormRefCard'")
                   .arg(IDToStr(sequence->GetID())));
        session->Commit();
        session->ClearCaches();
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
    }

    void TearDown() override
    {
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    std::unique_ptr<TProcOperationsDoc> Controller(int kind, int id = 0)
    {
        auto op = std::make_unique<TProcOperationsDoc>(TListGeneration::CxGrid());
        op->Kind = kind;
        op->Session = session;
        op->TreeNode = node;
        op->AutoCommit = true;
        op->ByIdentifier = true;
        op->DocumentID = TObjectID::fromInt(id);
        op->ProcessInID = processID;
        op->DefaultProcessInID = processID;
        return op;
    }

    // Document 3 in the state "Черновик" (70); "Согласован" (71) is the other one.
    void StoredDraft()
    {
        NewState(70, QStringLiteral("Черновик"), 9, 0);
        NewState(71, QStringLiteral("Согласован"), 9, 0);
        StoredDoc(3);
        Direct(QStringLiteral("update test_op_doc set condition_id = 70 where id = 3"));
        session->Commit();
    }

    int SequenceValue() { return QueryInt(QStringLiteral("select fvalue from sequences where name = 'ДОК'")); }

    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
};

// A new or copied document the card saved itself (Ctrl+S) before it was
// cancelled keeps its committed number; one never saved gives it back.
TEST_F(CardSavesTest, OnlyANumberNeverSavedIsGivenBack)
{
    struct Case
    {
        const char *name;
        int kind;
        bool savedInCard;
    };
    const Case cases[] = {
        {"added, saved, cancelled", pkAdd, true},
        {"added, cancelled", pkAdd, false},
        {"copied, saved, cancelled", pkCopy, true},
        {"copied, cancelled", pkCopy, false},
    };
    StoredDoc(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = SequenceValue();
        auto op = Controller(c.kind, 3);
        int number = 0;
        RunWithModal<TFormRefCard, bool>(
            [&](TFormRefCard *card) {
                number = qRound(static_cast<TpdOpDoc *>(card->GetDocument())->Num());
                if (c.savedInCard) {
                    card->DatasetHead()->FieldByName(QStringLiteral("Info"))->SetAsString(QStringLiteral("сохранен"));
                    card->SaveHeadExecute();
                }
                dialogs.answers = {mrNo};
                card->CancelButton()->click();
            },
            [&] { return op->Run(); });
        EXPECT_TRUE(op->Failed) << "the card was cancelled";
        EXPECT_EQ(number, before + 1);
        EXPECT_EQ(Count(QStringLiteral("num = %1").arg(number)), c.savedInCard ? 1 : 0);
        EXPECT_EQ(SequenceValue(), c.savedInCard ? number : before) << "a committed number is not handed out again";
    }
}

// The head shows the names of the document's state and process, follows a
// new state at once, and reading them changes nothing.
TEST_F(CardSavesTest, TheHeadShowsValuesReachedThroughReferences)
{
    StoredDraft();
    auto op = Controller(pkEdit, 3);
    op->NoCloseAfterEdit = true;
    RunWithModal<TFormRefCard, bool>(
        [&](TFormRefCard *card) {
            EXPECT_EQ(card->state->text(), QStringLiteral("Черновик"));
            EXPECT_EQ(card->process->text(), QStringLiteral("Операция"));
            EXPECT_FALSE(card->IsModified()) << "showing a reference is no change";
            TField *name = card->DatasetHead()->FindField(QStringLiteral("Condition.Name"));
            ASSERT_NE(name, nullptr);
            EXPECT_TRUE(name->ReadOnly());
            card->DatasetHead()->FieldByName(QStringLiteral("ConditionID"))->SetAsLargeInt(71);
            EXPECT_EQ(card->state->text(), QStringLiteral("Согласован")) << "the new identifier's record";
            card->DatasetHead()->FieldByName(QStringLiteral("ConditionID"))->Clear();
            EXPECT_TRUE(card->state->text().isEmpty());
            dialogs.answers = {mrNo};
            card->CancelButton()->click();
        },
        [&] { return op->Run(); });
    EXPECT_EQ(QueryInt(QStringLiteral("select condition_id from test_op_doc where id = 3")), 70);
}

// A state picked with a reopening refresh is an unsaved change of the card:
// OK saves it and the controller commits it, Cancel leaves the document as
// it was.
TEST_F(CardSavesTest, APickThatReopensTheHeadIsReportedOnOk)
{
    StoredDraft();
    pickers.answers[CardStateBook] = 71;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto op = Controller(pkEdit, 3);
        op->NoCloseAfterEdit = true;
        RunWithModal<TFormRefCard, bool>(
            [&](TFormRefCard *card) {
                card->state->ButtonClick();
                EXPECT_EQ(card->state->text(), QStringLiteral("Согласован"));
                EXPECT_TRUE(card->IsModified());
                EXPECT_EQ(card->DatasetHead()->State(), TDataSetState::Edit);
                EXPECT_EQ(QueryInt(QStringLiteral("select condition_id from test_op_doc where id = 3")), 70)
                    << "nothing is written while the card is open";
                dialogs.answers = {mrNo};
                if (ok)
                    card->btnOkClick();
                else
                    card->CancelButton()->click();
            },
            [&] { return op->Run(); });
        EXPECT_EQ(op->Failed, !ok);
        EXPECT_EQ(QueryInt(QStringLiteral("select condition_id from test_op_doc where id = 3")), ok ? 71 : 70);
    }
}

#include "tst_card_saves.moc"
