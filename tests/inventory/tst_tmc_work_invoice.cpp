// Goods produced for an invoice for work, on Firebird: setting the invoice
// on a document makes one produced line per invoice line whose work has a
// technology card (the first card's product, the line's quantity, sum and
// the invoice's payment date) and links the invoice line back; lines of
// works without a card and lines producing for another document are left
// alone; another invoice or none takes the produced lines and their links
// away; loading a document rebuilds nothing; deleting it frees the links.

#include "inventory_fixture.h"

namespace {

// Each test starts from the same data, which SetUp writes in order of dependence: works, their
// cards, a document that already produces, and then the invoice rows that refer to these. The
// invoices go in by plain SQL with fixed identifiers, so a test can name a line by its constant
// and read its link back with ProducedBy.
class TmcWorkInvoice : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        assembly = NewWork(QStringLiteral("101"), QStringLiteral("Сборка"));
        painting = NewWork(QStringLiteral("102"), QStringLiteral("Покраска"));
        delivery = NewWork(QStringLiteral("103"), QStringLiteral("Доставка"));
        // Assembly gets two cards, copper first and bolt second. The first test expects copper, so
        // swapping these two calls would change the product it has to find. The second card's
        // identifier is dropped because no produced line should refer to it.
        assemblyCard = NewCard(copper, assembly);
        NewCard(bolt, assembly);
        paintingCard = NewCard(bolt, painting);
        // A document that already produces for one of the invoice's lines.
        auto other = NewDoc();
        AddLine(other.get(), bolt, 1, 5);
        other->Save();
        // This line has to be stored before the invoice lines are written, because its identifier
        // goes into LineElsewhere as a link that already exists.
        otherLine = other->GetListDetail()->Item(0)->GetID();
        session->Commit();
        // The invoice: two works with cards, one without, one already
        // producing elsewhere.
        Direct(QStringLiteral("insert into fin_ent_accounts_doc (fin_ent_accounts_doc_id, dat, num, pay_dat) "
                              "values (%1, '2026-03-10', 5, '2026-03-20')")
                   .arg(Invoice));
        InvoiceLine(LineAssembly, assembly, 2.5, 150);
        InvoiceLine(LinePainting, painting, 3, 90);
        InvoiceLine(LineDelivery, delivery, 1, 40);
        InvoiceLine(LineElsewhere, assembly, 1, 60, otherLine);
        // No payment date is given here, so a line produced from this invoice can be told from one
        // that carries 20 March.
        Direct(QStringLiteral("insert into fin_ent_accounts_doc (fin_ent_accounts_doc_id, dat, num) "
                              "values (%1, '2026-03-11', 6)")
                   .arg(SecondInvoice));
        InvoiceLine(LineSecond, painting, 4, 200);
    }

    // Hands back the identifier alone. The card object is released on return, so a test that needs
    // the card loads it again.
    TObjectID NewCard(TObjectID product, TObjectID work)
    {
        auto card = MakeOwned(New<TpdTmcTechKartDoc>());
        card->SetTmcId(product);
        card->SetFinEntRabotyId(work);
        card->SetKol(1);
        card->Save();
        return card->GetID();
    }

    void InvoiceLine(qint64 id, TObjectID work, double kol, double psum, TObjectID produced = TObjectID())
    {
        // The invoice follows from the line's identifier: LineSecond belongs to SecondInvoice, any
        // other value to Invoice. A further line for the second invoice needs this condition
        // extended.
        const qint64 invoice = id == LineSecond ? SecondInvoice : Invoice;
        // The numbers go into the statement as text. QString::arg writes 2.5 with a point whatever
        // the locale, as SQL needs. A null identifier becomes the bare word null, so the line
        // starts without a link.
        Direct(QStringLiteral("insert into fin_ent_accounts_line (fin_ent_accounts_line_id, fin_ent_accounts_doc_id, "
                              "fin_ent_raboty_id, kol, psum, proizv_line_id) values (%1, %2, %3, %4, %5, %6)")
                   .arg(id)
                   .arg(invoice)
                   .arg(IDToStr(work))
                   .arg(kol)
                   .arg(psum)
                   .arg(produced.isNull() ? QStringLiteral("null") : IDToStr(produced)));
    }

    // The produced line the invoice line links to, as stored.
    TObjectID ProducedBy(qint64 invoiceLine)
    {
        // The link is read by SQL, so the answer does not depend on objects the test still holds
        // in memory.
        const QVariant id = Scalar(QStringLiteral("select proizv_line_id from fin_ent_accounts_line "
                                                  "where fin_ent_accounts_line_id = %1")
                                       .arg(invoiceLine));
        // An SQL null turns into a null identifier, which lets the tests check a freed link with
        // isNull().
        return id.isNull() ? TObjectID() : TObjectID::fromInt(id.toLongLong());
    }

    static constexpr qint64 Invoice = 900001;
    static constexpr qint64 SecondInvoice = 900002;
    static constexpr qint64 LineAssembly = 900011;
    static constexpr qint64 LinePainting = 900012;
    static constexpr qint64 LineDelivery = 900013;
    static constexpr qint64 LineElsewhere = 900014;
    static constexpr qint64 LineSecond = 900021;
    TObjectID assembly;
    TObjectID painting;
    TObjectID delivery;
    TObjectID assemblyCard;
    TObjectID paintingCard;
    // The line of the other document made in SetUp. LineElsewhere must keep pointing at it
    // whatever the tests do to their own documents.
    TObjectID otherLine;
};

} // namespace

