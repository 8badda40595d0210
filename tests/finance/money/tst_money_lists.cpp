// The list builders of debt records on an embedded database: the
// conditions they write and the records they select from one set of debts,
// as a table of cases; the named queries with their bound values.

#include "money_fixture.h"

#include "sql/sql_file_list.h"

namespace {

// Seven debts chosen so that each condition splits them differently. A rest is the invoiced sum
// plus money in minus money out: r1 -100, r2 0, r3 300 - 100 = 200, r4 0 + 50 = 50, r5 -70, r6
// -40, r7 -10 + 5 = -5. Changing a sum or a date here shifts the expected lists of several tests.
class MoneyLists : public MoneyTest
{
protected:
    void SetUp() override
    {
        MoneyTest::SetUp();
        org1.reset(NewOrg(QStringLiteral("Первая")));
        org2.reset(NewOrg(QStringLiteral("Вторая")));
        const TObjectID o1 = org1->GetID();
        const TObjectID o2 = org2->GetID();
        // r1: open receivable; r2: settled in February; r3: payable, partly
        // paid; r4: no invoiced sum, an advance received; r5: another
        // counterparty's, of contract 77; r6: separated, of contract 77;
        // r7: on the money document doc, partly paid.
        Exec(QStringLiteral("insert into fin_contract (contract_id, num) values (77, 77)"));
        // Receivables are type 1 with a negative sum, payables type 2 with a positive one; the
        // dates also fix the order expected from lists sorted by date.
        r1 = NewRecord(o1, 1, -100, Day(2026, 1, 10), {}, 0, {}, QStringLiteral("N-1"));
        r2 = NewRecord(o1, 1, -200, Day(2026, 2, 5), {}, 0, {}, QStringLiteral("N-2"));
        r3 = NewRecord(o1, 2, 300, Day(2026, 3, 1), {}, 0, {}, QStringLiteral("N-3"));
        r4 = NewRecord(o1, 1, 0, Day(2026, 1, 20), {}, 0, {}, QStringLiteral("N-4"));
        r5 = NewRecord(o2, 1, -70, Day(2026, 2, 10), {}, 0, ID(77), QStringLiteral("N-5"));
        // The 1 after the empty parent marks the record as separated. It shares contract 77 with
        // r5 but not the counterparty, so contract and organisation conditions can be told apart.
        r6 = NewRecord(o1, 1, -40, Day(2026, 2, 15), {}, 1, ID(77), QStringLiteral("N-6"));
        r7 = NewRecord(o1, 1, -10, Day(2026, 3, 5), {}, 0, {}, QStringLiteral("N-7"));
        // Pays r2 in full, which makes it the only settled debt of the set.
        Pay(r2, 200, 0, Day(2026, 2, 20));
        Pay(r3, 0, 100, Day(2026, 3, 10));
        Pay(r4, 50, 0, Day(2026, 1, 25));
        doc = NewMoneyDoc();
        // The only payment tied to a money document; the cases that exclude the document's own
        // debts lose r7 because of it.
        Pay(r7, 5, 0, Day(2026, 3, 6), doc);
    }

    TFWPtr<TpdOrg> org1;
    TFWPtr<TpdOrg> org2;
    TObjectID r1, r2, r3, r4, r5, r6, r7;
    qint64 doc = 0;
};

} // namespace

