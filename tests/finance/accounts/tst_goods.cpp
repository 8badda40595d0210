/*
 * Tests goods records, which form a tree of folders and items, and above all how the average cost
 * flag spreads through it. Setting the flag on a folder reaches its descendants for an
 * administrator, while for another user it stays on a folder that has children. An item moved into
 * a folder takes over that folder's flag. The helpers create records without setting off these
 * effects and read the flags back from the table, so the tests compare what is stored rather than
 * what the objects hold.
 */
#include "acc_fixture.h"

namespace {

class GoodsTest : public AccTest
{
protected:
    // Creates and saves one record. typeZap is 1 for the folders and 0 for the items of these
    // tests, and the name doubles as the article number, so a record can later be loaded by the
    // same text.
    TpdTmc *NewTmc(const QString &name, int typeZap, TObjectID parent, const QString &averageCost = QStringLiteral("T"))
    {
        auto *tmc = New<TpdTmc>();
        // Outside loading, setting a parent takes over the folder's flag and setting the flag can
        // spread it. Loading mode keeps both from happening, so the record is stored with exactly
        // the flag passed in.
        tmc->SetLoading(true);
        tmc->SetName(name);
        tmc->SetNum(name);
        tmc->SetTypeZap(typeZap);
        tmc->SetParentId(parent);
        tmc->SetAverageCost(averageCost);
        tmc->SetLoading(false);
        // Marked by hand, so that Save() does not depend on setters having noted a change during
        // loading.
        tmc->SetModified(true);
        tmc->Save();
        return tmc;
    }

    QString CostOf(const QString &name)
    {
        // Saved changes are committed before the table is read.
        session->Commit();
        return Scalar(QStringLiteral("select average_cost from tmc where name = '%1'").arg(name)).toString();
    }

    QString Costs()
    {
        QStringList result;
        // The order fixes the positions in the joined text: store, its two folders, then the three
        // items. T|F|F|F|F|F therefore means that the store alone still has its old flag.
        for (const char *name : {"Склад", "Сырье", "Упаковка", "Мука", "Сахар", "Коробка"})
            result << CostOf(QString::fromUtf8(name));
        return result.join(QLatin1Char('|'));
    }

    // Склад > (Сырье > Мука, Сахар), (Упаковка > Коробка), all "T".
    void BuildTree()
    {
        // Each level is saved before the next one, which needs its identifier as parent.
        store = NewTmc(QStringLiteral("Склад"), 1, TObjectID());
        auto *raw = NewTmc(QStringLiteral("Сырье"), 1, store->GetID());
        auto *pack = NewTmc(QStringLiteral("Упаковка"), 1, store->GetID());
        NewTmc(QStringLiteral("Мука"), 0, raw->GetID());
        NewTmc(QStringLiteral("Сахар"), 0, raw->GetID());
        NewTmc(QStringLiteral("Коробка"), 0, pack->GetID());
    }

    // Null until BuildTree() has run, so a test must call that before using it.
    TpdTmc *store = nullptr;
};

} // namespace

TEST_F(GoodsTest, AnAdministratorsChangeReachesTheWholeSubtree)
{
    SetAdministrator(true);
    BuildTree();
    TFWPtr<TpdTmc> folder(TPDObject::CreateById<TpdTmc>(session, store->GetID()));
    EXPECT_EQ(Costs(), QStringLiteral("T|T|T|T|T|T"));
    folder->SetAverageCost(QStringLiteral("F"));
    // Every child is saved at once; the folder is its caller's to save.
    EXPECT_EQ(Costs(), QStringLiteral("T|F|F|F|F|F"));
    folder->Save();
    EXPECT_EQ(Costs(), QStringLiteral("F|F|F|F|F|F"));
}

