// The line grid of the counterparty money-document card offscreen: entering
// the grid from the head (and not coming back to it from another window),
// the pickers of the account, article and contract columns, an article code
// typed into its column, "НДЕ" and the cash-rest button.

#include "money_cards_fixture.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "contracts/fin_contract.h"
#include "editors/qrb_edits.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MoneyCardLinesTest : public MoneyCardsTest
{
protected:
    // The code is what a user types into the article column and the short name is what the column
    // then shows, so tests pass both. The full name is derived from the code.
    TObjectID NewArticle(const QString &kod, const QString &shortName)
    {
        auto article = MakeOwned(New<TpdArticle>());
        article->SetKod(kod);
        article->SetName(QStringLiteral("Статья ") + kod);
        article->SetShortName(shortName);
        article->Save();
        return article->GetID();
    }

    // The fields are set between the two SetLoading calls, and the object is marked modified by
    // hand before Save. The code also serves as the ledger account.
    TObjectID NewAccount(const QString &kod)
    {
        auto account = MakeOwned(New<TpdBalanceArticle>());
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(kod);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account->GetID();
    }

    // A stored line of the document with the incoming sum.
    TpdFinMoneyLine2Org *StoredLine(TpdFinMoneyDoc2 *doc, double psumIn)
    {
        // The cast is unchecked: it relies on the document's line collection producing lines of
        // this class.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetDocId(doc->GetID());
        line->SetLoading(true);
        line->SetCurrencyId(BYN);
        line->SetPsumIn(psumIn);
        // The rest is set equal to the incoming sum, so the stored line starts with nothing of it
        // used.
        line->SetPSumOst(psumIn);
        line->SetLoading(false);
        line->Save();
        session->Commit();
        return line;
    }

    // The focus goes from a head editor into the grid, as the user tabs or clicks.
    static void EnterGridFromHead(TFormFinMoneyDoc2OrgDlg *card)
    {
        // Qt delivers focus events only within the active window, so the card is activated first.
        // The focus then passes through a head editor, because the card has to see it arrive from
        // the head to treat it as an entering.
        QApplication::setActiveWindow(card);
        card->findChild<QWidget *>(QStringLiteral("edRem"))->setFocus();
        card->Grid()->Table()->setFocus();
    }

    // Reads one column of a line from the table, past the objects and the grid, which shows
    // whether a change was really written. It uses the card's own session, so a saved but
    // uncommitted value is seen too. The column name becomes part of the statement text.
    QVariant StoredLineValue(const QString &column, TObjectID lineId)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select %1 from fin_money_doc_contract where money_doc_contract_id = %2")
                                .arg(column, IDToStr(lineId)),
                            nullptr, nullptr);
        // The query has to stand on a row before RawValue can read it.
        query->First();
        return query->RawValue(0);
    }
};

// One row of the entering table: the document before the card opens, the scripted answer, and what
// is expected after the focus reaches the grid.
struct EnterCase
{
    const char *name;
    double psum;
    const char *distrib;
    // A stored line of this sum before the card opens (0: none).
    double storedLine;
    // Answers for the sum question; left empty in the cases where no question is expected.
    QList<int> answers;
    bool asked;
    int lines;
    // Compared only when a line is expected, so the cases without lines leave it at 0.
    double firstSum;
};

