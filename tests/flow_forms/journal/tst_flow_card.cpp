// The document card on documents of a test class with lines: numbering and
// dates of new and copied documents, the uniqueness question, the line
// states, the head lock, the column file of the process and printing.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "journal/flow_card.h"
#include "journal/flow_card_db.h"
#include "document/flow_pd_doc_cur.h"
#include "grid/grid_view.h"
#include "list/form_base_db_grid.h"
#include "settings/ref_sequences.h"
#include "settings/fw_report_column.h"
#include "session/shell_constants.h"
#include "tree/shell_task_tree.h"
#include "shell_tree.h"
#include "select_builders.h"
#include "txt/fw_codepage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

// The card most tests run, with its hooks answered from static switches. They are static because
// ExecuteEditDialog creates the card from its class, so a test has no object to set up beforehand.
class TFormOpCard : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOpCard, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormOpCard(QWidget *owner = nullptr) : TFormFlowCxDocNumDatDlg(owner)
    {
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    bool UseAutoNumber() override { return AutoNumber; }
    bool LockHeadWhenLinesExist() override { return LockHead; }
    // Shows up in the print recorder as params 'P'.
    QVariant GetPrintParams() override { return QStringLiteral("P"); }
    bool ValidateInput() override { return Valid; }
    // The switches outlive a test; SetUp of FlowCardTest returns them to these values.
    static inline bool AutoNumber = true;
    static inline bool LockHead = false;
    static inline bool Valid = true;
};

// The card of the SQL-mode test: its lines come from its line query.
class TFormOpSqlCard : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOpSqlCard, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormOpSqlCard(QWidget *owner = nullptr) : TFormFlowCxDocNumDatDlg(owner)
    {
        // The class name matters here: the test stores it as the form of the process and names a
        // settings folder after it.
        ListController().SetObjectClass(&TpdOpDoc::Class());
    }
    bool LockHeadWhenLinesExist() override { return true; }
};

class TpdCurDoc;

// A currency document whose lines have an amount in its currency and one in
// the national currency; its total is the sum of the lines.
class TpdCurLine : public TpdFlowLineCur
{
    Q_GADGET
    FW_PD_CLASS(TpdCurLine, TpdFlowLineCur)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)
    Q_PROPERTY(double AmountNat READ AmountNat WRITE SetAmountNat)

public:
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    double AmountNat() const { return m_amountNat; }
    void SetAmountNat(double value) { SetFloatValue(m_amountNat, value); }
    const TPDClass *DocClass() override;

protected:
    TpdCurLine() = default;

private:
    double m_amount = 0;
    double m_amountNat = 0;
};

// Total is kept in the document and changes only when RecalcTotals or a caller sets it; changing a
// line does not touch it.
class TpdCurDoc : public TpdFlowDocCur
{
    Q_GADGET
    FW_PD_CLASS(TpdCurDoc, TpdFlowDocCur)
    Q_PROPERTY(double Total READ Total WRITE SetTotal)

public:
    double Total() const { return m_total; }
    void SetTotal(double value) { SetFloatValue(m_total, value); }
    bool OwnsLines() override { return false; }
    const TPDClass *LineClass() override { return &TpdCurLine::Class(); }
    // Adds up Amount alone and leaves AmountNat out. Lines of 12.5 and 7.25 give 19.75, and a
    // document without lines gets 0. The cast relies on LineClass naming TpdCurLine.
    void RecalcTotals() override
    {
        double total = 0;
        TPDList *lines = GetLines();
        for (int i = 0; i < lines->GetCount(); ++i)
            total += static_cast<TpdCurLine *>(lines->GetItem(i))->Amount();
        SetTotal(total);
    }

protected:
    TpdCurDoc() = default;

private:
    double m_total = 0;
};

// Placed after TpdCurDoc, which must be complete for this call.
inline const TPDClass *TpdCurLine::DocClass()
{
    return &TpdCurDoc::Class();
}

