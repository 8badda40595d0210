// The CRM monitor of a counterparty on a new database: its node, pages and
// side bar, the frames it fills for the counterparty chosen, "Применить" on
// the pages that give a counterparty, the job views of the shipped bookmark
// file, the organisation frames of the finance forms, and the filter bar.

#include "support_fixture.h"

#include "bank/ref_bank_acc.h"
#include "bank/ref_bank_frame.h"
#include "contracts/fin_contract.h"
#include "crmframes/fin_org_frames.h"
#include "form_registry.h"
#include "korvel_bar_factory.h"
#include "list/list_bookmarks.h"
#include "modal_run.h"
#include "model/flow_process.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_lists.h"
#include "monitor/crm_contacts_frame.h"
#include "monitor/crm_monitor.h"
#include "monitor/crm_side_bar.h"
#include "org/ref_org.h"
#include "org/ref_org_frames.h"
#include "pattern/flow_monitor_forms.h"
#include "pattern/flow_pd_pattern.h"
#include "script/shared_data.h"
#include "source_folder.h"
#include "dataset/pd_list_dataset.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Gives the tests their shared means: opened monitors, the data of two organisations and a second
// data folder. A test first stores its rows, calls ReadDataWithoutBookmarks if it needs that, and
// opens the monitor last, so that the monitor starts on rows and files already in place. The two
// globals the fixture may change are put back in TearDown.
class CrmMonitor : public SupportTest
{
protected:
    void TearDown() override
    {
        // The monitors were opened on the session, so they are destroyed before the base tear-down
        // runs. The globals are restored whether or not the test changed them; otherwise a later
        // test in the same process would read this one's folder.
        monitors.clear();
        PackedMode = packed;
        ReportsFolder = reportsFolder;
        SupportTest::TearDown();
    }

    // The monitor opened from its node as the task tree opens it, shown.
    TFormCrmMonitor *OpenMonitor()
    {
        // Ends the test's open transaction, so that rows it has just written are stored before the
        // monitor first reads.
        session->Commit();
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(CrmMonitorNum);
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the monitor.
        EXPECT_NE(node, nullptr);
        auto *monitor = qobject_cast<TFormCrmMonitor *>(TFormCrmMonitor::Class().CreateMDI(nullptr, node, session));
        EXPECT_NE(monitor, nullptr);
        // The unique_ptr below owns the window. With WA_DeleteOnClose on, Qt would delete it on
        // closing and monitors.clear() would delete it a second time.
        monitor->setAttribute(Qt::WA_DeleteOnClose, false);
        monitors.emplace_back(monitor);
        monitor->show();
        return monitor;
    }

    // A job of the organisation in a status, committed.
    TObjectID Job(TObjectID org, int status, const QString &description)
    {
        // The job is saved and committed first, because the status is then written by an update
        // that needs the stored row and its id.
        auto job = MakeOwned(New<TpdCrmJob>());
        job->SetDat(TDateTime::Now());
        job->SetOrgId(org);
        job->SetEmployesReportedId(me);
        job->SetDescription(description);
        job->Save();
        session->Commit();
        // The status goes straight into the table, past the job object, so a job can start out as
        // done or closed without the steps between. The object in hand knows nothing of the
        // update; the caller gets just the id.
        Direct(QStringLiteral("update crm_job set status = %1 where crm_job_id = %2")
                   .arg(status)
                   .arg(IDToStr(job->GetID())));
        session->Commit();
        return job->GetID();
    }

    // What the frame's dataset shows in a column, in row order.
    static QStringList Rows(TFrameGridBase *frame, const QString &field)
    {
        QStringList values;
        TDataSet *data = frame->Dataset();
        // An inactive dataset gives an empty list, so to the caller a frame not yet opened looks
        // the same as one without rows.
        if (!data->Active())
            return values;
        // The walk moves the dataset's own cursor and leaves it at the end. A test that needs a
        // current row has to locate it after calling this.
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        // Sorted as text, so the lists compared with this are written in sorted order and hold for
        // whatever order the rows come in.
        values.sort();
        return values;
    }

