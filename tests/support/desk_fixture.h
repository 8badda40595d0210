/*
 * Stores service desk records for tests, each helper committing its record and handing back an
 * identifier. The helpers pass a filling function to Stored, which creates, saves and commits the
 * object. Parents come first, since their identifiers are arguments of the later calls: an
 * organisation, then its department, then the employee, then the employee's task. StoredDemand
 * differs in building a document with lines and returning a loaded object.
 */
#pragma once

// The support fixture with the service desk's records made in one call each.

#include "desk/dlk_desk.h"
#include "model/flow_books.h"
#include "ref_test_dates.h"
#include "support_fixture.h"

#include <functional>

class DeskTest : public SupportTest
{
protected:
    template<class T>
    TObjectID Stored(const std::function<void(T *)> &fill)
    {
        // The object is freed on return and only its identifier survives; fill must not keep the
        // pointer.
        auto object = MakeOwned(New<T>());
        fill(object.get());
        object->Save();
        session->Commit();
        return object->GetID();
    }

    TObjectID Program(const QString &name)
    {
        return Stored<TpdFlowProgram>([&](TpdFlowProgram *p) {
            p->SetKod(name);
            p->SetName(name);
        });
    }

    TObjectID Task(const QString &name, TObjectID program)
    {
        return Stored<TpdTask>([&](TpdTask *t) {
            t->SetKod(name);
            t->SetName(name);
            t->SetFlowProgramId(program);
        });
    }

    TObjectID Org(const QString &name)
    {
        return Stored<TpdOrg>([&](TpdOrg *o) {
            o->SetName(name);
            o->SetKod(name);
        });
    }

    TObjectID ClientPdr(TObjectID org, const QString &name)
    {
        return Stored<TpdDlkClientPdr>([&](TpdDlkClientPdr *p) {
            p->SetOrgId(org);
            p->SetName(name);
        });
    }

    TObjectID ClientEmployee(TObjectID org, TObjectID pdr, const QString &fio)
    {
        return Stored<TpdDlkClientEmployes>([&](TpdDlkClientEmployes *e) {
            e->SetOrgId(org);
            e->SetDlkClientPdrId(pdr);
            e->SetFioUser(fio);
        });
    }

    TObjectID TaskRow(TObjectID employee, TObjectID pdr, TObjectID task, const QString &login = QString())
    {
        return Stored<TpdDlkClientEmployesTasks>([&](TpdDlkClientEmployesTasks *r) {
            r->SetDlkClientEmployesId(employee);
            r->SetDlkClientPdrId(pdr);
            r->SetTaskId(task);
            r->SetUserLogin(login);
            // The base and password derive from the login: "anna" gives "anna_base" and "anna_pw".
            // The default empty login still gives "_base" and "_pw", not empty texts.
            r->SetUserBase(login + QStringLiteral("_base"));
            r->SetUserPass(login + QStringLiteral("_pw"));
        });
    }

    // A stored demand with lines of the actual hours given, reloaded.
    TpdDlkDemandDoc *StoredDemand(std::initializer_list<double> lineHours, TDateTime dat = Day(2026, 3, 10))
    {
        auto demand = MakeOwned(New<TpdDlkDemandDoc>());
        demand->SetDat(dat);
        demand->SetNum(7);
        int pos = 0;
        for (double hours : lineHours) {
            auto *line = static_cast<TpdDlkDemandLine *>(demand->GetLines()->Append());
            line->SetNumPoz(++pos);
            line->SetManHoursFact(hours);
        }
        demand->Save();
        session->Commit();
        // The object built above is freed on return, so the caller gets a separate one created
        // from the stored identifier.
        return TPDObject::CreateById<TpdDlkDemandDoc>(session, demand->GetID());
    }

    TpdDlkDemandLine *Line(TpdDlkDemandDoc *demand, int i)
    {
        return static_cast<TpdDlkDemandLine *>(demand->GetLines()->GetItem(i));
    }
};
