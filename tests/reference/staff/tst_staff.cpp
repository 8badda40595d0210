// People, departments, employees, MOLs and non-working days on an embedded
// database: derived names, look-ups with bound values, the working-period
// and overlapping-period selections and the number checks.
#include "ref_fixture.h"

#include "staff/ref_employes.h"

#include "ref_test_dates.h"
#include "sql/sql_params.h"

namespace {

// Saves people, departments, employees and non-working periods through their mappers and checks
// which names, keys, look-ups and refusals come out. The New... helpers hand the caller an object
// that is saved but not committed, to be held in a TFWPtr or released with Free. A test commits
// its rows before it touches the same tables by Direct or from a second session, which work
// outside the test's own transaction. The working period is state of the session that the search
// by personnel number reads, so its tests set it first and TearDown blanks it.
class Staff : public RefTest
{
protected:
    void TearDown() override
    {
        // Both bounds are blanked before the base teardown, while the fixture is still whole.
        SetSessionValue(CacheDateWPeriodBegin, QString());
        SetSessionValue(CacheDateWPeriodEnd, QString());
        RefTest::TearDown();
    }

    // The user's working period as the session keeps it (an unset bound as
    // the empty date text).
    void SetWorkingPeriod(TDateTime begin, TDateTime end)
    {
        // A default TDateTime has the value 0 and so counts as unset, while Day(2026, 3, 1) is
        // above 0 and goes in as its date text. The look-up later reads that text back, so both
        // bounds have to go through DateToStr.
        SetSessionValue(CacheDateWPeriodBegin, begin.value() > 0 ? DateToStr(begin) : QString());
        SetSessionValue(CacheDateWPeriodEnd, end.value() > 0 ? DateToStr(end) : QString());
    }

    // The parts go through the setters, which build Name and NameTo on the way, so a person given
    // only a surname is saved with a name that ends in a space.
    TpdPeople *NewPerson(const QString &surname, const QString &first = QString(), const QString &second = QString())
    {
        auto *person = New<TpdPeople>();
        person->SetSurname(surname);
        person->SetFirstName(first);
        person->SetSecondName(second);
        person->Save();
        return person;
    }

    TpdPdr *NewPdr(const QString &name, int num)
    {
        auto *pdr = New<TpdPdr>();
        pdr->SetName(name);
        pdr->SetNum(num);
        pdr->Save();
        return pdr;
    }

    // With the defaults the employee has no dates, person or department and the MOL kind 0. Tests
    // pass {} to skip an argument in the middle, which gives the same empty value as the default.
    TpdEmployes *NewEmployee(const QString &tabNum, TDateTime in = TDateTime(), TDateTime out = TDateTime(),
                             TObjectID people = TObjectID(), TObjectID pdr = TObjectID(), int molKind = 0)
    {
        auto *employee = New<TpdEmployes>();
        employee->SetTabNum(tabNum);
        employee->SetDatIn(in);
        employee->SetDatOut(out);
        employee->SetPeopleID(people);
        employee->SetPdrID(pdr);
        // The kind is chosen by its position in the value list, the one MolKindNames() spells out,
        // and not by its text.
        employee->IsMol()->SetValueIndex(molKind);
        employee->Save();
        return employee;
    }

    // Consumes the list: the numbers are copied out, then the list is freed, so a caller can pass
    // a freshly created list straight in and must not use it afterwards. The result is sorted
    // because the tests compare which employees were selected, not the order the query gave them.
    template<class L>
    QStringList TabNums(L *list)
    {
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->GetItem(i)->TabNum();
        result.sort();
        list->Free();
        return result;
    }
};

} // namespace

