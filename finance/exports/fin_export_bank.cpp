/*
 * Fills primary documents and their details from groups of money lines. The first line of a group
 * names the money document; LineDoc loads that document and keeps it while the following calls ask
 * for the same one, so the header and detail steps share one object. In the bank export the
 * document's direction decides which party supplies and which receives, and which article goes to
 * which side. The check export works on the same line and document but keeps one fixed layout.
 */
#include "exports/fin_exports.h"

#include "fw_ptr.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "orgs/fin_analytics.h"
#include "processes/fin_process.h"
#include "shell_session.h"

TExportBank::~TExportBank()
{
    if (m_doc)
        m_doc->Free();
}

TpdFinMoneyLine2Org *TExportBank::Line(TPDList *group)
{
    return static_cast<TpdFinMoneyLine2Org *>(group->GetItem(0));
}

// The result belongs to the exporter, so callers must not free it. It stays valid until a group of
// another document is asked for or the exporter is destroyed.
TpdFinMoneyDoc2 *TExportBank::LineDoc(TPDList *group)
{
    const TObjectID docID = Line(group)->GetDocId();
    if (m_doc && m_doc->GetID() == docID)
        return m_doc;
    if (m_doc) {
        m_doc->Free();
        m_doc = nullptr;
    }
    // The document's own process names the class that knows its direction.
    TFWPtr<TpdFinMoneyDoc2> plain(TPDObject::CreateById<TpdFinMoneyDoc2>(Session, docID));
    TFWPtr<TpdFinProcessIn> process(TPDObject::CreateById<TpdFinProcessIn>(Session, plain->FlowProcessInID()));
    const TPDClass *docClass = FindPDClass(process->PDSClass());
    // Without a registered money document class the plain object serves instead; release() hands
    // it to m_doc, or it would be freed on return.
    if (!docClass || !docClass->InheritsFrom(TpdFinMoneyDoc2::Class())) {
        m_doc = plain.release();
        return m_doc;
    }
    m_doc = static_cast<TpdFinMoneyDoc2 *>(docClass->CreateById(Session, docID));
    return m_doc;
}

bool TExportBank::Outgoing(TPDList *group)
{
    return LineDoc(group)->GetDirection() == 2;
}

void TExportBank::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    TpdFinMoneyDoc2 *source = LineDoc(group);
    auto *primary = static_cast<TpdPrimaryDoc *>(doc);
    const bool out = Outgoing(group);
    // An outgoing document has its cashiers exchanged: source 7 and target 9 become target 7 and
    // source 9.
    primary->SetMolTgtID(out ? source->MolSrcId() : source->MolTgtId());
    primary->SetMolSrcID(out ? source->MolTgtId() : source->MolSrcId());
    primary->SetOrgSupID(out ? GetOrgId() : source->OrgId());
    primary->SetOrgRecID(out ? source->OrgId() : GetOrgId());
    primary->SetDatReg(source->DatWire());
    primary->SetNumReg(source->Num());
    primary->SetDocID(Line(group)->GetDocId());
}

void TExportBank::FillLineDetail(TpdPrimaryDocDetail *detail, TPDList *group, TObjectID sr, TObjectID ob)
{
    TpdFinMoneyLine2Org *line = Line(group);
    detail->SetCurrencyID(line->CurrencyId());
    // Both directions are added up, so a line with 0 out and 150 in gives 150.
    detail->SetPSum(line->PsumOut() + line->PsumIn());
    detail->SetPSumUch(line->PSumOst());
    detail->SetTax1(line->PsumBankPercent());
    detail->SetFinArticleID(line->FinArticleID());
    detail->SetBalanceArticleSrID(sr);
    detail->SetBalanceArticleObID(ob);
}

void TExportBank::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    TpdFinMoneyDoc2 *source = LineDoc(group);
    // Outgoing puts the line's article on the Sr side and the document's FinBalanceMolID on the Ob
    // side; incoming puts the document's FinBalanceID on Sr and the line's article on Ob.
    if (Outgoing(group))
        FillLineDetail(detail, group, Line(group)->FinBalanceID(), source->FinBalanceMolID());
    else
        FillLineDetail(detail, group, source->FinBalanceID(), Line(group)->FinBalanceID());
}

void TExportCheck::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    TpdFinMoneyDoc2 *source = LineDoc(group);
    auto *primary = static_cast<TpdPrimaryDoc *>(doc);
    primary->SetOrgSupID(source->OrgId());
    primary->SetOrgRecID(GetOrgId());
    primary->SetDatReg(source->DatWire());
    primary->SetNumReg(source->Num());
    primary->SetDocID(Line(group)->GetDocId());
}

void TExportCheck::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    TpdFinMoneyLine2Org *line = Line(group);
    FillLineDetail(detail, group, LineDoc(group)->FinBalanceID(), line->FinBalanceID());
    // Stays null for a line without a money control, and that null is written to the detail too.
    TObjectID analytics;
    if (TpdMoneyControl *debt = line->MoneyControl()) {
        TFWPtr<TpdFinAnalitica> item(LoadFinAnaliticaByCode(Session, debt->NumDoc()));
        analytics = item->GetID();
    }
    detail->SetFinAnaliticaId(analytics);
}
