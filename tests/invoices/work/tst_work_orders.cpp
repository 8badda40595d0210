// Work orders on a new database: settling closed orders into the client's
// open work invoice from the journal, the refused re-open of a settled
// order, the order file and the urgent mark-up.

#include "work_invoices_fixture.h"

#include "flow_pickers.h"
#include "print/fin_doc_print.h"
#include "process/proc_operations.h"
#include "grid/grid_view.h"
#include "txt/fw_codepage.h"
#include "workinvoices/inv_work_invoice_forms.h"
#include "workorders/inv_work_order.h"
#include "form_registry.h"
#include "workorders/inv_work_order_card.h"
#include "workorders/inv_work_order_journal.h"
#include "workorders/inv_work_order_line_dlg.h"
#include "workorders/inv_work_order_lines_frame.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "modal_run.h"

#include <QTreeWidget>

#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QTemporaryDir>

namespace {

// Shared ground of the tests below. It puts its own book services in place of the installed ones,
// makes stored orders with Order, and reads the results back from the tables with OrderRow and
// LineInfos, so that a check looks at stored rows and not only at the objects that were changed.
class WorkOrders : public WorkInvoicesTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the services to be given back later are read right after it,
        // with whatever the base set-up has left in place.
        WorkInvoicesTest::SetUp();
        previousBooks = &ReferenceFormServices();
        // Any registered list form stands for the books; none answers
        // unless told.
        books.node.form = TFormFinEntAccountsDocBN::Class().ClassName();
        // The address of a member is installed here, so it must not outlive the fixture; TearDown
        // takes it out again.
        SetReferenceFormServices(&books);
    }

    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the former services return while the base fixture
        // is still up, and nothing is left pointing into this object when it goes.
        SetReferenceFormServices(previousBooks);
        WorkInvoicesTest::TearDown();
    }

    // A stored work order of the seeded process for the client in the
    // status, with one line of each work.
    TFWPtr<TpdFinEntOrder> Order(int status, std::initializer_list<TObjectID> works, TObjectID org = TObjectID())
    {
        // The order is saved first, then its lines point to it by ID, then its sum is worked out
        // from them and saved a second time. With two works at a price of 100 and a quantity of 1
        // each, the stored sum is 200.
        TFWPtr<TpdFinEntOrder> order = MakeOwned(New<TpdFinEntOrder>());
        order->SetFlowProcessInID(TObjectID::fromInt(-1205401));
        order->SetProcessStatusID(TObjectID::fromInt(status));
        order->SetDat(Day(2026, 3, 5));
        order->SetNum(order->GetNextNumber());
        // A null client means the fixture's own counterparty, so a test names a client only when
        // it needs another.
        order->SetOrgID(org.isNull() ? counterparty : org);
        order->Save();
        for (TObjectID work : works) {
            // Each line is an object of its own, tied to the order by ID alone and not added
            // through the order's list. The same work may be given twice and then makes two lines.
            TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(session));
            line->SetFinOrderId(order->GetID());
            line->SetFinEntRabotyId(work);
            line->SetKol(1);
            // One remark for each line. Later checks look for it with the order number in front
            // after settling, bare when nothing was settled, and at the end of the item in the
            // order file.
            line->SetInfo(QStringLiteral("прим"));
            line->Save();
        }
        // The lines were saved past the order, so a list it already holds would not know them.
        // Dropping the list makes the recalculation read them from the database; without it the
        // sum could miss them.
        order->FreeLinesCache();
        order->RecalcPSumPrice();
        order->Save();
        // Committed so that the journal, the cards and the checks made over another connection
        // find the order and its lines.
        session->Commit();
        return order;
    }

    QString OrderRow(TObjectID id)
    {
        // Gives status and invoice as one text, with 0 where there is no invoice: "1:0" is an
        // order in work, "2:0" a closed one not settled yet, and "6:" with the invoice's ID a
        // settled one.
        return Scalar(QStringLiteral("select status || ':' || coalesce(accounts_id, 0) from fin_order where "
                                     "fin_order_id = ") +
                      IDToStr(id))
            .toString();
    }

    // Answers are put in under the number of the book. What was asked is kept in order in asked,
    // with the filter values in filters, so a test can check both the request and its effect.
    FlowPickers books;
    // Empty until SetUp has run; not owned, only kept to be put back.
    IReferenceFormServices *previousBooks = nullptr;

    QStringList LineInfos(TObjectID orderId)
    {
        // One entry for each line, the invoice's ID or 0, a slash and the remark. The database
        // joins the entries with commas and the text is split on them again, so a remark with a
        // comma would come out as two entries. A line with a null remark drops out of the list,
        // and an order without lines gives one empty string. The query sets no order, so compare
        // whole lists only for orders of one line.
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
    // The price list is dated 1 March, before the orders of 5 March, so its price of 100 applies
    // to their lines.
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    // The open invoice has to be stored before the journal acts, since the settling looks for it
    // among the client's documents. Without one the journal asks the books, as the cancelled
    // settling below shows.
    Store(invoice.get());
    TFWPtr<TpdFinEntOrder> first = Order(2, {work});
    TFWPtr<TpdFinEntOrder> second = Order(2, {work, work});
    TFWPtr<TpdFinEntOrder> inWork = Order(1, {work});
    auto *journal = Journal<TFormFinEntOrder>();
    // The order in work is selected with the closed ones on purpose: the action itself has to pass
    // over it, which the "1:0" below proves.
    journal->Grid()->SelectAll();
    journal->AddToAccountExecute();
    const QString posted = QStringLiteral("6:") + IDToStr(invoice->GetID());
    EXPECT_EQ(OrderRow(first->GetID()), posted);
    EXPECT_EQ(OrderRow(second->GetID()), posted);
    EXPECT_EQ(OrderRow(inWork->GetID()), QStringLiteral("1:0"));
    // The order's number is put in front of the line's remark, so for an order numbered 7 the
    // entry is the invoice's ID, a slash and "7 прим".
    EXPECT_EQ(LineInfos(first->GetID()), QStringList{IDToStr(invoice->GetID()) + QStringLiteral("/") +
                                                     QString::number(first->Num()) + QStringLiteral(" прим")});
    // One line of the first order and two of the second make three; a line of the order in work
    // would make it four.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id = ") +
                      IDToStr(invoice->GetID())),
              3);
}

