#pragma once

// Service orders on a new embedded database with the cash desk started: the
// orders' journal from its node, a department with two employees and an
// organisation; errors shown to the user are collected.

// The print fixture takes the journal class as declared.
#include "journal/flow_journal.h"

#include "print/fin_print_fixture.h"

#include "cashdesk_module.h"
#include "orders/cd_fin_order_dlg.h"
#include "orders/cd_fin_order_journal.h"
#include "orders/cd_fin_order_print.h"
#include "orders/fin_order.h"
#include "org/ref_org.h"
#include "staff/ref_people.h"

class OrderFormsTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterCashdeskModule();
    }

    void SetUp() override
    {
        FinPrintTest::SetUp();
        SetExceptionHandler([this](const QString &message) { errors << message; });
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(QStringLiteral("Приёмный пункт"));
        pdr->Save();
        department = pdr->GetID();
        member = NewEmployee(QStringLiteral("Сидоров Пётр"));
        auto org = MakeOwned(New<TpdOrg>());
        org->SetName(QStringLiteral("ООО Ромашка"));
        org->Save();
        orgId = org->GetID();
        process = Process(QString::fromLatin1(FinOrderProcessKod));
        session->Commit();
        SetDateWork(Day(2026, 3, 12));
    }

    void TearDown() override
    {
        SetExceptionHandler({});
        SetWorkstationPdrId(TObjectID());
        FinPrintTest::TearDown();
    }

    TObjectID NewEmployee(const QString &name)
    {
        auto people = MakeOwned(New<TpdPeople>());
        people->SetName(name);
        people->Save();
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(people->GetID());
        employee->SetPdrID(department);
        employee->Save();
        return employee->GetID();
    }

    // A stored order in work of the seeded process, committed.
    TObjectID NewOrder(double price, const std::function<void(TpdFinOrder *)> &fill = {})
    {
        auto order = MakeOwned(New<TpdFinOrder>());
        order->SetFlowProcessInID(process);
        order->SetProcessStatusID(FlowStatus::InWork);
        order->SetDat(Day(2026, 3, 12));
        order->SetNum(order->GetNextNumber());
        order->SetMemberID(member);
        order->SetDatPlan(Day(2026, 3, 14));
        order->SetPSumPrice(price);
        if (fill)
            fill(order.get());
        order->Save();
        session->Commit();
        return order->GetID();
    }

    TFWPtr<TpdFinOrder> Loaded(TObjectID id)
    {
        TFWPtr<TpdFinOrder> order(TPDObject::CreateById<TpdFinOrder>(session, id));
        return order;
    }

    // The card on the order in the mode; a card act leaves open is cancelled.
    void RunCard(TpdFinOrder *order, int mode, const std::function<void(TFormFinOrderDlg *)> &act)
    {
        RunDocCard<TFormFinOrderDlg>(order, mode, act, [](TFormFinOrderDlg *card) { card->done(erCancelled); });
    }

    QStringList errors;
    TObjectID department;
    TObjectID member;
    TObjectID orgId;
    TObjectID process;
};
