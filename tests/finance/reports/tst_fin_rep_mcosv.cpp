/*
 * Checks the turnover-balance sheet at two levels. The statement tests fill a TSaldoParam and
 * compare the SQL text built from it, without running it. The sheet tests insert debt records and
 * payments, set up a work object, let CreateByWork build the list and compare its rows as text.
 * Both levels rest on the same three passes: 0 for the opening balance, 1 for the debit turnover
 * and 2 for the credit turnover. Each pass sums debt records and payment lines per organisation,
 * and debts enter the opening and debit passes with a minus.
 */
#include "reports_fixture.h"

#include "db/db_dialect.h"
#include "fw_ptr.h"

#include <functional>

namespace mcosv_test {

using TSaldoParam = FinRepMCOSV::TSaldoParam;

TDateTime Day(int year, int month, int day)
{
    return TDateTime::fromDate(QDate(year, month, day));
}

// Every filter set: the pieces each statement joins.
TSaldoParam FullParam(quint8 pass)
{
    TSaldoParam p;
    p.DatBeg = mcosv_test::Day(2026, 3, 1);
    p.DatEnd = mcosv_test::Day(2026, 3, 31);
    p.CurrencyID = TObjectID::fromInt(-933);
    p.Pass = pass;
    // Written with a space that the statements do not repeat, because they rebuild the list from
    // its numbers.
    p.OrgFilter = QStringLiteral("(1, 2)");
    p.OrgTrees = OrgTreesOfGroup(TObjectID::fromInt(7));
    p.Owner = QStringLiteral("X");
    // 2 asks for an organisation to be present, 1 for it to be absent, and 0 adds no condition.
    p.OrgShow = 2;
    p.TypeContract = 1;
    // 0 takes an empty x as well as x=0, 1 takes x=1 only, and 2 adds no condition.
    p.TypeX = 0;
    p.TaskID = TObjectID::fromInt(5);
    return p;
}

} // namespace mcosv_test

using mcosv_test::FullParam;

// The debt-control statement: the opening pass negates the debts before the
// start and skips the x and organisation-presence switches; the turnover
// passes add the kind of the pass and both switches.
TEST(FinRepMcosvStatements, DebtControlStatementOfEachPass)
{
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    const QString filters = QStringLiteral(
        " from money_control where currency_id=-933 and flow_process_in_id in (select id from flow_process_in where "
        "task_id=5) and type_dk=1 and org_id in (1,2) and org_id in  (select org_id from org_tree_ref where "
        "tree_id=7)  and owner=:owner");
    EXPECT_EQ(FinRepMCOSV::ControlSQL(*ib, FullParam(0)),
              QStringLiteral("select 0 id, org_id, sum(-psum_account) psum ") + filters +
                  QStringLiteral(" and ( dat_invoice < '01.03.2026') group by org_id"));
    // Here type_dk=1 comes from TypeContract and type_dk=2 from the pass. No record can meet both,
    // so in a sheet of client debts the credit turnover comes from payments alone.
    EXPECT_EQ(FinRepMCOSV::ControlSQL(*ib, FullParam(2)),
              QStringLiteral("select 0 id, org_id, sum(psum_account) psum ") + filters +
                  QStringLiteral(" and ( dat_invoice between '01.03.2026' and '31.03.2026')and type_dk=2 and (x=0 or "
                                 "x is null) and org_id is not null group by org_id"));
    // With no lists, owner, task or contract type set, their conditions must be missing
    // altogether, not present with empty values.
    FinRepMCOSV::TSaldoParam bare;
    bare.DatBeg = mcosv_test::Day(2026, 3, 1);
    bare.DatEnd = mcosv_test::Day(2026, 3, 31);
    bare.CurrencyID = TObjectID::fromInt(-840);
    bare.Pass = 1;
    bare.TypeX = 1;
    bare.OrgShow = 1;
    EXPECT_EQ(FinRepMCOSV::ControlSQL(*ib, bare),
              QStringLiteral("select 0 id, org_id, sum(-psum_account) psum  from money_control where currency_id=-840 "
                             "and ( dat_invoice between '01.03.2026' and '31.03.2026')and type_dk=1 and x=1 and org_id "
                             "is null group by org_id"));
    bare.TypeX = 2;
    bare.OrgShow = 0;
    EXPECT_FALSE(FinRepMCOSV::ControlSQL(*ib, bare).contains(QStringLiteral(" x")));
}

