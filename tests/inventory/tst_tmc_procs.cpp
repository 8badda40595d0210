// The inventory's procedures through the engine's registries: the create
// procedures fill a new document for the user's holder, a move's receiving
// document is made and posted at once with lots linked to the issue's, a
// payment is made only for the payment kind the export names, and a
// receipt's debt control is taken off on re-opening.

#include "inventory_fixture.h"

#include "fw_context.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "primary/fin_primary_doc.h"
#include "procedures/tmc_procs.h"

#include <cmath>

namespace {

// Runs the document procedures by name through the create, export and open factories, then checks
// what they leave behind. The tests build documents from the people, goods and processes of the
// base fixture, and read most results back by ID, so that stored values are compared and not those
// still in memory. SetUp must run first: the create procedures take the working date, the currency
// and the holder from the settings it makes. An export answers with an ID, which is that of a
// newly made document or, when there is none to report, that of the source document.
class TmcProcs : public InventoryTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the session and the keeper used below are its
        // members.
        InventoryTest::SetUp();
        // The working date differs from the 10 March that new fixture documents carry, so a check
        // can tell which of the two a procedure took.
        SetDateWork(Day(2026, 3, 20));
        SetCurrencyId(BYN);
        auto mol = MakeOwned(TPDObject::CreateById<TpdMol>(session, keeper));
        SetMol(session, mol.get());
    }

    // The document must have at least one line, and its lines must be of the detail class, since
    // the cast is unchecked. The pointer belongs to the document's list, so the document has to
    // outlive its use.
    TpdTmcDocDetail *FirstLine(TpdTmcDoc *doc) { return static_cast<TpdTmcDocDetail *>(doc->GetLines()->GetItem(0)); }

    // A closed receipt of kol bolts at the store; its lot.
    TObjectID StoreLot(double kol)
    {
        TFWPtr<TpdTmcDoc> receipt = NewDoc(13);
        receipt->SetMolSrcId(cashier);
        receipt->SetMolTgtId(keeper);
        AddLine(receipt.get(), bolt, kol, 10);
        // Saving gives the receipt the ID by which it is read back after closing.
        receipt->Save();
        receipt->Close();
        // The lot is read from a fresh copy because closing records it on the stored line. The
        // temporary document lives until the end of this statement, long enough for the line
        // pointer to be used.
        return FirstLine(Reloaded(receipt->GetID()).get())->OborotId();
    }
};

} // namespace

TEST_F(TmcProcs, TheCreateProceduresFillANewDocumentForTheUsersHolder)
{
    struct Case
    {
        const char *name;
        // True when the user's holder is expected on the receiving side, false when on the issuing
        // side; the other side must then have no person.
        bool target;
    };
    const Case cases[] = {{"CreateTmcInOrg", true},   {"CreateTmcWoff", false}, {"CreateTmcMove", false},
                          {"CreateTmcRecalc", false}, {"CreateTmcRest", true},  {"CreateTmcOutOrg", false}};
    TSessionContext context(session);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TpdFlowDoc *made = nullptr;
        // The flag starts as true, so the check below passes only if the call itself clears it.
        bool abort = true;
        TFlowCreateFactory::Instance()->RunCreateProc(QString::fromLatin1(c.name), context, made, abort, TObjectID(),
                                                      processes[13]);
        // Ownership is taken before the assertions, because a failed ASSERT leaves the test at
        // once and would otherwise leak the document.
        TFWPtr<TpdFlowDoc> owned(made);
        ASSERT_FALSE(abort);
        ASSERT_TRUE(made && made->HasID());
        // Reading the document back proves that the procedure saved it, rather than only filling
        // the object it returned.
        auto doc = Reloaded(made->GetID());
        EXPECT_EQ(doc->FlowProcessInID(), processes[13]);
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
        EXPECT_EQ(doc->DatReg(), Day(2026, 3, 20));
        EXPECT_EQ(doc->CurrencyId(), BYN);
        EXPECT_GT(doc->Num(), 0);
        // The holder brings the department along: the keeper must appear together with the store
        // on the same side.
        EXPECT_EQ(c.target ? doc->MolTgtId() : doc->MolSrcId(), keeper);
        EXPECT_EQ(c.target ? doc->PdrTgtId() : doc->PdrSrcId(), store);
        EXPECT_TRUE((c.target ? doc->MolSrcId() : doc->MolTgtId()).isNull());
    }
    // A failure (a working date outside the working period) only sets the
    // abort flag: the engine reports it.
    SetDateWPeriod(Day(2026, 4, 1), Day(2026, 4, 30));
    TpdFlowDoc *made = nullptr;
    // Here the flag starts as false, the opposite of the loop above, so that only the failing
    // procedure can raise it. The working date of 20 March lies before the period that opens on 1
    // April.
    bool abort = false;
    TFlowCreateFactory::Instance()->RunCreateProc(QStringLiteral("CreateTmcInOrg"), context, made, abort, TObjectID(),
                                                  processes[11]);
    TFWPtr<TpdFlowDoc> owned(made);
    EXPECT_TRUE(abort);
}

