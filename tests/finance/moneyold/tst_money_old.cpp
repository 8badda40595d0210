// First-kind money documents: the change rules of the header and the lines,
// closing and re-opening with contract sums and debt records, the refusals
// to delete, and the print texts of a cash order.

#include "money_old_fixture.h"

#include "fw_errors.h"
#include "moneyold/fin_avans_report.h"
#include "orgs/fin_bank_serv.h"
#include "shell_session.h"

#include <cmath>

namespace {

// Runs the action and returns the text of the std::exception it throws, or an empty string when it
// throws none. Comparing the result with QString() therefore means that the action went through.
// The text is read as UTF-8 because the messages are partly Cyrillic.
QString Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

} // namespace

// Each case gets a fresh statement in BYN dated 10.03.2026, applies one change and checks what the
// setters derived from it. Nothing is saved, so the rules have to work on the document in memory.
TEST_F(MoneyOldTest, HeaderRulesFollowTheChangedValue)
{
    struct Case
    {
        const char *name;
        std::function<void(TpdFinMoneyDoc *)> change;
        std::function<void(TpdFinMoneyDoc *)> check;
    };
    const TObjectID usdAccount = ownUsd;
    const TObjectID pdr = department;
    const TObjectID person = cashier;
    const Case cases[] = {
        {"VAT is contained in the sum",
         [](TpdFinMoneyDoc *d) {
             // The tax is taken out of the gross sum: 120 * 20 / (100 + 20) = 20.
             d->SetRateNds(20);
             d->SetPsum(120);
         },
         [](TpdFinMoneyDoc *d) { EXPECT_DOUBLE_EQ(d->PsumNds(), 20); }},
        {"VAT follows the rate",
         [](TpdFinMoneyDoc *d) {
             // The same rule with the setters in the opposite order: 110 * 10 / (100 + 10) = 10.
             // Either setter must recompute the tax.
             d->SetPsum(110);
             d->SetRateNds(10);
         },
         [](TpdFinMoneyDoc *d) { EXPECT_DOUBLE_EQ(d->PsumNds(), 10); }},
        {"a negative date is stored as 0", [](TpdFinMoneyDoc *d) { d->SetDat(TDateTime(-5)); },
         [](TpdFinMoneyDoc *d) { EXPECT_EQ(d->Dat(), TDateTime()); }},
        {"the rate is taken on the posting date",
         [](TpdFinMoneyDoc *d) {
             d->SetCurrencyId(USD);
             // The document date stays 10.03, where the rate is 3.2, so a rate of 3.4 can only
             // come from the posting date.
             d->SetDatWire(Day(2026, 4, 2));
         },
         [](TpdFinMoneyDoc *d) {
             EXPECT_DOUBLE_EQ(d->Course(), 3.4);
             d->SetPsum(10);
             // The rouble amount is the sum times the rate: 10 * 3.4 = 34.
             EXPECT_DOUBLE_EQ(d->PSumNDE(), 34);
         }},
        {"the own account gives its currency and rate", [&](TpdFinMoneyDoc *d) { d->SetBankAccId(usdAccount); },
         [](TpdFinMoneyDoc *d) {
             EXPECT_EQ(d->CurrencyId(), USD);
             // The currency changes together with the account, and the rate is that of the
             // unchanged posting date 10.03.
             EXPECT_DOUBLE_EQ(d->Course(), 3.2);
         }},
        {"the own account by its number", [](TpdFinMoneyDoc *d) { d->SetBankAccDB(QStringLiteral("3012000000840")); },
         [&](TpdFinMoneyDoc *d) {
             EXPECT_EQ(d->BankAccId(), usdAccount);
             EXPECT_EQ(d->AccCurrency(), QStringLiteral("USD"));
         }},
        {"a person by personnel number in the source department",
         [&](TpdFinMoneyDoc *d) {
             // The department has to be set before the personnel number, because the number is
             // looked up inside it. No target department is set, so the same number 17 finds
             // nobody on the target side.
             d->SetPdrSrcId(pdr);
             d->SetMolSrcName(QStringLiteral("17"));
             d->SetMolTgtName(QStringLiteral("17"));
         },
         [&](TpdFinMoneyDoc *d) {
             EXPECT_EQ(d->MolSrcId(), person);
             EXPECT_TRUE(d->MolTgtId().isNull()) << "the target department differs";
             // An empty name removes the person.
             d->SetMolSrcName(QString());
             EXPECT_TRUE(d->MolSrcId().isNull());
         }},
        {"the status text sets the index",
         [](TpdFinMoneyDoc *d) { d->SetStatusMolTgtText(QStringLiteral("под отчёт")); },
         [](TpdFinMoneyDoc *d) {
             EXPECT_DOUBLE_EQ(d->MolTgtStatus(), 1);
             EXPECT_EQ(d->StatusMolTgtText(), QStringLiteral("под отчёт"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = OldDoc<TpdBank>();
        c.change(doc.get());
        c.check(doc.get());
    }
}

TEST_F(MoneyOldTest, CashKindsPostOnTheirDateAndLoadingChangesNothing)
{
    // The cash kinds checked here carry their posting date along with the document date, while a
    // bank statement keeps the two apart.
    auto cash = OldDoc<TpdKassa>();
    cash->SetDat(Day(2026, 3, 20));
    EXPECT_EQ(cash->DatWire(), Day(2026, 3, 20));
    auto org = OldDoc<TpdKassaInOutOrg>();
    org->SetDat(Day(2026, 3, 21));
    EXPECT_EQ(org->DatWire(), Day(2026, 3, 21));
    EXPECT_EQ(org->SrcTgt(), org->Org()->Name());
    EXPECT_FALSE(org->SrcTgt().isEmpty());
    auto bank = OldDoc<TpdBank>();
    bank->SetDat(Day(2026, 3, 22));
    EXPECT_EQ(bank->DatWire(), Day(2026, 3, 10)) << "a statement keeps its own posting date";
    EXPECT_EQ(bank->SrcTgt(), QString());

    auto loading = MakeOwned(New<TpdBank>());
    // The loading flag switches off the rules in the setters, so that values read from the
    // database are not recalculated. Outside loading, the rate 20 and the sum 120 would give a VAT
    // of 20; here it stays 0.
    loading->SetLoading(true);
    loading->SetRateNds(20);
    loading->SetPsum(120);
    loading->SetCurrencyId(USD);
    loading->SetDatWire(Day(2026, 4, 2));
    loading->SetLoading(false);
    EXPECT_DOUBLE_EQ(loading->PsumNds(), 0);
    EXPECT_DOUBLE_EQ(loading->Course(), 3.4) << "the rate is read on first use";
}

TEST_F(MoneyOldTest, CounterpartyAccountNumberIsBoundAndFindsItsOrganisation)
{
    auto doc = OldDoc<TpdBank>();
    // The organisation is emptied so that the number alone has to find it; OldDoc had already
    // filled in the counterparty.
    doc->SetOrgId(TObjectID());
    doc->SetBankAccOrg(QStringLiteral("3012555550933"));
    EXPECT_EQ(doc->OrgId(), counterparty);
    EXPECT_EQ(doc->BankAccOrgId(), counterpartyByn);
    EXPECT_DOUBLE_EQ(doc->BankKodOrg(), 153001);
    EXPECT_EQ(doc->BankNameOrg(), QStringLiteral("Банк"));

    // A quote finds nothing and never breaks the statement.
    for (const QString &typed : {QStringLiteral("3012'555"), QStringLiteral("' or '1'='1"),
                                 QStringLiteral("x' union select 1 from rdb$database --")}) {
        auto other = OldDoc<TpdBank>();
        other->SetOrgId(TObjectID());
        EXPECT_NO_THROW(other->SetBankAccOrg(typed)) << typed.toStdString();
        EXPECT_TRUE(other->BankAccOrgId().isNull());
        EXPECT_TRUE(other->OrgId().isNull());
        // The typed text is kept although no account was found for it, so the user's input is not
        // lost.
        EXPECT_EQ(other->BankAccOrg(), typed);
    }

    // Emptying the number also drops the link to the account found earlier.
    doc->SetBankAccOrg(QString());
    EXPECT_TRUE(doc->BankAccOrgId().isNull());
}

TEST_F(MoneyOldTest, AnotherOrganisationClearsContractsAndAccounts)
{
    auto doc = OldDoc<TpdBank>();
    doc->SetBankAccOrgId(counterpartyByn);
    EXPECT_EQ(doc->BankAccOrg(), QStringLiteral("3012555550933"));
    auto *line = AddLine(doc.get(), 100, 0, contractByn);
    ASSERT_EQ(line->ContractId(), contractByn);
    // Contracts and accounts belong to one organisation, so a change of the header reaches down
    // into the lines and also empties the account number and bank code that came from the account.
    doc->SetOrgId(own);
    EXPECT_TRUE(line->ContractId().isNull());
    EXPECT_TRUE(doc->BankAccOrgId().isNull());
    EXPECT_EQ(doc->BankAccOrg(), QString());
    EXPECT_DOUBLE_EQ(doc->BankKodOrg(), 0);
}

// Checks the line's rate, amount in its own currency and VAT after one change at a time. The line
// rate says how many units of the document currency make one unit of the line currency, and the
// line amount is the entered sum divided by it.
TEST_F(MoneyOldTest, LineRulesTable)
{
    const TObjectID article = NewArticle(QStringLiteral("A1"));
    {
        // The article is stored on the dollar contract in advance; the checks after the loop
        // expect it to pass on to the line and the document.
        auto contract = Contract(contractUsd);
        contract->SetFinArticleID(article);
        contract->Save();
    }
    struct Case
    {
        const char *name;
        TObjectID docCurrency;
        TDateTime dat;
        std::function<void(TpdFinMoneyDocContract *)> change;
        double course, psumCur, psumNds;
    };
    const TObjectID usdContract = contractUsd;
    const Case cases[] = {
        {"a line in the document currency", BYN, Day(2026, 3, 10), [](TpdFinMoneyDocContract *l) { l->SetPsumIn(120); },
         1, 120, 0},
        {"a dollar line on a rouble document", BYN, Day(2026, 3, 10),
         [](TpdFinMoneyDocContract *l) {
             l->SetCurrencyID(USD);
             // 320 roubles / 3.2 = 100 dollars.
             l->SetPsumIn(320);
         },
         3.2, 100, 0},
        {"the contract gives its currency", BYN, Day(2026, 4, 2),
         [&](TpdFinMoneyDocContract *l) {
             l->SetContractId(usdContract);
             // The contract switches the line to dollars, and the outgoing side converts in the
             // same way as the incoming one: 340 / 3.4 = 100.
             l->SetPsumOut(340);
         },
         3.4, 100, 0},
        {"no rate of the document currency: no line amount", USD, Day(2026, 1, 5),
         [](TpdFinMoneyDocContract *l) {
             // The rate is 0 when it cannot be found. The amount then becomes 0 as well, instead
             // of the result of a division by zero.
             l->SetCurrencyID(BYN);
             l->SetPsumIn(50);
         },
         0, 0, 0},
        {"VAT of the line amount at the rate", BYN, Day(2026, 3, 10),
         [](TpdFinMoneyDocContract *l) {
             l->SetPsumIn(120);
             // Setting the rate adds the tax on top of the amount: 120 * 20 / 100 = 24. This
             // differs from the header, where the tax is contained in the sum.
             l->SetRateNDS(20);
         },
         1, 120, 24},
        {"VAT contained in the amount before the change", BYN, Day(2026, 3, 10),
         [](TpdFinMoneyDocContract *l) {
             l->SetPsumIn(120);
             l->SetRateNDS(20);
             // Assigning the amount again uses the contained form on the earlier value, 120 * 20 /
             // 120 = 20, while the line amount itself already follows the new 60.
             l->SetPsumIn(60);
         },
         1, 60, 20},
        {"a new rate converts the amount again", BYN, Day(2026, 3, 10),
         [](TpdFinMoneyDocContract *l) {
             l->SetPsumIn(100);
             // Assigning a rate by hand recalculates the line amount from the sum already entered:
             // 100 / 4 = 25.
             l->SetCourse(4);
         },
         4, 25, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = OldDoc<TpdBank>(c.docCurrency);
        // A statement keeps its posting date of 10.03 here, yet the April case expects 3.4. Line
        // rates therefore go by the document date, unlike the header rate, which goes by the
        // posting date.
        doc->SetDat(c.dat);
        // The line is appended directly instead of through AddLine, so that it has no
        // organisation, contract or sums from the helper when the case begins.
        auto *line = static_cast<TpdFinMoneyDocContract *>(doc->MoneyDocContractList()->Append());
        EXPECT_EQ(line->CurrencyID(), c.docCurrency) << "an appended line takes the document's currency";
        c.change(line);
        EXPECT_NEAR(line->Course(), c.course, 1e-9);
        EXPECT_NEAR(line->PSumCur(), c.psumCur, 1e-6);
        EXPECT_NEAR(line->PSumNDS(), c.psumNds, 1e-6);
    }
    auto doc = OldDoc<TpdBank>();
    auto *line = AddLine(doc.get(), 10, 0, contractUsd);
    EXPECT_EQ(line->FinArticleId(), article);
    // The document shows the article too, although it was set on neither the document nor the line
    // by hand.
    EXPECT_EQ(doc->FinArticleID(), article);
    EXPECT_EQ(doc->FinArticleShortName(), QStringLiteral("A1"));
    line->SetOrgID(own);
    EXPECT_TRUE(line->ContractId().isNull()) << "another organisation clears the contract";
}

TEST_F(MoneyOldTest, SavedLineTakesTheDocumentsOrganisationAndPostingDate)
{
    auto doc = OldDoc<TpdBank>();
    auto *kept = AddLine(doc.get(), 100, 0, contractByn);
    auto *other = AddLine(doc.get(), 50, 0, contractByn);
    // With the loading flag on, the new organisation does not clear the contract at once. That
    // leaves a mismatch between line and document for Save to settle.
    other->SetLoading(true);
    other->SetOrgID(own);
    other->SetLoading(false);
    // Differs from the document date 10.03, so the check on the line's date shows which of the two
    // it takes.
    doc->SetDatWire(Day(2026, 3, 12));
    doc->Save();
    EXPECT_EQ(kept->OrgID(), counterparty);
    EXPECT_EQ(kept->ContractId(), contractByn);
    EXPECT_EQ(kept->Dat(), Day(2026, 3, 12));
    EXPECT_EQ(kept->MoneyDocId(), doc->GetID());
    // Saving gives each line the header's organisation. The contract survives only where the line
    // already had that organisation, as the first line did.
    EXPECT_EQ(other->OrgID(), counterparty);
    EXPECT_TRUE(other->ContractId().isNull()) << "a line of another organisation loses its contract";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                        .arg(IDToStr(doc->GetID())))
                  .toInt(),
              2);
}

// The base line stands for kinds without debt records: it answers false to HasMoneyControl, and
// the three record functions throw a message naming the function a derived line has to define.
// Code that handles lines in general must ask HasMoneyControl first.
TEST_F(MoneyOldTest, BaseLineHasNoDebtRecord)
{
    auto line = MakeOwned(New<TpdFinMoneyDocContract>());
    EXPECT_FALSE(line->HasMoneyControl());
    EXPECT_EQ(Message([&] { line->GetMoneyControlIDValue(); }),
              QStringLiteral("The function GetMoneyControlIDValue must be defined"));
    EXPECT_EQ(Message([&] { line->GetMoneyControlValue(); }),
              QStringLiteral("The function GetMoneyControlValue must be defined"));
    EXPECT_EQ(Message([&] { line->FillMoneyControlID(TObjectID::fromInt(1)); }),
              QStringLiteral("The function FillMoneyControlID must be defined"));
    EXPECT_TRUE(line->CanChangeLine());
    auto source = MakeOwned(New<TpdBankSrcContract>());
    EXPECT_TRUE(source->HasMoneyControl());
    EXPECT_TRUE(source->ReservedTrue());
}

TEST_F(MoneyOldTest, ClosingMovesPaidTotalsInTheContractsCurrencyAndReopeningUndoesIt)
{
    auto doc = OldDoc<TpdBankSrc>();
    AddLine(doc.get(), 200, 0, contractByn);
    // A rouble line paying a dollar contract: 320 roubles are 100 dollars on 10.03.
    auto *usdLine = AddLine(doc.get(), 0, 320, contractUsd);
    // The contract had switched the line to dollars. Setting it back to roubles keeps the
    // contract, so closing has to convert between the line's currency and the contract's.
    usdLine->SetCurrencyID(BYN);
    ASSERT_EQ(usdLine->ContractId(), contractUsd);
    doc->Save();

    ASSERT_TRUE(doc->Close());
    EXPECT_DOUBLE_EQ(Contract(contractByn)->PSumOpl(), 200);
    // 320 / 3.2 = 100. An outgoing amount raises the paid total just as an incoming one does; the
    // direction shows in the debt record instead.
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumOpl(), 100);
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumAccount(), 0) << "the invoiced total stays";

    // Debt records: debit for the incoming line, credit for the outgoing one.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control where type_dk = 1 and contract_id = %1")
                        .arg(IDToStr(contractByn)))
                  .toInt(),
              1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control where type_dk = 2 and contract_id = %1 "
                                   "and currency_id = -933 and num_doc = '%2'")
                        .arg(IDToStr(contractUsd))
                        .arg(doc->Num()))
                  .toInt(),
              1);
    // Remembered so that the total can be compared after a full cycle of re-opening and closing.
    const int records = Value(QStringLiteral("select count(*) from money_control")).toInt();

    doc->Open();
    // Re-opening must take off exactly what closing added, in the contract's currency, or the
    // totals would drift with each cycle.
    EXPECT_DOUBLE_EQ(Contract(contractByn)->PSumOpl(), 0);
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumOpl(), 0);
    ASSERT_TRUE(doc->Close());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from money_control")).toInt(), records)
        << "closing again makes no second record";
    // The second closing starts again from 0 and reaches the same 100, not 200.
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumOpl(), 100);
}

