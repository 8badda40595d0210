/*
 * Prepares a database in which currency entries can be valued, and gives tests short ways to fill
 * it. SetUp builds on the finance fixture's session: it loads the constants, stores EUR and adds a
 * rate for it. Accounts, analytic values and periods are then saved as objects, while Insert
 * writes entries by plain SQL and so bypasses the entry class. Tests share the session, the EUR
 * identifier and the entry counter through the fixture.
 */
#pragma once

// The entries schema on top of the finance one: accounts with analytics
// dictionaries, a foreign currency with a rate of type 2, the national
// currency of the constants, and helpers that write entries straight into
// the table as the generator would.

#include "fin_forms_fixture.h"

#include "accounts/fin_balance_article.h"
#include "accounts/fin_wire_nsi.h"
#include "forms/wire_forms.h"
#include "fw_ptr.h"

#include "entries_module.h"
#include "rates/ref_currency.h"
#include "shell_session.h"
#include "wire/wire.h"
#include "wire/wire_period.h"
#include "wire/wire_spravka.h"

class EntriesTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterEntriesModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        LoadSessionConstants(session);
        auto *currency = New<TpdCurrency>();
        currency->SetKod(QStringLiteral("EUR"));
        currency->SetName(QStringLiteral("Евро"));
        currency->Save();
        eur = currency->GetID();
        Direct(QStringLiteral("update currency set round_to = 2 where currency_id in (%1, %2)")
                   .arg(IDToStr(eur), IDToStr(GetCurrencyId())));
        session->Commit();
        // The long rate makes rounding visible: 10 EUR comes to 31.234567, which is 31.23 at the
        // two places set above.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                              "(9001, '2026-03-01', %1, 3.1234567, 1, 2)")
                   .arg(IDToStr(eur)));
    }

    // A stored account; the fixture's session owns it.
    template<class T = TpdBalanceArticle>
    T *NewAccount(const QString &kod)
    {
        auto *account = New<T>();
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->Save();
        return account;
    }

    // Without a parent the row stands at the top as a book; with another row's identifier it
    // becomes a value of that book.
    TpdWireNsi *NewWire(const QString &name, const QString &kod = QString(), TObjectID parent = TObjectID())
    {
        auto *row = New<TpdWireNsi>();
        row->SetName(name);
        row->SetKod(kod);
        row->SetParentId(parent);
        row->Save();
        return row;
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // An entry written as the generator would: no statement.
    struct Row
    {
        TObjectID dt, kt;
        double sum;
        const char *dat;
        TObjectID currency = TObjectID();
        TObjectID ad1 = TObjectID();
        TObjectID ak1 = TObjectID();
        TObjectID period = TObjectID();
    };

    static QString IdOrNull(TObjectID id) { return id.isNull() ? QStringLiteral("null") : IDToStr(id); }

    void Insert(const Row &row)
    {
        // Each arg call fills the lowest placeholders still left, so the calls must follow the
        // column order. The national sum is three times the currency sum: a row of 100 is stored
        // as 100 and 300. A null currency means EUR, while other null identifiers become SQL
        // nulls.
        Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, psum_nde, "
                              "ad1, ak1, wire_period_id) values (%1, '%2', %3, %4, %5, %6, %7, %8, %9, %10)")
                   .arg(++lastWireId)
                   .arg(QString::fromLatin1(row.dat), IdOrNull(row.dt), IdOrNull(row.kt),
                        IdOrNull(row.currency.isNull() ? eur : row.currency))
                   .arg(row.sum)
                   .arg(row.sum * 3)
                   .arg(IdOrNull(row.ad1), IdOrNull(row.ak1), IdOrNull(row.period)));
    }

    TpdWirePeriod *NewPeriod(TDateTime start)
    {
        auto *period = New<TpdWirePeriod>();
        period->SetDatBeg(start);
        period->Save();
        return period;
    }

    TDateTime EndOf(TObjectID period)
    {
        session->Commit();
        const QVariant value =
            Scalar(QStringLiteral("select dat_end from wire_period where wire_period_id = %1").arg(IDToStr(period)));
        // The column may arrive as a TDateTime or as a Qt date value; both end up as the TDateTime
        // that tests compare.
        return value.userType() == qMetaTypeId<TDateTime>() ? value.value<TDateTime>()
                                                            : TDateTime::fromQDateTime(value.toDateTime());
    }

    TObjectID eur;
    // Incremented before use, so the first inserted entry gets 5001.
    qint64 lastWireId = 5000;
};
