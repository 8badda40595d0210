/*
 * Checks balance rows from single columns up to whole reports: reading and writing, signs, the
 * finders, the texts of contracts and the extra columns of extended rows. Most tests make accounts
 * through the session, commit, add rows by SQL, commit again and then read through the mapper; the
 * first commit lets the SQL refer to the accounts, the second lets the session see the rows.
 * Finder results are compared as sorted identifiers or document lines, so the order of rows
 * matters only where a test sorts them itself. The source of contract texts is shared by the whole
 * program, so the test that replaces it must put it back.
 */
#include "balance_fixture.h"

#include "db/db_dialect.h"

#include <QScopeGuard>

// Every column is read into its property and written back from it.
TEST_F(BalanceTest, EveryColumnIsReadAndWrittenOneByOne)
{
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBalance")), QStringLiteral("Фин баланс"));
    TpdBalanceArticle *sr = Account(QStringLiteral("50"), 1);
    TpdBalanceArticle *ob = Account(QStringLiteral("60"), 2);
    // Only the identifier is needed later, so the object stays inside the lambda.
    const TObjectID currency = [this] {
        auto *c = New<TpdCurrency>();
        c->SetKod(QStringLiteral("EUR"));
        c->SetName(QStringLiteral("Евро"));
        c->Save();
        return c->GetID();
    }();
    TpdOrg *org = NewOrg(QStringLiteral("Альфа"));
    // The insert below refers to the accounts, the currency and the organisation, so they have to
    // be committed first.
    session->Commit();
    Direct(QStringLiteral("insert into fin_balance (balance_id, primary_doc_article_id, primary_doc_detail_id, "
                          "balance_article_sr_id, balance_article_ob_id, balance_setting_id, currency_id, org_id, "
                          "contract_id, enclosure_id, fin_article_id, fin_analitica_id, mol_id, dat, kurs, psum_sr, "
                          "psum_ob, psum_sr_nde, psum_ob_nde, doc_info, doc_process, owner) values (77, null, 501, "
                          "%1, %2, null, %3, %4, 601, 602, null, null, 701, '2026-02-03 10:11:12', 2.5, 10, 20, 25, "
                          "50, 'Накладная 5', 'Продажа', 'IVAN')")
               .arg(IDToStr(sr->GetID()), IDToStr(ob->GetID()), IDToStr(currency), IDToStr(org->GetID())));
    session->Commit();

    // The sums and the rate all differ, so two columns read into each other's property would show.
    // 501, 601, 602 and 701 are bare numbers for which this test makes no objects; reading the
    // identifiers must work all the same.
    TFWPtr<TpdBalance> row(TPDObject::CreateById<TpdBalance>(session, TObjectID::fromInt(77)));
    EXPECT_EQ(row->PrimaryDocDetailID(), TObjectID::fromInt(501));
    EXPECT_EQ(row->BalanceArticleSrID(), sr->GetID());
    EXPECT_EQ(row->BalanceArticleObID(), ob->GetID());
    EXPECT_EQ(row->CurrencyID(), currency);
    EXPECT_EQ(row->OrgID(), org->GetID());
    EXPECT_EQ(row->ContractID(), TObjectID::fromInt(601));
    EXPECT_EQ(row->EnclosureID(), TObjectID::fromInt(602));
    EXPECT_EQ(row->MolID(), TObjectID::fromInt(701));
    EXPECT_EQ(DateTimeToStr(row->Dat()), QStringLiteral("03.02.2026 10:11:12"));
    EXPECT_DOUBLE_EQ(row->Kurs(), 2.5);
    EXPECT_DOUBLE_EQ(row->PSumSr(), 10);
    EXPECT_DOUBLE_EQ(row->PSumOb(), 20);
    EXPECT_DOUBLE_EQ(row->PSumSrNde(), 25);
    EXPECT_DOUBLE_EQ(row->PSumObNde(), 50);
    EXPECT_EQ(row->DocInfo(), QStringLiteral("Накладная 5"));
    EXPECT_EQ(row->DocProcess(), QStringLiteral("Продажа"));
    EXPECT_EQ(row->GetOwner(), QStringLiteral("IVAN"));
    // Filling the properties from the result must not count as a change.
    EXPECT_FALSE(row->GetModified());

    // The texts of the referenced objects.
    EXPECT_EQ(row->OrgName(), org->Name());
    EXPECT_FALSE(row->OrgName().isEmpty());
    EXPECT_EQ(row->CurrencyKod(), QStringLiteral("EUR"));
    // The name shown for an account is its short name.
    EXPECT_EQ(row->BalanceArticleSrName(), sr->ShortName());
    // The kind of each account is put into words: 1 on the debit side and 2 on the credit side.
    EXPECT_EQ(row->TypeBalNameSr(), QStringLiteral("Актив"));
    EXPECT_EQ(row->TypeBalNameOb(), QStringLiteral("Пассив"));
    // Classes not loaded in this program give no object and empty texts.
    EXPECT_EQ(row->ContractInfo(), QString());
    EXPECT_EQ(row->PrimaryDocInfo(), QString());

    // A changed identifier drops the object it held.
    EXPECT_EQ(row->BalanceArticleOb()->GetID(), ob->GetID());
    // The line above has already loaded the credit account into the row. If the setter kept that
    // object, the getter would go on returning account 60 under the identifier of 50.
    row->SetBalanceArticleObID(sr->GetID());
    EXPECT_EQ(row->BalanceArticleOb()->GetID(), sr->GetID());
    EXPECT_TRUE(row->GetModified());

    // One number, one text and one cleared reference, together with the account changed above, go
    // out in a single save.
    row->SetPSumOb(33.25);
    row->SetDocInfo(QStringLiteral("Изменено"));
    row->SetContractID(TObjectID());
    row->Save();
    session->Commit();
    // 33.25 has an exact binary form, so the doubles can be compared for equality.
    EXPECT_EQ(Scalar(QStringLiteral("select psum_ob from fin_balance where balance_id = 77")).toDouble(), 33.25);
    EXPECT_EQ(Scalar(QStringLiteral("select doc_info from fin_balance where balance_id = 77")).toString(),
              QStringLiteral("Изменено"));
    // An empty identifier has to be stored as null, not as 0.
    EXPECT_TRUE(Scalar(QStringLiteral("select contract_id from fin_balance where balance_id = 77")).isNull());
    EXPECT_EQ(Scalar(QStringLiteral("select balance_article_ob_id from fin_balance where balance_id = 77")).toDouble(),
              sr->GetID().toDouble());
    // A column that nobody changed must survive the save.
    EXPECT_EQ(Scalar(QStringLiteral("select mol_id from fin_balance where balance_id = 77")).toInt(), 701);
}

