// The payment-document cards and the register card offscreen: each kind
// created from its seeded process, saved, closed, re-opened and printed; the
// opening defaults, the account rules and the checks of the cards; requests
// gathered into a register and taken out again.

#include "bank_card_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_dialect.h"
#include "editors/qrb_reference_edits.h"
#include "list/list_controller.h"
#include "org/ref_org.h"
#include "payment_forms/bank_doc_dlg.h"
#include "reestr/bank_reestr.h"
#include "reestr/bank_reestr_dlg.h"

#include <QComboBox>
#include <QLocale>
#include <QScopeGuard>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// Pairs the code of a seeded process with the class name of the card that is expected to open for
// it.
struct Kind
{
    const char *process;
    const char *dialog;
};

} // namespace

// Checks both ends of the link: the card can be found by its class name and the process by its
// code. The request card is looked up on its own, with no process beside it.
TEST_F(BankDocDialogs, TheCardsAreRegisteredUnderTheirCaptionsAndTheSeededProcessesNameThem)
{
    const Kind kinds[] = {{"BANK_PP", "TFormBankDocDlg"},
                          {"BANK_PP_CUR", "TFormBankDocCurrDlg"},
                          {"BANK_PT", "TFormBankDocDlgTr"},
                          {"BANK_REESTR", "TFormBankReestrDlg"}};
    for (const Kind &k : kinds) {
        EXPECT_NE(FindDocDialogForm(QString::fromLatin1(k.dialog), true), nullptr) << k.dialog;
        EXPECT_FALSE(Process(k.process).isNull()) << k.process;
    }
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormBankDocRequestDlg"), true), nullptr);
    EXPECT_FALSE(TFormBankReestrDlg::GetRevision().contains(QLatin1Char('$')));
}

// Each kind from its process: numbered, dated and saved when the card opens,
// confirmed and closed, re-opened, and printed from the card.
TEST_F(BankDocDialogs, EachKindIsCreatedClosedReopenedAndPrintedThroughItsProcess)
{
    const Kind kinds[] = {
        {"BANK_PP", "TFormBankDocDlg"}, {"BANK_PP_CUR", "TFormBankDocCurrDlg"}, {"BANK_PT", "TFormBankDocDlgTr"}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.process);
        session->Commit();
        // Emptied for each kind, so the comparison at the end of the round sees only the print
        // made in it.
        printed.clear();
        // Stays null if an assertion ends the action early, since that leaves only the lambda; the
        // check after the card then stops the test.
        TObjectID created;
        auto add = Controller(pkAdd, Process(k.process));
        // The Yes is for the question that btnOkClick raises when the document is to be closed.
        dialogs.answers = {mrYes};
        RunCard<TFormBankDocDlg>(add.get(), [&](TFormBankDocDlg *card) {
            // The card is driven through the common base class, so the class name is what tells
            // which of the three cards really opened.
            EXPECT_EQ(card->metaObject()->className(), QByteArray(k.dialog));
            TpdBankPdDoc *doc = card->Document();
            ASSERT_NE(doc, nullptr);
            EXPECT_FALSE(doc->Num().isEmpty());
            EXPECT_TRUE(doc->HasID()) << "saved when the card opened";
            EXPECT_EQ(doc->Dat(), Day(2026, 3, 20)) << "the working date";
            EXPECT_EQ(doc->OrgCurrentId(), own);
            // Depends on the fixture giving the own organisation a single account in Belarusian
            // roubles.
            EXPECT_EQ(doc->BankSrcId(), accOwnByn) << "the payer's only account in the national currency";
            EXPECT_DOUBLE_EQ(doc->PerevodZaShet(), 1);
            created = doc->GetID();
            // Goes through the card instead of the document's setter, because it is the card that
            // also fills in the recipient's account.
            card->SetRecipient(orgBy);
            EXPECT_EQ(doc->OrgId(), orgBy);
            EXPECT_EQ(doc->BankTgtId(), accBy) << "the recipient's only account in the currency";
            doc->SetSumma(250.5);
            doc->SetDescription(QStringLiteral("Оплата по договору 3"));
            card->btnOkClick();
        });
        ASSERT_FALSE(created.isNull());
        // Status 2 is what the confirmed document ends with; re-opening below takes it back to 1.
        // The questions asked are printed on failure, as an unexpected one would use up the
        // scripted answer.
        EXPECT_EQ(Status(created), 2) << dialogs.questions.join(QLatin1Char('\n')).toStdString();
        EXPECT_DOUBLE_EQ(
            Scalar(QStringLiteral("select summa from bank_pd_doc where pd_doc_id = ") + IDToStr(created)).toDouble(),
            250.5);

        // Runs without a card, so the two scripted answers are all the input it gets.
        auto reopen = Controller(pkReopen, Process(k.process), created);
        dialogs.answers = {mrYes, mrYes};
        reopen->Run();
        EXPECT_EQ(Status(created), 1);

        auto edit = Controller(pkEdit, Process(k.process), created);
        dialogs.answers = {mrNo};
        RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
            card->findChild<QPushButton *>(QStringLiteral("BitBtnPrint"))->click();
        });
        // Compares the whole list: the button must print this document, once, and nothing else.
        EXPECT_EQ(printed, QList<TObjectID>{created});
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from flow_process_out o join flow_process_in i on "
                                    "i.id = o.process_in_id where i.kod = 'BANK_PP' and o.proc_export = "
                                    "'TFormBankRepPP'"))
                  .toInt(),
              1)
        << "the process prints the payment order";
}

