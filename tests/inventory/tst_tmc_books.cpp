// Technology cards, write-off reasons and extra-loss coefficients on
// Firebird: the card's fill check, quantities rounded to the units, lines
// stored with their card and deleted before it, the cards of a work, a
// reason loaded by its code, and a line's card bringing its product.

#include "inventory_fixture.h"

namespace {

// Exercises technology cards, write-off reasons and loss coefficients, mostly by saving them
// through the fixture's session and loading them again. SetUp makes one work that the tests share
// as the owner of their cards. NewCard builds a card and AddMaterial appends lines to it, both in
// memory, so a test must call Save itself before it looks a card up by id or through a list. Ids
// turns a loaded list into plain ids that can be compared in order.
class TmcBooks : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        Work = NewWork(QStringLiteral("501"), QStringLiteral("Сборка"));
    }

    // The product is set before the quantity because the product's unit decides how the quantity
    // is rounded. A null id leaves the card without that product or work. The caller owns the
    // card.
    TFWPtr<TpdTmcTechKartDoc> NewCard(TObjectID tmc, TObjectID work, double kol)
    {
        auto card = MakeOwned(New<TpdTmcTechKartDoc>());
        card->SetTmcId(tmc);
        card->SetFinEntRabotyId(work);
        card->SetKol(kol);
        return card;
    }

    // The line stays in the card's list, so the pointer is good only while the card lives. Append
    // returns a base type, hence the cast.
    TpdTmcTechKartLine *AddMaterial(TpdTmcTechKartDoc *card, TObjectID tmc, double kol)
    {
        auto *line = static_cast<TpdTmcTechKartLine *>(card->Lines()->Append());
        line->SetTmcId(tmc);
        line->SetKol(kol);
        return line;
    }

    // List order is kept, so a comparison with the result checks the order as well as the members.
    static QList<TObjectID> Ids(TpdTmcTechKartDocList *list)
    {
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->Item(i)->GetID();
        return ids;
    }

    // Set in SetUp; googletest builds a new fixture object for each test.
    TObjectID Work;
};

} // namespace

TEST_F(TmcBooks, CardIsFilledWithAWorkOrAProductAndAQuantity)
{
    struct Case
    {
        bool product;
        bool work;
        double kol;
        bool refused;
    };
    // Either a product or a work is enough and both together are accepted. The last case names
    // both and is still refused, because its quantity is 0.
    const Case cases[] = {
        {true, false, 2, false}, {false, true, 1, false}, {true, true, 1, false},
        {false, false, 1, true}, {true, true, 0, true},
    };
    for (const Case &c : cases) {
        auto card = NewCard(c.product ? copper : TObjectID(), c.work ? Work : TObjectID(), c.kol);
        EXPECT_EQ(ErrorOf([&] { card->CheckFilled(); }),
                  c.refused ? QStringLiteral("Документ не заполнен.") : QString())
            << c.product << c.work << c.kol;
    }
}

TEST_F(TmcBooks, CardAndLineQuantitiesFollowTheirUnits)
{
    // 2.5 tells this rounding from half-to-even, which would give 2; the -1.5 below tells it from
    // rounding halves upwards, which would give -1.
    auto card = NewCard(bolt, TObjectID(), 2.5);
    EXPECT_DOUBLE_EQ(card->Kol(), 3) << "half away from zero, whole pieces";
    card->SetKol(-1.5);
    EXPECT_DOUBLE_EQ(card->Kol(), -2);
    // Copper keeps three decimals, so 0.12345 becomes 0.123.
    TpdTmcTechKartLine *line = AddMaterial(card.get(), copper, 0.12345);
    EXPECT_DOUBLE_EQ(line->Kol(), 0.123);
    auto free = NewCard(TObjectID(), Work, 0.12345);
    EXPECT_DOUBLE_EQ(free->Kol(), 0.12345) << "no product, no unit";
}

TEST_F(TmcBooks, LinesAreStoredWithTheCardAndDeletedBeforeIt)
{
    auto card = NewCard(bolt, Work, 1);
    card->SetInfo(QStringLiteral("сборка"));
    card->SetEdIzRecalcId(TObjectID());
    AddMaterial(card.get(), copper, 0.5)->SetNotWriteOff(1);
    AddMaterial(card.get(), bolt, 4)->SetFormSpisMc(QString(600, QLatin1Char('x')).left(500));
    card->Save();
    auto back = MakeOwned(TPDObject::CreateById<TpdTmcTechKartDoc>(session, card->GetID()));
    EXPECT_EQ(back->Info(), QStringLiteral("сборка"));
    ASSERT_EQ(back->Lines()->GetCount(), 2);
    double notWrittenOff = 0;
    for (int i = 0; i < 2; ++i)
        if (back->Lines()->Item(i)->NotWriteOff())
            notWrittenOff += back->Lines()->Item(i)->Kol();
    EXPECT_DOUBLE_EQ(notWrittenOff, 0.5);
    // The test never gives the lines a card id; saving the card has to fill it in.
    EXPECT_EQ(back->Lines()->Item(0)->TmcTechKartDocId(), card->GetID());

    // Deletes through the reloaded card. The counts below cover the whole tables, so a line left
    // behind would show.
    back->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_line")), 0);
    EXPECT_EQ(Rows(QStringLiteral("tmc_tech_kart_doc")), 0);
}

