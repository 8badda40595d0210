// The money document: kinds, setters on idle and loading documents, bank
// account rules, VAT, rest and cash rest, VAT lines and the re-open refusal.

#include "moneydoc_fixture.h"

#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "pattern/flow_pd_pattern.h"
#include "processes/fin_process.h"
#include "shell_session.h"

#include <functional>

namespace {

// Checks how a money document derives values from one another: rates, national and signed sums,
// VAT, accounts, organisations, rests, VAT lines and copies. The tests drive the documents through
// their setters, and rows or settings the setters do not cover are planted with plain SQL or
// session-wide switches. Much of it turns on one rule: a setter derives further values on an idle
// document, while a document marked as loading stores the bare value. Lines are appended to the
// document in memory and reach the database only when the document or one of its operations saves
// them. The clean-up puts back the reverse-rate switch, which outlives a single document.
class MoneyDocBehaviourTest : public MoneyDocTest
{
protected:
    void TearDown() override
    {
        SetUseReverseCourse(false);
        MoneyDocTest::TearDown();
    }

    // Only the article matters to the caller: assigning this process to a document without an
    // article must bring that article along. The object is saved before its ID is taken, because
    // the document refers to the process by ID.
    TObjectID NewProcessWithArticle(TObjectID article)
    {
        auto *process = New<TpdFinProcessIn>();
        process->SetKod(QStringLiteral("FP"));
        process->SetName(QStringLiteral("Поступление"));
        process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        process->SetArticleID(article);
        process->Save();
        return Saved(process);
    }

    // Gives analytics tied to an article, so a test can see the article arrive on the document
    // through the analytics alone.
    TObjectID NewAnalytics(TObjectID article)
    {
        auto *analytics = New<TpdFinAnalytics>();
        analytics->SetKod(QStringLiteral("AN"));
        analytics->SetName(QStringLiteral("Аналитика"));
        analytics->SetFinArticleID(article);
        analytics->Save();
        return Saved(analytics);
    }

    TpdFinMoneyLine2Org *AddLine(TpdFinMoneyDoc2 *doc, double in, double out = 0)
    {
        // The list hands out its general line type, so the cast relies on the document's list
        // creating TpdFinMoneyLine2Org lines. The line stays in that list and no test frees it; it
        // is not saved here.
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->SetPsumIn(in);
        line->SetPsumOut(out);
        return line;
    }

    // A stored cash document of the cashier in BYN.
    TObjectID CashDoc(int id, const char *dat, double psumDoc, int status, int x = 0)
    {
        // Plain SQL goes round the setters, so nothing is derived: psum_doc must come in with its
        // sign already, negative for money going out, and the caller picks an ID that is still
        // free. The payment way is 0, cash.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, type_opl, currency_id, mol_tgt_id, "
                            "psum_doc, status, x) values (%1, '%2', 0, -933, %3, %4, %5, %6)")
                 .arg(id)
                 .arg(QString::fromLatin1(dat))
                 .arg(IDToStr(cashier))
                 .arg(psumDoc)
                 .arg(status)
                 .arg(x));
        return TObjectID::fromInt(id);
    }
};

// One setter: the preparation (idle, not checked), the write, and what an
// idle document derives; a document being loaded takes the value alone.
struct SetterCase
{
    // Goes into the trace with the round, so a failure says which case broke and whether the
    // document was idle or loading.
    const char *name;
    // May be null when a new document needs no preparation. It runs with derivation on, so values
    // set here can already have moved others.
    std::function<void(TpdFinMoneyDoc2 *)> prepare;
    // Holds the one setter under test, and runs once on an idle document and once on a loading
    // one.
    std::function<void(TpdFinMoneyDoc2 *)> write;
    // Runs after loading has ended in both rounds, so idle tells how the write was made and not
    // the state the document is in now.
    std::function<void(TpdFinMoneyDoc2 *, bool idle)> check;
};

} // namespace