TEST_F(MoneyCardLinesTest, EnteringTheGridOffersTheSumAndStartsTheFirstLine)
{
    const QString recalc = QStringLiteral("Внимание: Пересчитать сумму?");
    const EnterCase cases[] = {
        {"a document that does not distribute gets its first line", 80, "F", 0, {}, false, 1, 80},
        {"a distributing document waits for a debt", 80, "T", 0, {}, false, 0, 0},
        {"no sum, no line", 0, "F", 0, {}, false, 0, 0},
        {"a single line off the sum, recomputed", 100, "F", 60, {mrYes}, true, 1, 100},
        {"a single line off the sum, kept", 100, "F", 60, {mrNo}, true, 1, 60},
        {"a single line on the sum asks nothing", 100, "F", 100, {}, false, 1, 100},
    };
    for (const EnterCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The dialogs object is shared by the cases, so the questions of the previous case are
        // dropped before the new answers go in.
        dialogs.questions.clear();
        dialogs.answers = c.answers;
        TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(c.psum, c.distrib));
        if (c.storedLine != 0)
            StoredLine(doc.get(), c.storedLine);
        RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
            // The card gives some widget the focus when it opens. That must not count as entering
            // the grid, or the question would come before the user did anything.
            EXPECT_TRUE(dialogs.questions.isEmpty()) << "opening is no entering";
            EnterGridFromHead(card);
            EXPECT_EQ(dialogs.questions, c.asked ? QStringList{recalc} : QStringList());
            const QList<TpdFinMoneyLine2Org *> lines = card->MoneyDoc()->MoneyLines();
            // Stops this case when the number of lines is wrong, so first() below is not called on
            // an unexpectedly empty list.
            ASSERT_EQ(lines.size(), c.lines);
            if (c.lines > 0) {
                EXPECT_DOUBLE_EQ(lines.first()->PsumIn(), c.firstSum);
                // The object alone could hold the sum unsaved. The table is read while the card is
                // still open, so the line must have been written on entering and not on closing.
                EXPECT_DOUBLE_EQ(StoredLineValue(QStringLiteral("psum_in"), lines.first()->GetID()).toDouble(),
                                 c.firstSum)
                    << "stored at once";
            }
        });
        // Ends whatever transaction the card left open, so the next case starts on committed data.
        session->Rollback();
    }
}

TEST_F(MoneyCardLinesTest, ComingBackFromAnotherWindowIsNoEntering)
{
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    StoredLine(doc.get(), 60);
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        // Answering "no" leaves the line at 60 against a head of 100. The mismatch remains, so a
        // repeated offer would show up as another question.
        dialogs.answers = {mrNo};
        EnterGridFromHead(card);
        ASSERT_EQ(dialogs.questions.size(), 1);
        // A window of the card's own (a picker, a question) takes the focus and gives it back.
        auto *other = new QDialog(card);
        auto *edit = new QLineEdit(other);
        other->show();
        QApplication::setActiveWindow(other);
        edit->setFocus();
        other->close();
        QApplication::setActiveWindow(card);
        // The focus returns to the grid without passing a head editor, which is the difference
        // from EnterGridFromHead. One more question here would mean that a closing picker disturbs
        // the user again.
        card->Grid()->Table()->setFocus();
        EXPECT_EQ(dialogs.questions.size(), 1) << "the sum offer is not repeated";
        // Leaving for the head and coming back is entering again.
        dialogs.answers = {mrNo};
        EnterGridFromHead(card);
        // The sums still differ, so a true entering from the head asks a second time.
        EXPECT_EQ(dialogs.questions.size(), 2);
    });
}

TEST_F(MoneyCardLinesTest, LeavingTheSumShowsTheRestAgain)
{
    // Without lines: the head is locked while the document has some.
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "T"));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        auto *sum = card->findChild<TqrbDBEdit *>(QStringLiteral("edPsum"));
        ASSERT_NE(sum, nullptr);
        // The typed text replaces the old sum because the helper selects everything first. Moving
        // the focus on to another editor is what makes the card take the value over.
        TypeAndLeave(card, sum, QStringLiteral("150"));
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->Psum(), 150);
        // With no lines nothing of the sum is distributed, so the rest has to equal the new sum of
        // 150 instead of the earlier 100.
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->PSumOst(), 150);
        const auto *rest = card->findChild<TqrbDBEdit *>(QStringLiteral("edPSumOst"));
        // The editor is checked as well as the document: a correct value in the object does not
        // prove that the display was refreshed.
        EXPECT_DOUBLE_EQ(ShownNumber(rest), 150) << rest->text().toStdString();
    });
}

