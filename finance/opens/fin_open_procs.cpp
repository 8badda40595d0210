#include "opens/fin_open_procs.h"

#include "fw_ptr.h"
#include "kassir/fin_kassir_doc.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"

namespace {

// Takes the document's sum back out of its cashier-report line. A document
// the export left out of the cash book (no line) has nothing to take back.
void OpenFinMoneyDoc2ToKassirDoc(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    auto *doc = dynamic_cast<TpdFinMoneyDoc2 *>(flowDoc);
    if (!doc || doc->FinKassirLineId().isNull())
        return;
    TFWPtr<TpdFinKassirLine> line(TPDObject::CreateById<TpdFinKassirLine>(doc->GetSession(), doc->FinKassirLineId()));
    const double sum = doc->PsumDoc();
    if (sum > 0)
        line->SetPsumCurrOborotIn(line->PsumCurrOborotIn() - sum);
    else
        line->SetPsumCurrOborotOut(line->PsumCurrOborotOut() + sum);
    line->SetPsumCurrOut(line->PsumCurrIn() + line->PsumCurrOborotIn() - line->PsumCurrOborotOut());
    line->Save();
    if (doc->X() == 1) {
        doc->SetFinKassirLineId(TObjectID());
        doc->Save();
    }
}

} // namespace

void RegisterFinanceOpens()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowOpenFactory::Instance()->RegisterProc(
        QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), &OpenFinMoneyDoc2ToKassirDoc,
        QStringLiteral("Удалить из отчета кассира "), &TpdFinMoneyDoc2::Class(), QStringLiteral("$Revision:1.2$"));
}
