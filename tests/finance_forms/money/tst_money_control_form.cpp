// "Баланс с организацией" on an embedded database with the shipped list
// definition: the organisation's records with its balance docked under
// them, the refresh handing the filter's organisation and account to the
// balance, the source document opened from a row, and the administrator's
// plain deletion.

#include "fin_forms_fixture.h"

#include "balance/fin_balance_frame.h"
#include "scripted_dialogs.h"
#include "list/list_filter_hook.h"
#include "list/list_services.h"
#include "money/fin_money_control.h"
#include "money/fin_money_control_form.h"
#include "model/flow_process.h"
#include "process/proc_operations.h"
#include "sql/sd_session.h"
#include "sql/sql_query.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>

namespace {

// The filter panel as the user left it: the organisation and the account.
class TFakeFilter : public IListFilterFrame
{
public:
    // Keeps a pointer to the fixture's map, not a copy: a test that reassigns `filter` changes
    // what an already open panel returns on the next call. The map therefore has to outlive the
    // panel.
    explicit TFakeFilter(QVariantMap *values) : m_values(values) {}
    QWidget *Widget() override { return &m_widget; }
    QString Condition() override
    {
        // An invalid or missing organisation gives an empty fragment, so the list is not narrowed
        // at all. The placeholder name has to match the ORGFILTER key of Params(), which supplies
        // the value for it.
        return m_values->value(QStringLiteral("ORGFILTER")).isValid() ? QStringLiteral(" and org_id = :ORGFILTER")
                                                                      : QString();
    }
    QVariantMap Params() override { return *m_values; }
    QString Description() override { return QString(); }
    void Prepare() override {}

private:
    QVariantMap *m_values;
    QWidget m_widget;
};

// The installed services, with the test's answers on administration.
class TAdminServices : public IListServices
{
public:
    // Wraps the services installed before the test without owning them. User name, owner filter,
    // toolbar and user values still come from `base`, which must stay alive while this object is
    // in use.
    explicit TAdminServices(IListServices *base) : m_base(base) {}
    QString CurrentUserName() override { return m_base->CurrentUserName(); }
    // Reads the public flag at call time, so a test can change the user's rights between two
    // actions without opening the form again.
    bool IsAdministrator() override { return admin; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *node) override { return m_base->OwnerFilter(node); }
    int ShowToolbar(TFormTreeNode *node) override { return m_base->ShowToolbar(node); }
    TListUserValues UserValues() override { return m_base->UserValues(); }
    bool admin = false;
    bool nodeAdmin = false;

private:
    IListServices *m_base;
};

// Turns a database error into a failure of the running test, so a broken statement behind a form
// cannot pass unnoticed.
class TPrintedErrors : public IDBErrorUI
{
public:
    void ShowDatabaseError(TSDSession *, const Exception &error) override
    {
        ADD_FAILURE() << error.message().toStdString();
    }
    void FatalDatabaseError(const QString &message) override { ADD_FAILURE() << message.toStdString(); }
};

class MoneyControlForm : public FinFormsTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the records below need its session. The service and filter
        // fakes are installed before a test can open a form.
        FinFormsTest::SetUp();
        // Taken before the replacement: the wrapper forwards to these services, and TearDown puts
        // them back.
        previousServices = &ListServices();
        services = std::make_unique<TAdminServices>(previousServices);
        SetListServices(services.get());
        SetUserDialogs(&dialogs);
        SetDBErrorUI(&dbErrors);
        previousFilter = ListFilterFrameFactory();
        // Called for a form that wants a filter panel. The panels it makes all look at the one
        // `filter` map of this fixture, so the form's own setup argument is ignored.
        SetListFilterFrameFactory([this](TFormBaseCxGrid *, const TListFilterFrameSetup &) {
            return std::make_unique<TFakeFilter>(&filter);
        });

