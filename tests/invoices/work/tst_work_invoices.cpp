// Work invoices on a new database: a line priced from the price list and its
// discounts, the client's discount, the totals and the balance, deleting,
// the blank number, the close and re-open procedures through the engine, the
// journal's X view and the printed forms.

#include "work_invoices_fixture.h"

#include "discounts/inv_discounts.h"
#include "form_registry.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "money/fin_money_control.h"
#include "print/print_preview.h"
#include "settings/ref_settings_forms.h"
#include "workinvoices/inv_work_invoice_forms.h"
#include "workinvoices/inv_work_invoice_settings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using WorkInvoices = WorkInvoicesTest;

// The ids are derived by arithmetic from the process id. For a negative process id the subtraction
// appends two digits: -1800801 * 100 - 8 is -180080108, and - 18 gives -180080118. The printing
// test passes them on to choose which form is printed.
constexpr qint64 ActEntry = WorkInvoiceProcessID * 100 - 8;
constexpr qint64 VatInvoiceEntry = WorkInvoiceProcessID * 100 - 18;

} // namespace

// Checks what a new database must already hold before an invoice exists: the tree nodes, the
// registered dialogs, the process row, the flow types and the list of exported procedures. The
// last two tables are read through SQL, so a renamed class or procedure has to be changed here as
// well.
TEST_F(WorkInvoices, ANewDatabaseGivesTheNodesTheirFormsAndTheInvoicesTheirProcess)
{
    using Node = std::pair<int, const TFormClass *>;
    // The expected classes are compared by address, so a node has to resolve to the very class
    // object its form registers, not to one that merely has the same name.
    for (const auto &[num, formClass] :
         {Node{18008, &TFormFinEntAccountsDocBN::Class()}, Node{18011, &TFormFinEntAccountsDocRepAct::Class()},
          Node{18012, &TFormFinEntAccountsDocRepNds::Class()}}) {
        TFormTreeNode *node = tree.FindByNum(num);
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(FindTreeFormClass(node), formClass) << num;
    }
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntAccountsDocDlgBn"), true), nullptr);
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormFinEntAccountsDocDlg"), true), nullptr);
    // The conditions are joined into one count, so the row has to satisfy them together: the right
    // document class and dialog, a number sequence and a task. If one of them is missing the count
    // is 0.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in where id = -1800801 and pd_class = "
                                     "'TpdFinEntAccountsDocBn' and form = 'TFormFinEntAccountsDocDlgBn' and "
                                     "sequences_id is not null and task_id is not null")),
              1);
    // The non-cash invoices are of the type the settings name for them.
    EXPECT_EQ(Scalar(QStringLiteral("select t.name from flow_process_in p join flow_type t on t.flow_type_id = "
                                    "p.flow_type_id where p.id = -1800801"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Безналичные"));
    // The settings keep the flow type's id as text in fvalue, hence the cast before the join. The
    // names are trimmed because padding in the column is of no interest here.
    for (const auto &[code, name] :
         {std::pair{"FIN_ENT_ACCOUNTS_BN", "Безналичные"}, std::pair{"FIN_ENT_ACCOUNTS_NAL", "Наличные"}})
        EXPECT_EQ(Scalar(QStringLiteral("select t.name from constants c join flow_type t on t.flow_type_id = "
                                        "cast(c.fvalue as numeric(18,0)) where c.kod = '%1'")
                             .arg(QLatin1String(code)))
                      .toString()
                      .trimmed(),
                  QString::fromUtf8(name))
            << code;
    // The sort sits in the inner select so that list() receives the rows in order. Ids ascend
    // within one type_object, so of two negative ids the one further from zero comes first, as
    // -180080118 does before -180080108.
    EXPECT_EQ(Scalar(QStringLiteral("select list(proc_export, ',') from (select proc_export from flow_process_out "
                                    "where process_in_id = -1800801 order by type_object, id)"))
                  .toString(),
              QStringLiteral("OpenAccountsDocBn,CloseAccountsDocBn,TFormFinEntAccountsDocRepNds,"
                             "TFormFinEntAccountsDocRepAct"));
}

// The price of a work comes from the price list, less the larger of the
// organisation's and the quantity discount; the sums follow the quantity,
// the rate and the discount, and a price set by hand stays.
TEST_F(WorkInvoices, ALinePricesItsWorkAndTakesTheLargerDiscount)
{
    // The work byKol carries this discount type, but the test gives the client no discount of that
    // type. That is why the row for four units expects 0 and not 5.
    const TObjectID clients5 = DiscountType(1, 5);
    const TObjectID bulk7 = DiscountType(2, 7);
    const TObjectID plain = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    const TObjectID byKol = TypedWork(QStringLiteral("Декларирование"), WorkType(1, 1, 0, clients5));
    const TObjectID unpriced = TypedWork(QStringLiteral("Без цены"), WorkType(0, 0, 0));
    // Each entry is a work, its price without VAT and its VAT percent. The work unpriced is left
    // out on purpose, to show that a missing price gives zero sums and no error.
    PriceList(Day(2026, 3, 1), {{plain, 100, 20}, {byKol, 50, 0}});
    auto ref = MakeOwned(New<TpdFinEntDiscountRef>());
    ref->SetFinEntRabotyId(byKol);
    ref->SetFinDiscountTypeId(bulk7);
    // The threshold is inclusive: four units get no discount, five get the 7%.
    ref->SetKol(5);
    ref->Save();
    session->Commit();

    struct Case
    {
        const char *name;
        TObjectID work;
        double kol;
        double discount; // set after the quantity; -1: none
        // 1 marks the price as set by hand, which keeps both the price list and the discount from
        // changing the cost.
        int costModified;
        double cost, psum, nds, lineDiscount;
    };
    // First row: 100 less 10% is 90, two units make 180, and 20% VAT on that is 36. Quantity
    // discount: 50 less 7% is 46.5, and five units make 232.5. In the row set by hand the line
    // still reports a discount of 10, but the cost stays 100, so the sum is 200 and the VAT 40.
    const Case cases[] = {
        {"price list, 10%", plain, 2, 10, 0, 90, 180, 36, 10},
        {"no discount", plain, 3, -1, 0, 100, 300, 60, 0},
        {"price set by hand", plain, 2, 10, 1, 100, 200, 40, 10},
        {"quantity below the threshold", byKol, 4, -1, 0, 50, 200, 0, 0},
        {"quantity discount", byKol, 5, -1, 0, 46.5, 232.5, 0, 7},
        {"no price line", unpriced, 2, -1, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // A new invoice for each case keeps the discount and price of one row from reaching the
        // next.
        TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
        auto *line = static_cast<TpdFinEntAccountsLine *>(invoice->GetLines()->Append());
        // The flag and the price go in before the work is chosen, because choosing the work is
        // what looks up the list price.
        line->SetCostModified(c.costModified);
        if (c.costModified)
            line->SetCost(100);
        line->SetFinEntRabotyId(c.work);
        // Setting the quantity is what brings in the quantity discount, so it has to follow the
        // work, whose thresholds it is compared with.
        line->SetKol(c.kol);
        if (c.discount >= 0)
            line->SetDiscount(c.discount);
        EXPECT_DOUBLE_EQ(line->Cost(), c.cost) << c.name;
        EXPECT_DOUBLE_EQ(line->Psum(), c.psum) << c.name;
        EXPECT_DOUBLE_EQ(line->PsumNds(), c.nds) << c.name;
        EXPECT_DOUBLE_EQ(line->PsumSNds(), c.psum + c.nds) << c.name;
        EXPECT_DOUBLE_EQ(line->Discount(), c.lineDiscount) << c.name;
    }
}

// A line of a work order takes the order's date, department and discount;
// the organisation's discount type competes with the quantity discount,
// and an order with a mark-up keeps the line's discount.
TEST_F(WorkInvoices, AnOrdersLineTakesTheOrdersTermsAndTheLargerCandidate)
{
    const TObjectID clients5 = DiscountType(1, 5);
    const TObjectID bulk7 = DiscountType(2, 7);
    const TObjectID work = TypedWork(QStringLiteral("Декларирование"), WorkType(1, 1, 0, clients5));
    PriceList(Day(2026, 2, 1), {{work, 100, 20}});
    // This row gives the client 5% under the same discount type that the work's type names. The
    // match of the two is what makes the organisation's discount apply to the line.
    auto orgDiscount = MakeOwned(New<TpdFinEntOrgDiscount>());
    orgDiscount->SetOrgId(counterparty);
    orgDiscount->SetFinDiscountTypeId(clients5);
    orgDiscount->SetPercent(5);
    orgDiscount->Save();
    auto ref = MakeOwned(New<TpdFinEntDiscountRef>());
    ref->SetFinEntRabotyId(work);
    ref->SetFinDiscountTypeId(bulk7);
    // Ten units reach this threshold; the case with two units stays below it and is left with the
    // organisation's 5.
    ref->SetKol(10);
    ref->Save();
    session->Commit();

    // The links are shared by the whole program, so the previous ones are kept and put back after
    // the loop. The loop uses EXPECT checks, which let a failed case go on to that restore; the
    // hook refers to the local order and must not outlive this test.
    const TWorkOrderLinks saved = WorkOrderLinks();
    TWorkOrderTerms order;
    order.found = true;
    order.orgId = counterparty;
    // The order's date lies after the list of 1 February takes effect, so the list's price of 100
    // is the one to be found.
    order.dat = Day(2026, 2, 15);
    TWorkOrderLinks links = saved;
    // The hook captures order by reference and returns a copy of it, so each case only changes the
    // fields of order and need not install the hook again. It ignores the order id it is asked
    // for.
    links.terms = [&](TDMSession *, TObjectID) { return order; };
    SetWorkOrderLinks(links);
    struct Case
    {
        const char *name;
        double kol;
        bool extra;
        double orderDiscount;
        // The discount the line must end with. In the third case the quantity's 7 does not exceed
        // the order's 7, so it is not taken and the organisation's 5 stays. In the last one the
        // mark-up leaves the order's 4, although ten units would otherwise bring 7.
        double discount;
    };
    // The work's type takes the order's discount when the work is chosen;
    // with a mark-up the quantity then changes nothing.
    for (const Case &c : {Case{"organisation's 5", 2, false, 0, 5}, Case{"quantity's 7 over 5", 10, false, 0, 7},
                          Case{"the order's 7 is no less than the quantity's", 10, false, 7, 5},
                          Case{"mark-up keeps the order's discount", 10, true, 4, 4}}) {
        order.extra = c.extra;
        order.discount = c.orderDiscount;
        TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
        auto *line = static_cast<TpdFinEntAccountsLine *>(invoice->GetLines()->Append());
        // Any id that is not null will do, since the hook answers for every order. It is set
        // before the work so that the order's terms are known when the work is priced.
        line->SetFinOrderId(TObjectID::fromInt(1));
        // No case expects 3: the value is there to show that choosing the work replaces a discount
        // the line already had.
        line->SetDiscount(3);
        line->SetFinEntRabotyId(work);
        line->SetKol(c.kol);
        EXPECT_DOUBLE_EQ(line->CostPrice(), 100) << c.name << ": the order's date finds February's price";
        EXPECT_DOUBLE_EQ(line->Discount(), c.discount) << c.name;
        // With a price of 100 the percent equals the amount taken off, so 7% leaves 93. CostPrice
        // stays at the undiscounted 100.
        EXPECT_DOUBLE_EQ(line->Cost(), 100 - c.discount) << c.name;
    }
    SetWorkOrderLinks(saved);
}

// The client's discount is the sum of its organisation discounts; the totals
// are the lines' sums; the balance counts the client's open debts in the
// national currency without the marker.
TEST_F(WorkInvoices, TheInvoiceSumsTheClientsDiscountsTheLinesAndTheBalance)
{
    // Two separate rows for one client, 3 and 4, must add up to 7; here the larger one does not
    // win, unlike the discounts that compete on a line.
    for (double percent : {3.0, 4.0}) {
        auto discount = MakeOwned(New<TpdFinEntOrgDiscount>());
        discount->SetOrgId(counterparty);
        discount->SetPercent(percent);
        discount->Save();
    }
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    // Two open debts that differ in the marker x: -40 without it and -1000 with it. A balance of
    // -40 proves that the second one is left out.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "x) values (991, -933, %1, 1, -40, 0)")
               .arg(IDToStr(counterparty)));
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "x) values (992, -933, %1, 1, -1000, 1)")
               .arg(IDToStr(counterparty)));
    session->Commit();
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    EXPECT_DOUBLE_EQ(invoice->Discount(), 7);
    AddLine(invoice.get(), work, 1);
    AddLine(invoice.get(), work, 2);
    // The totals are read after an explicit recalculation over the lines: 100 and 200 make 300,
    // with 60 of VAT. The client's 7% is not taken off these sums.
    invoice->RecalcTotals();
    EXPECT_DOUBLE_EQ(invoice->Psum(), 300);
    EXPECT_DOUBLE_EQ(invoice->PsumNds(), 60);
    EXPECT_DOUBLE_EQ(invoice->PsumSNds(), 360);
    EXPECT_DOUBLE_EQ(invoice->Dolg(), -40);
    // The other organisation has no discount rows, so the discount drops to 0 as soon as the
    // client changes, with no further call.
    invoice->SetOrgId(own);
    EXPECT_DOUBLE_EQ(invoice->Discount(), 0);
    EXPECT_DOUBLE_EQ(invoice->Dolg(), 0) << "a new client drops the balance read for the old one";
}

