/*
 * Carries old blank documents over into second-generation ones and repairs data already stored.
 * Conversion copies the head, then makes one line from each visible pack of the old document, and
 * leaves the commit to its caller. The repair routines commit themselves: one links document lines
 * to packs again and reapplies them, the other pulls the dates of parent packs back to those of
 * their children.
 */
#include "journals/bso_convert.h"

#include "docs/bso_doc.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "gen2/bso_new.h"
#include "model/flow_process.h"
#include "nsi/ref_nsi.h"
#include "packs/bso_obj.h"
#include "sql/sql_file_list.h"

#include <QLocale>

namespace {

// The process status of a converted document.
constexpr int ConvertedStatus = 5;
// The repair marks of a document: under repair, repaired.
constexpr int RepairRunning = 3;
constexpr int RepairDone = 1;

// The holder and blank type come from the pack itself, not from the document head, so lines of one
// document may differ in them.
void AddConvertedLine(TpdBSODocNew *doc, TpdBSOObj *pack)
{
    auto *line = static_cast<TpdBSODocLine *>(doc->GetLines()->Append());
    line->SetStartNum(pack->StartNum());
    line->SetEndNum(pack->EndNum());
    line->SetSeries(pack->KodAvia());
    line->SetPCount(pack->PCount());
    line->SetCost(pack->PCostNde());
    line->SetOrgID(pack->OrgID());
    line->SetPdrID(pack->PdrID());
    line->SetMolID(pack->MolID());
    line->SetDocTypeID(pack->BSOTypeID());
    line->Save();
}

// The document again, as the class its process names (the stored row must
// be one of that class).
TFWPtr<TpdBSODocNew> ReloadByProcess(TDMSession *session, TpdBSODocNew *doc)
{
    if (doc->FlowProcessInID().isNull())
        throw Exception(QStringLiteral("Не задан бизнес процесс документа ") + doc->GetDocInfo());
    const QString className = doc->FlowProcessIn()->PDSClass();
    const TPDClass *pdClass = FindPDClass(className);
    TPDObject *loaded = pdClass ? pdClass->CreateById(session, doc->GetID()) : nullptr;
    // The cast gives null for an unknown class, a failed load and an object of another class
    // alike, so one check covers all three; deleting a null pointer does nothing.
    auto *bsoDoc = dynamic_cast<TpdBSODocNew *>(loaded);
    if (!bsoDoc) {
        delete loaded;
        throw Exception(QStringLiteral("Не найден класс ") + className);
    }
    return TFWPtr<TpdBSODocNew>(bsoDoc);
}

// Looks for packs by the line's number range, series and type and by the document's source holder
// and date. The first match becomes the line's pack; with no match the line keeps the pack it had.
// ApplyLine runs in both cases.
void RepairLine(TDMSession *session, TpdBSODocNew *doc, TpdBSODocLine *line)
{
    const auto id = [](TObjectID value) { return IDValue(value); };
    TFWPtr<TpdBSOObjNewList> packs(ListBySQLFile<TpdBSOObjNewList>(
        session, TpdBSOObjNew::Class(), QStringLiteral("CreateByStartEndNum"),
        {{QStringLiteral("aStartNum"), line->StartNum()},
         {QStringLiteral("aEndNum"), line->EndNum()},
         {QStringLiteral("aOrgId"), id(doc->OrgSrcID())},
         {QStringLiteral("aPdrId"), id(doc->PdrSrcID())},
         {QStringLiteral("aMolId"), id(doc->MolSrcID())},
         {QStringLiteral("aTypeID"), id(line->DocTypeID())},
         {QStringLiteral("aSeries"), line->Series()},
         {QStringLiteral("aDat"), doc->DatReg().isEmpty() ? QDateTime() : doc->DatReg().toQDateTime()},
         {QStringLiteral("aDocOut"), 0},
         {QStringLiteral("aDocOutID"), 0}},
        true));
    if (packs->GetCount() > 0)
        line->SetBSOObjID(packs->Item(0)->GetID());
    doc->ApplyLine(line);
}

} // namespace