// On the invoice an order's line keeps its order in step: a sum changed by
// hand gives the order its new total at once, and a line taken out of the
// invoice is detached, not deleted, and sends its order back to be settled
// again.
TEST_F(WorkOrders, AnInvoicesLineFromAnOrderKeepsTheOrderInStep)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    TFWPtr<TpdFinEntOrder> order = Order(2, {work, work});
    auto *journal = Journal<TFormFinEntOrder>();
    journal->Grid()->SelectAll();
    journal->AddToAccountExecute();
    ASSERT_EQ(OrderRow(order->GetID()), QStringLiteral("6:") + IDToStr(invoice->GetID()));
    // Reads the stored sum anew at each call, so a change made through the objects has to be
    // committed before it is asked for.
    const auto orderSum = [&] {
        return Scalar(QStringLiteral("select psum_price from fin_order where fin_order_id = ") +
                      IDToStr(order->GetID()))
            .toDouble();
    };
    // Two lines at 100 each. The sums checked further down start from this one, so the test stops
    // here if it is wrong.
    ASSERT_DOUBLE_EQ(orderSum(), 200);

    // The invoice is loaded by its ID after the settling, so its list has to hold the two lines
    // that came from the order, though it was stored without lines.
    TFWPtr<TpdFinEntAccountsDocBn> stored(TPDObject::CreateById<TpdFinEntAccountsDocBn>(session, invoice->GetID()));
    TpdFlowLineDatNumList *lines = stored->GetLines();
    ASSERT_EQ(lines->GetCount(), 2);
    auto *line = static_cast<TpdFinEntAccountsLine *>(lines->Item(0));
    // Taken before the deletion, because the line object is not touched after Delete and its row
    // is looked up by this ID.
    const TObjectID lineId = line->GetID();
    // Only the line is changed; the order is neither loaded nor recalculated here. The setter
    // itself has to carry the change over: 150 for this line and 100 for the other make the 250
    // read after the commit.
    line->SetPsum(150);
    session->Commit();
    EXPECT_DOUBLE_EQ(orderSum(), 250);

    line->Delete();
    session->Commit();
    // Only the status is compared. One line is still in the invoice, so the test leaves open which
    // invoice the order names at this point.
    EXPECT_TRUE(OrderRow(order->GetID()).startsWith(QStringLiteral("2:"))) << OrderRow(order->GetID()).toStdString();
    // The row must still be there under the same ID, tied to the order but to no invoice. A true
    // deletion would give 0 here.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_line where fin_ent_accounts_doc_id is "
                                     "null and fin_order_id = %1 and fin_ent_accounts_line_id = %2")
                          .arg(IDToStr(order->GetID()), IDToStr(lineId))),
              1);
    // The loaded invoice learns of the loss of its line too and counts as changed, although
    // nothing was set on it directly.
    EXPECT_TRUE(stored->GetModified());
}

// An orders table made before the work orders lacks their columns: the
// first statement on work orders adds them and the order is stored whole; a
// new database has nothing to change.
TEST_F(WorkOrders, AnOlderOrdersTableGetsTheWorkOrdersColumnsFirst)
{
    // Ends the fixture's own transaction first, since Firebird may refuse to alter a table that
    // another transaction is still using.
    session->Commit();
    {
        // The first half is the control: on a new database the comparison of class and table must
        // yield no statements, and info is printed if it does. The session is freed inside the
        // block, so it no longer uses the table when the columns are dropped.
        TSDSession *fresh = OpenSession();
        auto *mapper = static_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(&TpdFinEntOrder::Class()));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        EXPECT_EQ(ddl, QStringList()) << info.join(QLatin1Char('\n')).toStdString();
        fresh->Free();
    }
    Direct(QStringLiteral("alter table fin_order drop accounts_id"));
    Direct(QStringLiteral("alter table fin_order drop Extra"));
    // Looks the column up in Firebird's system table. Names written without quotes are kept there
    // in capitals, so the column dropped as Extra has to be asked for as EXTRA.
    const auto hasColumn = [this](const char *name) {
        return Scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = "
                                     "'FIN_ORDER' and rdb$field_name = '%1'")
                          .arg(QString::fromLatin1(name)))
                   .toInt() == 1;
    };
    // Makes sure that the columns are really gone; otherwise the checks after the save would pass
    // without anything having been added.
    ASSERT_FALSE(hasColumn("ACCOUNTS_ID"));
    ASSERT_FALSE(hasColumn("EXTRA"));

    // A session opened after the drop, so its first work with orders meets the old table and has
    // to bring it up to date itself.
    TSDSession *user = OpenSession();
    TFWPtr<TpdFinEntOrder> order(TFWObject::Create<TpdFinEntOrder>(user));
    order->SetFlowProcessInID(TObjectID::fromInt(-1205401));
    order->SetProcessStatusID(TObjectID::fromInt(1));
    order->SetDat(Day(2026, 3, 5));
    order->SetOrgID(counterparty);
    // The value belongs to one of the dropped columns. Reading 1 back shows that the column was
    // there before the row was written and that the value was not lost on the way.
    order->SetExtra(1);
    order->Save();
    user->Commit();
    EXPECT_TRUE(hasColumn("ACCOUNTS_ID"));
    EXPECT_TRUE(hasColumn("EXTRA"));
    EXPECT_EQ(
        Scalar(QStringLiteral("select Extra from fin_order where fin_order_id = ") + IDToStr(order->GetID())).toInt(),
        1);
    // The order lives in this second session, so it has to go first; left to the end of the test
    // it would be released after its session.
    order.reset();
    user->Free();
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
    // No answer was put in for this book, which counts as a cancelled pick. The list holds exactly
    // one request, so the user is asked once and not again after cancelling.
    EXPECT_EQ(books.asked, QStringList{QStringLiteral("6032 key ID list 19 filter TpdFinEntAccountsDocBn")});
    EXPECT_EQ(OrderRow(order->GetID()), QStringLiteral("2:0"));
    // The line has neither an invoice nor the order's number in front of its remark, so nothing
    // was prepared before the pick and left behind.
    EXPECT_EQ(LineInfos(order->GetID()), QStringList{QStringLiteral("0/прим")});
}