TEST_F(MoneyOldTest, DollarLineOnDollarContractMovesItsDollarAmount)
{
    auto doc = OldDoc<TpdBank>();
    auto *line = AddLine(doc.get(), 640, 0, contractUsd);
    // The line took the dollars from its contract, although the document is in roubles.
    ASSERT_EQ(line->CurrencyID(), USD);
    // 640 / 3.2 = 200.
    EXPECT_DOUBLE_EQ(line->PSumCur(), 200);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumOpl(), 200) << "the line amount, not the rouble amount";
    doc->Open();
    EXPECT_DOUBLE_EQ(Contract(contractUsd)->PSumOpl(), 0);
}

TEST_F(MoneyOldTest, ClosingRefusesALineWithoutAmount)
{
    auto doc = OldDoc<TpdBankSrc>();
    AddLine(doc.get(), 100, 0, contractByn);
    // Both sides are 0. The valid line stands before it, so a closing that booked line by line and
    // then stopped would leave 100 on the contract.
    AddLine(doc.get(), 0, 0, contractByn);
    doc->Save();
    EXPECT_EQ(Message([&] { doc->Close(); }), QStringLiteral("Не введено суммы"));
    // A refused closing must leave no trace, not even of the line that was in order.
    EXPECT_DOUBLE_EQ(Contract(contractByn)->PSumOpl(), 0);
}

