// The document card on documents of a test class with lines: numbering and
// dates of new and copied documents, the uniqueness question, the line
// states, the head lock, the column file of the process and printing.

#include "flow_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "flow_card.h"
#include "grid/grid_view.h"
#include "ref_sequences.h"
#include "settings/fw_report_column.h"
#include "shell_constants.h"
#include "shell_task_tree.h"
#include "shell_tree.h"
#include "txt/fw_codepage.h"

#include <QTemporaryDir>

// Drives the document card as a user would and checks what reaches the database, the dialogs and
// the print engine. The form below answers the card's virtual questions from static flags, so a
// test sets them before the card is made. RunCard opens the card modally on a document stored by
// NewDoc, while a lambda clicks, checks and finally closes it. Questions take their replies from
// dialogs.answers, which must be filled before the click that asks. The fixture resets the flags
// and gives the process a number sequence, on whose starting value the expected numbers depend.
class TFormOpCard : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOpCard, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormOpCard(QWidget *owner = nullptr) : TFormFlowCxDocNumDatDlg(owner) {}
    const TPDClass *GetPDObjectClass() const override { return &TpdOpDoc::Class(); }
    bool UseAutoNumber() override { return AutoNumber; }
    bool LockHeadWhenLinesExist() override { return LockHead; }
    QVariant GetPrintParams() override { return QStringLiteral("P"); }
    bool ValidateInput() override { return Valid; }
    // Static because the dialog code makes the form from its class, which leaves a test no
    // instance to set up beforehand. SetUp restores the three values, so a change made by one test
    // does not reach the next.
    static inline bool AutoNumber = true;
    static inline bool LockHead = false;
    static inline bool Valid = true;
};

namespace {

// An update procedure that refuses by throwing. The last test names it in a process entry and
// expects this text under the card's save error.
bool RefuseSave(TDMSession *, const QVariant &, const QString &, TpdFlowDoc *, TpdProcessOut *)
{
    throw Exception(QStringLiteral("Сумма не сходится"));
}

} // namespace

// Holds the sequence, the print recorder and the saved global settings that the tests share. SetUp
// changes the process by plain SQL and TearDown puts back the state that outlives a test.
class FlowCardTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The registries are shared by the whole run, while this method is called for a test at a
        // time. The initialiser of a static local runs once, so the form and the procedure are
        // registered a single time.
        static const bool registered = [] {
            RegisterDocDialogForm(TFormOpCard::Class(), QStringLiteral("Карточка документа"));
            TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("RefuseSave"), RefuseSave);
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        TFormOpCard::AutoNumber = true;
        TFormOpCard::LockHead = false;
        TFormOpCard::Valid = true;
        auto *sequence = New<TpdSequences>();
        sequence->SetName(QStringLiteral("ДОК"));
        // The sequence stands at 10, so the first number taken in a test is 11 and the second 12.
        sequence->SetVal(10);
        sequence->Save();
        sequenceID = sequence->GetID();
        sequence->Free();
        // There is no where clause, so the rows of flow_process_in all get this sequence and this
        // form. The SQL goes past the loaded objects, which is why the caches are cleared after
        // the commit: a cached process would still lack both.
        Direct(QStringLiteral("update flow_process_in set sequences_id = %1, form = 'TFormOpCard'")
                   .arg(IDToStr(sequenceID)));
        session->Commit();
        session->ClearCaches();
        print.Install();
    }

    void TearDown() override
    {
        // Takes back the state that the first test puts on the node's tree object. This comes
        // before the base TearDown, while the node can still be used.
        if (TpdTree *own = TShellTaskTree::TreeOf(node))
            own->SetConditionID(TObjectID());
        // Both are globals that the column file test changes. The saved values were taken when the
        // fixture object was constructed, before a test body could touch them.
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
        FlowDocTest::TearDown();
    }

    // A stored document of the process in work.
    TpdOpDoc *NewDoc(TDateTime dat = TDateTime(), double num = 0)
    {
        // The caller owns the result and the tests wrap it in TFWPtr. The row is committed before
        // the card opens, so a rollback in the card cannot take it away. Without arguments the
        // document has no date and the number 0.
        auto *doc = New<TpdOpDoc>();
        doc->SetFlowProcessInID(processID);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(dat);
        doc->SetNum(num);
        doc->Save();
        session->Commit();
        return doc;
    }

    // Returns the dialog's result as an int. The act runs while the dialog is open, and the acts
    // in this file end with Cancel or OK so that the modal call can return. The parameters live on
    // the stack, which is enough because the dialog ends inside this call.
    int RunCard(TpdOpDoc *doc, int mode, const std::function<void(TFormOpCard *)> &act)
    {
        TParamsFlowEdit params;
        params.EditObject = doc;
        params.EditMode = mode;
        params.Session = session;
        params.TreeNode = node;
        return RunWithModal<TFormOpCard, int>(act, [&] { return ExecuteEditDialog(TFormOpCard::Class(), &params); });
    }

    // The cast holds because RunCard hands the card a TpdOpDoc, the class that GetPDObjectClass
    // names.
    static TpdOpDoc *Doc(TFormOpCard *card) { return static_cast<TpdOpDoc *>(card->GetDocument()); }
    // Writes to the object directly, past the card's controls, so the modified flag has to be set
    // by hand. The print test later counts rows with this text.
    static void Change(TFormOpCard *card)
    {
        Doc(card)->SetInfo(QStringLiteral("из карточки"));
        card->MarkModified();
    }

    TObjectID sequenceID;
    PrintRecorder print;
    bool savedPacked = PackedMode;
    QString savedFolder = ReportsFolder;
};