        alfa.reset(NewOrg(QStringLiteral("Альфа")));
        beta.reset(NewOrg(QStringLiteral("Бета")));
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(QStringLiteral("S1"));
        process->SetName(QStringLiteral("Продажа"));
        process->Save();
        processId = process->GetID();
        // Contract 77 belongs to the first record. Its total of 500 is the figure the deletion
        // test later expects unchanged.
        Exec(QStringLiteral("insert into fin_contract (contract_id, num, psum_doc) values (77, 1, 500)"));
        // Three records cover the cases: one with a document, a process and a contract, one
        // without a process, and one of the other organisation that the initial filter must keep
        // out. The document numbers 501 to 503 differ so that a test can tell which record was
        // opened.
        withDoc = Record(alfa->GetID(), -100, 501, processId, TObjectID::fromInt(77));
        withoutProcess = Record(alfa->GetID(), -20, 502, TObjectID());
        ofBeta = Record(beta->GetID(), -30, 503, processId);
        // The account key is present but holds an invalid value, which is how the panel reports an
        // account that was not chosen.
        filter = {{QStringLiteral("ORGFILTER"), QVariant::fromValue(alfa->GetID())},
                  {QStringLiteral("BALARTFILTER"), QVariant()}};
    }

    void TearDown() override
    {
        // The fakes stay installed while the base tears down. They are withdrawn afterwards,
        // before the members of this fixture are destroyed, so no global pointer is left to a dead
        // object.
        FinFormsTest::TearDown();
        SetListFilterFrameFactory(previousFilter);
        SetUserDialogs(nullptr);
        SetDBErrorUI(nullptr);
        SetListServices(previousServices);
    }

    // Stores one record and returns its identifier; the object itself is released on return. `doc`
    // goes into IdAccount, the value the form later hands over as the document to open. A default
    // TObjectID for process or contract means the record has none.
    TObjectID Record(TObjectID org, double sum, qint64 doc, TObjectID process, TObjectID contract = TObjectID())
    {
        TFWPtr<TpdMoneyControl> record(New<TpdMoneyControl>());
        record->SetCurrencyId(TObjectID::fromInt(-933));
        record->SetPsumAccount(sum);
        record->SetOrgID(org);
        record->SetTypeDKFull(1);
        record->SetIdAccount(TObjectID::fromInt(doc));
        record->SetFlowProcessInId(process);
        record->SetContractId(contract);
        record->SetDocType(2);
        record->Save();
        return record->GetID();
    }

    // Runs a statement in the fixture's session and issues no commit of its own.
    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // The fields of a document operation that the tests compare. They are copied out during the
    // call because the operation is passed by reference and belongs to the form.
    struct TOpened
    {
        int kind;
        TObjectID document;
        TObjectID process;
        bool byIdentifier;
    };

    // The form, recording the document controllers it fills instead of
    // running them.
    TFormMoneyControl *OpenForm()
    {
        auto *form = Open<TFormMoneyControl>();
        form->resize(900, 700);
        form->RunDocumentOperation = [this](TProcOperationsDoc &op) {
            opened << TOpened{op.Kind, op.DocumentID, op.ProcessInID, op.ByIdentifier};
        };
        // The filter panel opens first; closing it loads the rows.
        form->ListController().ListEnabled = true;
        // Needs ListEnabled set just before. The operation hook is also in place by now, so
        // nothing the form does from here on can start a real document controller.
        form->RunAction(TFormBaseCxGrid::TListAction::Refresh, nullptr);
        return form;
    }

    // Moves the list's cursor to a record and tells whether it was found. The row actions work on
    // the current row, so tests call this before them, and again after reading a column.
    static bool Locate(TFormBaseCxGrid *form, TObjectID id) { return form->ListController().LocateID(IDToStr(id)); }

    QVariantMap filter;
    QList<TOpened> opened;
    ScriptedDialogs dialogs;
    TPrintedErrors dbErrors;
    IListServices *previousServices = nullptr;
    std::unique_ptr<TAdminServices> services;
    TListFilterFrameFactory previousFilter;
    TFWPtr<TpdOrg> alfa;
    TFWPtr<TpdOrg> beta;
    TObjectID processId;
    TObjectID withDoc;
    TObjectID withoutProcess;
    TObjectID ofBeta;
};

} // namespace

