#pragma once

// Receipts on an embedded database with the finance schema: USD at 3 and EUR
// at 3.6 national units from 1 March 2026, the national currency rounded in
// cash by steps of 0.05, payment kinds for cash and for cards, and the
// cash-desk settings switched per test.

#include "fin_fixture.h"

#include "fw_ptr.h"
#include "kassabooks/fin_kassa_books.h"
#include "receipts/fin_check.h"
#include "shell_session.h"

#include <QDate>

class ReceiptTest : public FinTest
{
protected:
    void SetUp() override
    {
        FinTest::SetUp();
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (1, '2026-03-01', -840, 3, 1, 2)"));
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (2, '2026-03-01', -978, 3.6, 1, 2)"));
        Direct(QStringLiteral("update currency set round_d1 = 0.05, round_d2 = 0.05, round_bound = 1000000 "
                              "where currency_id = -933"));
        cash = NewTypePay(QStringLiteral("CA"), 1);
        card = NewTypePay(QStringLiteral("CC"), 2);
        session->Commit();
        LoadSessionConstants(session);
        SetDateWork(Day(2026, 3, 20));
    }

    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    static inline const TObjectID USD = TObjectID::fromInt(-840);
    static inline const TObjectID EUR = TObjectID::fromInt(-978);

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    TObjectID NewTypePay(const QString &shortName, int typeKassaCheck)
    {
        auto type = MakeOwned(New<TpdTypePay>());
        type->SetShortName(shortName);
        type->SetName(QStringLiteral("Оплата ") + shortName);
        type->SetCode(typeKassaCheck);
        type->SetTypeKassaCheck(typeKassaCheck);
        type->Save();
        return type->GetID();
    }

    // A cash-desk setting of all users; an empty text removes it.
    void Setting(const QString &kod, const QString &value)
    {
        static int id = 9700;
        Direct(QStringLiteral("delete from constants where kod = '%1'").arg(kod));
        if (!value.isEmpty())
            Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', "
                                  "0, '%3', 0)")
                       .arg(++id)
                       .arg(kod, value));
        LoadSessionConstants(session);
    }

    // A receipt of 10 March in the currency, paid in pay (the receipt
    // currency when null).
    TFWPtr<TpdFinCheck> NewCheck(TObjectID currency, TObjectID pay = TObjectID(), int typeOpl = 0)
    {
        auto check = MakeOwned(New<TpdFinCheck>());
        check->SetTypeOpl(typeOpl);
        check->SetDat(Day(2026, 3, 10));
        check->SetCurrencyId(currency);
        if (!pay.isNull())
            check->SetCurrencyPayId(pay);
        return check;
    }

    TpdFinCheckLine *AddLine(TpdFinCheck *check, double psum, const QString &name = QStringLiteral("Билет"))
    {
        TpdFinCheckLine *line = check->AddLine();
        line->SetName(name);
        line->SetDat(check->Dat());
        line->SetPsum(psum);
        return line;
    }

    TFWPtr<TpdFinCheck> Loaded(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdFinCheck>(session, id)); }

    TObjectID cash;
    TObjectID card;
};