TEST_F(TmcProcs, AMoveMakesTheReceivingDocumentAndPostsItAtOnce)
{
    // The starting lot holds 10 bolts; the issue below takes 3 of them, which should leave 7.
    const TObjectID lot = StoreLot(10);
    auto issue = NewDoc<TpdTmcDocOut>(12);
    issue->SetMolSrcId(keeper);
    issue->SetMolTgtId(cashier);
    issue->SetXmov(1);
    auto *line = AddLine<TpdTmcDocOutDetail>(issue.get(), bolt, 3, 10);
    // The line has to name the lot it draws from, as the new lot is later expected to have this
    // one as its parent.
    line->SetOborotId(lot);
    issue->Save();
    auto posted = Reloaded<TpdTmcDocOut>(issue->GetID());
    // The issue is posted directly and not closed, so its lot movement exists before the export
    // runs.
    posted->PostToOborot(false);
    // The line's ID is kept to check that the received line points back to the very line it came
    // from.
    const TObjectID issueLine = FirstLine(posted.get())->GetID();

    // No document object is handed over, only the issue's ID, so the procedure has to load the
    // issue by itself.
    const TObjectID made = TFlowExportFactory::Instance()->RunExportProc(
        QStringLiteral("MoveTmc"), session, QString(), nullptr, issue->GetID(), processes[15], nullptr);
    auto receiving = Reloaded(made);
    EXPECT_NE(made, issue->GetID());
    EXPECT_EQ(receiving->FlowProcessInID(), processes[15]);
    EXPECT_EQ(receiving->ProcessStatusID(), FlowStatus::Closed);
    EXPECT_EQ(receiving->DocID(), issue->GetID());
    // The issue's movement mark of 1 arrives in the other field of the receiving document, while
    // that document's own mark stays 0.
    EXPECT_EQ(receiving->X(), 1);
    EXPECT_EQ(receiving->Xmov(), 0);
    ASSERT_EQ(receiving->GetLines()->GetCount(), 1);
    TpdTmcDocDetail *received = FirstLine(receiving.get());
    EXPECT_DOUBLE_EQ(received->Kol(), 3);
    EXPECT_EQ(received->TmcDocDetailID(), issueLine);
    // The received line refers to a lot of its own: 3 bolts held by the cashier, with the original
    // lot as parent.
    auto newLot = MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, received->OborotId()));
    EXPECT_DOUBLE_EQ(newLot->Kol(), 3);
    EXPECT_EQ(newLot->MolId(), cashier);
    EXPECT_EQ(newLot->ParentId(), lot);
    EXPECT_EQ(newLot->PrOborot(), int(okInternal));
    // 10 - 3 = 7: the bolts left the original lot exactly once, although both an issue and a
    // receiving document were posted.
    EXPECT_DOUBLE_EQ(MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, lot))->Kol(), 7);
}