TEST_F(TmcWorkInvoice, InvoiceLinesProduceGoodsByTheFirstCardOfTheirWork)
{
    // A new document: it is written first, so that its lines refer to it.
    auto doc = NewDoc();
    // Save() is not called in this test. Setting the invoice has to store the document and its
    // lines by itself, which HasID() and the SQL reads below confirm.
    doc->SetFinEntAccountsDocID(TObjectID::fromInt(Invoice));
    session->Commit();
    ASSERT_TRUE(doc->HasID());
    EXPECT_EQ(doc->FinEntAccountsDoc()->Num(), 5);

    TpdTmcDocDetailList *produced = doc->ListDetailIn();
    ASSERT_EQ(produced->GetCount(), 2) << "no card for the delivery, and one line already produces elsewhere";
    struct Expected
    {
        qint64 invoiceLine;
        TObjectID tmc;
        TObjectID card;
        double kol;
        double psum;
    };
    // The sum is the invoice line's own and is not multiplied by the quantity: 2.5 pieces of
    // assembly still carry 150.
    const Expected expected[] = {
        {LineAssembly, copper, assemblyCard, 2.5, 150},
        {LinePainting, bolt, paintingCard, 3, 90},
    };
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.invoiceLine);
        // Lines are matched by the invoice line they came from, so their order does not matter.
        // The pointer stays null when there is no match, and the assertion after the search then
        // ends the test before it is used.
        TpdTmcDocDetail *line = nullptr;
        for (int i = 0; i < produced->GetCount(); ++i)
            if (produced->Item(i)->FinEntAccountsLineID() == TObjectID::fromInt(e.invoiceLine))
                line = produced->Item(i);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->HasID());
        EXPECT_EQ(line->TmcId(), e.tmc) << "the product of the work's first card";
        EXPECT_EQ(line->TmcTechKartDocID(), e.card);
        EXPECT_DOUBLE_EQ(line->Kol(), e.kol);
        EXPECT_DOUBLE_EQ(line->Psum(), e.psum);
        EXPECT_EQ(line->Opl(), Day(2026, 3, 20)) << "the invoice's payment date";
        EXPECT_EQ(line->FinEntAccountsLine()->GetID(), TObjectID::fromInt(e.invoiceLine));
        EXPECT_EQ(ProducedBy(e.invoiceLine), line->GetID()) << "the invoice line links back";
        // The quantity is read from the table as well, so a line that is right in memory but was
        // not stored would fail here.
        EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select kol from tmc_doc_detail where tmc_doc_detail_id = %1")
                                    .arg(IDToStr(line->GetID())))
                             .toDouble(),
                         e.kol);
    }
    EXPECT_TRUE(ProducedBy(LineDelivery).isNull());
    EXPECT_EQ(ProducedBy(LineElsewhere), otherLine) << "the other document keeps its line";
    EXPECT_EQ(Reloaded(doc->GetID())->Opl(), Day(2026, 3, 20)) << "every line is paid: the document follows";

    // Loading the document rebuilds nothing.
    auto loaded = Reloaded(doc->GetID());
    EXPECT_EQ(loaded->FinEntAccountsDocID(), TObjectID::fromInt(Invoice));
    EXPECT_EQ(loaded->ListDetailIn()->GetCount(), 2);
    // Counted in the table after loading: a rebuild that added lines to the stored ones would give
    // four.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_id = %1").arg(IDToStr(doc->GetID()))), 2);
}

