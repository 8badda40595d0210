// The service desk's lists, journal and demand dialog on a new database:
// their nodes and process, the numbered lists and look-ups, the masked
// passwords, the refused duplicate task row, the object kinds and the demand
// dialog's drop-downs, groups and line look-ups.

#include "desk_fixture.h"
#include "desk_forms/dlk_book_forms.h"
#include "desk_forms/dlk_demand_forms.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "model/flow_process.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Opens the desk's lists and the demand dialog on records stored through the fixture's helpers,
// then compares grids, drop-downs and edits with what was stored. Lists are opened by number,
// which selects their filter. The demand dialog goes through OpenDemand, which commits the
// session, builds the edit parameters and keeps the form, parameters and edited object in members
// for the rest of the test. Tests call handlers directly, by triggering an action, emitting a
// signal or running an exit handler, and then read the bound object or the grid. TearDown destroys
// the dialogs before the base fixture shuts down.
class DeskFormsTest : public DeskTest
{
protected:
    void TearDown() override
    {
        // The dialogs were built on the fixture's session, so they go before the base teardown
        // runs.
        dialogs.clear();
        DeskTest::TearDown();
    }

    // The demand dialog opened on a stored demand as the journal opens it.
    TFormDlkDemandDocDlg *OpenDemand(TObjectID id, int mode = emEdit)
    {
        // Closes the transaction that stored the test's records before the dialog starts its own
        // work on the same session.
        session->Commit();
        auto params = std::make_unique<TParamsEdit>();
        params->EditObject = TPDObject::CreateById<TpdDlkDemandDoc>(session, id);
        params->EditMode = mode;
        params->Session = session;
        params->TreeNode = FormServices()->FindTreeNodeByNum(DlkDemandDocNum);
        // The cast is unchecked; it holds because the class handed to CreateWithParams is the
        // dialog's own.
        auto *dialog = static_cast<TFormDlkDemandDocDlg *>(
            TFormBaseDB::CreateWithParams(TFormDlkDemandDocDlg::Class(), params.get(), QStringLiteral("DEF"), session));
        // The unique_ptr in dialogs owns the form. If closing also deleted it, TearDown would
        // delete it a second time.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->SetTreeNode(params->TreeNode);
        dialog->OpenEditing();
        dialog->AfterOpenEditing();
        dialog->show();
        // The edited object is released with Free(), not delete, hence the custom deleter.
        // EditObject is read here, before params is moved away on the next statement.
        objects.push_back(
            std::unique_ptr<TPDObject, void (*)(TPDObject *)>(params->EditObject, [](TPDObject *o) { o->Free(); }));
        // Moving the unique_ptr keeps the parameters at the same address, so the pointer given to
        // CreateWithParams stays valid as long as the entry lives.
        dialogs.push_back({std::move(params), std::unique_ptr<QWidget>(dialog)});
        return dialog;
    }

    // Returns the texts in the order of the combo. A test that does not care about the order has
    // to sort them itself.
    static QStringList ComboTexts(QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }

    // One opened dialog with the parameters it was created from. Members are destroyed in reverse
    // order, so the form goes before the parameters it was given.
    struct TOpen
    {
        std::unique_ptr<TParamsEdit> params;
        std::unique_ptr<QWidget> form;
    };
    std::vector<TOpen> dialogs;
    // Edited objects, one for each OpenDemand call. They are released with the fixture object,
    // after TearDown has cleared the dialogs that edit them.
    std::vector<std::unique_ptr<TPDObject, void (*)(TPDObject *)>> objects;
};

