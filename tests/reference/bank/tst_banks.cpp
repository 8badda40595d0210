// Banks, correspondent accounts and the bank accounts of organisations.

#include "ref_fixture.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_banks.h"
#include "sql/sql_file_list.h"

namespace {

// Exercises banks, organisations' accounts and correspondent accounts through a session, checking
// what setters derive, what a saved row gives back and which rows the look-ups select. The helpers
// build and save the records. The tests commit them before they reload objects or open lists, and
// some write rows with plain SQL to reach states the setters would not give. Result lists are
// compared as sorted ids, so no test depends on the order in which a query returns its rows.
class Banks : public RefTest
{
protected:
    // The bank is saved but not committed, so the calling test decides when its records are
    // committed together. Leaving out the SWIFT code passes a null string to the setter.
    TpdBanks *AddBank(const QString &kod, const QString &name, const QString &swift = QString())
    {
        auto *bank = New<TpdBanks>();
        bank->SetKod(kod);
        bank->SetName(name);
        bank->SetSwift(swift);
        bank->Save();
        return bank;
    }

    TObjectID AddOrg(const QString &name)
    {
        auto *org = New<TpdOrg>();
        org->SetName(name);
        org->Save();
        return org->GetID();
    }

    // A null bank leaves the bank reference untouched, which gives an account with no bank at all.
    // A null currency id is passed on as it is and gives an account without a currency.
    TpdOrgBankAcc *AddAccount(TObjectID org, const QString &number, TObjectID currency, TpdBanks *bank)
    {
        auto *account = New<TpdOrgBankAcc>();
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetCurrencyId(currency);
        if (bank)
            account->SetBankId(bank->GetID());
        account->Save();
        return account;
    }

