// The penalty journal and card on the finance forms' database: the shipped
// tabs, the pages, forming the penalties of the working date, the lines of
// no document, and the card's head, lookups, recomputing, error rows and
// the opening of a debt's document.

#include "fin_forms_fixture.h"

#include "fine/fin_fine_card.h"
#include "fine/fin_fine_doc.h"
#include "fine/fin_fine_fee.h"
#include "flow_pickers.h"
#include "fine/fin_fine_forms.h"
#include "modal_run.h"
#include "money/fin_money_control.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The fixture gives each test a fixed working date, one debtor, the seeded penalty process and
// scripted answers for the dialogs. Tests store debts and penalty documents through the helpers,
// then open the journal or the card on them. The expected sums follow from the debt, its daily
// percent and the days from its invoice date to the working date.
class FineForms : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        // Penalties count the days up to this date, so it is fixed: an invoice of 10 March gives
        // 10 days and one of 15 March gives 5, whatever day the tests run.
        SetDateWork(TDateTime::fromDate(QDate(2026, 3, 20)));
        counterparty = SavedOrg(QStringLiteral("Должник"));
        TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinePenaltyProcessKod)));
        process = seeded->GetID();
    }

    void TearDown() override
    {
        DeveloperMode = m_developer;
        SetUserDialogs(nullptr);
        FinFormsTest::TearDown();
    }

    TObjectID SavedOrg(const QString &name)
    {
        auto *org = NewOrg(name);
        const TObjectID id = org->GetID();
        org->Free();
        return id;
    }

    // Stores a debt of the fixture's counterparty. The sum is passed positive and kept negative,
    // so a debt of 1000 is what a line later shows as a rest of -1000. The fine is a percent per
    // day: 0.1 of 1000 charges 1 for each day.
    TObjectID Debt(double sum, QDate invoiced, double fine)
    {
        auto record = MakeOwned(TFWObject::Create<TpdMoneyControl>(session));
        record->SetTypeDKFull(1);
        record->SetOrgID(counterparty);
        record->SetCurrencyId(TObjectID::fromInt(-933));
        record->SetDatInvoice(TDateTime::fromDate(invoiced));
        record->SetPsumAccount(-sum);
        record->SetFine(fine);
        record->Save();
        return record->GetID();
    }

    // Returns a saved document without lines, dated on the working date; the caller owns it.
    // Nothing is committed here, so the card tests commit before they open it.
    TFWPtr<TpdFinMoneyFineDoc> FineDoc(double num)
    {
        auto doc = MakeOwned(TFWObject::Create<TpdFinMoneyFineDoc>(session));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetOrgId(counterparty);
        doc->SetCurrencyId(TObjectID::fromInt(-933));
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 20)));
        doc->SetNum(num);
        doc->Save();
        return doc;
    }

    void RunCard(TpdFinMoneyFineDoc *doc, int mode, const std::function<void(TFormFinMoneyFineDlg *)> &act)
    {
        RunDocCard<TFormFinMoneyFineDlg>(doc, mode, act, [this](TFormFinMoneyFineDlg *card) {
            // The close may ask about unsaved changes, so the refusal is scripted just before it;
            // what a test edits in the card is dropped.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    ScriptedDialogs dialogs;
    TObjectID counterparty;
    TObjectID process;

private:
    // Read when the fixture is constructed, before SetUp and the test body, so TearDown can put
    // back the flag even after a test has failed half-way.
    const bool m_developer = DeveloperMode;
};

TEST_F(FineForms, TheJournalShowsTheDocumentsOnTheirPageWithTheShippedTabs)
{
    FineDoc(1);
    auto *form = Journal<TFormFinMoneyFine>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Начисления пени"));
    const QStringList captions = VisibleCaptions(form->Grid());
    for (const char *caption : {"Договор", "Организация", "Пени начисленные", "Пеня рассчитаная", "Признак принятия"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;

    QTabWidget *pages = form->Pages();
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Документы"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Авансы"));
    EXPECT_FALSE(pages->isTabVisible(1));
    EXPECT_TRUE(pages->widget(0)->isAncestorOf(form->Grid()));
    EXPECT_TRUE(pages->widget(0)->isAncestorOf(form->ListSet()));

    QTabBar *tabs = form->ListSet();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("1. Не обработанные"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("2. Нарушения"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("3. Все"));
    EXPECT_EQ(Column(form, QStringLiteral("Num")), QStringList{QStringLiteral("1")});
}

// A document counts as a violation when the rest kept in its line no longer equals the debt's sum.
// Both documents point at one debt of -100: the line with -150 puts document 1 on the tab, the
// line with -100 keeps document 2 off it, and the last tab shows both.
TEST_F(FineForms, ViolationsTabListsDocumentsWhoseDebtMoved)
{
    const TObjectID debt = Debt(100, QDate(2026, 3, 1), 0.1);
    auto moved = FineDoc(1);
    auto *line = static_cast<TpdFinMoneyFineLine *>(moved->GetLines()->Append());
    line->SetMoneyControlId(debt);
    line->SetPsumRest(-150);
    line->Save();
    auto kept = FineDoc(2);
    auto *same = static_cast<TpdFinMoneyFineLine *>(kept->GetLines()->Append());
    same->SetMoneyControlId(debt);
    same->SetPsumRest(-100);
    same->Save();
    auto *form = Journal<TFormFinMoneyFine>();
    form->ListSet()->setCurrentIndex(1);
    EXPECT_EQ(Column(form, QStringLiteral("Num")), QStringList{QStringLiteral("1")});
    form->ListSet()->setCurrentIndex(2);
    EXPECT_EQ(Column(form, QStringLiteral("Num")).size(), 2);
}

TEST_F(FineForms, FormingChargesTheWorkingDateAndTheAdvancesPageShowsFreeLines)
{
    // 1000 at 0.1 percent is 1 a day, and 10 days pass from 10 to 20 March, hence the penalty of
    // 10 expected below.
    Debt(1000, QDate(2026, 3, 10), 0.1);
    // A line saved with no document; the advances page must list it and not the line that forming
    // creates.
    auto free = MakeOwned(TFWObject::Create<TpdFinMoneyFineLine>(session));
    free->SetPsumOpl(33);
    free->Save();
    auto *form = Journal<TFormFinMoneyFine>();
    EXPECT_TRUE(Column(form, QStringLiteral("Num")).isEmpty());
    form->FormItem()->trigger();
    EXPECT_EQ(Column(form, QStringLiteral("PsumFine")), QStringList{QStringLiteral("10")});

    form->Pages()->setCurrentIndex(1);
    TDataSet *rows = form->FreeLinesFrame()->DataSet();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->RecordCount(), 1);
    // The row is changed behind the page that has already read 33; leaving the page and coming
    // back must show 44.
    free->SetPsumOpl(44);
    free->Save();
    form->Pages()->setCurrentIndex(0);
    form->Pages()->setCurrentIndex(1);
    rows = form->FreeLinesFrame()->DataSet();
    rows->First();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("PsumOpl"))->AsFloat(), 44) << "read again when entered";
}

