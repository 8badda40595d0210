// The life of an inventory document on Firebird: closing checks the lines,
// the registration date and the parties its flow type needs, grows the
// contract's invoiced sum (converted to the contract's currency) and posts;
// re-opening takes the sum back; copying gives a new number and lines
// without lots; deleting goes child lines, lots and documents in order;
// the sub-report mark and the payment date follow the lots and lines.

#include "inventory_fixture.h"

#include "sql/sql_session.h"

namespace {

// Records the posting calls the turnover would serve.
class TmcDocProbe : public TpdTmcDoc
{
    // Q_GADGET in a .cpp file needs the .moc include at the end of the file; without it the
    // meta-object has no definition and linking fails.
    Q_GADGET
    FW_PD_CLASS(TmcDocProbe, TpdTmcDoc)

public:
    // Replaces the real posting, so lots do not change when a probe is closed. The failure comes
    // before the call is recorded, so a failed posting leaves the list empty.
    void PostToOborot(bool onlyIncoming) override
    {
        if (failPost)
            throw Exception(QStringLiteral("Нет остатка"));
        calls << (onlyIncoming ? "post-in" : "post");
    }
    void UnpostFromOborot() override { calls << "unpost"; }
    // Calls in the order they came, which lets a test see that a refused close posted nothing.
    QStringList calls;
    bool failPost = false;

protected:
    TmcDocProbe() = default;
};

// Most closing tests use TmcDocProbe, so they see what Close and Open do around the posting
// without needing stock. The copy, deletion, mark and payment tests use the real document classes
// and tie lines to lots by hand.
class TmcLife : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The class registry outlives a single test while SetUp runs before each one, so the probe
        // is registered only if it is not yet known.
        if (!FindPDClass(QStringLiteral("TmcDocProbe")))
            RegisterShellClass(TmcDocProbe::Class(), TdmTmcDoc::Class(), QString());
    }

    // A receipt of the flow type with every party and one line of 100.
    TFWPtr<TmcDocProbe> FilledDoc(int code)
    {
        TFWPtr<TmcDocProbe> doc = NewDoc<TmcDocProbe>(code);
        doc->SetOrgId(counterparty);
        doc->SetMolSrcId(cashier);
        doc->SetMolTgtId(keeper);
        // 10 pieces at 10 give the 100 that the contract test expects to see added. RecalcTotals
        // then brings the document's total up to date before it is saved.
        AddLine(doc.get(), bolt, 10, 10);
        doc->RecalcTotals();
        doc->Save();
        return doc;
    }

    TObjectID NewContract(TObjectID currency)
    {
        auto contract = MakeOwned(New<TpdContract>());
        contract->SetTypeZap(2);
        contract->SetNumContract(QStringLiteral("Д-1"));
        contract->SetDat(Day(2026, 1, 1));
        contract->SetOrgID(counterparty);
        contract->SetCurrencyID(currency);
        // The starting sum of 1000 lets a test tell an added amount from a replaced one.
        contract->SetPSumAccount(1000);
        contract->Save();
        return contract->GetID();
    }

    // Loads through the test's session, so what Close changed is visible without a commit.
    double Invoiced(TObjectID contract)
    {
        return MakeOwned(TPDObject::CreateById<TpdContract>(session, contract))->PSumAccount();
    }
};

} // namespace

TEST_F(TmcLife, CloseNeedsThePartiesOfTheFlowType)
{
    struct Case
    {
        int code;
        const char *cleared;
        bool refused;
    };
    // Of the parties tried, type 11 needs the organisation, currency and target, 13 both holders,
    // 12, 14 and 16 the source, and 15 none. The "none" case clears nothing and shows that a
    // complete document closes.
    const Case cases[] = {
        {11, "org", true},  {11, "currency", true}, {11, "tgt", true},       {11, "src", false},
        {12, "src", true},  {12, "tgt", false},     {12, "org", false},      {13, "src", true},
        {13, "tgt", true},  {14, "src", true},      {14, "tgt", false},      {16, "src", true},
        {15, "src", false}, {15, "tgt", false},     {15, "currency", false}, {13, "none", false},
    };
    for (const Case &c : cases) {
        TFWPtr<TmcDocProbe> doc = FilledDoc(c.code);
        const QString cleared = QString::fromLatin1(c.cleared);
        if (cleared == QStringLiteral("org"))
            doc->SetOrgId(TObjectID());
        if (cleared == QStringLiteral("currency"))
            doc->SetCurrencyId(TObjectID());
        if (cleared == QStringLiteral("src"))
            doc->SetMolSrcId(TObjectID());
        // The target is cleared through its Pdr id, whereas the source is cleared through its Mol
        // id. FilledDoc sets just the Mol id, and the refusals for types 11 and 13 show that a
        // target without its Pdr counts as missing.
        if (cleared == QStringLiteral("tgt"))
            doc->SetPdrTgtId(TObjectID());
        const QString error = ErrorOf([&] { doc->Close(); });
        EXPECT_EQ(error, c.refused ? QStringLiteral("Документ заполнен не полностью!") : QString())
            << c.code << " without " << c.cleared;
        // A refused close must stop before posting, so no call at all may be recorded.
        EXPECT_EQ(doc->calls, c.refused ? QStringList() : QStringList{QStringLiteral("post")});
    }
}

