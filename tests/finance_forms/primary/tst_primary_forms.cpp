// The journal "Первичные документы" and its card offscreen: the node and the
// process a new database has, the list of the working period, edit, view,
// delete and insert with their questions, the closing date, a lock held by
// another session, and the read-only card with its bands.

#include "fin_forms_fixture.h"

#include "form_params.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "primary/fin_primary_doc.h"
#include "proc_operations_params.h"
#include "primary/fin_primary_forms.h"
#include "primary/fin_primary_schema.h"
#include "process/flow_choose_process.h"
#include "ref_test_dates.h"
#include "scripted_dialogs.h"

#include <QLineEdit>

namespace {

// Records of other users may not be changed.
class NoEditRights : public IEditRights
{
public:
    bool HasAddRight(TFormTreeNode *) override { return true; }
    // Turning down edits is enough to stop deletion as well; the test that installs these rights
    // expects the same warning from both actions.
    bool HasEditRight(TFormTreeNode *, const QString &) override { return false; }
};

// Runs the actions of the journal without a real card or real message boxes. Doc saves a document,
// Journal opens the list on it, and the card hook stands in for the card: it notes the call in
// cards, lets onCard change the document and returns cardResult. Questions are answered from
// dialogs, and the outcome is read back from the tables with Stored and Scalar. Queue answers and
// set onCard and cardResult before calling RunAction.
class PrimaryForms : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        TFormPrimaryDoc::SetCardHook([this](TpdPrimaryDoc *doc, int mode) {
            // The entry is made before onCard runs, so it holds the mode and the Rem the document
            // had when the card was asked for, not the one the callback sets.
            cards << QStringLiteral("%1:%2").arg(mode).arg(doc->Rem());
            if (onCard)
                onCard(doc);
            return cardResult;
        });
        // The journal lists just the working period, so a test document needs a date in March 2026
        // to be found by Journal.
        SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        // An empty closing date closes nothing; a test that needs a closed period sets its own
        // date afterwards.
        SetDateClose(TDateTime());
        session->Commit();
    }

    void TearDown() override
    {
        // The hooks are global and hold references to this fixture or to locals of a test, so they
        // are removed before the objects they point to can be used again by a later test.
        SetProcessChoiceHook(nullptr);
        TFormPrimaryDoc::SetCardHook(nullptr);
        SetUserDialogs(nullptr);
        FinFormsTest::TearDown();
    }

    // Saves and commits one document with a single line and returns its ID. The defaults give a
    // document that can be edited: in work and registered on 10 March, inside the working period.
    TObjectID Doc(const QString &rem, TObjectID status = FlowStatus::InWork, TDateTime datReg = Day(2026, 3, 10))
    {
        TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
        doc->SetFlowProcessInID(TObjectID::fromInt(PrimaryDocProcessID));
        doc->SetProcessStatusID(status);
        doc->SetRem(rem);
        // The counter starts at 0 in each test, so the first document gets number 1 and a line of
        // 10, the second number 2 and a line of 20.
        doc->SetNum(++lastNum);
        doc->SetDat(datReg);
        doc->SetDatReg(datReg);
        // The line is created inside the document's own list and is written by the document's
        // Save; it needs no Save of its own.
        auto *line = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
        line->SetPSum(lastNum * 10);
        doc->Save();
        session->Commit();
        return doc->GetID();
    }

    // The column text goes into the query as it is, so an aggregate such as count(*) works too.
    // The rem is put between quotes without doubling, so it must not contain an apostrophe.
    QVariant Stored(const QString &column, const QString &rem)
    {
        return Scalar(QStringLiteral("select %1 from fin_primary_doc where rem = '%2'").arg(column, rem));
    }

    TFormPrimaryDoc *Journal(const QString &rem)
    {
        auto *journal = Open<TFormPrimaryDoc>(1);
        // A failed search is reported but does not stop the test, because the ASSERT macros cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(journal->ListController().LocateRecord(QStringLiteral("Rem"), rem)) << rem.toStdString();
        return journal;
    }

    ScriptedDialogs dialogs;
    QStringList cards;
    std::function<void(TpdPrimaryDoc *)> onCard;
    int cardResult = erSaved;
    double lastNum = 0;
};

} // namespace

