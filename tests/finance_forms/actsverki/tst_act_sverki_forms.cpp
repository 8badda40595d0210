// Reconciliation acts on screen, offscreen on Firebird: the journal's node,
// processes and line states of a new database, the journal's list of acts
// that may precede an act, and the card: its layout, the debt picker, the
// refusal of an account line without a debt, the fill and clear buttons with
// the turnovers they leave, and the duplicate-number question on saving.

#include "moneycards/money_cards_fixture.h"

#include "actsverki/fin_act_sverki.h"
#include "actsverki/fin_act_sverki_forms.h"
#include "actsverki/fin_act_sverki_report.h"
#include "dataset/fw_mem_dataset.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "source_folder.h"
#include "settings/fin_settings.h"
#include "shell_states.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Fixture for the tests of the act cards. The session, the counterparty, the canned book and
// dialog answers and the collected errors come from the base class; the helpers here add rows that
// the cards then find. Rows written by SQL are committed at once, and the tests compare the card's
// objects with the database, because a list in memory can differ from what was stored.
class ActSverkiFormsTest : public MoneyCardsTest
{
protected:
    // The base set-up runs first because the lines after it use its session. The setting is
    // switched off here so that a test needing it on, such as the refill one, has to set it
    // itself.
    void SetUp() override
    {
        MoneyCardsTest::SetUp();
        SetKassirDate(session, TDateTime::fromDate(QDate(2026, 1, 1)));
        SetActNotUseApplyed(session, false);
        session->Commit();
    }

    // The end date fills both dat and dat_end, while dat_beg stays at 1 January 2026. The row goes
    // in by SQL, so no act object is created or saved for it.
    void ActRow(int id, double num, const QString &datEnd, TObjectID org)
    {
        Direct(QStringLiteral("insert into act_sverki_doc (act_sverki_doc_id, dat, num, dat_beg, dat_end, org_id) "
                              "values (%1, '%2', %3, '2026-01-01', '%2', %4)")
                   .arg(id)
                   .arg(datEnd)
                   .arg(num)
                   .arg(IDToStr(org)));
        session->Commit();
    }

    // A stored act of the counterparty for the first quarter.
    template<class T = TpdActSverkiDoc>
    TpdActSverkiDoc *NewAct()
    {
        // T chooses the class that is created, and the result is handed back as the base type;
        // callers put it into a TFWPtr. Neither the number nor the period's start is set here, yet
        // the print test expects number 1 and a period from 01.01.2026.
        TpdActSverkiDoc *act = New<T>();
        act->SetDat(TDateTime::fromDate(QDate(2026, 3, 31)));
        act->SetOrgId(counterparty);
        act->SetDatEnd(TDateTime::fromDate(QDate(2026, 3, 31)));
        act->Save();
        session->Commit();
        return act;
    }

    // Only the closing balance varies, since that is the figure a chained act takes over as its
    // opening balance. The opening balance and both turnovers are zero, so such a row suits a
    // parent act and not a check of the arithmetic.
    void OborotRow(int id, int act, double balanceOut)
    {
        Direct(QStringLiteral("insert into act_sverki_doc_oborot (act_sverki_doc_oborot_id, act_sverki_doc_id, "
                              "currency_id, balance_in, oborot_dt, oborot_kt, balance_out) values (%1, %2, -933, 0, "
                              "0, 0, %3)")
                   .arg(id)
                   .arg(act)
                   .arg(balanceOut));
        session->Commit();
    }

    // The identifier of the journal's line state of a kind.
    TObjectID LineState(const QVariantList &values, bool byKind)
    {
        // The values must follow the order of the names in the filter. Without byKind three are
        // expected, as in {12041, 1, 1}; with it the condition type comes third and IsAuto fourth,
        // as in {12041, 1, 2, 0}.
        TFWPtr<TpdCondition> state(TPDObject::CreateByFilterValues<TpdCondition>(
            session,
            byKind ? QStringLiteral("TreeNum;TypeObject.ValueIndex;TypeCondition.ValueIndex;IsAuto")
                   : QStringLiteral("TreeNum;TypeObject.ValueIndex;IsAuto"),
            values));
        return state->GetID();
    }

    // Counts stored rows and not the act's list in memory. The default condition 0=0 is true for
    // each row, so the text after "and" stays valid SQL when the caller gives no condition.
    int LinesOf(TpdActSverkiDoc *act, const QString &where = QStringLiteral("0=0"))
    {
        return Count(QStringLiteral("select count(*) from act_sverki_line where act_sverki_doc_id = %1 and %2")
                         .arg(IDToStr(act->GetID()), where));
    }

    static QStringList Tabs(TFormActSverkiCard *card)
    {
        // Hidden pages are skipped and the index order is kept, so a comparison with the result
        // checks the captions, their order and the visibility at once.
        QStringList tabs;
        for (int i = 0; i < card->Pages()->count(); ++i)
            if (card->Pages()->isTabVisible(i))
                tabs << card->Pages()->tabText(i);
        return tabs;
    }
};

