// The counterparty money-document card offscreen: its registration, the
// defaults of add mode from the form's storage, the debt picker with several
// debts at once and its cancel, the prepayment command, the save questions
// and refusals, and "Новый".

#include "money_cards_fixture.h"

#include "articles/fin_article.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Looks each card up by class name, creates it without a document and compares the window title.
// The registry keeps a caption of its own, which differs from the title, so two of those are
// checked apart.
TEST_F(MoneyCardsTest, SixCardsAreDocumentDialogsWithTheirCaptions)
{
    const std::pair<const char *, const char *> cards[] = {
        {"TFormFinMoneyDoc2OrgDlg", "Расчёты в валюте операции"},
        {"TFormFinMoneyDoc2DlgTransfer", "Переброска денег"},
        {"TFormFinMoneyDoc3OrgDlg", "Расчёты в разных валютах"},
        {"TFormFinMoneyDoc2BankDlg", "Разноска банковской выписки"},
        {"TFormFinMoneyDoc2OrgBankDlg", "Движение по расчетному счету"},
        {"TFormFinMoneyDoc2OrgBankEmployesDlg", "Расчеты с сотрудниками с банковского счета"},
    };
    for (const auto &[name, caption] : cards) {
        SCOPED_TRACE(name);
        const TFormClass *formClass = FindDocDialogForm(QString::fromLatin1(name), true);
        ASSERT_NE(formClass, nullptr);
        // Created without a parent, the form has no Qt owner; the unique_ptr destroys it at the
        // end of the pass.
        std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(DocDialogFormRegistry().Caption(QStringLiteral("TFormFinMoneyDoc2OrgDlg")),
              QStringLiteral("Расчеты по валюте"));
    EXPECT_EQ(DocDialogFormRegistry().Caption(QStringLiteral("TFormFinMoneyDoc3OrgDlg")),
              QStringLiteral("Разноска по валютам"));
}

// Two passes over the same storage. The first finds no saved keys and must fall back to payment
// type 1 and no article; it then saves type 0 and an article, and the second pass must start with
// those.
TEST_F(MoneyCardsTest, AddModeTakesNothingFromMissingKeysAndTheSavedOnesAfterwards)
{
    auto article = MakeOwned(New<TpdArticle>());
    article->SetKod(QStringLiteral("A7"));
    article->SetName(QStringLiteral("Статья A7"));
    article->Save();
    const TObjectID articleId = article->GetID();
    TFWPtr<TpdFinMoneyDoc2> first(NewDoc(0, "F"));
    // Cleared beforehand, so that the null article seen in the card shows that no default was
    // filled in.
    first->SetFinArticleID(TObjectID());
    first->Save();
    session->Commit();
    RunCard(first.get(), emAdd, [&](TFormFinMoneyDoc2OrgDlg *card) {
        TpdFinMoneyDoc2 *doc = card->MoneyDoc();
        EXPECT_EQ(doc->TypeOpl(), 1);
        EXPECT_TRUE(doc->FinArticleID().isNull()) << "no key, no article";
        EXPECT_TRUE(doc->FinBalanceID().isNull());
        EXPECT_EQ(doc->Distrib(), QStringLiteral("F")) << "AUTO_DISTRIB is off";
        EXPECT_FALSE(card->AccountantGroup()->isVisible()) << "the user is no accountant";
        EXPECT_TRUE(card->CashRestField()->isVisible());
        // Type 0 is chosen because it differs from the fallback of 1; otherwise the second pass
        // could not tell a remembered value from the default.
        doc->SetTypeOpl(0);
        doc->SetFinArticleID(articleId);
        // A document without a cashier is refused on saving, which would leave the card open and
        // the defaults unsaved.
        doc->SetMolTgtId(cashier);
        card->MarkModified();
        card->OkButton()->click();
        EXPECT_FALSE(card->isVisible()) << dialogs.messages.join('\n').toStdString();
    });
    session->Commit();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();

    TFWPtr<TpdFinMoneyDoc2> second(NewDoc(0, "F"));
    RunCard(second.get(), emAdd, [&](TFormFinMoneyDoc2OrgDlg *card) {
        EXPECT_EQ(card->MoneyDoc()->TypeOpl(), 0);
        EXPECT_EQ(card->MoneyDoc()->FinArticleID(), articleId);
    });
}

// One way of pressing OK: a document sum, the sum of its single line, and the replies given to the
// questions. An empty list of answers goes with a case that must ask nothing.
struct SaveCase
{
    const char *name;
    double psum;
    double lines;
    bool withCashier;
    QList<int> answers;
    // Expected: the question asked (empty: none), saved.
    QString question;
    bool saved;
};

// Both questions ask whether to return to editing, so "yes" stops the save and "no" lets it go on.
// The missing cashier is no question but a refusal, reported through the error handler.
TEST_F(MoneyCardsTest, SavingAsksAboutTheRestAndRefusesWithoutCashier)
{
    const QString notAll = QStringLiteral("Внимание: Разнесена не вся сумма!\rВернуться к редактированию?");
    const QString tooMuch = QStringLiteral(
        "Внимание: Сумма по линиям докумета не может превышать сумму по документу!\rВернуться к редактированию?");
    // The rest is the document sum less the line: 100 - 60 = 40 is not fully allocated, 100 - 120
    // = -20 is too much. 100 - 100.000004 = -0.000004 becomes 0 at five decimals, so nothing is
    // asked. The last case balances exactly, which leaves the cashier as its sole reason to fail.
    const SaveCase cases[] = {
        {"rest left, back to editing", 100, 60, true, {mrYes}, notAll, false},
        {"rest left, saved anyway", 100, 60, true, {mrNo}, notAll, true},
        {"over-allocated, back to editing", 100, 120, true, {mrYes}, tooMuch, false},
        {"rest rounds to 0 at 5 decimals", 100, 100.000004, true, {}, QString(), true},
        {"no cashier", 100, 100, false, {}, QString(), false},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.questions.clear();
        dialogs.messages.clear();
        dialogs.answers = c.answers;
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(c.psum, "F", c.withCashier));
        // Starts as cancelled, so a callback that stops early counts as not saved.
        int result = erCancelled;
        QStringList asked;
        RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
            TpdFinMoneyDoc2 *copy = card->MoneyDoc();
            // The line is put together by hand and not with AddLine, which lets its sum exceed the
            // document's, as 120 against 100.
            auto *line = static_cast<TpdFinMoneyLine2Org *>(copy->GetLines()->Append());
            line->SetDocId(copy->GetID());
            line->SetLoading(true);
            line->SetPsumIn(c.lines);
            line->SetPSumOst(c.lines);
            line->SetLoading(false);
            line->Save();
            card->MarkModified();
            card->OkButton()->click();
            // A card still visible after OK went back to editing, so its result is read only when
            // it has closed.
            result = card->isVisible() ? erCancelled : card->result();
            // Copied at once: closing a card that stayed open may ask a further question, which
            // does not belong to this check.
            asked = dialogs.questions;
            // The card left open closes without saving.
            dialogs.answers = {mrNo};
        });
        EXPECT_EQ(asked, c.question.isEmpty() ? QStringList() : QStringList{c.question});
        EXPECT_EQ(result == erSaved, c.saved);
        if (!c.withCashier)
            EXPECT_TRUE(errors.join('\n').contains(QStringLiteral("Не задан кассир. Документ создать невозможно.")))
                << errors.join('\n').toStdString();
        // Removes the rows of this case before the next one creates its document.
        session->Rollback();
    }
}

