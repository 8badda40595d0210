// Salary: the rate records' consistency, the accrual's calculation as a
// table of cases, its period check, its debt record put on and taken off by
// the engine, the refusal to delete a paid accrual, and the monthly
// generation of the journal.

#include "salary_fixture.h"

#include "money/fin_money_control.h"
#include "money/proc_registration.h"

#include <cmath>

namespace {

// Checks salary from the rate record to the booked debt, with most expectations read back from the
// database. Calculate takes a percent of the month's incoming money documents, compares it with
// the salary pro-rated by days and adds the manual lines. Close books the result as a debt record,
// Open removes it, and GenerateMonthlySalary does this for whole months. The working date decides
// how many days count and which months are over, so each test sets it before calculating or
// generating. CalcCase is one row of the calculation table: the inputs first, then the expected
// results.
struct CalcCase
{
    const char *name;
    int month;                          // of 2026
    TDateTime work;                     // the working date
    QList<std::pair<int, int>> freezes; // days of the month, both included
    QList<std::pair<int, double>> docs; // posting day of the month, sum
    // Applied to every money document of the case. The sum is divided by it: 80000 at rate 2
    // counts as 40000, and 10 percent of that is 4000. Rate 0 counts nothing.
    double course;
    double manual; // a manual line's amount, 0 for none
    // All calendar days of the month, frozen ones included: 31 for March, 28 for February 2026.
    double dayAll;
    // Days up to the working date, or to the month's end if that is earlier, less the frozen ones:
    // 10 days with a freeze from the 5th to the 7th leave 7.
    double dayWork;
    int lines; // automatic lines
    // The percent part alone, without manual lines: 10 percent of 10000 and of 2000 is 1200.
    double psumCalc;
    // The monthly salary times dayWork / dayAll, here before rounding: 3100 * 26 / 28 is
    // 2878.5714.
    double psumMin;
    // The larger of the two parts, with the salary part rounded to two decimals, plus the manual
    // line: 100 against 1000 and a line of 50 give 1050.
    double psumFin;
};

} // namespace

TEST_F(SalaryTest, PeriodTextsAndParsing)
{
    EXPECT_EQ(SalaryPeriodText(Day(2024, 3, 15), false), QStringLiteral("03.2024"));
    // The year-first form is also the one a closed accrual writes into its debt record.
    EXPECT_EQ(SalaryPeriodText(Day(2024, 3, 15), true), QStringLiteral("2024.03"));
    TDateTime first;
    TDateTime last;
    // 2024 is a leap year, so the last day has to come from the calendar and not from a fixed
    // length of February.
    ParseSalaryPeriod(QStringLiteral("02.2024"), first, last);
    EXPECT_EQ(first, Day(2024, 2, 1));
    EXPECT_EQ(last, Day(2024, 2, 29));
    // In turn: a month out of range, blanks in place of the month and century, the year first, a
    // two-digit year and an empty text.
    for (const char *bad : {"13.2024", "  .20  ", "2024.02", "02.24", ""})
        EXPECT_TRUE(ErrorOf([&] {
                        ParseSalaryPeriod(QString::fromLatin1(bad), first, last);
                    }).startsWith(QStringLiteral("Неверно указан период")))
            << bad;
}

TEST_F(SalaryTest, RegistrationsCarryCaptionClassAndRevision)
{
    ExpectRegistrations({
        {TFlowCloseFactory::Instance(), "CloseFinSalary", "Начисление ЗП", &TpdFinSalary::Class(), "$Revision:1.5$"},
        {TFlowOpenFactory::Instance(), "OpenFinSalary", "Задолженность по начислению з/п", &TpdFinSalary::Class(),
         "$Revision:1.2$"},
    });
}

