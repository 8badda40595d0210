// Proformas on the balance and made into issued invoices: the proforma's
// own debt record, the invoice export with its refusals, the invoice's
// record continuing the proforma's, and the re-opening that is refused
// while an invoice continues it.

#include "invoices_fixture.h"

#include "creditchecks/inv_credit_check.h"
#include "model/flow_process.h"
#include "procedures/inv_proforma_procs.h"
#include "proformas/inv_proforma.h"

namespace {

// The export finds its target by the process's code, so the fixture prepares a sale process first
// and hands its code to the proforma processes built by the tests.
class ProformasTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        // Has both a close and an open procedure, since the exported invoice is closed and
        // re-opened in the long test below.
        saleProcess =
            InvoiceProcess("TpdFinAccountSale", {{fekClose, "CloseAccountSale"}, {fekOpen, "OpenEntAccount"}});
        // InvoiceProcess gives back only the identifier, while the export entry needs the code, so
        // the code is read from the table.
        saleKod =
            Value(QStringLiteral("select kod from flow_process_in where id = ") + IDToStr(saleProcess)).toString();
    }

    // The proforma process: closing books the debt and exports the invoice
    // into the process of the code.
    TObjectID ProformaProcess(const QString &nextKod, bool withExport = true)
    {
        // The running number keeps the processes apart when one test creates several, as the
        // refusals test does for its rows.
        auto *process = NewProcess(QStringLiteral("PF") + QString::number(++processes), 0,
                                   QStringLiteral("TpdFinProforma"), QString());
        AddEntry(process, fekClose, QStringLiteral("CloseProforma"));
        AddEntry(process, fekOpen, QStringLiteral("OpenProforma"));
        // Without the export, closing a proforma only books its debt and no invoice comes to
        // continue it. Tests that need a closed proforma alone pass false, and the code is then
        // ignored.
        if (withExport) {
            TpdProcessOut *entry = AddEntry(process, fekExport, QStringLiteral("ExportAccountSaleFromProforma"));
            entry->SetInExt(1);
            // Set as given, even when empty: the empty code is one of the cases the export has to
            // refuse.
            entry->SetKodNextProcess(nextKod);
        }
        // Saved only after the entries are added, so they are stored together with the process.
        process->Save();
        return Saved(process);
    }

    // A saved proforma of 14.03.2026 to the counterparty: 2 × 50 with 20% VAT.
    TFWPtr<TpdFinProforma> Proforma(TObjectID process)
    {
        TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
        proforma->SetFlowProcessInID(process);
        proforma->SetProcessStatusID(FlowStatus::InWork);
        proforma->SetCurrencyId(BYN);
        proforma->SetDat(Day(2026, 3, 14));
        proforma->SetOrgId(counterparty);
        proforma->SetContractId(contractByn);
        proforma->SetInfo(QStringLiteral("Услуги связи"));
        // Append returns the general list item type. The cast holds because the proforma's list
        // creates TpdFinProformaLine objects.
        auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
        line->SetUslugaInfo(QStringLiteral("Связь за март"));
        // The amounts go into the line's sum object: 2 × 50 = 100, 20% of it is 20, and the total
        // is 120. These are the numbers expected of the debt record and the exported invoice.
        line->GetSumNde()->SetKol(2);
        line->GetSumNde()->SetPCost(50);
        line->GetSumNde()->SetNds(20);
        // Has to follow the line, as the proforma's own totals are taken from its lines, and
        // precede Save so that they are stored.
        proforma->RecalcTotals();
        proforma->Save();
        return proforma;
    }

    // "type_dk:psum_account:doc_type" of a debt record.
    QString Debt(TObjectID id)
    {
        // The cast to integer drops the decimals, so a sum of -120 reads "-120" whatever the scale
        // of the column. By the rules of SQL a null in one of the three columns makes the whole
        // text null.
        return Value(QStringLiteral("select type_dk || ':' || cast(psum_account as integer) || ':' || doc_type from "
                                    "money_control where money_control_id = ") +
                     IDToStr(id))
            .toString();
    }

    TObjectID saleProcess;
    QString saleKod;
};

} // namespace

TEST_F(ProformasTest, AProformaTakesItsCustomerAsPayerAndAPayByDateNotBeforeItsDate)
{
    // Never saved: the setters alone do all that is checked here.
    TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetDat(Day(2026, 3, 14));
    proforma->SetOrgId(counterparty);
    EXPECT_EQ(proforma->OrgPlatId(), counterparty);
    // The customer fills the payer only while the payer is empty, so changing the customer later
    // must not overwrite it.
    proforma->SetOrgId(own);
    EXPECT_EQ(proforma->OrgPlatId(), counterparty) << "a payer once set stays";
    // The 1st is earlier than the proforma's date, so the setter raises it to the 14th instead of
    // refusing it. The 20th below passes unchanged.
    proforma->SetDatEnd(Day(2026, 3, 1));
    EXPECT_EQ(proforma->DatEnd(), Day(2026, 3, 14));
    proforma->SetDatEnd(Day(2026, 3, 20));
    EXPECT_EQ(proforma->DatEnd(), Day(2026, 3, 20));
}