TEST_F(MoneyLists, BuildersSelectTheirRecords)
{
    const TObjectID o1 = org1->GetID();
    const TObjectID o2 = org2->GetID();
    const TObjectID d = ID(doc);
    // The builder is kept as a function and called inside the loop, so a list is made only when
    // its case runs and a failure carries the case name.
    struct TCase
    {
        const char *name;
        std::function<TPDList *()> build;
        QList<TObjectID> expected;
    };
    // Expected identifiers stand in list order. CreateOpen drops the settled r2 but keeps r4,
    // which has an advance and nothing invoiced, and the separated r6; the filtered lists return
    // r6 only when separation is asked for.
    const QList<TCase> cases = {
        {"open receivables",
         [&] { return TpdMoneyControlList::CreateOpen(session, false, 1, o1, {}); },
         {r1, r4, r6, r7}},
        {"open, only uninvoiced", [&] { return TpdMoneyControlList::CreateOpen(session, true, 1, o1, {}); }, {r4}},
        {"open, not on the document",
         [&] { return TpdMoneyControlList::CreateOpen(session, false, 1, o1, d); },
         {r1, r4, r6}},
        {"open payables", [&] { return TpdMoneyControlList::CreateOpen(session, false, 2, o1, {}); }, {r3}},
        {"open of the organisation, newest first",
         [&] { return TpdMoneyControlList::CreateOpenOfOrg(session, &TpdMoneyControl::Class(), 1, {}, o1); },
         {r7, r6, r4, r1}},
        {"open of one contract",
         [&] { return TpdMoneyControlList::CreateOpenOfOrg(session, nullptr, 1, ID(77), o1); },
         {r6}},
        {"filtered, any side",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, 0, 0, {}, {}, {}, o1); },
         {r1, r4, r3, r7}},
        {"filtered, negative rests",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 1, 1, 0, {}, {}, {}, o1); },
         {r1, r7}},
        {"filtered, positive rests",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, -1, 0, {}, {}, {}, o1); },
         {r4, r3}},
        {"filtered, separated",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, 0, 1, {}, {}, {}, o1); },
         {r6}},
        {"filtered, not on the document",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, 0, 0, d, {}, {}, o1); },
         {r1, r4, r3}},
        {"filtered, currency and contract",
         [&] {
             // All three conditions hold for r5 alone: r6 has the same contract but belongs to the
             // first organisation.
             return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, 0, 0, {}, ID(-933), ID(77), o2);
         },
         {r5}},
        {"filtered, another currency",
         [&] { return TpdMoneyControlList::CreateMoneyControlListFiltered(session, 0, 0, 0, {}, ID(-840), {}, o1); },
         {}},
        {"by process, everything open",
         [&] { return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(session, 1, 0, {}, {}, {}, {}, {}, o1); },
         {r1, r4, r7}},
        {"by process, invoiced up to a day",
         [&] {
             // The day arrives as typed text and is inclusive: r4, invoiced on 20 January itself,
             // is selected, while r7 of 5 March is not.
             return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(
                 session, 1, 0, {}, QStringLiteral("20.01.2026"), {}, {}, {}, o1);
         },
         {r1, r4}},
        {"by process, a number",
         [&] {
             return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(session, 1, 0, QStringLiteral("N-7"), {},
                                                                            {}, {}, {}, o1);
         },
         {r7}},
        {"by process, a typed number is only compared",
         [&] {
             // If this text were pasted into the statement, its 1=1 would select rows; compared as
             // a plain value it equals no number, so the list is empty.
             return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(
                 session, 1, 0, QStringLiteral("x' or 1=1 or num_doc<>'"), {}, {}, {}, {}, o1);
         },
         {}},
        {"by process, contract and separation",
         [&] {
             // Contract 77 also holds r5, which the organisation leaves out here.
             return TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(session, 1, 1, {}, {}, {}, ID(-933), ID(77),
                                                                            o1);
         },
         {r6}},
        {"period: paid in it, or open from before",
         [&] { return TpdMoneyControlList::CreateForPeriod(session, false, o1, Day(2026, 2, 28), Day(2026, 2, 1)); },
         {r1, r4, r2}},
        {"period, only open",
         [&] { return TpdMoneyControlList::CreateForPeriod(session, true, o1, Day(2026, 2, 28), Day(2026, 2, 1)); },
         {r1, r4}},
        {"period without dates",
         [&] { return TpdMoneyControlList::CreateForPeriod(session, true, {}, TDateTime(), TDateTime()); },
         {r1, r4, r6, r3, r7, r5}},
        {"contracts",
         [&] {
             // r5 was invoiced on 10 February and r6 on 15 February, yet r6 comes first: the list
             // sorts by counterparty before date.
             return TpdMoneyControlList::CreateForContracts(session, QStringLiteral("77"), false, {}, TDateTime(),
                                                            TDateTime());
         },
         {r6, r5}},
        {"contracts, settled in a period",
         [&] {
             // An empty contract text means no limit by contract, and true keeps settled debts
             // only. The end of the period comes before its start in the arguments. r6 is dated in
             // February too but is still open, so r2 is alone.
             return TpdMoneyControlList::CreateForContracts(session, QString(), true, o1, Day(2026, 2, 28),
                                                            Day(2026, 2, 1));
         },
         {r2}},
        {"contracts from a start",
         [&] {
             // r3 and r7 are dated from 1 March on; r1, r4 and r6 are older but still open. r2 was
             // settled on 20 February and falls out.
             return TpdMoneyControlList::CreateForContracts(session, QString(), false, o1, TDateTime(),
                                                            Day(2026, 3, 1));
         },
         {r1, r4, r6, r3, r7}},
        {"contracts up to an end",
         [&] {
             return TpdMoneyControlList::CreateForContracts(session, QString(), false, o1, Day(2026, 1, 31),
                                                            TDateTime());
         },
         {r1, r4}},
    };
    // The period lists order by counterparty first.
    ASSERT_LT(o1.raw(), o2.raw());
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Lists are compared element by element, so a wrong sort order fails as well as a wrong
        // selection.
        EXPECT_EQ(Ids(c.build()), c.expected);
    }
}