TEST_F(Staff, TablesAgreeWithTheMappersAndTheNodesAreInTheTree)
{
    // An empty proposal list means that the table in the database needs no change to fit what the
    // mapper declares. The class name is printed because the loop would not otherwise tell which
    // mapper differs.
    for (const TPDClass *pdClass : {&TpdPeople::Class(), &TpdPdr::Class(), &TpdEmployes::Class(), &TpdMol::Class(),
                                    &TpdEmployesSalaryFrez::Class()})
        EXPECT_EQ(StructureProposals(*pdClass), QStringList()) << pdClass->ClassName().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num in (6038, 6002, 6039, 6003, 6062)")), 5);
    // The form is checked by its exact name, since the node carries it as text and a renamed form
    // class would not fail to compile here.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 6039 and form = 'TFormEmployesq'")), 1);
}

TEST_F(Staff, ShortAndFullNamesFollowTheNameParts)
{
    struct Case
    {
        const char *surname, *first, *second, *name, *nameTo;
    };
    // Name is the surname, a space, then the initials with dots; NameTo joins the three parts with
    // single spaces and trims nothing. An empty first name therefore leaves "Иванов " and, with no
    // patronymic, two spaces at the end of NameTo. In the row with a blank first name its first
    // character, a space, becomes the initial, and the patronymic gets no initial although NameTo
    // still has it: one joining space, two of the name and one more make the four before
    // "Петрович".
    const Case cases[] = {
        {"Иванов", "Иван", "Петрович", "Иванов И.П.", "Иванов Иван Петрович"},
        {"Иванов", "Иван", "", "Иванов И.", "Иванов Иван "},
        {"Иванов", "", "", "Иванов ", "Иванов  "},
        {"Иванов", "  ", "Петрович", "Иванов  .", "Иванов    Петрович"},
        // A first letter beyond the basic plane is one character of two code units.
        {"Ли", "\xF0\x9D\x94\x84x", "", "Ли \xF0\x9D\x94\x84.", "Ли \xF0\x9D\x94\x84x "},
    };
    for (const Case &c : cases) {
        // A new person for each row, so that no part or derived name is left from the row before.
        TFWPtr<TpdPeople> person(New<TpdPeople>());
        person->SetSurname(QString::fromUtf8(c.surname));
        person->SetFirstName(QString::fromUtf8(c.first));
        person->SetSecondName(QString::fromUtf8(c.second));
        EXPECT_EQ(person->Name(), QString::fromUtf8(c.name)) << c.surname << "|" << c.first << "|" << c.second;
        EXPECT_EQ(person->NameTo(), QString::fromUtf8(c.nameTo));
    }

    // Changing only the patronymic rewrites both names.
    TFWPtr<TpdPeople> person(NewPerson(QStringLiteral("Петрова"), QStringLiteral("Анна"), QStringLiteral("Ильинична")));
    person->SetSecondName(QStringLiteral("Олеговна"));
    EXPECT_EQ(person->Name(), QStringLiteral("Петрова А.О."));
    EXPECT_EQ(person->NameTo(), QStringLiteral("Петрова Анна Олеговна"));
    EXPECT_TRUE(person->GetModified());
}

TEST_F(Staff, LoadingAPersonKeepsTheStoredNamesAndSexHasItsName)
{
    TFWPtr<TpdPeople> person(NewPerson(QStringLiteral("Сидоров"), QStringLiteral("Олег"), QStringLiteral("Ильич")));
    // Both names are set after the parts and differ from what the parts give, "Сидоров О.И." and
    // "Сидоров Олег Ильич". If loading went through the rebuilding of the names, these texts would
    // be lost and the checks below would show it.
    person->SetName(QStringLiteral("Сидоров О. (ст.)"));
    person->SetNameTo(QStringLiteral("Сидорова Олега Ильича"));
    person->SetSex(1);
    person->Save();
    session->Commit();

    // A second session reads the person from the database instead of meeting the object the first
    // one holds, which is why the row had to be committed.
    TSDSession *other = OpenSession(QStringLiteral("BORIS"));
    TFWPtr<TpdPeople> loaded(TPDObject::CreateById<TpdPeople>(other, person->GetID()));
    EXPECT_EQ(loaded->Name(), QStringLiteral("Сидоров О. (ст.)"));
    EXPECT_EQ(loaded->NameTo(), QStringLiteral("Сидорова Олега Ильича"));
    // Filling the fields from a row must not count as an edit.
    EXPECT_FALSE(loaded->GetModified());
    EXPECT_EQ(loaded->SexName(), QStringLiteral("Жен."));
    loaded->SetSex(0);
    EXPECT_EQ(loaded->SexName(), QStringLiteral("Муж."));
    // Only 0 and 1 have a name here; 2 gives an empty text and no error.
    loaded->SetSex(2);
    EXPECT_EQ(loaded->SexName(), QString());
    EXPECT_EQ(loaded->GetDisplayText(), QStringLiteral("Сидоров О. (ст.)"));
}