TEST_F(ActSverkiFormsTest, ANewDatabaseHasTheJournalNodeItsProcessesAndLineStates)
{
    // The counts are compared with exactly 1, so a node or process seeded twice fails just as a
    // missing one does.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from tree where num = 12041 and form = 'TFormFinActSverki'")), 1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where tree_num = 12041 and "
                                     "form = 'TFormActSverkiDlg' and pd_class = 'TpdActSverkiDoc' and "
                                     "sequences_id is not null")),
              1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where tree_num = 12041 and "
                                     "form = 'TFormActSverkiGroupDlg'")),
              1);
    // The automatic state a fill gives, and the state of lines picked by hand.
    TFWPtr<TpdCondition> automatic(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;IsAuto"), QVariantList{12041, 1, 1}));
    // HasID tells a state that was found from an empty object, so this checks the seeded data and
    // not merely that the call returned something.
    EXPECT_TRUE(automatic->HasID());
    // The same four keys are used later to check the lines added through "Добавить", so a change
    // of these seeds affects that test too.
    TFWPtr<TpdCondition> manual(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;TypeCondition.ValueIndex;IsAuto"),
        QVariantList{12041, 1, 2, 0}));
    EXPECT_TRUE(manual->HasID());
}

TEST_F(ActSverkiFormsTest, FormsAreRegisteredOnTheirBases)
{
    ASSERT_NE(FindFormClass(QStringLiteral("TFormFinActSverki")), nullptr);
    EXPECT_TRUE(TFormFinActSverki::Class().InheritsFrom(TFormFlowcxDoc2::Class()));
    for (const char *name : {"TFormActSverkiDlg", "TFormActSverkiGroupDlg"}) {
        // Adds the form's name to a failure message, as both passes of the loop share the same
        // assertions.
        SCOPED_TRACE(name);
        const TFormClass *card = FindDocDialogForm(QString::fromLatin1(name), true);
        // Stops the test before the pointer is used on the next line.
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->InheritsFrom(TFormFlowCxDocNumDatDlg::Class()));
    }
    EXPECT_TRUE(TFormActSverkiGroupDlg::Class().InheritsFrom(TFormActSverkiDlg::Class()));
    // The expected text holds two revision marks joined together, the second without a closing
    // dollar sign, and it is compared literally.
    EXPECT_EQ(TFormActSverkiGroupDlg::GetRevision(), QStringLiteral("$Revision:1.10$$Revision:1.0"));
}

TEST_F(ActSverkiFormsTest, JournalListOneOffersTheOtherActsOfTheCounterparty)
{
    // A second organisation is needed to show that the list is limited by counterparty.
    TFWPtr<TpdOrg> other(NewOrg(QStringLiteral("Другой")));
    ActRow(11, 1, QStringLiteral("2026-01-31"), counterparty);
    ActRow(12, 2, QStringLiteral("2026-02-28"), counterparty);
    ActRow(13, 3, QStringLiteral("2026-03-31"), counterparty);
    // Shares its end date with act 12 and its number with act 11, so if the counterparty condition
    // were lost, a second "1" would appear in the column.
    ActRow(14, 1, QStringLiteral("2026-02-28"), other->GetID());
    // The filter takes the act first and its counterparty second, the same order the parent picker
    // sends. Act 13 is the one asking, which leaves act 12 ending on 28 February and then act 11
    // ending on 31 January.
    auto *journal = Open<TFormFinActSverki>(1, QVariantList{13, IDValue(counterparty)});
    // The latest period first, the act itself and other counterparties left out.
    EXPECT_EQ(Column(journal, QStringLiteral("Num")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

TEST_F(ActSverkiFormsTest, TheCardShowsItsTabs)
{
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        EXPECT_EQ(Tabs(card), (QStringList{"Операции", "Платежи", "Корректировка", "Бух. справка"}));
        // isVisibleTo asks whether the edit would be visible if the card were, so the answer does
        // not depend on the card itself being on screen.
        EXPECT_TRUE(card->OrgEdit()->isVisibleTo(card));
        EXPECT_FALSE(card->OrgTreeEdit()->isVisibleTo(card));
        // Even in edit mode the first two frames only show rows; of the three checked here, just
        // the manual one takes input.
        EXPECT_TRUE(card->WireFrame()->IsReadOnly());
        EXPECT_TRUE(card->PaymentFrame()->IsReadOnly());
        EXPECT_FALSE(card->ManualFrame()->IsReadOnly());
        EXPECT_TRUE(card->LoadButton()->isEnabled());
    });
}

TEST_F(ActSverkiFormsTest, TheGroupCardShowsItsGroup)
{
    TFWPtr<TpdActSverkiDoc> group(NewAct());
    // Set inside the callback and checked after it. Without the flag, a card that never opened
    // would skip the expectations in the callback and the test could still pass.
    bool shown = false;
    RunCard<TFormActSverkiGroupDlg>(group.get(), emEdit, [&](TFormActSverkiGroupDlg *card) {
        shown = true;
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Акт сверки на группу")));
        // The group list stands between the payments and the corrections; the other four tabs are
        // those of the single act's card, in the same order.
        EXPECT_EQ(Tabs(card), (QStringList{"Операции", "Платежи", "Список группы", "Корректировка", "Бух. справка"}));
        // The group card swaps the two edits: the tree edit takes the place of the counterparty
        // edit that the single card shows.
        EXPECT_FALSE(card->OrgEdit()->isVisibleTo(card));
        EXPECT_TRUE(card->OrgTreeEdit()->isVisibleTo(card));
        EXPECT_TRUE(card->LoadTabButton()->isEnabled());
        EXPECT_TRUE(card->ClearButton()->isEnabled());
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(errors, QStringList());
}

TEST_F(ActSverkiFormsTest, ContractFilterNamesTheCounterpartyOrNothing)
{
    // The comparison is literal, including the doubled spaces. The identifier appears twice, so a
    // contract is offered whichever of its two organisation columns names the counterparty.
    EXPECT_EQ(TFormActSverkiCard::ContractFilter(TObjectID::fromInt(42)),
              QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =42 or  org_kontr_id =42)"));
    // Without a counterparty the condition is false for each row, so the list stays empty instead
    // of offering the contracts of everybody.
    EXPECT_EQ(TFormActSverkiCard::ContractFilter(TObjectID()), QStringLiteral(" 0<>0 "));
}

TEST_F(ActSverkiFormsTest, FillDisablesItselfAndClearingOperationsEnablesIt)
{
    // The debts have to exist before the fill button is pressed, because the fill collects its
    // lines from them.
    Debt(501, 100);
    Debt(502, 40);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        TpdActSverkiDoc *shown = card->Act();
        card->LoadButton()->click();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(shown->AccountLines()->GetCount(), 2);
        // Once the act has lines the button goes off, and it comes back only after they are
        // cleared.
        EXPECT_FALSE(card->LoadButton()->isEnabled());
        // An assertion and not an expectation, because the next line takes the first item of the
        // list.
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        // Adding both sides keeps the check independent of the side on which the debts fall: 100 +
        // 40 = 140.
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->OborotKt() + shown->LinesOborot()->Item(0)->OborotDt(), 140);

        // On "Корректировка" the clear button leaves everything.
        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Корректировка")));
        // The clear button works on the current tab, which is why the page is selected before each
        // click.
        card->ClearButton()->click();
        // Read from the database, so lines deleted in storage but still held by the card's list
        // would be noticed.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from act_sverki_line where act_sverki_doc_id = %1")
                            .arg(IDToStr(shown->GetID()))),
                  2);
        EXPECT_FALSE(card->LoadButton()->isEnabled());

        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Операции")));
        card->ClearButton()->click();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(Count(QStringLiteral("select count(*) from act_sverki_line where act_sverki_doc_id = %1")
                            .arg(IDToStr(shown->GetID()))),
                  0);
        // The stored rows and the list in memory are checked separately, since clearing has to
        // empty both.
        EXPECT_EQ(shown->AccountLines()->GetCount(), 0);
        EXPECT_TRUE(card->LoadButton()->isEnabled());
    });
}