// Each case is compared with the fixture's record: article A, own organisation, 3100 in BYN.
// Salary and currency must match whatever the article, while the article must differ within one
// organisation.
TEST_F(SalaryTest, RateRecordsOfAnEmployeeAgreeOnSalaryAndCurrency)
{
    struct Case
    {
        const char *name;
        TObjectID article;
        double salary;
        TObjectID currency;
        bool conflict;
    };
    const Case cases[] = {
        {"another article, same salary and currency", articleB, 3100, BYN, false},
        {"another salary", articleB, 3200, BYN, true},
        {"another currency", articleB, 3100, USD, true},
        {"the same article and organisation", articleA, 3100, BYN, true},
    };
    for (const Case &c : cases) {
        // The record is never saved, so a case meets only the fixture's record and not those of
        // earlier cases.
        auto record = MakeOwned(New<TpdEmployesSalary>());
        record->SetEmployesId(employee);
        record->SetOrgId(own);
        record->SetFinArticleId(c.article);
        record->SetMinSalary(c.salary);
        record->SetCurrencyId(c.currency);
        const QString error = ErrorOf([&] { record->CheckConsistency(); });
        EXPECT_EQ(error, c.conflict ? QStringLiteral("Оклад и валюта для одного и того же сотрудника не может "
                                                     "различаться, а статья не может совпадать для одинаковых "
                                                     "организаций.")
                                    : QString())
            << c.name;
    }
    // A fractional salary is compared as a number whatever the format.
    Exec(QStringLiteral("update employes_salary set min_salary = 1234.56 where employes_salary_id = %1")
             .arg(IDToStr(rate)));
    // Read again after the direct update, because the check has to run on the stored 1234.56.
    auto record = MakeOwned(TPDObject::CreateById<TpdEmployesSalary>(session, rate));
    EXPECT_TRUE(ErrorOf([&] { record->CheckConsistency(); }).isEmpty()) << "the record itself is no conflict";
    auto other = MakeOwned(New<TpdEmployesSalary>());
    other->SetEmployesId(employee);
    other->SetOrgId(own);
    // A different article leaves the salary as the only thing that could still conflict.
    other->SetFinArticleId(articleB);
    other->SetCurrencyId(BYN);
    other->SetMinSalary(1234.56);
    EXPECT_TRUE(ErrorOf([&] { other->CheckConsistency(); }).isEmpty());
}