    // The descriptions of the jobs the jobs frame lists.
    static QStringList Jobs(TFormCrmMonitor *monitor)
    {
        QStringList texts;
        // A frame that has no job list yet gives no texts instead of failing. The cast is
        // unchecked and relies on the list holding TpdCrmJob objects.
        if (TpdCrmJobList *jobs = monitor->Contacts()->Jobs())
            for (int i = 0; i < jobs->GetCount(); ++i)
                texts << static_cast<TpdCrmJob *>(jobs->GetItem(i))->Description();
        texts.sort();
        return texts;
    }

    // The shared data read from a folder with the query files only (no
    // bookmark file of the monitor).
    void ReadDataWithoutBookmarks()
    {
        ASSERT_TRUE(reports.isValid());
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        // Call this before OpenMonitor: the missing bookmark file shows when the monitor opens, as
        // a null Bookmarks(). Both globals stay changed until TearDown.
        PackedMode = false;
        ReportsFolder = reports.path();
    }

    // Two organisations with their jobs, contracts, debts, money documents
    // and accounts.
    void TwoClients()
    {
        // The organisation objects are freed at the end of each statement; the tests work with the
        // ids alone.
        client = MakeOwned(NewOrg(QStringLiteral("Ромашка")))->GetID();
        other = MakeOwned(NewOrg(QStringLiteral("Лютик")))->GetID();
        // The client has one job in each of the four statuses, so a view's choice by status can be
        // read from its rows. The other organisation has a single new job, whose text would give
        // away a list that mixes the two.
        Job(client, TpdCrmJob::stNew, QStringLiteral("новое"));
        Job(client, TpdCrmJob::stReceived, QStringLiteral("получено"));
        Job(client, TpdCrmJob::stDone, QStringLiteral("выполнено"));
        Job(client, TpdCrmJob::stClosed, QStringLiteral("завершено"));
        Job(other, TpdCrmJob::stNew, QStringLiteral("чужое"));
        // Д-71 has the client as org_id, Д-72 has it as org_kontr_id under the other organisation,
        // and Д-73 names the other organisation alone. The client is thus on two contracts, once
        // on each side, and the other organisation holds two by org_id.
        Direct(QStringLiteral("insert into fin_contract (contract_id, num, num_contract, org_id, psum_doc) "
                              "values (71, 71, 'Д-71', %1, 0)")
                   .arg(IDToStr(client)));
        Direct(QStringLiteral("insert into fin_contract (contract_id, num, num_contract, org_id, org_kontr_id, "
                              "psum_doc) values (72, 72, 'Д-72', %1, %2, 0)")
                   .arg(IDToStr(other), IDToStr(client)));
        Direct(QStringLiteral("insert into fin_contract (contract_id, num, num_contract, org_id, psum_doc) "
                              "values (73, 73, 'Д-73', %1, 0)")
                   .arg(IDToStr(other)));
        // Debts and money documents come in pairs with fixed ids, 81 and 91 for the client, 82 and
        // 92 for the other organisation, so the tests can name the rows they expect.
        Direct(QStringLiteral("insert into money_control (money_control_id, org_id, num_doc, psum_account) "
                              "values (81, %1, 'С-81', 100)")
                   .arg(IDToStr(client)));
        Direct(QStringLiteral("insert into money_control (money_control_id, org_id, num_doc, psum_account) "
                              "values (82, %1, 'С-82', 100)")
                   .arg(IDToStr(other)));
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, org_id, num, psum, type_opl) "
                              "values (91, %1, 91, 10, 0)")
                   .arg(IDToStr(client)));
        Direct(QStringLiteral("insert into fin_money_doc (money_doc_id, org_id, num, psum, type_opl) "
                              "values (92, %1, 92, 10, 0)")
                   .arg(IDToStr(other)));
        // The client alone gets an account, so an account found for the other organisation must
        // have been made by the test itself.
        auto account = MakeOwned(New<TpdOrgBankAcc>());
        account->SetOrgId(client);
        account->SetBankAcc(QStringLiteral("BY00UNBS00000000000000000001"));
        account->Save();
        session->Commit();
    }

    // Both ids are filled by TwoClients; a test that uses them calls it first.
    TObjectID client;
    TObjectID other;
    // The folder is removed with the fixture, which is after TearDown has pointed ReportsFolder
    // back to its former value.
    QTemporaryDir reports;
    std::vector<std::unique_ptr<QWidget>> monitors;

