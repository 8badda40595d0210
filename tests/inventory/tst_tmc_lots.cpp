// Stock lots on Firebird: closing a document posts its lines into lots of
// the target holder (a running lot for goods at average cost), re-opening
// takes them back or marks lines fixed when later documents use their lots;
// a lot left negative is refused unless the holder has the goods elsewhere
// at its date and today; rests re-date the stock and never remove it.

#include "inventory_fixture.h"

#include "script/script_functions.h"

namespace {

// Follows goods through stock lots: Receipt brings them in, Consumption and Issue take them out,
// and closing or posting, then re-opening, changes the lots that the tests read back. Lot,
// FirstLine and Reloaded fetch stored state, since objects held from before a posting may be out
// of date. Sql and Value work outside the session and commit it first, so pending changes become
// permanent at that point. DatedLot makes stock without any document, for the checks that depend
// on dates. Stock adds up what a holder has by a given day.
class TmcLots : public InventoryTest
{
protected:
    // A receipt (flow type 13: source and target holders) to the store.
    TFWPtr<TpdTmcDoc> Receipt(TObjectID tmc, double kol, double cost, TDateTime datReg = Day(2026, 3, 10))
    {
        TFWPtr<TpdTmcDoc> doc = NewDoc(13);
        // Flow type 13 needs both a source and a target holder to close.
        doc->SetMolSrcId(cashier);
        doc->SetMolTgtId(keeper);
        doc->SetDatReg(datReg);
        // The number turns up again in the remark of the lot that closing makes.
        doc->SetNum(7);
        AddLine(doc.get(), tmc, kol, cost);
        doc->RecalcTotals();
        doc->Save();
        return doc;
    }

    // A document of the store that takes kol (below 0) with its sum out of
    // the lot through a line of its own.
    TFWPtr<TpdTmcDoc> Consumption(TObjectID tmc, TObjectID lot, double kol, double psum)
    {
        TFWPtr<TpdTmcDoc> doc = NewDoc(15);
        doc->SetMolSrcId(keeper);
        doc->SetDatReg(Day(2026, 3, 12));
        // Just a carrier: its quantity, sums and lot are overwritten in the table below.
        AddLine(doc.get(), tmc, 1, 1);
        doc->Save();
        // A receipt's line keeps its sign positive: the stored line is turned.
        Sql(QStringLiteral("update tmc_doc_detail set kol = %1, psum = %2, psum_nde = %2, tmc_oborot_id = %3 "
                           "where tmc_doc_id = %4")
                .arg(kol)
                .arg(psum)
                .arg(IDToStr(lot), IDToStr(doc->GetID())));
        // The object in memory still has the quantity of 1, so the document is loaded again to
        // pick up the turned line.
        return Reloaded(doc->GetID());
    }

    // An issue from the store of kol taken from the lot.
    TFWPtr<TpdTmcDocOut> Issue(TObjectID tmc, TObjectID lot, double kol)
    {
        // The issue is saved but not posted, so the lot is unchanged until the test calls
        // PostToOborot. Its stored line has a negative quantity.
        auto issue = NewDoc<TpdTmcDocOut>(12);
        issue->SetMolSrcId(keeper);
        auto *line = AddLine<TpdTmcDocOutDetail>(issue.get(), tmc, kol, 1);
        line->SetOborotId(lot);
        issue->Save();
        return Reloaded<TpdTmcDocOut>(issue->GetID());
    }

    // Statements and reads on a connection of their own see what the
    // session has done so far, and the session sees what they did.
    void Sql(const QString &sql)
    {
        // This also ends the session's transaction, so nothing done before it can be rolled back
        // afterwards.
        session->Commit();
        Direct(sql);
    }
    QVariant Value(const QString &sql)
    {
        session->Commit();
        return Scalar(sql);
    }

