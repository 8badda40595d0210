// The service desk's books and demands on a new database: what setting one
// property fills in, the sums of a demand's hours, the uniqueness of a
// client employee's task row, the key look-up of the object types and the
// named query files of the books.

#include "desk_fixture.h"
#include "model/flow_process.h"

#include <gtest/gtest.h>

namespace {

// One employee is linked to one task and the other to two, which are the two cases the demand has
// to tell apart.
TEST_F(DeskTest, TheDemandFollowsItsTaskAndClientEmployee)
{
    const TObjectID program = Program(QStringLiteral("Korvel"));
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID pdr = ClientPdr(org, QStringLiteral("Бухгалтерия"));
    const TObjectID one = ClientEmployee(org, pdr, QStringLiteral("Петров П.П."));
    const TObjectID two = ClientEmployee(org, TObjectID(), QStringLiteral("Сидоров С.С."));
    const TObjectID salary = Task(QStringLiteral("Зарплата"), program);
    const TObjectID stock = Task(QStringLiteral("Склад"), Program(QStringLiteral("Склад")));
    TaskRow(one, pdr, salary);
    TaskRow(two, TObjectID(), salary);
    TaskRow(two, TObjectID(), stock);

    auto demand = MakeOwned(New<TpdDlkDemandDoc>());
    // A different task is set beforehand, so the change to the linked one can be seen: the demand
    // goes from stock to salary.
    demand->SetTaskId(stock);
    // One linked task: the task and its program follow the employee.
    demand->SetDlkClientEmployesId(one);
    EXPECT_EQ(demand->DlkClientPdrId(), pdr);
    EXPECT_EQ(demand->TaskId(), salary);
    EXPECT_EQ(demand->FlowProgramId(), program);
    // Two linked tasks: the task stays; an employee without a department
    // clears the department.
    demand->SetDlkClientEmployesId(two);
    EXPECT_EQ(demand->DlkClientPdrId(), TObjectID());
    EXPECT_EQ(demand->TaskId(), salary);

    // Setting a planned value fills in the actual one: the 20th goes into the actual date, and 4.5
    // into the actual hours.
    demand->SetDatPlan(Day(2026, 3, 20));
    EXPECT_EQ(demand->DatFact(), Day(2026, 3, 20));
    demand->SetManHoursPlan(4.5);
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 4.5);

    // Loading sets nothing else: the stored values come back as they were.
    demand->SetDatFact(Day(2026, 3, 25));
    // The actual values now differ from the planned ones, 25 against 20 March and 2 against 4.5
    // hours. If loading went through the same follow-up as setting, the planned values would
    // overwrite them.
    demand->SetManHoursFact(2);
    demand->SetDat(Day(2026, 3, 10));
    demand->Save();
    session->Commit();
    auto loaded = MakeOwned(TPDObject::CreateById<TpdDlkDemandDoc>(session, demand->GetID()));
    EXPECT_EQ(loaded->DatPlan(), Day(2026, 3, 20));
    EXPECT_EQ(loaded->DatFact(), Day(2026, 3, 25));
    EXPECT_DOUBLE_EQ(loaded->ManHoursPlan(), 4.5);
    EXPECT_DOUBLE_EQ(loaded->ManHoursFact(), 2);
    EXPECT_EQ(loaded->DlkClientEmployesId(), two);
    EXPECT_EQ(loaded->TaskId(), salary);
}

// The row takes its program from the task and its department from the employee, but unlike the
// demand it keeps its department when the employee has none.
TEST_F(DeskTest, TheTaskRowFollowsItsTaskAndEmployee)
{
    const TObjectID program = Program(QStringLiteral("Korvel"));
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID pdr = ClientPdr(org, QStringLiteral("Склад"));
    const TObjectID other = ClientPdr(org, QStringLiteral("Офис"));
    auto row = MakeOwned(New<TpdDlkClientEmployesTasks>());
    row->SetTaskId(Task(QStringLiteral("Склад"), program));
    EXPECT_EQ(row->FlowProgramId(), program);
    // Set by hand first, so that it shows whether the next employee changes it.
    row->SetDlkClientPdrId(other);
    // An employee without a department leaves the row's as it is.
    row->SetDlkClientEmployesId(ClientEmployee(org, TObjectID(), QStringLiteral("Без отдела")));
    EXPECT_EQ(row->DlkClientPdrId(), other);
    row->SetDlkClientEmployesId(ClientEmployee(org, pdr, QStringLiteral("Кладовщик")));
    EXPECT_EQ(row->DlkClientPdrId(), pdr);
}

