// The payment cards' pickers and contract links offscreen: what each picker
// is asked and where its answer goes, the picker filters the settings give,
// the grid of contract links with its question and dropped empty rows, and
// the number a cancelled new card gives back.

#include "bank_card_fixture.h"

#include "contracts/fin_contract.h"
#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "payment_forms/bank_doc_dlg.h"
#include "bank/ref_banks.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

namespace {

class BankDocPickers : public BankDocDialogs
{
protected:
    void SetUp() override
    {
        BankDocDialogs::SetUp();
        pickers.listForm = QStringLiteral("TFormBankPdDocPT");
        SetReferenceFormServices(&pickers);
    }

    void TearDown() override
    {
        SetReferenceFormServices(nullptr);
        BankDocDialogs::TearDown();
    }

    // A payment order in work in the process, to the supplier of the kind.
    TObjectID OrderInWork(const char *process, TObjectID org, TObjectID account, TObjectID currency)
    {
        auto order = NationalOrder();
        order->SetFlowProcessInID(Process(process));
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetPerevodZaShet(1);
        order->SetOrgId(org);
        order->SetBankTgtId(account);
        order->SetCurrencyId(currency);
        order->Save();
        session->Commit();
        return order->GetID();
    }

    TObjectID NewContract(const QString &num)
    {
        auto contract = MakeOwned(New<TpdContract>());
        contract->InitNew();
        contract->SetOrgKontrID(orgBy);
        contract->SetNumContract(num);
        contract->SetDat(Day(2026, 1, 1));
        contract->Save();
        return contract->GetID();
    }

    void Link(TObjectID doc, TObjectID contract, double sum)
    {
        auto link = MakeOwned(New<TpdBankDocAndFinContract>());
        link->SetPdDocId(doc);
        link->SetContractId(contract);
        link->SetPsumCur(sum);
        link->Save();
    }

    // How many links of the document point to the contract (any contract when null).
    int Links(TObjectID doc, TObjectID contract = TObjectID())
    {
        QString sql =
            QStringLiteral("select count(*) from bank_doc_and_fin_contract where pd_doc_id = ") + IDToStr(doc);
        if (!contract.isNull())
            sql += QStringLiteral(" and contract_id = ") + IDToStr(contract);
        return Scalar(sql).toInt();
    }

    // A new payment order's card opened by itself, with no process
    // controller around it; the card's result.
    int RunNewCard(const std::function<void(TFormBankDocDlg *)> &act)
    {
        auto doc = MakeOwned(New<TpdBankPdDocCur>());
        doc->SetFlowProcessInID(Process("BANK_PP"));
        doc->SetProcessStatusID(FlowStatus::InWork);
        session->Commit();
        TParamsFlowEdit params;
        params.EditObject = doc.get();
        params.EditMode = emAdd;
        params.Session = session;
        return RunWithModal<TFormBankDocDlg, int>(act,
                                                  [&] { return ExecuteEditDialog(TFormBankDocDlg::Class(), &params); });
    }

    // A number as a picker's filter holds an identifier.
    static QString IdText(TObjectID id) { return QVariant(id.toDouble()).toString(); }

    TScriptedPickers pickers;
};

} // namespace

// Each picker of the card: the book, list and filter it opens with, and
// the field its answer fills.
TEST_F(BankDocPickers, ThePickersOfTheCardFillTheirFields)
{
    const TObjectID order = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    auto edit = Controller(pkEdit, Process("BANK_PP"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        TpdBankPdDoc *doc = card->Document();
        pickers.picks = {accOwnUsd.toDouble()};
        card->CommissionAccountPicked();
        EXPECT_EQ(pickers.asked.value(0), QStringLiteral("6046 1 %1 0").arg(IdText(own))) << "the payer's accounts";
        EXPECT_EQ(doc->AccTransferId(), accOwnUsd);

        pickers.picks = {QStringLiteral("Договор поставки № 5")};
        card->FoundationPicked();
        EXPECT_TRUE(pickers.asked.value(1).startsWith(QStringLiteral("12014 ")))
            << pickers.asked.value(1).toStdString();
        EXPECT_EQ(doc->Foundation(), QStringLiteral("Договор поставки № 5")) << "the chosen record's name";

        // A cancelled picker changes nothing.
        pickers.picks.clear();
        card->CommissionAccountPicked();
        card->FoundationPicked();
        EXPECT_EQ(doc->AccTransferId(), accOwnUsd);
        EXPECT_EQ(doc->Foundation(), QStringLiteral("Договор поставки № 5"));
        EXPECT_TRUE(card->IsModified());
    });
}

