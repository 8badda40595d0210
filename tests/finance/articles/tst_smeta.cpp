// The expense budget: sums by index, the duplicate check, the last year and
// its copy into the next, the year and code setters and the save order.

#include "fin_fixture.h"

#include "articles/fin_smeta.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "ref_fixture.h"

namespace {

// Fixture that makes the articles a budget row refers to, the rows themselves, and reads single
// values back with plain SQL. A budget row is identified for the user by year, article and
// currency, so the helpers take just these and two of the four sums.
class SmetaTest : public FinTest
{
protected:
    TObjectID Article(const QString &kod, const QString &name)
    {
        auto *article = New<TpdArticle>();
        article->SetKod(kod);
        article->SetName(name);
        article->Save();
        return article->GetID();
    }

    // Sets only the first and the fourth sum; the second and third keep the value a new row has.
    // The row is saved but not committed.
    TpdFinSmeta *Row(int year, TObjectID article, TObjectID currency, double q1 = 0, double q4 = 0)
    {
        auto *row = New<TpdFinSmeta>();
        row->SetYear(year);
        row->SetFinArticleID(article);
        row->SetCurrencyID(currency);
        row->SetPSum1(q1);
        row->SetPSum4(q4);
        row->Save();
        return row;
    }

    // Commits before the query so that it reads the saved state.
    QString Stored(const QString &sql)
    {
        session->Commit();
        return Scalar(sql).toString();
    }
};

} // namespace

TEST_F(SmetaTest, SumsByIndexAndTheYearTotal)
{
    auto *row = New<TpdFinSmeta>();
    row->SetPSum1(1);
    row->SetPSum2(20);
    row->SetPSum3(300);
    row->SetPSum4(4000);
    // The table is shifted by one, as the loop starts at -1. Indexes 0 to 3 give the four sums, 4
    // gives their total, and -1 and 5 lie outside and give 0. Each sum fills its own decimal
    // place, so 4321 shows that each was added once.
    const double expected[] = {0, 1, 20, 300, 4000, 4321, 0};
    for (int index = -1; index <= 5; ++index)
        EXPECT_DOUBLE_EQ(row->Sum(index), expected[index + 1]) << index;
    EXPECT_DOUBLE_EQ(row->PSumYear(), 4321);
}

TEST_F(SmetaTest, ARowOfTheSameYearArticleAndCurrencyIsADuplicate)
{
    const TObjectID rent = Article(QStringLiteral("2:01"), QStringLiteral("Аренда"));
    const TObjectID tax = Article(QStringLiteral("2:02"), QStringLiteral("Налоги"));
    TpdFinSmeta *first = Row(2024, rent, BYN, 10);
    // True means that another row has the same key. A saved row does not count itself.
    EXPECT_FALSE(first->Check());

    // Never saved: the check works on the values held by the object. Below, one part of the key is
    // changed at a time and put back before the next.
    auto *same = New<TpdFinSmeta>();
    same->SetYear(2024);
    same->SetFinArticleID(rent);
    same->SetCurrencyID(BYN);
    EXPECT_TRUE(same->Check());
    same->SetCurrencyID(USD);
    EXPECT_FALSE(same->Check());
    same->SetCurrencyID(BYN);
    same->SetFinArticleID(tax);
    EXPECT_FALSE(same->Check());
    same->SetFinArticleID(rent);
    same->SetYear(2025);
    EXPECT_FALSE(same->Check());
}