// Registered for the whole test program, but its table exists only once NewCurrencyDoc has created
// it.
class TdmCurDoc : public TdmFlowDocCur3
{
    Q_GADGET
    FW_DM_CLASS(TdmCurDoc)

public:
    QString GetTableName() override { return QStringLiteral("test_cur_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }

protected:
    explicit TdmCurDoc(TDMSession *session) : TdmFlowDocCur3(session) {}
    void DeclareColumns() override
    {
        TdmFlowDocCur3::DeclareColumns();
        CreateSyncedParam(&TpdCurDoc::staticMetaObject, QStringLiteral("Total"), 0, 0, QString(),
                          QStringLiteral("total"));
    }
};

// Uses the same base mapper as TdmOpLine, although the line class itself derives from
// TpdFlowLineCur.
class TdmCurLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmCurLine)

public:
    QString GetTableName() override { return QStringLiteral("test_cur_line"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    QString GetDocColumn() override { return QStringLiteral("doc_id"); }

protected:
    explicit TdmCurLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowLineDatNum3::DeclareColumns();
        CreateSyncedParam(&TpdCurLine::staticMetaObject, QStringLiteral("Amount"), 0, 0, QString(),
                          QStringLiteral("amount"));
        CreateSyncedParam(&TpdCurLine::staticMetaObject, QStringLiteral("AmountNat"), 0, 0, QString(),
                          QStringLiteral("amount_nat"));
    }
};

// The money columns of a currency card's lines: tag 2 in the document's
// currency, tag 3 in the national one.
template<class Card>
void AddMoneyColumns(Card *card)
{
    // A template because the two currency cards have different bases; each republishes
    // AddDesignedColumn in a public using so that it can be called from here.
    for (const auto &[field, tag] : {std::pair{"Amount", 2}, std::pair{"AmountNat", 3}}) {
        const int index = card->AddDesignedColumn(QString::fromLatin1(field), QString::fromLatin1(field), true);
        // This is a copy of the column. The kind and the tag reach the grid only through
        // UpdateColumn below.
        TGridColumn column = card->Grid()->Column(index);
        column.Kind = TGridColumnKind::Currency;
        column.Tag = tag;
        card->Grid()->UpdateColumn(index, column);
    }
}

// The format of the designed money column of the tag.
inline QString MoneyFormatOf(const TGridView *grid, int tag)
{
    // Kind is compared along with the tag, so that a column of another kind with the same tag is
    // passed over. The first match wins, and "none" cannot be mistaken for a real format.
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        if (grid->Column(i).Tag == tag && grid->Column(i).Kind == TGridColumnKind::Currency)
            return grid->Column(i).Format;
    }
    return QStringLiteral("none");
}

// The currency card with its money columns.
class TFormCurCard : public TFormFlowCxDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormCurCard, TFormFlowCxDocCurDlg)

public:
    explicit TFormCurCard(QWidget *owner = nullptr) : TFormFlowCxDocCurDlg(owner)
    {
        // The columns are added while the card is constructed, so they are there before it is
        // shown and its formats are set.
        ListController().SetObjectClass(&TpdCurDoc::Class());
        AddMoneyColumns(this);
    }
    QString FormatOf(int tag) const { return MoneyFormatOf(Grid(), tag); }
    using TFormFlowCxDocCurDlg::AddDesignedColumn;
};

// The older currency card with the same money columns.
class TFormOldCurCard : public TFormFlowDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOldCurCard, TFormFlowDocCurDlg)

public:
    explicit TFormOldCurCard(QWidget *owner = nullptr) : TFormFlowDocCurDlg(owner)
    {
        // Set up exactly like TFormCurCard, so that the same checks on tags 2 and 3 work on both
        // cards.
        ListController().SetObjectClass(&TpdCurDoc::Class());
        AddMoneyColumns(this);
    }
    QString FormatOf(int tag) const { return MoneyFormatOf(Grid(), tag); }
    using TFormFlowDocCurDlg::AddDesignedColumn;
};

namespace {

// A change procedure that ends by an exception and never returns a value; the text is what the
// test expects to see after the heading of the save error.
bool RefuseSave(TDMSession *, const QVariant &, const QString &, TpdFlowDoc *, TpdProcessOut *)
{
    throw Exception(QStringLiteral("Сумма не сходится"));
}

} // namespace

