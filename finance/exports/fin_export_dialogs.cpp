// The two export procedures that end in a dialog on the document they make:
// a money transfer and the returns of card payments of the old system. A
// cancelled dialog takes back everything the close did.

#include "exports/fin_exports.h"

#include "exports/fin_finance_ui.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "processes/fin_process.h"
#include "sql/sql_file_list.h"
#include "sql/sql_files.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <memory>

namespace {

// Null until the forms install an implementation. Both procedures below test it before use, and
// whoever installs an object must keep it alive until SetFinanceUI replaces or clears it.
IFinanceUI *installedUI = nullptr;

// The user's "no": the engine's transaction guard takes back the close, the
// documents made and the changes of the source.
[[noreturn]] void Cancelled()
{
    // Must leave by exception: the function is marked [[noreturn]], and the callers run straight
    // on to their success return after the cancelled branch.
    Abort();
}

// Stores a new transfer in the target process, ties it to the closed document and lets the user
// finish it. The id of the transfer is returned only when the dialog is accepted.
TObjectID FinTransferMoneyControl(TDMSession *session, const QString &, TPDObject *, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyDoc2Transfer> source(TPDObject::CreateById<TpdFinMoneyDoc2Transfer>(session, docID));
    TFWPtr<TpdFinMoneyDoc2Transfer> transfer(TFWObject::Create<TpdFinMoneyDoc2Transfer>(session));
    transfer->SetFlowProcessInID(targetID);
    transfer->Save();
    transfer->SetMoneyDocParentId(docID);
    TFWPtr<TpdFinProcessIn> process(TPDObject::CreateById<TpdFinProcessIn>(session, targetID));
    if (!installedUI || !installedUI->EditTransfer(transfer.get(), process->TreeNum()))
        Cancelled();
    return transfer->GetID();
}

// The line total and the bank commission of a document ("GetPsumLines");
// false when the query gives no row.
bool LineTotals(TDMSession *session, TObjectID docID, double &psum, double &commission)
{
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), IDValue(docID));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinMoneyDoc2::Class(), query.get(), QVariantList{IDToStr(docID)},
                     QVariantList{QStringLiteral("DocID")}, QStringLiteral("GetPsumLines"), &params);
    query->First();
    // An empty result is at its end right after First, so the fields are read only when a row
    // exists. Otherwise psum and commission keep what the caller put there.
    const bool found = !query->Eof();
    if (found) {
        psum = query->Field(0)->AsFloat();
        commission = query->Field(1)->AsFloat();
    }
    query->Close();
    return found;
}

// Brings the sums of a document in line with its stored lines. The totals are queried anew, so
// changed lines must be saved before this call. Without a row the old sums stay, but the document
// is still saved.
void ApplyLineTotals(TDMSession *session, TpdFinMoneyDoc2CrCheck *doc, bool renumber)
{
    double psum = 0;
    double commission = 0;
    if (LineTotals(session, doc->GetID(), psum, commission)) {
        doc->SetPsum(psum);
        doc->SetPSumBankCom(commission);
    }
    if (renumber)
        doc->SetNum(doc->GetNextNumber());
    // Follows SetPsum so that the document sum takes the new total: line totals of 150 give 150 in
    // both.
    doc->SetPsumDoc(doc->Psum());
    doc->Save();
}

TObjectID ExportOldAssist(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                          TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyDoc2CrCheck> source(TPDObject::CreateById<TpdFinMoneyDoc2CrCheck>(session, docID));
    TFWPtr<TpdFinMoneyLine2OrgList> returns(
        ListBySQLFile<TpdFinMoneyLine2OrgList>(session, TpdFinMoneyLine2Org::Class(), QStringLiteral("CreateOldAssist"),
                                               {{QStringLiteral("DocId"), docID.toDouble()}}, true));
    // Without returns the procedure ends with an empty id before anything is made or asked.
    if (returns->GetCount() == 0)
        return TObjectID();
    TFWPtr<TpdFinMoneyDoc2CrCheck> made(TFWObject::Create<TpdFinMoneyDoc2CrCheck>(session));
    made->AssignProperties(source.get(), &TpdFinMoneyDoc2CrCheck::staticMetaObject);
    // Set after AssignProperties, so that the target process and the remark below replace whatever
    // was copied from the source.
    made->SetFlowProcessInID(targetID);
    made->SetRem(QStringLiteral("Возвраты из старой системы"));
    // The lines refer to the new document by its id, so it is stored before they are moved.
    made->Save();
    for (int i = 0; i < returns->GetCount(); ++i) {
        TpdFinMoneyLine2Org *line = returns->Item(i);
        // The line is moved, not copied, which is why the totals of both documents are worked out
        // again after the loop.
        line->SetDocId(made->GetID());
        line->Save();
    }
    ApplyLineTotals(session, made.get(), true);
    ApplyLineTotals(session, source.get(), false);
    // Asked last, so the user sees the final number and sums.
    if (!installedUI || !installedUI->EditCardNumbers(made.get()))
        Cancelled();
    return made->GetID();
}

} // namespace

void SetFinanceUI(IFinanceUI *ui)
{
    installedUI = ui;
}

IFinanceUI *FinanceUI()
{
    return installedUI;
}

void RegisterDialogExports(TFlowExportFactory *factory, const QString &revision)
{
    // Both procedures are local to this file, so these registrations are the engine's only way to
    // them.
    factory->RegisterProc(QStringLiteral("FinTransferMoneyControl"), &FinTransferMoneyControl,
                          QStringLiteral("Переброска денег"), &TpdFinMoneyDoc2::Class(), revision);
    factory->RegisterProc(QStringLiteral("ExportOldAssist"), &ExportOldAssist,
                          QStringLiteral("Создание док-та по старому ассисту"), &TpdFinMoneyDoc2CrCheck::Class(),
                          revision);
}
