#include "opens/fin_open_procs.h"

#include "books/fin_common.h"
#include "findoc/fin_findoc.h"
#include "fine/fin_fine_doc.h"
#include "fw_ptr.h"
#include "kassir/fin_kassir_doc.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "moneyold/fin_money_old.h"
#include "settings/fin_settings.h"
#include "script/shared_data.h"
#include "turnover/fin_money_oborot.h"

#include <QSet>

#include <functional>

namespace {

// The tray notice's information icon.
constexpr int InfoIcon = 1;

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

// The turnover records the close wrote for a first-generation document, read
// as they are stored now (not as a list the document loaded earlier).
void DeleteDocTurnovers(TpdFinMoneyDoc *doc)
{
    TFWPtr<TpdFinMoneyOborotList> turnovers(
        TpdFinMoneyOborot::CreateMoneyOborotListOfDoc(doc->GetSession(), doc->GetID()));
    turnovers->DeleteAllAndSave();
}

TpdFinMoneyDoc *OldDoc(TpdFlowDoc *doc)
{
    auto *money = dynamic_cast<TpdFinMoneyDoc *>(doc);
    if (!money)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return money;
}

void OpenKassaDocMol(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    abort = false;
    DeleteDocTurnovers(OldDoc(doc));
}

void OpenFinDoc(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    abort = false;
    TpdFinMoneyDoc *money = OldDoc(doc);
    TpdFinMoneyDocContractList *lines = money->MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetMoneyOborotID(TObjectID());
    lines->SaveAll();
    DeleteDocTurnovers(money);
}

// The VAT and commission lines the close added: lines of the articles the
// settings name (an unset setting matches nothing).
TpdFinMoneyDoc2 *MoneyDoc(TpdFlowDoc *doc)
{
    auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc);
    if (!money)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return money;
}

void OpenCreditCheckNds(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc(flowDoc);
    TDMSession *session = doc->GetSession();
    QSet<TObjectID> added;
    for (TObjectID article : {GetFinArticleNdsId(session), GetFinArticleNdsInId(session), GetArticleBankKomId(session)})
        if (!article.isNull())
            added.insert(article);
    if (added.isEmpty())
        return;
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
        if (added.contains(line->FinArticleID()))
            line->Delete();
    }
    // The loaded lines are read again without the deleted ones.
    doc->Load(doc->GetID());
}

// The lines' rests as they were before the statement paid them; the debt
// binding stays.
void OpenWebPay(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc(flowDoc);
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
        const TObjectID debtID = line->StoredMoneyControlId();
        if (debtID.isNull())
            continue;
        TFWPtr<TpdMoneyControl> debt(TPDObject::CreateById<TpdMoneyControl>(doc->GetSession(), debtID));
        line->SetPsumMoneyControlIn(debt->PsumOst() - line->PsumIn());
        line->Save();
    }
}

// Takes back the penalty lines a close computed for a payment line. A line
// of a penalty document that is closed or exported cannot go. Only the line
// itself goes: the close never moved the debt's penalty date, so the
// penalty document's own rule for a charged line (which moves that date
// back) does not apply.
void DeletePaymentFineLines(TDMSession *session, TObjectID paymentLineID)
{
    if (paymentLineID.isNull())
        return;
    TFWPtr<TpdFinMoneyFineLineList> fineLines(TPDList::CreateByFilter<TpdFinMoneyFineLineList>(
        session, QStringLiteral("money_doc_contract_id = ") + IDToStr(paymentLineID), &TpdFinMoneyFineLine::Class()));
    for (int i = 0; i < fineLines->GetCount(); ++i) {
        TpdFinMoneyFineLine *fineLine = fineLines->Item(i);
        const TObjectID docID = fineLine->GetDocId();
        if (docID.isNull()) {
            fineLine->TpdFlowLineCur::Delete();
            continue;
        }
        TFWPtr<TpdFinMoneyFineDoc> fineDoc(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, docID));
        const TObjectID status = fineDoc->ProcessStatusID();
        if (status == FlowStatus::Closed || status == FlowStatus::Exported)
            throw Exception(QStringLiteral("Документ по пени закрыт. Возобновление невозможно."));
        fineLine->TpdFlowLineCur::Delete();
        // The totals from the lines as they are stored now.
        fineDoc->Load(docID);
        fineDoc->RecalcTotals();
        fineDoc->Save();
    }
}

void OpenFinMoneyDoc2Org4FineLine(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc(flowDoc);
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        DeletePaymentFineLines(doc->GetSession(), lines->GetItem(i)->GetID());
}