TEST_F(MoneyDocBehaviourTest, KindsHaveTheirCaptionDirectionAndSign)
{
    struct Kind
    {
        const TPDClass *pdClass;
        QString caption;
        // 1 is money coming in and 2 money going out; the sign of the document sum follows it.
        int direction;
        // Expected signed sum for an entered sum of 100: an outgoing kind turns it into -100.
        double psumDoc;
    };
    const QList<Kind> kinds = {
        {&TpdFinMoneyDoc2::Class(), QStringLiteral("Разноска"), 1, 100},
        {&TpdFinMoneyDoc2Tov::Class(), QStringLiteral("Разноска (товары)"), 1, 100},
        {&TpdFinMoneyDoc2Out::Class(), QStringLiteral("Движение денежных средств"), 2, -100},
        {&TpdFinMoneyDoc2OutTov::Class(), QStringLiteral("Движение денежных средств (товары)"), 2, -100},
        {&TpdFinMoneyDoc2Bank::Class(), QStringLiteral("Разноска Б/В"), 1, 100},
        {&TpdFinMoneyDoc2BankCredit::Class(), QStringLiteral("Разноска Б/В"), 2, -100},
        {&TpdFinMoneyDoc2CrCheck::Class(), QStringLiteral("Разноска К/Ч"), 1, 100},
        {&TpdFinMoneyDoc2Assist::Class(), QStringLiteral("Разноска ассист"), 1, 100},
        {&TpdFinMoneyDoc2Report::Class(), QString(), 1, 100},
        {&TpdFinMoneyDoc2Transfer::Class(), QString(), 1, 100},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.pdClass->ClassName().toStdString());
        // The kind is known only at run time, so the object comes from its class descriptor and
        // not from the Doc template; the smart pointer frees it at the end of each round.
        TFWPtr<TpdFinMoneyDoc2> doc(static_cast<TpdFinMoneyDoc2 *>(kind.pdClass->Create(session)));
        doc->SetPsum(100);
        EXPECT_EQ(doc->GetDirection(), kind.direction);
        EXPECT_DOUBLE_EQ(doc->PsumDoc(), kind.psumDoc);
        // Wipes the signed sum so that the next check can pass only if RecalcTotals works it out
        // again from the entered sum.
        doc->SetPsumDoc(0);
        doc->RecalcTotals();
        EXPECT_DOUBLE_EQ(doc->PsumDoc(), kind.psumDoc) << "the totals set the signed sum again";
        // An empty caption in the table means that the caption of this kind is not checked.
        if (!kind.caption.isEmpty())
            EXPECT_EQ(kind.pdClass->GetClassCaption(), kind.caption);
    }
    // Only the tail of the revision text is compared, so the part in front of it may differ
    // without breaking the test.
    EXPECT_TRUE(TpdFinMoneyDoc2Bank::GetRevision().endsWith(QStringLiteral(".$Revision:1.1$.$Revision:1.0$")));
    EXPECT_TRUE(TpdFinMoneyDoc2CrCheck::GetRevision().endsWith(QStringLiteral(".$Revision:1.1$.$Revision:1.3$")));
}