// The caller owns the returned document; until release, an exception frees it here. The head is
// saved before lines are appended, and saved again once they are all in place.
TpdBSODocNew *ConvertBsoDoc(TDMSession *session, TpdBSODoc *old, TObjectID processID, bool receipt)
{
    auto doc = MakeOwned(TFWObject::Create<TpdBSODocNew>(session));
    doc->SetFlowProcessInID(processID);
    doc->SetDat(old->DatReg());
    doc->SetDatReg(old->DatReg());
    doc->SetNumReg(old->NumReg());
    doc->SetCurrencyId(old->CurrencyID());
    doc->SetCourse(old->Kurs());
    doc->SetOrgSrcID(old->OrgID());
    // A receipt takes its target from the old document's additional organisation; otherwise source
    // and target are the same organisation.
    doc->SetOrgTgtID(receipt ? old->OrgDopID() : old->OrgID());
    doc->SetMolSrcID(old->MolSrcID());
    doc->SetMolTgtID(old->MolTgtID());
    doc->SetPdrSrcID(old->PdrSrcID());
    doc->SetPdrTgtID(old->PdrTgtID());
    doc->SetReasonWoffID(old->ReasonWOffID());
    doc->SetProcessStatusID(TObjectID::fromInt(ConvertedStatus));
    doc->Save();
    TpdBSOObjList *packs = old->VisibleObjects();
    for (int i = 0; i < packs->GetCount(); ++i)
        AddConvertedLine(doc.get(), packs->Item(i));
    doc->BeforeSave();
    doc->Save();
    return doc.release();
}

QString ConvertHintTitle(bool receipt)
{
    return receipt ? QStringLiteral("Создание БСО приход") : QStringLiteral("Создание БСО ");
}

// Number 15 of 5 March 2024 gives "Док-т №15 от 05.03.2024".
QString ConvertHintText(TpdBSODocNew *doc)
{
    return QStringLiteral("Док-т №") + QString::number(doc->NumReg()) + QStringLiteral(" от ") +
           QLocale(QLocale::Russian).toString(doc->DatReg().toQDateTime().date(), QStringLiteral("dd.MM.yyyy"));
}

int RepairBsoNewDocs(TDMSession *session, TDateTime from)
{
    TFWPtr<TpdBSODocNewList> docs(ListBySQLFile<TpdBSODocNewList>(
        session, TpdBSODocNew::Class(), QStringLiteral("CreateForRepair"),
        {{QStringLiteral("Dat"), from.isEmpty() ? QDateTime() : from.toQDateTime()}}, true));
    for (int i = 0; i < docs->GetCount(); ++i) {
        TFWPtr<TpdBSODocNew> doc = ReloadByProcess(session, docs->Item(i));
        doc->SetIsChecked(RepairRunning);
        doc->Save();
        // The running mark is committed before any line is touched, so an interrupted repair
        // leaves the document marked 3. Its line changes and the mark 1 go in with the next
        // document's commit, or with the final one after the loop.
        session->Commit();
        TPDList *lines = doc->GetLines();
        for (int k = 0; k < lines->GetCount(); ++k)
            RepairLine(session, doc.get(), static_cast<TpdBSODocLine *>(lines->GetItem(k)));
        doc->SetIsChecked(RepairDone);
        doc->Save();
    }
    session->Commit();
    return docs->GetCount();
}

// Each turn fetches one pack and gives its parent the pack's creation date as both creation and
// out date: a child of 5 March under a parent of 10 March moves both parent dates to 5 March. The
// query is asked again each time because the moved parent may now precede its own parent. The loop
// ends only when no pack with a parent comes back, so it relies on the saved change being visible
// to the next query.
int RepairBsoPackDates(TDMSession *session)
{
    int changed = 0;
    for (;;) {
        TFWPtr<TpdBSOObj> pack(TpdBSOObj::CreateEarlierThanParent(session));
        if (!pack->HasID() || pack->ParentID().isNull())
            break;
        TpdBSOObj *parent = pack->Parent();
        parent->SetDatOut(pack->DatCreate());
        parent->SetDatCreate(pack->DatCreate());
        parent->Save();
        ++changed;
    }
    session->Commit();
    return changed;
}