TEST_F(SmetaTest, AddingABudgetCopiesTheLastYearIntoTheNext)
{
    const TObjectID rent = Article(QStringLiteral("2:01"), QStringLiteral("Аренда"));
    const TObjectID tax = Article(QStringLiteral("2:02"), QStringLiteral("Налоги"));
    // Without any rows the last year is 0.
    EXPECT_EQ(New<TpdFinSmeta>()->LastYear(), 0);
    // An older year that must not be copied; it would show up below as a third row or a wrong sum.
    Row(2023, rent, BYN, 1);
    Row(2024, rent, BYN, 5, 7);
    Row(2024, tax, USD, 9);
    EXPECT_EQ(New<TpdFinSmeta>()->LastYear(), 2024);

    New<TpdFinSmeta>()->CopyLastYear();
    EXPECT_EQ(New<TpdFinSmeta>()->LastYear(), 2025);
    TFWPtr<TpdFinSmetaList> copied(TpdFinSmetaList::CreateByYear(session, 2025));
    QStringList rows;
    for (int i = 0; i < copied->GetCount(); ++i) {
        TpdFinSmeta *row = copied->Item(i);
        // The two codes are filled in by one call, so a percent sign in the first could not be
        // taken for a place marker. The first row reads "2:01|BYN|5|7".
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(row->FinArticleKod(), row->CurrencyKod())
                    .arg(row->PSum1())
                    .arg(row->PSum4());
    }
    rows.sort();
    EXPECT_EQ(rows, QStringList({"2:01|BYN|5|7", "2:02|USD|9|0"}));
    // The rows of 2024 are copied, not moved.
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from fin_smeta where years = 2024")), QStringLiteral("2"));

    TFWPtr<TpdFinSmetaList> byArticle(TpdFinSmetaList::CreateByYearArticle(session, 2025, tax));
    EXPECT_EQ(byArticle->GetCount(), 1);
    TFWPtr<TpdFinSmetaList> byList(
        TpdFinSmetaList::CreateByYearArticles(session, 2024, IDToStr(rent) + QStringLiteral(",") + IDToStr(tax)));
    EXPECT_EQ(byList->GetCount(), 2);
    // The list has to consist of numbers. This text finds no rows, whereas 1=1 taken as a
    // condition would match them.
    TFWPtr<TpdFinSmetaList> injected(
        TpdFinSmetaList::CreateByYearArticles(session, 2024, QStringLiteral("0) or (1=1")));
    EXPECT_EQ(injected->GetCount(), 0);
}

TEST_F(SmetaTest, AYearWithoutADateIsRefused)
{
    auto *row = New<TpdFinSmeta>();
    row->SetYear(2024);
    // Cleared so that the check below can show that a refused year does not mark the row as
    // changed.
    row->SetModified(false);
    // A date has a four-digit year, so 10000 is refused with a message and without an exception,
    // and 9999 is still accepted.
    row->SetYear(10000);
    EXPECT_EQ(row->Year(), 2024);
    EXPECT_FALSE(row->Modified());
    EXPECT_EQ(dialogs.messages, QStringList({QStringLiteral("Ошибка: Некорректный год!")}));
    row->SetYear(9999);
    EXPECT_EQ(row->Year(), 9999);
}

TEST_F(SmetaTest, CodeSettersFindTheirObjectsAndKeepTheOldOnesOnUnknownCodes)
{
    const TObjectID rent = Article(QStringLiteral("2:01"), QStringLiteral("Аренда"));
    session->Commit();
    auto *row = New<TpdFinSmeta>();
    row->SetFinArticleKod(QStringLiteral("2:01"));
    EXPECT_EQ(row->FinArticleID(), rent);
    EXPECT_EQ(row->FinArticleName(), QStringLiteral("Аренда"));
    // An unknown code ends in EAbort, and the row must keep the article it had.
    EXPECT_THROW(row->SetFinArticleKod(QStringLiteral("9'9")), EAbort);
    EXPECT_EQ(row->FinArticleID(), rent);
    // Currency codes are found regardless of case.
    row->SetCurrencyKod(QStringLiteral("usd"));
    EXPECT_EQ(row->CurrencyID(), USD);
    EXPECT_THROW(row->SetCurrencyKod(QStringLiteral("XXX")), EAbort);
    EXPECT_EQ(row->CurrencyID(), USD);
    // An empty code is not looked up: it clears the reference.
    row->SetCurrencyKod(QString());
    EXPECT_TRUE(row->CurrencyID().isNull());
    row->SetFinArticleKod(QString());
    EXPECT_TRUE(row->FinArticleID().isNull());
}

TEST_F(SmetaTest, SavingARowSavesItsLoadedArticleFirst)
{
    const TObjectID rent = Article(QStringLiteral("2:01"), QStringLiteral("Аренда"));
    TpdFinSmeta *row = Row(2024, rent, BYN, 3);
    // The article is changed only through the row that holds it and is never saved by the test
    // itself, so its new name can reach the table only through the row's own save.
    row->FinArticle()->SetName(QStringLiteral("Аренда офиса"));
    row->SetPSum2(8);
    row->Save();
    EXPECT_EQ(Stored(QStringLiteral(
                  "select a.name || '|' || cast(s.p_sum2 as integer) from fin_smeta s join fin_article a on "
                  "a.fin_article_id = s.fin_article_id")),
              QStringLiteral("Аренда офиса|8"));
}