// Closing books the debt (debtor, minus the sum with VAT, the marker in the
// record, under the session's own organisation); re-opening takes it off,
// and refuses once a payment continues it.
TEST_F(WorkInvoices, TheProcessClosesWithTheDebtAndRefusesToReopenOncePaid)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    invoice->SetBlankSerie(QStringLiteral("АБ"));
    // The marker is set on the invoice so that the test can see it copied to the debt record.
    invoice->SetX(1);
    AddLine(invoice.get(), work, 1);
    Store(invoice.get());
    ASSERT_TRUE(invoice->Close());
    session->Commit();
    // Closing leaves the id of the new debt record in the invoice; re-opening finds the record
    // through this link.
    const TObjectID record = invoice->MoneyControlId();
    ASSERT_FALSE(record.isNull());
    // The fields are joined into one string to be compared at once: type 1, minus 120 (100 and 20%
    // VAT), marker 1, series and number, own organisation. The coalesce matters because in SQL a
    // null would turn the whole joined string into null.
    EXPECT_EQ(Scalar(QStringLiteral("select type_dk || ':' || cast(psum_account as integer) || ':' || x || ':' || "
                                    "num_doc || ':' || coalesce(org_sobstv_id, 0) from money_control where "
                                    "money_control_id = ") +
                     IDToStr(record))
                  .toString(),
              QStringLiteral("1:-120:1:АБ %1:%2").arg(invoice->Num()).arg(IDToStr(GetOrgId())));
    // Open here means re-opening: it clears the link in the object and deletes the record itself,
    // and both are checked.
    invoice->Open();
    session->Commit();
    EXPECT_TRUE(invoice->MoneyControlId().isNull());
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from money_control where money_control_id = ") + IDToStr(record)),
              0);

    // The invoice is closed a second time to get a fresh debt, and its id is read again, since the
    // earlier record is gone.
    ASSERT_TRUE(invoice->Close());
    session->Commit();
    const TObjectID paid = invoice->MoneyControlId();
    // A payment is recognised by its parent_id pointing at the debt record. Its sum is 0, so the
    // link alone is enough to block re-opening.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "parent_id, id_account) values (993, -933, %1, 1, 0, %2, 77)")
               .arg(IDToStr(counterparty), IDToStr(paid)));
    session->Commit();
    EXPECT_EQ(Refusal([&] { invoice->Open(); }),
              QStringLiteral("Невозможно возобновить работу с документом. По счету была оплата"));
    // The rollback drops whatever the refused call had begun, so the query after it reads the
    // committed row, which must still name the paid debt.
    session->Rollback();
    EXPECT_EQ(
        Scalar(QStringLiteral("select money_control_id from fin_ent_accounts_doc where fin_ent_accounts_doc_id = ") +
               IDToStr(invoice->GetID()))
            .toString(),
        IDToStr(paid));
}