TEST_F(DeskTest, LineHoursSumIntoTheDemand)
{
    // The two lines are stored with 1 and 2 actual hours, hence the 3 expected below.
    auto demand = MakeOwned(StoredDemand({1, 2}));
    // The working date is set before the plans, because a line takes it as its own date when its
    // plan is entered.
    SetDateWork(Day(2026, 3, 18));
    TpdDlkDemandLine *first = Line(demand.get(), 0);
    TpdDlkDemandLine *second = Line(demand.get(), 1);
    // Entered on the new demand, the lines' hours were summed into it.
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 3);

    // The plans 3 and 5 add up to 8 in the demand. Each line's actual hours follow its plan, so
    // the demand's actual hours are 8 too.
    second->SetManHoursPlan(3);
    first->SetManHoursPlan(5);
    EXPECT_DOUBLE_EQ(first->ManHoursFact(), 5);
    EXPECT_EQ(first->Dat(), Day(2026, 3, 18));
    EXPECT_DOUBLE_EQ(demand->ManHoursPlan(), 8);
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 8) << "the demand's fact follows its plan";

    // A plan of 0 sets the line's fact to 0 and leaves the totals.
    first->SetManHoursPlan(0);
    // The first line falls to 0, yet the demand keeps 8 and does not drop to the 3 of the second
    // line.
    EXPECT_DOUBLE_EQ(first->ManHoursFact(), 0);
    EXPECT_DOUBLE_EQ(demand->ManHoursPlan(), 8);
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 8);

    // Actual hours other than 0 make the demand's the sum of the lines'.
    second->SetManHoursFact(1.5);
    // The first line's actual hours are 0 by now, so the sum is 0 + 1.5. The planned total is not
    // touched and stays at 8.
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 1.5);
    EXPECT_DOUBLE_EQ(demand->ManHoursPlan(), 8);

    second->SetDatPlan(Day(2026, 4, 1));
    EXPECT_EQ(second->DatFact(), Day(2026, 4, 1));
    // At this point the line has 3 planned and 1.5 actual hours.
    EXPECT_DOUBLE_EQ(second->ManHoursMax(), 3);
}

TEST_F(DeskTest, RecalcManHoursFactSumsTheLines)
{
    auto demand = MakeOwned(StoredDemand({1.25, 2.5, 0}));
    // A value that matches no sum is put in first, so the result can have come from the lines
    // alone: 1.25 + 2.5 + 0 = 3.75.
    demand->SetManHoursFact(100);
    demand->RecalcManHoursFact();
    EXPECT_DOUBLE_EQ(demand->ManHoursFact(), 3.75);

    auto empty = MakeOwned(StoredDemand({}));
    // Without lines there is nothing to add up: 0 and 3 stay as they are, while -2 is raised to 0.
    for (auto [before, after] : {std::pair{0.0, 0.0}, {3.0, 3.0}, {-2.0, 0.0}}) {
        empty->SetManHoursFact(before);
        empty->RecalcManHoursFact();
        EXPECT_DOUBLE_EQ(empty->ManHoursFact(), after) << before;
    }
}

TEST_F(DeskTest, LoginInfoComesFromTheOneMatchingTaskRow)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID employee = ClientEmployee(org, TObjectID(), QStringLiteral("Петров П.П."));
    const TObjectID task = Task(QStringLiteral("Зарплата"), TObjectID());
    TaskRow(employee, TObjectID(), task, QStringLiteral("petrov"));
    auto demand = MakeOwned(New<TpdDlkDemandDoc>());
    // The employee has one task row, so the task is filled in as well, and employee and task
    // together then lead to that row's login data.
    demand->SetDlkClientEmployesId(employee);
    EXPECT_EQ(demand->TaskId(), task);
    EXPECT_EQ(demand->LoginInfo(), QStringLiteral("petrov_base"));
    EXPECT_EQ(demand->LoginInfo1(), QStringLiteral("petrov"));
    EXPECT_EQ(demand->LoginInfo2(), QStringLiteral("petrov_pw"));

    // A second row for the same employee and task, in another department, makes the match
    // ambiguous, and all three values turn empty. The demand itself is not touched in between, so
    // the values have to be looked up when they are read.
    TaskRow(employee, ClientPdr(org, QStringLiteral("Офис")), task, QStringLiteral("second"));
    EXPECT_EQ(demand->LoginInfo(), QString());
    EXPECT_EQ(demand->LoginInfo1(), QString());
    EXPECT_EQ(demand->LoginInfo2(), QString());
}

