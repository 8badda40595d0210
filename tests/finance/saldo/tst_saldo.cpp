/*
 * Checks the balances summed from fin_balance before a given date, for one account and one or both
 * of its sides. A test fills a TSaldoParam with date, account, grouping switches and filters;
 * SaldoSQL turns it into the statement's text, while CreateSrSaldo, CreateObSaldo and CreateSaldo
 * run it for the debit side, the credit side and both. The text is compared first, then the rows
 * from seeded postings, and last the path of a database error. Tests that post rows commit their
 * accounts before the first Post.
 */
#include "saldo_fixture.h"

#include "fw_ptr.h"

namespace {

struct SqlCase
{
    const char *name;
    TSaldoParam param;
    TSaldoSide side;
    QString expected; // with %A for the account, %C for the currency
};

} // namespace

// The statement is joined piece by piece: the side's columns, the grouped or
// constant key columns, the date in the session's format, the filters that
// are given and the group list without its last comma.
TEST_F(SaldoTest, StatementIsJoinedFromItsPieces)
{
    const TObjectID account = Account(QStringLiteral("62"), 0)->GetID();
    TSaldoParam none;
    none.Date = Day(2026, 3, 1);
    none.ArticleID = account;
    // Copied while only date and account are set; articleOnly below also starts from none, so it
    // gets no filter from this one.
    TSaldoParam all = none;
    all.CurrencyID = eur;
    all.ByOrg = all.ByFinArticle = all.ByFinAnalitica = all.ByMol = true;
    all.OrgList = QStringLiteral("(1,2)");
    all.FinArticleList = QStringLiteral("(3)");
    // The space after the comma is missing from the expected "(4,5)": the list is written anew
    // from its numbers, not copied.
    all.MolList = QStringLiteral("(4, 5)");
    // Unlike the lists, the condition goes into the statement as it stands, after the last filter.
    all.Condition = QStringLiteral("doc_info is null");
    TSaldoParam articleOnly = none;
    articleOnly.ByFinArticle = true;
    // The texts are compared whole, so spacing and commas count. ByOrg governs three columns
    // together, org_id, contract_id and enclosure_id, while currency_id is grouped even with every
    // switch off, so sums of different currencies are never added together.
    const SqlCase cases[] = {
        {"nothing grouped, debit", none, TSaldoSide::Debit,
         "select 0 id, sum(psum_sr) saldo, sum(psum_sr_nde) saldo_nde,1 saldo_type, currency_id,0 org_id, "
         "0 contract_id, 0 enclosure_id,0 fin_article_id,0 fin_analitica_id,0 mol_id from fin_balance where dat < "
         "'01.03.2026' and balance_article_sr_id=%A group by currency_id"},
        {"everything, credit", all, TSaldoSide::Credit,
         "select 0 id, sum(psum_ob) saldo, sum(psum_ob_nde) saldo_nde,2 saldo_type, currency_id,org_id, contract_id, "
         "enclosure_id,fin_article_id,fin_analitica_id,mol_id from fin_balance where dat < '01.03.2026' and "
         "balance_article_ob_id=%A and currency_id=%C and org_id in (1,2) and fin_article_id in (3) and mol_id in "
         "(4,5) and doc_info is null group by currency_id,org_id, contract_id, enclosure_id,fin_article_id,"
         "fin_analitica_id,mol_id"},
        {"article only", articleOnly, TSaldoSide::Debit,
         "select 0 id, sum(psum_sr) saldo, sum(psum_sr_nde) saldo_nde,1 saldo_type, currency_id,0 org_id, "
         "0 contract_id, 0 enclosure_id,fin_article_id,0 fin_analitica_id,0 mol_id from fin_balance where dat < "
         "'01.03.2026' and balance_article_sr_id=%A group by currency_id,fin_article_id"},
    };
    auto *dm = dynamic_cast<TdmSaldo *>(New<TpdSaldo>()->GetDMObject());
    ASSERT_NE(dm, nullptr);
    for (const SqlCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The identifiers are known only once the account and the currency are saved, so the
        // markers are replaced here.
        QString expected = c.expected;
        expected.replace(QStringLiteral("%A"), IDToStr(account)).replace(QStringLiteral("%C"), IDToStr(eur));
        EXPECT_EQ(dm->SaldoSQL(c.param, c.side), expected);
    }
    // What reaches the statement from the lists is numbers only.
    TSaldoParam hostile = none;
    // The " group" in the sought text shows that nothing after the closing bracket got through:
    // the list ends at (1) and the group clause follows at once.
    hostile.OrgList = QStringLiteral("(1) or 1=1 --");
    EXPECT_TRUE(dm->SaldoSQL(hostile, TSaldoSide::Debit).contains(QStringLiteral(" and org_id in (1) group")));
}