// Runs real cards modally on stored documents. SetUp adds a number sequence, the print recorder
// and the scripted reference books to what FlowDocTest provides.
class FlowCardTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // A static of its own, apart from the one in FlowDocTest, so that only the classes added
        // here are registered by it.
        static const bool registered = [] {
            RegisterDocDialogForm(TFormOpCard::Class(), QStringLiteral("Карточка документа"));
            RegisterDocDialogForm(TFormOpSqlCard::Class(), QStringLiteral("Карточка документа по запросу"));
            RegisterDocDialogForm(TFormCurCard::Class(), QStringLiteral("Карточка валютного документа"));
            RegisterDocDialogForm(TFormOldCurCard::Class(), QStringLiteral("Старая карточка валютного документа"));
            RegisterPDClass(TpdCurDoc::Class(), QStringLiteral("Валютный документ"));
            RegisterPDClass(TpdCurLine::Class(), QStringLiteral("Строка валютного документа"));
            TSQLObjectFactory::Instance()->RegisterClasses(TpdCurDoc::Class(), TdmCurDoc::Class());
            TSQLObjectFactory::Instance()->RegisterClasses(TpdCurLine::Class(), TdmCurLine::Class());
            TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("RefuseSave"), RefuseSave);
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        // Statics keep what the previous test left in them, so they are reset before each test.
        TFormOpCard::AutoNumber = true;
        TFormOpCard::LockHead = false;
        TFormOpCard::Valid = true;
        auto *sequence = New<TpdSequences>();
        sequence->SetName(QStringLiteral("ДОК"));
        // The sequence stands at 10, so the first automatic number of a test is 11 and the second
        // 12; the numbers expected below rest on this.
        sequence->SetVal(10);
        sequence->Save();
        // The ID is taken before Free, after which the object is gone.
        sequenceID = sequence->GetID();
        sequence->Free();
        // Without a where clause, so it reaches every process in the database, including the one
        // FlowDocTest made with the plain card.
        Direct(QStringLiteral("update flow_process_in set sequences_id = %1, form = 'TFormOpCard'")
                   .arg(IDToStr(sequenceID)));
        session->Commit();
        // The update went past the object layer; a process already cached would still have no
        // sequence and the old form.
        session->ClearCaches();
        print.Install();
        // Kept before the replacement, as TearDown gives the program its former books back.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
    }

    void TearDown() override
    {
        // Takes off the state that a test may have put on the node. A node without a tree object
        // of its own is left alone. This runs before the base is torn down.
        if (TpdTree *own = TShellTaskTree::TreeOf(node))
            own->SetConditionID(TObjectID());
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    // A stored document of the process in work.
    TpdOpDoc *NewDoc(TDateTime dat = TDateTime(), double num = 0)
    {
        // Without arguments the document has an empty date and the number 0, which leaves both for
        // the card to fill. The caller owns the result; the tests hold it in a TFWPtr.
        auto *doc = New<TpdOpDoc>();
        doc->SetFlowProcessInID(processID);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(dat);
        doc->SetNum(num);
        doc->Save();
        session->Commit();
        return doc;
    }

    // Opens a card on the document and returns the dialog's result. The type_identity_t keeps act
    // out of deduction: a lambda converts to std::function, and Card is either given explicitly or
    // stays TFormOpCard.
    template<class Card = TFormOpCard>
    int RunCard(TPDObject *doc, int mode, const std::function<void(std::type_identity_t<Card> *)> &act)
    {
        TParamsFlowEdit params;
        params.EditObject = doc;
        params.EditMode = mode;
        params.Session = session;
        params.TreeNode = node;
        // The dialog is modal, and act works on it while it is open. Nothing here closes the card,
        // so act has to end with OK or Cancel.
        return RunWithModal<Card, int>(act, [&] { return ExecuteEditDialog(Card::Class(), &params); });
    }

    // The tables of the currency documents, the currency XAU shown to three
    // places and a document of the process (card form) in it with lines of
    // 12.5 and 7.25, read afresh.
    TpdCurDoc *NewCurrencyDoc(const QString &form)
    {
        // Call it once in a test, because a second CREATE TABLE of the same name would fail.
        Direct(QStringLiteral(
            "CREATE TABLE test_cur_doc (id NUMERIC(18,0) NOT NULL, status NUMERIC(18,0), flow_process_in_id "
            "NUMERIC(18,0), condition_id NUMERIC(18,0), changetime TIMESTAMP, owner VARCHAR(250), dat TIMESTAMP, "
            "num NUMERIC(18,6), currency_id NUMERIC(18,0), course DOUBLE PRECISION, total DOUBLE PRECISION, "
            "PRIMARY KEY (id))"));
        Direct(QStringLiteral("CREATE TABLE test_cur_line (id NUMERIC(18,0) NOT NULL, doc_id NUMERIC(18,0), "
                              "line_condition_id NUMERIC(18,0), changetime TIMESTAMP, owner VARCHAR(250), "
                              "amount DOUBLE PRECISION, amount_nat DOUBLE PRECISION, PRIMARY KEY (id))"));
        session->Commit();
        // Takes the place of TFormOpCard, which SetUp stored for the process.
        Direct(QStringLiteral("update flow_process_in set form = '%1'").arg(form));
        const TObjectID currency = NewCurrency(QStringLiteral("XAU"));
        session->Commit();
        // NewCurrency stores two places. With three, the expected format ,0.000 proves that the
        // card looked at this currency and did not use a fixed format.
        Direct(QStringLiteral("update currency set round_to = 3 where currency_id = ") + IDToStr(currency));
        session->Commit();
        // Otherwise a cached currency could still carry two places and a cached process the old
        // form.
        session->ClearCaches();

        TFWPtr<TpdCurDoc> doc(New<TpdCurDoc>());
        doc->SetFlowProcessInID(processID);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 1)));
        doc->SetNum(3);
        doc->SetCurrencyId(currency);
        doc->Save();
        // The lines go in by SQL once the document has its ID. Only amount is filled; amount_nat
        // stays null.
        Direct(QStringLiteral("insert into test_cur_line (id, doc_id, amount) values (911, %1, 12.5)")
                   .arg(IDToStr(doc->GetID())));
        Direct(QStringLiteral("insert into test_cur_line (id, doc_id, amount) values (912, %1, 7.25)")
                   .arg(IDToStr(doc->GetID())));
        session->Commit();
        // The object saved above knows nothing of the two inserted lines, so the caches are
        // emptied and the document is created anew from the database. The caller owns the returned
        // object.
        session->ClearCaches();
        return TPDObject::CreateById<TpdCurDoc>(session, doc->GetID());
    }

    // The cast relies on TFormOpCard being opened on a TpdOpDoc, as its constructor sets.
    static TpdOpDoc *Doc(TFormOpCard *card) { return static_cast<TpdOpDoc *>(card->GetDocument()); }
    // The text is set on the document and not typed into an editor, so the card has to be told by
    // hand that it was modified.
    static void Change(TFormOpCard *card)
    {
        Doc(card)->SetInfo(QStringLiteral("из карточки"));
        card->MarkModified();
    }

    TObjectID sequenceID;
    PrintRecorder print;
    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
};

