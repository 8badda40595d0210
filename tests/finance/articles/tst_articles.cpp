// Financial articles: codes of new children, the sign as stored, the look-up
// by code, the report columns and the lists of the budget and of income.

#include "fin_fixture.h"

#include "articles/fin_article.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi_books.h"
#include "sql/sql_object.h"

namespace {

// Fixture that writes articles through their class and reads them back either as fresh objects or
// as raw column values, so a test can tell what an object holds from what the table holds.
class ArticleTest : public FinTest
{
protected:
    // Saves at once, so the returned article has an identifier and can be the parent of the next
    // one. A typeZap of 1 makes a folder in these tests and the default 0 an ordinary article.
    // Nothing is committed here; tests that go on to query the table commit themselves.
    TpdArticle *NewArticle(const QString &kod, const QString &name, int typeZap = 0, TObjectID parent = TObjectID(),
                           int sign = 0)
    {
        auto *article = New<TpdArticle>();
        article->SetKod(kod);
        article->SetName(name);
        article->SetTypeZap(typeZap);
        article->SetParentId(parent);
        article->SetSign(sign);
        article->Save();
        return article;
    }

    TpdArticle *Loaded(TObjectID id) { return TPDObject::CreateById<TpdArticle>(session, id); }

    // Commits first so that the query sees the saved row. A null column comes back as the text
    // NULL, which keeps it apart from a stored 0.
    QString Znak(TObjectID id)
    {
        session->Commit();
        const QVariant value =
            Scalar(QStringLiteral("select znak from fin_article where fin_article_id = %1").arg(IDToStr(id)));
        return value.isNull() ? QStringLiteral("NULL") : value.toString();
    }

    // Keeps the order of the list, so a caller can check the order too. The cast is unchecked: the
    // list must hold articles only.
    static QStringList Kods(TPDList *list)
    {
        QStringList kods;
        for (int i = 0; i < list->GetCount(); ++i)
            kods << static_cast<TpdArticle *>(list->GetItem(i))->Kod();
        return kods;
    }
};

} // namespace

TEST_F(ArticleTest, ANewDatabaseHasTheBookNode)
{
    // In SQL one null part makes the whole concatenation null, so this single comparison also
    // proves that all three columns are filled.
    EXPECT_EQ(
        Scalar(QStringLiteral("select form || '|' || dll || '|' || parent_id from tree where num = 12015")).toString(),
        QStringLiteral("TFormFinArticle|finance|") + QString::number(ReferenceBooksFolderID));
}

TEST_F(ArticleTest, TheNextCodeOfAFolderFollowsItsLargestTail)
{
    struct Case
    {
        const char *name;
        const char *folder;
        QStringList children;
        const char *next;
    };
    // The next code is the folder's code, a colon and the largest tail plus one, padded to two
    // digits. The tail is the text after the last dot or colon: "4.9:2" has tail 2, so 3 follows
    // and not 10. A folder without children starts at 02, while a child whose tail is no number
    // counts as 0 and gives 01.
    const Case cases[] = {
        {"empty folder", "4", {}, "4:02"},
        {"largest tail plus one", "4", {"4:01", "4:12"}, "4:13"},
        {"tails 1 and 3", "4", {"4:01", "4:03"}, "4:04"},
        {"a dot counts as a colon", "4", {"4.7"}, "4:08"},
        {"a letter tail counts as 0", "4", {"4:b"}, "4:01"},
        {"the last separator wins", "4", {"4.9:2"}, "4:03"},
        {"two digits become three", "1", {"1:09", "1:99"}, "1:100"},
        {"a folder without code", "", {"3", "9"}, "10"},
        {"an empty folder without code", "", {}, "02"},
    };
    for (const Case &c : cases) {
        TpdArticle *folder = NewArticle(QString::fromLatin1(c.folder), QStringLiteral("F"), 1);
        // Folders of earlier cases stay in the table and several share the code "4", so children
        // have to be found by their parent's identifier. Otherwise the 4:12 of the second case
        // would turn the 4:04 of the third into 4:13.
        for (const QString &child : c.children)
            NewArticle(child, QStringLiteral("C"), 0, folder->GetID());
        // The folder is loaded again after its children were saved, so the answer comes from the
        // stored rows.
        EXPECT_EQ(Loaded(folder->GetID())->NextChildKod(), QString::fromLatin1(c.next)) << c.name;
    }
}