// An invoice with lines cannot go; without them its debt record forgets it.
TEST_F(WorkInvoices, DeletingRefusesLinesAndClearsTheDebtRecord)
{
    const TObjectID work = TypedWork(QStringLiteral("Оформление"), WorkType(0, 0, 0));
    PriceList(Day(2026, 3, 1), {{work, 100, 20}});
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    AddLine(invoice.get(), work, 1);
    Store(invoice.get());
    EXPECT_EQ(Refusal([&] { invoice->Delete(); }), QStringLiteral("Документ содержит линии, удаление невозможно"));
    // Rolling back first makes the count speak of the committed state, not of a half-done
    // deletion.
    session->Rollback();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_ent_accounts_doc where fin_ent_accounts_doc_id = ") +
                      IDToStr(invoice->GetID())),
              1);

    // The debt is written directly and then linked by hand, so the test needs neither lines nor a
    // closing, and a document without lines is just what deletion requires.
    Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, psum_account, "
                          "id_account, dat_invoice) values (994, -933, %1, 1, -120, 5, '2026-03-10')")
               .arg(IDToStr(counterparty)));
    session->Commit();
    TFWPtr<TpdFinEntAccountsDocBn> empty = NewInvoice();
    empty->SetMoneyControlId(TObjectID::fromInt(994));
    empty->Save();
    session->Commit();
    // The invoice is loaded anew from the database, so deletion works with the stored link to the
    // debt and not with what the first object remembers.
    TFWPtr<TpdFinEntAccountsDocBn> stored =
        MakeOwned(TPDObject::CreateById<TpdFinEntAccountsDocBn>(session, empty->GetID()));
    stored->Delete();
    session->Commit();
    // The debt row survives the deletion but loses its content: the sum becomes 0, and the account
    // and the date become empty. The coalesce calls turn those nulls into 0 and none so that the
    // string can be compared.
    EXPECT_EQ(Scalar(QStringLiteral("select cast(psum_account as integer) || ':' || coalesce(id_account, 0) || ':' || "
                                    "coalesce(dat_invoice, 'none') from money_control where money_control_id = 994"))
                  .toString(),
              QStringLiteral("0:0:none"));
}