// Each case runs twice on a new document with the same write. The idle round expects the derived
// values, the loading round expects them untouched, which is what keeps stored values intact while
// a document is being read.
TEST_F(MoneyDocBehaviourTest, SettersDeriveOnlyOnAnIdleDocument)
{
    const TObjectID article = NewArticle(QStringLiteral("PR"));
    const TObjectID process = NewProcessWithArticle(article);
    const TObjectID analyticsArticle = NewArticle(QStringLiteral("AA"));
    const TObjectID analytics = NewAnalytics(analyticsArticle);
    const TObjectID eur = TObjectID::fromInt(-978);
    TFWPtr<TpdFlowMonitorLine> monitorLine(New<TpdFlowMonitorLine>());
    monitorLine->SetOrgID(counterparty);
    monitorLine->Save();
    const TObjectID monitor = monitorLine->GetID();
    // Puts the cashier on the document without its usual followers. Set on an idle document, the
    // cashier would bring department, organisation and account at once, and the later setter could
    // no longer be shown to cause the change.
    const auto loadingMolTgt = [&](TpdFinMoneyDoc2 *doc) {
        doc->SetLoading(true);
        doc->SetMolTgtId(cashier);
        doc->SetLoading(false);
    };
    // The lambdas capture the local IDs by reference, so the list must not outlive this test body.
    const QList<SetterCase> cases = {
        {"Dat re-reads the rate and moves DatWire", [&](TpdFinMoneyDoc2 *doc) { doc->SetCurrencyId(USD); },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetDat(Day(2026, 4, 2)); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             // The rate is 3.2 on 10 March, the document's first date, and 3.4 on 2 April. A
             // loading document keeps both the old rate and the old wire date.
             EXPECT_DOUBLE_EQ(doc->Course(), idle ? 3.4 : 3.2);
             EXPECT_EQ(doc->DatWire(), idle ? Day(2026, 4, 2) : Day(2026, 3, 10));
         }},
        {"a currency without a rate gives rate 1",
         [&](TpdFinMoneyDoc2 *doc) {
             // No rate is found for this currency, so the idle document falls back to 1 and does
             // not keep the 5 entered by hand.
             doc->SetCurrencyId(eur);
             doc->SetCourse(5);
         },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetDat(Day(2026, 4, 2)); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_DOUBLE_EQ(doc->Course(), idle ? 1 : 5); }},
        {"the payment way re-reads the rate",
         [&](TpdFinMoneyDoc2 *doc) {
             doc->SetCurrencyId(USD);
             doc->SetCourse(9);
         },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetTypeOpl(1); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_DOUBLE_EQ(doc->Course(), idle ? 3.2 : 9); }},
        {"the rate gives the national sum", [&](TpdFinMoneyDoc2 *doc) { doc->SetPsum(100); },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetCourse(2.5); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_DOUBLE_EQ(doc->PSumCurr(), idle ? 250 : 100); }},
        {"a reverse rate divides",
         [&](TpdFinMoneyDoc2 *doc) {
             // The sum is entered while rates still multiply and only then is the switch turned,
             // so the rate setter alone does the division: 100 / 2.5 = 40, where the direct way
             // gives 250.
             doc->SetPsum(100);
             SetUseReverseCourse(true);
         },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetCourse(2.5); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             // The switch goes back before the check so that later cases multiply again. The sum
             // stays 40, as it was worked out when the rate was set.
             SetUseReverseCourse(false);
             EXPECT_DOUBLE_EQ(doc->PSumCurr(), idle ? 40 : 100);
         }},
        {"a cash sum is rounded to the currency", nullptr, [&](TpdFinMoneyDoc2 *doc) { doc->SetPsum(10.006); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_DOUBLE_EQ(doc->Psum(), idle ? 10.01 : 10.006); }},
        {"VAT is contained in the sum", [&](TpdFinMoneyDoc2 *doc) { doc->SetRateNds(20); },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetPsum(120); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             // VAT is taken out of the sum, not added to it: 120 * 20 / (100 + 20) = 20. When
             // loading, VAT and the signed sum both stay 0.
             EXPECT_DOUBLE_EQ(doc->PsumNds(), idle ? 20 : 0);
             EXPECT_DOUBLE_EQ(doc->PsumDoc(), idle ? 120 : 0);
         }},
        {"the VAT rate is kept to 2 decimals and recomputes VAT", [&](TpdFinMoneyDoc2 *doc) { doc->SetPsum(120); },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetRateNds(19.999); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             // 19.999 rounds to 20.00, and 120 then holds exactly 20 of VAT. The loading round
             // keeps the unrounded rate and the old VAT of 0.
             EXPECT_DOUBLE_EQ(doc->RateNds(), idle ? 20 : 19.999);
             EXPECT_DOUBLE_EQ(doc->PsumNds(), idle ? 20 : 0);
         }},
        {"the source person brings its department and that its organisation", nullptr,
         [&](TpdFinMoneyDoc2 *doc) { doc->SetMolSrcId(cashier); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             EXPECT_EQ(doc->PdrSrcId(), idle ? department : TObjectID());
             EXPECT_EQ(doc->OrgId(), idle ? own : TObjectID());
         }},
        {"the cashier brings department, own organisation and cash account", nullptr,
         [&](TpdFinMoneyDoc2 *doc) { doc->SetMolTgtId(cashier); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             EXPECT_EQ(doc->PdrTgtId(), idle ? department : TObjectID());
             EXPECT_EQ(doc->OrgSobstvID(), idle ? own : TObjectID());
             EXPECT_EQ(doc->FinBalanceID(), idle ? cashLedger : TObjectID());
             EXPECT_TRUE(doc->FinBalanceMolID().isNull());
         }},
        {"a new currency fills the cash account",
         [&](TpdFinMoneyDoc2 *doc) {
             // The document starts in another currency so that going to BYN is a real change, and
             // the cashier is already there for the account to be looked up.
             doc->SetCurrencyId(USD);
             loadingMolTgt(doc);
         },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetCurrencyId(BYN); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_EQ(doc->FinBalanceID(), idle ? cashLedger : TObjectID()); }},
        {"a bank document loses its cashier with the own organisation",
         [&](TpdFinMoneyDoc2 *doc) {
             // Payment way 1 makes it a bank document. The cashier is put in while loading, so the
             // new own organisation is the only thing that can remove it.
             doc->SetTypeOpl(1);
             loadingMolTgt(doc);
         },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetOrgSobstvID(counterparty); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_EQ(doc->MolTgtId(), idle ? TObjectID() : cashier); }},
        {"the analytics bring their article", nullptr, [&](TpdFinMoneyDoc2 *doc) { doc->SetFinAnalyticsID(analytics); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             EXPECT_EQ(doc->FinArticleID(), idle ? analyticsArticle : TObjectID());
         }},
        {"a new process brings its article to a document without one", nullptr,
         [&](TpdFinMoneyDoc2 *doc) { doc->SetFlowProcessInID(process); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) { EXPECT_EQ(doc->FinArticleID(), idle ? article : TObjectID()); }},
        {"the monitor line brings its organisation", nullptr,
         [&](TpdFinMoneyDoc2 *doc) { doc->SetMonitorLineID(monitor); },
         [&](TpdFinMoneyDoc2 *doc, bool idle) {
             // The line itself is kept in both rounds; only the organisation behind it depends on
             // the document being idle.
             EXPECT_EQ(doc->MonitorLineID(), monitor);
             EXPECT_EQ(doc->OrgId(), idle ? counterparty : TObjectID());
         }},
        {"a new process keeps an article already chosen",
         [&](TpdFinMoneyDoc2 *doc) { doc->SetFinArticleID(analyticsArticle); },
         [&](TpdFinMoneyDoc2 *doc) { doc->SetFlowProcessInID(process); },
         [&](TpdFinMoneyDoc2 *doc, bool) { EXPECT_EQ(doc->FinArticleID(), analyticsArticle); }},
    };
    for (const SetterCase &setter : cases) {
        for (const bool idle : {true, false}) {
            SCOPED_TRACE(std::string(setter.name) + (idle ? " (idle)" : " (loading)"));
            // A new document for each round keeps values derived in the idle round from reaching
            // the loading round.
            auto doc = Doc<TpdFinMoneyDoc2>();
            if (setter.prepare)
                setter.prepare(doc.get());
            // Set after the preparation, because the preparation may need derivation and
            // loadingMolTgt leaves the document idle again.
            doc->SetLoading(!idle);
            setter.write(doc.get());
            // Loading ends before the check, since some results read differently during it; the
            // cash rest, for one, is 0 then.
            doc->SetLoading(false);
            setter.check(doc.get(), idle);
        }
    }
}

