// Debt records on an embedded database: the columns the database keeps
// against the record's computed figures (and an independent model of the
// payments) after random series of payment-line inserts, updates and
// deletes; the computed figures of the typical debts; the setters.

#include "money_fixture.h"

#include <cmath>
#include <map>
#include <random>

namespace {

// Keeps an in-memory model of the payment lines beside the database. Each change must go to both,
// after which CheckAll compares them. Parents and invoiced sums are not modelled; they are read
// from the records.
class MoneyControl : public MoneyTest
{
protected:
    // What a record should show, from the model of the lines.
    struct TLine
    {
        TObjectID record;
        double in = 0;
        double out = 0;
        TDateTime dat;
    };
    struct TExpected
    {
        double paid = 0;
        TDateTime last;
    };

    // Counts the lines of the record and of its direct parent, one level only. If D continues C
    // and C continues A, D gets its own and C's lines but not A's.
    TExpected Expected(TObjectID id, TObjectID parent) const
    {
        TExpected result;
        for (const auto &[lineId, line] : m_lines) {
            // The null check is needed because a record without a parent passes a null parent: a
            // line assigned to no record would otherwise match it and count for every such record.
            if (line.record.isNull() || (line.record != id && line.record != parent))
                continue;
            result.paid += line.in - line.out;
            // An undated line holds the value 0 and so never becomes the last payment. With no
            // dated line the result stays empty.
            if (line.dat > result.last)
                result.last = line.dat;
        }
        return result;
    }

    // Every record three ways: the kept columns of a list row, the figures
    // a record loaded on its own computes, and the model.
    void CheckAll(const QString &step)
    {
        TFWPtr<TpdMoneyControlList> list(
            TpdMoneyControlList::CreateForPeriod(session, false, TObjectID(), TDateTime(), TDateTime()));
        // An ASSERT leaves only CheckAll, not the test that called it, so the caller has to look
        // at HasFailure().
        ASSERT_EQ(list->GetCount(), int(m_records.size())) << step.toStdString();
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdMoneyControl *row = list->Item(i);
            // The two flags make sure that the comparison covers both ways: the list row uses the
            // kept columns, the single record computes. Without this check both could take the
            // same path and agree trivially.
            ASSERT_TRUE(row->HasStoredPayments());
            TFWPtr<TpdMoneyControl> single(TPDObject::CreateById<TpdMoneyControl>(session, row->GetID()));
            ASSERT_FALSE(single->HasStoredPayments());
            // The parent comes from the stored row, so the model needs no update when a record is
            // moved to another parent.
            const TExpected expected = Expected(row->GetID(), row->ParentID());
            const std::string where = step.toStdString() + " record " + IDToStr(row->GetID()).toStdString();
            EXPECT_NEAR(row->PsumOpl(), expected.paid, 1e-6) << where;
            EXPECT_NEAR(single->PsumOpl(), expected.paid, 1e-6) << where;
            // The invoiced sum carries its sign, so the rest is a plain addition: -100 invoiced
            // and 40 paid leave -60.
            EXPECT_NEAR(row->PsumOst(), expected.paid + row->PsumAccount(), 1e-6) << where;
            EXPECT_NEAR(single->PsumOst(), row->PsumOst(), 1e-6) << where;
            // Reads the column itself, past the classes, to catch a kept value that differs from
            // the computed one.
            EXPECT_NEAR(Value(QStringLiteral("select psum_ost from money_control where money_control_id = ") +
                              IDToStr(row->GetID()))
                            .toDouble(),
                        single->PsumOst(), 1e-6)
                << where;
            EXPECT_NEAR(row->DatOpl().value(), expected.last.value(), 1e-6) << where;
            EXPECT_NEAR(single->DatOpl().value(), expected.last.value(), 1e-6) << where;
        }
    }

    // Writes a line to the database and to the model. Calling Pay directly in a test that uses
    // CheckAll would leave the model behind.
    qint64 AddLine(TObjectID record, double in, double out, TDateTime dat)
    {
        const qint64 id = Pay(record, in, out, dat);
        m_lines[id] = TLine{record, in, out, dat};
        return id;
    }

    // Keyed by line identifier; the fixed order makes a random position name the same line on each
    // run.
    std::map<qint64, TLine> m_lines;
    std::vector<TObjectID> m_records;
};

} // namespace

TEST_F(MoneyControl, MapperAgreesWithTheSchema)
{
    // An empty list means that there is nothing to change in the table for it to fit the class's
    // mapping.
    EXPECT_EQ(StructureProposals(TpdMoneyControl::Class()), QStringList());
}

