// Orders on an embedded database: the order rounding of their sums, the
// writers' effects on an idle order (customer, employee in charge,
// discount, price, settling), copying, the conversion flag shared with the
// inventory documents, and every column stored.

#include "invoicestore/invoice_basis_fixture.h"

#include "books/fin_small_books.h"
#include "fw_errors.h"
#include "fw_words.h"
#include "orders/fin_order.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

namespace {

// Checks what an order's setters change beyond their own field, both in memory and in the tables.
// NewOrder gives an unsaved order, while Stored saves one, commits and reads it back as a
// separate, unmodified object. Recomputing sums, applying a customer's discount and settling
// happen only on an idle order, so tests switch loading on to put values in quietly and off again
// before the setter under test. The rounding digits belong to the session and are set before sums
// are written.
class OrderTest : public InvoiceBasisTest
{
protected:
    // Loading is off here, so the price setter already works out the amount to pay: a price of 200
    // gives PSumOpl 200. Nothing is saved, so the order has no identifier yet.
    TFWPtr<TpdFinOrder> NewOrder(double price = 0)
    {
        TFWPtr<TpdFinOrder> order = MakeOwned(New<TpdFinOrder>());
        order->SetPSumPrice(price);
        return order;
    }

    TFWPtr<TpdFinOrder> Stored(double price, TObjectID org = TObjectID())
    {
        TFWPtr<TpdFinOrder> order = NewOrder(price);
        // Under loading the customer does not bring his discount, so the stored order keeps its
        // full price as the amount to pay.
        order->SetLoading(true);
        order->SetOrgID(org);
        order->SetLoading(false);
        order->Save();
        session->Commit();
        return MakeOwned(TPDObject::CreateById<TpdFinOrder>(session, order->GetID()));
    }

    // A discount type of the organisation group: kind 1 ("Клиентам").
    void Discount(TObjectID group, double threshold, double percent, int kind = 1)
    {
        TFWPtr<TpdFinDiscountType> type = MakeOwned(New<TpdFinDiscountType>());
        type->DiscountType()->SetValueIndex(kind);
        type->SetPSum(threshold);
        type->SetPercent(percent);
        type->SetOrgTreeId(group);
        type->Save();
        session->Commit();
    }

    QString Message(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Exception &error) {
            return error.message();
        }
        // An empty result means nothing was thrown, so comparing with an expected text also fails
        // when the action succeeds.
        return QString();
    }
};

} // namespace

TEST_F(OrderTest, SumsAreRoundedToTheOrderSetting)
{
    struct Case
    {
        int digits;
        double price;
        double percent;
        double discount;
        double opl;
        double paid;
        double paidStored;
        double dolg;
    };
    // The discount is rounded first and then subtracted: at 0 digits 10% of 105.40 is 10.54, kept
    // as 11, and 105.40 - 11 = 94.4 is kept as 94. The last row proves the order: 0.025 becomes
    // 0.03 and leaves 0.02, while subtracting the unrounded 0.025 would give 0.03.
    const Case cases[] = {
        {0, 105.40, 10, 11, 94, 0, 0, 94},
        {2, 105.40, 10, 10.54, 94.86, 50.456, 50.46, 44.4},
        {1, 99.99, 15, 15.0, 85.0, 84.96, 85.0, 0},
        {2, 0.05, 50, 0.03, 0.02, 0, 0, 0.02},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.digits);
        // Must come before the sums are set, because the setters round as they store; a later
        // change of digits would not be seen in them.
        SetFinEntRoundOrder(session, c.digits);
        TFWPtr<TpdFinOrder> order = NewOrder(c.price);
        order->SetDiscount(c.percent);
        order->SetPSumPaid(c.paid);
        EXPECT_DOUBLE_EQ(order->PSumPrice(), c.price) << "the price is kept as given";
        EXPECT_DOUBLE_EQ(order->Discount(), c.percent);
        EXPECT_DOUBLE_EQ(order->PSumDiscount(), c.discount);
        EXPECT_DOUBLE_EQ(order->PSumOpl(), c.opl);
        EXPECT_DOUBLE_EQ(order->PSumPaid(), c.paidStored);
        // The debt is the difference of two rounded sums, 94.86 - 50.46 = 44.4, and a difference
        // of doubles may miss the literal in its last bits, hence the tolerance.
        EXPECT_NEAR(order->PSumDolg(), c.dolg, 1e-9);
        order->SetPSumForDiscount(c.price / 3);
        order->SetPSumForDiscountCalc(c.price / 7);
        EXPECT_DOUBLE_EQ(order->PSumForDiscount(), double(fwRoundTo(c.price / 3, c.digits)));
        EXPECT_DOUBLE_EQ(order->PSumForDiscountCalc(), double(fwRoundTo(c.price / 7, c.digits)));
    }
}

