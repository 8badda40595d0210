// The export procedures that copy a money document into its counterpart, and
// the one that books a money document into the cashier report of its date.

#include "exports/fin_exports.h"

#include "accounts/fin_balance_article.h"
#include "fw_ptr.h"
#include "kassir/fin_kassir_doc.h"
#include "model/flow_registry.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "offset/fin_money_move.h"
#include "shell_session.h"
#include "staff/ref_pdr.h"
#include "turnover/fin_money_conv.h"

namespace {

// The status every copied document starts with, whether it goes through SaveCounterpart or is
// filled by ExportBankToCash itself.
constexpr TObjectID QueuedStatus = TObjectID::fromInt(5);

// A counterpart made by copying: it waits in the next process for its own
// processing and points back at its source.
void SaveCounterpart(TpdFinMoneyDoc2 *copy, TObjectID docID, TObjectID targetID)
{
    copy->SetFlowProcessInID(targetID);
    copy->SetParentDocId(docID);
    copy->SetProcessStatusID(QueuedStatus);
    // The callers set all their own values before this call, because none of them saves the copy
    // again afterwards.
    copy->Save();
}

// The header values every counterpart takes over unchanged.
void CopyHeader(TpdFinMoneyDoc2 *copy, TpdFinMoneyDoc2 *source)
{
    copy->SetRem(source->Rem());
    copy->SetCurrencyId(source->CurrencyId());
    copy->SetDat(source->Dat());
    copy->SetNum(source->Num());
    copy->SetCourse(source->Course());
    // PsumDoc is not taken over here, so a caller that needs it has to set it after this call,
    // once Psum is known.
    copy->SetPsum(source->Psum());
}

// The cashiers first: a cashier's department may name an organisation,
// which the exchanged organisations then replace.
void CopyExchangedParties(TpdFinMoneyDoc2 *copy, TpdFinMoneyDoc2 *source)
{
    // With source cashier 7 and target cashier 9 the copy gets target 7 and source 9: whoever gave
    // the money in one document receives it in the other.
    copy->SetMolTgtId(source->MolSrcId());
    copy->SetMolSrcId(source->MolTgtId());
    copy->SetOrgSobstvID(source->OrgId());
    copy->SetOrgId(source->OrgSobstvID());
}

TObjectID ExportCashIn2Out(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                           TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyDoc2Out> source(TPDObject::CreateById<TpdFinMoneyDoc2Out>(session, docID));
    TFWPtr<TpdFinMoneyDoc2> copy(TFWObject::Create<TpdFinMoneyDoc2>(session));
    CopyHeader(copy.get(), source.get());
    CopyExchangedParties(copy.get(), source.get());
    // Comes after the header and the parties, so that the totals are worked out from the copy's
    // final values, and before the save that stores them.
    copy->RecalcTotals();
    SaveCounterpart(copy.get(), docID, targetID);
    return copy->GetID();
}

TObjectID ExportMoveMolOut2In(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                              TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyConvMol> source(TPDObject::CreateById<TpdFinMoneyConvMol>(session, docID));
    TFWPtr<TpdFinMoneyConvMol> copy(TFWObject::Create<TpdFinMoneyConvMol>(session));
    copy->SetTypeOpl(source->TypeOpl());
    CopyHeader(copy.get(), source.get());
    CopyExchangedParties(copy.get(), source.get());
    // Must follow CopyHeader, which gives the copy its Psum; earlier it would take the new
    // object's own value.
    copy->SetPsumDoc(copy->Psum());
    SaveCounterpart(copy.get(), docID, targetID);
    return copy->GetID();
}

TObjectID ExportConvertionOut2In(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                                 TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyConv> source(TPDObject::CreateById<TpdFinMoneyConv>(session, docID));
    TFWPtr<TpdFinMoneyConv> copy(TFWObject::Create<TpdFinMoneyConv>(session));
    copy->SetRem(source->Rem());
    copy->SetDat(source->Dat());
    copy->SetNum(source->Num());
    // Unlike the move between cashiers, a conversion keeps its cashiers and own organisation in
    // place; only the money side is turned round.
    copy->SetMolSrcId(source->MolSrcId());
    copy->SetMolTgtId(source->MolTgtId());
    copy->SetOrgSobstvID(source->OrgSobstvID());
    // The other side of the conversion: currencies, rates and sums change places.
    copy->SetCurrToID(source->CurrencyId());
    copy->SetCurrencyId(source->CurrToID());
    copy->SetCourse(source->CourseTo());
    copy->SetCourseTo(source->Course());
    copy->SetPsumNds(source->Psum());
    copy->SetPsum(source->PsumNds());
    // Read from the copy after the exchange: in the example above it is 9000, not the source's
    // 100.
    copy->SetPsumDoc(copy->Psum());
    SaveCounterpart(copy.get(), docID, targetID);
    return copy->GetID();
}

TObjectID ExportBankToCash(TDMSession *session, const QString &parameter, TPDObject *, TObjectID docID,
                           TObjectID targetID, TpdProcessOut *)
{
    // Checked before anything is loaded or created, so a missing target process leaves no
    // half-made order behind.
    if (targetID.isNull())
        throw Exception(QStringLiteral("Неправильно задан код бизнес-процесса"));
    TFWPtr<TpdFinMoneyDoc2Out> source(TPDObject::CreateById<TpdFinMoneyDoc2Out>(session, docID));
    TFWPtr<TpdFinMoneyDoc2> copy(TFWObject::Create<TpdFinMoneyDoc2>(session));
    // The bulk assignment comes first so that the setters below have the last word on process,
    // parent, status, article and payment type.
    copy->AssignProperties(source.get(), &TpdFinMoneyDoc2::staticMetaObject);
    copy->SetFlowProcessInID(targetID);
    copy->SetParentDocId(docID);
    copy->SetProcessStatusID(QueuedStatus);
    // The parameter is the key value of a balance article. When it is empty, the article is left
    // as the assignment above set it.
    if (!parameter.isEmpty()) {
        TFWPtr<TPDObject> account(TpdBalanceArticle::Class().CreateByKeyValue(session, parameter));
        copy->SetFinBalanceID(account->GetID());
    }
    copy->SetTypeOpl(0);
    // Saved before the lines are added, since each line is then given this document's ID.
    copy->Save();
    TpdFlowLineDatNumList *lines = source->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(copy->GetLines()->Append());
        line->AssignProperties(lines->GetItem(i), &TpdFinMoneyLine2Org::staticMetaObject);
        // Set after the assignment, which may have brought the source's document ID along; the
        // line has to point at the copy.
        line->SetDocId(copy->GetID());
        copy->Save();
    }
    copy->Save();
    return copy->GetID();
}

