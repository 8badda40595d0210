/*
 * Fills primary documents and their details from groups of first-generation money lines, or from a
 * whole cash document. TExportFin holds the common filling and asks its virtual GetDocParties and
 * GetGroupSum for what differs by kind: the parties, the registration date and which sum of the
 * lines counts. The "New" classes reuse that filling and add the balance accounts found on the
 * document and the line. Values that a target holds once come from the first item of the group, so
 * the grouping keys must keep them equal within it. Doc and Session must be set on a line exporter
 * before it runs.
 */
#include "exports/fin_exports.h"

#include "moneyold/fin_avans_report.h"
#include "moneyold/fin_money_old.h"
#include "settings/fin_settings.h"

namespace {

// The balance account kept on a first-generation line: lines of the kinds
// that keep none give 0.
TObjectID LineBalance(TpdFinMoneyDocContract *line)
{
    // dynamic_cast gives null for a line of another class, and also for a null line, so both fall
    // through the three tests to the empty id at the end.
    if (auto *bank = dynamic_cast<TpdBankDKContract *>(line))
        return bank->BalanceArticleId();
    if (auto *kassa = dynamic_cast<TpdKassaDKContract *>(line))
        return kassa->BalanceArticleId();
    if (auto *avans = dynamic_cast<TpdAvansReportNewContract *>(line))
        return avans->BalanceArticleId();
    return TObjectID();
}

// The balance account kept on a first-generation document.
TObjectID DocBalance(TpdFinMoneyDoc *doc)
{
    // Works like LineBalance: a document of a class without a balance account, or a null one,
    // yields the empty id.
    if (auto *bank = dynamic_cast<TpdBankDK *>(doc))
        return bank->BalanceArticleId();
    if (auto *kassa = dynamic_cast<TpdKassaDK *>(doc))
        return kassa->BalanceArticleId();
    if (auto *avans = dynamic_cast<TpdAvansReportNew *>(doc))
        return avans->BalanceArticleID();
    return TObjectID();
}

// The details of the "New" exporters: the base values between two accounts;
// the VAT detail keeps the line's own article and the group sum.
void FillNewDetail(TExportFin &exporter, TpdPrimaryDocDetail *detail, TPDList *group, TObjectID sr, TObjectID ob)
{
    // The qualified name switches off virtual dispatch. The overrides of FillDetail call this
    // helper, so a plain FillDetail call would come back here without end. GetGroupSum inside it
    // is still virtual and gives the sum of the actual exporter. The accounts are set afterwards
    // because the base call passes empty ones.
    exporter.TExportFin::FillDetail(detail, group);
    detail->SetBalanceArticleSrID(sr);
    detail->SetBalanceArticleObID(ob);
}

void FillNewSecondDetail(TExportFin &exporter, TpdPrimaryDocDetail *detail, TPDList *group, TObjectID sr, TObjectID ob)
{
    // Unlike TExportFin::FillSecondDetail, this takes the article from the line instead of the
    // settings and passes the group sum instead of 0. The last two arguments go in as ob, then sr.
    TpdFinMoneyDocContract *line = TExportFin::Line(group);
    exporter.SetDetailValues(detail, line->CurrencyID(), line->FinArticleId(), exporter.GetGroupSum(group),
                             TExportFin::SumOf(group, &TpdFinMoneyDocContract::PSumNDS),
                             GetNdsTypeLinePd(exporter.Session), 0, ob, sr);
}

} // namespace

TpdFinMoneyDocContract *TExportFin::Line(TPDList *group, int index)
{
    // The cast is not checked at run time, so the group must hold money document lines. The
    // exporters of whole cash documents have groups of documents and must not use it.
    return static_cast<TpdFinMoneyDocContract *>(group->GetItem(index));
}

// Adds up one getter, chosen by the caller, over the group: lines with PsumIn of 100, 250 and 50
// give 400, and an empty group gives 0.
double TExportFin::SumOf(TPDList *group, double (TpdFinMoneyDocContract::*value)() const)
{
    double sum = 0;
    for (int i = 0; i < group->GetCount(); ++i)
        sum += (Line(group, i)->*value)();
    return sum;
}

void TExportFin::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    TObjectID orgSupID;
    TObjectID orgRecID;
    TDateTime datReg;
    GetDocParties(orgSupID, orgRecID, datReg, group);
    // The contract and the source document id are read from the first line only. The lines are
    // grouped by organisation and contract, so the contract is the same throughout the group.
    TpdFinMoneyDocContract *line = Line(group);
    SetDocValues(doc, Doc->Rem(), Doc->Dat(), datReg, Doc->Num(), Doc->Num(), orgSupID, orgRecID, line->ContractId(),
                 line->MoneyDocId());
}

void TExportFin::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Currency and article of the first line stand for the whole group, since they are the detail
    // keys. Both sums run over all its lines.
    TpdFinMoneyDocContract *line = Line(group);
    SetDetailValues(detail, line->CurrencyID(), line->FinArticleId(), GetGroupSum(group),
                    SumOf(group, &TpdFinMoneyDocContract::PSumNDS), TObjectID(), 0, TObjectID(), TObjectID());
}

void TExportFin::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Carries only VAT under the VAT article of the settings: lines with VAT of 18 and 36 give a
    // main sum of 0 and a VAT sum of 54.
    SetDetailValues(detail, Line(group)->CurrencyID(), GetFinArticleNdsId(Session), 0,
                    SumOf(group, &TpdFinMoneyDocContract::PSumNDS), GetNdsTypeLinePd(Session), 0, TObjectID(),
                    TObjectID());
}