// A row counts as a duplicate when person, department and task all match a stored one. The test
// starts from a full match and then changes one part at a time.
TEST_F(DeskTest, ATaskRowMustBeUnique)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID pdr = ClientPdr(org, QStringLiteral("Офис"));
    const TObjectID employee = ClientEmployee(org, pdr, QStringLiteral("Петров П.П."));
    const TObjectID task = Task(QStringLiteral("Зарплата"), TObjectID());
    const TObjectID stored = TaskRow(employee, pdr, task);

    // Turns the outcome into text: empty when the row is accepted, the exception's message when it
    // is refused.
    const auto check = [&](TpdDlkClientEmployesTasks *row) -> QString {
        try {
            row->CheckUnique();
            return QString();
        } catch (const Exception &error) {
            return error.message();
        }
    };
    auto same = MakeOwned(New<TpdDlkClientEmployesTasks>());
    same->SetDlkClientEmployesId(employee);
    same->SetTaskId(task);
    // The department was not set here; it came with the employee, and it is part of what makes the
    // row a duplicate.
    EXPECT_EQ(same->DlkClientPdrId(), pdr);
    EXPECT_EQ(check(same.get()), QStringLiteral("Запись не уникальна"));
    // The same person by name and organisation under another record.
    auto namesake = MakeOwned(New<TpdDlkClientEmployesTasks>());
    namesake->SetDlkClientEmployesId(ClientEmployee(org, pdr, QStringLiteral("Петров П.П.")));
    namesake->SetTaskId(task);
    EXPECT_EQ(check(namesake.get()), QStringLiteral("Запись не уникальна"));

    // A different task is enough to make the row unique. With the first task back, a different
    // department is enough too.
    same->SetTaskId(Task(QStringLiteral("Склад"), TObjectID()));
    EXPECT_EQ(check(same.get()), QString());
    same->SetTaskId(task);
    same->SetDlkClientPdrId(ClientPdr(org, QStringLiteral("Склад")));
    EXPECT_EQ(check(same.get()), QString());

    // Loaded from the table and changed in a field outside the comparison; its match there is its
    // own stored record.
    auto own = MakeOwned(TPDObject::CreateById<TpdDlkClientEmployesTasks>(session, stored));
    own->SetUserLogin(QStringLiteral("new"));
    EXPECT_EQ(check(own.get()), QString()) << "a row is no duplicate of itself";
}

TEST_F(DeskTest, ObjectTypesAreFoundByNameInAnyCase)
{
    const TObjectID form = Stored<TpdDlkTypeObject>([](TpdDlkTypeObject *t) {
        t->SetName(QStringLiteral("Отчётная форма"));
        t->SetManHours(2.5);
        t->TypeDlkObject()->SetValueIndex(fekPrint);
    });
    // The search fills an empty object: on success it carries the id and values of the stored
    // type, and the return value tells whether one was found.
    auto type = MakeOwned(New<TpdDlkTypeObject>());
    ASSERT_TRUE(type->LoadByKeyValue(QStringLiteral("ОТЧЁТНАЯ ФОРМА")));
    EXPECT_EQ(type->GetID(), form);
    EXPECT_DOUBLE_EQ(type->ManHours(), 2.5);
    EXPECT_EQ(type->TypeDlkObject()->ValueIndex(), int(fekPrint));
    EXPECT_EQ(type->TypeDlkObject()->Names(), FlowEntryKindNames());
    EXPECT_EQ(type->TypeDlkObject()->GetName(), QStringLiteral("Печатная форма"));
    auto none = MakeOwned(New<TpdDlkTypeObject>());
    // Quotes in the text are part of the name looked for, and no type has such a name.
    EXPECT_FALSE(none->LoadByKeyValue(QStringLiteral("' or 1=1 or name='")));
}