TEST_F(Staff, APersonHeldAsAReferenceIsRepointedByTheKeyItsNameIsGiven)
{
    TFWPtr<TpdPeople> first(NewPerson(QStringLiteral("Первый")));
    // The codes matter: they are the keys by which a reference finds its person below.
    first->SetKod(QStringLiteral("P-1"));
    first->Save();
    TFWPtr<TpdPeople> second(NewPerson(QStringLiteral("Второй")));
    second->SetKod(QStringLiteral("P-2"));
    second->Save();

    TFWPtr<TpdEmployes> employee(New<TpdEmployes>());
    employee->SetPeopleID(first->GetID());
    ASSERT_EQ(employee->Name(), QStringLiteral("Первый "));
    // Given to a person reached through the employee, this text is taken as a key and not as a new
    // name. "P-2" is the code of the second person, so the employee's PeopleID moves there and the
    // name read afterwards is that person's.
    employee->People()->SetName(QStringLiteral("P-2"));
    EXPECT_EQ(employee->PeopleID(), second->GetID());
    EXPECT_EQ(employee->Name(), QStringLiteral("Второй "));
    EXPECT_TRUE(employee->GetModified());

    // Its name parts edited, a referenced person stays the same person.
    employee->People()->SetFirstName(QStringLiteral("Пётр"));
    EXPECT_EQ(employee->PeopleID(), second->GetID());
    EXPECT_EQ(employee->Name(), QStringLiteral("Второй П."));
}

TEST_F(Staff, DepartmentsAreFoundByNameAndNumberWithBoundValues)
{
    TFWPtr<TpdPdr> shop(NewPdr(QStringLiteral("Магазин О'Брайен"), 7));
    // A second department makes the look-ups choose, so that one which took the first row it met
    // would be noticed.
    NewPdr(QStringLiteral("Склад"), 8)->Free();

    // Outer spaces and letter case are ignored, and the apostrophe is part of the value, not the
    // end of a text in the query.
    TFWPtr<TpdPdr> byName(TpdPdr::CreateByName(session, QStringLiteral("  магазин о'брайен ")));
    EXPECT_EQ(byName->GetID(), shop->GetID());
    TFWPtr<TpdPdr> none(TpdPdr::CreateByName(session, QStringLiteral("Нет такого")));
    // A name that is not found gives an object with a null identifier, not a null pointer, so
    // callers have to test the identifier.
    EXPECT_TRUE(none->GetID().isNull());

    TFWPtr<TpdPdr> byNum(New<TpdPdr>());
    EXPECT_TRUE(byNum->LoadByNum(QStringLiteral("7")));
    EXPECT_EQ(byNum->GetID(), shop->GetID());
    // The number comes as text. One that only starts with 7 must not match department 7, and the
    // quote in it must not reach the query as syntax.
    EXPECT_FALSE(byNum->LoadByNum(QStringLiteral("7'; --")));
    // The key of a department is its number, so its name finds nothing here although a department
    // of that name exists.
    EXPECT_FALSE(byNum->LoadByKeyValue(QStringLiteral("склад")));
    EXPECT_TRUE(byNum->LoadByKeyValue(8));
    EXPECT_EQ(byNum->Name(), QStringLiteral("Склад"));
    // The key comes back as an integer even though LoadByNum also takes it as text.
    EXPECT_EQ(byNum->GetKeyValue(), QVariant(qint32(8)));

    QString caption;
    ASSERT_TRUE(shop->GetPropertyCaption(QStringLiteral("num"), caption));
    EXPECT_EQ(caption, QStringLiteral("Номер"));
}