// The counterpart of the plain kind's cases: there a bank document drops its cashier with a new
// own organisation, and a source person brings the organisation through the department. The goods
// kind does neither, though the department itself is still filled.
TEST_F(MoneyDocBehaviourTest, GoodsKindsKeepCashierAndOrganisations)
{
    auto doc = Doc<TpdFinMoneyDoc2Tov>(1);
    doc->SetMolTgtId(cashier);
    doc->SetOrgSobstvID(counterparty);
    EXPECT_EQ(doc->MolTgtId(), cashier);
    doc->SetMolSrcId(cashier);
    EXPECT_EQ(doc->PdrSrcId(), department);
    EXPECT_TRUE(doc->OrgId().isNull()) << "departments do not set organisations in the goods kinds";

    // Mirrors the plain incoming kind, where the cashier's account lands in FinBalanceID and
    // FinBalanceMolID stays empty.
    auto out = Doc<TpdFinMoneyDoc2Out>();
    out->SetMolTgtId(cashier);
    EXPECT_EQ(out->FinBalanceMolID(), cashLedger) << "an outgoing cash document takes the account on its cashier side";
    EXPECT_TRUE(out->FinBalanceID().isNull());
}

// Runs one document through a chain of changes, so each check starts from the state the previous
// setter left. Account, currency and organisation each pull the others along, and the order of the
// calls is part of the test.
TEST_F(MoneyDocBehaviourTest, BankKindsFollowTheirAccounts)
{
    SetOrg(session, TFWPtr<TpdOrg>(TPDObject::CreateById<TpdOrg>(session, own)).get());
    auto doc = Doc<TpdFinMoneyDoc2Bank>(1);
    doc->SetOrgSobstvID(own);
    doc->SetBankAccId(ownUsd);
    EXPECT_EQ(doc->CurrencyId(), USD) << "the own account brings its currency";
    EXPECT_DOUBLE_EQ(doc->Course(), 3.2);
    doc->SetCurrencyId(BYN);
    EXPECT_EQ(doc->BankAccId(), ownByn) << "another currency takes the own account in it";
    doc->SetOrgSobstvID(counterparty);
    EXPECT_EQ(doc->BankAccId(), counterpartyByn) << "another own organisation takes its account in the currency";
    doc->SetOrgSobstvID(own);

    doc->SetOrgId(counterparty);
    EXPECT_EQ(doc->BankAccOrgId(), counterpartyByn);
    EXPECT_EQ(doc->BankAccOrgBankKod(), QStringLiteral("153001"));
    EXPECT_EQ(doc->BankAccOrgBankAcc(), QStringLiteral("3012555550933"));

    // An unknown number leaves everything as it was, silently.
    doc->SetBankAccOrgBankAcc(QStringLiteral("9999' or '1'='1"));
    EXPECT_EQ(doc->BankAccOrgId(), counterpartyByn);
    EXPECT_EQ(doc->OrgId(), counterparty);

    // This organisation has no bank account at all, so the earlier counterparty's account has to
    // go and must not stay beside the new name.
    const TObjectID noAccounts = Saved(NewOrg(QStringLiteral("Без счетов")));
    doc->SetOrgId(noAccounts);
    EXPECT_TRUE(doc->BankAccOrgId().isNull()) << "a counterparty without an account in the currency";
    EXPECT_TRUE(doc->BankAccOrgBankKod().isEmpty()) << "the bank code goes with the account";
    // Moves the account back to an own one first, so that finding the counterparty's account below
    // is a visible change of both account and organisation.
    doc->SetOrgId(own);
    EXPECT_EQ(doc->BankAccOrgId(), ownByn);
    doc->SetBankAccOrgBankKod(QStringLiteral("153001"));
    doc->SetBankAccOrgBankAcc(QStringLiteral("3012555550933"));
    EXPECT_EQ(doc->BankAccOrgId(), counterpartyByn) << "number and bank code find the account";
    EXPECT_EQ(doc->OrgId(), counterparty) << "the account brings its organisation";
    // The account number is still filled in, but number and code are matched as a pair, so a wrong
    // code alone is enough to lose the account.
    doc->SetBankAccOrgBankKod(QStringLiteral("000000"));
    EXPECT_TRUE(doc->BankAccOrgId().isNull()) << "a bank code without that account clears it";
    doc->SetBankAccOrgBankAcc(QString());
    EXPECT_TRUE(doc->BankAccOrgId().isNull());

    auto single = Doc<TpdFinMoneyDoc2Bank>(1);
    single->SelectSingleOwnBankAcc();
    EXPECT_TRUE(single->BankAccId().isNull()) << "two own accounts: none is chosen";
    // Leaves one own account. The next call picks it up with no commit in between.
    Exec(QStringLiteral("delete from org_bank_acc where bank_acc_id = %1").arg(IDToStr(ownUsd)));
    single->SelectSingleOwnBankAcc();
    EXPECT_EQ(single->BankAccId(), ownByn);
    EXPECT_EQ(single->GetMoneyHolderId(), ownByn);
    // The holder depends on the payment way: the bank account for way 1, the cashier for way 0.
    single->SetTypeOpl(0);
    single->SetMolTgtId(cashier);
    EXPECT_EQ(single->GetMoneyHolderId(), cashier) << "a cash payment way holds money at the cashier";
}

