#pragma once

// Three organisations (a counterparty, another one and the own one) and
// stored contracts and appendices for the contract tests.

#include "contracts/fin_contract.h"
#include "fw_ptr.h"

#include <QDate>

template<class Base>
class ContractFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        kontr = this->NewOrg(QStringLiteral("Клиент"))->GetID();
        other = this->NewOrg(QStringLiteral("Другой"))->GetID();
        own = this->NewOrg(QStringLiteral("Своя"))->GetID();
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // A stored contract (parent 0: a root) named after its printed number;
    // an appendix has its contract's counterparty.
    TpdContract *Stored(const QString &number, TObjectID counterparty, TObjectID parent = TObjectID(),
                        TObjectID org = TObjectID(), TDateTime dat = TDateTime(), TObjectID currency = TObjectID())
    {
        auto *contract = this->template New<TpdContract>();
        if (!parent.isNull())
            contract->SetParentId(parent);
        contract->InitNew();
        if (parent.isNull())
            contract->SetOrgKontrID(counterparty);
        contract->SetOrgID(org);
        contract->SetNumContract(number);
        contract->SetName(QStringLiteral("Договор ") + number);
        contract->SetDat(dat);
        contract->SetCurrencyID(currency);
        contract->Save();
        return contract;
    }

    TObjectID kontr;
    TObjectID other;
    TObjectID own;
};