TEST_F(ActSverkiFormsTest, AnAccountLineNeedsItsDebtAndTheDebtPickerIsFiltered)
{
    Debt(601, 75);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        TPDListDataset *lines = card->ListController().Dataset();
        // Starts a line by hand without using the fill button, so the reference to the debt is
        // still empty.
        card->ListController().Insert(false);
        // Posting is refused with this message while the debt is missing. The new line stays in
        // the dataset after the refusal, which lets the picker complete it below.
        EXPECT_EQ(Refusal([&] { lines->Post(); }), QStringLiteral("Не заполнена ссылка на таблицу баланса."));
        // Prepares the answer that book 12032 will give when the card asks for a debt.
        books.answers.insert(12032, 601);
        card->PickDebt();
        // The request carries the counterparty first and the act last. The newer card's PickDebt
        // sends a different filter, with true in the fifth place and no act, so the two texts are
        // not interchangeable.
        EXPECT_EQ(books.asked.value(0), QStringLiteral("12032 key ID list 4 filter %1,0,2,0,false,%2")
                                            .arg(IDToStr(counterparty), IDToStr(act->GetID())));
        // The same post that was refused before now goes through, because the picker has filled in
        // the debt.
        lines->Post();
        EXPECT_EQ(errors, QStringList());
        // The turnovers follow the posted line.
        ASSERT_EQ(card->Act()->LinesOborot()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(
            card->Act()->LinesOborot()->Item(0)->OborotKt() + card->Act()->LinesOborot()->Item(0)->OborotDt(), 75);
        // A line picked by hand switches the fill button off just as filled lines do.
        EXPECT_FALSE(card->LoadButton()->isEnabled());
    });
}

TEST_F(ActSverkiFormsTest, SavingADuplicateNumberAsksAndNoKeepsTheCardOpen)
{
    // Has the number, the counterparty and the year of the act created below, which together make
    // the number a duplicate. The end dates differ, so the date plays no part beyond its year.
    ActRow(21, 7, QStringLiteral("2026-02-28"), counterparty);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    // The number is stored through the object before the card opens, and exactly one question is
    // expected after the card applies its changes, so the question belongs to the card.
    act->SetNum(7);
    act->Save();
    session->Commit();
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        dialogs.answers = {mrNo};
        // Answering "No" makes ApplyChanges return false, and the card stays usable for the second
        // attempt.
        EXPECT_FALSE(card->ApplyChanges());
        ASSERT_EQ(dialogs.questions.size(), 1);
        // Only the end of the text is compared, so whatever the dialog puts in front of the
        // message does not matter.
        EXPECT_TRUE(dialogs.questions.value(0).endsWith(
            QStringLiteral("Введенный номер по данной организации в текущем году уже существует.\n"
                           "Сохранить документ?")));
        // The number is still the same, so another answer is prepared; with "Yes" the duplicate is
        // accepted and the changes are applied.
        dialogs.answers = {mrYes};
        EXPECT_TRUE(card->ApplyChanges());
    });
}

