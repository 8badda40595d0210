#pragma once

// Work invoices on the whole schema of a new database: works of their own
// types, a price list of the seeded process, discount types and the seeded
// process of non-cash work invoices.

#include "works_fixture.h"

#include "books/fin_small_books.h"
#include "cashdesk_module.h"
#include "orders/fin_order.h"
#include "workinvoices/inv_work_invoice.h"
#include "workinvoices/inv_work_invoice_module.h"

class WorkInvoicesTest : public WorksTest
{
protected:
    // The cash desk seeds the orders' node and process the work orders take.
    void RegisterModules() override
    {
        WorksTest::RegisterModules();
        RegisterCashdeskModule();
    }

    // A stored work type with the discount flags and discount type.
    TObjectID WorkType(int discount1, int discount2, int extra, TObjectID discountType = TObjectID())
    {
        auto type = MakeOwned(New<TpdFinEntTypeRaboty>());
        type->SetKod(QStringLiteral("T") + QString::number(++counter));
        type->SetName(QStringLiteral("Тип ") + QString::number(counter));
        type->SetDiscount1(discount1);
        type->SetDiscount2(discount2);
        type->SetExtra(extra);
        type->SetFinDiscountTypeId(discountType);
        type->Save();
        return type->GetID();
    }

    // A stored discount type of the kind (1 "Клиентам") and percent.
    TObjectID DiscountType(int kind, double percent)
    {
        auto type = MakeOwned(New<TpdFinDiscountType>());
        type->SetKod(QStringLiteral("D") + QString::number(++counter));
        type->SetDescription(QStringLiteral("Скидка ") + QString::number(percent));
        type->DiscountType()->SetValueIndex(kind);
        type->SetPercent(percent);
        type->Save();
        return type->GetID();
    }

    // A stored work of the type, with its unit.
    TObjectID TypedWork(const QString &name, TObjectID type)
    {
        const TObjectID work = Work(QStringLiteral("W") + QString::number(++counter), name, Unit(QStringLiteral("шт")));
        auto stored = MakeOwned(TPDObject::CreateById<TpdFinEntRaboty>(session, work));
        stored->SetFinEntTypeRabotyId(type);
        stored->Save();
        return work;
    }

    // A new non-cash work invoice of the seeded process for the client, dated
    // in March.
    TFWPtr<TpdFinEntAccountsDocBn> NewInvoice(TObjectID org = TObjectID())
    {
        TFWPtr<TpdFinEntAccountsDocBn> invoice = MakeOwned(New<TpdFinEntAccountsDocBn>());
        invoice->SetFlowProcessInID(TObjectID::fromInt(WorkInvoiceProcessID));
        invoice->SetProcessStatusID(TObjectID::fromInt(1));
        invoice->SetDat(Day(2026, 3, 10));
        invoice->SetNum(invoice->GetNextNumber());
        invoice->SetOrgId(org.isNull() ? counterparty : org);
        return invoice;
    }

    // A line of the invoice for the work and quantity.
    static TpdFinEntAccountsLine *AddLine(TpdFinEntAccountsDoc *invoice, TObjectID work, double kol)
    {
        auto *line = static_cast<TpdFinEntAccountsLine *>(invoice->GetLines()->Append());
        line->SetFinEntRabotyId(work);
        line->SetKol(kol);
        return line;
    }

    // The invoice and its lines stored and committed.
    void Store(TpdFinEntAccountsDocBn *invoice)
    {
        invoice->RecalcTotals();
        invoice->Save();
        TpdFlowLineDatNumList *lines = invoice->GetLines();
        for (int i = 0; i < lines->GetCount(); ++i)
            static_cast<TpdFinEntAccountsLine *>(lines->Item(i))->SetDocId(invoice->GetID());
        lines->SaveAll();
        session->Commit();
    }

    int counter = 0;
};