// The current-account values and the signed sum by the kinds of the two
// accounts: 0 active-passive, 1 active, 2 passive, 3 off-balance.
TEST_F(BalanceTest, SignsFollowTheKindsOfTheAccounts)
{
    // The position in the array is the kind, so a case can name an account by its kind alone.
    TpdBalanceArticle *kinds[4] = {Account(QStringLiteral("AP"), 0), Account(QStringLiteral("A"), 1),
                                   Account(QStringLiteral("P"), 2), Account(QStringLiteral("Z"), 3)};
    // Tells which side's account is made the current one of the row.
    enum Current
    {
        None,
        Debit,
        Credit,
        Both
    };
    struct Case
    {
        int srKind, obKind; // -1: no account on that side
        Current current;
        // curSr and curOb are the signed sums of the current account, 0 on a side where it does
        // not stand. curPsum is the sum of its side without a sign. psum does not depend on the
        // current account: it takes the debit sum signed by the debit account, or the credit sum
        // signed by the credit account when there is no debit one.
        double curSr, curOb, curPsum, psum;
    };
    // Debit sum 100, credit sum 40 (national: twice as much).
    const Case cases[] = {
        {1, 2, Debit, 100, 0, 100, 100},   // active debit is current: as it is
        {2, 1, Debit, -100, 0, 100, -100}, // passive debit: negated
        {1, 2, Credit, 0, 40, 40, 100},    // passive credit is current: as it is
        {2, 1, Credit, 0, -40, 40, -100},  // active credit: negated
        {0, 3, Debit, 100, 0, 100, 100},   // active-passive keeps the sign
        {3, 0, Credit, 0, 40, 40, 100},    // so does an off-balance one
        {3, 3, Both, 100, 40, 100, 100},   // both sides current: debit wins the sum
        {2, 2, Both, -100, 40, 100, -100}, // passive on both sides
        {1, 1, Both, 100, -40, 100, 100},  // active on both sides
        {-1, 1, Credit, 0, -40, 40, -40},  // no debit: the credit side, active negated
        {-1, 2, Credit, 0, 40, 40, 40},    // no debit, passive credit
        {-1, 3, None, 0, 0, 0, 40},        // no current account
        {1, 2, None, 0, 0, 0, 100},
    };
    for (const Case &c : cases) {
        // A new unsaved row for each case, so no account or sum is left from the case before.
        TFWPtr<TpdBalance> row(TFWObject::Create<TpdBalance>(session));
        TpdBalanceArticle *sr = c.srKind >= 0 ? kinds[c.srKind] : nullptr;
        TpdBalanceArticle *ob = c.obKind >= 0 ? kinds[c.obKind] : nullptr;
        // Both sides on one account need one account of that kind.
        if (c.current == Both)
            ob = sr;
        // A missing account is set as an empty identifier, which is how a one-sided row looks.
        row->SetBalanceArticleSrID(sr ? sr->GetID() : TObjectID());
        row->SetBalanceArticleObID(ob ? ob->GetID() : TObjectID());
        row->SetPSumSr(100);
        row->SetPSumOb(40);
        // Exactly twice the sums above, so each national value is expected to be twice its
        // counterpart, with the same sign.
        row->SetPSumSrNde(200);
        row->SetPSumObNde(80);
        // For Both the two sides hold the same account, so taking the debit one is enough. None
        // leaves the row without a current account.
        TpdBalanceArticle *current = c.current == Debit || c.current == Both ? sr : c.current == Credit ? ob : nullptr;
        row->SetCurrentArticleID(current ? current->GetID() : TObjectID());
        const std::string label =
            std::to_string(c.srKind) + "/" + std::to_string(c.obKind) + " current " + std::to_string(int(c.current));
        EXPECT_DOUBLE_EQ(row->CurrentPsumSr(), c.curSr) << label;
        EXPECT_DOUBLE_EQ(row->CurrentPsumOb(), c.curOb) << label;
        EXPECT_DOUBLE_EQ(row->CurrentPsumSrNde(), 2 * c.curSr) << label;
        EXPECT_DOUBLE_EQ(row->CurrentPsumObNde(), 2 * c.curOb) << label;
        EXPECT_DOUBLE_EQ(row->CurrentPsum(), c.curPsum) << label;
        EXPECT_DOUBLE_EQ(row->CurrentPsumNDE(), 2 * c.curPsum) << label;
        EXPECT_DOUBLE_EQ(row->Psum(), c.psum) << label;
        EXPECT_DOUBLE_EQ(row->PsumNDE(), 2 * c.psum) << label;
        // The correspondent account is the other side of the current one.
        const TObjectID cor =
            c.current == Credit && ob ? (sr ? sr->GetID() : TObjectID()) : (ob ? ob->GetID() : TObjectID());
        // Only a current credit account has the debit account as its correspondent; in all other
        // cases, None included, it is the credit account. For a credit row without a debit account
        // the result is empty.
        EXPECT_EQ(row->BalanceArticleCorID(), cor) << label;
    }
}