TEST_F(FlowCardTest, NewAndCopiedDocumentsGetDateNumberAndTheNodesState)
{
    // State 70 becomes the state of the node's tree object, and the new document is expected to
    // take it over from there.
    NewState(70, QStringLiteral("Черновик"), 0, 0);
    TShellTaskTree::TreeOf(node)->SetConditionID(TObjectID::fromInt(70));
    TFWPtr<TpdOpDoc> fresh(NewDoc());
    const TDateTime work = GetDateWork();
    RunCard(fresh.get(), emAdd, [&](TFormOpCard *card) {
        EXPECT_DOUBLE_EQ(Doc(card)->Dat().value(), work.value());
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 11);
        EXPECT_EQ(Doc(card)->ConditionID(), TObjectID::fromInt(70));
        EXPECT_EQ(card->NumberEdit()->text(), QStringLiteral("11"));
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral(" - В работе"))) << card->windowTitle().toStdString();
        card->CancelButton()->click();
    });
    // Saved by the card itself; the controller commits or rolls back.
    session->Commit();
    EXPECT_EQ(QueryInt(QStringLiteral("select num from test_op_doc where id = ") + IDToStr(fresh->GetID())), 11);

    // A copy dated 1 March keeps its date.
    const TDateTime march = TDateTime::fromDate(QDate(2026, 3, 1));
    TFWPtr<TpdOpDoc> copy(NewDoc(march));
    RunCard(copy.get(), emCopy, [&](TFormOpCard *card) {
        EXPECT_DOUBLE_EQ(Doc(card)->Dat().value(), march.value());
        // The new document before this one used up 11, so the copy takes 12 even though its date
        // is kept.
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 12);
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });

    // Without automatic numbers the create procedure's number stays.
    TFormOpCard::AutoNumber = false;
    // Number 5 is free on 1 March: the copy with the same date holds 12. Saving therefore has no
    // reason to ask about uniqueness, which is checked after the card has closed.
    TFWPtr<TpdOpDoc> numbered(NewDoc(march, 5));
    RunCard(numbered.get(), emAdd, [&](TFormOpCard *card) {
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 5);
        Change(card);
        card->btnOkClick();
    });
    EXPECT_FALSE(dialogs.questions.join('\n').contains(QStringLiteral("уникален")));
}

TEST_F(FlowCardTest, ADuplicateNumberAsksForTheNextOne)
{
    const TDateTime march = TDateTime::fromDate(QDate(2026, 3, 1));
    // Shares its date and number with the documents made in the loop, which makes them duplicates.
    TFWPtr<TpdOpDoc> first(NewDoc(march, 5));
    // Both replies are tried against the same first document. After the yes pass its partner has
    // moved on to 11, so in the no pass number 5 is again shared with the first document.
    for (int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        TFWPtr<TpdOpDoc> second(NewDoc(march, 5));
        dialogs.questions.clear();
        dialogs.answers = {answer};
        const int result = RunCard(second.get(), emEdit, [&](TFormOpCard *card) {
            Change(card);
            card->btnOkClick();
        });
        // Either reply saves the document; the question decides about the number and does not stop
        // the save.
        EXPECT_EQ(result, int(erSaved));
        session->Commit();
        EXPECT_EQ(dialogs.questions,
                  QStringList{QStringLiteral("Подтверждение: Номер документа не уникален. Подобрать следующий?")});
        const int num = QueryInt(QStringLiteral("select num from test_op_doc where id = ") + IDToStr(second->GetID()));
        // Yes takes the next value of the sequence, 10 + 1 = 11. No keeps the duplicate 5.
        EXPECT_EQ(num, answer == mrYes ? 11 : 5);
    }
}