// The cases share one employee and one rate record; all that differs between them is the working
// date, the freezes, the money documents and the manual line. A document posted on a frozen day
// gives no line, but one posted after the working date does, although the days stop at that date.
TEST_F(SalaryTest, CalculationCases)
{
    // Has to equal the salary the fixture gives the rate record. In a month of 31 days it makes
    // exactly 100 a day, so 10 days are 1000 and 7 days are 700.
    const double oklad = 3100;
    const CalcCase cases[] = {
        {"the running month up to the 10th",
         3,
         Day(2026, 3, 10),
         {},
         {},
         1,
         0,
         31,
         10,
         0,
         0,
         oklad * 10 / 31,
         oklad * 10 / 31},
        {"a freeze from the 5th to the 7th",
         3,
         Day(2026, 3, 10),
         {{5, 7}},
         {{6, 5000}},
         1,
         0,
         31,
         7,
         0,
         0,
         oklad * 7 / 31,
         oklad * 7 / 31},
        {"a past month counts every day but the frozen",
         2,
         Day(2026, 3, 10),
         {{2, 3}},
         {},
         1,
         0,
         28,
         26,
         0,
         0,
         oklad * 26 / 28,
         oklad * 26 / 28},
        {"the percent beats the pro-rated salary",
         3,
         Day(2026, 3, 10),
         {},
         {{2, 10000}, {4, 2000}},
         1,
         0,
         31,
         10,
         2,
         1200,
         oklad * 10 / 31,
         1200},
        {"the salary beats the percent, a manual line adds",
         3,
         Day(2026, 3, 10),
         {},
         {{2, 1000}},
         1,
         50,
         31,
         10,
         1,
         100,
         oklad * 10 / 31,
         std::round(oklad * 10 / 31 * 100) / 100 + 50},
        {"a deduction lowers only the final sum",
         3,
         Day(2026, 3, 10),
         {},
         {{2, 1000}},
         1,
         -20,
         31,
         10,
         1,
         100,
         oklad * 10 / 31,
         std::round(oklad * 10 / 31 * 100) / 100 - 20},
        {"a money document at rate 0 counts nothing",
         3,
         Day(2026, 3, 10),
         {},
         {{2, 100000}},
         0,
         0,
         31,
         10,
         1,
         0,
         oklad * 10 / 31,
         oklad * 10 / 31},
        {"a document at rate 2 counts in the document currency",
         3,
         Day(2026, 3, 10),
         {},
         {{2, 80000}},
         2,
         0,
         31,
         10,
         1,
         4000,
         oklad * 10 / 31,
         4000},
        {"a document after the working date still counts",
         3,
         Day(2026, 3, 10),
         {},
         {{20, 50000}},
         1,
         0,
         31,
         10,
         1,
         5000,
         oklad * 10 / 31,
         5000},
    };
    int freezeId = 800;
    for (const CalcCase &c : cases) {
        // Each case starts from empty tables, otherwise documents and freezes of the previous one
        // would enter its sums. Lines go before the accruals they belong to.
        Exec(QStringLiteral("delete from fin_salary_line"));
        Exec(QStringLiteral("delete from fin_salary"));
        Exec(QStringLiteral("delete from fin_money_doc"));
        Exec(QStringLiteral("delete from employes_salary_frez"));
        SetDateWork(c.work);
        for (const auto &f : c.freezes)
            Exec(QStringLiteral("insert into employes_salary_frez (employes_salary_frez_id, employes_id, dat_beg, "
                                "dat_end) values (%1, %2, '2026-%3-%4', '2026-%3-%5')")
                     .arg(++freezeId)
                     .arg(IDToStr(employee))
                     .arg(c.month, 2, 10, QLatin1Char('0'))
                     .arg(f.first, 2, 10, QLatin1Char('0'))
                     .arg(f.second, 2, 10, QLatin1Char('0')));
        for (const auto &d : c.docs)
            MoneyDoc(Day(2026, c.month, d.first), d.second, articleA, c.course);
        auto doc = Accrual(2026, c.month);
        doc->Save();
        if (c.manual != 0) {
            // The line gets no process, and that is what marks it as manual and lets it survive
            // Calculate.
            auto *line = static_cast<TpdFinSalaryLine *>(doc->GetLines()->Append());
            line->SetPsum(c.manual);
            line->SetInfo(QStringLiteral("Премия"));
            doc->Save();
        }
        doc->Calculate();
        doc->Save();
        // The results are checked on a fresh object, so a value that was calculated but not stored
        // fails the case.
        auto back = Reread(doc->GetID());
        EXPECT_EQ(back->DayAll(), c.dayAll) << c.name;
        EXPECT_EQ(back->DayWork(), c.dayWork) << c.name;
        int automatic = 0;
        for (TpdFinSalaryLine *line : back->SalaryLines())
            automatic += line->IsManual() ? 0 : 1;
        EXPECT_EQ(automatic, c.lines) << c.name;
        EXPECT_NEAR(back->PsumCalc(), c.psumCalc, 0.005) << c.name;
        EXPECT_NEAR(back->PsumMin(), c.psumMin, 0.005) << c.name;
        // The sum before manual lines. With a deduction of 20 it stays at 1000 while the final sum
        // falls to 980.
        EXPECT_NEAR(back->Psum(), std::max(c.psumCalc, std::round(c.psumMin * 100) / 100), 0.005) << c.name;
        EXPECT_NEAR(back->PSumFin(), c.psumFin, 0.005) << c.name;
        EXPECT_DOUBLE_EQ(back->PSumOklad(), oklad) << c.name;
        EXPECT_DOUBLE_EQ(back->PSumPercent(), 10) << c.name;
        // The calculation date is the working date even for a month already over, not that month's
        // last day.
        EXPECT_EQ(back->DatCalc(), c.work) << c.name;
    }
}

// Calculating and saving twice must leave the same two automatic lines, not four, and must not
// touch the manual deduction.
TEST_F(SalaryTest, RecalculationReplacesAutomaticLinesAndKeepsManualOnes)
{
    MoneyDoc(Day(2026, 3, 2), 1000, articleA);
    MoneyDoc(Day(2026, 3, 3), 2000, articleA);
    auto doc = Accrual(2026, 3);
    doc->Save();
    auto *manual = static_cast<TpdFinSalaryLine *>(doc->GetLines()->Append());
    manual->SetPsum(-20);
    doc->Save();
    doc->Calculate();
    doc->Save();
    doc->Calculate();
    doc->Save();
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_salary_line where flow_process_in_id is not null")).toInt(), 2);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_salary_line where flow_process_in_id is null")).toInt(),
              1);
    // 10 percent of 1000 and of 2000; the manual -20 is not part of this sum.
    EXPECT_NEAR(Reread(doc->GetID())->PsumCalc(), 300, 1e-9);
}