TEST_F(TmcBooks, CardsOfAWorkAreFoundInUseOnly)
{
    auto first = NewCard(bolt, Work, 1);
    first->Save();
    auto second = NewCard(copper, Work, 1);
    second->Save();
    // Differs from the second card only in being switched off, and must be missing from all four
    // lists below.
    auto off = NewCard(copper, Work, 1);
    off->SetIsDisable(1);
    off->Save();
    auto other = NewCard(copper, NewWork(QStringLiteral("502"), QStringLiteral("Резка")), 1);
    other->Save();
    auto noProduct = NewCard(TObjectID(), NewWork(QStringLiteral("503"), QStringLiteral("Шлифовка")), 1);
    noProduct->Save();

    auto ofWork = MakeOwned(TpdTmcTechKartDocList::CreateByRabotyID(session, Work));
    EXPECT_EQ(Ids(ofWork.get()), (QList<TObjectID>{first->GetID(), second->GetID()}));
    auto others = MakeOwned(TpdTmcTechKartDocList::CreateByRabotyIDDocID(session, Work, first->GetID()));
    EXPECT_EQ(Ids(others.get()), (QList<TObjectID>{second->GetID()}));
    // A null document id excludes nothing, so both cards in use come back.
    auto forNew = MakeOwned(TpdTmcTechKartDocList::CreateByRabotyIDDocID(session, Work, TObjectID()));
    EXPECT_EQ(forNew->GetCount(), 2) << "a new card meets every card of its work";
    // Takes cards of any work, but leaves out the one switched off and the one without a product.
    auto forPosting = MakeOwned(TpdTmcTechKartDocList::CreateForPosting(session));
    EXPECT_EQ(Ids(forPosting.get()), (QList<TObjectID>{first->GetID(), second->GetID(), other->GetID()}));
}

TEST_F(TmcBooks, ALinesCardBringsItsProduct)
{
    auto card = NewCard(copper, Work, 1);
    // The line is given nothing but the card's id, so the card must be stored before the line can
    // find its product.
    card->Save();
    auto doc = NewDoc(11);
    auto *line = static_cast<TpdTmcDocDetail *>(doc->GetListDetail()->Append());
    line->SetTmcTechKartDocID(card->GetID());
    EXPECT_EQ(line->TmcId(), copper);
    EXPECT_EQ(line->BalanceArticleID(), ledger);
}

TEST_F(TmcBooks, ReasonIsLoadedByItsCode)
{
    for (int kod : {3, 12}) {
        auto reason = MakeOwned(New<TpdTmcReasonWoff>());
        reason->SetKod(kod);
        reason->SetShortName(QStringLiteral("П%1").arg(kod));
        reason->SetName(QStringLiteral("Порча %1").arg(kod));
        reason->Save();
    }
    auto found = MakeOwned(TPDObject::CreateByKeyValue<TpdTmcReasonWoff>(session, QStringLiteral("12")));
    EXPECT_EQ(found->Name(), QStringLiteral("Порча 12"));
    auto reason = MakeOwned(New<TpdTmcReasonWoff>());
    EXPECT_FALSE(reason->LoadByKeyValue(QStringLiteral("7")));
    // Text that is not a plain number finds nothing, even though two reasons are stored.
    EXPECT_FALSE(reason->LoadByKeyValue(QStringLiteral("1 or 1=1")));
    // The mark is cleared first, so that only the next call could set it; the name is already
    // empty.
    reason->SetModified(false);
    reason->SetName(QString());
    EXPECT_FALSE(reason->GetModified()) << "an unchanged value marks nothing";
}

TEST_F(TmcBooks, CoefficientsAndCaptions)
{
    auto coefficient = MakeOwned(New<TpdTmcKoefDopParams>());
    coefficient->SetKod(QStringLiteral("1"));
    coefficient->SetName(QStringLiteral("Усушка"));
    // The third decimal has to survive storing: rounding to two places would fail the comparison
    // below.
    coefficient->SetFvalues(1.025);
    coefficient->Save();
    auto back = MakeOwned(TPDObject::CreateById<TpdTmcKoefDopParams>(session, coefficient->GetID()));
    EXPECT_EQ(back->Name(), QStringLiteral("Усушка"));
    EXPECT_DOUBLE_EQ(back->Fvalues(), 1.025);
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTmcKoefDopParams")), QStringLiteral("Доп. потери"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTmcTechKartDoc")),
              QStringLiteral("Оприходование ТМЦ из производства"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdTmcReasonWoff")), QStringLiteral("Причина списания ТМЦ"));
    // The revision text begins with that of the base class and ends with the class's own part.
    EXPECT_TRUE(TpdTmcKoefDopParams::GetRevision().endsWith(QStringLiteral(".$Revision:1.0$")));
    EXPECT_TRUE(TpdTmcKoefDopParams::GetRevision().startsWith(TpdBaseNsi::GetRevision()));
}