TEST_F(Staff, ADepartmentNumberMustBeUniqueButNeverClashesWithItself)
{
    TFWPtr<TpdPdr> first(NewPdr(QStringLiteral("Первый"), 1));
    // The department is already stored with number 1, so the check has to leave out its own row or
    // a second save would be refused.
    EXPECT_NO_THROW(first->CheckNumUnique());
    TFWPtr<TpdPdr> second(New<TpdPdr>());
    second->SetName(QStringLiteral("Второй"));
    second->SetNum(1);
    // Caught by hand because the text is compared as well as the fact of the exception;
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        second->CheckNumUnique();
        ADD_FAILURE() << "a number another department has";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Запись не уникальна."));
    }
    // The second department is still unsaved, so the check compares the number in the object with
    // the stored rows: 1 is taken by the first one, 2 is free.
    second->SetNum(2);
    EXPECT_NO_THROW(second->CheckNumUnique());
}

TEST_F(Staff, ThePersonnelNumberIsTheKeyAndSetsTheCode)
{
    // The quote in the number makes the look-ups below depend on the value being bound and not
    // pasted into the query.
    TFWPtr<TpdEmployes> employee(NewEmployee(QStringLiteral("0'7")));
    EXPECT_EQ(employee->Kod(), QStringLiteral("0'7"));
    EXPECT_EQ(employee->GetKeyValue(), QVariant(QStringLiteral("0'7")));
    // Without a person the name part is empty, and the text starts with the separating space.
    EXPECT_EQ(employee->GetDisplayText(), QStringLiteral(" таб. номер 0'7"));
    // The only row with this number is the employee's own, which does not count as a duplicate.
    EXPECT_FALSE(employee->TabNumExists());

    TFWPtr<TpdPeople> person(NewPerson(QStringLiteral("Орлов"), QStringLiteral("Юрий")));
    TFWPtr<TpdPdr> pdr(NewPdr(QStringLiteral("Цех"), 3));
    employee->SetPeopleID(person->GetID());
    employee->SetPdrID(pdr->GetID());
    EXPECT_EQ(employee->GetDisplayText(), QStringLiteral("Орлов Ю. таб. номер 0'7"));
    EXPECT_EQ(employee->PdrName(), QStringLiteral("Цех"));
    EXPECT_EQ(employee->PostName(), QString());
    employee->Save();

    TFWPtr<TpdEmployes> twin(New<TpdEmployes>());
    twin->SetTabNum(QStringLiteral("0'7"));
    // The twin is not stored yet and finds the first employee's row. After its Save the first one
    // finds the twin in turn, so the result depends on the stored rows at the moment of the call.
    EXPECT_TRUE(twin->TabNumExists()) << "the mapper accepts it; the list form asks";
    twin->Save();
    EXPECT_TRUE(employee->TabNumExists());
}

TEST_F(Staff, TheWorkingPeriodConditionDropsTheComparisonsOfAnAbsentBound)
{
    // The two flags say whether the begin and the end are set. With neither, the condition is an
    // empty text, so the caller has to leave out the joining "and" as well.
    EXPECT_EQ(WorkingPeriodCondition(false, false), QString());
    // Where a bound is absent its placeholder must be absent too, since no value would be bound to
    // it. For an employee without a leaving date this reduces the test to "(dat_out is null)",
    // true whatever the day of hiring.
    EXPECT_EQ(WorkingPeriodCondition(true, false),
              QStringLiteral("((dat_in is null and dat_out is null) or (dat_in is null and dat_out >= :period_begin) "
                             "or (dat_out is null) or (dat_out >= :period_begin))"));
    EXPECT_EQ(WorkingPeriodCondition(false, true),
              QStringLiteral("((dat_in is null and dat_out is null) or (dat_in is null) "
                             "or (dat_out is null and dat_in <= :period_end) or (dat_in <= :period_end))"));
}