TEST_F(GoodsTest, OthersChangeAFolderWithChildrenOnly)
{
    SetAdministrator(false);
    BuildTree();
    TFWPtr<TpdTmc> folder(TPDObject::CreateById<TpdTmc>(session, store->GetID()));
    EXPECT_FALSE(folder->CanPropagateAverageCost());
    folder->SetAverageCost(QStringLiteral("F"));
    folder->Save();
    // The change is saved for the folder itself, and its five descendants keep T.
    EXPECT_EQ(Costs(), QStringLiteral("F|T|T|T|T|T"));

    // An empty folder passes its flag on to whatever moves in; an item never propagates.
    auto *empty = NewTmc(QStringLiteral("Пустая"), 1, TObjectID(), QStringLiteral("F"));
    EXPECT_TRUE(empty->CanPropagateAverageCost());
    TFWPtr<TpdTmc> item(New<TpdTmc>());
    item->SetLoading(true);
    item->SetTypeZap(0);
    item->SetLoading(false);
    EXPECT_FALSE(item->CanPropagateAverageCost());
}

TEST_F(GoodsTest, AMovedItemTakesItsNewFoldersFlagAndLoadingChangesNothing)
{
    SetAdministrator(true);
    BuildTree();
    auto *flagged = NewTmc(QStringLiteral("Весовые"), 1, TObjectID(), QStringLiteral("F"));
    TFWPtr<TpdTmc> flour(New<TpdTmc>());
    // Loading by key works with the name because NewTmc() wrote the same text as the number.
    ASSERT_TRUE(flour->LoadByKeyValue(QStringLiteral("Мука")));
    EXPECT_EQ(flour->AverageCost(), QStringLiteral("T"));
    // This runs outside loading mode, so the move replaces the item's T with the F of its new
    // folder at once, before Save().
    flour->SetParentId(flagged->GetID());
    EXPECT_EQ(flour->AverageCost(), QStringLiteral("F"));
    flour->Save();
    EXPECT_EQ(CostOf(QStringLiteral("Мука")), QStringLiteral("F"));

    // Loading a folder whose stored flag differs from its children's rewrites none of them.
    Direct(QStringLiteral("update tmc set average_cost = 'F' where name = 'Склад'"));
    TFWPtr<TpdTmc> folder(TPDObject::CreateById<TpdTmc>(session, store->GetID()));
    EXPECT_EQ(folder->AverageCost(), QStringLiteral("F"));
    EXPECT_EQ(CostOf(QStringLiteral("Сырье")), QStringLiteral("T"));
}

TEST_F(GoodsTest, GoodsAreFoundByTheirExactArticleNumber)
{
    auto *unit = New<TpdEDIZ>();
    unit->SetKod(QStringLiteral("796"));
    unit->SetNameShort(QStringLiteral("шт"));
    unit->Save();
    auto *account = NewAccount(QStringLiteral("41"));
    auto *item = NewTmc(QStringLiteral("Арт'1"), 0, TObjectID());
    item->SetShortName(QStringLiteral("А1"));
    item->SetEdiz(unit);
    item->SetBalanceArticleID(account->GetID());
    item->Save();

    // A second object is filled from the table, so the checks below see stored values and not
    // those left in item.
    TFWPtr<TpdTmc> found(New<TpdTmc>());
    ASSERT_TRUE(found->LoadByKeyValue(QStringLiteral("Арт'1")));
    EXPECT_EQ(found->GetKeyValue().toString(), QStringLiteral("Арт'1"));
    EXPECT_EQ(found->EdizName(), QStringLiteral("шт"));
    EXPECT_EQ(found->BalanceArticle()->Kod(), QStringLiteral("41"));
    EXPECT_EQ(found->ShortName(), QStringLiteral("А1"));
    // Clearing the unit must clear both its identifier and the name shown for it.
    found->SetEdiz(nullptr);
    EXPECT_TRUE(found->EdizId().isNull());
    EXPECT_EQ(found->EdizName(), QString());
    // The key match is case sensitive: the same number with a small first letter finds nothing,
    // unlike the dictionary's search by part of a name.
    EXPECT_FALSE(New<TpdTmc>()->LoadByKeyValue(QStringLiteral("арт'1")));
}
