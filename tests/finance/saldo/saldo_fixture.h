/*
 * Seeds the data that the balance tests add up. SetUp saves a second currency, two organisations,
 * two articles and one analytics value through the session and commits them, leaving their
 * identifiers in the fixture's fields. A test then makes its own accounts, commits, and calls
 * Post, which writes rows into fin_balance by direct SQL with those identifiers.
 */
#pragma once

// Accounts of every kind, two currencies, organisations, articles and
// analytics, and balance rows seeded straight into the table as the program
// that makes them outside the client would.

#include "balance/balance_fixture.h"

#include "saldo/fin_saldo.h"

class SaldoTest : public BalanceTest
{
protected:
    // One posting: the debit and the credit account with their sums (the
    // national sums are three times the currency's) and the line's analytics.
    struct Posting
    {
        // One row carries both accounts, so a single posting counts on the debit side of sr and on
        // the credit side of ob.
        TObjectID sr, ob;
        double sum;
        const char *dat;
        TObjectID currency;
        // The tests fill a posting by position in braces, so the order of the fields matters: the
        // eleventh value is mol.
        TObjectID org = TObjectID();
        qint64 contract = 0;
        qint64 enclosure = 0;
        TObjectID article = TObjectID();
        TObjectID analitica = TObjectID();
        qint64 mol = 0;
        // A negative value selects the default, so a negative national sum cannot be seeded; 0 is
        // stored as 0.
        double sumNde = -1; // -1: three times the sum
        qint64 detail = 0;
    };

    void SetUp() override
    {
        BalanceTest::SetUp();
        eur = [this] {
            auto *c = New<TpdCurrency>();
            c->SetKod(QStringLiteral("EUR"));
            c->SetName(QStringLiteral("Евро"));
            c->Save();
            return c->GetID();
        }();
        orgA = NewOrg(QStringLiteral("Альфа"))->GetID();
        orgB = NewOrg(QStringLiteral("Бета"))->GetID();
        articleA = NewFinArticle(QStringLiteral("A1"));
        articleB = NewFinArticle(QStringLiteral("B1"));
        analiticaA = NewAnalitica(QStringLiteral("X1"));
        session->Commit();
    }

    TObjectID NewFinArticle(const QString &kod)
    {
        auto *article = New<TpdArticle>();
        article->SetKod(kod);
        article->SetName(QStringLiteral("Статья ") + kod);
        article->SetShortName(QStringLiteral("Ст ") + kod);
        article->Save();
        return article->GetID();
    }

    TObjectID NewAnalitica(const QString &kod)
    {
        auto *value = New<TpdFinAnalitica>();
        value->SetKod(kod);
        value->SetName(QStringLiteral("Аналитика ") + kod);
        value->Save();
        return value->GetID();
    }

    // A 0 is stored as null, which is how a posting without contract, enclosure, person or detail
    // looks in the table.
    static QString Number(qint64 value) { return value ? QString::number(value) : QStringLiteral("null"); }

    void Post(const Posting &p)
    {
        const double nde = p.sumNde < 0 ? p.sum * 3 : p.sumNde;
        // Each arg call fills the lowest markers left, so the calls must keep the column order. %5
        // and %6 stand twice: a sum of 10 gives 10 on both sides and 30 in both national columns.
        // A double is written with six significant digits, so larger sums would be rounded.
        Direct(QStringLiteral("insert into fin_balance (balance_id, primary_doc_detail_id, balance_article_sr_id, "
                              "balance_article_ob_id, psum_sr, psum_ob, psum_sr_nde, psum_ob_nde, dat, currency_id, "
                              "org_id, contract_id, enclosure_id, fin_article_id, fin_analitica_id, mol_id) values "
                              "(%1, %2, %3, %4, %5, %5, %6, %6, '%7', %8, %9, %10, %11, %12, %13, %14)")
                   .arg(++lastBalanceId)
                   .arg(Number(p.detail), IDOrNull(p.sr), IDOrNull(p.ob))
                   .arg(p.sum)
                   .arg(nde)
                   .arg(QString::fromLatin1(p.dat), IDOrNull(p.currency), IDOrNull(p.org), Number(p.contract),
                        Number(p.enclosure), IDOrNull(p.article), IDOrNull(p.analitica), Number(p.mol)));
    }

    static inline const TObjectID BYN = TObjectID::fromInt(-933);

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    TObjectID eur, orgA, orgB, articleA, articleB, analiticaA;
    // Raised before use, so a test's first row gets 1001; each test has its own fixture object and
    // starts again.
    qint64 lastBalanceId = 1000;
};