    // Loads the lot by its id at each call, so a test can compare values before and after a
    // posting.
    TFWPtr<TpdTmcOborot> Lot(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, id)); }

    // The line belongs to the document. When the document is a temporary, as in
    // FirstLine(Reloaded(id).get()), the pointer may be used only within that same expression.
    TpdTmcDocDetail *FirstLine(TpdTmcDoc *doc) { return static_cast<TpdTmcDocDetail *>(doc->GetLines()->GetItem(0)); }

    int LotCount() { return Value(QStringLiteral("select count(*) from tmc_oborot where tmc_id is not null")).toInt(); }

    // The holder's stock of the item in lots dated up to the day.
    double Stock(TObjectID tmc, TObjectID mol, TDateTime date)
    {
        // The switches match the first HolderStockCondition check further down: positive
        // quantities, without the lots marked 'T' for sub-report.
        TFWPtr<TpdTmcOborotList> lots(TpdTmcOborotList::CreateHolderStock(session, false, QString(), tmc, TObjectID(),
                                                                          date, mol, TObjectID(), false));
        double kol = 0;
        for (int i = 0; i < lots->GetCount(); ++i)
            kol += lots->GetItem(i)->Kol();
        return kol;
    }

    TObjectID DatedLot(TObjectID tmc, double kol, TDateTime dat)
    {
        // The sum is 10 per unit. The lot belongs to keeper, the holder whose stock the tests ask
        // for.
        const TObjectID id = NewLot(tmc, kol, kol * 10);
        auto lot = Lot(id);
        lot->SetDat(dat);
        lot->SetPrOborot(okExternal);
        lot->Save();
        return id;
    }

    void SetAverageCost(TObjectID tmc)
    {
        Sql(QStringLiteral("update tmc set average_cost = 'T' where tmc_id = ") + IDToStr(tmc));
    }
};

} // namespace