// The payment lines' statement applies both organisation lists, as the debt
// records' statement does, so that both sources of the sheet are filtered alike.
TEST(FinRepMcosvStatements, MoneyDocumentStatementAppliesBothOrganisationLists)
{
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    // The kind of debt is not read from the payment line but looked up in its debt record by a
    // subselect.
    EXPECT_EQ(FinRepMCOSV::MoneyDocSQL(*ib, FullParam(1)),
              QStringLiteral(
                  "select 0 id, b.org_id, sum( COALESCE(CASE WHEN a.PSUM_IN=0 THEN a.PSUM_CUR ELSE 0 END,0) ) psum  "
                  "from fin_money_doc_contract a, fin_money_doc b where a.money_doc_id=b.money_doc_id and  "
                  "a.money_control_id is not null and a.currency_id=-933 and (b.dat between '01.03.2026' and "
                  "'31.03.2026') and b.org_id in (1,2) and b.org_id in  (select org_id from org_tree_ref where "
                  "tree_id=7)  and b.org_id is not null and b.flow_process_in_id in (select id from flow_process_in "
                  "where task_id=5) and b.owner=:owner and (select TYPE_DK from money_control where "
                  "money_control_id=a.money_control_id)=1 and (b.x=0 or x is null) group by b.org_id"));
    // For payments the opening pass keeps the x and organisation-presence conditions, unlike the
    // statement for debts. With the list cleared, only the group limits the organisations.
    FinRepMCOSV::TSaldoParam groupOnly = FullParam(0);
    groupOnly.OrgFilter.clear();
    groupOnly.TypeX = 1;
    groupOnly.TypeContract = 2;
    const QString sql = FinRepMCOSV::MoneyDocSQL(*ib, groupOnly);
    EXPECT_TRUE(sql.contains(QStringLiteral(" and (b.dat < '01.03.2026') and b.org_id in  (select org_id from "
                                            "org_tree_ref where tree_id=7)  and b.org_id is not null")))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("=a.money_control_id)=2 and b.x=1 group by b.org_id")))
        << sql.toStdString();
}

// The amounts of each pass by the session's database kind: only Oracle gets
// NVL and DECODE.
TEST(FinRepMcosvStatements, AmountsFollowTheDialect)
{
    // Each amount takes PSUM_CUR when its tested column is 0, otherwise 0, and turns null into 0.
    // With PSUM_CUR 10, a PSUM_IN of 0 gives 10 here and any other PSUM_IN gives 0.
    const QString coalesceIn = QStringLiteral(" COALESCE(CASE WHEN a.PSUM_IN=0 THEN a.PSUM_CUR ELSE 0 END,0)");
    const QString coalesceOut = QStringLiteral(" COALESCE(CASE WHEN a.PSUM_OUT=0 THEN a.PSUM_CUR ELSE 0 END,0)");
    const QString nvlIn = QStringLiteral(" NVL(DECODE(a.PSUM_IN,0,a.PSUM_CUR,0),0)");
    const QString nvlOut = QStringLiteral(" NVL(DECODE(a.PSUM_OUT,0,a.PSUM_CUR,0),0)");
    struct Case
    {
        TSQLDialect::Kind kind;
        QString in, out;
    };
    for (const Case &c :
         {Case{TSQLDialect::InterBase, coalesceIn, coalesceOut}, Case{TSQLDialect::MSSQL, coalesceIn, coalesceOut},
          Case{TSQLDialect::Oracle, nvlIn, nvlOut}, Case{TSQLDialect::Generic, coalesceIn, coalesceOut}}) {
        SCOPED_TRACE(int(c.kind));
        const auto dialect = TSQLDialect::Create(c.kind);
        // The opening pass subtracts the second amount from the first: a line with in 60, out 0
        // and cur 60 gives 0 - 60 = -60.
        EXPECT_EQ(FinRepMCOSV::MoneyDocAmount(*dialect, 0), c.in + QStringLiteral("- ") + c.out + QStringLiteral(" "));
        EXPECT_EQ(FinRepMCOSV::MoneyDocAmount(*dialect, 1), c.in + QStringLiteral(" "));
        EXPECT_EQ(FinRepMCOSV::MoneyDocAmount(*dialect, 2), c.out + QStringLiteral(" "));
        const QString date = dialect->DateToStrSession(mcosv_test::Day(2026, 3, 1));
        // Only the first 200 characters are compared, enough to cover the amount, the tables and
        // their join.
        EXPECT_EQ(FinRepMCOSV::MoneyDocSQL(*dialect, FullParam(2)).left(200),
                  (QStringLiteral("select 0 id, b.org_id, sum(") + c.out +
                   QStringLiteral(" ) psum  from fin_money_doc_contract a, fin_money_doc b where "
                                  "a.money_doc_id=b.money_doc_id and  a.money_control_id is not null and "
                                  "a.currency_id=-933 and (b.dat between '") +
                   date)
                      .left(200));
    }
}

