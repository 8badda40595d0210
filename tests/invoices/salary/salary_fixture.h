#pragma once

// Salary on the invoices' database: an employee hired on 1 January 2026 with
// a rate record in the own organisation (percent 10, monthly salary 3100 in
// BYN, article A), the accrual process of a new database (node 12088, with
// its debt-control task and close and open entries), and incoming money
// documents written straight into their table.

#include "invoices_fixture.h"

#include "salary/inv_salary.h"
#include "salary/inv_salary_seed.h"
#include "shell_session.h"

class SalaryTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        auto person = MakeOwned(New<TpdEmployes>());
        person->SetTabNum(QStringLiteral("501"));
        person->SetDatIn(Day(2026, 1, 1));
        person->Save();
        employee = person->GetID();
        rate = NewRate(employee, articleA, 10, 3100);
        process = TObjectID::fromInt(Value(QStringLiteral("select id from flow_process_in where kod = '%1'")
                                               .arg(QString::fromLatin1(SalaryProcessKod)))
                                         .toLongLong());
        SetDateWork(Day(2026, 3, 10));
    }

    TObjectID NewRate(TObjectID person, TObjectID article, double percent, double salary, TObjectID org = {},
                      TObjectID currency = BYN)
    {
        auto record = MakeOwned(New<TpdEmployesSalary>());
        record->SetEmployesId(person);
        record->SetOrgId(org.isNull() ? own : org);
        record->SetFinArticleId(article);
        record->SetPercent(percent);
        record->SetMinSalary(salary);
        record->SetCurrencyId(currency);
        record->Save();
        return record->GetID();
    }

    // An incoming money document of the own organisation posted on the day.
    TObjectID MoneyDoc(const TDateTime &posted, double sum, TObjectID article, double course = 1, TObjectID org = {})
    {
        static int id = 7000;
        ++id;
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, status, dat, dat_wire, org_sobstv_id, org_id, "
                            "fin_article_id, currency_id, course, psum, psum_doc, flow_process_in_id) values "
                            "(%1, 2, '%2', '%2', %3, %4, %5, -933, %6, %7, %7, %8)")
                 .arg(id)
                 .arg(posted.date().toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(IDToStr(own), IDToStr(org.isNull() ? counterparty : org), IDToStr(article))
                 .arg(course)
                 .arg(sum)
                 .arg(IDToStr(process)));
        return TObjectID::fromInt(id);
    }

    // A new accrual of the month in the salary process.
    TFWPtr<TpdFinSalary> Accrual(int year, int month, TObjectID person = {})
    {
        auto doc = MakeOwned(New<TpdFinSalary>());
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        TDateTime first;
        TDateTime last;
        ParseSalaryPeriod(QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year), first, last);
        doc->SetDat(first);
        doc->SetDatEnd(last);
        doc->SetOrgId(own);
        doc->SetOrgSobstvId(own);
        doc->SetEmployesId(person.isNull() ? employee : person);
        return doc;
    }

    TFWPtr<TpdFinSalary> Reread(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdFinSalary>(session, id)); }

    // "MM.YYYY:status" of the employee's accruals in date order.
    QStringList Months(TObjectID person = {})
    {
        QStringList result;
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select dat, status from fin_salary where employes_id = %1 order by dat")
                                .arg(IDToStr(person.isNull() ? employee : person)),
                            nullptr, nullptr);
        for (query->First(); !query->Eof(); query->Next())
            result << SalaryPeriodText(query->Field(0)->AsDateTime(), false) + QLatin1Char(':') +
                          QString::number(query->Field(1)->AsInteger());
        return result;
    }

    TObjectID employee;
    TObjectID rate;
    TObjectID process;
};