struct GroupCase
{
    const char *name;
    bool byOrg, byArticle, byAnalitica, byMol;
    // Expected rows as "currency-kod org contract enclosure article analitica mol = saldo/nde", sorted.
    QStringList rows;
};

// Each grouping switch splits the sums by its columns; a switch that is off
// gives 0 in them. Only entries strictly before the date and of the asked
// side and account count.
TEST_F(SaldoTest, SumsOneSideByEveryGrouping)
{
    const TObjectID acc = Account(QStringLiteral("62"), 0)->GetID();
    const TObjectID other = Account(QStringLiteral("90"), 0)->GetID();
    session->Commit();
    // The first four postings count: 10 + 20 + 40 = 70 in BYN and 100 in the other currency, with
    // 210 and 300 as national sums. No two sets of these sums give the same total, so a wrong
    // total tells which rows were taken.
    Post({acc, other, 10, "2026-01-10", BYN, orgA, 5, 6, articleA, analiticaA, 7});
    // The last second before the date still counts, while the row at the start of 2026-03-01 below
    // does not.
    Post({acc, other, 20, "2026-02-28 23:59:59", BYN, orgA, 5, 6, articleB, TObjectID(), 7});
    Post({acc, other, 40, "2026-02-01", BYN, orgB, 0, 0, articleA, analiticaA, 8});
    Post({acc, other, 100, "2026-02-01", eur, orgB, 0, 0, articleA, TObjectID(), 0});
    Post({other, acc, 1000, "2026-02-01", BYN, orgA, 5, 6, articleA, analiticaA, 7}); // credit side
    Post({acc, other, 3000, "2026-03-01", BYN, orgA, 5, 6, articleA, analiticaA, 7}); // on the date
    Post({other, other, 5000, "2026-01-01", BYN, orgA});                              // another account

    const QString byn = IDToStr(BYN), eu = IDToStr(eur), a = IDToStr(orgA), b = IDToStr(orgB), aa = IDToStr(articleA),
                  ab = IDToStr(articleB), x = IDToStr(analiticaA);
    // A 0 in a row means either a switch that is off or a posting with null there. Under
    // "analytics" the BYN row with 0 holds only the 20 posted without a value, and the 10 and 40
    // with one make 50. Under "person" 10 + 20 = 30 falls to 7 and 40 to 8.
    const GroupCase cases[] = {
        {"none", false, false, false, false, {byn + " 0 0 0 0 0 0 = 70/210", eu + " 0 0 0 0 0 0 = 100/300"}},
        {"org",
         true,
         false,
         false,
         false,
         {byn + " " + a + " 5 6 0 0 0 = 30/90", byn + " " + b + " 0 0 0 0 0 = 40/120",
          eu + " " + b + " 0 0 0 0 0 = 100/300"}},
        {"article",
         false,
         true,
         false,
         false,
         {byn + " 0 0 0 " + aa + " 0 0 = 50/150", byn + " 0 0 0 " + ab + " 0 0 = 20/60",
          eu + " 0 0 0 " + aa + " 0 0 = 100/300"}},
        {"analytics",
         false,
         false,
         true,
         false,
         {byn + " 0 0 0 0 0 0 = 20/60", byn + " 0 0 0 0 " + x + " 0 = 50/150", eu + " 0 0 0 0 0 0 = 100/300"}},
        {"person",
         false,
         false,
         false,
         true,
         {byn + " 0 0 0 0 0 7 = 30/90", byn + " 0 0 0 0 0 8 = 40/120", eu + " 0 0 0 0 0 0 = 100/300"}},
    };
    for (const GroupCase &c : cases) {
        SCOPED_TRACE(c.name);
        TSaldoParam param;
        param.Date = Day(2026, 3, 1);
        param.ArticleID = acc;
        param.ByOrg = c.byOrg;
        param.ByFinArticle = c.byArticle;
        param.ByFinAnalitica = c.byAnalitica;
        param.ByMol = c.byMol;
        TFWPtr<TpdSaldoList> list(TpdSaldoList::CreateSrSaldo(session, param));
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdSaldo *s = list->Item(i);
            EXPECT_EQ(s->SaldoType(), 1);
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 = %8/%9")
                        .arg(IDToStr(s->CurrencyID()), IDToStr(s->OrgID()), IDToStr(s->ContractID()),
                             IDToStr(s->EnclosureID()), IDToStr(s->FinArticleID()), IDToStr(s->FinAnaliticaID()),
                             IDToStr(s->MolID()))
                        .arg(s->Saldo())
                        .arg(s->SaldoNde());
        }
        // Both lists are sorted, so this test does not depend on the order in which the database
        // returns the groups.
        rows.sort();
        QStringList expected = c.rows;
        expected.sort();
        EXPECT_EQ(rows, expected);
    }
}