// A first-generation statement: its penalty lines, then the debt records
// its lines made. A record of an invoice stays; a record still in use
// elsewhere cannot be deleted.
void OpenFinMoneyDoc4FineLine(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc *doc = OldDoc(flowDoc);
    TDMSession *session = doc->GetSession();
    TpdFinMoneyDocContractList *lines = doc->MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i)
        DeletePaymentFineLines(session, lines->Item(i)->GetID());
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        const TObjectID recordID = line->GetMoneyControlIDValue();
        if (recordID.isNull())
            continue;
        TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, recordID));
        if (!record->IdAccount().isNull())
            throw Exception(QStringLiteral("Возобновление работы невозможно."));
        line->FillMoneyControlID(TObjectID());
        line->Save();
        TFlagGuard silent(session->SilentErrors);
        try {
            record->Delete();
        } catch (const Exception &) {
            throw Exception(BalanceInUseMessage + QStringLiteral("\nВозобновление работы невозможно."));
        }
    }
}

TpdFinDoc *FinDoc(TpdFlowDoc *doc)
{
    auto *finDoc = dynamic_cast<TpdFinDoc *>(doc);
    if (!finDoc)
        throw Exception(QStringLiteral("Документ не является финансовым документом"));
    return finDoc;
}

// Takes an invoice's or a proforma's debt record off the balance. A record
// that cannot go keeps the document closed and bound to it; the user hears
// of it through the tray, the re-opening is cancelled without an error.
void TakeDebtOffBalance(TpdFlowDoc *flowDoc, bool &abort, const std::function<bool(TpdMoneyControl *)> &remove,
                        const QString &refusal)
{
    TpdFinDoc *doc = FinDoc(flowDoc);
    const TObjectID recordID = doc->MoneyControlId();
    if (recordID.isNull())
        return;
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(doc->GetSession(), recordID));
    doc->SetMoneyControlId(TObjectID());
    doc->Save();
    if (remove(record.get()))
        return;
    doc->SetMoneyControlId(recordID);
    doc->Save();
    abort = true;
    ShowTrayHint(QStringLiteral("Внимание"), refusal, InfoIcon);
}

void OpenAccountDoc(TpdFlowDoc *flowDoc, bool &abort, TObjectID)
{
    TpdFinDoc *doc = FinDoc(flowDoc);
    TakeDebtOffBalance(
        doc, abort,
        [doc](TpdMoneyControl *record) {
            return record->DeleteWithContract(doc->ContractId().isNull() ? nullptr : doc->Contract());
        },
        QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
}

void OpenAccountProforma(TpdFlowDoc *flowDoc, bool &abort, TObjectID)
{
    TakeDebtOffBalance(
        flowDoc, abort,
        [](TpdMoneyControl *record) {
            TFlagGuard silent(record->GetSession()->SilentErrors);
            try {
                record->Delete();
            } catch (const Exception &) {
                return false;
            }
            return true;
        },
        QStringLiteral("По данной проформе проведена операция"));
}

} // namespace

void RegisterFinanceOpens()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowOpenFactory *factory = TFlowOpenFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.2$");
    factory->RegisterProc(QStringLiteral("OpenKassaDocMol"), &OpenKassaDocMol,
                          QStringLiteral("Возобновление работы с отчетом кассира"), &TpdFinMoneyDoc::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenFinDoc"), &OpenFinDoc,
                          QStringLiteral("Возобновление работы с банковской выпиской"), &TpdFinMoneyDoc::Class(),
                          revision);
    factory->RegisterProc(QStringLiteral("OpenFinMoneyDoc2Org4FineLine"), &OpenFinMoneyDoc2Org4FineLine,
                          QStringLiteral("Возобновление работы с пеней для орг."), &TpdFinMoneyDoc2::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), &OpenFinMoneyDoc2ToKassirDoc,
                          QStringLiteral("Удалить из отчета кассира "), &TpdFinMoneyDoc2::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenCreditCheckNds"), &OpenCreditCheckNds,
                          QStringLiteral("Удалить доп линии "), &TpdFinMoneyDoc2CrCheck::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenWebPay"), &OpenWebPay,
                          QStringLiteral("Возобновление работы с выпиской WebPay"), &TpdFinMoneyDoc2CrCheck::Class(),
                          revision);
    factory->RegisterProc(QStringLiteral("OpenAccountDoc"), &OpenAccountDoc, QStringLiteral("Снять с баланса инвойс"),
                          &TpdFinDoc::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenAccountProforma"), &OpenAccountProforma,
                          QStringLiteral("Снять с баланса проформу"), &TpdFinDoc::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenFinMoneyDoc4FineLine"), &OpenFinMoneyDoc4FineLine,
                          QStringLiteral("Возобновление работы с пеней"), &TpdBankDK::Class(),
                          QStringLiteral("$Revision:1.0$"));
}