TEST_F(FineForms, FormingWithoutTheProcessSaysWhichCodeIsMissing)
{
    Debt(1000, QDate(2026, 3, 10), 0.1);
    auto seeded = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process));
    // With its code changed the seeded process can no longer be found by the code that forming
    // looks for.
    seeded->SetKod(QStringLiteral("другой"));
    seeded->Save();
    auto *form = Journal<TFormFinMoneyFine>();
    QStringList shown;
    SetExceptionHandler([&](const QString &message) { shown << message; });
    form->FormItem()->trigger();
    // The handler refers to the local list, so it is removed right after the action and before the
    // ASSERT, which could leave the test early.
    SetExceptionHandler(nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("12061-1"))) << shown[0].toStdString();
    EXPECT_TRUE(Column(form, QStringLiteral("Num")).isEmpty());
}

TEST_F(FineForms, TheCardEditsTheHeadAndRecomputesTheLines)
{
    DeveloperMode = false;
    const TObjectID debt = Debt(1000, QDate(2026, 3, 10), 0.1);
    {
        // The invoice behind the debt.
        auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, debt));
        record->SetIdAccount(TObjectID::fromInt(777));
        record->SetFlowProcessInId(process);
        record->Save();
    }
    auto doc = FineDoc(5);
    auto *line = static_cast<TpdFinMoneyFineLine *>(doc->GetLines()->Append());
    line->SetMoneyControlId(debt);
    // Kept at -900 against a debt of -1000, so the line starts as an error and recomputing has
    // something to correct.
    line->SetPsumRest(-900);
    line->Save();
    session->Commit();
    const TObjectID other = SavedOrg(QStringLiteral("Другой должник"));
    session->Commit();

    RunCard(doc.get(), emEdit, [&](TFormFinMoneyFineDlg *card) {
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Начисление пени")));
        EXPECT_TRUE(card->CalcButton()->isHidden()) << "developer mode only";
        QStringList states;
        for (int i = 0; i < card->StateEdit()->count(); ++i)
            states << card->StateEdit()->itemText(i);
        EXPECT_EQ(states, TpdFinMoneyFineDoc::PrDocNames());
        // Only contracts without a parent and of the document's counterparty are offered. The text
        // is compared exactly, spaces included.
        EXPECT_EQ(card->ContractFilter(),
                  QStringLiteral("  (parent_id = 0 or parent_id is null)   and org_kontr_id =") +
                      IDToStr(counterparty));

        // The line's rest differs from its debt's: painted as an error.
        const auto colors = card->Grid()->RowColorsHook()(0);
        EXPECT_TRUE(colors.second.isValid());

        EXPECT_FALSE(card->OrgTyped(QStringLiteral("нет такой")));
        EXPECT_TRUE(card->OrgTyped(QStringLiteral("Другой должник")));
        EXPECT_EQ(card->FineDoc()->OrgId(), other);

        card->RecalcButton()->click();
        TpdFinMoneyFineDoc *edited = card->FineDoc();
        ASSERT_EQ(edited->FineLineCount(), 1);
        // The rest is taken anew from the debt, and 10 days at 1 a day give 10.
        EXPECT_DOUBLE_EQ(edited->FineLine(0)->PsumRest(), -1000);
        EXPECT_DOUBLE_EQ(edited->FineLine(0)->FineDay(), 10);
        EXPECT_NEAR(edited->PsumFine(), 10, 1e-9);
        EXPECT_FALSE(card->Grid()->RowColorsHook()(0).second.isValid()) << "no error once recomputed";

        int runs = 0;
        // Replacing the hook keeps a real document card from opening; the counter proves that the
        // checks inside it have run.
        card->RunDocumentOperation = [&](TProcOperationsDoc &operation) {
            ++runs;
            EXPECT_EQ(operation.DocumentID, TObjectID::fromInt(777));
            EXPECT_EQ(operation.ProcessInID, process);
            EXPECT_EQ(operation.Kind, IsAdministrator() ? pkEdit : pkView);
        };
        // OpenLineDocument takes no argument and works on the grid's current row, so the row is
        // set first.
        card->Grid()->SetCurrentSourceRow(0);
        card->OpenLineDocument();
        EXPECT_EQ(runs, 1);
    });
}

