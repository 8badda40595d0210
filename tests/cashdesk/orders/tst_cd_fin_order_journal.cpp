// The orders' journal of a new database: the node, the process with its
// numbering, card and printed form; an order entered from the node, edited,
// closed, re-opened and printed; the X view and the bulk actions, each
// committed as a whole or not at all.

#include "orders/cd_order_fixture.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "model/flow_process.h"
#include "modal_run.h"

#include <QAction>

namespace {

class OrderJournalTest : public OrderFormsTest
{
protected:
    QStringList Numbers(TFormFinOrder *journal)
    {
        QStringList numbers = SortedColumn(journal, QStringLiteral("Num"));
        for (QString &number : numbers)
            number = QString::number(number.toDouble());
        return numbers;
    }

    void Trigger(TFormFinOrder *journal, const char *action)
    {
        QAction *found = journal->Action(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    int Stored(const QString &sql) { return CountOf(sql); }
};

} // namespace

TEST_F(OrderJournalTest, NodeProcessNumberingCardAndPrintEntryOfANewDatabase)
{
    TFWPtr<TpdProcessIn> seeded(TpdProcessIn::CreateByKod(session, QString::fromLatin1(FinOrderProcessKod)));
    ASSERT_TRUE(seeded->HasID());
    EXPECT_EQ(seeded->TreeNum(), TFormFinOrder::GetTreeID());
    EXPECT_EQ(seeded->PDSClass(), QStringLiteral("TpdFinOrder"));
    EXPECT_TRUE(seeded->Form().contains(QStringLiteral("TFormFinOrderDlg")));
    EXPECT_FALSE(seeded->SequenceName().isEmpty());
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinOrderDlg"), true), nullptr);
    TpdProcessOutList *entries = seeded->ProcessPrintList();
    ASSERT_EQ(entries->GetCount(), 1);
    EXPECT_EQ(entries->Item(0)->ProcExport(), QStringLiteral("TFormFinOrderPrint"));
    const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
    EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))));
}

