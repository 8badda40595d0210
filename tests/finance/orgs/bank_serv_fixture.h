/*
 * Gives bank service tests stored references and a builder for the services themselves. SetUp runs
 * Base's own first, then stores the organisation before the accounts that refer to it. NewService
 * reads the identifiers left in the fields, so it works only after SetUp. Nothing is committed
 * here; that is left to the test.
 */
#pragma once

// An organisation with bank accounts in two currencies, a cashier and a few
// ledger accounts, for the bank services.

#include "fw_ptr.h"
#include "orgs/fin_bank_serv.h"

template<class Base>
class BankServFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        org = this->NewOrg(QStringLiteral("Своя"))->GetID();
        bynAccount = NewBankAccount(QStringLiteral("3012000000933"), byn);
        usdAccount = NewBankAccount(QStringLiteral("3012000000840"), usd);
        auto *mol = this->template New<TpdMol>();
        mol->SetTabNum(QStringLiteral("17"));
        mol->Save();
        cashier = mol->GetID();
        cashAccount = NewLedger(QStringLiteral("50"));
        bankLedger = NewLedger(QStringLiteral("51"));
    }

    TObjectID NewBankAccount(const QString &number, TObjectID currency)
    {
        auto *account = this->template New<TpdOrgBankAcc>();
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetCurrencyId(currency);
        account->Save();
        return account->GetID();
    }

    // A stored ledger account of the number; its own setters' questions are left out.
    TObjectID NewLedger(const QString &kod)
    {
        auto *account = this->template New<TpdBalanceArticle>();
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(kod);
        account->SetLoading(false);
        // The fields were written under loading, so the account is marked as changed by hand
        // before it is saved.
        account->SetModified(true);
        account->Save();
        return account->GetID();
    }

    TpdBankServ *NewService(const QString &kod, int kind, TObjectID currency, TObjectID bankAcc = TObjectID(),
                            TObjectID mol = TObjectID())
    {
        auto *service = this->template New<TpdBankServ>();
        service->SetKod(kod);
        service->SetOrgID(org);
        service->SetTypeZap(kind);
        service->SetBankAccId(bankAcc);
        // Set after the bank account, which brings its own currency to an idle service; in the
        // reverse order the account's currency would replace the one asked for.
        service->SetCurrencyID(currency);
        service->SetMolID(mol);
        service->SetBalanceArticleId(kind == TpdBankServ::Cash ? cashAccount : bankLedger);
        service->Save();
        return service;
    }

    // The fixture does not create these two currencies, so the database must already hold them
    // under these identifiers.
    const TObjectID byn = TObjectID::fromInt(-933);
    const TObjectID usd = TObjectID::fromInt(-840);
    TObjectID org;
    TObjectID bynAccount;
    TObjectID usdAccount;
    TObjectID cashier;
    TObjectID cashAccount;
    TObjectID bankLedger;
};
