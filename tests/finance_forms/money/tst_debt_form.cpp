// The debts table on an embedded database: its rows for every list number
// and array of filter values the pickers pass, as a table of cases; its
// bands, formats and footer; no insert and no editing.

#include "fin_forms_fixture.h"

#include "money/fin_debt_form.h"
#include "money/fin_money_control.h"
#include "sql/sql_query.h"

#include <QDate>

namespace {

// Opens the debts table over a small fixed set of invoices and payments and compares the rows,
// columns and totals it shows. SetUp creates records N-1 to N-7 with Record and attaches payments
// with Pay; the records differ in organisation, kind, contract, x and paid amount, so that a
// filter value has something to leave out. The expected lists in the tests are derived from those
// rows, so a change in SetUp means working them out again.
class DebtForm : public FinFormsTest
{
protected:
    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // Only the id outlives the call, for use in Pay. The x and contract defaults give a record
    // with x = 0 and no contract.
    TObjectID Record(TObjectID org, int typeDK, double sum, TDateTime dat, const QString &num, int x = 0,
                     TObjectID contract = TObjectID())
    {
        TFWPtr<TpdMoneyControl> record(New<TpdMoneyControl>());
        record->SetDatInvoice(dat);
        record->SetCurrencyId(TObjectID::fromInt(-933));
        record->SetPsumAccount(sum);
        record->SetOrgID(org);
        record->SetTypeDKFull(typeDK);
        record->SetX(x);
        record->SetContractId(contract);
        record->SetNumDoc(num);
        record->Save();
        return record->GetID();
    }

    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // The counter gives each payment line its own id within a test. The doc argument names one of
    // the money documents that SetUp inserts before the first payment.
    void Pay(TObjectID record, double in, double out, qint64 doc)
    {
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                            "money_control_id, psum_in, psum_out, dat) values (%1, %2, %3, %4, %5, '2026-03-10')")
                 .arg(++m_line)
                 .arg(doc)
                 .arg(IDToStr(record))
                 .arg(in)
                 .arg(out));
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        org1.reset(NewOrg(QStringLiteral("Первая")));
        org2.reset(NewOrg(QStringLiteral("Вторая")));
        Exec(QStringLiteral("insert into fin_contract (contract_id, num) values (77, 77)"));
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id) values (71)"));
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id) values (72)"));
        const TObjectID o1 = org1->GetID();
        Record(o1, 1, -100, Day(2026, 1, 10), QStringLiteral("N-1"));
        // Paid in full, 200 against 200, so list 1 leaves it out while list 4 still shows it.
        Pay(Record(o1, 1, -200, Day(2026, 2, 5), QStringLiteral("N-2")), 200, 0, 71);
        Pay(Record(o1, 2, 300, Day(2026, 3, 1), QStringLiteral("N-3")), 0, 100, 71);
        // Nothing is invoiced but 50 is paid, so this record's balance lies on the opposite side
        // from N-1's.
        Pay(Record(o1, 1, 0, Day(2026, 1, 20), QStringLiteral("N-4")), 50, 0, 71);
        Record(org2->GetID(), 1, -70, Day(2026, 2, 10), QStringLiteral("N-5"), 0, TObjectID::fromInt(77));
        // The one record with x = 1. It shares contract 77 with N-5, which belongs to the other
        // organisation.
        Record(o1, 1, -40, Day(2026, 2, 15), QStringLiteral("N-6"), 1, TObjectID::fromInt(77));
        // Partly paid, 5 of 10, and the only record tied to document 72, so filters that name 72
        // can be told apart.
        Pay(Record(o1, 1, -10, Day(2026, 3, 5), QStringLiteral("N-7")), 5, 0, 72);
    }

    TFWPtr<TpdOrg> org1;
    TFWPtr<TpdOrg> org2;

private:
    qint64 m_line = 0;
};

} // namespace