    // Reads the ids and leaves the list itself alone; releasing the list stays with the caller.
    static QList<TObjectID> Ids(TPDList *list)
    {
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Takes its argument by value and sorts that copy. Expected ids must go through it whenever
    // there is more than one, because Ids returns them in ascending order and QList compares
    // position by position.
    static QList<TObjectID> Sorted(QList<TObjectID> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // A state that hides records from the reference books.
    TObjectID HiddenState()
    {
        // The row goes in by SQL under the fixed id 777, so the id can be returned without reading
        // anything back. Calling this twice in one test would insert the same id again.
        Direct(QStringLiteral("insert into flow_condition (flow_condition_id, name, icon_index, type_condition, "
                              "type_object) values (777, 'Скрыт', 1, 1, 2)"));
        return TObjectID::fromInt(777);
    }
};

} // namespace

TEST_F(Banks, BankKeepsItsFieldsAndTheCityBringsItsCountry)
{
    auto *by = New<TpdCountry>();
    by->SetName(QStringLiteral("Беларусь"));
    by->Save();
    auto *minsk = New<TpdCity>();
    minsk->SetName(QStringLiteral("Минск"));
    minsk->SetCountryID(by->GetID());
    minsk->Save();

    // The apostrophes in the name are deliberate: the text has to survive the save here and the
    // name search at the end of the test.
    TpdBanks *bank = AddBank(QStringLiteral("153001"), QStringLiteral("Банк 'Речь'"), QStringLiteral("RECHBY2X"));
    bank->SetCityId(minsk->GetID());
    // Checked before the bank is saved: setting the city is enough for the country to follow, and
    // no country is ever set on the bank itself.
    EXPECT_EQ(bank->CountryId(), by->GetID());
    bank->SetBik(QStringLiteral("BIK-1"));
    bank->SetIsKorrBank(1);
    bank->SetAcc(QStringLiteral("3000"));
    bank->Save();
    session->Commit();

    TFWPtr<TpdBanks> loaded(TPDObject::CreateById<TpdBanks>(session, bank->GetID()));
    EXPECT_EQ(loaded->Name(), QStringLiteral("Банк 'Речь'"));
    EXPECT_EQ(loaded->Bik(), QStringLiteral("BIK-1"));
    EXPECT_EQ(loaded->Country()->Name(), QStringLiteral("Беларусь"));
    EXPECT_EQ(loaded->City()->Name(), QStringLiteral("Минск"));
    EXPECT_EQ(loaded->IsKorrBank(), 1);
    // For a bank the key value is a plain string, its code, while an account's key is a pair of
    // number and currency.
    EXPECT_TRUE(New<TpdBanks>()->LoadByKeyValue(QStringLiteral("153001")));

    // The named look-ups of the list form, apostrophes included.
    for (const auto &[query, text, count] :
         std::initializer_list<std::tuple<const char *, const char *, int>>{{"CreateLikeKod", "1530", 1},
                                                                            {"CreateLikeKod", "530", 0},
                                                                            {"CreateLikeName", "'речь'", 1},
                                                                            {"CreateLikeName", "нет такого", 0},
                                                                            {"CreateLikeSwift", "rech", 1}}) {
        // The code is matched from its start: "1530" finds 153001, while "530", which occurs only
        // inside it, finds nothing. The name is matched anywhere and without regard to case, so
        // "'речь'" finds "Банк 'Речь'". "rech" likewise finds RECHBY2X.
        TFWPtr<TpdBanksList> list(
            TpdBanksList::CreateLike(session, QString::fromLatin1(query), QString::fromUtf8(text)));
        EXPECT_EQ(list->GetCount(), count) << query << " " << text;
    }
}

TEST_F(Banks, AccountCodeFollowsNumberAndBankButNotNameOrCurrency)
{
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdBanks *other = AddBank(QStringLiteral("BKB"), QStringLiteral("Второй"));
    auto *account = New<TpdOrgBankAcc>();
    account->SetBankAcc(QStringLiteral("3012"));
    // Without a bank the separator is still written, so the code ends in a slash.
    EXPECT_EQ(account->Kod(), QStringLiteral("3012/"));
    account->SetBankId(bank->GetID());
    EXPECT_EQ(account->Kod(), QStringLiteral("3012/AKB"));
    account->Save();
    // Changing the bank on an account that is already saved rebuilds the code at once, before the
    // next save.
    account->SetBankId(other->GetID());
    EXPECT_EQ(account->Kod(), QStringLiteral("3012/BKB"));
    account->SetName(QStringLiteral("Основной"));
    account->SetCurrencyId(USD);
    EXPECT_EQ(account->Kod(), QStringLiteral("3012/BKB"));
    // The key pairs the number with the currency, not with the bank. Setting the currency
    // therefore changes the key although it leaves the code alone.
    const QVariantList key = account->GetKeyValue().toList();
    ASSERT_EQ(key.size(), 2);
    EXPECT_EQ(key.at(0).toString(), QStringLiteral("3012"));
    EXPECT_EQ(IDFromValue(key.at(1)), USD);
    account->Save();

    // A loaded account keeps its stored code (loaded in another session:
    // this one's cached copy still holds the code as saved).
    session->Commit();
    // The text "stored" could never be built from number 3012 and bank BKB, so seeing it after the
    // load proves that the code came from the row and was not put together again.
    Direct(QStringLiteral("update org_bank_acc set Kod = 'stored' where bank_acc_id = ") + IDToStr(account->GetID()));
    TFWPtr<TpdOrgBankAcc> loaded(
        TPDObject::CreateById<TpdOrgBankAcc>(OpenSession(QStringLiteral("BORIS")), account->GetID()));
    EXPECT_EQ(loaded->Kod(), QStringLiteral("stored"));
    // Loading must not pass for an edit, or an account that was merely opened would count as
    // changed.
    EXPECT_FALSE(loaded->GetModified());
}

TEST_F(Banks, SelectionsOfAccounts)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    const TObjectID other = AddOrg(QStringLiteral("КОПЫТА"));
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdBanks *noKod = AddBank(QString(), QStringLiteral("Без кода"));
    noKod->SetKod(QString());
    // Sets the column to a real NULL, whatever the save wrote for an empty code, so that the
    // empty-code cases below meet a bank whose code is missing.
    Direct(QStringLiteral("update bank set Kod = null where bank_id = ") + IDToStr(noKod->GetID()));
    TpdOrgBankAcc *usd = AddAccount(org, QStringLiteral("Acc'01"), USD, bank);
    TpdOrgBankAcc *none = AddAccount(org, QStringLiteral("ACC02"), TObjectID(), noKod);
    TpdOrgBankAcc *eur = AddAccount(org, QStringLiteral("ACC03"), EUR, bank);
    TpdOrgBankAcc *foreign = AddAccount(other, QStringLiteral("ACC04"), USD, nullptr);
    // Matches usd in organisation, currency and bank, so only its state can keep it out of the
    // results below.
    TpdOrgBankAcc *hidden = AddAccount(org, QStringLiteral("ACC05"), USD, bank);
    hidden->SetConditionID(HiddenState());
    hidden->Save();
    session->Commit();

