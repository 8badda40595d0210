#pragma once

// The blank document dialogs on a new database: the national currency, the
// own organisation, the working date, a department with two MOL, and a
// dialog run modally for a document.

#include "bso_dialog_run.h"
#include "bso_pack_fixture.h"

#include "form_head_db_grid.h"
#include "modal_run.h"
#include "shell_session.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"

#include <QPushButton>

class BsoDialogTest : public BsoPackTest
{
protected:
    void SetUp() override
    {
        BsoPackTest::SetUp();
        nde = NewCurrency(QStringLiteral("BYN"));
        SetCurrencyId(nde);
        SetOrg(session, ownOrg.get());
        SetDateWork(Day(15));
        auto *department = New<TpdPdr>();
        department->SetName(QStringLiteral("Склад"));
        department->Save();
        store = department->GetID();
        for (TObjectID *id : {&keeper, &other}) {
            auto *people = New<TpdPeople>();
            people->SetName(id == &keeper ? QStringLiteral("Иванов") : QStringLiteral("Петров"));
            people->Save();
            auto *person = New<TpdMol>();
            person->SetPeopleID(people->GetID());
            person->SetTabNum(id == &keeper ? QStringLiteral("1") : QStringLiteral("2"));
            person->SetPdrID(store);
            person->Save();
            *id = person->GetID();
        }
        session->Commit();
    }

    // The dialog of class D on doc in the mode; act runs while it is shown,
    // then a dialog still open is cancelled.
    template<class D>
    int Run(TpdBSODoc *doc, int mode, const std::function<void(D *)> &act)
    {
        return RunBsoDialog<D>(dialogs, session, doc, mode, act);
    }

    TObjectID nde;
    TObjectID store;
    TObjectID keeper;
    TObjectID other;
};