TEST_F(Staff, AnEmployeeIsFoundByNumberWhenEmployedSomeTimeInTheWorkingPeriod)
{
    const TDateTime none;
    struct Case
    {
        const char *tabNum;
        TDateTime in, out;
        bool found; // in the period March 2026
    };
    // Both ends of the period count as inside. Leaving on 1 March or being hired on 31 March is
    // enough to be found, while leaving on 28 February or being hired on 1 April is not. An empty
    // date leaves that side open.
    const Case cases[] = {
        {"open", none, none, true},
        {"left-before", none, Day(2026, 2, 28), false},
        {"left-in", none, Day(2026, 3, 1), true},
        {"hired-after", Day(2026, 4, 1), none, false},
        {"hired-on-last", Day(2026, 3, 31), none, true},
        {"inside", Day(2025, 1, 1), Day(2026, 3, 15), true},
        {"over", Day(2025, 1, 1), Day(2027, 1, 1), true},
        {"before", Day(2025, 1, 1), Day(2026, 1, 1), false},
        {"after", Day(2026, 5, 1), Day(2027, 1, 1), false},
    };
    for (const Case &c : cases)
        NewEmployee(QString::fromUtf8(c.tabNum), c.in, c.out)->Free();

    // Turns the null identifier of an object that was not found into a plain false, and frees the
    // object on the way out.
    const auto found = [&](const char *tabNum, bool onlyWorking) {
        TFWPtr<TpdEmployes> employee(TpdEmployes::CreateByTabNum(session, QString::fromUtf8(tabNum), onlyWorking));
        return !employee->GetID().isNull();
    };
    SetWorkingPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    for (const Case &c : cases) {
        EXPECT_EQ(found(c.tabNum, true), c.found) << c.tabNum;
        // With the flag off the period set above has no effect, even for those who left before it.
        EXPECT_TRUE(found(c.tabNum, false)) << c.tabNum;
    }
    // Without a working period the flag changes nothing.
    SetWorkingPeriod(TDateTime(), TDateTime());
    for (const Case &c : cases)
        EXPECT_TRUE(found(c.tabNum, true)) << c.tabNum;
    // Only the start set: who left before it is out, who is hired later is in.
    SetWorkingPeriod(Day(2026, 3, 1), TDateTime());
    EXPECT_FALSE(found("left-before", true));
    // This employee is hired on 1 May 2026 and leaves on 1 January 2027. With no end to compare
    // the hiring day with, leaving after 1 March is all that is asked.
    EXPECT_TRUE(found("after", true));

    // The same search can build a TpdMol; the type argument decides the class of the object
    // returned.
    TFWPtr<TpdMol> mol(TpdEmployes::CreateByTabNum<TpdMol>(session, QStringLiteral("open"), true));
    EXPECT_FALSE(mol->GetID().isNull());
    TFWPtr<TpdEmployes> missing(TpdEmployes::CreateByTabNum(session, QStringLiteral("nobody"), false));
    EXPECT_TRUE(missing->GetID().isNull());
    // The sought number is not copied into the empty object, so it cannot pass for a found one.
    EXPECT_TRUE(missing->TabNum().isEmpty());
}

