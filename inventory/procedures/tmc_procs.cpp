/*
 * Supplies the inventory procedures that are registered by name in three factories: creating,
 * exporting and re-opening documents. A create procedure reports failure through its abort flag,
 * while the re-open procedures refuse by throwing. MoveTmc and OpenTmcMoveReceipt are a pair: the
 * first stores each issue line's identifier in the received line, and the second finds the
 * receipts to take back by those identifiers. RegisterInventoryProcs and UnregisterInventoryProcs
 * share the registered flag and must cover the same names.
 */
#include "procedures/tmc_procs.h"

#include "doc/tmc_doc.h"
#include "fw_context.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "procedures/tmc_exports.h"
#include "production/tmc_production_order.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

#include <QSet>

#include <cmath>
#include <vector>

namespace {

// Used as a template argument, so that CreateTmcDoc yields two plain functions of the signature
// the factory takes, one for each side.
enum class THolderSide
{
    Source,
    Target
};

// A new inventory document of the process in work, numbered, registered on
// the working date, with the user's holder on one side and the national
// currency. Any failure only sets abort: the engine reports it.
template<THolderSide side>
void CreateTmcDoc(const TSessionContext &context, TpdFlowDoc *&doc, bool &abort, TObjectID, TObjectID processInID)
{
    abort = false;
    try {
        auto *made = TFWObject::Create<TpdTmcDoc>(context.Work());
        // Handed over before the steps that may throw: after a later failure the caller has abort
        // set and also the unsaved object.
        doc = made;
        made->SetFlowProcessInID(processInID);
        made->SetProcessStatusID(FlowStatus::InWork);
        made->SetNum(made->GetNextNumber());
        made->SetDatReg(GetDateWork());
        const TObjectID mol = GetMolId();
        // Documents that bring goods in put the user on the receiving side, the others on the
        // giving side; the choice is made where the procedure is registered.
        if (side == THolderSide::Target)
            made->SetMolTgtId(mol);
        else
            made->SetMolSrcId(mol);
        made->SetCurrencyId(GetCurrencyId());
        made->Save();
    } catch (const std::exception &) {
        abort = true;
    }
}

// The document docID of class D as one primary document of the target
// process, a detail per balance article of its lines.
template<class D, class E>
TObjectID ExportTmcToPrimary(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                             TpdProcessOut *)
{
    // The pointer keeps the document, and with it the line list passed below, alive until the
    // export has finished.
    TFWPtr<D> source(TPDObject::CreateById<D>(session, docID));
    // Lines are grouped by the named property: articles A, A and B make two groups. The last
    // argument asks for the VAT detail and is true only when the settings name a VAT article.
    TExportFlowProcess::Execute<E>(session, source->GetListDetail(), QString(), QStringLiteral("BalanceArticleID"),
                                   targetID, !GetFinArticleNdsId(session).isNull());
    // The identifier given back is the source document's, not that of the primary document.
    return docID;
}

// Halves go away from zero; 16.666 becomes 1666.6, then 1667, then 16.67.
double Round2(double value)
{
    return std::round(value * 100) / 100;
}

} // namespace

// Copies the issue and its lines into a new document of the target process, then closes that
// document so that the goods arrive.
TObjectID MoveTmc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                  TpdProcessOut *)
{
    TFWPtr<TpdTmcDocOut> issue(TPDObject::CreateById<TpdTmcDocOut>(session, docID));
    TFWPtr<TpdTmcDoc> receiving(TFWObject::Create<TpdTmcDoc>(session));
    // The copy comes first, because the setters below replace the values that must differ from the
    // issue's.
    receiving->Assign(issue.get());
    receiving->SetFlowProcessInID(targetID);
    // The receiving half is a new document in work, closed below.
    receiving->SetProcessStatusID(FlowStatus::InWork);
    // The receipt takes its X from the issue's Xmov, and its own Xmov is cleared.
    receiving->SetX(issue->Xmov());
    receiving->SetXmov(0);
    // Saved before the lines, which need its identifier for their DocId.
    receiving->Save();
    TpdFlowLineDatNumList *sourceLines = issue->GetLines();
    for (int i = 0; i < sourceLines->GetCount(); ++i) {
        auto *source = static_cast<TpdTmcDocDetail *>(sourceLines->GetItem(i));
        TFWPtr<TpdTmcDocDetail> line(TFWObject::Create<TpdTmcDocDetail>(session));
        line->Assign(source);
        // An issue may hold its quantity as a negative number; what left as -3 is received as 3.
        line->SetKol(std::fabs(source->Kol()));
        // The copied line still points to the lot it was issued from; the received line must start
        // without one.
        line->SetOborotId(TObjectID());
        line->SetDocId(receiving->GetID());
        line->SetBalanceArticleID(receiving->BalanceArticleID());
        // The link back to the issue line. MoveReceipts recognises a move's receipts by it, so
        // without it the move could not be taken back.
        line->SetTmcDocDetailID(source->GetID());
        line->Save();
    }
    // Read back with the lines just written, then posted by its close.
    const TObjectID receivingID = receiving->GetID();
    receiving.reset(TPDObject::CreateById<TpdTmcDoc>(session, receivingID));
    receiving->Close();
    // The link to the issue is set on the closed document and needs the second save.
    receiving->SetDocID(issue->GetID());
    receiving->Save();
    return receiving->GetID();
}

