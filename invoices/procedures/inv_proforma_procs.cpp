/*
 * Keeps the debt record of a proforma in step with its state and creates an issued invoice from
 * it. CloseProforma and OpenProforma share the proforma's MoneyControlID: closing fills or reuses
 * the record it names, opening clears it and deletes the record. ExportAccountSaleFromProforma
 * builds and saves the invoice header, then has FillFromProforma copy the lines, and last
 * recalculates the totals. The invoice keeps the proforma's identifier, through which
 * CloseAccountSale later finds the debt record to continue.
 */
#include "procedures/inv_proforma_procs.h"

#include "fw_ptr.h"
#include "invoicestore/fin_account_store.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "proformas/inv_proforma.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QDate>

namespace {

constexpr int NoticeIcon = 1;
// The same value as Debtor in inv_procs.cpp, so proformas and issued invoices are recorded as the
// same kind of debt.
constexpr int PayerDebt = 1;

TpdFinProforma *ProformaOf(TpdFlowDoc *doc)
{
    auto *proforma = dynamic_cast<TpdFinProforma *>(doc);
    if (!proforma)
        throw Exception(QStringLiteral("Документ не является проформой"));
    return proforma;
}

// The proforma's sum with VAT as the payer's debt, under its own record:
// no task is asked for and the contract's invoiced sum stays.
bool CloseProforma(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinProforma *proforma = ProformaOf(doc);
    TDMSession *session = proforma->GetSession();
    // A proforma that already names a record has that record updated, so closing it again does not
    // add a second debt.
    TFWPtr<TpdMoneyControl> record(proforma->MoneyControlID().isNull()
                                       ? TFWObject::Create<TpdMoneyControl>(session)
                                       : TPDObject::CreateById<TpdMoneyControl>(session, proforma->MoneyControlID()));
    record->SetCurrencyId(proforma->CurrencyId());
    record->SetFlowProcessInId(proforma->FlowProcessInID());
    // Fifteen significant digits without trailing zeros: 125.0 becomes "125".
    record->SetNumDoc(QString::number(proforma->Num(), 'g', 15));
    record->SetOrgID(proforma->OrgPlatId());
    record->SetDatInvoice(proforma->Dat());
    record->SetContractId(proforma->ContractId());
    record->SetInfo(proforma->Info());
    // The payer's debt is negative, as in CloseAccountSale: a proforma of 1200 with VAT is stored
    // as -1200.
    record->SetPsumAccount(-proforma->PSumWithNds());
    record->SetTypeDKFull(PayerDebt);
    record->SetDocType(1);
    // The identifier and the upper-case table name together point back to the proforma, since an
    // identifier alone does not tell which table it belongs to.
    record->SetIdDoc(proforma->GetID());
    record->SetTableName(proforma->GetDMObject()->TableName().toUpper());
    // The record is saved before the proforma stores its identifier, so the saved reference has a
    // record behind it.
    record->Save();
    proforma->SetMoneyControlID(record->GetID());
    proforma->Save();
    return true;
}

// A record an invoice continues cannot go: the proforma stays closed. That
// is asked before anything is written, so that the refusal needs no failed
// statement (which would cost the session its transaction).
void OpenProforma(TpdFlowDoc *doc, bool &, TObjectID)
{
    TpdFinProforma *proforma = ProformaOf(doc);
    // Without a debt record there is nothing to take off, and the opening goes on without an
    // error.
    if (proforma->MoneyControlID().isNull())
        return;
    TDMSession *session = proforma->GetSession();
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, proforma->MoneyControlID()));
    const QString refusal = QStringLiteral("По данной проформе проведена операция");
    if (record->GetChild())
        throw Exception(refusal);
    // The reference is dropped and saved first, so the proforma no longer points to the record
    // when it is deleted.
    proforma->SetMoneyControlID(TObjectID());
    proforma->Save();
    bool deleted = true;
    {
        // The inner block confines the guard to the deletion. A failure is only noted there and
        // becomes the refusal after the guard has gone.
        TFlagGuard silent(session->SilentErrors);
        try {
            record->Delete();
        } catch (const Exception &) {
            deleted = false;
        }
    }
    if (!deleted)
        throw Exception(refusal);
}

// The last moment (23:59:59.999) of the last day of the date's month.
TDateTime EndOfMonth(TDateTime dat)
{
    // The time of day is dropped and leap years are respected: 10 February 2024 gives 29 February.
    // A day counts as 1.0 in value(), so the added fraction is one millisecond short of a full
    // day.
    const QDate date = dat.date();
    const QDate last(date.year(), date.month(), date.daysInMonth());
    return TDateTime(TDateTime::fromDate(last).value() + 86399999.0 / 86400000.0);
}

