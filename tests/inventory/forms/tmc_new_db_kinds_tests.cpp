// The inventory kinds besides the receipt, move and write-off, on a new
// database: opening rests, a hand-over for use and a disposal to an
// organisation are made by their journal's processes, filled in the dialog
// each process names, closed into the lots, printed and re-opened.

#include "tmc_dialogs_fixture.h"

namespace {

// The shape of a row picks how its card is filled and what is checked after closing: Receipt
// brings goods to the keeper, Move takes them from the keeper to the worker, Disposal takes them
// from the keeper and names an organisation in place of a receiving holder.
enum class TKindShape
{
    Receipt,
    Move,
    Disposal
};

// One row drives both tests: the first compares the process definition with it, the second takes a
// document of that process through the dialog, the lots, the print and the re-opening.
struct TKindCase
{
    const char *kod;
    const char *dialog;
    // Compared with the Kod of the process's flow type.
    int type;
    const char *print;
    TKindShape shape;
};

const TKindCase KindCases[] = {
    {TmcRestProcessKod, "TFormTmcDocInOrgDlg", 10, "TFormRepTmcDocIn", TKindShape::Receipt},
    {TmcMoveWearProcessKod, "TFormTmcDocMoveWearDlg", 13, "TFormRepTmcDocOut", TKindShape::Move},
    {TmcOutOrgProcessKod, "TFormTmcDocOutOrgDlg", 16, "TFormRepTmcDocOut", TKindShape::Disposal},
};

} // namespace

TEST_F(TmcDialogs, EveryKindOfTheJournalHasItsDialogTypeNumberingAndPrintedForm)
{
    for (const TKindCase &c : KindCases) {
        SCOPED_TRACE(c.kod);
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(c.kod)));
        ASSERT_TRUE(process->HasID());
        EXPECT_EQ(process->Form(), QString::fromLatin1(c.dialog));
        // The name in the process is not enough: it must also resolve to a registered dialog, as
        // the print entry's name must to a report form below.
        EXPECT_NE(FindDocDialogForm(process->Form(), true), nullptr);
        EXPECT_EQ(process->TreeNum(), 13010);
        EXPECT_FALSE(process->SequenceID().isNull());
        ASSERT_FALSE(process->FlowTypeId().isNull());
        EXPECT_EQ(int(process->FlowType()->Kod()), c.type);
        TpdProcessOutList *prints = process->ProcessPrintList();
        ASSERT_EQ(prints->GetCount(), 1);
        EXPECT_EQ(prints->Item(0)->ProcExport(), QString::fromLatin1(c.print));
        EXPECT_NE(FindReportForm(prints->Item(0)->ProcExport()), nullptr);
    }
}

TEST_F(TmcDialogs, EveryKindIsFilledClosedPrintedAndReopened)
{
    ShipDocReports();
    for (const TKindCase &c : KindCases) {
        SCOPED_TRACE(c.kod);
        const bool receipt = c.shape == TKindShape::Receipt;
        // The issuing kinds need a lot to take from, so a receipt is posted first. The stock is
        // read after it, and the checks compare with that figure, so what earlier rows left in the
        // same database does not matter.
        if (!receipt)
            Receipt();
        const double before = Stock(keeper, nail);
        const TObjectID lot = LotOf(keeper, nail);
        // Both branches must have one type, so the outgoing document is released into a pointer to
        // its base; ownership moves with it.
        TFWPtr<TpdTmcDoc> doc = receipt ? Made(c.kod) : TFWPtr<TpdTmcDoc>(Made<TpdTmcDocOut>(c.kod).release());
        ASSERT_GT(doc->Num(), 0) << "numbered by its process";
        // The card is handled through the receipt dialog's class for all three rows; the class
        // name check proves that the dialog named in the row was opened.
        Run<TFormTmcDocInDlg>(doc.get(), emAdd, [&](TFormTmcDocInDlg *card) {
            EXPECT_EQ(card->metaObject()->className(), QByteArray(c.dialog));
            TpdTmcDoc *copy = card->TmcDoc();
            if (receipt) {
                copy->SetMolTgtId(keeper);
                copy->SetPdrTgtId(store);
                // The answer is queued before the insert that asks for it. Here it is a bare item;
                // the issuing kinds below answer with a lot, its item, a quantity and a price.
                pickers->answers = {IDValue(nail)};
                card->ListController().Behaviour().InsertRecord(false);
                TpdTmcDocDetail *line = card->CurrentLine();
                ASSERT_NE(line, nullptr);
                line->SetKol(7);
                line->SetPCost(3);
                Lines(card)->Post();
            } else {
                copy->SetMolSrcId(keeper);
                copy->SetPdrSrcId(store);
                if (c.shape == TKindShape::Move) {
                    copy->SetMolTgtId(worker);
                    copy->SetPdrTgtId(shop);
                } else {
                    copy->SetOrgId(supplier);
                }
                pickers->answers = {QVariantList{Chosen(lot, nail, 4, 5)}};
                card->ListController().Behaviour().InsertRecord(false);
                TpdTmcDocDetail *line = card->CurrentLine();
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->OborotId(), lot);
                // Four are chosen and the line holds -4: an issue is kept as a negative quantity.
                EXPECT_DOUBLE_EQ(line->Kol(), -4);
            }
            card->MarkModified();
        });
        TFWPtr<TpdTmcDoc> saved(receipt ? TPDObject::CreateById<TpdTmcDoc>(session, doc->GetID())
                                        : TPDObject::CreateById<TpdTmcDocOut>(session, doc->GetID()));
        ASSERT_TRUE(saved->Close()) << errors.join('\n').toStdString();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::Closed);
        // With 10 nails before, the rests would give 17 and either issuing kind 6.
        const double expected = receipt ? before + 7 : before - 4;
        EXPECT_DOUBLE_EQ(Stock(keeper, nail), expected);
        if (c.shape == TKindShape::Move)
            EXPECT_DOUBLE_EQ(Stock(worker, nail), 4) << "the receiving half of the hand-over";

        const QString printed =
            receipt ? Printed<TFormRepTmcDocIn>(saved.get()) : Printed<TFormRepTmcDocOut>(saved.get());
        EXPECT_TRUE(printed.contains(QStringLiteral("Товар Гвоздь"))) << printed.toStdString();

        saved->Open();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::InWork);
        if (c.shape == TKindShape::Move)
            EXPECT_DOUBLE_EQ(Stock(worker, nail), 0) << "the receiving half is taken back";
        // The keeper's quantity is compared after re-opening for the rests alone; the issuing
        // kinds are not checked for it here.
        if (receipt)
            EXPECT_DOUBLE_EQ(Stock(keeper, nail), before) << "re-opening takes the rests back";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // Cleared so that an error in one row is not reported again by the rows after it.
        errors.clear();
    }
}
