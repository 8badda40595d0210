// The exchange-difference journal and calculation dialog offscreen: the
// frames' picks and their exclusion texts, "Все", the calculation freezing
// the choice and the clearing releasing it, the saved account codes, the
// duplicate number and the view mode.

#include "wire_kurs_razn_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "flow_pickers.h"
#include "scripted_dialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

// Replaces the reference-form services and the user dialogs with scripted ones, so cards and
// journals run without a person answering. Both scripted objects are members of the fixture and
// are installed by address, so they have to be uninstalled before the fixture object is destroyed.
class WireKursRaznForms : public WireKursRazn
{
protected:
    void SetUp() override
    {
        WireKursRazn::SetUp();
        // The services in force are remembered before they are replaced, because TearDown puts
        // back exactly this object.
        previousBooks = &ReferenceFormServices();
        // The node in books names the journal's form class, for the test that opens the journal
        // from its task-tree node.
        books.node.form = TFormWireKursRaznDoc::Class().ClassName();
        SetReferenceFormServices(&books);
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        // Both replacements are undone first, so the base teardown no longer reaches objects that
        // belong to this test.
        SetReferenceFormServices(previousBooks);
        SetUserDialogs(nullptr);
        WireKursRazn::TearDown();
    }

    // Opens the document's card in the given mode, runs act on it and then closes it as cancelled.
    // Whatever a test wants kept must therefore be stored by act itself, for example through
    // ApplyChanges.
    void RunDialog(TpdWireKursRaznDoc *doc, int mode, const std::function<void(TFormWireKursRaznDocDlg *)> &act)
    {
        RunDocCard<TFormWireKursRaznDocDlg>(doc, mode, act, [this](TFormWireKursRaznDocDlg *card) {
            // Assigning the list drops answers left over from act, so a question raised while
            // closing gets No.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    // Counts in the table itself, not in the card's objects, so it shows what a calculation or
    // clearing really stored while the card is still open.
    int StoredLines(TObjectID doc)
    {
        return CountOf(QStringLiteral("select count(*) from fin_kurs_razn_line where fin_kurs_razn_doc_id = ") +
                       IDToStr(doc));
    }

    // True when the currency choice, the account choice, the recalculation date and the two frame
    // actions are all disabled. The inner expectation makes the test fail if the choice controls
    // and the frames disagree, so a half-applied freeze is not mistaken for a released one.
    static bool Frozen(TFormWireKursRaznDocDlg *card)
    {
        const bool choice = !card->CurrencyChoice().All->isEnabled() && !card->AccountChoice().List->isEnabled() &&
                            !card->DatAccountEdit()->isEnabled();
        const bool frames = !card->CurrencyFrame()->Action(QStringLiteral("aInsert"))->isEnabled() &&
                            !card->AccountFrame()->Action(QStringLiteral("aDelete"))->isEnabled();
        EXPECT_EQ(choice, frames);
        return choice && frames;
    }

    IReferenceFormServices *previousBooks = nullptr;
    FlowPickers books;
    ScriptedDialogs dialogs;
};

// The exclusion text is a subquery over the ids the document already holds, and the frame passes
// it to the picker as its filter. NewDoc leaves one account and one currency in the lists, and the
// expected counts start from there.
TEST_F(WireKursRaznForms, TheFramesExcludeTheItemsTheDocumentHoldsAndAppendEveryPick)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    RunDialog(doc.get(), emEdit, [&](TFormWireKursRaznDocDlg *card) {
        const QString id = IDToStr(doc->GetID());
        EXPECT_EQ(card->CurrencyFrame()->ExclusionText(),
                  " (select currency_id from fin_kurs_razn_doc_curr a where a.fin_kurs_razn_doc_id=" + id + ")");
        EXPECT_EQ(card->AccountFrame()->ExclusionText(),
                  " (select balance_article_id from fin_kurs_razn_doc_account a where a.fin_kurs_razn_doc_id=" + id +
                      ")");
        // One account picked twice is appended twice.
        books.answers[12002] = QVariantList{debtors->GetID().toDouble(), debtors->GetID().toDouble()};
        card->AccountFrame()->aInsertExecute();
        // The recorded request shows that the filter sent to the picker is the frame's exclusion
        // text, its leading space included.
        EXPECT_EQ(books.asked,
                  QStringList{"12002 key id list 7 filter  (select balance_article_id from fin_kurs_razn_doc_account a "
                              "where a.fin_kurs_razn_doc_id=" +
                              id + ") commit read-only"});
        // The one account from NewDoc plus two picks makes three, both in the object's list and in
        // the table, so the picks are stored before the card is saved.
        EXPECT_EQ(card->Doc()->GetAccountList()->GetCount(), 3);
        EXPECT_EQ(CountOf("select count(*) from fin_kurs_razn_doc_account where fin_kurs_razn_doc_id = " + id), 3);
        books.asked.clear();
        // With no scripted answer the picker returns no choice: the request is still recorded, but
        // the currency list keeps its single euro row.
        books.answers.remove(6009);
        card->CurrencyFrame()->aInsertExecute();
        EXPECT_EQ(books.asked, QStringList{"6009 key id list 1 filter  (select currency_id from fin_kurs_razn_doc_curr "
                                           "a where a.fin_kurs_razn_doc_id=" +
                                           id + ") commit read-only"});
        EXPECT_EQ(card->Doc()->GetCurrList()->GetCount(), 1);
        ASSERT_EQ(card->AccountFrame()->Dataset()->RecordCount(), 3);
    });
}

// Follows one card through calculate, clear and calculate again. The order matters, because the
// lists can be changed only while the document has no lines, so the extra account has to be added
// before the first calculation.
TEST_F(WireKursRaznForms, CalculationFreezesTheChoiceClearingReleasesItAndSavingKeepsTheAccountCodes)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    RunDialog(doc.get(), emEdit, [&](TFormWireKursRaznDocDlg *card) {
        TpdWireKursRaznDoc *edited = card->Doc();
        ASSERT_NE(edited, nullptr);
        EXPECT_FALSE(Frozen(card));
        // isVisibleTo asks whether the button would show if the card were shown, so the check does
        // not depend on the card being on screen.
        EXPECT_FALSE(card->OldCalcButton()->isVisibleTo(card));
        EXPECT_EQ(card->ReCalcButton()->toolTip(),
                  QStringLiteral("Рассчитать курсовую разницу (формирование линий документа)"));
        books.answers[12002] = QVariantList{debtors->GetID().toDouble()};
        card->AccountFrame()->aInsertExecute();
        // "Все": every currency with rates, the euro only.
        card->CurrencyChoice().All->click();
        // The euro was already in the list, so the count stays at one instead of growing to two.
        EXPECT_EQ(edited->GetCurrList()->GetCount(), 1);

        card->ReCalcButton()->click();
        // Account 52 gives three lines, one for each of its analytic values, and account 60 gives
        // one, as its entries carry no value: 3 + 1 = 4.
        EXPECT_EQ(StoredLines(doc->GetID()), 4);
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 4);
        EXPECT_TRUE(edited->Modified());
        EXPECT_TRUE(Frozen(card));
        // "Все" with lines changes nothing.
        card->AccountChoice().All->click();
        EXPECT_EQ(edited->GetAccountList()->GetCount(), 2);

        card->ClearButton()->click();
        EXPECT_EQ(StoredLines(doc->GetID()), 0);
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 0);
        EXPECT_FALSE(Frozen(card));

        // A second calculation after clearing gives four lines again, not eight, and leaves lines
        // in place for the save that follows.
        card->ReCalcButton()->click();
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 4);
        EXPECT_TRUE(card->ValidateInput());
        EXPECT_TRUE(card->ApplyChanges());
        // The codes of the chosen accounts are joined with a comma: 52 from NewDoc, then the
        // picked 60.
        EXPECT_EQ(edited->AccInfo(), QStringLiteral("52,60"));
    });
    // The card was closed as cancelled, so the value read from the table below can only come from
    // ApplyChanges.
    session->Commit();
    EXPECT_EQ(Scalar("select AccInfo from fin_kurs_razn_doc where fin_kurs_razn_doc_id = " + IDToStr(doc->GetID()))
                  .toString(),
              QStringLiteral("52,60"));
}

