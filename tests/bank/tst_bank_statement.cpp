// Bank statements and their lines on Firebird: storage, balances carried
// from statement to statement, the line rules, the export condition, the
// free lines that closing a payment order leaves, their removal on
// re-opening and the money documents made from lines.

#include "bank_fixture.h"

#include "fw_errors.h"
#include "moneydoc/fin_money_doc.h"
#include "processes/fin_process.h"
#include "settings/fin_settings.h"
#include "sql/sql_object.h"
#include "statements/bank_line_condition.h"
#include "statements/bank_statement.h"
#include "statements/bank_statement_procs.h"

namespace {

// Tests that store data do so against a real database session. The helpers build statements,
// lines, processes and orders in the state the tests start from, and each test commits or rolls
// back by itself.
class BankStatement : public BankTest
{
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        // The kod 2 given here is repeated in kurs_type_kod of the rate row below; sums in
        // national currency are worked out from this type of rate.
        Direct(QStringLiteral("insert into kurs_types (id, name, currency_id, kod) values (1, 'USD НБ', -840, 2)"));
        // One dollar is worth 3.25 from 1 March 2026. Statements dated later in March use this
        // row, while one dated 1 February finds no rate, so the choice of dates in the tests
        // matters.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, kurs_base, koef, "
                              "kurs_type_kod, kurs_type_id) values (900001, '2026-03-01', -840, 3.25, 1, 1, 2, 1)"));
        session->Commit();
    }

    // Builds a statement in work but does not save it, so a test that needs its row or wants other
    // statements to find it must call Save. The class passed in must be TpdBankMoneyDoc or a
    // descendant, because the result of Create is cast without a check.
    TFWPtr<TpdBankMoneyDoc> Statement(TDateTime dat, TObjectID account, const TPDClass &cls = TpdBankMoneyDoc::Class())
    {
        auto statement = MakeOwned(static_cast<TpdBankMoneyDoc *>(cls.Create(session)));
        statement->SetDat(dat);
        // Setting the account also sets the currency of the statement, so lines added afterwards
        // already round and convert in the right currency.
        statement->SetBankAccId(account);
        statement->SetProcessStatusID(FlowStatus::InWork);
        return statement;
    }

    // Appends a line to the statement's own list and returns a plain pointer into it, which the
    // tests use without freeing. Give one sum and leave the other at zero: two non-zero sums would
    // make the second setter throw.
    TpdBankMoneyLine *AddLine(TpdBankMoneyDoc *statement, double dt, double kt, const QString &num = QString())
    {
        auto *line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
        line->SetNum(num);
        // A zero means that the setter is not called at all, so the line gets its sum through one
        // side, as if a user had typed it.
        if (dt != 0)
            line->SetPsumObDt(dt);
        if (kt != 0)
            line->SetPsumObKt(kt);
        return line;
    }

    // A process of the class with the named close and open procedures.
    TFWPtr<TpdProcessIn> Process(const QString &kod, const QString &pdClass, const QStringList &close,
                                 const QStringList &open = {})
    {
        TFWPtr<TpdProcessIn> process(NewProcess(kod, 12057, pdClass, QString()));
        for (const QString &name : close)
            AddEntry(process.get(), fekClose, name);
        for (const QString &name : open)
            AddEntry(process.get(), fekOpen, name);
        // Saved after the entries are added, so that one Save covers the process and its
        // procedures. Callers then put its id into the documents.
        process->Save();
        return process;
    }

    // A national payment order in work in the process, saved.
    TFWPtr<TpdBankPdDocCur> OrderInWork(TObjectID process)
    {
        // The sum, number, date and accounts come from the shared NationalOrder fixture; the tests
        // that close the order compare the resulting line with those values.
        auto order = NationalOrder();
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetFlowProcessInID(process);
        order->Save();
        return order;
    }
};

} // namespace

// Needs no fixture, because the matcher works on two strings: the condition and the field value
// already taken out. Reading the field from a line is left to MatchLineCondition, which
// TheLineRules covers.
TEST(BankLineCondition, ItemsPatternsAndNegation)
{
    struct Case
    {
        const char *condition;
        const char *value;
        bool expected;
    };
    // Both sides are lists split by semicolons. With = one common item is enough, so 12;40 fits
    // "1;12;" but not "41;4;", since 4 is not 40. With != a single hit is enough to fail. A star
    // turns the item into a search for its fixed part: 51* fits 5101 but not 5. An empty condition
    // accepts every value listed with it.
    const Case cases[] = {
        {"", "", true},
        {"", "12;", true},
        {"[KodExp]=12;40", "40;", true},
        {"[KodExp]=12;40", "41;4;", false},
        {"[KodExp]=12;40", "1;12;", true},
        {"[KodExp]!=12;40", "40;", false},
        {"[KodExp]!=12;40", "41;", true},
        {"[KodExp]=51*", "9;5101;", true},
        {"[KodExp]=51*", "9;5;", false},
        {"[KodExp]!=51*", "3;", true},
        {"[KodExp]!=51*", "A51B;", false},
        // A pattern's fixed part may sit anywhere in the value.
        {"[Rem]=*", "что угодно", true},
        // Without items on one side the whole texts are compared.
        {"[KodExp]=", "", true},
        {"[KodExp]=", "12;", false},
        {"[KodExp]!=", "", false},
        {"[KodExp]=12", "", false},
        // Exact items never match by part.
        {"[KodExp]=1", "12;", false},
    };
    // EXPECT lets the loop go on after a mismatch, and the streamed pair tells which row of the
    // table failed.
    for (const Case &c : cases)
        EXPECT_EQ(MatchConditionValue(QString::fromUtf8(c.condition), QString::fromUtf8(c.value)), c.expected)
            << c.condition << " on " << c.value;
}