// Entered from the node: the card refuses the save without the receiving
// employee, then without the planned date; the amounts follow the price and
// the discount; the order is then edited, closed, re-opened and printed.
TEST_F(OrderJournalTest, AnOrderEnteredFromItsNodeIsSavedClosedReopenedAndPrinted)
{
    SetWorkstationPdrId(department);
    auto *journal = Journal<TFormFinOrder>();
    QStringList refusals;
    RunWithModal<TFormFinOrderDlg, bool>(
        [&](TFormFinOrderDlg *card) {
            TpdFinOrder *order = card->Order();
            EXPECT_EQ(order->PlanTime(), QStringLiteral("16"));
            EXPECT_EQ(order->PdrId(), department);
            EXPECT_EQ(order->Num(), 1);
            order->SetMemberID(TObjectID());
            order->SetPdrId(department);
            // As the button runs it: a refusal is shown.
            Guarded([&] { card->btnOkClick(); });
            refusals << errors;
            errors.clear();
            order->SetMemberID(member);
            Guarded([&] { card->btnOkClick(); });
            refusals << errors;
            errors.clear();
            EXPECT_TRUE(card->isVisible()) << "a refused save keeps the card open";
            order->SetDatPlan(Day(2026, 3, 14));
            order->SetPSumPrice(200);
            order->SetDiscount(10);
            order->SetClientName(QStringLiteral("Иванов"));
            card->btnOkClick();
        },
        [&] {
            journal->RunOperation(pkAdd, false);
            return true;
        });
    EXPECT_EQ(refusals, (QStringList{QStringLiteral("Укажите кто принял заказ"),
                                     QStringLiteral("Укажите дату выполнения заказа")}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    session->Rollback();
    ASSERT_EQ(Stored(QStringLiteral("select count(*) from fin_order where status = 1 and psum_discount = 20 and "
                                    "psum_opl = 180 and plan_time = '16' and client_name = 'Иванов'")),
              1);
    const TObjectID id = IDFromValue(Scalar(
        QStringLiteral("select fin_order_id from fin_order where flow_process_in_id = %1").arg(IDToStr(process))));

    journal->RefreshExecute(true);
    ASSERT_TRUE(Locate(journal, id));
    RunWithModal<TFormFinOrderDlg, bool>(
        [&](TFormFinOrderDlg *card) {
            EXPECT_EQ(card->GetEditMode(), emEdit);
            card->Order()->SetPSumPaid(50);
            card->btnOkClick();
        },
        [&] {
            journal->RunOperation(pkEdit, false);
            return true;
        });
    session->Rollback();
    EXPECT_EQ(Loaded(id)->PSumDolg(), 130);

    ASSERT_TRUE(Locate(journal, id));
    journal->RunOperation(pkClose, true);
    EXPECT_EQ(Stored(QStringLiteral("select status from fin_order where fin_order_id = %1").arg(IDToStr(id))), 2);
    ASSERT_TRUE(Locate(journal, id));
    journal->RunOperation(pkReopen, true);
    EXPECT_EQ(Stored(QStringLiteral("select status from fin_order where fin_order_id = %1").arg(IDToStr(id))), 1);

    ASSERT_TRUE(Locate(journal, id));
    const QString text = PrintFrom(journal, "TFormFinOrderPrint");
    EXPECT_PRINTED(text, QStringLiteral("Заказ № 1 от 12.03.2026"));
    EXPECT_PRINTED(text, QStringLiteral("Иванов"));
    EXPECT_PRINTED(text, QStringLiteral("К сроку: 14.03.2026 16"));
    EXPECT_PRINTED(text, QStringLiteral("Приёмный пункт"));
    EXPECT_PRINTED(text, QStringLiteral("180"));
    EXPECT_PRINTED(text, QStringLiteral("130"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Orders marked X stay out until Ctrl+Alt+P; unmarked ones (0 or none) are
// always there. Ctrl+Alt+X does nothing outside the X view and marks the
// current order inside it, committed.
TEST_F(OrderJournalTest, MarkedOrdersShowOnlyInTheXViewWhereTheyAreMarked)
{
    const TObjectID plain = NewOrder(10);
    NewOrder(20, [](TpdFinOrder *order) { order->SetX(0); });
    NewOrder(30, [](TpdFinOrder *order) { order->SetX(1); });
    Direct(QStringLiteral("update fin_order set x = null where fin_order_id = %1").arg(IDToStr(plain)));
    auto *journal = Journal<TFormFinOrder>();
    EXPECT_EQ(Numbers(journal), (QStringList{"1", "2"}));

    ASSERT_TRUE(Locate(journal, plain));
    Trigger(journal, "ToX");
    session->Rollback();
    EXPECT_EQ(Loaded(plain)->X(), 0) << "no marking outside the X view";

    Trigger(journal, "aX");
    EXPECT_TRUE(journal->ShowsMarked());
    EXPECT_EQ(Numbers(journal), (QStringList{"1", "2", "3"}));
    ASSERT_TRUE(Locate(journal, plain));
    journal->Grid()->ClearSelection();
    Trigger(journal, "ToX");
    session->Rollback();
    EXPECT_EQ(Loaded(plain)->X(), 1);

    Trigger(journal, "aX");
    EXPECT_EQ(Numbers(journal), (QStringList{"2"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// "Выдано" on three selected orders gives all three the working date as
// their hand-out date (and so their full payment), committed together.
TEST_F(OrderJournalTest, HandOutDatesTheSelectedOrdersWithTheWorkingDate)
{
    const QList<TObjectID> ids = {NewOrder(10), NewOrder(20), NewOrder(30)};
    auto *journal = Journal<TFormFinOrder>();
    journal->Grid()->SelectAll();
    SetDateWork(Day(2026, 3, 20));
    Trigger(journal, "pmSettling");
    session->Rollback();
    for (const TObjectID id : ids) {
        auto order = Loaded(id);
        EXPECT_EQ(order->DatSettling(), Day(2026, 3, 20));
        EXPECT_EQ(order->PSumPaid(), order->PSumOpl());
        EXPECT_EQ(order->PSumDolg(), 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// A refused mark stops the run at that order and nothing of it is committed.
TEST_F(OrderJournalTest, AMarkRefusedAtOneOrderLeavesEveryOrderAsItWas)
{
    if (CountOf(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'TMC_DOC'")) == 0)
        Direct(QStringLiteral("create table tmc_doc (tmc_doc_id numeric(18,0) not null primary key, "
                              "fin_ent_order_id numeric(18,0), process_status_id numeric(18,0), x numeric(9,0))"));
    const QList<TObjectID> ids = {NewOrder(10), NewOrder(20), NewOrder(30)};
    // The second order has a closed inventory document.
    Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, fin_ent_order_id, process_status_id, x) "
                          "values (-77, %1, 2, 0)")
               .arg(IDToStr(ids[1])));
    auto *journal = Journal<TFormFinOrder>();
    Trigger(journal, "aX");
    journal->Grid()->SelectAll();
    Trigger(journal, "ToX");
    EXPECT_EQ(errors, QStringList{QStringLiteral("Преобразование невозможно")});
    session->Rollback();
    for (const TObjectID id : ids)
        EXPECT_EQ(Loaded(id)->X(), 0);
}