TEST_F(TmcLife, CloseRefusesAnEmptyOrUnregisteredDocument)
{
    // Type 15 passes without any of the parties tried above, so the refusal here comes from the
    // missing lines.
    TFWPtr<TmcDocProbe> empty = NewDoc<TmcDocProbe>(15);
    empty->Save();
    EXPECT_EQ(ErrorOf([&] { empty->Close(); }), QStringLiteral("У документа не заполнены линии!"));
    TFWPtr<TmcDocProbe> doc = FilledDoc(15);
    // The line is there and the date is gone, which leads to the second check and its own message.
    doc->SetDatReg(TDateTime());
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QStringLiteral("Дата регистрации документа не введена!"));
    EXPECT_TRUE(doc->calls.isEmpty());

    // A posting by card stays out of the close and the re-open.
    auto posting = NewDoc<TpdTmcDocOutPosting>(15);
    posting->Save();
    // This document has no lines either, yet closing it gives no error, unlike the probe of the
    // same type above.
    EXPECT_EQ(ErrorOf([&] { posting->Close(); }), QString());
}

TEST_F(TmcLife, CloseAndReopenMoveTheContractsInvoicedSum)
{
    struct Case
    {
        TObjectID docCurrency;
        TObjectID contractCurrency;
        double added;
    };
    // 100 in the document's currency; USD is 3.2 BYN on 10.03.2026.
    const Case cases[] = {{BYN, BYN, 100}, {USD, BYN, 320}, {BYN, USD, 31.25}};
    for (const Case &c : cases) {
        const TObjectID contract = NewContract(c.contractCurrency);
        TFWPtr<TmcDocProbe> doc = FilledDoc(11);
        doc->SetCurrencyId(c.docCurrency);
        doc->SetContractId(contract);
        // FilledDoc has already saved the document, so the new currency and contract need a second
        // save.
        doc->Save();
        ASSERT_EQ(ErrorOf([&] { doc->Close(); }), QString());
        // 100 USD for a BYN contract is 100 x 3.2 = 320, and 100 BYN for a USD contract is 100 /
        // 3.2 = 31.25. The sum starts from 1000, so the last case ends at 1031.25.
        EXPECT_NEAR(Invoiced(contract), 1000 + c.added, 1e-6);
        doc->Open();
        // Opening must take off the same converted amount that closing added, or the sum would
        // drift with each round.
        EXPECT_NEAR(Invoiced(contract), 1000, 1e-6);
        EXPECT_EQ(doc->calls, (QStringList{QStringLiteral("post"), QStringLiteral("unpost")}));
    }
}

TEST_F(TmcLife, AFailedPostingLeavesTheContractAsItWas)
{
    const TObjectID contract = NewContract(BYN);
    TFWPtr<TmcDocProbe> doc = FilledDoc(11);
    doc->SetContractId(contract);
    doc->Save();
    // Puts the contract and the document on record first, so whatever the failed close undoes
    // cannot reach back to them.
    session->Commit();
    doc->failPost = true;
    EXPECT_EQ(ErrorOf([&] { doc->Close(); }), QStringLiteral("Нет остатка"));
    // If the failed close had left a changed sum pending, this commit would store it and the query
    // below would find it. Without the commit such a leftover could go unnoticed.
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select psum_doc from fin_contract where contract_id = %1").arg(IDToStr(contract)))
                  .toDouble(),
              1000);
}