// "Удалить пустые " drops the lines of no quantity and keeps negative
// ones; "Пересчитать суммы в линиях" prices the lines anew, dates them with
// the date done and sums them into the order. Each ends with its commit,
// seen from another connection.
TEST_F(WorkOrders, TheJournalsLineActionsAreCommitted)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    // Three equal lines, to be told apart by their IDs: the lowest becomes the empty one, the
    // highest the negative one, and the middle one stays at a quantity of 1.
    TFWPtr<TpdFinEntOrder> order = Order(1, {work, work, work});
    const QString lines = QStringLiteral("fin_ent_accounts_line where fin_order_id = ") + IDToStr(order->GetID());
    // Changes the order's line with the lowest or the highest ID straight in the table, past the
    // objects and the rules that their setters apply.
    const auto setLine = [&](const QString &values, const char *which) {
        Direct(QStringLiteral("update fin_ent_accounts_line set %1 where fin_ent_accounts_line_id = (select %2("
                              "fin_ent_accounts_line_id) from %3)")
                   .arg(values, QLatin1String(which), lines));
    };
    setLine(QStringLiteral("kol = 0"), "min");
    setLine(QStringLiteral("kol = -1, cost = 1, psum = -1"), "max");
    // The date done is written into the table and not set on the order, because the setter would
    // date the lines itself. This way a date on them can only come from the recalculation.
    Direct(QStringLiteral("update fin_order set dat_fakt = '2026-03-07' where fin_order_id = ") +
           IDToStr(order->GetID()));
    // The journal is opened after the direct changes, so that it loads the rows as they are now.
    auto *journal = Journal<TFormFinEntOrder>();
    journal->Grid()->SelectAll();
    journal->DeleteEmptyExecute();
    // The inner query sorts by ID, so the middle line comes first and the negative one second; the
    // line of quantity 0 is gone.
    EXPECT_EQ(Scalar(QStringLiteral("select list(cast(kol as integer), ',') from (select kol from ") + lines +
                     QStringLiteral(" order by fin_ent_accounts_line_id)"))
                  .toString(),
              QStringLiteral("1,-1"));
    journal->RecalcLinesExecute();
    // The price comes anew from the price list: the negative line had a price of 1 and now has
    // 100, so its sum is -1 * 100 = -100. The casts cut off decimals and time to keep the text
    // short.
    EXPECT_EQ(Scalar(QStringLiteral("select list(cast(cost as integer) || '/' || cast(psum as integer) || '/' || "
                                    "cast(reg_dat as date), ',') from "
                                    "(select * from ") +
                     lines + QStringLiteral(" order by fin_ent_accounts_line_id)"))
                  .toString(),
              QStringLiteral("100/100/2026-03-07,100/-100/2026-03-07"));
    // The order's sum takes the negative line with its sign: 100 - 100 = 0.
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select psum_price from fin_order where fin_order_id = ") + IDToStr(order->GetID()))
            .toDouble(),
        0);
}

// "Срочно" ticked or unticked applies the urgent discount type; a date
// done dates the lines that have none with the receiving employee.
TEST_F(WorkOrders, TheUrgentMarkAndTheDateDoneFollowTheirRules)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    // The rate has to be stored before the mark is set, since the setter takes the 15 from it.
    DiscountType(4, 15);
    TFWPtr<TpdFinEntOrder> order = Order(1, {work, work});
    // The discount is put back to 0 in each round, so the 15 must come from this call and not be
    // left from the one before. Unticking gives the same 15 as ticking.
    for (int extra : {1, 0}) {
        order->SetDiscount(0);
        order->SetExtra(extra);
        EXPECT_DOUBLE_EQ(order->Discount(), 15) << extra;
    }
    // One of the two lines gets a date of its own before the order is done, so that the test has
    // both cases: a date to be kept and a date to be filled.
    TpdFinEntAccountsLine *dated = order->GetAccountsLines()->Item(0);
    dated->SetRegDat(Day(2026, 3, 6));
    dated->Save();
    // The person is stored before the employee, whose row refers to it.
    Direct(QStringLiteral("insert into people (id, name) values (74, 'Приёмщик')"));
    Direct(QStringLiteral("insert into employes (id, tabnum, people_id) values (74, '74', 74)"));
    // The receiving employee is set before the date done, because setting the date hands that
    // employee to the undated lines.
    order->SetMemberID(TObjectID::fromInt(74));
    order->SetDatFakt(Day(2026, 3, 9));
    // Drops the lines in memory so that the checks read them again. The pointer taken from the old
    // list must not be used after this.
    order->FreeLinesCache();
    TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
    ASSERT_EQ(lines->GetCount(), 2);
    // The first line keeps 6 March and stays without an employee; the second takes 9 March
    // together with employee 74. The employee goes only where the date goes.
    EXPECT_EQ(DateToStr(lines->Item(0)->RegDat()), DateToStr(Day(2026, 3, 6)));
    EXPECT_TRUE(lines->Item(0)->EmployesId().isNull());
    EXPECT_EQ(DateToStr(lines->Item(1)->RegDat()), DateToStr(Day(2026, 3, 9)));
    EXPECT_EQ(lines->Item(1)->EmployesId(), TObjectID::fromInt(74));
    // Nothing of this session's last changes is to be kept, so they are dropped and not committed.
    session->Rollback();
}