TEST_F(ArticleTest, TheSignIsOneValueAndAnUnsetSignIsStoredAsNull)
{
    TpdArticle *income = NewArticle(QStringLiteral("1:01"), QStringLiteral("Выручка"));
    // The words for income and expense stand for 1 and -1; the number is what reaches the column.
    income->SetSignStr(QStringLiteral("доход"));
    EXPECT_EQ(income->Sign(), 1);
    income->Save();
    EXPECT_EQ(Znak(income->GetID()), QStringLiteral("1"));

    income->SetSign(-1);
    EXPECT_EQ(income->SignStr(), QStringLiteral("расход"));
    income->Save();
    EXPECT_EQ(Znak(income->GetID()), QStringLiteral("-1"));

    // An empty text clears the sign: the object reports 0, but the column gets null and not 0.
    income->SetSignStr(QString());
    EXPECT_EQ(income->Sign(), 0);
    income->Save();
    EXPECT_EQ(Znak(income->GetID()), QStringLiteral("NULL"));
    EXPECT_EQ(Loaded(income->GetID())->SignStr(), QString());

    // A stored value that is neither 1 nor -1 gives no sign.
    Direct(QStringLiteral("update fin_article set znak = 5 where fin_article_id = %1").arg(IDToStr(income->GetID())));
    // The 5 was written past the class, so the row has to be loaded again before the getters can
    // show how it is read.
    session->Commit();
    TpdArticle *odd = Loaded(income->GetID());
    EXPECT_EQ(odd->Sign(), 0);
    EXPECT_EQ(odd->SignStr(), QString());
}

TEST_F(ArticleTest, ALookUpByCodeIgnoresCaseAndNeverFindsAFolder)
{
    // The folder's code differs from the "a" asked for below only in case, so a look-up that took
    // folders into account would find it.
    TpdArticle *folder = NewArticle(QStringLiteral("A"), QStringLiteral("Папка"), 1);
    NewArticle(QStringLiteral("a:0б"), QStringLiteral("Ремонт"), 0, folder->GetID(), -1);
    session->Commit();

    auto *found = New<TpdArticle>();
    // Both the Latin and the Cyrillic letter differ in case from the stored code, so ignoring case
    // has to work beyond ASCII.
    EXPECT_TRUE(found->LoadByKod(QStringLiteral("A:0Б")));
    EXPECT_EQ(found->Name(), QStringLiteral("Ремонт"));
    EXPECT_TRUE(New<TpdArticle>()->LoadByKeyValue(QStringLiteral("a:0б")));
    EXPECT_FALSE(New<TpdArticle>()->LoadByKod(QStringLiteral("a")));
    auto *missing = New<TpdArticle>();
    // The quotes are part of the code looked for. No article has such a code, and the object stays
    // without an identifier.
    EXPECT_FALSE(missing->LoadByKod(QStringLiteral("x' or '1'='1")));
    EXPECT_FALSE(missing->HasID());

    // After a look-up the object holds the code as stored, not in the spelling it was asked for.
    EXPECT_EQ(found->GetKeyValue().toString(), QStringLiteral("a:0б"));
    EXPECT_EQ(found->GetDisplayText(), QStringLiteral("a:0б Ремонт"));
    EXPECT_EQ(TpdArticle::GetTreeNodeID(), 12015);
    EXPECT_EQ(TpdArticle::GetClassCaption(), QStringLiteral("Финансовые статьи"));
}

