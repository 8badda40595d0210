// Work orders on a new database: settling closed orders into the client's
// open work invoice from the journal, the refused re-open of a settled
// order, the order file and the urgent mark-up.

#include "work_invoices_fixture.h"

#include "flow_pickers.h"
#include "grid/grid_view.h"
#include "txt/fw_codepage.h"
#include "workinvoices/inv_work_invoice_forms.h"
#include "workorders/inv_work_order.h"
#include "form_registry.h"
#include "workorders/inv_work_order_card.h"
#include "workorders/inv_work_order_journal.h"

#include <QTreeWidget>

#include <QFile>
#include <QTemporaryDir>

namespace {

class WorkOrders : public WorkInvoicesTest
{
protected:
    void SetUp() override
    {
        WorkInvoicesTest::SetUp();
        previousBooks = &ReferenceFormServices();
        // Any registered list form stands for the books; none answers
        // unless told.
        books.node.form = TFormFinEntAccountsDocBN::Class().ClassName();
        SetReferenceFormServices(&books);
    }

    void TearDown() override
    {
        SetReferenceFormServices(previousBooks);
        WorkInvoicesTest::TearDown();
    }

    // A stored work order of the seeded process for the client in the
    // status, with one line of each work.
    TFWPtr<TpdFinEntOrder> Order(int status, std::initializer_list<TObjectID> works, TObjectID org = TObjectID())
    {
        TFWPtr<TpdFinEntOrder> order = MakeOwned(New<TpdFinEntOrder>());
        order->SetFlowProcessInID(TObjectID::fromInt(-1205401));
        order->SetProcessStatusID(TObjectID::fromInt(status));
        order->SetDat(Day(2026, 3, 5));
        order->SetNum(order->GetNextNumber());
        order->SetOrgID(org.isNull() ? counterparty : org);
        order->Save();
        for (TObjectID work : works) {
            TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(session));
            line->SetFinOrderId(order->GetID());
            line->SetFinEntRabotyId(work);
            line->SetKol(1);
            line->SetInfo(QStringLiteral("прим"));
            line->Save();
        }
        order->FreeLinesCache();
        order->RecalcPSumPrice();
        order->Save();
        session->Commit();
        return order;
    }

    QString OrderRow(TObjectID id)
    {
        return Scalar(QStringLiteral("select status || ':' || coalesce(accounts_id, 0) from fin_order where "
                                     "fin_order_id = ") +
                      IDToStr(id))
            .toString();
    }

    FlowPickers books;
    IReferenceFormServices *previousBooks = nullptr;

    QStringList LineInfos(TObjectID orderId)
    {
        return Scalar(QStringLiteral("select list(coalesce(fin_ent_accounts_doc_id, 0) || '/' || info, ',') from "
                                     "fin_ent_accounts_line where fin_order_id = ") +
                      IDToStr(orderId))
            .toString()
            .split(QLatin1Char(','));
    }
};

} // namespace

// Two closed orders of one client go into its one open invoice, which then
// holds their lines prefixed with the order numbers; an order in work stays.
TEST_F(WorkOrders, AddToAccountSettlesClosedOrdersIntoTheOpenInvoice)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    TFWPtr<TpdFinEntOrder> first = Order(2, {work});
    TFWPtr<TpdFinEntOrder> second = Order(2, {work, work});
    TFWPtr<TpdFinEntOrder> inWork = Order(1, {work});
    auto *journal = Journal<TFormFinEntOrder>();
    journal->Grid()->SelectAll();
    journal->AddToAccountExecute();
    const QString posted = QStringLiteral("6:") + IDToStr(invoice->GetID());
    EXPECT_EQ(OrderRow(first->GetID()), posted);
    EXPECT_EQ(OrderRow(second->GetID()), posted);
    EXPECT_EQ(OrderRow(inWork->GetID()), QStringLiteral("1:0"));
    EXPECT_EQ(LineInfos(first->GetID()), QStringList{IDToStr(invoice->GetID()) + QStringLiteral("/") +
                                                     QString::number(first->Num()) + QStringLiteral(" прим")});
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id = ") +
                      IDToStr(invoice->GetID())),
              3);
}