// A settled order cannot be re-opened; its lines left in no invoice let it.
TEST_F(WorkOrders, AnOrderWhoseLinesAreInAnInvoiceIsNotReopened)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    TFWPtr<TpdFinEntOrder> order = Order(2, {work});
    // The order is tied to the invoice directly, without the journal, which keeps the test to the
    // one rule that Open checks.
    order->SetAccountsID(invoice->GetID());
    order->Save();
    session->Commit();
    // Refusal runs the call and gives the text of the error it raises, or an empty text if there
    // is none; comparing the whole text shows that this very rule stopped the re-opening.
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
    // The setting decides where order files may be written; it is committed before the first file
    // is asked for.
    SetConstValue(QStringLiteral("FIN_ORDER_DLG_FILE_DIR"), folder.path());
    session->Commit();
    TFWPtr<TpdFinEntOrder> order = Order(1, {work});
    order->SetClientName(QStringLiteral("Иванов"));
    // Without an organisation the client is known by name only, and that name is what the third
    // line of the file has to show.
    order->SetOrgID(TObjectID());
    order->SetRem(QStringLiteral("Срочно"));
    // Despite its name the field holds the full path of the file, not just a folder.
    order->SetFolder(folder.filePath(QStringLiteral("заказ.txt")));
    order->WriteOrderFile();
    QFile file(folder.filePath(QStringLiteral("заказ.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lines end in CR LF. Counted from 0 they are the number in 0, the client in 2, the remark
    // in 4, the item in 5 and the debt in 6. A missing line reads as an empty text, so a short
    // file fails the checks without breaking the test off.
    const QStringList lines = FromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.value(0), QString::number(order->Num()));
    EXPECT_EQ(lines.value(2), QStringLiteral("Иванов"));
    EXPECT_EQ(lines.value(4), QStringLiteral("Срочно"));
    // The name of the work is filled up to 20 characters, here 10 letters and 10 spaces, and the
    // line's remark follows.
    EXPECT_EQ(lines.value(5), QStringLiteral("Оформление          прим"));
    EXPECT_TRUE(lines.value(6).startsWith(QStringLiteral("Долг "))) << lines.join('|').toStdString();
    // Two ways out of the folder. The first path begins with the allowed folder's own path and
    // leaves it through "..", so comparing the beginnings of the texts would not be enough; the
    // second lies elsewhere from the start.
    for (const QString &outside : {folder.filePath(QStringLiteral("../чужой.txt")), QStringLiteral("/tmp/чужой.txt")}) {
        order->SetFolder(outside);
        EXPECT_TRUE(Refusal([&] { order->WriteOrderFile(); }).startsWith(QStringLiteral("Файл заказа вне папки")))
            << outside.toStdString();
    }
    // The refusal has to come before the file is opened, or an empty file would be left behind.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/чужой.txt")));
}

// The service orders' node of a new database opens the work orders, whose
// process makes work orders and checks their lines on re-opening.
TEST_F(WorkOrders, TheOrdersNodeOpensTheWorkOrders)
{
    // Follows the chain from the tree to the card: the node gives the journal's class, the process
    // row gives the document's class and the name of its card, and that name has to be found among
    // the registered cards.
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

namespace {

// Adds to the orders' fixture what is needed to work the cards by hand: RunCard opens the order's
// card, OnLineCard the line card on top of it, and Type enters text as a user would. Both runners
// close what the test leaves open, so a failed check cannot leave a modal window waiting.
class WorkOrderCard : public WorkOrders
{
protected:
    // A stored employee of the name.
    TObjectID Employee(int id, const QString &name)
    {
        Direct(QStringLiteral("insert into people (id, name) values (%1, '%2')").arg(id).arg(name));
        // The one number serves as the employee's ID, the personnel number and the link to the
        // person stored just before.
        Direct(QStringLiteral("insert into employes (id, tabnum, people_id) values (%1, '%1', %1)").arg(id));
        return TObjectID::fromInt(id);
    }

    // work:kol:cost:costmodified of the order's lines as the card's session
    // sees them, in the order they were made.
    QString LineRows(TObjectID orderId)
    {
        // The query runs in the fixture's session, so it also sees what the card has saved but not
        // committed, which OrderRow is not meant to show.
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select fin_ent_raboty_id, kol, cost, coalesce(costmodified, 0) from "
                                           "fin_ent_accounts_line where fin_order_id = ") +
                                IDToStr(orderId) + QStringLiteral(" order by fin_ent_accounts_line_id"),
                            nullptr, nullptr);
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next()) {
            QStringList values;
            // Fifteen digits keep an ID whole: with the usual six, 1234567 would come out as
            // 1.23457e+06 and match nothing. Trailing zeros fall away, so a price of 100.00 reads
            // "100".
            for (int i = 0; i < 4; ++i)
                values << QString::number(query->RawValue(i).toDouble(), 'g', 15);
            rows << values.join(QLatin1Char(':'));
        }
        return rows.join(QLatin1Char(','));
    }

    // The card on the order; whatever act leaves open is cancelled.
    void RunCard(TpdFinEntOrder *order, int mode, const std::function<void(TFormFinEntOrderDlg *)> &act)
    {
        RunDocCard<TFormFinEntOrderDlg>(order, mode, act, [&](TFormFinEntOrderDlg *card) {
            // The answer is put in only at the end, for a question about unsaved changes on the
            // way out; during the test itself it would answer questions that the test wants to
            // see.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    // The line card opened by open, acted on by act.
    void OnLineCard(const std::function<void()> &open, const std::function<void(TFormFinOrderDlgDlg *)> &act)
    {
        // The opener does not return until the line card is closed, so the checks have to run from
        // inside the modal loop. The opening call is therefore handed over as a function.
        RunWithModal<TFormFinOrderDlgDlg, int>(
            [&](TFormFinOrderDlgDlg *card) {
                // The checks run inside Qt's event loop, which an exception must not pass through.
                // An error is noted as a failure and the card is still closed below.
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                // A test that pressed OK has already closed the card; in the other cases it is
                // cancelled here, as the opener would otherwise wait for ever.
                if (card->isVisible())
                    card->done(erCancelled);
            },
            [&] {
                open();
                return 0;
            });
    }

    static void Type(TqrbDBEdit *edit, const QString &text)
    {
        // Setting text from code does not make Qt send textEdited, so the signal is sent by hand.
        // Then the text is committed to the field and the exit handler called, as when the user
        // leaves the edit. The handler is called unchecked, so this serves only edits that have
        // one.
        edit->setFocus();
        edit->setText(text);
        emit edit->textEdited(text);
        edit->Core().Commit();
        edit->OnExit()(edit);
    }
};

} // namespace

// A second click on the chosen work opens the line card on a new line of
// that work, which keeps its work; who did it and when are not asked yet.
// A price typed by hand stays when the quantity changes.
TEST_F(WorkOrderCard, TheTreesWorkOpensTheLineCardOnANewLine)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        QTreeWidget *tree = card->WorksTree();
        // The works hang below the entry of their kind, so the work to click is the first child of
        // the only top entry.
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *item = tree->topLevelItem(0)->child(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(0), QStringLiteral("Оформление"));
        // The first click only chooses the work. The second is sent from within OnLineCard,
        // because the line card opens during that very signal.
        emit tree->itemClicked(item, 0);
        OnLineCard([&] { emit tree->itemClicked(item, 0); },
                   [&](TFormFinOrderDlgDlg *line) {
                       EXPECT_TRUE(line->windowTitle().contains(QStringLiteral("Описание работы")));
                       EXPECT_EQ(line->Line()->FinEntRabotyId(), work);
                       EXPECT_EQ(line->Line()->FinOrderId(), order->GetID());
                       EXPECT_TRUE(line->Editor(QStringLiteral("FinEntRaboty.Name"))->ReadOnly());
                       EXPECT_FALSE(line->Editor(QStringLiteral("Employes.Name"))->isVisibleTo(line));
                       EXPECT_FALSE(line->Editor(QStringLiteral("RegDat"))->isVisibleTo(line));
                       EXPECT_EQ(line->Editor(QStringLiteral("CostPrice"))->text(), QStringLiteral("100"));
                       // The price typed by hand comes before the quantity: 2 * 90 = 180. Had the
                       // new quantity fetched the price list's 100 again, the sum would be 200.
                       Type(line->Editor(QStringLiteral("Cost")), QStringLiteral("90"));
                       Type(line->Editor(QStringLiteral("Kol")), QStringLiteral("2"));
                       EXPECT_EQ(line->Editor(QStringLiteral("Psum"))->text(), QStringLiteral("180"));
                       line->OkButton()->click();
                   });
        // Work, quantity 2, price 90, and 1 as the mark of a price changed by hand, which is what
        // keeps the price from being replaced.
        EXPECT_EQ(LineRows(order->GetID()), IDToStr(work) + QStringLiteral(":2:90:1"));
        EXPECT_DOUBLE_EQ(card->WorkOrder()->PSumPrice(), 180);
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 1);
        // Seen again in the card, the line shows who did it and when; the
        // form action only shows it.
        OnLineCard([&] { card->EditCurrentLine(emEdit); },
                   [&](TFormFinOrderDlgDlg *line) {
                       EXPECT_EQ(line->GetEditMode(), emEdit);
                       EXPECT_TRUE(line->Editor(QStringLiteral("Employes.Name"))->isVisibleTo(line));
                       EXPECT_TRUE(line->Editor(QStringLiteral("RegDat"))->isVisibleTo(line));
                   });
        OnLineCard([&] { card->OnViewRecord(); },
                   [&](TFormFinOrderDlgDlg *line) { EXPECT_EQ(line->GetEditMode(), emView); });
    });
    // Nothing was put before the user on the whole way, neither on opening the cards nor on
    // closing them.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