TEST_F(BankDocDialogs, ChargesAreRequiredAndARepeatedNumberOnlyWarns)
{
    // NationalOrder gives both documents the number 17 and the same date, which is what sets off
    // the warning about a repeated number. They are put back to InWork, since the builder returns
    // them closed.
    auto order = NationalOrder();
    order->SetFlowProcessInID(Process("BANK_PP"));
    order->SetProcessStatusID(FlowStatus::InWork);
    order->Save();
    auto other = NationalOrder();
    other->SetFlowProcessInID(Process("BANK_PP"));
    other->SetProcessStatusID(FlowStatus::InWork);
    other->SetPerevodZaShet(1);
    other->Save();
    session->Commit();
    auto edit = Controller(pkEdit, Process("BANK_PP"), order->GetID());
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        // Zero stands for charges not chosen. Validation does not stop at the first finding: the
        // repeated number is reported first and the missing charges last, and only the latter
        // makes the result false.
        card->Document()->SetPerevodZaShet(0);
        dialogs.messages.clear();
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Ошибка: Необходимо указать 'Расходы по переводу'"));
        EXPECT_EQ(dialogs.messages.first(),
                  QStringLiteral("Ошибка: Документ с этим номером в этом нумераторе за контрольный период уже "
                                 "существует"));
        // With the charges given, a single message is left and the input passes, so the repeated
        // number alone does not block.
        card->Document()->SetPerevodZaShet(2);
        dialogs.messages.clear();
        EXPECT_TRUE(card->ValidateInput()) << "the repeated number warns only";
        EXPECT_EQ(dialogs.messages.size(), 1);
        // 2000 is the limit without a setting of its own; the request for cash below lowers it to
        // 10 by a constant.
        EXPECT_EQ(card->DescriptionEdit()->toolTip(),
                  QStringLiteral("Назначение платежа (макс. размер 2000 символов)"));
    });
}