private:
    // Taken when the fixture is constructed, before the test body can change the globals.
    // GoogleTest builds a new fixture for each test, so the values are read afresh.
    const bool packed = PackedMode;
    const QString reportsFolder = ReportsFolder;
};

TEST_F(CrmMonitor, TheMonitorHasItsNodePagesAndSideBar)
{
    ASSERT_NE(FindFormClass(QStringLiteral("TFormCrmMonitor")), nullptr);
    // The node's module and form are joined into one string. The package name the class gives for
    // itself is a separate value: "support" in the tree row, "fin_ent_.bpl" in the class.
    EXPECT_EQ(Scalar(QStringLiteral("select dll || '|' || form from tree where num = 12092")).toString(),
              QStringLiteral("support|TFormCrmMonitor"));
    EXPECT_EQ(TFormCrmMonitor::Class().GetPackageName(), QStringLiteral("fin_ent_.bpl"));
    EXPECT_EQ(TFormCrmMonitor::Class().GetTreeID(), 12092);
    TFormCrmMonitor *monitor = OpenMonitor();
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("CRM Monitor"));
    ASSERT_EQ(monitor->Pages()->count(), 9);
    EXPECT_FALSE(monitor->Pages()->tabBar()->isVisible()) << "pages are reached through the side bar";
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(monitor->Pages()->tabText(i).isEmpty()) << i;
    TCrmSideBar *bar = monitor->SideBar();
    ASSERT_EQ(bar->count(), 5);
    // Ten items in five groups, in the order they are shown. The tags that Item() takes do not
    // follow this order: "Организации" is sixth here but has tag 9, while "Параметры" after it has
    // tag 5.
    const QList<std::pair<QString, QStringList>> groups{
        {QStringLiteral("Сообщения"), {QStringLiteral("Входящие"), QStringLiteral("Исходящие")}},
        {QStringLiteral("Действия"), {QStringLiteral("Платежи"), QStringLiteral("Операции")}},
        {QStringLiteral("Контакты"), {QStringLiteral("Физические лица"), QStringLiteral("Организации")}},
        {QStringLiteral("Описание"),
         {QStringLiteral("Параметры"), QStringLiteral("Р/С счета"), QStringLiteral("Договоры")}},
        {QStringLiteral("Отчеты"), {QStringLiteral("Платежный баланс")}}};
    for (int i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(bar->itemText(i), groups.at(i).first);
        EXPECT_EQ(bar->ItemCaptions(i), groups.at(i).second);
    }
    EXPECT_EQ(bar->Item(9)->text(), QStringLiteral("Организации"));
    EXPECT_EQ(bar->Item(1)->toolTip(), QStringLiteral("Направленные для выполнения"));
    EXPECT_EQ(bar->Item(3)->toolTip(), QStringLiteral("Бизнес-операции с клиентом"));
    EXPECT_EQ(monitor->SearchField()->toolTip(), QStringLiteral("Введите название для поиска"));
    EXPECT_EQ(monitor->findChild<QPushButton *>(QStringLiteral("btApply"))->toolTip(), QStringLiteral("Подставить"));

    // Each item shows its page.
    const QList<std::pair<int, int>> targets{
        {2, TFormCrmMonitor::pgMoney},     {3, TFormCrmMonitor::pgMonitor}, {4, TFormCrmMonitor::pgPeople},
        {9, TFormCrmMonitor::pgOrgs},      {5, TFormCrmMonitor::pgParams},  {6, TFormCrmMonitor::pgAccounts},
        {7, TFormCrmMonitor::pgContracts}, {8, TFormCrmMonitor::pgBalance}, {0, TFormCrmMonitor::pgContacts}};
    // Item 0 comes last, straight after the balance page, so its click has to change the page too.
    // Item 1 is left out of the table; it leads to the same page as item 0.
    for (const auto &[tag, page] : targets) {
        bar->Item(tag)->click();
        EXPECT_EQ(monitor->CurrentPage(), page) << tag;
    }
    // Failures the program reports without throwing are gathered in errors, so a click that went
    // wrong on the way still fails the test here.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, OpeningSetsTheFramesUpAndEmbedsTheLists)
{
    TFormCrmMonitor *monitor = OpenMonitor();
    EXPECT_TRUE(monitor->Params()->EditMode()) << "the administrator is the node's administrator";
    // For debts and money documents inserting is off. For accounts it is off as well, but comes on
    // once a counterparty is chosen, as the next test checks.
    EXPECT_FALSE(monitor->MoneyControl()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(monitor->MoneyDocs()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_TRUE(monitor->Accounts()->AutoCommit());
    EXPECT_TRUE(monitor->Contracts()->AutoCommit());
    EXPECT_TRUE(monitor->Contacts()->AutoCommit());
    EXPECT_TRUE(monitor->FlowMonitor()->IsReadOnly());
    // No counterparty is chosen yet, so there is nobody a new account or contract could belong to.
    EXPECT_FALSE(monitor->EditingEnabled());
    EXPECT_FALSE(monitor->Accounts()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(monitor->Contracts()->Action(QStringLiteral("aInsert"))->isEnabled());
    ASSERT_NE(monitor->OrgList(), nullptr);
    ASSERT_NE(monitor->PeopleList(), nullptr);
    // The two lists are forms in their own right. Here they must sit directly on their pages as
    // child widgets and not open as windows.
    EXPECT_EQ(monitor->OrgList()->parentWidget(), monitor->Pages()->widget(TFormCrmMonitor::pgOrgs));
    EXPECT_EQ(monitor->PeopleList()->parentWidget(), monitor->Pages()->widget(TFormCrmMonitor::pgPeople));
    EXPECT_FALSE(monitor->OrgList()->isWindow());
    // isVisibleTo asks whether the panel would show if the list itself were shown. isVisible would
    // be false anyway while another page is in front, and would prove nothing.
    EXPECT_FALSE(monitor->OrgList()->BottomPanel()->isVisibleTo(monitor->OrgList()));
    // The shipped bookmark file gives the job views.
    ASSERT_NE(monitor->Bookmarks(), nullptr);
    // One tab for each job view; side bar items 0 and 1 switch between them.
    QTabBar *tabs = monitor->Contacts()->TabSet();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("1. Входящие"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("2. Исходящие"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, TheCounterpartyFillsEveryFrameAndClearingEmptiesThem)
{
    TwoClients();
    TFormCrmMonitor *monitor = OpenMonitor();
    // There are five jobs in the database by now, yet without a counterparty the frame lists none.
    EXPECT_TRUE(Jobs(monitor).isEmpty());
    monitor->ChooseCounterparty(client);
    // Compared in capitals, so the check holds whether the field shows the name as it was entered
    // or in upper case.
    EXPECT_EQ(monitor->SearchField()->text().toUpper(), QStringLiteral("РОМАШКА"));
    EXPECT_TRUE(monitor->EditingEnabled());
    EXPECT_TRUE(monitor->Accounts()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(monitor->FlowMonitor()->IsReadOnly());
    EXPECT_EQ(monitor->FlowMonitor()->ObjectID(), client);
    EXPECT_EQ(monitor->Params()->OrgID(), client);
    // The incoming view: what is still to be done.
    EXPECT_EQ(Jobs(monitor), (QStringList{QStringLiteral("новое"), QStringLiteral("получено")}));
    // The outgoing view leaves the finished jobs out until "История" is on.
    monitor->SideBarClick(1);
    // Of the client's four jobs the new and received ones were in the incoming view; here the done
    // one is left, and the closed one stays hidden until the next step.
    EXPECT_EQ(Jobs(monitor), QStringList{QStringLiteral("выполнено")});
    monitor->Contacts()->MenuItemOf(QStringLiteral("pmHistory"))->trigger();
    EXPECT_TRUE(monitor->Contacts()->UseHistory());
    EXPECT_EQ(Jobs(monitor), (QStringList{QStringLiteral("выполнено"), QStringLiteral("завершено")}));
    // The history switch was turned on in the outgoing view. Back in the incoming view the list is
    // the same as before, so the switch brings neither done nor closed jobs into it.
    monitor->SideBarClick(0);
    EXPECT_EQ(Jobs(monitor), (QStringList{QStringLiteral("новое"), QStringLiteral("получено")}));

    // Д-72 is found through org_kontr_id. Д-73, which names the other organisation alone, must
    // stay out.
    EXPECT_EQ(Rows(monitor->Contracts(), QStringLiteral("NumContract")),
              (QStringList{QStringLiteral("Д-71"), QStringLiteral("Д-72")}))
        << "either side of the contract";
    EXPECT_EQ(Rows(monitor->MoneyControl(), QStringLiteral("NumDoc")), QStringList{QStringLiteral("С-81")});
    EXPECT_EQ(Rows(monitor->MoneyDocs(), QStringLiteral("ID")), QStringList{QStringLiteral("91")});
    EXPECT_EQ(Rows(monitor->Accounts(), QStringLiteral("BankAcc")),
              QStringList{QStringLiteral("BY00UNBS00000000000000000001")});

    // A row added behind the monitor shows after "Обновить".
    Direct(QStringLiteral("insert into money_control (money_control_id, org_id, num_doc, psum_account) "
                          "values (83, %1, 'С-83', 5)")
               .arg(IDToStr(client)));
    // The new debt is committed before the button is pressed. It has the client's org_id, so after
    // the refresh it joins С-81 without the counterparty being chosen again.
    session->Commit();
    monitor->findChild<QPushButton *>(QStringLiteral("btRefresh"))->click();
    EXPECT_EQ(Rows(monitor->MoneyControl(), QStringLiteral("NumDoc")),
              (QStringList{QStringLiteral("С-81"), QStringLiteral("С-83")}));

    // Clearing has to undo what choosing set up: the id, the name in the field, the editing state
    // and the rows of the frames.
    monitor->findChild<QPushButton *>(QStringLiteral("btClear"))->click();
    EXPECT_TRUE(monitor->Counterparty().isNull());
    EXPECT_TRUE(monitor->SearchField()->text().isEmpty());
    EXPECT_TRUE(monitor->FlowMonitor()->IsReadOnly());
    EXPECT_FALSE(monitor->EditingEnabled());
    EXPECT_FALSE(monitor->Accounts()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(monitor->Contracts()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_FALSE(monitor->Params()->Action(QStringLiteral("aInsert"))->isEnabled());
    EXPECT_TRUE(Jobs(monitor).isEmpty());
    // An empty result covers a closed dataset as well as an open one without rows, as Rows does
    // not tell them apart.
    EXPECT_TRUE(Rows(monitor->Contracts(), QStringLiteral("ID")).isEmpty());
    EXPECT_TRUE(Rows(monitor->MoneyControl(), QStringLiteral("ID")).isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, ATypedNameChoosesTheCounterparty)
{
    TwoClients();
    TFormCrmMonitor *monitor = OpenMonitor();
    // The name goes in as text and the Return key follows, as from the keyboard. The result is
    // checked by id and by the one job of that organisation, so picking the client by mistake
    // would fail.
    monitor->SearchField()->setText(QStringLiteral("Лютик"));
    monitor->SearchField()->setFocus();
    QTest::keyClick(monitor->SearchField(), Qt::Key_Return);
    EXPECT_EQ(monitor->Counterparty(), other);
    EXPECT_EQ(Jobs(monitor), QStringList{QStringLiteral("чужое")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, ApplyTakesTheCounterpartyFromThePageShown)
{
    TwoClients();
    TFormCrmMonitor *monitor = OpenMonitor();
    monitor->ChooseCounterparty(client);
    // A page without a counterparty of its own refreshes and keeps it.
    monitor->SideBarClick(7);
    monitor->ApplyClick();
    EXPECT_EQ(monitor->Counterparty(), client);

    // The organisations list gives its current row.
    monitor->SideBarClick(9);
    // "Применить" on this page reads the list's current row, so the test moves the grid's own
    // dataset and not a copy. It starts with First, because the cursor may stand anywhere.
    TFormBaseCxGrid *orgs = monitor->OrgList();
    TDataSet *rows = orgs->ListController().GridDataSet();
    ASSERT_TRUE(rows->Active());
    rows->First();
    while (!rows->Eof() && IDFromValue(rows->FieldByName(QStringLiteral("ID"))->AsVariant()) != other)
        rows->Next();
    // The loop also ends when the rows run out. Without this check the button would be tried with
    // no row of the other organisation under the cursor.
    ASSERT_FALSE(rows->Eof());
    monitor->ApplyClick();
    EXPECT_EQ(monitor->Counterparty(), other);
    EXPECT_EQ(monitor->SearchField()->text().toUpper(), QStringLiteral("ЛЮТИК"));
    EXPECT_EQ(Jobs(monitor), QStringList{QStringLiteral("чужое")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, ApplyOnTheMonitorPageFollowsTheLinesDocument)
{
    TwoClients();
    // Whichever process comes first will do, because its document class is overwritten below.
    const TObjectID processID = IDFromValue(Scalar(QStringLiteral("select first 1 id from flow_process_in")));
    const std::pair<TObjectID, TObjectID> made =
        OneObjectPattern(QStringLiteral("Оплата"), QStringLiteral("Платеж"), processID);
    const TObjectID pattern = made.first;
    const TObjectID placed = made.second;
    auto process = MakeOwned(TPDObject::CreateById<TpdProcessIn>(session, processID));
    // The class name tells what a line's document id refers to. With TpdFinMoneyDoc2, 91 is the
    // money document TwoClients inserted, while 99 matches none of the documents it made.
    process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
    process->Save();
    session->Commit();
    // Stores and commits one line of the client on the placed object and returns its id. The
    // argument is the document id, 0 for a line without a document. As the organisation is the
    // same each time, the three lines show together once the client is chosen.
    const auto line = [&](double doc) {
        auto stored = MakeOwned(New<TpdFlowMonitorLine>());
        stored->SetFlowPatternId(pattern);
        stored->SetFlowPatternObjectId(placed);
        stored->SetOrgID(client);
        stored->SetIdDoc(doc);
        stored->Save();
        session->Commit();
        return stored->GetID();
    };
    const TObjectID withoutDoc = line(0);
    const TObjectID vanished = line(99);
    const TObjectID payment = line(91);
    TFormCrmMonitor *monitor = OpenMonitor();
    monitor->ChooseCounterparty(client);
    monitor->SideBarClick(3);
    // Rows leaves the cursor at the end, so each case below places it with LocateID before
    // applying.
    ASSERT_EQ(Rows(monitor->FlowMonitor(), QStringLiteral("ID")).size(), 3);

    // A line without a document changes nothing.
    ASSERT_TRUE(monitor->FlowMonitor()->LocateID(withoutDoc));
    monitor->ApplyClick();
    EXPECT_EQ(monitor->Counterparty(), client);
    // A money document has no monitor organisation: the counterparty stays.
    ASSERT_TRUE(monitor->FlowMonitor()->LocateID(payment));
    monitor->ApplyClick();
    EXPECT_EQ(monitor->Counterparty(), client);
    // Checked before the failing case, which adds an error of its own; that case therefore has to
    // stay last.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // A document that no longer exists fails and keeps the counterparty.
    ASSERT_TRUE(monitor->FlowMonitor()->LocateID(vanished));
    // The press goes through the button, and the failure is expected as exactly one entry in
    // errors, not as an exception in the test.
    monitor->findChild<QPushButton *>(QStringLiteral("btApply"))->click();
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(monitor->Counterparty(), client);
}

TEST_F(CrmMonitor, TheParameterFilterShowsTheCounterpartysValuesAndDeleteClearsIt)
{
    TwoClients();
    auto param = MakeOwned(New<TpdOrgParams>());
    param->SetNameRus(QStringLiteral("Менеджер клиента"));
    param->Save();
    session->Commit();
    // The value refers to the parameter by id, so the parameter is stored and committed first. It
    // is given to the client alone, which makes the filtered list for the client one row long.
    Direct(QStringLiteral("insert into org_params_values (org_params_values_id, org_params_id, org_id, fvalue) "
                          "values (61, %1, %2, 'Петров')")
               .arg(IDToStr(param->GetID()), IDToStr(client)));
    TFormCrmMonitor *monitor = OpenMonitor();
    monitor->ChooseCounterparty(client);
    monitor->SideBarClick(5);
    monitor->SetParamFilter(param->GetID(), param->NameRus());
    EXPECT_EQ(monitor->ParamFilterField()->text(), QStringLiteral("Менеджер клиента"));
    EXPECT_EQ(monitor->Params()->OrgParamID(), param->GetID());
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(monitor->Params()->Rows(), nullptr);
    EXPECT_EQ(monitor->Params()->Rows()->RecordCount(), 1);
    // "Применить" on the page takes the row's organisation.
    monitor->ChooseCounterparty(other);
    // The frame is pointed at the client while the monitor still has the other organisation. After
    // applying, the client can have come from the frame's row alone.
    monitor->Params()->SetOrgID(client);
    monitor->Params()->RefreshExecute();
    monitor->ApplyClick();
    EXPECT_EQ(monitor->Counterparty(), client);

    // The key must clear the text and the parameter id together. Without a parameter the frame
    // lists no rows, although the client is still chosen.
    QTest::keyClick(monitor->ParamFilterField(), Qt::Key_Delete);
    EXPECT_TRUE(monitor->ParamFilterField()->text().isEmpty());
    EXPECT_TRUE(monitor->Params()->OrgParamID().isNull());
    EXPECT_EQ(monitor->Params()->Rows()->RecordCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, TheOrganisationFramesShowTheirColumns)
{
    // Created without a parent, so the unique_ptr is the sole owner. There is no monitor or
    // counterparty here either: the columns must come from the frames themselves.
    std::unique_ptr<TFrameFinContract> contracts(TFrameBasecxGrid::Create<TFrameFinContract>(nullptr));
    EXPECT_EQ(VisibleCaptions(contracts->Grid()).mid(0, 5),
              (QStringList{QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Название"),
                           QStringLiteral("Организация"), QStringLiteral("Контрагент")}));
    std::unique_ptr<TFrameMoneyControl> debts(TFrameBasecxGrid::Create<TFrameMoneyControl>(nullptr));
    EXPECT_TRUE(VisibleCaptions(debts->Grid()).contains(QStringLiteral("Остаток")));
    // Class objects are compared by address, so the frame has to return the very object that
    // Class() gives.
    EXPECT_EQ(contracts->GetPDObjectClass(), &TpdContract::Class());
    EXPECT_EQ(debts->GetPDObjectClass(), &TpdMoneyControl::Class());
}

TEST_F(CrmMonitor, NewAccountsAndContractsBelongToTheCounterparty)
{
    TwoClients();
    TFormCrmMonitor *monitor = OpenMonitor();
    // The other organisation has no account and two contracts by org_id, Д-72 and Д-73. The count
    // of 3 below is those two and the new one.
    monitor->ChooseCounterparty(other);
    monitor->SideBarClick(7);
    monitor->Contracts()->RunHandler(QStringLiteral("aInsert"));
    session->Commit();
    // Its own two and the new one.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from fin_contract where org_id = %1").arg(IDToStr(other))), 3);
    monitor->SideBarClick(6);
    monitor->Accounts()->aInsertExecute();
    // The account under the cursor has to be the one just inserted, since TwoClients made none for
    // this organisation.
    TpdOrgBankAcc *account = monitor->Accounts()->CurrentAccount();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->OrgId(), other);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, ANewJobFromTheJobsFrameIsTheCounterpartys)
{
    TwoClients();
    TFormCrmMonitor *monitor = OpenMonitor();
    monitor->ChooseCounterparty(other);
    // The second function opens the dialog and does not return until it closes; the first one
    // works on it in the meantime and has to close it, or the test would stay in the dialog.
    RunWithModal<TFormCrmJobDlg, bool>(
        [](TFormCrmJobDlg *dialog) {
            // An exception must not leave this function: it runs inside the dialog's event loop,
            // and Qt does not carry exceptions through that. It is recorded as a failure, and the
            // dialog is rejected so that the test can go on.
            try {
                dialog->Job()->SetDescription(QStringLiteral("новое по Лютику"));
                // Due no earlier than the job's own day.
                dialog->Job()->SetDatSpecified(dialog->Job()->Dat());
                dialog->btnOkClick();
            } catch (const Exception &error) {
                ADD_FAILURE() << error.message().toStdString();
                dialog->reject();
            }
        },
        [&] { return monitor->Contacts()->EditJob(emAdd); });
    // The one job from TwoClients and the one just entered.
    EXPECT_EQ(CountOf(QStringLiteral("select count(*) from crm_job where org_id = %1").arg(IDToStr(other))), 2);
    EXPECT_TRUE(Jobs(monitor).contains(QStringLiteral("новое по Лютику")));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrmMonitor, WithoutTheBookmarkFileTheJobsFrameListsEveryJob)
{
    TwoClients();
    // This has to come before the monitor is opened, which is when the missing file is noticed.
    ReadDataWithoutBookmarks();
    TFormCrmMonitor *monitor = OpenMonitor();
    EXPECT_EQ(monitor->Bookmarks(), nullptr);
    QTabBar *tabs = monitor->Contacts()->TabSet();
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Лист 1"));
    monitor->ChooseCounterparty(client);
    // All four statuses, the closed job included: without the views nothing narrows the list by
    // status, and the history switch is not needed.
    EXPECT_EQ(Jobs(monitor).size(), 4);
    monitor->SideBarClick(5);
    // With two views item 1 would pick the second tab. With a single tab the click still brings
    // the jobs page up from the parameters page, and the tab index stays at 0.
    monitor->SideBarClick(1);
    EXPECT_EQ(monitor->CurrentPage(), TFormCrmMonitor::pgContacts);
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(Jobs(monitor).size(), 4);
}

TEST_F(CrmMonitor, TheJobsFrameWithoutItsNodeSaysSo)
{
    TFrameCrmContacts frame;
    // The node is deleted and committed before the new login, so that the session after it starts
    // from a tree without the node.
    Direct(QStringLiteral("delete from tree where num = 20002"));
    session->Commit();
    LogIn(QStringLiteral("ADMINISTRATOR"));
    try {
        frame.EditJob(emAdd);
        // Reached when EditJob returns normally. ADD_FAILURE records the failure without throwing,
        // so the handler below cannot take it for the expected exception.
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Узел 20002 не найден"));
    }
}

TEST_F(CrmMonitor, TheFilterBarGetsTheOrganisationAndRefresh)
{
    QMainWindow window;
    auto *bar = window.addToolBar(QStringLiteral("Фильтр"));
    // The constant's name is "BAR_" and the title of the tool bar. With "1" the bar is shown, with
    // "0" it is hidden.
    SetUserConstStr(QStringLiteral("BAR_Фильтр"), QStringLiteral("1"));
    TKorvelBarFactory::Instance()->BuildBars(&window);
    // A widget counts as visible only while its window is shown. Without this the check for a
    // visible bar would fail, and the later one for a hidden bar would pass whatever the constant
    // said.
    window.show();
    ASSERT_NE(bar->findChild<QLabel *>(QStringLiteral("BarStaticCrmOrg")), nullptr);
    EXPECT_EQ(bar->findChild<QLabel *>(QStringLiteral("BarStaticCrmOrg"))->text(), QStringLiteral("Организация"));
    auto *refresh = bar->findChild<QAction *>(QStringLiteral("BarButtonCrmRefresh"));
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->text(), QStringLiteral("Обновить"));
    EXPECT_TRUE(bar->isVisible());
    refresh->trigger(); // no windows bar: nothing to refresh, no error
    // Built again, the bar keeps one of each and follows the constant.
    SetUserConstStr(QStringLiteral("BAR_Фильтр"), QStringLiteral("0"));
    // This second call finds the label already in place and must not add another; it also has to
    // read the constant anew, which is now "0".
    ShowBarCrm(&window);
    EXPECT_EQ(bar->findChildren<QLabel *>(QStringLiteral("BarStaticCrmOrg")).size(), 1);
    EXPECT_FALSE(bar->isVisible());
    // A main window without the bar gets nothing.
    QMainWindow bare;
    ShowBarCrm(&bare);
    EXPECT_TRUE(bare.findChildren<QLabel *>().isEmpty());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace
