#pragma once

// The cash book's windows on the finance forms' database: a cashier named
// "Петрова", one cash book per currency and kind, scripted questions and
// recorded messages.

#include "fin_forms_fixture.h"

#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "settings/fin_settings.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"

class KassirFormsTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        auto people = MakeOwned(TFWObject::Create<TpdPeople>(session));
        people->SetName(QStringLiteral("Петрова"));
        people->Save();
        auto mol = MakeOwned(TFWObject::Create<TpdMol>(session));
        mol->SetTabNum(QStringLiteral("21"));
        mol->SetPeopleID(people->GetID());
        mol->Save();
        cashier = mol->GetID();
        SetKassirUseMol(session, false);
    }

    void TearDown() override
    {
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        SetUserDialogs(nullptr);
        FinFormsTest::TearDown();
    }

    // A statement in the session's transaction.
    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // Report scripts and templates read from the folder on disk until the
    // test ends.
    void ReadReportsFrom(const QString &folder)
    {
        PackedMode = false;
        ReportsFolder = folder;
    }

    ScriptedDialogs dialogs;
    TObjectID cashier;

private:
    const bool m_packed = PackedMode;
    const QString m_reportsFolder = ReportsFolder;
};