// The kept columns follow every change of the payment lines, of a record's
// invoiced sum and of its parent, and equal what a record computes. The
// records include a continued one (C continues A) and one continuing that
// (D continues C: it counts C's own lines, not A's).
TEST_F(MoneyControl, KeptColumnsFollowRandomPaymentSeries)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Покупатель")));
    const TObjectID a = NewRecord(org->GetID(), 1, -1000, Day(2026, 1, 5));
    const TObjectID b = NewRecord(org->GetID(), 2, 500, Day(2026, 1, 6));
    const TObjectID c = NewRecord(org->GetID(), 1, -300, Day(2026, 1, 7), a);
    const TObjectID d = NewRecord(org->GetID(), 1, -50, Day(2026, 1, 8), c);
    const TObjectID e = NewRecord(org->GetID(), 1, -70, Day(2026, 1, 9), TObjectID(), 1);
    m_records = {a, b, c, d, e};
    // The empty identifier at the end lets lines be written to, or moved to, no record at all.
    const std::vector<TObjectID> targets = {a, b, c, d, e, TObjectID()};
    // A line paying a record before the record continuing it exists.
    AddLine(a, 100, 0, Day(2026, 1, 10));
    CheckAll(QStringLiteral("start"));

    // The fixed seed lets a failing step be repeated by running the same build again.
    std::mt19937 random(20261217);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // From 0.00 to 999.99 in whole cents, so the two decimals written to the database lose nothing
    // against the model.
    const auto money = [&] { return pick(100000) / 100.0; };
    // One date in five is empty. Days stop at 28 so that the date exists in every month.
    const auto day = [&] { return pick(5) == 0 ? TDateTime() : Day(2026, 1 + pick(12), 1 + pick(28)); };
    for (int step = 0; step < 240; ++step) {
        // Out of 100 values, 40 insert, 35 update, 17 delete, 4 change an invoiced sum and 4
        // change D's parent.
        const int kind = pick(100);
        QString what;
        // An empty model forces an insert. The update and delete branches rely on this, since
        // pick(0) would divide by zero.
        if (kind < 40 || m_lines.empty()) {
            const bool incoming = pick(2) == 0;
            const qint64 id = AddLine(targets[std::size_t(pick(int(targets.size())))], incoming ? money() : 0,
                                      incoming ? 0 : money(), day());
            what = QStringLiteral("insert %1").arg(id);
        } else if (kind < 75) {
            auto it = std::next(m_lines.begin(), pick(int(m_lines.size())));
            TLine &line = it->second;
            // One field changes per step, though the statement below writes all four columns from
            // the model. Moving a line is the hardest case: the old record, the new one and the
            // records continuing them must all follow. After several updates a line may hold both
            // sums, which is why the model counts in - out.
            switch (pick(4)) {
            case 0: line.in = money(); break;
            case 1: line.out = money(); break;
            case 2: line.dat = day(); break;
            default: line.record = targets[std::size_t(pick(int(targets.size())))]; break;
            }
            Exec(QStringLiteral("update fin_money_doc_contract set money_control_id = %1, psum_in = %2, "
                                "psum_out = %3, dat = %4 where money_doc_contract_id = %5")
                     .arg(line.record.isNull() ? QStringLiteral("null") : IDToStr(line.record))
                     .arg(line.in, 0, 'f', 2)
                     .arg(line.out, 0, 'f', 2)
                     .arg(DateSQL(line.dat))
                     .arg(it->first));
            what = QStringLiteral("update %1").arg(it->first);
        } else if (kind < 92) {
            auto it = std::next(m_lines.begin(), pick(int(m_lines.size())));
            Exec(QStringLiteral("delete from fin_money_doc_contract where money_doc_contract_id = %1").arg(it->first));
            what = QStringLiteral("delete %1").arg(it->first);
            // Erased last, because the statement and the step's text still need the iterator.
            m_lines.erase(it);
        } else if (kind < 96) {
            // The 5 matches the size of m_records and has to change with it.
            TFWPtr<TpdMoneyControl> record(
                TPDObject::CreateById<TpdMoneyControl>(session, m_records[std::size_t(pick(5))]));
            // The sum is negative for record B too, although B started with a positive one; the
            // check only needs the rest to equal payments plus invoiced sum.
            record->SetPsumAccount(-money());
            record->Save();
            what = QStringLiteral("invoiced sum of %1").arg(IDToStr(record->GetID()));
        } else {
            // D moves between continuing C, A or nothing.
            const TObjectID parents[] = {c, a, TObjectID()};
            TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, d));
            record->SetParentID(parents[pick(3)]);
            record->Save();
            what = QStringLiteral("parent of D");
        }
        CheckAll(QStringLiteral("step %1 (%2)").arg(step).arg(what));
        // Stops at the first wrong step, since later steps would only repeat its error.
        if (HasFailure())
            return;
    }
    // Settles the session: the figures survive the commit.
    session->Commit();
    CheckAll(QStringLiteral("after commit"));
}