TEST_F(WireKursRaznForms, ADuplicateNumberIsRefusedAndTheViewModeCannotCalculate)
{
    // Numbered in one sequence: that of the process of a new database.
    TFWPtr<TpdWireKursRaznDoc> first(NewDoc());
    TFWPtr<TpdWireKursRaznDoc> second(NewDoc());
    // NewDoc gives both documents number 7, and moving them to the same process makes those
    // numbers collide.
    for (TpdWireKursRaznDoc *doc : {first.get(), second.get()}) {
        doc->SetFlowProcessInID(TObjectID::fromInt(WireKursRaznProcessID));
        doc->Save();
    }
    session->Commit();
    RunDialog(second.get(), emEdit, [&](TFormWireKursRaznDocDlg *card) {
        // Validation only reports the clash. The number stays 7, so the user has to choose another
        // one.
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.messages, QStringList{"Ошибка: Номер документа должен быть уникален"});
        EXPECT_EQ(card->Doc()->Num(), 7);
    });
    RunDialog(first.get(), emView, [&](TFormWireKursRaznDocDlg *card) {
        for (QPushButton *button : {card->ReCalcButton(), card->ClearButton(), card->OldCalcButton()})
            EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(card->CurrencyFrame()->IsReadOnly());
        // The handler is called directly, past the disabled button, to show that it refuses to
        // calculate in view mode by itself.
        card->BtnReCalcClick();
        EXPECT_EQ(StoredLines(first->GetID()), 0);
    });
}