// SyncStructure returns the statements that would bring the table in line with the mapper, so an
// empty ddl list means that the two agree. A new mapped field without its column shows up here,
// with the ddl in the failure text.
TEST_F(BankStatement, TheTablesMatchTheMappersAndTheCaptions)
{
    for (const TPDClass *pdClass :
         {&TpdBankMoneyDoc::Class(), &TpdBankMoneyDocAuto::Class(), &TpdBankMoneyLine::Class()}) {
        // Each class gets a session of its own, freed at the end of the pass, so nothing loaded
        // for one class carries over to the next.
        TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
        auto *mapper = static_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << pdClass->ClassName().toStdString() << ": "
                                   << ddl.join(QLatin1Char('\n')).toStdString();
        fresh->Free();
    }
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankMoneyDoc")), QStringLiteral("Выписка банка"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankMoneyDocAuto")),
              QStringLiteral("Выписка банка импортированная"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankMoneyLine")), QStringLiteral("Линия выписки банка"));
    EXPECT_TRUE(TpdBankMoneyDoc::GetRevision().endsWith(QStringLiteral(".$Revision:1.8$")));
    EXPECT_TRUE(TpdBankMoneyLine::GetRevision().endsWith(QStringLiteral(".$Revision:1.1$")));
}

// Writes in one session and reads in another, so the values compared come from the database and
// not from the objects just filled in.
TEST_F(BankStatement, AStatementAndItsLinesAreStoredAndReadBack)
{
    auto statement = Statement(Day(2026, 3, 12), accOwnUsd, TpdBankMoneyDocAuto::Class());
    EXPECT_EQ(statement->CurrencyId(), USD) << "the account brings its currency";
    statement->SetNumStr(QStringLiteral("12-А"));
    statement->SetDatFrom(Day(2026, 3, 11));
    statement->SetInfo(QStringLiteral("примечание"));
    // A long Cyrillic text takes two bytes per letter in UTF-8, so 1990 letters are 3980 bytes.
    // The check after reading counts letters and would notice text cut by bytes.
    statement->SetImpLog(QString(1990, QLatin1Char('ж')));
    statement->SetPsumOstIn(100);
    statement->SetPsumOstInNde(325);
    TpdBankMoneyLine *line = AddLine(statement.get(), 40.5, 0, QStringLiteral("7А"));
    line->SetRem(QString(2000, QLatin1Char('п')));
    // This one call also fills the organisation and the bank code of the line, which the test
    // never sets but checks after reading.
    line->SetBankAccOrgId(accBy);
    line->SetDocDat(Day(2026, 3, 10));
    line->SetKodExp(QStringLiteral("12;"));
    line->SetDocFoundation(QStringLiteral("осн"));
    AddLine(statement.get(), 0, 10.25);
    // Brings the sums of the lines into the statement's totals before they are stored: 40.5 on the
    // Dt side and 10.25 on the Kt side.
    statement->RecalcTotals();
    statement->Save();
    // Without the commit the second session would not see the rows.
    session->Commit();

    TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
    TFWPtr<TpdBankMoneyDocAuto> read(TPDObject::CreateById<TpdBankMoneyDocAuto>(fresh, statement->GetID()));
    EXPECT_EQ(read->NumStr(), QStringLiteral("12-А"));
    EXPECT_EQ(read->Dat(), Day(2026, 3, 12));
    EXPECT_EQ(read->DatFrom(), Day(2026, 3, 11));
    EXPECT_EQ(read->BankAccId(), accOwnUsd);
    EXPECT_EQ(read->CurrencyId(), USD);
    EXPECT_EQ(read->ImpLog().size(), 1990);
    EXPECT_DOUBLE_EQ(read->PsumObDt(), 40.5);
    EXPECT_DOUBLE_EQ(read->PsumObKt(), 10.25);
    // 40.5 at 3.25 is 131.625, which rounds up to 131.63.
    EXPECT_DOUBLE_EQ(read->PsumObDtNde(), 131.63) << "at the rate of type 2 on the statement's date";
    // The closing balance is the opening one plus Dt minus Kt: 100 + 40.5 - 10.25 = 130.25.
    EXPECT_DOUBLE_EQ(read->PsumOstOut(), 130.25) << "derived on every read";
    EXPECT_DOUBLE_EQ(read->PsumRestOut(), 130.25) << "the imported statement keeps what it computed";
    ASSERT_EQ(read->BankLines()->GetCount(), 2);
    // The order in which lines are read is not relied on. Sorted by the Kt sum, the line with 0
    // comes before the one with 10.25, so item 0 is the Dt line numbered 7А.
    read->BankLines()->Sort(QStringLiteral("PsumObKt"));
    TpdBankMoneyLine *first = read->BankLines()->Item(0);
    EXPECT_EQ(first->Num(), QStringLiteral("7А"));
    EXPECT_EQ(first->Rem().size(), 2000);
    EXPECT_EQ(first->BankAccOrgId(), accBy);
    EXPECT_EQ(first->OrgId(), orgBy) << "the account's organisation follows it";
    EXPECT_EQ(first->BankKodOrg(), QStringLiteral("153001749"));
    EXPECT_EQ(first->KodExp(), QStringLiteral("12;"));
    EXPECT_DOUBLE_EQ(first->PsumDoc(), 40.5);
    EXPECT_EQ(first->CurrencyID(), USD) << "an empty line currency takes the statement's";
    EXPECT_EQ(first->GetDocId(), statement->GetID());
    fresh->Free();
}