TEST_F(MoneyCardLinesTest, ArticleAndAccountColumnsPickIntoTheLine)
{
    const TObjectID article = NewArticle(QStringLiteral("A7"), QStringLiteral("Аренда"));
    const TObjectID first = NewAccount(QStringLiteral("51"));
    const TObjectID second = NewAccount(QStringLiteral("52"));
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->AddLine();
        TpdFinMoneyLine2Org *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        // Kept from the start, because the picks may save the line and open it again while the
        // checks must go on reading the same stored row.
        const TObjectID lineId = line->GetID();

        // The scripted picker is keyed by the number of the reference book it is asked for, and
        // its answer is the identifier as a number.
        books.answers[12015] = article.toDouble();
        card->PickLineArticle();
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("12015 key ID")));
        EXPECT_EQ(card->CurrentLine()->FinArticleID(), article);
        EXPECT_EQ(IDFromValue(StoredLineValue(QStringLiteral("fin_article_id"), lineId)), article);

        // The document has no account: the line is stored at once and edited again.
        books.answers[12002] = first.toDouble();
        card->PickLineAccount();
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("12002 key ID")));
        EXPECT_EQ(card->CurrentLine()->FinBalanceID(), first);
        EXPECT_EQ(IDFromValue(StoredLineValue(QStringLiteral("balance_article_id"), lineId)), first);
        // Storing the pick at once must not throw the user out of the line, so the dataset is
        // expected to be in edit mode again.
        EXPECT_TRUE(card->ListController().Dataset()->IsEditing());

        // With an account of the document the pick waits for the line's post.
        card->MoneyDoc()->SetFinBalanceID(first);
        books.answers[12002] = second.toDouble();
        card->PickLineAccount();
        EXPECT_EQ(card->CurrentLine()->FinBalanceID(), second);
        EXPECT_EQ(IDFromValue(StoredLineValue(QStringLiteral("balance_article_id"), lineId)), first);
        EXPECT_TRUE(card->ListController().Dataset()->IsEditing());
        card->ListController().Dataset()->Post();
        EXPECT_EQ(IDFromValue(StoredLineValue(QStringLiteral("balance_article_id"), lineId)), second);

        // A cancelled pick changes nothing.
        books.answers.remove(12015);
        card->PickLineArticle();
        EXPECT_EQ(card->CurrentLine()->FinArticleID(), article);
    });
}

