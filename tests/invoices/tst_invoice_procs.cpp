// The close and open procedures of invoices run by the flow engine: the
// debt record, the contract's invoiced sum counted once, the date check, a
// refusal rolling back, and a paid invoice re-opening with a warning.

#include "invoices_fixture.h"

#include "money/fin_money_control.h"
#include "proformas/inv_proforma.h"

namespace {

// A procedure after the ones under test that refuses the close.
bool RefuseClose(TpdFlowDoc *, bool &, TObjectID)
{
    // Thrown as an exception instead of being reported through the bool reference, so the refusal
    // leaves Close as an error. The text is what the refusal row below compares with.
    throw Exception(QStringLiteral("Отказ"));
}

// Adds to the shared fixture a refusing close procedure, a ready saved invoice and a way to look
// at the stored copy of a document.
class InvoiceProcsTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        // The factory is a single instance that outlives each test, while SetUp runs before every
        // one of them.
        TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
        // A negative index means the name is not known yet. Without this check the same name would
        // be registered again for each test.
        if (factory->IndexOf(QStringLiteral("TestRefusal")) < 0)
            factory->RegisterProc(QStringLiteral("TestRefusal"), &RefuseClose);
    }

    // A saved invoice of 100 + 20 VAT in the process.
    template<class T>
    TFWPtr<T> SavedInvoice(TObjectID process, TObjectID contract = TObjectID(), TObjectID currency = BYN)
    {
        // The line is added before RecalcTotals and the totals are computed before Save, so the
        // stored invoice already carries 100 + 20 = 120, the sum the tests below count on.
        auto account = Invoice<T>(process, contract, currency);
        AddLine(account.get(), 1, 100, 20, articleA);
        account->RecalcTotals();
        account->Save();
        return account;
    }

    // Builds a second object from the stored row. Comparing with it shows what reached the
    // database, which the fields of the object under test cannot show.
    template<class T>
    TFWPtr<T> Reread(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<T>(session, id));
    }
};

} // namespace

TEST_F(InvoiceProcsTest, RegistrationsCarryCaptionClassAndRevision)
{
    // One row per registered procedure. A null pdClass means that the class is not compared for
    // that row.
    struct Case
    {
        TFlowProcFactory *factory;
        const char *name;
        const char *caption;
        const TPDClass *pdClass;
        const char *revision;
    };
    // The names are the keys by which processes refer to the procedures, and the captions are
    // compared letter for letter, so a change to either in the module has to be repeated here.
    const Case cases[] = {
        {TFlowCloseFactory::Instance(), "CloseEntAccount", "Поставить на баланс кредитора", &TpdFinAccount::Class(),
         "$Revision:1.5$"},
        {TFlowCloseFactory::Instance(), "CloseAccountSale", "Поставить на баланс дебетора", &TpdFinAccountSale::Class(),
         "$Revision:1.5$"},
        {TFlowCloseFactory::Instance(), "CloseChek", "Проверить даты", &TpdFinAccount::Class(), "$Revision:1.5$"},
        {TFlowOpenFactory::Instance(), "OpenEntAccount", "Снять с баланса", &TpdFinAccount::Class(), "$Revision:1.2$"},
        {TFlowExportFactory::Instance(), "ExportAccount", "П/Д по счету поставщика", &TpdFinAccount::Class(),
         "$Revision:1.3$"},
        {TFlowExportFactory::Instance(), "ExportAccountSale", "П/Д по счету клиенту", &TpdFinAccountSale::Class(),
         "$Revision:1.3$"},
        {TFlowCloseFactory::Instance(), "CloseProforma", "Поставить на баланс", &TpdFinProforma::Class(),
         "$Revision:1.5$"},
        {TFlowOpenFactory::Instance(), "OpenProforma", "Снять с баланса", &TpdFinProforma::Class(), "$Revision:1.2$"},
        {TFlowExportFactory::Instance(), "ExportAccountSaleFromProforma", "Создание счета из проформы",
         &TpdFinProforma::Class(), "$Revision:1.3$"},
        // The inventory document's class is the one registered when the module started.
        {TFlowCloseFactory::Instance(), "CloseTmcDoc", "Поставить на баланс", nullptr, "$Revision:1.0$"},
        {TFlowCloseFactory::Instance(), "FillBalanceArticle", "Заполнить бух. счет", nullptr, "$Revision:1.0$"},
    };
    for (const Case &c : cases) {
        const int index = c.factory->IndexOf(QString::fromLatin1(c.name));
        // Stops the test here, because Item(index) below must not be reached with a negative
        // index.
        ASSERT_GE(index, 0) << c.name;
        EXPECT_EQ(c.factory->Item(index)->Caption, QString::fromUtf8(c.caption)) << c.name;
        if (c.pdClass)
            EXPECT_EQ(c.factory->Item(index)->PDClass, c.pdClass) << c.name;
        EXPECT_EQ(c.factory->Item(index)->Revision, QString::fromLatin1(c.revision)) << c.name;
    }
}

