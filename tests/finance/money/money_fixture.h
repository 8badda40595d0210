#pragma once

// Debt records and payment lines on an embedded database with the finance
// schema: records are saved through their class, payment lines are written
// straight into fin_money_doc_contract (as the money documents do) in the
// session's transaction.

#include "fin_fixture.h"

#include "money/fin_money_control.h"
#include "sql/sql_query.h"

#include <QDate>

class MoneyTest : public FinTest
{
protected:
    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }
    static TObjectID ID(qint64 id) { return TObjectID::fromInt(id); }

    // A stored record; 0 for parent, contract or currency leaves them empty
    // (the currency: the national one).
    TObjectID NewRecord(TObjectID org, int typeDK, double psumAccount, TDateTime dat, TObjectID parent = TObjectID(),
                        int x = 0, TObjectID contract = TObjectID(), const QString &num = QString(),
                        TObjectID currency = ID(-933))
    {
        TFWPtr<TpdMoneyControl> record(New<TpdMoneyControl>());
        record->SetDatInvoice(dat);
        record->SetCurrencyId(currency);
        record->SetPsumAccount(psumAccount);
        record->SetOrgID(org);
        record->SetTypeDKFull(typeDK);
        record->SetParentID(parent);
        record->SetX(x);
        record->SetContractId(contract);
        record->SetNumDoc(num);
        record->SetDocType(2);
        record->Save();
        return record->GetID();
    }

    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }
    QVariant Value(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        if (query->IsEmpty())
            return QVariant();
        query->First();
        return query->RawValue(0);
    }

    // A money document the lines belong to.
    qint64 NewMoneyDoc()
    {
        const qint64 id = ++m_lastDoc;
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat) values (%1, current_timestamp)").arg(id));
        return id;
    }

    // A payment line of a record (0: of none); returns its identifier.
    qint64 Pay(TObjectID record, double in, double out, TDateTime dat, qint64 doc = 0)
    {
        if (doc == 0)
            doc = m_defaultDoc ? m_defaultDoc : (m_defaultDoc = NewMoneyDoc());
        const qint64 id = ++m_lastLine;
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                            "money_control_id, psum_in, psum_out, dat) values (%1, %2, %3, %4, %5, %6)")
                 .arg(id)
                 .arg(doc)
                 .arg(record.isNull() ? QStringLiteral("null") : IDToStr(record))
                 .arg(in, 0, 'f', 2)
                 .arg(out, 0, 'f', 2)
                 .arg(DateSQL(dat)));
        return id;
    }

    static QString DateSQL(TDateTime dat)
    {
        return dat.value() == 0 ? QStringLiteral("null")
                                : QStringLiteral("'") + dat.toQDateTime().toString(QStringLiteral("yyyy-MM-dd")) +
                                      QStringLiteral("'");
    }

    // The identifiers of a list's records, in its order; the list is freed.
    static QList<TObjectID> Ids(TPDList *list)
    {
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID();
        list->Free();
        return ids;
    }

private:
    qint64 m_lastDoc = 7000;
    qint64 m_lastLine = 8000;
    qint64 m_defaultDoc = 0;
};