TEST_F(MoneyCardLinesTest, ContractColumnsPickForTheCounterpartyAndWarnOfAnotherCurrency)
{
    auto contract = MakeOwned(New<TpdContract>());
    contract->SetNum(5);
    contract->SetName(QStringLiteral("Поставка"));
    contract->SetOrgKontrID(counterparty);
    // The contract is in another currency than the document, which NewDoc creates in BYN. The
    // difference is what triggers the warning checked below.
    contract->SetCurrencyID(TObjectID::fromInt(-840));
    contract->Save();
    const TObjectID contractId = contract->GetID();
    const TObjectID debt = TObjectID::fromInt(601);
    // A debt of the same counterparty, written directly to the table. It is used at the end, when
    // the line is tied to it.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "dat_invoice, num_doc) values (601, -933, %1, 1, -30, '2026-02-20', '601')")
               .arg(IDToStr(counterparty)));
    session->Commit();
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    // The number is set and saved before the card opens because the second kind of pick passes it
    // on as part of its filter.
    doc->SetNumStr(QStringLiteral("ДЕН-7"));
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->AddLine();
        books.answers[12003] = contractId.toDouble();
        card->PickLineContract(false);
        // Called with false, the pick uses list 2 and filters by the counterparty alone.
        EXPECT_EQ(books.asked.last(), QStringLiteral("12003 key ID list 2 filter %1").arg(IDToStr(counterparty)));
        EXPECT_EQ(card->CurrentLine()->ContractId(), contractId);
        // The warning does not refuse the choice: the contract is already in the line when the
        // message is checked.
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Внимание: Валюта договора не совпадает с валютой выписки!")});

        // Called with true, the pick uses list 3 and describes the whole payment: counterparty,
        // name of the process, document date, currency and document number, in this order. The
        // size is asserted before the elements are read by position.
        card->PickLineContract(true);
        const QVariantList filter = books.filters.last().toList();
        ASSERT_EQ(filter.size(), 5);
        EXPECT_TRUE(books.asked.last().startsWith(QStringLiteral("12003 key ID list 3 ")));
        EXPECT_EQ(IDFromValue(filter[0]), counterparty);
        EXPECT_EQ(filter[1].toString(), QStringLiteral("Денежные операции"));
        EXPECT_EQ(filter[2].value<TDateTime>(), TDateTime::fromDate(QDate(2026, 3, 10)));
        EXPECT_EQ(IDFromValue(filter[3]), BYN);
        EXPECT_EQ(filter[4].toString(), QStringLiteral("ДЕН-7"));

        // A line that pays a debt takes the debt's contract: "Договор" asks nothing.
        TpdFinMoneyLine2Org *line = card->CurrentLine();
        line->SetMoneyControlId(debt);
        line->Save();
        // The number of requests is noted before the call. An unchanged count proves that no
        // picker was opened, whereas looking at the last request could not tell.
        const qsizetype asked = books.asked.size();
        card->PickLineContract(true);
        EXPECT_EQ(books.asked.size(), asked);
    });
}

TEST_F(MoneyCardLinesTest, ArticleCodeTypedIntoTheColumn)
{
    const TObjectID rent = NewArticle(QStringLiteral("A7"), QStringLiteral("Аренда"));
    const TObjectID other = NewArticle(QStringLiteral("B2"), QStringLiteral("Прочее"));
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(100, "F"));
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        card->AddLine();
        TPDListDataset *lines = card->ListController().Dataset();
        const TObjectID lineId = card->CurrentLine()->GetID();
        const struct
        {
            const char *typed;
            TObjectID article;
            const char *shown;
        } steps[] = {
            {"A7", rent, "Аренда"},
            {"ZZ", rent, "Аренда"}, // no such code: the article stays
            {"B2", other, "Прочее"},
            {"", TObjectID(), ""},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.typed);
            // Edit, a value in the field and Post repeat what the grid does when a cell is typed
            // into and left.
            lines->Edit();
            lines->FieldByName(QStringLiteral("FinArticleShortName"))->SetAsString(QString::fromLatin1(step.typed));
            lines->Post();
            EXPECT_EQ(card->CurrentLine()->FinArticleID(), step.article);
            // The typed code must not stay in the cell: after Post the field reads as the
            // article's short name, or as empty text when there is no article. The expected text
            // is Cyrillic and is therefore converted from UTF-8, while the codes are plain Latin.
            EXPECT_EQ(lines->FieldByName(QStringLiteral("FinArticleShortName"))->AsString(),
                      QString::fromUtf8(step.shown));
            // The stored value is compared after each step, so the cleared article must be cleared
            // in the table as well.
            EXPECT_EQ(IDFromValue(StoredLineValue(QStringLiteral("fin_article_id"), lineId)), step.article);
        }
    });
}

