// Distribution of money documents over debts: choosing a debt fills a capped
// amount, a distributing line without a debt becomes a prepayment with its
// own record, a prepayment taken back loses it, deletion and currency changes
// leave the debts of other documents alone; checked against the records' rests.

#include "moneydoc/moneydoc_fixture.h"

#include "fw_errors.h"
#include "money/fin_money_control.h"
#include "shell_session.h"
#include "sql/sql_object.h"

#include <cmath>

namespace {

// Tests act on a line through its setters and then compare two things: what the line shows, and
// what money_control and the line table hold. Debts are inserted by SQL so that their amounts are
// known exactly, while the lines and prepayment records come from the code under test.
class MoneyLinesTest : public MoneyDocTest
{
protected:
    // The base fixture is prepared first. Reverse rates are then switched off, because the
    // expected sums divide by the line's rate: 120 at 3.2 is 37.5.
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        SetUseReverseCourse(false);
    }

    // A debt record of the counterparty, straight into its table.
    TObjectID Debt(int id, TObjectID currency, int typeDK, double psumAccount, const QString &num = QString(),
                   TObjectID parent = TObjectID(), TObjectID idAccount = TObjectID())
    {
        // The number fills both num_doc and the text in info, as %6 stands there twice. Empty ids
        // become the SQL word null, so a debt has no parent and no account unless the test names
        // them.
        Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                            "psum_account, dat_invoice, num_doc, info, parent_id, id_account) "
                            "values (%1, %2, %3, %4, %5, '2026-02-20', '%6', 'Счет %6', %7, %8)")
                 .arg(id)
                 .arg(IDToStr(currency))
                 .arg(IDToStr(counterparty))
                 .arg(typeDK)
                 .arg(psumAccount)
                 .arg(num)
                 .arg(parent.isNull() ? QStringLiteral("null") : IDToStr(parent))
                 .arg(idAccount.isNull() ? QStringLiteral("null") : IDToStr(idAccount)));
        return TObjectID::fromInt(id);
    }

    // A stored distributing document of the kind with the sum.
    template<class T>
    TFWPtr<T> Distributing(double psum, const char *distrib = "T")
    {
        // The document is saved before it is returned, so that lines and prepayment records made
        // later can refer to its id.
        auto doc = Doc<T>(1, BYN);
        doc->SetOrgId(counterparty);
        doc->SetDistrib(QString::fromLatin1(distrib));
        doc->SetPsum(psum);
        doc->SetNumStr(QStringLiteral("77"));
        doc->SetDatWire(Day(2026, 3, 11));
        doc->Save();
        return doc;
    }

    static TpdFinMoneyLine2Org *NewLine(TpdFinMoneyDoc2 *doc)
    {
        // InitNew runs once the line belongs to the document, because its starting amount,
        // currency and article may come from there.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->InitNew();
        return line;
    }

    // The rest the database keeps for the record; NaN when it is gone.
    double Rest(TObjectID id)
    {
        // A missing row and a null rest both give NaN. NaN equals nothing, so comparing it with an
        // expected amount fails instead of passing as 0.
        const QVariant rest =
            Value(QStringLiteral("select psum_ost from money_control where money_control_id = %1").arg(IDToStr(id)));
        return rest.isNull() ? std::nan("") : rest.toDouble();
    }

    // Reads the link from the table, because the line's MoneyControlId can be empty while the link
    // is still stored.
    QVariant StoredLink(TpdFinMoneyLine2Org *line)
    {
        return Value(QStringLiteral("select money_control_id from fin_money_doc_contract where "
                                    "money_doc_contract_id = %1")
                         .arg(IDToStr(line->GetID())));
    }
};

// One debt and one document, followed by the values the line must show once the debt is chosen.
struct DebtCase
{
    const char *name;
    bool outgoing;
    double psum;
    // Decides whether the debt's amount is limited by what the document still has unallocated.
    int linesMode;
    bool usd;
    int typeDK;
    // Signed: -100 with type 1 is a debt closed by incoming money, 500 with type 2 one closed by
    // outgoing money.
    double psumAccount;
    double psumIn;
    double psumOut;
    // The paid amount in the debt's currency, while psumIn and psumOut are in the document's.
    double psumCur;
    double course;
    // The record's rest after the line is saved (BYN debts only).
    double rest;
};

