// The salary windows offscreen on a new database: the nodes and the process
// a new database gives them, the rate list's checks before a post, the
// accrual card's period, validation and saving with its debt record, and
// "Рассчитать" of the journal.

#include "invoice_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "money/inv_money_dialogs.h"
#include "money/inv_money_reports.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "reports/fin_money_rest.h"
#include "reports/fin_rep_mcosv_form.h"
#include "salary/inv_salary.h"
#include "salary/inv_salary_forms.h"
#include "salary/inv_salary_print.h"
#include "journal/flow_print_services.h"
#include "modal_run.h"
#include "print/print_preview.h"
#include "salary/inv_salary_seed.h"
#include "scripted_dialogs.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Each test starts with the own organisation set on the session and one employee who has one rate
// there. The expected sums and refusals below are built on that single rate.
class SalaryForms : public InvoiceFormsTest
{
protected:
    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        // Has to happen before a card opens: new documents and debt corrections are expected to
        // come up with this organisation as their own.
        SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
        auto person = MakeOwned(New<TpdEmployes>());
        person->SetTabNum(QStringLiteral("501"));
        // Hired on 1 January, so January, February and March 2026 are all months of employment.
        // The journal test counts on exactly these three.
        person->SetDatIn(Day(2026, 1, 1));
        person->Save();
        employee = person->GetID();
        auto rate = MakeOwned(New<TpdEmployesSalary>());
        rate->SetEmployesId(employee);
        rate->SetOrgId(own);
        rate->SetCurrencyId(BYN);
        // The figure the tests are traced from: a full month accrues 2800, and a second rate with
        // another salary for this employee is a conflict.
        rate->SetMinSalary(2800);
        rate->SetPercent(10);
        rate->Save();
        session->Commit();
        // On 10 March February is over and March is not. The calculation treats the two months
        // differently because of that.
        SetDateWork(Day(2026, 3, 10));
    }

    void TearDown() override
    {
        // Withdrawn while the member is still alive, and before the base takes its own part down.
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    TObjectID SalaryProcess()
    {
        return TObjectID::fromInt(CountOf(QStringLiteral("select id from flow_process_in where kod = '%1'")
                                              .arg(QString::fromLatin1(SalaryProcessKod))));
    }

    // Runs the steps on an open card and then closes it without saving. What a test wants stored
    // it has to save itself through ApplyChanges, and a question asked on closing is answered with
    // No.
    void RunCard(TPDObject *doc, int mode, const std::function<void(TFormFinSalatyNewDlg *)> &act)
    {
        RunDocCard<TFormFinSalatyNewDlg>(doc, mode, act, [this](TFormFinSalatyNewDlg *card) {
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    ScriptedDialogs dialogs;
    // Only the ID is kept; the object made in SetUp is gone when SetUp returns.
    TObjectID employee;
};

} // namespace

TEST_F(SalaryForms, ANewDatabaseGivesTheNodesTheirFormsAndTheProcessItsCardAndEntries)
{
    using Node = std::pair<int, const TFormClass *>;
    // Goes from the node number to the form class, so it covers both the form name stored in the
    // new database and the registration of that class.
    for (const auto &[num, formClass] :
         {Node{12087, &TFormFinEmployesSalary::Class()}, Node{12088, &TFormFinSalaryNew::Class()}}) {
        TFormTreeNode *node = tree.FindByNum(num);
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(FindTreeFormClass(node), formClass) << num;
    }
    const TObjectID process = SalaryProcess();
    // Stops the test here, since the process definition below is loaded by this ID.
    ASSERT_FALSE(process.isNull());
    auto definition = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, process));
    EXPECT_EQ(definition->PDSClass(), QStringLiteral("TpdFinSalary"));
    EXPECT_EQ(FindDocDialogForm(definition->Form()), &TFormFinSalatyNewDlg::Class());
    EXPECT_FALSE(definition->TaskID().isNull()) << "the debt record needs the process's task";
    // Both the closing and the opening procedure must be attached to the process, which makes two
    // rows.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from flow_process_out where process_in_id = %1 and "
                                     "proc_export in ('CloseFinSalary', 'OpenFinSalary')")
                          .arg(IDToStr(process))),
              2);
}

