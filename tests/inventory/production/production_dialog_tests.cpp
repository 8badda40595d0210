// The dialogs of a posting by technology card and of a production order
// offscreen: a new posting numbered and dated, its produced lines checked
// against the card, "Сформировать списание МЦ" making the material lines
// from the store's lots with the current line's materials on lime, a failed
// run leaving the dialog as it was; the order's dialog making its produced
// lines from the work lines when the first tab is left, and a changed work
// line recomputing the order's price sum.

#include "production_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "journal/flow_print.h"
#include "print/print_preview.h"
#include "list/list_controller.h"
#include "modal_run.h"
#include "process/proc_operations.h"
#include "procedures/flow_procedures.h"
#include "production/tmc_posting_forms.h"
#include "reports/tmc_doc_reports.h"
#include "shell_session.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "orgs/org_forms_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// Fixes the working date at 10.03.2026 for each test. A test usually makes a stored document with
// Made, works on it in its dialog through Run, and then reads documents, lines and lots again by
// id to see what was really stored.
class ProductionDialogs : public ProductionTest
{
protected:
    void SetUp() override
    {
        ProductionTest::SetUp();
        m_dateWork = GetDateWork();
        // The working date outlives a single test, so the old value is kept and put back in
        // TearDown. New documents are expected to carry this date.
        SetDateWork(Day(2026, 3, 10));
    }

    void TearDown() override
    {
        SetDateWork(m_dateWork);
        ProductionTest::TearDown();
    }

    // A new document of the seeded process, as the engine creates it.
    template<class D>
    TFWPtr<D> Made(const char *kod)
    {
        // The process is found by its code and creates the document itself, so the test starts
        // with whatever the process fills in.
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(kod)));
        // CreateFlowDoc hands back a plain pointer, which is freed here once its id is known.
        TpdFlowDoc *made = nullptr;
        CreateFlowDoc(made, process.get(), false, TObjectID());
        const TObjectID id = made->GetID();
        made->Free();
        session->Commit();
        // The document is loaded afresh as the class the test asked for, and the caller owns this
        // object, not the one the engine made.
        return MakeOwned(TPDObject::CreateById<D>(session, id));
    }

    // The process's dialog on the document; OK pressed after act unless it
    // closed the dialog.
    template<class Card>
    void Run(TpdTmcDoc *doc, int mode, const std::function<void(Card *)> &act, bool readOnly = false)
    {
        // The act works on the dialog's own document, so the results are read back by id
        // afterwards and not taken from doc.
        RunTmcDocDialog<Card>(session, doc, mode, act, readOnly, errors, dialogs);
    }

    // The posting's head: from the store's keeper to the same, registered on
    // the working date, saved.
    void StoreToStore(TpdTmcDocOutPosting *posting)
    {
        // Source and target are the same store and keeper, so the materials leave and the product
        // arrives in one place. The head is saved before any line is entered.
        posting->SetPdrSrcId(store);
        posting->SetMolSrcId(keeper);
        posting->SetPdrTgtId(store);
        posting->SetMolTgtId(keeper);
        posting->SetDatReg(Day(2026, 3, 10));
        posting->Save();
    }

    // A produced line of wire by the card entered in the grid.
    QString Produce(TFormTmcDocDlgPosting *dlg, double kol)
    {
        // Returns the message of a refused line, or an empty string when the line was posted.
        // After a refusal the row is still being entered, so the caller has to cancel it before
        // the next attempt.
        TPDListDataset *rows = dlg->ListController().Dataset();
        rows->Append();
        return ErrorOf([&] {
            TpdTmcDocDetail *line = dlg->CurrentLine();
            // The card goes in before the quantity, because the quantity is judged against the
            // card's 10. Setters and Post run inside the same guard, so the message is caught
            // whichever of them raises it.
            line->SetTmcTechKartDocID(card);
            line->SetKol(kol);
            rows->Post();
        });
    }

    // Only Exception and its descendants become text; anything else goes on and fails the test.
    static QString ErrorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    // Loads the lot again on each call, so the value is the stored one and not that of an object
    // the test kept from before.
    double LotKol(TObjectID lot) { return MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, lot))->Kol(); }

private:
    TDateTime m_dateWork;
};

} // namespace

