#include "procedures/inv_procs.h"

#include "contracts/fin_contract.h"
#include "fw_ptr.h"
#include "invoicestore/fin_account_store.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "proformas/inv_proforma.h"
#include "script/shared_data.h"

namespace {

// The tray notice's warning icon.
constexpr int WarningIcon = 2;

// Debt kinds: the counterparty owes the organisation, or is owed.
constexpr int Debtor = 1;
constexpr int Creditor = 2;

TpdFinAccount *AccountOf(TpdFlowDoc *doc)
{
    auto *account = dynamic_cast<TpdFinAccount *>(doc);
    if (!account)
        throw Exception(QStringLiteral("Документ не является счётом-фактурой"));
    return account;
}

TFWPtr<TpdContract> ContractOf(TpdFinAccount *account)
{
    if (account->ContractId().isNull())
        return TFWPtr<TpdContract>();
    return TFWPtr<TpdContract>(TPDObject::CreateById<TpdContract>(account->GetSession(), account->ContractId()));
}

// Puts the invoice on the balance of its counterparty with the signed sum.
// The contract only checks the counterparty: the invoice's own close has
// already put the total on the contract's invoiced sum.
void PutOnBalance(TpdFinAccount *account, int typeDK, double sum, TObjectID parentRecord)
{
    TMoneyControlOfDoc values;
    values.RecordID = account->MoneyControlID();
    values.OrgID = account->GetOrgFilter();
    values.CurrencyID = account->CurrencyId();
    values.PSum = sum;
    values.DatInvoice = account->Dat();
    values.NumDoc = account->NumReg();
    values.Info = account->Rem();
    values.RequireTask = true;
    values.ParentID = parentRecord;
    values.AddToContract = false;
    TFWPtr<TpdContract> contract = ContractOf(account);
    account->SetMoneyControlID(TpdMoneyControl::SaveMoneyControlOfDocument(typeDK, contract.get(), account, values));
}

bool CloseEntAccount(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinAccount *account = AccountOf(doc);
    PutOnBalance(account, Creditor, account->PsumWithNds(), TObjectID());
    return true;
}

bool CloseAccountSale(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinAccount *account = AccountOf(doc);
    // An invoice made from a proforma continues the proforma's debt record.
    TObjectID parent;
    auto *sale = dynamic_cast<TpdFinAccountSale *>(account);
    if (sale && !sale->ProformaId().isNull())
        parent = TFWPtr<TpdFinProforma>(TPDObject::CreateById<TpdFinProforma>(sale->GetSession(), sale->ProformaId()))
                     ->MoneyControlID();
    PutOnBalance(account, Debtor, -account->PsumWithNds(), parent);
    return true;
}

bool CloseChek(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinAccount *account = AccountOf(doc);
    const double wire = account->DatWire().value();
    if (wire <= 0 || wire < account->Dat().value())
        throw Exception(QStringLiteral("Неправильное заполнение дат"));
    return true;
}

// Takes the invoice off the balance. A record a payment continues stays,
// with a warning: the invoice re-opens all the same.
void OpenEntAccount(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinAccount *account = AccountOf(doc);
    const TObjectID recordID = account->MoneyControlID();
    if (recordID.isNull())
        return;
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(account->GetSession(), recordID));
    account->SetMoneyControlID(TObjectID());
    account->Save();
    // The invoice's own open takes its total off the contract.
    if (!record->DeleteWithContract(nullptr)) {
        account->SetMoneyControlID(recordID);
        account->Save();
        ShowTrayHint(QStringLiteral("Внимание"), QStringLiteral("По счёту была оплата"), WarningIcon);
    }
}

} // namespace

void RegisterInvoiceProcs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    const QString closeRevision = QStringLiteral("$Revision:1.5$");
    close->RegisterProc(QStringLiteral("CloseEntAccount"), &CloseEntAccount,
                        QStringLiteral("Поставить на баланс кредитора"), &TpdFinAccount::Class(), closeRevision);
    close->RegisterProc(QStringLiteral("CloseAccountSale"), &CloseAccountSale,
                        QStringLiteral("Поставить на баланс дебетора"), &TpdFinAccountSale::Class(), closeRevision);
    close->RegisterProc(QStringLiteral("CloseChek"), &CloseChek, QStringLiteral("Проверить даты"),
                        &TpdFinAccount::Class(), closeRevision);
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenEntAccount"), &OpenEntAccount,
                                               QStringLiteral("Снять с баланса"), &TpdFinAccount::Class(),
                                               QStringLiteral("$Revision:1.2$"));
}