// The previous blank: the latest other document with a series and number.
TEST_F(WorkInvoices, TheNextBlankFollowsThePreviousOne)
{
    // Stores and commits one invoice with the given blank and returns its id. The order of the
    // calls below decides which document counts as the latest.
    const auto stored = [&](const QString &serie, const QString &num) {
        TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
        invoice->SetBlankSerie(serie);
        invoice->SetBlankNum(num);
        invoice->Save();
        session->Commit();
        return invoice->GetID();
    };
    TFinEntAccountsDocParam none;
    // With no document to find, the result is an object without an id, not a null pointer, so
    // callers test HasID.
    EXPECT_FALSE(MakeOwned(TpdFinEntAccountsDoc::CreateByParam(session, none))->HasID());
    stored(QStringLiteral("АБ"), QStringLiteral("41"));
    const TObjectID last = stored(QStringLiteral("АВ"), QStringLiteral("7"));
    // This invoice is the newest but has no blank, so the search has to pass over it and return
    // the one before.
    stored(QString(), QString());
    EXPECT_EQ(MakeOwned(TpdFinEntAccountsDoc::CreateByParam(session, none))->GetID(), last);
    TFinEntAccountsDocParam bySerie;
    bySerie.BlankSerie = QStringLiteral("АБ");
    EXPECT_EQ(MakeOwned(TpdFinEntAccountsDoc::CreateByParam(session, bySerie))->BlankNum(), QStringLiteral("41"));
    // A quote in the series is a value, not part of the statement.
    bySerie.BlankSerie = QStringLiteral("А'Б");
    EXPECT_FALSE(MakeOwned(TpdFinEntAccountsDoc::CreateByParam(session, bySerie))->HasID());
    // The ID in the parameter leaves that document out of the search. Without the latest one, and
    // with the blankless one skipped, series АБ is what remains; this is how a document avoids
    // finding itself as its predecessor.
    none.ID = last;
    EXPECT_EQ(MakeOwned(TpdFinEntAccountsDoc::CreateByParam(session, none))->BlankSerie(), QStringLiteral("АБ"));
}

