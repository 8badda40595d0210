#pragma once

// The support module on an embedded database with the whole schema of a new
// database, logged in as the program does, with the flow and finance
// modules started; the user works as an employee of his own (his MOL) on a
// fixed working date.

#include "fin_forms_fixture.h"

#include "jobs/crm_job.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "support_module.h"

class SupportTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterSupportModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        me = Employee(QStringLiteral("Иванов И.И."));
        BecomeEmployee(me);
        SetDateWork(TDateTime::fromDate(WorkDay));
    }

    // The logged-in user works as that employee from now on.
    void BecomeEmployee(TObjectID employee)
    {
        auto mol = MakeOwned(New<TpdEmployes>());
        mol->Load(employee);
        SetMol(session, mol.get());
    }

    TObjectID Person(const QString &name, TObjectID org = TObjectID())
    {
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->SetOrgID(org);
        person->Save();
        session->Commit();
        return person->GetID();
    }

    TObjectID Employee(const QString &name)
    {
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(Person(name));
        employee->SetTabNum(name.left(3));
        employee->Save();
        session->Commit();
        return employee->GetID();
    }

    TObjectID Department(const QString &name)
    {
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(name);
        pdr->Save();
        session->Commit();
        return pdr->GetID();
    }

    TObjectID IssueType(const QString &kod, const QString &folder = QString(), int def = 0)
    {
        auto type = MakeOwned(New<TpdCrmIssueType>());
        type->SetKod(kod);
        type->SetName(QStringLiteral("Работа ") + kod);
        type->SetAttachment(folder);
        type->SetDef(def);
        type->Save();
        session->Commit();
        return type->GetID();
    }

    // A stored job of the organisation, as an idle object just loaded from
    // the database; the caller frees it.
    TpdCrmJob *StoredJob(TObjectID org = TObjectID(), TObjectID assign = TObjectID())
    {
        auto job = MakeOwned(New<TpdCrmJob>());
        job->SetDat(TDateTime::Now());
        job->SetOrgId(org);
        job->SetEmployesReportedId(me);
        job->SetEmployesAssignId(assign);
        job->SetDescription(QStringLiteral("Не печатается счет"));
        job->Save();
        session->Commit();
        return Reloaded(job.get());
    }

    TpdCrmJob *Reloaded(TpdCrmJob *job) { return TPDObject::CreateById<TpdCrmJob>(session, job->GetID()); }

    static inline const QDate WorkDay = QDate(2026, 3, 16);
    TObjectID me;
};