// Three debts of 30, 50 and 40 are picked in one go for a document of 100. The first two are taken
// in full, 30 + 50 = 80, and the third gets the 20 that remain. A second AddLine with the picker
// cancelled must leave the three lines as they were.
TEST_F(MoneyCardsTest, DebtPickerFillsTheCurrentLineAndNewLinesAndCancelRemovesAnEmptyOne)
{
    const TObjectID a = Debt(501, -30);
    const TObjectID b = Debt(502, -50);
    const TObjectID c = Debt(503, -40);
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "T"));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        ASSERT_TRUE(card->BalanceBox()->isChecked());
        // The picker replies with a list. Its first debt goes to the line AddLine has just
        // created, the others to new lines, in the order picked.
        books.answers[12032] = QVariantList{a.toDouble(), b.toDouble(), c.toDouble()};
        card->AddLine();
        const QList<TpdFinMoneyLine2Org *> lines = card->MoneyDoc()->MoneyLines();
        // Guards the fixed indexes 0 to 2 used from here on.
        ASSERT_EQ(lines.size(), 3);
        QList<TObjectID> debts;
        double total = 0;
        for (TpdFinMoneyLine2Org *line : lines) {
            debts << line->StoredMoneyControlId();
            total += line->PsumIn();
        }
        EXPECT_EQ(debts, (QList<TObjectID>{a, b, c}));
        EXPECT_DOUBLE_EQ(lines[0]->PsumIn(), 30);
        EXPECT_DOUBLE_EQ(lines[1]->PsumIn(), 50);
        EXPECT_DOUBLE_EQ(lines[2]->PsumIn(), 20) << "capped by what is left of the document";
        EXPECT_DOUBLE_EQ(total, 100);
        // Three debts, yet one request: the picker must not open again for the additional lines.
        ASSERT_EQ(books.filters.size(), 1);
        const QVariantList filter = books.filters.first().toList();
        ASSERT_EQ(filter.size(), 8);
        EXPECT_EQ(IDFromValue(filter[0]), counterparty);
        EXPECT_EQ(filter[1].toInt(), 0);
        EXPECT_EQ(IDFromValue(filter[2]), BYN) << "the current line's currency";
        EXPECT_EQ(filter[4].toInt(), 1) << "incoming: debit";
        EXPECT_EQ(filter[7].toInt(), 0);
        EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("12032 key ID list 7")));
        // The debt's columns read through the debt record.
        TDataSet *rows = card->ListController().GridDataSet();
        // The path goes from the line through its debt record, so the grid must resolve a field
        // that the line itself does not hold.
        const TField *number = rows->FieldByName(QStringLiteral("MoneyControl.NumDoc"));
        QStringList numbers;
        for (int row = 0; row < rows->RecordCount(); ++row)
            numbers << rows->ValueAt(row, number).toString();
        // Just the values read from the grid are sorted, so the comparison needs debts whose
        // numbers ascend as text in the order they were picked.
        numbers.sort();
        EXPECT_EQ(numbers, QStringList({lines[0]->MoneyControl()->NumDoc(), lines[1]->MoneyControl()->NumDoc(),
                                        lines[2]->MoneyControl()->NumDoc()}));

        // A cancelled pick leaves no empty line behind.
        books.answers.remove(12032);
        card->AddLine();
        EXPECT_EQ(card->MoneyDoc()->MoneyLines().size(), 3);
    });
    // Counted after the card has closed: the three picked lines are in the table, and the
    // cancelled one left no row.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc_contract")), 3);
}