TEST_F(BankDocDialogs, ThePayerAccountSetsTheCurrencyAndTheParametersPagesListTheOrganisations)
{
    auto order = NationalOrder();
    order->SetFlowProcessInID(Process("BANK_PP"));
    order->SetProcessStatusID(FlowStatus::InWork);
    order->SetPerevodZaShet(1);
    order->Save();
    // Inserted with the fixed identifier -77, so the value can be read back by key after it is
    // edited in the card.
    Direct(QStringLiteral("insert into org_params_values (org_params_values_id, org_params_id, org_id, fvalue) "
                          "values (-77, %1, %2, 'Supplier PE')")
               .arg(IDToStr(nameEnglish), IDToStr(orgBy)));
    session->Commit();
    auto edit = Controller(pkEdit, Process("BANK_PP"), order->GetID());
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        TpdBankPdDoc *doc = card->Document();
        doc->SetBankSrcId(accOwnUsd);
        // The account was set on the document directly, past the card's editor, so the card has to
        // be told to take over the account's currency, here from Belarusian roubles to dollars.
        card->SyncPayerAccount();
        EXPECT_EQ(doc->CurrencyId(), USD);
        card->RefreshParams();
        QTableWidget *params = card->RecipientParams();
        bool found = false;
        // Column 1 holds the parameter values. The search goes by value because the order of the
        // rows is not fixed by this test.
        for (int row = 0; row < params->rowCount(); ++row)
            found = found || params->item(row, 1)->text() == QStringLiteral("Supplier PE");
        EXPECT_TRUE(found);
        // The recipient's value is edited in place and stored.
        for (int row = 0; row < params->rowCount(); ++row)
            if (params->item(row, 1)->text() == QStringLiteral("Supplier PE"))
                params->item(row, 1)->setText(QStringLiteral("Supplier Ltd"));
        // Loaded by identifier after the cell was changed and without any save by the test, so the
        // edit alone must have written the value.
        TFWPtr<TpdOrgParamsValues> stored(TPDObject::CreateById<TpdOrgParamsValues>(session, TObjectID::fromInt(-77)));
        EXPECT_EQ(stored->Fvalue(), QStringLiteral("Supplier Ltd"));
    });
}

TEST_F(BankDocDialogs, TheCurrencyCardShowsItsCodesByTheDialectsConcatenation)
{
    // The expected text has the || concatenation of the test database. A code with a name reads
    // "10 <Предоплата>", and one with an empty name is the bare code "20"; the two rows below
    // cover both branches.
    EXPECT_EQ(BankNsiCodeNameExpression(session),
              QStringLiteral("case when coalesce(Name,'')<>'' then Kod || ' <' || Name || '>' else Kod end"));
    Direct(QStringLiteral("insert into base_nsi (base_nsi_id, kod, name, table_name) values "
                          "(-5, '10', 'Предоплата', 'BANK_DOC_PAYMENT_CODE')"));
    Direct(QStringLiteral("insert into base_nsi (base_nsi_id, kod, name, table_name) values "
                          "(-6, '20', '', 'BANK_DOC_PAYMENT_CODE')"));
    session->Commit();
    auto add = Controller(pkAdd, Process("BANK_PP_CUR"));
    RunCard<TFormBankDocCurrDlg>(add.get(), [&](TFormBankDocCurrDlg *card) {
        // Checks the stored value and the text shown for it together: 3 appears in the card as
        // "электронно".
        EXPECT_DOUBLE_EQ(card->Order()->VidPlat(), 3);
        EXPECT_EQ(card->DispatchEdit()->currentText(), QStringLiteral("электронно"));
        QStringList items;
        for (int i = 0; i < card->PaymentCodeEdit()->count(); ++i)
            items << card->PaymentCodeEdit()->itemText(i);
        EXPECT_TRUE(items.contains(QStringLiteral("10 <Предоплата>"))) << items.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(items.contains(QStringLiteral("20")));
        EXPECT_NE(card->DetailsFrame(), nullptr);
    });
}

TEST_F(BankDocDialogs, ACopiedRequestIsInNoRegister)
{
    auto request = MakeOwned(New<TpdBankPdDocPT>());
    request->SetFlowProcessInID(Process("BANK_PT"));
    request->SetProcessStatusID(FlowStatus::Closed);
    request->SetCurrencyId(BYN);
    request->SetSumma(10);
    request->SetPerevodZaShet(1);
    request->SetTypeAkcept(1);
    // The request is linked to register 9, whose row is inserted before the request is saved so
    // that the reference has something to point to.
    request->SetBankReestrID(TObjectID::fromInt(9));
    Direct(QStringLiteral("insert into bank_reestr (bank_reestr_id, num) values (9, 1)"));
    request->Save();
    session->Commit();
    auto copy = Controller(pkCopy, Process("BANK_PT"), request->GetID());
    RunCard<TFormBankDocDlgTr>(copy.get(), [&](TFormBankDocDlgTr *card) {
        // The source keeps its register, but the copy must start without one; otherwise the same
        // register would gather a request it never picked.
        EXPECT_TRUE(card->Document()->BankReestrID().isNull());
        EXPECT_NE(card->Document()->GetID(), request->GetID());
        // The position in the list equals the stored kind of acceptance, 1 here, and AcceptChanged
        // passes the new position on to the document.
        EXPECT_EQ(card->AcceptEdit()->currentIndex(), 1);
        card->AcceptChanged(2);
        EXPECT_EQ(card->Document()->TypeAkcept(), 2);
    });
}

