// The invoice cards' head and lines offscreen: the drop-downs of contracts
// and employees (their lists are read when first opened), a typed
// organisation resolved in its book, the balance articles, department and
// person of the head, the issued invoice's copied lines and proforma, and
// the books the pickers open by their numbers.

#include "invoice_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "form_services.h"
#include "forms/inv_account_cards.h"
#include "forms/inv_proforma_card.h"
#include "forms/inv_rate_forms.h"
#include "grid/grid_view.h"
#include "scripted_dialogs.h"
#include "services/fin_services_forms.h"

#include <QGroupBox>
#include <QScopeGuard>
#include <QLabel>

namespace {

// Opens real card windows and drives them from code. RunCard() runs a test's checks on the open
// card and then closes it, while the scripted dialogs answer questions that would otherwise wait
// for a user.
class InvoiceCardFields : public InvoiceFormsTest
{
protected:
    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        // The dialogs object is a member of this fixture, so the global pointer to it is cleared
        // before anything is torn down.
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    // Runs act on the open card; the second callback then ends the window. Values a test changes
    // in the card and does not save are meant to be dropped with it.
    template<class C>
    void RunCard(TPDObject *doc, int mode, const std::function<void(C *)> &act)
    {
        RunDocCard<C>(doc, mode, act, [this](C *card) {
            // Assigning replaces answers left over from the test, so a question asked while
            // closing gets No.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    // The identifiers a drop-down lists once it has been opened.
    static QStringList DroppedIds(TqrbDBLookupEdit *edit)
    {
        // Opening the popup is what makes the edit read its list. It is closed at once, since the
        // list source keeps the records.
        edit->showPopup();
        edit->hidePopup();
        QStringList ids;
        TDataSet *list = edit->ListSource();
        // A list that was not read comes back as one word that is no identifier, so a comparison
        // with expected identifiers fails and shows why.
        if (!list || edit->ListIsPlaceholder())
            return {QStringLiteral("placeholder")};
        for (list->First(); !list->Eof(); list->Next())
            ids << IDToStr(IDFromValue(list->FieldByName(QStringLiteral("ID"))->AsVariant()));
        // The order is that of text, not of numbers, so "100" would come before "71". Expected
        // lists have to be written in the same order.
        ids.sort();
        return ids;
    }

    // Contracts: 71 and 72 the counterparty's main ones (as either party), 73
    // an enclosure of 71, 74 another organisation's, which is answered.
    TObjectID Contracts()
    {
        // The other organisation is returned because the tests need its identifier to check that
        // the list switches to contract 74.
        const TObjectID other = MakeOwned(NewOrg(QStringLiteral("Чужая"), QStringLiteral("X9")))->GetID();
        session->Commit();
        // The first arg() call replaces all three %1 markers, and the second fills %2 to %4
        // together. Contract 73 thus becomes (73, 73, '73', counterparty, own, 71).
        const QString insert = QStringLiteral("insert into fin_contract (contract_id, num, num_contract, org_id, "
                                              "org_kontr_id, parent_id) values (%1, %1, '%1', %2, %3, %4)");
        Direct(insert.arg(71).arg(IDToStr(counterparty), IDToStr(own), QStringLiteral("null")));
        Direct(insert.arg(72).arg(IDToStr(own), IDToStr(counterparty), QStringLiteral("null")));
        Direct(insert.arg(73).arg(IDToStr(counterparty), IDToStr(own), QStringLiteral("71")));
        Direct(insert.arg(74).arg(IDToStr(other), IDToStr(own), QStringLiteral("null")));
        session->Commit();
        return other;
    }

    // A stored proforma to the counterparty with one line.
    TFWPtr<TpdFinProforma> Proforma(const char *description, double kol, double price)
    {
        TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
        proforma->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
        proforma->SetProcessStatusID(TObjectID::fromInt(1));
        proforma->SetCurrencyId(BYN);
        proforma->SetDat(Day(2026, 3, 4));
        proforma->SetOrgId(counterparty);
        // The proforma is saved before the line is added, because the line refers to it by its
        // identifier.
        proforma->Save();
        auto *line = static_cast<TpdFinProformaLine *>(proforma->GetLines()->Append());
        line->SetUslugaInfo(QString::fromUtf8(description));
        // Quantity and price belong to the line's sum object and not to the line itself.
        line->GetSumNde()->SetKol(kol);
        line->GetSumNde()->SetPCost(price);
        line->SetDocId(proforma->GetID());
        proforma->GetLines()->SaveAll();
        session->Commit();
        return proforma;
    }

    ScriptedDialogs dialogs;
};

} // namespace

TEST_F(InvoiceCardFields, TheContractDropDownListsTheSuppliersMainContracts)
{
    const TObjectID other = Contracts();
    TFWPtr<TpdFinAccountBy> account = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    RunCard<TFormAccountDlg>(account.get(), emEdit, [&](TFormAccountDlg *card) {
        // The supplier of this received invoice is the counterparty. It is the first party of 71
        // and the second of 72, so both are listed; 73 has a parent contract and 74 belongs to
        // someone else.
        EXPECT_EQ(DroppedIds(card->ContractEdit()), (QStringList{"71", "72"}));
        // Another supplier typed in: the list follows it when opened again.
        card->SupplierEdit()->setText(QStringLiteral("Чужая"));
        // Setting the text does not resolve the name by itself. The exit handler is fetched and
        // called directly, with the edit as its sender, in place of a real change of focus.
        card->SupplierEdit()->OnExit()(card->SupplierEdit());
        EXPECT_EQ(card->Account()->OrgFromId(), other);
        EXPECT_EQ(DroppedIds(card->ContractEdit()), QStringList{"74"});
    });
}

TEST_F(InvoiceCardFields, TheProformaDropDownsListMainContractsAndEmployeesStillEmployed)
{
    Contracts();
    // Working date in March: 61 never left, 62 left in February, 63 leaves in April.
    const TDateTime savedWork = GetDateWork();
    SetDateWork(Day(2026, 3, 14));
    // The working date is global. The guard puts it back even when an assertion leaves the test
    // early.
    const auto restore = qScopeGuard([savedWork] { SetDateWork(savedWork); });
    // The leaving date is pasted into the SQL as it stands, so a caller passes either null or a
    // date with its own quotes. The same number serves as the key of the person and of the
    // employee.
    const auto employee = [this](int id, const char *datOut) {
        Direct(QStringLiteral("insert into people (id, name) values (%1, 'Сотрудник %1')").arg(id));
        Direct(QStringLiteral("insert into employes (id, tabnum, people_id, dat_out) values (%1, '%1', %1, %2)")
                   .arg(id)
                   .arg(QString::fromLatin1(datOut)));
    };
    employee(61, "null");
    employee(62, "'2026-02-10'");
    // Leaving on 10 April is later than the working date of 14 March, so this employee still
    // counts as employed, while 62, who left on 10 February, does not.
    employee(63, "'2026-04-10'");
    session->Commit();
    TFWPtr<TpdFinProforma> proforma = MakeOwned(New<TpdFinProforma>());
    proforma->SetFlowProcessInID(TObjectID::fromInt(ProformaProcess));
    proforma->SetProcessStatusID(TObjectID::fromInt(1));
    proforma->SetDat(Day(2026, 3, 14));
    proforma->SetOrgId(counterparty);
    proforma->Save();
    session->Commit();
    RunCard<TFormFinProformaDlg>(proforma.get(), emEdit, [&](TFormFinProformaDlg *card) {
        QStringList employees = DroppedIds(card->EmployeeEdit());
        // Other employees in the database are ignored by keeping just 61 to 63. The word
        // "placeholder" converts to 0 and is removed too, so a list that was not read ends up
        // empty and fails the comparison.
        employees.removeIf([](const QString &id) { return id.toInt() < 61 || id.toInt() > 63; });
        EXPECT_EQ(employees, (QStringList{"61", "63"})) << card->EmployeeEdit()->SelectFilter.toStdString();
        EXPECT_EQ(DroppedIds(card->ContractEdit()), (QStringList{"71", "72"}));
    });
}

// Typed names resolve in the organisations' book; an unknown one leaves the
// organisation as it was.
TEST_F(InvoiceCardFields, ATypedSupplierOrRecipientIsFoundInTheOrganisationsBook)
{
    const TObjectID third = MakeOwned(NewOrg(QStringLiteral("Поставщик Три"), QStringLiteral("P3")))->GetID();
    session->Commit();
    TFWPtr<TpdFinAccountSale> account = Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    RunCard<TFormAccountSaleDlg>(account.get(), emEdit, [&](TFormAccountSaleDlg *card) {
        // The checks look at the invoice held by the card, since that is the object the edits
        // write to.
        TpdFinAccount *edited = card->Account();
        card->RecipientEdit()->setText(QStringLiteral("Поставщик Три"));
        card->RecipientEdit()->OnExit()(card->RecipientEdit());
        EXPECT_EQ(edited->OrgToId(), third);
        // Compared in upper case, so the check does not depend on the letter case in which the
        // book returns the name.
        EXPECT_EQ(card->RecipientEdit()->text().toUpper(), QStringLiteral("ПОСТАВЩИК ТРИ"));
        // The counterparty was the recipient at first; typed here, it replaces the own
        // organisation as supplier.
        card->SupplierEdit()->setText(QStringLiteral("Клиент"));
        card->SupplierEdit()->OnExit()(card->SupplierEdit());
        EXPECT_EQ(edited->OrgFromId(), counterparty);
        // The contract filter follows the new supplier, whose identifier stands in both places of
        // %1. The text is compared exactly, spaces included.
        EXPECT_EQ(card->ContractFilter(),
                  QStringLiteral("  (parent_id = 0 or parent_id is null)   and ( org_id =%1 or  org_kontr_id =%1)")
                      .arg(IDToStr(counterparty)));
    });
}

// The head shows the registration's balance articles and analytics, the
// department and the person by their codes and names, and a new person
// brings the department.
TEST_F(InvoiceCardFields, TheHeadShowsBalanceArticlesDepartmentAndPerson)
{
    // The article's code and name get the same text through the repeated %2, so the edits show
    // "60.1" and "51" whichever of the two they display.
    const QString article =
        QStringLiteral("insert into fin_balance_article (balance_article_id, kod, name) values (%1, '%2', '%2')");
    Direct(article.arg(51).arg(QStringLiteral("60.1")));
    Direct(article.arg(52).arg(QStringLiteral("51")));
    Direct(QStringLiteral("insert into pdr (pdr_id, name) values (53, 'Склад')"));
    Direct(QStringLiteral("insert into people (id, name) values (54, 'Иванов')"));
    // Employee 54 belongs to department 53. This link is what lets the person bring the department
    // below.
    Direct(QStringLiteral("insert into employes (id, tabnum, people_id, pdr_id) values (54, '54', 54, 53)"));
    session->Commit();
    TFWPtr<TpdFinAccountBy> account = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    account->SetFinBalanceID(TObjectID::fromInt(51));
    account->SetFinBalanceKtID(TObjectID::fromInt(52));
    // A new person brings the department.
    account->SetMolId(TObjectID::fromInt(54));
    // Checked before saving: the department has to be filled by SetMolId() itself.
    EXPECT_EQ(account->PdrId(), TObjectID::fromInt(53));
    account->Save();
    session->Commit();
    RunCard<TFormAccountDlg>(account.get(), emEdit, [&](TFormAccountDlg *card) {
        const auto shown = [card](const char *name) {
            auto *edit = card->findChild<TqrbDBEdit *>(QString::fromLatin1(name));
            return edit ? edit->text() : QStringLiteral("<none>");
        };
        EXPECT_EQ(shown("edFinBalance"), QStringLiteral("60.1"));
        EXPECT_EQ(shown("edFinBalanceKt"), QStringLiteral("51"));
        EXPECT_EQ(shown("edMol"), QStringLiteral("Иванов"));
        EXPECT_EQ(shown("edPdr"), QStringLiteral("Склад"));
        // The person is picked among the department's.
        EXPECT_EQ(card->PersonEdit()->SelectTreeNum, 6003);
        EXPECT_EQ(card->PersonEdit()->SelectPDListNum, 11);
        // The value handed to the picker is department 53, the one that came with the person.
        EXPECT_EQ(card->PersonEdit()->SelectPDListValue, QStringLiteral("53"));
        // Number, date, currency and rate stand together at the top.
        QGroupBox *document = card->DocumentGroup();
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(document->isAncestorOf(card->NumberEdit()));
        EXPECT_TRUE(document->isAncestorOf(card->CurrencyEdit()));
        EXPECT_TRUE(document->isAncestorOf(card->CourseEdit()));
    });
}

// A line inserted on an issued invoice copies the current one without its
// description; with a proforma the description is the proforma's first
// line's.
TEST_F(InvoiceCardFields, AnIssuedInvoicesNewLineCopiesTheCurrentOneAndTakesTheProformasDescription)
{
    TFWPtr<TpdFinAccountSale> account =
        Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 5), Day(2026, 3, 6), {{2, 15, 20, "Хостинг"}});
    // The proforma is stored now but not yet chosen on the invoice, so the first inserted line
    // cannot take its description.
    TFWPtr<TpdFinProforma> proforma = Proforma("Хостинг сайта, март", 1, 30);
    RunCard<TFormAccountSaleDlg>(account.get(), emEdit, [&](TFormAccountSaleDlg *card) {
        TDataSet *lines = card->ListController().Dataset();
        // Moves to the first line so that the copied record is known, starts a new one and returns
        // the object being entered. The result is null if that object is of another class, which
        // is why callers assert on it first.
        const auto inserted = [&]() -> TpdFinAccountLine * {
            lines->First();
            lines->Insert();
            return dynamic_cast<TpdFinAccountLine *>(card->ListController().Dataset()->GetCurrentObject());
        };
        TpdFinAccountLine *copy = inserted();
        ASSERT_NE(copy, nullptr);
        EXPECT_DOUBLE_EQ(copy->Kol(), 2);
        EXPECT_DOUBLE_EQ(copy->PriceInCur(), 15);
        EXPECT_DOUBLE_EQ(copy->RateNds(), 20);
        EXPECT_EQ(copy->JobName(), QString());
        // The copy is discarded, so the second insertion again starts from the one stored line.
        lines->Cancel();

        // The card returns the invoice as its base class. The cast is valid because this card was
        // opened on a TpdFinAccountSale.
        static_cast<TpdFinAccountSale *>(card->Account())->SetProformaId(proforma->GetID());
        TpdFinAccountLine *described = inserted();
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(described->JobName(), QStringLiteral("Хостинг сайта, март"));
        lines->Cancel();
    });
}

// An issued invoice without lines takes the chosen proforma's lines when the
// picker is left.
TEST_F(InvoiceCardFields, LeavingTheProformaPickerFillsAnEmptyInvoice)
{
    TFWPtr<TpdFinAccountSale> account = Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    TFWPtr<TpdFinProforma> proforma = Proforma("Поддержка", 3, 10);
    RunCard<TFormAccountSaleDlg>(account.get(), emEdit, [&](TFormAccountSaleDlg *card) {
        // The picker is already limited to the recipient when the card opens, before it has been
        // entered.
        EXPECT_EQ(card->ProformaEdit()->SelectPDListValue, IDToStr(counterparty));
        EXPECT_EQ(card->ProformaEdit()->SelectTreeNum, 12062);
        EXPECT_EQ(card->ProformaEdit()->SelectPDListNum, 2);
        // Another recipient: the picker lists that one's proformas.
        const TObjectID third = MakeOwned(NewOrg(QStringLiteral("Третья"), QStringLiteral("T3")))->GetID();
        card->Account()->SetOrgToId(third);
        // Changing the recipient in the object is followed by the enter handler, which has to
        // bring the picker's value up to date.
        card->ProformaEdit()->OnEnter()(card->ProformaEdit());
        EXPECT_EQ(card->ProformaEdit()->SelectPDListValue, IDToStr(third));
        // The recipient is put back before the proforma is chosen, because the proforma was made
        // out to the counterparty.
        card->Account()->SetOrgToId(counterparty);
        static_cast<TpdFinAccountSale *>(card->Account())->SetProformaId(proforma->GetID());
        // Called directly in place of leaving the picker. The invoice has no lines at this point,
        // which is the condition for taking over the proforma's.
        card->ProformaLeft();
        TpdFlowLineDatNumList *lines = card->Account()->GetLines();
        ASSERT_EQ(lines->GetCount(), 1);
        auto *filled = static_cast<TpdFinAccountLine *>(lines->Item(0));
        EXPECT_EQ(filled->JobName(), QStringLiteral("Поддержка"));
        // The proforma line has quantity 3 and price 10, so its sum is 30. As the single line, it
        // also makes the invoice's total 30.
        EXPECT_DOUBLE_EQ(filled->Psum(), 30);
        EXPECT_DOUBLE_EQ(card->Account()->Psum(), 30);
        // The grid's dataset is checked besides the invoice's own list, so lines that were added
        // but not shown would fail.
        EXPECT_EQ(card->ListController().Dataset()->RecordCount(), 1);
    });
}

// The works card picks the work of each line; the issued card the service.
TEST_F(InvoiceCardFields, TheCardsLineColumnsNameTheirBooks)
{
    TFWPtr<TpdFinAccountBy> received = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    RunCard<TFormAccountDlgBy>(received.get(), emEdit, [&](TFormAccountDlgBy *card) {
        TGridView *grid = card->Grid();
        const int work = grid->FindColumn(QStringLiteral("FinRaboty.Name"));
        // The search gives a negative index for an unknown column, so the test stops here before
        // using it.
        ASSERT_GE(work, 0);
        EXPECT_EQ(grid->Column(work).Caption, QStringLiteral("Название"));
        EXPECT_EQ(grid->Column(work).Kind, TGridColumnKind::Button);
        // On this card the price cannot be typed; on the issued card further down it is the sum
        // that is read-only.
        EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("PriceInCur"))).ReadOnly);
        EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("JobName"))).Caption, QStringLiteral("Описание"));
        EXPECT_FALSE(grid->Column(grid->FindColumn(QStringLiteral("FinUslugi.EdIz.NameShort"))).Visible);
        EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Kol"))).Format, QStringLiteral(",0.##"));
        EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Psum"))).Format, QStringLiteral(",0.######"));
        // A new line is entered by its work.
        card->ListController().Dataset()->Insert();
        // Inserting a line has to move the grid's cursor to the work column. The unfinished line
        // is cancelled right after the check.
        EXPECT_EQ(grid->Table()->currentIndex().column(), work);
        card->ListController().Dataset()->Cancel();
    });
    TFWPtr<TpdFinAccountSale> issued = Invoice<TpdFinAccountSale>(AccountOutProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    RunCard<TFormAccountSaleDlg>(issued.get(), emEdit, [&](TFormAccountSaleDlg *card) {
        TGridView *grid = card->Grid();
        const int service = grid->FindColumn(QStringLiteral("FinUslugi.Name"));
        // The issued card has the service in the role that the work has on the received one: a
        // column with a button that opens its book.
        ASSERT_GE(service, 0);
        EXPECT_EQ(grid->Column(service).Kind, TGridColumnKind::Button);
        EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("Psum"))).ReadOnly);
        EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("Psum"))).Format, QStringLiteral(",0.##"));
        EXPECT_TRUE(grid->Column(grid->FindColumn(QStringLiteral("PSumUch"))).Visible);
    });
}

