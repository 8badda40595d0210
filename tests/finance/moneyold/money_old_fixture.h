/*
 * Sets up the state shared by the money document tests: a saved process and one saved contract
 * each in BYN and USD. OldDoc builds a document in that process and AddLine appends lines to it,
 * but neither saves, so a test has to call Save before it queries the tables. Contract ids are
 * kept instead of objects, and Contract loads a fresh object on each call, which lets a test see
 * the stored totals after a document was closed or re-opened.
 */
#pragma once

// First-kind money documents on the money documents' database: contracts in
// BYN and USD, a process to close and re-open documents in, and turnover
// rows written straight into their table.

#include "moneydoc/moneydoc_fixture.h"

#include "contracts/fin_contract.h"
#include "moneyold/fin_money_old.h"

class MoneyOldTest : public MoneyDocTest
{
protected:
    void SetUp() override
    {
        MoneyDocTest::SetUp();
        process = Saved(NewProcess(QStringLiteral("BV"), 12, QStringLiteral("TpdBankSrc"), QString()));
        contractByn = NewContract(1, BYN);
        contractUsd = NewContract(2, USD);
    }

    // The number doubles as the day of January 2026, so it has to stay within 1 to 31: number 5 is
    // dated 05.01.2026. An appendix gets its parent before InitNew and no organisation here.
    TObjectID NewContract(int num, TObjectID currency, int typeOpl = 0, TObjectID parent = TObjectID())
    {
        auto *contract = New<TpdContract>();
        if (!parent.isNull())
            contract->SetParentId(parent);
        contract->InitNew();
        if (parent.isNull())
            contract->SetOrgKontrID(counterparty);
        contract->SetNum(num);
        contract->SetDat(Day(2026, 1, num));
        contract->SetCurrencyID(currency);
        contract->SetTypeOpl(typeOpl);
        contract->Save();
        return Saved(contract);
    }

    TFWPtr<TpdContract> Contract(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdContract>(session, id)); }

    // A new document of the kind in the process, dated 10.03.2026, in the currency.
    template<class T>
    TFWPtr<T> OldDoc(TObjectID currency = BYN)
    {
        TFWPtr<T> doc = MakeOwned(New<T>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetDatWire(Day(2026, 3, 10));
        doc->SetCurrencyId(currency);
        doc->SetOrgId(counterparty);
        return doc;
    }

    // L must be the line class the document's own list creates, because the static_cast is
    // unchecked. The organisation goes in before the contract, since changing it on a line clears
    // the contract.
    template<class L = TpdFinMoneyDocContract>
    L *AddLine(TpdFinMoneyDoc *doc, double psumIn, double psumOut = 0, TObjectID contract = TObjectID())
    {
        auto *line = static_cast<L *>(doc->MoneyDocContractList()->Append());
        line->SetOrgID(doc->OrgId());
        if (!contract.isNull())
            line->SetContractId(contract);
        line->SetPsumIn(psumIn);
        line->SetPsumOut(psumOut);
        return line;
    }

    // Null ids and a docId of 0 become SQL null. Each arg call fills the lowest placeholder left,
    // so the calls must keep the column order.
    void Turnover(int id, const char *dat, int prOborot, double in, double out, TObjectID account,
                  TObjectID mol = TObjectID(), int docId = 0, TObjectID currency = BYN)
    {
        Exec(QStringLiteral("insert into fin_money_oborot (money_oborot_id, dat, pr_oborot, psum_in, psum_out, "
                            "bank_racc_id, mol_id, doc_id, currency_id) values (%1, '%2', %3, %4, %5, %6, %7, %8, %9)")
                 .arg(id)
                 .arg(QString::fromLatin1(dat))
                 .arg(prOborot)
                 .arg(in)
                 .arg(out)
                 .arg(account.isNull() ? QStringLiteral("null") : IDToStr(account))
                 .arg(mol.isNull() ? QStringLiteral("null") : IDToStr(mol))
                 .arg(docId == 0 ? QStringLiteral("null") : QString::number(docId))
                 .arg(IDToStr(currency)));
    }

    TObjectID process;
    TObjectID contractByn;
    TObjectID contractUsd;
};
