// The invoices module's windows offscreen on a new database: the nodes and
// processes a new database gives it, the invoice and proforma journals with
// their conditions, the rate lists, and the printed forms rendered from the
// processes' print entries.

#include "invoice_forms_fixture.h"

#include "form_registry.h"
#include "forms/inv_journals.h"
#include "forms/inv_rate_forms.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "print/inv_print_forms.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "rates/inv_uslugi_cost.h"

#include <QScopeGuard>

namespace {

using InvoiceForms = InvoiceFormsTest;

// The rendered first page of the printed form the document's print entry opens.
template<class F>
QString PrintedPage(TpdFlowDoc *doc, const std::function<void(F *)> &inspect = {})
{
    // Stays empty when the report has no pages, so the callers' text checks then fail instead of
    // passing unnoticed.
    QString page;
    // The second callback starts the printing and the first one runs on the form it opens. The
    // form has to be closed there, because the printing call returns only after its modal window
    // has ended.
    RunWithModal<F, bool>(
        [&](F *form) {
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            // inspect is optional, and calling an empty std::function would throw. It runs before
            // the form is closed, while the template variables can still be asked for.
            if (inspect)
                inspect(form);
            form->close();
        },
        [&] {
            // The form class is not passed on: the entry of the document's process picks the form,
            // and F only says which one the test expects to meet.
            PrintFlowDocByEntries(doc, false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    return page;
}

} // namespace

TEST_F(InvoiceForms, ANewDatabaseGivesTheNodesTheirFormsAndEveryProcessItsEntries)
{
    using Node = std::pair<int, const TFormClass *>;
    // Pairs a node's number with the address of its form's class object. The comparison below is
    // by address, so a node bound to another class with a similar name would fail.
    for (const auto &[num, formClass] :
         {Node{12018, &TFormAccount::Class()}, Node{12062, &TFormFinProforma::Class()},
          Node{12083, &TFormFinTypeCost::Class()}, Node{12080, &TFormFinUslugiCost::Class()},
          Node{12043, &TFormAccountReport::Class()}, Node{12064, &TFormRepFinAccount::Class()}}) {
        TFormTreeNode *node = tree.FindByNum(num);
        // Asserted first, so that a missing node is reported by its number and not passed on to
        // the class lookup.
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(FindTreeFormClass(node), formClass) << num;
    }
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormAccount")), QStringLiteral("Счета-фактуры"));
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinUslugiCost")), QStringLiteral("Расценки за услуги"));
    EXPECT_NE(FindReportForm(QStringLiteral("TFormAccountReport")), nullptr);
    EXPECT_NE(FindReportForm(QStringLiteral("TFormRepProforma")), nullptr);
    // This form is a node's form, as 12064 shows above, but not a registered report form. The
    // entry of received invoices therefore names it in another way, with a leading minus.
    EXPECT_EQ(FindReportForm(QStringLiteral("TFormRepFinAccount")), nullptr);
    // kind:procedure:next process of each process's entries, in kind order.
    const auto entries = [this](const char *kod) {
        QStringList found;
        auto query = session->CreateQuery();
        // Besides the three parts named above, the file path is read as the fourth. Null columns
        // become empty text, so an entry with neither a next process nor a file reads
        // "3:OpenEntAccount::".
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select o.type_object, o.proc_export, coalesce(o.kod_next_process, ''), "
                                           "coalesce(o.file_path, '') from flow_process_out o join flow_process_in p "
                                           "on p.id = o.process_in_id where p.kod = '%1' order by o.type_object")
                                .arg(QString::fromLatin1(kod)),
                            nullptr, nullptr);
        // The kind is filled in first and the three texts together in one call, so a percent sign
        // inside one of them is not taken for a placeholder. Trimming removes the padding of
        // fixed-width columns.
        for (query->First(); !query->Eof(); query->Next())
            found << QStringLiteral("%1:%2:%3:%4")
                         .arg(query->RawValue(0).toInt())
                         .arg(query->RawValue(1).toString().trimmed(), query->RawValue(2).toString().trimmed(),
                              query->RawValue(3).toString().trimmed());
        return found;
    };
    // The minus in the entry of kind 8 goes with a form class that is not a registered report
    // form; the issued invoice and the proforma name theirs without it.
    EXPECT_EQ(
        entries("FIN_ACCOUNT_IN"),
        (QStringList{"3:OpenEntAccount::", "4:CloseEntAccount::", "8:-TFormRepFinAccount::TFormRepFinAccount.frf"}));
    // Issued invoices share the opening procedure with received ones but have a closing procedure
    // of their own.
    EXPECT_EQ(
        entries("FIN_ACCOUNT_OUT"),
        (QStringList{"3:OpenEntAccount::", "4:CloseAccountSale::", "8:TFormAccountReport::TFormAccountReport.frf"}));
    // Only the proforma has an entry of kind 0, and it names FIN_ACCOUNT_OUT as the next process.
    // This is the process of the issued invoice that the proforma turns into.
    EXPECT_EQ(entries("FIN_PROFORMA"),
              (QStringList{"0:ExportAccountSaleFromProforma:FIN_ACCOUNT_OUT:", "3:OpenProforma::", "4:CloseProforma::",
                           "8:TFormRepProforma::TFormRepProforma.frf"}));
    // Each process numbers its documents and opens them in its card.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_in p join sequences s on s.id = "
                                     "p.sequences_id where p.kod in ('FIN_ACCOUNT_IN', 'FIN_ACCOUNT_OUT', "
                                     "'FIN_PROFORMA') and p.form is not null and p.tree_id < 0")),
              3);
}