TEST_F(PrimaryForms, ANewDatabaseHasTheNodeAndADefaultProcess)
{
    TFormTreeNode *node = tree.FindByNum(12007);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormPrimaryDoc::Class());
    // The three columns are joined with colons so that one comparison covers the creating
    // procedure, the document class and the tree node.
    EXPECT_EQ(Scalar(QStringLiteral("select proc_create || ':' || pd_class || ':' || tree_num from flow_process_in "
                                    "where id = %1")
                         .arg(PrimaryDocProcessID))
                  .toString(),
              QStringLiteral("DefaultProcCreate:TpdPrimaryDoc:12007"));
}

TEST_F(PrimaryForms, TheJournalListsTheWorkingPeriodWithItsColumns)
{
    Doc(QStringLiteral("март"));
    // 10 February lies before the working period of March, so this document must be missing from
    // the list.
    Doc(QStringLiteral("февраль"), FlowStatus::InWork, Day(2026, 2, 10));
    auto *journal = Open<TFormPrimaryDoc>(1);
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Первичные документы"));
    EXPECT_EQ(Column(journal, QStringLiteral("Rem")), QStringList{QStringLiteral("март")});
    const QStringList captions = VisibleCaptions(journal->Grid());
    for (const char *caption : {"Дата регистрации", "Номер регистрации", "Дата", "Номер", "Контрагент", "Договор",
                                "Приложение", "Примечание"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    for (const char *caption : {"Время модификации", "Владелец", "Тип документа"})
        EXPECT_FALSE(captions.contains(QString::fromUtf8(caption))) << caption;
}

// OK commits and asks to close: Yes closes, No leaves the document in work.
TEST_F(PrimaryForms, EditingCommitsAndOffersToClose)
{
    for (const int answer : {mrYes, mrNo}) {
        // The answer is part of the text, so the second pass finds its own document and not the
        // one left by the first.
        const QString rem = QStringLiteral("документ %1").arg(answer);
        Doc(rem);
        auto *journal = Journal(rem);
        onCard = [](TpdPrimaryDoc *doc) {
            doc->SetNumReg(77);
            doc->Save();
        };
        // Questions pile up in the list; without clearing, the second pass would compare two
        // questions with one.
        dialogs.questions.clear();
        dialogs.answers = {answer};
        journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
        EXPECT_EQ(cards.last(), QStringLiteral("%1:%2").arg(emEdit).arg(rem));
        EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});
        EXPECT_EQ(Stored(QStringLiteral("num_reg"), rem).toInt(), 77);
        // The edit is stored with either answer; only the status differs. Yes moves it to 2, while
        // No leaves it at 1.
        EXPECT_EQ(Stored(QStringLiteral("status"), rem).toInt(), answer == mrYes ? 2 : 1);
    }
}

TEST_F(PrimaryForms, CancellingTheCardRollsBackAndReloads)
{
    Doc(QStringLiteral("до"));
    auto *journal = Journal(QStringLiteral("до"));
    TpdPrimaryDoc *seen = nullptr;
    onCard = [&](TpdPrimaryDoc *doc) {
        seen = doc;
        doc->SetNumReg(55);
        // Both the head and a line are changed and saved before the card reports a cancel, so the
        // rollback has to undo the two tables together.
        doc->PrimaryDocDetail()->Item(0)->SetPSum(999);
        doc->Save();
    };
    cardResult = erCancelled;
    journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(dialogs.questions.isEmpty());
    // A registration number that was never set reads as 0 here; 55 would mean that the callback's
    // Save survived.
    EXPECT_EQ(Stored(QStringLiteral("num_reg"), QStringLiteral("до")).toInt(), 0);
    // The only document has a line of 1 * 10 = 10, so a maximum of 999 would betray a line that
    // was not rolled back.
    EXPECT_EQ(Scalar(QStringLiteral("select max(psum) from fin_primary_doc_detail")).toInt(), 10);
}

// An exported document, or one registered before the closing date, is only
// offered for viewing, and its deletion is refused.
TEST_F(PrimaryForms, DocumentsOutOfReachAreOfferedForViewingAndNotDeleted)
{
    // Its registration date, 10 March, is after the closing date set below, so the status alone
    // puts it out of reach.
    Doc(QStringLiteral("выгружен"), FlowStatus::Imported);
    Doc(QStringLiteral("до закрытия"), FlowStatus::InWork, Day(2026, 3, 5));
    // 5 March falls before this date and 10 March after it, which separates the two reasons for
    // being closed.
    SetDateClose(Day(2026, 3, 6));
    session->Commit();
    const QString offer = QStringLiteral("Вопрос: Документ закрыт. Редактирование невозможно.\r\nПоказать документ в "
                                         "режиме просмотра?");
    for (const QString &rem : {QStringLiteral("выгружен"), QStringLiteral("до закрытия")}) {
        auto *journal = Journal(rem);
        cards.clear();
        dialogs.questions.clear();
        dialogs.answers = {mrYes};
        journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
        EXPECT_EQ(dialogs.questions, QStringList{offer});
        // Accepting the offer opens the card in emView although the action was Edit.
        EXPECT_EQ(cards, QStringList{QStringLiteral("%1:%2").arg(emView).arg(rem)});

        cards.clear();
        // Declining the offer must open no card at all.
        dialogs.answers = {mrNo};
        journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
        EXPECT_TRUE(cards.isEmpty());

        dialogs.messages.clear();
        journal->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
        // Deletion is turned down with a plain message, so there is no answer to queue for it.
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Информация: Документ закрыт. Удаление документа невозможно.")});
        EXPECT_EQ(Stored(QStringLiteral("count(*)"), rem).toInt(), 1);
    }
}