TObjectID ExportTmcToMoneyDoc2Out(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *)
{
    // A document handed in takes precedence; docID serves only when there is none.
    TFWPtr<TpdTmcDoc> source(TPDObject::CreateById<TpdTmcDoc>(session, doc ? doc->GetID() : docID));
    const int kind = source->TypeOpl()->ValueIndex();
    // The index is checked against the list of names, so an unknown kind gives an empty name and
    // ends in the return below.
    const QString kindName =
        kind >= 0 && kind < TpdTmcDoc::TypeOplNames().size() ? TpdTmcDoc::TypeOplNames().at(kind) : QString();
    // Index 0 never makes a payment. For a kind of 2, info must contain the name at index 2; the
    // match is a case-sensitive substring search.
    if (kind <= 0 || kindName.isEmpty() || !info.contains(kindName))
        return docID;
    TpdTmcDocDetailList *lines = source->GetListDetail();
    const double total = lines->SumPSumTotal();
    const double nds = lines->SumPSumNDS();
    const double psum = lines->SumPsum();
    TFWPtr<TpdFinMoneyDoc2Out> payment(TFWObject::Create<TpdFinMoneyDoc2Out>(session));
    payment->SetDistrib(QStringLiteral("F"));
    payment->SetOrgId(source->OrgId());
    payment->SetPdrSrcId(source->PdrSrcId());
    payment->SetMolSrcId(source->MolSrcId());
    payment->SetPdrTgtId(source->PdrTgtId());
    payment->SetMolTgtId(source->MolTgtId());
    payment->SetDat(source->DatReg());
    payment->SetFinBalanceID(source->BalanceArticleID());
    // The payment counts its kinds from 0 where the document's payable kinds start at 1, so 1
    // becomes 0 and 2 becomes 1.
    payment->SetTypeOpl(kind - 1);
    payment->SetCurrencyId(source->CurrencyId());
    payment->SetPsum(total);
    // The same amount with its sign turned: a total of 120 is stored as 120 in Psum and as -120
    // here.
    payment->SetPsumDoc(-total);
    payment->SetPsumNds(nds);
    // The rate is worked out from the sums, not read from the lines: VAT of 10 on 60 gives 16.67.
    // A zero base gives 0 instead of a division by zero.
    payment->SetRateNds(psum != 0 ? Round2(nds * 100 / psum) : 0);
    payment->SetRem(source->Rem());
    // A document without a process has no name to read, so the text then starts with the number.
    const QString process = source->FlowProcessInID().isNull() ? QString() : source->FlowProcessIn()->Name();
    payment->SetFoundation(process + QStringLiteral(" № ") + source->NumReg() + QStringLiteral(" от ") +
                           DateToStr(source->DatReg()));
    payment->SetFlowProcessInID(targetID);
    payment->SetParentDocId(source->GetID());
    payment->SetProcessStatusID(FlowStatus::Imported);
    payment->Save();
    return payment->GetID();
}