TEST_F(MoneyOldTest, DebtRecordBindsContractAndRest)
{
    auto doc = OldDoc<TpdBankSrc>();
    auto *line = AddLine<TpdBankSrcContract>(doc.get(), 100, 0, contractByn);
    doc->Save();
    // Makes the debt record directly, without closing the document, so the contract's paid total
    // plays no part here.
    line->CreateMoneyControl();
    const TObjectID record = line->MoneyControlId();
    ASSERT_FALSE(record.isNull());

    auto other = OldDoc<TpdBankSrc>();
    auto *bound = AddLine<TpdBankSrcContract>(other.get(), 10);
    // Binding to a record brings its contract along, and the record's amount becomes readable
    // through the line.
    bound->SetMoneyControlId(record);
    EXPECT_EQ(bound->ContractId(), contractByn);
    // This is the 100 of the record, not the 10 entered on the line itself.
    EXPECT_DOUBLE_EQ(bound->PsumMoneyControlIn(), 100);
    EXPECT_DOUBLE_EQ(bound->SumSrc(), 100);
    // The list below is read from the database, so the second line must be stored first.
    other->Save();
    TFWPtr<TpdFinMoneyDocContractList> payments(
        TpdFinMoneyDocContractList::CreateOfMoneyControl(session, TObjectID(), record));
    // Both the line that created the record and the one bound to it later count as its payments.
    ASSERT_EQ(payments->GetCount(), 2);
    EXPECT_EQ(payments->Item(0)->GetID(), bound->GetID()) << "newest first";
}

