/*
 * Carries a work order into a production order and keeps the two in step. The export copies the
 * head fields and saves the new document without making produced lines; CreateLinesFromOrder makes
 * those separately and links each work line to its result. Changing the registration date also
 * writes back to the work order and its lines.
 */
#include "production/tmc_production_order.h"

#include "fw_ptr.h"
#include "doc/tmc_doc_dm.h"
#include "shell_session.h"

TObjectID ExportOrderToTmc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                           TpdProcessOut *)
{
    TFWPtr<TpdFinEntOrder> order(TPDObject::CreateById<TpdFinEntOrder>(session, docID));
    TFWPtr<TpdTmcDocOutPostingOrder> made(TFWObject::Create<TpdTmcDocOutPostingOrder>(session));
    made->SetFinEntOrderId(order->GetID());
    made->SetFlowProcessInID(targetID);
    made->SetDat(order->Dat());
    made->SetProcessStatusID(FlowStatus::Imported);
    if (!order->DatFakt().isEmpty()) {
        // Set before the date, because SetDatReg takes MolTgtId for work lines that have no
        // employee.
        made->SetMolTgtId(order->MemberID());
        // Its writer dates the order's work lines as well.
        made->SetDatReg(order->DatFakt());
    }
    made->SetNum(order->Num());
    made->SetRem(order->Rem());
    made->SetOrgId(order->OrgID());
    // Fifteen significant digits keep a number such as 1234567 in plain form; the default six
    // would give 1.23457e+06.
    made->SetNumReg(QString::number(order->Num(), 'g', 15));
    made->SetDocID(order->GetID());
    made->Save();
    return made->GetID();
}

void TpdTmcDocOutPostingOrder::SetDatReg(TDateTime value)
{
    // Compared before the inherited writer runs, while DatReg still returns the old date.
    const bool changed = value != DatReg();
    TpdTmcDocOutPosting::SetDatReg(value);
    if (!changed || !IsIdle() || FinEntOrderId().isNull())
        return;
    TpdFinEntOrder *order = FinEntOrder();
    TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinEntAccountsLine *line = lines->Item(i);
        // Fills blanks only: a line already dated the 3rd keeps that date when the document moves
        // to the 5th.
        if (line->RegDat().isEmpty())
            line->SetRegDat(value);
        if (line->EmployesId().isNull())
            line->SetEmployesId(MolTgtId());
        line->Save();
    }
    order->RecalcPSumPrice();
    if (order->DatFakt().isEmpty())
        order->SetDatFakt(value);
    order->Save();
}

void CreateLinesFromOrder(TpdTmcDocOutPostingOrder *doc)
{
    TpdFinEntOrder *order = doc->FinEntOrder();
    if (!order)
        return;
    TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinEntAccountsLine *workLine = lines->Item(i);
        const TObjectID made = doc->CreateLineFromAccountsLine(workLine);
        // Without a new line the work line keeps the link it has, rather than having it
        // overwritten with null.
        if (made.isNull())
            continue;
        workLine->SetProizvLineId(made);
        workLine->Save();
    }
}

void RegisterTmcProductionClasses()
{
    // The mappers are the documents' own; the captions list the classes.
    RegisterShellClass(TpdTmcDocOutPosting::Class(), TdmTmcDoc::Class(), QStringLiteral("Оприходование по тех. карте"));
    RegisterShellClass(TpdTmcDocOutPostingOrder::Class(), TdmTmcDocOrder::Class(),
                       QStringLiteral("Производство по заказу"));
}
