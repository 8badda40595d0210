#include "accounts/acc_fixture.h"

#include "operations/fin_connected_filter.h"

// A new database has the table as the mapper declares it; the class is
// registered with its caption.
TEST_F(AccTest, ConnectedFiltersHaveTheirTableAndCaption)
{
    EXPECT_EQ(StructureProposals(TpdConnectedFilter::Class()), QStringList());
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdConnectedFilter")), QStringLiteral("!"));
    // The article finders' columns are there beside the mapped ones.
    Direct(QStringLiteral("insert into fin_connected_filter (fin_connected_filter_id, fin_article_id, "
                          "filter_fin_article_id) values (99, 5, 6)"));
    EXPECT_EQ(Scalar(QStringLiteral("select filter_fin_article_id from fin_connected_filter where "
                                    "fin_connected_filter_id = 99"))
                  .toInt(),
              6);
}

// Accounts bound to tree numbers are stored and found by their number; the
// texts come from the account and stay empty when it is gone.
TEST_F(AccTest, ConnectedFiltersBindAccountsToTreeNumbers)
{
    auto *cash = NewAccount(QStringLiteral("50"), QStringLiteral("Касса"));
    cash->SetTypeBalName(TpdBalanceArticle::TypeBalNames().value(1));
    cash->Save();
    auto *bank = NewAccount(QStringLiteral("51"), QStringLiteral("Расчетный счет"));
    const auto bind = [&](TpdBalanceArticle *account, int num) {
        auto *filter = New<TpdConnectedFilter>();
        filter->SetArticle(account);
        filter->SetNumTree(num);
        filter->Save();
        return filter->GetID();
    };
    const TObjectID cashFilter = bind(cash, 12024);
    bind(bank, 12024);
    bind(bank, 12025);
    const TObjectID gone = bind(NewAccount(QStringLiteral("99")), 12030);

    TFWPtr<TpdConnectedFilterList> bound(TpdConnectedFilterList::CreateByNumTree(session, 12024));
    QStringList kods;
    for (int i = 0; i < bound->GetCount(); ++i)
        kods << bound->Item(i)->Kod();
    kods.sort();
    EXPECT_EQ(kods, QStringList({"50", "51"}));

    session->Commit();
    Direct(QStringLiteral("delete from fin_balance_article where kod = '99'"));
    session->Commit(); // no cached copies
    struct Case
    {
        TObjectID id;
        const char *name, *kod;
        QString typeBal;
        int num;
    };
    for (const Case &c : {Case{cashFilter, "Касса", "50", TpdBalanceArticle::TypeBalNames().value(1), 12024},
                          Case{gone, "", "", QString(), 12030}}) {
        TFWPtr<TpdConnectedFilter> read(TPDObject::CreateById<TpdConnectedFilter>(session, c.id));
        EXPECT_EQ(read->Name(), QString::fromUtf8(c.name));
        EXPECT_EQ(read->Kod(), QString::fromUtf8(c.kod));
        EXPECT_EQ(read->TypeBalName(), c.typeBal);
        EXPECT_EQ(read->NumTree(), c.num);
    }

    // No account: the identifier is 0.
    TFWPtr<TpdConnectedFilter> cleared(TPDObject::CreateById<TpdConnectedFilter>(session, cashFilter));
    cleared->SetArticle(nullptr);
    EXPECT_TRUE(cleared->ArticleId().isNull());
    EXPECT_EQ(cleared->Name(), QString());
}