// A line may not change when its contract has payment kind 1 or when its debt record continues
// another record. One such line is enough to refuse the deletion of the whole document.
TEST_F(MoneyOldTest, DeletionIsRefusedWhileALineMayNotChange)
{
    const TObjectID paidByKind1 = NewContract(3, BYN, 1);
    struct Case
    {
        const char *name;
        TObjectID contract;
        bool continues;
        bool refused;
    };
    const Case cases[] = {
        {"a plain debt record", contractByn, false, false},
        {"a contract paid by kind 1", paidByKind1, false, true},
        {"a record continuing another", contractByn, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = OldDoc<TpdBankSrc>();
        auto *line = AddLine<TpdBankSrcContract>(doc.get(), 100, 0, c.contract);
        doc->Save();
        line->CreateMoneyControl();
        if (c.continues) {
            auto parent = MakeOwned(New<TpdMoneyControl>());
            parent->SetOrgID(counterparty);
            parent->Save();
            // The parent is set through a separately loaded record and saved, so the change exists
            // in the database and not in the line held above.
            auto record = MakeOwned(TPDObject::CreateById<TpdMoneyControl>(session, line->MoneyControlId()));
            record->SetParentID(parent->GetID());
            record->Save();
        }
        // The document is loaded anew, which makes the check work on the stored record, including
        // a parent added just before.
        auto stored = MakeOwned(New<TpdBankSrc>());
        stored->Load(doc->GetID());
        EXPECT_EQ(stored->MoneyDocContractList()->Item(0)->CanChangeLine(), !c.refused);
        const QString message = Message([&] { stored->Delete(); });
        if (c.refused) {
            // The line is still in its table after the refusal, so nothing was removed before the
            // check.
            EXPECT_EQ(message, QStringLiteral("Документ содержит нередактируемые линии\nУдаление невозможно"));
            EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = %1")
                                .arg(IDToStr(doc->GetID())))
                          .toInt(),
                      1);
        } else {
            // An empty message means that Delete threw nothing.
            EXPECT_EQ(message, QString());
        }
    }
}

