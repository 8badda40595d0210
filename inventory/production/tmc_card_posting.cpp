#include "production/tmc_card_posting.h"

#include "doc/tmc_doc_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"

#include <cmath>

namespace {

// What the lot still has for the line, counted over its other lines.
double LotKolForLine(TDMSession *session, TObjectID lotId, TObjectID lineId)
{
    const auto rest =
        RunTmcQuery(session, TpdTmcDocDetail::Class(), QStringLiteral("GetKolForOborotId"),
                    {{QStringLiteral("OborotId"), IDValue(lotId)}, {QStringLiteral("TmcDetailId"), IDValue(lineId)}});
    if (!HasRows(rest.get()))
        return 0;
    rest->First();
    return rest->FieldByName(QStringLiteral("Kol"))->AsFloat();
}

double Round5(double value)
{
    return std::round(value * 1e5) / 1e5;
}

[[noreturn]] void OutOfStock(TpdTmcTechKartLine *material)
{
    throw Exception(material->TmcName() + QStringLiteral("нет в наличии"));
}

// The material lines of one card line for the produced line, taken from the
// holder's lots in the order the lots come.
void ExpandCardLine(TpdTmcDocOutPosting *doc, TpdTmcDocDetail *produced, TpdTmcTechKartDoc *card,
                    TpdTmcTechKartLine *material, TDateTime postingDate)
{
    TDMSession *session = doc->GetSession();
    double need = card->Kol() != 0 ? produced->Kol() / card->Kol() * material->Kol() : 0;
    TFWPtr<TpdTmcOborotList> lots(TpdTmcOborotList::CreateForPosting(session, material->TmcId(), doc->PdrSrcId(),
                                                                     doc->MolSrcId(), postingDate, doc->X()));
    int index = 0;
    while (Round5(need) > 0) {
        if (index >= lots->GetCount())
            OutOfStock(material);
        TpdTmcOborot *lot = lots->Item(index);
        if (lot->Kol() > 0 && LotKolForLine(session, lot->GetID(), produced->GetID()) > 0) {
            TFWPtr<TpdTmcDocDetail> line(TFWObject::Create<TpdTmcDocOutPostingDetail>(session));
            line->SetDocId(doc->GetID());
            line->SetTmcDocDetailID(produced->GetID());
            line->SetTmcId(material->TmcId());
            line->SetOborotId(lot->GetID());
            line->SetKol(-(lot->Kol() > need ? need : lot->Kol()));
            line->SetPsum(lot->Psum());
            line->Save();
            need += line->Kol();
        }
        ++index;
        if (index >= lots->GetCount() && Round5(need) > 0)
            OutOfStock(material);
    }
}

void WriteOff(TpdTmcDocOutPosting *doc, TDateTime postingDate)
{
    // The earlier posting gives the lots back and unlinks the material
    // lines, whose deletion then changes no lot.
    doc->DoOpen();
    doc->ReloadLines();
    TpdTmcDocDetailList *old = doc->ListDetailOut();
    for (int i = 0; i < old->GetCount(); ++i)
        old->Item(i)->Delete();
    doc->ReloadLines();

    TpdTmcDocDetailList *produced = doc->ListDetailIn();
    for (int i = 0; i < produced->GetCount(); ++i) {
        TpdTmcDocDetail *line = produced->Item(i);
        if (line->TmcTechKartDocID().isNull())
            continue;
        TpdTmcTechKartDoc *card = line->TmcTechKartDoc();
        if (card->IsDisable() != 0 &&
            AskUser(QStringLiteral("Внимание"),
                    QStringLiteral("Тех. карта на ") + line->Tmc()->Name() + QStringLiteral(" отключена. Продолжить?"),
                    TMsgKind::Warning, mbYes | mbNo) != mrYes)
            throw Exception(QStringLiteral("Списание прекращено"));
        TpdTmcTechKartLineList *materials = card->Lines();
        for (int j = 0; j < materials->GetCount(); ++j) {
            TpdTmcTechKartLine *material = materials->Item(j);
            if (material->NotWriteOff() != 1)
                ExpandCardLine(doc, line, card, material, postingDate);
        }
    }
    doc->ReloadLines();
    doc->DoClose();

    // Each product costs what its materials cost.
    doc->ReloadLines();
    TpdTmcDocDetailList *products = doc->ListDetailIn();
    TpdTmcDocDetailList *used = doc->ListDetailOut();
    for (int i = 0; i < products->GetCount(); ++i) {
        TpdTmcDocDetail *product = products->Item(i);
        double cost = 0;
        for (int j = 0; j < used->GetCount(); ++j)
            if (used->Item(j)->TmcDocDetailID() == product->GetID())
                cost += std::fabs(used->Item(j)->Psum());
        const double oldPsum = product->Psum();
        product->SetPsum(cost);
        product->Save();
        // The product's lot was posted at the line's earlier sum (nothing
        // on the first run): it takes the materials' cost as well, both
        // values as the posting adds them, so that the goods leave the stock
        // at what they cost and re-opening takes back what the line holds.
        const double change = product->Psum() - oldPsum;
        if (!product->OborotId().isNull() && change != 0) {
            TFWPtr<TpdTmcOborot> lot(TPDObject::CreateById<TpdTmcOborot>(doc->GetSession(), product->OborotId()));
            lot->SetPsum(lot->Psum() + change);
            lot->SetPsumNde(lot->PsumNde() + change);
            lot->Save();
        }
    }
}

} // namespace

void CheckProducedLine(TpdTmcDocDetail *line)
{
    if (line->Kol() == 0)
        throw Exception(QStringLiteral("Кол-во не заполнено."));
    if (line->TmcTechKartDocID().isNull())
        return;
    const double cardKol = line->TmcTechKartDoc()->Kol();
    if (cardKol == 0)
        return;
    const double parts = line->Kol() / cardKol;
    if (Round5(parts - std::trunc(parts)) > 0)
        throw Exception(QStringLiteral("Кол-во не кратное кол-ву в технологической карте."));
}

void CreateMaterialWriteOff(TpdTmcDocOutPosting *doc, TDateTime postingDate)
{
    const TObjectID id = doc->GetID();
    try {
        TSaveScope scope(doc->GetSession());
        WriteOff(doc, postingDate);
        scope.Done();
    } catch (const std::exception &error) {
        // The scope has put the database back; the document follows it.
        doc->Load(id);
        doc->ReloadLines();
        throw Exception(QString::fromUtf8(error.what()));
    }
    doc->ReloadLines();
}
