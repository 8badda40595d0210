// Reconciliation acts on screen, offscreen on Firebird: the journal's node,
// processes and line states of a new database, the journal's list of acts
// that may precede an act, and the card: its layout, the debt picker, the
// refusal of an account line without a debt, the fill and clear buttons with
// the turnovers they leave, and the duplicate-number question on saving.

#include "moneycards/money_cards_fixture.h"

#include "actsverki/fin_act_sverki.h"
#include "actsverki/fin_act_sverki_forms.h"
#include "settings/fin_settings.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

class ActSverkiFormsTest : public MoneyCardsTest
{
protected:
    void SetUp() override
    {
        MoneyCardsTest::SetUp();
        SetKassirDate(session, TDateTime::fromDate(QDate(2026, 1, 1)));
        SetActNotUseApplyed(session, false);
        session->Commit();
    }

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
    TpdActSverkiDoc *NewAct()
    {
        auto *act = New<TpdActSverkiDoc>();
        act->SetDat(TDateTime::fromDate(QDate(2026, 3, 31)));
        act->SetOrgId(counterparty);
        act->SetDatEnd(TDateTime::fromDate(QDate(2026, 3, 31)));
        act->Save();
        session->Commit();
        return act;
    }

    static QStringList Tabs(TFormActSverkiCard *card)
    {
        QStringList tabs;
        for (int i = 0; i < card->Pages()->count(); ++i)
            if (card->Pages()->isTabVisible(i))
                tabs << card->Pages()->tabText(i);
        return tabs;
    }
};

TEST_F(ActSverkiFormsTest, ANewDatabaseHasTheJournalNodeItsProcessesAndLineStates)
{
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
    EXPECT_TRUE(automatic->HasID());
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
        SCOPED_TRACE(name);
        const TFormClass *card = FindDocDialogForm(QString::fromLatin1(name), true);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->InheritsFrom(TFormFlowCxDocNumDatDlg::Class()));
    }
    EXPECT_TRUE(TFormActSverkiGroupDlg::Class().InheritsFrom(TFormActSverkiDlg::Class()));
    EXPECT_EQ(TFormActSverkiGroupDlg::GetRevision(), QStringLiteral("$Revision:1.10$$Revision:1.0"));
}

TEST_F(ActSverkiFormsTest, JournalListOneOffersTheOtherActsOfTheCounterparty)
{
    TFWPtr<TpdOrg> other(NewOrg(QStringLiteral("Другой")));
    ActRow(11, 1, QStringLiteral("2026-01-31"), counterparty);
    ActRow(12, 2, QStringLiteral("2026-02-28"), counterparty);
    ActRow(13, 3, QStringLiteral("2026-03-31"), counterparty);
    ActRow(14, 1, QStringLiteral("2026-02-28"), other->GetID());
    auto *journal = Open<TFormFinActSverki>(1, QVariantList{13, IDValue(counterparty)});
    // The latest period first, the act itself and other counterparties left out.
    EXPECT_EQ(Column(journal, QStringLiteral("Num")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
}

TEST_F(ActSverkiFormsTest, TheCardShowsItsTabs)
{
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        EXPECT_EQ(Tabs(card), (QStringList{"Операции", "Платежи", "Корректировка", "Бух. справка"}));
        EXPECT_TRUE(card->OrgEdit()->isVisibleTo(card));
        EXPECT_FALSE(card->OrgTreeEdit()->isVisibleTo(card));
        EXPECT_TRUE(card->WireFrame()->IsReadOnly());
        EXPECT_TRUE(card->PaymentFrame()->IsReadOnly());
        EXPECT_FALSE(card->ManualFrame()->IsReadOnly());
        EXPECT_TRUE(card->LoadButton()->isEnabled());
    });
}

TEST_F(ActSverkiFormsTest, TheGroupCardShowsItsGroup)
{
    TFWPtr<TpdActSverkiDoc> group(NewAct());
    bool shown = false;
    RunCard<TFormActSverkiGroupDlg>(group.get(), emEdit, [&](TFormActSverkiGroupDlg *card) {
        shown = true;
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Акт сверки на группу")));
        EXPECT_EQ(Tabs(card), (QStringList{"Операции", "Платежи", "Список группы", "Корректировка", "Бух. справка"}));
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
    EXPECT_EQ(TFormActSverkiCard::ContractFilter(TObjectID::fromInt(42)),
              QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =42 or  org_kontr_id =42)"));
    EXPECT_EQ(TFormActSverkiCard::ContractFilter(TObjectID()), QStringLiteral(" 0<>0 "));
}

TEST_F(ActSverkiFormsTest, FillDisablesItselfAndClearingOperationsEnablesIt)
{
    Debt(501, 100);
    Debt(502, 40);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        TpdActSverkiDoc *shown = card->Act();
        card->LoadButton()->click();
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(shown->AccountLines()->GetCount(), 2);
        EXPECT_FALSE(card->LoadButton()->isEnabled());
        ASSERT_EQ(shown->LinesOborot()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(shown->LinesOborot()->Item(0)->OborotKt() + shown->LinesOborot()->Item(0)->OborotDt(), 140);

        // On "Корректировка" the clear button leaves everything.
        card->Pages()->setCurrentIndex(card->TabOf(QStringLiteral("Корректировка")));
        card->ClearButton()->click();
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
        card->ListController().Insert(false);
        EXPECT_EQ(Refusal([&] { lines->Post(); }), QStringLiteral("Не заполнена ссылка на таблицу баланса."));
        books.answers.insert(12032, 601);
        card->PickDebt();
        EXPECT_EQ(books.asked.value(0), QStringLiteral("12032 key ID list 4 filter %1,0,2,0,false,%2")
                                            .arg(IDToStr(counterparty), IDToStr(act->GetID())));
        lines->Post();
        EXPECT_EQ(errors, QStringList());
        // The turnovers follow the posted line.
        ASSERT_EQ(card->Act()->LinesOborot()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(
            card->Act()->LinesOborot()->Item(0)->OborotKt() + card->Act()->LinesOborot()->Item(0)->OborotDt(), 75);
        EXPECT_FALSE(card->LoadButton()->isEnabled());
    });
}

TEST_F(ActSverkiFormsTest, SavingADuplicateNumberAsksAndNoKeepsTheCardOpen)
{
    ActRow(21, 7, QStringLiteral("2026-02-28"), counterparty);
    TFWPtr<TpdActSverkiDoc> act(NewAct());
    act->SetNum(7);
    act->Save();
    session->Commit();
    RunCard<TFormActSverkiDlg>(act.get(), emEdit, [&](TFormActSverkiDlg *card) {
        dialogs.answers = {mrNo};
        EXPECT_FALSE(card->ApplyChanges());
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions.value(0).endsWith(
            QStringLiteral("Введенный номер по данной организации в текущем году уже существует.\n"
                           "Сохранить документ?")));
        dialogs.answers = {mrYes};
        EXPECT_TRUE(card->ApplyChanges());
    });
}

} // namespace