TEST_F(PrimaryForms, DeletingADocumentInWorkTakesItsLines)
{
    Doc(QStringLiteral("лишний"));
    Doc(QStringLiteral("нужный"));
    auto *journal = Journal(QStringLiteral("лишний"));
    dialogs.answers = {mrYes, mrYes};
    journal->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), QStringLiteral("лишний")).toInt(), 0);
    // Each document was saved with one line, so one line left means that the deleted document's
    // line went with it.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail")).toInt(), 1);
    EXPECT_EQ(Column(journal, QStringLiteral("Rem")), QStringList{QStringLiteral("нужный")});
}

TEST_F(PrimaryForms, ALockHeldElsewhereStopsEditAndDelete)
{
    const TObjectID id = Doc(QStringLiteral("занят"));
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    TFWPtr<TpdPrimaryDoc> held(TPDObject::CreateById<TpdPrimaryDoc>(other, id));
    // The lock belongs to the other session and has to last through both actions, so that session
    // is rolled back only at the end.
    ASSERT_EQ(held->Lock(), lrLocked);
    auto *journal = Journal(QStringLiteral("занят"));
    // Yes is ready for any question, so a document left untouched was protected by the lock and
    // not by a declined question.
    dialogs.answers = {mrYes, mrYes};
    journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    journal->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
    EXPECT_TRUE(cards.isEmpty());
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), QStringLiteral("занят")).toInt(), 1);
    other->Rollback();
}

TEST_F(PrimaryForms, ARecordOfAnotherUserWithoutTheRightIsNotTouched)
{
    Doc(QStringLiteral("чужой"));
    // The owner is changed in the table, past the objects. There is one document in this test, so
    // the update needs no condition.
    Direct(QStringLiteral("update fin_primary_doc set owner = 'BORIS'"));
    // Data kept by the session could still carry the former owner, so it is dropped before the
    // journal reads the record.
    session->ClearCaches();
    NoEditRights noRights;
    IEditRights *shellRights = EditRights();
    // noRights is a local object, so the former rights must be put back before the test returns.
    // An ASSERT between the two calls could leave a pointer to a dead object.
    SetEditRights(&noRights);
    auto *journal = Journal(QStringLiteral("чужой"));
    // The rights are those of the node the journal was opened from.
    journal->SetTreeNode(tree.FindByNum(12007));
    dialogs.answers = {mrYes, mrYes};
    journal->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    journal->RunAction(TFormBaseCxGrid::TListAction::Delete, nullptr);
    SetEditRights(shellRights);
    EXPECT_TRUE(cards.isEmpty());
    // One warning comes from the edit and one from the deletion.
    EXPECT_EQ(dialogs.messages,
              QStringList(2, QStringLiteral("Предупреждение: Нет прав на редактирование/удаление данной записи")));
    EXPECT_EQ(Stored(QStringLiteral("count(*)"), QStringLiteral("чужой")).toInt(), 1);
}