TEST_F(TmcLots, AReceiptMakesALotOfTheTargetHolderAndReopeningDeletesIt)
{
    TFWPtr<TpdTmcDoc> doc = Receipt(bolt, 10, 12.5);
    ASSERT_EQ(ErrorOf([&] { doc->Close(); }), QString());
    auto back = Reloaded(doc->GetID());
    const TObjectID lotId = FirstLine(back.get())->OborotId();
    ASSERT_FALSE(lotId.isNull());
    auto lot = Lot(lotId);
    EXPECT_DOUBLE_EQ(lot->Kol(), 10);
    // 10 pieces at 12.5 make 125.
    EXPECT_DOUBLE_EQ(lot->Psum(), 125);
    EXPECT_DOUBLE_EQ(lot->PsumNde(), 125);
    EXPECT_EQ(lot->PdrId(), store);
    EXPECT_EQ(lot->MolId(), keeper);
    EXPECT_EQ(lot->IdDoc(), doc->GetID());
    EXPECT_EQ(lot->Dat(), Day(2026, 3, 10));
    EXPECT_EQ(lot->CurrencyId(), BYN);
    EXPECT_EQ(lot->Rem(), doc->FlowProcessIn()->Name() + QStringLiteral(" Док.рег. № 7"));
    EXPECT_EQ(lot->SubRep(), QStringLiteral("F"));
    EXPECT_EQ(lot->PrOborotName(), QStringLiteral("Оборот внешн."));
    EXPECT_EQ(lot->TmcName(), QStringLiteral("Болт"));
    EXPECT_EQ(lot->EdIzName(), QStringLiteral("шт"));
    EXPECT_EQ(lot->MolName(), QStringLiteral("Петров"));
    EXPECT_EQ(lot->PdrName(), QStringLiteral("Склад"));
    EXPECT_EQ(lot->GetLines()->GetCount(), 1);

    // Opens the reloaded document, whose line knows its lot; taking the posting back depends on
    // that link.
    back->Open();
    EXPECT_EQ(LotCount(), 0);
    EXPECT_TRUE(FirstLine(Reloaded(doc->GetID()).get())->OborotId().isNull());
    // The lot still held all 10 pieces, so taking them back raises no warning.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(TmcLots, PostingAndTakingBackOverSignAverageCostAndLaterUse)
{
    struct Case
    {
        const char *name;
        bool averageCost; // the item runs one lot per holder (5 received earlier)
        bool laterUse;    // a later write-off takes 4 from the receipt's lot
        double lotAfterClose;
        double lotAfterOpen; // -1: the lot is gone
        bool fixed;
    };
    // Without average cost, the receipt's lot holds 10, or 6 after the later issue of 4;
    // re-opening then cannot take back the 10, so the 6 stay and the line is fixed. With average
    // cost, 5 + 10 = 15, and re-opening leaves 5. If 4 are then issued, 15 - 4 = 11 and re-opening
    // leaves 1, without fixing the line.
    const Case cases[] = {
        {"plain", false, false, 10, -1, false},
        {"average cost joins the running lot", true, false, 15, 5, false},
        {"consumed later", false, true, 6, 6, true},
        {"average cost consumed later", true, true, 11, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines go before lots because a foreign key ties a line to its lot.
        Sql(QStringLiteral("delete from tmc_doc_detail"));
        Sql(QStringLiteral("delete from tmc_oborot"));
        Sql(QStringLiteral("update tmc set average_cost = 'F'"));
        TObjectID running;
        if (c.averageCost) {
            SetAverageCost(bolt);
            TFWPtr<TpdTmcDoc> earlier = Receipt(bolt, 5, 10, Day(2026, 3, 1));
            ASSERT_EQ(ErrorOf([&] { earlier->Close(); }), QString());
            running = FirstLine(Reloaded(earlier->GetID()).get())->OborotId();
        }
        TFWPtr<TpdTmcDoc> doc = Receipt(bolt, 10, 10);
        ASSERT_EQ(ErrorOf([&] { doc->Close(); }), QString());
        const TObjectID lotId = FirstLine(Reloaded(doc->GetID()).get())->OborotId();
        // The second receipt must join the lot made by the first one instead of opening another.
        if (c.averageCost)
            EXPECT_EQ(lotId, running);
        if (c.laterUse) {
            TFWPtr<TpdTmcDocOut> issue = Issue(bolt, lotId, 4);
            ASSERT_EQ(ErrorOf([&] { issue->PostToOborot(false); }), QString());
        }
        EXPECT_DOUBLE_EQ(Lot(lotId)->Kol(), c.lotAfterClose);

        auto reopened = Reloaded(doc->GetID());
        ASSERT_EQ(ErrorOf([&] { reopened->Open(); }), QString());
        auto back = Reloaded(doc->GetID());
        EXPECT_EQ(back->IsFixed(), c.fixed ? 1 : 0);
        EXPECT_EQ(FirstLine(back.get())->IsFixed(), c.fixed ? 1 : 0);
        // An unfixed line loses its lot on re-opening, while a fixed one keeps it, as its posting
        // still stands.
        EXPECT_EQ(FirstLine(back.get())->OborotId().isNull(), !c.fixed);
        if (c.lotAfterOpen < 0)
            EXPECT_EQ(Value(QStringLiteral("select count(*) from tmc_oborot where tmc_oborot_id = ") + IDToStr(lotId))
                          .toInt(),
                      0);
        else
            EXPECT_DOUBLE_EQ(Lot(lotId)->Kol(), c.lotAfterOpen);

        // Closing again: a fixed line only loses its mark, the others post anew.
        ASSERT_EQ(ErrorOf([&] { back->Close(); }), QString());
        auto again = Reloaded(doc->GetID());
        EXPECT_EQ(FirstLine(again.get())->IsFixed(), 0);
        // Read again because an unfixed line was posted anew and may have a different lot. The
        // quantity must return to that of the first close: the fixed case stays at 6, since
        // posting its 10 again would give 16, and the last case goes from 1 back to 11.
        const TObjectID lotAgain = FirstLine(again.get())->OborotId();
        EXPECT_DOUBLE_EQ(Lot(lotAgain)->Kol(), c.lotAfterClose);
    }
}

TEST_F(TmcLots, ANegativeLineConsumesItsLotAndGivesItBackOnReopening)
{
    TFWPtr<TpdTmcDoc> receipt = Receipt(copper, 3, 20);
    receipt->Close();
    const TObjectID lotId = FirstLine(Reloaded(receipt->GetID()).get())->OborotId();
    // 1.25 kg at 20 is 25, so the lot goes from 3 kg and 60 to 1.75 kg and 35.
    TFWPtr<TpdTmcDoc> woff = Consumption(copper, lotId, -1.25, -25);
    ASSERT_EQ(ErrorOf([&] { woff->Close(); }), QString());
    EXPECT_NEAR(Lot(lotId)->Kol(), 1.75, 1e-9);
    EXPECT_NEAR(Lot(lotId)->Psum(), 35, 1e-9);
    woff->Open();
    EXPECT_NEAR(Lot(lotId)->Kol(), 3, 1e-9);
    EXPECT_NEAR(Lot(lotId)->Psum(), 60, 1e-9);
    // The lot gets its goods back and stays, because the receipt still holds it; only the
    // write-off's line lets go of it.
    EXPECT_TRUE(FirstLine(Reloaded(woff->GetID()).get())->OborotId().isNull());
}

TEST_F(TmcLots, TakingBackMoreThanTheLotHoldsWarnsAndDeletesTheLot)
{
    TFWPtr<TpdTmcDoc> receipt = Receipt(bolt, 10, 1);
    receipt->Close();
    const TObjectID lotId = FirstLine(Reloaded(receipt->GetID()).get())->OborotId();
    // Lowers the lot behind the receipt's back, so re-opening wants 10 where there are 7.
    Sql(QStringLiteral("update tmc_oborot set kol = 7 where tmc_oborot_id = ") + IDToStr(lotId));
    Reloaded(receipt->GetID())->Open();
    // The shortage is 10 - 7 = 3. It is reported as a message and does not stop the re-opening,
    // which still removes the lot.
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Нет в наличии Б 3 шт")});
    EXPECT_EQ(LotCount(), 0);
}

TEST_F(TmcLots, ALineWhoseLotIsGoneFailsWithTheNotFoundError)
{
    // The table's foreign key keeps stored lines from naming a lost lot; a
    // line in memory still can.
    TFWPtr<TpdTmcDoc> doc = NewDoc(13);
    doc->SetMolTgtId(keeper);
    auto *line = static_cast<TpdTmcDocDetail *>(doc->GetLines()->Append());
    line->SetTmcId(bolt);
    line->SetKol(1);
    // An id that no stored lot has; posting must fail when it loads the lot, not open a new one.
    line->SetOborotId(TObjectID::fromInt(987654));
    EXPECT_EQ(ErrorOf([&] { doc->PostToOborot(false); }),
              QStringLiteral("TpdTmcOborot.CreateById(987654) object not found"));
}

TEST_F(TmcLots, AHandOverForUseIsAllowedForAYear)
{
    TFWPtr<TpdTmcDoc> doc = Receipt(bolt, 2, 5, Day(2026, 3, 15));
    // The mark has to be set before closing, because closing makes the lot and gives it both the
    // mark and the date.
    doc->SetSubRepTgt(QStringLiteral("T"));
    doc->Save();
    doc->Close();
    auto lot = Lot(FirstLine(Reloaded(doc->GetID()).get())->OborotId());
    // One calendar year from the registration date.
    EXPECT_EQ(lot->DatAllow(), Day(2027, 3, 15));
    EXPECT_EQ(lot->SubRep(), QStringLiteral("T"));
}

TEST_F(TmcLots, TheStockCheckSumsTheHoldersOtherLotsAtTheLotsDate)
{
    struct Case
    {
        const char *name;
        QList<QPair<double, int>> others; // quantity, days after the lot's date
        bool accepted;
    };
    // The lot goes from 1 to -2, so the other lots must supply 2. In the third case 1 + 1.5 = 2.5
    // covers it. The last two cases set the limit: a lot dated one day after this one counts, one
    // dated two days after does not.
    const Case cases[] = {
        {"one lot of 3", {{3, 0}}, true},
        {"one lot of 1", {{1, 0}}, false},
        {"two small lots make the need", {{1, 0}, {1.5, -3}}, true},
        {"a lot of the next day counts", {{3, 1}}, true},
        {"a lot two days later does not", {{3, 2}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("delete from tmc_oborot"));
        const TDateTime dat = Day(2026, 3, 10);
        for (const auto &other : c.others)
            DatedLot(copper, other.first, TDateTime(dat.value() + other.second));
        const TObjectID id = DatedLot(copper, 1, dat);
        auto lot = Lot(id);
        lot->SetKol(-2);
        const QString error = ErrorOf([&] { lot->Save(); });
        EXPECT_EQ(error, c.accepted
                             ? QString()
                             : QStringLiteral("ТМЦ:Медь \r\nКол-во:2,00 кг \r\nНа дату 10.03.2026 нет в наличии"));
        // Value commits before it reads, so a refused save that had left -2 pending would be
        // caught here.
        EXPECT_DOUBLE_EQ(
            Value(QStringLiteral("select kol from tmc_oborot where tmc_oborot_id = ") + IDToStr(id)).toDouble(),
            c.accepted ? -2 : 1);
    }
}

TEST_F(TmcLots, AFutureLotNeedsTheStockToday)
{
    const TDateTime today = TDate::Today();
    const TDateTime future(today.value() + 10);
    // Dated before the lot being saved but after today: the 3 kg cover the shortage at the lot's
    // date and not at present, which is why the second message appears.
    DatedLot(copper, 3, TDateTime(today.value() + 5));
    auto lot = Lot(DatedLot(copper, 1, future));
    lot->SetKol(-2);
    EXPECT_EQ(ErrorOf([&] { lot->Save(); }),
              QStringLiteral("ТМЦ:Медь \r\nКол-во:2,00 кг \r\nВ настоящий момент нет в наличии"));
    // 2.5 kg available today cover the 2 missing, and the same object can be saved after its
    // refusal.
    DatedLot(copper, 2.5, today);
    EXPECT_EQ(ErrorOf([&] { lot->Save(); }), QString());
    // Another holder's stock never covers the shortage.
    auto other = Lot(DatedLot(bolt, 1, Day(2026, 3, 10)));
    const TObjectID elsewhere = DatedLot(bolt, 5, Day(2026, 3, 10));
    // The 5 bolts would cover the shortage of 1, but they now belong to the cashier.
    Sql(QStringLiteral("update tmc_oborot set mol_id = ") + IDToStr(cashier) +
        QStringLiteral(" where tmc_oborot_id = ") + IDToStr(elsewhere));
    other->SetKol(-1);
    EXPECT_NE(ErrorOf([&] { other->Save(); }), QString());
}

TEST_F(TmcLots, AWriteOffBeyondTheHoldersStockIsRefusedAndChangesNothing)
{
    TFWPtr<TpdTmcDoc> receipt = Receipt(bolt, 2, 10);
    receipt->Close();
    const TObjectID lotId = FirstLine(Reloaded(receipt->GetID()).get())->OborotId();
    // Taking 5 from a lot of 2 leaves it at -3, hence the 3,00 in the message. The date there is
    // the lot's, 10.03, and not the write-off's, 12.03.
    TFWPtr<TpdTmcDoc> woff = Consumption(bolt, lotId, -5, -50);
    EXPECT_EQ(ErrorOf([&] { woff->Close(); }),
              QStringLiteral("ТМЦ:Болт \r\nКол-во:3,00 шт \r\nНа дату 10.03.2026 нет в наличии"));
    EXPECT_DOUBLE_EQ(Lot(lotId)->Kol(), 2);
    // A refused posting must also keep the document from becoming closed.
    EXPECT_EQ(Reloaded(woff->GetID())->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(TmcLots, AnIssueRecomputesItsLotsFromTheirLines)
{
    TFWPtr<TpdTmcDoc> receipt = Receipt(bolt, 10, 3);
    receipt->Close();
    const TObjectID lotId = FirstLine(Reloaded(receipt->GetID()).get())->OborotId();
    TFWPtr<TpdTmcDocOut> issue = Issue(bolt, lotId, 4);
    // Issue prices its line at 1, so the sum is set to 4 x 3 = 12 to match the receipt. The
    // condition on kol picks the issue's line and spares the receipt's.
    Sql(QStringLiteral("update tmc_doc_detail set psum = -12, psum_nde = -12 where kol < 0"));
    auto back = Reloaded<TpdTmcDocOut>(issue->GetID());
    // The lot is worked out from the two lines that name it: 10 - 4 = 6 pieces and 30 - 12 = 18.
    ASSERT_EQ(ErrorOf([&] { back->PostToOborot(false); }), QString());
    EXPECT_DOUBLE_EQ(Lot(lotId)->Kol(), 6);
    EXPECT_DOUBLE_EQ(Lot(lotId)->Psum(), 18);
    // A lot no line names keeps what it has.
    const TObjectID lonely = NewLot(bolt, 9, 9);
    Lot(lonely)->RecalcFromLines();
    EXPECT_DOUBLE_EQ(Lot(lonely)->Kol(), 9);
}

TEST_F(TmcLots, DerivedValuesOfALot)
{
    auto lot = MakeOwned(New<TpdTmcOborot>());
    lot->SetCurrencyId(BYN);
    lot->SetKol(3);
    lot->SetPsum(10);
    lot->SetPsumNde(20);
    lot->SetPWear(5);
    lot->SetKolIn(2);
    lot->SetKolOut(1);
    // 10 / 3 and 20 / 3 are rounded to two decimals here, while PCostNDE below keeps the full
    // quotient.
    EXPECT_DOUBLE_EQ(lot->PriceInCur(), 3.33);
    EXPECT_DOUBLE_EQ(lot->PriceInNDE(), 6.67);
    // The value is 20 less the wear of 5, and the rest is 3 + 2 in - 1 out = 4.
    EXPECT_DOUBLE_EQ(lot->PValue(), 15);
    EXPECT_DOUBLE_EQ(lot->KolRest(), 4);
    EXPECT_NEAR(lot->PCostNDE(), 20.0 / 3, 1e-12);
    // The selected quantity cannot exceed what the lot holds, so 7 becomes 3.
    lot->SetSelKol(7);
    EXPECT_DOUBLE_EQ(lot->SelKol(), 3);
    lot->SetIsPaid(1);
    EXPECT_EQ(lot->IsPaid(), 1);
    lot->SetIsPaid(0);
    EXPECT_EQ(lot->IsPaid(), 0);
    lot->SetKol(0);
    // With no quantity there is nothing to divide by: the price becomes 0, while PCostNDE returns
    // the whole sum of 20.
    EXPECT_DOUBLE_EQ(lot->PriceInCur(), 0);
    EXPECT_DOUBLE_EQ(lot->PCostNDE(), 20);
    lot->SetKol(8);
    lot->SetPsum(1); // 0.125 goes half up
    EXPECT_DOUBLE_EQ(lot->PriceInCur(), 0.13);
    EXPECT_EQ(lot->PrOborotName(), QStringLiteral("Остаток"));
}

TEST_F(TmcLots, TheStockSelectionsBuildTheirConditions)
{
    const TDateTime dat = Day(2026, 3, 31);
    const QString d = ScriptDateToStrSession(dat);
    EXPECT_EQ(TpdTmcOborotList::StockAtCondition(false, QString(), dat),
              QStringLiteral(" dat <= '%1' and kol > 0").arg(d));
    // Passing true asks for lots that have run out of goods but still carry a sum; the extra
    // condition is joined on at the end.
    EXPECT_EQ(TpdTmcOborotList::StockAtCondition(true, QStringLiteral("x = 1"), dat),
              QStringLiteral(" dat <= '%1' and kol = 0 and psum<>0 and x = 1").arg(d));
    EXPECT_EQ(TpdTmcOborotList::HolderStockCondition(false, QString(), TObjectID(), TObjectID(), dat, keeper,
                                                     TObjectID(), false),
              QStringLiteral(" dat <= '%1' and kol > 0 and  mol_id = %2 and (subrep<>'T' or subrep is null)")
                  .arg(d, IDToStr(keeper)));
    // The fourth argument is a document whose lots are to be left out; the keeper's id is used
    // there simply as a number, which is why %2 appears twice. The text is compared exactly,
    // double spaces included.
    EXPECT_EQ(
        TpdTmcOborotList::HolderStockCondition(false, QStringLiteral("x = 1"), bolt, keeper, dat, keeper, store, true),
        QStringLiteral(" dat <= '%1' and kol > 0 and  mol_id = %2 and pdr_id = %3 and x = 1 and subrep='T'"
                       "  and tmc_oborot_id not in (select tmc_oborot_id from tmc_doc_detail where tmc_doc_id "
                       "=%2 and tmc_oborot_id is not null)  and tmc_id = %4")
            .arg(d, IDToStr(keeper), IDToStr(store), IDToStr(bolt)));

    DatedLot(bolt, 4, Day(2026, 3, 1));
    DatedLot(bolt, 6, Day(2026, 4, 1));
    DatedLot(copper, 1, Day(2026, 3, 2));
    // Only the bolts dated 1 March count by 31 March; asking for 1 April includes the lot of that
    // very day, so 4 + 6 = 10.
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, dat), 4);
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, Day(2026, 4, 1)), 10);
    EXPECT_DOUBLE_EQ(Stock(bolt, cashier, Day(2026, 4, 1)), 0);
    TFWPtr<TpdTmcOborotList> all(TpdTmcOborotList::CreateStockAt(session, false, QString(), dat));
    // This selection names no holder or product: the March lots of bolts and copper are found and
    // the April one is not.
    EXPECT_EQ(all->GetCount(), 2);
}

TEST_F(TmcLots, RestsReDateTheStockAndNeverRemoveIt)
{
    DatedLot(bolt, 4, Day(2026, 3, 1));
    DatedLot(copper, 2.5, Day(2026, 3, 5));
    TFWPtr<TpdTmcDoc> receipt = Receipt(bolt, 10, 3, Day(2026, 3, 20));
    receipt->Close();
    const TDateTime later = Day(2026, 6, 1);
    // 4 + 10 = 14 bolts, the second part coming from the closed receipt.
    const double boltBefore = Stock(bolt, keeper, later);
    const double copperBefore = Stock(copper, keeper, later);
    EXPECT_EQ(TpdTmcOborotList::GetLastRestDate(session), TDateTime());

    TpdTmcOborotList::ComputeRests(session, Day(2026, 3, 31));
    EXPECT_EQ(TpdTmcOborotList::GetLastRestDate(session), Day(2026, 3, 31));
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, Day(2026, 3, 30)), 0) << "the stock is re-dated to the rest date";
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, Day(2026, 3, 31)), boltBefore);
    // Computing again at the same date keeps the stock it loads.
    TpdTmcOborotList::ComputeRests(session, Day(2026, 3, 31));
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, later), boltBefore);
    EXPECT_DOUBLE_EQ(Stock(copper, keeper, later), copperBefore);

    // The given date lies before the rest date of 31 March, and that rest goes too, so no last
    // rest date remains. The goods themselves must stay.
    TpdTmcOborotList::DeleteRests(session, Day(2026, 3, 1));
    EXPECT_EQ(TpdTmcOborotList::GetLastRestDate(session), TDateTime());
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, later), boltBefore);
    EXPECT_DOUBLE_EQ(Stock(copper, keeper, later), copperBefore);
    // The receipt's lot still goes when the receipt is re-opened.
    Reloaded(receipt->GetID())->Open();
    // 14 - 10 = 4: re-opening still finds the receipt's lot after it was re-dated.
    EXPECT_DOUBLE_EQ(Stock(bolt, keeper, later), 4);
}