TEST_F(FlowCardTest, NewLinesTakeTheNodesLineStatesAndLockTheHead)
{
    // Three states with different targets: 80 for inserted lines, 81 for copied lines and 82 for
    // documents. The state column must offer two of them and leave out 82.
    NewState(80, QStringLiteral("Новая строка"), TpdCondition::tcInserted, TpdCondition::toDocumentLine);
    NewState(81, QStringLiteral("Копия строки"), TpdCondition::tcCopied, TpdCondition::toDocumentLine);
    NewState(82, QStringLiteral("Документ"), TpdCondition::tcInserted, TpdCondition::toDocument);
    TFormOpCard::LockHead = true;
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    // The counter is static and may hold calls from earlier tests, so it starts again from 0 here.
    TpdOpLine::InitCount = 0;
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        TGridView *grid = card->Grid();
        const TGridColumn &state = grid->Column(grid->FindColumn(QStringLiteral("ConditionID")));
        ASSERT_EQ(state.Items.size(), 2) << "the line states of the node only";
        // The lock is switched on, but the document has no lines yet, so the head can still be
        // edited.
        EXPECT_FALSE(card->HeadReadOnly());

        card->InsertExecute(false);
        auto *line = static_cast<TpdOpLine *>(card->Dataset()->GetCurrentObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->ConditionID(), TObjectID::fromInt(80));
        EXPECT_EQ(line->GetDocId(), doc->GetID());
        EXPECT_EQ(TpdOpLine::InitCount, 1);
        EXPECT_TRUE(card->HeadReadOnly());
        EXPECT_TRUE(card->DateEdit()->isReadOnly());
        line->SetName(QStringLiteral("a"));
        card->Dataset()->Post();

        // True asks for a copy of the current line, which was posted just before. The state
        // changes to 81 and the counter stays at 1.
        card->InsertExecute(true);
        auto *copied = static_cast<TpdOpLine *>(card->Dataset()->GetCurrentObject());
        EXPECT_EQ(copied->ConditionID(), TObjectID::fromInt(81));
        EXPECT_EQ(TpdOpLine::InitCount, 1) << "a copy is not initialised as new";
        card->Dataset()->Post();

        // The last line gone, the head is editable again.
        dialogs.answers = {mrYes, mrYes};
        // Two lines exist, so there are two deletions and two queued replies. The head unlocks
        // when the count reaches 0.
        card->DeleteExecute();
        card->DeleteExecute();
        EXPECT_EQ(card->Dataset()->RecordCount(), 0);
        EXPECT_FALSE(card->HeadReadOnly());
        card->CancelButton()->click();
    });
}