// --- the cashier report ---

// The report that covers the document's date, made when there is none.
TFWPtr<TpdFinKassirDoc> CoveringReport(TDMSession *session, TpdFinMoneyDoc2 *doc, TObjectID bankAccId,
                                       TObjectID targetID)
{
    const int typeOpl = doc->TypeOpl();
    // Payment type 0 is looked up by the document's target cashier, any other type by the
    // settlement account passed in.
    const TObjectID holder = typeOpl == 0 ? doc->MolTgtId() : bankAccId;
    TFWPtr<TpdFinKassirDocList> reports(
        TpdFinKassirDocList::CreateCovering(session, typeOpl, doc->Dat(), doc->CurrencyId(), holder));
    if (reports->GetCount() == 0) {
        TFWPtr<TpdFinKassirDoc> made(TFWObject::Create<TpdFinKassirDoc>(session));
        made->SetCurrencyId(doc->CurrencyId());
        made->SetTypeOpl(typeOpl);
        if (typeOpl == 1)
            made->SetBankAccOrgId(bankAccId);
        else
            made->SetMolId(doc->MolTgtId());
        // The own organisation is filled only when the session yields a department of this class;
        // otherwise it keeps its initial value.
        if (auto *pdr = dynamic_cast<TpdPdr *>(GetPdr(session)))
            made->SetOrgSobstvID(pdr->OrgId());
        made->SetNum(made->GetNextNumber());
        made->SetProcessStatusID(FlowStatus::InWork);
        made->SetFlowProcessInID(targetID);
        // The period is derived from the document's date, so that the new report covers the
        // document it was made for.
        made->SetPeriod(doc->Dat());
        made->Save();
        return made;
    }
    // Loaded as an object of its own, because the list is freed on return while the caller goes on
    // using the report. If several reports cover the date, the first in the list is taken.
    TFWPtr<TpdFinKassirDoc> report(TPDObject::CreateById<TpdFinKassirDoc>(session, reports->Item(0)->GetID()));
    // A closed report is refused rather than changed, as booking would alter its turnover and
    // closing rest. A report just made above is in work and never gets here.
    if (report->ProcessStatusID() == FlowStatus::Closed)
        throw Exception(QStringLiteral("Дата попадает в период закрытого отчета"));
    return report;
}

// The report's line of the currency, appended with the previous report's
// closing rest and the holder's next line number when there is none.
TpdFinKassirLine *CurrencyLine(TDMSession *session, TpdFinKassirDoc *report, TObjectID currencyId)
{
    // The returned line belongs to the report's list, so the report must stay alive while the line
    // is in use.
    TpdFlowLineDatNumList *lines = report->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinKassirLine *>(lines->GetItem(i));
        if (line->CurrencyId() == currencyId)
            return line;
    }
    auto *line = static_cast<TpdFinKassirLine *>(lines->Append());
    line->SetCurrencyId(currencyId);
    line->SetMolId(report->MolId());
    TFWPtr<TpdFinKassirDoc> previous(TpdFinKassirDoc::CreatePrevious(session, report->TypeOpl(), report->Dat(),
                                                                     report->CurrencyId(), report->HolderId()));
    // The opening rest is zero when no previous report is found or it has no lines; otherwise it
    // is the PsumCurrOut of that report's first line.
    double rest = 0;
    if (previous->HasID() && previous->GetLines()->GetCount() > 0)
        rest = static_cast<TpdFinKassirLine *>(previous->GetLines()->GetItem(0))->PsumCurrOut();
    line->SetPsumCurrIn(rest);
    TFWPtr<TpdFinKassirLine> last(
        TpdFinKassirLine::CreateLastBefore(session, report->Dat(), currencyId, report->MolId()));
    // Numbering runs on across reports: after a last line numbered 12 this one gets 13.
    line->SetNum(last->Num() + 1);
    line->SetDat(report->Dat());
    line->Save();
    return line;
}

