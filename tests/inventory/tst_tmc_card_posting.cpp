// Posting by technology card: produced lines expand through their cards into
// material lines taken from the source holder's lots in the lots' order, the
// whole posting goes into the lots and each product costs its materials; a
// failure leaves everything as it was before the command.

#include "inventory_fixture.h"

#include "production/tmc_card_posting.h"

namespace {

class TmcCardPosting : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        product = NewTmc(QStringLiteral("Провод"), QStringLiteral("П"), piece);
        // 10 pieces of wire take 2 kg of copper; the bolts are not written off.
        auto made = MakeOwned(New<TpdTmcTechKartDoc>());
        made->SetTmcId(product);
        made->SetKol(10);
        AddMaterial(made.get(), copper, 2);
        AddMaterial(made.get(), bolt, 1)->SetNotWriteOff(1);
        made->Save();
        card = made->GetID();
        first = StoreLot(copper, 4, 40, Day(2026, 3, 1));
        second = StoreLot(copper, 5, 60, Day(2026, 3, 2));
    }

    TpdTmcTechKartLine *AddMaterial(TpdTmcTechKartDoc *on, TObjectID tmc, double kol)
    {
        auto *line = static_cast<TpdTmcTechKartLine *>(on->Lines()->Append());
        line->SetTmcId(tmc);
        line->SetKol(kol);
        return line;
    }

    // A closed receipt of the material at the store; its lot.
    TObjectID StoreLot(TObjectID tmc, double kol, double psum, TDateTime dat)
    {
        TFWPtr<TpdTmcDoc> receipt = NewDoc(13);
        receipt->SetMolSrcId(cashier);
        receipt->SetMolTgtId(keeper);
        receipt->SetDatReg(dat);
        AddLine(receipt.get(), tmc, kol, psum / kol);
        receipt->Save();
        receipt->Close();
        auto back = Reloaded(receipt->GetID());
        return static_cast<TpdTmcDocDetail *>(back->GetLines()->GetItem(0))->OborotId();
    }

    // A posting at the store producing kol pieces of wire by the card.
    TFWPtr<TpdTmcDocOutPosting> Posting(double kol)
    {
        auto doc = NewDoc<TpdTmcDocOutPosting>(15);
        doc->SetMolSrcId(keeper);
        doc->SetMolTgtId(keeper);
        auto *line = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
        line->SetTmcTechKartDocID(card);
        line->SetKol(kol);
        doc->Save();
        return Reloaded<TpdTmcDocOutPosting>(doc->GetID());
    }

    double LotKol(TObjectID lot) { return MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, lot))->Kol(); }

    // "kol@lot" of each material line, and the products' sums.
    QStringList Materials(TpdTmcDoc *doc)
    {
        QStringList text;
        TpdTmcDocDetailList *lines = doc->ListDetailOut();
        for (int i = 0; i < lines->GetCount(); ++i)
            text << QStringLiteral("%1@%2")
                        .arg(lines->Item(i)->Kol())
                        .arg(lines->Item(i)->OborotId() == first ? QStringLiteral("first") : QStringLiteral("second"));
        return text;
    }

    TObjectID product;
    TObjectID card;
    TObjectID first;
    TObjectID second;
};

} // namespace

TEST_F(TmcCardPosting, ProducedLinesExpandIntoMaterialsFromTheLotsInOrder)
{
    auto doc = Posting(30);
    ASSERT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 10)); }), QString());
    auto back = Reloaded<TpdTmcDocOutPosting>(doc->GetID());
    EXPECT_EQ(Materials(back.get()), (QStringList{QStringLiteral("-4@first"), QStringLiteral("-2@second")}));
    EXPECT_DOUBLE_EQ(LotKol(first), 0);
    EXPECT_DOUBLE_EQ(LotKol(second), 3);
    // Each material is priced at its lot's average: 4 x 10 and 2 x 12.
    TpdTmcDocDetail *produced = back->ListDetailIn()->Item(0);
    EXPECT_DOUBLE_EQ(produced->Psum(), 64);
    ASSERT_FALSE(produced->OborotId().isNull());
    EXPECT_DOUBLE_EQ(LotKol(produced->OborotId()), 30);
    // The product's lot holds the goods at what their materials cost.
    {
        auto lot = MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, produced->OborotId()));
        EXPECT_DOUBLE_EQ(lot->Psum(), 64);
        EXPECT_DOUBLE_EQ(lot->PsumNde(), 64);
    }

    // Running it again takes the first posting back before making it anew.
    ASSERT_EQ(ErrorOf([&] { CreateMaterialWriteOff(back.get(), Day(2026, 3, 10)); }), QString());
    auto again = Reloaded<TpdTmcDocOutPosting>(doc->GetID());
    EXPECT_EQ(Materials(again.get()), (QStringList{QStringLiteral("-4@first"), QStringLiteral("-2@second")}));
    EXPECT_DOUBLE_EQ(LotKol(second), 3);
    EXPECT_DOUBLE_EQ(again->ListDetailIn()->Item(0)->Psum(), 64);
    auto lot = MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, again->ListDetailIn()->Item(0)->OborotId()));
    EXPECT_DOUBLE_EQ(lot->Kol(), 30);
    EXPECT_DOUBLE_EQ(lot->Psum(), 64);
}