TEST_F(MoneyOldTest, StatementWritesTurnoversAndDeletingRemovesThemFirst)
{
    auto doc = OldDoc<TpdBank>();
    doc->SetBankAccId(ownByn);
    AddLine(doc.get(), 100);
    AddLine(doc.get(), 0, 40);
    // A line with neither amount; RemoveEmptyLines must drop this one and keep the lines that have
    // one side filled.
    AddLine(doc.get(), 0, 0);
    doc->RemoveEmptyLines();
    EXPECT_EQ(doc->MoneyDocContractList()->GetCount(), 2);
    doc->Save();
    doc->WriteMoneyOborot();
    // The shared tail of the queries below, which narrows them to this document's turnovers.
    const QString ofDoc = QStringLiteral(" from fin_money_oborot where doc_id = %1").arg(IDToStr(doc->GetID()));
    EXPECT_EQ(Value(QStringLiteral("select count(*)") + ofDoc +
                    QStringLiteral(" and pr_oborot = 1 and bank_racc_id = ") + IDToStr(ownByn))
                  .toInt(),
              2);
    // 100 in - 40 out = 60, so each line wrote its amount on its own side.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("select sum(psum_in) - sum(psum_out)") + ofDoc).toDouble(), 60);
    // Each line remembers its turnover record. That link is what lets the second WriteMoneyOborot
    // below keep the count at 2 instead of adding two more rows.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_oborot_id is not null and "
                                   "money_doc_id = ") +
                    IDToStr(doc->GetID()))
                  .toInt(),
              2);
    doc->WriteMoneyOborot();
    EXPECT_EQ(Value(QStringLiteral("select count(*)") + ofDoc).toInt(), 2) << "the lines keep their records";

    // Kept apart because the checks after the deletion still need the id.
    const TObjectID id = doc->GetID();
    auto stored = MakeOwned(New<TpdBank>());
    // The turnovers were written by another object, so the loaded document has to find them
    // through the database before it can delete them.
    stored->Load(id);
    EXPECT_EQ(stored->MoneyOborotList()->GetCount(), 2);
    stored->Delete();
    EXPECT_EQ(Value(QStringLiteral("select count(*)") + ofDoc).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + IDToStr(id))
                  .toInt(),
              0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = ") + IDToStr(id)).toInt(),
              0);
}

