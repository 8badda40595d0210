// The card "Отчет" of a cashier report: a new report's defaults, the period
// and number taken on leaving the holder, the rows by kind, loading and
// deleting the turnover and the save refusals.

#include "kassir_forms_fixture.h"

#include "form_base_db.h"
#include "kassir/fin_kassir_card.h"
#include "kassir/fin_kassir_doc.h"
#include "modal_run.h"
#include "process/proc_operations.h"

#include <QComboBox>
#include <QTreeWidget>

// Runs the cashier report card as a modal dialog over rows seeded by SQL and checks what the card
// puts into its report. Each test commits its rows, hands a report object to RunCard and does its
// checks in the callback, while the dialog is open, on the object from card->Report(). Values are
// set on that object directly and the card's handlers are then called by hand, so typing and focus
// changes are not simulated. The period settings made in SetUp decide the dates a new report is
// expected to get.
class KassirCard : public KassirFormsTest
{
protected:
    void SetUp() override
    {
        KassirFormsTest::SetUp();
        // Ten-day periods counted from 1 March 2026 make a first period of 1 to 10 March, the
        // dates the new report must get. Changing either setting breaks those checks.
        SetKassirPeriod(session, kpDecade);
        SetKassirDate(session, TDateTime::fromDate(QDate(2026, 3, 1)));
        session->Commit();
    }

    // The id also serves as the document number. The sign of the sum survives only in psum_doc:
    // -70 is stored as psum 70 and psum_doc -70.
    void Money(int id, const char *dat, double sum)
    {
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, num, psum, psum_doc, status, x, type_opl, "
                            "mol_tgt_id, currency_id) values (%1, '%2', %1, %3, %4, 2, 0, 0, %5, -933)")
                 .arg(id)
                 .arg(QString::fromLatin1(dat))
                 .arg(std::abs(sum))
                 .arg(sum)
                 .arg(IDToStr(cashier)));
    }

    // The callback runs inside the modal loop, so the dialog has to be closed here or
    // ExecuteEditDialog would not return. A failed ASSERT in the callback leaves only the
    // callback, and the closing code still runs.
    void RunCard(TpdFinKassirDoc *report, int mode, const std::function<void(TFormFinKassirDocDlg *)> &act)
    {
        TParamsFlowEdit params;
        params.EditObject = report;
        params.EditMode = mode;
        params.Session = session;
        RunWithModal<TFormFinKassirDocDlg, int>(
            [&](TFormFinKassirDocDlg *card) {
                // An exception becomes a test failure here instead of passing through the modal
                // loop, and the card is still closed below.
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                if (card->isVisible()) {
                    // Replaces answers the test left over, so a question asked on closing gets No.
                    dialogs.answers = {mrNo};
                    card->done(erCancelled);
                }
            },
            [&] { return ExecuteEditDialog(TFormFinKassirDocDlg::Class(), &params); });
    }

    TFWPtr<TpdFinKassirDoc> NewReport() { return MakeOwned(TFWObject::Create<TpdFinKassirDoc>(session)); }
};