// Checks the rows a new database brings against the classes compiled into the program: a node or
// process naming a form is of use only if that form's class can be found.
TEST_F(DeskFormsTest, NodesProcessAndFormsOfANewDatabase)
{
    // The first element fixes the list's type as a pair of int and const char *; the braces after
    // it convert to that.
    for (const auto &[num, form] : {std::pair{19000, "TFormDlkClientPdr"},
                                    {19001, "TFormDlkClientEmployes"},
                                    {19004, "TFormDlkClientEmployesTasks"},
                                    {19005, "TFormDlkDemandDoc"},
                                    {19009, "TFormDlkTypeObject"}}) {
        // Both columns are joined into one scalar, so one comparison covers them: node 19005 gives
        // "support|TFormDlkDemandDoc".
        EXPECT_EQ(Scalar(QStringLiteral("select dll || '|' || form from tree where num = %1").arg(num)).toString(),
                  QStringLiteral("support|") + QString::fromLatin1(form));
        EXPECT_NE(FindFormClass(QString::fromLatin1(form)), nullptr) << form;
    }
    EXPECT_NE(FindDocDialogForm(QStringLiteral("TFormDlkDemandDocDlg"), true), nullptr);
    EXPECT_EQ(Scalar(QStringLiteral("select pd_class || '|' || form || '|' || tree_num from flow_process_in"
                                    " where kod = 'DLK_DEMAND_DOC'"))
                  .toString(),
              QStringLiteral("TpdDlkDemandDoc|TFormDlkDemandDocDlg|19005"));
    // The constant keeps the process id as text, so the id is cast to an integer and then to
    // varchar for the join. If the two did not match, no row would come back and toInt() would
    // give 0.
    EXPECT_EQ(Scalar(QStringLiteral("select cast(p.id as integer) from flow_process_in p join constants c"
                                    " on c.fvalue = cast(cast(p.id as integer) as varchar(20))"
                                    " where c.kod = 'DLK_DEMAND_DOC_FLOW_PROC_ID'"))
                  .toInt(),
              -1900501);
    EXPECT_EQ(TFormDlkDemandDocDlg::Class().GetPackageName(), QStringLiteral("dlk_.bpl"));
    // Only the end of the revision string is compared, so whatever precedes the revision mark may
    // change freely.
    EXPECT_TRUE(TFormDlkDemandDocDlg::GetRevision().endsWith(QStringLiteral("$Revision:1.4$")));
    EXPECT_TRUE(TFormDlkClientEmployes::GetRevision().endsWith(QStringLiteral("$Revision:1.1$")));
}

// The number passed to Open selects the filter and what its value means: for client employees 1
// takes a department, 2 an organisation, 3 no value, and 4 a piece of the name.
TEST_F(DeskFormsTest, NumberedListsOfClientEmployeesAndDepartments)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID other = Org(QStringLiteral("Другой"));
    const TObjectID office = ClientPdr(org, QStringLiteral("Офис"));
    ClientPdr(other, QStringLiteral("Склад"));
    ClientEmployee(org, office, QStringLiteral("Петров П.П."));
    ClientEmployee(org, TObjectID(), QStringLiteral("Сидоров С.С."));
    const TObjectID admin = ClientEmployee(other, TObjectID(), QStringLiteral("Админов А.А."));
    {
        // The administrator flag is set on a reloaded record and committed; the block releases
        // that object before the lists are opened.
        auto loaded = MakeOwned(TPDObject::CreateById<TpdDlkClientEmployes>(session, admin));
        loaded->SetPrAdmin(1);
        loaded->Save();
        session->Commit();
    }
    // Opens a fresh list for each call and sorts the names, so the checks do not depend on the
    // list's own order.
    const auto names = [this](int number, const QVariant &filter) {
        return SortedColumn(Open<TFormDlkClientEmployes>(number, filter), QStringLiteral("FioUser"));
    };
    // The organisation's second employee has no department and so is missing here, but appears in
    // list 2 below.
    EXPECT_EQ(names(1, QVariant::fromValue(office)), QStringList{QStringLiteral("Петров П.П.")});
    EXPECT_EQ(names(2, QVariant::fromValue(org)),
              (QStringList{QStringLiteral("Петров П.П."), QStringLiteral("Сидоров С.С.")}));
    // List 3 gets an empty value and still returns one row of the three: the employee whose flag
    // was set above.
    EXPECT_EQ(names(3, QVariant()), QStringList{QStringLiteral("Админов А.А.")});
    // Four lower-case letters find a capitalised name, so the match ignores case and accepts part
    // of the name.
    EXPECT_EQ(names(4, QStringLiteral("петр")), QStringList{QStringLiteral("Петров П.П.")});
    EXPECT_EQ(SortedColumn(Open<TFormDlkClientPdr>(1, QVariant::fromValue(other)), QStringLiteral("Name")),
              QStringList{QStringLiteral("Склад")});
}

