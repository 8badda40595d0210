// Service contracts on a new database: the composed texts, the setters that
// keep the finance contract in step, the close procedure of their process,
// the copy, the delete and the printed contract.

#include "works_fixture.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_banks.h"
#include "contracts/inv_contracts.h"
#include "entcontracts/fin_ent_contract.h"
#include "geo/ref_geo.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "money/fin_money_control.h"
#include "print/print_preview.h"
#include "services/fin_raboty.h"

namespace {

// Builders for the records the tests share. They save through the fixture's session but don't
// commit, so a test calls session->Commit() itself where it needs the rows committed before the
// next step.
class Contracts : public WorksTest
{
protected:
    // NewContract puts its contracts into this process at status 1. The closing test depends on
    // that, because the procedure run by Close belongs to the process.
    static constexpr qint64 ContractProcess = -1800401;

    // The account is in BYN, which matters to the test of the setters: choosing an organisation
    // looks for its accounts in the national currency. Without a bank argument the account is
    // saved with an empty bank id, enough where the bank text isn't read.
    TObjectID Account(TObjectID org, const QString &number, TObjectID bank = TObjectID())
    {
        auto account = MakeOwned(New<TpdOrgBankAcc>());
        account->SetOrgId(org);
        account->SetCurrencyId(BYN);
        account->SetBankAcc(number);
        account->SetBankId(bank);
        account->Save();
        return account->GetID();
    }

    // The contract comes back unsaved, so a test can add its own fields or a finance contract
    // before Save. The service contract runs from 02.03.2026 to 31.12.2026, and the closing test
    // expects these same dates on the finance contract.
    TFWPtr<TpdFinEntContract> NewContract()
    {
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetFlowProcessInID(TObjectID::fromInt(ContractProcess));
        contract->SetProcessStatusID(TObjectID::fromInt(1));
        contract->SetNum(contract->GetNextNumber());
        contract->SetDatReg(Day(2026, 3, 2));
        contract->SetDatBeg(Day(2026, 3, 2));
        contract->SetDatEnd(Day(2026, 12, 31));
        contract->SetOrgId(counterparty);
        return contract;
    }

    // A price line of a service on the contract.
    void ServiceLine(TpdFinEntContract *contract, TObjectID service, double quantity, double price)
    {
        // The line points to its contract and service by id, so callers save both first. No sum
        // and no unit are set here: the copy test later reads them as values derived from
        // quantity, price and service.
        auto line = MakeOwned(New<TpdFinEntAgreementPricingUslugi>());
        line->SetFinEntContractId(contract->GetID());
        line->SetFinUslugiId(service);
        line->SetQuantity(quantity);
        line->SetPrice(price);
        line->Save();
    }
};

} // namespace