// Fallback with no parties and the wire date. The concrete exporters replace it.
void TExportFin::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    orgSupID = TObjectID();
    orgRecID = TObjectID();
    datReg = Doc->DatWire();
}

double TExportFin::GetGroupSum(TPDList *)
{
    // A concrete exporter that does not override this would post its details with a zero sum.
    return 0;
}

void TExportBankIn::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    // The document's organisation goes in as both supplier and receiver; the cash exporters below
    // fill one side only.
    orgSupID = Doc->OrgId();
    orgRecID = Doc->OrgId();
    datReg = Doc->DatWire();
}

double TExportBankIn::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PsumIn);
}

void TExportBankOut::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    orgSupID = Doc->OrgId();
    orgRecID = Doc->OrgId();
    datReg = Doc->DatWire();
}

double TExportBankOut::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PsumOut);
}

void TExportPayAccount::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    // Only the receiver is known here, and it comes from OrgAfterId instead of OrgId.
    orgSupID = TObjectID();
    orgRecID = Doc->OrgAfterId();
    datReg = Doc->DatWire();
}

double TExportPayAccount::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PsumOut);
}

void TExportAvansReport::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *group)
{
    orgSupID = TObjectID();
    // The organisation is taken from the line, not the document. The first line is enough because
    // the documents are keyed by organisation.
    orgRecID = Line(group)->OrgID();
    datReg = Doc->Dat();
}

double TExportAvansReport::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PSumCur);
}

void TExportKassaOrgIn::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    // Incoming cash names the organisation as supplier, outgoing cash as receiver. Both register
    // on the document date, not the wire date.
    orgSupID = Doc->OrgId();
    orgRecID = TObjectID();
    datReg = Doc->Dat();
}

double TExportKassaOrgIn::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PsumIn);
}

void TExportKassaOrgOut::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID, TDateTime &datReg, TPDList *)
{
    orgSupID = TObjectID();
    orgRecID = Doc->OrgId();
    datReg = Doc->Dat();
}

double TExportKassaOrgOut::GetGroupSum(TPDList *group)
{
    return SumOf(group, &TpdFinMoneyDocContract::PsumOut);
}

// --- the "New" variants: the statement's or cash document's account against the line's ---

void TExportBankInNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // For incoming money the document's account is Sr and the line's is Ob; the outgoing variants
    // swap them. With document account 7 and line account 12, incoming gives Sr 7 and Ob 12,
    // outgoing Sr 12 and Ob 7.
    FillNewDetail(*this, detail, group, DocBalance(Doc), LineBalance(Line(group)));
}

void TExportBankInNew::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewSecondDetail(*this, detail, group, DocBalance(Doc), LineBalance(Line(group)));
}

void TExportBankOutNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewDetail(*this, detail, group, LineBalance(Line(group)), DocBalance(Doc));
}

void TExportBankOutNew::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewSecondDetail(*this, detail, group, LineBalance(Line(group)), DocBalance(Doc));
}

void TExportKassaOrgInNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewDetail(*this, detail, group, DocBalance(Doc), LineBalance(Line(group)));
}

void TExportKassaOrgInNew::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewSecondDetail(*this, detail, group, DocBalance(Doc), LineBalance(Line(group)));
}

void TExportKassaOrgOutNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewDetail(*this, detail, group, LineBalance(Line(group)), DocBalance(Doc));
}

void TExportKassaOrgOutNew::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    FillNewSecondDetail(*this, detail, group, LineBalance(Line(group)), DocBalance(Doc));
}

void TExportAvansReportNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Uses the outgoing order of accounts. There is no second override because this exporter is
    // registered without a VAT detail.
    FillNewDetail(*this, detail, group, LineBalance(Line(group)), DocBalance(Doc));
}

// --- a whole cash document ---

void TExportKassaOnMol::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    // Here the group item is the cash document itself, so it supplies both the header values and
    // the source id. Parties and contract stay empty.
    auto *kassa = static_cast<TpdFinMoneyDoc *>(group->GetItem(0));
    SetDocValues(doc, kassa->Rem(), kassa->Dat(), kassa->Dat(), kassa->Num(), kassa->Num(), TObjectID(), TObjectID(),
                 TObjectID(), kassa->GetID());
}

void TExportKassaOnMol::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    auto *kassa = static_cast<TpdFinMoneyDoc *>(group->GetItem(0));
    SetDetailValues(detail, kassa->CurrencyId(), TObjectID(), kassa->Psum(), kassa->PsumNds(), TObjectID(), 0,
                    TObjectID(), TObjectID());
}

void TExportKassaOnMolNew::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    // The base goes first to fill the common values; the two persons are then added only if the
    // target is a primary document.
    TExportKassaOnMol::FillDoc(doc, group);
    auto *kassa = static_cast<TpdFinMoneyDoc *>(group->GetItem(0));
    if (auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc)) {
        primary->SetMolTgtID(kassa->MolTgtId());
        primary->SetMolSrcID(kassa->MolSrcId());
    }
}

void TExportKassaOnMolNew::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    TExportKassaOnMol::FillDetail(detail, group);
    // The base call leaves both accounts empty, and they stay so when the item is not a
    // TpdKassaDK.
    if (auto *kassa = dynamic_cast<TpdKassaDK *>(group->GetItem(0))) {
        detail->SetBalanceArticleSrID(kassa->BalanceArticleMolId());
        detail->SetBalanceArticleObID(kassa->BalanceArticleId());
    }
}
