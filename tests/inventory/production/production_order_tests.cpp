// Production orders made from work orders: the export procedure's values,
// the registration date that dates the order's work lines and completes the
// order, the produced lines made from the work lines, and the processes a
// new database gives the two production documents.

#include "production_fixture.h"

#include "model/flow_registry.h"
#include "procedures/tmc_procs.h"
#include "form_registry.h"

namespace {

class ProductionOrders : public ProductionTest
{
protected:
    // Runs the export by its registered name, as the program's export commands are looked up, and
    // returns the id of the document made. When the procedure throws, the commit is not reached
    // and the caller has to roll back.
    TObjectID Export(TObjectID orderId)
    {
        const TObjectID made = TFlowExportFactory::Instance()->RunExportProc(
            QStringLiteral("ExportOrderToTmc"), session, QString(), nullptr, orderId,
            ProcessId(TmcPostingOrderProcessKod), nullptr);
        session->Commit();
        // With the caches empty, the checks that follow read what was stored and not objects left
        // over from the export.
        session->ClearCaches();
        return made;
    }

    TFWPtr<TpdTmcDocOutPostingOrder> Production(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<TpdTmcDocOutPostingOrder>(session, id));
    }
};

} // namespace

// Exports one order that is not done and one that is, since the date done decides whether the new
// document already has a registration date and a receiving holder.
TEST_F(ProductionOrders, TheExportMakesTheProductionOrderOfTheWorkOrder)
{
    const struct
    {
        const char *name;
        TDateTime datFakt;
    } cases[] = {{"not done", TDateTime()}, {"done", Day(2026, 3, 12)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFWPtr<TpdFinEntOrder> order = Order({wiring}, c.datFakt);
        const TObjectID made = Export(order->GetID());
        // A null id would leave nothing to load below, so the test stops here.
        ASSERT_FALSE(made.isNull());
        auto doc = Production(made);
        EXPECT_EQ(doc->GetClass().ClassName(), QStringLiteral("TpdTmcDocOutPostingOrder"));
        EXPECT_EQ(doc->FinEntOrderId(), order->GetID());
        EXPECT_EQ(doc->FlowProcessInID(), ProcessId(TmcPostingOrderProcessKod));
        // The exported document starts as imported, although the order it came from is in work.
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Imported);
        EXPECT_EQ(doc->Dat(), Day(2026, 3, 5));
        EXPECT_EQ(doc->Num(), order->Num());
        EXPECT_EQ(doc->NumReg(), QString::number(order->Num()));
        EXPECT_EQ(doc->Rem(), QStringLiteral("срочно"));
        EXPECT_EQ(doc->OrgId(), counterparty);
        // The order's id is kept twice, as the work order link and as the general source document.
        EXPECT_EQ(doc->DocID(), order->GetID());
        ASSERT_NE(doc->FinEntOrder(), nullptr);
        EXPECT_EQ(doc->FinEntOrder()->GetID(), order->GetID());
        // The order done on 12 March passes on that date and its member as the holder. The other
        // order has the same member, yet the holder stays empty along with the date.
        if (c.datFakt.isEmpty()) {
            EXPECT_TRUE(doc->DatReg().isEmpty());
            EXPECT_TRUE(doc->MolTgtId().isNull());
        } else {
            EXPECT_EQ(doc->DatReg(), c.datFakt);
            EXPECT_EQ(doc->MolTgtId(), member);
        }
    }
}

// The id belongs to no stored order. The document count is taken before and after, so a half-made
// document would show up as a difference.
TEST_F(ProductionOrders, TheExportOfAnUnknownOrderFailsWithNothingMade)
{
    const QString before = Scalar(QStringLiteral("select count(*) from tmc_doc")).toString();
    EXPECT_THROW(Export(TObjectID::fromInt(987654)), Exception);
    // Clears what the failed export may have left in the open transaction before the count is
    // taken again.
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tmc_doc")).toString(), before);
}