// The contract is never saved here: the texts are composed from the values held by the object,
// while the department, bank, city and account it refers to by id are saved first.
TEST_F(Contracts, TheComposedTextsReadAsTheyArePrinted)
{
    auto pdr = MakeOwned(New<TpdPdr>());
    pdr->SetName(QStringLiteral("Отдел"));
    pdr->SetNum(3);
    pdr->Save();
    auto contract = MakeOwned(New<TpdFinEntContract>());
    contract->SetPdrId(pdr->GetID());
    contract->SetNum(15);
    contract->SetDatReg(Day(2010, 4, 20));
    // The parts are the department number in brackets, the year of registration and the contract
    // number: 3, 2010 and 15 give (3)-2010-15.
    EXPECT_EQ(contract->NumFull(), QStringLiteral("(3)-2010-15"));
    // The number is followed by the month of registration without a leading zero, so 20.04.2010
    // gives 15/4, and the December date below gives 7/12.
    EXPECT_EQ(contract->NumContract(), QStringLiteral("15/4"));
    EXPECT_EQ(contract->DatNum(), QStringLiteral("№ 15 от 20.04.2010"));
    contract->SetNum(7);
    contract->SetDatReg(Day(2026, 12, 1));
    EXPECT_EQ(contract->NumContract(), QStringLiteral("7/12"));

    // The reason is the index of the basis: 0 for the charter, 1 for an order, 2 for a power of
    // attorney. An empty date stands for a field that isn't filled in.
    struct Case
    {
        int reason;
        const char *num;
        TDateTime dat, beg, end;
        const char *expected;
    };
    // The charter needs no document, an order shows its number and date, and a power of attorney
    // adds its period. In the last case the end is empty, so the part with "по" drops out and "г."
    // follows the start date instead.
    const Case cases[] = {
        {0, "", {}, {}, {}, "Устава"},
        {1, "12", Day(2026, 1, 5), {}, {}, "Приказа №12 от 05.01.2026г."},
        {2, "7-Д", Day(2026, 1, 5), Day(2026, 1, 6), Day(2026, 12, 31),
         "Доверенности №7-Д от 05.01.2026г. действует с 06.01.2026 по 31.12.2026г."},
        {2, "8", Day(2026, 2, 1), Day(2026, 2, 2), {}, "Доверенности №8 от 01.02.2026г. действует с 02.02.2026г."},
    };
    for (const Case &c : cases) {
        // One contract serves all the cases, so each turn sets all five fields. Otherwise the end
        // 31.12.2026 of the third case would still be there in the fourth and change its text.
        contract->ReasonContract()->SetValueIndex(c.reason);
        contract->SetDocOsnNum(QString::fromUtf8(c.num));
        contract->SetDocOsnDat(c.dat);
        contract->SetDocOsnDatBeg(c.beg);
        contract->SetDocOsnDatEnd(c.end);
        EXPECT_EQ(contract->ReasonContractStr(), QString::fromUtf8(c.expected)) << c.expected;
    }
    // Picking "Устава" clears the basis document.
    contract->ReasonContract()->SetName(QStringLiteral("Устава"));
    // The last case left number 8 and the start 02.02.2026 on the contract, so the empty values
    // here result from picking the name and not from the loop.
    EXPECT_TRUE(contract->DocOsnNum().isEmpty());
    EXPECT_TRUE(contract->DocOsnDatBeg().isEmpty());
    EXPECT_EQ(contract->ReasonContractStr(), QStringLiteral("Устава"));

    auto city = MakeOwned(New<TpdCity>());
    city->SetName(QStringLiteral("Минск"));
    city->Save();
    auto bank = MakeOwned(New<TpdBanks>());
    bank->SetName(QStringLiteral("Банк"));
    bank->SetKod(QStringLiteral("153001"));
    bank->SetAdress(QStringLiteral("ул. Мира, 1"));
    bank->SetCityId(city->GetID());
    bank->Save();
    // The text is gathered along a chain of ids: the account gives the number, its bank the name,
    // code and address, and the bank's city the city name. Each of them has to be saved before the
    // next one refers to it.
    contract->SetBankAccId(Account(counterparty, QStringLiteral("BY11"), bank->GetID()));
    EXPECT_EQ(contract->BankAccInfo(), QStringLiteral("р/с №BY11, в Банк, в городе Минск код 153001, ул. Мира, 1"));
}

