/*
 * Turns an invoice into primary document data. RunAccountExport loads the invoice, hands its lines
 * and the target process to an exporter and starts RunExport; the exporter classes supply the
 * methods that fill the header and the details. Header values come mainly from Account and amounts
 * from the group of lines passed in, so Account must be set before the run. In the InOut family
 * the parties are chosen separately, through GetDocParties.
 */
#include "procedures/inv_exports.h"

#include "fw_ptr.h"
#include "model/flow_registry.h"
#include "settings/fin_settings.h"

namespace {

// The cast is unchecked: the list must hold invoice lines, and the default index needs a group
// that is not empty.
TpdFinAccountLine *LineOf(TPDList *group, int index = 0)
{
    return static_cast<TpdFinAccountLine *>(group->GetItem(index));
}

// The sum of a value over every line of the run.
double SumOf(TPDList *group, double (TpdFinAccountLine::*value)() const)
{
    // An empty group gives 0; lines of 100 and 50 give 150. The member pointer lets one loop serve
    // the different amounts.
    double sum = 0;
    for (int i = 0; i < group->GetCount(); ++i)
        sum += (LineOf(group, i)->*value)();
    return sum;
}

// The invoice of class D as one primary document, a detail per article.
template<class D, class E>
TObjectID RunAccountExport(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                           TpdProcessOut *)
{
    // Declared before the exporter, so the invoice outlives the raw pointers to it and to its
    // lines that the exporter holds.
    TFWPtr<D> account(TPDObject::CreateById<D>(session, docID));
    E exporter;
    exporter.Session = session;
    exporter.Account = account.get();
    exporter.SourceList = account->GetLines();
    exporter.LineKeys = QStringLiteral("FinArticleID");
    exporter.TargetProcessID = targetID;
    exporter.RunExport();
    // The result is the invoice's own identifier, not that of a created document.
    return docID;
}

} // namespace

double TExportAccount::NumRegValue(const QString &numReg)
{
    // The whole text must parse: "125" with spaces around it gives 125, while "125/A" and an empty
    // text give 0.
    bool ok = false;
    const double value = numReg.trimmed().toDouble(&ok);
    return ok ? value : 0;
}

void TExportAccount::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc);
    if (!primary)
        throw Exception(QStringLiteral("Документ процесса не является первичным документом"));
    // One parsed value fills both numbers, so a registration number that does not parse puts 0 in
    // both.
    const double num = NumRegValue(Account->NumReg());
    primary->SetNum(num);
    primary->SetNumReg(num);
    primary->SetDat(Account->Dat());
    primary->SetDatReg(Account->DatWire());
    primary->SetOrgSupID(Account->OrgFromId());
    primary->SetOrgRecID(Account->OrgToId());
    primary->SetDocID(LineOf(group)->GetDocId());
}

void TExportAccount::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Every line of the article counts; its balance article is the first line's.
    TpdFinAccountLine *first = LineOf(group);
    SetDetailValues(detail, Account->CurrencyId(), first->FinArticleID(),
                    SumOf(group, &TpdFinAccountLine::SumWithNDSInCur), SumOf(group, &TpdFinAccountLine::PsumNds),
                    TObjectID(), SumOf(group, &TpdFinAccountLine::PSumUch), Account->FinBalanceID(),
                    first->FinBalanceID());
    detail->SetPSumNDE(SumOf(group, &TpdFinAccountLine::PsumNde));
    detail->SetPSumNDSNDE(SumOf(group, &TpdFinAccountLine::PsumNdsNde));
}

void TExportAccountSale::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // The base call comes first because the swap works on the two articles it sets. With Sr = 7
    // and Ob = 9 the detail ends with Sr = 9 and Ob = 7; without the saved copy both would be 9.
    TExportAccount::FillDetail(detail, group);
    const TObjectID debited = detail->BalanceArticleSrID();
    detail->SetBalanceArticleSrID(detail->BalanceArticleObID());
    detail->SetBalanceArticleObID(debited);
}

void TExportAccountInOut::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID)
{
    // Both sides are cleared here, so an override calls this first and then sets only its own
    // side; the other stays null.
    orgSupID = TObjectID();
    orgRecID = TObjectID();
}

void TExportAccountIn::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID)
{
    TExportAccountInOut::GetDocParties(orgSupID, orgRecID);
    orgSupID = Account->OrgFromId();
}

void TExportAccountOut::GetDocParties(TObjectID &orgSupID, TObjectID &orgRecID)
{
    TExportAccountInOut::GetDocParties(orgSupID, orgRecID);
    orgRecID = Account->OrgToId();
}

void TExportAccountInOut::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    TObjectID orgSupID;
    TObjectID orgRecID;
    GetDocParties(orgSupID, orgRecID);
    const double num = TExportAccount::NumRegValue(Account->NumReg());
    SetDocValues(doc, Account->Rem(), Account->Dat(), Account->DatWire(), num, num, orgSupID, orgRecID,
                 Account->ContractId(), LineOf(group)->GetDocId());
}

void TExportAccountInOut::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Psum goes into both amount arguments, where TExportAccount passes SumWithNDSInCur and
    // PSumUch. Both balance articles stay null.
    const double psum = SumOf(group, &TpdFinAccountLine::Psum);
    SetDetailValues(detail, Account->CurrencyId(), LineOf(group)->FinArticleID(), psum,
                    SumOf(group, &TpdFinAccountLine::PsumNds), TObjectID(), psum, TObjectID(), TObjectID());
}

void TExportAccountInOut::FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    // Both main amounts are 0 and only the VAT sum is carried, under the common VAT article
    // instead of the lines' own.
    SetDetailValues(detail, Account->CurrencyId(), GetFinArticleNdsId(Session), 0,
                    SumOf(group, &TpdFinAccountLine::PsumNds), GetNdsTypeLinePd(Session), 0, TObjectID(), TObjectID());
}

void RegisterInvoiceExports()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.3$");
    factory->RegisterProc(QStringLiteral("ExportAccount"), &RunAccountExport<TpdFinAccountBy, TExportAccount>,
                          QStringLiteral("П/Д по счету поставщика"), &TpdFinAccount::Class(), revision);
    factory->RegisterProc(QStringLiteral("ExportAccountSale"), &RunAccountExport<TpdFinAccountSale, TExportAccountSale>,
                          QStringLiteral("П/Д по счету клиенту"), &TpdFinAccountSale::Class(), revision);
}
