#include "reports_fixture.h"

#include "fw_ptr.h"

#include <algorithm>

namespace money_rest_test {

struct RestDoc
{
    qint64 id;
    TObjectID org, cashier, currency;
    int typeOpl;
    double psumDoc;
    int status;
    const char *datWire;
};

} // namespace money_rest_test

using money_rest_test::RestDoc;

class FinMoneyRestTest : public FinReportsTest
{
protected:
    void SetUp() override
    {
        FinReportsTest::SetUp();
        cashierA = NamedCashier(cashier, QStringLiteral("Кассиров"));
        auto *mol = New<TpdMol>();
        mol->SetTabNum(QStringLiteral("18"));
        mol->SetPdrID(department);
        mol->Save();
        cashierB = NamedCashier(Saved(mol), QStringLiteral("Петров"));
        session->Commit();
    }

    TObjectID NamedCashier(TObjectID mol, const QString &name)
    {
        auto *people = New<TpdPeople>();
        people->SetName(name);
        people->Save();
        TFWPtr<TpdMol> employee(New<TpdMol>());
        employee->Load(mol);
        employee->SetPeopleID(people->GetID());
        employee->Save();
        people->Free();
        return mol;
    }

    void Add(const RestDoc &d)
    {
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, dat_wire, org_sobstv_id, mol_tgt_id, "
                              "currency_id, type_opl, psum_doc, psum, status) values (%1, '%2', '%2', %3, %4, %5, %6, "
                              "%7, %7, %8)")
                   .arg(d.id)
                   .arg(QString::fromLatin1(d.datWire), IDToStr(d.org), IDToStr(d.cashier), IDToStr(d.currency))
                   .arg(d.typeOpl)
                   .arg(d.psumDoc, 0, 'f', 4)
                   .arg(d.status));
    }

    // "id|org|type|currency kod|sum" of each row, in the report's order.
    QStringList Rows(TpdFinRepMoneyRestList *list)
    {
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdFinRepMoneyRest *row = list->Item(i);
            rows << QStringLiteral("%1|%2|%3|%4|%5")
                        .arg(row->GetID().toInt())
                        .arg(row->Org(), row->TypeOpl(), row->Currency()->Kod())
                        .arg(row->PSum());
        }
        return rows;
    }

    TObjectID cashierA, cashierB;
};

// Closed cash and bank documents wired up to the date, one row per run of
// organisation, cashier, currency and payment type, numbered in creation
// order, then one total per currency numbered after them.
TEST_F(FinMoneyRestTest, RowsPerRunAndOneTotalPerCurrency)
{
    const RestDoc docs[] = {
        {1, own, cashierA, BYN, 0, 100, 2, "2026-03-01"},  {2, own, cashierA, BYN, 0, 50.5, 2, "2026-03-02"},
        {3, own, cashierA, BYN, 0, 999, 1, "2026-03-03"},  // still in work
        {4, own, cashierA, BYN, 2, 77, 2, "2026-03-03"},   // an offset
        {5, own, cashierA, BYN, 1, 30, 2, "2026-03-04"},   // bank
        {6, own, cashierB, BYN, 0, -20, 2, "2026-03-05"},  // another cashier
        {7, own, cashierA, USD, 0, 10, 2, "2026-03-06"},   // another currency
        {8, own, cashierA, BYN, 0, 500, 2, "2026-04-10"},  // wired after the date
        {9, own, cashierA, BYN, 0, 0.25, 6, "2026-03-31"}, // posted on the date itself
    };
    for (const RestDoc &d : docs)
        Add(d);
    TFWPtr<TpdFinRepMoneyRestList> list(TpdFinRepMoneyRestList::CreateByDate(session, Day(2026, 3, 31)));
    QStringList rows = Rows(list.get());
    // Rows of equal organisation and currency may come in either order.
    QStringList sorted = rows;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('|'), 0, 0).toInt() < b.section(QLatin1Char('|'), 0, 0).toInt();
    });
    const QStringList expected{
        "1|СВОЯ Кассиров|касса|BYN|150.75", "2|СВОЯ Кассиров|банк|BYN|30", "3|СВОЯ Кассиров|касса|USD|10",
        "4|СВОЯ Петров|касса|BYN|-20",      "5| ИТОГО||BYN|160.75",        "6| ИТОГО||USD|10"};
    EXPECT_EQ(sorted.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // Sorted by the holder's text, then the currency: the totals first.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows.mid(0, 2).join(QLatin1Char('\n')).toStdString(), "5| ИТОГО||BYN|160.75\n6| ИТОГО||USD|10");
    EXPECT_EQ(rows.at(4).toStdString(), "3|СВОЯ Кассиров|касса|USD|10");
    EXPECT_EQ(rows.at(5).toStdString(), "4|СВОЯ Петров|касса|BYN|-20");
}

// A date before every document gives an empty report, not an error.
TEST_F(FinMoneyRestTest, NoDocumentsGiveNoRows)
{
    Add({1, own, cashierA, BYN, 0, 100, 2, "2026-03-01"});
    TFWPtr<TpdFinRepMoneyRestList> list(TpdFinRepMoneyRestList::CreateByDate(session, Day(2026, 2, 1)));
    EXPECT_EQ(list->GetCount(), 0);
}

// A changed sum of a row is rounded by the row's currency.
TEST_F(FinMoneyRestTest, SumIsRoundedByTheCurrency)
{
    TFWPtr<TpdFinRepMoneyRest> row(New<TpdFinRepMoneyRest>());
    row->SetCurrencyID(BYN);
    row->SetPSum(10.126);
    EXPECT_DOUBLE_EQ(row->PSum(), 10.13);
}