// Either kind of invoice puts its total on the contract once, whatever its
// debt side, and re-opening takes back exactly that.
TEST_F(InvoiceProcsTest, CloseBooksTheDebtAndCountsTheInvoiceOnceOnItsContract)
{
    // The flag picks both the invoice class and the class its process is made for. The record text
    // holds only the beginning of the expected debt record, the type and the signed sum.
    struct Case
    {
        bool issued;
        const char *close;
        const char *record;
    };
    // The same 120 is booked as type 2 with a plus for the supplier's invoice and as type 1 with a
    // minus for the issued one. The contract check below expects +120 for both, so the sign of the
    // debt must not leak into the contract's sum.
    const Case cases[] = {
        {false, "CloseEntAccount", "2:120"},
        {true, "CloseAccountSale", "1:-120"},
    };
    for (const Case &c : cases) {
        // The date check stands before the booking, and one open procedure, OpenEntAccount, serves
        // both kinds of invoice.
        const TObjectID process =
            InvoiceProcess(c.issued ? "TpdFinAccountSale" : "TpdFinAccountBy",
                           {{fekClose, "CloseChek"}, {fekClose, c.close}, {fekOpen, "OpenEntAccount"}});
        // Read again for each row, since both rows use the same contract.
        const double before = ContractSum(contractByn);
        // Both branches of the conditional need one pointer type, hence the cast to the base
        // class. release() gives up the ownership of the temporary pointer, and account takes it
        // over.
        TFWPtr<TpdFinAccount> account(
            c.issued ? static_cast<TpdFinAccount *>(SavedInvoice<TpdFinAccountSale>(process, contractByn).release())
                     : SavedInvoice<TpdFinAccountBy>(process, contractByn).release());
        ASSERT_TRUE(account->Close()) << c.close;
        account->Save();
        // For the first row the full text is "2:120", then the contract, the counterparty and 15.
        // The last three parts are the same for both kinds of invoice.
        EXPECT_EQ(Record(account->MoneyControlID()),
                  QString::fromLatin1(c.record) +
                      QStringLiteral(":%1:%2:15").arg(IDToStr(contractByn), IDToStr(counterparty)))
            << c.close;
        EXPECT_DOUBLE_EQ(ContractSum(contractByn), before + 120) << c.close;

        // Counted after the close, so that one record fewer after Open means the invoice's own
        // record is gone and no other was touched.
        const int records = Records();
        account->Open();
        EXPECT_TRUE(account->MoneyControlID().isNull()) << c.close;
        EXPECT_EQ(Records(), records - 1) << c.close;
        EXPECT_DOUBLE_EQ(ContractSum(contractByn), before) << c.close;
        // An unpaid invoice re-opens silently; the warning belongs to the paid case tested further
        // down.
        EXPECT_TRUE(hints.isEmpty()) << hints.join(QLatin1Char('\n')).toStdString();
    }
}

// A contract in another currency receives the total times the cross rate
// on the registration date.
TEST_F(InvoiceProcsTest, AContractInAnotherCurrencyTakesTheCrossRate)
{
    // The process has no open procedure, yet the sum is expected back at zero after Open. Taking
    // the invoice off the contract therefore must not depend on OpenEntAccount being entered.
    const TObjectID process = InvoiceProcess("TpdFinAccountBy", {{fekClose, "CloseEntAccount"}});
    // The contract's organisation has to be the invoice's counterparty, or the close would be
    // refused for a mismatch, as the last row of the refusals test shows.
    Exec(QStringLiteral("update fin_contract set org_kontr_id = %1 where contract_id = %2")
             .arg(IDToStr(counterparty), IDToStr(contractUsd)));
    auto account = SavedInvoice<TpdFinAccountBy>(process, contractUsd);
    // The rate is asked from the contract's currency against the invoice's. The day must match the
    // registration date the invoice gets from the fixture.
    const double cross = Contract(contractUsd)->Currency()->GetCrossCourse(account->Currency(), 2, Day(2026, 3, 12));
    ASSERT_TRUE(account->Close());
    // Compared with the bare product and not with a sum read before, so the dollar contract has to
    // start at zero. The tolerance allows for rounding in the multiplication and in storage.
    EXPECT_NEAR(ContractSum(contractUsd), 120 * cross, 1e-6);
    account->Open();
    EXPECT_NEAR(ContractSum(contractUsd), 0, 1e-6);
}