// Firebird refuses an "in" list of more than 1500 values: the lines are read
// in parts, with the rows the whole list selects.
TEST_F(BalanceTest, RowsOfAnyNumberOfLines)
{
    TpdBalanceArticle *a = Account(QStringLiteral("51"), 1);
    session->Commit();
    // Lines 1..3400 with a row each, every seventh line a second row.
    Direct(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 3400) do begin "
                          "insert into fin_balance (balance_id, primary_doc_detail_id, balance_article_sr_id, psum_sr) "
                          "values (:i, :i, %1, :i); if (mod(:i, 7) = 0) then insert into fin_balance (balance_id, "
                          "primary_doc_detail_id, psum_ob) values (100000 + :i, :i, 1); i = i + 1; end end")
               .arg(IDToStr(a->GetID())));
    session->Commit();

    // Lines 2..3201: a list over two parts, with text that is no number.
    QStringList lines;
    // 3200 values do not fit into two parts of 1500, so at least three statements are needed.
    for (int line = 2; line <= 3201; ++line)
        lines << QString::number(line);
    // Brackets and spaces are accepted, and the text at the end must add nothing. The lines start
    // at 2 for this reason: a 1 picked out of "1=1" would bring in row 1.
    const QString list = QStringLiteral("(") + lines.join(QStringLiteral(", ")) + QStringLiteral(", 'x' or 1=1)");
    const QList<qint64> expected = IDsWhere(QStringLiteral("primary_doc_detail_id between 2 and 3201"));
    // 3200 lines have a first row, and 457 of them are multiples of seven with a second one, the
    // last being 7 * 457 = 3199. This makes sure that the condition itself selects what the test
    // is about.
    ASSERT_EQ(expected.size(), 3200 + 457);
    TFWPtr<TpdBalanceList> rows(TpdBalanceList::CreateByDetails(session, list));
    // Comparing the whole sorted lists also shows a row read twice, for example at the border of
    // two parts.
    EXPECT_EQ(IDs(rows.get()), expected);

    // The same list in one statement is what the server refuses.
    EXPECT_ANY_THROW(Scalar(QStringLiteral("select count(*) from fin_balance where primary_doc_detail_id in (") +
                            lines.join(QLatin1Char(',')) + QLatin1Char(')')));

    // Exactly one part, one value past it, a short list and an empty one.
    struct Case
    {
        int from, to;
    };
    // With 1501 values the second part holds a single one, the case where a part is most easily
    // lost.
    for (const Case &c : {Case{1, 1500}, Case{1, 1501}, Case{3399, 3400}}) {
        QStringList part;
        for (int line = c.from; line <= c.to; ++line)
            part << QString::number(line);
        TFWPtr<TpdBalanceList> found(TpdBalanceList::CreateByDetails(session, part.join(QLatin1Char(','))));
        EXPECT_EQ(IDs(found.get()),
                  IDsWhere(QStringLiteral("primary_doc_detail_id between %1 and %2").arg(c.from).arg(c.to)))
            << c.from << ".." << c.to;
    }
    // The only row whose line number is 0. All other rows have lines from 1 on.
    Seed({9000001, 0, a->GetID(), TObjectID(), 1, 0});
    session->Commit();
    TFWPtr<TpdBalanceList> none(TpdBalanceList::CreateByDetails(session, QStringLiteral("  ")));
    EXPECT_EQ(IDs(none.get()), QList<qint64>({9000001}));
}