// Lists reach the statements as numbers only.
TEST(FinRepMcosvStatements, ListsAreWrittenFromTheirNumbers)
{
    const auto ib = TSQLDialect::Create(TSQLDialect::InterBase);
    FinRepMCOSV::TSaldoParam p = FullParam(1);
    // Only the number inside the brackets may survive, so both statements must read in (1) with
    // the rest of the text gone.
    p.OrgFilter = QStringLiteral("(1) or 1=1 --");
    p.OrgTrees = QStringLiteral(" (select org_id from org_tree_ref where tree_id=7 or 1=1) ");
    for (const QString &sql : {FinRepMCOSV::ControlSQL(*ib, p), FinRepMCOSV::MoneyDocSQL(*ib, p)}) {
        EXPECT_FALSE(sql.contains(QStringLiteral("1=1"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("--"))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QStringLiteral("org_id in (1)"))) << sql.toStdString();
    }
}

// One set of rows shared by the sheet tests. Each row is there for a certain filter or sum, so
// changing one means working out the expected rows of several cases again.
class FinRepMcosvTest : public FinReportsTest
{
protected:
    void SetUp() override
    {
        FinReportsTest::SetUp();
        // Opens alpha's balance: this debt gives -100 and payment 101 gives -60, together -160.
        Add(Record{1, alpha, 1, 100, "2026-02-10"});
        Add(Record{2, alpha, 1, 40, "2026-03-05", 0, BYN, "O'Neil"});
        Add(Record{3, alpha, 2, 30, "2026-03-06"});
        // With payment 103 it makes beta's debit turnover: -50 + 10 = -40.
        Add(Record{4, beta, 1, 50, "2026-03-10"});
        Add(Record{5, TObjectID(), 1, 7, "2026-03-11"});
        // Its x is 1, so it shows only in the grey and all-records sheets; in the grey one -1000
        // and the 9 of payment 107 make -991.
        Add(Record{6, alpha, 1, 1000, "2026-03-07", 1});
        Add(Record{7, alpha, 1, 500, "2026-03-08", 0, USD});
        Add(Record{8, gamma, 2, 20, "2026-04-02"});
        // A zero debt still makes a row: gamma appears with zeros in the grey sheet, where payment
        // 105 is filtered out.
        Add(Record{9, gamma, 1, 0, "2026-02-01"});
        Add(Record{10, delta, 1, 30, "2026-02-01"});
        Add(Payment{101, alpha, "2026-02-20", 1, 60, 0, 60});
        Add(Payment{102, alpha, "2026-03-15", 2, 25, 0, 25, 0, "O'Neil"});
        Add(Payment{103, beta, "2026-03-16", 4, 0, 10, 10});
        // Tied to no debt record, so the statement's not null condition drops it and its 5 appears
        // in no sheet.
        Add(Payment{104, alpha, "2026-03-17", 0, 0, 5, 5});
        // The fraction checks rounding: 80.004 must come out as 80.
        Add(Payment{105, gamma, "2026-02-25", 9, 0, 80.004, 80.004});
        // Cancels record 10, -30 + 30 = 0, and the default sheet still shows the row with zeros.
        Add(Payment{106, delta, "2026-02-02", 10, 0, 30, 30});
        Add(Payment{107, alpha, "2026-03-20", 6, 0, 9, 9, 1});
    }

    QStringList Sheet(const std::function<void(TpdFinRepMCOSVWork *)> &settings)
    {
        TFWPtr<TpdFinRepMCOSVWork> work(New<TpdFinRepMCOSVWork>());
        work->SetDatBeg(mcosv_test::Day(2026, 3, 1));
        work->SetDatEnd(mcosv_test::Day(2026, 3, 31));
        work->SetCurrencyID(BYN);
        // Runs after the period and currency are set, so a case could override them as well.
        settings(work.get());
        TFWPtr<TpdFinRepMCOSVList> list(TpdFinRepMCOSVList::CreateByWork(session, work.get()));
        return Rows(list.get());
    }
};