// List rows carry the kept figures, with no statement of their own.
TEST_F(MoneyLists, RowsTakeTheKeptFigures)
{
    TFWPtr<TpdMoneyControlList> list(TpdMoneyControlList::CreateOpen(session, false, 2, org1->GetID(), {}));
    // r3 is the only open payable of the organisation, so the row below is known: invoiced 300,
    // paid out 100.
    ASSERT_EQ(list->GetCount(), 1);
    TpdMoneyControl *row = list->Item(0);
    EXPECT_TRUE(row->HasStoredPayments());
    // A change behind the row's back shows only in a record read anew.
    Exec(QStringLiteral("update fin_money_doc_contract set psum_out = 150 where money_control_id = ") +
         IDToStr(row->GetID()));
    // The row keeps what it was read with: 0 - 100 = -100 paid and 300 - 100 = 200 left, although
    // the table already says 150. The record read anew gives -150 and 150.
    EXPECT_DOUBLE_EQ(row->PsumOpl(), -100);
    EXPECT_DOUBLE_EQ(row->PsumOst(), 200);
    EXPECT_NEAR(row->DatOpl().value(), Day(2026, 3, 10).value(), 1e-9);
    TFWPtr<TpdMoneyControl> fresh(TPDObject::CreateById<TpdMoneyControl>(session, row->GetID()));
    EXPECT_DOUBLE_EQ(fresh->PsumOpl(), -150);
    EXPECT_DOUBLE_EQ(fresh->PsumOst(), 150);
}

// The date literals are the session's; identifiers are numbers.
TEST_F(MoneyLists, ConditionTexts)
{
    // The first half takes debts both invoiced and paid within the period, the second those open
    // from before it. An unpaid debt dated inside the period fits neither, which is why r6 of 15
    // February is missing from the period cases above.
    EXPECT_EQ(TpdMoneyControlList::PeriodCondition(session, true, ID(5), Day(2026, 2, 28), Day(2026, 2, 1)),
              QStringLiteral("((psum_ost <> 0 and org_id = 5 and dat_invoice >= '01.02.2026' and dat_opl >= "
                             "'01.02.2026' and dat_invoice <= '28.02.2026' and dat_opl <= '28.02.2026') or "
                             "(psum_ost <> 0 and org_id = 5 and dat_invoice < '01.02.2026'))"));
    // Brackets around the list are accepted, as is a bare number in the cases above. With settled
    // debts asked for, the branch with psum_ost <> 0 can match nothing, because psum_ost = 0 is
    // required as well.
    EXPECT_EQ(TpdMoneyControlList::ContractsCondition(session, QStringLiteral("(3, 4)"), true, TObjectID(),
                                                      Day(2026, 2, 28), Day(2026, 2, 1)),
              QStringLiteral("((dat_invoice between '01.02.2026' and '28.02.2026') or (dat_opl between "
                             "'01.02.2026' and '28.02.2026') or (psum_ost <> 0 and dat_invoice < '01.02.2026')) "
                             "and psum_ost = 0 and contract_id in (3, 4)"));
    // Open is not the same as having a rest: a record with nothing invoiced and nothing paid stays
    // open, since only an invoiced sum with a zero rest counts as settled.
    EXPECT_EQ(TpdMoneyControlList::OpenCondition(true, 1, ID(5), ID(9)),
              QStringLiteral("org_id = 5 and type_dk = 1 and psum_account = 0 and not (psum_account <> 0 and "
                             "psum_ost = 0) and not exists (select 1 from fin_money_doc_contract l where "
                             "l.money_doc_id = 9 and l.money_control_id = money_control.money_control_id)"));
}