// Opens a new document, a copy and a numbered document in turn, drawing on one sequence: the first
// gets 11, the second 12, and the third keeps its 5.
TEST_F(FlowCardTest, NewAndCopiedDocumentsGetDateNumberAndTheNodesState)
{
    NewState(70, QStringLiteral("Черновик"), 0, 0);
    // Sets the state on the node's tree object in memory, not in the database; TearDown clears it
    // again.
    TShellTaskTree::TreeOf(node)->SetConditionID(TObjectID::fromInt(70));
    TFWPtr<TpdOpDoc> fresh(NewDoc());
    // Read before the card opens, since the empty date of the new document is expected to become
    // this one.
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
    // The card was cancelled, yet the row holds 11.
    EXPECT_EQ(QueryInt(QStringLiteral("select num from test_op_doc where id = ") + IDToStr(fresh->GetID())), 11);

    // A copy dated 1 March keeps its date.
    const TDateTime march = TDateTime::fromDate(QDate(2026, 3, 1));
    TFWPtr<TpdOpDoc> copy(NewDoc(march));
    RunCard(copy.get(), emCopy, [&](TFormOpCard *card) {
        EXPECT_DOUBLE_EQ(Doc(card)->Dat().value(), march.value());
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 12);
        // The answer has to be ready before the click, because the click may ask at once and the
        // scripted dialogs reply from this list.
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });

    // Without automatic numbers the create procedure's number stays.
    TFormOpCard::AutoNumber = false;
    TFWPtr<TpdOpDoc> numbered(NewDoc(march, 5));
    RunCard(numbered.get(), emAdd, [&](TFormOpCard *card) {
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 5);
        Change(card);
        card->btnOkClick();
    });
    // The numbers so far are 11 and 12, so 5 is unique on its date and saving must not raise the
    // question.
    EXPECT_FALSE(dialogs.questions.join('\n').contains(QStringLiteral("уникален")));
}

// Saves a document whose date and number are already taken, once accepting the offered number and
// once refusing it.
TEST_F(FlowCardTest, ADuplicateNumberAsksForTheNextOne)
{
    const TDateTime march = TDateTime::fromDate(QDate(2026, 3, 1));
    // Holds number 5 through both passes, so that each second document collides with it.
    TFWPtr<TpdOpDoc> first(NewDoc(march, 5));
    // Yes has to come first only in so far as it takes a number: it moves the sequence from 10 to
    // 11, while No takes none and leaves the 5 in place.
    for (int answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "yes" : "no");
        TFWPtr<TpdOpDoc> second(NewDoc(march, 5));
        // The questions pile up over the passes; cleared, the list can be compared as a whole.
        dialogs.questions.clear();
        dialogs.answers = {answer};
        const int result = RunCard(second.get(), emEdit, [&](TFormOpCard *card) {
            Change(card);
            card->btnOkClick();
        });
        EXPECT_EQ(result, int(erSaved));
        session->Commit();
        EXPECT_EQ(dialogs.questions,
                  QStringList{QStringLiteral("Подтверждение: Номер документа не уникален. Подобрать следующий?")});
        // Read from the table, so it shows what was written and not just what the card displayed.
        const int num = QueryInt(QStringLiteral("select num from test_op_doc where id = ") + IDToStr(second->GetID()));
        EXPECT_EQ(num, answer == mrYes ? 11 : 5);
    }
}

// Inserts a line, copies it and deletes both in one open card, watching the line states, the
// initialisation count and the head lock after each step.
TEST_F(FlowCardTest, NewLinesTakeTheNodesLineStatesAndLockTheHead)
{
    // Three states on the node: 80 for new lines, 81 for copied lines and 82 for documents. The
    // last is there to be left out of the line column.
    NewState(80, QStringLiteral("Новая строка"), TpdCondition::tcInserted, TpdCondition::toDocumentLine);
    NewState(81, QStringLiteral("Копия строки"), TpdCondition::tcCopied, TpdCondition::toDocumentLine);
    NewState(82, QStringLiteral("Документ"), TpdCondition::tcInserted, TpdCondition::toDocument);
    // Set before the card opens, as is the counter below.
    TFormOpCard::LockHead = true;
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    TpdOpLine::InitCount = 0;
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        TGridView *grid = card->Grid();
        const TGridColumn &state = grid->Column(grid->FindColumn(QStringLiteral("ConditionID")));
        // Exactly two items, 80 and 81; a third would mean that the document state 82 had slipped
        // in.
        ASSERT_EQ(state.Items.size(), 2) << "the line states of the node only";
        EXPECT_FALSE(card->HeadReadOnly());

        // With false a new line is inserted; the later call with true copies the current one.
        card->InsertExecute(false);
        auto *line = static_cast<TpdOpLine *>(card->ListController().Dataset()->GetCurrentObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->ConditionID(), TObjectID::fromInt(80));
        EXPECT_EQ(line->GetDocId(), doc->GetID());
        EXPECT_EQ(TpdOpLine::InitCount, 1);
        EXPECT_TRUE(card->HeadReadOnly());
        EXPECT_TRUE(card->DateEdit()->isReadOnly());
        line->SetName(QStringLiteral("a"));
        // Posting finishes the line, so that there is a current record for the copy that follows.
        card->ListController().Dataset()->Post();

        card->InsertExecute(true);
        auto *copied = static_cast<TpdOpLine *>(card->ListController().Dataset()->GetCurrentObject());
        EXPECT_EQ(copied->ConditionID(), TObjectID::fromInt(81));
        EXPECT_EQ(TpdOpLine::InitCount, 1) << "a copy is not initialised as new";
        card->ListController().Dataset()->Post();

        // The last line gone, the head is editable again.
        dialogs.answers = {mrYes, mrYes};
        // Two lines exist, so there are two deletions and one prepared Yes for each.
        card->DeleteExecute();
        card->DeleteExecute();
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 0);
        EXPECT_FALSE(card->HeadReadOnly());
        card->CancelButton()->click();
    });
}