// Covers the chain in which the closing balance of one statement becomes the opening balance of
// the next one on the same account, both for ordinary statements and for imported ones, which pass
// on a different figure.
TEST_F(BankStatement, OpeningBalancesFollowThePreviousStatement)
{
    auto first = Statement(Day(2026, 3, 10), accOwnByn);
    first->SetPsumOstIn(1000);
    AddLine(first.get(), 0, 300);
    // With no predecessor the opening balance is reset to 0, overwriting the 1000 typed above.
    // That is why the test sets 1000 again before it saves.
    first->RecalcOstIn();
    EXPECT_DOUBLE_EQ(first->PsumOstIn(), 0) << "nothing earlier";
    first->SetPsumOstIn(1000);
    first->RecalcTotals();
    first->Save();
    auto second = Statement(Day(2026, 3, 11), accOwnByn);
    AddLine(second.get(), 50, 0);
    second->Save();
    // The predecessor closes at 1000 - 300 = 700, which becomes the opening balance here. The same
    // call refreshes the closing balance too: 700 + 50 = 750.
    second->RecalcOstIn();
    EXPECT_DOUBLE_EQ(second->PsumOstIn(), 700);
    EXPECT_DOUBLE_EQ(second->PsumOstOut(), 750);
    // Another account has its own chain.
    auto other = Statement(Day(2026, 3, 12), accOwnUsd);
    other->RecalcOstIn();
    EXPECT_DOUBLE_EQ(other->PsumOstIn(), 0);

    // An imported statement takes the bank's figure of the previous one.
    auto bankFirst = Statement(Day(2026, 4, 1), accOwnByn, TpdBankMoneyDocAuto::Class());
    auto *auto1 = static_cast<TpdBankMoneyDocAuto *>(bankFirst.get());
    auto1->SetPsumOstIn(10);
    // Chosen to differ from the derived balance, which is 10 as there are no lines. The next
    // statement opening at 999 shows that PsumRestOut is carried over and not PsumOstOut.
    auto1->SetPsumRestOut(999);
    auto1->Save();
    auto bankSecond = Statement(Day(2026, 4, 2), accOwnByn, TpdBankMoneyDocAuto::Class());
    bankSecond->RecalcOstIn();
    EXPECT_DOUBLE_EQ(bankSecond->PsumOstIn(), 999);
    // The statement has no lines, so its own computed remainder equals its opening balance.
    EXPECT_DOUBLE_EQ(static_cast<TpdBankMoneyDocAuto *>(bankSecond.get())->PsumRestOut(), 999);

    // Two saved statements of this account come later, on 11 March and on 1 April, and the nearer
    // one must be returned.
    TFWPtr<TpdBankMoneyDoc> later(FindLaterBankMoneyDoc(session, first->GetID(), accOwnByn, first->Dat()));
    EXPECT_EQ(later->GetID(), second->GetID()) << "the one right after, not the last";
}

// Several statements may share an account and a date, so the date alone cannot order them. The
// lookup also takes the id of the statement it works for, to leave that one out and to tell
// morning from evening.
TEST_F(BankStatement, AStatementOfTheSameDayIsNeverItsOwnPredecessor)
{
    auto first = Statement(Day(2026, 5, 10), accOwnByn);
    first->SetPsumOstIn(100);
    first->Save();
    auto morning = Statement(Day(2026, 5, 11), accOwnByn);
    morning->SetPsumOstIn(500);
    AddLine(morning.get(), 0, 20);
    morning->Save();
    auto evening = Statement(Day(2026, 5, 11), accOwnByn);
    evening->SetPsumOstIn(7);
    evening->Save();

    // The three possible sources give different results: 100 from the day before, 7 from the
    // evening statement and 500 - 20 = 480 from this statement itself.
    morning->RecalcOstIn();
    EXPECT_DOUBLE_EQ(morning->PsumOstIn(), 100) << "the day before, not the evening statement nor itself";
    // The new opening balance has to be stored before the evening statement looks for its
    // predecessor. It then closes at 100 - 20 = 80, where the old one would have given 480.
    morning->Save();
    evening->RecalcOstIn();
    EXPECT_DOUBLE_EQ(evening->PsumOstIn(), 80) << "the morning statement of the same day";
    TFWPtr<TpdBankMoneyDoc> prev(FindPrevBankMoneyDoc(session, evening->GetID(), accOwnByn, evening->Dat()));
    EXPECT_EQ(prev->GetID(), morning->GetID());
}