TEST_F(MoneyLinesTest, ChoosingDebtTakesOpenAmountCappedByDocument)
{
    // A debt of 100 USD at 3.2 is 320 BYN. A document of 400 covers it whole; one of 120 pays 120,
    // which is 37.5 USD; FullDebt takes 320 from the same 120. An outgoing document with sum 0
    // sets no limit either. For the BYN debts the rest is the account plus incoming minus
    // outgoing: -100 + 60 = -40 and 500 - 200 = 300.
    const DebtCase cases[] = {
        {"USD debt, enough unallocated", false, 400, MoneyLinesMode::Normal, true, 1, -100, 320, 0, 100, 3.2, 0},
        {"USD debt, capped", false, 120, MoneyLinesMode::Normal, true, 1, -100, 120, 0, 37.5, 3.2, 0},
        {"lines mode 1 takes the whole debt", false, 120, MoneyLinesMode::FullDebt, true, 1, -100, 320, 0, 100, 3.2, 0},
        {"BYN debt, capped", false, 60, MoneyLinesMode::Normal, false, 1, -100, 60, 0, 60, 1, -40},
        {"outgoing with sum 0 takes the whole debt", true, 0, MoneyLinesMode::Normal, false, 2, 500, 0, 500, 500, 1, 0},
        {"outgoing capped", true, 200, MoneyLinesMode::Normal, false, 2, 500, 0, 200, 200, 1, 300},
    };
    // Raised before use, so the first debt is 101. Debts are not removed between cases, so id -
    // 100 is the number of records that must exist.
    int id = 100;
    for (const DebtCase &c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const TObjectID debt = Debt(id, c.usd ? USD : BYN, c.typeDK, c.psumAccount, QString::number(id));
        // Both branches are converted to the base pointer, because the conditional operator needs
        // one common type.
        TFWPtr<TpdFinMoneyDoc2> doc = c.outgoing ? TFWPtr<TpdFinMoneyDoc2>(Distributing<TpdFinMoneyDoc2Out>(c.psum))
                                                 : TFWPtr<TpdFinMoneyDoc2>(Distributing<TpdFinMoneyDoc2>(c.psum));
        // Must come before the debt is chosen, since choosing it calculates the amount at once.
        doc->SetLinesMode(c.linesMode);
        TpdFinMoneyLine2Org *line = NewLine(doc.get());
        // This one call fills the amounts, currency, rate, date and text from the debt; all the
        // checks before Save rest on it.
        line->SetMoneyControlId(debt);
        EXPECT_DOUBLE_EQ(line->PsumIn(), c.psumIn);
        EXPECT_DOUBLE_EQ(line->PsumOut(), c.psumOut);
        EXPECT_DOUBLE_EQ(line->PsumCur(), c.psumCur);
        EXPECT_DOUBLE_EQ(line->Course(), c.course);
        EXPECT_EQ(line->CurrencyId(), c.usd ? USD : BYN);
        EXPECT_EQ(line->Dat(), Day(2026, 2, 20));
        EXPECT_EQ(line->Info(), QStringLiteral("Счет ") + QString::number(id));
        EXPECT_DOUBLE_EQ(line->PsumMoneyControlIn(), c.psumAccount);
        EXPECT_FALSE(line->IsPrePay()) << "a line with a debt is no prepayment";
        // The rest in the database changes only through the stored line, so Rest is read after
        // this.
        line->Save();
        if (!c.usd)
            EXPECT_DOUBLE_EQ(Rest(debt), c.rest);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control")).toInt(), id - 100)
            << "choosing a debt makes no record";
    }
}

// The first debt takes 80 of 100, so the second, of 30, gets 20. Raising the first line by hand
// then brings the lines to 130, and a further debt must get 0 and not -30.
TEST_F(MoneyLinesTest, OverAllocatedDocumentGivesNextDebtNothing)
{
    const TObjectID first = Debt(1, BYN, 1, -80);
    const TObjectID second = Debt(2, BYN, 1, -30);
    auto doc = Distributing<TpdFinMoneyDoc2>(100);
    TpdFinMoneyLine2Org *a = NewLine(doc.get());
    a->SetMoneyControlId(first);
    TpdFinMoneyLine2Org *b = NewLine(doc.get());
    b->SetMoneyControlId(second);
    EXPECT_DOUBLE_EQ(a->PsumIn(), 80);
    EXPECT_DOUBLE_EQ(b->PsumIn(), 20) << "only what is left of the document";
    a->SetPsumIn(110);
    TpdFinMoneyLine2Org *c = NewLine(doc.get());
    c->SetMoneyControlId(second);
    EXPECT_DOUBLE_EQ(c->PsumIn(), 0) << "never a negative payment";
}

