/*
 * Supplies balance tests with data and with a plain way to compare results. Seed writes rows by
 * SQL, past the balance class, while accounts are made through their own class; neither commits,
 * so a test commits before it reads. IDs and IDsWhere both return sorted identifiers, which lets a
 * finder's result be compared with what a simple condition selects.
 */
#pragma once

// Accounts of every kind and balance rows seeded straight into the table,
// as the program that makes them outside the client would.

#include "accounts/acc_fixture.h"

#include "balance/fin_balance.h"

class BalanceTest : public AccTest
{
protected:
    // An aggregate filled in braces by position, so the order of the fields matters to the tests.
    // The fields with defaults may be left off from the end.
    struct Row
    {
        qint64 id;
        qint64 detail;
        TObjectID sr, ob;
        double psumSr, psumOb;
        const char *dat = "2026-03-10";
        TObjectID currency = TObjectID();
        TObjectID org = TObjectID();
        TObjectID article = TObjectID();
    };

    // Gives an unquoted null, as the result goes straight into a list of SQL values.
    static QString IDOrNull(TObjectID id) { return id.isNull() ? QStringLiteral("null") : IDToStr(id); }

    // The national sums are always twice the given ones, so a test can tell which of the two was
    // added up.
    void Seed(const Row &row)
    {
        Direct(
            QStringLiteral("insert into fin_balance (balance_id, primary_doc_detail_id, balance_article_sr_id, "
                           "balance_article_ob_id, psum_sr, psum_ob, psum_sr_nde, psum_ob_nde, dat, currency_id, "
                           "org_id, fin_article_id) values (%1, %2, %3, %4, %5, %6, %7, %8, '%9', %10, %11, %12)")
                .arg(row.id)
                .arg(row.detail)
                .arg(IDOrNull(row.sr), IDOrNull(row.ob))
                .arg(row.psumSr)
                .arg(row.psumOb)
                .arg(row.psumSr * 2)
                .arg(row.psumOb * 2)
                .arg(QString::fromLatin1(row.dat), IDOrNull(row.currency), IDOrNull(row.org), IDOrNull(row.article)));
    }

    // An account of a kind: 0 active-passive, 1 active, 2 passive, 3 off-balance.
    TpdBalanceArticle *Account(const QString &kod, int kind)
    {
        TpdBalanceArticle *account = NewAccount(kod);
        account->SetTypeBal(kind);
        account->Save();
        return account;
    }

    static QList<qint64> IDs(TPDList *list)
    {
        QList<qint64> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID().toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The condition goes into the SQL as it stands. With no matching rows the aggregate is null,
    // its text is empty and the result is an empty list. The numbers are sorted again here,
    // because as text 10 would come before 9 and the aggregate's order is not relied on.
    QList<qint64> IDsWhere(const QString &condition)
    {
        QList<qint64> ids;
        const QStringList texts =
            Scalar(QStringLiteral("select list(balance_id) from (select balance_id from fin_balance where ") +
                   condition + QStringLiteral(" order by balance_id)"))
                .toString()
                .split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &text : texts)
            ids << text.trimmed().toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};