// The mask is a matter of which field a grid column is bound to, so the test watches the columns'
// FieldName as well as the texts they show.
TEST_F(DeskFormsTest, PasswordsAreMaskedUntilShown)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    Stored<TpdDlkClientEmployes>([&](TpdDlkClientEmployes *e) {
        e->SetOrgId(org);
        e->SetFioUser(QStringLiteral("Петров П.П."));
        e->SetUserPassC(QStringLiteral("secret-c"));
        e->SetUserPassWeb(QStringLiteral("secret-web"));
    });
    auto *list = Open<TFormDlkClientEmployes>();
    const QStringList shown = Column(list, QStringLiteral("UserPassCMask"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("********")});
    // While the passwords are hidden, no column may be bound to the real field, not even one that
    // is not visible.
    for (int i = 0; i < list->Grid()->ColumnCount(); ++i)
        EXPECT_NE(list->Grid()->Column(i).FieldName, QStringLiteral("UserPassC"));
    ASSERT_NE(list->ShowPasswordsAction(), nullptr);
    EXPECT_TRUE(list->ShowPasswordsAction()->isEnabled());
    list->ShowPasswordsAction()->trigger();
    EXPECT_EQ(Column(list, QStringLiteral("UserPassC")), QStringList{QStringLiteral("secret-c")});
    // The index is taken while the passwords are shown and used again after they are hidden, which
    // proves that the same column is rebound and not replaced by another.
    const int webColumn = list->Grid()->FindColumn(QStringLiteral("UserPassWeb"));
    ASSERT_GE(webColumn, 0);
    EXPECT_EQ(list->Grid()->Column(webColumn).FieldName, QStringLiteral("UserPassWeb"));
    // The action is a toggle: the second trigger brings the mask field back.
    list->ShowPasswordsAction()->trigger();
    EXPECT_EQ(list->Grid()->Column(webColumn).FieldName, QStringLiteral("UserPassWebMask"));
}

TEST_F(DeskFormsTest, TheTaskListRefusesADuplicateRow)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID office = ClientPdr(org, QStringLiteral("Офис"));
    const TObjectID employee = ClientEmployee(org, office, QStringLiteral("Петров П.П."));
    const TObjectID task = Task(QStringLiteral("Зарплата"), TObjectID());
    // This row is stored with a department, while the one appended below sets only the employee
    // and the task. That pair alone is enough for the refusal.
    TaskRow(employee, office, task);
    auto *list = Open<TFormDlkClientEmployesTasks>();
    TDataSet *data = list->ListController().GridDataSet();
    const int before = data->RecordCount();
    data->Append();
    data->FieldByName(QStringLiteral("DlkClientEmployesId"))->SetAsVariant(QVariant::fromValue(employee));
    data->FieldByName(QStringLiteral("TaskId"))->SetAsVariant(QVariant::fromValue(task));
    try {
        data->Post();
        // FAIL leaves the test function, so nothing below runs if the post goes through.
        FAIL() << "the duplicate was posted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Запись не уникальна"));
    }
    // Drops the refused row, which is still being edited, so that the next Append starts from the
    // stored rows only.
    data->Cancel();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from dlk_client_employes_task")).toInt(), 1);
    // Another task for the same person is accepted.
    data->Append();
    data->FieldByName(QStringLiteral("DlkClientEmployesId"))->SetAsVariant(QVariant::fromValue(employee));
    data->FieldByName(QStringLiteral("TaskId"))
        ->SetAsVariant(QVariant::fromValue(Task(QStringLiteral("Склад"), TObjectID())));
    data->Post();
    // The count grows by one, not two: the refused row left nothing behind in the data set.
    EXPECT_EQ(data->RecordCount(), before + 1);
}

TEST_F(DeskFormsTest, ObjectTypesChooseAmongTheEntryKinds)
{
    auto *list = Open<TFormDlkTypeObject>();
    const int column = list->Grid()->FindColumn(QStringLiteral("TypeDlkObjectIndex"));
    ASSERT_GE(column, 0);
    QStringList texts;
    // The texts are compared in order as well as by content, since the column stores the index of
    // a kind.
    for (const TGridLookupItem &item : list->Grid()->Column(column).Items)
        texts << item.Text;
    EXPECT_EQ(texts, FlowEntryKindNames());
    EXPECT_EQ(list->Grid()->Column(column).Caption, QStringLiteral("Тип"));
}