TEST_F(Staff, MolListsTakeEveryEmployeeTheProgramSavedByDepartmentAndPost)
{
    TFWPtr<TpdPdr> shop(NewPdr(QStringLiteral("Магазин"), 1));
    TFWPtr<TpdPdr> store(NewPdr(QStringLiteral("Склад"), 2));
    // Kind 0 is saved as a value like the others, so this employee belongs to the MOL lists below.
    NewEmployee(QStringLiteral("no-kind"), {}, {}, {}, shop->GetID(), 0)->Free();
    NewEmployee(QStringLiteral("cash"), {}, {}, {}, shop->GetID(), 2)->Free();
    TFWPtr<TpdEmployes> goods(NewEmployee(QStringLiteral("goods"), {}, {}, {}, store->GetID(), 3));
    auto *post = New<TpdPost>();
    post->SetName(QStringLiteral("Кладовщик"));
    post->Save();
    goods->SetPostID(post->GetID());
    goods->Save();
    session->Commit();
    // A row loaded from elsewhere, without a MOL kind.
    Direct(QStringLiteral("insert into employes (id, tabnum, pdr_id) values (999, 'foreign', %1)")
               .arg(shop->GetID().toInt()));

    // The row inserted directly is left out here but counted by CreateAllEmployes, which gives 4
    // instead of 3.
    EXPECT_EQ(TabNums(TpdEmployesList::CreateMol(session)),
              (QStringList{QStringLiteral("cash"), QStringLiteral("goods"), QStringLiteral("no-kind")}));
    EXPECT_EQ(TabNums(TpdEmployesList::CreateAllEmployes(session)).size(), 4);
    EXPECT_EQ(TabNums(TpdEmployesList::CreateMolByPdr(session, shop->GetID())),
              (QStringList{QStringLiteral("cash"), QStringLiteral("no-kind")}));
    // A null department lifts the limit instead of matching employees without one, so the three
    // saved employees of both departments come back.
    EXPECT_EQ(TabNums(TpdEmployesList::CreateMolByPdr(session, TObjectID())).size(), 3);
    EXPECT_EQ(TabNums(TpdEmployesList::CreateMolByPdrPost(session, store->GetID(), post->GetID())),
              QStringList{QStringLiteral("goods")});

    // The type argument changes the list class and with it the class of the items; the rows chosen
    // stay the same. The count is asserted because the next lines take item 0.
    TpdMolList *mols = TpdEmployesList::CreateMol<TpdMolList>(session);
    ASSERT_EQ(mols->GetCount(), 3);
    EXPECT_EQ(&mols->GetItem(0)->GetClass(), &TpdMol::Class());
    EXPECT_EQ(mols->GetItem(0)->IsMol()->Names(), MolKindNames());
    mols->Free();
    post->Free();
}

TEST_F(Staff, EmployeesOfAnOrganisationAreThoseWithItsSalaryRecords)
{
    // The salary module's table, as far as this selection reads it.
    Direct(QStringLiteral("create table employes_salary (employes_salary_id numeric(18,0) not null primary key, "
                          "employes_id numeric(18,0), org_id numeric(18,0))"));
    TFWPtr<TpdOrg> org(New<TpdOrg>());
    org->SetName(QStringLiteral("Альфа"));
    org->Save();
    TFWPtr<TpdEmployes> paid(NewEmployee(QStringLiteral("paid")));
    NewEmployee(QStringLiteral("unpaid"))->Free();
    session->Commit();
    Direct(QStringLiteral("insert into employes_salary values (1, %1, %2)")
               .arg(paid->GetID().toInt())
               .arg(org->GetID().toInt()));
    // A second record for the same pair: the employee must still come back once, which a plain
    // join to this table would not give.
    Direct(QStringLiteral("insert into employes_salary values (2, %1, %2)")
               .arg(paid->GetID().toInt())
               .arg(org->GetID().toInt()));

    EXPECT_EQ(TabNums(TpdEmployesList::CreateBySalaryOrg(session, org->GetID())), QStringList{QStringLiteral("paid")});
    EXPECT_EQ(TabNums(TpdEmployesList::CreateBySalaryOrg(session, TObjectID::fromInt(12345))), QStringList());
}