TEST_F(ActSverkiFormsTest, TheNewCardIsSeededWithItsProcessAndHasItsButtons)
{
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where tree_num = 12041 and "
                                     "form = 'TFormActSverkiDlg2' and pd_class = 'TpdActSverkiDoc2'")),
              1);
    const TFormClass *card = FindDocDialogForm(QStringLiteral("TFormActSverkiDlg2"), true);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->InheritsFrom(TFormFlowCxDocNumDatDlg::Class()));
    EXPECT_EQ(TFormActSverkiDlg2::GetRevision(), QStringLiteral("$Revision:1.9$"));
    // The newer card works on the derived act class, the one its seeded process names, so the
    // template argument is needed here.
    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    // Opened for viewing on purpose, as the button checks at the end of the callback depend on
    // that mode.
    RunCard<TFormActSverkiDlg2>(act.get(), emView, [&](TFormActSverkiDlg2 *shown) {
        EXPECT_EQ(shown->LoadButton()->text(), QStringLiteral("Заполнить акт"));
        EXPECT_EQ(shown->LoadButton()->property("Tag").toInt(), 1);
        EXPECT_EQ(shown->TurnoverButton()->toolTip(), QStringLiteral("Расчитать обороты и конечное сальдо"));
        EXPECT_EQ(shown->OpeningButton()->toolTip(), QStringLiteral("расчет начального сальдо по базе данных"));
        QStringList groups;
        // findChildren searches all levels, so the groups are found however deeply the layout
        // nests them.
        for (QGroupBox *group : shown->findChildren<QGroupBox *>())
            groups << group->title();
        EXPECT_TRUE(groups.contains(QStringLiteral("Цепочка")));
        EXPECT_TRUE(groups.contains(QStringLiteral("Пересчитать")));
        // In view mode nothing fills, clears or recalculates.
        for (QPushButton *button :
             {shown->LoadButton(), shown->TurnoverButton(), shown->OpeningButton(), shown->ClearButton()})
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    });
    EXPECT_EQ(errors, QStringList());
}

// The new card fills through the merge scripts; "Обороты" keeps the opening
// balance and "Начальное сальдо" counts it again; clearing "Операции" runs
// the delete script.
TEST_F(ActSverkiFormsTest, TheNewCardFillsRecalculatesAndClears)
{
    Debt(501, 100);
    Debt(502, 40);
    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    RunCard<TFormActSverkiDlg2>(act.get(), emEdit, [&](TFormActSverkiDlg2 *card) {
        TpdActSverkiDoc *shown = card->Act();
        card->LoadButton()->click();
        // The figures below mean nothing if the fill failed, so the callback ends here on an
        // error.
        ASSERT_EQ(errors, QStringList());
        EXPECT_EQ(shown->AccountLines()->GetCount(), 2);
        // Each of the two filled lines must carry the automatic state, found by the same three
        // keys the seeding test uses.
        EXPECT_EQ(
            LinesOf(shown, QStringLiteral("line_condition_id = %1").arg(IDToStr(LineState({12041, 1, 1}, false)))), 2);
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        TpdFinActSverkiDocOborot *row = shown->LinesOborot()->Item(0);
        EXPECT_DOUBLE_EQ(row->OborotDt() + row->OborotKt(), 140);
        EXPECT_DOUBLE_EQ(row->BalanceIn(), 0);

        // An opening balance of 5 cannot come from the data, where the fill gave 0. It therefore
        // shows which button keeps the stored value and which one counts it afresh.
        row->SetBalanceIn(5);
        row->Save();
        card->TurnoverButton()->click();
        // The row is taken from the list again after the recalculation and the old pointer is not
        // relied on.
        row = shown->LinesOborot()->Item(0);
        EXPECT_DOUBLE_EQ(row->BalanceIn(), 5);
        // Closing is opening plus debit minus credit. If the whole 140 is on the credit side, that
        // gives 5 + 0 - 140 = -135.
        EXPECT_DOUBLE_EQ(row->BalanceOut(), 5 + row->OborotDt() - row->OborotKt());
        card->OpeningButton()->click();
        // Counting the opening balance from the database drops the 5 entered by hand and returns
        // to 0.
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->BalanceIn(), 0);

        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Корректировка")));
        card->ClearButton()->click();
        // Clearing on the corrections tab must leave the operations alone, so both lines are still
        // stored.
        EXPECT_EQ(LinesOf(shown), 2);
        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Операции")));
        card->ClearButton()->click();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(LinesOf(shown), 0);
        EXPECT_EQ(shown->AccountLines()->GetCount(), 0);
    });
}

// With FIN_ACT_NOT_USE_APPLYED on, filling again starts from an empty act.
TEST_F(ActSverkiFormsTest, TheNewCardRefillsFromScratchWhenBalancesAreCounted)
{
    // Reverses the value set by the fixture. It has to be committed before the card is opened and
    // filled.
    SetActNotUseApplyed(session, true);
    session->Commit();
    Debt(551, 100);
    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    RunCard<TFormActSverkiDlg2>(act.get(), emEdit, [&](TFormActSverkiDlg2 *card) {
        TpdActSverkiDoc *shown = card->Act();
        card->LoadButton()->click();
        // The second click comes without clearing first. The debt must not be taken twice, so one
        // line and a turnover of 100 are expected, not two lines and 200.
        card->LoadButton()->click();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(LinesOf(shown), 1);
        EXPECT_EQ(shown->AccountLines()->GetCount(), 1);
        // "Операции" shows the rows of the card's list definition.
        EXPECT_NE(card->ListController().GridDataSet(), card->ListController().Dataset());
        // The rows shown in the grid come from a dataset of their own, so its count is checked
        // apart from the act's list.
        EXPECT_EQ(card->ListController().GridDataSet()->RecordCount(), 1);
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        // Here the side is checked too: a debt of 100 goes to the credit turnover.
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->OborotKt(), 100);
    });
}