TEST_F(DeskFormsTest, TheDemandDialogFillsItsDropDownsAndLineLookups)
{
    // The drop-downs share one record class and are told apart by the table name. The two
    // priorities are stored against the alphabet, so the order expected below cannot come from the
    // order of entry.
    for (const auto &[kind, name] : {std::pair{DlkPriorityKind, "Срочно"},
                                     {DlkPriorityKind, "Обычно"},
                                     {DlkPartitionsKind, "Ошибка"},
                                     {DlkTypeWorkKind, "Консультация"}})
        Stored<TpdFormBaseNsi>([&](TpdFormBaseNsi *r) {
            r->SetTableName(QLatin1String(kind));
            r->SetName(QString::fromUtf8(name));
        });
    // Each of the last two records differs from the first in one value, the type or the tree
    // number, and must stay out of the states for that reason alone.
    for (const auto &[tree, type, name] : {std::tuple{19005, 0, "Отложена"}, {19005, 1, "Строка"}, {12061, 0, "Чужая"}})
        Stored<TpdCondition>([&](TpdCondition *c) {
            c->SetTreeNum(tree);
            c->SetName(QString::fromUtf8(name));
            c->TypeObject()->SetValueIndex(type);
        });
    // Employees of the own organisation: one working on 1 March, one hired
    // later; and one of another organisation.
    const TObjectID own = Org(QStringLiteral("Своя"));
    // The organisation constant is replaced, not added, so that one row with this code remains.
    Direct(QStringLiteral("delete from constants where kod = 'ORG'"));
    Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (-19005, 'ORG', 0, "
                          "'%1', 0)")
               .arg(own.toInt()));
    // The row was written with plain SQL, so the session's constants have to be loaded again
    // before GetOrgId() can return it.
    LoadSessionConstants(session);
    ASSERT_EQ(GetOrgId(), own);
    Employee(QStringLiteral("Чужой Ч.Ч."));
    for (const auto &[name, hired] : {std::pair{"Работник Р.Р.", Day(2026, 2, 1)}, {"Новичок Н.Н.", Day(2026, 3, 2)}})
        Stored<TpdEmployes>([&](TpdEmployes *e) {
            e->SetPeopleID(Person(QString::fromUtf8(name), own));
            e->SetTabNum(QString::fromUtf8(name).left(3));
            e->SetDatIn(hired);
        });
    // The demand's date lies between the two hire dates, so its line look-up offers the first
    // employee and leaves out the one hired a day after it.
    const TObjectID demandId = Stored<TpdDlkDemandDoc>([](TpdDlkDemandDoc *d) {
        d->SetDat(Day(2026, 3, 1));
        d->SetNum(1);
    });

    TFormDlkDemandDocDlg *dialog = OpenDemand(demandId);
    EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Заявка")));
    EXPECT_EQ(ComboTexts(dialog->PriorityEdit()), (QStringList{QStringLiteral("Обычно"), QStringLiteral("Срочно")}));
    EXPECT_EQ(ComboTexts(dialog->PartitionEdit()), QStringList{QStringLiteral("Ошибка")});
    QStringList states = ComboTexts(dialog->StateEdit());
    // Seeded and added states come mixed, so they are sorted to compare the set and not the order.
    states.sort();
    EXPECT_EQ(states, (QStringList{QStringLiteral("В работе"), QStringLiteral("Закрыта"), QStringLiteral("Новая"),
                                   QStringLiteral("Отложена")}))
        << "the demands' own record states, seeded and added";
    EXPECT_EQ(dialog->PriorityEdit()->placeholderText(), QStringLiteral("Выбрать"));
    // The demand has no priority yet. Qt shows a combo's placeholder only while the current index
    // is -1.
    EXPECT_EQ(dialog->PriorityEdit()->currentIndex(), -1);
    EXPECT_EQ(dialog->DateEdit()->parentWidget(), dialog->DemandGroup()) << "the date stands in the demand's group";
    ASSERT_EQ(dialog->Pages()->count(), 2);
    EXPECT_EQ(dialog->Pages()->tabText(0), QStringLiteral("Текст заявки"));
    EXPECT_EQ(dialog->Pages()->tabText(1), QStringLiteral("Выполнение"));
    EXPECT_TRUE(dialog->Pages()->widget(1)->isAncestorOf(dialog->Grid()));

    // Choosing a priority writes its record into the demand.
    dialog->PriorityEdit()->activated(1);
    EXPECT_EQ(QVariant::fromValue(dialog->Demand()->BaseNsiPriorityID()), dialog->PriorityEdit()->itemData(1));

    const int typeWork = dialog->Grid()->FindColumn(QStringLiteral("TypeWorkId"));
    ASSERT_GE(typeWork, 0);
    const TGridColumn types = dialog->Grid()->Column(typeWork);
    EXPECT_EQ(types.Kind, TGridColumnKind::Lookup);
    // Asserted, not expected, because the next check reads item 0.
    ASSERT_EQ(types.Items.size(), 1);
    EXPECT_EQ(types.Items.at(0).Text, QStringLiteral("Консультация"));
    EXPECT_EQ(types.ListCaptions,
              (QStringList{QStringLiteral("Тип"), QStringLiteral("Описание"), QStringLiteral("Код")}));
    const int employee = dialog->Grid()->FindColumn(QStringLiteral("EmployesId"));
    ASSERT_GE(employee, 0);
    QStringList employees;
    for (const TGridLookupItem &item : dialog->Grid()->Column(employee).Items)
        employees << item.Text;
    EXPECT_EQ(employees, QStringList{QStringLiteral("Работник Р.Р.")});
    EXPECT_EQ(dialog->Grid()->Column(employee).ListCaptions,
              (QStringList{QStringLiteral("Сотрудник"), QStringLiteral("Должность")}));
}