// The journal lists the invoices of its node's processes in the working
// period; an invoice without a registration date is drawn as an error.
TEST_F(InvoiceForms, TheInvoiceJournalShowsItsNodesInvoicesOfThePeriod)
{
    // The first two invoices are dated in March, one of them without a registration date, and the
    // third in February. Both processes belong to the same node, so the first two must appear
    // together.
    Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 7), TDateTime());
    Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 2, 20), Day(2026, 2, 21));
    auto *journal = Journal<TFormAccount>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Счета-фактуры"));
    EXPECT_TRUE(journal->PrintSelectedTogether());
    // The rows are sorted before comparing, so the journal's own order is not tested here. The
    // February invoice must be absent.
    EXPECT_EQ(SortedColumn(journal, QStringLiteral("NumReg")), (QStringList{"A-1", "A-2"}));
    TDataSet *rows = journal->ListController().GridDataSet();
    QStringList inError;
    int row = 0;
    // RowInError takes a row index while the number is read from the current record, so row has to
    // advance together with the dataset.
    for (rows->First(); !rows->Eof(); rows->Next(), ++row)
        if (journal->RowInError(row))
            inError << rows->FieldByName(QStringLiteral("NumReg"))->AsString();
    // A-2 is the issued invoice created with an empty registration date; A-1 has one and must not
    // be marked.
    EXPECT_EQ(inError, QStringList{"A-2"});
    ASSERT_TRUE(journal->Grid()->RowColorsHook());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The proforma journal's script keeps the node's proformas of the period;