    // The temporary owner lives until the full expression ends, so the list outlasts the reading
    // of its ids and is then released.
    auto ids = [&](TpdOrgBankAccList *list) { return Ids(MakeOwned(list).get()); };
    // The currency rule: accounts without a currency serve every currency.
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByOrgCurrency(session, org, TObjectID())),
              Sorted({usd->GetID(), none->GetID(), eur->GetID()}));
    // Asking for USD drops the EUR account but keeps the one without a currency; the null currency
    // above applies no filter and returns all three.
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByOrgCurrency(session, org, USD)), Sorted({usd->GetID(), none->GetID()}));
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByOrg(session, other)), QList<TObjectID>{foreign->GetID()});
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByBank(session, bank->GetID())), Sorted({usd->GetID(), eur->GetID()}));
    // The last argument is the organisation, and a null id searches across all of them. The next
    // check passes an empty bank code: it finds the account that has no bank, and the organisation
    // keeps out the one at the bank without a code.
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByBankKodCurrency(session, QStringLiteral("AKB"), USD, TObjectID())),
              QList<TObjectID>{usd->GetID()});
    EXPECT_EQ(ids(TpdOrgBankAccList::CreateByBankKodCurrency(session, QString(), USD, other)),
              QList<TObjectID>{foreign->GetID()});
    EXPECT_EQ(TpdOrgBankAccList::GetFirstIdByOrgCurrency(session, other, EUR), TObjectID());
    EXPECT_EQ(TpdOrgBankAccList::GetFirstIdByOrgCurrency(session, other, USD), foreign->GetID());
    TFWPtr<TpdOrgBankAcc> first(TpdOrgBankAcc::CreateByOrgCurrency(session, other, USD));
    EXPECT_EQ(first->GetID(), foreign->GetID());
    // When nothing matches, the result is still an object, only without an id, so callers test
    // HasID and not the pointer.
    TFWPtr<TpdOrgBankAcc> nothing(TpdOrgBankAcc::CreateByOrgCurrency(session, other, EUR));
    EXPECT_FALSE(nothing->HasID());

    // The exact number, the number with the bank's code, the key value.
    struct Case
    {
        const char *what;
        std::function<bool(TpdOrgBankAcc *)> load;
        // Null means that the load must return false and leave the account without an id.
        TpdOrgBankAcc *expected;
    };
    const QList<Case> cases{
        {"exact", [](TpdOrgBankAcc *a) { return a->LoadByBankAcc(QStringLiteral("Acc'01")); }, usd},
        {"exact case counts", [](TpdOrgBankAcc *a) { return a->LoadByBankAcc(QStringLiteral("ACC'01")); }, nullptr},
        {"exact blanks count", [](TpdOrgBankAcc *a) { return a->LoadByBankAcc(QStringLiteral(" Acc'01")); }, nullptr},
        {"hidden", [](TpdOrgBankAcc *a) { return a->LoadByBankAcc(QStringLiteral("ACC05")); }, nullptr},
        {"kod trimmed upper",
         [](TpdOrgBankAcc *a) {
             // Blanks are trimmed and case is ignored on both sides: "  acc'01 " finds the stored
             // "Acc'01", which the exact look-up above finds only when spelled the same.
             return a->LoadByBankAccAndBankKod(QStringLiteral("  acc'01 "), QStringLiteral("AKB"), USD);
         },
         usd},
        {"kod other currency",
         [](TpdOrgBankAcc *a) {
             // Number and bank both match here, so the currency alone causes the refusal.
             return a->LoadByBankAccAndBankKod(QStringLiteral("ACC'01"), QStringLiteral("AKB"), EUR);
         },
         nullptr},
        {"kod other bank",
         [](TpdOrgBankAcc *a) {
             return a->LoadByBankAccAndBankKod(QStringLiteral("ACC'01"), QStringLiteral("X"), USD);
         },
         nullptr},
        {"empty kod needs a bank without code",
         [](TpdOrgBankAcc *a) { return a->LoadByBankAccAndBankKod(QStringLiteral("acc02"), QString(), EUR); }, none},
        {"empty kod no bank",
         [](TpdOrgBankAcc *a) { return a->LoadByBankAccAndBankKod(QStringLiteral("acc04"), QString(), USD); }, foreign},
        {"empty kod refuses a coded bank",
         [](TpdOrgBankAcc *a) { return a->LoadByBankAccAndBankKod(QStringLiteral("acc03"), QString(), EUR); }, nullptr},
        {"key array",
         [](TpdOrgBankAcc *a) {
             // The key look-up ignores case too, as "acc03" finds ACC03.
             return a->LoadByKeyValue(QVariantList{QStringLiteral("acc03"), QVariant::fromValue(EUR)});
         },
         eur},
        {"key array without currency",
         [](TpdOrgBankAcc *a) {
             // An invalid QVariant stands for no currency and finds the account that has none.
             return a->LoadByKeyValue(QVariantList{QStringLiteral("ACC02"), QVariant()});
         },
         none},
        {"key array wrong currency",
         [](TpdOrgBankAcc *a) {
             return a->LoadByKeyValue(QVariantList{QStringLiteral("ACC03"), QVariant::fromValue(USD)});
         },
         nullptr},
        {"key single", [](TpdOrgBankAcc *a) { return a->LoadByKeyValue(QStringLiteral("ACC03")); }, eur},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh account, so an id loaded by one case cannot make the next one
        // look successful.
        TFWPtr<TpdOrgBankAcc> account(New<TpdOrgBankAcc>());
        EXPECT_EQ(c.load(account.get()), c.expected != nullptr) << c.what;
        EXPECT_EQ(account->GetID(), c.expected ? c.expected->GetID() : TObjectID()) << c.what;
    }

    // The organisation's accounts, hidden ones left out.
    TFWPtr<TpdOrg> holder(Load<TpdOrg>(org));
    // The list comes from the organisation object and is not wrapped in MakeOwned, unlike those
    // from the static Create calls.
    EXPECT_EQ(Ids(holder->GetBankAccs()), Sorted({usd->GetID(), none->GetID(), eur->GetID()}));

    // The named look-up of the accounts list.
    TFWPtr<TpdOrgBankAccList> like(
        ListBySQLFile<TpdOrgBankAccList>(session, TpdOrgBankAcc::Class(), QStringLiteral("CreateLikeBankAcc"),
                                         {{QStringLiteral("BankAcc"), QStringLiteral("ACC'")},
                                          {QStringLiteral("BankKod"), QStringLiteral("AKB")},
                                          {QStringLiteral("OrgID"), 0.0}},
                                         true));
    // "ACC'" matches the start of "Acc'01" regardless of case, and the other numbers have no
    // apostrophe. An OrgID of 0 puts no limit on the organisation, since the account found belongs
    // to a real one.
    EXPECT_EQ(Ids(like.get()), QList<TObjectID>{usd->GetID()});
}