TEST_F(TmcCardPosting, AFailureLeavesTheEarlierPostingAsItWas)
{
    auto doc = Posting(30);
    ASSERT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 10)); }), QString());
    const TObjectID productLot = doc->ListDetailIn()->Item(0)->OborotId();
    // 50 pieces need 10 kg; the store has 9.
    TpdTmcDocDetail *produced = doc->ListDetailIn()->Item(0);
    produced->SetKol(50);
    produced->Save();
    EXPECT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 10)); }),
              QStringLiteral("Медьнет в наличии"));
    auto back = Reloaded<TpdTmcDocOutPosting>(doc->GetID());
    EXPECT_EQ(Materials(back.get()), (QStringList{QStringLiteral("-4@first"), QStringLiteral("-2@second")}));
    EXPECT_DOUBLE_EQ(LotKol(first), 0);
    EXPECT_DOUBLE_EQ(LotKol(second), 3);
    EXPECT_DOUBLE_EQ(LotKol(productLot), 30);
    EXPECT_DOUBLE_EQ(back->ListDetailIn()->Item(0)->Kol(), 50) << "the edit made before the command stays";
    EXPECT_EQ(Materials(doc.get()), Materials(back.get())) << "the document in memory follows the database";
}

TEST_F(TmcCardPosting, ASwitchedOffCardAsksBeforeGoingOn)
{
    auto off = MakeOwned(TPDObject::CreateById<TpdTmcTechKartDoc>(session, card));
    off->SetIsDisable(1);
    off->Save();
    auto doc = Posting(10);
    dialogs.answers = {mrNo};
    EXPECT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 10)); }),
              QStringLiteral("Списание прекращено"));
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Внимание: Тех. карта на Провод отключена. Продолжить?")});
    EXPECT_TRUE(Materials(Reloaded<TpdTmcDocOutPosting>(doc->GetID()).get()).isEmpty());
    dialogs.answers = {mrYes};
    EXPECT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 10)); }), QString());
    EXPECT_EQ(Materials(Reloaded<TpdTmcDocOutPosting>(doc->GetID()).get()), QStringList{QStringLiteral("-2@first")});
}

TEST_F(TmcCardPosting, LotsAfterThePostingDateAreNotUsed)
{
    auto doc = Posting(30);
    EXPECT_EQ(ErrorOf([&] { CreateMaterialWriteOff(doc.get(), Day(2026, 3, 1)); }),
              QStringLiteral("Медьнет в наличии"));
    EXPECT_DOUBLE_EQ(LotKol(first), 4);
}

TEST_F(TmcCardPosting, AProducedLineNeedsAQuantityThatIsAMultipleOfTheCards)
{
    struct Case
    {
        double kol;
        const char *error;
    };
    const Case cases[] = {
        {30, ""}, {0, "Кол-во не заполнено."}, {25, "Кол-во не кратное кол-ву в технологической карте."}, {10, ""}};
    auto doc = Posting(10);
    for (const Case &c : cases) {
        TpdTmcDocDetail *line = doc->ListDetailIn()->Item(0);
        line->SetKol(c.kol);
        EXPECT_EQ(ErrorOf([&] { CheckProducedLine(line); }), QString::fromUtf8(c.error)) << c.kol;
    }
}