TEST_F(MoneyControlForm, TheOrganisationsRecordsWithItsBalanceUnderThem)
{
    TFormMoneyControl *form = OpenForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Баланс с организацией"));
    EXPECT_TRUE(form->ListController().SQLMode) << "rows come from the node's list definition";
    // The record of the second organisation is missing here because the filter still names the
    // first one. Sorting keeps the check independent of the list's own order.
    EXPECT_EQ(SortedColumn(form, QStringLiteral("ID")), QStringList({IDToStr(withDoc), IDToStr(withoutProcess)}));
    for (const auto action : {TFormBaseCxGrid::TListAction::Insert, TFormBaseCxGrid::TListAction::Delete,
                              TFormBaseCxGrid::TListAction::Copy}) {
        // The action must exist before its state can be read. It is expected to be both hidden and
        // disabled, since a hidden action that stays enabled could still be triggered.
        ASSERT_TRUE(form->ListAction(action));
        EXPECT_FALSE(form->ListAction(action)->isVisible());
        EXPECT_FALSE(form->ListAction(action)->isEnabled());
    }

    TFormFrameAdapterBalance *adapter = form->BalanceAdapter();
    ASSERT_TRUE(adapter);
    TFrameSprstdFinBalance *frame = adapter->BalanceFrame();
    ASSERT_TRUE(frame);
    // The balance is the second pane. value(1) gives 0 when there is no such pane, so a missing
    // pane fails the comparison instead of reading past the end.
    EXPECT_EQ(adapter->Splitter()->sizes().value(1), 100);
    ASSERT_TRUE(adapter->ShowDetailItem());
    // The balance is shown while the item that would switch it is hidden, so the user is not
    // offered a way to turn it off.
    EXPECT_FALSE(adapter->ShowDetailItem()->isVisible());
    EXPECT_TRUE(adapter->DetailShown());
    // The refresh in OpenForm has already handed the organisation over, with no further action by
    // the test.
    EXPECT_EQ(frame->OrgID, alfa->GetID());

    // The refresh reloads the rows and gives the balance the filter's values.
    filter = {{QStringLiteral("ORGFILTER"), QVariant::fromValue(beta->GetID())},
              {QStringLiteral("BALARTFILTER"), QVariant(QStringLiteral("12345"))}};
    // No new panel is needed: the existing one reads the reassigned map. The account arrives as
    // the text "12345" and must reach the balance as an identifier.
    form->RunAction(TFormBaseCxGrid::TListAction::Refresh, nullptr);
    EXPECT_EQ(Column(form, QStringLiteral("ID")), QStringList{IDToStr(ofBeta)});
    EXPECT_EQ(frame->OrgID, beta->GetID());
    EXPECT_EQ(frame->BalArtID, TObjectID::fromInt(12345));
    ASSERT_TRUE(frame->BalanceDataSet());
    EXPECT_FALSE(frame->BalanceDataSet()->IsEmpty()) << "the open debt of the organisation";
}

// "Form" views the source document; "Edit" edits it for an administrator
// of the node only; a record without a process opens nothing.
TEST_F(MoneyControlForm, FormAndEditOpenTheSourceDocument)
{
    TFormMoneyControl *form = OpenForm();
    ASSERT_TRUE(Locate(form, withDoc));
    form->RunAction(TFormBaseCxGrid::TListAction::Form, nullptr);
    form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    // General administration alone does not allow editing here: this third call still expects
    // pkView. The right on the node, set below, is what turns Edit into pkEdit, while Form keeps
    // viewing even then.
    services->admin = true;
    form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    services->admin = false;
    services->nodeAdmin = true;
    form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    form->RunAction(TFormBaseCxGrid::TListAction::Form, nullptr);
    ASSERT_EQ(opened.size(), 5);
    // In order of the calls: Form, Edit by a plain user, Edit by an administrator, Edit by a node
    // administrator, Form by a node administrator.
    const QList<int> kinds{pkView, pkView, pkView, pkEdit, pkView};
    for (int i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i].kind, kinds[i]) << i;
        EXPECT_EQ(opened[i].document, TObjectID::fromInt(501)) << i;
        EXPECT_EQ(opened[i].process, processId) << i;
        EXPECT_TRUE(opened[i].byIdentifier) << i;
    }

    ASSERT_TRUE(Locate(form, withoutProcess));
    // The node right is still on, so it is the absent process that stops both actions. The count
    // stays at the five operations recorded above.
    form->RunAction(TFormBaseCxGrid::TListAction::Edit, nullptr);
    form->RunAction(TFormBaseCxGrid::TListAction::Form, nullptr);
    EXPECT_EQ(opened.size(), 5);
}