// The works' book fills the current line with the first work picked and
// adds a line for each further one; "Сделал" comes from the employees.
TEST_F(WorkOrderCard, TheBooksOfTheLineColumnsFillTheLines)
{
    const TObjectID first = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    const TObjectID second = TypedWork(QStringLiteral("Печать"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{first, 100, 20}, {second, 10, 20}});
    const TObjectID employee = Employee(71, QStringLiteral("Петров"));
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    // Two works are answered at one pick, to cover both the filling of the current line and the
    // adding of another.
    books.answers.insert(18001, QVariantList{IDToStr(first), IDToStr(second)});
    books.answers.insert(6039, IDToStr(employee));
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        TGridView *grid = card->Grid();
        emit grid->columnButtonClicked(grid->FindColumn(QStringLiteral("FinEntRaboty.ShortName")), 0);
        EXPECT_EQ(books.asked.value(0), QStringLiteral("18001 key ID list 0 filter "));
        // Priced by the order's terms, the quantities left to the user.
        EXPECT_EQ(LineRows(order->GetID()),
                  IDToStr(first) + QStringLiteral(":0:100:0,") + IDToStr(second) + QStringLiteral(":0:10:0"));
        TDataSet *rows = card->ListController().Dataset();
        EXPECT_EQ(rows->RecordCount(), 2);
        // After the second line is added the card stands on the first again and is still editing
        // it, so the next button fills that line and not the new one.
        EXPECT_EQ(rows->RecNo(), 1);
        EXPECT_TRUE(rows->IsEditing());
        emit grid->columnButtonClicked(grid->FindColumn(QStringLiteral("Employes.Name")), 0);
        EXPECT_EQ(books.asked.value(1), QStringLiteral("6039 key ID list 0 filter "));
        EXPECT_EQ(card->CurrentLine()->EmployesId(), employee);
    });
}