TEST_F(Banks, AccountAsReferenceLooksUpItsNumber)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdOrgBankAcc *account = AddAccount(org, QStringLiteral("ACC01"), USD, bank);
    // The second account exists only to be found by its number when the reference is re-pointed
    // below.
    AddAccount(org, QStringLiteral("ACC02"), USD, bank);
    session->Commit();

    TpdBankAccCorr *corr = New<TpdBankAccCorr>();
    corr->SetBankAccID(account->GetID());
    ASSERT_EQ(corr->BankAccID(), account->GetID());
    // Clears the mark left by setting the reference, so that the later check can only see a change
    // made by the number look-up.
    corr->SetModified(false);
    // A number that finds another account re-points the reference.
    corr->BankAcc()->SetBankAcc(QStringLiteral("ACC02"));
    EXPECT_NE(corr->BankAccID(), account->GetID());
    EXPECT_EQ(corr->BankAcc()->BankAcc(), QStringLiteral("ACC02"));
    EXPECT_TRUE(corr->GetModified());
    // A number that finds nothing cancels silently.
    const TObjectID before = corr->BankAccID();
    // The exception leaves the reference on the account it had, ACC02, and does not clear it.
    EXPECT_THROW(corr->BankAcc()->SetBankAcc(QStringLiteral("NONE")), EAbort);
    EXPECT_EQ(corr->BankAccID(), before);
    // Empty clears.
    corr->BankAcc()->SetBankAcc(QString());
    EXPECT_EQ(corr->BankAccID(), TObjectID());
    // With the reference cleared, BankAcc still returns an object that can be used, and that
    // object is not marked as changed.
    EXPECT_FALSE(corr->BankAcc()->GetModified());
}