// The journal hides marked invoices until Ctrl+Alt+Y shows them.
TEST_F(WorkInvoices, TheJournalShowsMarkedInvoicesOnlyInItsXView)
{
    TFWPtr<TpdFinEntAccountsDocBn> shown = NewInvoice();
    shown->SetInfo(QStringLiteral("обычный"));
    shown->Save();
    TFWPtr<TpdFinEntAccountsDocBn> marked = NewInvoice();
    marked->SetInfo(QStringLiteral("скрытый"));
    marked->SetX(1);
    marked->Save();
    session->Commit();
    auto *journal = Journal<TFormFinEntAccountsDocBN>();
    // The column is sorted before it is compared, so the check does not depend on the order of the
    // journal's rows.
    EXPECT_EQ(SortedColumn(journal, QStringLiteral("Info")), QStringList{QStringLiteral("обычный")});
    journal->ToggleMarkedExecute();
    EXPECT_EQ(SortedColumn(journal, QStringLiteral("Info")),
              (QStringList{QStringLiteral("обычный"), QStringLiteral("скрытый")}));
    // The second toggle proves that the view switches back and the marked row leaves the list
    // again.
    journal->ToggleMarkedExecute();
    EXPECT_EQ(SortedColumn(journal, QStringLiteral("Info")), QStringList{QStringLiteral("обычный")});
}