// With no open invoice and the process pick cancelled the order stays as it
// was, to be settled later.
TEST_F(WorkOrders, ACancelledSettlingLeavesTheOrderAsItWas)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntOrder> order = Order(2, {work});
    auto *journal = Journal<TFormFinEntOrder>();
    journal->Grid()->SelectAll();
    journal->AddToAccountExecute();
    EXPECT_EQ(books.asked, QStringList{QStringLiteral("6032 key ID list 19 filter TpdFinEntAccountsDocBn")});
    EXPECT_EQ(OrderRow(order->GetID()), QStringLiteral("2:0"));
    EXPECT_EQ(LineInfos(order->GetID()), QStringList{QStringLiteral("0/прим")});
}

// A settled order cannot be re-opened; its lines left in no invoice let it.
TEST_F(WorkOrders, AnOrderWhoseLinesAreInAnInvoiceIsNotReopened)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    TFWPtr<TpdFinEntOrder> order = Order(2, {work});
    order->SetAccountsID(invoice->GetID());
    order->Save();
    session->Commit();
    EXPECT_EQ(Refusal([&] { order->Open(); }), QStringLiteral("Линии документа включены в счет."));
    session->Rollback();
}

// The order file: Windows-1251, the items in their order, only inside the
// folder of the setting.
TEST_F(WorkOrders, TheOrderFileIsWrittenInWindows1251InsideItsFolder)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    QTemporaryDir folder;
    SetConstValue(QStringLiteral("FIN_ORDER_DLG_FILE_DIR"), folder.path());
    session->Commit();
    TFWPtr<TpdFinEntOrder> order = Order(1, {work});
    order->SetClientName(QStringLiteral("Иванов"));
    order->SetOrgID(TObjectID());
    order->SetRem(QStringLiteral("Срочно"));
    order->SetFolder(folder.filePath(QStringLiteral("заказ.txt")));
    order->WriteOrderFile();
    QFile file(folder.filePath(QStringLiteral("заказ.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = FromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QString::number(order->Num()));
    EXPECT_EQ(lines.value(2), QStringLiteral("Иванов"));
    EXPECT_EQ(lines.value(4), QStringLiteral("Срочно"));
    EXPECT_EQ(lines.value(5), QStringLiteral("Оформление          прим"));
    EXPECT_TRUE(lines.value(6).startsWith(QStringLiteral("Долг "))) << lines.join('|').toStdString();
    for (const QString &outside : {folder.filePath(QStringLiteral("../чужой.txt")), QStringLiteral("/tmp/чужой.txt")}) {
        order->SetFolder(outside);
        EXPECT_TRUE(Refusal([&] { order->WriteOrderFile(); }).startsWith(QStringLiteral("Файл заказа вне папки")))
            << outside.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/чужой.txt")));
}

// The service orders' node of a new database opens the work orders, whose
// process makes work orders and checks their lines on re-opening.
TEST_F(WorkOrders, TheOrdersNodeOpensTheWorkOrders)
{
    TFormTreeNode *node = tree.FindByNum(12054);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormFinEntOrder::Class());
    EXPECT_EQ(
        Scalar(QStringLiteral("select pd_class || ':' || form from flow_process_in where id = -1205401")).toString(),
        QStringLiteral("TpdFinEntOrder:TFormFinEntOrderDlg"));
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_out where process_in_id = -1205401 and "
                                     "proc_export = 'OpenFinOrder'")),
              1);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntOrderDlg"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntOrderDlg2"), true), nullptr);
}

// The card shows the works tree grouped by type; a second click on the
// chosen work adds a priced line to the order.
TEST_F(WorkOrders, TheCardAddsAWorkFromItsTree)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunDocCard<TFormFinEntOrderDlg>(
        order.get(), emEdit,
        [&](TFormFinEntOrderDlg *card) {
            QTreeWidget *tree = card->WorksTree();
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            QTreeWidgetItem *item = tree->topLevelItem(0)->child(0);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->text(0), QStringLiteral("Оформление"));
            emit tree->itemClicked(item, 0);
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_order_id = ") +
                              IDToStr(order->GetID())),
                      0);
            emit tree->itemClicked(item, 0);
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_order_id = ") +
                              IDToStr(order->GetID()) + QStringLiteral(" and cost = 100")),
                      1);
        },
        [&](TFormFinEntOrderDlg *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
}