// A document counts only if it is posted while the person is employed, and its article picks the
// rate record whose percent applies. Of four equal sums two are left: 100 at 10 percent and 200 at
// 20 percent.
TEST_F(SalaryTest, HiringDismissalAndArticlesChooseTheCountedDocuments)
{
    // The salary repeats the fixture's 3100, as the records of one employee must agree on it.
    const TObjectID second = NewRate(employee, articleB, 20, 3100);
    Q_UNUSED(second);
    Exec(QStringLiteral("update employes set dat_in = '2026-03-03', dat_out = '2026-03-20' where id = %1")
             .arg(IDToStr(employee)));
    MoneyDoc(Day(2026, 3, 2), 1000, articleA);  // before hiring
    MoneyDoc(Day(2026, 3, 5), 1000, articleA);  // 10 %
    MoneyDoc(Day(2026, 3, 6), 1000, articleB);  // 20 %
    MoneyDoc(Day(2026, 3, 25), 1000, articleA); // after dismissal
    // With March over, the working date cuts nothing off, and only the hiring and dismissal dates
    // can exclude a document.
    SetDateWork(Day(2026, 4, 2));
    auto doc = Accrual(2026, 3);
    doc->Save();
    doc->Calculate();
    QStringList lines;
    for (TpdFinSalaryLine *line : doc->SalaryLines())
        lines << DateToStr(line->Dat()) + QLatin1Char(':') + QString::number(line->Psum());
    // The order of the lines is not part of the check, so they are sorted as text.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{DateToStr(Day(2026, 3, 5)) + QStringLiteral(":100"),
                                  DateToStr(Day(2026, 3, 6)) + QStringLiteral(":200")}));
}

// The refusal comes as soon as the employee is set, before any calculation: an accrual cannot even
// name a person without a rate record.
TEST_F(SalaryTest, WithoutARateRecordNothingIsCalculated)
{
    auto person = MakeOwned(New<TpdEmployes>());
    person->SetTabNum(QStringLiteral("502"));
    person->Save();
    auto doc = MakeOwned(New<TpdFinSalary>());
    doc->SetOrgId(own);
    EXPECT_EQ(ErrorOf([&] { doc->SetEmployesId(person->GetID()); }),
              QStringLiteral("Не найдена запись в справочнике \"Сотрудники для зарплаты\""));
}

// The check looks at stored accruals, so the first one has to be saved before the second can
// collide with it, while the second is never saved.
TEST_F(SalaryTest, OneAccrualPerEmployeeOrganisationAndMonth)
{
    auto first = Accrual(2026, 3);
    first->CheckPeriodUnique();
    first->Save();
    auto second = Accrual(2026, 3);
    EXPECT_EQ(ErrorOf([&] { second->CheckPeriodUnique(); }),
              QStringLiteral("Документ на данный период и сотрудника уже заведен."));
    auto april = Accrual(2026, 4);
    EXPECT_TRUE(ErrorOf([&] { april->CheckPeriodUnique(); }).isEmpty());
    EXPECT_TRUE(ErrorOf([&] { first->CheckPeriodUnique(); }).isEmpty()) << "a document is not its own duplicate";
    // The caption exists only for a saved document; a number never set shows as 0.
    EXPECT_EQ(first->DocInfo(), QStringLiteral("№ 0 от ") + DateToStr(Day(2026, 3, 1)));
    EXPECT_TRUE(second->DocInfo().isEmpty());
}

TEST_F(SalaryTest, CloseBooksTheAccrualAndOpenTakesItOff)
{
    // 10 percent of 20000 is 2000, less than the full month's 3100, so the debt booked below is
    // the salary and not the percent.
    MoneyDoc(Day(2026, 3, 2), 20000, articleA);
    SetDateWork(Day(2026, 4, 5));
    auto doc = Accrual(2026, 3);
    doc->SetNum(7);
    doc->Save();
    const int before = Records();
    // Nothing has called Calculate, so the 3100 in the debt record shows that Close calculates by
    // itself.
    ASSERT_TRUE(doc->Close());
    doc->Save();
    ASSERT_FALSE(doc->MoneyControlID().isNull());
    EXPECT_EQ(Records(), before + 1);
    // Joins type, sum, number, period and organisation into one text, so that a single comparison
    // covers the whole record.
    EXPECT_EQ(Value(QStringLiteral("select type_dk || ':' || cast(psum_account as integer) || ':' || num_doc || ':' || "
                                   "info || ':' || org_sobstv_id from money_control where money_control_id = ") +
                    IDToStr(doc->MoneyControlID()))
                  .toString(),
              QStringLiteral("2:3100:7:2026.03:") + IDToStr(own));
    // Nothing is paid yet, so the rest equals the full sum.
    EXPECT_NEAR(Reread(doc->GetID())->Rest(), 3100, 1e-9);

    doc->Open();
    doc->Save();
    // The record's removal and the cleared reference go together, since an ID left behind would
    // point to a deleted row.
    EXPECT_TRUE(Reread(doc->GetID())->MoneyControlID().isNull());
    EXPECT_EQ(Records(), before);
}