// The rest is the part of the sum not yet given out. A distributing document (T) subtracts only
// lines tied to a debt: 100 - 60 = 40. Otherwise (F) all lines count: 100 - 60 - 40 = 0.
TEST_F(MoneyDocBehaviourTest, RestCountsDistributedLines)
{
    for (const char *distrib : {"T", "F"}) {
        SCOPED_TRACE(distrib);
        auto doc = Doc<TpdFinMoneyDoc2>(1);
        doc->SetDistrib(QString::fromLatin1(distrib));
        doc->SetPsum(100);
        auto *debtLine = AddLine(doc.get(), 60);
        // Loading makes the line take the debt ID as it stands; this test stores no debt row with
        // ID 1.
        debtLine->SetLoading(true);
        debtLine->SetMoneyControlId(TObjectID::fromInt(1));
        debtLine->SetLoading(false);
        auto *vatLine = AddLine(doc.get(), 40);
        EXPECT_DOUBLE_EQ(vatLine->PSumOst(), 40);
        EXPECT_DOUBLE_EQ(doc->CalcPSumOst(), distrib[0] == 'T' ? 40 : 0);
    }
    auto card = Doc<TpdFinMoneyDoc2CrCheck>(1);
    card->SetPsum(100);
    EXPECT_DOUBLE_EQ(card->CalcPSumOst(), 0) << "card payments have no rest";

    auto stored = Doc<TpdFinMoneyDoc2>();
    // With no lines the whole 100 would be open, so a rest of 7 can only be the stored value.
    // Clearing the modified mark is what selects it.
    stored->SetLoading(true);
    stored->SetPSumOst(7);
    stored->SetPsum(100);
    stored->SetLoading(false);
    stored->SetModified(false);
    EXPECT_DOUBLE_EQ(stored->CalcPSumOst(), 7) << "an unmodified document gives its stored rest";

    auto line = Doc<TpdFinMoneyDoc2>();
    auto *net = AddLine(line.get(), 100);
    net->SetPsumBankPercent(2);
    net->SetPsumNds(10);
    // A line's own rest leaves out bank commission and VAT: 100 - 2 - 10 = 88.
    EXPECT_DOUBLE_EQ(net->PSumOst(), 88);
}

