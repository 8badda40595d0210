#include "workinvoices/inv_work_invoice_procs.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "shell_session.h"
#include "workinvoices/inv_work_invoice.h"

namespace {

// The client owes the organisation.
constexpr int Debtor = 1;

QString NumberText(double value)
{
    return QString::number(value, 'g', 15);
}

TpdFinEntAccountsDocBn *WorkInvoiceOf(TpdFlowDoc *doc)
{
    auto *invoice = dynamic_cast<TpdFinEntAccountsDocBn *>(doc);
    if (!invoice)
        throw Exception(QStringLiteral("Документ не является счетом за работу"));
    return invoice;
}

TFWPtr<TpdContract> ContractOf(TpdFinEntAccountsDoc *invoice)
{
    if (invoice->ContractId().isNull())
        return TFWPtr<TpdContract>();
    return TFWPtr<TpdContract>(TPDObject::CreateById<TpdContract>(invoice->GetSession(), invoice->ContractId()));
}

// The invoice's sum with VAT as the client's debt, in the national currency
// and under the session's own organisation. The hidden marker goes into the
// record's own marker, which the balance ("Сальдо") leaves out.
bool CloseAccountsDocBn(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinEntAccountsDocBn *invoice = WorkInvoiceOf(doc);
    TMoneyControlOfDoc values;
    values.RecordID = invoice->MoneyControlId();
    values.OrgID = invoice->OrgId();
    values.CurrencyID = GetCurrencyId();
    values.PSum = -invoice->PsumSNds();
    values.DatInvoice = invoice->Dat();
    values.NumDoc = invoice->BlankSerie() + QStringLiteral(" ") + NumberText(invoice->Num());
    values.Info = NumberText(invoice->Num()) + QStringLiteral(" ") + DateToStr(invoice->Dat());
    values.X = invoice->X();
    values.RequireTask = true;
    TFWPtr<TpdContract> contract = ContractOf(invoice);
    invoice->SetMoneyControlId(TpdMoneyControl::SaveMoneyControlOfDocument(Debtor, contract.get(), invoice, values));
    invoice->Save();
    return true;
}

// A paid debt keeps its record and the invoice stays closed. The payment is
// looked for before anything is written; a deletion the database refuses
// all the same rolls back the cleared link with the rest of the re-open.
void OpenAccountsDocBn(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinEntAccountsDocBn *invoice = WorkInvoiceOf(doc);
    const TObjectID recordId = invoice->MoneyControlId();
    if (recordId.isNull())
        return;
    TDMSession *session = invoice->GetSession();
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, recordId));
    const QString refusal = QStringLiteral("Невозможно возобновить работу с документом. По счету была оплата");
    if (TpdMoneyControl *payment = record->GetChild(); payment && !payment->IdAccount().isNull())
        throw Exception(refusal);
    invoice->SetMoneyControlId(TObjectID());
    invoice->Save();
    TFWPtr<TpdContract> contract = ContractOf(invoice);
    if (!record->DeleteWithContract(contract.get()))
        throw Exception(refusal);
}

} // namespace

void RegisterWorkInvoiceProcs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseAccountsDocBn"), &CloseAccountsDocBn,
                                                QStringLiteral("Задолженность по счетам клиентов"),
                                                &TpdFinEntAccountsDocBn::Class(), QStringLiteral("$Revision:1.5$"));
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenAccountsDocBn"), &OpenAccountsDocBn,
                                               QStringLiteral("Задолженность по счетам клиентов"),
                                               &TpdFinEntAccountsDocBn::Class(), QStringLiteral("$Revision:1.2$"));
}
