/*
 * Holds the procedures the flow engine calls to export a source document, two of the exporters
 * they use, and the registration of them all. A procedure loads its document by id, hands the
 * lines or the document to an exporter together with the grouping keys and the target process, and
 * returns the id of the source. The document keys decide how many primary documents arise, and the
 * line keys how many details each gets. The Fill methods read the first item of a group for shared
 * values, so keys and Fill methods must be changed together.
 */
#include "exports/fin_exports.h"

#include "fine/fin_fine_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "kursrazn/fin_kurs_razn_doc.h"
#include "model/flow_registry.h"
#include "moneyold/fin_avans_report.h"
#include "moneydoc/fin_money_doc.h"
#include "moneyold/fin_money_old.h"
#include "settings/fin_settings.h"

#include <QLocale>

namespace {

const QString LineKeys = QStringLiteral("CurrencyID;FinArticleID");

// The lines of a first-generation document D by exporter E: a document per
// organisation and contract, a detail per currency and article, and a VAT
// detail when the procedure asks for one and the VAT article is set.
template<class D, class E>
TObjectID ExportOldLines(TDMSession *session, TObjectID docID, TObjectID targetID, bool vatDetail)
{
    // The exporter keeps bare pointers to this document and its line list. It is declared first so
    // that it outlives the exporter.
    TFWPtr<D> doc(TPDObject::CreateById<D>(session, docID));
    E exporter;
    exporter.Doc = doc.get();
    exporter.Session = session;
    exporter.SourceList = doc->MoneyDocContractList();
    // Example: two lines of organisation 1, contract 5, currency 1, article 10, a third that
    // differs only in currency 2, and one of organisation 2 give two documents. The first has two
    // details, with the first two lines summed in one of them.
    exporter.DocKeys = QStringLiteral("OrgID;ContractId");
    exporter.LineKeys = LineKeys;
    exporter.TargetProcessID = targetID;
    // With no VAT article in the settings the second detail is dropped even if asked for, as
    // TExportFin::FillSecondDetail would have no article to post it under.
    exporter.SecondDetail = vatDetail && !GetFinArticleNdsId(session).isNull();
    exporter.RunExport();
    // The source's id, not that of a made document: one run can make several.
    return docID;
}

// Gives ExportOldLines the signature the engine expects. The VAT choice is a template argument
// because a registered procedure is a plain function pointer and cannot carry a setting. E must
// derive from TExportFin, since its Doc is filled in.
template<class D, class E, bool VatDetail = true>
TObjectID OldLinesProc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                       TpdProcessOut *)
{
    return ExportOldLines<D, E>(session, docID, targetID, VatDetail);
}

// A whole cash document D as one primary document with one detail.
template<class D, class E>
TObjectID KassaOnMolProc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                         TpdProcessOut *)
{
    TFWPtr<TPDList> list(TPDList::CreateFromDM<TPDList>(session, nullptr, &D::Class()));
    // The returned pointer is not kept: the document is created under the list, and the exporter
    // then reads it as item 0 of its group.
    TPDObject::CreateById<D>(list.get(), docID);
    TExportFlowProcess::Execute<E>(session, list.get(), QString(), QString(), targetID, false);
    return docID;
}

// Every line of a money document as a primary document of its own.
template<class E>
TObjectID MoneyLinesProc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                         TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyDoc2> doc(TPDObject::CreateById<TpdFinMoneyDoc2>(session, docID));
    // The id differs for each line, so no two lines share a group: a document with three lines
    // gives three primary documents.
    TExportFlowProcess::Execute<E>(session, doc->GetLines(), QStringLiteral("ID"), QStringLiteral("MoneyControlID"),
                                   targetID, false);
    return docID;
}

// The lines of a penalty document, one primary document for all of them.
TObjectID FinMoneyFineProc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                           TpdProcessOut *)
{
    TFWPtr<TpdFinMoneyFineDoc> doc(TPDObject::CreateById<TpdFinMoneyFineDoc>(session, docID));
    // The lines share one DocId and differ in ID, so a penalty document with five lines gives one
    // primary document with five details.
    TExportFlowProcess::Execute<TExportFinMoneyFine>(session, doc->GetLines(), QStringLiteral("DocId"),
                                                     QStringLiteral("ID"), targetID, false);
    return docID;
}