// Both printed forms render the invoice with its lines and the sum in words;
// the act lists the lines by work name.
TEST_F(WorkInvoices, TheActAndTheVatInvoicePrintTheInvoice)
{
    // The works are entered in the reverse of their alphabetical order, so that a form sorting by
    // name can be told from one keeping the order of entry.
    const TObjectID first = TypedWork(QStringLiteral("Перевозка"), WorkType(0, 0, 0));
    const TObjectID second = TypedWork(QStringLiteral("Досмотр"), WorkType(0, 0, 0));
    // One unit at 100 and two at 50 make 200; with 20% VAT the invoice comes to 240, the sum
    // expected in figures and in words.
    PriceList(Day(2026, 3, 1), {{first, 100, 20}, {second, 50, 20}});
    OrgParam(counterparty, QStringLiteral("UNN"), QStringLiteral("190000001"));
    TFWPtr<TpdFinEntAccountsDocBn> invoice = NewInvoice();
    invoice->SetBlankSerie(QStringLiteral("АБ"));
    invoice->SetBlankNum(QStringLiteral("12"));
    AddLine(invoice.get(), first, 1);
    AddLine(invoice.get(), second, 2);
    Store(invoice.get());
    // Prints the invoice through one entry and returns the text of the first page. The handler
    // takes the common base class, so it serves both forms; a report without pages leaves the text
    // empty and the checks on it fail.
    const auto printed = [&](qint64 entry) {
        QString page;
        RunWithModal<TFormFinEntAccountsDocRepBase, bool>(
            [&](TFormFinEntAccountsDocRepBase *form) {
                if (form->Preview()->Report().PageCount() > 0)
                    page = form->Preview()->Report().PageText(0);
                // The form is modal, so the print call below returns once this closes it.
                form->close();
            },
            [&] {
                PrintFlowDocByEntries(invoice.get(), false, false, QVariant(), TObjectID::fromInt(entry), 0);
                return true;
            });
        return page;
    };
    TFWPtr<TpdCurrency> national = MakeOwned(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()));
    // The expected words come from the currency object itself, so the test checks that the forms
    // print this sum without fixing the wording here.
    const QString words = national->SumInWords(240, false, false, QStringLiteral(" "), true);
    const QString act = printed(ActEntry);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected : {QStringLiteral("Акт выполненных работ"), QStringLiteral("190000001"), words})
        EXPECT_TRUE(act.contains(expected)) << expected << "\n" << act;
    EXPECT_LT(act.indexOf(QStringLiteral("Досмотр")), act.indexOf(QStringLiteral("Перевозка"))) << act;
    const QString vat = printed(VatInvoiceEntry);
    for (const QString &expected :
         {QStringLiteral("Счет-фактура по НДС № АБ 12"), QStringLiteral("Перевозка"), QStringLiteral("240,00"), words})
        EXPECT_TRUE(vat.contains(expected)) << expected << "\n" << vat;
    // The VAT invoice keeps the lines as they were entered, so the same two works come out in the
    // opposite order to the act.
    EXPECT_LT(vat.indexOf(QStringLiteral("Перевозка")), vat.indexOf(QStringLiteral("Досмотр"))) << vat;
}