// Takes one line through rounding, conversion, the ban on two sums, the export lock and the
// counterparty lookups. The steps build on each other: later ones rely on the date and currency
// the statement has by then.
TEST_F(BankStatement, TheLineRules)
{
    auto statement = Statement(Day(2026, 3, 12), accOwnUsd);
    TpdBankMoneyLine *line = AddLine(statement.get(), 10.127, 0);
    EXPECT_DOUBLE_EQ(line->PsumObDt(), 10.13) << "rounded to the currency";
    // Converted from the sum already rounded: 10.13 at 3.25 is 32.9225, so 32.92. The unrounded
    // 10.127 would have given 32.91.
    EXPECT_DOUBLE_EQ(line->PsumObDtNde(), 32.92);
    EXPECT_DOUBLE_EQ(line->PsumDoc(), 10.13);
    try {
        line->SetPsumObKt(5);
        FAIL() << "two sums";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не могут быть заполнены две суммы одновременно."));
    }
    // The refused call must leave no trace: neither the sum nor its national equivalent may be
    // half set.
    EXPECT_DOUBLE_EQ(line->PsumObKt(), 0);
    EXPECT_DOUBLE_EQ(line->PsumObKtNde(), 0);
    EXPECT_DOUBLE_EQ(line->PsumObDt(), 10.13) << "the other side stays";

    // Without a rate on the statement's date the rate is 1.
    statement->SetDat(Day(2026, 2, 1));
    // The date now lies before the only dollar rate, so the equivalent equals the sum itself.
    line->RecalcNde();
    EXPECT_DOUBLE_EQ(line->PsumObDtNde(), 10.13);

    // The code is set while the line is not yet exported; once the flag is up, the next SetKodExp
    // is ignored without an exception.
    line->SetKodExp(QStringLiteral("40;"));
    line->SetIsExported(1);
    line->SetKodExp(QStringLiteral("12;"));
    EXPECT_EQ(line->KodExp(), QStringLiteral("40;")) << "an exported line keeps its code";
    EXPECT_TRUE(MatchLineCondition(QStringLiteral("[KodExp]=12;40"), line));
    EXPECT_FALSE(MatchLineCondition(QStringLiteral("[KodExp]!=12;40"), line));

    // With BANK_BY_ORG the code follows the counterparty's tree groups.
    SetBankByOrg(session, true);
    // Both groups and both links must exist before SetOrgId, because that call collects the group
    // codes into the line.
    Direct(QStringLiteral("insert into org_tree (id, name, code) values (-7001, 'Поставщики', 12)"));
    Direct(QStringLiteral("insert into org_tree (id, name, code) values (-7002, 'Импорт', 40)"));
    Direct(
        QStringLiteral("insert into org_tree_ref (id, org_id, tree_id) values (-7101, %1, -7001)").arg(IDToStr(orgRu)));
    Direct(
        QStringLiteral("insert into org_tree_ref (id, org_id, tree_id) values (-7102, %1, -7002)").arg(IDToStr(orgRu)));
    TpdBankMoneyLine *second = AddLine(statement.get(), 0, 3);
    second->SetOrgId(orgRu);
    // The order of the collected codes is not part of the rule, so they are split and sorted
    // before comparing. The closing semicolon is part of it and is checked separately.
    QStringList codes = second->KodExp().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    codes.sort();
    EXPECT_EQ(codes, (QStringList{QStringLiteral("12"), QStringLiteral("40")}));
    EXPECT_TRUE(second->KodExp().endsWith(QLatin1Char(';')));

    second->SetBankAccOrgName(QStringLiteral("  by86 pjcb 3012 0000 0001 "));
    EXPECT_EQ(second->BankAccOrgId(), TObjectID()) << "the account is in roubles, the statement in dollars";
    // Switching the statement to the currency of the account lets the same number be found below.
    // The line is judged by its statement's currency, not just by the text entered.
    statement->SetCurrencyId(BYN);
    second->SetBankKodOrg(QStringLiteral("153001749"));
    second->SetBankAccOrgName(QStringLiteral("BY86 PJCB 3012 0000 0001"));
    EXPECT_EQ(second->BankAccOrgId(), accBy);
    EXPECT_EQ(second->OrgId(), orgBy);
    second->SetBankAccOrgName(QString());
    EXPECT_EQ(second->BankAccOrgId(), TObjectID());
    EXPECT_EQ(second->OrgId(), TObjectID()) << "clearing the account clears the counterparty";
}