TEST_F(TmcLots, TheStockCheckCountsALotAnotherSessionCommitted)
{
    const TObjectID id = DatedLot(copper, 1, Day(2026, 3, 10));
    // Makes the lot visible to the second session before that one opens.
    session->Commit();
    TFWPtr<TSDSession> other(OpenSession(QStringLiteral("ANNA")));
    auto theirs = MakeOwned(TFWObject::Create<TpdTmcOborot>(other.get()));
    theirs->SetTmcId(copper);
    theirs->SetPdrId(store);
    theirs->SetMolId(keeper);
    theirs->SetKol(2.5);
    theirs->SetDat(Day(2026, 3, 9));
    theirs->SetPrOborot(okExternal);
    theirs->Save();

    auto lot = Lot(id);
    lot->SetKol(-2);
    // The other session's 2.5 kg are saved but not committed, so they cannot cover the shortage of
    // 2 yet.
    EXPECT_EQ(ErrorOf([&] { lot->Save(); }),
              QStringLiteral("ТМЦ:Медь \r\nКол-во:2,00 кг \r\nНа дату 10.03.2026 нет в наличии"));
    other->Commit();
    // Ends this session's transaction as well, so the next save reads in a new one that can see
    // the other session's lot.
    session->Commit();
    EXPECT_EQ(ErrorOf([&] { lot->Save(); }), QString());
    EXPECT_DOUBLE_EQ(
        Value(QStringLiteral("select kol from tmc_oborot where tmc_oborot_id = ") + IDToStr(id)).toDouble(), -2);
}
