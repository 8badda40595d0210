// Posting of inventory documents into stock lots and taking it back.

#include "doc/tmc_doc.h"
#include "doc/tmc_doc_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"

#include <QLocale>

#include <cmath>

namespace {

TpdTmcDocDetail *LineAt(TpdFlowLineDatNumList *lines, int index)
{
    // The cast is unchecked, so the list must hold TpdTmcDocDetail objects; another line class
    // here would be undefined behaviour.
    return static_cast<TpdTmcDocDetail *>(lines->GetItem(index));
}

TFWPtr<TpdTmcOborot> LoadLot(TDMSession *session, TObjectID id)
{
    // The caller holds the lot for its own scope, and changes stay in memory until the lot is
    // saved.
    return TFWPtr<TpdTmcOborot>(TPDObject::CreateById<TpdTmcOborot>(session, id));
}

// One year after the date, as the calendar counts it.
TDateTime YearAfter(TDateTime date)
{
    const QDateTime moment = date.toQDateTime();
    // Calendar years follow leap days: 29 February 2024 becomes 28 February 2025.
    return TDateTime::fromQDateTime(moment.addYears(1));
}

} // namespace

void TpdTmcDoc::PostToOborot(bool onlyIncoming)
{
    // Each line adds its quantity and sums to a new or an existing lot and then keeps that lot's
    // id. Since the amounts are added, a posted document has to go through UnpostFromOborot before
    // it is posted again, or its lines count twice.
    TDMSession *session = GetSession();
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdTmcDocDetail *line = LineAt(lines, i);
        // TpdTmcDocOutPosting passes true because it prices and posts the negative lines itself.
        if (onlyIncoming && line->Kol() < 0)
            continue;
        // A line whose lot stayed because later documents use it is posted
        // already.
        if (line->IsFixed() != 0) {
            line->SetIsFixed(0);
            line->Save();
            continue;
        }
        // Items kept at average cost share one running lot per Pdr, Mol and Tmc. If the lot holds
        // 10 for 100 and the line brings 5 for 80, it ends with 15 for 180, or 12 each. When no
        // such lot is found, the line goes on with the lot it already names or with a new one.
        if (!line->TmcId().isNull() && line->Tmc()->AverageCost() == QLatin1String("T")) {
            const auto running = RunTmcQuery(session, TpdTmcOborot::Class(), QStringLiteral("CreateByPdrMolTmc"),
                                             {{QStringLiteral("Pdr"), IDValue(PdrTgtId())},
                                              {QStringLiteral("Mol"), IDValue(MolTgtId())},
                                              {QStringLiteral("Tmc"), IDValue(line->TmcId())}});
            if (HasRows(running.get())) {
                running->First();
                line->SetOborotId(StrToID(running->FieldByName(QStringLiteral("tmc_oborot_id"))->AsString()));
            }
        }
        TFWPtr<TpdTmcOborot> lot = line->OborotId().isNull()
                                       ? TFWPtr<TpdTmcOborot>(TFWObject::Create<TpdTmcOborot>(session))
                                       : LoadLot(session, line->OborotId());
        // Must be read before Save, because a saved lot has an id and would no longer count as
        // new.
        const bool isNew = !lot->HasID();
        lot->SetTmcId(line->TmcId());
        // Incoming goods rewrite the lot's holder, document, currency and date with those of this
        // document, even when the lot existed before.
        if (line->Kol() > 0) {
            lot->SetPdrId(PdrTgtId());
            lot->SetMolId(MolTgtId());
            lot->SetSubRep(SubRepTgt());
            lot->SetFinBalanceID(line->BalanceArticleID());
            const QString process = FlowProcessInID().isNull() ? QString() : FlowProcessIn()->Name();
            lot->SetRem(process + QStringLiteral(" Док.рег. № ") +
                        QString::number(Num(), 'g', QLocale::FloatingPointShortest));
            lot->SetPWear(line->PWear());
            lot->SetPsum(lot->Psum() + line->PValue());
            lot->SetPsumNde(lot->PsumNde() + line->PValue());
            lot->SetPayDat(line->Opl());
            lot->SetBalanceArticleID(line->BalanceArticleID());
            if (isNew)
                lot->SetPrOborot(okExternal);
            // Goods issued from another line take that line's lot as parent and inherit its
            // DatAllow and Used. This must come before the two subrep steps below, which calculate
            // from these values.
            if (!line->TmcDocDetailID().isNull()) {
                TFWPtr<TpdTmcDocDetail> source(TPDObject::CreateById<TpdTmcDocDetail>(session, line->TmcDocDetailID()));
                if (!source->OborotId().isNull()) {
                    TFWPtr<TpdTmcOborot> parent = LoadLot(session, source->OborotId());
                    lot->SetParentId(parent->GetID());
                    lot->SetDatAllow(parent->DatAllow());
                    lot->SetUsed(parent->Used());
                    if (isNew)
                        lot->SetPrOborot(okInternal);
                }
            }
            // The whole days from DatReg to DatAllow: 45100 less 45000.25 is 99.75 and gives 99.
            // It must run before the next step, which reads Used and overwrites DatAllow.
            if (SubRepSrc() == QLatin1String("T"))
                lot->SetUsed(int(std::trunc(lot->DatAllow().value() - DatReg().value())));
            if (SubRepTgt() == QLatin1String("T")) {
                TDateTime allowed = YearAfter(DatReg());
                if (lot->DatAllow().value() > 0)
                    allowed = TDateTime(allowed.value() - lot->Used());
                lot->SetDatAllow(allowed);
            }
            lot->SetIdDoc(GetID());
            lot->SetCurrencyId(CurrencyId());
            lot->SetCourse(Course());
            lot->SetDat(DatReg());
        } else {
            // A line that is not incoming changes only the amounts; the lot keeps its holder,
            // document and date.
            lot->SetPsum(lot->Psum() + line->Psum());
            lot->SetPsumNde(lot->PsumNde() + line->PsumNde());
        }
        lot->SetKol(lot->Kol() + line->Kol());
        lot->SetX(X());
        lot->Save();
        // The line takes the id after the lot is saved, because a new lot has none before. If the
        // lot's stock check throws, the line is not linked.
        line->SetOborotId(lot->GetID());
        line->Save();
    }
}

void TpdTmcDoc::UnpostFromOborot()
{
    // The line's quantity is compared with what the lot still holds. A smaller line is subtracted
    // from the lot; otherwise the lot is deleted, or kept and marked when later lines use it.
    TDMSession *session = GetSession();
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdTmcDocDetail *line = LineAt(lines, i);
        if (line->OborotId().isNull())
            continue;
        TFWPtr<TpdTmcOborot> lot = LoadLot(session, line->OborotId());
        const auto later = RunTmcQuery(
            session, TpdTmcDocDetail::Class(), QStringLiteral("CheckDeleteLine"),
            {{QStringLiteral("ID"), IDValue(line->GetID())}, {QStringLiteral("OborotId"), IDValue(lot->GetID())}});
        const bool used = HasRows(later.get());
        if (used && line->Kol() >= lot->Kol()) {
            // Later documents took goods from the lot: it stays, and the
            // next posting of the line only clears the mark.
            SetIsFixed(1);
            Save();
            line->SetIsFixed(1);
            line->Save();
        } else if (line->Kol() >= lot->Kol()) {
            // With 10 on the line and 7 in the lot, the user is warned that 3 are missing. It is
            // only a warning: the lot is deleted all the same.
            if (line->Kol() > lot->Kol()) {
                TpdTmc *tmc = line->Tmc();
                ShowUserMessage(QStringLiteral("Внимание"),
                                QStringLiteral("Нет в наличии ") + tmc->ShortName() + QStringLiteral(" ") +
                                    QString::number(line->Kol() - lot->Kol(), 'g', QLocale::FloatingPointShortest) +
                                    QStringLiteral(" ") + tmc->EdizName(),
                                TMsgKind::Warning);
            }
            // The link is cleared and saved before the lot goes, so the stored line does not point
            // at a deleted lot.
            line->SetOborotId(TObjectID());
            line->Save();
            lot->Delete();
        } else {
            // The lot also holds goods from elsewhere, as a running lot does: 15 less the line's 5
            // leaves 10.
            lot->SetKol(lot->Kol() - line->Kol());
            lot->SetPsum(lot->Psum() - line->Psum());
            lot->SetPsumNde(lot->PsumNde() - line->PsumNde());
            line->SetOborotId(TObjectID());
            line->Save();
            lot->Save();
        }
    }
}

void TpdTmcDocOut::PostToOborot(bool onlyIncoming)
{
    Q_UNUSED(onlyIncoming);
    TDMSession *session = GetSession();
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdTmcDocDetail *line = LineAt(lines, i);
        // The lot is recalculated from all its lines instead of being changed by this line's
        // amount, so posting twice does not count the line twice. RecalcFromLines saves the lot
        // itself.
        if (!line->OborotId().isNull())
            LoadLot(session, line->OborotId())->RecalcFromLines();
    }
}

void TpdTmcDocOutPosting::PostToOborot(bool onlyIncoming)
{
    Q_UNUSED(onlyIncoming);
    TDMSession *session = GetSession();
    // The detail lists are dropped first, before the base posting and ListDetailOut work with the
    // lines.
    FreeDetailLists();
    // The base posting takes the lines whose quantity is not negative; the materials are handled
    // by the loop below.
    TpdTmcDoc::PostToOborot(true);
    TpdTmcDocDetailList *materials = ListDetailOut();
    for (int i = 0; i < materials->GetCount(); ++i) {
        TpdTmcDocDetail *line = materials->Item(i);
        TFWPtr<TpdTmcOborot> lot = LoadLot(session, line->OborotId());
        // The material leaves at the lot's average price, read before the totals change. From a
        // lot of 10 for 250, a line of -4 gets the sum -100 and leaves 6 for 150. An empty lot
        // gives a price of 0 instead of a division by zero.
        const double average = lot->Kol() != 0 ? lot->Psum() / lot->Kol() : 0;
        line->SetPsum(line->Kol() * average);
        lot->SetKol(lot->Kol() + line->Kol());
        lot->SetPsum(lot->Psum() + line->Psum());
        lot->SetPsumNde(lot->PsumNde() + line->PsumNde());
        // Saved within each pass, so that a later line on the same lot loads the reduced totals
        // and not the old ones.
        lot->Save();
        line->Save();
    }
}