TEST_F(Banks, CorrespondentAccountCodeAndBeneficiaryBank)
{
    const TObjectID org = AddOrg(QStringLiteral("РОГА"));
    TpdBanks *bank = AddBank(QStringLiteral("AKB"), QStringLiteral("Первый"));
    TpdBanks *corrBank = AddBank(QStringLiteral("CITI"), QStringLiteral("Ситибанк"), QStringLiteral("CITIUS33"));
    TpdBanks *corrBank2 = AddBank(QStringLiteral("DB"), QStringLiteral("Дойче"), QStringLiteral("DEUTDEFF"));
    TpdOrgBankAcc *account = AddAccount(org, QStringLiteral("ACC01"), USD, bank);

    TpdBankAccCorr *corr = New<TpdBankAccCorr>();
    corr->SetBankCorrID(corrBank->GetID());
    // A correspondent bank on its own builds no code; the code stays empty until the account is
    // set.
    EXPECT_EQ(corr->Kod(), QString());
    corr->SetBankAccID(account->GetID());
    // The beneficiary bank is never set directly: it comes from the account.
    EXPECT_EQ(corr->BankID(), bank->GetID());
    // The code is the correspondent number, the code of the account's bank and the SWIFT code of
    // the correspondent bank, joined by slashes. The number is still empty here, hence the leading
    // slash.
    EXPECT_EQ(corr->Kod(), QStringLiteral("/AKB/CITIUS33"));
    corr->SetAccCorr(QStringLiteral("400"));
    EXPECT_EQ(corr->Kod(), QStringLiteral("400/AKB/CITIUS33"));
    // The correspondent bank alone leaves the code as it was.
    corr->SetBankCorrID(corrBank2->GetID());
    EXPECT_EQ(corr->Kod(), QStringLiteral("400/AKB/CITIUS33"));
    corr->SetAccCorr(QStringLiteral("401"));
    // Setting the number rebuilds every part, so the SWIFT code of the bank chosen earlier appears
    // only now: CITIUS33 gives way to DEUTDEFF.
    EXPECT_EQ(corr->Kod(), QStringLiteral("401/AKB/DEUTDEFF"));
    corr->Save();
    session->Commit();

    TFWPtr<TpdBankAccCorr> loaded(TPDObject::CreateById<TpdBankAccCorr>(session, corr->GetID()));
    EXPECT_EQ(loaded->BankCorr()->Name(), QStringLiteral("Дойче"));
    EXPECT_EQ(loaded->BankAcc()->BankAcc(), QStringLiteral("ACC01"));
    TFWPtr<TPDList> like(ListBySQLFile<TpdBankAccCorrList>(
        session, TpdBankAccCorr::Class(), QStringLiteral("CreateLikeNameBankID"),
        {{QStringLiteral("aName"), QStringLiteral("40")}, {QStringLiteral("aBankID"), double(bank->GetID().toInt())}},
        true));
    // The bank id passed is that of the account's bank, not of the correspondent bank, and "40" is
    // the start of 401.
    EXPECT_EQ(like->GetCount(), 1);
}