// The rest is the sum of the last closed report, plus the later cash documents up to the
// document's date, plus the document itself with its sign. The rows below each break one of these
// conditions or meet them all.
TEST_F(MoneyDocBehaviourTest, CashRestStartsFromTheLastClosedReport)
{
    KassirReport(60, 2, "2026-03-01", 200);
    KassirReport(61, 1, "2026-03-05", 5000); // in work: not a start
    CashDoc(70, "2026-02-20", 999, 2);       // before the report
    CashDoc(71, "2026-03-03", 30, 2);
    CashDoc(72, "2026-03-04", -10, 3);
    CashDoc(73, "2026-03-06", 15, 1);      // in work
    CashDoc(74, "2026-03-06", 1000, 2, 1); // separated
    CashDoc(75, "2026-03-20", 500, 2);     // after the document

    auto doc = Doc<TpdFinMoneyDoc2>();
    doc->SetMolTgtId(cashier);
    doc->SetPsum(50);
    // 200 + 30 - 10 + 15 + 50 = 285. Document 73 counts although it is in work.
    EXPECT_DOUBLE_EQ(doc->CalcCashRest(), 285);
    SetOstByStatus(session, true);
    // Document 73 drops out, giving 200 + 30 - 10 + 50 = 270. Status 3 counts as closed here just
    // like status 2, or the -10 would be missing.
    EXPECT_DOUBLE_EQ(doc->CalcCashRest(), 270) << "only closed documents count";
    SetOstByStatus(session, false);

    auto out = Doc<TpdFinMoneyDoc2Out>();
    out->SetMolTgtId(cashier);
    out->SetPsum(50);
    // Same movements, but the document's own 50 leaves the cash desk: 200 + 30 - 10 + 15 - 50 =
    // 185.
    EXPECT_DOUBLE_EQ(out->CalcCashRest(), 185);
    out->SetLoading(true);
    EXPECT_DOUBLE_EQ(out->CalcCashRest(), 0);
    out->SetLoading(false);

    // A stored document is not counted twice.
    doc->Save();
    // The row now qualifies by status, date and cashier like the others. Adding it to the
    // document's own sum as well would give 335.
    Exec(QStringLiteral("update fin_money_doc set status = 2 where money_doc_id = %1").arg(IDToStr(doc->GetID())));
    EXPECT_DOUBLE_EQ(doc->CalcCashRest(), 285);
}