// Each row makes the close fail at a different point, then the same checks run: contract sum,
// number of records, stored debt reference and stored status.
TEST_F(InvoiceProcsTest, RefusedClosesLeaveTheDatabaseAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(TpdFinAccount *)> prepare;
        // An initializer_list does not own its elements. They live as long as the table because it
        // is initialised in place with braces; a Case copied out of it would point to entries that
        // die with the table.
        std::initializer_list<Entry> entries;
        bool withTask;
        // Only the beginning of the message, since some messages go on with details of the
        // process.
        QString error;
    };
    // The first two rows swap the order of the date check and the booking. With the check first
    // nothing has been booked yet; with the booking first, as in the third row, a record and a
    // contract sum already exist and must be undone.
    const Case cases[] = {
        {"no registration date",
         [](TpdFinAccount *a) { a->SetDatWire(TDateTime()); },
         {{fekClose, "CloseChek"}, {fekClose, "CloseEntAccount"}},
         true,
         QStringLiteral("Неправильное заполнение дат")},
        {"registered before the date",
         [](TpdFinAccount *a) { a->SetDatWire(Day(2026, 3, 9)); },
         {{fekClose, "CloseEntAccount"}, {fekClose, "CloseChek"}},
         true,
         QStringLiteral("Неправильное заполнение дат")},
        {"refused after the booking",
         [](TpdFinAccount *) {},
         {{fekClose, "CloseEntAccount"}, {fekClose, "TestRefusal"}},
         true,
         QStringLiteral("Отказ")},
        {"process without a task",
         [](TpdFinAccount *) {},
         {{fekClose, "CloseEntAccount"}},
         false,
         QStringLiteral("Не определена задача в ")},
        {"another organisation's contract",
         [this](TpdFinAccount *a) {
             // The contract is set after the organisation, so the pair that reaches the close is
             // the mismatched one: the organisation own with a contract of the counterparty.
             a->SetOrgFromId(own);
             a->SetContractId(contractByn);
         },
         {{fekClose, "CloseEntAccount"}},
         true,
         QStringLiteral("Организация счёта не совпадает с организацией договора.")},
    };
    for (const Case &c : cases) {
        const TObjectID process = InvoiceProcess("TpdFinAccountBy", c.entries, c.withTask);
        auto account = SavedInvoice<TpdFinAccountBy>(process, contractByn);
        c.prepare(account.get());
        // Saved again after prepare, so the stored row holds the altered invoice before the close
        // begins, and the values read next are the state to return to.
        account->Save();
        const double before = ContractSum(contractByn);
        const int records = Records();
        EXPECT_TRUE(ErrorOf([&] { account->Close(); }).startsWith(c.error)) << c.name;
        EXPECT_DOUBLE_EQ(ContractSum(contractByn), before) << c.name;
        EXPECT_EQ(Records(), records) << c.name;
        // Read from the database, because the object that went through the failed close may not
        // show whether the stored row was rolled back.
        auto back = Reread<TpdFinAccountBy>(account->GetID());
        EXPECT_TRUE(back->MoneyControlID().isNull()) << c.name;
        EXPECT_EQ(back->ProcessStatusID(), FlowStatus::InWork) << c.name;
    }
}

TEST_F(InvoiceProcsTest, CloseChekPassesARegistrationOnOrAfterTheDate)
{
    const TObjectID process = InvoiceProcess("TpdFinAccountBy", {{fekClose, "CloseChek"}});
    // The 10th is the invoice's own date and the 11th the day after. The refusals test uses the
    // 9th, so together they fix the boundary: the same day is allowed.
    for (int day : {10, 11}) {
        auto account = SavedInvoice<TpdFinAccountBy>(process);
        account->SetDatWire(Day(2026, 3, day));
        EXPECT_TRUE(account->Close()) << day;
    }
}

// A payment continuing the debt record keeps it: the invoice re-opens with
// a warning, its record and the contract's sum less the invoice's own part.
TEST_F(InvoiceProcsTest, APaidInvoiceReopensWithAWarningAndKeepsItsRecord)
{
    const TObjectID process =
        InvoiceProcess("TpdFinAccountBy", {{fekClose, "CloseEntAccount"}, {fekOpen, "OpenEntAccount"}});
    const double before = ContractSum(contractByn);
    auto account = SavedInvoice<TpdFinAccountBy>(process, contractByn);
    ASSERT_TRUE(account->Close());
    account->Save();
    // Kept aside before Open, to show later that the invoice still points to this very record and
    // not to a new one.
    const TObjectID record = account->MoneyControlID();
    // The link that matters is parent_id, which makes the new row continue the invoice's record.
    // Its sum is 0, so it adds nothing to the amounts checked below.
    Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                        "parent_id, id_account) values (990, -933, %1, 2, 0, %2, 77)")
             .arg(IDToStr(counterparty), IDToStr(record)));
    account->Open();
    // Compares the whole list, so a second hint would fail the test too.
    EXPECT_EQ(hints, QStringList{QStringLiteral("Внимание: По счёту была оплата")});
    EXPECT_EQ(account->MoneyControlID(), record);
    // The reference must survive in the stored row as well as in memory, or the next load of the
    // invoice would lose its paid record.
    EXPECT_EQ(Reread<TpdFinAccountBy>(account->GetID())->MoneyControlID(), record);
    EXPECT_FALSE(Record(record).isEmpty());
    // The payment keeps the record but does not block the re-opening: the status returns to work
    // and the 120 leaves the contract.
    EXPECT_EQ(account->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_DOUBLE_EQ(ContractSum(contractByn), before);
}