// The document the engine closes, when it is the one asked for: the engine
// reads it back after the export, so the link is written through it.
TpdFinMoneyDoc2 *EngineDoc(TPDObject *doc, TObjectID docID)
{
    // Null for no document, for one of another class and for one with another ID; the caller then
    // works on the copy it loaded itself.
    auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc);
    return money && money->GetID() == docID ? money : nullptr;
}

// Finds or makes the report, finds or makes its currency line, adds the document's sum to that
// line and links the document to it. The result is the report's ID, or the document's own ID when
// it stays out of the cash book.
TObjectID ExportFinMoneyDoc2ToKassirDoc(TDMSession *session, const QString &, TPDObject *engineDoc, TObjectID docID,
                                        TObjectID targetID, TpdProcessOut *)
{
    // The settlement account is kept by the bank kinds only.
    TFWPtr<TpdFinMoneyDoc2Bank> stored(TPDObject::CreateById<TpdFinMoneyDoc2Bank>(session, docID));
    // The stored copy is loaded in either case, because the settlement account is read from it
    // even when the engine's object takes the changes.
    TpdFinMoneyDoc2 *doc = EngineDoc(engineDoc, docID);
    if (!doc)
        doc = stored.get();
    // A separated document stays out of the cash book.
    if (doc->X() == 1) {
        doc->SetFinKassirLineId(TObjectID());
        doc->Save();
        return docID;
    }
    TFWPtr<TpdFinKassirDoc> report = CoveringReport(session, doc, stored->BankAccId(), targetID);
    if (!report->HasID())
        throw Exception(QStringLiteral("Кассовый отчёт на данный период не открыт"));
    TpdFinKassirLine *line = CurrencyLine(session, report.get(), doc->CurrencyId());
    // The sign picks the side: 300 adds 300 to the incoming turnover, -200 adds 200 to the
    // outgoing one, so both turnovers grow as positive amounts. Zero takes the outgoing branch and
    // changes nothing.
    const double sum = doc->PsumDoc();
    if (sum > 0)
        line->SetPsumCurrOborotIn(line->PsumCurrOborotIn() + sum);
    else
        line->SetPsumCurrOborotOut(line->PsumCurrOborotOut() - sum);
    // Worked out anew from the opening rest and both turnovers: 1000 opening, 300 in and 200 out
    // give 1100. The next report may open with this value, so it must be set before the line is
    // saved.
    line->SetPsumCurrOut(line->PsumCurrIn() + line->PsumCurrOborotIn() - line->PsumCurrOborotOut());
    line->Save();
    // The link is written only after the line is saved, so the document never refers to a line
    // whose new sums were not stored.
    doc->SetFinKassirLineId(line->GetID());
    doc->Save();
    return report->GetID();
}

} // namespace

// The first three procedures are registered under revision16, the conversion and the move between
// cashiers under revision11; a swapped argument would compile unnoticed, since both are strings.
void RegisterCopyingExports(TFlowExportFactory *factory, const QString &revision16, const QString &revision11)
{
    factory->RegisterProc(QStringLiteral("ExportBankToCash"), &ExportBankToCash,
                          QStringLiteral("Создание касс. ордера из банковского документа"), &TpdFinMoneyDoc2::Class(),
                          revision16);
    factory->RegisterProc(QStringLiteral("ExportCashIn2Out"), &ExportCashIn2Out,
                          QStringLiteral("Движение наличных денежных средств"), &TpdFinMoneyDoc2Out::Class(),
                          revision16);
    factory->RegisterProc(QStringLiteral("ExportFinMoneyDoc2ToKassirDoc"), &ExportFinMoneyDoc2ToKassirDoc,
                          QStringLiteral("Включить в отчет кассира"), &TpdFinMoneyDoc2::Class(), revision16);
    factory->RegisterProc(QStringLiteral("ExportConvertionOut2In"), &ExportConvertionOut2In,
                          QStringLiteral("Конвертация валюты"), &TpdFinMoneyConv::Class(), revision11);
    factory->RegisterProc(QStringLiteral("ExportMoveMolOut2In"), &ExportMoveMolOut2In,
                          QStringLiteral("Перемещение между кассирами"), &TpdFinMoneyConvMol::Class(), revision11);
}
