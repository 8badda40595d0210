// The balance carry-over dialog offscreen: the frames given the document,
// "Рассчитать" moving the balance of a retired value onto its successor,
// "Очистить" and the deletion of a line making the value active again at
// once, the analytic pickers, the Tab order and the checks before saving.

#include "wire_kurs_razn_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "exchange_forms/wire_kurs_razn_forms.h"
#include "flow_pickers.h"
#include "grid/grid_view.h"
#include "scripted_dialogs.h"
#include "spravka_forms/wire_spravka_forms.h"
#include "wire/wire.h"

#include <QPushButton>

class WireBalanceTransferForms : public WireKursRazn
{
protected:
    void SetUp() override
    {
        WireKursRazn::SetUp();
        // The address is taken before the replacement below; afterwards the former services could
        // no longer be found and restored.
        previousBooks = &ReferenceFormServices();
        books.node.form = TFormWireKursRaznDoc::Class().ClassName();
        SetReferenceFormServices(&books);
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        SetReferenceFormServices(previousBooks);
        SetUserDialogs(nullptr);
        WireKursRazn::TearDown();
    }

    // Opens the card, runs act on it and then closes it as cancelled. The answer "no" is queued
    // before done(), because closing a changed card may ask whether to save. Whatever a test wants
    // stored it must therefore save inside act.
    void RunDialog(TpdWireKursRaznDoc *doc, int mode, const std::function<void(TWireSpravkaDocDlg1 *)> &act)
    {
        RunDocCard<TWireSpravkaDocDlg1>(doc, mode, act, [this](TWireSpravkaDocDlg1 *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    int NotActive(TpdWireNsi *value)
    {
        // CountOf serves here to read a single number: the result is the flag itself, 0 for an
        // active value and 1 for a retired one.
        return CountOf(QStringLiteral("select not_active from wire_nsi where wire_nsi_id = ") +
                       IDToStr(value->GetID()));
    }

    // Counts the rows the card shows, which is why tests also query the wire table when stored
    // entries matter.
    int Lines(TWireSpravkaDocDlg1 *card) { return card->ListController().Dataset()->RecordCount(); }

    IReferenceFormServices *previousBooks = nullptr;
    FlowPickers books;
    ScriptedDialogs dialogs;
};

TEST_F(WireBalanceTransferForms, CalculatingMovesTheRetiredValuesBalanceAndDeletingALineBringsTheValueBack)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc(partners->GetID()));
    RunDialog(doc.get(), emEdit, [&](TWireSpravkaDocDlg1 *card) {
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Бухгалтерская справка")));
        EXPECT_EQ(card->CalcButton()->toolTip(),
                  QStringLiteral("Рассчитать курсовую разницу (формирование линий документа)"));
        EXPECT_EQ(card->ClearButton()->toolTip(), QStringLiteral("Удаление линий документа"));
        // The frames show the document's currencies and accounts.
        ASSERT_EQ(card->CurrencyFrame()->Doc, card->Doc());
        EXPECT_TRUE(card->CurrencyFrame()->SettingsFolder().endsWith(QStringLiteral("/TFrameWireKursRaznCur")));
        EXPECT_TRUE(card->AccountFrame()->SettingsFolder().endsWith(QStringLiteral("/TFrameWireKursRaznAccount")));
        EXPECT_EQ(card->CurrencyFrame()->Dataset()->RecordCount(), 1);
        EXPECT_EQ(card->AccountFrame()->Dataset()->RecordCount(), 1);
        EXPECT_EQ(Lines(card), 0);

        card->CalcButton()->click();
        ASSERT_EQ(Lines(card), 1);
        EXPECT_TRUE(card->IsModified());
        // The flag is already set although nothing has been saved in the card: calculation retires
        // the value by itself.
        EXPECT_EQ(NotActive(alpha), 1);
        TpdWire *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The successor is debited and the retired value credited, which empties the old balance
        // and opens the same one on the new value. The sum stays at the booked 300 and is not
        // revalued to 312.35.
        EXPECT_EQ(line->ad1(), alpha2->GetID());
        EXPECT_EQ(line->ak1(), alpha->GetID());
        EXPECT_EQ(line->PSumNde(), 300);
        // Tab reaches the analytics the line carries; the cash account is
        // no currency account.
        card->UpdateLineColumns();
        EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnD1.Name")));
        EXPECT_TRUE(card->ColumnTabbed(QStringLiteral("AnK1.Name")));
        EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("AnD2.Name")));
        EXPECT_FALSE(card->ColumnTabbed(QStringLiteral("Kurs")));

        // Clearing deletes the line and makes the value active at once.
        card->ClearButton()->click();
        EXPECT_EQ(Lines(card), 0);
        EXPECT_EQ(NotActive(alpha), 0);
        // The table is queried as well, since an empty grid alone would not show that the entry's
        // row is gone.
        EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire where doc_in_id = ") + IDToStr(doc->GetID())), 0);
    });
    // Not saved: the value stays active all the same.
    EXPECT_EQ(NotActive(alpha), 0);
}