TEST_F(TmcWorkInvoice, APostingKeepsItsMaterialLinesAndTakesTheProducedOnesUnsigned)
{
    auto posting = NewDoc<TpdTmcDocOutPosting>();
    posting->Save();
    // A material line has a negative quantity, here -4, while a produced one has a positive
    // quantity. This line is saved on its own, so ReloadLines() reads the posting's lines again
    // before the invoice is set.
    auto *material = static_cast<TpdTmcDocDetail *>(posting->ListDetailOut()->Append());
    material->SetTmcId(bolt);
    material->SetKol(-4);
    material->Save();
    posting->ReloadLines();

    posting->SetFinEntAccountsDocID(TObjectID::fromInt(Invoice));
    session->Commit();
    TpdTmcDocDetailList *produced = posting->ListDetailIn();
    ASSERT_EQ(produced->GetCount(), 2);
    for (int i = 0; i < produced->GetCount(); ++i) {
        EXPECT_TRUE(dynamic_cast<TpdTmcDocOutPostingDetail *>(produced->Item(i))) << "the posting's own line class";
        EXPECT_GT(produced->Item(i)->Kol(), 0);
    }
    // The material line is found by its quantity. Exactly one row with -4 means it was neither
    // removed nor doubled.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"),
                   QStringLiteral("tmc_doc_id = %1 and kol = -4").arg(IDToStr(posting->GetID()))),
              1)
        << "only the produced lines are rebuilt";
}

TEST_F(TmcWorkInvoice, AnotherInvoiceOrNoneTakesTheProducedLinesAndTheirLinksAway)
{
    auto doc = NewDoc();
    doc->Save();
    // A line entered by hand goes as well: the positive lines are rebuilt.
    AddLine(doc.get(), copper, 1, 10);
    doc->Save();
    doc->SetFinEntAccountsDocID(TObjectID::fromInt(Invoice));
    session->Commit();
    const QString ofDoc = QStringLiteral("tmc_doc_id = %1").arg(IDToStr(doc->GetID()));
    // Two rows and not three: the line entered by hand is gone and the two produced ones stand in
    // its place.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), ofDoc), 2);

    doc->SetFinEntAccountsDocID(TObjectID::fromInt(SecondInvoice));
    session->Commit();
    ASSERT_EQ(doc->ListDetailIn()->GetCount(), 1);
    EXPECT_DOUBLE_EQ(doc->ListDetailIn()->Item(0)->Psum(), 200);
    EXPECT_EQ(doc->ListDetailIn()->Item(0)->Opl().value(), 0) << "the second invoice has no payment date";
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), ofDoc), 1);
    EXPECT_TRUE(ProducedBy(LineAssembly).isNull()) << "the first invoice's links are cleared";
    EXPECT_TRUE(ProducedBy(LinePainting).isNull());
    EXPECT_EQ(ProducedBy(LineSecond), doc->ListDetailIn()->Item(0)->GetID());
    EXPECT_EQ(ProducedBy(LineElsewhere), otherLine);

    // A null identifier takes the invoice off the document. The last check reads the column
    // itself, to see that null was stored and not merely set in memory.
    doc->SetFinEntAccountsDocID(TObjectID());
    doc->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), ofDoc), 0);
    EXPECT_TRUE(ProducedBy(LineSecond).isNull());
    EXPECT_TRUE(Scalar(QStringLiteral("select fin_ent_accounts_doc_id from tmc_doc where tmc_doc_id = %1")
                           .arg(IDToStr(doc->GetID())))
                    .isNull());
}