// Close: the proforma's debt record, and the issued invoice exported at
// the end of the proforma's month with the proforma's lines. Closing that
// invoice continues the proforma's record; re-opening it gives it back.
TEST_F(ProformasTest, AClosedProformaBecomesAnInvoiceWhoseDebtContinuesItsOwn)
{
    auto proforma = Proforma(ProformaProcess(saleKod));
    // Read before the close and used three times: unchanged after the proforma closes, 120 higher
    // after the invoice closes, and back again once the invoice re-opens.
    const double contractBefore = ContractSum(contractByn);
    ASSERT_TRUE(proforma->Close());
    proforma->Save();
    // Kept as the expected parent of the invoice's record further on.
    const TObjectID proformaDebt = proforma->MoneyControlID();
    ASSERT_FALSE(proformaDebt.isNull());
    EXPECT_EQ(Debt(proformaDebt), QStringLiteral("1:-120:1"));
    EXPECT_DOUBLE_EQ(ContractSum(contractByn), contractBefore) << "a proforma is not invoiced";

    // Close does not return the exported invoice, so it is looked up by its reference to the
    // proforma.
    const TObjectID accountId = TObjectID::fromInt(
        Value(QStringLiteral("select acc_id from fin_account where fin_proforma_id = ") + IDToStr(proforma->GetID()))
            .toInt());
    ASSERT_FALSE(accountId.isNull());
    auto account = MakeOwned(TPDObject::CreateById<TpdFinAccountSale>(session, accountId));
    EXPECT_EQ(account->FlowProcessInID(), saleProcess);
    EXPECT_EQ(account->ProcessStatusID(), FlowStatus::Imported);
    // The proforma is dated 14.03.2026, and the invoice takes the last day of that month, the
    // 31st.
    EXPECT_EQ(account->Dat().date(), QDate(2026, 3, 31));
    // The date is a number of days, so the fraction is the time of day: 86399999 of 86400000
    // milliseconds, or 23:59:59.999. One millisecond is about 1.16e-8 of a day, so the tolerance
    // of 1e-9 still tells midnight and the neighbouring milliseconds apart.
    EXPECT_NEAR(account->Dat().value() - TDateTime::fromDate(QDate(2026, 3, 31)).value(), 86399999.0 / 86400000.0,
                1e-9);
    EXPECT_EQ(account->OrgToId(), counterparty);
    EXPECT_EQ(account->ContractId(), contractByn);
    EXPECT_EQ(account->Rem(), QStringLiteral("Услуги связи"));
    // The export leaves the debt with the proforma. The invoice gets a record of its own only when
    // it is closed.
    EXPECT_TRUE(account->MoneyControlID().isNull());
    // The registration number is the plain number as text. With 15 significant digits a whole
    // number is written without a decimal part or exponent.
    EXPECT_EQ(account->NumReg(), QString::number(account->Num(), 'g', 15));
    EXPECT_DOUBLE_EQ(account->Psum(), 100);
    EXPECT_DOUBLE_EQ(account->PsumNds(), 20);
    // An assertion that stops the test, since Item(0) below needs the line to exist.
    ASSERT_EQ(account->GetLines()->GetCount(), 1);
    auto *line = static_cast<TpdFinAccountLine *>(account->GetLines()->Item(0));
    EXPECT_EQ(line->JobName(), QStringLiteral("Связь за март"));
    EXPECT_DOUBLE_EQ(line->Kol(), 2);
    // The price is carried over without VAT; the tax shows only in the line total, 2 × 50 + 20 =
    // 120.
    EXPECT_DOUBLE_EQ(line->PriceInCur(), 50);
    EXPECT_DOUBLE_EQ(line->SumWithNDSInCur(), 120);
    EXPECT_EQ(
        hints,
        QStringList{QStringLiteral("Создание счета: Счет №%1 дата 31.03.2026 успешно создан").arg(account->NumReg())});

    // The export left the invoice as Imported, so the test gives it a registration date and puts
    // it in work before closing it.
    account->SetDatWire(Day(2026, 3, 31));
    account->SetProcessStatusID(FlowStatus::InWork);
    account->Save();
    ASSERT_TRUE(account->Close());
    account->Save();
    // The invoice's record has the same type and sum as the proforma's, but its document type is
    // 2.
    EXPECT_EQ(Debt(account->MoneyControlID()), QStringLiteral("1:-120:2"));
    EXPECT_EQ(Value(QStringLiteral("select parent_id from money_control where money_control_id = ") +
                    IDToStr(account->MoneyControlID()))
                  .toInt(),
              proformaDebt.toInt());
    // The document type of the proforma's record drops from 1 to 0 once another record continues
    // it, while its sum stays. This mark has to be put back when the invoice is re-opened.
    EXPECT_EQ(Debt(proformaDebt), QStringLiteral("1:-120:0"));
    EXPECT_DOUBLE_EQ(ContractSum(contractByn), contractBefore + 120);

    // While the invoice continues it, the proforma's record stays.
    EXPECT_EQ(ErrorOf([&] { proforma->Open(); }), QStringLiteral("По данной проформе проведена операция"));
    // The refused re-opening must change neither the record nor, as the next check shows, the
    // stored reference to it.
    EXPECT_EQ(Debt(proformaDebt), QStringLiteral("1:-120:0"));
    EXPECT_EQ(Value(QStringLiteral("select money_control_id from fin_proforma where fin_proforma_id = ") +
                    IDToStr(proforma->GetID()))
                  .toInt(),
              proformaDebt.toInt());

    // With the invoice re-opened, the proforma's record is in force again with type 1, and the 120
    // leaves the contract.
    account->Open();
    EXPECT_EQ(Debt(proformaDebt), QStringLiteral("1:-120:1"));
    EXPECT_DOUBLE_EQ(ContractSum(contractByn), contractBefore);
}

