/*
 * Tests the setting that links a revalued account to its two counterpart accounts and an analytics
 * kind. A setting is saved, then found again through CreateByArticle by the identifier of its
 * account, so each check after that reads stored values. The analytics kind is a view of an
 * integer flag, and the second test follows both through setters, saving and loading.
 */
#include "balance/balance_fixture.h"

#include "fw_ptr.h"
#include "kursrazn/fin_kurs_razn_service.h"

using KursRaznServiceTest = BalanceTest;

// The stored setting is found by its account and read back column by column;
// an account without one gives identifiers 0.
TEST_F(KursRaznServiceTest, SettingIsFoundByItsAccount)
{
    TpdBalanceArticle *revalued = Account(QStringLiteral("52"), 1);
    TpdBalanceArticle *gain = Account(QStringLiteral("91.1"), 2);
    TpdBalanceArticle *loss = Account(QStringLiteral("91.2"), 1);
    TpdBalanceArticle *other = Account(QStringLiteral("50"), 1);
    auto setting = MakeOwned(New<TpdFinKursRaznService>());
    setting->SetBalanceArticleId(revalued->GetID());
    setting->SetBalanceArticleSrId(gain->GetID());
    setting->SetBalanceArticleObId(loss->GetID());
    setting->SetInfo(QStringLiteral("Валютный счет"));
    setting->SetPrAnalitic(TTypeCalc::tcFull);
    setting->Save();
    session->Commit();
    // The kind is stored as an integer, with tcFull as 1.
    EXPECT_EQ(Scalar(QStringLiteral("select pr_analit from fin_kurs_razn_service")).toInt(), 1);

    // The lookup builds a separate object, so equal values prove the round trip through the
    // database.
    auto found = MakeOwned(TpdFinKursRaznService::CreateByArticle(revalued->GetID(), session));
    EXPECT_EQ(found->GetID(), setting->GetID());
    EXPECT_EQ(found->BalanceArticleSrId(), gain->GetID());
    EXPECT_EQ(found->BalanceArticleObId(), loss->GetID());
    EXPECT_EQ(found->Info(), QStringLiteral("Валютный счет"));
    EXPECT_EQ(found->PrAnalitic(), TTypeCalc::tcFull);
    // The setting was given identifiers only; codes, names and the balance type come from the
    // accounts they point to. "Актив" belongs to account 52, created with type 1.
    EXPECT_EQ(found->BalArtKod(), QStringLiteral("52"));
    EXPECT_EQ(found->BalArtSrName(), gain->ShortName());
    EXPECT_EQ(found->BalArtObName(), loss->ShortName());
    EXPECT_EQ(found->TypeBalName(), QStringLiteral("Актив"));
    EXPECT_FALSE(found->GetModified());

    // A lookup without a match still returns an object, so a caller has to ask HasID() and cannot
    // rely on a null pointer.
    auto none = MakeOwned(TpdFinKursRaznService::CreateByArticle(other->GetID(), session));
    EXPECT_FALSE(none->HasID());
    EXPECT_TRUE(none->BalanceArticleSrId().isNull());
    EXPECT_TRUE(none->BalanceArticleObId().isNull());
    EXPECT_EQ(none->PrAnalitic(), TTypeCalc::tcBrief);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdFinKursRaznService")), QStringLiteral("Сервис курсовой разницы"));
}

// The stored flag and the analytics kind move together; any stored value
// but 1 reads as brief, and only a change marks the setting modified.
TEST_F(KursRaznServiceTest, AnalyticsKindAndItsStoredFlagMoveTogether)
{
    auto setting = MakeOwned(New<TpdFinKursRaznService>());
    // Clears the flag first, so that the next check sees the effect of the setter alone. A new
    // setting is already brief, hence no change.
    setting->SetModified(false);
    setting->SetPrAnalitic(TTypeCalc::tcBrief);
    EXPECT_FALSE(setting->GetModified());
    setting->SetPrAnalitic(TTypeCalc::tcFull);
    EXPECT_EQ(setting->PrAnalit(), 1);
    EXPECT_TRUE(setting->GetModified());
    setting->SetModified(false);
    setting->SetPrAnalit(1);
    EXPECT_FALSE(setting->GetModified());
    // The raw 2 is kept as it is and only its reading falls back to brief. Saving and loading
    // below must return 2, not a normalised 0.
    setting->SetPrAnalit(2);
    EXPECT_EQ(setting->PrAnalitic(), TTypeCalc::tcBrief);
    setting->SetBalanceArticleId(Account(QStringLiteral("52"), 1)->GetID());
    setting->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select pr_analit from fin_kurs_razn_service")).toInt(), 2);
    auto read = MakeOwned(TpdFinKursRaznService::CreateByArticle(setting->BalanceArticleId(), session));
    EXPECT_EQ(read->PrAnalit(), 2);
    EXPECT_EQ(read->PrAnalitic(), TTypeCalc::tcBrief);
    // The kind already reads as brief, yet the flag goes from 2 to 0: setting the kind writes its
    // own flag value even if the kind looks the same.
    setting->SetPrAnalitic(TTypeCalc::tcBrief);
    EXPECT_EQ(setting->PrAnalit(), 0);
}