TEST_F(DebtForm, ListNumbersReadTheFilterValues)
{
    const QString o1 = IDToStr(org1->GetID());
    const QString o2 = IDToStr(org2->GetID());
    struct Case
    {
        int list;
        QVariantList filter;
        QStringList nums;
    };
    // The comparison includes row order: list 1 runs from the newest invoice date to the oldest,
    // the other lists from the oldest to the newest. In list 2 the value 72 drops N-7, which that
    // document paid. In list 5 the limit 100 gives N-1 and N-7, and -100 gives N-4 and N-3 from
    // the opposite side. In list 7 the date 20.01.2026 keeps N-4, dated that very day, so the
    // bound is inclusive. Lists 6 and 9 show no rows.
    const Case cases[] = {
        {1, {o1, 0, 1}, {"N-7", "N-6", "N-4", "N-1"}},
        {1, {o1, 77, 1}, {"N-6"}},
        {1, {o1, 0, 2}, {"N-3"}},
        {2, {o1, 72, 1}, {"N-1", "N-4", "N-6"}},
        {3, {o1, 0, 1, true}, {"N-4"}},
        {3, {o1, 0, 1, false}, {"N-1", "N-4", "N-6", "N-7"}},
        {4, {o1, 0, 2, 0, false, 555}, {"N-1", "N-4", "N-2", "N-6", "N-3", "N-7"}},
        {4, {o1, 77, 2, 0, false, 555}, {"N-6"}},
        {5, {o1, 0, -933, 1, 0, 100}, {"N-1", "N-7"}},
        {5, {o1, 0, -933, 0, 0, -100}, {"N-4", "N-3"}},
        {5, {o2, 77, -933, 1, 0, 0}, {"N-5"}},
        {7, {o1, 0, -933, 0, 1, QString(), QString(), 0}, {"N-1", "N-4", "N-7"}},
        {7, {o1, 0, -933, 0, 1, QStringLiteral("20.01.2026"), QString(), 0}, {"N-1", "N-4"}},
        {7, {o1, 0, -933, 0, 1, QString(), QStringLiteral("N-7"), 0}, {"N-7"}},
        {7, {o1, 77, -933, 0, 1, QString(), QString(), 1}, {"N-6"}},
        {8, {o1, 0, 0, 1, 72}, {"N-1", "N-4"}},
        {6, {o1, 0, 1}, {}},
        {9, {o1, 0, 1}, {}},
    };
    for (const Case &c : cases) {
        auto *form = Open<TFormFinDebt>(c.list, c.filter);
        EXPECT_EQ(Column(form, QStringLiteral("NumDoc")), c.nums)
            << c.list << " " << Variant::ToString(c.filter).toStdString();
        // Drops the form of this case before the next one is opened.
        forms.clear();
    }
}

// The saldo band stays at the left, the other band is hidden, the sums
// show as the table shows them and the footer adds the invoiced sums.
TEST_F(DebtForm, BandsColumnsAndFooter)
{
    auto *form = Open<TFormFinDebt>(1, QVariantList{IDToStr(org1->GetID()), 0, 1});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Таблица баланса"));
    TGridView *grid = form->Grid();
    ASSERT_EQ(grid->BandCount(), 6);
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Сальдо"));
    EXPECT_EQ(grid->Band(0).Fixed, TGridFixedKind::Left);
    EXPECT_FALSE(grid->Band(5).Visible);
    QStringList shown;
    // Collects captions in display order, passing over the row number column and columns whose
    // band is hidden. Order matters because captions repeat between bands: "Дата" occurs three
    // times and "Сумма" twice.
    for (int column : grid->VisualColumns()) {
        const TGridColumn &value = grid->Column(column);
        if (value.Visible && value.Kind != TGridColumnKind::RowNumber && grid->Band(value.Band).Visible)
            shown << value.Caption;
    }
    EXPECT_EQ(shown, (QStringList{"Д-т", "К-т", "Бизнес операция", "№", "Дата", "Валюта", "Сумма", "Контрагент",
                                  "Примечание", "Дата", "Сумма", "Договор", "%", "Дата", "Огран., %"}));
    const int debit = grid->FindColumn(QStringLiteral("SaldoDCur"));
    const int sum = grid->FindColumn(QStringLiteral("PsumAccount"));
    // The indexes are used to read columns below, so a missing field has to stop the test first.
    ASSERT_GE(debit, 0);
    ASSERT_GE(sum, 0);
    EXPECT_EQ(grid->Column(debit).Format, QStringLiteral(",0.##"));
    EXPECT_EQ(grid->Column(sum).Format, QStringLiteral(",0.######"));
    EXPECT_TRUE(grid->ShowFooter());
    EXPECT_EQ(grid->Column(sum).FooterFormat, QStringLiteral(",0.##"));
    // Newest first: N-7 owes 10 - 5 = 5, N-6 owes 40, N-4 shows 0 because its 50 was paid with
    // nothing invoiced, and N-1 owes 100.
    EXPECT_EQ(Column(form, QStringLiteral("SaldoDCur")), (QStringList{"5", "40", "0", "100"}));
    EXPECT_EQ(Column(form, QStringLiteral("Currency.Kod")), (QStringList{"BYN", "BYN", "BYN", "BYN"}));
}

TEST_F(DebtForm, TakesNoRowsAndNoEdits)
{
    auto *form = Open<TFormFinDebt>(1, QVariantList{IDToStr(org1->GetID()), 0, 1});
    TDataSet *data = form->ListController().GridDataSet();
    const int before = data->RecordCount();
    // Insert is called directly, so the refusal has to come from the form itself and not from a
    // disabled button.
    form->InsertExecute();
    EXPECT_EQ(data->RecordCount(), before);
    EXPECT_FALSE(data->IsEditing());
    EXPECT_TRUE(form->IsReadOnly());
    EXPECT_TRUE(form->ListController().IsReadOnly());
    // The seven records of SetUp are still all there is in the table, so nothing was written
    // behind the grid either.
    EXPECT_EQ(Rows(QStringLiteral("money_control")), 7);
}

TEST_F(DebtForm, NewDatabaseHasTheNode)
{
    // Number and form name must match in the same row, and a duplicate node would fail the check
    // as well.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 12032 and form = 'TFormFinDebt'")), 1);
}