// The rows of one account between two dates, by currency, organisations and
// articles; each row knows the account it was read for.
TEST_F(BalanceTest, RowsForAReportKnowTheirAccount)
{
    TpdBalanceArticle *cash = Account(QStringLiteral("50"), 1);
    TpdBalanceArticle *supplier = Account(QStringLiteral("60"), 2);
    // A third account, for rows that touch only one of the other two.
    TpdBalanceArticle *other = Account(QStringLiteral("90"), 0);
    const TObjectID org1 = NewOrg(QStringLiteral("Один"))->GetID();
    const TObjectID org2 = NewOrg(QStringLiteral("Два"))->GetID();
    auto *eur = New<TpdCurrency>();
    eur->SetKod(QStringLiteral("EUR"));
    eur->Save();
    session->Commit();
    // Cash is on the debit side in row 1 and on the credit side in row 2, and both lie in March.
    // Row 2 has no currency, so it drops out as soon as one is asked for.
    Seed({1, 11, cash->GetID(), supplier->GetID(), 100, 100, "2026-03-01", eur->GetID(), org1});
    Seed({2, 12, supplier->GetID(), cash->GetID(), 30, 30, "2026-03-15", TObjectID(), org2});
    Seed({3, 13, cash->GetID(), other->GetID(), 5, 5, "2026-04-01", eur->GetID(), org1});     // after the period
    Seed({4, 14, other->GetID(), supplier->GetID(), 7, 7, "2026-03-05", eur->GetID(), org1}); // other accounts
    Seed({5, 15, cash->GetID(), supplier->GetID(), 9, 9, "2026-02-28", eur->GetID(), org2});  // before
    session->Commit();

    // The later date is passed before the earlier one. An empty currency, list or condition means
    // no limit by it.
    const auto rowsFor = [&](TObjectID currency, const QString &orgs, const QString &condition = QString()) {
        TFWPtr<TpdBalanceList> rows(TpdBalanceList::CreateForReport(
            session, condition, QString(), orgs, currency, cash->GetID(), TDateTime::fromDate(QDate(2026, 3, 31)),
            TDateTime::fromDate(QDate(2026, 3, 1))));
        // The finder has to set the current account on each row itself; without it the signed sums
        // checked below would have no side to go by.
        for (int i = 0; i < rows->GetCount(); ++i)
            EXPECT_EQ(rows->Item(i)->CurrentArticleID(), cash->GetID());
        return IDs(rows.get());
    };
    // Row 1 falls on the first day of the period and is included.
    EXPECT_EQ(rowsFor(TObjectID(), QString()), QList<qint64>({1, 2}));
    EXPECT_EQ(rowsFor(eur->GetID(), QString()), QList<qint64>({1}));
    EXPECT_EQ(rowsFor(TObjectID(), IDToStr(org2)), QList<qint64>({2}));
    // A list in brackets works like a bare one.
    EXPECT_EQ(rowsFor(TObjectID(), QStringLiteral("(") + IDToStr(org1) + QStringLiteral(",") + IDToStr(org2) + ")"),
              QList<qint64>({1, 2}));
    // The condition is added to the other limits. Row 1 has 100 on the debit side, row 2 only 30.
    EXPECT_EQ(rowsFor(TObjectID(), QString(), QStringLiteral("psum_sr > 50")), QList<qint64>({1}));

    TFWPtr<TpdBalanceList> rows(TpdBalanceList::CreateForReport(session, QString(), QString(), QString(), TObjectID(),
                                                                cash->GetID(), TDateTime::fromDate(QDate(2026, 3, 31)),
                                                                TDateTime::fromDate(QDate(2026, 3, 1))));
    ASSERT_EQ(rows->GetCount(), 2);
    // Sorts by the name of a property. False gives rising order, so row 2 with 30 comes before row
    // 1 with 100.
    rows->Sort(QStringLiteral("PSumSr"), false);
    // Row 2: cash on the credit side, the correspondent is the supplier.
    EXPECT_DOUBLE_EQ(rows->Item(0)->CurrentPsumOb(), -30);
    // Cash is an active account, so its credit of 30 counts as -30 and its debit side in this row
    // is 0.
    EXPECT_DOUBLE_EQ(rows->Item(0)->CurrentPsumSr(), 0);
    EXPECT_EQ(rows->Item(0)->BalanceArticleCorID(), supplier->GetID());
    EXPECT_DOUBLE_EQ(rows->Item(1)->CurrentPsumSr(), 100);
    EXPECT_EQ(rows->Item(1)->BalanceArticleCor()->Kod(), QStringLiteral("60"));
    // Setting the current account for the report must not mark the row as changed, or a later save
    // could write rows that were only read.
    EXPECT_FALSE(rows->Item(1)->GetModified());

    // Sums before a date, with and without a currency.
    auto *dm = dynamic_cast<IDMBalance *>(session->GetDMObjectForClass(&TpdBalance::Class()));
    ASSERT_TRUE(dm);
    // Starts at -1 so that an expected 0 shows that the mapper really wrote to both results.
    double sum = -1, nde = -1;
    dm->DebitTotalBefore(TDateTime::fromDate(QDate(2026, 3, 31)), cash->GetID(), TObjectID(), QString(), sum, nde);
    // Without a currency the plain sum is 0, since amounts in different currencies cannot be
    // added. Only the national sum is given: rows 1 and 5 make 2 * (100 + 9) = 218.
    EXPECT_DOUBLE_EQ(sum, 0);
    EXPECT_DOUBLE_EQ(nde, 2 * (100 + 9));
    // With a currency both sums are filled. The later date lets in row 3 as well, so the debit is
    // 100 + 5 + 9 = 114.
    dm->DebitTotalBefore(TDateTime::fromDate(QDate(2026, 5, 1)), cash->GetID(), eur->GetID(), QString(), sum, nde);
    EXPECT_DOUBLE_EQ(sum, 100 + 5 + 9);
    EXPECT_DOUBLE_EQ(nde, 2 * (100 + 5 + 9));
    // The supplier is on the credit side of rows 1, 4 and 5. Row 5 belongs to the second
    // organisation, and the condition leaves 100 + 7.
    dm->CreditTotalBefore(TDateTime::fromDate(QDate(2026, 5, 1)), supplier->GetID(), eur->GetID(),
                          QStringLiteral("org_id = ") + IDToStr(org1), sum, nde);
    EXPECT_DOUBLE_EQ(sum, 100 + 7);
    EXPECT_DOUBLE_EQ(nde, 2 * (100 + 7));
    // No row lies before this date, and both sums must come back as 0 and not keep the values of
    // the previous call.
    dm->CreditTotalBefore(TDateTime::fromDate(QDate(2026, 1, 1)), supplier->GetID(), TObjectID(), QString(), sum, nde);
    EXPECT_DOUBLE_EQ(sum, 0);
    EXPECT_DOUBLE_EQ(nde, 0);

    // The period finder with either bound.
    const auto byPeriod = [&](TDateTime from, TDateTime to) {
        // The finder is called on the mapper, and the helper builds the list from the result it
        // opened.
        TFWPtr<TpdBalanceList> list(CreateListFromMapper<IDMBalance, TpdBalanceList>(
            session, &TpdBalance::Class(), [&](IDMBalance *m) { m->SelectByPeriod(from, to); }));
        return IDs(list.get());
    };
    // An empty date leaves that end of the period open. Row 4 is dated on the lower bound itself
    // and is included.
    EXPECT_EQ(byPeriod(TDateTime::fromDate(QDate(2026, 3, 5)), TDateTime()), QList<qint64>({2, 3, 4}));
    // The upper bound is included too: row 1 is dated on it.
    EXPECT_EQ(byPeriod(TDateTime(), TDateTime::fromDate(QDate(2026, 3, 1))), QList<qint64>({1, 5}));
    // With both ends open nothing is filtered out.
    EXPECT_EQ(byPeriod(TDateTime(), TDateTime()), QList<qint64>({1, 2, 3, 4, 5}));
}