// Opens the card three times: without a column file, with a good one and with a broken one. The
// document is created anew after each change of the setting.
TEST_F(FlowCardTest, TheProcessColumnFileGivesTheLineColumnsAndItsSettings)
{
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    // Without a column file the base columns and the card's own column settings.
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        EXPECT_TRUE(card->ColumnFileName().isEmpty());
        EXPECT_GE(card->Grid()->FindColumn(QStringLiteral("Name")), 0);
        // The test gives no answer for the book, so the request is recorded and the selection
        // refused, which is enough to see what the card asked for.
        card->Action(QStringLiteral("btColumnSet"))->trigger();
        card->CancelButton()->click();
    });
    // Without a file the request goes to list 2 with the card's class name as filter; with a file,
    // further down, it goes to list 3 with the full path.
    EXPECT_EQ(pickers.asked.join('|').toStdString(), "6115 key ID list 2 filter TFormOpCard commit");

    UseDiskReports();
    // Written out of order: the grid follows Num.
    QString text;
    // Tab-separated fields, the seventh being the order: Name is written first with 2, ID second
    // with 1, so ID must become column 0.
    for (const QStringList &fields :
         {QStringList{"1", "Имя строки", "Name", "120", "", "0", "2", "0", "0", "0", "", "", "0", "0", "0", "0"},
          QStringList{"2", "Код", "ID", "60", "", "0", "1", "0", "0", "0", "", "", "0", "0", "0", "0"}})
        text += fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    WriteShared(QStringLiteral("FormSettings/lines.column"), text);
    // The doubled backslash is a single one in the stored path, while the file itself was written
    // with a forward slash.
    Direct(QStringLiteral("update flow_process_in set formsettings = 'FormSettings\\lines.column'"));
    session->Commit();
    // The process was changed by SQL, so both the cached process and the document that refers to
    // it have to be read again.
    session->ClearCaches();
    TFWPtr<TpdOpDoc> again(TPDObject::CreateById<TpdOpDoc>(session, doc->GetID()));
    pickers.asked.clear();
    RunCard(again.get(), emEdit, [&](TFormOpCard *card) {
        TpdReportColumnList *columns = card->GetColumnList();
        ASSERT_EQ(columns->GetCount(), 2);
        EXPECT_EQ(columns->GetReportColumn(0)->FieldName(), QStringLiteral("ID"));
        // The second call returns the same pointer, so the file is not read into a new list each
        // time.
        EXPECT_EQ(card->GetColumnList(), columns) << "read once";
        const int name = card->Grid()->FindColumn(QStringLiteral("Name"));
        ASSERT_GE(name, 0);
        EXPECT_EQ(card->Grid()->Column(name).Caption, QStringLiteral("Имя строки"));
        // The column settings of the process's file, by its path.
        card->Action(QStringLiteral("btColumnSet"))->trigger();
        card->CancelButton()->click();
    });
    EXPECT_EQ(pickers.asked.join('|'), QStringLiteral("6115 key ID list 3 filter ") + ReportsFolder +
                                           QStringLiteral("\\FormSettings\\lines.column commit"))
        << pickers.asked.join('|').toStdString();

    // A column file that cannot be read is reported with its name; the card still opens.
    WriteShared(QStringLiteral("FormSettings/broken.column"), QStringLiteral("1\tИмя\tName\t120\t\t0\tпервый\t0\r\n"));
    // In the broken file the seventh field, the order, holds a word where a number belongs.
    Direct(QStringLiteral("update flow_process_in set formsettings = 'FormSettings\\broken.column'"));
    session->Commit();
    session->ClearCaches();
    TFWPtr<TpdOpDoc> broken(TPDObject::CreateById<TpdOpDoc>(session, doc->GetID()));
    // Emptied so that the single error expected below is surely the one from this card.
    errors.clear();
    const int result = RunCard(broken.get(), emEdit, [&](TFormOpCard *card) {
        EXPECT_TRUE(card->isVisible());
        card->CancelButton()->click();
    });
    // The failure to read costs only the columns: the card was shown and closed by its own Cancel
    // button.
    EXPECT_EQ(result, int(erCancelled));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Ошибка чтения файла ") + ReportsFolder +
                                          QStringLiteral("\\FormSettings\\broken.column")))
        << errors.first().toStdString();
}