// The check is called on a rate that is never saved. The list opened at the end therefore still
// shows just the one row from SetUp.
TEST_F(SalaryForms, ARateRecordIsCheckedBeforeItIsPosted)
{
    auto rate = MakeOwned(New<TpdEmployesSalary>());
    rate->SetEmployesId(employee);
    rate->SetCurrencyId(BYN);
    // Refusal returns the message of a refused call and an empty text when the call goes through,
    // which is how the accepted case below is recognised.
    EXPECT_EQ(Refusal([&] { TFormFinEmployesSalary::CheckBeforePost(rate.get()); }),
              QStringLiteral("Строка не заполнена"))
        << "no organisation: refused before the conflict check";
    rate->SetOrgId(own);
    // The stored rate of this employee is 2800, so 3000 in the same currency is a conflict. Going
    // back to 2800 removes it with nothing else changed.
    rate->SetMinSalary(3000);
    EXPECT_EQ(Refusal([&] { TFormFinEmployesSalary::CheckBeforePost(rate.get()); }),
              QStringLiteral("Оклад и валюта для одного и того же сотрудника не может различаться, а статья не может "
                             "совпадать для одинаковых организаций."));
    rate->SetMinSalary(2800);
    EXPECT_TRUE(Refusal([&] { TFormFinEmployesSalary::CheckBeforePost(rate.get()); }).isEmpty())
        << "the same salary and currency; no article is no shared article";

    auto *list = Open<TFormFinEmployesSalary>();
    EXPECT_EQ(VisibleCaptions(list->Grid()),
              (QStringList{QStringLiteral("Сотрудник (Ф.И.О.)"), QStringLiteral("Принят"), QStringLiteral("Уволен"),
                           QStringLiteral("Организация (собств)"), QStringLiteral("% от выручки"),
                           QStringLiteral("Оклад"), QStringLiteral("Вал "), QStringLiteral("Фин статья ")}));
    EXPECT_EQ(Column(list, QStringLiteral("Org.Name")), QStringList{QStringLiteral("СВОЯ")});
}

// The period typed as month and year decides the stored dates. The steps are an empty document, an
// impossible month, a valid month that is calculated and saved, and a second document for that
// same month.
TEST_F(SalaryForms, TheCardSavesTheMonthOfItsPeriodWithTheDebtRecord)
{
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetFlowProcessInID(SalaryProcess());
    RunCard(doc.get(), emAdd, [&](TFormFinSalatyNewDlg *card) {
        TpdFinSalary *salary = card->Salary();
        ASSERT_NE(salary, nullptr);
        EXPECT_EQ(salary->Dat(), Day(2026, 3, 10));
        EXPECT_EQ(salary->OrgSobstvId(), own);
        // Derived from the working date: 10 March 2026 gives 03.2026.
        EXPECT_EQ(card->PeriodEdit()->text(), QStringLiteral("03.2026"));
        EXPECT_TRUE(card->CalcButton()->isVisibleTo(card));
        EXPECT_EQ(Refusal([&] { card->ValidateInput(); }), QStringLiteral("Документ не заполнен."));

        salary->SetOrgId(own);
        salary->SetEmployesId(employee);
        // There is no month 13, so the save must stop before anything is written. That is why the
        // debt table is still empty and the document keeps the date it was opened with.
        card->PeriodEdit()->setText(QStringLiteral("13.2026"));
        EXPECT_TRUE(Refusal([&] { card->ApplyChanges(); }).startsWith(QStringLiteral("Неверно указан период")));
        EXPECT_EQ(CountOf(QStringLiteral("select count(*) from money_control")), 0);
        EXPECT_EQ(salary->Dat(), Day(2026, 3, 10)) << "the dates stay as opened";

        card->PeriodEdit()->setText(QStringLiteral("02.2026"));
        // February 2026 has 28 days and ended before 10 March, so the whole month counts as
        // worked. The full 2800 checked after the save follows from that.
        card->CalculateExecute();
        EXPECT_DOUBLE_EQ(salary->DayWork(), 28) << "February has ended by the working date";
        EXPECT_TRUE(Refusal([&] { card->ApplyChanges(); }).isEmpty());
    });
    // The document opened with 10 March, so finding 1 to 28 February in the table shows that the
    // typed period was turned into the first and last day of its month.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_salary where dat = '2026-02-01' and "
                                     "dat_end = '2026-02-28'")),
              1);
    // Joining through the document's own reference proves that the debt record is linked to it,
    // not merely present. The cast gives CountOf an integer to read.
    EXPECT_EQ(CountOf(QStringLiteral("select cast(m.psum_account as integer) from fin_salary s join money_control m "
                                     "on m.money_control_id = s.money_control_id")),
              2800);

    // A second card for the same month is refused.
    auto second = MakeOwned(New<TpdFinSalary>());
    // A separate new document with the same organisation, employee and month as the stored one, so
    // the month is the only thing it can be refused for.
    second->SetFlowProcessInID(SalaryProcess());
    RunCard(second.get(), emAdd, [&](TFormFinSalatyNewDlg *card) {
        card->Salary()->SetOrgId(own);
        card->Salary()->SetEmployesId(employee);
        card->PeriodEdit()->setText(QStringLiteral("02.2026"));
        EXPECT_EQ(Refusal([&] { card->ApplyChanges(); }),
                  QStringLiteral("Документ на данный период и сотрудника уже заведен."));
    });
}