// A new record continuing a paid one starts with the parent's payments.
TEST_F(MoneyControl, NewContinuingRecordTakesParentPayments)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Покупатель")));
    const TObjectID proforma = NewRecord(org->GetID(), 1, -100, Day(2026, 2, 1));
    Pay(proforma, 30, 0, Day(2026, 2, 3));
    Pay(proforma, 15, 0, Day(2026, 2, 9));
    // No payment line names the invoice itself. Its 45 is the parent's 30 + 15, and its rest is
    // -100 + 45 = -55.
    const TObjectID invoice = NewRecord(org->GetID(), 1, -100, Day(2026, 2, 10), proforma);
    EXPECT_NEAR(Value(QStringLiteral("select psum_opl from money_control where money_control_id = ") + IDToStr(invoice))
                    .toDouble(),
                45, 1e-9);
    EXPECT_NEAR(Value(QStringLiteral("select psum_ost from money_control where money_control_id = ") + IDToStr(invoice))
                    .toDouble(),
                -55, 1e-9);
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, invoice));
    EXPECT_NEAR(record->PsumOpl(), 45, 1e-9);
    EXPECT_NEAR(record->DatOpl().value(), Day(2026, 2, 9).value(), 1e-9);
    // The link can be followed downwards as well: the parent finds the record continuing it, and
    // the last record of a chain gives null.
    TFWPtr<TpdMoneyControl> parent(TPDObject::CreateById<TpdMoneyControl>(session, proforma));
    ASSERT_NE(parent->GetChild(), nullptr);
    EXPECT_EQ(parent->GetChild()->GetID(), invoice);
    EXPECT_EQ(record->GetChild(), nullptr);
}

// The typical debts: receivable paid in full, partly paid, credit records
// and separated ones, the accounting currency's rates.
TEST_F(MoneyControl, ComputedFiguresOfTypicalDebts)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Покупатель")));
    struct TCase
    {
        const char *name;
        int typeDK;
        double account;
        std::vector<double> payments;
        int x;
        double paid, rest, saldoD, saldoK, saldoDCur, saldoKCur, costPrice, paidOver;
    };
    // An unpaid rest goes to saldoK and an overpayment to saldoD for both types, while saldoDCur
    // and saldoKCur follow the sign of the rest. So a receivable with rest -60 gives saldoK 60 and
    // saldoDCur 60, and a payable with rest 60 gives saldoK 60 and saldoKCur 60. costPrice and
    // paidOver are filled only for receivables with x = 0.
    const TCase cases[] = {
        {"receivable paid in full", 1, -100, {30, 70}, 0, 100, 0, 0, 0, 0, 0, 100, 0},
        {"receivable partly paid", 1, -100, {40}, 0, 40, -60, 0, 60, 60, 0, 100, -60},
        {"receivable overpaid", 1, -100, {130}, 0, 130, 30, 30, 0, 0, 30, 100, 30},
        {"payable partly paid", 2, 100, {-40}, 0, -40, 60, 0, 60, 0, 60, 0, 0},
        {"payable overpaid", 2, 100, {-125.5}, 0, -125.5, -25.5, 25.5, 0, 25.5, 0, 0, 0},
        {"separated receivable", 1, -100, {40}, 1, 40, -60, 0, 60, 60, 0, 0, 0},
        {"no payments", 1, -80, {}, 0, 0, -80, 0, 80, 80, 0, 80, -80},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TObjectID id = NewRecord(org->GetID(), c.typeDK, c.account, Day(2026, 3, 1), TObjectID(), c.x);
        // The sign picks the column: -40 is written as 40 in psum_out, so a line never holds a
        // negative sum.
        for (double payment : c.payments)
            Pay(id, payment > 0 ? payment : 0, payment < 0 ? -payment : 0, Day(2026, 3, 2));
        TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, id));
        EXPECT_NEAR(record->PsumOpl(), c.paid, 1e-9);
        EXPECT_NEAR(record->PsumOst(), c.rest, 1e-9);
        EXPECT_NEAR(record->PsumOstMinus(), -c.rest, 1e-9);
        EXPECT_NEAR(record->SaldoD(), c.saldoD, 1e-9);
        EXPECT_NEAR(record->SaldoK(), c.saldoK, 1e-9);
        EXPECT_NEAR(record->SaldoDCur(), c.saldoDCur, 1e-9);
        EXPECT_NEAR(record->SaldoKCur(), c.saldoKCur, 1e-9);
        EXPECT_NEAR(record->CostPrice(), c.costPrice, 1e-9);
        EXPECT_NEAR(record->Paid(), c.paidOver, 1e-9);
        EXPECT_EQ(record->PsumProfOst(), 0);
        // The debts are in the national currency, so both rates are 1 and the national figures
        // equal the plain ones.
        EXPECT_EQ(record->KursAccount(), 1);
        EXPECT_EQ(record->KursOpl(), 1);
        EXPECT_NEAR(record->PsumAccountNde(), c.account, 1e-9);
        EXPECT_NEAR(record->SaldoDNde(), c.saldoD, 1e-9);
        EXPECT_NEAR(record->SaldoKNde(), c.saldoK, 1e-9);
        if (c.payments.empty())
            EXPECT_EQ(record->DatOpl().value(), 0);
    }
}

