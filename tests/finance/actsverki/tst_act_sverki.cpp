// Reconciliation acts on Firebird: the period and number proposal, the
// checks with the period question, the statements of the mapper, filling
// from debts and money-document lines with the turnover rows per currency,
// opening balances carried and counted, and the duplicate-number check.

#include "moneydoc/moneydoc_fixture.h"

#include "actsverki/fin_act_sverki.h"
#include "actsverki/fin_act_sverki_dm.h"
#include "fw_errors.h"
#include "scripted_dialogs.h"
#include "shell_states.h"

namespace {

// Seeds acts, debts and payments with plain inserts and then lets act objects work on them. The
// inserts go round the act classes, so no number or period is proposed and no check runs for
// seeded rows. Identifiers are chosen by the tests, which lets them name a row directly, for
// instance act 10 as the previous act. Each test starts with the cash book opening on 1 January
// 2026, the setting for counted opening balances off, and dialogs answered from a script.
class ActSverkiTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines after it need its session.
        MoneyDocTest::SetUp();
        SetKassirDate(session, Day(2026, 1, 1));
        SetActNotUseApplyed(session, false);
        SetUserDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The dialogs object is a member of this fixture, so it is unregistered before it is
        // destroyed; otherwise the global pointer would outlive it.
        SetUserDialogs(nullptr);
        MoneyDocTest::TearDown();
    }

    // Gives the date without its time and without quotes: the insert statements add the quotes
    // themselves, and the line comparison further down uses the bare text.
    static QString Lit(TDateTime date) { return date.date().toString(QStringLiteral("yyyy-MM-dd")); }

    // The contract is passed as SQL text, so the default becomes a real null and a number such as
    // 77 goes in unquoted.
    void ActRow(int id, TDateTime dat, double num, TDateTime datBeg, TDateTime datEnd, TObjectID org,
                const QString &contract = QStringLiteral("null"))
    {
        Exec(QStringLiteral("insert into act_sverki_doc (act_sverki_doc_id, dat, num, dat_beg, dat_end, org_id, "
                            "contract_id) values (%1, '%2', %3, '%4', '%5', %6, %7)")
                 .arg(id)
                 .arg(Lit(dat))
                 .arg(num)
                 .arg(Lit(datBeg), Lit(datEnd), IDToStr(org), contract));
    }

    // The closing balance is the one sum a test chooses, because it is what the next act opens
    // with; the opening balance and turnovers are stored as 0.
    void OborotRow(int id, int act, TObjectID currency, double balanceOut)
    {
        Exec(QStringLiteral("insert into act_sverki_doc_oborot (act_sverki_doc_oborot_id, act_sverki_doc_id, "
                            "currency_id, balance_in, oborot_dt, oborot_kt, balance_out) values (%1, %2, %3, 0, 0, 0, "
                            "%4)")
                 .arg(id)
                 .arg(act)
                 .arg(IDToStr(currency))
                 .arg(balanceOut));
    }

    // The sign of psumAccount picks the side of the act: -100 is counted as a debit of 100, and 30
    // as a credit of 30. The document number is built from the identifier, so debt 21 gets N21.
    void DebtRow(int id, TDateTime dat, double psumAccount, TObjectID currency, double rest = 0)
    {
        Exec(QStringLiteral("insert into money_control (money_control_id, dat_invoice, psum_account, currency_id, "
                            "org_id, num_doc, psum_ost) values (%1, '%2', %3, %4, %5, 'N%1', %6)")
                 .arg(id)
                 .arg(Lit(dat))
                 .arg(psumAccount)
                 .arg(IDToStr(currency), IDToStr(counterparty))
                 .arg(rest));
    }

    // A money document of the counterparty posted on dat with one line.
    void PaymentRow(int id, TDateTime dat, TObjectID docCurrency, double psumIn, double psumOut, double psumCur,
                    TObjectID lineCurrency)
    {
        // One placeholder fills both the identifier and the number, so payment 32 appears in an
        // act under the number 32. The same date is used for both date columns.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, dat_wire, num, currency_id, org_id, status) "
                            "values (%1, '%2', '%2', %1, %3, %4, 2)")
                 .arg(id)
                 .arg(Lit(dat))
                 .arg(IDToStr(docCurrency), IDToStr(counterparty)));
        // The line reuses the document's identifier as its own, which gives each document seeded
        // here exactly one line.
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, "
                            "psum_out, psum_cur, currency_id, course, org_id) values (%1, %1, %2, %3, %4, %5, 1, %6)")
                 .arg(id)
                 .arg(psumIn)
                 .arg(psumOut)
                 .arg(psumCur)
                 .arg(IDToStr(lineCurrency), IDToStr(counterparty)));
    }

    // Builds an unsaved act whose period ends on its own date. The start is left to the act's own
    // proposal; a test that needs a certain start sets it afterwards.
    TFWPtr<TpdActSverkiDoc> NewAct(TDateTime dat = Day(2026, 3, 31))
    {
        TFWPtr<TpdActSverkiDoc> act = MakeOwned(New<TpdActSverkiDoc>());
        act->SetDat(dat);
        act->SetOrgId(counterparty);
        act->SetDatEnd(dat);
        return act;
    }

    // Finds a turnover row by currency, not by position, because the order of rows depends on the
    // previous act and on the payments.
    static TpdFinActSverkiDocOborot *Row(TpdActSverkiDoc *act, TObjectID currency)
    {
        return act->LinesOborot()->OfCurrency(currency);
    }

    // Supplies the scripted answers and records the questions asked with their default buttons.
    ScriptedDialogs dialogs;
};

