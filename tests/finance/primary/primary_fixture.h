/*
 * Gives tests of primary documents a stored process and short ways to store rows that belong to
 * it. SetUp runs before each test and makes the process; NewDoc then puts its identifier into the
 * document, and AddLine hangs a line on that document. Contract and SeedBalance write by plain
 * SQL, past the classes, and BalanceRows counts the balance rows of a line.
 */
#pragma once

// Primary documents of a process of the journal's node, contracts written
// straight into their table (so that no contract rule moves their kinds),
// and balance rows seeded for lines as the program outside the client would.

#include "fin_fixture.h"

#include "fw_ptr.h"
#include "primary/fin_primary_doc.h"
#include "ref_fixture.h"
#include "ref_test_dates.h"

class PrimaryTest : public FinTest
{
protected:
    void SetUp() override
    {
        FinTest::SetUp();
        LoadSessionConstants(session);
        process = NewProcess(QStringLiteral("12007-9"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
    }

    TpdPrimaryDoc *NewDoc(TObjectID status = FlowStatus::InWork, TDateTime datReg = Day(2026, 3, 10))
    {
        auto *doc = New<TpdPrimaryDoc>();
        doc->SetFlowProcessInID(process->GetID());
        doc->SetProcessStatusID(status);
        // The number and the registration number differ by 100 (1 and 101 for a test's first
        // document), so a check can tell which one a text was built from.
        doc->SetNum(++lastNum);
        doc->SetDat(datReg);
        doc->SetNumReg(lastNum + 100);
        doc->SetDatReg(datReg);
        doc->Save();
        return doc;
    }

    TpdPrimaryDocDetail *AddLine(TpdPrimaryDoc *doc, double psum)
    {
        // The list is the line's owner, and the line takes the document's identifier from it.
        auto *line = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
        line->SetPSum(psum);
        line->SetCurrencyID(BYN);
        line->Save();
        return line;
    }

    // A contract row: kind 0 for an appendix under parent, 2 for a contract.
    TObjectID Contract(qint64 id, int typeZap, const QString &number, const char *dat, qint64 parent = 0,
                       const QString &role = QString(), double deliveFine = 0, double payFine = 0)
    {
        // %1 fills three places: the identifier, num and name. The sum is 1500 for each contract,
        // which the report texts rely on.
        Direct(
            QStringLiteral("insert into fin_Contract (Contract_id, type_zap, parent_id, num, num_contract, dat, "
                           "name, formula_org, post_fine, opl_fine, currency_id, psum) values (%1, %2, %3, %1, "
                           "'%4', '%5', 'Договор %1', '%6', %7, %8, %9, 1500)")
                .arg(id)
                .arg(typeZap)
                .arg(parent ? QString::number(parent) : QStringLiteral("null"), number, QString::fromLatin1(dat), role)
                .arg(deliveFine)
                .arg(payFine)
                .arg(IDToStr(BYN)));
        return TObjectID::fromInt(id);
    }

    void SeedBalance(qint64 id, TObjectID detail)
    {
        // The amount is fixed at 10, as the tests count these rows and do not read their sums.
        Direct(QStringLiteral("insert into fin_balance (balance_id, primary_doc_detail_id, psum_sr, dat) values (%1, "
                              "%2, 10, '2026-03-10')")
                   .arg(id)
                   .arg(IDToStr(detail)));
    }

    int BalanceRows(TObjectID detail)
    {
        return Scalar(QStringLiteral("select count(*) from fin_balance where primary_doc_detail_id = ") +
                      IDToStr(detail))
            .toInt();
    }

    TpdProcessIn *process = nullptr;
    double lastNum = 0;
};