// A new register is saved with its number at once, completes a typed
// account, takes the picked requests with their numbers and dates, lets one
// go after the question and is saved with its totals.
TEST_F(BankDocDialogs, TheRegisterGathersRequestsOfItsAccountAndLetsThemGo)
{
    // Stores a closed request paid to the own account, which is the account the register gathers
    // for. The number is the sum cut to an integer: 100 gives "100" and 250.5 gives "250".
    const auto request = [&](double summa) {
        auto doc = MakeOwned(New<TpdBankPdDocPT>());
        doc->SetFlowProcessInID(Process("BANK_PT"));
        doc->SetProcessStatusID(FlowStatus::Closed);
        doc->SetCurrencyId(BYN);
        doc->SetBankTgtId(accOwnByn);
        doc->SetNum(QString::number(int(summa)));
        doc->SetDat(Day(2026, 3, 12));
        doc->SetSumma(summa);
        doc->Save();
        return doc->GetID();
    };
    const TObjectID first = request(100);
    const TObjectID second = request(250.5);
    session->Commit();
    TScriptedPickers pickers;
    SetReferenceFormServices(&pickers);
    // Resets the global pointer however the test ends, also after a fatal assertion. The guard is
    // declared after pickers and so runs before that object is destroyed.
    const auto restore = qScopeGuard([] { SetReferenceFormServices(nullptr); });
    // The account's text reaches the picker as a value, whatever it holds.
    pickers.picks = {first.toDouble(), second.toDouble()};
    // Kept outside the action, as the queries after the card has closed need it.
    TObjectID reestrId;
    auto add = Controller(pkAdd, Process("BANK_REESTR"));
    dialogs.answers = {mrNo};
    RunCard<TFormBankReestrDlg>(add.get(), [&](TFormBankReestrDlg *card) {
        TpdBankReestr *reestr = card->Reestr();
        ASSERT_NE(reestr, nullptr);
        EXPECT_TRUE(reestr->HasID()) << "saved when the card opened";
        EXPECT_DOUBLE_EQ(reestr->Num(), 1);
        reestrId = reestr->GetID();
        // Part of the number is enough when one own account contains it: "1234/933" fits accOwnByn
        // but not the dollar account, which ends in 5678/840.
        card->AccountTyped(QStringLiteral("1234/933"));
        EXPECT_EQ(reestr->OrgAccount(), QStringLiteral("BY20 BPSB 3012 0000 1234/933"))
            << "the only own account with the text";
        card->InsertExecute();
        // One entry shows that the picker was opened once, with the completed account number in
        // its parameters.
        EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("1 BY20 BPSB 3012 0000 1234/933|1 1")});
        EXPECT_EQ(reestr->KolPT(), 2);
        // 100 + 250.5 = 350.5, the sum of both picked requests.
        EXPECT_DOUBLE_EQ(reestr->SummaPT(), 350.5);
        // Loaded anew by identifier, so the link and the text are checked in the stored request
        // and not just in the card's list.
        TFWPtr<TpdBankPdDoc> taken(TPDObject::CreateById<TpdBankPdDoc>(session, first));
        EXPECT_EQ(taken->BankReestrID(), reestrId);
        EXPECT_EQ(taken->Info(),
                  QStringLiteral("№ 100 от ") + QLocale().toString(QDate(2026, 3, 12), QLocale::ShortFormat));

        ASSERT_EQ(card->ListController().Dataset()->RecordCount(), 2);
        // First the refusal: with No the list must keep both requests.
        dialogs.answers = {mrNo};
        card->DeleteExecute();
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 2) << "No keeps the request";
        // The Yes confirms the removal; the No is there for a question that follows it.
        dialogs.answers = {mrYes, mrNo};
        card->DeleteExecute();
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 1);
        EXPECT_EQ(reestr->KolPT(), 1);
        card->btnOkClick();
    });
    ASSERT_FALSE(reestrId.isNull());
    // Asked of the database after the card has closed, so both the remaining link and the
    // register's count must have been saved.
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from bank_pd_doc where bank_reestr_id = ") + IDToStr(reestrId)).toInt(),
        1);
    EXPECT_EQ(
        Scalar(QStringLiteral("select kol_pt from bank_reestr where bank_reestr_id = ") + IDToStr(reestrId)).toInt(),
        1);
    EXPECT_TRUE(dialogs.questions.contains(QStringLiteral("Вопрос: Удалить запись?")));

    // A register of the same number in the sequence is refused.
    auto other = MakeOwned(New<TpdBankReestr>());
    // Repeats number 1 on the working date. Unlike the payment cards, where the same message only
    // warns, the register's validation must fail.
    other->SetFlowProcessInID(Process("BANK_REESTR"));
    other->SetProcessStatusID(FlowStatus::InWork);
    other->SetNum(1);
    other->SetDat(GetDateWork());
    other->Save();
    session->Commit();
    auto edit = Controller(pkEdit, Process("BANK_REESTR"), other->GetID());
    RunCard<TFormBankReestrDlg>(edit.get(), [&](TFormBankReestrDlg *card) {
        dialogs.messages.clear();
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Ошибка: Документ с этим номером в этом нумераторе за контрольный период "
                                             "уже существует")});
    });
}