TEST_F(Contracts, TheSettersKeepTheFinanceContractInStep)
{
    // Saved before the organisation is set on the contract, because SetOrgId looks up the accounts
    // at that moment and takes the single one it finds.
    const TObjectID only = Account(counterparty, QStringLiteral("BY01"));
    auto contract = MakeOwned(New<TpdFinEntContract>());
    contract->SetOrgId(counterparty);
    EXPECT_EQ(contract->BankAccId(), only);
    // With two accounts in the national currency none is chosen.
    Account(own, QStringLiteral("BY02"));
    Account(own, QStringLiteral("BY03"));
    contract->SetOrgId(own);
    // The account chosen for the previous organisation stays in place when the new one offers no
    // single choice.
    EXPECT_EQ(contract->BankAccId(), only);

    // The fraction is the time of day, 0.5 being noon. The setter cuts it off, so the end compares
    // equal to the plain date.
    contract->SetDatEnd(TDateTime(Day(2026, 3, 10).value() + 0.5));
    EXPECT_EQ(contract->DatEnd(), Day(2026, 3, 10));
    // The new start, 20 March, lies after the end set above, 10 March. The setter moves the end
    // along to 20 March so that the period never runs backwards, and passes both dates to the
    // finance contract in memory, without a save.
    contract->SetDatBeg(TDateTime(Day(2026, 3, 20).value() + 0.25));
    EXPECT_EQ(contract->DatBeg(), Day(2026, 3, 20));
    EXPECT_EQ(contract->DatEnd(), Day(2026, 3, 20));
    EXPECT_EQ(contract->Contract()->DatBeg(), Day(2026, 3, 20));
    EXPECT_EQ(contract->Contract()->DatEnd(), Day(2026, 3, 20));

    // A supplement takes the main contract's counterparty and basis, and its
    // finance contract becomes an appendix of the main one.
    TFWPtr<TpdFinEntContract> main = NewContract();
    main->ReasonContract()->SetValueIndex(1);
    main->SetDocOsnNum(QStringLiteral("5"));
    main->SetDirector(QStringLiteral("Иванов"));
    main->Contract()->SetName(QStringLiteral("Основной"));
    main->Contract()->Save();
    // The finance contract is saved first and its id put on the main contract before that is saved
    // in turn. The supplement is checked against this id at the end of the test.
    main->SetContractId(main->Contract()->GetID());
    main->Save();
    auto supplement = MakeOwned(New<TpdFinEntContract>());
    // Only the parent's id is passed, so the values below can't come from anything set on the
    // supplement itself. The main contract has to be saved by now.
    supplement->SetParentContractId(main->GetID());
    EXPECT_EQ(supplement->OrgId(), counterparty);
    EXPECT_EQ(supplement->Director(), QStringLiteral("Иванов"));
    EXPECT_EQ(supplement->DocOsnNum(), QStringLiteral("5"));
    EXPECT_EQ(supplement->ReasonContract()->ValueIndex(), 1);
    EXPECT_EQ(supplement->Contract()->ParentId(), main->ContractId());
}

TEST_F(Contracts, ClosingInItsProcessFillsAndOpensTheFinanceContract)
{
    TFWPtr<TpdFinEntContract> contract = NewContract();
    // The finance contract starts out closed, so the empty closing date checked below shows that
    // closing the service contract opened it.
    contract->Contract()->SetDatClose(Day(2026, 3, 2));
    contract->Contract()->Save();
    contract->SetContractId(contract->Contract()->GetID());
    contract->Save();
    session->Commit();
    ASSERT_TRUE(contract->Close());
    session->Commit();
    // A separate object is loaded by id, so the checks see what was stored and not the finance
    // contract held in memory by the service contract.
    auto finance = MakeOwned(New<TpdContract>());
    finance->Load(contract->ContractId());
    EXPECT_TRUE(finance->DatClose().isEmpty());
    EXPECT_EQ(finance->OrgKontrID(), counterparty);
    EXPECT_EQ(finance->DatBeg(), Day(2026, 3, 2));
    EXPECT_EQ(finance->DatEnd(), Day(2026, 12, 31));
    EXPECT_EQ(finance->NumContract(), contract->NumContract());
    // The test sets neither this role nor the remark and the currency below, so they are filled in
    // on the way to the closed contract.
    EXPECT_EQ(finance->FormulaOrg(), QStringLiteral("Покупатель"));
    EXPECT_EQ(finance->Rem(), QStringLiteral("Договор на услуги"));
    EXPECT_EQ(finance->CurrencyID(), BYN);
}

