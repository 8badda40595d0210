// A purchases book, a power of attorney and a business-trip certificate as a
// user makes them on a new database: made by the process of their journal's
// node as the journal's create command does, entered in the card the process
// names and saved there, closed, printed through the process's print entry
// and re-opened.

#include "purchases_forms_fixture.h"

#include "model/flow_process.h"
#include "print/inv_print_forms.h"
#include "procedures/flow_procedures.h"

namespace {

struct TPurchKindCase
{
    const char *kod;
    int node;
    const char *docClass;
    const char *card;
};

const TPurchKindCase PurchKindCases[] = {
    {"BOOKPURCH", 12065, "TpdFinEntBookPurchasesDoc", "TFormFinEntBookPurchasesDlg"},
    {"FIN_DOVER", 12053, "TpdFinDoverDoc", "TFormFinDoverDocDlg"},
    {"FIN_KOMANDIROVKA", 12056, "TpdFinKomandirovkaDoc", "TFormFinKomandirovkaDocDlg"},
};

} // namespace

TEST_F(PurchasesForms, EachKindIsMadeFromItsNodeEnteredClosedPrintedAndReopened)
{
    SetDateWork(Day(2026, 3, 2));
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    for (const TPurchKindCase &c : PurchKindCases) {
        SCOPED_TRACE(c.kod);
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(c.kod)));
        ASSERT_TRUE(process->HasID());
        EXPECT_EQ(process->TreeNum(), c.node);
        TpdFlowDoc *made = nullptr;
        CreateFlowDoc(made, process.get(), false, TObjectID());
        ASSERT_NE(made, nullptr);
        TFWPtr<TpdFlowDoc> doc(made);
        EXPECT_EQ(doc->ClassName(), QString::fromLatin1(c.docClass));
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
        session->Commit();

        const TFormClass *cardClass = FindDocDialogForm(process->Form(), true);
        ASSERT_NE(cardClass, nullptr);
        EXPECT_EQ(cardClass->ClassName(), QString::fromLatin1(c.card));
        TParamsFlowEdit params;
        params.EditObject = doc.get();
        params.EditMode = emAdd;
        params.Session = session;
        // The cards of powers and trips save the new document as they open, so
        // OK may report nothing left to save: the card closing is what counts.
        RunWithModal<TFormBaseDB, int>(
            [&](TFormBaseDB *card) {
                auto *numbered = dynamic_cast<TpdFlowDocDatNum *>(doc.get());
                if (numbered && numbered->Num() == 0)
                    numbered->SetNum(numbered->GetNextNumber());
                card->OkButton()->click();
                if (card->isVisible()) {
                    ADD_FAILURE() << "not saved: " << dialogs.messages.join('\n').toStdString();
                    dialogs.answers = {mrNo};
                    card->done(erCancelled);
                }
            },
            [&] { return ExecuteEditDialog(*cardClass, &params); });
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        session->Commit();

        // The made document's own class, read again as the journal would.
        TFWPtr<TpdFlowDocDatNum> saved(static_cast<TpdFlowDocDatNum *>(FindPDClass(doc->ClassName())->Create(session)));
        saved->Load(doc->GetID());
        EXPECT_GT(saved->Num(), 0) << "numbered in its process's sequence";
        ASSERT_TRUE(saved->Close());
        saved->Save();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::Closed);

        QString page;
        RunWithModal<TFormInvoicePrintBase, bool>(
            [&](TFormInvoicePrintBase *form) {
                if (form->Preview()->Report().PageCount() > 0)
                    page = form->Preview()->Report().PageText(0);
                form->close();
            },
            [&] {
                PrintFlowDocByEntries(saved.get(), false, false, QVariant(), TObjectID(), 0);
                return true;
            });
        EXPECT_FALSE(page.trimmed().isEmpty()) << "a printed form of its own";

        saved->Open();
        saved->Save();
        session->Commit();
        EXPECT_EQ(saved->ProcessStatusID(), FlowStatus::InWork);
    }
}