// Saving a production document with a registration date writes back to its work order: lines
// without a date get the date and the holder, the order gets its date done and its sum.
TEST_F(ProductionOrders, TheRegistrationDateDatesTheWorkLinesAndCompletesTheOrder)
{
    TFWPtr<TpdFinEntOrder> order = Order({wiring, painting});
    // One line is dated and done by someone already: it keeps both.
    TpdFinEntAccountsLine *kept = WorkLine(order.get(), 1);
    kept->SetRegDat(Day(2026, 3, 6));
    kept->SetEmployesId(keeper);
    // Differs from the 60 the line was stored with, so that the order's sum has to be counted anew
    // to come out right.
    kept->SetPsum(40);
    kept->Save();
    session->Commit();
    auto doc = Production(Export(order->GetID()));
    // The order had no date done, so the export left the holder empty. It is set here because the
    // work line is to receive it as the person who did the work.
    doc->SetMolTgtId(member);
    doc->SetDatReg(Day(2026, 3, 14));
    doc->Save();
    session->Commit();
    session->ClearCaches();

    auto stored = MakeOwned(TPDObject::CreateById<TpdFinEntOrder>(session, order->GetID()));
    EXPECT_EQ(stored->DatFakt(), Day(2026, 3, 14));
    // 60 of the first line and 40 of the changed second one; with the old amounts it would be 120.
    EXPECT_DOUBLE_EQ(stored->PSumPrice(), 100);
    TpdFinEntAccountsLine *first = WorkLine(stored.get(), 0);
    TpdFinEntAccountsLine *second = WorkLine(stored.get(), 1);
    // The first line had neither date nor person, so it takes 14 March and the member from the
    // production document.
    EXPECT_EQ(first->RegDat(), Day(2026, 3, 14));
    EXPECT_EQ(first->EmployesId(), member);
    EXPECT_EQ(second->RegDat(), Day(2026, 3, 6));
    EXPECT_EQ(second->EmployesId(), keeper);

    // A later date leaves the order's date done as it is.
    auto again = Production(doc->GetID());
    // The order is already done on 14 March, so registering again on 20 March must not move it.
    again->SetDatReg(Day(2026, 3, 20));
    again->Save();
    session->Commit();
    session->ClearCaches();
    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdFinEntOrder>(session, order->GetID()))->DatFakt(), Day(2026, 3, 14));
}

TEST_F(ProductionOrders, TheWorkLinesWithACardMakeTheProducedLines)
{
    TFWPtr<TpdFinEntOrder> order = Order({wiring, painting});
    auto doc = Production(Export(order->GetID()));
    CreateLinesFromOrder(doc.get());
    session->Commit();
    // The produced lines were made in the database, so the document's own lists are read again
    // before they are counted.
    doc->ReloadLines();
    TpdTmcDocDetailList *produced = doc->ListDetailIn();
    // Painting has no card: no line.
    ASSERT_EQ(produced->GetCount(), 1);
    TpdTmcDocDetail *line = produced->Item(0);
    // The item comes from the card found by the work, as the work line itself names no item.
    EXPECT_EQ(line->TmcId(), wire);
    EXPECT_EQ(line->TmcTechKartDocID(), card);
    EXPECT_DOUBLE_EQ(line->Kol(), 20);
    EXPECT_DOUBLE_EQ(line->Psum(), 60);
    auto stored = MakeOwned(TPDObject::CreateById<TpdFinEntOrder>(session, order->GetID()));
    // The link is kept on both sides: the produced line holds the work line's id and the work line
    // holds the produced line's id. The second one marks a work line as used.
    EXPECT_EQ(line->FinEntAccountsLineID(), WorkLine(stored.get(), 0)->GetID());
    EXPECT_EQ(WorkLine(stored.get(), 0)->ProizvLineId(), line->GetID());
    EXPECT_TRUE(WorkLine(stored.get(), 1)->ProizvLineId().isNull());

    // A work line that made its line makes no second one.
    auto again = Production(doc->GetID());
    // Wiring now carries the id of its produced line and is skipped, while painting still has no
    // card, so the count stays at 1.
    CreateLinesFromOrder(again.get());
    again->ReloadLines();
    EXPECT_EQ(again->ListDetailIn()->GetCount(), 1);
}

// The factories are shared by the whole program. The checks are EXPECT and not ASSERT, so that a
// failure still reaches the registration below and later tests find the procedures again.
TEST_F(ProductionOrders, TheProceduresAreRegisteredAndTakenAwayWithTheModule)
{
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    // IndexOf gives a position from 0 up for a known name and a negative number for an unknown
    // one.
    EXPECT_GE(exports->IndexOf(QStringLiteral("ExportOrderToTmc")), 0);
    UnregisterInventoryProcs();
    EXPECT_LT(exports->IndexOf(QStringLiteral("ExportOrderToTmc")), 0);
    EXPECT_LT(exports->IndexOf(QStringLiteral("MoveTmc")), 0);
    EXPECT_LT(TFlowCreateFactory::Instance()->IndexOf(QStringLiteral("CreateTmcInOrg")), 0);
    EXPECT_LT(TFlowOpenFactory::Instance()->IndexOf(QStringLiteral("OpenTmcDocInDirectCredit")), 0);
    RegisterInventoryProcs();
    EXPECT_GE(exports->IndexOf(QStringLiteral("ExportOrderToTmc")), 0);
    EXPECT_GE(TFlowOpenFactory::Instance()->IndexOf(QStringLiteral("OpenTmcMoveReceipt")), 0);
}