// Checks the records a new database is created with, the task-tree node and the process bound to
// it, and then opens the journal twice: directly with list number 1 and through the node.
TEST_F(WireKursRaznForms, TheJournalListsTheDocumentsAndHidesTheEntryCommands)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc());
    doc->SetFlowProcessInID(TObjectID::fromInt(WireKursRaznProcessID));
    doc->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 12027 and form = 'TFormWireKursRaznDoc'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"),
                   QStringLiteral("form = 'TFormWireKursRaznDocDlg' and tree_num = 12027")),
              1);
    QStringList errors;
    SetExceptionHandler([&errors](const QString &message) { errors << message; });
    // The handler captures the local error list by reference, so it is removed on every way out of
    // the test, the early return of a failed assertion included.
    auto unhook = qScopeGuard([] { SetExceptionHandler({}); });
    TFormWireKursRaznDoc *journal = nullptr;
    try {
        journal = Open<TFormWireKursRaznDoc>(1);
    } catch (const Exception &e) {
        FAIL() << "open " << e.message().toStdString();
    }
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(journal->ListController().ListNumber, 1);
    EXPECT_EQ(Column(journal, QStringLiteral("Num")), QStringList{"7"});
    for (const char *name : {"btMakeEntries", "btDeleteEntries"})
        EXPECT_FALSE(journal->Action(QString::fromLatin1(name))->isVisible()) << name;

    // Opened from its task-tree node, as the user opens it: the node's
    // processes bound the list through this table's own process column.
    TFormWireKursRaznDoc *fromNode = Journal<TFormWireKursRaznDoc>();
    ASSERT_TRUE(fromNode->ListController().GridDataSet()->Active());
    EXPECT_EQ(Column(fromNode, QStringLiteral("Num")), QStringList{"7"});
    EXPECT_EQ(errors, QStringList());
}