TEST_F(FlowCardTest, TheProcessColumnFileGivesTheLineColumns)
{
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    // Without a column file the base columns.
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        EXPECT_TRUE(card->ColumnFileName().isEmpty());
        EXPECT_GE(card->Grid()->FindColumn(QStringLiteral("Name")), 0);
        card->CancelButton()->click();
    });

    QTemporaryDir folder;
    // With packed mode off and the folder redirected, the card reads its files from the temporary
    // folder. The SQL files are copied along because they are looked up under the same folder.
    PackedMode = false;
    ReportsFolder = folder.path();
    CopyTree(QStringLiteral(KORVEL_SQL_DIR), folder.filePath(QStringLiteral("SQL")));
    QDir().mkpath(folder.filePath(QStringLiteral("FormSettings")));
    // One column a line, fields separated by tabs, in code page 1251. The seventh field gives the
    // order: it is 2 for Name and 1 for ID, so ID comes first in the list though it is written
    // second.
    QFile file(folder.filePath(QStringLiteral("FormSettings/lines.column")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written out of order: the grid follows Num.
    for (const QStringList &fields :
         {QStringList{"1", "Имя строки", "Name", "120", "", "0", "2", "0", "0", "0", "", "", "0", "0", "0", "0"},
          QStringList{"2", "Код", "ID", "60", "", "0", "1", "0", "0", "0", "", "", "0", "0", "0", "0"}})
        file.write(ToCp1251(fields.join(QLatin1Char('\t'))) + "\r\n");
    // Closing flushes the buffered lines, so the card reads the complete file.
    file.close();
    // The path is stored with a backslash while the file was created with a slash, so the card has
    // to find it whatever the platform's separator is.
    Direct(QStringLiteral("update flow_process_in set formsettings = 'FormSettings\\lines.column'"));
    session->Commit();
    session->ClearCaches();
    // The document is loaded again after the caches were cleared, so that it works with the
    // changed process.
    TFWPtr<TpdOpDoc> again(TPDObject::CreateById<TpdOpDoc>(session, doc->GetID()));
    RunCard(again.get(), emEdit, [&](TFormOpCard *card) {
        TpdReportColumnList *columns = card->GetColumnList();
        ASSERT_EQ(columns->GetCount(), 2);
        EXPECT_EQ(columns->GetReportColumn(0)->FieldName(), QStringLiteral("ID"));
        EXPECT_EQ(card->GetColumnList(), columns) << "read once";
        const int name = card->Grid()->FindColumn(QStringLiteral("Name"));
        ASSERT_GE(name, 0);
        EXPECT_EQ(card->Grid()->Column(name).Caption, QStringLiteral("Имя строки"));
        card->CancelButton()->click();
    });
}

TEST_F(FlowCardTest, PrintingSavesFirstAndAsksWhenTheDocumentCannotBeSaved)
{
    // The document has number 3 and is opened for editing, which takes nothing from the sequence.
    // The number button further down therefore gets 11.
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        Change(card);
        card->PrintButton()->click();
        // One print call for this document, with the 'P' that the test form returns from
        // GetPrintParams.
        EXPECT_EQ(print.calls, QStringList{QStringLiteral("one ") + IDToStr(doc->GetID()) +
                                           QStringLiteral(" child 0 extra 0/0 params 'P' entry 0")});
        EXPECT_TRUE(card->IsModified()) << "the modified flag is restored";
        EXPECT_TRUE(dialogs.questions.isEmpty());

        // A card that cannot be saved asks; No prints nothing.
        TFormOpCard::Valid = false;
        print.calls.clear();
        dialogs.answers = {mrNo};
        card->PrintDocumentExecute();
        EXPECT_EQ(dialogs.questions,
                  QStringList{QStringLiteral("Подтверждение: Документ не может быть сохранен. Печатать?")});
        EXPECT_TRUE(print.calls.isEmpty());
        dialogs.answers = {mrYes};
        card->PrintDocumentExecute();
        // The list was cleared before the refused print, so the single call is the one confirmed
        // with yes.
        EXPECT_EQ(print.calls.size(), 1);

        // The number button takes the next number and shows it.
        card->NextNumberExecute();
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 11);
        EXPECT_EQ(card->NumberEdit()->text(), QStringLiteral("11"));
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    session->Commit();
    // The card was closed with No, so the text can only have reached the row through the save made
    // by the first print.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from test_op_doc where info = 'из карточки'")), 1)
        << "the print saved the card's changes";
}

TEST_F(FlowCardTest, AChangeProcedureThatRaisesKeepsTheCardOpenWithTheSaveError)
{
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processID));
    // The entry is created inside the process's list, so saving the process stores it too.
    auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
    entry->TypeObject()->SetValueIndex(fekUpdateDoc);
    entry->TypeCheck()->SetValueIndex(1);
    // Must be the same name under which RegisterModules registered the procedure, since that is
    // how it is found.
    entry->SetProcExport(QStringLiteral("RefuseSave"));
    entry->SetName(QStringLiteral("Проверка суммы"));
    process->Save();
    session->Commit();
    session->ClearCaches();
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    const int result = RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        Change(card);
        card->OkButton()->click();
        // The exception ends in an error report and does not leave the click; the card stays open
        // with the user's changes.
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка при сохранении\nСумма не сходится")});
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    // The result comes from the later Cancel, answered with No, and not from the failed OK.
    EXPECT_EQ(result, int(erCancelled));
}

#include "tst_flow_card.moc"