// "Добавить" picks several debts at once; "Удалить" asks first.
TEST_F(ActSverkiFormsTest, TheNewCardAddsSeveralDebtsAndDeletesAfterTheQuestion)
{
    Debt(701, 10);
    Debt(702, 20);
    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    RunCard<TFormActSverkiDlg2>(act.get(), emEdit, [&](TFormActSverkiDlg2 *card) {
        TpdActSverkiDoc *shown = card->Act();
        // A list as the prepared answer stands for several debts chosen in one visit to the book.
        books.answers.insert(12032, QVariantList{701, 702});
        card->InsertExecute(false);
        ASSERT_EQ(errors, QStringList());
        // Adding sends the act at the end of the filter, like the older card's picker does.
        EXPECT_EQ(books.asked.value(0), QStringLiteral("12032 key ID list 4 filter %1,0,2,0,false,%2")
                                            .arg(IDToStr(counterparty), IDToStr(shown->GetID())));
        EXPECT_EQ(shown->AccountLines()->GetCount(), 2);
        // Lines from the picker get the manual state, with condition type 2 and IsAuto 0, and not
        // the one a fill gives.
        EXPECT_EQ(
            LinesOf(shown, QStringLiteral("line_condition_id = %1").arg(IDToStr(LineState({12041, 1, 2, 0}, true)))),
            2);
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        // Both added debts enter the turnovers: 10 + 20 = 30.
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->OborotDt() + shown->LinesOborot()->Item(0)->OborotKt(), 30);
        // "№ Док-та" of the new card offers the debts without the act's own.
        card->PickDebt();
        // The second request differs from the first by true in the fifth place and by the absent
        // act.
        EXPECT_EQ(books.asked.value(1),
                  QStringLiteral("12032 key ID list 4 filter %1,0,2,0,true").arg(IDToStr(counterparty)));

        dialogs.answers = {mrNo};
        card->DeleteExecute();
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions.value(0).endsWith(QStringLiteral("Удалить?")));
        // After "No" both lines must still be stored; checking the question alone would not show
        // that.
        EXPECT_EQ(LinesOf(shown), 2);
        dialogs.answers = {mrYes};
        card->DeleteExecute();
        EXPECT_EQ(errors, QStringList());
        // "Yes" removes just one line of the two, and the act's list has to follow the database.
        EXPECT_EQ(LinesOf(shown), 1);
        EXPECT_EQ(shown->AccountLines()->GetCount(), 1);
    });
}

// The parent act's closing balances open the act; Delete in the parent edit
// breaks the chain.
TEST_F(ActSverkiFormsTest, TheNewCardChainsToItsParentAndDeleteBreaksTheChain)
{
    TFWPtr<TpdOrg> other(NewOrg(QStringLiteral("Другой")));
    session->Commit();
    // The parent is stored under another organisation, and the fill on its own leaves the opening
    // balance at 0. The 25 appears only after the parent has been picked.
    ActRow(11, 3, QStringLiteral("2025-12-31"), other->GetID());
    // Closes the parent act at 25, the figure expected below as the opening balance of the child.
    OborotRow(1, 11, 25);
    Debt(601, 75);
    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    RunCard<TFormActSverkiDlg2>(act.get(), emEdit, [&](TFormActSverkiDlg2 *card) {
        TpdActSverkiDoc *shown = card->Act();
        card->LoadButton()->click();
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->BalanceIn(), 0);

        // Book 12041 is the journal itself, so the prepared answer is the identifier of an act.
        books.answers.insert(12041, 11);
        card->PickParent();
        EXPECT_EQ(
            books.asked.value(0),
            QStringLiteral("12041 key ID list 1 filter %1,%2").arg(IDToStr(shown->GetID()), IDToStr(counterparty)));
        EXPECT_EQ(shown->ParentId(), TObjectID::fromInt(11));
        // The text is built from the parent's number 3 and its date, which ActRow sets equal to
        // the end date.
        EXPECT_EQ(card->ParentEdit()->text(), QStringLiteral("№3 от 31.12.2025"));
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->BalanceIn(), 25);
        // The closing balance has to move together with the opening one. With the debt of 75 on
        // the credit side that is 25 + 0 - 75 = -50.
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->BalanceOut(),
                         25 + shown->LinesOborot()->Item(0)->OborotDt() - shown->LinesOborot()->Item(0)->OborotKt());

        // The key is sent to the edit itself, so the test covers the edit's own handling of
        // Delete.
        QTest::keyClick(card->ParentEdit(), Qt::Key_Delete);
        EXPECT_EQ(errors, QStringList());
        EXPECT_TRUE(shown->ParentId().isNull());
        EXPECT_EQ(card->ParentEdit()->text(), QString());
        // The broken link is already in the database although the test has not saved the card, so
        // Delete stores the change at once.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from act_sverki_doc where act_sverki_doc_id = %1 and "
                                       "parent_id is null")
                            .arg(IDToStr(shown->GetID()))),
                  1);
    });
}