TEST_F(DeskTest, DemandsAreSelectedInTheWorkingPeriodAndDeletedWithTheirLines)
{
    // Two demands, one inside and one outside the period set below; the March one also has the two
    // lines whose deletion is checked at the end.
    auto march = MakeOwned(StoredDemand({1, 2}, Day(2026, 3, 10)));
    auto april = MakeOwned(StoredDemand({}, Day(2026, 4, 10)));
    EXPECT_EQ(march->GetLines()->GetCount(), 2);
    EXPECT_DOUBLE_EQ(Line(march.get(), 1)->ManHoursFact(), 2);
    // Asks the table directly, so it shows that the date reached the Dat_Zayavki column and not
    // just the object.
    EXPECT_EQ(SelectValue(static_cast<TSQLObjectBase *>(march->GetDMObject()),
                          QStringLiteral("select count(*) from dlk_demand_doc where dlk_demand_doc_id = :id"
                                         " and Dat_Zayavki = '10.03.2026'"),
                          {{QStringLiteral("id"), IDValue(march->GetID())}})
                  .toInt(),
              1);

    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    // The condition "0=0" holds for every row, so leaving out the April demand is the work of the
    // period alone.
    TFWPtr<TpdFlowDocDatNumList> inPeriod(
        TpdFlowDocDatNumList::CreateByWhere(session, QStringLiteral("0=0"), TpdDlkDemandDoc::Class()));
    ASSERT_EQ(inPeriod->GetCount(), 1);
    EXPECT_EQ(inPeriod->GetItem(0)->GetID(), march->GetID());

    // The id is kept aside, because the lines are still looked for by it after the demand is gone.
    const TObjectID id = march->GetID();
    march->Delete();
    session->Commit();
    // The query runs through the April demand's data object, as the March one has just been
    // deleted.
    EXPECT_FALSE(SelectValue(static_cast<TSQLObjectBase *>(april->GetDMObject()),
                             QStringLiteral("select count(*) from dlk_demand_line where dlk_demand_doc_id = :id"),
                             {{QStringLiteral("id"), IDValue(id)}})
                     .toInt());
}

TEST_F(DeskTest, NamedQueriesOfTheBooks)
{
    const TObjectID org = Org(QStringLiteral("Клиент"));
    const TObjectID pdr = ClientPdr(org, QStringLiteral("Офис"));
    const TObjectID petrov = ClientEmployee(org, pdr, QStringLiteral("Петров П.П."));
    ClientEmployee(org, TObjectID(), QStringLiteral("Сидоров С.С."));
    // Takes over the list it is given and frees it on return, so the calls below can pass a newly
    // created list directly.
    const auto names = [](TPDList *list) {
        TFWPtr<TPDList> owned(list);
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->GetDisplayText();
        return result;
    };
    EXPECT_EQ(names(TpdDlkClientEmployesList::CreateByPdr(session, pdr)), QStringList{QStringLiteral("Петров П.П.")});
    // The text is a piece from the middle of the surname, so the match cannot be on the beginning
    // of the name.
    EXPECT_EQ(names(TpdDlkClientEmployesList::CreateLikeName(session, QStringLiteral("идор"))),
              QStringList{QStringLiteral("Сидоров С.С.")});
    EXPECT_EQ(names(TpdDlkClientEmployesList::CreateLikeName(session, QStringLiteral("' OR 1=1 --"))), QStringList());
    Q_UNUSED(petrov);

    // Two entries of the priority kind and one of the work kind, so a list by kind has to give 2
    // and not 3.
    for (const char *kind : {DlkPriorityKind, DlkPriorityKind, DlkTypeWorkKind})
        Stored<TpdFormBaseNsi>([&](TpdFormBaseNsi *r) {
            r->SetTableName(QLatin1String(kind));
            r->SetName(QStringLiteral("Запись ") + QLatin1String(kind));
        });
    EXPECT_EQ(names(BaseNsiByTableName(session, QLatin1String(DlkPriorityKind))).size(), 2);
    // The whole text, quotes included, is compared as a table name and matches no entry.
    EXPECT_EQ(names(BaseNsiByTableName(session, QStringLiteral("' or 1=1 or ''='"))).size(), 0);
}

} // namespace