TEST_F(TmcProcs, APaymentIsMadeOnlyForThePaymentKindTheExportNames)
{
    TFWPtr<TpdTmcDoc> doc = NewDoc(11);
    doc->SetOrgId(counterparty);
    doc->SetMolTgtId(keeper);
    doc->SetNumReg(QStringLiteral("П-5"));
    // Index 1 is the payment kind that answers to the cash wording below; index 0, set at the end
    // of the test, does not.
    doc->TypeOpl()->SetValueIndex(1);
    auto *line = AddLine(doc.get(), bolt, 10, 10);
    line->SetRateNDS(20);
    // The totals are recalculated after the rate is set, so that the saved document includes the
    // VAT of its line.
    doc->RecalcTotals();
    doc->Save();
    const TObjectID id = doc->GetID();
    // Runs the same export with a different info text each time. Getting the document's own ID
    // back means that no payment was made.
    const auto run = [&](const QString &info) {
        return TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportTmcToMoneyDoc2Out"), session, info,
                                                             doc.get(), id, processes[14], nullptr);
    };
    EXPECT_EQ(run(QStringLiteral("банк")), id);
    // The kind is found inside a longer text, so the info is not compared as a whole.
    const TObjectID paid = run(QStringLiteral("Оплата: касса"));
    ASSERT_NE(paid, id);
    auto payment = MakeOwned(TPDObject::CreateById<TpdFinMoneyDoc2Out>(session, paid));
    EXPECT_EQ(payment->Distrib(), QStringLiteral("F"));
    EXPECT_EQ(payment->OrgId(), counterparty);
    EXPECT_EQ(payment->MolTgtId(), keeper);
    EXPECT_EQ(payment->TypeOpl(), 0);
    // 100 with 16.67 of VAT on top.
    ASSERT_DOUBLE_EQ(line->Psum(), 100);
    // With 20 percent taken as a part of the sum, the VAT is 100 * 20 / 120 = 16.67, which makes
    // the payment 116.67. The document sum carries the same amount with a minus, as the money goes
    // out.
    EXPECT_NEAR(payment->Psum(), 100 + line->PSumNDS(), 1e-9);
    EXPECT_NEAR(payment->PsumDoc(), -(100 + line->PSumNDS()), 1e-9);
    EXPECT_NEAR(payment->PsumNds(), line->PSumNDS(), 1e-9);
    EXPECT_NEAR(payment->RateNds(), std::round(line->PSumNDS() * 100) / 100, 1e-9);
    EXPECT_EQ(payment->FinBalanceID(), doc->BalanceArticleID());
    // The payment takes the date of the receipt, 10 March, and not the working date of 20 March.
    EXPECT_EQ(payment->Dat(), Day(2026, 3, 10));
    EXPECT_EQ(payment->ParentDocId(), id);
    EXPECT_EQ(payment->FlowProcessInID(), processes[14]);
    EXPECT_EQ(payment->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(payment->Foundation(), doc->FlowProcessIn()->Name() + QStringLiteral(" № П-5 от 10.03.2026"));

    // The same word now meets a document of another payment kind, so nothing is made and the
    // document's own ID comes back.
    doc->TypeOpl()->SetValueIndex(0);
    doc->Save();
    EXPECT_EQ(run(QStringLiteral("касса")), id);
}

TEST_F(TmcProcs, ReopeningWithoutADebtRecordChangesNothing)
{
    TFWPtr<TpdTmcDoc> doc = NewDoc(11);
    doc->Save();
    // The flag starts as false and must stay so: a receipt with no debt record is a normal case
    // for re-opening, not a refusal.
    bool abort = false;
    TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("OpenTmcDocInDirectCredit"), doc.get(), abort,
                                              processes[11]);
    EXPECT_FALSE(abort);
    EXPECT_TRUE(Reloaded(doc->GetID())->MoneyControlID().isNull());
}