// With no lines to share the money among, the command creates one prepayment line over the full
// 100 and a debt record of its own for it. Recalculating then gives 100 - 100 = 0.
TEST_F(MoneyCardsTest, PrepaymentOnDocumentWithoutLinesTakesTheWholeRest)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "T"));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->DistributePrepayExecute();
        const QList<TpdFinMoneyLine2Org *> lines = card->MoneyDoc()->MoneyLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0]->IsPrePay());
        EXPECT_DOUBLE_EQ(lines[0]->PsumIn(), 100);
        EXPECT_FALSE(lines[0]->StoredMoneyControlId().isNull());
        // The line's reference alone would not show that the record was written; the query expects
        // exactly one debt with 100 open.
        EXPECT_EQ(Count(QStringLiteral("select count(*) from money_control where psum_ost = 100")), 1);
        card->RecalcRest();
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->PSumOst(), 0);
    });
}

// "Новый" must save and commit the current document before replacing it in the same card, which
// then is in add mode with another identifier.
TEST_F(MoneyCardsTest, NewSavesCommitsAndContinuesWithAFreshDocument)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(50, "F"));
    const TObjectID firstId = doc->GetID();
    TObjectID secondId;
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->MoneyDoc()->SetRem(QStringLiteral("первый"));
        card->MarkModified();
        // None of the 50 is allocated. "No" to the question about returning to editing lets the
        // save proceed.
        dialogs.answers = {mrNo};
        card->NewButton()->click();
        EXPECT_TRUE(card->isVisible()) << "the card stays open";
        EXPECT_EQ(card->GetEditMode(), int(emAdd));
        secondId = card->MoneyDoc()->GetID();
        EXPECT_NE(secondId, firstId);
    });
    // Discards whatever was not committed, so the row counted next proves a commit and not just a
    // save in the open transaction.
    session->Rollback();
    EXPECT_EQ(Count(QStringLiteral("select count(*) from fin_money_doc where rem = 'первый'")), 1)
        << "committed before the new document";
}