// Refuses by throwing and leaves the abort flag alone. A document of another class, or one with no
// debt-control record, passes untouched.
void OpenTmcDocInDirectCredit(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *tmcDoc = dynamic_cast<TpdTmcDoc *>(doc);
    if (!tmcDoc || tmcDoc->MoneyControlID().isNull())
        return;
    // Kept so that the link can be put back when the record cannot be deleted.
    const TObjectID recordID = tmcDoc->MoneyControlID();
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(tmcDoc->GetSession(), recordID));
    // The link is cleared and saved first, so that the stored document no longer refers to the
    // record when it is deleted.
    tmcDoc->SetMoneyControlID(TObjectID());
    tmcDoc->Save();
    if (!record->DeleteWithContract(nullptr)) {
        // The deletion was refused: the link is restored and saved before the exception, which
        // leaves the document as it was.
        tmcDoc->SetMoneyControlID(recordID);
        tmcDoc->Save();
        throw Exception(QStringLiteral("По счёту была оплата. Возобновить работу с документом невозможно"));
    }
}

namespace {

// The receipts the move's close made at the target: documents made from
// the move whose lines were taken from its lines.
std::vector<TFWPtr<TpdTmcDoc>> MoveReceipts(TpdTmcDocOut *move)
{
    // A set, because each received line is looked up in it.
    QSet<TObjectID> moveLines;
    TpdFlowLineDatNumList *lines = move->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i)
        moveLines.insert(lines->GetItem(i)->GetID());
    std::vector<TFWPtr<TpdTmcDoc>> receipts;
    // Only identifiers are gathered here; the list is released at the end of the block, before the
    // documents are loaded one by one.
    QList<TObjectID> made;
    {
        TFWPtr<TpdFlowDocList> list(TpdFlowDocList::Create(move->GetSession(), move->GetID(), TpdTmcDoc::Class()));
        for (int i = 0; i < list->GetCount(); ++i)
            made << list->GetItem(i)->GetID();
    }
    for (TObjectID id : made) {
        TFWPtr<TpdTmcDoc> receipt(TPDObject::CreateById<TpdTmcDoc>(move->GetSession(), id));
        TpdFlowLineDatNumList *received = receipt->GetLines();
        bool fromMove = false;
        // One matching line is enough and ends the search. A document made from the move with no
        // line linked to it is left out, so the re-opening will not delete it.
        for (int i = 0; i < received->GetCount() && !fromMove; ++i)
            fromMove = moveLines.contains(static_cast<TpdTmcDocDetail *>(received->GetItem(i))->TmcDocDetailID());
        if (fromMove)
            receipts.push_back(std::move(receipt));
    }
    return receipts;
}

} // namespace

void OpenTmcMoveReceipt(TpdFlowDoc *doc, bool &, TObjectID)
{
    auto *move = dynamic_cast<TpdTmcDocOut *>(doc);
    if (!move || !move->HasID())
        return;
    // The receipts are loaded once and used twice: the first loop only checks them, the second
    // changes them.
    std::vector<TFWPtr<TpdTmcDoc>> receipts = MoveReceipts(move);
    // A receipt the target already posted or issued goods from cannot be
    // taken back: refused before anything is changed.
    for (const TFWPtr<TpdTmcDoc> &receipt : receipts) {
        // Its entries belong to the accountant: re-opening would leave them.
        if (receipt->ProcessStatusID() == FlowStatus::Posted)
            throw Exception(
                QStringLiteral("Приход от перемещения проведен. Возобновить работу с документом невозможно"));
        TpdFlowLineDatNumList *lines = receipt->GetLines();
        for (int i = 0; i < lines->GetCount(); ++i) {
            auto *line = static_cast<TpdTmcDocDetail *>(lines->GetItem(i));
            // A line without a lot has nothing that could have been used, so only lines with one
            // are asked about.
            if (!line->OborotId().isNull() && receipt->IsLineUsed(line->GetID()))
                throw Exception(QStringLiteral("По линии ") + line->TmcFullName() +
                                QStringLiteral(" прихода от перемещения существуют обороты у получателя. "
                                               "Возобновить работу с документом невозможно"));
        }
    }
    // Holds all the receipts' changes together: an exception before Done leaves none of them taken
    // back, even if the first receipt was already deleted.
    TSaveScope scope(move->GetSession());
    for (const TFWPtr<TpdTmcDoc> &receipt : receipts) {
        // Opening comes before the deletion, because it is what takes the received lots out of the
        // stock again.
        receipt->Open();
        // The receipt carries the move's number, never one of its own
        // process's sequence: there is no number to give back.
        receipt->SetNum(0);
        receipt->Delete();
    }
    scope.Done();
}