TEST_F(SalaryForms, TheJournalsCalculateFillsTheMonthsUpToTheWorkingMonth)
{
    // January exists beforehand, so the journal has to continue from it: the calculation adds
    // February and March, which makes three documents.
    auto january = MakeOwned(New<TpdFinSalary>());
    january->SetFlowProcessInID(SalaryProcess());
    january->SetProcessStatusID(FlowStatus::InWork);
    january->SetDat(Day(2026, 1, 1));
    january->SetDatEnd(Day(2026, 1, 31));
    january->SetOrgId(own);
    january->SetEmployesId(employee);
    january->Save();
    session->Commit();
    auto *journal = Journal<TFormFinSalaryNew>();
    journal->CalculateExecute();
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_salary")), 3);
    // Only February gets status 2. March is still running on 10 March and keeps status 1, as the
    // next check shows, and January keeps the status it was stored with.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_salary where status = 2")), 1)
        << "February is closed; January lies outside the working period the journal shows";
    EXPECT_EQ(CountOf(QStringLiteral("select status from fin_salary where dat = '2026-03-01'")), 1);
}

TEST_F(SalaryForms, TheAccrualPrintsFromItsPrintEntry)
{
    // Moved past the end of March, so that the March accrual covers a finished month and comes to
    // the full salary.
    SetDateWork(Day(2026, 4, 2));
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetFlowProcessInID(SalaryProcess());
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetNum(4);
    doc->SetDat(Day(2026, 3, 1));
    doc->SetDatEnd(Day(2026, 3, 31));
    doc->SetOrgId(own);
    doc->SetEmployesId(employee);
    doc->Save();
    // A line entered by hand. It is added before Calculate, so the calculated total has to take it
    // in and must not drop it.
    auto *bonus = static_cast<TpdFinSalaryLine *>(doc->GetLines()->Append());
    bonus->SetInfo(QStringLiteral("Премия за квартал"));
    bonus->SetPsum(150);
    doc->Calculate();
    doc->Save();
    session->Commit();
    QString page;
    RunWithModal<TFormRepFinSalary, bool>(
        [&](TFormRepFinSalary *form) {
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            PrintFlowDocByEntries(doc.get(), false, false, QVariant(), TObjectID(), 0);
            return true;
        });
    // The salary is 2800 and with the bonus of 150 the total is 2950. Only the ends "800,00" and
    // "950,00" are looked for, so the check does not depend on how thousands are separated.
    for (const QString &expected :
         {QStringLiteral("Начисление з/п № 4 от 01.03.2026"), QStringLiteral("таб. № 501"),
          QStringLiteral("Премия за квартал"), QStringLiteral("800,00"), QStringLiteral("950,00")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

TEST_F(SalaryForms, TheMoneyReportsStandOnTheirNodes)
{
    using Node = std::pair<int, const char *>;
    for (const auto &[num, form] : {Node{12075, "TFormRepFinMoneyDoc"}, Node{51085, "TFormFinRepMoneyRest"}}) {
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(num);
        ASSERT_NE(node, nullptr) << num;
        EXPECT_EQ(node->Form(), QString::fromLatin1(form));
        EXPECT_NE(FindReportForm(QString::fromLatin1(form)), nullptr) << form;
    }
    // Compared with one whole bit each, so a report that showed a further page would fail as well.
    EXPECT_EQ(TFormRepFinMoneyDoc().GetVisiblePages(), TFormBaseReport::PageTemplateBit);
    EXPECT_EQ(TFormFinRepMoneyRest().GetVisiblePages(), TFormBaseReport::PageGridBit);
}

// The rests at the report's date: the documents posted up to it, in work
// and offsets left out, grouped by the holder.
TEST_F(SalaryForms, TheCashRestReportStartsAtTheWorkingDateAndGroupsByHolder)
{
    int id = 9300;
    // Raises the id before using it, so the first row is 9301. One marker fills both dates and
    // another both sums, so the report finds the same figures whichever of the pair it reads.
    const auto doc = [&](const char *wire, int status, int typeOpl, double sum) {
        Direct(
            QStringLiteral("insert into fin_money_doc (money_doc_id, status, dat, dat_wire, org_sobstv_id, "
                           "currency_id, type_opl, psum, psum_doc) values (%1, %2, '%3', '%3', %4, -933, %5, %6, %6)")
                .arg(++id)
                .arg(status)
                .arg(QString::fromLatin1(wire))
                .arg(IDToStr(own))
                .arg(typeOpl)
                .arg(sum));
    };
    // At 10 March only the first two rows count: 100 - 30 = 70. At 31 March the 7 joins them and
    // gives 77. The 1000 and the 500 are large enough to show at once if either slipped in.
    doc("2026-03-02", 2, 0, 100);
    doc("2026-03-05", 2, 0, -30);
    doc("2026-03-06", 1, 0, 1000); // in work
    doc("2026-03-07", 2, 2, 500);  // an offset
    doc("2026-03-20", 2, 0, 7);    // after the date
    session->Commit();
    auto form = std::make_unique<TFormFinRepMoneyRest>();
    // The form needs its session before it is shown and before the list is built from the
    // database.
    form->SetSessions(session);
    form->show();
    EXPECT_EQ(ReportDateOf(form->DateEdit()), Day(2026, 3, 10));
    EXPECT_TRUE(form->CheckSettings());
    form->BuildReportList();
    // "holder:sum" of every row, sorted as the list sorts them (" ИТОГО" first).
    const auto rows = [&] {
        QStringList result;
        for (int i = 0; i < form->ReportList->GetCount(); ++i) {
            auto *row = static_cast<TpdFinRepMoneyRest *>(form->ReportList->GetItem(i));
            result << (row->Org().contains(QStringLiteral("ИТОГО")) ? QStringLiteral("total")
                                                                    : QStringLiteral("holder")) +
                          QLatin1Char(':') + QString::number(row->PSum());
        }
        return result;
    };
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("total:70"), QStringLiteral("holder:70")}));
    SetReportDate(form->DateEdit(), Day(2026, 3, 31));
    // Changing the date does not stand for a new report here: the list is built again before its
    // rows are read.
    form->BuildReportList();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("total:77"), QStringLiteral("holder:77")}));
    TGridView *grid = form->Grid();
    const int org = grid->FindColumn(QStringLiteral("Org"));
    EXPECT_FALSE(grid->Column(org).Visible) << "the holder is the group, not a column";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Остатки в кассе"));
}