// A name typed into the counterparty edit is looked up in the organisation
// book; the organisation's own name stays as it was.
TEST_F(ActSverkiFormsTest, ATypedCounterpartyNameIsLookedUp)
{
    // Knows one name only. Any other text gives an empty list, and AddNotFoundValue returns an
    // empty identifier, so an unknown name never yields an organisation.
    class Finder : public IReferenceFinder
    {
    public:
        explicit Finder(TObjectID found) : m_found(found) {}
        QList<TObjectID> FindByValue(int, const QVariant &value) override
        {
            return value.toString() == QStringLiteral("Другой") ? QList<TObjectID>{m_found} : QList<TObjectID>{};
        }
        TObjectID AddNotFoundValue(const QVariant &, const QVariant &) override { return {}; }

    private:
        TObjectID m_found;
    };
    // Keeps the behaviour of the fixture's pickers and replaces only the finder. Each call builds
    // a new finder from the identifier held at that moment, so it must be set before the card
    // looks a name up.
    class TypingBooks : public FlowPickers
    {
    public:
        std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
        {
            return std::make_unique<Finder>(found);
        }
        TObjectID found;
    };
    TFWPtr<TpdOrg> other(NewOrg(QStringLiteral("Другой")));
    TypingBooks typing;
    // Takes over the book form already set up in the fixture, since this object replaces the
    // fixture's pickers.
    typing.node.form = books.node.form;
    typing.found = other->GetID();
    SetReferenceFormServices(&typing);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    // Remembered before the card opens, to compare with the name stored after the typing.
    const QString ownName = act->Org()->Name();
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        card->OrgEdit()->setText(QStringLiteral("Другой"));
        // Setting the text does not move the focus, so the exit handler is called directly, with
        // the edit as its sender, to imitate leaving the field.
        card->OrgEdit()->OnExit()(card->OrgEdit());
        EXPECT_EQ(card->Act()->OrgId(), other->GetID());
        card->OrgEdit()->setText(QStringLiteral("Никто"));
        card->OrgEdit()->OnExit()(card->OrgEdit());
        // An unknown name changes nothing: the act keeps the organisation found by the previous
        // lookup.
        EXPECT_EQ(card->Act()->OrgId(), other->GetID());
    });
    EXPECT_EQ(errors, QStringList());
    // Without this the organisation could come from the cache, and the check would not show what
    // is stored in the database.
    session->ClearCaches();
    TFWPtr<TpdOrg> typedOver(TPDObject::CreateById<TpdOrg>(session, counterparty));
    EXPECT_EQ(typedOver->Name(), ownName);
}

// "Подробно" under "Операции": the payments of the current line's debt.
TEST_F(ActSverkiFormsTest, TheDetailLevelShowsThePaymentsOfTheCurrentDebt)
{
    // Two debts, of which only the first gets a payment, so that the detail level has to change
    // with the current line.
    Debt(901, 100);
    Debt(902, 60);
    Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, dat_wire, num, currency_id, org_id, status) "
                          "values (950, '2026-02-25', '2026-02-25', 12, -933, %1, 2)")
               .arg(IDToStr(counterparty)));
    // The payment of 30 is tied to debt 901 through money_control_id; debt 902 is left without
    // any.
    Direct(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, psum_out, "
                          "psum_cur, currency_id, course, org_id, money_control_id) values (951, 950, 30, 0, 30, -933, "
                          "1, %1, 901)")
               .arg(IDToStr(counterparty)));
    session->Commit();
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        card->LoadButton()->click();
        ASSERT_EQ(errors, QStringList());
        TPDListDataset *lines = card->ListController().Dataset();
        // Locate moves the current record, and the detail rows are expected to follow without a
        // further call.
        ASSERT_TRUE(lines->Locate(QStringLiteral("MoneyControlId"), 901));
        ASSERT_EQ(card->DetailRows()->RecordCount(), 1);
        card->DetailRows()->First();
        // The first information column shows the number of the money document, 12, not its
        // identifier 950.
        EXPECT_EQ(card->DetailRows()->FieldByName(QStringLiteral("LineInfo1"))->AsString(), QStringLiteral("12"));
        EXPECT_DOUBLE_EQ(card->DetailRows()->FieldByName(QStringLiteral("LinePsum"))->AsFloat(), 30);
        ASSERT_TRUE(lines->Locate(QStringLiteral("MoneyControlId"), 902));
        // Moving to the unpaid debt must empty the detail level; rows left from debt 901 would
        // show up here.
        EXPECT_EQ(card->DetailRows()->RecordCount(), 0);
    });
}