// The outer join of the article in the rows with document data, by the
// session's database kind: only Oracle gets its "(+)" form.
TEST_F(BalanceTest, TheDocumentDataJoinFollowsTheDialect)
{
    struct Case
    {
        TSQLDialect::Kind kind;
        bool oracleForm;
    };
    for (const Case &c : {Case{TSQLDialect::InterBase, false}, Case{TSQLDialect::Generic, false},
                          Case{TSQLDialect::MSSQL, false}, Case{TSQLDialect::Oracle, true}}) {
        // Only the text of the statement is built here, so the form for each kind can be checked
        // without a server of that kind.
        const QString sql = TSQLBalance::DocDataSelect(*TSQLDialect::Create(c.kind));
        EXPECT_EQ(sql.contains(QStringLiteral("(+)")), c.oracleForm) << int(c.kind);
        // The standard join and the "(+)" form exclude each other: each statement must have
        // exactly one of them.
        EXPECT_EQ(sql.contains(QStringLiteral("left outer join fin_article fa on fa.fin_article_id = "
                                              "pdd.fin_article_id")),
                  !c.oracleForm)
            << int(c.kind);
        EXPECT_TRUE(sql.contains(QStringLiteral("pd.contract_id"))) << int(c.kind);
    }
}

// The finders through the primary documents, on Firebird.
TEST_F(BalanceTest, RowsWithDocumentData)
{
    // The primary documents' tables as far as these finders read them, when
    // the program has not made them.
    if (Scalar(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'FIN_PRIMARY_DOC'"))
            .toInt() == 0) {
        // Only the columns used by the finders, and no foreign keys. When the tables already exist
        // they are left as they are.
        Direct(QStringLiteral("create table fin_primary_doc (primary_doc_id numeric(18,0) not null primary key, "
                              "doc_id numeric(18,0), contract_id numeric(18,0), flow_process_in_id numeric(18,0))"));
        Direct(QStringLiteral("create table fin_primary_doc_detail (primary_doc_detail_id numeric(18,0) not null "
                              "primary key, primary_doc_id numeric(18,0), fin_article_id numeric(18,0))"));
    }
    TpdBalanceArticle *a = Account(QStringLiteral("62"), 1);
    TpdBalanceArticle *b = Account(QStringLiteral("90"), 2);
    auto *article = New<TpdArticle>();
    article->SetKod(QStringLiteral("1"));
    article->SetName(QStringLiteral("Выручка"));
    article->SetShortName(QStringLiteral("ВЫР"));
    article->Save();
    const TObjectID org = NewOrg(QStringLiteral("Покупатель"))->GetID();
    // The inserts below refer to the accounts, the article and the organisation.
    session->Commit();
    // The documents' contracts and processes, which the program's tables refer to.
    for (int id : {31, 32})
        Direct(QStringLiteral("insert into fin_Contract (Contract_id, type_zap) values (%1, 2)").arg(id));
    // One argument fills both places, so process 41 gets the code P41.
    for (int id : {41, 42})
        Direct(QStringLiteral("insert into flow_process_in (id, Kod) values (%1, 'P%1')").arg(id));
    Direct(QStringLiteral("insert into fin_primary_doc (primary_doc_id, doc_id, contract_id, flow_process_in_id) "
                          "values (1, 900, 31, 41)"));
    Direct(QStringLiteral("insert into fin_primary_doc (primary_doc_id, doc_id, contract_id, flow_process_in_id) "
                          "values (2, 901, 32, 42)"));
    // Line 11 has an article, line 12 none (the outer join keeps it).
    Direct(QStringLiteral("insert into fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id, fin_article_id) "
                          "values (11, 1, %1)")
               .arg(IDToStr(article->GetID())));
    Direct(QStringLiteral("insert into fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id) values (12, 1)"));
    Direct(QStringLiteral("insert into fin_primary_doc_detail (primary_doc_detail_id, primary_doc_id) values (21, 2)"));
    // Row 1 has accounts on both sides, row 2 only a debit and row 3 only a credit one. Row 3 is
    // also the only one without an organisation and the only one dated in April, so each filter
    // below has something to leave out.
    Seed({1, 11, a->GetID(), b->GetID(), 10, 10, "2026-03-02", TObjectID(), org});
    Seed({2, 12, a->GetID(), TObjectID(), 20, 0, "2026-03-03", TObjectID(), org});
    Seed({3, 21, TObjectID(), b->GetID(), 0, 30, "2026-04-03"});
    session->Commit();

    // Runs one finder and returns its rows as objects of the extended class, which has the
    // properties for the process and the article name besides those of a plain row.
    const auto select = [&](const std::function<void(IDMBalance *)> &open) {
        return TFWPtr<TpdBalanceList>(CreateListFromMapper<IDMBalance, TpdBalanceList>(
            session, &TpdBalanceExt::Class(), [&](IDMBalance *m) { open(m); }));
    };
    // Empty filters let all rows through, also those whose line has no article.
    TFWPtr<TpdBalanceList> all = select([](IDMBalance *m) { m->SelectWithDocData(QString(), {}, {}, {}, {}); });
    ASSERT_EQ(all->GetCount(), 3);
    QStringList seen;
    for (int i = 0; i < all->GetCount(); ++i) {
        auto *row = dynamic_cast<TpdBalanceExt *>(all->Item(i));
        ASSERT_TRUE(row);
        // The rows of this query carry no identifier of their own, so the checks below tell them
        // apart by their document line.
        EXPECT_FALSE(row->HasID());
        seen << QStringLiteral("%1:%2:%3:%4")
                    .arg(row->PrimaryDocDetailID().toInt())
                    .arg(row->ContractID().toInt())
                    .arg(row->FlowProcessInID().toInt())
                    .arg(row->FinArticleName());
    }
    seen.sort();
    EXPECT_EQ(seen, QStringList({"11:31:41:ВЫР", "12:31:41:", "21:32:42:"}));

    // Does for document lines what IDs does for identifiers, as these rows have none.
    const auto details = [](TpdBalanceList *list) {
        QList<qint64> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->Item(i)->PrimaryDocDetailID().toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // Row 3 has no organisation and drops out.
    EXPECT_EQ(details(select([&](IDMBalance *m) { m->SelectWithDocData(QString(), IDToStr(org), {}, {}, {}); }).get()),
              QList<qint64>({11, 12}));
    EXPECT_EQ(details(select([&](IDMBalance *m) {
                          // The filters are combined: account 90 is on the credit side of rows 1
                          // and 3, and contract 32 leaves only the row of document 2.
                          m->SelectWithDocData(QString(), {}, IDToStr(b->GetID()), {}, QStringLiteral("32"));
                      }).get()),
              QList<qint64>({21}));
    EXPECT_EQ(details(select([&](IDMBalance *m) {
                          // The condition may use the alias of the joined article. Rows without an
                          // article have null there, so the comparison drops them.
                          m->SelectWithDocData(QStringLiteral("fa.short_name = 'ВЫР'"), {}, {}, {}, {});
                      }).get()),
              QList<qint64>({11}));
    EXPECT_EQ(details(select([&](IDMBalance *m) {
                          // The period leaves out row 3 of April, and the other two both have
                          // account 62 on the debit side.
                          m->SelectWithDocDataInPeriod(TDateTime::fromDate(QDate(2026, 3, 1)),
                                                       TDateTime::fromDate(QDate(2026, 3, 31)), {}, {},
                                                       IDToStr(a->GetID()));
                      }).get()),
              QList<qint64>({11, 12}));

    // The rows of a primary document and of a source document.
    EXPECT_EQ(IDs(select([](IDMBalance *m) { m->SelectByPrimaryDoc(TObjectID::fromInt(1)); }).get()),
              QList<qint64>({1, 2}));
    // The number is that of the source document, which is not the key of the primary document: 901
    // leads to primary document 2 and from there to row 3.
    EXPECT_EQ(IDs(select([](IDMBalance *m) { m->SelectBySourceDoc(TObjectID::fromInt(901)); }).get()),
              QList<qint64>({3}));
    // By period and accounts: the given list, or the accounts bound to node 12024.
    EXPECT_EQ(IDs(select([&](IDMBalance *m) {
                      // Account 90 is on the credit side of both rows found.
                      m->SelectByPeriodAndAccounts(TDateTime::fromDate(QDate(2026, 1, 1)),
                                                   TDateTime::fromDate(QDate(2026, 12, 31)), IDToStr(b->GetID()),
                                                   QString());
                  }).get()),
              QList<qint64>({1, 3}));
    // Without a list the accounts bound to the node are used. Nothing is bound yet, so the result
    // is empty and not all rows.
    EXPECT_EQ(IDs(select([&](IDMBalance *m) {
                      m->SelectByPeriodAndAccounts(TDateTime::fromDate(QDate(2026, 1, 1)),
                                                   TDateTime::fromDate(QDate(2026, 12, 31)), QString(), QString());
                  }).get()),
              QList<qint64>());
    // Binds account 62 to the node, which is the only change before the same finder is called
    // again.
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, balance_article_id, num_tree) "
                          "values (1, %1, 12024)")
               .arg(IDToStr(a->GetID())));
    session->Commit();
    EXPECT_EQ(IDs(select([&](IDMBalance *m) {
                      // The binding now admits rows 1 and 2 with debits of 10 and 20, and the
                      // condition keeps the second. In this query the balance table has the alias
                      // "a", which a condition has to use.
                      m->SelectByPeriodAndAccounts(TDateTime::fromDate(QDate(2026, 1, 1)),
                                                   TDateTime::fromDate(QDate(2026, 12, 31)), QString(),
                                                   QStringLiteral("a.psum_sr > 15"));
                  }).get()),
              QList<qint64>({2}));
}