TEST_F(Staff, NonWorkingPeriodsOverlappingTheDaysAreFoundAlsoWhenTheyCoverThemWhole)
{
    TFWPtr<TpdEmployes> employee(NewEmployee(QStringLiteral("1")));
    TFWPtr<TpdEmployes> other(NewEmployee(QStringLiteral("2")));
    struct Case
    {
        const char *info;
        TObjectID employee;
        TDateTime begin, end;
        bool found; // for the employee in March 2026
    };
    // A period overlaps March when it begins by 31 March and ends on 1 March or later. "covers"
    // runs from 20 February to 10 April, so neither of its ends lies in March, and a test for an
    // end inside the days would miss it. A null employee stands for all of them, but "after" shows
    // that the dates still apply to such a period.
    const Case cases[] = {
        {"covers", employee->GetID(), Day(2026, 2, 20), Day(2026, 4, 10), true},
        {"begins-in", employee->GetID(), Day(2026, 3, 31), Day(2026, 4, 10), true},
        {"ends-in", employee->GetID(), Day(2026, 2, 1), Day(2026, 3, 1), true},
        {"all-employees", TObjectID(), Day(2026, 3, 8), Day(2026, 3, 8), true},
        {"before", employee->GetID(), Day(2026, 2, 1), Day(2026, 2, 28), false},
        {"after", TObjectID(), Day(2026, 4, 1), Day(2026, 4, 2), false},
        {"other-employee", other->GetID(), Day(2026, 3, 1), Day(2026, 3, 31), false},
    };
    for (const Case &c : cases) {
        auto *period = New<TpdEmployesSalaryFrez>();
        period->SetEmployesId(c.employee);
        period->SetDatBeg(c.begin);
        period->SetDatEnd(c.end);
        period->SetInfo(QString::fromUtf8(c.info));
        period->Save();
        period->Free();
    }
    TpdEmployesSalaryFrezList *list = TpdEmployesSalaryFrezList::CreateByEmployeePeriod(
        session, employee->GetID(), Day(2026, 3, 1), Day(2026, 3, 31));
    QStringList found;
    for (int i = 0; i < list->GetCount(); ++i)
        found << list->GetItem(i)->Info();
    list->Free();
    found.sort();
    // The expected texts come from the flags of the table, so a new case needs no change here.
    // Both lists are sorted, which leaves the order of the selection open.
    QStringList expected;
    for (const Case &c : cases)
        if (c.found)
            expected << QString::fromUtf8(c.info);
    expected.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(Staff, QueryFilesReturnRowsOfTheirTablesWithNamesBoundWhole)
{
    TFWPtr<TpdOrg> org(New<TpdOrg>());
    org->SetName(QStringLiteral("Бета"));
    org->Save();
    TFWPtr<TpdPeople> obrien(NewPerson(QStringLiteral("О'Брайен"), QStringLiteral("Шон")));
    obrien->SetOrgID(org->GetID());
    obrien->Save();
    NewPerson(QStringLiteral("Другой"))->Free();
    TFWPtr<TpdPdr> pdr(NewPdr(QStringLiteral("Отдел Д'Арк"), 4));
    TFWPtr<TpdEmployes> employee(NewEmployee(QStringLiteral("42"), {}, {}, obrien->GetID(), pdr->GetID(), 2));

    // Runs a packed query by the class and its name and returns the identifiers. The variables go
    // in twice, as the parallel lists of values and names and as bound parameters, so all three
    // are filled in one loop to stay in step. The identifiers are copied before the list is freed.
    const auto run = [&](const TPDClass &pdClass, const QString &query, const QVariantMap &vars) {
        QVariantList values;
        QVariantList names;
        TSQLParams params;
        for (auto it = vars.begin(); it != vars.end(); ++it) {
            names << it.key();
            values << it.value();
            params.SetValue(it.key(), it.value());
        }
        TPDList *list = TPDList::CreateBySQLFile(session, &pdClass, values, names, query, &params);
        QList<TObjectID> ids;
        for (int i = 0; i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID();
        list->Free();
        return ids;
    };
    const QVariant orgId = IDValue(org->GetID());
    const QList<TObjectID> person{obrien->GetID()};
    EXPECT_EQ(run(TpdPeople::Class(), QStringLiteral("CreateLikeName"),
                  {{QStringLiteral("aName"), QStringLiteral("О'БРАЙ")}, {QStringLiteral("OrgID"), orgId}}),
              person);
    // Organisation 0 means no limit by organisation. A lone apostrophe is a proper search text and
    // matches only the name that has one.
    EXPECT_EQ(run(TpdPeople::Class(), QStringLiteral("CreateLikeName"),
                  {{QStringLiteral("aName"), QStringLiteral("'")}, {QStringLiteral("OrgID"), 0}}),
              person);
    EXPECT_EQ(run(TpdPeople::Class(), QStringLiteral("CreateByID"), {{QStringLiteral("ID"), IDValue(obrien->GetID())}}),
              person);
    EXPECT_EQ(
        run(TpdPdr::Class(), QStringLiteral("CreateLikeName"), {{QStringLiteral("aName"), QStringLiteral("Д'АРК")}}),
        QList<TObjectID>{pdr->GetID()});

    const QList<TObjectID> one{employee->GetID()};
    const QVariant pdrId = IDValue(pdr->GetID());
    const QVariant march = QVariant::fromValue(Day(2026, 3, 1));
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByIsMol"), {{QStringLiteral("IsMol"), 2}}), one);
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByIsMol"), {{QStringLiteral("IsMol"), 3}}),
              QList<TObjectID>());
    // The organisation was set on the person and not on the employee, so the employee is reached
    // through PeopleID.
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByOrgId"), {{QStringLiteral("OrgID"), orgId}}), one);
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByOrgIdDat"),
                  {{QStringLiteral("OrgID"), orgId}, {QStringLiteral("Dat"), march}}),
              one);
    // The employee has no hiring or leaving date, so a period of one day finds him.
    EXPECT_EQ(
        run(TpdEmployes::Class(), QStringLiteral("CreateByWorkPeriod"),
            {{QStringLiteral("DatBeg"), march}, {QStringLiteral("DatEnd"), march}, {QStringLiteral("DatWork"), march}}),
        one);
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateForSamostNalet"), {}), one);
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByPdrId"), {{QStringLiteral("PdrID"), pdrId}}), one);
    // Post 0 is not a wildcard here, unlike organisation 0 above: the employee has no post and is
    // not returned.
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateByPdrPost"),
                  {{QStringLiteral("PdrID"), pdrId}, {QStringLiteral("PostID"), 0}}),
              QList<TObjectID>());
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateLikeName"),
                  {{QStringLiteral("aName"), QStringLiteral("О'БР")}}),
              one);
    // "42" is the personnel number and occurs nowhere in the person's name, so this search has to
    // look at the number too.
    EXPECT_EQ(run(TpdEmployes::Class(), QStringLiteral("CreateLikeNameByPdr"),
                  {{QStringLiteral("aName"), QStringLiteral("42")}, {QStringLiteral("PdrID"), pdrId}}),
              one);
    EXPECT_EQ(run(TpdMol::Class(), QStringLiteral("CreateLikeName"), {{QStringLiteral("aName"), QStringLiteral("4")}}),
              one);

    // The organisation object was made before its person was stored, so its people are read again
    // before they are counted.
    org->ReloadPeople();
    ASSERT_EQ(org->GetPeople()->GetCount(), 1);
    EXPECT_EQ(org->GetPeople()->GetItem(0)->GetID(), obrien->GetID());
}

TEST_F(Staff, APersonEmployeesReferToIsNotDeleted)
{
    TFWPtr<TpdPeople> person(NewPerson(QStringLiteral("Занятый")));
    TFWPtr<TpdPeople> free(NewPerson(QStringLiteral("Свободный")));
    NewEmployee(QStringLiteral("5"), {}, {}, person->GetID())->Free();
    session->Commit();
    try {
        // The refusal must leave the session usable, since the next deletion and the commit go
        // through it.
        person->Delete();
        ADD_FAILURE() << "an employee refers to the person";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Нельзя удалить, имеются ссылки"));
    }
    free->Delete();
    session->Commit();
    // The row that is left is the person the employee refers to.
    EXPECT_EQ(Rows(QStringLiteral("people")), 1);
}