// A contract list longer than the database takes in one "in" goes in parts
// with the same result; a list that is not of numbers is refused.
TEST_F(MoneyLists, LongContractListsAndForeignText)
{
    // 3000 numbers without a debt, then 77 at the very end: if the tail of the list were dropped
    // in splitting, r6 and r5 would be lost.
    QStringList ids;
    for (int i = 1000; i < 4000; ++i)
        ids << QString::number(i);
    ids << QStringLiteral("77");
    EXPECT_EQ(Ids(TpdMoneyControlList::CreateForContracts(session, ids.join(QLatin1Char(',')), false, {}, TDateTime(),
                                                          TDateTime())),
              (QList<TObjectID>{r6, r5}));
    EXPECT_THROW(TpdMoneyControlList::CreateForContracts(session, QStringLiteral("77) or (1=1"), false, {}, TDateTime(),
                                                         TDateTime()),
                 Exception);
}

// The reconciliation act's query: a counterparty's debts, of a contract,
// of a period, and those still open from before it when asked.
TEST_F(MoneyLists, ToActQuery)
{
    // Runs the named query with every parameter bound. Empty identifiers and dates mean no limit.
    // TaskID and OrgTreeId stay 0 in all four calls.
    const auto toAct = [&](TObjectID org, TObjectID contract, TDateTime beg, TDateTime end, bool notUsePrevious) {
        return Ids(ListBySQLFile<TpdMoneyControlList>(session, TpdMoneyControl::Class(), QStringLiteral("CreateToAct"),
                                                      {{QStringLiteral("OrgId"), org.toDouble()},
                                                       {QStringLiteral("ContractId"), contract.toDouble()},
                                                       {QStringLiteral("DatBeg"), QVariant::fromValue(beg)},
                                                       {QStringLiteral("DatEnd"), QVariant::fromValue(end)},
                                                       {QStringLiteral("TaskID"), 0.0},
                                                       {QStringLiteral("OrgTreeId"), 0.0},
                                                       {QStringLiteral("NotUsePrevious"), notUsePrevious}},
                                                      true));
    };
    // Without limits the act takes settled debts and both directions, by invoice date: r2 is here
    // although its rest is 0.
    EXPECT_EQ(toAct(org1->GetID(), {}, TDateTime(), TDateTime(), false), (QList<TObjectID>{r1, r4, r2, r6, r3, r7}));
    EXPECT_EQ(toAct(org1->GetID(), ID(77), TDateTime(), TDateTime(), false), (QList<TObjectID>{r6}));
    EXPECT_EQ(toAct(org1->GetID(), {}, Day(2026, 2, 1), Day(2026, 2, 28), false), (QList<TObjectID>{r2, r6}));
    // The last argument set to true is what brings in r1 and r4, open since January; with false
    // only the debts dated in February come back.
    EXPECT_EQ(toAct(org1->GetID(), {}, Day(2026, 2, 1), Day(2026, 2, 28), true), (QList<TObjectID>{r1, r4, r2, r6}));
}