// Gives the card a query for its lines and checks that the grid shows the result of that query,
// with the document passed in as a parameter.
TEST_F(FlowCardTest, InSQLModeTheLinesComeFromTheLineQueryWithTheCardsParameters)
{
    UseDiskReports();
    // No file is set at the process here; the column file and the query lie in a folder with the
    // name of the card's class.
    WriteShared(QStringLiteral("FormSettings/TFormOpSqlCard/TFormOpSqlCard.column"),
                QStringLiteral("1\tИмя строки\tNAME\t100\t\t0\t1\t0\n"));
    // The document both as the script's text and as a bound value; the list filter is null.
    WriteShared(
        QStringLiteral("FormSettings/TFormOpSqlCard/0.sql"),
        QStringLiteral("Result := 'select id as \"ID\", line_condition_id as \"ConditionID\", name as \"NAME\", "
                       "owner as \"OWNER\" from test_op_line where doc_id = ' + DocID + "
                       "' and doc_id = :DocID order by id';\n"
                       "if not VarIsNull(Filter) then Result := 'select 1 as \"ID\" from rdb$database';"));
    Direct(QStringLiteral("update flow_process_in set form = 'TFormOpSqlCard'"));
    session->Commit();
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    TFWPtr<TpdOpDoc> other(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 4));
    // Filled in as line id, document id and name; the lines are stored before the card opens and
    // runs its query.
    const QString insert = QStringLiteral("insert into test_op_line (id, doc_id, name) values (%1, %2, '%3')");
    Direct(insert.arg(901).arg(IDToStr(doc->GetID()), QStringLiteral("первая")));
    // A line of the other document, which must not appear. It shows that the query is really
    // limited by DocID.
    Direct(insert.arg(902).arg(IDToStr(other->GetID()), QStringLiteral("чужая")));
    session->Commit();

    RunCard<TFormOpSqlCard>(doc.get(), emEdit, [&](TFormOpSqlCard *card) {
        ASSERT_TRUE(card->ListController().SQLMode);
        ASSERT_NE(card->LinesQuery(), nullptr);
        TDataSet *lines = card->ListController().GridDataSet();
        ASSERT_EQ(lines, card->LinesQuery());
        ASSERT_EQ(lines->RecordCount(), 1);
        EXPECT_EQ(lines->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("первая"));
        EXPECT_EQ(card->Grid()->Column(card->Grid()->FindColumn(QStringLiteral("NAME"))).Caption,
                  QStringLiteral("Имя строки"));
        EXPECT_TRUE(card->HeadReadOnly()) << "the head is locked while lines exist";

        // The script's values: name, value pairs beginning with the document.
        QStringList values;
        // The list is flat, a name followed by its value, so its length is even; two pairs at
        // least are expected, DocID being the first.
        card->ListController().AddSQLParams(values);
        ASSERT_GE(values.size(), 4);
        EXPECT_EQ(values.mid(0, 2), (QStringList{QStringLiteral("DocID"), IDToStr(doc->GetID())}));
        EXPECT_EQ(values.size() % 2, 0);
        EXPECT_TRUE(values.contains(QStringLiteral("CurrentUser")));

        // The refresh action reads the lines again and keeps the current one.
        Direct(insert.arg(900).arg(IDToStr(doc->GetID()), QStringLiteral("нулевая")));
        session->Commit();
        card->ListController().LocateID(901);
        card->Action(QStringLiteral("aRefresh"))->trigger();
        EXPECT_EQ(lines->RecordCount(), 2);
        EXPECT_EQ(card->ListController().CurrentID().toInt(), 901);
        card->CancelButton()->click();
    });
}