TEST_F(ProformasTest, ReopeningAProformaWithoutInvoiceDeletesItsRecord)
{
    // With no export there is no invoice to hold the record, so Open is free to delete it.
    auto proforma = Proforma(ProformaProcess(QString(), false));
    ASSERT_TRUE(proforma->Close());
    proforma->Save();
    // Counted after the close, so the proforma's own record is included and the count must fall by
    // one.
    const int records = Records();
    proforma->Open();
    EXPECT_TRUE(proforma->MoneyControlID().isNull());
    EXPECT_EQ(Records(), records - 1);
}

TEST_F(ProformasTest, TheInvoiceExportRefusesAMissingOrUnknownNextProcess)
{
    struct Case
    {
        QString kod;
        QString error;
    };
    // An empty code and a code that no process has give different messages, and the second one
    // repeats the code. Both are compared whole.
    const Case cases[] = {
        {QString(), QStringLiteral("Не установлена код следующего процесса")},
        {QStringLiteral("НЕТ"), QStringLiteral("Не найден бп по коду НЕТ")},
    };
    for (const Case &c : cases) {
        auto proforma = Proforma(ProformaProcess(c.kod));
        // Taken for each row just before the close, to show that the refused export leaves no
        // half-made invoice behind.
        const int accounts = Value(QStringLiteral("select count(*) from fin_account")).toInt();
        EXPECT_EQ(ErrorOf([&] { proforma->Close(); }), c.error) << c.kod.toStdString();
        EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_account")).toInt(), accounts);
        // CloseProforma is entered ahead of the export, so an empty reference in the stored row
        // means that the booking was undone along with the failed export.
        EXPECT_TRUE(Value(QStringLiteral("select money_control_id from fin_proforma where fin_proforma_id = ") +
                          IDToStr(proforma->GetID()))
                        .isNull());
    }
}

// A card transaction stored through the cash desk's mapper: its sum is all
// open when set, as read it keeps the stored rest, and its description
// follows the save.
TEST_F(ProformasTest, ACreditCheckOpensItsWholeSumAndDescribesItselfOnceSaved)
{
    auto check = MakeOwned(New<TpdFinCreditCheck>());
    check->SetNumCreditCheck(QStringLiteral("4411"));
    check->SetDatOper(Day(2026, 3, 5));
    check->SetCurrencyId(BYN);
    // Setting the sum also sets the open rest to the same 70, so the rest has to be set after it.
    // In the other order the 30 would be overwritten.
    check->SetPsumCurr(70);
    EXPECT_DOUBLE_EQ(check->PsumOstCurr(), 70);
    // The number, date and currency are all set by now, yet the description stays empty until
    // Save.
    EXPECT_TRUE(check->Info().isEmpty());
    check->SetPsumOstCurr(30);
    check->Save();
    EXPECT_EQ(check->Info(),
              QStringLiteral("№ 4411 на ") + DateToStr(Day(2026, 3, 5)) + QLatin1Char(' ') + check->Currency()->Kod());
    // Loading must not go through the effect of the sum's setter, or the rest would come back as
    // 70 and not as the stored 30.
    auto back = MakeOwned(TPDObject::CreateById<TpdFinCreditCheck>(session, check->GetID()));
    EXPECT_DOUBLE_EQ(back->PsumCurr(), 70);
    EXPECT_DOUBLE_EQ(back->PsumOstCurr(), 30);
    EXPECT_EQ(FindPDClass(QStringLiteral("TpdFinCreditCheck")), &TpdFinCreditCheck::Class());
}

