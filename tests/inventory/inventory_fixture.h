#pragma once

// Inventory documents on an embedded database with the finance schema and
// the inventory tables: the money fixture's organisations, department and
// person, a second department with its own person, goods in a unit of three
// places and in whole pieces, processes of flow types 11 to 16, contracts
// with an appendix, and the user's messages kept. The invoices module gives
// the works and work invoices the cards and produced lines refer to.

#include "moneydoc/moneydoc_fixture.h"

#include "books/tmc_books.h"
#include "doc/tmc_doc.h"
#include "doc/tmc_doc_dm.h"
#include "fw_errors.h"
#include "inventory_module.h"
#include "invoices_module.h"
#include "model/flow_books.h"
#include "scripted_dialogs.h"
#include "shell_session.h"
#include "staff/ref_people.h"
#include "tmc_test_support.h"

#include <functional>

inline QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

class InventoryTest : public MoneyDocTest
{
protected:
    void RegisterModules() override
    {
        MoneyDocTest::RegisterModules();
        RegisterInvoicesModule();
        RegisterInventoryModule();
    }

    void SetUp() override
    {
        MoneyDocTest::SetUp();
        m_dialogs = UserDialogs();
        SetUserDialogs(&dialogs);
        SetDateWPeriod(TDateTime(), TDateTime());
        Direct(QStringLiteral("update currency set round_to = 2 where currency_id in (-933, -840)"));
        kg = NewUnit(QStringLiteral("кг"), 3);
        piece = NewUnit(QStringLiteral("шт"), 0);
        ledger = NewLedger(QStringLiteral("10"));
        auto group = MakeOwned(New<TpdTmc>());
        group->SetName(QStringLiteral("Металлы"));
        group->SetTypeZap(1);
        group->Save();
        copper = NewTmc(QStringLiteral("Медь"), QStringLiteral("Cu"), kg, group->GetID(), ledger);
        bolt = NewTmc(QStringLiteral("Болт"), QStringLiteral("Б"), piece);
        SetPeopleName(cashier, QStringLiteral("Иванов"));
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(QStringLiteral("Склад"));
        pdr->SetOrgId(own);
        pdr->Save();
        store = pdr->GetID();
        auto mol = MakeOwned(New<TpdMol>());
        mol->SetTabNum(QStringLiteral("18"));
        mol->SetPdrID(store);
        mol->Save();
        keeper = mol->GetID();
        SetPeopleName(keeper, QStringLiteral("Петров"));
        for (int code = 11; code <= 16; ++code)
            processes[code] = NewTmcProcess(code);
    }

    void TearDown() override
    {
        SetUserDialogs(m_dialogs);
        MoneyDocTest::TearDown();
    }

    TObjectID NewUnit(const QString &name, int places)
    {
        auto unit = MakeOwned(New<TpdEDIZ>());
        unit->SetNameShort(name);
        unit->SetNameFull(name);
        unit->SetRoundTo(places);
        unit->Save();
        return unit->GetID();
    }

    TObjectID NewTmc(const QString &name, const QString &shortName, TObjectID unit, TObjectID parent = TObjectID(),
                     TObjectID article = TObjectID())
    {
        return ::NewTmc(session, name, shortName, unit, parent, article);
    }

    // A stored work of the code and name.
    TObjectID NewWork(const QString &kod, const QString &name)
    {
        auto work = MakeOwned(New<TpdFinEntRaboty>());
        work->SetKod(kod);
        work->SetName(name);
        work->SetShortName(name);
        work->Save();
        return work->GetID();
    }

    void SetPeopleName(TObjectID employee, const QString &name)
    {
        auto people = MakeOwned(New<TpdPeople>());
        people->SetName(name);
        people->Save();
        auto mol = MakeOwned(TPDObject::CreateById<TpdMol>(session, employee));
        mol->SetPeopleID(people->GetID());
        mol->Save();
    }

    // A process whose flow type has the code (as "code.1": the whole part counts).
    TObjectID NewTmcProcess(int code)
    {
        auto type = MakeOwned(New<TpdFlowType>());
        type->SetName(QStringLiteral("Тип %1").arg(code));
        type->SetKod(code + 0.1);
        type->Save();
        TpdProcessIn *process =
            NewProcess(QStringLiteral("13-%1").arg(code), 13000 + code, QStringLiteral("TpdTmcDoc"), QString());
        process->SetFlowTypeId(type->GetID());
        process->Save();
        const TObjectID id = process->GetID();
        process->Free();
        return id;
    }

    // A new document of the class in the process of the flow-type code,
    // written on 10.03.2026 in BYN.
    template<class T = TpdTmcDoc>
    TFWPtr<T> NewDoc(int code = 15)
    {
        TFWPtr<T> doc = MakeOwned(New<T>());
        doc->SetFlowProcessInID(processes[code]);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 10));
        doc->SetDatReg(Day(2026, 3, 10));
        doc->SetCurrencyId(BYN);
        return doc;
    }

    template<class T = TpdTmcDocDetail>
    T *AddLine(TpdTmcDoc *doc, TObjectID tmc, double kol, double cost)
    {
        auto *line = static_cast<T *>(doc->GetListDetail()->Append());
        line->SetTmcId(tmc);
        line->SetPCost(cost);
        line->SetKol(kol);
        return line;
    }

    template<class T = TpdTmcDoc>
    TFWPtr<T> Reloaded(TObjectID id)
    {
        return MakeOwned(TPDObject::CreateById<T>(session, id));
    }

    // A lot of goods at the store, as a posting would leave it.
    TObjectID NewLot(TObjectID tmc, double kol, double psum, TObjectID doc = TObjectID())
    {
        auto lot = MakeOwned(New<TpdTmcOborot>());
        lot->SetTmcId(tmc);
        lot->SetKol(kol);
        lot->SetPsum(psum);
        lot->SetPsumNde(psum);
        lot->SetPdrId(store);
        lot->SetMolId(keeper);
        lot->SetIdDoc(doc);
        lot->SetSubRep(QStringLiteral("F"));
        lot->Save();
        return lot->GetID();
    }

    ScriptedDialogs dialogs;
    TObjectID kg;
    TObjectID piece;
    TObjectID ledger;
    TObjectID copper;
    TObjectID bolt;
    TObjectID store;
    TObjectID keeper;
    QMap<int, TObjectID> processes;

private:
    IUserDialogs *m_dialogs = nullptr;
};