// Works through the card with the currency lookup: formats on opening, formats after a change of
// currency, and the total after saving.
TEST_F(FlowCardTest, TheCurrencyCardFormatsItsMoneyColumnsAndTotalsBeforeSaving)
{
    TFWPtr<TpdCurDoc> loaded(NewCurrencyDoc(QStringLiteral("TFormCurCard")));
    // Worked out from the national currency's own rounding, so the test does not assume a number
    // of places.
    const QString national = CurrencyDisplayFormat(loaded->GetNationalCurrency()->RoundTo());

    const int result = RunCard<TFormCurCard>(loaded.get(), emEdit, [&](TFormCurCard *card) {
        // The currency lookup is preset.
        TqrbDBLookupEdit *edit = card->CurrencyEdit();
        EXPECT_EQ(edit->SelectPDClass, QStringLiteral("TpdCurrency"));
        EXPECT_EQ(edit->SelectFieldList, QStringLiteral("Kod,Name"));
        EXPECT_EQ(edit->SelectDlgFormName, QStringLiteral("TFormCurrencyDlg"));
        // Shown: tag 2 in the document's currency, tag 3 in the national one; the lines reopened.
        EXPECT_EQ(card->FormatOf(2), QStringLiteral(",0.000"));
        EXPECT_EQ(card->FormatOf(3), national);
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 2);
        // Leaving the currency edit after choosing the national currency formats both alike.
        auto *working = static_cast<TpdCurDoc *>(card->GetDocument());
        // The currency is set on the document directly, so the formats are only expected to follow
        // once the exit handler below has run.
        working->SetCurrencyId(working->GetNationalCurrency()->GetID());
        // Calls the handler by hand, as leaving the editor would.
        edit->OnExit()(edit);
        EXPECT_EQ(card->FormatOf(2), national);
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 2);
        // Nothing here sets Total. The 19.75 read back at the end, 12.5 plus 7.25, has to come
        // from RecalcTotals during the save.
        card->MarkModified();
        card->btnOkClick();
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    // The totals were recomputed before the document was written.
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select total from test_cur_doc where id = ") + IDToStr(loaded->GetID())).toDouble(),
        19.75);
}

// Prints from a modified card that can be saved, then twice from one that cannot, and finally
// checks what the first print left in the database.
TEST_F(FlowCardTest, PrintingSavesFirstAndAsksWhenTheDocumentCannotBeSaved)
{
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        Change(card);
        card->PrintButton()->click();
        // The whole list is compared: one document, printed once, not as a child and without
        // extras.
        EXPECT_EQ(print.calls, QStringList{QStringLiteral("one ") + IDToStr(doc->GetID()) +
                                           QStringLiteral(" child 0 extra 0/0 params 'P' entry 0")});
        // The print has written the document, yet the card still counts as modified, so closing it
        // goes on treating the change as open.
        EXPECT_TRUE(card->IsModified()) << "the modified flag is restored";
        EXPECT_TRUE(dialogs.questions.isEmpty());

        // A card that cannot be saved asks; No prints nothing.
        TFormOpCard::Valid = false;
        print.calls.clear();
        dialogs.answers = {mrNo};
        card->PrintDocumentExecute();
        // The first print asked nothing, so this is the complete list of questions so far.
        EXPECT_EQ(dialogs.questions,
                  QStringList{QStringLiteral("Подтверждение: Документ не может быть сохранен. Печатать?")});
        EXPECT_TRUE(print.calls.isEmpty());
        dialogs.answers = {mrYes};
        card->PrintDocumentExecute();
        // With Yes the document is printed although it could not be saved.
        EXPECT_EQ(print.calls.size(), 1);

        // The number button takes the next number and shows it.
        card->NextNumberExecute();
        // The document had the number 3; the sequence moves from 10 to 11.
        EXPECT_DOUBLE_EQ(Doc(card)->Num(), 11);
        EXPECT_EQ(card->NumberEdit()->text(), QStringLiteral("11"));
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    session->Commit();
    // The card was cancelled and the later prints could not save, so the text can only have been
    // written by the first print.
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from test_op_doc where info = 'из карточки'")), 1)
        << "the print saved the card's changes";
}

