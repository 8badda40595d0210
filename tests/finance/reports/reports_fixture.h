/*
 * Writes the input rows of the money reports with plain insert statements, so that tests choose
 * ids, dates and sums themselves. SetUp prepares the organisations, the Add overloads turn a
 * Record or a Payment into rows, and Rows prints a finished sheet as text for comparison. A
 * payment names its debt record by id, so the ids given to records tie the two together. A derived
 * SetUp has to call this one before it uses the organisations.
 */
#pragma once

// Debt records, money documents and their payment lines written straight
// into their tables, for the turnover-balance sheet and the money-rest report.

#include "moneydoc/moneydoc_fixture.h"

#include "db/db_sqltext.h"
#include "org/ref_org.h"
#include "reports/fin_money_rest.h"
#include "reports/fin_rep_mcosv.h"
#include "staff/ref_people.h"

class FinReportsTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        // Sums of the national currency are kept to two places.
        Direct(QStringLiteral("update currency set round_to=2 where currency_id=-933"));
        alpha = Saved(NewOrg(QStringLiteral("Альфа")));
        beta = Saved(NewOrg(QStringLiteral("Бета")));
        gamma = Saved(NewOrg(QStringLiteral("Гамма")));
        delta = Saved(NewOrg(QStringLiteral("Дельта")));
        session->Commit();
    }

    // Gives the SQL word null for an empty id, so that the column stays empty.
    static QString IDOrNull(TObjectID id) { return id.isNull() ? QStringLiteral("null") : IDToStr(id); }

    struct Record
    {
        qint64 id;
        TObjectID org; // null: none
        int typeDK;
        double psum;
        const char *dat;
        int x = 0;
        TObjectID currency = BYN;
        const char *owner = "ANNA";
    };

    void Add(const Record &r)
    {
        // Each arg call fills the lowest places still open, so the calls must follow the column
        // order. The sum goes in with four fixed decimals.
        Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                              "psum_account, dat_invoice, x, owner) values (%1, %2, %3, %4, %5, '%6', %7, %8)")
                   .arg(r.id)
                   .arg(IDToStr(r.currency), IDOrNull(r.org))
                   .arg(r.typeDK)
                   .arg(r.psum, 0, 'f', 4)
                   .arg(QString::fromLatin1(r.dat))
                   .arg(r.x)
                   .arg(SQLQuoted(QString::fromUtf8(r.owner))));
    }

    // A payment document of one line against record (0: against none).
    struct Payment
    {
        qint64 doc;
        TObjectID org;
        const char *dat;
        qint64 record;
        // The tests fill either in or out, leave the other 0 and repeat the sum in cur; the sheet
        // decides how to count cur by which of the two is 0.
        double in, out, cur;
        int x = 0;
        const char *owner = "ANNA";
    };

    void Add(const Payment &p)
    {
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, org_id, x, owner) values (%1, '%2', %3, "
                              "%4, %5)")
                   .arg(p.doc)
                   .arg(QString::fromLatin1(p.dat), IDOrNull(p.org))
                   .arg(p.x)
                   .arg(SQLQuoted(QString::fromUtf8(p.owner))));
        // The line takes the document's number as its own id, which limits a document to one line
        // here. Its currency is fixed at -933.
        Direct(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                              "money_control_id, currency_id, psum_in, psum_out, psum_cur) values (%1, %1, %2, -933, "
                              "%3, %4, %5)")
                   .arg(p.doc)
                   .arg(p.record ? QString::number(p.record) : QStringLiteral("null"))
                   .arg(p.in, 0, 'f', 4)
                   .arg(p.out, 0, 'f', 4)
                   .arg(p.cur, 0, 'f', 4));
    }

    // "name|beg|debit|credit|end" of each row in the sheet's order.
    static QStringList Rows(TpdFinRepMCOSVList *list)
    {
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdFinRepMCOSV *row = list->Item(i);
            // A row without an organisation prints a dash, and its Org is not read.
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(row->OrgID().isNull() ? QStringLiteral("-") : row->Org()->Name())
                        .arg(row->PSumBeg())
                        .arg(row->PSumDebet())
                        .arg(row->PSumCredit())
                        .arg(row->PSumEnd());
        }
        return rows;
    }

    TObjectID alpha, beta, gamma, delta;
};