TEST_F(ActSverkiTest, DefaultPeriodFromThePreviousActOrTheCashBookStart)
{
    auto first = NewAct();
    // With no earlier act, the period starts on the cash book date and numbering starts at 1.
    EXPECT_EQ(first->DatBeg(), Day(2026, 1, 1));
    EXPECT_EQ(first->Num(), 1);

    ActRow(10, Day(2026, 1, 31), 4, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    auto second = NewAct();
    // DatBeg is KASSIR_DATA: a new date proposes again.
    second->SetDat(Day(2026, 3, 30));
    // The previous act ended on 31 January with number 4, so the next one starts a day later, on 1
    // February, with number 5.
    EXPECT_EQ(second->DatBeg(), Day(2026, 2, 1));
    EXPECT_EQ(second->Num(), 5);
    // Any other start stays.
    second->SetDatBeg(Day(2026, 2, 5));
    second->SetDat(Day(2026, 3, 29));
    EXPECT_EQ(second->DatBeg(), Day(2026, 2, 5));
}

TEST_F(ActSverkiTest, StatementsAreComposedAsDocumented)
{
    // Kind 1 takes the negative account sums, which an act counts as debit, and kind 2 below takes
    // the positive ones. The whole text is compared, so a change of spacing also fails this test.
    EXPECT_EQ(ActSverkiSQL::SumTurnover(1, BYN, TObjectID::fromInt(7)),
              QStringLiteral("SELECT Sum(psum_account),Sum(psum_opl_curr_dog) FROM act_sverki_line where "
                             "act_sverki_doc_id='7' and CURRENCY_DOG_ID='-933' and ( ( psum_account<0 and "
                             "money_doc_contract_id is null and money_doc_id is null and money_control_id <> 0) or "
                             "(psum_opl_curr_dog>0 and money_doc_contract_id is null and money_doc_id is null ) or "
                             "(psum_opl_curr_dog>0 and money_doc_contract_id is not null and money_doc_id is not null "
                             "))"));
    EXPECT_TRUE(
        ActSverkiSQL::SumTurnover(2, BYN, TObjectID::fromInt(7)).contains(QStringLiteral("( psum_account>0 and")));
    // With a tree identifier the search covers the organisation itself and the members of that
    // tree; without one, as in the last check, the organisation alone. The checks look at the
    // start and the end of the text, leaving the format of the date between them open.
    const QString group = ActSverkiSQL::LastBeforeCondition(session, TObjectID::fromInt(3), TObjectID::fromInt(5),
                                                            TObjectID::fromInt(9), Day(2026, 3, 1));
    EXPECT_TRUE(group.startsWith(QStringLiteral(
        " (org_id = 5 or org_id in (select org_id from org_tree_ref where tree_id=3)) and dat_end < '")));
    EXPECT_TRUE(group.endsWith(QStringLiteral("' and contract_id = 9")));
    EXPECT_TRUE(ActSverkiSQL::LastBeforeCondition(session, {}, TObjectID::fromInt(5), {}, Day(2026, 3, 1))
                    .startsWith(QStringLiteral(" (org_id = 5)  and dat_end < '")));
}

TEST_F(ActSverkiTest, LastBeforeIgnoresAZeroContract)
{
    ActRow(10, Day(2026, 1, 31), 1, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    Exec(QStringLiteral("insert into fin_contract (contract_id, num) values (77, 77)"));
    ActRow(11, Day(2026, 2, 28), 2, Day(2026, 2, 1), Day(2026, 2, 28), counterparty, QStringLiteral("77"));
    // An empty contract means no filter on contract, so act 11, the later of the two, is found
    // although it belongs to contract 77.
    TFWPtr<TpdActSverkiDoc> any(TpdActSverkiDoc::CreateLastBefore(session, {}, counterparty, {}, Day(2026, 3, 1)));
    EXPECT_EQ(any->GetID(), TObjectID::fromInt(11));
    TFWPtr<TpdActSverkiDoc> none(
        TpdActSverkiDoc::CreateLastBefore(session, {}, counterparty, TObjectID::fromInt(78), Day(2026, 3, 1)));
    // A search without a match returns an object without an identifier rather than a null pointer.
    EXPECT_FALSE(none->HasID());
}

TEST_F(ActSverkiTest, ChecksRaiseAndAskAboutTheGap)
{
    auto act = NewAct();
    act->SetDatEnd(TDateTime());
    EXPECT_THROW(
        {
            try {
                // The inner catch checks the message and throws again, so that the outer macro
                // still sees the exception.
                act->CheckFilledAndPeriod();
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Документ не заполнен."));
                throw;
            }
        },
        Exception);
    act->SetDatEnd(Day(2026, 3, 31));
    // The end date is valid again, so the missing organisation is what makes the next check throw.
    act->SetOrgId({});
    act->SetDatBeg(Day(2026, 1, 1));
    EXPECT_THROW(act->CheckFilledAndPeriod(), Exception);

    ActRow(10, Day(2026, 1, 31), 1, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    act->SetOrgId(counterparty);
    // The previous act ended on 31 January, so a start on 3 February leaves the 1st and 2nd
    // uncovered, and that gap brings up the question.
    act->SetDatBeg(Day(2026, 2, 3));
    dialogs.answers = {mrNo};
    // Answering No ends in EAbort, a different type from the Exception of a failed check.
    EXPECT_THROW(act->CheckFilledAndPeriod(), EAbort);
    // One question so far also shows that the two failed checks above threw without asking.
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions.first(),
              QStringLiteral("Вопрос:  Дата начала периода не совпадает с датой предыдущего акта конца периода. "
                             "(31.01.2026)\nСохранить документ?"));
    EXPECT_EQ(dialogs.defaults.first(), int(mbNo));
    dialogs.answers = {mrYes};
    EXPECT_NO_THROW(act->CheckFilledAndPeriod());
    // The day after 31 January leaves no gap, so nothing is asked.
    act->SetDatBeg(Day(2026, 2, 1));
    EXPECT_NO_THROW(act->CheckFilledAndPeriod());
    // With the setting on, the same gap as before is accepted without a question.
    SetActNotUseApplyed(session, true);
    act->SetDatBeg(Day(2026, 2, 3));
    EXPECT_NO_THROW(act->CheckFilledAndPeriod());
    // The two questions are the one answered No and the one answered Yes; the last two checks
    // added none.
    EXPECT_EQ(dialogs.questions.size(), 2);
}

// Debts and payments in two currencies, a payment with both sums 0 left
// out, and a third currency known only from the previous act's closing
// balance.
TEST_F(ActSverkiTest, FillLinesKeepsOneTurnoverRowPerCurrency)
{
    const TObjectID eur = TObjectID::fromInt(-978);
    ActRow(10, Day(2026, 1, 31), 1, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    OborotRow(1, 10, BYN, -40);
    OborotRow(2, 10, eur, 15);
    // A closing balance of 0 does not bring a currency into the new act by itself. USD gets its
    // row from the debt and the payment below.
    OborotRow(3, 10, USD, 0);
    DebtRow(21, Day(2026, 2, 5), -100, BYN);
    DebtRow(22, Day(2026, 2, 6), 30, BYN);
    DebtRow(23, Day(2026, 2, 7), -50, USD);
    DebtRow(24, Day(2026, 1, 20), -999, BYN); // before the period
    PaymentRow(31, Day(2026, 2, 10), BYN, 60, 0, 60, BYN);
    PaymentRow(32, Day(2026, 2, 11), USD, 0, 20, 20, USD);
    PaymentRow(33, Day(2026, 2, 12), BYN, 0, 0, 5, BYN);

    auto act = NewAct(Day(2026, 2, 28));
    // The sums below hold only for a period that starts here, so a wrong start ends the test at
    // once.
    ASSERT_EQ(act->DatBeg(), Day(2026, 2, 1));
    act->FillLines(false);

    // These are debts 21, 22 and 23; of the payments, 31 and 32 remain.
    EXPECT_EQ(act->GetLines()->GetCount(), 3);
    ASSERT_EQ(act->LinesVyp()->GetCount(), 2);
    auto *outgoing = act->LinesVyp()->Item(1);
    // The contract currency sum is signed, so an outgoing 20 becomes -20, while the payment
    // currency sum stays 20 as entered.
    EXPECT_EQ(outgoing->PsumOplCurrDog(), -20);
    EXPECT_EQ(outgoing->PsumOplCurr(), 20);
    EXPECT_EQ(outgoing->DatLine(), Day(2026, 2, 11));
    EXPECT_EQ(outgoing->NumDoc(), QStringLiteral("32"));

    TFWPtr<TpdActSverkiDoc> stored = MakeOwned(New<TpdActSverkiDoc>());
    // The test has not called Save(), so finding the rows through a second object shows that
    // FillLines() stored the act and its turnovers itself.
    stored->Load(act->GetID());
    ASSERT_EQ(stored->LinesOborot()->GetCount(), 3);
    struct Expected
    {
        TObjectID currency;
        double in, dt, kt, out;
    };
    // BYN: debit = the debt of 100 + the incoming 60; credit = the debt of 30.
    for (const Expected &e :
         {Expected{BYN, -40, 160, 30, 90}, Expected{eur, 15, 0, 0, 15}, Expected{USD, 0, 50, 20, 30}}) {
        auto *row = Row(stored.get(), e.currency);
        ASSERT_NE(row, nullptr) << IDToStr(e.currency).toStdString();
        EXPECT_EQ(row->BalanceIn(), e.in);
        EXPECT_EQ(row->OborotDt(), e.dt);
        EXPECT_EQ(row->OborotKt(), e.kt);
        // Closing is opening plus debit minus credit: for BYN -40 + 160 - 30 = 90, for USD 0 + 50
        // - 20 = 30.
        EXPECT_EQ(row->BalanceOut(), e.out);
    }
    // Currency order: previous non-zero balances last row first, then the
    // payment currencies.
    EXPECT_EQ(stored->LinesOborot()->Item(0)->CurrencyId(), eur);
    // The previous act listed BYN, EUR and USD. Read from the end, USD drops out with its 0, which
    // leaves EUR before BYN.
    EXPECT_EQ(stored->LinesOborot()->Item(1)->CurrencyId(), BYN);
}

// With the setting on, each currency opens with what was before the period
// in that currency alone.
TEST_F(ActSverkiTest, OpeningBalanceCountedPerCurrency)
{
    SetActNotUseApplyed(session, true);
    DebtRow(21, Day(2026, 1, 5), -100, BYN);
    DebtRow(22, Day(2026, 1, 6), -7, USD);
    PaymentRow(31, Day(2026, 1, 10), BYN, 60, 0, 60, BYN);
    DebtRow(23, Day(2026, 2, 5), -10, BYN);
    DebtRow(24, Day(2026, 2, 6), -3, USD);
    auto act = NewAct(Day(2026, 2, 28));
    // The start is set by hand so that the January rows fall before the period and count towards
    // the opening balance.
    act->SetDatBeg(Day(2026, 2, 1));
    act->FillLines(true);
    // A debit debt of 100 and an incoming payment of 60, both debit.
    EXPECT_EQ(Row(act.get(), BYN)->BalanceIn(), 160);
    EXPECT_EQ(Row(act.get(), USD)->BalanceIn(), 7);
    // The debt of 7 is still open, so the period lists it as well.
    EXPECT_EQ(Row(act.get(), USD)->OborotDt(), 10);
    // The opening 7 plus the debit of 10, made up of the debts of 7 and 3, gives 17.
    EXPECT_EQ(Row(act.get(), USD)->BalanceOut(), 17);
}

TEST_F(ActSverkiTest, WithoutAPreviousActNewRowsOpenWithZeroAndParentsCarry)
{
    DebtRow(21, Day(2026, 2, 5), -100, BYN);
    auto act = NewAct(Day(2026, 2, 28));
    act->FillLines(false);
    EXPECT_EQ(Row(act.get(), BYN)->BalanceIn(), 0);
    // The parent act is inserted after filling, so the opening balance of 0 above could not have
    // come from it.
    ActRow(10, Day(2026, 1, 31), 1, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    OborotRow(1, 10, BYN, 25);
    act->SetParentId(TObjectID::fromInt(10));
    // Copies the parent's closing balance into the opening one and counts the closing balance
    // again: 25 + 100 = 125.
    act->TakeBalanceFromParent();
    EXPECT_EQ(Row(act.get(), BYN)->BalanceIn(), 25);
    EXPECT_EQ(Row(act.get(), BYN)->BalanceOut(), 125);
}

// An act dated the first of January is of its year.
TEST_F(ActSverkiTest, NumberTakenInTheYearFromTheFirstOfJanuary)
{
    auto act = NewAct(Day(2026, 3, 31));
    act->Save();
    Exec(QStringLiteral("update act_sverki_doc set flow_process_in_id = null"));
    ActRow(10, Day(2026, 1, 1), 1, Day(2026, 1, 1), Day(2026, 1, 1), counterparty);
    EXPECT_EQ(act->Num(), 1);
    auto *dm = MapperInterface<IdmActSverkiDoc>(act.get());
    // The seeded act of 1 January has the same number 1 as this act, whose own identifier is
    // passed as the last argument.
    EXPECT_TRUE(dm->NumberExistsInYear(QStringLiteral("1"), act->Dat(), {}, {}, counterparty, {}, act->GetID()));
    EXPECT_FALSE(dm->NumberExistsInYear(QStringLiteral("2"), act->Dat(), {}, {}, counterparty, {}, act->GetID()));
    // The number is compared as a value. Were its text to become part of the condition, 1=1 would
    // hold for each row and the answer would be true.
    EXPECT_FALSE(
        dm->NumberExistsInYear(QStringLiteral("1' or 1=1 --"), act->Dat(), {}, {}, counterparty, {}, act->GetID()));
    // The year comes from the date passed in, and 2027 has no acts.
    EXPECT_FALSE(dm->NumberExistsInYear(QStringLiteral("1"), Day(2027, 3, 1), {}, {}, counterparty, {}, act->GetID()));
}

// The new act lets its merge scripts insert the lines: the same lines and
// turnovers as the older act builds object by object, stamped with the
// journal's automatic state; filling again keeps the account lines once.
TEST_F(ActSverkiTest, TheNewActsMergeScriptsInsertWhatTheOlderActBuilds)
{
    ActRow(10, Day(2026, 1, 31), 1, Day(2026, 1, 1), Day(2026, 1, 31), counterparty);
    OborotRow(1, 10, BYN, -40);
    DebtRow(21, Day(2026, 2, 5), -100, BYN);
    DebtRow(22, Day(2026, 2, 6), 30, BYN);
    DebtRow(23, Day(2026, 2, 7), -50, USD);
    PaymentRow(31, Day(2026, 2, 10), BYN, 60, 0, 60, BYN);
    PaymentRow(32, Day(2026, 2, 11), USD, 0, 20, 20, USD);
    PaymentRow(33, Day(2026, 2, 12), BYN, 0, 0, 5, BYN);

    auto older = NewAct(Day(2026, 2, 28));
    older->FillLines(false);
    // The new act is held through its base type, so both variants are driven by the same calls.
    // Its fields are set by hand because NewAct() creates the older class.
    TFWPtr<TpdActSverkiDoc> act = MakeOwned<TpdActSverkiDoc>(New<TpdActSverkiDoc2>());
    act->SetDat(Day(2026, 2, 28));
    act->SetOrgId(counterparty);
    act->SetDatEnd(Day(2026, 2, 28));
    act->FillLines(false);

    // Turns each line into text so that two lists compare by content and order. The line's own
    // identifier and its act are left out, since those differ between the two acts.
    const auto lines = [](TPDList *list) {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i) {
            auto *line = static_cast<TpdActSverkiLine *>(list->GetItem(i));
            result << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                          .arg(IDToStr(line->MoneyControlId()), IDToStr(line->MoneyDocContractId()),
                               IDToStr(line->MoneyDocId()))
                          .arg(line->PsumAccount())
                          .arg(line->PsumOplCurrDog())
                          .arg(line->PsumOplCurr())
                          .arg(IDToStr(line->CurrencyDogId()), IDToStr(line->CurrencyOplId()), line->NumDoc(),
                               Lit(line->DatLine()));
        }
        return result;
    };
    EXPECT_EQ(lines(act->AccountLines()), lines(older->AccountLines()));
    EXPECT_EQ(lines(act->LinesVyp()), lines(older->LinesVyp()));
    EXPECT_EQ(act->AccountLines()->GetCount(), 3);
    EXPECT_EQ(act->LinesVyp()->GetCount(), 2);
    for (const TObjectID currency : {BYN, USD}) {
        ASSERT_NE(Row(act.get(), currency), nullptr);
        EXPECT_EQ(Row(act.get(), currency)->BalanceIn(), Row(older.get(), currency)->BalanceIn());
        EXPECT_EQ(Row(act.get(), currency)->OborotDt(), Row(older.get(), currency)->OborotDt());
        EXPECT_EQ(Row(act.get(), currency)->OborotKt(), Row(older.get(), currency)->OborotKt());
    }
    // The loop above compares the two acts with each other; this fixes the actual result, -40 +
    // 160 - 30 = 90.
    EXPECT_EQ(Row(act.get(), BYN)->BalanceOut(), 90);

    const QString ofAct = QStringLiteral(" from act_sverki_line where act_sverki_doc_id = ") + IDToStr(act->GetID());
    // Field names and values pair up by position: the first name goes with 12041, and the other
    // two with 1.
    TFWPtr<TpdCondition> automatic(TPDObject::CreateByFilterValues<TpdCondition>(
        session, QStringLiteral("TreeNum;TypeObject.ValueIndex;IsAuto"), QVariantList{12041, 1, 1}));
    ASSERT_TRUE(automatic->HasID());
    // The five are the three debts and two payments. Rows inserted by a script must carry the
    // condition, owner and change time just like saved ones.
    EXPECT_EQ(Value(QStringLiteral("select count(*)") + ofAct +
                    QStringLiteral(" and line_condition_id = %1 and owner is not null and changetime is not null")
                        .arg(IDToStr(automatic->GetID())))
                  .toInt(),
              5);

    // Filling again adds no debt twice and replaces the payments.
    PaymentRow(34, Day(2026, 2, 13), BYN, 7, 0, 7, BYN);
    act->FillLines(false);
    EXPECT_EQ(
        Value(QStringLiteral("select count(*)") + ofAct + QStringLiteral(" and money_control_id is not null")).toInt(),
        3);
    EXPECT_EQ(act->LinesVyp()->GetCount(), 3);
    // The debt of 100 and the incoming payments of 60 and 7 make 167.
    EXPECT_EQ(Row(act.get(), BYN)->OborotDt(), 167);

    // A line saved by the program afterwards takes an identifier of its own.
    auto *manual = static_cast<TpdActSverkiLine *>(act->LinesManual()->Append());
    manual->SetDocId(act->GetID());
    manual->SetPsumOplCurrDog(1);
    // The save fails on a duplicate key if the scripts used up identifiers that the program then
    // hands out again.
    EXPECT_NO_THROW(manual->Save());
    // Three debts, three payments and the manual line give seven different identifiers.
    EXPECT_EQ(Value(QStringLiteral("select count(distinct act_sverki_line_id)") + ofAct).toInt(), 7);
}

TEST_F(ActSverkiTest, MergeSameMoneyDocAddsInTheListOnly)
{
    PaymentRow(31, Day(2026, 2, 10), BYN, 60, 0, 60, BYN);
    // PaymentRow() would create a document of its own, so the second line of document 31 is
    // inserted directly.
    Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, psum_out, "
                        "psum_cur, currency_id, course, org_id) values (32, 31, 15, 0, 15, -933, 1, %1)")
             .arg(IDToStr(counterparty)));
    auto act = NewAct(Day(2026, 2, 28));
    act->FillLines(false);
    ASSERT_EQ(act->LinesVyp()->GetCount(), 2);
    act->LinesVyp()->MergeSameMoneyDoc();
    ASSERT_EQ(act->LinesVyp()->GetCount(), 1);
    // The two lines of document 31 become one with 60 + 15 = 75.
    EXPECT_EQ(act->LinesVyp()->Item(0)->PsumOplCurrDog(), 75);
    // The table still holds both lines, because merging changes the loaded list and deletes
    // nothing.
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from act_sverki_line where money_doc_contract_id is not null")).toInt(),
        2);
}

} // namespace