// The settings form saves its four settings (a round order that is no number
// as 0) and asks on closing with changes: Cancel stays, No drops them, Yes
// saves them.
TEST_F(WorkInvoices, TheSettingsFormAsksBeforeClosingWithChanges)
{
    // Opens a new settings form and returns a plain pointer to it. The forms list owns the form,
    // so callers must not delete it.
    const auto open = [&] {
        session->Commit();
        auto *form = static_cast<TFormFinEntConstants *>(TFormFinEntConstants::Class().CreateKeyed(nullptr, "t"));
        // The form must outlive its closing, because the test goes on to ask it whether it is
        // visible.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Opened opened;
        opened.form.reset(form);
        forms.push_back(std::move(opened));
        form->show();
        return form;
    };
    // Reads the setting straight from the table, so the check does not rely on what a form shows.
    const auto stored = [&](const char *code) {
        return Scalar(QStringLiteral("select fvalue from constants where kod = '%1'").arg(QString::fromLatin1(code)))
            .toString();
    };
    auto *form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройки"));
    // A new database names both flow types.
    EXPECT_EQ(form->TypeEdit(true)->text(), QStringLiteral("Наличные"));
    EXPECT_EQ(form->TypeEdit(false)->text(), QStringLiteral("Безналичные"));
    // Saving becomes possible with the first edit; until then there is nothing to save, and
    // closing would have nothing to ask about.
    EXPECT_FALSE(form->BtnSave()->isEnabled());
    QTest::keyClicks(form->LicenseEdit(), QStringLiteral("L-77"));
    EXPECT_TRUE(form->BtnSave()->isEnabled());
    // The answer has to be in place before close(), which asks its question during the call.
    dialogs.answers = {mrCancel};
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(dialogs.questions.value(0).contains(QStringLiteral("Документ был изменён.\r\nСохранить изменения?")))
        << dialogs.questions.join(QLatin1Char('|')).toStdString();
    dialogs.answers = {mrNo};
    // The edit survived the cancelled closing, so the same form asks again and this time drops it.
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(stored("FIN_ENT_LICENSE"), QStringLiteral("L-77"));

    form = open();
    EXPECT_NE(form->LicenseEdit()->text(), QStringLiteral("L-77"));
    QTest::keyClicks(form->LicenseEdit(), QStringLiteral("L-77"));
    // keyClicks types into the text already there, so the field is emptied first; otherwise the
    // old number would stay in front of the word.
    form->RoundEdit()->clear();
    QTest::keyClicks(form->RoundEdit(), QStringLiteral("two"));
    dialogs.answers = {mrYes};
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stored("FIN_ENT_LICENSE"), QStringLiteral("L-77"));
    EXPECT_EQ(stored("FIN_ENT_ROUND_ORDER"), QStringLiteral("0"));
    // A third form shows that the saved value is read back, and that loading it does not count as
    // a change, since the save button stays disabled.
    form = open();
    EXPECT_EQ(form->LicenseEdit()->text(), QStringLiteral("L-77"));
    EXPECT_FALSE(form->BtnSave()->isEnabled());
}
