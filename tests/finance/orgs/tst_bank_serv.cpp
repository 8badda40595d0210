// Bank services on an embedded database: the columns as the schema has
// them, the bank account bringing its currency, the ledger account set by
// its code, and the look-ups by code, bank account and cashier.

#include "fin_fixture.h"

#include "bank_serv_fixture.h"
#include "fw_errors.h"
#include "nsi/ref_nsi_books.h"

namespace {

using BankServices = BankServFixture<FinTest>;

} // namespace

TEST_F(BankServices, MapperAgreesWithTheSchema)
{
    EXPECT_EQ(StructureProposals(TpdBankServ::Class()), QStringList());
    EXPECT_EQ(TpdBankServ::GetClassCaption(), QStringLiteral("Сервис по задаче банк-касса"));
    EXPECT_EQ(
        Rows(QStringLiteral("tree"),
             QStringLiteral("num = 1244 and form = 'TFormBankService' and parent_id = %1").arg(ReferenceBooksFolderID)),
        1);
}

// A service is stored with every reference and read back, with its kind
// shown by name; showing the kind does not change the service.
TEST_F(BankServices, ServiceKeepsItsReferences)
{
    TpdBankServ *service = NewService(QStringLiteral("K'1"), TpdBankServ::Cash, usd, TObjectID(), cashier);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_service"),
                   QStringLiteral("type_zap = 1 and CURRENCY_ID = -840 and bank_acc_id is null and MOL_ID = %1")
                       .arg(IDToStr(cashier))),
              1);
    TFWPtr<TpdBankServ> read(TPDObject::CreateById<TpdBankServ>(session, service->GetID()));
    EXPECT_EQ(read->TypeZapDataSet()->GetName(), QStringLiteral("Касса"));
    EXPECT_FALSE(read->Modified());
    EXPECT_EQ(read->Currency()->Kod(), QStringLiteral("USD"));
    EXPECT_EQ(read->Mol()->TabNum(), QStringLiteral("17"));
    EXPECT_EQ(read->BalanceArticleKod(), QStringLiteral("50"));
    EXPECT_EQ(read->OrgID(), org);
    read->TypeZapDataSet()->SetName(QStringLiteral("Банк"));
    EXPECT_EQ(read->TypeZap(), int(TpdBankServ::Bank));
    EXPECT_TRUE(read->Modified());
}

// On an idle service a bank account brings its currency; a loading one
// keeps the currency it reads.
TEST_F(BankServices, BankAccountBringsItsCurrency)
{
    auto *service = New<TpdBankServ>();
    service->SetCurrencyID(byn);
    service->SetModified(false);
    service->SetBankAccId(usdAccount);
    EXPECT_EQ(service->CurrencyID(), usd);
    EXPECT_TRUE(service->Modified());
    EXPECT_EQ(service->BankAcc()->BankAcc(), QStringLiteral("3012000000840"));

    auto *loading = New<TpdBankServ>();
    loading->SetCurrencyID(byn);
    loading->SetLoading(true);
    loading->SetBankAccId(usdAccount);
    loading->SetLoading(false);
    EXPECT_EQ(loading->CurrencyID(), byn);

    auto *assigned = New<TpdBankServ>();
    TFWPtr<TpdOrgBankAcc> account(TPDObject::CreateById<TpdOrgBankAcc>(session, bynAccount));
    assigned->SetBankAcc(account.get());
    EXPECT_EQ(assigned->BankAccId(), bynAccount);
    EXPECT_EQ(assigned->CurrencyID(), byn);
}

// The ledger account's code: the same code changes nothing, an empty one
// clears, a known one takes its account, an unknown one aborts silently and
// keeps the account.
TEST_F(BankServices, LedgerAccountFollowsItsCode)
{
    auto *service = New<TpdBankServ>();
    service->SetBalanceArticleKod(QStringLiteral("51"));
    EXPECT_EQ(service->BalanceArticleId(), bankLedger);
    service->SetModified(false);
    service->SetBalanceArticleKod(QStringLiteral("51"));
    EXPECT_FALSE(service->Modified());
    EXPECT_THROW(service->SetBalanceArticleKod(QStringLiteral("99'1")), EAbort);
    EXPECT_EQ(service->BalanceArticleId(), bankLedger);
    EXPECT_FALSE(service->Modified());
    service->SetBalanceArticleKod(QStringLiteral("50"));
    EXPECT_EQ(service->BalanceArticleId(), cashAccount);
    EXPECT_EQ(service->BalanceArticleKod(), QStringLiteral("50"));
    service->SetBalanceArticleKod(QString());
    EXPECT_TRUE(service->BalanceArticleId().isNull());
    EXPECT_EQ(service->BalanceArticleKod(), QString());
    TFWPtr<TpdBalanceArticle> account(TPDObject::CreateById<TpdBalanceArticle>(session, bankLedger));
    service->SetBalanceArticle(account.get());
    EXPECT_EQ(service->BalanceArticleId(), bankLedger);
    service->SetBalanceArticle(nullptr);
    EXPECT_TRUE(service->BalanceArticleId().isNull());
}

// The cashier's list holds only the cash services of the currency; the
// account's list all services of the account; the code is found in any case.
TEST_F(BankServices, ListsAndLookUps)
{
    const TObjectID cashUsd = NewService(QStringLiteral("Касса USD"), TpdBankServ::Cash, usd, {}, cashier)->GetID();
    NewService(QStringLiteral("Касса BYN"), TpdBankServ::Cash, byn, {}, cashier);
    const TObjectID bankUsd =
        NewService(QStringLiteral("Банк USD"), TpdBankServ::Bank, usd, usdAccount, cashier)->GetID();
    session->Commit();

    TFWPtr<TpdBankServList> ofMol(CreateBankServListOfMol(session, cashier, usd));
    ASSERT_EQ(ofMol->GetCount(), 1);
    EXPECT_EQ(ofMol->Item(0)->GetID(), cashUsd);
    EXPECT_EQ(CurrentBankServ(ofMol.get())->GetID(), cashUsd);
    TFWPtr<TpdBankServList> none(CreateBankServListOfMol(session, cashier, TObjectID()));
    EXPECT_EQ(none->GetCount(), 0);
    TFWPtr<TpdBankServList> ofAccount(CreateBankServListOfAccount(session, usdAccount));
    ASSERT_EQ(ofAccount->GetCount(), 1);
    EXPECT_EQ(ofAccount->Item(0)->GetID(), bankUsd);

    auto *byKod = New<TpdBankServ>();
    ASSERT_TRUE(byKod->LoadByKeyValue(QStringLiteral("банк usd")));
    EXPECT_EQ(byKod->GetID(), bankUsd);
    EXPECT_FALSE(New<TpdBankServ>()->LoadByKeyValue(QStringLiteral("банк' usd")));
}
