// "Оплата ЗП" as the program wires it: "Разноска платежей" (Ctrl+F3) of the
// accrual journal opens the cash desk's settlement sheet on the accrual, whose
// head shows the cash desk read-only; a posted row is a closed money document
// paying the accrual, kept after OK and rolled back after Cancel.

#include "invoice_forms_fixture.h"

#include "cashdesk_module.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "list/list_controller.h"
#include "modal_run.h"
#include "module_table.h"
#include "moneydoc/fin_money_doc.h"
#include "paysheet/cd_doc_pay_dlg_salary.h"
#include "processes/fin_process.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_forms.h"
#include "salary/inv_salary_seed.h"
#include "scripted_dialogs.h"
#include "settings/fin_settings.h"

#include <QLineEdit>
#include <QToolTip>

namespace {

// Runs the cash desk's payment card modally over the salary journal, on an in-work March accrual
// that SetUp calculates, books and commits. PayFromJournal positions the journal, triggers its pay
// action and hands the opened card to the test's lambda, closing it afterwards if the lambda has
// not. The scripted dialogs answer the questions the card asks and record them for comparison.
// What a payment really left behind is read by SQL through PayingDocs, not from the card's
// objects.
class SalaryPayCard : public InvoiceFormsTest
{
protected:
    void RegisterModules() override
    {
        InvoiceFormsTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        // The accrual is for March, so by this day 10 of its 31 days count: 2800 * 10 / 31 is
        // about 903.23, more than the 120 a test pays.
        SetDateWork(Day(2026, 3, 10));
        // A new database pays salary by the cash desk's outgoing order.
        ASSERT_EQ(GetFinMoneyDocSalary(session),
                  TObjectID::fromInt(
                      CountOf(QStringLiteral("select id from flow_process_in where kod = 'FIN_MD_CASH_OUT'"))));
        auto person = MakeOwned(New<TpdEmployes>());
        person->SetTabNum(QStringLiteral("501"));
        person->SetDatIn(Day(2026, 1, 1));
        person->Save();
        SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
        auto rate = MakeOwned(New<TpdEmployesSalary>());
        rate->SetEmployesId(person->GetID());
        rate->SetOrgId(own);
        rate->SetCurrencyId(BYN);
        rate->SetMinSalary(2800);
        rate->Save();
        auto doc = MakeOwned(New<TpdFinSalary>());
        doc->SetFlowProcessInID(
            TObjectID::fromInt(CountOf(QStringLiteral("select id from flow_process_in where kod = '%1'")
                                           .arg(QString::fromLatin1(SalaryProcessKod)))));
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 1));
        doc->SetDatEnd(Day(2026, 3, 31));
        doc->SetOrgId(own);
        doc->SetOrgSobstvId(own);
        doc->SetEmployesId(person->GetID());
        doc->Save();
        // The order matters: the sum is calculated first, so that PutOnBalance books the
        // calculated amount and the final Save stores both.
        doc->Calculate();
        doc->PutOnBalance();
        doc->Save();
        // Cancel and the tests' own Rollback drop everything uncommitted, so the accrual has to be
        // committed before a card opens on it.
        session->Commit();
        accrual = doc->GetID();
    }

    void TearDown() override
    {
        // The wiring and the dialogs pointer outlive a single test. Resetting them keeps the pay
        // action hidden for the next test until it connects the sheet itself, and leaves no
        // pointer to the destroyed dialogs member.
        SetSalaryPaySheet(nullptr);
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    // "Разноска платежей" (Ctrl+F3) of the journal positioned on the accrual;
    // act runs in the card.
    void PayFromJournal(TFormFinSalaryNew *journal, const std::function<void(TFormFinDocPayDlgSalary *)> &act)
    {
        // A failed ASSERT here returns from this helper only, not from the test, so callers check
        // on their own that the card has opened.
        ASSERT_TRUE(journal->ListController().LocateID(IDToStr(accrual)));
        EXPECT_EQ(journal->PayAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
        RunWithModal<TFormFinDocPayDlgSalary, int>(
            [&](TFormFinDocPayDlgSalary *card) {
                act(card);
                // When act has already closed the card, for instance through OK, a second done
                // would overwrite its result; otherwise the card is cancelled so that the modal
                // loop ends.
                if (card->isVisible())
                    card->done(erCancelled);
            },
            [&] {
                journal->PayAction()->trigger();
                return 0;
            });
    }

    // The condition is appended after "and", so the default has to be an expression that is true
    // for every row.
    int PayingDocs(const QString &condition = QStringLiteral("0=0"))
    {
        return CountOf(QStringLiteral("select count(*) from fin_money_doc where doc_id_pay = %1 and %2")
                           .arg(IDToStr(accrual), condition));
    }

    ScriptedDialogs dialogs;
    TObjectID accrual;
};

} // namespace