TEST_F(MoneyOldTest, CopyTakesNewNumberAndCopiesOfTheLines)
{
    auto doc = OldDoc<TpdBank>();
    // A fixed number, so that the copy's own number can be compared with it.
    doc->SetNum(7);
    AddLine(doc.get(), 100, 0, contractByn);
    doc->Save();
    // Gives the source line a turnover record. The copied line must not share it, or both
    // documents would stand behind one row.
    doc->WriteMoneyOborot();

    auto copy = MakeOwned(New<TpdBank>());
    copy->CopyFrom(doc.get());
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_NE(copy->Num(), 7);
    ASSERT_EQ(copy->MoneyDocContractList()->GetCount(), 1);
    TpdFinMoneyDocContract *line = copy->MoneyDocContractList()->Item(0);
    EXPECT_TRUE(line->MoneyOborotID().isNull());
    EXPECT_DOUBLE_EQ(line->PsumIn(), 100);
    EXPECT_EQ(line->ContractId(), contractByn);
    // The copied line belongs to the new document once that is saved.
    copy->Save();
    EXPECT_EQ(line->MoneyDocId(), copy->GetID());
    EXPECT_EQ(copy->GetDocCaption(), QStringLiteral("№ %1 от 10.03.2026").arg(copy->Num()));
}

TEST_F(MoneyOldTest, CashOrderGetsTheOnlyCashAccountAndPrintsItsTexts)
{
    auto order = OldDoc<TpdKassaDKOrder>();
    EXPECT_EQ(order->BalanceArticleId(), cashLedger) << "the only account bound to a cash service";
    // No line exists yet, so there is no opposite account; it is taken from the lines further
    // down.
    EXPECT_EQ(order->BalanceArticleCorrespondent(), nullptr);
    order->SetRateNds(20);
    // The contained VAT is 120 * 20 / 120 = 20, which the amounts in words below rely on.
    order->SetPsum(120);
    const TObjectID plain = NewContract(5, BYN);
    auto *first = AddLine<TpdKassaDKContract>(order.get(), 100, 0, plain);
    // An appendix to the first contract. Its existence also turns contractByn into a contract with
    // appendices, which is checked below.
    const TObjectID appendix = NewContract(4, BYN, 0, contractByn);
    AddLine<TpdKassaDKContract>(order.get(), 20, 0, appendix);
    const TObjectID ledger = NewLedger(QStringLiteral("62"));
    first->SetBalanceArticleKod(QStringLiteral("62"));
    EXPECT_EQ(first->BalanceArticleId(), ledger);
    first->SetBalanceArticleKod(QStringLiteral("нет такого"));
    EXPECT_EQ(first->BalanceArticleId(), ledger) << "an unknown code is ignored";

    const QString names =
        first->ContractName() + QStringLiteral("; ") + order->MoneyDocContractList()->Item(1)->ContractName();
    // The basis text joins the contract names of the lines in their order with "; ".
    EXPECT_EQ(order->Osnovanie(), names);
    EXPECT_TRUE(first->ContractName().startsWith(QStringLiteral("Дог. № 5 от 05.01.2026")))
        << first->ContractName().toStdString();
    // An appendix names itself first and then the contract it belongs to.
    EXPECT_EQ(order->MoneyDocContractList()->Item(1)->ContractName(),
              QStringLiteral("Прил. № 4 от 04.01.2026 00:00:00 Дог. № 1 от 01.01.2026 00:00:00"));
    auto group = MakeOwned(New<TpdFinMoneyDocContract>());
    group->SetContractId(contractByn);
    EXPECT_EQ(group->ContractName(), QStringLiteral("Дог. № 1 от 01.01.2026 00:00:00")) << "a contract with appendices";
    EXPECT_EQ(order->CurrencyWholeName(), order->Currency()->Name());
    EXPECT_EQ(order->PSumPropis(), order->Currency()->SumInWords(120, false, false, QString(), true));
    // The sum in words with VAT adds the tax to the document sum: 120 + 20 = 140.
    EXPECT_EQ(order->PSumWithNDSPropis(), order->Currency()->SumInWords(140, false, false, QString(), true));
    EXPECT_FALSE(order->PSumPropis().isEmpty());
    // The month is in the genitive, as it stands after a day number in a Russian date.
    EXPECT_EQ(order->MonthPropis(), QStringLiteral("марта"));
    order->SetDat(Day(2026, 12, 1));
    EXPECT_EQ(order->MonthPropis(), QStringLiteral("декабря"));
    ASSERT_NE(order->BalanceArticleCorrespondent(), nullptr);
    // Found through the first line, which is the one holding account 62.
    EXPECT_EQ(order->BalanceArticleCorrespondent()->GetID(), ledger);
}