// The check looks for another saved statement of the date. It passes before the first Save and
// also after it, since a statement does not clash with its own row.
TEST_F(BankStatement, ASecondStatementOfTheDateIsRefused)
{
    auto first = Statement(Day(2026, 3, 12), accOwnByn);
    first->CheckDateUnique();
    first->Save();
    first->CheckDateUnique();
    auto second = Statement(Day(2026, 3, 12), accOwnByn);
    try {
        // The second statement is refused although it has not been saved, so the check can run
        // ahead of Save.
        second->CheckDateUnique();
        FAIL() << "same date";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ с такой датой уже существует"));
    }
    second->SetDat(Day(2026, 3, 13));
    second->CheckDateUnique();
}

// Follows one payment line through its life: made when the order closes, free, taken over by a
// statement, removed when the order is re-opened, then made again and held fast by a closed
// statement.
TEST_F(BankStatement, ClosingAnOrderLeavesAFreeLineThatReopeningRemoves)
{
    auto process = Process(QStringLiteral("PP"), QStringLiteral("TpdBankPdDocCur"),
                           {QStringLiteral("CreateMoneyBankLine")}, {QStringLiteral("DeleteMoneyBankLine")});
    auto order = OrderInWork(process->GetID());
    // Set after the order was saved and not stored separately. The line still carries it, which
    // shows that closing works from the order object in hand.
    order->SetFoundation(QStringLiteral("счёт 5"));
    session->Commit();
    ASSERT_TRUE(order->Close());
    session->Commit();

    TFWPtr<TpdBankMoneyLineList> lines(CreateBankMoneyLineListByParent(session, order->GetID()));
    ASSERT_EQ(lines->GetCount(), 1);
    TpdBankMoneyLine *line = lines->Item(0);
    EXPECT_DOUBLE_EQ(line->PsumObKt(), 1234.5);
    EXPECT_EQ(line->Num(), QStringLiteral("17"));
    EXPECT_EQ(line->DocDat(), Day(2026, 3, 12));
    // An empty document id is what makes a line free; its tie to the order is kept apart from
    // that, through the parent by which the list above was loaded.
    EXPECT_EQ(line->GetDocId(), TObjectID());
    EXPECT_EQ(line->BankAccOrgId(), accBy);
    EXPECT_EQ(line->BankAccId(), accOwnByn);
    EXPECT_EQ(line->CurrencyID(), BYN);
    EXPECT_EQ(line->DocName(), QStringLiteral("Процесс PP"));
    EXPECT_EQ(line->DocFoundation(), QStringLiteral("счёт 5"));
    EXPECT_EQ(line->Rem(), QStringLiteral("Оплата по счёту № 5 от 01.03.2026, в т.ч. НДС 20% Без договора"));

    // A statement in work takes it over; re-opening the order still
    // removes it.
    auto statement = Statement(Day(2026, 3, 12), accOwnByn);
    // The statement needs its row and id before lines can be attached to it.
    statement->Save();
    AttachAllFreeLines(statement.get());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"),
                   QStringLiteral("fin_money_bank_doc_id = ") + IDToStr(statement->GetID())),
              1);
    order->Open();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 0);

    // Closed again, attached to a closed statement: re-opening is refused.
    ASSERT_TRUE(order->Close());
    auto closed = Statement(Day(2026, 3, 13), accOwnByn);
    // The number and the date of this statement are quoted in the refusal checked below.
    closed->SetNumStr(QStringLiteral("3"));
    closed->Save();
    AttachAllFreeLines(closed.get());
    // The status is set directly instead of through Close, as this statement has no process. The
    // lines are attached first, while it is still in work.
    closed->SetProcessStatusID(FlowStatus::Closed);
    closed->Save();
    session->Commit();
    try {
        order->Open();
        FAIL() << "the line is in a closed statement";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Документ внесен в выписку №3 за 13.03.2026"));
    }
    // Drops whatever the refused Open had begun. The line and the closed statement were committed
    // before the attempt and therefore survive.
    session->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 1);
}