TEST_F(MoneyCardLinesTest, NdeTakesTheRateAgainAndRecomputesEveryLine)
{
    const TObjectID usd = TObjectID::fromInt(-840);
    // Two rates surround the document's date of 10 March 2026: 3.2 from 1 March and 3.4 from 1
    // April. Taking the later one would give 3.4 and fail the check, so the test tells the rate of
    // the date from the newest rate.
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                          "values (1, '2026-03-01', -840, 3.2, 1, 2)"));
    Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                          "values (2, '2026-04-01', -840, 3.4, 1, 2)"));
    session->Commit();
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(64, "F"));
    doc->SetLoading(true);
    doc->SetCurrencyId(usd);
    // A deliberately outdated rate. The line below agrees with it, 20 * 2.5 = 50, so document and
    // line are consistent before the button is pressed.
    doc->SetCourse(2.5);
    doc->SetLoading(false);
    doc->SetModified(true);
    doc->Save();
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetDocId(doc->GetID());
    line->SetLoading(true);
    line->SetCurrencyId(usd);
    line->SetPsumIn(20);
    line->SetPsumCur(20);
    line->SetKursForNde(2.5);
    line->SetPsumNde(50);
    line->SetLoading(false);
    line->Save();
    const TObjectID lineId = line->GetID();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        auto *nde = card->findChild<QPushButton *>(QStringLiteral("btNde"));
        ASSERT_NE(nde, nullptr);
        // click() runs the button's handler before it returns, so the results can be read on the
        // next line.
        nde->click();
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->Course(), 3.2) << "the rate of the document's date";
        const QList<TpdFinMoneyLine2Org *> lines = card->MoneyDoc()->MoneyLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_DOUBLE_EQ(lines.first()->KursForNde(), 3.2);
        // 20 in the document's currency at the new rate of 3.2 gives 64 instead of the earlier 50.
        EXPECT_DOUBLE_EQ(lines.first()->PsumNde(), 64);
        EXPECT_DOUBLE_EQ(StoredLineValue(QStringLiteral("psum_nde"), lineId).toDouble(), 64) << "the line is saved";
        // The grid reads through the dataset, so object, table and dataset are checked one by one:
        // a missing refresh would leave 50 in view.
        EXPECT_DOUBLE_EQ(card->ListController().Dataset()->FieldByName(QStringLiteral("PsumNde"))->AsFloat(), 64)
            << "the grid shows it";
    });
}

TEST_F(MoneyCardLinesTest, CashRestButtonCountsTheDocumentsSinceTheLastClosedReport)
{
    // The cashier's report of 1 March with a remainder of 200 on its line. It is the starting
    // point from which later cash documents are counted.
    Direct(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat, num, type_opl, currency_id, "
                          "mol_id) values (60, 2, '2026-03-01', 60, 0, -933, %1)")
               .arg(IDToStr(cashier)));
    Direct(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, psum_curr_out, "
                          "currency_id) values (60, 60, 200, -933)"));
    session->Commit();
    TFWPtr<TpdFinMoneyDoc2> doc(NewDoc(50, "F"));
    // NewDoc stores payment type 1. The cash rest belongs to type 0, the type the report and the
    // later document also have, so it is changed before the card opens.
    doc->SetTypeOpl(0);
    doc->Save();
    session->Commit();
    RunCard(doc.get(), emEdit, [&](TFormFinMoneyDoc2OrgDlg *card) {
        ASSERT_TRUE(card->CashRestField()->isVisible());
        // 200 from the report plus 50 of this document, already computed when the card opens.
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->SumInKassa(), 250) << "the report's rest and this document";
        // Another closed cash document of the period arrives meanwhile.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, type_opl, currency_id, mol_tgt_id, "
                            "psum_doc, status, x) values (9001, '2026-03-05', 0, -933, %1, 30, 2, 0)")
                 .arg(IDToStr(cashier)));
        card->findChild<QPushButton *>(QStringLiteral("btCashRest"))->click();
        // The button counts again from the database: 200 + 30 + 50 = 280. A value kept from the
        // opening would still be 250.
        EXPECT_DOUBLE_EQ(card->MoneyDoc()->SumInKassa(), 280);
        const auto *shown = card->findChild<TqrbDBEdit *>(QStringLiteral("edSumInKassa"));
        ASSERT_NE(shown, nullptr);
        // The editor may format the number with spaces and a comma, so it is read back as a number
        // and not compared as text.
        EXPECT_DOUBLE_EQ(ShownNumber(shown), 280) << shown->text().toStdString();
    });
}

} // namespace