// A detail row with a document and its process opens it: for editing by
// administrators and administrators of the node, else for viewing; rows
// without either open nothing.
TEST_F(MoneyControlForm, ADetailRowOpensItsDocument)
{
    TFormMoneyControl *form = OpenForm();
    ASSERT_TRUE(form->OnDetailDblClick);
    auto rows = session->CreateQuery();
    // rdb$database is Firebird's one-row system table, so each select yields one row. Row 0 has
    // document 601 and a process, row 1 has document 0 and a process, row 2 has document 602 and a
    // null process.
    session->ExecuteSQL(rows.get(),
                        QStringLiteral("select 601 as DOC_ID, %1 as FLOW_PROC_IN_ID from rdb$database union all "
                                       "select 0, %1 from rdb$database union all "
                                       "select 602, null from rdb$database")
                            .arg(IDToStr(processId)),
                        nullptr, nullptr);
    TGridView view;
    view.SetDataSet(rows.get());
    // The handler is called directly with a free-standing view, so the values it uses must come
    // from that view's dataset and the row number, not from the balance docked in the form.
    const auto click = [&](int row) { form->OnDetailDblClick(&view, row, 0); };
    click(0);
    services->admin = true;
    click(0);
    services->admin = false;
    services->nodeAdmin = true;
    click(0);
    click(1);
    click(2);
    ASSERT_EQ(opened.size(), 3);
    // Five clicks give three operations, all from row 0: a plain user views, an administrator
    // edits, a node administrator edits. Unlike the form's own Edit action, general administration
    // is enough here.
    const QList<int> kinds{pkView, pkEdit, pkEdit};
    for (int i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i].kind, kinds[i]) << i;
        EXPECT_EQ(opened[i].document, TObjectID::fromInt(601)) << i;
        EXPECT_EQ(opened[i].process, processId) << i;
    }
    view.SetDataSet(nullptr);
}

// The administrator's deletion asks with "no" preselected; "yes" deletes
// the record plainly, leaving its contract's total as it was.
TEST_F(MoneyControlForm, TheAdministratorsDeletionAsksAndDeletesPlainly)
{
    TFormMoneyControl *form = OpenForm();
    QMenu *admin = form->MainMenu()->findChild<QMenu *>(QStringLiteral("btAdmin"));
    ASSERT_TRUE(admin);
    // Looked up from the form by its object name, then checked against the menu's actions, which
    // proves that the item sits in the administrator's menu.
    QAction *item = form->findChild<QAction *>(QStringLiteral("btDeleteRecord"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(admin->actions().contains(item));
    EXPECT_EQ(item->text(), QStringLiteral("Удалить"));
    EXPECT_EQ(item->toolTip(), QStringLiteral("Удалить текущую запись"));

    ASSERT_TRUE(Locate(form, withDoc));
    const QString question = QStringLiteral("Вопрос: Удалить запись id=") + IDToStr(withDoc);
    // With "no" as the answer both records of the organisation stay in the list. The preselected
    // button is recorded apart from the answer, so the two are checked separately.
    dialogs.answers = {mrNo};
    item->trigger();
    EXPECT_EQ(dialogs.questions, QStringList{question});
    EXPECT_EQ(dialogs.defaults, QList<int>{mbNo});
    EXPECT_EQ(Column(form, QStringLiteral("ID")).size(), 2);

    // Reading the column moved the cursor.
    ASSERT_TRUE(Locate(form, withDoc));
    dialogs.answers = {mrYes};
    item->trigger();
    // The recorded questions add up over the test, so the second deletion leaves two equal
    // entries.
    EXPECT_EQ(dialogs.questions, QStringList({question, question}));
    EXPECT_EQ(Column(form, QStringLiteral("ID")), QStringList{IDToStr(withoutProcess)});
    // A deletion that had not been committed would come back here and the count below would be 1.
    session->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("money_control"), QStringLiteral("money_control_id = ") + IDToStr(withDoc)), 0)
        << "committed";
    // The deleted record pointed to contract 77, so a recalculation of the contract on deletion
    // would show in this total.
    EXPECT_EQ(Rows(QStringLiteral("fin_contract"), QStringLiteral("contract_id = 77 and psum_doc = 500")), 1);
}

TEST_F(MoneyControlForm, ANewDatabaseHasTheNode)
{
    // Number, form and name are required of the same row, so a node with the right number but
    // another form or title counts as 0.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 12071 and form = 'TFormMoneyControl' and "
                                                          "name = 'Баланс с организацией'")),
              1);
}