TEST_F(TmcProcs, AReceiptExportsOnePrimaryDocumentWithADetailPerBalanceArticle)
{
    TpdProcessIn *target = NewProcess(QStringLiteral("PD-13"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
    // The target process names a create procedure so that the export can have its primary document
    // made there.
    target->SetProcCreate(QStringLiteral("DefaultProcCreate"));
    target->Save();
    const TObjectID targetId = target->GetID();
    // Only the ID is needed from here on, so the raw process object is released at once.
    target->Free();
    const TObjectID goods = NewLedger(QStringLiteral("41"));
    TFWPtr<TpdTmcDoc> doc = NewDoc(11);
    doc->SetOrgId(counterparty);
    doc->SetMolTgtId(keeper);
    doc->SetNumReg(QStringLiteral("45"));
    doc->SetNum(8);
    doc->SetBalanceArticleID(goods);
    AddLine(doc.get(), copper, 2, 10)->SetRateNDS(20);
    AddLine(doc.get(), bolt, 5, 4)->SetBalanceArticleID(goods);
    doc->RecalcTotals();
    doc->Save();
    // Counts the details of all primary documents linked to this receipt, so the number grows from
    // one export to the next. The commit comes first so that the query finds what the export has
    // saved.
    const auto details = [&] {
        session->Commit();
        return Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail d join fin_primary_doc p on "
                                     "p.primary_doc_id = d.primary_doc_id where p.doc_id = ") +
                      IDToStr(doc->GetID()))
            .toInt();
    };
    // The order matters: the VAT article is a setting that stays once made, so the run without it
    // has to come first.
    for (const bool vat : {false, true}) {
        SCOPED_TRACE(vat ? "with the VAT article" : "without it");
        if (vat)
            SetFinArticleNds(session, TFWPtr<TpdArticle>(
                                          TPDObject::CreateById<TpdArticle>(session, NewArticle(QStringLiteral("NDS"))))
                                          .get());
        const TObjectID result = TFlowExportFactory::Instance()->RunExportProc(
            QStringLiteral("ExportTmcInOrg"), session, QString(), doc.get(), doc->GetID(), targetId, nullptr);
        EXPECT_EQ(result, doc->GetID());
        // The count is cumulative. The first run leaves 2 details, the second adds 4 for the same
        // two lines because VAT now has an article, and the total becomes 6.
        EXPECT_EQ(details(), vat ? 2 + 4 : 2);
    }
    session->Commit();
    // Two exports give two documents, one from each run. The numbers change places on the way: the
    // receipt's registration number 45 becomes num, and its own number 8 becomes num_reg. The
    // organisation is stored as the supplier.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc where doc_id = %1 and num = 45 and num_reg = "
                                    "8 and org_sup_id = %2")
                         .arg(IDToStr(doc->GetID()), IDToStr(counterparty)))
                  .toInt(),
              2);
}