// The texts of the contract and of the appendix come from the contracts
// unit; an appendix shows its parent contract's texts as the contract's.
TEST_F(BalanceTest, ContractTextsOfTheRowAndOfItsAppendix)
{
    // Answers with the name of the text asked for and the identifier it was asked about, so an
    // expected value such as "GetInfoText:602" tells both at once.
    const auto asked = [](TDMSession *, TObjectID id, TContractText text) {
        return ContractTextName(text) + QLatin1Char(':') + IDToStr(id);
    };
    struct Case
    {
        qint64 contract, enclosure;
        // With an appendix, the info and report texts of the contract are asked from the appendix
        // 602 as its parent's texts, while the contract's name still comes from 601. Without one,
        // all the texts of the appendix are empty.
        const char *info, *enclosureInfo, *report, *enclosureReport, *name, *enclosureName;
    };
    const Case cases[] = {
        {601, 0, "ContractInfo:601", "", "GetInfoText:601", "", "ContractName:601", ""},
        {601, 602, "GetParentNumberInfo:602", "EnclosureOnlyInfo:602", "GetParentInfoText:602", "GetInfoText:602",
         "ContractName:601", "ContractEnclosureName:602"},
        {0, 0, "", "", "", "", "", ""},
    };
    // The new source is installed while the guard is being made, and the former one it returns is
    // kept for the way out. So it is put back however the test ends, and later tests do not get
    // these answers.
    auto reset = qScopeGuard([installed = SetContractTextSource(asked)] { SetContractTextSource(installed); });
    for (const Case &c : cases) {
        TFWPtr<TpdBalanceExt> row(TFWObject::Create<TpdBalanceExt>(session));
        // Identifiers of 0 stand for no contract and no appendix; the last case expects empty
        // texts without the source being asked.
        row->SetContractID(TObjectID::fromInt(c.contract));
        row->SetEnclosureID(TObjectID::fromInt(c.enclosure));
        EXPECT_EQ(row->ContractInfo(), QString::fromLatin1(c.info)) << c.contract << "/" << c.enclosure;
        EXPECT_EQ(row->EnclosureInfo(), QString::fromLatin1(c.enclosureInfo)) << c.contract << "/" << c.enclosure;
        EXPECT_EQ(row->ContractInfoReport(), QString::fromLatin1(c.report)) << c.contract << "/" << c.enclosure;
        EXPECT_EQ(row->EnclosureInfoReport(), QString::fromLatin1(c.enclosureReport))
            << c.contract << "/" << c.enclosure;
        EXPECT_EQ(row->ContractName(), QString::fromLatin1(c.name)) << c.contract << "/" << c.enclosure;
        EXPECT_EQ(row->EnclosureName(), QString::fromLatin1(c.enclosureName)) << c.contract << "/" << c.enclosure;
    }
    // Without a source a missing contract class gives no text.
    SetContractTextSource({});
    // Checked only where the contract class is not registered, since a registered class could give
    // an object and a text of its own.
    if (!FindPDClass(QStringLiteral("TpdContract"))) {
        TFWPtr<TpdBalance> row(TFWObject::Create<TpdBalance>(session));
        row->SetContractID(TObjectID::fromInt(601));
        EXPECT_EQ(row->ContractInfo(), QString());
        EXPECT_EQ(row->Contract(), nullptr);
    }
}