TEST_F(PrimaryForms, InsertingMakesADocumentThroughTheChosenProcess)
{
    // One process of the node is taken without asking.
    dialogs.answers = {mrNo};
    // The callback sets Rem without saving, so finding the row by this text shows that the journal
    // saves the document after the card returns.
    onCard = [](TpdPrimaryDoc *doc) { doc->SetRem(QStringLiteral("новый")); };
    auto *journal = Open<TFormPrimaryDoc>(1);
    journal->RunAction(TFormBaseCxGrid::TListAction::Insert, nullptr);
    ASSERT_EQ(cards.size(), 1);
    // Only the mode is compared, because the entry was made before the callback gave the document
    // its Rem.
    EXPECT_TRUE(cards.first().startsWith(QString::number(emAdd) + QLatin1Char(':')));
    EXPECT_EQ(Stored(QStringLiteral("status"), QStringLiteral("новый")).toInt(), 1);
    EXPECT_EQ(Stored(QStringLiteral("flow_process_in_id"), QStringLiteral("новый")).toLongLong(), PrimaryDocProcessID);
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Вопрос: Завершить работу с документом?")});

    // Cancelling the card leaves nothing; with two processes the choice is
    // asked, and cancelling it makes nothing.
    cardResult = erCancelled;
    // The callback is still in place and fills this document too; the count stays at the 1 left by
    // the first insertion.
    journal->RunAction(TFormBaseCxGrid::TListAction::Insert, nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 1);
    // The new process shares the node and the document class with the existing one, which makes
    // two candidates and forces the choice.
    Direct(QStringLiteral("insert into flow_process_in (id, Kod, Name, pd_class, tree_num) values (-5, '12007-2', "
                          "'Второй', 'TpdPrimaryDoc', 12007)"));
    session->Commit();
    int offered = 0;
    // Returning false stands for a cancelled choice. The counter starts at 0, so a value of 2 also
    // proves that the hook was called.
    SetProcessChoiceHook([&](TpdProcessInList *candidates, TObjectID &) {
        offered = candidates->GetCount();
        return false;
    });
    cards.clear();
    journal->RunAction(TFormBaseCxGrid::TListAction::Insert, nullptr);
    EXPECT_EQ(offered, 2);
    EXPECT_TRUE(cards.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc")).toInt(), 1);
}

TEST_F(PrimaryForms, TheCardShowsTheHeadAndTheLinesReadOnly)
{
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));
    const TObjectID id = Doc(QStringLiteral("карточка"));
    TFWPtr<TpdPrimaryDoc> doc(TPDObject::CreateById<TpdPrimaryDoc>(session, id));
    // Only the supplier is set, yet the head is expected to show this organisation as the
    // counterparty as well.
    doc->SetOrgSupID(org->GetID());
    auto *second = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
    second->SetPSum(20);
    doc->Save();
    session->Commit();

    TParamsEdit params;
    params.EditObject = doc.get();
    // The card is asked for in edit mode on purpose: its lines must still come out read-only, as
    // ViewOnly shows below.
    params.EditMode = emEdit;
    params.Session = session;
    // The test owns the card. It is declared after doc and so is destroyed before the document it
    // shows.
    std::unique_ptr<TFormPrimaryDocGridDlg> card(static_cast<TFormPrimaryDocGridDlg *>(
        TFormBaseDB::CreateWithParams(TFormPrimaryDocGridDlg::Class(), &params, QStringLiteral("DEF"), session)));
    card->OpenEditing();
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Первичный документ"));
    EXPECT_EQ(card->HeadField(QStringLiteral("Бизнес операция"))->text(), QStringLiteral("Первичный документ"));
    EXPECT_EQ(card->HeadField(QStringLiteral("Котрагент"))->text(), org->Name());
    EXPECT_EQ(card->HeadField(QStringLiteral("Поставщик"))->text(), org->Name());
    EXPECT_EQ(card->HeadField(QStringLiteral("Рег. дата"))->text(), QStringLiteral("10.03.2026"));
    EXPECT_TRUE(card->HeadField(QStringLiteral("Номер"))->isReadOnly());

    TGridView *grid = card->Grid();
    QStringList bands;
    for (int i = 0; i < grid->BandCount(); ++i)
        bands << grid->Band(i).Caption;
    EXPECT_EQ(bands, (QStringList{"Проводка", "Суммы", "Аналитики", "Таксы", "Суммы в НДЕ", "Таксы в НДЕ"}));
    // The column is compared sorted, so the order of the lines in the grid does not matter: 10
    // comes from Doc and 20 from the line added above.
    EXPECT_EQ(SortedColumn(card.get(), QStringLiteral("PSum")), (QStringList{"10", "20"}));
    EXPECT_TRUE(card->ListController().ViewOnly);
    // Calling an empty hook would throw, so the test stops here if none is set.
    ASSERT_TRUE(grid->RowColorsHook());
    EXPECT_EQ(grid->RowColorsHook()(1).first, QColor(Qt::yellow));
    EXPECT_FALSE(grid->RowColorsHook()(0).first.isValid());
    // Index 2 lies past the two lines of this card and must get no colour, just like index 0.
    EXPECT_FALSE(grid->RowColorsHook()(2).first.isValid());
}
