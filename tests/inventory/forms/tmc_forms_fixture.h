#pragma once

// The inventory forms offscreen: the finance forms' fixture with scripted
// pickers, the inventory module started and the user's messages kept.

#include "orgs/org_forms_fixture.h"

#include "accounts/fin_tmc.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "inventory_module.h"
#include "invoices_module.h"
#include "works/inv_works.h"
#include "doc/tmc_oborot.h"
#include "scripted_dialogs.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "units/ref_units.h"

class TmcFormsTest : public FinPickerFormsTest
{
protected:
    void RegisterModules() override
    {
        FinPickerFormsTest::RegisterModules();
        RegisterInvoicesModule();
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

    // A stored work of the code and name.
    TObjectID NewWork(const QString &kod, const QString &name)
    {
        auto work = MakeOwned(TFWObject::Create<TpdFinEntRaboty>(session));
        work->SetKod(kod);
        work->SetName(name);
        work->SetShortName(name);
        work->Save();
        return work->GetID();
    }

    // A department with a person of its own.
    std::pair<TObjectID, TObjectID> NewHolder(const QString &name)
    {
        auto pdr = MakeOwned(TFWObject::Create<TpdPdr>(session));
        pdr->SetName(name);
        pdr->Save();
        auto mol = MakeOwned(TFWObject::Create<TpdMol>(session));
        mol->SetPdrID(pdr->GetID());
        mol->Save();
        return {pdr->GetID(), mol->GetID()};
    }

    static QString Id(TObjectID id) { return id.isNull() ? QStringLiteral("null") : IDToStr(id); }

    // A lot straight into its table, owned by the user (lists of other
    // owners hide it); another connection writes it.
    void Lot(int id, TObjectID tmc, TObjectID pdr, TObjectID mol, double kol, double value, const char *dat,
             const QString &x = QStringLiteral("0"), const QString &subRep = QStringLiteral("null"),
             int kind = okExternal)
    {
        Direct(QStringLiteral("insert into tmc_oborot (tmc_oborot_id, pr_oborot, tmc_id, pdr_id, mol_id, kol, psum, "
                              "psum_nde, dat, x, subrep, currency_id, owner) values (%1, %2, %3, %4, %5, %6, %7, %7, "
                              "'%8', %9, %10, -933, '%11')")
                   .arg(id)
                   .arg(kind)
                   .arg(Id(tmc), Id(pdr), Id(mol))
                   .arg(kol)
                   .arg(value)
                   .arg(QString::fromLatin1(dat), x, subRep, session->UserName));
    }

    // Two items, and two holders: a store with its keeper, a shop with its worker.
    void NewGoodsAndHolders()
    {
        nail = NewTmc(QStringLiteral("Гвоздь"));
        screw = NewTmc(QStringLiteral("Шуруп"));
        std::tie(store, keeper) = NewHolder(QStringLiteral("Склад"));
        std::tie(shop, worker) = NewHolder(QStringLiteral("Цех"));
    }

    ScriptedDialogs dialogs;
    TObjectID nail, screw, store, keeper, shop, worker;

private:
    IUserDialogs *m_dialogs = nullptr;
};