// Describes a line given an amount but no debt, and whether that must create a prepayment record.
struct PrePayCase
{
    const char *name;
    bool outgoing;
    const char *distrib;
    bool vatArticle;
    // Expected: a record is made, its side and rest.
    bool record;
    // 1 for incoming and 2 for outgoing money; 0 where no record is expected.
    int typeDK;
    // Opposite in sign to an open debt of the same type: the record starts from 0, so 50 received
    // leaves 50 and 50 paid out leaves -50.
    double rest;
};

TEST_F(MoneyLinesTest, DistributingLineWithoutDebtBecomesPrepayment)
{
    // The article has to be registered as the VAT one first, as this is what sets the last case
    // apart from an ordinary prepayment.
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDS"));
    SetFinArticleNds(session, TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, ndsArticle)).get());
    const PrePayCase cases[] = {
        {"incoming", false, "T", false, true, 1, 50},
        {"outgoing", true, "T", false, true, 2, -50},
        {"document that does not distribute", false, "F", false, false, 0, 0},
        {"VAT line", false, "T", true, false, 0, 0},
    };
    for (const PrePayCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Lines go before the records they link to. Clearing both lets every case count its
        // records from none.
        Exec(QStringLiteral("delete from fin_money_doc_contract"));
        Exec(QStringLiteral("delete from money_control"));
        TFWPtr<TpdFinMoneyDoc2> doc = c.outgoing
                                          ? TFWPtr<TpdFinMoneyDoc2>(Distributing<TpdFinMoneyDoc2Out>(100, c.distrib))
                                          : TFWPtr<TpdFinMoneyDoc2>(Distributing<TpdFinMoneyDoc2>(100, c.distrib));
        // The record the document pays becomes the parent of its prepayments.
        const TObjectID paid = Debt(5, BYN, c.typeDK == 2 ? 2 : 1, 0, QStringLiteral("5"));
        // Set and saved before the line exists, because the prepayment record copies this id as
        // its parent when it is created.
        doc->SetDocIDPay(paid);
        doc->Save();
        TpdFinMoneyLine2Org *line = NewLine(doc.get());
        // The article must be in place before the amount: setting the amount is what creates the
        // record, and by then the line has to be known as a VAT line.
        if (c.vatArticle)
            line->SetFinArticleID(ndsArticle);
        if (c.outgoing)
            line->SetPsumOut(50);
        else
            line->SetPsumIn(50);
        // No Save is called on the line: the amount setter alone has already made the record and
        // linked it.
        EXPECT_EQ(line->IsPrePay(), c.record);
        EXPECT_EQ(line->StoredMoneyControlId().isNull(), !c.record);
        if (!c.record) {
            EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control")).toInt(), 1) << "the paid one only";
            continue;
        }
        EXPECT_DOUBLE_EQ(line->PsumCur(), 50);
        EXPECT_DOUBLE_EQ(line->PsumMoneyControlIn(), 0);
        // Loaded by its id, so these checks see the stored record and not values held by the line.
        TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, line->StoredMoneyControlId()));
        // The account stays 0 because no invoice stands behind the record; its rest comes entirely
        // from the payment.
        EXPECT_DOUBLE_EQ(record->PsumAccount(), 0);
        EXPECT_EQ(record->TypeDKFull(), c.typeDK);
        EXPECT_EQ(record->OrgID(), counterparty);
        EXPECT_EQ(record->CurrencyId(), BYN);
        EXPECT_EQ(record->DatInvoice(), Day(2026, 3, 11)) << "the document's DatWire";
        EXPECT_EQ(record->NumDoc(), QStringLiteral("77"));
        EXPECT_EQ(record->ParentID(), TObjectID::fromInt(5)) << "the document's DocIDPay";
        EXPECT_EQ(record->IdDoc(), doc->GetID());
        EXPECT_EQ(record->TableName(), QStringLiteral("FIN_MONEY_DOC_CONTRACT"));
        const TObjectID recordId = record->GetID();
        EXPECT_DOUBLE_EQ(Rest(recordId), c.rest);

        // Taken back to 0, the prepayment gives up its record.
        if (c.outgoing)
            line->SetPsumOut(0);
        else
            line->SetPsumIn(0);
        // The record's row is gone, and the link is cleared both in the line and in its stored
        // row, so neither points to a deleted record.
        EXPECT_TRUE(std::isnan(Rest(recordId)));
        EXPECT_TRUE(line->StoredMoneyControlId().isNull());
        EXPECT_TRUE(StoredLink(line).isNull());
    }
}