// The debt record must survive both refusals, as the payment depends on it. Once the payment rows
// are removed, the same document can be deleted together with its record.
TEST_F(SalaryTest, APaidAccrualNeitherReopensNorDeletes)
{
    SetDateWork(Day(2026, 4, 5));
    auto doc = Accrual(2026, 3);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    doc->Save();
    const TObjectID record = doc->MoneyControlID();
    // A payment continuing the record.
    Exec(QStringLiteral("insert into money_control (money_control_id, parent_id, id_account, type_dk) values "
                        "(9901, %1, 1, 2)")
             .arg(IDToStr(record)));
    EXPECT_EQ(ErrorOf([&] { doc->Open(); }),
              QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    // A fresh object shows that the refused Open changed nothing in the database: still closed,
    // still with its debt record.
    auto back = Reread(doc->GetID());
    EXPECT_EQ(back->MoneyControlID(), record);
    EXPECT_EQ(back->ProcessStatusID(), FlowStatus::Closed);

    // A money document names the accrual it pays in doc_id_pay, the same column by which the
    // payment card's documents are found.
    Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, status, doc_id_pay) values (9902, 2, %1)")
             .arg(IDToStr(doc->GetID())));
    EXPECT_EQ(ErrorOf([&] { back->Delete(); }),
              QStringLiteral("Документ не может быть удален. По нему проведены оплаты."));
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from money_control where money_control_id = ") + IDToStr(record)).toInt(),
        1);

    // Unpaid: the record goes with the document.
    Exec(QStringLiteral("delete from fin_money_doc where money_doc_id = 9902"));
    // The continuing payment hangs on the debt record as its child, so it has to go before the
    // record itself can be deleted.
    Exec(QStringLiteral("delete from money_control where money_control_id = 9901"));
    auto unpaid = Reread(doc->GetID());
    unpaid->Delete();
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from money_control where money_control_id = ") + IDToStr(record)).toInt(),
        0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_salary")).toInt(), 0);
}

// Months after the latest accrual are created up to the working month. Those already over are
// closed at once, the running one stays in work, shown as 1 against 2 for closed.
TEST_F(SalaryTest, GenerationFillsTheMissingMonthsUpToTheWorkingMonth)
{
    auto january = Accrual(2026, 1);
    january->Save();
    SetDateWork(Day(2026, 4, 10));
    // Without a list no existing document is recalculated, so January stays in work although its
    // month has long ended.
    GenerateMonthlySalary(session, nullptr, TObjectID::fromInt(-SalaryJournalNode));
    EXPECT_EQ(Months(), (QStringList{QStringLiteral("01.2026:1"), QStringLiteral("02.2026:2"),
                                     QStringLiteral("03.2026:2"), QStringLiteral("04.2026:1")}));
    // Every generated month is on the balance: February and March whole, April so far.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from fin_salary where money_control_id is not null")).toInt(), 3);
    // The strict bounds leave out January and April. February and March are whole months without
    // percent income, so each gives the full 3100.
    EXPECT_EQ(Value(QStringLiteral("select cast(sum(psum_fin) as integer) from fin_salary where dat < '2026-04-01' "
                                   "and dat > '2026-01-01'"))
                  .toInt(),
              6200);

    // A second press in the same month creates nothing and recalculates the
    // open documents of the list it is given.
    SetDateWork(Day(2026, 4, 20));
    TFWPtr<TpdFinSalaryList> shown(TPDList::CreateAll<TpdFinSalaryList>(session, &TpdFinSalary::Class()));
    GenerateMonthlySalary(session, shown.get(), TObjectID::fromInt(-SalaryJournalNode));
    // Unlike the first press, this one is given the list with January in it, so January is
    // calculated and closed, while April is still running and stays in work.
    EXPECT_EQ(Months(), (QStringList{QStringLiteral("01.2026:2"), QStringLiteral("02.2026:2"),
                                     QStringLiteral("03.2026:2"), QStringLiteral("04.2026:1")}))
        << "January was in work and its month has ended";
    // April was generated on the 10th with 10 days; recalculating it on the 20th has to bring it
    // to 20.
    EXPECT_EQ(
        Value(QStringLiteral("select cast(day_work as integer) from fin_salary where dat = '2026-04-01'")).toInt(), 20);
}