// The lines of an exchange-rate difference document.
TObjectID KursRaznProc(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID targetID,
                       TpdProcessOut *)
{
    TFWPtr<TpdFinKursRaznDoc> doc(TPDObject::CreateById<TpdFinKursRaznDoc>(session, docID));
    // Lines that agree in all the keys of both strings end up in one detail, where their
    // differences are added together. TExportKursRazn copies these key fields from the first line,
    // so a field removed from the keys could no longer be taken from there.
    TExportFlowProcess::Execute<TExportKursRazn>(
        session, doc->GetLines(), QStringLiteral("OrgId;EnclosureId;MolId"),
        QStringLiteral("CurrencyId;BalanceArticleSrId;BalanceArticleObId;FinAnaliticaId"), targetID, false);
    return docID;
}

// The revaluation marks a part it could not tell with -1; the posted
// document names none there.
TObjectID Known(TObjectID id)
{
    // Zero is caught as well as -1: both give the empty id, while 42 comes back unchanged.
    return id.raw() > 0 ? id : TObjectID();
}

const QString Revision16 = QStringLiteral("$Revision:1.6$");
const QString Revision11 = QStringLiteral("$Revision:1.1$");

} // namespace

void TExportFinMoneyFine::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    auto *line = static_cast<TpdFinMoneyFineLine *>(group->GetItem(0));
    // The lines of a group belong to the same penalty document, so the first one leads to it for
    // the whole header.
    TpdFinMoneyFineDoc *fine = line->DocFine();
    // The header is built wholly from this document, so a line without one stops the export with
    // its id in the message.
    if (!fine)
        throw Exception(QStringLiteral("Не найден документ начисления пени строки ") + IDToStr(line->GetID()));
    // The remark names the invoice, its date and sum, and the day the penalty starts. The shortest
    // number format drops trailing zeros, so a sum of 1500.50 reads 1500.5.
    const QString rem = QStringLiteral("Пеня по счету (") + fine->FlowProcessName() + QStringLiteral(") №") +
                        fine->NumInvoice() + QStringLiteral(" от ") + DateToStr(fine->DatInvoice()) +
                        QStringLiteral(" на сумму ") +
                        QString::number(fine->PsumInvoice(), 'g', QLocale::FloatingPointShortest) +
                        QStringLiteral(". Дата начала пени ") + DateToStr(fine->FineDat());
    // The document date is that of the invoice, while the registration date is that of the penalty
    // document. The organisation stands on both sides.
    SetDocValues(doc, rem, fine->DatInvoice(), fine->Dat(), fine->Num(), fine->Num(), fine->OrgId(), fine->OrgId(),
                 fine->ContractId(), fine->GetID());
}

void TExportFinMoneyFine::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    auto *line = static_cast<TpdFinMoneyFineLine *>(group->GetItem(0));
    // The group is a single line here, so its penalty is the whole sum. There is no article, VAT
    // or account.
    SetDetailValues(detail, line->CurrencyId(), TObjectID(), line->PsumFine(), 0, TObjectID(), 0, TObjectID(),
                    TObjectID());
}

void TExportKursRazn::FillDoc(TpdFlowDoc *doc, TPDList *group)
{
    auto *line = static_cast<TpdFinKursRaznLine *>(group->GetItem(0));
    // The line gives only the id of its document, so the document is loaded here for its dates and
    // number.
    TFWPtr<TpdFinKursRaznDoc> source(TPDObject::CreateById<TpdFinKursRaznDoc>(Session, line->FinKursRaznDocId()));
    // Organisation and appendix pass through Known, so that a -1 mark is never posted as an id.
    // The appendix takes the place the other exporters give to the contract.
    SetDocValues(doc, QStringLiteral("Документ курсовой разницы"), source->Dat(), source->DatAccount(), source->Num(),
                 source->Num(), Known(line->OrgId()), Known(line->OrgId()), Known(line->EnclosureId()),
                 line->FinKursRaznDocId());
    if (auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc)) {
        // The same person is set as target and source.
        primary->SetMolTgtID(Known(line->MolId()));
        primary->SetMolSrcID(Known(line->MolId()));
    }
}

void TExportKursRazn::FillDetail(TpdPrimaryDocDetail *detail, TPDList *group)
{
    auto *line = static_cast<TpdFinKursRaznLine *>(group->GetItem(0));
    // Sets the fields one by one instead of through SetDetailValues, as only the national-currency
    // sum is posted.
    detail->SetCurrencyID(line->CurrencyId());
    detail->SetBalanceArticleSrID(Known(line->BalanceArticleSrId()));
    detail->SetBalanceArticleObID(Known(line->BalanceArticleObId()));
    detail->SetFinAnaliticaId(Known(line->FinAnaliticaId()));
    // Taken over the whole group, while the values above come from its first line.
    detail->SetPSumNDE(TpdFinKursRaznLine::SumPsumNdeKursRazn(group));
}

