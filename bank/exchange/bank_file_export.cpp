/*
 * Wraps the writing of one bank record: it checks the document's status, hands the writer a
 * currency order to read and, once the writer returns, stores the new status. The two small tests
 * below give the writers a common idea of national currency and of a Russian beneficiary.
 */
#include "exchange/bank_file_export.h"

#include "fw_ptr.h"
#include "geo/ref_geo.h"
#include "shell_session.h"

bool ExportBankFileOrder(TDMSession *session, TpdBankPdDoc *order, const std::function<void(TpdBankPdDocCur *)> &write)
{
    const TObjectID status = order->ProcessStatusID();
    if (status == FlowStatus::InWork || status == BankDocStatus::Matched)
        return false;
    if (auto *currencyOrder = dynamic_cast<TpdBankPdDocCur *>(order)) {
        write(currencyOrder);
    } else {
        // Every record reads the currency fields: the same row as a currency
        // order (a document not stored yet lends it its properties).
        TFWPtr<TpdBankPdDocCur> view;
        if (order->HasID())
            view.reset(TPDObject::CreateById<TpdBankPdDocCur>(session, order->GetID()));
        else {
            view.reset(TFWObject::Create<TpdBankPdDocCur>(session));
            view->AssignProperties(order, &TpdBankPdDoc::staticMetaObject);
        }
        // The view lives only until the end of this block, so the writer must not keep the
        // pointer.
        write(view.get());
    }
    // Set on the document passed in, not on the view. If write throws, neither this line nor Save
    // runs.
    order->SetProcessStatusID(BankDocStatus::WrittenToFile);
    order->Save();
    return true;
}

bool IsNationalCurrency(TpdBankPdDoc *order)
{
    return order->CurrencyId() == GetCurrencyId();
}

bool IsRussianBeneficiary(TpdBankPdDoc *order)
{
    return order->Org()->Country()->KodDigital() == QLatin1String("643");
}
