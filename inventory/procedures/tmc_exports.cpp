/*
 * Fills the header and details of an accounting document from a group of inventory lines. FillDoc
 * and FillDetail hold the shared steps and ask the virtual GetDocParties and GetGroupSums for what
 * differs between receipts, issues and write-offs. They reach the source document through
 * GroupDoc, which keeps the last one loaded in m_doc. A group must hold at least one line, because
 * the document and the articles are read from its first.
 */
#include "procedures/tmc_exports.h"

#include "settings/fin_settings.h"

#include <cmath>

namespace {

// The cast is unchecked: the group must hold TpdTmcDocDetail objects and the index must lie below
// its count.
TpdTmcDocDetail *LineOf(TPDList *group, int index = 0)
{
    return static_cast<TpdTmcDocDetail *>(group->GetItem(index));
}

// Takes the getter as a member pointer, so one loop serves each summed value; an empty group gives
// 0.
double SumOf(TPDList *group, double (TpdTmcDocDetail::*value)() const)
{
    double sum = 0;
    for (int i = 0; i < group->GetCount(); ++i)
        sum += (LineOf(group, i)->*value)();
    return sum;
}

// The sums of goods valued with their wear taken off.
void SumsLessWear(TPDList *group, double &psum, double &psumNds, double &psumUch)
{
    psum = SumOf(group, &TpdTmcDocDetail::PSumTotal);
    psumNds = SumOf(group, &TpdTmcDocDetail::PSumNDS);
    // Wear lowers only the accounting sum: lines of 100 and 50 with wear of 10 and 5 give 135.
    psumUch = SumOf(group, &TpdTmcDocDetail::Psum) - SumOf(group, &TpdTmcDocDetail::PWear);
}

} // namespace

double TExportTmc::NumRegValue(const QString &numReg)
{
    bool ok = false;
    // The whole trimmed text must parse: " 12 " gives 12, while "12/3" gives 0.
    const double value = numReg.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// The pointer belongs to m_doc and dies when a group of another document is asked for, so callers
// must not keep it.
TpdTmcDoc *TExportTmc::GroupDoc(TPDList *group)
{
    const TObjectID docId = LineOf(group)->GetDocId();
    if (!m_doc || m_doc->GetID() != docId)
        m_doc.reset(TPDObject::CreateById<TpdTmcDoc>(Session, docId));
    return m_doc.get();
}

void TExportTmc::GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID)
{
    Q_UNUSED(doc);
    orgSupID = TObjectID();
    orgRecID = TObjectID();
    contractID = TObjectID();
}

void TExportTmc::GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch)
{
    Q_UNUSED(group);
    psum = 0;
    psumNds = 0;
    psumUch = 0;
}

void TExportTmc::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    TpdTmcDoc *source = GroupDoc(group);
    TObjectID orgSupID;
    TObjectID orgRecID;
    TObjectID contractID;
    GetDocParties(source, orgSupID, orgRecID, contractID);
    SetDocValues(doc, source->Rem(), source->Dat(), source->DatReg(), NumRegValue(source->NumReg()), source->Num(),
                 orgSupID, orgRecID, contractID, LineOf(group)->GetDocId());
    // Only a primary document has these two holder fields; another flow document goes without
    // them.
    if (auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc)) {
        primary->SetMolTgtID(source->MolTgtId());
        primary->SetMolSrcID(source->MolSrcId());
    }
}

void TExportTmc::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    TpdTmcDoc *source = GroupDoc(group);
    TpdTmcDocDetail *first = LineOf(group);
    double psum = 0;
    double psumNds = 0;
    double psumUch = 0;
    GetGroupSums(group, psum, psumNds, psumUch);
    // The sign is dropped from the group's total, not line by line: 100 and -30 pass as 70.
    SetDetailValues(detail, source->CurrencyId(), first->FinArticleId(), std::fabs(psum), psumNds, TObjectID(),
                    std::fabs(psumUch), source->BalanceArticleID(), first->BalanceArticleID());
}

void TExportTmc::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // The VAT sum is read from the lines directly, not through GetGroupSums; the main sum stays 0
    // and both balance articles stay empty.
    SetDetailValues(detail, GroupDoc(group)->CurrencyId(), GetFinArticleNdsId(Session), 0,
                    SumOf(group, &TpdTmcDocDetail::PSumNDS), GetNdsTypeLinePd(Session), 0, TObjectID(), TObjectID());
}

void TExportOutTmc::GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID)
{
    // The base clears all three identifiers first, so the supplier stays null for an issue.
    TExportTmc::GetDocParties(doc, orgSupID, orgRecID, contractID);
    orgRecID = doc->OrgId();
    contractID = doc->ContractId();
}

void TExportOutTmc::GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch)
{
    SumsLessWear(group, psum, psumNds, psumUch);
}

void TExportOutTmc::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    TExportTmc::FillDetail(detail, group);
    // Kept aside because the next setter overwrites it; without the copy both sides would end up
    // with the same article.
    const TObjectID debited = detail->BalanceArticleSrID();
    detail->SetBalanceArticleSrID(detail->BalanceArticleObID());
    detail->SetBalanceArticleObID(debited);
}

void TExportTmcInOrg::GetDocParties(TpdTmcDoc *doc, TObjectID &orgSupID, TObjectID &orgRecID, TObjectID &contractID)
{
    TExportTmc::GetDocParties(doc, orgSupID, orgRecID, contractID);
    orgSupID = doc->OrgId();
    contractID = doc->ContractId();
}

void TExportTmcInOrg::GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch)
{
    SumsLessWear(group, psum, psumNds, psumUch);
}

void TExportTmcWoff::GetGroupSums(TPDList *group, double &psum, double &psumNds, double &psumUch)
{
    TExportOutTmc::GetGroupSums(group, psum, psumNds, psumUch);
    // Replaces the sum less wear that the base has just put here: 150 instead of 135 for the lines
    // above.
    psumUch = SumOf(group, &TpdTmcDocDetail::Psum);
}