TEST_F(Contracts, ACopyHasTheNextNumberAFinanceCopyAndTheServiceLines)
{
    auto service = MakeOwned(New<TpdFinUslugi>());
    service->SetKod(QStringLiteral("S1"));
    service->SetName(QStringLiteral("Поддержка"));
    service->SetEdIzId(Unit(QStringLiteral("час")));
    service->Save();
    TFWPtr<TpdFinEntContract> source = NewContract();
    source->Contract()->SetName(QStringLiteral("Поставка"));
    source->Contract()->Save();
    source->SetContractId(source->Contract()->GetID());
    source->Save();
    // The source gets its line after its own save, since the line needs the contract's id. The
    // commit then comes before the copy is made.
    ServiceLine(source.get(), service->GetID(), 3, 10);
    session->Commit();

    auto copy = MakeOwned(New<TpdFinEntContract>());
    copy->CopyFrom(source.get());
    copy->Save();
    session->Commit();
    // The source took the next free number when it was built, so the copy must get the one after
    // it.
    EXPECT_DOUBLE_EQ(copy->Num(), source->Num() + 1);
    EXPECT_NE(copy->ContractId(), source->ContractId());
    EXPECT_EQ(copy->Contract()->Name(), QStringLiteral("Копия Поставка"));
    // The class argument picks the service kind of price lines, and the contract id limits the
    // list to those of the copy.
    TFWPtr<TpdFinEntAgreementPricingList> lines(TpdFinEntAgreementPricingList::CreateByFinEntContractId(
        session, TpdFinEntAgreementPricingUslugi::Class(), copy->GetID(), QString()));
    ASSERT_EQ(lines->GetCount(), 1);
    // The sum follows from the copied quantity and price: 3 * 10 = 30.
    EXPECT_DOUBLE_EQ(lines->Item(0)->PSum(), 30);
    EXPECT_EQ(lines->Item(0)->EdizId(), service->EdIzId());

    // Deleting the copy takes its finance contract and its lines along.
    const TObjectID finance = copy->ContractId();
    copy->Delete();
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_contract where contract_id = ") + IDToStr(finance)), 0);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_agreement_pricing where fin_ent_contract_id = ") +
                      IDToStr(copy->GetID())),
              0);
    // The remaining line is the source's, which shows that the delete is limited to the copy's own
    // lines.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_agreement_pricing")), 1);
}

TEST_F(Contracts, TheContractPrintsWithTheOrganisationsParameters)
{
    OrgParam(counterparty, QStringLiteral("UNN"), QStringLiteral("190000001"));
    TFWPtr<TpdFinEntContract> contract = NewContract();
    contract->SetPersonalInfo(QStringLiteral("Петрова П.П."));
    contract->Save();
    session->Commit();
    QString page;
    QVariant src;
    // The second function starts the print, which opens the report form. The first one works on
    // that form while it is open, keeps the page text and the variable in the locals above, and
    // closes it so that the print call can return.
    RunWithModal<TFormFinEntContractReport, bool>(
        [&](TFormFinEntContractReport *form) {
            // Without a page the text stays empty, and the checks at the end fail with a readable
            // message instead of asking for a page that isn't there.
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->GetTemplateVariable(QStringLiteral("orgsrc_UNN"), src);
            form->close();
        },
        [&] {
            PrintFlowDocByEntries(contract.get(), false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(src.toString(), QStringLiteral("190000001"));
    for (const QString &expected : {contract->DatNum(), QStringLiteral("УНП 190000001"), QStringLiteral("Петрова П.П."),
                                    QStringLiteral("Договор на услуги")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

TEST_F(Contracts, AFinanceContractOthersStillReferToOutlivesItsServiceContract)
{
    TFWPtr<TpdFinEntContract> contract = NewContract();
    contract->Contract()->SetName(QStringLiteral("С долгом"));
    contract->Contract()->Save();
    contract->SetContractId(contract->Contract()->GetID());
    contract->Save();
    const TObjectID finance = contract->ContractId();
    // The debt refers to the finance contract by id. This reference is the difference from the
    // copy test, where nothing else uses the finance contract and it is deleted together with the
    // service contract.
    auto debt = MakeOwned(New<TpdMoneyControl>());
    debt->SetCurrencyId(BYN);
    debt->SetPsumAccount(150);
    debt->SetOrgID(counterparty);
    debt->SetContractId(finance);
    debt->Save();
    session->Commit();

    contract->Delete();
    session->Commit();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_contract where fin_ent_contract_id = ") +
                      IDToStr(contract->GetID())),
              0);
    // The service contract's row is gone, but the finance contract stays, and so does the debt
    // with its reference still pointing to an existing row.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_contract where contract_id = ") + IDToStr(finance)), 1);
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from money_control where contract_id = ") + IDToStr(finance)), 1);
}