namespace {

// These lists drive the unregistering and must name exactly what RegisterInventoryProcs adds; a
// name left out here would stay in the factory after the module stops.
const QStringList CreateNames = {QStringLiteral("CreateTmcInOrg"), QStringLiteral("CreateTmcWoff"),
                                 QStringLiteral("CreateTmcMove"),  QStringLiteral("CreateTmcRecalc"),
                                 QStringLiteral("CreateTmcRest"),  QStringLiteral("CreateTmcOutOrg")};
// The spelling counts: the export is "ExportTmcWOff", while the create procedure is
// "CreateTmcWoff".
const QStringList ExportNames = {QStringLiteral("ExportTmcInOrg"), QStringLiteral("ExportTmcWOff"),
                                 QStringLiteral("MoveTmc"), QStringLiteral("ExportTmcToMoneyDoc2Out"),
                                 QStringLiteral("ExportOrderToTmc")};
const QStringList OpenNames = {QStringLiteral("OpenTmcDocInDirectCredit"), QStringLiteral("OpenTmcMoveReceipt")};

bool registered = false;

} // namespace

void UnregisterInventoryProcs()
{
    if (!registered)
        return;
    // Cleared so that a later RegisterInventoryProcs does its work again.
    registered = false;
    for (const QString &name : CreateNames)
        TFlowCreateFactory::Instance()->Unregister(name);
    for (const QString &name : ExportNames)
        TFlowExportFactory::Instance()->Unregister(name);
    for (const QString &name : OpenNames)
        TFlowOpenFactory::Instance()->Unregister(name);
}

void RegisterInventoryProcs()
{
    if (registered)
        return;
    registered = true;
    TFlowCreateFactory *create = TFlowCreateFactory::Instance();
    // The template argument decides which side gets the user as holder: Target for receipts from
    // organisations and for rests, Source for the other kinds.
    create->RegisterProc(QStringLiteral("CreateTmcInOrg"), &CreateTmcDoc<THolderSide::Target>);
    create->RegisterProc(QStringLiteral("CreateTmcWoff"), &CreateTmcDoc<THolderSide::Source>);
    create->RegisterProc(QStringLiteral("CreateTmcMove"), &CreateTmcDoc<THolderSide::Source>);
    create->RegisterProc(QStringLiteral("CreateTmcRecalc"), &CreateTmcDoc<THolderSide::Source>);
    create->RegisterProc(QStringLiteral("CreateTmcRest"), &CreateTmcDoc<THolderSide::Target>);
    create->RegisterProc(QStringLiteral("CreateTmcOutOrg"), &CreateTmcDoc<THolderSide::Source>);
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.0$");
    // The template pair sets the class the document is loaded as and the exporter that fills the
    // entries; the class passed with it must agree with the first of the two.
    exports->RegisterProc(QStringLiteral("ExportTmcInOrg"), &ExportTmcToPrimary<TpdTmcDoc, TExportTmcInOrg>,
                          QStringLiteral("Создать проводку"), &TpdTmcDoc::Class(), revision);
    exports->RegisterProc(QStringLiteral("ExportTmcWOff"), &ExportTmcToPrimary<TpdTmcDocOut, TExportTmcWoff>,
                          QStringLiteral("Создать проводку для списания ТМЦ"), &TpdTmcDocOut::Class(), revision);
    exports->RegisterProc(QStringLiteral("MoveTmc"), &MoveTmc, QStringLiteral("Перемещение ТМЦ"),
                          &TpdTmcDocOut::Class(), revision);
    exports->RegisterProc(QStringLiteral("ExportTmcToMoneyDoc2Out"), &ExportTmcToMoneyDoc2Out,
                          QStringLiteral("Оплатить "), &TpdTmcDoc::Class(), revision);
    exports->RegisterProc(QStringLiteral("ExportOrderToTmc"), &ExportOrderToTmc,
                          QStringLiteral("Создать документ ТМЦ "), &TpdFinEntOrder::Class(), revision);
    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    open->RegisterProc(QStringLiteral("OpenTmcDocInDirectCredit"), &OpenTmcDocInDirectCredit,
                       QStringLiteral("Снять с баланса"), &TpdTmcDoc::Class(), revision);
    open->RegisterProc(QStringLiteral("OpenTmcMoveReceipt"), &OpenTmcMoveReceipt,
                       QStringLiteral("Отменить приход от перемещения"), &TpdTmcDocOut::Class(), revision);
}