// In developer mode the card charges the debts due at its date itself.
TEST_F(FineForms, DeveloperCalculatesThePenaltiesInTheCard)
{
    DeveloperMode = true;
    // Half a percent of 2000 is 10 a day; 15 to 20 March is 5 days, so the total is 50.
    const TObjectID debt = Debt(2000, QDate(2026, 3, 15), 0.5);
    auto doc = FineDoc(8);
    session->Commit();
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyFineDlg *card) {
        EXPECT_FALSE(card->CalcButton()->isHidden());
        EXPECT_EQ(card->OrgEdit()->Buttons().size(), 2) << "pick and the organisation's card";
        card->CalcButton()->click();
        TpdFinMoneyFineDoc *edited = card->FineDoc();
        ASSERT_EQ(edited->FineLineCount(), 1);
        EXPECT_EQ(edited->FineLine(0)->MoneyControlId(), debt);
        EXPECT_DOUBLE_EQ(edited->FineLine(0)->FineDay(), 5);
        EXPECT_NEAR(edited->PsumFine(), 50, 1e-9);
    });
}

TEST_F(FineForms, TheCardRefusesADocumentWithoutCounterparty)
{
    auto doc = FineDoc(6);
    doc->SetOrgId(TObjectID());
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyFineDlg *card) {
        EXPECT_EQ(Refusal([&] { card->ValidateInput(); }), QStringLiteral("Документ не заполнен."));
        // Without a counterparty the condition is never true, so no contract is offered instead of
        // everybody's.
        EXPECT_EQ(card->ContractFilter(), QStringLiteral(" 0<>0 "));
    });
}

// The organisation picked by its button reopens the head: the card shows the
// organisation's name and reports the pick on OK, so that it is kept.
TEST_F(FineForms, TheOrganisationPickedInTheCardIsKeptOnOk)
{
    auto doc = FineDoc(7);
    session->Commit();
    const TObjectID other = SavedOrg(QStringLiteral("Другой должник"));
    session->Commit();
    FlowPickers books;
    // Any registered list form stands for the book.
    books.node.form = QStringLiteral("TFormFinArticle");
    books.answers[TFormFinMoneyFineDlg::OrgBook] = QVariant(qlonglong(other.toInt()));
    // The services in force are kept, because books is local and must not stay registered after
    // the test.
    IReferenceFormServices *previous = &ReferenceFormServices();
    SetReferenceFormServices(&books);
    TParamsFlowEdit params;
    params.EditObject = doc.get();
    params.EditMode = emEdit;
    params.Session = session;
    // The dialog runs through ExecuteEditDialog and not RunCard, since RunCard ends in a cancel
    // and here the result and the save on OK are checked.
    const int result = RunWithModal<TFormFinMoneyFineDlg, int>(
        [&](TFormFinMoneyFineDlg *card) {
            EXPECT_EQ(card->OrgEdit()->text().toUpper(), QStringLiteral("ДОЛЖНИК"));
            card->OrgEdit()->ButtonClick();
            EXPECT_EQ(card->OrgEdit()->text().toUpper(), QStringLiteral("ДРУГОЙ ДОЛЖНИК"));
            card->btnOkClick();
            // Still visible means that OK was refused; the card is then cancelled so that the
            // modal run can end.
            if (card->isVisible()) {
                dialogs.answers = {mrNo};
                card->done(erCancelled);
            }
        },
        [&] { return ExecuteEditDialog(TFormFinMoneyFineDlg::Class(), &params); });
    SetReferenceFormServices(previous);
    EXPECT_EQ(result, int(erSaved));
    EXPECT_EQ(doc->OrgId(), other);
    session->Commit();
    auto stored = MakeOwned(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, doc->GetID()));
    EXPECT_EQ(stored->OrgId(), other);
}

} // namespace