TObjectID ExportAccountSaleFromProforma(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID,
                                        TpdProcessOut *entry)
{
    // A null entry leaves the code empty and is refused below, which is why entry can be used
    // unchecked further down. The target process comes from this code; the identifier passed as an
    // argument is ignored.
    const QString kod = entry ? entry->KodNextProcess() : QString();
    if (kod.isEmpty())
        throw Exception(QStringLiteral("Не установлена код следующего процесса"));
    TFWPtr<TpdFinAccountSale> account(TFWObject::Create<TpdFinAccountSale>(session));
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, kod));
    // An unknown code shows as an object without an identifier, not as null. Both checks stand
    // before the first Save, so a refusal leaves no half-made invoice saved.
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден бп по коду ") + kod);
    TFWPtr<TpdFinProforma> proforma(TPDObject::CreateById<TpdFinProforma>(session, docID));

    // The proforma gives the invoice its debt record and contract.
    account->SetProformaId(proforma->GetID());
    account->SetOrgFromId(GetOrgId());
    account->SetOrgToId(proforma->OrgPlatId());
    account->SetContractId(proforma->ContractId());
    account->SetCurrencyId(proforma->CurrencyId());
    account->SetDat(EndOfMonth(proforma->Dat()));
    // The date re-reads the rate: the proforma's stays.
    account->SetCourse(proforma->Course());
    account->SetRem(proforma->Info());
    account->SetFlowProcessInID(process->GetID());
    account->SetConditionID(entry->ConditionID());
    account->SetProcessStatusID(FlowStatus::Imported);
    account->SetNum(account->GetNextNumber());
    // The registration number is the plain text of the number, so TExportAccount::NumRegValue can
    // read it back: 125 becomes "125" and then 125 again.
    account->SetNumReg(QString::number(account->Num(), 'g', 15));
    // The header is saved before the lines, which are saved with its identifier in their DocId.
    account->Save();

    FillFromProforma(account.get(), proforma.get(), account->GetID());
    // The new invoice starts without a debt record of its own; CloseAccountSale assigns one, with
    // the proforma's record as its parent.
    account->SetMoneyControlID(TObjectID());
    // The totals need the copied lines, so they are recalculated only now, and the second Save
    // stores them.
    account->RecalcTotals();
    account->Save();
    ShowTrayHint(QStringLiteral("Создание счета"),
                 QStringLiteral("Счет №") + account->NumReg() + QStringLiteral(" дата ") + DateToStr(account->Dat()) +
                     QStringLiteral(" успешно создан"),
                 NoticeIcon);
    // The proforma's identifier is returned, not the new invoice's.
    return docID;
}

} // namespace

void FillFromProforma(TpdFinAccountSale *account, TpdFinProforma *proforma, TObjectID accountId)
{
    // An invoice without a proforma is left alone, and so is one that already has lines, so a
    // repeated call cannot double them.
    if (account->ProformaId().isNull() || account->GetLines()->GetCount() > 0)
        return;
    TDMSession *session = account->GetSession();
    TpdFlowLineDatNumList *source = proforma->GetLines();
    for (int i = 0; i < source->GetCount(); ++i) {
        auto *from = static_cast<TpdFinProformaLine *>(source->Item(i));
        TSumObjectWithNde *sum = from->GetSumNde();
        // Not yet in the invoice: nothing is rounded by its currency.
        TFWPtr<TpdFinAccountLine> line(TFWObject::Create<TpdFinAccountLine>(session));
        line->SetKol(sum->Kol());
        line->SetPriceInCur(sum->PCost());
        line->SetRateNds(sum->Nds());
        // The sums are copied as they stand, not worked out again from quantity, price and rate,
        // so the invoice line agrees with the proforma line.
        line->SetPsum(sum->PSum());
        line->SetPsumNds(sum->PSumNds());
        line->SetSumWithNDSInCur(sum->GetPSumWithNds());
        line->SetJobName(from->UslugaInfo());
        line->SetFinUslugiId(from->UslugiId());
        line->SetDocId(accountId);
        line->Save();
        // release() hands the line over to the invoice's list; the smart pointer must not free it
        // at the end of the pass.
        account->GetLines()->AppendObject(line.release());
    }
    account->GetLines()->SaveAll();
}

void RegisterProformaProcs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CloseProforma"), &CloseProforma,
                                                QStringLiteral("Поставить на баланс"), &TpdFinProforma::Class(),
                                                QStringLiteral("$Revision:1.5$"));
    TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("OpenProforma"), &OpenProforma,
                                               QStringLiteral("Снять с баланса"), &TpdFinProforma::Class(),
                                               QStringLiteral("$Revision:1.2$"));
    TFlowExportFactory::Instance()->RegisterProc(
        QStringLiteral("ExportAccountSaleFromProforma"), &ExportAccountSaleFromProforma,
        QStringLiteral("Создание счета из проформы"), &TpdFinProforma::Class(), QStringLiteral("$Revision:1.3$"));
}