// With no earlier accrual to continue from, generation does not go back to the hiring date: the
// employee was hired in January but gets April alone.
TEST_F(SalaryTest, GenerationGivesANewEmployeeOnlyTheWorkingMonth)
{
    SetDateWork(Day(2026, 4, 10));
    GenerateMonthlySalary(session, nullptr, TObjectID::fromInt(-SalaryJournalNode));
    EXPECT_EQ(Months(), QStringList{QStringLiteral("04.2026:1")});
    // A second rate record of the same employee and organisation adds no document.
    NewRate(employee, articleB, 5, 3100);
    GenerateMonthlySalary(session, nullptr, TObjectID::fromInt(-SalaryJournalNode));
    EXPECT_EQ(Months(), QStringList{QStringLiteral("04.2026:1")});
}

// The latest accrual is already that of the working month, so there is nothing after it to create,
// and February stays missing.
TEST_F(SalaryTest, GenerationStartsAfterTheLatestDocument)
{
    // Only the months after the latest document are filled: a gap before it
    // stays, the working month exists already.
    auto january = Accrual(2026, 1);
    january->Save();
    auto march = Accrual(2026, 3);
    march->Save();
    SetDateWork(Day(2026, 3, 10));
    GenerateMonthlySalary(session, nullptr, TObjectID::fromInt(-SalaryJournalNode));
    EXPECT_EQ(Months(), (QStringList{QStringLiteral("01.2026:1"), QStringLiteral("03.2026:1")}));
}

TEST_F(SalaryTest, GenerationWithoutAProcessOnTheNodeFails)
{
    SetDateWork(Day(2026, 4, 10));
    EXPECT_EQ(ErrorOf([&] { GenerateMonthlySalary(session, nullptr, TObjectID::fromInt(-1)); }),
              QStringLiteral("Бизнес операция для ЗП не найдена."));
    // The failure comes before any accrual has been stored, so no half-generated months are left.
    EXPECT_TRUE(Months().isEmpty());
}

// The payment card handles an accrual through this item, so its answers have to agree with the
// accrual: same ID, process, debt record and sum, with the employee as the person paid.
TEST_F(SalaryTest, ThePayableItemAnswersForTheAccrual)
{
    SetDateWork(Day(2026, 4, 5));
    auto doc = Accrual(2026, 3);
    doc->Save();
    ASSERT_TRUE(doc->Close());
    doc->Save();
    const TObjectID id = doc->GetID();
    // The item gets an accrual read anew, so its debt record and sum come from what Close and Save
    // stored and not from doc.
    TFWPtr<TpdFinMoneyDocPaySalary> item(
        TpdFinMoneyDocPaySalary::CreateFor(session, TPDObject::CreateById<TpdFinSalary>(session, id)));
    EXPECT_EQ(item->GetID(), id);
    EXPECT_TRUE(item->GetModified());
    EXPECT_TRUE(item->GetOnlyMol());
    EXPECT_TRUE(item->UseMoneyDocIn());
    EXPECT_EQ(item->GetDirection(), 2);
    EXPECT_EQ(item->GetTypeOpl(), 0);
    EXPECT_EQ(item->GetProcessID(), process);
    EXPECT_EQ(item->GetMolSrc()->GetID(), employee);
    EXPECT_EQ(item->GetMoneyControl()->GetID(), doc->MoneyControlID());
    // March is over and has no money documents, so the amount to pay is the full salary of 3100.
    EXPECT_DOUBLE_EQ(item->GetPSumMoneyAll(), 3100);
    // The sum is not kept in the item but written through to the accrual, as the next check shows.
    item->SetPsumSNdsCurr(3000);
    EXPECT_DOUBLE_EQ(item->Salary()->Psum(), 3000);
    item->SetPSumMoneyRest(12);
    EXPECT_DOUBLE_EQ(item->GetPSumMoneyRest(), 12);
}