TEST_F(TmcProcs, AWriteOffExportsItsLinesWithTheLinesArticleDebited)
{
    TpdProcessIn *target = NewProcess(QStringLiteral("PD-15"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
    target->SetProcCreate(QStringLiteral("DefaultProcCreate"));
    target->Save();
    const TObjectID targetId = target->GetID();
    target->Free();
    const TObjectID losses = NewLedger(QStringLiteral("94"));
    auto issue = NewDoc<TpdTmcDocOut>(12);
    issue->SetOrgId(counterparty);
    issue->SetMolSrcId(keeper);
    // The losses article is set on the document and not on the line, so the checks below can tell
    // the two sources apart.
    issue->SetBalanceArticleID(losses);
    auto *line = AddLine<TpdTmcDocOutDetail>(issue.get(), copper, 2, 10);
    line->SetPWear(5);
    issue->Save();
    const TObjectID result = TFlowExportFactory::Instance()->RunExportProc(
        QStringLiteral("ExportTmcWOff"), session, QString(), issue.get(), issue->GetID(), targetId, nullptr);
    EXPECT_EQ(result, issue->GetID());
    // The export returned the issue's ID, so the new details are reached through the primary
    // document that refers to the issue.
    TFWPtr<TPDList> details(TPDList::CreateByFilter<TPDList>(
        session,
        QStringLiteral("primary_doc_id in (select primary_doc_id from fin_primary_doc where doc_id = ") +
            IDToStr(issue->GetID()) + QStringLiteral(")"),
        &TpdPrimaryDocDetail::Class()));
    ASSERT_EQ(details->GetCount(), 1);
    auto *detail = static_cast<TpdPrimaryDocDetail *>(details->GetItem(0));
    // The detail holds the line's total without its sign.
    EXPECT_DOUBLE_EQ(detail->PSum(), std::fabs(line->PSumTotal()));
    // The accounting sum of a write-off is the whole sum, the wear kept in.
    EXPECT_DOUBLE_EQ(detail->PSumUch(), 20);
    // The two sides come from different places: one has the fixture's ledger, the other the losses
    // article of the document.
    EXPECT_EQ(detail->BalanceArticleObID(), ledger);
    EXPECT_EQ(detail->BalanceArticleSrID(), losses);
    auto primary = MakeOwned(TPDObject::CreateById<TpdPrimaryDoc>(session, detail->PrimaryDocID()));
    // On a write-off the organisation is the receiving one and the supplier stays empty, the
    // reverse of the receipt export above.
    EXPECT_EQ(primary->OrgRecID(), counterparty);
    EXPECT_TRUE(primary->OrgSupID().isNull());
}

TEST_F(TmcProcs, ReopeningTakesTheDebtRecordOffUnlessAPaymentContinuesIt)
{
    // Saves a debt record of 100. Null arguments make a record that stands alone; a parent and an
    // account make one that continues another record on behalf of a document.
    const auto record = [&](TObjectID parent, TObjectID account) {
        auto made = MakeOwned(New<TpdMoneyControl>());
        made->SetCurrencyId(BYN);
        made->SetOrgID(counterparty);
        made->SetPsumAccount(100);
        made->SetParentID(parent);
        made->SetIdAccount(account);
        made->Save();
        return made->GetID();
    };
    // Gives the error text of a re-opening, empty when it went through. The refusal comes as an
    // exception and not through the abort flag, which is why the flag is not looked at.
    const auto reopen = [&](TpdTmcDoc *doc) {
        bool abort = false;
        return ErrorOf([&] {
            TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("OpenTmcDocInDirectCredit"), doc, abort,
                                                      processes[11]);
        });
    };
    // Loading a missing record raises an error, so an empty error text means that the record is
    // still there.
    const auto exists = [&](TObjectID id) {
        return ErrorOf([&] { MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, id)); }).isEmpty();
    };

    TFWPtr<TpdTmcDoc> doc = NewDoc(11);
    const TObjectID plain = record(TObjectID(), TObjectID());
    doc->SetMoneyControlID(plain);
    doc->Save();
    EXPECT_EQ(reopen(doc.get()), QString());
    // Both halves are needed: the link on the document is cleared and the record itself is
    // deleted.
    EXPECT_TRUE(Reloaded(doc->GetID())->MoneyControlID().isNull());
    EXPECT_FALSE(exists(plain));

    // A payment's record continues the receipt's: it stays, and so does the link.
    const TObjectID paid = record(TObjectID(), TObjectID());
    // The second record has the first as its parent and the receipt as its account, which is what
    // blocks the re-opening. Its ID is not needed.
    record(paid, doc->GetID());
    doc->SetMoneyControlID(paid);
    doc->Save();
    EXPECT_EQ(reopen(doc.get()), QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    EXPECT_EQ(Reloaded(doc->GetID())->MoneyControlID(), paid);
    EXPECT_TRUE(exists(paid));
}