// The client's employee comes from the people's book on its first list,
// filtered by the client.
TEST_F(WorkOrderCard, TheClientsEmployeeIsPickedAmongTheClientsPeople)
{
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        card->EmployeeEdit()->Buttons().first()->trigger();
        // The client's ID is the whole filter, and the comparison with a list of one shows that
        // the book was opened once.
        EXPECT_EQ(books.asked, QStringList{QStringLiteral("6038 key ID list 1 filter ") + IDToStr(counterparty)});
        EXPECT_EQ(card->EmployeeEdit()->actions().size(), card->EmployeeEdit()->Buttons().size() + 1);
    });
}

// The tree's width is kept between openings of the card.
TEST_F(WorkOrderCard, TheTreesWidthIsKeptBetweenOpenings)
{
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        // The card is given its size before the tree's width is set, so there is room for 173 and
        // a later resize does not shift it.
        card->resize(900, 600);
        card->SetTreeWidth(173);
        EXPECT_EQ(card->TreeWidth(), 173);
    });
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        // Reading with 0 as the default tells a stored width from one that was never written. The
        // second check shows that the stored value is also applied.
        EXPECT_EQ(card->rsStorage->ReadInteger(TFormFinEntOrderDlg::TreeWidthKey(), 0), 173);
        EXPECT_EQ(card->TreeWidth(), 173);
    });
    // When the card only shows the order there is nothing to add, and the tree is hidden.
    RunCard(order.get(), emView, [&](TFormFinEntOrderDlg *card) { EXPECT_FALSE(card->WorksTree()->isVisible()); });
}

// The file button opens an existing file through the desktop, and refuses
// a folder or a missing file.
class FileOpener : public QObject
{
    Q_OBJECT

public slots:
    // Qt calls this by its name through the meta-object, so it has to stay a public slot that
    // takes a QUrl. That is also why the class needs Q_OBJECT and the generated moc file is
    // included at the end.
    void open(const QUrl &url) { opened << url; }

public:
    QList<QUrl> opened;
};

// The desktop's handler for file addresses is replaced by one that only notes them, so no program
// is started and each opening can be counted.
TEST_F(WorkOrderCard, TheFileButtonOpensOnlyAnExistingFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("макет.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileOpener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
    // The handler points to a local object and has to be taken out before that object goes. The
    // guard is declared after the opener, so it runs first, also when the test stops early.
    const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); });
    TFWPtr<TpdFinEntOrder> order = Order(2, {});
    RunCard(order.get(), emView, [&](TFormFinEntOrderDlg *card) {
        card->Order()->SetFolder(path);
        card->OpenFolderFile();
        EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        // The first path exists but is a folder, the second does not exist at all; being present
        // is therefore not enough, it must be a file.
        for (const QString &bad : {folder.path(), folder.filePath(QStringLiteral("нет.txt"))}) {
            card->Order()->SetFolder(bad);
            EXPECT_TRUE(Refusal([&] { card->OpenFolderFile(); }).startsWith(QStringLiteral("Файл не найден: ")));
        }
        // Still the one address from the good path: the refusals came before anything was handed
        // to the desktop.
        EXPECT_EQ(opener.opened.size(), 1);
    });
}

// Inserting a line without a department says so and inserts it anyway;
// outside an order in work the mark and the remark stay editable.
TEST_F(WorkOrderCard, AnInsertWithoutADepartmentIsOnlyAMessage)
{
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("cbX")));
        // The discount percent is the node administrators' to keep.
        auto *discount = card->PanelHead()->findChild<TqrbDBEdit *>(QStringLiteral("edDiscount"));
        ASSERT_NE(discount, nullptr);
        EXPECT_EQ(discount->ReadOnly(), ListServices().IsTreeNodeAdmin(card->ListNode()));
        // The message does not stop the insertion: it is noted, and the row is there all the same.
        card->ListController().Behaviour().InsertRecord(false);
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Сообщение: Заполните подразделение")});
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 1);
        // The status is changed on the object only, which is enough because the card asks the
        // order at each call. The same control that was not kept in work is kept once the order is
        // closed, while the file's path is not.
        card->Order()->SetProcessStatusID(TObjectID::fromInt(2));
        EXPECT_TRUE(card->KeepControlEditable(QStringLiteral("cbX")));
        EXPECT_TRUE(card->KeepControlEditable(QStringLiteral("edRem")));
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edFolder")));
    });
}