TEST_F(ArticleTest, ReportColumnsAreReadOnlyWhenTheResultHasThem)
{
    NewArticle(QStringLiteral("1:01"), QStringLiteral("Выручка"), 0, TObjectID(), 1);
    session->Commit();
    auto *dm = dynamic_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&TpdArticle::Class()));
    ASSERT_NE(dm, nullptr);

    // The casts give the added columns fixed types. They exist only in this result, not in the
    // article table.
    OpenSelect(dm,
               QStringLiteral("select a.*, cast(100.5 as double precision) as SumBank, cast(20 as double precision) "
                              "as SumKassa, cast(12 as double precision) as DocNum, timestamp '2024-03-05 10:20:30' "
                              "as DocDat, cast('Приход' as varchar(20)) as DocProcessName, cast('прим' as "
                              "varchar(20)) as rem from fin_article a"),
               {});
    TFWPtr<TpdArticleList> report(TFWObject::Create<TpdArticleList>(session));
    report->LoadItems(&TpdArticle::Class(), dm);
    ASSERT_EQ(report->GetCount(), 1);
    TpdArticle *row = report->Item(0);
    EXPECT_EQ(row->SignStr(), QStringLiteral("доход"));
    // The total is the bank sum plus the cash sum: 100.5 + 20 = 120.5.
    EXPECT_DOUBLE_EQ(row->Total(), 120.5);
    EXPECT_EQ(row->Rem(), QStringLiteral("прим"));
    // The number arrives as a double but is shown without decimals, and the process name goes on a
    // second line.
    EXPECT_EQ(row->FlowProcessName(), QStringLiteral("№ 12 от 05.03.2024 10:20:30\r\nПриход"));

    // The same mapper now opens a result without the added columns. Loading must not fail on them:
    // the total stays 0 while the article's own columns are read as before.
    OpenSelect(dm, dm->GetSelectAllSQL(), {});
    TFWPtr<TpdArticleList> plain(TFWObject::Create<TpdArticleList>(session));
    plain->LoadItems(&TpdArticle::Class(), dm);
    ASSERT_EQ(plain->GetCount(), 1);
    EXPECT_DOUBLE_EQ(plain->Item(0)->Total(), 0);
    EXPECT_EQ(plain->Item(0)->Name(), QStringLiteral("Выручка"));
}

TEST_F(ArticleTest, TheBudgetAndIncomeListsPickTheirArticles)
{
    TpdArticle *root = NewArticle(QStringLiteral("1"), QStringLiteral("Все"), 1);
    TpdArticle *other = NewArticle(QStringLiteral("2"), QStringLiteral("Другие"), 1);
    // Saved before 1:01 on purpose of the order check below: the income list must come out by
    // code, not in the order of saving.
    TpdArticle *sales = NewArticle(QStringLiteral("1:02"), QStringLiteral("Продажи"), 0, root->GetID(), 1);
    NewArticle(QStringLiteral("1:01"), QStringLiteral("Аренда"), 0, root->GetID(), 1);
    NewArticle(QStringLiteral("1:03"), QStringLiteral("Налоги"), 0, root->GetID(), -1);
    NewArticle(QStringLiteral("1:04"), QStringLiteral("Прочее"), 0, root->GetID());
    NewArticle(QStringLiteral("2:01"), QStringLiteral("Проценты"), 0, other->GetID(), 1);
    session->Commit();
    // One ordinary article and one folder are put into the budget, by their identifiers.
    Direct(QStringLiteral("insert into fin_budget_article_service (fin_budget_article_service_id, fin_article_id) "
                          "values (1, %1)")
               .arg(IDToStr(sales->GetID())));
    Direct(QStringLiteral("insert into fin_budget_article_service (fin_budget_article_service_id, fin_article_id) "
                          "values (2, %1)")
               .arg(IDToStr(other->GetID())));
    session->Commit();

    TFWPtr<TpdArticleList> income(TpdArticleList::CreateIncomeOfParent(session, root->GetID()));
    // 1:03 has the sign -1, 1:04 has none and 2:01 lies in another folder, which leaves two of the
    // articles.
    EXPECT_EQ(Kods(income.get()), QStringList({"1:01", "1:02"}));
    TFWPtr<TpdArticleList> notInBudget(TpdArticleList::CreateNotInBudget(session));
    QStringList kods = Kods(notInBudget.get());
    kods.sort();
    // Of the seven articles only 1:02 and 2 are missing. 2:01 stays although its folder is in the
    // budget: the exclusion does not reach down to children. The codes are sorted first, as the
    // order of this list is not checked.
    EXPECT_EQ(kods, QStringList({"1", "1:01", "1:03", "1:04", "2:01"}));
}