// Lines made from an order and lines typed by hand leave a statement differently: the former go
// back to being free and their order returns to Closed, the latter are deleted for good.
TEST_F(BankStatement, DeletingAPaymentLineDetachesItAndReturnsTheOrder)
{
    auto process =
        Process(QStringLiteral("PP"), QStringLiteral("TpdBankPdDocCur"), {QStringLiteral("CreateMoneyBankLine")});
    auto order = OrderInWork(process->GetID());
    ASSERT_TRUE(order->Close());
    auto statement = Statement(Day(2026, 3, 12), accOwnByn);
    AddLine(statement.get(), 0, 10, QStringLiteral("typed"));
    statement->Save();
    AttachAllFreeLines(statement.get());
    // A second object for the same order puts it into the Matched status, so that the return to
    // Closed can be seen. The first object is used from here on just for its id.
    TFWPtr<TpdBankPdDocCur> moved(TPDObject::CreateById<TpdBankPdDocCur>(session, order->GetID()));
    moved->SetProcessStatusID(BankDocStatus::Matched);
    moved->Save();
    session->Commit();
    ASSERT_EQ(statement->BankLines()->GetCount(), 2);

    // Works on the whole list but takes out just the line that came from an order; the typed line
    // stays. The list in memory shrinks from 2 to 1 while both rows remain in the table.
    DetachPaymentLines(statement->BankLines());
    session->Commit();
    EXPECT_EQ(statement->BankLines()->GetCount(), 1);
    EXPECT_EQ(statement->BankLines()->Item(0)->Num(), QStringLiteral("typed"));
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 2) << "the payment line is kept, free";
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line"), QStringLiteral("fin_money_bank_doc_id is null")), 1);
    // Detaching changes the stored order, so the object must be loaded again before its status is
    // compared.
    moved->Load(order->GetID());
    EXPECT_EQ(moved->ProcessStatusID(), FlowStatus::Closed);

    // A typed line is deleted.
    statement->BankLines()->Item(0)->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_bank_line")), 1);
}

// Closing takes the opening balance from the previous statement and then compares the result with
// the opening balance of the next one. A gap stops the close if the next statement is closed and
// gives a message if it is in work.
TEST_F(BankStatement, ClosingAStatementRecalculatesAndChecksTheNextOne)
{
    auto process = Process(QStringLiteral("VB"), QStringLiteral("TpdBankMoneyDoc"),
                           {QStringLiteral("RecalcOstByMoneyBankDoc"), QStringLiteral("CalcOstByMoneyBankDoc")});
    auto previous = Statement(Day(2026, 3, 9), accOwnByn);
    previous->SetPsumOstIn(500);
    previous->Save();
    auto later = Statement(Day(2026, 3, 15), accOwnByn);
    // Matches the chain exactly: 500 from the previous statement minus the line of 20 gives 480,
    // so the first close passes without a message.
    later->SetPsumOstIn(480);
    later->SetProcessStatusID(FlowStatus::Closed);
    later->Save();
    auto statement = Statement(Day(2026, 3, 10), accOwnByn);
    statement->SetFlowProcessInID(process->GetID());
    AddLine(statement.get(), 0, 20);
    statement->Save();
    session->Commit();

    ASSERT_TRUE(statement->Close());
    EXPECT_DOUBLE_EQ(statement->PsumOstIn(), 500) << "recalculated on closing";
    EXPECT_DOUBLE_EQ(statement->PsumOstOut(), 480);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    session->Commit();
    statement->Open();

    // The later statement no longer follows: refused while it is closed,
    // only a warning otherwise.
    AddLine(statement.get(), 0, 5);
    // The extra line of 5 moves the closing balance to 475, while the later statement still opens
    // at 480.
    statement->Save();
    session->Commit();
    try {
        statement->Close();
        FAIL() << "the later statement is closed";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Необходимо пересчитать начальные остатки. Выписка за 15.03.2026"));
    }
    session->Rollback();
    // After the rollback both objects are loaded again, so that neither keeps values from the
    // refused close.
    later->Load(later->GetID());
    later->SetProcessStatusID(FlowStatus::InWork);
    later->Save();
    session->Commit();
    statement->Load(statement->GetID());
    ASSERT_TRUE(statement->Close());
    // The close succeeds this time, and the gap is reported in a single message naming the later
    // statement's date.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(QStringLiteral("Выписка за 15.03.2026")));
}