TEST_F(DeskFormsTest, PickingTheClientEmployeeFollowsTheDepartment)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID office = ClientPdr(org, QStringLiteral("Офис"));
    const TObjectID demandId = Stored<TpdDlkDemandDoc>([](TpdDlkDemandDoc *d) {
        d->SetDat(Day(2026, 3, 1));
        d->SetNum(2);
    });
    TFormDlkDemandDocDlg *dialog = OpenDemand(demandId);
    // Without a department every client employee is offered.
    EXPECT_EQ(dialog->ClientEmployeeEdit()->SelectPDListNum, 0);
    EXPECT_EQ(dialog->ClientEmployeeEdit()->SelectFieldRefresh(),
              QStringLiteral("DlkClientEmployes.FioUser;DlkClientPdr.Name"));
    // The department is set on the demand and not through an edit, so the pick has to be prepared
    // again before the employee editor can follow it.
    dialog->Demand()->SetDlkClientPdrId(office);
    dialog->PrepareClientEmployeePick();
    // List 0 offers everybody and list 1 filters by department. SelectPDListValue names the
    // demand's field that supplies the filter value.
    EXPECT_EQ(dialog->ClientEmployeeEdit()->SelectPDListNum, 1);
    EXPECT_EQ(dialog->ClientEmployeeEdit()->SelectPDListValue, QStringLiteral("DlkClientPdrId"));
    // The department editor is narrowed in the same way, through list 1 of the departments, which
    // takes an organisation.
    EXPECT_EQ(dialog->DepartmentEdit()->SelectPDListNum, 1);
    EXPECT_EQ(dialog->DepartmentEdit()->SelectPDListValue, QStringLiteral("OrgId"));
}

TEST_F(DeskFormsTest, TypedNamesAreLookedUpInTheirBooks)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID office = ClientPdr(org, QStringLiteral("Офис"));
    const TObjectID petrov = ClientEmployee(org, office, QStringLiteral("Петров П.П."));
    ClientEmployee(org, TObjectID(), QStringLiteral("Сидоров С.С."));
    const TObjectID demandId = Stored<TpdDlkDemandDoc>([](TpdDlkDemandDoc *d) {
        d->SetDat(Day(2026, 3, 1));
        d->SetNum(3);
    });
    TFormDlkDemandDocDlg *dialog = OpenDemand(demandId);
    // Types into an editor found by its object name and calls its exit handler directly, so no
    // focus change is needed. The ASSERT leaves only this lambda; the calling test goes on.
    const auto type = [dialog](const char *editor, const QString &text) {
        auto *edit = dialog->findChild<TqrbDBButtonEdit *>(QString::fromLatin1(editor));
        ASSERT_NE(edit, nullptr) << editor;
        edit->setText(text);
        edit->OnExit()(edit);
    };
    type("edOrgId", QStringLiteral("Клиент"));
    EXPECT_EQ(dialog->Demand()->OrgId(), org);
    // Part of the name in lower case is enough, as in list 4 of the client employees.
    type("edDlkClientEmployesId", QStringLiteral("петров"));
    EXPECT_EQ(dialog->Demand()->DlkClientEmployesId(), petrov);
    EXPECT_EQ(dialog->Demand()->DlkClientPdrId(), office) << "the department follows the employee";
    // A name nobody has leaves the reference as it was.
    type("edDlkClientEmployesId", QStringLiteral("Никто"));
    EXPECT_EQ(dialog->Demand()->DlkClientEmployesId(), petrov);
}

} // namespace