TEST_F(MoneyDocBehaviourTest, VatLineOnlyOnADocumentWithoutLines)
{
    const TObjectID ndsArticle = NewArticle(QStringLiteral("NDS"));
    const TObjectID ndsLedger = NewLedger(QStringLiteral("68"));
    // The round without the setting comes first, because nothing here takes the article away again
    // once it is set.
    for (const bool articleSet : {false, true}) {
        SCOPED_TRACE(articleSet ? "FIN_ARTICLE_NDS set" : "FIN_ARTICLE_NDS not set");
        if (articleSet) {
            SetFinArticleNds(session, TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, ndsArticle)).get());
            SetFinBalanceNds(
                session, TFWPtr<TpdBalanceArticle>(TPDObject::CreateById<TpdBalanceArticle>(session, ndsLedger)).get());
        }
        auto doc = Doc<TpdFinMoneyDoc2Out>();
        doc->SetMolTgtId(cashier);
        doc->SetRateNds(20);
        doc->SetPsum(120);
        doc->Save();
        // Without a VAT article there is nothing to book the line on, so the call leaves the
        // document without lines and raises no error.
        doc->AddNdsLine(false);
        const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
        // Must stop the test on a mismatch, as the checks below read lines[0].
        ASSERT_EQ(lines.size(), articleSet ? 1 : 0);
        // The VAT line splits the 120 and does not add to it, so the cash sum is the same in both
        // rounds.
        EXPECT_DOUBLE_EQ(doc->SumInKassa(), -120);
        if (!articleSet)
            continue;
        EXPECT_DOUBLE_EQ(lines[0]->PsumOut(), 20);
        EXPECT_EQ(lines[0]->FinArticleID(), ndsArticle);
        EXPECT_EQ(lines[0]->FinBalanceID(), ndsLedger);
        EXPECT_TRUE(lines[0]->HasID()) << "the VAT line is saved";
        EXPECT_EQ(doc->LinesMode(), MoneyLinesMode::Normal);
        doc->AddNdsLine(false);
        EXPECT_EQ(doc->MoneyLines().size(), 1) << "a document with lines gets no second VAT line";
    }
}

TEST_F(MoneyDocBehaviourTest, CardPaymentCommissionPerLine)
{
    auto doc = Doc<TpdFinMoneyDoc2CrCheck>(1);
    doc->SetPsum(300);
    AddLine(doc.get(), 100.5);
    AddLine(doc.get(), 199.5);
    doc->SetBankCom(2);
    const QList<TpdFinMoneyLine2Org *> lines = doc->MoneyLines();
    // Each line carries its own share at 2 percent: 100.5 gives 2.01 and 199.5 gives 3.99. The
    // document's commission is their total, 6, and 300 - 6 = 294 is what comes in.
    EXPECT_DOUBLE_EQ(lines[0]->PsumBankPercent(), 2.01);
    EXPECT_DOUBLE_EQ(lines[1]->PsumBankPercent(), 3.99);
    EXPECT_DOUBLE_EQ(doc->PSumBankCom(), 6);
    EXPECT_DOUBLE_EQ(doc->PSumIn(), 294);
}