// The pickers of price types and services find their books in a new
// database's task tree.
TEST_F(InvoiceCardFields, ThePickedBooksHaveTheirNodes)
{
    const struct
    {
        int num;
        // The form is compared by the address of its class object, so the node must lead to
        // exactly this class and not to one derived from it.
        const TFormClass *form;
    } books[] = {
        {12033, &TFormFinTypeCost::Class()},
        {12034, &TFormFinUslugi::Class()},
        {12084, &TFormFinUslugi::Class()},
    };
    for (const auto &book : books) {
        SCOPED_TRACE(book.num);
        // Two of the numbers, 12034 and 12084, are separate nodes that open the same form class,
        // so each is looked up on its own.
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(book.num);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FindTreeFormClass(node), book.form);
    }
}

// A closed invoice opened read-only for editing keeps only its registration,
// balance articles, analytics and recipient editable.
TEST_F(InvoiceCardFields, AClosedInvoiceKeepsItsRegistrationEditable)
{
    TFWPtr<TpdFinAccountBy> account = Invoice<TpdFinAccountBy>(AccountInProcess, Day(2026, 3, 5), Day(2026, 3, 6));
    // Status 4 stands for a closed invoice in this test, and status 1, set further down, for one
    // in work.
    account->SetProcessStatusID(TObjectID::fromInt(4));
    account->Save();
    session->Commit();
    // The parameters are filled by hand here because the card must be opened in edit mode and
    // read-only at the same time, which RunCard() has no argument for.
    TParamsFlowEdit params;
    params.EditObject = account.get();
    params.EditMode = emEdit;
    params.ReadOnly = true;
    params.Session = session;
    RunWithModal<TFormAccountDlg, int>(
        [&](TFormAccountDlg *card) {
            // The property is read by name, so the same check works for edits of different widget
            // classes.
            const auto readOnly = [card](const char *name) {
                QWidget *edit = card->findChild<QWidget *>(QString::fromLatin1(name));
                return edit ? edit->property("readOnly").toBool() : false;
            };
            for (const char *kept : {"edNumReg", "edDatWire"})
                EXPECT_FALSE(readOnly(kept)) << kept;
            for (const char *locked : {"edRem", "edBlankNum", "edBlankSeries"})
                EXPECT_TRUE(readOnly(locked)) << locked;
            // These names are put to the card's own rule and not to the widgets, so names of line
            // columns such as "Kol" can be checked in the same way as those of the head.
            for (const char *kept : {"edFinBalance", "edFinBalanceKt", "edFinAnalytics", "edOrgTo", "FinArticleName"})
                EXPECT_TRUE(card->KeepControlEditable(QString::fromLatin1(kept))) << kept;
            for (const char *locked : {"edOrgFrom", "edMol", "edPdr", "edContract", "Kol"})
                EXPECT_FALSE(card->KeepControlEditable(QString::fromLatin1(locked))) << locked;
            // Its edit action stays offered.
            EXPECT_TRUE(card->ListController().Behaviour().AllowEditReadOnly());
            // The card has to be ended from inside this callback, since ExecuteEditDialog()
            // returns when the window closes.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        },
        [&] { return ExecuteEditDialog(TFormAccountDlg::Class(), &params); });
    // An invoice in work keeps nothing aside: all of it is editable anyway.
    account->SetProcessStatusID(TObjectID::fromInt(1));
    account->Save();
    session->Commit();
    RunCard<TFormAccountDlg>(account.get(), emEdit, [&](TFormAccountDlg *card) {
        // The rule applies to a read-only card. On one that is fully editable it must answer no
        // even for "edFinBalance", which it kept above.
        EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("edFinBalance")));
    });
}
