/*
 * Builds, before each test, the reference rows that money documents point to, and gives tests
 * short ways to make documents and read back what was stored. SetUp works from the referenced to
 * the referring: each new identifier feeds the next object and stays in a member for the tests.
 * The database is reached on two paths: Direct runs apart from the session's transaction and loads
 * the rates, while Exec and Value work inside it and so see rows not yet committed.
 */
#pragma once

// Money documents on an embedded database with the finance schema: an own
// organisation with bank accounts in BYN and USD, a counterparty with one
// account at a bank of code "153001", a cashier in a department of the own
// organisation with a cash service in BYN, USD rates of kind 2 on two dates,
// and cashier-report rows written straight into their tables.

#include "fin_fixture.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "bank/ref_bank_acc.h"
#include "fw_ptr.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "orgs/fin_bank_serv.h"
#include "settings/fin_settings.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <QDate>

class MoneyDocTest : public FinTest
{
protected:
    void SetUp() override
    {
        FinTest::SetUp();
        LoadSessionConstants(session);
        // The default document date, 10 March, lies between the two rate dates, so 3.2 is the
        // latest rate by then and 3.4 is still ahead.
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (1, '2026-03-01', -840, 3.2, 1, 2)"));
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (2, '2026-04-01', -840, 3.4, 1, 2)"));
        auto *bank = New<TpdBanks>();
        bank->SetKod(QStringLiteral("153001"));
        bank->SetName(QStringLiteral("Банк"));
        bank->Save();
        bankId = Saved(bank);
        own = Saved(NewOrg(QStringLiteral("Своя")));
        counterparty = Saved(NewOrg(QStringLiteral("Контрагент")));
        ownByn = NewBankAccount(own, QStringLiteral("3012000000933"), BYN);
        ownUsd = NewBankAccount(own, QStringLiteral("3012000000840"), USD);
        counterpartyByn = NewBankAccount(counterparty, QStringLiteral("3012555550933"), BYN, bankId);
        auto *pdr = New<TpdPdr>();
        pdr->SetName(QStringLiteral("Касса"));
        pdr->SetOrgId(own);
        pdr->Save();
        department = pdr->GetID();
        auto *mol = New<TpdMol>();
        mol->SetTabNum(QStringLiteral("17"));
        mol->SetPdrID(department);
        mol->Save();
        cashier = mol->GetID();
        // The ledger account must exist before the cash service below, which stores its
        // identifier.
        cashLedger = NewLedger(QStringLiteral("50"));
        auto *service = New<TpdBankServ>();
        service->SetKod(QStringLiteral("K1"));
        service->SetOrgID(own);
        service->SetTypeZap(TpdBankServ::Cash);
        service->SetCurrencyID(BYN);
        service->SetMolID(cashier);
        service->SetBalanceArticleId(cashLedger);
        service->Save();
    }

    // Takes over the object: the identifier is read first, then the object is freed, so the
    // caller's pointer must not be used afterwards.
    static TObjectID Saved(TPDObject *object)
    {
        const TObjectID id = object->GetID();
        object->Free();
        return id;
    }

    // Without a bank argument the account is stored with an empty bank, as both own accounts are;
    // only the counterparty's names one.
    TObjectID NewBankAccount(TObjectID org, const QString &number, TObjectID currency, TObjectID bank = TObjectID())
    {
        auto *account = New<TpdOrgBankAcc>();
        account->SetOrgId(org);
        account->SetBankAcc(number);
        account->SetCurrencyId(currency);
        account->SetBankId(bank);
        account->Save();
        return account->GetID();
    }

    // The fields are filled while the object is in its loading state; it is then marked modified
    // by hand before Save. The code also serves as the general ledger account, so "50" gives both.
    TObjectID NewLedger(const QString &kod)
    {
        auto *account = New<TpdBalanceArticle>();
        account->SetLoading(true);
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->SetGlBookAcc(kod);
        account->SetLoading(false);
        account->SetModified(true);
        account->Save();
        return account->GetID();
    }

    TObjectID NewArticle(const QString &kod)
    {
        auto *article = New<TpdArticle>();
        article->SetKod(kod);
        article->SetName(QStringLiteral("Статья ") + kod);
        article->Save();
        return article->GetID();
    }

    // A new document of the kind with a date, the currency and a payment way.
    template<class T>
    TFWPtr<T> Doc(int typeOpl = 0, TObjectID currency = BYN)
    {
        // The document is returned unsaved and owned by the caller; a test sets what else it needs
        // and saves it itself.
        TFWPtr<T> doc = MakeOwned(New<T>());
        doc->SetTypeOpl(typeOpl);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetCurrencyId(currency);
        return doc;
    }

    // A cashier report of the holder kind in status, with one line of the
    // closing rest; returns the line's identifier.
    TObjectID KassirReport(int id, int status, const char *dat, double rest, int typeOpl = 0,
                           TObjectID process = TObjectID())
    {
        Exec(QStringLiteral("insert into fin_kassir_doc (fin_kassir_doc_id, status, dat, num, type_opl, "
                            "currency_id, mol_id, flow_process_in_id) values (%1, %2, '%3', %1, %4, -933, %5, %6)")
                 .arg(id)
                 .arg(status)
                 .arg(QString::fromLatin1(dat))
                 .arg(typeOpl)
                 .arg(IDToStr(cashier))
                 .arg(process.isNull() ? QStringLiteral("null") : IDToStr(process)));
        Exec(QStringLiteral("insert into fin_kassir_line (fin_kassir_line_id, fin_kassir_doc_id, psum_curr_out, "
                            "currency_id) values (%1, %1, %2, -933)")
                 .arg(id)
                 .arg(rest));
        return TObjectID::fromInt(id);
    }

    // A statement in the session's transaction (Direct runs apart from it).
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

    // Takes ownership of the list and frees it on return; the identifiers keep the list's order.
    static QList<TObjectID> Ids(TPDList *list)
    {
        TFWPtr<TPDList> owned(list);
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID();
        return ids;
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // Inline, so that several test sources can include this header without defining the constants
    // twice.
    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    static inline const TObjectID USD = TObjectID::fromInt(-840);

    TObjectID bankId;
    TObjectID own;
    TObjectID counterparty;
    TObjectID ownByn;
    TObjectID ownUsd;
    TObjectID counterpartyByn;
    TObjectID department;
    TObjectID cashier;
    TObjectID cashLedger;
};
