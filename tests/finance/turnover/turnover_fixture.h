#pragma once

// Money turnover rows written straight through their class: the places
// where the fixture keeps money are the cashier's desk (status 0) and money
// on account (status 1) in BYN, and the own accounts in BYN and USD.

#include "moneydoc/moneydoc_fixture.h"

#include "turnover/fin_money_oborot.h"

class TurnoverTest : public MoneyDocTest
{
protected:
    enum Place
    {
        Desk,
        OnAccount,
        BankByn,
        BankUsd
    };

    TObjectID Store(Place place, int prOborot, TDateTime dat, double in, double out, int docId = 0)
    {
        TFWPtr<TpdFinMoneyOborot> row = MakeOwned(New<TpdFinMoneyOborot>());
        row->SetPrOborot(prOborot);
        row->SetDat(dat);
        row->SetPsumIn(in);
        row->SetPsumOut(out);
        row->SetDocId(TObjectID::fromInt(docId));
        row->SetCurrencyID(place == BankUsd ? USD : BYN);
        if (place == Desk || place == OnAccount) {
            row->SetPdrId(department);
            row->SetMolId(cashier);
            row->SetStatusMol(place == OnAccount ? 1 : 0);
        } else {
            row->SetBankRaccId(place == BankUsd ? ownUsd : ownByn);
        }
        row->Save();
        return row->GetID();
    }

    QString PlaceName(TpdFinMoneyOborot *row) const
    {
        if (row->BankRaccId() == ownByn)
            return QStringLiteral("BankByn");
        if (row->BankRaccId() == ownUsd)
            return QStringLiteral("BankUsd");
        if (row->MolId() == cashier && row->PdrId() == department)
            return row->StatusMol() == 1 ? QStringLiteral("OnAccount") : QStringLiteral("Desk");
        return QStringLiteral("?");
    }
};