// Gives the process a change procedure that throws, and checks that OK reports the error and
// leaves the card open.
TEST_F(FlowCardTest, AChangeProcedureThatRaisesKeepsTheCardOpenWithTheSaveError)
{
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processID));
    // Created inside the process's own list and stored by the save of the process below; the test
    // does not free it.
    auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
    entry->TypeObject()->SetValueIndex(fekUpdateDoc);
    entry->TypeCheck()->SetValueIndex(1);
    // The text under which RegisterModules registered the procedure.
    entry->SetProcExport(QStringLiteral("RefuseSave"));
    entry->SetName(QStringLiteral("Проверка суммы"));
    process->Save();
    session->Commit();
    // A cached process would not yet have the new entry, and OK would go through.
    session->ClearCaches();
    TFWPtr<TpdOpDoc> doc(NewDoc(TDateTime::fromDate(QDate(2026, 3, 1)), 3));
    const int result = RunCard(doc.get(), emEdit, [&](TFormOpCard *card) {
        Change(card);
        card->OkButton()->click();
        EXPECT_TRUE(card->isVisible());
        // The heading, a line break and the text of the exception; the exact list also shows that
        // the error was reported once.
        EXPECT_EQ(errors, QStringList{QStringLiteral("Ошибка при сохранении\nСумма не сходится")});
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    // After the failed OK the card was closed by Cancel, and that is the result that counts.
    EXPECT_EQ(result, int(erCancelled));
}

// Each registered card name is made with its own generation: its grid, the
// class name its layouts are kept under, its head rows, the state column and
// the print key of the cx grid's card only.
TEST_F(FlowCardTest, EachCardNameIsMadeWithItsOwnGeneration)
{
    // One row for each form: the class, its expected name, whether it belongs to the older kind
    // with the DB grid, and the head labels from top to bottom.
    const struct
    {
        const TFormClass *formClass;
        const char *className;
        bool dbGrid;
        QStringList head;
    } cases[] = {
        {&TFormFlowCxDocNumDatDlg::Class(), "TFormFlowCxDocNumDatDlg", false, {"Дата", "Номер"}},
        {&TFormFlowCxDocCurDlg::Class(), "TFormFlowCxDocCurDlg", false, {"Дата", "Номер", "Курс", "Валюта"}},
        {&TFormFlowDocNumDatDlg::Class(),
         "TFormFlowDocNumDatDlg",
         true,
         {"Бизнес процесс", "Тип документа", "Документ №", "Дата"}},
        {&TFormFlowDocCurDlg::Class(),
         "TFormFlowDocCurDlg",
         true,
         {"Бизнес процесс", "Тип документа", "Документ №", "Дата", "Валюта", "Курс"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.className);
        // Created without an owner, so the unique_ptr alone deletes the form at the end of the
        // pass.
        std::unique_ptr<TFormBase> form(c.formClass->CreateBare(nullptr));
        // All four cards descend from this class, the older ones included, so one pointer type
        // serves the whole loop.
        auto *card = qobject_cast<TFormFlowCxDocNumDatDlg *>(form.get());
        ASSERT_NE(card, nullptr);
        // Qt reports the nearest class that has Q_OBJECT; a card without it would answer with the
        // name of its base.
        EXPECT_STREQ(card->metaObject()->className(), c.className);
        EXPECT_EQ(TDBGridKind::Of(card) != nullptr, c.dbGrid);
        auto *layout = card->PanelHead()->findChild<QFormLayout *>(QStringLiteral("HeadLayout"));
        ASSERT_NE(layout, nullptr);
        QStringList head;
        for (int row = 0; row < layout->rowCount(); ++row) {
            // Rows whose label is some other widget are passed over and do not enter the
            // comparison.
            if (auto *label = qobject_cast<QLabel *>(layout->itemAt(row, QFormLayout::LabelRole)->widget()))
                head << label->text();
        }
        EXPECT_EQ(head, c.head);
        // The two kinds exclude each other here: the cx cards have the state column and the print
        // action, the DB grid cards have the process editor instead.
        EXPECT_EQ(card->Grid()->FindColumn(QStringLiteral("ConditionID")) >= 0, !c.dbGrid);
        EXPECT_EQ(card->findChild<QAction *>(QStringLiteral("aPrintDoc")) != nullptr, !c.dbGrid);
        EXPECT_EQ(card->ProcessEdit() != nullptr, c.dbGrid);
    }
}

// The counterpart of the currency test above for the older card, where the currency is picked
// through a button with its code and not through a lookup.
TEST_F(FlowCardTest, TheOlderCurrencyCardShowsTheCodePicksItFromTheBookAndFormatsTheMoneyColumns)
{
    TFWPtr<TpdCurDoc> loaded(NewCurrencyDoc(QStringLiteral("TFormOldCurCard")));
    const QString national = CurrencyDisplayFormat(loaded->GetNationalCurrency()->RoundTo());
    // Taken before the card opens, because the document's own currency changes during the test.
    const TObjectID nationalID = loaded->GetNationalCurrency()->GetID();
    const QString nationalCode = loaded->GetNationalCurrency()->Kod();

    const int result = RunCard<TFormOldCurCard>(loaded.get(), emEdit, [&](TFormOldCurCard *card) {
        EXPECT_EQ(card->CurrencyEdit(), nullptr) << "no lookup in the older card";
        TqrbDBButtonEdit *code = card->CurrencyCodeEdit();
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->text(), QStringLiteral("XAU"));
        EXPECT_TRUE(card->CourseEdit()->isReadOnly());
        EXPECT_EQ(card->FormatOf(2), QStringLiteral(",0.000"));
        EXPECT_EQ(card->FormatOf(3), national);
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 2);

        // The button picks from book 6009; leaving the editor formats the columns anew.
        pickers.answers[6009] = QVariant(IDToStr(nationalID));
        // The scripted book returns the national currency at once, with no list form opened.
        code->Buttons().first()->trigger();
        // Nine characters hold the book number and the word after it. If nothing was asked,
        // value(0) gives an empty string and the check fails without reading past the list.
        EXPECT_EQ(pickers.asked.value(0).left(9), QStringLiteral("6009 key "));
        EXPECT_EQ(static_cast<TpdCurDoc *>(card->GetDocument())->CurrencyId(), nationalID);
        EXPECT_EQ(code->text(), nationalCode);
        // As in the newer card, the formats are checked after the exit handler and not straight
        // after the choice.
        code->OnExit()(code);
        EXPECT_EQ(card->FormatOf(2), national);
        // Only the currency was changed here, so the 19.75 in the table again comes from
        // RecalcTotals.
        card->MarkModified();
        card->btnOkClick();
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select total from test_cur_doc where id = ") + IDToStr(loaded->GetID())).toDouble(),
        19.75);
}

#include "tst_flow_card.moc"
#include "shell_states.h"