// A result row of a report query fills the extended row's own columns when
// the result has them; the closing sums leave the row unmodified.
TEST_F(BalanceTest, ExtendedRowsReadTheColumnsTheResultHas)
{
    TpdBalanceArticle *a = Account(QStringLiteral("41"), 1);
    session->Commit();
    Seed({1, 11, a->GetID(), TObjectID(), 10, 0});
    Seed({2, 12, TObjectID(), a->GetID(), 0, 20});
    session->Commit();
    const auto load = [&](const QString &sql) {
        TFWPtr<TpdBalanceList> list(TFWObject::Create<TpdBalanceList>(session));
        IDMInterface *dm = list->GetDMInterface(&TpdBalanceExt::Class());
        dm->OpenQuery(sql, QString());
        list->LoadItems(&TpdBalanceExt::Class(), dm);
        list->Sort(QStringLiteral("PrimaryDocDetailID"), false);
        return list;
    };
    // The added columns are constants, apart from the account, which repeats the debit account of
    // the row. In the first row that is account 41.
    TFWPtr<TpdBalanceList> full =
        load(QStringLiteral("select b.*, 3 as priznak, 777 as flow_process_in_id, b.balance_article_sr_id as "
                            "balance_article_id, 12.5 as sum_debet_beg, 7.25 as sum_kredit_beg from fin_balance b"));
    ASSERT_EQ(full->GetCount(), 2);
    auto *row = dynamic_cast<TpdBalanceExt *>(full->Item(0));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Priznak(), 3);
    EXPECT_EQ(row->FlowProcessInID(), TObjectID::fromInt(777));
    EXPECT_EQ(row->BalanceArticleID(), a->GetID());
    // The name is looked up from the account's identifier; the result has no column for it.
    EXPECT_EQ(row->BalanceArticleName(), a->ShortName());
    EXPECT_DOUBLE_EQ(row->SumDebetBeg(), 12.5);
    EXPECT_DOUBLE_EQ(row->SumKreditBeg(), 7.25);
    EXPECT_DOUBLE_EQ(row->PSumSr(), 10);
    // The extended columns are filled without marking the row, just like the table's own.
    EXPECT_FALSE(row->GetModified());
    // Closing sums are worked out for a report after loading, so setting them must not make the
    // row look edited. The turnover setter below does mark it.
    row->SetSumDebetEnd(1);
    row->SetSumKreditEnd(2);
    EXPECT_FALSE(row->GetModified());
    EXPECT_DOUBLE_EQ(row->SumKreditEnd(), 2);
    row->SetSumDebetOborot(3);
    EXPECT_TRUE(row->GetModified());

    // The same class read from a result without the added columns: they keep 0 or an empty
    // identifier, and the ordinary columns are still filled.
    TFWPtr<TpdBalanceList> plain = load(QStringLiteral("select * from fin_balance"));
    ASSERT_EQ(plain->GetCount(), 2);
    auto *second = dynamic_cast<TpdBalanceExt *>(plain->Item(1));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Priznak(), 0);
    EXPECT_TRUE(second->FlowProcessInID().isNull());
    EXPECT_DOUBLE_EQ(second->SumDebetBeg(), 0);
    EXPECT_DOUBLE_EQ(second->PSumOb(), 20);
}