TEST_F(SalaryPayCard, TheJournalOpensTheCardOnTheAccrualWithItsCashDeskReadOnly)
{
    EXPECT_EQ(FindDialogForm(QStringLiteral("TFormFinDocPayDlgSalary"), true), &TFormFinDocPayDlgSalary::Class());
    EXPECT_FALSE(Journal<TFormFinSalaryNew>()->PayAction()->isVisible()) << "no payment before the wiring";

    ConnectSalaryPaySheet();
    auto *journal = Journal<TFormFinSalaryNew>();
    ASSERT_TRUE(journal->PayAction()->isVisible());
    const QString ownName = MakeOwned(TPDObject::CreateById<TpdOrg>(session, own))->Name();
    // Set inside the lambda, because without it a card that never opened would skip all the checks
    // below and the test would still pass.
    bool opened = false;
    PayFromJournal(journal, [&](TFormFinDocPayDlgSalary *card) {
        opened = true;
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Оплата ЗП"))) << card->windowTitle().toStdString();
        // The card does not edit the accrual itself but an item standing for it, which reports the
        // accrual's own ID.
        auto *item = dynamic_cast<TpdFinMoneyDocPaySalary *>(card->Item());
        ASSERT_NE(item, nullptr) << "the card works on the accrual's payable item";
        EXPECT_EQ(item->GetID(), accrual);
        EXPECT_EQ(card->GetEditMode(), emEdit);
        EXPECT_EQ(card->OrgSobstvID(), own);
        TqrbDBButtonEdit *cashDesk = card->CashDeskEdit();
        EXPECT_EQ(cashDesk->text(), ownName);
        EXPECT_TRUE(cashDesk->isReadOnly());
        EXPECT_EQ(cashDesk->palette().color(QPalette::Base), QToolTip::palette().color(QPalette::ToolTipBase));
        ASSERT_FALSE(cashDesk->Buttons().isEmpty());
        for (QAction *button : cashDesk->Buttons())
            EXPECT_FALSE(button->isVisible());
        // The button, were it shown, picks nothing.
        cashDesk->Buttons().first()->trigger();
        EXPECT_EQ(cashDesk->text(), ownName);
        EXPECT_EQ(card->OrgSobstvID(), own);
        // The head's read-only switch leaves it read-only.
        card->SetHeadReadOnly(true);
        card->SetHeadReadOnly(false);
        EXPECT_TRUE(cashDesk->isReadOnly());
        EXPECT_EQ(card->MoneyProcess()->GetID(), GetFinMoneyDocSalary(session));
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
}

// A row posted in the card is a closed cash order paying the accrual; the
// journal keeps it after OK and rolls it back after Cancel.
TEST_F(SalaryPayCard, APostedRowIsAClosedMoneyDocumentPayingTheAccrual)
{
    ConnectSalaryPaySheet();
    auto *journal = Journal<TFormFinSalaryNew>();
    ASSERT_TRUE(journal->ListController().AutoCommit());
    // Cancel goes first: it must leave no document behind, while after OK one stays, and the count
    // of 0 expected for Cancel would then no longer hold.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        dialogs.questions.clear();
        // The cash desk holds nothing yet: the payment takes it below zero, and
        // the cashier goes on; a Cancel drops what the card stored.
        dialogs.answers = {mrNo, mrNo};
        TObjectID docId;
        PayFromJournal(journal, [&](TFormFinDocPayDlgSalary *card) {
            ASSERT_TRUE(card->ListController().Insert(false));
            TDataSet *rows = card->ListController().Dataset();
            rows->FieldByName(QStringLiteral("Psum"))->SetAsVariant(120);
            rows->Post();
            TpdFinMoneyDoc2 *doc = card->CurrentDoc();
            // Leaves the lambda only; docId then stays null and the check after the card has
            // closed stops the test.
            ASSERT_NE(doc, nullptr);
            docId = doc->GetID();
            EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
            // Without OK the card is still open here, and PayFromJournal cancels it, which brings
            // up the second question.
            if (ok)
                card->btnOkClick();
        });
        ASSERT_FALSE(docId.isNull());
        // Posting the row asks about the negative cash in both passes, since the cancelled payment
        // is gone before the second one. Only closing without OK also asks about saving.
        QStringList asked{QStringLiteral("Внимание: ") + TFormFinDocPayDlg::NegativeCashQuestion};
        if (!ok)
            asked << QStringLiteral("Вопрос: Сохранить изменения?");
        EXPECT_EQ(dialogs.questions, asked);
        // Drops whatever is still uncommitted, so the count below sees only what the journal has
        // committed.
        session->Rollback();
        EXPECT_EQ(PayingDocs(), ok ? 1 : 0);
        EXPECT_EQ(journal->ListController().CurrentID().toString(), IDToStr(accrual));
    }
    // Checks the stored row, not the object: the process from the settings, the closed status and
    // the full 120.
    const QString doc = QStringLiteral("flow_process_in_id = %1 and status = %2 and type_opl = 0 and psum = 120")
                            .arg(IDToStr(GetFinMoneyDocSalary(session)), IDToStr(FlowStatus::Closed));
    EXPECT_EQ(PayingDocs(doc), 1);
    // The payment is also tied to the accrual by a line in the link table, which has to carry the
    // same 120 as the document's head.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc_contract l join fin_money_doc d on "
                                     "d.money_doc_id = l.money_doc_id where d.doc_id_pay = %1 and l.psum_out = 120")
                          .arg(IDToStr(accrual))),
              1)
        << "one line on the accrual's side";
}