TEST_F(MoneyCardsTest, NewReportsAnErrorAndKeepsTheCard)
{
    // The third argument leaves the cashier out, which is what makes the save fail.
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(50, "F", false));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->MoneyDoc()->SetRem(QStringLiteral("без кассира"));
        card->MarkModified();
        card->NewButton()->click();
        EXPECT_TRUE(card->isVisible());
        EXPECT_EQ(card->MoneyDoc()->GetID(), doc->GetID()) << "no fresh document after a refusal";
        // The card is still open with unsaved changes; "no" lets it close without saving them.
        dialogs.answers = {mrNo};
    });
    // "Новый" reports the refusal in a message dialog, so it is looked for among the messages and
    // not in errors.
    EXPECT_TRUE(dialogs.messages.join('\n').contains(QStringLiteral("Не задан кассир")));
}

// Locking the card must spare the accounting editors once the document is closed or exported,
// while the sum, the counterparty and the note stay locked in each of the three statuses. The grid
// follows the same split.
TEST_F(MoneyCardsTest, ClosedDocumentKeepsItsAccountingControlsEditable)
{
    const struct
    {
        const char *name;
        TObjectID status;
        bool accountingEditable;
    } cases[] = {
        {"in work: all read-only", FlowStatus::InWork, false},
        {"closed: the accounting stays editable", FlowStatus::Closed, true},
        {"exported: the same", FlowStatus::Exported, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
        doc->SetLoading(true);
        // The status is set before the card opens, since it decides what the read-only calls below
        // leave editable.
        doc->SetProcessStatusID(c.status);
        doc->SetLoading(false);
        RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
            card->SetReadOnly(true);
            card->SetCxGridReadOnly(true);
            for (const char *name :
                 {"edFinBalance", "edFinBalanceMol", "edFinAnalytics", "edPSumCurr", "edFinArticle", "edDatWire"}) {
                // The editors are reached as QObject and asked for the property by name, so their
                // differing classes need no casts.
                const QObject *editor = card->findChild<QObject *>(QString::fromLatin1(name));
                ASSERT_NE(editor, nullptr) << name;
                EXPECT_EQ(editor->property("readOnly").toBool(), !c.accountingEditable) << name;
            }
            for (const char *name : {"edPsum", "edOrg", "edRem"})
                EXPECT_TRUE(card->findChild<QObject *>(QString::fromLatin1(name))->property("readOnly").toBool())
                    << name;
            TGridView *grid = card->Grid();
            // The account column goes with the accounting editors, while the line sum stays
            // read-only whatever the status.
            EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("FinBalance.Kod"))).ReadOnly, !c.accountingEditable);
            EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("PsumIn"))).ReadOnly);
        });
        session->Rollback();
    }
}

} // namespace