void RegisterFinanceExports()
{
    // Lets the registrations run once per process; later calls return at once.
    // RegisterDialogExports has no such guard and relies on this one.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    const QString bankCaption = QStringLiteral("Создание п/д для разноски банка");
    // Each entry ties a name to a pairing of source class and exporter. The class in the template
    // is the one the document is loaded as, so it must have the lines or accounts the exporter
    // reads.
    factory->RegisterProc(QStringLiteral("ExportBankIn"), &OldLinesProc<TpdBank, TExportBankIn>, bankCaption,
                          &TpdBank::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportBankOut"), &OldLinesProc<TpdBank, TExportBankOut>, bankCaption,
                          &TpdBank::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportBankInNew"), &OldLinesProc<TpdBankDK, TExportBankInNew>, bankCaption,
                          &TpdBankDK::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportBankOutNew"), &OldLinesProc<TpdBankDK, TExportBankOutNew>, bankCaption,
                          &TpdBankDK::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportPayAccount"), &OldLinesProc<TpdBank, TExportPayAccount>,
                          QStringLiteral("Создание п/д для счета"), &TpdBank::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportKassaInOnOrgNew"), &OldLinesProc<TpdKassaDK, TExportKassaOrgInNew>,
                          QStringLiteral("Создание п/д для кассы пост. на орг"), &TpdKassaDK::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportKassaOutOnOrgNew"), &OldLinesProc<TpdKassaDK, TExportKassaOrgOutNew>,
                          QStringLiteral("Создание п/д для кассы выбытие на орг"), &TpdKassaDK::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportKassaOnMolNew"), &KassaOnMolProc<TpdKassaDK, TExportKassaOnMolNew>,
                          QStringLiteral("Создание п/д для кассы с МОЛ"), &TpdKassaDK::Class(), Revision16);
    const QString avansCaption = QStringLiteral("Создание п/д для авансового отчета");
    // The false argument leaves out the VAT detail for advance reports, whatever the settings say.
    factory->RegisterProc(QStringLiteral("ExportAvansReport"), &OldLinesProc<TpdAvansReport, TExportAvansReport, false>,
                          avansCaption, &TpdAvansReport::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportAvansReportNew"),
                          &OldLinesProc<TpdAvansReportNew, TExportAvansReportNew, false>, avansCaption,
                          &TpdAvansReport::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportBank"), &MoneyLinesProc<TExportBank>,
                          QStringLiteral("Проводки по денежным документам"), &TpdFinMoneyDoc2::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportCheck"), &MoneyLinesProc<TExportCheck>,
                          QStringLiteral("Создание первичного документа по банковскому чеку"),
                          &TpdFinMoneyDoc2::Class(), Revision16);
    // The plain TpdKassa procedures use exporters that set no balance accounts, unlike their "New"
    // counterparts above.
    factory->RegisterProc(QStringLiteral("ExportKassaInOnOrg"), &OldLinesProc<TpdKassa, TExportKassaOrgIn>,
                          QStringLiteral("Создание п/д для кассы пост. на орг"), &TpdKassa::Class(), Revision11);
    factory->RegisterProc(QStringLiteral("ExportKassaOutOnOrg"), &OldLinesProc<TpdKassa, TExportKassaOrgOut>,
                          QStringLiteral("Создание п/д для кассы выбытие на орг."), &TpdKassa::Class(), Revision11);
    factory->RegisterProc(QStringLiteral("ExportKassaOnMol"), &KassaOnMolProc<TpdKassa, TExportKassaOnMol>,
                          QStringLiteral("Создание п/д для кассы с МОЛ"), &TpdKassa::Class(), Revision11);
    factory->RegisterProc(QStringLiteral("ExportKursRazn"), &KursRaznProc,
                          QStringLiteral("Создание п/д для курсовой разницы"), &TpdFinKursRaznDoc::Class(), Revision16);
    factory->RegisterProc(QStringLiteral("ExportFinMoneyFine"), &FinMoneyFineProc,
                          QStringLiteral("Создание п/д для пени"), &TpdFinMoneyFineDoc::Class(), Revision16);
    RegisterCopyingExports(factory, Revision16, Revision11);
    RegisterDialogExports(factory, Revision16);
}