TEST_F(MoneyDocBehaviourTest, ReopenRefusedWhileTheCashierReportIsClosed)
{
    // The process name is not decoration: the refusal text below starts its description of the
    // report with it.
    auto *reportProcess = NewProcess(QStringLiteral("KO"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
    reportProcess->SetName(QStringLiteral("Отчет кассира"));
    reportProcess->Save();
    auto *process = NewProcess(QStringLiteral("PKO"), 0, QStringLiteral("TpdFinMoneyDoc2"), QString());
    const TObjectID line = KassirReport(80, 2, "2026-03-31", 0, 0, reportProcess->GetID());

    auto doc = Doc<TpdFinMoneyDoc2>();
    doc->SetFlowProcessInID(process->GetID());
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetPsum(10);
    doc->Save();
    // The status is set to closed by hand after Close, and the report line is attached only then,
    // so closing itself never meets the report.
    ASSERT_TRUE(doc->Close());
    doc->SetProcessStatusID(FlowStatus::Closed);
    doc->SetFinKassirLineId(line);
    doc->Save();
    try {
        doc->Open();
        // FAIL returns from the test, so the steps after the catch run only when the refusal
        // really came.
        FAIL() << "re-opened inside a closed cashier report";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Документ включен в Отчет кассира № 80 от 31.03.2026. Возобновление невозможно."));
    }
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);

    // The reports are read through their mapper, whose cache sees plain SQL
    // only after a commit.
    Exec(QStringLiteral("update fin_kassir_doc set status = 1 where fin_kassir_doc_id = 80"));
    // Without it the second Open would still see the report as closed and refuse again.
    session->Commit();
    doc->Open();
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    // No Save follows Open, so finding status 1 in the table shows that Open stores the new status
    // itself.
    EXPECT_EQ(
        Value(QStringLiteral("select status from fin_money_doc where money_doc_id = %1").arg(IDToStr(doc->GetID())))
            .toInt(),
        1);
    process->Free();
    reportProcess->Free();
}

TEST_F(MoneyDocBehaviourTest, CopyRecreatesLinesOfANonDistributingDocument)
{
    const TObjectID article = NewArticle(QStringLiteral("CP"));
    const TObjectID kassirLine = KassirReport(90, 2, "2026-03-31", 0);
    auto source = Doc<TpdFinMoneyDoc2>();
    // Not distributing is what makes the copy recreate its lines; a distributing plain document
    // gives a copy without any.
    source->SetDistrib(QStringLiteral("F"));
    source->SetPsum(70);
    auto *line = AddLine(source.get(), 70);
    line->SetFinArticleID(article);
    line->SetInfo(QStringLiteral("аренда"));
    line->SetPsumNds(5);
    source->SetFinKassirLineId(kassirLine);
    source->Save();

    auto copy = Doc<TpdFinMoneyDoc2>();
    // Stores the copy and its lines too: they are read back from the database below with no Save
    // in between.
    copy->CopyFrom(source.get());
    EXPECT_TRUE(copy->FinKassirLineId().isNull()) << "the copy never takes the cashier-report line";
    EXPECT_EQ(source->FinKassirLineId(), kassirLine) << "the source keeps its line";
    EXPECT_NE(copy->GetID(), source->GetID());
    TFWPtr<TpdFlowLineDatNumList> copied(
        TpdFlowLineDatNumList::CreateByDoc(session, TpdFinMoneyLine2Org::Class(), copy->GetID()));
    ASSERT_EQ(copied->GetCount(), 1);
    auto *back = static_cast<TpdFinMoneyLine2Org *>(copied->GetItem(0));
    EXPECT_DOUBLE_EQ(back->PsumIn(), 70);
    EXPECT_EQ(back->FinArticleID(), article);
    EXPECT_EQ(back->Info(), QStringLiteral("аренда"));
    EXPECT_DOUBLE_EQ(back->PsumNds(), 5);
    EXPECT_TRUE(back->StoredMoneyControlId().isNull());
    // Checks the source's row as well as its object, since the copy must not detach the stored
    // source from its cashier report.
    EXPECT_EQ(Value(QStringLiteral("select fin_kassir_line_id from fin_money_doc where money_doc_id = %1")
                        .arg(IDToStr(source->GetID())))
                  .toInt(),
              90);
}