// The printed act opens from the act's print entry and gets the act, its
// counterparty with a parameter, its lines by date and its turnovers.
TEST_F(ActSverkiFormsTest, TheActPrintsFromItsProcessEntry)
{
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from tree where num = 12044 and "
                                     "form = 'TFormFinActSverkiReport'")),
              1);
    // Printing goes through these entries, which belong to the business processes of the journal,
    // so their number is checked before anything is printed.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_out o join flow_process_in p on p.id = "
                                     "o.process_in_id where p.tree_num = 12041 and o.type_object = 8 and "
                                     "o.proc_export = 'TFormFinActSverkiReport'")),
              3);
    ASSERT_NE(FindReportForm(QStringLiteral("TFormFinActSverkiReport")), nullptr);
    // The order by identifier and the order by date are made to disagree: 801 comes before 802,
    // but 802 gets the earlier date, 10 February. Lines printed by identifier would then fail the
    // order check at the end.
    Debt(802, 40);
    Debt(801, 100);
    Direct(QStringLiteral("update money_control set dat_invoice = '2026-02-10' where money_control_id = 802"));
    session->Commit();
    TFWPtr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, counterparty));
    TFWPtr<TpdOrgParams> unn = MakeOwned(New<TpdOrgParams>());
    unn->LoadByKeyValue(QStringLiteral("UNN"));
    // The parameter must already exist in a new database; without its identifier the value below
    // would have nothing to refer to.
    ASSERT_TRUE(unn->HasID());
    TFWPtr<TpdOrgParamsValues> value = MakeOwned(New<TpdOrgParamsValues>());
    value->SetOrgId(counterparty);
    value->SetOrgParamsId(unn->GetID());
    // This value must reach the printed page as the line "УНП: 190000001".
    value->SetFvalue(QStringLiteral("190000001"));
    value->Save();
    // One money document paying with two lines: one line of the printed act.
    Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, dat_wire, num, currency_id, org_id, status) "
                          "values (960, '2026-02-15', '2026-02-15', 77, -933, %1, 2)")
               .arg(IDToStr(counterparty)));
    // Both lines belong to document 960 and together make 30 + 15 = 45. The sum goes into psum_in
    // and psum_cur alike, and no debt is named.
    for (const auto &[id, sum] : {std::pair{961, 30}, std::pair{962, 15}})
        Direct(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, "
                              "psum_out, psum_cur, currency_id, course, org_id) values (%1, 960, %2, 0, %2, -933, 1, "
                              "%3)")
                   .arg(id)
                   .arg(sum)
                   .arg(IDToStr(counterparty)));
    session->Commit();
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    // The print entries are found through the act's process, and an act made by NewAct has none
    // set, so it is assigned before printing.
    act->SetFlowProcessInID(TObjectID::fromInt(-1204101));
    // Fills the act directly through the object, as no card takes part in this test.
    act->FillLines(false);
    session->Commit();

    QTemporaryDir reports;
    // Copies the one template needed into a temporary folder, so the printing works on a copy and
    // not on the file in the sources.
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormFinActSverkiReport.frf"),
                            reports.filePath(QStringLiteral("TFormFinActSverkiReport.frf"))));
    const QString folder = ReportsFolder;
    ReportsFolder = reports.path();
    // ReportsFolder is shared by the whole program, so the guard puts it back on each way out,
    // including an assertion that ends the test early.
    auto restore = qScopeGuard([&] { ReportsFolder = folder; });
    QString page;
    // The first callback receives the form once it is open, the second one causes it to open. The
    // page text is collected inside and checked afterwards, when the form has gone.
    RunWithModal<TFormFinActSverkiReport, bool>(
        [&](TFormFinActSverkiReport *form) {
            // With no pages the text stays empty, and the checks below then fail with a readable
            // message instead of reading a missing page.
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            PrintFlowDocByEntries(act.get(), false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The figures follow from the data: the credit is 100 + 40 = 140, the payments give a debit of
    // 45, and the closing balance is 0 + 45 - 140 = -95.
    for (const QString &expected :
         {QStringLiteral("Акт сверки взаимных расчетов №1 от 31.03.2026"), QStringLiteral("Контрагент: ") + org->Name(),
          QStringLiteral("УНП: 190000001"), QStringLiteral("за период с 01.01.2026 по 31.03.2026"),
          QStringLiteral("Сальдо исход."), QStringLiteral("140,00"), QStringLiteral("-95,00")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
    // The act itself still holds the two payment lines; they are merged only for the printed page.
    EXPECT_EQ(act->LinesVyp()->GetCount(), 2);
    // The merged payment's sum and debit, and the debit turnover.
    EXPECT_EQ(page.count(QStringLiteral("45,00")), 3) << page.toStdString();
    // The part of 30 must not be printed on its own, otherwise the merge has not taken place.
    EXPECT_FALSE(page.contains(QStringLiteral("30,00")));
    // The account lines by date: the debt of 10 February before the one of 20 February.
    EXPECT_LT(page.indexOf(QStringLiteral("10.02.2026")), page.indexOf(QStringLiteral("20.02.2026")));
    // indexOf gives -1 for a missing text, which would also satisfy the "less than" check above,
    // so the presence of the earlier date is checked separately.
    EXPECT_GE(page.indexOf(QStringLiteral("10.02.2026")), 0);
}

} // namespace

// "Просмотр" in the new card opens the document of the current row of the
// grid shown: on "Операции" the debt's account document, on "Платежи" the
// money document, each in its own business process, as the rows of the
// card's and the frame's list definitions give them; empty grids open
// nothing. The payment frame is reloaded with the act as its filter value
// and keeps the columns the user hid.
TEST_F(ActSverkiFormsTest, TheNewCardViewsTheDocumentOfTheCurrentRow)
{
    // Layouts are read and written in a temporary folder, so settings kept by other runs cannot
    // influence which columns are visible.
    QTemporaryDir forms;
    ASSERT_TRUE(forms.isValid());
    const QString savedFolder = FormFolder;
    FormFolder = forms.path();
    QList<QPair<TObjectID, TObjectID>> opened;
    // The hook records the document and the process instead of opening a card, which lets the test
    // compare the pairs in order.
    SetActDocumentViewHook([&opened](TObjectID doc, TObjectID process) { opened << qMakePair(doc, process); });
    // Restores the shared folder and removes the hook. The hook refers to the local list, and the
    // guard is declared after that list, so it runs before the list is destroyed.
    const auto restore = qScopeGuard([&savedFolder] {
        FormFolder = savedFolder;
        SetActDocumentViewHook({});
    });

    TFWPtr<TpdFinMoneyDoc2> account(NewDoc(100));
    Debt(911, 100);
    // Viewing an operation needs both the account document and its process, so the debt gets the
    // two references before the fill.
    Direct(QStringLiteral("update money_control set id_account = %1, flow_process_in_id = %2 "
                          "where money_control_id = 911")
               .arg(IDToStr(account->GetID()), IDToStr(processId)));
    // Carries the same process as the account document, so the two expected pairs differ only in
    // the document.
    Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, dat_wire, num, currency_id, org_id, status, "
                          "flow_process_in_id) values (960, '2026-02-25', '2026-02-25', 13, -933, %1, 2, %2)")
               .arg(IDToStr(counterparty), IDToStr(processId)));
    // Ties the payment of 30 to debt 911, which brings one row to the payments tab once the act is
    // filled.
    Direct(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, psum_out, "
                          "psum_cur, currency_id, course, org_id, money_control_id) values (961, 960, 30, 0, 30, -933, "
                          "1, %1, 911)")
               .arg(IDToStr(counterparty)));
    session->Commit();

    // The user hid the rate column of the payments before.
    const QString folder = TFormActSverkiDlg2::PaymentSettingsFolder();
    {
        // A separate frame plays the earlier visit of the user: it loads the settings, hides one
        // column and saves the layout. This must happen before the card opens, because the card's
        // own frame has to find the file.
        std::unique_ptr<TFrameFinActSverkiLine> kept(TFrameBasecxGrid::Create<TFrameFinActSverkiLine>(nullptr));
        kept->SetSession(session);
        kept->LoadSettings(folder);
        const int rate = kept->Grid()->FindColumn(QStringLiteral("COURSE_OPL_DOG"));
        // Without the column the index would be negative and could not be used to hide anything.
        ASSERT_GE(rate, 0);
        kept->Grid()->SetColumnVisible(rate, false);
        // The file goes to the folder given by the card, under the name of the frame class, which
        // is where the card's payment frame is expected to look.
        kept->Grid()->SaveLayoutToFile(folder + QStringLiteral("/TFrameFinActSverkiLine.grid"));
    }

    TFWPtr<TpdActSverkiDoc> act(NewAct<TpdActSverkiDoc2>());
    RunCard<TFormActSverkiDlg2>(act.get(), emEdit, [&](TFormActSverkiDlg2 *card) {
        // The act is still empty here, so viewing on either tab must open nothing and also raise
        // no error.
        card->ViewRowDocument();
        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Платежи")));
        card->ViewRowDocument();
        EXPECT_TRUE(opened.isEmpty());

        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Операции")));
        card->LoadButton()->click();
        ASSERT_EQ(errors, QStringList());
        // The row to view is taken from the dataset of the grid, whose columns have the names of
        // the list definition.
        TDataSet *operations = card->ListController().GridDataSet();
        ASSERT_EQ(operations->RecordCount(), 1);
        EXPECT_EQ(operations->FieldByName(QStringLiteral("MONEY_CONTROL_ID"))->AsString(), QStringLiteral("911"));
        card->ViewRowDocument();
        ASSERT_EQ(opened.size(), 1);
        // The operation leads to the account document of the debt, not to the debt 911 itself.
        EXPECT_EQ(opened.at(0), qMakePair(account->GetID(), processId));

        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Платежи")));
        TFrameFinActSverkiLine *payments = card->PaymentFrame();
        EXPECT_TRUE(payments->OnListDefinition());
        // The filter value is the act's identifier as text, so the comparison is with a string
        // variant.
        EXPECT_EQ(payments->FilterValue, QVariant(IDToStr(card->Act()->GetID())));
        // Two methods that differ only in letter case return different datasets: DataSet gives the
        // rows of the list definition shown in the grid. Mixing them up would read the wrong
        // columns.
        EXPECT_NE(payments->DataSet(), payments->Dataset());
        ASSERT_EQ(payments->DataSet()->RecordCount(), 1);
        EXPECT_EQ(payments->DataSet()->FieldByName(QStringLiteral("DOC_ID"))->AsString(), QStringLiteral("960"));
        const TGridView *grid = payments->Grid();
        // The hidden column must survive the reload of the frame, while the next line makes sure
        // that the others are not hidden along with it.
        EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("COURSE_OPL_DOG"))).Visible);
        EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("PSUM_OPL_CURR_DOG"))).Visible);
        card->ViewRowDocument();
        ASSERT_EQ(opened.size(), 2);
        EXPECT_EQ(opened.at(1), qMakePair(TObjectID::fromInt(960), processId));
        EXPECT_EQ(errors, QStringList());
    });
}