// Covers making a money document from a statement line, the conditions for it, and the two ways
// back: re-opening the statement and undoing the export of one line.
TEST_F(BankStatement, ALineIsExportedIntoAMoneyDocumentAndBack)
{
    auto target = Process(QStringLiteral("RAZN_OUT"), QStringLiteral("TpdFinMoneyDoc2Bank"), {});
    TFWPtr<TpdProcessIn> process(NewProcess(QStringLiteral("VB"), 12057, QStringLiteral("TpdBankMoneyDoc"), QString()));
    TpdProcessOut *entry = AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2Out"));
    entry->SetKodNextProcess(QStringLiteral("RAZN_OUT"));
    // The Info of an export entry holds its condition. Here 60* lets the line with code 6010
    // through and holds back the one with code 90.
    entry->SetInfo(QStringLiteral("[KodExp]=60*"));
    // This entry has no condition, yet it makes no document in this test: both lines carry a Kt
    // sum, money going out, and the entry is for the In direction.
    AddEntry(process.get(), fekExport, QStringLiteral("ExportBankToMoneyDoc2In"))
        ->SetKodNextProcess(QStringLiteral("RAZN_OUT"));
    process->Save();
    auto statement = Statement(Day(2026, 3, 12), accOwnByn);
    statement->SetFlowProcessInID(process->GetID());
    TpdBankMoneyLine *out = AddLine(statement.get(), 0, 120, QStringLiteral("44"));
    out->SetKodExp(QStringLiteral("6010;"));
    out->SetRem(QStringLiteral("за услуги"));
    out->SetBankAccOrgId(accBy);
    TpdBankMoneyLine *other = AddLine(statement.get(), 0, 30);
    other->SetKodExp(QStringLiteral("90;"));
    statement->Save();
    session->Commit();

    // No materially responsible person: nothing is made.
    try {
        out->RunExports();
        FAIL() << "no cashier";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), TpdBankMoneyLine::NoCashierMessage());
    }
    // A failed export must leave neither a document nor a raised flag, or the line could not be
    // exported again later.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);
    EXPECT_EQ(out->IsExported(), 0);

    // Supplies the person whose absence stopped the first attempt; the same call on the same line
    // now goes through.
    SetMol(session, TFWPtr<TPDObject>(TPDObject::CreateById<TpdEmployes>(session, mol)).get());
    out->RunExports();
    other->RunExports();
    session->Commit();
    ASSERT_EQ(Rows(QStringLiteral("fin_money_doc")), 1) << "the other line's code does not fit";
    EXPECT_EQ(out->IsExported(), 1);
    // The parent of the new document is the line and not the statement. It starts in status 5, in
    // the process named by SetKodNextProcess.
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc"), QStringLiteral("parent_doc_id = ") + IDToStr(out->GetID()) +
                                                        QStringLiteral(" and status = 5 and flow_process_in_id = ") +
                                                        IDToStr(target->GetID())),
              1);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select psum from fin_money_doc")).toDouble(), 120);
    EXPECT_EQ(Scalar(QStringLiteral("select rem from fin_money_doc")).toString(), QStringLiteral("за услуги"));
    EXPECT_EQ(Scalar(QStringLiteral("select num from fin_money_doc")).toInt(), 44);
    out->RunExports();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1) << "one document per line";
    EXPECT_EQ(statement->IsExported(), 0) << "the other line is not exported";

    // Re-opening the statement removes what it made while still imported.
    statement->SetProcessStatusID(FlowStatus::Closed);
    statement->Save();
    // More than a question: the call itself deletes the documents made from the lines, provided
    // they still have the status the export gave them. The commit after it stores the deletion.
    EXPECT_TRUE(statement->CanReopen());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 0);

    // Lowers the flag so that RunExports makes the document anew for the second half of the test.
    out->SetIsExported(0);
    out->RunExports();
    session->Commit();
    ASSERT_EQ(Rows(QStringLiteral("fin_money_doc")), 1);
    // Any status other than the 5 given by the export counts as processed further; 2 is enough to
    // block the removal.
    Direct(QStringLiteral("update fin_money_doc set status = 2"));
    try {
        statement->CanReopen();
        FAIL() << "processed further";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Созданный документ имеет статус отличный от импортирован."));
    }
    // The answer is queued before the call, because UndoExport asks its question while it runs. No
    // leaves the flag up; Yes, queued next, lowers it.
    dialogs.answers << mrNo;
    out->UndoExport();
    EXPECT_EQ(out->IsExported(), 1) << "answered No";
    dialogs.answers << mrYes;
    out->UndoExport();
    EXPECT_EQ(out->IsExported(), 0);
    EXPECT_EQ(Rows(QStringLiteral("fin_money_doc")), 1) << "the processed document stays";
}