TEST_F(ProductionDialogs, BothDialogsAreInTheRegistryUnderTheirCaptions)
{
    const struct
    {
        const char *name;
        const char *caption;
    } forms[] = {{"TFormTmcDocDlgPosting", "ТМЦ"}, {"TFormTmcDocDlgPostingOrder", "Производство"}};
    // The trace puts the form's name into each failure message, as both forms run through the same
    // checks.
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(f.name), true);
        ASSERT_NE(formClass, nullptr);
        EXPECT_TRUE(formClass->InheritsFrom(TFormBaseDBGridDlg::Class()));
        // The form is created without a document, which is enough for its title; the unique_ptr
        // deletes it at the end of the pass.
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(f.caption));
        // The registry's caption is the same for both forms, while the window title of the order's
        // dialog differs from it.
        EXPECT_EQ(DocDialogFormRegistry().Caption(QString::fromLatin1(f.name)), QStringLiteral("ТМЦ"));
        EXPECT_EQ(formClass->GetPackageName(), QStringLiteral("tmc_.bpl"));
    }
}

TEST_F(ProductionDialogs, APostingExpandsItsProductsIntoMaterialsFromTheStoresLots)
{
    // The lots have different prices, 10 and 12 per kg, and different dates, so the sums below
    // show which lot was used and how much of it.
    const TObjectID first = StoreLot(4, 40, Day(2026, 3, 1));
    const TObjectID second = StoreLot(5, 60, Day(2026, 3, 2));
    session->Commit();
    auto doc = Made<TpdTmcDocOutPosting>(TmcPostingProcessKod);
    TObjectID product;
    Run<TFormTmcDocDlgPosting>(doc.get(), emAdd, [&](TFormTmcDocDlgPosting *dlg) {
        TpdTmcDocOutPosting *copy = dlg->PostingDoc();
        // Number, date and marks are checked before the test sets anything, so they come from the
        // process or from opening the dialog.
        EXPECT_GT(copy->Num(), 0);
        EXPECT_EQ(copy->Dat(), Day(2026, 3, 10));
        EXPECT_EQ(copy->SubRepSrc(), QStringLiteral("F"));
        EXPECT_EQ(copy->SubRepTgt(), QStringLiteral("F"));
        EXPECT_FALSE(dlg->XBox()->isVisible());
        StoreToStore(copy);

        // The quantity must be there and a whole number of the card's 10.
        EXPECT_EQ(Produce(dlg, 0), QStringLiteral("Кол-во не заполнено."));
        // Drops the refused row; otherwise it would still be in editing when the next line is
        // appended.
        dlg->ListController().Dataset()->Cancel();
        EXPECT_EQ(Produce(dlg, 25), QStringLiteral("Кол-во не кратное кол-ву в технологической карте."));
        dlg->ListController().Dataset()->Cancel();
        EXPECT_EQ(Produce(dlg, 30), QString());
        // Kept for after the dialog, when the line is read from the database and later located for
        // deletion.
        product = dlg->CurrentLine()->GetID();
        EXPECT_EQ(dlg->CurrentLine()->TmcId(), wire) << "the card brings its item";

        errors.clear();
        dlg->CreateButton()->click();
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // 30 m need 6 kg: all of the older lot and 2 of the newer.
        TPDListDataset *materials = dlg->Materials()->Dataset();
        // Stops here on a wrong count, since the loop below takes two items without checking.
        ASSERT_EQ(materials->RecordCount(), 2);
        QStringList made;
        for (int i = 0; i < 2; ++i) {
            auto *line = static_cast<TpdTmcDocDetail *>(materials->PDList()->GetItem(i));
            // Issued quantities are negative. Whatever is not the first lot is named second, which
            // is enough with two lots in the test.
            made << QStringLiteral("%1@%2").arg(line->Kol()).arg(line->OborotId() == first ? "first" : "second");
            EXPECT_EQ(dlg->Materials()->RowBackground(i), QColor::fromRgb(0x00FF00)) << "the current product's";
        }
        EXPECT_EQ(made, (QStringList{QStringLiteral("-4@first"), QStringLiteral("-2@second")}));
        // The newer lot costs 60 / 5 = 12 per kg, so 2 kg take 24 from it.
        EXPECT_DOUBLE_EQ(dlg->CurrentLine()->Psum(), 64) << "40 for 4 kg and 24 for 2 kg";
        EXPECT_FALSE(dlg->InvoiceEdit()->parentWidget()->findChild<QPushButton *>()->isEnabled())
            << "the invoice stays while material lines exist";
        // Ctrl+Alt+P shows the hidden mark.
        dlg->ToggleXExecute();
        // isHidden looks at the box's own flag alone, whereas isVisible would also depend on its
        // parents being shown.
        EXPECT_FALSE(dlg->XBox()->isHidden());
    });
    // 4 - 4 leaves nothing of the older lot and 5 - 2 leaves 3 of the newer.
    EXPECT_DOUBLE_EQ(LotKol(first), 0);
    EXPECT_DOUBLE_EQ(LotKol(second), 3);
    // 60 - 24 = 36 stays with the remaining 3 kg.
    EXPECT_DOUBLE_EQ(MakeOwned(TPDObject::CreateById<TpdTmcOborot>(session, second))->PsumNde(), 36)
        << "the national value goes with the goods";
    auto stored = MakeOwned(TPDObject::CreateById<TpdTmcDocDetail>(session, product));
    EXPECT_DOUBLE_EQ(stored->Psum(), 64);
    const TObjectID productLot = stored->OborotId();
    ASSERT_FALSE(productLot.isNull()) << "the product is in stock";
    EXPECT_DOUBLE_EQ(LotKol(productLot), 30);

    // The process's printed form lists the product and its material.
    auto saved = MakeOwned(TPDObject::CreateById<TpdTmcDocOutPosting>(session, doc->GetID()));
    QString printed;
    // The second function opens the print form modally and the first one acts on it. The text has
    // to be collected before close, and without close the modal call would not return.
    RunWithModal<TFormRepTmcDocOut, bool>(
        [&](TFormRepTmcDocOut *form) {
            for (int i = 0; i < form->Preview()->Report().PageCount(); ++i)
                printed += form->Preview()->Report().PageText(i) + QLatin1Char('\n');
            form->close();
        },
        [&] {
            PrintFlowDoc(saved.get(), false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    EXPECT_TRUE(printed.contains(QStringLiteral("Провод"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Медь"))) << printed.toStdString();

    // Deleting the product gives the materials back and takes the product
    // out of stock.
    Run<TFormTmcDocDlgPosting>(saved.get(), emEdit, [&](TFormTmcDocDlgPosting *dlg) {
        TPDListDataset *rows = dlg->ListController().Dataset();
        // A failed ASSERT leaves only this lambda; the test itself goes on after the dialog.
        ASSERT_TRUE(rows->Locate(QStringLiteral("ID"), IDValue(product)));
        rows->Delete();
        EXPECT_EQ(rows->RecordCount(), 0);
        EXPECT_EQ(dlg->Materials()->Dataset()->RecordCount(), 0);
    });
    // Both lots are back at their starting quantities: 0 + 4 and 3 + 2.
    EXPECT_DOUBLE_EQ(LotKol(first), 4);
    EXPECT_DOUBLE_EQ(LotKol(second), 5);
    // The product's lot is removed as a row, not left in stock with a zero quantity.
    EXPECT_EQ(Rows(QStringLiteral("tmc_oborot"), QStringLiteral("tmc_oborot_id = ") + IDToStr(productLot)), 0);
}

TEST_F(ProductionDialogs, TheInvoiceChosenInThePostingDialogReplacesItsProducedLines)
{
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    // The invoice's date, its payment date and the registration date below are 8, 11 and 12 March,
    // so each check can tell which one was taken.
    invoice->SetDat(Day(2026, 3, 8));
    invoice->SetPayDat(Day(2026, 3, 11));
    AddLine(invoice.get(), wiring, 20)->SetPsum(60);
    Store(invoice.get());
    IReferenceFormServices &real = ReferenceFormServices();
    ScriptedPicks picks(real);
    SetReferenceFormServices(&picks);
    // Restores the real services even when an ASSERT leaves the test early. The guard is declared
    // after picks and so runs before picks is destroyed, leaving no pointer to a dead object.
    auto restore = qScopeGuard([&] { SetReferenceFormServices(&real); });

    auto doc = Made<TpdTmcDocOutPosting>(TmcPostingProcessKod);
    TObjectID typed;
    Run<TFormTmcDocDlgPosting>(doc.get(), emAdd, [&](TFormTmcDocDlgPosting *dlg) {
        TpdTmcDocOutPosting *copy = dlg->PostingDoc();
        copy->SetDatReg(Day(2026, 3, 12));
        copy->Save();
        ASSERT_EQ(Produce(dlg, 10), QString());
        // The id of the line typed by hand, which choosing an invoice is to replace.
        typed = dlg->CurrentLine()->GetID();
        EXPECT_EQ(dlg->GetPostingDate(), Day(2026, 3, 12)) << "no invoice: the registration date";

        // Cancelled: nothing changes.
        picks.answers = {QVariant()};
        dlg->PickInvoice();
        EXPECT_TRUE(copy->FinEntAccountsDocID().isNull());
        ASSERT_EQ(dlg->ListController().Dataset()->RecordCount(), 1);
        EXPECT_EQ(dlg->CurrentLine()->GetID(), typed);

        picks.answers = {IDValue(invoice->GetID())};
        dlg->PickInvoice();
        EXPECT_EQ(copy->FinEntAccountsDocID(), invoice->GetID());
        ASSERT_EQ(dlg->ListController().Dataset()->RecordCount(), 1);
        TpdTmcDocDetail *line = dlg->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The invoice brings a line of its own; the typed one is not reused.
        EXPECT_NE(line->GetID(), typed);
        EXPECT_DOUBLE_EQ(line->Kol(), 20);
        // The payment date passes from the invoice's head to the produced line.
        EXPECT_EQ(line->Opl(), Day(2026, 3, 11));
        EXPECT_EQ(dlg->InvoiceEdit()->text(), QString::number(invoice->Num()));
        EXPECT_EQ(dlg->GetPostingDate(), Day(2026, 3, 8)) << "the lots at the invoice's date";
    });
    auto stored = MakeOwned(TPDObject::CreateById<TpdTmcDocOutPosting>(session, doc->GetID()));
    EXPECT_EQ(stored->FinEntAccountsDocID(), invoice->GetID());
    ASSERT_EQ(stored->ListDetailIn()->GetCount(), 1);
    // The link runs both ways: the produced line leads to its invoice line, and that line's
    // ProizvLineId names the produced line.
    EXPECT_EQ(stored->ListDetailIn()->Item(0)->FinEntAccountsLine()->ProizvLineId(),
              stored->ListDetailIn()->Item(0)->GetID());
    // The replaced line is gone from the table as well, not only from the grid.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_detail_id = ") + IDToStr(typed)), 0);
}

TEST_F(ProductionDialogs, AFailedWriteOffLeavesTheDocumentAndTheLotsAsTheyWere)
{
    // The only lot holds 4 kg, while the 30 m produced below need 6.
    const TObjectID only = StoreLot(4, 40, Day(2026, 3, 1));
    session->Commit();
    auto doc = Made<TpdTmcDocOutPosting>(TmcPostingProcessKod);
    Run<TFormTmcDocDlgPosting>(doc.get(), emAdd, [&](TFormTmcDocDlgPosting *dlg) {
        TpdTmcDocOutPosting *copy = dlg->PostingDoc();
        StoreToStore(copy);
        ASSERT_EQ(Produce(dlg, 30), QString());
        errors.clear();
        dlg->CreateButton()->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Медьнет в наличии")});
        // The run is all or nothing: the 4 kg that were there are not taken as a partial issue.
        EXPECT_EQ(dlg->Materials()->Dataset()->RecordCount(), 0);
        EXPECT_EQ(dlg->ListController().Dataset()->RecordCount(), 1) << "the product stays";
    });
    // Checked after the dialog has closed, so nothing of the failed run was stored with the
    // document.
    EXPECT_DOUBLE_EQ(LotKol(only), 4);
}

TEST_F(ProductionDialogs, TheOrderDialogMakesItsProductsFromTheWorkLines)
{
    TFWPtr<TpdFinEntOrder> order = Order({wiring, painting});
    // The painting went into an invoice already.
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    TpdFinEntAccountsLine *invoiced = WorkLine(order.get(), 1);
    // The invoice's id on the work line is what marks it as already invoiced.
    invoiced->SetDocId(invoice->GetID());
    invoiced->Save();
    session->Commit();
    auto doc = Made<TpdTmcDocOutPostingOrder>(TmcPostingOrderProcessKod);
    Run<TFormTmcDocDlgPostingOrder>(doc.get(), emAdd, [&](TFormTmcDocDlgPostingOrder *dlg) {
        EXPECT_TRUE(dlg->windowTitle().contains(QStringLiteral("Производство"))) << dlg->windowTitle().toStdString();
        EXPECT_EQ(dlg->Pages()->tabText(0), QStringLiteral("Заказ"));
        auto *source = dlg->findChild<TqrbDBButtonEdit *>(QStringLiteral("edMolSrc"));
        ASSERT_NE(source, nullptr);
        EXPECT_TRUE(source->ReadOnly()) << "no produced lines yet";
        dlg->OrderDoc()->SetFinEntOrderId(order->GetID());
        // The order was set on the document and not picked in the dialog, so its work lines are
        // loaded by an explicit call.
        dlg->LoadWorkLines();
        TPDListDataset *work = dlg->WorkLinesFrame()->Dataset();
        ASSERT_EQ(work->RecordCount(), 2);
        // A work line's new sum goes into the order's price sum.
        work->First();
        work->Edit();
        // The order is read again after the dialog and must then have a price sum of 150, with
        // this 90 counted in.
        work->FieldByName(QStringLiteral("Psum"))->SetAsFloat(90);
        work->Post();
        // The invoice's line stays as the invoice has it.
        work->Next();
        // EAbort is the silent exception: the change is refused without a message, and the row
        // stays in the list unedited.
        EXPECT_THROW(work->Edit(), EAbort);
        EXPECT_THROW(work->Delete(), EAbort);
        EXPECT_EQ(work->RecordCount(), 2);
        // Inserting work lines here does nothing.
        dlg->WorkLinesFrame()->RunHandler(QStringLiteral("aInsert"));
        EXPECT_EQ(work->RecordCount(), 2);
        EXPECT_FALSE(work->IsEditing());

        // Leaving the first tab is what makes the produced lines; no button is pressed for it.
        dlg->Pages()->setCurrentIndex(1);
        TPDListDataset *produced = dlg->ListController().Dataset();
        // Two work lines give one product, the wire of the wiring; the invoiced painting adds
        // none.
        ASSERT_EQ(produced->RecordCount(), 1) << errors.join('\n').toStdString();
        EXPECT_EQ(dlg->CurrentLine()->TmcId(), wire);
        EXPECT_FALSE(source->ReadOnly()) << "the source is chosen once products exist";
        EXPECT_EQ(dlg->OrderEdit()->text(), QString::number(order->Num()));
    });
    auto stored = MakeOwned(TPDObject::CreateById<TpdFinEntOrder>(session, order->GetID()));
    EXPECT_DOUBLE_EQ(stored->PSumPrice(), 150);
    EXPECT_EQ(WorkLine(stored.get(), 1)->GetDocId(), invoice->GetID());
    // The wiring line now names the line produced from it, while the painting line still belongs
    // to its invoice.
    EXPECT_FALSE(WorkLine(stored.get(), 0)->ProizvLineId().isNull());
    auto back = MakeOwned(TPDObject::CreateById<TpdTmcDocOutPostingOrder>(session, doc->GetID()));
    EXPECT_EQ(back->FinEntOrderId(), order->GetID());
}

TEST_F(ProductionDialogs, AClosedProductionOrderKeepsOnlyItsRemarkEditable)
{
    TFWPtr<TpdFinEntOrder> order = Order({wiring});
    auto doc = Made<TpdTmcDocOutPostingOrder>(TmcPostingOrderProcessKod);
    doc->SetFinEntOrderId(order->GetID());
    // The status is set directly and saved, without running Close, so the dialog has only the
    // stored status to go by.
    doc->SetProcessStatusID(FlowStatus::Closed);
    doc->Save();
    session->Commit();
    Run<TFormTmcDocDlgPostingOrder>(
        doc.get(), emView,
        [&](TFormTmcDocDlgPostingOrder *dlg) {
            auto *rem = dlg->findChild<TqrbDBEdit *>(QStringLiteral("edRem"));
            auto *numReg = dlg->findChild<TqrbDBEdit *>(QStringLiteral("edNumReg"));
            ASSERT_NE(rem, nullptr);
            ASSERT_NE(numReg, nullptr);
            // The remark stays open for editing although the dialog is run read-only.
            EXPECT_FALSE(rem->isReadOnly());
            EXPECT_TRUE(numReg->isReadOnly());
            // Nothing is made on a closed order.
            dlg->Pages()->setCurrentIndex(1);
            EXPECT_EQ(dlg->ListController().Dataset()->RecordCount(), 0);
            dlg->CreateButton()->click();
            EXPECT_EQ(dlg->Materials()->Dataset()->RecordCount(), 0);
            EXPECT_EQ(dlg->OrderEdit()->text(), QString::number(order->Num()));
        },
        true);
    // Counted in the table, so lines stored without being shown in the grid would be found too.
    EXPECT_EQ(Rows(QStringLiteral("tmc_doc_detail"), QStringLiteral("tmc_doc_id = ") + IDToStr(doc->GetID())), 0);
}

// Both kinds as a user keeps them in the journal: made by their process,
// entered in their dialog, closed, printed by the process's entry and
// re-opened.
TEST_F(ProductionDialogs, EachKindIsClosedPrintedAndReopenedThroughItsProcess)
{
    // Runs one document through its whole life: enter fills it in the dialog, then it is closed,
    // printed and re-opened. The checks are the same for both kinds; only enter differs.
    const auto cycle = [&](TpdTmcDoc *doc, const std::function<void()> &enter) {
        enter();
        // Read again in the document's own class, as the journal does.
        TFWPtr<TpdTmcDoc> saved(static_cast<TpdTmcDoc *>(FindPDClass(doc->ClassName())->Create(session)));
        // Loaded after enter, so that the object has what the dialog stored.
        saved->Load(doc->GetID());
        EXPECT_GT(saved->Num(), 0) << "numbered by its process";
        // A failed close ends only this lambda, and printing and re-opening are skipped with it.
        ASSERT_TRUE(saved->Close()) << errors.join('\n').toStdString();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::Closed);
        int pages = 0;
        RunWithModal<TFormRepTmcDocOut, bool>(
            [&](TFormRepTmcDocOut *form) {
                pages = form->Preview()->Report().PageCount();
                form->close();
            },
            [&] {
                PrintFlowDoc(saved.get(), false, false, QVariant(), TObjectID(), 0);
                return true;
            });
        EXPECT_GT(pages, 0);
        // Re-opening has to bring the status back from Closed to InWork, so the document can be
        // worked on again.
        saved->Open();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::InWork);
    };
    // Sets the head without saving it, unlike StoreToStore; pressing OK after the act stores it.
    const auto holders = [&](TpdTmcDoc *copy) {
        copy->SetPdrSrcId(store);
        copy->SetMolSrcId(keeper);
        copy->SetPdrTgtId(store);
        copy->SetMolTgtId(keeper);
        copy->SetDatReg(Day(2026, 3, 10));
    };
    {
        SCOPED_TRACE("posting");
        auto doc = Made<TpdTmcDocOutPosting>(TmcPostingProcessKod);
        cycle(doc.get(), [&] {
            // Only the head is entered, so this kind is closed and printed without any produced
            // line.
            Run<TFormTmcDocDlgPosting>(doc.get(), emAdd,
                                       [&](TFormTmcDocDlgPosting *dlg) { holders(dlg->PostingDoc()); });
        });
    }
    {
        SCOPED_TRACE("production order");
        TFWPtr<TpdFinEntOrder> order = Order({wiring});
        auto doc = Made<TpdTmcDocOutPostingOrder>(TmcPostingOrderProcessKod);
        cycle(doc.get(), [&] {
            Run<TFormTmcDocDlgPostingOrder>(doc.get(), emAdd, [&](TFormTmcDocDlgPostingOrder *dlg) {
                TpdTmcDocOutPosting *copy = dlg->PostingDoc();
                holders(copy);
                // The dialog returns the document as a plain posting. The cast holds because Made
                // created it with the order's process and loaded it as the order class.
                static_cast<TpdTmcDocOutPostingOrder *>(copy)->SetFinEntOrderId(order->GetID());
            });
        });
    }
}