// The accounts follow the currency and the payer; the payer's account is
// also taken by its number, and a number of no account changes nothing.
TEST_F(ProformasTest, AccountsFollowTheCurrencyThePayerAndTheTypedNumber)
{
    // The session's organisation has to be known before the currency is set, since the receiving
    // account is chosen among its accounts.
    SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
    auto proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetDat(Day(2026, 3, 14));
    proforma->SetCurrencyId(USD);
    EXPECT_EQ(proforma->BankAccInId(), ownUsd);
    proforma->SetOrgPlatId(counterparty);
    EXPECT_TRUE(proforma->BankAccOutId().isNull()) << "the payer has no account in dollars";
    proforma->SetCurrencyId(BYN);
    EXPECT_EQ(proforma->BankAccInId(), ownByn);
    // The payer is changed away and back so that its account is chosen anew, now in the new
    // currency. Nothing is asserted about the payer's account straight after the currency change.
    proforma->SetOrgPlatId(own);
    proforma->SetOrgPlatId(counterparty);
    EXPECT_EQ(proforma->BankAccOutId(), counterpartyByn);
    proforma->SetCurrencyId(USD);
    EXPECT_TRUE(proforma->BankAccOutId().isNull());

    // The proforma is in dollars at this point, yet the number finds the payer's account in
    // roubles: a typed number is not limited by the document's currency.
    proforma->SetBankAccOutBankAcc(QStringLiteral("3012555550933"));
    EXPECT_EQ(proforma->BankAccOutId(), counterpartyByn);
    // An unknown number ends in EAbort and leaves the earlier account in place, while the empty
    // number below is valid and clears it.
    EXPECT_THROW(proforma->SetBankAccOutBankAcc(QStringLiteral("0000")), EAbort);
    EXPECT_EQ(proforma->BankAccOutId(), counterpartyByn);
    proforma->SetBankAccOutBankAcc(QString());
    EXPECT_TRUE(proforma->BankAccOutId().isNull());
}

TEST_F(ProformasTest, ACopyHasTheNextNumberNoDebtAndTheSameLines)
{
    auto source = Proforma(ProformaProcess(QString(), false));
    // The source is closed first, so that it has a debt record and a later status which the copy
    // must not inherit.
    ASSERT_TRUE(source->Close());
    source->Save();
    ASSERT_FALSE(source->MoneyControlID().isNull());
    auto copy = MakeOwned(New<TpdFinProforma>());
    copy->CopyFrom(source.get());
    EXPECT_TRUE(copy->MoneyControlID().isNull());
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    // The totals are worked out afresh from the copied lines before the save; the total of 120 is
    // then checked on the reloaded copy.
    copy->RecalcTotals();
    copy->Save();
    auto back = MakeOwned(TPDObject::CreateById<TpdFinProforma>(session, copy->GetID()));
    ASSERT_EQ(back->GetLines()->GetCount(), 1);
    TSumObjectWithNde *sum = static_cast<TpdFinProformaLine *>(back->GetLines()->Item(0))->GetSumNde();
    EXPECT_DOUBLE_EQ(sum->Kol(), 2);
    EXPECT_DOUBLE_EQ(sum->PCost(), 50);
    // Nds is the rate in percent and PSumNds the tax amount. Both are 20 only because the net sum
    // is 100.
    EXPECT_DOUBLE_EQ(sum->Nds(), 20);
    EXPECT_DOUBLE_EQ(sum->PSumNds(), 20);
    EXPECT_DOUBLE_EQ(back->PSumWithNds(), 120);
    EXPECT_EQ(static_cast<TpdFinProformaLine *>(back->GetLines()->Item(0))->UslugaInfo(),
              QStringLiteral("Связь за март"));
}

TEST_F(ProformasTest, ASaleInvoiceTakesItsProformasDebtRecordAndContract)
{
    // Closed and then saved, so that the stored proforma has its debt record when the invoice
    // refers to it by identifier.
    auto proforma = Proforma(ProformaProcess(QString(), false));
    ASSERT_TRUE(proforma->Close());
    proforma->Save();
    // Made without a contract, so the one found afterwards can only have come from the proforma.
    auto account = Invoice<TpdFinAccountSale>(saleProcess);
    account->SetProformaId(proforma->GetID());
    EXPECT_EQ(account->MoneyControlID(), proforma->MoneyControlID());
    EXPECT_EQ(account->ContractId(), contractByn);
    // Clearing the proforma takes away both values it brought, so the invoice does not keep
    // pointing to a debt that is not its own.
    account->SetProformaId(TObjectID());
    EXPECT_TRUE(account->ContractId().isNull());
    EXPECT_TRUE(account->MoneyControlID().isNull());
}
