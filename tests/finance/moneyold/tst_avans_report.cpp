// Advance reports: the employee's rest becomes the report's sum, the new
// generation's cash account and the lines' accounts through their article.

#include "money_old_fixture.h"

#include "moneyold/fin_avans_report.h"
#include "orgs/fin_bank_serv.h"

TEST_F(MoneyOldTest, AdvanceReportTakesTheEmployeesRestAsItsSum)
{
    auto report = OldDoc<TpdAvansReport>();
    report->SetDat(Day(2026, 3, 20));
    // This kind moves its posting date along with its date, overriding the 10.03 that OldDoc had
    // set.
    EXPECT_EQ(report->DatWire(), Day(2026, 3, 20));
    report->SetMolSrcId(cashier);
    report->Save();
    Turnover(1, "2026-03-02", 1, 300, 0, TObjectID(), cashier);
    Turnover(2, "2026-03-19", 1, 0, 75, TObjectID(), cashier);
    // Dated one day after the report, this row must stay out of the rest: 300 - 75 = 225.
    Turnover(3, "2026-03-21", 1, 0, 999, TObjectID(), cashier);
    // Has to be checked before LeaveDB is called, because that getter also writes the sum.
    EXPECT_DOUBLE_EQ(report->Psum(), 0);
    EXPECT_DOUBLE_EQ(report->LeaveDB(), 225);
    EXPECT_DOUBLE_EQ(report->Psum(), 225) << "reading the rest sets the sum";

    auto *line = AddLine(report.get(), 10);
    EXPECT_EQ(&line->GetClass(), &TpdAvansReportContract::Class());
    report->Save();
    // The line is loaded on its own, without its document, to show that it finds the owner and
    // creates it in the right class.
    auto stored = MakeOwned(New<TpdAvansReportContract>());
    stored->Load(line->GetID());
    ASSERT_NE(stored->GetMoneyDoc(), nullptr);
    EXPECT_EQ(&stored->GetMoneyDoc()->GetClass(), &TpdAvansReport::Class());
    EXPECT_EQ(stored->MoneyDocInfo(), QStringLiteral("%1 от 20.03.2026").arg(report->Num()));
}

TEST_F(MoneyOldTest, NewAdvanceReportTakesTheOnlyCashAccountOfItsCurrency)
{
    // OldDoc assigns the currency, and that assignment already picks the cash account.
    auto report = OldDoc<TpdAvansReportNew>(BYN);
    EXPECT_EQ(report->BalanceArticleID(), cashLedger);
    EXPECT_EQ(report->BalanceArticleKod(), QStringLiteral("50"));
    // A ledger with no cash service behind it, so it can be told apart from the automatic choice.
    const TObjectID other = NewLedger(QStringLiteral("51"));
    report->SetBalanceArticleID(other);
    report->SetCurrencyId(BYN);
    EXPECT_EQ(report->BalanceArticleID(), cashLedger) << "assigning the same currency takes it again";
    report->SetBalanceArticleID(other);
    report->SetCurrencyId(USD);
    EXPECT_EQ(report->BalanceArticleID(), other) << "no cash account in dollars: the account stays";

    // A second rouble cash account: nothing is chosen.
    auto *service = New<TpdBankServ>();
    service->SetKod(QStringLiteral("K2"));
    service->SetOrgID(own);
    service->SetTypeZap(TpdBankServ::Cash);
    service->SetCurrencyID(BYN);
    service->SetMolID(cashier);
    service->SetBalanceArticleId(other);
    service->Save();
    // The account is emptied first; otherwise a null result could not be told from an old value
    // left in place.
    report->SetBalanceArticleID(TObjectID());
    report->SetCurrencyId(BYN);
    EXPECT_TRUE(report->BalanceArticleID().isNull());

    report->SetBalanceArticleID(other);
    auto *line = AddLine<TpdAvansReportNewContract>(report.get(), 40);
    line->SetBalanceArticleId(cashLedger);
    report->Save();
    auto back = MakeOwned(New<TpdAvansReportNew>());
    back->Load(report->GetID());
    EXPECT_EQ(back->BalanceArticleID(), other);
    // The dynamic_cast proves that loading rebuilds the lines in this report's own line class,
    // which carries the account.
    auto *backLine = dynamic_cast<TpdAvansReportNewContract *>(back->MoneyDocContractList()->Item(0));
    ASSERT_NE(backLine, nullptr);
    EXPECT_EQ(backLine->BalanceArticleId(), cashLedger);
}

TEST_F(MoneyOldTest, AdvanceLineAccountCodeGoesThroughItsArticle)
{
    const TObjectID article = NewArticle(QStringLiteral("71"));
    const TObjectID bound = NewLedger(QStringLiteral("71.1"));
    // This account exists but is not bound to the article, so its refusal below comes from the
    // binding and not from an unknown code.
    NewLedger(QStringLiteral("71.2"));
    // The article is bound to 71.1 directly in the table, before the line reads it.
    Exec(QStringLiteral("update fin_article set balance_article_id = %1 where fin_article_id = %2")
             .arg(IDToStr(bound))
             .arg(IDToStr(article)));
    auto report = OldDoc<TpdAvansReportNew>();
    auto *line = AddLine<TpdAvansReportNewContract>(report.get(), 10);
    line->SetFinArticleId(article);
    line->SetBalanceArticleKod(QStringLiteral("71.1"));
    EXPECT_EQ(line->BalanceArticleId(), bound);
    line->SetBalanceArticleKod(QStringLiteral("71.2"));
    EXPECT_EQ(line->BalanceArticleId(), bound) << "an account the article does not book on is ignored";
    // An empty code clears the account, whereas a code that does not fit leaves it as it was.
    line->SetBalanceArticleKod(QString());
    EXPECT_TRUE(line->BalanceArticleId().isNull());
}