TEST_F(TmcLife, CopyTakesANewNumberAndLinesWithoutLots)
{
    auto source = NewDoc(11);
    source->SetOrgId(counterparty);
    source->SetNum(5);
    source->SetMoneyControlID(TObjectID());
    const TObjectID lot = NewLot(bolt, 10, 100);
    TpdTmcDocDetail *line = AddLine(source.get(), bolt, 10, 10);
    // Gives the source something that must not be copied; the second line never had a lot.
    line->SetOborotId(lot);
    AddLine(source.get(), copper, 1.5, 4);
    // The status is set directly, without Close, so no posting takes place.
    source->SetProcessStatusID(FlowStatus::Closed);
    source->Save();

    auto copy = MakeOwned(New<TpdTmcDoc>());
    copy->CopyFrom(source.get());
    // The copy starts as work in progress, though its source is closed.
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(copy->OrgId(), counterparty);
    EXPECT_TRUE(copy->MoneyControlID().isNull());
    copy->Save();
    EXPECT_NE(copy->GetID(), source->GetID());
    auto back = Reloaded(copy->GetID());
    ASSERT_EQ(back->GetListDetail()->GetCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(back->GetListDetail()->Item(i)->OborotId().isNull());
    // 10 x 10 + 1.5 x 4 = 106, so quantities and prices came over although the lots did not.
    EXPECT_DOUBLE_EQ(back->GetListDetail()->SumPsum(), 106);
    EXPECT_EQ(Reloaded(source->GetID())->GetListDetail()->GetCount(), 2) << "the source keeps its lines";

    auto issue = NewDoc<TpdTmcDocOut>(12);
    issue->Save();
    // An issue document refuses to be copied, even into a new document of its own class.
    auto refused = MakeOwned(New<TpdTmcDocOut>());
    EXPECT_EQ(ErrorOf([&] { refused->CopyFrom(issue.get()); }), QStringLiteral("Этот тип документов не копируется !"));
}

TEST_F(TmcLife, DeletingALineGoesChildrenFirstAndReducesItsLot)
{
    // A move: the receiving line derives from the issuing one.
    auto receipt = NewDoc(11);
    // Lots are made and tied to lines by hand and nothing is posted, so this one still holds the
    // full 10 when the issue line is deleted.
    const TObjectID lot = NewLot(bolt, 10, 100);
    TpdTmcDocDetail *in = AddLine(receipt.get(), bolt, 10, 10);
    in->SetOborotId(lot);
    receipt->Save();
    auto move = NewDoc<TpdTmcDocOut>(13);
    TpdTmcDocDetail *out = AddLine(move.get(), bolt, 4, 10);
    out->SetOborotId(lot);
    move->Save();
    auto target = NewDoc(13);
    const TObjectID movedLot = NewLot(bolt, 4, 40);
    TpdTmcDocDetail *moved = AddLine(target.get(), bolt, 4, 10);
    moved->SetOborotId(movedLot);
    // This link makes the receiving line a child of the issuing one; the deletion below has to
    // follow it.
    moved->SetTmcDocDetailID(out->GetID());
    target->Save();
    session->Commit();

    // Loaded as an issue line, since deleting one must return its quantity to the lot and leave
    // the lot in place.
    auto issueLine = MakeOwned(TPDObject::CreateById<TpdTmcDocOutDetail>(session, out->GetID()));
    issueLine->Delete();
    session->Commit();
    EXPECT_EQ(
        Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_detail_id = %1").arg(IDToStr(moved->GetID()))),
        0)
        << "the derived line went first";
    EXPECT_EQ(Rows(QStringLiteral("tmc_oborot"), QStringLiteral("tmc_oborot_id = %1").arg(IDToStr(movedLot))), 0)
        << "its lot, used by no one else, went with it";
    // The lot held 10 and the issue was never posted, so giving back 4 makes 14.
    EXPECT_EQ(
        Scalar(QStringLiteral("select kol from tmc_oborot where tmc_oborot_id = %1").arg(IDToStr(lot))).toDouble(), 14)
        << "the consumed lot got its quantity back, and an issue line keeps the lot";

    // The receiving line's lot stays while a later document uses it.
    auto later = NewDoc<TpdTmcDocOut>(12);
    // A second document now names the lot, and this is what keeps the lot alive when the receiving
    // line goes.
    TpdTmcDocDetail *use = AddLine(later.get(), bolt, 1, 10);
    use->SetOborotId(lot);
    later->Save();
    EXPECT_TRUE(receipt->IsLineUsed(in->GetID()));
    // The same line id gives true when asked of the receipt and false when asked of an issue
    // document.
    EXPECT_FALSE(Reloaded<TpdTmcDocOut>(later->GetID())->IsLineUsed(in->GetID())) << "no issue line counts as used";
    auto inLine = MakeOwned(TPDObject::CreateById<TpdTmcDocDetail>(session, in->GetID()));
    inLine->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_oborot"), QStringLiteral("tmc_oborot_id = %1").arg(IDToStr(lot))), 1);
    // Deleting the receiving line takes its 10 out of the 14, which leaves 4.
    EXPECT_EQ(
        Scalar(QStringLiteral("select kol from tmc_oborot where tmc_oborot_id = %1").arg(IDToStr(lot))).toDouble(), 4);
    EXPECT_FALSE(receipt->IsLineUsed(use->GetID())) << "no other line names the lot now";
}

TEST_F(TmcLife, DeletingADocumentReleasesItsLotsAndLines)
{
    auto doc = NewDoc(11);
    // Saved before the lot is made, because the lot records the document's id.
    doc->Save();
    const TObjectID ownLot = NewLot(bolt, 5, 50, doc->GetID());
    TpdTmcDocDetail *in = AddLine(doc.get(), bolt, 5, 10);
    in->SetOborotId(ownLot);
    doc->Save();
    // The insert below runs on a connection of its own, so the document and the lot must be
    // committed for it to refer to them.
    session->Commit();
    // A negative line in the same document consumed a lot the document made.
    Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, tmc_oborot_id, kol, "
                          "psum) values (-77, %1, %2, %3, -1, -10)")
               .arg(IDToStr(doc->GetID()), IDToStr(bolt), IDToStr(ownLot)));
    auto later = NewDoc<TpdTmcDocOut>(12);
    TpdTmcDocDetail *use = AddLine(later.get(), bolt, 1, 10);
    use->SetOborotId(ownLot);
    later->Save();
    session->Commit();

    // Loaded anew so that the document's list includes the line inserted directly into the table.
    auto loaded = Reloaded(doc->GetID());
    loaded->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc"), QStringLiteral("tmc_doc_id = %1").arg(IDToStr(doc->GetID()))), 0);
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_id = %1").arg(IDToStr(doc->GetID()))), 0);
    EXPECT_EQ(Rows(QStringLiteral("tmc_oborot"),
                   QStringLiteral("tmc_oborot_id = %1 and id_doc is null").arg(IDToStr(ownLot))),
              1)
        << "the used lot stays, no longer naming the document";
}