TEST_F(OrderTest, PriceAndDiscountSumRecomputeTheAmountToPay)
{
    SetFinEntRoundOrder(session, 2);
    TFWPtr<TpdFinOrder> order = NewOrder(200);
    EXPECT_DOUBLE_EQ(order->PSumOpl(), 200);
    order->SetPSumDiscount(20.004);
    EXPECT_DOUBLE_EQ(order->PSumDiscount(), 20);
    EXPECT_DOUBLE_EQ(order->PSumOpl(), 180);
    // A new price keeps the discount sum given directly: 250.5 - 20 = 230.5.
    order->SetPSumPrice(250.5);
    EXPECT_DOUBLE_EQ(order->PSumOpl(), 230.5);

    // Settling pays the order in full.
    order->SetDatSettling(Day(2026, 4, 1));
    EXPECT_DOUBLE_EQ(order->PSumPaid(), 230.5);
    EXPECT_DOUBLE_EQ(order->PSumDolg(), 0);

    // Values being loaded are stored as they come, with no effects.
    TFWPtr<TpdFinOrder> loading = NewOrder();
    loading->SetLoading(true);
    loading->SetPSumPrice(100);
    loading->SetPSumDiscount(10.123);
    loading->SetDatSettling(Day(2026, 4, 1));
    // Ending the load starts no late recomputation: with price 100 and discount 10.123 the amount
    // to pay stays 0.
    loading->SetLoading(false);
    EXPECT_DOUBLE_EQ(loading->PSumDiscount(), 10.123);
    EXPECT_DOUBLE_EQ(loading->PSumOpl(), 0);
    EXPECT_DOUBLE_EQ(loading->PSumPaid(), 0);
}

TEST_F(OrderTest, DiscountOfAStoredOrderIsSavedAtOnceKeepingItsModifiedFlag)
{
    SetFinEntRoundOrder(session, 0);
    TFWPtr<TpdFinOrder> order = Stored(105.40);
    ASSERT_FALSE(order->GetModified());
    // The setter writes the row itself, without Save, then leaves the flag as it was. The commit
    // is still the caller's.
    order->SetDiscount(10);
    EXPECT_FALSE(order->GetModified());
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select cast(Discount as integer) || '|' || cast(psum_discount as integer) || '|' "
                                    "|| cast(psum_opl as integer) from fin_order"))
                  .toString(),
              QStringLiteral("10|11|94"));

    order->SetRem(QStringLiteral("срочно"));
    ASSERT_TRUE(order->GetModified());
    // The pending note goes to the table together with the discount, though Save is not called.
    // 20% of 105.40 is 21.08, kept as 21.
    order->SetDiscount(20);
    EXPECT_TRUE(order->GetModified()) << "an order being edited stays so";
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select cast(psum_discount as integer) || '|' || rem from fin_order")).toString(),
              QStringLiteral("21|срочно"));

    // A new order is written by whoever saves it.
    TFWPtr<TpdFinOrder> fresh = NewOrder(50);
    // With no identifier there is no row to update, so the discount stays in memory and the table
    // keeps its one order.
    fresh->SetDiscount(10);
    EXPECT_FALSE(fresh->HasID());
    EXPECT_EQ(Rows(QStringLiteral("fin_order")), 1);
}

