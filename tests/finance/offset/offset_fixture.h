#pragma once

// Money documents without counterparty money: a counterparty with debts on
// both sides in BYN and USD, a second own organisation, a second cashier,
// USD and EUR rates on the documents' dates.

#include "moneydoc/moneydoc_fixture.h"

#include "money/fin_money_control.h"
#include "moneydoc/fin_money_line.h"
#include "offset/fin_money_move.h"
#include "offset/fin_offset.h"
#include "shell_session.h"
#include "turnover/fin_money_conv.h"

class OffsetTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        SetUseReverseCourse(false);
        Direct(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) "
                              "values (3, '2026-03-01', -978, 3.5, 1, 2)"));
        own2 = Saved(NewOrg(QStringLiteral("Своя вторая")));
        auto *mol = New<TpdMol>();
        mol->SetTabNum(QStringLiteral("18"));
        mol->SetPdrID(department);
        mol->Save();
        cashier2 = mol->GetID();
    }

    void TearDown() override
    {
        SetUseReverseCourse(false);
        MoneyDocTest::TearDown();
    }

    // A debt record of the counterparty straight into its table: a debit
    // debt carries a negative amount, a credit one a positive amount.
    TObjectID Debt(int id, TObjectID currency, int typeDK, double psumAccount)
    {
        Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                            "psum_account, dat_invoice, num_doc, info) "
                            "values (%1, %2, %3, %4, %5, '2026-02-20', '%1', 'Счет %1')")
                 .arg(id)
                 .arg(IDToStr(currency))
                 .arg(IDToStr(counterparty))
                 .arg(typeDK)
                 .arg(psumAccount));
        return TObjectID::fromInt(id);
    }

    // A stored offset document of the counterparty.
    TFWPtr<TpdFinMoneyDoc2> Offset()
    {
        auto doc = Doc<TpdFinMoneyDoc2>(2, BYN);
        doc->SetOrgId(counterparty);
        doc->SetNumStr(QStringLiteral("1"));
        doc->Save();
        return doc;
    }

    static TpdFinMoneyLine2Org *NewLine(TpdFinMoneyDoc2 *doc)
    {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
        line->InitNew();
        line->SetDocId(doc->GetID());
        return line;
    }

    // A cash row of a cashier straight into the money-document table.
    void CashRow(int id, TObjectID mol, TObjectID org, TObjectID currency, const char *dat, double psumDoc,
                 int typeOpl = 0, int x = 0)
    {
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, currency_id, mol_tgt_id, org_sobstv_id, "
                            "psum, psum_doc, type_opl, x) values (%1, '%2', %3, %4, %5, %6, %7, %8, %9)")
                 .arg(id)
                 .arg(QString::fromLatin1(dat))
                 .arg(IDToStr(currency))
                 .arg(IDToStr(mol))
                 .arg(IDToStr(org))
                 .arg(std::fabs(psumDoc))
                 .arg(psumDoc)
                 .arg(typeOpl)
                 .arg(x));
    }

    static inline const TObjectID EUR = TObjectID::fromInt(-978);

    TObjectID own2;
    TObjectID cashier2;
};