// The journal shows the current order's lines below it; "Сделал" there
// comes from the employees.
TEST_F(WorkOrderCard, TheJournalShowsTheCurrentOrdersLines)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    const TObjectID employee = Employee(72, QStringLiteral("Петров"));
    TFWPtr<TpdFinEntOrder> order = Order(2, {work, work});
    books.answers.insert(6039, IDToStr(employee));
    auto *journal = Journal<TFormFinEntOrder>();
    ASSERT_NE(journal->LinesAdapter(), nullptr);
    TFrameFinEntAccountsLine *frame = journal->LinesAdapter()->LinesFrame();
    // The action switches the detail on and off, so it may be triggered only when the lines are
    // hidden; otherwise it would close them.
    if (!journal->LinesAdapter()->DetailShown())
        journal->LinesAdapter()->ShowDetailItem()->trigger();
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(order->GetID())));
    // The lines are brought up to date by hand, so the checks need not wait for the journal to
    // follow its current row by itself.
    journal->LinesAdapter()->RefreshDetail();
    TDataSet *lines = frame->Dataset();
    ASSERT_TRUE(lines->Active());
    EXPECT_EQ(lines->RecordCount(), 2);
    EXPECT_EQ(lines->FieldByName(QStringLiteral("FinEntRaboty.ShortName"))->AsString(), QStringLiteral("Оформление"));
    EXPECT_EQ(VisibleCaptions(frame->Grid()),
              (QStringList{QStringLiteral("Название работы"), QStringLiteral("Ед."), QStringLiteral("К-во"),
                           QStringLiteral("Цена"), QStringLiteral("Сумма"), QStringLiteral("Примечание"),
                           QStringLiteral("Сделал"), QStringLiteral("Дата"), QStringLiteral("Владелец"),
                           QStringLiteral("Изменен")}));
    frame->PickEmployee();
    EXPECT_EQ(books.asked, QStringList{QStringLiteral("6039 key ID list 0 filter ")});
    auto *line = dynamic_cast<TpdFinEntAccountsLine *>(frame->CurrentObject());
    ASSERT_NE(line, nullptr);
    // The pick has to reach the line object and also the employee's name shown in the grid, so
    // both are checked.
    EXPECT_EQ(line->EmployesId(), employee);
    EXPECT_EQ(lines->FieldByName(QStringLiteral("Employes.Name"))->AsString(), QStringLiteral("Петров"));
}

// The invoice card picks the line's work and its registering employee from
// their books and the contract among the client's on the invoice's date; a
// closed invoice keeps its dates, number, note and X editable.
TEST_F(WorkOrderCard, TheInvoiceCardPicksFromItsBooks)
{
    const TObjectID first = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    const TObjectID second = TypedWork(QStringLiteral("Печать"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{first, 100, 20}, {second, 10, 20}});
    const TObjectID employee = Employee(73, QStringLiteral("Петров"));
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    // The invoice gets a line before the card opens, so that the column buttons have a current row
    // to fill.
    AddLine(invoice.get(), first, 1);
    Store(invoice.get());
    books.answers.insert(18001, IDToStr(second));
    books.answers.insert(6039, IDToStr(employee));
    RunDocCard<TFormFinEntAccountsDocDlgBn>(
        invoice.get(), emEdit,
        [&](TFormFinEntAccountsDocDlgBn *card) {
            TGridView *grid = card->Grid();
            // The line starts with the first work at 100. Picking the second replaces the work and
            // has to bring its price of 10 along.
            emit grid->columnButtonClicked(grid->FindColumn(QStringLiteral("FinEntRaboty.Name")), 0);
            emit grid->columnButtonClicked(grid->FindColumn(QStringLiteral("Employes.Name")), 0);
            auto *rows = dynamic_cast<TPDListDataset *>(card->ListController().Dataset());
            auto *line = dynamic_cast<TpdFinEntAccountsLine *>(rows->GetCurrentObject());
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->FinEntRabotyId(), second);
            EXPECT_DOUBLE_EQ(line->CostPrice(), 10);
            EXPECT_EQ(line->EmployesId(), employee);
            auto *contract = card->findChild<TqrbDBButtonEdit *>(QStringLiteral("edContract"));
            ASSERT_NE(contract, nullptr);
            contract->Buttons().first()->trigger();
            // The filter is the client's ID and a date, joined by a comma. The date's text is
            // taken from the recorded filter itself, so this checks the client and the shape; the
            // count of two below makes sure that nothing else was passed.
            EXPECT_EQ(books.asked.value(2), QStringLiteral("12003 key ID list 14 filter ") + IDToStr(counterparty) +
                                                QStringLiteral(",") +
                                                books.filters.value(2).toList().value(1).toString());
            EXPECT_EQ(books.filters.value(2).toList().size(), 2);
            EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edPayDat")));
            // Closes the invoice in memory only. The payment date, refused just above, now has to
            // be kept open together with the others, while the client stays locked.
            card->Invoice()->SetProcessStatusID(TObjectID::fromInt(2));
            for (const char *name : {"edDatReg", "edPayDat", "edNum", "edInfo", "cbX"})
                EXPECT_TRUE(card->KeepControlEditable(QString::fromLatin1(name))) << name;
            EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edOrg")));
        },
        [&](TFormFinEntAccountsDocDlgBn *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    // Checked after the card has closed: the work was asked for first and the employee second,
    // which is why the contract's request is at index 2 above.
    EXPECT_EQ(books.asked.value(0), QStringLiteral("18001 key ID list 0 filter "));
    EXPECT_EQ(books.asked.value(1), QStringLiteral("6039 key ID list 0 filter "));
}

// The head names the client's group "Организация" and the date done
// "Сделано"; "Срочно" marks the order.
TEST_F(WorkOrderCard, TheHeadCarriesTheUrgentMark)
{
    TFWPtr<TpdFinEntOrder> order = Order(1, {});
    RunCard(order.get(), emEdit, [&](TFormFinEntOrderDlg *card) {
        auto *group = qobject_cast<QGroupBox *>(card->OrgEdit()->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QStringLiteral("Организация"));
        auto *rows = qobject_cast<QFormLayout *>(card->PanelHead()->layout());
        ASSERT_NE(rows, nullptr);
        auto *done = card->PanelHead()->findChild<QWidget *>(QStringLiteral("edDatFakt"));
        // The layout finds the label that belongs to the edit. If the edit were missing there
        // would be no label either, and the next check stops the test.
        auto *label = qobject_cast<QLabel *>(rows->labelForField(done));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("Сделано"));
        auto *extra = card->PanelHead()->findChild<QCheckBox *>(QStringLiteral("cbExtra"));
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(extra->text(), QStringLiteral("Срочно"));
        // The box is clicked and not set from code, so the way from the control to the order's
        // field is tested too.
        extra->click();
        EXPECT_EQ(card->WorkOrder()->Extra(), 1);
    });
}