TEST_F(WireBalanceTransferForms, TheAnalyticPickerOffersTheValuesOfTheAccountsBookAndSavingChecksLinesAndDates)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc(partners->GetID()));
    RunDialog(doc.get(), emEdit, [&](TWireSpravkaDocDlg1 *card) {
        card->CalcButton()->click();
        ASSERT_EQ(Lines(card), 1);
        TpdWire *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // The successor picked on the debit side from list 4 of node 1249.
        books.answers[1249] = beta->GetID().toDouble();
        const int column = card->Grid()->FindColumn(QStringLiteral("AnD1.Name"));
        ASSERT_GE(column, 0);
        // Emitting the grid's signal stands for a press on the button of that cell in row 0, so no
        // mouse position is needed. The column index is checked first because it is passed on as
        // it is.
        emit card->Grid()->columnButtonClicked(column, 0);
        ASSERT_EQ(books.asked.size(), 1);
        EXPECT_EQ(
            books.asked.first(),
            QStringLiteral("1249 key ID list 4 filter %1").arg(QVariant(partners->GetID().toDouble()).toString()));
        EXPECT_EQ(line->ad1(), beta->GetID());

        // The book itself in an analytic refuses the saving.
        TPDListDataset *rows = card->ListController().Dataset();
        // The line is changed directly, so Edit and Post enclose the change to let the dataset
        // treat it as an edit of its current row.
        rows->Edit();
        line->Setad1(partners->GetID());
        rows->Post();
        // Turns a refusal into its message, so that an empty string means the save went through.
        // One thing is wrong at a time, first the analytic and then the date, and the text shows
        // which check stopped it.
        const auto save = [&] {
            try {
                card->ApplyChanges();
            } catch (const Exception &error) {
                return error.message();
            }
            return QString();
        };
        EXPECT_EQ(save(), QStringLiteral("Не заполнены аналитики !"));
        rows->Edit();
        line->Setad1(alpha2->GetID());
        rows->Post();
        card->Doc()->SetDatAccount(TDateTime());
        EXPECT_EQ(save(), QStringLiteral("Не заполнена дата"));
        card->Doc()->SetDatAccount(Day(2026, 3, 10));
        EXPECT_EQ(save(), QString());
    });
    // Three attempts to save leave one entry, so the two refused ones added no rows.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire where doc_in_id = ") + IDToStr(doc->GetID())), 1);
}

TEST_F(WireBalanceTransferForms, AViewedCarryOverCannotCalculateOrClear)
{
    TFWPtr<TpdWireKursRaznDoc> doc(NewDoc(partners->GetID()));
    // The transfer is made and committed outside the card, so that the view has a line that
    // clearing could remove.
    doc->TransferBalances();
    session->Commit();
    RunDialog(doc.get(), emView, [&](TWireSpravkaDocDlg1 *card) {
        EXPECT_EQ(Lines(card), 1);
        EXPECT_FALSE(card->CalcButton()->isEnabled());
        EXPECT_FALSE(card->ClearButton()->isEnabled());
        // A disabled button ignores click(), so the handlers are called directly to show that they
        // refuse on their own in view mode.
        card->BtnClearClick();
        card->BtnCalcClick();
        EXPECT_EQ(Lines(card), 1);
    });
    // Clearing would have made the value active again, so the 1 confirms that nothing was undone.
    EXPECT_EQ(NotActive(alpha), 1);
}

TEST_F(WireBalanceTransferForms, ANewCarryOverTakesTheWorkingDateAndTheNextNumberAndIsSaved)
{
    // The working date differs from the 10 March used elsewhere in these tests, so a date of the
    // 12th can be traced to it.
    SetDateWork(Day(2026, 3, 12));
    TFWPtr<TpdWireKursRaznDoc> doc = MakeOwned(New<TpdWireKursRaznDoc>());
    doc->SetFlowProcessInID(TObjectID::fromInt(WireTransferProcessID));
    doc->SetWireNsiId(partners->GetID());
    // Filled only after a successful save. If the callback stops early it stays null, and the
    // check after the card fails before any query is built from it.
    TObjectID saved;
    RunDocCard<TWireSpravkaDocDlg1>(
        doc.get(), emAdd,
        [&](TWireSpravkaDocDlg1 *card) {
            TpdWireKursRaznDoc *edited = card->Doc();
            ASSERT_NE(edited, nullptr);
            EXPECT_EQ(edited->Dat().value(), Day(2026, 3, 12).value());
            EXPECT_EQ(edited->DatAccount().value(), Day(2026, 3, 12).value());
            EXPECT_GT(edited->Num(), 0);
            // Adding rows to a frame takes a list of identifiers, unlike the analytic picker
            // above, which takes a single one. The account and the currency are added before
            // calculating because they select the balances to move.
            books.answers[12002] = QVariantList{cash->GetID().toDouble()};
            card->AccountFrame()->aInsertExecute();
            books.answers[6009] = QVariantList{eur.toDouble()};
            card->CurrencyFrame()->aInsertExecute();
            card->CalcButton()->click();
            EXPECT_EQ(Lines(card), 1);
            ASSERT_TRUE(card->ApplyChanges());
            saved = edited->GetID();
        },
        [this](TWireSpravkaDocDlg1 *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    session->Commit();
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_kurs_razn_doc where fin_kurs_razn_doc_id = ") +
                      IDToStr(saved)),
              1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from wire where doc_in_id = ") + IDToStr(saved)), 1);
}