TEST_F(SalaryForms, TheMoneyDocumentPrintsForTheCashier)
{
    // The two dates differ on purpose, 4 March for the document and 5 March for the posting. With
    // equal dates a print that mixed them up would still pass.
    Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, status, dat, dat_wire, num, org_sobstv_id, "
                          "currency_id, course, psum, psum_doc, employes) values (9401, 2, '2026-03-04', "
                          "'2026-03-05', 31, %1, -933, 1, 123.4, 123.4, 'Петров П.П.')")
               .arg(IDToStr(own)));
    session->Commit();
    QString page;
    RunWithModal<TFormRepFinMoneyDoc, bool>(
        [&](TFormRepFinMoneyDoc *form) {
            if (form->Preview()->Report().PageCount() > 0)
                page = form->Preview()->Report().PageText(0);
            form->close();
        },
        [&] {
            // Runs the report for a document ID given as text, without loading the document object
            // and without going through the print entries of a process.
            TFormInvoicePrintBase::ExecuteReport(TFormRepFinMoneyDoc::Class(), session, QStringLiteral("9401"), true,
                                                 nullptr, QStringLiteral("TFormRepFinMoneyDoc.frf"), 1, QVariant(),
                                                 QString(), QString(), QString(), QString());
            return true;
        });
    for (const QString &expected :
         {QStringLiteral("Денежный документ № 31 от 04.03.2026"), QStringLiteral("Дата проведения: 05.03.2026"),
          QStringLiteral("123,40"), QStringLiteral("BYN"), QStringLiteral("Петров П.П.")})
        EXPECT_TRUE(page.contains(expected)) << expected.toStdString() << "\n" << page.toStdString();
}