// A debt in dollars: the rate of the invoice date and of the payment date,
// the fixed rate of the document, and the national sums.
TEST_F(MoneyControl, RatesAndNationalSums)
{
    Exec(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                        "(9001, '2026-04-01', -840, 3.0, 1, 2)"));
    Exec(QStringLiteral("insert into currency_kurs (id, dat, currency_id, kurs, koef, kurs_type_kod) values "
                        "(9002, '2026-04-15', -840, 3.2, 1, 2)"));
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Покупатель")));
    TFWPtr<TpdMoneyControl> record(New<TpdMoneyControl>());
    // Date and currency are set before the rate is read. No rate exists for 10 April itself, so
    // the one of 1 April applies.
    record->SetDatInvoice(Day(2026, 4, 10));
    record->SetCurrencyId(ID(-840));
    EXPECT_DOUBLE_EQ(record->Course(), 3.0) << "the rate of the invoice date";
    record->SetPsumAccount(-100.004);
    EXPECT_DOUBLE_EQ(record->PsumAccount(), -100) << "rounded to the cents of the dollar";
    record->SetOrgID(org->GetID());
    record->SetTypeDKFull(1);
    record->Save();
    // Paid after the rate of 15 April came into force, so the invoice and the payment fall under
    // different rates.
    Pay(record->GetID(), 40, 0, Day(2026, 4, 20));
    EXPECT_DOUBLE_EQ(record->KursAccount(), 3.0);
    EXPECT_DOUBLE_EQ(record->KursOpl(), 3.0) << "the fixed rate of the document wins";
    // A rate of 0 means that the document fixes none. The invoice then takes 3.0 and the payment
    // 3.2, each by its own date.
    record->SetCourse(0);
    EXPECT_DOUBLE_EQ(record->KursAccount(), 3.0);
    EXPECT_DOUBLE_EQ(record->KursOpl(), 3.2);
    EXPECT_DOUBLE_EQ(record->PsumAccountNde(), -300);
    EXPECT_DOUBLE_EQ(record->PsumOplNde(), 128);
    EXPECT_DOUBLE_EQ(record->SaldoK(), 60);
    // The national rest is the difference of the converted sums, 300 - 40 * 3.2 = 172, and not the
    // rest of 60 at a single rate, which would be 180 or 192.
    EXPECT_DOUBLE_EQ(record->SaldoKNde(), 172);
    EXPECT_DOUBLE_EQ(record->SaldoDNde(), 0);

    // Loading never recomputes: a stored rate stays as it is.
    Exec(QStringLiteral("update money_control set course = 2.5 where money_control_id = ") + IDToStr(record->GetID()));
    TFWPtr<TpdMoneyControl> loaded(TPDObject::CreateById<TpdMoneyControl>(session, record->GetID()));
    EXPECT_DOUBLE_EQ(loaded->Course(), 2.5);
    EXPECT_FALSE(loaded->Modified());
    EXPECT_EQ(loaded->GroupItem(), QStringLiteral(" USD касса"));
}

// MoneyControl() gives null until an identifier is set and then the record of the current
// identifier. After the second SetMoneyControlId it must return the sum -20 and not the earlier
// -10, while the document's own sum stays 10.
TEST_F(MoneyControl, PutDocDropsItsRecordOnAnotherId)
{
    TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Покупатель")));
    const TObjectID first = NewRecord(org->GetID(), 1, -10, Day(2026, 5, 1));
    const TObjectID second = NewRecord(org->GetID(), 1, -20, Day(2026, 5, 2));
    TFWPtr<TPutDoc> put(TPutDoc::Create(session, 10, ID(55), ID(-933), QStringLiteral("7"), Day(2026, 5, 1), ID(0),
                                        org->GetID(), ID(0)));
    EXPECT_EQ(put->MoneyControl(), nullptr);
    put->SetMoneyControlId(first);
    ASSERT_NE(put->MoneyControl(), nullptr);
    EXPECT_DOUBLE_EQ(put->MoneyControl()->PsumAccount(), -10);
    put->SetMoneyControlId(second);
    EXPECT_DOUBLE_EQ(put->MoneyControl()->PsumAccount(), -20);
    EXPECT_DOUBLE_EQ(put->PSum(), 10);
    EXPECT_EQ(put->NumDoc(), QStringLiteral("7"));
}