// The correspondent account of the recipient's bank, picked and typed: both
// ask only about the recipient bank's accounts, and the typed text reaches
// the book as a value.
TEST_F(BankDocPickers, TheCorrespondentAccountIsPickedAndTypedForTheRecipientsBank)
{
    const TObjectID order = OrderInWork("BANK_PP_CUR", orgDe, accDe, EUR);
    auto edit = Controller(pkEdit, Process("BANK_PP_CUR"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocCurrDlg>(edit.get(), [&](TFormBankDocCurrDlg *card) {
        TpdBankPdDocCur *doc = card->Order();
        pickers.picks = {corrAcc.toDouble()};
        card->CorrAccountPicked();
        EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("46007 2 %1 0").arg(IdText(bankDe))});
        EXPECT_EQ(doc->BankAccCorrID(), corrAcc);

        doc->SetBankAccCorrID(TObjectID());
        pickers.found = {corrAcc};
        const QString typed = QStringLiteral("3600' or 1=1 --");
        card->CorrAccountTyped(typed);
        EXPECT_EQ(pickers.searched, QStringList{QStringLiteral("46007 1 %1|%2").arg(typed, IdText(bankDe))});
        EXPECT_EQ(doc->BankAccCorrID(), corrAcc);

        // The account's own text is not looked up again.
        card->CorrAccountTyped(QStringLiteral("3600 1234 5678"));
        EXPECT_EQ(pickers.searched.size(), 1);
    });
}

// The passport number of a transaction-passport line comes from the generic
// book's entries of its kind, by the grid's button.
TEST_F(BankDocPickers, APassportNumberIsPickedFromTheBankDetailsEntries)
{
    Direct(QStringLiteral("insert into base_nsi (base_nsi_id, kod, name, table_name) values "
                          "(-71, '1', 'ПС 26050001/0001/0000/1/1', 'BANK_DETAILS')"));
    const TObjectID order = OrderInWork("BANK_PP_CUR", orgDe, accDe, EUR);
    auto edit = Controller(pkEdit, Process("BANK_PP_CUR"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocCurrDlg>(edit.get(), [&](TFormBankDocCurrDlg *card) {
        TFrameDocCurDetails *frame = card->DetailsFrame();
        frame->InsertExecute();
        ASSERT_EQ(card->Order()->DetailList()->GetCount(), 1);
        int numberColumn = -1;
        for (int i = 0; i < frame->Grid()->ColumnCount(); ++i)
            if (frame->Grid()->Column(i).FieldName == QLatin1String("PsNumber"))
                numberColumn = i;
        ASSERT_GE(numberColumn, 0);
        EXPECT_EQ(frame->Grid()->Column(numberColumn).Kind, TGridColumnKind::Button);
        pickers.picks = {-71.0};
        emit frame->Grid()->columnButtonClicked(numberColumn, 0);
        EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("1000 0 BANK_DETAILS 0")});
        EXPECT_EQ(card->Order()->DetailList()->Item(0)->PsNumber(), QStringLiteral("ПС 26050001/0001/0000/1/1"));
        dialogs.answers = {mrYes};
        card->btnOkClick();
    });
    EXPECT_EQ(Scalar(QStringLiteral("select ps_number from bank_pd_doc_details where pd_doc_id = ") + IDToStr(order))
                  .toString(),
              QStringLiteral("ПС 26050001/0001/0000/1/1"))
        << "the line is stored with its order";
}