// list 2 gives a payer's proformas whose debt no invoice continues yet.
TEST_F(InvoiceForms, TheProformaJournalFollowsItsScriptAndListTwoTheOpenProformas)
{
    // Saves and commits one proforma and hands back only its id; the document object is gone on
    // return, and the later changes go to the tables directly.
    const auto proforma = [this](TDateTime dat, int number) {
        TFWPtr<TpdFinProforma> doc = MakeOwned(New<TpdFinProforma>());
        doc->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
        doc->SetProcessStatusID(TObjectID::fromInt(1));
        doc->SetCurrencyId(BYN);
        doc->SetDat(dat);
        doc->SetNum(number);
        doc->SetOrgId(counterparty);
        doc->Save();
        session->Commit();
        return doc->GetID();
    };
    // The dates stand at the edges of the period: 31 March is its last day and must be listed,
    // while 28 February and 1 April lie just outside it.
    const TObjectID march = proforma(Day(2026, 3, 31), 1);
    const TObjectID february = proforma(Day(2026, 2, 28), 2);
    proforma(Day(2026, 4, 1), 3);
    auto *journal = Journal<TFormFinProforma>();
    EXPECT_EQ(Column(journal, QStringLiteral("Num")), QStringList{"1"});

    // Debt records: the march proforma's is open, the february one's is invoiced.
    Direct(QStringLiteral("insert into money_control (money_control_id, org_id, psum_account) values (901, %1, -10)")
               .arg(IDToStr(counterparty)));
    // What sets this record apart is its filled id_account: it marks the debt as already taken
    // over by an invoice, so the picker must leave its proforma out.
    Direct(QStringLiteral("insert into money_control (money_control_id, org_id, psum_account, id_account) values "
                          "(902, %1, -20, 5)")
               .arg(IDToStr(counterparty)));
    Direct(QStringLiteral("update fin_proforma set money_control_id = 901 where fin_proforma_id = %1")
               .arg(IDToStr(march)));
    Direct(QStringLiteral("update fin_proforma set money_control_id = 902 where fin_proforma_id = %1")
               .arg(IDToStr(february)));
    // The test sets only the organisation of the proformas. They are still found by payer, because
    // setting the organisation fills in the payer too.
    auto *picker = Open<TFormFinProforma>(2, QVariant(qlonglong(counterparty.toInt())));
    EXPECT_EQ(Column(picker, QStringLiteral("Num")), QStringList{"1"});
    // Our own organisation pays none of the proformas, so the empty list shows that the payer
    // passed in really limits the rows.
    auto *other = Open<TFormFinProforma>(2, QVariant(qlonglong(own.toInt())));
    EXPECT_TRUE(Column(other, QStringLiteral("Num")).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(InvoiceForms, TheRateListsShowTheirColumns)
{
    auto *types = Open<TFormFinTypeCost>();
    EXPECT_EQ(types->windowTitle(), QStringLiteral("Типы цен"));
    const QStringList typeCaptions = VisibleCaptions(types->Grid());
    // Here only the presence of two captions is checked, one of them with its asterisk; the rates
    // list below is compared in full and in order.
    EXPECT_TRUE(typeCaptions.contains(QStringLiteral("*Код"))) << typeCaptions.join(QLatin1Char(','));
    EXPECT_TRUE(typeCaptions.contains(QStringLiteral("Наименование")));

    // The price type and the service come first, because the rate refers to them by their ids 71
    // and 72.
    Direct(QStringLiteral("insert into fin_type_cost (fin_type_cost_id, kod, name) values (71, 'R', 'Розница')"));
    Direct(QStringLiteral("insert into fin_uslugi (fin_uslugi_id, kod, name, percent_nds) values (72, 'S1', "
                          "'Поддержка', 20)"));
    Direct(QStringLiteral("insert into fin_uslugi_cost (fin_uslugi_cost_id, cost_curr, currency_id, fin_type_cost_id, "
                          "fin_uslugi_id, owner) values (73, 15.5, -933, 71, 72, 'ADMINISTRATOR')"));
    auto *rates = Open<TFormFinUslugiCost>();
    EXPECT_EQ(rates->windowTitle(), QStringLiteral("Расценки за услуги"));
    EXPECT_EQ(VisibleCaptions(rates->Grid()), (QStringList{"Изменен", "Владелец", "Код", "Наименование", "Ед.изм.",
                                                           "% НДС", "Вал.", "Цена", "Тип цены"}));
    // The service, the currency and the price type are picked in their columns.
    for (const char *field : {"Uslugi.Kod", "Currency.Kod", "TypeCost.Kod"})
        EXPECT_EQ(rates->Grid()->Column(rates->Grid()->FindColumn(QString::fromLatin1(field))).Kind,
                  TGridColumnKind::Button)
            << field;
    // The rate row itself holds only ids, so these texts show that the columns read through to the
    // linked service and price type.
    EXPECT_EQ(Column(rates, QStringLiteral("Uslugi.Name")), QStringList{"Поддержка"});
    EXPECT_EQ(Column(rates, QStringLiteral("TypeCost.Kod")), QStringList{"R"});
    // value(0) gives an empty text when there are no rows, so an empty list fails the check
    // instead of reading past its end.
    EXPECT_EQ(Column(rates, QStringLiteral("Currency.Kod")).value(0).isEmpty(), false);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The issued invoice prints from its process's entry with its lines, both
// organisations and the variables of the form.
TEST_F(InvoiceForms, AnIssuedInvoicePrintsWithItsLinesAndVariables)
{
    OrgParam(counterparty, QStringLiteral("UNN"), QStringLiteral("190000001"));
    // The lines come to 2 x 50 = 100 plus 20% and 30 plus 10%, that is 120 + 33 = 153, the total
    // looked for on the page.
    TFWPtr<TpdFinAccountSale> account = Invoice<TpdFinAccountSale>(
        AccountOutProcess, Day(2026, 3, 10), Day(2026, 3, 10), {{2, 50, 20, "Связь за март"}, {1, 30, 10, "Монтаж"}});
    // Declared outside the callback, because the form is closed before the values are compared.
    QVariant unn, rate, jobs, missing;
    const QString page = PrintedPage<TFormAccountReport>(account.get(), [&](TFormAccountReport *form) {
        form->GetTemplateVariable(QStringLiteral("orgsrc_UNN"), unn);
        form->GetTemplateVariable(QStringLiteral("NDSRate"), rate);
        form->GetTemplateVariable(QStringLiteral("NameJob"), jobs);
        // An unknown name has to be reported as not found; the form must not answer for it with a
        // made-up value.
        EXPECT_FALSE(form->GetTemplateVariable(QStringLiteral("Unknown"), missing));
        EXPECT_EQ(form->GetVisiblePages(), 4);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected :
         {QStringLiteral("Счет № A-1 от 10.03.2026"), QStringLiteral("(КЛИЕНТ)"), QStringLiteral("УНП 190000001"),
          QStringLiteral("Связь за март"), QStringLiteral("Монтаж"), QStringLiteral("100,00"), QStringLiteral("20,00"),
          QStringLiteral("153,00"), QStringLiteral("НДС (15%)")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
    EXPECT_EQ(unn.toString(), QStringLiteral("190000001"));
    // The rate is the plain mean of the lines' rates, (20 + 10) / 2 = 15. It is not weighted by
    // the sums, which would give 23 / 130, about 17.7%.
    EXPECT_DOUBLE_EQ(rate.toDouble(), 15);
    // Each name is followed by a full stop and a blank, the last one too, hence the blank at the
    // end.
    EXPECT_EQ(jobs.toString(), QStringLiteral("Связь за март. Монтаж. "));
}

TEST_F(InvoiceForms, AnInvoiceWithoutLinesHasNoMeanRate)
{
    TFWPtr<TpdFinAccountSale> account =
        Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 10), Day(2026, 3, 10));
    // With no lines there is nothing to average, so the result is an invalid variant, which a
    // caller can tell from a real rate of 0%.
    EXPECT_FALSE(MeanLineRate(account.get()).isValid());
    EXPECT_TRUE(JoinedJobNames(account.get()).isEmpty());
}

// A received invoice prints through its entry naming the form class.
TEST_F(InvoiceForms, AReceivedInvoicePrintsThroughItsFormClass)
{
    // Three units at 10 make 30, and 20% VAT brings it to the 36,00 expected on the page. The
    // second date is the registration date, printed as 13.03.2026.
    TFWPtr<TpdFinAccountBy> account =
        Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 12), Day(2026, 3, 13), {{3, 10, 20, "Бумага"}});
    const QString page = PrintedPage<TFormRepFinAccount>(account.get());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected : {QStringLiteral("проведен 13.03.2026"), QStringLiteral("Счет поставщика"),
                                    QStringLiteral("Бумага"), QStringLiteral("36,00")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
}

TEST_F(InvoiceForms, AProformaPrintsItsLinesAndSumInWords)
{
    TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
    proforma->SetProcessStatusID(TObjectID::fromInt(1));
    proforma->SetCurrencyId(BYN);
    proforma->SetDat(Day(2026, 3, 14));
    // The number is set by hand, so the heading expected below does not depend on numbering.
    proforma->SetNum(7);
    proforma->SetOrgId(counterparty);
    proforma->SetInfo(QStringLiteral("Оплата в течение 5 дней"));
    auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
    line->SetUslugaInfo(QStringLiteral("Хостинг"));
    line->GetSumNde()->SetKol(2);
    line->GetSumNde()->SetPCost(12.5);
    // 2 x 12.5 gives 25. A new line carries no VAT, so the total printed and put into words is the
    // same 25,00.
    proforma->RecalcTotals();
    proforma->Save();
    proforma->GetLines()->SaveAll();
    session->Commit();
    // This local variable hides the fixture's organisation of the same name for the rest of the
    // test.
    QVariant own;
    const QString page = PrintedPage<TFormRepProforma>(
        proforma.get(), [&](TFormRepProforma *form) { form->GetTemplateVariable(QStringLiteral("ORGTGT_UNN"), own); });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    for (const QString &expected :
         {QStringLiteral("Проформа №7 от 14.03.2026"), QStringLiteral("Хостинг"), QStringLiteral("12,50"),
          QStringLiteral("25,00"), proforma->PSumWithNdsPropis(), QStringLiteral("Оплата в течение 5 дней")})
        EXPECT_TRUE(page.contains(expected)) << expected << "\n" << page;
    // contains() is true for an empty text, so without this check a missing sum in words would
    // pass the loop above.
    EXPECT_FALSE(proforma->PSumWithNdsPropis().isEmpty());
    // Only the presence of the variable is checked: unlike in the issued invoice's test, no number
    // is stored for an organisation here, so there is no value to compare.
    EXPECT_TRUE(own.isValid());
}