// Checks the rows a new database is created with, then closes and re-opens a statement through the
// seeded process, so a procedure name that is stored but does not work would be noticed.
TEST_F(BankStatement, ANewDatabaseHasTheStatementProcesses)
{
    EXPECT_EQ(Rows(QStringLiteral("flow_process_in"), QStringLiteral("tree_num = 12057 and sequences_id = id")), 2);
    EXPECT_EQ(
        Rows(QStringLiteral("flow_condition"), QStringLiteral("tree_num = 12057 and code = 'BANKMONEYDOC_ERROR'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_process_out o join flow_process_in p on p.id = o.process_in_id"),
                   QStringLiteral("p.kod = 'FIN_MD_BANK_OUT' and o.proc_export in ('CreateMoneyDoc2BankLine', "
                                  "'DeleteMoneyDoc2BankLine')")),
              2);
    // A statement of the seeded process closes through its procedures.
    const TObjectID process = TObjectID::fromInt(
        Scalar(QStringLiteral("select id from flow_process_in where kod = 'BANK_STATEMENT'")).toLongLong());
    // Gives the seeded process something to carry over: 75 becomes the opening balance, and the Dt
    // line of 5 brings the closing one to 80.
    auto previous = Statement(Day(2026, 3, 9), accOwnByn);
    previous->SetPsumOstIn(75);
    previous->Save();
    auto statement = Statement(Day(2026, 3, 10), accOwnByn);
    statement->SetFlowProcessInID(process);
    AddLine(statement.get(), 5, 0);
    statement->Save();
    session->Commit();
    ASSERT_TRUE(statement->Close());
    EXPECT_EQ(statement->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_DOUBLE_EQ(statement->PsumOstIn(), 75);
    EXPECT_DOUBLE_EQ(statement->PsumOstOut(), 80);
    session->Commit();
    statement->Open();
    EXPECT_EQ(statement->ProcessStatusID(), FlowStatus::InWork);
}

// Runs the close and open procedures by name through their factories, so no process has to be set
// up around the document.
TEST_F(BankStatement, ABankCreditDocumentLeavesAFreeLineWithItsSides)
{
    // Takes an article that the database already has, so the test does not depend on a particular
    // id.
    const TObjectID ledgerA = TObjectID::fromInt(
        Scalar(QStringLiteral("select min(balance_article_id) from fin_balance_article")).toLongLong());
    struct Case
    {
        double psumDoc;
        double dt;
        double kt;
        bool swapped;
    };
    // The sign of the document sum picks the side. -200 becomes 200 on the Dt side, with the
    // ledger article in FinBalanceAccountId; 150 stays 150 on the Kt side, with the article in
    // FinBalanceId. The unused field stays empty.
    for (const Case &c : {Case{-200, 200, 0, true}, Case{150, 0, 150, false}}) {
        auto money = MakeOwned(New<TpdFinMoneyDoc2BankCredit>());
        money->SetTypeOpl(1);
        money->SetDat(Day(2026, 3, 12));
        money->SetCurrencyId(BYN);
        money->SetBankAccId(accOwnByn);
        money->SetBankAccOrgId(accBy);
        money->SetFinBalanceID(ledgerA);
        money->SetRem(QStringLiteral("назначение"));
        money->SetFoundation(QStringLiteral("основание"));
        money->Save();
        // Set after Save, so the row exists and has an id for the line to refer to, while the
        // procedure reads the sum from the object passed to it.
        money->SetPsumDoc(c.psumDoc);
        bool abort = false;
        TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("CreateMoneyDoc2BankLine"), money.get(), abort,
                                                    TObjectID());
        EXPECT_FALSE(abort);
        TFWPtr<TpdBankMoneyLineList> lines(CreateBankMoneyLineListByParent(session, money->GetID()));
        ASSERT_EQ(lines->GetCount(), 1);
        TpdBankMoneyLine *line = lines->Item(0);
        EXPECT_DOUBLE_EQ(line->PsumObDt(), c.dt);
        EXPECT_DOUBLE_EQ(line->PsumObKt(), c.kt);
        EXPECT_EQ(line->FinBalanceId(), c.swapped ? TObjectID() : ledgerA);
        EXPECT_EQ(line->FinBalanceAccountId(), c.swapped ? ledgerA : TObjectID());
        EXPECT_EQ(line->Rem(), QStringLiteral("назначение"));
        EXPECT_EQ(line->DocFoundation(), QStringLiteral("основание"));
        EXPECT_EQ(line->BankAccOrgId(), accBy);
        EXPECT_EQ(line->GetDocId(), TObjectID());

        // Re-opening the document removes its line.
        TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("DeleteMoneyDoc2BankLine"), money.get(), abort,
                                                  TObjectID());
        // Loaded afresh, since the earlier list was filled before the removal.
        TFWPtr<TpdBankMoneyLineList> after(CreateBankMoneyLineListByParent(session, money->GetID()));
        EXPECT_EQ(after->GetCount(), 0);
    }
}

// A copy starts as a new statement: it keeps the account but drops the number, the import log and
// the export flag.
TEST_F(BankStatement, CopyingAndTheDefaultAccount)
{
    auto statement = Statement(Day(2026, 3, 12), accOwnByn);
    statement->SetNumStr(QStringLiteral("5"));
    statement->SetImpLog(QStringLiteral("лог"));
    statement->SetIsExported(1);
    statement->Save();
    // The work date is moved away from the date of the source, so the copy's date shows which of
    // the two was taken.
    SetDateWork(Day(2026, 4, 1));
    auto copy = MakeOwned(New<TpdBankMoneyDoc>());
    copy->CopyFrom(statement.get());
    EXPECT_EQ(copy->NumStr(), QString());
    EXPECT_EQ(copy->ImpLog(), QString());
    EXPECT_EQ(copy->IsExported(), 0);
    EXPECT_EQ(copy->Dat(), Day(2026, 4, 1));
    EXPECT_EQ(copy->BankAccId(), accOwnByn);

    // The own organisation has two accounts: none is chosen; with one left
    // it is.
    auto fresh = MakeOwned(New<TpdBankMoneyDoc>());
    fresh->FillDefaultBankAcc();
    EXPECT_EQ(fresh->BankAccId(), TObjectID());
    // Hands the dollar account to another organisation, leaving the own one with a single account.
    // The second call then fills the field that the first had left empty.
    Direct(QStringLiteral("update org_bank_acc set org_id = %1 where bank_acc_id = %2")
               .arg(IDToStr(orgBy), IDToStr(accOwnUsd)));
    fresh->FillDefaultBankAcc();
    EXPECT_EQ(fresh->BankAccId(), accOwnByn);
}