// The organisation pickers get the filter value of the card's settings: a
// number for the national card's payer and recipient, the text for the
// currency card's recipient.
TEST_F(BankDocPickers, TheOrganisationPickersTakeTheirFilterFromTheSettings)
{
    const struct
    {
        const char *process;
        const char *setting;
        const char *value;
        bool payer;
        const char *filter;
    } cases[] = {
        {"BANK_PP", "TFormBankDocDlg_OrgID", "15", false, "15"},
        {"BANK_PP", "TFormBankDocDlg_OrgID", "", false, "0"},
        {"BANK_PP", "TFormBankDocDlg_OrgCurrentID", "7", true, "7"},
        {"BANK_PP_CUR", "TFormBankDocCurrDlg_OrgID", "DE;RU", false, "DE;RU"},
        {"BANK_PP_CUR", "TFormBankDocCurrDlg_OrgID", "", false, ""},
    };
    const TObjectID national = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    const TObjectID currency = OrderInWork("BANK_PP_CUR", orgDe, accDe, EUR);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.setting) + "=" + c.value);
        SetConstStr(QString::fromLatin1(c.setting), QString::fromLatin1(c.value));
        pickers.asked.clear();
        pickers.picks = {orgRu.toDouble()};
        const bool isCurrency = QByteArray(c.process) == "BANK_PP_CUR";
        auto edit = Controller(pkEdit, Process(c.process), isCurrency ? currency : national);
        dialogs.answers = {mrNo};
        RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
            if (c.payer) {
                card->PayerPicked();
                EXPECT_EQ(card->Document()->OrgCurrentId(), orgRu);
                EXPECT_EQ(card->Document()->BankSrcId(), accRu) << "the new payer's only account";
            } else {
                card->RecipientPicked();
                EXPECT_EQ(card->Document()->OrgId(), orgRu);
            }
            EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("6001 1 %1 0").arg(QString::fromLatin1(c.filter))});
        });
        SetConstStr(QString::fromLatin1(c.setting), QString());
    }
}

// The grid of contract links: the question deletes the chosen link, not the
// last; a new row belongs to the document and takes the picked contract of
// the recipient; a row left without a contract is dropped when the card is
// saved.
TEST_F(BankDocPickers, TheContractGridDeletesTheChosenLinkAndDropsEmptyRows)
{
    const TObjectID order = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    const TObjectID first = NewContract(QStringLiteral("1"));
    const TObjectID second = NewContract(QStringLiteral("2"));
    const TObjectID third = NewContract(QStringLiteral("3"));
    Link(order, first, 100);
    Link(order, second, 200);
    session->Commit();
    auto edit = Controller(pkEdit, Process("BANK_PP"), order);
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        TFrameBankDocContracts *frame = card->ContractsFrame();
        EXPECT_NE(card->PurposePages()->indexOf(frame), -1);
        QStringList captions;
        for (int i = 0; i < frame->Grid()->ColumnCount(); ++i)
            if (frame->Grid()->Column(i).Kind != TGridColumnKind::RowNumber)
                captions << frame->Grid()->Column(i).Caption;
        EXPECT_EQ(captions,
                  (QStringList{QStringLiteral("Договор"), QStringLiteral("Фин. статья"), QStringLiteral("Сумма"),
                               QStringLiteral("НДС, %"), QStringLiteral("Сумма НДС")}));
        ASSERT_EQ(frame->Dataset()->RecordCount(), 2);
        const auto select = [&](TObjectID contract) {
            for (int i = 0; i < card->Contracts()->GetCount(); ++i)
                if (card->Contracts()->Item(i)->ContractId() == contract)
                    ASSERT_TRUE(frame->LocateID(card->Contracts()->Item(i)->GetID()));
        };
        select(first);
        dialogs.answers = {mrNo};
        EXPECT_TRUE(frame->RunHandler(QStringLiteral("aDelete")));
        EXPECT_EQ(frame->Dataset()->RecordCount(), 2) << "No keeps the link";
        dialogs.answers = {mrYes};
        frame->RunHandler(QStringLiteral("aDelete"));
        EXPECT_TRUE(dialogs.questions.contains(QStringLiteral("Вопрос: Удалить договор?")));
        ASSERT_EQ(card->Contracts()->GetCount(), 1);
        EXPECT_EQ(card->Contracts()->Item(0)->ContractId(), second) << "the chosen link went, not the last";
        EXPECT_TRUE(card->IsModified());

        // A new row asks for its contract at once.
        pickers.picks = {third.toDouble()};
        frame->InsertExecute();
        TpdBankDocAndFinContract *added = frame->CurrentLink();
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->PdDocId(), order);
        EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("12003 2 %1 0").arg(IdText(orgBy))})
            << "the recipient's contracts";
        EXPECT_EQ(added->ContractId(), third);
        frame->Dataset()->Edit();
        added->SetPercentNds(20);
        added->SetPsumCur(300);
        frame->Dataset()->Post();
        EXPECT_DOUBLE_EQ(added->PsumNds(), 50) << "rounded as the currency rounds";

        // A row whose picker was cancelled is left without a contract.
        pickers.picks.clear();
        frame->InsertExecute();
        ASSERT_EQ(frame->Dataset()->RecordCount(), 3);
        frame->Dataset()->Post();
        dialogs.answers = {mrYes};
        card->btnOkClick();
    });
    EXPECT_EQ(Links(order), 2);
    EXPECT_EQ(Links(order, second), 1);
    EXPECT_EQ(Links(order, third), 1);
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from bank_doc_and_fin_contract where contract_id is null")).toInt(), 0);
}