TEST_F(TmcWorkInvoice, DeletingTheDocumentFreesTheInvoiceLines)
{
    auto doc = NewDoc();
    doc->SetFinEntAccountsDocID(TObjectID::fromInt(Invoice));
    session->Commit();
    // The link has to exist before the deletion, or the isNull() checks below would pass without
    // proving anything.
    ASSERT_FALSE(ProducedBy(LineAssembly).isNull());
    // The deletion goes through a freshly loaded document, so it does not lean on the lists that
    // doc already holds.
    Reloaded(doc->GetID())->Delete();
    session->Commit();
    EXPECT_TRUE(ProducedBy(LineAssembly).isNull());
    EXPECT_TRUE(ProducedBy(LinePainting).isNull());
    EXPECT_EQ(ProducedBy(LineElsewhere), otherLine) << "only links to missing lines go";
}

TEST_F(TmcWorkInvoice, AFailedRebuildLeavesTheDocumentAsItWas)
{
    auto doc = NewDoc();
    doc->SetFinEntAccountsDocID(TObjectID::fromInt(SecondInvoice));
    session->Commit();
    // Comparing the identifier later, and not just the values, tells an untouched line from one
    // that was deleted and made again with the same content.
    const TObjectID kept = doc->ListDetailIn()->Item(0)->GetID();
    // Outside the working period the paid lines cannot carry their date to
    // the document.
    SetDateWPeriod(Day(2026, 4, 1), Day(2026, 4, 30));
    EXPECT_EQ(ErrorOf([&] { doc->SetFinEntAccountsDocID(TObjectID::fromInt(Invoice)); }),
              QStringLiteral("Документ не попадает в рабочий период"));
    // Committing after the failure matters: whatever the broken-off rebuild had left pending would
    // be written now and caught by the checks below.
    session->Commit();
    EXPECT_EQ(doc->FinEntAccountsDocID(), TObjectID::fromInt(SecondInvoice));
    ASSERT_EQ(doc->ListDetailIn()->GetCount(), 1);
    EXPECT_EQ(doc->ListDetailIn()->Item(0)->GetID(), kept);
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_id = %1").arg(IDToStr(doc->GetID()))), 1);
    EXPECT_EQ(ProducedBy(LineSecond), kept);
    EXPECT_TRUE(ProducedBy(LineAssembly).isNull());
}

TEST_F(TmcWorkInvoice, CardsNameTheirWork)
{
    // The card is loaded by its identifier, so the code and name come from the stored work and not
    // from the object NewCard filled.
    auto card = MakeOwned(TPDObject::CreateById<TpdTmcTechKartDoc>(session, paintingCard));
    EXPECT_EQ(card->RabotyKod(), QStringLiteral("102"));
    EXPECT_EQ(card->RabotyName(), QStringLiteral("Покраска"));
    EXPECT_EQ(card->FinEntRaboty()->GetID(), painting);
    // A card without a work has to answer with an empty code instead of failing.
    auto none = MakeOwned(New<TpdTmcTechKartDoc>());
    EXPECT_EQ(none->RabotyKod(), QString());
}