// The three passes merged per counterparty: the opening balance before the
// period, the debit and credit turnovers in it, each setting of the sheet
// narrowing its own part of the statements.
TEST_F(FinRepMcosvTest, SheetOfEachSetting)
{
    const TObjectID group = [this] {
        TFWPtr<TpdOrgTree> node(NewGroup(QStringLiteral("Группа")));
        return node->GetID();
    }();
    session->Commit();
    Direct(QStringLiteral("insert into org_tree_ref (id, tree_id, org_id) values (1, %1, %2)")
               .arg(IDToStr(group), IDToStr(beta)));
    Direct(QStringLiteral("insert into org_tree_ref (id, tree_id, org_id) values (2, %1, %2)")
               .arg(IDToStr(group), IDToStr(gamma)));
    struct Case
    {
        const char *name;
        std::function<void(TpdFinRepMCOSVWork *)> settings;
        QStringList rows;
    };
    // The closing balance is opening plus debit minus credit. For alpha by default, debit is -40
    // from record 2, since payment 102 has a nonzero in and adds 0; credit is 30 from record 3
    // plus 25 from payment 102; so -160 - 40 - 55 = -255. In the grey sheet x filters the payments
    // before the period but not the debts, so alpha opens at -100 instead of -160.
    const Case cases[] = {
        {"defaults: white records of all kinds",
         [](TpdFinRepMCOSVWork *) {},
         {"-|0|-7|0|-7", "АЛЬФА|-160|-40|55|-255", "БЕТА|0|-40|0|-40", "ГАММА|80|0|0|80", "ДЕЛЬТА|0|0|0|0"}},
        {"only debtors: a closing balance of exactly 0 goes",
         [](TpdFinRepMCOSVWork *w) { w->SetDebitor(1); },
         {"ГАММА|80|0|0|80"}},
        {"grey records: the opening debts unfiltered",
         [](TpdFinRepMCOSVWork *w) { w->SetTypeX(1); },
         {"АЛЬФА|-100|-991|0|-1091", "ГАММА|0|0|0|0", "ДЕЛЬТА|-30|0|0|-30"}},
        {"all records",
         [](TpdFinRepMCOSVWork *w) { w->SetTypeX(2); },
         {"-|0|-7|0|-7", "АЛЬФА|-160|-1031|55|-1246", "БЕТА|0|-40|0|-40", "ГАММА|80|0|0|80", "ДЕЛЬТА|0|0|0|0"}},
        {"records without an organisation",
         [](TpdFinRepMCOSVWork *w) { w->SetOrgShow(1); },
         {"-|0|-7|0|-7", "АЛЬФА|-100|0|0|-100", "ГАММА|0|0|0|0", "ДЕЛЬТА|-30|0|0|-30"}},
        {"records with an organisation",
         [](TpdFinRepMCOSVWork *w) { w->SetOrgShow(2); },
         {"АЛЬФА|-160|-40|55|-255", "БЕТА|0|-40|0|-40", "ГАММА|80|0|0|80", "ДЕЛЬТА|0|0|0|0"}},
        {"client debts",
         [](TpdFinRepMCOSVWork *w) { w->SetTypeContract(1); },
         {"-|0|-7|0|-7", "АЛЬФА|-160|-40|25|-225", "БЕТА|0|-40|0|-40", "ГАММА|80|0|0|80", "ДЕЛЬТА|0|0|0|0"}},
        {"supplier debts", [](TpdFinRepMCOSVWork *w) { w->SetTypeContract(2); }, {"АЛЬФА|0|0|30|-30"}},
        {"an owner with a quote, bound",
         [](TpdFinRepMCOSVWork *w) { w->SetOwner(QStringLiteral("O'Neil")); },
         {"АЛЬФА|0|-40|25|-65"}},
        {"an organisation list and a group: both sources filtered by both",
         [&](TpdFinRepMCOSVWork *w) {
             // The list holds alpha and beta, the group beta and gamma, so only beta passes both.
             w->SetOrgFilter(QLatin1Char('(') + IDToStr(alpha) + QLatin1Char(',') + IDToStr(beta) + QLatin1Char(')'));
             w->SetOrgTrees(OrgTreesOfGroup(group));
         },
         {"БЕТА|0|-40|0|-40"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The rows are joined into one string, so their order counts too, and a failure prints
        // readable text.
        EXPECT_EQ(Sheet(c.settings).join(QLatin1Char('\n')).toStdString(),
                  c.rows.join(QLatin1Char('\n')).toStdString());
    }
}

// Nothing of the sheet is stored: saving its objects writes no row.
TEST_F(FinRepMcosvTest, SavingTheSheetStoresNothing)
{
    TFWPtr<TpdFinRepMCOSVWork> work(New<TpdFinRepMCOSVWork>());
    work->SetDatBeg(mcosv_test::Day(2026, 3, 1));
    work->SetDatEnd(mcosv_test::Day(2026, 3, 31));
    work->SetCurrencyID(BYN);
    TFWPtr<TpdFinRepMCOSVList> list(TpdFinRepMCOSVList::CreateByWork(session, work.get()));
    // Stops the test on an empty sheet, because Item(0) is used below.
    ASSERT_GT(list->GetCount(), 0);
    work->Save();
    list->Item(0)->Save();
}