// The credit side, a currency filter and the combined list's order; an
// account without entries before the date gives nothing.
TEST_F(SaldoTest, CombinedListHoldsDebitRowsThenCreditRows)
{
    const TObjectID acc = Account(QStringLiteral("62"), 0)->GetID();
    const TObjectID other = Account(QStringLiteral("90"), 0)->GetID();
    const TObjectID empty = Account(QStringLiteral("91"), 0)->GetID();
    session->Commit();
    Post({other, acc, 7, "2026-01-10", BYN, orgA});
    Post({other, acc, 9, "2026-01-11", eur, orgA});
    Post({acc, other, 11, "2026-01-12", BYN, orgA});
    Post({acc, other, 13, "2026-01-12", eur, orgB});
    // This account's only entry is later than the date asked for below, so it has a row in the
    // table but no balance.
    Post({empty, other, 13, "2026-05-12", eur, orgB});

    TSaldoParam param;
    param.Date = Day(2026, 2, 1);
    param.ArticleID = acc;
    param.ByOrg = true;
    // Of the two credit postings, 7 in BYN and 9 in this currency, the filter leaves the second,
    // with 9 * 3 = 27 as its national sum.
    param.CurrencyID = eur;
    TFWPtr<TpdSaldoList> credit(TpdSaldoList::CreateObSaldo(session, param));
    ASSERT_EQ(credit->GetCount(), 1);
    EXPECT_EQ(credit->Item(0)->SaldoType(), 2);
    EXPECT_EQ(credit->Item(0)->Saldo(), 9);
    EXPECT_EQ(credit->Item(0)->SaldoNde(), 27);
    EXPECT_EQ(credit->Item(0)->OrgID(), orgA);

    // An empty currency means no filter. Grouping by organisation stays on, and each side gives
    // two rows, one per currency.
    param.CurrencyID = TObjectID();
    TFWPtr<TpdSaldoList> both(TpdSaldoList::CreateSaldo(session, param));
    ASSERT_EQ(both->GetCount(), 4);
    QList<int> types;
    // The order of rows within a side is not fixed here, so each side is checked by its total: 11
    // + 13 = 24 for debit and 7 + 9 = 16 for credit.
    double debit = 0, credits = 0;
    for (int i = 0; i < both->GetCount(); ++i) {
        types << both->Item(i)->SaldoType();
        (both->Item(i)->SaldoType() == 1 ? debit : credits) += both->Item(i)->Saldo();
    }
    EXPECT_EQ(types, (QList<int>{1, 1, 2, 2}));
    EXPECT_EQ(debit, 24);
    EXPECT_EQ(credits, 16);

    param.ArticleID = empty;
    // With a group clause, a select that matches nothing returns no rows at all; a bare sum would
    // return one row holding null.
    TFWPtr<TpdSaldoList> none(TpdSaldoList::CreateSaldo(session, param));
    EXPECT_EQ(none->GetCount(), 0);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdSaldo")), QStringLiteral("Сальдо"));
}

// A broken extra condition reaches the caller as the database's error.
TEST_F(SaldoTest, DatabaseErrorReachesTheCaller)
{
    TSaldoParam param;
    param.Date = Day(2026, 2, 1);
    param.ArticleID = Account(QStringLiteral("62"), 0)->GetID();
    param.Condition = QStringLiteral("no_such_column = 1");
    // The statement runs while the list is being created, so the unknown column fails inside this
    // call and not at a later read. Any exception type passes.
    EXPECT_ANY_THROW(TFWPtr<TpdSaldoList>(TpdSaldoList::CreateSaldo(session, param)));
}