// The same document is saved three times: the first time the user goes back to editing, then twice
// with the question answered No. The lines in the table show what each attempt left behind.
TEST_F(SalaryForms, TheOneLineMoneyDocumentDialogAsksAboutANegativeCashRest)
{
    const auto lines = [&](TObjectID id) {
        return CountOf(QStringLiteral("select count(*) from fin_money_doc_contract where money_doc_id = ") +
                       IDToStr(id));
    };
    auto doc = MakeOwned(New<TpdFinMoneyDoc2Out>());
    doc->SetCurrencyId(BYN);
    RunDocCard<TFormFinMoneyDocDlg>(
        doc.get(), emAdd,
        [&](TFormFinMoneyDocDlg *dlg) {
            TpdFinMoneyDoc2 *edited = dlg->Document();
            ASSERT_NE(edited, nullptr);
            EXPECT_EQ(edited->OrgSobstvID(), own);
            EXPECT_EQ(edited->Dat(), Day(2026, 3, 10));
            edited->SetOrgId(counterparty);
            edited->SetTypeOpl(0);
            // Paying out 25 when this test has put nothing into the cash desk takes the rest below
            // zero, which is what raises the question.
            edited->SetPsum(25);
            dialogs.answers = {mrYes};
            EXPECT_FALSE(dlg->ApplyChanges()) << "Yes returns to editing";
            EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral(
                                             "Внимание: Остаток в кассе отрицательный!\rВернуться к редактированю?")});
            // Going back to editing must leave no trace, so the line table is still empty although
            // the save had been started.
            EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_money_doc_contract")), 0);
            dialogs.answers = {mrNo};
            EXPECT_TRUE(dlg->ApplyChanges());
            // The answer is set again for the second save, so a repeated question has one ready.
            // That save must update the existing line and not add another.
            dialogs.answers = {mrNo};
            EXPECT_TRUE(dlg->ApplyChanges());
            EXPECT_EQ(lines(edited->GetID()), 1) << "saved twice, one line";
            EXPECT_EQ(CountOf(QStringLiteral("select cast(psum_out as integer) from fin_money_doc_contract where "
                                             "money_doc_id = ") +
                              IDToStr(edited->GetID())),
                      25);
        },
        [&](TFormFinMoneyDocDlg *dlg) {
            dialogs.answers = {mrNo};
            dlg->done(erCancelled);
        });
}

TEST_F(SalaryForms, ADebtCorrectionIsForTheOwnOrganisation)
{
    EXPECT_EQ(FindDocDialogForm(QStringLiteral("TFormFinMoneyControlDlg")), &TFormFinMoneyControlDlg::Class());
    EXPECT_EQ(FindDocDialogForm(QStringLiteral("TFormFinMoneyDocDlg")), &TFormFinMoneyDocDlg::Class());
    auto record = MakeOwned(New<TpdMoneyControl>());
    RunDocCard<TFormFinMoneyControlDlg>(
        record.get(), emAdd,
        [&](TFormFinMoneyControlDlg *dlg) {
            EXPECT_TRUE(dlg->windowTitle().contains(QStringLiteral("Корректировка задолженности")));
            ASSERT_NE(dlg->Record(), nullptr);
            // The record was created without an organisation; the card fills it in from the one
            // SetUp gave the session.
            EXPECT_EQ(dlg->Record()->OrgSobstvID(), own);
        },
        [&](TFormFinMoneyControlDlg *dlg) {
            dialogs.answers = {mrNo};
            dlg->done(erCancelled);
        });
}