TEST_F(KassirCard, ANewReportTakesItsNumberAndPeriodFromTheHolder)
{
    Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                        "currency_id, mol_id) values (1, 2, '2026-03-01', '2026-03-10', 7, 0, -933, %1)")
             .arg(IDToStr(cashier)));
    session->Commit();
    TFWPtr<TpdFinKassirDoc> report = NewReport();
    // A date is set beforehand so that the empty date checked inside the card shows that the card
    // cleared it.
    report->SetDat(TDateTime::fromDate(QDate(2026, 5, 5)));
    RunCard(report.get(), emAdd, [&](TFormFinKassirDocDlg *card) {
        TpdFinKassirDoc *doc = card->Report();
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("Отчет")));
        EXPECT_TRUE(doc->Dat().isEmpty()) << "the date is cleared";
        EXPECT_EQ(doc->TypeOpl(), 0);
        EXPECT_EQ(card->KindEdit()->currentText(), QStringLiteral("касса"));
        EXPECT_FALSE(card->CashierEdit()->isHidden());
        EXPECT_TRUE(card->AccountEdit()->isHidden());

        // An unknown code must be refused and must also leave the report's currency null.
        EXPECT_FALSE(card->CurrencyTyped(QStringLiteral("XYZ"))) << "no currency has the code";
        EXPECT_TRUE(doc->CurrencyId().isNull());
        EXPECT_TRUE(card->CurrencyTyped(QStringLiteral("BYN")));
        doc->SetMolId(cashier);
        card->HolderLeft();
        // The seeded report of this cashier and currency has number 7, so the next is 7 + 1 = 8.
        EXPECT_DOUBLE_EQ(doc->Num(), 8);
        // The date being cleared, the next period starts at the start of
        // operations and the sheet is formed around it.
        EXPECT_EQ(doc->DatBeg(), TDateTime::fromDate(QDate(2026, 3, 1)));
        EXPECT_EQ(doc->Dat(), TDateTime::fromDate(QDate(2026, 3, 10)));
        // No report is seeded in this currency, so numbering starts at 1, while the dates filled
        // by the first HolderLeft are kept.
        doc->SetCurrencyId(TObjectID::fromInt(-840));
        card->HolderLeft();
        EXPECT_DOUBLE_EQ(doc->Num(), 1) << "numbered per currency";
        EXPECT_EQ(doc->DatBeg(), TDateTime::fromDate(QDate(2026, 3, 1))) << "a formed period stays";

        doc->SetTypeOpl(1);
        card->UpdateKindRows();
        EXPECT_TRUE(card->CashierEdit()->isHidden());
        EXPECT_FALSE(card->AccountEdit()->isHidden());
        EXPECT_TRUE(doc->MolId().isNull()) << "the cashier does not apply to a bank report";
    });
}

TEST_F(KassirCard, TurnoverIsLoadedAndDeletedAndABadReportIsNotSaved)
{
    Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat_beg, dat, num, type_opl, "
                        "currency_id, mol_id) values (2, 1, '2026-03-11', '2026-03-20', 5, 0, -933, %1)")
             .arg(IDToStr(cashier)));
    // The turnover adds up to 40 - 70 = -30, a negative balance that the save check must refuse
    // later on.
    Money(101, "2026-03-12", 40);
    Money(102, "2026-03-05", -70); // before the period
    session->Commit();
    TFWPtr<TpdFinKassirDoc> report = NewReport();
    report->Load(TObjectID::fromInt(2));
    RunCard(report.get(), emEdit, [&](TFormFinKassirDocDlg *card) {
        TpdFinKassirDoc *doc = card->Report();
        doc->SetCurrencyId(TObjectID());
        card->LoadTurnover();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Не указана валюта!")});
        doc->SetCurrencyId(TObjectID::fromInt(-933));
        card->LoadTurnover();
        // Both documents share one currency and so give one line, while the view lists them
        // separately. The one dated 5 March counts although the period starts on 11 March.
        ASSERT_EQ(doc->GetLines()->GetCount(), 1);
        EXPECT_DOUBLE_EQ(doc->PsumCurrOut(), -30);
        EXPECT_EQ(card->DocumentsView()->topLevelItemCount(), 2);
        EXPECT_FALSE(card->KindEdit()->isEnabled()) << "the kind is fixed once lines exist";

        dialogs.messages.clear();
        // Both attempts return false for different reasons: No stops at the question about earlier
        // documents, Yes gets past it and meets the negative balance. The exact message list also
        // shows that the first attempt added no message.
        dialogs.answers = {mrNo};
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.questions.last(),
                  QStringLiteral("Внимание: Есть документы за более раннюю дату, продолжить?"));
        dialogs.answers = {mrYes};
        EXPECT_FALSE(card->ValidateInput());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Остаток не может быть меньше 0 !")});

        card->DeleteTurnover();
        EXPECT_EQ(doc->GetLines()->GetCount(), 0);
        EXPECT_EQ(card->DocumentsView()->topLevelItemCount(), 0);
        // The currency was set again above, so the missing date is what stops this load.
        doc->SetDat(TDateTime());
        dialogs.messages.clear();
        card->LoadTurnover();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Внимание: Не указана дата!")});
    });
}