TEST_F(MoneyOldTest, FailedDeleteLeavesLinesAndTurnovers)
{
    auto doc = OldDoc<TpdBank>();
    doc->SetBankAccId(ownByn);
    AddLine(doc.get(), 100);
    doc->Save();
    doc->WriteMoneyOborot();
    const QString id = IDToStr(doc->GetID());
    // Another document continues this one: the header may not go.
    Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, money_doc_parent_id) values (99001, %1)").arg(id));
    // Commits the setup first, so that a rollback by the failing deletion cannot take the second
    // document away with its own changes.
    session->Commit();
    auto stored = MakeOwned(New<TpdBank>());
    stored->Load(doc->GetID());
    // The parent reference in the other document blocks the header row. The deletion has to be one
    // unit: the lines and turnovers of this document must still be there afterwards.
    EXPECT_THROW(stored->Delete(), std::exception);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + id).toInt(),
              1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_oborot where doc_id = ") + id).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = ") + id).toInt(), 1);
}

TEST_F(MoneyOldTest, StatementAccountCodeIsLookedUpAmongItsBankAccountsAccounts)
{
    const TObjectID bankLedger = NewLedger(QStringLiteral("51"));
    // Exists as an account but no service ties it to the bank account, so it must not be accepted.
    NewLedger(QStringLiteral("52"));
    auto *service = New<TpdBankServ>();
    service->SetKod(QStringLiteral("B1"));
    service->SetOrgID(own);
    // The service is the link between the statement's bank account and ledger 51; the code typed
    // on the statement is searched through it.
    service->SetBankAccId(ownByn);
    service->SetBalanceArticleId(bankLedger);
    service->Save();
    auto doc = OldDoc<TpdBankDK>();
    // The bank account has to be set before the code, because it decides which accounts may match.
    doc->SetBankAccId(ownByn);
    doc->SetBalanceArticleKod(QStringLiteral("51"));
    EXPECT_EQ(doc->BalanceArticleId(), bankLedger);
    doc->SetBalanceArticleKod(QStringLiteral("52"));
    EXPECT_EQ(doc->BalanceArticleId(), bankLedger) << "an account the bank account does not book on is ignored";
    doc->SetBalanceArticleKod(QString());
    EXPECT_TRUE(doc->BalanceArticleId().isNull());
}

TEST_F(MoneyOldTest, DerivedSumsOfDocumentAndLines)
{
    auto doc = OldDoc<TpdBank>(USD);
    doc->SetPsum(500);
    auto *usd = AddLine(doc.get(), 300);
    auto *byn = AddLine(doc.get(), 0, 64);
    byn->SetCurrencyID(BYN);
    // One rouble costs 1 / 3.2 = 0.3125 dollars, so the line amount below is 64 / 0.3125 = 204.8.
    EXPECT_NEAR(byn->Course(), 1 / 3.2, 1e-12);
    EXPECT_NEAR(byn->PSumCur(), 204.8, 1e-9);
    EXPECT_DOUBLE_EQ(doc->PSumDocMinusPSumLinesIn(), 200);
    // The entered sums are subtracted without conversion: 500 - 300 = 200 for the incoming side
    // and 500 - 64 = 436 for the outgoing one.
    EXPECT_DOUBLE_EQ(doc->PSumDocMinusPSumLinesOut(), 436);
    EXPECT_DOUBLE_EQ(doc->PSumNDE(), 1600);
    // 0.3125 * 204.8 / 3.2 = 20.
    EXPECT_NEAR(byn->PSumCurReport(), 20, 1e-9) << "rate times line amount over the document rate";
    // The line amount times the document rate: 204.8 * 3.2 = 655.36.
    EXPECT_NEAR(byn->PSumInCurRep(), 655.36, 1e-6);
    EXPECT_DOUBLE_EQ(usd->PSumInOut(), 300);
    EXPECT_EQ(usd->DocOrgID(), counterparty);

    TpdFinMoneyDocContractList *lines = doc->MoneyDocContractList();
    EXPECT_DOUBLE_EQ(SumContractLinesPsumIn(lines), 300);
    EXPECT_DOUBLE_EQ(SumContractLinesPsumOut(lines), 64);
    // Adds the lines in their own currencies: 300 + 204.8 = 504.8.
    EXPECT_NEAR(SumContractLinesPSumCur(lines), 504.8, 1e-9);
    TpdFinMoneyDoc::SetPsumFromContractLines(doc.get());
    EXPECT_DOUBLE_EQ(doc->Psum(), 300);
    // With the incoming total at 0, the same call has to fall back to the outgoing side.
    usd->SetPsumIn(0);
    TpdFinMoneyDoc::SetPsumFromContractLines(doc.get());
    EXPECT_DOUBLE_EQ(doc->Psum(), 64) << "without incoming amounts the outgoing total";

    doc->SetBankAccId(ownUsd);
    doc->Save();
    // The line has a turnover id only after this call, and the search below goes by that id.
    doc->WriteMoneyOborot();
    TFWPtr<TpdFinMoneyDocContractList> found(TpdFinMoneyDocContractList::CreateByOborot(session, byn->MoneyOborotID()));
    ASSERT_EQ(found->GetCount(), 1);
    EXPECT_EQ(found->Item(0)->GetID(), byn->GetID());
}