// The employee's request for cash: the recipient hidden, the employee's
// identity document shown, the purpose limited by its own setting; Ctrl+S
// saves and commits without closing.
TEST_F(BankDocDialogs, TheRequestForCashShowsTheEmployeeAndSavesWithCtrlS)
{
    // Set before the card opens; the tool tip and the cut of the text checked below both come from
    // this limit.
    SetConstStr(QStringLiteral("DescriptionLenghtRequest"), QStringLiteral("10"));
    auto request = StoredRequest(QStringLiteral("5"));
    TParamsFlowEdit params;
    params.EditObject = request.get();
    params.EditMode = emEdit;
    params.Session = session;
    RunWithModal<TFormBankDocRequestDlg, int>(
        [&](TFormBankDocRequestDlg *card) {
            EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Заявление")));
            // isVisibleTo asks whether the group would show when the card does, so the check
            // concerns the group's own hidden state and not that of the window.
            EXPECT_FALSE(card->RecipientGroup()->isVisibleTo(card));
            // An index of -1 means that the page is not among the tabs at all, rather than present
            // and disabled.
            EXPECT_EQ(card->Pages()->indexOf(card->RecipientParams()), -1);
            EXPECT_TRUE(card->EmployeeGroup()->isVisibleTo(card));
            EXPECT_EQ(card->PurposePages()->tabText(0), QStringLiteral("Назначение операции"));
            EXPECT_EQ(card->DescriptionEdit()->toolTip(),
                      QStringLiteral("Назначение операции (макс. размер 10 символов)"));
            card->DescriptionEdit()->setPlainText(QStringLiteral("Командировка в Гродно"));
            // The first 10 characters of the typed text are kept, which cuts "Командировка" in the
            // middle of the word.
            EXPECT_EQ(card->DescriptionEdit()->toPlainText(), QStringLiteral("Командиров")) << "cut at the maximum";
            card->Document()->SetSumma(300);
            dialogs.messages.clear();
            card->SaveExecute();
            EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Информация: Документ сохранен.")});
            // The card is still open here, so the new sum can only have come from SaveExecute and
            // not from closing.
            EXPECT_DOUBLE_EQ(
                Scalar(QStringLiteral("select summa from bank_pd_doc where pd_doc_id = ") + IDToStr(request->GetID()))
                    .toDouble(),
                300)
                << "committed";
            // Saving leaves the card open, so the test has to end the modal loop itself; the No
            // answers a question asked while closing.
            dialogs.answers = {mrNo};
            card->done(2);
        },
        [&] { return ExecuteEditDialog(TFormBankDocRequestDlg::Class(), &params); });
}