// A new card closed without saving gives its number back itself; Cancel
// while a link row is typed only drops that row.
TEST_F(BankDocPickers, ACancelledNewCardGivesItsNumberBack)
{
    QString number;
    bool stayedOpen = false;
    const int result = RunNewCard([&](TFormBankDocDlg *card) {
        number = card->Document()->Num();
        card->ContractsFrame()->InsertExecute();
        card->CancelButton()->click();
        stayedOpen = card->isVisible();
        EXPECT_FALSE(card->ContractsFrame()->Dataset()->IsEditing());
        EXPECT_EQ(card->ContractsFrame()->Dataset()->RecordCount(), 0) << "the typed row is dropped";
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    EXPECT_NE(result, erSaved);
    EXPECT_TRUE(stayedOpen) << "the first Cancel only ended the row's edit";
    ASSERT_FALSE(number.isEmpty());
    session->Rollback();
    auto next = MakeOwned(New<TpdBankPdDocCur>());
    next->SetFlowProcessInID(Process("BANK_PP"));
    EXPECT_EQ(QString::number(next->GetNextNumber(), 'g', 15), number) << "the number was given back";
}

// The urgent check shows and writes "T" and "F"; the bank buttons open the
// banks' cards.
TEST_F(BankDocPickers, TheUrgentCheckWritesTAndFAndTheBankButtonsOpenTheBanks)
{
    const TObjectID order = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    Direct(QStringLiteral("update bank_pd_doc set express = 'F' where pd_doc_id = ") + IDToStr(order));
    pickers.bookClass = &TpdBanks::Class();
    auto edit = Controller(pkEdit, Process("BANK_PP"), order);
    dialogs.answers = {mrYes};
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        auto *express = qobject_cast<QCheckBox *>(card->ExpressEdit());
        ASSERT_NE(express, nullptr);
        EXPECT_FALSE(express->isChecked()) << "\"F\" is not urgent";
        express->click();
        EXPECT_EQ(card->Document()->Express(), QStringLiteral("T"));

        card->PayerBankExecute();
        card->RecipientBankExecute();
        EXPECT_EQ(pickers.edited,
                  (QStringList{QStringLiteral("6021 ") + IDToStr(ownBank), QStringLiteral("6021 ") + IDToStr(bankBy)}));
        card->btnOkClick();
    });
    EXPECT_EQ(Scalar(QStringLiteral("select express from bank_pd_doc where pd_doc_id = ") + IDToStr(order)).toString(),
              QStringLiteral("T"));
    auto view = Controller(pkView, Process("BANK_PP"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocDlg>(view.get(), [&](TFormBankDocDlg *card) {
        EXPECT_TRUE(qobject_cast<QCheckBox *>(card->ExpressEdit())->isChecked());
    });
}

// The currency card's language and type are chosen from their lists.
TEST_F(BankDocPickers, TheCurrencyCardOffersTheLanguagesAndTypes)
{
    const TObjectID order = OrderInWork("BANK_PP_CUR", orgDe, accDe, EUR);
    auto edit = Controller(pkEdit, Process("BANK_PP_CUR"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocCurrDlg>(edit.get(), [&](TFormBankDocCurrDlg *card) {
        QStringList languages;
        for (int i = 0; i < card->LanguageEdit()->count(); ++i)
            languages << card->LanguageEdit()->itemText(i);
        EXPECT_EQ(languages, TpdBankPdDocCur::DocLangNames());
        EXPECT_EQ(card->DocTypeEdit()->count(), TpdBankPdDocCur::DocTypeNames().size());
        EXPECT_EQ(card->LanguageEdit()->currentText(), card->Order()->DocLangName());
    });
}

// The currency and the conversion currency are picked from the currencies.
TEST_F(BankDocPickers, TheCurrenciesArePickedFromTheirBook)
{
    const TObjectID order = OrderInWork("BANK_PP_CUR", orgDe, accDe, EUR);
    auto edit = Controller(pkEdit, Process("BANK_PP_CUR"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocCurrDlg>(edit.get(), [&](TFormBankDocCurrDlg *card) {
        const struct
        {
            const char *edit;
            TObjectID picked;
        } cases[] = {{"edCurrency", USD}, {"edCurrencyKonv", rub}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.edit);
            auto *currency = card->findChild<TqrbDBButtonEdit *>(QString::fromLatin1(c.edit));
            ASSERT_NE(currency, nullptr);
            pickers.asked.clear();
            pickers.picks = {c.picked.toDouble()};
            currency->Buttons().first()->trigger();
            ASSERT_EQ(pickers.asked.size(), 1);
            EXPECT_TRUE(pickers.asked.first().startsWith(QStringLiteral("6009 ")))
                << pickers.asked.first().toStdString();
            EXPECT_EQ(currency->text(), c.picked == USD ? QStringLiteral("USD") : QStringLiteral("RUB"));
        }
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(card->Order()->CurrencyId(), USD);
        EXPECT_EQ(card->Order()->CurrencyKonvID(), rub);
        // The values reached through references are shown with the document's own.
        const auto text = [&](const char *name) {
            return card->findChild<TqrbDBEdit *>(QString::fromLatin1(name))->text();
        };
        EXPECT_EQ(text("edpOrgName").toUpper(), QStringLiteral("LIEFERANT")) << "names are typed in capitals";
        EXPECT_EQ(text("edpTgtOrgAccount"), QStringLiteral("DE89 3704 0044 0532 0130 00"));
        EXPECT_EQ(text("edTgtBankName"), QStringLiteral("Дойче Банк"));
        EXPECT_EQ(text("edTgtBankSwift"), QStringLiteral("DEUT DEFF"));
        EXPECT_EQ(text("edpSrcOrgAccount"), QStringLiteral("BY20 BPSB 3012 0000 1234/933"));
    });
}

// The employee of a request for cash is picked from the employees and shown
// with his identity document; OK keeps him.
TEST_F(BankDocPickers, TheRequestForCashTakesThePickedEmployee)
{
    auto request = StoredRequest(QStringLiteral("6"));
    TParamsFlowEdit params;
    params.EditObject = request.get();
    params.EditMode = emEdit;
    params.Session = session;
    const int result = RunWithModal<TFormBankDocRequestDlg, int>(
        [&](TFormBankDocRequestDlg *card) {
            auto *employee = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edMolCur"));
            ASSERT_NE(employee, nullptr);
            pickers.picks = {mol.toDouble()};
            employee->Buttons().first()->trigger();
            EXPECT_TRUE(pickers.asked.value(0).startsWith(QStringLiteral("6004 ")))
                << pickers.asked.value(0).toStdString();
            EXPECT_EQ(dynamic_cast<TpdBankPdDocCur *>(card->Document())->MolCurId(), mol);
            EXPECT_EQ(card->findChild<TqrbDBEdit *>(QStringLiteral("edPassport"))->text(), QStringLiteral("MP1234567"));
            card->btnOkClick();
        },
        [&] { return ExecuteEditDialog(TFormBankDocRequestDlg::Class(), &params); });
    EXPECT_EQ(result, erSaved) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
    session->Commit();
    EXPECT_EQ(
        Scalar(QStringLiteral("select mol_cur_id from bank_pd_doc where pd_doc_id = ") + IDToStr(request->GetID()))
            .toLongLong(),
        mol.toInt());
}

// The recipient's second button opens the organisation's own card; back on
// the purpose page, the sum takes the focus.
TEST_F(BankDocPickers, TheRecipientsCardOpensAndThePurposePageFocusesTheSum)
{
    const TObjectID order = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    pickers.bookClass = &TpdOrg::Class();
    auto edit = Controller(pkEdit, Process("BANK_PP"), order);
    dialogs.answers = {mrNo};
    RunCard<TFormBankDocDlg>(edit.get(), [&](TFormBankDocDlg *card) {
        auto *recipient = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edpOrgName"));
        ASSERT_EQ(recipient->Buttons().size(), 2);
        pickers.asked.clear();
        recipient->Buttons().at(1)->trigger();
        EXPECT_TRUE(pickers.asked.isEmpty()) << "the card, not the picker";
        EXPECT_EQ(pickers.edited, QStringList{QStringLiteral("TFormOrgDlg ") + IDToStr(orgBy)});
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();

        card->PurposePages()->setCurrentIndex(1);
        card->PurposePages()->setCurrentIndex(0);
        EXPECT_EQ(card->focusWidget(), card->findChild<QWidget *>(QStringLiteral("edSumma")));
    });
}

// A card opened for viewing neither deletes nor adds contract links.
TEST_F(BankDocPickers, AViewedCardKeepsItsContractLinks)
{
    const TObjectID order = OrderInWork("BANK_PP", orgBy, accBy, BYN);
    Link(order, NewContract(QStringLiteral("1")), 100);
    session->Commit();
    auto view = Controller(pkView, Process("BANK_PP"), order);
    RunCard<TFormBankDocDlg>(view.get(), [&](TFormBankDocDlg *card) {
        TFrameBankDocContracts *frame = card->ContractsFrame();
        ASSERT_EQ(frame->Dataset()->RecordCount(), 1);
        dialogs.questions.clear();
        dialogs.answers = {mrYes};
        frame->RunHandler(QStringLiteral("aDelete"));
        card->DeleteContractExecute();
        frame->InsertExecute();
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_EQ(frame->Dataset()->RecordCount(), 1);
    });
    EXPECT_EQ(Links(order), 1);
}

// A new card saved with Ctrl+S keeps its number when it is then cancelled:
// the committed document holds it, and the caller hears that the card saved.
TEST_F(BankDocPickers, ANewCardSavedWithCtrlSKeepsItsNumberOnCancel)
{
    QString number;
    const int result = RunNewCard([&](TFormBankDocDlg *card) {
        number = card->Document()->Num();
        card->SaveExecute();
        dialogs.answers = {mrNo};
        card->CancelButton()->click();
    });
    EXPECT_EQ(result, erCancelledAfterSave);
    ASSERT_FALSE(number.isEmpty());
    auto next = MakeOwned(New<TpdBankPdDocCur>());
    next->SetFlowProcessInID(Process("BANK_PP"));
    EXPECT_EQ(QString::number(next->GetNextNumber(), 'g', 15), QString::number(number.toInt() + 1))
        << "the committed number is not handed out again";
}