TEST_F(OrderTest, CustomerClearsTheContactAndAppliesItsSumDiscount)
{
    SetFinEntRoundOrder(session, 2);
    TFWPtr<TpdOrg> regular = MakeOwned(NewOrg(QStringLiteral("Постоянный")));
    TFWPtr<TpdOrg> newcomer = MakeOwned(NewOrg(QStringLiteral("Новый")));
    TFWPtr<TpdOrgTree> group = MakeOwned(NewGroup(QStringLiteral("Клиенты")));
    Refer(regular->GetID(), group->GetID());
    Refer(newcomer->GetID(), group->GetID());
    // The customer's total is 300 + 400 = 700, which reaches 500 but not 5000, so 7% applies;
    // neither order alone would reach 500. The newcomer's total is 0 and gives 3%. Counting the
    // unsaved 1000 would have given him 7%.
    Discount(group->GetID(), 0, 3);
    Discount(group->GetID(), 500, 7);
    Discount(group->GetID(), 5000, 12);
    Discount(group->GetID(), 0, 40, 4); // another kind: never a sum discount
    Stored(300, regular->GetID());
    Stored(400, regular->GetID());

    struct Case
    {
        const char *what;
        TObjectID org;
        double percent;
    };
    const Case cases[] = {
        {"the best threshold the customer's orders reach", regular->GetID(), 7},
        {"a customer without orders gets the lowest", newcomer->GetID(), 3},
        {"no customer: no discount type, nothing changes", TObjectID(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFWPtr<TpdFinOrder> order = NewOrder(1000);
        order->SetLoading(true);
        order->SetEmployesID(Row(QStringLiteral("people")));
        // Another customer is put in first so that the empty case is a real change too; setting
        // null over null would leave the contact in place.
        order->SetOrgID(TObjectID::fromInt(-1));
        order->SetLoading(false);
        order->SetOrgID(c.org);
        EXPECT_TRUE(order->EmployesID().isNull());
        EXPECT_DOUBLE_EQ(order->Discount(), c.percent);
        EXPECT_DOUBLE_EQ(order->PSumDiscount(), 1000 * c.percent / 100);
        EXPECT_DOUBLE_EQ(order->PSumOpl(), 1000 - 1000 * c.percent / 100);
    }

    // The same customer again changes nothing.
    TFWPtr<TpdFinOrder> same = NewOrder(1000);
    same->SetOrgID(regular->GetID());
    const TObjectID contact = Row(QStringLiteral("people"));
    // The contact is set after the first SetOrgID, which would have cleared it.
    same->SetEmployesID(contact);
    same->SetOrgID(regular->GetID());
    EXPECT_EQ(same->EmployesID(), contact);
}

TEST_F(OrderTest, EmployeeInChargeBringsHisSubdivision)
{
    const TObjectID pdr = Row(QStringLiteral("pdr"));
    TFWPtr<TpdEmployes> employee = MakeOwned(New<TpdEmployes>());
    employee->SetPdrID(pdr);
    employee->Save();
    session->Commit();
    TFWPtr<TpdFinOrder> order = NewOrder();
    // The subdivision is read from the employee named by the identifier, so he has to be stored
    // beforehand.
    order->SetMemberID(employee->GetID());
    EXPECT_EQ(order->PdrId(), pdr);
    order->SetMemberID(TObjectID());
    EXPECT_TRUE(order->PdrId().isNull());
}

TEST_F(OrderTest, CopyTakesTheNextNumberTheWorkingDateAndNoFolder)
{
    // The sequence stands at 41, so the copy takes 42 and not the source's 5. It is reached
    // through the process set on the source.
    Direct(QStringLiteral(
        "insert into sequences (id, name, ftype, fvalue, defvalue) values (-77, 'FIN_ORDER_T', 0, 41, 0)"));
    TFWPtr<TpdProcessIn> process =
        MakeOwned(NewProcess(QStringLiteral("ORD"), 0, QStringLiteral("TpdFinOrder"), QString()));
    process->SetSequenceID(TObjectID::fromInt(-77));
    process->Save();
    session->Commit();
    TFWPtr<TpdFinOrder> source = NewOrder(120);
    source->SetFlowProcessInID(process->GetID());
    source->SetNum(5);
    source->SetDat(Day(2025, 5, 5));
    source->SetFolder(QStringLiteral("\\\\srv\\orders\\5"));
    source->SetClientName(QStringLiteral("Иванов"));
    source->Save();
    SetDateWork(Day(2026, 4, 20));
    TFWPtr<TpdFinOrder> copy = NewOrder();
    copy->CopyFrom(source.get());
    EXPECT_DOUBLE_EQ(copy->Num(), 42);
    EXPECT_EQ(copy->Dat(), Day(2026, 4, 20));
    EXPECT_TRUE(copy->Folder().isEmpty());
    EXPECT_EQ(copy->ClientName(), QStringLiteral("Иванов"));
    EXPECT_DOUBLE_EQ(copy->PSumPrice(), 120);
    EXPECT_FALSE(copy->HasID());
}

TEST_F(OrderTest, ConversionFlagIsRefusedWhileAClosedInventoryDocumentExists)
{
    TFWPtr<TpdFinOrder> order = Stored(10);
    // Without the inventory documents' table the flag is the order's alone.
    order->SetX(1);
    EXPECT_EQ(order->X(), 1);

    // The same order object is used before and after the table appears, so SetX must not rely on
    // an earlier finding that it was absent.
    Direct(QStringLiteral("create table tmc_doc (tmc_doc_id numeric(18,0) not null primary key, "
                          "fin_ent_order_id numeric(18,0), process_status_id numeric(18,0), x numeric(9,0))"));
    const QString id = IDToStr(order->GetID());
    Direct(QStringLiteral("insert into tmc_doc values (1, %1, 1, 1)").arg(id));
    // This document is closed, with status 2, but belongs to order 999 and so does not block the
    // change.
    Direct(QStringLiteral("insert into tmc_doc values (2, 999, 2, 0)"));
    session->Commit();
    order->SetX(0);
    EXPECT_EQ(order->X(), 0);
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select x from tmc_doc where tmc_doc_id = 1")).toInt(), 0)
        << "the open document takes the flag";

    // The order now has an open document and a closed one. The refusal must leave the open one
    // alone as well: if document 1 took the new flag, the sum below would be 1.
    Direct(QStringLiteral("insert into tmc_doc values (3, %1, 2, 0)").arg(id));
    session->Commit();
    EXPECT_EQ(Message([&] { order->SetX(1); }), QStringLiteral("Преобразование невозможно"));
    EXPECT_EQ(order->X(), 0) << "the old value is kept";
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select sum(x) from tmc_doc")).toInt(), 0) << "no document changed";
}

TEST_F(OrderTest, EveryColumnIsStored)
{
    // An entry pairs a property with a one-letter code or with the table it refers to, such as
    // people or pdr. A property missing here is not covered by the round trip.
    const QList<Column> columns{
        {"Dat", "T"},
        {"Num", "D"},
        {"Owner", "O"},
        {"DatEnd", "T"},
        {"DatSettling", "T"},
        {"OrgID", "org"},
        {"EmployesID", "people"},
        {"ContractID", "fin_contract"},
        {"Folder", "S"},
        {"Rem", "S"},
        {"Discount", "D"},
        {"PSumPrice", "D"},
        {"PSumDiscount", "D"},
        {"PSumOpl", "D"},
        {"PSumForDiscount", "D"},
        {"PSumForDiscountCalc", "D"},
        {"X", "I"},
        {"PSumPaid", "D"},
        {"ClientName", "S"},
        {"ClientPhone", "S"},
        {"MemberID", "employes"},
        {"DatPlan", "T"},
        {"DatFakt", "T"},
        {"PlanTime", "S"},
        {"PdrId", "pdr"},
    };
    RoundTrip<TpdFinOrder>(columns);
    EXPECT_EQ(StructureProposals(TpdFinOrder::Class()), QStringList());
}
