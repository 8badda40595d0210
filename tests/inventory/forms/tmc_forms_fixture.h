#pragma once

// The inventory forms offscreen: the finance forms' fixture with scripted
// pickers, the inventory module started and the user's messages kept.

#include "orgs/org_forms_fixture.h"

#include "accounts/fin_tmc.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "inventory_module.h"
#include "scripted_dialogs.h"
#include "units/ref_units.h"

class TmcFormsTest : public FinPickerFormsTest
{
protected:
    void RegisterModules() override
    {
        FinPickerFormsTest::RegisterModules();
        RegisterInventoryModule();
    }

    void SetUp() override
    {
        FinPickerFormsTest::SetUp();
        m_dialogs = UserDialogs();
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        SetUserDialogs(m_dialogs);
        FinPickerFormsTest::TearDown();
    }

    // Goods "Товар <shortName>" in a unit of their own rounded to places.
    TObjectID NewTmc(const QString &shortName, int places = 0)
    {
        auto unit = MakeOwned(TFWObject::Create<TpdEDIZ>(session));
        unit->SetNameShort(QStringLiteral("ед") + shortName);
        unit->SetRoundTo(places);
        unit->Save();
        auto tmc = MakeOwned(TFWObject::Create<TpdTmc>(session));
        tmc->SetName(QStringLiteral("Товар ") + shortName);
        tmc->SetShortName(shortName);
        tmc->SetNum(shortName);
        tmc->SetEdizId(unit->GetID());
        tmc->Save();
        return tmc->GetID();
    }

    ScriptedDialogs dialogs;

private:
    IUserDialogs *m_dialogs = nullptr;
};