TEST_F(SalaryForms, TheJournalsTabsSplitTheDocumentsInWorkOrQueuedFromTheProcessedOnes)
{
    auto *journal = Journal<TFormFinSalaryNew>();
    // Class objects are compared by address, so this checks for exactly this bookmark class.
    EXPECT_EQ(&journal->GetBookmarkFormClass(), &TFinSalaryBookmark::Class());
    TFinSalaryBookmark tabs;
    QStringList names;
    tabs.FillTabNames(names);
    EXPECT_EQ(names, (QStringList{QStringLiteral("В обработке"), QStringLiteral("Обработан"), QStringLiteral("Все")}));
    EXPECT_EQ(tabs.GetAllTabIndex(), 2);
    // The first two conditions are exact opposites, so a document with a status belongs to one of
    // the two tabs and never to both. They begin with " and" because they are meant to continue an
    // existing condition; the third tab adds nothing.
    const QString expected[] = {QStringLiteral(" and (status = 1 or status = 5)"),
                                QStringLiteral(" and (status <> 1 and status <> 5)"), QString()};
    for (int tab = 0; tab < 3; ++tab) {
        tabs.CurrentTab = tab;
        EXPECT_EQ(tabs.GetTabCondition(), expected[tab]) << tab;
    }
    // With no current object the first tab is chosen.
    EXPECT_EQ(tabs.GetTabOfObject(nullptr), 0);
}

// The journal pays the current accrual through the settlement sheet the cash
// desk installs; without one it offers no payment.
TEST_F(SalaryForms, PaymentsGoThroughTheInstalledSettlementSheet)
{
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetFlowProcessInID(SalaryProcess());
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetDat(Day(2026, 3, 1));
    doc->SetDatEnd(Day(2026, 3, 31));
    doc->SetOrgId(own);
    doc->SetOrgSobstvId(own);
    doc->SetEmployesId(employee);
    doc->Save();
    // The payment callback below reads the ID of the debt record, so the accrual is calculated,
    // put on balance and saved again before a journal is opened on it.
    doc->Calculate();
    doc->PutOnBalance();
    doc->Save();
    session->Commit();

    // Opened before a sheet is installed, so its payment action must be hidden. The second journal
    // is opened after the installation and must show it.
    auto *plain = Journal<TFormFinSalaryNew>();
    EXPECT_FALSE(plain->PayAction()->isVisible());

    QStringList paid;
    // Notes the document, its debt record and the direction as one text. Returning true reports
    // the payment as made.
    SetSalaryPaySheet([&](TDMSession *, TpdFinMoneyDocPaySalary *item) {
        paid << IDToStr(item->GetID()) + QLatin1Char(':') + IDToStr(item->GetMoneyControl()->GetID()) +
                    QLatin1Char(':') + QString::number(item->GetDirection());
        return true;
    });
    // A failed ASSERT leaves the test early, and the guard still removes the callback then. It is
    // declared after the list the callback refers to, so it runs before that list is destroyed.
    const auto uninstall = qScopeGuard([] { SetSalaryPaySheet(nullptr); });
    auto *journal = Journal<TFormFinSalaryNew>();
    EXPECT_TRUE(journal->PayAction()->isVisible());
    EXPECT_EQ(journal->PayAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
    ASSERT_TRUE(journal->ListController().LocateID(IDToStr(doc->GetID())));
    journal->PayExecute();
    // The entry has to name the located accrual, the debt it was put on balance with, and
    // direction 2.
    EXPECT_EQ(paid, QStringList{IDToStr(doc->GetID()) + QLatin1Char(':') + IDToStr(doc->MoneyControlID()) +
                                QStringLiteral(":2")});
    // The payment must leave the journal standing on the same document, even if the list was
    // reloaded on the way.
    EXPECT_EQ(journal->ListController().CurrentID().toString(), IDToStr(doc->GetID()));
}