TEST_F(TmcLife, SubReportMarkFollowsTheLotsUnlessTheGoodsMoved)
{
    auto doc = NewDoc(11);
    doc->Save();
    const TObjectID lot = NewLot(copper, 5, 50, doc->GetID());
    TpdTmcDocDetail *in = AddLine(doc.get(), copper, 5, 10);
    in->SetOborotId(lot);
    doc->Save();
    // The setter itself carries the mark to the lots: the test commits without saving the document
    // again.
    doc->SetSubRepTgt(QStringLiteral("T"));
    session->Commit();
    EXPECT_EQ(
        Scalar(QStringLiteral("select subrep from tmc_oborot where tmc_oborot_id = %1").arg(IDToStr(lot))).toString(),
        QStringLiteral("T"));

    auto later = NewDoc<TpdTmcDocOut>(12);
    TpdTmcDocDetail *use = AddLine(later.get(), copper, 1, 10);
    use->SetOborotId(lot);
    later->Save();
    // The issue saved just above is not yet committed, so the check for movement reads through the
    // session. The refusal must leave the old mark in place.
    EXPECT_EQ(ErrorOf([&] { doc->SetSubRepTgt(QStringLiteral("F")); }), QStringLiteral("Существует движение поCu"));
    EXPECT_EQ(doc->SubRepTgt(), QStringLiteral("T"));
}

TEST_F(TmcLife, PaidLinesGiveTheDocumentTheirLatestDate)
{
    auto doc = NewDoc(11);
    AddLine(doc.get(), bolt, 1, 10);
    AddLine(doc.get(), bolt, 2, 10);
    doc->Save();
    // The lines are taken from the reloaded document, and dating them must reach that same
    // document.
    auto back = Reloaded(doc->GetID());
    TpdTmcDocDetail *first = static_cast<TpdTmcDocDetail *>(back->GetLines()->GetItem(0));
    TpdTmcDocDetail *second = static_cast<TpdTmcDocDetail *>(back->GetLines()->GetItem(1));
    first->SetOpl(Day(2026, 3, 20));
    EXPECT_EQ(back->Opl(), TDateTime()) << "one line is still unpaid";
    // Now both lines are paid, on the 20th and the 25th, and the document takes the 25th.
    second->SetOpl(Day(2026, 3, 25));
    EXPECT_EQ(back->Opl(), Day(2026, 3, 25));
    session->Commit();
    // No test line saves the document, so finding the date in the table shows that paying the
    // lines stored it.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc"),
                   QStringLiteral("tmc_doc_id = %1 and Opl = '2026-03-25'").arg(IDToStr(doc->GetID()))),
              1);
}

#include "tst_tmc_life.moc"