TEST_F(MoneyOldTest, KindsCarryTheirCaptionsAndRevisions)
{
    EXPECT_EQ(TpdFinMoneyDoc::Class().GetClassCaption(), QStringLiteral("Банковская выписка"));
    EXPECT_EQ(TpdBankDK::Class().GetClassCaption(), TpdBankSrc::Class().GetClassCaption());
    EXPECT_EQ(TpdFinKassa::Class().GetClassCaption(), QStringLiteral("Зарплата"));
    EXPECT_EQ(TpdKassaDKContract::Class().GetClassCaption(), QStringLiteral("Линия кассовых операций"));
    EXPECT_EQ(TpdBankSrc::Class().GetRevision(), QString());
    EXPECT_EQ(TpdBankDK::Class().GetRevision(), QString());
    // A revision is built along the class chain: the parent's text followed by the class's own
    // part. The two kinds above return an empty text instead.
    EXPECT_EQ(TpdBank::Class().GetRevision(),
              TpdFinMoneyDoc::Class().GetRevision() + QStringLiteral(".$Revision:1.0$"));
    EXPECT_EQ(TpdFinMoneyDoc::Class().GetRevision(),
              TpdFlowDoc::Class().GetRevision() + QStringLiteral(".$Revision:1.1$"));
    // The caption is also found by the class name as text, without naming the type in code.
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdKassaInOutOrg")), QStringLiteral("Касса пост. выб. орг."));
}

TEST_F(MoneyOldTest, WorkingPeriodBoundsTheDates)
{
    EXPECT_TRUE(IsDateInWorkPeriod(Day(1990, 1, 1))) << "no period: open";
    // Both ends belong to the period: 1 and 31 March are inside, while the days next to them are
    // outside.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_FALSE(IsDateInWorkPeriod(Day(2026, 2, 28)));
    EXPECT_TRUE(IsDateInWorkPeriod(Day(2026, 3, 1)));
    EXPECT_TRUE(IsDateInWorkPeriod(Day(2026, 3, 31)));
    EXPECT_FALSE(IsDateInWorkPeriod(Day(2026, 4, 1)));
    SetDateWPeriod(Day(2026, 3, 1), TDateTime());
    EXPECT_TRUE(IsDateInWorkPeriod(Day(2090, 4, 1))) << "an unset end is open";
    // The period is set through free functions and outlives this test, so it is opened again;
    // otherwise later tests would run inside March 2026.
    SetDateWPeriod(TDateTime(), TDateTime());
}

// Runs the listed kinds through the whole life of a document with a contract line. All of them use
// the same contract, so re-opening must bring its paid total back to 0 before the next kind
// expects exactly 50.
TEST_F(MoneyOldTest, EveryKindIsMadeClosedReopenedAndDeleted)
{
    for (const TPDClass *kind : {&TpdFinKassa::Class(), &TpdKassa::Class(), &TpdKassaDK::Class(),
                                 &TpdKassaDKOrder::Class(), &TpdKassaInOutOrg::Class(), &TpdBank::Class(),
                                 &TpdBankDK::Class(), &TpdAvansReport::Class(), &TpdAvansReportNew::Class()}) {
        SCOPED_TRACE(kind->ClassName().toStdString());
        // The class object creates the document, so its type is known at run time only. The
        // static_cast requires each listed kind to derive from TpdFinMoneyDoc.
        TFWPtr<TpdFinMoneyDoc> doc(static_cast<TpdFinMoneyDoc *>(kind->Create(session)));
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetCurrencyId(BYN);
        doc->SetOrgId(counterparty);
        // The default base line type is used here, because the real line class differs between the
        // kinds.
        AddLine(doc.get(), 50, 0, contractByn);
        doc->Save();
        ASSERT_TRUE(doc->Close());
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
        EXPECT_DOUBLE_EQ(Contract(contractByn)->PSumOpl(), 50);
        doc->Open();
        EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
        EXPECT_DOUBLE_EQ(Contract(contractByn)->PSumOpl(), 0);
        const QString id = IDToStr(doc->GetID());
        // Deletion works on a copy loaded through the class object, so loading by id is checked
        // for each kind as well.
        TFWPtr<TpdFinMoneyDoc> stored(static_cast<TpdFinMoneyDoc *>(kind->CreateById(session, doc->GetID())));
        stored->Delete();
        EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = ") + id).toInt(), 0);
        EXPECT_EQ(
            Value(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") + id).toInt(), 0);
    }
}