// Checks the seeded processes against the code that serves them: the dialog and the printed form
// are stored as names and are of use only if a registered form answers to them.
TEST_F(ProductionOrders, ANewDatabaseHasTheProductionProcessesWithDialogsNumbersAndPrintedForms)
{
    const struct
    {
        const char *kod;
        const char *pdClass;
        const char *form;
    } processes[] = {
        {TmcPostingProcessKod, "TpdTmcDocOutPosting", "TFormTmcDocDlgPosting"},
        {TmcPostingOrderProcessKod, "TpdTmcDocOutPostingOrder", "TFormTmcDocDlgPostingOrder"},
    };
    for (const auto &p : processes) {
        SCOPED_TRACE(p.kod);
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(p.kod)));
        // The object is tested by its id, and the test stops for a code with no stored process
        // because the checks below read its fields.
        ASSERT_TRUE(process->HasID());
        EXPECT_EQ(process->PDSClass(), QString::fromLatin1(p.pdClass));
        EXPECT_EQ(process->Form(), QString::fromLatin1(p.form));
        EXPECT_EQ(process->TreeNum(), 13010);
        EXPECT_FALSE(process->SequenceID().isNull());
        EXPECT_NE(FindDocDialogForm(process->Form(), true), nullptr);
        // The type names the kind in the journal and the lots, and its code
        // makes the write-off command require the source holder.
        ASSERT_FALSE(process->FlowTypeId().isNull());
        EXPECT_EQ(int(process->FlowType()->Kod()), 14);
        EXPECT_EQ(process->FlowType()->Name(), QStringLiteral("Оприходование ТМЦ из производства"));
        TpdProcessOutList *prints = process->ProcessPrintList();
        // Exactly one form is required before item 0 is read.
        ASSERT_EQ(prints->GetCount(), 1);
        EXPECT_NE(FindReportForm(prints->Item(0)->ProcExport()), nullptr);
    }
}

// Choosing an invoice on a posting replaces its produced lines with lines made from the invoice's
// works, and clearing the choice removes them.
TEST_F(ProductionOrders, AWorkInvoiceRebuildsThePostingsProducedLines)
{
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    // One day after the posting's own date, so the check of the line's payment date can tell which
    // document it came from.
    invoice->SetPayDat(Day(2026, 3, 11));
    AddLine(invoice.get(), wiring, 20)->SetPsum(60);
    AddLine(invoice.get(), painting, 3)->SetPsum(9);
    Store(invoice.get());

    auto doc = MakeOwned(New<TpdTmcDocOutPosting>());
    doc->SetFlowProcessInID(ProcessId(TmcPostingProcessKod));
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetDat(Day(2026, 3, 10));
    doc->SetDatReg(Day(2026, 3, 10));
    doc->Save();
    // A line entered by hand before an invoice is chosen; it has to disappear, though it uses the
    // same card.
    auto *old = static_cast<TpdTmcDocDetail *>(doc->ListDetailIn()->Append());
    old->SetTmcTechKartDocID(card);
    old->SetKol(10);
    old->Save();
    const TObjectID oldId = old->GetID();

    // Chosen again after another choice, the invoice makes its lines anew.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            // Clearing the invoice must also free its work lines. If they stayed marked as used,
            // the second round would make no line.
            doc->SetFinEntAccountsDocID(TObjectID());
            EXPECT_EQ(doc->ListDetailIn()->GetCount(), 0);
        }
        doc->SetFinEntAccountsDocID(invoice->GetID());
        doc->Save();
        session->Commit();
        TpdTmcDocDetailList *produced = doc->ListDetailIn();
        ASSERT_EQ(produced->GetCount(), 1) << "the painting has no card";
        TpdTmcDocDetail *line = produced->Item(0);
        EXPECT_NE(line->GetID(), oldId);
        EXPECT_EQ(line->TmcId(), wire);
        EXPECT_DOUBLE_EQ(line->Kol(), 20);
        EXPECT_DOUBLE_EQ(line->Psum(), 60);
        EXPECT_EQ(line->Opl(), Day(2026, 3, 11));
        // Read straight from the table, so that the stored link is checked and not a cached
        // object. In the second round it must name the new line.
        const QVariant link = Scalar(QStringLiteral("select proizv_line_id from fin_ent_accounts_line where "
                                                    "fin_ent_accounts_line_id = ") +
                                     IDToStr(line->FinEntAccountsLineID()));
        EXPECT_EQ(IDFromValue(link), line->GetID());
    }
    // The replaced line must be gone from the table too, not just from the document's list.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_detail_id = ") + IDToStr(oldId)), 0);
}
