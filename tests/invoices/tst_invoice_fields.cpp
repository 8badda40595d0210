// The text properties of invoices and proformas that edit their references:
// organisations by code, the article by short name, the currency by code,
// the proforma by its process name, the proforma's client person, contract
// and sums in words.

#include "invoices_fixture.h"

#include "articles/fin_article.h"
#include "proformas/inv_proforma.h"
#include "staff/ref_people.h"

namespace {

using InvoiceFields = InvoicesTest;

} // namespace

// Text that matches a saved row sets the reference, and empty text clears it. The tests read the
// result back both as an ID and as text, so a setter that kept the text without finding the row
// would fail.
TEST_F(InvoiceFields, OrganisationsArticleAndCurrencyAreTypedAsText)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Поставщик"), QStringLiteral("P-7")));
    auto article = MakeOwned(New<TpdArticle>());
    article->SetKod(QStringLiteral("77"));
    article->SetShortName(QStringLiteral("Связь"));
    article->Save();
    // The code is read from the currency row, not written as a literal, so the check holds
    // whatever code the row carries.
    const QString usd = TFWPtr<TpdCurrency>(TPDObject::CreateById<TpdCurrency>(session, USD))->Kod();
    auto account = Invoice<TpdFinAccountBy>(InvoiceProcess("TpdFinAccountBy", {}));
    account->Save();
    // The line must be in the invoice before the article is set below, because the test checks
    // that the header's article reaches lines that already exist.
    auto *line = static_cast<TpdFinAccountLine *>(account->GetLines()->Append());
    line->SetDocId(account->GetID());

    // The setter finds the organisation by its code, while the getter returns its name, so what is
    // typed and what is read back differ.
    account->SetOrgFromName(QStringLiteral("P-7"));
    EXPECT_EQ(account->OrgFromId(), org->GetID());
    EXPECT_EQ(account->OrgFromName(), org->Name());
    // Text that matches no organisation leaves the reference null and raises no error, unlike
    // SetOrgToKod, which fails on an unknown code.
    account->SetOrgToName(QStringLiteral("нет такой"));
    EXPECT_TRUE(account->OrgToId().isNull());
    account->SetOrgFromName(QString());
    EXPECT_TRUE(account->OrgFromId().isNull());

    account->SetFinArticleShortName(QStringLiteral("Связь"));
    EXPECT_EQ(account->FinArticleID(), article->GetID());
    // The invoice's article goes to its lines.
    EXPECT_EQ(line->FinArticleID(), article->GetID());
    EXPECT_EQ(line->FinArticleName(), QStringLiteral("Связь"));
    line->SetFinArticleName(QString());
    EXPECT_TRUE(line->FinArticleID().isNull());
    account->SetFinArticleShortName(QString());
    EXPECT_TRUE(account->FinArticleID().isNull());

    account->SetCurrencyKod(usd);
    EXPECT_EQ(account->CurrencyId(), USD);
    EXPECT_EQ(account->CurrencyKod(), usd);
    account->SetCurrencyKod(QString());
    EXPECT_TRUE(account->CurrencyId().isNull());
    EXPECT_TRUE(account->FinAccountTypeName().isEmpty());
}

TEST_F(InvoiceFields, AProformaNamesItsProcessAndTakesItsClientsOrganisation)
{
    auto *process = NewProcess(QStringLiteral("PFN"), 0, QStringLiteral("TpdFinProforma"), QString());
    process->SetName(QStringLiteral("Проформы услуг"));
    process->Save();
    auto proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetFlowProcessInID(Saved(process));
    proforma->SetCurrencyId(BYN);
    proforma->SetDat(Day(2026, 3, 14));
    auto person = MakeOwned(New<TpdPeople>());
    person->SetName(QStringLiteral("Иванов"));
    person->SetOrgID(counterparty);
    person->Save();
    // The proforma receives just an ID here, so the person is saved with its organisation first.
    // That organisation then fills both OrgId and OrgPlatId.
    proforma->SetPeopleClientId(person->GetID());
    EXPECT_EQ(proforma->OrgId(), counterparty);
    EXPECT_EQ(proforma->OrgPlatId(), counterparty);
    proforma->SetContractId(contractByn);
    EXPECT_FALSE(proforma->ContractContractEnclosureName().isEmpty());
    proforma->SetContractContractEnclosureName(QString());
    EXPECT_TRUE(proforma->ContractId().isNull());
    auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
    line->GetSumNde()->SetKol(1);
    line->GetSumNde()->SetPCost(15);
    // The sums in words come from the header totals, so the line's 1 × 15 has to be totalled
    // first. No VAT rate is set, so the sum with VAT and the VAT alone must read differently.
    proforma->RecalcTotals();
    EXPECT_FALSE(proforma->PSumWithNdsPropis().isEmpty());
    EXPECT_NE(proforma->PSumWithNdsPropis(), proforma->PSumNdsPropis());
    proforma->Save();

    auto account = Invoice<TpdFinAccountSale>(InvoiceProcess("TpdFinAccountSale", {}));
    // The proforma has no name of its own here: the invoice shows the name of the process the
    // proforma belongs to.
    account->SetProformaId(proforma->GetID());
    EXPECT_EQ(account->ProformaName(), QStringLiteral("Проформы услуг"));
    // Other text leaves the proforma as it was, and empty text clears it. Organisation names
    // behave differently, as unknown text clears those.
    account->SetProformaName(QStringLiteral("другое"));
    EXPECT_EQ(account->ProformaId(), proforma->GetID());
    account->SetProformaName(QString());
    EXPECT_TRUE(account->ProformaId().isNull());
    EXPECT_TRUE(account->ProformaName().isEmpty());
}