// Once another record names the prepayment's record as its parent, the amount can no longer return
// to 0. The refusal must come before anything is changed.
TEST_F(MoneyLinesTest, PrepaymentContinuedByAnotherRecordCannotBeTakenBack)
{
    auto doc = Distributing<TpdFinMoneyDoc2>(100);
    TpdFinMoneyLine2Org *line = NewLine(doc.get());
    line->SetPsumIn(40);
    const TObjectID record = line->StoredMoneyControlId();
    ASSERT_FALSE(record.isNull());
    // The parent argument is what ties this debt to the prepayment and blocks its removal.
    Debt(900, BYN, 1, -40, QStringLiteral("900"), record, TObjectID::fromInt(33));
    // Caught by hand instead of with EXPECT_THROW, because the text shown to the user is compared
    // too.
    try {
        line->SetPsumIn(0);
        FAIL() << "expected a refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    }
    // The refused call must leave no half-done state: the record, the line's link and the stored
    // link are checked one by one.
    EXPECT_FALSE(std::isnan(Rest(record))) << "the record stays";
    EXPECT_EQ(line->StoredMoneyControlId(), record) << "and the line keeps its link";
    EXPECT_EQ(IDFromValue(StoredLink(line)), record);
}

// One document of 150 pays an invoice with 100 and holds the other 50 as a prepayment. Deleting
// either line goes through the same Delete, which has to tell a record the line made from one it
// merely pays.
TEST_F(MoneyLinesTest, DeletingLineRemovesOnlyItsOwnPrepaymentRecord)
{
    const TObjectID invoice = Debt(1, BYN, 1, -100, QStringLiteral("1"));
    auto doc = Distributing<TpdFinMoneyDoc2>(150);
    TpdFinMoneyLine2Org *paying = NewLine(doc.get());
    paying->SetMoneyControlId(invoice);
    paying->Save();
    TpdFinMoneyLine2Org *prepay = NewLine(doc.get());
    prepay->SetPsumIn(50);
    // Kept in a variable, since the line cannot be asked for it after its deletion.
    const TObjectID prepayRecord = prepay->StoredMoneyControlId();
    ASSERT_FALSE(prepayRecord.isNull());
    EXPECT_DOUBLE_EQ(Rest(invoice), 0);

    // An invoice's record that no line pays any more would be free to delete
    // as far as the schema goes: it must stay all the same.
    paying->Delete();
    EXPECT_DOUBLE_EQ(Rest(invoice), -100) << "the invoice's debt is open again";

    // This record was created by the line itself, so it goes together with the line.
    prepay->Delete();
    EXPECT_TRUE(std::isnan(Rest(prepayRecord)));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract")).toInt(), 0);
}

TEST_F(MoneyLinesTest, LineSavedOutsideDistributionKeepsItsDebtLink)
{
    const TObjectID debt = Debt(1, BYN, 1, -100, QStringLiteral("1"));
    auto doc = Distributing<TpdFinMoneyDoc2>(100);
    TpdFinMoneyLine2Org *line = NewLine(doc.get());
    line->SetMoneyControlId(debt);
    line->Save();
    // In Program mode the getter hides the debt, while the stored link must live on.
    doc->SetLinesMode(MoneyLinesMode::Program);
    EXPECT_TRUE(line->MoneyControlId().isNull()) << "read outside distribution";
    // An unrelated change, made so that the save has something to write.
    line->SetAddInfo(QStringLiteral("кассовая правка"));
    line->Save();
    // Had Save written what the getter returns, the link would be null here and the debt's rest
    // back at -100.
    EXPECT_EQ(IDFromValue(StoredLink(line)), debt);
    EXPECT_DOUBLE_EQ(Rest(debt), 0);
}

TEST_F(MoneyLinesTest, CurrencyOfDebtPaidByOtherDocumentsStays)
{
    // Two equal USD debts: the first is paid by lines of two documents, the second by one line,
    // and that is the only difference the currency rule looks at here.
    const TObjectID shared = Debt(1, USD, 1, -100, QStringLiteral("1"));
    const TObjectID alone = Debt(2, USD, 1, -100, QStringLiteral("2"));
    auto first = Distributing<TpdFinMoneyDoc2>(100);
    NewLine(first.get())->SetMoneyControlId(shared);
    // The other document's line has to be stored before the currency is changed, because it is the
    // reason for keeping USD.
    first->Save();
    auto second = Distributing<TpdFinMoneyDoc2>(100);
    TpdFinMoneyLine2Org *onShared = NewLine(second.get());
    onShared->SetMoneyControlId(shared);
    onShared->Save();
    // No exception and no message: the setter puts USD and its rate 3.2 back, since a new currency
    // would change a debt the first document also pays.
    onShared->SetCurrencyId(BYN);
    EXPECT_EQ(onShared->CurrencyId(), USD) << "restored without a word";
    EXPECT_DOUBLE_EQ(onShared->Course(), 3.2);

    TpdFinMoneyLine2Org *onAlone = NewLine(second.get());
    onAlone->SetMoneyControlId(alone);
    onAlone->Save();
    // Nobody else pays this debt, so the change is accepted and is also written to the debt's own
    // record.
    onAlone->SetCurrencyId(BYN);
    EXPECT_EQ(onAlone->CurrencyId(), BYN);
    EXPECT_DOUBLE_EQ(onAlone->Course(), 1) << "the document's rate";
    EXPECT_EQ(IDFromValue(Value(QStringLiteral("select currency_id from money_control where money_control_id = 2"))),
              BYN)
        << "the debt takes the line's currency";

    // The given line is left out of the result, so what remains is the other document's payment of
    // the same debt.
    TFWPtr<TpdFinMoneyLine2OrgList> others(
        TpdFinMoneyLine2OrgList::CreateByMoneyControl(session, onShared->GetID(), shared));
    ASSERT_EQ(others->GetCount(), 1);
    EXPECT_EQ(others->GetItem(0)->GetDocId(), first->GetID());
}

TEST_F(MoneyLinesTest, AmountsRatesAndTexts)
{
    // The document does not distribute, so amounts can be set here without creating prepayment
    // records.
    auto doc = Distributing<TpdFinMoneyDoc2>(100, "F");
    TpdFinMoneyLine2Org *line = NewLine(doc.get());
    line->SetPsumIn(100.004);
    EXPECT_DOUBLE_EQ(line->PsumIn(), 100) << "rounded to the document's currency";
    line->SetPsumBankPercent(2);
    line->SetPsumNds(10);
    // Incoming less the bank's share and VAT: 100 - 2 - 10 = 88.
    EXPECT_DOUBLE_EQ(line->PSumOst(), 88);

    // Cross rate: the document's over the line's, inverted under reverse rates.
    line->SetLoading(true);
    line->SetCurrencyId(USD);
    line->SetCourse(4);
    line->SetLoading(false);
    // The document's rate is 1 and the line's 4, so 1 / 4 = 0.25; with reverse rates the same pair
    // gives 4.
    EXPECT_DOUBLE_EQ(line->CrossCourse(), 0.25);
    SetUseReverseCourse(true);
    EXPECT_DOUBLE_EQ(line->CrossCourse(), 4);
    // Switched back before the sums below, which expect direct rates.
    SetUseReverseCourse(false);
    line->SetLoading(true);
    // The zero rate is set in loading mode, so that the cross rate is tried by itself, without
    // recalculating sums.
    line->SetCourse(0);
    line->SetLoading(false);
    EXPECT_DOUBLE_EQ(line->CrossCourse(), 0) << "no division by 0";

    // A new rate recomputes the line's currency sum and its national sum.
    line->SetCourse(2);
    // 100 / 2 = 50 in the line's currency. The national sum then uses the day's rate 3.2 instead
    // of the line's 2: 50 * 3.2 = 160.
    EXPECT_DOUBLE_EQ(line->PsumCur(), 50);
    EXPECT_DOUBLE_EQ(line->KursForNde(), 3.2) << "USD at the document's date";
    EXPECT_DOUBLE_EQ(line->PsumNde(), 160);

    line->SetInfo(QStringLiteral("Оплата"));
    line->SetAddInfo(QStringLiteral("12"));
    EXPECT_EQ(line->FullInfo(), QStringLiteral("Оплата/12"));

    auto *list = static_cast<TpdFinMoneyLine2OrgList *>(doc->GetLines());
    TpdFinMoneyLine2Org *second = NewLine(doc.get());
    // Loading mode lets the line hold 7 and 3 side by side, though neither follows from the other.
    second->SetLoading(true);
    second->SetPsumIn(0);
    second->SetPsumCur(7);
    second->SetPsumOut(3);
    second->SetLoading(false);
    // Both directions are added up without a sign: 100 incoming and 3 outgoing.
    EXPECT_DOUBLE_EQ(list->SumPsumInOut(), 103);
    // Leaves out the first line's 50, so just the 7 of the second remains.
    EXPECT_DOUBLE_EQ(list->SumPsumCurExceptFirst(), 7);
    // The texts differ within one document: the first line holds an incoming amount, the second an
    // outgoing one.
    EXPECT_EQ(line->LineType(), QStringLiteral("Задолженность"));
    EXPECT_EQ(second->LineType(), QStringLiteral("Закрытие задолженности"));
}

// Without distribution a new line starts with what the document has left. Its article comes from
// the document, or failing that from another line, and with neither it stays empty.
TEST_F(MoneyLinesTest, NewLineOfNonDistributingDocumentTakesRestAndArticle)
{
    const TObjectID article = NewArticle(QStringLiteral("A1"));
    const TObjectID other = NewArticle(QStringLiteral("A2"));
    auto doc = Distributing<TpdFinMoneyDoc2Out>(100, "F");
    TpdFinMoneyLine2Org *first = NewLine(doc.get());
    EXPECT_DOUBLE_EQ(first->PsumOut(), 100) << "the document's rest";
    EXPECT_EQ(first->CurrencyId(), BYN);
    EXPECT_EQ(first->Dat(), doc->Dat());
    EXPECT_TRUE(first->FinArticleID().isNull());
    first->SetFinArticleID(other);
    first->SetFinBalanceID(cashLedger);
    first->Save();

    // Without an article of its own the document lends that of its other line.
    TpdFinMoneyLine2Org *second = NewLine(doc.get());
    EXPECT_EQ(second->FinArticleID(), other);
    EXPECT_EQ(second->FinBalanceID(), cashLedger);

    // The document's own article now wins over the one the earlier lines carry.
    doc->SetFinArticleID(article);
    TpdFinMoneyLine2Org *third = NewLine(doc.get());
    EXPECT_EQ(third->FinArticleID(), article);
}

// A debt is shown by its number when it has one; in FullDebt mode, a debt without a number is
// shown by the text of the line.
TEST_F(MoneyLinesTest, DebtTextFollowsLinesMode)
{
    const TObjectID debt = Debt(1, BYN, 1, -10, QStringLiteral("С-15"));
    // Made without a number, so num_doc is an empty string and not null.
    const TObjectID unnumbered = Debt(2, BYN, 1, -10);
    auto doc = Distributing<TpdFinMoneyDoc2>(100);
    TpdFinMoneyLine2Org *line = NewLine(doc.get());
    line->SetMoneyControlId(debt);
    EXPECT_EQ(line->MoneyControlInfo(), QStringLiteral("С-15"));
    EXPECT_EQ(line->MoneyControlDat(), Day(2026, 2, 20));
    // The debt's amount keeps its sign as stored in the record.
    EXPECT_DOUBLE_EQ(line->MoneyControlSum(), -10);
    doc->SetLinesMode(MoneyLinesMode::FullDebt);
    TpdFinMoneyLine2Org *other = NewLine(doc.get());
    other->SetInfo(QStringLiteral("своя"));
    other->SetMoneyControlId(unnumbered);
    EXPECT_EQ(other->MoneyControlInfo(), QStringLiteral("своя")) << "no number: the line's text";
}

} // namespace