// From the orders' node: a work order entered with a work from the tree,
// closed, re-opened, closed again, settled into the client's open invoice
// (after which it stays closed) and printed.
TEST_F(WorkOrderCard, AWorkOrderGoesFromItsNodeIntoTheInvoice)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    const TObjectID member = Employee(75, QStringLiteral("Приёмщик"));
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    Store(invoice.get());
    const TDateTime savedWork = GetDateWork();
    // The working date is shared by the whole program. It is set to a day after the price list's,
    // and the guard below puts the old one back even if a check stops the test.
    SetDateWork(Day(2026, 3, 12));
    const auto restore = qScopeGuard([savedWork] { SetDateWork(savedWork); });
    auto *journal = Journal<TFormFinEntOrder>();
    // Filled from inside the modal card and read after it; if it is still null, the card never got
    // as far as the line.
    TObjectID id;
    RunWithModal<TFormFinEntOrderDlg, bool>(
        [&](TFormFinEntOrderDlg *card) {
            TpdFinEntOrder *order = card->WorkOrder();
            ASSERT_NE(order, nullptr);
            order->SetOrgID(counterparty);
            order->SetMemberID(member);
            order->SetDatPlan(Day(2026, 3, 14));
            QTreeWidgetItem *item = card->WorksTree()->topLevelItem(0)->child(0);
            emit card->WorksTree()->itemClicked(item, 0);
            OnLineCard([&] { emit card->WorksTree()->itemClicked(item, 0); },
                       [&](TFormFinOrderDlgDlg *line) {
                           // Only the quantity is typed, so the price of 100 stays unmarked: the
                           // row reads 2, 100 and 0, and the order's sum is 200.
                           Type(line->Editor(QStringLiteral("Kol")), QStringLiteral("2"));
                           line->OkButton()->click();
                       });
            id = order->GetID();
            EXPECT_EQ(LineRows(id), IDToStr(work) + QStringLiteral(":2:100:0"));
            EXPECT_DOUBLE_EQ(order->PSumPrice(), 200);
            // OK saves the order and closes the card by itself, so this run needs no closing step
            // of its own.
            card->btnOkClick();
            EXPECT_FALSE(card->isVisible());
        },
        [&] {
            journal->RunOperation(pkAdd, false);
            return true;
        });
    // Drops anything the card may have left uncommitted, so that the checks that follow see only
    // what it really stored.
    session->Rollback();
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(OrderRow(id), QStringLiteral("1:0"));
    EXPECT_DOUBLE_EQ(
        Scalar(QStringLiteral("select psum_price from fin_order where fin_order_id = ") + IDToStr(id)).toDouble(), 200);
    // The journal was opened before the order existed and has to be loaded again before the order
    // can be located in it.
    journal->RefreshExecute(true);
    // The row is looked up before each operation, since the operation works on the current row. A
    // failed look-up leaves only this function, not the test.
    const auto run = [&](int kind) {
        ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
        journal->RunOperation(kind, true);
    };
    run(pkClose);
    EXPECT_EQ(OrderRow(id), QStringLiteral("2:0"));
    run(pkReopen);
    EXPECT_EQ(OrderRow(id), QStringLiteral("1:0"));
    run(pkClose);
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
    journal->AddToAccountExecute();
    EXPECT_EQ(OrderRow(id), QStringLiteral("6:") + IDToStr(invoice->GetID()));
    // Loads the new status 6 into the journal, so that the re-opening is tried on the order as it
    // is now stored.
    journal->RefreshExecute(true);
    EXPECT_FALSE(Refusal([&] { run(pkReopen); }).isEmpty());
    // Clears away what the refused operation had begun; the stored row must still name the
    // invoice.
    session->Rollback();
    EXPECT_EQ(OrderRow(id), QStringLiteral("6:") + IDToStr(invoice->GetID()));
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(id)));
    QString printed;
    // The report's window may hold the program until it is closed, so it is watched by a timer
    // that runs in whichever event loop is active. It has to be started before the printing.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *report = qobject_cast<TFormFinDocPrint *>(widget);
            if (!report || !report->isVisible() || !printed.isEmpty())
                continue;
            // The text is taken before the window is closed, and only from a report that has
            // pages. Without any, printed stays empty and the wait below fails.
            if (report->Preview()->Report().PageCount() > 0)
                printed = report->Preview()->Report().PageText(0);
            report->close();
        }
    });
    watch.start(10);
    journal->PrintDocuments(false, 0, false);
    // Keeps the event loop turning for up to five seconds, in case the printing returns before its
    // window has been seen by the timer.
    QTRY_VERIFY_WITH_TIMEOUT(!printed.isEmpty(), 5000);
    watch.stop();
    EXPECT_TRUE(printed.contains(QStringLiteral("Заказ №"))) << printed.toStdString();
}

#include "tst_work_orders.moc"
