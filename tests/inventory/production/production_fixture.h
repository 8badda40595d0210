/*
 * Builds a database with a store, two people attached to it, copper, wire and a technology card,
 * and offers helpers that store further documents against them. SetUp creates these records in
 * order of dependency, keeps their ids in the protected fields and commits. Order then stores work
 * orders for chosen works, and StoreLot posts copper receipts to the store. The helpers read those
 * ids, so they work once SetUp has run. User dialogs go to a scripted object during a test, and
 * TearDown puts the earlier ones back.
 */
#pragma once

// Production on the whole schema of a new database with the services' work
// orders: copper in kg held by a store, wire made of it by a technology
// card of a work, and work orders of the seeded orders' process with one
// line of each work.

#include "../tmc_test_support.h"
#include "work_invoices_fixture.h"

#include "books/tmc_books.h"
#include "dialogs/tmc_doc_seed.h"
#include "doc/tmc_doc.h"
#include "fw_user_dialogs.h"
#include "inventory_module.h"
#include "model/flow_process.h"
#include "production/tmc_production_order.h"
#include "production/tmc_production_seed.h"
#include "scripted_dialogs.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "workorders/inv_work_order.h"

class ProductionTest : public WorkInvoicesTest
{
protected:
    static constexpr qint64 OrdersProcess = -1205401;

    void RegisterModules() override
    {
        WorkInvoicesTest::RegisterModules();
        RegisterInventoryModule();
    }

    void SetUp() override
    {
        WorkInvoicesTest::SetUp();
        // The dialogs in place are remembered before the scripted ones replace them. In the other
        // order TearDown would install a pointer to this fixture's own member, which dies with the
        // test.
        m_dialogs = UserDialogs();
        SetUserDialogs(&dialogs);
        const TObjectID kg = Unit(QStringLiteral("кг"));
        copper = NewTmc(QStringLiteral("Медь"), kg);
        wire = NewTmc(QStringLiteral("Провод"), Unit(QStringLiteral("м")));
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(QStringLiteral("Склад"));
        pdr->Save();
        store = pdr->GetID();
        auto mol = MakeOwned(New<TpdMol>());
        mol->SetPdrID(store);
        mol->Save();
        keeper = mol->GetID();
        auto other = MakeOwned(New<TpdMol>());
        other->SetPdrID(store);
        other->Save();
        member = other->GetID();
        wiring = TypedWork(QStringLiteral("Монтаж провода"), WorkType(0, 0, 0));
        // Painting gets no technology card, which gives the tests a work that must yield no
        // produced line.
        painting = TypedWork(QStringLiteral("Покраска"), WorkType(0, 0, 0));
        // 10 m of wire take 2 kg of copper.
        auto made = MakeOwned(New<TpdTmcTechKartDoc>());
        made->SetTmcId(wire);
        made->SetKol(10);
        // The work set on the card ties wiring to wire: through it a work line of wiring becomes a
        // produced line of the card's item.
        made->SetFinEntRabotyId(wiring);
        auto *material = static_cast<TpdTmcTechKartLine *>(made->Lines()->Append());
        material->SetTmcId(copper);
        material->SetKol(2);
        made->Save();
        card = made->GetID();
        // Committed so that a test which rolls the session back still has these records.
        session->Commit();
    }

    void TearDown() override
    {
        SetUserDialogs(m_dialogs);
        WorkInvoicesTest::TearDown();
    }

    // The :: is needed because this member hides the free function of the same name. The name
    // doubles as the short name, and so as the item's number.
    TObjectID NewTmc(const QString &name, TObjectID unit) { return ::NewTmc(session, name, name, unit); }

    TObjectID ProcessId(const char *kod)
    {
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(kod)));
        return process->GetID();
    }

    // Copper received at the store on the date: a posted receipt's lot.
    TObjectID StoreLot(double kol, double psum, TDateTime dat)
    {
        auto receipt = MakeOwned(New<TpdTmcDoc>());
        receipt->SetFlowProcessInID(ProcessId(TmcInOrgProcessKod));
        receipt->SetProcessStatusID(FlowStatus::InWork);
        receipt->SetDat(dat);
        receipt->SetDatReg(dat);
        receipt->SetCurrencyId(TObjectID::fromInt(-933));
        receipt->SetPdrTgtId(store);
        receipt->SetMolTgtId(keeper);
        receipt->Save();
        auto *line = static_cast<TpdTmcDocDetail *>(receipt->GetListDetail()->Append());
        line->SetTmcId(copper);
        // The unit price is derived from the sum: 10 kg for 250 cost 25 each. kol must not be
        // zero.
        line->SetPCost(psum / kol);
        line->SetKol(kol);
        line->Save();
        receipt->ReloadLines();
        receipt->PostToOborot(false);
        // Posting gives the line its lot, so the lines are read again before the lot's id is taken
        // from the first one.
        receipt->ReloadLines();
        return static_cast<TpdTmcDocDetail *>(receipt->GetLines()->GetItem(0))->OborotId();
    }

    // A stored work order with a line of each work (kol 5 at 3 a unit).
    TFWPtr<TpdFinEntOrder> Order(std::initializer_list<TObjectID> works, TDateTime datFakt = TDateTime())
    {
        TFWPtr<TpdFinEntOrder> order = MakeOwned(New<TpdFinEntOrder>());
        order->SetFlowProcessInID(TObjectID::fromInt(OrdersProcess));
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetDat(Day(2026, 3, 5));
        order->SetNum(order->GetNextNumber());
        order->SetOrgID(counterparty);
        order->SetRem(QStringLiteral("срочно"));
        order->SetMemberID(member);
        // Saved before the lines are made, because each line stores the order's id.
        order->Save();
        for (TObjectID work : works) {
            TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(session));
            line->SetFinOrderId(order->GetID());
            line->SetFinEntRabotyId(work);
            // 60 for 20 is 3 a unit. The production tests expect these two figures again on the
            // produced wire line.
            line->SetKol(20);
            line->SetPsum(60);
            line->Save();
        }
        // An empty date leaves the order not done. A given one is set after the lines are stored.
        if (!datFakt.isEmpty())
            order->SetDatFakt(datFakt);
        order->Save();
        session->Commit();
        // The caller gets the order read back by its id, not the object that was filled here.
        return MakeOwned(TPDObject::CreateById<TpdFinEntOrder>(session, order->GetID()));
    }

    TpdFinEntAccountsLine *WorkLine(TpdFinEntOrder *order, int index)
    {
        // Lines are expected in the order the works were passed, so index 0 is the first work. The
        // line belongs to the order's list; keep the order alive while using it.
        return static_cast<TpdFinEntAccountsLine *>(order->GetAccountsLines()->Item(index));
    }

    ScriptedDialogs dialogs;
    TObjectID copper, wire, store, keeper, member, wiring, painting, card;

private:
    IUserDialogs *m_dialogs = nullptr;
};
